// The confusion matrix's drawing: whole names beside thin rows, every column named, the
// cell under the pointer told.

#include "analysis_fixture.h"

class ConfusionMatrixTest : public QObject {
    Q_OBJECT

  private slots:
    // With many classes the rows are thinner than the text: each name shown is still
    // drawn whole, as tall as the font, not cut to its row's few pixels.
    void theConfusionMatrixDrawsWholeNamesBesideThinRows() {
        const int n = 36;
        formes::ConfusionMatrix counts(n, std::vector<std::int64_t>(n, 0));
        QStringList names;
        for (int k = 0; k < n; ++k) names << QStringLiteral("Hgk%1").arg(k);
        ConfusionMatrixWidget matrix;
        matrix.setMatrix(counts, names);
        matrix.resize(matrix.minimumSizeHint());
        QImage image(matrix.size(), QImage::Format_RGB32);
        matrix.render(&image);
        const QRect first = matrix.cellRect(0, 0);
        QVERIFY2(first.height() < matrix.fontMetrics().height(), "rows are not thin here");
        // The first name, left of the grid, reaches down past its row into the next one,
        // which has no name of its own.
        int inkBottom = -1;
        for (int y = first.top(); y < first.top() + matrix.fontMetrics().height(); ++y)
            for (int x = 0; x < first.left() - 2; ++x)
                if (qGray(image.pixel(x, y)) < 128) inkBottom = std::max(inkBottom, y);
        QVERIFY2(inkBottom > first.bottom(),
                 qPrintable(QStringLiteral("ink down to %1, the row ends at %2")
                                .arg(inkBottom)
                                .arg(first.bottom())));
    }

    // Every column of a few classes carries its class's name, short names across as
    // the digits', long ones standing up (every second one was left out before).
    void theConfusionMatrixNamesEveryColumn_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("digits") << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        QTest::newRow("samples") << QStringList{"1carre", "2rond", "3triangle", "4croix"};
        QTest::newRow("long") << QStringList{"cercle_plein", "triangle_isocele", "losange",
                                             "rectangle_allonge", "croix"};
    }

    void theConfusionMatrixNamesEveryColumn() {
        QFETCH(QStringList, names);
        const int n = int(names.size());
        ConfusionMatrixWidget matrix;
        matrix.setMatrix(formes::ConfusionMatrix(n, std::vector<std::int64_t>(n, 1)), names);
        matrix.resize(matrix.sizeHint());
        QImage image(matrix.size(), QImage::Format_RGB32);
        matrix.render(&image);
        // Between the axis title and the grid, in the middle third of each column.
        const int top = matrix.fontMetrics().height() + 6;
        const int bottom = matrix.cellRect(0, 0).top() - 2;
        QVERIFY(bottom > top);
        for (int k = 0; k < n; ++k) {
            const QRect column = matrix.cellRect(0, k);
            bool ink = false;
            for (int y = top; y < bottom && !ink; ++y)
                for (int x = column.left() + column.width() / 3;
                     x < column.right() - column.width() / 3 && !ink; ++x)
                    ink = qGray(image.pixel(x, y)) < 128;
            QVERIFY2(ink, qPrintable(QStringLiteral("no name over column %1").arg(k)));
        }
    }

    // Small cells have no room for their counts: the pointer over one tells its two
    // classes and its count; off the grid the matrix's own hint shows.
    void theConfusionMatrixTellsTheCellUnderThePointer() {
        const int n = 26;
        formes::ConfusionMatrix counts(n, std::vector<std::int64_t>(n, 0));
        counts[4][7] = 3;
        QStringList names;
        for (int k = 0; k < n; ++k) names << QStringLiteral("lettre_%1").arg(QChar('A' + k));
        ConfusionMatrixWidget matrix;
        matrix.setToolTip(QStringLiteral("Cliquez une case pour voir ses entrées."));
        matrix.setMatrix(counts, names);
        matrix.resize(matrix.minimumSizeHint());
        matrix.show();
        QVERIFY(QTest::qWaitForWindowExposed(&matrix));
        const QPoint at = matrix.cellRect(4, 7).center();
        QHelpEvent help(QEvent::ToolTip, at, matrix.mapToGlobal(at));
        QApplication::sendEvent(&matrix, &help);
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("attendue « lettre_E », gagnante « lettre_H » : 3 entrée(s)"));
        QToolTip::hideText();
        QHelpEvent outside(QEvent::ToolTip, QPoint(1, 1), matrix.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&matrix, &outside);
        QCOMPARE(QToolTip::text(), matrix.toolTip());
    }
};

FORMES_GUI_TEST_MAIN(ConfusionMatrixTest)
#include "tst_confusion_matrix.moc"
