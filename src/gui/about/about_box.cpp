#include "about_box.h"

#include <QKeyEvent>

#include "check_mark_glyph.h"
#include "platform/platform.h"
#include "ui_about_box.h"

namespace {

const QString kAuthorMail = QStringLiteral("norvane@example.org");
const QString kAuthorSite = QStringLiteral("norvane.example.org");
const QString kAuthorSiteScheme = QStringLiteral("https://");

constexpr QPoint kFirstPosition(618, 204);
constexpr QSize kClientSize(238, 214);

// The box's fonts name the classic faces first. Where they are missing, Liberation
// Mono (Courier New's metrics) and Liberation Sans keep both wrapped captions within
// their two lines at the same character heights; DejaVu is the last resort.
QFont BoxFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QFont TitleFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

// The OK button's access key O, typed alone or with Alt (Shift only changes its case).
// Ctrl+O is a different command and leaves the box alone.
bool IsAccessKeyOfOk(const QKeyEvent& key) {
    const Qt::KeyboardModifiers extra = key.modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier);
    return key.key() == Qt::Key_O && extra == Qt::NoModifier;
}

bool ClosesBox(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return IsAccessKeyOfOk(key);
    }
}

}  // namespace

TForm2::TForm2(Platform& platform, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm2>()), platform_(platform) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientSize);
    setFont(BoxFont());
    ui->Label3->setFont(TitleFont());

    ui->lbMail->setText(kAuthorMail);
    ui->lbURL->setText(kAuthorSite);
    for (QLabel* autoSized :
         {ui->Label8, static_cast<QLabel*>(ui->lbMail), static_cast<QLabel*>(ui->lbURL)}) {
        autoSized->adjustSize();
    }

    ui->sbOK->setIcon(QIcon(TransparentGlyph(DrawCheckMarkGlyph())));

    connect(ui->lbMail, &LinkLabel::clicked, this, &TForm2::lbMailClick);
    connect(ui->lbURL, &LinkLabel::clicked, this, &TForm2::lbURLClick);
    connect(ui->sbOK, &QToolButton::clicked, this, &TForm2::sbOKClick);

    // An explicit position also keeps the dialog from being centred over its parent
    // when it is shown; later showings keep wherever the user moved it.
    move(kFirstPosition);
}

TForm2::~TForm2() = default;

bool TForm2::event(QEvent* event) {
    // Claims the keys that close the box before they can fire a shortcut, so that
    // Alt+O closes at once like the other keys instead of through the button's
    // animated click.
    if (event->type() == QEvent::ShortcutOverride && ClosesBox(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }

void TForm2::FormKeyDown(QKeyEvent* event) {
    if (!ClosesBox(*event)) {
        event->ignore();
        return;
    }
    if (IsAccessKeyOfOk(*event))
        sbOKClick();
    else
        reject();
}

void TForm2::lbMailClick() {
    platform_.openWithAssociatedProgram(QStringLiteral("mailto:") + kAuthorMail);
}

void TForm2::lbURLClick() { platform_.openWithAssociatedProgram(kAuthorSiteScheme + kAuthorSite); }

void TForm2::sbOKClick() { reject(); }
