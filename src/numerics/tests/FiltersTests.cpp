// Convolution smoothing and the frequency-domain filters, on closed forms.
#include "numerics/VrMathFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

using namespace lu::numerics;

namespace {

constexpr EDftEngine kFilterEngines[] = {EDftEngine::Direct, EDftEngine::Fftw};

// Sum of sines of unit amplitude at the given bins over n samples of a transform of length L. With
// n = L + 1 both end samples are 0, so there is no trend to remove (a trend passes every filter).
std::vector<float> Tones(int n, int L, std::initializer_list<int> bins) {
    std::vector<float> v(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int b : bins)
            s += std::sin(2 * std::numbers::pi * b * i / L);
        v[i] = static_cast<float>(s);
    }
    return v;
}

double MaxDifference(const TDynArrayOfSingle& out, const std::vector<float>& expected, int count) {
    double d = 0;
    for (int i = 0; i < count; ++i)
        d = std::max(d, std::fabs(static_cast<double>(out[i]) - expected[i]));
    return d;
}

} // namespace

TEST(MathFilters, MovingAverageAndSavitzkyGolay) {
    const std::vector<float> v{1, 2, 4, 8, 16, 32, 64};
    TDynArrayOfSingle out;
    ASSERT_TRUE(MovingAverage(v, 7, 5, out, {}));
    ASSERT_EQ(out.size(), 7u);
    EXPECT_FLOAT_EQ(out[0], (1 + 2 + 4) / 3.0f);
    EXPECT_FLOAT_EQ(out[3], (2 + 4 + 8 + 16 + 32) / 5.0f);
    // Progress: 0 first and 100 last, as a forward step; a callback answering false stops the smoothing.
    std::vector<std::pair<int32_t, int32_t>> calls;
    const TProgressCallback record = [&calls](int32_t userData, int32_t percent) {
        calls.emplace_back(userData, percent);
        return true;
    };
    ASSERT_TRUE(MovingAverage(v, 7, 3, out, record));
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 100}}));
    EXPECT_FALSE(MovingAverage(v, 7, 3, out, [](int32_t, int32_t percent) { return percent == 0; }));
    int32_t half = 0;
    EXPECT_FALSE(OddWindowHalf(v, 7, 4, half));
    EXPECT_FALSE(OddWindowHalf(v, 7, 9, half));
    EXPECT_FALSE(MovingAverage(v, 7, 1, out, {}));

    // An impulse shows the interior kernel of window 5, order 2: (-3, 12, 17, 12, -3) / 35.
    std::vector<float> impulse(11, 0.0f);
    impulse[5] = 1;
    ASSERT_TRUE(SavitzkyGolay(impulse, 11, 5, 2, out, {}));
    const float kernel[5] = {-3 / 35.0f, 12 / 35.0f, 17 / 35.0f, 12 / 35.0f, -3 / 35.0f};
    for (int d = -2; d <= 2; ++d)
        EXPECT_FLOAT_EQ(out[5 + d], kernel[2 - d]) << d;
    // A parabola passes an order-2 smoothing unchanged inside.
    std::vector<float> p(11);
    for (int i = 0; i < 11; ++i)
        p[i] = static_cast<float>(0.5 * i * i - 3 * i + 2);
    ASSERT_TRUE(SavitzkyGolay(p, 11, 5, 2, out, {}));
    for (int i = 2; i < 9; ++i)
        EXPECT_NEAR(out[i], p[i], 1e-5);
    // An order at or above the window fails and leaves no output.
    TDynArrayOfSingle untouched{42};
    EXPECT_FALSE(SavitzkyGolay(p, 11, 5, 5, untouched, {}));
    EXPECT_FALSE(SavitzkyGolay(p, 11, 5, 7, untouched, {}));
    EXPECT_FALSE(SavitzkyGolay(p, 11, 5, 0, untouched, {}));
    EXPECT_EQ(untouched, (TDynArrayOfSingle{42}));
}

TEST(MathFilters, LowPassOnABinKeepsOneBinLess) {
    for (const EDftEngine engine : kFilterEngines) {
        // 1025 samples, dt = 1/1024 s: sin(2 pi 5 t) + 0.5 sin(2 pi 50 t), cutoff 20 Hz exactly on bin 20.
        std::vector<float> v(1025), slow(1025);
        for (int i = 0; i < 1025; ++i) {
            const double t = i / 1024.0;
            slow[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 5 * t));
            v[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 5 * t) +
                                      0.5 * std::sin(2 * std::numbers::pi * 50 * t));
        }
        TDynArrayOfSingle out;
        int32_t L = 0;
        double fs = 0, df = 0, ny = 0;
        ASSERT_TRUE(
            LowPassFilter(v, 1025, kWindowRectangular, 1 / 1024.0, 20, out, L, fs, df, ny, {}, engine));
        EXPECT_EQ(L, 1024);
        EXPECT_EQ(fs, 1024.0);
        EXPECT_EQ(df, 1.0);
        EXPECT_EQ(ny, 512.0);
        EXPECT_LT(MaxDifference(out, slow, 1024), 1e-6);

        // Bin 19 is the last kept: of tones at bins 19 and 20 only the first passes.
        std::vector<float> pair = Tones(1025, 1024, {19, 20});
        ASSERT_TRUE(
            LowPassFilter(pair, 1025, kWindowRectangular, 1 / 1024.0, 20, out, L, fs, df, ny, {}, engine));
        EXPECT_LT(MaxDifference(out, Tones(1024, 1024, {19}), 1024), 1e-5);

        // A straight line passes unchanged: its trend is removed and added back.
        std::vector<float> line(1000);
        for (int i = 0; i < 1000; ++i)
            line[i] = static_cast<float>(3 + 0.25 * i * 0.01);
        const std::vector<float> original = line;
        ASSERT_TRUE(LowPassFilter(line, 1000, kWindowHann, 0.01, 5, out, L, fs, df, ny, {}, engine));
        EXPECT_LT(MaxDifference(out, original, 1000), 1e-5);
        EXPECT_LT(std::fabs(line[999]), 1e-5); // the caller's values stay detrended
    }
}

TEST(MathFilters, BandPassBandStopAndHighPass) {
    for (const EDftEngine engine : kFilterEngines) {
        TDynArrayOfSingle out;
        int32_t L = 0;
        double fs = 0, df = 0, ny = 0;
        // dt L = 1: bin k is k Hz.
        std::vector<float> v = Tones(257, 256, {5, 10, 15});
        ASSERT_TRUE(
            BandPassFilter(v, 257, kWindowRectangular, 1 / 256.0, 10, 10, out, L, fs, df, ny, {}, engine));
        EXPECT_LT(MaxDifference(out, Tones(257, 256, {10}), 256), 1e-5);

        v = Tones(257, 256, {5, 10, 15});
        ASSERT_TRUE(
            BandPassFilter(v, 257, kWindowRectangular, 1 / 256.0, 12, 8, out, L, fs, df, ny, {}, engine));
        EXPECT_LT(MaxDifference(out, Tones(257, 256, {10}), 256), 1e-5);

        v = Tones(257, 256, {5, 10, 15});
        ASSERT_TRUE(
            BandStopFilter(v, 257, kWindowRectangular, 1 / 256.0, 8.5, 11.5, out, L, fs, df, ny, {}, engine));
        EXPECT_LT(MaxDifference(out, Tones(257, 256, {5, 15}), 256), 1e-5);

        v = Tones(257, 256, {5, 100});
        ASSERT_TRUE(
            HighPassFilter(v, 257, kWindowRectangular, 1 / 256.0, 50, out, L, fs, df, ny, {}, engine));
        EXPECT_LT(MaxDifference(out, Tones(257, 256, {100}), 256), 1e-5);
    }
}

TEST(MathFilters, RefusedLimits) {
    std::vector<float> v(256, 1.0f);
    TDynArrayOfSingle out;
    int32_t L = 0;
    double fs = 0, df = 0, ny = 0;
    // Low-pass cutoff index 0 and high-pass k = H - 1 would divide by zero.
    EXPECT_FALSE(LowPassFilter(v, 256, kWindowHann, 1 / 256.0, 0.5, out, L, fs, df, ny, {}));
    EXPECT_FALSE(LowPassFilter(v, 256, kWindowHann, 1 / 256.0, 1, out, L, fs, df, ny, {}));
    EXPECT_FALSE(HighPassFilter(v, 256, kWindowHann, 1 / 256.0, 127, out, L, fs, df, ny, {}));
    EXPECT_TRUE(HighPassFilter(v, 256, kWindowHann, 1 / 256.0, 100, out, L, fs, df, ny, {}));
    EXPECT_FALSE(LowPassFilter(v, 2, kWindowHann, 1 / 256.0, 10, out, L, fs, df, ny, {}));
    EXPECT_FALSE(LowPassFilter(v, 256, kWindowHann, 0, 10, out, L, fs, df, ny, {}));
    EXPECT_FALSE(
        LowPassFilter(v, 257, kWindowHann, 1 / 256.0, 10, out, L, fs, df, ny, {})); // n beyond values
    EXPECT_FALSE(BandPassFilter(v, 256, kWindowHann, 1 / 256.0, -1, 10, out, L, fs, df, ny, {}));
    EXPECT_FALSE(BandStopFilter({}, 256, kWindowHann, 1 / 256.0, 1, 10, out, L, fs, df, ny, {}));
    // A band starting at 0 Hz, or reaching past the Nyquist frequency, stays inside the bins.
    EXPECT_TRUE(BandStopFilter(v, 256, kWindowHann, 1 / 256.0, 0, 1e9, out, L, fs, df, ny, {}));
    EXPECT_TRUE(BandPassFilter(v, 256, kWindowHann, 1 / 256.0, 0, 0, out, L, fs, df, ny, {}));
}
