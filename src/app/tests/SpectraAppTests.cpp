// The spectral tools of the analysis window on a trace recorded on the simulated instrument: Fourier
// Transform adds the DFT graph to the graph window; Filter "Low pass" shows its progress, stops on Stop and
// writes its "_filter" file; a file without time is refused.
#include "AppFixture.h"
#include "analysis/ResultsText.h"

#include <cerrno>
#include <cstring>
#include "UserActions.h"
#include "analysis/AnalysisSession.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <sstream>

#include "analysis/AnalysisTools.h"
#include "analysis/FourierTool.h"
#include "analysis/ResultFiles.h"
#include "datafiles/DataModule.h"
#include "analysis/ui/FilterToolPage.h"
#include "analysis/ui/FourierToolPage.h"
#include "analysis/ui/NoiseAnalysisPage.h"
#include "analysis/tests/NoiseTestFile.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFolders.h"
#include "graphs/windows/AxisRules.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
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
        ShowFileWithAxes("", path, x, y);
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
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFourier));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    UserClick(frm->btCalculate);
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
    UserClick(frm->btCalculate);
    EXPECT_EQ(window->GraphCount(), 2);
    Boxes.Clear();

    // Filter "Low pass" at ten times the transform's frequency step: Stop ends it without a file.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFilter));
    auto* page = dynamic_cast<analysis::TFilterToolPage*>(frm->Page(foundation::kToolFilter));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(frm->btStop->isVisible());
    UserPickRow(page->cmboMethod_FIL, 2);
    UserPickRow(page->cUnit_Fc_FIL, 2); // Hz
    UserType(page->neFc_FIL, QString::number(10 / duration, 'f', 3));
    window->GetGraph(1)->Traces()->SelectTrace(trace);
    QTimer::singleShot(0, frm, [frm] { UserClick(frm->btStop); });
    UserClick(frm->btCalculate);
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
    UserClick(frm->btCalculate);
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

// Fourier Transform of a current against Ewe swept up and part of the way back: the question about the
// irregular Ewe intervals gives their average and deviation as the program writes potentials (a number and
// a unit, the prefix stepping down only while 3 decimals miss the value by more than 1 %) and the share of
// the average as a plain percentage; No ends the calculation.
TEST_F(SpectraApp, FourierAsksAboutIrregularIntervalsInTheirOwnUnit) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Ewe from 0 to 0.2 V by 10 mV steps and back to 0.06 V: 34 intervals, 20 of +10 mV and 14 of -10 mV,
    // whose average is 60 mV / 34 = 1.765 mV and sample deviation 9.991 mV (566.161 % of the average).
    Tmp.WriteFile("data/sweep.kxr", graphs::test::DataFileBytes({4, 6, 11}, 35, 6, [](int var, int i) {
                      const double ewe = i <= 20 ? 0.01 * i : 0.2 - 0.01 * (i - 20);
                      return var == 4 ? 0.1 * i : var == 6 ? ewe : 1e-3 * ewe * ewe;
                  }));
    graphs::TChartTrace* trace = ShowAgainst(Tmp.Root() + "data/sweep.kxr", 6, 11);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFourier));
    Boxes.Answer({platform::IDNO});
    UserClick(analysis::AnalysisWindow()->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "Warning : Ewe intervals are not regular :\r\n"
                                     " . average = 1.765 mV\r\n"
                                     " . standard deviation = 0.010 V = 566.161 % of the average\r\n\r\n"
                                     "Perform the analysis ?");
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/sweep_dft.kxp"));
    analysis::AnalysisWindow()->close();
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
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFilter));
    UserClick(analysis::AnalysisWindow()->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "Input file must have time variable to be filtered !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Filter error");
    analysis::AnalysisWindow()->close();
}

TEST_F(SpectraApp, NoiseAnalysisRunsCycleByCycleOnMeasuredPointsOnly) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // A ZRA record without its mode variable is refused.
    Tmp.WriteFile("data/zra.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 18, [](int var, int i) {
                      return var == 4 ? 0.1 * i : var == 6 ? 0.01 * std::sin(i) : 1e-3 * std::cos(i);
                  }));
    graphs::TChartTrace* zra = ShowAgainst(Tmp.Root() + "data/zra.kxr", 4, 6);
    ASSERT_NE(zra, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolENA));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "Do not find mode variable into input file !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Electrochemical Noise Analysis error");
    Boxes.Clear();

    const std::string noisy = Tmp.Root() + "data/noise.kxp";
    // Two cycles (numbered 1 and 3) of measured points among others.
    ASSERT_TRUE(analysis::WriteTitledResultFile(noisy, analysis::test::kNoiseRecordVars, {},
                                                analysis::test::NoiseRecordColumns()));
    graphs::TChartTrace* trace = ShowAgainst(noisy, 4, 6);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(noisy);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolENA));
    auto* method = Find<QComboBox>(frm, "cmboMethod_ENA");
    auto* cycles = Find<QComboBox>(frm, "cbCycleSel_ENA");
    bool cyclesCaption = false; // "Select" [current|all] "cycle(s)"
    for (const QLabel* label : cycles->parentWidget()->findChildren<QLabel*>())
        cyclesCaption = cyclesCaption || label->text() == "cycle(s)";
    EXPECT_TRUE(cyclesCaption);
    UserPickRow(method, 1); // "PSD with DFT"
    UserPickRow(cycles, 1); // all cycles
    Boxes.Answer({platform::IDYES});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u)
        << "asked once over the cycles" << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text.rfind("Warning : time intervals are not regular :", 0), 0u);
    Boxes.Clear();
    EXPECT_EQ(Find<QLabel>(frm, "lbCycleNum_ENA")->text(), "3");
    EXPECT_EQ(Find<QLabel>(frm, "lbNbPts_ENA")->text(), "21") << "the measured points the last cycle used";
    EXPECT_EQ(window->GraphCount(), 3) << "the spectrum and the per-cycle results";
    foundation::TFileVarRec header;
    foundation::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(Tmp.Root() + "data/noise_ena_res.kxp", header, rec));
    EXPECT_EQ(header.NbPoints, 2);
    ASSERT_TRUE(datafiles::OpenFileData(Tmp.Root() + "data/noise_ena_psd.kxp", header, rec));
    EXPECT_EQ(header.NbPoints, 10 + 10) << "half of each cycle's transform (20 points each)";
    std::ifstream fit(Tmp.Root() + "data/noise.fit", std::ios::binary);
    std::stringstream text;
    text << fit.rdbuf();
    size_t blocks = 0;
    for (size_t at = text.str().find("=== Electrochemical Noise Analysis ("); at != std::string::npos;
         at = text.str().find("=== Electrochemical Noise Analysis (", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 2u);
    // The main graph shows Ewe and the current of the file against time on stacked axes, both at the last
    // cycle; the spectra show that cycle too, the per-cycle results every cycle.
    graphs::TTeeGraph* main = window->GetGraph(1);
    auto shows = [](graphs::TTeeGraph* g, const std::string& file, int x, int y, int cycle) {
        for (int i = 0; i < g->TraceCount(); ++i) {
            const graphs::TChartTrace* t = g->Traces()->At(i);
            const graphs::TTraceParams info = t->GetInfo();
            if (t->ModelTrace().DataFileName() == file && info.XVar == x && info.YVar == y)
                return cycle < 0 ? info.HLightSel == 0 : info.HLightSel == 2 && info.HLightNum == cycle;
        }
        return false;
    };
    EXPECT_TRUE(shows(main, noisy, 4, 6, 3));
    EXPECT_TRUE(shows(main, noisy, 4, 8, 3)) << "the current added beside Ewe";
    graphs::TTraceValueDynArray cyclePoints;
    bool contiguous = false;
    ASSERT_TRUE(trace->ModelTrace().GetAnalysisPoints(true, cyclePoints, contiguous, true));
    ASSERT_EQ(cyclePoints.size(), 30u) << "the points of the cycle shown";
    EXPECT_EQ(cyclePoints.front().DataIndex, 30);
    EXPECT_TRUE(graphs::HasStackedYAxes(main->Controler()->Current()));
    const std::string psd = Tmp.Root() + "data/noise_ena_psd.kxp";
    EXPECT_TRUE(shows(window->GetGraph(2), psd, 32, 33, 3));
    EXPECT_TRUE(shows(window->GetGraph(2), psd, 32, 34, 3));
    EXPECT_TRUE(graphs::HasStackedYAxes(window->GetGraph(2)->Controler()->Current()));
    EXPECT_TRUE(shows(window->GetGraph(3), Tmp.Root() + "data/noise_ena_res.kxp", 24, 138, -1));
    frm->grab().save(QString::fromStdString(ShotPath("h55-noise-page.png")));
    main->DataChart2D()->toPixmap(720, 420).save(
        QString::fromStdString(ShotPath("h55-noise-all-cycles.png")));
    window->GetGraph(2)->DataChart2D()->toPixmap(640, 360).save(
        QString::fromStdString(ShotPath("h55-noise-psd.png")));

    // The current cycle: 10 measured points among the marked ones are refused, 11 analysed.
    UserPickRow(cycles, 0);
    UserPickRow(method, 0);
    window->GetGraph(1)->Traces()->SelectTrace(trace);
    ASSERT_TRUE(trace->ModelTrace().SelectDataRange(30, 43));
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "The number of selected points must be greater then 10 !");
    Boxes.Clear();
    ASSERT_TRUE(trace->ModelTrace().SelectDataRange(30, 44));
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Shown().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Find<QLabel>(frm, "lbNbPts_ENA")->text(), "11") << "the measured points used";
    EXPECT_NE(Find<QLabel>(frm, "lbRn_ENA")->text().toStdString().find(" Ohm"), std::string::npos);
    EXPECT_EQ(window->GraphCount(), 1) << "no spectrum, no per-cycle results";
    // The analysed range is marked on the current trace as well.
    graphs::TChartTrace* current = nullptr;
    for (int i = 0; i < main->TraceCount(); ++i)
        if (main->Traces()->At(i)->GetInfo().YVar == 8) current = main->Traces()->At(i);
    ASSERT_NE(current, nullptr);
    std::vector<int32_t> marked;
    current->ModelTrace().GetSelectedDataIndices(marked);
    ASSERT_EQ(marked.size(), 15u);
    EXPECT_EQ(marked.front(), 30);
    EXPECT_EQ(marked.back(), 44);
    frm->close();
}

// A noise record 100 hours into a run, sampled every 0.1 s, is analysed as the same record at its start:
// its times are regular (no question), its spectra and deviations the same, its trend file at its times.
TEST_F(SpectraApp, NoiseAnalysisOfARecordDaysIntoARunSeesItsRegularTimes) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto record = [&](const std::string& name, double t0) {
        std::vector<std::vector<double>> cols(4);
        for (int i = 0; i < 400; ++i) {
            cols[0].push_back(6); // measured
            cols[1].push_back(t0 + 0.1 * i);
            cols[2].push_back(-0.2 + 0.001 * std::sin(1.3 * i) + 1e-5 * i);
            cols[3].push_back(0.01 + 4e-5 * std::cos(0.7 * i));
        }
        const std::string file = Tmp.Root() + "data/" + name;
        EXPECT_TRUE(analysis::WriteTitledResultFile(file, {1, 4, 6, 8}, {}, cols));
        return file;
    };
    std::vector<std::string> sigmas;
    for (const double t0 : {0.0, 3.6e5}) {
        const std::string file = record(t0 == 0 ? "early.kxp" : "late.kxp", t0);
        ASSERT_NE(ShowAgainst(file, 4, 6), nullptr) << ::testing::PrintToString(Boxes.Texts());
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolENA));
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        UserPickRow(Find<QComboBox>(frm, "cmboEweTimeDeriveCorr_ENA"), 1); // "Linear Fit"
        UserPickRow(Find<QComboBox>(frm, "cbCycleSel_ENA"), 0);            // current cycle
        UserPickRow(Find<QComboBox>(frm, "cmboMethod_ENA"), 1);            // "PSD with DFT"
        UserClick(frm->btCalculate);
        EXPECT_TRUE(Boxes.Shown().empty()) << t0 << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        sigmas.push_back(Find<QLabel>(frm, "lbStdDevEwe_ENA")->text().toStdString() + " " +
                         Find<QLabel>(frm, "lbStdDevI_ENA")->text().toStdString() + " " +
                         Find<QLabel>(frm, "lbRn_ENA")->text().toStdString());
        // Rn of some 25 kOhm, its digits grouped as every result of the window.
        EXPECT_TRUE(
            QRegularExpression("^\\d\\d \\d{3} Ohm$").match(Find<QLabel>(frm, "lbRn_ENA")->text()).hasMatch())
            << sigmas.back();
        foundation::TFileVarRec header;
        foundation::TDataFileRec rec;
        ASSERT_TRUE(datafiles::OpenFileData(
            Tmp.Root() + "data/" + (t0 == 0 ? "early" : "late") + "_ena_fit.kxp", header, rec));
        ASSERT_EQ(header.NbPoints, 400);
        double first = 0, last = 0;
        ASSERT_TRUE(datafiles::GetPointValue(0, 1, header, rec, first));
        ASSERT_TRUE(datafiles::GetPointValue(399, 1, header, rec, last));
        EXPECT_NEAR(first, t0, 1e-3);
        EXPECT_NEAR(last, t0 + 39.9, 1e-3);
        frm->close();
    }
    EXPECT_EQ(sigmas[0], sigmas[1]);
}

// A record 100 hours into a run, sampled every 0.1 s, has the spectrum of the same record at its start: its
// times are regular (no question), its sampling and moduli the same; a Hann window makes the weights depend
// on the times too.
TEST_F(SpectraApp, FourierOfARecordDaysIntoARunSeesItsRegularTimes) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    std::vector<std::vector<double>> moduli;
    std::vector<std::string> sampling;
    for (const double t0 : {0.0, 3.6e5}) {
        std::vector<std::vector<double>> cols(2);
        for (int i = 0; i < 400; ++i) {
            cols[0].push_back(t0 + 0.1 * i);
            cols[1].push_back(0.01 * std::sin(2 * std::numbers::pi * 1.25 * 0.1 * i) +
                              0.003 * std::cos(0.9 * i));
        }
        const std::string stem = Tmp.Root() + "data/" + (t0 == 0 ? "early" : "late");
        ASSERT_TRUE(analysis::WriteTitledResultFile(stem + ".kxp", {4, 6}, {}, cols));
        ASSERT_NE(ShowAgainst(stem + ".kxp", 4, 6), nullptr) << ::testing::PrintToString(Boxes.Texts());
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFourier));
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        UserPickRow(Find<QComboBox>(frm, "cmboApoWin_FOUR"), 2); // "Hann"
        UserClick(frm->btCalculate);
        EXPECT_TRUE(Boxes.Shown().empty()) << t0 << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        sampling.push_back(Find<QLabel>(frm, "lSampling_FOUR")->text().toStdString());
        foundation::TFileVarRec header;
        foundation::TDataFileRec rec;
        ASSERT_TRUE(datafiles::OpenFileData(stem + "_dft.kxp", header, rec));
        ASSERT_EQ(header.NbPoints, 200);
        std::vector<double> m(200);
        for (int32_t i = 0; i < 200; ++i)
            ASSERT_TRUE(datafiles::GetPointValue(i, 3, header, rec, m[static_cast<size_t>(i)]));
        moduli.push_back(m);
        frm->close();
    }
    EXPECT_EQ(sampling[0], sampling[1]);
    EXPECT_EQ(sampling[0], "0.1 s");
    for (size_t i = 0; i < moduli[0].size(); ++i)
        EXPECT_NEAR(moduli[1][i], moduli[0][i], 1e-6) << i;
}

// Cycle by cycle, the noise analysis saves each cycle's results: when they cannot be written (a folder
// holds the results file's name), the user is told once and every cycle is still analysed.
TEST_F(SpectraApp, NoiseAnalysisTellsOnceThatItsResultsCannotBeSaved) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data/unsaved.fit");
    std::vector<std::vector<double>> cols(5);
    for (int i = 0; i < 60; ++i) {
        cols[0].push_back(6); // measured
        cols[1].push_back(0.1 * i);
        cols[2].push_back(-0.2 + 0.001 * std::sin(1.3 * i));
        cols[3].push_back(0.01 + 1e-4 * std::cos(0.7 * i));
        cols[4].push_back(i < 30 ? 1 : 2);
    }
    const std::string file = Tmp.Root() + "data/unsaved.kxp";
    ASSERT_TRUE(analysis::WriteTitledResultFile(file, {1, 4, 6, 8, 24}, {}, cols));
    ASSERT_NE(ShowAgainst(file, 4, 6), nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolENA));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPickRow(Find<QComboBox>(frm, "cmboMethod_ENA"), 0); // "Standard Deviation"
    UserPickRow(Find<QComboBox>(frm, "cbCycleSel_ENA"), 1); // all cycles
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text,
              analysis::FitResultsSaveFailure(Tmp.Root() + "data/unsaved.fit", std::strerror(EISDIR)));
    Boxes.Clear();
    EXPECT_EQ(Find<QLabel>(frm, "lbCycleNum_ENA")->text(), "2");
    frm->close();
}

TEST_F(SpectraApp, CaspFitOfTheSimulatedFileGivesBackTheCorrosionParameters) {
    Start();
    ShowMainWindow();
    // The Corr. Sim "CASP" output with its defaults and no noise: Ecorr 120 mV, E0 10 mV, fs 1 Hz, Icorr 34
    // uA, beta a 80 mV, beta c 190 mV, 1000 points.
    const std::string dataDir = foundation::GetDataDir();
    std::filesystem::create_directories(dataDir);
    std::vector<std::vector<double>> cols(3);
    for (int i = 0; i < 1000; ++i) {
        const double t = 0.01 * i, eta = 0.010 * std::sin(2 * std::numbers::pi * t);
        cols[0].push_back(t);
        cols[1].push_back(0.034 * (std::pow(10, eta / 0.080) - std::pow(10, -eta / 0.190)));
        cols[2].push_back(0.120 + eta);
    }
    const std::string sim = dataDir + "CorrSim.kxr";
    ASSERT_TRUE(analysis::WriteTitledResultFile(sim, {4, 8, 6}, {}, cols));
    graphs::TChartTrace* trace = ShowAgainst(sim, 4, 6);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(sim);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolHarmonics));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* autoDetect = Find<QCheckBox>(frm, "cbAutoDetect_HAR");
    auto* fs = Find<QDoubleSpinBox>(frm, "nefs_HAR");
    auto* va = Find<QDoubleSpinBox>(frm, "neE0_HAR");
    // Cancel to the representation question ends quietly.
    Boxes.Answer({platform::IDCANCEL});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "Change to I vs. t representation ?");
    EXPECT_EQ(Find<QLabel>(frm, "lIcorr_HAR")->text(), "xxxx");
    Boxes.Clear();

    UserTick(autoDetect);
    Boxes.Answer({platform::IDOK});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    EXPECT_EQ(trace->GetInfo().YVar, 8) << "I vs. t";
    EXPECT_DOUBLE_EQ(va->value(), 10);
    EXPECT_DOUBLE_EQ(fs->value(), 1);
    auto number = [&](const char* name) { return std::stod(Find<QLabel>(frm, name)->text().toStdString()); };
    EXPECT_NEAR(number("lIcorr_HAR"), 34, 0.005 * 34);
    EXPECT_NEAR(number("lbetaa_HAR"), 80, 0.01 * 80);
    EXPECT_NEAR(number("lbetac_HAR"), 190, 0.02 * 190);
    EXPECT_NEAR(number("lError_HAR"), 0.83, 0.05);
    EXPECT_TRUE(Find<QLabel>(frm, "lIcorr_HAR")->styleSheet().isEmpty()) << "normal colour";
    EXPECT_EQ(window->GraphCount(), 2) << "the DFT graph";
    frm->grab().save(QString::fromStdString(ShotPath("h55-casp-page.png")));

    // A frequency of 0 entered by hand.
    UserTick(autoDetect, false);
    UserType(fs, "0");
    window->GetGraph(1)->Traces()->SelectTrace(trace);
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Shown().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Shown()[0].Text, "Freq Max must be superior to Freq Min !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Harmonic analysis error");
    frm->close();
}

// The Fourier tool's "Nb Points" is a count of at least 10: 3 typed in it is taken as 10, shown so, used by
// the transform and kept in the settings.
TEST_F(SpectraApp, FourierNbPointsIsACountOfAtLeastTen) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/wave.kxr", graphs::test::DataFileBytes({4, 6}, 64, 6, [](int var, int i) {
                      return var == 4 ? i : 0.1 * std::sin(0.5 * i);
                  }));
    ASSERT_NE(ShowAgainst(Tmp.Root() + "data/wave.kxr", 4, 6), nullptr)
        << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFourier));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<analysis::TFourierToolPage*>(frm->Page(foundation::kToolFourier));
    ASSERT_NE(page, nullptr);
    UserTick(page->cbFreqAuto_FOUR, false);
    auto type = [](QAbstractSpinBox* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    type(page->neFreqMin_FOUR, "0.01");
    type(page->neFreqMax_FOUR, "0.4");
    type(page->neNbFreq_FOUR, "3");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    foundation::TFileVarRec header;
    foundation::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(Tmp.Root() + "data/wave_dft.kxp", header, rec));
    EXPECT_EQ(header.NbPoints, 10);
    EXPECT_EQ(page->neNbFreq_FOUR->text(), "10");
    EXPECT_EQ(Program->AnalysisSession().Settings.Fourier.NbFreq, 10);
    frm->close();
}

// Started from the current trace, the noise analysis draws each removed trend as the data trace it fits:
// on that trace's axis, with its look.
TEST_F(SpectraApp, NoiseTrendsTakeTheLookOfTheTraceTheyFit) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string noisy = Tmp.Root() + "data/trends.kxp";
    ASSERT_TRUE(analysis::WriteTitledResultFile(noisy, analysis::test::kNoiseRecordVars, {},
                                                analysis::test::NoiseRecordColumns()));
    graphs::TChartTrace* current = ShowAgainst(noisy, 4, 8);
    ASSERT_NE(current, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(noisy);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolENA));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPickRow(Find<QComboBox>(frm, "cmboEweTimeDeriveCorr_ENA"), 1); // "Linear Fit"
    UserPickRow(Find<QComboBox>(frm, "cmboITimeDeriveCorr_ENA"), 1);
    UserPickRow(Find<QComboBox>(frm, "cbCycleSel_ENA"), 0);
    UserPickRow(Find<QComboBox>(frm, "cmboMethod_ENA"), 0);
    ASSERT_TRUE(current->ModelTrace().SelectDataRange(30, 44));
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Shown().empty()) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* main = window->GetGraph(1);
    const std::string fit = Tmp.Root() + "data/trends_ena_fit.kxp";
    auto traceOf = [&](const std::string& file, int y) -> graphs::TChartTrace* {
        for (int i = 0; i < main->TraceCount(); ++i) {
            graphs::TChartTrace* t = main->Traces()->At(i);
            if (t->ModelTrace().DataFileName() == file && t->GetInfo().YVar == y) return t;
        }
        return nullptr;
    };
    for (int y : {6, 8}) {
        graphs::TChartTrace* data = traceOf(noisy, y);
        graphs::TChartTrace* trend = traceOf(fit, y);
        ASSERT_NE(data, nullptr) << y;
        ASSERT_NE(trend, nullptr) << y;
        EXPECT_EQ(trend->GetInfo().Y2Axis, data->GetInfo().Y2Axis) << y;
        EXPECT_TRUE(trend->GetLineStyle() == data->GetLineStyle()) << y;
    }
    EXPECT_NE(traceOf(noisy, 6)->GetInfo().Y2Axis, traceOf(noisy, 8)->GetInfo().Y2Axis);
    main->DataChart2D()->toPixmap(720, 420).save(QString::fromStdString(ShotPath("noise-trends.png")));
    frm->close();
}

} // namespace
} // namespace lu::app::test
