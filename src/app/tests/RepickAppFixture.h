#pragma once
// The fixture of the re-pick sweeps through the assembled program: what the program stores (the options and
// settings files, the experiment's records, the files it writes), what every graph shows, and the windows a
// menu item or a button opens swept with what their OK stores.
#include "AppFixture.h"
#include "RepickSweep.h"
#include "ScriptedInputQueries.h"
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
#include "editors/ui/TimeEditCombo.h"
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
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "simulation/ui/CVSimPage.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {

// A technique's parameter values, step after step.
inline std::string RepickParams(const techniques::TTechnique& technique) {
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

inline std::string RepickFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The counts of a sweep, in the test's output and its XML.
inline void RepickReport(const TRepickSweep& sweep) {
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

// The controls of a menu's window (or of a window its buttons open) that no choice of the user shows.
inline std::map<std::string, std::string> RepickMenuLeftOut(const std::string& item);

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
    // Two graph styles saved as a user saves them (Graph Properties, "+" twice, a name typed each time, OK):
    // the windows that list the saved styles offer them, and the choice of them, from then on.
    void RepickSaveGraphStyles(graphs::TTeeGraphWin& window) {
        lu::test::TScriptedInputQueries queries;
        queries.Type("Repick one");
        queries.Type("Repick two");
        RunModal<graphs::TGraphPropertiesWin>(
            window.GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuGraphProperties"),
            [](graphs::TGraphPropertiesWin& w) {
                for (int k = 0; k < 2; ++k)
                    UserClick(Find<QToolButton>(&w, "btnAddGraphType"));
                UserClick(Find<QPushButton>(&w, "bOK"));
            });
        EXPECT_EQ(graphs::GraphSetupList().Count(), 2);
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
        for (const QPointer<QWidget>& w : lu::test::TopLevelWindows()) {
            if (!w || !w->isVisible() || std::find(before.begin(), before.end(), w.data()) != before.end())
                continue;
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
                sweep, checks, RepickMenuLeftOut(name), nesting);
        }
    }
    // The main window as the sweeps take it: everything but the technique forms (swept on their own), what
    // the program stores compared, the graph of `window` zoomed in one step further before each pick, the
    // main window's periodic work run before the state is read (it follows the runs and the tree's node; the
    // strip shows what the instrument reports and takes its electrode connection into the experiment).
    TRepickTarget MainWindowTarget(experiments::TfMainForm& form, graphs::TTeeGraphWin& window) {
        TRepickTarget target;
        target.Root = &form;
        target.Where = "main window";
        target.Stored = [this] { return RepickStored(); };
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
        target.Prepare = [&window] { RepickZoomIn(window, 1); };
        // The strip shows what the instrument measures, read again as its channel is shown.
        for (const char* live :
             {"lblConnection", "lblCurrent", "lblCurrentOverflow", "lblEce", "lblErange", "lblEwe",
              "lblEweOverflow", "lblFreq", "lblIrange", "lblPad", "lblRcomp", "lblTime"})
            target.Live[live] = "the strip's values follow the instrument";
        target.Effects["cmbVirtual"] = {
            {"rbOffline", "rbOnline", "rbCustomIP"},
            "choosing a virtual model chooses \"Off-line (virtual potensiostat) :\", as a "
            "click in the address edit chooses \"Custom IP address :\""};
        return target;
    }
    // Waits until what the program stores holds over one of the main window's seconds (an instrument's first
    // reports have reached the panes, a run's last points its file).
    void WaitUntilStoredHolds(experiments::TfMainForm& form) {
        auto* runState = form.findChild<QTimer*>(QStringLiteral("TimerRunState"));
        ASSERT_NE(runState, nullptr);
        for (int second = 0;; ++second) {
            ASSERT_LT(second, 10) << "the stored state kept changing";
            const std::string before = RepickStored();
            QSignalSpy tick(runState, &QTimer::timeout);
            ASSERT_TRUE(tick.wait(5000));
            QApplication::processEvents();
            if (RepickStored() == before) break;
        }
    }
    // An OCV of five seconds, the only technique of the current experiment, run to its end into `file` on
    // the connected instrument: its points shown in the active graph window and what the program stores
    // settled.
    void RecordAFiveSecondOcv(experiments::TfMainForm& form, const std::string& file) {
        experiments::TBrowser& browser = *form.Browser();
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::OCV));
        editors::TTechniqueForm* ocv = ShowTechniqueForm(0);
        ASSERT_NE(ocv, nullptr);
        auto* duration = Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration");
        ASSERT_NE(duration, nullptr);
        lu::test::TypeDuration(*duration, "sec", "5");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(RunToItsEnd(*browser.GetCurExperiment(), file).size(), 1u);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->GetActiveGraph(), nullptr);
        ASSERT_GT(window->GetActiveGraph()->TraceCount(), 0) << "the graph shows the run";
        ASSERT_TRUE(lu::test::PumpUntil(
            [&] { return window->GetActiveGraph()->Traces()->At(0)->PointCount() > 0; }, 10000))
            << "the graph shows the run's points";
        WaitUntilStoredHolds(form);
    }
    // The items of the main window's menus and of its graph's pop-up menus that open a window ("..."), each
    // once; the menus opened first as a user opens them fill their items ("Selector..." of the Plot menu).
    static std::vector<QPointer<QAction>> MenuWindowItems(experiments::TfMainForm& form) {
        for (QMenu* menu : form.findChildren<QMenu*>())
            emit menu->aboutToShow();
        std::vector<QPointer<QAction>> items;
        for (QAction* item : form.findChildren<QAction*>())
            if (item->text().endsWith("...") && !item->menu() &&
                std::find(items.begin(), items.end(), item) == items.end())
                items.emplace_back(item);
        return items;
    }
    // The program started with a line of sixty points (Ewe against time) shown in the main window's graph
    // and every analysis tool offered, boxes answered as the program would go on.
    void StartOnALine() {
        Start();
        ShowMainWindow();
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/repick.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "repick.kxr", 4, 6);
        OfferEveryTool();
        Boxes.AllowUnscripted();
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

// The controls of a menu's window that no choice of the user shows, and why (the saved graph styles are
// offered: the sweeps save two first).
inline std::map<std::string, std::string> RepickMenuLeftOut(const std::string& item) {
    std::map<std::string, std::string> out;
    if (item == "&Graph Properties..." || item == "Representations... > Edit...") {
        out["pnlTest"] = "the test page's button is kept hidden";
        out["cmbo_unit_ABS"] = "the absorbance unit is kept hidden, with its tick";
    }
    if (item == "Representations... > Edit...")
        for (const char* choice : {"rbtnGraphStyles", "rbtnProperties"})
            out[choice] = "shown over a graph only: the window edits the styles of the list";
    if (item == "3D...")
        out["cbGraph"] =
            "hidden in the 3D view, which shows one file with its Y and Z chosen (no representation)";
    return out;
}

} // namespace lu::app::test
