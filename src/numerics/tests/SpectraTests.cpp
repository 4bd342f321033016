// Windows, Fourier sums, the transform and its inverse (direct sums and FFTW) and autoregressive spectra.
#include "numerics/VrMathSpectra.h"
#include "numerics/VrRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace lu::numerics;

namespace {

// The tests that loop over this table put the same demands on both engines.
constexpr EDftEngine kSpectraEngines[] = {EDftEngine::Direct, EDftEngine::Fftw};

// n values 2 u - 1 as 32-bit floats, as reference_values.py builds them.
std::vector<float> SpectraRandomVector(uint32_t seed, int n) {
    // The values are rounded to 32 bits here, so references have to be computed from the rounded
    // floats and not from the doubles behind them.
    TRandomGenerator g(seed);
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<float>(2 * g.Next() - 1));
    return v;
}

// A clock that moves on by 300 ms each time it is read.
struct TSteppingClock {
    // The function made by Clock() keeps a pointer to this object, so the object must outlive it,
    // and copies of the function advance the same time.
    std::chrono::steady_clock::time_point Now{};
    TProgressClock Clock() {
        return [this] { return Now += std::chrono::milliseconds(300); };
    }
};

} // namespace

TEST(MathSpectra, WindowValues) {
    // Type 6 lies one past Welch, the last named window, and still has to give 1 at the centre and
    // 0 outside.
    for (uint8_t type = 0; type <= 6; ++type) {
        EXPECT_DOUBLE_EQ(WindowValue(type, false, 0), 1.0) << int(type);
        EXPECT_EQ(WindowValue(type, false, 1.5), 0.0);
        EXPECT_EQ(WindowValue(type, true, -1.01), 0.0);
        // NaN counts as outside the window and must not spread into the data.
        EXPECT_EQ(WindowValue(type, false, std::numeric_limits<double>::quiet_NaN()), 0.0);
    }
    // The end itself belongs to the window: the rectangular one is still 1 at exactly 1. Hamming
    // does not reach 0 there, as 0.54 - 0.46 = 0.08.
    EXPECT_EQ(WindowValue(kWindowRectangular, false, 1), 1.0);
    EXPECT_EQ(WindowValue(kWindowTriangular, false, 1), 0.0);
    EXPECT_NEAR(WindowValue(kWindowHann, false, 1), 0.0, 1e-16);
    EXPECT_NEAR(WindowValue(kWindowHamming, false, 1), 0.08, 1e-16);
    EXPECT_NEAR(WindowValue(kWindowBlackman, false, -1), 0.0, 1e-16);
    EXPECT_EQ(WindowValue(kWindowWelch, false, 1), 0.0);
    EXPECT_NEAR(WindowValue(kWindowHann, false, 0.5), 0.5, 1e-16);

    // The flag scales a window by 1 over its root mean square, which makes up for the power it
    // removes. The mean square is 1/3 for the triangle, giving sqrt(3), and 8/15 for Welch, giving
    // sqrt(1.875).
    const double factors[] = {
        1, std::sqrt(3.0), std::sqrt(2.667), std::sqrt(2.516), std::sqrt(3.283), std::sqrt(1.875)};
    for (uint8_t type = 0; type <= 5; ++type)
        EXPECT_DOUBLE_EQ(WindowValue(type, true, 0.25), WindowValue(type, false, 0.25) * factors[type]);

    EXPECT_EQ(WindowAt(kWindowTriangular, false, 5, 0, 10), 1.0);
    EXPECT_EQ(WindowAt(kWindowTriangular, false, 5, 10, 10), 0.0);
    std::vector<float> v{2, 2, 2, 2, 2};
    // The window spans indices 0 to 4 with its centre at 2, so the factors are 0, 0.5, 1, 0.5, 0
    // on values of 2.
    ApplyWindow(v, 0, 4, 1, kWindowTriangular, false);
    EXPECT_EQ(v, (std::vector<float>{0, 1, 2, 1, 0}));
}

TEST(MathSpectra, DftLengthRuleAndNumpyReference) {
    for (const EDftEngine engine : kSpectraEngines) {
        DVector re, im;
        int32_t L = 0;
        const std::vector<float> five{1, 2, 3, 4, 5};
        ASSERT_TRUE(Dft(five, 5, re, im, L, 1, {}, engine));
        // An odd count loses its last value, so five become four and the 5 does not enter the mean
        // in bin 0. The forward transform is the one that divides by the length.
        EXPECT_EQ(L, 4);
        EXPECT_DOUBLE_EQ(re[0], 2.5); // (1 + 2 + 3 + 4) / 4
        EXPECT_FALSE(Dft(five, 3, re, im, L, 1, {}, engine));
        EXPECT_FALSE(Dft(five, 6, re, im, L, 1, {}, engine)); // n beyond the values

        // numpy: fft(v[:16]) / 16 of 17 random values (reference_values.py).
        const std::vector<float> v = SpectraRandomVector(77, 17);
        // 17 values leave 16 for the same reason, which matches the 16 that numpy was given.
        ASSERT_TRUE(Dft(v, 17, re, im, L, 1, {}, engine));
        ASSERT_EQ(L, 16);
        const double ref[9][2] = {{-0.028730339836329222, 0},
                                  {-0.026651517371994699, -0.083276681979657499},
                                  {-0.018828394282189118, -0.10969042070936065},
                                  {-0.03473205573569936, 0.077710930132825928},
                                  {0.18664229824207723, -0.17404406215064228},
                                  {0.080759862600271612, -0.065949606526515853},
                                  {-0.094890644848766817, -0.059000116221417001},
                                  {-0.054631042687326908, 0.069488548603909198},
                                  {-0.21409602183848619, 0}};
        // The largest bin is k = 4 with a modulus of about 0.255. A tolerance relative to each bin
        // would be too strict for small ones, whose rounding error comes from the whole sum.
        const double tol = 1e-12 * 0.26; // relative to the largest bin
        for (int k = 0; k < 16; ++k) {
            // The input is real, so bin 16 - k is the conjugate of bin k and the table needs just
            // bins 0 to 8. For k = 10 it is row 6 with the imaginary part negated.
            const int m = k <= 8 ? k : 16 - k;
            const double sign = k <= 8 ? 1 : -1;
            EXPECT_NEAR(re[k], ref[m][0], tol) << k;
            EXPECT_NEAR(im[k], sign * ref[m][1], tol) << k;
        }
        // The inverse is not divided: it gives the 16 values back, to their 32 bits.
        TDynArrayOfSingle back;
        ASSERT_TRUE(InverseDft(re, im, 16, back, L, 2, {}, engine));
        EXPECT_EQ(L, 16);
        // Exact equality is fair here: the error of the double sums is far below half a step of a
        // 32-bit float, so rounding gives back the same value.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(back[i], v[i]) << i;
        EXPECT_FALSE(InverseDft(re, im, 3, back, L, 2, {}, engine));
    }
}

TEST(MathSpectra, DirectSumsEqualFftw) {
    // An odd count: the last value is left out.
    const std::vector<float> v = SpectraRandomVector(5, 4097);
    DVector re1, im1, re2, im2;
    int32_t L1 = 0, L2 = 0;
    // Both engines get 4097 values and must agree on the length 4096 before their bins are
    // compared.
    ASSERT_TRUE(Dft(v, 4097, re1, im1, L1, 1, {}, EDftEngine::Direct));
    ASSERT_TRUE(Dft(v, 4097, re2, im2, L2, 1, {}, EDftEngine::Fftw));
    ASSERT_EQ(L1, 4096);
    ASSERT_EQ(L2, 4096);
    // The largest difference over all bins is set against the largest component, since rounding
    // errors scale with the whole sum and not with a single bin.
    double largest = 0, diff = 0;
    for (int k = 0; k < L1; ++k) {
        largest = std::max({largest, std::fabs(re1[k]), std::fabs(im1[k])});
        diff = std::max({diff, std::fabs(re1[k] - re2[k]), std::fabs(im1[k] - im2[k])});
    }
    EXPECT_LT(diff, 1e-12 * largest);
    TDynArrayOfSingle a, b;
    ASSERT_TRUE(InverseDft(re1, im1, L1, a, L1, 2, {}, EDftEngine::Direct));
    ASSERT_TRUE(InverseDft(re1, im1, L1, b, L2, 2, {}, EDftEngine::Fftw));
    // A stride of 97 checks 43 of the 4096 values, at even and odd indices alike.
    for (int i = 0; i < L1; i += 97) {
        EXPECT_EQ(a[i], v[i]);
        EXPECT_EQ(b[i], v[i]);
    }
}

TEST(MathSpectra, ProgressOncePerSecondAndStop) {
    const std::vector<float> v = SpectraRandomVector(3, 512);
    DVector re, im;
    int32_t L = 0;
    TSteppingClock clock;
    std::vector<int> reports;
    // The callback gets back the user data passed to Dft, here 1, and returning true lets the
    // transform go on.
    const TProgressCallback record = [&reports](int32_t userData, int32_t percent) {
        EXPECT_EQ(userData, 1);
        reports.push_back(percent);
        return true;
    };
    // 511 x 512 inner steps, the clock read every 4096 of them and moving 300 ms a read: a report every
    // fourth read at most.
    ASSERT_TRUE(Dft(v, 512, re, im, L, 1, record, EDftEngine::Direct, clock.Clock()));
    ASSERT_GE(reports.size(), 4u);
    // The first report is 0 and the last is 100, whatever the clock says.
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    // Four reads move the clock by 1200 ms, the first multiple of 300 ms to pass one second. At
    // most 64 reads thus give 16 reports, and the 0 and 100 reports add 2.
    EXPECT_LE(reports.size(), 2 + 64 / 4u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    // A callback that answers false stops the transform, in the middle or at the end.
    int calls = 0;
    // The first call answers true and the second false. Exactly two calls show that the callback
    // is not asked again after it refuses.
    const TProgressCallback stopSecond = [&calls](int32_t, int32_t) { return ++calls < 2; };
    EXPECT_FALSE(Dft(v, 512, re, im, L, 1, stopSecond, EDftEngine::Direct, clock.Clock()));
    EXPECT_EQ(calls, 2);
    for (const EDftEngine engine : kSpectraEngines) {
        calls = 0;
        const TProgressCallback stopAt100 = [&calls](int32_t, int32_t percent) {
            ++calls;
            return percent < 100;
        };
        // With 16 values the direct sums are too short for a clock read, so the two calls are 0
        // and 100. A refusal at 100 still makes the result false, although the sums are done by
        // then.
        EXPECT_FALSE(Dft(v, 16, re, im, L, 1, stopAt100, engine));
        EXPECT_EQ(calls, 2);
        // This one refuses the very first report.
        const TProgressCallback stopAt0 = [](int32_t, int32_t) { return false; };
        TDynArrayOfSingle out;
        EXPECT_FALSE(InverseDft(re, im, 16, out, L, 2, stopAt0, engine));
    }
}

TEST(MathSpectra, FourierSumsAndAmplitudeSpectrum) {
    // cos(2 pi 4 t) over 64 samples of dt = 1/64: cosine component 0.5, sine component 0.
    std::vector<float> v(64);
    // The 64 samples cover one second, so 4 is a whole number of periods. The cosine sum is then
    // the mean of cos^2, which is 0.5, and the sine sum cancels.
    for (int i = 0; i < 64; ++i)
        v[i] = static_cast<float>(std::cos(2 * std::numbers::pi * 4 * i / 64.0));
    double c = 9, s = 9;
    ASSERT_TRUE(FourierAt(v, 64, 1 / 64.0, 4, c, s));
    EXPECT_NEAR(c, 0.5, 1e-7);
    EXPECT_NEAR(s, 0, 1e-7);
    // A count of 0 is refused, and the old 0.5 in c is replaced by 0.
    EXPECT_FALSE(FourierAt(v, 0, 1 / 64.0, 4, c, s));
    EXPECT_EQ(c, 0.0);

    DVector cs, sn, amp;
    const std::vector<double> freqs{3, 4};
    // At frequency 3 the samples are orthogonal to both the sine and the cosine, so the amplitude
    // vanishes; at 4 it is the root of 0.5^2 + 0^2.
    ASSERT_TRUE(SpectrumAt(v, 64, 1 / 64.0, freqs, cs, sn, amp, 2));
    EXPECT_NEAR(amp[0], 0, 1e-7);
    EXPECT_NEAR(amp[1], 0.5, 1e-7);
    // A sample step of 0 is refused, and so are counts larger than the vectors behind them.
    EXPECT_FALSE(SpectrumAt(v, 64, 0, freqs, cs, sn, amp, 2));
    EXPECT_FALSE(SpectrumAt(v, 64, 1 / 64.0, freqs, cs, sn, amp, 3)); // more frequencies than given
    EXPECT_FALSE(SpectrumAt(v, 65, 1 / 64.0, freqs, cs, sn, amp, 2));

    for (const EDftEngine engine : kSpectraEngines) {
        DVector a;
        double df = 0;
        int32_t L = 0;
        ASSERT_TRUE(AmplitudeSpectrum(v, 64, a, 1 / 64.0, df, L, engine));
        EXPECT_EQ(L, 64);
        // The bin spacing is 1 / (64 * 1/64) = 1, so bin 4 is frequency 4. Its mirror image is bin
        // 64 - 4 = 60, and each of the two carries 0.5.
        EXPECT_EQ(df, 1.0);
        EXPECT_NEAR(a[4], 0.5, 1e-7);
        EXPECT_NEAR(a[60], 0.5, 1e-7);
        EXPECT_NEAR(a[5], 0, 1e-7);
    }
}

TEST(MathSpectra, LevinsonAutoregression) {
    DVector a;
    double E = 0;
    const std::vector<float> w = SpectraRandomVector(99, 64);
    // The order must be at least 1 and below the number of values: 0 and 64 both fail for 64
    // values, and so does an empty series.
    EXPECT_FALSE(LevinsonAr(w, 64, a, 0, E));
    EXPECT_FALSE(LevinsonAr(w, 64, a, 64, E));
    EXPECT_FALSE(LevinsonAr(w, 0, a, 1, E));

    // scipy solve_toeplitz on the same unbiased autocorrelations (reference_values.py).
    ASSERT_TRUE(LevinsonAr(w, 64, a, 4, E));
    const double ref[4] = {-0.084020972975826322, -0.061320894864678496, -0.27322925474163584,
                           0.2123669254969946};
    // a[0] is the fixed leading 1 of the prediction error filter, so the fitted coefficients start
    // at a[1] and the reference is shifted by one.
    EXPECT_EQ(a[0], 1.0);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(a[k + 1], ref[k], 1e-10) << k;
    EXPECT_GT(E, 0);

    // x[k] = 0.8 x[k-1] + noise.
    TRandomGenerator g(11);
    std::vector<float> x(10000);
    double prev = 0;
    for (float& xi : x) {
        // Subtracting 0.5 centres the noise. prev stays a double, so rounding to float affects the
        // stored sample and not the recursion.
        prev = 0.8 * prev + (g.Next() - 0.5);
        xi = static_cast<float>(prev);
    }
    ASSERT_TRUE(LevinsonAr(x, 10000, a, 1, E));
    // The sign is reversed because the model is x[k] + a1 x[k-1] = noise. With 10000 values the
    // spread of the estimate is about sqrt((1 - 0.64) / 10000) = 0.006, well inside 0.05.
    EXPECT_NEAR(a[1], -0.8, 0.05);

    // AR(1) density closed form dt E / |1 + a1 e^(-j w)|^2, and its square roots through ArSpectrum.
    double density = 0;
    // The angle is 2 pi f dt = 2 pi * 1.25 * 0.1. ArPowerAt uses the a and E fitted just above, so
    // it has to run before ArSpectrum replaces them.
    ASSERT_TRUE(ArPowerAt(x, 10000, a, 0.1, 1, E, 1.25, density)); // w = pi / 4
    const double wq = std::numbers::pi / 4;
    EXPECT_NEAR(density, 0.1 * E / (std::pow(1 + a[1] * std::cos(wq), 2) + std::pow(a[1] * std::sin(wq), 2)),
                1e-12);
    DVector amps;
    const std::vector<double> freqs{0, 1.25, 5};
    // ArSpectrum fits the coefficients itself and writes them to a and E. The last frequency, 5,
    // is the highest that a step of 0.1 can resolve.
    ASSERT_TRUE(ArSpectrum(x, 10000, a, 0.1, 2, E, freqs, amps, 3));
    EXPECT_EQ(amps.size(), 3u);
    EXPECT_GT(amps[0], amps[2]); // a low-pass process
    // Order 1 is refused here although LevinsonAr accepts it.
    EXPECT_FALSE(ArSpectrum(x, 10000, a, 0.1, 1, E, freqs, amps, 3));
    EXPECT_FALSE(ArSpectrum(x, 10000, a, 0.1, 2, E, freqs, amps, 4));
}

// numpy's symmetric windows, numpy Fourier sums off the bins and the AR(4) amplitude spectrum from scipy's
// Toeplitz solution (reference_values.py).
TEST(MathSpectra, WindowsFourierSumsAndArSpectrumAgreeWithNumpy) {
    // Each row samples one window at -1, -0.75, ..., 1. The rows start with the triangular window,
    // so type t is found at index t - 1.
    const std::vector<std::vector<double>> windows{
        {0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25, 0},
        {0, 0.146446609, 0.5, 0.853553391, 1, 0.853553391, 0.5, 0.146446609, 0},
        {0.08, 0.214730881, 0.54, 0.865269119, 1, 0.865269119, 0.54, 0.214730881, 0.08},
        {0, 0.0664466094, 0.34, 0.773553391, 1, 0.773553391, 0.34, 0.0664466094, 0},
        {0, 0.4375, 0.75, 0.9375, 1, 0.9375, 0.75, 0.4375, 0}};
    for (uint8_t type = kWindowTriangular; type <= kWindowWelch; ++type) {
        std::vector<float> v(9, 2.0f);
        // The data are twos, so the expected values are doubled. The tolerance of 2e-7 leaves room
        // for rounding to 32 bits.
        ApplyWindow(v, 0, 8, 1, type, false);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(v[i], 2 * windows[type - 1][i], 2e-7) << int(type) << " " << i;
    }

    const std::vector<float> w = SpectraRandomVector(99, 64);
    // 64 samples of 0.01 last 0.64, so the bins lie 1.5625 apart and none of these frequencies
    // falls on one.
    const std::vector<double> freqs{0.3, 7.77, 31.4, 49.99};
    const double sums[4][3] = {{0.069897184402525264, 0.021201440169131846, 0.073041888342552444},
                               {-0.021243865885345676, -0.038910937051945815, 0.044332413198641056},
                               {-0.042695528638046716, -0.0083503654840664659, 0.043504445398140128},
                               {0.062635963361982155, -0.00080485197131812075, 0.062641134192951087}};
    DVector cs, sn, amp;
    ASSERT_TRUE(SpectrumAt(w, 64, 0.01, freqs, cs, sn, amp, 4));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(cs[k], sums[k][0], 1e-14) << k;
        EXPECT_NEAR(sn[k], sums[k][1], 1e-14) << k;
        EXPECT_NEAR(amp[k], sums[k][2], 1e-14) << k;
    }

    DVector a, amps;
    double E = 0;
    // The last frequency, 50, is 1 / (2 * 0.01), the upper limit for this step.
    const std::vector<double> arFreqs{0, 12.5, 25, 40, 50};
    const double arAmps[] = {0.070470908571632504, 0.057466074580156831, 0.043442606195047896,
                             0.06376164420786519, 0.037087880542090258};
    // a goes in empty and comes back with the fitted coefficients, so no call to LevinsonAr is
    // needed first.
    ASSERT_TRUE(ArSpectrum(w, 64, a, 0.01, 4, E, arFreqs, amps, 5));
    EXPECT_NEAR(E, 0.31292289414613961, 1e-12);
    // The amplitude is sqrt(dt E) over the modulus of the filter. At frequency 0 the filter is the
    // sum of the coefficients, about 0.7938, and sqrt(0.01 * 0.31292) = 0.05594, which gives
    // 0.07047. At 50 the odd coefficients change sign, the sum is about 1.5083 and the amplitude
    // 0.03709.
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(amps[k], arAmps[k], 1e-12) << k;
}
