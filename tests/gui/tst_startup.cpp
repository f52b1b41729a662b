// The window as it opens: the controls' initial states and places, the numbers
// written in the user's locale, the results list's row height, captions that fit,
// the Tab order and first focus, Enter as the default button, the columns that
// follow the window's height, help and quit.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <cmath>
#include <sstream>
#include <string>

#include "about_box.h"
#include "application_setup.h"
#include "gui_test_main.h"
#include "list_delegates.h"
#include "program_windows.h"
#include "qt_translations.h"
#include "window_harness.h"

namespace {

// The contrast of two colours as readability guidelines measure it (WCAG 2).
double ContrastRatio(QRgb a, QRgb b) {
    // The weights add up to 1, so white comes out at 1 and black at 0. The alpha channel is not
    // read, so a colour counts as if it were opaque.
    const auto luminance = [](QRgb c) {
        // Undoes the gamma curve of one channel from 0 to 255. Near black the curve is a straight
        // line: 10 / 255 = 0.0392 takes the division, 11 / 255 = 0.0431 already takes the power.
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    // The lighter colour goes on top, so the order of the arguments does not matter and the ratio
    // is at least 1. Equal colours give 1, black and white give 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Qt Test runs the private slots one by one. A slot whose name ends in `_data` fills the table for
// the slot it is named after, which then runs once per row. Tests that need the main window build
// their own on the stack, so what one test clicks or types does not reach the next.
class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this after each test function and each data row, also when a comparison failed
    // and left the test early. Without it the French locale of one row would stay the default, and
    // later tests that read or type numbers would meet a decimal comma.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // `place` is relative to the control's parent, which is why controls inside panels have small
    // coordinates. `enabled` is the control's own state, whatever the state of the panel around
    // it. `text` is compared for buttons and line edits; for the lists, panels and other controls
    // the empty string is a filler.
    void controlsStartAsTheFormSays_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");
        QTest::newRow("btnLearn") << "btnLearn" << QRect(7, 48, 134, 25) << false << "apprendre";
        QTest::newRow("cmbLearn") << "cmbLearn" << QRect(7, 77, 134, 21) << false << "";
        QTest::newRow("plAA") << "plAA" << QRect(8, 241, 133, 206) << false << "";
        QTest::newRow("btnAutoLearn")
            << "btnAutoLearn" << QRect(2, 2, 129, 25) << true << "apprentissage auto";
        QTest::newRow("cbAAinitialize")
            << "cbAAinitialize" << QRect(19, 4, 93, 17) << true << "initialiser ANN";
        QTest::newRow("cbIncludeF")
            << "cbIncludeF" << QRect(19, 22, 93, 17) << false << "inclure formes";
        QTest::newRow("rbAAtypeSSP")
            << "rbAAtypeSSP" << QRect(19, 33, 80, 17) << true << "suiv. si prec.";
        QTest::newRow("rbAAarretE2")
            << "rbAAarretE2" << QRect(19, 29, 66, 17) << true << "ecart 2° >";
        // Holds its 5 from the start but stays disabled until the rule it belongs to is chosen:
        // clicking `rbAAarretE2` brings it into the Tab order tested below.
        QTest::newRow("edAAarretE2") << "edAAarretE2" << QRect(88, 26, 23, 21) << false << "5";
        QTest::newRow("edResEval3") << "edResEval3" << QRect(80, 22, 28, 21) << false << "";
        QTest::newRow("btnAddL") << "btnAddL" << QRect(51, 23, 60, 25) << true << "ajouter";
        QTest::newRow("btnZapL") << "btnZapL" << QRect(111, 23, 60, 25) << false << "retirer";
        QTest::newRow("btnAddT") << "btnAddT" << QRect(7, 23, 60, 25) << true << "ajouter";
        QTest::newRow("btnZapT") << "btnZapT" << QRect(67, 23, 60, 25) << false << "retirer";
        QTest::newRow("lsbResults") << "lsbResults" << QRect(0, 46, 51, 402) << false << "";
        QTest::newRow("lsbLearn") << "lsbLearn" << QRect(51, 46, 120, 402) << true << "";
        QTest::newRow("lsbTest") << "lsbTest" << QRect(7, 46, 120, 402) << true << "";
        QTest::newRow("Shape1") << "Shape1" << QRect(464, 7, 162, 162) << true << "";
        QTest::newRow("imgShape") << "imgShape" << QRect(465, 8, 160, 160) << true << "";
        QTest::newRow("btnInitialize")
            << "btnInitialize" << QRect(461, 211, 85, 40) << false << "reinitialiser ANN";
        QTest::newRow("btnLoadANN")
            << "btnLoadANN" << QRect(546, 211, 77, 20) << false << "charger ANN";
        QTest::newRow("btnSaveANN")
            << "btnSaveANN" << QRect(546, 231, 77, 20) << false << "sauver ANN";
        QTest::newRow("cbContMin")
            << "cbContMin" << QRect(466, 318, 116, 17) << true << "continuite min ]0,2] :";
        QTest::newRow("Button1") << "Button1" << QRect(85, 10, 71, 25) << true << "aide";
        QTest::newRow("Button2") << "Button2" << QRect(85, 40, 71, 25) << true << "a propos";
        QTest::newRow("Button3") << "Button3" << QRect(10, 40, 66, 25) << true << "quitter";
        QTest::newRow("btnAnalyse") << "btnAnalyse" << QRect(10, 10, 66, 25) << true << "analyse";
    }
    void controlsStartAsTheFormSays() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        WindowHarness h;
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid during the call.
        QWidget* w = h.control(name.toLatin1().constData());
        QCOMPARE(w->geometry(), place);
        // `isEnabled()` would be false for a control inside a disabled panel. Asking up to the
        // parent leaves the ancestors out and tests the control's own flag.
        QCOMPARE(w->isEnabledTo(w->parentWidget()), enabled);
        // The cast gives null for other kinds of widget, which skips the comparison.
        // `QAbstractButton` covers push buttons, check boxes and radio buttons at once.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);
        if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text(), text);
    }

    void checkedStatesAndTexts() {
        WindowHarness h;
        QVERIFY(h.control<QCheckBox>("cbAAinitialize")->isChecked());
        QVERIFY(!h.control<QCheckBox>("cbIncludeF")->isChecked());
        QVERIFY(!h.control<QCheckBox>("cbContMin")->isChecked());
        QVERIFY(h.control<QRadioButton>("rbAAtypeSeq")->isChecked());
        QVERIFY(h.control<QRadioButton>("rbAAarretJuste")->isChecked());
        QCOMPARE(h.control<QLabel>("lbSize")->text(), QString("dimensions formes : "));
        QCOMPARE(h.control<QLabel>("lbAAapprent")->toolTip(), QString("nb apprentissages"));
        QCOMPARE(h.control<QLabel>("lbAArecon")->toolTip(), QString("nb reconnaissances"));
        // It is the default button even while it is disabled at the start. The Enter tests below
        // build on that.
        QVERIFY(h.button("btnLearn")->isDefault());
        QCOMPARE(h.window->windowTitle(), QString("Reconnaissance de formes"));
        QCOMPARE(h.window->size(), QSize(632, 453));
    }

    // Both rows expect the same two values, 0.1 and 0.5; they differ in the decimal separator
    // alone.
    void defaultNumbersFollowTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("limit");
        QTest::newRow("point") << QLocale(QLocale::English, QLocale::UnitedStates) << "0.1"
                               << "0.5";
        QTest::newRow("comma") << QLocale(QLocale::French, QLocale::France) << "0,1"
                               << "0,5";
    }
    void defaultNumbersFollowTheLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, init);
        QFETCH(QString, limit);
        // Must come before the harness is built, because the fields are checked as the new window
        // filled them. `cleanup` puts the C locale back.
        QLocale::setDefault(locale);
        WindowHarness h;
        QCOMPARE(h.edit("edIntInit")->text(), init);
        QCOMPARE(h.edit("edContMin")->text(), limit);
        // A whole number has no separator, so this text is the same in both locales.
        QCOMPARE(h.edit("edAAarretE2")->text(), QString("5"));
    }

    // Display only, yet readable: the text of the four figures stands out from their
    // background by at least the usual 4.5:1 contrast of readable text.
    void theFiguresAreUnavailableButReadable() {
        WindowHarness h;
        for (const char* name : {"edResEval1", "edResEval2", "edResEval3", "edResEval4"}) {
            QLineEdit* figure = h.edit(name);
            QVERIFY(!figure->isEnabled());
            // Gives the picture some digits to measure. A disabled field refuses the user's typing
            // but still takes `setText`.
            figure->setText("62,2");
            // Cuts three pixels off each side, so that the frame is not taken for text or
            // background. A field of 28 by 21 leaves 22 by 15 pixels.
            const QImage picture =
                figure->grab().toImage().copy(figure->rect().adjusted(3, 3, -3, -3));
            // Smoothed glyphs paint many shades between the text colour and the background, so the
            // colours are counted instead of looking for two fixed ones.
            QHash<QRgb, int> counts;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y)];
            // The background is the colour that covers the most pixels, since the strokes of a few
            // digits fill less than the space around them. The search starts from a key that is in
            // the table, so `counts[background]` inserts nothing while the iterator is in use.
            QRgb background = counts.begin().key();
            for (auto it = counts.begin(); it != counts.end(); ++it)
                if (it.value() > counts[background]) background = it.key();
            // The strongest contrast is that of the core of the strokes; smoothed edges lie closer
            // to the background and do not count against the field. If no text were painted, the
            // ratio would stay at 1 and the check would fail.
            double contrast = 1;
            for (auto it = counts.begin(); it != counts.end(); ++it)
                contrast = std::max(contrast, ContrastRatio(it.key(), background));
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2:1").arg(name).arg(contrast)));
        }
    }

    // The rows fit one rule: a setting of zero or less gives its size plus 2, so -11 gives 13 and
    // 0 gives 2, while a positive setting is the row height as it stands.
    void resultsRowHeightRule_data() {
        QTest::addColumn<int>("heightSetting");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("character height 11") << -11 << 13;
        QTest::newRow("cell height 13") << 13 << 13;
        QTest::newRow("zero") << 0 << 2;
    }
    void resultsRowHeightRule() {
        QFETCH(int, heightSetting);
        QFETCH(int, rowHeight);
        QCOMPARE(ResultsRowHeight(heightSetting), rowHeight);
    }

    // Estimates the width each caption needs from the widget's own font and the measures of the
    // style, then compares it with the widget's real size. The result therefore depends on the
    // fonts and the style the test runs with.
    void everyCaptionFitsItsControl() {
        WindowHarness h;
        const QStyle* style = h.window->style();
        QStringList tooNarrow;
        // The search goes down through nested panels, not just the window's direct children.
        for (QWidget* w : h.window->findChildren<QWidget*>()) {
            int needed = 0;
            QString text;
            const QFontMetrics metrics(w->font());
            // The indicator and the gap after it take room from the caption, so both are added to
            // the width of the text.
            if (auto* check = qobject_cast<QCheckBox*>(w)) {
                text = check->text();
                needed = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                         metrics.horizontalAdvance(text);
            } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
                text = radio->text();
                needed = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                         style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) +
                         metrics.horizontalAdvance(text);
            } else if (auto* button = qobject_cast<QPushButton*>(w)) {
                text = button->text();
                // The margin counts twice, once for each side of the caption.
                needed = metrics.horizontalAdvance(text) +
                         2 * style->pixelMetric(QStyle::PM_ButtonMargin);
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                text = label->text();
                needed = metrics.horizontalAdvance(text);
            } else {
                // Lists, edit fields and plain panels have no caption to measure.
                continue;
            }
            // The width must fit exactly, but the height may exceed the control by 2 pixels,
            // because a font's height includes room that most captions leave blank: a control 17
            // high accepts a font up to 19. Misfits are collected, so that one run names them all.
            if (needed > w->width() || metrics.height() > w->height() + 2)
                tooNarrow << QString("%1 \"%2\" needs %3, has %4")
                                 .arg(w->objectName(), text)
                                 .arg(needed)
                                 .arg(w->width());
        }
        QVERIFY2(tooNarrow.isEmpty(), qPrintable(tooNarrow.join("; ")));
    }

    void focusStartsOnTheClassListAndTabFollowsTheOrder() {
        WindowHarness h;
        // Without an active window the application has no focus widget. Activation arrives through
        // the event loop, hence the comparison that retries instead of checking once.
        h.window->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), h.list("lsbLearn"));
        // With only the lists and the always-available controls enabled at start.
        const QStringList expected{"btnAddL",   "cbContMin", "edContMin", "btnAddT", "lsbTest",
                                   "edIntInit", "Button1",   "Button2",   "Button3", "btnAnalyse"};
        for (const QString& name : expected) {
            // The key goes to whichever widget has the focus now, so the loop walks as a user
            // would, and the first wrong stop ends the test with the name found there.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
        }
    }

    void tabVisitsEveryAvailableControlInTheFormsOrder() {
        WindowHarness h;
        // A class, a shape, a selected row and the `rbAAarretE2` rule are what it takes to enable
        // the controls that are off at the start, such as `btnZapL`, `btnLearn` and `edAAarretE2`.
        h.addClasses({h.writePlain("a.bmp", 4, 4, 0)});
        h.addShapes({h.writePlain("s.bmp", 4, 4, 0)});
        h.clickRow("lsbLearn", 0);
        QTest::mouseClick(h.control<QRadioButton>("rbAAarretE2"), Qt::LeftButton);
        // The walk starts on the button that ends the expected list: 24 Tabs must lead round the
        // whole ring and back to it.
        h.button("btnInitialize")->setFocus();
        // Only the chosen radio buttons, `rbAAtypeSeq` and `rbAAarretE2`, are listed, because Tab
        // stops at the checked button of a group and the arrow keys move within it.
        const QStringList expected{
            "btnLoadANN", "btnSaveANN",  "btnLearn",    "cmbLearn",     "cbAAinitialize",
            "cbIncludeF", "rbAAtypeSeq", "rbAAarretE2", "edAAarretE2",  "btnAutoLearn",
            "lsbLearn",   "btnAddL",     "btnZapL",     "cbContMin",    "edContMin",
            "btnZapT",    "btnAddT",     "lsbTest",     "edIntInit",    "Button1",
            "Button2",    "Button3",     "btnAnalyse",  "btnInitialize"};
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
    }

    // None of the three is a push button, so Enter has to travel on from the focused control to
    // the window's default button. The case of another push button has its own test below.
    void enterClicksLearnOnlyWhenEnabled_data() {
        QTest::addColumn<QString>("focused");
        QTest::newRow("edit field") << "edIntInit";
        QTest::newRow("list") << "lsbLearn";
        QTest::newRow("check box") << "cbContMin";
    }
    void enterClicksLearnOnlyWhenEnabled() {
        QFETCH(QString, focused);
        WindowHarness h;
        QSignalSpy clicks(h.button("btnLearn"), &QPushButton::clicked);
        QWidget* target = h.control(focused.toLatin1().constData());
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(clicks.count(), 0);  // disabled before any selection
        // Enabled by hand, without a class or a selection: the spy counts the click signal, so the
        // test does not depend on what learning would do.
        h.button("btnLearn")->setEnabled(true);
        // Return on the main keyboard and Enter on the keypad are different key codes. One click
        // from each makes the 2 below.
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter);
        QCOMPARE(clicks.count(), 2);
    }

    void enterOnAnotherPushButtonPressesThatButton() {
        WindowHarness h;
        // Needed for the count of zero to mean something: a disabled default button could not be
        // clicked even if Enter reached it.
        h.button("btnLearn")->setEnabled(true);
        QSignalSpy learn(h.button("btnLearn"), &QPushButton::clicked);
        QSignalSpy add(h.button("btnAddL"), &QPushButton::clicked);
        QTest::keyClick(h.button("btnAddL"), Qt::Key_Return);
        QCOMPARE(learn.count(), 0);
        QCOMPARE(add.count(), 1);
    }

    void enterInTheOpenClassSelectorOnlyChoosesTheClass() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        // Selects the third class, so that a single Up in the open selector must end on index 1.
        h.clickRow("lsbLearn", 2);
        auto* combo = h.control<QComboBox>("cmbLearn");
        // This spy covers both stages: still 0 after the Return that picks the class, then 1 after
        // the Return on the closed selector.
        QSignalSpy learn(h.button("btnLearn"), &QPushButton::clicked);
        combo->setFocus();
        combo->showPopup();
        // The popup has to be on screen before it can take keys, so the test waits for it. The
        // keys then go to its view, not to the selector itself.
        QTRY_VERIFY(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Up);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        QVERIFY(!combo->view()->isVisible());
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(learn.count(), 0);
        // Closed again, the selector passes Enter on to "apprendre".
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(learn.count(), 1);
    }

    // The window grows from 453 to 600, by 147, and the lists from 402 to 549 by the same amount.
    // They end at 46 + 549 = 595, where `Panel12` begins, 5 above the window's lower edge as
    // before. The extra width moves nothing checked here: the lists stay 120 wide and
    // `btnInitialize` keeps its place.
    void columnsFollowTheWindowsHeight() {
        WindowHarness h;
        h.window->resize(800, 600);
        QCOMPARE(h.control("Panel6")->geometry(), QRect(150, 0, 171, 600));
        QCOMPARE(h.list("lsbLearn")->geometry(), QRect(51, 46, 120, 549));
        QCOMPARE(h.list("lsbResults")->height(), 549);
        QCOMPARE(h.list("lsbTest")->geometry(), QRect(7, 46, 120, 549));
        QCOMPARE(h.control("Panel12")->y(), 595);
        QCOMPARE(h.control("btnInitialize")->pos(), QPoint(461, 211));
    }

    void helpOpensTheDocumentBesideTheProgramWhenThere() {
        WindowHarness h;
        // Points the window at the harness's own folder, which holds no `aide.html` until the test
        // writes one.
        h.window->setProgramFolder(h.folder.path());
        QTest::mouseClick(h.button("Button1"), Qt::LeftButton);
        QVERIFY(h.platform.opened.isEmpty());  // missing: nothing opened, nothing said
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
        // Written while the window is already open: the second press must find it, so the file has
        // to be looked for at each press and not once at the start.
        const QString help = h.writeBytes("aide.html", "<html></html>");
        QTest::mouseClick(h.button("Button1"), Qt::LeftButton);
        QCOMPARE(h.platform.opened, QStringList{help});
        QVERIFY(h.platform.messages.isEmpty() && h.platform.errors.isEmpty());
    }

    void aHelpThatNoProgramOpensIsReportedWithItsName() {
        WindowHarness h;
        h.window->setProgramFolder(h.folder.path());
        const QString help = h.writeBytes("aide.html", "<html></html>");
        // The fake platform still records the path but reports failure, so the test can tell an
        // attempt that failed from one that was not made.
        h.platform.opens = false;
        QTest::mouseClick(h.button("Button1"), Qt::LeftButton);
        QCOMPARE(h.platform.opened, QStringList{help});
        QCOMPARE(h.platform.errors,
                 QStringList{QString("impossible d'ouvrir « %1 » : aucun programme n'a pu l'ouvrir")
                                 .arg(QDir::toNativeSeparators(help))});
    }

    // The help quotes the message of a field that is not a number as the window
    // shows it.
    void theHelpQuotesTheMessageOfAFieldThatIsNotANumber() {
        WindowHarness h;
        // `btnInitialize` is disabled in an empty window; a class makes it available.
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0)});
        h.edit("edIntInit")->setText("0,2");  // the C locale reads a point
        QTest::mouseClick(h.button("btnInitialize"), Qt::LeftButton);
        QCOMPARE(h.platform.errors.size(), 1);
        QFile help(FORMES_HELP_FILE);
        QVERIFY(help.open(QIODevice::ReadOnly));
        // The message must stand in the help word for word, as plain UTF-8 text. Changing the
        // wording in the window or in the help alone fails here.
        QVERIFY2(QString::fromUtf8(help.readAll()).contains(h.platform.errors.first()),
                 qPrintable(h.platform.errors.first()));
    }

    // Qt's own texts follow the user's locale: the standard buttons of the message
    // boxes and the labels of the file dialogs.
    void theStandardDialogsSpeakTheUsersLanguage() {
        // The translator has to be installed before the dialogs are built, because they take their
        // texts as they are made.
        QTranslator* french =
            InstallQtTranslations(*qApp, QLocale(QLocale::French, QLocale::France));
        QVERIFY2(french, "qtbase_fr.qm is missing (qt6-translations-l10n)");
        QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, "texte",
                        QMessageBox::Ok | QMessageBox::Cancel);
        // Copied now, while the translator is installed; the comparison comes after it is gone.
        const QString cancel = box.button(QMessageBox::Cancel)->text();
        QFileDialog dialog;
        // A native dialog has no Qt child widgets, so `lookInLabel` could not be found in it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QString lookIn = dialog.findChild<QLabel*>("lookInLabel")->text();
        // Comes before the comparisons on purpose. A failing `QCOMPARE` returns from the test at
        // once and would leave French installed for the tests that follow.
        QCoreApplication::removeTranslator(french);
        delete french;
        QCOMPARE(cancel, QString("Annuler"));
        QCOMPARE(lookIn, QString("Voir dans :"));
    }

    void aboutShowsTheBoxModally() {
        WindowHarness h;
        QDialog box;
        // The window is given a function that supplies the box, so the test can put in a plain
        // dialog of its own.
        h.window->setAboutBox([&] { return &box; });
        bool wasModal = false;
        // The click below does not return while the modal box is open. The timer is set first so
        // that it fires inside the box's event loop, notes the state and closes the box; otherwise
        // the test would hang.
        QTimer::singleShot(0, &box, [&] {
            wasModal = box.isVisible() && box.isModal();
            box.reject();
        });
        QTest::mouseClick(h.button("Button2"), Qt::LeftButton);
        QVERIFY(wasModal);
        QVERIFY(!box.isVisible());
        QVERIFY(h.window->isVisible());
    }

    // The program's about box is made at the first "a propos", not at start, and the
    // same box comes back at the next press, where the user left it.
    void theProgramsAboutBoxIsMadeWhenFirstAskedForAndKept() {
        // The model, the pool and the platform are declared before the windows that use them, so
        // they are destroyed after them.
        formes::AnnModel model;
        formes::WorkerPool pool(1);
        FakePlatform platform;
        ProgramWindows windows(model, pool, platform);
        windows.mainWindow().show();
        // Asking for the box does not make it: the pointer is null until the button is first
        // pressed.
        QVERIFY(!windows.aboutBox());
        auto* aboutButton = windows.mainWindow().findChild<QPushButton*>("Button2");
        TForm2* first = nullptr;
        // Runs while the box is open, as in the test above. It moves the box as a user might, then
        // closes it so that the click can return.
        QTimer::singleShot(0, qApp, [&] {
            first = windows.aboutBox();
            if (first) {
                first->move(300, 250);
                first->reject();
            }
        });
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        QVERIFY(first);
        TForm2* second = nullptr;
        QPoint secondPlace;
        // The place is read while the box is open the second time, before it is closed again.
        QTimer::singleShot(0, qApp, [&] {
            second = windows.aboutBox();
            secondPlace = second->pos();
            second->reject();
        });
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        // Equal pointers show that the box was hidden and reused, not made anew; the position
        // shows that reopening did not centre it again.
        QCOMPARE(second, first);
        QCOMPARE(secondPlace, QPoint(300, 250));
    }

    // FORMES_THREADS: a count sets the pool's threads; anything else is said on the
    // standard error and the hardware's count is used.
    void threadSettingThatIsNoCountIsSaidAndIgnored_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<int>("threads");  // 0: the hardware's
        QTest::addColumn<bool>("said");
        QTest::newRow("count") << QByteArray("3") << 3 << false;
        QTest::newRow("most") << QByteArray("1024") << 1024 << false;
        // An empty setting counts as no setting: the hardware's count, without a message.
        QTest::newRow("empty") << QByteArray("") << 0 << false;
        // A word, both sides of the range, a negative number, a space before or after, and a
        // fraction. The whole text must be a number from 1 to 1024; a valid beginning such as the
        // 2 of "2.5" is not enough.
        for (const char* text : {"all", "0", "1025", "-2", " 4", "4 ", "2.5"})
            QTest::newRow(text) << QByteArray(text) << 0 << true;
    }
    void threadSettingThatIsNoCountIsSaidAndIgnored() {
        QFETCH(QByteArray, setting);
        QFETCH(int, threads);
        QFETCH(bool, said);
        std::ostringstream errors;
        QCOMPARE(ProgramThreads(setting.constData(), errors),
                 threads > 0 ? threads : formes::HardwareThreads());
        // The message is compared in full, with the refused text between the quotes and the line
        // end. An accepted setting must write nothing at all.
        const std::string expected = "FORMES_THREADS needs a whole number from 1 to 1024, not \"" +
                                     setting.toStdString() + "\": ignored, the " +
                                     std::to_string(formes::HardwareThreads()) +
                                     " threads of the hardware are used\n";
        QCOMPARE(errors.str(), said ? expected : std::string());
        std::ostringstream unset;
        // A null pointer stands for a variable that is not set, which is what `getenv` returns
        // then. It must be as silent as the empty setting.
        QCOMPARE(ProgramThreads(nullptr, unset), formes::HardwareThreads());
        QVERIFY(unset.str().empty());
    }

    // The program itself says it on its standard error as it starts.
    void theProgramSaysAThreadSettingIsNoCount() {
        QProcess program;
        // Starts from the test's own environment, so the program still finds its libraries. The
        // offscreen platform lets it start without a display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FORMES_THREADS", "all");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        // `waitForReadyRead` watches the current read channel, which is standard output by
        // default; the wait would miss the message there.
        program.setReadChannel(QProcess::StandardError);
        program.start(QStringLiteral(FORMES_PROGRAM_PATH), {});
        QVERIFY(program.waitForStarted());
        QByteArray said;
        // The line may arrive in pieces, so reading goes on until a line end, or until 10 seconds
        // pass with nothing new.
        while (!said.contains('\n') && program.waitForReadyRead(10000))
            said += program.readAllStandardError();
        // The program would go on running with its window open. Waiting for its end keeps the
        // `QProcess` from being destroyed while its child still runs.
        program.kill();
        program.waitForFinished();
        // Only the beginning is compared, since the rest names the thread count of the machine.
        QVERIFY2(said.startsWith("FORMES_THREADS needs a whole number from 1 to 1024, not \"all\""),
                 said.constData());
    }

    void quitClosesTheWindow() {
        WindowHarness h;
        QTest::mouseClick(h.button("Button3"), Qt::LeftButton);
        QVERIFY(!h.window->isVisible());
    }
};

// The class is declared in a source file, so the code moc makes for its `Q_OBJECT` is included
// below it.
FORMES_GUI_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
