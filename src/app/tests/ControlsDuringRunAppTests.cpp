// What a user can use while a run goes on and once it has ended, in the windows a run touches: every
// control of the experiment tree's panes (cell, device, channel, techniques, and the technique with its
// form) and of the current-values strip during a real run on the simulated instrument, and CV Sim's page
// during a real simulation. Each table names every control the user reaches there and why it is enabled
// or greyed while running and after; a control the program has and the table lacks fails, so a new one
// is swept too. What stays enabled during a run is used as a user does, and the program refuses what the
// run forbids.
#include "AppFixture.h"
#include "MainWindowDriver.h"
#include "UserActions.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "analysis/AnalysisSession.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/LuFolders.h"
#include "foundation/LuTechID.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "instruments/ui/LuCmbo.h"
#include "simulation/ui/CVSimPage.h"
#include "SimulatorControl.h"

namespace lu::app::test {
namespace {

// Why a control is enabled or greyed while the experiment runs and once it has stopped.
enum class TRunUse {
    Locked,     // greyed while it runs (the run started with what it holds), enabled once stopped
    Refused,    // enabled in both; while it runs the tree refuses the change, saying why, and nothing changes
    Free,       // enabled in both: it shows, reads or copies, or folds a bar; the run does not concern it
    Sent,       // enabled in both: while it runs, "Update" sends the technique's edits to its channels
    Connection, // greyed in both: it follows the open connection (Disconnect first), not the run
    Withdrawn,  // its pane is not shown while it runs (the node shows the graph), enabled once stopped
    Unreached,  // never shown here: the advanced ethernet view, which a connected instrument does not open
};

enum class TShown { Enabled, Greyed, Hidden };

TShown ShownWhile(TRunUse use, bool running) {
    switch (use) {
    case TRunUse::Locked:
        return running ? TShown::Greyed : TShown::Enabled;
    case TRunUse::Refused:
    case TRunUse::Free:
    case TRunUse::Sent:
        return TShown::Enabled;
    case TRunUse::Connection:
        return TShown::Greyed;
    case TRunUse::Withdrawn:
        return running ? TShown::Hidden : TShown::Enabled;
    case TRunUse::Unreached:
        break;
    }
    return TShown::Hidden;
}

const char* ShownText(TShown s) {
    return s == TShown::Enabled ? "enabled" : s == TShown::Greyed ? "greyed" : "hidden";
}

// A control of a pane a run touches, by its pane ("cell", "device", "channel", "techniques" for the tree's
// panes, "strip" for the current-values strip) and its name.
struct TRunPaneControl {
    const char* Pane;
    const char* Name;
    TRunUse Use;
};

// Every control the panes hold in debug mode (which shows every control), on a connected series-4
// instrument with two channels ticked:
// - the cell pane describes the cell the run's files were written with: read-only while it runs;
// - the device pane: the channel ticks, the master channel and Disconnect stay enabled and the tree
//   refuses them while it runs; the recording options and the hardware lists (and "Apply Configuration",
//   which writes them to the channels) are locked, and so is "Load flash...", which restarts the board;
//   the discovery choices follow the connection;
// - the channel pane only reads the channel (its values and its messages): free during a run;
// - the techniques pane gives way to the graph while the experiment runs;
// - the strip's channel list is locked on the running channels; its arrows only choose which channel
//   it shows;
// - the technique pane (the first technique's node) keeps its form open to typed changes, which
//   "Update" sends: only the form's instrument selectors are greyed while it runs (the form's own
//   controls are taken from the form and compared with what they were before the run).
const TRunPaneControl kRunPaneControls[] = {
    {"cell", "edtMaterial", TRunUse::Locked},
    {"cell", "edtInitialState", TRunUse::Locked},
    {"cell", "edtElectrolyte", TRunUse::Locked},
    {"cell", "memComments", TRunUse::Locked},
    {"cell", "cmbRefElectrode", TRunUse::Locked},
    {"cell", "edtSurface", TRunUse::Locked},
    {"cell", "cmbSurfaceUnit", TRunUse::Locked},
    {"cell", "edtMass", TRunUse::Locked},
    {"cell", "cmbMassUnit", TRunUse::Locked},
    {"device", "barChannelsHeader", TRunUse::Free},
    {"device", "lstChannels", TRunUse::Refused},
    {"device", "mniSelectAll", TRunUse::Refused},
    {"device", "mniUnselectAll", TRunUse::Refused},
    {"device", "cmbMaster", TRunUse::Refused},
    {"device", "barRecordHeader", TRunUse::Free},
    {"device", "ckbEce", TRunUse::Locked},
    {"device", "ckbAin1", TRunUse::Locked},
    {"device", "ckbAin2", TRunUse::Locked},
    {"device", "ckbExtControl", TRunUse::Locked},
    {"device", "ckbControl", TRunUse::Locked},
    {"device", "ckbCharge", TRunUse::Locked},
    {"device", "ckbIRange", TRunUse::Locked},
    {"device", "cmbEceRange", TRunUse::Locked},
    {"device", "cmbAin1Range", TRunUse::Locked},
    {"device", "cmbAin2Range", TRunUse::Locked},
    {"device", "barDeviceHeader", TRunUse::Free},
    {"device", "btnRefresh", TRunUse::Connection},
    {"device", "btnModify", TRunUse::Connection},
    {"device", "rbOnline", TRunUse::Connection},
    {"device", "grdDevices", TRunUse::Connection},
    {"device", "rbCustomIP", TRunUse::Connection},
    {"device", "edtIPAddress", TRunUse::Connection},
    {"device", "rbOffline", TRunUse::Connection},
    {"device", "cmbVirtual", TRunUse::Connection},
    {"device", "btnConnect", TRunUse::Refused},
    {"device", "btnInfo", TRunUse::Free},
    {"device", "btnLoadFlash", TRunUse::Locked},
    {"device", "edtAdvIP", TRunUse::Unreached},
    {"device", "edtNetmask", TRunUse::Unreached},
    {"device", "edtGateway", TRunUse::Unreached},
    {"device", "btnModifyDevice", TRunUse::Unreached},
    {"device", "btnClose", TRunUse::Unreached},
    {"device", "barHardwareHeader", TRunUse::Free},
    {"device", "cmbElectConn", TRunUse::Locked},
    {"device", "cmbFilter", TRunUse::Locked},
    {"device", "cmbChMode", TRunUse::Locked},
    {"device", "cmbUlc", TRunUse::Locked},
    {"device", "btnApply", TRunUse::Locked},
    {"channel", "grdChannelInfos", TRunUse::Free},
    {"channel", "grdChannelStatus", TRunUse::Free},
    {"channel", "memMessages", TRunUse::Free},
    {"channel", "btnGet", TRunUse::Free},
    {"channel", "btnCopy", TRunUse::Free},
    {"channel", "btnClear", TRunUse::Free},
    {"techniques", "TreeViewTechniques", TRunUse::Withdrawn},
    {"techniques", "btnFileSelection", TRunUse::Withdrawn},
    {"technique", "qt_tabwidget_tabbar", TRunUse::Free},
    {"technique", "btnUpdate", TRunUse::Sent},
    {"technique", "mmotech", TRunUse::Free},
    {"strip", "cmbChannel", TRunUse::Locked},
    {"strip", "btnChUp", TRunUse::Free},
    {"strip", "btnChDown", TRunUse::Free},
};

const char* const kRunPanes[] = {"cell", "device", "channel", "techniques", "technique", "strip"};

// The controls a user operates under `w`, found in the widget tree: buttons and boxes, fields, lists, tab
// bars and sliders (a control's own parts, such as a list's scroll bars or a number edit's editor, are not
// counted).
void CollectRunPaneControls(QWidget* w, std::vector<QWidget*>& out) {
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow() || qobject_cast<QScrollBar*>(c)) continue;
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QLineEdit*>(c) ||
            qobject_cast<QTabBar*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
            qobject_cast<QAbstractItemView*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
            qobject_cast<QTextEdit*>(c) || qobject_cast<QAbstractSlider*>(c) ||
            dynamic_cast<foundation::TNumEdit*>(c)) {
            out.push_back(c);
            continue;
        }
        CollectRunPaneControls(c, out);
    }
}

std::string RunPaneControlName(QWidget* c) {
    if (!c->objectName().isEmpty()) return c->objectName().toStdString();
    const auto* b = qobject_cast<QAbstractButton*>(c);
    return std::string("(unnamed ") + c->metaObject()->className() + " '" +
           (b ? b->text().toStdString() : std::string()) + "')";
}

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

// A row of a list box clicked as a user does (the list opened with a click first), whether or not the
// program then keeps the choice.
void RunLockClickRow(QComboBox* box, int row) {
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton);
    if (!box->view()->isVisible()) box->showPopup(); // a style that opens the list on press only
    ASSERT_TRUE(box->view()->isVisible());
    const QModelIndex index = box->view()->model()->index(row, box->modelColumn(), box->rootModelIndex());
    box->view()->scrollTo(index);
    const QPoint at = box->view()->visualRect(index).center();
    QTest::mouseMove(box->view()->viewport(), at);
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Pump(20);
    if (box->view()->isVisible()) box->hidePopup();
}

class ControlsDuringRunApp : public AppTest {
protected:
    experiments::TBrowser& RunLockBrowser() { return *Program->MainForm().Browser(); }
    // The pane shown as the user shows it (its tree node clicked, every bar it folds opened), or the strip.
    QWidget* ShowRunPane(const std::string& pane) {
        experiments::TfMainForm& form = Program->MainForm();
        QTreeWidget* tree = RunLockBrowser().Tree();
        QTreeWidgetItem* experiment = tree->topLevelItem(0);
        EXPECT_NE(experiment, nullptr);
        if (!experiment || pane == "strip") return form.findChild<QWidget*>(QStringLiteral("pnlCurValues"));
        QTreeWidgetItem* node = pane == "cell"        ? experiment
                                : pane == "device"    ? experiment->child(0)
                                : pane == "channel"   ? experiment->child(0)->child(0)
                                : pane == "technique" ? experiment->child(1)->child(0)
                                                      : experiment->child(1);
        EXPECT_NE(node, nullptr) << pane;
        if (!node) return nullptr;
        UserClickTreeItem(tree, node);
        Pump(20);
        if (pane == "cell") return form.findChild<QWidget*>(QStringLiteral("CellCharPane"));
        if (pane == "channel") return form.findChild<QWidget*>(QStringLiteral("ChannelInfoPane"));
        if (pane == "techniques") return RunLockBrowser().TechSelPane();
        if (pane == "technique") return RunLockBrowser().RightFrame()->TechFrame();
        QWidget* device = RunLockBrowser().DeviceSelPane();
        for (QWidget* w : device->findChildren<QWidget*>())
            if (auto* bar = dynamic_cast<instruments::TCollapsibleSection*>(w);
                bar && !bar->IsExpanded() && bar->Header()->isEnabled())
                UserClick(bar->Header());
        return device;
    }
    // Every control of every pane against the table: its state, what the table lacks and what it names
    // that the pane no longer has.
    void ExpectRunPanes(bool running) {
        const char* state = running ? " while running" : " once stopped";
        for (const char* pane : kRunPanes) {
            QWidget* root = ShowRunPane(pane);
            ASSERT_NE(root, nullptr) << pane;
            const editors::TTechniqueForm* form = pane == std::string("technique")
                                                      ? RunLockBrowser().RightFrame()->TechFrame()->Form()
                                                      : nullptr;
            // The controls and the items of the pane's pop-up menus, each with how the user finds it.
            struct TFound {
                std::string Name;
                TShown Shown;
                bool InForm, Selector;
            };
            std::vector<TFound> found;
            std::vector<QWidget*> controls;
            CollectRunPaneControls(root, controls);
            for (QWidget* c : controls) {
                if (root->isVisible()) UserShowTabs(c); // a control on another tab page is reached by its tab
                bool selector = false;
                if (form)
                    for (instruments::TCmboManager* m : form->Selectors())
                        selector = selector || m->ComboBox() == c;
                found.push_back({RunPaneControlName(c),
                                 !c->isVisible()  ? TShown::Hidden
                                 : c->isEnabled() ? TShown::Enabled
                                                  : TShown::Greyed,
                                 form && form->isAncestorOf(c), selector});
            }
            for (QMenu* menu : root->findChildren<QMenu*>())
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        found.push_back({a->objectName().isEmpty()
                                             ? "(unnamed menu item '" + a->text().toStdString() + "')"
                                             : a->objectName().toStdString(),
                                         !a->isVisible()  ? TShown::Hidden
                                         : a->isEnabled() ? TShown::Enabled
                                                          : TShown::Greyed,
                                         form && form->isAncestorOf(menu), false});
            std::set<std::string> seen;
            int formIndex = 0;
            for (const TFound& f : found) {
                if (f.InForm) {
                    const std::string key = std::to_string(formIndex++) + " " + f.Name;
                    const auto before = FormShownBefore.find(key);
                    if (before == FormShownBefore.end()) {
                        EXPECT_FALSE(running) << "the technique form has no " << key << " before the run";
                        FormShownBefore[key] = f.Shown;
                        continue;
                    }
                    const TShown expected = running && f.Selector && before->second == TShown::Enabled
                                                ? TShown::Greyed
                                                : before->second;
                    EXPECT_STREQ(ShownText(f.Shown), ShownText(expected))
                        << "technique form: " << key << state;
                    continue;
                }
                seen.insert(f.Name);
                const TRunPaneControl* row = nullptr;
                for (const TRunPaneControl& r : kRunPaneControls)
                    if (pane == std::string(r.Pane) && f.Name == r.Name) row = &r;
                if (!row) {
                    ADD_FAILURE() << pane << " pane: " << f.Name << " is not in the table";
                    continue;
                }
                EXPECT_STREQ(ShownText(f.Shown), ShownText(ShownWhile(row->Use, running)))
                    << pane << " pane: " << f.Name << state;
            }
            if (form) {
                EXPECT_GT(formIndex, 0) << "technique form" << state;
                EXPECT_EQ(formIndex, static_cast<int>(FormShownBefore.size())) << "technique form" << state;
            }
            for (const TRunPaneControl& r : kRunPaneControls) {
                if (pane == std::string(r.Pane)) {
                    EXPECT_TRUE(seen.count(r.Name)) << pane << " pane has no " << r.Name;
                }
            }
        }
    }
    // How each control of the technique form showed before the run, by its place in the form and its name.
    std::map<std::string, TShown> FormShownBefore;
    template <class T> T* RunPaneControl(const char* pane, const char* name) {
        QWidget* root = ShowRunPane(pane);
        return root ? Find<T>(root, name) : nullptr;
    }
};

TEST_F(ControlsDuringRunApp, EveryControlOfThePanesARunTouchesIsEnabledAsTheRunAllows) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    // A series-4 instrument: its recording options and "Apply Configuration" are offered.
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    Start({"debug"});
    // The technique's description, shown on the technique pane's second page.
    const std::string description =
        std::filesystem::path(foundation::TechIDTable().GetVQCFName(100, false, false)).stem().string();
    std::ofstream(foundation::GetTechniquesDir() + description + ".txt") << "Open circuit voltage";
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
    ExpectRunPanes(false);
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
    ExpectRunPanes(true);
    ASSERT_FALSE(HasFatalFailure());

    // Locked: a click on a greyed recording box ticks nothing, and the run's settings stay as its files
    // were written.
    using R = datafiles::TRecordOptions;
    const datafiles::TRecordOptions recorded = e.GetSaveOpt();
    auto* ece = RunPaneControl<QCheckBox>("device", "ckbEce");
    ASSERT_NE(ece, nullptr);
    ASSERT_FALSE(ece->isChecked());
    QTest::mouseClick(ece, Qt::LeftButton, {}, QPoint(6, ece->height() / 2));
    Pump(20);
    EXPECT_FALSE(ece->isChecked());
    EXPECT_EQ(e.GetSaveOpt().U8(R::oRecEce), recorded.U8(R::oRecEce));
    // Nor does a click on the greyed "Load flash..." load a firmware into the running instrument.
    const std::string firmware = Tmp.Root() + "board.flash";
    std::ofstream(firmware, std::ios::binary) << "firmware";
    {
        TOneFileChooser answer(firmware);
        auto* flash = RunPaneControl<QPushButton>("device", "btnLoadFlash");
        ASSERT_NE(flash, nullptr);
        QTest::mouseClick(flash, Qt::LeftButton);
        Pump(20);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(e.IsRunning());

    // Refused: what stays enabled in the device pane is refused by the tree, saying why, and nothing changes.
    auto* ticks = RunPaneControl<QListWidget>("device", "lstChannels");
    ASSERT_GT(ticks->count(), 2);
    UserClickItem(ticks, ticks->model()->index(2, 0));
    QTest::keyClick(ticks->viewport(), Qt::Key_Space);
    Pump(20);
    const std::vector<std::string> channelsRefused{
        "Cannot add/remove selected channel(s): experiment is still running !"};
    EXPECT_EQ(Boxes.Texts(), channelsRefused);
    EXPECT_EQ(ticks->item(2)->checkState(), Qt::Unchecked);
    Boxes.Clear();
    // "Select All" of the list's pop-up menu, opened with a right click: refused the same way.
    auto* menu = Find<QMenu>(ticks->parentWidget(), "mnuChannels");
    {
        // The right click, and the context menu event the window system makes of it.
        const QPoint at = ticks->visualItemRect(ticks->item(0)).center();
        QTest::mouseClick(ticks->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, ticks->viewport()->mapToGlobal(at));
        QApplication::sendEvent(ticks->viewport(), &request);
    }
    ASSERT_TRUE(lu::test::PumpUntil([&] { return menu->isVisible(); }, 2000));
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(Find<QAction>(menu, "mniSelectAll")).center());
    Pump(20);
    EXPECT_EQ(Boxes.Texts(), channelsRefused);
    EXPECT_EQ(ticks->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    Boxes.Clear();
    auto* master = RunPaneControl<QComboBox>("device", "cmbMaster");
    ASSERT_GT(master->count(), 1);
    const int32_t masterBefore = e.DeviceComm().Selection().MasterChannel();
    const QString masterShown = master->currentText();
    RunLockClickRow(master, master->currentIndex() == 1 ? 0 : 1);
    EXPECT_EQ(Boxes.Texts(), channelsRefused);
    EXPECT_EQ(e.DeviceComm().Selection().MasterChannel(), masterBefore);
    EXPECT_EQ(master->currentText(), masterShown);
    EXPECT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    Boxes.Clear();
    UserClick(RunPaneControl<QPushButton>("device", "btnConnect"));
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot remove device: experiment is still running !"});
    EXPECT_TRUE(e.DeviceComm().IsConnected());
    EXPECT_TRUE(e.IsRunning());
    Boxes.Clear();

    // Free: the channel pane reads the running channel's messages, copies them and clears its text.
    ASSERT_EQ(lu::test::SimCtl().QueueMessage("127.0.0.1", 0, "Rest reached 1 min"), 0);
    auto* messages = RunPaneControl<QPlainTextEdit>("channel", "memMessages");
    UserClick(Find<QPushButton>(messages->parentWidget(), "btnGet"));
    EXPECT_TRUE(messages->toPlainText().contains(QStringLiteral("Rest reached 1 min")))
        << messages->toPlainText().toStdString();
    QApplication::clipboard()->clear();
    UserClick(Find<QPushButton>(messages->parentWidget(), "btnCopy"));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Rest reached 1 min")));
    UserClick(Find<QPushButton>(messages->parentWidget(), "btnClear"));
    EXPECT_TRUE(messages->toPlainText().isEmpty());
    EXPECT_TRUE(e.IsRunning());

    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return channel->isEnabled(); }, 5000));
    ExpectRunPanes(false);
    ASSERT_FALSE(HasFatalFailure());
    // Stopped, the strip shows the channel the user picks, and keeps it through its next updates.
    UserPick(channel, "2");
    Pump(700);
    EXPECT_EQ(channel->currentText(), "2");
    // Stopped, the cell pane takes what the user types, and the recording box reaches the settings.
    auto* material = RunPaneControl<QLineEdit>("cell", "edtMaterial");
    UserType(material, "Pt");
    UserLeave(material);
    ShowRunPane("device");
    ShowRunPane("cell"); // the pane shows what the experiment kept
    EXPECT_EQ(material->text(), "Pt");
    UserTick(RunPaneControl<QCheckBox>("device", "ckbEce"));
    EXPECT_EQ(e.GetSaveOpt().U8(R::oRecEce), 1);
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
