// Picking again what a window shows changes nothing once the window holds a result and every other choice of
// it is off its first value: a pick that throws the result away, or that puts another choice back to its
// default, changes nothing in a fresh window and shows only here. The main window after a run (each node of
// its experiment tree shown in turn), its graph window with a fit line drawn, and every window an item of the
// menus opens with a file and a fit line in the graph, then on each kind of file that changes what those
// windows enable. One program start a state; the sweep is RepickSweep's.
#include "RepickAppFixture.h"

#include <QAbstractItemView>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <numbers>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/LoopIndexes.h"

namespace lu::app::test {

class RepickStatesApp : public RepickApp {
protected:
    // A line fitted by Analysis > "Linear Fit..." to the points of the middle of the active graph, marked
    // with a rubber band: the line and the analysis cursors show. The analysis window, left open.
    analysis::TTeeAnalysisFrm* FitALine(graphs::TTeeGraphWin& window) {
        graphs::TTeeGraph* g = window.GetActiveGraph();
        const QCPRange x = g->DataChart2D()->xAxis->range();
        UserMarksBand(g, &window, x.lower + x.size() / 4, x.upper - x.size() / 4);
        g->PopupMnu2D()->findChild<QAction*>("mnuLinearFit")->trigger();
        analysis::TTeeAnalysisFrm* fit = analysis::AnalysisWindow();
        if (fit) UserClick(fit->btCalculate);
        EXPECT_TRUE(g->CursorsActive()) << ::testing::PrintToString(Boxes.Texts());
        return fit;
    }
    void SweepMenuWindowsMoved(size_t part, size_t parts);
    // The counts of a state's sweep, in the test's output and its XML; the sweep must have found nothing.
    static void ReportMoved(const TRepickSweep& sweep, int states, int moved) {
        ::testing::Test::RecordProperty("States", states);
        ::testing::Test::RecordProperty("Moved", moved);
        ::testing::Test::RecordProperty("Picked", sweep.Picked);
        std::cout << sweep.Windows << " windows, " << states << " states, " << moved << " choices moved, "
                  << sweep.Reached.size() << " choice controls picked again (" << sweep.Picked
                  << " picks); not reached:\n";
        for (const auto& [control, why] : sweep.Unreached)
            std::cout << "  " << control << " (" << why << ")\n";
        EXPECT_GT(moved, 0);
        EXPECT_GT(sweep.Picked, states);
        EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                          << ::testing::PrintToString(sweep.Faults);
    }
};

// The main window in debug mode after an OCV ran to its end, its points in the graph: each node of the
// experiment tree shown in turn (the panes it shows: experiment, device, cell, technique list), every choice
// of the window but the tree's moved off what it shows, then each choice picked again. The graph keeps the
// run's points, the run's file and the stored settings stay as they are.
TEST_F(RepickStatesApp,
       PickingAgainTheShownChoiceOfTheMainWindowAfterARunWithEveryChoiceMovedChangesNothing) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    // Before the connection, the device pane's choices moved off what they show as a user moves them: those
    // the connection greys (the kind of address, the virtual model, the list of instruments) keep what the
    // user chose while connected, where a pick that sets one of them back shows.
    int movedBefore = 0;
    {
        graphs::TTeeGraphWin* shown = graphs::GraphWinManager().GetActiveWin();
        ASSERT_NE(shown, nullptr);
        UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
        for (QWidget* w : browser.DeviceSelPane()->findChildren<QWidget*>())
            if (auto* section = dynamic_cast<instruments::TCollapsibleSection*>(w)) UserOpenSection(section);
        TRepickTarget pane = MainWindowTarget(form, *shown);
        pane.Root = browser.DeviceSelPane();
        pane.Where = "device pane before the connection";
        // The sections stay open (a header folds its section away).
        const auto formsElsewhere = pane.Elsewhere;
        pane.Elsewhere = [formsElsewhere](QWidget* w) {
            return formsElsewhere(w) || w->objectName().endsWith(QStringLiteral("Header"));
        };
        movedBefore = RepickMoveEveryChoice(pane);
    }
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    // The choices the connection greys, as the user left them: no choice moved or picked again while
    // connected may set them back.
    QWidget* devicePane = browser.DeviceSelPane();
    const auto greyedChoices = [devicePane] {
        TRepickShown kept;
        for (QWidget* w : RepickChoices(devicePane))
            if (!w->isEnabled()) kept[RepickPath(w, devicePane)] = RepickValue(w);
        return kept;
    };
    const TRepickShown greyed = greyedChoices();
    ASSERT_GE(greyed.size(), 4u) << ::testing::PrintToString(greyed);
    RecordAFiveSecondOcv(form, "run.kxr");
    ASSERT_FALSE(HasFatalFailure());
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    Boxes.AllowUnscripted();
    RepickZoomIn(*window);

    TRepickSweep sweep;
    // The tree is neither moved nor set by the sweep: each of its nodes is shown in turn, then picked again.
    QTreeWidget* tree = browser.Tree();
    TRepickTarget target = MainWindowTarget(form, *window);
    const auto formsElsewhere = target.Elsewhere;
    target.Elsewhere = [&](QWidget* w) { return formsElsewhere(w) || w == tree || tree->isAncestorOf(w); };
    target.Depth = 1;
    target.VisitWindows = false;
    std::set<std::string> movedKeys;
    target.Moved = &movedKeys;
    TRepickTarget node = MainWindowTarget(form, *window);
    node.Elsewhere = [tree](QWidget* w) { return w != tree; };
    node.Depth = 0;
    target.Where = node.Where = "main window after a run with every choice moved";
    std::vector<std::vector<int>> nodes; // each node by its rows from the top
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        std::vector<int> rows;
        for (QTreeWidgetItem* i = *it; i; i = i->parent())
            rows.insert(rows.begin(),
                        i->parent() ? i->parent()->indexOfChild(i) : tree->indexOfTopLevelItem(i));
        nodes.push_back(rows);
    }
    ASSERT_GE(nodes.size(), 4u);
    int states = 0, moved = 0;
    for (const std::vector<int>& rows : nodes) {
        QTreeWidgetItem* item = rows.empty() ? nullptr : tree->topLevelItem(rows.front());
        for (size_t r = 1; item && r < rows.size(); ++r)
            item = item->child(rows[r]);
        if (!item || item->isHidden() || !(item->flags() & Qt::ItemIsEnabled)) continue;
        UserClickTreeItem(tree, item);
        QApplication::processEvents();
        // The folded sections of the pane opened with a click on their headers (the class has no meta-object
        // of its own: taken by its type, not by qobject_cast).
        for (QWidget* w : form.findChildren<QWidget*>())
            if (auto* section = dynamic_cast<instruments::TCollapsibleSection*>(w);
                section && section->Header()->isVisible() && section->Header()->isEnabled())
                UserOpenSection(section);
        moved += RepickMoveEveryChoice(target, &movedKeys);
        RepickSweepWindow(target, Boxes, sweep);
        RepickSweepWindow(node, Boxes, sweep);
        ++states;
        if (const std::string changed = RepickDifferences(greyed, greyedChoices()); !changed.empty()) {
            sweep.Faults.push_back(target.Where + ", node \"" + item->text(0).toStdString() +
                                   "\": a choice the connection greys changed:\n" + changed);
            break;
        }
    }
    EXPECT_GT(window->GetActiveGraph()->TraceCount(), 0) << "the graph still shows the run";
    ReportMoved(sweep, states, moved + sweep.Moved + movedBefore);
    EXPECT_GE(movedBefore, 2);
    browser.GetCurExperiment()->CloseConnection();
}

// The graph window on a file of three cycles with a line fitted to its marked points: every choice of its
// tool bar and every group of choices of its menus moved off what it shows, the line fitted again, then each
// choice and each ticked menu item picked again. The fit line, the cursors, the view and the stored files
// stay; a pick that threw the line away is recorded and the line fitted again before the next pick.
TEST_F(RepickStatesApp, PickingAgainTheShownChoiceOfTheGraphWindowWithAFitAndEveryChoiceMovedChangesNothing) {
    Start();
    ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowCycleFile();
    ASSERT_NE(window, nullptr);
    Boxes.AllowUnscripted();
    const TZoneChoiceAnswer zones;
    ASSERT_NE(FitALine(*window), nullptr);
    TRepickSweep sweep;
    TRepickTarget target;
    target.Root = window;
    target.Where = "graph window with a fit line and every choice moved";
    target.Depth = 1;
    target.VisitWindows = false;
    target.Stored = [this] { return RepickWorld(); };
    std::set<std::string> movedKeys;
    target.Moved = &movedKeys;
    const auto fitAgain = [] {
        analysis::TTeeAnalysisFrm* fit = analysis::AnalysisWindow();
        if (fit && fit->isVisible() && fit->btCalculate->isEnabled()) UserClick(fit->btCalculate);
        QApplication::processEvents();
    };
    size_t faults = 0;
    target.Prepare = [&] {
        RepickZoomIn(*window, 1);
        if (sweep.Faults.size() == faults) return;
        faults = sweep.Faults.size();
        fitAgain();
    };
    // Every choice moved, then the line fitted anew on the representation now shown (the band marked again
    // leaves the mouse in its scroll mode).
    int moved = RepickMoveEveryMenuChoice(target); // the menus first: their Plot items set the representation
    moved += RepickMoveEveryChoice(target, &movedKeys);
    ASSERT_NE(FitALine(*window), nullptr);
    RepickZoomIn(*window);
    RepickSweepWindow(target, Boxes, sweep);
    target.Where = "graph window's menus with a fit line and every choice moved";
    RepickSweepMenus(target, Boxes, sweep);
    ReportMoved(sweep, 2, moved + sweep.Moved);
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
}

// Every window an item of the menus opens (the main window's and the graph's pop-up menus), on a file of
// three cycles with a fitted line in the graph and two graph styles saved: each opened, every choice it
// shows moved off its value, each choice picked again (what it shows compared), OK. Opened again, OK alone
// must store what it stored; opened once more, every choice picked again and OK must store the same again.
// The items of that part of the list.
void RepickStatesApp::SweepMenuWindowsMoved(size_t part, size_t parts) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowCycleFile();
    ASSERT_NE(window, nullptr);
    RepickSaveGraphStyles(*window);
    Boxes.AllowUnscripted();
    {
        const TZoneChoiceAnswer zones;
        analysis::TTeeAnalysisFrm* fit = FitALine(*window);
        ASSERT_NE(fit, nullptr);
        fit->close();
        QApplication::processEvents();
    }
    const std::vector<QPointer<QAction>> items = MenuWindowItems(form);
    TRepickSweep sweep;
    std::set<std::string> opened;
    int states = 0, moved = 0;
    std::set<std::string> movedKeys;
    const size_t first = items.size() * part / parts, end = items.size() * (part + 1) / parts;
    for (size_t i = first; i < end; ++i) {
        const QPointer<QAction>& item = items[i];
        if (!item || !item->isEnabled()) continue;
        const std::string name = item->text().toStdString();
        const std::string where = name + " with every choice moved";
        const auto targetOf = [&](QWidget& w) {
            TRepickTarget target;
            target.Root = &w;
            target.Where = where;
            target.Depth = 1;
            target.VisitWindows = false;
            target.Moved = &movedKeys;
            target.LeftOut = RepickMenuLeftOut(name);
            target.Stored = [this] { return RepickWorld(); };
            return target;
        };
        // Opens the window; moves its choices and picks each again as asked, then OK. The class of the
        // window, empty when none showed modal (a window shown beside the others is swept and closed).
        const auto session = [&](bool move, bool pick) {
            std::vector<QWidget*> before;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) before.push_back(w);
            const auto act = [&](QWidget& w) {
                movedKeys.clear();
                TRepickTarget target = targetOf(w);
                if (!move) { // the picks alone, from what the window shows as it opens
                    target.Moved = nullptr;
                    target.Depth = 0;
                }
                if (move) moved += RepickMoveEveryChoice(target, &movedKeys);
                if (pick) RepickSweepWindow(target, Boxes, sweep);
            };
            const std::string shown = RepickSession(
                [item] {
                    if (item) item->trigger();
                },
                [&](QWidget& w) {
                    act(w);
                    RepickClose(w, true);
                });
            for (const QPointer<QWidget>& w : lu::test::TopLevelWindows())
                if (w && w->isVisible() &&
                    std::find(before.begin(), before.end(), w.data()) == before.end()) {
                    if (w != analysis::AnalysisWindow()) act(*w);
                    w->close();
                    QApplication::processEvents();
                }
            return shown;
        };
        const int windows = sweep.Windows;
        const std::string shown = session(true, true);
        if (sweep.Windows > windows) {
            opened.insert(name);
            ++states;
        }
        if (shown.empty() || RepickQtsOwn(shown)) continue;
        session(false, false);
        const std::string stored = RepickWorld();
        session(false, false);
        const std::string again = RepickWorld();
        if (stored != again) {
            sweep.Faults.push_back(name + ": OK alone stores otherwise the second time\n" +
                                   RepickLineDifferences(stored, again));
            continue;
        }
        session(false, true);
        if (const std::string picked = RepickWorld(); picked != again)
            sweep.Faults.push_back(where + ": OK after picking again stores otherwise\n" +
                                   RepickLineDifferences(again, picked));
    }
    EXPECT_FALSE(opened.empty());
    std::cout << opened.size() << " menu items opened windows: " << ::testing::PrintToString(opened) << "\n";
    ReportMoved(sweep, states, moved + sweep.Moved);
}

TEST_F(RepickStatesApp, PickingAgainTheShownChoiceOfTheFirstMenuWindowsWithEveryChoiceMovedChangesNothing) {
    SweepMenuWindowsMoved(0, 2);
}

TEST_F(RepickStatesApp, PickingAgainTheShownChoiceOfTheLastMenuWindowsWithEveryChoiceMovedChangesNothing) {
    SweepMenuWindowsMoved(1, 2);
}

// Every window an item of the menus opens, on each kind of file that changes what such a window offers: a
// file of three cycles (the file the other sweeps of the menus' windows open on), a plain one, one of three
// loops and an impedance spectrum, each shown alone in the graph. Each window is taken as it opens and with
// each of the first rows of each of its lists of items clicked in turn (the files of an export, whose loops
// or cycles show once one is clicked); a state is swept once what it enables (its choice controls in reach
// and the entries each list offers) differs from what it enabled on every file before, so a list that only
// some files enable is picked again where those files enable it.
TEST_F(RepickStatesApp, PickingAgainTheShownChoiceOfTheMenuWindowsOfEachKindOfFileChangesNothing) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ASSERT_NE(ShowCycleFile(), nullptr);
    Boxes.AllowUnscripted();
    const std::string data = Tmp.Root() + "data/";
    const auto write = [&](const std::string& name, int16_t expCode, const std::vector<int>& vars,
                           const std::function<double(int, int)>& value) {
        Tmp.WriteFile("data/" + name, graphs::test::DataFileBytes(vars, 60, expCode, value));
        return data + name;
    };
    const auto line = [](int var, int i) { return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i; };
    write("repick-plain.kxr", 6, {4, 6, 11}, line);
    ASSERT_TRUE(
        datafiles::AppendLoopModule(write("repick-loops.kxr", 6, {4, 6, 11}, line), {0, 20, 40, 60}, false));
    // Frequencies down from 100 kHz, Re(Z) and -Im(Z) of a resistance beside a capacitance.
    write("repick-spectrum.kxr", 29, {4, 32, 37, 38, 6, 11}, [](int var, int i) {
        const double f = 1e5 / std::pow(1.3, i), w = 2 * std::numbers::pi * f * 1e-5,
                     r = 100 / (1 + w * w * 1e4);
        return var == 4 ? i : var == 32 ? f : var == 37 ? 10 + r : var == 38 ? r * w * 100 : 1e-3 * i;
    });
    struct TKind {
        const char* Name;
        const char* File; // empty: the file of cycles already shown
        int X, Y;
    };
    const std::vector<TKind> kinds = {{"cycles", "", 4, 6},
                                      {"plain", "repick-plain.kxr", 4, 6},
                                      {"loops", "repick-loops.kxr", 4, 6},
                                      {"impedance spectrum", "repick-spectrum.kxr", 37, 38}};
    // What a window enables: each choice control in reach, with the entries each list offers enabled.
    const auto inReach = [](QWidget& window) {
        std::string text;
        for (QWidget* w : RepickChoices(&window)) {
            if (!RepickInReach(w, &window)) continue;
            text += RepickPath(w, &window);
            if (auto* combo = qobject_cast<QComboBox*>(w))
                for (int r = 0; r < combo->count(); ++r) {
                    const auto* model = combo->model();
                    if (model->flags(model->index(r, combo->modelColumn(), combo->rootModelIndex())) &
                        Qt::ItemIsEnabled)
                        text += " | " + combo->itemText(r).toStdString();
                }
            text += "\n";
        }
        return text;
    };
    // The lists of items of a window in reach (the files of an export, whose loops or cycles show once one
    // is clicked), by their paths.
    const auto itemLists = [](QWidget& window) {
        std::vector<std::string> paths;
        for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>())
            if (view->window() == &window && view->model() &&
                view->selectionMode() != QAbstractItemView::NoSelection && RepickInReach(view, &window))
                paths.push_back(RepickPath(view, &window));
        return paths;
    };
    // The item of a row of such a list clicked as a user clicks it.
    const auto clickRow = [](QWidget& window, const std::string& path, int row) {
        if (auto* view = qobject_cast<QAbstractItemView*>(RepickFind(&window, path)))
            UserClickItem(view, view->model()->index(row, 0, view->rootIndex()));
    };
    // The states of a window: as it opens (no row), then with each of the first rows of each list of items
    // clicked in turn; what each enables.
    struct TState {
        std::string List;
        int Row = -1;
        std::string Offers;
    };
    const auto statesOf = [&](QWidget& window) {
        std::vector<TState> states = {{"", -1, inReach(window)}};
        for (const std::string& path : itemLists(window)) {
            auto* view = qobject_cast<QAbstractItemView*>(RepickFind(&window, path));
            for (int row = 0; view && row < std::min(view->model()->rowCount(view->rootIndex()), 3); ++row) {
                clickRow(window, path, row);
                states.push_back({path, row, inReach(window)});
            }
        }
        return states;
    };
    TRepickSweep sweep;
    TRepickChecks checks;
    std::map<std::string, std::set<std::string>> seen; // by item, what its window enabled in each state
    std::vector<std::string> swept;
    for (const TKind& kind : kinds) {
        if (*kind.File) {
            ShowFileWithAxes(data, kind.File, kind.X, kind.Y);
            graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
            ASSERT_NE(graph, nullptr);
            ASSERT_EQ(graph->TraceCount(), 1) << kind.Name;
            EXPECT_EQ(graph->Traces()->At(0)->DataFileName(), data + kind.File);
            graph->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
        }
        for (const QPointer<QAction>& item : MenuWindowItems(form)) {
            if (!item || !item->isEnabled()) continue;
            const std::string name = item->text().toStdString();
            const std::string key = item->objectName().toStdString() + " " + name;
            std::vector<TState> states;
            std::vector<QWidget*> before;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) before.push_back(w);
            const std::string shown = RepickSession([item] { item->trigger(); },
                                                    [&](QWidget& window) {
                                                        states = statesOf(window);
                                                        RepickClose(window, false);
                                                    });
            // A window shown beside the others (not modal) is closed: only modal ones are taken here. The
            // analysis window, which many items open, stays until the end.
            for (const QPointer<QWidget>& w : lu::test::TopLevelWindows())
                if (w && w->isVisible() && w != analysis::AnalysisWindow() &&
                    std::find(before.begin(), before.end(), w.data()) == before.end()) {
                    w->close();
                    QApplication::processEvents();
                }
            if (shown.empty() || RepickQtsOwn(shown)) continue;
            for (const TState& state : states) {
                // The windows as they open on the file of cycles are swept above.
                if (!seen[key].insert(state.Offers).second || (state.Row < 0 && &kind == &kinds.front()))
                    continue;
                const std::string where = name + " on a " + kind.Name + " file" +
                                          (state.Row < 0 ? ""
                                                         : " with row " + std::to_string(state.Row) + " of " +
                                                               state.List + " clicked");
                swept.push_back(where);
                if (state.Row < 0) { // as it opens, with the choices that bring controls into view
                    RepickWindow([item] { item->trigger(); }, nullptr, where,
                                 [this] { return RepickWorld(); }, sweep, checks, RepickMenuLeftOut(name));
                    continue;
                }
                RepickSession([item] { item->trigger(); },
                              [&](QWidget& window) {
                                  clickRow(window, state.List, state.Row);
                                  TRepickTarget target;
                                  target.Root = &window;
                                  target.Where = where;
                                  target.Depth = 0;
                                  target.VisitWindows = false;
                                  target.LeftOut = RepickMenuLeftOut(name);
                                  target.Stored = [this] { return RepickWorld(); };
                                  RepickSweepWindow(target, Boxes, sweep);
                                  RepickClose(window, false);
                              });
            }
        }
    }
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
    RecordProperty("States", static_cast<int>(swept.size()));
    RecordProperty("Picked", sweep.Picked);
    std::cout << swept.size() << " states swept, " << sweep.Reached.size()
              << " choice controls picked again (" << sweep.Picked
              << " picks): " << ::testing::PrintToString(swept) << "\n";
    EXPECT_FALSE(swept.empty());
    EXPECT_TRUE(sweep.Faults.empty()) << sweep.Faults.size() << " of " << sweep.Picked << "\n"
                                      << ::testing::PrintToString(sweep.Faults);
    EXPECT_TRUE(checks.Drifting.empty()) << ::testing::PrintToString(checks.Drifting);
}

// A pick that destroys the controls after it and makes others in their place (another list built again, back
// on its first entry) is a difference the sweep names: the sweep holds no control a pick may have destroyed.
TEST(RepickSweepWalk, APickThatMakesTheNextListAgainShowsAsADifference) {
    lu::test::TScriptedMessageBoxes boxes;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const auto list = [layout](const char* name) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        box->addItems({QStringLiteral("s"), QStringLiteral("min")});
        layout->addWidget(box);
        return box;
    };
    QComboBox* unit = list("cmboUnit");
    QPointer<QComboBox> next = list("cmboNext");
    QObject::connect(unit, &QComboBox::activated, &window, [&](int) {
        delete next;
        next = list("cmboNext");
    });
    window.show();
    QApplication::processEvents();
    UserPickRow(next, 1);
    TRepickSweep sweep;
    TRepickTarget target;
    target.Root = &window;
    target.Where = "units";
    target.Depth = 0;
    target.VisitWindows = false;
    RepickSweepWindow(target, boxes, sweep);
    EXPECT_EQ(sweep.Picked, 2);
    ASSERT_EQ(sweep.Faults.size(), 1u) << ::testing::PrintToString(sweep.Faults);
    EXPECT_NE(sweep.Faults[0].find("QComboBox:cmboNext/#0: 1 min of 2 -> 0 s of 2"), std::string::npos)
        << sweep.Faults[0];
}

} // namespace lu::app::test
