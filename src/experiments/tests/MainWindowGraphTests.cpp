// The main window with its graph windows, offscreen: a CV run on the simulated instrument shows its
// file in the main graph window, which grows at each refresh without losing the user's zoom; after the
// run the raw file opens through the data-file path in a graph window with the technique's axes.
// Screenshots of both stay in the build folder.
#include <QApplication>
#include "MainWindowDriver.h"
#include "platform/Services.h"
#include "techniques/model/Services.h"
#include "graphs/model/Services.h"
#include "experiments/Services.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "ExperimentFixture.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "foundation/ui/NumEdit.h"
#include "experiments/DataFileNaming.h"
#include "experiments/MainFormLogic.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuTechID.h"
#include "foundation/LuUtils.h"
#include "foundation/OptionsFile.h"
#include "graphs/model/GraphModel.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/Trace.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "instruments/Ondlib_func.h"
#include "platform/FileChooserService.h"
#include "platform/Folders.h"
#include "foundation/LuFolders.h"
#include "datafiles/OpenDataFileDialog.h"
#include <QToolButton>

namespace lu::experiments::test {
namespace {

using lu::test::TOneSaveAnswer;

// The file chooser of the platform, answering every open dialog with one scripted answer.
class TScriptedFileChooser final : public platform::IFileChooserService {
public:
    TScriptedFileChooser() { platform::PlatformServices().FileChoosers.Bind(this); }
    ~TScriptedFileChooser() override { platform::PlatformServices().FileChoosers.Bind(nullptr); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest& request) override {
        Requests.push_back(request);
        return Answer.Files.empty() ? std::nullopt : std::optional<std::string>(Answer.Files.front());
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest& request) override {
        Requests.push_back(request);
        return Answer;
    }
    platform::TOpenFilesAnswer Answer;
    std::vector<platform::TOpenFileRequest> Requests;
};

constexpr int32_t kCyclicVoltammetry = 103; // "CV"

template <class T> T* FindWidget(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Where the screenshots go: beside the build's bin folder, else the working folder (under build/).
std::string ShotPath(const char* name) {
    const char* bin = std::getenv("LU_BIN_DIR");
    return std::string(bin && *bin ? bin : ".") + "/../" + name;
}

class MainWindowGraphTest : public ExperimentTest {
protected:
    void SetUp() override {
        ExperimentTest::SetUp();
        foundation::AppClosing = false;
        foundation::InitialiseGlobalTables();
        graphs::InitialiseGraphModel();
        editors::InitialiseTechniqueForms();
        BindSimulator();
        auto& manager = graphs::GraphWinManager();
        manager.Reset();
        manager.Legend();
        // The file selection window is confirmed as the user would with its proposed selection.
        manager.ShowLegendModal = [this](graphs::TLegendWin& legend) {
            ++LegendShown;
            legend.bOKClick();
            return legend.result();
        };
        manager.OpenDialog = [this](const std::string&) { return Chosen; };
        ExperimentsServices().GraphWindows.Bind(&Services);
    }
    void TearDown() override {
        graphs::GraphModelServices().FileRunning.Unbind();
        graphs::GraphModelServices().GraphChange.Unbind();
        techniques::TechModelServices().RepresentationAxes.Unbind();
        ExperimentsServices().GraphWindows.Bind(nullptr);
        Services.CloseGraphWindow();
        graphs::GraphWinManager().Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinaliseExperimentList();
        ExperimentsServices().CommThreadMaker.Bind(nullptr);
        ExperimentTest::TearDown();
    }

    static void Pump(int ms) { lu::test::Pump(ms); }

    static bool PumpUntil(const std::function<bool()>& condition, int ms) {
        return lu::test::PumpUntil(condition, ms);
    }

    // The program's oem folder links the built library, so that the window binds the very library
    // whose clock the test controls.
    void LinkBuiltLibrary() {
        foundation::GetIniOptions()->AutoReconnect = false;
        std::filesystem::remove(Tmp.ProgramFolder() + "oem/libOndlib.so");
        std::filesystem::create_symlink(BuildOemFolder() + "libOndlib.so",
                                        Tmp.ProgramFolder() + "oem/libOndlib.so");
        std::filesystem::remove(Tmp.ProgramFolder() + "oem/libvrfind.so");
        std::filesystem::create_symlink(BuildOemFolder() + "libvrfind.so",
                                        Tmp.ProgramFolder() + "oem/libvrfind.so");
    }

    // What the start-up binds for the graph windows of the main window.
    static void BindGraphHooks() {
        graphs::GraphModelServices().FileRunning.Bind(&IsFileOfRun);
        graphs::GraphModelServices().GraphChange.Bind(&UpdateGraphToolbar);
        techniques::TechModelServices().RepresentationAxes.Bind(&StandardAxesOfTechnique);
    }

    // The window shown as the program starts it, its start-up timer run, its graph hooks installed.
    static void StartUp(TfMainForm& form) {
        BindGraphHooks();
        ASSERT_TRUE(form.InstrumentsAvailable());
        ASSERT_NE(form.Browser(), nullptr);
        form.resize(1280, 800);
        form.show();
        form.TimerSplashScreenTimer();
    }

    // The simulated instrument at 127.0.0.1 with its channel 1, chosen in the device pane.
    static void ConnectFirstChannel(TBrowser& browser) {
        auto* pane = browser.DeviceSelPane();
        browser.ForceSelection(2);
        FindWidget<QRadioButton>(pane, "rbCustomIP")->setChecked(true);
        FindWidget<QLineEdit>(pane, "edtIPAddress")->setText(QStringLiteral("127.0.0.1"));
        FindWidget<QPushButton>(pane, "btnConnect")->click();
        ASSERT_TRUE(browser.GetCurExperiment()->DeviceComm().IsConnected());
        auto* channels = FindWidget<QListWidget>(pane, "lstChannels");
        ASSERT_GT(channels->count(), 0);
        channels->item(0)->setCheckState(Qt::Checked);
    }

    TGraphWindowServices Services;
    std::vector<std::string> Chosen;
    int LegendShown = 0;
};

// What the user sees of the run of the shown experiment: Run, Stop, the form, the experiment's name.
struct TRunControls {
    bool RunEnabled = false;
    bool StopEnabled = false;
    bool FormEnabled = false;
    bool NameItalic = false;
    bool operator==(const TRunControls&) const = default;
};

TRunControls ControlsOf(TfMainForm& form) {
    TRunControls c;
    c.RunEnabled = form.findChild<QPushButton*>("sbtnRun")->isEnabled();
    c.StopEnabled = form.findChild<QPushButton*>("sbtnStop")->isEnabled();
    editors::TTechniqueForm* shown = form.Browser()->RightFrame()->TechFrame()->Form();
    c.FormEnabled = shown && shown->isEnabled();
    c.NameItalic = form.Browser()->Tree()->topLevelItem(0)->font(0).italic();
    return c;
}

void PrintTo(const TRunControls& c, std::ostream* os) {
    *os << "{Run " << c.RunEnabled << ", Stop " << c.StopEnabled << ", form " << c.FormEnabled << ", italic "
        << c.NameItalic << "}";
}

// The form stays open to typed changes during a run (Update sends them).
constexpr TRunControls kRunning{false, true, true, true};
constexpr TRunControls kStopped{true, false, true, false};

using lu::test::TypeDuration;

TEST_F(MainWindowGraphTest, ACvRunGrowsInTheChannelGraphAndItsRawFileOpensAfterwards) {
    // Slow enough that the run lasts over several refreshes, fast enough to end within the test.
    ASSERT_EQ(SimCtl().SetClockSpeed(60.0), 0);
    LinkBuiltLibrary();
    TfMainForm form;
    StartUp(form);
    ASSERT_FALSE(HasFatalFailure());
    TBrowser* browser = form.Browser();
    graphs::TTeeGraphWin* window = Services.Window();
    ASSERT_NE(window, nullptr) << "the graph frame docks a graph window";
    EXPECT_EQ(graphs::GraphWinManager().GetActiveWin(), window);
    EXPECT_TRUE(browser->RightFrame()->GraphFrame()->HasGraphWindow());

    // The simulated instrument at 127.0.0.1, channel 1, one CV with its defaults.
    ConnectFirstChannel(*browser);
    ASSERT_FALSE(HasFatalFailure()) << ::testing::PrintToString(Boxes->Texts());
    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    QTreeWidgetItem* cv = browser->TechSelPane()->FindTechnique(kCyclicVoltammetry);
    ASSERT_NE(cv, nullptr);
    browser->TechSelPane()->Tree()->clearSelection();
    cv->setSelected(true);
    browser->TechSelPane()->AddFromTechID();
    browser->ForceSelection(5);
    auto* run = FindWidget<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(run->isEnabled());
    std::filesystem::create_directories(Tmp.Root() + "data");
    TOneSaveAnswer save(Tmp.Root() + "data/cv.kxr");
    run->click();
    TExperiment* e = browser->GetCurExperiment();
    ASSERT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes->Texts());
    const std::string rawFile = e->GetFilesName().front();

    // The channel graph shows the file being written, on the technique's standard axes.
    uint16_t expCode = 0;
    ASSERT_TRUE(foundation::TechIDTable().GetExpCode(kCyclicVoltammetry, expCode));
    uint16_t stdX = 0, stdY = 0;
    graphs::TechRepresentations().GetDefaultAxes(expCode, stdX, stdY);
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(window->FindFileGraph(rawFile, graph, trace)) << ::testing::PrintToString(Boxes->Texts());
    // The file stores the mean current where the representation names the current: its equivalent.
    EXPECT_TRUE(graphs::AreEquivVars(trace->GetInfo().XVar, stdX)) << trace->GetInfo().XVar;
    EXPECT_TRUE(graphs::AreEquivVars(trace->GetInfo().YVar, stdY)) << trace->GetInfo().YVar;
    const graphs::TTraceParams runAxes = trace->GetInfo();

    // Two refreshes while the run goes on: the trace grows and the user's zoom holds. The graph timer
    // is off, so that every refresh is one of these.
    browser->RightFrame()->GraphFrame()->StopGraphThread();
    QElapsedTimer clock;
    clock.start();
    int first = 0;
    while (first == 0 && e->IsRunning() && clock.elapsed() < 30000) {
        Pump(100);
        Services.RefreshGraphTraces();
        first = trace->PointCount();
    }
    ASSERT_GT(first, 0) << "points after the first refresh";
    QCustomPlot* chart = graph->DataChart2D();
    const QCPRange zoomX(chart->xAxis->range().lower, chart->xAxis->range().center());
    chart->xAxis->setRange(zoomX);
    int second = first;
    while (second == first && e->IsRunning() && clock.elapsed() < 60000) {
        Pump(100);
        Services.RefreshGraphTraces();
        second = trace->PointCount();
    }
    EXPECT_GT(second, first) << "the trace grows between two refreshes";
    RecordProperty("PointsAtFirstRefresh", first);
    RecordProperty("PointsAtSecondRefresh", second);
    EXPECT_DOUBLE_EQ(chart->xAxis->range().lower, zoomX.lower);
    EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, zoomX.upper);
    graph->Controler()->AutoScale(1); // the user's Autoscale, for the picture of the run so far
    Pump(100);                        // the layouts settle before the picture
    form.grab().save(QString::fromStdString(ShotPath("main-window-run-graph.png")));

    while (e->IsRunning() && clock.elapsed() < 180000)
        Pump(50);
    ASSERT_FALSE(e->IsRunning());

    // After the run: closing the graph window writes the file's graph-style companion; the file, no
    // longer shown anywhere, then opens through the data-file path in the layout of the run.
    ASSERT_TRUE(window->SaveGraphStyles());
    graphs::GraphWinManager().ClearFileTraces(rawFile);
    ASSERT_EQ(graphs::GraphWinManager().FindFileWin(rawFile), nullptr);
    ShowDataFilesInGraphs({rawFile});
    graphs::TTeeGraphWin* shown = graphs::GraphWinManager().FindFileWin(rawFile);
    ASSERT_NE(shown, nullptr) << ::testing::PrintToString(Boxes->Texts()) << " legend shown " << LegendShown;
    ASSERT_TRUE(shown->FindFileGraph(rawFile, graph, trace));
    EXPECT_EQ(trace->GetInfo().XVar, runAxes.XVar);
    EXPECT_EQ(trace->GetInfo().YVar, runAxes.YVar);
    EXPECT_EQ(trace->PointCount(), trace->FilePointCount());
    EXPECT_GE(trace->PointCount(), second);
    EXPECT_EQ(LegendShown, 0) << "opened with its graph style, without the file selection window";
    browser->RightFrame()->ShowTechPanel(false); // the graph takes the whole right-hand side
    Pump(100);
    shown->grab().save(QString::fromStdString(ShotPath("graph-window-after-run.png")));
    e->CloseConnection();
}

// A build with a sanitizer runs the program several times slower: the waits of the run below grow with
// it (the ordinary build keeps them as they are).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kSlowBuildWaits = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr int kSlowBuildWaits = 4;
#else
constexpr int kSlowBuildWaits = 1;
#endif
#else
constexpr int kSlowBuildWaits = 1;
#endif

// Nobody touches the window while a run goes: Run, Stop, the form and the experiment's name follow the
// run all the same, after Stop and after a run that ends by itself, within the second that follows.
// The OCV's rest time is typed in minutes into its duration edit.
TEST_F(MainWindowGraphTest, RunAndStopFollowTheRunWithoutATouch) {
    LinkBuiltLibrary();
    ASSERT_EQ(SimCtl().SetClockSpeed(60.0), 0);
    TfMainForm form;
    StartUp(form);
    ASSERT_FALSE(HasFatalFailure());
    TBrowser* browser = form.Browser();
    ConnectFirstChannel(*browser);
    ASSERT_FALSE(HasFatalFailure());
    browser->ForceSelection(5); // the OCV of the new experiment
    auto* duration =
        FindWidget<editors::TTimeEditCombo>(browser->RightFrame()->TechFrame()->Form(), "tecmbo_Duration");
    ASSERT_NE(duration, nullptr);
    TypeDuration(*duration, "min", "10");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(duration->GetTimeUnit(), 2);
    EXPECT_DOUBLE_EQ(duration->GetValue(), 10.0);
    EXPECT_EQ(ControlsOf(form), kStopped);
    auto* run = FindWidget<QPushButton>(&form, "sbtnRun");
    auto* stop = FindWidget<QPushButton>(&form, "sbtnStop");
    std::filesystem::create_directories(Tmp.Root() + "data");
    TExperiment* e = browser->GetCurExperiment();

    // Ten minutes at sixty times the pace: still running when Stop is pressed.
    {
        TOneSaveAnswer save(Tmp.Root() + "data/stopped.kxr");
        run->click();
    }
    ASSERT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes->Texts());
    EXPECT_EQ(ControlsOf(form), kRunning);
    Pump(300);
    ASSERT_TRUE(e->IsRunning());
    QElapsedTimer sinceStop;
    sinceStop.start();
    stop->click();
    ASSERT_TRUE(PumpUntil([&] { return !e->IsRunning(); }, 30000 * kSlowBuildWaits)) << "Stop ends the run";
    RecordProperty("MsFromStopToTheRunsEnd", static_cast<int>(sinceStop.elapsed()));
    EXPECT_TRUE(PumpUntil([&] { return ControlsOf(form) == kStopped; }, 1500 * kSlowBuildWaits))
        << ::testing::PrintToString(ControlsOf(form));
    RecordProperty("MsFromStopToTheControls", static_cast<int>(sinceStop.elapsed()));
    EXPECT_EQ(ControlsOf(form), kStopped);
    ASSERT_EQ(e->GetFilesName().size(), 1u);
    const std::string stopped = e->GetFilesName().front();

    // The run shortened to two minutes at four hundred times the pace ends by itself: as long in time as
    // ten minutes at two thousand times, with a fifth of the points (what a slow build takes long over).
    duration =
        FindWidget<editors::TTimeEditCombo>(browser->RightFrame()->TechFrame()->Form(), "tecmbo_Duration");
    ASSERT_NE(duration, nullptr);
    TypeDuration(*duration, "min", "2");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(SimCtl().SetClockSpeed(400.0), 0);
    {
        TOneSaveAnswer save(Tmp.Root() + "data/ended.kxr");
        run->click();
    }
    ASSERT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes->Texts());
    EXPECT_EQ(ControlsOf(form), kRunning);
    ASSERT_TRUE(PumpUntil([&] { return !e->IsRunning(); }, 60000 * kSlowBuildWaits))
        << "the run ends by itself";
    EXPECT_TRUE(PumpUntil([&] { return ControlsOf(form) == kStopped; }, 1500 * kSlowBuildWaits))
        << ::testing::PrintToString(ControlsOf(form));
    EXPECT_EQ(ControlsOf(form), kStopped);
    // The form shown again is the technique's, as the user left it.
    duration =
        FindWidget<editors::TTimeEditCombo>(browser->RightFrame()->TechFrame()->Form(), "tecmbo_Duration");
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->GetTimeUnit(), 2);
    EXPECT_DOUBLE_EQ(duration->GetValue(), 2.0);
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    form.grab().save(QString::fromStdString(ShotPath("main-window-after-run.png")));
    const std::vector<std::string> recorded = e->GetFilesName();
    e->CloseConnection();

    // File > "Load Data File...": the data-file dialog (several files, every format, the folder of the
    // last data file) and both files of the run in the file selection window.
    TScriptedFileChooser chooser;
    ASSERT_EQ(recorded.size(), 1u);
    const std::vector<std::string> files = {stopped, recorded.front()};
    chooser.Answer = {files, 2};
    const std::string folder = foundation::DataFolder();
    int legendFiles = 0;
    graphs::GraphWinManager().ShowLegendModal = [&](graphs::TLegendWin& legend) {
        ++LegendShown;
        legendFiles = legend.Model.Count();
        return static_cast<int>(QDialog::Rejected);
    };
    form.mnuLoadDataFileClick();
    ASSERT_EQ(chooser.Requests.size(), 1u);
    const platform::TOpenFileRequest& r = chooser.Requests.front();
    EXPECT_TRUE(r.AllowMultiSelect);
    EXPECT_EQ(r.Filter.rfind("Ondrix data files (*.KXR,*.KXP,*.KXT)|", 0), 0u);
    EXPECT_EQ(r.FilterIndex, 1);
    EXPECT_EQ(r.InitialDir, folder);
    EXPECT_EQ(LegendShown, 1);
    EXPECT_EQ(legendFiles, 2) << "both files reach the file selection window";
    // The next use starts in the chosen folder with the chosen filter.
    chooser.Answer = {};
    form.mnuLoadDataFileClick();
    ASSERT_EQ(chooser.Requests.size(), 2u);
    EXPECT_EQ(chooser.Requests[1].InitialDir, Tmp.Root() + "data/");
    EXPECT_EQ(chooser.Requests[1].FilterIndex, 2);
    // Outside debug mode the batch button is not shown.
    EXPECT_FALSE(FindWidget<QToolButton>(&form, "btnRunBatch")->isVisible());
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    datafiles::ResetOpenDataFileDialog();
}

TEST_F(MainWindowGraphTest, TheBatchButtonShowsInDebugModeOnly) {
    LinkBuiltLibrary();
    const char* argv[] = {"OndrixLuvenor", "debug"};
    platform::SetCommandLine(2, argv);
    foundation::InitialiseFolders();
    {
        TfMainForm form;
        form.show();
        Pump(50);
        EXPECT_TRUE(FindWidget<QToolButton>(&form, "btnRunBatch")->isVisible());
        Services.CloseGraphWindow();
    }
    platform::SetCommandLine(0, nullptr);
    foundation::InitialiseFolders();
}

// A data file given as the only argument of the command line replaces the first experiment's OCV by
// the file's technique and opens in a graph window at the end of the start-up.
TEST_F(MainWindowGraphTest, ADataFileGivenOnTheCommandLineOpensInAGraphWindow) {
    LinkBuiltLibrary();
    ASSERT_EQ(SimCtl().SetClockSpeed(2000.0), 0);
    const std::string file = Tmp.Root() + "data/ocv.kxr";
    std::string recorded;
    {
        // The file: an OCV recorded on the simulated instrument.
        TfMainForm form;
        form.TimerSplashScreenTimer();
        ConnectFirstChannel(*form.Browser());
        ASSERT_FALSE(HasFatalFailure());
        std::filesystem::create_directories(Tmp.Root() + "data");
        TOneSaveAnswer save(file);
        form.findChild<QPushButton*>("sbtnRun")->click();
        TExperiment* e = form.Browser()->GetCurExperiment();
        ASSERT_TRUE(PumpUntil([&] { return !e->IsRunning(); }, 60000));
        ASSERT_FALSE(e->GetFilesName().empty());
        recorded = e->GetFilesName().front();
        e->CloseConnection();
        Services.CloseGraphWindow();
    }
    FinaliseExperimentList();
    graphs::GraphWinManager().ClearFileTraces(recorded);
    ASSERT_EQ(graphs::GraphWinManager().FindFileWin(recorded), nullptr);

    const char* argv[] = {"OndrixLuvenor", recorded.c_str()};
    platform::SetCommandLine(2, argv);
    {
        TfMainForm form;
        BindGraphHooks();
        form.show();
        form.TimerSplashScreenTimer();
        EXPECT_NE(graphs::GraphWinManager().FindFileWin(recorded), nullptr)
            << ::testing::PrintToString(Boxes->Texts());
        ASSERT_NE(form.Browser()->GetCurExperiment(), nullptr);
        EXPECT_EQ(TechIDs(*form.Browser()->GetCurExperiment()), std::vector<int32_t>{100});
        Pump(50);
        form.grab().save(QString::fromStdString(ShotPath("main-window-command-line-file.png")));
        Services.CloseGraphWindow();
    }
    platform::SetCommandLine(0, nullptr);
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
}

} // namespace
} // namespace lu::experiments::test
