// What is shown and written beside a result describes what the computation used: the point count of a
// selection with hidden points or two zones, and the units of every page of the analysis window on a system
// that writes its units in ASCII.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AsciiUnitsGuard.h"
#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/model/Services.h"
#include "graphs/model/Trace.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/ui/QtText.h"

namespace lu::app::test {
namespace {

class ResultLabelsApp : public AppTest {
protected:
    // 101 points of time (s), Ewe = 0.01 t and I = 0.001 t shown as I against time; the shown trace.
    graphs::TChartTrace* ShowCountsFile() {
        Start();
        ShowMainWindow();
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/counts.kxr", graphs::test::DataFileBytes({4, 6, 11}, 101, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "counts.kxr", 4, 11);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(0);
        g->Traces()->SelectTrace(trace);
        return trace;
    }
};

// Integral and Min Max over points of which eleven are hidden: the count shown and copied is that of the
// points the tool worked on, not the span from the first to the last.
TEST_F(ResultLabelsApp, TheTotalPointsAreThePointsTheToolUsed) {
    graphs::TChartTrace* trace = ShowCountsFile();
    ASSERT_NE(trace, nullptr);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    graphs::TTrace& model = trace->ModelTrace();
    // Points 10 .. 20 hidden from the graph's menu.
    ASSERT_TRUE(model.SelectPointRanges(10, 20, -1, -1, false));
    g->PopupMnu2D()->findChild<QAction*>("mnuHideSelectedPts")->trigger();
    ASSERT_TRUE(model.HasHiddenPoints());
    struct TCase {
        int Tool;
        const char* Label;
        std::function<bool()> Select;
        int Used;
    };
    // Data points 0 .. 50 without the eleven hidden ones.
    const std::vector<TCase> cases = {
        {foundation::kToolIntegral, "lbNbPts_INT", [&] { return model.SelectDataRange(0, 50); }, 40},
        {foundation::kToolMinMax, "lbNbPts_MM", [&] { return model.SelectDataRange(0, 50); }, 40},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(analysis::kAnalysisPageCaptions[c.Tool]);
        graphs::GraphModelServices().ShowAnalysis.Get()(c.Tool);
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr);
        ASSERT_TRUE(c.Select());
        UserClick(frm->btCalculate);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        auto* count = frm->findChild<QLabel*>(c.Label);
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->text().toInt(), c.Used);
        UserClick(frm->btCopyRes);
        const std::string copied = QApplication::clipboard()->text().toStdString();
        EXPECT_NE(copied.find("   total points = " + std::to_string(c.Used) + "\r\n"), std::string::npos)
            << copied;
    }
    analysis::AnalysisWindow()->close();
}

// With the units written in ASCII, no page of the analysis window shows a micro, degree or square-metre sign
// in its labels, and none writes a micro, square or degree sign into its results: Corr. Sim's noise level was
// "µA" beside "Icorr : uA", and Mott-Schottky wrote "°C" where its page shows "deg C".
TEST_F(ResultLabelsApp, EveryPageShowsAndWritesItsUnitsInAsciiOnFarEastSystems) {
    Start();
    ShowMainWindow();
    const lu::test::TAsciiUnitsGuard ascii;
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* corr = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    // Every output: the noise level is in Ohm for the Rp output, in the unit of Icorr otherwise.
    for (int output = 0; output < corr->cmbOutput_CS->count(); ++output) {
        UserPick(corr->cmbOutput_CS, corr->cmbOutput_CS->itemText(output));
        EXPECT_EQ(corr->lNoiseUnit_CS->text().toStdString(), output == 1 ? "Ohm" : "uA") << output;
    }
    // The unit signs of a label: micro, degree, square metre.
    const QStringList signs = {QString::fromUtf8("µ"), QString::fromUtf8("°"), QString::fromUtf8("m²")};
    int pages = 0;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (Program->ToolOffer().SwitchedOff(tool)) continue;
        analysis::TAnalysisPage* page = frm->Page(tool);
        if (!page) continue;
        ++pages;
        SCOPED_TRACE(analysis::kAnalysisPageCaptions[tool]);
        QStringList texts;
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        const QString all = texts.join('|');
        for (const QString& sign : signs)
            EXPECT_FALSE(all.contains(sign)) << all.toStdString();
        for (const std::string& line : page->ResultsText("12/14/26 05:00"))
            EXPECT_EQ(line.find_first_of("\xB5\xB2\xB0"), std::string::npos) << line;
    }
    EXPECT_GE(pages, 20);
    frm->close();
}

} // namespace
} // namespace lu::app::test
