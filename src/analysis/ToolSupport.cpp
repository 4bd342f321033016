/*
 * Collects independent helpers for the analysis tools; none of them keeps state between calls.
 * Some decide whether a tool may run on a file, from the model code stored in its settings. Others
 * build the frequency list of a simulation, from unit texts through a point count to the spaced
 * values. The rest go back from the points of a trace to its data file by DataIndex, to find their
 * cycle or to replace processed coordinates with file values. Failures come back as -1, false or a
 * text, except for the reload, which raises TReloadError.
 */
#include "analysis/ToolSupport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "instruments/InstrumentCatalogue.h"

namespace lu::analysis {

namespace {

// The instrument models whose files only the simplest tools may analyse.
constexpr int kModelWd41 = 8, kModelWd42 = 9;
// Two frequencies closer than this share of their sum make one point.
constexpr double kSameFrequencyShare = 0.0005;
// Index of the 1e-6 entry in kToHertz below; it must follow any change to the order of that table.
constexpr int kMicroHertz = 4;

bool AxisProcessed(bool converted, const graphs::TAxisStyle& style) {
    return converted || style.ProcessID != 0;
}

// The variable that a processed axis stands for, as the trace reads it: its stored column, that of its
// substitute, or (past the stored ones) a variable the program computes from the stored ones, such as
// <I> from the charges; raises when the file gives none of them.
struct TOriginalVariable {
    int Id = 0, Column = 0;
};
// The order of the attempts matters: a column of the variable itself wins over its substitute, and
// a computed value is the last resort. The Id returned is the one the column belongs to, so it may
// differ from the id asked for.
TOriginalVariable OriginalColumn(const graphs::TTrace& trace, int id) {
    int position = 0;
    if (datafiles::FindVarPosition(trace.FileVariables, id, position)) return {id, position};
    const int other = OriginalVariable(id);
    if (other != id && datafiles::FindVarPosition(trace.FileVariables, other, position))
        return {other, position};
    if (datafiles::GetVarIndex(trace.FileVariables, trace.FileRecord, id, position)) return {id, position};
    throw TReloadError();
}

} // namespace

bool ToolHasSettings(int tool) {
    return !AnalysisToolSection(tool).empty();
}

// The code is read as an unsigned byte, 0 to 255, so -1 cannot be mistaken for a model.
int FileModelCode(const std::string& fileName) {
    datafiles::TFileSettings settings;
    int handle = -1;
    if (!datafiles::LoadFileSettings(handle, fileName, true, settings)) return -1;
    return settings.Instrument.U8(datafiles::TInstrumentBlock::oModelCode);
}

bool ToolAllowedForModel(int tool, int modelCode) {
    // Every code other than the two restricted ones passes, including the -1 of a file whose
    // settings could not be read.
    if (modelCode != kModelWd41 && modelCode != kModelWd42) return true;
    return tool == foundation::kToolLinearFit || tool == foundation::kToolIntegral ||
           tool == foundation::kToolMinMax;
}

std::string ModelRefusalText(int modelCode) {
    return "This analysis is not allowed on files created with a " +
           instruments::GetDeviceTypeName(modelCode) + " !\r\n";
}

double FrequencyUnitFactor(const std::string& unit) {
    // The unit list's order ("MHz", "kHz", "Hz", "mHz", "µHz"), in double precision: a range of whole
    // decades must count its points exactly.
    static constexpr double kToHertz[] = {1e6, 1e3, 1, 1e-3, 1e-6};
    bool ok = false;
    const uint8_t index = foundation::FrequencyUnitIndex(unit, ok);
    if (ok && index < std::size(kToHertz)) return kToHertz[index];
    // Reached when the unit lookup gives no usable index. The spelling with a plain u is handled
    // here, and any other text counts as Hz.
    return unit == "uHz" ? kToHertz[kMicroHertz] : 1;
}

bool BuildFrequencyList(const TFrequencyRange& range, graphs::TTraceValueDynArray& list,
                        std::string* failure) {
    // Cleared before any check, and filled only after the last one, so each refusal leaves the
    // list empty.
    list.clear();
    auto fail = [failure](const std::string& text) {
        if (failure) *failure = text;
        return false;
    };
    const char* const cannotBuild = "cannot build the frequencies list";
    double f1 = range.Fi * FrequencyUnitFactor(range.FiUnit);
    double f2 = range.Ff * FrequencyUnitFactor(range.FfUnit);
    // The ends are compared in Hz, after the units are applied: 10 Hz to 1 kHz is turned round and
    // runs from 1000 down to 10.
    if (f1 < f2) std::swap(f1, f2);
    const double n = std::round(range.N);
    double count = n;
    if (range.PointsOption != kFreqFromFiToFf) {
        if (f1 <= 0 || f2 <= 0) return fail(cannotBuild);
        // From 100 kHz to 10 Hz there are 4 decades, so 6 points per decade give 4 * 6 + 1 = 25
        // points; the 1 is for the starting end. From 1000 to 20 Hz with 10 per decade, 1.699
        // decades give 16 + 1 = 17 points, and the 16 steps are then stretched to end exactly on
        // 20 Hz.
        count = std::floor(std::fabs(std::log10(f1) - std::log10(f2)) * n) + 1;
    }
    // Infinity and NaN must be stopped here, and a count above the maximum just below, while the
    // count is still a double: converting a value that an int cannot hold is undefined.
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(count)) return fail(cannotBuild);
    if (count > kMaxFrequencyPoints)
        return fail("too many frequencies (" + foundation::FormatFixed(count, 0) + "), at most " +
                    std::to_string(kMaxFrequencyPoints));
    const int points = static_cast<int>(count);
    // Ends of 1000 and 999.5 Hz differ by 0.5, less than 0.0005 * 1999.5 = 0.99975, and so make
    // one point; 1000 and 998 Hz stay apart. Excluding a single point also keeps points - 1 from
    // being zero in the divisions below.
    if (std::fabs(f1 - f2) >= kSameFrequencyShare * std::fabs(f1 + f2) && points > 1) {
        // Logarithmic spacing needs two positive ends, while linear spacing may run down to 0 Hz.
        if (range.Spacing == kFreqLogSpacing && (f1 <= 0 || f2 <= 0)) return fail(cannotBuild);
        // From 1000 to 10 Hz in 3 points the ratio is 0.01^(1/2) = 0.1, giving 1000, 100, 10.
        // Linear spacing has a step of -495, giving 1000, 505, 10.
        const double ratio = range.Spacing == kFreqLogSpacing ? std::pow(f2 / f1, 1.0 / (points - 1)) : 0;
        const double step = (f2 - f1) / (points - 1);
        list.resize(static_cast<size_t>(points));
        for (int i = 0; i < points; ++i) {
            auto& p = list[static_cast<size_t>(i)];
            p.X = range.Spacing == kFreqLogSpacing ? f1 * std::pow(ratio, i) : f1 + i * step;
            p.DataIndex = p.TraceIndex = i;
        }
        list.back().X = f2; // the last point is the range's end, without the rounding of the powers
    } else {
        graphs::TTraceValue p;
        p.X = f1;
        p.DataIndex = p.TraceIndex = 0;
        list.push_back(p);
    }
    return true;
}

// Computed in 64 bits, because first plus points can pass the 32-bit range. With first = 5, last =
// 2000000000 and 100 points the run ends at cycle 104. A last below the bound is returned
// unchanged, even if it lies before first.
int32_t BoundedLastCycle(int32_t first, int32_t last, int32_t points) {
    const int64_t bound = int64_t{first} + std::max<int32_t>(points, 1) - 1;
    return static_cast<int32_t>(std::min<int64_t>(last, bound));
}

int32_t PointCycle(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t dataIndex) {
    int column = 0;
    if (!datafiles::FindVarPosition(header, datafiles::kVarCycleNumber, column)) return -1;
    double value = 0;
    if (!datafiles::GetPointValue(dataIndex, column, header, rec, value)) return -1;
    // The column is read as a double, so it is rounded to the nearest cycle; a cast alone would
    // turn 2.9999 into 2.
    return static_cast<int32_t>(std::lround(value));
}

int32_t PointCycle(graphs::TTrace& trace, int32_t dataIndex) {
    return PointCycle(trace.FileVariables, trace.FileRecord, dataIndex);
}

// Compares the two end points and looks at none in between. On false, the cycle tells the cases
// apart: -1 for an empty selection or an unknown cycle, otherwise the cycle that both ends share.
// If just the last point's cycle cannot be read, its -1 differs and the result is true.
bool GetSelectionCycle(graphs::TTrace& trace, const graphs::TTraceValueDynArray& points, int32_t& cycle) {
    cycle = -1;
    if (points.empty()) return false;
    cycle = PointCycle(trace, points.front().DataIndex);
    if (cycle < 0) return false;
    return PointCycle(trace, points.back().DataIndex) != cycle;
}

int OriginalVariable(int id) {
    // Preset to the id itself, which is the answer when SubstituteVarId sets nothing.
    int stored = id;
    datafiles::SubstituteVarId(id, stored); // a processed variable without a stored column of its own
    return stored;
}

// Both columns are resolved before the loop, so a missing variable raises while the points are
// still untouched. A read that fails within the loop raises after earlier points have been
// replaced. An axis that is not processed keeps its values, and its default TOriginalVariable is
// never read.
void ReloadOriginalData(graphs::TTrace& trace, graphs::TTraceValueDynArray& points) {
    graphs::TAxisStyle xStyle, yStyle;
    trace.GetAxisStyles(xStyle, yStyle);
    const bool xProcessed = AxisProcessed(trace.XConverted, xStyle);
    const bool yProcessed = AxisProcessed(trace.YConverted, yStyle);
    if (!xProcessed && !yProcessed) return;
    const TOriginalVariable xVar =
        xProcessed ? OriginalColumn(trace, trace.GetInfo().XVar) : TOriginalVariable{};
    const TOriginalVariable yVar =
        yProcessed ? OriginalColumn(trace, trace.GetInfo().YVar) : TOriginalVariable{};
    const datafiles::TVarPositions positions = datafiles::FindVarPositions(trace.FileVariables);
    auto read = [&](int32_t point, const TOriginalVariable& v, double& value) {
        datafiles::TPointFlags flags;
        if (!datafiles::CalcPointVarValue(point, v.Id, v.Column, flags, value, trace.FileRecord,
                                          trace.FileVariables, 0.0, positions))
            throw TReloadError();
    };
    for (graphs::TTraceValue& p : points) {
        if (xProcessed) read(p.DataIndex, xVar, p.X);
        if (yProcessed) read(p.DataIndex, yVar, p.Y);
    }
}

} // namespace lu::analysis
