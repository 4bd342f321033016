// The Z fit's Levenberg-Marquardt as the page runs it at its defaults (every value ticked, every sign
// "+/-", |Z| weight, 5000 iterations) on a spectrum and from starts read from standard input, for scripts
// that fit the same data elsewhere (qchain_lm_check.py); with ZFIT_DRIVER_RS set in the environment,
// Randomize + Simplex at the page's defaults instead, as fit_convergence_bench runs it (the draws seeded with
// the start's number plus 1), for circuits that bench does not hold (lm_two_builds_check.py):
//
//     <circuit>
//     <points>            then one line per point: <frequency> <Re> <-Im>
//     <starts>            then one line per start: its values in parameter order
//
// Prints per start its chi-square, iterations, elapsed and processor seconds, whether it stopped at the
// iteration limit, how often the fit called back (the page's progress and Stop: after each stage's chunk of
// iterations and before each look elsewhere) and the longest elapsed time without a call back (from the
// fit's start to its end), the values it ends at and its note (empty when the page shows none).
#include "simulation/ZFitMinimize.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lu::simulation;

int main() {
    std::string circuit;
    int points = 0;
    if (!(std::cin >> circuit >> points) || points <= 0) return 2;
    std::optional<TCircuitModel> parsed;
    int code = 0;
    ParseCircuit(circuit, parsed, code);
    if (!parsed) return 2;
    TMeasuredImpedance measured;
    for (int i = 0; i < points; ++i) {
        double f = 0, re = 0, negIm = 0;
        if (!(std::cin >> f >> re >> negIm)) return 2;
        measured.Frequencies.push_back(static_cast<float>(f));
        measured.Points.push_back({re, negIm, i, i});
    }
    const TZFitData data = MakeZFitData(measured);
    const size_t n = static_cast<size_t>(GetCircuitParamCount(&*parsed));
    int starts = 0;
    std::cin >> starts;
    for (int s = 0; s < starts; ++s) {
        TCircuitModel model = *parsed;
        for (size_t k = 0; k < n; ++k) {
            double v = 0;
            if (!(std::cin >> v)) return 2;
            int e = 0, p = 0;
            if (ParamIndexToElement(static_cast<int>(k), &model, e, p))
                ElementParamValue(model.Elements[static_cast<size_t>(e)], p) = v;
        }
        TZFitMinimizer fit(model, data, true);
        // The page's call backs, answered at once: how many, and the longest time between two of them.
        int callbacks = 0;
        double longestGap = 0;
        auto last = std::chrono::steady_clock::now();
        const auto calledBack = [&] {
            const auto now = std::chrono::steady_clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double>(now - last).count());
            last = now;
            ++callbacks;
            return true;
        };
        fit.OnChunk = calledBack;
        fit.OnLook = calledBack;
        const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
        TZFitParams params = MakeZFitParams(model, sel, sign);
        const auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();
        last = t0;
        double chi = -1;
        std::string note;
        try {
            if (std::getenv("ZFIT_DRIVER_RS")) {
                lu::numerics::TRandomGenerator rng(static_cast<uint32_t>(s + 1));
                std::string error;
                if (!fit.Randomize(10000, params, rng, error)) throw std::runtime_error(error);
                params = MakeZFitParams(model, sel, sign);
                fit.PolishDraws(params);
                fit.Simplex(params, 0, 5000);
                fit.LevMar(params, 0, 1, true);
            } else {
                fit.LevMar(params, 0, 5000, false);
            }
            chi = fit.ChiSquare();
            note = ZFitResultNote(model, params, fit);
        } catch (const std::exception& e) {
            note = std::string("error: ") + e.what();
        }
        const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        const auto end = std::chrono::steady_clock::now();
        const double wall = std::chrono::duration<double>(end - t0).count();
        longestGap = std::max(longestGap, std::chrono::duration<double>(end - last).count());
        std::printf(
            "start %d: chi2 %.17g iterations %d wall %.6f cpu %.6f at-limit %d callbacks %d longest-gap %.6f "
            "values",
            s, chi, fit.Iterations, wall, cpu, fit.AtLimit == EZFitLimit::Iterations ? 1 : 0, callbacks,
            longestGap);
        for (size_t k = 0; k < n; ++k) {
            int e = 0, p = 0;
            ParamIndexToElement(static_cast<int>(k), &model, e, p);
            std::printf(" %.17g", ElementParamValue(model.Elements[static_cast<size_t>(e)], p));
        }
        std::printf("\nnote %d: %s\n", s, note.c_str());
        std::fflush(stdout);
    }
    return 0;
}
