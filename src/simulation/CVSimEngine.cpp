/*
 * Simulates cyclic voltammograms for chains of one to five electron transfers. BuildCVScan turns
 * the parameters into evenly spaced times and potentials on the grid of ComputeCVGrid; SimulateCV
 * then walks the points in order, because diffusion makes a current depend on the earlier ones. At
 * a point, TCVRun first forms the convolution sums over the earlier currents, then the rate
 * factors, then the linear rows, and the solved currents are stored before the next point starts.
 * The work is done in A and mol/cm3, and the results are multiplied by 1000 at the end. The other
 * functions check parameters or copy them to and from the settings.
 */
#include "simulation/CVSimEngine.h"

#include "foundation/LuFormat.h"
#include "numerics/VrMathSolvers.h"
#include "numerics/VrMathSpecial.h"
#include "numerics/VrMathStats.h"
#include "numerics/VrRandom.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuMessages.h"
#include "simulation/CVConvolution.h"
#include "simulation/SimulationServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace lu::simulation {

using numerics::DMatrix;
using numerics::DVector;

namespace {

constexpr const char* kCVMechanisms[] = {"E", "EE", "EEE", "EEEE", "EEEEE"};
constexpr const char* kCVsimErrorCaption = "CV sim error";
constexpr const char* kCVOverflow = "Floating point overflow";
constexpr const char* kCVDivisionByZero = "Floating point division by zero";
constexpr const char* kCVInvalidOperation = "Invalid floating point operation";
// Distance that the initial potential keeps from every standard potential when the product is absent.
constexpr double kCVEiMargin = 0.299;
// How often (in points) a run tells its progress.
constexpr int kCVProgressSteps = 256;
// The share of the size of its terms within which a residual of the currents' equations counts as 0.
constexpr double kCVSettledShare = 1e-9;
// Below this ratio of the diffusion length to the radius the spherical kernel takes its power series.
constexpr double kCVKernelSeriesLimit = 0.5;

// A time step whose currents the solver could not find: the run ends there rather than draw what the
// solver left.
std::string CVUnsolvedText(int point, const char* why) {
    return "Cannot simulate the current at point " + std::to_string(point) + ": " + why;
}

// The working state of one run.
struct TCVRun {
    // P and Ewe are references, so the parameters and the potentials must outlive the run.
    const TCVMechanismParam& P;
    const numerics::TDynArrayOfDouble& Ewe;
    const numerics::TDynArrayOfDouble* dEdt = nullptr; // nullptr when empty
    int n = 0, nE = 0;
    double dt = 0, f = 0, FA = 0;
    // Weight of the reactant's current at the point being solved; K1P is the same for the
    // products. These terms stay on the unknown side of the equations, while WA and WP weigh the
    // currents already known.
    double K1A = 0;
    numerics::DVector WA;
    std::array<double, kCVMaxSteps> zf{}, Theta{}, Kf{}, K1P{};
    std::array<numerics::DVector, kCVMaxSteps> WP;
    // Step currents in A; for one step the faradaic current itself.
    std::array<numerics::DVector*, kCVMaxSteps> I{};
    // Filled when there are several steps. With one step I[0] points to the caller's Faradaic
    // array instead, so a current stored there feeds the sums without a copy.
    std::array<numerics::DVector, kCVMaxSteps> OwnI;
    // What leaves the product of each step by diffusion: its own current over z less the next step's.
    std::array<numerics::DVector, kCVMaxSteps> Y;
    int YFilled = 1; // Y[k][1 .. YFilled-1] formed
    // Sums of the current time step over the earlier points (already divided by dt): the reactant's
    // (currents of step 1 against WA) and each product's (Y[k] against WP[k]).
    double SA = 0;
    std::array<double, kCVMaxSteps> SP{};
    // The sums, formed as the currents come: the pairs (I[0], WA), (Y[0], WP[0]), (Y[1], WP[1]) ... two
    // to an object.
    std::vector<std::unique_ptr<TOnlineConvolution>> Sums;
    numerics::DMatrix M;
    numerics::DVector Rhs;

    TCVRun(const TCVMechanismParam& p, const numerics::TDynArrayOfDouble& ewe) : P(p), Ewe(ewe) {}

    double Z(int k) const { return P.Steps[static_cast<size_t>(k)].z; }

    // Y[k] at point m from the step currents.
    double YAt(int k, int m) const {
        const auto i = static_cast<size_t>(m);
        // The product of step k is the reactant of step k + 1, which consumes it; the product of
        // the last step has no consumer, so nothing is subtracted.
        return (*I[k])[i] / Z(k) - (k + 1 < nE ? (*I[k + 1])[i] / Z(k + 1) : 0.0);
    }

    // Starts the sums from the first point (again).
    void StartSums() {
        // The reactant's pair must come first and the products follow in step order, because
        // UpdateSums reads the results by position. The pairs hold addresses of vectors of this
        // run, so the run must stay where it is once the sums have started.
        std::vector<TOnlineConvolution::TPair> pairs{{I[0], &WA}};
        for (int k = 0; k < nE; ++k) {
            Y[k].assign(static_cast<size_t>(n), 0.0);
            pairs.push_back({&Y[k], &WP[k]});
        }
        // Index 0 of Y keeps the 0 assigned above; forming starts at point 1.
        YFilled = 1;
        Sums.clear();
        for (size_t first = 0; first < pairs.size(); first += TOnlineConvolution::kMaxPairs) {
            const auto last = std::min(pairs.size(), first + TOnlineConvolution::kMaxPairs);
            Sums.push_back(std::make_unique<TOnlineConvolution>(
                std::vector<TOnlineConvolution::TPair>(pairs.begin() + static_cast<ptrdiff_t>(first),
                                                       pairs.begin() + static_cast<ptrdiff_t>(last)),
                n));
        }
    }

    // The sums at m, from the currents of the points before m (final by now).
    void UpdateSums(int m) {
        // Y catches up to m - 1 before the sums read it. An entry is formed once, so the step
        // currents before m must be final when this is called; changing them later calls for
        // StartSums.
        for (; YFilled < m; ++YFilled)
            for (int k = 0; k < nE; ++k)
                Y[k][static_cast<size_t>(YFilled)] = YAt(k, YFilled);
        // One slot for the reactant and one for each possible product. Each object writes its
        // results from its own offset: three steps make four pairs, so with two to an object the
        // second starts at slot 2, the sum of Y[1].
        std::array<double, kCVMaxSteps + 1> sums{};
        for (size_t s = 0; s < Sums.size(); ++s)
            Sums[s]->SumsAt(m, sums.data() + s * TOnlineConvolution::kMaxPairs);
        // The weights are second differences of a kernel integrated twice over time, so a division
        // by the time step completes the sum for a current that runs in straight lines between
        // points.
        SA = sums[0] / dt;
        for (int k = 0; k < nE; ++k)
            SP[k] = sums[static_cast<size_t>(k) + 1] / dt;
    }

    // theta and kf of every step at point m with the ohmic drop Rohm x (x in A). Values that are not
    // finite are left for the caller to detect.
    void UpdateRateFactors(int m, double x) {
        for (int k = 0; k < nE; ++k) {
            const auto& s = P.Steps[static_cast<size_t>(k)];
            // Theta is the Nernst ratio of product to reactant at the potential left after the
            // ohmic drop. At 25 degrees and z = 1 the factor zf is about 38.9 per volt, so the
            // exponential overflows a double some 18 V above E0.
            Theta[k] = std::exp(zf[k] * (Ewe[static_cast<size_t>(m)] - s.E0 - P.Rohm * x));
            Kf[k] = s.k0 * std::pow(Theta[k], static_cast<double>(s.af));
        }
    }

    // The linear rows of the steps at the current rate factors and sums.
    void FillRows() {
        // Row k states I/(z Kf) = FA (reactant - product/Theta) at the surface. Both
        // concentrations are split into the known sum over earlier points and the share of the
        // current being solved; the shares go to M and the sums to Rhs.
        for (int k = 0; k < nE; ++k) {
            const double K1React = k == 0 ? K1A : K1P[k - 1];
            // The reactant of a later step is the product of the step before, so the current of
            // that step feeds it and enters with the opposite sign.
            if (k > 0) M[k][k - 1] = -K1P[k - 1] / (Z(k - 1) * dt);
            M[k][k] = (1 / Kf[k] + (K1P[k] / Theta[k] + K1React) / dt) / Z(k);
            // The next step consumes this product, which couples the row to the current of step k
            // + 1 and makes the matrix tridiagonal.
            if (k + 1 < nE) M[k][k + 1] = -K1P[k] / (Z(k + 1) * Theta[k] * dt);
            double rhs = k == 0 ? FA * P.Steps[0].CA0 - SA / Z(0) : SP[k - 1];
            rhs -= SP[k] / Theta[k];
            // Initial product enters for a single step; CVMechanismFault refuses it for longer
            // mechanisms.
            if (nE == 1) rhs -= FA * P.Steps[0].CB0 / Theta[k];
            Rhs[k] = rhs;
        }
    }

    // FillRows divides by both factors, so an exponential that underflowed to 0 is as unusable as
    // one that overflowed.
    void CheckRateFactors() const {
        for (int k = 0; k < nE; ++k) {
            if (!std::isfinite(Theta[k]) || !std::isfinite(Kf[k])) throw TCVsimError(kCVOverflow);
            if (Theta[k] == 0 || Kf[k] == 0) throw TCVsimError(kCVDivisionByZero);
        }
    }
};

void CheckCurrents(const numerics::DVector& x, int count) {
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(x[static_cast<size_t>(i)])) throw TCVsimError(kCVInvalidOperation);
}

// Weights of one species from the times (relative to the first).
void ComputeConvolutionWeights(const TCVMechanismParam& p, const numerics::DVector& time, double D,
                               double& K1, numerics::DVector& w) {
    // A weight depends on the lag j alone and serves every pair of points that far apart, which
    // requires evenly spaced times. For a planar electrode K grows as t^1.5: with K = 0, 1, 2.828,
    // 5.196 at lags 0 to 3, K1 is 1, w[1] is 0.828 and w[2] is 0.539.
    const size_t n = time.size();
    w.assign(n > 0 ? n - 1 : 0, 0.0);
    // A single point has no interval, so there is nothing to weigh.
    if (n < 2) {
        K1 = 0;
        return;
    }
    numerics::DVector K(n);
    K[0] = 0;
    for (size_t j = 1; j < n; ++j)
        K[j] = DiffusionKernelIntegral(p.Geometry, p.Radius, D, time[j]);
    K1 = K[1];
    for (size_t j = 1; j + 1 < n; ++j)
        w[j] = K[j + 1] - 2 * K[j] + K[j - 1];
}

// Clears the results so that a stopped run leaves no partial curve; the false is what SimulateCV
// returns to its caller.
bool Stopped(TCVsimDataOut& out) {
    out.Clear();
    return false;
}

// Odd codes have no ohmic drop and lead to linear equations; even ones have it, with 2 for a
// single step and 4 or more for several. Two steps give 3 without a resistance and 4 with it.
int MechanismCode(int nE, float rohm) {
    return 2 * nE - 1 + (rohm != 0 ? 1 : 0);
}

} // namespace

void TCVsimDataIn::Clear() {
    Time.clear();
    Ewe.clear();
    dEdt.clear();
    Cycle.clear();
}

void TCVsimDataOut::Clear() {
    Total.clear();
    Faradaic.clear();
    for (auto& c : Concentrations)
        c.clear();
}

// The whole name must match, capitals included.
bool IsCVMechanism(const std::string& mechanism) {
    return std::any_of(std::begin(kCVMechanisms), std::end(kCVMechanisms),
                       [&](const char* m) { return mechanism == m; });
}

double FaradayOverRT(double temperatureCelsius) {
    return kCVFaraday / (kCVGasConstant * (temperatureCelsius + 273.15));
}

// A spherical electrode counts as a half sphere and the other geometries as a disc: a radius of
// 0.1 gives about 0.0628 or 0.0314.
float ElectrodeSurface(uint8_t geometry, float radius) {
    const double r2 = static_cast<double>(radius) * radius;
    return static_cast<float>(geometry == kCVGeometrySpherical ? 2 * std::numbers::pi * r2
                                                               : std::numbers::pi * r2);
}

// Nernst equation on the initial concentrations. With z = 1 at 25 degrees, ten times more CB0 than
// CA0 raises the result by about 59 mV. If either concentration or z is 0 the logarithm or the
// division has no meaning, and E0 is returned.
double EquilibriumPotential(int32_t z, float temperature, float CB0, float CA0, float E0) {
    if (CB0 != 0 && CA0 != 0 && z != 0)
        return E0 + std::log(static_cast<double>(CB0) / CA0) / (z * FaradayOverRT(temperature));
    return E0;
}

// T is the duration of one sweep between E1 and E2; for a sinusoidal scan Rate is a frequency and
// T half a period. A Rate of 0 gives a T that is not finite, which BuildCVScan rejects.
TCVsimGrid ComputeCVGrid(const TCVsimParam& p) {
    TCVsimGrid g;
    const int64_t N = p.PointsPerScan;
    if (p.ScanType == kCVScanSinusoidal)
        g.T = std::fabs(0.5 / static_cast<double>(p.Rate));
    else
        g.T = std::fabs((static_cast<double>(p.E2) - p.E1) / p.Rate);
    if (N >= 2) {
        g.dt = g.T / static_cast<double>(N - 1);
        g.dE = p.ScanType == kCVScanSinusoidal ? 0.0 : g.dt * p.Rate;
    }
    // Neighbouring sweeps share their turning point: 2 scans of 101 points make 2 * 100 + 1 = 201
    // points. The product is formed in 64 bits and clamped, so huge counts do not wrap into a
    // plausible one. The result can be 0 or negative when there are fewer than two points per
    // scan.
    const int64_t n = static_cast<int64_t>(p.Scans) * (N - 1) + 1;
    g.n = static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    g.A = ElectrodeSurface(p.Geometry, p.Radius);
    return g;
}

std::string CVMechanismFault(const TCVMechanismParam& p, double ei) {
    if (!IsCVMechanism(p.Mechanism)) return "Mechanism " + p.Mechanism + " not implemented yet !";
    const auto& s1 = p.Steps[0];
    // Written as a negated comparison so that NaN is refused along with 0 and negative values.
    if (!(s1.CA0 > 0)) return s1.z < 0 ? "C Ox initial cannot be null !" : "C Red initial cannot be null !";
    if (s1.CB0 > 0 && p.Mechanism != "E")
        return "CB initial must be nul for (" + p.Mechanism + ") mechanism !";
    // Without product the scan has to start where the steps are still inactive. With E0 = 0.2 V, a
    // negative z refuses an Ei below 0.499 V and any other z an Ei above -0.099 V. The sign of the
    // first step's z decides the side for every step.
    if (!(s1.CB0 > 0)) {
        const int nE = CountElectronTransfers(p.Mechanism);
        for (int k = 0; k < nE; ++k) {
            const double E0 = p.Steps[static_cast<size_t>(k)].E0;
            if (s1.z < 0 && ei < E0 + kCVEiMargin)
                return foundation::FormatPrintf("Ei must be superior to %.3f V !", E0 + kCVEiMargin);
            if (s1.z >= 0 && ei > E0 - kCVEiMargin)
                return foundation::FormatPrintf("Ei must be inferior to %.3f V !", E0 - kCVEiMargin);
        }
    }
    return {};
}

// Returns the first fault found, or an empty text when the parameters can be run. It shows nothing
// itself; ValidateCVsimParams adds the message box.
std::string CVsimParamsFault(const TCVsimParam& p) {
    if (std::string fault = CVMechanismFault(p, p.Ei); !fault.empty()) return fault;
    // A scan needs two points and a run one scan: fewer would write an empty voltammogram told as a success.
    if (p.PointsPerScan < 2) return "The number of points per scan must be at least 2 !";
    if (p.Scans < 1) return "The number of scans must be at least 1 !";
    if (ComputeCVGrid(p).n > kCVMaxPoints)
        return "The total number of points cannot be greater than 100 000 !";
    return {};
}

bool ValidateCVsimParams(const TCVsimParam& p) {
    const std::string fault = CVsimParamsFault(p);
    if (fault.empty()) return true;
    foundation::MsgBoxW(fault, kCVsimErrorCaption);
    return false;
}

// Changes p as well as filling grid and in: E1 and E2 may be exchanged and Rate may turn negative,
// so a caller who needs the values as entered must keep a copy.
void BuildCVScan(TCVsimParam& p, TCVsimGrid& grid, TCVsimDataIn& in) {
    grid = ComputeCVGrid(p);
    in.Clear();
    // The first sweep goes up in potential for z >= 0 and down for z < 0.
    if (p.Steps[0].z >= 0 ? p.E1 > p.E2 : p.E1 < p.E2) std::swap(p.E1, p.E2);
    if (p.E2 < p.E1) p.Rate = -std::fabs(p.Rate);
    const int n = std::max(grid.n, 0);
    if (n < 1) return;
    const double v = p.Rate;
    const bool sinus = p.ScanType == kCVScanSinusoidal;
    // Equal vertices give a T of 0 and a Rate of 0 one that is not finite; both would spoil the
    // divisions by T, dt and Rate below.
    if (n >= 2 && (!std::isfinite(grid.T) || !std::isfinite(grid.dt))) throw TCVsimError(kCVDivisionByZero);
    if (n >= 2 && !(grid.T > 0 && grid.dt > 0)) throw TCVsimError(kCVDivisionByZero);
    const bool withRate = p.Rohm != 0 || p.Cdl != 0;

    in.Time.resize(static_cast<size_t>(n));
    in.Ewe.resize(static_cast<size_t>(n));
    in.Cycle.resize(static_cast<size_t>(n));
    if (withRate) in.dEdt.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        in.Time[static_cast<size_t>(i)] = i * grid.dt;

    const double E1 = p.E1, E2 = p.E2;
    int cut = n;
    if (!sinus) {
        // Time the first sweep would have needed to get from E1 to Ei, rounded to whole steps so
        // that the points stay on the grid. With E1 = 0, E2 = 1, Rate 0.1 and dt = 0.1, an Ei of
        // 0.25 lies 2.5 s, or 25 steps, into the sweep.
        const double offset =
            grid.dt > 0 ? grid.dt * std::round(static_cast<float>((p.Ei - p.E1) / p.Rate) / grid.dt) : 0.0;
        for (int i = 0; i < n; ++i) {
            const double t = in.Time[static_cast<size_t>(i)] + offset;
            // Number of the sweep, from 0. Times before the start of the first sweep, met when Ei
            // lies outside E1 on the far side from E2, count as sweep 0 and extend its line.
            const int64_t c = t > 0 && grid.T > 0 ? static_cast<int64_t>(std::trunc(t / grid.T)) : 0;
            // An offset makes the last sweep end before the n points are used up: one scan of 101
            // points started 25 steps in is cut at about 75. The first point is kept in any case.
            if (c >= p.Scans && i > 0) {
                cut = i;
                break;
            }
            const double tau = t - static_cast<double>(c) * grid.T;
            // Even sweeps run from E1 to E2 and odd ones back, two to a cycle: sweeps 0 and 1 form
            // cycle 1, sweeps 2 and 3 cycle 2.
            in.Ewe[static_cast<size_t>(i)] = c % 2 == 0 ? E1 + v * tau : E2 - v * tau;
            in.Cycle[static_cast<size_t>(i)] = static_cast<double>(c / 2 + 1);
            if (withRate) in.dEdt[static_cast<size_t>(i)] = c % 2 == 0 ? v : -v;
        }
    } else {
        // When E2 lies below E1 the rate is negative, and so is omega: the sine then starts
        // downwards although the amplitude stays positive.
        const double mid = (E1 + E2) / 2, amp = std::fabs(E2 - E1) / 2, omega = 2 * std::numbers::pi * v;
        double p0;
        const double Ei = p.Ei;
        // Phase at which the sine passes through Ei. An Ei at or beyond a vertex takes the phase
        // of that vertex, which keeps asin within its domain.
        if (E2 > E1)
            p0 = Ei >= E2   ? std::numbers::pi / 2
                 : Ei <= E1 ? -std::numbers::pi / 2
                            : std::asin((Ei - mid) / amp);
        else
            p0 = Ei <= E2   ? -std::numbers::pi / 2
                 : Ei >= E1 ? std::numbers::pi / 2
                            : std::asin((Ei - mid) / amp);
        int64_t c = 0;
        for (int i = 0; i < n; ++i) {
            const double t = in.Time[static_cast<size_t>(i)];
            in.Ewe[static_cast<size_t>(i)] = mid + amp * std::sin(p0 + omega * t);
            if (i >= 2) {
                const auto& e = in.Ewe;
                // A turning point shows as a change of sign between successive differences, so it
                // is noticed one point after the extreme. That is why the potential of point i is
                // written before the cut is decided; the resize below drops it again.
                if ((e[i - 1] - e[i - 2]) * (e[i] - e[i - 1]) < 0) ++c;
            }
            if (c >= p.Scans && i > 0) {
                cut = i;
                break;
            }
            in.Cycle[static_cast<size_t>(i)] = static_cast<double>(c / 2 + 1);
            if (withRate) in.dEdt[static_cast<size_t>(i)] = omega * amp * std::cos(p0 + omega * t);
        }
    }
    if (cut < n) {
        // The grid must shrink with the arrays, since SimulateCV takes its number of points from
        // both.
        grid.n = cut;
        in.Time.resize(static_cast<size_t>(cut));
        in.Ewe.resize(static_cast<size_t>(cut));
        in.Cycle.resize(static_cast<size_t>(cut));
        if (withRate) in.dEdt.resize(static_cast<size_t>(cut));
    }
}

// The diffusion kernel integrated twice over time, from which ComputeConvolutionWeights takes its
// differences. A time or diffusion coefficient that is not positive gives 0, so such a species
// adds nothing to the sums.
double DiffusionKernelIntegral(uint8_t geometry, double radius, double D, double t) {
    if (t <= 0 || D <= 0) return 0;
    if (geometry != kCVGeometrySpherical) return 4 * std::pow(t, 1.5) / (3 * std::sqrt(std::numbers::pi * D));
    const double r0 = radius;
    const double h = std::sqrt(D * t);
    // Diffusion length over radius. While it is small the sphere behaves almost like a plane.
    const double x = h / r0;
    if (x < kCVKernelSeriesLimit) {
        // The closed form below subtracts quantities of order r0^2 to leave one of order r0^2 x^3: for a
        // small x its power series, erfcx(x) = sum of (-x)^k / Gamma(k/2 + 1), keeps the digits.
        double sum = 0, power = x * x * x;
        // The terms below k = 3 cancel against the other parts of the closed form, so the sum
        // starts there. Its first term, x^3 / Gamma(2.5), gives back the planar formula. At x =
        // 0.01 the closed form would leave about 7.5e-7 out of terms near 1 and lose some six
        // digits.
        for (int k = 3; k < 60; ++k) {
            const double term = power / std::tgamma(k / 2.0 + 1);
            sum += k % 2 == 1 ? term : -term;
            // With x below 0.5 the terms shrink quickly, so this ends the loop well before its
            // limit.
            if (std::fabs(term) <= 1e-18 * std::fabs(sum)) break;
            power *= x;
        }
        const double K = r0 * r0 * r0 * sum / (D * D);
        return std::isfinite(K) ? K : 0.0;
    }
    const double ex = static_cast<double>(numerics::ErfcxCody(static_cast<long double>(x)));
    // The closed form r0^3 (x^2 + 1 - 2x/sqrt(pi) - erfcx(x)) / D^2, written with h and D t.
    const double K = r0 * (D * t + r0 * (r0 - 2 * h / std::sqrt(std::numbers::pi) - r0 * ex)) / (D * D);
    return std::isfinite(K) ? K : 0.0;
}

// Returns false when progress asks to stop, and throws TCVsimError when a point cannot be solved.
// The currents of the first point are taken as 0 before any noise. With noise the potentials in
// `in` are changed too, so that they match what a measurement would show.
bool SimulateCV(const TCVMechanismParam& p, const TCVsimGrid& grid, const TCVnoise& noise, TCVsimDataOut& out,
                TCVsimDataIn& in, const TCVsimProgress& progress) {
    out.Clear();
    const int nE = std::min<int>(CountElectronTransfers(p.Mechanism), kCVMaxSteps);
    const int n =
        std::min<int>(std::max(grid.n, 0), static_cast<int>(std::min(in.Time.size(), in.Ewe.size())));
    // Nothing to simulate counts as a success with empty results.
    if (nE < 1 || n < 1) return true;
    // Whether the caller asks to stop at point m (asked every kCVProgressSteps points).
    auto stopAt = [&](int m) { return progress && m % kCVProgressSteps == 0 && !progress(m, n); };
    TCVRun run(p, in.Ewe);
    run.n = n;
    run.nE = nE;
    // The weights come from in.Time while the sums are divided by this step, so grid.dt has to be
    // the spacing of those times.
    run.dt = grid.dt;
    run.f = FaradayOverRT(p.Temperature);
    run.FA = kCVFaraday * grid.A;
    // A dEdt that is too short is treated as absent: dEdtAt then gives 0 and no charging current
    // arises.
    if (in.dEdt.size() >= static_cast<size_t>(n)) run.dEdt = &in.dEdt;
    const int code = MechanismCode(nE, p.Rohm);

    out.Faradaic.assign(static_cast<size_t>(n), 0.0);
    // Times relative to the first point: the measured data of a fit need not start at 0.
    numerics::DVector time(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        time[static_cast<size_t>(i)] = in.Time[static_cast<size_t>(i)] - in.Time[0];
    for (int k = 0; k < nE; ++k) {
        const auto& s = p.Steps[static_cast<size_t>(k)];
        run.zf[k] = s.z * run.f;
        if (nE > 1) {
            run.OwnI[k].assign(static_cast<size_t>(n), 0.0);
            run.I[k] = &run.OwnI[k];
        } else {
            run.I[k] = &out.Faradaic;
        }
        ComputeConvolutionWeights(p, time, s.DB, run.K1P[k], run.WP[k]);
        // Only the first step has a reactant of its own; later steps consume the product before
        // them, whose weights use DB.
        if (k == 0) ComputeConvolutionWeights(p, time, s.DA, run.K1A, run.WA);
    }
    if (n >= 2 && !(run.dt > 0 && std::isfinite(run.dt))) throw TCVsimError(kCVDivisionByZero);
    // The total current obeys I + RC dI/dt = If + C dE/dt, taken by the trapezoidal rule: aPlus
    // I[m] = aMinus I[m-1] + If[m] + If[m-1] + C (both dE/dt). With 100 ohm, 1e-6 F and dt = 0.01,
    // rc is 0.02. Without capacitance aMinus is -1 and aPlus 1, so the total stays equal to the
    // faradaic current.
    const double rc = 2 * static_cast<double>(p.Rohm) * p.Cdl / (n >= 2 ? run.dt : 1.0);
    const double aMinus = rc - 1, aPlus = rc + 1;
    // FillRows writes only the three diagonals, so the zeros set here remain valid for the whole
    // run.
    run.M.assign(static_cast<size_t>(nE), numerics::DVector(static_cast<size_t>(nE), 0.0));
    run.Rhs.assign(static_cast<size_t>(nE), 0.0);
    run.StartSums();
    auto dEdtAt = [&](int m) { return run.dEdt ? (*run.dEdt)[static_cast<size_t>(m)] : 0.0; };
    const double cdl = p.Cdl;
    numerics::DVector& If = out.Faradaic;

    // Surface concentrations, mol/cm3 here, from the sums of the time step (the currents before m).
    const double FA = run.FA;
    auto& C = out.Concentrations;
    for (int sp = 0; sp <= nE; ++sp)
        C[static_cast<size_t>(sp)].assign(static_cast<size_t>(n), 0.0);
    C[0][0] = p.Steps[0].CA0;
    if (nE == 1) C[1][0] = p.Steps[0].CB0;
    // Needs the sums of point m and the currents already stored at m: the sums cover the earlier
    // points and the K1 terms add the share of m itself. It must therefore run before UpdateSums
    // moves on.
    auto concentrationsAt = [&](int m) {
        const double z1 = run.Z(0);
        C[0][m] = p.Steps[0].CA0 - (run.SA + run.K1A * (*run.I[0])[m] / run.dt) / (z1 * FA);
        for (int k = 0; k < nE; ++k) {
            double c = (run.SP[k] + run.K1P[k] * run.YAt(k, m) / run.dt) / FA;
            if (k + 1 == nE && nE == 1) c += p.Steps[0].CB0;
            C[static_cast<size_t>(k + 1)][m] = c;
        }
    };
    // Without noise the concentrations come from the sums the solver already formed; noise changes the
    // currents, so they are then summed again afterwards.
    const bool concentrationsWhileSolving = !noise.Add;

    if (code % 2 == 1) {
        numerics::DVector x(static_cast<size_t>(nE), 0.0);
        for (int m = 1; m < n; ++m) {
            run.UpdateSums(m);
            // Without a resistance the rate factors do not depend on the current, so one linear
            // solve per point is enough.
            run.UpdateRateFactors(m, 0);
            run.CheckRateFactors();
            run.FillRows();
            if (nE == 1) {
                If[m] = run.Rhs[0] / run.M[0][0];
            } else {
                // The band of the previous step is overwritten: only its three diagonals are ever set.
                x = run.Rhs;
                const bool solved =
                    nE == 2 ? numerics::Solve2x2(run.M, x) : numerics::SolveTridiagonal(run.M, x);
                // A failed solve leaves the right-hand side (or half of an elimination) in x: no currents.
                if (!solved)
                    throw TCVsimError(CVUnsolvedText(m, "the equations of the steps have no solution"));
                CheckCurrents(x, nE);
                double sum = 0;
                for (int k = 0; k < nE; ++k) {
                    (*run.I[k])[static_cast<size_t>(m)] = x[static_cast<size_t>(k)];
                    sum += x[static_cast<size_t>(k)];
                }
                If[m] = sum;
            }
            if (!std::isfinite(If[m])) throw TCVsimError(kCVInvalidOperation);
            if (concentrationsWhileSolving) concentrationsAt(m);
            if (stopAt(m)) return Stopped(out);
        }
    } else if (code == 2) {
        out.Total.assign(static_cast<size_t>(n), 0.0);
        numerics::DVector& Itot = out.Total;
        int first = 1;
        if (cdl != 0 && n >= 2) {
            // With a capacitance the first step is set from the charging curve of the RC circuit,
            // which reaches 63 % of C dE/dt after one time constant. The faradaic current of this
            // point stays 0 and solving starts at point 2.
            Itot[1] = cdl * dEdtAt(1) * (1 - std::exp(-time[1] / (static_cast<double>(p.Rohm) * cdl)));
            first = 2;
            if (concentrationsWhileSolving) {
                run.UpdateSums(1);
                concentrationsAt(1);
            }
        }
        int m = first;
        // Difference between a trial faradaic current and the one the equations return at its
        // ohmic drop. A call also writes Itot[m], the rate factors and the matrix; m is captured
        // by reference, so the loop below moves it along.
        auto g = [&](void*, double I) {
            Itot[m] = (aMinus * Itot[m - 1] + I + If[m - 1] + cdl * (dEdtAt(m - 1) + dEdtAt(m))) / aPlus;
            run.UpdateRateFactors(m, Itot[m]);
            run.FillRows();
            return I - run.Rhs[0] / run.M[0][0];
        };
        // The bracket starts tiny around 0; later points start from the last root with the half
        // width that served there.
        double a = -1e-15, b = 1e-15, prevTol = 2e-21, largest = 0, smallest = 0;
        for (; m < n; ++m) {
            run.UpdateSums(m);
            if (!numerics::BracketRoot(g, nullptr, a, b))
                throw TCVsimError(CVUnsolvedText(m, "no current balances the ohmic drop"));
            const double half = std::fabs(b - a) / 2;
            // The tolerance follows the span of the currents so far, held between 1e-6 and 1e-3 of
            // the half width. A span of 1e-5 A gives 1e-11, which a half width of 1e-6 lets
            // through, since its limits are 1e-12 and 1e-9.
            const double tol = std::clamp(prevTol, 1e-6 * half, 1e-3 * half);
            double root = 0;
            if (!numerics::BisectRoot(g, nullptr, root, a, b, tol))
                throw TCVsimError(CVUnsolvedText(m, "the current of the ohmic drop does not settle"));
            // Called once more at the accepted root, because the last trial may have been another
            // current and would leave its own Itot[m] and rate factors behind. The check follows
            // here since trials may pass through values that are not finite.
            g(nullptr, root);
            run.CheckRateFactors();
            if (!std::isfinite(root) || !std::isfinite(Itot[m])) throw TCVsimError(kCVInvalidOperation);
            If[m] = root;
            if (concentrationsWhileSolving) concentrationsAt(m);
            largest = std::max(largest, root);
            smallest = std::min(smallest, root);
            prevTol = 1e-6 * (largest - smallest);
            a = root - half;
            b = root + half;
            if (stopAt(m)) return Stopped(out);
        }
        // Without a capacitance the total equals the faradaic current, so no separate curve is
        // returned.
        if (cdl == 0) out.Total.clear();
    } else {
        out.Total.assign(static_cast<size_t>(n), 0.0);
        numerics::DVector& Itot = out.Total;
        const int nx = nE + 1;
        // The unknowns are the step currents followed by the total current. x keeps the solution
        // of the previous point as the starting guess for the next.
        numerics::DVector x(static_cast<size_t>(nx), 0.0);
        int m = 1;
        // The residuals at v and, with `scale`, beside each the sum of the sizes of the terms it adds up.
        auto rowResiduals = [&](const numerics::DVector& v, numerics::DVector& f, numerics::DVector* scale) {
            // The total current, last in v, sets the ohmic drop; this makes the system nonlinear,
            // as theta and kf change with it.
            run.UpdateRateFactors(m, v[static_cast<size_t>(nE)]);
            run.FillRows();
            double sumI = 0, sizeI = 0;
            for (int k = 0; k < nE; ++k) {
                double r = -run.Rhs[k], size = std::fabs(run.Rhs[k]);
                for (int j = std::max(0, k - 1); j <= std::min(nE - 1, k + 1); ++j) {
                    r += run.M[k][j] * v[static_cast<size_t>(j)];
                    size += std::fabs(run.M[k][j] * v[static_cast<size_t>(j)]);
                }
                f[static_cast<size_t>(k)] = r;
                if (scale) (*scale)[static_cast<size_t>(k)] = size;
                const double previous = (*run.I[k])[static_cast<size_t>(m - 1)];
                sumI += v[static_cast<size_t>(k)] + previous;
                sizeI += std::fabs(v[static_cast<size_t>(k)]) + std::fabs(previous);
            }
            const double charging = cdl * (dEdtAt(m) + dEdtAt(m - 1));
            // The last equation is the trapezoidal balance of the total current, with the faradaic
            // part summed over the steps at m and m - 1.
            f[static_cast<size_t>(nE)] =
                aPlus * v[static_cast<size_t>(nE)] - aMinus * Itot[m - 1] - charging - sumI;
            if (scale)
                (*scale)[static_cast<size_t>(nE)] = std::fabs(aPlus * v[static_cast<size_t>(nE)]) +
                                                    std::fabs(aMinus * Itot[m - 1]) + std::fabs(charging) +
                                                    sizeI;
        };
        numerics::TResidualFunction residuals = [&](const numerics::DVector& v, int32_t, void*,
                                                    numerics::DVector& f) { rowResiduals(v, f, nullptr); };
        // Newton's tolerances (1e-20, absolute) lie below the rounding of terms of some 1e-5: a solve that
        // ran out of trials has settled once every residual is within rounding of the terms it adds up.
        auto settled = [&](const numerics::DVector& v) {
            if (!std::all_of(v.begin(), v.begin() + nx, [](double c) { return std::isfinite(c); }))
                return false;
            numerics::DVector f(static_cast<size_t>(nx)), scale(static_cast<size_t>(nx));
            rowResiduals(v, f, &scale);
            // Terms that add up to a size of 1e-5 allow a residual of 1e-14. The negated
            // comparison also refuses NaN.
            for (int k = 0; k < nx; ++k)
                if (!(std::fabs(f[static_cast<size_t>(k)]) <=
                      kCVSettledShare * scale[static_cast<size_t>(k)]))
                    return false;
            return true;
        };
        numerics::TSystemFunction system = [&](const numerics::DVector& v, int32_t count, void* ud,
                                               numerics::DVector& f, numerics::DMatrix& jac) {
            residuals(v, count, ud, f);
            // The derivatives are formed by finite differences on a copy, as v itself is const.
            numerics::DVector probe = v;
            numerics::FdJacobian(probe, count, ud, f, residuals, jac);
        };
        for (; m < n; ++m) {
            run.UpdateSums(m);
            // The settled test runs only when Newton reports failure.
            if (!numerics::NewtonSolve(100, x, nx, nullptr, 1e-20, 1e-20, system) && !settled(x))
                throw TCVsimError(
                    CVUnsolvedText(m, "the currents of the steps and the ohmic drop do not settle"));
            CheckCurrents(x, nx);
            double sum = 0;
            for (int k = 0; k < nE; ++k) {
                (*run.I[k])[static_cast<size_t>(m)] = x[static_cast<size_t>(k)];
                sum += x[static_cast<size_t>(k)];
            }
            If[m] = sum;
            Itot[m] = x[static_cast<size_t>(nE)];
            if (concentrationsWhileSolving) concentrationsAt(m);
            if (stopAt(m)) return Stopped(out);
        }
    }

    // Without an ohmic drop the charging current is simply C dE/dt and does not act back on the
    // steps, so it can be added after the solve. The even codes have already formed their total.
    if (cdl != 0 && out.Total.empty()) {
        out.Total.assign(static_cast<size_t>(n), 0.0);
        for (int m = 1; m < n; ++m)
            out.Total[m] = cdl * dEdtAt(m) + If[m];
    }

    if (noise.Add) {
        numerics::TRandomGenerator rng;
        // A given seed repeats the same noise, provided the draws keep their order: potential and
        // faradaic current in turn for each point, then the totals.
        if (noise.Seed)
            rng.Seed(*noise.Seed);
        else
            rng.Reseed();
        // The noise level is given in the unit of the results, a thousand times the A used here: a
        // level of 2 becomes 0.002.
        const double currentLevel = noise.Current / 1000.0;
        for (int i = 0; i < n; ++i) {
            in.Ewe[static_cast<size_t>(i)] += (rng.Next() - 0.5) * noise.Potential;
            If[static_cast<size_t>(i)] += (rng.Next() - 0.5) * currentLevel;
        }
        for (size_t i = 0; i < out.Total.size(); ++i)
            out.Total[i] += (rng.Next() - 0.5) * currentLevel;
    }

    if (!concentrationsWhileSolving) {
        // Y has to be formed again from the currents as they now stand. With one step that is the
        // noisy Faradaic array; with several, the sums read the step currents, to which no noise
        // was added.
        run.StartSums();
        for (int m = 1; m < n; ++m) {
            run.UpdateSums(m);
            concentrationsAt(m);
        }
    }

    // Scaled last, because the sums and concentrations above need currents in A.
    for (auto& v : out.Total)
        v *= 1000;
    for (auto& v : out.Faradaic)
        v *= 1000;
    for (int sp = 0; sp <= nE; ++sp)
        for (auto& v : C[static_cast<size_t>(sp)])
            v *= 1000;
    return true;
}

void MechanismFromSettings(const analysis::TCVMechanismSettings& s, TCVMechanismParam& p) {
    // Names longer than 10 characters are cut.
    p.Mechanism = s.Mechanism.substr(0, 10);
    // All step slots are copied, also those beyond the length of the mechanism, so the settings
    // must hold at least as many. A field added here needs its counterpart in MechanismToSettings,
    // or it is lost on the way back.
    for (size_t k = 0; k < p.Steps.size(); ++k) {
        const auto& from = s.Steps[k];
        auto& to = p.Steps[k];
        to.z = from.z;
        to.E0 = from.E0;
        to.k0 = from.k0;
        to.af = from.af;
        to.CA0 = from.CA0;
        to.CB0 = from.CB0;
        to.DA = from.DA;
        to.DB = from.DB;
    }
    p.Geometry = s.Geometry;
    p.Radius = s.Radius;
    p.Temperature = s.T;
    p.Rohm = s.Rohm;
    p.Cdl = s.Cdl;
}

void MechanismToSettings(const TCVMechanismParam& p, analysis::TCVMechanismSettings& s) {
    s.Mechanism = p.Mechanism;
    for (size_t k = 0; k < p.Steps.size(); ++k) {
        const auto& from = p.Steps[k];
        auto& to = s.Steps[k];
        to.z = from.z;
        to.E0 = from.E0;
        to.k0 = from.k0;
        to.af = from.af;
        to.CA0 = from.CA0;
        to.CB0 = from.CB0;
        to.DA = from.DA;
        to.DB = from.DB;
    }
    s.Geometry = p.Geometry;
    s.Radius = p.Radius;
    s.T = p.Temperature;
    s.Rohm = p.Rohm;
    s.Cdl = p.Cdl;
}

// Copies the values unchecked; ValidateCVsimParams or CVsimParamsFault judges them afterwards.
void ScanFromSettings(const analysis::TCVScanSettings& s, TCVsimParam& p) {
    p.ScanType = s.ScanType;
    p.Rate = s.vb;
    p.Ei = s.Ei;
    p.E1 = s.E1;
    p.E2 = s.E2;
    p.Scans = s.nbal;
    p.PointsPerScan = s.NperBal;
    p.AddNoise = s.AddNoise;
    p.INoise = s.INoise;
    p.INoiseUnit = s.INoiseUnit;
    p.EweNoise = s.EweNoise;
}

// After BuildCVScan the parameters may hold exchanged vertices and a negative rate, and these
// would then be stored as they are.
void ScanToSettings(const TCVsimParam& p, analysis::TCVScanSettings& s) {
    s.ScanType = p.ScanType;
    s.vb = p.Rate;
    s.Ei = p.Ei;
    s.E1 = p.E1;
    s.E2 = p.E2;
    s.nbal = p.Scans;
    s.NperBal = p.PointsPerScan;
    s.AddNoise = p.AddNoise;
    s.INoise = p.INoise;
    s.INoiseUnit = p.INoiseUnit;
    s.EweNoise = p.EweNoise;
}

} // namespace lu::simulation
