#include "simulation/MottSchottky.h"

#include <cmath>

#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"

namespace lu::simulation {

namespace {

constexpr double kMsKelvinOffset = 273.15, kMsBoltzmannScaled = 1.38065e-4, kMsChargeScaled = 1.60218;
constexpr double kMsDonorConstant = 1.41e20;
constexpr uint8_t kMsAreaCm2 = 2; // area unit index of cm²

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

double SurfaceInSquareCentimetres(float surface, uint8_t unit) {
    return static_cast<double>(surface) * foundation::AreaUnitConvFactor(unit, kMsAreaCm2);
}

analysis::TTextLines MottSchottkyResultsText(const std::string& temperature, const std::string& dielectric,
                                             const std::string& surface, const std::vector<std::string>& memo,
                                             const std::string& date) {
    analysis::TTextLines list{analysis::ResultsHeader("Mott-Schottky Analysis", date)};
    list.push_back("parameters:");
    list.push_back("   Temperature = " + temperature +
                   " \xB0"
                   "C");
    list.push_back("   Dielectric constant = " + dielectric);
    list.push_back("   Surface Area = " + surface + (foundation::AsciiMicro.load() ? " cm2" : " cm\xB2"));
    list.push_back("results:");
    for (const std::string& line : memo)
        list.push_back("   " + line);
    list.emplace_back();
    return list;
}

} // namespace lu::simulation
