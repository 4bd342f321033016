// Every technique form of the registry against the parameter block its technique writes into a run's
// data file (the bytes the file's settings module stores): a form shown and left with nothing changed
// leaves the block as it was, also where the stored values hold more decimals than the form shows.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "foundation/ui/NumEdit.h"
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
    void SweepFormFields(int half);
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
        // The fast variant allows no automatic current range: the form takes a fixed one the instrument
        // offers in its place, and shows it.
        {{"TfTechniqueFrm_CVANALOG", "I Range"}, "the fast variant's fixed range for the automatic one"},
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

// The fields of a form a user edits, in the order of its widget tree: number edits, lists, check boxes and
// radio buttons (the inner editors of number edits and lists are parts of their owners).
std::vector<QWidget*> FormEditFields(QWidget* form) {
    std::vector<QWidget*> fields;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
            if (dynamic_cast<foundation::TNumEdit*>(p) || qobject_cast<QComboBox*>(p)) inner = true;
        if (!inner && (dynamic_cast<foundation::TNumEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                       qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)))
            fields.push_back(w);
    }
    return fields;
}

std::string FormEditName(QWidget* w) {
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                     : w->objectName().toStdString();
}

// The fields of a form whose edit is no parameter of the technique, and why.
const std::map<std::string, std::string>& FormEditNoParameter() {
    static const std::map<std::string, std::string> fields = {
        {"cmbo_PhOpticalPath",
         "the optical path is not stored: a path picked sets the gain, maybe to its value"},
        {"cmbo_PmOpticalPath", "the optical path is not stored"},
        {"ckb_EnableBlank1", "the blank is a choice of the program, kept for every optical technique"},
        {"ckb_EnableIntensitySet", "an unstored box that enables the intensity field"},
        {"ckbShowValues", "shows the values (debug mode): not stored"},
    };
    return fields;
}

// Each field of the forms of one half of the registry (0: the first) edited as a user does (a number typed
// within the field's limits, the next entry of a list picked, a box or an unchecked radio button clicked),
// one at a time on a form shown afresh, and the form left: the technique's parameter block (the bytes a run's
// file stores) changed. A field greyed until other choices is edited after every box of the form was ticked,
// as a user enables it. The program runs in debug mode, which shows every field.
void TechniqueFormEditsApp::SweepFormFields(int half) {
    Start({"debug"});
    experiments::TBrowser& browser = *ShowMainWindow().Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    Boxes.AllowUnscripted();
    int forms = 0, edited = 0;
    std::vector<std::string> faults, leftOut, noParameter;
    const auto& defs = editors::TechniqueFormList().FormDefs();
    for (size_t d = half == 0 ? 0 : defs.size() / 2; d < (half == 0 ? defs.size() / 2 : defs.size()); ++d) {
        const editors::TTechniqueFormList::TFormDef& def = defs[d];
        SCOPED_TRACE(def.FormClass.Name);
        techniques::TTechnique* technique = OnlyTechnique(browser, def.TechID);
        ASSERT_NE(technique, nullptr);
        ++forms;
        const auto show = [&] {
            UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
            return browser.RightFrame()->TechFrame()->Form();
        };
        const auto leave = [&] { UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode); };
        const size_t count = FormEditFields(show()).size();
        for (size_t k = 0; k < count; ++k) {
            editors::TTechniqueForm* form = show();
            ASSERT_NE(form, nullptr);
            std::vector<QWidget*> fields = FormEditFields(form);
            ASSERT_EQ(fields.size(), count);
            QWidget* w = fields[k];
            const std::string name = std::string(def.FormClass.Name) + " / " + FormEditName(w);
            UserShowTabs(w);
            if (w->isVisible() && !w->isEnabled()) {
                // The boxes ticked, stored, and ticked again on the form shown afresh (a box the form does
                // not store is clear again): what the edit changes is the field's own.
                const auto tickAll = [&] {
                    for (QWidget* box : fields)
                        if (auto* tick = qobject_cast<QCheckBox*>(box);
                            tick && !tick->isChecked() && tick->isVisible() && tick->isEnabled())
                            UserTick(tick);
                };
                tickAll();
                leave();
                form = show();
                fields = FormEditFields(form);
                ASSERT_EQ(fields.size(), count);
                tickAll();
                w = fields[k];
                UserShowTabs(w);
            }
            if (!w->isVisible() || !w->isEnabled()) {
                leftOut.push_back(name + (w->isVisible() ? ": greyed" : ": not shown"));
                continue;
            }
            const std::string before = FormEditBlock(*technique);
            if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
                const int digits = edit->ValueReal ? edit->ValueDigits() : 0;
                const bool limited = edit->MaxValue() > edit->MinValue();
                const auto within = [&](double share, double step) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%.*f", digits,
                                  limited ? edit->MinValue() + (edit->MaxValue() - edit->MinValue()) * share
                                          : edit->Value() + step);
                    return std::string(text);
                };
                std::string text = within(0.37, 3);
                if (text == edit->Text()) text = within(0.61, 7);
                UserTypeNumber(edit, QString::fromStdString(text));
            } else if (auto* list = qobject_cast<QComboBox*>(w)) {
                if (list->count() < 2) {
                    leftOut.push_back(name + ": a single entry");
                    continue;
                }
                UserPickRow(list, (list->currentIndex() + 1) % list->count());
            } else if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->isChecked()) {
                leftOut.push_back(name + ": the radio button picked");
                continue;
            } else {
                UserClick(qobject_cast<QAbstractButton*>(w));
            }
            leave();
            ASSERT_FALSE(HasFatalFailure()) << name;
            ++edited;
            if (FormEditBlock(*technique) != before) continue;
            if (FormEditNoParameter().count(FormEditName(w)))
                noParameter.push_back(name);
            else
                faults.push_back(name);
        }
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << edited << " fields of " << forms << " forms:\n"
                                << ::testing::PrintToString(faults);
    EXPECT_GT(edited, 10 * forms);
    RecordProperty("Fields", edited);
    RecordProperty("NoParameter", ::testing::PrintToString(noParameter));
    RecordProperty("LeftOut", ::testing::PrintToString(leftOut));
}

// The registry's forms in two halves, each a test of its own (they run beside each other).
TEST_F(TechniqueFormEditsApp, EveryFieldOfTheFirstHalfOfTheTechniqueFormsReachesTheParameterBlock) {
    SweepFormFields(0);
}
TEST_F(TechniqueFormEditsApp, EveryFieldOfTheSecondHalfOfTheTechniqueFormsReachesTheParameterBlock) {
    SweepFormFields(1);
}

} // namespace
} // namespace lu::app::test
