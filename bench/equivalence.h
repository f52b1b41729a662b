#pragma once
// Checks that the engine and the literal loops give the same bits: the same weights
// and outputs, winners, runner-ups, figures and counters, on the same models.

#include <string>
#include <vector>

namespace formes::bench {

// Runs every check; returns one line per difference found (empty: all identical).
// `log` receives one line per check.
std::vector<std::string> CheckEquivalence(std::vector<std::string>& log);

}  // namespace formes::bench
