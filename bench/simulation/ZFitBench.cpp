// The Z fit's minimisers on a Randles circuit R1+C2/(R2+W2) (100 Ohm, 10 uF, 1 kOhm, 100 Ohm.s^-1/2):
// - the page's default run (Randomize 10 000 draws, the best draws polished, then Simplex 5 000
//   evaluations) on 71 points from 100 kHz to 10 mHz, the computation alone and with the result file
//   written at each kept draw and every 100 evaluations, as the page does;
// - Levenberg-Marquardt on 81 points from 1 MHz to 10 mHz with 1 % noise, from values 30 % off; the
//   time per fit and the chi-square are printed (bench/simulation/zfit_vs_scipy.py compares them).
#include "simulation/ZFitMinimize.h"
#include "ZFitBenchSpectrum.h"
#include "ZFitScipyDeepest.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "datafiles/VarCatalogue.h"

using namespace lu::simulation;

namespace {

// The processor time of this process, in seconds: the fits are timed by it (as the scipy script times
// its own), so that other work on a shared core does not count.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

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
    int LevMarStarts;  // Levenberg-Marquardt from this many starts within a factor 10 of the truth
    int RandomizeRuns; // and the page's default run (Randomize + Simplex) this many times, seeds apart
    // A normal noise of noise x the middle |Z| (not relative to each point's |Z|): the |Z| weight of the fit
    // does not follow it, its deepest minimum bends to the points of the smallest measured |Z| and lies
    // above the scatter of the data, so the notes say so and the fits look from other starts. The goals of
    // false warnings and of time are not this case's.
    bool Absolute = false;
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

// scipy's deepest chi-square of each draw of a case and its microseconds per fit: from
// zfit_notes_scipy.py when /usr/bin/python3 runs it, else the values it pinned (LU_ZFIT_PINNED: those).
struct TScipyReference {
    std::vector<double> Deepest;
    double MicrosecondsPerFit = 0;
    int Reached = -1, Fits = 0; // scipy's timed fits that ended at the deepest (-1: not known)
    bool Pinned = true;
    bool Kept = false; // read from LU_ZFIT_SCIPY_FILE
};

struct TScipyRun {
    FILE* Pipe = nullptr;
    std::string Case;
    bool Kept = false; // read from a file
};

TScipyRun StartScipy(const char* name, int draws) {
    TScipyRun run;
    run.Case = name;
    // LU_ZFIT_SCIPY_FILE: the script's lines kept from an earlier run (e.g. "near 900 8" for the 900 draws).
    if (const char* kept = std::getenv("LU_ZFIT_SCIPY_FILE")) {
        run.Pipe = std::fopen(kept, "r");
        run.Kept = true;
        return run;
    }
    if (std::getenv("LU_ZFIT_PINNED") || !std::filesystem::exists("/usr/bin/python3") ||
        !std::filesystem::exists(LU_ZFIT_SCIPY_SCRIPT))
        return run;
    const std::string command = std::string("/usr/bin/python3 '") + LU_ZFIT_SCIPY_SCRIPT + "' " + name + " " +
                                std::to_string(draws) + " 2>/dev/null";
    run.Pipe = popen(command.c_str(), "r");
    return run;
}

TScipyReference ReadScipy(TScipyRun& run, int draws) {
    TScipyReference ref;
    if (run.Pipe) {
        char line[256];
        std::vector<double> deepest(static_cast<size_t>(draws), 0);
        int got = 0;
        while (std::fgets(line, sizeof line, run.Pipe)) {
            char name[64];
            double value = 0;
            int draw = 0;
            int reached = 0, fits = 0;
            if (std::sscanf(line, "scipy-time %63s %lf", name, &value) == 2)
                ref.MicrosecondsPerFit = value;
            else if (std::sscanf(line, "scipy-reached %63s %d %d", name, &reached, &fits) == 3) {
                ref.Reached = reached;
                ref.Fits = fits;
            } else if (std::sscanf(line, "scipy-deepest %63s %d %lf", name, &draw, &value) == 3 &&
                       draw >= 1 && draw <= draws && run.Case == name) {
                deepest[static_cast<size_t>(draw - 1)] = value;
                ++got;
            }
        }
        const bool closed = run.Kept ? std::fclose(run.Pipe) == 0 : pclose(run.Pipe) == 0;
        const bool ok = closed && got == draws && ref.MicrosecondsPerFit > 0;
        run.Pipe = nullptr;
        if (ok) {
            ref.Deepest = deepest;
            ref.Pinned = false;
            ref.Kept = run.Kept;
            return ref;
        }
        std::printf("  %s: the scipy script did not answer; the pinned values serve\n", run.Case.c_str());
    }
    for (const TPinnedScipy& p : kPinnedScipy)
        if (run.Case == p.Case) {
            ref.Deepest.assign(p.Deepest.begin(), p.Deepest.end());
            ref.MicrosecondsPerFit = p.MicrosecondsPerFit;
        }
    return ref;
}

// The starts of Levenberg-Marquardt on each draw: the truth, then each element's first value moved within
// a factor 10 of it (log-uniform, from the generator seeded with 2), as the scipy script's.
std::vector<TCircuitModel> LevMarStartsOf(const TNoteCase& c, const TCircuitModel& truth) {
    std::vector<TCircuitModel> starts{truth};
    lu::numerics::TRandomGenerator rng(2);
    for (int s = 0; s < c.LevMarStarts; ++s) {
        TCircuitModel start = truth;
        for (TCircuitElement& e : start.Elements)
            e.Value0 *= std::pow(10.0, 2 * rng.Next() - 1);
        starts.push_back(start);
    }
    return starts;
}

// The processor microseconds per Levenberg-Marquardt fit (the page's, with its looks at the end) over the
// timed fits: every start on the first kTimedDraws draws, passed over `passes` times.
constexpr int kTimedDraws = 10;
double LevMarMicroseconds(const TNoteCase& c, const TCircuitModel& truth, const std::vector<TZFitData>& datas,
                          int passes) {
    size_t n = 0;
    for (const TCircuitElement& e : truth.Elements)
        n += static_cast<size_t>(GetElementParamCount(e));
    const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
    const std::vector<TCircuitModel> starts = LevMarStartsOf(c, truth);
    const bool quiet = std::getenv("LU_ZFIT_QUIET_LM") != nullptr;
    int fits = 0;
    const double t0 = ProcessSeconds();
    for (int pass = 0; pass < passes; ++pass)
        for (size_t d = 0; d < datas.size() && d < kTimedDraws; ++d)
            for (const TCircuitModel& start : starts) {
                TCircuitModel model = start;
                TZFitMinimizer fit(model, datas[d], true);
                TZFitParams p = MakeZFitParams(model, sel, sign);
                fit.LevMar(p, 0, 5000, quiet);
                benchmark::DoNotOptimize(fit.Sums.Chi2Weighted);
                ++fits;
            }
    return fits ? 1e6 * (ProcessSeconds() - t0) / fits : 0.0;
}

// The scipy script in its timing mode, beside this program: each Time() has it time scipy's fits once
// (zfit_notes_scipy.py --time) and gives its processor microseconds per fit; 0 when it does not answer.
class TScipyTimer {
public:
    explicit TScipyTimer(const char* name) {
        int in[2], out[2];
        if (pipe(in) != 0) return;
        if (pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        Pid = fork();
        if (Pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            for (const int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            setenv("OPENBLAS_NUM_THREADS", "1", 1);
            setenv("OMP_NUM_THREADS", "1", 1);
            const std::string draws = std::to_string(kTimedDraws);
            execl("/usr/bin/python3", "python3", LU_ZFIT_SCIPY_SCRIPT, "--time", name, draws.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (Pid < 0) {
            close(in[1]);
            close(out[0]);
            return;
        }
        To = fdopen(in[1], "w");
        From = fdopen(out[0], "r");
        char line[256];
        Ready =
            To && From && std::fgets(line, sizeof line, From) && std::strncmp(line, "scipy-ready", 11) == 0;
    }
    ~TScipyTimer() {
        if (To) std::fclose(To);
        if (From) std::fclose(From);
        if (Pid > 0) waitpid(Pid, nullptr, 0);
    }
    TScipyTimer(const TScipyTimer&) = delete;
    TScipyTimer& operator=(const TScipyTimer&) = delete;
    double Time() {
        if (!Ready || std::fputs("time\n", To) < 0 || std::fflush(To) != 0) return 0;
        char line[256], got[64];
        double us = 0;
        if (!std::fgets(line, sizeof line, From) || std::sscanf(line, "scipy-time %63s %lf", got, &us) != 2)
            Ready = false;
        return Ready ? us : 0.0;
    }

private:
    pid_t Pid = -1;
    FILE* To = nullptr;
    FILE* From = nullptr;
    bool Ready = false;
};

struct TTiming {
    double Ratio = 0, LevMarUs = 0, ScipyUs = 0; // the medians
    std::vector<double> Ratios;                  // each round's
    bool Rounds = false;                         // scipy timed in each round
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The time ratio, measured in rounds (LU_ZFIT_TIMING_ROUNDS, 9, after one not counted): in each, this
// program's fits and then scipy's, each timed by its processor time, this program's fits passed over as
// often as takes about as long as scipy's, so that both sides of a round meet the same load of a shared
// machine; the medians of the rounds are given. Where scipy cannot run in the rounds, its one time (kept or
// pinned) serves each round.
TTiming TimeAgainstScipy(const TNoteCase& c, const TCircuitModel& truth, const std::vector<TZFitData>& datas,
                         const TScipyReference& ref) {
    const char* roundsText = std::getenv("LU_ZFIT_TIMING_ROUNDS");
    const int rounds = roundsText ? std::max(1, std::atoi(roundsText)) : 9;
    TTiming t;
    t.Rounds = !ref.Pinned && !ref.Kept;
    std::optional<TScipyTimer> scipyTimer;
    if (t.Rounds) scipyTimer.emplace(c.Name);
    std::vector<double> lm, sc;
    int passes = 1;
    // A first round, not counted, sets how often this program's fits are passed over.
    for (int r = -1; r < rounds; ++r) {
        const double us = LevMarMicroseconds(c, truth, datas, passes);
        const double scipy = t.Rounds ? scipyTimer->Time() : ref.MicrosecondsPerFit;
        if (!(scipy > 0) || !(us > 0)) continue;
        passes = std::clamp(static_cast<int>(scipy / us), 1, 50);
        if (r < 0) continue;
        lm.push_back(us);
        sc.push_back(scipy);
        t.Ratios.push_back(us / scipy);
    }
    t.Ratio = Median(t.Ratios);
    t.LevMarUs = Median(lm);
    t.ScipyUs = Median(sc);
    return t;
}

void NoteCounts(const TNoteCase& c) {
    // LU_ZFIT_CASES: the names of the cases to run (all when not set).
    if (const char* only = std::getenv("LU_ZFIT_CASES"); only && !std::strstr(only, c.Name)) return;
    // scipy first, then this program's fits: neither times its fits while the other runs.
    TScipyRun scipy = StartScipy(c.Name, c.Draws);
    const TScipyReference ref = ReadScipy(scipy, c.Draws);
    const TCircuitModel truth = NoteCaseModel(c);
    size_t n = 0;
    for (const TCircuitElement& e : truth.Elements)
        n += static_cast<size_t>(GetElementParamCount(e));
    const std::vector<std::string> sel(n, "1"), sign(n, "+/-");
    struct TEnd {
        int Draw;
        int Start; // -1: the truth, 0...: a Levenberg-Marquardt start, 1000 + r: the r-th Randomize run
        bool FromTruth;
        double Chi;
        std::string Note;
        TCircuitModel Model;
    };
    std::vector<TEnd> found;
    std::vector<TZFitData> datas;
    for (int draw = 1; draw <= c.Draws; ++draw) {
        datas.push_back(MakeZFitData(
            ZFitBenchSpectrum(truth, c.From, c.Count, c.Noise, static_cast<uint32_t>(draw), c.Absolute)));
        const TZFitData& data = datas.back();
        auto fitFrom = [&](const TCircuitModel& start, bool randomize, uint32_t seed, int number) {
            TCircuitModel model = start;
            TZFitMinimizer fit(model, data, true);
            TZFitParams p = MakeZFitParams(model, sel, sign);
            if (randomize) {
                lu::numerics::TRandomGenerator rng(seed);
                std::string error;
                fit.Randomize(10000, p, rng, error);
                p = MakeZFitParams(model, sel, sign);
                fit.PolishDraws(p);
                fit.Simplex(p, 0, 5000);
            } else {
                fit.LevMar(p, 0, 5000, std::getenv("LU_ZFIT_QUIET_LM") != nullptr);
            }
            found.push_back({draw, number, found.empty() || found.back().Draw != draw, fit.ChiSquare(),
                             ZFitResultNote(model, p, fit), model});
        };
        const std::vector<TCircuitModel> starts = LevMarStartsOf(c, truth);
        for (size_t s = 0; s < starts.size(); ++s) // the truth first
            fitFrom(starts[s], false, 0, static_cast<int>(s) - 1);
        for (int r = 0; r < c.RandomizeRuns; ++r)
            fitFrom(truth, true, static_cast<uint32_t>(draw + 100 + 1000 * r), 1000 + r);
    }
    if (ref.Deepest.size() != static_cast<size_t>(c.Draws)) {
        std::printf("zfit-notes %s: no scipy reference\n", c.Name);
        return;
    }
    int silentAbove = 0, notedAbove = 0, notes = 0, figures = 0, disagree = 0, falseWarnings = 0, deeper = 0;
    int levMarAtDeepest = 0, levMarEnds = 0, runsAtDeepest = 0, runs = 0; // within 0.1 % of scipy's deepest
    double worstSilent = 0;
    std::vector<bool> deeperDraw(static_cast<size_t>(c.Draws), false);
    // The deepest of each draw: scipy's, or this program's lowest end whose every value is above 0 (a
    // circuit's) where that lies deeper (scipy's starts may miss it).
    std::vector<double> lowest = ref.Deepest;
    for (const TEnd& e : found) {
        bool physical = true;
        for (const TCircuitElement& x : e.Model.Elements)
            physical = physical && x.Value0 > 0 && (x.Type != kElemQ || (x.Value1 > 0 && x.Value1 <= 1));
        double& l = lowest[static_cast<size_t>(e.Draw - 1)];
        if (physical && e.Chi < l) l = e.Chi;
    }
    for (const TEnd& e : found) {
        const double deepest = lowest[static_cast<size_t>(e.Draw - 1)];
        const TZFitData& data = datas[static_cast<size_t>(e.Draw - 1)];
        TCircuitModel work = truth;
        TZFitMinimizer evaluator(work, data, true);
        if (!e.Note.empty()) ++notes;
        const bool atDeepest = e.Chi <= deepest * (1 + 1e-3);
        ++(e.Start >= 1000 ? runs : levMarEnds);
        if (atDeepest) ++(e.Start >= 1000 ? runsAtDeepest : levMarAtDeepest);
        if (deepest < ref.Deepest[static_cast<size_t>(e.Draw - 1)] * (1 - 1e-6))
            deeperDraw[static_cast<size_t>(e.Draw - 1)] = true;
        if (e.Chi > 1.1 * deepest) {
            ++(e.Note.empty() ? silentAbove : notedAbove);
            if (e.Note.empty()) {
                worstSilent = std::max(worstSilent, e.Chi / deepest - 1);
                std::printf("  %s draw %d start %d: silent end %.1f %% above the deepest:", c.Name, e.Draw,
                            e.Start, 100 * (e.Chi / deepest - 1));
                for (const TCircuitElement& x : e.Model.Elements)
                    std::printf(" %.4g", x.Value0);
                for (const TCircuitElement& x : e.Model.Elements)
                    if (x.Type == kElemQ) std::printf(" a %.4g", x.Value1);
                std::printf("\n");
            } else if (std::getenv("LU_ZFIT_VERBOSE")) {
                std::printf("  %s draw %d start %d: %.1f %% above the deepest: %s\n", c.Name, e.Draw, e.Start,
                            100 * (e.Chi / deepest - 1), e.Note.c_str());
            }
        }
        // A warning of the noise at scipy's deepest (the fit from the truth, within 1e-6 of it).
        if (e.FromTruth && std::fabs(e.Chi / deepest - 1) <= 1e-6 &&
            e.Note.find("times above what the noise") != std::string::npos) {
            ++falseWarnings;
            std::printf("  %s draw %d: warning at the deepest: %s\n", c.Name, e.Draw, e.Note.c_str());
        }
        std::string stated, recomputed;
        if (NoteFigures(e.Note, e.Model, evaluator, e.Chi, stated, recomputed)) {
            ++figures;
            if (stated != recomputed) {
                ++disagree;
                std::printf("  %s draw %d: note states %s %%, its values give %s %%\n", c.Name, e.Draw,
                            stated.c_str(), recomputed.c_str());
            }
        }
    }
    for (bool d : deeperDraw)
        deeper += d;
    const TTiming timing = TimeAgainstScipy(c, truth, datas, ref);
    std::string ratios;
    for (const double r : timing.Ratios) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%s%.3f", ratios.empty() ? "" : " ", r);
        ratios += buffer;
    }
    std::printf(
        "zfit-notes %s: %zu ends of %d draws (%d Randomize + Simplex a draw), against the deepest (scipy's, "
        "%s, "
        "or this program's lowest end of values above 0 where deeper); "
        "above it by more than 10 %%: %d with an empty note (goal 0; worst %.1f %%), %d noted; notes %d, of "
        "which %d name another minimum, %d whose figure disagrees with its values (goal 0); false warnings "
        "at the deepest: %d of %d draws (%s); draws where this program went deeper than scipy: "
        "%d; at the deepest (within 0.1 %%): Levenberg-Marquardt %d of %d, the default run %d of %d; "
        "Levenberg-Marquardt %.0f us per fit, scipy %.0f us (processor time, %s): ratio %.3f, the median of "
        "%zu rounds (%s; %s)\n",
        c.Name, found.size(), c.Draws, c.RandomizeRuns,
        ref.Pinned ? "pinned"
        : ref.Kept ? "read from a kept file"
                   : "computed in this run",
        silentAbove, 100 * worstSilent, notedAbove, notes, figures, disagree, falseWarnings, c.Draws,
        c.Absolute ? "no goal: the weight does not follow this noise" : "goal <= 1 in 20", deeper,
        levMarAtDeepest, levMarEnds, runsAtDeepest, runs, timing.LevMarUs, timing.ScipyUs,
        timing.Rounds ? "each side in turn in each round"
        : ref.Pinned  ? "scipy's pinned"
                      : "scipy's read from a kept file",
        timing.Ratio, timing.Ratios.size(), ratios.c_str(),
        c.Absolute ? "no goal: ends above the noise look from other starts" : "goal <= 0.1");
    if (ref.Reached >= 0)
        std::printf(
            "zfit-notes %s: scipy's timed fits (its defaults, the truth and the same starts, 10 draws) "
            "at the deepest: %d of %d\n",
            c.Name, ref.Reached, ref.Fits);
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
    // The notes on the ends of many fits, each draw's ends against scipy's deepest minimum of it
    // (zfit_notes_scipy.py): two close time constants (R1 10, R2 100 C2 10 uF, R3 120 C3 15 uF, 2 %, 71
    // points; and with an absolute noise of 2 % of the middle |Z|), two arcs across a block holding a Warburg
    // (R1 10; R2 100, C2 1.6 uF, W2 50; Q3 400 uF.s^(a-1), a 0.9, R3 500; 2 %, 60 points), two arcs of two
    // kinds (R1 10, Q2 20 uF.s^(a-1), a 0.9, R2 100, C3 100 uF, R3 200; 3 %, 71 points) and a Warburg tail at
    // 10 % (81 points from 1 MHz). LU_ZFIT_QUIET_LM: Levenberg-Marquardt without its looks at the end (a
    // plain run, as scipy's). LU_ZFIT_CASES: the cases to run; LU_ZFIT_TIMING_ROUNDS: the rounds of the time
    // ratio (9). LU_ZFIT_RANDOMIZE_RUNS: the page's default runs a draw (1; 15 gives the 900 runs of the near
    // case).
    const char* runs = std::getenv("LU_ZFIT_RANDOMIZE_RUNS");
    const int randomize = runs ? std::max(0, std::atoi(runs)) : 1;
    if (!std::getenv("LU_ZFIT_NOTES_SKIP")) {
        // LU_ZFIT_NEAR_DRAWS: the draws of the near case (60).
        const char* nearDraws = std::getenv("LU_ZFIT_NEAR_DRAWS");
        NoteCounts({"near",
                    "R1+C2/R2+C3/R3",
                    {10, 1e-5, 100, 1.5e-5, 120},
                    -1,
                    1e5,
                    71,
                    0.02,
                    nearDraws ? std::max(1, std::atoi(nearDraws)) : 60,
                    10,
                    randomize});
        // The same circuit with a noise that does not follow the fit's |Z| weight: 2 % of the middle |Z|,
        // normal, on every point.
        // LU_ZFIT_ABSOLUTE_DRAWS: the draws of that case (100).
        const char* absoluteDraws = std::getenv("LU_ZFIT_ABSOLUTE_DRAWS");
        NoteCounts({"near-absolute",
                    "R1+C2/R2+C3/R3",
                    {10, 1e-5, 100, 1.5e-5, 120},
                    -1,
                    1e5,
                    71,
                    0.02,
                    absoluteDraws ? std::max(1, std::atoi(absoluteDraws)) : 100,
                    10,
                    randomize,
                    true});
        NoteCounts({"warburg-arcs",
                    "R1+R2/(C2+W2)+Q3/R3",
                    {10, 100, 1.6e-6, 50, 4e-4, 500},
                    4,
                    1e5,
                    60,
                    0.02,
                    30,
                    5,
                    randomize});
        NoteCounts(
            {"two-kinds", "R1+Q2/R2+C3/R3", {10, 2e-5, 100, 1e-4, 200}, 1, 1e5, 71, 0.03, 30, 5, randomize});
        NoteCounts({"warburg-10%",
                    "R1+C2/R2+C3/(R3+W3)",
                    {10, 1e-6, 50, 1e-4, 200, 30},
                    -1,
                    1e6,
                    81,
                    0.10,
                    30,
                    5,
                    randomize});
    }
    return 0;
}
