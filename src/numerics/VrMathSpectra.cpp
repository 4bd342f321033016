/*
 * Turns evenly sampled measured values into spectra, and spectra back into values, by three
 * routes: weighted sums at freely chosen frequencies, a discrete Fourier transform over the whole
 * record, and an autoregressive model fitted to the autocorrelations. The transforms check their
 * arguments, cut the length to an even number, then hand over to a direct quadratic sum or to
 * FFTW. The FFTW route shares a plan cache under one mutex, while the inverse also reuses work
 * arrays that belong to the calling thread. Only the direct sums report progress or can be stopped
 * midway. Results are tested for finite values before success is returned, so outputs may already
 * be written when a call fails.
 */
#include "numerics/VrMathSpectra.h"

#include "numerics/VrMathStats.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace lu::numerics {

namespace {

constexpr long double kTwoPi = 2 * std::numbers::pi_v<long double>;

// Each squared factor times the mean square of its window over [-1, 1] gives about 1, so weighting
// keeps the mean power of a steady signal. For Hann the mean square is 0.25 + 0.125 = 0.375, and
// 2.667 * 0.375 = 1.
double EnergyFactor(uint8_t type) {
    static const double factors[] = {
        1, std::sqrt(3.0), std::sqrt(2.667), std::sqrt(2.516), std::sqrt(3.283), std::sqrt(1.875)};
    // The test guards the table index, and types beyond the last one get the rectangle's factor.
    return type <= kWindowWelch ? factors[type] : 1;
}

// The transform length of n values: n, or n - 1 when n is odd.
int32_t TransformLength(int32_t n) {
    return n % 2 != 0 ? n - 1 : n;
}

// How many inner steps pass between two looks at the clock.
constexpr int32_t kClockStride = 4096;

// cos and sin of 2 pi m / L for m = 0 .. L-1: the direct sums index them by (i j mod L).
struct TTwiddles {
    std::vector<double> Cos, Sin;
    explicit TTwiddles(int32_t L) : Cos(static_cast<size_t>(L)), Sin(static_cast<size_t>(L)) {
        for (int32_t m = 0; m < L; ++m) {
            // Each angle is formed from m itself in extended precision, not by repeated rotation,
            // so rounding errors do not build up along the table.
            const long double a = kTwoPi * m / L;
            Cos[m] = static_cast<double>(std::cos(a));
            Sin[m] = static_cast<double>(std::sin(a));
        }
    }
};

// FFTW's planner is not thread-safe; executing a plan is, also on other arrays of the same alignment
// (fftw_malloc's).
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

// Memory from fftw_malloc must go back through fftw_free; the default deleter of unique_ptr would
// call delete[] on it.
struct TFftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
template <typename T> using TFftwBuffer = std::unique_ptr<T[], TFftwFree>;
// The elements are uninitialised, and a failed allocation gives an empty pointer instead of an
// exception, so callers test the result before use.
template <typename T> TFftwBuffer<T> FftwAlloc(size_t count) {
    return TFftwBuffer<T>(static_cast<T*>(fftw_malloc(sizeof(T) * count)));
}

// Work arrays of the fast transforms, one set per thread, grown to the largest length met and kept: a fresh
// allocation of a long transform costs more in page faults than the transform itself.
class TFftwWork {
public:
    double* Real(size_t n) { return Grow(RealBuf, RealSize, n); }
    fftw_complex* Cplx(size_t n) { return Grow(CplxBuf, CplxSize, n); }

private:
    // Growing discards the old contents, and a pointer handed out earlier dies with the old
    // buffer. Real and complex arrays are separate, so asking for one leaves a pointer to the
    // other valid.
    template <typename T> static T* Grow(TFftwBuffer<T>& buf, size_t& size, size_t n) {
        if (!buf || size < n) {
            buf = FftwAlloc<T>(n);
            // After a failed allocation the size returns to 0, in step with the empty buffer, and
            // the next request tries again.
            size = buf ? n : 0;
        }
        return buf.get();
    }
    TFftwBuffer<double> RealBuf;
    TFftwBuffer<fftw_complex> CplxBuf;
    size_t RealSize = 0, CplxSize = 0;
};

// One instance per thread means that concurrent inverses never write to the same arrays and need
// no lock here.
TFftwWork& FftwWork() {
    thread_local TFftwWork work;
    return work;
}

// The plans of the lengths transformed so far (real to complex and complex to real), kept for the program's
// life so that planning and FFTW's twiddle tables are paid once per length. Plans are never freed while the
// program runs (another thread may be executing one), so only the first kPlanCacheSize lengths are kept;
// further lengths plan for each call.
constexpr size_t kPlanCacheSize = 16;

// Length and direction together form the key, since a plan serves one transform kind only.
struct TPlanEntry {
    int32_t Length;
    bool Inverse;
    fftw_plan Plan;
};

// The kept plans, released when the program ends.
struct TPlanCache {
    std::vector<TPlanEntry> Entries;
    ~TPlanCache() {
        for (const TPlanEntry& e : Entries)
            fftw_destroy_plan(e.Plan);
    }
};

// Gives a transform its plan for the duration of a call, either borrowed from the cache or owned
// by this object. Plan stays null when allocation or planning fails, so users must test it before
// executing.
class TPlan {
public:
    TPlan(int32_t L, bool inverse) {
        // The lock covers the search as well as the planning, because another thread may be adding
        // to the entries. The mutex is also constructed before the cache, and so outlives it at
        // program end.
        std::lock_guard lock(PlannerMutex());
        static TPlanCache cache;
        for (const TPlanEntry& e : cache.Entries)
            if (e.Length == L && e.Inverse == inverse) {
                // A borrowed plan leaves Owned false, so the destructor does not destroy what the
                // cache still holds.
                Plan = e.Plan;
                return;
            }
        // Planning with FFTW_ESTIMATE reads neither array; they only give the alignment.
        auto real = FftwAlloc<double>(static_cast<size_t>(L));
        auto cplx = FftwAlloc<fftw_complex>(static_cast<size_t>(L) / 2 + 1);
        if (!real || !cplx) return;
        // The arrays used for planning are freed when the constructor returns. The plan must
        // therefore be executed through FFTW's new-array calls, with other arrays that also come
        // from fftw_malloc.
        Plan = inverse ? fftw_plan_dft_c2r_1d(L, cplx.get(), real.get(), FFTW_ESTIMATE)
                       : fftw_plan_dft_r2c_1d(L, real.get(), cplx.get(), FFTW_ESTIMATE);
        // With 16 entries stored, a 17th length is planned, used by this object and destroyed with
        // it. A null plan also takes the else branch, which is harmless because the destructor
        // tests Plan too.
        if (Plan && cache.Entries.size() < kPlanCacheSize)
            cache.Entries.push_back({L, inverse, Plan});
        else
            Owned = true;
    }
    ~TPlan() {
        if (Owned && Plan) {
            // Destroying a plan touches the planner's shared state and needs the same lock as
            // creating one.
            std::lock_guard lock(PlannerMutex());
            fftw_destroy_plan(Plan);
        }
    }
    // A copy of an owning object would destroy the same plan twice.
    TPlan(const TPlan&) = delete;
    TPlan& operator=(const TPlan&) = delete;

    fftw_plan Plan = nullptr;

private:
    bool Owned = false;
};

// Sums row by row, L * L steps in all, reading only the first L values. When the ticker asks to
// stop, the rows done so far stay in re and im.
bool DirectDft(std::span<const float> v, int32_t L, DVector& re, DVector& im, TProgressTicker& ticker) {
    const TTwiddles tw(L);
    int32_t countdown = kClockStride;
    for (int32_t i = 0; i < L; ++i) {
        // The j = 0 term has cosine 1 and sine 0, so it is taken directly and the inner loop
        // starts at 1.
        long double sr = v[0], si = 0;
        int64_t m = 0; // i j mod L, advanced by i at each j
        for (int32_t j = 1; j < L; ++j) {
            m += i;
            // Both m and i are below L, so their sum is below 2 L and one subtraction brings it
            // back into the table. With L = 4 and i = 3, m runs 3, 2, 1.
            if (m >= L) m -= L;
            sr += static_cast<long double>(v[j]) * tw.Cos[m];
            si += static_cast<long double>(v[j]) * tw.Sin[m];
            // The countdown carries on from row to row, so short rows also reach the clock after
            // 4096 steps in total.
            if (--countdown == 0) {
                countdown = kClockStride;
                // Finished rows plus the finished part of the current row, in percent: L = 100, i
                // = 50, j = 50 gives 50.5.
                if (!ticker.Tick((i + static_cast<double>(j) / L) / L * 100)) return false;
            }
        }
        re[i] = static_cast<double>(sr / L);
        // The minus sign belongs to the forward kernel e^(-j 2 pi i j / L); DirectInverse uses the
        // opposite sign.
        im[i] = static_cast<double>(-si / L);
    }
    return true;
}

// A real input has a Hermitian spectrum, so FFTW returns just the bins 0 to L/2 and the rest is
// mirrored from them. There is no ticker, so a running transform cannot be stopped.
bool FftwDft(std::span<const float> v, int32_t L, DVector& re, DVector& im) {
    const size_t half = static_cast<size_t>(L) / 2;
    auto in = FftwAlloc<double>(static_cast<size_t>(L));
    auto out = FftwAlloc<fftw_complex>(half + 1);
    const TPlan plan(L, false);
    if (!in || !out || !plan.Plan) return false;
    for (int32_t j = 0; j < L; ++j)
        in[j] = v[j];
    fftw_execute_dft_r2c(plan.Plan, in.get(), out.get());
    const double scale = 1.0 / L;
    for (size_t k = 0; k <= half; ++k) {
        re[k] = out[k][0] * scale;
        im[k] = out[k][1] * scale;
    }
    // Bin L - k is the conjugate of bin k and was filled by the loop above. For L = 8, bins 5, 6
    // and 7 come from 3, 2 and 1.
    for (size_t k = half + 1; k < static_cast<size_t>(L); ++k) {
        re[k] = re[L - k];
        im[k] = -im[L - k];
    }
    return true;
}

// Evaluates the real part of the complex inverse at each i. Nothing is divided by L, because the
// forward transform already did so and a round trip therefore returns the original values.
bool DirectInverse(std::span<const double> re, std::span<const double> im, int32_t L, TDynArrayOfSingle& v,
                   TProgressTicker& ticker) {
    const TTwiddles tw(L);
    int32_t countdown = kClockStride;
    for (int32_t i = 0; i < L; ++i) {
        long double s = re[0];
        int64_t m = 0;
        for (int32_t j = 1; j < L; ++j) {
            m += i;
            if (m >= L) m -= L;
            s += static_cast<long double>(re[j]) * tw.Cos[m] - static_cast<long double>(im[j]) * tw.Sin[m];
            if (--countdown == 0) {
                countdown = kClockStride;
                if (!ticker.Tick((i + static_cast<double>(j) / L) / L * 100)) return false;
            }
        }
        v[i] = static_cast<float>(s);
    }
    return true;
}

// The real part of the complex inverse of z equals the inverse of its Hermitian part
// h[k] = (z[k] + conj(z[L-k])) / 2, which FFTW's complex-to-real transform computes in half the work.
bool FftwInverse(std::span<const double> re, std::span<const double> im, int32_t L, TDynArrayOfSingle& v) {
    const size_t half = static_cast<size_t>(L) / 2;
    // FFTW's complex-to-real transform may overwrite its input, so the spectrum is rebuilt in a
    // work array and the caller's re and im stay intact.
    fftw_complex* in = FftwWork().Cplx(half + 1);
    double* out = FftwWork().Real(static_cast<size_t>(L));
    const TPlan plan(L, true);
    if (!in || !out || !plan.Plan) return false;
    in[0][0] = re[0];
    // For k = 0 the Hermitian part pairs the bin with itself, and its imaginary part cancels.
    in[0][1] = 0;
    // L is even, so at k = half the index L - k is half again and the imaginary part comes out 0,
    // as a real output requires. For L = 4, bin 1 averages re[1] with re[3] and halves im[1] -
    // im[3].
    for (size_t k = 1; k <= half; ++k) {
        in[k][0] = (re[k] + re[L - k]) / 2;
        in[k][1] = (im[k] - im[L - k]) / 2;
    }
    fftw_execute_dft_c2r(plan.Plan, in, out);
    for (int32_t i = 0; i < L; ++i)
        v[i] = static_cast<float>(out[i]);
    return true;
}

} // namespace

double WindowValue(uint8_t type, bool normalise, double x) {
    // The condition is written in the negative so that NaN, which fails both comparisons, also
    // returns 0.
    if (!(x >= -1 && x <= 1)) return 0;
    const double pi = std::numbers::pi;
    double w;
    switch (type) {
    case kWindowTriangular:
        w = 1 - std::fabs(x);
        break;
    case kWindowHann:
        w = 0.5 + 0.5 * std::cos(pi * x);
        break;
    case kWindowHamming:
        w = 0.54 + 0.46 * std::cos(pi * x);
        break;
    case kWindowBlackman:
        // The weight is 1 at the centre and 0.42 - 0.5 + 0.08 = 0 at either end, whereas Hamming
        // ends at 0.08.
        w = 0.42 + 0.5 * std::cos(pi * x) + 0.08 * std::cos(2 * pi * x);
        break;
    case kWindowWelch:
        w = 1 - x * x;
        break;
    default:
        w = 1;
        break;
    }
    return normalise ? w * EnergyFactor(type) : w;
}

double WindowAt(uint8_t type, bool normalise, double position, double start, double end) {
    // The test precedes the division and also catches a NaN bound.
    if (!(end - start > 0)) return 0;
    // With start 0 and end 10, position 2.5 maps to 2 * 2.5 / 10 - 1 = -0.5, where the Hann weight
    // is 0.5.
    return WindowValue(type, normalise, 2 * (position - start) / (end - start) - 1);
}

// Values positioned outside [start, end] become 0, and an empty or reversed interval clears them
// all. An unknown type has weight 1 inside but still clears what lies outside; only the true
// rectangle returns early.
void ApplyWindow(std::span<float> values, float start, float end, float step, uint8_t type, bool normalise) {
    if (type == kWindowRectangular) return;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(
            values[i] * WindowAt(type, normalise, start + static_cast<double>(i) * step, start, end));
}

// Works at any frequency, not just multiples of 1 / (n dt). The sine sum keeps its positive sign,
// so at such a multiple it is the negative of the im that Dft gives for the same even length.
bool FourierAt(std::span<const float> values, int32_t n, double dt, double frequency, double& cosine,
               double& sine) {
    cosine = 0;
    sine = 0;
    if (n <= 0 || static_cast<size_t>(n) > values.size()) return false;
    const double a = dt * 2 * std::numbers::pi * frequency;
    long double c = 0, s = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double angle = a * i;
        c += static_cast<long double>(values[i]) * std::cos(angle);
        s += static_cast<long double>(values[i]) * std::sin(angle);
    }
    const double rc = static_cast<double>(c / n), rs = static_cast<double>(s / n);
    // The outputs were zeroed at the start and are set only after this test, so a failure leaves
    // them at 0.
    if (!AllFinite(rc, rs)) return false;
    cosine = rc;
    sine = rs;
    return true;
}

bool SpectrumAt(std::span<const float> values, int32_t n, double dt, std::span<const double> frequencies,
                DVector& cosine, DVector& sine, DVector& amplitude, int32_t count) {
    if (n <= 1 || count < 1 || static_cast<size_t>(n) > values.size() ||
        static_cast<size_t>(count) > frequencies.size() || !(dt > 0))
        return false;
    const size_t c = static_cast<size_t>(count);
    // Longer arrays keep their size and their tail, so only the first count elements belong to
    // this call.
    for (DVector* out : {&cosine, &sine, &amplitude})
        if (out->size() < c) out->resize(c);
    for (size_t k = 0; k < c; ++k) {
        // Stopping here leaves the results of the earlier frequencies in the outputs.
        if (!FourierAt(values, n, dt, frequencies[k], cosine[k], sine[k])) return false;
        amplitude[k] = std::sqrt(cosine[k] * cosine[k] + sine[k] * sine[k]);
    }
    // The amplitudes need their own test, because squaring two finite parts can still overflow.
    return AllFinite(std::span<const double>(amplitude.data(), c));
}

bool Dft(std::span<const float> values, int32_t n, DVector& re, DVector& im, int32_t& length,
         int32_t userData, const TProgressCallback& progress, EDftEngine engine,
         const TProgressClock& clock) {
    TProgressTicker ticker(progress, userData, clock);
    // Start runs before the arguments are checked, so a call with a bad n goes through it as well.
    if (!ticker.Start()) return false;
    if (n < 0 || static_cast<size_t>(n) > values.size()) return false;
    length = TransformLength(n);
    const int32_t L = length;
    // An n of 3 gives length 2 and is refused, while 4 and 5 both transform 4 values. The length
    // is already stored for the caller at this point.
    if (L <= 2) return false;
    if (re.size() < static_cast<size_t>(L)) re.resize(static_cast<size_t>(L));
    if (im.size() < static_cast<size_t>(L)) im.resize(static_cast<size_t>(L));
    const bool ok =
        engine == EDftEngine::Direct ? DirectDft(values, L, re, im, ticker) : FftwDft(values, L, re, im);
    if (!ok) return false;
    // Just the first L elements are tested, since a longer array may hold anything behind them.
    if (!AllFinite(std::span<const double>(re.data(), static_cast<size_t>(L)),
                   std::span<const double>(im.data(), static_cast<size_t>(L))))
        return false;
    // Finish can still turn the result to false although re and im are complete.
    return ticker.Finish();
}

bool InverseDft(std::span<const double> re, std::span<const double> im, int32_t n, TDynArrayOfSingle& values,
                int32_t& length, int32_t userData, const TProgressCallback& progress, EDftEngine engine,
                const TProgressClock& clock) {
    // The platform's 100 ms timer resolution, asked for while a callback is given, has no counterpart here.
    TProgressTicker ticker(progress, userData, clock);
    if (!ticker.Start()) return false;
    // Both parts must hold n elements even when n is odd and the last one goes unused.
    if (n < 0 || static_cast<size_t>(n) > re.size() || static_cast<size_t>(n) > im.size()) return false;
    length = TransformLength(n);
    const int32_t L = length;
    if (L < 3) return false;
    if (values.size() < static_cast<size_t>(L)) values.resize(static_cast<size_t>(L));
    const bool ok = engine == EDftEngine::Direct ? DirectInverse(re, im, L, values, ticker)
                                                 : FftwInverse(re, im, L, values);
    // This also catches doubles that overflowed when stored as 32-bit floats.
    if (!ok || !AllFinite(std::span<const float>(values.data(), static_cast<size_t>(L)))) return false;
    return ticker.Finish();
}

bool AmplitudeSpectrum(std::span<const float> values, int32_t n, DVector& amplitudes, double dt, double& df,
                       int32_t& length, EDftEngine engine) {
    amplitudes.clear();
    df = 0;
    DVector re, im;
    // If the transform fails, the amplitudes stay empty and df stays 0. The callback is empty, so
    // nobody can stop it.
    if (!Dft(values, n, re, im, length, kProgressForward, {}, engine)) return false;
    amplitudes.resize(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        amplitudes[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
    // With dt = 0.001 and length 1000 the step is 1. A dt of 0 makes it infinite, which returns
    // false with the amplitudes filled and df still 0.
    const double step = 1 / (dt * length);
    if (!AllFinite(step)) return false;
    df = step;
    return true;
}

// Raises the model order by one per pass, reusing the previous coefficients instead of solving a
// full system. Coefficients and error are written even when the result is then rejected.
bool LevinsonAr(std::span<const float> values, int32_t n, DVector& coefficients, int16_t order,
                double& predictionError) {
    if (n <= 0 || order <= 0 || order >= n || static_cast<size_t>(n) > values.size()) return false;
    const auto v = values.first(static_cast<size_t>(n));
    DVector r(static_cast<size_t>(order) + 1);
    // The order is below n, so every lag has at least one product to average.
    for (int32_t k = 0; k <= order; ++k)
        r[k] = AutoCorrelation(v, k, 2);
    if (coefficients.size() < r.size()) coefficients.resize(r.size());
    DVector& a = coefficients;
    a[0] = 1;
    // The order 1 solution starts the recursion: r = 2, 1 gives a[1] = -0.5 and E = (4 - 1) / 2 =
    // 1.5. An all-zero signal divides 0 by 0 here, and the NaN is caught at the end.
    a[1] = -r[1] / r[0];
    double E = (r[0] * r[0] - r[1] * r[1]) / r[0];
    DVector prev(r.size());
    for (int32_t m = 1; m < order; ++m) {
        double s = 0;
        for (int32_t i = 0; i <= m; ++i)
            s += r[m + 1 - i] * a[i];
        // k is the reflection coefficient of the next order. Continuing with r[2] = 1, s = 1 - 0.5
        // = 0.5 and k = -1/3; then a[1] becomes -1/3 and E becomes 8/9 * 1.5 = 1.333.
        const double k = -s / E;
        // The update combines a[i] with its mirror a[m + 1 - i], so it needs the old values after
        // some have been overwritten.
        std::copy(a.begin(), a.begin() + m + 1, prev.begin());
        for (int32_t i = 1; i <= m; ++i)
            a[i] = prev[i] + k * prev[m + 1 - i];
        a[m + 1] = k;
        E = (1 - k * k) * E;
    }
    predictionError = E;
    // Unbiased autocorrelations can push k beyond 1 in size, which makes E negative; such a model
    // is refused.
    return E >= 0 && AllFinite(E) && AllFinite(std::span<const double>(a.data(), r.size()));
}

// Needs only the fitted model; the measured values are not read. Element 0 of the coefficients is
// taken as 1 without being looked at, and order 0 gives the flat density dt * E.
bool ArPowerAt(std::span<const float> /*values*/, int32_t /*n*/, const DVector& coefficients, double dt,
               int16_t order, double predictionError, double frequency, double& density) {
    if (order < 0 || coefficients.size() < static_cast<size_t>(order) + 1) return false;
    const double w = 2 * std::numbers::pi * frequency * dt;
    long double re = 1, im = 0;
    for (int32_t k = 1; k <= order; ++k) {
        re += coefficients[k] * std::cos(k * w);
        im -= coefficients[k] * std::sin(k * w);
    }
    // With a[1] = -0.5, E = 1.5, dt = 1 and frequency 0, the sum is 0.5 and the density 1.5 / 0.25
    // = 6. A zero denominator is not finite, and density is then left alone.
    const double d = static_cast<double>(dt * predictionError / (re * re + im * im));
    if (!AllFinite(d)) return false;
    density = d;
    return true;
}

bool ArSpectrum(std::span<const float> values, int32_t n, DVector& coefficients, double dt, int16_t order,
                double& predictionError, std::span<const double> frequencies, DVector& amplitudes,
                int32_t count) {
    if (n <= 1 || order <= 1 || count < 2 || static_cast<size_t>(n) > values.size() ||
        static_cast<size_t>(count) > frequencies.size())
        return false;
    // The model is fitted once and then evaluated at each frequency. An order of n or more is
    // refused inside this call.
    if (!LevinsonAr(values, n, coefficients, order, predictionError)) return false;
    if (amplitudes.size() < static_cast<size_t>(count)) amplitudes.resize(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        double density = 0;
        // The fit guarantees E >= 0, so a negative density comes from a negative dt; it is refused
        // before the square root.
        if (!ArPowerAt(values, n, coefficients, dt, order, predictionError, frequencies[k], density) ||
            density < 0)
            return false;
        amplitudes[k] = std::sqrt(density);
    }
    return true;
}

} // namespace lu::numerics
