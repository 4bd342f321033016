#pragma once
// The cyclic-voltammetry simulation engine: one to five successive electron transfers ("E" to "EEEEE")
// at a planar or spherical electrode with semi-infinite diffusion, uncompensated resistance and
// double-layer charging. The surface concentrations are convolutions of the past currents with the
// diffusion kernel (the current piecewise linear in time); at each time step the Butler-Volmer laws of
// all steps are solved for the new currents. Plain C++, no state between runs.
#include "numerics/VrMathTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lu::analysis {
struct TCVMechanismSettings;
struct TCVScanSettings;
} // namespace lu::analysis

namespace lu::simulation {

inline constexpr int kCVMaxSteps = 5;
inline constexpr int kCVMaxPoints = 100000;
inline constexpr uint8_t kCVGeometryLinear = 0, kCVGeometrySpherical = 1;
inline constexpr uint8_t kCVScanLinear = 0, kCVScanSinusoidal = 1;
inline constexpr double kCVFaraday = 96485.3399; // C/mol
inline constexpr double kCVGasConstant = 8.314;  // J/(mol K)

// One electron transfer: reactant (+ |z| e) <-> product. The sign of z gives the direction (positive:
// oxidation). Concentrations in mol/cm3, D in cm2/s. CA0 is the reactant's initial concentration (step 1
// only), CB0 the product's (step 1 of "E" only); DA is the reactant's D (for steps after the first a
// copy of the previous step's DB), DB the product's.
struct TCVstepParam {
    int32_t z = -1;
    float E0 = 0, k0 = 0, af = 0, CA0 = 0, CB0 = 0, DA = 0, DB = 0;
};

// The mechanism part shared by the simulation and the fit: all the engine reads.
struct TCVMechanismParam {
    std::string Mechanism; // at most 10 characters
    std::array<TCVstepParam, kCVMaxSteps> Steps{};
    uint8_t Geometry = kCVGeometryLinear;
    float Radius = 0;      // cm
    float Temperature = 0; // degrees Celsius
    float Rohm = 0;        // ohm
    float Cdl = 0;         // F
};

struct TCVsimParam : TCVMechanismParam {
    uint8_t ScanType = kCVScanLinear;
    float Rate = 0; // V/s (linear) or Hz (sinusoidal); BuildCVScan gives it the sweep's sign
    float Ei = 0, E1 = 0, E2 = 0;
    int32_t Scans = 0, PointsPerScan = 0;
    bool AddNoise = false;
    float INoise = 0;       // mA
    uint8_t INoiseUnit = 0; // current unit in which the level is shown (0 A .. 4 pA)
    float EweNoise = 0;     // V
};

struct TCVsimGrid {
    int32_t n = 0;
    double T = 0;  // duration of one sweep, s
    double dt = 0; // s
    double dE = 0; // V
    float A = 0;   // cm2
};

struct TCVsimDataIn {
    numerics::TDynArrayOfDouble Time, Ewe, dEdt, Cycle;
    void Clear();
};

struct TCVsimDataOut {
    numerics::TDynArrayOfDouble Total;                         // mA; empty without charging or drop
    numerics::TDynArrayOfDouble Faradaic;                      // mA
    std::array<numerics::TDynArrayOfDouble, 6> Concentrations; // A..F, mol/L; nE + 1 filled
    void Clear();
};

struct TCVnoise {
    bool Add = false;
    float Current = 0;   // mA
    float Potential = 0; // V
    // The generator's seed; the clock gives one when absent.
    std::optional<uint32_t> Seed;
};

// A floating-point fault of a run (an exponential that overflows, a division by zero) or a time step whose
// currents the solver cannot find; its text is the reason, which the caller shows followed by " !".
class TCVsimError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The five mechanism texts, and the number of electron-transfer steps of a mechanism (0 for any other text).
bool IsCVMechanism(const std::string& mechanism);
double FaradayOverRT(double temperatureCelsius);
float ElectrodeSurface(uint8_t geometry, float radius);
double EquilibriumPotential(int32_t z, float temperature, float CB0, float CA0, float E0);
// T, dt, dE, n and A of the parameters' scan. n is computed without overflow and may exceed the limit.
TCVsimGrid ComputeCVGrid(const TCVsimParam& p);
// The first fault of a mechanism's parameters for a scan from `ei` (V) as the text of its warning, or ""
// when they may be simulated (the rules of the scan's grid aside).
std::string CVMechanismFault(const TCVMechanismParam& p, double ei);
// The first fault of the parameters as the text of its warning, or "" when they may be simulated.
std::string CVsimParamsFault(const TCVsimParam& p);
// Shows the fault (caption "CV sim error") and returns false, or returns true.
bool ValidateCVsimParams(const TCVsimParam& p);
// Builds time, Ewe, cycle and (with Rohm or Cdl) dE/dt; orders the vertices in the direction of step 1,
// signs the rate and may cut grid.n where the last sweep ends. Throws TCVsimError for a scan of no duration
// or an infinite one.
void BuildCVScan(TCVsimParam& p, TCVsimGrid& grid, TCVsimDataIn& in);
// Told every few hundred points how many of the total are done; false stops the run.
using TCVsimProgress = std::function<bool(int32_t done, int32_t total)>;
// Runs the engine on in's time and potential (and dE/dt). The noise, when added, changes in.Ewe too.
// Throws TCVsimError on a floating-point fault, and when the solver of a time step finds no currents (a
// singular system of the steps, no root of the ohmic drop, Newton not settling): the text names the point.
// False when `progress` asked to stop (out is then empty).
bool SimulateCV(const TCVMechanismParam& p, const TCVsimGrid& grid, const TCVnoise& noise, TCVsimDataOut& out,
                TCVsimDataIn& in, const TCVsimProgress& progress = {});

// The double time integral of the diffusion kernel at t for a species of coefficient D (0 when the
// spherical evaluation fails).
double DiffusionKernelIntegral(uint8_t geometry, double radius, double D, double t);

// The records filled from and written back to the stored settings.
void MechanismFromSettings(const analysis::TCVMechanismSettings& s, TCVMechanismParam& p);
void MechanismToSettings(const TCVMechanismParam& p, analysis::TCVMechanismSettings& s);
void ScanFromSettings(const analysis::TCVScanSettings& s, TCVsimParam& p);
void ScanToSettings(const TCVsimParam& p, analysis::TCVScanSettings& s);

} // namespace lu::simulation
