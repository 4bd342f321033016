// What Run tells the user of an experiment the instrument cannot execute: one warning, captioned
// "Error", that names the reason; nothing starts and no data file is made.
#include "AppFixture.h"
#include "UserActions.h"

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "foundation/ui/NumEdit.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

namespace techid = catalogue::techid;

struct TRefusalCase {
    const char* Name;
    std::vector<int> Channels;
    std::vector<int32_t> Techniques;
    // The "goto Ne" typed into the loop at this position (none when negative).
    int LoopPosition;
    int LoopTarget;
    // Channel 1 without its impedance board.
    bool NoImpedanceBoard;
    std::string Reason;
};

class RunRefusalsApp : public AppTest {};

TEST_F(RunRefusalsApp, EachRefusedExperimentIsToldWhyAndStartsNothing) {
    const TRefusalCase cases[] = {
        {"loop first", {1}, {techid::LOOP, techid::OCV}, -1, 0, false, "technique #0 cannot be a LOOP"},
        {"trigger in alone", {1}, {techid::TI}, -1, 0, false, "technique TTL cannot be selected alone"},
        {"ir determination alone",
         {1},
         {techid::MIR},
         -1,
         0,
         false,
         "technique MIR cannot be selected alone"},
        {"loop onto a loop",
         {1},
         {techid::OCV, techid::LOOP, techid::LOOP},
         2,
         2,
         false,
         "cannot link LOOP techniques together"},
        {"nothing recorded", {1}, {techid::TI, techid::TO}, -1, 0, false, "invalid techniques selection"},
        {"stack and standard",
         {1, 2},
         {techid::OCV, techid::STACKPEIS},
         -1,
         0,
         false,
         "cannot mix stack and standard techniques"},
        {"stack without master", {1, 2}, {techid::STACKPEIS}, -1, 0, false, "no master channel defined"},
        {"impedance without its board",
         {1, 2},
         {techid::PEIS, techid::PEIS},
         -1,
         0,
         true,
         "channel(s) 1\r\n1\r\n cannot run EIS techniques"},
    };
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    std::filesystem::create_directories(Tmp.Root() + "data");
    for (const TRefusalCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChannelInfos board{};
        board.BoardVersion = 3;
        board.FirmwareCode = 2;
        board.FirmwareVersion = 556;
        board.ZBoard = c.NoImpedanceBoard ? 0 : 1;
        board.LinearScanBoard = 1;
        board.MemSize = 4 * 1024 * 1024;
        board.MaxIRange = 10;
        board.MinIRange = 1;
        board.MaxBandwidth = 9;
        ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 0, &board), 0);
        ConnectSimulator(c.Channels);
        ASSERT_FALSE(HasFatalFailure());
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        for (const int32_t id : c.Techniques)
            ASSERT_TRUE(AddTechniqueFromTree(id)) << id;
        experiments::TExperiment& e = *browser.GetCurExperiment();
        ASSERT_EQ(e.TechniqueCount(), static_cast<int32_t>(c.Techniques.size()));
        if (c.LoopPosition >= 0) {
            experiments::TBrowserSelection selection;
            std::string reason;
            ASSERT_TRUE(browser.GetCurSelection(selection, reason) && selection.TechsNode) << reason;
            UserClickTreeItem(browser.Tree(), selection.TechsNode->child(c.LoopPosition));
            Pump(20);
            editors::TTechniqueForm* loop = browser.RightFrame()->TechFrame()->Form();
            ASSERT_NE(loop, nullptr);
            UserTypeNumber(Find<foundation::TNumEdit>(loop, "ne_TechNumber"), QString::number(c.LoopTarget));
        }
        // Run comes on with the next refresh of the current values.
        auto* run = Find<QPushButton>(&form, "sbtnRun");
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        Boxes.Clear();
        const std::string data = Tmp.Root() + "data/refused.kxr";
        {
            lu::test::TOneSaveAnswer save(data);
            UserClick(run);
        }
        Pump(20);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot run experiment: " + c.Reason + " !"});
        if (!Boxes.Shown().empty()) {
            EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
        }
        EXPECT_FALSE(e.IsRunning());
        EXPECT_TRUE(std::filesystem::is_empty(Tmp.Root() + "data")) << "no data file is made";
        // Disconnected with the pane's button, as the user does before the next instrument set-up.
        {
            experiments::TBrowserSelection device;
            std::string why;
            ASSERT_TRUE(browser.GetCurSelection(device, why)) << why;
            UserClickTreeItem(browser.Tree(), device.DeviceNode);
        }
        UserOpenSection(browser.DeviceSelPane()->DeviceBar());
        UserClick(browser.DeviceSelPane()->findChild<QPushButton*>(QStringLiteral("btnConnect")));
        ASSERT_FALSE(e.DeviceComm().IsConnected());
    }
}

// Running again into the files of an earlier run asks first: No and Cancel leave the recorded files as
// they are and start nothing; Yes replaces them.
TEST_F(RunRefusalsApp, RecordedFilesAreReplacedOnlyWhenTheUserSaysYes) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(100.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({techid::OCV, techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string data = Tmp.Root() + "data/twice.kxr";
    const auto runOnce = [&] {
        EXPECT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        lu::test::TOneSaveAnswer save(data);
        UserClick(run);
    };
    runOnce();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000));
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> recorded;
    for (const std::string& f : files) {
        const auto bytes = platform::ReadWholeFile(f);
        ASSERT_TRUE(bytes && !bytes->empty()) << f;
        recorded.push_back(*bytes);
    }
    const std::string question = "Replace existing file(s) :\r\n  " + files[0] + "  \r\n  " + files[1] + "  ";

    for (const int answer : {platform::IDNO, platform::IDCANCEL}) {
        SCOPED_TRACE(answer);
        Boxes.Clear();
        Boxes.Answer({answer});
        runOnce();
        Pump(20);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{question}) << "and nothing more";
        EXPECT_FALSE(e.IsRunning());
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(platform::ReadWholeFile(files[i]), recorded[i]) << files[i];
    }
    Boxes.Clear();
    Boxes.Answer({platform::IDYES});
    const auto before = std::filesystem::last_write_time(files[1]);
    runOnce();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{question});
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000));
    EXPECT_GT(std::filesystem::last_write_time(files[1]), before) << "recorded anew";
    for (const std::string& f : files)
        EXPECT_GT(platform::FileSize(f), 0) << f;
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
