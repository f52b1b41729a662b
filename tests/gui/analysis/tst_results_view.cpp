// "Résultats": the rates, the confusion matrix in its room, a click on a cell listing its
// entries and a thumbnail (clicked or Enter) selecting one in the main window.

#include "analysis_fixture.h"

class ResultsViewTest : public QObject {
    Q_OBJECT

  private slots:
    // With many classes the matrix keeps cells a pointer can hit and scrolls, every
    // cell in it, and the window's least size stays what it is with a few classes
    // (it used to grow by six pixels a class, past the screen's bottom).
    void manyClassesScrollTheMatrixInsteadOfGrowingTheWindow() {
        Fixture few;
        const QSize fewLeast = few.open()->minimumSizeHint();
        WindowHarness h;
        QStringList classes;
        for (int k = 0; k < 120; ++k)
            classes << h.writePlain(QStringLiteral("k%1.bmp").arg(k, 3, 10, QLatin1Char('0')), 2, 2,
                                    std::uint8_t(2 * k));
        h.addClasses(classes);
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        Fixture::settle(analysis);
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        QCoreApplication::processEvents();
        QVERIFY2(analysis->minimumSizeHint().height() <= fewLeast.height(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(analysis->minimumSizeHint().height())
                                .arg(fewLeast.height())));
        ConfusionMatrixWidget* matrix = analysis->resultsView()->matrix();
        QVERIFY(matrix->height() >= matrix->minimumSizeHint().height());
        QVERIFY(matrix->rect().contains(matrix->cellRect(119, 119)));
    }

    void aClickOnAConfusionCellListsItsEntriesAndAThumbnailSelectsOne() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        ResultsView* results = analysis->resultsView();
        // Class 2's entries: c2, s2 and s5 (2 and 5 modulo 3), wherever they were won.
        const SnapshotPtr s = analysis->feed()->latest();
        const int winner = s->entries[5].winner;  // shape s2 (after the three classes)
        QTest::mouseClick(results->matrix(), Qt::LeftButton, {},
                          results->matrix()->cellRect(2, winner).center());
        QListWidget* thumbnails = results->thumbnails();
        QVERIFY(thumbnails->count() >= 1);
        const int row = ThumbnailRow(thumbnails, QStringLiteral("s02"));
        QVERIFY(row >= 0);
        QTest::mouseClick(thumbnails->viewport(), Qt::LeftButton, {},
                          thumbnails->visualItemRect(thumbnails->item(row)).center());

        // As a click on shape 2 in its list: selected, recognised, learnable.
        QCOMPARE(f.h.list("lsbTest")->currentRow(), 2);
        QCOMPARE(f.h.window->lastListClicked(), 1);
        QCOMPARE(f.h.list("lsbResults")->count(), 3);
        QVERIFY(f.h.button("btnLearn")->isEnabled());
        QCOMPARE(f.h.model.Winner, winner);
        // The explanation follows the main window's selection.
        analysis->tabs()->setCurrentWidget(analysis->explanationView());
        QCOMPARE(analysis->explanationView()->index(), 2);
        QVERIFY(
            analysis->explanationView()->findChild<QLabel*>("lbExplained")->text().contains("s02"));
        // The map's caption gives the bound of its colours, its strongest pixel.
        const formes::Contributions c =
            formes::ContributionMap(f.h.model, f.h.model.Image(formes::ListKind::Shapes, 2),
                                    f.h.model.Winner, f.h.model.RunnerUp);
        const QStringList captions =
            analysis->explanationView()->findChild<ExplanationPictures*>()->captions();
        QCOMPARE(captions.size(), 4);
        QCOMPARE(captions.last(),
                 QStringLiteral("contributions, ±%1").arg(QLocale().toString(c.largest, 'f', 3)));
    }

    // Enter on a thumbnail selects its entry, as a click does.
    void enterOnAThumbnailSelectsAsAClickDoes() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        ResultsView* results = analysis->resultsView();
        const SnapshotPtr s = analysis->feed()->latest();
        results->showCell(1, s->entries[4].winner);  // shape s01 is expected in class 1
        QListWidget* thumbnails = results->thumbnails();
        const int row = ThumbnailRow(thumbnails, QStringLiteral("s01"));
        QVERIFY(row >= 0);
        thumbnails->setCurrentRow(row);
        QTest::keyClick(thumbnails, Qt::Key_Enter);
        QCOMPARE(f.h.window->lastListClicked(), 1);
        QCOMPARE(f.h.list("lsbTest")->currentRow(), 1);
        QVERIFY(f.h.button("btnLearn")->isEnabled());
    }

    // "inclure formes" ticked but unavailable (the shapes no longer make whole groups):
    // the held-out note does not say the box is unticked.
    void theHeldOutNoteNamesATickedButUnavailableBoxRightly() {
        Fixture f;
        QCheckBox* include = f.h.control<QCheckBox>("cbIncludeF");
        include->setChecked(true);
        f.h.addShapes({f.classes[0]});
        QVERIFY(include->isChecked() && !include->isEnabled());
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->resultsView());
        Fixture::settle(analysis);
        const QString note = analysis->resultsView()->findChild<QLabel*>("lbHeldOut")->text();
        QVERIFY2(!note.contains(QStringLiteral("n'est pas coché")), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("indisponible")), qPrintable(note));
    }
};

FORMES_GUI_TEST_MAIN(ResultsViewTest)
#include "tst_results_view.moc"
