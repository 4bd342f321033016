// The widths of the main window's panels that the options file keeps: a width the user gave on screen
// comes back after a restart, and a panel hidden, collapsed or never shown leaves the stored width as it
// was.
#include "AppFixture.h"
#include "UserActions.h"

#include <QGuiApplication>
#include <algorithm>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QToolBar>
#include <string>

#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"

namespace lu::app::test {
namespace {

class PanelWidthsApp : public AppTest {
protected:
    // The program made afresh (the one before, if any, is gone); its main window shown unless told.
    experiments::TfMainForm& StartOver(bool show = true) {
        StartAfresh();
        if (show) return ShowMainWindow();
        Program->MainForm().TimerSplashScreenTimer(); // start-up ends without the window ever shown
        return Program->MainForm();
    }
    // The value of a key of the options file's "IHM" section, -1 when missing.
    int StoredWidth(const char* key) {
        const std::string text = Tmp.ReadFile("bin/OndrixLuvenor.ini");
        const std::string name = std::string(key) + "=";
        const auto at = text.find(name);
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + name.size()));
    }
    QWidget* TechPanel() { return Program->MainForm().Browser()->RightFrame()->TechPanel(); }
    // The technique node chosen as a user does, and the panel laid out beside the graph.
    void ShowTechniquePanel() {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
        ASSERT_TRUE(lu::test::PumpUntil([&] { return TechPanel()->isVisible(); }, 5000));
        Pump(50);
    }
    // The device node clicked, as a user leaves the technique: the technique panel hides.
    void ShowDevicePane() {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return !TechPanel()->isVisible(); }, 5000));
    }
    // The widest the technique panel may be on this screen: the graph keeps what a drag leaves it, and
    // never less than its own least width.
    int TechPanelRoom() {
        experiments::TRightDoubleFrame* frame = Program->MainForm().Browser()->RightFrame();
        auto* splitter = frame->findChild<QSplitter*>();
        const QWidget* graph = frame->GraphFrame();
        const int graphLeast = std::max({experiments::TRightDoubleFrame::kMinDraggedGraphWidth,
                                         graph->minimumWidth(), graph->minimumSizeHint().width()});
        return splitter->width() - splitter->handleWidth() - graphLeast;
    }
    // The program closed, `width` stored, and the program started again: the technique panel comes back at
    // it when the technique is shown.
    void CloseAndExpectTheWidthAfterARestart(int width) {
        Program->MainForm().close();
        EXPECT_EQ(StoredWidth("SplitterGraphSize"), width);
        StartOver();
        ShowTechniquePanel();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(lu::test::PumpUntil([&] { return TechPanel()->width() == width; }, 2000))
            << TechPanel()->width() << " for " << width;
    }
    // The technique panel's edge dragged with the mouse by `dx` pixels.
    void DragTechPanelEdge(int dx) {
        DragSplitterHandle(Program->MainForm().Browser()->RightFrame()->findChild<QSplitter*>(), dx);
    }
    // The splitter's handle dragged with the mouse by `dx` pixels.
    static void DragSplitterHandle(QSplitter* splitter, int dx) {
        ASSERT_NE(splitter, nullptr);
        QSplitterHandle* handle = splitter->handle(1);
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(dx / 2, 0));
        QTest::mouseMove(handle, grip + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(dx, 0));
        Pump(20);
    }
};

// Run and Stop inside the pane, apart, each showing its caption whole: the room the style leaves inside
// the button's frame holds the caption ("Rur" and a cut "Stop" at the pane's least width).
void ExpectRunAndStopWhole(QWidget& pane) {
    Pump(20);
    const auto* run = Find<QPushButton>(&pane, "sbtnRun");
    const auto* stop = Find<QPushButton>(&pane, "sbtnStop");
    for (const QPushButton* b : {run, stop}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(pane.rect().contains(b->geometry())) << b->geometry().width() << " in " << pane.width();
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
        EXPECT_GE(room, b->fontMetrics().horizontalAdvance(b->text())) << "button " << b->width();
    }
    EXPECT_FALSE(run->geometry().intersects(stop->geometry()));
}

// Closed with the technique panel hidden (the device node shown, as after every start), collapsed by the
// graph's button, or never shown in the session, and closed before the window was ever shown (a logout
// during a start-up dialog): the width stored is the one the panel last had on screen, else the stored
// one stays; none is read from a panel or a window never laid out.
TEST_F(PanelWidthsApp, AHiddenCollapsedOrNeverShownPanelStoresNoWidthOfItsOwn) {
    Tmp.WriteFile("bin/OndrixLuvenor.ini", "[IHM]\r\nSplitterGraphSize=480\r\nSplitterBrowserSize=300\r\n");
    experiments::TfMainForm& hidden = StartOver(false);
    hidden.Browser()->ForceSelection(5); // a technique shown in the window not yet laid out
    hidden.close();
    EXPECT_EQ(StoredWidth("SplitterGraphSize"), 480) << "window never shown";
    EXPECT_EQ(StoredWidth("SplitterBrowserSize"), 300) << "window never shown";

    StartOver().close();
    EXPECT_EQ(StoredWidth("SplitterGraphSize"), 480) << "panel never shown";

    StartOver();
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    const int shown = TechPanel()->width();
    ASSERT_GT(shown, 50);
    Program->MainForm().Browser()->ForceSelection(2);
    ASSERT_FALSE(TechPanel()->isVisible());
    Program->MainForm().close();
    EXPECT_EQ(StoredWidth("SplitterGraphSize"), shown) << "closed with the device node shown";

    StartOver();
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    const int collapsedFrom = TechPanel()->width();
    UserClick(Program->MainForm().Browser()->RightFrame()->GraphFrame()->ExpandButton());
    ASSERT_FALSE(TechPanel()->isVisible());
    Program->MainForm().close();
    EXPECT_EQ(StoredWidth("SplitterGraphSize"), collapsedFrom) << "closed collapsed";
}

// The widths the user dragged the panels to come back after a restart, whichever node was shown at the
// close. The screen must leave the graph its room beside the panel (the app_tests_1280x800 run).
TEST_F(PanelWidthsApp, TheDraggedWidthsComeBackAfterARestartOnA1280x800Screen) {
    if (QGuiApplication::primaryScreen()->size() != QSize(1280, 800))
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    StartOver();
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    const int before = TechPanel()->width();
    DragTechPanelEdge(120);
    const int dragged = TechPanel()->width();
    ASSERT_GT(dragged, before + 60) << "the drag widened the panel";
    const int browser = Find<QWidget>(&Program->MainForm(), "pnlBrowser")->width();
    Program->MainForm().Browser()->ForceSelection(2);
    CloseAndExpectTheWidthAfterARestart(dragged);
    EXPECT_EQ(Find<QWidget>(&Program->MainForm(), "pnlBrowser")->width(), browser);
}

// A width written in the options file comes back as the panel's width whatever form the technique shows,
// bounded only by the screen (the graph keeping what a drag leaves it); it stays when the device node is
// shown and the technique again, and is what the close stores. Runs on the shards' 800 x 600 screen and
// in the app_tests_1280x800 run.
TEST_F(PanelWidthsApp, StoredWidthsComeBackWithinTheScreenOn800x600And1280x800Screens) {
    for (const int stored : {150, 277, 300, 443, 600}) {
        SCOPED_TRACE(stored);
        Tmp.WriteFile("bin/OndrixLuvenor.ini",
                      "[IHM]\r\nSplitterGraphSize=" + std::to_string(stored) + "\r\n");
        StartOver();
        ShowTechniquePanel();
        ASSERT_FALSE(HasFatalFailure());
        const int expected = std::min(stored, TechPanelRoom());
        EXPECT_TRUE(lu::test::PumpUntil([&] { return TechPanel()->width() == expected; }, 2000))
            << TechPanel()->width() << " for " << expected;
        ShowDevicePane();
        ShowTechniquePanel();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(TechPanel()->width(), expected) << "after the device node";
        Program->MainForm().close();
        EXPECT_EQ(StoredWidth("SplitterGraphSize"), expected);
    }
}

// The experiment pane's width the user left is not taken to widen a parameter form either: stored in the
// options file, or dragged, it does not narrow when a technique whose form the graph cannot make room for
// is shown (a form the panel is left too narrow for scrolls in it). On a small screen the pane beside
// the device pane may show less than the stored width, and more of it beside the technique panel.
TEST_F(PanelWidthsApp, TheExperimentPanesWidthStaysWhenATechniqueIsShown) {
    QWidget* browser = nullptr;
    Tmp.WriteFile("bin/OndrixLuvenor.ini", "[IHM]\r\nSplitterBrowserSize=400\r\n");
    StartOver();
    browser = Find<QWidget>(&Program->MainForm(), "pnlBrowser");
    Pump(50);
    const int stored = browser->width(); // 400, or what a smaller screen leaves of it
    ASSERT_GT(stored, 200);
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(browser->width(), stored) << "stored";
    EXPECT_LE(browser->width(), 400);

    Tmp.WriteFile("bin/OndrixLuvenor.ini", "");
    StartOver();
    browser = Find<QWidget>(&Program->MainForm(), "pnlBrowser");
    Pump(50);
    DragSplitterHandle(Find<QSplitter>(&Program->MainForm(), "Splitter1"), 120);
    ASSERT_FALSE(HasFatalFailure());
    const int dragged = browser->width();
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GE(browser->width(), dragged) << "dragged";
}

// Narrowed by a drag, the panel keeps its width when the device node is shown and the technique again
// (the form no longer widens it back over the user's choice), and after a restart.
TEST_F(PanelWidthsApp, ANarrowedPanelKeepsItsWidthThroughTheDeviceNodeAndARestart) {
    StartOver();
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    const int before = TechPanel()->width();
    DragTechPanelEdge(-80);
    const int dragged = TechPanel()->width();
    ASSERT_LT(dragged, before - 40) << "the drag narrowed the panel";
    ShowDevicePane();
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(TechPanel()->width(), dragged);
    CloseAndExpectTheWidthAfterARestart(dragged);
}

// Every tree width the experiment pane's splitter allows on a 1280 x 800 screen, dragged as a user drags
// it, leaves the graph's tool bars whole: each of their buttons and boxes in view, none folded into the
// overflow arrow, and the graph itself never squeezed out.
TEST_F(PanelWidthsApp, AWiderTreeKeepsTheGraphsToolBarsWholeOnA1280x800Screen) {
    if (QGuiApplication::primaryScreen()->size() != QSize(1280, 800))
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    StartOver();
    ShowTechniquePanel();
    ASSERT_FALSE(HasFatalFailure());
    auto* splitter = Find<QSplitter>(&Program->MainForm(), "Splitter1");
    QWidget* tree = Find<QWidget>(&Program->MainForm(), "pnlBrowser");
    QWidget* graphWindow = Find<QWidget>(&Program->MainForm(), "TeeGraphWin");
    ASSERT_TRUE(graphWindow && graphWindow->isVisible());
    const auto folded = [&]() -> std::string {
        if (!graphWindow->isVisible()) return "the graph window is gone";
        for (QToolBar* bar : graphWindow->findChildren<QToolBar*>()) {
            for (QAction* action : bar->actions()) {
                if (!action->isVisible()) continue;
                QWidget* w = bar->widgetForAction(action);
                if (!w || !w->isVisible() ||
                    !bar->rect().contains(QRect(w->mapTo(bar, QPoint(0, 0)), w->size())))
                    return bar->objectName().toStdString() + ": " +
                           (w ? w->objectName() : action->text()).toStdString() + " folded away";
            }
        }
        return {};
    };
    int widest = tree->width();
    for (int step = 0; step < 60; ++step) {
        const int before = tree->width();
        DragSplitterHandle(splitter, 20);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(folded(), "") << "tree " << tree->width() << " px";
        widest = std::max(widest, tree->width());
        if (tree->width() <= before) break; // as wide as the splitter allows
    }
    EXPECT_GT(widest, 430) << "the tree can be widened past the width where the bars folded";
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-widest-tree-1280x800.png")));
}

// Each of the two panes beside the graph (the experiment tree with Run and Stop, the technique's
// parameters), dragged by its handle to the window's edge, stays at its least width instead of
// folding away; closed there, the program stores that width and shows the pane at it after a restart.
TEST_F(PanelWidthsApp, APaneDraggedToTheEdgeStaysAtItsLeastWidthAndComesBackAtIt) {
    struct TPane {
        const char* Key;
        bool TreePane;
    };
    for (const TPane pane : {TPane{"SplitterBrowserSize", true}, TPane{"SplitterGraphSize", false}}) {
        SCOPED_TRACE(pane.Key);
        Tmp.WriteFile("bin/OndrixLuvenor.ini", "");
        StartOver();
        ShowTechniquePanel();
        ASSERT_FALSE(HasFatalFailure());
        const auto shownPane = [&]() -> QWidget* {
            return pane.TreePane ? Find<QWidget>(&Program->MainForm(), "pnlBrowser") : TechPanel();
        };
        QSplitter* splitter = pane.TreePane
                                  ? Find<QSplitter>(&Program->MainForm(), "Splitter1")
                                  : Program->MainForm().Browser()->RightFrame()->findChild<QSplitter*>();
        DragSplitterHandle(splitter, -2000);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(shownPane()->isVisible()) << "folded away";
        EXPECT_EQ(splitter->sizes()[0], 50);
        if (pane.TreePane) {
            ExpectRunAndStopWhole(*shownPane());
            shownPane()->grab().save(QString::fromStdString(ShotPath("app-run-stop-least-width.png")));
        }
        Program->MainForm().close();
        EXPECT_EQ(StoredWidth(pane.Key), 50);
        StartOver();
        ShowTechniquePanel();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(lu::test::PumpUntil([&] { return shownPane()->width() == 50; }, 2000))
            << shownPane()->width() << " after a restart";
        if (pane.TreePane) ExpectRunAndStopWhole(*shownPane());
    }
}

} // namespace
} // namespace lu::app::test
