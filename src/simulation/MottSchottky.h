#pragma once
// Mott-Schottky analysis of 1/C² against the potential: the flatband potential where the fitted line
// crosses the potential axis less kT/e, and the donor density from its slope.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/ResultsText.h"

namespace lu::simulation {

// kT/e in volts at T (°C).
double ThermalVoltage(double temperatureC);

// The result block of one frequency: "Frequency:\t" + frequency text, the flatband potential (followed by
// " vs. " + the reference's short name when there is one), the donor density ("?" for a dielectric
// constant or surface of 0, or a slope of 0) and an empty line.
std::vector<std::string> MottSchottkyBlock(const std::string& frequencyText, double slope, double intercept,
                                           double dielectric, double temperatureC, double surfaceCm2,
                                           const std::string& referenceName);

// The electrode surface of a cell record in cm² (its unit an area unit index).
double SurfaceInSquareCentimetres(float surface, uint8_t unit);

// The page's block: its parameters as the edits show them and every memo line indented.
analysis::TTextLines MottSchottkyResultsText(const std::string& temperature, const std::string& dielectric,
                                             const std::string& surface, const std::vector<std::string>& memo,
                                             const std::string& date);

} // namespace lu::simulation
