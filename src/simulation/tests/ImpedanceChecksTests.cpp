// The Kramers-Kronig test and the Mott-Schottky figures, without a graph.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/LuFormat.h"
#include "simulation/KramersKronig.h"
#include "simulation/MottSchottky.h"

using namespace lu::simulation;

namespace {

// 100 Ohm parallel (or in series) to 10 µF at 10 points per decade from 1 MHz down to 10 mHz, stored as
// 32-bit values as the data files hold them.
std::vector<TKkPoint> ParallelRcSweep(int cycle = 0, bool series = false) {
    std::vector<TKkPoint> pts;
    for (int i = 0; i <= 80; ++i) {
        const double f = std::pow(10.0, 6 - i / 10.0);
        const double wrc = 2 * M_PI * f * 100 * 1e-5;
        const double re = series ? 100 : 100 / (1 + wrc * wrc),
                     im = series ? 100 / wrc : 100 * wrc / (1 + wrc * wrc);
        pts.push_back({static_cast<float>(f), static_cast<float>(re), static_cast<float>(im), cycle});
    }
    return pts;
}

} // namespace

TEST(KramersKronig, ParallelRcGivesItsKnownMeanDeviations) {
    TKkResult r;
    ASSERT_TRUE(KramersKronigTransform(ParallelRcSweep(), false, r));
    EXPECT_NEAR(r.DevRe, 4.284, 0.001);
    EXPECT_NEAR(r.DevIm, 0.938, 0.001);
    EXPECT_NEAR(r.DevMod, 0.938, 0.001);
    EXPECT_NEAR(r.DevPhase, 0.0014, 0.0005);
    // a sweep from low to high frequencies gives the same
    std::vector<TKkPoint> rising = ParallelRcSweep();
    std::reverse(rising.begin(), rising.end());
    TKkResult up;
    ASSERT_TRUE(KramersKronigTransform(rising, false, up));
    EXPECT_NEAR(up.DevRe, r.DevRe, 1e-3);
    EXPECT_NEAR(up.DevIm, r.DevIm, 1e-3);
}

TEST(KramersKronig, ZeroImaginaryPointsTwoCyclesAndAdmittance) {
    std::vector<TKkPoint> pts = ParallelRcSweep();
    pts[40].M = 0;
    TKkResult r;
    ASSERT_TRUE(KramersKronigTransform(pts, false, r));
    EXPECT_TRUE(std::isfinite(r.DevIm));
    EXPECT_GT(r.DevIm, 0);
    EXPECT_LT(r.DevIm, 100);

    // two cycles make two segments: each is transformed alone
    std::vector<TKkPoint> two = ParallelRcSweep(1);
    for (TKkPoint p : ParallelRcSweep(2))
        two.push_back(p);
    TKkResult one, both;
    ASSERT_TRUE(KramersKronigTransform(ParallelRcSweep(1), false, one));
    ASSERT_TRUE(KramersKronigTransform(two, false, both));
    EXPECT_NEAR(both.MinusIm[81 + 30], one.MinusIm[30], 1e-9);
    EXPECT_NEAR(both.DevIm, one.DevIm, 1e-9);

    // admittance: a series RC (whose admittance has the shape of a parallel RC impedance) transformed as
    // admittance, given back as impedance close to the data
    TKkResult y;
    const std::vector<TKkPoint> series = ParallelRcSweep(0, true);
    ASSERT_TRUE(KramersKronigTransform(series, true, y));
    EXPECT_NEAR(y.Re[40], series[40].R, 0.05 * series[40].R);
    EXPECT_NEAR(y.MinusIm[40], series[40].M, 0.05 * series[40].M);
    EXPECT_FALSE(KramersKronigTransform({ParallelRcSweep()[0]}, false, y));
}

TEST(MottSchottky, FlatbandPotentialAndDonorDensity) {
    EXPECT_NEAR(ThermalVoltage(25), 0.025693, 1e-6);
    // 1/C² = 1.41e5 (E - 0.5): crossing at 0.5 V
    const auto block = MottSchottkyBlock("1 kHz", 1.41e5, -0.5 * 1.41e5, 10, 25, 1, "SCE");
    ASSERT_EQ(block.size(), 4u);
    EXPECT_EQ(block[0], "Frequency:\t1 kHz");
    EXPECT_EQ(block[1], "Flatband potential:\t0.4743 V vs. SCE");
    EXPECT_EQ(block[2], "Donor density:\t" + lu::foundation::FormatSignificant(1e14, 4, false) + " cm-3");
    EXPECT_EQ(block[3], "");
    EXPECT_EQ(MottSchottkyBlock("1 kHz", 1.41e5, -0.5 * 1.41e5, 10, 25, 0, "")[2], "Donor density:\t?");
    EXPECT_EQ(MottSchottkyBlock("1 kHz", 1.41e5, -0.5 * 1.41e5, 0, 25, 1, "")[1],
              "Flatband potential:\t0.4743 V");
}
