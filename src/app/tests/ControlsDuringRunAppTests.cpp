// What a user can use while a run goes on and once it has ended, in the windows a run touches beside the
// technique form: the cell pane, the device pane and the current-values strip during a real run on the
// simulated instrument, and CV Sim's page during a real simulation. Each table names every control the
// user reaches there, whether it is enabled while running and after; what stays enabled during a run is
// used as a user does, and the program refuses what the run forbids.
#include "AppFixture.h"
#include "MainWindowDriver.h"
#include "UserActions.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "analysis/AnalysisSession.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/TeeAnalysis.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "instruments/ui/CollapsibleSection.h"
#include "simulation/ui/CVSimPage.h"
#include "SimulatorControl.h"

namespace lu::app::test {
namespace {

// A control of a pane, the tree node that shows the pane (none: always shown), and whether the user finds
// it enabled while the experiment runs and once it has stopped.
struct TRunLockRow {
    const char* Name;
    const char* Node; // "experiment", "device" or ""
    bool Running;
    bool Stopped;
};

// The cell pane is read-only during a run (its values went into the run's files); the device pane keeps
// its channel ticks and its Connect button (the tree refuses a change, saying why), and disables the
// instrument's hardware lists; the current-values strip locks its channel list on the running channels.
const TRunLockRow kRunLockPaneRows[] = {
    {"edtMaterial", "experiment", false, true},
    {"edtElectrolyte", "experiment", false, true},
    {"memComments", "experiment", false, true},
    {"cmbRefElectrode", "experiment", false, true},
    {"lstChannels", "device", true, true},
    {"btnConnect", "device", true, true},
    {"cmbElectConn", "device", false, true},
    {"cmbChMode", "device", false, true},
    {"cmbChannel", "", false, true},
};

// Types `text` into a number edit as a user does: a click opens its editor, the old text is replaced, Return.
void RunLockTypeNumber(foundation::TNumEdit* edit, const char* text) {
    ASSERT_NE(edit, nullptr);
    UserShowTabs(edit);
    ASSERT_TRUE(edit->isVisible() && edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    ASSERT_NE(edit->Editor(), nullptr);
    edit->Editor()->selectAll();
    QTest::keyClicks(edit->Editor(), QString::fromLatin1(text));
    QTest::keyClick(edit->Editor(), Qt::Key_Return);
}

class ControlsDuringRunApp : public AppTest {
protected:
    experiments::TBrowser& RunLockBrowser() { return *Program->MainForm().Browser(); }
    // The experiment node or its device node clicked in the tree.
    void ShowRunLockNode(const char* node) {
        QTreeWidget* tree = RunLockBrowser().Tree();
        QTreeWidgetItem* experiment = tree->topLevelItem(0);
        ASSERT_NE(experiment, nullptr);
        QTreeWidgetItem* item = std::string(node) == "device" ? experiment->child(0) : experiment;
        ASSERT_NE(item, nullptr) << node;
        const QModelIndex index = tree->model()->index(tree->indexOfTopLevelItem(experiment), 0);
        UserClickItem(tree, item == experiment ? index : tree->model()->index(0, 0, index));
        Pump(20);
    }
    // The collapsed bars of the device pane that hold the control opened with a click on their header.
    static void ExpandRunLockBars(QWidget* control) {
        for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
            if (auto* bar = dynamic_cast<instruments::TCollapsibleSection*>(p); bar && !bar->IsExpanded()) {
                auto* header = bar->findChild<QToolButton*>();
                ASSERT_NE(header, nullptr);
                UserClick(header);
                ASSERT_TRUE(bar->IsExpanded());
            }
    }
    // Every row's control, its pane shown as the user shows it: a difference names the row and the state.
    void ExpectRunLockRows(bool running) {
        for (const TRunLockRow& row : kRunLockPaneRows) {
            if (*row.Node) ShowRunLockNode(row.Node);
            auto* control = Program->MainForm().findChild<QWidget*>(QString::fromLatin1(row.Name));
            ASSERT_NE(control, nullptr) << row.Name;
            ExpandRunLockBars(control);
            EXPECT_TRUE(control->isVisible()) << row.Name;
            EXPECT_EQ(control->isEnabled(), running ? row.Running : row.Stopped)
                << row.Name << (running ? " while running" : " once stopped");
        }
    }
};

TEST_F(ControlsDuringRunApp, TheCellDeviceAndCurrentValuesPanesFollowARunOnTheInstrument) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = RunLockBrowser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(100)); // OCV, resting ten minutes
    editors::TTechniqueForm* ocv = ShowTechniqueForm(0);
    ASSERT_NE(ocv, nullptr);
    auto* rest = Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration");
    ASSERT_NE(rest, nullptr);
    lu::test::TypeDuration(*rest, "min", "10");
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    ExpectRunLockRows(false);
    ASSERT_FALSE(HasFatalFailure());

    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/locks.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    // The strip shows the run once its next update has seen it.
    auto* channel = Find<QComboBox>(&form, "cmbChannel");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !channel->isEnabled(); }, 5000));
    ExpectRunLockRows(true);
    ASSERT_FALSE(HasFatalFailure());

    // What stays enabled is refused by the tree while the run goes on, and nothing changes.
    ShowRunLockNode("device");
    auto* ticks = Find<QListWidget>(browser.DeviceSelPane(), "lstChannels");
    ASSERT_GT(ticks->count(), 2);
    UserClickItem(ticks, ticks->model()->index(2, 0));
    QTest::keyClick(ticks->viewport(), Qt::Key_Space);
    Pump(20);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{
                                 "Cannot add/remove selected channel(s): experiment is still running !"});
    EXPECT_EQ(ticks->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    Boxes.Clear();
    auto* connect = Find<QPushButton>(browser.DeviceSelPane(), "btnConnect");
    ExpandRunLockBars(connect);
    UserClick(connect);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot remove device: experiment is still running !"});
    EXPECT_TRUE(e.DeviceComm().IsConnected());
    EXPECT_TRUE(e.IsRunning());
    Boxes.Clear();

    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return channel->isEnabled(); }, 5000));
    ExpectRunLockRows(false);
    ASSERT_FALSE(HasFatalFailure());
    // Stopped, the strip shows the channel the user picks, and keeps it through its next updates.
    UserPick(channel, "2");
    Pump(700);
    EXPECT_EQ(channel->currentText(), "2");
    // Stopped, the cell pane takes what the user types.
    ShowRunLockNode("experiment");
    UserType(Find<QLineEdit>(&form, "edtMaterial"), "Pt");
    UserLeave(Find<QLineEdit>(&form, "edtMaterial"));
    ShowRunLockNode("device");
    ShowRunLockNode("experiment"); // the pane shows what the experiment kept
    EXPECT_EQ(Find<QLineEdit>(&form, "edtMaterial")->text(), "Pt");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// CV Sim's page while it simulates: the window's buttons, the mechanism, its panel of tabs (the steps and the
// setup with the scan), the examples and the initial concentration and potential are locked, and come back
// once it is done. A click on the greyed Calculate starts nothing.
TEST_F(ControlsDuringRunApp, CvSimLocksItsMechanismAndButtonsWhileItSimulates) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(page, nullptr);
    // Many scans of many points (the most a simulation takes): long enough to be used while it runs.
    RunLockTypeNumber(page->neNbal_CVS, "25");
    RunLockTypeNumber(page->neNperBal_CVS, "4000");

    struct TCvSimRow {
        const char* Name;
        QWidget* Control;
        bool Running, Stopped;
    };
    const std::vector<TCvSimRow> rows = {
        {"Calculate", frm->btCalculate, false, true},
        {"Close", frm->btClose, false, true},
        {"Copy results", frm->btCopyRes, false, true},
        {"Save", frm->btSave, false, true},
        {"mechanism", page->Mech.cbMecanism, false, true},
        {"mechanism panel", page->Mech.PageControl, false, true},
        {"Example", page->Mech.bExample, false, true},
        {"CB0", page->Mech.neCB0, false, true},
        {"Ei", page->neEi_CVS, false, true},
        {"scan rate", page->neVb_CVS, false, true},
        {"number of scans", page->neNbal_CVS, false, true},
        {"points per scan", page->neNperBal_CVS, false, true},
    };
    const auto states = [&] {
        std::vector<bool> s;
        for (const TCvSimRow& r : rows)
            s.push_back(r.Control->isEnabled());
        return s;
    };
    std::vector<bool> running;
    int calculations = 0;
    bool pressedGreyed = false;
    QTimer::singleShot(0, [&] {
        running = states();
        // The user presses the greyed Calculate: nothing starts.
        QTest::mouseClick(frm->btCalculate, Qt::LeftButton);
        pressedGreyed = true;
    });
    const std::string file = analysis::SimulatedFileName(25);
    std::filesystem::remove(file);
    QObject::connect(frm->btCalculate, &QPushButton::clicked, [&] { ++calculations; });
    UserClick(frm->btCalculate);
    EXPECT_TRUE(pressedGreyed) << "the simulation ended before the user could act";
    EXPECT_EQ(calculations, 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<bool> stopped = states();
    ASSERT_EQ(running.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(running[k], rows[k].Running) << rows[k].Name << " while simulating";
        EXPECT_EQ(stopped[k], rows[k].Stopped) << rows[k].Name << " once done";
    }
    frm->close();
}

} // namespace
} // namespace lu::app::test
