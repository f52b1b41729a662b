#pragma once
// The weights a lone `formes-cli auto --seed s` starts with on the session's lists,
// for runs made on copies (repeated runs, folds).

#include <cstdint>
#include <functional>

#include "ann_model.h"
#include "command_line.h"
#include "session.h"

namespace formes::cli {

// Gives a copy the weights of `auto --seed s`: the source seeded with s, one draw
// per pixel of every class for the imports that made the neurons (their values
// then replaced by --ann when it was given), then the redraw unless --no-init.
// Reads the init interval now; the function may be called from several threads.
std::function<void(AnnModel& copy, std::uint32_t seed)> SeededStart(Session& session,
                                                                    const CliOptions& options);
// The same with another init interval than the session's (a sweep's point).
std::function<void(AnnModel& copy, std::uint32_t seed)> SeededStart(Session& session,
                                                                    const CliOptions& options,
                                                                    float interval);

}  // namespace formes::cli
