#pragma once
// Subtraction of two cyclic voltammetry files scan by scan. A CV file is a sequence of potential scans,
// each from a turning point (vertex) to the next, so scan k of file 1 is paired with scan k of file 2
// and each file is interpolated only inside its own scan. The difference (file 1 - file 2 of the
// currents) is taken on the potentials of one file, on the merged potentials of both, or on a regular
// potential grid. Errors are raised as TSubtractError with the text shown to the user (without " !").
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"

namespace lu::analysis {

// A point of two files' worth of values: its data index in its file and three values (CV: control
// potential, Ewe, current; impedance: frequency, Re(Z), -Im(Z); time files: time, y, 0).
struct TTrace3Value {
    int32_t DataIndex = 0;
    double X = 0, Y = 0, Z = 0;
};
using TTrace3ValueDynArray = std::vector<TTrace3Value>;

struct TSubtractError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The sampling choices of Subtract Files.
inline constexpr uint8_t kSubtractOnFile1 = 0, kSubtractOnFile2 = 1, kSubtractOnBoth = 3,
                         kSubtractNbPoints = 4, kSubtractEvery = 5;

// The CV points of a file at these data indexes: x "control/V", y "Ewe/V", z the average current (or
// "I/mA"); leading points whose mode is not potential control are dropped when the file has modes.
void ReadCvPoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, const std::string& fileName,
                  const std::vector<int32_t>& dataIndexes, TTrace3ValueDynArray& points);

// The end of the monotonic run of x from `start`; false when there is none.
bool FindScanVertex(const TTrace3ValueDynArray& points, int32_t start, int32_t& vertex);
// Whether the two vertices' potentials tell a scan pair whose scans can be matched; cuts the scan that
// goes further back to the other's vertex potential.
bool MatchScans(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, int32_t startA, int32_t vertexA,
                int32_t startB, int32_t vertexB, bool& rising, int32_t& endA, int32_t& endB);
// y and z at potential x inside the scan lo..hi (extrapolated at its ends); `hint` walks with x.
bool InterpolateInScan(const TTrace3ValueDynArray& points, int32_t lo, int32_t hi, bool rising, double x,
                       int32_t& hint, double& y, double& z);

// On a's potentials: (a's index, x, a's y, factor (a's z - b's z)). File 1 on file 2's potentials is
// a = file 2, b = file 1, factor -1.
void SubtractCvOnGridOf(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, double factor,
                        TTrace3ValueDynArray& result);
void SubtractCvOnMergedGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                            TTrace3ValueDynArray& result);
// A regular potential grid over every scan pair: a number of points or a step (settings' choice).
void SubtractCvOnUniformGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                             const TFileSubstractionSettings& settings, TTrace3ValueDynArray& result);

} // namespace lu::analysis
