#include "graphs/model/SeriesScan.h"
#include "graphs/model/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace lu::graphs;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A scan runs four values a step and finishes one by one: what it finds must not depend on where
// in that pattern a value lies, nor on whether it was asked about the order.
TEST(ScanValues, FindsExtremesNaNAndDescentsAnywhere) {
    for (size_t n : {1u, 2u, 4u, 5u, 7u, 8u, 9u, 33u}) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = double(i);
        SCOPED_TRACE(n);
        for (bool order : {true, false}) {
            SCOPED_TRACE(order ? "order asked" : "order not asked");
            TValuesScan s = ScanValues(v.data(), n, order);
            EXPECT_FALSE(s.NaN);
            EXPECT_TRUE(s.Rising);
            EXPECT_EQ(s.Lo, 0);
            EXPECT_EQ(s.Hi, double(n - 1));
            for (size_t at = 0; at < n; ++at) {
                SCOPED_TRACE(at);
                std::vector<double> w = v;
                w[at] = -5; // the lowest, and a descent unless it is the first
                s = ScanValues(w.data(), n, order);
                EXPECT_EQ(s.Lo, -5);
                EXPECT_EQ(s.Hi, n > 1 ? double(n - 1) - (at == n - 1) : -5);
                EXPECT_EQ(s.Rising, !order || at == 0);
                w[at] = 1e9;
                s = ScanValues(w.data(), n, order);
                EXPECT_EQ(s.Hi, 1e9);
                EXPECT_EQ(s.Lo, n == 1 ? 1e9 : at == 0 ? 1 : 0);
                EXPECT_EQ(s.Rising, !order || at == n - 1);
                w[at] = kNaN;
                EXPECT_TRUE(ScanValues(w.data(), n, order).NaN);
            }
        }
    }
    const std::vector<double> flat(9, 2.5); // equal values in a row still rise
    EXPECT_TRUE(ScanValues(flat.data(), flat.size(), true).Rising);
}

// Points counted as they are appended give the extents and the order that counting them one by one
// afterwards gives, nulls and NaN values included.
TEST(TraceSeries, PointsCountedOnAppendMatchALaterCount) {
    const std::vector<double> x1{1, 2, 3, 4, 5, 6}, y1{0.5, -1, 2, 7, 3, 1};
    const std::vector<double> x2{6, 8, 9, 10, 11}, y2{2, 2, -4, 0, 9};
    const std::vector<double> back{7, 12, 13, 14, 15}; // goes back below the last x of x2
    const std::vector<double> withNaN{16, kNaN, 18, 19, 20};
    struct TCase {
        const char* Name;
        std::vector<std::vector<double>> Xs;
        bool Rising;
        bool NullBetween;
    } cases[] = {{"rising", {x1, x2}, true, false},
                 {"goes back", {x1, x2, back}, false, false},
                 {"NaN counted later", {x1, withNaN}, true, false},
                 {"after a null", {x1, x2}, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTraceSeries counted, later;
        for (const auto& xs : c.Xs) {
            const std::vector<double>& ys = xs.size() == y1.size() ? y1 : y2;
            if (c.NullBetween && counted.Count() > 0) {
                counted.Null.back() = 1;
                later.Null.back() = 1;
            }
            counted.Append(xs.data(), ys.data(), xs.size());
            for (size_t i = 0; i < xs.size(); ++i)
                later.Add(xs[i], ys[i]);
        }
        EXPECT_EQ(counted.XNeverDecreases(), c.Rising);
        EXPECT_EQ(later.XNeverDecreases(), c.Rising);
        for (bool alongX : {true, false}) {
            double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            ASSERT_TRUE(counted.Extent(alongX, a0, a1));
            ASSERT_TRUE(later.Extent(alongX, b0, b1));
            EXPECT_TRUE(a0 == b0 || (std::isnan(a0) && std::isnan(b0)));
            EXPECT_TRUE(a1 == b1 || (std::isnan(a1) && std::isnan(b1)));
        }
        EXPECT_EQ(counted.Null.size(), counted.X.size());
        EXPECT_EQ(counted.AnyNull(), c.NullBetween);
    }
}

} // namespace
