// The main window's side of the repeated runs of the analysis window: a run the
// user keeps replaces the weights, as one change of the history.

#include "main_window.h"
#include "platform/platform.h"

bool TF::keepRepeatedRun(const formes::AnnModel& before, const std::vector<float>& weights,
                         const QString& label) {
    if (running_) return false;
    // The weights fit only the images they were learned on.
    const bool sameLists =
        before.ClassCount == model_.ClassCount && before.ShapeCount == model_.ShapeCount &&
        // The sides, not their product: emptied lists may hold a refused header's.
        before.ShapeWidth == model_.ShapeWidth && before.ShapeHeight == model_.ShapeHeight &&
        before.ClassImages == model_.ClassImages &&
        std::equal(
            model_.ShapeImages.begin(),
            model_.ShapeImages.begin() + std::ptrdiff_t(model_.ShapeCount) * model_.PixelCount(),
            before.ShapeImages.begin()) &&
        weights.size() == model_.Weights.size();
    if (!sameLists) {
        platform_.showMessage(this, QStringLiteral("les listes ont changé depuis la répétition"));
        return false;
    }
    {
        const ChangeRecord record(*this, [&] { return label; });
        model_.Weights = weights;
        // As at the end of an automatic run: new figures, no current recognition.
        Evaluate();
        endRecognition();
    }
    updateActions();
    emit networkChanged();
    return true;
}
