// The CV pages of the assembled program: example 1 loaded from the examples window, the example label,
// the simulated voltammogram "CVsim.kxr" drawn in the active graph, and its mechanism fitted back on the
// CV Fit page (a tool kept closed by its build switch, reached through the window itself).
#include "AppFixture.h"
#include "UserActions.h"
#include "analysis/AnalysisSession.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <filesystem>
#include <fstream>

#include "MainWindowDriver.h"
#include "analysis/ResultFiles.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/TraceTools.h"
#include "datafiles/DataModule.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"
#include "simulation/SimulationSession.h"
#include "simulation/CVSimExamples.h"
#include "simulation/ui/CVFitPage.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"

namespace lu::app::test {
namespace {

// Types `text` into a number edit as a user does: a click opens its editor, the old text is replaced, Enter
// commits it.
void CVSimAppTypeNumber(foundation::TNumEdit* edit, const char* text) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    edit->Editor()->selectAll();
    QTest::keyClicks(edit->Editor(), QString::fromLatin1(text));
    QTest::keyClick(edit->Editor(), Qt::Key_Return);
}

class CVSimApp : public AppTest {
protected:
    // The program started with the measured voltammogram shown and the analysis window opened on CV Sim:
    // its page (null when it did not open).
    simulation::TCVSimPage* StartOnCVSimPage() {
        Start();
        ShowMainWindow();
        ShowCell();
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), 25)) return nullptr;
        return dynamic_cast<simulation::TCVSimPage*>(analysis::AnalysisWindow()->Page(25));
    }

    // A measured voltammogram "data/cell.kxr" shown as I vs. Ewe in a graph window.
    void ShowCell() {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    }
};

TEST_F(CVSimApp, ExampleOneIsSimulatedIntoTheActiveGraph) {
    Start();
    ShowMainWindow();
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    ShowCell();
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));

    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(page, nullptr) << "the program binds the CV Sim page";

    // The examples window lists the 13 built-in examples; example 1 is chosen.
    int listed = 0;
    WhenModalShows<simulation::TCVsimExWin>([&](simulation::TCVsimExWin& shownWin) {
        auto* win = &shownWin;
        listed = win->lbTitle->count();
        UserClickItem(win->lbTitle, win->lbTitle->model()->index(0, 0));
        win->grab().save(QString::fromStdString(ShotPath("h48-cv-examples.png")));
        UserClick(win->bSelect);
    });
    UserClick(page->Mech.bExample);
    EXPECT_EQ(listed, 13);
    page->TimerCVsimEx_CVSTimer();
    EXPECT_EQ(page->Mech.lExample->text().toStdString(), "(1) - (E), DLSI");
    EXPECT_EQ(page->lN_CVS->text().toStdString(), "~1601");

    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string file = analysis::SimulatedFileName(25);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(g->ContainsFile(file));
    EXPECT_EQ(g->TraceCount(), 2);
    EXPECT_EQ(page->lN_CVS->text().toStdString(), "1600");
    // Time, Ewe, I, the cycle number, then CA and CB, without a charging current.
    foundation::TFileVarRec vars;
    foundation::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(file, vars, rec));
    EXPECT_EQ(std::vector<int>(vars.VarIds.begin(), vars.VarIds.begin() + vars.NbVar),
              (std::vector<int>{4, 6, 8, 24, 198, 199}));
    EXPECT_EQ(vars.NbPoints, 1600);
    UserClick(frm->btCopyRes);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied.rfind("=== CV sim (", 0), 0u) << copied;
    EXPECT_NE(copied.find("\r\nMechanism: E\r\nE:\r\n   Reaction:\r\n"), std::string::npos) << copied;
    frm->grab().save(QString::fromStdString(ShotPath("h48-cv-sim-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h48-cv-sim-graph.png")));

    // A second run asks before rewriting the file, then reloads it in the graph instead of adding a trace.
    Boxes.Answer({platform::IDOK});
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + file + " ?"});
    EXPECT_EQ(g->TraceCount(), 2);
    // A changed value clears the label at the next tick.
    CVSimAppTypeNumber(page->neVb_CVS, "0.2");
    page->TimerCVsimEx_CVSTimer();
    EXPECT_EQ(page->Mech.lExample->text().toStdString(), "");
    frm->close();
}

TEST_F(CVSimApp, CVFitPageFitsASimulatedVoltammogram) {
    Start();
    ShowMainWindow();
    ShowCell();
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    g->Traces()->SelectTrace(g->Traces()->At(0));

    // Example 1 simulated into "CVsim.kxr" on the CV Sim page.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    simulation::TCVsimParam example;
    simulation::TSimulationSession& simulation = Program->SimulationSession();
    ASSERT_TRUE(simulation::LoadCVsimExample(simulation.Examples, 0, simulation::kCVSimPage, example));
    simulation.CVsim = example;
    dynamic_cast<simulation::TCVSimPage*>(frm->Page(25))->ShowCVsimParams();
    UserClick(frm->btCalculate);
    const std::string measured = analysis::SimulatedFileName(25);
    graphs::TChartTrace* trace =
        g->ChartTraceOf(analysis::FindTraceByFileName(&g->AnalysisTarget(), measured));
    ASSERT_NE(trace, nullptr);

    // The switch keeps the tool closed to the menus; its page is built and bound.
    EXPECT_FALSE(analysis::ShowAnalysis(Program->AnalysisSession(), 26));
    auto* page = dynamic_cast<simulation::TCVFitPage*>(frm->Page(26));
    ASSERT_NE(page, nullptr) << "the program binds the CV Fit page";
    simulation::TCVfitParam start;
    static_cast<simulation::TCVMechanismParam&>(start) = example;
    simulation.CVfit = start;
    page->ShowCVfitSelection();
    frm->SetupToolPage(26);
    EXPECT_TRUE(page->Mech.ExampleTimer->isActive()) << "turning to the page refreshes its example label";
    page->TimerCVfitEx_CVFTimer();
    EXPECT_EQ(page->Mech.lExample->text().toStdString(), "(1) - (E), DLSI");
    // The selection tab names its rows as the page's own form does.
    auto* selectionRows = qobject_cast<QFormLayout*>(page->Selection.TraceName->parentWidget()->layout());
    ASSERT_NE(selectionRows, nullptr);
    std::vector<std::string> selectionCaptions;
    for (QLabel* value : {page->Selection.TraceName, page->Selection.Cursor1Index,
                          page->Selection.Cursor2Index, page->Selection.NbPts})
        selectionCaptions.push_back(
            qobject_cast<QLabel*>(selectionRows->labelForField(value))->text().toStdString());
    EXPECT_EQ(selectionCaptions,
              (std::vector<std::string>{"Trace : ", "From point :", "To point :", "Total points : "}));

    // A trace without a cycle number cannot be fitted.
    graphs::TChartTrace* cell = g->Traces()->At(0);
    g->Traces()->SelectTrace(cell);
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{" CV Fit error : Do not find Ewe, I, time and cycle "
                                                      "variables into " +
                                                      cell->DataFileName() + " !"});
    Boxes.Clear();
    g->Traces()->SelectTrace(trace);

    // E0 + 20 mV and k0 x 3, both ticked, come back to the simulated values.
    CVSimAppTypeNumber(page->Mech.Steps[0].neE0,
                       QByteArray::number(example.Steps[0].E0 + 0.02, 'g', 12).constData());
    CVSimAppTypeNumber(page->Mech.Steps[0].nek0,
                       QByteArray::number(example.Steps[0].k0 * 3, 'g', 12).constData());
    UserTick(page->findChild<QCheckBox*>("cb_E1_E0_CVF"));
    UserTick(page->findChild<QCheckBox*>("cb_E1_k0_CVF"));
    page->TimerCVfitEx_CVFTimer();
    EXPECT_EQ(page->Mech.lExample->text().toStdString(), "");
    ASSERT_TRUE(frm->btMinimize->isVisible() && frm->btMinimize->isEnabled());
    // Shown against time, the trace is switched back to I vs. Ewe once the user agrees.
    ASSERT_TRUE(analysis::ShowTraceAlone(&g->AnalysisTarget(), trace, 4, 8, 0, 0));
    Boxes.Answer({platform::IDYES});
    UserClick(frm->btMinimize);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Switch into I vs. Ewe representation to perform CV calculous ?"});
    EXPECT_EQ(trace->GetInfo().XVar, 6);
    EXPECT_NEAR(page->Mech.Steps[0].neE0->Value(), example.Steps[0].E0, 0.0005);
    EXPECT_NEAR(page->Mech.Steps[0].nek0->Value(), example.Steps[0].k0, example.Steps[0].k0 * 0.01);
    EXPECT_GT(page->lNbIt_CVF->text().toInt(), 10);
    EXPECT_NE(page->lChi2_CVF->text().toStdString(), "xxxx");
    EXPECT_EQ(page->findChild<QLabel*>("lbNbPts_CVF")->text().toStdString(), "1600");
    EXPECT_TRUE(frm->btCalculate->isEnabled() && !frm->btStop->isEnabled());
    const std::string fitted = measured.substr(0, measured.size() - 4) + "_cvfit.kxp";
    EXPECT_TRUE(std::filesystem::exists(fitted)) << fitted;
    EXPECT_TRUE(g->ContainsFile(fitted));
    UserClickTab(page->Mech.PageControl, 0);
    frm->grab().save(QString::fromStdString(ShotPath("h48-cv-fit-page.png")));
    UserClickTab(page->Mech.PageControl, page->Mech.PageControl->count() - 1);
    frm->grab().save(QString::fromStdString(ShotPath("h48-cv-fit-options.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h48-cv-fit-graph.png")));

    // Copy does nothing on this page and its results text is the empty line alone.
    EXPECT_FALSE(frm->btCopyRes->isEnabled());
    analysis::TTextLines lines;
    frm->GetResultsText(lines);
    EXPECT_EQ(lines, analysis::TTextLines{std::string()});

    // The user types a far start (E0 100 mV high, k0 10^4 times too low) and clicks Minimize: the first end
    // lies far above the noise, the fit tries again from its other starts and ends at the simulated values,
    // each with its standard error, without a note.
    CVSimAppTypeNumber(page->Mech.Steps[0].neE0, "0.3");
    CVSimAppTypeNumber(page->Mech.Steps[0].nek0, "1e-7");
    Boxes.Clear();
    Boxes.Answer({platform::IDOK});
    UserClick(frm->btMinimize);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + fitted + " ?"});
    EXPECT_NEAR(page->Mech.Steps[0].neE0->Value(), example.Steps[0].E0, 0.0005);
    EXPECT_NEAR(page->Mech.Steps[0].nek0->Value(), example.Steps[0].k0, example.Steps[0].k0 * 0.01);
    EXPECT_EQ(page->lNote_CVF->text().toStdString(), "");
    const QStringList deviations = page->lDev_CVF->text().split('\n');
    ASSERT_EQ(deviations.size(), 2) << page->lDev_CVF->text().toStdString();
    EXPECT_TRUE(deviations[0].startsWith("E0 (V), step 1 = 0.2")) << deviations[0].toStdString();
    EXPECT_TRUE(deviations[1].startsWith("k0 (cm/s), step 1 = 1e-3")) << deviations[1].toStdString();
    for (const QString& line : deviations)
        EXPECT_FALSE(line.endsWith("(dev. = xxxx)")) << line.toStdString();

    // E0 unticked and held 100 mV high: no k0 follows the data, and the note says so.
    UserTick(page->findChild<QCheckBox*>("cb_E1_E0_CVF"), false);
    CVSimAppTypeNumber(page->Mech.Steps[0].neE0, "0.3");
    Boxes.Clear();
    Boxes.Answer({platform::IDOK, platform::IDOK});
    UserClick(frm->btMinimize);
    ASSERT_EQ(Boxes.Texts().size(), 2u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(Boxes.Texts()[1],
              "The fitted values lie where CV Sim refuses this scan: Ei must be superior to "
              "0.599 V !");
    const std::string note = page->lNote_CVF->text().toStdString();
    EXPECT_EQ(note.rfind("the residual lies ", 0), 0u) << note;
    EXPECT_NE(note.find("times above the noise of the data (the deepest end of 3 starts)"), std::string::npos)
        << note;
    EXPECT_TRUE(page->lDev_CVF->text().startsWith("k0 (cm/s), step 1 = "))
        << page->lDev_CVF->text().toStdString();
    frm->close();
}

// Removing the last custom example leaves its keys behind the count; an example added in its place
// shows its own (empty) comments, not the removed one's.
TEST_F(CVSimApp, AnAddedExampleHasNoCommentsOfARemovedOne) {
    simulation::TCVSimPage* page = StartOnCVSimPage();
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    CVSimAppTypeNumber(page->neVb_CVS, "0.123"); // settings of no example
    std::ofstream(foundation::SimulationSettingsPath(), std::ios::binary)
        << "[CVsim]\r\nCVsimEx_NbCustom=0\r\nCustom1.title=removed\r\nCustom1.NbComments=1\r\n"
           "Custom1.comment1=left behind\r\n";

    std::string title, comments;
    WhenModalShows<simulation::TCVsimExWin>([&](simulation::TCVsimExWin& shownWin) {
        auto* win = &shownWin;
        UserClick(win->bAdd);
        title = win->tExTitle->text().toStdString();
        comments = win->mExComments->toPlainText().toStdString();
        UserClick(win->bClose);
    });
    UserClick(page->Mech.bExample);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(title, "(E), DLSI");
    EXPECT_EQ(comments, "");
    EXPECT_EQ(simulation::CVsimExampleComments(simulation::kCVBuiltInExamples), "");
    frm->close();
}

// Two custom examples written from CV Sim (the second scanning at 7.5 V/s with 333 points per scan), the
// second removed, and one added from CV Fit, which writes the mechanism alone, at the removed one's number:
// loaded on CV Sim, the new example scans as the reader's defaults say (0.1 V/s, 100 points per scan),
// not as the removed one did.
TEST_F(CVSimApp, AnExampleAddedFromCVFitTakesNoScanOfARemovedOne) {
    Start();
    ShowMainWindow();
    ShowCell();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* sim = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(sim, nullptr);
    std::ofstream(foundation::SimulationSettingsPath(), std::ios::binary)
        << "[CVsim]\r\nCVsimEx_NbCustom=0\r\n";
    // The examples window opened from a page's "Example" button, `act` done in it, then closed.
    const auto inExamples = [&](QPushButton* example,
                                const std::function<void(simulation::TCVsimExWin&)>& act) {
        bool shown = false;
        WhenModalShows<simulation::TCVsimExWin>([&](simulation::TCVsimExWin& win) {
            act(win);
            if (win.isVisible()) UserClick(win.bClose);
            shown = true;
        });
        UserClick(example);
        EXPECT_TRUE(shown);
    };

    CVSimAppTypeNumber(sim->neVb_CVS, "0.25");
    inExamples(sim->Mech.bExample, [](simulation::TCVsimExWin& win) { UserClick(win.bAdd); });
    CVSimAppTypeNumber(sim->neVb_CVS, "7.5");
    CVSimAppTypeNumber(sim->neNperBal_CVS, "333");
    Boxes.Answer({platform::IDYES});
    inExamples(sim->Mech.bExample, [](simulation::TCVsimExWin& win) {
        UserClick(win.bAdd);
        ASSERT_EQ(win.lbTitle->currentRow(), simulation::kCVBuiltInExamples + 1);
        UserClick(win.bRemove);
        EXPECT_EQ(win.lbTitle->count(), simulation::kCVBuiltInExamples + 1);
    });
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Remove custom example #15 ?"});
    Boxes.Clear();

    frm->SetupToolPage(26);
    auto* fit = dynamic_cast<simulation::TCVFitPage*>(frm->Page(26));
    ASSERT_NE(fit, nullptr);
    // Its mechanism is that of the first custom example: added anyway.
    Boxes.Answer({platform::IDYES});
    int added = 0;
    inExamples(fit->Mech.bExample, [&](simulation::TCVsimExWin& win) {
        UserClick(win.bAdd);
        added = win.lbTitle->count();
    });
    EXPECT_EQ(added, simulation::kCVBuiltInExamples + 2);
    Boxes.Clear();

    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    inExamples(sim->Mech.bExample, [](simulation::TCVsimExWin& win) {
        UserClickItem(win.lbTitle, win.lbTitle->model()->index(simulation::kCVBuiltInExamples + 1, 0));
        UserClick(win.bSelect);
    });
    EXPECT_FLOAT_EQ(static_cast<float>(sim->neVb_CVS->Value()), 0.1f);
    EXPECT_DOUBLE_EQ(sim->neNperBal_CVS->Value(), 100);
    frm->close();
}

// A scan of fewer than two points, or a run of no scan, is refused with a message and writes no file
// (typed into the page, as a user does).
TEST_F(CVSimApp, TooFewPointsOrScansAreRefused) {
    struct TCountCase {
        const char* Points;
        const char* Scans;
        const char* Message;
    };
    const TCountCase cases[] = {
        {"0", "2", "The number of points per scan must be at least 2 !"},
        {"1", "2", "The number of points per scan must be at least 2 !"},
        {"100", "0", "The number of scans must be at least 1 !"},
    };
    simulation::TCVSimPage* page = StartOnCVSimPage();
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    const std::string file = analysis::SimulatedFileName(25);
    for (const auto& c : cases) {
        CVSimAppTypeNumber(page->neNperBal_CVS, c.Points);
        CVSimAppTypeNumber(page->neNbal_CVS, c.Scans);
        Boxes.Clear();
        UserClick(frm->btCalculate);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{c.Message}) << c.Points << " " << c.Scans;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.Points << " " << c.Scans;
    }
    frm->close();
}

// Two steps whose every diffusion coefficient is 0 and whose rates outgrow any step of potential leave the
// solver of the step currents without a solution past some point of the scan: that is told with the point,
// and nothing is drawn or written (the solver's right-hand side was taken for the currents).
TEST_F(CVSimApp, StepCurrentsTheSolverCannotFindAreToldAndNothingIsWritten) {
    simulation::TCVSimPage* page = StartOnCVSimPage();
    ASSERT_NE(page, nullptr);
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    UserPick(page->Mech.cbMecanism, QStringLiteral("EE"));
    for (int k = 0; k < 2; ++k) {
        const simulation::TCVStepControls& step = page->Mech.Steps[static_cast<size_t>(k)];
        UserClickTab(page->Mech.PageControl, page->Mech.PageControl->indexOf(step.Tab));
        CVSimAppTypeNumber(step.nek0, "3E38");
        CVSimAppTypeNumber(step.neaf, "1");
        CVSimAppTypeNumber(step.neDB, "0");
        if (k == 0) CVSimAppTypeNumber(page->Mech.neDA, "0");
        CVSimAppTypeNumber(step.neE0, k == 0 ? "0.2" : "0.1");
    }
    CVSimAppTypeNumber(page->neEi_CVS, "0.6");
    CVSimAppTypeNumber(page->neE1_CVS, "0.6");
    CVSimAppTypeNumber(page->neE2_CVS, "-12");
    CVSimAppTypeNumber(page->neVb_CVS, "1");
    CVSimAppTypeNumber(page->neNbal_CVS, "1");
    CVSimAppTypeNumber(page->neNperBal_CVS, "201");
    const std::string file = analysis::SimulatedFileName(25);
    Boxes.Clear();
    UserClick(frm->btCalculate);
    const std::vector<lu::test::TShownBox> shown = Boxes.Shown();
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(shown[0].Text,
              "Cannot simulate the current at point 123: the equations of the steps have no solution !");
    EXPECT_EQ(shown[0].Caption, "CV sim error ");
    Boxes.Clear();
    EXPECT_FALSE(std::filesystem::exists(file)) << "no voltammogram of the solver's leftovers";
    frm->close();
}

// The built-in examples of two to four steps and with an ohmic drop take the solver branches that
// example 1 does not: each is simulated through the page into "CVsim.kxr" without a message, with one
// concentration column per species and, with a double layer, the faradaic and charging currents too.
TEST_F(CVSimApp, MultiStepAndOhmicDropExamplesAreSimulated) {
    struct TExampleCase {
        int Index;
        const char* Title;
        std::vector<int> Vars;
    };
    const TExampleCase cases[] = {
        {1, "(2) - (E), DLSI, Rohm, FeIII/FeII", {4, 6, 8, 24, 198, 199}},
        {5, "(6) - (EE), DLSI", {4, 6, 8, 24, 198, 199, 200}},
        {7, "(8) - (EE), DLSI, Rohm, Cdl", {4, 6, 8, 196, 197, 24, 198, 199, 200}},
        {8, "(9) - (EEE), DLSI", {4, 6, 8, 24, 198, 199, 200, 201}},
    };
    Start();
    ShowMainWindow();
    ShowCell();
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    g->Traces()->SelectTrace(g->Traces()->At(0));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(page, nullptr);
    simulation::TSimulationSession& simulation = Program->SimulationSession();
    const std::string file = analysis::SimulatedFileName(25);
    for (const TExampleCase& c : cases) {
        SCOPED_TRACE(c.Title);
        simulation::TCVsimParam example;
        ASSERT_TRUE(
            simulation::LoadCVsimExample(simulation.Examples, c.Index, simulation::kCVSimPage, example));
        simulation.CVsim = example;
        page->ShowCVsimParams();
        page->TimerCVsimEx_CVSTimer();
        EXPECT_EQ(page->Mech.lExample->text().toStdString(), c.Title);
        Boxes.Answer({platform::IDOK});
        UserClick(frm->btCalculate);
        foundation::TFileVarRec vars;
        foundation::TDataFileRec rec;
        ASSERT_TRUE(datafiles::OpenFileData(file, vars, rec));
        EXPECT_EQ(std::vector<int>(vars.VarIds.begin(), vars.VarIds.begin() + vars.NbVar), c.Vars);
        EXPECT_GT(vars.NbPoints, 100);
        EXPECT_EQ(std::to_string(vars.NbPoints), page->lN_CVS->text().toStdString());
    }
    // Only the "Rewrite ... ?" question of the runs after the first was asked.
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>(std::size(cases) - 1, "Rewrite " + file + " ?"));
    frm->close();
}

// A recorded CV in its graph, CV Sim's voltammogram of example 1 at 1000 V/s calculated into it, then the CV
// loaded through File > "Load Data File...": the graph takes the CV's range (not the simulated trace's), and
// "Back" returns to the view shown before the load, then to the CV's range. A run's start ends that way back
// (the graph shows the run's files), and so does its end for a load made while it ran.
TEST_F(CVSimApp, AGraphThatTakesALoadedFileTakesItsRangeAndBackReturnsToTheViewBefore) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string cv = RecordCv(103, 1, "cv.kxr");
    ASSERT_FALSE(cv.empty());
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return g->TraceCount() == 1; }, 10000));
    QCustomPlot* chart = g->DataChart2D();
    const auto view = [chart] {
        return std::array<QCPRange, 2>{chart->xAxis->range(), chart->yAxis->range()};
    };
    // CV Sim's trace beside the CV, then the CV loaded: the view before the load.
    const auto simulateThenLoad = [&](bool again) {
        g->Traces()->SelectTrace(g->Traces()->At(0));
        EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
        EXPECT_NE(page, nullptr);
        if (!page) return view();
        WhenModalShows<simulation::TCVsimExWin>([&](simulation::TCVsimExWin& win) {
            UserClickItem(win.lbTitle, win.lbTitle->model()->index(0, 0));
            UserClick(win.bSelect);
        });
        UserClick(page->Mech.bExample);
        page->TimerCVsimEx_CVSTimer();
        CVSimAppTypeNumber(page->neVb_CVS, "1000"); // a scan fast enough for currents well above the CV's
        if (again) Boxes.Answer({platform::IDOK});  // "Rewrite ...CVsim.kxr ?"
        UserClick(frm->btCalculate);
        EXPECT_EQ(g->TraceCount(), 2) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        frm->close();
        Pump(50);
        const auto before = view();
        EXPECT_EQ(LoadDataFileFromMenu(cv), -1) << "a CV opens without the file selection";
        Pump(50);
        EXPECT_EQ(g->TraceCount(), 1);
        EXPECT_LT(view()[1].size(), before[1].size() / 2)
            << "the CV is drawn on the axes of the trace before";
        EXPECT_TRUE(window->btnZoomBack->isEnabled()) << "\"Back\" after the load";
        return before;
    };

    const auto before = simulateThenLoad(false);
    ASSERT_FALSE(HasFailure());
    const auto loaded = view();
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-loaded-file-range.png")));
    UserClick(window->btnZoomBack);
    EXPECT_EQ(view()[0], before[0]);
    EXPECT_EQ(view()[1], before[1]) << "\"Back\" shows the view before the load";
    Pump(50); // drawn
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-loaded-file-back.png")));
    EXPECT_TRUE(window->btnZoomBack->isEnabled());
    UserClick(window->btnZoomBack);
    EXPECT_EQ(view()[1], loaded[1]) << "then the CV's range again";
    EXPECT_FALSE(window->btnZoomBack->isEnabled());

    // Again, then a run of the CV: its start ends the way back; a load while it runs is ended by its end.
    simulateThenLoad(true);
    ASSERT_FALSE(HasFailure());
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    browser.ForceSelection(5);
    experiments::TExperiment& e = *browser.GetCurExperiment();
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/cv2.kxr");
        UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnRun"));
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    Pump(50);
    EXPECT_FALSE(window->btnZoomBack->isEnabled()) << "\"Back\" once the run has started";
    Boxes.Answer({platform::IDYES}); // "Current Experiment is running, load data file anyway ?"
    EXPECT_EQ(LoadDataFileFromMenu(cv), -1);
    Pump(50);
    const bool backWhileRunning = window->btnZoomBack->isEnabled();
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the CV ends";
    // The run's end, once the window has followed it.
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !window->btnZoomBack->isEnabled(); }, 10000))
        << "\"Back\" once the run has ended (enabled after the load while it ran: " << backWhileRunning
        << ")";
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
