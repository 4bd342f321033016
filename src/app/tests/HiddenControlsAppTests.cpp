// Controls a state hides or greys (a page's list of methods or outputs shows one panel of several, a tick
// shows a field or greys it, a tab is taken away): what the program computes never comes from one of them.
// On every page of the analysis window (taken from the window) and in every state its lists and ticks give
// (each entry of a list, each tick, that changes which controls show or are greyed), every control hidden or
// greyed in that state is moved to another value far from its own, as its twin on the shown panel would not
// be, and Calculate run again: the results (the texts the window shows, the boxes, the points of every
// graph's traces, read after the graphs' once-a-second refresh) must be those with the control as it was,
// and every graph must draw what its model holds. The noise a simulation adds is seeded, so that it gives
// the same twice and a control acting through it shows. A control on a tab the user can open is not hidden.
#include "AppFixture.h"
#include "GraphLayers.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "instruments/ui/HardwareSettingsFrames.h"
#include "techniques/model/Technique.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ToolOffer.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

// The seed of the noise the simulations add in this sweep.
constexpr uint32_t kHcNoiseSeed = 20261218;
// How an outcome names a graph that draws other than its model holds.
constexpr const char* kHcDrawnOtherwise = "a graph draws other than its model: ";

// Whether `w` stands on the page of a tab widget (a tab the user opens, not a panel a state hides).
QTabWidget* HcTabWidgetOf(const QWidget* w) {
    const QWidget* stack = w->parentWidget();
    if (!stack || stack->objectName() != "qt_tabwidget_stackedwidget") return nullptr;
    return qobject_cast<QTabWidget*>(stack->parentWidget());
}

// Whether the state hides `c` on `page`: it or a panel holding it is hidden (a tab not shown, not merely
// another tab of the same tab widget, counts as hidden).
bool HcHiddenByState(const QWidget* c, const QWidget* page) {
    for (const QWidget* w = c; w && w != page; w = w->parentWidget()) {
        if (QTabWidget* tabs = HcTabWidgetOf(w)) {
            if (!tabs->isTabVisible(tabs->indexOf(const_cast<QWidget*>(w)))) return true;
            continue;
        }
        if (w->isHidden()) return true;
    }
    return false;
}

// The controls holding a value under `w`: number edits, lists, ticks and radio buttons, spin boxes and fields
// (a control's own parts left out).
void HcCollectValueControls(QWidget* w, std::vector<QWidget*>& out) {
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow()) continue;
        const auto* b = qobject_cast<QAbstractButton*>(c);
        if (dynamic_cast<foundation::TNumEdit*>(c) || qobject_cast<QComboBox*>(c) ||
            qobject_cast<QAbstractSpinBox*>(c) || qobject_cast<QLineEdit*>(c) || (b && b->isCheckable())) {
            out.push_back(c);
            continue;
        }
        HcCollectValueControls(c, out);
    }
}

std::string HcName(const QWidget* c) {
    return c->objectName().isEmpty() ? std::string("(unnamed ") + c->metaObject()->className() + ")"
                                     : c->objectName().toStdString();
}

// The value a control holds, as text.
std::string HcValueOf(const QWidget* c) {
    if (const auto* n = dynamic_cast<const foundation::TNumEdit*>(c)) {
        std::ostringstream s;
        s.precision(17);
        s << n->Value();
        return s.str();
    }
    if (const auto* box = qobject_cast<const QComboBox*>(c)) return box->currentText().toStdString();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(c)) return spin->text().toStdString();
    if (const auto* edit = qobject_cast<const QLineEdit*>(c)) return edit->text().toStdString();
    if (const auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->isChecked() ? "ticked" : "unticked";
    return {};
}

// Whether a number moved from `was` to `now` went far: by a quarter of itself and at least 2. A step to a
// neighbouring value may give what the old one gave (a count rounded, a level under a threshold).
bool HcFar(double was, double now) {
    return std::fabs(now - was) >= std::max(2.0, 0.25 * std::fabs(was));
}

// Moves a control to another value it can hold, a number far from its own; returns how to put it back
// (empty: it holds no other value). The value is set in code on purpose: the control is hidden or greyed, so
// no click or key of a user reaches it; what a value left in it (by a file, an earlier state) must not do is
// change what Calculate gives.
std::function<void()> HcMove(QWidget* c) {
    if (auto* n = dynamic_cast<foundation::TNumEdit*>(c)) {
        const double was = n->Value(), low = n->MinValue(), high = n->MaxValue();
        std::vector<double> targets = {was * 4 + 3, was / 4 - 3, -was * 4 - 3};
        if (high > low)
            targets.insert(targets.end(), {low + (high - low) / 2, low + (high - low) / 4, high, low});
        for (const double to : targets) {
            n->SetValueNoBeep(to);
            if (HcFar(was, n->Value())) return [n, was] { n->SetValueNoBeep(was); };
        }
        for (const double to : targets) { // a narrow field: any other value
            n->SetValueNoBeep(to);
            if (n->Value() != was) return [n, was] { n->SetValueNoBeep(was); };
        }
        n->SetValueNoBeep(was);
        return {};
    }
    if (auto* box = qobject_cast<QComboBox*>(c)) {
        if (box->count() < 2) return {};
        const int was = box->currentIndex();
        box->setCurrentIndex((was + 1) % box->count());
        return [box, was] { box->setCurrentIndex(was); };
    }
    if (auto* spin = qobject_cast<QSpinBox*>(c)) {
        const int was = spin->value();
        const long long far = 4LL * was + 3;
        spin->setValue(far <= spin->maximum() && far > was ? static_cast<int>(far)
                       : HcFar(was, spin->maximum())       ? spin->maximum()
                                                           : spin->minimum());
        return spin->value() == was ? std::function<void()>() : [spin, was] { spin->setValue(was); };
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(c)) {
        const double was = spin->value();
        const double far = was * 4 + 3;
        spin->setValue(far <= spin->maximum() && far > was ? far
                       : HcFar(was, spin->maximum())       ? spin->maximum()
                                                           : spin->minimum());
        return spin->value() == was ? std::function<void()>() : [spin, was] { spin->setValue(was); };
    }
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        if (edit->isReadOnly()) return {};
        const QString was = edit->text();
        bool number = false;
        const double value = was.toDouble(&number);
        edit->setText(number ? QString::number(value * 4 + 3) : was + "x");
        return [edit, was] { edit->setText(was); };
    }
    if (auto* b = qobject_cast<QAbstractButton*>(c); b && b->isCheckable()) {
        const bool was = b->isChecked();
        b->setChecked(!was);
        if (b->isChecked() == was) return {}; // the one ticked button of an exclusive group
        return [b, was] { b->setChecked(was); };
    }
    return {};
}

// Whether the user cannot reach `c` under `root`: it is hidden (above), or it shows greyed.
bool HcOutOfReach(const QWidget* c, const QWidget* root) {
    return HcHiddenByState(c, root) || !c->isEnabled();
}

// The controls of `page` a state hides or greys, by name.
std::set<std::string> HcOutOfReachSet(QWidget* page) {
    std::vector<QWidget*> controls;
    HcCollectValueControls(page, controls);
    std::set<std::string> out;
    for (QWidget* c : controls)
        if (HcOutOfReach(c, page)) out.insert(HcName(c) + (HcHiddenByState(c, page) ? "" : " (greyed)"));
    return out;
}

// The first line where two outcomes part, from both.
std::string HcFirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    for (std::string p, q;;) {
        const bool more = static_cast<bool>(std::getline(x, p)),
                   other = static_cast<bool>(std::getline(y, q));
        if (!more && !other) return "";
        if (p != q || more != other)
            return "\"" + p.substr(0, 150) + "\" against \"" + q.substr(0, 150) + "\"";
    }
}

class HiddenControlsApp : public AppTest {
protected:
    // What a Calculate gives the user: the boxes it showed, every text shown in the analysis window (its
    // hidden controls left out), and the points of every trace of every graph.
    std::string Outcome(analysis::TTeeAnalysisFrm& frm) {
        std::ostringstream s;
        // The graphs as the user sees them a second later: their once-a-second refresh run, each drawing
        // what its model holds.
        graphs::GraphWinManager().RefreshShownFiles();
        graphs::TTeeGraphWinManager& windows = graphs::GraphWinManager();
        for (int w = 0; w < windows.Count(); ++w)
            for (int k = 1; windows.GetWin(w) && k <= 4; ++k)
                if (graphs::TTeeGraph* g = windows.GetWin(w)->GetGraph(k); g && g->Traces())
                    for (const std::string& fault : GlViewAgainstModel(*g))
                        s << kHcDrawnOtherwise << "window " << w << " graph " << k << ": " << fault << "\n";
        for (const lu::test::TShownBox& box : Boxes.Shown())
            if ((box.Flags & 0x0F) == platform::MB_OK)
                s << "box " << box.Text << "\n"; // questions: answered yes
        Boxes.Clear();
        for (QWidget* w : frm.findChildren<QWidget*>()) {
            if (HcHiddenByState(w, &frm)) continue;
            const std::string name = HcName(w);
            if (const auto* label = qobject_cast<const QLabel*>(w))
                s << name << ": " << label->text().toStdString() << "\n";
            else if (const auto* edit = qobject_cast<const QLineEdit*>(w);
                     edit && (edit->isEnabled() || edit->isReadOnly())) // a greyed field is no outcome
                s << name << ": " << edit->text().toStdString() << "\n";
            else if (const auto* table = qobject_cast<const QTableWidget*>(w))
                for (int r = 0; r < table->rowCount(); ++r)
                    for (int k = 0; k < table->columnCount(); ++k)
                        if (const QTableWidgetItem* item = table->item(r, k))
                            s << name << "[" << r << "," << k << "]: " << item->text().toStdString() << "\n";
            if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
                s << name << ": " << text->toPlainText().toStdString() << "\n";
            if (const auto* text = qobject_cast<const QTextEdit*>(w))
                s << name << ": " << text->toPlainText().toStdString() << "\n";
        }
        std::set<std::string> traces;
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        for (int w = 0; w < manager.Count(); ++w)
            for (int k = 1; manager.GetWin(w) && k <= 4; ++k) {
                graphs::TTeeGraph* g = manager.GetWin(w)->GetGraph(k);
                for (int t = 0; g && g->Traces() && t < g->Traces()->Count(); ++t) {
                    const graphs::TChartTrace* trace = g->Traces()->At(t);
                    std::ostringstream row;
                    row.precision(12);
                    double sum = 0;
                    for (size_t i = 0; i < trace->XValues().size(); ++i)
                        if (std::isfinite(trace->XValues()[i]) && std::isfinite(trace->YValues()[i]))
                            sum += trace->XValues()[i] * 0.5 + trace->YValues()[i] * (1 + i % 7);
                    row << "trace " << trace->GetFileName() << " " << trace->GetCaption() << ": "
                        << trace->PointCount() << " points, sum " << sum;
                    traces.insert(row.str());
                }
            }
        for (const std::string& t : traces)
            s << t << "\n";
        return s.str();
    }
    // The values of the controls `page` shows, in their order.
    static std::vector<std::string> ShownValues(QWidget* page, const QWidget* moved) {
        std::vector<QWidget*> controls;
        HcCollectValueControls(page, controls);
        std::vector<std::string> values;
        for (QWidget* c : controls)
            if (c != moved && !HcHiddenByState(c, page)) values.push_back(HcName(c) + " " + HcValueOf(c));
        return values;
    }
    // Calculate clicked on the page (a simulation's earlier file removed first, so that it is written again
    // without a question; a zone choice answered with the first zone); what it gives.
    std::string Calculate(analysis::TTeeAnalysisFrm& frm, int tool) {
        const std::string simulated = analysis::SimulatedFileName(tool);
        if (!simulated.empty()) {
            std::error_code error;
            std::filesystem::remove(simulated, error);
        }
        const TZoneChoiceAnswer zoneChoice;
        frm.btCalculate->click();
        Pump(5);
        // A question (a file to write again, a representation to switch to) answered yes, as the user goes
        // on.
        for (int again = 0; again < 2; ++again) {
            const std::vector<lu::test::TShownBox> shown = Boxes.Shown();
            if (shown.size() != 1 || (shown[0].Flags & 0x0F) == platform::MB_OK) break;
            Boxes.Clear();
            Boxes.Answer(
                {(shown[0].Flags & 0x0F) == platform::MB_OKCANCEL ? platform::IDOK : platform::IDYES});
            frm.btCalculate->click();
            Pump(5);
        }
        return Outcome(frm);
    }
    // The states of the page its lists and ticks give: each entry of a list shown, and each tick shown
    // turned, that changes which controls the page hides (one state for each set of hidden controls), the
    // page as opened first. Each state is a way to take it from the page as opened, and a way back.
    struct TState {
        std::string Name;
        std::function<void()> Take, Back;
    };
    std::vector<TState> StatesOf(QWidget* page) {
        std::vector<TState> states = {{"as opened", [] {}, [] {}}};
        std::set<std::set<std::string>> seen = {HcOutOfReachSet(page)};
        std::vector<QWidget*> controls;
        HcCollectValueControls(page, controls);
        for (QWidget* c : controls) {
            if (HcOutOfReach(c, page)) continue;
            if (auto* box = qobject_cast<QComboBox*>(c)) {
                const int was = box->currentIndex();
                const auto pick = [box](int row) {
                    UserShowReachableTabs(box);
                    if (box->isVisible() && box->isEnabled() && box->currentIndex() != row)
                        UserPickRow(box, row);
                };
                for (int i = 0; i < box->count(); ++i) {
                    if (i == was) continue;
                    pick(i);
                    if (box->currentIndex() == i && seen.insert(HcOutOfReachSet(page)).second)
                        states.push_back({HcName(box) + " = \"" + box->itemText(i).toStdString() + "\"",
                                          [pick, i] { pick(i); }, [pick, was] { pick(was); }});
                    pick(was);
                }
            } else if (auto* tick = qobject_cast<QCheckBox*>(c)) {
                const bool was = tick->isChecked();
                const auto set = [tick](bool ticked) {
                    UserShowReachableTabs(tick);
                    if (tick->isVisible() && tick->isEnabled()) UserTick(tick, ticked);
                };
                set(!was);
                if (tick->isChecked() != was && seen.insert(HcOutOfReachSet(page)).second)
                    states.push_back({HcName(tick) + (was ? " unticked" : " ticked"),
                                      [set, was] { set(!was); }, [set, was] { set(was); }});
                set(was);
            }
        }
        return states;
    }

    // Every page of the tools from `firstTool` to before `endTool` with a Calculate, in every `stateStep`th
    // state from `stateFirst` on: each control the state hides, moved, leaves what Calculate gives as it was.
    // The number of hidden controls moved.
    int SweepPages(int firstTool, int endTool, int stateStep, int stateFirst) {
        Start();
        ShowMainWindow();
        foundation::TToolOffer& offer = Program->ToolOffer();
        offer.Smooth = offer.QcmSim = offer.QcmFit = offer.CvFit = true;
        offer.ProgramMode = foundation::kProgramModeKinetics;
        std::filesystem::create_directories(Tmp.Root() + "data");
        // A voltammogram of two hundred points a millisecond apart in two cycles (the frequency filters'
        // default cut-offs lie below its Nyquist frequency), shown as I against time: E from -0.5 V to
        // 0.5 V, I a sine over a slope.
        Tmp.WriteFile("data/curve.kxr",
                      graphs::test::DataFileBytes({4, 6, 8, 24}, 200, 6, [](int var, int i) {
                          const double e = -0.5 + 0.005 * i;
                          return var == 4   ? 0.001 * i
                                 : var == 6 ? e
                                 : var == 8 ? 1e-3 * (e + 0.2 * std::sin(12 * e))
                                            : static_cast<double>(i / 100);
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "curve.kxr", 4, 8);
        graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
        EXPECT_NE(graph, nullptr);
        if (!graph) return 0;
        Boxes.AllowUnscripted();
        int moved = 0;
        for (int tool = firstTool; tool < endTool && tool < analysis::kAnalysisToolCount; ++tool) {
            // Each page works on the voltammogram (a simulation shown by a page before is left beside it).
            if (graphs::TChartTrace* curve = graph->FindFileTrace(Tmp.Root() + "data/curve.kxr"))
                graph->Traces()->SelectTrace(curve);
            if (!analysis::ShowAnalysis(Program->AnalysisSession(), tool)) continue;
            analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
            if (!frm || frm->CurrentTool() != tool || !frm->btCalculate->isVisible()) continue;
            analysis::TAnalysisPage* page = frm->Page(tool);
            const std::string caption = analysis::kAnalysisPageCaptions[tool];
            // The noise a simulation adds seeded, so that it gives the same twice with its noise on.
            const bool seeded = page->SeedNoise(kHcNoiseSeed);
            for (QCheckBox* tick : page->findChildren<QCheckBox*>())
                if (tick->objectName().contains("Noise")) {
                    EXPECT_TRUE(seeded) << caption << " offers " << HcName(tick) << " and takes no seed";
                }
            Boxes.Clear();
            const std::vector<TState> states = StatesOf(page);
            for (size_t k = static_cast<size_t>(stateFirst); k < states.size();
                 k += static_cast<size_t>(stateStep)) {
                const TState& state = states[k];
                state.Take();
                // A simulation's noise on, seeded above: a hidden control acting through it shows.
                for (QCheckBox* tick : page->findChildren<QCheckBox*>())
                    if (tick->objectName().contains("Noise") && !tick->isChecked() &&
                        !HcHiddenByState(tick, page) && tick->isEnabled()) {
                        UserShowReachableTabs(tick);
                        UserTick(tick, true);
                    }
                const std::string base = Calculate(*frm, tool);
                EXPECT_EQ(base.find(kHcDrawnOtherwise), std::string::npos)
                    << caption << ", " << state.Name << ": "
                    << base.substr(base.find(kHcDrawnOtherwise), 300);
                if (const std::string again = Calculate(*frm, tool); again != base) {
                    // A calculation that never gives the same twice (noise of its own): left out.
                    if (std::getenv("LU_HIDDEN_CENSUS"))
                        std::printf("%s | %s | not the same twice: %s\n", caption.c_str(), state.Name.c_str(),
                                    HcFirstDifference(base, again).c_str());
                    state.Back();
                    continue;
                }
                std::vector<QWidget*> controls;
                HcCollectValueControls(page, controls);
                for (QWidget* c : controls) {
                    if (!HcOutOfReach(c, page)) continue;
                    const std::string was = HcValueOf(c);
                    const std::set<std::string> outOfReach = HcOutOfReachSet(page);
                    const std::vector<std::string> shown = ShownValues(page, c);
                    const std::function<void()> back = HcMove(c);
                    if (!back) continue;
                    const std::string to = HcValueOf(c);
                    // A hidden twin kept equal to a control shown (the shown one follows it) differs from
                    // nothing the user sees; one that changes what shows is a choice of its own.
                    if (HcOutOfReachSet(page) == outOfReach && ShownValues(page, c) == shown) {
                        ++moved;
                        if (std::getenv("LU_HIDDEN_CENSUS"))
                            std::printf("%s | %s | %s%s | %s\n", caption.c_str(), state.Name.c_str(),
                                        HcName(c).c_str(), c->isEnabled() ? "" : " (greyed)",
                                        base.substr(0, base.find('\n')).c_str());
                        const std::string outcome = Calculate(*frm, tool);
                        EXPECT_EQ(outcome, base)
                            << caption << ", " << state.Name << ": the hidden or greyed " << HcName(c)
                            << " moved from \"" << was << "\" to \"" << to
                            << "\" changed what Calculate gives: " << HcFirstDifference(outcome, base);
                    } else if (std::getenv("LU_HIDDEN_CENSUS"))
                        std::printf("%s | %s | %s%s | changes what shows\n", caption.c_str(),
                                    state.Name.c_str(), HcName(c).c_str(), c->isEnabled() ? "" : " (greyed)");
                    back();
                    Calculate(*frm, tool);
                }
                state.Back();
            }
        }
        if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
        Boxes.Clear();
        return moved;
    }
};

// The pages in groups, so that each takes seconds: up to CV Sim, CV Sim, and from CV Fit on every other state
// of a page (its first, third ...; its second, fourth ...).
struct THcGroup {
    int FirstTool, EndTool, StateStep, FirstState;
};
constexpr THcGroup kHcGroups[] = {{0, foundation::kToolCVsim, 1, 0},
                                  {foundation::kToolCVsim, foundation::kToolCVfit, 1, 0},
                                  {foundation::kToolCVfit, analysis::kAnalysisToolCount, 2, 0},
                                  {foundation::kToolCVfit, analysis::kAnalysisToolCount, 2, 1}};
class HiddenControlsGroupApp : public HiddenControlsApp, public ::testing::WithParamInterface<int> {};

TEST_P(HiddenControlsGroupApp, NoHiddenControlChangesWhatCalculateGives) {
    const THcGroup& group = kHcGroups[GetParam()];
    const int moved = SweepPages(group.FirstTool, group.EndTool, group.StateStep, group.FirstState);
    EXPECT_GT(moved, 0) << "no hidden control moved on these pages";
}

INSTANTIATE_TEST_SUITE_P(Pages, HiddenControlsGroupApp, ::testing::Values(0, 1, 2, 3));

// The connection side: what the instrument connected hides or greys. The device pane hides the lists and
// ticks its instrument does not have (hardware lists, recording ranges), a technique form the lists of a
// range or a bandwidth the model does not offer, and panels of a kind of instrument; a control the model
// shows greyed is as far from the user. A value left in such a control (by a file, another instrument) must
// not reach what the technique gives the instrument (its kernel parameters) nor what the file stores (the
// technique's block and the experiment's records).

// What a technique gives the instrument and the file, a line a parameter: its stored values, step by
// step, the block's bytes, its settings records and the kernel parameters its values make.
std::string HcTechniqueOutcome(techniques::TTechnique& t) {
    std::ostringstream s;
    s.precision(9);
    if (t.FileParams)
        for (int32_t i = 0; i < t.FileParams->count(); ++i) {
            s << "stored " << t.FileParams->GetTitle(i) << ":";
            for (const catalogue::TVariant& v : t.FileParams->GetValues(i))
                s << " " << catalogue::VarToDouble(v);
            s << "\n";
        }
    datafiles::TParamBlock block;
    if (t.GetParams(block)) {
        size_t hash = 0;
        for (const uint8_t b : block.pBuf)
            hash = hash * 131 + b;
        s << "block " << block.NbSweep << "x" << block.NbParam << " #" << hash << "\n";
    }
    if (t.Settings) {
        const auto bytes = [&s](const char* name, const auto& record) {
            s << "settings " << name << ":";
            for (const uint8_t b : record.Bytes)
                s << " " << static_cast<int>(b);
            s << "\n";
        };
        bytes("hardware", t.Settings->AdvParams);
        bytes("recording", t.Settings->RecordOptions);
        if (t.Settings->ERange)
            s << "settings E range: " << t.Settings->ERange->RangeIndex << " " << t.Settings->ERange->Emin
              << " " << t.Settings->ERange->Emax << "\n";
    }
    if (t.PCToKernel())
        for (techniques::TKernelParameters* kernel : {t.KernelParams.get(), t.KernelParams2.get()})
            for (int32_t i = 0; kernel && i < kernel->GetCount(); ++i) {
                const techniques::TTechniqueParameter& p = kernel->Parameter(i);
                s << "kernel " << p.Name << ":";
                for (const techniques::TKernelValue& v : p.Values)
                    s << " "
                      << (p.Type == techniques::KSingle    ? static_cast<double>(v.F)
                          : p.Type == techniques::KBoolean ? static_cast<double>(v.B)
                                                           : static_cast<double>(v.I));
                s << "\n";
            }
    return s.str();
}

// The greyed controls under `root` that a tick or an option of the user there ungreys (a tick that turns a
// limit's test on, records a field), by name: each tick and option button shown and enabled set as a user
// sets it, the controls it ungreys noted, and set back (a window it opens cancelled). Such a control keeps
// what the user gave it while greyed, and the file keeps it too; a control greyed whatever the user ticks
// there is the instrument's (its range, its bandwidth), and nothing may take its value.
std::set<std::string> HcUngreyedByChoices(QWidget* root) {
    const auto greyed = [&] {
        std::set<std::string> names;
        std::vector<QWidget*> now;
        HcCollectValueControls(root, now);
        for (QWidget* c : now)
            if (!HcHiddenByState(c, root) && !c->isEnabled()) names.insert(HcName(c));
        return names;
    };
    const std::set<std::string> before = greyed();
    std::set<std::string> ungreyed;
    if (before.empty()) return ungreyed;
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) modal->reject();
    });
    cancel.start();
    const auto note = [&] {
        const std::set<std::string> now = greyed();
        for (const std::string& name : before)
            if (!now.count(name)) ungreyed.insert(name);
    };
    std::vector<QWidget*> controls;
    HcCollectValueControls(root, controls);
    std::vector<std::string> names;
    for (QWidget* c : controls)
        if (!HcOutOfReach(c, root) && (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c)))
            names.push_back(HcName(c));
    for (const std::string& name : names) {
        auto* c = root->findChild<QAbstractButton*>(QString::fromStdString(name));
        if (!c || HcOutOfReach(c, root)) continue;
        UserShowReachableTabs(c);
        if (auto* option = qobject_cast<QRadioButton*>(c)) {
            if (option->isChecked()) continue;
            QRadioButton* checked = nullptr;
            for (auto* other :
                 option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                if (other->isChecked()) checked = other;
            UserClick(option);
            note();
            if (checked && checked->isVisible() && checked->isEnabled()) UserClick(checked);
        } else {
            const bool was = c->isChecked();
            UserTick(c, !was);
            note();
            if (c->isVisible() && c->isEnabled()) UserTick(c, was);
        }
    }
    return ungreyed;
}

// The instrument models the connection sweep connects to: the model 5 (no recording options, no
// hardware lists of the series 4) and a series-4 model.
constexpr int32_t kHcModels[] = {5, 12};

class HiddenConnectionControlsApp : public AppTest, public ::testing::WithParamInterface<int> {
protected:
    // The experiment's records and what each of its techniques gives.
    std::string ExperimentOutcome(experiments::TExperiment& e) {
        std::ostringstream s;
        s << "experiment hardware " << ::testing::PrintToString(e.GetAdvParam().Bytes) << "\n"
          << "experiment recording " << ::testing::PrintToString(e.GetSaveOpt().Bytes) << "\n";
        for (int32_t i = 0; i < e.TechniqueCount(); ++i)
            s << HcTechniqueOutcome(*e.Technique(i));
        return s.str();
    }
    // The controls under `root` the connected instrument hides, each moved to another value in turn and
    // `settle` done (the pane or form read back): `outcome` must be as before. Returns how many moved.
    // `show` shows the root and gives it (a form is made again each time its technique is shown).
    int SweepHidden(const std::string& where, const std::function<QWidget*()>& show,
                    const std::function<void()>& settle, const std::function<std::string()>& outcome) {
        QWidget* root = show();
        if (!root) return 0;
        const std::set<std::string> usersOwn = HcUngreyedByChoices(root);
        settle();
        root = show();
        std::vector<QWidget*> controls;
        HcCollectValueControls(root, controls);
        std::vector<std::string> names;
        for (QWidget* c : controls)
            if (HcHiddenByState(c, root) || (!c->isEnabled() && !usersOwn.count(HcName(c))))
                names.push_back(HcName(c) + (HcHiddenByState(c, root) ? "" : " (greyed)"));
        int moved = 0;
        for (const std::string& entry : names) {
            // What the program gives with the control as it is, then with it moved. The pane's own once-a-
            // second refresh may store between the two: a difference is looked at again once.
            std::string base, now, was, to;
            const std::string greyedMark = " (greyed)";
            const bool greyed =
                entry.size() > greyedMark.size() &&
                entry.compare(entry.size() - greyedMark.size(), greyedMark.size(), greyedMark) == 0;
            const std::string name = greyed ? entry.substr(0, entry.size() - greyedMark.size()) : entry;
            bool movable = true;
            for (int attempt = 0; attempt < 2 && movable && (attempt == 0 || now != base); ++attempt) {
                show();
                settle();
                base = outcome();
                root = show();
                auto* c = root ? root->findChild<QWidget*>(QString::fromStdString(name)) : nullptr;
                if (!c) break;
                was = HcValueOf(c);
                const std::function<void()> back = HcMove(c);
                movable = static_cast<bool>(back);
                if (!movable) break;
                to = HcValueOf(c);
                settle();
                now = outcome();
                // Put back on the control as shown again (a form made again holds what was stored).
                QWidget* again = show();
                if (again == root) back();
                settle();
            }
            if (std::getenv("LU_HIDDEN_CENSUS"))
                std::printf("%s | %s | %s\n", where.c_str(), entry.c_str(),
                            movable ? "moved" : "holds no other value");
            if (!movable || base.empty()) continue;
            ++moved;
            EXPECT_EQ(now, base) << where << ": the hidden or greyed " << name << " moved from \"" << was
                                 << "\" to \"" << to
                                 << "\" changed what the instrument or the file is given: "
                                 << HcFirstDifference(now, base);
        }
        return moved;
    }
};

// Connected to each model, the device pane with every section open and every technique form of the
// registry (its technique the experiment's only one, added as a user adds it): each control the model
// hides moved leaves the kernel parameters, the stored block and the records as they were.
TEST_P(HiddenConnectionControlsApp, NoControlTheInstrumentHidesReachesTheKernelOrTheStoredBlock) {
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", kHcModels[GetParam()], 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    Boxes.AllowUnscripted();
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::string model = "model " + std::to_string(kHcModels[GetParam()]);
    instruments::TfDeviceSelectionForm* pane = browser.DeviceSelPane();
    const auto showPane = [&]() -> QWidget* {
        UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
        for (instruments::TCollapsibleSection* section :
             {pane->ChannelsBar(), pane->RecordBar(), pane->DeviceBar(), pane->HardwareBar()})
            if (section->isVisible() && section->Header()->isEnabled()) UserOpenSection(section);
        return pane;
    };
    // The pane's choices stored once as the user stores them (a list picked and picked back): the
    // experiment then holds what the pane shows, and what a hidden control changes stands out.
    showPane();
    for (QComboBox* list : pane->Hardware()->findChildren<QComboBox*>())
        if (list->isVisible() && list->isEnabled() && list->count() > 1) {
            const int was = list->currentIndex();
            UserPickRow(list, (was + 1) % list->count());
            UserPickRow(list, was);
            break;
        }
    int moved = SweepHidden(
        model + ", device pane", showPane,
        [&] { UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode); },
        [&] { return ExperimentOutcome(e); });
    int forms = 0;
    for (const editors::TTechniqueFormList::TFormDef& def : editors::TechniqueFormList().FormDefs()) {
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        if (std::getenv("LU_HIDDEN_CENSUS")) std::printf("form %s\n", def.FormClass.Name);
        if (!AddTechniqueFromTree(def.TechID) || e.TechniqueCount() != 1) continue; // not on this model
        ++forms;
        techniques::TTechnique& technique = *e.Technique(0);
        const auto show = [&]() -> QWidget* {
            UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
            return browser.RightFrame()->TechFrame()->Form();
        };
        moved += SweepHidden(
            model + ", " + def.FormClass.Name, show,
            [&] { UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode); },
            [&] { return HcTechniqueOutcome(technique); });
    }
    EXPECT_GT(forms, 20);
    RecordProperty("Moved", moved);
}

INSTANTIATE_TEST_SUITE_P(Models, HiddenConnectionControlsApp, ::testing::Values(0, 1));

} // namespace
} // namespace lu::app::test
