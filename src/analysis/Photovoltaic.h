#pragma once
// Photovoltaic analysis of an illuminated cell's I(Ewe) curve: short-circuit current, open-circuit
// voltage, theoretical and maximum power, fill factor and efficiency.
#include <string>
#include <vector>

namespace lu::analysis {

// One analysed point: its mode (bits 0 and 1 of the mode variable, -1 without one), Ewe (V), I (mA) and
// power (W: the stored P, else |I E| / 1000).
struct TPvPoint {
    int Mode = -1;
    double E = 0, I = 0, P = 0;
};
inline constexpr int kPvModeOpenCircuit = 3;

struct TPvResult {
    double Isc = 0, Eoc = 0, PT = 0, Pmax = 0; // mA, V, mW, mW
    double FF = 0, Ef = 0;                     // percent
    bool FFValid = false, EfValid = false;
};

// The incident light power in mW of Ps (W/m²) on S (cm²).
double PvIncidentPower(double ps, double s);
// False with "Input file is empty" or "Do not find Isc" (the short-circuit point is beyond 0.02 V).
bool PhotovoltaicAnalysis(const std::vector<TPvPoint>& points, double ps, double s, TPvResult& result,
                          std::string& error);

} // namespace lu::analysis
