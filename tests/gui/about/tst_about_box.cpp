// The about box through its real widgets: the ways it closes and the keys that leave
// it open, the links, where it opens, its OK glyph and whether its captions fit.

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>

#include "about_box.h"
#include "application_icon.h"
#include "check_mark_glyph.h"
#include "fake_platform.h"
#include "link_label.h"
#include "speed_button.h"

namespace {

// QDialog's own results are 0 for Rejected and 1 for Accepted, so 99 can only come from a
// done(stillOpen) in these tests.
constexpr int stillOpen = 99;

// Runs the box modally and calls `during` once its modal loop is going. A box still
// open after two seconds is ended with stillOpen, so a key that fails to close it
// shows as a wrong result instead of a hung test.
int runModal(TForm2& box, const std::function<void()>& during) {
    // A zero timer needs a running event loop to fire, so `during` runs inside exec() below, not
    // here. exec() blocks, which leaves no other place to act on the open box.
    QTimer::singleShot(0, &box, during);
    QTimer guard;
    guard.setSingleShot(true);
    // The guard is a local object, so it dies when runModal returns. A test that runs the same box
    // several times therefore can't have an old guard end a later run.
    QObject::connect(&guard, &QTimer::timeout, &box, [&box] {
        if (box.isVisible()) box.done(stillOpen);
    });
    guard.start(2000);
    // Gives the code the box was ended with: Rejected after reject(), stillOpen after the guard or
    // a test's own done().
    return box.exec();
}

// Searches all descendants by object name and by type, so a control of the right name but another
// class counts as missing too. qFatal ends the whole test program, which is why callers use the
// pointer without a null check.
template <typename W = QWidget>
W* control(TForm2& box, const char* name) {
    W* widget = box.findChild<W*>(QString::fromLatin1(name));
    if (!widget) qFatal("no control named %s", name);
    return widget;
}

// qRgb sets alpha to 255, so these values compare equal to the pixels of an opaque image without
// masking.
const QRgb white = qRgb(255, 255, 255);
const QRgb highlight = qRgb(0, 255, 0);
const QRgb body = qRgb(0, 128, 0);
const QRgb shading = qRgb(0, 0, 128);

}  // namespace

// QTest runs each private slot as a test. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row. The tests that need a box build their own platform
// and box, so no position or recorded address passes from one to the next.
class TestAboutBox : public QObject {
    Q_OBJECT

  private slots:
    void closingKeysEndTheModalRunWithCancel_data();
    void closingKeysEndTheModalRunWithCancel();
    void otherKeysLeaveTheBoxOpen_data();
    void otherKeysLeaveTheBoxOpen();
    void okButtonAndCloseRequestEndTheModalRunWithCancel_data();
    void okButtonAndCloseRequestEndTheModalRunWithCancel();
    void noControlTakesTheFocus();

    void linksOpenTheirAddressAndLeaveTheBoxOpen_data();
    void linksOpenTheirAddressAndLeaveTheBoxOpen();
    void linksLookLikeLinks();

    void firstOpensAtItsOwnPlaceThenWhereTheUserMovedIt();
    void frameIsFixedWithOnlyTheCloseButton();
    void controlsStandAtTheirPlaces_data();
    void controlsStandAtTheirPlaces();
    void fixedCaptionsFitTheirLabels_data();
    void fixedCaptionsFitTheirLabels();
    void autoSizedCaptionsStayClearOfTheOkButton();
    void okButtonShowsGlyphAndCaptionWithinItsWidth();

    void glyphIsACheckMarkInFourColoursLitFromTheUpperLeft();
    void glyphBackgroundTakenFromTheBottomLeftPixelIsTransparent();

    void applicationIconIsBuiltIntoTheLibrary();
};

void TestAboutBox::closingKeysEndTheModalRunWithCancel_data() {
    QTest::addColumn<int>("key");
    // The values streamed into a row must have exactly the column's type. That is why keys are
    // cast to int and a single modifier is wrapped in Qt::KeyboardModifiers.
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+Shift+Escape")
        << int(Qt::Key_Escape) << (Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return)
                                 << Qt::KeyboardModifiers(Qt::ControlModifier);
    // Qt reports Enter on the number pad as Key_Enter with the keypad modifier, a different key
    // from Key_Return, so it needs a row of its own.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
    // O is the marked letter of the "&OK" caption. It must work plain, with Shift and with Alt,
    // while Ctrl+O is among the keys that leave the box open.
    QTest::newRow("O") << int(Qt::Key_O) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("Alt+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::AltModifier);
}

void TestAboutBox::closingKeysEndTheModalRunWithCancel() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // Declared before the box and so destroyed after it: the box is given this platform and must
    // not outlive it.
    FakePlatform platform;
    TForm2 box(platform);

    const int result = runModal(box, [&] { QTest::keyClick(&box, Qt::Key(key), modifiers); });

    // Return and O also end in Rejected: no key here gives Accepted, so a caller can't tell OK
    // from Escape.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!box.isVisible());
}

void TestAboutBox::otherKeysLeaveTheBoxOpen_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // These are near misses: Space would press a focused button, Tab would move the focus, and K
    // is the letter of "OK" that is not marked.
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    QTest::newRow("K") << int(Qt::Key_K) << Qt::KeyboardModifiers();
    QTest::newRow("Alt+K") << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers();
    QTest::newRow("Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers();
    QTest::newRow("F1") << int(Qt::Key_F1) << Qt::KeyboardModifiers();
}

void TestAboutBox::otherKeysLeaveTheBoxOpen() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    FakePlatform platform;
    TForm2 box(platform);

    const int result = runModal(box, [&] {
        QTest::keyClick(&box, Qt::Key(key), modifiers);
        // Lets events queued by the key run first, so that a delayed close shows up before the box
        // is checked.
        QCoreApplication::processEvents();
        // Ends the run at once instead of waiting two seconds for the guard. Had the key closed
        // the box, this is skipped and the result is not stillOpen.
        if (box.isVisible()) box.done(stillOpen);
    });

    QCOMPARE(result, stillOpen);
    QVERIFY(platform.opened.isEmpty());
}

void TestAboutBox::okButtonAndCloseRequestEndTheModalRunWithCancel_data() {
    QTest::addColumn<bool>("byOkButton");
    QTest::newRow("OK clicked") << true;
    QTest::newRow("title bar close") << false;
}

void TestAboutBox::okButtonAndCloseRequestEndTheModalRunWithCancel() {
    QFETCH(bool, byOkButton);
    FakePlatform platform;
    TForm2 box(platform);

    const int result = runModal(box, [&] {
        if (byOkButton)
            QTest::mouseClick(control(box, "sbOK"), Qt::LeftButton);
        else
            box.close();
    });

    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!box.isVisible());
}

void TestAboutBox::noControlTakesTheFocus() {
    // Every key must reach the box itself; a focusable child would swallow them.
    FakePlatform platform;
    TForm2 box(platform);
    // findChildren goes down through all levels, so a focusable widget nested inside another
    // control is caught as well.
    for (QWidget* child : box.findChildren<QWidget*>())
        QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
}

void TestAboutBox::linksOpenTheirAddressAndLeaveTheBoxOpen_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("opened");
    QTest::newRow("mail") << "lbMail"
                          << "norvane@example.org"
                          << "mailto:norvane@example.org";
    QTest::newRow("web") << "lbURL"
                         << "norvane.example.org"
                         << "https://norvane.example.org";
}

void TestAboutBox::linksOpenTheirAddressAndLeaveTheBoxOpen() {
    QFETCH(QString, link);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    FakePlatform platform;
    TForm2 box(platform);
    auto* label = control<LinkLabel>(box, qPrintable(link));
    QCOMPARE(label->text(), shown);

    const int result = runModal(box, [&] {
        QTest::mouseClick(label, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (box.isVisible()) box.done(stillOpen);
    });

    QCOMPARE(result, stillOpen);
    // Comparing the whole list also catches a click that opens its address twice, for instance
    // once on press and once on release.
    QCOMPARE(platform.opened, QStringList{opened});
    QVERIFY(platform.messages.isEmpty());
    QVERIFY(platform.errors.isEmpty());
}

void TestAboutBox::linksLookLikeLinks() {
    FakePlatform platform;
    TForm2 box(platform);
    for (const char* name : {"lbMail", "lbURL"}) {
        auto* label = control<LinkLabel>(box, name);
        // WindowText is the palette role a QLabel draws its text with.
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(label->font().underline());
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        // The underline is the link's own; family and size still follow the box.
        QCOMPARE(label->font().pixelSize(), box.font().pixelSize());
    }
    // A plain label beside the links shows that the underline does not come from the box's font.
    QVERIFY(!control<QLabel>(box, "Label8")->font().underline());
}

void TestAboutBox::firstOpensAtItsOwnPlaceThenWhereTheUserMovedIt() {
    // A parent elsewhere on the screen: a dialog is normally centred over its parent.
    QWidget mainWindow;
    // Centred over this parent, whose middle is (340, 270), the 238 x 214 box would stand near
    // (221, 163), well away from the (618, 204) expected below.
    mainWindow.setGeometry(20, 30, 640, 480);
    mainWindow.show();
    FakePlatform platform;
    TForm2 box(platform, &mainWindow);

    QPoint first;
    runModal(box, [&] {
        // The position is read while the box is open, since it may be set only as the box is
        // shown.
        first = box.pos();
        box.move(300, 250);
        box.reject();
    });
    QPoint second;
    runModal(box, [&] {
        second = box.pos();
        box.reject();
    });
    // Nothing moved the box in the second run, so this run shows that the place is kept and not
    // used up by one reopening.
    QPoint third;
    runModal(box, [&] {
        third = box.pos();
        box.reject();
    });

    QCOMPARE(first, QPoint(618, 204));
    QCOMPARE(second, QPoint(300, 250));
    QCOMPARE(third, QPoint(300, 250));
}

void TestAboutBox::frameIsFixedWithOnlyTheCloseButton() {
    FakePlatform platform;
    TForm2 box(platform);
    QCOMPARE(box.windowTitle(), QString("A propos"));
    QCOMPARE(box.size(), QSize(238, 214));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    QCOMPARE(box.minimumSize(), QSize(238, 214));
    QCOMPARE(box.maximumSize(), QSize(238, 214));
    const Qt::WindowFlags flags = box.windowFlags();
    // The mask strips the hints and leaves the window type. An exact comparison is needed because
    // Qt::Tool contains the bits of Qt::Dialog and would pass a mere flag test.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
}

void TestAboutBox::controlsStandAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QSize>("fixedSize");  // empty for labels sized to their caption
    QTest::newRow("Label3") << "Label3" << QPoint(25, 45) << QSize(201, 31);
    // The two bevels fill the lower part of the box without a gap: 100 + 49 = 149, where Bevel1
    // starts, and 149 + 65 = 214, the box's height.
    QTest::newRow("Bevel2") << "Bevel2" << QPoint(0, 100) << QSize(238, 49);
    QTest::newRow("Label1") << "Label1" << QPoint(10, 110) << QSize(206, 31);
    QTest::newRow("Bevel1") << "Bevel1" << QPoint(0, 149) << QSize(238, 65);
    QTest::newRow("Label8") << "Label8" << QPoint(15, 159) << QSize();
    QTest::newRow("lbMail") << "lbMail" << QPoint(15, 179) << QSize();
    QTest::newRow("lbURL") << "lbURL" << QPoint(15, 194) << QSize();
    QTest::newRow("sbOK") << "sbOK" << QPoint(145, 158) << QSize(86, 50);
}

void TestAboutBox::controlsStandAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QPoint, topLeft);
    QFETCH(QSize, fixedSize);
    FakePlatform platform;
    TForm2 box(platform);
    const QWidget* widget = control(box, qPrintable(name));
    QCOMPARE(widget->pos(), topLeft);
    // A default QSize is -1 x -1 and so not valid, which skips this check for the labels whose
    // size depends on the font.
    if (fixedSize.isValid()) QCOMPARE(widget->size(), fixedSize);
}

void TestAboutBox::fixedCaptionsFitTheirLabels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("study title") << "Label3"
                                 << "Réseaux de neurones et reconnaissance de formes";
    QTest::newRow("program")
        << "Label1"
        << "Programme de reconnaissance de formes utilisant un réseau de neurones artificiels.";
}

void TestAboutBox::fixedCaptionsFitTheirLabels() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    FakePlatform platform;
    TForm2 box(platform);
    const auto* label = control<QLabel>(box, qPrintable(name));
    QCOMPARE(label->text(), caption);
    QVERIFY(label->wordWrap());

    const QFontMetrics metrics(label->font());
    // The height of 1000 leaves room for any number of lines, so the result is what the text needs
    // and not what the label offers.
    const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 1000),
                                              Qt::TextWordWrap | label->alignment(), caption);
    // Wrapping breaks only between words, so a single word wider than the label would make the
    // rectangle wider than asked.
    QVERIFY2(needed.width() <= label->width(), qPrintable(QString::number(needed.width())));
    // Two lines: one line would mean the wrapping is not in play, three would be cut.
    QCOMPARE(needed.height() / metrics.height(), 2);
    // Asks the label itself as well, since its own layout and margins count in what it finally
    // draws.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             qPrintable(QString::number(label->heightForWidth(label->width()))));
}

void TestAboutBox::autoSizedCaptionsStayClearOfTheOkButton() {
    FakePlatform platform;
    TForm2 box(platform);
    // All three labels start at x = 15 on rows the button also covers, and the button starts at x
    // = 145, so a caption has 130 pixels before it runs into the button.
    const QRect okButton = control(box, "sbOK")->geometry();
    for (const char* name : {"Label8", "lbMail", "lbURL"}) {
        const auto* label = control<QLabel>(box, name);
        QCOMPARE(label->size(), label->sizeHint());
        QVERIFY2(!label->geometry().intersects(okButton), name);
        QVERIFY2(box.rect().contains(label->geometry()), name);
    }
    QCOMPARE(control<QLabel>(box, "Label8")->text(), QString("Norvane"));
    const QFont title = control<QLabel>(box, "Label3")->font();
    QVERIFY(title.bold());
    QCOMPARE(title.pixelSize(), 13);
    // QFontInfo describes the font the system really found, while QFont would only repeat what was
    // asked for.
    QVERIFY(QFontInfo(title).fixedPitch());
}

void TestAboutBox::okButtonShowsGlyphAndCaptionWithinItsWidth() {
    FakePlatform platform;
    TForm2 box(platform);
    auto* ok = control<SpeedButton>(box, "sbOK");
    QCOMPARE(ok->text(), QString("&OK"));
    QCOMPARE(ok->shownCaption(), QString("OK"));
    QVERIFY(ok->autoRaise());
    QVERIFY(!ok->icon().isNull());
    // The 16 pixel glyph, 10 more pixels and the caption without its ampersand. In a button 86
    // wide, that leaves the caption at most 60.
    QCOMPARE(ok->contentWidth(), 16 + 10 + ok->fontMetrics().horizontalAdvance("OK"));
    QVERIFY(ok->contentWidth() <= ok->width());
}

void TestAboutBox::glyphIsACheckMarkInFourColoursLitFromTheUpperLeft() {
    const QImage glyph = DrawCheckMarkGlyph();
    QCOMPARE(glyph.size(), QSize(16, 16));
    // The bottom left corner must be background, because TransparentGlyph takes the colour to
    // clear from that pixel.
    QCOMPARE(glyph.pixel(0, 15), white);

    QSet<QRgb> colours;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) colours << glyph.pixel(x, y);
    // Equal sets mean that no fifth colour slips in, such as a blend from smoothing, and that none
    // of the four is missing.
    QCOMPARE(colours, QSet<QRgb>({white, highlight, body, shading}));

    // Light from the upper left: the body is rimmed all round, its upper and left faces
    // by highlight, its lower and right faces by shading.
    auto at = [&glyph](int x, int y) {
        // Anything outside the image counts as white, so a body pixel on the very edge fails for
        // want of a rim.
        return x < 0 || y < 0 || x > 15 || y > 15 ? white : glyph.pixel(x, y);
    };
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QString where = QString("column %1 row %2").arg(x).arg(y);
            const QRgb colour = glyph.pixel(x, y);
            if (colour == body) {
                for (QRgb neighbour : {at(x - 1, y), at(x, y - 1), at(x + 1, y), at(x, y + 1)})
                    QVERIFY2(neighbour != white, qPrintable(where));
            } else if (colour == highlight) {
                // With a body pixel at (5, 5), highlight may stand at (4, 5) or (5, 4), as its
                // right or lower neighbour is then body. Shading is the mirror case, at (6, 5) or
                // (5, 6).
                QVERIFY2(at(x + 1, y) == body || at(x, y + 1) == body, qPrintable(where));
            } else if (colour == shading) {
                QVERIFY2(at(x - 1, y) == body || at(x, y - 1) == body, qPrintable(where));
            }
        }
    }
}

void TestAboutBox::glyphBackgroundTakenFromTheBottomLeftPixelIsTransparent() {
    QImage glyph = DrawCheckMarkGlyph();
    // Another background colour, to show that it is the corner pixel that decides.
    const QRgb grey = qRgb(192, 192, 192);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (glyph.pixel(x, y) == white) glyph.setPixel(x, y, grey);

    // A pixmap's own format depends on the platform; ARGB32 has plain alpha, so the colours can be
    // compared directly.
    const QImage shown = TransparentGlyph(glyph).toImage().convertToFormat(QImage::Format_ARGB32);

    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb drawn = glyph.pixel(x, y);
            const QRgb seen = shown.pixel(x, y);
            // Grey is none of the glyph's other colours, so it marks exactly the pixels that must
            // be clear. All others must stay opaque and unchanged.
            if (drawn == grey) {
                QCOMPARE(qAlpha(seen), 0);
            } else {
                QCOMPARE(qAlpha(seen), 255);
                QCOMPARE(seen, drawn);
            }
        }
    }
}

void TestAboutBox::applicationIconIsBuiltIntoTheLibrary() {
    // A resource of a static library reaches the program only if it is linked in.
    const QImage icon(QStringLiteral(":/icons/formes.png"));
    // A resource that is not found gives a null image of size 0 x 0, so this check also catches a
    // missing file.
    QCOMPARE(icon.size(), QSize(64, 64));
    QVERIFY(icon.hasAlphaChannel());
    // The windows' icon, read with the format fixed, is the one Qt makes of the file.
    const QIcon windowIcon = ApplicationIcon();
    // With 64 x 64 as the only size, the pixmaps compared next are not scaled, and the comparison
    // is of the original pixels.
    QCOMPARE(windowIcon.availableSizes(), QList<QSize>{QSize(64, 64)});
    QCOMPARE(windowIcon.pixmap(64, 64).toImage(),
             QIcon(QStringLiteral(":/icons/formes.png")).pixmap(64, 64).toImage());
}

int main(int argc, char** argv) {
    // QApplication picks its platform plugin while it is constructed, so the variable must be set
    // before it. A value already given is kept, which lets the tests run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestAboutBox test;
    // qExec returns the number of failures, so the exit status is zero only when every test
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about_box.moc"
