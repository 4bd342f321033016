// A stack scan run from the main window on the simulated instrument: while the run goes, the graph
// side draws the slave file only up to the time the on-line processing has completed (its cycle
// numbers come from the master's), and the master file whole; the limit goes with the run.
// A stack impedance run stopped: its element file is completed from the master's after its channels
// end, and neither Run nor closing the program cuts that short.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "catalogue/TechniqueCodes.h"
#include "experiments/LuExperiment.h"
#include "experiments/Services.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/model/TraceFilters.h"

namespace lu::app::test {
namespace {

// Every control the main window shows (its tree's panes and its strip included) and every item of its
// menus, each opened as the user opens it, with whether it is enabled, by a name the user finds it by.
std::map<std::string, bool> MainWindowControls(QMainWindow& window) {
    std::map<std::string, bool> shown;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QAbstractItemView*>(w);
        if (!control || !w->isVisible()) continue;
        QString name = w->objectName();
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && name.isEmpty()) name = b->text();
        std::string path = w->metaObject()->className() + std::string(" ") + name.toStdString();
        for (QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            if (!p->objectName().isEmpty()) {
                path = p->objectName().toStdString() + "/" + path;
                break;
            }
        shown[path] = w->isEnabled();
    }
    for (QAction* top : window.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        lu::test::Pump(20);
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                shown["menu " + top->text().toStdString() + ">" + a->text().toStdString()] = a->isEnabled();
        menu->hide();
    }
    return shown;
}

class StackRunApp : public AppTest {
protected:
    void TearDown() override {
        Hold = false;
        experiments::ExperimentsServices().StackClock.Bind(nullptr);
        AppTest::TearDown();
    }

    // A stack impedance run on channels 1 (master) and 2, on a stepped clock, started with Run into
    // data/<name> and stopped with Stop after some points: the completion of its element file waits
    // (Held) until the test lets it go on (Hold false), and then completes a point a call. The
    // experiment; null after a failure.
    experiments::TExperiment* RunAndStopAStack(const std::string& name) {
        EXPECT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
        Start();
        experiments::TfMainForm& form = ShowMainWindow();
        ConnectSimulator({1, 2});
        if (HasFatalFailure()) return nullptr;
        experiments::TBrowser& browser = *form.Browser();
        UserPick(Find<QComboBox>(&form, "cmbMaster"), QStringLiteral("1"));
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        EXPECT_TRUE(AddTechniqueFromTree(catalogue::techid::STACKPEIS));
        browser.ForceSelection(5);
        experiments::TExperiment* e = browser.GetCurExperiment();
        experiments::ExperimentsServices().StackClock.Bind([this, e] {
            for (int k = 0; k < 10000 && Hold.load() && !e->DeviceComm().IsRunning() && !e->GetStartingFlag();
                 ++k) {
                Held = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const experiments::TStackProgress* progress = e->StackProgress(1, 0);
            return progress ? int64_t{1000} * progress->NextSlavePoint : int64_t{0};
        });
        std::filesystem::create_directories(Tmp.Root() + "data");
        {
            lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + name);
            UserClick(Find<QPushButton>(&form, "sbtnRun"));
        }
        EXPECT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes.Texts());
        if (!e->IsRunning()) return nullptr;
        const std::string master = e->GetFilesName().at(0);
        const auto impedanceLines = [&] {
            const std::vector<double> f = FileColumn(master, 32);
            return std::count_if(f.begin(), f.end(), [](double v) { return v > 0; });
        };
        for (int k = 0; k < 200 && impedanceLines() < 3; ++k) {
            EXPECT_EQ(lu::test::SimCtl().AdvanceClock(0.5), 0);
            lu::test::Pump(50);
        }
        lu::test::Pump(1200); // the main window follows the run's state every second
        WhileMeasuring = MainWindowControls(form);
        UserClick(Find<QPushButton>(&form, "sbtnStop"));
        EXPECT_TRUE(lu::test::PumpUntil([&] { return Held.load(); }, 20000)) << "the channels did not end";
        return Held.load() ? e : nullptr;
    }

    std::atomic<bool> Hold{true}, Held{false};
    std::map<std::string, bool> WhileMeasuring; // the main window's controls while the channels ran
};

// The element file (the second) of a stack impedance run holds the master's lines, each impedance
// line with the stack's current of the master's.
void ExpectStackElementCompleted(const std::vector<std::string>& files, const char* run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(files.size(), 2u);
    auto master = ReadFileValues(files[0], {32, 164});
    auto element = ReadFileValues(files[1], {32, 164});
    ASSERT_GE(master[32].size(), 3u);
    ASSERT_EQ(element[32], master[32]);
    ASSERT_EQ(element[164].size(), master[164].size());
    size_t impedance = 0;
    for (size_t k = 0; k < master[32].size(); ++k)
        if (master[32][k] > 0) {
            ++impedance;
            EXPECT_EQ(element[164][k], master[164][k]) << "line " << k;
        }
    EXPECT_GT(impedance, 0u);
}

TEST_F(StackRunApp, TheSlaveFileIsDrawnUpToTheProcessedTimeWhileTheRunGoes) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(4.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    auto* master = Find<QComboBox>(&form, "cmbMaster");
    UserPick(master, QStringLiteral("1"));
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::STACKPDYN));
    browser.ForceSelection(5);
    std::filesystem::create_directories(Tmp.Root() + "data");
    experiments::TExperiment& e = *browser.GetCurExperiment();
    graphs::MaxTimeDisplayed().SetFiles({"left over from another run.kxr"});
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/stack.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const auto& channels = e.SaveFiles().Channels();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[0].IsMaster, 1);
    const std::string masterFile = channels[0].Files.at(0).FileName,
                      slaveFile = channels[1].Files.at(0).FileName;
    graphs::TMaxTimeDisplayed& limits = graphs::MaxTimeDisplayed();
    EXPECT_TRUE(limits.IsDefined());
    EXPECT_FALSE(limits.HasFile("left over from another run.kxr"));
    EXPECT_TRUE(limits.HasFile(slaveFile));
    EXPECT_FALSE(limits.HasFile(masterFile)) << "the master file is drawn whole";
    // The processing moves the slave's limit on to the times it has completed; the limit goes with the
    // run.
    double reached = 0;
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            reached = std::max(reached, limits.GetMaxTime(slaveFile));
            return !e.IsRunning() && !limits.IsDefined();
        },
        120000));
    EXPECT_GT(reached, 0);
    e.CloseConnection();
}

// Run stays greyed while the stopped run's element file is completed (a click does nothing), and comes
// back once it is complete; both runs' element files are then complete.
TEST_F(StackRunApp, RunStaysGreyedUntilTheStoppedRunsElementFileIsComplete) {
    experiments::TExperiment* e = RunAndStopAStack("first.kxr");
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> first = e->GetFilesName();
    experiments::TfMainForm& form = Program->MainForm();
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    lu::test::Pump(1200); // the main window follows the run's state every second
    EXPECT_FALSE(run->isEnabled()) << "Run enabled while the element file is completed";
    // Every control of the main window stays as it was while the channels ran, but the channel whose live
    // values the strip shows: the recording does not concern it.
    std::map<std::string, bool> completing = MainWindowControls(form);
    EXPECT_EQ(completing.erase("pnlChannel/QComboBox cmbChannel"), 1u);
    for (const auto& [name, enabled] : completing) {
        const auto measuring = WhileMeasuring.find(name);
        if (measuring == WhileMeasuring.end())
            ADD_FAILURE() << name << " shows only once the channels have ended";
        else
            EXPECT_EQ(enabled, measuring->second) << name;
    }
    EXPECT_GT(completing.size(), 20u);
    std::printf("[ SWEPT    ] %zu controls and menu items\n", completing.size());
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/second.kxr");
        QTest::mouseClick(run, Qt::LeftButton); // at once, as a user may
    }
    EXPECT_EQ(e->GetFilesName(), first);
    Hold = false;
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 20000)) << "Run stays greyed";
    EXPECT_FALSE(e->IsRunning());
    ExpectStackElementCompleted(first, "first");

    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/second.kxr");
        UserClick(run);
    }
    ASSERT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> second = e->GetFilesName();
    for (int k = 0; k < 400 && e->IsRunning(); ++k) {
        EXPECT_EQ(lu::test::SimCtl().AdvanceClock(5.0), 0);
        lu::test::Pump(20);
    }
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e->IsRunning(); }, 20000)) << "the run does not end";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ExpectStackElementCompleted(first, "first, after the second");
    ExpectStackElementCompleted(second, "second");
}

// Closing the program while the stopped run's element file is completed waits for it (without asking)
// before the program ends.
TEST_F(StackRunApp, ClosingWaitsUntilTheStoppedRunsElementFileIsComplete) {
    experiments::TExperiment* e = RunAndStopAStack("closed.kxr");
    ASSERT_NE(e, nullptr);
    const std::vector<std::string> files = e->GetFilesName();
    QTimer::singleShot(300, [this] { Hold = false; });
    EXPECT_TRUE(Program->MainForm().close());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    Program.reset(); // the program ends: its polling threads with it
    ExpectStackElementCompleted(files, "closed");
}

} // namespace
} // namespace lu::app::test
