// The paths that rebuild a chart or refresh its marked points, taken from the program: the census reads
// every call of the traces' rebuild (`RebuildAll`, `RebuildFile`, `RebuildKeepingTools`) and of the marks'
// refresh (`RefreshMarks`) from the sources and requires the routine around each call to be named by a path
// a view-path sweep drives (this file's, the legends' or the analysis pages'). A routine no path names, and
// a path row whose routine no longer makes such a call, fail. The sweep here drives, as a user does, the
// routines the other sweeps do not reach; after each path every graph shows what the same graph read again
// from its files shows: every plotted point of every trace and of the marks.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cctype>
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
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "platform/MessageBoxService.h"

#ifndef LU_SOURCE_DIR
#error "LU_SOURCE_DIR names the source tree the census reads"
#endif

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
    {"TTeeGraph::EndCursorDrag", "", "unreached: a cursor pressed in the offscreen chart is not taken up"},
    {"TMinMaxPage::Calculate", kVrThisSweep, "Min/Max's Calculate"},
    {"TRpFitPage::Calculate", "", "unreached: only a zone refused in the zone choice of an Rp file"},
    {"PeakMarkRun", kVrThisSweep, "Peak Analysis's Calculate"},
    {"TWaveAnalysisPage::Calculate", kVrThisSweep, "Wave Analysis's Calculate"},
    {"TTeeGraph::RefreshFile", "", "unreached: a tool that writes the file shown (Filter, Subtract...)"},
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
    static const char* const names[] = {"RebuildAll", "RebuildFile", "RebuildKeepingTools", "RefreshMarks"};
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

    // The analysis page of `tool` shown, every point marked and Calculate (the first zone when asked).
    void VrCalculate(int tool) {
        const TZoneChoiceAnswer zoneChoice;
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr);
        VrMarkAll();
        UserClick(frm->btCalculate);
    }

    // Every graph of every window against the same graph read again from its files.
    // With `marksDiffer`, the marks are known to come back otherwise from the file (they must differ, so
    // that a mend shows here).
    int VrCheckEveryGraph(bool marksDiffer = false) {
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
                    EXPECT_TRUE((shown[i] == fresh[i]) != (marksDiffer && shown[i].rfind("Marked:", 0) == 0))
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

TEST_F(ViewRebuildPathsApp, EveryGraphShowsWhatItsFilesReadAgainShowAfterEachRebuildPath) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    ASSERT_FALSE(RecordCv(kVrCvTechnique, 2, "cv.kxr").empty()); // the run's graph shows its file
    ASSERT_NE(Active(), nullptr);
    ASSERT_EQ(Active()->TraceCount(), 1);

    struct TPath {
        const char* Name;
        std::function<void()> Take;
        bool MarksDiffer = false;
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
        // Min/Max marks the lowest and the highest point; read again, the marks are every point the user
        // marked (the trace keeps the marked indexes, and only the marks' series holds the two).
        {"Min/Max's Calculate", [&] { VrCalculate(foundation::kToolMinMax); }, true},
        {"Integral's Calculate (its cursors placed on the range summed)",
         [&] {
             VrCalculate(foundation::kToolIntegral);
             EXPECT_TRUE(Active()->CursorsActive());
         }},
        {"Peak Analysis's Calculate", [&] { VrCalculate(foundation::kToolPeakAnalysis); }},
        {"Wave Analysis's Calculate", [&] { VrCalculate(foundation::kToolWaveAnalysis); }},
    };
    std::set<std::string> taken;
    for (const TPath& path : paths) {
        SCOPED_TRACE(path.Name);
        taken.insert(path.Name);
        path.Take();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        EXPECT_GT(VrCheckEveryGraph(path.MarksDiffer), 0);
    }
    for (const TVrCaller& row : kVrCallers) {
        if (std::string(row.Sweep) != kVrThisSweep) continue;
        EXPECT_TRUE(taken.count(row.Path)) << row.Routine << ": the sweep takes no path " << row.Path;
    }
}

} // namespace
} // namespace lu::app::test
