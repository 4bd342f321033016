/*
 * Derives the flatband potential and donor density from a straight line through 1/C² against
 * potential, and lays them out as text. MottSchottkyOfPoints reads the values of the marked points
 * from the data file, fits the line and hands slope and offset to MottSchottkyBlock. The lines of
 * such blocks can then be passed as the memo to MottSchottkyResultsText, which adds the
 * parameters. The surface has to be in cm² by the time it reaches the block, which
 * SurfaceInSquareCentimetres provides.
 */
#include "simulation/MottSchottky.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "analysis/LinearRegression.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "simulation/ZPageMessages.h"

namespace lu::simulation {

namespace {

// Boltzmann's constant and the elementary charge are both multiplied by 1e19, which cancels in
// their ratio.
constexpr double kMsKelvinOffset = 273.15, kMsBoltzmannScaled = 1.38065e-4, kMsChargeScaled = 1.60218;
constexpr double kMsDonorConstant = 1.41e20;
constexpr uint8_t kMsAreaCm2 = 2; // area unit index of cm²
constexpr double kMsCycleRounding = 0.25;

} // namespace

// At 25 °C this is 298.15 * 1.38065e-4 / 1.60218, about 0.0257 V.
double ThermalVoltage(double temperatureC) {
    return (temperatureC + kMsKelvinOffset) * kMsBoltzmannScaled / kMsChargeScaled;
}

std::vector<std::string> MottSchottkyBlock(const std::string& frequencyText, double slope, double intercept,
                                           double dielectric, double temperatureC, double surfaceCm2,
                                           const std::string& referenceName) {
    std::vector<std::string> lines;
    lines.push_back("Frequency:\t" + frequencyText);
    // The line is 0 at -intercept/slope. With slope 2, intercept 1 and 25 °C this gives -0.5 -
    // 0.0257, about -0.5257 V.
    const double flatband = -intercept / slope - ThermalVoltage(temperatureC);
    std::string fb = "Flatband potential:\t" + foundation::FormatSignificant(flatband, 4, false) + " V";
    if (!referenceName.empty()) fb += " vs. " + referenceName;
    lines.push_back(fb);
    // The absolute value keeps the density positive for a falling line. Slope 2, dielectric
    // constant 10 and 1 cm² give 1.41e20 / 20 = 7.05e18.
    const double donors = std::fabs(kMsDonorConstant / (dielectric * slope * surfaceCm2 * surfaceCm2));
    // A slope of 0 makes the quotient infinite, which the finite test turns into "?".
    if (dielectric != 0 && surfaceCm2 != 0 && std::isfinite(donors))
        lines.push_back("Donor density:\t" + foundation::FormatSignificant(donors, 4, false) + " cm-3");
    else
        lines.push_back("Donor density:\t?");
    lines.emplace_back();
    return lines;
}

bool MottSchottkyCycles(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t firstIndex,
                        int32_t lastIndex, int32_t& firstCycle, int32_t& lastCycle) {
    int column = 0;
    int32_t first = 0, last = 0;
    // The range itself is not used, only whether there is one; on false the caller's cycles stay
    // unchanged.
    if (!datafiles::FindVarPosition(header, datafiles::kVarCycleNumber, column) ||
        datafiles::GetCycleRange(header, rec, first, last) == 0)
        return false;
    double v1 = 0, v2 = 0;
    if (!datafiles::GetPointValue(firstIndex, column, header, rec, v1) ||
        !datafiles::GetPointValue(lastIndex, column, header, rec, v2))
        throw std::runtime_error("can not read cycle variable");
    // The added 0.25 moves the rounding limit down: 2.2 becomes 2.45 and gives 2, while 2.3
    // becomes 2.55 and gives 3.
    firstCycle = static_cast<int32_t>(std::nearbyint(v1 + kMsCycleRounding));
    lastCycle = static_cast<int32_t>(std::nearbyint(v2 + kMsCycleRounding));
    return true;
}

bool MottSchottkyOfPoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                          const graphs::TTraceValueDynArray& points, const std::string& frequencyText,
                          const TMottSchottkyParams& params, const std::string& referenceName,
                          std::vector<std::string>& block) {
    int eColumn = 0, cColumn = 0;
    // The mean potential is preferred; Ewe is looked up only when the file has no such column.
    if (!datafiles::FindVarPosition(header, kMsVarMeanEwe, eColumn))
        datafiles::FindVarPosition(header, datafiles::kVarEwe_V, eColumn);
    datafiles::FindVarPosition(header, datafiles::kVarCs2_uF2, cColumn);
    graphs::TTraceValueDynArray fileValues;
    for (const graphs::TTraceValue& p : points) {
        double e = 0, invC2 = 0;
        // Each pair joins a column to the variable that receives it, so both reads share one
        // failure path; one unreadable value ends the whole analysis.
        for (const auto& [column, value] : {std::pair{eColumn, &e}, std::pair{cColumn, &invC2}})
            if (!datafiles::GetPointValue(p.DataIndex, column, header, rec, *value))
                throw std::runtime_error(PointReadFault(p.DataIndex, column, header, rec));
        // The potential is x and 1/C² is y for the fit; the indices are carried along unchanged.
        fileValues.push_back({e, invC2, p.DataIndex, p.TraceIndex});
    }
    analysis::TRegressionResult line;
    // The caller's block is left as it was when no line can be fitted.
    if (!analysis::LinearRegression(fileValues, false, false, line)) return false;
    block = MottSchottkyBlock(frequencyText, line.Slope, line.Offset, params.Dielectric, params.TemperatureC,
                              params.SurfaceCm2, referenceName);
    return true;
}

double SurfaceInSquareCentimetres(float surface, uint8_t unit) {
    return static_cast<double>(surface) * foundation::AreaUnitConvFactor(unit, kMsAreaCm2);
}

// The degree sign and its C are separate literals because C is a hex digit and would otherwise be
// read as part of the escape.
analysis::TTextLines MottSchottkyResultsText(const std::string& temperature, const std::string& dielectric,
                                             const std::string& surface, const std::vector<std::string>& memo,
                                             const std::string& date) {
    analysis::TTextLines list{analysis::ResultsHeader("Mott-Schottky Analysis", date)};
    list.push_back("parameters:");
    // As the page's label shows it: "deg C" where the units are written in ASCII.
    list.push_back("   Temperature = " + temperature +
                   (foundation::AsciiMicro.load() ? " deg C"
                                                  : " \xB0"
                                                    "C"));
    list.push_back("   Dielectric constant = " + dielectric);
    list.push_back("   Surface Area = " + surface + (foundation::AsciiMicro.load() ? " cm2" : " cm\xB2"));
    list.push_back("results:");
    for (const std::string& line : memo)
        list.push_back("   " + line);
    list.emplace_back();
    return list;
}

} // namespace lu::simulation
