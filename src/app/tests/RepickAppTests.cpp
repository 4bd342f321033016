// Picking again what is already picked changes nothing. In every technique form of the form registry and on
// every page of the analysis window, each list's shown item is chosen again from its open list and each
// checked radio button is clicked again, as a user does; every value the window shows, and what it stores,
// are then as before. (A click on a check box always changes it: clicked twice, a box follows the rules of
// its form, which may tick the rows it needs or write its off value.)
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/AnalysisToolSettings.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/VaspFitPage.h"
#include "catalogue/FileParameters.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/OptionsFile.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "simulation/ui/CVSimPage.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

// What a window shows, by the path of each control (the class and name of it and of its parents, and its
// rank among the controls of the same path).
using TRepickShown = std::map<std::string, std::string>;

std::string RepickValue(QWidget* w) {
    if (auto* e = dynamic_cast<foundation::TNumEdit*>(w)) return e->Text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return std::to_string(c->currentIndex()) + " " + c->currentText().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().toStdString() + (b->isCheckable() ? (b->isChecked() ? " [x]" : " [ ]") : "");
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* t = qobject_cast<QTableWidget*>(w)) {
        std::string cells;
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (const QTableWidgetItem* item = t->item(r, c)) cells += item->text().toStdString() + "|";
        return cells;
    }
    return {};
}

TRepickShown RepickShow(QWidget* root) {
    TRepickShown shown;
    std::map<std::string, int> rank;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->window() != root->window()) continue; // an open list is no value
        std::string path;
        for (QObject* o = w; o && o != root; o = o->parent())
            path =
                std::string(o->metaObject()->className()) + ":" + o->objectName().toStdString() + "/" + path;
        const std::string value = RepickValue(w);
        shown[path + "#" + std::to_string(rank[path]++)] =
            value + (w->isEnabled() ? "" : " (disabled)") + (w->isHidden() ? " (hidden)" : "");
    }
    return shown;
}

std::string RepickDifferences(const TRepickShown& before, const TRepickShown& after) {
    std::string text;
    for (const auto& [key, value] : before) {
        const auto it = after.find(key);
        if (it == after.end())
            text += "  gone: " + key + " = " + value + "\n";
        else if (it->second != value)
            text += "  " + key + ": " + value + " -> " + it->second + "\n";
    }
    for (const auto& [key, value] : after)
        if (!before.count(key)) text += "  new: " + key + " = " + value + "\n";
    return text;
}

// Brings the control in sight as a user does, clicking the tab of every page that holds it; whether the user
// can then reach it.
bool RepickReach(QWidget* w, QWidget* root) {
    for (QWidget* p = w; p && p != root; p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget()))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) tabs->setCurrentWidget(p);
    QApplication::processEvents();
    return w->isVisible() && w->isEnabled();
}

// The shown item chosen again from the open list (Enter on the highlighted item), as a keyboard user does.
void RepickFromList(QComboBox* combo) {
    combo->setFocus();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTest::keyClick(view, Qt::Key_Return);
    if (view->isVisible()) combo->hidePopup();
}

// The statistics of a sweep: controls picked again and the differences found, one entry per control.
struct TRepickSweep {
    int Picked = 0;
    std::vector<std::string> Faults;
};

// Every combo box and radio button of the root picked again; `stored` gives what the window
// stores (read after each pick). Dialogs a pick opens are cancelled.
void RepickEvery(QWidget* root, const std::string& where, const std::function<std::string()>& stored,
                 lu::test::TScriptedMessageBoxes& boxes, TRepickSweep& sweep) {
    QTimer canceller;
    canceller.setInterval(0);
    QObject::connect(&canceller, &QTimer::timeout, [root] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog != root->window()) dialog->reject();
    });
    canceller.start();
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w)) controls.emplace_back(w);
    for (const QPointer<QWidget>& control : controls) {
        if (!control || !RepickReach(control, root)) continue;
        auto* radio = qobject_cast<QRadioButton*>(control.data());
        if (radio && !radio->isChecked()) continue; // only the current choice is picked again
        const TRepickShown before = RepickShow(root);
        const std::string storedBefore = stored();
        const size_t messages = boxes.Texts().size();
        if (auto* combo = qobject_cast<QComboBox*>(control.data())) {
            if (combo->currentIndex() < 0) continue;
            RepickFromList(combo);
        } else {
            QTest::mouseClick(radio, Qt::LeftButton);
        }
        QApplication::processEvents();
        ++sweep.Picked;
        if (!control) {
            sweep.Faults.push_back(where + ": a control went away");
            continue;
        }
        std::string text = RepickDifferences(before, RepickShow(root));
        const std::string storedAfter = stored();
        if (storedAfter != storedBefore) text += "  stored: " + storedBefore + "\n  -> " + storedAfter + "\n";
        const auto texts = boxes.Texts();
        for (size_t i = messages; i < texts.size(); ++i)
            text += "  message: " + texts[i] + "\n";
        if (!text.empty())
            sweep.Faults.push_back(where + " / " + std::string(control->metaObject()->className()) + " " +
                                   control->objectName().toStdString() + "\n" + text);
    }
}

// A technique's parameter values, step after step.
std::string RepickParams(const techniques::TTechnique& technique) {
    std::ostringstream out;
    const catalogue::TFileParameters* p = technique.FileParams.get();
    if (!p) return {};
    for (int32_t i = 0; i < p->count(); ++i) {
        for (const catalogue::TVariant& v : p->GetValues(i))
            std::visit(
                [&](const auto& x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, std::monostate>)
                        out << '-';
                    else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>)
                        out << static_cast<int>(x);
                    else
                        out << x;
                    out << ',';
                },
                v);
        out << ';';
    }
    return out.str();
}

class RepickApp : public AppTest {
protected:
    // The analysis window on a page, opened as the graph windows' menus open it.
    analysis::TTeeAnalysisFrm* OpenRepickTool(int tool) {
        graphs::GraphModelServices().ShowAnalysis.Get()(tool);
        Pump(20);
        return analysis::AnalysisWindow();
    }
    // What a page stores: its tool's section as the user settings file receives it.
    std::string StoredToolSettings(analysis::TTeeAnalysisFrm& frm, int tool) {
        if (!frm.GetToolSettings(tool)) return {};
        const std::string path = Tmp.Root() + "repick.ini";
        std::filesystem::remove(path);
        {
            foundation::TIniFileP ini(path);
            analysis::WriteAnalysisToolSettings(tool, ini, Program->AnalysisSession().Settings);
        }
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Every technique form of the registry, shown in the technique panel as the program shows a technique.
TEST_F(RepickApp, PickingAgainTheShownChoiceOfAnyTechniqueFormChangesNothing) {
    experiments::TBrowser& browser = StartWithTechniques({100});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    experiments::TExperiment& e = *browser.GetCurExperiment();
    experiments::TTechFrame& frame = *browser.RightFrame()->TechFrame();
    Boxes.AllowUnscripted();
    TRepickSweep sweep;
    int forms = 0;
    for (const editors::TTechniqueFormList::TFormDef& def : editors::TechniqueFormList().FormDefs()) {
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
        RepickEvery(
            form, std::string(def.FormClass.Name) + " (" + std::to_string(def.TechID) + ")",
            [&] {
                editors::TTechniqueForm* shown = frame.Form();
                if (shown) shown->ReadParameters();
                return RepickParams(*technique);
            },
            Boxes, sweep);
    }
    EXPECT_EQ(forms, static_cast<int>(editors::TechniqueFormList().FormDefs().size()));
    EXPECT_GT(sweep.Picked, forms);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    RecordProperty("Forms", forms);
    RecordProperty("Picked", sweep.Picked);
    e.CloseConnection();
}

// Every page of the analysis window (the analysis and the simulation tools), on a shown trace.
TEST_F(RepickApp, PickingAgainTheShownChoiceOfAnyAnalysisPageChangesNothing) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/repick.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "repick.kxr", 4, 6);
    Boxes.AllowUnscripted();
    TRepickSweep sweep;
    int pages = 0;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (Program->ToolOffer().SwitchedOff(tool)) continue;
        analysis::TTeeAnalysisFrm* frm = OpenRepickTool(tool);
        ASSERT_NE(frm, nullptr) << tool;
        analysis::TAnalysisPage* page = frm->Page(tool);
        ASSERT_NE(page, nullptr) << tool;
        ++pages;
        RepickEvery(
            page, analysis::kAnalysisPageCaptions[tool], [&] { return StoredToolSettings(*frm, tool); },
            Boxes, sweep);
    }
    EXPECT_GE(pages, 20);
    EXPECT_GT(sweep.Picked, pages);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    RecordProperty("Pages", pages);
    RecordProperty("Picked", sweep.Picked);
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
}

// Every dialog that an item of the main window's or a graph window's menus opens ("..." items), swept while
// it shows; what it shows is compared (what it would store is kept only when the user confirms).
TEST_F(RepickApp, PickingAgainTheShownChoiceOfAnyMenuDialogChangesNothing) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/dialogs.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "dialogs.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    Boxes.AllowUnscripted();
    std::vector<QPointer<QAction>> items;
    for (QWidget* owner : std::initializer_list<QWidget*>{&form, window})
        for (QAction* item : owner->findChildren<QAction*>())
            if (item->text().endsWith("...") && !item->menu() &&
                std::find(items.begin(), items.end(), item) == items.end())
                items.emplace_back(item);
    TRepickSweep sweep;
    std::vector<std::string> dialogs;
    for (const QPointer<QAction>& item : items) {
        if (!item || !item->isEnabled()) continue;
        const std::string name = item->text().toStdString();
        bool busy = false;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (busy || !modal) return;
            // Qt's own file dialog gives a saved name the extension of each file type picked, the shown
            // one too: it is Qt's, not one of the program's windows.
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                files->reject();
                return;
            }
            busy = true;
            dialogs.push_back(name + ": " + modal->metaObject()->className());
            RepickEvery(
                modal, name, [] { return std::string(); }, Boxes, sweep);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            busy = false;
        });
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shown.push_back(w);
        watcher.start();
        item->trigger();
        QApplication::processEvents();
        watcher.stop();
        // A window the item opened beside the others is swept too, then closed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || std::find(shown.begin(), shown.end(), w) != shown.end()) continue;
            if (w != analysis::AnalysisWindow()) {
                dialogs.push_back(name + ": " + w->metaObject()->className());
                RepickEvery(
                    w, name, [] { return std::string(); }, Boxes, sweep);
            }
            w->close();
        }
        QApplication::processEvents();
    }
    EXPECT_GE(dialogs.size(), 5u) << ::testing::PrintToString(dialogs);
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    RecordProperty("Dialogs", static_cast<int>(dialogs.size()));
    RecordProperty("Picked", sweep.Picked);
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
        RepickFromList(cv->cSanType_CVS);
        EXPECT_EQ(cv->cSanType_CVS->currentIndex(), 0);
        EXPECT_NEAR(cv->neVb_CVS->Value(), 0.1, 1e-9) << pick;
    }
    frm->close();
}

} // namespace
} // namespace lu::app::test
