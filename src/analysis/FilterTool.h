#pragma once
// The Filter tool's computation: the selected points of a trace recorded against time are resampled onto a
// regular time grid and smoothed or frequency-filtered by one of six methods of the numeric library. The
// page (src/analysis/ui) reads the points from the trace, shows the progress and writes the result file.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/StopToken.h"
#include "numerics/VrMathProgress.h"
#include "numerics/VrMathTypes.h"
#include "foundation/GlobalTables.h"

namespace lu::analysis {

using namespace numerics;

// The methods of the filter list, in its order.
inline constexpr int kFilterMovingAverage = 0, kFilterSavitzkyGolay = 1, kFilterLowPass = 2,
                     kFilterHighPass = 3, kFilterBandReject = 4, kFilterBandPass = 5;
inline constexpr int kFilterMethodCount = 6;

// "Moving average", "Savitzky-Golay", "Low pass", "High pass", "Band reject", "Band pass".
const std::vector<std::string>& FilterMethodTexts();
// The weighting windows of the frequency filters and spectra: "Rectangle" ... "Welch".
const std::vector<std::string>& FilterWindowTexts();
bool IsFrequencyFilter(int method);

// A refusal of the tool; its text is shown followed by " !".
struct TFilterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The progress display of a filter: the stage text, the number of stages and the whole-filter percent.
std::string FilterStageText(int method, int32_t stage);
int FilterStageCount(int method);
// (stage - 1) x 100 / stages while percent < 100, stage x 100 / stages at 100; rounded, within 0 .. 100.
int FilterOverallPercent(int32_t stage, int stages, int32_t percent);

// Runs the method of the settings on the first `count` values with the time step dt; the frequency filters
// report the transform's Nyquist frequency, step and sampling frequency (zero for the smoothing methods).
// False when the routine fails or the progress callback asked it to stop. A method outside the list raises
// TFilterError("Invalid filter method").
bool ApplyFilterMethod(const foundation::TChannelFilterSettings& settings, std::vector<float>& values,
                       int32_t count, double& nyquist, double& df, double& fs,
                       numerics::TDynArrayOfSingle& output, const numerics::TProgressCallback& progress,
                       double dt);

// The window-size edit: an even size becomes the next odd one (within min .. max when min < max);
// `changed` tells whether it had to (the page beeps then). The arrows step to the next odd size.
int32_t OddWindowSize(int32_t value, int32_t min, int32_t max, bool& changed);
int32_t LowerOddWindow(int32_t value);
int32_t HigherOddWindow(int32_t value);

// The analysed points: time, value, and the X of the trace when it is not time, with their data indexes.
struct TFilterInput {
    std::vector<double> Time, Value, X;
    std::vector<int32_t> DataIndex;
    bool HasX = false;
};
// One record per filtered value: its time t0 + k dt, the resampled X (when the input has X), the filtered
// value, and the data index of the last analysed point not later than that time.
struct TFilterOutput {
    std::vector<double> Time, X, Value;
    std::vector<int32_t> DataIndex;
    double Nyquist = 0, Df = 0, Dt = 0;
};
// Resamples, filters and builds the records. Raises TFilterError: "Cannot interpolate input trace at
// regular time intervals",
// "Cannot filter data"; "Process stopped by the user" when `stop` was requested.
TFilterOutput FilterPoints(const TFilterInput& input, const foundation::TChannelFilterSettings& settings,
                           const TStopToken& stop, const numerics::TProgressCallback& progress);

} // namespace lu::analysis
