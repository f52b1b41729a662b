// "Poids": the weight under the pointer.

#include "analysis_fixture.h"

class WeightsViewTest : public QObject {
    Q_OBJECT

  private slots:
    // The weight under the pointer, pixel for pixel, in whichever tile.
    void theWeightUnderThePointer_data() {
        QTest::addColumn<int>("neuron");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("first tile, first pixel") << 0 << 0 << 0;
        QTest::newRow("second tile, last pixel") << 1 << 7 << 7;
        QTest::newRow("third tile, inside") << 2 << 5 << 2;
    }

    void theWeightUnderThePointer() {
        QFETCH(int, neuron);
        QFETCH(int, x);
        QFETCH(int, y);
        Fixture f;
        AnalysisWindow* analysis = f.open();
        WeightsView* weights = analysis->weightsView();
        analysis->tabs()->setCurrentWidget(weights);
        QCoreApplication::processEvents();
        WeightTiles* tiles = weights->tiles();
        const QRect tile = tiles->tileRect(neuron);
        const int zoom = tile.width() / 8;
        // Sent to the tiles themselves: on the small offscreen screen the main window
        // lies over part of this one.
        const QPointF at = tile.topLeft() + QPoint(x * zoom + zoom / 2, y * zoom + zoom / 2);
        QMouseEvent move(QEvent::MouseMove, at, tiles->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tiles, &move);
        const QString shown = weights->findChild<QLabel*>("lbValue")->text();
        const float weight = f.h.model.NeuronBlock(neuron)[y * 8 + x];
        QVERIFY2(shown.contains(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QLocale().toString(weight, 'f', 6)), qPrintable(shown));
        QVERIFY2(shown.startsWith(f.h.list("lsbLearn")->item(neuron)->text()), qPrintable(shown));
        // Off the tiles the line says what it is for, rather than standing empty.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tiles, &leave);
        QVERIFY(
            weights->findChild<QLabel*>("lbValue")->text().contains(QStringLiteral("pointeur")));
    }
};

FORMES_GUI_TEST_MAIN(WeightsViewTest)
#include "tst_weights_view.moc"
