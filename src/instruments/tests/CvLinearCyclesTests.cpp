#include "instruments/CvLinearCycles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lu::instruments;

namespace {

// A triangular sweep: from `start` to `first` vertex, to `second` vertex, back to `start`, repeated;
// one point every 10 mV, 10 ms apart.
std::vector<float> Sweep(float start, float first, float second, int cycles) {
    std::vector<float> e;
    const float step = 0.01f;
    auto go = [&](float from, float to) {
        const int n = static_cast<int>(std::lround(std::fabs(to - from) / step));
        const int k0 = static_cast<int>(std::lround(from / step));
        const int dir = to > from ? 1 : -1;
        for (int i = 1; i <= n; ++i)
            e.push_back(static_cast<float>(k0 + dir * i) / 100.0f);
    };
    e.push_back(start);
    for (int c = 0; c < cycles; ++c) {
        go(start, first);
        go(first, second);
        go(second, start);
    }
    return e;
}

std::vector<TRecordedPoint> Feed(TCycleDetectionCVA& d, const std::vector<float>& e, double t0 = 0,
                                 double dt = 0.01) {
    std::vector<TRecordedPoint> out;
    for (size_t i = 0; i < e.size(); ++i) {
        auto p = std::make_unique<TRecordedPoint>();
        p->Time_s = t0 + dt * static_cast<double>(i);
        p->Ewe_V = e[i];
        p->Words = {static_cast<uint32_t>(i)};
        d.AddPoint(std::move(p), false);
        for (auto& q : d.GetPoints())
            out.push_back(*q);
        d.GetPoints().clear();
    }
    return out;
}

TEST(CvLinearCycles, CrossingRuleCountsAtTheStartPotential) {
    TCycleDetectionCVA d(2);
    const auto e = Sweep(0.0f, 1.0f, -1.0f, 3);
    const auto out = Feed(d, e);
    ASSERT_EQ(out.size(), e.size()); // every point passed on at once
    EXPECT_EQ(d.BoundaryRule(), TCycleDetectionCVA::EBoundaryRule::Crossing);
    EXPECT_GT(d.FirstTurnPotential(), 0.7f); // seen ~20 points after the 1 V vertex
    EXPECT_LT(d.SecondTurnPotential(), -0.7f);
    // The cycle number rises by one where the rising potential crosses 0 V after the second turn.
    int changes = 0;
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_GE(out[i].CycleNumber, out[i - 1].CycleNumber);
        if (out[i].CycleNumber != out[i - 1].CycleNumber) {
            ++changes;
            EXPECT_EQ(out[i].CycleNumber, out[i - 1].CycleNumber + 1);
            // The point exactly on 0 V keeps its number; the next one starts the new cycle.
            EXPECT_EQ(out[i - 1].Ewe_V, 0.0f) << i;
        }
        EXPECT_EQ(out[i].Words[0], i); // the rest of the point is carried unchanged, in order
    }
    EXPECT_EQ(changes, 2);
    // The sweep's last point lies exactly on 0 V: it ends the third cycle, for the points to come.
    EXPECT_EQ(d.CycleNumber(), 3);
}

// A fast sweep (10 us a point) late in a long experiment: the times' common offset must not drown the
// window's slope (its spread of times is 4e-4 s against 1e4 s).
TEST(CvLinearCycles, AFastSweepHoursIntoTheExperimentIsNumberedAsAtItsStart) {
    const auto e = Sweep(0.0f, 1.0f, -1.0f, 3);
    TCycleDetectionCVA early(2), late(2);
    const auto a = Feed(early, e, 0, 1e-5);
    const auto b = Feed(late, e, 1e4, 1e-5);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(early.CycleNumber(), 3);
    EXPECT_EQ(late.CycleNumber(), 3);
    EXPECT_EQ(late.BoundaryRule(), TCycleDetectionCVA::EBoundaryRule::Crossing);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(b[i].CycleNumber, a[i].CycleNumber) << i;
}

TEST(CvLinearCycles, TurningRuleWhenStartingAtAVertex) {
    TCycleDetectionCVA d(2);
    const auto e = Sweep(-1.0f, 1.0f, -1.0f, 3);
    const auto out = Feed(d, e);
    EXPECT_EQ(d.BoundaryRule(), TCycleDetectionCVA::EBoundaryRule::Turning);
    EXPECT_EQ(d.CycleNumber(), 2); // turns at 1, -1 | 1, -1 | 1, (the last -1 is never seen)
    int changes = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].CycleNumber != out[i - 1].CycleNumber) ++changes;
    EXPECT_EQ(changes, 2);
}

TEST(CvLinearCycles, FirstFortyPointsAreCycleZeroAndResetStartsOver) {
    TCycleDetectionCVA d(2);
    std::vector<float> zigzag;
    for (int i = 0; i < 40; ++i)
        zigzag.push_back(i % 2 ? 1.0f : -1.0f);
    auto out = Feed(d, zigzag);
    ASSERT_EQ(out.size(), 40u);
    for (const auto& p : out)
        EXPECT_EQ(p.CycleNumber, 0);
    EXPECT_EQ(d.TurnCount(), 0);
    d.Reset();
    EXPECT_EQ(d.StartPotential(), TCycleDetectionCVA::kUnset);
    EXPECT_TRUE(d.GetPoints().empty());
}

TEST(CvLinearCycles, AStrictCrossingStampsTheNewestPoint) {
    TCycleDetectionCVA d(2);
    // Start at 0 V, then a grid offset by 5 mV, so no later point lies on the start potential.
    std::vector<float> e{0.0f};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k <= 100; ++k)
            e.push_back((static_cast<float>(k) + 0.5f) / 100.0f);
        for (int k = 99; k >= -100; --k)
            e.push_back((static_cast<float>(k) + 0.5f) / 100.0f);
        for (int k = -99; k < 0; ++k)
            e.push_back((static_cast<float>(k) + 0.5f) / 100.0f);
    }
    const auto out = Feed(d, e);
    EXPECT_EQ(d.BoundaryRule(), TCycleDetectionCVA::EBoundaryRule::Crossing);
    int changes = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i].CycleNumber != out[i - 1].CycleNumber) {
            ++changes;
            EXPECT_LT(out[i - 1].Ewe_V, 0.0f); // the first point past 0 V starts the new cycle
            EXPECT_GT(out[i].Ewe_V, 0.0f);
        }
    EXPECT_EQ(changes, 2);
}

} // namespace
