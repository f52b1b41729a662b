/*
 * Compares two optional evaluations in a fixed order, presence first, so that neither is read when
 * empty; two empty ones count as equal.
 */
#pragma once
// The four evaluation figures of two computations, bit for bit, as a GoogleTest
// assertion that names the first figure that differs.

#include <gtest/gtest.h>

#include <optional>

#include "evaluation.h"
#include "same_bits.h"

namespace formes::testing {

inline ::testing::AssertionResult SameFigures(const std::optional<EvaluationFigures>& a,
                                              const std::optional<EvaluationFigures>& b) {
    if (a.has_value() != b.has_value())
        return ::testing::AssertionFailure() << "one evaluation is empty";
    if (!a) return ::testing::AssertionSuccess();
    // SameBits rather than ==: a NaN matches an identical NaN, while 0 and -0 differ.
    if (!SameBits(a->winningMean, b->winningMean))
        return ::testing::AssertionFailure() << "winning mean differs";
    if (!SameBits(a->runnerUpGapMean, b->runnerUpGapMean))
        return ::testing::AssertionFailure() << "runner-up gap mean differs";
    if (!SameBits(a->runnerUpGapMin, b->runnerUpGapMin))
        return ::testing::AssertionFailure() << "smallest runner-up gap differs";
    // gapMean is an optional of its own, which the reference Evaluate leaves empty for a single
    // class, so its presence is compared before its value is read.
    if (a->gapMean.has_value() != b->gapMean.has_value())
        return ::testing::AssertionFailure() << "one gap mean is missing";
    if (a->gapMean && !SameBits(*a->gapMean, *b->gapMean))
        return ::testing::AssertionFailure() << "gap mean differs";
    return ::testing::AssertionSuccess();
}

}  // namespace formes::testing
