#pragma once
// The two general minimisers of the numeric library: the downhill simplex (Nelder and Mead) on a caller-owned
// state, and the Levenberg-Marquardt fit of a complex-valued model (an impedance) to complex data. Both
// report through their state or outputs and show nothing.
#include "numerics/VrMathTypes.h"

#include <array>
#include <cstdint>
#include <functional>

namespace lu::numerics {

constexpr int32_t kSimplexMaxParams = 26;
using TSimplexPoint = std::array<double, kSimplexMaxParams>;

// The objective always receives 26 values; those beyond ndim are the start point's (initialisation) or 0
// (trial points).
using TSimplexObjective = std::function<double(const TSimplexPoint& params, void* userData)>;

// State of one simplex minimisation. The caller sets ndim, ftol, maxEvaluations, objective and userData, then
// calls SimplexInit and SimplexMinimize, and reads the best vertex through `best` (vertices are numbered from
// 1: vertex k is Vertex(k), its value Value(k)).
struct SimplexState {
    std::array<TSimplexPoint, kSimplexMaxParams + 1> vertices{}; // row k - 1 holds vertex k
    std::array<double, kSimplexMaxParams + 1> values{};          // values[k - 1] of vertex k
    int32_t ndim = 0;                                            // 1 .. 26
    double ftol = 0;
    int32_t evaluations = 0;
    int32_t maxEvaluations = 0;
    TSimplexObjective objective;
    int32_t best = 1;
    double spread = 0; // 2 |ymax - ymin| / (|ymax| + |ymin|) at the last ranking
    void* userData = nullptr;
    // The last minimisation ended on an objective that threw or answered a value that is not finite (a
    // trial outside the objective's domain), not on one of its stopping rules.
    bool failed = false;

    TSimplexPoint& Vertex(int32_t k) { return vertices[static_cast<size_t>(k - 1)]; }
    const TSimplexPoint& Vertex(int32_t k) const { return vertices[static_cast<size_t>(k - 1)]; }
    double& Value(int32_t k) { return values[static_cast<size_t>(k - 1)]; }
    double Value(int32_t k) const { return values[static_cast<size_t>(k - 1)]; }
};

// Builds the simplex around `start` and evaluates its ndim + 1 vertices. Mode 2 adds `step` to parameter i of
// vertex i; any other mode multiplies it by 1 + step (or sets it to step when it is 0). Vertex ndim + 1 is
// the start point. An ndim outside 1 .. 26 is brought into that range. An objective that throws gives that
// vertex a value that is not a number, and the minimisation then ends at once.
void SimplexInit(SimplexState& s, const TSimplexPoint& start, uint8_t mode, double step);
// The same with a step of its own for each parameter: parameter i of vertex i is start[i] + steps[i].
void SimplexInit(SimplexState& s, const TSimplexPoint& start, const TSimplexPoint& steps);
// Runs until the best and worst values are both 0, the spread falls below ftol, or the evaluations reach the
// budget at a ranking (a run may pass it by up to ndim + 1: a contraction and a shrink after the last
// ranking). An objective that throws or answers a value that is not finite ends it quietly with the last
// ranking, and sets `failed`.
void SimplexMinimize(SimplexState& s);

// The model value at abscissa x for the parameters.
using TComplexModel =
    std::function<void(const DVector& params, int32_t paramCount, Complex& result, double x)>;
// The model at every point and its derivatives at once: values[i] at x[i] and jac[i * freeIndex.size() + a]
// the derivative of values[i] with respect to params[freeIndex[a]] (both arrays come sized). False when it
// cannot answer at these parameters (ComplexLevMarFit says what then serves).
using TComplexBatchModel =
    std::function<bool(const DVector& params, const IVector& freeIndex, CVector& values, CVector& jac)>;

// Levenberg-Marquardt on complex residuals data - model over real parameters, the normal matrix Re(J^H W J)
// (W: the inverse weights) damped by lambda times each parameter's scale, the largest diagonal it has had in
// the fit: a parameter that stops changing the model (its column 0) stays damped as before and the others
// still move; one that has never changed it is held (its step 0). Only the parameters whose `free` byte is
// non-zero move;
// chi-square divides each |residual|^2 by its weight when `weighted` is set and the weights cover the points,
// and the steps aim at the minimum of that chi-square. A trial whose solve fails, whose model throws (an
// overflow) or whose chi-square is not finite or not lower is rejected: the damping grows twofold, then
// four-, eight-fold ... while trials fail in a row; an accepted step lowers it, by up to three times, as far
// as the fall of chi-square matches the fall the step's quadratic model predicts, so that a fit along a
// curved valley keeps the damping that serves it instead of swinging past it tenfold.
// Ends (done set) when nothing can change any more: the damping at its ceiling, a step that moves no
// parameter, or two steps in a row that change nothing (accepted ones lowering chi-square by at most a part
// in 10^12, rejected ones within its rounding); with convergenceSwitch > 0 also after four accepted steps in
// a row each lowering it by at most 0.001 of its value (rejected trials do not count). Otherwise at
// maxIterations (done not set). The sigmas are then the standard errors of the free parameters: the inverse
// of the undamped weighted normal matrix scaled by chi-square / (2 pointCount - free parameters), as a
// least-squares fit of the real and imaginary parts gives them; 0 for fixed parameters, NaN for free ones
// when that inverse fails or there are no more residuals than free parameters. No free parameter: done is
// set, no iteration. False only when an array is shorter than its count (nothing changed); a model that
// throws at the start parameters throws out. With a batch model the values and the Jacobian come from it (a
// trial's values alone, its derivatives once it is accepted); the iteration, the damping, the stop rules and
// the sigmas are the same. Where it answered at the current parameters, a trial it cannot answer is rejected;
// where it did not, the point model and its central differences answer for it. With goOn set, it is asked
// after every accepted step with the new parameters and chi-square: false ends the fit there as at
// maxIterations (done not set).
using TLevMarGoOn = std::function<bool(const DVector& params, double chiSquare)>;
[[nodiscard]] bool ComplexLevMarFit(const CVector& data, const DVector& x, DVector& params,
                                    const I8Vector& free, const TComplexModel& model, int32_t paramCount,
                                    int32_t pointCount, int32_t& iterations, int32_t maxIterations,
                                    bool& done, double& chiSquare, DVector& sigmas, double convergenceSwitch,
                                    bool weighted, const DVector& weights,
                                    const TComplexBatchModel& batch = {}, const TLevMarGoOn& goOn = {});

} // namespace lu::numerics
