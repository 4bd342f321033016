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

// A key axis of `width` pixels from pixel 40 showing [lower, upper], computed as a chart does.
class TLinearKeyAxis : public TKeyAxisPixels {
public:
    TLinearKeyAxis(double lower, double upper, int width = 100) : Low(lower), High(upper), Width(width) {}
    double ToPixel(double key) const override { return (key - Low) / (High - Low) * Width + 40; }
    double ToKey(double pixel) const override { return (pixel - 40) / double(Width) * (High - Low) + Low; }
    double Lower() const override { return Low; }
    double Upper() const override { return High; }
    bool Reversed() const override { return false; }
    bool Logarithmic() const override { return false; }
    double Low, High;
    int Width;
};

struct TPoints {
    std::vector<double> X, Y;
    void Add(double x, double y) {
        X.push_back(x);
        Y.push_back(y);
    }
    size_t Size() const { return X.size(); }
};

TPoints NoisyTimeTrace(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    TPoints p;
    for (size_t i = 0; i < n; ++i)
        p.Add(10.0 * double(i) / double(n), 2.5 + 2 * std::sin(double(i) * 0.01) + noise(gen));
    return p;
}

TPoints Voltammogram(size_t n, size_t half, double noise = 0, unsigned seed = 1) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> jitter(0, noise > 0 ? noise : 1);
    TPoints p;
    for (size_t i = 0; i < n; ++i) {
        const size_t k = i % (2 * half);
        const double e = k < half ? double(k) / double(half) : 2.0 - double(k) / double(half);
        p.Add(1 + 8 * e, 2.5 + (k < half ? 1 : -1) * std::exp(-20 * (e - 0.5) * (e - 0.5)) + 0.3 * e +
                             (noise > 0 ? jitter(gen) : 0));
    }
    return p;
}

// Runs `tick(done)` for counts growing by a few hundred at a time up to `count`, as live ticks do.
template <class TTick> void InTicks(size_t count, std::mt19937& gen, TTick tick) {
    size_t done = 0;
    while (done < count) {
        done = std::min(count, done + 1 + gen() % 700);
        tick(done);
    }
}

// Distance in pixels from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay, l2 = vx * vx + vy * vy;
    double t = l2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

} // namespace

// ---- x only grows ----

// Many points a pixel: each column gives at most four points, and the values drawn in a column are
// its first, lowest, highest and last (the points lie clear of the columns' edges).
TEST(ColumnSampler, DenseColumnsGiveTheirFirstLowestHighestAndLast) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    TPoints p;
    for (int i = 0; i < 20000; ++i) // 200 points in each of 100 columns, x 0..10 on pixels 40..140
        p.Add((i / 200 + 0.1 + 0.8 * (i % 200) / 200.0) / 10, 2.5 + 2 * std::sin(i * 0.001) + noise(gen));
    const TLinearKeyAxis axis(0, 10);
    TColumnSampler s;
    s.Reduce(axis, p.X.data(), p.Y.data(), p.Size());
    const auto& out = s.Points();
    EXPECT_LE(out.size(), 4u * 100 + 2);
    EXPECT_GE(out.size(), 2u * 100);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](auto& a, auto& b) { return a.Key < b.Key; }));
    for (int column = 40; column < 140; ++column) {
        const auto from = p.Y.begin() + (column - 40) * 200, to = from + 200;
        const double lo = *std::min_element(from, to), hi = *std::max_element(from, to);
        std::set<double> drawn;
        for (const TKeyValue& v : out)
            if (static_cast<int>(axis.ToPixel(v.Key)) == column) drawn.insert(v.Value);
        SCOPED_TRACE(column);
        EXPECT_TRUE(drawn.count(lo));
        EXPECT_TRUE(drawn.count(hi));
        for (double d : drawn)
            EXPECT_TRUE(d == *from || d == *(to - 1) || d == lo || d == hi);
    }
}

// Zoomed in until fewer than two points a pixel are seen: the visible points and one on each side,
// one by one and unchanged.
TEST(ColumnSampler, FewVisiblePointsAreHandedOverOneByOne) {
    const TPoints p = NoisyTimeTrace(100000, 2);
    const TLinearKeyAxis axis(5.0, 5.005, 800); // 50 points on 800 pixels
    TColumnSampler s;
    s.Reduce(axis, p.X.data(), p.Y.data(), p.Size());
    const auto& out = s.Points();
    const auto first = std::lower_bound(p.X.begin(), p.X.end(), 5.0) - p.X.begin() - 1;
    const auto last = std::upper_bound(p.X.begin(), p.X.end(), 5.005) - p.X.begin();
    ASSERT_EQ(out.size(), size_t(last - first + 1));
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_EQ(out[k].Key, p.X[size_t(first) + k]);
        EXPECT_EQ(out[k].Value, p.Y[size_t(first) + k]);
    }
}

// A live trace sampled a few points at a time gives what one sampling of all of them gives: points
// growing into the view, past its upper end, starting left of it, with nulls.
TEST(ColumnSampler, AppendingEqualsSamplingEverything) {
    TPoints timeWithNulls = NoisyTimeTrace(30000, 3);
    for (size_t i = 100; i < 30000; i += 997)
        timeWithNulls.Y[i] = kNaN;
    struct TCase {
        const char* Name;
        double Lower, Upper;
    } cases[] = {{"whole", -0.5, 12}, {"upper end inside", 0, 6}, {"starts left", 3, 9}, {"few", 9.99, 10.5}};
    std::mt19937 gen(7);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLinearKeyAxis axis(c.Lower, c.Upper);
        const TPoints& p = timeWithNulls;
        TColumnSampler all;
        all.Reduce(axis, p.X.data(), p.Y.data(), p.Size());
        TColumnSampler live;
        live.Reduce(axis, p.X.data(), p.Y.data(), 0);
        InTicks(p.Size(), gen, [&](size_t done) { live.Append(p.X.data(), p.Y.data(), done); });
        EXPECT_EQ(live.Done(), p.Size());
        ASSERT_EQ(live.Points().size(), all.Points().size());
        for (size_t k = 0; k < all.Points().size(); ++k) {
            EXPECT_EQ(live.Points()[k].Key, all.Points()[k].Key) << k;
            const double a = live.Points()[k].Value, b = all.Points()[k].Value;
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << k;
        }
    }
}

// A key axis of 800 pixels from pixel 60, logarithmic and reversed as asked, computed as a chart does.
class TKeyAxis : public TKeyAxisPixels {
public:
    TKeyAxis(double lower, double upper, bool log, bool reversed)
        : Low(lower), High(upper), Log(log), Rev(reversed) {}
    double ToPixel(double key) const override {
        const double t = Log ? std::log(key / Low) / std::log(High / Low) : (key - Low) / (High - Low);
        return Rev ? 860 - t * 800 : 60 + t * 800;
    }
    double ToKey(double pixel) const override {
        const double t = Rev ? (860 - pixel) / 800 : (pixel - 60) / 800;
        return Log ? Low * std::pow(High / Low, t) : Low + t * (High - Low);
    }
    double Lower() const override { return Low; }
    double Upper() const override { return High; }
    bool Reversed() const override { return Rev; }
    bool Logarithmic() const override { return Log; }
    double Low, High;
    bool Log, Rev;
};

// Told that no point is null, the sampler finds each column by its keys and scans its values in one
// go: it must hand over exactly the points the point-by-point sampling does, on every kind of axis,
// sampled at once or tick by tick.
TEST(ColumnSampler, NoNullShortcutGivesThePointByPointResult) {
    TPoints p = NoisyTimeTrace(200000, 5);
    for (size_t i = 0; i < p.Size(); ++i) // keys from 0.5 (a logarithmic axis needs them positive)
        p.X[i] += 0.5;
    for (size_t i = 50000; i < 50400; ++i) // equal keys in a row
        p.X[i] = p.X[50000];
    struct TCase {
        const char* Name;
        double Lower, Upper;
        bool Log, Reversed;
    } cases[] = {{"whole", 0, 11, false, false},       {"tenth", 5, 6, false, false},
                 {"few", 5.0, 5.004, false, false},    {"upper end inside", 0.4, 7, false, false},
                 {"reversed", 0, 11, false, true},     {"logarithmic", 0.5, 11, true, false},
                 {"log reversed", 0.6, 20, true, true}};
    std::mt19937 gen(9);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKeyAxis axis(c.Lower, c.Upper, c.Log, c.Reversed);
        TColumnSampler slow, fast, live;
        slow.Reduce(axis, p.X.data(), p.Y.data(), p.Size());
        fast.Reduce(axis, p.X.data(), p.Y.data(), p.Size(), true);
        live.Reduce(axis, p.X.data(), p.Y.data(), 0, true);
        InTicks(p.Size(), gen, [&](size_t done) { live.Append(p.X.data(), p.Y.data(), done, true); });
        EXPECT_GT(slow.Points().size(), 10u);
        EXPECT_EQ(fast.Points(), slow.Points());
        EXPECT_EQ(live.Points(), slow.Points());
    }
}

// ---- x goes back and forth ----

// Every dropped point lies within the tolerance of the kept segment drawn over it, the kept line goes
// through the same turning points, and smooth sweeps shrink to a small share of their points.
TEST(CurveReducer, DroppedPointsLieOnTheKeptLine) {
    struct TCase {
        const char* Name;
        TPoints Points;
        double MostKept; // share of the points
    } cases[] = {
        {"smooth", Voltammogram(40000, 5000), 0.05},
        {"noisy", Voltammogram(40000, 5000, 0.003, 5), 0.9},
    };
    const TPixelGrid g = SmallGrid();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPoints& p = c.Points;
        TCurveReducer r;
        r.Reduce(g, p.X.data(), p.Y.data(), p.Size());
        const auto& kept = r.Kept();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), 0u);
        EXPECT_EQ(kept.back(), uint32_t(p.Size() - 1));
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        EXPECT_LT(double(kept.size()), c.MostKept * double(p.Size()));
        double worst = 0;
        for (size_t k = 0; k + 1 < kept.size(); ++k) {
            const size_t a = kept[k], b = kept[k + 1];
            for (size_t i = a + 1; i < b; ++i)
                worst = std::max(worst, SegmentDistance(g.X.ToPixel(p.X[i]), g.Y.ToPixel(p.Y[i]),
                                                        g.X.ToPixel(p.X[a]), g.Y.ToPixel(p.Y[a]),
                                                        g.X.ToPixel(p.X[b]), g.Y.ToPixel(p.Y[b])));
        }
        EXPECT_LE(worst, TCurveReducer::kTolerance + 1e-9);
    }
}

// A turn that goes back less than a pixel is kept: the line must reach as far as the points did.
TEST(CurveReducer, ShortTurnsAreKept) {
    TPoints p;
    for (int i = 0; i <= 10; ++i)
        p.Add(2 + 0.01 * i, 2.5); // right, a tenth of a pixel a point
    for (int i = 9; i >= 5; --i)
        p.Add(2 + 0.01 * i, 2.5); // back half a pixel on the same row
    const TPixelGrid g = SmallGrid();
    TCurveReducer r;
    r.Reduce(g, p.X.data(), p.Y.data(), p.Size());
    EXPECT_EQ(r.Kept(), (std::vector<uint32_t>{0, 10, 15}));
}

TEST(CurveReducer, RunsOutOfSightCollapseAndNullsBreakTheLine) {
    TPoints p;
    for (int i = 0; i < 1000; ++i)
        p.Add(-5 - std::sin(i * 0.1), 2 + std::cos(i * 0.1)); // all left of the area
    p.Add(5, 2.5);                                            // inside
    for (int i = 0; i < 1000; ++i)
        p.Add(5 + 0.001 * i, 20 + i); // all above
    p.Add(kNaN, kNaN);
    p.Add(kNaN, kNaN);
    p.Add(5, 2.5);
    p.Add(kNaN, 1);
    p.Add(6, 2.5);
    TCurveReducer r;
    r.Reduce(SmallGrid(), p.X.data(), p.Y.data(), p.Size());
    // left run: first and last; inside; above run: first and last; one null; point; null; point.
    EXPECT_EQ(r.Kept(), (std::vector<uint32_t>{0, 999, 1000, 1001, 2000, 2001, 2003, 2004, 2005}));
}

// A live trace reduced a few points at a time keeps exactly what one reduction of all of them keeps,
// on linear and logarithmic axes.
TEST(CurveReducer, AppendingEqualsReducingEverything) {
    TPixelGrid logGrid = SmallGrid();
    logGrid.X = {0, 100 / std::log(10.0), true, 0, 100}; // x 1 .. 10, logarithmic
    TPoints withNulls = Voltammogram(30000, 2500, 0.002, 3);
    for (size_t i = 3000; i < 3010; ++i)
        withNulls.Y[i] = kNaN;
    const std::pair<TPixelGrid, const TPoints*> cases[] = {{SmallGrid(), &withNulls}, {logGrid, &withNulls}};
    std::mt19937 gen(7);
    for (const auto& [grid, points] : cases) {
        const TPoints& p = *points;
        TCurveReducer all;
        all.Reduce(grid, p.X.data(), p.Y.data(), p.Size());
        TCurveReducer r;
        r.Reduce(grid, p.X.data(), p.Y.data(), 0);
        InTicks(p.Size(), gen, [&](size_t done) {
            const auto before = r.Kept();
            r.Append(p.X.data(), p.Y.data(), done);
            ASSERT_LE(r.UnchangedCount(), before.size());
            ASSERT_TRUE(std::equal(before.begin(), before.begin() + std::ptrdiff_t(r.UnchangedCount()),
                                   r.Kept().begin()));
        });
        EXPECT_EQ(r.Done(), p.Size());
        EXPECT_EQ(r.Kept(), all.Kept());
    }
}

TEST(PixelGrid, GridsThatCannotPlacePointsAreInvalid) {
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
