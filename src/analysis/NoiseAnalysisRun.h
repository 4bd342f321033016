#pragma once
// The Noise Analysis tool over one data file: the file's columns and result file names (the plan), then
// the analysis of the marked points, or of each cycle in turn, read from the file (only the measured
// points when it records modes), with the trend ("_ena_fit"), spectrum ("_ena_psd") and per-cycle
// ("_ena_res") result files written beside it. Whoever shows the file supplies the points of each cycle
// and is told of each analysed block.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "analysis/NoiseAnalysis.h"
#include "numerics/VrMathProgress.h"
#include "datafiles/DataModule.h"
#include "analysis/AnalysisToolSettings.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

using namespace numerics;

// What the analysis reads of the file and writes beside it.
struct TNoisePlan {
    int EweColumn = 0, CurrentColumn = 0, ModeColumn = 0, TimeColumn = 0;
    bool HasMode = false;
    int CurrentVar = 0; // the file's mean current when it records one, else its current
    // Cycle by cycle from FirstCycle to LastCycle (bounded by the file's point count); else the marked
    // points only.
    bool AllCycles = false;
    int32_t FirstCycle = -1, LastCycle = -1;
    std::string DataFile, FitFile, PsdFile, ResFile; // the file's original name and its result files
};

// The plan of the file for these settings. Nothing with the text to show when the file lacks Ewe, a
// current, time, or (a ZRA record) its mode variable: "Do not find ... variable into input file !"; when a
// result file would be the file itself (ResultReplacesSource): "cannot process <result> file !".
std::optional<TNoisePlan> PlanNoiseAnalysis(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                                            const TENASettings& settings, std::string& error);

// One analysed block (the marked points, or one cycle).
struct TNoiseBlock {
    int32_t Cycle = -1; // the cycle analysed, or the marked points' cycle (-1 without cycle numbers)
    TNoiseResult Result;
    // The block's measured points, those the analysis used (the count beside its results).
    graphs::TTraceValueDynArray Used;
    // The result files written for this block (each rewritten whole with every block so far).
    bool FitWritten = false, PsdWritten = false, ResWritten = false;
};

struct TNoiseRunHooks {
    // The points of cycle n as the file's traces show them; empty for a cycle without points. Nothing
    // ends the run (the points could not be taken, already said). May raise with the text to show.
    std::function<std::optional<graphs::TTraceValueDynArray>(int32_t cycle)> CyclePoints;
    // After each block, its results; false ends the run (what the results are shown on is gone).
    std::function<bool(const TNoiseBlock&)> BlockDone;
};

enum class ENoiseRunEnd : uint8_t {
    Done,    // every block analysed
    Ended,   // ended early without error: points not taken, irregular times refused, a hook or stop
    Refused, // Error holds the text to show
};
struct TNoiseRun {
    ENoiseRunEnd End = ENoiseRunEnd::Done;
    std::string Error;
    int32_t Blocks = 0; // blocks analysed
};

// The marked points (unused cycle by cycle) and their cycle.
struct TNoiseMarked {
    graphs::TTraceValueDynArray Points;
    int32_t Cycle = -1;
};

// Runs the analysis. Irregular times (spectrum methods) ask once over the run, never when `automatic`.
// `progress` (user data 0) hears the percent of cycles done after each block; false from it stops the run.
// Fewer than 11 measured points in a block, an unreadable point or a failed spectrum refuse the run with the
// tool's text.
TNoiseRun RunNoiseAnalysis(const TNoisePlan& plan, datafiles::TFileVarRec& header,
                           datafiles::TDataFileRec& rec, const TENASettings& settings,
                           const TNoiseMarked& marked, bool automatic, const TNoiseRunHooks& hooks,
                           const numerics::TProgressCallback& progress);

} // namespace lu::analysis
