#pragma once
// The settings of learning as the window's fields hold them, shared by both front
// ends: the numbers kept as the texts the user typed, each read (in the locale of
// its decimal separator) at the moment the model needs it, as the window reads its
// fields; and the choices of "apprentissage auto".

#include <string>
#include <string_view>

#include "ann_model.h"
#include "auto_learning.h"
#include "learning.h"

namespace formes {

// Each of these throws ConversionError for a text that is not a number.
// The init interval "intervalle init": the number, clamped to [0, 1].
float ReadInitInterval(std::string_view text, std::string_view decimalSeparator);
// The continuity option: the limit is read also when the option is off.
Continuity ReadContinuity(std::string_view limit, bool enabled, std::string_view decimalSeparator);

struct RunFields {
    std::string initInterval = "0.1";  // "intervalle init"
    std::string continuityLimit = "0.5";
    bool continuityEnabled = false;  // "continuite min"
    std::string threshold = "5";     // "ecart 2° >", percent
    bool includeShapes = false;      // "inclure formes" ticked
    PresentationOrder order = PresentationOrder::Sequential;
    StopRule stopRule = StopRule::Correct;
    std::string decimalSeparator = ".";

    float InitInterval() const { return ReadInitInterval(initInterval, decimalSeparator); }
    Continuity ContinuityOption() const {
        return ReadContinuity(continuityLimit, continuityEnabled, decimalSeparator);
    }
    float Threshold() const;
    // "inclure formes" ticked and available: the shapes form whole groups.
    bool ShapesTakePart(const AnnModel& model) const {
        return includeShapes && ShapesFormWholeGroups(model);
    }
    // The options of an automatic run on the model's lists; reads the threshold.
    AutoLearningOptions AutoOptions(const AnnModel& model) const;
};

}  // namespace formes
