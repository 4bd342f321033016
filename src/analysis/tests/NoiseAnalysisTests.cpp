/*
 * Tests the noise analysis on two levels. AnalyseNoise gets records made in memory from a fixed
 * seed, so sigmas, Rn, frequencies and trends can be compared between methods. PlanNoiseAnalysis
 * and RunNoiseAnalysis work on a processed file in a temporary folder: the file is opened, a plan
 * is made from its header and the settings, and the run takes its points from a hook or from a
 * marked range. The hooks also record what was asked and analysed, and can end the run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "NoiseTestFile.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "analysis/FourierTool.h"
#include "analysis/NoiseAnalysis.h"
#include "analysis/NoiseAnalysisRun.h"
#include "analysis/ResultFiles.h"
#include "numerics/VrRandom.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "platform/MessageBoxService.h"

using namespace lu::analysis;
using lu::analysis::TENASettings;

namespace {

// K regularly sampled points (0.1 s) of noisy Ewe and current (mA) on a slow drift.
TNoiseInput NoisyRecord(int k, double drift = 0) {
    // The seed is fixed, so two calls with the same arguments give the same record and the results
    // of two methods can be compared.
    lu::numerics::TRandomGenerator g(5);
    TNoiseInput in;
    for (int i = 0; i < k; ++i) {
        in.Time.push_back(static_cast<float>(0.1 * i));
        // The noise spans 0.002 V of Ewe and 0.0004 mA of current. A drift moves the two signals
        // in opposite directions: at 1e-4 per point, 200 points raise Ewe by 0.0199 V, about ten
        // times its noise.
        in.Ewe.push_back(static_cast<float>(-0.25 + 0.002 * (g.Next() - 0.5) + drift * i));
        in.I.push_back(static_cast<float>(0.01 + 0.0004 * (g.Next() - 0.5) - drift * i));
    }
    return in;
}

TENASettings NoiseMethod(int method) {
    TENASettings s;
    s.Method = method;
    return s;
}

namespace df = lu::datafiles;

// The noise record of the tests written as a processed file.
std::string NoiseCycledFile(const std::string& folder) {
    const std::string file = folder + "noise.kxp";
    EXPECT_TRUE(WriteTitledResultFile(file, lu::analysis::test::kNoiseRecordVars, {},
                                      lu::analysis::test::NoiseRecordColumns()));
    return file;
}

// Points (data index = trace index) first..last of the file.
lu::graphs::TTraceValueDynArray NoisePoints(int32_t first, int32_t last) {
    // Y stays 0, so a run has to get the signals from the file through the indices. Point i lies
    // at 0.1 * i, as in the record's time column.
    lu::graphs::TTraceValueDynArray points;
    for (int32_t i = first; i <= last; ++i)
        points.push_back({0.1 * i, 0, i, i});
    return points;
}

// Gives -1 for a file that cannot be opened, so a missing result file is not taken for an empty
// one.
int32_t NoiseFilePoints(const std::string& file) {
    df::TFileVarRec header;
    df::TDataFileRec rec;
    return df::OpenFileData(file, header, rec) ? header.NbPoints : -1;
}

} // namespace

TEST(NoiseAnalysis, PsdWithDftOnARectangleWindowFollowsParseval) {
    const int k = 400;
    TNoiseInput a = NoisyRecord(k), b = NoisyRecord(k);
    const TNoiseResult sd = AnalyseNoise(a, NoiseMethod(kNoiseStdDev));
    const TNoiseResult psd = AnalyseNoise(b, NoiseMethod(kNoisePsdDft));
    // The standard deviation divides by k - 1, the power summed over the spectrum by k, so the
    // sigmas differ by sqrt(399 / 400), about 0.99875. The factor cancels in Rn, the quotient of
    // the two sigmas, which is compared without it.
    const double shrink = std::sqrt((k - 1.0) / k);
    EXPECT_NEAR(psd.SigmaEwe, sd.SigmaEwe * shrink, 1e-6);
    EXPECT_NEAR(psd.SigmaI, sd.SigmaI * shrink, 1e-6);
    EXPECT_NEAR(psd.Rn, sd.Rn, 1e-5 * sd.Rn) << "32-bit samples";
    EXPECT_NEAR(sd.MeanEwe, -0.25, 1e-3);
    EXPECT_NEAR(sd.MeanI, 0.01, 1e-3);
    EXPECT_EQ(psd.Half, k / 2);
    EXPECT_NEAR(psd.Freq[1], 1 / (0.1 * k), 1e-4);
    // An odd count transforms one point fewer.
    TNoiseInput odd = NoisyRecord(k + 1);
    EXPECT_EQ(AnalyseNoise(odd, NoiseMethod(kNoisePsdDft)).Half, k / 2);
}

TEST(NoiseAnalysis, ElevenPointsAreTheFewestAndMemWritesHalfItsSpectrum) {
    TNoiseInput ten = NoisyRecord(10), eleven = NoisyRecord(11), many = NoisyRecord(300);
    try {
        AnalyseNoise(ten, NoiseMethod(kNoiseStdDev));
        // Reached when the call does not throw; without it the test would pass then.
        ADD_FAILURE();
    } catch (const TSpectrumError& e) {
        EXPECT_STREQ(e.what(), "The number of selected points must be greater then 10 !");
    }
    EXPECT_GT(AnalyseNoise(eleven, NoiseMethod(kNoiseStdDev)).Rn, 0);
    const TNoiseResult mem = AnalyseNoise(many, NoiseMethod(kNoisePsdMem));
    EXPECT_EQ(mem.Half, 128);
    // Stops on a wrong size, since back() of an empty vector is undefined. Samples 0.1 s apart
    // give a Nyquist frequency of 1 / (2 * 0.1) = 5 Hz.
    ASSERT_EQ(mem.Freq.size(), 256u);
    EXPECT_NEAR(mem.Freq.back(), 5.0, 1e-3) << "up to the Nyquist frequency";
    EXPECT_GT(mem.SigmaEwe, 0);
    EXPECT_GT(mem.SigmaI, 0);
}

TEST(NoiseAnalysis, TrendRemovalLeavesTheResidualsAndTheirAverages) {
    TNoiseInput plain = NoisyRecord(200), drifting = NoisyRecord(200, 1e-4);
    const TNoiseResult base = AnalyseNoise(plain, NoiseMethod(kNoiseStdDev));
    TENASettings s = NoiseMethod(kNoiseStdDev);
    s.EweTrendCorr = kNoiseTrendLinear;
    // The current drifts in a straight line too, so the parabola has to take off a plain slope
    // with almost no square term.
    s.ITrendCorr = kNoiseTrendParabola;
    const TNoiseResult r = AnalyseNoise(drifting, s);
    EXPECT_TRUE(r.EweDetrended);
    EXPECT_TRUE(r.IDetrended);
    EXPECT_NEAR(r.MeanEwe, 0, 1e-6) << "the averages of the detrended signals";
    EXPECT_NEAR(r.MeanI, 0, 1e-6);
    // What remains is the noise of the undrifted record, which has the same seed. The fitted line
    // takes up a little of the noise as well, hence the 5 %.
    EXPECT_NEAR(r.SigmaEwe, base.SigmaEwe, 0.05 * base.SigmaEwe);
    ASSERT_EQ(r.EweTrend.size(), 200u);
    EXPECT_NEAR(r.EweTrend[199] - r.EweTrend[0], 199 * 1e-4, 5e-4);
    std::vector<float> t{0, 1}, v{1, 2}, trend;
    EXPECT_FALSE(DetrendSeries(kNoiseTrendNone, t, v, trend));
    EXPECT_EQ(v[1], 2);
}

TEST(NoiseAnalysis, EveryCycleIsAnalysedOnItsMeasuredPointsIntoTheResultFiles) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    const std::string file = NoiseCycledFile(folder.Root());
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenFileData(file, header, rec));
    TENASettings s = NoiseMethod(kNoisePsdDft);
    s.SelCycles = 1;
    s.EweTrendCorr = kNoiseTrendLinear;
    std::string error;
    const std::optional<TNoisePlan> plan = PlanNoiseAnalysis(header, rec, s, error);
    ASSERT_TRUE(plan) << error;
    EXPECT_TRUE(plan->AllCycles);
    EXPECT_EQ(plan->FirstCycle, 1);
    EXPECT_EQ(plan->LastCycle, 3);
    EXPECT_EQ(plan->CurrentVar, df::kVarI_mA);
    EXPECT_EQ(plan->PsdFile, folder.Root() + "noise_ena_psd.kxp");

    std::vector<int32_t> asked, analysed, percents;
    std::vector<size_t> used;
    TNoiseRunHooks hooks;
    // The run asks for the points of a cycle by its number. Cycle 2 gets an empty array, which has
    // to be passed over without ending the run.
    hooks.CyclePoints = [&](int32_t n) {
        asked.push_back(n);
        return n == 1 ? NoisePoints(0, 29) : n == 3 ? NoisePoints(30, 59) : lu::graphs::TTraceValueDynArray{};
    };
    hooks.BlockDone = [&](const TNoiseBlock& block) {
        analysed.push_back(block.Cycle);
        used.push_back(block.Used.size());
        EXPECT_TRUE(block.FitWritten && block.PsdWritten && block.ResWritten);
        EXPECT_GT(block.Result.Rn, 0);
        return true;
    };
    // The measured points of cycle 3 have gaps, so their times are uneven and the DFT run asks
    // before it goes on. The answer must be ready before the run starts.
    boxes.Answer({lu::platform::IDYES});
    const TNoiseRun run =
        RunNoiseAnalysis(*plan, header, rec, s, {}, false, hooks, [&](int32_t, int32_t percent) {
            percents.push_back(percent);
            return true;
        });
    EXPECT_EQ(run.End, ENoiseRunEnd::Done) << run.Error;
    EXPECT_EQ(run.Blocks, 2);
    EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(analysed, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(used, (std::vector<size_t>{20, 21})) << "the measured points, as the trend file holds them";
    // Progress follows the cycle number: 1 * 100 / 3 = 33 and 3 * 100 / 3 = 100. The empty cycle 2
    // reports no 66 in between.
    EXPECT_EQ(percents, (std::vector<int32_t>{33, 100}));
    ASSERT_EQ(boxes.Shown().size(), 1u) << "asked once over the cycles";
    EXPECT_EQ(boxes.Shown()[0].Text.rfind("Warning : time intervals are not regular :", 0), 0u);
    EXPECT_EQ(NoiseFilePoints(plan->ResFile), 2);
    // Cycle 3 has 21 measured points, an odd count, so 20 of them are transformed and it adds 10
    // lines like cycle 1.
    EXPECT_EQ(NoiseFilePoints(plan->PsdFile), 10 + 10) << "half of each cycle's transform (20 points each)";
    EXPECT_EQ(NoiseFilePoints(plan->FitFile), 20 + 21) << "the trend at each measured point";

    // A No to the question ends the run quietly; an end asked by the hooks or the progress too.
    boxes.Answer({lu::platform::IDNO});
    // The hooks still append to the vectors above, so what the first run recorded is checked
    // before this one.
    EXPECT_EQ(RunNoiseAnalysis(*plan, header, rec, s, {}, false, hooks, {}).End, ENoiseRunEnd::Ended);
    boxes.Clear();
    s.Method = kNoiseStdDev;
    // The block counts although this hook ends the run, because it was analysed before the hook
    // was called.
    hooks.BlockDone = [](const TNoiseBlock&) { return false; };
    TNoiseRun ended = RunNoiseAnalysis(*plan, header, rec, s, {}, false, hooks, {});
    EXPECT_EQ(ended.End, ENoiseRunEnd::Ended);
    EXPECT_EQ(ended.Blocks, 1);
    hooks.BlockDone = nullptr;
    ended = RunNoiseAnalysis(*plan, header, rec, s, {}, false, hooks, [](int32_t, int32_t) { return false; });
    EXPECT_EQ(ended.Blocks, 1);
    EXPECT_EQ(ended.End, ENoiseRunEnd::Ended);
}

TEST(NoiseAnalysis, TheMarkedPointsNeedElevenMeasuredOnesAndAFileWithItsSignals) {
    lu::test::TTempProgramFolder folder;
    const std::string file = NoiseCycledFile(folder.Root());
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenFileData(file, header, rec));
    const TENASettings s = NoiseMethod(kNoiseStdDev);
    std::string error;
    const std::optional<TNoisePlan> plan = PlanNoiseAnalysis(header, rec, s, error);
    ASSERT_TRUE(plan) << error;
    EXPECT_FALSE(plan->AllCycles) << "the current cycle";
    // Cycle 3 from its first point: 10 measured points among 14 are refused, 11 among 15 analysed.
    TNoiseRunHooks hooks;
    std::vector<TNoiseBlock> blocks;
    hooks.BlockDone = [&](const TNoiseBlock& block) {
        blocks.push_back(block);
        return true;
    };
    // Points 30 to 43 are 0 to 13 within the cycle. Without 3, 6, 9 and 12 ten of them are
    // measured, and point 44 brings the eleventh.
    TNoiseRun run = RunNoiseAnalysis(*plan, header, rec, s, {NoisePoints(30, 43), 3}, false, hooks, {});
    EXPECT_EQ(run.End, ENoiseRunEnd::Refused);
    EXPECT_EQ(run.Error, "The number of selected points must be greater then 10 !");
    run = RunNoiseAnalysis(*plan, header, rec, s, {NoisePoints(30, 44), 3}, false, hooks, {});
    EXPECT_EQ(run.End, ENoiseRunEnd::Done) << run.Error;
    // One block after two runs: the refused run did not reach the hook.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Cycle, 3);
    EXPECT_EQ(blocks[0].Used.size(), 11u) << "the measured points";
    EXPECT_EQ(blocks[0].Used.back().DataIndex, 44);
    EXPECT_FALSE(blocks[0].FitWritten || blocks[0].PsdWritten || blocks[0].ResWritten);
    // The file ends at point 59, so a mark that goes on to 70 fails at the first index beyond it.
    run = RunNoiseAnalysis(*plan, header, rec, s, {NoisePoints(50, 70), -1}, false, hooks, {});
    EXPECT_EQ(run.End, ENoiseRunEnd::Refused);
    EXPECT_EQ(run.Error, "Cannot read point 60 mode !");

    // Files without one of the signals.
    const std::vector<std::pair<std::vector<int>, std::string>> lacking{
        {{df::kVarTime_s, df::kVarI_mA}, "Do not find Ewe variable into input file !"},
        {{df::kVarTime_s, df::kVarEwe_V}, "Do not find I variable into input file !"},
        {{df::kVarEwe_V, df::kVarMeanI_mA}, "Do not find time variable into input file !"},
    };
    for (const auto& [vars, text] : lacking) {
        // The same name is written anew for each case and header and rec are refilled from it, so
        // the runs on the noise file have to come first.
        const std::string name = folder.Root() + "lacking.kxp";
        ASSERT_TRUE(WriteTitledResultFile(name, vars, {}, {{1, 2}, {3, 4}}));
        ASSERT_TRUE(df::OpenFileData(name, header, rec));
        EXPECT_FALSE(PlanNoiseAnalysis(header, rec, s, error));
        EXPECT_EQ(error, text);
    }
}

TEST(NoiseAnalysis, TheAllCyclesLoopOfADamagedCycleRangeIsBoundedByThePointCount) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    // The last point's cycle number is damaged: 2e9 cycles for 60 points.
    std::vector<std::vector<double>> columns = lu::analysis::test::NoiseRecordColumns();
    // Column 4 is the cycle number. 2e9 still fits a 32-bit integer, so the number reads as valid
    // and the plan itself has to bound the range.
    columns[4].back() = 2e9;
    const std::string file = folder.Root() + "damaged.kxp";
    ASSERT_TRUE(WriteTitledResultFile(file, lu::analysis::test::kNoiseRecordVars, {}, columns));
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenFileData(file, header, rec));
    TENASettings s = NoiseMethod(kNoiseStdDev);
    s.SelCycles = 1;
    std::string error;
    const std::optional<TNoisePlan> plan = PlanNoiseAnalysis(header, rec, s, error);
    ASSERT_TRUE(plan) << error;
    EXPECT_TRUE(plan->AllCycles);
    EXPECT_EQ(plan->FirstCycle, 1);
    EXPECT_EQ(plan->LastCycle, 60) << "no more cycles than points";
    int32_t asked = 0, last = 0;
    TNoiseRunHooks hooks;
    // Counts the questions and keeps the last number: 60 and 60 together mean that the loop went
    // up to the bound and stopped there.
    hooks.CyclePoints = [&](int32_t n) {
        ++asked;
        last = n;
        return n == 1 ? NoisePoints(0, 29) : lu::graphs::TTraceValueDynArray{};
    };
    const TNoiseRun run = RunNoiseAnalysis(*plan, header, rec, s, {}, false, hooks, {});
    EXPECT_EQ(run.End, ENoiseRunEnd::Done) << run.Error;
    EXPECT_EQ(asked, 60);
    EXPECT_EQ(last, 60);
    EXPECT_EQ(run.Blocks, 1);
}
