// Windows on a small screen: every window and dialog of the program opens inside the screen's free area
// with its buttons in view (long pages scroll), the analysis window is a tool window of the main window,
// and its pages show variable names as written. The cases that need a 1280 x 800 screen run in the
// app_tests_1280x800 pass (the offscreen platform given that screen) and under scripts/tool-window-shots
// (a virtual X display of that size), which also writes the screenshots.
#include "AppFixture.h"
#include "NoFilesChosen.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <limits>
#include <tuple>
#include <map>
#include <memory>
#include <optional>
#include <qcustomplot.h>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/AnalysisResults.h"
#include "analysis/ui/DeleteShotsDialog.h"
#include "analysis/ui/TeeAnalysis.h"
#include "editors/ui/SvWaiting.h"
#include "editors/ui/VarnolithGrid.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/BatchForm.h"
#include "experiments/ui/CurrentLimitBoardsForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/ExperimentSelectionFrame.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/NewsletterForm.h"
#include "experiments/ui/OptionsForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/OptionsFile.h"
#include "foundation/ui/DebugForm.h"
#include "foundation/ui/ExceptionForm.h"
#include "foundation/ui/LogForm.h"
#include "graphs/model/Services.h"
#include "graphs/model/ui/Calculator.h"
#include "graphs/model/ui/PtsSelection.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/SelectionDialogs.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TechSelFrm.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeePrint.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "instruments/DeviceSynchro.h"
#include "instruments/ui/CurValuesForm.h"
#include "instruments/ui/HardwareSettingsFrames.h"
#include "instruments/ui/InfoWindows.h"
#include "instruments/ui/LuERangeFrm.h"
#include "platform/FileChooserService.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Services.h"
#include "platform/ui/QtMessageBoxService.h"
#include "platform/ui/ScreenFit.h"
#include "simulation/SimulationSession.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/EditZModelWin.h"
#include "simulation/ui/PseudoCapaWin.h"
#include "simulation/ui/ZFitPage.h"
#include "textio/ui/CustomUnitsWin.h"
#include "textio/ui/ExpTextWin.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

bool OnA1280x800Screen() {
    return QGuiApplication::primaryScreen()->size() == QSize(1280, 800);
}

// A window's frame as the window manager draws it. While the toolkit's reading of it is not whole yet
// (a frame smaller than the window, as it reads one a moment after the window manager reparents it), the
// window with its parent window's decoration.
QRect ShownFrame(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    if (frame.contains(window->geometry())) return frame;
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!parent || !parent->frameGeometry().contains(parent->geometry())) return window->geometry();
    const QRect outer = parent->frameGeometry(), inner = parent->geometry();
    return window->geometry().marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                                    outer.right() - inner.right(),
                                                    outer.bottom() - inner.bottom()));
}

// What is wrong with a shown window on its screen: its frame outside the free area, or a button of it
// (outside a scrolled page) cut by its edge. Empty when it fits.
std::string ScreenFitFault(QWidget* window) {
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = ShownFrame(window);
    if (!area.contains(frame))
        return "frame " + QString("%1,%2 %3x%4")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .toStdString();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->window() != window) continue;
        bool scrolled = false;
        for (QWidget* w = button->parentWidget(); w && w != window; w = w->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(w)) scrolled = true;
        if (scrolled) continue;
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        if (!window->rect().contains(at)) return "button " + button->objectName().toStdString() + " cut";
    }
    return {};
}

// A window the window manager has framed (its decoration known, the frame around the window); a window
// without a frame (the splash, the wait box) as soon as it is shown.
bool Framed(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint) return window->isVisible();
    const QRect frame = window->frameGeometry();
    return frame != window->geometry() && frame.contains(window->geometry());
}

std::string RectText(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// What is wrong with a dialog's place: its frame not centred over its parent's frame (as far as the
// screen's free area lets it be). Empty when it is.
std::string CentringFault(const QWidget* dialog, const QWidget* parent) {
    const QRect frame = ShownFrame(dialog);
    QRect centred(QPoint(0, 0), frame.size());
    centred.moveCenter(parent->frameGeometry().center());
    const QRect expected = platform::FittedFrame(centred, {}, {0, 0}, dialog->screen()->availableGeometry());
    const QPoint off = frame.topLeft() - expected.topLeft();
    if (std::abs(off.x()) <= 40 && std::abs(off.y()) <= 40) return {};
    return "frame " + RectText(frame) + " instead of about " + RectText(expected) + " over " +
           RectText(parent->frameGeometry());
}

// The part of `hidden` a rectangle covers, in pixels.
long long Covered(const QRect& r, const QRect& hidden) {
    const QRect common = r.intersected(hidden);
    return static_cast<long long>(common.width()) * common.height();
}

// The least a frame of that size must cover of `hidden` inside `area` (every place tried, 8 px apart).
long long LeastCovered(const QSize& size, const QRect& hidden, const QRect& area) {
    long long least = Covered(QRect(area.topLeft(), size), hidden);
    for (int x = area.left(); x + size.width() <= area.right() + 1; x += 8)
        for (int y = area.top(); y + size.height() <= area.bottom() + 1; y += 8)
            least = std::min(least, Covered(QRect(QPoint(x, y), size), hidden));
    return least;
}

// What a user looks at in a graph window, taken from the screen and the file, not from the program's
// placement: every control of the graph's window outside its charts (buttons, lists, boxes, ticks) and
// the graph panel's "<>", the labels of the charts' axes, the points of the file as the active chart's
// axes put them, and the points other charts of the window draw.
struct TGraphInView {
    QRect Graph;
    std::vector<QRect> Controls;
    std::vector<QRect> Labels;
    std::vector<QPoint> Points;
    std::vector<QPoint> OtherPoints;
    bool operator==(const TGraphInView&) const = default;
};

// The bands beside a chart's plot area where its visible axes draw their tick labels and titles.
void AddAxisLabels(QCustomPlot* chart, std::vector<QRect>& into) {
    if (!chart->isVisible()) return;
    const QRect plot = chart->axisRect()->rect(), outer = chart->axisRect()->outerRect();
    for (QCPAxis* axis : chart->axisRect()->axes()) {
        if (!axis->visible()) continue;
        const QRect band =
            axis->axisType() == QCPAxis::atLeft
                ? QRect(QPoint(outer.left(), plot.top()), QPoint(plot.left() - 1, plot.bottom()))
            : axis->axisType() == QCPAxis::atRight
                ? QRect(QPoint(plot.right() + 1, plot.top()), QPoint(outer.right(), plot.bottom()))
            : axis->axisType() == QCPAxis::atBottom
                ? QRect(QPoint(plot.left(), plot.bottom() + 1), QPoint(plot.right(), outer.bottom()))
                : QRect(QPoint(plot.left(), outer.top()), QPoint(plot.right(), plot.top() - 1));
        if (band.isValid()) into.emplace_back(chart->mapToGlobal(band.topLeft()), band.size());
    }
}
TGraphInView GraphInView(graphs::TTeeGraph* graph, const std::vector<QPointF>& values) {
    TGraphInView view;
    view.Graph = QRect(graph->mapToGlobal(QPoint(0, 0)), graph->size());
    const QWidget* window = graph->parentWidget();
    while (window && !qobject_cast<const graphs::TTeeGraphWin*>(window))
        window = window->parentWidget();
    if (window) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                     qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w)))
                continue;
            bool inChart = false;
            for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
                if (qobject_cast<graphs::TTeeGraph*>(p)) inChart = true;
            if (!inChart) view.Controls.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
        }
    }
    // The graph panel's "<>" above the graph window, which widens the graphs.
    if (const auto* expand = graph->window()->findChild<QPushButton*>("sbtnExpand");
        expand && expand->isVisible())
        view.Controls.emplace_back(expand->mapToGlobal(QPoint(0, 0)), expand->size());
    QCustomPlot* chart = graph->DataChart2D();
    AddAxisLabels(chart, view.Labels);
    const QCPAbstractPlottable* plot = graph->TraceCount() ? graph->Traces()->At(0)->Plottable() : nullptr;
    if (!plot) return view;
    for (const QPointF& v : values) {
        const QPointF at = plot->coordsToPixels(v.x(), v.y());
        if (chart->axisRect()->rect().contains(at.toPoint()))
            view.Points.push_back(chart->mapToGlobal(at.toPoint()));
    }
    return view;
}

// What a frame hides of a graph in view, in the order it counts: the controls it touches (each whole), the
// points of the active graph, the pixels of axis labels, the points of the other graphs.
struct THidden {
    long long Controls = 0;
    long long Points = 0;
    long long Labels = 0;
    long long OtherPoints = 0;
};
THidden HiddenOf(const QRect& frame, const TGraphInView& view) {
    THidden hidden;
    for (const QRect& c : view.Controls)
        hidden.Controls += frame.intersects(c) ? 1 : 0;
    for (const QPoint& p : view.Points)
        hidden.Points += frame.contains(p) ? 1 : 0;
    for (const QRect& l : view.Labels)
        hidden.Labels += Covered(frame, l);
    for (const QPoint& p : view.OtherPoints)
        hidden.OtherPoints += frame.contains(p) ? 1 : 0;
    return hidden;
}

// The points in any rectangle of an area, from sums over it.
class TPointCounts {
public:
    TPointCounts(const std::vector<QPoint>& points, const QRect& area)
        : Area(area), W(area.width() + 1), Sums(static_cast<size_t>(W) * (area.height() + 1), 0) {
        for (const QPoint& p : points)
            if (area.contains(p)) ++At(p.x() - area.left() + 1, p.y() - area.top() + 1);
        for (int y = 1; y <= area.height(); ++y)
            for (int x = 1; x <= area.width(); ++x)
                At(x, y) += At(x - 1, y) + At(x, y - 1) - At(x - 1, y - 1);
    }
    // The points of a rectangle that lies inside the area.
    long long In(const QRect& r) {
        const int x0 = r.left() - Area.left(), y0 = r.top() - Area.top();
        const int x1 = x0 + r.width(), y1 = y0 + r.height();
        return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0);
    }

private:
    int& At(int x, int y) { return Sums[static_cast<size_t>(y) * W + x]; }
    QRect Area;
    int W;
    std::vector<int> Sums;
};

// What is wrong with a tool window's frame over a graph in view: it touches more of the graph window's
// controls (the "<>" included), or then hides more of the active graph's points, or then more of the axis
// labels, than a frame of its size must somewhere in the area (every place tried, 4 px apart). The frame is
// taken a few pixels in from its edges, which the window manager's decoration may shift. Empty when it
// hides no more than it must. The least is kept for the next call with the same graph in view and frame
// size (the checks are waited for, and asked again and again). The other graphs' points come after the
// labels, which the program weighs with a step of its own (8 px): they are not checked.
class THidingCheck {
public:
    std::string operator()(const QRect& frame, const TGraphInView& view, const QRect& area) {
        if (!Known || !(view == Last) || frame.size() != Size || area != Area) {
            TPointCounts points(view.Points, area);
            Least = {std::numeric_limits<long long>::max(), 0, 0, 0};
            for (int x = area.left(); x + frame.width() <= area.right() + 1; x += 4)
                for (int y = area.top(); y + frame.height() <= area.bottom() + 1; y += 4) {
                    const QRect r(QPoint(x, y), frame.size());
                    THidden hidden;
                    for (const QRect& c : view.Controls)
                        hidden.Controls += r.intersects(c) ? 1 : 0;
                    if (hidden.Controls > Least.Controls) continue;
                    hidden.Points = points.In(r);
                    if (hidden.Controls == Least.Controls && hidden.Points > Least.Points) continue;
                    for (const QRect& l : view.Labels)
                        hidden.Labels += Covered(r, l);
                    if (std::tie(hidden.Controls, hidden.Points, hidden.Labels) <
                        std::tie(Least.Controls, Least.Points, Least.Labels))
                        Least = hidden;
                }
            Known = true;
            Last = view;
            Size = frame.size();
            Area = area;
        }
        const THidden hidden = HiddenOf(frame.adjusted(8, 8, -8, -8), view);
        // The program tries places a few pixels apart: a frame a step (4 px) off the best place may hide
        // that much more of a long axis band along each of its sides.
        const long long step = 4LL * (frame.width() + frame.height());
        const bool more = hidden.Controls != Least.Controls ? hidden.Controls > Least.Controls
                          : hidden.Points != Least.Points   ? hidden.Points > Least.Points
                                                            : hidden.Labels > Least.Labels + step;
        if (!more) return {};
        return RectText(frame) + " hides " + std::to_string(hidden.Controls) + " controls, " +
               std::to_string(hidden.Points) + " of " + std::to_string(view.Points.size()) + " points and " +
               std::to_string(hidden.Labels) + " px of axis labels of the graph at " + RectText(view.Graph) +
               " where " + std::to_string(Least.Controls) + ", " + std::to_string(Least.Points) + " and " +
               std::to_string(Least.Labels) + " px would do";
    }

private:
    bool Known = false;
    TGraphInView Last;
    QSize Size;
    QRect Area;
    THidden Least;
};

// The active graph as a user sees it (its place, its window's controls, its points), unchanged for a while:
// on a loaded machine the technique's form beside the graph takes its width some time after the selection
// and the graph moves, so a tool window placed before then is placed beside the graph where it was. True
// once the graph has kept its place 300 ms.
bool GraphLayoutSettled(const std::vector<QPointF>& values) {
    TGraphInView last;
    bool known = false;
    QElapsedTimer unchanged;
    unchanged.start();
    return lu::test::PumpUntil(
        [&] {
            graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
            if (!graph) return false;
            TGraphInView now = GraphInView(graph, values);
            if (!known || !(now == last)) {
                last = std::move(now);
                known = true;
                unchanged.restart();
            }
            return unchanged.elapsed() >= 300;
        },
        60000);
}

// The main window framed and left where the window manager puts it: at a first start on this screen it
// asks to be maximised, which the window manager does a moment after it framed the window (on a loaded
// machine long after): a dialog centred over it before then is centred over the smaller window. True once
// its frame has not changed for a while.
bool Settled(const QWidget& window) {
    QRect last;
    QElapsedTimer unchanged;
    unchanged.start();
    return lu::test::PumpUntil(
        [&] {
            if (window.frameGeometry() != last) {
                last = window.frameGeometry();
                unchanged.restart();
            }
            return unchanged.elapsed() >= 300;
        },
        60000);
}

// Shown, framed and placed as checked. The window manager places a window a moment after it frames it,
// and on a loaded machine the toolkit reads the new place later still (a frame read at 757,-20 for a
// window placed at 757,0), so the check is waited for: a window that stays misplaced still fails once
// the wait is over. A window that closes itself, as the splash does, is left out (false).
// The toolkit can also keep a frame it read while the window manager was still building it (1 x 1)
// until the window is next configured: a window still unframed after a second is made a pixel taller and
// back, which has the toolkit read its frame again, and waited for once more (twice on a loaded machine).
bool SettleFramed(QWidget* window, const std::function<bool()>& placed) {
    const auto settled = [&] { return !window->isVisible() || (Framed(window) && placed()); };
    for (int pass = 0; pass < 3; ++pass) {
        lu::test::PumpUntil(settled, pass == 0 ? 1000 : 10000);
        if (window->isVisible() && !Framed(window)) {
            const QSize size = window->size();
            window->resize(size + QSize(0, 1));
            lu::test::Pump(20);
            window->resize(size);
        }
        lu::test::Pump(50);
        if (settled()) break;
    }
    return window->isVisible();
}

// A parented message box of the program as the message-box service shows it; its frame and parent
// are read while it is shown.
struct TBoxSeen {
    QRect Frame;
    QWidget* Parent = nullptr;
    bool Shown = false;
    int Width = 0; // the box's own width, without the window manager's frame
};
TBoxSeen ShowServiceBox(const std::function<bool(QWidget*)>& ready, const std::string& caption = "Error") {
    TBoxSeen shown;
    platform::TQtMessageBoxService service;
    // A box that never becomes ready is looked at all the same after a while: the test then fails on
    // what it saw instead of waiting for ever on a box nobody closes. As with the other windows, the
    // toolkit may keep the 1 x 1 frame it read while the window manager was still building the box's
    // frame: a box not ready after a second is moved a pixel down and back every two seconds (its size is
    // fixed), which has the toolkit read its frame again.
    QElapsedTimer waited;
    waited.start();
    qint64 nudged = 0;
    bool moved = false;
    std::function<void()> look = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box && moved) {
            box->move(box->pos() - QPoint(0, 1));
            moved = false;
            QTimer::singleShot(20, look);
            return;
        }
        if (!box || (!ready(box) && waited.elapsed() < 30000)) {
            if (box && waited.elapsed() - nudged >= (nudged == 0 ? 1000 : 2000)) {
                nudged = waited.elapsed();
                box->move(box->pos() + QPoint(0, 1));
                moved = true;
            }
            QTimer::singleShot(20, look);
            return;
        }
        shown = {box->frameGeometry(), box->parentWidget(), true, box->width()};
        static_cast<QDialog*>(box)->accept();
    };
    QTimer::singleShot(0, look);
    service.ShowMessageBox("The file cannot be read.", caption, platform::MB_OK | platform::MB_ICONERROR);
    return shown;
}

// The main window and a window in front of it as the screen shows them.
void SaveScreenShot(QWidget& main, QWidget& tool, const char* name) {
    QPixmap shot(main.screen()->size());
    shot.fill(Qt::darkGray);
    QPainter painter(&shot);
    painter.drawPixmap(main.geometry().topLeft(), main.grab());
    painter.drawPixmap(tool.geometry().topLeft(), tool.grab());
    painter.end();
    shot.save(QString::fromStdString(ShotPath(name)));
}

class ScreenFitApp : public AppTest {
protected:
    // A graph showing Ewe against time of a small data file, its trace selected.
    graphs::TChartTrace* ShowScreenFitFile() {
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/fit.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "fit.kxr", 4, 6);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(0);
        g->Traces()->SelectTrace(trace);
        return trace;
    }
    // The points of ShowScreenFitFile's file as it stores them (time, Ewe).
    static std::vector<QPointF> ScreenFitFileValues() {
        std::vector<QPointF> values;
        for (int i = 0; i < 60; ++i)
            values.emplace_back(static_cast<float>(i), static_cast<float>(-0.2 + 0.01 * i));
        return values;
    }
    // The program started and its main window shown as at a first start (the size it takes itself).
    experiments::TfMainForm& StartAtFirstStart() {
        Start();
        experiments::TfMainForm& form = Program->MainForm();
        form.show();
        form.TimerSplashScreenTimer();
        Pump(50);
        return form;
    }
    // The analysis window on a tool's page, opened as the graph windows' menus open it.
    analysis::TTeeAnalysisFrm* OpenTool(int tool) {
        graphs::GraphModelServices().ShowAnalysis.Get()(tool);
        Pump(20);
        return analysis::AnalysisWindow();
    }
    // Every window and dialog of the program, made as the program makes it (unparented).
    std::vector<std::pair<const char*, std::function<QWidget*()>>>
    EveryWindow(experiments::TfMainForm& form, graphs::TTeeGraph* graph,
                instruments::TDeviceSynchroList& synchro) {
        return {
            {"About", [] { return new experiments::TfLuAbout; }},
            {"Options", [] { return new experiments::TfOptionsFrm; }},
            {"Update", [] { return new experiments::TfUpdate; }},
            {"Newsletter", [] { return new experiments::TfNewsLetter; }},
            {"CurrentLimitBoards", [] { return new experiments::TfMsgCurrentLimitBoards; }},
            {"Batch", [&] { return new experiments::TfBatchFilesSelectionFrm(*form.Browser()); }},
            {"RunSelection",
             [&] {
                 return new experiments::TfExperimentSelectionFrm(experiments::ExperimentList(), synchro, {});
             }},
            {"Log", [] { return new foundation::TfLOGform; }},
            {"Exception", [] { return new foundation::TfException; }},
            {"Debug", [] { return new foundation::TfDebugForm(nullptr); }},
            {"ERange", [] { return new instruments::TfERangeFrm(datafiles::TERangeDef{}, 0, 0, false); }},
            {"SvWaiting", [] { return new editors::TfSvWaiting; }},
            {"SvRefList", [] { return new editors::TfSvRefList; }},
            {"VarnolithSelection", [] { return new editors::TVarnolithGridSelection; }},
            {"Calculator", [] { return new graphs::TfTeeParser; }},
            {"PointsSelection", [] { return new graphs::TTeePtsSelectionFrm; }},
            {"GraphProperties", [] { return new graphs::TGraphPropertiesWin; }},
            {"Legend", [] { return new graphs::TLegendWin; }},
            {"Report", [] { return new graphs::TReportWin; }},
            {"Frequencies", [] { return new graphs::TSelFreqWin; }},
            {"StackElements", [] { return new graphs::TSelStackEltsWin; }},
            {"Settings", [] { return new graphs::TSettingWin; }},
            {"TechniqueSelection", [] { return new graphs::TfTechSelFrm; }},
            {"Print", [graph] { return new graphs::TTeePrintFrm(graph); }},
            {"Representations", [] { return new graphs::TUsersRepresentationWin; }},
            {"SurfaceMass", [] { return new graphs::TfWarnSufMassWin; }},
            {"DeviceInfos", [] { return new instruments::TfDeviceInfosForm; }},
            {"ChannelInfos", [] { return new instruments::TfChannelInfosForm; }},
            {"AnalysisResults", [] { return new analysis::TAnalysisResultsWin; }},
            {"DeleteShots",
             [&] { return new analysis::TfSvdeleteshot(&Program->AnalysisSession().Targets()); }},
            {"CircuitEditor",
             [&] { return new simulation::TEditZModelWin(Program->SimulationSession().UserCircuits); }},
            {"CVSimExamples",
             [&] { return new simulation::TCVsimExWin(Program->SimulationSession().Examples, 0, {}); }},
            {"CustomUnits", [] { return new textio::TCustomUnitsWin; }},
            {"TextExport", [] { return new textio::TExpTextWin; }},
            {"TextImport", [] { return new textio::TImportTextWin; }},
        };
    }
};

// Every window and dialog of the program, made as the program makes it, shown on its own.
TEST_F(ScreenFitApp, EveryWindowAndDialogOpensInsideA1280x800Screen) {
    if (!OnA1280x800Screen())
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    experiments::TfMainForm& form = StartAtFirstStart();
    EXPECT_EQ(ScreenFitFault(&form), "");
    ASSERT_NE(ShowScreenFitFile(), nullptr);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    instruments::TDeviceSynchroList synchro;
    TNoFilesChosen noFiles;
    const auto windows = EveryWindow(form, graph, synchro);
    for (const auto& [name, make] : windows) {
        std::unique_ptr<QWidget> window(make());
        window->show();
        Pump(20);
        EXPECT_EQ(ScreenFitFault(window.get()), "") << name;
    }
    // The analysis window on every page, and the windows it opens.
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (Program->ToolOffer().SwitchedOff(tool)) continue;
        analysis::TTeeAnalysisFrm* frm = OpenTool(tool);
        ASSERT_NE(frm, nullptr) << tool;
        EXPECT_EQ(ScreenFitFault(frm), "") << analysis::kAnalysisPageCaptions[tool];
        EXPECT_GE(frm->sbPages->viewport()->height(), 100) << analysis::kAnalysisPageCaptions[tool];
    }
    auto* zfit =
        dynamic_cast<simulation::TZFitPage*>(OpenTool(foundation::kToolZfit)->Page(foundation::kToolZfit));
    ASSERT_NE(zfit, nullptr);
    simulation::TPseudoCapaWin pseudo(zfit);
    pseudo.show();
    Pump(20);
    EXPECT_EQ(ScreenFitFault(&pseudo), "");
    analysis::AnalysisWindow()->close();
    Boxes.Clear();
}

// A window placed off the screen, or larger than it, comes back inside: made smaller down to its
// minimum, then moved as little as possible.
TEST(ScreenFitFrames, AFrameIsShrunkThenMovedInsideTheArea) {
    const QRect area(0, 0, 1280, 770);
    const QMargins decoration(2, 30, 2, 2);
    struct TCase {
        QRect Frame;
        QSize Minimum;
        QRect Fitted;
    } cases[] = {
        {{100, 100, 400, 300}, {0, 0}, {100, 100, 400, 300}},  // inside: kept
        {{400, 440, 480, 858}, {0, 0}, {400, 0, 480, 770}},    // taller than the area
        {{1100, 600, 400, 300}, {0, 0}, {880, 470, 400, 300}}, // past the corner
        {{-50, -20, 400, 300}, {0, 0}, {0, 0, 400, 300}},      // before it
        {{0, 0, 400, 900}, {300, 800}, {0, 0, 400, 832}},      // the minimum wins: the top-left stays in
    };
    for (const TCase& c : cases)
        EXPECT_EQ(platform::FittedFrame(c.Frame, decoration, c.Minimum, area), c.Fitted) << c.Frame.y();
}

// A box wanted over a chart goes straight beside it, as near as it can to where it was wanted; one that
// hides none of the chart stays where it was wanted.
TEST(ScreenFitFrames, AFrameWantedOverAChartMovesBesideIt) {
    const QRect area(0, 0, 1280, 770);
    const QRect chart(700, 200, 500, 400);
    struct TCase {
        QRect Wanted;
        QRect Placed;
    } cases[] = {
        {{100, 100, 200, 150}, {100, 100, 200, 150}},   // off the chart: kept
        {{750, 350, 200, 150}, {500, 350, 200, 150}},   // over its left part: to its left
        {{1050, 400, 200, 150}, {1050, 600, 200, 150}}, // no room on its right: below it, the nearest
        {{-50, 700, 200, 150}, {0, 620, 200, 150}},     // past the area: moved inside
    };
    for (const TCase& c : cases)
        EXPECT_EQ(platform::FrameNear(c.Wanted, chart, area), c.Placed) << RectText(c.Wanted);
}

// The analysis window is a tool window of the main window (in front of it, not modal) and stays shown
// after the points selection's OK; its pages show variable names as written; the run dialog shows its
// columns whole; the channel arrows of the current values choose the channel.
TEST_F(ScreenFitApp, ToolWindowsStayInFrontOfTheMainWindowAndShowNamesAsWritten) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    Pump(20);
    graphs::TChartTrace* trace = ShowScreenFitFile();
    ASSERT_NE(trace, nullptr);
    analysis::TTeeAnalysisFrm* frm = OpenTool(foundation::kToolPeakAnalysis);
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(frm->parentWidget(), &form);
    EXPECT_EQ(frm->windowType(), Qt::Tool);
    EXPECT_EQ(frm->windowModality(), Qt::NonModal);
    ASSERT_NE(frm->windowHandle(), nullptr);
    EXPECT_EQ(frm->windowHandle()->transientParent(), form.windowHandle());

    form.activateWindow();
    Pump(20);
    std::optional<QWidget*> dialogParent;
    auto& pointsForm = graphs::GraphModelServices().PointsSelectionForm;
    pointsForm.Bind([&](graphs::TTeePtsSelectionFrm& dialog) {
        dialogParent = dialog.parentWidget();
        dialog.findChild<QPushButton*>("btOK")->click();
        return dialog.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(graphs::ShowPointsSelection(&trace->ModelTrace(), true));
    pointsForm.Unbind();
    ASSERT_TRUE(dialogParent.has_value());
    EXPECT_EQ(*dialogParent, QApplication::activeWindow())
        << "a dialog of the window the points were marked in";
    EXPECT_NE(*dialogParent, nullptr);
    EXPECT_TRUE(frm->isVisible()) << "the tool stays shown after OK";

    // Names as written: "<I> vs. Ewe" is not markup.
    for (QLabel* label : frm->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    QLabel* name = nullptr;
    for (QLabel* label : frm->findChildren<QLabel*>())
        if (!name && label->objectName().startsWith("lbTraceName")) name = label;
    ASSERT_NE(name, nullptr);
    name->setText("<I> vs. Ewe");
    EXPECT_GE(name->sizeHint().width(), name->fontMetrics().horizontalAdvance("<I> vs. Ewe"));
    form.DisplayCursorValues("1 s", "<I> = 2 mA", "");
    EXPECT_EQ(form.findChild<QLabel*>("StatusPanel2")->textFormat(), Qt::PlainText);
    frm->close();
    Pump(20);

    // The run dialog: both columns whole, titles included.
    instruments::TDeviceSynchroList synchro;
    experiments::TfExperimentSelectionFrm run(experiments::ExperimentList(), synchro, {});
    run.show();
    Pump(20);
    QTreeWidget* list = run.List();
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_GE(list->header()->sectionSize(c), list->header()->sectionSizeHint(c)) << c;
    EXPECT_GE(list->viewport()->width(), list->header()->length() - 1);
    run.close();
    Boxes.Clear();
}

// Z Fit's parameter grid: every value whole in its column, and the titles with four parameters still
// in view after the window is made as small as it goes.
TEST_F(ScreenFitApp, ZFitGridShowsItsValuesWholeAndKeepsItsRowsWhenTheWindowShrinks) {
    Start();
    ShowMainWindow();
    ASSERT_NE(ShowScreenFitFile(), nullptr);
    analysis::TTeeAnalysisFrm* frm = OpenTool(foundation::kToolZfit);
    ASSERT_NE(frm, nullptr);
    auto* grid = frm->findChild<QTableWidget*>("GridParam_ZF");
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->rowCount(), 4);
    UserTypeInCell(grid, grid->model()->index(1, 3), "10.04e-6");
    UserTypeInCell(grid, grid->model()->index(2, 3), "9.9512345e3");
    UserTypeInCell(grid, grid->model()->index(1, 5), "1.234e-3");
    Pump(20);
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* cell = grid->item(row, c);
            if (!cell) continue;
            EXPECT_LE(grid->fontMetrics().horizontalAdvance(cell->text()), grid->columnWidth(c) - 6)
                << row << "," << c << " " << cell->text().toStdString();
        }
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        columns += grid->columnWidth(c);
    EXPECT_GE(grid->viewport()->width(), columns);
    frm->resize(frm->minimumSizeHint());
    Pump(20);
    int shown = 0;
    for (int row = 0; row < std::min(grid->rowCount(), 5); ++row)
        shown += grid->rowHeight(row);
    EXPECT_GE(grid->viewport()->height(), shown) << "titles and four parameters";
    frm->close();
    Boxes.Clear();
}

// The channel arrows beside the channel list of the current values: a click where the user sees the
// arrow changes the shown channel.
TEST_F(ScreenFitApp, TheChannelArrowsOfTheCurrentValuesChangeTheChannel) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    Pump(100);
    instruments::TfCurValuesForm* values = form.CurValuesForm();
    auto* channel = Find<QComboBox>(&form, "cmbChannel");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return channel->count() == 2; }, 5000));
    auto* up = Find<QToolButton>(&form, "btnChUp");
    auto* down = Find<QToolButton>(&form, "btnChDown");
    for (QToolButton* arrow : {up, down}) {
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_GE(arrow->height(), 8);
        const QPoint centre = arrow->mapTo(arrow->window(), arrow->rect().center());
        EXPECT_EQ(arrow->window()->childAt(centre), arrow) << arrow->objectName().toStdString();
    }
    const QString first = channel->currentText();
    QTest::mouseClick(down, Qt::LeftButton);
    Pump(20);
    EXPECT_NE(channel->currentText(), first);
    EXPECT_EQ(values->ShownChannel(), channel->currentText().toInt());
    QTest::mouseClick(up, Qt::LeftButton);
    Pump(20);
    EXPECT_EQ(channel->currentText(), first);

    // While the channels run (the list itself is then locked).
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(101));
    browser.ForceSelection(5);
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/arrows.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    Pump(1200); // a refresh of the values and of the run state
    const QString running = channel->currentText();
    QTest::mouseClick(down, Qt::LeftButton);
    Pump(1200);
    EXPECT_NE(channel->currentText(), running);
    EXPECT_EQ(values->ShownChannel(), channel->currentText().toInt());
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(50.0), 0);
    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 20000));
    form.grab().save(QString::fromStdString(ShotPath("app-current-values-channels.png")));
    Boxes.Clear();
}

// The screenshots of Peak Analysis and Z Fit in front of the main window on a 1280 x 800 screen.
TEST_F(ScreenFitApp, PeakAnalysisAndZFitScreenShotsAt1280x800) {
    if (!OnA1280x800Screen())
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    experiments::TfMainForm& form = StartAtFirstStart();
    ASSERT_NE(ShowScreenFitFile(), nullptr);
    form.Browser()->ForceSelection(5); // the technique beside its graph
    Pump(50);
    const std::pair<int, const char*> shots[] = {
        {foundation::kToolPeakAnalysis, "app-peak-analysis-1280x800.png"},
        {foundation::kToolZfit, "app-zfit-1280x800.png"}};
    for (const auto& [tool, file] : shots) {
        analysis::TTeeAnalysisFrm* frm = OpenTool(tool);
        ASSERT_NE(frm, nullptr);
        Pump(50);
        EXPECT_EQ(ScreenFitFault(frm), "") << file;
        EXPECT_TRUE(frm->btClose->isVisible());
        EXPECT_FALSE(frm->sbPages->horizontalScrollBar()->isVisible()) << file;
        SaveScreenShot(form, *frm, file);
    }
    analysis::AnalysisWindow()->close();
    Boxes.Clear();
}

// Message boxes and dialogs open over the window they belong to, not at the screen's corner: the
// screen fit leaves a window that fits where it places itself.
TEST_F(ScreenFitApp, MessageBoxesAndDialogsOpenCentredOverTheirWindow) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QApplication::setActiveWindow(&form);
    Pump(20);
    const TBoxSeen box = ShowServiceBox([](QWidget*) { return true; });
    ASSERT_TRUE(box.Shown);
    EXPECT_EQ(box.Parent, &form);
    EXPECT_LE((box.Frame.center() - form.frameGeometry().center()).manhattanLength(), 40)
        << RectText(box.Frame) << " over " << RectText(form.frameGeometry()) << " in "
        << RectText(form.screen()->availableGeometry());
    // A box of a short text under a long caption is wide enough for its title bar to show the whole
    // caption: the caption in bold beside the box's icon and buttons ("Electrochem...nalysis error").
    const std::string caption = "Electrochemical Noise Analysis error";
    const TBoxSeen titled = ShowServiceBox([](QWidget*) { return true; }, caption);
    ASSERT_TRUE(titled.Shown);
    QFont bold = form.font();
    bold.setBold(true);
    EXPECT_GE(titled.Width, QFontMetrics(bold).horizontalAdvance(QString::fromStdString(caption)) + 100)
        << caption;
    for (QDialog* dialog : {static_cast<QDialog*>(new graphs::TLegendWin(&form)),
                            static_cast<QDialog*>(new graphs::TUsersRepresentationWin(&form)),
                            static_cast<QDialog*>(new textio::TImportTextWin(&form)),
                            static_cast<QDialog*>(new textio::TExpTextWin(&form))}) {
        std::unique_ptr<QDialog> owned(dialog);
        dialog->show();
        Pump(20);
        EXPECT_EQ(CentringFault(dialog, &form), "") << dialog->metaObject()->className();
        EXPECT_EQ(ScreenFitFault(dialog), "") << dialog->metaObject()->className();
    }
    Boxes.Clear();
}

// The analysis window opens where it hides the least of the active graph each time a page opens (also
// after another page was opened and closed); moved by the user, it opens there again.
TEST_F(ScreenFitApp, ToolWindowOpensBesideTheActiveGraphUnlessTheUserMovedIt) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ASSERT_NE(ShowScreenFitFile(), nullptr);
    form.Browser()->ForceSelection(5); // the technique beside its graph
    Pump(50);
    // The graph as it is when the window shows (a form beside it may still be taking its width).
    THidingCheck hidesMoreThanItMust;
    const auto besideGraph = [&](analysis::TTeeAnalysisFrm* frm) -> std::string {
        return hidesMoreThanItMust(
            frm->frameGeometry(),
            GraphInView(graphs::GraphWinManager().GetActiveGraph(), ScreenFitFileValues()),
            frm->screen()->availableGeometry());
    };
    ASSERT_TRUE(GraphLayoutSettled(ScreenFitFileValues())) << "the graph never stopped moving";
    analysis::TTeeAnalysisFrm* frm = OpenTool(foundation::kToolPeakAnalysis);
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(ScreenFitFault(frm), "");
    EXPECT_EQ(besideGraph(frm), "") << "Peak Analysis";
    frm->close();
    Pump(20);
    // Never moved: the next pages open beside the graph again, whatever their size.
    for (int tool : {foundation::kToolZfit, foundation::kToolZsim, foundation::kToolLinearFit}) {
        frm = OpenTool(tool);
        ASSERT_NE(frm, nullptr);
        EXPECT_EQ(besideGraph(frm), "") << analysis::kAnalysisPageCaptions[tool];
    }
    frm->close();
    Pump(20);
    frm = OpenTool(foundation::kToolZfit);
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(besideGraph(frm), "") << "Z Fit after a close";
    // Moved over the graph by the window system while the window settles (the window manager placing it
    // as it frames it, a late answer to an earlier place): still the program's place, which is not saved
    // as the user's, and the next window opens beside the graph again.
    const graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    frm->windowHandle()->setFramePosition(graph->mapToGlobal(graph->rect().center()) -
                                          QPoint(frm->width() / 2, frm->height() / 2));
    Pump(20);
    frm->close();
    Pump(20);
    frm = OpenTool(foundation::kToolZsim);
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(besideGraph(frm), "") << "Z Sim after the window system moved Z Fit as it settled";
    // Moved by the user once it has settled: kept while it is open and the next time it opens.
    const QPoint moved = frm->pos().x() < 150 ? QPoint(200, 100) : QPoint(20, 30);
    UserDragsWindow(frm, moved);
    frm = OpenTool(foundation::kToolPeakAnalysis);
    EXPECT_EQ(frm->pos(), moved);
    frm->close();
    Pump(20);
    frm = OpenTool(foundation::kToolZsim);
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(frm->pos(), moved);
    frm->close();
    Boxes.Clear();
}

// Under a real X server with a window manager (the app_tests_window_manager run: xvfb-run at
// 1280 x 800 with openbox): every dialog and tool window, its frame as the window manager draws it,
// inside the screen's free area, and every dialog and message box centred over its window.
TEST_F(ScreenFitApp, FramesUnderAWindowManagerStayInsideTheScreenAndOverTheirWindow) {
    if (qEnvironmentVariableIsEmpty("LU_WINDOW_MANAGER") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server with a window manager, as the app_tests_window_manager run gives";
    experiments::TfMainForm& form = StartAtFirstStart();
    ASSERT_TRUE(lu::test::PumpUntil([&] { return Framed(&form); }, 60000)) << "no window manager";
    ASSERT_TRUE(Settled(form)) << "the main window never stopped moving";
    EXPECT_EQ(ScreenFitFault(&form), "");
    ASSERT_NE(ShowScreenFitFile(), nullptr);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    const auto settle = SettleFramed;

    // Every dialog and window of the program as a window of the main window.
    QApplication::setActiveWindow(&form);
    instruments::TDeviceSynchroList synchro;
    TNoFilesChosen noFiles;
    for (const auto& [name, make] : EveryWindow(form, graph, synchro)) {
        std::unique_ptr<QWidget> window(make());
        Qt::WindowFlags flags = window->windowFlags();
        if ((flags & Qt::WindowType_Mask) == Qt::Widget) flags |= Qt::Window;
        window->setParent(&form, flags);
        const bool placesItself = window->testAttribute(Qt::WA_Moved);
        const bool dialog = qobject_cast<QDialog*>(window.get()) != nullptr;
        window->show();
        const auto placed = [&] {
            return placesItself || (ScreenFitFault(window.get()).empty() &&
                                    (!dialog || CentringFault(window.get(), &form).empty()));
        };
        if (!settle(window.get(), placed) || placesItself) continue;
        EXPECT_EQ(ScreenFitFault(window.get()), "") << name;
        if (qobject_cast<QDialog*>(window.get())) {
            EXPECT_EQ(CentringFault(window.get(), &form), "") << name;
        }
    }

    // A message box of the program over the main window, looked at once it is framed and centred (the
    // window manager frames it, and the screen fit centres it again, a moment after it shows: on a loaded
    // machine long after); one that never gets there is looked at after the wait all the same.
    QApplication::setActiveWindow(&form);
    Pump(20);
    const TBoxSeen box = ShowServiceBox([&](QWidget* w) {
        return Framed(w) &&
               (w->frameGeometry().center() - form.frameGeometry().center()).manhattanLength() <= 60;
    });
    ASSERT_TRUE(box.Shown);
    EXPECT_EQ(box.Parent, &form);
    EXPECT_TRUE(box.Frame.isValid() && form.screen()->availableGeometry().contains(box.Frame))
        << RectText(box.Frame);
    EXPECT_LE((box.Frame.center() - form.frameGeometry().center()).manhattanLength(), 60)
        << RectText(box.Frame) << " over " << RectText(form.frameGeometry());

    // The tool window on every page beside the graph, then again after it was closed (never moved),
    // and the zone choice of Rp Fit off the graph too.
    form.Browser()->ForceSelection(5); // the technique beside its graph
    Pump(50);
    // The graph, its window's controls and its points as they are when the window shows: on a loaded
    // machine the technique's form beside the graph may take its width after the selection, which moves
    // the graph, and the tool window then goes beside the graph where it is now.
    THidingCheck hidesMoreThanItMust;
    const auto besideGraph = [&](const QRect& frame) -> std::string {
        return hidesMoreThanItMust(
            frame, GraphInView(graphs::GraphWinManager().GetActiveGraph(), ScreenFitFileValues()),
            form.screen()->availableGeometry());
    };
    const auto openFramed = [&](int tool) {
        analysis::TTeeAnalysisFrm* frm = OpenTool(tool);
        if (frm) {
            settle(frm, [&] { return ScreenFitFault(frm).empty() && besideGraph(ShownFrame(frm)).empty(); });
        }
        return frm;
    };
    ASSERT_TRUE(GraphLayoutSettled(ScreenFitFileValues())) << "the graph never stopped moving";
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (Program->ToolOffer().SwitchedOff(tool)) continue;
        analysis::TTeeAnalysisFrm* frm = openFramed(tool);
        ASSERT_NE(frm, nullptr) << tool;
        const char* caption = analysis::kAnalysisPageCaptions[tool];
        EXPECT_EQ(ScreenFitFault(frm), "") << caption;
        EXPECT_TRUE(frm->btClose->isVisible()) << caption;
        EXPECT_EQ(besideGraph(ShownFrame(frm)), "") << caption;
    }
    analysis::AnalysisWindow()->close();
    Pump(50);
    for (int closed : {int{foundation::kToolPeakAnalysis}, int{foundation::kToolZfit}}) {
        for (int tool :
             {closed, int{foundation::kToolZfit}, int{foundation::kToolZsim}, int{foundation::kToolRpFit}}) {
            // The closed window took its cursors off the graph, whose window then lays its controls out
            // again: the next window is placed beside the graph as it then shows.
            ASSERT_TRUE(GraphLayoutSettled(ScreenFitFileValues())) << "the graph never stopped moving";
            analysis::TTeeAnalysisFrm* frm = openFramed(tool);
            ASSERT_NE(frm, nullptr) << tool;
            EXPECT_EQ(besideGraph(ShownFrame(frm)), "")
                << analysis::kAnalysisPageCaptions[tool] << " after "
                << analysis::kAnalysisPageCaptions[closed] << " was closed";
        }
        if (closed == foundation::kToolZfit) break;
        analysis::AnalysisWindow()->close();
        Pump(50);
    }
    // Rp Fit asks which zone of a graph's trace: its box, framed, keeps off that graph too.
    graphs::TChartTrace* shown = ShowScreenFitFile();
    ASSERT_NE(shown, nullptr);
    graph = graphs::GraphWinManager().GetActiveGraph();
    const QRect markedRect(graph->mapToGlobal(QPoint(0, 0)), graph->size());
    analysis::TTeeAnalysisFrm* rp = analysis::AnalysisWindow();
    QApplication::setActiveWindow(rp);
    Pump(50);
    QRect zoneBox;
    auto& run = graphs::GraphModelServices().PointsSelectionForm;
    run.Bind([&](graphs::TTeePtsSelectionFrm& dialog) {
        dialog.show();
        settle(&dialog, [&] { return form.screen()->availableGeometry().contains(ShownFrame(&dialog)); });
        zoneBox = ShownFrame(&dialog);
        UserClick(dialog.findChild<QPushButton*>("btCancel"));
        return false;
    });
    // The mouse left on the graph (the user pressed Calculate from the keyboard).
    QCursor::setPos(markedRect.center());
    Pump(20);
    graphs::GraphModelServices().PointsSelection.Get()(&shown->ModelTrace(), false);
    run.Unbind();
    ASSERT_TRUE(zoneBox.isValid());
    EXPECT_TRUE(form.screen()->availableGeometry().contains(zoneBox)) << RectText(zoneBox);
    EXPECT_LE(Covered(zoneBox, markedRect),
              LeastCovered(zoneBox.size(), markedRect, form.screen()->availableGeometry()) +
                  8 * zoneBox.height())
        << "the zone choice at " << RectText(zoneBox) << " over the graph at " << RectText(markedRect);
    analysis::AnalysisWindow()->close();
    Pump(20);
    Boxes.Clear();
}

// A dialog whose layout gives it another size a moment after it is shown (the toolkit centred it with the
// size it had then) ends centred over its window once the window manager has framed it, growing or
// shrinking.
TEST_F(ScreenFitApp, ADialogWhoseSizeSettlesAfterItShowsEndsCentredUnderAWindowManager) {
    if (qEnvironmentVariableIsEmpty("LU_WINDOW_MANAGER") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server with a window manager, as the app_tests_window_manager run gives";
    experiments::TfMainForm& form = StartAtFirstStart();
    ASSERT_TRUE(lu::test::PumpUntil([&] { return Framed(&form); }, 60000)) << "no window manager";
    ASSERT_TRUE(Settled(form)) << "the main window never stopped moving";
    for (const QSize change : {QSize(-38, -114), QSize(60, 90)}) {
        SCOPED_TRACE(RectText(QRect(QPoint(0, 0), change)));
        QApplication::setActiveWindow(&form);
        auto window = std::make_unique<textio::TExpTextWin>();
        window->setParent(&form, window->windowFlags());
        window->setMinimumSize(100, 100);
        QTimer::singleShot(0, window.get(), [&] { window->resize(window->size() + change); });
        window->show();
        SettleFramed(window.get(), [&] { return CentringFault(window.get(), &form).empty(); });
        EXPECT_EQ(CentringFault(window.get(), &form), "");
    }
}

// On a Nyquist plot of an impedance file filling the graph, Z Fit and Tafel Fit open where they hide the
// least of the graph window's controls, then of the points: not over the high frequencies (small Re(Z))
// that fix the series resistance, nor over the representation box.
TEST_F(ScreenFitApp, ToolWindowsHideTheLeastOfTheDataAndTheControlsUnderAWindowManager) {
    if (qEnvironmentVariableIsEmpty("LU_WINDOW_MANAGER") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server with a window manager, as the app_tests_window_manager run gives";
    experiments::TfMainForm& form = StartAtFirstStart();
    ASSERT_TRUE(lu::test::PumpUntil([&] { return Framed(&form); }, 60000)) << "no window manager";
    ASSERT_TRUE(Settled(form)) << "the main window never stopped moving";
    // The technique's node clicked: its form and the graph beside it.
    {
        experiments::TBrowserSelection selection;
        std::string reason;
        ASSERT_TRUE(form.Browser()->GetCurSelection(selection, reason)) << reason;
        ASSERT_TRUE(selection.TechsNode && selection.TechsNode->childCount() > 0);
        UserClickTreeItem(form.Browser()->Tree(), selection.TechsNode->child(0));
        Pump(50);
    }
    // 100 Ohm in series with 1 kOhm parallel to 10 uF, 100 kHz to 10 mHz, 10 points a decade.
    constexpr int kPoints = 71;
    const auto z = [](int i) {
        const double f = 1e5 * std::pow(10.0, -i / 10.0);
        const std::complex<double> jwc(0, 2 * 3.14159265358979323846 * f * 1e-5);
        return std::pair{f, 100.0 + 1.0 / (jwc + 1e-3)};
    };
    std::vector<QPointF> values;
    for (int i = 0; i < kPoints; ++i)
        values.emplace_back(static_cast<float>(z(i).second.real()), static_cast<float>(-z(i).second.imag()));
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/eis.kxr",
                  graphs::test::DataFileBytes({32, 37, 38}, kPoints, 29 /* an impedance technique */,
                                              [&](int var, int i) {
                                                  return var == 32   ? z(i).first
                                                         : var == 37 ? z(i).second.real()
                                                                     : -z(i).second.imag();
                                              }));
    ShowFileWithAxes(Tmp.Root() + "data/", "eis.kxr", 37, 38);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(graph && graph->TraceCount() == 1);
    auto* window = dynamic_cast<QWidget*>(graph->GraphWin());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return graph->isVisible(); }, 5000));
    // "<>" clicked: the graph takes the parameters' width too, and no tool window fits beside it.
    UserClick(form.findChild<QPushButton*>("sbtnExpand"));
    Pump(50);
    const QRect area = form.screen()->availableGeometry();
    for (const char* item : {"mnuZfit", "mnuTafelFit"}) {
        QApplication::setActiveWindow(&form);
        Pump(20);
        auto* action = window->findChild<QAction*>(item);
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr) << item;
        THidingCheck hidesMoreThanItMust;
        const auto fault = [&] {
            return hidesMoreThanItMust(ShownFrame(frm), GraphInView(graph, values), area);
        };
        SettleFramed(frm, [&] { return ScreenFitFault(frm).empty() && fault().empty(); });
        EXPECT_EQ(ScreenFitFault(frm), "") << item;
        EXPECT_EQ(fault(), "") << item;
        if (std::string(item) == "mnuZfit") SaveScreenShot(form, *frm, "app-zfit-nyquist-1280x800.png");
        frm->close();
        Pump(50);
    }
    Boxes.Clear();
}

// The points of a CV of two identical cycles (time, Ewe, I, cycle number): a peak on the way up and one
// on the way back.
constexpr int kPlacedCvPoints = 400;
double PlacedCvValue(int var, int i) {
    const int k = i % 200;
    const double e = k < 100 ? -0.4 + 0.01 * k : 0.6 - 0.01 * (k - 100);
    const double up = std::exp(-std::pow((e - 0.25) / 0.06, 2)),
                 down = std::exp(-std::pow((e - 0.1) / 0.06, 2));
    switch (var) {
    case 4:
        return i;
    case 6:
        return e;
    case 8:
        return k < 100 ? up + 0.01 : -down - 0.01;
    default:
        return 1 + i / 200;
    }
}

// What a user looks at in every graph of a graph window: the graph window's controls, the panel's "<>",
// the axis labels of every graph, the points the active graph's 2D chart draws (its traces' data where
// the chart's axes put them) and those the others draw.
TGraphInView GraphsInView(graphs::TTeeGraphWin& window) {
    graphs::TTeeGraph* active = window.GetActiveGraph();
    TGraphInView all = GraphInView(active, {});
    for (int slot = 1; slot <= window.GraphCount(); ++slot) {
        graphs::TTeeGraph* graph = window.GetGraph(slot);
        QCustomPlot* chart = graph->DataChart2D();
        if (!chart->isVisible()) continue;
        if (graph != active) AddAxisLabels(chart, all.Labels);
        std::vector<QPoint>& points = graph == active ? all.Points : all.OtherPoints;
        for (int k = 0; k < chart->plottableCount(); ++k) {
            QCPAbstractPlottable* plot = chart->plottable(k);
            QCPPlottableInterface1D* data = plot->visible() ? plot->interface1D() : nullptr;
            for (int i = 0; data && i < data->dataCount(); ++i) {
                const QPoint at =
                    plot->coordsToPixels(data->dataMainKey(i), data->dataMainValue(i)).toPoint();
                if (chart->axisRect()->rect().contains(at)) points.push_back(chart->mapToGlobal(at));
            }
        }
    }
    return all;
}

// The splitter's handle dragged with the mouse by `dx` pixels, as a user widens or narrows a pane.
void UserDragsSplitter(QSplitter* splitter, int dx) {
    QSplitterHandle* handle = splitter->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(dx / 2, 0));
    QTest::mouseMove(handle, grip + QPoint(dx, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(dx, 0));
    lu::test::Pump(20);
}

// Every tool page of the analysis menu over a CV scaled to the graph, in every layout a user makes of the
// main window, taken from the program: each splitter of the main window between two shown panes (the
// experiment tree, the technique's form) as it is, dragged 200 px either way and all at once (the tree
// wider, the form narrower), each with the form shown and hidden by "<>", with one graph and with two; and
// a 3D view above the CV beside a widened tree. Each page opens where it touches the fewest of the graph
// window's controls and the panel's "<>", then hides the fewest points of the active graph, then the least
// of the axis labels, that a window of its size must anywhere on the screen.
TEST_F(ScreenFitApp, ToolPagesHideTheLeastOfTheGraphsInEveryLayoutAt1280x800) {
    if (!OnA1280x800Screen())
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    const bool windowManager = !qEnvironmentVariableIsEmpty("LU_WINDOW_MANAGER");
    // The 3D view in a program of its own (its graph shows no file the tools added).
    for (const bool view3D : {true, false}) {
        StartAfresh();
        experiments::TfMainForm& form = Program->MainForm();
        form.show();
        form.TimerSplashScreenTimer();
        if (windowManager) {
            ASSERT_TRUE(lu::test::PumpUntil([&] { return Framed(&form); }, 10000)) << "no window manager";
            ASSERT_TRUE(Settled(form)) << "the main window never stopped moving";
        }
        Pump(50);
        ASSERT_TRUE(AddTechniqueFromTree(103)); // a CV, its form beside the graph pane
        form.Browser()->ForceSelection(5);
        Pump(50);
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/placed-cv.kxr",
                      graphs::test::DataFileBytes({4, 6, 8, 24}, kPlacedCvPoints, 6, PlacedCvValue));
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        ASSERT_NE(window, nullptr);
        graphs::TTeeGraph* g = window->GetActiveGraph();
        ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/placed-cv.kxr", 6, 8), nullptr);
        // Scaled to the curve, as a recorded CV shows: its points fill the graph's width.
        g->mnuAutoScaleXYClick();
        const QRect area = form.screen()->availableGeometry();
        // The pages of the analysis menu, opened one after the other in the layout as it is, each closed
        // again; the screenshot of the pages named in `shots`.
        int layouts = 0;
        const auto everyPage = [&](const std::string& layout,
                                   const std::map<std::string, std::string>& shots) {
            SCOPED_TRACE(layout);
            ++layouts;
            for (int slot = 1; slot <= window->GraphCount(); ++slot)
                window->GetGraph(slot)->DataChart2D()->replot();
            Pump(50);
            THidingCheck hidesMoreThanItMust;
            int pages = 0;
            window->popupMnuAnalysisPopup();
            std::vector<QAction*> items;
            for (QMenu* menu : window->popupMnuAnalysis->findChildren<QMenu*>())
                for (QAction* item : menu->actions())
                    if (!item->isSeparator() && !item->menu() && item->isVisible() && item->isEnabled())
                        items.push_back(item);
            for (QAction* item : items) {
                SCOPED_TRACE(item->objectName().toStdString());
                QApplication::setActiveWindow(&form);
                // An item that opens a dialog of its own (not a page) is cancelled.
                QTimer cancel;
                QObject::connect(&cancel, &QTimer::timeout, [] {
                    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                        dialog->reject();
                });
                cancel.start(20);
                item->trigger();
                cancel.stop();
                Pump(20);
                analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
                if (!frm || !frm->isVisible()) continue;
                const auto fault = [&] {
                    return hidesMoreThanItMust(ShownFrame(frm), GraphsInView(*window), area);
                };
                if (windowManager)
                    SettleFramed(frm, [&] { return ScreenFitFault(frm).empty() && fault().empty(); });
                EXPECT_EQ(ScreenFitFault(frm), "");
                EXPECT_EQ(fault(), "");
                if (const auto shot = shots.find(item->objectName().toStdString()); shot != shots.end())
                    SaveScreenShot(form, *frm, shot->second.c_str());
                ++pages;
                frm->close();
                Pump(20);
            }
            EXPECT_GE(pages, 15);
            Boxes.Clear();
        };
        // Every layout the splitters and "<>" give together: each splitter of the main window between two
        // shown panes as it is, dragged 200 px either way, and every one at once (the tree wider, the panes
        // beside it narrower, as a user lays out a long tree beside the graph), each with the form shown and
        // hidden by "<>" (where "<>" hides a dragged pane, the layout is the undragged one and is left out).
        // The screenshots of the pages named in `shots` under a layout's label ("as started", "<pane>
        // wide", "<pane> narrow", "all dragged", each followed by " <>" when widened).
        auto* expand = Find<QPushButton>(&form, "sbtnExpand");
        ASSERT_NE(expand, nullptr);
        const auto everyLayout = [&](const std::string& graphs,
                                     const std::map<std::string, std::map<std::string, std::string>>& shots) {
            std::vector<QSplitter*> splitters;
            for (QSplitter* splitter : form.findChildren<QSplitter*>())
                if (splitter->isVisible() && splitter->orientation() == Qt::Horizontal &&
                    splitter->count() >= 2 && splitter->widget(0)->isVisible() &&
                    splitter->widget(1)->isVisible())
                    splitters.push_back(splitter);
            ASSERT_GE(splitters.size(), 2u) << "the tree's and the form's splitters";
            const auto inLayout = [&](const std::vector<int>& drags, const std::string& label) {
                std::vector<QList<int>> kept;
                std::string layout = graphs;
                for (size_t k = 0; k < splitters.size(); ++k) {
                    kept.push_back(splitters[k]->sizes());
                    if (drags[k] == 0) continue;
                    UserDragsSplitter(splitters[k], drags[k]);
                    layout += ", " + splitters[k]->widget(0)->objectName().toStdString() + " at " +
                              std::to_string(splitters[k]->sizes()[0]) + " px";
                }
                for (const bool widened : {false, true}) {
                    if (widened) {
                        UserClick(expand);
                        bool dragShows = true;
                        for (size_t k = 0; k < splitters.size(); ++k)
                            if (drags[k] != 0 && !splitters[k]->widget(0)->isVisible()) dragShows = false;
                        if (!dragShows) break;
                    }
                    ASSERT_TRUE(GraphLayoutSettled({})) << "the graph never stopped moving";
                    const std::string name = label + (widened ? " <>" : "");
                    const auto shot = shots.find(name);
                    everyPage(layout + (widened ? ", widened by <>" : ""),
                              shot == shots.end() ? std::map<std::string, std::string>{} : shot->second);
                }
                UserClick(expand);
                ASSERT_TRUE(splitters.front()->widget(0)->isVisible() &&
                            splitters.back()->widget(0)->isVisible());
                for (size_t k = 0; k < splitters.size(); ++k)
                    splitters[k]->setSizes(kept[k]);
                Pump(50);
            };
            inLayout(std::vector<int>(splitters.size(), 0), "as started");
            for (size_t k = 0; k < splitters.size(); ++k)
                for (const int dx : {200, -200}) {
                    std::vector<int> drags(splitters.size(), 0);
                    drags[k] = dx;
                    inLayout(drags, splitters[k]->widget(0)->objectName().toStdString() +
                                        (dx > 0 ? " wide" : " narrow"));
                }
            std::vector<int> all;
            for (QSplitter* splitter : splitters)
                all.push_back(splitter->widget(0)->objectName() == QStringLiteral("pnlBrowser") ? 200 : -200);
            inLayout(all, "all dragged");
        };
        if (view3D) {
            // A 3D view above the CV, the tree widened.
            UserEnters3D(g, "Ewe/V", "I/mA", "cycle number");
            ASSERT_TRUE(g->Show3D && g->DataChart2D()->isVisible())
                << ::testing::PrintToString(Boxes.Texts());
            auto* tree = Find<QSplitter>(&form, "Splitter1");
            ASSERT_NE(tree, nullptr);
            UserDragsSplitter(tree, 350);
            everyPage("3D above the CV, tree " + std::to_string(tree->sizes()[0]) + " px",
                      {{"mnuMinMax", "app-minmax-3d-wide-tree-1280x800.png"},
                       {"mnuZSim", "app-zsim-1280x800.png"}});
            continue;
        }
        everyLayout("one graph",
                    {{"pnlBrowser wide",
                      {{"mnuCVsim", "app-cvsim-wide-tree-1280x800.png"},
                       {"mnuTafelFit", "app-tafelfit-wide-tree-1280x800.png"},
                       {"mnuWaveAnalysis", "app-wave-wide-tree-1280x800.png"}}},
                     {"pnlBrowser narrow <>", {{"mnuCVsim", "app-cvsim-narrow-tree-widened-1280x800.png"}}}});
        g->PopupMnu2DPopup();
        // The new graph takes the graph's files; where it asks which (the tools added their traces), the
        // choice is accepted.
        QTimer accept;
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto* legend = qobject_cast<graphs::TLegendWin*>(QApplication::activeModalWidget()))
                UserClick(legend->bOK);
        });
        accept.start(20);
        g->PopupMnu2D()->findChild<QAction*>("mnuAddGraph")->trigger();
        accept.stop();
        Pump(50);
        ASSERT_EQ(window->GraphCount(), 2);
        // The CV's graph (the upper one) clicked beside its axis, to work on its curve.
        QCustomPlot* upper = window->GetGraph(1)->DataChart2D();
        QTest::mouseClick(
            upper, Qt::LeftButton, {},
            QPoint(upper->axisRect()->rect().left() / 2, upper->axisRect()->rect().center().y()));
        Pump(20);
        ASSERT_EQ(window->GetActiveGraph(), window->GetGraph(1));
        everyLayout("two graphs",
                    {{"pnlBrowser wide", {{"mnuRpFit", "app-rpfit-two-graphs-wide-tree-1280x800.png"}}},
                     {"as started <>", {{"mnuMinMax", "app-minmax-two-graphs-1280x800.png"}}},
                     {"pnlBrowser narrow <>",
                      {{"mnuPeakAnalysis", "app-peak-two-graphs-narrow-tree-widened-1280x800.png"}}}});
        EXPECT_GE(layouts, 18);
    }
}

// No caption or title cut: every tool window's title, Z Sim's grid titles and values whole, "Ece" whole in
// the cell drawing.
TEST_F(ScreenFitApp, CaptionsAndTitlesAreWhole) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    Pump(50);
    auto* drawing = Find<instruments::TGraphConnWin>(&form, "GraphConn");
    ASSERT_NE(drawing, nullptr);
    EXPECT_GE(drawing->EceMarkRect().width(), drawing->fontMetrics().horizontalAdvance("Ece"));
    EXPECT_TRUE(QRect(QPoint(0, 0), drawing->minimumSize()).contains(drawing->EceMarkRect()));
    // The cell labels of the series-4 models, side by side below their electrodes.
    const char* cellLabels[3] = {"WE", "REF", "CE"};
    for (int i = 0; i < 3; ++i) {
        const QRect r = drawing->CellLabelRect(i);
        EXPECT_GE(r.width(), drawing->fontMetrics().horizontalAdvance(cellLabels[i])) << cellLabels[i];
        EXPECT_TRUE(QRect(QPoint(0, 0), drawing->minimumSize()).contains(r)) << cellLabels[i];
        if (i > 0) {
            EXPECT_FALSE(r.intersects(drawing->CellLabelRect(i - 1))) << cellLabels[i];
        }
        EXPECT_FALSE(r.intersects(drawing->EceMarkRect())) << cellLabels[i];
    }

    ASSERT_NE(ShowScreenFitFile(), nullptr);
    // Every tool window is wide enough for its title bar to show the page's whole name: the name in bold
    // beside the window's icon and three buttons (Kramers-Kronig's read "Kram... ronig").
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (Program->ToolOffer().SwitchedOff(tool)) continue;
        analysis::TTeeAnalysisFrm* page = OpenTool(tool);
        ASSERT_NE(page, nullptr) << tool;
        QFont bold = page->font();
        bold.setBold(true);
        const int titleRoom = QFontMetrics(bold).horizontalAdvance(page->windowTitle()) + 100;
        EXPECT_GE(page->width(), titleRoom) << page->windowTitle().toStdString();
    }
    analysis::TTeeAnalysisFrm* frm = OpenTool(foundation::kToolZsim);
    ASSERT_NE(frm, nullptr);
    auto* grid = frm->findChild<QTableWidget*>("GridParam_ZS");
    ASSERT_NE(grid, nullptr);
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (const QTableWidgetItem* cell = grid->item(row, c)) {
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(cell->text()), grid->columnWidth(c) - 6)
                    << row << "," << c << " " << cell->text().toStdString();
            }
    frm->close();
    Boxes.Clear();
}

// Under a real window manager: the Debug window opens framed at the top-right corner of the screen's free
// area each time, its whole frame inside it (it is placed before it is mapped, never moved while mapped).
TEST_F(ScreenFitApp, DebugWindowUnderAWindowManagerOpensFramedAtTheTopRightCorner) {
    if (qEnvironmentVariableIsEmpty("LU_WINDOW_MANAGER") || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server with a window manager, as the app_tests_window_manager run gives";
    experiments::TfMainForm& form = StartAtFirstStart();
    ASSERT_TRUE(lu::test::PumpUntil([&] { return Framed(&form); }, 60000)) << "no window manager";
    ASSERT_TRUE(Settled(form)) << "the main window never stopped moving";
    const QRect area = form.screen()->availableGeometry();
    for (int shown = 0; shown < 5; ++shown) {
        foundation::TfDebugForm debug;
        debug.show();
        const auto atCorner = [&] {
            const QRect frame = debug.frameGeometry();
            return Framed(&debug) && area.contains(frame) && std::abs(frame.right() - area.right()) <= 2 &&
                   frame.top() == area.top();
        };
        EXPECT_TRUE(lu::test::PumpUntil(atCorner, 5000))
            << RectText(debug.frameGeometry()) << " in " << RectText(area);
    }
}

} // namespace
} // namespace lu::app::test
