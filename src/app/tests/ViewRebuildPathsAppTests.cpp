// The paths that rebuild a chart or refresh its marked points, taken from the program: the census reads
// every call of the traces' rebuild (`RebuildAll`, `RebuildFile`, `RebuildKeepingTools`, the graph's
// `RefreshTraces`) and of the marks' refresh (`RefreshMarks`) from the sources and requires the routine
// around each call to be named by a path a view-path sweep drives (this file's, the legends' or the
// analysis pages'), or by a row saying why none does. A routine no row names, and a row whose routine no
// longer makes such a call, fail. The sweep here drives, as a user does, the
// routines the other sweeps do not reach; after each path every graph shows what the same graph read again
// from its files shows: every plotted point of every trace and of the marks; and every graph shows what
// its model holds, layer by layer (GraphLayers.h).
#include "AppFixture.h"
#include "BuildPaths.h"
#include "GraphLayers.h"
#include "ScriptedInputQueries.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarIds.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/Services.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

// A routine that calls the rebuild or the marks' refresh, and the sweep file and path that drive it. A
// relay (no sweep) is the rebuild itself or passes a call on: its callers are counted in its place.
struct TVrCaller {
    const char* Routine;
    const char* Sweep;
    const char* Path;
};
constexpr const char* kVrThisSweep = "ViewRebuildPathsAppTests.cpp";
const std::vector<TVrCaller> kVrCallers = {
    {"TTeeGraph::RebuildKeepingTools", "", "relay: the rebuild itself remakes the marks"},
    {"TTeeGraph::TTeeGraph", "", "relay: binds Graph Properties' rebuild to the graph's"},
    {"TGraphAnalysisTarget::RefreshMarks", "", "relay: the analysis pages' way to the graph's marks"},
    {"TTeeGraph::TraceSelected", "LegendPathsAppTests.cpp", "trace choice (a legend row)"},
    {"TTeeGraph::SelectTraceCycle", "LegendPathsAppTests.cpp", "cycle choice"},
    {"TTeeGraph::mnuRemoveTraceClick", "LegendPathsAppTests.cpp", "trace remove"},
    {"ApplyGraphProperties", "LegendPathsAppTests.cpp", "unit change"},
    {"TTeeGraph::ClearTraces", "LegendPathsAppTests.cpp", "the file selection's OK (Selector)"},
    {"ReuseCurrentGraphs", "LegendPathsAppTests.cpp", "the run again, into another file"},
    {"TTeeGraph::SelectPointsInRectangle", "DerivedViewsAppTests.cpp", "points marked and hidden"},
    {"TTeeGraph::mnuHideSelectedPtsClick", "DerivedViewsAppTests.cpp", "points marked and hidden"},
    {"TTeeGraph::mnuShowAllPtsClick", "DerivedViewsAppTests.cpp", "every point shown again"},
    {"TTeeGraph::mnuHideOCVpointsClick", "DerivedViewsAppTests.cpp", "OCV points hidden"},
    {"TTeeGraph::RefreshTraces", "DerivedViewsAppTests.cpp", "OCV points hidden"},
    {"TTeeGraph::EditSurfaceMassOf", kVrThisSweep, "Edit Surface and Mass"},
    {"TTeeGraph::BindTraceHost", kVrThisSweep,
     "Integral's Calculate (its cursors placed on the range summed)"},
    {"TTeeGraph::EndCursorDrag", kVrThisSweep, "Integral's cursor dragged onto another point"},
    {"TMinMaxPage::Calculate", kVrThisSweep, "Min/Max's Calculate"},
    {"TRpFitPage::Calculate", kVrThisSweep, "Rp Fit's zone choice cancelled (the zones marked again)"},
    {"PeakMarkRun", kVrThisSweep, "Peak Analysis's Calculate"},
    {"TWaveAnalysisPage::Calculate", kVrThisSweep, "Wave Analysis's Calculate"},
    {"TTeeGraph::RefreshFile", kVrThisSweep, "Corrosion Sim's Calculate again (the file shown written anew)"},
    {"TTeeGraph::RefreshTracesNow", "ReplacedFilesAppTests.cpp",
     "the graph timer's tick after another copy replaced the file shown"},
    {"TGraphAnalysisTarget::RefreshTraces", "", "relay: the analysis pages' way to the graph's rebuild"},
    {"ShowTraceAlone", kVrThisSweep, "Tafel Fit's Calculate (the two ranges it fits marked)"},
    {"NoiseSetGraphXVariable", "", "not driven: Noise Analysis of a record whose X is not time"},
    {"ShowWrittenFile", "", "not driven: a simulation shown in a graph whose axes have a process"},
    {"ShowSimulatedTrace", "", "not driven: CV Sim shown in a graph whose axes have a process"},
    {"ShowDFTTrace", "", "not driven: the Fourier transform's graph"},
    {"TCaspFitPage::Calculate", "", "not driven: CASP Fit's result trace"},
};

std::string VrReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The routine a line of a source opens: a line at the margin (not a comment, a preprocessor line, a
// namespace or a declaration) with a parenthesis, named by what stands before its first parenthesis.
std::string VrRoutineOpenedBy(const std::string& line) {
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_')) return {};
    if (line.rfind("namespace", 0) == 0 || line.rfind("using", 0) == 0) return {};
    const size_t paren = line.find('(');
    if (paren == std::string::npos || line.find(';') < paren) return {};
    size_t begin = paren;
    while (begin > 0 && (std::isalnum(static_cast<unsigned char>(line[begin - 1])) ||
                         line[begin - 1] == '_' || line[begin - 1] == ':' || line[begin - 1] == '~'))
        --begin;
    return line.substr(begin, paren - begin);
}

// Whether the line calls one of the routines (a call: the name, not part of a longer one, then '(').
bool VrCallsRebuild(const std::string& line) {
    static const char* const names[] = {"RebuildAll", "RebuildFile", "RebuildKeepingTools", "RefreshMarks",
                                        "RefreshTraces"};
    const size_t text = line.find_first_not_of(" \t");
    if (text == std::string::npos || text == 0 || line.compare(text, 2, "//") == 0) return false;
    for (const char* name : names) {
        const std::string n = name;
        for (size_t at = line.find(n); at != std::string::npos; at = line.find(n, at + 1)) {
            const char before = at ? line[at - 1] : ' ';
            if (std::isalnum(static_cast<unsigned char>(before)) || before == '_') continue;
            if (line.compare(at + n.size(), 1, "(") == 0) return true;
        }
    }
    return false;
}

// Every routine of the program's sources (tests left out) that calls the rebuild or the marks' refresh,
// with the places of its calls.
std::map<std::string, std::vector<std::string>> VrCallersInSources(const std::filesystem::path& src) {
    std::map<std::string, std::vector<std::string>> callers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::filesystem::path& p = entry.path();
        if (!entry.is_regular_file() || p.extension() != ".cpp") continue;
        const std::string rel = std::filesystem::relative(p, src).generic_string();
        if (rel.find("tests/") != std::string::npos) continue;
        std::istringstream in(VrReadText(p));
        std::string line, routine;
        for (int n = 1; std::getline(in, line); ++n) {
            if (const std::string opened = VrRoutineOpenedBy(line); !opened.empty()) routine = opened;
            if (VrCallsRebuild(line)) callers[routine].push_back(rel + ":" + std::to_string(n));
        }
    }
    return callers;
}

TEST(ViewRebuildCensusApp, EveryCallerOfTheRebuildAndTheMarksRefreshIsAPathASweepDrives) {
    const std::filesystem::path src = std::filesystem::path(LU_SOURCE_DIR) / "src";
    const auto callers = VrCallersInSources(src);
    EXPECT_GE(callers.size(), 20u) << "the census found too few callers: is the source tree at " << src
                                   << "?";
    std::set<std::string> named;
    for (const TVrCaller& row : kVrCallers) {
        named.insert(row.Routine);
        SCOPED_TRACE(std::string(row.Routine) + " / " + row.Path);
        EXPECT_TRUE(callers.count(row.Routine)) << "no longer calls the rebuild or the marks' refresh";
        if (!*row.Sweep) continue;
        const std::string sweep = VrReadText(src / "app" / "tests" / row.Sweep);
        EXPECT_NE(sweep.find("{\"" + std::string(row.Path) + "\""), std::string::npos)
            << "the sweep " << row.Sweep << " drives no such path";
    }
    for (const auto& [routine, places] : callers)
        EXPECT_TRUE(named.count(routine))
            << routine << " (" << ::testing::PrintToString(places)
            << ") calls the rebuild or the marks' refresh and no path drives it";
}

constexpr int32_t kVrCvTechnique = 103;
using TVrValues = std::vector<double>;

// What the graph shows: every plottable's name and points, in the chart's order.
std::vector<std::string> VrShown(graphs::TTeeGraph& g) {
    QCustomPlot* chart = g.DataChart2D();
    std::vector<std::string> shown;
    for (int i = 0; i < chart->plottableCount(); ++i) {
        QCPAbstractPlottable* p = chart->plottable(i);
        if (!p->visible()) continue;
        std::ostringstream row;
        row << p->name().toStdString() << ":";
        if (auto* graph = qobject_cast<QCPGraph*>(p))
            for (const QCPGraphData& d : *graph->data())
                row << " " << d.key << "," << d.value;
        else if (auto* curve = qobject_cast<QCPCurve*>(p))
            for (const QCPCurveData& d : *curve->data())
                row << " " << d.key << "," << d.value;
        shown.push_back(row.str());
    }
    return shown;
}

class ViewRebuildPathsApp : public AppTest {
protected:
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }
    graphs::TTeeGraphWin* Win() const { return graphs::GraphWinManager().GetActiveWin(); }

    // Points marked as a user marks them: a rubber band over the whole plot of the active graph.
    void VrMarkAll() {
        graphs::TTeeGraph* g = Active();
        ASSERT_NE(g, nullptr);
        g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
        QCustomPlot* chart = g->DataChart2D();
        Pump(20);
        chart->replot();
        // The window's selection button (the window sits in the main window's hidden right frame here).
        Win()->btnSelection->click();
        const QRect plot = chart->axisRect()->rect();
        QTest::mousePress(chart, Qt::LeftButton, {}, plot.topLeft() + QPoint(1, 1));
        QTest::mouseMove(chart, plot.center());
        QTest::mouseRelease(chart, Qt::LeftButton, {}, plot.bottomRight() - QPoint(1, 1));
        Win()->btnScroll->click();
    }

    // The points of the left half of the active graph's chosen trace marked as a user marks them (none
    // once they are hidden).
    void VrMarkHalf() {
        graphs::TTeeGraph* g = Active();
        ASSERT_TRUE(g && g->Traces()->SelectedTrace());
        const QCPRange x =
            g->Traces()->SelectedTrace()->ValueAxis()->axisRect()->axis(QCPAxis::atBottom)->range();
        UserMarksBand(g, Win(), x.lower, x.center());
    }

    // The analysis page of `tool` shown, every point marked and Calculate (the first zone when asked).
    void VrCalculate(int tool) {
        const TZoneChoiceAnswer zoneChoice;
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr);
        VrMarkAll();
        UserClick(frm->btCalculate);
    }

    // The analysis cursor `k` of the active graph dragged as a user drags it: pressed at its pixel, moved
    // and released on the pixel of the selected trace's point `onto` (a trace index).
    void VrDragCursor(size_t k, int32_t onto) {
        graphs::TTeeGraph* g = Active();
        ASSERT_TRUE(g && g->CursorsActive());
        graphs::TChartTrace* t = g->Traces()->SelectedTrace();
        ASSERT_NE(t, nullptr);
        QCustomPlot* chart = g->DataChart2D();
        chart->replot();
        QCPAxis* y = t->ValueAxis();
        QCPAxis* x = y->axisRect()->axis(QCPAxis::atBottom);
        const auto pixel = [&](double px, double py) {
            return QPoint(static_cast<int>(std::lround(x->coordToPixel(px))),
                          static_cast<int>(std::lround(y->coordToPixel(py))));
        };
        std::array<graphs::TCursorPoint, 4> cursors{};
        ASSERT_TRUE(g->GetCursorPositions(cursors));
        const graphs::TTraceSeries& m = t->ModelTrace().Main;
        const QPoint from = pixel(cursors[k].X, cursors[k].Y);
        const QPoint to = pixel(m.X[static_cast<size_t>(onto)], m.Y[static_cast<size_t>(onto)]);
        QTest::mousePress(chart, Qt::LeftButton, {}, from);
        QTest::mouseMove(chart, (from + to) / 2);
        QTest::mouseMove(chart, to);
        QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
    }

    // Every graph of every window against the same graph read again from its files.
    int VrCheckEveryGraph() {
        Pump(20);
        int checked = 0;
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        for (int w = 0; w < manager.Count(); ++w)
            for (int k = 1; manager.GetWin(w) && k <= 4; ++k) {
                graphs::TTeeGraph* g = manager.GetWin(w)->GetGraph(k);
                if (!g || !g->Traces()) continue;
                ++checked;
                const std::vector<std::string> shown = VrShown(*g);
                g->RefreshTraces();
                Pump(5);
                const std::vector<std::string> fresh = VrShown(*g);
                EXPECT_EQ(shown.size(), fresh.size()) << "window " << w << " graph " << k;
                for (size_t i = 0; i < std::min(shown.size(), fresh.size()); ++i)
                    EXPECT_EQ(shown[i], fresh[i])
                        << "window " << w << " graph " << k << ": " << shown[i].substr(0, 160)
                        << " ... against " << fresh[i].substr(0, 160) << " ...";
                for (size_t i = std::min(shown.size(), fresh.size());
                     i < std::max(shown.size(), fresh.size()); ++i)
                    ADD_FAILURE() << "only in " << (shown.size() > i ? "the view: " : "the view read again: ")
                                  << (shown.size() > i ? shown[i] : fresh[i]).substr(0, 160);
            }
        return checked;
    }
};

// Mode, time, Ewe and I of a polarisation record: a rest at 0.1 V (points 0 .. 49), then E from 0.05 V up
// by 1 mV a point to 0.25 V and down again to 0.05 V, I = 10 (E - 0.1) mA.
std::vector<std::vector<double>> VrRestThenSweep() {
    std::vector<std::vector<double>> columns(4);
    for (int i = 0; i < 451; ++i) {
        const bool rest = i < 50;
        const double e = rest ? 0.1 : i <= 250 ? 0.05 + 0.001 * (i - 50) : 0.25 - 0.001 * (i - 250);
        columns[0].push_back(rest ? datafiles::kPointModeRest : datafiles::kPointModePotential);
        columns[1].push_back(i);
        columns[2].push_back(e);
        columns[3].push_back(rest ? 0.0 : 10 * (e - 0.1));
    }
    return columns;
}

TEST_F(ViewRebuildPathsApp, EveryGraphShowsWhatItsFilesReadAgainShowAfterEachRebuildPath) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string cv = RecordCv(kVrCvTechnique, 2, "cv.kxr"); // the run's graph shows its file
    ASSERT_FALSE(cv.empty());
    ASSERT_NE(Active(), nullptr);
    ASSERT_EQ(Active()->TraceCount(), 1);
    // A second trace beside the chosen one (the file's time against the same X, on Y2): a path that rebuilds
    // only the chosen trace leaves it behind.
    const int cvX = Active()->Traces()->At(0)->GetInfo().XVar;
    ASSERT_NE(graphs::test::ShowFileTrace(Active(), cv, cvX, datafiles::kVarTime_s, true, false), nullptr);
    ASSERT_EQ(Active()->TraceCount(), 2);

    struct TPath {
        const char* Name;
        std::function<void()> Take;
    };
    const std::vector<TPath> paths = {
        {"Edit Surface and Mass",
         [&] {
             Active()->PopupMnu2DPopup();
             RunModal<graphs::TfWarnSufMassWin>(
                 Active()->PopupMnu2D()->findChild<QAction*>("mnuEditSurfaceMass"),
                 [](graphs::TfWarnSufMassWin& w) {
                     UserTypeNumber(Find<foundation::TNumEdit>(&w, "neSurfaceArea"), "2.5");
                     UserClick(Find<QPushButton>(&w, "btnOK"));
                 });
             EXPECT_FLOAT_EQ(Active()->Traces()->SelectedTrace()->FileRecord().Area, 2.5f);
         }},
        // Min/Max marks the lowest and the highest point (the marked list keeps what the user marked).
        {"Min/Max's Calculate", [&] { VrCalculate(foundation::kToolMinMax); }},
        {"Integral's Calculate (its cursors placed on the range summed)",
         [&] {
             VrCalculate(foundation::kToolIntegral);
             EXPECT_TRUE(Active()->CursorsActive());
         }},
        // Integral again on the longest zone of a band over the left of the plot below the median current
        // (its cursors away from the legend), then the cursor on the zone's end dropped on the zone's middle
        // point: the range marked follows it.
        {"Integral's cursor dragged onto another point",
         [&] {
             graphs::TChartTrace* t = Active()->Traces()->SelectedTrace();
             graphs::TTrace& m = t->ModelTrace();
             const QCPRange x = t->ValueAxis()->axisRect()->axis(QCPAxis::atBottom)->range();
             std::vector<double> ys(m.Main.Y.begin(), m.Main.Y.end());
             std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
             UserMarksBand(Active(), Win(), x.lower + 0.05 * x.size(), x.lower + 0.3 * x.size(),
                           ys[ys.size() / 2]);
             const auto zones = m.SelectionGroupDataRanges();
             ASSERT_FALSE(zones.empty());
             const auto longest = std::max_element(zones.begin(), zones.end(), [](auto& a, auto& b) {
                 return a.second - a.first < b.second - b.first;
             });
             {
                 const TZoneChoiceAnswer zoneChoice([&](graphs::TTeePtsSelectionFrm& dialog) {
                     UserClick(dialog.rbGroup);
                     UserType(dialog.spEdZone, QString::number(longest - zones.begin() + 1));
                 });
                 UserClick(analysis::AnalysisWindow()->btCalculate);
             }
             std::array<int32_t, 4> before{}, after{};
             m.GetSelectionRanges(before[0], before[1], before[2], before[3]);
             ASSERT_GT(before[1] - before[0], 4);
             VrDragCursor(1, (before[0] + before[1]) / 2);
             m.GetSelectionRanges(after[0], after[1], after[2], after[3]);
             EXPECT_NE(before, after) << "the dragged cursor changed no range";
         }},
        {"Peak Analysis's Calculate", [&] { VrCalculate(foundation::kToolPeakAnalysis); }},
        {"Wave Analysis's Calculate", [&] { VrCalculate(foundation::kToolWaveAnalysis); }},
        // Marked around the rest's potential: the rest, the rising and the falling sweep. Rp Fit keeps the
        // two zones it can fit and asks which; cancelled, the three zones are marked again.
        {"Rp Fit's zone choice cancelled (the zones marked again)",
         [&] {
             std::filesystem::create_directories(Tmp.Root() + "data");
             ASSERT_TRUE(analysis::WriteResultFile(Tmp.Root() + "data/rp.kxr", {1, 4, 6, 8},
                                                   VrRestThenSweep(), false));
             ShowFileWithAxes(Tmp.Root() + "data/", "rp.kxr", 6, 8);
             ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolRpFit));
             UserMarksBand(Active(), Win(), 0.08, 0.12);
             ASSERT_FALSE(HasFatalFailure());
             graphs::TTrace& m = Active()->Traces()->SelectedTrace()->ModelTrace();
             ASSERT_EQ(m.CountSelectionGroups(false), 3);
             const std::vector<int32_t> marked = m.MarkedPoints;
             int offered = 0;
             graphs::GraphModelServices().PointsSelectionForm.Bind([&](graphs::TTeePtsSelectionFrm& dialog) {
                 dialog.show();
                 ++offered;
                 UserClick(dialog.btCancel);
                 return dialog.result() == QDialog::Accepted;
             });
             UserClick(analysis::AnalysisWindow()->btCalculate);
             graphs::GraphModelServices().PointsSelectionForm.Unbind();
             EXPECT_EQ(offered, 1);
             EXPECT_EQ(m.MarkedPoints, marked);
         }},
        // The rising sweep's zone chosen: Rp Fit keeps the points within its range of Ecorr marked.
        {"Rp Fit's Calculate (the zone narrowed around Ecorr)",
         [&] {
             graphs::TTrace& m = Active()->Traces()->SelectedTrace()->ModelTrace();
             const size_t before = m.MarkedPoints.size();
             const TZoneChoiceAnswer zoneChoice;
             UserClick(analysis::AnalysisWindow()->btCalculate);
             EXPECT_LT(m.MarkedPoints.size(), before);
         }},
        // Corrosion Sim writes its simulated file and shows it; simulated again with its noise ticked the
        // other way, the file is written anew and read again in every graph showing it.
        {"Corrosion Sim's Calculate again (the file shown written anew)",
         [&] {
             ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
             analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
             auto* sim = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
             UserClick(frm->btCalculate);
             const std::string simulated = analysis::SimulatedFileName(foundation::kToolCorrSim);
             graphs::TChartTrace* shown = Active()->FindFileTrace(simulated);
             ASSERT_NE(shown, nullptr);
             const TVrValues first(shown->ModelTrace().Main.Y.begin(), shown->ModelTrace().Main.Y.end());
             UserTick(sim->cbAddNoise_CS, !sim->cbAddNoise_CS->isChecked());
             Boxes.Answer({platform::IDOK});
             UserClick(frm->btCalculate);
             EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + simulated + " ?"});
             Boxes.Clear();
             ASSERT_EQ(Active()->FindFileTrace(simulated), shown);
             EXPECT_NE(TVrValues(shown->ModelTrace().Main.Y.begin(), shown->ModelTrace().Main.Y.end()), first)
                 << "the trace did not follow its file";
         }},
        // Tafel Fit on the simulated curve (shown as log|I| against Ewe at the user's word): it marks the two
        // ranges it fits.
        {"Tafel Fit's Calculate (the two ranges it fits marked)",
         [&] {
             const std::string file = analysis::SimulatedFileName(foundation::kToolCorrSim);
             graphs::TChartTrace* simulated = Active()->FindFileTrace(file);
             ASSERT_NE(simulated, nullptr);
             Active()->Traces()->SelectTrace(simulated);
             ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolTafelFit));
             Boxes.Answer({platform::IDYES});
             UserClick(analysis::AnalysisWindow()->btCalculate);
             ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
             EXPECT_NE(Boxes.Texts()[0].find("log|I| vs. Ewe ?"), std::string::npos) << Boxes.Texts()[0];
             Boxes.Clear();
             ASSERT_NE(Active()->FindFileTrace(file), nullptr);
             graphs::TTrace& m = Active()->FindFileTrace(file)->ModelTrace();
             std::array<int32_t, 4> ranges{};
             m.GetSelectionRanges(ranges[0], ranges[1], ranges[2], ranges[3]);
             EXPECT_GE(ranges[2], 0) << "no second range marked";
         }},
    };
    std::set<std::string> taken;
    for (const TPath& path : paths) {
        SCOPED_TRACE(path.Name);
        taken.insert(path.Name);
        path.Take();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        EXPECT_GT(ExpectEveryGraphShowsItsModel(), 0);
        EXPECT_GT(VrCheckEveryGraph(), 0);
    }
    for (const TVrCaller& row : kVrCallers) {
        if (std::string(row.Sweep) != kVrThisSweep) continue;
        EXPECT_TRUE(taken.count(row.Path)) << row.Routine << ": the sweep takes no path " << row.Path;
    }
}

// Every command of the graph's menus (its pop-up menu and sub-menus, the window's own pop-up menus: taken
// from the window, so that a new one joins) that draws without opening a window, run as the user runs it on
// a graph of two files of rest points, loops and cycles, the first chosen with points marked: after each,
// every graph shows what its model holds, layer by layer, and what its files read again show, so a command
// that refreshes only the chosen trace, or leaves the marks or the legend behind, shows.
TEST_F(ViewRebuildPathsApp, EveryGraphShowsItsModelAndItsFilesAfterEachCommandOfTheGraphsMenus) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Sixty points a second apart: every fifth a rest, three cycles and three loops; `k` gives each file its
    // own values.
    const std::vector<int> vars = {datafiles::kVarMode, datafiles::kVarTime_s, datafiles::kVarEwe_V,
                                   datafiles::kVarI_mA, datafiles::kVarCycleNumber};
    std::vector<std::string> files;
    for (int k = 1; k <= 2; ++k) {
        const std::string name = std::string(1, static_cast<char>('a' + k - 1)) + ".kxr";
        Tmp.WriteFile("data/" + name, graphs::test::DataFileBytes(vars, 60, 6, [k](int var, int i) {
                          return var == datafiles::kVarMode          ? (i % 5 == 0 ? datafiles::kPointModeRest
                                                                                   : datafiles::kPointModePotential)
                                 : var == datafiles::kVarTime_s      ? i
                                 : var == datafiles::kVarEwe_V       ? 0.01 * k * (i % 20) - 0.1
                                 : var == datafiles::kVarCycleNumber ? i / 20
                                                                     : 1e-3 * k * (i + 1);
                      }));
        files.push_back(Tmp.Root() + "data/" + name);
        ASSERT_TRUE(datafiles::AppendLoopModule(files.back(), datafiles::TLoopTable{0, 20, 40, 60}, false));
    }
    // The graph beside the technique of the experiment, as the main window shows it.
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
    ShowFileWithAxes(Tmp.Root() + "data/", "a.kxr", datafiles::kVarTime_s, datafiles::kVarEwe_V);
    graphs::TTeeGraphWin* window = Win();
    ASSERT_NE(window, nullptr);
    Boxes.AllowUnscripted();
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    const auto previousModal = manager.ShowLegendModal;
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.bOKClick();
        return legend.result();
    };
    lu::test::TScriptedInputQueries queries;
    // The graph as each command finds it: both files, the first chosen, the left half of it marked.
    const auto prepare = [&] {
        graphs::TTeeGraph* g = Active();
        ASSERT_NE(g, nullptr);
        for (const std::string& file : files)
            if (!g->FindFileTrace(file)) {
                ASSERT_NE(graphs::test::ShowFileTrace(g, file, datafiles::kVarTime_s, datafiles::kVarEwe_V),
                          nullptr);
            }
        g->Traces()->SelectTrace(g->FindFileTrace(files[0]));
        VrMarkHalf();
    };
    std::vector<std::string> run, skipped;
    std::set<std::string> seen;
    for (int pass = 0; pass < 2; ++pass) { // the second pass takes the items a first command brought
        std::vector<QPointer<QAction>> items;
        for (QMenu* menu : window->findChildren<QMenu*>()) {
            if (menu->objectName() == "PopupMnu3D" || menu->parentWidget()->objectName() == "PopupMnu3D")
                continue;             // the 3D view's menu: its own sweep
            emit menu->aboutToShow(); // a menu fills its items as it opens (Plot, Active Trace)
            for (QAction* item : menu->actions())
                if (!item->isSeparator() && !item->menu()) items.emplace_back(item);
        }
        for (const QPointer<QAction>& item : items) {
            if (!item) continue;
            const std::string name =
                item->objectName().toStdString() + " \"" + item->text().toStdString() + "\"";
            if (seen.count(name)) continue;
            const auto* menu = qobject_cast<QMenu*>(item->parent());
            if (item->text().endsWith(QStringLiteral("...")) || !item->isVisible() ||
                (menu && menu->menuAction() && !menu->menuAction()->isVisible())) {
                if (seen.insert(name).second) skipped.push_back(name);
                continue;
            }
            SCOPED_TRACE(name);
            prepare();
            ASSERT_FALSE(HasFatalFailure());
            if (Active()) Active()->PopupMnu2DPopup();
            if (!item || !item->isEnabled()) {
                if (pass == 1) skipped.push_back(name + " (greyed)");
                continue;
            }
            seen.insert(name);
            queries.Type("Note");
            Boxes.Answer({platform::IDYES});
            for (int time = 0; time < (item->isCheckable() ? 2 : 1) && item; ++time) {
                item->trigger();
                Pump(5);
                EXPECT_GT(ExpectEveryGraphShowsItsModel(), 0);
                EXPECT_GT(VrCheckEveryGraph(), 0);
            }
            Boxes.Clear();
            run.push_back(name);
        }
    }
    manager.ShowLegendModal = previousModal;
    RecordProperty("Commands", static_cast<int>(run.size()));
    std::cout << run.size() << " commands run:\n";
    for (const std::string& name : run)
        std::cout << "  " << name << "\n";
    std::cout << "left out (a window's, hidden or greyed):\n";
    for (const std::string& name : skipped)
        std::cout << "  " << name << "\n";
    for (const char* command :
         {"mnuHideOCVpoints", "mnuHideSelectedPts", "mnuShowAllPts", "mnuRemoveTrace"}) {
        EXPECT_TRUE(std::any_of(run.begin(), run.end(), [&](const std::string& r) {
            return r.rfind(command, 0) == 0;
        })) << command;
    }
}

} // namespace
} // namespace lu::app::test
