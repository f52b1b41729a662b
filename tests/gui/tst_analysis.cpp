// The analysis window as the user meets it: opened by "analyse" and by F2, a
// non-modal window of its own that comes back where it was left; and what the main
// window tells it (the network changed, an entry was selected) and lets it do
// (select an entry as a click would).

#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>

#include "analysis/analysis_window.h"
#include "analysis/first_place.h"
#include "gui_test_main.h"
#include "model_bytes.h"
#include "network_file.h"
#include "window_harness.h"

class AnalysisTest : public QObject {
    Q_OBJECT

  private slots:
    void opensByTheButtonAndByF2_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("F2") << true;
    }
    void opensByTheButtonAndByF2() {
        QFETCH(bool, byKey);
        WindowHarness h;
        h.window->activateWindow();
        if (byKey)
            QTest::keyClick(h.list("lsbTest"), Qt::Key_F2);
        else
            QTest::mouseClick(h.button("btnAnalyse"), Qt::LeftButton);
        AnalysisWindow* analysis = h.window->findChild<AnalysisWindow*>();
        QVERIFY(analysis);
        QVERIFY(analysis->isVisible());
        QVERIFY(analysis->isWindow());
        QCOMPARE(analysis->windowTitle(), QStringLiteral("Analyse"));
        QVERIFY(!analysis->isModal());
        // A second opening brings back the same window.
        QTest::mouseClick(h.button("btnAnalyse"), Qt::LeftButton);
        QCOMPARE(h.window->findChildren<AnalysisWindow*>().size(), 1);
        // The main window stays usable: adding a class works with the window open.
        h.addClasses(h.threeClassFiles());
        QCOMPARE(h.list("lsbLearn")->count(), 3);
    }

    // The size and place are kept whether the window was closed itself or the
    // program quit with it still open ("quitter", the usual way out).
    void remembersItsSizeAndPlace_data() {
        QTest::addColumn<bool>("quitWithItOpen");
        QTest::addColumn<QRect>("place");
        QTest::newRow("closed") << false << QRect(40, 30, 700, 480);
        QTest::newRow("quit with it open") << true << QRect(70, 60, 720, 500);
    }
    void remembersItsSizeAndPlace() {
        QFETCH(bool, quitWithItOpen);
        QFETCH(QRect, place);
        QRect left;
        {
            WindowHarness h;
            h.window->openAnalysis();
            AnalysisWindow* analysis = h.window->analysisWindow();
            analysis->move(place.topLeft());
            analysis->resize(place.size());
            QTest::qWait(20);
            left = analysis->geometry();
            if (quitWithItOpen) {
                QTest::mouseClick(h.button("Button3"), Qt::LeftButton);
                QVERIFY(!h.window->isVisible());
            } else {
                analysis->close();
            }
        }
        WindowHarness h;
        h.window->openAnalysis();
        QCOMPARE(h.window->analysisWindow()->geometry(), left);
    }

    // A place left on a wider screen comes back whole on this one, as near to where
    // it was as the screen allows; a place the screen holds comes back as it was.
    void keptPlaceComesBackOnTheScreen_data() {
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QRect>("expected");
        const QRect onIt(100, 50, 600, 450);
        QTest::newRow("on the screen") << onIt << onIt;
        QTest::newRow("past the right edge")
            << QRect(943, 149, 900, 640) << QRect(380, 149, 900, 640);
        QTest::newRow("past the bottom edge")
            << QRect(100, 600, 600, 450) << QRect(100, 350, 600, 450);
        QTest::newRow("left of and above it")
            << QRect(-300, -40, 600, 450) << QRect(0, 0, 600, 450);
        QTest::newRow("larger than the screen")
            << QRect(200, 100, 1600, 1000) << QRect(0, 0, 1280, 800);
        QTest::newRow("on a screen now gone, to the right")
            << QRect(2000, 100, 600, 450) << QRect(680, 100, 600, 450);
    }
    void keptPlaceComesBackOnTheScreen() {
        QFETCH(QRect, kept);
        QFETCH(QRect, expected);
        const QRect screen(0, 0, 1280, 800);
        QCOMPARE(KeptOnScreen(kept, screen), expected);
    }

    // The window, left partly past the screen's edge (the place of a wider screen),
    // opens again whole on this one.
    void placePastTheScreenOpensWhole() {
        QRect free;
        QSize left;
        {
            WindowHarness h;
            h.window->openAnalysis();
            AnalysisWindow* analysis = h.window->analysisWindow();
            free = analysis->screen()->availableGeometry();
            analysis->move(free.right() - 200, free.top() + 20);
            analysis->resize(640, 480);
            QTest::qWait(20);
            left = analysis->size();
            analysis->close();
        }
        WindowHarness h;
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        QTest::qWait(20);
        QVERIFY2(free.contains(analysis->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 at %3, %4 on a screen of %5 x %6")
                                .arg(analysis->frameGeometry().width())
                                .arg(analysis->frameGeometry().height())
                                .arg(analysis->x())
                                .arg(analysis->y())
                                .arg(free.width())
                                .arg(free.height())));
        QCOMPARE(analysis->size(), left);
    }

    // The first place beside the main window, on screens and main windows of every
    // kind: the first band that holds the window at least at its least size, else
    // against the screen's right edge at its least width.
    void firstPlaceIsBesideTheMainWindowWhereItFits_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("expected");
        const QRect wide(0, 0, 1920, 1050), laptop(0, 0, 1600, 1000);
        QTest::newRow("right, at its preferred size")
            << wide << QRect(100, 100, 650, 450) << QRect(758, 100, 780, 580);
        QTest::newRow("right, narrowed to the room")
            << wide << QRect(600, 100, 650, 450) << QRect(1258, 100, 662, 580);
        QTest::newRow("right, lowered to stay on the screen")
            << wide << QRect(100, 700, 650, 450) << QRect(758, 470, 780, 580);
        QTest::newRow("left, where the right has no room")
            << wide << QRect(1200, 100, 650, 450) << QRect(412, 100, 780, 580);
        QTest::newRow("below, on a screen too narrow for both")
            << laptop << QRect(475, 20, 650, 450) << QRect(475, 478, 780, 522);
        QTest::newRow("above, with the main window low")
            << laptop << QRect(475, 530, 650, 450) << QRect(475, 0, 780, 522);
        QTest::newRow("over it, at its least width")
            << laptop << QRect(475, 275, 650, 450) << QRect(1000, 275, 600, 580);
        QTest::newRow("a screen smaller than the least size")
            << QRect(0, 0, 640, 400) << QRect(0, 0, 650, 450) << QRect(40, 0, 600, 400);
        QTest::newRow("a second screen to the right")
            << QRect(1920, 0, 1280, 1024) << QRect(1940, 40, 650, 450) << QRect(2598, 40, 602, 580);
    }
    void firstPlaceIsBesideTheMainWindowWhereItFits() {
        QFETCH(QRect, screen);
        QFETCH(QRect, main);
        QFETCH(QRect, expected);
        const QSize preferred(780, 580), least(600, 430);
        const QRect place = FirstPlace(main, screen, preferred, least);
        QCOMPARE(place, expected);
        QVERIFY(screen.contains(place));
    }

    // Where the first place lies over the main window, the main window steps left just
    // clear of it when the screen holds both side by side, and stays put otherwise.
    void theMainWindowStepsAsideWhereBothFit_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<std::optional<QPoint>>("expected");
        const QRect small(0, 0, 1280, 800), laptop(0, 0, 1600, 1000);
        QTest::newRow("1280 wide, the main window where it starts")
            << small << QRect(301, 149, 642, 512) << QRect(702, 149, 578, 580)
            << std::optional<QPoint>(QPoint(52, 149));
        QTest::newRow("beside it already: stays")
            << laptop << QRect(301, 149, 642, 512) << QRect(951, 149, 600, 580)
            << std::optional<QPoint>();
        QTest::newRow("no room for both: stays")
            << QRect(0, 0, 1024, 768) << QRect(100, 100, 642, 512) << QRect(446, 100, 578, 580)
            << std::optional<QPoint>();
        QTest::newRow("a second screen to the right")
            << QRect(1920, 0, 1280, 1024) << QRect(2100, 40, 642, 512) << QRect(2622, 40, 578, 580)
            << std::optional<QPoint>(QPoint(1972, 40));
    }
    void theMainWindowStepsAsideWhereBothFit() {
        QFETCH(QRect, screen);
        QFETCH(QRect, main);
        QFETCH(QRect, place);
        QFETCH(std::optional<QPoint>, expected);
        const std::optional<QPoint> moved = MainClearOf(main, screen, place);
        QCOMPARE(moved, expected);
        if (!moved) return;
        const QRect after(*moved, main.size());
        QVERIFY(screen.contains(after));
        QVERIFY(!after.intersects(place));
    }

    // At its first opening the window lies on the screen whole, at the size its views
    // need, none of it past the screen's edge.
    void firstOpeningShowsTheWholeWindow() {
        QSettings(QStringLiteral("formes"), QStringLiteral("formes")).remove("analyse");
        WindowHarness h;
        h.window->move(0, 0);
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        QTest::qWait(20);
        const QRect free = analysis->screen()->availableGeometry();
        QVERIFY2(free.contains(analysis->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2 at %3, %4 on a screen of %5 x %6")
                                .arg(analysis->frameGeometry().width())
                                .arg(analysis->frameGeometry().height())
                                .arg(analysis->x())
                                .arg(analysis->y())
                                .arg(free.width())
                                .arg(free.height())));
    }

    void viewsAreAddedOnTabs() {
        WindowHarness h;
        AnalysisWindow* analysis = h.window->analysisWindow();
        const int before = analysis->tabs()->count();
        const int index = analysis->addView(new QLabel("vue"), QStringLiteral("Essai"));
        QCOMPARE(index, before);
        QCOMPARE(analysis->tabs()->tabText(index), QStringLiteral("Essai"));
    }

    // Every change of the weights or of the lists is told, each one once.
    void tellsEveryChangeOfTheNetwork() {
        WindowHarness h;
        QSignalSpy changes(h.window.get(), &TF::networkChanged);
        h.addClasses(h.threeClassFiles());
        QCOMPARE(changes.count(), 1);
        h.addShapes({h.writePlain("s.bmp", 8, 8, 0)});
        QCOMPARE(changes.count(), 2);
        h.clickRow("lsbLearn", 1);
        QCOMPARE(changes.count(), 2);  // a selection changes nothing
        QTest::mouseClick(h.button("btnLearn"), Qt::LeftButton);
        QCOMPARE(changes.count(), 3);
        QTest::mouseClick(h.button("btnInitialize"), Qt::LeftButton);
        QCOMPARE(changes.count(), 4);

        const QString saved = h.folder.filePath("n.ann");
        QVERIFY(formes::SaveNetwork(h.model, saved.toStdString()).saved);
        h.platform.openAnswers << QStringList{saved};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);
        QCOMPARE(changes.count(), 5);
        h.platform.openAnswers << QStringList{};
        QTest::mouseClick(h.button("btnLoadANN"), Qt::LeftButton);
        QCOMPARE(changes.count(), 5);  // the dialog cancelled

        h.clickRow("lsbTest", 0);
        QTest::mouseClick(h.button("btnZapT"), Qt::LeftButton);
        QCOMPARE(changes.count(), 6);
        h.clickRow("lsbLearn", 0);
        QTest::mouseClick(h.button("btnZapL"), Qt::LeftButton);
        QCOMPARE(changes.count(), 7);
    }

    // An add that a file ends (one that cannot be read) keeps the entries added
    // before it, and the analysis window hears of them as of any other add.
    void anAddEndedByAnUnreadableFileTellsTheEntriesItAdded_data() {
        QTest::addColumn<bool>("toClasses");
        QTest::newRow("classes") << true;
        QTest::newRow("shapes") << false;
    }
    void anAddEndedByAnUnreadableFileTellsTheEntriesItAdded() {
        QFETCH(bool, toClasses);
        WindowHarness h;
        h.addClasses({h.writePlain("a.bmp", 8, 8, 0)});
        QSignalSpy changes(h.window.get(), &TF::networkChanged);
        const QStringList files{h.writePlain("b.bmp", 8, 8, 40), h.writePlain("c.bmp", 8, 8, 80),
                                h.writeBytes("d.bmp", QByteArray("BM", 2)),
                                h.writePlain("e.bmp", 8, 8, 120)};
        toClasses ? h.addClasses(files) : h.addShapes(files);
        QCOMPARE(h.platform.errors.size(), 1);
        QCOMPARE(h.list(toClasses ? "lsbLearn" : "lsbTest")->count(), toClasses ? 3 : 2);
        QCOMPARE(changes.count(), 1);
    }

    void anAutomaticRunTellsItsStartItsCountsAndItsEnd() {
        WindowHarness h;
        h.addClasses(h.threeClassFiles());
        QSignalSpy started(h.window.get(), &TF::autoRunStarted);
        QSignalSpy finished(h.window.get(), &TF::autoRunFinished);
        QSignalSpy changes(h.window.get(), &TF::networkChanged);
        QTest::mouseClick(h.button("btnAutoLearn"), Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(changes.count() >= 2);  // the weights drawn before, the learned ones after
        const QStringList counts = h.control<QLabel>("lbAArecon")->text().split(' ');
        QCOMPARE(finished.first().at(0).toLongLong(), counts.first().toLongLong());
    }

    void selectEntryActsAsAClickInTheList_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("index");
        QTest::newRow("class") << int(formes::ListKind::Classes) << 2;
        QTest::newRow("shape") << int(formes::ListKind::Shapes) << 1;
    }
    void selectEntryActsAsAClickInTheList() {
        QFETCH(int, list);
        QFETCH(int, index);
        const auto kind = formes::ListKind(list);
        WindowHarness clicked;
        WindowHarness selected;
        for (WindowHarness* h : {&clicked, &selected}) {
            h->addClasses(h->threeClassFiles());
            h->addShapes({h->writePlain("s0.bmp", 8, 8, 0), h->writePlain("s1.bmp", 8, 8, 90)});
            h->model.Weights = clicked.model.Weights;
        }
        clicked.clickRow(kind == formes::ListKind::Classes ? "lsbLearn" : "lsbTest", index);
        QSignalSpy told(selected.window.get(), &TF::entrySelected);
        selected.window->selectEntry(kind, index);
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.first().at(1).toInt(), index);

        for (const char* name : {"lsbLearn", "lsbTest", "lsbResults"}) {
            QCOMPARE(selected.list(name)->currentRow(), clicked.list(name)->currentRow());
            QCOMPARE(selected.list(name)->count(), clicked.list(name)->count());
        }
        QVERIFY(selected.button("btnLearn")->isEnabled());
        QCOMPARE(selected.control<QComboBox>("cmbLearn")->currentIndex(),
                 clicked.control<QComboBox>("cmbLearn")->currentIndex());
        QCOMPARE(selected.window->lastListClicked(), clicked.window->lastListClicked());
        QCOMPARE(formes::testing::ModelBytes(selected.model),
                 formes::testing::ModelBytes(clicked.model));
    }
};

FORMES_GUI_TEST_MAIN(AnalysisTest)
#include "tst_analysis.moc"
