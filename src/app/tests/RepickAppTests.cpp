// Picking again what is already picked changes nothing, in every window the program opens: each technique
// form of the form registry, each page of the analysis window, the main window with its panes, its graph
// window's tool bar and pop-up menus, and every window an item of the menus opens. The controls and how
// they are reached are the sweep's (RepickSweep.h); what it compares is what the window shows (read before
// and after each pick) and what the program stores: the technique's parameters, the page's settings, the
// options and settings files and the experiment's records as the program writes them, the graphs' views.
// A dialog stores only when OK is pressed: OK after picking again stores what OK stores without it.
// (A click on a check box always changes it: ticks are set and set back to reach controls, not picked.)
#include "AppFixture.h"
#include "RepickSweep.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisToolSettings.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/CorrosionSimPage.h"
#include "analysis/ui/ParameterGrids.h"
#include "analysis/ui/TeeAnalysis.h"
#include "analysis/ui/VaspFitPage.h"
#include "app/ProgramSettings.h"
#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "instruments/ui/CollapsibleSection.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "simulation/ui/CVSimPage.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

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

// The bytes of a settings record.
template <class R> std::string RepickBytes(const char* name, const R& record) {
    std::string text = std::string(name) + ":";
    for (uint8_t b : record.Bytes)
        text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
    return text + "\n";
}

std::string RepickFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The counts of a sweep, in the test's output and its XML.
void RepickReport(const TRepickSweep& sweep) {
    ::testing::Test::RecordProperty("Windows", sweep.Windows);
    ::testing::Test::RecordProperty("Controls", sweep.Controls);
    ::testing::Test::RecordProperty("Picked", sweep.Picked);
    ::testing::Test::RecordProperty("Openers", sweep.Openers);
    ::testing::Test::RecordProperty("Unreached", static_cast<int>(sweep.Unreached.size()));
    std::ostringstream out;
    out << sweep.Windows << " windows, " << sweep.Controls << " choice controls, " << sweep.Picked
        << " picked again, " << sweep.Openers << " other choices set and set back; unreached:\n";
    for (const auto& [control, why] : sweep.Unreached)
        out << "  " << control << " (" << why << ")\n";
    out << "windows a choice opened, swept: " << ::testing::PrintToString(sweep.Visited) << "\n";
    if (std::getenv("REPICK_LIST"))
        for (const std::string& control : sweep.Reached)
            out << "  picked: " << control << "\n";
    std::cout << out.str();
    EXPECT_TRUE(sweep.Unexplained.empty()) << "controls no choice of the user brought into view:\n"
                                           << ::testing::PrintToString(sweep.Unexplained);
}

// The windows whose OK was checked, how many picks were checked against what OK stores, and the windows
// whose OK alone stores otherwise the second time (their stored check is left out).
struct TRepickChecks {
    std::set<std::string> Windows;
    int States = 0;
    int Picked = 0;
    std::vector<std::string> Drifting;
};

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
        return RepickFileBytes(path);
    }
    // What every graph of every graph window shows: the ranges of its axes and, per trace, its file,
    // variables, points and the cycle shown.
    std::string RepickGraphs() const {
        std::string text;
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        for (int w = 0; w < manager.Count(); ++w) {
            graphs::TTeeGraphWin* window = manager.GetWin(w);
            if (!window) continue;
            for (int slot = 1; slot <= window->GraphCount(); ++slot) {
                graphs::TTeeGraph* g = window->GetGraph(slot);
                if (!g) continue;
                text += "graph " + std::to_string(w) + "." + std::to_string(slot) + ": " +
                        RepickValue(g->DataChart2D()) + "\n";
                for (int i = 0; i < g->TraceCount(); ++i) {
                    const graphs::TChartTrace* t = g->Traces()->At(i);
                    text += "  " + t->FileRecord().FileName + " " + std::to_string(t->GetInfo().XVar) + "/" +
                            std::to_string(t->GetInfo().YVar) + " " + std::to_string(t->PointCount()) +
                            " points, shown " + std::to_string(t->GetInfo().HLightSel) + ":" +
                            std::to_string(t->GetInfo().HLightNum) + "\n";
                }
            }
        }
        return text;
    }
    struct TRepickFileSeen {
        std::filesystem::file_time_type Time;
        uintmax_t Size = 0;
        size_t Hash = 0;
    };
    std::map<std::string, TRepickFileSeen> FilesSeen;
    // What the program stores: the options and user settings file as the program writes it at its close
    // (with every analysis tool's settings), the current experiment's records and techniques, and the
    // files of the program's folders it writes while running.
    std::string RepickStored() {
        std::string text;
        const std::string path = Tmp.Root() + "repick-stored.ini";
        std::filesystem::remove(path);
        foundation::GetIniOptions()->Save(path);
        foundation::SaveUserSettings(path, Program->Settings().Sections());
        {
            foundation::TIniFileP ini(path);
            for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool)
                analysis::WriteAnalysisToolSettings(tool, ini, Program->AnalysisSession().Settings);
        }
        text += RepickFileBytes(path);
        if (experiments::TExperiment* e = Program->MainForm().Browser()->GetCurExperiment()) {
            const datafiles::TExperimentSettings& s = e->Settings();
            text += RepickBytes("cell", s.CellChar) + RepickBytes("advanced", s.AdvParams) +
                    RepickBytes("iR", s.IRComp) + RepickBytes("record", s.RecordOptions) +
                    RepickBytes("instrument", s.Instrument) + RepickBytes("device", s.ExtDevice);
            for (int i = 0; i < e->TechniqueCount(); ++i)
                text += "technique " + std::to_string(i) + ": " + RepickParams(*e->Techniques().GetItem(i)) +
                        "\n";
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Tmp.Root())) {
            const std::string name = entry.path().string();
            if (!entry.is_regular_file() || name == path) continue;
            // A file is read again only when it was written since (its time or size changed).
            TRepickFileSeen& seen = FilesSeen[name];
            const auto time = entry.last_write_time();
            const auto size = entry.file_size();
            if (seen.Time != time || seen.Size != size) {
                seen = {time, size, std::hash<std::string>{}(RepickFileBytes(name))};
            }
            text += name + ": " + std::to_string(seen.Hash) + "\n";
        }
        return text;
    }
    // A file of time, Ewe, I and three cycles, shown in the main window's graph beside the technique of the
    // current experiment, "Show :" offering its cycles; the graph's window.
    graphs::TTeeGraphWin* ShowCycleFile() {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/repick.kxr",
                      graphs::test::DataFileBytes({4, 6, 11, 24}, 60, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : var == 24 ? i / 20 : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "repick.kxr", 4, 6);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        if (!window || !window->GetActiveGraph()) return nullptr;
        window->GetActiveGraph()->MouseOverGraphTest = [] {
            return true;
        }; // offscreen windows are never active
        return window;
    }
    // What a dialog's OK may store: the program's stored state and every graph's view.
    std::string RepickWorld() { return RepickStored() + RepickGraphs(); }
    // Qt's own dialogs (files, printer, page, colour, font), which the program only opens.
    static bool RepickQtsOwn(const std::string& window) {
        return window == "QFileDialog" || window == "QPageSetupDialog" || window == "QPrintDialog" ||
               window == "QColorDialog" || window == "QFontDialog";
    }
    // Does what opens a window (a menu item triggered, a button clicked); `act` runs on the modal window it
    // opens above `below` (the window the action is in, if any), once, and must close it. The class of the
    // window, empty when none showed modal; Qt's own dialogs are cancelled.
    static std::string RepickSession(const std::function<void()>& open,
                                     const std::function<void(QWidget&)>& act, QWidget* below = nullptr) {
        std::string shown;
        bool busy = false;
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (busy || !modal || modal == below || !shown.empty()) return;
            busy = true;
            shown = modal->metaObject()->className();
            if (RepickQtsOwn(shown))
                qobject_cast<QDialog*>(modal)->reject();
            else
                act(*modal);
            if (modal->isVisible()) RepickClose(*modal, false);
            busy = false;
        });
        watcher.start();
        open();
        QApplication::processEvents();
        return shown;
    }
    // The window closed with its OK when `ok` and it has one, else as Cancel (or its close box) closes it.
    static void RepickClose(QWidget& window, bool ok) {
        if (ok)
            for (QPushButton* button : window.findChildren<QPushButton*>())
                if (button->window() == &window && button->isVisible() && button->isEnabled() &&
                    button->text().remove('&').compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
                    UserClick(button);
                    QApplication::processEvents();
                    if (!window.isVisible()) return;
                }
        if (auto* dialog = qobject_cast<QDialog*>(&window))
            dialog->reject();
        else
            window.close();
        QApplication::processEvents();
    }
    // A window that `open` opens (a menu item, a button of another window), swept: its choice controls
    // picked again with what it shows compared (and what the program stores, which a dialog leaves alone
    // until OK); then, for the window as it opens and for each chain of choices that brought controls into
    // view, what OK stores after picking again every choice control compared with what OK stores without:
    // OK pressed twice without a pick (the second time must store what the first did), then once after the
    // picks; the choices are set back afterwards. `stored` reads what OK stores into. The buttons of the
    // window that open another ("...") are followed one level down.
    void RepickWindow(const std::function<void()>& open, QWidget* below, const std::string& where,
                      const std::function<std::string()>& stored, TRepickSweep& sweep, TRepickChecks& checks,
                      const std::map<std::string, std::string>& leftOut, int nesting = 0) {
        std::vector<std::vector<std::pair<TRepickChoice, TRepickChoice>>> revealing;
        const std::vector<QWidget*> before = [] {
            std::vector<QWidget*> shown;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) shown.push_back(w);
            return shown;
        }();
        const std::string shown = RepickSession(
            open,
            [&](QWidget& window) {
                TRepickTarget target;
                target.Root = &window;
                target.Where = where;
                target.Stored = stored;
                target.Revealing = &revealing;
                target.LeftOut = leftOut;
                RepickSweepWindow(target, Boxes, sweep);
                if (nesting == 0) RepickWindowsBelow(window, where, sweep, checks, nesting + 1);
                RepickClose(window, false);
            },
            below);
        // A window shown beside the others (not modal): swept as it is, then closed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || std::find(before.begin(), before.end(), w) != before.end()) continue;
            if (w != analysis::AnalysisWindow()) { // its pages are swept on their own
                TRepickTarget target;
                target.Root = w;
                target.Where = where;
                target.Stored = stored;
                target.LeftOut = leftOut;
                RepickSweepWindow(target, Boxes, sweep);
            }
            w->close();
            QApplication::processEvents();
        }
        if (shown.empty() || RepickQtsOwn(shown)) return;
        checks.Windows.insert(where + ": " + shown);
        revealing.insert(revealing.begin(), {}); // the window as it opens
        for (const auto& state : revealing) {
            std::string name = where;
            for (const auto& choice : state)
                name += " with " + choice.first.Text();
            const auto ok = [&](bool pick) {
                RepickSession(
                    open,
                    [&](QWidget& window) {
                        for (const auto& choice : state)
                            RepickSet(&window, choice.first);
                        if (pick) {
                            TRepickTarget target;
                            target.Root = &window;
                            target.Where = name;
                            target.Depth = 0;
                            target.LeftOut = leftOut;
                            TRepickSweep picks;
                            RepickSweepWindow(target, Boxes, picks);
                            checks.Picked += picks.Picked;
                        }
                        RepickClose(window, true);
                    },
                    below);
                return stored();
            };
            const std::string first = ok(false);
            const std::string second = ok(false);
            ++checks.States;
            if (first != second) {
                checks.Drifting.push_back(name + "\n" + RepickLineDifferences(first, second));
            } else if (const std::string picked = ok(true); picked != second) {
                sweep.Faults.push_back(name + ": OK after picking again stores otherwise\n" +
                                       RepickLineDifferences(second, picked));
            }
            if (!state.empty())
                RepickSession(
                    open,
                    [&](QWidget& window) {
                        for (auto it = state.rbegin(); it != state.rend(); ++it)
                            RepickSet(&window, it->second);
                        RepickClose(window, true);
                    },
                    below);
        }
    }
    // The windows the buttons of a window open ("..." buttons, each clicked as a user does), swept as above
    // while the window stays open: what their OK stores is what the window then shows, and what the program
    // stores.
    void RepickWindowsBelow(QWidget& window, const std::string& where, TRepickSweep& sweep,
                            TRepickChecks& checks, int nesting) {
        std::vector<std::string> buttons;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (b->window() == window.window() && b->text().endsWith(QStringLiteral("...")) &&
                std::find(buttons.begin(), buttons.end(), RepickPath(b, &window)) == buttons.end())
                buttons.push_back(RepickPath(b, &window));
        for (const std::string& path : buttons) {
            auto* button = qobject_cast<QAbstractButton*>(RepickFind(&window, path));
            if (!button || !RepickReach(button, &window)) continue;
            const std::string name = where + " > " + button->text().toStdString();
            RepickWindow(
                [&window, path] {
                    if (auto* b = qobject_cast<QAbstractButton*>(RepickFind(&window, path));
                        b && RepickReach(b, &window))
                        UserClick(b);
                },
                window.window(), name,
                [this, &window] {
                    std::string text;
                    for (const auto& [control, value] : RepickShow(&window))
                        text += control + " = " + value + "\n";
                    return text + RepickWorld();
                },
                sweep, checks, {}, nesting);
        }
    }
    void SweepAnalysisPages(int first, int end, bool withResults);
    void SweepTechniqueForms(size_t part, size_t parts, bool everyChoiceMoved);
    // The active graph of the window zoomed in with steps of the wheel over its middle.
    static void RepickZoomIn(graphs::TTeeGraphWin& window, int steps = 3) {
        if (!window.GetActiveGraph()) return;
        window.GetActiveGraph()->MouseOverGraphTest = [] {
            return true;
        }; // offscreen windows are never active
        QCustomPlot* chart = window.GetActiveGraph()->DataChart2D();
        const QPoint centre = chart->axisRect()->rect().center();
        for (int step = 0; step < steps; ++step) {
            QWheelEvent wheel(QPointF(centre), chart->mapToGlobal(QPointF(centre)), {}, {0, 120},
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(chart, &wheel);
        }
        QApplication::processEvents();
    }
};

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
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/repick.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "repick.kxr", 4, 6);
    OfferEveryTool();
    Boxes.AllowUnscripted();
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
        target.Depth = 0;
        target.VisitWindows = false;
        size_t faults = sweep.Faults.size();
        target.Prepare = [&] {
            if (sweep.Faults.size() == faults) return;
            faults = sweep.Faults.size();
            result();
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
    TRepickTarget target;
    target.Root = &form;
    target.Where = "main window";
    target.Depth = 3;
    target.Stored = [&] { return RepickStored(); };
    // The main window's second: its periodic updates (it follows the runs and the tree's node; the strip
    // shows what the instrument reports and takes its electrode connection into the experiment).
    auto* runState = form.findChild<QTimer*>(QStringLiteral("TimerRunState"));
    ASSERT_NE(runState, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(runState, "timeout", Qt::DirectConnection));
    target.Settle = [&form] {
        for (QTimer* timer : form.findChildren<QTimer*>())
            if (timer->isActive() && timer->interval() >= 100)
                QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        QApplication::processEvents();
    };
    target.Elsewhere = [](QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (dynamic_cast<editors::TTechniqueForm*>(p)) return true;
        return false;
    };
    // Every pick finds the graph zoomed in one step further by the user.
    target.Prepare = [window] { RepickZoomIn(*window, 1); };
    // The strip shows what the instrument measures, read again as its channel is shown.
    for (const char* live :
         {"lblConnection", "lblCurrent", "lblCurrentOverflow", "lblEce", "lblErange", "lblEwe",
          "lblEweOverflow", "lblFreq", "lblIrange", "lblPad", "lblRcomp", "lblTime"})
        target.Live[live] = "the strip's values follow the instrument";
    target.Effects["cmbVirtual"] = {
        {"rbOffline", "rbOnline", "rbCustomIP"},
        "choosing a virtual model chooses \"Off-line (virtual potensiostat) :\", as a "
        "click in the address edit chooses \"Custom IP address :\""};
    RepickZoomIn(*window);
    RepickSweepWindow(target, Boxes, sweep);
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    // The main window follows the new connection on its next second (the strip lists the channels, the
    // experiment takes the pane's hardware choices): the sweep starts from there.
    auto* channel = Find<QComboBox>(&form, "cmbChannel");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return channel->count() == 2; }, 10000));
    // What the program stores holds over one of the main window's seconds (the instrument's first reports
    // have reached the panes).
    for (int second = 0;; ++second) {
        ASSERT_LT(second, 10) << "the stored state kept changing";
        const std::string before = RepickStored();
        QSignalSpy tick(runState, &QTimer::timeout);
        ASSERT_TRUE(tick.wait(5000));
        QApplication::processEvents();
        if (RepickStored() == before) break;
    }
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

// The controls of a menu's window that no choice of the user shows in a fresh program, and why.
std::map<std::string, std::string> RepickMenuLeftOut(const std::string& item) {
    std::map<std::string, std::string> out = {
        {"rbtnGraphStyles", "offered once a graph style was saved (a fresh program has none)"},
        {"cmboGraphType", "lists the saved graph styles (a fresh program has none)"},
    };
    if (item == "&Graph Properties...") {
        out["pnlTest"] = "the test page's button is kept hidden";
        out["cmbo_unit_ABS"] = "the absorbance unit is kept hidden, with its tick";
    }
    if (item == "3D...") out["cbGraph"] = "the file selection for the 3D view offers no representation";
    return out;
}

// Every window an item of the main window's menus and of its graph's pop-up menus opens ("..." items), on a
// file shown in the graph. The analysis window's pages are swept on their own above.
TEST_F(RepickApp, PickingAgainTheShownChoiceOfAnyMenuWindowChangesNothingAndOkStoresTheSame) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ASSERT_NE(ShowCycleFile(), nullptr);
    Boxes.AllowUnscripted();
    // The menus opened as a user opens them fill their items ("Selector..." of the Plot menu among them).
    for (QMenu* menu : form.findChildren<QMenu*>())
        emit menu->aboutToShow();
    std::vector<QPointer<QAction>> items;
    for (QAction* item : form.findChildren<QAction*>())
        if (item->text().endsWith("...") && !item->menu() &&
            std::find(items.begin(), items.end(), item) == items.end())
            items.emplace_back(item);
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

} // namespace
} // namespace lu::app::test
