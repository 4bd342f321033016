#pragma once
// The remembered parameters of the analysis tools (tool numbers 0..29, one section each in the
// options file) and the two key groups of the cyclic-voltammetry simulation, which take a key prefix so
// that the simulation settings file can hold several sets of them. The analysis session holds the
// records; the analysis window reads them when it is created and writes them when it closes. Floats are
// read with "." or ","; absent keys and texts that are no number give the defaults below. The filter
// group (also the per-channel filter sections of the user settings) is the foundation's
// (foundation/AnalysisSettings.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/AnalysisSettings.h"

namespace lu::analysis {

using foundation::TIniFileP;

struct TInterpolationSettings { // 15 "Linear Interpolation"
    bool SelNbPts = true;
    int32_t NbPts = 100;
    float Sampling = 0.1f;
};
struct TTafelSettings { // 5 "Tafel"
    double ftol = 1e-20;
    int32_t nfuncmax = 1000;
};
struct TZfitSettings { // 10 "Zfit"
    uint8_t SelCycle = 0, method = 3, RandCycle = 0, Chi2Weight = 1;
    int32_t RndNbIt = 10000;
    uint8_t StopOpt = 1;
    int32_t NbIt = 5000;
    float ErrRel = 0.001f;
};
struct TZsimSettings { // 11 "Zsim"
    float fi = 100;
    uint8_t fi_unit = 1;
    float ff = 1;
    uint8_t ff_unit = 3;
    int32_t NbPts = 10;
    uint8_t opt = 0, log_spacing = 0;
};
struct TENASettings { // 13 "ENA"
    int32_t EweTrendCorr = 0, ITrendCorr = 0;
    uint8_t SelCycles = 0;
    int32_t Method = 0, ApoWin = 0;
    int16_t MEMorder = 10;
};
struct TFourierSettings { // 14 "Fourier Analysis"
    int32_t ApoWin = 0;
    bool AutoFreq = true;
    float FreqMin = 0, FreqMax = 1000;
    int32_t NbFreq = 1024;
};
struct TFileSubstractionSettings { // 16 "File Substraction"
    uint8_t opt = 0;
    int32_t NbPts = 100;
    bool PtsPerDecade = false, LogSpacing = false;
    float dt = 0.1f;
};
struct TCorrSimSettings { // 20 "CorrSim"
    float Ecorr = 120, Icorr = 34;
    bool UseBeta = true;
    float Ba = 80, Bc = 190;
    int32_t Output = 0;
    float dE = 500, VaMin = 5, VaMax = 60, E0 = 10, fs = 1;
    int32_t NbPts = 1000;
    bool AddNoise = true;
    float NoiseLevel = 0.1f, EweNoiseLevel = 0.1f;
};
struct TRpSinAmplSettings { // 21 "RpSinAmpl"
    float Icorr = 34;
    bool UseBeta = true;
    float Ba = 80, Bc = 190;
    bool sel_Icorr = true, sel_Ba = true, sel_Bc = true;
};
struct TMultiExpSimSettings { // 22 "Multi-exponential simulation"
    int32_t N = 1;
    float a = 0.02f, b = 2;
    std::array<float, 6> c{1, 1, 1, 1, 1, 1}, k{1, 1, 1, 1, 1, 1};
    float x0 = 0;
    int32_t XUnit = 4, YUnit = 6;
    float Xmin = 0, Xmax = 10;
    int32_t NbPts = 500;
    bool AddNoise = true;
    float NoiseLevel = 0.1f;
};
struct TMultiExpFitSettings { // 23 "Multi-exponential fit"
    int32_t N = 1;
    bool sel_a = true, sel_b = true;
    float a = 0.02f, b = 2;
    std::array<bool, 6> sel_c{true, true, true, true, true, true}, sel_k{true, true, true, true, true, true};
    std::array<float, 6> c{1, 1, 1, 1, 1, 1}, k{1, 1, 1, 1, 1, 1};
    float x0 = 0;
    int32_t InitOpt = 0;
};
struct THarmonicsSettings { // 24 "Harmonics Analysis"
    bool AutoDetect = true;
    float E0 = 10, fs = 1;
};

// One electron-transfer step of a mechanism.
struct TCVStep {
    int32_t z = -1;
    float E0 = 0.2f, k0 = 0.001f, af = 0.5f, CA0 = 0.01f, CB0 = 0, DA = 1e-5f, DB = 5e-6f;
};
struct TCVMechanismSettings {
    std::string Mechanism = "E"; // at most 10 characters; its letters "E" count the steps
    std::array<TCVStep, 5> Steps;
    uint8_t Geometry = 0;
    float Radius = 1, T = 25, Rohm = 0, Cdl = 0;
};
struct TCVScanSettings {
    uint8_t ScanType = 0;
    float vb = 0.1f, Ei = 0.5f, E1 = 0.5f, E2 = -0.3f;
    int32_t nbal = 2, NperBal = 100;
    bool AddNoise = false;
    float INoise = 1;
    uint8_t INoiseUnit = 2;
    float EweNoise = 0.01f;
};
struct TCVSimSettings { // 25 "CVsim"
    TCVMechanismSettings Mechanism;
    TCVScanSettings Scan;
};
struct TCVFitSettings { // 26 "CVfit"
    TCVMechanismSettings Mechanism;
    std::vector<uint8_t> SelVar; // selected variables; a missing key reads as 255
    int32_t MaxIT = 1000;
    float ftol = 1e-6f;
    int32_t MaxSeconds = 300;
};
struct TPhotovoltaicSettings { // 27 "Photovoltaic fit"
    float Ps = 175, S = 28.5f;
};

struct TAnalysisToolSettings {
    TInterpolationSettings Interpolation;
    TTafelSettings Tafel;
    TZfitSettings Zfit;
    TZsimSettings Zsim;
    TENASettings ENA;
    TFourierSettings Fourier;
    TFileSubstractionSettings FileSubstraction;
    foundation::TChannelFilterSettings Filter = foundation::FilterReadDefaults();
    TCorrSimSettings CorrSim;
    TRpSinAmplSettings RpSinAmpl;
    TMultiExpSimSettings MultiExpSim;
    TMultiExpFitSettings MultiExpFit;
    THarmonicsSettings Harmonics;
    TCVSimSettings CVsim;
    TCVFitSettings CVfit;
    TPhotovoltaicSettings Photovoltaic;
};

// The section of a tool, or "" for a tool number without settings.
std::string AnalysisToolSection(int tool);
// Read or write the tool's keys into or from `settings` (nothing for a tool without settings). Failures
// reach the caller.
void ReadAnalysisToolSettings(int tool, const TIniFileP& ini, TAnalysisToolSettings& settings);
void WriteAnalysisToolSettings(int tool, TIniFileP& ini, const TAnalysisToolSettings& settings);

// Steps 2..5 take CA0 = CB0 = 0 and the DB of the step before as DA; only the steps the mechanism
// uses are written.
void ReadCVMechanismSettings(const TIniFileP& ini, const std::string& section, const std::string& prefix,
                             TCVMechanismSettings& rec);
void WriteCVMechanismSettings(TIniFileP& ini, const std::string& section, const std::string& prefix,
                              const TCVMechanismSettings& rec);
void ReadCVScanSettings(const TIniFileP& ini, const std::string& section, const std::string& prefix,
                        TCVScanSettings& rec);
void WriteCVScanSettings(TIniFileP& ini, const std::string& section, const std::string& prefix,
                         const TCVScanSettings& rec);

} // namespace lu::analysis
