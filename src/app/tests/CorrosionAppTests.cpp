// The corrosion tools reached from a graph window of the assembled program: a Corr. Sim linear scan
// written to "CorrSim.kxr" and shown, then Tafel Fit's construction and its simplex refinement on it.
#include "AppFixture.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "analysis/ResultFiles.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/MultiExpPages.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TafelFitPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/VaspFitPage.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {

TEST_F(AppTest, CorrosionSimulationFeedsTafelFitWhichCalculatesAndMinimizes) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);

    // Corr. Sim with the defaults, noise off, output "LP".
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* sim = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    sim->SetCorrSimSettings(foundation::TCorrSimSettings{});
    sim->cbAddNoise_CS->setChecked(false);
    EXPECT_EQ(sim->cmbOutput_CS->currentText(), "LP");
    frm->btCalculate->click();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string simulated = analysis::SimulatedFileName(foundation::kToolCorrSim);
    ASSERT_TRUE(std::filesystem::exists(simulated));
    ASSERT_EQ(g->TraceCount(), 1) << "the E vs. t trace left the graph";
    graphs::TChartTrace* trace = g->Traces()->At(0);
    EXPECT_TRUE(foundation::SameText(trace->DataFileName(), simulated));
    double minX = 0, maxX = 0;
    ASSERT_TRUE(trace->DataRange(true, minX, maxX));
    EXPECT_NEAR(minX, -0.38, 1e-6);
    EXPECT_NEAR(maxX, 0.62, 1e-6);
    const analysis::TTextLines simText = sim->ResultsText("12/14/26 05:00");
    ASSERT_GE(simText.size(), 10u);
    EXPECT_EQ(simText[0], "=== Corr. sim. (12/14/26 05:00) ===");
    EXPECT_EQ(simText[8], "   LP");
    frm->grab().save(QString::fromStdString(ShotPath("h49-corr-sim-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-corr-sim-graph.png")));

    // Tafel Fit: the representation is switched to log|I| vs. Ewe, the ranges are found and the lines drawn.
    g->Traces()->SelectTrace(trace);
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolTafelFit));
    auto* tafel = static_cast<analysis::TTafelFitPage*>(frm->Page(foundation::kToolTafelFit));
    Boxes.Answer({platform::IDYES});
    const int itemsBefore = g->DataChart2D()->itemCount();
    frm->btCalculate->click();
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0],
              "Cannot perform tafel fit with the representation selected.\r\nSwitch the representation to "
              "log|I| vs. Ewe ?");
    trace = manager.GetActiveGraph()->Traces()->At(0);
    graphs::TAxisStyle xs, ys;
    g->Traces()->At(0)->ModelTrace().GetAxisStyles(xs, ys);
    EXPECT_EQ(ys.ProcessID, graphs::kProcessLogAbs);
    EXPECT_GT(g->DataChart2D()->itemCount(), itemsBefore + 1) << "two Tafel lines and the drop to the axis";
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), 120, 5);
    EXPECT_GT(tafel->neBa_TA->Value(), 0);
    EXPECT_GT(tafel->neBc_TA->Value(), 0);
    EXPECT_NE(tafel->lbChi2_TA->text(), "xxxx");
    EXPECT_TRUE(frm->btMinimize->isEnabled());
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(simulated).parent_path() / "CorrSim_tafel.kxp"));
    frm->grab().save(QString::fromStdString(ShotPath("h49-tafel-calculate-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("h49-tafel-calculate-graph.png")));

    // Minimize from other start values refines all four back to the simulated ones.
    tafel->neEcorr_TA->SetValue(100);
    tafel->neIcorr_TA->SetValue(20);
    tafel->neBa_TA->SetValue(100);
    tafel->neBc_TA->SetValue(150);
    for (QCheckBox* box : {tafel->cbSelEcorr_TA, tafel->cbSelIcorr_TA, tafel->cbSelBa_TA, tafel->cbSelBc_TA})
        box->setChecked(true);
    Boxes.Clear();
    frm->btMinimize->click();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), 120, 0.12);
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), 34, 0.034);
    EXPECT_NEAR(tafel->neBa_TA->Value(), 80, 0.08);
    EXPECT_NEAR(tafel->neBc_TA->Value(), 190, 0.19);
    EXPECT_FALSE(analysis::AnalysisState().TafelMinimizing);
    EXPECT_TRUE(frm->btCalculate->isEnabled()) << "controls come back";
    const analysis::TTextLines text = tafel->ResultsText("12/14/26 05:00");
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text[0], "=== Tafel Fit (12/14/26 05:00) ===");
    EXPECT_EQ(text[2].rfind("   (x) Ecorr = 120.", 0), 0u) << text[2];
    frm->grab().save(QString::fromStdString(ShotPath("h49-tafel-minimize-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("h49-tafel-minimize-graph.png")));

    frm->close();
    QApplication::processEvents();
}

TEST_F(AppTest, VaspAndMultiExponentialFitsRunAndStop) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);

    // Rp against the sine amplitude from Corr. Sim, then the VASP fit from other values, stopped.
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* sim = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    foundation::TCorrSimSettings settings;
    settings.Output = 1;
    settings.AddNoise = false;
    sim->SetCorrSimSettings(settings);
    frm->btCalculate->click();
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->TraceCount(), 1);
    graphs::TChartTrace* trace = g->Traces()->At(0);
    EXPECT_EQ(trace->GetInfo().XVar, 170);
    EXPECT_EQ(trace->GetInfo().YVar, 80);
    g->Traces()->SelectTrace(trace);
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolRpSinAmplFit));
    auto* vasp = static_cast<analysis::TVaspFitPage*>(frm->Page(foundation::kToolRpSinAmplFit));
    foundation::TRpSinAmplSettings start;
    start.Icorr = 25;
    start.Ba = 100;
    start.Bc = 150;
    vasp->SetVaspSettings(start, true);
    frm->btCalculate->click();
    EXPECT_EQ(vasp->lIter_RS->text(), "xxxx");
    ASSERT_TRUE(frm->btMinimize->isEnabled());
    int displays = 0;
    vasp->OnDisplay = [&] {
        ++displays;
        EXPECT_TRUE(frm->btStop->isEnabled());
        frm->btStop->click();
    };
    // A run replaces the model file of the last one after one question.
    Boxes.Answer({platform::IDOK});
    frm->btMinimize->click();
    EXPECT_EQ(displays, 1) << "Stop ends the fit at its next check";
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Texts()[0].rfind("Rewrite ", 0), 0u) << Boxes.Texts()[0];
    Boxes.Clear();
    EXPECT_GT(vasp->lIter_RS->text().toInt(), 0);
    vasp->OnDisplay = nullptr;
    Boxes.Answer({platform::IDOK});
    frm->btMinimize->click();
    Boxes.Clear();
    foundation::TRpSinAmplSettings fitted;
    vasp->GetVaspSettings(fitted);
    EXPECT_NEAR(fitted.Icorr, 34, 34 * 0.005);
    frm->grab().save(QString::fromStdString(ShotPath("h49-vasp-fit-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-vasp-fit-graph.png")));

    // The default multi-exponential simulation, fitted from other values and stopped.
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolMultiExpSim));
    auto* mes = static_cast<analysis::TMultiExpSimPage*>(frm->Page(foundation::kToolMultiExpSim));
    mes->SetMesSettings(foundation::TMultiExpSimSettings{});
    mes->cbAddNoise_MES->setChecked(false);
    frm->btCalculate->click();
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->TraceCount(), 1);
    trace = g->Traces()->At(0);
    EXPECT_TRUE(foundation::SameText(trace->DataFileName(),
                                     analysis::SimulatedFileName(foundation::kToolMultiExpSim)));
    g->Traces()->SelectTrace(trace);
    ASSERT_TRUE(analysis::ShowAnalysis(foundation::kToolMultiExpFit));
    auto* mef = static_cast<analysis::TMultiExpFitPage*>(frm->Page(foundation::kToolMultiExpFit));
    foundation::TMultiExpFitSettings from;
    from.a = 0.03f;
    from.b = 1.5f;
    from.c[0] = 0.5f;
    from.k[0] = 2;
    mef->SetMefSettings(from, true);
    ASSERT_TRUE(frm->btMinimize->isEnabled());
    displays = 0;
    mef->OnDisplay = [&] {
        if (++displays == 2) frm->btStop->click();
    };
    frm->btMinimize->click();
    EXPECT_EQ(displays, 2);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    mef->OnDisplay = nullptr;
    frm->btMinimize->click();
    foundation::TMultiExpFitSettings result;
    mef->GetMefSettings(result);
    EXPECT_NEAR(result.a, 0.02, 1e-3);
    EXPECT_NEAR(result.k[0], 1, 1e-3);
    frm->grab().save(QString::fromStdString(ShotPath("h49-multiexp-fit-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-multiexp-fit-graph.png")));
    frm->close();
    QApplication::processEvents();
}

} // namespace lu::app::test
