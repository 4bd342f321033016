// The corrosion tools reached from a graph window of the assembled program: a Corr. Sim linear scan
// written to "CorrSim.kxr" and shown, then Tafel Fit's construction and its simplex refinement on it.
#include "AppFixture.h"
#include "UserActions.h"

#include "AsciiUnitsGuard.h"
#include "analysis/AnalysisSession.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/MultiExp.h"
#include "analysis/ui/MultiExpPages.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/QcmPages.h"
#include "analysis/ui/RpFitPage.h"
#include "analysis/ui/TafelFitPage.h"
#include "analysis/tests/TafelNoisyDraw.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/VaspFitPage.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "datafiles/VarIds.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/DataFileWriter.h"
#include "experiments/ui/MainForm.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/model/Services.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "numerics/VrRandom.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::app::test {

namespace {

// The number that a result label starts with.
double LeadingNumber(const QLabel* label) {
    return label->text().section(' ', 0, 0).toDouble();
}

bool HasLineStarting(const analysis::TTextLines& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

// Minimize on the Tafel Fit page from these start values (Ecorr, Icorr, beta a, beta c), all four ticked.
void MinimizeTafelFrom(analysis::TTeeAnalysisFrm& frm, analysis::TTafelFitPage& tafel,
                       const std::array<double, 4>& start) {
    UserTypeNumber(tafel.neEcorr_TA, QString::number(start[0], 'g', 12));
    UserTypeNumber(tafel.neIcorr_TA, QString::number(start[1], 'g', 12));
    UserTypeNumber(tafel.neBa_TA, QString::number(start[2], 'g', 12));
    UserTypeNumber(tafel.neBc_TA, QString::number(start[3], 'g', 12));
    for (QCheckBox* box : {tafel.cbSelEcorr_TA, tafel.cbSelIcorr_TA, tafel.cbSelBa_TA, tafel.cbSelBc_TA})
        UserTick(box);
    UserClick(frm.btMinimize);
}

// Tafel Fit opened on the active graph's trace and Calculate clicked, the switch to log|I| vs. Ewe answered
// Yes: the page (null when the window does not open).
analysis::TTafelFitPage* CalculateTafelFit(TProgram& program, lu::test::TScriptedMessageBoxes& boxes) {
    if (!analysis::ShowAnalysis(program.AnalysisSession(), foundation::kToolTafelFit)) return nullptr;
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    if (!frm) return nullptr;
    boxes.Answer({platform::IDYES});
    UserClick(frm->btCalculate);
    EXPECT_EQ(boxes.Texts().size(), 1u) << "the switch to log|I| vs. Ewe";
    EXPECT_TRUE(frm->btMinimize->isEnabled());
    boxes.Clear();
    return static_cast<analysis::TTafelFitPage*>(frm->Page(foundation::kToolTafelFit));
}

// Mode, time, Ewe and I of `count` points: a rest at 0.1 V (points 0 .. 49), then E from 0.05 V up by
// 1 mV a point to 0.25 V and down again, with I = 10 (E - 0.1) mA.
std::vector<std::vector<double>> RestThenSweep(int count) {
    std::vector<std::vector<double>> columns(4);
    for (int i = 0; i < count; ++i) {
        const bool rest = i < 50;
        const double e = rest ? 0.1 : i <= 250 ? 0.05 + 0.001 * (i - 50) : 0.25 - 0.001 * (i - 250);
        columns[0].push_back(rest ? datafiles::kPointModeRest : datafiles::kPointModePotential);
        columns[1].push_back(i);
        columns[2].push_back(e);
        columns[3].push_back(rest ? 0.0 : 10 * (e - 0.1));
    }
    return columns;
}

// The straight lines the tools drew on the chart (fit lines and segments): x1, y1, x2, y2 each, in order.
std::vector<std::array<double, 4>> DrawnToolLines(QCustomPlot* chart) {
    std::vector<std::array<double, 4>> lines;
    for (int i = 0; i < chart->itemCount(); ++i)
        if (auto* line = qobject_cast<QCPItemLine*>(chart->item(i)))
            lines.push_back({line->start->coords().x(), line->start->coords().y(), line->end->coords().x(),
                             line->end->coords().y()});
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Each line of `now` is the line of `was` moved by dy along Y.
void ExpectLinesMovedAlongY(const std::vector<std::array<double, 4>>& was,
                            const std::vector<std::array<double, 4>>& now, double dy, const char* when) {
    ASSERT_EQ(now.size(), was.size()) << when;
    for (size_t i = 0; i < was.size(); ++i)
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(now[i][k], was[i][k] + (k % 2 ? dy : 0), 1e-6) << when << " line " << i << " " << k;
}

// "&Graph Properties..." of the graph's menu, `act` run on the open dialog, which then closes with OK.
void RunCorrosionGraphProperties(graphs::TTeeGraph* graph,
                                 const std::function<void(graphs::TGraphPropertiesWin&)>& act) {
    RunGraphPropertiesOf(graph, act, true);
}

// On the Units page: the current shown in the unit of that name.
void ShowCurrentIn(graphs::TGraphPropertiesWin& w, const char* unit) {
    UserClick(Find<QPushButton>(&w, "pnlUnits"));
    UserTick(Find<QCheckBox>(&w, "cbI"));
    UserPick(Find<QComboBox>(&w, "cmbo_unit_I"), QString::fromUtf8(unit));
}

} // namespace

TEST_F(AppTest, RpFitSwitchesToIvsEweFindsRpAndRecalculatesOnTheBetas) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // E rises from 0 to 0.2 V; I = 10 (E - 0.1) mA.
    Tmp.WriteFile("data/rp.kxr", graphs::test::DataFileBytes({4, 6, 8}, 201, 6, [](int var, int i) {
                      const double e = 0.001 * i;
                      return var == 4 ? i : var == 6 ? e : 10 * (e - 0.1);
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "rp.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolRpFit));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* rp = static_cast<analysis::TRpFitPage*>(frm->Page(foundation::kToolRpFit));
    const std::string question =
        "Cannot perform Rp fit with the representation selected.\r\nSwitch the representation to I vs. Ewe ?";

    // No ends quietly; Yes shows the trace as I vs. Ewe.
    Boxes.Answer({platform::IDNO});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Texts(), std::vector<std::string>{question});
    EXPECT_EQ(rp->lbRp_RP->text(), "....");
    EXPECT_TRUE(frm->btCalculate->isEnabled());
    Boxes.Clear();
    Boxes.Answer({platform::IDYES});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Texts(),
              (std::vector<std::string>{
                  question, "Select points before launching the analysis !\r\nThis analysis needs "
                            "one zone of at least two consecutive marked points of the "
                            "selected trace."}));
    Boxes.Clear();
    graphs::TChartTrace* trace = g->Traces()->At(0);
    EXPECT_EQ(trace->GetInfo().XVar, 6);
    EXPECT_EQ(trace->GetInfo().YVar, 8);

    // Marked points around Ecorr: the window of +/- 25 mV, Rp, Ecorr and Stern-Geary Icorr.
    trace->ModelTrace().SelectRange(0, 200);
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(LeadingNumber(rp->lbRp_RP), 100, 0.5);
    EXPECT_NEAR(LeadingNumber(rp->lbEcorr_RP), 100, 1e-3);
    EXPECT_NEAR(LeadingNumber(rp->lbIcorr_RP), 260.87, 0.01);
    EXPECT_NEAR(rp->Selection.NbPts->text().toInt(), 51, 2) << "the points within 25 mV of Ecorr";

    // A beta recalculates at once on the same points, without a question.
    UserTypeNumber(rp->neBetaa_RP, "60");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(LeadingNumber(rp->lbIcorr_RP), 173.913, 0.01);
    EXPECT_EQ(rp->lbIcorr_RP->text().right(3), QString::fromUtf8(" µA"));
    // Betas that give no Icorr (beta a + beta c = 0) leave no Icorr of the betas before.
    UserTypeNumber(rp->neBetaa_RP, "-120");
    EXPECT_NEAR(LeadingNumber(rp->lbRp_RP), 100, 0.5);
    EXPECT_EQ(rp->lbIcorr_RP->text(), "....");
    UserTypeNumber(rp->neBetaa_RP, "60");
    EXPECT_NEAR(LeadingNumber(rp->lbIcorr_RP), 173.913, 0.01);
    // A current density on the Y axis: Rp per area, Icorr per area.
    {
        graphs::TGraphSetup density;
        g->Controler()->GetSetup(density);
        density.Units.Use_unit_I = 1;
        density.Units.Unit_I_div = 3; // cm²
        g->Controler()->ApplySetup(density, true);
        Boxes.Clear();
        trace = g->Traces()->At(0);
        trace->ModelTrace().SelectRange(0, 200);
        UserClick(frm->btCalculate);
        EXPECT_TRUE(rp->lbRp_RP->text().endsWith(QString::fromUtf8(" Ohm.cm²")))
            << rp->lbRp_RP->text().toStdString();
        EXPECT_TRUE(rp->lbIcorr_RP->text().endsWith(QString::fromUtf8(" µA/cm²")))
            << rp->lbIcorr_RP->text().toStdString();
        density.Units.Unit_I_div = 0;
        g->Controler()->ApplySetup(density, true);
        Boxes.Clear();
        trace = g->Traces()->At(0);
        trace->ModelTrace().SelectRange(0, 200);
        UserClick(frm->btCalculate);
        EXPECT_TRUE(rp->lbRp_RP->text().endsWith(" Ohm")) << rp->lbRp_RP->text().toStdString();
    }

    const analysis::TTextLines text = rp->ResultsText("12/14/26 05:00");
    ASSERT_GE(text.size(), 20u);
    EXPECT_EQ(text[0], "=== Rp Fit (12/14/26 05:00) ===");
    EXPECT_EQ(text[1], "selection:");
    EXPECT_EQ(text[9], "   total points = " + platform::ToWin1252(rp->Selection.NbPts->text()));
    EXPECT_EQ(text[10], "parameters:");
    EXPECT_EQ(text[11], "   beta c = 120.0 mV");
    EXPECT_EQ(text[12], "   beta a = 60 mV") << "the field's text as the user typed it";
    EXPECT_EQ(text[13], "   range = +/- 25.0 mV");
    EXPECT_EQ(text[14], "results:");
    EXPECT_EQ(text[15], "   Rp = " + platform::ToWin1252(rp->lbRp_RP->text()));
    EXPECT_TRUE(HasLineStarting(text, "   Icorr = 173.9"));
    EXPECT_EQ(text.back(), "");
    UserClick(frm->btSave);
    std::ifstream fit(Tmp.Root() + "data/rp.fit", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(fit), {}};
    EXPECT_NE(saved.find("=== Rp Fit ("), std::string::npos);
    frm->grab().save(QString::fromStdString(ShotPath("h49-rp-fit-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-rp-fit-graph.png")));

    // Tafel Fit declined twice: the representation last accepted is asked first, then the other one.
    trace->ModelTrace().SelectRange(0, 200);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolTafelFit));
    Boxes.Answer({platform::IDNO, platform::IDNO});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Texts().size(), 2u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(Boxes.Texts()[0].find("log|I| vs. Ewe ?"), std::string::npos) << Boxes.Texts()[0];
    EXPECT_NE(Boxes.Texts()[1].find("Ewe vs. log|I| ?"), std::string::npos) << Boxes.Texts()[1];
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().YVar, 8) << "the representation stays";
    EXPECT_TRUE(frm->btCalculate->isEnabled());
    frm->close();
    QApplication::processEvents();
}

// An LP recorded as a user sets it for a Tafel plot (from 250 mV below to 250 mV above the rest potential,
// 10 mV/s), then Tafel Fit's Calculate ("Yes" to log|I| vs. Ewe) and Close, then Rp Fit's Calculate with the
// Tafel curve the graph selected and "Yes" to I vs. Ewe. Tafel's automatic ranges lie 80 to 200 mV on either
// side of the smallest |I|, leave the charging spike of the sweep's first point out, and the page says which
// ranges it took; Rp Fit works on the recorded trace, which the graph, its legend and its Active Trace list
// keep (it kept only the Tafel curve, and the next fit ran on it).
TEST_F(AppTest, RpFitAfterTafelFitKeepsTheRecordedLpAndTafelSaysTheRangesItTook) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::LP});
    ASSERT_FALSE(HasFatalFailure());
    editors::TTechniqueForm* lp = ShowTechniqueForm(0);
    ASSERT_NE(lp, nullptr);
    UserTypeNumber(Find<foundation::TNumEdit>(lp, "ne_Ei"), "-0.25");
    UserPick(Find<QComboBox>(lp, "cmboEiVSEUnit"), "Eoc");
    UserTypeNumber(Find<foundation::TNumEdit>(lp, "ne_EL"), "0.25");
    UserPick(Find<QComboBox>(lp, "cmboELVSEUnit"), "Eoc");
    UserTypeNumber(Find<foundation::TNumEdit>(lp, "ne_ScanRate"), "10");
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> files = RunToItsEnd(*browser.GetCurExperiment(), "lp.kxr");
    ASSERT_EQ(files.size(), 1u);
    Pump(300);
    // The oracle, from the file: the sweep's points (mode 2), its first one the charging spike, and the
    // potential of the smallest |I| among them.
    std::map<int, std::vector<double>> v = ReadFileValues(files[0], {1, 6, 11});
    std::vector<size_t> sweep;
    for (size_t i = 0; i < v[1].size(); ++i)
        if (v[1][i] == datafiles::kPointModePotential && v[11][i] != 0) sweep.push_back(i);
    ASSERT_GT(sweep.size(), 200u);
    size_t lowest = sweep.front();
    for (const size_t i : sweep)
        if (std::fabs(v[11][i]) < std::fabs(v[11][lowest])) lowest = i;
    const double spike = std::fabs(v[11][sweep.front()]), next = std::fabs(v[11][sweep[1]]);
    ASSERT_GT(spike, 10 * next) << "the sweep's first point carries the charging current";
    ASSERT_LT(v[6][sweep.front()], v[6][lowest] - 0.2) << "and lies beyond 200 mV of the smallest |I|";

    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    analysis::TTafelFitPage* tafel = CalculateTafelFit(*Program, Boxes);
    ASSERT_NE(tafel, nullptr);
    // The page names both ranges by their potentials (mV); the marks on the trace are those ranges.
    const QString said = tafel->lbRanges_TA->text();
    EXPECT_TRUE(said.startsWith("Automatic ranges around the smallest |I| (")) << said.toStdString();
    std::vector<double> numbers;
    QRegularExpressionMatchIterator it = QRegularExpression("-?[0-9]+(\\.[0-9]+)?").globalMatch(said);
    while (it.hasNext())
        numbers.push_back(it.next().captured(0).toDouble());
    ASSERT_EQ(numbers.size(), 5u) << said.toStdString();
    const double minimum_mV = v[6][lowest] * 1000;
    EXPECT_NEAR(numbers[0], minimum_mV, 0.5) << said.toStdString();
    graphs::TTrace& recorded = g->Traces()->At(0)->ModelTrace();
    int32_t f1 = -1, l1 = -1, f2 = -1, l2 = -1;
    ASSERT_TRUE(recorded.GetSelectionRanges(f1, l1, f2, l2));
    const int32_t ends[4] = {recorded.TraceToDataIndex(f1), recorded.TraceToDataIndex(l1),
                             recorded.TraceToDataIndex(f2), recorded.TraceToDataIndex(l2)};
    for (int k = 0; k < 4; ++k) {
        const double e_mV = v[6][static_cast<size_t>(ends[k])] * 1000;
        EXPECT_NEAR(numbers[static_cast<size_t>(k + 1)], e_mV, 0.5) << k << " " << said.toStdString();
        const double from = std::fabs(e_mV - minimum_mV);
        EXPECT_GE(from, 80 - 2.5) << k;
        EXPECT_LE(from, 200 + 0.5) << k;
    }
    EXPECT_GT(ends[0], static_cast<int32_t>(sweep.front())) << "the spike stays out";
    analysis::AnalysisWindow()->close();
    Pump(100);

    // The Tafel curve is the graph's selected trace; Rp Fit switches to I vs. Ewe on the recorded one.
    ASSERT_EQ(g->TraceCount(), 2);
    const std::string tafelFile = g->Traces()->At(1)->DataFileName();
    EXPECT_NE(tafelFile.find("_tafel"), std::string::npos) << tafelFile;
    g->Traces()->SelectTrace(g->Traces()->At(1));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolRpFit));
    Boxes.Answer({platform::IDYES});
    UserClick(analysis::AnalysisWindow()->btCalculate);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot perform Rp fit with the representation "
                                       "selected.\r\nSwitch the representation to I vs. Ewe ?"});
    Boxes.Clear();
    ASSERT_EQ(g->TraceCount(), 1);
    EXPECT_EQ(g->Traces()->At(0)->DataFileName(), files[0]);
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().XVar, datafiles::kVarEwe_V);
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().YVar, datafiles::kVarMeanI_mA);
    const QString caption = platform::FromWin1252(g->Traces()->At(0)->GetCaption());
    QStringList legend;
    for (int i = 0; i < g->DataChart2D()->plottableCount(); ++i)
        if (g->DataChart2D()->plottable(i)->visible()) legend << g->DataChart2D()->plottable(i)->name();
    EXPECT_TRUE(legend.contains(caption)) << legend.join("|").toStdString();
    EXPECT_FALSE(legend.join("|").contains("_tafel")) << legend.join("|").toStdString();
    QMenu active;
    g->FillActiveTraceMenu(&active);
    ASSERT_EQ(active.actions().size(), 1);
    EXPECT_EQ(active.actions().at(0)->text(), caption);
    auto* rp = static_cast<analysis::TRpFitPage*>(analysis::AnalysisWindow()->Page(foundation::kToolRpFit));
    EXPECT_NE(rp->lbRp_RP->text(), "....") << "Rp of the recorded points";
    analysis::AnalysisWindow()->close();
    Pump(100);
}

TEST_F(AppTest, RpFitAfterAnOpenCircuitRestTakesTheSweepAndCalculatesAgain) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // A rest at 0.1 V (points 0 .. 49), then E rises from 0.05 to 0.25 V with I = 10 (E - 0.1) mA.
    ASSERT_TRUE(
        analysis::WriteResultFile(Tmp.Root() + "data/rest.kxr", {1, 4, 6, 8}, RestThenSweep(251), false));
    ShowFileWithAxes(Tmp.Root() + "data/", "rest.kxr", 6, 8);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolRpFit));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* rp = static_cast<analysis::TRpFitPage*>(frm->Page(foundation::kToolRpFit));
    graphs::TChartTrace* trace = g->Traces()->At(0);
    ASSERT_TRUE(trace->ModelTrace().SelectRange(0, 250));
    for (int run = 0; run < 3; ++run) {
        UserClick(frm->btCalculate);
        EXPECT_TRUE(Boxes.Texts().empty()) << run << ::testing::PrintToString(Boxes.Texts());
        EXPECT_NEAR(LeadingNumber(rp->lbRp_RP), 100, 0.5) << run;
        EXPECT_NEAR(LeadingNumber(rp->lbEcorr_RP), 100, 1e-3) << run;
        Boxes.Clear();
    }
}

// Points marked in several zones: Rp Fit offers only the zones it can fit (not the open-circuit rest),
// and a zone it refuses leaves the zones marked, so that the next Calculate asks again.
TEST_F(AppTest, RpFitOffersTheZonesItCanFitAndAsksAgainAfterARefusal) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // A rest at 0.1 V (points 0 .. 49), then E rises from 0.05 to 0.25 V and falls back to 0.05 V with
    // I = 10 (E - 0.1) mA.
    ASSERT_TRUE(
        analysis::WriteResultFile(Tmp.Root() + "data/zones.kxr", {1, 4, 6, 8}, RestThenSweep(451), false));
    ShowFileWithAxes(Tmp.Root() + "data/", "zones.kxr", 6, 8);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolRpFit));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* rp = static_cast<analysis::TRpFitPage*>(frm->Page(foundation::kToolRpFit));
    graphs::TTrace& trace = g->Traces()->At(0)->ModelTrace();
    std::vector<std::string> offered; // the zone count each choice showed
    bool accept = true;
    auto& run = graphs::GraphModelServices().PointsSelectionForm;
    run.Bind([&](graphs::TTeePtsSelectionFrm& dialog) {
        dialog.show();
        offered.push_back(dialog.Label1->text().toStdString());
        UserClick((accept ? dialog.btOK : dialog.btCancel));
        return dialog.result() == QDialog::Accepted;
    });

    // Around Ecorr: the rest, the rising and the falling sweep; the rest is not offered.
    ASSERT_TRUE(trace.SelectPointsInRect({100, 100, 0.08, 0.12, -0.25, 0.25}));
    ASSERT_EQ(trace.CountSelectionGroups(false), 3);
    UserClick(frm->btCalculate);
    EXPECT_EQ(offered, std::vector<std::string>{"/ 2"});
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(LeadingNumber(rp->lbRp_RP), 100, 0.5);
    Boxes.Clear();

    // Above Ecorr only: the zone chosen is refused, and the next Calculate asks again.
    offered.clear();
    ASSERT_TRUE(trace.SelectPointsInRect({100, 100, 0.12, 0.2, 0.1, 1.1}));
    ASSERT_EQ(trace.CountSelectionGroups(false), 2);
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Texts()[0].rfind("Cannot find Ecorr into ", 0), 0u) << Boxes.Texts()[0];
    EXPECT_EQ(trace.CountSelectionGroups(false), 2);
    accept = false;
    UserClick(frm->btCalculate);
    EXPECT_EQ(offered, (std::vector<std::string>{"/ 2", "/ 2"}));
    run.Unbind();
    frm->close();
    QApplication::processEvents();
    Boxes.Clear();
}

TEST_F(AppTest, CorrosionPagesWriteTheirUnitsInAsciiOnFarEastSystems) {
    Start();
    ShowMainWindow();
    const lu::test::TAsciiUnitsGuard ascii;
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolTafelFit));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* tafel = static_cast<analysis::TTafelFitPage*>(frm->Page(foundation::kToolTafelFit));
    auto* rp = static_cast<analysis::TRpFitPage*>(frm->Page(foundation::kToolRpFit));
    EXPECT_EQ(tafel->lblIcorrUnit->text(), "uA");
    EXPECT_EQ(tafel->lblSurfaceUnit_TA->text(), "cm2");
    EXPECT_EQ(rp->lRangeUnit_RP->text(), "range +/- (mV)");
    const analysis::TTextLines text = tafel->ResultsText("12/14/26 05:00");
    EXPECT_TRUE(HasLineStarting(text, "   Chi2 = "));
    EXPECT_TRUE(HasLineStarting(text, "   (x) Icorr = ")) << ::testing::PrintToString(text);
    bool areaLine = false;
    for (const std::string& line : text)
        if (line.rfind("   surface area = ", 0) == 0)
            areaLine = line.size() > 4 && line.substr(line.size() - 4) == " cm2";
    EXPECT_TRUE(areaLine) << ::testing::PrintToString(text);
    // The Mott-Schottky, CV Sim and photovoltaic pages write theirs in ASCII too.
    const QString signs = QString::fromUtf8("µ²±°");
    for (int tool :
         {foundation::kToolMottSchottky, foundation::kToolCVsim, foundation::kToolPhotovoltaicFit}) {
        QStringList texts;
        for (const QLabel* label : frm->Page(tool)->findChildren<QLabel*>())
            texts << label->text();
        const QString all = texts.join('|');
        for (QChar sign : signs)
            EXPECT_FALSE(all.contains(sign)) << tool << ": " << all.toStdString();
        EXPECT_TRUE(all.contains("cm2")) << tool << ": " << all.toStdString();
    }
    // The photovoltaic results name the units as its page shows them.
    const analysis::TTextLines pv =
        frm->Page(foundation::kToolPhotovoltaicFit)->ResultsText("12/14/26 05:00");
    for (const char* unit : {" W/m2", " cm2"})
        EXPECT_TRUE(std::any_of(pv.begin(), pv.end(),
                                [unit](const std::string& line) {
                                    return line.size() > std::strlen(unit) &&
                                           line.compare(line.size() - std::strlen(unit), std::string::npos,
                                                        unit) == 0;
                                }))
            << unit << ": " << ::testing::PrintToString(pv);
    frm->close();
    QApplication::processEvents();
}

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
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* sim = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    sim->SetCorrSimSettings(analysis::TCorrSimSettings{});
    UserTick(sim->cbAddNoise_CS, false);
    EXPECT_EQ(sim->cmbOutput_CS->currentText(), "LP");
    UserClick(frm->btCalculate);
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
    // The results belong to the file of the trace that was active, although the simulation replaced it.
    EXPECT_TRUE(foundation::SameText(Program->AnalysisSession().Results.ResultsSourceFile,
                                     Tmp.Root() + "data/cell.kxr"));
    UserClick(frm->btSave);
    EXPECT_TRUE(std::filesystem::exists(Tmp.Root() + "data/cell.fit"));
    frm->grab().save(QString::fromStdString(ShotPath("h49-corr-sim-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-corr-sim-graph.png")));

    // Tafel Fit: the representation is switched to log|I| vs. Ewe, the ranges are found and the lines drawn.
    g->Traces()->SelectTrace(trace);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolTafelFit));
    auto* tafel = static_cast<analysis::TTafelFitPage*>(frm->Page(foundation::kToolTafelFit));
    Boxes.Answer({platform::IDYES});
    const int itemsBefore = g->DataChart2D()->itemCount();
    UserClick(frm->btCalculate);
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
    Boxes.Clear();
    MinimizeTafelFrom(*frm, *tafel, {100, 20, 100, 150});
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), 120, 0.12);
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), 34, 0.034);
    EXPECT_NEAR(tafel->neBa_TA->Value(), 80, 0.08);
    EXPECT_NEAR(tafel->neBc_TA->Value(), 190, 0.19);
    EXPECT_FALSE(Program->AnalysisSession().TafelMinimizing);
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

// The Corr. Sim page as a user drives it: the b form and back converts the coefficients once each way; each
// output shows its page and noise unit; a point count below the output's minimum is refused with the tool's
// caption; the simulation then leaves only its own trace on a graph that showed a Nyquist plot, and runs
// again on its own result (the file is rewritten once asked).
TEST_F(AppTest, CorrosionSimulationPageFormsOutputsRefusalAndRunAgain) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/nyquist.kxr", graphs::test::DataFileBytes({32, 37, 38}, 20, 6, [](int var, int i) {
                      return var == 32 ? 1000.0 / (i + 1) : var == 37 ? 10.0 + i : 5.0 + 0.5 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "nyquist.kxr", 37, 38);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* sim = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    sim->SetCorrSimSettings(analysis::TCorrSimSettings{});
    UserTick(sim->cbAddNoise_CS, false);

    // Every number of the parameters names its unit, in its caption or beside it ("Ecorr :" did not).
    auto* rows = qobject_cast<QFormLayout*>(sim->gbParam_CS->layout());
    ASSERT_NE(rows, nullptr);
    int numbers = 0;
    for (int r = 0; r < rows->rowCount(); ++r) {
        QLayoutItem* field = rows->itemAt(r, QFormLayout::FieldRole);
        QLayoutItem* label = rows->itemAt(r, QFormLayout::LabelRole);
        if (!field) continue;
        QString shown = label && qobject_cast<QLabel*>(label->widget())
                            ? qobject_cast<QLabel*>(label->widget())->text()
                            : QString();
        bool number = dynamic_cast<foundation::TNumEdit*>(field->widget()) != nullptr;
        for (int k = 0; field->layout() && k < field->layout()->count(); ++k) {
            QWidget* w = field->layout()->itemAt(k)->widget();
            number = number || dynamic_cast<foundation::TNumEdit*>(w);
            if (auto* unit = qobject_cast<QLabel*>(w)) shown += " " + unit->text();
        }
        if (!number) continue;
        ++numbers;
        EXPECT_TRUE(shown.contains("mV") || shown.contains(QString::fromUtf8("\xC2\xB5") + "A") ||
                    shown.contains("V-1"))
            << "no unit: " << shown.toStdString();
    }
    EXPECT_EQ(numbers, 4) << "Ecorr, Icorr and the two coefficients";

    UserClick(sim->rbUseB_CS);
    EXPECT_NEAR(sim->neBa_CS->Value(), std::log(10.0) * 1000 / 80, 1e-3);
    EXPECT_NEAR(sim->neBc_CS->Value(), std::log(10.0) * 1000 / 190, 1e-3);
    EXPECT_EQ(sim->lUnitBa_CS->text(), "V-1");
    UserClick(sim->rbUseB_CS);
    EXPECT_NEAR(sim->neBa_CS->Value(), std::log(10.0) * 1000 / 80, 1e-3) << "the same form picked again";
    UserClick(sim->rbUseBeta_CS);
    EXPECT_NEAR(sim->neBa_CS->Value(), 80, 0.01);
    EXPECT_NEAR(sim->neBc_CS->Value(), 190, 0.01);
    EXPECT_EQ(sim->lUnitBc_CS->text(), "mV");

    struct TOutput {
        const char* Name;
        const char* NoiseUnit;
        bool EweNoise;
    };
    const QString microAmp = QString::fromUtf8("\xC2\xB5") + "A";
    const TOutput outputs[] = {{"VASP", "Ohm", false}, {"LP", nullptr, false}, {"CASP", nullptr, true}};
    for (int k = 0; k < 3; ++k) {
        const TOutput& o = outputs[k];
        UserPick(sim->cmbOutput_CS, o.Name);
        EXPECT_EQ(sim->nbOuputParam_CS->currentIndex(), sim->cmbOutput_CS->currentIndex()) << o.Name;
        EXPECT_EQ(sim->lNoiseUnit_CS->text(), o.NoiseUnit ? QString(o.NoiseUnit) : microAmp) << o.Name;
        EXPECT_EQ(!sim->pEweNoiseLevel->isHidden(), o.EweNoise) << o.Name;
    }

    UserTypeNumber(sim->neNbPts_CS, "49");
    UserClick(frm->btCalculate);
    const std::vector<lu::test::TShownBox> shown = Boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "The number of points must be greater than 50 !");
    EXPECT_EQ(shown[0].Caption, "Corr. Sim. error ");
    EXPECT_EQ(g->TraceCount(), 1) << "nothing simulated";
    Boxes.Clear();

    UserTypeNumber(sim->neNbPts_CS, "50");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string simulated = analysis::SimulatedFileName(foundation::kToolCorrSim);
    ASSERT_EQ(g->TraceCount(), 1) << "the Nyquist plot left the graph";
    EXPECT_TRUE(foundation::SameText(g->Traces()->At(0)->DataFileName(), simulated));
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().XVar, 4);
    EXPECT_EQ(g->Traces()->At(0)->ModelTrace().Main.Count(), 50);

    Boxes.Answer({platform::IDOK});
    UserTypeNumber(sim->neNbPts_CS, "60");
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + simulated + " ?"});
    ASSERT_EQ(g->TraceCount(), 1) << "shown once";
    EXPECT_EQ(g->Traces()->At(0)->ModelTrace().Main.Count(), 60) << "reloaded";
    frm->close();
    QApplication::processEvents();
}

TEST_F(AppTest, TafelMinimizeFitsCurrentsRoundedToTheMicroampere) {
    // A polarisation curve (Ecorr -250.3 mV, Icorr 3 µA, beta a 70, beta c 110 mV) every 2 mV, its currents
    // rounded to 1 µA: three readings of 0 near Ecorr.
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/rounded.kxr", graphs::test::DataFileBytes({4, 6, 8}, 251, 6, [](int var, int i) {
                      const double e = -500 + 2.0 * i, eta = e + 250.3;
                      const double current = 3 * (std::pow(10, eta / 70) - std::pow(10, -eta / 110));
                      return var == 4 ? i : var == 6 ? e / 1000 : std::round(current) / 1000;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "rounded.kxr", 6, 8);
    ASSERT_NE(graphs::GraphWinManager().GetActiveGraph(), nullptr);
    analysis::TTafelFitPage* tafel = CalculateTafelFit(*Program, Boxes);
    ASSERT_NE(tafel, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    MinimizeTafelFrom(*frm, *tafel, {-240, 5, 56, 140});
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), -250.3, 1);
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), 3, 0.02 * 3);
    EXPECT_NEAR(tafel->neBa_TA->Value(), 70, 0.02 * 70);
    EXPECT_NEAR(tafel->neBc_TA->Value(), 110, 0.02 * 110);
    frm->close();
    QApplication::processEvents();
}

// Minimize on a noisy curve (TafelNoisyDraw, draw 1) after Calculate has marked its two ranges, from the
// draw's start: the page shows the minimum of its chi-square over the points the ranges span (scipy's:
// tafel_minimum_reference.py) to the digits it shows. Before, Minimize took Icorr from an unweighted least
// squares and stopped 0.17 % above the minimum (0.160 449, Ecorr -250.253 mV, Icorr 3.003 µA).
TEST_F(AppTest, TafelMinimizeEndsAtTheMinimumOfItsChiSquare) {
    Start();
    ShowMainWindow();
    analysis::TTafelSamples samples;
    analysis::TTafelValues start;
    analysis::test::TafelNoisyDraw(1, samples, start);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/noisy.kxr",
                  graphs::test::DataFileBytes({4, 6, 8}, analysis::test::kTafelDrawPoints, 6,
                                              [&samples](int var, int i) {
                                                  const auto& s = samples[static_cast<size_t>(i)];
                                                  return var == 4 ? i : var == 6 ? s.E : s.I;
                                              }));
    ShowFileWithAxes(Tmp.Root() + "data/", "noisy.kxr", 6, 8);
    ASSERT_NE(graphs::GraphWinManager().GetActiveGraph(), nullptr);
    analysis::TTafelFitPage* tafel = CalculateTafelFit(*Program, Boxes);
    ASSERT_NE(tafel, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    MinimizeTafelFrom(*frm, *tafel, {start.Ecorr, start.Icorr, start.Ba, start.Bc});
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(tafel->lbChi2_TA->text().toStdString(), "0.160 172");
    EXPECT_EQ(tafel->neEcorr_TA->Text(), "-250.242");
    EXPECT_EQ(tafel->neIcorr_TA->Text(), "3.000");
    EXPECT_EQ(tafel->neBa_TA->Text(), "70.0");
    EXPECT_EQ(tafel->neBc_TA->Text(), "110.4");
    frm->close();
    QApplication::processEvents();
}

TEST_F(AppTest, TafelLinesAndTheEcorrMarkFollowTheCurrentUnitAndGoWithTheLogarithm) {
    // A polarisation curve (Ecorr -250.3 mV, Icorr 3 µA, beta a 70, beta c 110 mV) every 2 mV.
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/polar.kxr", graphs::test::DataFileBytes({4, 6, 8}, 251, 6, [](int var, int i) {
                      const double e = -500 + 2.0 * i, eta = e + 250.3;
                      const double current = 3 * (std::pow(10, eta / 70) - std::pow(10, -eta / 110));
                      return var == 4 ? i : var == 6 ? e / 1000 : current / 1000;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "polar.kxr", 6, 8);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolTafelFit));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* tafel = static_cast<analysis::TTafelFitPage*>(frm->Page(foundation::kToolTafelFit));
    Boxes.Answer({platform::IDYES});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << "the switch to log|I| vs. Ewe";
    const auto inMilliAmps = DrawnToolLines(g->DataChart2D());
    ASSERT_EQ(inMilliAmps.size(), 3u) << "two Tafel lines and the drop from their crossing";
    const auto ecorr = tafel->neEcorr_TA->Text(), icorr = tafel->neIcorr_TA->Text();

    // Shown in A: the lines and the mark move down three decades with the points, the results stay, and
    // they are where Calculate draws them in A.
    RunCorrosionGraphProperties(g, [](graphs::TGraphPropertiesWin& w) { ShowCurrentIn(w, "A"); });
    ASSERT_TRUE(g->Controler()->Current().Units.Use_unit_I);
    const auto inAmps = DrawnToolLines(g->DataChart2D());
    ExpectLinesMovedAlongY(inMilliAmps, inAmps, -3, "shown in A");
    // The points of the fitted zones stay marked where the points are drawn now: log|I/A| of the file's
    // current at each marked potential.
    int marks = 0;
    for (int i = 0; i < g->DataChart2D()->plottableCount(); ++i) {
        auto* marked = qobject_cast<QCPCurve*>(g->DataChart2D()->plottable(i));
        if (!marked || marked->name() != "Marked") continue;
        for (auto it = marked->data()->constBegin(); it != marked->data()->constEnd(); ++it, ++marks) {
            const double eta = it->key * 1000 + 250.3;
            const double amps = 3e-6 * (std::pow(10, eta / 70) - std::pow(10, -eta / 110));
            EXPECT_NEAR(it->value, std::log10(std::fabs(static_cast<float>(amps * 1000)) / 1000.0), 1e-4)
                << "marked at " << it->key << " V";
        }
    }
    EXPECT_GT(marks, 20) << "the fitted zones' points are marked";
    EXPECT_EQ(tafel->neEcorr_TA->Text(), ecorr);
    EXPECT_EQ(tafel->neIcorr_TA->Text(), icorr);
    Boxes.Clear();
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ExpectLinesMovedAlongY(inAmps, DrawnToolLines(g->DataChart2D()), 0, "calculated in A");
    EXPECT_EQ(tafel->neIcorr_TA->Text(), icorr);

    // The refined lines follow too, and the refined values are not calculated over.
    MinimizeTafelFrom(*frm, *tafel, {-240, 5, 56, 140});
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const auto refined = DrawnToolLines(g->DataChart2D());
    ASSERT_EQ(refined.size(), 3u);
    const auto refinedEcorr = tafel->neEcorr_TA->Text(), refinedBa = tafel->neBa_TA->Text();
    RunCorrosionGraphProperties(g, [](graphs::TGraphPropertiesWin& w) {
        ShowCurrentIn(w, "\xC2\xB5"
                         "A");
    });
    ExpectLinesMovedAlongY(refined, DrawnToolLines(g->DataChart2D()), 6, "shown in uA");
    EXPECT_EQ(tafel->neEcorr_TA->Text(), refinedEcorr);
    EXPECT_EQ(tafel->neBa_TA->Text(), refinedBa);

    // Without log|x| on Y no straight line can stand for the law: the lines and the mark go, the results
    // stay.
    RunCorrosionGraphProperties(g, [](graphs::TGraphPropertiesWin& w) {
        UserClick(Find<QAbstractButton>(&w, "pnlAxes"));
        auto* process = Find<QCheckBox>(&w, "ckbY1process");
        ASSERT_TRUE(process->isChecked());
        UserTick(process, false);
        ASSERT_FALSE(process->isChecked());
    });
    EXPECT_EQ(g->Controler()->Current().Y1Axis.ProcessID, graphs::kProcessNone);
    EXPECT_TRUE(DrawnToolLines(g->DataChart2D()).empty());
    EXPECT_EQ(tafel->neEcorr_TA->Text(), refinedEcorr);
    frm->close();
    QApplication::processEvents();
}

// Calculate fills the corrosion-rate fields from the cell of the file (0.5 cm², 27.92 g/eq., 7.87 g/cm3) and
// gives the rate; with the potential shown in mV it gives the same results again; on a file without a cell
// the three fields are 0 and the rate "....".
TEST_F(AppTest, TafelCalculateTakesTheCellOfTheFileAndTheSameResultsInMillivolts) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        using namespace datafiles;
        using C = TCellCharacteristics;
        TFileSettings s;
        s.ExpCode = 6;
        InitCellCharacteristics(s.CellChar);
        s.CellChar.SetF32(C::oSurface, 0.5f);
        s.CellChar.SetU8(C::oSurfaceUnit, 2);
        s.CellChar.SetF32(C::oEqWeight, 27.92f);
        s.CellChar.SetF32(C::oDensity, 7.87f);
        TFileVarRec h;
        for (int id : {4, 6, 8})
            h.VarIds[h.NbVar++] = static_cast<uint16_t>(id);
        TDataFileRec rec;
        rec.FileName = Tmp.Root() + "data/steel.kxr";
        int handle = -1;
        int64_t size = 0;
        std::string error;
        ASSERT_TRUE(CreateDataFile(rec, handle, h, s, false, true, size, error)) << error;
        CloseFileSafe(handle);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 167; ++i) {
            const double e = -500 + 3.0 * i, eta = e + 250.3;
            uint8_t b[8];
            PutF64(b, i);
            bytes.insert(bytes.end(), b, b + 8);
            for (double v : {e / 1000, 3e-3 * (std::pow(10, eta / 70) - std::pow(10, -eta / 110))}) {
                PutF32(b, static_cast<float>(v));
                bytes.insert(bytes.end(), b, b + 4);
            }
        }
        ASSERT_TRUE(AppendDataToFile(bytes.data(), static_cast<int32_t>(bytes.size()), h, 1, rec));
    }
    ShowFileWithAxes(Tmp.Root() + "data/", "steel.kxr", 6, 8);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    analysis::TTafelFitPage* tafel = CalculateTafelFit(*Program, Boxes);
    ASSERT_NE(tafel, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    EXPECT_FLOAT_EQ(static_cast<float>(tafel->neSurfaceArea_TA->Value()), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(tafel->neEqWeight_TA->Value()), 27.92f);
    EXPECT_FLOAT_EQ(static_cast<float>(tafel->neDensity_TA->Value()), 7.87f);
    const double icorr = tafel->neIcorr_TA->Value();
    EXPECT_NEAR(icorr, 3, 0.3);
    EXPECT_NEAR(LeadingNumber(tafel->lbCR_TA), 27.92 * icorr * 1e-6 * 3272 / (7.87 * 0.5), 1e-3)
        << tafel->lbCR_TA->text().toStdString();
    const auto shown = [tafel] {
        return std::vector<std::string>{tafel->neEcorr_TA->Text(), tafel->neIcorr_TA->Text(),
                                        tafel->neBa_TA->Text(), tafel->neBc_TA->Text(),
                                        tafel->lbCR_TA->text().toStdString()};
    };
    const std::vector<std::string> results = shown();

    RunCorrosionGraphProperties(g, [](graphs::TGraphPropertiesWin& w) {
        UserClick(Find<QPushButton>(&w, "pnlUnits"));
        UserTick(Find<QCheckBox>(&w, "cbE"));
        UserPick(Find<QComboBox>(&w, "cmbo_unit_E"), "mV");
    });
    ASSERT_TRUE(g->Controler()->Current().Units.Use_unit_E);
    Boxes.Clear();
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(shown(), results) << "in mV";

    Tmp.WriteFile("data/bare.kxr", graphs::test::DataFileBytes({4, 6, 8}, 167, 6, [](int var, int i) {
                      const double e = -500 + 3.0 * i, eta = e + 250.3;
                      return var == 4   ? i
                             : var == 6 ? e / 1000
                                        : 3e-3 * (std::pow(10, eta / 70) - std::pow(10, -eta / 110));
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "bare.kxr", 6, 8);
    graphs::TChartTrace* bare = graphs::GraphWinManager().GetActiveGraph()->Traces()->At(0);
    graphs::TAxisStyle xs, ys;
    bare->ModelTrace().GetAxisStyles(xs, ys);
    if (ys.ProcessID != graphs::kProcessLogAbs) Boxes.Answer({platform::IDYES}); // shown as the last file was
    Boxes.Clear();
    UserClick(frm->btCalculate);
    EXPECT_TRUE(tafel->lbTraceName_TA->text() != "....");
    for (const foundation::TNumEdit* e : {tafel->neSurfaceArea_TA, tafel->neEqWeight_TA, tafel->neDensity_TA})
        EXPECT_EQ(e->Value(), 0) << e->objectName().toStdString();
    EXPECT_EQ(tafel->lbCR_TA->text(), "....");
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), icorr, 1e-3) << "the same curve";
    frm->close();
    QApplication::processEvents();
}

TEST_F(AppTest, TafelFitLeavesReadingsHeldAtTheCurrentRangeLimitOut) {
    // A linear polarisation (Ecorr -200 mV, Icorr 2 µA, beta a 80, beta c 120 mV) every 2 mV from -450 to
    // +50 mV on the 100 µA range (code 6), its readings held at ±100 µA wherever the law asks for more (82
    // of 251). The construction draws its lines through the measured points only (numpy's values in
    // src/analysis/tests/tafel_held_reference.py: Icorr 1.936 µA, beta a 79.0 mV, not Icorr +152 %), and
    // Minimize finds the curve back (not Icorr +45 %). The measured points reach 134 mV above Ecorr only:
    // Minimize asks before fitting them.
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/held.kxr", graphs::test::DataFileBytes({4, 6, 8, 39}, 251, 77, [](int var, int i) {
                      const double e = -450 + 2.0 * i, eta = e + 200;
                      const double current = 2 * (std::pow(10, eta / 80) - std::pow(10, -eta / 120));
                      return var == 4    ? i
                             : var == 6  ? e / 1000
                             : var == 39 ? 6
                                         : std::clamp(current, -100.0, 100.0) / 1000;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "held.kxr", 6, 8);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolTafelFit));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* tafel = static_cast<analysis::TTafelFitPage*>(frm->Page(foundation::kToolTafelFit));
    Boxes.Answer({platform::IDYES});
    UserClick(frm->btCalculate);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << "the switch to log|I| vs. Ewe";
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), -199.5, 0.5);
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), 1.936, 0.02);
    EXPECT_NEAR(tafel->neBa_TA->Value(), 79.0, 0.5);
    EXPECT_NEAR(tafel->neBc_TA->Value(), 119.2, 0.5);

    Boxes.Clear();
    Boxes.Answer({platform::IDYES});
    MinimizeTafelFrom(*frm, *tafel, {-180, 4, 60, 150});
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{analysis::kTafelRangeQuestion});
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), -200, 0.2);
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), 2, 0.002 * 2);
    EXPECT_NEAR(tafel->neBa_TA->Value(), 80, 0.002 * 80);
    EXPECT_NEAR(tafel->neBc_TA->Value(), 120, 0.002 * 120);
    frm->close();
    QApplication::processEvents();
}

// The program started with a ramp of 20 points (time, Ewe rising by 10 mV, I by 1 mA a step) shown as Ewe
// against time; the graph that shows it.
// A two-exponential decay (1 exp(-2 t) + 0.3 exp(-0.2 t) over 25 s, 200 points, noise of 1 % of its start
// from the generator seeded with 1) fitted with N = 2 from the page's default start (every c and k 1):
// Minimize ended where both rates are one (k1 = k2 = 1.35, 30 times the minimum). It tries again from the
// automatic estimate and ends with the two rates, no message.
// The multi-exponential simulation page as a user drives it: the N buttons give the grid 2N + 4 rows with
// their names, the Y variable picked gives the units, the edit keeps N at 6, X min = X max is refused
// with the tool's caption, and the
// defaults without noise simulate from y = 3 towards the line 0.02 x + 2.
TEST_F(AppTest, MultiExponentialSimulationPageRowsUnitsRefusalAndDefaultCurve) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = static_cast<analysis::TMultiExpSimPage*>(frm->Page(foundation::kToolMultiExpSim));
    page->SetMesSettings(analysis::TMultiExpSimSettings{});
    UserTick(page->cbAddNoise_MES, false);
    analysis::TParameterGrid* grid = page->GridParam_MES;

    UserClick(page->sbIncN_MES);
    EXPECT_EQ(page->neN_MES->Value(), 2);
    ASSERT_EQ(grid->rowCount(), 8);
    QStringList names;
    for (int r = 1; r < grid->rowCount(); ++r)
        names << grid->CellText(r, 0);
    EXPECT_EQ(names.join(','), "x0,a,b,c1,k1,c2,k2");
    for (int row : {6, 7})
        EXPECT_EQ(grid->CellText(row, 1).toStdString(), "1")
            << "a term added comes at the model's first values";
    UserClick(page->sbDecN_MES);
    UserClick(page->sbDecN_MES);
    EXPECT_EQ(page->neN_MES->Value(), 0);
    EXPECT_EQ(grid->rowCount(), 4) << "the straight line alone";
    UserClick(page->sbIncN_MES);
    ASSERT_EQ(grid->rowCount(), 6);

    UserPick(page->cbUnitY_MES, "I/mA");
    EXPECT_EQ(page->lNoiseLevelUnit_MES->text(), "mA");
    const int unit = grid->columnCount() - 1;
    EXPECT_EQ(grid->CellText(1, unit), "s") << "x0";
    EXPECT_EQ(grid->CellText(3, unit), "mA") << "b";
    EXPECT_EQ(grid->CellText(4, unit), "mA") << "c1";

    UserTypeNumber(page->neN_MES, "7");
    EXPECT_EQ(page->neN_MES->Value(), 6) << "the edit takes no N above 6";
    Boxes.Clear();
    // The defaults are loaded again for the run.
    page->SetMesSettings(analysis::TMultiExpSimSettings{});
    UserTick(page->cbAddNoise_MES, false);
    UserPick(page->cbUnitY_MES, "I/mA");
    UserTypeNumber(page->neXmax_MES, "0");
    UserClick(frm->btCalculate);
    const std::vector<lu::test::TShownBox> shown = Boxes.Shown();
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(shown[0].Text, "X min must be superior to X max !");
    EXPECT_EQ(shown[0].Caption, "Multi-exponential simulation error ");
    Boxes.Clear();
    UserTypeNumber(page->neXmax_MES, "10");

    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string simulated = analysis::SimulatedFileName(foundation::kToolMultiExpSim);
    graphs::TChartTrace* trace = g->FindFileTrace(simulated);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(g->TraceCount(), 1) << "the Ewe trace left for the I one";
    const graphs::TTrace& model = trace->ModelTrace();
    ASSERT_EQ(model.Main.Count(), 500);
    EXPECT_NEAR(model.Main.Y[0], 3, 1e-6);
    EXPECT_NEAR(model.Main.Y[499], 0.02 * 10 + 2 + std::exp(-10.0), 1e-6);
    frm->close();
    QApplication::processEvents();
}

class MultiExpDecayApp : public AppTest {
protected:
    // Two exponentials c1 exp(-k1 t) + c2 exp(-k2 t) with the noise level (u - 0.5) of the generator seeded
    // with `seed` at `count` points from 0 to xMax s, written to data/decay.kxr and shown; the
    // multi-exponential fit page opened on it, N = 2 from the page's default start (every c and k 1, all
    // ticked), and Minimize clicked (MinimizeShown). The page, null when it does not show.
    analysis::TMultiExpFitPage* MinimizeDecay(std::array<float, 2> c, std::array<float, 2> k, float xMax,
                                              uint32_t seed, int32_t count = 200, float level = 0.013f) {
        analysis::TMultiExpFitPage* mef = ShowDecay(c, k, xMax, seed, count, level);
        if (!mef) return nullptr;
        analysis::TMultiExpFitSettings from;
        from.N = 2;
        mef->SetMefSettings(from, true);
        MinimizeShown();
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        return mef;
    }

    // The decay of MinimizeDecay written, shown and the fit page opened on it: the page, null when it does
    // not show.
    analysis::TMultiExpFitPage* ShowDecay(std::array<float, 2> c, std::array<float, 2> k, float xMax,
                                          uint32_t seed, int32_t count = 200, float level = 0.013f) {
        Start();
        ShowMainWindow();
        std::filesystem::create_directories(Tmp.Root() + "data");
        analysis::TMultiExpSimSettings sim;
        sim.NbPts = count;
        sim.Xmin = 0;
        sim.Xmax = xMax;
        analysis::TMultiExpModel truth;
        truth.N = 2;
        truth.a = 0;
        truth.b = 0;
        truth.c = {c[0], c[1], 0, 0, 0, 0};
        truth.k = {k[0], k[1], 1, 1, 1, 1};
        graphs::TTraceValueDynArray points;
        analysis::MakeMesGrid(sim, points);
        numerics::TRandomGenerator noise(seed);
        analysis::MultiExpModel(truth, &noise, points, level);
        std::vector<std::vector<double>> columns(2);
        for (const graphs::TTraceValue& p : points) {
            columns[0].push_back(p.X);
            columns[1].push_back(p.Y);
        }
        if (!analysis::WriteResultFile(Tmp.Root() + "data/decay.kxr", {4, 8}, columns, false)) return nullptr;
        ShowFileWithAxes(Tmp.Root() + "data/", "decay.kxr", 4, 8);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g) return nullptr;
        g->Traces()->SelectTrace(g->Traces()->At(0));
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpFit)) return nullptr;
        return static_cast<analysis::TMultiExpFitPage*>(
            analysis::AnalysisWindow()->Page(foundation::kToolMultiExpFit));
    }

    // Minimize clicked on the page shown; a fit still running after 20 s is stopped (StoppedAfterWaiting).
    void MinimizeShown() {
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        QTimer wait;
        wait.setSingleShot(true);
        QObject::connect(&wait, &QTimer::timeout, [&] {
            StoppedAfterWaiting = true;
            UserClick(frm->btStop);
        });
        wait.start(20000);
        UserClick(frm->btMinimize);
    }
    bool StoppedAfterWaiting = false;

    // The page shows the chi-square `chi` (within `tolerance`) and the rates `low` and `high` (within 0.001
    // and 0.01); the analysis window is then closed, unless `keepOpen`.
    void ExpectMinimumShown(analysis::TMultiExpFitPage& mef, double chi, double tolerance, double low,
                            double high, bool keepOpen = false) {
        EXPECT_NEAR(mef.lChi2_MEF->text().replace(',', '.').toDouble(), chi, tolerance)
            << "the chi-square shown";
        analysis::TMultiExpFitSettings result;
        mef.GetMefSettings(result);
        const auto [slow, fast] = std::minmax(result.k[0], result.k[1]);
        EXPECT_NEAR(slow, low, 0.001) << fast;
        EXPECT_NEAR(fast, high, 0.01) << slow;
        if (keepOpen) return;
        analysis::AnalysisWindow()->close();
        QApplication::processEvents();
    }
};

// "+" adds a term that the fit fits: its rows come ticked, at the model's first values (c and k 1), and
// Minimize ends at the two-exponential minimum of MultiExpFitFromTheDefaultStartEndsAtTheMinimum. A term the
// user holds where it adds nothing (c2 unticked at 0) is told when the fit ends.
TEST_F(MultiExpDecayApp, ATermAddedWithPlusIsFittedAndOneHeldAtZeroIsTold) {
    analysis::TMultiExpFitPage* mef = ShowDecay({0.8f, 0.5f}, {1 / 0.3f, 0.25f}, 20, 16 * 2654435761u);
    ASSERT_NE(mef, nullptr);
    mef->SetMefSettings(analysis::TMultiExpFitSettings{}, true); // N = 1, the factory values
    analysis::TParameterGrid* grid = mef->GridParam_MEF;
    UserClick(mef->sbIncN_MEF);
    ASSERT_EQ(grid->rowCount(), 8);
    for (int row : {6, 7}) {
        EXPECT_EQ(grid->CellText(row, 0).toStdString(), row == 6 ? "c2" : "k2");
        EXPECT_EQ(grid->CellText(row, 1).toStdString(), "1") << "ticked: the term is fitted";
        EXPECT_EQ(grid->CellText(row, 2).toStdString(), "1") << "the model's first value";
    }
    MinimizeShown();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ExpectMinimumShown(*mef, 0.002723866693, 1e-6, 0.249466, 3.37291, true);

    UserClickItem(grid, grid->model()->index(6, 1));
    UserTypeInCell(grid, grid->model()->index(6, 2), "0");
    ASSERT_EQ(grid->CellText(6, 1).toStdString(), "0");
    Boxes.Answer({platform::IDOK}); // the model file of the run before is replaced
    MinimizeShown();
    ASSERT_EQ(Boxes.Texts().size(), 2u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Texts()[0].rfind("Rewrite ", 0), 0u) << Boxes.Texts()[0];
    EXPECT_EQ(Boxes.Texts()[1], "c2 = 0 is held (not ticked): term 2 adds nothing.\r\n"
                                "The fit has 1 exponential where N = 2.");
    Boxes.Clear();
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

TEST_F(MultiExpDecayApp, MultiExpFitFromTheDefaultStartDoesNotEndWithTwoEqualRates) {
    analysis::TMultiExpFitPage* mef = MinimizeDecay({1.0f, 0.3f}, {2.0f, 0.2f}, 25, 1);
    ASSERT_NE(mef, nullptr);
    analysis::TMultiExpFitSettings result;
    mef->GetMefSettings(result);
    const auto [low, high] = std::minmax(result.k[0], result.k[1]);
    EXPECT_NEAR(high, 2, 0.2) << low << " " << high;
    EXPECT_NEAR(low, 0.2, 0.05) << low << " " << high;
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

// A decay of 0.8 exp(-t / 0.3 s) + 0.5 exp(-t / 4 s) with noise (the draw the fit's tests call 16) fitted
// with N = 2 from the page's default start: alone, that start ends 13.7 times above the minimum with a slow
// rate traded against a straight line; the fit tries again from the automatic estimate and shows the minimum
// (scipy's, src/analysis/tests/multiexp_reference.py, on the readings as the file holds them).
TEST_F(MultiExpDecayApp, MultiExpFitFromTheDefaultStartEndsAtTheMinimum) {
    analysis::TMultiExpFitPage* mef = MinimizeDecay({0.8f, 0.5f}, {1 / 0.3f, 0.25f}, 20, 16 * 2654435761u);
    ASSERT_NE(mef, nullptr);
    ExpectMinimumShown(*mef, 0.002723866693, 1e-6, 0.249466, 3.37291);
}

// A decay recorded in uA, 800 exp(-t / 0.3 s) + 500 exp(-t / 4 s) with noise at 500 points over 10 s (the
// draw the fit's tests call 15) fitted with N = 2 from the page's default start: from the automatic estimate
// the simplex gives up at a vertex where an exponential overflows. Minimize still ends by itself (before, it
// ran until Stop), at the minimum (scipy's, src/analysis/tests/multiexp_reference.py, on the readings
// as the file holds them).
TEST_F(MultiExpDecayApp, MultiExpFitOfADecayInMicroampsEndsByItselfAtTheMinimum) {
    analysis::TMultiExpFitPage* mef =
        MinimizeDecay({800, 500}, {1 / 0.3f, 0.25f}, 10, 15 * 2654435761u, 500, 13);
    ASSERT_NE(mef, nullptr);
    EXPECT_FALSE(StoppedAfterWaiting) << "Minimize ends by itself";
    ExpectMinimumShown(*mef, 6686.4195, 0.5, 0.235407, 3.30254);
}

class FitRampAppTest : public AppTest {
protected:
    graphs::TTeeGraph* StartWithRampFile() {
        Start();
        ShowMainWindow();
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
        return graphs::GraphWinManager().GetActiveGraph();
    }

    // The ramp file shown (Graph), its trace selected and the multi-exponential fit page opened on it: the
    // page, null when it does not show.
    analysis::TMultiExpFitPage* ShowRampOnMultiExpFit() {
        Graph = StartWithRampFile();
        if (!Graph) return nullptr;
        Graph->Traces()->SelectTrace(Graph->Traces()->At(0));
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpFit)) return nullptr;
        return static_cast<analysis::TMultiExpFitPage*>(
            analysis::AnalysisWindow()->Page(foundation::kToolMultiExpFit));
    }
    graphs::TTeeGraph* Graph = nullptr;
};

TEST_F(FitRampAppTest, VaspAndMultiExponentialFitsRunAndStop) {
    graphs::TTeeGraph* g = StartWithRampFile();
    ASSERT_NE(g, nullptr);

    // Rp against the sine amplitude from Corr. Sim, then the VASP fit from other values, stopped.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* sim = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    analysis::TCorrSimSettings settings;
    settings.Output = 1;
    settings.AddNoise = false;
    sim->SetCorrSimSettings(settings);
    UserClick(frm->btCalculate);
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->TraceCount(), 1);
    graphs::TChartTrace* trace = g->Traces()->At(0);
    EXPECT_EQ(trace->GetInfo().XVar, 170);
    EXPECT_EQ(trace->GetInfo().YVar, 80);
    g->Traces()->SelectTrace(trace);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolRpSinAmplFit));
    auto* vasp = static_cast<analysis::TVaspFitPage*>(frm->Page(foundation::kToolRpSinAmplFit));
    analysis::TRpSinAmplSettings start;
    start.Icorr = 25;
    start.Ba = 100;
    start.Bc = 150;
    vasp->SetVaspSettings(start, true);
    UserClick(frm->btCalculate);
    EXPECT_EQ(vasp->lIter_RS->text(), "xxxx");
    ASSERT_TRUE(frm->btMinimize->isEnabled());
    int displays = 0;
    vasp->OnDisplay = [&] {
        ++displays;
        EXPECT_TRUE(frm->btStop->isEnabled());
        UserClick(frm->btStop);
    };
    // A run replaces the model file of the last one after one question.
    Boxes.Answer({platform::IDOK});
    UserClick(frm->btMinimize);
    // A fit that ends before its first timed display shows once; a slower one shows where Stop found it.
    EXPECT_GE(displays, 1);
    EXPECT_LE(displays, 2) << "Stop ends the fit at its next check";
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Texts()[0].rfind("Rewrite ", 0), 0u) << Boxes.Texts()[0];
    Boxes.Clear();
    EXPECT_GT(vasp->lIter_RS->text().toInt(), 0);
    vasp->OnDisplay = nullptr;
    Boxes.Answer({platform::IDOK});
    UserClick(frm->btMinimize);
    Boxes.Clear();
    analysis::TRpSinAmplSettings fitted;
    vasp->GetVaspSettings(fitted);
    EXPECT_NEAR(fitted.Icorr, 34, 34 * 0.005);
    analysis::TTextLines text = vasp->ResultsText("12/14/26 05:00");
    ASSERT_GE(text.size(), 18u);
    EXPECT_EQ(text[0], "=== VASP fit (12/14/26 05:00) ===");
    EXPECT_EQ(text[10], "Fit:");
    EXPECT_EQ(text[11], "   use Beta a and Beta c");
    EXPECT_EQ(text[12].substr(2), " Icorr = " + platform::ToWin1252(vasp->GridParam_RS->CellText(1, 2)) +
                                      " " + foundation::CurrentUnitName(2));
    EXPECT_EQ(text[15], "   Chi2 = " + platform::ToWin1252(vasp->lChi2_RS->text()));
    EXPECT_EQ(text[17], "   iterations = " + platform::ToWin1252(vasp->lIter_RS->text()));

    // The b form converts Ba and Bc (ln 10 x 1000 / beta) and back; an unreadable cell reads 0.
    const double ba = vasp->GridParam_RS->CellText(2, 2).toDouble();
    UserClick(vasp->rbUseB_RS);
    EXPECT_NEAR(vasp->GridParam_RS->CellText(2, 2).toDouble(), std::log(10.0) * 1000 / ba, 0.01);
    EXPECT_EQ(vasp->GridParam_RS->CellText(2, 3), "V-1");
    EXPECT_EQ(vasp->ResultsText("12/14/26 05:00")[11], "   use ba and bc");
    UserClick(vasp->rbUseBeta_RS);
    EXPECT_NEAR(vasp->GridParam_RS->CellText(2, 2).toDouble(), ba, ba * 1e-3);
    for (const char* cell : {"", "abc"}) {
        vasp->GridParam_RS->SetCellText(1, 2, cell);
        vasp->GetVaspSettings(fitted);
        EXPECT_EQ(fitted.Icorr, 0) << cell;
    }
    frm->grab().save(QString::fromStdString(ShotPath("h49-vasp-fit-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-vasp-fit-graph.png")));

    // The default multi-exponential simulation, fitted from other values and stopped.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpSim));
    auto* mes = static_cast<analysis::TMultiExpSimPage*>(frm->Page(foundation::kToolMultiExpSim));
    mes->SetMesSettings(analysis::TMultiExpSimSettings{});
    UserTick(mes->cbAddNoise_MES, false);
    UserClick(frm->btCalculate);
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    text = mes->ResultsText("12/14/26 05:00");
    ASSERT_GE(text.size(), 17u);
    EXPECT_EQ(text[0], "=== Multi-exponential simulation (12/14/26 05:00) ===");
    EXPECT_EQ(text[2], "   N : 1");
    EXPECT_EQ(text[3].rfind("   x0 : 0", 0), 0u) << text[3];
    EXPECT_EQ(text[6].rfind("   c1 : 1", 0), 0u) << text[6];
    EXPECT_EQ(text[7].rfind("   k1 : 1", 0), 0u) << text[7];
    EXPECT_EQ(text[8], "ouput:");
    EXPECT_TRUE(HasLineStarting(text, "   NbPts : 500"));
    EXPECT_TRUE(HasLineStarting(text, "   add noise :  "));
    ASSERT_EQ(g->TraceCount(), 1);
    trace = g->Traces()->At(0);
    EXPECT_TRUE(foundation::SameText(trace->DataFileName(),
                                     analysis::SimulatedFileName(foundation::kToolMultiExpSim)));
    g->Traces()->SelectTrace(trace);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpFit));
    auto* mef = static_cast<analysis::TMultiExpFitPage*>(frm->Page(foundation::kToolMultiExpFit));
    analysis::TMultiExpFitSettings from;
    from.a = 0.03f;
    from.b = 1.5f;
    from.c[0] = 0.5f;
    from.k[0] = 2;
    mef->SetMefSettings(from, true);
    // The x0 row is held: a typed key beeps there in every column and changes nothing.
    const int beeps = Boxes.Beeps();
    const QString x0 = mef->GridParam_MEF->CellText(1, 2);
    mef->GridParam_MEF->SelectCell(1, 2);
    QTest::keyClicks(mef->GridParam_MEF, "5");
    EXPECT_EQ(Boxes.Beeps(), beeps + 1);
    EXPECT_EQ(mef->GridParam_MEF->CellText(1, 2), x0);
    ASSERT_TRUE(frm->btMinimize->isEnabled());
    displays = 0;
    mef->OnDisplay = [&] {
        if (++displays == 2) UserClick(frm->btStop);
    };
    UserClick(frm->btMinimize);
    // The model, then the end; a slower fit shows once more where Stop found it.
    EXPECT_GE(displays, 2);
    EXPECT_LE(displays, 3) << "Stop ends the fit at its next check";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    mef->OnDisplay = nullptr;
    Boxes.Answer({platform::IDOK});
    UserClick(frm->btMinimize);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << "the model file of the stopped run";
    Boxes.Clear();
    analysis::TMultiExpFitSettings result;
    mef->GetMefSettings(result);
    EXPECT_NEAR(result.a, 0.02, 1e-3);
    EXPECT_NEAR(result.k[0], 1, 1e-3);
    text = mef->ResultsText("12/14/26 05:00");
    ASSERT_GE(text.size(), 22u);
    EXPECT_EQ(text[0], "=== Multi-exponential fit (12/14/26 05:00) ===");
    EXPECT_EQ(text[10], "parameters:");
    EXPECT_EQ(text[11], "   N : 1");
    EXPECT_EQ(text[13].find(" a : 0.02"), 2u) << text[13];
    EXPECT_EQ(text[17], "Fit:");
    EXPECT_EQ(text[18], "   Init : Start from current parameters");
    EXPECT_EQ(text[21], "   iterations : " + platform::ToWin1252(mef->lNbIt_MEF->text()));
    frm->grab().save(QString::fromStdString(ShotPath("h49-multiexp-fit-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-multiexp-fit-graph.png")));
    frm->close();
    QApplication::processEvents();
}

// While a fit runs, Stop is what the user can use: on every page whose Minimize starts a fit on the trace,
// each control of the page is disabled while the fit runs (the multi-exponential fit left its N and its grid
// editable), and the window's other buttons wait for its end. N has "-" and "+" buttons on both pages.
TEST_F(FitRampAppTest, WhileAFitRunsOnlyStopCanBeUsed) {
    graphs::TTeeGraph* g = StartWithRampFile();
    ASSERT_NE(g, nullptr);
    g->Traces()->SelectTrace(g->Traces()->At(0));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpFit));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* mef = static_cast<analysis::TMultiExpFitPage*>(frm->Page(foundation::kToolMultiExpFit));
    ASSERT_NE(mef->sbIncN_MEF, nullptr);
    QTest::mouseClick(mef->sbIncN_MEF, Qt::LeftButton);
    EXPECT_EQ(mef->neN_MEF->Value(), 2);
    EXPECT_EQ(mef->GridParam_MEF->rowCount(), 8);
    QTest::mouseClick(mef->sbDecN_MEF, Qt::LeftButton);
    EXPECT_EQ(mef->neN_MEF->Value(), 1);
    auto* mes = static_cast<analysis::TMultiExpSimPage*>(frm->Page(foundation::kToolMultiExpSim));
    ASSERT_NE(mes->sbDecN_MES, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpSim));
    UserTypeNumber(mes->neN_MES, "0");
    const int beeps = Boxes.Beeps();
    QTest::mouseClick(mes->sbDecN_MES, Qt::LeftButton);
    EXPECT_EQ(Boxes.Beeps(), beeps + 1) << "below the minimum: a beep";
    EXPECT_EQ(mes->neN_MES->Value(), 0);
    UserTypeNumber(mes->neN_MES, "1");

    // Rp against the sine amplitude from Corr. Sim: a trace the VASP fit and the multi-exponential fit take.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    auto* sim = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    analysis::TCorrSimSettings settings;
    settings.Output = 1;
    settings.AddNoise = false;
    sim->SetCorrSimSettings(settings);
    UserClick(frm->btCalculate);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));

    Boxes.AllowUnscripted();
    std::map<std::string, std::vector<std::string>> usable; // by page: the controls enabled during its fit
    std::vector<std::string> watched, unwatched;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (Program->ToolOffer().SwitchedOff(tool)) continue;
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), tool) || !frm->btMinimize->isVisible())
            continue;
        // Minimize waits for a first Calculate on some pages.
        if (!frm->btMinimize->isEnabled()) UserClick(frm->btCalculate);
        if (!frm->btMinimize->isEnabled()) continue;
        analysis::TAnalysisPage* page = frm->Page(tool);
        bool clicking = false, seen = false;
        QTimer::singleShot(0, frm, [&] {
            if (!clicking || !frm->btStop->isEnabled()) return;
            seen = true;
            std::vector<std::string>& open = usable[analysis::kAnalysisPageCaptions[tool]];
            for (QWidget* w : page->findChildren<QWidget*>()) {
                const bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                   qobject_cast<QTableWidget*>(w) || dynamic_cast<foundation::TNumEdit*>(w);
                if (input && w->isVisible() && w->isEnabled()) open.push_back(w->objectName().toStdString());
            }
            for (QPushButton* b :
                 {frm->btCalculate, frm->btMinimize, frm->btCopyRes, frm->btSave, frm->btClose})
                if (b->isVisible() && b->isEnabled()) open.push_back(b->objectName().toStdString());
            UserClick(frm->btStop);
        });
        clicking = true;
        UserClick(frm->btMinimize);
        clicking = false;
        QApplication::processEvents();
        (seen ? watched : unwatched).push_back(analysis::kAnalysisPageCaptions[tool]);
    }
    // The fits that let the user stop them on this trace are watched (Z Fit refuses it at once; the VASP fit
    // may end before it lets the user in).
    EXPECT_NE(std::find(watched.begin(), watched.end(), std::string("Multi-Exponential Fit")), watched.end())
        << ::testing::PrintToString(watched) << " watched, not " << ::testing::PrintToString(unwatched);
    for (const auto& [caption, open] : usable)
        EXPECT_TRUE(open.empty()) << caption << ": " << ::testing::PrintToString(open);
    frm->close();
    QApplication::processEvents();
}

// A multi-exponential fit over a file kept from before asks first, before the fit starts: Cancel (to
// Calculate or to Minimize) keeps the file and the page as it was; OK replaces the file once for the whole
// run.
TEST_F(FitRampAppTest, MultiExponentialFitAsksBeforeReplacingAnEarlierResult) {
    analysis::TMultiExpFitPage* mef = ShowRampOnMultiExpFit();
    ASSERT_NE(mef, nullptr);
    graphs::TTeeGraph* g = Graph;
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    const std::string kept = Tmp.Root() + "data/cell_mexpfit.kxp";
    Tmp.WriteFile("data/cell_mexpfit.kxp", std::string(24, 'k'));
    const auto pageShows = [mef] {
        std::vector<std::string> shown;
        for (const QLabel* label : {mef->lChi2_MEF, mef->lChiN_MEF, mef->lNbIt_MEF})
            shown.push_back(label->text().toStdString());
        for (int row = 2; row < mef->GridParam_MEF->rowCount(); ++row)
            shown.push_back(mef->GridParam_MEF->CellText(row, 2).toStdString());
        return shown;
    };
    const std::vector<std::string> before = pageShows();
    // The page's own Calculate (the window's is hidden), then Minimize.
    for (QPushButton* button : {Find<QPushButton>(frm, "bCalculate_MEF"), frm->btMinimize}) {
        Boxes.Answer({platform::IDCANCEL});
        UserClick(button);
        const std::string clicked = button->text().toStdString();
        ASSERT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + kept + " ?"}) << clicked;
        Boxes.Clear();
        EXPECT_EQ(std::filesystem::file_size(kept), 24u) << "kept";
        EXPECT_EQ(g->TraceCount(), 1);
        EXPECT_EQ(pageShows(), before) << "nothing was fitted: " << clicked;
    }

    int displays = 0;
    mef->OnDisplay = [&] { ++displays; };
    Boxes.Answer({platform::IDOK});
    UserClick(frm->btMinimize);
    mef->OnDisplay = nullptr;
    EXPECT_GE(displays, 2);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + kept + " ?"}) << "asked once a run";
    Boxes.Clear();
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(kept, header, rec));
    EXPECT_EQ(header.NbPoints, 20);
    frm->close();
    QApplication::processEvents();
}

// The chart shows the straight-line part of the model the page shows, a x + (b - a x0), and no line of the
// displays before it: at every display of a Minimize, and at its end.
TEST_F(FitRampAppTest, MultiExponentialFitDrawsTheLineOfTheValuesShownOnly) {
    analysis::TMultiExpFitPage* mef = ShowRampOnMultiExpFit();
    ASSERT_NE(mef, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    const auto expectLineShown = [&](int display) {
        const std::vector<std::array<double, 4>> lines = DrawnToolLines(Graph->DataChart2D());
        ASSERT_EQ(lines.size(), 1u) << "display " << display;
        analysis::TMultiExpFitSettings shown;
        mef->GetMefSettings(shown);
        for (size_t end : {0u, 2u}) // the values shown have 4 significant digits
            EXPECT_NEAR(lines[0][end + 1], shown.a * (lines[0][end] - shown.x0) + shown.b,
                        1e-3 * (std::fabs(shown.a * lines[0][end]) + std::fabs(shown.b)) + 1e-9)
                << "display " << display;
    };
    int displays = 0;
    mef->OnDisplay = [&] { expectLineShown(++displays); };
    UserClick(frm->btMinimize);
    mef->OnDisplay = nullptr;
    EXPECT_GE(displays, 2);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    expectLineShown(displays + 1);
    frm->close();
    QApplication::processEvents();
}

TEST_F(FitRampAppTest, QcmPagesStayClosedButSimulateAndFitWhenShown) {
    graphs::TTeeGraph* g = StartWithRampFile();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolQcmSim))
        << "kept closed by its build switch";
    EXPECT_FALSE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolQcmFit));

    // Shown as a switch turned on would show them: the default response written and shown.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    frm->SetupToolPage(foundation::kToolQcmSim);
    auto* sim = static_cast<analysis::TQcmSimPage*>(frm->Page(foundation::kToolQcmSim));
    EXPECT_EQ(sim->n_N_QS->Value(), 500);
    EXPECT_EQ(sim->c_Unit_fi_QS->currentText(), "MHz");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string simulated = analysis::SimulatedFileName(foundation::kToolQcmSim);
    graphs::TChartTrace* response =
        g->ChartTraceOf(analysis::FindTraceByFileName(&g->AnalysisTarget(), simulated));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->GetInfo().XVar, datafiles::kVarFreq_Hz);
    // The simulation asks before it replaces its file.
    Boxes.Answer({platform::IDCANCEL});
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + simulated + " ?"});
    Boxes.Clear();
    g->Traces()->SelectTrace(response);

    frm->SetupToolPage(foundation::kToolQcmFit);
    auto* fit = static_cast<analysis::TQcmFitPage*>(frm->Page(foundation::kToolQcmFit));
    analysis::TQcmParams start;
    start.Rs = 90;
    start.L = 0.021;
    start.Cs = 1.4e-14;
    start.Cp = 1.1e-11;
    fit->SetQcmFitParams(start);
    UserPickRow(fit->cbMethod_QF, analysis::kQcmHeuristic);
    UserClick(frm->btMinimize);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"QCM fit error : no variable selected !"});
    Boxes.Clear();
    for (QCheckBox* box : {fit->cbRs_QF, fit->cbL_QF, fit->cbCs_QF, fit->cbCp_QF})
        UserTick(box);
    UserClick(frm->btMinimize);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const analysis::TQcmParams found = fit->GetQcmFitParams();
    EXPECT_NEAR(found.Cs, 1.5e-14, 1.5e-17);
    EXPECT_NEAR(found.L, 0.02, 2e-5);
    // Rs comes from B + 2 sqrt(C), which the 32-bit values of the file cannot resolve.
    EXPECT_EQ(fit->lrtol_QF->text(), "xxxx") << "no spread without the simplex";
    EXPECT_NE(fit->lB_QF->text(), "xxxx");
    EXPECT_FALSE(Program->AnalysisSession().QcmFitMinimizing);
    EXPECT_TRUE(frm->btCalculate->isEnabled());
    const analysis::TTextLines text = fit->ResultsText("12/14/26 05:00");
    ASSERT_GE(text.size(), 17u);
    EXPECT_EQ(text[0], "=== QCM fit (12/14/26 05:00) ===");
    EXPECT_EQ(text[2], "   method : Heuristic");
    EXPECT_EQ(text[3].rfind("   duration : ", 0), 0u) << text[3];
    EXPECT_EQ(text[8], "   L : " + fit->nL_QF->Text() + " H");

    UserPickRow(fit->cbMethod_QF, analysis::kQcmRandomize);
    UserClick(frm->btMinimize);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"QCM fit error : Method not implemented yet !"});
    Boxes.Clear();
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(fit->lChi2_QF->text(), "xxxx");
    // Whatever the trace shows, the fitted response is written as |Z| against the frequency.
    graphs::TChartTrace* ramp =
        g->ChartTraceOf(analysis::FindTraceByFileName(&g->AnalysisTarget(), Tmp.Root() + "data/cell.kxr"));
    ASSERT_NE(ramp, nullptr);
    g->Traces()->SelectTrace(ramp);
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    datafiles::TFileVarRec written;
    datafiles::TDataFileRec writtenRec;
    ASSERT_TRUE(datafiles::OpenFileData(Tmp.Root() + "data/cell_qcmfit.kxp", written, writtenRec));
    EXPECT_EQ(written.VarIds[0], datafiles::kVarFreq_Hz);
    EXPECT_EQ(written.VarIds[1], datafiles::kVarAbsZ_Ohm);
    frm->grab().save(QString::fromStdString(ShotPath("h49-qcm-fit-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h49-qcm-fit-graph.png")));
    frm->close();
    QApplication::processEvents();
}

TEST_F(FitRampAppTest, FitsEndAsIfStoppedWhenTheirGraphGoesMidRun) {
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    graphs::TTeeGraph* g = StartWithRampFile();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    QPointer<graphs::TTeeGraph> watched;
    // The fit's graph removed while the fit lets messages through (the window closing with its last one).
    auto removeGraph = [&] {
        g->GraphWin()->RemoveGraph(g);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto expectCleanEnd = [&](QWidget* fitBox) {
        EXPECT_TRUE(watched.isNull());
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_TRUE(frm->btMinimize->isEnabled());
        EXPECT_EQ(frm->btMinimize->text(), "&Minimize");
        EXPECT_TRUE(frm->btClose->isEnabled());
        EXPECT_TRUE(fitBox->isEnabled());
    };

    // QCM fit on the first of two graphs, whose pause lets a queued removal run.
    frm->SetupToolPage(foundation::kToolQcmSim);
    UserClick(frm->btCalculate);
    graphs::TChartTrace* response = g->ChartTraceOf(analysis::FindTraceByFileName(
        &g->AnalysisTarget(), analysis::SimulatedFileName(foundation::kToolQcmSim)));
    ASSERT_NE(response, nullptr) << ::testing::PrintToString(Boxes.Texts());
    g->Traces()->SelectTrace(response);
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return legend.result();
    };
    g->mnuAddGraphClick(); // a second graph with the same traces, which keeps the window open
    manager.ShowLegendModal = nullptr;
    frm->SetupToolPage(foundation::kToolQcmFit);
    auto* qcm = static_cast<analysis::TQcmFitPage*>(frm->Page(foundation::kToolQcmFit));
    UserPickRow(qcm->cbMethod_QF, analysis::kQcmHeuristic);
    for (QCheckBox* box : {qcm->cbRs_QF, qcm->cbL_QF, qcm->cbCs_QF, qcm->cbCp_QF})
        UserTick(box);
    watched = g;
    QTimer::singleShot(0, removeGraph);
    UserClick(frm->btMinimize);
    expectCleanEnd(qcm->gb_Fit_QF);
    EXPECT_FALSE(Program->AnalysisSession().QcmFitMinimizing);

    // Multi-exponential fit on the graph left, removed at the fit's first display.
    g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpSim));
    auto* mes = static_cast<analysis::TMultiExpSimPage*>(frm->Page(foundation::kToolMultiExpSim));
    mes->SetMesSettings(analysis::TMultiExpSimSettings{});
    UserTick(mes->cbAddNoise_MES, false);
    UserClick(frm->btCalculate);
    graphs::TChartTrace* decay = g->ChartTraceOf(analysis::FindTraceByFileName(
        &g->AnalysisTarget(), analysis::SimulatedFileName(foundation::kToolMultiExpSim)));
    ASSERT_NE(decay, nullptr) << ::testing::PrintToString(Boxes.Texts());
    g->Traces()->SelectTrace(decay);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolMultiExpFit));
    auto* mef = static_cast<analysis::TMultiExpFitPage*>(frm->Page(foundation::kToolMultiExpFit));
    analysis::TMultiExpFitSettings from;
    from.c[0] = 0.5f;
    from.k[0] = 2;
    mef->SetMefSettings(from, true);
    watched = g;
    int displays = 0;
    mef->OnDisplay = [&] {
        if (++displays > 1) return;
        EXPECT_FALSE(frm->close()) << "the analysis window outlives a running Minimize";
        removeGraph();
    };
    UserClick(frm->btMinimize);
    mef->OnDisplay = nullptr;
    EXPECT_EQ(displays, 1) << "no display after the graph went";
    expectCleanEnd(mef->gb_Fit_MEF);
    EXPECT_TRUE(frm->close());
    QApplication::processEvents();
}

// A cyclic scan every 3 mV from 0 up to 498 mV, down to -498 mV and up again to 0 (665 points, as a CV
// from its start potential), its rising sweeps a Butler-Volmer curve (Ecorr 200.7 mV, Icorr 2 µA, beta a
// 80, beta c 120 mV) and its falling sweep another (Ecorr 330.9 mV, Icorr 50 µA, beta c 60 mV). Calculate on
// the whole trace takes its ranges on the sweep through the smallest |I| (201 mV, point 67) only; its values
// are numpy's in src/analysis/tests/tafel_scan_reference.py (a range reaching into the falling sweep drew a
// line through both sweeps: two falling lines, beta a = beta c = 0 and a chi-square of 0 shown as a
// result). Minimize from there finds the curve of that sweep. Two ranges marked by the user that both fall
// are refused with the reason, nothing shown as a result; so is a beta c that Minimize ran off with on a
// curve that has no cathodic branch.
TEST_F(AppTest, TafelFitOfACyclicScanTakesTheSweepThroughTheMinimum) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto potential_mV = [](int i) {
        return i < 167 ? 3.0 * i : i < 499 ? 495 - 3.0 * (i - 167) : -495 + 3.0 * (i - 499);
    };
    Tmp.WriteFile("data/cv.kxr", graphs::test::DataFileBytes({4, 6, 8}, 665, 6, [&](int var, int i) {
                      const bool falling = i >= 167 && i < 499;
                      const double eta = potential_mV(i) - (falling ? 330.9 : 200.7);
                      const double current = (falling ? 50 : 2) * (std::pow(10, eta / 80) -
                                                                   std::pow(10, -eta / (falling ? 60 : 120)));
                      return var == 4 ? i : var == 6 ? potential_mV(i) / 1000 : current / 1000;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cv.kxr", 4, 8);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    analysis::TTafelFitPage* tafel = CalculateTafelFit(*Program, Boxes);
    ASSERT_NE(tafel, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(tafel->lbRanges_TA->text().toStdString(),
              "Automatic ranges around the smallest |I| (201 mV): Ewe 3 to 123 mV and 279 to 399 mV");
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), 200.687, 2e-3);
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), 1.95286, 2e-4);
    EXPECT_NEAR(tafel->neBa_TA->Value(), 79.6156, 0.05); // shown to 0.1 mV
    EXPECT_NEAR(tafel->neBc_TA->Value(), 119.112, 0.05);
    EXPECT_GT(LeadingNumber(tafel->lbChi2_TA), 0) << tafel->lbChi2_TA->text().toStdString();

    Boxes.Answer({platform::IDYES, platform::IDYES});
    MinimizeTafelFrom(*frm, *tafel,
                      {tafel->neEcorr_TA->Value(), tafel->neIcorr_TA->Value(), tafel->neBa_TA->Value(),
                       tafel->neBc_TA->Value()});
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NEAR(tafel->neEcorr_TA->Value(), 200.7, 0.01);
    EXPECT_NEAR(tafel->neIcorr_TA->Value(), 2, 2e-3);
    EXPECT_NEAR(tafel->neBa_TA->Value(), 80, 0.05);
    EXPECT_NEAR(tafel->neBc_TA->Value(), 120, 0.05);

    // Both ranges on the falling sweep's cathodic side (123 down to 3 mV and -3 down to -117 mV).
    Boxes.Clear();
    graphs::TTrace& trace = g->Traces()->At(0)->ModelTrace();
    ASSERT_TRUE(trace.SelectPointRanges(291, 331, 333, 371, true));
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{
                                 "Tafel fit error : the lines of the two ranges both rise or both fall: "
                                 "they are no cathodic and anodic branch and give no beta c and beta a. "
                                 "Mark one range on each side of the corrosion potential !"});
    EXPECT_EQ(tafel->lbChi2_TA->text(), "....");
    EXPECT_EQ(tafel->neBa_TA->Value(), 0);
    EXPECT_EQ(DrawnToolLines(g->DataChart2D()).size(), 2u) << "the two lines, and no mark of an Ecorr";

    // A curve with no cathodic branch, I = 2 (10^((E - 0.7 mV) / 80) - 1) µA, the limit of the law as beta c
    // grows without bound: Minimize does not show the beta c it ran to as a result.
    Tmp.WriteFile("data/anodic.kxr", graphs::test::DataFileBytes({4, 6, 8}, 201, 6, [](int var, int i) {
                      const double e = -300 + 3.0 * i;
                      return var == 4 ? i : var == 6 ? e / 1000 : 2e-3 * (std::pow(10, (e - 0.7) / 80) - 1);
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "anodic.kxr", 6, 8);
    Boxes.Clear();
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> calculated{tafel->neEcorr_TA->Text(), tafel->neIcorr_TA->Text(),
                                              tafel->neBa_TA->Text(), tafel->neBc_TA->Text()};
    UserClick(frm->btMinimize);
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(
        QString::fromStdString(Boxes.Texts()[0])
            .contains(QRegularExpression("^Tafel fit error : beta c (ran to [0-9.e]+ mV, beyond|grew "
                                         "without bound, beyond) ten times the 396 mV the points span: "
                                         "they hold no cathodic Tafel branch to fit. Select points "
                                         "farther on that side of Ecorr !$")))
        << Boxes.Texts()[0];
    EXPECT_EQ((std::vector<std::string>{tafel->neEcorr_TA->Text(), tafel->neIcorr_TA->Text(),
                                        tafel->neBa_TA->Text(), tafel->neBc_TA->Text()}),
              calculated)
        << "Calculate's values stay";
    frm->close();
    QApplication::processEvents();
}

} // namespace lu::app::test
