// The 3D view of a file in the graph pane of the main window, entered as a user does ("3D..." of the
// graph, the file selection window answered with the variables of the three axes).
#include "AppFixture.h"
#include "UserActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <qcustomplot.h>

#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/model/CuttingPlan.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

constexpr int k3DTime = 4;
constexpr int k3DEwe = 6;
constexpr int k3DCycle = 24;

// Three cycles of a ramp from 0.0999 V to 0.1001 V, 40 points each.
double SmallRampValue(int var, int i) {
    const int cycle = i / 40, k = i % 40;
    if (var == k3DCycle) return cycle;
    if (var == k3DTime) return i;
    return 0.0999 + 0.0002 * k / 39.0;
}

class Chart3DViewApp : public AppTest {
protected:
    // The graph properties of the 2D or the 3D chart, opened from its menu; `act` works on the dialog.
    void RunChartProperties(graphs::TTeeGraph* g, bool chart3D,
                            const std::function<void(graphs::TGraphPropertiesWin&)>& act) {
        bool ran = false;
        WhenModalShows<graphs::TGraphPropertiesWin>([&](graphs::TGraphPropertiesWin& w) {
            act(w);
            ran = true;
            if (w.isVisible()) w.reject(); // a step that failed leaves it open
        });
        QAction* item = chart3D ? g->PopupMnu3D()->findChild<QAction*>("mnuGraphProperties3D")
                                : g->PopupMnu2D()->findChild<QAction*>("mnuGraphProperties");
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_TRUE(ran);
    }
    // Where the 3D chart draws: the box around its dark pixels (axes, lines, labels), the cutting-plan
    // buttons in the top left corner left out.
    static QRect DrawnView3D(graphs::TTeeGraph* g) {
        QCustomPlot* chart = g->DataChart3D();
        chart->replot();
        const QImage image = chart->grab().toImage();
        const QRect buttons = g->findChild<QWidget*>("Panel1")->geometry().adjusted(-2, -2, 2, 2);
        QRect drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100 && !buttons.contains(x, y)) drawn |= QRect(x, y, 1, 1);
        return drawn;
    }
    // Two texts of the drawn 3D view that overlap (tick labels, titles, the cut's label), named by their
    // places; empty when none does. At least a title and a label an axis are drawn.
    static std::string OverlappingLabels3D(graphs::TTeeGraph* g) {
        g->DataChart3D()->replot();
        const std::vector<QRectF>& texts = g->Labels3D;
        const auto place = [](const QRectF& r) {
            return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        if (texts.size() < 6) return std::to_string(texts.size()) + " texts drawn";
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                if (texts[i].intersects(texts[j])) return place(texts[i]) + " over " + place(texts[j]);
        return {};
    }
};

} // namespace

// The 3D view fills its chart in every view and at every size of the window, no two of its texts over each
// other: the cube with its axes spans the room of the chart (at the zoom the layout gives, the height/width
// ratio of a wide chart above the 2D chart included: it had left a wide chart's view squeezed into a third of
// its width), the 3D chart fills the graph alone and takes the upper half above the 2D chart.
TEST_F(Chart3DViewApp, TheThreeDViewFillsItsChartInEveryViewAndSize) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A CV in the experiment, its form shown beside the graph pane.
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cycles.kxr",
                  graphs::test::DataFileBytes({k3DTime, k3DEwe, k3DCycle}, 120, 6, SmallRampValue));
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/cycles.kxr", k3DTime, k3DEwe), nullptr);
    UserEnters3D(g, "time/s", "Ewe/V", "cycle number");
    ASSERT_TRUE(g->Show3D) << ::testing::PrintToString(Boxes.Texts());
    QCustomPlot* chart = g->DataChart3D();
    // The three axes are titled after their variables, the depth axis like the other two.
    EXPECT_EQ(chart->xAxis->label(), "time/s");
    EXPECT_EQ(chart->yAxis->label(), "Ewe/V");
    EXPECT_EQ(chart->yAxis2->label(), "cycle number");
    // The X axis title, the lowest text of the view, is drawn whole inside the chart, near its bottom.
    const QRect first = DrawnView3D(g);
    EXPECT_LE(first.bottom(), chart->height() - 3) << "text cut at the bottom edge";
    EXPECT_GE(first.bottom(), chart->height() - 60);
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-3d-view.png")));

    struct TView {
        const char* Name;
        const char* Item; // of the 3D chart's menu, or none
        QSize Window;     // of the main window, or the size it has
        bool Widen;       // "<>" clicked: the graph pane takes the parameters' width too, or gives it back
        bool Split;
    };
    const TView views[] = {
        {"2D/3D as entered", nullptr, {}, false, true},
        {"3D alone", "mnu3Donly", {}, false, false},
        {"2D/3D again", "mnu3D2D", {}, false, true},
        {"2D/3D in the widened graph pane", nullptr, {}, true, true},
        {"3D alone in the widened graph pane", "mnu3Donly", {}, false, false},
        {"2D/3D, the window made smaller", "mnu3D2D", {1000, 700}, false, true},
        {"2D/3D, the window made larger again", nullptr, {1280, 800}, false, true},
        {"3D alone in the larger window", "mnu3Donly", {}, false, false},
        {"3D alone, the window made smaller", nullptr, {1000, 700}, false, false},
        {"3D alone, the pane narrow again", nullptr, {}, true, false},
    };
    auto* widen = Find<QPushButton>(&main, "sbtnExpand");
    for (const TView& v : views) {
        SCOPED_TRACE(v.Name);
        if (v.Item) g->PopupMnu3D()->findChild<QAction*>(v.Item)->trigger();
        if (v.Window.isValid()) main.resize(v.Window);
        if (v.Widen) UserClick(widen);
        Pump(100);
        EXPECT_EQ(g->DataChart2D()->isVisible(), v.Split);
        EXPECT_EQ(chart->width(), g->width());
        if (v.Split)
            EXPECT_NEAR(chart->height(), g->height() / 2, 1);
        else
            EXPECT_EQ(chart->height(), g->height());
        const QRect drawn = DrawnView3D(g);
        EXPECT_TRUE(drawn.height() >= chart->height() * 4 / 5 || drawn.width() >= chart->width() * 4 / 5)
            << "the view takes " << drawn.width() << " x " << drawn.height() << " of a chart of "
            << chart->width() << " x " << chart->height();
        EXPECT_LE(drawn.bottom(), chart->height() - 3);
        EXPECT_EQ(OverlappingLabels3D(g), "");
    }
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-3d-view-alone.png")));
}

// The 3D trace follows the display units and the axis processes of its graph as the 2D trace does: the
// potential in mV and "- X" from the 2D graph it starts from, "- Y2" set in the 3D graph's properties for
// the depth; the slice the cutting plan shows on the 2D chart is the cycle at the processed cut.
TEST_F(Chart3DViewApp, TheThreeDTraceFollowsTheUnitsAndProcessesOfItsGraph) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    ASSERT_TRUE(AddTechniqueFromTree(103)); // a technique shown beside the graph pane
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cycles.kxr",
                  graphs::test::DataFileBytes({k3DTime, k3DEwe, k3DCycle}, 120, 6, SmallRampValue));
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/cycles.kxr", k3DTime, k3DEwe), nullptr);
    RunChartProperties(g, false, [&](graphs::TGraphPropertiesWin& w) {
        UserClick(Find<QPushButton>(&w, "pnlAxes"));
        UserTick(Find<QCheckBox>(&w, "ckbXprocess"));
        UserPick(Find<QComboBox>(&w, "cmboXprocess"), "- X");
        UserClick(Find<QPushButton>(&w, "pnlUnits"));
        UserTick(Find<QCheckBox>(&w, "cbE"));
        UserPick(Find<QComboBox>(&w, "cmbo_unit_E"), "mV");
        UserClick(Find<QPushButton>(&w, "bOK"));
    });
    ASSERT_EQ(g->DataChart2D()->yAxis->label(), "Ewe/mV");

    UserEnters3D(g, "time/s", "Ewe/V", "cycle number");
    ASSERT_TRUE(g->Show3D) << ::testing::PrintToString(Boxes.Texts());
    QCustomPlot* chart = g->DataChart3D();
    EXPECT_EQ(chart->xAxis->label(), "- time/s");
    EXPECT_EQ(chart->yAxis->label(), "Ewe/mV");
    EXPECT_EQ(chart->yAxis2->label(), "cycle number");
    const graphs::TTrace* trace3D = g->Trace3DModel();
    ASSERT_NE(trace3D, nullptr);
    ASSERT_EQ(trace3D->Slices.size(), 3u);
    ASSERT_EQ(trace3D->Slices[1].Count(), 40);
    EXPECT_DOUBLE_EQ(trace3D->Slices[1].X[0], -40.0); // point 40: time 40 s, cycle 1
    EXPECT_NEAR(trace3D->Slices[1].Y[0], 99.9, 1e-6);
    EXPECT_EQ(trace3D->Slices[1].Z[0], 1.0);

    // The depth turned over in the 3D graph's properties.
    RunChartProperties(g, true, [&](graphs::TGraphPropertiesWin& w) {
        UserClick(Find<QPushButton>(&w, "pnlAxes"));
        UserTick(Find<QCheckBox>(&w, "ckbY2process"));
        UserPick(Find<QComboBox>(&w, "cmboY2process"), "- Y2");
        UserClick(Find<QPushButton>(&w, "bOK"));
    });
    EXPECT_EQ(chart->yAxis2->label(), "- cycle number");
    ASSERT_EQ(trace3D->Slices.size(), 3u);
    EXPECT_EQ(trace3D->Slices[1].Z[0], -1.0);
    EXPECT_LE(chart->yAxis2->range().lower, -2.0); // scaled to the new depths
    EXPECT_GE(chart->yAxis2->range().upper, 0.0);

    // The cutting plan at the middle depth, -1: the 2D chart shows the 40 points of cycle 1.
    auto* cut = Find<QToolButton>(chart, "sbtnCuttingPlan");
    ASSERT_NE(cut, nullptr);
    UserClick(cut);
    Pump(100);
    ASSERT_NE(g->CuttingPlan(), nullptr);
    EXPECT_EQ(g->CuttingPlan()->CutValue, -1.0);
    const graphs::TTrace& slice = g->Traces()->At(0)->ModelTrace();
    int shown = 0;
    for (int i = 0; i < slice.Main.Count(); ++i)
        if (!slice.Main.IsNull(i)) {
            ++shown;
            EXPECT_GE(slice.Main.X[static_cast<size_t>(i)], -79.0) << i; // -time of cycle 1
            EXPECT_LE(slice.Main.X[static_cast<size_t>(i)], -40.0) << i;
        }
    EXPECT_EQ(shown, 40);
    // The cut's label, the depth ticks and the X ticks at the corner where the two axes meet stay apart.
    chart->resize(800, 500);
    EXPECT_EQ(OverlappingLabels3D(g), "");
    chart->toPixmap(800, 500).save(QString::fromStdString(ShotPath("app-3d-view-processed.png")));
    g->DataChart2D()->toPixmap(800, 400).save(QString::fromStdString(ShotPath("app-3d-slice-processed.png")));
}

} // namespace lu::app::test

namespace lu::app::test {

// The depth axis of a file of one cycle labels that cycle's number and the numbers beside it, not the
// hair above it that an empty range would take (its ticks read 0, 0.4e-12, 1e-12).
TEST_F(Chart3DViewApp, TheDepthAxisOfAOneCycleFileReadsAsCycleNumbers) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/one-cycle.kxr",
                  graphs::test::DataFileBytes({k3DTime, k3DEwe, k3DCycle}, 40, 6, [](int var, int i) {
                      return var == k3DCycle ? 0.0 : var == k3DTime ? i : 0.1 + 0.01 * i;
                  }));
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/one-cycle.kxr", k3DTime, k3DEwe), nullptr);
    UserEnters3D(g, "time/s", "Ewe/V", "cycle number");
    ASSERT_TRUE(g->Show3D) << ::testing::PrintToString(Boxes.Texts());
    const QCPRange depth = g->DataChart3D()->yAxis2->range();
    const std::vector<std::string> ticks = graphs::TickTexts3D({depth.lower, depth.upper, false, false}, 5);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), "0") << ::testing::PrintToString(ticks);
    for (const std::string& t : ticks) {
        const double v = std::stod(t);
        EXPECT_TRUE(v == 0 || std::fabs(v) >= 0.1) << t << " in " << ::testing::PrintToString(ticks);
    }
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-3d-one-cycle.png")));
}

// A file in the 3D view of the first experiment's graph pane: the LOG of the graph lists it (it listed
// nothing). Its 2D trace removed ("Remove Trace"), the 3D view of the file goes at once and the graph is
// in 2D again (it kept drawing the removed file until the pane was shown again); so too when the
// program takes the file's traces away. Then another experiment added with a CV and its node clicked: the
// pane, now showing that experiment's files (none), leaves the 3D view of the file it no longer shows (it
// kept showing the other experiment's 3D view).
TEST_F(Chart3DViewApp, TheThreeDViewShowsOnlyAFileOfItsGraphAndItsLogListsIt) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cycles.kxr",
                  graphs::test::DataFileBytes({k3DTime, k3DEwe, k3DCycle}, 120, 6, SmallRampValue));
    ShowFileWithAxes(Tmp.Root() + "data/", "cycles.kxr", k3DTime, k3DEwe);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    UserEnters3D(g, "time/s", "Ewe/V", "cycle number");
    ASSERT_TRUE(g->Show3D) << ::testing::PrintToString(Boxes.Texts());

    std::vector<std::string> listed;
    g->PopupMnu2DPopup();
    RunModal<graphs::TSettingWin>(g->PopupMnu2D()->findChild<QAction*>("mnuLOG"),
                                  [&](graphs::TSettingWin& w) {
                                      for (int i = 0; i < w.cbFileName->count(); ++i)
                                          listed.push_back(w.cbFileName->itemText(i).toStdString());
                                      w.grab().save(QString::fromStdString(ShotPath("app-3d-log.png")));
                                      w.reject();
                                  });
    EXPECT_EQ(listed, std::vector<std::string>{"cycles.kxr"}) << "the LOG of the graph in 3D";

    // Remove Trace in the 2D part: the 3D view of its file goes with it at once, the graph back in 2D.
    g->Traces()->SelectTrace(g->Traces()->At(0));
    Boxes.Answer({platform::IDOK}); // "Remove ... trace ?"
    g->PopupMnu2DPopup();
    g->PopupMnu2D()->findChild<QAction*>("mnuRemoveTrace")->trigger();
    ASSERT_EQ(g->TraceCount(), 0);
    Boxes.Clear();
    EXPECT_FALSE(g->Show3D) << "the 3D view still shows the removed file";
    EXPECT_FALSE(g->DataChart3D()->isVisible());
    EXPECT_TRUE(g->DataChart2D()->isVisible());

    // Shown again and in 3D, then its traces taken away by the program (the file shown elsewhere, as a
    // run shows the files it records): the same, once the removal is over.
    const auto showIn3D = [&] {
        ShowFileWithAxes(Tmp.Root() + "data/", "cycles.kxr", k3DTime, k3DEwe);
        g = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_EQ(g->TraceCount(), 1);
        UserEnters3D(g, "time/s", "Ewe/V", "cycle number");
        ASSERT_TRUE(g->Show3D) << ::testing::PrintToString(Boxes.Texts());
    };
    showIn3D();
    ASSERT_FALSE(HasFatalFailure());
    graphs::GraphWinManager().ClearFileTraces(g->Traces()->At(0)->ModelTrace().DataFileName());
    ASSERT_EQ(g->TraceCount(), 0);
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !g->Show3D && !g->DataChart3D()->isVisible(); }, 2000))
        << "the 3D view of a file its graph no longer shows";
    showIn3D();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_EQ(AddExperimentFromMenu(), 2);
    QTreeWidget* tree = main.Browser()->Tree();
    UserClickTreeItem(tree, tree->topLevelItem(1));
    Pump(50);
    ASSERT_TRUE(AddTechniqueFromTree(103)); // a CV of its own, its form shown beside the graph pane
    UserClickTreeItem(tree, tree->topLevelItem(1)->child(1)->child(0));
    Pump(100);
    graphs::TTeeGraph* shown = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->Show3D) << "the other experiment's graph pane in 3D";
    EXPECT_TRUE(shown->DataChart2D()->isVisible());
    EXPECT_FALSE(shown->DataChart3D()->isVisible()) << "the 3D view of the first experiment's file";
    main.grab().save(QString::fromStdString(ShotPath("app-3d-other-experiment.png")));
}

} // namespace lu::app::test
