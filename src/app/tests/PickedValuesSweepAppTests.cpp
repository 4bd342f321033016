// Every value a technique form offers reaches every place it goes as it was picked. The instances come from
// the forms themselves: every entry of every list, both states of every box and every radio button, and
// every number field at both ends of its range, each set as a user sets it on the form of its technique
// (every form of the registry: those the technique tree offers and those only a stored file brings). After
// each pick the technique's node is left and taken again: the form shows the value picked; and the parameter
// block (the bytes a run writes into its data file and its settings file, and Load Settings reads back) put
// back into the technique and shown gives it again. The kernel parameters the run sends, built as a run
// builds them, are the same from the form and from the block read back, and two values picked that differ
// reach the instrument as parameters that differ wherever the field reaches it at all (a value narrowed on
// its way, Eoc sent as Einit, sends what another value sends). The oracle is what the field showed when the
// user left it.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <bit>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/SettingsModule.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

// The registry's forms are swept in this many groups, each a test of its own.
constexpr int kPickedGroups = 10;

// The fields of a form a user sets, in the order of its widget tree: number edits, lists, check boxes and
// radio buttons (the inner editors of number edits and lists are parts of their owners).
std::vector<QWidget*> PickedFields(QWidget* form) {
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

std::string PickedName(QWidget* w) {
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                     : w->objectName().toStdString();
}

// The fields of a form by their names (a name that shows twice gets its rank: "ne_E #2").
std::map<std::string, QWidget*> PickedFieldsByName(QWidget* form) {
    std::map<std::string, QWidget*> byName;
    for (QWidget* w : PickedFields(form)) {
        std::string name = PickedName(w);
        for (int rank = 2; byName.count(name); ++rank)
            name = PickedName(w) + " #" + std::to_string(rank);
        byName[name] = w;
    }
    return byName;
}

// What a field shows.
std::string PickedShown(QWidget* w) {
    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) return edit->Text();
    if (auto* list = qobject_cast<QComboBox*>(w)) return "'" + list->currentText().toStdString() + "'";
    if (auto* box = qobject_cast<QAbstractButton*>(w)) return box->isChecked() ? "ticked" : "clear";
    return {};
}

// The kernel parameters a run sends for the technique, built as the run builds them (the master's set and
// the second channel set's, "2:" before their names, where the technique has one): "name[step]=value" in
// order, or why the conversion refused.
std::string KernelSent(techniques::TTechnique& technique) {
    // A run checks the values first and sends nothing for values it refuses (a range the channel lacks).
    if (std::string report; !technique.IsValuesValid(0, report)) return "(refused: " + report + ")";
    std::string sent;
    for (const bool second : {false, true}) {
        if (second && !technique.KernelParams2) break;
        techniques::TDynArrayofVqcParam params;
        if (!technique.GetVqcParams(params, second, false))
            return "(refused: " + technique.ConversionError() + ")";
        for (const TVqcParam& p : params) {
            char value[32];
            if (p.Type == techniques::KSingle)
                // Six digits: the block stores singles, so a value read back from it, scaled, may differ
                // from the form's in the single's last bit.
                std::snprintf(value, sizeof value, "%.6g", std::bit_cast<float>(p.Value));
            else
                std::snprintf(value, sizeof value, "%d", p.Value);
            sent += std::string(second ? "2:" : "") + p.Label + "[" + std::to_string(p.Index) + "]=" + value +
                    " ";
        }
    }
    return sent;
}

bool Refused(const std::string& sent) {
    return sent.rfind("(refused", 0) == 0;
}

// The entries of `a` that `b` does not hold as they are.
std::string KernelDifference(const std::string& a, const std::string& b) {
    std::set<std::string> inB;
    for (size_t at = 0, end; (end = b.find(' ', at)) != std::string::npos; at = end + 1)
        inB.insert(b.substr(at, end - at));
    std::string out;
    for (size_t at = 0, end; (end = a.find(' ', at)) != std::string::npos; at = end + 1)
        if (const std::string entry = a.substr(at, end - at); !inB.count(entry))
            out += (out.empty() ? "" : " ") + entry;
    return out;
}

// Fields a form does not store as picked, by design or by a rule of its own, and why ("form / field", or the
// field's name alone for every form).
const std::map<std::string, std::string>& PickedByRule() {
    static const std::map<std::string, std::string> fields = {
        // The fields of the optical forms that are no parameter of their technique.
        {"ckbShowValues", "shows the values (debug mode): not stored"},
        {"ckb_EnableBlank1", "the blank is a choice of the program, kept for every technique"},
        {"ckb_EnableIntensitySet", "an unstored box that enables the intensity field"},
        {"cmbo_PhOpticalPath", "the optical path is not stored"},
        {"cmbo_PmOpticalPath", "the optical path is not stored"},
        // Reading the form back sets the variant the recording interval asks for: the fast one allows no
        // automatic range and a scan rate of its own range.
        {"TfTechniqueFrm_CVANALOG / cmbo_IRange", "the fast variant's fixed range"},
        {"TfTechniqueFrm_CVANALOG / ne_ScanRate", "the fast variant's scan rate"},
    };
    return fields;
}

// The values a user sets a field to, as what to do: list rows, ticks, number texts.
struct TPick {
    int Row = -1;       // a list's entry
    int Tick = -1;      // a box: 1 ticked, 0 clear; a radio button: 1
    std::string Number; // a number field's text
};

std::vector<TPick> PicksOf(QWidget* w) {
    std::vector<TPick> picks;
    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
        if (!(edit->MaxValue() > edit->MinValue())) return picks;
        const int digits = edit->ValueReal ? edit->ValueDigits() : 0;
        for (const double end : {edit->MinValue(), edit->MaxValue()}) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", digits, end);
            picks.push_back({.Row = -1, .Tick = -1, .Number = text});
        }
    } else if (auto* list = qobject_cast<QComboBox*>(w)) {
        for (int row = 0; row < list->count(); ++row)
            picks.push_back({.Row = row, .Tick = -1, .Number = {}});
    } else if (qobject_cast<QRadioButton*>(w)) {
        picks.push_back({.Row = -1, .Tick = 1, .Number = {}});
    } else if (qobject_cast<QCheckBox*>(w)) {
        picks.push_back({.Row = -1, .Tick = 1, .Number = {}});
        picks.push_back({.Row = -1, .Tick = 0, .Number = {}});
    }
    return picks;
}

// Confirms every modal window while alive, as it opens (a list entry that opens a dialog, "Custom" of a range
// list, takes the dialog's values as they are), and names the windows it confirmed.
class TPickedConfirmer {
public:
    TPickedConfirmer() {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            Confirmed.insert(dialog->metaObject()->className());
            dialog->accept();
        });
        Timer.start();
    }
    std::set<std::string> Confirmed;

private:
    QTimer Timer;
};

class PickedValuesSweepApp : public AppTest, public ::testing::WithParamInterface<int> {
protected:
    // The technique of that id made the experiment's only one, from the technique tree as a user adds it or,
    // for one the tree does not offer, as the settings of a file made on another instrument bring it.
    techniques::TTechnique* OnlyTechnique(experiments::TBrowser& browser, int32_t techID) {
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        experiments::TExperiment& e = *browser.GetCurExperiment();
        if (!AddTechniqueFromTree(techID) || e.TechniqueCount() == 0)
            browser.AddTechnique(techID, {}, -1, false, false);
        return e.TechniqueCount() == 1 ? e.Technique(0) : nullptr;
    }
};

TEST_P(PickedValuesSweepApp, EveryValueOfEveryFieldOfTheFormsOfTheGroupReachesItsPlacesAsPicked) {
    Start({"debug"}); // debug mode shows every field
    experiments::TBrowser& browser = *ShowMainWindow().Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    Boxes.AllowUnscripted();
    int forms = 0, picks = 0;
    std::vector<std::string> faults, leftOut;
    TPickedConfirmer confirmer;
    const auto& defs = editors::TechniqueFormList().FormDefs();
    for (size_t d = static_cast<size_t>(GetParam()); d < defs.size(); d += kPickedGroups) {
        const editors::TTechniqueFormList::TFormDef& def = defs[d];
        const std::string formName = def.FormClass.Name;
        SCOPED_TRACE(formName);
        techniques::TTechnique* technique = OnlyTechnique(browser, def.TechID);
        ASSERT_NE(technique, nullptr) << def.TechID;
        ++forms;
        const auto show = [&] {
            UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
            return browser.RightFrame()->TechFrame()->Form();
        };
        const auto leave = [&] { UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode); };
        std::vector<std::string> names;
        for (const auto& [name, w] : PickedFieldsByName(show()))
            names.push_back(name);
        // The field of that name on the form shown now; null when the form does not hold it now.
        const auto field = [&](const std::string& key) -> QWidget* {
            editors::TTechniqueForm* form = show();
            if (!form) return nullptr;
            const auto fields = PickedFieldsByName(form);
            const auto at = fields.find(key);
            return at == fields.end() ? nullptr : at->second;
        };
        for (const std::string& key : names) {
            // Each field picked on the technique as the tree adds it: its values hold the kinds the table
            // declares (the blocks read back below hold the kinds of their stored bytes, which would hide a
            // slot declared narrower than its form's choices from the fields picked after the first).
            technique = OnlyTechnique(browser, def.TechID);
            ASSERT_NE(technique, nullptr) << def.TechID;
            std::vector<TPick> values;
            if (QWidget* w = field(key)) values = PicksOf(w);
            // Per value: what the field showed when left, and the kernel and the block it gave.
            struct TGiven {
                std::string Shown;
                datafiles::TParamBlock Block;
                std::string Kernel;
            };
            std::vector<TGiven> given;
            const std::string name = formName + " / " + key;
            for (const TPick& pick : values) {
                QWidget* w = field(key);
                if (!w) {
                    leftOut.push_back(name + ": not on the form");
                    break;
                }
                UserShowReachableTabs(w);
                if (!w->isVisible() || !w->isEnabled()) {
                    leftOut.push_back(name + (w->isVisible() ? ": greyed" : ": not shown"));
                    break;
                }
                if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w))
                    UserTypeNumber(edit, QString::fromStdString(pick.Number));
                else if (auto* list = qobject_cast<QComboBox*>(w))
                    UserPickRow(list, pick.Row);
                else
                    UserTick(qobject_cast<QAbstractButton*>(w), pick.Tick == 1);
                ASSERT_FALSE(HasFatalFailure()) << name;
                const std::string shown = PickedShown(w);
                leave();
                ++picks;
                TGiven g{shown, {}, KernelSent(*technique)};
                technique->GetParams(g.Block);
                given.push_back(g);
                QWidget* shownAgain = field(key);
                const std::string again = shownAgain ? PickedShown(shownAgain) : "(no field)";
                if (again != shown)
                    faults.push_back(name + ": " + shown + " picked, " + again +
                                     " shown after the node was taken again");
            }
            // The blocks put back one by one into the technique made afresh, as Load Settings makes it from
            // a data file's settings, and shown.
            for (const TGiven& g : given) {
                technique = OnlyTechnique(browser, def.TechID);
                ASSERT_NE(technique, nullptr);
                ASSERT_TRUE(technique->AssignParams(g.Block)) << name;
                QWidget* shownAgain = field(key);
                const std::string again = shownAgain ? PickedShown(shownAgain) : "(no field)";
                if (again != g.Shown)
                    faults.push_back(name + ": " + g.Shown + " picked, " + again +
                                     " shown from the stored block");
                leave();
                if (const std::string sent = KernelSent(*technique); sent != g.Kernel)
                    faults.push_back(name + ": " + g.Shown + " picked sends " +
                                     KernelDifference(g.Kernel, sent) + " from the form, " +
                                     KernelDifference(sent, g.Kernel) + " from the stored block");
            }
            // Two values picked that differ reach the instrument as parameters that differ, where the field
            // reaches it at all (some two of its values send parameters that differ).
            std::string moved;
            for (const TGiven& a : given)
                for (const TGiven& b : given)
                    if (moved.empty() && !Refused(a.Kernel) && !Refused(b.Kernel) && a.Kernel != b.Kernel)
                        moved = KernelDifference(a.Kernel, b.Kernel);
            for (size_t i = 0; !moved.empty() && i < given.size(); ++i)
                for (size_t j = i + 1; j < given.size(); ++j)
                    // "Custom" of a range list takes the dialog's range as it is: that of another entry.
                    if (given[i].Shown != given[j].Shown && given[i].Kernel == given[j].Kernel &&
                        !Refused(given[i].Kernel) && given[i].Shown != "'Custom'" &&
                        given[j].Shown != "'Custom'")
                        faults.push_back(name + ": " + given[i].Shown + " and " + given[j].Shown +
                                         " picked send the same kernel parameters (the field moves " + moved +
                                         ")");
            for (const TGiven& g : given)
                if (Refused(g.Kernel))
                    leftOut.push_back(name + ": " + g.Shown + " sends nothing " + g.Kernel);
        }
    }
    std::vector<std::string> ruled;
    std::erase_if(faults, [&](const std::string& fault) {
        const std::string field = fault.substr(0, fault.find(':'));
        if (!PickedByRule().count(field) && !PickedByRule().count(field.substr(field.find(" / ") + 3)))
            return false;
        ruled.push_back(fault);
        return true;
    });
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in " << picks << " picks on " << forms
                                << " forms:\n"
                                << ::testing::PrintToString(faults);
    EXPECT_GT(picks, 10 * forms);
    RecordProperty("Picks", picks);
    RecordProperty("LeftOut", ::testing::PrintToString(leftOut));
    RecordProperty("Ruled", ::testing::PrintToString(ruled));
    RecordProperty("Confirmed", ::testing::PrintToString(confirmer.Confirmed));
}

INSTANTIATE_TEST_SUITE_P(FormGroups, PickedValuesSweepApp, ::testing::Range(0, kPickedGroups));

} // namespace
} // namespace lu::app::test
