// The views' exports: every view writes a valid picture and table and leaves the model
// as it was; a file that cannot be written says why.

#include "analysis_fixture.h"

class ViewExportsTest : public QObject {
    Q_OBJECT

  private slots:
    // Every tab shown, its controls used and both its exports written by its buttons: a
    // picture that reads back and a table whose rows are as wide as its header. Not one
    // byte of the model changes (the next "apprendre" still reads the latest recognition).
    void everyViewExportsAndNoneChangesTheModel() {
        Fixture f;
        f.h.clickRow("lsbTest", 4);
        const std::vector<std::uint8_t> before = formes::testing::ModelBytes(f.h.model);
        AnalysisWindow* analysis = f.open();
        QTabWidget* tabs = analysis->tabs();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const QString title = tabs->tabText(tab);
            tabs->setCurrentIndex(tab);
            Fixture::settle(analysis);
            QWidget* page = tabs->widget(tab);
            if (auto* drawing = qobject_cast<DrawingView*>(page))
                QTest::mouseClick(drawing->pad(), Qt::LeftButton, {},
                                  drawing->pad()->pixelCentre(3, 3));
            QVERIFY2(dynamic_cast<ExportableView*>(page), qPrintable(title));
            const QString png = f.h.folder.filePath(QString("v%1.png").arg(tab));
            const QString csv = f.h.folder.filePath(QString("v%1.csv").arg(tab));
            f.h.platform.saveAnswers << png << csv;
            QTest::mouseClick(page->findChild<QPushButton*>("btnExportPng"), Qt::LeftButton);
            QTest::mouseClick(page->findChild<QPushButton*>("btnExportCsv"), Qt::LeftButton);
            QVERIFY2(!QImage(png).isNull(), qPrintable(title));
            const QList<QStringList> rows = ReadCsv(csv);
            QVERIFY2(!rows.isEmpty(), qPrintable(title));
            for (const QStringList& row : rows)
                QVERIFY2(row.size() == rows.first().size(),
                         qPrintable(title + QStringLiteral(": ") + row.join('|')));
            QCOMPARE(formes::testing::ModelBytes(f.h.model), before);
        }
        QCOMPARE(f.h.platform.saveRequests.size(), 2 * tabs->count());
        analysis->weightsView()->findChild<QComboBox*>("cmbScale")->setCurrentIndex(1);
        QTest::mouseMove(analysis->weightsView()->tiles(),
                         analysis->weightsView()->tiles()->tileRect(1).center());
        analysis->resultsView()->findChild<QComboBox*>("cmbEntrySet")->setCurrentIndex(2);
        analysis->resultsView()->showCell(1, 1);
        analysis->marginsView()->findChild<QCheckBox*>("cbWrongOnly")->setChecked(true);
        QCOMPARE(formes::testing::ModelBytes(f.h.model), before);
        QVERIFY(f.h.platform.errors.isEmpty());
        QVERIFY(f.h.platform.messages.isEmpty());
    }

    // The drawing goes out as the grey picture itself, at the shapes' size, and its
    // outputs as the bars show them.
    void theDrawingExportsItsPixelsAndItsOutputs() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        auto* drawing = analysis->findChild<DrawingView*>();
        analysis->tabs()->setCurrentWidget(drawing);
        QTest::mouseClick(drawing->pad(), Qt::LeftButton, {}, drawing->pad()->pixelCentre(2, 5));
        const QString png = f.h.folder.filePath("dessin.png");
        const QString csv = f.h.folder.filePath("dessin.csv");
        f.h.platform.saveAnswers << png << csv;
        QVERIFY(drawing->exportPicture());
        QVERIFY(drawing->exportTable());
        const QImage image(png);
        QCOMPARE(image.size(), QSize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(qGray(image.pixel(x, y)),
                         int(drawing->pad()->canvas().pixels[std::size_t(y * 8 + x)]));
        const QList<QStringList> rows = ReadCsv(csv);
        QCOMPARE(rows.size(), 1 + 3);
        const std::vector<float>& outputs = drawing->bars()->outputs();
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(rows[k + 1][2].toFloat(), outputs[std::size_t(k)]);
            QCOMPARE(rows[k + 1][3] == "gagnante", k == drawing->bars()->winner());
        }
    }

    // An export that cannot be written says which file and why, and leaves what is
    // there as it was.
    void anExportThatCannotBeWrittenSaysWhy() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        ResultsView* results = analysis->resultsView();
        const QString folder = f.h.folder.filePath("dossier.csv");
        QVERIFY(QDir().mkdir(folder));
        const QString missing = f.h.folder.filePath("absent/r.png");
        f.h.platform.saveAnswers << folder << missing;
        QVERIFY(results->exportTable());
        QVERIFY(results->exportPicture());
        const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
        QCOMPARE(f.h.platform.messages,
                 (QStringList{
                     QStringLiteral("impossible d'écrire %1 (%2)").arg(folder, reason(EISDIR)),
                     QStringLiteral("impossible d'écrire %1 (%2)").arg(missing, reason(ENOENT))}));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QDir(folder).isEmpty());
        QVERIFY(!QFileInfo::exists(f.h.folder.filePath("absent")));
    }

    void exportsWriteAValidPictureAndTable() {
        Fixture f;
        AnalysisWindow* analysis = f.open();
        analysis->tabs()->setCurrentWidget(analysis->marginsView());
        const QString png = f.h.folder.filePath("marges.png");
        const QString csv = f.h.folder.filePath("marges.csv");
        f.h.platform.saveAnswers << png << csv;
        QTest::mouseClick(analysis->marginsView()->findChild<QPushButton*>("btnExportPng"),
                          Qt::LeftButton);
        QTest::mouseClick(analysis->marginsView()->findChild<QPushButton*>("btnExportCsv"),
                          Qt::LeftButton);
        QCOMPARE(f.h.platform.saveRequests.size(), 2);
        QCOMPARE(f.h.platform.saveRequests[0].defaultSuffix, QStringLiteral("png"));
        const QImage image(png);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), analysis->marginsView()->view()->size());
        const QList<QStringList> rows = ReadCsv(csv);
        QCOMPARE(rows.size(), 1 + 9);  // the header, three classes and six shapes
        QCOMPARE(rows[0].first(), QStringLiteral("rang"));
        // A cancelled dialog writes nothing.
        QTest::mouseClick(analysis->marginsView()->findChild<QPushButton*>("btnExportCsv"),
                          Qt::LeftButton);
        QCOMPARE(QDir(f.h.folder.path()).entryList({"*.csv"}).size(), 1);
    }
};

FORMES_GUI_TEST_MAIN(ViewExportsTest)
#include "tst_view_exports.moc"
