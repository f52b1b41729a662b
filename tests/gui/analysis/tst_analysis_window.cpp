// The analysis window as a whole: every view drawn whatever the sizes, in its order and
// room, following an automatic run, idle while hidden, and the figures of formes-cli.

#include "analysis_fixture.h"
#include "cli_json.h"

class AnalysisWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // With both lists empty the sides may still be those a refused header claimed:
    // every view is drawn, in room of its usual size, with no product of the sides
    // overflowing (the weights' tiles summed 2147483647 and their gap in an int).
    void everyViewIsDrawnAfterARefusedHeadersSize() {
        WindowHarness h;
        const QString file = h.writeHeaderOnly("enorme.bmp", 2147483647, 2147483647);
        h.addShapes({file});
        QCOMPARE(h.platform.messages, QStringList{"image too big"});
        QCOMPARE(h.model.ShapeWidth, 2147483647);

        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!analysis->feed()->busy(), 5000);
        for (int tab = 0; tab < analysis->tabs()->count(); ++tab) {
            analysis->tabs()->setCurrentIndex(tab);
            QVERIFY(!analysis->tabs()->currentWidget()->grab().isNull());
        }
        const QSize tiles = analysis->weightsView()->tiles()->sizeHint();
        QVERIFY2(tiles.width() > 0 && tiles.width() < 1000,
                 qPrintable(QString::number(tiles.width())));
    }

    // The first opening sizes the window for its views: showing any of them later
    // does not widen it past that (the explanation's one-line hint made it 945
    // pixels wide, past the right edge of a 1600-pixel screen).
    void noViewWidensTheWindowWhenShown() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        const int width = analysis->width();
        for (int tab = 0; tab < analysis->tabs()->count(); ++tab) {
            analysis->tabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            const QString title = analysis->tabs()->tabText(tab);
            QVERIFY2(analysis->tabs()->currentWidget()->minimumSizeHint().width() <= width,
                     qPrintable(title));
            QVERIFY2(analysis->width() == width, qPrintable(title));
        }
    }

    void theViewsComeInTheirOrder() {
        Fixture f;
        QTabWidget* tabs = f.open()->tabs();
        QStringList titles;
        for (int i = 0; i < 5; ++i) titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{"Poids", "Résultats", "Marges", "Explication", "Courbe"}));
    }

    // A run that never meets its rule, stopped after a while: the weights view and
    // the curve are fed while it goes, between its steps.
    void theViewsFollowAnAutomaticRunWhileItGoes() {
        Fixture f;
        // A third group of shapes, each the image of the next class: no network gets
        // them all right, so the run goes on until the stop.
        f.h.addShapes({f.classes[1], f.classes[2], f.classes[0]});
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->weightsView());
        QList<quint64> seenDuringRun;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            const SnapshotPtr s = analysis->weightsView()->snapshot();
            if (s && s->run == AnalysisSnapshot::Run::During &&
                (seenDuringRun.isEmpty() || seenDuringRun.last() != s->serial))
                seenDuringRun << s->serial;
        });
        watcher.start(20);
        QTimer::singleShot(1500,
                           [&] { QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton); });
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        watcher.stop();
        QVERIFY2(seenDuringRun.size() >= 3, qPrintable(QString::number(seenDuringRun.size())));
        // At most a few per second: 1.5 s of run gives no more than about 7.
        QVERIFY(seenDuringRun.size() <= 8);
        Fixture::settle(analysis);
        const std::vector<formes::RunPoint>& points = analysis->curveView()->points();
        QVERIFY(points.size() >= 3);
        QVERIFY(points.back().recognitions > points.front().recognitions);
        // The last point is the run's end, with the counts the main window shows.
        const QString recognitions = f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0);
        QCOMPARE(QString::number(points.back().recognitions), recognitions);
        // And the weights shown are the run's final ones.
        const SnapshotPtr last = analysis->feed()->latest();
        QCOMPARE(formes::testing::ModelBytes(last->model).size(),
                 formes::testing::ModelBytes(f.h.model).size());
        QVERIFY(last->model.Weights == f.h.model.Weights);
    }

    void nothingIsAnalysedWhileTheWindowIsHidden() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        const quint64 serial = analysis->feed()->latest()->serial;
        analysis->close();
        QTest::mouseClick(f.h.button("btnInitialize"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!analysis->feed()->busy());
        QCOMPARE(analysis->feed()->latest()->serial, serial);
        // Opened again, it analyses the network as it now stands.
        f.h.window->openAnalysis();
        Fixture::settle(analysis);
        QVERIFY(analysis->feed()->latest()->serial > serial);
        QVERIFY(analysis->feed()->latest()->model.Weights == f.h.model.Weights);
    }

    // The window and formes-cli analyse, on the same images and the same network file.
    void theWindowShowsTheCommandLinesFigures() {
        Fixture f;
        const QString ann = f.h.folder.filePath("n.ann");
        QVERIFY(formes::SaveNetwork(f.h.model, ann.toStdString()).saved);
        formes::clitest::JsonValue json;
        RunCli(WithFiles({"analyse"}, f.classes, f.shapes) << "--ann" << ann, json);
        if (QTest::currentTestFailed()) return;

        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        // The rates as the view shows them.
        const char* labels[3] = {"lbRateClasses", "lbRateShapes", "lbRateAll"};
        const char* keys[3] = {"classes", "shapes", "all"};
        for (int i = 0; i < 3; ++i) {
            const QString shown = analysis->resultsView()->findChild<QLabel*>(labels[i])->text();
            // Read without the C library, which follows the process's locale here.
            const double rate = QString::fromStdString(json["rates"][keys[i]].text).toDouble();
            QVERIFY2(shown.startsWith(QLocale().toString(rate * 100, 'f', 1)),
                     qPrintable(shown + " / " + QString::number(rate)));
        }
        // The nearest prototype's rates beside them, as analyse gives them.
        const QString baseline = analysis->resultsView()->findChild<QLabel*>("lbBaseline")->text();
        for (const char* key : keys) {
            const double rate =
                QString::fromStdString(json["baseline"]["rates"][key].text).toDouble();
            QVERIFY2(baseline.contains(QLocale().toString(rate * 100, 'f', 1)),
                     qPrintable(baseline));
        }
        // The confusion matrix and the per-class counts of the exported table.
        const QList<QStringList> table = analysis->resultsView()->table();
        for (int e = 0; e < 3; ++e) {
            for (int w = 0; w < 3; ++w)
                QCOMPARE(table[e + 1][w + 1].toLongLong(),
                         json["confusion"].items[std::size_t(e)].items[std::size_t(w)].Integer());
            QCOMPARE(table[e + 1][4].toLongLong(),
                     json["per_class"].items[std::size_t(e)]["entries"].Integer());
            QCOMPARE(table[e + 1][5].toLongLong(),
                     json["per_class"].items[std::size_t(e)]["right"].Integer());
        }
        // Every entry's winner, runner-up and margin, to the last digit.
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        const QList<QStringList> margins = analysis->marginsView()->table();
        QCOMPARE(margins.size(), 1 + int(json["entries"].items.size()));
        for (const formes::clitest::JsonValue& entry : json["entries"].items) {
            const QString label = QString::fromStdString(entry["entry"].text);
            const auto row = std::find_if(margins.begin() + 1, margins.end(),
                                          [&](const QStringList& r) { return r[1] == label; });
            QVERIFY(row != margins.end());
            QCOMPARE((*row)[4].toLongLong(), entry["winner"].Integer());
            QCOMPARE((*row)[5].toLongLong(), entry["runner_up"].Integer());
            QCOMPARE((*row)[8].toStdString(), entry["margin"].text);
            QCOMPARE((*row)[9] == "true", entry["right"].boolean);
        }
    }
};

FORMES_GUI_TEST_MAIN(AnalysisWindowTest)
#include "tst_analysis_window.moc"
