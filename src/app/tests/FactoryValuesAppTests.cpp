// Every technique the technique tree offers, added with its factory values as a user adds it (its node
// selected, Add) and run at once, runs on one of the shipped simulated instruments: Run shows no message and
// every file the run names records points. The program folder is the one the build leaves (its instruments'
// file and its "Matrix" folder as shipped); the user starts on the instrument the device pane selects and
// turns to the others it lists for what that one does not run. The multiplexer runs on a shipped matrix
// configuration, its electrodes picked on the grid.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "datafiles/DataModule.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Technique.h"
#include "catalogue/TechniqueCodes.h"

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
    void SetUp() override {
        AppTest::SetUp();
        // The "Matrix" folder as the build leaves it beside the program.
        namespace fs = std::filesystem;
        const fs::path shipped = fs::path(lu::test::BuildOemFolder()).parent_path().parent_path() / "Matrix";
        ASSERT_TRUE(fs::is_directory(shipped)) << shipped;
        fs::copy(shipped, Tmp.ProgramFolder() + "Matrix", fs::copy_options::recursive);
    }

    // What one run of a technique of the tree showed and recorded.
    struct TFactoryRun {
        std::vector<std::string> Messages;
        std::map<std::string, int32_t> Points; // per file the run named
        bool Ran() const {
            if (!Messages.empty() || Points.empty()) return false;
            for (const auto& [file, points] : Points)
                if (points <= 0) return false;
            return true;
        }
    };

    instruments::TfDeviceSelectionForm& DevicePane() {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        experiments::TBrowserSelection s;
        std::string reason;
        EXPECT_TRUE(browser.GetCurSelection(s, reason)) << reason;
        UserClickTreeItem(browser.Tree(), s.DeviceNode);
        UserOpenSection(browser.DeviceSelPane()->DeviceBar());
        return *browser.DeviceSelPane();
    }

    // The addresses the device pane lists after Refresh: the one it selects first, then the others in its
    // order.
    std::vector<QString> ListedInstruments() {
        instruments::TfDeviceSelectionForm& pane = DevicePane();
        UserClick(Find<QPushButton>(&pane, "btnRefresh"));
        auto* grid = Find<QTableWidget>(&pane, "grdDevices");
        std::vector<QString> addresses;
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (!grid->item(r, 2) || grid->item(r, 2)->text().isEmpty()) continue;
            if (r == grid->currentRow())
                addresses.insert(addresses.begin(), grid->item(r, 2)->text());
            else
                addresses.push_back(grid->item(r, 2)->text());
        }
        return addresses;
    }

    // The listed instrument picked in the device pane's list, Connect clicked and its first channels ticked
    // (the stack and bipotentiostat techniques need two boards and a master); or Connect clicked again to
    // let it go.
    void ClickInstrument(const QString& address, bool connect, int channelCount = 2) {
        instruments::TfDeviceSelectionForm& pane = DevicePane();
        experiments::TExperiment& e = *Program->MainForm().Browser()->GetCurExperiment();
        if (connect) {
            auto* grid = Find<QTableWidget>(&pane, "grdDevices");
            int row = -1;
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 2) && grid->item(r, 2)->text() == address) row = r;
            ASSERT_GE(row, 0);
            UserClickItem(grid, grid->model()->index(row, 0));
        }
        UserClick(Find<QPushButton>(&pane, "btnConnect"));
        ASSERT_EQ(e.DeviceComm().IsConnected(), connect) << ::testing::PrintToString(Boxes.Texts());
        if (!connect) return;
        ASSERT_EQ(e.DeviceComm().GetAddress(), address.toStdString());
        auto* channels = Find<QListWidget>(&pane, "lstChannels");
        ASSERT_GE(channels->count(), channelCount);
        for (int ch = 0; ch < channelCount; ++ch)
            UserCheckItem(channels, channels->model()->index(ch, 0));
    }

    // The techniques the tree enables for the connected instrument, in the tree's order.
    std::vector<int32_t> EnabledTechniques() {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        browser.ForceSelection(4);
        std::vector<int32_t> enabled;
        for (QTreeWidgetItemIterator it(browser.TechSelPane()->Tree()); *it; ++it)
            if (TfTechniqueSelection::TechIDOf(*it) >= 0 && TfTechniqueSelection::IsNodeEnabled(*it))
                enabled.push_back(TfTechniqueSelection::TechIDOf(*it));
        return enabled;
    }

    // The technique alone in the experiment (with what a user builds around it), run on the connected
    // instrument and stopped once its files hold points.
    TFactoryRun RunOnItsFactoryValues(int32_t id) {
        TFactoryRun r;
        experiments::TfMainForm& form = Program->MainForm();
        experiments::TBrowser& browser = *form.Browser();
        experiments::TExperiment& e = *browser.GetCurExperiment();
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
        // The multiplexer on the shipped configuration, the electrodes of its first row picked.
        if (id == catalogue::techid::MUX) {
            editors::TTechniqueForm* mux = ShowTechniqueForm(0);
            EXPECT_NE(mux, nullptr);
            if (mux) SelectThePlatesElectrodes(mux, 3, "Plate16");
            Pump(50);
            form.grab().save(QString::fromStdString(ShotPath("factory-multiplexer-shipped-matrix.png")));
        }
        // A run of other techniques forgets the master: picked again, as a user does.
        browser.ForceSelection(2);
        UserPick(Find<QComboBox>(browser.DeviceSelPane(), "cmbMaster"), QStringLiteral("1"));
        auto* run = Find<QPushButton>(&form, "sbtnRun");
        if (!lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) {
            r.Messages.push_back("Run stays disabled");
            return r;
        }
        {
            lu::test::TOneSaveAnswer save(Tmp.Root() + "data/t" + std::to_string(id) + ".kxr");
            UserClick(run);
        }
        const auto recorded = [&] {
            bool any = false;
            for (const std::string& f : e.GetFilesName()) {
                if (f.empty()) continue;
                if (FactoryRunPoints(f) <= 0) return false;
                any = true;
            }
            return any;
        };
        lu::test::PumpUntil([&] { return !Boxes.Texts().empty() || !e.IsRunning() || recorded(); }, 30000);
        if (e.IsRunning()) UserClick(Find<QPushButton>(&form, "sbtnStop"));
        if (!lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000)) {
            r.Messages.push_back("the run does not end");
            return r;
        }
        r.Messages = Boxes.Texts();
        if (r.Messages.empty())
            for (const std::string& f : e.GetFilesName())
                if (!f.empty()) r.Points[std::filesystem::path(f).filename().string()] = FactoryRunPoints(f);
        return r;
    }
};

TEST_F(FactoryValuesApp, EveryTechniqueOfTheTreeRunsOnItsFactoryValuesOnAShippedInstrument) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(5.0), 0);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Start();
    ShowMainWindow();
    const std::vector<QString> instruments = ListedInstruments();
    ASSERT_GE(instruments.size(), 2u);
    std::set<int32_t> offered, ran;
    std::map<int32_t, std::vector<std::string>> refused; // what each instrument said
    for (const QString& address : instruments) {
        SCOPED_TRACE(address.toStdString());
        ClickInstrument(address, true);
        ASSERT_FALSE(HasFatalFailure());
        for (const int32_t id : EnabledTechniques()) {
            offered.insert(id);
            if (ran.count(id)) continue;
            SCOPED_TRACE(id);
            const TFactoryRun r = RunOnItsFactoryValues(id);
            if (r.Ran()) {
                ran.insert(id);
                continue;
            }
            std::string said = address.toStdString() + ": " + ::testing::PrintToString(r.Messages);
            for (const auto& [file, points] : r.Points)
                said += " " + file + " " + std::to_string(points) + " points";
            refused[id].push_back(said);
        }
        ClickInstrument(address, false);
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_GE(offered.size(), 50u);
    for (const int32_t id : offered)
        EXPECT_TRUE(ran.count(id)) << id << " runs on no shipped instrument: "
                                   << ::testing::PrintToString(refused[id]);
    // The instruments between them run CV Linear and the fast techniques, the stack and the multiplexer.
    for (const int32_t id : {168, 500, 501, 502, catalogue::techid::MUX})
        EXPECT_TRUE(ran.count(id)) << id;
}

// CV Linear's factory values record every millisecond, below the time base of its standard variant: on
// the shipped series-4 instrument, shown in its form, it moves to the fast variant (FAST lit), which has no
// automatic current range, and the form shows the fixed range it runs on instead of the factory's "Auto
// range"; Run runs it as it stands and the file records its points.
TEST_F(FactoryValuesApp, CvLinearShownInItsFormRunsOnItsFactoryValues) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(20.0), 0);
    Start();
    experiments::TBrowser& browser = *ShowMainWindow().Browser();
    ASSERT_EQ(ListedInstruments().size(), 3u);
    ClickInstrument(QStringLiteral("127.0.0.3"), true, 1);
    ASSERT_FALSE(HasFatalFailure());
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(168));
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
// 0.167 mV/s, "|I| >" Ip 100 uA "checked after" tb 0.1 s, "Hold EL until |I| > Ip" ticked) and run on the
// default simulated cell: the charging of the step from the rest to Ei passes Ip at the scan's first point,
// before tb, and no longer turns the scan back there; the scan reaches EL, a point every 10 mV, and holds
// it, a point every dt, for as long as the current stays below Ip, which on this cell it does until Stop
// (the hold lasted tb, then the scan came back).
TEST_F(FactoryValuesApp, CppOnItsFactoryValuesReachesItsVertexAndHoldsItUntilIp) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({136});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/cpp.kxr");
        UserClick(run);
    }
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.GetFilesName().empty(); }, 5000));
    const std::string file = e.GetFilesName()[0];
    constexpr double kVertex = 1.0 + 0.6 / 0.000167, kHeld = 60.0; // s after the start
    std::map<int, std::vector<double>> values;
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            values = ReadFileValues(file, {4, 19});
            return !values[4].empty() && values[4].back() > kVertex + kHeld;
        },
        60000))
        << "the run held the vertex " << kHeld << " s";
    EXPECT_TRUE(e.IsRunning()) << "the run ended: it held EL no longer than tb";
    UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnStop"));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
    const std::vector<double>& time = values[4];
    const std::vector<double>& control = values[19];
    ASSERT_EQ(time.size(), control.size());
    EXPECT_NEAR(*std::max_element(control.begin(), control.end()), 0.5, 1e-3);
    size_t up = 0, held = 0;
    for (size_t i = 0; i < time.size(); ++i) {
        if (time[i] > 1.0 && time[i] < kVertex - 1.0) ++up;
        if (time[i] > kVertex + 1.0) {
            ++held;
            EXPECT_NEAR(control[i], 0.5, 1e-3) << "at " << time[i] << " s: the scan came back";
        }
    }
    EXPECT_GT(up, 60u) << "a point every 10 mV from -0.1 V to 0.5 V";
    EXPECT_GT(held, 100u) << "a point every dt while EL is held";
    Boxes.Clear();
}

} // namespace
} // namespace lu::app::test
