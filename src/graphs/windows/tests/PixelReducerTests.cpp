#include "graphs/windows/PixelReducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

using namespace lu::graphs;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// 100 x 50 pixels; x 0..10 maps to pixels 0..100, y 0..5 to pixels 50..0 (upwards).
TPixelGrid SmallGrid() {
    TPixelGrid g;
    g.X = {0, 10, false, 0, 100};
    g.Y = {50, -10, false, 0, 50};
    g.Margin = 0;
    return g;
}

struct TPoints {
    std::vector<double> X, Y;
    void Add(double x, double y) {
        X.push_back(x);
        Y.push_back(y);
    }
    size_t Size() const { return X.size(); }
};

std::vector<uint32_t> ReduceAll(const TPoints& p, bool monotonic, const TPixelGrid& grid = SmallGrid()) {
    TPixelReducer r;
    r.Reduce(grid, monotonic, p.X.data(), p.Y.data(), p.Size());
    return r.Kept();
}

// The expected kept points of a trace whose x only grows, worked out column by column.
std::set<uint32_t> ColumnKeepers(const TPoints& p, const TPixelGrid& g) {
    std::set<uint32_t> keep;
    size_t k = 0;
    while (k < p.Size()) {
        if (std::isnan(p.X[k]) || std::isnan(p.Y[k])) {
            if (k == 0 || !(std::isnan(p.X[k - 1]) || std::isnan(p.Y[k - 1]))) keep.insert(uint32_t(k));
            ++k;
            continue;
        }
        const double column = std::floor(g.X.ToPixel(p.X[k]));
        size_t end = k, lo = k, hi = k;
        while (end < p.Size() && !std::isnan(p.X[end]) && !std::isnan(p.Y[end]) &&
               std::floor(g.X.ToPixel(p.X[end])) == column) {
            if (p.Y[end] < p.Y[lo]) lo = end;
            if (p.Y[end] > p.Y[hi]) hi = end;
            ++end;
        }
        keep.insert({uint32_t(k), uint32_t(lo), uint32_t(hi), uint32_t(end - 1)});
        k = end;
    }
    return keep;
}

TPoints NoisyTimeTrace(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    TPoints p;
    for (size_t i = 0; i < n; ++i)
        p.Add(10.0 * double(i) / double(n), 2.5 + 2 * std::sin(double(i) * 0.01) + noise(gen));
    return p;
}

TPoints Voltammogram(size_t n, size_t half) {
    TPoints p;
    for (size_t i = 0; i < n; ++i) {
        const size_t k = i % (2 * half);
        const double e = k < half ? double(k) / double(half) : 2.0 - double(k) / double(half);
        p.Add(1 + 8 * e, 2.5 + (k < half ? 1 : -1) * std::exp(-20 * (e - 0.5) * (e - 0.5)) + 0.3 * e);
    }
    return p;
}

} // namespace

// A time trace keeps, per pixel column, exactly its first, lowest, highest and last point, in order.
TEST(PixelReducer, TimeTraceKeepsFirstLowestHighestAndLastOfEachColumn) {
    TPoints p = NoisyTimeTrace(20000, 1);
    p.X[5000] = p.Y[5000] = kNaN; // a null point breaks the line
    p.Y[7001] = kNaN;
    p.X[7002] = kNaN;
    const auto kept = ReduceAll(p, true);
    const auto expected = ColumnKeepers(p, SmallGrid());
    EXPECT_EQ(std::set<uint32_t>(kept.begin(), kept.end()), expected);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
    EXPECT_LE(kept.size(), 4u * 100 + 10);
    EXPECT_NE(std::find(kept.begin(), kept.end(), 5000u), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), 7001u), kept.end());
    EXPECT_EQ(std::find(kept.begin(), kept.end(), 7002u), kept.end()); // one null per run of nulls
}

// Points left and right of the drawn area each make one column: the line that enters the area and
// the extremes stay, the rest goes.
TEST(PixelReducer, TimeTraceOutsideTheAreaKeepsTheLineIntoIt) {
    TPoints p = NoisyTimeTrace(100000, 2);
    TPixelGrid zoomed = SmallGrid();
    zoomed.X = {-450, 100, false, 0, 100}; // x 4.5 .. 5.5 drawn
    const auto kept = ReduceAll(p, true, zoomed);
    EXPECT_LE(kept.size(), 4u * 100 + 8);
    const size_t firstInside = 45000, lastInside = 54999;
    EXPECT_NE(std::find(kept.begin(), kept.end(), uint32_t(firstInside - 1)), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), uint32_t(lastInside + 1)), kept.end());
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), uint32_t(p.Size() - 1));
    const auto [lo, hi] = std::minmax_element(p.Y.begin(), p.Y.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), uint32_t(lo - p.Y.begin())), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), uint32_t(hi - p.Y.begin())), kept.end());
}

// A trace going back and forth keeps where it enters and leaves each cell, and nothing between.
TEST(PixelReducer, BackAndForthKeepsTheEntryAndExitOfEachPixel) {
    TPoints p;
    p.Add(0.01, 0.01); // cell (0, 99) of half pixels: entry
    p.Add(0.04, 0.02);
    p.Add(0.02, 0.04); // turns back inside the cell: dropped
    p.Add(0.03, 0.03); // exit
    p.Add(5.01, 2.51); // another cell: entry and exit
    p.Add(0.03, 0.03); // back to the first cell: entry
    p.Add(0.04, 0.04);
    p.Add(0.045, 0.015); // exit (last point)
    const auto kept = ReduceAll(p, false);
    // The extremes (0: lowest x and y, 4: highest) are kept anyway.
    EXPECT_EQ(kept, (std::vector<uint32_t>{0, 3, 4, 5, 7}));
}

TEST(PixelReducer, BackAndForthRunsOutOfSightCollapse) {
    TPoints p;
    for (int i = 0; i < 1000; ++i)
        p.Add(-5 - std::sin(i * 0.1), 2 + std::cos(i * 0.1)); // all left of the area
    p.Add(5, 2.5);                                            // inside
    for (int i = 0; i < 1000; ++i)
        p.Add(5 + 0.001 * i, 20 + i); // all above
    p.Add(kNaN, kNaN);
    p.Add(kNaN, kNaN);
    p.Add(5, 2.5);
    const auto kept = ReduceAll(p, false);
    // left run: entry, exit and its extremes; inside; above run: entry, exit (its highest); null; point.
    EXPECT_LE(kept.size(), 12u);
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_NE(std::find(kept.begin(), kept.end(), 999u), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), 1000u), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), 2001u), kept.end());
    EXPECT_EQ(std::find(kept.begin(), kept.end(), 2002u), kept.end());
    EXPECT_EQ(kept.back(), 2003u);
    // The kept points span the same x and y as all of them.
    auto spans = [&](const std::vector<double>& v) {
        double lo = INFINITY, hi = -INFINITY, klo = INFINITY, khi = -INFINITY;
        for (double a : v)
            if (!std::isnan(a)) lo = std::min(lo, a), hi = std::max(hi, a);
        for (uint32_t i : kept)
            if (!std::isnan(v[i])) klo = std::min(klo, v[i]), khi = std::max(khi, v[i]);
        return lo == klo && hi == khi;
    };
    EXPECT_TRUE(spans(p.X));
    EXPECT_TRUE(spans(p.Y));
}

// A live trace reduced a few points at a time keeps exactly what one reduction of all of them keeps,
// for both kinds and on a logarithmic axis.
TEST(PixelReducer, AppendingEqualsReducingEverything) {
    TPixelGrid logGrid = SmallGrid();
    logGrid.X = {0, 100 / std::log(10.0), true, 0, 100}; // x 1 .. 10, logarithmic
    struct TCase {
        const char* Name;
        TPoints Points;
        bool Monotonic;
        TPixelGrid Grid;
    };
    TPoints withNulls = Voltammogram(30000, 2500);
    for (size_t i = 3000; i < 3010; ++i)
        withNulls.Y[i] = kNaN;
    TPoints timeWithNulls = NoisyTimeTrace(30000, 3);
    for (size_t i = 100; i < 30000; i += 997)
        timeWithNulls.X[i] = kNaN;
    const TCase cases[] = {
        {"time", timeWithNulls, true, SmallGrid()},
        {"voltammogram", withNulls, false, SmallGrid()},
        {"log time", NoisyTimeTrace(30000, 4), true, logGrid},
    };
    std::mt19937 gen(7);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto all = ReduceAll(c.Points, c.Monotonic, c.Grid);
        TPixelReducer r;
        r.Reduce(c.Grid, c.Monotonic, c.Points.X.data(), c.Points.Y.data(), 0);
        size_t done = 0;
        while (done < c.Points.Size()) {
            done = std::min(c.Points.Size(), done + 1 + gen() % 700);
            const auto before = r.Kept();
            r.Append(c.Points.X.data(), c.Points.Y.data(), done);
            ASSERT_LE(r.UnchangedCount(), before.size());
            ASSERT_TRUE(std::equal(before.begin(), before.begin() + std::ptrdiff_t(r.UnchangedCount()),
                                   r.Kept().begin()));
        }
        EXPECT_EQ(r.Done(), c.Points.Size());
        if (c.Monotonic) {
            EXPECT_EQ(r.Kept(), all);
        }
        // Back and forth, a batch may force its own extreme: what is kept includes all of one pass.
        for (uint32_t i : all)
            EXPECT_TRUE(std::binary_search(r.Kept().begin(), r.Kept().end(), i)) << i;
        EXPECT_LT(r.Kept().size(), c.Points.Size() / 4);
    }
}

TEST(PixelReducer, GridsThatCannotPlacePointsAreInvalid) {
    EXPECT_TRUE(SmallGrid().IsValid());
    TPixelGrid g = SmallGrid();
    g.X.Scale = 0;
    EXPECT_FALSE(g.IsValid());
    g = SmallGrid();
    g.Y.High = g.Y.Low; // an area of no height (a chart not laid out yet)
    EXPECT_FALSE(g.IsValid());
    g = SmallGrid();
    g.X.Offset = kNaN;
    EXPECT_FALSE(g.IsValid());
}
