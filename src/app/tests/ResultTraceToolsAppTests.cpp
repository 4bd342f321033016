// The tools that write a result file from a trace and work on the trace's source again when the result
// is selected: run on the files a run and the tools make, each run again in every way a user reaches,
// they read the data file (never refuse it) and show their result file once.
#include "AppFixture.h"
#include "BuildPaths.h"
#include "UserActions.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ResultFiles.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

using namespace datafiles;

// A polarisation record: a rest at 0.1 V for 50 s, then a sweep by 1 mV a second to 0.25 V and back to
// 0.05 V, I = 10 (E - 0.1) mA; columns mode, time, Ewe, I.
std::vector<std::vector<double>> RtPolarisationRecord() {
    std::vector<std::vector<double>> columns(4);
    for (int i = 0; i < 451; ++i) {
        const bool rest = i < 50;
        const double e = rest ? 0.1 : i <= 250 ? 0.05 + 0.001 * (i - 50) : 0.25 - 0.001 * (i - 250);
        columns[0].push_back(rest ? kPointModeRest : kPointModePotential);
        columns[1].push_back(i);
        columns[2].push_back(e);
        columns[3].push_back(rest ? 0.0 : 10 * (e - 0.1));
    }
    return columns;
}

class ResultTraceToolsApp : public AppTest {
protected:
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }

    // How many traces of the graph show the file.
    static int RtTracesOf(graphs::TTeeGraph* g, const std::string& file) {
        int n = 0;
        for (int i = 0; i < g->TraceCount(); ++i)
            n += g->Traces()->At(i)->ModelTrace().DataFileName() == file;
        return n;
    }
};

// Linear Interpolation run again (Calculate again, the page picked again, another page in between, the
// interpolated trace selected) rewrites its file, which the graph shows once, with the file's points.
TEST_F(ResultTraceToolsApp, LinearInterpolationRunAgainShowsItsRewrittenFileOnce) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string source = Tmp.Root() + "data/pol.kxr";
    ASSERT_TRUE(analysis::WriteResultFile(source, {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA},
                                          RtPolarisationRecord(), false));
    ShowFileWithAxes(Tmp.Root() + "data/", "pol.kxr", kVarEwe_V, kVarI_mA);
    graphs::TTeeGraph* g = Active();
    ASSERT_NE(g, nullptr);
    const std::string result = Tmp.Root() + "data/pol_intpl.kxp";
    auto page = [&] {
        EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolLinearInterpolation));
        return static_cast<analysis::TLinearInterpolationPage*>(
            analysis::AnalysisWindow()->Page(foundation::kToolLinearInterpolation));
    };
    struct TAgain {
        const char* Way;
        std::function<void()> Before;
    };
    const std::vector<TAgain> ways = {
        {"the first Calculate", [] {}},
        {"Calculate again", [] {}},
        {"the page picked again", [&] { page(); }},
        {"another page, then this one",
         [&] {
             ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFilter));
             page();
         }},
        {"the interpolated trace selected", [&] { g->Traces()->SelectTrace(g->FindFileTrace(result)); }},
    };
    int points = 40;
    page();
    for (const TAgain& way : ways) {
        SCOPED_TRACE(way.Way);
        g->Traces()->SelectTrace(g->FindFileTrace(source));
        way.Before();
        ASSERT_FALSE(HasFatalFailure());
        auto* p = static_cast<analysis::TLinearInterpolationPage*>(
            analysis::AnalysisWindow()->Page(foundation::kToolLinearInterpolation));
        UserClick(p->rbNbPts_INTPL);
        UserTypeNumber(p->neNbPts_INTPL, QString::number(points += 7));
        UserClick(analysis::AnalysisWindow()->btCalculate);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        EXPECT_EQ(RtTracesOf(g, source), 1);
        EXPECT_EQ(RtTracesOf(g, result), 1) << "the interpolated file shown more than once";
        const std::vector<double> times = FileColumn(result, kVarTime_s);
        ASSERT_EQ(times.size(), static_cast<size_t>(points)) << "the file holds the points asked for";
        ASSERT_NE(g->FindFileTrace(result), nullptr);
        EXPECT_EQ(g->FindFileTrace(result)->ModelTrace().Main.Count(), points) << "the trace shows its file";
    }
}

// The tools that take the trace's source when its result is selected or read the file's own values where
// the trace shows processed ones: every page whose sources call FindResultTrace or ReloadOriginalData (a
// call belongs to the page constructed nearest above it, else to the file's first page), by number.
std::map<int, std::string> RtReloadingTools() {
    const std::filesystem::path src = std::filesystem::path(LU_SOURCE_DIR) / "src";
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::map<std::string, int> numbers;
    const std::string settings = read(src / "foundation" / "AnalysisSettings.h");
    const std::regex number(R"((kTool\w+) = (\d+),)");
    for (auto m = std::sregex_iterator(settings.begin(), settings.end(), number); m != std::sregex_iterator();
         ++m)
        numbers[(*m)[1]] = std::stoi((*m)[2]);
    std::map<int, std::string> tools;
    const std::regex page(R"(TAnalysisPage\(session, foundation::(kTool\w+))");
    for (const char* folder : {"analysis/ui", "simulation/ui"})
        for (const auto& entry : std::filesystem::directory_iterator(src / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            std::istringstream in(read(entry.path()));
            std::string line, current, first;
            std::vector<std::string> callers;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (std::regex_search(line, m, page)) {
                    current = m[1];
                    if (first.empty()) first = current;
                }
                const size_t code = line.find_first_not_of(" \t");
                if (code == std::string::npos || line.compare(code, 2, "//") == 0) continue;
                if (line.find("FindResultTrace(") == std::string::npos &&
                    line.find("ReloadOriginalData(") == std::string::npos)
                    continue;
                if (line.find("void FindResultTrace(") != std::string::npos ||
                    line.find("void ReloadOriginalData(") != std::string::npos)
                    continue;
                callers.push_back(current.empty() ? std::string() : current);
            }
            for (std::string& c : callers) {
                if (c.empty()) c = first;
                if (numbers.count(c)) tools[numbers[c]] = c;
            }
        }
    return tools;
}

// Each kind of file a run or the program's tools make, shown against its technique's axes,
// given to every tool that reads the file's own values; the tool run again on what it wrote (its result
// trace selected: it takes the source again). None refuses to read the file; each result it writes is
// shown once.
TEST_F(ResultTraceToolsApp, ToolsReadingTheFileAgainReadEveryKindOfRecord) {
    const std::map<int, std::string> tools = RtReloadingTools();
    ASSERT_GE(tools.size(), 10u) << "the census found too few tools: is the source tree at " << LU_SOURCE_DIR;
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    OfferEveryTool();
    ShowMainWindow();
    struct TKind {
        const char* Name;
        std::string File;
        int X, Y;
    };
    std::vector<TKind> kinds;
    kinds.push_back({"a CV run", RecordCv(catalogue::techid::CV, 1, "cv.kxr"), kVarEwe_V, kVarMeanI_mA});
    kinds.push_back({"an impedance run", RecordCv(catalogue::techid::PEIS, 1, "peis.kxr"), kVarReZ_Ohm,
                     kVarMinusImZ_Ohm});
    const std::string data = Tmp.Root() + "data/";
    kinds.push_back({"a polarisation record (a rest, a rising and a falling sweep)", data + "pol.kxr",
                     kVarEwe_V, kVarI_mA});
    ASSERT_TRUE(analysis::WriteResultFile(kinds.back().File, {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA},
                                          RtPolarisationRecord(), false));
    // The current of each point as its charge over its second: <I> is computed by the program.
    std::vector<std::vector<double>> charges = RtPolarisationRecord();
    for (double& q : charges[3])
        q /= 3600;
    kinds.push_back({"a record of charges (<I> computed)", data + "dq.kxr", kVarEwe_V, kVarMeanI_mA});
    ASSERT_TRUE(analysis::WriteResultFile(kinds.back().File, {kVarMode, kVarTime_s, kVarEwe_V, kVarDq_mAh},
                                          charges, false));
    for (const TKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        ASSERT_FALSE(kind.File.empty());
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        if (!manager.FindFileWin(kind.File)) ShowFileWithAxes("", kind.File, kind.X, kind.Y);
        graphs::TTeeGraphWin* window = manager.FindFileWin(kind.File);
        ASSERT_NE(window, nullptr);
        graphs::TTeeGraph* g = window->GetGraph(1);
        for (const auto& [tool, name] : tools) {
            SCOPED_TRACE(name);
            for (int pass = 0; pass < 2; ++pass) {
                window->SetActiveGraph(g);
                graphs::TChartTrace* source = g->FindFileTrace(kind.File);
                ASSERT_NE(source, nullptr);
                // Again with the last trace the tool added (its result) selected.
                graphs::TChartTrace* last = g->Traces()->At(g->TraceCount() - 1);
                g->Traces()->SelectTrace(pass == 1 ? last : source);
                Boxes.AllowUnscripted();
                Boxes.Answer({platform::IDYES}); // a representation the tool needs: switched to
                ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
                analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
                // A long fit is stopped once it runs: the file was read before it started.
                QTimer::singleShot(0, frm, [frm] {
                    if (frm->btStop->isVisible() && frm->btStop->isEnabled()) frm->btStop->click();
                });
                UserClick(frm->btCalculate->isVisible() ? frm->btCalculate : frm->btMinimize);
                for (const std::string& text : Boxes.Texts())
                    EXPECT_EQ(text.find("reaload"), std::string::npos) << "pass " << pass << ": " << text;
                Boxes.Clear();
                for (int i = 0; i < g->TraceCount(); ++i) {
                    const std::string shown = g->Traces()->At(i)->ModelTrace().DataFileName();
                    if (shown != kind.File) {
                        EXPECT_EQ(RtTracesOf(g, shown), 1) << shown << " shown twice";
                    }
                }
            }
        }
        analysis::AnalysisWindow()->close();
    }
}

} // namespace
} // namespace lu::app::test
