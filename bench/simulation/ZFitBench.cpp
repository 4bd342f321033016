// The Z fit's minimisers on a Randles circuit R1+C2/(R2+W2) (100 Ohm, 10 uF, 1 kOhm, 100 Ohm.s^-1/2):
// - the page's default run (Randomize 10 000 draws, the best draws polished, then Simplex 5 000
//   evaluations) on 71 points from 100 kHz to 10 mHz, the computation alone and with the result file
//   written at each kept draw and every 100 evaluations, as the page does;
// - Levenberg-Marquardt on 81 points from 1 MHz to 10 mHz with 1 % noise, from values 30 % off; the
//   time per fit and the chi-square are printed (bench/simulation/zfit_vs_scipy.py compares them).
#include "simulation/ZFitMinimize.h"
#include "ZFitBenchSpectrum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "datafiles/VarCatalogue.h"

using namespace lu::simulation;

namespace {

constexpr double kBenchValues[4] = {100, 1e-5, 1000, 100};

TCircuitModel BenchRandles(bool truth) {
    std::optional<TCircuitModel> m;
    int code = 0;
    ParseCircuit("R1+C2/(R2+W2)", m, code);
    if (truth)
        for (size_t k = 0; k < 4; ++k)
            m->Elements[k].Value0 = kBenchValues[k];
    return *m;
}

TMeasuredImpedance BenchSpectrum(double from, int count, double noise) {
    return ZFitBenchSpectrum(BenchRandles(true), from, count, noise);
}

void DefaultZFit(const TZFitData& data, const std::function<void(TZFitMinimizer&, TCircuitModel&)>& hooks,
                 double& chi) {
    TCircuitModel model = BenchRandles(false);
    TZFitMinimizer fit(model, data, true);
    hooks(fit, model);
    const std::vector<std::string> sel(4, "1"), signs(4, "+/-");
    lu::numerics::TRandomGenerator rng(7);
    std::string error;
    fit.Randomize(10000, MakeZFitParams(model, sel, signs), rng, error);
    TZFitParams p = MakeZFitParams(model, sel, signs);
    fit.PolishDraws(p);
    fit.Simplex(p, 0, 5000);
    chi = fit.Sums.Chi2Weighted;
}

void BM_ZFitDefaultRun(benchmark::State& state) {
    const TZFitData data = MakeZFitData(BenchSpectrum(1e5, 71, 0));
    double chi = 0;
    for (auto _ : state)
        DefaultZFit(
            data, [](TZFitMinimizer&, TCircuitModel&) {}, chi);
    state.counters["chi2"] = chi;
}
BENCHMARK(BM_ZFitDefaultRun)->Unit(benchmark::kMillisecond);

void BM_ZFitDefaultRunWithResultWrites(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lu-zfit-bench";
    std::filesystem::create_directories(dir);
    const std::string source = (dir / "randles.kxr").string();
    const TMeasuredImpedance measured = BenchSpectrum(1e5, 71, 0);
    const TZFitData data = MakeZFitData(measured);
    lu::graphs::TTraceParams info;
    info.XVar = 37;
    info.YVar = 38;
    int writes = 0;
    double chi = 0;
    for (auto _ : state) {
        writes = 0;
        DefaultZFit(
            data,
            [&](TZFitMinimizer& fit, TCircuitModel& model) {
                auto write = [&] {
                    lu::graphs::TTraceValueDynArray circuit;
                    int code = 0;
                    std::string name;
                    BuildCircuitPoints(&model, measured.Frequencies, measured.Points, circuit, code);
                    SaveZFitFile(source, info, measured, circuit, name);
                    ComputeZFitChiSquares(fit.Sums, false, true, circuit, measured.Points);
                    ++writes;
                    return true;
                };
                fit.OnDraw = [write](bool improved) {
                    if (improved) write();
                };
                fit.OnChunk = write;
            },
            chi);
    }
    state.counters["writes"] = writes;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ZFitDefaultRunWithResultWrites)->Unit(benchmark::kMillisecond);

void LevMarFit(const TZFitData& data, double& chi, std::array<double, 4>& values, int32_t& iterations) {
    TCircuitModel model = BenchRandles(true);
    for (size_t k = 0; k < 4; ++k)
        model.Elements[k].Value0 *= k % 2 ? 0.7 : 1.3;
    TZFitMinimizer fit(model, data, true);
    TZFitParams p =
        MakeZFitParams(model, std::vector<std::string>(4, "1"), std::vector<std::string>(4, "+/-"));
    fit.LevMar(p, 0.001, std::numeric_limits<int32_t>::max(), false);
    chi = fit.Sums.Chi2Weighted;
    iterations = fit.Iterations;
    for (size_t k = 0; k < 4; ++k)
        values[k] = model.Elements[k].Value0;
}

void BM_ZFitLevMarNoisy81(benchmark::State& state) {
    const TZFitData data = MakeZFitData(BenchSpectrum(1e6, 81, 0.01));
    double chi = 0;
    std::array<double, 4> values{};
    int32_t iterations = 0;
    for (auto _ : state)
        LevMarFit(data, chi, values, iterations);
    state.counters["chi2"] = chi;
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_ZFitLevMarNoisy81)->Unit(benchmark::kMicrosecond);

// ---- the notes on the ends of many fits ----

struct TNoteCase {
    const char* Name;
    const char* Circuit;
    std::vector<double> Truth; // each element's first value
    int ExponentElement;       // the element whose exponent is 0.9 (-1: none)
    double From;               // the highest frequency, Hz
    int Count;                 // points from there down, 10 a decade
    double Noise;
    int Draws;
    int LevMarStarts; // Levenberg-Marquardt from this many starts within a factor 10 of the truth
    bool Randomize;   // and the page's default run (Randomize + Simplex)
};

TCircuitModel NoteCaseModel(const TNoteCase& c) {
    std::optional<TCircuitModel> m;
    int code = 0;
    ParseCircuit(c.Circuit, m, code);
    for (size_t k = 0; k < c.Truth.size() && k < m->Elements.size(); ++k)
        m->Elements[k].Value0 = c.Truth[k];
    if (c.ExponentElement >= 0) m->Elements[static_cast<size_t>(c.ExponentElement)].Value1 = 0.9;
    return *m;
}

// The figure a note of another minimum states and the chi-square of the values it prints, by the fit's
// evaluator; false when the note names none.
bool NoteFigures(const std::string& note, const TCircuitModel& at, TZFitMinimizer& fit, double deepest,
                 std::string& stated, std::string& recomputed) {
    const size_t head = note.find("another minimum within the noise (chi-square ");
    if (head == std::string::npos) return false;
    const size_t from = head + std::strlen("another minimum within the noise (chi-square ");
    stated = note.substr(from, note.find(" %", from) - from);
    TCircuitModel printed = at;
    size_t pos = note.find("):", from) + 2;
    for (int k = 0;; ++k) {
        int e = 0, p = 0;
        if (!ParamIndexToElement(k, &printed, e, p)) break;
        std::string name;
        GetElementParamName(printed.Elements[static_cast<size_t>(e)], p, name);
        const size_t hit = note.find(" " + name + " ", pos);
        if (hit == std::string::npos) continue;
        const double v = std::strtod(note.c_str() + hit + name.size() + 2, nullptr);
        ElementParamValue(printed.Elements[static_cast<size_t>(e)], p) = v;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+.2g", 100 * (fit.ChiSquareOf(printed) / deepest - 1));
    recomputed = buffer;
    return true;
}

void NoteCounts(const TNoteCase& c) {
    const TCircuitModel truth = NoteCaseModel(c);
    size_t n = 0;
    for (const TCircuitElement& e : truth.Elements)
        n += static_cast<size_t>(GetElementParamCount(e));
    const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
    int ends = 0, silentAbove = 0, notedAbove = 0, notes = 0, figures = 0, disagree = 0, falseWarnings = 0;
    double levMarSeconds = 0;
    int levMarFits = 0;
    for (int draw = 1; draw <= c.Draws; ++draw) {
        const TZFitData data =
            MakeZFitData(ZFitBenchSpectrum(truth, c.From, c.Count, c.Noise, static_cast<uint32_t>(draw)));
        struct TEnd {
            double Chi;
            std::string Note;
            TCircuitModel Model;
        };
        std::vector<TEnd> found;
        auto fitFrom = [&](const TCircuitModel& start, bool randomize, uint32_t seed) {
            TCircuitModel model = start;
            TZFitMinimizer fit(model, data, true);
            TZFitParams p = MakeZFitParams(model, sel, sign);
            const auto t0 = std::chrono::steady_clock::now();
            if (randomize) {
                lu::numerics::TRandomGenerator rng(seed);
                std::string error;
                fit.Randomize(10000, p, rng, error);
                p = MakeZFitParams(model, sel, sign);
                fit.PolishDraws(p);
                fit.Simplex(p, 0, 5000);
            } else {
                fit.LevMar(p, 0, 5000, false);
                levMarSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                ++levMarFits;
            }
            found.push_back({fit.ChiSquare(), ZFitResultNote(model, p, fit), model});
        };
        fitFrom(truth, false, 0); // the end at the deepest minimum (from the truth)
        lu::numerics::TRandomGenerator starts(2);
        for (int s = 0; s < c.LevMarStarts; ++s) {
            TCircuitModel start = truth;
            for (TCircuitElement& e : start.Elements)
                e.Value0 *= std::pow(10.0, 2 * starts.Next() - 1);
            fitFrom(start, false, 0);
        }
        if (c.Randomize) fitFrom(truth, true, static_cast<uint32_t>(draw + 100));
        double deepest = found.front().Chi;
        for (const TEnd& e : found)
            deepest = std::min(deepest, e.Chi);
        TCircuitModel work = truth;
        TZFitMinimizer evaluator(work, data, true);
        for (size_t i = 0; i < found.size(); ++i) {
            const TEnd& e = found[i];
            ++ends;
            if (!e.Note.empty()) ++notes;
            if (e.Chi > 1.1 * deepest) ++(e.Note.empty() ? silentAbove : notedAbove);
            if (i == 0 && e.Chi <= deepest * (1 + 1e-6) &&
                e.Note.find("times above what the noise") != std::string::npos) {
                ++falseWarnings;
                std::printf("  %s draw %d: warning at the deepest: %s\n", c.Name, draw, e.Note.c_str());
            }
            std::string stated, recomputed;
            if (NoteFigures(e.Note, e.Model, evaluator, e.Chi, stated, recomputed)) {
                ++figures;
                if (stated != recomputed) {
                    ++disagree;
                    std::printf("  %s draw %d: note states %s %%, its values give %s %%\n", c.Name, draw,
                                stated.c_str(), recomputed.c_str());
                }
            }
            if (e.Chi > 1.1 * deepest && e.Note.empty())
                std::printf("  %s draw %d: silent end %.1f %% above the deepest\n", c.Name, draw,
                            100 * (e.Chi / deepest - 1));
        }
    }
    std::printf(
        "zfit-notes %s: %d ends of %d draws; above the deepest by more than 10 %%: %d with an empty note, "
        "%d noted; notes %d, of which %d name another minimum, %d whose figure disagrees with its "
        "values; false warnings at the deepest: %d of %d draws (goal <= 1 in 20); Levenberg-Marquardt "
        "%.0f us per fit\n",
        c.Name, ends, c.Draws, silentAbove, notedAbove, notes, figures, disagree, falseWarnings, c.Draws,
        levMarFits ? 1e6 * levMarSeconds / levMarFits : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The line the comparison script reads: microseconds per fit (the median of five rounds of 200 fits, so
    // that a busy machine disturbs it less), chi-square, the four values.
    const TZFitData data = MakeZFitData(BenchSpectrum(1e6, 81, 0.01));
    double chi = 0;
    std::array<double, 4> values{};
    int32_t iterations = 0;
    constexpr int kRuns = 200, kRounds = 5;
    std::array<double, kRounds> rounds{};
    for (double& round : rounds) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i)
            LevMarFit(data, chi, values, iterations);
        round = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
                kRuns;
    }
    std::sort(rounds.begin(), rounds.end());
    const double us = rounds[kRounds / 2];
    std::printf("zfit-lm-81: %.3f us per fit, chi2 %.10g, R1 %.8g C2 %.8g R2 %.8g s2 %.8g, %d iterations\n",
                us, chi, values[0], values[1], values[2], values[3], iterations);
    // The notes on the ends of many fits: two close time constants (R1 10, R2 100 C2 10 uF, R3 120 C3 15 uF,
    // 2 %, 71 points), and two arcs across a block holding a Warburg (R1 10; R2 100, C2 1.6 uF, W2 50; Q3
    // 400 uF.s^(a-1), a 0.9, R3 500; 2 %, 60 points). The deepest of each draw: the deepest end of all its
    // fits, Levenberg-Marquardt from the truth among them.
    if (!std::getenv("LU_ZFIT_NOTES_SKIP")) {
        NoteCounts({"near", "R1+C2/R2+C3/R3", {10, 1e-5, 100, 1.5e-5, 120}, -1, 1e5, 71, 0.02, 54, 10, true});
        NoteCounts({"warburg-arcs",
                    "R1+R2/(C2+W2)+Q3/R3",
                    {10, 100, 1.6e-6, 50, 4e-4, 500},
                    4,
                    1e5,
                    60,
                    0.02,
                    30,
                    5,
                    true});
        NoteCounts(
            {"two-kinds", "R1+Q2/R2+C3/R3", {10, 2e-5, 100, 1e-4, 200}, 1, 1e5, 71, 0.03, 30, 5, true});
        NoteCounts({"warburg-10%",
                    "R1+C2/R2+C3/(R3+W3)",
                    {10, 1e-6, 50, 1e-4, 200, 30},
                    -1,
                    1e6,
                    81,
                    0.10,
                    30,
                    5,
                    true});
    }
    return 0;
}
