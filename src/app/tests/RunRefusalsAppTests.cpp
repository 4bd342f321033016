// What Run tells the user of an experiment the instrument cannot execute: one warning, captioned
// "Error", that names the reason; nothing starts and no data file is made.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "FullDiskFolder.h"
#include "ReadOnlyFolder.h"
#include "ondlib_codes.h"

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

// One row of the table below. The rows share one running program, so each must state its whole
// set-up: nothing is inherited from the row before it.
struct TRefusalCase {
    const char* Name;
    // Counted from 1, as the pane and the messages show them. The simulator counts from 0, so
    // channel 1 here is index 0 in SetChannelInfos.
    std::vector<int> Channels;
    // Added in this order. Positions in the experiment count from 0, which is how the "loop first"
    // row comes to be told of "technique #0".
    std::vector<int32_t> Techniques;
    // The "goto Ne" typed into the loop at this position (none when negative).
    int LoopPosition;
    // Counted from 1, unlike LoopPosition. In "loop onto a loop" the techniques are OCV, LOOP,
    // LOOP: position 2 is the second LOOP, and the 2 typed into it names the second technique,
    // which is the first LOOP. Not read when LoopPosition is negative.
    int LoopTarget;
    // Channel 1 without its impedance board.
    bool NoImpedanceBoard;
    // The text between "Cannot run experiment: " and " !". It is compared whole, so line breaks
    // and blanks have to match exactly.
    std::string Reason;
};

// The accessors are public because the callbacks of TCheckCase reach the fixture from outside,
// through a reference.
class RunRefusalsApp : public AppTest {
public:
    // Looked up at each call and not kept, since a test may start the program afresh between its
    // cases.
    experiments::TBrowser& Browser() { return *Program->MainForm().Browser(); }
    editors::TTechniqueForm* FormAt(int position) { return ShowTechniqueForm(position); }
};

// One program runs through all the rows: the board is described, the instrument connected, the old
// techniques removed and the new ones added, Run clicked, the message compared, and the instrument
// disconnected so that the next row can describe another board.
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
        // Filled anew for each row, with the fields not named here zero, so a board removed by one
        // row is back in the next.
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
        // Only channel 1 gets this board. The last row puts two PEIS on channels 1 and 2 and
        // expects "1" listed twice and channel 2 not at all, as only channel 1 lacks its impedance
        // board.
        ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 0, &board), 0);
        ConnectSimulator(c.Channels);
        // An ASSERT that fails in a helper returns from the helper only. Without this check the
        // row would go on without a connection and fail later for a misleading reason.
        ASSERT_FALSE(HasFatalFailure());
        // The techniques of the preceding row are still in the experiment, as the program was not
        // restarted. Left there, they would change which check refuses the run.
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        for (const int32_t id : c.Techniques)
            ASSERT_TRUE(AddTechniqueFromTree(id)) << id;
        experiments::TExperiment& e = *browser.GetCurExperiment();
        // Makes sure that the experiment holds exactly the row's techniques before Run is judged
        // on them.
        ASSERT_EQ(e.TechniqueCount(), static_cast<int32_t>(c.Techniques.size()));
        if (c.LoopPosition >= 0) {
            experiments::TBrowserSelection selection;
            std::string reason;
            ASSERT_TRUE(browser.GetCurSelection(selection, reason) && selection.TechsNode) << reason;
            // The click brings up the loop's own form in the right frame. The form is fetched only
            // after the pump, so that it is the one for this node.
            UserClickTreeItem(browser.Tree(), selection.TechsNode->child(c.LoopPosition));
            Pump(20);
            editors::TTechniqueForm* loop = browser.RightFrame()->TechFrame()->Form();
            ASSERT_NE(loop, nullptr);
            UserTypeNumber(Find<foundation::TNumEdit>(loop, "ne_TechNumber"), QString::number(c.LoopTarget));
        }
        // Run comes on with the next refresh of the current values.
        auto* run = Find<QPushButton>(&form, "sbtnRun");
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        // Boxes shown while connecting or adding techniques do not count: from here on only what
        // Run says is recorded.
        Boxes.Clear();
        const std::string data = Tmp.Root() + "data/refused.kxr";
        {
            // The answer to the save dialog has to be in place before the click that opens it, and
            // the block ends it with that click.
            lu::test::TOneSaveAnswer save(data);
            UserClick(run);
        }
        Pump(20);
        // The whole list is compared, so a second box fails the test just as a wrong text does.
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot run experiment: " + c.Reason + " !"});
        // The check above lets the test go on after a failure, so the list may be empty here and
        // must not be indexed blindly.
        if (!Boxes.Shown().empty()) {
            EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
        }
        EXPECT_FALSE(e.IsRunning());
        // The folder is shared by all the rows and never emptied, so a file left by any of them
        // shows up here.
        EXPECT_TRUE(std::filesystem::is_empty(Tmp.Root() + "data")) << "no data file is made";
        // Disconnected with the pane's button, as the user does before the next instrument set-up.
        {
            // The selection is read again because the tree has changed since the row began.
            // Clicking the device's node brings back the pane that holds the connect button.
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
    // The simulated clock is sped up so that the runs that do record end within the wait below.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(100.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({techid::OCV, techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string data = Tmp.Root() + "data/twice.kxr";
    // Waits for Run, answers the save dialog with the same name each time and clicks. It does not
    // wait for the end of the run, which is left to the caller, and an answer to the replace
    // question has to be queued before the call.
    const auto runOnce = [&] {
        EXPECT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        lu::test::TOneSaveAnswer save(data);
        UserClick(run);
    };
    runOnce();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000));
    // Two techniques record into two files, and their names are asked of the experiment because
    // the chosen name alone does not give them.
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> recorded;
    for (const std::string& f : files) {
        const auto bytes = platform::ReadWholeFile(f);
        ASSERT_TRUE(bytes && !bytes->empty()) << f;
        recorded.push_back(*bytes);
    }
    // Both files are named in one question, in the experiment's order, each with two blanks before
    // and after it and a line break between them.
    const std::string question = "Replace existing file(s) :\r\n  " + files[0] + "  \r\n  " + files[1] + "  ";

    // The two answers that keep the files come first: after Yes the bytes in `recorded` would no
    // longer be what the files should hold.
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
    // The write time tells a new file from a kept one where the contents may not, since the same
    // experiment on the simulator can record the same bytes again.
    const auto before = std::filesystem::last_write_time(files[1]);
    runOnce();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{question});
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000));
    EXPECT_GT(std::filesystem::last_write_time(files[1]), before) << "recorded anew";
    for (const std::string& f : files)
        EXPECT_GT(platform::FileSize(f), 0) << f;
    e.CloseConnection();
}

// The other refusals of the checks Run makes, each reached as a user reaches it: the techniques put in
// the experiment before the instrument is connected (the technique tree greys what the instrument would
// refuse), then the instrument, its channels and its options chosen in the pane, and Run.
struct TCheckCase {
    const char* Name;
    // Given to DefineInstrument before the program starts. Several checks depend on it: CV Linear
    // is refused outright on model 5, while on model 12 it is refused only for its options or a
    // missing board.
    int32_t Model;
    std::function<void(TChannelInfos&)> Board; // every channel's boards; none: the simulated board
    std::vector<int> Channels;
    std::vector<int32_t> Techniques;
    // Called once the instrument is connected, and may be empty. A failed ASSERT inside it returns
    // from the callback only, so the loop checks for fatal failures afterwards.
    std::function<void(RunRefusalsApp&)> Choose; // what the user picks and types before Run
    std::string Told;
};

// Chooses one option of the device pane. Any section other than "record" means the hardware one.
// The kind of control is found by its name: a check box is ticked and `text` ignored, otherwise a
// combo box of that name must exist and `text` is picked in it.
void PickInPane(experiments::TBrowser& browser, const char* section, const char* name, const QString& text) {
    experiments::TBrowserSelection s;
    std::string why;
    ASSERT_TRUE(browser.GetCurSelection(s, why)) << why;
    // The pane may be hidden behind a technique's form, as it is after `linear` has typed into
    // one, so the device's node is clicked first.
    UserClickTreeItem(browser.Tree(), s.DeviceNode);
    auto* pane = browser.DeviceSelPane();
    UserOpenSection(std::string(section) == "record" ? pane->RecordBar() : pane->HardwareBar());
    if (auto* box = pane->findChild<QCheckBox*>(QString::fromLatin1(name)))
        UserTick(box);
    else
        UserPick(Find<QComboBox>(pane, name), text);
}

TEST_F(RunRefusalsApp, EveryOtherCheckIsToldByTheRunItRefuses) {
    const auto noImpedance = [](TChannelInfos& b) { b.ZBoard = 0; };
    const auto noLinearScan = [](TChannelInfos& b) { b.LinearScanBoard = 0; };
    const auto unknownBooster = [](TChannelInfos& b) {
        b.AmpCode = ondlib::amp::Unknown;
        b.NbOfAmps = 1;
    };
    const auto muxBoard = [](TChannelInfos& b) {
        b.MUXBoard = 1;
        b.MemSize = 1 << 20;
    };
    // With a master picked, the stack row cannot be refused with "no master channel defined",
    // which is what the test above expects for the same technique and channels without one.
    const auto master = [](RunRefusalsApp& t) {
        UserPick(Find<QComboBox>(t.Browser().DeviceSelPane(), "cmbMaster"), QStringLiteral("1"));
    };
    const auto connection = [](const char* text) {
        // The pointer is copied into the callback, which runs long after this call. That holds
        // because the callers pass string literals.
        return [text](RunRefusalsApp& t) {
            PickInPane(t.Browser(), "hardware", "cmbElectConn", QString::fromLatin1(text));
        };
    };
    // CV Linear recorded every dt (0: the fast acquisition), then a recording option ticked.
    const auto linear = [](const char* dt, const char* box) {
        // With dt "0" and "ckbEce" the refusal speaks of fast acquisition; with dt "1" and
        // "ckbExtControl" it speaks of external control alone.
        return [dt, box](RunRefusalsApp& t) {
            editors::TTechniqueForm* form = t.FormAt(0);
            ASSERT_NE(form, nullptr);
            UserTick(Find<QAbstractButton>(form, "rbtnRecordEveryDT"));
            UserTypeNumber(Find<foundation::TNumEdit>(form, "ne_RecordEveryDT"), QString::fromLatin1(dt));
            PickInPane(t.Browser(), "record", box, {});
        };
    };
    const std::vector<TCheckCase> cases = {
        {"stack on series 4",
         12,
         {},
         {1, 2},
         {techid::STACKPEIS},
         master,
         "stack techniques are not allowed "},
        {"bipot and standard",
         5,
         {},
         {1, 2},
         {techid::CVCA, techid::OCV},
         master,
         "cannot mix Bipot and standard techniques"},
        {"loop back to the ir determination",
         5,
         {},
         {1},
         {techid::MIR, techid::LOOP, techid::OCV},
         [](RunRefusalsApp& t) {
             // The loop is at position 1, between MIR and OCV. The 1 typed into it counts from 1
             // and so names MIR, the first technique.
             UserTypeNumber(Find<foundation::TNumEdit>(t.FormAt(1), "ne_TechNumber"), QStringLiteral("1"));
         },
         "cannot link LOOP technique to MIR"},
        {"impedance, ce to ground",
         12,
         {},
         {1},
         {techid::PEIS},
         connection("CE to Ground"),
         "EIS techniques not allowed in CE to Ground connection"},
        {"impedance, we to ground",
         12,
         {},
         {1},
         {techid::PEIS},
         connection("WE to Ground"),
         "EIS techniques not allowed in WE to Ground connection"},
        {"impedance, 48 V",
         12,
         {},
         {1},
         {techid::PEIS},
         connection("+/-48V Control"),
         "EIS techniques not allowed in +/-48V control mode"},
        {"cv linear on model 5",
         5,
         {},
         {1},
         {techid::CVANALOG},
         {},
         "CV Linear technique not allowed in this version of software"},
        {"fast cv linear with a record",
         12,
         {},
         {1},
         {techid::CVANALOG},
         linear("0", "ckbEce"),
         "CV Linear technique : additional records or external control not allowed in fast acquisition"},
        {"cv linear, external control",
         12,
         {},
         {1},
         {techid::CVANALOG},
         linear("1", "ckbExtControl"),
         "CV Linear technique not allowed external control"},
        {"fast ocv on model 5",
         5,
         {},
         {1},
         {techid::OCVR},
         {},
         "Fast techniques not allowed in this version of software"},
        {"special chrono-coulometry on series 4",
         12,
         {},
         {1},
         {techid::SCC},
         {},
         "Special Chrono-Coulometry technique not allowed in this version of software"},
        {"multiplexer board, no multiplexer technique",
         5,
         muxBoard,
         {1},
         {techid::OCV},
         {},
         "cannot find multiplexer techniques"},
        {"multiplexer technique, no board",
         5,
         {},
         {1},
         {techid::MUX, techid::OCV},
         {},
         "multiplexer not detected"},
        {"no electrode", 5, muxBoard, {1}, {techid::MUX, techid::OCV}, {}, "no electrode selected"},
        {"two multiplexer loops",
         5,
         muxBoard,
         {1},
         {techid::MUX, techid::OCV, techid::MUX, techid::OCV},
         [](RunRefusalsApp& t) {
             // The second multiplexer removed: its loop stays.
             experiments::TBrowser& browser = t.Browser();
             experiments::TBrowserSelection s;
             std::string why;
             ASSERT_TRUE(browser.GetCurSelection(s, why) && s.TechsNode) << why;
             UserClickTreeItem(browser.Tree(), s.TechsNode->child(2));
             // RemoveTechnique takes no position: it works on the node selected by the click
             // before it.
             ASSERT_TRUE(browser.RemoveTechnique());
         },
         "invalid multiplexer techniques definition"},
        {"unknown booster", 5, unknownBooster, {1}, {techid::OCV}, {}, "unknown booster connected"},
        {"cv linear without its board",
         12,
         noLinearScan,
         {1, 2},
         {techid::CVANALOG},
         {},
         "channel(s) 1\r\n2\r\n cannot run CV Linear technique"},
        {"impedance and cv linear without their boards",
         12,
         [&](TChannelInfos& b) {
             // Both boards are missing and PEIS comes first in the experiment, yet the message
             // expected is the one about CV Linear only: a refused run gives a single reason.
             noImpedance(b);
             noLinearScan(b);
         },
         {1},
         {techid::PEIS, techid::CVANALOG},
         {},
         "channel(s) 1\r\n cannot run CV Linear technique"},
    };
    std::filesystem::create_directories(Tmp.Root() + "data");
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", c.Model, 4), 0);
        // A fresh copy for each case, so what one case's callback changes does not reach the next.
        TChannelInfos board = SimulatedBoard();
        if (c.Board) c.Board(board);
        // All four channels get the same board, which is why the case with channels 1 and 2
        // expects both in its message.
        for (uint8_t ch = 0; ch < 4; ++ch)
            ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", ch, &board), 0);
        // Each case on a program started afresh: the options of one do not reach the next.
        StartAfresh();
        experiments::TfMainForm& form = ShowMainWindow();
        experiments::TBrowser& browser = *form.Browser();
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        for (const int32_t id : c.Techniques)
            ASSERT_TRUE(AddTechniqueFromTree(id)) << id;
        ConnectSimulator(c.Channels);
        ASSERT_FALSE(HasFatalFailure());
        if (c.Choose) c.Choose(*this);
        ASSERT_FALSE(HasFatalFailure());
        experiments::TExperiment& e = *browser.GetCurExperiment();
        auto* run = Find<QPushButton>(&form, "sbtnRun");
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        // Cleared after the choices are made, so a box raised while connecting or choosing is not
        // taken for Run's answer.
        Boxes.Clear();
        {
            lu::test::TOneSaveAnswer save(Tmp.Root() + "data/refused.kxr");
            UserClick(run);
        }
        Pump(20);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot run experiment: " + c.Told + " !"});
        EXPECT_FALSE(e.IsRunning());
        EXPECT_TRUE(std::filesystem::is_empty(Tmp.Root() + "data")) << "no data file is made";
        e.CloseConnection();
    }
}

// Run into a folder on a full disk: refused with the system's reason, nothing started.
TEST_F(RunRefusalsApp, ARunIntoAFullDiskIsRefusedWithTheSystemsReason) {
    experiments::TBrowser& browser = StartWithTechniques({techid::OCV, techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "full");
    lu::test::TFullDiskFolder disk(Tmp.Root() + "full");
    // Where such a folder cannot be set up the test is skipped with the reason, not failed.
    if (!disk.Made()) GTEST_SKIP() << disk.Why();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "full/run.kxr");
        UserClick(run);
    }
    Pump(200);
    const std::vector<std::string> texts = Boxes.Texts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    // Finding the text at position 0 means that the message starts with it. The system's reason is
    // then looked for anywhere in the rest, so the words around it are left open.
    EXPECT_EQ(texts[0].rfind("Cannot run experiment: ", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find(disk.SystemReason()), std::string::npos) << texts[0];
    EXPECT_FALSE(e.IsRunning());
    e.CloseConnection();
}

// Yes to the replace question when the old file cannot be removed (its folder on a read-only medium, which
// keeps the file's write permissions off too): the run is refused with the file's name and why, and the old
// file stays.
TEST_F(RunRefusalsApp, AReplacedFileThatCannotBeRemovedRefusesTheRunAndStays) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string data = Tmp.Root() + "data/kept.kxr";
    // An ASSERT in this lambda leaves the lambda only, and the test goes on to its own checks.
    const auto runOnce = [&] {
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        lu::test::TOneSaveAnswer save(data);
        UserClick(run);
    };
    runOnce();
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    // With a single technique the file has the chosen name itself, so `data` can be read directly.
    const auto recorded = platform::ReadWholeFile(data);
    ASSERT_TRUE(recorded && !recorded->empty());
    // Made read-only only after the first run has ended, as that run has to write its file here.
    lu::test::TReadOnlyFolder medium(Tmp.Root() + "data");
    if (!medium.Made()) GTEST_SKIP() << medium.Why();
    Boxes.Clear();
    Boxes.Answer({platform::IDYES});
    runOnce();
    Pump(20);
    // Two boxes in this order: the question, then the refusal. This refusal ends with its
    // explanation in brackets, without the " !" that closes the others.
    EXPECT_EQ(Boxes.Texts(),
              (std::vector<std::string>{"Replace existing file(s) :\r\n  " + data + "  ",
                                        "Cannot run experiment: cannot clear the file " + data +
                                            " (the file is read-only for this account; it "
                                            "was kept as it is)"}));
    EXPECT_FALSE(e.IsRunning());
    EXPECT_EQ(platform::ReadWholeFile(data), recorded);
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
