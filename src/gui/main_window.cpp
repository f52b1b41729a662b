#include "main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>

#include "analysis/analysis_window.h"
#include "app_look.h"
#include "guarded.h"
#include "list_delegates.h"
#include "numbers.h"
#include "platform/platform.h"
#include "run_fields.h"
#include "ui_main_window.h"

namespace {

constexpr int kColumnBottomStrip = 5;
constexpr int kListTop = 46;

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

template <class Body>
void TF::handle(Body&& body) {
    guarded(this, platform_, std::forward<Body>(body));
}

TF::TF(formes::AnnModel& model, formes::WorkerPool& pool, Platform& platform, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TF>()),
      bench_(model, pool, platform, *this),
      model_(model),
      pool_(pool),
      platform_(platform),
      programFolder_(QCoreApplication::applicationDirPath()) {
    setFont(CaptionFont());
    ui->setupUi(this);
    setWindowTitle(kApplicationTitle);

    applyLook();

    // Enter presses "apprendre" from every control but a push button; the lists
    // also report their key releases.
    for (QWidget* child : findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus) child->installEventFilter(this);

    for (QListWidget* list : {ui->lsbLearn, ui->lsbTest}) {
        list->viewport()->installEventFilter(this);
        list->viewport()->setAcceptDrops(true);  // files and folders dropped import
    }

    connectWorkbench();
    connectHandlers();
    connectHistory();
    FormCreate();
    updateActions();

    move(301, 149);
    resize(kFormWidth, kFormHeight);
    ui->lsbLearn->setFocus();
}

TF::~TF() {
    // The views stand on the workbench: they go before it.
    delete analysis_;
}

void TF::FormCreate() {
    formes::SeedRandom(bench_.random());
    const std::string separator = decimalSeparator();
    ui->edIntInit->setText(
        QString::fromStdString(formes::FormatOneOptionalDecimal(0.1L, separator)));
    ui->edContMin->setText(
        QString::fromStdString(formes::FormatOneOptionalDecimal(0.5L, separator)));
    // Qt's pixel size is the character height; the height setting of the rule
    // counts it negative.
    const int rowHeight = ResultsRowHeight(-ui->lsbResults->font().pixelSize());
    ui->lsbResults->setItemDelegate(new ResultRowDelegate(rowHeight, ui->lsbResults));
}

void TF::connectWorkbench() {
    bench_.setFieldsReader([this] { return readFields(); });
    // Connected before any view, so that the controls are up to date when a view
    // hears of a change.
    connect(&bench_, &Workbench::entryRequested, this, [this](formes::ListKind list, int index) {
        selectSilently(listWidget(list), index);
        handle([&] { lsbClick(list); });
    });
    connect(&bench_, &Workbench::entryAdded, this, &TF::showEntryAdded);
    connect(&bench_, &Workbench::imageSizeSet, this, &TF::showImageSize);
    connect(&bench_, &Workbench::entriesAdded, this, &TF::showEntriesAdded);
    connect(&bench_, &Workbench::listsReplaced, this, &TF::showListsReplaced);
    connect(&bench_, &Workbench::figuresChanged, this, &TF::showFigures);
    connect(&bench_, &Workbench::pointRestored, this, &TF::showHistoryPoint);
    connect(&bench_, &Workbench::recognitionEnded, this, [this] {
        endRecognition();
        updateActions();
    });
    // A change that this window is told of reaches the workbench's clients too.
    connect(this, &TF::networkChanged, &bench_, [this] {
        if (!passingOn_) bench_.changed();
    });
    passOnWorkbenchSignals();
}

void TF::passOnWorkbenchSignals() {
    // After every view: whoever watches this window hears of a change once the views
    // have taken it in, as when they were this window's own clients.
    for (const QMetaObject::Connection& connection : passedOn_) disconnect(connection);
    passedOn_ = {
        connect(&bench_, &Workbench::historyChanged, this, &TF::historyChanged),
        connect(&bench_, &Workbench::networkChanged, this,
                [this] {
                    passingOn_ = true;
                    emit networkChanged();
                    passingOn_ = false;
                }),
        connect(&bench_, &Workbench::entrySelected, this, &TF::entrySelected),
        connect(&bench_, &Workbench::autoRunStarted, this, &TF::autoRunStarted),
        connect(&bench_, &Workbench::autoRunProgress, this, &TF::autoRunProgress),
        connect(&bench_, &Workbench::autoRunFinished, this, &TF::autoRunFinished),
    };
}

void TF::connectHandlers() {
    using formes::ListKind;
    // Each result stands beside its class whatever scrolled the class list: a key,
    // a click (the list scrolls to a half-shown row a moment after it), the
    // program's own selection, a resize. Lists scroll after the selection signal, so
    // the results follow the scroll bar rather than the selection; they also undo
    // the scroll of their own current row.
    for (QScrollBar* bar :
         {ui->lsbLearn->verticalScrollBar(), ui->lsbResults->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &TF::alignResults);
        connect(bar, &QScrollBar::rangeChanged, this, &TF::alignResults);
    }
    connect(ui->btnAddL, &QPushButton::clicked, this,
            [this] { handle([&] { btnAddClick(ListKind::Classes); }); });
    connect(ui->btnAddT, &QPushButton::clicked, this,
            [this] { handle([&] { btnAddClick(ListKind::Shapes); }); });
    connect(ui->btnZapL, &QPushButton::clicked, this, [this] { handle([&] { btnZapLClick(); }); });
    connect(ui->btnZapT, &QPushButton::clicked, this, [this] { handle([&] { btnZapTClick(); }); });
    connect(ui->btnLearn, &QPushButton::clicked, this,
            [this] { handle([&] { btnLearnClick(); }); });
    connect(ui->btnInitialize, &QPushButton::clicked, this,
            [this] { handle([&] { btnInitializeClick(); }); });
    connect(ui->btnSaveANN, &QPushButton::clicked, this,
            [this] { handle([&] { btnSaveANNClick(); }); });
    connect(ui->btnLoadANN, &QPushButton::clicked, this,
            [this] { handle([&] { btnLoadANNClick(); }); });
    connect(ui->btnAutoLearn, &QPushButton::clicked, this,
            [this] { handle([&] { btnAutoLearnClick(); }); });
    connect(ui->rbAAarretJuste, &QRadioButton::clicked, this,
            [this] { handle([&] { rbAAarretJusteClick(); }); });
    connect(ui->rbAAarretE2, &QRadioButton::clicked, this,
            [this] { handle([&] { rbAAarretJusteClick(); }); });
    connect(ui->Button1, &QPushButton::clicked, this, [this] { handle([&] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { handle([&] { Button2Click(); }); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { handle([&] { Button3Click(); }); });
    connect(ui->btnAnalyse, &QPushButton::clicked, this,
            [this] { handle([&] { openAnalysis(); }); });
    auto* analyseKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(analyseKey, &QShortcut::activated, this, [this] { handle([&] { openAnalysis(); }); });

    // Only the user's selections reach lsbClick: the program selects with the
    // lists' signals blocked. The selection signal comes once the selection has
    // moved (the current-row signal comes before it). A click on the entry that
    // is already selected selects it again, as a press on a list entry always does.
    for (ListKind kind : {ListKind::Classes, ListKind::Shapes}) {
        QListWidget* list = listWidget(kind);
        connect(list, &QListWidget::itemSelectionChanged, this, [this, kind, list] {
            if (list->selectedItems().isEmpty() && list->currentItem()) {
                // Only a removal leaves a list without its selection: a click beside
                // the entries, a drag off them or Ctrl with a click or Space keeps it.
                const QSignalBlocker blocker(list);
                list->currentItem()->setSelected(true);
                return;
            }
            rowChangedSincePress_ = true;
            handle([&] { lsbClick(kind); });
        });
        connect(list, &QListWidget::clicked, this, [this, kind] {
            if (!rowChangedSincePress_) handle([&] { lsbClick(kind); });
        });
    }
}

bool TF::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress &&
        (watched == ui->lsbLearn->viewport() || watched == ui->lsbTest->viewport())) {
        // Seen before the list moves its selection, which comes before its pressed().
        rowChangedSincePress_ = false;
        return false;
    }
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        if (watched == ui->lsbLearn->viewport())
            return listDragEvent(formes::ListKind::Classes, event);
        if (watched == ui->lsbTest->viewport())
            return listDragEvent(formes::ListKind::Shapes, event);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool isList = watched == ui->lsbLearn || watched == ui->lsbTest;

    // The class selector's open drop-down list is a window of its own: there Enter
    // only chooses the entry and closes the list.
    const bool inThisWindow = static_cast<QWidget*>(watched)->window() == this;

    if (type == QEvent::KeyPress && IsEnterKey(key->key()) && inThisWindow) {
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            // Enter on a push button presses that button.
            if (button->isEnabled()) button->click();
        } else if (ui->btnLearn->isEnabled()) {
            ui->btnLearn->click();
        }
        return true;
    }
    if (isList && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        // The arrows move between the lists, on release; they never move a selection.
        if (type == QEvent::KeyRelease && !key->isAutoRepeat()) {
            const int code = key->key();
            handle([&] { watched == ui->lsbLearn ? lsbLearnKeyUp(code) : lsbTestKeyUp(code); });
        }
        return true;
    }
    if (isList && type == QEvent::KeyRelease && !key->isAutoRepeat() &&
        key->key() == Qt::Key_Delete) {
        handle([&] {
            watched == ui->lsbLearn ? lsbLearnKeyUp(Qt::Key_Delete) : lsbTestKeyUp(Qt::Key_Delete);
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The three columns keep their widths and follow the window's height; so do
    // the lists and the strips beside them. The controls to their right stay put.
    const int h = height();
    const int listHeight = std::max(0, h - kListTop - kColumnBottomStrip);
    for (QWidget* column : {ui->Panel5, ui->Panel6, ui->Panel9}) column->resize(column->width(), h);
    for (QWidget* list :
         {static_cast<QWidget*>(ui->lsbResults), static_cast<QWidget*>(ui->lsbLearn),
          static_cast<QWidget*>(ui->lsbTest), static_cast<QWidget*>(ui->Panel11)})
        list->resize(list->width(), listHeight);
    for (QWidget* strip : {ui->Panel8, ui->Panel12})
        strip->move(strip->x(), h - kColumnBottomStrip);
}

void TF::closeEvent(QCloseEvent* event) {
    if (bench_.autoLearningRunning()) {
        // Quitting during a run stops it; the window closes once its end steps ran.
        quitRequested_ = true;
        StopRequested = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TF::Button1Click() {
    const QString help = QDir(programFolder_).filePath(QStringLiteral("aide.html"));
    // A missing help document is not reported; one that no program opens is.
    if (QFileInfo::exists(help) && !platform_.openWithAssociatedProgram(help))
        platform_.showError(
            this, QStringLiteral("impossible d'ouvrir « %1 » : aucun programme n'a pu l'ouvrir")
                      .arg(QDir::toNativeSeparators(help)));
}

void TF::Button2Click() {
    if (aboutBox_) aboutBox_()->exec();
}

void TF::Button3Click() { close(); }

AnalysisWindow* TF::analysisWindow() {
    if (!analysis_) {
        analysis_ = new AnalysisWindow(bench_, *this);
        passOnWorkbenchSignals();
    }
    return analysis_;
}

void TF::openAnalysis() { analysisWindow()->open(); }

std::string TF::decimalSeparator() const { return QLocale().decimalPoint().toStdString(); }

float TF::readInitInterval() const {
    return formes::ReadInitInterval(ui->edIntInit->text().toStdString(), decimalSeparator());
}

formes::Continuity TF::readContinuity() const {
    return formes::ReadContinuity(ui->edContMin->text().toStdString(), ui->cbContMin->isChecked(),
                                  decimalSeparator());
}

formes::RunFields TF::readFields() const {
    formes::RunFields fields;
    fields.initInterval = ui->edIntInit->text().toStdString();
    fields.continuityLimit = ui->edContMin->text().toStdString();
    fields.continuityEnabled = ui->cbContMin->isChecked();
    fields.threshold = ui->edAAarretE2->text().toStdString();
    // Ticked and, as the control shows, available.
    fields.includeShapes = ui->cbIncludeF->isChecked() && shapesFormGroups_;
    fields.order = ui->rbAAtypeSSP->isChecked() ? formes::PresentationOrder::RestartAfterFailure
                                                : formes::PresentationOrder::Sequential;
    fields.stopRule =
        ui->rbAAarretE2->isChecked() ? formes::StopRule::Margin : formes::StopRule::Correct;
    fields.decimalSeparator = decimalSeparator();
    return fields;
}

QListWidget* TF::listWidget(formes::ListKind list) const {
    return list == formes::ListKind::Classes ? ui->lsbLearn : ui->lsbTest;
}

int TF::selectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void TF::selectSilently(QListWidget* list, int row) {
    const QSignalBlocker blocker(list);
    const formes::ListKind kind =
        list == ui->lsbLearn ? formes::ListKind::Classes : formes::ListKind::Shapes;
    if (row < 0 || row >= list->count()) {
        list->setCurrentRow(-1);
        list->clearSelection();
        bench_.noteSelectedRow(kind, -1);
        return;
    }
    bench_.noteSelectedRow(kind, row);
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
}

void TF::selectClassSilently(int row) {
    const QSignalBlocker blocker(ui->cmbLearn);
    ui->cmbLearn->setCurrentIndex(row < ui->cmbLearn->count() ? row : -1);
}

void TF::alignResults() {
    ui->lsbResults->verticalScrollBar()->setValue(ui->lsbLearn->verticalScrollBar()->value());
}

void TF::clearResults() {
    const QSignalBlocker blocker(ui->lsbResults);
    ui->lsbResults->clear();
}
