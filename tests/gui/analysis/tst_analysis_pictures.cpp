// The pictures of the views: thumbnails keep their pixels square at every scale.

#include "analysis_fixture.h"

class AnalysisPicturesTest : public QObject {
    Q_OBJECT

  private slots:
    // A thumbnail at scale 1, 2 and 1.5: every device pixel is the grey of its picture
    // pixel, with no smoothed grey between two pixels (at scale 2 the thumbnails were
    // a logical-size icon, enlarged with smoothing).
    void thumbnailsKeepTheirPixelsSquareAtEveryScale_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
        QTest::newRow("1.5") << 1.5;
    }

    void thumbnailsKeepTheirPixelsSquareAtEveryScale() {
        QFETCH(double, ratio);
        QImage picture(4, 4, QImage::Format_Grayscale8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) picture.scanLine(y)[x] = uchar((x + y) % 2 ? 0 : 255);
        const QSize size(48, 48);
        const QIcon icon = PixelIcon(picture, size, ratio);
        // A fractional scale draws from the next whole one.
        const int whole = int(std::ceil(ratio));
        const QImage shown = icon.pixmap(size, whole).toImage();
        QCOMPARE(shown.size(), size * whole);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const int expected =
                    picture.scanLine(y * 4 / shown.height())[x * 4 / shown.width()];
                QCOMPARE(qGray(shown.pixel(x, y)), expected);
            }
    }
};

FORMES_GUI_TEST_MAIN(AnalysisPicturesTest)
#include "tst_analysis_pictures.moc"
