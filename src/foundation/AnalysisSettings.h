#pragma once
// The analysis tools by number, the filter group of settings (the filter tool's section and the
// per-channel filter sections of the user settings) and the simulation settings path. The tools'
// own settings are the analysis subsystem's (analysis/AnalysisToolSettings.h). Floats are read with
// "." or ","; absent keys and texts that are no number give the defaults below.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/GlobalTables.h"
#include "foundation/OptionsFile.h"

namespace lu::foundation {

// The analysis tools by number: the analysis window's pages, as the graph's analysis menu opens
// them (graphs' ShowAnalysis seam) and as their settings are kept. Here in the foundation, the lowest
// layer that tells tools apart (their settings sections).
enum EAnalysisTool : int {
    kToolLinearFit = 0,
    kToolCircleFit = 1,
    kToolIntegral = 2,
    kToolMinMax = 3,
    kToolRpFit = 4,
    kToolTafelFit = 5,
    kToolPeakAnalysis = 6,
    kToolWaveAnalysis = 7,
    kToolMottSchottky = 8,
    kToolSmooth = 9,
    kToolZfit = 10,
    kToolZsim = 11,
    kToolKramersKronig = 12,
    kToolENA = 13,
    kToolFourier = 14,
    kToolLinearInterpolation = 15,
    kToolSubtractFiles = 16,
    kToolQcmSim = 17,
    kToolQcmFit = 18,
    kToolFilter = 19,
    kToolCorrSim = 20,
    kToolRpSinAmplFit = 21,
    kToolMultiExpSim = 22,
    kToolMultiExpFit = 23,
    kToolHarmonics = 24,
    kToolCVsim = 25,
    kToolCVfit = 26,
    kToolPhotovoltaicFit = 27,
    kToolAverageDisplay = 28,
    kToolRMS = 29,
};

// The read defaults of the filter group (tool 19 and the channel filter sections).
TChannelFilterSettings FilterReadDefaults();

void ReadFilterToolSettings(const TIniFileP& ini, const std::string& section, TChannelFilterSettings& rec);
void WriteFilterToolSettings(TIniFileP& ini, const std::string& section, const TChannelFilterSettings& rec);
// The simulation settings file: WritableFolder(Config) + "Ondrix.ini" (the program folder's in a build
// tree).
std::string SimulationSettingsPath();
// Start-up: a missing simulation settings file in the user's folder starts as a copy of the program
// folder's. Re-runnable.
void InitIniFilePaths();

} // namespace lu::foundation
