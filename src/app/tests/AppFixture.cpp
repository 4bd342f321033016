/*
 * Drives the assembled program in one process as a user would and reads back what it wrote, for
 * the tests built on it. A test runs SetUp, then Start, then ShowMainWindow; the helpers after
 * that reach the widgets through Program, so Program must exist before they are called. Message
 * boxes land in Boxes, files go below Tmp, and the simulated instrument is steered through SimCtl,
 * which is one object for the whole process and is therefore reset before and after each test.
 * Modal windows block the click that opens them, so their answers are installed before that click.
 * Many void helpers use ASSERT, which leaves just the helper itself, so a caller has to look at
 * HasFatalFailure before going on.
 */
#include "AppFixture.h"
#include "analysis/ui/TeeAnalysis.h"
#include "UserActions.h"
#include "datafiles/Recording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "datafiles/DataModule.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "editors/ui/VarnolithGrid.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/BatchForm.h"
#include "graphs/model/Services.h"
#include "graphs/model/ui/PtsSelection.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include <qcustomplot.h>
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "platform/Win1252.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QScrollBar>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWindow>
#include "foundation/OptionsFile.h"

namespace lu::app::test {

// Joins the path without resolving it: with LU_BIN_DIR at /b/bin the picture a.png is saved as
// /b/bin/../a.png, beside the bin folder. An unset and an empty variable both count as the current
// folder.
std::string ShotPath(const char* name) {
    const char* bin = std::getenv("LU_BIN_DIR");
    return std::string(bin && *bin ? bin : ".") + "/../" + name;
}

// Keeps the newest entry as well as the count, because the count alone cannot tell where the log
// stood once older entries have left it. An empty log gives a mark with no newest entry.
TLogMark MarkLog() {
    const std::vector<foundation::TLogEntry> all = foundation::ApplicationLogEntries();
    return {all.size(), all.empty() ? std::nullopt : std::optional<foundation::TLogEntry>(all.back())};
}

// Finds where the marked entry stands now and joins the text of each Exception and Error entry
// after it; the result is empty when there is none. Entries are compared by time, kind and text,
// so two identical ones cannot be told apart.
std::string ErrorsLoggedSince(const TLogMark& mark) {
    const std::vector<foundation::TLogEntry> all = foundation::ApplicationLogEntries();
    const auto same = [](const foundation::TLogEntry& a, const foundation::TLogEntry& b) {
        return a.Time == b.Time && a.Kind == b.Kind && a.Text == b.Text;
    };
    size_t from = 0;
    // The marked entry still stands at its old place, or the log was empty at the mark and is read
    // from the start. The size is tested before the entry is read, since the log may have become
    // shorter than the mark.
    if (!mark.Newest || (mark.Count <= all.size() && same(all[mark.Count - 1], *mark.Newest)))
        from = mark.Newest ? mark.Count : 0;
    else
        for (size_t i = all.size(); i > 0 && from == 0; --i)
            if (same(all[i - 1], *mark.Newest)) from = i;
    std::string logged;
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].Kind == "Exception" || all[i].Kind == "Error")
            logged += " [" + all[i].Kind + "] " + all[i].Text;
    return logged;
}

// Expects the platform's check to find no unreadable part in the text. The failure message is cut
// to the first 400 bytes.
void ExpectReadableMessage(const std::string& text) {
    EXPECT_EQ(platform::UnreadablePart(text), "") << ::testing::PrintToString(text.substr(0, 400));
}

// Builds a program folder of its own for the test, before anything of the program runs. The copies
// and links fail on a name that exists already, so this relies on a fresh oem folder. The
// simulator is reset here so that nothing set by an earlier test carries over.
void AppTest::SetUp() {
    namespace fs = std::filesystem;
    ASSERT_TRUE(lu::test::SimCtl().Complete()) << lu::test::BuildOemFolder();
    lu::test::SimCtl().Reset();
    const std::string oem = Tmp.ProgramFolder() + "oem/";
    fs::create_directories(oem);
    fs::create_directories(Tmp.ProgramFolder() + "techniques");
    // The program's oem folder holds the build's kernel parameter files and links the built library, so
    // that the program binds the very library whose clock the test controls.
    for (const auto& entry : fs::directory_iterator(lu::test::BuildOemFolder())) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".vqc" || entry.path().extension() == ".ini")
            fs::copy_file(entry.path(), oem + name);
        else if (entry.path().extension() == ".so")
            fs::create_symlink(entry.path(), oem + name);
    }
}

// Starts the subsystems and then the program, with the program's name put before the given
// arguments. The argv pointers refer to the strings of the caller's vector, which outlive the call
// made here.
void AppTest::Start(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"OndrixLuvenor"};
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    InitialiseSubsystems(static_cast<int>(argv.size()), argv.data());
    // Set before the program is made, so that TearDown still finalises the subsystems if the
    // construction throws.
    Started = true;
    TProgramOptions options;
    options.MessageBoxes = &Boxes;
    Program = std::make_unique<TProgram>(options);
}

// Shows the main window at a fixed size, which keeps layouts and mouse positions the same from run
// to run. Automatic reconnection is turned off before the window shows, and the splash screen's
// timer handler is called directly rather than waited for.
experiments::TfMainForm& AppTest::ShowMainWindow() {
    experiments::TfMainForm& form = Program->MainForm();
    if (foundation::TIniOptions* options = foundation::GetIniOptions()) options->AutoReconnect = false;
    form.resize(1280, 800);
    form.show();
    form.TimerSplashScreenTimer();
    return form;
}

void AppTest::OfferEveryTool() {
    foundation::TToolOffer& offer = Program->ToolOffer();
    offer.Smooth = offer.QcmSim = offer.QcmFit = offer.CvFit = true;
}

// Selects the technique's node alone and adds it through the selection pane. The old selection is
// cleared first, as nodes left selected would stand beside the wanted one. False means that the
// tree has no such technique; true does not check what the experiment then holds.
bool AppTest::AddTechniqueFromTree(int32_t techID) {
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    browser.ForceSelection(4);
    QTreeWidgetItem* node = browser.TechSelPane()->FindTechnique(techID);
    if (!node) return false;
    browser.TechSelPane()->Tree()->clearSelection();
    node->setSelected(true);
    browser.TechSelPane()->AddFromTechID();
    return true;
}

// Starts the program with channel 1 connected and the default techniques replaced by techIDs, in
// their order. The browser is returned even when the connection failed, as a reference has to be
// returned, so callers test HasFatalFailure before using it.
experiments::TBrowser& AppTest::StartWithTechniques(const std::vector<int32_t>& techIDs) {
    Start();
    experiments::TBrowser& browser = *ShowMainWindow().Browser();
    ConnectSimulator({1});
    if (HasFatalFailure()) return browser;
    browser.ForceSelection(4);
    EXPECT_TRUE(browser.RemoveTechniques());
    for (const int32_t id : techIDs)
        EXPECT_TRUE(AddTechniqueFromTree(id)) << id;
    return browser;
}

// Clicks the technique node at a position counted from 0 and returns the form then shown. A
// missing techniques node or a position past the last one fails the test and gives null.
editors::TTechniqueForm* AppTest::ShowTechniqueForm(int position) {
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    experiments::TBrowserSelection selection;
    std::string reason;
    if (!browser.GetCurSelection(selection, reason) || !selection.TechsNode ||
        position >= selection.TechsNode->childCount()) {
        ADD_FAILURE() << "no technique node " << position << " " << reason;
        return nullptr;
    }
    UserClickTreeItem(browser.Tree(), selection.TechsNode->child(position));
    Pump(20);
    return browser.RightFrame()->TechFrame()->Form();
}

// Clicks Run, answers the save dialog with data/fileName and waits up to 120 s for the run to end.
// It gives the names of the files written, or an empty list when Run stays disabled or the run
// does not end.
std::vector<std::string> AppTest::RunToItsEnd(experiments::TExperiment& e, const std::string& fileName) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    if (!lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) {
        ADD_FAILURE() << "Run stays disabled";
        return {};
    }
    {
        // The answer has to be in place before the click, and the block takes it away again right
        // after, so that later save dialogs are not answered with this name.
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + fileName);
        UserClick(run);
    }
    if (!lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000)) {
        ADD_FAILURE() << "the run did not end";
        return {};
    }
    // What the caller does next may act on the technique form: the one made for the run is replaced.
    EXPECT_TRUE(WaitUntilTheEndShows(e)) << "the browser did not show the run's end";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    return e.GetFilesName();
}

// The experiment can have stopped while the browser still shows it running, so both are awaited.
// Gives false when ms runs out first.
bool AppTest::WaitUntilTheEndShows(experiments::TExperiment& e, int ms) {
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    return lu::test::PumpUntil([&] { return !e.IsRunning() && !browser.RunStateBehind(); }, ms);
}

// Leaves experiment 0 on channel 1 and experiment 1 on channel 2 with an OCV as its technique, and
// returns the latter. Null comes back as soon as a step fails, with the failure already recorded.
experiments::TExperiment* AppTest::StartTwoExperimentsTheSecondAnOcv() {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    experiments::TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    if (HasFatalFailure()) return nullptr;
    EXPECT_EQ(AddExperimentFromMenu(), 2);
    if (browser.Experiments().Count() != 2) return nullptr;
    browser.SetCurExperiment(1);
    // An experiment added comes connected to the instrument of the one before: let go, then its own channel.
    if (browser.GetCurExperiment()->DeviceComm().IsConnected()) {
        UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
        UserOpenSection(browser.DeviceSelPane()->DeviceBar());
        UserClick(Find<QPushButton>(browser.DeviceSelPane(), "btnConnect"));
    }
    ConnectSimulator({2});
    if (HasFatalFailure()) return nullptr;
    browser.ForceSelection(4);
    EXPECT_TRUE(browser.RemoveTechniques());
    if (!AddTechniqueFromTree(catalogue::techid::OCV)) {
        ADD_FAILURE() << "no OCV in the technique tree";
        return nullptr;
    }
    return browser.Experiments().GetItem(1);
}

// The handler is installed first because the click on the batch button does not return until the
// window closes. It fills the window, clicks Run and then rejects the window to end that wait.
// False means that the window never showed.
bool AppTest::RunBatchWindow(const std::function<void(experiments::TfBatchFilesSelectionFrm&)>& fill) {
    bool ran = false;
    WhenModalShows<experiments::TfBatchFilesSelectionFrm>([&](experiments::TfBatchFilesSelectionFrm& batch) {
        fill(batch);
        UserClick(Find<QPushButton>(&batch, "sbtnRun"));
        ran = true;
        batch.reject();
    });
    UserClick(Find<QToolButton>(&Program->MainForm(), "btnRunBatch"));
    Pump(20);
    return ran;
}

// Looks the action up by its caption, so a change of that text fails here. It returns the number
// of experiments after the click, which the caller compares with what it expects.
int AppTest::AddExperimentFromMenu() {
    experiments::TfMainForm& form = Program->MainForm();
    QAction* add = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Add Experiment...")) add = a;
    EXPECT_NE(add, nullptr);
    if (add) add->trigger();
    Pump(50);
    return form.Browser()->Experiments().Count();
}

// Records a CV on channel 1 and returns its file's path, or an empty string when a step failed or
// no file was made. The number of cycles is set where the technique's form has that field and is
// otherwise left alone.
std::string AppTest::RecordCv(int32_t techID, int cycles, const std::string& fileName) {
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    ConnectSimulator({1});
    if (HasFatalFailure()) return {};
    browser.ForceSelection(4);
    EXPECT_TRUE(browser.RemoveTechniques());
    const bool added = AddTechniqueFromTree(techID);
    EXPECT_TRUE(added);
    if (!added) return {};
    browser.ForceSelection(5);
    editors::TTechniqueForm* form = browser.RightFrame()->TechFrame()->Form();
    EXPECT_NE(form, nullptr);
    if (auto* count = form ? form->findChild<foundation::TNumEdit*>("ne_NumberOfCycles") : nullptr)
        count->SetValue(cycles);
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + fileName);
        UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnRun"));
    }
    experiments::TExperiment& e = *browser.GetCurExperiment();
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the CV ends";
    const std::vector<std::string> files = e.GetFilesName();
    EXPECT_EQ(files.size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
    if (files.empty()) return {};
    // The last points reach the file after the run has ended.
    std::uintmax_t size = 0;
    // Waits until two looks at the size, 1.5 s apart, agree. Sizes of 1200, 1800 and 1800 end the
    // wait at the third look; as size begins at 0, a file with content takes at least two. After
    // 40 looks, about a minute, the file is taken as it is.
    for (int i = 0; i < 40; ++i) { // unchanged for longer than a polling pass
        Pump(1500);
        const std::uintmax_t now = std::filesystem::file_size(files.front());
        if (now == size) break;
        size = now;
    }
    return files.front();
}

// The clock speed is set to 0 before the program starts, so that the run does not go forward until
// the caller moves the clock. Returns the running experiment, or null when it could not be set up
// or is not running after the click; TearDown's reset puts the clock back.
experiments::TExperiment* AppTest::RunOcvOnASteppedClock(const char* seconds, const std::string& fileName) {
    EXPECT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    if (HasFatalFailure()) return nullptr;
    experiments::TExperiment& e = *browser.GetCurExperiment();
    browser.ForceSelection(5);
    editors::TTechniqueForm* ocv = browser.RightFrame()->TechFrame()->Form();
    auto* rest = ocv ? Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration") : nullptr;
    if (!rest) return nullptr;
    lu::test::TypeDuration(*rest, "sec", seconds);
    if (HasFatalFailure()) return nullptr;
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    if (!lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) return nullptr;
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + fileName);
        UserClick(run);
    }
    EXPECT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    return e.IsRunning() ? &e : nullptr;
}

// Loads through the menu and returns how many files the legend listed, or -1 when the legend never
// showed. Without an answer the legend is rejected, so nothing is chosen in it.
int AppTest::LoadDataFileFromMenu(const std::string& path,
                                  const std::function<int(graphs::TLegendWin&)>& answer) {
    TOneFileChooser chooser(path);
    auto& manager = graphs::GraphWinManager();
    const auto previous = manager.ShowLegendModal;
    int legendFiles = -1;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        legendFiles = legend.Model.Count();
        return answer ? answer(legend) : static_cast<int>(QDialog::Rejected);
    };
    QAction* load = Program->MainForm().findChild<QAction*>("mnuLoadDataFile");
    EXPECT_NE(load, nullptr);
    if (load) load->trigger();
    // The handler refers to this call's locals, so the earlier one has to be back before the
    // return.
    manager.ShowLegendModal = previous;
    return legendFiles;
}

// Makes the ticks in the legend exactly the ones asked for: everything is unticked first, then one
// box is ticked per axis. The legend has a fixed set of rows that the scroll bar moves over the
// variables, so a row's variable has to be read again at each position.
void UserChooseAxes(graphs::TLegendWin& legend, int x, int y1, int y2, bool same) {
    if (!legend.isVisible()) legend.show();
    Pump(10);
    UserTick(legend.cSameUnits, same);
    QScrollBar* bar = legend.UnitsScrollBar;
    // Runs act at each scroll position until it returns true. With the bar hidden all the
    // variables fit in the rows, and act runs once.
    const auto everyPosition = [&](const std::function<bool()>& act) {
        if (bar->isHidden()) {
            act();
            return;
        }
        for (int at = bar->minimum(); at <= bar->maximum(); ++at) {
            UserScrollTo(bar, at);
            if (act()) return;
        }
    };
    const auto columns = [&](int r) {
        return std::array<QCheckBox*, 3>{legend.cX[static_cast<size_t>(r)],
                                         legend.cY1[static_cast<size_t>(r)],
                                         legend.cY2[static_cast<size_t>(r)]};
    };
    everyPosition([&] {
        for (int r = 0; r < graphs::kVariableRows; ++r)
            for (QCheckBox* box : columns(r))
                if (box->isVisible() && box->isChecked()) UserTick(box, false);
        // False keeps the scrolling going, since ticked boxes may stand at any position.
        return false;
    });
    // Each variable is paired with the column of its axis. For x 4, y1 6 and y2 0, variable 4 is
    // ticked in the X column and 6 in the Y1 column, and the third pair is passed over because 0
    // means no variable.
    const std::pair<int, int> picks[] = {{x, 0}, {y1, 1}, {y2, 2}};
    for (const auto& [var, axis] : picks) {
        if (var == 0) continue;
        int shown = 0; // the file's own id for the variable (an equivalent may stand for it)
        ASSERT_TRUE(legend.Model.IsVarSelectable(var, legend.Model.CurrentSlot, shown)) << var;
        bool ticked = false;
        everyPosition([&] {
            for (int r = 0; r < graphs::kVariableRows && !ticked; ++r)
                if (legend.RowVars[static_cast<size_t>(r)] == shown) {
                    UserTick(columns(r)[static_cast<size_t>(axis)]);
                    ticked = true;
                }
            return ticked;
        });
        ASSERT_TRUE(ticked) << "no row shows the variable " << var;
    }
}

// Opens the file with the legend answered by UserChooseAxes and OK. With everyVariable the box
// that hides the state byte is unticked first, so that the variables behind it can be chosen. The
// legend handler is null afterwards, whatever it was before.
void AppTest::ShowFileWithAxes(const std::string& folder, const std::string& name, int x, int y, int y2,
                               bool everyVariable) {
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [x, y, y2, everyVariable](graphs::TLegendWin& legend) {
        if (everyVariable) {
            legend.show();
            UserTick(legend.cHideStateByte, false);
        }
        UserChooseAxes(legend, x, y, y2);
        UserClick(legend.bOK);
        return legend.result();
    };
    manager.ShowDataFile(folder, name);
    manager.ShowLegendModal = nullptr;
}

// Connects the current experiment, which is the one selected in the browser, and ticks its
// channels. An assertion that fails here ends this method alone, so callers check HasFatalFailure.
void AppTest::ConnectSimulator(const std::vector<int>& channels, const char* address) {
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    auto* pane = browser.DeviceSelPane();
    // The current experiment's Device node clicked, the address typed, Connect clicked, the channels
    // ticked: as a user connects.
    experiments::TBrowserSelection selection;
    std::string reason;
    ASSERT_TRUE(browser.GetCurSelection(selection, reason)) << reason;
    UserClickTreeItem(browser.Tree(), selection.DeviceNode);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(pane->isVisible());
    UserOpenSection(pane->DeviceBar());
    // An experiment connected (an experiment added to the browser comes connected to the instrument of the
    // one before) is disconnected first.
    if (browser.GetCurExperiment()->DeviceComm().IsConnected())
        UserClick(Find<QPushButton>(pane, "btnConnect"));
    UserTick(Find<QRadioButton>(pane, "rbCustomIP"));
    UserType(Find<QLineEdit>(pane, "edtIPAddress"), QString::fromLatin1(address));
    UserClick(Find<QPushButton>(pane, "btnConnect"));
    ASSERT_TRUE(browser.GetCurExperiment()->DeviceComm().IsConnected())
        << address << ::testing::PrintToString(Boxes.Texts());
    auto* list = Find<QListWidget>(pane, "lstChannels");
    // Channels are numbered from 1 and rows from 0: channel 2 is row 1 and needs a list of at
    // least two rows.
    for (const int ch : channels) {
        ASSERT_GT(list->count(), ch - 1);
        UserCheckItem(list, list->model()->index(ch - 1, 0));
    }
}

TFileHardware ReadFileHardware(const std::string& name) {
    int32_t techID = 0;
    datafiles::TParamBlock block;
    datafiles::TTechniqueSettings stored(0);
    std::string reason;
    EXPECT_TRUE(datafiles::GetParamsFromFile(name, techID, block, stored, reason)) << name << ": " << reason;
    return {stored.AdvParams, stored.RecordOptions};
}

// Reads the whole column of each variable asked for, keyed by its id. A variable that the file
// lacks has no key, and fails the test if everyVariable is set; a file without points gives no
// keys either, as a key is made with its first value.
std::map<int, std::vector<double>> ReadFileValues(const std::string& name, const std::vector<int>& ids,
                                                  bool everyVariable) {
    std::map<int, std::vector<double>> values;
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    EXPECT_TRUE(datafiles::OpenFileData(name, header, rec)) << name;
    for (const int id : ids) {
        int position = 0;
        const bool held = datafiles::FindVarPosition(header, id, position);
        EXPECT_TRUE(held || !everyVariable) << name << " " << id;
        if (!held) continue;
        for (int32_t i = 0; i < header.NbPoints; ++i) {
            double v = 0;
            datafiles::GetPointValue(i, position, header, rec, v);
            values[id].push_back(v);
        }
    }
    datafiles::ClearFileRecord(header, rec);
    return values;
}

// Opens the Graph Properties window from the graph's menu, lets act work in it and closes it. A
// null graph stands for graph 1 of the active window.
void RunGraphPropertiesOf(graphs::TTeeGraph* graph,
                          const std::function<void(graphs::TGraphPropertiesWin&)>& act, bool ok) {
    if (!graph) {
        graphs::TTeeGraphWin* win = graphs::GraphWinManager().GetActiveWin();
        ASSERT_TRUE(win && win->GetGraph(1));
        graph = win->GetGraph(1);
    }
    bool ran = false;
    // Stopped below when the window did not show: the watch refers to this call's locals.
    const QPointer<QTimer> watch =
        WhenModalShows<graphs::TGraphPropertiesWin>([&](graphs::TGraphPropertiesWin& w) {
            act(w);
            ran = true;
            // act may have closed the window already, hence the tests of visibility. If OK leaves
            // it open, it is rejected, because otherwise the triggered action would never return.
            if (ok && w.isVisible()) UserClick(Find<QPushButton>(&w, "bOK"));
            if (w.isVisible()) w.reject();
        });
    graph->PopupMnu2DPopup();
    QAction* action = graph->PopupMnu2D()->findChild<QAction*>("mnuGraphProperties");
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(ran) << "the graph's Graph Properties window did not show";
    if (!ran && watch) {
        watch->stop();
        watch->deleteLater();
    }
}

// Ends the running program, if there is one, and starts another in the same folders. Tmp and the
// simulator are not reset, so the new program finds the files and the instrument state left by the
// one before.
void AppTest::StartAfresh(const std::vector<std::string>& arguments) {
    if (Started) {
        Program.reset();
        FinaliseSubsystems();
        Started = false;
    }
    Start(arguments);
}

// The program goes first, then the objects it left to deleteLater, while the subsystems they may
// use still stand. The subsystems are finalised last, and not at all when the test never started
// them.
void AppTest::TearDown() {
    Program.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Started) FinaliseSubsystems();
    lu::test::SimCtl().Reset();
}

TChannelInfos SimulatedBoard() {
    TChannelInfos board{};
    board.BoardVersion = 3;
    board.BoardSerialNumber = 1000;
    board.FirmwareCode = 2;
    board.FirmwareVersion = 556;
    board.XilinxVersion = 0x0403;
    board.ZBoard = 1;
    board.LinearScanBoard = 1;
    board.MemSize = 4 * 1024 * 1024;
    board.MaxIRange = 10;
    board.MinIRange = 1;
    board.MaxBandwidth = 9;
    return board;
}

// Puts the same board at each position. The first one refused ends the loop, with the later
// positions left as they were.
void PlugLinearScanBoards(std::initializer_list<uint8_t> positions) {
    const TChannelInfos board = SimulatedBoard();
    for (const uint8_t position : positions)
        ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", position, &board), 0) << position;
}

// While this object lives, the points selection dialog is shown without blocking, answered, and
// confirmed with OK. Without an answer the group button is clicked. The answer is copied into the
// handler, so it may be a temporary, but what it captures by reference has to live as long as this
// object.
TZoneChoiceAnswer::TZoneChoiceAnswer(std::function<void(graphs::TTeePtsSelectionFrm&)> answer) {
    graphs::GraphModelServices().PointsSelectionForm.Bind([answer](graphs::TTeePtsSelectionFrm& dialog) {
        dialog.show();
        if (answer)
            answer(dialog);
        else
            UserClick(dialog.rbGroup);
        UserClick(dialog.btOK);
        return dialog.result() == QDialog::Accepted;
    });
}

TZoneChoiceAnswer::~TZoneChoiceAnswer() {
    graphs::GraphModelServices().PointsSelectionForm.Unbind();
}

// An open section is left alone, as another click on its header could close it; calling this twice
// is therefore harmless.
void UserOpenSection(instruments::TCollapsibleSection* section) {
    ASSERT_NE(section, nullptr);
    if (section->IsExpanded()) return;
    UserClick(section->Header());
    ASSERT_TRUE(section->IsExpanded()) << section->objectName().toStdString() << " did not open";
}

// Turns the simulated board into a multiplexer at position 0, with serial number 0 and 1 MiB of
// memory in place of 4.
void PlugMultiplexerBoard() {
    TChannelInfos board = SimulatedBoard();
    board.BoardSerialNumber = 0;
    board.MUXBoard = 1;
    board.MemSize = 1 << 20;
    ASSERT_EQ(lu::test::SimCtl().SetChannelInfos("127.0.0.1", 0, &board), 0);
}

// Describes a plate of one row and three columns, with electrodes 1, 2 and 3 on pads 1, 5 and 33
// of one well. The file is written relative to the temporary root and its path returned relative
// to the program folder; both name the same file because that folder is the root's bin.
std::string WritePlateMatrix(lu::test::TTempProgramFolder& folder) {
    folder.WriteFile(
        "bin/Matrix/plate.mtrx",
        "<fileinfo company=\"varnolith\" type=\"matrixconfigfile\"><matrice configname=\"P3\" "
        "colonne=\"3\" ligne=\"1\" nbelec=\"3\" nbwell=\"1\"><e Row=\"0\" Col=\"0\" numelec=\"1\" "
        "numpad=\"1\" idwell=\"0\"/><e Row=\"0\" Col=\"1\" numelec=\"2\" numpad=\"5\" idwell=\"0\"/>"
        "<e Row=\"0\" Col=\"2\" numelec=\"3\" numpad=\"33\" idwell=\"0\"/></matrice></fileinfo>");
    return folder.ProgramFolder() + "Matrix/plate.mtrx";
}

// Selects the electrodes from column 0 to column last, counted from 0, in the grid's first row: a
// plain click sets the start and a Shift click extends the selection, so last 2 takes three
// electrodes.
void SelectThePlatesElectrodes(editors::TTechniqueForm* mux, int last, const char* configuration) {
    ASSERT_NE(mux, nullptr);
    auto* files = Find<QComboBox>(mux, "cmboMatrixFile");
    const int entry = files->findText(QString::fromLatin1(configuration));
    ASSERT_GE(entry, 0);
    if (files->currentIndex() != entry) UserPickRow(files, entry);
    bool selected = false;
    WhenModalShows<editors::TVarnolithGridSelection>([&](editors::TVarnolithGridSelection& shownWindow) {
        auto* window = &shownWindow;
        editors::TVarnolithGrid* grid = window->VarnolithGrid1;
        // With columns 40 wide and grid lines of 1, the middle of column 2 is at 2 * 41 + 20 =
        // 102.
        const auto centre = [&](int col) {
            return QPoint(col * (grid->DefaultColWidth + grid->GridLineWidth) + grid->DefaultColWidth / 2,
                          grid->DefaultRowHeight / 2);
        };
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, centre(0));
        QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, centre(last));
        UserClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")));
        selected = true;
    });
    UserClick(Find<QPushButton>(mux, "btnSelect"));
    ASSERT_TRUE(selected);
}

void UserPickRowByKeys(QComboBox& list, int row) {
    UserShowTabs(&list);
    ASSERT_TRUE(list.isVisible());
    ASSERT_TRUE(list.isEnabled());
    list.setFocus();
    QTest::mouseClick(&list, Qt::LeftButton);
    if (!list.view()->isVisible()) list.showPopup(); // a style that opens the list on press only
    QAbstractItemView* view = list.view();
    ASSERT_TRUE(view->isVisible());
    // Moves one row per key press, so going from row 0 to row 3 takes three Downs. The guard
    // allows as many presses as there are rows, so a row the keys cannot reach fails the check
    // below instead of looping for ever.
    for (int guard = list.count(); view->currentIndex().row() != row && guard > 0; --guard)
        QTest::keyClick(view, view->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(view->currentIndex().row(), row);
    QTest::keyClick(view, Qt::Key_Return);
}

// Drags a band from x0 to x1 in the selected trace's coordinates, starting at the bottom of the
// plot. A top that is not finite takes the band up to the plot's upper edge. The mouse test stays
// replaced on the graph afterwards.
void UserMarksBand(graphs::TTeeGraph* g, graphs::TTeeGraphWin* window, double x0, double x1, double top) {
    ASSERT_NE(g, nullptr);
    ASSERT_NE(window, nullptr);
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    QCustomPlot* chart = g->DataChart2D();
    Pump(20);
    // The conversions to pixels below use the axes as last laid out, so the chart is drawn first.
    chart->replot();
    graphs::TChartTrace* t = g->Traces()->SelectedTrace();
    ASSERT_NE(t, nullptr);
    QCPAxis* y = t->ValueAxis();
    QCPAxis* x = y->axisRect()->axis(QCPAxis::atBottom);
    const QRect plot = chart->axisRect()->rect();
    // Keeps the drag within the plot by one pixel: between 50 and 450, a pixel of 30.2 becomes 51
    // and one of 500 becomes 449. The plot has to be more than two pixels across for these bounds
    // to hold.
    const auto inside = [](double pixel, int low, int high) {
        return static_cast<int>(std::clamp<double>(std::round(pixel), low + 1, high - 1));
    };
    const QPoint start(inside(x->coordToPixel(x0), plot.left(), plot.right()), plot.bottom() - 1);
    const QPoint end(inside(x->coordToPixel(x1), plot.left(), plot.right()),
                     std::isfinite(top) ? inside(y->coordToPixel(top), plot.top(), plot.bottom())
                                        : plot.top() + 1);
    UserClick(window->btnSelection);
    QTest::mousePress(chart, Qt::LeftButton, {}, start);
    QTest::mouseMove(chart, (start + end) / 2);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, end);
    UserClick(window->btnScroll);
}

// Moves the window once it has settled. The distance is the sum of both offsets: 2 pixels off each
// way is accepted, 3 and 2 is not.
void UserDragsWindow(analysis::TTeeAnalysisFrm* frm, const QPoint& to) {
    ASSERT_TRUE(lu::test::PumpUntil([&] { return frm->Settled(); }, 60000)) << "the window never settled";
    frm->windowHandle()->setFramePosition(to);
    // A window manager may put the frame a pixel or two off.
    ASSERT_TRUE(lu::test::PumpUntil([&] { return (frm->pos() - to).manhattanLength() <= 4; }, 10000))
        << "the window stays at " << frm->pos().x() << "," << frm->pos().y();
}

// Chooses the three variables by the names the legend shows and confirms with OK. It does not
// scroll, so the names have to be among the rows visible when the legend opens.
void UserEnters3D(graphs::TTeeGraph* g, const char* x, const char* y, const char* depth) {
    g->PopupMnu2DPopup();
    RunModal<graphs::TLegendWin>(
        g->PopupMnu2D()->findChild<QAction*>("mnu3D"), [&](graphs::TLegendWin& legend) {
            const char* columns[] = {"cX%1", "cY1_%1", "cY2_%1"};
            const char* names[] = {x, y, depth};
            for (int axis = 0; axis < 3; ++axis) {
                int row = 0;
                // Hidden rows are passed over, as they may carry text that is not on show. When no
                // row matches, the search ends one past the last label, where no check box is
                // found and the assertion names the variable.
                while (QLabel* label = legend.findChild<QLabel*>(QString("lUnit%1").arg(row + 1))) {
                    if (label->isVisible() && label->text() == QString::fromUtf8(names[axis])) break;
                    ++row;
                }
                auto* box = legend.findChild<QCheckBox*>(QString(columns[axis]).arg(row + 1));
                ASSERT_NE(box, nullptr) << names[axis] << " is not listed";
                UserTick(box);
            }
            UserClick(Find<QPushButton>(&legend, "bOK"));
        });
    Pump(200);
}

} // namespace lu::app::test
