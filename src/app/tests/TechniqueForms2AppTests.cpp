// The forms of the second wave in the assembled main window: a CV linear added from the technique
// tree docks its form, moves to its fast variant when the recording interval falls below the
// standard time base (and back above it), and each variant loads and runs on the simulated
// instrument at 127.0.0.1.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <algorithm>
#include <QApplication>
#include <QTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "editors/FormValues.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "foundation/ui/NumEdit.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

using lu::test::PumpUntil;
using lu::test::TOneSaveAnswer;

TEST_F(AppTest, CvLinearAddedFromTheTreeSwitchesToItsFastVariantAndRunsBoth) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(500.0), 0);
    // CV linear needs an instrument of the fixed-range series with a linear-scan board (no low-current
    // board needed).
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 16), 0);
    PlugLinearScanBoards({0});
    ASSERT_FALSE(HasFatalFailure());
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());

    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    browser->ForceSelection(4);
    QTreeWidgetItem* node = browser->TechSelPane()->FindTechnique(168);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(experiments::TfTechniqueSelection::IsNodeEnabled(node)) << node->toolTip(0).toStdString();
    browser->TechSelPane()->Tree()->clearSelection();
    node->setSelected(true);
    browser->TechSelPane()->AddFromTechID();
    experiments::TBrowserSelection selection;
    std::string reason;
    ASSERT_TRUE(browser->GetCurSelection(selection, reason)) << reason;
    ASSERT_NE(selection.TechsNode, nullptr);
    ASSERT_EQ(selection.TechsNode->childCount(), 1);
    UserClickTreeItem(browser->Tree(), selection.TechsNode->child(0));
    Pump(20);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    auto shownForm = [&] { return browser->RightFrame()->TechFrame()->Form(); };
    editors::TTechniqueForm* shown = shownForm();
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->FormClassName(), "TfTechniqueFrm_CVANALOG");
    experiments::TExperiment& e = *browser->GetCurExperiment();
    techniques::TTechnique* cv = e.Techniques().GetItem(0);
    ASSERT_NE(cv, nullptr);
    // The frame may dock a new form after a run: always the one shown.
    auto edit = [&](const char* name) { return Find<foundation::TNumEdit>(shownForm(), name); };
    // A short scan: from the rest (0 V vs. Eoc) to 0.1 V, -0.1 V and back, three times.
    UserTypeNumber(edit("ne_Ei"), "0");
    UserTypeNumber(edit("ne_E1"), "0.1");
    UserTypeNumber(edit("ne_E2"), "-0.1");
    UserTypeNumber(edit("ne_NumberOfCycles"), "2");
    UserClick(Find<QAbstractButton>(shown, "rbtnRecordEveryDE"));
    auto* units = Find<QComboBox>(shown, "cmboddEdtUnit");
    UserPick(units, "mV/s");
    UserTypeNumber(edit("ne_ScanRate"), "100");

    struct TCase {
        double StepMV;
        int32_t Code;
        const char* File;
    };
    std::filesystem::create_directories(Tmp.Root() + "data");
    for (const TCase& c : {TCase{1, 133, "cvfast.kxr"}, TCase{6, 124, "cvstd.kxr"}}) {
        SCOPED_TRACE(c.Code);
        UserTypeNumber(
            edit("ne_RecordEveryDE"),
            QString::number(c.StepMV)); // 0.01 s, then 0.06 s against 0.02 s (three time bases: even steps)
        EXPECT_EQ(cv->GetExpCode(), c.Code);
        // The fast variant has no automatic current range: the user picks one.
        shown = shownForm();
        ASSERT_NE(shown, nullptr);
        auto* range = Find<QComboBox>(shown, "cmbo_IRange");
        UserPickRow(range, range->findText("10 mA", Qt::MatchContains));
        ASSERT_GE(range->currentIndex(), 0);
        if (c.Code == 133) shown->grab().save(QString::fromStdString(ShotPath("app-cv-linear-fast.png")));
        auto* run = Find<QPushButton>(&form, "sbtnRun");
        ASSERT_TRUE(PumpUntil([&] { return run->isEnabled(); }, 5000));
        {
            TOneSaveAnswer save(Tmp.Root() + "data/" + c.File);
            UserClick(run);
        }
        // A short scan on a fast clock may already be over when the click returns.
        ASSERT_TRUE(e.IsRunning() || std::filesystem::exists(Tmp.Root() + "data/" + c.File))
            << ::testing::PrintToString(Boxes.Texts());
        ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the scan ends by itself";
        // The form shown is the run's until the browser shows the end; the next case types into it.
        ASSERT_TRUE(WaitUntilTheEndShows(e));
        const std::vector<std::string> files = e.GetFilesName();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_GT(std::filesystem::file_size(files[0]), 0u);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        // The instrument gives no cycle number: the recording numbers the cycles from the potential. The
        // scan starts at a vertex (0 V vs. Eoc on the 0.1 V rest = E1), so every second turn starts a
        // cycle, seen by the slope of the last 41 points some 20 points after the upper vertex.
        const std::vector<double> cycles = lu::test::FileColumn(files[0], 24);
        const std::vector<double> ewe = lu::test::FileColumn(files[0], 6);
        ASSERT_EQ(cycles.size(), ewe.size());
        ASSERT_FALSE(cycles.empty());
        EXPECT_EQ(cycles.front(), 0);
        EXPECT_EQ(cycles.back(), 2) << "three cycles";
        for (size_t i = 1; i < cycles.size(); ++i) {
            if (cycles[i] == cycles[i - 1]) continue;
            EXPECT_EQ(cycles[i], cycles[i - 1] + 1) << i;
            const size_t from = i > 60 ? i - 60 : 0;
            const size_t vertex =
                static_cast<size_t>(std::max_element(ewe.begin() + static_cast<std::ptrdiff_t>(from),
                                                     ewe.begin() + static_cast<std::ptrdiff_t>(i)) -
                                    ewe.begin());
            EXPECT_GT(ewe[vertex], 0.09) << i;
            EXPECT_LE(i - vertex, 30u)
                << "cycle " << cycles[i] << " starts " << i - vertex << " points after the vertex";
        }
        Pump(50);
    }
}

// The lowest scan rate has more decimals than the rate box shows in V/s: typed as 0 and left, the rate kept
// is that lowest rate, not the 0 the box shows.
TEST_F(AppTest, CvLinearKeepsItsLowestScanRateWhenZeroIsTypedInVoltsPerSecond) {
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 16), 0);
    PlugLinearScanBoards({0});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser =
        StartWithTechniques({catalogue::techid::CVANALOG, catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    editors::TTechniqueForm* cvForm = ShowTechniqueForm(0);
    ASSERT_NE(cvForm, nullptr);
    UserPick(Find<QComboBox>(cvForm, "cmboddEdtUnit"), "V/s");
    UserTypeNumber(Find<foundation::TNumEdit>(cvForm, "ne_ScanRate"), "0");
    ASSERT_NE(ShowTechniqueForm(1), nullptr); // leaving the node reads the form
    const catalogue::TFileParameters& params =
        *browser.GetCurExperiment()->Techniques().GetItem(0)->FileParams;
    const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), "dE/dt");
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(editors::NumberOf(params.GetValue(slot, 0)), 0.0001, 1e-9);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Choosing CV Linear asks for the linear-scan board of the selected channels, the board its run asks
// for too: channel 1 has that board alone, channel 2 the low-current board alone.
TEST_F(AppTest, CvLinearIsChosenOnTheChannelsWithTheLinearScanBoard) {
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 16), 0);
    for (const int linear : {1, 0}) {
        TChannelInfos board = SimulatedBoard();
        board.BoardSerialNumber = 0;
        board.LinearScanBoard = linear;
        board.LCBoard = 1 - linear;
        ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 1 - linear, &board), 0);
    }
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    auto* channels = Find<QListWidget>(browser->DeviceSelPane(), "lstChannels");

    struct TCase {
        int Channel;        // the one channel ticked
        const char* Reason; // the tree's hint on a refused technique
    };
    const TCase cases[] = {
        {1, ""},
        {2, "Cannot select CV Linear technique : at least 1 option board required"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Channel);
        browser->ForceSelection(2);
        UserCheckItem(channels, channels->model()->index(c.Channel - 1, 0));
        UserCheckItem(channels, channels->model()->index(2 - c.Channel, 0), false);
        ASSERT_EQ(browser->GetCurExperiment()->DeviceComm().Selection().Channels(),
                  std::vector<int32_t>{c.Channel});
        browser->ForceSelection(4);
        ASSERT_TRUE(browser->RemoveTechniques());
        browser->ForceSelection(4);
        Boxes.Clear();
        QTreeWidgetItem* node = browser->TechSelPane()->FindTechnique(168);
        ASSERT_NE(node, nullptr);
        const bool allowed = *c.Reason == 0;
        EXPECT_EQ(experiments::TfTechniqueSelection::IsNodeEnabled(node), allowed);
        EXPECT_EQ(node->toolTip(0).toStdString(), c.Reason);
        browser->TechSelPane()->Tree()->clearSelection();
        node->setSelected(true);
        browser->TechSelPane()->AddFromTechID();
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_EQ(browser->GetCurExperiment()->Techniques().Count(), allowed ? 1 : 0);
    }
}

// "Selection..." loads the settings of a raw file chosen in a folder whose name is not plain ASCII:
// the technique of the file joins the experiment.
TEST_F(AppTest, TheSelectionButtonAddsTheTechniqueOfARawFileInAnAccentedFolder) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    browser->ForceSelection(4);
    experiments::TExperiment& e = *browser->GetCurExperiment();
    ASSERT_TRUE(browser->RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(100));
    std::filesystem::create_directories(Tmp.Root() + "src");
    e.SetDataFilePath(Tmp.Root() + "src/run.kxr");
    std::string reason;
    ASSERT_TRUE(e.UpdateSaveFiles(true, reason)) << reason;
    ASSERT_EQ(e.GetFilesName().size(), 1u);
    const std::string recorded = e.GetFilesName().front();
    ASSERT_TRUE(std::filesystem::exists(recorded)) << recorded;
    const std::string folder = Tmp.Root() + "data/Donn\xC3\xA9"
                                            "es/"; // "Données", as the file system names it
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(recorded, folder + "run.kxr");

    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    browser->ForceSelection(4);
    Boxes.Clear();
    {
        TOneFileChooser chooser(folder + "run.kxr");
        // A dialog the chooser does not answer is closed, so that the test ends.
        QTimer::singleShot(2000, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        UserClick(Find<QPushButton>(browser->TechSelPane(), "btnFileSelection"));
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(e.Techniques().Count(), 1);
    EXPECT_EQ(e.Techniques().GetItem(0)->GetTechID(), 100);
}

} // namespace
} // namespace lu::app::test
