// "Update" clicked while a later stage of its technique runs, not its first points: a later step of a
// technique of several steps (its level, its level against the technique's initial one, the unit of its
// level), a rest, a later cycle of a CV. The technique's values are typed as a user does, the run goes on
// the simulated instrument's stepped clock, the change is made in the form and Update clicked once the
// stage runs; the points recorded after it hold what was typed, those before it do not.
#include "AppFixture.h"
#include "UserActions.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataModule.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/PollingThread.h"
#include "MainWindowDriver.h"

namespace lu::app::test {
namespace {

namespace techid = catalogue::techid;

constexpr int kStageTimeVar = 4, kStageEweVar = 6, kStageCurrentVar = 8;

// What the points recorded after the update must hold: each of them the value, the last of them, or
// their highest.
enum class EStageOracle { Every, Last, Highest };

struct TStageCase {
    const char* Name;
    int32_t TechID;
    std::function<void(editors::TTechniqueForm&)> Before; // typed before Run
    double At;                                            // s after Run when the change is made
    std::function<void(editors::TTechniqueForm&)> Change; // made in the form during the run
    int Var;
    EStageOracle Oracle;
    double Expected, Tolerance;
    double Tail; // s the clock goes on after Update (a run that ends before, ends)
};

void StageType(editors::TTechniqueForm& form, const char* field, const char* typed) {
    auto* edit = Find<foundation::TNumEdit>(&form, field);
    UserShowReachableTabs(edit);
    UserTypeNumber(edit, QString::fromLatin1(typed));
}

void StagePick(editors::TTechniqueForm& form, const char* list, const char* entry) {
    auto* box = Find<QComboBox>(&form, list);
    UserShowReachableTabs(box);
    UserPick(box, QString::fromLatin1(entry));
}

void StageDuration(editors::TTechniqueForm& form, const char* field, const char* seconds) {
    auto* duration = Find<editors::TTimeEditCombo>(&form, field);
    UserShowReachableTabs(duration);
    lu::test::TypeDuration(*duration, "sec", seconds);
}

void StageShowStep(editors::TTechniqueForm& form, int step) {
    UserClickTab(Find<QTabBar>(&form, "TabSetSteps"), step);
}

// A technique of two steps: `first` typed in step 1 (its duration 2 s), Add clicked, `second` typed in
// step 2 (20 s); a point every 0.1 s, one cycle.
std::function<void(editors::TTechniqueForm&)>
StageTwoSteps(std::function<void(editors::TTechniqueForm&)> first,
              std::function<void(editors::TTechniqueForm&)> second) {
    return [=](editors::TTechniqueForm& form) {
        StageType(form, "ne_RecordEveryDT", "0.1");
        StageType(form, "ne_NumberOfCycles", "0");
        first(form);
        StageDuration(form, "tecmbo_Duration", "2");
        UserClick(Find<QToolButton>(&form, "SpeedButtonAdd"));
        second(form);
        StageDuration(form, "tecmbo_Duration", "20");
    };
}

const TStageCase kStageCases[] = {
    {"a later step of CA: its potential", techid::CA,
     StageTwoSteps(
         [](auto& f) {
             StagePick(f, "cmboVSEUnit", "Eref");
             StageType(f, "ne_ApplyEwe", "0.3");
         },
         [](auto& f) { StageType(f, "ne_ApplyEwe", "0.6"); }),
     5.0,
     [](auto& f) {
         StageShowStep(f, 1);
         StageType(f, "ne_ApplyEwe", "0.45");
     },
     kStageEweVar, EStageOracle::Every, 0.45, 0.005, 2.0},
    {"a later step of CP: its current against the technique's initial current", techid::CP,
     StageTwoSteps(
         [](auto& f) {
             StagePick(f, "cmboVSIUnit", "None");
             StageType(f, "ne_ApplyI", "0.1");
         },
         [](auto& f) { StageType(f, "ne_ApplyI", "0.05"); }),
     5.0,
     [](auto& f) {
         StageShowStep(f, 1);
         StagePick(f, "cmboVSIUnit", "Iinit");
     },
     kStageCurrentVar, EStageOracle::Every, 0.15, 1e-4, 2.0},
    {"a later step of CP: the unit of its current", techid::CP,
     StageTwoSteps(
         [](auto& f) {
             StagePick(f, "cmboVSIUnit", "None");
             StageType(f, "ne_ApplyI", "0.1");
         },
         [](auto& f) { StageType(f, "ne_ApplyI", "0.05"); }),
     5.0,
     [](auto& f) {
         StageShowStep(f, 1);
         StagePick(f, "cmboIUnit",
                   "\xB5"
                   "A");
     },
     kStageCurrentVar, EStageOracle::Every, 0.00005, 1e-7, 2.0},
    {"a rest: its duration", techid::OCV,
     [](auto& f) {
         StageDuration(f, "tecmbo_Duration", "20");
         StageType(f, "ne_RecordEveryDTr", "0.5");
     },
     3.0, [](auto& f) { StageDuration(f, "tecmbo_Duration", "6"); }, kStageTimeVar, EStageOracle::Last, 6.0,
     0.01, 20.0},
    {"a later cycle of a CV: its first vertex", techid::CV,
     [](auto& f) {
         for (const char* list : {"cmboEiVSEUnit", "cmboE1VSEUnit", "cmboE2VSEUnit", "cmboEfVSEUnit"})
             StagePick(f, list, "Eref");
         StageType(f, "ne_Ei", "0");
         StageType(f, "ne_E1", "0.3");
         StageType(f, "ne_E2", "-0.1");
         StageType(f, "ne_Ef", "0");
         StageType(f, "ne_ScanRate", "100");
         StageType(f, "ne_RecordEveryDE", "5");
         StageType(f, "ne_NumberOfCycles", "2");
     },
     // Cycle 1 has reached E1 (3 s) and E2 (7 s); cycle 2 is on its way up to E1 again.
     8.0, [](auto& f) { StageType(f, "ne_E1", "0.2"); }, kStageEweVar, EStageOracle::Highest, 0.2, 0.002,
     12.0},
};

class UpdateStagesApp : public AppTest {
protected:
    experiments::TBrowser& Browser() { return *Program->MainForm().Browser(); }

    // What the channel measured up to the clock is in the file: passes of the polling thread until two in a
    // row add no point.
    void Settle(experiments::TExperiment& e, const std::string& file) {
        instruments::TDeviceCommThread* thread = e.DeviceComm().GetThread();
        ASSERT_NE(thread, nullptr);
        long count = -1;
        for (int round = 0; round < 1000 && thread->IsRecovering(); ++round) {
            const uint64_t target = thread->PassCount() + 2;
            bool passed = false;
            for (int waited = 0; !passed && waited < 20000 && thread->IsRecovering(); waited += 20) {
                QApplication::processEvents();
                passed = thread->WaitForPasses(target, 20);
            }
            const long now = Points(file);
            if (now == count) return;
            count = now;
        }
    }

    static long Points(const std::string& file) {
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        datafiles::ClearFileRecord(header, rec);
        long n = 0;
        if (std::filesystem::exists(file) && datafiles::OpenFileDataCache(file, header, rec))
            n = header.NbPoints;
        datafiles::ClearFileRecord(header, rec);
        return n;
    }

    // The clock moved by `seconds` in steps of 0.25 s, the file settled after each.
    void Advance(experiments::TExperiment& e, const std::string& file, double seconds) {
        for (double moved = 0; moved < seconds - 1e-9 && e.IsRunning(); moved += 0.25) {
            ASSERT_EQ(lu::test::SimCtl().AdvanceClock(std::min(0.25, seconds - moved)), 0);
            Settle(e, file);
        }
    }

    // The case run: the values before, the change at its time and Update, then the clock on; the fault
    // found, empty when none.
    std::string RunCase(const TStageCase& c, int index) {
        experiments::TBrowser& browser = Browser();
        experiments::TExperiment& e = *browser.GetCurExperiment();
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        EXPECT_TRUE(AddTechniqueFromTree(c.TechID));
        editors::TTechniqueForm* form = ShowTechniqueForm(0);
        if (!form) return "no form";
        c.Before(*form);
        if (HasFatalFailure()) return "the values before the run";
        auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        if (!lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) return "Run stays disabled";
        EXPECT_EQ(lu::test::SimCtl().RestartCell("127.0.0.1", 255), 0);
        {
            lu::test::TOneSaveAnswer save(Tmp.Root() + "data/stage" + std::to_string(index) + ".kxr");
            UserClick(run);
        }
        if (!e.IsRunning()) return "not running: " + ::testing::PrintToString(Boxes.Texts());
        const std::string file = e.GetFilesName().at(0);
        Advance(e, file, c.At);
        if (!e.IsRunning()) return "the run ended before the update";
        const long before = Points(file);
        form = ShowTechniqueForm(0);
        if (!form) return "no form during the run";
        c.Change(*form);
        UserClick(Find<QPushButton>(&Program->MainForm(), "btnUpdate"));
        Advance(e, file, c.Tail);
        if (e.IsRunning()) UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnStop"));
        if (!lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000)) return "the run does not end";
        lu::test::PumpUntil([&] { return false; }, 300);
        if (!Boxes.Texts().empty()) return ::testing::PrintToString(Boxes.Texts());
        const std::vector<double> values = ReadFileValues(file, {c.Var})[c.Var];
        if (values.size() < static_cast<size_t>(before) + 2 || before < 2)
            return std::to_string(before) + " points before the update, " + std::to_string(values.size()) +
                   " in all";
        const std::vector<double> earlier(values.begin(), values.begin() + before);
        const std::vector<double> after(values.begin() + before, values.end());
        const auto near = [&](double v) { return std::fabs(v - c.Expected) <= c.Tolerance; };
        // The stage ran with the other value before the update.
        if (c.Oracle == EStageOracle::Every && near(earlier.back()))
            return "the point before the update holds the typed value already";
        if (c.Oracle == EStageOracle::Highest && near(*std::max_element(earlier.begin(), earlier.end())))
            return "the points before the update reach the typed value already";
        switch (c.Oracle) {
        case EStageOracle::Every:
            for (size_t k = 0; k < after.size(); ++k)
                if (!near(after[k]))
                    return "point " + std::to_string(k + 1) + " after the update holds " +
                           std::to_string(after[k]) + ", not " + std::to_string(c.Expected) + " as typed";
            return {};
        case EStageOracle::Last:
            return near(after.back()) ? std::string()
                                      : "the last point holds " + std::to_string(after.back()) + ", not " +
                                            std::to_string(c.Expected) + " as typed";
        case EStageOracle::Highest: {
            const double highest = *std::max_element(after.begin(), after.end());
            return near(highest) ? std::string()
                                 : "the points after the update reach " + std::to_string(highest) + ", not " +
                                       std::to_string(c.Expected) + " as typed";
        }
        }
        return {};
    }
};

TEST_F(UpdateStagesApp, AnUpdateThatLandsWhileALaterStageRunsIsRecordedAsTyped) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    Start();
    ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::vector<std::string> faults;
    int index = 0;
    for (const TStageCase& c : kStageCases) {
        SCOPED_TRACE(c.Name);
        const std::string fault = RunCase(c, index++);
        ASSERT_FALSE(HasFatalFailure());
        if (!fault.empty()) faults.push_back(std::string(c.Name) + ": " + fault);
        Boxes.Clear();
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// The unit lists the Update sweep finds leaving the points as they were qualify a current whose factory
// value is nil (a unit picked for a current not nil is recorded, above).
TEST_F(UpdateStagesApp, TheUnitsTheUpdateSweepLeavesUnshownQualifyCurrentsNilAtTheirFactoryValue) {
    struct TNilCurrent {
        int32_t TechID;
        const char* Unit;
        const char* Value;
    };
    const TNilCurrent nil[] = {{techid::GEIS, "cmbo_IUnit", "ne_InitialCurrent"},
                               {techid::STACKGEIS, "cmbo_IUnit", "ne_InitialCurrent"},
                               {techid::SGEIS, "cmbo_IiUnit", "ne_Ii"},
                               {techid::CASG, "cmboIiUnit", "ne_Ii"}};
    experiments::TBrowser& browser = StartWithTechniques({});
    ASSERT_FALSE(HasFatalFailure());
    for (const TNilCurrent& n : nil) {
        SCOPED_TRACE(n.TechID);
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        ASSERT_TRUE(AddTechniqueFromTree(n.TechID));
        editors::TTechniqueForm* form = ShowTechniqueForm(0);
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->findChild<QComboBox*>(n.Unit), nullptr);
        EXPECT_EQ(Find<foundation::TNumEdit>(form, n.Value)->Value(), 0.0) << n.Value;
    }
}

} // namespace
} // namespace lu::app::test
