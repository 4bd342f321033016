// The impedance pages of the analysis window in the assembled program: a Z Fit of an impedance file shown
// in a Nyquist plot, its curve over the data and its chi-square, and a Z Sim written to "Zsim.kxr".
#include "AppFixture.h"
#include "ItemViewPixels.h"
#include "UserActions.h"
#include "analysis/ToolSupport.h"
#include "analysis/AnalysisSession.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "platform/ui/QtText.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/AnalysisTargets.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"
#include "simulation/SimulationSession.h"
#include "simulation/SimulationServices.h"
#include "simulation/ui/EditZModelWin.h"
#include "simulation/ui/PseudoCapaWin.h"
#include "simulation/ZFit.h"
#include "simulation/ui/ZFitPage.h"
#include "simulation/ui/ZSimPage.h"
#include "numerics/VrRandom.h"
#include "platform/Files.h"
#include "platform/NamedMutex.h"
#include "OtherProcess.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::app::test {
namespace {

constexpr int kEisPoints = 43;
constexpr int16_t kEisExpCode = 29; // an impedance technique

// The cell's impedance: 20 Ohm in series with 20 uF parallel to 150 Ohm and a Warburg element of 40.
std::complex<double> EisCellImpedance(double f) {
    const double w = 2 * 3.14159265358979323846 * f;
    const std::complex<double> j(0, 1);
    const std::complex<double> warburg = 40.0 * (1.0 - j) / std::sqrt(w);
    return 20.0 + 1.0 / (j * w * 2e-5 + 1.0 / (150.0 + warburg));
}

double EisFrequency(int i) {
    return static_cast<double>(static_cast<float>(1e5 * std::pow(10.0, -i / 6.0)));
}

// 10 frequencies a decade from `from` down, as 32-bit values.
double DecadeFrequency(double from, int i) {
    return static_cast<double>(static_cast<float>(from * std::pow(10.0, -i / 10.0)));
}

// The impedance `exact` (at angular frequency w) at `count` frequencies from `from` (DecadeFrequency), Re
// and Im each multiplied by 1 + noise (2u - 1), u from the program's generator seeded with `seed`.
std::vector<std::complex<double>> NoisySpectrum(const std::function<std::complex<double>(double)>& exact,
                                                double from, int count, double noise, uint32_t seed) {
    numerics::TRandomGenerator rng(seed);
    std::vector<std::complex<double>> z;
    for (int i = 0; i < count; ++i) {
        const std::complex<double> value = exact(2 * 3.14159265358979323846 * DecadeFrequency(from, i));
        const double re = value.real() * (1 + noise * (2 * rng.Next() - 1));
        const double im = value.imag() * (1 + noise * (2 * rng.Next() - 1));
        z.emplace_back(re, im);
    }
    return z;
}

class ImpedanceApp : public AppTest {
protected:
    // A graph window showing y against x of data/eis.kxr (-Im(Z) against Re(Z) unless told), its trace
    // selected.
    graphs::TChartTrace* ShowEis(int x = 37, int y = 38) {
        return ShowSpectrum(
            "eis.kxr", kEisPoints, EisFrequency, [](int i) { return EisCellImpedance(EisFrequency(i)); }, x,
            y);
    }

    // Minimize refused with the one box `box`: the page ready again and data/<name> still `bytes`.
    void ExpectMinimizeRefused(analysis::TTeeAnalysisFrm* frm, const std::string& box,
                               const std::string& name, const std::string& bytes) {
        UserClick(frm->btMinimize);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{box});
        Boxes.Clear();
        EXPECT_EQ(frm->btMinimize->text(), "&Minimize");
        EXPECT_EQ(Tmp.ReadFile("data/" + name), bytes);
    }

    // A graph window showing y against x (-Im(Z) against Re(Z) unless told) of data/<name>, an impedance
    // file of `count` points at frequency(i) with the impedance z(i), no number where noNumber(variable, i)
    // says so; its trace selected (null when none shows).
    graphs::TChartTrace* ShowSpectrum(const std::string& name, int count,
                                      const std::function<double(int)>& frequency,
                                      const std::function<std::complex<double>(int)>& impedance, int x = 37,
                                      int y = 38, const std::function<bool(int, int)>& noNumber = {}) {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/" + name, graphs::test::DataFileBytes(
                                          {32, 37, 38, 36, 35}, count, kEisExpCode, [&](int var, int i) {
                                              const std::complex<double> z = impedance(i);
                                              if (noNumber && noNumber(var, i))
                                                  return std::numeric_limits<double>::quiet_NaN();
                                              switch (var) {
                                              case 32:
                                                  return frequency(i);
                                              case 37:
                                                  return z.real();
                                              case 38:
                                                  return -z.imag();
                                              case 36:
                                                  return std::abs(z);
                                              default:
                                                  return std::arg(z) * 180 / 3.14159265358979323846;
                                              }
                                          }));
        ShowFileWithAxes(Tmp.Root() + "data/", name, x, y);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(0);
        g->Traces()->SelectTrace(trace);
        return trace;
    }

    // The spectrum (at DecadeFrequency(from, i)) shown from data/<name> and the Z Fit page opened on it,
    // Levenberg-Marquardt picked as its method: the page (null when it does not show).
    simulation::TZFitPage* ZFitLevMarOn(const std::string& name,
                                        const std::vector<std::complex<double>>& spectrum, double from) {
        if (!ShowSpectrum(
                name, static_cast<int>(spectrum.size()), [from](int i) { return DecadeFrequency(from, i); },
                [&spectrum](int i) { return spectrum[static_cast<size_t>(i)]; }))
            return nullptr;
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), 10)) return nullptr;
        auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
        if (page) UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
        return page;
    }

    // The Z Fit page opened on the trace shown, `method` picked: the page (null when it does not show).
    simulation::TZFitPage* OpenZFit(const char* method) {
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), 10)) return nullptr;
        auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
        if (page) UserPick(page->cMethod_ZF, method);
        return page;
    }

    // data/cycles.kxr, the cell's spectrum at 25 frequencies in cycles 2 to 5 (the cycle's impedance
    // 1 + 0.1 cycle times the cell's, <Ewe> 0.1 cycle, <I> the cycle), shown as -Im(Z) against Re(Z): its
    // graph (null when it does not show), its trace selected.
    static constexpr int kPerCycle = 25, kCycles = 4;
    graphs::TTeeGraph* ShowCycles() {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/cycles.kxr",
                      graphs::test::DataFileBytes(
                          {32, 37, 38, 24, 77, 76}, kPerCycle * kCycles, kEisExpCode, [](int var, int i) {
                              const int cycle = 2 + i / kPerCycle;
                              const double f = EisFrequency(i % kPerCycle);
                              const std::complex<double> z = EisCellImpedance(f) * (1 + 0.1 * cycle);
                              switch (var) {
                              case 32:
                                  return f;
                              case 37:
                                  return z.real();
                              case 38:
                                  return -z.imag();
                              case 24:
                                  return static_cast<double>(cycle);
                              case 77:
                                  return 0.1 * cycle;
                              default:
                                  return 1.0 * cycle;
                              }
                          }));
        ShowFileWithAxes(Tmp.Root() + "data/", "cycles.kxr", 37, 38);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        g->Traces()->SelectTrace(g->Traces()->At(0));
        return g;
    }

    // data/cycles.kxr shown (ShowCycles) and the Z Fit page opened on it with the cell's circuit at the
    // cell's values: the page (null when it does not show).
    simulation::TZFitPage* ZFitOnCyclesAtTheCellsValues() {
        if (!ShowCycles() || !analysis::ShowAnalysis(Program->AnalysisSession(), 10)) return nullptr;
        auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
        if (!page) return nullptr;
        UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
        const char* values[4] = {"20", "2e-5", "150", "40"};
        for (int row = 1; row <= 4; ++row)
            page->GridParam_ZF->SetCellText(row, 3, values[row - 1]);
        return page;
    }

    // data/eis.kxr shown and the Z Fit page opened on it: the page (null when it does not show).
    simulation::TZFitPage* ZFitOnEis() {
        if (!ShowEis() || !analysis::ShowAnalysis(Program->AnalysisSession(), 10)) return nullptr;
        return dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
    }
};

void SetGridValue(analysis::TParameterGrid* grid, const char* label, const char* value, int column) {
    for (int row = 1; row < grid->rowCount(); ++row)
        if (grid->CellText(row, 0) == label) {
            UserTypeInCell(grid, grid->model()->index(row, column), QString::fromLatin1(value));
            return;
        }
    ADD_FAILURE() << label;
}

// A circuit of more values than the Simplex takes typed into the page: one arc R1+C2/R2 ticked and twelve
// arcs of 1 uF and 1 nOhm held, 27 values.
void TypeTwelveHeldArcs(simulation::TZFitPage* page) {
    std::string circuit = "R1+C2/R2";
    for (int k = 3; k <= 14; ++k)
        circuit += "+C" + std::to_string(k) + "/R" + std::to_string(k);
    UserType(page->cModel_ZF->lineEdit(), circuit.c_str());
    for (int k = 3; k <= 14; ++k)
        for (const char* kind : {"C", "R"}) {
            const std::string label = kind + std::to_string(k);
            SetGridValue(page->GridParam_ZF, label.c_str(), *kind == 'C' ? "1e-6" : "1e-9", 3);
            SetGridValue(page->GridParam_ZF, label.c_str(), "0", 1);
        }
}

TEST_F(ImpedanceApp, ZFitOverlaysTheCircuitOnTheNyquistPlotAndZSimWritesZsim) {
    Start();
    ShowMainWindow();
    graphs::TChartTrace* trace = ShowEis();
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();

    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cModel_ZF->count(), 135);
    const int randles = page->cModel_ZF->findText("R1+C2/(R2+W2)");
    ASSERT_GE(randles, 0);
    UserPickRow(page->cModel_ZF, randles);
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    EXPECT_EQ(grid->rowCount(), 12);
    EXPECT_EQ(grid->CellText(2, 0), "C2");
    EXPECT_EQ(grid->CellText(2, 2), "+/-");
    SetGridValue(grid, "R1", "20", 3);
    SetGridValue(grid, "C2", "2e-5", 3);
    SetGridValue(grid, "R2", "1 50", 3); // blanks are removed
    SetGridValue(grid, "s2", "40", 3);

    UserClick(page->Button1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string result = Tmp.Root() + "data/eis_zfit.kxp";
    ASSERT_TRUE(std::filesystem::exists(result));
    ASSERT_EQ(g->TraceCount(), 2) << "the circuit's curve over the data";
    EXPECT_EQ(g->Traces()->At(1)->GetInfo().XVar, 37);
    EXPECT_EQ(g->Traces()->At(1)->GetInfo().YVar, 38);
    EXPECT_EQ(page->Selection.NbPts->text(), QString::number(kEisPoints));
    bool ok = false;
    const double weighted = page->lChi2_ZF->text().toDouble(&ok);
    ASSERT_TRUE(ok) << page->lChi2_ZF->text().toStdString();
    EXPECT_LT(weighted, 1e-8) << "the data are the circuit's own values";
    UserPickRow(page->cChi2Weight_ZF, 0);
    EXPECT_NE(page->lChi2_ZF->text(), "xxxx") << "the other sum shows at once";
    UserPickRow(page->cChi2Weight_ZF, 1);
    EXPECT_TRUE(frm->btSave->isEnabled());
    lu::test::Pump(200);
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("app-zfit-graph.png")));
    frm->grab().save(QString::fromStdString(ShotPath("app-zfit-page.png")));

    // A circuit with a wrong value: a visible distance, and the weight-1 sum is larger than the relative one.
    SetGridValue(grid, "R2", "300", 3);
    UserClick(page->Button1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(g->TraceCount(), 2) << "the result trace is reloaded, not added again";
    EXPECT_GT(page->ChiSquares.Chi2, page->ChiSquares.Chi2Weighted);
    EXPECT_GT(page->ChiSquares.Chi2Weighted, 1e-3);
    lu::test::Pump(200);
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("app-zfit-graph-apart.png")));

    // The stop value takes a number: a comma becomes the decimal separator, a letter beeps.
    UserPickRow(page->cmboStopIterOption_ZF, 0);
    const int beeps = Boxes.Beeps();
    UserType(page->tStopIter_ZF, "1,5x");
    EXPECT_EQ(page->tStopIter_ZF->text(), QString("1") + QChar(foundation::DecimalSeparator()) + "5");
    EXPECT_EQ(Boxes.Beeps(), beeps + 1);

    UserType(page->cModel_ZF, "R1++C2");
    UserClick(page->Button1);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{" Z Fit error : circuit definition error : empty circuit !"});
    Boxes.Clear();

    // Z Sim over seven decades, ten points a decade: 71 points into the data folder's Zsim.kxr.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 11));
    auto* sim = dynamic_cast<simulation::TZSimPage*>(frm->Page(11));
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->cModel_ZS->currentIndex(), randles) << "the circuit follows from Z Fit";
    sim->cModel_ZSClick();
    UserTypeNumber(sim->n_fi_ZS, "100");
    UserPickRow(sim->c_unit_fi_ZS, 1); // kHz
    UserTypeNumber(sim->n_ff_ZS, "10");
    UserPickRow(sim->c_unit_ff_ZS, 3); // mHz
    UserTypeNumber(sim->n_N_ZS, "10");
    UserPickRow(sim->cb_N_opt_ZS, 0);
    const std::string zsim = foundation::GetDataDir() + "Zsim.kxr";
    std::filesystem::remove(zsim);
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(zsim, header, rec));
    EXPECT_EQ(header.NbPoints, 71);
    EXPECT_TRUE(g->ContainsFile(zsim));
    lu::test::Pump(200);
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("app-zsim-graph.png")));
    frm->grab().save(QString::fromStdString(ShotPath("app-zsim-page.png")));

    Boxes.Answer({platform::IDOK});
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + zsim + " ?"});
    Boxes.Clear();
    UserTypeNumber(sim->n_ff_ZS, "0");
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{" Z Sim error : cannot build the frequencies list !"});
    Boxes.Clear();
    // A mistyped point count: the edit keeps to the most points a list holds, and per decade the count
    // over the decades is refused with its reason.
    UserTypeNumber(sim->n_ff_ZS, "10");
    UserTypeNumber(sim->n_N_ZS, "3000000000");
    EXPECT_EQ(sim->n_N_ZS->Value(), analysis::kMaxFrequencyPoints);
    UserTypeNumber(sim->n_N_ZS, "20000");
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{" Z Sim error : too many frequencies (140001), at most 100000 !"});
    Boxes.Clear();
    frm->close();
    QApplication::processEvents();
}

TEST_F(ImpedanceApp, AZFitOnABodePlotAlsoShowsTheResultForTheTwinTrace) {
    Start();
    ShowMainWindow();
    graphs::TChartTrace* modulus = ShowEis(32, 36);
    ASSERT_NE(modulus, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/eis.kxr", 32, 35, true, false), nullptr);
    g->Traces()->SelectTrace(modulus);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cModel_ZF, "R1+C2/R2");
    UserClick(page->Button1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->TraceCount(), 4);
    EXPECT_EQ(g->Traces()->At(2)->GetInfo().YVar, 36);
    EXPECT_EQ(g->Traces()->At(3)->GetInfo().YVar, 35) << "the result for the phase trace of the same file";
    EXPECT_NE(page->lChi2_ZF->text(), "xxxx") << "the chi-square comes from the file's Re(Z) and -Im(Z)";

    // A file of |Z| and phase alone cannot be fitted: said so, nothing written.
    Tmp.WriteFile("data/bode.kxr",
                  graphs::test::DataFileBytes({32, 36, 35}, 5, kEisExpCode, [](int var, int i) {
                      return var == 32 ? EisFrequency(i) : var == 36 ? 100.0 : -10.0;
                  }));
    graphs::TChartTrace* bode = graphs::test::ShowFileTrace(g, Tmp.Root() + "data/bode.kxr", 32, 36);
    ASSERT_NE(bode, nullptr);
    g->Traces()->SelectTrace(bode);
    UserClick(page->Button1);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{" Z Fit error : the file has no Re(Z) and -Im(Z) !"});
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/bode_zfit.kxp"));
    Boxes.Clear();
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

TEST_F(ImpedanceApp, AZFitOnTheStacksImpedanceReadsTheStacksColumns) {
    Start();
    ShowMainWindow();
    // The stack's impedance is the cell's; the file's own Re(Z) and -Im(Z) are ten times larger.
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/stack.kxr", graphs::test::DataFileBytes(
                                        {32, 37, 38, 424, 425}, kEisPoints, kEisExpCode, [](int var, int i) {
                                            const std::complex<double> z = EisCellImpedance(EisFrequency(i));
                                            switch (var) {
                                            case 32:
                                                return EisFrequency(i);
                                            case 37:
                                                return 10 * z.real();
                                            case 38:
                                                return -10 * z.imag();
                                            case 424:
                                                return z.real();
                                            default:
                                                return -z.imag();
                                            }
                                        }));
    ShowFileWithAxes(Tmp.Root() + "data/", "stack.kxr", 424, 425);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
    SetGridValue(page->GridParam_ZF, "R1", "20", 3);
    SetGridValue(page->GridParam_ZF, "C2", "2e-5", 3);
    SetGridValue(page->GridParam_ZF, "R2", "150", 3);
    SetGridValue(page->GridParam_ZF, "s2", "40", 3);
    UserClick(page->Button1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    bool ok = false;
    EXPECT_LT(page->lChi2_ZF->text().toDouble(&ok), 1e-8) << page->lChi2_ZF->text().toStdString();
    EXPECT_TRUE(ok);
    ASSERT_EQ(g->TraceCount(), 2);
    const datafiles::TFileVarRec& result = g->Traces()->At(1)->ModelTrace().FileVariables;
    int column = 0;
    EXPECT_TRUE(datafiles::FindVarPosition(result, 424, column) &&
                datafiles::FindVarPosition(result, 425, column))
        << "the result holds the stack's columns";
    EXPECT_FALSE(datafiles::FindVarPosition(result, 37, column));
    Boxes.Clear();
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

TEST_F(ImpedanceApp, TheCircuitEditorAndThePseudoCapacitanceWindowOpenFromZFit) {
    Start();
    ShowMainWindow();
    graphs::TChartTrace* trace = ShowEis();
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cModel_ZF, "R1+Q2/R2");
    SetGridValue(page->GridParam_ZF, "R1", "20", 3);
    SetGridValue(page->GridParam_ZF, "Q2", "1e-5", 3);
    SetGridValue(page->GridParam_ZF, "a2", "0.9", 3);
    SetGridValue(page->GridParam_ZF, "R2", "100", 3);

    // The pseudo-capacitance window converts the page's circuit with the grid's values.
    QString converted;
    QTimer::singleShot(0, [&] {
        auto* win = dynamic_cast<simulation::TPseudoCapaWin*>(QApplication::activeModalWidget());
        ASSERT_NE(win, nullptr);
        converted = win->lEqCircuit0->text();
        lu::test::Pump(100);
        win->grab().save(QString::fromStdString(ShotPath("app-pseudocapa.png")));
        UserClick(win->bClose);
    });
    ASSERT_TRUE(analysis::AnalysisWindow()->btPseudoCapa->isVisible());
    UserClick(analysis::AnalysisWindow()->btPseudoCapa);
    EXPECT_EQ(converted, "R1+C2/R2");

    // The editor opens on the page's circuit; a circuit added there and OK come back to the page.
    QString opened;
    QTimer::singleShot(0, [&] {
        auto* win = dynamic_cast<simulation::TEditZModelWin*>(QApplication::activeModalWidget());
        ASSERT_NE(win, nullptr);
        opened = win->tModel->text();
        lu::test::Pump(100);
        win->grab().save(QString::fromStdString(ShotPath("app-circuit-editor.png")));
        win->SetCircuit("Q1/(R1+Q2/R2)");
        win->grab().save(QString::fromStdString(ShotPath("app-circuit-editor-equivalents.png")));
        UserType(win->tModel, "R1+Q5+L5");
        QTest::keyClick(win->tModel, Qt::Key_Delete); // the completed tail, if any, taken away
        UserClick(win->bAdd);
        UserClickItem(win->lbModel, win->lbModel->model()->index(win->lbModel->count() - 1, 0));
        // The user's own circuit is described too (its pane was blank): its elements, its impedance
        // and its Nyquist diagram.
        const QString described = win->lDesc->text();
        for (const char* part : {"R1+Q5+L5", "R1: resistor", "Q5: constant phase element", "L5: inductor"})
            EXPECT_TRUE(described.contains(QString::fromLatin1(part)))
                << part << " in " << described.toStdString();
        EXPECT_TRUE(win->lDesc->isVisible());
        EXPECT_TRUE(win->iTransfertFunc->isVisible() && !win->iTransfertFunc->pixmap().isNull());
        EXPECT_TRUE(win->iNyquist->isVisible() && !win->iNyquist->pixmap().isNull());
        win->grab().save(QString::fromStdString(ShotPath("app-circuit-editor-user.png")));
        UserClick(win->bOK);
    });
    UserClick(page->bEditModel_ZF);
    EXPECT_EQ(opened, "R1+Q2/R2");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Program->SimulationSession().UserCircuits, std::vector<std::string>{"R1+Q5+L5"});
    EXPECT_EQ(page->cModel_ZF->count(), 136);
    EXPECT_EQ(page->cModel_ZF->currentText(), "R1+Q5+L5");
    EXPECT_EQ(page->GridParam_ZF->CellText(4, 0), "L5");

    // A second calculation on other axes of the data: the result trace follows them.
    UserPick(page->cModel_ZF, "R1+C2/R2");
    UserClick(page->Button1);
    ASSERT_EQ(g->TraceCount(), 2);
    graphs::TTraceParams info = trace->GetInfo();
    info.XVar = 36;
    info.YVar = 35;
    trace->SetInfo(info);
    UserClick(page->Button1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->TraceCount(), 2);
    EXPECT_EQ(g->Traces()->At(1)->GetInfo().XVar, 36);
    EXPECT_EQ(g->Traces()->At(1)->GetInfo().YVar, 35);

    // Z Sim on a graph without trace that shows the Bode representation: the simulated file takes it.
    g->ClearTraces(true);
    g->RepresentationIndex = graphs::StandardIndexes().BodeImpedance;
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 11));
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_GE(g->TraceCount(), 1);
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().XVar, 32);
    EXPECT_TRUE(g->ContainsFile(foundation::GetDataDir() + "Zsim.kxr"));
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

// In the circuit editor opened from Z Fit, Delete takes a completed tail away for good, and a click on
// the selected circuit puts its text back in the edit.
TEST_F(ImpedanceApp, TheCircuitEditorKeepsADeletedTailAndAClickOnTheSelectedItemShowsIt) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnEis();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    QString completed, afterDelete, afterClick, selected;
    QTimer::singleShot(0, [&] {
        auto* win = dynamic_cast<simulation::TEditZModelWin*>(QApplication::activeModalWidget());
        ASSERT_NE(win, nullptr);
        win->tModel->setFocus();
        win->tModel->selectAll();
        QTest::keyClick(win->tModel, Qt::Key_Backspace);
        QTest::keyClicks(win->tModel, "r1+c");
        completed = win->tModel->text();
        QTest::keyClick(win->tModel, Qt::Key_Delete);
        afterDelete = win->tModel->text();
        QListWidgetItem* current = win->lbModel->currentItem();
        ASSERT_NE(current, nullptr);
        selected = current->text();
        UserClickItem(win->lbModel, win->lbModel->model()->index(win->lbModel->row(current), 0));
        afterClick = win->tModel->text();
        UserClick(win->bCancel);
    });
    UserClick(page->bEditModel_ZF);
    EXPECT_EQ(completed, "R1+C1");
    EXPECT_EQ(afterDelete, "R1+C");
    EXPECT_EQ(selected, "R1+C1");
    EXPECT_EQ(afterClick, "R1+C1");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

// Minimize "Randomize + Simplex" from the page's default values: the grid, the chi-square and the
// iteration count follow, and the circuit's curve ends over the data.
TEST_F(ImpedanceApp, MinimizeRandomizeAndSimplexFindsTheCellsValues) {
    Start();
    ShowMainWindow();
    ASSERT_NE(ShowEis(), nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    for (const char* label : {"R1", "C2", "R2", "s2"})
        SetGridValue(grid, label, "+", 2);
    UserPickRow(page->cMethod_ZF, 3);
    page->neNbIterRand_ZF->SetValueNoBeep(3000);
    UserPickRow(page->cmboStopIterOption_ZF, 1);
    UserType(page->tStopIter_ZF, "3000");
    page->RandomSeed = 20261214;
    ASSERT_TRUE(frm->btMinimize->isEnabled());
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FALSE(Program->AnalysisSession().ZFitMinimizing);
    EXPECT_EQ(frm->btMinimize->text(), "&Minimize");
    EXPECT_TRUE(page->cMethod_ZF->isEnabled());
    // The iteration stop still ends a simplex that has settled, before its 3000 evaluations.
    ASSERT_TRUE(page->lNbIt_ZF->text().endsWith(" (Simplex)")) << page->lNbIt_ZF->text().toStdString();
    EXPECT_LT(page->lNbIt_ZF->text().section(' ', 0, 0).toInt(), 3000);
    EXPECT_EQ(page->lNote_ZF->text(), "") << "values with a meaning, none at a limit";
    EXPECT_EQ("cycle = " + page->lCycleNum_ZF->text().toStdString(),
              "cycle = " + page->lCycleNum0_ZF->text().toStdString())
        << "the fit of a trace without cycles says of its cycle what the selection's row says";
    const double expected[4] = {20, 2e-5, 150, 40};
    for (int row = 1; row <= 4; ++row) {
        EXPECT_NEAR(grid->CellText(row, 3).toDouble() / expected[row - 1], 1, 2e-3)
            << grid->CellText(row, 0).toStdString() << " " << grid->CellText(row, 3).toStdString();
        EXPECT_NE(grid->CellText(row, 5), "xxxx") << "the deviation of a fitted value";
    }
    bool ok = false;
    EXPECT_LT(page->lChi2_ZF->text().toDouble(&ok), 1e-8);
    EXPECT_TRUE(ok) << page->lChi2_ZF->text().toStdString();
    EXPECT_EQ(g->TraceCount(), 2) << "the fitted curve over the data";
    EXPECT_TRUE(std::filesystem::exists(Tmp.Root() + "data/eis_zfit.kxp"));
    lu::test::Pump(200);
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("app-zfit-minimized.png")));
    frm->grab().save(QString::fromStdString(ShotPath("app-zfit-minimized-page.png")));

    // Nothing ticked: refused. Levenberg-Marquardt from values 30 % off comes back.
    for (int row = 1; row <= 4; ++row)
        grid->SetCellText(row, 1, "0");
    UserClick(frm->btMinimize);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Z fit error : No parameters selected !"});
    Boxes.Clear();
    for (int row = 1; row <= 4; ++row) {
        grid->SetCellText(row, 1, "1");
        grid->SetCellText(row, 3, QString::number(expected[row - 1] * (row % 2 ? 1.3 : 0.7)));
    }
    UserPickRow(page->cMethod_ZF, 2);
    UserPickRow(page->cmboStopIterOption_ZF, 0);
    UserType(page->tStopIter_ZF, "0.001");
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    for (int row = 1; row <= 4; ++row) {
        EXPECT_NEAR(grid->CellText(row, 3).toDouble() / expected[row - 1], 1, 2e-3);
        // The deviation is the value's standard error: next to nothing on data the circuit fits exactly.
        EXPECT_LT(std::fabs(grid->CellText(row, 5).toDouble()), 1e-4 * expected[row - 1])
            << grid->CellText(row, 5).toStdString();
    }
    EXPECT_FALSE(page->lNbIt_ZF->text().contains("LM")) << "the suffix belongs to the combined method";

    // A Simplex cut short by its iteration stop says that it had not settled, in the note and in the
    // results text.
    for (int row = 1; row <= 4; ++row)
        grid->SetCellText(row, 3, QString::number(expected[row - 1] * (row % 2 ? 1.3 : 0.7)));
    UserPickRow(page->cMethod_ZF, 1);
    UserPickRow(page->cmboStopIterOption_ZF, 1);
    UserType(page->tStopIter_ZF, "30");
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(page->lNote_ZF->text().contains(
        "the Simplex stopped at its limit of 30 evaluations before it settled"))
        << page->lNote_ZF->text().toStdString();
    const analysis::TTextLines lines = page->ResultsText("");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "   note: " + platform::ToWin1252(page->lNote_ZF->text())),
        lines.end());
    UserPickRow(page->cmboStopIterOption_ZF, 0);
    UserType(page->tStopIter_ZF, "0.001");

    // A plot of |Z| against frequency is fitted on Re(Z) and -Im(Z): said once. Randomize over all
    // cycles asks first.
    graphs::TChartTrace* bode = graphs::test::ShowFileTrace(g, Tmp.Root() + "data/eis.kxr", 32, 36);
    ASSERT_NE(bode, nullptr);
    g->Traces()->SelectTrace(bode);
    UserPickRow(page->cMethod_ZF, 2);
    UserClick(frm->btMinimize);
    UserClick(frm->btMinimize);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Warning : the fit will be performed on Re(Z) and Im(Z), "
                                       "even if it does not correspond to the selected "
                                       "representation !"});
    Boxes.Clear();
    frm->close();
    QApplication::processEvents();
}

// All cycles of a file holding cycles 2 to 5: one fitted-parameters point per cycle, shown in a graph of
// its own; writing cycle 4 again keeps the points of cycles 2 and 3.
TEST_F(ImpedanceApp, MinimizeCycleByCycleWritesTheFittedParametersFile) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnCyclesAtTheCellsValues();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    graphs::TChartTrace* trace = g->Traces()->At(0);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPickRow(page->cbCycle_ZF, 1);
    UserPickRow(page->cMethod_ZF, 2);
    UserPickRow(page->cmboStopIterOption_ZF, 1);
    UserType(page->tStopIter_ZF, "100");
    // The points marked in cycle 2 give the frequencies fitted in every cycle.
    constexpr int kMarked = 10;
    constexpr int kFirstMarked = 8;
    ASSERT_TRUE(trace->ModelTrace().SelectRange(kFirstMarked, kFirstMarked + kMarked - 1));
    bool autoX = false, autoY1 = false, autoY2 = false;
    g->Controler()->SetAutoScaleFlags(true, true, false);
    g->DataChart2D()->xAxis->setRange(0, 300); // the user's view, kept by the run
    UserClick(frm->btMinimize);
    EXPECT_DOUBLE_EQ(g->DataChart2D()->xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(g->DataChart2D()->xAxis->range().upper, 300);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(page->lCycleNum_ZF->text(), "5");
    EXPECT_FALSE(g->FitRunning) << "the busy mark is cleared";
    g->Controler()->TakeAutoScaleFlags(autoX, autoY1, autoY2);
    EXPECT_TRUE(autoX && autoY1 && !autoY2) << "the automatic scales come back after the run";
    EXPECT_EQ(trace->GetInfo().HLightSel, 2);
    EXPECT_EQ(trace->GetInfo().HLightNum, 5);
    std::ifstream fitResults(Tmp.Root() + "data/cycles.fit");
    int blocks = 0;
    for (std::string line; std::getline(fitResults, line);)
        blocks += line.rfind("=== ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(blocks, kCycles) << "the results of every cycle saved";
    graphs::TTraceValueDynArray marked;
    bool contiguous = false;
    ASSERT_TRUE(trace->ModelTrace().GetAnalysisPoints(true, marked, contiguous, false));
    ASSERT_EQ(marked.size(), static_cast<size_t>(kMarked)) << "the same frequencies marked in cycle 5";
    EXPECT_EQ(marked.front().DataIndex, 3 * kPerCycle + kFirstMarked);
    // The result trace shows the fitted cycle.
    graphs::TChartTrace* fitted = g->ChartTraceOf(
        analysis::FindTraceByFileName(&g->AnalysisTarget(), Tmp.Root() + "data/cycles_zfit.kxp"));
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->GetInfo().HLightSel, 2);
    EXPECT_EQ(fitted->GetInfo().HLightNum, 5);
    auto visiblePoints = [](const graphs::TChartTrace* t) {
        const graphs::TTraceSeries& main = t->ModelTrace().Main;
        int n = 0;
        for (int i = 0; i < main.Count(); ++i)
            n += main.IsNull(i) ? 0 : 1;
        return n;
    };
    EXPECT_EQ(fitted->ModelTrace().GetInfo().HLightNum, 5);
    EXPECT_EQ(visiblePoints(fitted), kMarked);
    QStringList legends;
    for (int i = 0; i < g->DataChart2D()->plottableCount(); ++i)
        legends << g->DataChart2D()->plottable(i)->name();
    EXPECT_TRUE(legends.contains("cycles_zfit.kxp, cycle 5")) << legends.join("|").toStdString();

    const std::string params = Tmp.Root() + "data/cycles_zfitparam.kxp";
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(params, header, rec));
    EXPECT_EQ(header.NbPoints, kCycles);
    ASSERT_EQ(header.NbVar, 7);
    EXPECT_EQ(std::vector<int>(header.VarIds.begin(), header.VarIds.begin() + 7),
              (std::vector<int>{134, 135, 136, 137, 24, 77, 76}));
    for (int i = 0; i < kCycles; ++i) {
        double r1 = 0, cycle = 0, ewe = 0;
        ASSERT_TRUE(datafiles::GetPointValue(i, 1, header, rec, r1));
        ASSERT_TRUE(datafiles::GetPointValue(i, 5, header, rec, cycle));
        ASSERT_TRUE(datafiles::GetPointValue(i, 6, header, rec, ewe));
        EXPECT_EQ(cycle, 2 + i);
        EXPECT_NEAR(ewe, 0.1 * (2 + i), 1e-6);
        EXPECT_NEAR(r1, 20 * (1 + 0.1 * (2 + i)), 0.01) << "cycle " << 2 + i;
    }
    datafiles::TFileVarRec result;
    ASSERT_TRUE(datafiles::OpenFileData(Tmp.Root() + "data/cycles_zfit.kxp", result, rec));
    EXPECT_EQ(result.NbPoints, kMarked * kCycles) << "the fitted curve of every cycle";
    EXPECT_EQ(result.VarIds[result.NbVar - 1], 24);
    auto* win = dynamic_cast<graphs::TTeeGraphWin*>(g->GraphWin());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->GraphCount(), 2) << "the parameters in a graph of their own";
    graphs::TTeeGraph* paramGraph = graphs::TGraphAnalysisTarget::GraphOf(page->ZFitParamGraph.Get());
    EXPECT_EQ(paramGraph, win->GetGraph(2));
    EXPECT_TRUE(paramGraph->ContainsFile(params));
    ASSERT_EQ(paramGraph->TraceCount(), 1);
    EXPECT_EQ(paramGraph->Traces()->At(0)->FilePointCount(), kCycles);
    EXPECT_EQ(visiblePoints(paramGraph->Traces()->At(0)), kCycles) << "reloaded after each cycle";
    EXPECT_TRUE(paramGraph->Traces()->At(0)->GetLineStyle().DrawPoints) << "one point per cycle";
    lu::test::Pump(200);
    paramGraph->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("app-zfit-params.png")));
    QPixmap both(1280, 480);
    {
        QPainter painter(&both);
        painter.drawPixmap(0, 0, g->DataChart2D()->toPixmap(640, 480));
        painter.drawPixmap(640, 0, paramGraph->DataChart2D()->toPixmap(640, 480));
    }
    both.save(QString::fromStdString(ShotPath("app-zfit-cycles.png")));

    std::optional<simulation::TCircuitModel> model;
    int code = 0;
    ASSERT_TRUE(simulation::ParseCircuit("R1+C2/(R2+W2)", model, code));
    std::string name;
    ASSERT_TRUE(simulation::SaveZFitParamFile(trace->ModelTrace(), *model, 4, 2, name));
    ASSERT_TRUE(datafiles::OpenFileData(params, header, rec));
    EXPECT_EQ(header.NbPoints, 3) << "cycles 2 and 3 kept, 4 written again";

    // The analysed graph removed while the run lets messages through: the run ends as if stopped.
    QPointer<graphs::TTeeGraph> watched(g);
    QTimer::singleShot(0, [&] {
        win->RemoveGraph(g);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    UserClick(frm->btMinimize);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FALSE(Program->AnalysisSession().ZFitMinimizing);
    EXPECT_EQ(frm->btMinimize->text(), "&Minimize");
    EXPECT_EQ(page->lCycleNum_ZF->text(), "2") << "no further cycle";
    frm->close();
    QApplication::processEvents();
}

// A Z fit cut short keeps the values it reached, which are not a fit's end: a result file the user made
// read-only stopped the fit at Randomize's first draw, and a Stop during Randomize kept its best draw so
// far, both with an empty note, so that Save appended them as a "Z fit Analysis" block like any fit's. The
// note says what they are now, and so does the block Save appends.
TEST_F(ImpedanceApp, ZFitCutShortSaysSoInItsNoteAndInTheBlockSaveAppends) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnEis();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
    UserPick(page->cMethod_ZF, "Randomize + Simplex");
    UserTypeNumber(page->neNbIterRand_ZF, "3000");
    page->RandomSeed = 7;
    namespace fs = std::filesystem;
    const std::string result = Tmp.Root() + "data/eis_zfit.kxp";
    const struct {
        const char* Case;
        bool ReadOnlyResult;
        const char* Note;
    } cases[] = {
        {"read-only result", true,
         "stopped where the result could not be written: these values are not the end "
         "of the fit"},
        {"stopped", false,
         "draws of Randomize: these values are its best draw so far, not the end of the fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        fs::remove(Tmp.Root() + "data/eis.fit");
        if (c.ReadOnlyResult) {
            Tmp.WriteFile("data/eis_zfit.kxp", "kept by the user");
            fs::permissions(result, fs::perms::owner_read);
        }
        // Stop pressed while Randomize draws (the button reads "Stop" then).
        QTimer stop;
        stop.setInterval(0);
        QObject::connect(&stop, &QTimer::timeout, frm, [&] {
            if (!c.ReadOnlyResult && page->lNbIt_ZF->text().endsWith(" (Randomize)")) {
                stop.stop();
                UserClick(frm->btMinimize);
            }
        });
        stop.start();
        UserClick(frm->btMinimize);
        stop.stop();
        const std::vector<std::string> boxes = Boxes.Texts();
        if (c.ReadOnlyResult) {
            ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
            EXPECT_NE(boxes[0].find("read-only"), std::string::npos) << boxes[0];
            EXPECT_EQ(Tmp.ReadFile("data/eis_zfit.kxp"), "kept by the user");
            fs::permissions(result, fs::perms::owner_write, fs::perm_options::add);
        } else {
            EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
        }
        Boxes.Clear();
        EXPECT_EQ(frm->btMinimize->text(), "&Minimize");
        EXPECT_TRUE(page->lNbIt_ZF->text().endsWith(" (Randomize)")) << page->lNbIt_ZF->text().toStdString();
        const std::string note = platform::ToWin1252(page->lNote_ZF->text());
        EXPECT_NE(note.find(c.Note), std::string::npos) << note;
        ASSERT_TRUE(frm->btSave->isEnabled());
        UserClick(frm->btSave);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        const std::string saved = Tmp.ReadFile("data/eis.fit");
        EXPECT_NE(saved.find("=== Z fit Analysis ("), std::string::npos) << saved;
        EXPECT_NE(saved.find("\r\n   note: " + note + "\r\n"), std::string::npos) << saved;
        // A Calculate of those values still says what they are, and so does the block saved after it.
        UserClick(page->Button1); // Calculate
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        const std::string calculated = platform::ToWin1252(page->lNote_ZF->text());
        EXPECT_NE(calculated.find(c.Note), std::string::npos) << calculated;
        UserClick(frm->btSave);
        const std::string again = Tmp.ReadFile("data/eis.fit").substr(saved.size());
        EXPECT_NE(again.find("\r\n   note: " + calculated + "\r\n"), std::string::npos) << again;
    }
    frm->close();
    QApplication::processEvents();
}

// Save appends what the page shows: after a fit, a circuit the page refuses (longer than 255 characters, or
// not a circuit) was saved cut at 255 characters with no values; a circuit picked or typed, or a value typed
// in the grid, was saved as the fit's result under the fit's selection, also after a Calculate or a
// Minimize that refused to run. Save now refuses a circuit the page refuses, saying why, and the note
// of values entered on the page, not fitted, goes with them into the block.
TEST_F(ImpedanceApp, ZFitSaveNeverPresentsEnteredValuesOrARefusedCircuitAsAFit) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnEis();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
    const std::string entered = "   note: these values were entered on the page, not fitted to these data";
    std::string tooLong = "R1";
    for (int k = 2; std::ssize(tooLong) <= 255; ++k)
        tooLong += "+C" + std::to_string(k) + "/R" + std::to_string(k);
    enum class EThen { Nothing, Calculate, MinimizeRefused };
    const struct {
        const char* Case;
        const char* Circuit; // typed after the fit (none: the fit's)
        const char* R2;      // typed in the grid after the fit (none: the fit's)
        EThen Then;
        bool Entered; // the block says the values were entered; null circuit below: refused
    } cases[] = {
        {"the fit's values", nullptr, nullptr, EThen::Nothing, false},
        {"a circuit typed", "R1+C2/R2", nullptr, EThen::Nothing, true},
        {"a value typed", nullptr, "300", EThen::Nothing, true},
        {"a circuit typed, then Calculate", "R1+C2/R2", nullptr, EThen::Calculate, true},
        {"the fit's values, then Calculate", nullptr, nullptr, EThen::Calculate, false},
        {"a circuit typed, then a Minimize refused", "R1+C2/R2", nullptr, EThen::MinimizeRefused, true},
        {"a circuit too long", tooLong.c_str(), nullptr, EThen::Calculate, false},
        {"not a circuit", "R1+X2", nullptr, EThen::Calculate, false},
    };
    const std::string fitFile = Tmp.Root() + "data/eis.fit";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A fit of the cell's circuit first.
        UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
        const char* values[4] = {"26", "1.4e-5", "195", "28"};
        for (int row = 1; row <= 4; ++row)
            SetGridValue(grid, grid->CellText(row, 0).toLatin1().constData(), values[row - 1], 3);
        UserClick(frm->btMinimize);
        ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        ASSERT_EQ(page->lNote_ZF->text(), "");
        if (c.Circuit) UserType(page->cModel_ZF->lineEdit(), c.Circuit);
        if (c.R2) SetGridValue(grid, "R2", c.R2, 3);
        std::string refused; // what Calculate said of a circuit the page refuses
        if (c.Then == EThen::Calculate) {
            UserClick(page->Button1);
            const std::vector<std::string> boxes = Boxes.Texts();
            Boxes.Clear();
            if (!boxes.empty()) {
                ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
                const size_t at = boxes[0].find("circuit definition error : ");
                ASSERT_NE(at, std::string::npos) << boxes[0];
                refused = boxes[0].substr(at);
            }
        } else if (c.Then == EThen::MinimizeRefused) {
            for (int row = 1; row <= 3; ++row)
                grid->SetCellText(row, 1, "0");
            UserClick(frm->btMinimize);
            EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Z fit error : No parameters selected !"});
            Boxes.Clear();
        }
        const std::string before = std::filesystem::exists(fitFile) ? Tmp.ReadFile("data/eis.fit") : "";
        ASSERT_TRUE(frm->btSave->isEnabled());
        UserClick(frm->btSave);
        const std::string after = Tmp.ReadFile("data/eis.fit");
        if (!refused.empty()) {
            EXPECT_EQ(Boxes.Texts(),
                      std::vector<std::string>{"The results could not be written to " +
                                               platform::ReadableName(fitFile) + " : " + refused})
                << "Save refuses the circuit Calculate refused";
            Boxes.Clear();
            EXPECT_EQ(after, before) << "nothing appended";
            continue;
        }
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        ASSERT_GT(after.size(), before.size());
        const std::string block = after.substr(before.size());
        const std::string circuit = platform::ToWin1252(page->cModel_ZF->currentText());
        EXPECT_NE(block.find("\r\nEquivalent circuit:\r\n   " + circuit + "\r\n   R1 = "), std::string::npos)
            << block;
        EXPECT_EQ(block.find(entered) != std::string::npos, c.Entered) << block;
        // The page shows what the block says.
        EXPECT_EQ(page->lNote_ZF->text().startsWith(QString::fromLatin1(entered.substr(9))), c.Entered)
            << page->lNote_ZF->text().toStdString();
    }
    // Z Sim's Save refuses a circuit its page refuses too.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 11));
    auto* sim = dynamic_cast<simulation::TZSimPage*>(frm->Page(11));
    ASSERT_NE(sim, nullptr);
    UserPick(sim->cModel_ZS, "R1+C2/(R2+W2)");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    UserType(sim->cModel_ZS->lineEdit(), tooLong.c_str());
    const std::string simFit = foundation::GetDataDir() + "Zsim.fit";
    const std::string simBefore = platform::ReadWholeFile(simFit).value_or("");
    ASSERT_TRUE(frm->btSave->isEnabled());
    UserClick(frm->btSave);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"The results could not be written to " +
                                                      platform::ReadableName(simFit) +
                                                      " : circuit definition error : circuit longer than 255 "
                                                      "characters !"});
    Boxes.Clear();
    EXPECT_EQ(platform::ReadWholeFile(simFit).value_or(""), simBefore) << "nothing appended";
    frm->close();
    QApplication::processEvents();
}

// A circuit of more values than the Simplex takes: the box came after Randomize had run (once per cycle,
// cycle by cycle), the note did not say the Simplex was skipped, and the Simplex alone, or Randomize on the
// first cycle only, left cycles that nothing fitted, their start values saved as a fit's. The count is
// known before the run: the box comes first, once; Randomize's end says the Simplex did not run; a run that
// would leave a cycle unfitted does not start.
TEST_F(ImpedanceApp, ZFitSaysFirstThatTheSimplexCannotRunOnALongCircuit) {
    Start();
    ShowMainWindow();
    ASSERT_NE(ShowCycles(), nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
    ASSERT_NE(page, nullptr);
    TypeTwelveHeldArcs(page);
    UserTypeNumber(page->neNbIterRand_ZF, "300");
    UserPick(page->cbCycle_ZF, "all");
    page->RandomSeed = 3;
    const std::string skipped = "the Simplex did not run (more than 26 parameters): these values are the end "
                                "of Randomize, its best draws brought to the foot of their valleys";
    const struct {
        const char* Method;
        const char* Randomize;
        bool Runs;
    } cases[] = {
        {"Randomize + Simplex", "first cycle only", false},
        {"Simplex", nullptr, false}, // no Randomize to choose
        {"Randomize + Simplex", "all cycles", true},
    };
    namespace fs = std::filesystem;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Method) + ", " + (c.Randomize ? c.Randomize : ""));
        fs::remove(Tmp.Root() + "data/cycles_zfit.kxp");
        fs::remove(Tmp.Root() + "data/cycles.fit");
        UserPick(page->cMethod_ZF, c.Method);
        if (c.Randomize) UserPick(page->cbRandomizeCycle_ZF, c.Randomize);
        page->lNote_ZF->clear();
        UserClick(frm->btMinimize);
        EXPECT_EQ(Boxes.Texts(),
                  std::vector<std::string>{"Cannot run the Simplex on more than 26 parameters !"});
        Boxes.Clear();
        EXPECT_EQ(frm->btMinimize->text(), "&Minimize");
        EXPECT_EQ(fs::exists(Tmp.Root() + "data/cycles_zfit.kxp"), c.Runs) << "a result written";
        if (!c.Runs) {
            EXPECT_EQ(page->lNote_ZF->text(), "");
            EXPECT_FALSE(fs::exists(Tmp.Root() + "data/cycles.fit")) << "a block saved";
            continue;
        }
        const std::string note = platform::ToWin1252(page->lNote_ZF->text());
        EXPECT_EQ(note.rfind(skipped, 0), 0u) << note;
        // Every cycle's block says it.
        std::ifstream fitResults(Tmp.Root() + "data/cycles.fit");
        int blocks = 0, told = 0;
        for (std::string line; std::getline(fitResults, line);) {
            blocks += line.rfind("=== ", 0) == 0 ? 1 : 0;
            told += line.rfind("   note: " + skipped, 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(blocks, kCycles);
        EXPECT_EQ(told, kCycles);
    }
    frm->close();
    QApplication::processEvents();
}

// Cycle by cycle, the fitted-parameters file is written again for every cycle from its rows of the earlier
// ones. Cut short by another program between two cycles it was written with the current cycle alone, the
// earlier rows gone without a word; another copy of the program fitting the same file cycle by cycle
// mixed its rows with this one's; a file that could not be written gave two boxes. Now the run stops with
// one box that says why, and the file stays as it was.
TEST_F(ImpedanceApp, ZFitCycleByCycleKeepsTheRowsOfTheParametersFileOrStopsAndSaysWhy) {
    namespace fs = std::filesystem;
    const std::string params = Tmp.Root() + "data/cycles_zfitparam.kxp";
    fs::create_directories(Tmp.Root() + "data");
    // Another copy of the program (made before the program's threads), which starts fitting the same file
    // cycle by cycle once data/go is there.
    const std::string go = Tmp.Root() + "data/go";
    lu::test::TOtherProcess other(
        [&] {
            for (int wait = 0; wait < 6000 && !fs::exists(go); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return (new platform::TNamedMutex(platform::TBesideFile{params}))
                ->Acquire(std::chrono::seconds(5));
        },
        false);
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnCyclesAtTheCellsValues();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPick(page->cbCycle_ZF, "all");
    UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
    const std::string kept = "rows another program wrote";
    enum class EOther { CutsShort, FitsToo, ReadOnly };
    const struct {
        const char* Case;
        EOther Other;
        const char* Why;
        const char* Cycle; // where the run stops
    } cases[] = {
        {"cut short between cycles", EOther::CutsShort,
         "another program changed or removed it since this fit wrote its earlier cycles; it was kept as it "
         "is, "
         "with the rows it holds !",
         "3"},
        {"another copy fitting", EOther::FitsToo, "another program keeps the file busy", "2"},
        {"read-only", EOther::ReadOnly, "the file is read-only for this account; it was kept as it is !",
         "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        fs::remove(params);
        if (c.Other == EOther::FitsToo) {
            Tmp.WriteFile("data/go", "");
            ASSERT_TRUE(other.WaitForAnswer()) << "the other copy holds the file";
            Tmp.WriteFile("data/cycles_zfitparam.kxp", kept);
        } else if (c.Other == EOther::ReadOnly) {
            other.Quit();
            Tmp.WriteFile("data/cycles_zfitparam.kxp", kept);
            fs::permissions(params, fs::perms::owner_read);
        }
        // Once the run is in cycle 3, another program cuts the file short.
        std::string cutShort;
        QTimer cut;
        cut.setInterval(0);
        QObject::connect(&cut, &QTimer::timeout, frm, [&] {
            if (c.Other != EOther::CutsShort || page->lCycleNum_ZF->text() != "3" || !fs::exists(params))
                return;
            cut.stop();
            const std::string bytes = Tmp.ReadFile("data/cycles_zfitparam.kxp");
            cutShort = bytes.substr(0, bytes.size() / 2);
            Tmp.WriteFile("data/cycles_zfitparam.kxp", cutShort);
        });
        cut.start();
        UserClick(frm->btMinimize);
        cut.stop();
        // The failure's boxes (the graphs also tell the files the other program changed).
        std::vector<std::string> boxes;
        for (const std::string& text : Boxes.Texts())
            if (text.find("cannot process") != std::string::npos || text.find("Cannot") != std::string::npos)
                boxes.push_back(text);
        Boxes.Clear();
        EXPECT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
        for (const std::string& box : boxes) {
            // The file named once.
            EXPECT_EQ(box.rfind("Cannot write " + params + " : ", 0), 0u) << box;
            EXPECT_EQ(box.find(params, box.find(params) + 1), std::string::npos) << box;
            EXPECT_NE(box.find(c.Why), std::string::npos) << box;
        }
        EXPECT_EQ(page->lCycleNum_ZF->text().toStdString(), c.Cycle) << "the run stopped there";
        EXPECT_EQ(platform::ToWin1252(page->lNote_ZF->text()),
                  "stopped where the result could not be written: these values are not the end of the fit");
        EXPECT_EQ(Tmp.ReadFile("data/cycles_zfitparam.kxp"), c.Other == EOther::CutsShort ? cutShort : kept)
            << "the file as the other program left it";
        if (c.Other == EOther::ReadOnly)
            fs::permissions(params, fs::perms::owner_write, fs::perm_options::add);
    }
    frm->close();
    QApplication::processEvents();
    // The graphs' look at their files, which their timer runs whenever it comes, tells the parameters file
    // the other program left as no data file, once: made here, so that it is not told after the test.
    graphs::GraphWinManager().RefreshShownFiles();
    for (const std::string& text : Boxes.Texts())
        EXPECT_NE(text.find(" can no longer be read."), std::string::npos) << text;
}

TEST_F(ImpedanceApp, ZFitOfAnImpedanceRunRecordedOnTheSimulatedInstrument) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string file = RecordCv(catalogue::techid::PEIS, 1, "peis.kxr");
    ASSERT_FALSE(file.empty());
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    ShowFileWithAxes(Tmp.Root() + "data/", "peis.kxr", 37, 38);
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_GE(g->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
    g->Traces()->SelectTrace(trace);
    const int before = g->TraceCount();

    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
    // The simulated cell: 100 Ohm in series with 10 uF parallel to 10 kOhm.
    SetGridValue(page->GridParam_ZF, "R1", "100", 3);
    SetGridValue(page->GridParam_ZF, "C2", "1e-5", 3);
    SetGridValue(page->GridParam_ZF, "R2", "10 000", 3);
    UserClick(page->Button1);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(g->TraceCount(), before + 1) << "the circuit's curve over the data";
    EXPECT_TRUE(g->ContainsFile(Tmp.Root() + "data/peis_zfit.kxp"));
    bool ok = false;
    page->lChi2_ZF->text().toDouble(&ok);
    EXPECT_TRUE(ok) << page->lChi2_ZF->text().toStdString();
    lu::test::Pump(200);
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("app-zfit-recorded.png")));

    // Minimize "Randomize + Simplex" brings the curve onto the recorded points.
    const double chiBefore = page->ChiSquares.Chi2Weighted;
    UserPickRow(page->cMethod_ZF, 3);
    page->neNbIterRand_ZF->SetValueNoBeep(1000);
    UserPickRow(page->cmboStopIterOption_ZF, 1);
    UserType(page->tStopIter_ZF, "1000");
    page->RandomSeed = 5;
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_LT(page->ChiSquares.Chi2Weighted, chiBefore);
    // At most the 1000 evaluations asked; fewer when the simplex has settled before.
    ASSERT_TRUE(page->lNbIt_ZF->text().endsWith(" (Simplex)")) << page->lNbIt_ZF->text().toStdString();
    EXPECT_LE(page->lNbIt_ZF->text().section(' ', 0, 0).toInt(), 1000);
    lu::test::Pump(200);
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("app-zfit-recorded-minimized.png")));
    frm->grab().save(QString::fromStdString(ShotPath("app-zfit-recorded-minimized-page.png")));
    frm->close();
    QApplication::processEvents();
}

// The user's own circuits are painted blue in the circuit editor's list and in the page's open circuit
// list, the predefined ones are not; the parameter grid stripes its rows.
TEST_F(ImpedanceApp, UserCircuitsArePaintedBlueAndTheParameterGridIsStriped) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnEis();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    bool editorUserBlue = false, editorPredefinedBlue = true;
    QTimer::singleShot(0, [&] {
        auto* win = dynamic_cast<simulation::TEditZModelWin*>(QApplication::activeModalWidget());
        if (!win) return;
        UserType(win->tModel, "R1+Q5+L5");
        UserClick(win->bAdd);
        QListWidget* list = win->lbModel;
        UserClickItem(list, list->model()->index(1, 0));
        lu::test::Pump(20);
        editorUserBlue = RowTextIsBlue(list, list->count() - 1);
        editorPredefinedBlue = RowTextIsBlue(list, 0);
        UserClick(win->bOK);
    });
    UserClick(page->bEditModel_ZF);
    EXPECT_TRUE(editorUserBlue);
    EXPECT_FALSE(editorPredefinedBlue);

    QComboBox* circuits = page->cModel_ZF;
    const int user = circuits->findText("R1+Q5+L5");
    ASSERT_GE(user, 0);
    circuits->showPopup();
    UserHover(circuits->view(), circuits->model()->index(1, 0));
    lu::test::Pump(20);
    EXPECT_TRUE(RowTextIsBlue(circuits->view(), user));
    EXPECT_FALSE(RowTextIsBlue(circuits->view(), 0));
    circuits->hidePopup();

    analysis::TParameterGrid* grid = page->GridParam_ZF;
    ASSERT_GE(grid->rowCount(), 3);
    EXPECT_EQ(CellFill(grid, 1, 3), foundation::ToQColor(foundation::SharedOptions().GridStripeColor));
    EXPECT_EQ(CellFill(grid, 2, 3), grid->palette().color(QPalette::Active, QPalette::Base));
}

// Two time constants and a Warburg element, R1+C2/R2+C3/(R3+W3) (10 Ohm, 1 uF, 50 Ohm, 100 uF, 200 Ohm,
// 30 Ohm.s^-1/2) at 81 frequencies from 1 MHz, Re and Im each multiplied by 1 + 0.03 (2u - 1), u from the
// program's generator seeded with 5: on these data the minimum with the two blocks exchanged (R2 198.7 Ohm,
// C2 107 uF) is 0.59 % deeper than the one near the truth (scipy's values, zfit_reference.py).
constexpr int kTwoBlockPoints = 81;

std::vector<std::complex<double>> TwoBlockSpectrum() {
    const std::complex<double> j(0, 1);
    return NoisySpectrum(
        [j](double w) {
            return 10.0 + 1.0 / (j * w * 1e-6 + 1.0 / 50.0) +
                   1.0 / (j * w * 1e-4 + 1.0 / (200.0 + 30.0 * (1.0 - j) / std::sqrt(w)));
        },
        1e6, kTwoBlockPoints, 0.03, 5);
}

// Levenberg-Marquardt from the page's start values on a circuit typed by the user ends at the deeper of
// the two minima, and its note names the other one, which lies within the noise.
TEST_F(ImpedanceApp, ZFitEndsAtTheDeeperOfTwoExchangedMinimaAndNamesTheOther) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitLevMarOn("twoblocks.kxr", TwoBlockSpectrum(), 1e6);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    // The circuit typed into the model's box.
    QLineEdit* circuit = page->cModel_ZF->lineEdit();
    ASSERT_NE(circuit, nullptr);
    UserType(circuit, "R1+C2/R2+C3/(R3+W3)");
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FALSE(Program->AnalysisSession().ZFitMinimizing);
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    const struct {
        const char* Label;
        double Value;
    } deeper[] = {{"R1", 9.97575014211},     {"C2", 0.000106644980614}, {"R2", 198.719718861},
                  {"C3", 9.91893365736e-07}, {"R3", 49.6922247294},     {"s3", 30.1890986862}};
    for (const auto& v : deeper) {
        bool found = false;
        for (int row = 1; row < grid->rowCount(); ++row)
            if (grid->CellText(row, 0) == v.Label) {
                found = true;
                EXPECT_NEAR(grid->CellText(row, 3).toDouble() / v.Value, 1, 1e-3)
                    << v.Label << " " << grid->CellText(row, 3).toStdString();
            }
        EXPECT_TRUE(found) << v.Label;
    }
    EXPECT_TRUE(page->lNote_ZF->text().startsWith("another minimum within the noise (chi-square +0.59 %): "
                                                  "R1 9.98"))
        << page->lNote_ZF->text().toStdString();
    frm->close();
    QApplication::processEvents();
}

// Two RC pairs with close time constants, R1+C2/R2+C3/R3 (10 Ohm, 10 uF, 100 Ohm, 15 uF, 120 Ohm) at 71
// frequencies from 100 kHz with 2 % noise from the generator seeded with `seed`, 2 unless told
// (zfit_reference.py, near_draws and one_arc_measurably_above, has scipy's minima on these data).
constexpr int kNearPoints = 71;

std::vector<std::complex<double>> NearSpectrum(uint32_t seed = 2) {
    const std::complex<double> j(0, 1);
    return NoisySpectrum(
        [j](double w) {
            return 10.0 + 1.0 / (j * w * 1e-5 + 1.0 / 100.0) + 1.0 / (j * w * 1.5e-5 + 1.0 / 120.0);
        },
        1e5, kNearPoints, 0.02, seed);
}

// The one time constant R1+C2/R2 typed on the Z Fit page from R1 10 Ohm, C2 10 uF and R2 200 Ohm and
// minimized, as the user does: no message shows, and the page shows the chi-square `chi2` and the note.
void MinimizeOneArcOnZFit(simulation::TZFitPage* page, lu::test::TScriptedMessageBoxes& boxes,
                          const char* chi2, const char* note) {
    UserType(page->cModel_ZF->lineEdit(), "R1+C2/R2");
    SetGridValue(page->GridParam_ZF, "R1", "10", 3);
    SetGridValue(page->GridParam_ZF, "C2", "1e-5", 3);
    SetGridValue(page->GridParam_ZF, "R2", "200", 3);
    UserClick(analysis::AnalysisWindow()->btMinimize);
    EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());
    EXPECT_EQ(page->lChi2_ZF->text().toStdString(), chi2);
    EXPECT_EQ(page->lNote_ZF->text().toStdString(), note);
}

// Levenberg-Marquardt from start values typed by the user within a factor 10 of the truth (the 24th start of
// the comparison with scipy) ended where one block takes both time constants, at 2.15 times the deepest
// chi-square, with nothing in the note. That end lies above what the noise of the data explains: the fit
// tries other starts and ends at the deepest minimum (0.009577). A circuit of one time constant cannot
// come down to the noise: its note says so.
TEST_F(ImpedanceApp, ZFitAboveTheNoiseOfTheDataTriesOtherStartsAndSaysWhenItStaysThere) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitLevMarOn("near.kxr", NearSpectrum(), 1e5);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    QLineEdit* circuit = page->cModel_ZF->lineEdit();
    ASSERT_NE(circuit, nullptr);

    // The 24th start: each value of the truth times 10^(2u - 1), u from the generator seeded with 2.
    const double truth[5] = {10, 1e-5, 100, 1.5e-5, 120};
    double start[5] = {};
    numerics::TRandomGenerator rng(2);
    for (int n = 0; n < 24; ++n)
        for (int k = 0; k < 5; ++k)
            start[k] = truth[k] * std::pow(10.0, 2 * rng.Next() - 1);
    UserType(circuit, "R1+C2/R2+C3/R3");
    const char* labels[5] = {"R1", "C2", "R2", "C3", "R3"};
    for (int k = 0; k < 5; ++k)
        SetGridValue(page->GridParam_ZF, labels[k], QString::number(start[k], 'g', 12).toLatin1().constData(),
                     3);
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(page->lChi2_ZF->text().toStdString(), "0.009577");
    EXPECT_EQ(page->lNote_ZF->text().toStdString(), "");

    MinimizeOneArcOnZFit(
        page, Boxes, "0.02151",
        "the chi-square lies 2.33 times above what the noise of the data explains (the deepest "
        "end of 10 starts): the circuit or the start values may not fit these data");
    // A Randomize alone then ends on a draw, which no note judges: the last fit's note goes with its end,
    // and the results a Save writes hold no note.
    UserPick(page->cMethod_ZF, "Randomize");
    UserTypeNumber(page->neNbIterRand_ZF, "100");
    page->RandomSeed = 1;
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(page->lChi2_ZF->text().toStdString(), "0.02151");
    EXPECT_EQ(page->lNote_ZF->text().toStdString(), "");
    frm->close();
    QApplication::processEvents();
}

// One time constant on the two close ones of another noise draw (seed 353) ends 1.57 times above what the
// noise explains: within what the note once let pass (1 + 6 / sqrt(71) = 1.71), measurably above the
// noise's own scatter (1.25 on 71 points). The note says so.
TEST_F(ImpedanceApp, ZFitNoteSaysWhenTheEndLiesMeasurablyAboveTheNoise) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitLevMarOn("near353.kxr", NearSpectrum(353), 1e5);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(page->cModel_ZF->lineEdit(), nullptr);
    MinimizeOneArcOnZFit(
        page, Boxes, "0.01852",
        "the chi-square lies 1.57 times above what the noise of the data explains (the deepest "
        "end of 10 starts): the circuit or the start values may not fit these data");
    frm->close();
    QApplication::processEvents();
}

// Randomize + Simplex on a circuit of more values than the Simplex takes (one arc ticked, twelve arcs of
// 1 nOhm held): the page says it cannot run the Simplex, and the fit ends where Randomize's polished draws
// end, at the one arc's minimum (scipy's, 0.02151), 2.33 times above what the noise explains, which the
// grid, the chi-square and the note show.
TEST_F(ImpedanceApp, ZFitRandomizeWithoutTheSimplexJudgesThePolishedEndByTheNoise) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitLevMarOn("near.kxr", NearSpectrum(2), 1e5);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(page->cModel_ZF->lineEdit(), nullptr);
    TypeTwelveHeldArcs(page);
    UserPick(page->cMethod_ZF, "Randomize + Simplex");
    page->RandomSeed = 1;
    UserClick(frm->btMinimize);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot run the Simplex on more than 26 parameters !"});
    Boxes.Clear();
    EXPECT_EQ(page->lChi2_ZF->text().toStdString(), "0.02151");
    EXPECT_EQ(
        page->lNote_ZF->text().toStdString(),
        "the Simplex did not run (more than 26 parameters): these values are the end of Randomize, its "
        "best draws brought to the foot of their valleys; the chi-square lies 2.33 times above what the "
        "noise of the data explains (the deepest end of 8 starts): the circuit or the start values may "
        "not fit these data");
    // The count shown at the end is that of the draws, not the polishing's looks at other starts.
    EXPECT_EQ(page->lNbIt_ZF->text().toStdString(), "10000 (Randomize)");
    frm->close();
    QApplication::processEvents();
}

// Two blocks holding a Warburg element and an arc of a constant phase element in series with R1 (10 Ohm;
// R2 100 Ohm in parallel with C2 1 uF and s2 50; R3 200 Ohm with C3 15 uF and s3 100; Q4 1.57e-4 with a4
// 0.85 in parallel with R4 500 Ohm) at 40 frequencies from 10 kHz with 2 % noise drawn from the generator
// seeded with `seed`.
// R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4 with the values p (in that order: R1, R2, C2, s2, R3, C3, s3, Q4, a4, R4) at
// the angular frequency w.
std::complex<double> WarburgBlocksImpedance(const std::array<double, 10>& p, double w) {
    const std::complex<double> j(0, 1);
    const std::complex<double> warburg = (1.0 - j) / std::sqrt(w);
    const auto parallel = [](std::complex<double> a, std::complex<double> b) {
        return 1.0 / (1.0 / a + 1.0 / b);
    };
    return p[0] + parallel(p[1], 1.0 / (j * w * p[2]) + p[3] * warburg) +
           parallel(p[4], 1.0 / (j * w * p[5]) + p[6] * warburg) +
           parallel(p[9], 1.0 / (p[7] * std::pow(j * w, p[8])));
}

std::vector<std::complex<double>> WarburgBlocksSpectrum(uint32_t seed) {
    return NoisySpectrum(
        [](double w) {
            return WarburgBlocksImpedance({10, 100, 1e-6, 50, 200, 1.5e-5, 100, 1.57e-4, 0.85, 500}, w);
        },
        1e4, 40, 0.02, seed);
}

// Randomize + Simplex at the page's defaults on 40 points, where the noise cannot tell an end a fifth
// above the deepest: on draw 31 the run seeded with 31002 ended 23 % above scipy's deepest with a note that
// named only s3 below 0, and on draw 14 the run seeded with 14001 ended in "Z fit error : overflow !". Both
// now end at scipy's deepest of the values the file holds (zfit_reference.py, warburg_blocks_draws).
TEST_F(ImpedanceApp, ZFitRandomizeAndSimplexOnWarburgBlocksEndsAtTheDeepest) {
    Start();
    ShowMainWindow();
    const struct {
        uint32_t Draw, Seed;
        const char* Chi2;
    } cases[] = {{31, 31002, "0.004649"}, {14, 14001, "0.004425"}};
    for (const auto& c : cases) {
        const std::string name = "blocks" + std::to_string(c.Draw) + ".kxr";
        simulation::TZFitPage* page = ZFitLevMarOn(name, WarburgBlocksSpectrum(c.Draw), 1e4);
        ASSERT_NE(page, nullptr) << c.Draw;
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(page->cModel_ZF->lineEdit(), nullptr);
        UserType(page->cModel_ZF->lineEdit(), "R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4");
        UserPick(page->cMethod_ZF, "Randomize + Simplex");
        page->RandomSeed = c.Seed;
        UserClick(frm->btMinimize);
        EXPECT_TRUE(Boxes.Texts().empty()) << c.Draw << ": " << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        EXPECT_EQ(page->lChi2_ZF->text().toStdString(), c.Chi2) << page->lNote_ZF->text().toStdString();
        EXPECT_FALSE(page->lNote_ZF->text().contains("below 0")) << page->lNote_ZF->text().toStdString();
        frm->close();
        QApplication::processEvents();
    }
}

// Levenberg-Marquardt at the page's defaults from values a decade off, on the noise draw 29 of the two
// Warburg blocks, ends at scipy's deepest end of values of either sign (zfit_reference.py,
// warburg_blocks_either_sign), s2 below 0, as its note says. On its way it fitted with every value kept
// above 0 and ended 4.9 % higher, with s2 at 2.5e-9: the page went on showing that end (its values, its
// chi-square and its curve in the result file, which Save then wrote) under the note of the other. The page
// shows the end the note judges.
TEST_F(ImpedanceApp, ZFitShowsTheEndItsNoteJudges) {
    Start();
    ShowMainWindow();
    const std::vector<std::complex<double>> spectrum = WarburgBlocksSpectrum(29);
    simulation::TZFitPage* page = ZFitLevMarOn("blocks29.kxr", spectrum, 1e4);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(page->cModel_ZF->lineEdit(), nullptr);
    UserType(page->cModel_ZF->lineEdit(), "R1+R2/(C2+W2)+R3/(C3+W3)+Q4/R4");
    const char* const labels[10] = {"R1", "R2", "C2", "s2", "R3", "C3", "s3", "Q4", "a4", "R4"};
    const char* const start[10] = {"100",    "10", "1e-5",    "500",  "2000",
                                   "1.5e-6", "10", "1.57e-3", "0.85", "50"};
    for (int k = 0; k < 10; ++k)
        SetGridValue(page->GridParam_ZF, labels[k], start[k], 3);
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::array<double, 10> deepest = {
        10.9339950202,     95.3871340134, 1.00707096946e-06, -185.057365446, 204.732125792,
        1.51293403428e-05, 215.677886251, 0.000161388521993, 0.843611921723, 501.68416669};
    const std::string note = page->lNote_ZF->text().toStdString();
    EXPECT_TRUE(page->lNote_ZF->text().startsWith("s2 below 0: no physical meaning")) << note;
    EXPECT_NEAR(page->lChi2_ZF->text().toDouble() / 0.005350141714, 1, 1e-3) << note;
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    for (int k = 0; k < 10; ++k)
        for (int row = 1; row < grid->rowCount(); ++row) {
            if (grid->CellText(row, 0) != labels[k]) continue;
            EXPECT_NEAR(grid->CellText(row, 3).toDouble() / deepest[static_cast<size_t>(k)], 1, 1e-3)
                << labels[k] << " " << grid->CellText(row, 3).toStdString();
        }
    // The fitted curve written beside the data is that end's.
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(Tmp.Root() + "data/blocks29_zfit.kxp", header, rec));
    ASSERT_EQ(header.NbPoints, static_cast<int32_t>(spectrum.size()));
    for (int i = 0; i < header.NbPoints; ++i) {
        double f = 0, re = 0, negIm = 0;
        ASSERT_TRUE(datafiles::GetPointValue(i, 1, header, rec, f));
        ASSERT_TRUE(datafiles::GetPointValue(i, 2, header, rec, re));
        ASSERT_TRUE(datafiles::GetPointValue(i, 3, header, rec, negIm));
        const std::complex<double> z = WarburgBlocksImpedance(deepest, 2 * 3.14159265358979323846 * f);
        EXPECT_LT(std::abs(std::complex<double>(re, -negIm) - z) / std::abs(z), 1e-4) << "point " << i;
    }
    frm->close();
    QApplication::processEvents();
}

// R1 10 Ohm in series with C2 10 uF in parallel with R2 50 Ohm and a Gerischer element (RG 200 Ohm, tG 10
// ms), and Q3 1e-4 (a3 0.85) in parallel with R3 500 Ohm, at 71 frequencies from 100 kHz with 2 % noise (draw
// 1). Levenberg-Marquardt at the page's defaults from values a few times off ends at scipy's deepest of the
// values the file holds (zfit_reference.py, gerischer_draw), its note empty. It ended 21 % above it, the
// Gerischer element holding the slower time constant and the arc the faster, with an empty note as well.
TEST_F(ImpedanceApp, ZFitOfAGerischerBlockBesideAnArcEndsAtTheDeepest) {
    Start();
    ShowMainWindow();
    const std::complex<double> j(0, 1);
    const std::vector<std::complex<double>> spectrum = NoisySpectrum(
        [j](double w) {
            const auto parallel = [](std::complex<double> a, std::complex<double> b) {
                return 1.0 / (1.0 / a + 1.0 / b);
            };
            return 10.0 + parallel(1.0 / (j * w * 1e-5), 50.0 + 200.0 / std::sqrt(1.0 + j * w * 1e-2)) +
                   parallel(500.0, 1.0 / (1e-4 * std::pow(j * w, 0.85)));
        },
        1e5, 71, 0.02, 1);
    simulation::TZFitPage* page = ZFitLevMarOn("gerischer.kxr", spectrum, 1e5);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(page->cModel_ZF->lineEdit(), nullptr);
    UserType(page->cModel_ZF->lineEdit(), "R1+C2/(R2+G2)+Q3/R3");
    const char* const labels[8] = {"R1", "C2", "R2", "RG2", "tG2", "Q3", "a3", "R3"};
    const char* const start[8] = {"9.08", "3e-5", "272", "430", "0.0167", "3.6e-5", "0.854", "605"};
    for (int k = 0; k < 8; ++k)
        SetGridValue(page->GridParam_ZF, labels[k], start[k], 3);
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string note = page->lNote_ZF->text().toStdString();
    EXPECT_EQ(note, "");
    EXPECT_NEAR(page->lChi2_ZF->text().toDouble() / 0.00807283166464, 1, 1e-3) << note;
    const double deepest[8] = {9.94331494872,   9.87056608585e-06, 53.0509878733,  225.142691277,
                               0.0114230988897, 0.000114667086024, 0.838423446697, 471.196616659};
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    for (int k = 0; k < 8; ++k) {
        bool shown = false;
        for (int row = 1; row < grid->rowCount(); ++row) {
            if (grid->CellText(row, 0) != labels[k]) continue;
            shown = true;
            EXPECT_NEAR(grid->CellText(row, 3).toDouble() / deepest[k], 1, 2e-3)
                << labels[k] << " " << grid->CellText(row, 3).toStdString();
        }
        EXPECT_TRUE(shown) << labels[k];
    }
    frm->close();
    QApplication::processEvents();
}

// Three arcs Q/R in series with R1 (10 Ohm; 100, 150 and 50 Ohm; time constants 10 us, 3.2 ms and 1 s;
// exponents 0.9, 0.85 and 0.8) at 61 frequencies from 1 MHz with 2 % noise.
std::vector<std::complex<double>> ThreeArcSpectrum() {
    const std::complex<double> j(0, 1);
    return NoisySpectrum(
        [j](double w) {
            std::complex<double> z = 10;
            const double tau[3] = {1e-5, std::pow(10.0, -2.5), 1}, r[3] = {100, 150, 50},
                         a[3] = {0.9, 0.85, 0.8};
            for (int k = 0; k < 3; ++k)
                z += 1.0 / (std::pow(tau[k], a[k]) / r[k] * std::pow(j * w, a[k]) + 1.0 / r[k]);
            return z;
        },
        1e6, 61, 0.02, 1);
}

// While the fit looks for minima elsewhere (other starts, exchanged or split arcs) without showing what it
// tries, the page says so with the count of its looks and repaints; Stop clicked then ends the fit at once.
// Levenberg-Marquardt and Randomize + Levenberg-Marquardt from values a decade off.
TEST_F(ImpedanceApp, ZFitLookingElsewhereShowsItAndAnswersStop) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitLevMarOn("arcs.kxr", ThreeArcSpectrum(), 1e6);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(page->cModel_ZF->lineEdit(), nullptr);
    UserType(page->cModel_ZF->lineEdit(), "R1+Q2/R2+Q3/R3+Q4/R4");
    const struct {
        const char* Label;
        const char* Value;
    } start[] = {{"R1", "100"},  {"Q2", "1e-6"}, {"a2", "0.9"},  {"R2", "1000"}, {"Q3", "1e-4"},
                 {"a3", "0.85"}, {"R3", "1500"}, {"Q4", "0.02"}, {"a4", "0.8"},  {"R4", "500"}};
    for (const int method : {2, 4}) { // Levenberg-Marquardt, Randomize + Levenberg-Marquardt
        SCOPED_TRACE(method);
        UserPickRow(page->cMethod_ZF, method);
        UserTypeNumber(page->neNbIterRand_ZF, "2000");
        for (const auto& v : start)
            SetGridValue(page->GridParam_ZF, v.Label, v.Value, 3);
        QString atStop;
        int looksShown = 0, looksAfterStop = 0;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, frm, [&] {
            const QString shown = page->lNbIt_ZF->text();
            if (!shown.contains("other starts")) return;
            if (atStop.isEmpty()) {
                ++looksShown;
                atStop = shown;
                UserClick(frm->btMinimize); // it reads "Stop" while the fit runs
            } else if (shown != atStop) {
                ++looksAfterStop;
            }
        });
        watch.start();
        UserClick(frm->btMinimize);
        watch.stop();
        EXPECT_EQ(looksShown, 1) << "the page shows the fit looking elsewhere";
        EXPECT_EQ(looksAfterStop, 0) << "looks shown after Stop: " << atStop.toStdString() << " then "
                                     << page->lNbIt_ZF->text().toStdString();
        EXPECT_FALSE(Program->AnalysisSession().ZFitMinimizing);
        EXPECT_EQ(frm->btMinimize->text(), "&Minimize");
        EXPECT_FALSE(page->lNbIt_ZF->text().contains("other starts")) << page->lNbIt_ZF->text().toStdString();
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    }
    frm->close();
    QApplication::processEvents();
}

// A file whose frequency column holds a frequency below 0 at one point (a sign lost in an export): Minimize
// ended in "Z fit error : overflow !", which said nothing of the point. It names the point and its
// frequency, and the file stays as it was. (A point at 0 Hz or at no number is left out before the fit.)
TEST_F(ImpedanceApp, ZFitNamesThePointWhoseFrequencyCannotBeFitted) {
    Start();
    ShowMainWindow();
    const struct {
        double Frequency;
        const char* Shown;
    } cases[] = {{-10, "-10 Hz"}, {-0.25, "-0.25 Hz"}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        const std::string name = "badfrequency" + std::to_string(++number) + ".kxr";
        ASSERT_NE(ShowSpectrum(
                      name, kEisPoints, [&c](int i) { return i == 5 ? c.Frequency : EisFrequency(i); },
                      [](int i) { return EisCellImpedance(EisFrequency(i)); }),
                  nullptr);
        const std::string bytes = Tmp.ReadFile("data/" + name);
        simulation::TZFitPage* page = OpenZFit("Levenberg-Marquardt");
        ASSERT_NE(page, nullptr);
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        UserType(page->cModel_ZF->lineEdit(), "R1+C2/(R2+W2)");
        ExpectMinimizeRefused(frm,
                              "Z fit error : point 5 has the frequency " + std::string(c.Shown) +
                                  ": a circuit is fitted only at frequencies above 0 !",
                              name, bytes);
        frm->close();
        QApplication::processEvents();
    }
}

// A spectrum whose every point lies at 0 Ohm gives the |Z| weight nothing to divide by: every point added
// nothing to the weighted sum, and the fit ended on chi-square 0 after one iteration as if it had fitted.
// With the weight 1 the fit drove the circuit to 0 Ohm (chi-square 4e-162) and its note said the end lay
// 575 times above what the noise of the data explains. It is refused before it runs; nothing is written.
TEST_F(ImpedanceApp, ZFitRefusesASpectrumWhoseEveryPointLiesAt0Ohm) {
    Start();
    ShowMainWindow();
    ASSERT_NE(ShowSpectrum("zero.kxr", kEisPoints, EisFrequency, [](int) { return std::complex<double>(); }),
              nullptr);
    const std::string bytes = Tmp.ReadFile("data/zero.kxr");
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
    UserType(page->cModel_ZF->lineEdit(), "R1+C2/R2");
    const struct {
        const char* Weight;
        const char* Box;
    } cases[] = {
        {"|Z|", "Z fit error : every point lies at 0 Ohm: with the weight |Z| no point is left to fit !"},
        {"1", "Z fit error : every point lies at 0 Ohm: there is no impedance to fit !"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Weight);
        UserPick(page->cChi2Weight_ZF, c.Weight);
        ExpectMinimizeRefused(frm, c.Box, "zero.kxr", bytes);
        EXPECT_EQ(page->lChi2_ZF->text(), "xxxx");
        EXPECT_EQ(page->lNote_ZF->text(), "these values were entered on the page, not fitted to these data")
            << "no fit's note: the values stay those the user entered";
        EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/zero_zfit.kxp"));
    }
    frm->close();
    QApplication::processEvents();
}

// Randomize draws its start values from every point's -Im(Z) and cannot start on a point where it is 0:
// its refusal named no point ("a -Im(Z) value is zero"), leaving the user to search the spectrum. It names
// the point by its data index and frequency, for Randomize alone and before the Simplex.
TEST_F(ImpedanceApp, ZFitRandomizeNamesThePointItCannotStartFrom) {
    Start();
    ShowMainWindow();
    int number = 0;
    for (const char* method : {"Randomize", "Randomize + Simplex"}) {
        SCOPED_TRACE(method);
        const std::string name = "realpoint" + std::to_string(++number) + ".kxr";
        ASSERT_NE(ShowSpectrum(name, kEisPoints, EisFrequency,
                               [](int i) {
                                   const std::complex<double> z = EisCellImpedance(EisFrequency(i));
                                   return i == 4   ? std::complex<double>(z.real(), 0)
                                          : i == 9 ? std::complex<double>()
                                                   : z;
                               }),
                  nullptr);
        const std::string bytes = Tmp.ReadFile("data/" + name);
        simulation::TZFitPage* page = OpenZFit(method);
        ASSERT_NE(page, nullptr);
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        UserPick(page->cChi2Weight_ZF, "1");
        UserType(page->cModel_ZF->lineEdit(), "R1+C2/R2");
        ExpectMinimizeRefused(frm,
                              "Randomize error : point 4 (" +
                                  foundation::FormatSignificant(EisFrequency(4), 4, false) +
                                  " Hz) has -Im(Z) = 0, from which Randomize cannot draw its start values !",
                              name, bytes);
        frm->close();
        QApplication::processEvents();
    }
}

// Points the fit cannot use were left out without a word, and the chi-square read as one over the whole
// spectrum: points at 0 Ohm with the |Z| weight (they add nothing to the weighted sum), points whose
// frequency, Re or -Im is no number and points at 0 Hz (the trace does not hold them). The note says how many
// were left out and why, for every method; the fit itself stays as it was.
TEST_F(ImpedanceApp, ZFitSaysWhichPointsItLeftOut) {
    Start();
    ShowMainWindow();
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* Case;
        int X, Y;
        const char* Method;
        std::function<double(int)> Frequency;
        std::function<std::complex<double>(int)> Impedance;
        std::string Clause;
        int Fitted; // the points of the result file
        // What Calculate says after the fit: the fit marks the range it fitted (without the 0 Hz point at
        // the end), and Calculate evaluates that range.
        std::string CalculateClause;
    } cases[] = {
        {"at 0 Ohm", 37, 38, "Levenberg-Marquardt", EisFrequency,
         [](int i) { return i == 3 || i == 7 ? std::complex<double>() : EisCellImpedance(EisFrequency(i)); },
         "2 points at 0 Ohm left out of the |Z|-weighted sum", kEisPoints,
         "2 points at 0 Ohm left out of the |Z|-weighted sum"},
        {"no number, Randomize alone", 37, 38, "Randomize", EisFrequency,
         [nan](int i) { return i == 3 ? std::complex<double>(nan, 1) : EisCellImpedance(EisFrequency(i)); },
         "1 point with no number left out", kEisPoints - 1, "1 point with no number left out"},
        {"no number in Re and -Im", 37, 38, "Randomize + Simplex", EisFrequency,
         [nan, inf](int i) {
             const std::complex<double> z = EisCellImpedance(EisFrequency(i));
             return i == 4   ? std::complex<double>(nan, z.imag())
                    : i == 6 ? std::complex<double>(z.real(), inf)
                             : z;
         },
         "2 points with no number left out", kEisPoints - 2, "2 points with no number left out"},
        {"no number and 0 Hz on a Bode plot", 32, 36, "Levenberg-Marquardt",
         [nan](int i) { return i == 5                ? nan
                               : i == kEisPoints - 1 ? 0.0
                                                     : EisFrequency(i); },
         [](int i) { return EisCellImpedance(EisFrequency(i)); },
         "1 point with no number and 1 point at 0 Hz or below left out", kEisPoints - 2,
         "1 point with no number left out"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string name = "leftout" + std::to_string(++number);
        ASSERT_NE(ShowSpectrum(name + ".kxr", kEisPoints, c.Frequency, c.Impedance, c.X, c.Y), nullptr);
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
        ASSERT_NE(page, nullptr);
        UserPick(page->cMethod_ZF, c.Method);
        UserPick(page->cChi2Weight_ZF, "|Z|");
        page->neNbIterRand_ZF->SetValueNoBeep(200);
        page->RandomSeed = 7;
        UserType(page->cModel_ZF->lineEdit(), "R1+C2/(R2+W2)");
        UserClick(frm->btMinimize);
        EXPECT_TRUE(Boxes.Texts().empty() ||
                    Boxes.Texts() ==
                        std::vector<std::string>{"Warning : the fit will be performed on Re(Z) and "
                                                 "Im(Z), even if it does not correspond to the "
                                                 "selected representation !"})
            << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        const std::string note = platform::ToWin1252(page->lNote_ZF->text());
        EXPECT_EQ(note.substr(0, c.Clause.size()), c.Clause) << note;
        EXPECT_NE(page->lChi2_ZF->text(), "xxxx");
        const analysis::TTextLines lines = page->ResultsText("");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "   note: " + note), lines.end());
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        ASSERT_TRUE(datafiles::OpenFileData(Tmp.Root() + "data/" + name + "_zfit.kxp", header, rec));
        EXPECT_EQ(header.NbPoints, c.Fitted);
        // Calculate evaluates the values as they stand and says the same.
        UserClick(page->Button1);
        EXPECT_TRUE(Boxes.Texts().size() <= 1) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        EXPECT_EQ(platform::ToWin1252(page->lNote_ZF->text()), c.CalculateClause);
        frm->close();
        QApplication::processEvents();
    }
}

// The grid of a long circuit: typing "R1+Q2/R2+...+Q29/R29" (88 rows) into the circuit box refilled the grid
// at every key, and each cell it set measured the text of every cell again to fit the columns: the page
// hung for seconds while the user typed, and a fit, which refills the grid at every stage, spent most of
// its processor time there. A change now measures its own cells only, and the columns still fit their
// texts, shrinking back when the texts go.
TEST_F(ImpedanceApp, ZFitGridOfALongCircuitMeasuresOnlyTheCellsThatChange) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnEis();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_NE(page->cModel_ZF->lineEdit(), nullptr);
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    std::string circuit = "R1";
    for (int n = 2; n <= 29; ++n)
        circuit += "+Q" + std::to_string(n) + "/R" + std::to_string(n);
    // Every key but the last, then the last alone: its refill sets each cell of the grid at most twice.
    UserType(page->cModel_ZF->lineEdit(), QString::fromStdString(circuit.substr(0, circuit.size() - 1)));
    const int64_t before = grid->TextsMeasured();
    QTest::keyClicks(page->cModel_ZF->lineEdit(), QString::fromStdString(circuit.substr(circuit.size() - 1)));
    ASSERT_EQ(grid->rowCount(), 1 + 28 * 3 + 1);
    ASSERT_EQ(grid->CellText(grid->rowCount() - 1, 0), "R29");
    const int64_t cells = static_cast<int64_t>(grid->rowCount()) * grid->columnCount();
    EXPECT_LE(grid->TextsMeasured() - before, 2 * cells) << "texts measured by one key";
    // Each column as wide as its widest text with its margins, or its own width when that is wider.
    const auto fitted = [grid](const char* when) {
        const int own[] = {40, 18, 23, 59, 65, 59};
        ASSERT_EQ(grid->columnCount(), 6);
        for (int c = 0; c < grid->columnCount(); ++c) {
            int widest = own[c];
            for (int row = 0; row < grid->rowCount(); ++row)
                widest = std::max(widest, grid->fontMetrics().horizontalAdvance(grid->CellText(row, c)) + 10);
            EXPECT_EQ(grid->columnWidth(c), widest) << when << ", column " << c;
        }
    };
    fitted("28 arcs");
    // A long value typed in the last row widens its column; a short circuit gives the width back.
    UserTypeInCell(grid, grid->model()->index(grid->rowCount() - 1, 3), "0.000000000123456789");
    fitted("a long value");
    EXPECT_GT(grid->columnWidth(3), 59);
    UserType(page->cModel_ZF->lineEdit(), "R1");
    fitted("R1");
    EXPECT_EQ(grid->columnWidth(3), 59);
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

// A circuit longer than the 255 characters the page takes was cut there before it was parsed: the cut failed
// as "syntax error", which said nothing of the length, or parsed as another circuit (R100 cut to R10),
// which the page then fitted without a word. Minimize and Calculate refuse it with the reason; nothing is
// written.
TEST_F(ImpedanceApp, ZFitRefusesACircuitLongerThanItTakesAndSaysWhy) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnEis();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    const std::string bytes = Tmp.ReadFile("data/eis.kxr");
    // 251 characters: R1, R11 ... R71 and R200 in series.
    std::string base = "R1";
    for (int n = 11; n <= 71; ++n)
        base += "+R" + std::to_string(n);
    base += "+R200";
    ASSERT_EQ(base.size(), 251u);
    for (const std::string& circuit : {base + "+C2/R2", base + "+R100"}) {
        SCOPED_TRACE(circuit.substr(base.size()));
        UserType(page->cModel_ZF->lineEdit(), QString::fromStdString(circuit));
        ExpectMinimizeRefused(frm, "Error : circuit definition error : circuit longer than 255 characters !",
                              "eis.kxr", bytes);
        UserClick(page->Button1);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{" Z Fit error : circuit definition error : circuit "
                                                          "longer than 255 characters !"});
        Boxes.Clear();
        EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/eis_zfit.kxp"));
    }
    frm->close();
    QApplication::processEvents();
}

// Levenberg-Marquardt's last call of up to 100 iterations may pass its limit, and the count the page shows
// is the stage's whole count, the fits that go on from a deeper end it found included. A count past the
// limit came with no word of the limit when the fit converged in that call, and one that stopped there named
// the count as its limit ("its limit of 200 iterations" under a limit of 150). The note names the limit,
// and the count made when it passed it, whenever the count shown reaches the limit. While the fit looks
// elsewhere the page showed the count of the look's own polish beside the looks ("11 (LM, 1 other starts)"
// after 190): it keeps the stage's. Three arcs fitted with four, from two starts, under a limit of 150.
TEST_F(ImpedanceApp, ZFitNoteSaysWhenTheCountShownReachedTheLimit) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitLevMarOn("limit.kxr", ThreeArcSpectrum(), 1e6);
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPick(page->cChi2Weight_ZF, "|Z|");
    UserPickRow(page->cmboStopIterOption_ZF, 1); // iterations
    UserType(page->tStopIter_ZF, "150");
    UserType(page->cModel_ZF->lineEdit(), "R1+Q2/R2+Q3/R3+Q4/R4");
    const char* const labels[] = {"R1", "Q2", "a2", "R2", "Q3", "a3", "R3", "Q4", "a4", "R4"};
    const struct {
        std::array<const char*, 10> Start;
        const char* Count;
        const char* Clause;
    } cases[] = {
        {{"7.2", "2.7e-05", "0.8", "150", "0.0099", "0.51", "82", "0.19", "0.54", "19"},
         "190",
         "Levenberg-Marquardt converged as it reached its limit of 150 iterations (190 made): it looked no "
         "further for a deeper end"},
        {{"56", "8.1e-05", "0.75", "560", "0.00016", "0.81", "710", "0.67", "0.72", "170"},
         "200",
         "Levenberg-Marquardt stopped at its limit of 150 iterations (200 made) before it converged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Count);
        for (size_t k = 0; k < c.Start.size(); ++k)
            SetGridValue(page->GridParam_ZF, labels[k], c.Start[k], 3);
        // Each count shown beside the looks is the one the stage showed last.
        QString stage;
        std::vector<std::string> looks;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, frm, [&] {
            const QString shown = page->lNbIt_ZF->text();
            if (!shown.contains("other starts"))
                stage = shown;
            else if (!shown.startsWith(stage + " ("))
                looks.push_back(shown.toStdString() + " after " + stage.toStdString());
        });
        watch.start();
        UserClick(frm->btMinimize);
        watch.stop();
        EXPECT_TRUE(looks.empty()) << ::testing::PrintToString(looks);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        EXPECT_EQ(page->lNbIt_ZF->text().toStdString(), c.Count);
        const std::string note = platform::ToWin1252(page->lNote_ZF->text());
        EXPECT_NE(note.find(c.Clause), std::string::npos) << note;
        EXPECT_EQ(note.find("limit of " + std::string(c.Count)), std::string::npos) << note;
    }
    frm->close();
    QApplication::processEvents();
}

// With the |Z| weight a point at 0 Ohm adds nothing to the sum: the check of too few points counted it, and a
// spectrum with one point away from 0 Ohm ran a fit of three parameters on two values. It is refused with
// the reason; nothing is written.
TEST_F(ImpedanceApp, ZFitCountsOnlyThePointsAwayFrom0OhmUnderTheModulusWeight) {
    Start();
    ShowMainWindow();
    ASSERT_NE(ShowSpectrum(
                  "onepoint.kxr", kEisPoints, EisFrequency,
                  [](int i) { return i == 6 ? EisCellImpedance(EisFrequency(i)) : std::complex<double>(); }),
              nullptr);
    const std::string bytes = Tmp.ReadFile("data/onepoint.kxr");
    simulation::TZFitPage* page = OpenZFit("Levenberg-Marquardt");
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPick(page->cChi2Weight_ZF, "|Z|");
    UserType(page->cModel_ZF->lineEdit(), "R1+C2/R2");
    ExpectMinimizeRefused(
        frm,
        "Z fit error : 1 point away from 0 Ohm gives 2 values (real and imaginary parts): too "
        "few to fit 3 parameters; the 42 points at 0 Ohm add nothing to the |Z|-weighted sum !",
        "onepoint.kxr", bytes);
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/onepoint_zfit.kxp"));
    frm->close();
    QApplication::processEvents();
}

// On a Bode plot the trace holds a point whose Re(Z) or -Im(Z) is no number while its frequency and |Z|
// are: Minimize and Calculate refused it as "cannot read point 8", naming the point but not why.
TEST_F(ImpedanceApp, ZFitSaysWhyItCannotReadAPoint) {
    Start();
    ShowMainWindow();
    for (const int column : {37, 38}) {
        const std::string name = "nan" + std::to_string(column) + ".kxr";
        SCOPED_TRACE(name);
        ASSERT_NE(ShowSpectrum(
                      name, kEisPoints, EisFrequency, [](int i) { return EisCellImpedance(EisFrequency(i)); },
                      32, 36, [column](int var, int i) { return var == column && i == 8; }),
                  nullptr);
        const std::string bytes = Tmp.ReadFile("data/" + name);
        simulation::TZFitPage* page = OpenZFit("Levenberg-Marquardt");
        ASSERT_NE(page, nullptr);
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        UserType(page->cModel_ZF->lineEdit(), "R1+C2/R2");
        const std::string reason =
            std::string("cannot read point 8: its ") + (column == 37 ? "Re(Z)" : "-Im(Z)") + " is no number";
        UserClick(frm->btMinimize);
        std::vector<std::string> texts = Boxes.Texts();
        // The warning that the fit reads Re(Z) and -Im(Z) comes once.
        std::erase_if(texts, [](const std::string& t) { return t.rfind("Warning : ", 0) == 0; });
        EXPECT_EQ(texts, std::vector<std::string>{"Error : " + reason + " !"});
        Boxes.Clear();
        EXPECT_EQ(Tmp.ReadFile("data/" + name), bytes);
        UserClick(page->Button1);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{" Z Fit error : " + reason + " !"});
        Boxes.Clear();
        frm->close();
        QApplication::processEvents();
    }
}

// A spectrum whose every point has no number leaves the trace no point: Minimize showed two boxes, "No
// selected points !" and "Error : the selection is empty !", neither saying why. One box says it.
TEST_F(ImpedanceApp, ZFitOnASpectrumWithNoNumberSaysWhyInOneBox) {
    Start();
    ShowMainWindow();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_NE(ShowSpectrum("nonumber.kxr", kEisPoints, EisFrequency,
                           [nan](int) { return std::complex<double>(nan, nan); }),
              nullptr);
    const std::string bytes = Tmp.ReadFile("data/nonumber.kxr");
    simulation::TZFitPage* page = OpenZFit("Levenberg-Marquardt");
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserType(page->cModel_ZF->lineEdit(), "R1+C2/R2");
    ExpectMinimizeRefused(
        frm,
        "Error : the selection is empty: the trace holds no point to fit (43 points with no "
        "number) !",
        "nonumber.kxr", bytes);
    frm->close();
    QApplication::processEvents();
}

// A cycle-by-cycle run saves the block of every cycle to the data file's results file. One the user made
// read-only showed one box per cycle, each saying the same, and none said which cycles went unsaved. The
// failure is told once, when the run has ended, with the cycles whose results were not saved; the cycles
// before it are saved.
TEST_F(ImpedanceApp, ZFitCycleByCycleTellsAFailedSaveOnceWithTheCyclesNotSaved) {
    namespace fs = std::filesystem;
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnCyclesAtTheCellsValues();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPick(page->cbCycle_ZF, "all");
    UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
    const std::string fitFile = Tmp.Root() + "data/cycles.fit";
    const struct {
        const char* Case;
        const char* ReadOnlyFrom; // the cycle shown when the file turns read-only
        const char* Cycles;       // those the box names
        int Saved;                // the blocks the file holds after the run
    } cases[] = {
        {"read-only before the run", "2", "cycles 2 to 5", 0},
        {"read-only from cycle 4", "4", "cycles 4, 5", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        if (fs::exists(fitFile)) fs::permissions(fitFile, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(fitFile);
        QTimer readOnly;
        readOnly.setInterval(0);
        QObject::connect(&readOnly, &QTimer::timeout, frm, [&] {
            if (page->lCycleNum_ZF->text() != c.ReadOnlyFrom) return;
            readOnly.stop();
            if (!fs::exists(fitFile)) Tmp.WriteFile("data/cycles.fit", "kept by the user\r\n");
            fs::permissions(fitFile, fs::perms::owner_read);
        });
        readOnly.start();
        UserClick(frm->btMinimize);
        readOnly.stop();
        const std::vector<std::string> boxes = Boxes.Texts();
        Boxes.Clear();
        ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
        const std::string told = "The results of " + std::string(c.Cycles) + " could not be written to " +
                                 platform::ReadableName(fitFile) + " : ";
        EXPECT_EQ(boxes[0].rfind(told, 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("read-only"), std::string::npos) << boxes[0];
        EXPECT_EQ(page->lCycleNum_ZF->text(), "5") << "the run went on to its last cycle";
        const std::string saved = Tmp.ReadFile("data/cycles.fit");
        int blocks = 0;
        for (size_t at = saved.find("=== Z fit Analysis ("); at != std::string::npos;
             at = saved.find("=== Z fit Analysis (", at + 1))
            ++blocks;
        EXPECT_EQ(blocks, c.Saved) << saved;
    }
    fs::permissions(fitFile, fs::perms::owner_write, fs::perm_options::add);
    frm->close();
    QApplication::processEvents();
}

// After a fit the chi-square sums and the count of iterations stayed when the user changed what they
// describe (another circuit picked or typed, a value typed in the grid, other points marked in the graph),
// as though they belonged to it. They are cleared then. The other weight shows the other sum of the same
// values, not the count of a fit of another sum; a control that changes nothing of what was fitted keeps
// them. Every control of the page is swept.
TEST_F(ImpedanceApp, ZFitClearsItsResultsWhenWhatTheyDescribeChanges) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A technique shows beside the main window's graph, where the file is shown (the user marks its points).
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    simulation::TZFitPage* page = ZFitOnEis();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    analysis::TParameterGrid* grid = page->GridParam_ZF;
    enum class EShown { Kept, Cleared, OtherSum };
    const struct {
        const char* Control; // the page's control changed (empty: the graph's points)
        const char* Change;
        std::function<void()> Do;
        EShown Shown;
    } cases[] = {
        {"cModel_ZF", "another circuit picked", [&] { UserPick(page->cModel_ZF, "R1+C2/R2"); },
         EShown::Cleared},
        {"cModel_ZF", "another circuit typed", [&] { UserType(page->cModel_ZF->lineEdit(), "R1+Q2/R2"); },
         EShown::Cleared},
        {"GridParam_ZF", "a value typed", [&] { SetGridValue(grid, "R2", "300", 3); }, EShown::Cleared},
        {"GridParam_ZF", "a parameter held", [&] { SetGridValue(grid, "R2", "0", 1); }, EShown::Kept},
        {"GridParam_ZF", "a sign typed", [&] { SetGridValue(grid, "R2", "+", 2); }, EShown::Kept},
        {"cChi2Weight_ZF", "the other weight", [&] { UserPick(page->cChi2Weight_ZF, "1"); },
         EShown::OtherSum},
        {"cMethod_ZF", "another method", [&] { UserPick(page->cMethod_ZF, "Simplex"); }, EShown::Kept},
        {"cbCycle_ZF", "all cycles", [&] { UserPick(page->cbCycle_ZF, "all"); }, EShown::Kept},
        {"neNbIterRand_ZF", "other draws", [&] { UserTypeNumber(page->neNbIterRand_ZF, "500"); },
         EShown::Kept},
        {"cmboStopIterOption_ZF", "stop on iterations",
         [&] { UserPick(page->cmboStopIterOption_ZF, "iterations"); }, EShown::Kept},
        {"tStopIter_ZF", "another stop value", [&] { UserType(page->tStopIter_ZF, "5000"); }, EShown::Kept},
        {"cbRandomizeCycle_ZF", "randomize on all cycles",
         [&] {
             UserPick(page->cMethod_ZF, "Randomize + Levenberg-Marquardt");
             UserPick(page->cbCycle_ZF, "all");
             UserPick(page->cbRandomizeCycle_ZF, "all cycles");
         },
         EShown::Kept},
        {"", "other points marked",
         [&] {
             graphs::TTeeGraphWin* win = graphs::GraphWinManager().GetActiveWin();
             UserMarksBand(g, win, 0, 120, INFINITY);
         },
         EShown::Cleared},
    };
    // The sweep covers every control of the page the user changes.
    std::set<std::string> swept, controls;
    for (const auto& c : cases)
        if (*c.Control) swept.insert(c.Control);
    for (QWidget* w : page->findChildren<QWidget*>())
        if ((qobject_cast<QComboBox*>(w) || dynamic_cast<foundation::TNumEdit*>(w) || w == grid ||
             (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))) &&
            w->objectName().endsWith("_ZF"))
            controls.insert(w->objectName().toStdString());
    EXPECT_EQ(swept, controls);
    const std::vector<const QLabel*> results{page->lChi2_ZF, page->lChiN_ZF, page->lNbIt_ZF};
    const auto shown = [&] {
        std::vector<std::string> texts;
        for (const QLabel* l : results)
            texts.push_back(l->text().toStdString());
        return texts;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Change);
        // A fit of the cell's circuit under the |Z| weight first.
        UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
        UserPick(page->cbCycle_ZF, "current");
        UserPick(page->cChi2Weight_ZF, "|Z|");
        UserPick(page->cmboStopIterOption_ZF, "relative error");
        UserType(page->tStopIter_ZF, "0.001");
        UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
        const char* values[4] = {"26", "1.4e-5", "195", "28"};
        for (int row = 1; row <= 4; ++row) {
            SetGridValue(grid, grid->CellText(row, 0).toLatin1().constData(), values[row - 1], 3);
            SetGridValue(grid, grid->CellText(row, 0).toLatin1().constData(), "1", 1);
        }
        UserClick(frm->btMinimize);
        ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        const std::vector<std::string> fitted = shown();
        for (const std::string& text : fitted)
            ASSERT_NE(text, "xxxx");
        c.Do();
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        const std::vector<std::string> after = shown();
        if (c.Shown == EShown::Kept) {
            EXPECT_EQ(after, fitted);
        } else if (c.Shown == EShown::Cleared) {
            EXPECT_EQ(after, (std::vector<std::string>{"xxxx", "xxxx", "xxxx"}));
        } else {
            EXPECT_EQ(after[2], "xxxx") << "the count of a fit of the other sum";
            EXPECT_NE(after[0], "xxxx");
            EXPECT_NE(after[0], fitted[0]);
            UserPick(page->cChi2Weight_ZF, "|Z|");
            const std::vector<std::string> back = shown();
            EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + 2),
                      std::vector<std::string>(fitted.begin(), fitted.begin() + 2))
                << "the fitted sum again";
        }
    }
    frm->close();
    QApplication::processEvents();
}

// Copy put a circuit the page refuses (longer than the 255 characters it takes) on the clipboard cut at 255
// characters, as another circuit, and Edit gave the circuit editor the text cut there (OK then offered to
// add the other circuit). The block copied holds the whole text; Edit refuses the circuit with the reason
// Calculate gives, the editor not opened. On the Z Fit and the Z Sim page.
TEST_F(ImpedanceApp, CopyAndEditOfACircuitTooLongGiveItsWholeTextOrRefuseIt) {
    Start();
    ShowMainWindow();
    simulation::TZFitPage* fit = ZFitOnEis();
    ASSERT_NE(fit, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    std::string tooLong = "R1";
    for (int k = 2; std::ssize(tooLong) <= 255; ++k)
        tooLong += "+C" + std::to_string(k) + "/R" + std::to_string(k);
    const struct {
        int Tool;
        const char* Combo;
    } pages[] = {{10, "cModel_ZF"}, {11, "cModel_ZS"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.Combo);
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), p.Tool));
        auto* combo = frm->Page(p.Tool)->findChild<QComboBox*>(p.Combo);
        ASSERT_NE(combo, nullptr);
        UserPick(combo, "R1+C2/(R2+W2)");
        UserClick(p.Tool == 10 ? fit->Button1 : frm->btCalculate);
        ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        UserType(combo->lineEdit(), QString::fromStdString(tooLong));
        QApplication::clipboard()->clear();
        ASSERT_TRUE(frm->btCopyRes->isEnabled());
        UserClick(frm->btCopyRes);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        const std::string copied = QApplication::clipboard()->text().toStdString();
        EXPECT_NE(copied.find("Equivalent circuit:\r\n   " + tooLong + "\r\n"), std::string::npos) << copied;
        // Edit (an editor that opens anyway is closed).
        std::string edited;
        QTimer::singleShot(0, [&] {
            if (auto* win = dynamic_cast<simulation::TEditZModelWin*>(QApplication::activeModalWidget())) {
                edited = platform::ToWin1252(win->tModel->text());
                win->reject();
            }
        });
        UserClick(
            frm->Page(p.Tool)->findChild<QPushButton*>(p.Tool == 10 ? "bEditModel_ZF" : "bEditModel_ZS"));
        QApplication::processEvents();
        EXPECT_EQ(edited, "") << "the editor opened";
        EXPECT_EQ(Boxes.Texts(),
                  std::vector<std::string>{platform::ToWin1252(frm->windowTitle()) +
                                           " error : circuit definition error : circuit longer "
                                           "than 255 characters !"});
        Boxes.Clear();
        EXPECT_EQ(platform::ToWin1252(combo->currentText()), tooLong) << "the page keeps the circuit";
    }
    frm->close();
    QApplication::processEvents();
}

// Kramers-Kronig said "cannot read point 8" of a point of an admittance plot whose Re(Z) in the file is no
// number, without saying why; the Z fit names the value. So does Kramers-Kronig now.
TEST_F(ImpedanceApp, KramersKronigSaysWhyItCannotReadAPoint) {
    Start();
    ShowMainWindow();
    // The cell's admittance shown from the file's own Re(Y) and Im(Y); Re(Z) of point 8 is no number.
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile(
        "data/kknan.kxr",
        graphs::test::DataFileBytes({32, 37, 38, 119, 120}, kEisPoints, kEisExpCode, [](int var, int i) {
            const std::complex<double> z = EisCellImpedance(EisFrequency(i));
            switch (var) {
            case 32:
                return EisFrequency(i);
            case 37:
                return i == 8 ? std::numeric_limits<double>::quiet_NaN() : z.real();
            case 38:
                return -z.imag();
            case 119:
                return (1.0 / z).real();
            default:
                return (1.0 / z).imag();
            }
        }));
    ShowFileWithAxes(Tmp.Root() + "data/", "kknan.kxr", 119, 120);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 12));
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{
                                 "Kramers-Kronig error : cannot read point 8: its Re(Z) is no number !"});
    Boxes.Clear();
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

// After a fit, another file loaded into the graph window, another trace picked, another cycle shown or the
// file shown replaced left the fit's chi-square, count and note on the page, beside the selection of the
// points fitted ("total points = 43"), as though they described the data the page now works on. The results
// go then, and the selection shown is that of the data now analysed.
TEST_F(ImpedanceApp, ZFitClearsItsResultsWhenTheDataItWorksOnChange) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A technique shows beside the main window's graph, where the files are shown.
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    constexpr int kOtherPoints = 17;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cell's spectrum with point 5 of no number (the note of a fit says so), and another of 17 points.
    const auto cell = [nan](int i) {
        return i == 5 ? std::complex<double>(nan, 1) : EisCellImpedance(EisFrequency(i));
    };
    const auto other = [](int i) { return 1.5 * EisCellImpedance(EisFrequency(i)); };
    const auto otherBytes = [&] {
        return graphs::test::DataFileBytes({32, 37, 38, 36, 35}, kOtherPoints, kEisExpCode,
                                           [&](int var, int i) {
                                               const std::complex<double> z = other(i);
                                               return var == 32   ? EisFrequency(i)
                                                      : var == 37 ? z.real()
                                                      : var == 38 ? -z.imag()
                                                                  : std::abs(z);
                                           });
    };
    const auto showCell = [&](const char* name) {
        return ShowSpectrum(name, kEisPoints, EisFrequency, cell) != nullptr;
    };
    const auto cycleShown = [](int cycle) {
        graphs::TTeeGraphWin* win = graphs::GraphWinManager().GetActiveWin();
        if (!win->chkCycleLoopSelection->isChecked()) UserClick(win->chkCycleLoopSelection);
        UserType(win->neCycleLoopSelection, QString::number(cycle));
    };
    const struct {
        const char* Change;
        const char* Fitted;         // the name of the file fitted, without its extension
        std::function<bool()> Show; // the data fitted first
        std::function<void()> Do;
        int Points;        // the points of the data then analysed
        const char* Cycle; // their cycle
        bool Note;         // the fit's note says something
    } cases[] = {
        {"another file loaded into the graph window", "cell1", [&] { return showCell("cell1.kxr"); },
         [&] { ShowSpectrum("other.kxr", kOtherPoints, EisFrequency, other); }, kOtherPoints, "....", true},
        {"another trace picked", "cell2",
         [&] {
             if (!showCell("cell2.kxr")) return false;
             Tmp.WriteFile("data/other.kxr", otherBytes());
             graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
             if (!graphs::test::ShowFileTrace(g, Tmp.Root() + "data/other.kxr", 37, 38)) return false;
             g->Traces()->SelectTrace(g->Traces()->At(0));
             return true;
         },
         [&] {
             QMenu active;
             graphs::GraphWinManager().GetActiveGraph()->FillActiveTraceMenu(&active);
             for (QAction* a : active.actions())
                 if (a->text().contains("other.kxr")) a->trigger();
         },
         kOtherPoints, "....", true},
        {"the file shown replaced", "cell4", [&] { return showCell("cell4.kxr"); },
         [&] {
             ASSERT_TRUE(platform::ReplaceFileAtomically(Tmp.Root() + "data/cell4.kxr", otherBytes()));
             Program->GraphWindows().RefreshGraphTraces(); // the graph timer ticks
             ASSERT_EQ(Boxes.Texts().size(), 1u) << "the file replaced is told";
             Boxes.Clear();
         },
         kOtherPoints, "....", true},
        {"another cycle shown", "cycles",
         [&] {
             if (!ShowCycles()) return false;
             cycleShown(2);
             return true;
         },
         [&] { cycleShown(3); }, kPerCycle, "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Change);
        ASSERT_TRUE(c.Show()) << ::testing::PrintToString(Boxes.Texts());
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10));
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        auto* page = dynamic_cast<simulation::TZFitPage*>(frm->Page(10));
        ASSERT_NE(page, nullptr);
        UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
        UserPick(page->cbCycle_ZF, "current");
        UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
        const char* values[4] = {"26", "1.4e-5", "195", "28"};
        for (int row = 1; row <= 4; ++row)
            SetGridValue(page->GridParam_ZF, page->GridParam_ZF->CellText(row, 0).toLatin1().constData(),
                         values[row - 1], 3);
        UserClick(frm->btMinimize);
        ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        for (const QLabel* l : {page->lChi2_ZF, page->lChiN_ZF, page->lNbIt_ZF})
            ASSERT_NE(l->text(), "xxxx") << l->objectName().toStdString();
        ASSERT_EQ(page->lNote_ZF->text().isEmpty(), !c.Note) << page->lNote_ZF->text().toStdString();

        c.Do();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        for (const QLabel* l : {page->lChi2_ZF, page->lChiN_ZF, page->lNbIt_ZF})
            EXPECT_EQ(l->text().toStdString(), "xxxx") << l->objectName().toStdString();
        EXPECT_EQ(page->lNote_ZF->text().toStdString(), "") << "the note judged the fit of the other data";
        EXPECT_EQ(page->lCycleNum_ZF->text().toStdString(), "....") << "the cycle fitted";
        // The selection is that of the trace now analysed, every point it shows.
        graphs::TChartTrace* now = graphs::GraphWinManager().GetActiveGraph()->Traces()->SelectedTrace();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(page->Selection.TraceName->text().toStdString(), now->ModelTrace().GetCaption());
        EXPECT_EQ(page->Selection.NbPts->text().toStdString(), std::to_string(c.Points));
        const graphs::TTrace& shown = now->ModelTrace();
        int32_t first = 0;
        while (first < shown.Main.Count() && shown.Main.IsNull(first))
            ++first;
        ASSERT_LT(first, shown.Main.Count());
        EXPECT_EQ(page->Selection.Cursor1Index->text().toStdString(),
                  std::to_string(shown.TraceToDataIndex(first)));
        EXPECT_EQ(page->lCycleNum0_ZF->text().toStdString(), c.Cycle);
        // Save appends no block of the fitted values under the selection of other data.
        const std::string results = "data/" + std::string(c.Fitted) + ".fit";
        const bool before = std::filesystem::exists(Tmp.Root() + results);
        const std::string bytes = before ? Tmp.ReadFile(results) : "";
        ASSERT_TRUE(frm->btSave->isEnabled());
        UserClick(frm->btSave);
        ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_NE(Boxes.Texts()[0].find("the data analysed changed since the last evaluation"),
                  std::string::npos)
            << Boxes.Texts()[0];
        Boxes.Clear();
        EXPECT_EQ(std::filesystem::exists(Tmp.Root() + results), before);
        EXPECT_EQ(before ? Tmp.ReadFile(results) : "", bytes) << "the results file";
        frm->close();
        QApplication::processEvents();
    }
}

// A cycle-by-cycle run that stops because its parameters file cannot be written keeps the values fitted to
// the cycle it stopped in; the page showed the selection of the cycle evaluated before (the last of the
// earlier run) beside them, and Save wrote both in one block: cycle 5's points with cycle 2's values. The
// selection shown, and saved, is that of the points the values were fitted to.
TEST_F(ImpedanceApp, ZFitStoppedByAFileItCannotWriteSavesTheCycleItsValuesBelongTo) {
    namespace fs = std::filesystem;
    Start();
    ShowMainWindow();
    simulation::TZFitPage* page = ZFitOnCyclesAtTheCellsValues();
    ASSERT_NE(page, nullptr) << ::testing::PrintToString(Boxes.Texts());
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPick(page->cbCycle_ZF, "all");
    UserPick(page->cMethod_ZF, "Levenberg-Marquardt");
    UserClick(frm->btMinimize);
    ASSERT_EQ(page->lCycleNum0_ZF->text(), "5") << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    const std::string params = Tmp.Root() + "data/cycles_zfitparam.kxp";
    fs::permissions(params, fs::perms::owner_read);
    UserClick(frm->btMinimize); // stops in cycle 2
    fs::permissions(params, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    ASSERT_EQ(page->lCycleNum_ZF->text(), "2");
    EXPECT_EQ(page->lCycleNum0_ZF->text(), "2") << "the selection shown is another cycle's";
    const std::string fitFile = Tmp.Root() + "data/cycles.fit";
    if (fs::exists(fitFile)) fs::remove(fitFile);
    UserClick(frm->btSave);
    const std::string saved = Tmp.ReadFile("data/cycles.fit");
    EXPECT_NE(saved.find("   cycle: 2\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("   cycle: 5\r\n"), std::string::npos) << saved;
    frm->close();
    QApplication::processEvents();
}

} // namespace
} // namespace lu::app::test
