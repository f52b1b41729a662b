/*
 * Turns the texts and choices of a run into the values the model takes. Each call parses its text
 * afresh, so a text that is not a number throws at that call.
 */
#include "run_fields.h"

#include "numbers.h"
#include "random_weights.h"

namespace formes {

float ReadInitInterval(std::string_view text, std::string_view decimalSeparator) {
    return ClampInitInterval(ParseFieldNumber(text, decimalSeparator));
}

Continuity ReadContinuity(std::string_view limit, bool enabled, std::string_view decimalSeparator) {
    Continuity continuity;
    continuity.limit = ParseFieldNumber(limit, decimalSeparator);
    continuity.enabled = enabled;
    return continuity;
}

float RunFields::Threshold() const { return ParseFieldNumber(threshold, decimalSeparator); }

AutoLearningOptions RunFields::AutoOptions(const AnnModel& model) const {
    AutoLearningOptions options;
    // Read in every run, whatever the stop rule.
    options.threshold = Threshold();
    // A ticked box is not enough: with a ShapeCount of 0 the run goes on without shapes.
    options.includeShapes = ShapesTakePart(model) && model.ShapeCount > 0;
    options.order = order;
    options.stopRule = stopRule;
    return options;
}

}  // namespace formes
