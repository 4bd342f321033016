// The legends of the graphs against every path that changes what they show: files loaded from the File menu
// (through the file selection, and a file shown before, which opens with its graph style) and from a graph's
// menu, the file selection window's OK, a trace chosen in the legend, added and removed, units, axis
// processes (one that makes the points run backwards), trace colours and markers and the legend's font
// changed in Graph Properties, a cycle shown, another representation, graphs added, activated and removed,
// and a run's file reaching its graph. After each path every legend of every graph window shows what a legend
// built afresh from its graph's traces shows: the rows in the traces' order, each with its trace's text,
// font, line and marker, and the lines above them; and every graph draws its model's points, marked
// points and axis titles (GraphLayers.h).
#include "AppFixture.h"
#include "GraphLayers.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "experiments/ui/MainForm.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartMarkers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

constexpr int kLpTime = 4, kLpEwe = 6, kLpCurrent = 8, kLpCycle = 24;
constexpr int32_t kLpCvTechnique = 103;

// Forty points a second apart in two cycles; `k` gives each file its own values.
double LpValue(int k, int var, int i) {
    if (var == kLpCycle) return i < 20 ? 0.0 : 1.0;
    if (var == kLpTime) return i;
    if (var == kLpEwe) return 0.01 * k * i + 0.1;
    return 1e-3 * k * (i + 1);
}

class LegendPathsApp : public AppTest {
protected:
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }
    graphs::TTeeGraphWin* ActiveWin() const { return graphs::GraphWinManager().GetActiveWin(); }
    std::string Data(const char* name) const { return Tmp.Root() + "data/" + name; }

    // A command of the graph's menu, as the menu offers it.
    static void LpMenu(graphs::TTeeGraph* graph, const char* name) {
        ASSERT_NE(graph, nullptr);
        graph->PopupMnu2DPopup();
        QAction* action = graph->PopupMnu2D()->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }

    // A click on the legend row of the graph's trace of that file and Y variable.
    static void LpClickRow(graphs::TTeeGraph* graph, const std::string& file, int y) {
        ASSERT_NE(graph, nullptr);
        QCustomPlot* chart = graph->DataChart2D();
        chart->replot();
        for (int i = 0; i < chart->legend->itemCount(); ++i) {
            auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i));
            for (int k = 0; item && k < graph->Traces()->Count(); ++k) {
                graphs::TChartTrace* t = graph->Traces()->At(k);
                if (t->Plottable() != item->plottable() || t->DataFileName() != file ||
                    t->GetInfo().YVar != y)
                    continue;
                QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, item->rect().center());
                ASSERT_EQ(graph->Traces()->SelectedTrace(), t);
                return;
            }
        }
        FAIL() << "no legend row for " << file << " " << y;
    }

    // A click in the plotting area of the window's graph in that slot: it becomes the active graph.
    void LpActivate(int slot) {
        graphs::TTeeGraph* g = ActiveWin()->GetGraph(slot);
        ASSERT_NE(g, nullptr);
        QCustomPlot* chart = g->DataChart2D();
        QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, chart->axisRect()->rect().center());
        ASSERT_EQ(Active(), g);
    }

    // Every graph of every graph window against its model: its points, marked points, axis titles and a
    // legend built afresh; the number of graphs looked at.
    int LpCheckEveryLegend() {
        Pump(20);
        return ExpectEveryGraphShowsItsModel();
    }
};

TEST_F(LegendPathsApp, EveryLegendShowsWhatAFreshLegendWouldAfterEachPath) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    for (int k = 1; k <= 3; ++k)
        Tmp.WriteFile("data/" + std::string(1, static_cast<char>('a' + k - 1)) + ".kxr",
                      graphs::test::DataFileBytes({kLpTime, kLpEwe, kLpCurrent, kLpCycle}, 40, 0,
                                                  [k](int var, int i) { return LpValue(k, var, i); }));

    // The file selection window, whenever a path opens it, answered as a user: time on X, Ewe on Y1 and
    // the current on Y2, then OK.
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    int selections = 0;
    int y2 = kLpCurrent;
    const auto previousModal = manager.ShowLegendModal;
    const std::function<int(graphs::TLegendWin&)> chooseAxes = [&](graphs::TLegendWin& legend) {
        ++selections;
        UserChooseAxes(legend, kLpTime, kLpEwe, y2);
        UserClick(legend.bOK);
        return legend.result();
    };
    manager.ShowLegendModal = chooseAxes;
    const auto properties = [&](const std::function<void(graphs::TGraphPropertiesWin&)>& act) {
        RunGraphPropertiesOf(Active(), act, true);
    };

    struct TPath {
        const char* Name;
        std::function<void()> Take;
        int Selections; // the file selection windows it opened
    };
    const std::vector<TPath> paths = {
        {"File > Load Data File... (the file selection's OK)",
         [&] { EXPECT_EQ(LoadDataFileFromMenu(Data("a.kxr"), chooseAxes), 1); }, 1},
        {"Add Files...",
         [&] {
             y2 = 0;
             TOneFileChooser chooser(Data("b.kxr"));
             LpMenu(Active(), "mnuAddFiles");
         },
         1},
        {"trace choice (a legend row)", [&] { LpClickRow(Active(), Data("b.kxr"), kLpEwe); }, 0},
        {"unit change",
         [&] {
             properties([](graphs::TGraphPropertiesWin& w) {
                 UserClick(Find<QPushButton>(&w, "pnlUnits"));
                 UserTick(Find<QCheckBox>(&w, "cbE"));
                 UserPick(Find<QComboBox>(&w, "cmbo_unit_E"), "mV");
             });
         },
         0},
        {"axis-process change",
         [&] {
             properties([](graphs::TGraphPropertiesWin& w) {
                 UserClick(Find<QPushButton>(&w, "pnlAxes"));
                 UserTick(Find<QCheckBox>(&w, "ckbY1process"));
             });
         },
         0},
        {"trace colour",
         [&] {
             properties([](graphs::TGraphPropertiesWin& w) {
                 UserClick(Find<QPushButton>(&w, "pnlTraces"));
                 auto* list = Find<QListWidget>(&w, "lstTracesList");
                 UserClickItem(list, list->model()->index(0, 0));
                 UserPick(Find<QComboBox>(&w, "cmboLineColor"), "Red");
             });
         },
         0},
        {"trace markers",
         [&] {
             const int last = Active()->Traces()->Count() - 1;
             properties([last](graphs::TGraphPropertiesWin& w) {
                 UserClick(Find<QPushButton>(&w, "pnlTraces"));
                 auto* list = Find<QListWidget>(&w, "lstTracesList");
                 UserClickItem(list, list->model()->index(last, 0));
                 UserPick(Find<QComboBox>(&w, "cbTraceStyle"), "Lines + Markers");
                 UserPickRow(Find<QComboBox>(&w, "cbMarkersStyle"), 8);
             });
             ASSERT_TRUE(Active()->Traces()->At(last)->GetLineStyle().DrawPoints);
         },
         0},
        {"legend font size",
         [&] {
             properties([](graphs::TGraphPropertiesWin& w) {
                 UserClick(Find<QPushButton>(&w, "pnlGraph"));
                 UserType(Find<QSpinBox>(&w, "spLegendFontSize"), "11");
             });
         },
         0},
        {"cycle choice",
         [&] {
             LpClickRow(Active(), Data("a.kxr"), kLpEwe);
             graphs::TTeeGraphWin* win = ActiveWin();
             ASSERT_TRUE(win->chkCycleLoopSelection->isEnabled()) << "a.kxr has two cycles";
             UserClick(win->chkCycleLoopSelection);
             QTest::keyClick(win->neCycleLoopSelection, Qt::Key_Up);
         },
         0},
        {"X-axis process (the points then run backwards: the first trace, chosen, is rebuilt last)",
         [&] {
             LpClickRow(Active(), Data("a.kxr"), kLpEwe);
             properties([](graphs::TGraphPropertiesWin& w) {
                 UserClick(Find<QPushButton>(&w, "pnlAxes"));
                 UserTick(Find<QCheckBox>(&w, "ckbXprocess"));
             });
         },
         0},
        {"X-axis process off",
         [&] {
             properties([](graphs::TGraphPropertiesWin& w) {
                 UserClick(Find<QPushButton>(&w, "pnlAxes"));
                 UserTick(Find<QCheckBox>(&w, "ckbXprocess"), false);
             });
         },
         0},
        {"representation change",
         [&] {
             QComboBox* box = ActiveWin()->cmboRepresentation;
             ASSERT_GT(box->count(), 1);
             UserPickRow(box, box->currentIndex() == 0 ? 1 : 0);
         },
         0},
        // The files have no technique: the new graph's file selection opens on the traces copied.
        {"graph add", [&] { LpMenu(Active(), "mnuAddGraph"); }, 1},
        {"graph activate", [&] { LpActivate(1); }, 0},
        {"trace remove",
         [&] {
             Boxes.Answer({platform::IDOK});
             LpMenu(Active(), "mnuRemoveTrace");
         },
         0},
        {"graph remove",
         [&] {
             LpActivate(2);
             LpMenu(Active(), "mnuRemoveGraph");
         },
         0},
        {"the file selection's OK (Selector)",
         [&] {
             y2 = kLpCurrent;
             LpMenu(Active(), "mnuFilesSelection");
         },
         1},
        {"the graph's Load Files...",
         [&] {
             TOneFileChooser chooser(Data("c.kxr"));
             LpMenu(Active(), "mnuLoadFiles");
         },
         1},
        {"File > Load Data File... (a file shown before: it opens with the graph style kept beside it)",
         [&] {
             ASSERT_TRUE(std::filesystem::exists(graphs::GraphStyleFileName(Data("a.kxr"))));
             ASSERT_EQ(manager.FindFileWin(Data("a.kxr")), nullptr);
             EXPECT_EQ(LoadDataFileFromMenu(Data("a.kxr"), chooseAxes), -1);
             ASSERT_NE(Active()->FindFileTrace(Data("a.kxr")), nullptr);
         },
         0},
        {"a run's file reaching its graph",
         [&] {
             ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
             ASSERT_FALSE(RecordCv(kLpCvTechnique, 2, "cv.kxr").empty());
         },
         0},
        {"Add Files... beside the run's file",
         [&] {
             TOneFileChooser chooser(Data("b.kxr"));
             LpMenu(Active(), "mnuAddFiles");
         },
         1},
        {"the run again, into another file",
         [&] { ASSERT_FALSE(RecordCv(kLpCvTechnique, 2, "cv2.kxr").empty()); }, 0},
    };
    for (const TPath& path : paths) {
        SCOPED_TRACE(path.Name);
        selections = 0;
        path.Take();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(selections, path.Selections);
        EXPECT_TRUE(Boxes.Texts().size() <= 1u) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        EXPECT_GT(LpCheckEveryLegend(), 0);
    }
    manager.ShowLegendModal = previousModal;
}

} // namespace
} // namespace lu::app::test
