// How the fits converge from poor starts, printed for bench/simulation/fits_vs_scipy.py:
// - the Z fit on these spectra, each with Re and Im multiplied by 1 + noise (2u - 1), |Z| weight:
//   "2tau" R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 1 mF, 400 Ohm), 71 points from 100 kHz to 10 mHz, 3 %;
//   "warburg" R1+C2/R2+C3/(R3+W3) (10 Ohm, 1 uF, 50 Ohm, 100 uF, 200 Ohm, 30 Ohm.s^-1/2), 81 points from
//   1 MHz to 10 mHz, 3 %; "3rc" R1+C2/R2+C3/R3+C4/R4 (10 Ohm, 1 uF, 50 Ohm, 100 uF, 200 Ohm, 10 mF,
//   1 kOhm), 71 points from 100 kHz to 10 mHz, 2 %; "near" R1+C2/R2+C3/R3 of two close time constants
//   (10 Ohm, 10 uF, 100 Ohm, 15 uF, 120 Ohm), 71 points from 100 kHz to 10 mHz, 2 %; "wblocks"
//   R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4 (10 Ohm; 100 Ohm, 1 uF, 50; 200 Ohm, 15 uF, 100; 1.57e-4 with a 0.85,
//   500 Ohm), 40 points from 10 kHz, 2 %, where the noise cannot tell an end a fifth above the deepest;
//   "q3exact", "q10", "q20", "q28": R1 and chains of 3 (exact data), 10, 20 and 28 arcs Q/R (QChainCase).
//   From 30 starts (fewer on the long chains), each value drawn within a factor 10 of the truth
//   (log-uniform, the program's generator seeded with 2; an exponent of Q within 0.08 of it): the
//   chi-square reached from each start at the page's defaults (every sign "+/-"), Randomize + Simplex (10 000
//   draws, the generator seeded with the start's number, then 5000 evaluations) and Levenberg-Marquardt (5000
//   iterations), on "2tau" also the Simplex with the relative error 0.001; whether each result has a note
//   and whether it says that the end may lie above the deepest minimum or above the noise ("says above");
//   the elapsed and processor time per fit of the two page methods;
// - the CV fit of E0 and k0 on the built-in example 1 from starts with k0 10 and 0.1 times the truth and
//   E0 20 mV off, on the noiseless voltammogram and with 1 % noise (seeds 1 to 5): the errors reached,
//   whether each fit converged and how many noisy fits reach the best sum of squares of their data;
// - "cvfar": the CV fit from E0 100 mV high and k0 10^4 times too low on wide scans (CVFitFarStarts says
//   which): how many runs end above the deepest minimum of their data with an empty note (goal 0);
// - "tafel": Tafel's Minimize at the page's defaults (every box ticked, relative error 1e-20, 1000
//   evaluations) on 30 draws of a polarisation curve with 5 % noise from a start of each draw
//   (src/analysis/tests/TafelNoisyDraw.h says which): the values and chi-square it ends at and its
//   time per fit, for fits_vs_scipy.py to compare with scipy's minimum of the same objective.
//
//     build/bench/fit_convergence_bench [2tau | warburg | 3rc | near | wblocks | q3exact | q10 | q20 | q28 |
//                                        cv | cvfar | tafel]
//
// With ZFIT_BENCH_NOTES set in the environment, each start's line is followed by the notes of its results
// (with the ratio of each end to the noise of the data and the starts it is the deepest end of);
// ZFIT_BENCH_NOISE=<seed> draws the Z spectra's noise from the generator seeded with it instead of 1.
#include "analysis/TafelFit.h"
#include "analysis/tests/TafelNoisyDraw.h"
#include "simulation/CVFit.h"
#include "simulation/CVSimExamples.h"
#include "simulation/ZFitMinimize.h"
#include "ZFitBenchSpectrum.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace lu::simulation;

namespace {

constexpr uint32_t kStartSeed = 2;
constexpr int kStarts = 30, kPageIterations = 5000, kPageDraws = 10000;
constexpr double kRelativeError = 0.001;

// A spectrum of the comparison: the circuit, its true values (one per parameter), 10 points a decade from
// `From` down over `Count` points, noise of `Noise` on each of Re and Im; the starts fitted from, and the
// rounds over them of the timing (the median kept).
struct TZCase {
    std::string Name;
    std::string Circuit;
    std::vector<double> Truth;
    double From;
    int Count;
    double Noise;
    int Starts = kStarts;
    int Rounds = 3;
};

// R1 followed by n arcs Q/R in series, time constants spread evenly in their logarithm from 10 us to 1 s, the
// resistances 50, 100 and 150 Ohm and the exponents 0.9, 0.85 and 0.8 in turn.
TZCase QChainCase(const char* name, int n, double noise, int starts, int rounds) {
    TZCase c{name, "R1", {10}, 1e6, 91, noise, starts, rounds};
    for (int i = 0; i < n; ++i) {
        const int number = i + 2;
        c.Circuit += "+Q" + std::to_string(number) + "/R" + std::to_string(number);
        const double tau = std::pow(10.0, -5 + (n > 1 ? 5.0 * i / (n - 1) : 0)), r = 50.0 * (1 + i % 3),
                     a = 0.9 - 0.05 * (i % 3);
        c.Truth.insert(c.Truth.end(), {std::pow(tau, a) / r, a, r});
    }
    return c;
}

const std::vector<TZCase> kZCases = {
    {"2tau", "R1+C2/R2+C3/R3", {10, 1e-5, 100, 1e-3, 400}, 1e5, 71, 0.03},
    {"warburg", "R1+C2/R2+C3/(R3+W3)", {10, 1e-6, 50, 1e-4, 200, 30}, 1e6, 81, 0.03},
    {"3rc", "R1+C2/R2+C3/R3+C4/R4", {10, 1e-6, 50, 1e-4, 200, 1e-2, 1000}, 1e5, 71, 0.02},
    {"near", "R1+C2/R2+C3/R3", {10, 1e-5, 100, 1.5e-5, 120}, 1e5, 71, 0.02},
    {"wblocks",
     "R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4",
     {10, 100, 1e-6, 50, 200, 1.5e-5, 100, 1.57e-4, 0.85, 500},
     1e4,
     40,
     0.02},
    QChainCase("q3exact", 3, 0, kStarts, 3),
    QChainCase("q10", 10, 0.01, 10, 1),
    QChainCase("q20", 20, 0.01, 5, 1),
    QChainCase("q28", 28, 0.01, 3, 1),
};

TCircuitModel CaseCircuit(const TZCase& c, const std::vector<double>& values) {
    std::optional<TCircuitModel> m;
    int code = 0;
    ParseCircuit(c.Circuit, m, code);
    for (size_t k = 0; k < values.size(); ++k) {
        int e = 0, p = 0;
        if (ParamIndexToElement(static_cast<int>(k), &*m, e, p))
            ElementParamValue(m->Elements[static_cast<size_t>(e)], p) = values[k];
    }
    return *m;
}

// Each value within a factor 10 of the truth (log-uniform), an exponent of Q within 0.08 of it.
std::vector<std::vector<double>> CaseStarts(const TZCase& c) {
    const TCircuitModel truth = CaseCircuit(c, c.Truth);
    std::vector<std::vector<double>> starts(static_cast<size_t>(c.Starts), c.Truth);
    lu::numerics::TRandomGenerator rng(kStartSeed);
    for (auto& start : starts)
        for (size_t k = 0; k < start.size(); ++k) {
            int e = 0, p = 0;
            const bool exponent = ParamIndexToElement(static_cast<int>(k), &truth, e, p) && p == 1 &&
                                  truth.Elements[static_cast<size_t>(e)].Type == kElemQ;
            const double u = 2 * rng.Next() - 1;
            start[k] = exponent ? start[k] + 0.08 * u : start[k] * std::pow(10.0, u);
        }
    return starts;
}

enum class EZMethod { RandomizeSimplexPage, LevMarPage, SimplexRelative };

struct TZOutcome {
    double Chi = std::numeric_limits<double>::infinity();
    int32_t Iterations = 0;
    bool Told = false; // the result's note is not empty
    // The note says that the end may lie above the deepest minimum or above what the noise explains.
    bool SaysAbove = false;
    std::string Note;
    double NoiseRatio = 0; // the end's chi-square over what the noise explains
    int32_t Starts = 1;    // the starts the end is the deepest of
};

// One fit as the page runs it at its defaults: every sign "+/-", |Z| weight.
TZOutcome CaseFit(const TZCase& c, const TZFitData& data, const std::vector<double>& start, EZMethod method,
                  uint32_t seed) {
    TCircuitModel model = CaseCircuit(c, start);
    TZFitMinimizer fit(model, data, true);
    const size_t n = start.size();
    const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
    TZFitParams p = MakeZFitParams(model, sel, sign);
    TZOutcome out;
    // A fit that ends in an error (as the page would show it) reached nothing: infinity.
    try {
        switch (method) {
        case EZMethod::RandomizeSimplexPage: {
            lu::numerics::TRandomGenerator rng(seed);
            std::string error;
            if (!fit.Randomize(kPageDraws, p, rng, error)) return out;
            p = MakeZFitParams(model, sel, sign);
            fit.PolishDraws(p);
            fit.Simplex(p, 0, kPageIterations);
            out.Iterations = fit.Iterations;
            fit.LevMar(p, 0, 1, true);
            break;
        }
        case EZMethod::LevMarPage:
            fit.LevMar(p, 0, kPageIterations, false);
            break;
        case EZMethod::SimplexRelative:
            fit.Simplex(p, kRelativeError, std::numeric_limits<int32_t>::max());
            break;
        }
        if (method != EZMethod::RandomizeSimplexPage) out.Iterations = fit.Iterations;
        out.Chi = fit.ChiSquare();
        out.Note = ZFitResultNote(model, p, fit);
        out.Told = !out.Note.empty();
        out.SaysAbove = out.Note.find("this end may lie above the deepest minimum") != std::string::npos ||
                        out.Note.find("times above what the noise of the data explains") != std::string::npos;
        out.NoiseRatio = fit.NoiseRatio;
        out.Starts = fit.Starts;
    } catch (const std::exception&) {
        out.Iterations = fit.Iterations;
    }
    return out;
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void ZFitStarts(const TZCase& c) {
    const char* noiseSeed = std::getenv("ZFIT_BENCH_NOISE");
    const uint32_t seed = noiseSeed ? static_cast<uint32_t>(std::strtoul(noiseSeed, nullptr, 10)) : 1;
    const TZFitData data =
        MakeZFitData(ZFitBenchSpectrum(CaseCircuit(c, c.Truth), c.From, c.Count, c.Noise, seed));
    const auto starts = CaseStarts(c);
    const bool relative = c.Name == "2tau";
    // The Simplex takes at most 26 parameters: Randomize + Simplex does nothing on a larger circuit.
    const bool simplex = c.Truth.size() <= static_cast<size_t>(kZFitMaxSimplexParams);
    // Each method's elapsed and processor time over the starts, per round.
    struct TTimes {
        std::vector<double> Wall, Cpu;
    };
    std::array<TTimes, 2> times;
    const auto timed = [](TTimes& t, size_t round, const auto& fit) {
        if (t.Wall.size() <= round) t.Wall.resize(round + 1), t.Cpu.resize(round + 1);
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ProcessSeconds();
        const TZOutcome out = fit();
        t.Cpu[round] += ProcessSeconds() - c0;
        t.Wall[round] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return out;
    };
    for (int k = 0; k < c.Starts; ++k) {
        const uint32_t seed = static_cast<uint32_t>(k + 1);
        const auto& start = starts[static_cast<size_t>(k)];
        std::printf("zfit-%s start %d:", c.Name.c_str(), k);
        TZOutcome page;
        if (simplex) {
            page = timed(times[0], 0,
                         [&] { return CaseFit(c, data, start, EZMethod::RandomizeSimplexPage, seed); });
            std::printf(" rs %.12g (%d ev%s%s),", page.Chi, page.Iterations, page.Told ? ", told" : "",
                        page.SaysAbove ? ", says above" : "");
        }
        const TZOutcome lm =
            timed(times[1], 0, [&] { return CaseFit(c, data, start, EZMethod::LevMarPage, seed); });
        std::printf(" lm %.12g (%d it%s%s)", lm.Chi, lm.Iterations, lm.Told ? ", told" : "",
                    lm.SaysAbove ? ", says above" : "");
        if (relative) {
            const TZOutcome rel = CaseFit(c, data, start, EZMethod::SimplexRelative, seed);
            std::printf(", simplex-rel %.12g (%d ev%s)", rel.Chi, rel.Iterations, rel.Told ? ", told" : "");
        }
        std::printf("\n");
        if (std::getenv("ZFIT_BENCH_NOTES")) {
            if (simplex)
                std::printf("  rs note: %s (noise ratio %.4g, %d starts)\n", page.Note.c_str(),
                            page.NoiseRatio, page.Starts);
            std::printf("  lm note: %s (noise ratio %.4g, %d starts)\n", lm.Note.c_str(), lm.NoiseRatio,
                        lm.Starts);
        }
    }
    // The median of the rounds over the starts (the first round is the one above), per method: elapsed and
    // processor time per fit.
    for (const auto& [method, index, name] :
         {std::tuple{EZMethod::RandomizeSimplexPage, 0, "rs"}, std::tuple{EZMethod::LevMarPage, 1, "lm"}}) {
        if (method == EZMethod::RandomizeSimplexPage && !simplex) continue;
        TTimes& t = times[static_cast<size_t>(index)];
        for (int r = 1; r < c.Rounds; ++r)
            for (int k = 0; k < c.Starts; ++k)
                timed(t, static_cast<size_t>(r), [&] {
                    return CaseFit(c, data, starts[static_cast<size_t>(k)], method,
                                   static_cast<uint32_t>(k + 1));
                });
        std::sort(t.Wall.begin(), t.Wall.end());
        std::sort(t.Cpu.begin(), t.Cpu.end());
        std::printf("zfit-%s-%s: %.3f us per fit, %.3f us processor time\n", c.Name.c_str(), name,
                    t.Wall[t.Wall.size() / 2] * 1e6 / c.Starts, t.Cpu[t.Cpu.size() / 2] * 1e6 / c.Starts);
    }
}

void CVFitStarts() {
    TCVsimParam truth;
    if (!LoadCVsimExample(TCVExamplesState{}, 0, kCVSimPage, truth)) return;
    TCVfitContext ctx;
    TCVsimDataOut out;
    BuildCVScan(truth, ctx.Grid, ctx.In);
    const TCVsimDataIn in = ctx.In;
    SimulateCV(truth, ctx.Grid, {}, out, ctx.In);
    double peak = 0;
    for (const double i : out.Faradaic)
        peak = std::max(peak, std::fabs(i));
    constexpr std::array<std::pair<float, float>, 4> kStarts{
        {{10, 0.02f}, {10, -0.02f}, {0.1f, 0.02f}, {0.1f, -0.02f}}};
    // Seed 0: no noise; seeds 1 to 5: 1 % of the peak current.
    int noisyFits = 0, noisyConverged = 0, noisyBest = 0;
    for (uint32_t seed = 0; seed <= 5; ++seed) {
        TCVnoise noise;
        noise.Add = seed > 0;
        noise.Current = static_cast<float>(0.01 * peak);
        noise.Seed = seed;
        ctx.In = in;
        SimulateCV(truth, ctx.Grid, noise, out, ctx.In);
        ctx.Current = out.Faradaic;
        std::array<double, kStarts.size()> sums{};
        std::array<bool, kStarts.size()> converged{};
        for (size_t k = 0; k < kStarts.size(); ++k) {
            const auto [k0Factor, e0Offset] = kStarts[k];
            TCVfitParam fit;
            static_cast<TCVMechanismParam&>(fit) = truth;
            fit.Steps[0].k0 *= k0Factor;
            fit.Steps[0].E0 += e0Offset;
            fit.Selection = {kCVfitE0, kCVfitk0};
            ctx.Fit = &fit;
            ctx.Simplex = {};
            TCVfitRunOptions options;
            options.Fit = true;
            options.ClockMs = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            };
            TCVfitProgress result;
            const auto t0 = std::chrono::steady_clock::now();
            CalculateCVfit(ctx, options, result);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            sums[k] = result.Objective;
            converged[k] = result.Converged;
            std::printf(
                "cvfit noise seed %u, start k0 x %g, E0 %+g mV: k0 error %+.4f %%, E0 error %+.4f mV, "
                "%s, sum of squares %.9g, %d iterations, %.0f ms\n",
                seed, k0Factor, e0Offset * 1e3, 100 * (fit.Steps[0].k0 / truth.Steps[0].k0 - 1),
                1e3 * (fit.Steps[0].E0 - truth.Steps[0].E0), result.Converged ? "converged" : "NOT converged",
                result.Objective, result.Iterations, ms);
        }
        if (seed == 0) continue;
        const double best = *std::min_element(sums.begin(), sums.end());
        for (size_t k = 0; k < kStarts.size(); ++k) {
            ++noisyFits;
            noisyConverged += converged[k] ? 1 : 0;
            noisyBest += sums[k] <= best * (1 + 1e-3) ? 1 : 0;
        }
    }
    std::printf("cvfit noisy: %d of %d fits converged, %d reach the best sum of squares of their data within "
                "0.1 %%\n",
                noisyConverged, noisyFits, noisyBest);
}

// The CV fit from the far start (E0 100 mV high, k0 10^4 times too low) on wide scans (Ei and the upper
// vertex 0.8 or 1 V, 100 points a sweep, the rest as example 1), with 1 % and 5 % noise of the peak current
// (20 draws, seeds k 2654435761 mod 2^32): each run against the deepest minimum of its data (the lower of its
// own end and the end of a fit from the truth), whether its note is empty, how many starts it tried, and the
// fitted values with their standard errors (from the truth and from the far start).
void CVFitFarStarts() {
    TCVsimParam example;
    if (!LoadCVsimExample(TCVExamplesState{}, 0, kCVSimPage, example)) return;
    int runs = 0, silentAbove = 0, retried = 0;
    for (const float ei : {0.8f, 1.0f})
        for (const double level : {0.01, 0.05})
            for (uint32_t draw = 1; draw <= 20; ++draw) {
                // Seeds far apart: the generator's streams from neighbouring seeds differ by a fixed pattern.
                const uint32_t seed = draw * 2654435761u;
                TCVsimParam scan = example;
                scan.Ei = scan.E1 = ei;
                scan.PointsPerScan = 100;
                TCVfitContext ctx;
                TCVsimDataOut out;
                BuildCVScan(scan, ctx.Grid, ctx.In);
                const TCVsimDataIn in = ctx.In;
                SimulateCV(scan, ctx.Grid, {}, out, ctx.In);
                double peak = 0;
                for (const double i : out.Faradaic)
                    peak = std::max(peak, std::fabs(i));
                TCVnoise noise;
                noise.Add = true;
                noise.Current = static_cast<float>(level * peak);
                noise.Seed = seed;
                ctx.In = in;
                SimulateCV(scan, ctx.Grid, noise, out, ctx.In);
                ctx.Current = out.Faradaic;
                auto fitFrom = [&](float e0, float k0, TCVfitParam& fit, TCVfitProgress& result) {
                    static_cast<TCVMechanismParam&>(fit) = scan;
                    fit.Steps[0].E0 = e0;
                    fit.Steps[0].k0 = k0;
                    fit.Selection = {kCVfitE0, kCVfitk0};
                    ctx.Fit = &fit;
                    ctx.Simplex = {};
                    TCVfitRunOptions options;
                    options.Fit = true;
                    options.ClockMs = [] {
                        return std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                            .count();
                    };
                    CalculateCVfit(ctx, options, result);
                };
                TCVfitParam truthFit, farFit;
                TCVfitProgress fromTruth, far;
                fitFrom(scan.Steps[0].E0, scan.Steps[0].k0, truthFit, fromTruth);
                fitFrom(scan.Steps[0].E0 + 0.1f, scan.Steps[0].k0 * 1e-4f, farFit, far);
                const double deepest = std::min(fromTruth.Objective, far.Objective);
                const bool above = far.Objective > deepest * (1 + 1e-3);
                ++runs;
                silentAbove += above && far.Note.empty() ? 1 : 0;
                retried += far.Starts > 1 ? 1 : 0;
                auto deviation = [](const TCVfitProgress& r, size_t k) {
                    return k < r.Deviations.size() ? r.Deviations[k] : std::nan("");
                };
                std::printf(
                    "cvfar Ei %.1f noise %.2f seed %u: truth-start E0 %.6f (dev %.4g) k0 %.6g (dev %.4g); "
                    "far-start E0 %.6f (dev %.4g) k0 %.6g (dev %.4g), sum of squares / deepest %.6g, %d "
                    "starts, note \"%s\"\n",
                    ei, level, seed, truthFit.Steps[0].E0, deviation(fromTruth, 0), truthFit.Steps[0].k0,
                    deviation(fromTruth, 1), farFit.Steps[0].E0, deviation(far, 0), farFit.Steps[0].k0,
                    deviation(far, 1), far.Objective / deepest, far.Starts, far.Note.c_str());
            }
    std::printf("cvfit far: %d of %d runs end above the deepest minimum with an empty note; %d tried other "
                "starts\n",
                silentAbove, runs, retried);
}

constexpr int kTafelDraws = 30;

// Each draw's Minimize: its end, chi-square and evaluations, and the median over rounds of its elapsed and
// processor time.
void TafelMinimize() {
    constexpr double kPageFtol = 1e-20;
    constexpr int32_t kPageEvaluations = 1000;
    constexpr int kRounds = 5;
    for (uint32_t draw = 1; draw <= kTafelDraws; ++draw) {
        lu::analysis::TTafelSamples samples;
        lu::analysis::TTafelValues start, end;
        lu::analysis::test::TafelNoisyDraw(draw, samples, start);
        double chi = 0;
        int32_t evaluations = 0;
        std::array<double, kRounds> wall{}, cpu{};
        for (int r = 0; r < kRounds; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = ProcessSeconds();
            lu::analysis::MinimizeTafelValues(samples, start, {true, true, true, true}, kPageFtol,
                                              kPageEvaluations, end, chi, evaluations);
            cpu[static_cast<size_t>(r)] = (ProcessSeconds() - c0) * 1e6;
            wall[static_cast<size_t>(r)] =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("tafel draw %u: start %.9g %.9g %.9g %.9g; end %.9g %.9g %.9g %.9g; chi2 %.12g, %d "
                    "evaluations, %.3f us per fit, %.3f us processor time\n",
                    draw, start.Ecorr, start.Icorr, start.Ba, start.Bc, end.Ecorr, end.Icorr, end.Ba, end.Bc,
                    chi, evaluations, wall[kRounds / 2], cpu[kRounds / 2]);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool cvOnly = argc > 1 && std::string(argv[1]) == "cv";
    // "cv" runs the CV fit alone, "cvfar" its far starts alone, a spectrum's name its Z fit alone.
    if (argc > 1 && std::string(argv[1]) == "cvfar") {
        CVFitFarStarts();
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "tafel") {
        TafelMinimize();
        return 0;
    }
    for (const TZCase& c : kZCases)
        if (argc < 2 || std::string(argv[1]) == c.Name) ZFitStarts(c);
    if (argc < 2 || cvOnly) CVFitStarts();
    return 0;
}
