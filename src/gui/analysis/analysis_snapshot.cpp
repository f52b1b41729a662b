#include "analysis_snapshot.h"

#include "analysis_colours.h"
#include "errors.h"
#include "main_window.h"

QString AnalysisSnapshot::className(int k) const {
    return k >= 0 && k < classNames.size() ? classNames[k] : QString::number(k);
}

QString AnalysisSnapshot::entryName(formes::ListKind list, int index) const {
    const QStringList& names = list == formes::ListKind::Classes ? classNames : shapeNames;
    return index >= 0 && index < names.size() ? names[index] : QString();
}

std::shared_ptr<AnalysisSnapshot> TakeSnapshot(const TF& main, AnalysisSnapshot::Run run,
                                               qint64 recognitions, qint64 learnings) {
    static quint64 serial = 0;
    auto snapshot = std::make_shared<AnalysisSnapshot>();
    snapshot->model = main.model();
    snapshot->classNames = main.entryNames(formes::ListKind::Classes);
    snapshot->shapeNames = main.entryNames(formes::ListKind::Shapes);
    snapshot->shapesInRuns = main.shapesIncludedInRuns();
    snapshot->run = run;
    snapshot->recognitions = recognitions;
    snapshot->learnings = learnings;
    snapshot->serial = ++serial;
    return snapshot;
}

QImage RgbImage(int width, int height, const std::vector<std::uint8_t>& rgb) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.data() + std::size_t(y) * width * 3, std::size_t(width) * 3,
                    image.scanLine(y));
    return image;
}

QImage GreyImage(const formes::AnnModel& model, const std::uint8_t* image) {
    const int w = model.ShapeWidth;
    const int h = model.ShapeHeight;
    QImage picture(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) std::copy_n(image + std::size_t(y) * w, w, picture.scanLine(y));
    return picture;
}

void Analyse(AnalysisSnapshot& snapshot) {
    const formes::AnnModel& model = snapshot.model;
    try {
        snapshot.entries = formes::AnalyseEntries(model);
    } catch (const formes::PlatformError& error) {
        snapshot.entries.clear();
        snapshot.error = QString::fromUtf8(error.what());
    }
    snapshot.largestWeight = formes::LargestWeightMagnitude(model);
    for (int k = 0; k < model.ClassCount; ++k) {
        snapshot.tilesAtClamp << RgbImage(model.ShapeWidth, model.ShapeHeight,
                                          formes::WeightTileRgb(model, k, 1.0));
        snapshot.tilesAtLargest << RgbImage(
            model.ShapeWidth, model.ShapeHeight,
            formes::WeightTileRgb(model, k, snapshot.largestWeight));
    }
}
