// The views derived from the graphs against the paths that change what they show: every page of the
// analysis window (taken from the window itself) while the user chooses files, chooses, adds and removes
// traces and graphs, marks points, activates another graph, changes units and axis processes, chooses a
// cycle and while a run's file reaches the graph. After each path the page shows what it shows once
// refreshed, the lines and cursors the tools drew stand on the points they were drawn on or are gone, and
// every graph shows what its model holds (GraphLayers.h: points, marked points, axis titles, legend).
#include "AppFixture.h"
#include "GraphLayers.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/model/Services.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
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

constexpr int kDvTimeId = 4, kDvEweId = 6, kDvCurrentId = 8;

// What a page shows: the text of every label, line edit and combo box item, in the order of the widgets.
std::vector<std::string> DvShownTexts(const QWidget* page) {
    std::vector<std::string> texts;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts.push_back(name + ": " + label->text().toStdString());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            texts.push_back(name + ": " + edit->text().toStdString());
        else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            std::string items = name + ": [" + combo->currentText().toStdString() + "]";
            for (int i = 0; i < combo->count(); ++i)
                items += " " + combo->itemText(i).toStdString();
            texts.push_back(items);
        }
    }
    return texts;
}

// What the tools drew on a graph and the points they were drawn on.
struct TDvDrawn {
    std::vector<std::array<double, 4>> Lines; // every line item: start and end
    bool Cursors = false;
    std::array<graphs::TCursorPoint, 4> CursorAt{};
    // Each trace's points shown (X, Y; hidden points left out, as the index of each point).
    std::vector<std::pair<const graphs::TChartTrace*, std::vector<std::array<double, 3>>>> Points;
};

// Whether every point shown before is shown now, at the same place, in the same traces.
bool DvSamePointsShown(const TDvDrawn& before, const TDvDrawn& now) {
    if (before.Points.size() != now.Points.size()) return false;
    for (size_t k = 0; k < before.Points.size(); ++k) {
        const auto& [trace, was] = before.Points[k];
        if (now.Points[k].first != trace) return false;
        const auto& is = now.Points[k].second;
        size_t j = 0;
        for (const auto& p : was) {
            while (j < is.size() && is[j][0] < p[0])
                ++j;
            if (j == is.size() || is[j] != p) return false;
        }
    }
    return true;
}

TDvDrawn DvDrawnOn(graphs::TTeeGraph& graph) {
    TDvDrawn d;
    QCustomPlot* chart = graph.DataChart2D();
    for (int i = 0; i < chart->itemCount(); ++i)
        if (auto* l = qobject_cast<QCPItemLine*>(chart->item(i)))
            d.Lines.push_back(
                {l->start->coords().x(), l->start->coords().y(), l->end->coords().x(), l->end->coords().y()});
    d.Cursors = graph.CursorsActive() && graph.GetCursorPositions(d.CursorAt);
    for (int k = 0; k < graph.TraceCount(); ++k) {
        const graphs::TChartTrace* t = graph.Traces()->At(k);
        const graphs::TTraceSeries& m = t->ModelTrace().Main;
        std::vector<std::array<double, 3>> shown;
        for (size_t i = 0; i < m.X.size(); ++i)
            if ((i >= m.Null.size() || !m.Null[i]) && std::isfinite(m.X[i]) && std::isfinite(m.Y[i]))
                shown.push_back({double(i), m.X[i], m.Y[i]});
        d.Points.emplace_back(t, std::move(shown));
    }
    return d;
}

class DerivedViewsApp : public AppTest {
protected:
    graphs::TTeeGraphWin* Win() const { return graphs::GraphWinManager().GetActiveWin(); }
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }
    std::string Data(const char* name) const { return Tmp.Root() + "data/" + name; }

    // Every page the analysis window accepts (those switched off in this program are refused) shown in
    // turn and `sweep` run on it; more than 20 pages are swept, and the window is closed afterwards.
    void ForEveryAnalysisPage(const std::function<void(int, analysis::TTeeAnalysisFrm*)>& sweep) {
        analysis::TAnalysisSession& session = Program->AnalysisSession();
        int pagesSwept = 0;
        for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
            if (!analysis::ShowAnalysis(session, tool)) continue;
            analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
            ASSERT_NE(frm, nullptr);
            ASSERT_EQ(frm->CurrentTool(), tool);
            ++pagesSwept;
            sweep(tool, frm);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(pagesSwept, 20);
        if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
    }

    void MenuItem(graphs::TTeeGraph* graph, const char* name) {
        ASSERT_NE(graph, nullptr);
        graph->PopupMnu2DPopup();
        QAction* action = graph->PopupMnu2D()->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    // `act`, the file selection window it opens answered with OK, these files added and time against Ewe.
    void ChooseFilesAfter(const std::function<void()>& act, const std::vector<std::string>& files) {
        ChooseFilesWithAxesAfter(act, files, kDvTimeId, kDvEweId, false);
    }
    // The same with `x` against `y`; with `only`, the window lists these files and no other.
    void ChooseFilesWithAxesAfter(const std::function<void()>& act, const std::vector<std::string>& files,
                                  int x, int y, bool only) {
        auto& manager = graphs::GraphWinManager();
        manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
            if (only) legend.Model.Clear();
            if (!files.empty()) legend.Model.LoadFiles(files);
            EXPECT_TRUE(legend.Model.SelectVarPair(x, y, true, true, false, true));
            legend.bOKClick();
            return legend.result();
        };
        act();
        manager.ShowLegendModal = nullptr;
    }
    void ChooseFiles(graphs::TTeeGraph* graph, const std::vector<std::string>& files) {
        ChooseFilesAfter([&] { MenuItem(graph, "mnuFilesSelection"); }, files);
    }

    // A click on the graph's legend row of the trace of that file.
    void ClickLegendRow(graphs::TTeeGraph* graph, const std::string& file) {
        ASSERT_NE(graph, nullptr);
        QCustomPlot* chart = graph->DataChart2D();
        chart->replot();
        for (int i = 0; i < chart->legend->itemCount(); ++i) {
            auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i));
            if (!item) continue;
            for (int k = 0; k < graph->Traces()->Count(); ++k) {
                graphs::TChartTrace* t = graph->Traces()->At(k);
                if (t->Plottable() != item->plottable() || t->DataFileName() != file) continue;
                QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, item->rect().center());
                return;
            }
        }
        ADD_FAILURE() << "no legend row for " << file;
    }

    // "&Graph Properties..." of the active graph, `act` on the open dialog, then OK.
    void Properties(const std::function<void(graphs::TGraphPropertiesWin&)>& act) {
        RunGraphPropertiesOf(Active(), act, true);
    }

    // On the Units page, the potential shown in mV (or not switched).
    static void DvPotentialInMilliVolts(graphs::TGraphPropertiesWin& w, bool on) {
        UserClick(Find<QPushButton>(&w, "pnlUnits"));
        UserTick(Find<QCheckBox>(&w, "cbE"), on);
        if (on) UserPick(Find<QComboBox>(&w, "cmbo_unit_E"), "mV");
    }

    // Points marked as a user marks them: a rubber band over the plot of the active graph, over its whole
    // width or the left part of it.
    void MarkPoints(double part);
    // Line Fit's line and cursors drawn on the chosen trace as a user draws them: points marked, then
    // Calculate (asked which zone: the first).
    void DrawLineFit(analysis::TTeeAnalysisFrm& frm);
    // The drawings of each graph still there stand on the points they were drawn on, or are gone.
    void ExpectDrawingsFollow(const std::vector<std::pair<graphs::TTeeGraph*, TDvDrawn>>& before);

    // On the Y1 axis tab, its process ticked or not.
    static void DvY1Process(graphs::TGraphPropertiesWin& w, bool on) {
        UserClick(Find<QPushButton>(&w, "pnlAxes"));
        UserTick(Find<QCheckBox>(&w, "ckbY1process"), on);
    }
};

TEST_F(DerivedViewsApp, EveryAnalysisPageShowsWhatEachGraphPathLeaves) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Two files of other samplings and values.
    for (int k = 1; k <= 2; ++k)
        Tmp.WriteFile(
            std::string("data/") + (k == 1 ? "a.kxr" : "b.kxr"),
            graphs::test::DataFileBytes({kDvTimeId, kDvEweId, kDvCurrentId}, 40, 6, [k](int var, int i) {
                return var == kDvTimeId ? k * i : var == kDvEweId ? 0.01 * k * i + 0.1 : 1e-3 * (i + 1) * k;
            }));
    ShowFileWithAxes(Tmp.Root() + "data/", "a.kxr", kDvTimeId, kDvEweId);
    ASSERT_NE(Active(), nullptr);
    ChooseFiles(Active(), {Data("b.kxr")});
    ASSERT_EQ(Active()->TraceCount(), 2);

    struct TPath {
        const char* Name;
        std::function<void()> Take;
    };
    // Each round of paths ends with the graphs as it started: one graph of a and b, nothing switched.
    const std::vector<TPath> paths = {
        {"trace choice (the legend)", [&] { ClickLegendRow(Active(), Data("b.kxr")); }},
        {"points marked on the chosen trace", [&] { MarkPoints(0.5); }},
        {"unit change",
         [&] { Properties([](graphs::TGraphPropertiesWin& w) { DvPotentialInMilliVolts(w, true); }); }},
        {"axis-process change",
         [&] { Properties([](graphs::TGraphPropertiesWin& w) { DvY1Process(w, true); }); }},
        {"graph add", [&] { ChooseFilesAfter([&] { MenuItem(Active(), "mnuAddGraph"); }, {}); }},
        {"graph activate (a click)",
         [&] {
             graphs::TTeeGraph* first = Win()->GetGraph(1);
             ASSERT_NE(first, nullptr);
             QCustomPlot* chart = first->DataChart2D();
             QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, chart->axisRect()->rect().center());
             ASSERT_EQ(Active(), first);
         }},
        {"trace remove",
         [&] {
             Boxes.Answer({platform::IDOK});
             MenuItem(Active(), "mnuRemoveTrace");
         }},
        {"trace add (Add Files...)",
         [&] {
             TOneFileChooser chooser(Data("b.kxr"));
             ChooseFilesAfter([&] { MenuItem(Active(), "mnuAddFiles"); }, {});
         }},
        {"graph remove",
         [&] {
             graphs::TTeeGraph* second = Win()->GetGraph(2);
             ASSERT_NE(second, nullptr);
             QCustomPlot* chart = second->DataChart2D();
             QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, chart->axisRect()->rect().center());
             ASSERT_EQ(Active(), second);
             MenuItem(second, "mnuRemoveGraph");
             ASSERT_EQ(Win()->GraphCount(), 1);
         }},
        {"file selection (the same files)", [&] { ChooseFiles(Active(), {}); }},
        {"units and process back",
         [&] {
             Properties([](graphs::TGraphPropertiesWin& w) {
                 DvPotentialInMilliVolts(w, false);
                 DvY1Process(w, false);
             });
         }},
    };

    ForEveryAnalysisPage([&](int tool, analysis::TTeeAnalysisFrm* frm) {
        for (const TPath& path : paths) {
            SCOPED_TRACE(std::string(analysis::kAnalysisPageCaptions[tool]) + " / " + path.Name);
            path.Take();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(analysis::AnalysisWindow(), frm);
            EXPECT_TRUE(Boxes.Texts().size() <= 1u) << ::testing::PrintToString(Boxes.Texts());
            Boxes.Clear();
            EXPECT_GT(ExpectEveryGraphShowsItsModel(), 0);
            const std::vector<std::string> shown = DvShownTexts(frm->Page(tool));
            analysis::UpdateAnalysisSelection();
            EXPECT_EQ(shown, DvShownTexts(frm->Page(tool)));
        }
        ASSERT_EQ(Win()->GraphCount(), 1);
        ASSERT_EQ(Active()->TraceCount(), 2);
        Boxes.Clear();
    });
}

void DerivedViewsApp::MarkPoints(double part) {
    graphs::TTeeGraph* g = Active();
    ASSERT_NE(g, nullptr);
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    QCustomPlot* chart = g->DataChart2D();
    lu::test::Pump(20); // a graph just added is laid out
    chart->replot();
    // The window's selection button (a window shown in the main window's hidden right frame is clicked
    // through its button itself).
    const auto press = [](QAbstractButton* b) { b->isVisible() ? UserClick(b) : b->click(); };
    press(Win()->btnSelection);
    const QRect plot = chart->axisRect()->rect();
    QTest::mousePress(chart, Qt::LeftButton, {}, plot.topLeft() + QPoint(1, 1));
    QTest::mouseMove(chart, plot.center());
    const int right = plot.left() + static_cast<int>(part * plot.width()) - 1;
    QTest::mouseRelease(chart, Qt::LeftButton, {}, QPoint(right, plot.bottom() - 1));
    press(Win()->btnScroll);
}

void DerivedViewsApp::DrawLineFit(analysis::TTeeAnalysisFrm& frm) {
    const TZoneChoiceAnswer zoneChoice;
    graphs::TTeeGraph* g = Active();
    MarkPoints(1);
    UserClick(frm.btCalculate);
    ASSERT_FALSE(DvDrawnOn(*g).Lines.empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(g->CursorsActive());
}

void DerivedViewsApp::ExpectDrawingsFollow(
    const std::vector<std::pair<graphs::TTeeGraph*, TDvDrawn>>& before) {
    for (const auto& [graph, was] : before) {
        bool kept = false;
        for (int k = 1; k <= Win()->GraphCount(); ++k)
            kept = kept || Win()->GetGraph(k) == graph;
        if (!kept) continue;
        const TDvDrawn now = DvDrawnOn(*graph);
        if (now.Lines.empty() && !now.Cursors) continue;
        EXPECT_TRUE(DvSamePointsShown(was, now)) << "lines or cursors left over other points";
        EXPECT_EQ(now.Lines, was.Lines);
        EXPECT_EQ(now.Cursors, was.Cursors);
        for (size_t c = 0; now.Cursors && was.Cursors && c < now.CursorAt.size(); ++c) {
            EXPECT_EQ(now.CursorAt[c].X, was.CursorAt[c].X) << "cursor " << c;
            EXPECT_EQ(now.CursorAt[c].Y, was.CursorAt[c].Y) << "cursor " << c;
        }
    }
}

// The cycle box, a run's file reaching the graph, the active graph and the chosen trace, against every page
// of the analysis window and the lines and cursors the tools drew. The run is recorded once; each round of
// paths hands its file to the graph again as the run does when it starts.
TEST_F(DerivedViewsApp, EveryAnalysisPageAndToolDrawingFollowsTheCycleBoxARunsFileAndTheChosenGraph) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string cv = RecordCv(103, 2, "cv.kxr"); // three cycles
    ASSERT_FALSE(cv.empty());
    experiments::TExperiment* run = Program->MainForm().Browser()->GetCurExperiment();
    ASSERT_NE(run, nullptr);
    const std::vector<std::string> runFiles = run->GetFilesName();
    ASSERT_NE(Active(), nullptr);
    ASSERT_EQ(Active()->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    const graphs::TChartTrace* recorded = Active()->Traces()->At(0);
    const int x = recorded->GetInfo().XVar, y = recorded->GetInfo().YVar;
    // An earlier file of the same technique and axes, of other values: the run's file takes its place.
    const int16_t expCode = static_cast<int16_t>(recorded->FileRecord().ExpCode);
    Tmp.WriteFile("data/earlier.kxr",
                  graphs::test::DataFileBytes({kDvTimeId, x, y}, 60, expCode, [&](int var, int i) {
                      return var == kDvTimeId ? i : var == x ? 0.02 * (i % 30) : 2e-4 * (i % 30) - 1e-3;
                  }));
    const auto showEarlierAndRun = [&] {
        ChooseFilesWithAxesAfter([&] { MenuItem(Active(), "mnuFilesSelection"); }, {Data("earlier.kxr"), cv},
                                 x, y, true);
        ASSERT_EQ(Win()->GraphCount(), 1);
        ASSERT_EQ(Active()->TraceCount(), 2);
        ClickLegendRow(Active(), cv);
        ASSERT_EQ(Active()->Traces()->SelectedTrace()->DataFileName(), cv);
    };
    showEarlierAndRun();
    ASSERT_FALSE(HasFatalFailure());
    graphs::TTeeGraphWin* win = Win();
    const auto clickGraph = [&](int slot) {
        graphs::TTeeGraph* g = Win()->GetGraph(slot);
        ASSERT_NE(g, nullptr);
        QCustomPlot* chart = g->DataChart2D();
        chart->replot();
        QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier,
                          chart->axisRect()->rect().topLeft() + QPoint(4, 4));
        ASSERT_EQ(Active(), g);
    };

    struct TPath {
        const char* Name;
        std::function<void()> Take;
    };
    // Each round starts and ends with one graph of the earlier file and the run's, the run's chosen.
    const std::vector<TPath> paths = {
        {"cycle typed in the cycle box",
         [&] {
             UserClick(win->chkCycleLoopSelection);
             UserType(win->neCycleLoopSelection, "2", true);
             ASSERT_EQ(Active()->Traces()->SelectedTrace()->GetInfo().HLightNum, 2);
         }},
        {"cycle stepped with an arrow key",
         [&] {
             QTest::keyClick(win->neCycleLoopSelection, Qt::Key_Down);
             ASSERT_EQ(Active()->Traces()->SelectedTrace()->GetInfo().HLightNum, 1);
         }},
        {"every cycle again (Show : cleared)", [&] { UserClick(win->chkCycleLoopSelection); }},
        {"points marked and hidden",
         [&] {
             MarkPoints(0.3);
             MenuItem(Active(), "mnuHideSelectedPts");
         }},
        {"every point shown again", [&] { MenuItem(Active(), "mnuShowAllPts"); }},
        {"OCV points hidden", [&] { MenuItem(Active(), "mnuHideOCVpoints"); }},
        {"OCV points shown again", [&] { MenuItem(Active(), "mnuHideOCVpoints"); }},
        {"trace choice (the legend)", [&] { ClickLegendRow(Active(), Data("earlier.kxr")); }},
        {"graph add",
         [&] { ChooseFilesWithAxesAfter([&] { MenuItem(Active(), "mnuAddGraph"); }, {}, x, y, false); }},
        {"graph activate (a click)", [&] { clickGraph(1); }},
        {"a run's file reaching the graph",
         [&] {
             experiments::GraphWindowServices()->OpenChannelGraphWin(1, runFiles);
             experiments::GraphWindowServices()->RefreshGraphTraces();
         }},
        {"graph remove",
         [&] {
             clickGraph(2);
             MenuItem(Active(), "mnuRemoveGraph");
             ASSERT_EQ(Win()->GraphCount(), 1);
         }},
        {"files chosen again", showEarlierAndRun},
    };

    ForEveryAnalysisPage([&](int tool, analysis::TTeeAnalysisFrm* frm) {
        const bool drawing = tool == foundation::kToolLinearFit;
        for (const TPath& path : paths) {
            SCOPED_TRACE(std::string(analysis::kAnalysisPageCaptions[tool]) + " / " + path.Name);
            std::vector<std::pair<graphs::TTeeGraph*, TDvDrawn>> before;
            if (drawing) {
                DrawLineFit(*frm);
                ASSERT_FALSE(HasFatalFailure());
                for (int k = 1; k <= Win()->GraphCount(); ++k)
                    before.emplace_back(Win()->GetGraph(k), DvDrawnOn(*Win()->GetGraph(k)));
            }
            path.Take();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(analysis::AnalysisWindow(), frm);
            EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
            Boxes.Clear();
            ExpectDrawingsFollow(before);
            EXPECT_GT(ExpectEveryGraphShowsItsModel(), 0);
            const std::vector<std::string> shown = DvShownTexts(frm->Page(tool));
            analysis::UpdateAnalysisSelection();
            EXPECT_EQ(shown, DvShownTexts(frm->Page(tool)));
        }
        ASSERT_EQ(Win()->GraphCount(), 1);
        ASSERT_EQ(Active()->TraceCount(), 2);
    });
}

} // namespace
} // namespace lu::app::test
