#pragma once
// Mott-Schottky analysis of 1/C² against the potential: the flatband potential where the fitted line
// crosses the potential axis less kT/e, and the donor density from its slope.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/ResultsText.h"
#include "datafiles/DataModule.h"
#include "graphs/model/Trace.h"

namespace lu::simulation {

inline constexpr int kMsVarMeanEwe = 77; // "<Ewe>/V" of the impedance files

// kT/e in volts at T (°C).
double ThermalVoltage(double temperatureC);

// The result block of one frequency: "Frequency:\t" + frequency text, the flatband potential (followed by
// " vs. " + the reference's short name when there is one), the donor density ("?" for a dielectric
// constant or surface of 0, or a slope of 0) and an empty line.
std::vector<std::string> MottSchottkyBlock(const std::string& frequencyText, double slope, double intercept,
                                           double dielectric, double temperatureC, double surfaceCm2,
                                           const std::string& referenceName);

// The cycles of the first and last marked points (data indices) of an impedance file, read from its cycle
// numbers. False when the file has no cycles ("no cycle defined in the selected trace"); raises
// std::runtime_error("can not read cycle variable") when a point's cycle cannot be read.
bool MottSchottkyCycles(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t firstIndex,
                        int32_t lastIndex, int32_t& firstCycle, int32_t& lastCycle);

// The analysis of one frequency: the points' potential (the file's mean Ewe, else Ewe) and 1/C² read
// from the file, the line fitted through them and its block (MottSchottkyBlock). False when no line can
// be fitted; raises std::runtime_error("cannot read point <index>").
struct TMottSchottkyParams {
    double Dielectric = 1, TemperatureC = 25, SurfaceCm2 = 0;
};
bool MottSchottkyOfPoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                          const graphs::TTraceValueDynArray& points, const std::string& frequencyText,
                          const TMottSchottkyParams& params, const std::string& referenceName,
                          std::vector<std::string>& block);

// The electrode surface of a cell record in cm² (its unit an area unit index).
double SurfaceInSquareCentimetres(float surface, uint8_t unit);

// The page's block: its parameters as the edits show them and every memo line indented.
analysis::TTextLines MottSchottkyResultsText(const std::string& temperature, const std::string& dielectric,
                                             const std::string& surface, const std::vector<std::string>& memo,
                                             const std::string& date);

} // namespace lu::simulation
