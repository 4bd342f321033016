// The technique panel (the tree of techniques beside a techniques node, the parameter form beside a
// technique node) and the current-values strip, after every path a user takes that changes what they
// show: each path is taken as a user takes it (clicks, keys, menus, a real run on the simulated
// instrument), and the view is then compared with one the program builds afresh from its state at that
// moment. A difference names the path and the rows that differ.
#include "AppFixture.h"
#include "MainWindowDriver.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/LuTechID.h"
#include "foundation/OptionsFile.h"
#include "foundation/ui/NumEdit.h"
#include "instruments/LuChSelection.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/CurValuesForm.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

using experiments::TBrowser;
using experiments::TBrowserSelection;
using experiments::TExperiment;

// Whether `w` lies inside a number edit, a list or a tab bar below `root` (their inner editors and scroll
// buttons come and go with the layout).
bool PanelPathsInsideCompound(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (dynamic_cast<const foundation::TNumEdit*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QTabBar*>(p))
            return true;
    return false;
}

// What the named controls below `root` show, a row each: shown or not, enabled or not, and their text,
// value, entries or tick. `reduce` may turn a control's text into what is compared of it.
std::vector<std::string>
PanelPathsShot(QWidget* root, const std::function<std::string(const QWidget*, QString)>& reduce = {}) {
    std::vector<std::string> rows;
    const auto text = [&](const QWidget* w, const QString& t) {
        return reduce ? reduce(w, t) : t.toStdString();
    };
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_"))) continue;
        if (PanelPathsInsideCompound(w, root)) continue;
        std::ostringstream row;
        row << w->objectName().toStdString() << ' ' << w->metaObject()->className()
            << (w->isVisibleTo(root) ? " shown" : " hidden")
            << (w->isEnabledTo(root) ? " enabled" : " greyed");
        if (!w->isVisibleTo(root)) {
            // what a hidden control holds is not shown
        } else if (auto* n = dynamic_cast<foundation::TNumEdit*>(w)) {
            row << " value " << n->Value();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            row << " [";
            for (int i = 0; i < c->count(); ++i)
                row << (i ? "|" : "") << c->itemText(i).toStdString();
            row << "] " << text(w, c->currentText());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            row << ' ' << b->text().toStdString() << (b->isCheckable() && b->isChecked() ? " ticked" : "");
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            row << ' ' << text(w, e->text());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            row << ' ' << text(w, l->text());
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            row << ' ' << p->toPlainText().toStdString();
        }
        rows.push_back(row.str());
    }
    return rows;
}

// Every node of a tree in order, with its depth, text, whether it can be chosen and why not.
std::vector<std::string> PanelPathsTreeShot(QTreeWidget* tree) {
    std::vector<std::string> rows;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        rows.push_back(std::string(static_cast<size_t>(depth), '.') + item->text(0).toStdString() +
                       (experiments::TfTechniqueSelection::IsNodeEnabled(item) ? "" : " (greyed)") + " " +
                       item->toolTip(0).toStdString());
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return rows;
}

// The rows only one side shows (empty when the two agree).
std::string PanelPathsDifference(const std::vector<std::string>& shown,
                                 const std::vector<std::string>& fresh) {
    std::string out;
    if (shown == fresh) return out;
    const std::multiset<std::string> a(shown.begin(), shown.end()), b(fresh.begin(), fresh.end());
    for (const std::string& r : shown)
        if (!b.count(r)) out += "  shown only: " + r + "\n";
    for (const std::string& r : fresh)
        if (!a.count(r)) out += "  fresh only: " + r + "\n";
    if (out.empty()) out = "  the same rows in another order\n";
    return out;
}

class PanelPathsApp : public AppTest {
protected:
    TBrowser& Browser() { return *Program->MainForm().Browser(); }
    TBrowserSelection Current() {
        TBrowserSelection s;
        std::string reason;
        Browser().GetCurSelection(s, reason);
        return s;
    }
    // The device pane shown with a click on the experiment's device node, the bars holding `control` open.
    QWidget* DevicePaneControl(const char* name) {
        UserClickTreeItem(Browser().Tree(), Current().DeviceNode);
        auto* control = Browser().DeviceSelPane()->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        if (!control) return nullptr;
        for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
            if (auto* bar = dynamic_cast<instruments::TCollapsibleSection*>(p); bar && !bar->IsExpanded())
                UserClick(bar->findChild<QToolButton*>());
        return control;
    }
    // The channels of the device pane ticked as given (1-based), each a click of the user.
    void TickChannels(const std::vector<int>& channels) {
        auto* list = dynamic_cast<QListWidget*>(DevicePaneControl("lstChannels"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i)
            UserCheckItem(list, list->model()->index(i, 0),
                          std::find(channels.begin(), channels.end(), i + 1) != channels.end());
        Pump(20);
    }
    // Connect (or Disconnect) of the device pane clicked; connecting takes the simulated instrument's
    // address.
    void ClickConnect() {
        auto* connect = dynamic_cast<QPushButton*>(DevicePaneControl("btnConnect"));
        ASSERT_NE(connect, nullptr);
        if (connect->text() == QStringLiteral("Connect")) {
            UserClick(Find<QRadioButton>(Browser().DeviceSelPane(), "rbCustomIP"));
            UserType(Find<QLineEdit>(Browser().DeviceSelPane(), "edtIPAddress"), QStringLiteral("127.0.0.1"));
        }
        UserClick(connect);
        Pump(20);
    }
    // The menu that `open` opens, and its entry chosen with a click.
    void ChooseFromMenu(const std::function<void()>& open, const QString& entry) {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions())
                if (a->text() == entry && a->isVisible()) {
                    ASSERT_TRUE(a->isEnabled()) << entry.toStdString();
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    chosen = true;
                }
            if (!chosen) menu->close();
        });
        open();
        Pump(20);
        EXPECT_TRUE(chosen) << entry.toStdString();
    }
    // The experiment tree's menu opened on its current node with a right click, and the entry chosen.
    void ChooseFromTreeMenu(const QString& entry) {
        QTreeWidget* tree = Browser().Tree();
        ASSERT_NE(tree->currentItem(), nullptr);
        const QPoint at = tree->visualItemRect(tree->currentItem()).center();
        ChooseFromMenu(
            [&] {
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
                QApplication::sendEvent(tree->viewport(), &click);
            },
            entry);
    }
    void ClickMainButton(const char* name) {
        auto* b = Find<QAbstractButton>(&Program->MainForm(), name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return b->isEnabled(); }, 5000)) << name << " stays greyed";
        UserClick(b);
        Pump(20);
    }
    // Run clicked, the data file named data/<name>; the run seen started.
    void ClickRun(const std::string& name) {
        std::filesystem::create_directories(Tmp.Root() + "data");
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/" + name);
        ClickMainButton("sbtnRun");
        ASSERT_TRUE(Browser().GetCurExperiment()->IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    }
    void ClickStop() {
        TExperiment* e = Browser().GetCurExperiment();
        ClickMainButton("sbtnStop");
        ASSERT_TRUE(lu::test::PumpUntil([&] { return !e->IsRunning(); }, 30000));
    }
    // A number typed into the shown form's edit as a user does: a click opens its editor, Return ends it.
    void TypeIntoForm(const char* name, const char* typed) {
        editors::TTechniqueForm* form = Browser().RightFrame()->TechFrame()->Form();
        ASSERT_NE(form, nullptr);
        auto* edit = Find<foundation::TNumEdit>(form, name);
        ASSERT_NE(edit, nullptr);
        UserShowTabs(edit);
        ASSERT_TRUE(edit->isVisible() && edit->isEnabled()) << name;
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        ASSERT_NE(edit->Editor(), nullptr);
        edit->Editor()->selectAll();
        QTest::keyClicks(edit->Editor(), QString::fromLatin1(typed));
        QTest::keyClick(edit->Editor(), Qt::Key_Return);
    }

    // The technique panel against one built afresh: beside a technique node, the parameter form the frame
    // builds for the node's technique now; beside a techniques node, the technique tree a new pane builds
    // for the experiment.
    void ExpectTechniquePanelFresh(const std::string& path) {
        SCOPED_TRACE(path);
        Pump(20);
        const TBrowserSelection s = Current();
        ASSERT_NE(s.Experiment, nullptr);
        const bool running = s.Experiment->IsRunning();
        if (s.Kind == experiments::browsernode::Technique) {
            const int index = s.TechsNode->indexOfChild(s.TechNode);
            ASSERT_TRUE(Browser().RightFrame()->isVisible());
            editors::TTechniqueForm* shown = Browser().RightFrame()->TechFrame()->Form();
            ASSERT_NE(shown, nullptr);
            experiments::TTechFrame fresh;
            fresh.DisplayTechnique(s.Experiment, s.Experiment->Technique(index), running);
            ASSERT_NE(fresh.Form(), nullptr);
            // The page the user chose (parameters or description) is the user's, not the technique's.
            Find<QTabWidget>(&fresh, "pnltech")
                ->setCurrentIndex(Find<QTabWidget>(Browser().RightFrame(), "pnltech")->currentIndex());
            EXPECT_EQ(s.TechNode->text(0).toStdString(),
                      foundation::TechIDTable().GetName(s.Experiment->Technique(index)->GetTechID()));
            // The whole frame: the form, its Update button and the description page.
            const std::string difference = PanelPathsDifference(
                PanelPathsShot(Browser().RightFrame()->TechFrame()), PanelPathsShot(&fresh));
            EXPECT_TRUE(difference.empty())
                << "the frame of technique " << index << " (" << s.TechNode->text(0).toStdString() << ")\n"
                << difference;
        } else if (s.Kind == experiments::browsernode::Techniques && !running) {
            experiments::TfTechniqueSelection* pane = Browser().TechSelPane();
            ASSERT_TRUE(pane->isVisible());
            EXPECT_EQ(pane->BoundExperiment(), s.Experiment);
            experiments::TfTechniqueSelection fresh(experiments::TAddTechniquesCallback{});
            fresh.UpdateForm(s.Experiment);
            const std::string difference =
                PanelPathsDifference(PanelPathsTreeShot(pane->Tree()), PanelPathsTreeShot(fresh.Tree()));
            EXPECT_TRUE(difference.empty()) << "the technique tree\n" << difference;
        } else {
            ADD_FAILURE() << "no technique panel shows (node kind " << s.Kind << ")";
        }
    }

    // The current-values strip against a new one given the current experiment's connection, settings and
    // the channel the user had chosen (the first when it is no longer selected). Values that move on their
    // own while a channel records (potentials, current, time, frequency) count as shown or not. The strip
    // updates itself every second: it may take that long (or longer on a busy machine) to agree.
    void ExpectCurValuesFresh(const std::string& path, int chosen) {
        SCOPED_TRACE(path);
        experiments::TfMainForm& form = Program->MainForm();
        QWidget* shown = form.findChild<QWidget*>(QStringLiteral("pnlCurValuesContent"));
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        const QStringList moving = {QStringLiteral("lblEwe"), QStringLiteral("lblEce"),
                                    QStringLiteral("lblCurrent"), QStringLiteral("lblTime"),
                                    QStringLiteral("lblFreq")};
        const auto reduce = [&moving](const QWidget* w, QString t) {
            if (moving.contains(w->objectName()))
                return t.startsWith(QStringLiteral("...")) ? t.toStdString() : std::string("a value");
            return t.toStdString();
        };
        std::string difference;
        const bool agreed = lu::test::PumpUntil(
            [&] {
                TExperiment* e = Browser().GetCurExperiment();
                instruments::TDeviceComm* comm = e ? &e->DeviceComm() : nullptr;
                int position = 0;
                if (comm)
                    for (int i = 0; i < comm->Selection().GetCount(); ++i)
                        if (comm->Selection().GetChannel(i) == chosen) position = i;
                instruments::TfCurValuesForm fresh;
                fresh.SetDeviceComm(comm, e ? &e->Settings() : nullptr, position);
                std::vector<std::string> a = PanelPathsShot(shown, reduce);
                std::vector<std::string> b =
                    PanelPathsShot(fresh.findChild<QWidget*>(QStringLiteral("pnlCurValuesContent")), reduce);
                a.push_back("tiles " + std::to_string(form.CurValuesForm()->TileColour().R));
                b.push_back("tiles " + std::to_string(fresh.TileColour().R));
                difference = PanelPathsDifference(a, b);
                return difference.empty();
            },
            5000);
        EXPECT_TRUE(agreed) << "the current-values strip\n" << difference;
    }
};

// Every path that changes the technique panel, taken by a user on an experiment of two techniques (a
// chronoamperometry of ten minutes and an OCV) connected to the simulated instrument: every technique node
// clicked (the tree takes no keys), the description page, Move Up and Move Down of the tree's menu, a
// technique added from the tree and removed, a run started, an edit sent with Update, the run stopped,
// settings loaded from the run's file, "Add Technique..." and a technique added from a file, the instrument
// disconnected and connected again, other channels, a channel removed in the tree, another connection mode,
// another experiment and the first again.
TEST_F(PanelPathsApp, TheTechniquePanelShowsWhatAFreshPanelShowsAfterEveryPath) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    TBrowser& browser = StartWithTechniques({catalogue::techid::CA, catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    lu::test::TypeDuration(
        *Find<editors::TTimeEditCombo>(browser.RightFrame()->TechFrame()->Form(), "tecmbo_Duration"), "min",
        "10");
    ASSERT_FALSE(HasFatalFailure());
    QTreeWidget* tree = browser.Tree();
    const auto techniquesNode = [&] { return Current().ExpNode->child(1); };
    UserClickTreeItem(tree, techniquesNode()); // the typed duration kept as the form is left

    // Every technique node clicked (the tree takes no keys: the mouse alone chooses its nodes).
    for (int i = 0; i < techniquesNode()->childCount(); ++i) {
        UserClickTreeItem(tree, techniquesNode()->child(i));
        ExpectTechniquePanelFresh("technique " + std::to_string(i) + " clicked");
    }
    UserClickTreeItem(tree, techniquesNode());
    ExpectTechniquePanelFresh("techniques node clicked");
    // The description page chosen, then the other technique.
    UserClickTreeItem(tree, techniquesNode()->child(0));
    UserClickTab(Find<QTabWidget>(browser.RightFrame(), "pnltech"), 1);
    ExpectTechniquePanelFresh("description of technique 0");
    UserClickTreeItem(tree, techniquesNode()->child(1));
    ExpectTechniquePanelFresh("description of technique 1");
    UserClickTab(Find<QTabWidget>(browser.RightFrame(), "pnltech"), 0);
    ASSERT_FALSE(HasFatalFailure());

    // Up and Down move the shown technique.
    UserClickTreeItem(tree, techniquesNode()->child(1));
    ChooseFromTreeMenu(QStringLiteral("Move Up"));
    ASSERT_EQ(tree->currentItem(), techniquesNode()->child(0));
    ExpectTechniquePanelFresh("Move Up");
    ChooseFromTreeMenu(QStringLiteral("Move Down"));
    ASSERT_EQ(tree->currentItem(), techniquesNode()->child(1));
    ExpectTechniquePanelFresh("Move Down");
    ChooseFromTreeMenu(QStringLiteral("Move Up"));
    ASSERT_FALSE(HasFatalFailure());

    // A technique added from the tree with a double click, then removed.
    UserClickTreeItem(tree, techniquesNode());
    QTreeWidget* techniques = browser.TechSelPane()->Tree();
    QTreeWidgetItem* cp = browser.TechSelPane()->FindTechnique(catalogue::techid::CP);
    ASSERT_NE(cp, nullptr);
    UserClickTreeItem(techniques, cp);
    UserClickItem(techniques, techniques->indexFromItem(cp), true);
    ASSERT_EQ(techniquesNode()->childCount(), 3);
    ExpectTechniquePanelFresh("CP added");
    UserClickTreeItem(tree, techniquesNode()->child(2));
    ExpectTechniquePanelFresh("CP shown");
    ClickMainButton("btnRemove");
    ASSERT_EQ(techniquesNode()->childCount(), 2);
    ExpectTechniquePanelFresh("CP removed");
    ASSERT_FALSE(HasFatalFailure());

    // A run: started with the CA's form shown, an edit sent with Update, stopped.
    UserClickTreeItem(tree, techniquesNode()->child(1));
    ASSERT_EQ(Current().Experiment->Technique(1)->GetTechID(), catalogue::techid::CA);
    ClickRun("panel.kxr");
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *Current().Experiment;
    ExpectTechniquePanelFresh("run started");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return e.DeviceComm().IsRunning(); }, 20000));
    UserClickTreeItem(tree, techniquesNode()->child(1));
    ExpectTechniquePanelFresh("CA shown while running");
    EXPECT_FALSE(Find<QComboBox>(browser.RightFrame(), "cmbo_IRange")->isEnabled()) << "locked while it runs";
    TypeIntoForm("ne_ApplyEwe", "0.25");
    ClickMainButton("btnUpdate");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ExpectTechniquePanelFresh("Update sent");
    UserClickTreeItem(tree, techniquesNode());
    UserClickTreeItem(tree, techniquesNode()->child(1));
    ExpectTechniquePanelFresh("CA shown again while running");
    ClickStop();
    ASSERT_FALSE(HasFatalFailure());
    // The browser follows the run's end at its next look (the CA's range lists come back with the form).
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            editors::TTechniqueForm* form = browser.RightFrame()->TechFrame()->Form();
            auto* range = form ? form->findChild<QComboBox*>(QStringLiteral("cmbo_IRange")) : nullptr;
            return range && range->isEnabled();
        },
        5000));
    ExpectTechniquePanelFresh("run stopped");
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_FALSE(files.empty());

    // Settings loaded from the run's file (its OCV and CA) over a sequence of one CP.
    UserClickTreeItem(tree, techniquesNode()->child(0));
    ClickMainButton("btnRemove");
    UserClickTreeItem(tree, techniquesNode()->child(0));
    ClickMainButton("btnRemove");
    UserClickTreeItem(tree, techniquesNode());
    AddTechniqueFromTree(catalogue::techid::CP);
    UserClickTreeItem(tree, techniquesNode()->child(0));
    {
        TOneFileChooser chooser(files.front());
        QAction* load = nullptr;
        for (QAction* a : Program->MainForm().findChildren<QAction*>())
            if (a->text() == QStringLiteral("Load Settings...")) load = a;
        ASSERT_NE(load, nullptr);
        load->trigger();
        Pump(50);
    }
    ExpectTechniquePanelFresh("settings loaded");
    for (int i = 0; i < techniquesNode()->childCount(); ++i) {
        UserClickTreeItem(tree, techniquesNode()->child(i));
        ExpectTechniquePanelFresh("loaded technique " + std::to_string(i) + " clicked");
    }
    // "Add Technique..." of the Add button while a technique shows, then the run's file chosen with
    // "Selection..." of the technique tree.
    ChooseFromMenu(
        [&] { QTest::mouseClick(Find<QToolButton>(&Program->MainForm(), "btnAdd"), Qt::LeftButton); },
        QStringLiteral("Add Technique..."));
    ExpectTechniquePanelFresh("Add Technique...");
    const int loaded = techniquesNode()->childCount();
    {
        TOneFileChooser chooser(files.front());
        UserClick(Find<QPushButton>(browser.TechSelPane(), "btnFileSelection"));
        Pump(20);
    }
    ASSERT_EQ(techniquesNode()->childCount(), loaded + 1);
    ExpectTechniquePanelFresh("a technique added from the run's file");
    UserClickTreeItem(tree, techniquesNode()->child(loaded));
    ExpectTechniquePanelFresh("the technique added from the run's file clicked");
    ASSERT_FALSE(HasFatalFailure());

    // The instrument: disconnected, connected again, other channels, another connection mode.
    const auto bothViews = [&](const std::string& path) {
        UserClickTreeItem(tree, techniquesNode());
        ExpectTechniquePanelFresh(path + ", techniques node");
        UserClickTreeItem(tree, techniquesNode()->child(0));
        ExpectTechniquePanelFresh(path + ", technique 0");
    };
    ClickConnect();
    ASSERT_FALSE(e.DeviceComm().IsConnected());
    bothViews("disconnected");
    ClickConnect();
    ASSERT_TRUE(e.DeviceComm().IsConnected());
    bothViews("connected again");
    TickChannels({1, 2});
    ASSERT_EQ(e.DeviceComm().Selection().GetCount(), 2);
    bothViews("channels 1 and 2");
    UserClickTreeItem(tree, Current().DeviceNode->child(1));
    ClickMainButton("btnRemove");
    ASSERT_EQ(e.DeviceComm().Selection().GetCount(), 1);
    bothViews("channel 2 removed in the experiment tree");
    TickChannels({1, 2});
    auto* mode = dynamic_cast<QComboBox*>(DevicePaneControl("cmbElectConn"));
    ASSERT_NE(mode, nullptr);
    for (int i = 0; i < mode->count(); ++i)
        if (mode->itemText(i).startsWith(QStringLiteral("CE"), Qt::CaseInsensitive))
            UserPick(mode, mode->itemText(i));
    bothViews("CE to ground");
    ASSERT_FALSE(HasFatalFailure());

    // Another experiment (the advanced browser), then the first again.
    foundation::GetIniOptions()->Browser = true;
    Program->MainForm().EnableBrowser(true);
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    for (int x : {1, 0}) { // every experiment's techniques node and technique nodes
        QTreeWidgetItem* node = tree->topLevelItem(x)->child(1);
        UserClickTreeItem(tree, node);
        ExpectTechniquePanelFresh("experiment " + std::to_string(x) + "'s techniques");
        for (int i = 0; i < node->childCount(); ++i) {
            UserClickTreeItem(tree, node->child(i));
            ExpectTechniquePanelFresh("experiment " + std::to_string(x) + "'s technique " +
                                      std::to_string(i));
        }
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Every path that changes the current-values strip: the instrument connected, channels ticked, every
// channel the strip lists chosen from it, its down and up buttons, channels ticked and unticked around the
// chosen one, a run started, data arriving, the run stopped, a channel node clicked, another connection
// mode, another experiment, the first again, the other removed, the instrument disconnected.
TEST_F(PanelPathsApp, TheCurrentValuesStripShowsWhatAFreshStripShowsAfterEveryPath) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ExpectCurValuesFresh("started", -1);
    ClickConnect();
    ASSERT_TRUE(Browser().GetCurExperiment()->DeviceComm().IsConnected());
    ExpectCurValuesFresh("connected", -1);
    TickChannels({1, 2, 3});
    ExpectCurValuesFresh("channels 1 to 3 ticked", -1);
    auto* list = Find<QComboBox>(&form, "cmbChannel");
    ASSERT_EQ(list->count(), 3);
    for (int i = list->count() - 1; i >= 0; --i) { // every channel the strip offers, chosen from its list
        const QString channel = list->itemText(i);
        UserPick(list, channel);
        ExpectCurValuesFresh("channel " + channel.toStdString() + " chosen in the strip", channel.toInt());
    }
    UserPick(list, QStringLiteral("2"));
    UserClick(Find<QToolButton>(&form, "btnChDown"));
    ExpectCurValuesFresh("the down button", 3);
    UserClick(Find<QToolButton>(&form, "btnChUp"));
    ExpectCurValuesFresh("the up button", 2);
    TickChannels({1, 2, 3, 4});
    ExpectCurValuesFresh("channel 4 ticked", 2);
    TickChannels({2, 3, 4});
    ExpectCurValuesFresh("channel 1 unticked", 2);
    TickChannels({3, 4});
    ExpectCurValuesFresh("the chosen channel unticked", -1);
    ASSERT_FALSE(HasFatalFailure());

    // An OCV of ten minutes on channels 3 and 4, stopped by the user.
    Browser().ForceSelection(4);
    ASSERT_TRUE(Browser().RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::OCV));
    editors::TTechniqueForm* ocv = ShowTechniqueForm(0);
    ASSERT_NE(ocv, nullptr);
    lu::test::TypeDuration(*Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration"), "min", "10");
    ASSERT_FALSE(HasFatalFailure());
    UserPick(list, QStringLiteral("4"));
    ClickRun("strip.kxr");
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *Browser().GetCurExperiment();
    ExpectCurValuesFresh("run started", 4);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return e.DeviceComm().IsRunning(); }, 20000));
    ExpectCurValuesFresh("data arriving", 4);
    ClickStop();
    ASSERT_FALSE(HasFatalFailure());
    ExpectCurValuesFresh("run stopped", 4);
    UserClickTreeItem(Browser().Tree(), Browser().CurSelection().DeviceNode->child(0));
    ExpectCurValuesFresh("a channel node clicked", 4);

    // Another connection mode chosen in the device pane.
    auto* mode = dynamic_cast<QComboBox*>(DevicePaneControl("cmbElectConn"));
    ASSERT_NE(mode, nullptr);
    for (int i = 0; i < mode->count(); ++i)
        if (mode->itemText(i).startsWith(QStringLiteral("CE"), Qt::CaseInsensitive))
            UserPick(mode, mode->itemText(i));
    ExpectCurValuesFresh("CE to ground", 4);

    // Another experiment (not connected), then the first again.
    foundation::GetIniOptions()->Browser = true;
    form.EnableBrowser(true);
    ASSERT_EQ(AddExperimentFromMenu(), 2);
    QTreeWidget* tree = Browser().Tree();
    UserClickTreeItem(tree, tree->topLevelItem(1));
    ExpectCurValuesFresh("second experiment", -1);
    UserClickTreeItem(tree, tree->topLevelItem(0));
    ExpectCurValuesFresh("first experiment again", -1);
    UserClickTreeItem(tree, tree->topLevelItem(1));
    Boxes.Answer({platform::IDYES});
    ClickMainButton("btnRemove");
    ASSERT_EQ(Browser().Experiments().Count(), 1);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Remove selected experiment ?"});
    Boxes.Clear();
    ExpectCurValuesFresh("second experiment removed", -1);

    // The instrument disconnected.
    ClickConnect();
    ASSERT_FALSE(e.DeviceComm().IsConnected());
    ExpectCurValuesFresh("disconnected", -1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
