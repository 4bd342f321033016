// The main window with its graph windows, offscreen: a CV run on the simulated instrument shows its
// file in the main graph window, which grows at each refresh without losing the user's zoom; after the
// run the raw file opens through the data-file path in a graph window with the technique's axes.
// Screenshots of both stay in the build folder.
#include <QApplication>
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
#include <QThread>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "ExperimentFixture.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/DataFileNaming.h"
#include "experiments/MainFormLogic.h"
#include "experiments/ui/ExperimentBrowser.h"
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

namespace lu::experiments::test {
namespace {

class TOneSaveAnswer : public ISaveFileChooser {
public:
    explicit TOneSaveAnswer(std::string path) : Path(std::move(path)) { ExperimentsServices().SaveFileChooser.Bind(this); }
    ~TOneSaveAnswer() override { ExperimentsServices().SaveFileChooser.Bind(nullptr); }
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest&) override { return Path; }
    std::string Path;
};

constexpr int32_t kCyclicVoltammetry = 103; // "CV"

template <class T> T* Find(QWidget* root, const char* name) {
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

    // Pumps the events for a while (the recording thread writes meanwhile).
    static void Pump(int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }

    TGraphWindowServices Services;
    std::vector<std::string> Chosen;
    int LegendShown = 0;
};

TEST_F(MainWindowGraphTest, ACvRunGrowsInTheChannelGraphAndItsRawFileOpensAfterwards) {
    // Slow enough that the run lasts over several refreshes, fast enough to end within the test.
    ASSERT_EQ(SimCtl().SetClockSpeed(60.0), 0);
    foundation::GetIniOptions()->AutoReconnect = false;
    // The program's oem folder links the built library, so that the window binds the very library whose
    // clock the test controls.
    std::filesystem::create_symlink(BuildOemFolder() + "libOndlib.so", Tmp.ProgramFolder() + "oem/libOndlib.so");
    TfMainForm form;
    graphs::GraphModelServices().FileRunning.Bind(&IsFileOfRun);
    graphs::GraphModelServices().GraphChange.Bind(&UpdateGraphToolbar);
    techniques::TechModelServices().RepresentationAxes.Bind(&StandardAxesOfTechnique);
    ASSERT_TRUE(form.InstrumentsAvailable());
    form.resize(1280, 800);
    form.show();
    form.TimerSplashScreenTimer();
    TBrowser* browser = form.Browser();
    ASSERT_NE(browser, nullptr);
    graphs::TTeeGraphWin* window = Services.Window();
    ASSERT_NE(window, nullptr) << "the graph frame docks a graph window";
    EXPECT_EQ(graphs::GraphWinManager().GetActiveWin(), window);
    EXPECT_TRUE(browser->RightFrame()->GraphFrame()->HasGraphWindow());

    // The simulated instrument at 127.0.0.1, channel 1, one CV with its defaults.
    auto* pane = browser->DeviceSelPane();
    browser->ForceSelection(2);
    Find<QComboBox>(pane, "cmbConnection")->setCurrentIndex(0);
    Find<QLineEdit>(pane, "edtIPAddress")->setText(QStringLiteral("127.0.0.1"));
    Find<QPushButton>(pane, "btnConnect")->click();
    ASSERT_TRUE(browser->GetCurExperiment()->DeviceComm().IsConnected()) << ::testing::PrintToString(Boxes->Texts());
    auto* channels = Find<QListWidget>(pane, "lstChannels");
    ASSERT_GT(channels->count(), 0);
    channels->item(0)->setCheckState(Qt::Checked);
    Find<QPushButton>(pane, "btnOkChannel")->click();
    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    QTreeWidgetItem* cv = browser->TechSelPane()->FindTechnique(kCyclicVoltammetry);
    ASSERT_NE(cv, nullptr);
    browser->TechSelPane()->Tree()->clearSelection();
    cv->setSelected(true);
    browser->TechSelPane()->AddFromTechID();
    browser->ForceSelection(5);
    auto* run = Find<QPushButton>(&form, "sbtnRun");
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

} // namespace
} // namespace lu::experiments::test
