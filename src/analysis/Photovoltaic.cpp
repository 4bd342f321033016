/*
 * Reduces a list of cell points to its photovoltaic figures in one pass, then derives the ratios
 * from them. Isc comes from the point nearest 0 V, Pmax from the largest P, and both ratios rest
 * on these.
 */
#include "analysis/Photovoltaic.h"

#include <cmath>

namespace lu::analysis {

namespace {

constexpr double kPvShortCircuitLimit = 0.02; // V
// 1000 W/m² on 1 cm² gives 1000 x 1 x 0.1 = 100 mW.
constexpr double kPvPowerToIncident = 0.1;    // W/m² x cm² -> mW

} // namespace

double PvIncidentPower(double ps, double s) {
    return ps * s * kPvPowerToIncident;
}

bool PhotovoltaicAnalysis(const std::vector<TPvPoint>& points, double ps, double s, TPvResult& result,
                          std::string& error) {
    result = {};
    error.clear();
    if (points.empty()) {
        error = "Input file is empty";
        return false;
    }
    result.Eoc = points[0].E;
    double scE = points[0].E;
    result.Isc = std::fabs(points[0].I);
    double pmax = points[0].P;
    double ocSum = 0;
    int ocCount = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPvPoint& p = points[i];
        if (i > 0) {
            // Strict comparison: on a tie the earlier point keeps Isc.
            if (std::fabs(p.E) < std::fabs(scE)) {
                scE = p.E;
                result.Isc = std::fabs(p.I);
            }
            if (p.P > pmax) pmax = p.P;
        }
        if (p.Mode == kPvModeOpenCircuit) {
            ocSum += p.E;
            ++ocCount;
        }
    }
    // The mean of the open-circuit points replaces the first point's E.
    if (ocCount > 0) result.Eoc = ocSum / ocCount;
    result.Pmax = pmax * 1000;
    // Isc, Eoc and Pmax are already filled when this fails.
    if (std::fabs(scE) > kPvShortCircuitLimit) {
        error = "Do not find Isc";
        return false;
    }
    result.PT = result.Isc * result.Eoc;
    // 30 mA x 0.6 V gives PT = 18 mW; a Pmax of 13.5 mW is then FF = 75 %.
    if (result.PT > 0) {
        result.FF = result.Pmax * 100 / result.PT;
        result.FFValid = true;
    }
    if (ps > 0 && s > 0) {
        result.Ef = result.Pmax * 100 / PvIncidentPower(ps, s);
        result.EfValid = result.Ef > 0;
    }
    return true;
}

} // namespace lu::analysis
