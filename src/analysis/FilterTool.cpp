/*
 * Resamples a time trace onto a regular grid, runs the chosen filter and turns the result back
 * into records with absolute times and data indexes. FilterPoints drives this and calls
 * ApplyFilterMethod, which picks the numeric routine and passes the progress callback on. The
 * small functions beside them serve the display: stage texts, overall percent and odd window
 * sizes. Nothing is kept between calls.
 */
#include "analysis/FilterTool.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisTools.h"
#include "analysis/FourierTool.h"
#include "foundation/LuUtils.h"
#include "numerics/VrMathFilters.h"
#include "numerics/VrMathStats.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr int kFilterFullPercent = 100;
constexpr int kFilterTwoStages = 2;

} // namespace

const std::vector<std::string>& FilterMethodTexts() {
    return foundation::FilterNames();
}

const std::vector<std::string>& FilterWindowTexts() {
    return foundation::FFTWindowNames();
}

// Relies on the four frequency methods having consecutive numbers, from low pass to band pass.
bool IsFrequencyFilter(int method) {
    return method >= kFilterLowPass && method <= kFilterBandPass;
}

std::string FilterStageText(int method, int32_t stage) {
    if (method == kFilterMovingAverage) return "Average :";
    if (method == kFilterSavitzkyGolay) return "Filtering data :";
    if (IsFrequencyFilter(method)) {
        if (stage == kProgressForward) return "Fourier Transform :";
        if (stage == kProgressInverse) return "Inverse Fourier Transform :";
    }
    return "Step :";
}

// A frequency filter reports two stages, the forward and the inverse transform; the smoothing
// methods report one.
int FilterStageCount(int method) {
    return IsFrequencyFilter(method) ? kFilterTwoStages : 1;
}

// The result moves in whole stages, not within them: stage 2 of 2 gives 50 at 40 percent and 100
// at 100 percent. Zero stages return 0 before the division.
int FilterOverallPercent(int32_t stage, int stages, int32_t percent) {
    if (stages <= 0) return 0;
    percent = std::clamp(percent, 0, kFilterFullPercent);
    const double whole = percent < kFilterFullPercent ? (stage - 1) * 100.0 / stages : stage * 100.0 / stages;
    return std::clamp(static_cast<int>(std::lround(whole)), 0, kFilterFullPercent);
}

bool ApplyFilterMethod(const foundation::TChannelFilterSettings& settings, std::vector<float>& values,
                       int32_t count, double& nyquist, double& df, double& fs,
                       numerics::TDynArrayOfSingle& output, const numerics::TProgressCallback& progress,
                       double dt) {
    // Cleared first because the smoothing methods never set them, so their callers read zeros.
    nyquist = df = fs = 0;
    int32_t length = 0;
    const auto window = static_cast<uint8_t>(settings.ApoWin);
    switch (settings.method) {
    case kFilterMovingAverage:
        return numerics::MovingAverage(values, count, settings.window, output, progress);
    case kFilterSavitzkyGolay:
        return numerics::SavitzkyGolay(values, count, settings.window, settings.SGpol, output, progress);
    case kFilterLowPass:
        // `length` is not passed on; FilterPoints goes by the size of the output instead.
        return numerics::LowPassFilter(values, count, window, dt, settings.Fc, output, length, fs, df,
                                       nyquist, progress);
    case kFilterHighPass:
        return numerics::HighPassFilter(values, count, window, dt, settings.Fc, output, length, fs, df,
                                        nyquist, progress);
    case kFilterBandReject:
        // The band methods take two frequencies, FcR and then Fc, while low and high pass use Fc
        // alone.
        return numerics::BandStopFilter(values, count, window, dt, settings.FcR, settings.Fc, output, length,
                                        fs, df, nyquist, progress);
    case kFilterBandPass:
        return numerics::BandPassFilter(values, count, window, dt, settings.FcR, settings.Fc, output, length,
                                        fs, df, nyquist, progress);
    default:
        throw TFilterError("Invalid filter method");
    }
}

// An odd value comes back untouched, even outside min .. max. For 10 within 3 .. 10, the next odd
// 11 is clamped to 10, which is even again, so 9 is returned; for 2 within 4 .. 9, 3 is clamped to
// 4 and becomes 5.
int32_t OddWindowSize(int32_t value, int32_t min, int32_t max, bool& changed) {
    changed = value % 2 == 0;
    if (!changed) return value;
    int32_t odd = value + 1;
    if (min < max) {
        odd = std::clamp(odd, min, max);
        if (odd % 2 == 0) odd = odd - 1 >= min ? odd - 1 : odd + 1;
    }
    return odd;
}

// 8 and 9 both give 7; no lower limit is applied here.
int32_t LowerOddWindow(int32_t value) {
    return value % 2 == 0 ? value - 1 : value - 2;
}

// 8 gives 9 and 9 gives 11, with no upper limit.
int32_t HigherOddWindow(int32_t value) {
    return value % 2 == 0 ? value + 1 : value + 2;
}

TFilterOutput FilterPoints(const TFilterInput& input, const foundation::TChannelFilterSettings& settings,
                           const TStopToken& stop, const numerics::TProgressCallback& progress) {
    const auto n = static_cast<int32_t>(std::min(input.Time.size(), input.Value.size()));
    // Times from the first point: absolute times days into a run lose their intervals in 32 bits.
    const std::vector<float> t =
        SinglesFromFirst(std::vector<double>(input.Time.begin(), input.Time.begin() + n));
    std::vector<float> v(input.Value.begin(), input.Value.begin() + n);
    numerics::TDynArrayOfSingle vr, xr;
    int32_t count = n;
    double dt = 0;
    // The grid must have as many points as the input, since the resampled X and the records are
    // indexed by the same k.
    if (!numerics::Resample(v, t, n, true, false, vr, count, dt) || count != n)
        throw TFilterError("Cannot interpolate input trace at regular time intervals");
    if (input.HasX) {
        // X goes through the same times as the values so that both share one grid; an X list
        // shorter than the points is refused.
        std::vector<float> x(input.X.begin(), input.X.begin() + std::min<size_t>(input.X.size(), n));
        int32_t xCount = n;
        double xStep = 0;
        if (static_cast<int32_t>(x.size()) != n ||
            !numerics::Resample(x, t, n, true, false, xr, xCount, xStep))
            throw TFilterError("Cannot interpolate input trace at regular time intervals");
    }
    TFilterOutput out;
    out.Dt = dt;
    numerics::TDynArrayOfSingle filtered;
    double fs = 0;
    vr.resize(static_cast<size_t>(n));
    if (!ApplyFilterMethod(settings, vr, n, out.Nyquist, out.Df, fs, filtered, progress, dt)) {
        // The routine returns false both for a failure and for a stop, so the stop token decides
        // which text is raised.
        if (stop.StopRequested()) throw TFilterError("Process stopped by the user");
        throw TFilterError("Cannot filter data");
    }
    // A frequency filter returns one value fewer for an odd count: one record per filtered value.
    const size_t records = std::min(filtered.size(), static_cast<size_t>(n));
    const double t0 = input.Time.front();
    size_t cursor = 0;
    for (size_t k = 0; k < records; ++k) {
        // The grid counts from the first point, so adding t0 in double precision restores the
        // absolute time.
        const double time = t0 + static_cast<double>(k) * dt;
        // The cursor moves on to the last input point not later than the grid time. With input
        // times 0, 1.1 and 2 and dt = 1, record 1 at time 1 still takes point 0, and record 2
        // takes point 2.
        while (cursor + 1 < static_cast<size_t>(n) && input.Time[cursor + 1] <= time)
            ++cursor;
        while (cursor > 0 && input.Time[cursor] > time)
            --cursor;
        out.Time.push_back(time);
        if (input.HasX) out.X.push_back(xr[k]);
        out.Value.push_back(filtered[k]);
        out.DataIndex.push_back(cursor < input.DataIndex.size() ? input.DataIndex[cursor] : -1);
    }
    return out;
}

} // namespace lu::analysis
