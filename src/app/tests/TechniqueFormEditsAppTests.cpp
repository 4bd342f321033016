// Every technique form of the registry against the parameter block its technique writes into a run's
// data file (the bytes the file's settings module stores): a form shown and left with nothing changed
// leaves the block as it was, also where the stored values hold more decimals than the form shows.
#include "AppFixture.h"
#include "UserActions.h"

#include <QApplication>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <cmath>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

// The parameter block as the data file stores it: counts, then the values of every step.
std::string FormEditBlock(techniques::TTechnique& technique) {
    datafiles::TParamBlock block;
    if (!technique.GetParams(block)) return {};
    return std::to_string(block.NbSweep) + "x" + std::to_string(block.NbParam) + ":" +
           std::string(block.pBuf.begin(), block.pBuf.end());
}

// What differs between two states of a technique's values, parameter by parameter (for the messages).
std::string FormEditValues(const catalogue::TFileParameters& p, int32_t index) {
    std::string text;
    for (const catalogue::TVariant& v : p.GetValues(index)) {
        if (const double* d = std::get_if<double>(&v)) {
            char number[40];
            std::snprintf(number, sizeof number, "%.9g", *d);
            text += number;
        } else {
            text += std::to_string(catalogue::VarToDouble(v));
        }
        text += " ";
    }
    return text;
}

class TechniqueFormEditsApp : public AppTest {
protected:
    // The technique of that id made the experiment's only one from the technique tree, as a user adds it;
    // null when it cannot be added.
    techniques::TTechnique* OnlyTechnique(experiments::TBrowser& browser, int32_t techID) {
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        // A technique the tree does not offer for this instrument comes with settings loaded from a file
        // made on another: it is added as they add it.
        experiments::TExperiment& e = *browser.GetCurExperiment();
        if (!AddTechniqueFromTree(techID) || e.TechniqueCount() == 0)
            browser.AddTechnique(techID, {}, -1, false, false);
        return e.TechniqueCount() == 1 ? e.Technique(0) : nullptr;
    }
    // The technique's node clicked, every step tab of its form clicked in turn (the form reads the step it
    // leaves), and the Techniques node clicked (the form reads everything back); the form shown.
    void ShowAndLeave(experiments::TBrowser& browser) {
        UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
        editors::TTechniqueForm* form = browser.RightFrame()->TechFrame()->Form();
        ASSERT_NE(form, nullptr);
        for (QTabBar* tabs : form->findChildren<QTabBar*>()) {
            if (!tabs->isVisible() || qobject_cast<QTabWidget*>(tabs->parentWidget())) continue;
            for (int i = 1; i < tabs->count(); ++i)
                UserClickTab(tabs, i);
            if (tabs->count() > 1) UserClickTab(tabs, 0);
        }
        UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode);
    }
};

// The parameters a form writes by a rule of its own whatever it showed, and why (form class, parameter).
const std::map<std::pair<std::string, std::string>, std::string>& FormEditRules() {
    static const std::map<std::pair<std::string, std::string>, std::string> rules = {
        // The CA slave of the CV master records at the interval the master's dE and scan rate give, for
        // the master's whole duration.
        {{"TfTechniqueFrm_CVCA", "t (s)"}, "the slave runs for the master's duration (0)"},
        {{"TfTechniqueFrm_CVCA", "dt (s)"}, "the slave's interval follows the master's dE / scan rate"},
        // A recording criterion switched off holds its off value.
        {{"TfTechniqueFrm_CACA", "dI"}, "the criterion is off: its off value"},
        // A limit test's quantity list offers E or I, not both: the other one stands for the form's own.
        {{"TfTechniqueFrm_CALIMIT", "Test1_Config"}, "a test on E shown as the I form's own quantity"},
        {{"TfTechniqueFrm_CALIMIT", "Test2_Config"}, "a test on E shown as the I form's own quantity"},
        {{"TfTechniqueFrm_PDYNLIMIT", "Test1_Config"}, "a test on E shown as the I form's own quantity"},
        {{"TfTechniqueFrm_PDYNLIMIT", "Test2_Config"}, "a test on E shown as the I form's own quantity"},
        {{"TfTechniqueFrm_SCC", "Test_Config"}, "a test on E shown as the form's own quantity"},
        // Reading the form back sets the variant the recording interval asks for: the factory values ask
        // for a shorter interval than the standard variant's time base, so the fast one takes over.
        {{"TfTechniqueFrm_CVANALOG", "Acq us"}, "the fast variant for a short recording interval"},
    };
    return rules;
}

// Each real value of each step given more decimals than a form shows (as a settings file made elsewhere
// holds them), the form shown, its step tabs clicked and the form left: the block is as before. Each form
// is swept twice, its values moved down then up by a ten-thousandth: a value moved beyond a limit of its
// field shows and is stored as that limit, which the other round does not do.
TEST_F(TechniqueFormEditsApp, EveryTechniqueFormShownAndLeftKeepsTheStoredValues) {
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    Boxes.AllowUnscripted();
    int forms = 0, values = 0;
    std::vector<std::string> faults, notAdded, ruled;
    for (const editors::TTechniqueFormList::TFormDef& def : editors::TechniqueFormList().FormDefs()) {
        SCOPED_TRACE(def.FormClass.Name);
        const std::string form = def.FormClass.Name;
        std::map<int32_t, std::string> changed[2];
        bool added = true;
        for (int round = 0; round < 2 && added; ++round) {
            techniques::TTechnique* technique = OnlyTechnique(browser, def.TechID);
            if (!technique || !technique->FileParams) {
                added = false;
                break;
            }
            catalogue::TFileParameters& p = *technique->FileParams;
            for (int32_t i = 0; i < p.count(); ++i) {
                const catalogue::TDynArrayOfVariant steps = p.GetValues(i);
                for (int32_t s = 0; s < static_cast<int32_t>(steps.size()); ++s) {
                    const double* v = std::get_if<double>(&steps[static_cast<size_t>(s)]);
                    if (!v || *v == 0 || !std::isfinite(*v)) continue;
                    p.SetValue(i, s, *v * (round == 0 ? 1 - 1.234567e-4 : 1 + 1.234567e-4));
                    values += round == 0;
                }
            }
            catalogue::TFileParameters before(catalogue::TechniqueTables(), p.ExpCode());
            before.Assign(p);
            const std::string stored = FormEditBlock(*technique);
            ShowAndLeave(browser);
            ASSERT_FALSE(HasFatalFailure());
            if (FormEditBlock(*technique) == stored) continue;
            for (int32_t i = 0; i < p.count(); ++i)
                if (FormEditValues(before, i) != FormEditValues(p, i))
                    changed[round][i] =
                        p.GetTitle(i) + ": " + FormEditValues(before, i) + "-> " + FormEditValues(p, i);
        }
        if (!added) {
            notAdded.push_back(form + " (" + std::to_string(def.TechID) + ")");
            continue;
        }
        ++forms;
        std::string text;
        for (const auto& [index, change] : changed[0]) {
            if (!changed[1].count(index)) continue;
            const std::string title = change.substr(0, change.find(": "));
            if (FormEditRules().count({form, title}))
                ruled.push_back(form + " / " + title);
            else
                text += "\n  " + change + " (and " + changed[1].at(index) + ")";
        }
        if (!text.empty()) faults.push_back(form + ":" + text);
    }
    EXPECT_TRUE(notAdded.empty()) << ::testing::PrintToString(notAdded);
    EXPECT_EQ(forms, static_cast<int>(editors::TechniqueFormList().FormDefs().size()));
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << forms << " forms:\n"
                                << ::testing::PrintToString(faults);
    RecordProperty("Forms", forms);
    RecordProperty("Values", values);
    RecordProperty("Ruled", ::testing::PrintToString(ruled));
}

} // namespace
} // namespace lu::app::test
