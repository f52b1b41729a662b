// The tables of the analysis window as spreadsheets open them: class names that
// look like formulas stay text, a name with a bare CR stays one field, and a second
// kind of file for French spreadsheets.

#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <string>

#include "analysis/analysis_feed.h"
#include "analysis/analysis_window.h"
#include "analysis/results_view.h"
#include "analysis/weights_view.h"
#include "csv_reader.h"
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
    QByteArray exportedTable(QWidget* view, const QString& name, int filter = 0) {
        analysis->tabs()->setCurrentWidget(view);
        QCoreApplication::processEvents();
        const QString path = h.folder.filePath(name);
        h.platform.saveAnswers << path;
        h.platform.saveFilterAnswers << filter;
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

    // The save dialog offers the plain table first, the default, and one for French
    // spreadsheets: the same table, its fields between semicolons, its numbers with a
    // decimal comma, and a byte order mark by which such spreadsheets know UTF-8.
    void aTableForFrenchSpreadsheetsIsTheSecondKind() {
        NamedClasses f({"été", "a;b", "-x"});
        const QByteArray plain = f.exportedTable(f.analysis->weightsView(), "poids.csv");
        QCOMPARE(f.h.platform.saveRequests.size(), 1);
        const SaveFileRequest& request = f.h.platform.saveRequests.first();
        QCOMPARE(request.defaultSuffix, QStringLiteral("csv"));
        QCOMPARE(request.filters.size(), 2);
        QCOMPARE(request.filters[0].description, QStringLiteral("tableau CSV (*.csv)"));
        QCOMPARE(request.filters[1].description,
                 QStringLiteral("CSV pour tableur français (*.csv)"));
        QCOMPARE(request.filters[1].pattern, QStringLiteral("*.csv"));

        const QByteArray french = f.exportedTable(f.analysis->weightsView(), "poids-fr.csv", 1);
        QVERIFY(
            french.startsWith("\xEF\xBB\xBF"
                              "classe;nom;x;y;poids\n"));
        const auto plainRows = formes::testing::ReadCsvRows(plain.toStdString(), ',');
        const auto frenchRows = formes::testing::ReadCsvRows(french.mid(3).toStdString(), ';');
        QCOMPARE(frenchRows.size(), plainRows.size());
        QCOMPARE(plainRows.size(), std::size_t(1 + 3 * 2));
        int decimals = 0;
        for (std::size_t r = 0; r < plainRows.size(); ++r) {
            QCOMPARE(frenchRows[r].size(), std::size_t(5));
            std::string weight = plainRows[r][4];
            decimals += std::count(weight.begin(), weight.end(), '.');
            std::replace(weight.begin(), weight.end(), '.', ',');
            QCOMPARE(frenchRows[r][4], weight);
            QCOMPARE(frenchRows[r][1], plainRows[r][1]);
        }
        QVERIFY(decimals > 0);  // the weights are drawn: not whole
        QCOMPARE(frenchRows[1][1], std::string("été"));
        QCOMPARE(frenchRows[3][1], std::string("a;b"));
        QCOMPARE(frenchRows[5][1], std::string("'-x"));
        QVERIFY(french.contains("\n1;\"a;b\";0;0;"));
    }
};

FORMES_GUI_TEST_MAIN(ExportsTest)
#include "tst_exports.moc"
