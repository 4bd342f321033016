#pragma once
// What the analysis tools share beyond the window: which tools keep settings, which tools a file of a
// restricted instrument model allows, the frequency list of the impedance and QCM simulations, the
// cycle of a selection, and the raw data-file values of processed points. Texts are Windows-1252.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "graphs/model/Trace.h"

namespace lu::analysis {

// Whether the tool has a settings section that the window writes at close.
bool ToolHasSettings(int tool);

// The instrument model with which a data file was recorded, -1 when its settings cannot be read.
int FileModelCode(const std::string& fileName);
// Files of the two restricted models (codes 8 and 9) allow only Line Fit, Integral and Min Max.
bool ToolAllowedForModel(int tool, int modelCode);
// "This analysis is not allowed on files created with a <model> !" + CR LF.
std::string ModelRefusalText(int modelCode);

// The six controls of a frequency range ("fi", "ff" and their unit texts, the number of points, the
// points option: 0 "per decade", 1 "from fi to ff"; the spacing: 0 "Logarithm", 1 "Linear").
struct TFrequencyRange {
    double Fi = 0, Ff = 0;
    std::string FiUnit = "Hz", FfUnit = "Hz";
    double N = 0;
    int PointsOption = 1, Spacing = 0;
};
inline constexpr int kFreqPerDecade = 0, kFreqFromFiToFf = 1;
inline constexpr int kFreqLogSpacing = 0, kFreqLinearSpacing = 1;
// Hertz of a frequency unit text ("MHz", "kHz", "Hz", "mHz", "µHz" or "uHz"; anything else is "Hz").
double FrequencyUnitFactor(const std::string& unit);
// The most frequencies a list holds: a mistyped count must not exhaust the memory.
inline constexpr int kMaxFrequencyPoints = 100000;
// The frequencies from the higher to the lower end, each as x with its index as data index; false and
// an empty list when the range cannot be built: "cannot build the frequencies list" (a frequency of 0
// with "per decade") or "too many frequencies (<count>), at most 100000" in `failure` when given.
bool BuildFrequencyList(const TFrequencyRange& range, graphs::TTraceValueDynArray& list,
                        std::string* failure = nullptr);

// The last cycle of a run over cycles first..last of a file of `points` points. A cycle has one point at
// least, so a damaged cycle column cannot send the run over billions of empty cycles: at most `points`
// cycles from the first (one when the file has no point).
int32_t BoundedLastCycle(int32_t first, int32_t last, int32_t points);

// The cycle number of a point of the data file (of the trace's); -1 when the file has no cycle numbers.
int32_t PointCycle(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t dataIndex);
int32_t PointCycle(graphs::TTrace& trace, int32_t dataIndex);
// True when the first and the last point lie in different cycles; `cycle` is the first point's (-1 when
// the file has no cycle numbers).
bool GetSelectionCycle(graphs::TTrace& trace, const graphs::TTraceValueDynArray& points, int32_t& cycle);

// The points' x and y replaced by the stored values of the variables that the trace shows processed.
// Raises TReloadError ("Cannot reaload original data from file") when a variable is missing or a read
// fails.
struct TReloadError : std::runtime_error {
    TReloadError() : std::runtime_error("Cannot reaload original data from file") {}
};
// The stored variable that stands for a computed one (80 Rp: 37 Re(Z); 170: 33 |Ewe|), or the id.
int OriginalVariable(int id);
void ReloadOriginalData(graphs::TTrace& trace, graphs::TTraceValueDynArray& points);

} // namespace lu::analysis
