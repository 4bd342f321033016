// The CV Sim page's controls offscreen: scan type conversion, the CB0 and Ei rules, one direction for
// all steps, and the settings it stores; the CV Fit page's selection, stop options and refusals.
#include "foundation/ui/NumEdit.h"
#include "simulation/CVSimExamples.h"
#include "simulation/SimulationSession.h"
#include "analysis/tests/NoAnalysisTargets.h"
#include "simulation/ui/CVFitPage.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

using namespace lu::simulation;

namespace {

// Drives the CV pages and the examples window by setting their edits, boxes and lists and calling
// their handlers directly, then checks what they show and what reaches the session settings or the
// simulation session. The fixture gives each CV Sim page test a fresh analysis session, a
// simulation session and a page already loaded and shown. Its members stand in order of
// dependence, so the page is built last and destroyed first, while both sessions handed to it are
// alive. The tests of the examples window and the CV Fit page build their own objects.
class CVSimPageTest : public ::testing::Test {
protected:
    // The page has to be shown as well as loaded: isVisible() is false for every child of a window
    // that was never shown, so the check that ldt_CVS is hidden would pass whatever the page did.
    void SetUp() override {
        Page.LoadSettings();
        Page.show();
    }
    lu::test::TTestAnalysisSession Fresh;
    lu::analysis::TAnalysisSession& Session = Fresh.Session;
    TSimulationSession Simulation;
    TCVSimPage Page{Session, Simulation, nullptr};
};

TEST_F(CVSimPageTest, ScanTypeConvertsOnlyWhenTheUserSwitches) {
    EXPECT_NEAR(Page.Mech.neCA0->Value(), 10.0, 1e-6) << "the reader default 0.01 mol/cm3 shows as 10 mol/L";
    Page.neVb_CVS->SetValue(0.1);
    Page.cSanType_CVS->setCurrentIndex(1);
    // The index is set by code, so the handler is called by hand, with true for a switch made by
    // the user. The edit goes from 0.1 to 0.1 / 1.6 = 0.0625, and the way back must undo exactly
    // that factor.
    Page.ScanTypeChanged(true);
    EXPECT_NEAR(Page.neVb_CVS->Value(), 0.0625, 1e-9);
    EXPECT_EQ(Page.lVb_CVS->text(), "Frequency");
    Page.cSanType_CVS->setCurrentIndex(0);
    Page.ScanTypeChanged(true);
    EXPECT_NEAR(Page.neVb_CVS->Value(), 0.1, 1e-9);

    // Stored settings are shown as they are.
    auto& stored = Session.Settings.CVsim.Scan;
    stored.ScanType = kCVScanSinusoidal;
    // A conversion on loading would turn this into 0.0625 or 0.16 at the ratio above; finding 0.1
    // again shows that LoadSettings changes the label and unit but leaves the number alone.
    stored.vb = 0.1f;
    Page.LoadSettings();
    EXPECT_NEAR(Page.neVb_CVS->Value(), 0.1, 1e-7);
    EXPECT_EQ(Page.lVbUnit_CVS->text(), "Hz");
    EXPECT_FALSE(Page.ldt_CVS->isVisible());
}

TEST_F(CVSimPageTest, InitialProductAndMechanismRuleTheEdits) {
    Page.Mech.neCA0->SetValue(1);
    Page.Mech.neCB0->SetValue(0.1);
    // Nernst potential for CB0/CA0 = 0.1: ln 0.1 = -2.303 over about -38.9 per volt gives +0.059,
    // so Ei is near 0.259 V. As the concentrations now fix Ei, its edit is disabled.
    const double expected = 0.2 + std::log(0.1) / (-1 * FaradayOverRT(25));
    EXPECT_NEAR(Page.neEi_CVS->Value(), expected, 1e-3);
    EXPECT_FALSE(Page.neEi_CVS->isEnabled());
    Page.ReadCVsimParams();
    EXPECT_NEAR(Simulation.CVsim.Ei, expected, 1e-5);

    // Going to two steps takes the initial product away: CB0 falls back to 0 and is locked. Tabs 0
    // and 1 belong to the two steps, so tab 2 must be hidden.
    Page.Mech.cbMecanism->setCurrentText("EE");
    EXPECT_EQ(Page.Mech.neCB0->Value(), 0.0);
    EXPECT_FALSE(Page.Mech.neCB0->isEnabled());
    EXPECT_TRUE(Page.Mech.PageControl->isTabVisible(1));
    EXPECT_FALSE(Page.Mech.PageControl->isTabVisible(2));
    EXPECT_EQ(Page.Mech.PageControl->tabText(0), "E1");
}

TEST_F(CVSimPageTest, OneDirectionForAllStepsAndTheStoredSettings) {
    Page.Mech.cbMecanism->setCurrentText("EEE");
    // Set on the middle step, so the direction has to spread both to the step before and to the
    // one after.
    Page.Mech.Steps[1].cbOxydation->setCurrentText("Oxydation");
    for (const auto& s : Page.Mech.Steps)
        EXPECT_EQ(s.cbOxydation->currentText(), "Oxydation");
    // The species letters run on from step to step, so the third step (index 2) starts from C and
    // gives D; an oxidation puts the electrons on the right.
    EXPECT_EQ(Page.Mech.Steps[2].lreaction_left->text(), "C");
    EXPECT_EQ(Page.Mech.Steps[2].lreaction_right->text(), "D + z e");

    Page.neNperBal_CVS->SetValue(801);
    Page.Mech.Steps[1].neDB->SetValue(3e-6);
    ASSERT_TRUE(Page.StoreSettings());
    const auto& s = Session.Settings.CVsim;
    EXPECT_EQ(s.Mechanism.Mechanism, "EEE");
    EXPECT_EQ(s.Mechanism.Steps[2].z, 1);
    EXPECT_FLOAT_EQ(s.Mechanism.Steps[2].DA, 3e-6f) << "a later step's reactant is the previous product";
    EXPECT_EQ(s.Scan.NperBal, 801);
    // 2 * 801 - 1 = 1601, as for two sweeps of 801 points that share one.
    EXPECT_EQ(Page.lN_CVS->text(), "~1601");
}

TEST(CVSimExWin, AddAsksBeforeADuplicateAndRemoveShrinksTheList) {
    lu::test::TTempProgramFolder tmp;
    tmp.WriteFile("bin/Ondrix.ini", "");
    TSimulationSession simulation;
    TCVsimParam example;
    ASSERT_TRUE(LoadCVsimExample(simulation.Examples, 0, kCVSimPage, example));
    // The callback stands in for the page: it hands over the parameters to add, here those of
    // example #1 itself, so that Add meets a duplicate. It captures by reference, so example must
    // outlive the window.
    TCVsimExWin win(simulation.Examples, kCVSimPage, [&](TCVsimParam& p) {
        p = example;
        return true;
    });
    EXPECT_EQ(win.lbTitle->count(), 13);
    EXPECT_FALSE(win.bRemove->isEnabled());

    lu::test::TScriptedMessageBoxes boxes;
    boxes.Answer({lu::platform::IDNO});
    win.AddClick();
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"CV sim settings are already defined for example #1 !\r\n"
                                       "Create new sample anyway ?"});
    EXPECT_EQ(win.lbTitle->count(), 13);
    // Drops the recorded question, so that the next check of Texts() sees new boxes only.
    boxes.Clear();
    boxes.Answer({lu::platform::IDYES});
    win.AddClick();
    ASSERT_EQ(win.lbTitle->count(), 14);
    EXPECT_EQ(win.lbTitle->item(13)->text(), "14 - (E), DLSI");
    EXPECT_EQ(simulation.Examples.CustomCount, 1);
    // The counter in memory and the count read back must agree, after adding as well as after
    // removing.
    EXPECT_EQ(ReadCustomExampleCount(simulation.Examples), 1);
    EXPECT_TRUE(win.bRemove->isEnabled());

    boxes.Clear();
    boxes.Answer({lu::platform::IDYES});
    // No row is chosen here: Add left the new example selected, and the question names it by its
    // number in the list, row 13 plus 1.
    win.RemoveClick();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Remove custom example #14 ?"});
    EXPECT_EQ(win.lbTitle->count(), 13);
    EXPECT_EQ(simulation.Examples.CustomCount, 0);
    EXPECT_EQ(ReadCustomExampleCount(simulation.Examples), 0);
}

TEST(CVFitPage, SelectionStopOptionsSettingsAndRefusals) {
    lu::test::TTestAnalysisSession fresh;
    lu::analysis::TAnalysisSession& session = fresh.Session;
    TSimulationSession simulation;
    TCVFitPage page{session, simulation, nullptr};
    page.LoadSettings();
    page.Mech.cbMecanism->setCurrentText("EE");
    // Ticked in any order, read step by step (E0, k0, af, D), then CA0 ... Cdl; step 3 lies beyond "EE".
    for (uint8_t i : {kCVfitCdl, uint8_t(kCVfitk0 + 1), kCVfitCA0, uint8_t(kCVfitE0 + 2), kCVfitD, kCVfitE0})
        page.cbParam[i]->setChecked(true);
    // Adding 1 to a kCVfit constant moves on by one step, so this is a box of step 2.
    EXPECT_EQ(page.cbParam[kCVfitD + 1]->objectName(), "cb_E2_DB_CVF");
    page.neMaxH_CVF->SetValue(1);
    page.neMaxM_CVF->SetValue(2);
    page.neMaxS_CVF->SetValue(3);
    page.ReadCVfitSelection();
    EXPECT_EQ(simulation.CVfit.Selection,
              (std::vector<uint8_t>{kCVfitE0, kCVfitD, kCVfitk0 + 1, kCVfitCA0, kCVfitCdl}));
    // 1 h 2 min 3 s: 3600 + 120 + 3.
    EXPECT_EQ(simulation.CVfit.MaxSeconds, 3723);

    // Shown back: the boxes follow the selection (indices beyond the table ignored), the time is split.
    simulation.CVfit.Selection = {kCVfitRohm, 200};
    // 7384 = 2 * 3600 + 3 * 60 + 4, shown below as 2, 3 and 4.
    simulation.CVfit.MaxSeconds = 7384;
    page.ShowCVfitSelection();
    EXPECT_TRUE(page.cbParam[kCVfitRohm]->isChecked());
    EXPECT_FALSE(page.cbParam[kCVfitCdl]->isChecked());
    EXPECT_FALSE(page.cbParam[kCVfitE0]->isChecked());
    EXPECT_EQ(page.neMaxH_CVF->Value(), 2);
    EXPECT_EQ(page.neMaxM_CVF->Value(), 3);
    EXPECT_EQ(page.neMaxS_CVF->Value(), 4);
    // Resets the iterations, time and tolerance but not the ticked boxes. StoreSettings then reads
    // the boxes again, which is why the index 200 is gone from SelVar.
    page.bDefaultFitOpt_CVFClick();
    ASSERT_TRUE(page.StoreSettings());
    const auto& stored = session.Settings.CVfit;
    EXPECT_EQ(stored.SelVar, std::vector<uint8_t>{kCVfitRohm});
    EXPECT_EQ(stored.MaxIT, 1000);
    EXPECT_EQ(stored.MaxSeconds, 300);
    EXPECT_FLOAT_EQ(stored.ftol, 1e-6f);
    EXPECT_EQ(stored.Mechanism.Mechanism, "EE");

    // Minimize needs a ticked parameter; Calculate without one runs, but needs a graph and a trace.
    lu::test::TScriptedMessageBoxes boxes;
    page.cbParam[kCVfitRohm]->setChecked(false);
    // The third argument asks for a minimization. Both calls pass no graph, so the different
    // messages show that the missing variable is tested before the graph.
    EXPECT_FALSE(page.CalculateCVfit(nullptr, nullptr, true, false));
    EXPECT_FALSE(page.CalculateCVfit(nullptr, nullptr, false, false));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{" CV Fit error : no variable to fit !",
                                                       " CV Fit error : no graph selected !"}));
    // A refused start must leave nothing behind: no running flag, and the mechanism tabs still
    // open to editing.
    EXPECT_FALSE(session.CvFitRunning);
    EXPECT_TRUE(page.Mech.PageControl->isEnabled());
}

} // namespace
