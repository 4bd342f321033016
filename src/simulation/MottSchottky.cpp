#include "simulation/MottSchottky.h"

#include <cmath>

#include "foundation/LuFormat.h"

namespace lu::simulation {

namespace {

constexpr double kMsKelvinOffset = 273.15, kMsBoltzmannScaled = 1.38065e-4, kMsChargeScaled = 1.60218;
constexpr double kMsDonorConstant = 1.41e20;

} // namespace

double ThermalVoltage(double temperatureC) {
    return (temperatureC + kMsKelvinOffset) * kMsBoltzmannScaled / kMsChargeScaled;
}

std::vector<std::string> MottSchottkyBlock(const std::string& frequencyText, double slope, double intercept,
                                           double dielectric, double temperatureC, double surfaceCm2,
                                           const std::string& referenceName) {
    std::vector<std::string> lines;
    lines.push_back("Frequency:\t" + frequencyText);
    const double flatband = -intercept / slope - ThermalVoltage(temperatureC);
    std::string fb = "Flatband potential:\t" + foundation::FormatSignificant(flatband, 4, false) + " V";
    if (!referenceName.empty()) fb += " vs. " + referenceName;
    lines.push_back(fb);
    const double donors = std::fabs(kMsDonorConstant / (dielectric * slope * surfaceCm2 * surfaceCm2));
    if (dielectric != 0 && surfaceCm2 != 0 && std::isfinite(donors))
        lines.push_back("Donor density:\t" + foundation::FormatSignificant(donors, 4, false) + " cm-3");
    else
        lines.push_back("Donor density:\t?");
    lines.emplace_back();
    return lines;
}

} // namespace lu::simulation
