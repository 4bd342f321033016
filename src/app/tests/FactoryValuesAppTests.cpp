// Every technique the technique tree offers, added with its factory values as a user adds it (its node
// selected, Add) and run at once on the simulated instrument at 127.0.0.1, runs: Run shows no message and
// every file the run names records points. The techniques are the nodes of the tree as the program builds
// it for the connected instrument: the simulated instrument as it starts, and one of the fixed-range
// series whose channels carry the linear-scan board (where CV Linear and the fast techniques are offered).
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <map>

#include "datafiles/DataModule.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

using experiments::TfTechniqueSelection;

constexpr int32_t kOcvTechID = 100;

// The points a data file holds; -1 when it cannot be opened.
int32_t FactoryRunPoints(const std::string& name) {
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    const int32_t points = datafiles::OpenFileData(name, header, rec) ? header.NbPoints : -1;
    datafiles::ClearFileRecord(header, rec);
    return points;
}

bool RecordsAFile(experiments::TExperiment& e) {
    for (int32_t i = 0; i < e.Techniques().Count(); ++i)
        if (!techniques::RecordsNoFile(e.Techniques().GetItem(i)->GetExpCode())) return true;
    return false;
}

class FactoryValuesApp : public AppTest {
protected:
    // What one run of a technique of the tree showed and recorded.
    struct TFactoryRun {
        int32_t TechID = 0;
        std::vector<std::string> Messages;
        std::map<std::string, int32_t> Points; // per file the run named
    };

    // Channels 1 and 2 of the simulated instrument connected, channel 1 their master (the stack and
    // bipotentiostat techniques need two boards and a master); then every technique the tree offers, in
    // the tree's order, alone in the experiment, run and stopped once its files hold points.
    std::vector<TFactoryRun> RunEveryTechniqueOfTheTree() {
        std::vector<TFactoryRun> runs;
        Start();
        experiments::TfMainForm& form = ShowMainWindow();
        experiments::TBrowser& browser = *form.Browser();
        ConnectSimulator({1, 2});
        if (HasFatalFailure()) return runs;
        browser.ForceSelection(4);
        std::vector<int32_t> offered;
        for (QTreeWidgetItemIterator it(browser.TechSelPane()->Tree()); *it; ++it)
            if (TfTechniqueSelection::TechIDOf(*it) >= 0 && TfTechniqueSelection::IsNodeEnabled(*it))
                offered.push_back(TfTechniqueSelection::TechIDOf(*it));
        auto* master = Find<QComboBox>(browser.DeviceSelPane(), "cmbMaster");
        auto* run = Find<QPushButton>(&form, "sbtnRun");
        auto* stop = Find<QPushButton>(&form, "sbtnStop");
        std::filesystem::create_directories(Tmp.Root() + "data");
        experiments::TExperiment& e = *browser.GetCurExperiment();
        for (const int32_t id : offered) {
            SCOPED_TRACE(id);
            TFactoryRun r;
            r.TechID = id;
            browser.ForceSelection(4);
            EXPECT_TRUE(browser.RemoveTechniques());
            Boxes.Clear();
            EXPECT_TRUE(AddTechniqueFromTree(id));
            // A technique that records no file runs in the experiment a user builds around it: inside the
            // sequence it opens (the multiplexer brings its closing loop), or after an OCV.
            if (!RecordsAFile(e) && e.Techniques().Count() > 1) {
                EXPECT_TRUE(AddTechniqueFromTree(kOcvTechID));
            } else if (!RecordsAFile(e)) {
                EXPECT_TRUE(browser.RemoveTechniques());
                EXPECT_TRUE(AddTechniqueFromTree(kOcvTechID));
                EXPECT_TRUE(AddTechniqueFromTree(id));
            }
            // A run of other techniques forgets the master: picked again, as a user does.
            browser.ForceSelection(2);
            UserPick(master, QStringLiteral("1"));
            if (!lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) {
                ADD_FAILURE() << "Run stays disabled";
                return runs;
            }
            {
                lu::test::TOneSaveAnswer save(Tmp.Root() + "data/t" + std::to_string(id) + ".kxr");
                UserClick(run);
            }
            const auto recorded = [&] {
                const std::vector<std::string> files = e.GetFilesName();
                bool any = false;
                for (const std::string& f : files) {
                    if (f.empty()) continue;
                    if (FactoryRunPoints(f) <= 0) return false;
                    any = true;
                }
                return any;
            };
            lu::test::PumpUntil([&] { return !Boxes.Texts().empty() || !e.IsRunning() || recorded(); },
                                30000);
            if (e.IsRunning()) UserClick(stop);
            if (!lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000)) {
                ADD_FAILURE() << "the run does not end";
                return runs;
            }
            r.Messages = Boxes.Texts();
            if (r.Messages.empty())
                for (const std::string& f : e.GetFilesName())
                    if (!f.empty())
                        r.Points[std::filesystem::path(f).filename().string()] = FactoryRunPoints(f);
            runs.push_back(std::move(r));
        }
        return runs;
    }

    // Each run showed no message and recorded points in every file it named, but those refused with
    // their reason.
    static void ExpectEachRan(const std::vector<TFactoryRun>& runs,
                              const std::map<int32_t, std::string>& refused) {
        for (const TFactoryRun& r : runs) {
            SCOPED_TRACE(r.TechID);
            if (const auto it = refused.find(r.TechID); it != refused.end()) {
                EXPECT_EQ(r.Messages, std::vector<std::string>{it->second});
                continue;
            }
            EXPECT_EQ(r.Messages, std::vector<std::string>{});
            EXPECT_FALSE(r.Points.empty()) << "no file named";
            for (const auto& [file, points] : r.Points)
                EXPECT_GT(points, 0) << file;
        }
    }

    static bool Offers(const std::vector<TFactoryRun>& runs, int32_t techID) {
        for (const TFactoryRun& r : runs)
            if (r.TechID == techID) return true;
        return false;
    }
};

TEST_F(FactoryValuesApp, EveryTechniqueOfTheTreeRunsOnItsFactoryValues) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(5.0), 0);
    const std::vector<TFactoryRun> runs = RunEveryTechniqueOfTheTree();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(runs.size(), 47u);
    ExpectEachRan(runs, {});
}

// The fixed-range series offers CV Linear and the fast techniques; it does not run the special
// chrono-coulometry, which the tree offers on every instrument: the run refuses it with its reason.
TEST_F(FactoryValuesApp, EveryTechniqueOfTheTreeRunsOnItsFactoryValuesOnAFixedRangeInstrument) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(5.0), 0);
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 16), 0);
    PlugLinearScanBoards({0, 1});
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<TFactoryRun> runs = RunEveryTechniqueOfTheTree();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(runs.size(), 47u);
    for (const int32_t id : {168, 500, 501, 502})
        EXPECT_TRUE(Offers(runs, id)) << id;
    ExpectEachRan(runs,
                  {{173, "Cannot run experiment: Special Chrono-Coulometry technique not allowed in this "
                         "version of software !"}});
}

// CV Linear's factory values record every millisecond, below the time base of its standard variant:
// shown in its form, it moves to the fast variant (FAST lit), which has no automatic current range, and
// the form shows the fixed range it runs on instead of the factory's "Auto range"; Run runs it as it
// stands and the file records its points.
TEST_F(FactoryValuesApp, CvLinearShownInItsFormRunsOnItsFactoryValues) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(20.0), 0);
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 16), 0);
    PlugLinearScanBoards({0});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = StartWithTechniques({168});
    ASSERT_FALSE(HasFatalFailure());
    editors::TTechniqueForm* form = ShowTechniqueForm(0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Find<QLabel>(form, "lblFast")->font().bold()) << "FAST lit";
    EXPECT_EQ(Find<QComboBox>(form, "cmbo_IRange")->currentText().toStdString(), "1 A");
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::vector<std::string> files = RunToItsEnd(e, "cvlinear.kxr");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(FactoryRunPoints(files[0]), 0);
    EXPECT_EQ(e.Techniques().GetItem(0)->GetExpCode(), 133);
}

// CPP added from the tree with its factory values (a rest of 1 s, then -0.1 V -> EL 0.5 V -> Ef 0 V at
// 0.167 mV/s, "|I| >" Ip 100 uA "checked after" tb 0.1 s) and run on the default simulated cell: the
// charging of the step from the rest to Ei passes Ip at the scan's first point, before tb, and no longer
// turns the scan back there; the scan reaches EL, a point every 10 mV.
TEST_F(FactoryValuesApp, CppOnItsFactoryValuesReachesItsVertex) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({136});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::vector<std::string> files = RunToItsEnd(e, "cpp.kxr");
    ASSERT_EQ(files.size(), 1u);
    const std::vector<double> control = ReadFileValues(files[0], {19})[19];
    ASSERT_GT(control.size(), 15u);
    EXPECT_NEAR(*std::max_element(control.begin(), control.end()), 0.5, 1e-3);
    EXPECT_GT(control.size(), 60u) << "a point every 10 mV from -0.1 V to 0.5 V";
}

} // namespace
} // namespace lu::app::test
