#pragma once
// Rules the chart form applies when a data file becomes a trace: how a large file is drawn (fast
// line, undersampling), which trace style a new trace takes, which representation a copied graph
// shows, and the file selection entries the file selection window hands over.
#include <array>
#include <cstdint>
#include <string>

#include "foundation/GlobalTables.h"
#include "graphs/model/GraphSetup.h"

namespace lu::graphs {

// The display options that decide how many points a trace may hold before it is drawn cheaply.
struct TFastDisplayOptions {
    bool FastDiplayTraces = true;
    int64_t FastDiplayPoints = 10000;
    bool UnderSampleTrace = true;
    int64_t UnderSamplePoints = 25000;
};

// Makes the options consistent: undersampling without fast display switches fast display on with
// the undersampling limit (and the undersampling limit becomes ten times that); the fast-display
// limit is at least 10; an undersampling limit below it becomes ten times the fast-display limit.
void NormalizeFastDisplayOptions(TFastDisplayOptions& options);
// The same on the program's user settings, where the options live.
void NormalizeUserFastDisplayOptions();
TFastDisplayOptions CurrentFastDisplayOptions();

// Above the fast-display limit a trace is a fast line without marks; a fast line above the
// undersampling limit is also undersampled. A negative point count changes nothing.
void ApplyFastDisplayRules(TTraceLineStyle& style, int64_t pointCount, const TFastDisplayOptions& options);

// The line style a new trace takes when `tracesAlready` traces are on the chart: trace style
// [tracesAlready] of the setup below 32, else the first.
const TTraceLineStyle& LineStyleForNewTrace(const TGraphSetup& setup, int tracesAlready);

// The representation a graph copied by Add Graph shows, after the one of the graph it copies.
std::string CompanionRepresentationName(const std::string& sourceRepresentation);

// One file chosen in the file selection window, with the axes to plot. Entries are values: copying
// an entry copies its records (no entry shares a read cache with another).
struct TFileSelectionEntry {
    bool Selected = false;
    foundation::TFileVarRec Vars;
    foundation::TDataFileRec File;
    int16_t XVar = 0; // variable id, 0 none
    int16_t YVar = 0;
    uint8_t Y2Axis = 0;
    float frequency = 0; // Hz, 0 for none
};
inline constexpr int kFileSelectionEntries = 32;
using TFileSelection = std::array<TFileSelectionEntry, kFileSelectionEntries>;

} // namespace lu::graphs
