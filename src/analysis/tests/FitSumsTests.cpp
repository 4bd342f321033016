/*
 * Pins two sums of squared differences that pair elements by index and stop at the shorter input,
 * so swapping the arguments changes nothing and an empty input gives 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analysis/FitSums.h"

using namespace lu;

TEST(FitSums, SumsOverTheShorterCurveAndGiveZeroForAnEmptyOne) {
    const graphs::TTraceValueDynArray measured = {{0, 1}, {1, 3}, {2, 5}};
    const graphs::TTraceValueDynArray computed = {{0, 2}, {1, 1}};
    EXPECT_DOUBLE_EQ(analysis::SumSquaredDiffY(measured, computed), 1 + 4);
    EXPECT_DOUBLE_EQ(analysis::SumSquaredDiffY(computed, measured), 5);
    EXPECT_DOUBLE_EQ(analysis::SumSquaredDiffY({}, measured), 0);
    const std::vector<double> a = {1, 2, 3, 4}, b = {0.5, 2.5, 3};
    EXPECT_DOUBLE_EQ(analysis::SumSquaredDiff(a, b), 0.25 + 0.25 + 0);
    EXPECT_DOUBLE_EQ(analysis::SumSquaredDiff({}, b), 0);
}
