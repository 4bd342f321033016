#include <gtest/gtest.h>

#include <cmath>

#include "analysis/FourierTool.h"
#include "analysis/NoiseAnalysis.h"
#include "analysis/math/VrRandom.h"

using namespace lu::analysis;
using lu::analysis::TENASettings;

namespace {

// K regularly sampled points (0.1 s) of noisy Ewe and current (mA) on a slow drift.
TNoiseInput NoisyRecord(int k, double drift = 0) {
    TRandomGenerator g(5);
    TNoiseInput in;
    for (int i = 0; i < k; ++i) {
        in.Time.push_back(static_cast<float>(0.1 * i));
        in.Ewe.push_back(static_cast<float>(-0.25 + 0.002 * (g.Next() - 0.5) + drift * i));
        in.I.push_back(static_cast<float>(0.01 + 0.0004 * (g.Next() - 0.5) - drift * i));
    }
    return in;
}

TENASettings NoiseMethod(int method) {
    TENASettings s;
    s.Method = method;
    return s;
}

} // namespace

TEST(NoiseAnalysis, PsdWithDftOnARectangleWindowFollowsParseval) {
    const int k = 400;
    TNoiseInput a = NoisyRecord(k), b = NoisyRecord(k);
    const TNoiseResult sd = AnalyseNoise(a, NoiseMethod(kNoiseStdDev));
    const TNoiseResult psd = AnalyseNoise(b, NoiseMethod(kNoisePsdDft));
    const double shrink = std::sqrt((k - 1.0) / k);
    EXPECT_NEAR(psd.SigmaEwe, sd.SigmaEwe * shrink, 1e-6);
    EXPECT_NEAR(psd.SigmaI, sd.SigmaI * shrink, 1e-6);
    EXPECT_NEAR(psd.Rn, sd.Rn, 1e-5 * sd.Rn) << "32-bit samples";
    EXPECT_NEAR(sd.MeanEwe, -0.25, 1e-3);
    EXPECT_NEAR(sd.MeanI, 0.01, 1e-3);
    EXPECT_EQ(psd.Half, k / 2);
    EXPECT_NEAR(psd.Freq[1], 1 / (0.1 * k), 1e-4);
    // An odd count transforms one point fewer.
    TNoiseInput odd = NoisyRecord(k + 1);
    EXPECT_EQ(AnalyseNoise(odd, NoiseMethod(kNoisePsdDft)).Half, k / 2);
}

TEST(NoiseAnalysis, ElevenPointsAreTheFewestAndMemWritesHalfItsSpectrum) {
    TNoiseInput ten = NoisyRecord(10), eleven = NoisyRecord(11), many = NoisyRecord(300);
    try {
        AnalyseNoise(ten, NoiseMethod(kNoiseStdDev));
        ADD_FAILURE();
    } catch (const TSpectrumError& e) {
        EXPECT_STREQ(e.what(), "The number of selected points must be greater then 10 !");
    }
    EXPECT_GT(AnalyseNoise(eleven, NoiseMethod(kNoiseStdDev)).Rn, 0);
    const TNoiseResult mem = AnalyseNoise(many, NoiseMethod(kNoisePsdMem));
    EXPECT_EQ(mem.Half, 128);
    ASSERT_EQ(mem.Freq.size(), 256u);
    EXPECT_NEAR(mem.Freq.back(), 5.0, 1e-3) << "up to the Nyquist frequency";
    EXPECT_GT(mem.SigmaEwe, 0);
    EXPECT_GT(mem.SigmaI, 0);
}

TEST(NoiseAnalysis, TrendRemovalLeavesTheResidualsAndTheirAverages) {
    TNoiseInput plain = NoisyRecord(200), drifting = NoisyRecord(200, 1e-4);
    const TNoiseResult base = AnalyseNoise(plain, NoiseMethod(kNoiseStdDev));
    TENASettings s = NoiseMethod(kNoiseStdDev);
    s.EweTrendCorr = kNoiseTrendLinear;
    s.ITrendCorr = kNoiseTrendParabola;
    const TNoiseResult r = AnalyseNoise(drifting, s);
    EXPECT_TRUE(r.EweDetrended);
    EXPECT_TRUE(r.IDetrended);
    EXPECT_NEAR(r.MeanEwe, 0, 1e-6) << "the averages of the detrended signals";
    EXPECT_NEAR(r.MeanI, 0, 1e-6);
    EXPECT_NEAR(r.SigmaEwe, base.SigmaEwe, 0.05 * base.SigmaEwe);
    ASSERT_EQ(r.EweTrend.size(), 200u);
    EXPECT_NEAR(r.EweTrend[199] - r.EweTrend[0], 199 * 1e-4, 5e-4);
    std::vector<float> t{0, 1}, v{1, 2}, trend;
    EXPECT_FALSE(DetrendSeries(kNoiseTrendNone, t, v, trend));
    EXPECT_EQ(v[1], 2);
}
