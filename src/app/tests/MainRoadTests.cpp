// The main road through the assembled program, as a user takes it on the simulated instrument at
// 127.0.0.1: connect, tick channels, add techniques, type values, run, watch the data grow, stop, run
// again; and what the user is told when the instrument or the disk fails during a run.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <QComboBox>
#include <QAction>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <qcustomplot.h>

#include "datafiles/DataFileWriter.h"
#include "datafiles/FileAccess.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarIds.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/DataFileNaming.h"
#include "experiments/LuExperiment.h"
#include "experiments/Services.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/DeviceSynchro.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "foundation/LuFormat.h"
#include "foundation/OptionsFile.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Files.h"

namespace lu::app::test {
namespace {

using experiments::TBrowser;
using experiments::TExperiment;
using experiments::TfMainForm;
using lu::test::PumpUntil;
using lu::test::TOneSaveAnswer;
using lu::test::TypeDuration;

constexpr int32_t kOcv = 100;
constexpr int32_t kCaCode = 101;
constexpr int32_t kCv = 103;
constexpr int32_t kTriggerOut = 151;

// What the user can use while the shown experiment runs or not: Run, Stop, the technique form and its Update,
// the form's instrument selectors, Up, Down and Remove of the tool bar, and Add Technique.
struct TRunControls {
    bool RunEnabled = false;
    bool StopEnabled = false;
    bool FormEnabled = false;
    bool UpdateEnabled = false;
    bool SelectorsEnabled = false; // at least one of them
    bool MoveEnabled = false;      // Up and Down
    bool RemoveEnabled = false;
    bool AddEnabled = false;
    bool operator==(const TRunControls&) const = default;
};
void PrintTo(const TRunControls& c, std::ostream* os) {
    *os << "{Run " << c.RunEnabled << ", Stop " << c.StopEnabled << ", form " << c.FormEnabled << ", Update "
        << c.UpdateEnabled << ", selectors " << c.SelectorsEnabled << ", Up/Down " << c.MoveEnabled
        << ", Remove " << c.RemoveEnabled << ", Add " << c.AddEnabled << "}";
}
// A run leaves the form open to typed changes, which Update sends; it locks the selectors of the instrument
// and the list of techniques.
constexpr TRunControls kRunning{false, true, true, true, false, false, false, false};
constexpr TRunControls kStopped{true, false, true, true, true, true, true, true};

class MainRoad : public AppTest {
protected:
    TRunControls Controls() {
        TfMainForm& form = Program->MainForm();
        TRunControls c;
        c.RunEnabled = form.findChild<QPushButton*>("sbtnRun")->isEnabled();
        c.StopEnabled = form.findChild<QPushButton*>("sbtnStop")->isEnabled();
        editors::TTechniqueForm* shown = form.Browser()->RightFrame()->TechFrame()->Form();
        c.FormEnabled = shown && shown->isEnabled();
        c.UpdateEnabled = form.findChild<QPushButton*>("btnUpdate")->isEnabled();
        if (shown)
            for (instruments::TCmboManager* selector : shown->Selectors())
                if (QComboBox* list = selector->ComboBox(); list && list->isEnabled())
                    c.SelectorsEnabled = true;
        c.MoveEnabled = form.findChild<QToolButton*>("btnUp")->isEnabled() &&
                        form.findChild<QToolButton*>("btnDown")->isEnabled();
        c.RemoveEnabled = form.findChild<QToolButton*>("btnRemove")->isEnabled();
        for (QAction* item : form.findChildren<QAction*>())
            if (item->text() == "Add Technique...") c.AddEnabled = item->isEnabled();
        return c;
    }

    void Connect(const std::vector<int>& channels) { ConnectSimulator(channels); }

    // Replaces the experiment's techniques by these, added from the technique tree.
    void AddTechniques(const std::vector<int32_t>& ids) {
        TBrowser& browser = *Program->MainForm().Browser();
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        for (const int32_t id : ids)
            ASSERT_TRUE(AddTechniqueFromTree(id)) << id;
    }

    template <class T> T* InShownForm(const char* name) {
        editors::TTechniqueForm* form = Program->MainForm().Browser()->RightFrame()->TechFrame()->Form();
        EXPECT_NE(form, nullptr);
        return form ? Find<T>(form, name) : nullptr;
    }

    TExperiment& Experiment() { return *Program->MainForm().Browser()->GetCurExperiment(); }
};

// The newest point of the chart's first plottable that has data, and whether there is one.
bool NewestPoint(QCustomPlot* chart, double& x, double& y) {
    for (int i = 0; i < chart->plottableCount(); ++i) {
        QCPAbstractPlottable* p = chart->plottable(i);
        if (auto* curve = qobject_cast<QCPCurve*>(p); curve && !curve->data()->isEmpty()) {
            const auto last = curve->data()->constEnd() - 1;
            x = last->key;
            y = last->value;
            return true;
        }
        if (auto* graph = qobject_cast<QCPGraph*>(p); graph && !graph->data()->isEmpty()) {
            const auto last = graph->data()->constEnd() - 1;
            x = last->key;
            y = last->value;
            return true;
        }
    }
    return false;
}

TEST_F(MainRoad, OcvThenCvOnTwoChannelsRunsStopsAndRunsAgainWithTheChartFollowing) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(20.0), 0);
    Start();
    TfMainForm& form = ShowMainWindow();
    TBrowser& browser = *form.Browser();
    Connect({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    AddTechniques({kOcv, kCv});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Experiment().Techniques().Count(), 2);

    // The OCV's rest time typed in every unit the user can pick; it ends at 2 s.
    browser.ForceSelection(5);
    auto* rest = InShownForm<editors::TTimeEditCombo>("tecmbo_Duration");
    ASSERT_NE(rest, nullptr);
    rest->SetTimeUnit(6); // "hms": hours, minutes and seconds in a box of their own
    ASSERT_NE(rest->MaskEdit(), nullptr);
    EXPECT_GT(rest->MaskEdit()->width(), 0);
    for (const char* unit : {"min", "hrs", "days", "ms", "sec"}) {
        TypeDuration(*rest, unit, "2");
        ASSERT_FALSE(HasFatalFailure()) << unit;
    }
    EXPECT_DOUBLE_EQ(rest->GetValue(), 2.0);
    form.grab().save(QString::fromStdString(ShotPath("app-main-window-ocv-form.png")));
    EXPECT_EQ(Controls(), kStopped);

    auto* run = Find<QPushButton>(&form, "sbtnRun");
    auto* stop = Find<QPushButton>(&form, "sbtnStop");
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/road.kxr");
        UserClick(run);
    }
    TExperiment& e = Experiment();
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Controls(), kRunning);
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 4u) << "an OCV file and a CV file on each channel";

    // The CV of channel 1 grows in the main window's graph: after each refresh the axes hold its newest
    // point, without Autoscale, and name its variables.
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    std::string cvFile;
    for (const std::string& f : files)
        if (f.find("_CV_") != std::string::npos && f.find("C01") != std::string::npos) cvFile = f;
    if (cvFile.empty())
        for (const std::string& f : files)
            if (f.find("CV") != std::string::npos) cvFile = f;
    ASSERT_FALSE(cvFile.empty()) << ::testing::PrintToString(files);
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return window->FindFileGraph(cvFile, graph, trace); }, 20000))
        << ::testing::PrintToString(files);
    QCustomPlot* chart = graph->DataChart2D();
    int ticks = 0;
    QElapsedTimer clock;
    clock.start();
    while (ticks < 3 && e.IsRunning() && clock.elapsed() < 60000) {
        Pump(200);
        Program->GraphWindows().RefreshGraphTraces();
        double x = 0, y = 0;
        if (!NewestPoint(chart, x, y)) continue;
        EXPECT_TRUE(chart->xAxis->range().contains(x))
            << "tick " << ticks << ": x " << x << " outside " << chart->xAxis->range().lower << ".."
            << chart->xAxis->range().upper;
        EXPECT_TRUE(chart->yAxis->range().contains(y))
            << "tick " << ticks << ": y " << y << " outside " << chart->yAxis->range().lower << ".."
            << chart->yAxis->range().upper;
        ++ticks;
    }
    EXPECT_GE(ticks, 1) << "the CV drew points during the run";
    EXPECT_EQ(chart->xAxis->label().toStdString(), "Ewe/V");
    EXPECT_EQ(chart->yAxis->label().toStdString(), "<I>/mA");
    form.grab().save(QString::fromStdString(ShotPath("app-main-window-live-cv.png")));

    // Stop: within a second Run is back, Stop off, the form editable.
    UserClick(stop);
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 30000)) << "Stop ends the run";
    EXPECT_TRUE(PumpUntil([&] { return Controls() == kStopped; }, 1500))
        << ::testing::PrintToString(Controls());

    // Run again and let it end by itself.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(500.0), 0);
    {
        TOneSaveAnswer save(Tmp.Root() + "data/road-again.kxr");
        UserClick(run);
    }
    // The sped-up run may be over already on a busy machine: it started once it names its file.
    const std::vector<std::string> again = e.GetFilesName();
    ASSERT_TRUE(!again.empty() && again.front().find("road-again_") != std::string::npos)
        << ::testing::PrintToString(again) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the run ends by itself";
    EXPECT_TRUE(PumpUntil([&] { return Controls() == kStopped; }, 1500))
        << ::testing::PrintToString(Controls());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

// A CV that asks for a point more often than its time base allows (5 V/s every 0.1 mV: every 20 us on a
// 30 us time base) is refused at Run with the recording step it needs, instead of recording every other
// point; and so is the batch run of the debug mode.
TEST_F(MainRoad, ACvRecordingFasterThanItsTimeBaseIsRefusedAtRun) {
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    AddTechniques({kCv});
    ASSERT_FALSE(HasFatalFailure());
    Program->MainForm().Browser()->ForceSelection(5);
    UserTypeNumber(InShownForm<foundation::TNumEdit>("ne_ScanRate"), "5000");
    UserTypeNumber(InShownForm<foundation::TNumEdit>("ne_RecordEveryDE"), "0.1"); // mV
    Boxes.AllowUnscripted();
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/dense.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    EXPECT_FALSE(Experiment().IsRunning());
    const auto texts = Boxes.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("Recording every 0.1 mV at 5000 mV/s asks for a point every 20 us, the time base is 30 "
                      "us: "
                      "dE (V) must be >= 0.00015") != std::string::npos;
    })) << ::testing::PrintToString(texts);
    Boxes.Clear();
    Boxes.AllowUnscripted();
    instruments::TDeviceSynchroList synchro;
    synchro.AddDevice(Experiment().DeviceComm());
    EXPECT_FALSE(Program->MainForm().Browser()->RunBatch(synchro));
    EXPECT_FALSE(Experiment().IsRunning());
    const auto batchTexts = Boxes.Texts();
    EXPECT_TRUE(std::any_of(batchTexts.begin(), batchTexts.end(), [](const std::string& t) {
        return t.find("Recording every 0.1 mV at 5000 mV/s") != std::string::npos;
    })) << ::testing::PrintToString(batchTexts);
    Experiment().CloseConnection();
}

// A CA asked to record every 10 us (typed in its form as a user does), more often than the 25 us time base
// its run loads, is refused at Run with the interval it needs, instead of recording every 25 us without a
// word.
TEST_F(MainRoad, ACaRecordingByTimeFasterThanItsTimeBaseIsRefusedAtRun) {
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    AddTechniques({kCaCode});
    ASSERT_FALSE(HasFatalFailure());
    Program->MainForm().Browser()->ForceSelection(5);
    auto* dt = InShownForm<foundation::TNumEdit>("ne_RecordEveryDT");
    ASSERT_NE(dt, nullptr);
    QTest::mouseClick(dt, Qt::LeftButton, {}, QPoint(4, dt->height() / 2));
    ASSERT_NE(dt->Editor(), nullptr);
    dt->Editor()->selectAll();
    QTest::keyClicks(dt->Editor(), "0.00001");
    QTest::keyClick(dt->Editor(), Qt::Key_Return);
    Boxes.AllowUnscripted();
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/fast.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    EXPECT_FALSE(Experiment().IsRunning());
    const auto texts = Boxes.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find("Recording every 10 us asks for a point more often than the time base of 25 us: the "
                      "recording interval must be >= 2.5e-05 s") != std::string::npos;
    })) << ::testing::PrintToString(texts);
    Experiment().CloseConnection();
}

// A CV vertex beyond the potential range is named once in the report, without step numbers: the CV
// form has no steps, and its potentials are one value each.
TEST_F(MainRoad, ACvPotentialBeyondTheRangeIsNamedOnceAtRun) {
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    AddTechniques({kCv});
    ASSERT_FALSE(HasFatalFailure());
    Program->MainForm().Browser()->ForceSelection(5);
    UserTypeNumber(InShownForm<foundation::TNumEdit>("ne_E2"), "-3");
    UserTypeNumber(InShownForm<foundation::TNumEdit>("ne_Ef"), "3");
    Boxes.AllowUnscripted();
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/beyond.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    EXPECT_FALSE(Experiment().IsRunning());
    const auto texts = Boxes.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find(" Technique #1 (CV) : \r\n  - E2 (V) must be lower than ERange\r\n  - Ef (V) must be "
                      "lower than ERange\r\n") != std::string::npos &&
               t.find("step") == std::string::npos;
    })) << ::testing::PrintToString(texts);
    Experiment().CloseConnection();
}

// While a CA at 0.4 V runs, the user types 0.1 V and clicks Update: the changed value is sent to the running
// channel and becomes the reference the next update compares with; the run goes on, and the points it
// records from then on in the data file are at 0.1 V, those before at 0.4 V.
TEST_F(MainRoad, UpdateSendsTheChangedPotentialToTheRunningChannel) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(4.0), 0);
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    AddTechniques({101});
    ASSERT_FALSE(HasFatalFailure());
    Program->MainForm().Browser()->ForceSelection(5);
    TypeDuration(*InShownForm<editors::TTimeEditCombo>("tecmbo_Duration"), "min", "10");
    ASSERT_FALSE(HasFatalFailure());
    auto* potential = InShownForm<foundation::TNumEdit>("ne_ApplyEwe");
    ASSERT_NE(potential, nullptr);
    UserTypeNumber(potential, "0.4");
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/update.kxr";
    {
        TOneSaveAnswer save(file);
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    TExperiment& e = Experiment();
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    techniques::TTechnique& ca = *e.Techniques().GetItem(0);
    ASSERT_NE(ca.RefKernelParams, nullptr);
    const auto sent = [&] {
        return ca.RefKernelParams->Parameter(ca.RefKernelParams->IndexOf("Voltage_step")).Values.at(0).F;
    };
    EXPECT_FLOAT_EQ(sent(), 0.4f);
    // The channel reports itself running at the connection's next reading, and the file holds points.
    ASSERT_TRUE(PumpUntil([&] { return e.DeviceComm().IsRunning(); }, 20000));
    const auto recorded = [&] { return FileColumn(file, datafiles::kVarEwe_V); };
    ASSERT_TRUE(PumpUntil([&] { return recorded().size() >= 5; }, 20000));
    // Typed into the form as a user does (the form shown for the run is another than the one before it).
    potential = InShownForm<foundation::TNumEdit>("ne_ApplyEwe");
    ASSERT_NE(potential, nullptr);
    ASSERT_TRUE(potential->isEnabled());
    UserTypeNumber(potential, "0.1");
    EXPECT_DOUBLE_EQ(potential->Value(), 0.1);
    auto* update = Find<QPushButton>(&form, "btnUpdate");
    ASSERT_TRUE(update->isEnabled());
    const size_t atUpdate = recorded().size();
    UserClick(update);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FLOAT_EQ(sent(), 0.1f);
    // What the instrument recorded up to the update may still be on its way to the file: the run goes on
    // until the file holds points at the new level (a while under load), and some more.
    const auto firstUpdated = [&](const std::vector<double>& ewe) {
        return std::find_if(ewe.begin(), ewe.end(), [](double v) { return std::fabs(v - 0.1) < 1e-6; }) -
               ewe.begin();
    };
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<double> ewe = recorded();
            return static_cast<ptrdiff_t>(ewe.size()) >= firstUpdated(ewe) + 20;
        },
        30000))
        << "no point at the updated level";
    // What a run forbids the form refuses itself: a new sequence.
    auto* add = InShownForm<QToolButton>("SpeedButtonAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    Boxes.AllowUnscripted();
    UserClick(add);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Operation not allowed : experiment is still running !"});
    Boxes.Clear();
    EXPECT_TRUE(e.IsRunning());
    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    EXPECT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 20000));
    e.CloseConnection();
    // Every point before the update at 0.4 V, every point from the first at 0.1 V on at 0.1 V.
    const std::vector<double> ewe = recorded();
    const auto updated = static_cast<size_t>(firstUpdated(ewe));
    EXPECT_GE(updated, atUpdate);
    ASSERT_LT(updated + 20, ewe.size());
    for (size_t k = 0; k < ewe.size(); ++k)
        EXPECT_NEAR(ewe[k], k < updated ? 0.4 : 0.1, 1e-6) << "point " << k << " of " << ewe.size();
}

// A loop that sends the run back to a manual IR determination is refused at Run; one that goes back to
// the technique before it runs.
TEST_F(MainRoad, ALoopBackToTheIrDeterminationIsRefusedAtRun) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    constexpr int32_t kMir = 140, kLoop = 150;
    AddTechniques({kOcv, kMir, kLoop});
    ASSERT_FALSE(HasFatalFailure());
    TBrowser& browser = *form.Browser();
    std::filesystem::create_directories(Tmp.Root() + "data");
    for (const int gotoNe : {2, 1}) { // 1-based: the MIR, then the OCV
        experiments::TBrowserSelection selection;
        std::string reason;
        ASSERT_TRUE(browser.GetCurSelection(selection, reason) && selection.TechsNode) << reason;
        ASSERT_EQ(selection.TechsNode->childCount(), 3);
        UserClickTreeItem(browser.Tree(), selection.TechsNode->child(2)); // the loop
        Pump(20);
        auto* target = InShownForm<foundation::TNumEdit>("ne_TechNumber");
        ASSERT_NE(target, nullptr);
        UserTypeNumber(target, QString::number(gotoNe));
        Boxes.Clear();
        TOneSaveAnswer save(Tmp.Root() + "data/loop.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
        if (gotoNe == 2) {
            EXPECT_EQ(Boxes.Texts(),
                      std::vector<std::string>{"Cannot run experiment: cannot link LOOP technique to MIR !"});
            EXPECT_FALSE(Experiment().IsRunning());
        } else {
            const auto texts = Boxes.Texts();
            EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& t) {
                return t.find("cannot link LOOP") != std::string::npos;
            })) << ::testing::PrintToString(texts);
        }
    }
    Boxes.AllowUnscripted();
    if (Experiment().IsRunning()) UserClick(Find<QPushButton>(&form, "sbtnStop"));
    PumpUntil([&] { return !Experiment().IsRunning(); }, 60000);
    Experiment().CloseConnection();
}

TEST_F(MainRoad, AnOverflowOnTheInstrumentReachesTheUser) {
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(lu::test::SimCtl().ForceDeviceError("127.0.0.1", 0, 1, 1),
              0); // channel 1 (library index 0): current overflow
    auto* overload = Find<QLabel>(&form, "lblCurrentOverflow");
    ASSERT_NE(overload, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return overload->isVisibleTo(&form); }, 5000))
        << "the overflow reaches the current-values panel within the polling and notification seconds";
    EXPECT_EQ(overload->text().toStdString(), "overload");
    lu::test::SimCtl().ForceDeviceError("127.0.0.1", 0, 1, 0);
    Experiment().CloseConnection();
}

TEST_F(MainRoad, ASaveFailureDuringARunIsToldAndTheOtherChannelGoesOn) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(10.0), 0);
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    AddTechniques({kOcv});
    ASSERT_FALSE(HasFatalFailure());
    Program->MainForm().Browser()->ForceSelection(5);
    auto* rest = InShownForm<editors::TTimeEditCombo>("tecmbo_Duration");
    ASSERT_NE(rest, nullptr);
    TypeDuration(*rest, "sec", "20");
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    // The experiment's clock, moved on once the channels have ended: the buffers kept for channel 1 are
    // given up after kKeepPendingMs, not half a minute of the test later.
    TExperiment& e = Experiment();
    const auto later = std::make_shared<std::atomic<int64_t>>(0);
    e.SetClock([later] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count() +
               later->load();
    });
    {
        TOneSaveAnswer save(Tmp.Root() + "data/lost.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 2u);
    // Channel 1's file can no longer be written: a folder takes its name.
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::file_size(files[0]) > 0; }, 10000));
    std::filesystem::rename(files[0], files[0] + ".moved");
    std::filesystem::create_directory(files[0]);
    const auto sizeBefore = std::filesystem::file_size(files[1]);
    ASSERT_TRUE(PumpUntil([&] { return !e.ChannelsRunning(); }, 120000)) << "the run goes on to its end";
    EXPECT_TRUE(e.IsRunning()) << "the recording ended with channel 1's points neither saved nor told lost";
    later->store(experiments::kKeepPendingMs);
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 20000)) << "the recording does not end";
    std::filesystem::remove(files[0]);
    EXPECT_GT(std::filesystem::file_size(files[1]), sizeBefore) << "channel 2 kept recording";
    const auto texts = Boxes.Texts();
    int told = 0;
    for (const std::string& t : texts)
        if (t.find("Cannot save data") != std::string::npos) ++told;
    EXPECT_GE(told, 1) << ::testing::PrintToString(texts);
    e.CloseConnection();
}

// Two experiments of the advanced browser, on channels 1 and 2: Run asks which take part in
// "Experiment Synchronization" (a list with grid lines). Two rows of one file-name prefix are refused (the
// run does not start, the dialog stays as the user filled it); ticked rows run together, each file named by
// its prefix in the chosen folder; the dialog opened again has the rows ticked as they ran.
TEST_F(MainRoad, TwoExperimentsRunTogetherUnderTheirFilePrefixes) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    TfMainForm& form = ShowMainWindow();
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    TBrowser& browser = *form.Browser();
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    browser.ForceSelection(2);
    auto* channels = Find<QListWidget>(browser.DeviceSelPane(), "lstChannels");
    ASSERT_GT(channels->count(), 1);
    for (int i = 0; i < channels->count(); ++i)
        UserCheckItem(channels, channels->model()->index(i, 0), i == 1);
    for (int i = 0; i < 2; ++i) { // an OCV in each
        browser.SetCurExperiment(i);
        AddTechniques({kOcv});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(browser.Experiments().GetItem(i)->Techniques().Count(), 1) << i;
    }
    browser.ForceSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return Find<QPushButton>(&form, "sbtnRun")->isEnabled(); }, 5000));
    const std::string folder = Tmp.Root() + "sync";
    std::filesystem::create_directories(folder);

    // The dialog that Run opens: the prefixes, the folder, every row ticked, then "Run", refused for its
    // two rows of one prefix. The dialog stays, with the ticks, the prefixes and the folder as the user
    // left them; the second prefix put right, "Run" again starts the run.
    bool answered = false, putRight = false;
    WhenModalShows<QDialog>([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Experiment Synchronization"));
        auto* rows = Find<QTreeWidget>(&dialog, "ListView1");
        auto* run = Find<QPushButton>(&dialog, "btnOK");
        auto* dir = Find<QLineEdit>(&dialog, "edDir");
        ASSERT_EQ(rows->topLevelItemCount(), 2);
        // Grid lines: under each row, in the middle of its first column.
        const QImage drawn = rows->viewport()->grab().toImage();
        const QRect lower = rows->visualItemRect(rows->topLevelItem(1));
        EXPECT_EQ(drawn.pixel(rows->columnWidth(0) / 2, lower.bottom()),
                  rows->palette().color(QPalette::Mid).rgb());
        EXPECT_FALSE(run->isEnabled()) << "nothing ticked yet";
        UserType(dir, QString::fromStdString(folder));
        UserTypeInCell(rows, rows->model()->index(0, 1), QStringLiteral("left"));
        UserTypeInCell(rows, rows->model()->index(1, 1), QStringLiteral("left"));
        for (int i = 0; i < 2; ++i)
            UserCheckItem(rows, rows->model()->index(i, 0));
        EXPECT_TRUE(run->isEnabled());
        answered = true;
        UserClick(run);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Several Files are the same name !"});
        Boxes.Clear();
        ASSERT_TRUE(dialog.isVisible()) << "closed on the refusal";
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(rows->topLevelItem(i)->checkState(0), Qt::Checked) << i;
        EXPECT_EQ(rows->topLevelItem(1)->text(1), QStringLiteral("left"));
        EXPECT_EQ(dir->text(), QString::fromStdString(folder));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(browser.Experiments().GetItem(i)->IsRunning());
        UserTypeInCell(rows, rows->model()->index(1, 1), QStringLiteral("right"));
        putRight = true;
        UserClick(run);
    });
    UserClick(Find<QPushButton>(&form, "sbtnRun"));
    EXPECT_TRUE(answered && putRight);
    for (int i = 0; i < 2; ++i) {
        TExperiment& e = *browser.Experiments().GetItem(i);
        ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 60000)) << i;
        const std::vector<std::string> files = e.GetFilesName();
        ASSERT_EQ(files.size(), 1u) << ::testing::PrintToString(Boxes.Texts());
        const std::string name = std::filesystem::path(files.front()).filename().string();
        EXPECT_EQ(name.rfind(i == 0 ? "left" : "right", 0), 0u) << name;
        EXPECT_EQ(std::filesystem::path(files.front()).parent_path(), std::filesystem::path(folder));
        EXPECT_TRUE(std::filesystem::exists(files.front()));
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // Opened again: the rows ticked as the run had them, their prefixes kept.
    bool reopened = false;
    WhenModalShows<QDialog>([&](QDialog& dialog) {
        auto* rows = Find<QTreeWidget>(&dialog, "ListView1");
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rows->topLevelItem(i)->checkState(0), Qt::Checked) << i;
            EXPECT_EQ(rows->topLevelItem(i)->text(1),
                      i == 0 ? QStringLiteral("left") : QStringLiteral("right"));
        }
        EXPECT_TRUE(Find<QPushButton>(&dialog, "btnOK")->isEnabled());
        reopened = true;
        UserClick(Find<QPushButton>(&dialog, "btnCancel"));
    });
    UserClick(Find<QPushButton>(&form, "sbtnRun"));
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    for (int i = 0; i < 2; ++i)
        browser.Experiments().GetItem(i)->CloseConnection();
}

// The second experiment started into the file the first one is recording: refused with its text, the
// running file left to the first.
TEST_F(MainRoad, ASecondExperimentRunIntoTheFileTheFirstRecordsIsRefused) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    Start();
    TfMainForm& form = ShowMainWindow();
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    TBrowser& browser = *form.Browser();
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    browser.ForceSelection(2);
    auto* channels = Find<QListWidget>(browser.DeviceSelPane(), "lstChannels");
    ASSERT_GT(channels->count(), 1);
    for (int i = 0; i < channels->count(); ++i)
        UserCheckItem(channels, channels->model()->index(i, 0), i == 1);
    for (int i = 0; i < 2; ++i) {
        browser.SetCurExperiment(i);
        AddTechniques({kOcv});
        ASSERT_FALSE(HasFatalFailure());
    }
    browser.ForceSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return Find<QPushButton>(&form, "sbtnRun")->isEnabled(); }, 5000));
    const std::string folder = Tmp.Root() + "sync";
    std::filesystem::create_directories(folder);
    // Run's dialog answered: the folder, the prefix "same" for the one row ticked, then "Run".
    const auto runRow = [&](int row) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* rows = Find<QTreeWidget>(dialog, "ListView1");
            UserType(Find<QLineEdit>(dialog, "edDir"), QString::fromStdString(folder));
            // The other row's prefix differs: the dialog refuses two rows of one prefix.
            UserTypeInCell(rows, rows->model()->index(1 - row, 1), QStringLiteral("other"));
            UserTypeInCell(rows, rows->model()->index(row, 1), QStringLiteral("same"));
            for (int i = 0; i < rows->topLevelItemCount(); ++i)
                UserCheckItem(rows, rows->model()->index(i, 0), i == row);
            answered = true;
            UserClick(Find<QPushButton>(dialog, "btnOK"));
            // A refused run leaves the dialog as the user filled it: cancelled.
            if (dialog->isVisible()) UserClick(Find<QPushButton>(dialog, "btnCancel"));
        });
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
        EXPECT_TRUE(answered);
    };
    runRow(0);
    TExperiment& first = *browser.Experiments().GetItem(0);
    TExperiment& second = *browser.Experiments().GetItem(1);
    ASSERT_TRUE(first.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> recording = first.GetFilesName();
    browser.SetCurExperiment(1);
    browser.ForceSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return Find<QPushButton>(&form, "sbtnRun")->isEnabled(); }, 5000));
    Boxes.Clear();
    runRow(1);
    Pump(20);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{
                  "Cannot run experiment [Experiment2] :one of selected files is already running !"});
    EXPECT_FALSE(second.IsRunning());
    EXPECT_TRUE(first.IsRunning());
    EXPECT_EQ(first.GetFilesName(), recording);
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    for (int i = 0; i < 2; ++i)
        browser.Experiments().GetItem(i)->CloseConnection();
}

TEST_F(MainRoad, ADataFileGivenOnTheCommandLineOpensInAGraphWindow) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    TfMainForm& first = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/ocv.kxr");
        UserClick(Find<QPushButton>(&first, "sbtnRun"));
    }
    ASSERT_TRUE(PumpUntil([&] { return !Experiment().IsRunning(); }, 60000));
    ASSERT_EQ(Experiment().GetFilesName().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    const std::string recorded = Experiment().GetFilesName().front();
    ASSERT_GT(std::filesystem::file_size(recorded), 0u);
    Experiment().CloseConnection();

    // The program started again with the file as its only argument.
    StartAfresh({recorded});
    ShowMainWindow();
    EXPECT_NE(graphs::GraphWinManager().FindFileWin(recorded), nullptr)
        << ::testing::PrintToString(Boxes.Texts());
}

// A data file without the settings of a run (the points alone, as another program or a cut copy leaves
// them) given on the command line is drawn as the Open dialog draws it: its points in a graph window, and
// no box about the settings the file never held.
TEST_F(MainRoad, ADataFileWithoutRunSettingsGivenOnTheCommandLineIsDrawn) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/points.kxr";
    Tmp.WriteFile("data/points.kxr", graphs::test::DataFileBytes({4, 6, 11}, 30, 6, [](int var, int i) {
                      return var == 4 ? 0.5 * i : var == 6 ? 0.01 * i : 1e-3 * (i % 7);
                  }));
    // The points the user sees: those of the file's trace in a graph window on the screen.
    const auto shownPoints = [&] {
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(file);
        graphs::TTeeGraph* graph = window && window->isVisible() ? window->GetActiveGraph() : nullptr;
        return graph && graph->TraceCount() > 0 ? graph->Traces()->At(0)->PointCount() : -1;
    };
    // Through the Open dialog.
    Start();
    ShowMainWindow();
    LoadDataFileFromMenu(file, [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return legend.result();
    });
    const int opened = shownPoints();
    const std::vector<std::string> openedTexts = Boxes.Texts();
    Boxes.Clear();
    EXPECT_EQ(opened, 30) << ::testing::PrintToString(openedTexts);
    EXPECT_TRUE(openedTexts.empty()) << ::testing::PrintToString(openedTexts);

    // Given on the command line.
    graphs::GraphWinManager().ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return legend.result();
    };
    StartAfresh({file});
    ShowMainWindow();
    Pump(50);
    graphs::GraphWinManager().ShowLegendModal = nullptr;
    EXPECT_EQ(shownPoints(), 30) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Module headers carry the day they were written as "mm/dd/yy" with the user's date separator: a user
// whose dates read 12-31-26 gets that in every module of a recorded file. The settings file written
// beside it (an OCV and a trigger out) holds its floats with the user's decimal separator.
TEST_F(MainRoad, ARecordedFileFollowsTheUsersDateAndDecimalSeparators) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    TfMainForm& form = ShowMainWindow();
    Connect({1});
    ASSERT_FALSE(HasFatalFailure());
    AddTechniques({kOcv, kTriggerOut});
    ASSERT_FALSE(HasFatalFailure());
    // The trigger's duration typed into its form (slot 1 of the technique).
    ASSERT_NE(ShowTechniqueForm(1), nullptr);
    UserTypeNumber(InShownForm<foundation::TNumEdit>("neTD"), "0.25");
    form.Browser()->ForceSelection(5);
    EXPECT_EQ(catalogue::VarToDouble(Experiment().Techniques().GetItem(1)->FileParams->GetValue(1, 0)), 0.25);
    const foundation::TFormatSettings saved = foundation::FormatSettings();
    struct TRestore {
        const foundation::TFormatSettings& Settings;
        ~TRestore() { foundation::SetFormatSettings(Settings); }
    } restore{saved};
    foundation::TFormatSettings dashed = saved;
    dashed.DateSeparator = '-';
    dashed.DecimalSeparator = ',';
    foundation::SetFormatSettings(dashed);
    const auto today = [] {
        const std::time_t now = std::time(nullptr);
        char text[16] = {};
        std::strftime(text, sizeof text, "%m-%d-%y", std::localtime(&now));
        return std::string(text);
    };
    const std::string before = today();
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/dated.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    ASSERT_TRUE(PumpUntil([&] { return !Experiment().IsRunning(); }, 60000));
    ASSERT_EQ(Experiment().GetFilesName().size(), 2u) << ::testing::PrintToString(Boxes.Texts());
    const std::string after = today();
    std::vector<datafiles::TModuleEntry> modules;
    std::string error;
    ASSERT_TRUE(datafiles::ListModules(Experiment().GetFilesName().front(), modules, error)) << error;
    ASSERT_GE(modules.size(), 2u); // settings and data
    for (const datafiles::TModuleEntry& module : modules)
        EXPECT_TRUE(module.Header.Date == before || module.Header.Date == after)
            << module.Header.ShortName << ": " << module.Header.Date << " (today " << after << ")";

    const std::string settings = Tmp.Root() + "data/dated.kxs";
    const auto text = platform::ReadWholeFile(settings);
    ASSERT_TRUE(text.has_value()) << settings;
    EXPECT_NE(text->find("\r\nPARAM11=0,25\r\n"), std::string::npos) << *text;
}

// A data file whose data module lists a variable id nobody knows: the user is told once, with the file
// and the reason, and nothing else (no browser, no graph) tries it again.
TEST_F(MainRoad, AnUnreadableDataFileIsToldOnceWithItsReason) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string bad = Tmp.Root() + "data/unknown.kxr";
    {
        datafiles::TFileVarRec header;
        header.VarIds[0] = 4;
        header.VarIds[1] = 6;
        header.NbVar = 2;
        datafiles::TDataFileRec rec;
        rec.FileName = bad;
        int handle = -1;
        std::string error;
        ASSERT_TRUE(datafiles::CreateDataFileDefault(rec, handle, header, {}, error)) << error;
        datafiles::CloseFileSafe(handle);
        // The second id of the data header (after the count and the number of ids) becomes 999.
        std::fstream file(bad, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(rec.DataOffset - 405 + 5 + 2);
        const char id[2] = {static_cast<char>(999 & 0xFF), static_cast<char>(999 >> 8)};
        file.write(id, 2);
    }
    Start({bad});
    ShowMainWindow();
    const auto texts = Boxes.Texts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts.front().find(bad), std::string::npos) << texts.front();
    EXPECT_NE(texts.front().find("Unknown variable id 999"), std::string::npos) << texts.front();
    EXPECT_EQ(graphs::GraphWinManager().FindFileWin(bad), nullptr);
}

// Remove waits for the end of the run: disabled while the experiment runs, enabled again after it.
TEST_F(MainRoad, RemoveIsDisabledWhileTheExperimentRuns) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(101));
    browser.ForceSelection(5);
    auto* remove = Find<QToolButton>(&form, "btnRemove");
    EXPECT_TRUE(remove->isEnabled());
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/remove.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FALSE(remove->isEnabled());
    Pump(1200); // a pass of the run state
    EXPECT_FALSE(remove->isEnabled());
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(50.0), 0);
    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 20000));
    Pump(1200);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
}

} // namespace
} // namespace lu::app::test
