// The spectral tools of the analysis window on a trace recorded on the simulated instrument: Fourier
// Transform adds the DFT graph to the graph window; Filter "Low pass" shows its progress, stops on Stop and
// writes its "_filter" file; a file without time is refused.
#include "AppFixture.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "analysis/AnalysisTools.h"
#include "analysis/ui/FilterToolPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

constexpr int32_t kSpectraCvTechnique = 103;

class SpectraApp : public AppTest {
protected:
    // The file shown as y against x in a graph window of its own, the trace selected.
    graphs::TChartTrace* ShowAgainst(const std::string& path, int x, int y) {
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        manager.ShowLegendModal = [x, y](graphs::TLegendWin& legend) {
            EXPECT_TRUE(legend.Model.SelectVarPair(x, y, true, true, false, true));
            legend.bOKClick();
            return legend.result();
        };
        manager.ShowDataFile("", path);
        manager.ShowLegendModal = nullptr;
        graphs::TTeeGraphWin* w = manager.FindFileWin(path);
        if (!w || !w->GetActiveGraph() || w->GetActiveGraph()->TraceCount() == 0) return nullptr;
        graphs::TTeeGraph* g = w->GetActiveGraph();
        graphs::TChartTrace* t = g->Traces()->At(g->TraceCount() - 1);
        if (x == 4 && y == 6 && (t->GetInfo().XVar != x || t->GetInfo().YVar != y)) {
            // A recorded file opens in its technique's representation.
            EXPECT_TRUE(g->ApplyRepresentationByName("Ewe vs. t"));
            t = g->Traces()->At(g->TraceCount() - 1);
        }
        g->Traces()->SelectTrace(t);
        return t;
    }
};

TEST_F(SpectraApp, FourierAddsTheDftGraphAndLowPassFilterShowsProgressAndStops) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string recorded = RecordCv(kSpectraCvTechnique, 1, "cv.kxr");
    ASSERT_FALSE(recorded.empty());
    graphs::TChartTrace* trace = ShowAgainst(recorded, 4, 6);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(recorded);
    ASSERT_NE(window, nullptr);
    window->resize(900, 700);
    ASSERT_EQ(window->GraphCount(), 1);
    const graphs::TTraceSeries& main = trace->ModelTrace().Main;
    ASSERT_GT(main.Count(), 100);
    const double duration = main.X.back() - main.X.front();
    ASSERT_GT(duration, 0);

    // Fourier Transform: the automatic list; the DFT graph holds the "_dft" file's modulus.
    Boxes.AllowUnscripted(); // the recorded times may ask about irregular intervals: the neutral answer
    Boxes.Answer({platform::IDYES});
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolFourier));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    frm->btCalculate->click();
    for (const std::string& text : Boxes.Texts())
        EXPECT_EQ(text.find("error"), std::string::npos) << text;
    ASSERT_EQ(window->GraphCount(), 2) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* dft = window->GetGraph(2);
    ASSERT_NE(dft, nullptr);
    ASSERT_EQ(dft->TraceCount(), 1);
    const std::string dftFile = dft->Traces()->At(0)->ModelTrace().DataFileName();
    EXPECT_NE(dftFile.find("cv_dft.kxp"), std::string::npos) << dftFile;
    EXPECT_EQ(dft->Traces()->At(0)->ModelTrace().GetInfo().XVar, 32);
    EXPECT_EQ(dft->Traces()->At(0)->ModelTrace().GetInfo().YVar, 33);
    EXPECT_EQ(window->GetActiveGraph(), window->GetGraph(1)) << "the analysed graph stays active";
    Pump(200);
    window->grab().save(QString::fromStdString(ShotPath("h55-fourier-window.png")));
    frm->grab().save(QString::fromStdString(ShotPath("h55-fourier-page.png")));
    // Again: the DFT graph is reused, not a third one added.
    window->GetGraph(1)->Traces()->SelectTrace(trace);
    frm->btCalculate->click();
    EXPECT_EQ(window->GraphCount(), 2);
    Boxes.Clear();

    // Filter "Low pass" at ten times the transform's frequency step: Stop ends it without a file.
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolFilter));
    auto* page = dynamic_cast<analysis::TFilterToolPage*>(frm->Page(foundation::kToolFilter));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(frm->btStop->isVisible());
    page->cmboMethod_FIL->setCurrentIndex(2);
    page->cmboMethod_FILClick();
    page->cUnit_Fc_FIL->setCurrentIndex(2); // Hz
    page->neFc_FIL->setValue(10 / duration);
    window->GetGraph(1)->Traces()->SelectTrace(trace);
    QTimer::singleShot(0, frm, [frm] { frm->btStop->click(); });
    frm->btCalculate->click();
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "Process stopped by the user !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Filter error");
    const std::string filtered = (std::filesystem::path(recorded).parent_path() / "cv_filter.kxp").string();
    EXPECT_FALSE(std::filesystem::exists(filtered));
    EXPECT_TRUE(frm->btCalculate->isEnabled());
    Boxes.Clear();

    // Run through: the whole-filter bar goes 0 to 50 then 50 to 100, the stage bar shows each transform.
    std::vector<int> overall;
    QObject::connect(page->pgGlobal_FIL, &QProgressBar::valueChanged, frm,
                     [&](int v) { overall.push_back(v); });
    frm->btCalculate->click();
    EXPECT_TRUE(Boxes.Shown().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(std::filesystem::exists(filtered));
    ASSERT_FALSE(overall.empty());
    EXPECT_EQ(overall.back(), 100);
    EXPECT_NE(std::find(overall.begin(), overall.end(), 50), overall.end());
    EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
    EXPECT_EQ(page->lStep_FIL->text(), "Inverse Fourier Transform :");
    EXPECT_EQ(page->pbStep_FIL->value(), 100);
    EXPECT_TRUE(window->GetGraph(1)->ContainsFile(filtered)) << "the filtered trace joins the graph";
    EXPECT_NE(page->lfmax_FIL->text().toStdString().find(" Hz"), std::string::npos);
    frm->grab().save(QString::fromStdString(ShotPath("h55-filter-page.png")));
    Pump(200);
    window->grab().save(QString::fromStdString(ShotPath("h55-filter-window.png")));
    frm->close();
}

TEST_F(SpectraApp, FilterRefusesAFileWithoutTime) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/notime.kxr", graphs::test::DataFileBytes({6, 11}, 40, 6, [](int var, int i) {
                      return var == 6 ? 0.01 * i : 1e-3 * i * i;
                  }));
    graphs::TChartTrace* trace = ShowAgainst(Tmp.Root() + "data/notime.kxr", 6, 11);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolFilter));
    analysis::AnalysisWindow()->btCalculate->click();
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "Input file must have time variable to be filtered !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Filter error");
    analysis::AnalysisWindow()->close();
}

} // namespace
} // namespace lu::app::test
