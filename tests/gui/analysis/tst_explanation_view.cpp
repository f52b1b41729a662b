// "Explication": an entry explained, also without a runner-up.

#include "analysis_fixture.h"

class ExplanationViewTest : public QObject {
    Q_OBJECT

  private slots:
    // One class: no runner-up. The explanation says so once, and does not set the
    // class against itself in a difference of two sums.
    void theExplanationOfAnEntryWithoutRunnerUp() {
        WindowHarness h;
        h.addClasses({h.threeClassFiles().first()});
        h.clickRow("lsbLearn", 0);
        h.window->openAnalysis();
        AnalysisWindow* analysis = h.window->analysisWindow();
        analysis->tabs()->setCurrentWidget(analysis->explanationView());
        QTRY_VERIFY(analysis->feed()->latest() && !analysis->feed()->busy());
        QCoreApplication::processEvents();
        QCOMPARE(analysis->explanationView()->index(), 0);
        const QString text = analysis->explanationView()->findChild<QLabel*>("lbSums")->text();
        QVERIFY2(!text.contains(QStringLiteral("(bleu)")), qPrintable(text));
        bool saysNone = false;
        for (const QLabel* label : analysis->explanationView()->findChildren<QLabel*>())
            saysNone = saysNone || label->text().startsWith(QStringLiteral("Aucune 2e"));
        QVERIFY(saysNone);
    }
};

FORMES_GUI_TEST_MAIN(ExplanationViewTest)
#include "tst_explanation_view.moc"
