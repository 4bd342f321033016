#pragma once
// Linear Interpolation: the marked points of a data file resampled on a regular time grid and written
// as a processed data file with the same variables. Values that vary continuously are interpolated
// linearly in time, counters, flags and integers take the value of the nearest point (the earlier one
// on a tie), and the charge increments "dq" are redistributed so that their sum is kept. Texts are
// Windows-1252; every error text ends with " !".
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/StopToken.h"
#include "datafiles/DataModule.h"
#include "numerics/VrMathProgress.h"

namespace lu::analysis {

// The times of data points first..last of an open file (its column of "time/s"). False with the reason:
// "Do not find time variable into the selected file !", "The number of selected points must be greater
// then 3 !" or "Cannot get point <i> <variable> value !".
bool ReadInterpolationTimes(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t firstData,
                            int32_t lastData, std::vector<float>& times, std::string& error);

// The grid over the selection's times: with `byPoints`, `points` points and the step that gives them;
// otherwise `step` and the number of points it gives (rounded, halves to even; a step far too small for
// the selection gives billions, which the caller holds to InterpolationMaxPoints). False with the reason
// when the count is 0, the step not positive or the grid has fewer than 3 points.
bool InterpolationGridSize(bool byPoints, double points, float step, const std::vector<float>& times,
                           int64_t& count, float& dt, std::string& error);

// The most points the page's "Nb Points" box takes.
inline constexpr int32_t kInterpolationMaxPoints = 100000000;
// The most points an interpolated file of points of `pointSize` bytes holds: the box's limit, and no more
// than the 32-bit length of the file's data module counts.
int32_t InterpolationMaxPoints(int pointSize);
// The step of a grid of `count` points over the selection's times (from the first to the last).
float InterpolationStepFor(int32_t count, const std::vector<float>& times);

// "cell.kxr" gives "cell_intpl.kxp" beside it ("_intpl" is not added twice).
std::string InterpolationFileName(const std::string& source);

// What a run leaves to check: the charge still carried and the last upper bracketing point.
struct TInterpolationTail {
    double Remainder = 0;
    int32_t LastPos = 0;
    int32_t PointsWritten = 0;
};

// Writes `output` from data points firstData..firstData + times.size() - 1 of the file `dataFile` (its
// settings copied from `settingsSource`), `count` grid points `dt` apart from the first time. The points
// are made and written a batch at a time (the memory used does not grow with `count`). The file is
// written beside its place under a temporary name and put in place once whole: a write that fails (a
// disk that fills) removes what it wrote and leaves the file it was to replace as it was, with the
// system's reason in `error`. `stop` is polled after each batch and `progress` (user data 1) called with
// 0 before the first, the percent of the points written at most once a second (`clock`), and 100 once
// all are written: a stop asked by either ends the write as a failure does, with `error` empty.
bool WriteInterpolatedFile(const std::string& dataFile, const std::string& settingsSource, int32_t firstData,
                           const std::vector<float>& times, int32_t count, float dt,
                           const std::string& output, std::string& error, TInterpolationTail* tail = nullptr,
                           const TStopToken* stop = nullptr, const numerics::TProgressCallback& progress = {},
                           const numerics::TProgressClock& clock = {});

} // namespace lu::analysis
