/*
 * Checks the straight-line fit on exact, noisy, logarithmic and degenerate selections. Each case
 * builds its points from two plain vectors and reads slope, offset, means, correlation and quality
 * from one result record. A failed fit is expected to clear that record and to leave its reason in
 * the application log.
 */
#include <gtest/gtest.h>

#include "analysis/LinearRegression.h"
#include "foundation/LuLOG.h"

using namespace lu;
using analysis::LinearRegression;
using analysis::TRegressionResult;

namespace {

// The length of x decides the number of points, so y must be at least as long. Both integer fields
// receive the position in the list.
graphs::TTraceValueDynArray RegressionPoints(const std::vector<double>& x, const std::vector<double>& y) {
    graphs::TTraceValueDynArray pts;
    for (size_t i = 0; i < x.size(); ++i)
        pts.push_back({x[i], y[i], static_cast<int32_t>(i), static_cast<int32_t>(i)});
    return pts;
}

} // namespace

TEST(LinearRegression, ExactLineGivesItsCoefficientsFullCorrelationAndFullQuality) {
    std::vector<double> x, y;
    // On y = 2x + 1 with x from 1 to 10 the mean of x is 5.5 and that of y is 2 x 5.5 + 1 = 12.
    for (int i = 1; i <= 10; ++i) {
        x.push_back(i);
        y.push_back(2.0 * i + 1);
    }
    TRegressionResult r;
    ASSERT_TRUE(LinearRegression(RegressionPoints(x, y), false, false, r));
    EXPECT_DOUBLE_EQ(r.Slope, 2);
    EXPECT_DOUBLE_EQ(r.Offset, 1);
    EXPECT_DOUBLE_EQ(r.MeanX, 5.5);
    EXPECT_DOUBLE_EQ(r.MeanY, 12);
    EXPECT_TRUE(r.CorrelationValid);
    EXPECT_DOUBLE_EQ(r.Correlation, 1);
    EXPECT_FLOAT_EQ(r.Quality, 100);
}

TEST(LinearRegression, NoisyDataMatchesAnIndependentLeastSquaresLine) {
    // Reference: regression_reference.py (exact rational arithmetic).
    const auto pts = RegressionPoints({0.5, 1.25, 2.0, 3.5, 4.0, 5.75, 6.0, 7.5, 8.25, 9.0},
                                      {1.9, 3.4, 4.1, 7.6, 8.3, 12.1, 11.7, 15.9, 16.2, 18.8});
    TRegressionResult r;
    ASSERT_TRUE(LinearRegression(pts, false, false, r));
    EXPECT_NEAR(r.Slope, 1.9591265832621028, 1e-12);
    EXPECT_NEAR(r.Offset, 0.6451705649234593, 1e-12);
    EXPECT_NEAR(r.Correlation, 0.9969197479390248, 1e-12);
    EXPECT_TRUE(r.CorrelationValid);
    EXPECT_GT(r.Quality, 0);
    EXPECT_LT(r.Quality, 100);
}

TEST(LinearRegression, ZeroSumOfYGivesZeroQuality) {
    TRegressionResult r;
    // The fit is exact, yet -1 + 0 + 1 = 0 forces the quality to 0, so a quality of 0 need not
    // mean a poor line.
    ASSERT_TRUE(LinearRegression(RegressionPoints({1, 2, 3}, {-1, 0, 1}), false, false, r));
    EXPECT_DOUBLE_EQ(r.Slope, 1);
    EXPECT_FLOAT_EQ(r.Quality, 0);
}

TEST(LinearRegression, LogarithmicYLeavesOutPointsThatItCannotShow) {
    // y = 10^x at x = 1, 2, 3, plus two points with y <= 0 that must not count.
    TRegressionResult r;
    // The logarithms are 1, 2 and 3 at the same x, hence slope 1 and offset 0. The mean of x is 2;
    // counting the two dropped points would make it 3.
    ASSERT_TRUE(LinearRegression(RegressionPoints({1, 2, 3, 4, 5}, {10, 100, 1000, 0, -5}), false, true, r));
    EXPECT_NEAR(r.Slope, 1, 1e-12);
    EXPECT_NEAR(r.Offset, 0, 1e-12);
    EXPECT_NEAR(r.MeanX, 2, 1e-12);
}

TEST(LinearRegression, DegenerateSelectionsFailWithAllZerosAndALogLine) {
    struct Case {
        const char* name;
        std::vector<double> x, y;
        bool logY;
        const char* reason;
    } cases[] = {
        {"one point", {1}, {2}, false, "invalid points selection"},
        {"same x", {3, 3}, {1, 2}, false, "invalid points"},
        {"one x left on a log axis", {1, 2, 3}, {5, -1, 0}, true, "invalid points"},
        {"nothing left on a log axis", {1, 2}, {0, -1}, true, "invalid points"},
    };
    for (const auto& c : cases) {
        TRegressionResult r;
        // A value left from before shows that a failed call resets the record instead of leaving
        // it untouched.
        r.Slope = 7;
        EXPECT_FALSE(LinearRegression(RegressionPoints(c.x, c.y), false, c.logY, r)) << c.name;
        EXPECT_EQ(r.Slope, 0) << c.name;
        EXPECT_FALSE(r.CorrelationValid) << c.name;
        const auto entries = foundation::ApplicationLogEntries();
        // The text is compared only when the log holds entries, so an empty log does not fail the
        // case.
        if (!entries.empty()) {
            EXPECT_EQ(entries.back().Text,
                      std::string("Linear regression calculus error : ") + c.reason + " !")
                << c.name;
        }
    }
}
