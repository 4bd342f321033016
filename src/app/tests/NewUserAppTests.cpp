// What a new user meets in the graph pane of the main window at 1280 x 800: a toolbar of two rows
// with every control in view, an empty chart without a legend box or origin lines, bottom labels
// that leave room for each other on a narrow chart, and a Nyquist chart at equal scale that shows
// every point.
#include "AppFixture.h"
#include "UserActions.h"
#include "ScriptedInputQueries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <qcustomplot.h>

#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/SettingsModule.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartAxisTicker.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/HiddenMark.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/TechniqueFactory.h"

namespace lu::app::test {
namespace {

constexpr int kNuTime = 4;
constexpr int kNuEwe = 6;
constexpr int kNuReZ = 37;
constexpr int kNuMinusImZ = 38;
constexpr int32_t kNuCv = 103;
constexpr int32_t kNuPeis = 104;

class NewUserApp : public AppTest {
protected:
    // The main window at 1280 x 800 with a data file of these variables drawn in the first graph of
    // its graph pane; the window of that graph.
    // `vars` are the file's variables ({x, y} when empty), `modules` bytes appended to the file.
    graphs::TTeeGraphWin* ShowFile(const char* name, int x, int y,
                                   const std::function<double(int, int)>& value, int points,
                                   std::vector<int> vars = {}, const std::string& modules = {}) {
        Start();
        experiments::TfMainForm& main = ShowMainWindow();
        // A CV in the experiment, its form shown beside the graph pane.
        if (!AddTechniqueFromTree(kNuCv)) return nullptr;
        main.Browser()->ForceSelection(5);
        Pump(50);
        std::filesystem::create_directories(Tmp.Root() + "data");
        if (vars.empty()) vars = {x, y};
        Tmp.WriteFile(std::string("data/") + name,
                      graphs::test::DataFileBytes(vars, points, 6, value) + modules);
        graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
        if (!window) return nullptr;
        graphs::TTeeGraph* g = window->GetGraph(1) ? window->GetGraph(1) : window->AddGraph();
        if (!g || !graphs::test::ShowFileTrace(g, Tmp.Root() + "data/" + name, x, y)) return nullptr;
        g->Controler()->AutoScale(1);
        Pump(100);
        return window;
    }
};

// The right end of a control, in the coordinates of the window.
int RightEdgeIn(const QWidget* w, const QWidget* window) {
    return w->mapTo(window, QPoint(w->width(), 0)).x();
}

TEST_F(NewUserApp, GraphToolbarHasTwoRowsWithEveryControlInView) {
    graphs::TTeeGraphWin* window = ShowFile(
        "ramp.kxr", kNuTime, kNuEwe, [](int v, int i) { return v == 4 ? i : 0.01 * i; }, 40);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    QToolBar* first = window->ToolBarGraph;
    QToolBar* second = window->ToolBarGraphRow2;
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->geometry().top(), first->geometry().top());
    const QWidget* firstRow[] = {window->btnScroll,   window->btnCursorSnap, window->btnSelection,
                                 window->btnZoomIn,   window->btnZoomOut,    window->btnZoomBack,
                                 window->btnAutoScale};
    for (const QWidget* w : firstRow) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(first->isAncestorOf(w)) << w->objectName().toStdString();
        EXPECT_LE(RightEdgeIn(w, window), window->width()) << w->objectName().toStdString();
    }
    const QWidget* secondRow[] = {window->cmboRepresentation,
                                  window->chkCycleLoopSelection,
                                  window->cmboCycleLoopSelection,
                                  window->neCycleLoopSelection,
                                  window->sbLess,
                                  window->sbMore};
    for (const QWidget* w : secondRow) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(second->isAncestorOf(w)) << w->objectName().toStdString();
        EXPECT_LE(RightEdgeIn(w, window), window->width()) << w->objectName().toStdString();
    }
    EXPECT_EQ(window->chkCycleLoopSelection->text(), "Show :");
    // Nothing overflows behind the toolbar's extension arrow.
    for (QToolBar* bar : {first, second})
        for (auto* ext : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
            EXPECT_FALSE(ext->isVisible()) << bar->objectName().toStdString();
    window->grab().save(QString::fromStdString(ShotPath("app-graph-toolbar-two-rows.png")));
}

// An empty chart shows neither the legend box nor the origin lines its look asks for; both come with
// the first trace.
TEST_F(NewUserApp, EmptyChartDrawsNoLegendOrOriginUntilATraceIsThere) {
    graphs::TTeeGraphWin* window = ShowFile(
        "ramp.kxr", kNuTime, kNuEwe, [](int v, int i) { return v == 4 ? i - 20 : 0.01 * i - 0.2; }, 40);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->AddGraph();
    ASSERT_NE(g, nullptr);
    graphs::TGraphSetupControler* ctl = g->Controler();
    graphs::TChartLook look = ctl->Current().Look;
    look.ShowOrigin = 1;
    look.LegendVisible = 1;
    ASSERT_TRUE(ctl->ApplyChartLook(look));
    QCustomPlot* chart = g->DataChart2D();
    chart->xAxis->setRange(-1, 1);
    chart->yAxis->setRange(-1, 1);
    chart->replot();
    EXPECT_EQ(g->TraceCount(), 0);
    EXPECT_FALSE(chart->legend->visible());
    EXPECT_FALSE(ctl->XOriginLine()->visible());
    EXPECT_FALSE(ctl->YOriginLine()->visible());
    graphs::TChartLook kept;
    ctl->GetChartLook(kept);
    EXPECT_EQ(kept.LegendVisible, 1); // the look still asks for them
    EXPECT_EQ(kept.ShowOrigin, 1);

    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/ramp.kxr", kNuTime, kNuEwe), nullptr);
    chart->xAxis->setRange(-30, 30);
    chart->yAxis->setRange(-1, 1);
    chart->replot();
    EXPECT_TRUE(chart->legend->visible());
    EXPECT_TRUE(ctl->XOriginLine()->visible());
    EXPECT_TRUE(ctl->YOriginLine()->visible());
}

// Squeezed from a wide chart to a narrow one, the bottom axis labels follow the new width: the
// increment is worked out for the width the chart has, and the labels do not run together.
TEST_F(NewUserApp, BottomLabelsLeaveRoomForThemselvesAfterTheChartNarrows) {
    graphs::TTeeGraphWin* window = ShowFile(
        "long.kxr", kNuTime, kNuEwe, [](int v, int i) { return v == 4 ? 25.0 * i : 0.01 * i; }, 101);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    QCustomPlot* chart = g->DataChart2D();
    auto ticker = chart->xAxis->ticker().dynamicCast<graphs::TChartAxisTicker>();
    ASSERT_TRUE(ticker);
    for (const int width : {900, 300, 228}) {
        chart->setFixedWidth(width);
        Pump(200);
        const int length = chart->axisRect()->width();
        EXPECT_EQ(ticker->LastLengthPx(), length) << width;
        const QFontMetrics fm(chart->xAxis->tickLabelFont());
        const QVector<double> ticks = chart->xAxis->tickVector();
        const QVector<QString> labels = chart->xAxis->tickVectorLabels();
        ASSERT_GE(ticks.size(), 2) << width;
        // Neighbouring labels, centred on their ticks, leave a gap between them.
        for (int i = 1; i < ticks.size(); ++i) {
            const double gap =
                chart->xAxis->coordToPixel(ticks[i]) - chart->xAxis->coordToPixel(ticks[i - 1]);
            const double half = (fm.horizontalAdvance(labels[i]) + fm.horizontalAdvance(labels[i - 1])) / 2.0;
            EXPECT_GT(gap, half) << width << " " << labels[i - 1].toStdString() << " "
                                 << labels[i].toStdString();
        }
    }
    window->grab().save(QString::fromStdString(ShotPath("app-graph-narrow-labels.png")));
}

// "Separate traces" ticked for Bode Impedance (as the representations editor stores it): picking the
// representation in the graph window puts the phase on a second graph of the window, the modulus on
// the first.
TEST_F(NewUserApp, ARepresentationWithSeparateTracesFillsASecondGraph) {
    constexpr int kFreq = 32, kPhase = 35, kModZ = 36;
    graphs::TTeeGraphWin* window =
        ShowFile("bode.kxr", kFreq, kModZ, [](int v, int i) { return v == kFreq ? 1e5 / (i + 1) : 10.0 + i; },
                 20, {kNuTime, kFreq, kPhase, kModZ});
    ASSERT_NE(window, nullptr);
    int bode = -1;
    ASSERT_TRUE(graphs::StandardRepresentations().FindByName("Bode Impedance", bode));
    graphs::TGraphRepresentation r = graphs::StandardRepresentations().GetRepresentation(bode);
    r.SeparateTraces = 1;
    graphs::StandardRepresentations().Replace(bode, r);
    window->FillRepresentationList();
    QComboBox* box = Find<QComboBox>(window, "cmboRepresentation");
    const int item = box->findText(QStringLiteral("Bode Impedance"));
    ASSERT_GE(item, 0);
    box->setCurrentIndex(item);
    emit box->activated(item);
    Pump(100);
    ASSERT_EQ(window->GraphCount(), 2);
    graphs::TTeeGraph* first = window->GetGraph(1);
    graphs::TTeeGraph* second = window->GetGraph(2);
    ASSERT_EQ(first->TraceCount(), 1);
    EXPECT_EQ(first->Traces()->At(0)->GetInfo().YVar, kModZ);
    ASSERT_EQ(second->TraceCount(), 1);
    EXPECT_EQ(second->Traces()->At(0)->GetInfo().YVar, kPhase);
    EXPECT_EQ(second->Traces()->At(0)->PointCount(), 20);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    window->grab().save(QString::fromStdString(ShotPath("app-graph-separate-traces.png")));
}

// A recorded impedance spectrum drawn as -Im(Z) against Re(Z): every point inside the axes and one
// ohm as long on both axes, at the size the pane gives and after the pane narrows and widens.
TEST_F(NewUserApp, NyquistChartShowsEveryPointAtEqualScale) {
    // A semicircle from 100 to 350 ohm.
    const auto spectrum = [](int v, int i) {
        const double a = 3.14159265358979 * i / 60.0;
        return v == kNuReZ ? 225.0 - 125.0 * std::cos(a) : 125.0 * std::sin(a);
    };
    graphs::TTeeGraphWin* window = ShowFile("peis.kxr", kNuReZ, kNuMinusImZ, spectrum, 61);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->ApplyRepresentationByName("Nyquist Impedance"));
    graphs::TGraphSetupControler* ctl = g->Controler();
    ASSERT_TRUE(ctl->Current().Style.XY1prop);
    ctl->SetScreenFactorOverride(1.0);
    ctl->AutoScale(1);
    QCustomPlot* chart = g->DataChart2D();
    for (const int width : {228, 700, 0}) {
        if (width > 0)
            g->setFixedWidth(width);
        else { // back to the width of the pane
            g->setMinimumWidth(0);
            g->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        Pump(200);
        chart->replot();
        const QCPRange x = chart->xAxis->range();
        const QCPRange y = chart->yAxis->range();
        EXPECT_LE(x.lower, 100.0) << width;
        EXPECT_GE(x.upper, 350.0) << width;
        EXPECT_LE(y.lower, 0.0) << width;
        EXPECT_GE(y.upper, 125.0) << width;
        EXPECT_LT(x.size(), 4 * 250.0) << width; // not widened far beyond the data
        const double ohmsPerPixelX = x.size() / chart->axisRect()->width();
        const double ohmsPerPixelY = y.size() / chart->axisRect()->height();
        EXPECT_NEAR(ohmsPerPixelX / ohmsPerPixelY, 1.0, 0.02) << width;
    }
    window->grab().save(QString::fromStdString(ShotPath("app-nyquist-equal-scale.png")));
}

// A file's own titles name its variables on the chart, in its legend and in the file selection: an
// analog input by the title the file's external device gives it, a custom variable by its custom title.
TEST_F(NewUserApp, ChartsAndFileSelectionNameVariablesWithTheFilesOwnTitles) {
    constexpr int kNuAnalogIn1 = 16, kNuAnalogIn2 = 17, kNuCustom1 = 134;
    datafiles::TExtDevConfig config;
    datafiles::ClearExtDevConfig(config);
    config.SetInputFlag(1, true);
    config.SetInputTitle(1, "pH/u");
    std::vector<uint8_t> extDev(5 + datafiles::kExtDeviceLength, 0); // version 0, length, record
    datafiles::PutI32(extDev.data() + 1, datafiles::kExtDeviceLength);
    std::copy(config.Bytes.begin(), config.Bytes.end(), extDev.begin() + 5);
    datafiles::test::TDataFileBuilder modules;
    modules.Bytes.clear();
    modules.Module(datafiles::kExtDevShort, extDev)
        .Module(datafiles::kCustUnShort, datafiles::FillCustomUnitsPayload({"flow/mL"}));
    graphs::TTeeGraphWin* window = ShowFile(
        "titled.kxr", kNuTime, kNuAnalogIn1, [](int v, int i) { return v == kNuTime ? i : 0.1 * i; }, 20,
        {kNuTime, kNuAnalogIn1, kNuAnalogIn2, kNuCustom1}, modules.Text());
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    QCustomPlot* chart = g->DataChart2D();
    EXPECT_EQ(chart->yAxis->label(), "pH/u");
    ASSERT_GE(chart->plottableCount(), 1);
    EXPECT_TRUE(chart->plottable(0)->name().startsWith("pH vs. "))
        << chart->plottable(0)->name().toStdString();
    const std::string file = Tmp.Root() + "data/titled.kxr";
    ASSERT_NE(graphs::test::ShowFileTrace(g, file, kNuTime, kNuCustom1, true), nullptr);
    Pump(50);
    EXPECT_EQ(chart->yAxis2->label(), "flow/mL");
    ASSERT_NE(graphs::test::ShowFileTrace(g, file, kNuTime, kNuAnalogIn2), nullptr);
    Pump(50);
    EXPECT_TRUE(chart->plottable(chart->plottableCount() - 1)->name().startsWith("An IN 2 vs. "));

    // The file selection lists the same titles (a copy of the file, which no graph shows yet).
    const std::string copy = Tmp.Root() + "data/titled-copy.kxr";
    std::filesystem::copy_file(file, copy);
    QStringList rows;
    LoadDataFileFromMenu(copy, [&](graphs::TLegendWin& legend) {
        for (QLabel* label : legend.lUnit)
            if (label->isVisibleTo(&legend)) rows << label->text();
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(rows.contains("pH/u")) << rows.join("|").toStdString();
    EXPECT_TRUE(rows.contains("An IN 2/V")) << rows.join("|").toStdString();
    EXPECT_TRUE(rows.contains("flow/mL")) << rows.join("|").toStdString();
}

// At the main window's smallest width the current-values panel wraps its tiles onto a second row: every
// tile at its full width inside the window, the channel number readable.
TEST_F(NewUserApp, CurrentValuesTilesWrapToFitAnEightHundredPixelWindow) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    form.resize(800, 600);
    Pump(1500); // the panel takes the channel at its next update
    ASSERT_EQ(form.width(), 800);
    auto* content = Find<QWidget>(&form, "pnlCurValuesContent");
    ASSERT_NE(content, nullptr);
    int rows = 0, lastTop = -1;
    for (const char* name : {"pnlEwe", "pnlCurrent", "pnlTime", "pnlEce", "pnlChannel", "pnlRanges"}) {
        auto* tile = Find<QFrame>(content, name);
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->isVisible()) << name;
        EXPECT_GE(tile->width(), tile->sizeHint().width()) << name;
        EXPECT_GE(tile->height(), tile->minimumSizeHint().height()) << name;
        EXPECT_LE(RightEdgeIn(tile, &form), form.width()) << name;
        if (tile->mapTo(&form, QPoint(0, 0)).y() > lastTop) ++rows;
        lastTop = tile->mapTo(&form, QPoint(0, 0)).y();
    }
    EXPECT_GE(rows, 2);
    auto* channel = Find<QComboBox>(content, "cmbChannel");
    EXPECT_EQ(channel->currentText(), "1");
    EXPECT_GE(channel->width(), channel->sizeHint().width());
    form.grab().save(QString::fromStdString(ShotPath("app-current-values-800.png")));
}

// The chart menu's "&Graph Properties..." of the main window's first graph, `act` run on the open dialog.
void RunGraphProperties(const std::function<void(graphs::TGraphPropertiesWin&)>& act) {
    RunGraphPropertiesOf(nullptr, act, false);
}

// A fresh installation: the build puts the factory graph styles beside the program, hidden-marked, and
// the style list of the graph properties starts with them.
TEST_F(NewUserApp, TheBuildsFactoryStylesStartTheStyleList) {
    namespace fs = std::filesystem;
    const std::string bin = std::getenv("LU_BIN_DIR") ? std::getenv("LU_BIN_DIR") : "";
    ASSERT_FALSE(bin.empty());
    std::string reason;
    for (const char* name : {"GraphType1.kgr_", "GraphType2.kgr_"}) {
        const std::string built = bin + "/" + name;
        ASSERT_TRUE(fs::exists(built)) << built;
        if (platform::HiddenMarkSupported(bin, reason)) {
            EXPECT_TRUE(platform::IsFileHidden(built)) << name;
        }
        fs::create_directories(Tmp.ProgramFolder());
        fs::copy_file(built, Tmp.ProgramFolder() + name);
    }
    Start();
    ShowMainWindow();
    graphs::TGraphSetupList& list = graphs::GraphSetupList();
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        graphs::TGraphSetup style;
        list.GetStyle(i, style);
        EXPECT_EQ(style.Style.GraphReprName.Str(), i == 0 ? "Standard" : "Plain");
        EXPECT_EQ(style.Style.GraphReprPredefined, 1);
    }
    RunGraphProperties([&](graphs::TGraphPropertiesWin& w) {
        auto* box = Find<QComboBox>(&w, "cmboGraphType");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->count(), 2);
        EXPECT_EQ(box->itemText(0), "Standard");
        EXPECT_EQ(box->itemText(1), "Plain");
        UserTick(Find<QRadioButton>(&w, "rbtnGraphStyles"));
        w.grab().save(QString::fromStdString(ShotPath("app-style-list-fresh-install.png")));
    });
}

// Without any style the user still adds one, from the look of the graph shown.
TEST_F(NewUserApp, WithNoStyleAtAllTheUserAddsOneFromTheGraph) {
    Start();
    ShowMainWindow();
    ASSERT_EQ(graphs::GraphSetupList().Count(), 0);
    lu::test::TScriptedInputQueries queries;
    queries.Type("Mine");
    RunGraphProperties([&](graphs::TGraphPropertiesWin& w) {
        auto* add = Find<QToolButton>(&w, "btnAddGraphType");
        ASSERT_TRUE(add->isEnabled());
        UserClick(add);
        EXPECT_EQ(Find<QComboBox>(&w, "cmboGraphType")->currentText(), "Mine");
        UserClick(Find<QPushButton>(&w, "bOK"));
    });
    ASSERT_EQ(graphs::GraphSetupList().Count(), 1);
    graphs::TGraphSetup style;
    graphs::GraphSetupList().GetStyle(0, style);
    EXPECT_EQ(style.Style.GraphReprName.Str(), "Mine");
}

// The technique of that id, alone in the current experiment, shown as the user clicks it in the
// experiment tree; false when the technique tree does not offer it.
bool ShowOnlyTechnique(experiments::TBrowser& browser, int32_t techID) {
    browser.ForceSelection(4);
    QTreeWidgetItem* node = browser.TechSelPane()->FindTechnique(techID);
    if (!node || !experiments::TfTechniqueSelection::IsNodeEnabled(node)) return false;
    if (!browser.RemoveTechniques()) return false;
    browser.ForceSelection(4);
    browser.TechSelPane()->Tree()->clearSelection();
    node->setSelected(true);
    browser.TechSelPane()->AddFromTechID();
    experiments::TBrowserSelection selection;
    std::string reason;
    if (!browser.GetCurSelection(selection, reason) || !selection.TechsNode ||
        selection.TechsNode->childCount() == 0)
        return false;
    // Clicked as a user does: the node stays current and its form shows, whatever form the click leaves
    // (the experiment pane narrows for a wide form while the tree still handles the press).
    QTreeWidgetItem* shown = selection.TechsNode->child(selection.TechsNode->childCount() - 1);
    UserClickTreeItem(browser.Tree(), shown);
    Pump(20);
    EXPECT_EQ(browser.Tree()->currentItem(), shown) << techID;
    return browser.RightFrame()->TechFrame()->Form() != nullptr;
}

// Every button of every tool bar of the main window that is shown lies in view within its bar, not folded
// into the bar's overflow; a button whose action is hidden (the batch button outside debug mode) is not
// looked for. The names of the bars looked at.
std::set<QString> ExpectEveryToolBarButtonInView(QWidget& window, const QString& pane) {
    std::set<QString> bars;
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (!bar->isVisible()) continue;
        bars.insert(bar->objectName());
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (!action->isVisible() || action->isSeparator() || !button) continue;
            const auto* tool = qobject_cast<QToolButton*>(button);
            EXPECT_TRUE(button->isVisible() && bar->rect().contains(button->geometry()))
                << bar->objectName().toStdString() << " (" << bar->width()
                << " px): " << button->objectName().toStdString() << " \""
                << (tool ? tool->text() : action->text()).toStdString() << "\" is out of view with "
                << pane.toStdString() << " shown";
        }
    }
    return bars;
}

// The graph pane keeps a usable width when a run starts from the form and when "<>" gives the graph the
// whole width during the run; the end of the run, with the analysis menu open, and the start of the next
// run leave the graph that width until "<>" puts the form back.
TEST_F(NewUserApp, GraphPaneKeepsItsWidthThroughRunStartExpandAndRunEnd) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(5.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    ASSERT_TRUE(ShowOnlyTechnique(browser, 100)); // OCV, 10 s of the instrument's time
    Pump(50);
    experiments::TGraphFrame* graph = browser.RightFrame()->GraphFrame();
    // Usable: the two toolbar rows fit and the axes read (the panel aims at kMinGraphWidth, and the
    // splitter may round a few pixels off it).
    constexpr int kUsable = 400;
    static_assert(kUsable <= experiments::TRightDoubleFrame::kMinGraphWidth);
    const auto usable = [&] { return graph->width() >= kUsable; };
    EXPECT_TRUE(usable()) << graph->width();
    const int before = graph->width();
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/pane.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    Pump(100);
    EXPECT_TRUE(usable()) << "run start: " << graph->width();
    auto* expand = Find<QPushButton>(&form, "sbtnExpand");
    UserClick(expand);
    Pump(50);
    EXPECT_TRUE(usable()) << "<>: " << graph->width();
    EXPECT_GE(graph->width(), before) << "<> widens the graph";
    // The analysis menu dropped from its button's arrow as the run ends: the graph keeps the width "<>"
    // gave it under the open menu.
    const int widened = graph->width();
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    auto* analysis = Find<QToolButton>(graph, "btnAnalysis");
    bool menuOpenAtTheEnd = false;
    QTimer atTheEnd;
    QObject::connect(&atTheEnd, &QTimer::timeout, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu || e.IsRunning() || !run->isEnabled()) return;
        atTheEnd.stop();
        Pump(300);
        menuOpenAtTheEnd = QApplication::activePopupWidget() == menu;
        menu->close();
    });
    atTheEnd.start(20);
    QTest::mouseClick(analysis, Qt::LeftButton, {}, QPoint(analysis->width() - 3, analysis->height() / 2));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000)) << "the end of the run is shown";
    Pump(300);
    EXPECT_TRUE(menuOpenAtTheEnd) << "the analysis menu was open as the run ended";
    EXPECT_EQ(graph->width(), widened) << "run end: the graph keeps the width \"<>\" gave it";
    EXPECT_FALSE(browser.RightFrame()->TechPanel()->isVisible()) << "run end: the form stays hidden";
    form.grab().save(QString::fromStdString(ShotPath("app-graph-pane-after-run.png")));
    UserClick(expand);
    Pump(50);
    EXPECT_TRUE(usable()) << "<> again: " << graph->width();
    // Widened before the next run: its start leaves the graph that width too.
    UserClick(expand);
    Pump(50);
    const int widenedBeforeRun = graph->width();
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/pane2.kxr");
        UserClick(run);
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    Pump(100);
    EXPECT_EQ(graph->width(), widenedBeforeRun) << "run start: the graph keeps the width \"<>\" gave it";
    EXPECT_FALSE(browser.RightFrame()->TechPanel()->isVisible()) << "run start: the form stays hidden";
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
}

// At the first start on a 1280 x 800 screen every technique form shows all its controls without scrolling
// sideways: the parameter pane is at least as wide as the form's size hint, the graph beside it keeps a
// usable width, and the experiment pane, which gives way to a wide form, keeps every tool bar button in view.
// The screen comes from the offscreen platform's screen file (the app_tests_1280x800 run); on any other
// screen the case is skipped.
TEST_F(NewUserApp, EveryTechniqueFormFitsAtFirstStartOnA1280x800Screen) {
    if (QGuiApplication::primaryScreen()->size() != QSize(1280, 800))
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    Start();
    experiments::TfMainForm& form = Program->MainForm();
    form.show();
    form.TimerSplashScreenTimer();
    Pump(100);
    EXPECT_TRUE(form.isMaximized());
    experiments::TBrowser& browser = *form.Browser();
    auto* area = Find<QScrollArea>(browser.RightFrame(), "scrollboxTech");
    ASSERT_NE(area, nullptr);
    experiments::TGraphFrame* graph = browser.RightFrame()->GraphFrame();
    int shownForms = 0;
    for (int32_t id = 0; id < 2000; ++id) {
        if (!techniques::TechniqueFactory().IsDefined(id)) continue;
        // The techniques the tree does not offer come with another (the fast CV linear with the CV
        // linear, the optical ones with the reference measurement): added to the experiment directly.
        if (!ShowOnlyTechnique(browser, id)) {
            browser.ForceSelection(4);
            if (!browser.RemoveTechniques() || !browser.AddTechnique(id, std::string(), -1, true, false))
                continue;
            Pump(20);
            if (!browser.RightFrame()->TechFrame()->Form()) continue;
        }
        ++shownForms;
        Pump(20);
        const editors::TTechniqueForm* shown = browser.RightFrame()->TechFrame()->Form();
        ASSERT_NE(shown, nullptr) << id;
        EXPECT_GE(area->viewport()->width(), shown->sizeHint().width())
            << id << " " << shown->FormClassName();
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << id << " " << shown->FormClassName();
        ExpectEveryToolBarButtonInView(form, QString::fromStdString(shown->FormClassName()));
        EXPECT_GE(graph->width(), 400) << id;
        EXPECT_LE(form.frameGeometry().right(), 1280) << id;
        if (id == kNuCv) form.grab().save(QString::fromStdString(ShotPath("app-form-cv-1280x800.png")));
        if (id == kNuPeis) form.grab().save(QString::fromStdString(ShotPath("app-form-peis-1280x800.png")));
    }
    EXPECT_EQ(shownForms, 59);
}

// At 1280 x 800 a click on any node of the experiment tree, after any other node's pane, makes that node
// current and shows its pane, though a wide form narrows the tree while the tree handles the click. The
// nodes are the tree's own: the experiment, its device and channels, its techniques (OCV, and the DNPV
// and DPA forms whose sequence left no node current).
TEST_F(NewUserApp, EveryTreeNodeClickedAfterEveryOtherIsCurrentOnA1280x800Screen) {
    if (QGuiApplication::primaryScreen()->size() != QSize(1280, 800))
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    Start();
    experiments::TfMainForm& form = Program->MainForm();
    form.show();
    form.TimerSplashScreenTimer();
    Pump(100);
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TBrowser& browser = *form.Browser();
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::DNPV));
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::DPA));
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(browser.Tree()); *it; ++it)
        nodes.push_back(*it);
    ASSERT_EQ(nodes.size(), 8u);
    for (QTreeWidgetItem* from : nodes)
        for (QTreeWidgetItem* to : nodes) {
            if (from == to) continue;
            UserClickTreeItem(browser.Tree(), from);
            UserClickTreeItem(browser.Tree(), to);
            Pump(5);
            experiments::TBrowserSelection current;
            std::string reason;
            EXPECT_TRUE(browser.GetCurSelection(current, reason) && current == browser.CurSelection())
                << "the pane shown is not the current node's " << reason;
            if (HasFailure()) {
                ADD_FAILURE() << from->text(0).toStdString() << " then " << to->text(0).toStdString();
                return;
            }
        }
}

// At the first start on a 1280 x 800 screen every button of every tool bar of the main window is in view
// within its bar, none folded into the bar's overflow, whichever node's pane the tree shows beside it (the
// technique forms are walked by EveryTechniqueFormFitsAtFirstStartOnA1280x800Screen). The bars, their buttons
// and the tree's nodes are the window's own.
TEST_F(NewUserApp, EveryToolBarButtonOfTheMainWindowIsInViewOnA1280x800Screen) {
    if (QGuiApplication::primaryScreen()->size() != QSize(1280, 800))
        GTEST_SKIP() << "needs a 1280 x 800 screen, as the app_tests_1280x800 run gives";
    Start();
    experiments::TfMainForm& form = Program->MainForm();
    form.show();
    form.TimerSplashScreenTimer();
    Pump(100);
    EXPECT_TRUE(form.isMaximized());
    experiments::TBrowser& browser = *form.Browser();
    std::set<QString> bars = ExpectEveryToolBarButtonInView(form, QStringLiteral("the first start's pane"));
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(browser.Tree()); *it; ++it)
        nodes.push_back(*it);
    for (QTreeWidgetItem* node : nodes) {
        UserClickTreeItem(browser.Tree(), node);
        Pump(20);
        bars.merge(ExpectEveryToolBarButtonInView(form, node->text(0)));
    }
    form.grab().save(QString::fromStdString(ShotPath("app-toolbars-1280x800.png")));
    EXPECT_TRUE(bars.count(QStringLiteral("ToolBarExp"))) << "the experiment pane's tool bar was never shown";
    EXPECT_GT(nodes.size(), 2u);
}

// Loading a file after a run. The run's own file, loaded while the tree shows another node, brings the
// graph that shows it back into view (nothing is reloaded); a file the graph does not show and that has
// no graph style beside it opens the file selection with no axis ticked, and OK tells the user that it
// will not be displayed instead of emptying the run's graphs.
TEST_F(NewUserApp, LoadingAFileAfterARunShowsItOrSaysWhyNot) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(500.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::CV));
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::DPV));
    browser.ForceSelection(5);
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/load.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000));
    Pump(500);
    e.CloseConnection();
    graphs::TTeeGraphWin* win = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(win, nullptr);
    const auto shownFiles = [&] {
        std::vector<std::string> names;
        for (int slot = 1; slot <= 4; ++slot)
            if (graphs::TTeeGraph* g = win->GetGraph(slot))
                for (int i = 0; i < g->TraceCount(); ++i)
                    names.push_back(g->Traces()->At(i)->DataFileName());
        return names;
    };
    const std::vector<std::string> afterRun = shownFiles();
    ASSERT_EQ(afterRun, files);

    browser.ForceSelection(2); // the device pane takes the right side
    Pump(50);
    QWidget* graphFrame = browser.RightFrame()->GraphFrame();
    ASSERT_FALSE(graphFrame->isVisible());
    EXPECT_EQ(LoadDataFileFromMenu(files[0]), -1) << "shown already: no file selection";
    Pump(50);
    EXPECT_TRUE(graphFrame->isVisible()) << "the graph showing the file comes into view";
    EXPECT_EQ(shownFiles(), afterRun);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    const std::string copy = Tmp.Root() + "data/copy.kxr";
    std::filesystem::copy_file(files[0], copy);
    Boxes.AllowUnscripted();
    const int listed = LoadDataFileFromMenu(copy, [](graphs::TLegendWin& legend) {
        legend.show();
        for (int r = 0; r < graphs::kVariableRows; ++r) // every axis the window offered unticked
            for (QCheckBox* box : {legend.cX[static_cast<size_t>(r)], legend.cY1[static_cast<size_t>(r)],
                                   legend.cY2[static_cast<size_t>(r)]})
                if (box && box->isVisible() && box->isChecked()) UserTick(box, false);
        UserClick(Find<QPushButton>(&legend, "bOK"));
        return legend.result();
    });
    EXPECT_EQ(listed, 1);
    const std::vector<std::string> said = Boxes.Texts();
    ASSERT_FALSE(said.empty()) << "OK without an axis is not silent";
    EXPECT_NE(said.front().find("There is no X selection for file"), std::string::npos) << said.front();
    EXPECT_EQ(shownFiles(), afterRun) << "the run's graphs stay";
}

// A data file cut inside its points opens with its whole points, and the user is told once how many
// were read of how many the file announces.
TEST_F(NewUserApp, ADataFileCutInsideItsPointsSaysOnceHowManyPointsWereRead) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // 60 points, cut 8 bytes into the 40th.
    const auto file = [](int points) {
        return graphs::test::DataFileBytes({4, 6, 11}, points, 6, [](int var, int i) {
            return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
        });
    };
    std::string bytes = file(60);
    const size_t pointSize = bytes.size() - file(59).size();
    bytes.resize(bytes.size() - 21 * pointSize + 8);
    Tmp.WriteFile("data/cut.kxr", bytes);
    const int listed = LoadDataFileFromMenu(Tmp.Root() + "data/cut.kxr", [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, 4, 6);
        UserClick(legend.bOK);
        return legend.result();
    });
    EXPECT_EQ(listed, 1);
    Pump(50);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(graph->Traces()->At(0)->PointCount(), 39);
    graph->RefreshTraces(); // read again: nothing more to say
    Pump(50);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{
                  "The file cut.kxr is cut short: 39 whole points of the 60 it announces were read."});

    // A whole file says nothing.
    Boxes.Clear();
    Tmp.WriteFile("data/whole.kxr",
                  graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int, int i) { return i; }));
    LoadDataFileFromMenu(Tmp.Root() + "data/whole.kxr");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A data file named with its extension in capitals ("CELL.KXR", copied from another system) keeps the graph
// style the program saved beside it ("CELL.kgr") when the user, another day, opens another data file of its
// folder: that opening clears the hidden styles whose data file is gone, and took this one for such a style.
TEST_F(NewUserApp, TheStyleOfADataFileNamedInCapitalsStaysWhenAnotherFileOfItsFolderOpens) {
    Start();
    ShowMainWindow();
    std::string reason;
    std::filesystem::create_directories(Tmp.Root() + "data");
    if (!platform::HiddenMarkSupported(Tmp.Root() + "data", reason)) GTEST_SKIP() << reason;
    const std::string bytes = graphs::test::DataFileBytes(
        {4, 6, 11}, 30, 6, [](int var, int i) { return var == 4 ? i : 0.01 * i; });
    Tmp.WriteFile("data/CELL.KXR", bytes);
    Tmp.WriteFile("data/other.kxr", bytes);
    const auto showWithAxes = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, 4, 6);
        UserClick(legend.bOK);
        return legend.result();
    };
    EXPECT_EQ(LoadDataFileFromMenu(Tmp.Root() + "data/CELL.KXR", showWithAxes), 1);
    Pump(50);
    // Another day: the program (which saved the style as it closed) started again, another file of the
    // folder opened.
    StartAfresh();
    ShowMainWindow();
    const std::string style = Tmp.Root() + "data/CELL.kgr";
    ASSERT_TRUE(std::filesystem::exists(style));
    LoadDataFileFromMenu(Tmp.Root() + "data/other.kxr", showWithAxes);
    Pump(50);
    EXPECT_TRUE(std::filesystem::exists(style)) << "the style of CELL.KXR was deleted";
}

// The representation box shows every entry whole ("Nyquist Impedance", not "Nyquist Impedan").
TEST_F(NewUserApp, TheRepresentationBoxShowsWholeNames) {
    const auto spectrum = [](int v, int i) { return v == kNuReZ ? 100.0 + i : 0.5 * i; };
    graphs::TTeeGraphWin* window = ShowFile("peis.kxr", kNuReZ, kNuMinusImZ, spectrum, 20);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->GetGraph(1)->ApplyRepresentationByName("Nyquist Impedance"));
    window->FillRepresentationList();
    Pump(20);
    QComboBox* box = window->cmboRepresentation;
    ASSERT_EQ(box->currentText(), "Nyquist Impedance");
    QStyleOptionComboBox option;
    option.initFrom(box);
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    for (int i = 0; i < box->count(); ++i)
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width())
            << box->itemText(i).toStdString();
    // The row keeps the cycle controls in view beside it.
    EXPECT_TRUE(window->sbMore->isVisible());
    for (auto* ext : window->ToolBarGraphRow2->findChildren<QToolButton*>("qt_toolbar_ext_button"))
        EXPECT_FALSE(ext->isVisible());
    Boxes.Clear();
}

// Add Graph on a graph that shows a CV after an impedance file: the new graph takes the companion of
// what the graph shows now (Ewe against time), with no refusal about impedance variables and no file
// selection.
TEST_F(NewUserApp, AddGraphOnACvShownAfterAnImpedanceFileWarnsOfNothing) {
    const auto spectrum = [](int v, int i) {
        const double a = 3.14159265358979 * i / 60.0;
        return v == kNuReZ ? 225.0 - 125.0 * std::cos(a) : 125.0 * std::sin(a);
    };
    graphs::TTeeGraphWin* window = ShowFile("peis.kxr", kNuReZ, kNuMinusImZ, spectrum, 61);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_TRUE(g->ApplyRepresentationByName("Nyquist Impedance"));
    constexpr int kCurrent = 8;
    Tmp.WriteFile("data/cv.kxr",
                  graphs::test::DataFileBytes({kNuTime, kNuEwe, kCurrent}, 80, 6, [](int v, int i) {
                      const double e = i < 40 ? 0.01 * i : 0.8 - 0.01 * i;
                      return v == kNuTime ? i : v == kNuEwe ? e : e - 0.2;
                  }));
    g->ClearTraces(false);
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/cv.kxr", kNuEwe, kCurrent), nullptr);
    int selections = 0;
    graphs::GraphWinManager().ShowLegendModal = [&](graphs::TLegendWin&) {
        ++selections;
        return static_cast<int>(QDialog::Rejected);
    };
    g->mnuAddGraphClick();
    graphs::GraphWinManager().ShowLegendModal = nullptr;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(selections, 0);
    graphs::TTeeGraph* added = window->GetGraph(2);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->TraceCount(), 1);
    EXPECT_EQ(added->Traces()->At(0)->GetInfo().XVar, kNuTime);
    EXPECT_EQ(added->Traces()->At(0)->GetInfo().YVar, kNuEwe);
    Boxes.Clear();
}

} // namespace
} // namespace lu::app::test
