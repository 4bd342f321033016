#include "graphs/model/Trace.h"
#include "datafiles/ColumnScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace lu::graphs;

namespace {

const double kNaNValue = std::numeric_limits<double>::quiet_NaN();

// Appends a block as the file reading does: written into the grown arrays, then counted from the
// scans of its values when it holds no NaN (else from the values themselves).
void AppendBlock(TTraceSeries& s, const std::vector<double>& x, const std::vector<double>& y) {
    const size_t first = s.X.size();
    s.X.insert(s.X.end(), x.begin(), x.end());
    s.Y.insert(s.Y.end(), y.begin(), y.end());
    const auto xScan = lu::datafiles::ScanValues(x.data(), x.size(), true);
    const auto yScan = lu::datafiles::ScanValues(y.data(), y.size(), false);
    const bool clean = !xScan.NaN && !yScan.NaN;
    s.Appended(first, clean ? &xScan : nullptr, clean ? &yScan : nullptr);
}

// Points counted as they are appended give the extents and the order that counting them one by one
// afterwards gives, nulls and NaN values included.
TEST(TraceSeries, PointsCountedOnAppendMatchALaterCount) {
    const std::vector<double> x1{1, 2, 3, 4, 5, 6}, y1{0.5, -1, 2, 7, 3, 1};
    const std::vector<double> x2{6, 8, 9, 10, 11}, y2{2, 2, -4, 0, 9};
    const std::vector<double> back{7, 12, 13, 14, 15}; // goes back below the last x of x2
    const std::vector<double> withNaN{16, kNaNValue, 18, 19, 20};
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
            AppendBlock(counted, xs, ys);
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
