#pragma once
// The assembled program for a test: a temporary program folder with the build's kernel parameter
// files and simulated control library, the subsystems initialised as main does, and the program made
// as main makes it, with scripted message boxes. The simulator's test control drives the same library
// the program bound.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileColumns.h"
#include "MainWindowDriver.h"
#include "ScriptedMessageBoxes.h"
#include "SimulatorControl.h"
#include "TempProgramFolder.h"
#include "app/AppStartup.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/LuLOG.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

class QComboBox;

namespace lu::graphs {
class TGraphPropertiesWin;
class TLegendWin;
class TTeeGraph;
class TTeeGraphWin;
class TTeePtsSelectionFrm;
} // namespace lu::graphs
namespace lu::experiments {
class TBrowser;
class TExperiment;
class TfBatchFilesSelectionFrm;
} // namespace lu::experiments
namespace lu::editors {
class TTechniqueForm;
}
namespace lu::instruments {
class TCollapsibleSection;
}
namespace lu::analysis {
class TTeeAnalysisFrm;
}

namespace lu::app::test {

template <class T> T* Find(QObject* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Where the screenshots go: beside the build's bin folder, else the working folder.
std::string ShotPath(const char* name);

// The values of some variables of every point of a data file, by variable id; a variable the file does not
// hold fails the test, or with `everyVariable` off is left out.
std::map<int, std::vector<double>> ReadFileValues(const std::string& name, const std::vector<int>& ids,
                                                  bool everyVariable = true);
// The values of one variable of every point a data file (being recorded) holds so far; empty while the file
// cannot be read yet (the run has not written its header) or has no such variable.
using lu::test::FileColumn;

// The advanced parameters and the recording options a data file's settings hold, read back from the file
// (the test fails when it cannot be read).
struct TFileHardware {
    datafiles::TAdvancedParams AdvParams;
    datafiles::TRecordOptions RecordOptions;
};
TFileHardware ReadFileHardware(const std::string& name);

using lu::test::Pump;

// In the shown file selection window, axes chosen as the user chooses them: "Same selection for all files"
// set to `same`, every box ticked in the current file's rows cleared, then the rows of `x`, `y1` (and `y2`
// when not 0) ticked in their columns, each row brought into view with the scroll bar's arrows. The window
// is shown first when it is not.
void UserChooseAxes(graphs::TLegendWin& legend, int x, int y1, int y2 = 0, bool same = true);

// The open dialog answering with one file while alive (the bound chooser comes back afterwards).
class TOneFileChooser final : public platform::IFileChooserService {
public:
    explicit TOneFileChooser(const std::string& path)
        : Path(path), Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TOneFileChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override { return Path; }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        return {{Path}, 1};
    }

private:
    std::string Path;
    platform::IFileChooserService* Previous;
};

// The open dialog answering with these files while alive (the bound chooser comes back afterwards).
class TFilesChooser final : public platform::IFileChooserService {
public:
    explicit TFilesChooser(std::vector<std::string> paths)
        : Paths(std::move(paths)), Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TFilesChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        return Paths.front();
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        return {Paths, 1};
    }

private:
    std::vector<std::string> Paths;
    platform::IFileChooserService* Previous;
};

// "&Graph Properties..." of the graph's menu (the active window's first graph when none is given) and
// `act` run on the open dialog; OK is clicked afterwards when `ok`, and a dialog a failed step left open is
// cancelled.
void RunGraphPropertiesOf(graphs::TTeeGraph* graph,
                          const std::function<void(graphs::TGraphPropertiesWin&)>& act, bool ok);

// A message (a box's text, a log line) a person can read: every character printable, lines apart at CR LF,
// neither too long nor too many of them (platform::UnreadablePart).
void ExpectReadableMessage(const std::string& text);

// Where the application log stands: how many entries it holds and its newest (it keeps the oldest first, and
// drops the oldest past its size).
struct TLogMark {
    size_t Count = 0;
    std::optional<foundation::TLogEntry> Newest;
};
TLogMark MarkLog();
// The errors and exceptions logged after `mark`, as one text. Entries alike (a failure logged again within
// the same second) count as new by their number; after the log dropped its oldest, what follows the last
// entry like the mark's newest.
std::string ErrorsLoggedSince(const TLogMark& mark);

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Initialises the subsystems with these arguments (after the program name) and makes the program.
    void Start(const std::vector<std::string>& arguments = {});
    // The program made afresh, as after a restart: the one before, if any, ended and its subsystems
    // finalised first.
    void StartAfresh(const std::vector<std::string>& arguments = {});
    // The main window after its start-up timer, shown at a fixed size.
    experiments::TfMainForm& ShowMainWindow();
    // Every analysis tool offered, as a build with every tool switched on offers them: the tools the
    // build switches keep closed (Smooth, QCM Sim, QCM Fit, CV Fit) open their pages and show their
    // menu entries, so that a sweep of every page reaches them too.
    void OfferEveryTool();
    // The simulated instrument at `address` chosen in the device pane as a user does (the address typed,
    // Connect), with these channels ticked (1-based).
    void ConnectSimulator(const std::vector<int>& channels, const char* address = "127.0.0.1");
    // Adds the technique of that TechID to the current experiment from the technique tree, as a user
    // does (select its node, Add); false when the tree has no such technique.
    bool AddTechniqueFromTree(int32_t techID);
    // The program started with its main window shown, channel 1 of the simulated instrument connected
    // and the current experiment's techniques replaced by these, added from the tree; its browser (check
    // HasFatalFailure() after it).
    experiments::TBrowser& StartWithTechniques(const std::vector<int32_t>& techIDs);
    // The form of the current experiment's technique at that position, selected in the experiment tree as
    // a user does; null when none shows.
    editors::TTechniqueForm* ShowTechniqueForm(int position);
    // Run clicked once it is enabled, the data file named data/<fileName>, and the run waited for to its
    // end, shown by the browser, with no message shown; the files the experiment wrote (empty after a
    // failure).
    std::vector<std::string> RunToItsEnd(experiments::TExperiment& e, const std::string& fileName);
    // Waits until the browser shows that the experiment's run is over, as Run enabled again tells a user:
    // until then the technique form shown is the one made for the run, which the browser makes anew at its
    // next look at the run (once a second). False when that did not come within `ms`.
    bool WaitUntilTheEndShows(experiments::TExperiment& e, int ms = 5000);
    // "Add Experiment..." of the advanced browser, as a user picks it; the number of experiments after it.
    int AddExperimentFromMenu();
    // The program started with its main window shown and the advanced browser on, a second experiment added
    // from its menu, each experiment on its own channel of the simulated instrument (1 and 2), and the
    // second's techniques replaced by an OCV from the tree: the second experiment, null after a failure.
    experiments::TExperiment* StartTwoExperimentsTheSecondAnOcv();
    // The batch window (a debug-mode tool) opened with the main window's button, `fill` choosing its files
    // and folder as a user does, then its Run clicked (which returns once the batch has run) and the window
    // closed; false when it did not open.
    bool RunBatchWindow(const std::function<void(experiments::TfBatchFilesSelectionFrm&)>& fill);
    // Records a CV (of that TechID, its cycle count set to `cycles`) on channel 1 of the simulated
    // instrument into data/<fileName> and waits until the file has stopped growing; its path, or empty
    // after a failure.
    std::string RecordCv(int32_t techID, int cycles, const std::string& fileName);
    // The program started with channel 1 of the simulated instrument connected, its clock stepped by the
    // test (speed 0), and an OCV of `seconds` s (typed in its form) run into data/<fileName>: the running
    // experiment, null after a failure.
    experiments::TExperiment* RunOcvOnASteppedClock(const char* seconds, const std::string& fileName);
    // Loads this file through File > "Load Data File..." (the open dialog answering with it); the number of
    // files the file selection window then showed (it is closed with Cancel unless `answer` gives the
    // window's result), -1 when it did not open.
    int LoadDataFileFromMenu(const std::string& path,
                             const std::function<int(graphs::TLegendWin&)>& answer = {});
    // Shows folder + name in the active graph as the file selection window would, with variable `x` on X
    // and `y` on Y1 (and `y2` on Y2 when given) ticked and OK pressed. With `everyVariable` the window lists
    // the state and amplitude variables too (its "hide" box cleared first).
    void ShowFileWithAxes(const std::string& folder, const std::string& name, int x, int y, int y2 = 0,
                          bool everyVariable = false);

    lu::test::TTempProgramFolder Tmp;
    lu::test::TScriptedMessageBoxes Boxes;
    std::unique_ptr<TProgram> Program;
    bool Started = false;
};

// While it lives, the choice of zones a fit asks for (the points-selection dialog) is answered as a user
// answers it: `answer` clicks in the shown dialog, by default the group of marked points; then OK.
class TZoneChoiceAnswer {
public:
    explicit TZoneChoiceAnswer(std::function<void(graphs::TTeePtsSelectionFrm&)> answer = {});
    ~TZoneChoiceAnswer();
    TZoneChoiceAnswer(const TZoneChoiceAnswer&) = delete;
    TZoneChoiceAnswer& operator=(const TZoneChoiceAnswer&) = delete;
};

// The section of the device pane opened with a click on its header, when it is closed.
void UserOpenSection(instruments::TCollapsibleSection* section);

// The simulated instrument's channels of these 0-based positions carry the linear-scan board (the board
// CV Linear asks for; no low-current board). Check HasFatalFailure() after it.
void PlugLinearScanBoards(std::initializer_list<uint8_t> positions);
// The option board of a simulated channel the app tests plug: firmware the program takes, an impedance and
// a linear-scan board, 4 MB of memory, current ranges 1..10, bandwidths up to 9.
TChannelInfos SimulatedBoard();

// The entry of the row chosen as a user does from the keyboard: the list opened with a click, the arrow
// keys and Return. (A click on the entry opens a dialog the entry asks for while the click is handled; after
// Cancel the list shows the entry before, which a pick that checks and tries again would take for a missed
// click.)
void UserPickRowByKeys(QComboBox& list, int row);

// Runs `act` once on the modal window of type W as soon as one is shown, looked for on every turn of the
// event loop for at most `timeoutMs` (then the test fails). Armed before the user action that opens the
// window: unlike a single zero-delay call, it does not fire too early when the action itself turns the
// event loop before the window shows (a list opening, a window exposed), which left the window open with
// no one to close it. The timer is returned so that a caller whose window may rightly not show can stop it
// (it deletes itself once it ran).
template <class W> QTimer* WhenModalShows(std::function<void(W&)> act, int timeoutMs = 10000) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(0);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, timeoutMs, act = std::move(act)] {
        W* w = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (!w && !clock.hasExpired(timeoutMs)) return;
        timer->stop();
        timer->deleteLater();
        if (w)
            act(*w);
        else
            ADD_FAILURE() << "no modal window of the expected kind showed";
    });
    timer->start();
    return timer;
}

// Triggers the item and runs `act` on the modal window of type W that it opens (rejected afterwards
// when still shown).
template <class W> void RunModal(QAction* item, const std::function<void(W&)>& act) {
    ASSERT_NE(item, nullptr);
    bool ran = false;
    WhenModalShows<W>([&](W& w) {
        act(w);
        ran = true;
        if (w.isVisible()) w.reject();
    });
    item->trigger();
    EXPECT_TRUE(ran) << item->objectName().toStdString();
}

// Points marked as a user marks them: the window's selection button clicked, a rubber band dragged over the
// plot of `g` from its bottom at X `x0` to X `x1` and Y `top` (axis values of the chosen trace, kept inside
// the plot; the plot's top when not finite), then the scroll button clicked back. The band starts at the
// bottom, away from the legend.
void UserMarksBand(graphs::TTeeGraph* g, graphs::TTeeGraphWin* window, double x0, double x1,
                   double top = std::numeric_limits<double>::quiet_NaN());

// Enters the 3D view of the graph's file through "3D...": in the file selection window the user ticks the
// variables of X, Y and the depth (their units' captions) in their columns and clicks OK.
void UserEnters3D(graphs::TTeeGraph* g, const char* x, const char* y, const char* depth);

// The user drags the analysis window by its title bar, its frame's top-left corner to `to`, once it has
// settled where the program put it: the window system moves it.
void UserDragsWindow(analysis::TTeeAnalysisFrm* frm, const QPoint& to);

// The simulated instrument's channels carry a multiplexer board.
void PlugMultiplexerBoard();
// Three electrodes in a row on pads 1, 5 and 33, in the program's "Matrix" folder ("plate"); its path.
std::string WritePlateMatrix(lu::test::TTempProgramFolder& folder);
// The multiplexer's form: the configuration (by default "plate") picked from its list, the electrodes of the
// first row from the first to the one in column `last` selected in the selection window (a click on the
// first, shift and a click on the last).
void SelectThePlatesElectrodes(editors::TTechniqueForm* mux, int last = 2,
                               const char* configuration = "plate");

} // namespace lu::app::test
