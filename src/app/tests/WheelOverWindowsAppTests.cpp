// The wheel and the keys over a window in front of a graph act on that window only: the chart behind it
// keeps its axes and "Back" stays off, for every page of the graph window's analysis menu and every window
// and dialog its menus open; and the wheel at any control of the main window or of the graph window itself,
// or a key such a control takes for itself, leaves the chart under the mouse alone.
#include "AppFixture.h"
#include "NoFilesChosen.h"
#include "UserActions.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QAbstractItemView>
#include <QDialog>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <complex>
#include <filesystem>
#include <qcustomplot.h>
#include <set>
#include <tuple>

#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

// What the user sees of the chart's zoom: its axes' ranges and whether "Back" is offered.
struct TZoomInView {
    QCPRange X, Y, Y2;
    bool Back = false;
    bool operator==(const TZoomInView& o) const {
        return X == o.X && Y == o.Y && Y2 == o.Y2 && Back == o.Back;
    }
};

TZoomInView ZoomOf(graphs::TTeeGraphWin& window) {
    QCustomPlot* chart = window.GetActiveGraph()->DataChart2D();
    return {chart->xAxis->range(), chart->yAxis->range(), chart->yAxis2->range(),
            window.btnZoomBack->isEnabled()};
}

std::string ZoomText(const TZoomInView& z) {
    return QString("x %1..%2 y %3..%4 y2 %5..%6 Back %7")
        .arg(z.X.lower)
        .arg(z.X.upper)
        .arg(z.Y.lower)
        .arg(z.Y.upper)
        .arg(z.Y2.lower)
        .arg(z.Y2.upper)
        .arg(z.Back ? "on" : "off")
        .toStdString();
}

// A window's name, else its class.
std::string WindowName(const QWidget* w) {
    return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

// The widgets of a window a user may point at or type into: the window and its shown descendants.
std::vector<QWidget*> PointedWidgets(QWidget* window) {
    std::vector<QWidget*> widgets{window};
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && w->window() == window) widgets.push_back(w);
    return widgets;
}

// One notch of the wheel, then the keys that scroll and zoom a graph, at every widget of the window; the
// names of the widgets after which the chart's zoom was no longer `kept`.
std::vector<std::string> WheelAndKeysAt(QWidget* window, graphs::TTeeGraphWin& graphWin,
                                        const TZoomInView& kept) {
    std::vector<std::string> faults;
    const std::vector<QWidget*> widgets = PointedWidgets(window);
    const std::vector<QPointer<QWidget>> alive(widgets.begin(), widgets.end());
    for (const QPointer<QWidget>& w : alive) {
        if (!w || !w->isVisible()) continue;
        const QPoint centre = w->rect().center();
        QWheelEvent wheel(QPointF(centre), w->mapToGlobal(QPointF(centre)), {}, {0, 120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Left, Qt::NoModifier},
                                             {Qt::Key_Up, Qt::NoModifier},
                                             {Qt::Key_Plus, Qt::KeypadModifier}}) {
            if (!w) break;
            QTest::keyClick(w, key, modifiers);
        }
        if (!(ZoomOf(graphWin) == kept)) {
            faults.push_back(
                WindowName(window) + " " + window->windowTitle().toStdString() + " > " +
                (w ? w->metaObject()->className() + std::string(" ") + w->objectName().toStdString()
                   : std::string("(closed)")) +
                ": " + ZoomText(ZoomOf(graphWin)));
            for (int back = 0; back < 20 && graphWin.btnZoomBack->isEnabled(); ++back)
                graphWin.GetActiveGraph()->mnuZoomBackClick();
        }
    }
    return faults;
}

// A control's name as the user finds it: its own name, else its class and the names of the widgets it lies
// in; a tab bar with its tabs.
std::string ControlName(const QWidget* w) {
    std::string name = w->metaObject()->className();
    const auto named = [](const QWidget* n) { // the toolkit's own names ("qt_...") tell the user nothing
        return !n->objectName().isEmpty() && !n->objectName().startsWith("qt_");
    };
    if (named(w))
        name += " " + w->objectName().toStdString();
    else
        for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (named(p)) {
                name += " in " + p->objectName().toStdString();
                break;
            }
    if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
        name += " [";
        for (int i = 0; i < tabs->count(); ++i)
            name += (i ? "|" : "") + tabs->tabText(i).toStdString();
        name += "]";
    }
    return name;
}

// What a control shows of its own use of a key or the wheel: the tab, the choice, the current item, the text,
// the value, the check.
std::string ControlState(const QWidget* w) {
    if (const auto* t = qobject_cast<const QTabBar*>(w)) return std::to_string(t->currentIndex());
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText().toStdString();
    if (const auto* v = qobject_cast<const QAbstractItemView*>(w))
        return std::to_string(v->currentIndex().row()) + "," + std::to_string(v->currentIndex().column());
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text().toStdString();
    if (const auto* b = qobject_cast<const QAbstractSpinBox*>(w)) return b->text().toStdString();
    if (const auto* l = qobject_cast<const QAbstractSlider*>(w)) return std::to_string(l->value());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->isChecked() ? "on" : "off";
    return {};
}

// The wheel at every control of a window the user can focus, and every tab bar, except the graph itself and
// what lies in it: the graph under the mouse never takes it, and the chart keeps its zoom unless the control
// turned its own choice. Then the keys that scroll and zoom a graph: one the control uses itself (it switches
// a tab, moves in a list, types into an edit) is never taken by the graph as well; one it leaves alone
// reaches the graph under the mouse. `taken` tells whether the graph took the last event (it asks where the
// mouse is only then). The faults, each naming the control and the event.
std::vector<std::string> WheelAndKeysAtControls(QWidget* window, graphs::TTeeGraphWin& graphWin,
                                                const bool& taken, std::set<std::string>& swept) {
    std::vector<std::string> faults;
    graphs::TTeeGraph* graph = graphWin.GetActiveGraph();
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && w->window() == window && w != graph && !graph->isAncestorOf(w) &&
            (w->focusPolicy() != Qt::NoFocus || qobject_cast<QTabBar*>(w)))
            controls.emplace_back(w);
    bool& tookIt = const_cast<bool&>(taken);
    for (const QPointer<QWidget>& w : controls) {
        if (!w || !w->isVisible() || w->window() != window) continue;
        const std::string where = WindowName(window) + " > " + ControlName(w);
        swept.insert(where);
        TZoomInView before = ZoomOf(graphWin);
        std::string state = ControlState(w);
        const QPoint centre = w->rect().center();
        QWheelEvent wheel(QPointF(centre), w->mapToGlobal(QPointF(centre)), {}, {0, 120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        tookIt = false;
        QApplication::sendEvent(w, &wheel);
        if (taken || (w && ControlState(w) == state && !(ZoomOf(graphWin) == before)))
            faults.push_back(where + ": the wheel on it zoomed the chart to " + ZoomText(ZoomOf(graphWin)));
        for (const auto& [key, modifiers, text] : {std::tuple{Qt::Key_Left, Qt::NoModifier, "Left"},
                                                   {Qt::Key_Right, Qt::NoModifier, "Right"},
                                                   {Qt::Key_Up, Qt::NoModifier, "Up"},
                                                   {Qt::Key_Plus, Qt::KeypadModifier, "keypad +"}}) {
            if (!w || !w->isVisible()) break;
            before = ZoomOf(graphWin);
            state = ControlState(w);
            const QString typed = key == Qt::Key_Plus ? QStringLiteral("+") : QString();
            QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
            tookIt = false;
            QApplication::sendEvent(w, &press);
            const bool graphTookIt = taken;
            if (!w) break;
            const bool used = ControlState(w) != state;
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
            QApplication::sendEvent(w, &release);
            if (used && graphTookIt)
                faults.push_back(where + ": " + text +
                                 ", which the control uses itself, also moved the chart to " +
                                 ZoomText(ZoomOf(graphWin)));
        }
    }
    return faults;
}

class WheelOverWindowsApp : public AppTest {
protected:
    // A Nyquist plot of an impedance file (100 Ohm in series with 1 kOhm parallel to 10 uF) in the main
    // window's graph window, its trace selected.
    graphs::TTeeGraphWin* ShowNyquist() {
        constexpr int kPoints = 41;
        const auto z = [](int i) {
            const double f = 1e5 * std::pow(10.0, -i / 6.0);
            const std::complex<double> jwc(0, 2 * 3.14159265358979323846 * f * 1e-5);
            return std::pair{f, 100.0 + 1.0 / (jwc + 1e-3)};
        };
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/wheel-eis.kxr",
                      graphs::test::DataFileBytes({32, 37, 38}, kPoints, 29 /* an impedance technique */,
                                                  [&](int var, int i) {
                                                      return var == 32   ? z(i).first
                                                             : var == 37 ? z(i).second.real()
                                                                         : -z(i).second.imag();
                                                  }));
        ShowFileWithAxes(Tmp.Root() + "data/", "wheel-eis.kxr", 37, 38);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        g->Traces()->SelectTrace(g->Traces()->At(0));
        return graphs::GraphWinManager().GetActiveWin();
    }

    // The main window with a technique and its graph pane, and the Nyquist plot's graph window, the mouse
    // resting over its graph.
    void ShowGraphUnderTheMouse(experiments::TfMainForm*& main, graphs::TTeeGraphWin*& window) {
        Start();
        main = &ShowMainWindow();
        ASSERT_TRUE(AddTechniqueFromTree(103)); // a technique, its graph pane beside it
        main->Browser()->ForceSelection(5);
        Pump(50);
        TNoFilesChosen noFiles;
        window = ShowNyquist();
        ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
        ASSERT_TRUE(window->isVisible());
        graphs::TTeeGraph* graph = window->GetActiveGraph();
        graph->MouseOverGraphTest = [] { return true; }; // the windows in front lie over the graph
        graph->DataChart2D()->replot();
        Boxes.AllowUnscripted(); // keys typed into a page may have it warn
    }
};

// Every page of the analysis menu, and every window and dialog the graph's menus open ("..." items):
// the wheel and the keys at each of its widgets, with the mouse resting over the graph behind it.
TEST_F(WheelOverWindowsApp, WheelAndKeysOverWindowsInFrontOfAGraphLeaveTheChartAlone) {
    experiments::TfMainForm* mainForm = nullptr;
    graphs::TTeeGraphWin* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowGraphUnderTheMouse(mainForm, window));
    experiments::TfMainForm& main = *mainForm;
    TNoFilesChosen noFiles;
    graphs::TTeeGraph* graph = window->GetActiveGraph();
    const TZoomInView kept = ZoomOf(*window);
    ASSERT_FALSE(kept.Back);
    // The chart itself still takes them.
    {
        QCustomPlot* chart = graph->DataChart2D();
        const QPoint centre = chart->axisRect()->rect().center();
        QWheelEvent wheel(QPointF(centre), chart->mapToGlobal(QPointF(centre)), {}, {0, 120}, Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        EXPECT_FALSE(ZoomOf(*window) == kept) << "the wheel over the chart zooms it";
        for (int back = 0; back < 20 && window->btnZoomBack->isEnabled(); ++back)
            graph->mnuZoomBackClick();
        ASSERT_TRUE(ZoomOf(*window) == kept) << ZoomText(ZoomOf(*window));
    }

    // The items of the analysis menu and the graph's menu that open a window, as the program lists them.
    std::vector<QAction*> items;
    std::function<void(QMenu*, bool)> collect = [&](QMenu* menu, bool every) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                collect(a->menu(), every);
            else if (!a->isSeparator() && a->isVisible() && a->isEnabled() &&
                     (every || (a->text().endsWith("...") && a->objectName() != "mnu3D")))
                items.push_back(a);
        }
    };
    window->popupMnuAnalysisPopup();
    graph->PopupMnu2DPopup(); // the menus' items as they open
    collect(window->popupMnuAnalysis, true);
    collect(graph->PopupMnu2D(), false);
    ASSERT_GT(items.size(), 25u);

    std::vector<std::string> faults;
    std::set<std::string> swept;
    for (QAction* item : items) {
        SCOPED_TRACE(item->objectName().toStdString());
        std::set<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) before.insert(w);
        // A modal window is swept while it is shown, then cancelled.
        bool triggered = false;
        std::function<void()> look = [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !before.count(modal)) {
                Pump(20);
                for (const std::string& f : WheelAndKeysAt(modal, *window, kept))
                    faults.push_back(f);
                swept.insert(WindowName(modal) + " " + item->objectName().toStdString());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
            if (!triggered) QTimer::singleShot(20, look);
        };
        QTimer::singleShot(0, look);
        item->trigger();
        triggered = true;
        Pump(20);
        // The windows it left open (the analysis window on its page, a tool window).
        for (const QPointer<QWidget>& w : lu::test::TopLevelWindows()) {
            if (!w || !w->isVisible() || before.count(w.data()) || w == &main) continue;
            for (const std::string& f : WheelAndKeysAt(w, *window, kept))
                faults.push_back(f);
            swept.insert(WindowName(w) + " " + item->objectName().toStdString());
            w->close();
        }
        Pump(20);
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // The sweep reached the analysis pages and the dialogs.
    EXPECT_GT(swept.size(), 20u) << ::testing::PrintToString(swept);
    for (const char* seen :
         {"TeeAnalysisFrm mnuZfit", "TeeAnalysisFrm mnuZSim", "GraphPropertiesWin mnuGraphProperties"})
        EXPECT_TRUE(swept.count(seen)) << seen << " in " << ::testing::PrintToString(swept);
    Boxes.Clear();
}

// The main window's and the graph window's own controls, as the program lays them out: the wheel on any of
// them, and a key one takes for itself, leave the chart under the mouse alone.
TEST_F(WheelOverWindowsApp, WheelAndKeysAtTheMainAndGraphWindowsControlsLeaveTheChartAlone) {
    experiments::TfMainForm* main = nullptr;
    graphs::TTeeGraphWin* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowGraphUnderTheMouse(main, window));
    TNoFilesChosen noFiles;
    // The graph asks where the mouse is when it takes a key or the wheel.
    bool taken = false;
    window->GetActiveGraph()->MouseOverGraphTest = [&taken] { return taken = true; };
    std::vector<std::string> faults;
    std::set<std::string> swept;
    std::vector<QWidget*> windows{main};
    if (window->window() != main) windows.push_back(window->window());
    for (QWidget* w : windows)
        for (const std::string& f : WheelAndKeysAtControls(w, *window, taken, swept))
            faults.push_back(f);
    std::string told;
    for (const std::string& f : faults)
        told += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << told;
    // The sweep reached the technique panel's tabs and the graph window's own buttons.
    EXPECT_GT(swept.size(), 20u) << ::testing::PrintToString(swept);
    EXPECT_TRUE(std::any_of(swept.begin(), swept.end(), [](const std::string& s) {
        return s.find("QTabBar") != std::string::npos;
    })) << ::testing::PrintToString(swept);
    Boxes.Clear();
}

} // namespace
} // namespace lu::app::test
