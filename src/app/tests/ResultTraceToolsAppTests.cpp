// The tools that write a result file from a trace and work on the trace's source again when the result
// is selected: run on the files a run and the tools make, each run again in every way a user reaches,
// they read the data file (never refuse it) and show their result file once.
#include "AppFixture.h"
#include "UserActions.h"

#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <functional>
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
        const std::vector<double> times = RecordedValues(result, kVarTime_s);
        ASSERT_EQ(times.size(), static_cast<size_t>(points)) << "the file holds the points asked for";
        ASSERT_NE(g->FindFileTrace(result), nullptr);
        EXPECT_EQ(g->FindFileTrace(result)->ModelTrace().Main.Count(), points) << "the trace shows its file";
    }
}

} // namespace
} // namespace lu::app::test
