// "Courbe": its axes, its hint at a stuck run, a run's readings from its start to its end.

#include "analysis_fixture.h"

class CurveViewTest : public QObject {
    Q_OBJECT

  private slots:
    // The curve's axes count recognitions and learnings: their marks are distinct whole
    // numbers from the empty chart (a top of 1) up, never "0 0 0 1 1 1".
    void theCurvesAxesMarkWholeCounts_data() {
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("ticks");
        for (const double top : {1.0, 2.0, 3.0, 7.0, 40.0, 12345.0})
            for (const int ticks : {3, 6}) QTest::addRow("%g in %d", top, ticks) << top << ticks;
    }

    void theCurvesAxesMarkWholeCounts() {
        QFETCH(double, top);
        QFETCH(int, ticks);
        const double step = CountAxisStep(top, ticks);
        QVERIFY2(step >= 1 && step == std::floor(step), qPrintable(QString::number(step)));
        QVERIFY(top / step <= 2 * ticks);
    }

    // A run that can never meet its rule: once its rate has stayed flat for long, the
    // curve says so in plain words and names "stop"; the hint goes with the run. A run
    // that ends by itself never shows it.
    void theCurveHintsAtAStuckRunWhileItGoes() {
        Fixture f;
        f.h.addShapes({f.classes[1], f.classes[2], f.classes[0]});  // never all right
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->curveView());
        const QLabel* hint = analysis->curveView()->findChild<QLabel*>("lbStuckHint");
        bool shownDuringRun = false;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, [&] {
            if (!analysis->curveView()->hintShown() || !f.h.window->autoLearningRunning()) return;
            shownDuringRun = hint->isVisible();
            QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);  // "stop"
        });
        watcher.start(50);
        QTimer::singleShot(20000, [&] {
            if (f.h.window->autoLearningRunning())
                QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        });
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        watcher.stop();
        QVERIFY(shownDuringRun);
        QVERIFY(hint->text().contains(QStringLiteral("« stop »")));
        Fixture::settle(analysis);
        QVERIFY(!analysis->curveView()->hintShown());

        // Three classes alone, "justes": met within a few steps.
        Fixture g;
        AnalysisWindow* other = g.open();
        other->tabs()->setCurrentWidget(other->curveView());
        QTest::mouseClick(g.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(other);
        QVERIFY(!other->curveView()->points().empty());
        QVERIFY(!other->curveView()->hintShown());
    }

    // The curve runs from the weights a run starts from (no recognition, no learning
    // yet) to its end, even when a second run starts before the first one's last
    // reading is analysed: each curve holds its own run's points only.
    void theCurveRunsFromTheStartOfTheRunToItsEnd() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->curveView());
        // One run, then two in a row with no event between the end of one and the next.
        for (const int runs : {1, 2}) {
            for (int run = 0; run < runs; ++run)
                QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
            Fixture::settle(analysis);
            const std::vector<formes::RunPoint>& points = analysis->curveView()->points();
            QVERIFY(points.size() >= 2);
            QCOMPARE(points.front().recognitions, 0);
            QCOMPARE(points.front().learnings, 0);
            for (std::size_t i = 1; i < points.size(); ++i)
                QVERIFY(points[i].recognitions > points[i - 1].recognitions);
            const QString recognitions =
                f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0);
            QCOMPARE(QString::number(points.back().recognitions), recognitions);
            // The last reading is the run's end, with its final weights.
            QVERIFY(analysis->feed()->latest()->model.Weights == f.h.model.Weights);
        }
    }

    // A short run gets a point after each of its learning steps (replayed from its
    // first weights once it has ended), drawn as steps, in the exported table too,
    // ending with the counts and the rates of its final weights. A long run keeps
    // its readings (theViewsFollowAnAutomaticRunWhileItGoes).
    void aShortRunsCurveHasAPointForEachLearningStep() {
        Fixture f;
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        f.h.control<QRadioButton>("rbAAarretE2")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        CurveView* curve = analysis->curveView();
        analysis->tabs()->setCurrentWidget(curve);
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(analysis);

        const std::vector<formes::RunPoint>& points = curve->points();
        const qint64 learnings =
            f.h.control<QLabel>("lbAAapprent")->text().section(' ', 0, 0).toLongLong();
        const qint64 recognitions =
            f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toLongLong();
        QVERIFY2(learnings >= 3, qPrintable(QString::number(learnings)));
        QVERIFY(std::size_t(learnings) + 1 <= points.size());
        QVERIFY(points.size() <= std::size_t(learnings) + 2);
        QCOMPARE(points.front().recognitions, 0);
        for (std::size_t i = 1; i < points.size(); ++i) {
            QVERIFY(points[i].recognitions > points[i - 1].recognitions);
            // One learning step from one point to the next (the end may add none).
            QVERIFY(points[i].learnings == points[i - 1].learnings + 1 ||
                    (i + 1 == points.size() && points[i].learnings == points[i - 1].learnings));
        }
        QCOMPARE(points.back().recognitions, recognitions);
        QCOMPARE(points.back().learnings, learnings);
        const std::vector<formes::EntryVerdict> now = formes::AnalyseEntries(f.h.model);
        QCOMPARE(points.back().classes.right, formes::RateOf(now, formes::EntrySet::Classes).right);
        QCOMPARE(points.back().shapes.right, formes::RateOf(now, formes::EntrySet::Shapes).right);
        QVERIFY(curve->findChild<RunChart*>()->steps());
        QVERIFY(curve->findChild<QLabel*>("lbRunStatus")
                    ->text()
                    .contains("un point par apprentissage"));
        QCOMPARE(curve->table().size(), qsizetype(points.size()) + 1);

        // The next run starts its curve afresh, as readings until it is replayed.
        f.h.control<QRadioButton>("rbAAarretJuste")->setChecked(true);
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(analysis);
        QVERIFY(curve->points().size() >= 2);
        QCOMPARE(curve->points().back().recognitions,
                 f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toLongLong());
    }

    // A learning step made by hand during a run leaves weights no replay of the run's
    // own steps reaches: the curve keeps the readings taken while it went.
    void aRunChangedBesideItKeepsItsReadings() {
        Fixture f;
        f.h.addShapes({f.classes[1], f.classes[2], f.classes[0]});  // never all right
        f.h.control<QCheckBox>("cbIncludeF")->setChecked(true);
        AnalysisWindow* analysis = f.open();
        CurveView* curve = analysis->curveView();
        analysis->tabs()->setCurrentWidget(curve);
        f.h.clickRow("lsbLearn", 0);
        f.h.control<QComboBox>("cmbLearn")->setCurrentIndex(1);
        // Before the first step: a manual learning step, then the stop, so that the
        // run is short enough to replay.
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(f.h.button("btnLearn"), Qt::LeftButton);
            QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        });
        QTest::mouseClick(f.h.button("btnAutoLearn"), Qt::LeftButton);
        Fixture::settle(analysis);
        QVERIFY(f.h.control<QLabel>("lbAAapprent")->text().section(' ', 0, 0).toLongLong() <=
                formes::kMostReplayedLearnings);
        QVERIFY(!curve->findChild<RunChart*>()->steps());
        QVERIFY(curve->points().size() >= 2);
        QCOMPARE(curve->points().back().recognitions,
                 f.h.control<QLabel>("lbAArecon")->text().section(' ', 0, 0).toLongLong());
    }
};

FORMES_GUI_TEST_MAIN(CurveViewTest)
#include "tst_curve_view.moc"
