// The tables of the analysis window as spreadsheets open them: class names that
// look like formulas stay text, a name with a bare CR stays one field.

#include <QFile>
#include <QPushButton>
#include <QTabWidget>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_window.h"
#include "analysis/results_view.h"
#include "analysis/weights_view.h"
#include "gui_test_main.h"
#include "window_harness.h"

namespace {

// Three classes of 2 x 1 pixels named by `names`, the analysis window open on them.
struct NamedClasses {
    WindowHarness h;
    AnalysisWindow* analysis = nullptr;

    explicit NamedClasses(const QStringList& names) {
        QStringList files;
        for (int k = 0; k < names.size(); ++k)
            files << h.writeGrey(names[k] + QStringLiteral(".bmp"), 2, 1,
                                 {std::uint8_t(40 * k), std::uint8_t(255 - 40 * k)});
        h.addClasses(files);
        h.window->openAnalysis();
        analysis = h.window->analysisWindow();
        QTRY_VERIFY_WITH_TIMEOUT(analysis->feed()->latest() && !analysis->feed()->busy(), 5000);
        QCoreApplication::processEvents();
    }

    // The bytes a click on a view's "exporter le tableau…" writes, the file chosen in
    // the dialog.
    QByteArray exportedTable(QWidget* view, const QString& name) {
        analysis->tabs()->setCurrentWidget(view);
        QCoreApplication::processEvents();
        const QString path = h.folder.filePath(name);
        h.platform.saveAnswers << path;
        QTest::mouseClick(view->findChild<QPushButton*>("btnExportCsv"), Qt::LeftButton);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

}  // namespace

class ExportsTest : public QObject {
    Q_OBJECT

  private slots:
    void namesThatLookLikeFormulasStayText() {
        NamedClasses f({"=1+1", "cr\rcr", "@x"});
        const QByteArray weights = f.exportedTable(f.analysis->weightsView(), "poids.csv");
        QVERIFY2(weights.startsWith("classe,nom,x,y,poids\n0,'=1+1,0,0,"), weights.constData());
        QVERIFY2(weights.contains("\n1,\"cr\rcr\",0,0,"), weights.constData());
        QVERIFY2(weights.contains("\n2,'@x,1,0,"), weights.constData());
        // The names head the columns of the per-class table too.
        const QByteArray results = f.exportedTable(f.analysis->resultsView(), "resultats.csv");
        QVERIFY2(results.startsWith("attendue \\ gagnante,'=1+1,\"cr\rcr\",'@x,"),
                 results.constData());
        QVERIFY(f.h.platform.messages.isEmpty());
        QVERIFY(f.h.platform.errors.isEmpty());
    }
};

FORMES_GUI_TEST_MAIN(ExportsTest)
#include "tst_exports.moc"
