#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <fstream>
#include <iterator>

#include "ScriptedMessageBoxes.h"
#include "TafelNoisyDraw.h"
#include "TempProgramFolder.h"
#include "analysis/CorrosionSim.h"
#include "analysis/ResultFiles.h"
#include "analysis/TafelFit.h"
#include "analysis/TafelFitRun.h"
#include "numerics/VrRandom.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarIds.h"
#include "datafiles/VarCatalogue.h"
#include "graphs/model/Trace.h"
#include "catalogue/TechniqueCodes.h"
#include "foundation/CodeConverters.h"

using namespace lu::analysis;
using lu::analysis::TCorrSimSettings;

namespace {

TCorrSimSettings QuietCorrSim(int output) {
    TCorrSimSettings s;
    s.Output = output;
    s.AddNoise = false;
    return s;
}

// The Corr. Sim "LP" file with the defaults and no noise, read back as Tafel samples of every point.
TTafelSamples CorrSimSamples(const std::string& file) {
    lu::test::TScriptedMessageBoxes boxes;
    lu::numerics::TRandomGenerator generator(1);
    bool written = false;
    EXPECT_EQ(RunCorrosionSimulation(QuietCorrSim(kCorrOutputLP), generator, false, file, written), "");
    EXPECT_TRUE(written);
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    TTafelSamples samples;
    EXPECT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
    EXPECT_TRUE(ReadTafelSamples(header, rec, 1, 2, -1, 0, header.NbPoints - 1, samples));
    return samples;
}

// The program's code tables (the full scales of the current ranges) for the life of a test.
struct TTafelCodeTables {
    TTafelCodeTables() { lu::foundation::InitialiseCodeConverters(); }
    ~TTafelCodeTables() { lu::foundation::FinaliseCodeConverters(); }
};

std::string FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(CorrosionSim, VaspRpFollowsTheBesselLawAndTendsToSternGeary) {
    TRpVaModel m; // Icorr 34 µA, beta a 80, beta c 190 mV
    double ka = 0, kc = 0;
    TafelCoefficients(m, ka, kc);
    // corrosion_reference.py
    EXPECT_NEAR(VaspRp(5, kc * kc, ka * ka, kc, ka, m.Icorr), 717.6870654441428, 717.687 * 1e-9);
    EXPECT_NEAR(VaspRp(60, kc * kc, ka * ka, kc, ka, m.Icorr), 545.986509874421, 545.987 * 1e-9);
    EXPECT_NEAR(VaspRp(1e-4, kc * kc, ka * ka, kc, ka, m.Icorr), 719.0932597962338, 1e-6);

    EXPECT_NEAR(ConvertBetaForm(80), 28.78231366, 1e-6);
    EXPECT_NEAR(ConvertBetaForm(ConvertBetaForm(190)), 190, 1e-9);
    EXPECT_EQ(ConvertBetaForm(0), 0);
    EXPECT_EQ(ConvertBetaForm(-3), -3);
    TRpVaModel b{34, false, static_cast<float>(ConvertBetaForm(80)),
                 static_cast<float>(ConvertBetaForm(190))};
    double kab = 0, kcb = 0;
    TafelCoefficients(b, kab, kcb);
    EXPECT_NEAR(kab, ka, 1e-8);
    EXPECT_NEAR(kcb, kc, 1e-8);
}

TEST(CorrosionSim, SettingsAreRefusedWithTheirTexts) {
    struct TCase {
        int Output;
        void (*Change)(TCorrSimSettings&);
        const char* Refusal;
    };
    const TCase cases[] = {
        {0, [](TCorrSimSettings& s) { s.NbPts = 10; }, ""},
        {0, [](TCorrSimSettings& s) { s.NbPts = 9; }, "The number of points must be greater than 10"},
        {1, [](TCorrSimSettings& s) { s.NbPts = 5; }, ""},
        {1, [](TCorrSimSettings& s) { s.NbPts = 4; }, "The number of points must be greater than 5"},
        {2, [](TCorrSimSettings& s) { s.NbPts = 50; }, ""},
        {2, [](TCorrSimSettings& s) { s.NbPts = 49; }, "The number of points must be greater than 50"},
        {0, [](TCorrSimSettings& s) { s.dE = 1; }, ""},
        {0, [](TCorrSimSettings& s) { s.dE = 0.5f; }, "The potential range must be greater than 1 mV"},
        {0, [](TCorrSimSettings& s) { s.Icorr = 0; }, "Icorr cannot be null"},
        {0, [](TCorrSimSettings& s) { s.Icorr = -1; }, "Icorr must be positive"},
        {0, [](TCorrSimSettings& s) { s.Bc = -1; }, "Ba and Bc must be positive"},
        {0, [](TCorrSimSettings& s) { s.Ba = 0; }, "Ba and Bc cannot be null"},
        {1, [](TCorrSimSettings& s) { s.VaMin = s.VaMax; }, "Va min must be inferior to Va max"},
        {2, [](TCorrSimSettings& s) { s.E0 = 0; }, "E0 cannot be null"},
        {2, [](TCorrSimSettings& s) { s.fs = -1; }, "fs must be positive"},
        {3, [](TCorrSimSettings&) {}, "Method not implemented yet"},
    };
    for (const TCase& c : cases) {
        TCorrSimSettings s = QuietCorrSim(c.Output);
        c.Change(s);
        EXPECT_EQ(CheckCorrSimSettings(s), c.Refusal) << c.Refusal;
    }
}

TEST(CorrosionSim, OutputsWriteTheirFilesAndNoiseComesFromTheSeededGenerator) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    const std::string file = folder.Root() + "CorrSim.kxr";

    lu::graphs::TTraceValueDynArray points;
    SimulateLinearScan(QuietCorrSim(kCorrOutputLP), nullptr, points);
    ASSERT_EQ(points.size(), 1000u);
    EXPECT_DOUBLE_EQ(points.front().X, -0.38);
    EXPECT_NEAR(points.back().X, 0.62, 1e-7);
    EXPECT_NEAR(points.front().Y,
                0.034 * (std::exp(-500 * std::log(10) / 80) - std::exp(500 * std::log(10) / 190)), 1e-5);

    lu::numerics::TRandomGenerator generator(7);
    bool written = false;
    ASSERT_EQ(RunCorrosionSimulation(QuietCorrSim(kCorrOutputLP), generator, false, file, written), "");
    ASSERT_TRUE(written);
    const std::string first = FileBytes(file);
    boxes.Answer({lu::platform::IDOK});
    ASSERT_EQ(RunCorrosionSimulation(QuietCorrSim(kCorrOutputLP), generator, false, file, written), "");
    EXPECT_EQ(FileBytes(file), first) << "without noise two runs give the same file";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Rewrite " + file + " ?"});

    TCorrSimSettings noisy = QuietCorrSim(kCorrOutputVASP);
    noisy.AddNoise = true;
    noisy.NoiseLevel = 2;
    lu::numerics::TRandomGenerator seeded(12345), expected(12345);
    lu::graphs::TTraceValueDynArray clean, rough;
    MakeVaGrid(noisy, clean);
    rough = clean;
    SimulateRpVsVa(RpVaModelOf(noisy), nullptr, clean, 0);
    SimulateRpVsVa(RpVaModelOf(noisy), &seeded, rough, noisy.NoiseLevel);
    ASSERT_EQ(clean.size(), 1000u);
    for (size_t i = 0; i < clean.size(); ++i)
        ASSERT_DOUBLE_EQ(rough[i].Y - clean[i].Y, (expected.Next() - 0.5) * 2) << i;
    EXPECT_NEAR(clean.front().Y, 717.687, 1e-3);
    EXPECT_NEAR(clean.back().Y, 545.987, 1e-3);

    std::vector<TCorrSinusPoint> sinus;
    SimulateSinusScan(QuietCorrSim(kCorrOutputCASP), nullptr, sinus);
    ASSERT_EQ(sinus.size(), 1000u);
    EXPECT_NEAR(sinus.back().T, 10.0, 1e-12);
    EXPECT_NEAR(sinus.front().Ewe, 0.12, 1e-12);
}

// The linear and sinusoidal scans of the defaults without noise, in both coefficient forms, against numpy
// (corrosion_reference.py): the potentials and the LP currents rounded to 32-bit floats as the steps say.
TEST(CorrosionSim, LinearAndSinusoidalScansAgreeWithNumpy) {
    struct TLinear {
        bool UseBeta;
        float Ba, Bc;
        int Index;
        double X, Y;
    };
    const TLinear linear[] = {
        {true, 80, 190, 0, -0.38, -14.5565302734375},
        {true, 80, 190, 1, -0.3789989929199219, -14.3810107421875},
        {true, 80, 190, 380, 0.00038037109375, -0.14380882263183595},
        {true, 80, 190, 999, 0.62, 60461.5},
        {false, 20, 10, 0, -0.38, -5.0460458984375},
        {false, 20, 10, 1, -0.3789989929199219, -4.9957866210937505},
        {false, 20, 10, 380, 0.00038037109375, -0.10934745025634766},
        {false, 20, 10, 999, 0.62, 748.899625},
    };
    for (const TLinear& c : linear) {
        TCorrSimSettings s = QuietCorrSim(kCorrOutputLP);
        s.UseBeta = c.UseBeta;
        s.Ba = c.Ba;
        s.Bc = c.Bc;
        lu::graphs::TTraceValueDynArray points;
        SimulateLinearScan(s, nullptr, points);
        ASSERT_EQ(points.size(), 1000u);
        const auto& p = points[static_cast<size_t>(c.Index)];
        EXPECT_NEAR(p.X, c.X, 1e-15) << c.Index;
        EXPECT_NEAR(p.Y, c.Y, 1e-9 * std::fabs(c.Y)) << c.UseBeta << " " << c.Index;
    }
    const std::array<double, 4> sinus[] = {
        {0, 0.0, 0.0, 0.12},
        {25, 0.2502502502502503, 0.015220237175597142, 0.12999998763828596},
        {250, 2.5025025025025025, -0.0002183650341057639, 0.1198427696094296},
        {777, 7.777777777777778, -0.01270175507741504, 0.11015192246987791}};
    std::vector<TCorrSinusPoint> points;
    SimulateSinusScan(QuietCorrSim(kCorrOutputCASP), nullptr, points);
    ASSERT_EQ(points.size(), 1000u);
    for (const auto& c : sinus) {
        const TCorrSinusPoint& p = points[static_cast<size_t>(c[0])];
        EXPECT_NEAR(p.T, c[1], 1e-13) << c[0];
        EXPECT_NEAR(p.I, c[2], 1e-13) << c[0];
        EXPECT_NEAR(p.Ewe, c[3], 1e-13) << c[0];
    }
}

TEST(TafelFit, AutomaticRangesFollowTheMinimumAndKeepDefaultsWhenTooNarrow) {
    auto curve = [](int count, int minimum, double step) {
        lu::graphs::TTraceValueDynArray points;
        for (int i = 0; i < count; ++i)
            points.push_back({i * step, std::fabs(i - minimum) + 1.0, i, i});
        return points;
    };
    int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    std::string message;
    EXPECT_FALSE(FindTafelRanges(curve(9, 4, 0.01), true, 1, f1, l1, f2, l2, message));
    EXPECT_EQ(message, "Not enough points selected for fitting !");
    for (int minimum : {4, 5}) {
        EXPECT_FALSE(FindTafelRanges(curve(10, minimum, 0.01), true, 1, f1, l1, f2, l2, message));
        EXPECT_EQ(message, "Cannot find the corrosion potential on the points selected !");
    }
    // 7.8125 mV apart: 80 mV is 10 points and 200 mV 25 points from the minimum at 50.
    ASSERT_TRUE(FindTafelRanges(curve(101, 50, 0.0078125), true, 1, f1, l1, f2, l2, message));
    EXPECT_EQ(std::vector<int32_t>({f1, l1, f2, l2}), std::vector<int32_t>({25, 40, 60, 75}));
    // 100 mV apart: nothing within 0.2 V other than 2 points: the default halves.
    ASSERT_TRUE(FindTafelRanges(curve(101, 50, 0.1), true, 1, f1, l1, f2, l2, message));
    EXPECT_EQ(std::vector<int32_t>({f1, l1, f2, l2}), std::vector<int32_t>({0, 25, 75, 100}));
    // Ewe vs. log|I| reads the potential on Y; in mV the distances are scaled.
    lu::graphs::TTraceValueDynArray swapped = curve(101, 50, 7.8125);
    for (auto& p : swapped)
        std::swap(p.X, p.Y);
    ASSERT_TRUE(FindTafelRanges(swapped, false, 1000, f1, l1, f2, l2, message));
    EXPECT_EQ(std::vector<int32_t>({f1, l1, f2, l2}), std::vector<int32_t>({25, 40, 60, 75}));
}

// A cyclic scan: the ranges keep to the sweep through the smallest |I|, whose potential turns back at its
// ends (a return of a few mV, noise or a staircase's step, is no turn); a minimum at a turn has no sweep
// on one side of it.
TEST(TafelFit, AutomaticRangesKeepToTheSweepThroughTheMinimum) {
    // 7.8125 mV a point up from 0 to point 60, down to point 140 and up again to point 200; |I| smallest
    // at `minimum`, larger by 1 a point from it.
    auto cyclic = [](int minimum, double wobble) {
        lu::graphs::TTraceValueDynArray points;
        for (int i = 0; i <= 200; ++i) {
            const int step = i <= 60 ? i : i <= 140 ? 120 - i : i - 160;
            const double e = step * 0.0078125 + (i % 2 ? wobble : 0);
            points.push_back({e, std::fabs(i - minimum) + 1.0, i, i});
        }
        return points;
    };
    int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    std::string message;
    // Rising through point 30 (0.234 V): 80 and 200 mV are 10 and 25 points away, on this sweep (the sweep
    // back passes 0.234 +/- 0.2 V again at points 115 to 200, which the anodic range reached).
    for (double wobble : {0.0, -0.004}) {
        ASSERT_TRUE(FindTafelRanges(cyclic(30, wobble), true, 1, f1, l1, f2, l2, message)) << wobble;
        EXPECT_EQ(std::vector<int32_t>({f1, l1, f2, l2}), std::vector<int32_t>({5, 20, 40, 55})) << wobble;
    }
    // Falling through point 100 (0.156 V): the first sweep passes 0.156 +/- 0.2 V from point 0 on, which
    // the range on the side of the lower points reached.
    ASSERT_TRUE(FindTafelRanges(cyclic(100, 0), true, 1, f1, l1, f2, l2, message));
    EXPECT_EQ(std::vector<int32_t>({f1, l1, f2, l2}), std::vector<int32_t>({75, 90, 110, 125}));
    // The smallest |I| of all on the first sweep, 78 mV from where it starts (point 10), a larger one on the
    // falling sweep (point 100), which reaches 200 mV on either side: the ranges of the falling sweep.
    lu::graphs::TTraceValueDynArray twice = cyclic(100, 0);
    for (int i = 0; i <= 20; ++i)
        twice[static_cast<size_t>(i)].Y = std::fabs(i - 10) + 0.5;
    int minimum = -1;
    ASSERT_TRUE(FindTafelRanges(twice, true, 1, f1, l1, f2, l2, message, {}, &minimum));
    EXPECT_EQ(std::vector<int32_t>({f1, l1, f2, l2}), std::vector<int32_t>({75, 90, 110, 125}));
    EXPECT_EQ(minimum, 100);
    for (int minimum : {60, 140}) {
        EXPECT_FALSE(FindTafelRanges(cyclic(minimum, 0), true, 1, f1, l1, f2, l2, message)) << minimum;
        EXPECT_EQ(message, "Cannot find the corrosion potential on the points selected !");
    }
}

// Every way the construction ends without results says why; no coefficient of 0 is a result.
TEST(TafelFit, TheConstructionSaysWhyItGivesNoResults) {
    auto line = [](double slope, double offset, std::vector<double> xs) {
        lu::graphs::TTraceValueDynArray points;
        for (size_t i = 0; i < xs.size(); ++i)
            points.push_back(
                {xs[i], slope * xs[i] + offset, static_cast<int32_t>(i), static_cast<int32_t>(i)});
        return points;
    };
    struct TCase {
        lu::graphs::TTraceValueDynArray Range1, Range2;
        std::string Refusal;
    };
    const std::vector<double> xs{0.0, 0.01, 0.02, 0.03};
    for (const TCase& c :
         {TCase{{},
                line(8, -3, xs),
                "a range holds no measured point: each of its readings lies at the limit of "
                "its current range"},
          TCase{line(-8, -3, {0.0}), line(8, -3, xs),
                "a range gives no line: it holds fewer than two points, or all at one abscissa"},
          TCase{line(-8, -3, xs), line(-8, -2, xs), "the lines of the two ranges do not cross"},
          TCase{line(-8, -3, xs), line(-4, -2, xs),
                "the lines of the two ranges both rise or both fall: they are no cathodic and anodic branch "
                "and give no beta c and beta a. Mark one range on each side of the corrosion potential"},
          TCase{line(-1, 2000, xs), line(1, 0, xs),
                "the lines of the two ranges cross beyond the currents a number can hold"},
          TCase{line(-8, -3, xs), line(8, -3, xs), ""}}) {
        TTafelRangesInput in;
        in.Range1 = c.Range1;
        in.Range2 = c.Range2;
        const TTafelRangesFit fit = FitTafelRanges(in);
        EXPECT_EQ(fit.Refusal, c.Refusal);
        EXPECT_EQ(fit.Done, c.Refusal.empty()) << c.Refusal;
        if (fit.Done) {
            EXPECT_NEAR(fit.Ba, 125, 1e-9);
            EXPECT_NEAR(fit.Bc, 125, 1e-9);
        }
    }
}

TEST(TafelFit, ConstructionRatesAndGuardsKeepToTheirRules) {
    TTafelConstruction c;
    // log|I| = -4 - (E - 0.1)/0.12 and -4 + (E - 0.1)/0.06
    ASSERT_TRUE(TafelConstruction(-1 / 0.12, -4 + 0.1 / 0.12, 1 / 0.06, -4 - 0.1 / 0.06, true, c));
    EXPECT_NEAR(c.Ecorr, 0.1, 1e-12);
    EXPECT_NEAR(c.LogIcorr, -4, 1e-12);
    EXPECT_NEAR(c.Bc, 120, 1e-9);
    EXPECT_NEAR(c.Ba, 60, 1e-9);
    ASSERT_TRUE(TafelConstruction(1, 0, 2, 1, true, c));
    EXPECT_EQ(c.Ba, 0);
    EXPECT_EQ(c.Bc, 0);
    EXPECT_FALSE(TafelConstruction(1, 0, 1, 1, true, c)) << "parallel lines have no intersection";

    double rate = 0;
    ASSERT_TRUE(CorrosionRate(27.92, 34, 7.87, 1, true, rate));
    EXPECT_NEAR(rate, 0.3946688894536214, 1e-12); // corrosion_reference.py
    ASSERT_TRUE(CorrosionRate(27.92, 34, 7.87, 1, false, rate));
    EXPECT_NEAR(rate, 15.53586581956798, 1e-10);
    EXPECT_FALSE(CorrosionRate(27.92, 34, 0, 1, true, rate));
    EXPECT_FALSE(CorrosionRate(27.92, 34, 7.87, 0, true, rate));

    TTafelSamples samples{{0.0, 1.0, 2, 0}, {0.1, 1.0, 1, 1}};
    double chi = 5;
    EXPECT_FALSE(TafelChiSquare(samples, 0, 1, 0, 100, chi));
    double icorr = 3;
    EXPECT_FALSE(TafelBestIcorr(samples, 0, 100, 0, icorr));
    // Only the mode-2 point counts in both; at Ecorr f = 0 so there is nothing to fit.
    EXPECT_FALSE(TafelBestIcorr(samples, 0, 100, 100, icorr));
    EXPECT_EQ(icorr, 3);
    ASSERT_TRUE(TafelChiSquare(samples, 0, 1, 100, 100, chi));
    EXPECT_NEAR(chi, 1.0, 1e-9) << "(1000 - 0)² / 1000² from the mode-2 point only";
    EXPECT_FALSE(TafelChiSquare({{10.0, 1.0, -1, 0}}, 0, 1, 0.001, 100, chi));
    EXPECT_EQ(chi, kTafelNoChiSquare);
    EXPECT_FALSE(TafelBestIcorr({{10.0, 1.0, -1, 0}}, 0, 0.001, 100, icorr));

    TTafelWarningMemory memory;
    const uint16_t sum = FileNameChecksum("cell.kxr");
    EXPECT_TRUE(memory.AskFor(sum, 3, 40));
    EXPECT_FALSE(memory.AskFor(sum, 3, 40));
    EXPECT_TRUE(memory.AskFor(sum, 4, 40));
    EXPECT_TRUE(memory.AskFor(sum, 4, 41));
    EXPECT_TRUE(memory.AskFor(static_cast<uint16_t>(sum + 1), 4, 41));
}

TEST(TafelFit, MinimizeRefusesAndFindsTheSimulatedValuesBack) {
    lu::test::TTempProgramFolder folder;
    const TTafelSamples samples = CorrSimSamples(folder.Root() + "CorrSim.kxr");
    ASSERT_EQ(samples.size(), 1000u);
    EXPECT_FALSE(TafelRangeTooNarrow(samples));
    EXPECT_FALSE(TafelLooksLinear(samples));

    TTafelValues result;
    double chi = 0;
    int32_t evaluations = 0;
    const TTafelValues start{100, 20, 100, 150};
    EXPECT_THROW(MinimizeTafelValues(samples, start, {}, 1e-20, 1000, result, chi, evaluations),
                 std::runtime_error);
    try {
        MinimizeTafelValues(samples, {100, 0, 100, 150}, {true, true, true, true}, 1e-20, 1000, result, chi,
                            evaluations);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Icorr, Ba and Bc must be non null and positive");
    }

    // Only Icorr: no simplex, the least-squares value at the start values.
    ASSERT_TRUE(MinimizeTafelValues(samples, {120, 20, 80, 190}, {false, true, false, false}, 1e-20, 1000,
                                    result, chi, evaluations));
    EXPECT_EQ(evaluations, 0);
    EXPECT_NEAR(result.Icorr, 34, 34e-5);

    ASSERT_TRUE(
        MinimizeTafelValues(samples, start, {true, true, true, true}, 1e-20, 1000, result, chi, evaluations));
    EXPECT_NEAR(result.Ecorr, 120, 0.12);
    EXPECT_NEAR(result.Icorr, 34, 0.034);
    EXPECT_NEAR(result.Ba, 80, 0.08);
    EXPECT_NEAR(result.Bc, 190, 0.19);
    EXPECT_GT(evaluations, 0);
    EXPECT_LT(chi, 1e-6);
}

TEST(TafelFit, TheCurveKeepsTheTechniqueAndCellOfItsMeasurement) {
    namespace df = lu::datafiles;
    using C = df::TCellCharacteristics;
    lu::test::TTempProgramFolder folder;
    std::vector<double> e, i;
    for (int k = 0; k <= 40; ++k) {
        e.push_back(-0.2 + 0.01 * k);
        i.push_back(1e-3 * (e.back() - 0.05));
    }
    auto tafelCurve = [&](const std::string& source, const std::string& result) {
        df::TFileVarRec header;
        df::TDataFileRec rec;
        EXPECT_TRUE(df::OpenDataFile(source, header, rec, 0));
        return WriteTafelTraceFile(result, header, rec, 0, 40, 80, 190, 0.034, 50);
    };
    // A measurement with its settings: the curve takes its technique and its cell.
    C cell;
    df::InitCellCharacteristics(cell);
    cell.SetF32(C::oSurface, 2.5f);
    cell.SetU8(C::oSurfaceUnit, 2);
    const std::string source = folder.Root() + "lp.kxr", result = folder.Root() + "lp_tafel.kxp";
    ASSERT_TRUE(WriteResultFileWithCell(source, {df::kVarEwe_V, df::kVarI_mA}, {e, i}, cell,
                                        lu::catalogue::expcode::LP));
    ASSERT_TRUE(tafelCurve(source, result));
    C back;
    int16_t code = 0;
    ASSERT_TRUE(df::LoadCellCharOfFile(result, back, code));
    EXPECT_EQ(code, lu::catalogue::expcode::LP);
    EXPECT_FLOAT_EQ(back.F32(C::oSurface), 2.5f);
    EXPECT_EQ(back.U8(C::oSurfaceUnit), 2);
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenDataFile(result, header, rec, 0));
    EXPECT_EQ(header.NbPoints, 41);

    // A file without settings (a simulation) gives a curve with default settings.
    const std::string plain = folder.Root() + "sim.kxr", plainResult = folder.Root() + "sim_tafel.kxp";
    ASSERT_TRUE(WriteResultFile(plain, {df::kVarEwe_V, df::kVarI_mA}, {e, i}, false));
    ASSERT_TRUE(tafelCurve(plain, plainResult));
    EXPECT_FALSE(df::LoadCellCharOfFile(plainResult, back, code));
}

TEST(TafelFit, TheConstructionOnTwoRangesFindsTheSimulatedCorrosionBack) {
    lu::test::TTempProgramFolder folder;
    const std::string file = folder.Root() + "CorrSim.kxr";
    const TTafelSamples samples = CorrSimSamples(file);
    ASSERT_EQ(samples.size(), 1000u);
    // log|I| (mA) vs. Ewe (V), the ranges found around the minimum.
    lu::graphs::TTraceValueDynArray points;
    for (size_t i = 0; i < samples.size(); ++i)
        points.push_back({samples[i].E, std::log10(std::fabs(samples[i].I)), static_cast<int32_t>(i),
                          static_cast<int32_t>(i)});
    int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    std::string message;
    ASSERT_TRUE(FindTafelRanges(points, true, 1, f1, l1, f2, l2, message)) << message;
    TTafelRangesInput in;
    in.Range1.assign(points.begin() + f1, points.begin() + l1 + 1);
    in.Range2.assign(points.begin() + f2, points.begin() + l2 + 1);
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, in.Header, in.Record));
    in.EweColumn = 1;
    in.CurrentColumn = 2;
    in.ModeColumn = -1;
    TTafelRangesFit fit = FitTafelRanges(in);
    ASSERT_TRUE(fit.Done);
    EXPECT_EQ(fit.Lines, 2);
    EXPECT_NEAR(fit.Ecorr, 120, 5);
    EXPECT_NEAR(fit.Icorr, 34, 10);
    EXPECT_NEAR(fit.Ba, 80, 15);
    EXPECT_NEAR(fit.Bc, 190, 30);
    EXPECT_EQ(fit.First, f1);
    EXPECT_EQ(fit.Last, l2);
    EXPECT_LT(fit.ChiSquare, 1e3) << "over the file's points between the ranges";
    // In mV and µA shown, the same values.
    for (auto* range : {&in.Range1, &in.Range2})
        for (auto& p : *range) {
            p.X *= 1000;
            p.Y += 3;
        }
    in.Volt = 0.001;
    in.MilliAmp = 0.001;
    const TTafelRangesFit shown = FitTafelRanges(in);
    ASSERT_TRUE(shown.Done);
    EXPECT_NEAR(shown.Ecorr, fit.Ecorr, 1e-6);
    EXPECT_NEAR(shown.Icorr, fit.Icorr, 1e-6 * fit.Icorr);
    EXPECT_NEAR(shown.Ba, fit.Ba, 1e-6);

    // Parallel lines draw their lines and nothing else; an empty range nothing at all.
    in.Range2 = in.Range1;
    fit = FitTafelRanges(in);
    EXPECT_EQ(fit.Lines, 2);
    EXPECT_FALSE(fit.Crossed || fit.Done);
    in.Range2.clear();
    EXPECT_EQ(FitTafelRanges(in).Lines, 0);
}

TEST(TafelFit, TheRefinementOfAFileRangeAsksOnceAndGivesItsLines) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    const std::string file = folder.Root() + "CorrSim.kxr";
    const TTafelSamples samples = CorrSimSamples(file);
    TTafelMinimizeInput in;
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, in.Header, in.Record));
    in.EweColumn = 1;
    in.CurrentColumn = 2;
    in.ModeColumn = -1;
    in.FileName = file;
    in.First = 0;
    in.Last = static_cast<int32_t>(samples.size()) - 1;
    in.Start = {100, 20, 100, 150};
    in.Selection = {true, true, true, true};
    in.Ftol = 1e-20;
    in.MaxEvaluations = 1000;
    TTafelQuestions questions;
    TTafelMinimizeRun run;
    ASSERT_TRUE(MinimizeTafelRange(in, questions, run));
    EXPECT_TRUE(boxes.Shown().empty()) << "a wide range that is not linear";
    EXPECT_NEAR(run.Result.Ecorr, 120, 0.12);
    EXPECT_NEAR(run.Result.Bc, 190, 0.19);
    ASSERT_TRUE(run.HasLines && run.Crossed);
    double eMin = samples[0].E, eMax = eMin;
    for (const TTafelSample& s : samples)
        eMin = std::min(eMin, s.E), eMax = std::max(eMax, s.E);
    EXPECT_DOUBLE_EQ(run.X1, eMin);
    EXPECT_DOUBLE_EQ(run.X2, eMax);
    EXPECT_NEAR(run.Construction.Ecorr, 0.120, 1e-3) << "the lines cross at Ecorr (V shown)";
    // Shown as Ewe vs. log|I| with the currents in A, the lines span the samples' log|I| in A.
    in.ReprA = false;
    in.MilliAmp = 1000;
    TTafelMinimizeRun inAmperes;
    ASSERT_TRUE(MinimizeTafelRange(in, questions, inAmperes));
    double logMin = std::numeric_limits<double>::infinity(), logMax = -logMin;
    for (const TTafelSample& s : samples)
        if (const double l = std::log10(std::fabs(s.I) / 1000); std::isfinite(l))
            logMin = std::min(logMin, l), logMax = std::max(logMax, l);
    EXPECT_DOUBLE_EQ(inAmperes.X1, logMin);
    EXPECT_DOUBLE_EQ(inAmperes.X2, logMax);
    in.ReprA = true;
    in.MilliAmp = 1;

    // A range too narrow around Ecorr asks; a No ends the run, the same range is not asked again.
    int32_t minimum = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i].I) < std::fabs(samples[static_cast<size_t>(minimum)].I))
            minimum = static_cast<int32_t>(i);
    in.First = minimum - 20;
    in.Last = minimum + 20;
    boxes.Answer({lu::platform::IDNO});
    EXPECT_FALSE(MinimizeTafelRange(in, questions, run));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], kTafelRangeQuestion);
    boxes.Clear();
    boxes.AllowUnscripted();
    MinimizeTafelRange(in, questions, run);
    for (const std::string& text : boxes.Texts())
        EXPECT_NE(text, kTafelRangeQuestion);
    in.Last = static_cast<int32_t>(samples.size()) + 5;
    EXPECT_FALSE(MinimizeTafelRange(in, questions, run)) << "points outside the file";
}

TEST(TafelFit, MinimizeSurvivesReadingsUnderTheResolutionAndDroppedReadings) {
    // Butler-Volmer currents every 2 mV over Ecorr ± 250 mV (Ecorr between two points): exact with the
    // reading nearest Ecorr at 0, all rounded to 1 µA (three readings of 0 and a few of ±1 µA), and exact
    // with five dropped readings (0) in each Tafel range, where the law gives tens to hundreds of µA.
    constexpr double kEcorr = -250.3, kIcorr = 3, kBa = 70, kBc = 110;
    struct TCase {
        double Resolution; // µA, 0: exact
        bool ZeroNearest;
        bool ZerosInRanges;
        int Zeros;
    };
    for (const TCase& c : {TCase{0, true, false, 1}, TCase{1, false, false, 3}, TCase{0, false, true, 12}}) {
        TTafelSamples samples;
        for (double e = -500; e <= 0; e += 2) {
            const double eta = e - kEcorr;
            double i = kIcorr * (std::pow(10, eta / kBa) - std::pow(10, -eta / kBc)); // µA
            if (c.Resolution > 0) i = std::round(i / c.Resolution) * c.Resolution;
            if (c.ZeroNearest && std::fabs(eta) < 1) i = 0;
            if (c.ZerosInRanges && std::fabs(eta) > 80 && std::fabs(eta) < 200 && samples.size() % 10 == 0)
                i = 0;
            samples.push_back(
                {static_cast<float>(e / 1000), i / 1000, -1, static_cast<int32_t>(samples.size())});
        }
        EXPECT_EQ(
            std::count_if(samples.begin(), samples.end(), [](const TTafelSample& s) { return s.I == 0; }),
            c.Zeros);
        TTafelValues result;
        double chi = 0;
        int32_t evaluations = 0;
        ASSERT_TRUE(MinimizeTafelValues(samples, {-240, 5, 56, 140}, {true, true, true, true}, 1e-20, 1000,
                                        result, chi, evaluations));
        EXPECT_NEAR(result.Ecorr, kEcorr, 1) << c.Resolution;
        EXPECT_NEAR(result.Icorr, kIcorr, 0.02 * kIcorr) << c.Resolution;
        EXPECT_NEAR(result.Ba, kBa, 0.02 * kBa) << c.Resolution;
        EXPECT_NEAR(result.Bc, kBc, 0.02 * kBc) << c.Resolution;
        if (c.Resolution == 0) {
            // The dropped readings are out of the chi-square that Calculate and Minimize share.
            double exact = 1;
            ASSERT_TRUE(TafelChiSquare(samples, kEcorr, kIcorr, kBa, kBc, exact));
            EXPECT_LT(exact, 1e-9);
            double best = 0;
            ASSERT_TRUE(TafelBestIcorr(samples, kEcorr, kBa, kBc, best));
            EXPECT_NEAR(best, kIcorr, 1e-6);
        }
    }
    // The floor is the reading at the first tenth of the nonzero |I| ranked from the smallest.
    TTafelSamples ramp;
    for (int k = 0; k <= 20; ++k)
        ramp.push_back({0.001f * static_cast<float>(k), (k % 2 ? -1e-3 : 1e-3) * k, -1, k});
    EXPECT_DOUBLE_EQ(TafelCurrentFloor(ramp), 3);
    EXPECT_EQ(TafelCurrentFloor({{0.0f, 0.0, -1, 0}}), 0);
}

// Minimize on the noisy curves of TafelNoisyDraw ends at the minimum of the chi-square it shows (scipy's over
// the four values: tafel_minimum_reference.py), whatever ended its simplex: its relative error, its
// evaluations or neither (the page's defaults). Icorr by least squares is the one of the chi-square's own
// weights: with equal weights the page's defaults ended up to 0.13 % above the minimum, and from the starts
// of draws 2 and 6 in a valley of beta a near 2300 mV/decade.
TEST(TafelFit, MinimizeEndsAtTheMinimumOfItsChiSquare) {
    const struct {
        uint32_t Draw;
        double Chi2, Ecorr, Icorr, Ba, Bc;
    } minima[] = {{1, 0.195418704146, -250.252128213, 2.9916002291, 69.9124019486, 110.134557244},
                  {2, 0.174457273107, -250.328164729, 2.98579815561, 69.9823214307, 109.909213367},
                  {3, 0.183594074474, -250.346488931, 2.99660285204, 70.0521032678, 109.952674239},
                  {4, 0.180259390746, -250.241179606, 3.013901992, 70.0369837501, 110.276411163},
                  {5, 0.178218216223, -250.33112304, 3.02966943775, 70.1761384361, 110.341410732},
                  {6, 0.180106415736, -250.423918352, 2.98889371004, 69.9949691991, 109.74360254}};
    const struct {
        double Ftol;
        int32_t Evaluations;
    } stops[] = {{1e-20, 1000}, {1e-3, 1000}, {1e-20, 20}};
    for (const auto& m : minima)
        for (const auto& stop : stops) {
            TTafelSamples samples;
            TTafelValues start, result;
            lu::analysis::test::TafelNoisyDraw(m.Draw, samples, start);
            double chi = 0;
            int32_t evaluations = 0;
            ASSERT_TRUE(MinimizeTafelValues(samples, start, {true, true, true, true}, stop.Ftol,
                                            stop.Evaluations, result, chi, evaluations));
            const std::string where = std::to_string(m.Draw) + " " + std::to_string(stop.Evaluations);
            EXPECT_NEAR(chi, m.Chi2, 1e-6 * m.Chi2) << where;
            EXPECT_NEAR(result.Ecorr, m.Ecorr, 1e-3) << where;
            EXPECT_NEAR(result.Icorr, m.Icorr, 1e-5 * m.Icorr) << where;
            EXPECT_NEAR(result.Ba, m.Ba, 1e-5 * m.Ba) << where;
            EXPECT_NEAR(result.Bc, m.Bc, 1e-5 * m.Bc) << where;
            // The chi-square shown is the one of the values shown.
            double shown = 0;
            ASSERT_TRUE(TafelChiSquare(samples, result.Ecorr, result.Icorr, result.Ba, result.Bc, shown));
            EXPECT_DOUBLE_EQ(chi, shown) << where;
        }
}

// A polarisation curve (Ecorr -200 mV, Icorr 2 µA, beta a 80, beta c 120 mV) every 2 mV from -450 to
// +50 mV on the 100 µA range, whose readings the range holds at ±100 µA wherever the law asks for more
// (24 cathodic and 58 anodic points): the automatic ranges, the construction and Minimize leave the held
// readings out: Minimize finds the curve's values (exact currents, to 0.1 %), the construction the lines of
// numpy's least squares through the measured points of its ranges (tafel_held_reference.py). Read as
// measurements, the held readings gave Icorr +45 % by Minimize, +152 % by the lines. A file without the range
// column (an import, an older layout) gives the same: the runs of equal |I| at the curve's ends are the held
// readings.
TEST(TafelFit, ReadingsHeldAtTheRangeLimitAreNoMeasurements) {
    for (const bool withRange : {true, false}) {
        SCOPED_TRACE(withRange ? "range column" : "no range column");
        constexpr double kEcorr = -200, kIcorr = 2, kBa = 80, kBc = 120;
        constexpr int kRange100uA = 6;
        const TTafelCodeTables tables;
        lu::test::TTempProgramFolder folder;
        std::vector<double> e, i, range;
        int held = 0;
        for (int k = 0; k <= 250; ++k) {
            const double mv = -450 + 2.0 * k, eta = mv - kEcorr;
            const double ua = kIcorr * (std::pow(10, eta / kBa) - std::pow(10, -eta / kBc));
            held += std::fabs(ua) >= 100;
            e.push_back(mv / 1000);
            i.push_back(std::clamp(ua, -100.0, 100.0) / 1000); // mA
            range.push_back(kRange100uA);
        }
        ASSERT_EQ(held, 82);
        const std::string file = folder.Root() + "held.kxr";
        std::vector<int> ids = {lu::datafiles::kVarEwe_V, lu::datafiles::kVarI_mA, lu::datafiles::kVarIRange};
        std::vector<std::vector<double>> columns = {e, i, range};
        if (!withRange) {
            ids.pop_back();
            columns.pop_back();
        }
        ASSERT_TRUE(WriteResultFileWithCell(file, ids, columns, lu::datafiles::TCellCharacteristics{},
                                            lu::catalogue::expcode::LP));
        lu::datafiles::TFileVarRec header;
        lu::datafiles::TDataFileRec rec;
        ASSERT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
        const int rangeColumn = withRange ? 3 : 0;
        ASSERT_EQ(TafelRangeColumn(header, rec), rangeColumn);
        lu::datafiles::TDataFileRec older = rec;
        older.ExpCode = lu::catalogue::expcode::OldLP;
        EXPECT_EQ(TafelRangeColumn(header, older), 0) << "the older techniques number their ranges otherwise";

        lu::graphs::TTraceValueDynArray points;
        for (size_t k = 0; k < e.size(); ++k)
            points.push_back(
                {e[k], std::log10(std::fabs(i[k])), static_cast<int32_t>(k), static_cast<int32_t>(k)});
        const std::vector<bool> atLimit = TafelPointsAtRangeLimit(header, rec, 2, rangeColumn, points);
        ASSERT_EQ(std::count(atLimit.begin(), atLimit.end(), true), held);
        int32_t f1 = 0, l1 = 0, f2 = 0, l2 = 0;
        std::string message;
        ASSERT_TRUE(FindTafelRanges(points, true, 1, f1, l1, f2, l2, message, atLimit)) << message;
        for (int32_t k : {f1, l1, f2, l2})
            EXPECT_FALSE(atLimit[static_cast<size_t>(k)]) << k;
        // Cathodic from -400 mV (200 mV below the minimum) to -280 mV, anodic from -120 mV to -66 mV (the
        // last measurement).
        EXPECT_EQ(f1, 25);
        EXPECT_EQ(l1, 86);
        EXPECT_EQ(f2, 164);
        EXPECT_EQ(l2, 192);

        // The construction on the ranges found, and on two ranges reaching the ends of the curve: the held
        // readings leave them.
        TTafelRangesInput in;
        in.Header = header;
        in.Record = rec;
        in.EweColumn = 1;
        in.CurrentColumn = 2;
        in.ModeColumn = -1;
        in.RangeColumn = rangeColumn;
        in.Range1.assign(points.begin() + f1, points.begin() + l1 + 1);
        in.Range2.assign(points.begin() + f2, points.begin() + l2 + 1);
        const TTafelRangesFit found = FitTafelRanges(in);
        ASSERT_TRUE(found.Done);
        EXPECT_NEAR(found.Ecorr, -199.5106906055249, 1e-6);
        EXPECT_NEAR(found.Icorr, 1.9359291551902593, 1e-8);
        EXPECT_NEAR(found.Ba, 79.00613916445843, 1e-6);
        EXPECT_NEAR(found.Bc, 119.15528630840154, 1e-6);
        in.Range1.assign(points.begin(), points.begin() + l1 + 1);
        in.Range2.assign(points.begin() + f2, points.end());
        const TTafelRangesFit wide = FitTafelRanges(in);
        ASSERT_TRUE(wide.Done);
        EXPECT_EQ(in.Range1.front().DataIndex, 24) << "the held readings left the range";
        EXPECT_EQ(in.Range2.back().DataIndex, 192);
        EXPECT_EQ(in.Range1.size() + in.Range2.size(), 251u - 82u - (164u - 87u));
        EXPECT_NEAR(wide.Ecorr, -199.50257682947537, 1e-6);
        EXPECT_NEAR(wide.Icorr, 1.936387000401544, 1e-8);
        EXPECT_NEAR(wide.Bc, 119.1756390718019, 1e-6);

        // Minimize over the whole file.
        lu::test::TScriptedMessageBoxes boxes;
        TTafelMinimizeInput run;
        run.Header = header;
        run.Record = rec;
        run.EweColumn = 1;
        run.CurrentColumn = 2;
        run.ModeColumn = -1;
        run.RangeColumn = rangeColumn;
        run.FileName = file;
        run.First = 0;
        run.Last = 250;
        run.Start = {-180, 4, 60, 150};
        run.Selection = {true, true, true, true};
        run.Ftol = 1e-20;
        run.MaxEvaluations = 1000;
        TTafelQuestions questions;
        TTafelMinimizeRun result;
        ASSERT_TRUE(MinimizeTafelRange(run, questions, result));
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_NEAR(result.Result.Ecorr, kEcorr, 0.2);
        EXPECT_NEAR(result.Result.Icorr, kIcorr, 1e-3 * kIcorr);
        EXPECT_NEAR(result.Result.Ba, kBa, 1e-3 * kBa);
        EXPECT_NEAR(result.Result.Bc, kBc, 1e-3 * kBc);
    }
}

TEST(TafelFit, AReadingIsAtItsRangeLimitAtTheFullScaleOfItsRange) {
    const TTafelCodeTables tables;
    struct TLimitCase {
        double CurrentMa, Range;
        bool AtLimit;
    };
    for (const TLimitCase& c :
         {TLimitCase{0.1, 6, true}, TLimitCase{-0.1, 6, true}, TLimitCase{static_cast<float>(0.1), 6, true},
          TLimitCase{0.0999, 6, false}, TLimitCase{0.1, 7, false}, TLimitCase{1000, 10, true},
          TLimitCase{1e-7, 0, true}, TLimitCase{0.1, 12, false}, TLimitCase{0.1, 11, false},
          TLimitCase{0.1, -1, false}, TLimitCase{0.1, 6.5, false}, TLimitCase{0.1, 1e30, false},
          TLimitCase{std::nan(""), 6, false}})
        EXPECT_EQ(TafelReadingAtRangeLimit(c.CurrentMa, c.Range), c.AtLimit) << c.CurrentMa << " " << c.Range;
}

TEST(TafelFit, TheDataSpanOfTwoRangesTakesEveryEndFromPointZeroOn) {
    struct TSpanCase {
        int32_t A, B, C, D; // the ends of the two ranges; -1: no second range
        int32_t First, Last;
    };
    for (const TSpanCase& c :
         {TSpanCase{5, 10, -1, -1, 5, 10}, TSpanCase{10, 5, -1, -1, 5, 10}, TSpanCase{5, 10, 0, 3, 0, 10},
          TSpanCase{3, 10, 0, -1, 0, 10}, TSpanCase{5, 10, 12, 20, 5, 20}, TSpanCase{0, 4, 8, 2, 0, 8},
          TSpanCase{5, 10, 7, 8, 5, 10}, TSpanCase{0, 0, 0, 0, 0, 0}}) {
        int32_t first = -7, last = -7;
        TafelDataSpan(c.A, c.B, c.C, c.D, first, last);
        EXPECT_EQ(first, c.First) << c.A << " " << c.B << " " << c.C << " " << c.D;
        EXPECT_EQ(last, c.Last) << c.A << " " << c.B << " " << c.C << " " << c.D;
    }
}

// A run of equal |I| at an end is held only when it is three readings or more and the largest of the
// curve: two equal readings, a run below a larger reading and a run of zeros are readings.
TEST(TafelFit, AHeldRunIsThreeEqualLargestReadingsAtAnEnd) {
    struct TCase {
        std::vector<double> Currents;
        std::vector<bool> Held;
    };
    for (const TCase& c :
         {TCase{{-0.1, -0.1, -0.1, -0.05, 0.001, 0.05, 0.1, 0.1, 0.1, 0.1},
                {true, true, true, false, false, false, true, true, true, true}},
          TCase{{-0.1, -0.1, -0.05, 0.001, 0.05, 0.08}, {false, false, false, false, false, false}},
          TCase{{-0.05, -0.05, -0.05, 0.001, 0.08}, {false, false, false, false, false}},
          TCase{{0, 0, 0, 0}, {false, false, false, false}}, TCase{{}, {}}}) {
        EXPECT_EQ(TafelHeldEndRuns(c.Currents), c.Held) << ::testing::PrintToString(c.Currents);
    }
}
