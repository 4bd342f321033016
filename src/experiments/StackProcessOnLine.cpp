/*
 * Completes the slave files of a stack experiment from the master's file, in short passes under a
 * millisecond budget. ProcessFilesOnLine shares the budget among the slave files and hands each to
 * the scan pass, which copies cycle numbers, or to the impedance pass, which fills in stack
 * currents and corrects two impedances. Both passes open their files through RunPass and advance
 * indexes kept by the experiment, so a later call resumes where the last one stopped. A failure
 * inside a pass is thrown, logged and ends the work on that file alone. ArmStackMaxTimes limits
 * the drawing of these files, and the passes raise the limit as points are completed.
 */
#include "experiments/StackProcessOnLine.h"
#include "experiments/Services.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>

#include "datafiles/Recording.h"
#include "experiments/LuExperiment.h"
#include "foundation/LuException.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::experiments {

namespace expcode = catalogue::expcode;

namespace {

constexpr const char* kStackProcessOnLineClass = "TStackProcessOnLine";

int64_t Now() {
    if (const auto clock = ExperimentsServices().StackClock.Get()) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TStackFailure {
    int32_t Code;
    std::string Text;
};

// An empty text stands for the standard text of the code, so Raise(seWriteData) logs "write data
// failed !".
[[noreturn]] void Raise(int32_t code, std::string text = {}) {
    throw TStackFailure{code, text.empty() ? StackErrorText(code) : std::move(text)};
}

// A point of the pair that cannot be read: the slave point and count, the master point and count.
[[noreturn]] void RaiseGetData(int32_t slavePoint, int32_t slaveCount, int32_t masterPoint,
                               int32_t masterCount) {
    Raise(seGetData, "get data failed (ip_slv=" + std::to_string(slavePoint) + "/" +
                         std::to_string(slaveCount) + " ip_mst=" + std::to_string(masterPoint) + "/" +
                         std::to_string(masterCount) + ") !");
}

void LogFailure(const char* routine, const std::string& text) {
    foundation::WriteLogMessage("Exception",
                                std::string(kStackProcessOnLineClass) + "." + routine + ": " + text);
}

// Zero doubles as the answer for an ID the table does not know; ProcessFilesOnLine turns it into
// an error, while StackProcessedFiles just leaves the technique out.
int32_t ExpCodeOf(int32_t techID) {
    uint16_t code = 0;
    if (!foundation::TechIDTable().GetExpCode(techID, code)) return 0;
    return code;
}

void SetMaxTime(const std::string& file, double t) {
    if (const auto set = ExperimentsServices().SetMaxTimeOfFile.Get()) set(file, t);
}

// The channel entry of the master; -1 when none is.
int32_t MasterChannelIndex(const std::vector<techniques::TChannelFiles>& channels) {
    for (size_t k = 0; k < channels.size(); ++k)
        if (channels[k].IsMaster != 0) return static_cast<int32_t>(k);
    return -1;
}

// The experiment code of the master's technique of file j; 0 when there is none.
int32_t MasterTechniqueCode(const TExperiment& e, const std::vector<techniques::TChannelFiles>& channels,
                            int32_t master, int32_t j) {
    const auto& files = channels[static_cast<size_t>(master)].Files;
    if (j < 0 || j >= static_cast<int32_t>(files.size())) return 0;
    const auto* t = e.Technique(files[static_cast<size_t>(j)].TechIndex);
    return t ? ExpCodeOf(t->GetTechID()) : 0;
}

// The stack impedances and scans (64 to 67), whose slave files the processing completes.
bool IsStackProcessedCode(int32_t code) {
    return code == expcode::STACKPEIS || code == expcode::STACKGEIS || code == expcode::STACKPDYN ||
           code == expcode::STACKGDYN;
}

// The two files of one slave entry and technique, opened; the common start of both processings.
struct TPair {
    std::unique_ptr<datafiles::TKXRfile> Master;
    std::unique_ptr<datafiles::TKXRfile> Slave;
    std::string SlaveName;
    TStackProgress* Progress = nullptr;
};

// False means that a file name is empty; whatever else stops the pair is raised. Indexes are
// checked before the lists are read, and existence before the files are opened, so each cause gets
// its own error code.
bool OpenPair(TExperiment& e, int32_t slaveIdx, int32_t techIdx, int32_t masterIdx, bool scan, TPair& pair) {
    const auto& channels = e.SaveFiles().Channels();
    if (slaveIdx < 0 || masterIdx < 0 || slaveIdx >= static_cast<int32_t>(channels.size()) ||
        masterIdx >= static_cast<int32_t>(channels.size()))
        Raise(seInvalidIndex);
    const auto& slaveFiles = channels[static_cast<size_t>(slaveIdx)].Files;
    const auto& masterFiles = channels[static_cast<size_t>(masterIdx)].Files;
    if (techIdx < 0 || techIdx >= static_cast<int32_t>(slaveFiles.size()) ||
        techIdx >= static_cast<int32_t>(masterFiles.size()))
        Raise(seInvalidIndex);
    const std::string masterName = masterFiles[static_cast<size_t>(techIdx)].FileName;
    pair.SlaveName = slaveFiles[static_cast<size_t>(techIdx)].FileName;
    if (masterName.empty() || pair.SlaveName.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::exists(masterName, ec) || !std::filesystem::exists(pair.SlaveName, ec))
        Raise(seFileNotFound);
    bool failed = false;
    pair.Master = std::make_unique<datafiles::TKXRfile>(masterName, failed);
    if (failed) Raise(seFileAccess);
    pair.Slave = std::make_unique<datafiles::TKXRfile>(pair.SlaveName, failed);
    if (failed) Raise(seFileAccess);
    // Both files must belong to the requested family, but their codes need not be equal: with scan
    // set, a STACKPDYN master and a STACKGDYN slave pass.
    const auto ok = [&](int16_t code) {
        return scan ? (code == expcode::STACKPDYN || code == expcode::STACKGDYN)
                    : (code == expcode::STACKPEIS || code == expcode::STACKGEIS);
    };
    if (!ok(pair.Master->GetExpCode()) || !ok(pair.Slave->GetExpCode())) Raise(seInvalidTechnique);
    pair.Progress = e.StackProgress(slaveIdx, techIdx);
    if (!pair.Progress) Raise(seInvalidIndex);
    return true;
}

// One call's walk over a slave file: the opened pair, both point counts, the progress indexes the
// experiment keeps (slave point I, master search index J) and the time budget.
struct TPass {
    TPair Pair;
    // Both counts are read once, in BeginPass; points recorded while the pass runs are left to a
    // later call.
    int32_t S = 0;
    int32_t M = 0;
    int32_t* I = nullptr;
    int32_t* J = nullptr;
    int64_t Start = 0;
    int32_t Budget = 0;

    bool Looked = false;

    // Whether the budget has elapsed; never at a call's first look, so that every call takes a step of its
    // search (a budget shared among many files comes to 0 ms, and a call that took none would leave the
    // files to a next call for ever).
    bool Spent() {
        if (!Looked) {
            Looked = true;
            return false;
        }
        return Now() - Start >= Budget;
    }
    // The pass's files, point counts and progress indexes, by the names the processings use.
    struct TView {
        // The order of these members is the order of the names in ProcessStackSCAN's structured
        // binding. i and j refer to the experiment's progress, so advancing them already saves it;
        // S and M are copies.
        datafiles::TKXRfile& m;
        datafiles::TKXRfile& s;
        int32_t S;
        int32_t M;
        int32_t& i;
        int32_t& j;
    };
    TView View() { return {*Pair.Master, *Pair.Slave, S, M, *I, *J}; }
};

enum class EPassStart { NoFiles, Complete, Ready };

// The common start of both processings: opens the pair, reads the progress and starts the budget clock.
// NoFiles: an entry without file names; Complete: nothing is left to do with these files.
EPassStart BeginPass(TExperiment& e, int32_t budget_ms, int32_t slaveIdx, int32_t techIdx, int32_t masterIdx,
                     bool scan, TPass& pass) {
    if (!OpenPair(e, slaveIdx, techIdx, masterIdx, scan, pass.Pair)) return EPassStart::NoFiles;
    pass.S = pass.Pair.Slave->GetNbPts();
    pass.M = pass.Pair.Master->GetNbPts();
    pass.I = &pass.Pair.Progress->NextSlavePoint;
    pass.J = &pass.Pair.Progress->MasterSearchIndex;
    // An impedance search that went through the master during the run goes on after it: the point it
    // looked for is then passed over.
    if (pass.M <= 1 || pass.S <= 1 || *pass.I >= pass.S || (scan && *pass.J >= pass.M))
        return EPassStart::Complete;
    // The clock starts once the files are open, so the time spent opening them does not count
    // against the budget.
    pass.Budget = budget_ms;
    pass.Start = Now();
    return EPassStart::Ready;
}

// Runs one processing: a failure is logged under the routine's name and gives false.
template <class F> bool RunLogged(const char* routine, F&& body) {
    try {
        return body();
    } catch (const TStackFailure& f) {
        LogFailure(routine, f.Text);
        return false;
    } catch (...) {
        LogFailure(routine, "unexpected error !");
        return false;
    }
}

// Runs one processing pass under RunLogged: an entry without files gives false, a pass with nothing left
// to do is done at once, else the body runs with the ready pass.
template <class F>
bool RunPass(const char* routine, TExperiment& e, int32_t budget_ms, int32_t slaveIdx, int32_t techIdx,
             int32_t masterIdx, bool scan, bool& done, F&& body) {
    return RunLogged(routine, [&] {
        TPass pass;
        switch (BeginPass(e, budget_ms, slaveIdx, techIdx, masterIdx, scan, pass)) {
        case EPassStart::NoFiles:
            return false;
        case EPassStart::Complete:
            // Done for now, not for good: the next call reads the counts again and goes on if the
            // files have grown.
            done = true;
            return true;
        case EPassStart::Ready:
            break;
        }
        return body(pass);
    });
}

} // namespace

std::string StackErrorText(int32_t code) {
    switch (code) {
    case seInvalidIndex:
        return "invalid index !";
    case seFileNotFound:
        return "file not found !";
    case seFileAccess:
        return "file access failed !";
    case seGetData:
        return "get data failed !";
    case seWriteData:
        return "write data failed !";
    case seInvalidTechnique:
        return "invalid technique !";
    default:
        return "unexpected error !";
    }
}

// Splits the budget over the slave entries (all but the master) and the techniques by integer
// division: 200 ms for 5 entries and 2 techniques is 200 / 4 / 2 = 25 ms, while 10 ms for 5
// entries and 3 techniques comes to 0. A single entry or no technique gets the whole budget, which
// also avoids dividing by zero.
int32_t TStackProcessOnLine::PerFileBudget(int32_t budget_ms, int32_t channelEntries, int32_t techniques) {
    if (channelEntries <= 1 || techniques <= 0) return budget_ms;
    return budget_ms / (channelEntries - 1) / techniques;
}

// done starts true and turns false only when a pass that ran still has points it can work on, so
// false asks for another call. A failed pass, or an experiment with nothing to process, leaves it
// true.
bool TStackProcessOnLine::ProcessFilesOnLine(int32_t budget_ms, bool& done) {
    done = true;
    try {
        const auto& channels = Experiment.SaveFiles().Channels();
        if (!Experiment.IsStackFlag() || channels.size() <= 1) return false;
        const int32_t n = static_cast<int32_t>(channels.front().Files.size());
        if (n == 0) throw std::string("no running info defined !");
        const int32_t master = MasterChannelIndex(channels);
        if (master < 0) throw std::string("no master channel defined !");
        const auto techCode = [&](int32_t j) {
            const int32_t code = MasterTechniqueCode(Experiment, channels, master, j);
            if (code == 0) throw std::string("invalid technique ID !");
            return code;
        };
        // The first technique decides for the whole experiment: unless it has one of the four
        // stack codes, no later technique is looked at.
        const int32_t first = techCode(0);
        if (!IsStackProcessedCode(first)) return false;
        const int32_t budget = PerFileBudget(budget_ms, static_cast<int32_t>(channels.size()), n);
        for (int32_t j = 0; j < n; ++j)
            for (int32_t k = 0; k < static_cast<int32_t>(channels.size()); ++k) {
                if (k == master) continue;
                const int32_t code = techCode(j);
                bool fileDone = true;
                bool ran = true;
                if (code == expcode::STACKPDYN || code == expcode::STACKGDYN)
                    ran = ProcessStackSCAN(budget, k, fileDone, j, master);
                else if (code == expcode::STACKPEIS || code == expcode::STACKGEIS)
                    ran = ProcessStackEIS(budget, k, fileDone, j, master);
                else
                    continue;
                // A file that cannot be completed (its failure is logged) leaves the others to be completed.
                if (ran && !fileDone) done = false;
            }
        return false;
    } catch (const std::string& text) {
        LogFailure("ProcessFilesOnLine", text);
        return false;
    } catch (...) {
        LogFailure("ProcessFilesOnLine", "unexpected error !");
        return false;
    }
}

// Gives each slave point the cycle number of the master point whose time interval holds it. With
// master times 0, 1 and 2 s, a slave point at 1.5 s fails the interval 0 to 1, moves j to 1 and
// takes that point's cycle. j is not set back for the next slave point, so the match relies on
// times that rise along both files.
bool TStackProcessOnLine::ProcessStackSCAN(int32_t budget_ms, int32_t slaveIdx, bool& done, int32_t techIdx,
                                           int32_t masterIdx) {
    return RunPass("ProcessStackSCAN", Experiment, budget_ms, slaveIdx, techIdx, masterIdx, true, done,
                   [&](TPass& pass) {
                       auto [m, s, S, M, i, j] = pass.View();
                       bool found = false, searched = false;
                       do {
                           double ts = 0;
                           if (!s.GetTime(i, ts)) RaiseGetData(i, S, j, M);
                           found = false;
                           while (j <= M - 2 && !found && !pass.Spent()) {
                               double t0 = 0, t1 = 0;
                               if (!m.GetTime(j, t0) || !m.GetTime(j + 1, t1)) RaiseGetData(i, S, j, M);
                               // A slave point earlier than the interval takes point j as well,
                               // because j only moves forward here and no earlier interval will be
                               // tried. The interval is half open: a time equal to t1 belongs to
                               // the next one.
                               if (ts < t0 || (t0 <= ts && ts < t1)) {
                                   int32_t cycle = 0;
                                   if (!m.GetCycle(j, cycle)) RaiseGetData(i, S, j, M);
                                   if (!s.WriteCycle(i, cycle)) Raise(seWriteData);
                                   found = true;
                               } else {
                                   ++j;
                               }
                           }
                           // Not found: the master searched to its end, or the budget spent first (the
                           // point then waits for the next call, also once the run is over).
                           searched = j > M - 2;
                           if (found) {
                               // The index moves only after the write has succeeded; a raised
                               // failure leaves i on this point, and the next call tries it again.
                               ++i;
                               SetMaxTime(pass.Pair.SlaveName, ts);
                           } else if (searched && !Experiment.ChannelsRunning()) {
                               // After the run no further master point can come, so all slave
                               // points still left take the last master point's cycle. During the
                               // run they wait instead: with master times 0, 1 and 2 s, a slave
                               // point at 2.5 s may still fall into an interval recorded later.
                               j = M - 1;
                               int32_t cycle = 0;
                               if (!m.GetCycle(M - 1, cycle)) RaiseGetData(i, S, j, M);
                               for (; i < S; ++i)
                                   if (!s.WriteCycle(i, cycle)) Raise(seWriteData);
                           }
                       } while (i < S && found && !pass.Spent());
                       // Not done while points remain and either the budget ended the pass after a
                       // match or the search stopped short of the master's end. A search that
                       // reached the end during the run counts as done, since it cannot go on
                       // before the master grows.
                       done = !(i < S && (found || !searched));
                       return true;
                   });
}

// Treats two kinds of slave point. One with frequency 0 is matched by time and takes stack values
// interpolated between two master points; any other is matched by frequency, takes the master's
// stack values unchanged and has both its impedances recomputed. The two searches share j.
bool TStackProcessOnLine::ProcessStackEIS(int32_t budget_ms, int32_t slaveIdx, bool& done, int32_t techIdx,
                                          int32_t masterIdx) {
    return RunPass("ProcessStackEIS", Experiment, budget_ms, slaveIdx, techIdx, masterIdx, false, done,
                   [&](TPass& pass) {
                       // Named references, not a structured binding: the lambdas below use them.
                       TPass::TView v = pass.View();
                       datafiles::TKXRfile &m = v.m, &s = v.s;
                       int32_t &S = v.S, &M = v.M, &i = v.i, &j = v.j;
                       const auto getData = [&](bool ok) {
                           if (!ok) RaiseGetData(i, S, j, M);
                       };
                       const auto put = [&](bool ok) {
                           if (!ok) Raise(seWriteData);
                       };
                       bool found = false, searched = false;
                       do {
                           double ts = 0;
                           float fs = 0;
                           getData(s.GetTime(i, ts) && s.GetFreq(i, fs));
                           found = false;
                           if (fs == 0) {
                               while (j <= M - 2 && !found && !pass.Spent()) {
                                   double t0 = 0, t1 = 0;
                                   float f0 = 0;
                                   getData(m.GetTime(j, t0) && m.GetTime(j + 1, t1) && m.GetFreq(j, f0));
                                   // A positive master frequency ends the time search before any
                                   // time is compared: the slave point is passed over with its
                                   // recorded values, and j stays here, where a search by
                                   // frequency can start.
                                   if (f0 > 0) {
                                       found = true;
                                   } else if (ts < t0 || (t0 <= ts && ts < t1)) {
                                       float i0 = 0, i1 = 0, a0 = 0, a1 = 0;
                                       getData(m.GetIstack(j, i0) && m.GetmodIstack(j, a0) &&
                                               m.GetIstack(j + 1, i1) && m.GetmodIstack(j + 1, a1));
                                       float istack = i0, mod = a0;
                                       // x is the place of ts in the interval: t0 = 1, t1 = 3 and
                                       // ts = 1.5 give 0.25, so currents 2 and 4 give 2.5. A ts
                                       // before t0 makes x negative and extends the line
                                       // backwards. Equal times would divide by zero, so point j's
                                       // values are then kept.
                                       if (t1 != t0) {
                                           const double x = (ts - t0) / (t1 - t0);
                                           istack = static_cast<float>(i0 + (i1 - i0) * x);
                                           mod = static_cast<float>(a0 + (a1 - a0) * x);
                                       }
                                       put(s.WriteIstack(i, istack) && s.WritemodIstack(i, mod));
                                       found = true;
                                   } else {
                                       ++j;
                                   }
                               }
                           } else {
                               while (j < M && !found && !pass.Spent()) {
                                   float fm = 0;
                                   getData(m.GetFreq(j, fm));
                                   // The limit rounds to the smallest positive float, so only
                                   // exactly equal frequencies match.
                                   if (std::fabs(fs - fm) >= 1.5e-45f) {
                                       ++j;
                                       continue;
                                   }
                                   float istack = 0, mod = 0, phaseI = 0;
                                   getData(m.GetIstack(j, istack) && m.GetmodIstack(j, mod) &&
                                           m.GetPhaseI(j, phaseI));
                                   put(s.WriteIstack(i, istack) && s.WritemodIstack(i, mod));
                                   datafiles::TImpedanceRec z21, z32;
                                   getData(s.GetZ21(i, z21) && s.GetZ32(i, z32));
                                   for (auto* z : {&z21, &z32}) {
                                       foundation::ImpedanceValues v;
                                       v.EAmplitude = z->V[0];
                                       v.IAmplitude = z->V[1];
                                       // The phase becomes relative to the master's current phase:
                                       // 30 less 10 gives 20. It replaces V[2] in the slave file,
                                       // so completing a point twice would subtract twice;
                                       // advancing i after the write prevents that.
                                       v.Phase = z->V[2] - phaseI;
                                       foundation::CalcImpedanceFromAmplitudes(v);
                                       z->V = {v.EAmplitude, v.IAmplitude, v.Phase,    v.ZModulus, v.ZRe,
                                               v.ZIm,        v.YPhase,     v.YModulus, v.YRe,      v.YIm};
                                   }
                                   put(s.WriteZ21(i, z21) && s.WriteZ32(i, z32));
                                   found = true;
                               }
                           }
                           // Not found: the master searched to its end, or the budget spent first (the
                           // point then waits for the next call, also once the run is over).
                           searched = fs == 0 ? j > M - 2 : j >= M;
                           const bool over = searched && !found && !Experiment.ChannelsRunning();
                           // The master index of the last match. It is kept with the progress
                           // because a frequency search can spread over several calls and must
                           // still find its way back.
                           int32_t& start = pass.Pair.Progress->SearchStart;
                           if (over && fs != 0) {
                               // A frequency the master never recorded: the point stays as recorded, and
                               // the next point is looked for among the master points this search passed.
                               j = start;
                               found = true;
                           }
                           if (found) {
                               ++i;
                               start = j;
                               SetMaxTime(pass.Pair.SlaveName, ts);
                           } else if (over && fs == 0) {
                               // Past the last master interval there is nothing to interpolate
                               // with, so the remaining slave points take the last master point's
                               // stack values.
                               j = M - 1;
                               float istack = 0, mod = 0;
                               getData(m.GetIstack(M - 1, istack) && m.GetmodIstack(M - 1, mod));
                               for (; i < S; ++i)
                                   put(s.WriteIstack(i, istack) && s.WritemodIstack(i, mod));
                           }
                       } while (i < S && found && !pass.Spent());
                       done = !(i < S && (found || !searched));
                       return true;
                   });
}

// Without an experiment or its stack flag, done stays as the caller set it. The processing object
// is made anew for each call and loses nothing by that, since the progress belongs to the
// experiment.
bool RunStackProcessOnLine(int32_t budget_ms, TExperiment* experiment, bool& done) {
    if (!experiment || !experiment->IsStackFlag()) return false;
    TStackProcessOnLine processing(*experiment);
    return processing.ProcessFilesOnLine(budget_ms, done);
}

// Lists the files by technique, then by channel entry, with the same tests on the master's codes
// as ProcessFilesOnLine. The two must agree: a file listed here but never processed would keep its
// drawing limit at time 0.
std::vector<std::string> StackProcessedFiles(const TExperiment& experiment) {
    return foundation::Guarded(
        kStackProcessOnLineClass, "StackProcessedFiles", {}, std::vector<std::string>{}, [&] {
            std::vector<std::string> files;
            if (!experiment.IsStackExperiment() || experiment.IsBipotExperiment()) return files;
            const auto& channels = experiment.SaveFiles().Channels();
            const int32_t master = MasterChannelIndex(channels);
            if (channels.size() <= 1 || master < 0) return files;
            const auto& masterFiles = channels[static_cast<size_t>(master)].Files;
            if (masterFiles.empty() ||
                !IsStackProcessedCode(MasterTechniqueCode(experiment, channels, master, 0)))
                return files;
            for (int32_t j = 0; j < static_cast<int32_t>(masterFiles.size()); ++j) {
                if (!IsStackProcessedCode(MasterTechniqueCode(experiment, channels, master, j))) continue;
                for (size_t k = 0; k < channels.size(); ++k)
                    if (static_cast<int32_t>(k) != master &&
                        j < static_cast<int32_t>(channels[k].Files.size()) &&
                        !channels[k].Files[static_cast<size_t>(j)].FileName.empty())
                        files.push_back(channels[k].Files[static_cast<size_t>(j)].FileName);
            }
            return files;
        });
}

// Clearing comes first, so earlier limits go even when this experiment has no files to complete.
// The call belongs before the first pass: made later, it would put the limit of points already
// completed back to 0.
void ArmStackMaxTimes(const TExperiment& experiment) {
    if (const auto clear = ExperimentsServices().ClearMaxTimes.Get()) clear();
    const std::vector<std::string> files = StackProcessedFiles(experiment);
    if (files.empty()) return;
    if (const auto set = ExperimentsServices().SetMaxTimeFiles.Get()) set(files);
}

} // namespace lu::experiments
