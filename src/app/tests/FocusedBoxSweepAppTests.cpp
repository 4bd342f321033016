// A number the program sets into a number box keeps every decimal it has, whether the user's box is open
// in it or not. The instances come from the windows themselves: on every page of the analysis window and
// every technique form, every other entry of every list and every box ticked over is set as a user sets
// it, and each number box whose value that changes is found (a handler wrote it: a scan rate converted to a
// frequency, a unit converted). The same choice is then made with that box opened by a click, as a user
// who was typing in it: the box holds the value it got with the box closed, to the last digit, not the
// value rounded to the digits it shows.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

// Cancels every modal window while alive (a choice that opens a dialog, "Custom" of a range list).
class TFocusedCanceller {
public:
    TFocusedCanceller() {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        Timer.start();
    }

private:
    QTimer Timer;
};

std::string FocusedName(QWidget* w) {
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                     : w->objectName().toStdString();
}

std::string FocusedNumber(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

// What the sweep counted and found.
struct TFocusedSweep {
    int Choices = 0; // choices made
    int Written = 0; // (choice, box) pairs where a handler wrote a box
    std::vector<std::string> Faults;
};

// The number boxes below the root (those on other tabs too: a handler writes them all the same).
std::vector<foundation::TNumEdit*> FocusedBoxes(QWidget* root) {
    std::vector<foundation::TNumEdit*> boxes;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) boxes.push_back(edit);
    return boxes;
}

// A choice of the root's window: set and set back as a user does.
struct TFocusedChoice {
    std::string Text;
    std::function<void()> Set, Back;
};

std::vector<TFocusedChoice> FocusedChoices(QWidget* root) {
    std::vector<TFocusedChoice> choices;
    for (QComboBox* list : root->findChildren<QComboBox*>()) {
        if (list->currentIndex() < 0) continue;
        const int shown = list->currentIndex();
        for (int row = 0; row < list->count(); ++row) {
            if (row == shown) continue;
            QPointer<QComboBox> l(list);
            choices.push_back({"'" + list->itemText(row).toStdString() + "' of " + FocusedName(list),
                               [l, row] {
                                   if (l) UserShowReachableTabs(l);
                                   if (l && l->isVisible() && l->isEnabled()) UserPickRowByKeys(*l, row);
                               },
                               [l, shown] {
                                   if (l) UserShowReachableTabs(l);
                                   if (l && l->isVisible() && l->isEnabled()) UserPickRowByKeys(*l, shown);
                               }});
        }
    }
    for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
        QPointer<QCheckBox> b(box);
        const auto click = [b] {
            if (b) UserShowReachableTabs(b);
            if (b && b->isVisible() && b->isEnabled()) UserClick(b);
        };
        choices.push_back({FocusedName(box) + " ticked over", click, click});
    }
    return choices;
}

// Two values that differ only in the last digits a conversion there and back leaves (a value rounded to the
// digits a box shows differs far more).
bool FocusedClose(double a, double b) {
    return std::fabs(a - b) <= 1e-7 * std::max(std::fabs(a), std::fabs(b)) + 1e-15;
}

// The box opened by a click, as a user opens it to type.
bool FocusedOpen(foundation::TNumEdit* edit) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, edit->height() / 2));
    return edit->Editor() != nullptr && edit->Editor()->isVisible();
}

// Every choice of the root made with every box closed, then, for each box it wrote, with that box open.
void FocusedSweepWindow(QWidget* root, const std::string& where, TFocusedSweep& sweep) {
    TFocusedCanceller canceller;
    const std::vector<TFocusedChoice> choices = FocusedChoices(root);
    for (const TFocusedChoice& choice : choices) {
        root->setFocus(); // every box closed
        Pump(2);
        std::map<foundation::TNumEdit*, double> before;
        for (foundation::TNumEdit* edit : FocusedBoxes(root))
            before[edit] = edit->Value();
        choice.Set();
        ++sweep.Choices;
        if (std::getenv("LU_FOCUSED_TRACE"))
            for (const auto& [edit, value] : before)
                std::fprintf(stderr, "%s %s %s: %.12g -> %.12g\n", where.c_str(), choice.Text.c_str(),
                             FocusedName(edit).c_str(), value, edit->Value());
        std::map<foundation::TNumEdit*, double> closed;
        for (const auto& [edit, value] : before)
            if (edit->Value() != value && !std::isnan(edit->Value())) closed[edit] = edit->Value();
        choice.Back();
        for (const auto& [edit, value] : closed) {
            // Set back, the box holds its value again, but for the last digits of a value converted twice.
            if (!FocusedClose(edit->Value(), before[edit])) continue;
            UserShowReachableTabs(edit);
            if (!edit->isVisible() || !edit->isEnabled()) continue;
            ++sweep.Written;
            if (!FocusedOpen(edit)) {
                sweep.Faults.push_back(where + " / " + FocusedName(edit) +
                                       ": the box does not open on a click");
                continue;
            }
            const std::string shown = edit->Text();
            choice.Set();
            const double open = edit->Value();
            if (!FocusedClose(open, value))
                sweep.Faults.push_back(where + " / " + FocusedName(edit) + ": " + choice.Text + " gives " +
                                       FocusedNumber(value) + " with the box closed, " + FocusedNumber(open) +
                                       " with it open (it shows " + edit->Text() + ")");
            root->setFocus();
            Pump(2);
            choice.Back();
            (void)shown;
        }
    }
}

class FocusedBoxSweepApp : public AppTest {};

// Every page of the analysis window, opened on a graph of time, Ewe and I.
TEST_F(FocusedBoxSweepApp, EveryAnalysisPageKeepsTheDecimalsAHandlerSetsIntoTheOpenBox) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    ASSERT_NE(graphs::GraphWinManager().GetActiveWin(), nullptr);
    OfferEveryTool();
    Boxes.AllowUnscripted();
    TFocusedSweep sweep;
    int pages = 0;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        SCOPED_TRACE(analysis::kAnalysisPageCaptions[tool]);
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
        analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return window->isVisible(); }, 2000));
        ++pages;
        FocusedSweepWindow(window->Page(tool), analysis::kAnalysisPageCaptions[tool], sweep);
    }
    if (analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow()) {
        UserClick(window->btClose);
        EXPECT_TRUE(lu::test::PumpUntil([] { return !analysis::AnalysisWindow(); }, 2000));
    }
    EXPECT_TRUE(sweep.Faults.empty())
        << sweep.Faults.size() << " faults in " << sweep.Written << " boxes written by " << sweep.Choices
        << " choices on " << pages << " pages:\n"
        << ::testing::PrintToString(sweep.Faults);
    EXPECT_GT(sweep.Written, 0) << sweep.Choices << " choices";
    RecordProperty("Choices", sweep.Choices);
    RecordProperty("Written", sweep.Written);
}

// The registry's technique forms are swept in this many groups, each a test of its own.
constexpr int kFocusedFormGroups = 3;

class FocusedBoxFormsApp : public AppTest, public ::testing::WithParamInterface<int> {};

// Every technique form of the registry (debug mode shows every field), its technique made the experiment's
// only one from the tree or, for one the tree does not offer, as the settings of a file bring it.
TEST_P(FocusedBoxFormsApp, EveryTechniqueFormOfTheGroupKeepsTheDecimalsAHandlerSetsIntoTheOpenBox) {
    Start({"debug"});
    experiments::TBrowser& browser = *ShowMainWindow().Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    Boxes.AllowUnscripted();
    TFocusedSweep sweep;
    int forms = 0;
    const auto& defs = editors::TechniqueFormList().FormDefs();
    for (size_t d = static_cast<size_t>(GetParam()); d < defs.size(); d += kFocusedFormGroups) {
        SCOPED_TRACE(defs[d].FormClass.Name);
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        experiments::TExperiment& e = *browser.GetCurExperiment();
        if (!AddTechniqueFromTree(defs[d].TechID) || e.TechniqueCount() == 0)
            browser.AddTechnique(defs[d].TechID, {}, -1, false, false);
        ASSERT_EQ(e.TechniqueCount(), 1) << defs[d].TechID;
        UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
        editors::TTechniqueForm* form = browser.RightFrame()->TechFrame()->Form();
        ASSERT_NE(form, nullptr);
        ++forms;
        FocusedSweepWindow(form, defs[d].FormClass.Name, sweep);
    }
    EXPECT_TRUE(sweep.Faults.empty())
        << sweep.Faults.size() << " faults in " << sweep.Written << " boxes written by " << sweep.Choices
        << " choices on " << forms << " forms:\n"
        << ::testing::PrintToString(sweep.Faults);
    RecordProperty("Choices", sweep.Choices);
    RecordProperty("Written", sweep.Written);
}

INSTANTIATE_TEST_SUITE_P(FormGroups, FocusedBoxFormsApp, ::testing::Range(0, kFocusedFormGroups));

} // namespace
} // namespace lu::app::test
