// Derived variables in the assembled program: a CA recorded on the simulated instrument at 127.0.0.1
// gets a processed companion with the charge of every point computed from its time and current, and a
// graph window asked for (Q-Qo) of a cycling file that stores none shows it from the file's companion.
// A live graph of (Q-Qo) keeps the companion of the file being recorded while the run goes and builds
// it again once, complete, when the run is over.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <set>
#include <qcustomplot.h>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarAvailability.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuUtils.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;
using lu::test::PumpUntil;
using lu::test::TOneSaveAnswer;

constexpr int32_t kCa = 101;

TFileVarRec Ids(std::initializer_list<int> ids) {
    TFileVarRec h;
    for (int id : ids)
        datafiles::AddVarToHeader(id, h);
    return h;
}

double Value(TFileVarRec& h, TDataFileRec& r, int id, int32_t i) {
    int k = 0;
    double v = NAN;
    if (datafiles::FindVarInHeader(id, h, k)) datafiles::GetPointValue(i, k, h, r, v);
    return v;
}

// A charge-discharge file of a cycling technique (exp code 5) storing time and I, no charge.
std::string WriteCyclingFile(const std::string& name) {
    datafiles::TFileSettings s;
    s.ExpCode = 5;
    datafiles::InitCellCharacteristics(s.CellChar);
    datafiles::ResetEweCtrlSettings(s.AdvParams, 0);
    datafiles::ClearExtDevConfig(s.ExtDevice);
    TFileVarRec h = Ids({4, 6, 8});
    TDataFileRec rec;
    rec.FileName = name;
    int handle = -1;
    int64_t size = 0;
    std::string error;
    EXPECT_TRUE(datafiles::CreateDataFile(rec, handle, h, s, false, true, size, error)) << error;
    datafiles::CloseFileSafe(handle);
    std::vector<uint8_t> points;
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> p(static_cast<size_t>(rec.PointSize), 0);
        datafiles::PutF64(p.data() + rec.VarOffsets[1], i * 600.0);            // time/s
        datafiles::PutF32(p.data() + rec.VarOffsets[2], 3.5f);                 // Ewe/V
        datafiles::PutF32(p.data() + rec.VarOffsets[3], i < 3 ? 6.0f : -6.0f); // I/mA
        points.insert(points.end(), p.begin(), p.end());
    }
    EXPECT_TRUE(datafiles::AppendDataToFile(points.data(), static_cast<int32_t>(points.size()), h, 0, rec));
    return name;
}

// How a companion file stands: its point count and when it was last written.
struct TCompanionState {
    int32_t Points = -1;
    std::filesystem::file_time_type Written{};
};

TCompanionState CompanionState(const std::string& name) {
    TCompanionState s;
    std::error_code ec;
    s.Written = std::filesystem::last_write_time(name, ec);
    TFileVarRec h;
    TDataFileRec r;
    if (!ec && datafiles::OpenDataFile(name, h, r, 0)) s.Points = h.NbPoints;
    return s;
}

// The main window shown, the simulated instrument's channel 1 connected and the experiment holding the
// one technique `techID`, its form shown as the user sees it after adding it.
class DerivedVariablesApp : public AppTest {
protected:
    experiments::TExperiment* OneTechniqueOnChannel1(int32_t techID) {
        Start();
        experiments::TfMainForm& form = ShowMainWindow();
        experiments::TBrowser& browser = *form.Browser();
        ConnectSimulator({1});
        if (HasFatalFailure()) return nullptr;
        browser.ForceSelection(4);
        if (!browser.RemoveTechniques()) return nullptr;
        if (!AddTechniqueFromTree(techID)) return nullptr;
        browser.ForceSelection(5);
        Pump(100);
        std::filesystem::create_directories(Tmp.Root() + "data");
        experiments::TExperiment* e = browser.GetCurExperiment();
        return e && e->Techniques().Count() == 1 ? e : nullptr;
    }
    // Run, the file named `name` in the data folder.
    void RunInto(const std::string& name) {
        auto* button = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        ASSERT_TRUE(button && button->isEnabled());
        TOneSaveAnswer save(Tmp.Root() + "data/" + name);
        UserClick(button);
    }
};

TEST_F(DerivedVariablesApp,
       ALiveChargeGraphKeepsItsCompanionWhileTheFileRecordsAndRebuildsItOnceAfterTheRun) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.5), 0);
    experiments::TExperiment* run = OneTechniqueOnChannel1(kCa);
    ASSERT_NE(run, nullptr);
    experiments::TExperiment& e = *run;
    RunInto("live.kxr");
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(e.GetFilesName().size(), 1u);
    const std::string raw = e.GetFilesName().front();
    std::string companion = raw;
    datafiles::ChangeFileExtS(companion, 255, ".~kxp");

    // While the run goes the channel tables name the file, with the points recorded so far.
    int channel = 0, entry = 0;
    ASSERT_TRUE(foundation::FindChannelOfFile(raw, 255, channel, entry));
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(entry, 1);
    {
        std::lock_guard lock(foundation::ChannelTablesLock());
        EXPECT_EQ(foundation::ChannelFileTable(1, 1).FileData.ExpCode,
                  e.Techniques().GetItem(0)->GetExpCode());
        EXPECT_GT(foundation::DeviceTable(1).Entries[0].StartTime, 40000.0);
    }
    auto recorded = [&] {
        TFileVarRec h;
        TDataFileRec r;
        return datafiles::OpenDataFile(raw, h, r, 0) ? h.NbPoints : 0;
    };
    ASSERT_TRUE(PumpUntil([&] { return recorded() >= 2; }, 20000));
    // The run's own graph shows the file: (Q-Qo) against time there.
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(window->FindFileGraph(raw, graph, trace));
    // The file selection offers charges for cycling techniques only, and this program runs none: the
    // trace is set to (Q-Qo) against time as a stored graph setup would set it.
    graphs::TTraceParams info = trace->GetInfo();
    info.XVar = 4;
    info.YVar = 13;
    trace->SetInfo(info);
    window->RefreshGraphTraces();
    ASSERT_TRUE(window->FindFileGraph(raw, graph, trace));
    EXPECT_EQ(trace->GetInfo().XVar, 4);
    EXPECT_EQ(trace->GetInfo().YVar, 13);

    // Refreshes while recording: the raw file grows, its companion stays as first built.
    const TCompanionState first = CompanionState(companion);
    ASSERT_GE(first.Points, 2);
    int refreshesWhileRecording = 0;
    int32_t grownTo = 0;
    while (e.IsRunning() && foundation::FindChannelOfFile(raw, 255, channel, entry)) {
        Pump(150);
        window->RefreshGraphTraces();
        if (!foundation::FindChannelOfFile(raw, 255, channel, entry)) break; // ended meanwhile
        const TCompanionState now = CompanionState(companion);
        EXPECT_EQ(now.Points, first.Points) << "refresh " << refreshesWhileRecording;
        EXPECT_TRUE(now.Written == first.Written) << "refresh " << refreshesWhileRecording;
        {
            std::lock_guard lock(foundation::ChannelTablesLock());
            grownTo = std::max(grownTo, foundation::ChannelFileTable(1, 1).FileVariables.NbPoints);
        }
        ++refreshesWhileRecording;
    }
    EXPECT_GE(refreshesWhileRecording, 2) << "the graph refreshed during the run";
    EXPECT_GT(grownTo, first.Points) << "the tables followed the recorded point count";

    // The run is over: the file no longer counts as recorded; the next refresh builds the companion
    // again, complete, and later refreshes keep it.
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 60000)) << "the CA ends by itself";
    EXPECT_FALSE(foundation::FindChannelOfFile(raw, 255, channel, entry));
    const int32_t total = recorded();
    std::set<std::filesystem::file_time_type> builds;
    for (int i = 0; i < 4; ++i) {
        Pump(50);
        window->RefreshGraphTraces();
        const TCompanionState now = CompanionState(companion);
        EXPECT_EQ(now.Points, total) << "refresh " << i << " after the run";
        if (!(now.Written == first.Written)) builds.insert(now.Written);
    }
    EXPECT_EQ(builds.size(), 1u) << "one build after the run";
    // The end of the run loads the experiment's graphs again: the trace is a new one.
    ASSERT_TRUE(window->FindFileGraph(raw, graph, trace));
    EXPECT_EQ(trace->PointCount(), total) << "every point of the run in the charge graph";
    EXPECT_EQ(trace->FilePointCount(), total);
    window->resize(800, 600);
    Pump(100);
    window->grab().save(QString::fromStdString(ShotPath("app-derived-live-charge-after-run.png")));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

TEST_F(DerivedVariablesApp, ACvRunReportsItsEndWithItsFileCompleteAndNoLongerLive) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(500.0), 0);
    experiments::TExperiment* run = OneTechniqueOnChannel1(103);
    ASSERT_NE(run, nullptr);
    experiments::TExperiment& e = *run;
    RunInto("cv.kxr");
    // On a busy machine the sped-up CV may be over before the click returns: it started once it names its
    // file.
    ASSERT_EQ(e.GetFilesName().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    const std::string raw = e.GetFilesName().front();
    auto recorded = [&] {
        TFileVarRec h;
        TDataFileRec r;
        return datafiles::OpenDataFile(raw, h, r, 0) ? h.NbPoints : -1;
    };
    QElapsedTimer clock;
    clock.start();
    while (e.IsRunning() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(e.IsRunning());
    // The moment the run reports its end the file is complete and no longer counts as being recorded.
    const int32_t atEnd = recorded();
    EXPECT_GT(atEnd, 100);
    EXPECT_FALSE(experiments::ExperimentList().IsFileRunning(raw, nullptr));
    int channel = 0, entry = 0;
    EXPECT_FALSE(foundation::FindChannelOfFile(raw, 255, channel, entry));
    // The run's graph takes every point at its next refresh; nothing arrives later.
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(window->FindFileGraph(raw, graph, trace));
    window->RefreshGraphTraces();
    EXPECT_EQ(trace->FilePointCount(), atEnd);
    Pump(1500);
    EXPECT_EQ(recorded(), atEnd);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// The graph of a file being recorded marks its newest point with a red circle that follows the file.
TEST_F(DerivedVariablesApp, TheNewestPointOfAFileBeingRecordedIsARedCircle) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.5), 0);
    experiments::TExperiment* run = OneTechniqueOnChannel1(kCa);
    ASSERT_NE(run, nullptr);
    RunInto("newest.kxr");
    ASSERT_TRUE(run->IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const std::string raw = run->GetFilesName().front();
    graphs::TTeeGraphWin* window = nullptr;
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    auto refreshed = [&] {
        window = graphs::GraphWinManager().FindFileWin(raw);
        if (!window) return false;
        window->RefreshGraphTraces();
        return window->FindFileGraph(raw, graph, trace);
    };
    int32_t seen = 0;
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(PumpUntil([&] { return refreshed() && trace->PointCount() > seen + 1; }, 20000)) << step;
        seen = trace->PointCount();
        const graphs::TTraceSeries& m = trace->ModelTrace().Main;
        int last = m.Count() - 1;
        while (last >= 0 && m.IsNull(last))
            --last;
        ASSERT_GE(last, 0);
        const auto* point = qobject_cast<const QCPGraph*>(trace->NewestPointPlottable());
        ASSERT_NE(point, nullptr) << step;
        EXPECT_TRUE(point->visible()) << step;
        ASSERT_EQ(point->data()->size(), 1) << step;
        EXPECT_EQ(point->data()->constBegin()->key, m.X[static_cast<size_t>(last)]) << step;
        EXPECT_EQ(point->data()->constBegin()->value, m.Y[static_cast<size_t>(last)]) << step;
        EXPECT_EQ(point->scatterStyle().shape(), QCPScatterStyle::ssCircle);
        EXPECT_EQ(point->scatterStyle().brush().color(), QColor(Qt::red));
        EXPECT_GE(point->scatterStyle().size(), 9);
    }
    graph->DataChart2D()->toPixmap(800, 500).save(QString::fromStdString(ShotPath("newest-point.png")));
    run->CloseConnection();
}

TEST_F(DerivedVariablesApp, ClosingTheConnectionDuringARunEndsTheRecordingOfItsFiles) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.5), 0);
    experiments::TExperiment* run = OneTechniqueOnChannel1(kCa);
    ASSERT_NE(run, nullptr);
    RunInto("cut.kxr");
    ASSERT_TRUE(run->IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const std::string raw = run->GetFilesName().front();
    int channel = 0, entry = 0;
    ASSERT_TRUE(foundation::FindChannelOfFile(raw, 255, channel, entry));
    EXPECT_TRUE(experiments::ExperimentList().IsFileRunning(raw, nullptr));
    run->CloseConnection();
    EXPECT_FALSE(foundation::FindChannelOfFile(raw, 255, channel, entry));
    EXPECT_FALSE(experiments::ExperimentList().IsFileRunning(raw, nullptr));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

TEST_F(DerivedVariablesApp, DerivedChargesOfARecordedCaAndOfACyclingFileInAGraphWindow) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TExperiment* run = OneTechniqueOnChannel1(kCa);
    ASSERT_NE(run, nullptr);
    experiments::TExperiment& e = *run;
    RunInto("ca.kxr");
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 60000)) << "the CA ends by itself";
    ASSERT_EQ(e.GetFilesName().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    const std::string caFile = e.GetFilesName().front();
    e.CloseConnection();

    // The CA's companion: dq and (Q-Qo) of every point from its time and current.
    TFileVarRec raw, processed;
    TDataFileRec rawRec, procRec;
    ASSERT_TRUE(datafiles::OpenDataFile(caFile, raw, rawRec, 0));
    ASSERT_GT(raw.NbPoints, 3);
    ASSERT_FALSE(datafiles::HasVar(7, raw));
    ASSERT_TRUE(datafiles::BuildProcessedFile(Ids({7, 13}), raw, rawRec, procRec, processed));
    EXPECT_EQ(rawRec.ProcessedFailed, 0);
    std::string companion = caFile;
    datafiles::ChangeFileExtS(companion, 255, ".~kxp");
    EXPECT_EQ(procRec.FileName, companion);
    ASSERT_EQ(processed.NbPoints, raw.NbPoints);
    double q = 0, previousTime = 0;
    for (int32_t i = 0; i < raw.NbPoints; ++i) {
        const double t = Value(raw, rawRec, 4, i), current = Value(raw, rawRec, 8, i);
        const double dq = t > previousTime ? (t - previousTime) * current / 3600 : 0;
        q += dq;
        previousTime = t;
        EXPECT_NEAR(Value(processed, procRec, 7, i), dq, 1e-12 + 1e-9 * std::fabs(dq)) << i;
        EXPECT_NEAR(Value(processed, procRec, 13, i), q, 1e-12 + 1e-9 * std::fabs(q)) << i;
    }
    EXPECT_NE(q, 0);

    // A cycling file opened in a graph window, (Q-Qo) asked against time: read from its companion.
    const std::string cycling = WriteCyclingFile(Tmp.Root() + "data/gcpl.kxr");
    // The user ticks time for X and (Q-Qo), which the file offers though it does not store it, for Y1.
    auto& manager = graphs::GraphWinManager();
    const auto previous = manager.ShowLegendModal;
    bool offered = false;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        legend.show();
        for (int r = 0; r < graphs::kVariableRows; ++r) {
            const size_t row = static_cast<size_t>(r);
            if (legend.RowVars[row] == 13) offered = legend.lUnit[row]->text() == "(Q-Qo)/mA.h";
            if (!legend.cX[row] || !legend.cX[row]->isVisible()) continue;
            UserTick(legend.cX[row], legend.RowVars[row] == 4);
            UserTick(legend.cY1[row], legend.RowVars[row] == 13);
            UserTick(legend.cY2[row], false);
        }
        legend.grab().save(QString::fromStdString(ShotPath("app-derived-file-selection.png")));
        UserClick(legend.bOK);
        return legend.result();
    };
    experiments::ShowDataFilesInGraphs({cycling});
    manager.ShowLegendModal = previous;
    EXPECT_TRUE(offered);
    graphs::TTeeGraphWin* window = manager.FindFileWin(cycling);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(window->FindFileGraph(cycling, graph, trace));
    EXPECT_EQ(trace->GetInfo().XVar, 4);
    EXPECT_EQ(trace->GetInfo().YVar, 13);
    ASSERT_EQ(trace->PointCount(), 6);
    const std::vector<double> expected = {0, 1, 2, 1, 0, -1}; // 6 mA for 600 s is 1 mA.h
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(trace->YValues()[i], expected[i], 1e-9) << i;
    EXPECT_TRUE(datafiles::DataFileExists(Tmp.Root() + "data/gcpl.~kxp"));
    window->resize(800, 600);
    Pump(100);
    window->grab().save(QString::fromStdString(ShotPath("app-derived-charge-graph.png")));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
