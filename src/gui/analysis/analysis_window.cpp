#include "analysis_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>

#include "analysis_feed.h"
#include "curve_view.h"
#include "data_view.h"
#include "drawing_view.h"
#include "explanation_view.h"
#include "first_place.h"
#include "history_view.h"
#include "margins_view.h"
#include "repeat_view.h"
#include "results_view.h"
#include "ui_analysis_window.h"
#include "validate_view.h"
#include "weights_view.h"
#include "workbench.h"

namespace {

const QString kGeometryKey = QStringLiteral("analyse/geometry");

// The settings' file is named here rather than from the application's names, which
// the program and its tests set differently.
const QString kSettingsOwner = QStringLiteral("formes");

}  // namespace

AnalysisWindow::AnalysisWindow(Workbench& bench, QWidget& mainWindow)
    : QWidget(&mainWindow, Qt::Window),
      ui(std::make_unique<Ui::AnalysisWindow>()),
      bench_(bench),
      main_(mainWindow) {
    // The desktop's own font: the main window's narrow one is made for its fixed form.
    setFont(QApplication::font());
    ui->setupUi(this);
    setObjectName(QStringLiteral("AnalysisWindow"));
    // The least size is set here rather than by the layout, which would grow the
    // window to whatever its views ask, past the screen's edge (see event()).
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    // Closing the main window ends the program even while this one is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    feed_ = new AnalysisFeed(bench_, this);
    weights_ = new WeightsView(bench_);
    results_ = new ResultsView(bench_);
    margins_ = new MarginsView(bench_);
    explanation_ = new ExplanationView(bench_);
    curve_ = new CurveView(bench_);
    const std::pair<AnalysisView*, QString> views[] = {
        {weights_, QStringLiteral("Poids")},  {results_, QStringLiteral("Résultats")},
        {margins_, QStringLiteral("Marges")}, {explanation_, QStringLiteral("Explication")},
        {curve_, QStringLiteral("Courbe")},
    };
    for (const auto& [view, title] : views) {
        addView(view, title);
        connect(feed_, &AnalysisFeed::snapshotReady, view, &AnalysisView::setSnapshot);
    }
    connect(feed_, &AnalysisFeed::runStarted, curve_, &CurveView::runStarted);
    addView(new DrawingView(bench_), QStringLiteral("Dessin"));
    addView(new HistoryView(bench_), QStringLiteral("Historique"));
    addView(new RepeatView(bench_), QStringLiteral("Répéter"));
    addView(new ValidateView(bench_), QStringLiteral("Valider"));
    addView(new DataView(bench_), QStringLiteral("Données"));
}

AnalysisWindow::~AnalysisWindow() {
    // The program usually ends with this window still open ("quitter" closes only the
    // main window): its place is kept then too.
    if (placed_ && isVisible()) savePlace();
}

QTabWidget* AnalysisWindow::tabs() const { return ui->tabViews; }

int AnalysisWindow::addView(QWidget* view, const QString& title) {
    return ui->tabViews->addTab(view, title);
}

void AnalysisWindow::open() {
    if (!placed_) {
        restorePlace();
        placed_ = true;
    }
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

bool AnalysisWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The views' least size, as far as the screen holds it: a view that asks for more
    // is squeezed, the window never grows past the screen by itself.
    if (event->type() == QEvent::LayoutRequest) setMinimumSize(leastSize());
    return handled;
}

QSize AnalysisWindow::leastSize() const {
    const QSize wanted = layout()->totalMinimumSize();
    const QScreen* screen = this->screen();
    if (!screen) return wanted;
    return wanted.boundedTo(screen->availableGeometry().size() - frameExtent()).expandedTo({0, 0});
}

QSize AnalysisWindow::frameExtent() const {
    // Not known before the window is shown: the main window's stands for it then.
    const QSize own = frameGeometry().size() - size();
    return isVisible() || own != QSize(0, 0) ? own : main_.frameGeometry().size() - main_.size();
}

void AnalysisWindow::restorePlace() {
    const QSettings settings(kSettingsOwner, kSettingsOwner);
    if (restoreGeometry(settings.value(kGeometryKey).toByteArray())) {
        keepOnScreen();
        // The main window opens centred: a place kept beside where it stood last
        // time may now lie over it.
        clearMainOf(QRect(pos(), size() + frameExtent()));
        return;
    }
    // First opening: beside the main window, on its screen.
    const QScreen* screen = main_.screen();
    if (!screen) return;
    const QSize frame = frameExtent();
    const QRect place = FirstPlace(main_.frameGeometry(), screen->availableGeometry(),
                                   size() + frame, leastSize() + frame);
    resize(place.size() - frame);
    move(place.topLeft());
    // On a screen too narrow for a band beside the main window but wide enough for the
    // two side by side (1280 pixels), the main window steps aside rather than lose its
    // buttons under this one.
    clearMainOf(place);
}

void AnalysisWindow::clearMainOf(const QRect& place) {
    const QScreen* screen = main_.screen();
    if (!screen) return;
    if (const auto clear = MainClearOf(main_.frameGeometry(), screen->availableGeometry(), place))
        main_.move(*clear);
}

void AnalysisWindow::keepOnScreen() {
    // The toolkit moves a restored window only when none of it is on a screen: one
    // kept on a wider screen would come back with its title bar and its buttons past
    // the edge of this one.
    const QSize frame = frameExtent();
    const QRect kept(pos(), size() + frame);
    const QScreen* screen = QGuiApplication::screenAt(kept.center());
    if (!screen) screen = main_.screen();
    if (!screen) return;
    const QRect place = KeptOnScreen(kept, screen->availableGeometry());
    if (place == kept) return;
    resize(place.size() - frame);
    move(place.topLeft());
}

void AnalysisWindow::savePlace() const {
    QSettings settings(kSettingsOwner, kSettingsOwner);
    settings.setValue(kGeometryKey, saveGeometry());
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
    savePlace();
    QWidget::closeEvent(event);
}

void AnalysisWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    feed_->setActive(true);
}

void AnalysisWindow::hideEvent(QHideEvent* event) {
    feed_->setActive(false);
    if (placed_) savePlace();
    QWidget::hideEvent(event);
}
