#include "seeded_start.h"

#include "random_weights.h"

namespace formes::cli {

std::function<void(AnnModel& copy, std::uint32_t seed)> SeededStart(Session& session,
                                                                    const CliOptions& options) {
    return SeededStart(session, options, session.InitInterval());
}

std::function<void(AnnModel& copy, std::uint32_t seed)> SeededStart(Session& session,
                                                                    const CliOptions& options,
                                                                    float interval) {
    const AnnModel& model = session.Model();
    const std::int64_t importDraws = std::int64_t(model.ClassCount) * model.PixelCount();
    const bool loaded = session.LoadedNetwork();
    const bool initialize = options.initialize;
    return [=](AnnModel& copy, std::uint32_t seed) {
        RandomSource random;
        random.Seed(seed);
        // The class imports drew one weight per pixel, class by class, as a full
        // redraw does; a network file then replaced them all (the copy holds it).
        if (loaded) {
            for (std::int64_t i = 0; i < importDraws; ++i) RandomBelow(random, 20001);
        } else {
            InitializeWeights(copy, random, interval);
        }
        if (initialize) InitializeWeights(copy, random, interval);
    };
}

}  // namespace formes::cli
