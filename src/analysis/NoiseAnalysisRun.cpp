/*
 * Takes a data file through the noise analysis in two steps. PlanNoiseAnalysis finds the columns,
 * chooses between the marked points and a cycle-by-cycle run, and settles the result file names.
 * RunNoiseAnalysis then follows that plan block by block: it takes the points, reads their values
 * with NoiseReadBlock, checks the time steps if a spectrum is wanted, calls AnalyseNoise, and
 * hands the result to TNoiseFiles::Write and the BlockDone hook. One TNoiseFiles lives for the
 * whole run and gathers the rows of successive blocks. Exceptions become a Refused end with their
 * text; a hook, check or progress call that says no gives Ended.
 */
#include "analysis/NoiseAnalysisRun.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "analysis/FourierTool.h"
#include "analysis/ResultFiles.h"
#include "analysis/ToolSupport.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarIds.h"

namespace lu::analysis {

namespace {

constexpr int16_t kNoiseZraExpCode = 18;
// The two low bits of the mode byte are compared with 2: a byte of 6 gives 6 & 3 = 2 and is kept,
// a byte of 5 gives 1 and is skipped.
constexpr uint8_t kNoiseModeMask = 3, kNoiseModeMeasured = 2;
constexpr uint8_t kNoiseCyclesAll = 1;

// The columns of a result file grown block after block (rewritten whole, so its count always matches).
struct TNoiseColumns {
    // Columns[i] holds the values of Vars[i], so a row must add one value to every column.
    std::vector<int> Vars;
    std::vector<std::vector<double>> Columns;
    void Reset(const std::vector<int>& vars) {
        Vars = vars;
        Columns.assign(vars.size(), {});
    }
};

// The measured points of the block read from the file, and those points (the ones used).
TNoiseInput NoiseReadBlock(const TNoisePlan& plan, datafiles::TFileVarRec& header,
                           datafiles::TDataFileRec& rec, const graphs::TTraceValueDynArray& points,
                           graphs::TTraceValueDynArray& used) {
    TNoiseInput in;
    used.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        // The trace point supplies just the record number; the values are read from the file, not
        // taken from the plotted X and Y.
        const int32_t index = points[i].DataIndex;
        if (plan.HasMode) {
            uint8_t mode = 0;
            if (!datafiles::GetPointByte(index, plan.ModeColumn, header, rec, mode))
                throw TSpectrumError("Cannot read point " + std::to_string(index) + " mode !");
            if ((mode & kNoiseModeMask) != kNoiseModeMeasured) continue;
        }
        float e = 0;
        double c = 0, t = 0;
        if (!datafiles::GetPointSingle(index, plan.EweColumn, header, rec, e))
            throw TSpectrumError("Cannot read point " + std::to_string(index) + " Ewe !");
        if (!datafiles::GetPointValue(index, plan.CurrentColumn, header, rec, c))
            throw TSpectrumError("Cannot read point " + std::to_string(index) + " current !");
        if (!datafiles::GetPointValue(index, plan.TimeColumn, header, rec, t))
            throw TSpectrumError("Cannot read point " + std::to_string(index) + " time !");
        // Times are kept from the block's first point: a record days into a run sampled every 0.1 s would
        // lose its regular intervals in 32-bit times.
        if (in.Time.empty()) in.TimeOrigin = t;
        in.Ewe.push_back(e);
        in.I.push_back(static_cast<float>(c));
        in.Time.push_back(static_cast<float>(t - in.TimeOrigin));
        // Grows in step with the three series, so used[i] is the point behind in.Ewe[i].
        used.push_back(points[i]);
    }
    return in;
}

// The three result files of the run, grown block after block.
struct TNoiseFiles {
    TNoiseColumns Fit, Psd, Res;

    void Write(const TNoisePlan& plan, const std::vector<float>& times, double origin, bool first,
               TNoiseBlock& block) {
        const TNoiseResult& r = block.Result;
        const int32_t n = block.Cycle;
        if (r.EweDetrended || r.IDetrended) {
            std::vector<int> vars{datafiles::kVarTime_s};
            if (r.EweDetrended) vars.push_back(datafiles::kVarEwe_V);
            if (r.IDetrended) vars.push_back(plan.CurrentVar);
            if (plan.AllCycles) vars.push_back(datafiles::kVarCycleNumber);
            // The columns depend on which signals were detrended, so a block with another set
            // starts the table again. This also starts it when the first detrended block is not
            // the first of the run, as Vars is then still empty.
            if (first || Fit.Vars != vars) Fit.Reset(vars);
            for (size_t i = 0; i < times.size(); ++i) {
                // k steps through the columns in the order in which vars was built above; the two
                // sequences of conditions must stay alike.
                size_t k = 0;
                // Adding the origin in double precision gives back the file's own time.
                Fit.Columns[k++].push_back(origin + times[i]);
                if (r.EweDetrended) Fit.Columns[k++].push_back(r.EweTrend[i]);
                if (r.IDetrended) Fit.Columns[k++].push_back(r.ITrend[i]);
                if (plan.AllCycles) Fit.Columns[k++].push_back(n);
            }
            block.FitWritten = WriteTitledResultFile(plan.FitFile, Fit.Vars, {}, Fit.Columns);
        }
        // Half stays 0 for the standard deviation method, which therefore writes no spectrum file.
        if (r.Half > 0) {
            std::vector<int> vars{datafiles::kVarFreq_Hz, datafiles::kVarAbsEwe_V, datafiles::kVarAbsI_A};
            if (plan.AllCycles) vars.push_back(datafiles::kVarCycleNumber);
            if (first) Psd.Reset(vars);
            for (int32_t i = 0; i < r.Half; ++i) {
                const auto k = static_cast<size_t>(i);
                Psd.Columns[0].push_back(r.Freq[k]);
                Psd.Columns[1].push_back(r.EwePsd[k]);
                Psd.Columns[2].push_back(r.IPsd[k]);
                if (plan.AllCycles) Psd.Columns[3].push_back(n);
            }
            block.PsdWritten = WriteTitledResultFile(plan.PsdFile, Psd.Vars, {}, Psd.Columns);
        }
        if (plan.AllCycles) {
            if (first)
                Res.Reset({datafiles::kVarCustom01, datafiles::kVarCustom01 + 1, datafiles::kVarCustom01 + 2,
                           datafiles::kVarCustom01 + 3, datafiles::kVarCustom01 + 4,
                           datafiles::kVarCycleNumber});
            // The mean current is still in mA and is scaled here (2.5 mA becomes 0.0025 A),
            // whereas SigmaI is already in A. The order must match the variables and the titles.
            const double values[] = {r.MeanEwe, r.MeanI * 0.001, r.SigmaEwe, r.SigmaI, r.Rn, double(n)};
            for (size_t k = 0; k < Res.Columns.size(); ++k)
                Res.Columns[k].push_back(values[k]);
            block.ResWritten = WriteTitledResultFile(
                plan.ResFile, Res.Vars, {"<Ewe>/V", "<I>/A", "StdDev(Ewe)/V", "StdDev(I)/A", "Rn/Ohm"},
                Res.Columns);
        }
    }
};

} // namespace

std::optional<TNoisePlan> PlanNoiseAnalysis(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                                            const TENASettings& settings, std::string& error) {
    TNoisePlan plan;
    auto refuse = [&error](const char* text) {
        error = text;
        return std::nullopt;
    };
    if (!datafiles::FindVarPosition(header, datafiles::kVarEwe_V, plan.EweColumn))
        return refuse("Do not find Ewe variable into input file !");
    // The mean current is preferred, the plain current being the fallback. CurrentVar remembers
    // the choice, because it also names the current's trend column.
    plan.CurrentVar = datafiles::kVarMeanI_mA;
    if (!datafiles::FindVarPosition(header, plan.CurrentVar, plan.CurrentColumn)) {
        plan.CurrentVar = datafiles::kVarI_mA;
        if (!datafiles::FindVarPosition(header, plan.CurrentVar, plan.CurrentColumn))
            return refuse("Do not find I variable into input file !");
    }
    plan.HasMode = datafiles::FindVarPosition(header, datafiles::kVarMode, plan.ModeColumn);
    int16_t expCode = 0;
    // A missing mode column is accepted except for this experiment code, where measured points
    // could not be told from the others.
    if (!plan.HasMode && datafiles::ReadFileTechID(rec.FileName, expCode) && expCode == kNoiseZraExpCode)
        return refuse("Do not find mode variable into input file !");
    if (!datafiles::FindVarPosition(header, datafiles::kVarTime_s, plan.TimeColumn))
        return refuse("Do not find time variable into input file !");
    int cycleColumn = 0;
    const bool hasCycles = datafiles::FindVarPosition(header, datafiles::kVarCycleNumber, cycleColumn);
    // The conditions are tested in order, so the cycle range is looked up just when cycles are
    // wanted and the file has the column. If one fails, the plan falls back to the marked points.
    plan.AllCycles = settings.SelCycles == kNoiseCyclesAll && hasCycles &&
                     datafiles::GetCycleRange(header, rec, plan.FirstCycle, plan.LastCycle) >= 0 &&
                     plan.LastCycle >= plan.FirstCycle;
    if (plan.AllCycles)
        plan.LastCycle = BoundedLastCycle(plan.FirstCycle, plan.LastCycle, header.NbPoints);
    else
        plan.FirstCycle = plan.LastCycle = -1;
    plan.DataFile = datafiles::GetFileOrigName(rec);
    plan.FitFile = MakeSuffixedFileName(plan.DataFile, "_ena_fit");
    plan.PsdFile = MakeSuffixedFileName(plan.DataFile, "_ena_psd");
    plan.ResFile = MakeSuffixedFileName(plan.DataFile, "_ena_res");
    // A file that already bears a result's name (a result analysed again) would be replaced by it, and
    // the trend traces looked for by that name would be the file's own.
    for (const std::string* result : {&plan.FitFile, &plan.PsdFile, &plan.ResFile})
        if (ResultReplacesSource(*result, {plan.DataFile, rec.FileName})) {
            error = "cannot process " + std::filesystem::path(*result).filename().string() + " file !";
            return std::nullopt;
        }
    return plan;
}

TNoiseRun RunNoiseAnalysis(const TNoisePlan& plan, datafiles::TFileVarRec& header,
                           datafiles::TDataFileRec& rec, const TENASettings& settings,
                           const TNoiseMarked& marked, bool automatic, const TNoiseRunHooks& hooks,
                           const TProgressCallback& progress) {
    TNoiseRun run;
    // Kept outside the loop so that the interval check remembers from block to block whether it
    // has already asked.
    bool warned = false;
    TNoiseFiles files;
    // Counted in 64 bits, as the difference of two 32-bit cycle numbers may not fit in 32.
    const int64_t cycles = plan.AllCycles ? int64_t{plan.LastCycle} - plan.FirstCycle + 1 : 1;
    try {
        // The loop has no condition of its own: it leaves by break or return, and n is compared
        // with LastCycle before it is raised, so it cannot step past the largest 32-bit number.
        for (int32_t n = plan.AllCycles ? plan.FirstCycle : marked.Cycle;; ++n) {
            graphs::TTraceValueDynArray taken;
            if (plan.AllCycles) {
                std::optional<graphs::TTraceValueDynArray> shown =
                    hooks.CyclePoints ? hooks.CyclePoints(n) : std::nullopt;
                if (!shown) {
                    run.End = ENoiseRunEnd::Ended;
                    return run;
                }
                taken = std::move(*shown);
                if (taken.empty()) { // a cycle number without points is passed over
                    // The test is needed here too, since continue skips the one at the foot of the
                    // loop and an empty last cycle would let n run on.
                    if (n >= plan.LastCycle) break;
                    continue;
                }
            }
            const graphs::TTraceValueDynArray& points = plan.AllCycles ? taken : marked.Points;
            TNoiseBlock block;
            block.Cycle = n;
            TNoiseInput in = NoiseReadBlock(plan, header, rec, points, block.Used);
            // Tested before the interval check, so that nobody is asked about the times of a block
            // that is then refused.
            if (in.Ewe.size() <= 10)
                throw TSpectrumError("The number of selected points must be greater then 10 !");
            // A standard deviation does not depend on the spacing of the samples, so the check is
            // left to the spectrum methods.
            if ((settings.Method == kNoisePsdDft || settings.Method == kNoisePsdMem) &&
                !CheckRegularIntervals(in.Time, static_cast<int32_t>(in.Time.size()), true, warned, "s",
                                       "time", automatic)) {
                run.End = ENoiseRunEnd::Ended;
                return run;
            }
            const std::vector<float> times = in.Time;
            block.Result = AnalyseNoise(in, settings);
            // The first analysed block starts the tables, which need not be the first cycle, as
            // empty cycles may come before it.
            files.Write(plan, times, in.TimeOrigin, run.Blocks == 0, block);
            ++run.Blocks;
            // The block is already written and counted when the hook hears of it, so a false from
            // it loses no result.
            if (hooks.BlockDone && !hooks.BlockDone(block)) {
                run.End = ENoiseRunEnd::Ended;
                return run;
            }
            if (!plan.AllCycles || n >= plan.LastCycle) break;
            // After cycle 4 of cycles 3 to 6 this gives (4 - 3 + 1) * 100 / 4 = 50. The last block
            // has left the loop by now, and its 100 is sent below with the answer ignored.
            if (progress &&
                !progress(0, static_cast<int32_t>((int64_t{n} - plan.FirstCycle + 1) * 100 / cycles))) {
                run.End = ENoiseRunEnd::Ended;
                return run;
            }
        }
        if (progress) progress(0, 100);
        return run;
    } catch (const std::exception& e) {
        // Blocks keeps its count and the files of earlier blocks stay on disk; the failure ends
        // the run without undoing them.
        run.End = ENoiseRunEnd::Refused;
        run.Error = e.what();
        return run;
    }
}

} // namespace lu::analysis
