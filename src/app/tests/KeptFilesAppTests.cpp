// What a run keeps. A run the user agreed would replace the files of an earlier one, and that is then
// refused, leaves those files as they were: whatever refuses it (a check of the experiment, the instrument
// refusing a technique), on every way of starting a run; so does an import that fails. An experiment moved to
// another instrument records there as on the first.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/FormValues.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/MainFormLogic.h"
#include "experiments/ui/BatchForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/ui/QtText.h"
#include "platform/MessageBoxService.h"
#include "techniques/model/Technique.h"
#include "textio/ui/ImportTextWin.h"

#include "ondlib.h"

namespace lu::app::test {
namespace {

namespace techid = catalogue::techid;
using experiments::TBrowser;
using experiments::TExperiment;

// The simulated multiplexer-equipped instrument of the shipped list (model 12, multiplexer board).
constexpr const char* kMuxInstrument = "127.0.0.2";
constexpr const char* kPlainInstrument = "127.0.0.1";

// The open dialog of the import window answering with the files given.
class TTextChooser final : public platform::IFileChooserService {
public:
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        return Answer.Files.empty() ? std::nullopt : std::optional<std::string>(Answer.Files.front());
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override { return Answer; }
    platform::TOpenFilesAnswer Answer;
};

class KeptFilesApp : public AppTest {
protected:
    // The program started in the advanced interface: its experiment browser.
    TBrowser& ShowAdvancedBrowser() {
        Start();
        experiments::TfMainForm& form = ShowMainWindow();
        foundation::GetIniOptions()->Browser = true;
        form.EnableBrowser(true);
        return *form.Browser();
    }
    // The current experiment connected to the instrument at `address` as a user connects (its Device node,
    // the address typed, Connect), with these channels ticked.
    void ConnectTo(const char* address, const std::vector<int>& channels) {
        ConnectSimulator(channels, address);
    }
    // The current experiment disconnected with the device pane's button, as a user does.
    void Disconnect() {
        TBrowser& browser = *Program->MainForm().Browser();
        experiments::TBrowserSelection selection;
        std::string reason;
        ASSERT_TRUE(browser.GetCurSelection(selection, reason)) << reason;
        UserClickTreeItem(browser.Tree(), selection.DeviceNode);
        UserOpenSection(browser.DeviceSelPane()->DeviceBar());
        UserClick(Find<QPushButton>(browser.DeviceSelPane(), "btnConnect"));
        ASSERT_FALSE(browser.GetCurExperiment()->DeviceComm().IsConnected());
    }
    // The current experiment's techniques replaced by this one, added from the tree.
    void HoldOnly(int32_t techID) {
        TBrowser& browser = *Program->MainForm().Browser();
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        ASSERT_TRUE(AddTechniqueFromTree(techID)) << techID;
    }
    // Import Data File on `input`: Load, Yes to any "Replace ... file ?", Import, Close.
    void ImportAnsweringYes(experiments::TfMainForm& form, const std::string& input) {
        foundation::UserSettings().AutoDetectVariables = true;
        TTextChooser chooser;
        chooser.Answer.Files = {input};
        chooser.Answer.FilterIndex = 22; // text files
        platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
        platform::PlatformServices().FileChoosers.Bind(&chooser);
        bool answered = false;
        WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& win) {
            UserClick(Find<QPushButton>(&win, "bLoad"));
            Boxes.Answer({platform::IDYES});
            UserClick(Find<QPushButton>(&win, "bImport"));
            answered = true;
            UserClick(Find<QPushButton>(&win, "bClose"));
        });
        form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
        platform::PlatformServices().FileChoosers.Bind(before);
        EXPECT_TRUE(answered);
    }
    // Run clicked for the data file `dataFile`, Yes to "Replace existing file(s)"; the boxes it showed.
    std::vector<std::string> RunAnsweringYes(const std::string& dataFile) {
        auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        EXPECT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        Boxes.Answer({platform::IDYES});
        {
            lu::test::TOneSaveAnswer save(dataFile);
            UserClick(run);
        }
        Pump(20);
        return Boxes.Texts();
    }
    // Files of an earlier run, each with its own bytes; what they hold.
    std::map<std::string, std::string> WriteEarlierRun(const std::vector<std::string>& names) {
        std::map<std::string, std::string> kept;
        for (const std::string& name : names) {
            const std::string bytes = "the 961 points of an earlier run in " + name;
            EXPECT_TRUE(platform::ReplaceFileAtomically(name, bytes)) << name;
            kept[name] = bytes;
        }
        return kept;
    }
    // The files hold what they held, and their folder holds nothing else but `others` more files.
    void ExpectWhole(const std::map<std::string, std::string>& kept, size_t others = 0) {
        for (const auto& [name, bytes] : kept)
            EXPECT_EQ(platform::ReadWholeFile(name), bytes) << name;
        const std::string folder = std::filesystem::path(kept.begin()->first).parent_path().string();
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++files;
        EXPECT_EQ(files, kept.size() + others) << "nothing else is left in " << folder;
    }
    // Run clicked and the "Experiment Synchronization" dialog answered: only the row `ticked` ticked, its
    // prefix typed, the folder typed, then "Run" (and "Cancel" when a refusal leaves the dialog open).
    void RunFromSynchronization(int ticked, const QString& prefix, const std::string& folder) {
        bool answered = false;
        WhenModalShows<QDialog>([&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Experiment Synchronization"));
            auto* rows = Find<QTreeWidget>(&dialog, "ListView1");
            UserType(Find<QLineEdit>(&dialog, "edDir"), QString::fromStdString(folder));
            UserTypeInCell(rows, rows->model()->index(ticked, 1), prefix);
            for (int i = 0; i < rows->topLevelItemCount(); ++i)
                UserCheckItem(rows, rows->model()->index(i, 0), i == ticked);
            answered = true;
            UserClick(Find<QPushButton>(&dialog, "btnOK"));
            // Refused by a check of its own, the dialog stays as the user filled it: cancelled.
            if (dialog.isVisible()) {
                EXPECT_EQ(rows->topLevelItem(ticked)->checkState(0), Qt::Checked);
                EXPECT_EQ(rows->topLevelItem(ticked)->text(1), prefix);
                UserClick(Find<QPushButton>(&dialog, "btnCancel"));
            }
        });
        auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        UserClick(run);
        Pump(20);
        EXPECT_TRUE(answered);
    }
};

// One experiment, Run, the earlier file's name, Yes to the replacement: the instrument refuses the
// technique's load. The data file and the settings file of the earlier run are as they were.
TEST_F(KeptFilesApp, ARunTheInstrumentRefusesLeavesTheFilesOfOneExperimentWhole) {
    TBrowser& browser = StartWithTechniques({techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    const std::string folder = Tmp.Root() + "data";
    std::filesystem::create_directories(folder);
    const auto kept = WriteEarlierRun({folder + "/probe.kxr", folder + "/probe.kxs"});
    ASSERT_EQ(lu::test::SimCtl().InjectError("Vr_LoadTechnique", ONDLIB_ERR_CHECKSUM, 1), 0);
    const auto texts = RunAnsweringYes(folder + "/probe.kxr");
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("Replace existing file(s) :", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("Cannot load technique", 0), 0u) << texts[1];
    EXPECT_FALSE(e.IsRunning());
    ExpectWhole(kept);
    e.CloseConnection();
}

// Files an earlier run had set aside when the program was killed before it recorded: the next Run into
// their folder puts each back under its name, byte for byte, and asks about it as about any file it
// replaces (here: No); one whose name was taken since is told, naming both, and left as it is.
TEST_F(KeptFilesApp, AFileSetAsideByAKilledRunIsPutBackAtTheNextRunThere) {
    struct TCase {
        const char* Folder;
        bool NameTaken;
    };
    const TCase cases[] = {{"free", false}, {"taken", true}};
    StartWithTechniques({techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *Program->MainForm().Browser()->GetCurExperiment();
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        const std::string folder = Tmp.Root() + c.Folder;
        std::filesystem::create_directories(folder);
        // As a killed run leaves them: the earlier files under their hidden names, nothing under theirs.
        const std::string hiddenData = folder + "/.replaced-probe.kxr.Ab12Cd.tmp";
        const std::string hiddenSettings = folder + "/.replaced-probe.kxs.Ef34Gh.tmp";
        const auto earlier = WriteEarlierRun({hiddenData, hiddenSettings});
        std::map<std::string, std::string> expected;
        if (c.NameTaken) {
            expected = WriteEarlierRun({folder + "/probe.kxr"});
            expected[hiddenData] = earlier.at(hiddenData);
            expected[folder + "/probe.kxs"] = earlier.at(hiddenSettings);
        } else {
            expected = {{folder + "/probe.kxr", earlier.at(hiddenData)},
                        {folder + "/probe.kxs", earlier.at(hiddenSettings)}};
        }
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        Boxes.Clear();
        Boxes.Answer({platform::IDNO});
        {
            lu::test::TOneSaveAnswer save(folder + "/probe.kxr");
            UserClick(run);
        }
        Pump(20);
        std::vector<std::string> texts = Boxes.Texts();
        if (c.NameTaken) {
            ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
            EXPECT_EQ(texts[0], "The file " + folder +
                                    "/probe.kxr that an interrupted run was to replace is kept as " +
                                    hiddenData + " (a file of that name exists).");
            texts.erase(texts.begin());
        }
        ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0].rfind("Replace existing file(s) :", 0), 0u) << texts[0];
        EXPECT_NE(texts[0].find("probe.kxr"), std::string::npos) << texts[0];
        EXPECT_FALSE(e.IsRunning());
        ExpectWhole(expected);
    }
    e.CloseConnection();
}

// A CV prepared on the series-4 instrument, then moved to one whose boards go up to bandwidth 5: its
// form shows what the new instrument offers (its default 5 for the series-4 default 7), the technique
// gets it and the user is told; a bandwidth both offer, picked by the user, stays without a word.
TEST_F(KeptFilesApp, ACvMovedToAnInstrumentOfLowerBandwidthShowsOneItOffers) {
    struct TCase {
        const char* Picked; // on the series-4 instrument
        const char* Shown;
        const char* Told; // the line of the box, none when nothing changes
    };
    const TCase cases[] = {{"7", "5 - Medium speed", " Technique #1 (CV) : Bandwidth 7 -> 5\r\n"},
                           {"3", "3", nullptr}};
    TBrowser& browser = StartWithTechniques({techid::CV});
    ASSERT_FALSE(HasFatalFailure());
    TChannelInfos board = SimulatedBoard();
    board.MaxBandwidth = 5;
    for (uint8_t ch = 0; ch < 16; ++ch)
        lu::test::SimCtl().SetChannelInfos(kPlainInstrument, ch, &board);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Picked);
        ConnectTo(kMuxInstrument, {1});
        ASSERT_FALSE(HasFatalFailure());
        editors::TTechniqueForm* cv = ShowTechniqueForm(0);
        ASSERT_NE(cv, nullptr);
        auto* bandwidth = Find<QComboBox>(cv, "cmbo_Bandwidth");
        ASSERT_GE(bandwidth->findText(QString::fromLatin1(c.Picked)), 0) << c.Picked;
        UserPick(bandwidth, QString::fromLatin1(c.Picked));
        ASSERT_FALSE(HasFatalFailure());
        Boxes.Clear();
        ConnectTo(kPlainInstrument, {1});
        ASSERT_FALSE(HasFatalFailure());
        if (c.Told) {
            ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
            EXPECT_NE(Boxes.Texts()[0].find(c.Told), std::string::npos) << Boxes.Texts()[0];
        } else {
            EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        }
        Boxes.Clear();
        cv = ShowTechniqueForm(0);
        ASSERT_NE(cv, nullptr);
        EXPECT_EQ(Find<QComboBox>(cv, "cmbo_Bandwidth")->currentText().toStdString(), c.Shown);
        ASSERT_TRUE(cv->ReadParameters());
        const catalogue::TFileParameters& params =
            *browser.GetCurExperiment()->Techniques().GetItem(0)->FileParams;
        EXPECT_EQ(
            editors::NumberOf(params.GetValue(
                catalogue::TechniqueTables().OwnSlot(params.ExpCode(), catalogue::entry::Bandwidth), 0)),
            std::stod(c.Shown));
    }
    browser.GetCurExperiment()->CloseConnection();
}

// A CV given list entries that the series-4 instrument offers and the model 5 lacks (a low current range, a
// low potential range), then connected to the model 5: each list holds the narrowest range the model 5
// offers that holds the one given (they took the widest, and the user lost resolution), the user is
// told once (a box and the log naming the technique, the list, the entry before and after) and the CV
// records there. Entries the user picks on the model 5 itself stay through a connection to it again, even
// those it greys, and nothing is told.
TEST_F(KeptFilesApp, ACvMovedToAnInstrumentLackingItsRangesTakesWhatItOffersAndSaysSo) {
    struct TList {
        const char* Name;
        const char* Picked; // on the series-4 instrument
        const char* Shown;  // on the model 5
    };
    // Each takes the narrowest range the model 5 offers that holds it (its low current ranges need a
    // low-current board: 10 µA is the first it offers).
    const TList lists[] = {{"cmbo_IRange", "100 nA",
                            "10 \xB5"
                            "A"},
                           {"cmbo_ERange", "+/-250 mV", "+/-2.5 V"}};
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    TBrowser& browser = StartWithTechniques({techid::CV});
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    ConnectTo(kMuxInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    Boxes.Clear();
    editors::TTechniqueForm* cv = ShowTechniqueForm(0);
    ASSERT_NE(cv, nullptr);
    for (const TList& list : lists) {
        auto* combo = Find<QComboBox>(cv, list.Name);
        const int row = combo->findText(QString::fromLatin1(list.Picked));
        ASSERT_GE(row, 0) << list.Picked;
        ASSERT_EQ(combo->itemData(row, Qt::UserRole).toInt(), 1)
            << list.Picked << " offered on the series-4 one";
        UserPick(combo, QString::fromLatin1(list.Picked));
        ASSERT_FALSE(HasFatalFailure());
    }
    ConnectTo(kPlainInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    const std::string told = Boxes.Texts()[0];
    ExpectReadableMessage(told);
    for (const TList& list : lists)
        EXPECT_NE(told.find(std::string(" Technique #1 (CV) : ") +
                            (list.Name == std::string("cmbo_IRange") ? "I Range " : "E Range ") +
                            list.Picked + " -> " + list.Shown),
                  std::string::npos)
            << told;
    Boxes.Clear();
    cv = ShowTechniqueForm(0);
    ASSERT_NE(cv, nullptr);
    for (const TList& list : lists)
        EXPECT_EQ(platform::ToWin1252(Find<QComboBox>(cv, list.Name)->currentText()), list.Shown)
            << list.Name;
    const std::vector<std::string> files = RunToItsEnd(e, "moved.kxr");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(ReadFileValues(files[0], {4})[4].empty()) << files[0] << " holds the CV's points";
    Boxes.Clear();

    // The form shown again once the run ended, its lists no longer locked.
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            cv = browser.RightFrame()->TechFrame()->Form();
            for (const TList& list : lists)
                if (!cv || !Find<QComboBox>(cv, list.Name)->isEnabled()) return false;
            return true;
        },
        10000));
    for (const TList& list : lists)
        UserPick(Find<QComboBox>(cv, list.Name), QString::fromLatin1(list.Picked));
    ASSERT_FALSE(HasFatalFailure());
    Disconnect();
    ASSERT_FALSE(HasFatalFailure());
    ConnectTo(kPlainInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    cv = ShowTechniqueForm(0);
    ASSERT_NE(cv, nullptr);
    for (const TList& list : lists)
        EXPECT_EQ(Find<QComboBox>(cv, list.Name)->currentText().toStdString(), list.Picked)
            << list.Name << ": picked on this instrument";
    e.CloseConnection();
}

// Two experiments of the advanced browser; the second, on the multiplexer-equipped instrument, is ticked
// alone in the synchronization window under the prefix of an earlier run. Refused by its own check (it holds
// no multiplexer technique), it is refused before anything asks about the earlier files; refused by the
// instrument once the user agreed to replace them, it leaves them whole.
TEST_F(KeptFilesApp, ARefusedSynchronisedRunLeavesTheFilesItWasToReplaceWhole) {
    struct TCase {
        const char* Name;
        const char* Address;
        int32_t Technique;
        bool InstrumentRefuses;
        std::vector<int> Channels;
        std::vector<std::string> Texts; // the boxes' beginnings
    };
    const TCase cases[] = {
        {"no multiplexer technique on the multiplexer instrument",
         kMuxInstrument,
         techid::CVANALOG,
         false,
         {1},
         {"Cannot run experiment: cannot find multiplexer techniques !"}},
        {"more channels than a run starts together",
         kPlainInstrument,
         techid::OCV,
         false,
         {1, 2, 3},
         {"Cannot run experiment: more than 2 channels are selected !"}},
        {"the instrument refuses the load",
         kPlainInstrument,
         techid::OCV,
         true,
         {1},
         {"Replace existing file(s) :", "Cannot load technique"}},
    };
    TBrowser& browser = ShowAdvancedBrowser();
    ConnectTo(kPlainInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    browser.SetCurExperiment(1);
    TExperiment& second = *browser.Experiments().GetItem(1);
    const std::string folder = Tmp.Root() + "sync";
    std::filesystem::create_directories(folder);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        browser.SetCurExperiment(1);
        ConnectTo(c.Address, c.Channels);
        ASSERT_FALSE(HasFatalFailure());
        HoldOnly(c.Technique);
        ASSERT_FALSE(HasFatalFailure());
        const std::string data = second.ChannelFileName(folder + "/probe.kxr", 0,
                                                        second.DeviceComm().Selection().GetChannel(0), true);
        const auto kept = WriteEarlierRun({data, folder + "/probe.kxs"});
        if (c.InstrumentRefuses) {
            ASSERT_EQ(lu::test::SimCtl().InjectError("Vr_LoadTechnique", ONDLIB_ERR_CHECKSUM, 1), 0);
        }
        Boxes.Clear();
        Boxes.Answer({platform::IDYES});
        RunFromSynchronization(1, QStringLiteral("probe"), folder);
        const auto texts = Boxes.Texts();
        ASSERT_EQ(texts.size(), c.Texts.size()) << ::testing::PrintToString(texts);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].rfind(c.Texts[i], 0), 0u) << texts[i];
        EXPECT_FALSE(second.IsRunning());
        ExpectWhole(kept);
        Boxes.Clear();
        for (const auto& [name, bytes] : kept)
            std::filesystem::remove(name);
        Disconnect();
        ASSERT_FALSE(HasFatalFailure());
    }
    browser.Experiments().GetItem(0)->CloseConnection();
}

// The batch window (debug mode): its data file already exists, Yes to "Delete it ?", then the instrument
// refuses the technique's load. The data file and the settings file of the earlier batch are as they were.
TEST_F(KeptFilesApp, ARefusedBatchRunLeavesTheFileItWasToReplaceWhole) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    HoldOnly(techid::OCV);
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *form.Browser()->GetCurExperiment();
    // The batch's input: a recorded OCV, whose technique each batch run takes.
    const std::vector<std::string> recorded = RunToItsEnd(e, "source.kxr");
    ASSERT_EQ(recorded.size(), 1u);
    const std::string out = Tmp.Root() + "out";
    std::filesystem::create_directories(out);
    const std::string data = experiments::BatchDataFileName(out, "P", 1, "source.kxr");
    const auto kept = WriteEarlierRun({data, std::filesystem::path(data).replace_extension(".kxs").string()});
    ASSERT_EQ(lu::test::SimCtl().InjectError("Vr_LoadTechnique", ONDLIB_ERR_CHECKSUM, 1), 0);
    Boxes.Clear();
    Boxes.Answer({platform::IDYES});
    bool answered = false;
    WhenModalShows<experiments::TfBatchFilesSelectionFrm>([&](experiments::TfBatchFilesSelectionFrm& batch) {
        batch.ChooseFiles = [&] { return recorded; };
        batch.ChooseFolder = [&] { return out; };
        UserClick(Find<QPushButton>(&batch, "btnSelectBatchFiles"));
        UserClick(Find<QPushButton>(&batch, "btnSelectDir"));
        UserType(Find<QLineEdit>(&batch, "edtPrefix"), QStringLiteral("P"));
        UserClick(Find<QPushButton>(&batch, "sbtnRun"));
        answered = true;
        batch.reject();
    });
    UserClick(Find<QToolButton>(&form, "btnRunBatch"));
    Pump(20);
    ASSERT_TRUE(answered);
    const auto texts = Boxes.Texts();
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "The data file " + data + " already exists.\r\nDelete it ?");
    EXPECT_EQ(texts[1].rfind("Cannot load technique", 0), 0u) << texts[1];
    EXPECT_FALSE(e.IsRunning());
    ExpectWhole(kept);
    e.CloseConnection();
}

// The batch window (debug mode) run with no output folder chosen: the data file goes to the data folder
// (the folder of the files chosen), never to the folder the program was started from.
TEST_F(KeptFilesApp, ABatchRunWithNoOutputFolderWritesIntoTheDataFolder) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    HoldOnly(techid::OCV);
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *form.Browser()->GetCurExperiment();
    const std::vector<std::string> recorded = RunToItsEnd(e, "source.kxr");
    ASSERT_EQ(recorded.size(), 1u);
    const std::string folder = std::filesystem::path(recorded.front()).parent_path().string();
    const std::string data = experiments::BatchDataFileName(folder, "Q", 1, "source.kxr");
    const std::string started = experiments::BatchDataFileName("", "Q", 1, "source.kxr");
    bool answered = false;
    WhenModalShows<experiments::TfBatchFilesSelectionFrm>([&](experiments::TfBatchFilesSelectionFrm& batch) {
        batch.ChooseFiles = [&] { return recorded; };
        UserClick(Find<QPushButton>(&batch, "btnSelectBatchFiles"));
        UserType(Find<QLineEdit>(&batch, "edtPrefix"), QStringLiteral("Q"));
        UserClick(Find<QPushButton>(&batch, "sbtnRun"));
        answered = true;
        batch.reject();
    });
    UserClick(Find<QToolButton>(&form, "btnRunBatch"));
    ASSERT_TRUE(answered);
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    const bool inStartFolder = std::filesystem::exists(started);
    if (inStartFolder) platform::DeleteFile(started);
    EXPECT_FALSE(inStartFolder) << "written into the folder the program was started from";
    EXPECT_TRUE(std::filesystem::exists(data)) << data << " " << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// Import Data File: the output of a text exists from an earlier import, Yes to "Replace ... file ?", and
// the import fails: the text holds no point, or the file is one this account may not write (another
// account's in a shared folder, or one the user made read-only to keep it; the import set it aside, wrote its
// output and removed it, whatever its permissions said). The earlier output is as it was, with its
// permissions, and the box says why.
TEST_F(KeptFilesApp, AFailedImportLeavesTheFileItWasToReplaceWhole) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    namespace fs = std::filesystem;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    struct TCase {
        const char* Folder;
        const char* Text;
        bool ReadOnly;
        std::string Told; // after "Cannot write <output> !" or "Do not find points into <text> !"
    };
    const TCase cases[] = {
        {"imports/", "time/s\tEwe/V\tI/mA\r\nnone\r\nnone\r\n", false, ""},
        {"shared/", "time/s\tEwe/V\tI/mA\r\n1\t0.1\t1.5\r\n2\t0.2\t1.4\r\n", true,
         "\r\nerror : the file is read-only for this account; it was kept as it is"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        const std::string folder = Tmp.Root() + c.Folder;
        fs::create_directories(folder);
        const std::string input = folder + "run.txt";
        std::ofstream(input, std::ios::binary) << c.Text;
        const auto kept = WriteEarlierRun({folder + "run.kxr"});
        if (c.ReadOnly) fs::permissions(folder + "run.kxr", readOnly);
        const fs::perms before = fs::status(folder + "run.kxr").permissions();
        ImportAnsweringYes(form, input);
        EXPECT_EQ(Boxes.Texts(),
                  (std::vector<std::string>{"Replace " + folder + "run.kxr file ?",
                                            c.ReadOnly ? "Cannot write " + folder + "run.kxr !" + c.Told
                                                       : "Do not find points into " + input + " !"}));
        Boxes.Clear();
        ExpectWhole(kept, 1);
        EXPECT_EQ(fs::status(folder + "run.kxr").permissions(), before);
    }
}

// The same at the name a run records: Yes to "Replace existing file(s)", and the run is refused, saying why;
// the data file and the settings file of the earlier run are as they were.
TEST_F(KeptFilesApp, ARunKeepsAReadOnlyFileAtItsDataFilesName) {
    TBrowser& browser = StartWithTechniques({techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    const std::string folder = Tmp.Root() + "data";
    std::filesystem::create_directories(folder);
    const auto kept = WriteEarlierRun({folder + "/probe.kxr", folder + "/probe.kxs"});
    namespace fs = std::filesystem;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(folder + "/probe.kxr", readOnly);
    const auto texts = RunAnsweringYes(folder + "/probe.kxr");
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("Replace existing file(s) :", 0), 0u) << texts[0];
    EXPECT_NE(texts[1].find("cannot clear the file " + folder +
                            "/probe.kxr (the file is read-only for this "
                            "account; it was kept as it is)"),
              std::string::npos)
        << texts[1];
    EXPECT_FALSE(e.IsRunning());
    ExpectWhole(kept);
    EXPECT_EQ(fs::status(folder + "/probe.kxr").permissions() & fs::perms::all, readOnly);
    e.CloseConnection();
}

// Advanced browser: Experiment1 on one instrument, Experiment2 on the multiplexer-equipped one with a CV,
// refused there when ticked alone in the synchronization window. Moved to the first instrument (Disconnect,
// Connect, another channel), the same CV records there, and nothing is told.
TEST_F(KeptFilesApp, AnExperimentMovedToAnotherInstrumentRecordsThere) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    TBrowser& browser = ShowAdvancedBrowser();
    ConnectTo(kPlainInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    browser.SetCurExperiment(1);
    TExperiment& second = *browser.Experiments().GetItem(1);
    ConnectTo(kMuxInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    HoldOnly(techid::CV);
    ASSERT_FALSE(HasFatalFailure());
    const std::string folder = Tmp.Root() + "moved";
    std::filesystem::create_directories(folder);
    RunFromSynchronization(1, QStringLiteral("moved"), folder);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot run experiment: cannot find multiplexer techniques !"});
    Boxes.Clear();
    ASSERT_FALSE(second.IsRunning());

    Disconnect();
    ASSERT_FALSE(HasFatalFailure());
    ConnectTo(kPlainInstrument, {2});
    ASSERT_FALSE(HasFatalFailure());
    RunFromSynchronization(1, QStringLiteral("moved"), folder);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !second.IsRunning(); }, 120000));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = second.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_FALSE(ReadFileValues(files[0], {4})[4].empty()) << files[0] << " holds the CV's points";
    for (int i = 0; i < 2; ++i)
        browser.Experiments().GetItem(i)->CloseConnection();
}

// A multiplexer run prepared on the generation-4 instrument, which the instrument then refuses: the
// techniques' recorded variables were made that instrument's. Moved to the other instrument (with its own
// multiplexer board), the same experiment records its CV there with the variables that instrument sends.
TEST_F(KeptFilesApp, AMultiplexerExperimentMovedOffTheSeries4InstrumentRecordsThere) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(200.0), 0);
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    WritePlateMatrix(Tmp);
    TBrowser& browser = StartWithTechniques({techid::MUX, techid::CV});
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.TechniqueCount(), 3);
    ConnectTo(kMuxInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    SelectThePlatesElectrodes(ShowTechniqueForm(0));
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    ASSERT_EQ(lu::test::SimCtl().InjectError("Vr_LoadTechnique", ONDLIB_ERR_CHECKSUM, 1), 0);
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/refused.kxr");
        UserClick(run);
    }
    Pump(20);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Texts()[0].rfind("Cannot load technique", 0), 0u) << Boxes.Texts()[0];
    Boxes.Clear();
    ASSERT_FALSE(e.IsRunning());

    Disconnect();
    ASSERT_FALSE(HasFatalFailure());
    ConnectTo(kPlainInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> names = RunToItsEnd(e, "moved.kxr");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_FALSE(ReadFileValues(names[1], {4})[4].empty()) << names[1] << " holds the CV's points";
    e.CloseConnection();
}

// Points the recording cannot save in their file (the instrument sends other columns than the technique
// records; here the technique is made to expect one column less) stop the run, and the user is told so:
// the run does not go on to its end recording nothing.
TEST_F(KeptFilesApp, ARunWhosePointsCannotBeSavedStopsSayingSo) {
    TBrowser& browser = StartWithTechniques({techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* ocv = ShowTechniqueForm(0);
    ASSERT_NE(ocv, nullptr);
    lu::test::TypeDuration(*Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration"), "min", "10");
    ASSERT_FALSE(HasFatalFailure());
    techniques::TTechnique& t = *e.Technique(0);
    std::vector<int32_t> columns;
    t.GetKernelBufVar(columns, true, 0);
    ASSERT_GT(columns.size(), 1u);
    t.KernelParams->DeleteBufVar(columns.back(), 0);
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/unsaved.kxr");
        UserClick(run);
    }
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !Boxes.Texts().empty(); }, 20000)) << "told";
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 20000))
        << "stopped long before its 10 min";
    const auto texts = Boxes.Texts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find("not saved: the instrument sent"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("; the run is stopped"), std::string::npos) << texts[0];
    e.CloseConnection();
}

// Advanced browser: Experiment2 added comes on the instrument of Experiment1 and shares its connection
// (channel 2 beside channel 1). Disconnecting Experiment2 keeps Experiment1's connection, and Experiment1
// then runs and records there with nothing told.
TEST_F(KeptFilesApp, DisconnectingAnExperimentKeepsTheConnectionAnotherSharesWithIt) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    TBrowser& browser = ShowAdvancedBrowser();
    ConnectTo(kPlainInstrument, {1});
    ASSERT_FALSE(HasFatalFailure());
    HoldOnly(techid::OCV);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    browser.SetCurExperiment(1);
    TExperiment& first = *browser.Experiments().GetItem(0);
    TExperiment& second = *browser.Experiments().GetItem(1);
    ASSERT_TRUE(second.DeviceComm().IsConnected());
    EXPECT_EQ(second.DeviceComm().GetAddress(), kPlainInstrument);
    EXPECT_EQ(second.DeviceComm().GetConnectionId(), first.DeviceComm().GetConnectionId());
    {
        experiments::TBrowserSelection selection;
        std::string reason;
        ASSERT_TRUE(browser.GetCurSelection(selection, reason)) << reason;
        UserClickTreeItem(browser.Tree(), selection.DeviceNode);
        UserOpenSection(browser.DeviceSelPane()->DeviceBar());
    }
    auto* list = Find<QListWidget>(browser.DeviceSelPane(), "lstChannels");
    UserCheckItem(list, list->model()->index(1, 0));
    Disconnect();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(first.DeviceComm().IsConnected());
    browser.SetCurExperiment(0);
    const std::string folder = Tmp.Root() + "shared";
    std::filesystem::create_directories(folder);
    RunFromSynchronization(0, QStringLiteral("shared"), folder);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !first.IsRunning(); }, 120000));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = first.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GT(ReadFileValues(files[0], {4})[4].size(), 10u) << files[0];
    first.CloseConnection();
}

// The data folder goes away (moved off) 3 s into a 20 s OCV, or the file alone is moved off and a hard link
// to a private data file of the user's (a copy of the run's file as it was, 0600) or another file of one
// name (such a copy) is put at its name: the user is told at once; the points the file cannot take are kept
// for their time, then go to a recovery file of the program's own folder, which the user is told of at once,
// and at the run's end with every point it took. The file and the recovery file together hold every point of
// the run, once each, and the private file, or the file put at the name, is as it was: the run writes its own
// file through the descriptor it keeps, never whatever stands at its name.
TEST_F(KeptFilesApp, ARecordingWhoseFolderGoesAwayKeepsEveryPointInARecoveryFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    TBrowser& browser = StartWithTechniques({techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    std::atomic<int64_t> now{1000};
    e.SetClock([&now] { return now.load(); });
    browser.ForceSelection(5);
    editors::TTechniqueForm* ocv = browser.RightFrame()->TechFrame()->Form();
    ASSERT_NE(ocv, nullptr);
    lu::test::TypeDuration(*Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration"), "sec", "20");
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* What;
        bool HardLinkAtName;
        bool OtherFileAtName;
    } cases[] = {{"the folder moved away", false, false},
                 {"the file moved away, a hard link put at its name", true, false},
                 {"the file moved away, another file put at its name", false, true}};
    for (const auto& c : cases) {
        const bool fileMoved = c.HardLinkAtName || c.OtherFileAtName;
        const std::string folder = Tmp.Root() + (c.HardLinkAtName    ? "kept/"
                                                 : c.OtherFileAtName ? "other/"
                                                                     : "gone/");
        const std::string away = Tmp.Root() + (c.HardLinkAtName    ? "kept-away/"
                                               : c.OtherFileAtName ? "other-away/"
                                                                   : "away/");
        const std::string privateFile = Tmp.Root() + "private.kxr";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(away);
        ::unlink(privateFile.c_str());
        Boxes.Clear();
        auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) << c.What;
        {
            lu::test::TOneSaveAnswer save(folder + "probe.kxr");
            UserClick(run);
        }
        ASSERT_TRUE(e.IsRunning()) << c.What << ::testing::PrintToString(Boxes.Texts());
        const auto step = [&](int64_t ms) {
            lu::test::SimCtl().AdvanceClock(0.1);
            now += ms;
            Pump(15);
        };
        for (int i = 0; i < 30; ++i)
            step(100);
        ASSERT_TRUE(
            lu::test::PumpUntil([&] { return !ReadFileValues(folder + "probe.kxr", {4})[4].empty(); }, 5000))
            << c.What;
        std::string privateBytes;
        if (fileMoved) {
            // The user's own copy of the file as it is now, kept to himself, whose hard link takes the name;
            // or such a copy made at the name.
            privateBytes = platform::ReadWholeFile(folder + "probe.kxr").value_or("");
            ASSERT_TRUE(platform::ReplaceFileAtomically(privateFile, privateBytes));
            ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
            std::filesystem::rename(folder + "probe.kxr", away + "probe.kxr");
            if (c.HardLinkAtName)
                ASSERT_EQ(::link(privateFile.c_str(), (folder + "probe.kxr").c_str()), 0);
            else
                ASSERT_TRUE(platform::ReplaceFileAtomically(folder + "probe.kxr", privateBytes));
        } else {
            std::filesystem::remove(away);
            std::filesystem::rename(folder, away);
        }
        for (int i = 0; i < 200 && e.IsRunning(); ++i)
            step(100);
        // The instrument is done; what waits is kept for its time, then goes to the recovery file.
        ASSERT_TRUE(lu::test::PumpUntil(
            [&] {
                step(2000);
                return !e.IsRunning();
            },
            60000))
            << c.What;
        Pump(100);
        const std::vector<std::string> texts = Boxes.Texts();
        ASSERT_EQ(texts.size(), 3u) << c.What << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0].rfind("Cannot save data (", 0), 0u) << texts[0];
        EXPECT_NE(texts[0].find("probe.kxr"), std::string::npos) << texts[0];
        EXPECT_NE(texts[0].find("points kept for a new attempt"), std::string::npos) << texts[0];
        const std::string toRecovery = "the points it cannot take are saved into the recovery file ";
        const size_t at = texts[1].find(toRecovery);
        ASSERT_NE(at, std::string::npos) << texts[1];
        const std::string recovery = texts[1].substr(at + toRecovery.size());
        const std::vector<double> recovered = ReadFileValues(recovery, {4})[4];
        const std::vector<double> saved = ReadFileValues(away + "probe.kxr", {4})[4];
        ASSERT_FALSE(recovered.empty()) << recovery << "\n" << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[2].rfind("Cannot save data into " + folder + "probe.kxr, " +
                                     std::to_string(recovered.size()) +
                                     " points saved into the recovery file " + recovery + " in all (",
                                 0),
                  0u)
            << texts[2];
        std::vector<double> all = saved;
        all.insert(all.end(), recovered.begin(), recovered.end());
        std::sort(all.begin(), all.end());
        ASSERT_GT(all.size(), 1000u) << c.What;
        EXPECT_LT(all.front(), 0.05) << c.What;
        EXPECT_GT(all.back(), 19.9) << c.What;
        double widest = 0;
        for (size_t k = 1; k < all.size(); ++k) {
            ASSERT_GT(all[k], all[k - 1]) << c.What << ": a point saved twice at t = " << all[k];
            widest = std::max(widest, all[k] - all[k - 1]);
        }
        EXPECT_LT(widest, 0.05) << c.What << ": points missing from the file and the recovery file";
        if (c.HardLinkAtName) {
            struct stat st {};
            ASSERT_EQ(::stat(privateFile.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << "the private file's mode changed";
            EXPECT_TRUE(platform::ReadWholeFile(privateFile) == privateBytes)
                << "points went into the private file";
        }
        if (c.OtherFileAtName) {
            EXPECT_TRUE(platform::ReadWholeFile(folder + "probe.kxr") == privateBytes)
                << "points went into the file put at the run's file's name";
        }
        std::filesystem::remove(recovery);
    }
}

} // namespace
} // namespace lu::app::test
