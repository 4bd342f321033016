// Picking again what is already picked changes nothing, in every window the program opens: each technique
// form of the form registry, each page of the analysis window, the main window with its panes, its graph
// window's tool bar and pop-up menus, and every window an item of the menus opens. The controls and how
// they are reached are the sweep's (RepickSweep.h); what it compares is what the window shows (read before
// and after each pick) and what the program stores: the technique's parameters, the page's settings, the
// options and settings files and the experiment's records as the program writes them, the graphs' views.
// A dialog stores only when OK is pressed: OK after picking again stores what OK stores without it.
// (A click on a check box always changes it: ticks are set and set back to reach controls, not picked.)
#include "RepickAppFixture.h"

#include "analysis/CorrosionSim.h"
#include "analysis/ResultFiles.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {

// Every technique form of the registry, shown in the technique panel as the program shows a technique; in
// debug mode, which shows every control (the advanced rows of the optical forms), with a matrix
// configuration in the program's folder for the multiplexer's list. The forms of that part of the registry
// (of `parts` equal parts); with `everyChoiceMoved` each form is swept once every choice it shows is set off
// its first value (a pick that puts another choice back to its default shows there), else as it opens with
// the choices that bring controls into view set in turn.
void RepickApp::SweepTechniqueForms(size_t part, size_t parts, bool everyChoiceMoved) {
    WritePlateMatrix(Tmp);
    Start({"debug"});
    experiments::TBrowser& browser = *ShowMainWindow().Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(100));
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    experiments::TExperiment& e = *browser.GetCurExperiment();
    experiments::TTechFrame& frame = *browser.RightFrame()->TechFrame();
    Boxes.AllowUnscripted();
    TRepickSweep sweep;
    int forms = 0, moved = 0;
    const auto& defs = editors::TechniqueFormList().FormDefs();
    const size_t first = defs.size() * part / parts, end = defs.size() * (part + 1) / parts;
    for (size_t d = first; d < end; ++d) {
        const editors::TTechniqueFormList::TFormDef& def = defs[d];
        if (!e.AddTechnique(def.TechID)) {
            ADD_FAILURE() << "no technique " << def.TechID;
            continue;
        }
        techniques::TTechnique* technique = e.Techniques().GetItem(e.TechniqueCount() - 1);
        frame.DisplayTechnique(&e, technique, false);
        Pump(20);
        editors::TTechniqueForm* form = frame.Form();
        if (!form) {
            ADD_FAILURE() << "no form for " << def.TechID;
            continue;
        }
        ++forms;
        TRepickTarget target;
        target.Root = form;
        target.Where = std::string(def.FormClass.Name) + " (" + std::to_string(def.TechID) + ")" +
                       (everyChoiceMoved ? " with every choice moved" : "");
        if (std::string(def.FormClass.Name) == "TfTechniqueFrm_MUX")
            for (int i = 0; i < 8; ++i)
                target.LeftOut["spbtnDirection" + std::to_string(i)] =
                    "the direction buttons are kept hidden";
        if (std::string(def.FormClass.Name) == "TfTechniqueFrm_CVANALOG")
            target.LeftOut["cmboEfVSEUnit"] =
                "the analog scan's final potential and its reference are greyed";
        target.Stored = [&] {
            editors::TTechniqueForm* shown = frame.Form();
            if (shown) shown->ReadParameters();
            return RepickParams(*technique);
        };
        if (everyChoiceMoved) {
            target.Depth = 0;
            target.VisitWindows = false;
            moved += RepickMoveEveryChoice(target);
        }
        RepickSweepWindow(target, Boxes, sweep);
    }
    EXPECT_EQ(forms, static_cast<int>(end - first));
    EXPECT_GT(sweep.Picked, forms);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    if (everyChoiceMoved) {
        EXPECT_GT(moved, forms);
        RecordProperty("Moved", moved);
        RecordProperty("Picked", sweep.Picked);
        std::cout << forms << " forms, " << moved << " choices moved, " << sweep.Picked << " picked again\n";
    } else {
        RepickReport(sweep);
    }
    e.CloseConnection();
}

TEST_F(RepickApp, PickingAgainTheShownChoiceOfAnyTechniqueFormChangesNothing) {
    SweepTechniqueForms(0, 1, false);
}

TEST_F(RepickApp, PickingAgainTheShownChoiceOfTheFirstTechniqueFormsWithEveryChoiceMovedChangesNothing) {
    SweepTechniqueForms(0, 2, true);
}

TEST_F(RepickApp, PickingAgainTheShownChoiceOfTheLastTechniqueFormsWithEveryChoiceMovedChangesNothing) {
    SweepTechniqueForms(1, 2, true);
}

// The pages of the analysis window from `first` to before `end` (the analysis and the simulation tools, those
// the build switches keep closed too), on a shown trace. As a page opens, with the choices that bring
// controls into view set in turn and the windows its buttons open. With `withResults`, in two more states
// instead: with a result (Calculate, then Minimize, where the page has them), and with every choice off its
// first value and a result again. A choice picked again there must keep the result (its labels, its traces in
// the graph) and leave the other choices where the user put them; a pick that threw the result away is
// recorded and the result made again before the next pick.
void RepickApp::SweepAnalysisPages(int first, int end, bool withResults) {
    StartOnALine();
    const TZoneChoiceAnswer zones;
    TRepickSweep sweep;
    TRepickChecks checks;
    int states = 0, moved = 0;
    for (int tool = first; tool < end; ++tool) {
        analysis::TTeeAnalysisFrm* frm = OpenRepickTool(tool);
        ASSERT_NE(frm, nullptr) << tool;
        analysis::TAnalysisPage* page = frm->Page(tool);
        ASSERT_NE(page, nullptr) << tool;
        TRepickTarget target;
        target.Root = page;
        target.Where = analysis::kAnalysisPageCaptions[tool];
        target.Stored = [&, frm, tool] { return StoredToolSettings(*frm, tool) + RepickGraphs(); };
        if (!withResults) {
            RepickSweepWindow(target, Boxes, sweep);
            RepickWindowsBelow(*page, target.Where, sweep, checks, 1);
            ++states;
            continue;
        }
        const auto result = [frm] {
            for (QPushButton* button : {frm->btCalculate, frm->btMinimize})
                if (button->isVisible() && button->isEnabled()) UserClick(button);
            QApplication::processEvents();
        };
        // The controls a choice brings into view are walked in this state too.
        target.Depth = 1;
        target.VisitWindows = false;
        size_t faults = sweep.Faults.size();
        // The page's result made again before each pick (a choice set to bring a control into view may
        // have thrown it away), in full after a pick that was a fault and on a page whose result comes from
        // its Minimize (a fit): a pick that clears or changes the fit shows against the fit itself.
        target.Prepare = [&] {
            if (sweep.Faults.size() != faults || frm->btMinimize->isVisible()) {
                faults = sweep.Faults.size();
                result();
            } else if (frm->btCalculate->isVisible() && frm->btCalculate->isEnabled()) {
                UserClick(frm->btCalculate);
                QApplication::processEvents();
            }
        };
        for (const bool everyChoiceMoved : {false, true}) {
            if (everyChoiceMoved) moved += RepickMoveEveryChoice(target);
            result();
            faults = sweep.Faults.size();
            target.Where = std::string(analysis::kAnalysisPageCaptions[tool]) +
                           (everyChoiceMoved ? " with every choice moved and a result" : " with a result");
            RepickSweepWindow(target, Boxes, sweep);
            ++states;
        }
    }
    EXPECT_GT(sweep.Picked, states);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    if (withResults) {
        EXPECT_GT(moved, end - first);
        RecordProperty("States", states);
        RecordProperty("Picked", sweep.Picked);
        RecordProperty("Moved", moved);
        std::cout << end - first << " pages, " << states << " states, " << moved << " choices moved, "
                  << sweep.Picked << " picked again\n";
    } else {
        std::cout << "windows their buttons open: " << ::testing::PrintToString(checks.Windows) << "\n";
        EXPECT_TRUE(checks.Drifting.empty()) << ::testing::PrintToString(checks.Drifting);
        RepickReport(sweep);
    }
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
}

TEST_F(RepickApp, PickingAgainTheShownChoiceOfTheFirstAnalysisPagesChangesNothing) {
    SweepAnalysisPages(0, analysis::kAnalysisToolCount / 2, false);
}

TEST_F(RepickApp, PickingAgainTheShownChoiceOfTheLastAnalysisPagesChangesNothing) {
    SweepAnalysisPages(analysis::kAnalysisToolCount / 2, analysis::kAnalysisToolCount, false);
}

TEST_F(RepickApp, PickingAgainTheShownChoiceOfTheFirstAnalysisPagesWithAResultChangesNothing) {
    SweepAnalysisPages(0, analysis::kAnalysisToolCount / 2, true);
}

TEST_F(RepickApp, PickingAgainTheShownChoiceOfTheLastAnalysisPagesWithAResultChangesNothing) {
    SweepAnalysisPages(analysis::kAnalysisToolCount / 2, analysis::kAnalysisToolCount, true);
}

// The fit pages (those the analysis window gives a Minimize), each on the curve of the simulation that draws
// what it fits, with the fit made (Calculate, then Minimize) before each pick: a unit or a choice picked
// again that clears the fit or changes it shows against the fit itself, which a Calculate alone would not
// give back. Each row: the simulation's output (a row of its list, -1: as it opens) and the tick that frees a
// parameter for the fit (none: the page frees some itself).
struct TRepickFitOnSimulation {
    int Fit, Simulation, Output;
    const char* Free;
};
constexpr TRepickFitOnSimulation kRepickFits[] = {
    {foundation::kToolTafelFit, foundation::kToolCorrSim, -1, nullptr},
    {foundation::kToolRpSinAmplFit, foundation::kToolCorrSim, analysis::kCorrOutputVASP, nullptr},
    {foundation::kToolZfit, foundation::kToolZsim, -1, nullptr},
    {foundation::kToolQcmFit, foundation::kToolQcmSim, -1, "cbR_QF"},
    {foundation::kToolMultiExpFit, foundation::kToolMultiExpSim, -1, nullptr},
    {foundation::kToolCVfit, foundation::kToolCVsim, -1, "cb_E1_k0_CVF"}};
class RepickFitApp : public RepickApp, public ::testing::WithParamInterface<int> {
protected:
    // The button clicked, the questions it asks answered yes (a representation to switch to, a file to
    // write again) as the user goes on.
    void ClickAnsweringYes(QPushButton* button) {
        if (!button->isVisible() || !button->isEnabled()) return;
        Boxes.Clear();
        Boxes.Answer({platform::IDYES, platform::IDYES});
        UserClick(button);
        QApplication::processEvents();
        const std::vector<lu::test::TShownBox> shown = Boxes.Shown();
        Boxes.Clear();
        if (shown.size() != 1 || (shown[0].Flags & 0x0F) != platform::MB_OKCANCEL) return;
        Boxes.Answer({platform::IDOK});
        UserClick(button);
        QApplication::processEvents();
        Boxes.Clear();
    }
};

TEST_P(RepickFitApp, PickingAgainTheShownChoiceOfAFitPageWithItsFitChangesNothing) {
    StartOnALine();
    const TZoneChoiceAnswer zones;
    if (GetParam() == 0) // every page with a Minimize has its row
        for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
            analysis::TTeeAnalysisFrm* frm = OpenRepickTool(tool);
            if (!frm || frm->CurrentTool() != tool || !frm->btMinimize->isVisible()) continue;
            EXPECT_TRUE(std::any_of(std::begin(kRepickFits), std::end(kRepickFits),
                                    [tool](const TRepickFitOnSimulation& f) { return f.Fit == tool; }))
                << analysis::kAnalysisPageCaptions[tool] << " has a Minimize and no simulation to fit";
        }
    const TRepickFitOnSimulation& fit = kRepickFits[GetParam()];
    const std::string where = std::string(analysis::kAnalysisPageCaptions[fit.Fit]) + " with its fit";
    analysis::TTeeAnalysisFrm* frm = OpenRepickTool(fit.Simulation);
    ASSERT_NE(frm, nullptr);
    frm->Page(fit.Simulation)->SeedNoise(1);
    if (fit.Output >= 0) UserPickRow(Find<QComboBox>(frm->Page(fit.Simulation), "cmbOutput_CS"), fit.Output);
    ClickAnsweringYes(frm->btCalculate);
    // The simulated curve chosen in the graph that shows it.
    const std::string simulated = analysis::SimulatedFileName(fit.Simulation);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    graphs::TChartTrace* curve = graph->FindFileTrace(simulated);
    ASSERT_NE(curve, nullptr) << simulated << " " << ::testing::PrintToString(Boxes.Texts());
    graph->Traces()->SelectTrace(curve);
    frm = OpenRepickTool(fit.Fit);
    ASSERT_NE(frm, nullptr);
    analysis::TAnalysisPage* page = frm->Page(fit.Fit);
    if (fit.Free) UserTick(Find<QCheckBox>(page, fit.Free));
    const auto result = [&] {
        ClickAnsweringYes(frm->btCalculate);
        ClickAnsweringYes(frm->btMinimize);
    };
    ClickAnsweringYes(frm->btCalculate);
    const TRepickShown calculated = RepickShow(page);
    result();
    ASSERT_NE(RepickDifferences(calculated, RepickShow(page)), "")
        << where << ": Minimize gave nothing " << ::testing::PrintToString(Boxes.Texts());
    if (std::getenv("REPICK_LIST"))
        std::cout << where << ", Minimize gave:\n" << RepickDifferences(calculated, RepickShow(page));
    Boxes.Clear();
    TRepickSweep sweep;
    TRepickTarget target;
    target.Root = page;
    target.Where = where;
    target.Stored = [&] { return StoredToolSettings(*frm, fit.Fit) + RepickGraphs(); };
    target.Depth = 0;
    target.VisitWindows = false;
    target.Prepare = result;
    RepickSweepWindow(target, Boxes, sweep);
    EXPECT_GT(sweep.Picked, 0);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    RecordProperty("Picked", sweep.Picked);
    frm->close();
}

INSTANTIATE_TEST_SUITE_P(Fits, RepickFitApp, ::testing::Range(0, static_cast<int>(std::size(kRepickFits))));

// The main window in debug mode (which shows every control) with a series-4 instrument, before and after it
// is connected with two channels: the experiment tree, the panes its nodes show (cell, device, channel,
// technique list), the strip of current values, and the graph window with its tool bar on a file of three
// cycles zoomed in. The technique forms are swept on their own above.
TEST_F(RepickApp, PickingAgainTheShownChoiceOfTheMainWindowAndItsGraphChangesNothing) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowCycleFile();
    ASSERT_NE(window, nullptr);
    Boxes.AllowUnscripted();
    TRepickSweep sweep;
    TRepickTarget target = MainWindowTarget(form, *window);
    target.Depth = 3;
    auto* runState = form.findChild<QTimer*>(QStringLiteral("TimerRunState"));
    ASSERT_NE(runState, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(runState, "timeout", Qt::DirectConnection));
    RepickZoomIn(*window);
    RepickSweepWindow(target, Boxes, sweep);
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    // The main window follows the new connection on its next second (the strip lists the channels, the
    // experiment takes the pane's hardware choices): the sweep starts from there.
    auto* channel = Find<QComboBox>(&form, "cmbChannel");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return channel->count() == 2; }, 10000));
    WaitUntilStoredHolds(form);
    ASSERT_FALSE(HasFatalFailure());
    RepickZoomIn(*window);
    RepickSweepWindow(target, Boxes, sweep);
    // The windows the buttons of the panes open ("Info...", "Modify...").
    TRepickChecks checks;
    experiments::TBrowser& browser = *form.Browser();
    UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
    UserOpenSection(browser.DeviceSelPane()->DeviceBar());
    RepickWindowsBelow(form, "main window", sweep, checks, 1);
    std::cout << "windows the panes' buttons open: " << ::testing::PrintToString(checks.Windows) << "\n";
    // The ticked items of the menus and of the graph's pop-up menus (mouse mode, Plot, 2D/3D).
    target.Where = "main window's menus";
    RepickSweepMenus(target, Boxes, sweep);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    RepickReport(sweep);
    form.Browser()->GetCurExperiment()->CloseConnection();
}

// Every window an item of the main window's menus and of its graph's pop-up menus opens ("..." items), on a
// file shown in the graph, with two graph styles saved. The analysis window's pages are swept on their own
// above.
TEST_F(RepickApp, PickingAgainTheShownChoiceOfAnyMenuWindowChangesNothingAndOkStoresTheSame) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowCycleFile();
    ASSERT_NE(window, nullptr);
    RepickSaveGraphStyles(*window);
    Boxes.AllowUnscripted();
    const std::vector<QPointer<QAction>> items = MenuWindowItems(form);
    TRepickSweep sweep;
    TRepickChecks checks;
    std::set<std::string> opened;
    for (const QPointer<QAction>& item : items) {
        if (!item || !item->isEnabled()) continue;
        const int windows = sweep.Windows;
        const std::string name = item->text().toStdString();
        RepickWindow([item] { item->trigger(); }, nullptr, name, [this] { return RepickWorld(); }, sweep,
                     checks, RepickMenuLeftOut(name));
        if (sweep.Windows > windows) opened.insert(name);
    }
    EXPECT_GE(opened.size(), 12u) << ::testing::PrintToString(opened);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    RecordProperty("StoredChecks", checks.Picked);
    std::cout << opened.size() << " menu items opened windows: " << ::testing::PrintToString(opened) << "\n"
              << checks.Windows.size()
              << " windows with an OK or a close: " << ::testing::PrintToString(checks.Windows) << "\n"
              << checks.States << " states of them, " << checks.Picked
              << " picks checked against what OK stores; OK alone stores otherwise the second time in:\n"
              << ::testing::PrintToString(checks.Drifting) << "\n";
    RepickReport(sweep);
}

// The multiplexer's matrix configuration picked again from its list keeps the electrodes the user selected
// (it was read again from its file, which selects them all).
TEST_F(RepickApp, TheMatrixConfigurationPickedAgainKeepsTheElectrodesSelected) {
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    WritePlateMatrix(Tmp);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::MUX, catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    editors::TTechniqueForm* mux = ShowTechniqueForm(0);
    ASSERT_NE(mux, nullptr);
    techniques::TTechnique& technique = *browser.GetCurExperiment()->Technique(0);
    const auto electrodes = [&] {
        mux->ReadParameters();
        return RepickParams(technique);
    };
    SelectThePlatesElectrodes(mux, 2);
    ASSERT_FALSE(HasFatalFailure());
    const std::string all = electrodes();
    SelectThePlatesElectrodes(mux, 0); // the first electrode only
    ASSERT_FALSE(HasFatalFailure());
    const std::string first = electrodes();
    ASSERT_NE(first, all);
    auto* files = Find<QComboBox>(mux, "cmboMatrixFile");
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(RepickAgain(files));
    EXPECT_EQ(files->currentText(), "plate");
    EXPECT_EQ(electrodes(), first);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    browser.GetCurExperiment()->CloseConnection();
}

// The instances found: the b form of Corr. Sim and of the VASP fit clicked again kept being converted, and
// "Linear" chosen again in CV Sim multiplied the scan rate by 2 |E2 - E1| each time.
TEST_F(RepickApp, TheBetaFormsAndTheScanTypePickedAgainKeepTheirValues) {
    Start();
    ShowMainWindow();
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCorrSim));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* corr = static_cast<analysis::TCorrSimPage*>(frm->Page(foundation::kToolCorrSim));
    UserTypeNumber(corr->neBa_CS, "80");
    UserTypeNumber(corr->neBc_CS, "190");
    // b = ln 10 / beta (mV -> V-1).
    const double ba = std::log(10.0) / 0.080, bc = std::log(10.0) / 0.190;
    for (int click = 0; click < 3; ++click) {
        QTest::mouseClick(corr->rbUseB_CS, Qt::LeftButton);
        EXPECT_NEAR(corr->neBa_CS->Value(), ba, 1e-3) << click;
        EXPECT_NEAR(corr->neBc_CS->Value(), bc, 1e-3) << click;
    }
    QTest::mouseClick(corr->rbUseBeta_CS, Qt::LeftButton);
    QTest::mouseClick(corr->rbUseBeta_CS, Qt::LeftButton);
    EXPECT_NEAR(corr->neBa_CS->Value(), 80, 1e-2);
    EXPECT_NEAR(corr->neBc_CS->Value(), 190, 1e-2);
    ASSERT_TRUE(frm->GetToolSettings(foundation::kToolCorrSim));
    EXPECT_NEAR(Program->AnalysisSession().Settings.CorrSim.Ba, 80, 1e-2);

    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolRpSinAmplFit));
    auto* vasp = static_cast<analysis::TVaspFitPage*>(frm->Page(foundation::kToolRpSinAmplFit));
    analysis::TRpSinAmplSettings start;
    start.UseBeta = true;
    start.Ba = 80;
    start.Bc = 190;
    vasp->SetVaspSettings(start, true);
    for (int click = 0; click < 3; ++click) {
        QTest::mouseClick(vasp->rbUseB_RS, Qt::LeftButton);
        analysis::TRpSinAmplSettings s;
        vasp->GetVaspSettings(s);
        EXPECT_FALSE(s.UseBeta);
        EXPECT_NEAR(s.Ba, ba, 1e-2) << click;
        EXPECT_NEAR(s.Bc, bc, 1e-2) << click;
    }

    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolCVsim));
    auto* cv = static_cast<simulation::TCVSimPage*>(frm->Page(foundation::kToolCVsim));
    UserPick(cv->cSanType_CVS, QStringLiteral("Linear"));
    UserTypeNumber(cv->neE1_CVS, "-0.3");
    UserTypeNumber(cv->neE2_CVS, "0.5");
    UserTypeNumber(cv->neVb_CVS, "0.1");
    for (int pick = 0; pick < 3; ++pick) {
        ASSERT_TRUE(RepickAgain(cv->cSanType_CVS));
        EXPECT_EQ(cv->cSanType_CVS->currentIndex(), 0);
        EXPECT_NEAR(cv->neVb_CVS->Value(), 0.1, 1e-9) << pick;
    }
    frm->close();
}

} // namespace lu::app::test
