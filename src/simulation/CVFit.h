#pragma once
// The fit of a CV mechanism to a measured voltammogram: the engine runs on the measured time and
// potential, and the downhill simplex adjusts the selected parameters in chunks of about one second
// until the sum of squared differences of the currents stops improving, the iterations or the time run
// out, or the user stops it. The tool is kept closed by its build switch; its core is here.
#include "numerics/VrMathMinimisers.h"
#include "simulation/CVSimEngine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lu::fileio {
struct TFileVarRec;
}

namespace lu::simulation {

// Parameter indices of the selection: E0 of step k is k - 1, k0 k + 4, af k + 9, the product's D
// k + 14; then CA0, DA, radius, temperature, Rohm, Cdl.
inline constexpr uint8_t kCVfitE0 = 0, kCVfitk0 = 5, kCVfitaf = 10, kCVfitD = 15, kCVfitCA0 = 20,
                         kCVfitDA = 21, kCVfitRadius = 22, kCVfitTemperature = 23, kCVfitRohm = 24,
                         kCVfitCdl = 25;
inline constexpr int kCVfitParamCount = 26;

struct TCVfitParam : TCVMechanismParam {
    std::vector<uint8_t> Selection;
    int32_t MaxIT = 1000;
    float ftol = 1e-6f;
    int32_t MaxSeconds = 300;
};

// Where the simplex of a fit moves: each parameter relative to its start value, those that only have a
// meaning above 0 (k0, the diffusion coefficients, CA0, the radius) through the logarithm of that ratio,
// so that no trial leaves their domain and a step is the same share of the value at any size.
struct TCVfitCoordinates {
    numerics::TSimplexPoint Origin{}; // the start values (1 where a start value is 0)
    std::array<bool, numerics::kSimplexMaxParams> Logarithmic{};
};

// What one fit works on: the measured data and the arrays of the last simulation.
struct TCVfitContext {
    TCVfitParam* Fit = nullptr;
    TCVsimGrid Grid;
    TCVsimDataIn In;             // measured time, Ewe, dE/dt
    std::vector<double> Current; // measured current, mA
    TCVsimDataOut Out;           // the last simulation
    numerics::SimplexState Simplex;
    TCVfitCoordinates Coordinates;
};

// Writes x (in the order of the selection) into the record, then copies each product's D into the next
// step's reactant and clears the later steps' initial concentrations.
void CVfitVectorToParams(const numerics::TSimplexPoint& x, TCVfitParam& p);
numerics::TSimplexPoint CVfitParamsToVector(const TCVfitParam& p);
// Sum of the squared differences between the measured current and the simulated (total when it exists)
// current, over the shorter of the two.
double CVfitObjective(const numerics::TSimplexPoint& x, TCVfitContext& ctx);

// The coordinates of the selected parameters of a record around the origins, and back.
TCVfitCoordinates CVfitCoordinatesAt(const TCVfitParam& p);
numerics::TSimplexPoint CVfitToSimplex(const TCVfitCoordinates& c, const numerics::TSimplexPoint& x,
                                       int32_t count);
numerics::TSimplexPoint CVfitFromSimplex(const TCVfitCoordinates& c, const numerics::TSimplexPoint& u,
                                         int32_t count);

struct TCVfitChunk {
    double Spread = 0;
    double Best = 0;
    int32_t Evaluations = 0;
    // The simplex met its tolerance (or an exact fit); Stuck: a trial failed and the simplex built again
    // around its best vertex failed too, so that nothing is left to try.
    bool Converged = false;
    bool Stuck = false;
};
// One chunk of at most about `length` evaluations. A trial that fails (the engine cannot simulate there)
// does not end the chunk: the simplex is built again around its best vertex and goes on.
TCVfitChunk RunCVfitSimplex(TCVfitContext& ctx, bool firstCall, int32_t length, double ftol);

struct TCVfitProgress {
    int32_t Iterations = 0;
    double Objective = 0;
    double RelativeError = 0;
    int32_t LastChunkLength = 0; // the budget of the chunk just run
    // The fit met its tolerance (the relative spread of the simplex below ftol, or an exact fit); a fit that
    // ends on its iterations, its time, the user's Stop or a simplex that cannot go on did not.
    bool Converged = false;
    // After a fit: why CV Sim would refuse the fitted values on the measured scan (from its first
    // potential), "" when it would simulate them. A minimum there is no answer the simulation stands by.
    std::string EndFault;
    // After a fit: the standard error of each fitted value, in the order of the selection (NaN where the
    // current does not follow that value); empty after a calculation.
    std::vector<double> Deviations;
    // After a fit: the noise of the measured current (mA, from its residual about the fitted curve), the
    // starts the fit tried (1, or more when the first end lay far above that noise) and what the end
    // point says to the user ("" when it lies at the noise of the data).
    double Noise = 0;
    int32_t Starts = 0;
    std::string Note;
};

// The noise of a series about a smooth curve: second differences of a smooth curve sampled densely are
// near 0, those of white noise of deviation s have the deviation s sqrt(6), so s = sqrt(mean(d^2) / 6).
// 0 for fewer than three values.
double CVfitNoiseLevel(const std::vector<double>& values);
// The residual of the measured current about the last simulation (the shorter of the two).
std::vector<double> CVfitResidual(const TCVfitContext& ctx);
// The standard errors of the selected values at the record's values: the inverse of J^T J scaled by the
// sum of squares / (points - values), J the derivatives of the simulated current by each value (central
// differences, as the record stores them). NaN for every value when that matrix cannot be inverted or
// there are no more points than values. Leaves the record as it found it, the arrays of its simulation.
std::vector<double> CVfitDeviations(TCVfitContext& ctx);
// The starts a fit tries again from when its end lies far above the noise of the data, in the order of
// the selection: the potentials of the selected steps at the middle of the data's highest and lowest
// current, once with the start's other values, then with every value that lives above 0 a hundred times
// higher, then a hundred times lower.
std::vector<numerics::TSimplexPoint> CVfitRetryStarts(const TCVfitContext& ctx,
                                                      const numerics::TSimplexPoint& start);

// One line a fitted value, in the order of the selection and in the page's units (CA0 in mol/L, Cdl in
// uF): its caption and step, its value and its standard error (4 digits), "xxxx" for a missing one, e.g.
// "E0 (V), step 1 = 0.2 (dev. = 0.0001234)".
std::vector<std::string> CVfitDeviationLines(const TCVfitParam& p, const std::vector<double>& deviations);

struct TCVfitRunOptions {
    bool Fit = false;
    // Milliseconds of a monotonic clock.
    std::function<int64_t()> ClockMs;
    // After each chunk (and after the calculation): shows the progress; false stops the fit (the
    // window's Stop, or a failed write).
    std::function<bool(const TCVfitProgress&)> AfterChunk;
};

// The current a fit compares with: the column of I, else of the second current variable, when the file
// also has time, Ewe and the cycle number; 0 when one of them is missing. `variable` gets 8 or 11.
int CVfitCurrentColumn(const fileio::TFileVarRec& header, int& variable);

// Reads points first..last of the data file's time, Ewe, cycle number and current (I, else the second
// current variable) into the context, with dE/dt of the potential and the grid (n points, the most
// frequent time step, the surface of the fit record's electrode). Returns the current's variable (8 or
// 11). Throws TCVsimError "Do not find Ewe, I, time and cycle variables into " + file name when one is
// missing, "Cannot get point #" + number + " " + variable name + " value" for a point that cannot be read.
int LoadCVfitMeasured(const std::string& fileName, int32_t first, int32_t last, TCVfitContext& ctx);

// Runs one simulation (Fit false) or the fit in chunks on the context's measured data; the fit ends as the
// page says, or when a chunk could make no evaluation (an exact fit, a failed objective). A fit whose end
// lies far above the noise of the data tries again from the retry starts (each with the page's iterations,
// within the page's time) and keeps the deepest end; the note says when even that lies far above the
// noise. The end point gets its standard errors and is checked against CV Sim's rules (EndFault). A fault
// (a fit with an empty selection: "no variable to fit", a floating-point fault of the engine) shows
// " CV Fit error : " + its text + " !" (caption "Ondrix") and gives false.
bool CalculateCVfit(TCVfitContext& ctx, const TCVfitRunOptions& options, TCVfitProgress& result);

} // namespace lu::simulation
