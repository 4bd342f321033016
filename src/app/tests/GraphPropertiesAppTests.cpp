// The graph properties through the assembled program: a data file shown in the main window's graph,
// its look changed in the dialog opened from the chart's menu, kept with the file; a graph style
// added, made the default and saved, there again after a restart and taken by a new graph.
#include "AppFixture.h"
#include "UserActions.h"
#include "ScriptedInputQueries.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <qcustomplot.h>

#include "datafiles/ProcessedFiles.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuFolders.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/model/ui/Calculator.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "foundation/RefElectrodes.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "graphs/windows/Services.h"

namespace lu::app::test {
namespace {

using graphs::TGraphPropertiesWin;
using graphs::TGraphSetup;

class GraphPropertiesApp : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The installation's factory graph style.
        TGraphSetup factory;
        graphs::InitGraphSetup(factory);
        factory.Style.GraphReprName = "Standard";
        factory.Style.GraphReprPredefined = 1;
        std::filesystem::create_directories(Tmp.ProgramFolder());
        ASSERT_TRUE(graphs::WriteGraphStyleFile(Tmp.ProgramFolder() + "GraphType1.kgr_", factory));
        // A file of time, Ewe and <I>.
        std::filesystem::create_directories(Tmp.Root() + "data");
        DataFile = Tmp.Root() + "data/cell.kxr";
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 30, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.01 * i : 1 + 0.5 * i;
                      }));
    }

    graphs::TTeeGraph* MainGraph() {
        graphs::TTeeGraphWin* win = graphs::GraphWinManager().GetActiveWin();
        return win ? win->GetGraph(1) : nullptr;
    }

    // Shows the file in the main window's graph: <I> against time, chosen in the file selection window
    // when the file has no graph style of its own.
    void OpenDataFile() {
        auto& manager = graphs::GraphWinManager();
        ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 11);
        manager.Legend();
    }

    // Triggers the chart menu's "&Graph Properties..." and runs `act` on the open dialog.
    void RunProperties(const std::function<void(TGraphPropertiesWin&)>& act) {
        bool ran = false;
        WhenModalShows<TGraphPropertiesWin>([&](TGraphPropertiesWin& w) {
            EXPECT_TRUE(w.isVisible());
            act(w);
            ran = true;
            if (w.isVisible()) w.reject(); // a step that failed leaves it open
        });
        QAction* action = MainGraph()->PopupMnu2D()->findChild<QAction*>("mnuGraphProperties");
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), "&Graph Properties...");
        action->trigger();
        EXPECT_TRUE(ran);
    }

    std::string DataFile;
};

template <class T> T* Ctl(QWidget& w, const char* name) {
    return Find<T>(&w, name);
}

void Tick(QAbstractButton* box) {
    UserTick(box);
}

void TypeOver(QWidget* field, const char* text) {
    UserType(field, QString::fromUtf8(text));
}

void Choose(QComboBox* box, const char* text) {
    UserPick(box, QString::fromUtf8(text));
}

// The page shown by a click on its button at the dialog's side.
void ShowPage(TGraphPropertiesWin& w, int page) {
    static const char* const buttons[] = {"pnlTraces", "pnlAxes", "pnlUnits", "pnlGraph"};
    UserClick(Ctl<QPushButton>(w, buttons[page]));
}

TEST_F(GraphPropertiesApp, TheLookIsAppliedKeptWithTheFileAndAStyleSurvivesARestart) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    lu::test::TScriptedInputQueries queries;
    // The current shown per cm² of a file that never gave its area: the surface editor is asked for
    // once, after the rebuild (cancelled here: the placeholder area applies).
    int surfaceAsked = 0;
    graphs::GraphWinServices().SurfaceMassModal.Bind([&](graphs::TfWarnSufMassWin&) {
        ++surfaceAsked;
        return static_cast<int>(QDialog::Rejected);
    });
    ASSERT_EQ(graphs::GraphSetupList().Count(), 1);
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    ASSERT_EQ(MainGraph()->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());

    RunProperties([&](TGraphPropertiesWin& w) {
        w.resize(820, 600);
        ShowPage(w, 0);
        UserClick(Ctl<QCheckBox>(w, "ckbScrollGraph"));
        TypeOver(Ctl<QSpinBox>(w, "nScrollGraphPoints"), "12345");
        Choose(Ctl<QComboBox>(w, "cbTraceStyle"), "Lines + Markers");
        Choose(Ctl<QComboBox>(w, "cmboLineColor"), "Red");
        UserPickRow(Ctl<QComboBox>(w, "cbMarkersStyle"), 8); // hollow circle
        w.grab().save(QString::fromStdString(ShotPath("graph-properties-traces.png")));
        ShowPage(w, 1);
        // The origin's controls have no caption: their hints name them.
        EXPECT_EQ(Ctl<QComboBox>(w, "cmboOriginColor")->toolTip(), "Origin Color");
        EXPECT_EQ(Ctl<QComboBox>(w, "cmboOriginStyle")->toolTip(), "Origin Style");
        EXPECT_EQ(Ctl<QSpinBox>(w, "edtOriginSize")->toolTip(), "Origin Size");
        Tick(Ctl<QCheckBox>(w, "ckbXscale"));
        TypeOver(Ctl<QLineEdit>(w, "edtXmin"), "1");
        TypeOver(Ctl<QLineEdit>(w, "edtXmax"), "100");
        Tick(Ctl<QCheckBox>(w, "ckbXprocess"));
        UserPickRow(Ctl<QComboBox>(w, "cmboXprocess"), 7);
        Tick(Ctl<QCheckBox>(w, "ckbXgridvisible"));
        w.grab().save(QString::fromStdString(ShotPath("graph-properties-axes.png")));
        ShowPage(w, 2);
        Tick(Ctl<QCheckBox>(w, "cbI"));
        Choose(Ctl<QComboBox>(w, "cmbo_unit_I"), "\xC2\xB5"
                                                 "A");
        Choose(Ctl<QComboBox>(w, "cmbo_unit_I_div"), "cm\xC2\xB2");
        w.grab().save(QString::fromStdString(ShotPath("graph-properties-units.png")));
        ShowPage(w, 3);
        Tick(Ctl<QCheckBox>(w, "cbTitleVisible"));
        TypeOver(Ctl<QLineEdit>(w, "EdTitle"), "Cell current");
        Tick(Ctl<QCheckBox>(w, "cbLegendVisible"));
        Choose(Ctl<QComboBox>(w, "cbLegendPosition"), "Top");
        w.grab().save(QString::fromStdString(ShotPath("graph-properties-graph.png")));
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    EXPECT_FALSE(graphs::GraphPropertiesWin().isVisible());

    // The chart shows them.
    graphs::TTeeGraph* graph = MainGraph();
    auto check = [&](const char* when) {
        const TGraphSetup& s = graph->Controler()->Current();
        EXPECT_EQ(s.Traces[0].Line.LineColor, 0x0000FFu) << when;
        EXPECT_EQ(s.Traces[0].Line.PointsStyle, 1) << when;
        EXPECT_EQ(s.Traces[0].Line.HollowPoints, 1) << when;
        EXPECT_EQ(s.XAxis.ProcessID, 8) << when;
        // The range typed stays through the new process.
        EXPECT_EQ(s.XAxis.AutoScale, 0) << when;
        EXPECT_EQ(s.Units.Use_unit_I, 1) << when;
        EXPECT_EQ(s.Units.Unit_I, 2) << when;
        EXPECT_EQ(s.Units.Unit_I_div, 3) << when;
        EXPECT_EQ(s.Style.Text.Str(), "Cell current") << when;
        EXPECT_EQ(s.Look.LegendDockPosition, 2) << when;
        QCustomPlot* chart = graph->DataChart2D();
        EXPECT_EQ(chart->xAxis->range(), QCPRange(1, 100)) << when; // log spacing, as typed
        auto* plot = qobject_cast<QCPGraph*>(chart->plottable(0));
        if (auto* curve = qobject_cast<QCPCurve*>(chart->plottable(0))) {
            EXPECT_EQ(curve->pen().color(), QColor(Qt::red)) << when;
            EXPECT_EQ(curve->scatterStyle().shape(), QCPScatterStyle::ssCircle) << when;
        } else if (plot) {
            EXPECT_EQ(plot->pen().color(), QColor(Qt::red)) << when;
            EXPECT_EQ(plot->scatterStyle().shape(), QCPScatterStyle::ssCircle) << when;
        }
        EXPECT_NE(chart->yAxis->label().indexOf(QString::fromUtf8("cm\xC2\xB2")), -1)
            << when << " " << chart->yAxis->label().toStdString();
    };
    check("after OK");
    QCoreApplication::processEvents();
    EXPECT_EQ(surfaceAsked, 1);
    // The chart at a readable size (the main window's graph panel is small offscreen).
    graph->DataChart2D()->toPixmap(800, 500).save(
        QString::fromStdString(ShotPath("graph-properties-chart.png")));
    ASSERT_TRUE(std::filesystem::exists(Tmp.Root() + "data/cell.kgr")) << "companion file";

    // Closed and opened again: the file's graph style brings them back.
    ASSERT_TRUE(graph->ClearTraces(true));
    OpenDataFile();
    graph = MainGraph();
    ASSERT_EQ(graph->TraceCount(), 1);
    check("reopened");
    QCoreApplication::processEvents();
    EXPECT_EQ(surfaceAsked, 1); // once per file and session

    // A graph style added, made the default and saved.
    queries.Type("Yellow back");
    Boxes.Answer({platform::IDYES});
    RunProperties([&](TGraphPropertiesWin& w) {
        UserTick(Ctl<QRadioButton>(w, "rbtnGraphStyles"));
        ASSERT_TRUE(Ctl<QToolButton>(w, "btnAddGraphType")->isEnabled());
        UserClick(Ctl<QToolButton>(w, "btnAddGraphType"));
        UserClick(Ctl<QToolButton>(w, "btnSetDefaultGraphType"));
        Choose(Ctl<QComboBox>(w, "ColorBoxBckGrdColor"), "Yellow");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Set selected graph style as default ?"});
    ASSERT_EQ(graphs::GraphSetupList().Count(), 2);
    EXPECT_EQ(graphs::GraphSetupList().CurrentIndex, 1);
    EXPECT_TRUE(std::filesystem::exists(Tmp.ProgramFolder() + "GraphType2.kgr"));
    // The copy kept in the Windows folder is no companion of a data file: opening data from that
    // folder (which clears stray companions there) keeps it.
    const std::string backup = foundation::WindowsFolder() + "GraphType2.kgr";
    ASSERT_TRUE(std::filesystem::exists(backup));
    datafiles::CleanupHiddenCompanions(foundation::WindowsFolder());
    EXPECT_TRUE(std::filesystem::exists(backup));

    // The program closes and starts again; the display options are saved with the user settings.
    form.close();
    std::ifstream options(foundation::OptionsFilePath(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("ScrollGraphPoints=12345"), std::string::npos);
    EXPECT_NE(saved.find("ScrollGraph=1"), std::string::npos);
    EXPECT_NE(saved.find("DefaultGraphType=1"), std::string::npos);
    StartAfresh();
    ShowMainWindow();
    ASSERT_EQ(graphs::GraphSetupList().Count(), 2);
    TGraphSetup style;
    graphs::GraphSetupList().GetStyle(1, style);
    EXPECT_EQ(style.Style.GraphReprName.Str(), "Yellow back");
    EXPECT_EQ(graphs::GraphSetupList().CurrentIndex, 1);
    EXPECT_EQ(style.Look.BackColor, 0x00FFFFu);
    // A new graph of the window starts from it.
    graphs::TTeeGraph* added = graphs::GraphWinManager().GetActiveWin()->AddGraph();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Controler()->Current().Look.BackColor, 0x00FFFFu);
    graphs::GraphWinServices().SurfaceMassModal.Unbind();
}

// A manual scale whose bounds need many digits: the edits show one decimal more than the digits that
// tell the bounds apart, so that OK gives the chart back the range it had.
TEST_F(GraphPropertiesApp, AManualScaleComesBackUnchangedThroughOk) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    graphs::TGraphSetupControler* controler = MainGraph()->Controler();
    TGraphSetup setup = controler->Current();
    setup.XAxis.AutoScale = 0;
    setup.XAxis.Min = 0.12345678;
    setup.XAxis.Max = 25.5;
    controler->ApplySetup(setup, true);
    RunProperties([&](TGraphPropertiesWin& w) {
        EXPECT_EQ(Ctl<QLineEdit>(w, "edtXmin")->text().toStdString(), "1.2345678e-01");
        EXPECT_EQ(Ctl<QLineEdit>(w, "edtXmax")->text().toStdString(), "2.55e+01");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    EXPECT_EQ(controler->Current().XAxis.Min, 0.12345678);
    EXPECT_EQ(controler->Current().XAxis.Max, 25.5);
}

// The dialog, built once, shows the screen format in force each time it opens: one picked and cancelled is
// not what the next OK stores.
TEST_F(GraphPropertiesApp, AScreenFormatPickedAndCancelledIsNotStoredByTheNextOk) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    const auto shown = [](TGraphPropertiesWin& w) {
        UserClick(Ctl<QPushButton>(w, "pnlOptions"));
        return Ctl<QComboBox>(w, "cmboScreenFormat")->currentText().toStdString();
    };
    RunProperties([&](TGraphPropertiesWin& w) {
        EXPECT_EQ(shown(w), "auto");
        Choose(Ctl<QComboBox>(w, "cmboScreenFormat"), "4/3");
        UserClick(Ctl<QPushButton>(w, "bCancel"));
    });
    RunProperties([&](TGraphPropertiesWin& w) {
        EXPECT_EQ(shown(w), "auto");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    const std::string path = Tmp.Root() + "settings.ini";
    ASSERT_TRUE(foundation::SaveUserSettings(path, Program->Settings().Sections()));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("ScreenRatio=auto\r\n"), std::string::npos) << text;
}

// The dialog, built once, offers the reference electrodes met in data files since: chosen, one shows
// its potential.
TEST_F(GraphPropertiesApp, TheReferenceElectrodesMetSinceTheDialogWasBuiltAreOffered) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    RunProperties([](TGraphPropertiesWin& w) { UserClick(Ctl<QPushButton>(w, "bCancel")); });
    uint8_t met = 0;
    ASSERT_TRUE(foundation::AddRefElectrode("Pt quasi-reference", 0.1f, met)); // as a data file read adds it
    RunProperties([&](TGraphPropertiesWin& w) {
        auto* electrode = Ctl<QComboBox>(w, "cmboRefElectrode");
        EXPECT_EQ(electrode->count(), foundation::RefElectrodeCount());
        EXPECT_EQ(electrode->findText(QStringLiteral("Pt quasi-reference")), met);
        ShowPage(w, 2);
        Tick(Ctl<QCheckBox>(w, "cb_CvtPotvsRef"));
        UserPickRow(electrode, met);
        EXPECT_EQ(Ctl<QLabel>(w, "lRefElectrodeVolt")->text(), QStringLiteral("0.100 V"));
    });
}

// A formula for the Y1 axis written in the Calculator opened from the graph properties: the key filter
// turns "Y" into the axis's variable, the live result follows the expression, OK puts the expression
// into the axis's formula field, and the graph then plots f(y) of every point.
TEST_F(GraphPropertiesApp, AnAxisFormulaWrittenInTheCalculatorIsPlotted) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    RunProperties([&](TGraphPropertiesWin& w) {
        ShowPage(w, 1);
        UserTick(Ctl<QCheckBox>(w, "ckbY1process"));
        Choose(Ctl<QComboBox>(w, "cmboY1process"), "custom...");
        auto* button = Ctl<QToolButton>(w, "btnY1process");
        ASSERT_TRUE(button->isEnabled());
        bool calculated = false;
        WhenModalShows<graphs::TfTeeParser>([&](graphs::TfTeeParser& shown) {
            auto* calculator = &shown;
            EXPECT_EQ(calculator->windowTitle(), "Calculator");
            EXPECT_EQ(Find<QLabel>(calculator, "lblFx")->text(), "f(y)");
            auto* expression = Find<QLineEdit>(calculator, "lblExpression");
            QTest::keyClicks(expression, "2*Yx+1");
            EXPECT_EQ(expression->text(), "2*y+1");
            UserType(Find<QLineEdit>(calculator, "edtVariableValue"), "4");
            EXPECT_EQ(Find<QLineEdit>(calculator, "edtFxResult")->text(), "9");
            UserClick(Find<QPushButton>(calculator, "btOK"));
            calculated = true;
        });
        UserClick(button);
        EXPECT_TRUE(calculated);
        EXPECT_EQ(Ctl<QLineEdit>(w, "edtY1process")->text(), "2*y+1");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    const TGraphSetup& setup = MainGraph()->Controler()->Current();
    EXPECT_EQ(setup.Y1Axis.ProcessID, 9);
    EXPECT_EQ(setup.Y1Axis.ProcessExpr.Str(), "2*y+1");
    QCustomPlot* chart = MainGraph()->DataChart2D();
    ASSERT_NE(chart, nullptr);
    QCPGraph* plotted = nullptr;
    for (int i = 0; i < chart->graphCount() && !plotted; ++i)
        if (chart->graph(i)->data()->size() == 30) plotted = chart->graph(i);
    ASSERT_NE(plotted, nullptr);
    for (int i = 0; i < 30; ++i) // <I> = 1 + 0.5 i, the file holding mA
        EXPECT_NEAR((plotted->data()->begin() + i)->value, 2 * (1 + 0.5 * i) + 1, 1e-5) << i;
}

// Display units chosen in the graph properties change the values drawn, not only the titles: time
// stored in s shown in mn, <I> stored in mA shown in µA.
TEST_F(GraphPropertiesApp, DisplayUnitsScaleTheDrawnValues) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    RunProperties([&](TGraphPropertiesWin& w) {
        ShowPage(w, 2);
        Tick(Ctl<QCheckBox>(w, "cbTime"));
        Choose(Ctl<QComboBox>(w, "cmbo_unit_time"), "mn");
        Tick(Ctl<QCheckBox>(w, "cbI"));
        Choose(Ctl<QComboBox>(w, "cmbo_unit_I"), "\xC2\xB5"
                                                 "A");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    QCustomPlot* chart = MainGraph()->DataChart2D();
    EXPECT_EQ(chart->xAxis->label().toStdString(), "time/mn");
    EXPECT_EQ(chart->yAxis->label(), QString::fromUtf8("<I>/\xC2\xB5"
                                                       "A"));
    QCPGraph* plotted = nullptr;
    for (int i = 0; i < chart->graphCount() && !plotted; ++i)
        if (chart->graph(i)->data()->size() == 30) plotted = chart->graph(i);
    ASSERT_NE(plotted, nullptr);
    for (int i = 0; i < 30; ++i) { // time = i s, <I> = 1 + 0.5 i mA
        EXPECT_NEAR((plotted->data()->begin() + i)->key, i / 60.0, 1e-6) << i;
        EXPECT_NEAR((plotted->data()->begin() + i)->value, (1 + 0.5 * i) * 1000, 1e-3) << i;
    }
}

// Zoom + mode: a rectangle dragged over the plot becomes the new X range; the keypad + narrows it
// further; Zoom Back walks back one step, then rescales from the setup and has nothing left.
TEST_F(GraphPropertiesApp, ADraggedZoomAndTheKeypadAreWalkedBack) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    graphs::TTeeGraph* g = MainGraph();
    ASSERT_NE(g, nullptr);
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    QCustomPlot* chart = g->DataChart2D();
    chart->resize(800, 500); // the hidden graph panel gives the chart no size of its own
    chart->setViewport(QRect(0, 0, 800, 500));
    chart->replot();
    const QCPRange x0 = chart->xAxis->range(), y0 = chart->yAxis->range();
    window->btnZoomIn->click(); // the main window's graph panel stays hidden offscreen
    const QRect plot = chart->axisRect()->rect();
    const QPoint a = plot.center(), b = plot.center() + QPoint(plot.width() / 4, plot.height() / 4);
    const double xa = chart->xAxis->pixelToCoord(a.x()), xb = chart->xAxis->pixelToCoord(b.x());
    QTest::mousePress(chart, Qt::LeftButton, {}, a);
    QTest::mouseMove(chart, b);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, b);
    const QCPRange x1 = chart->xAxis->range();
    EXPECT_NEAR(x1.lower, xa, 1e-6);
    EXPECT_NEAR(x1.upper, xb, (x0.upper - x0.lower) / plot.width() * 2); // within a pixel or two
    ASSERT_TRUE(window->btnZoomBack->isEnabled());
    QTest::keyClick(chart, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_NEAR(chart->xAxis->range().size(), x1.size() * 0.8, x1.size() * 1e-9);
    window->btnZoomBack->click();
    EXPECT_NEAR(chart->xAxis->range().lower, x1.lower, 1e-9);
    EXPECT_NEAR(chart->xAxis->range().upper, x1.upper, 1e-9);
    window->btnZoomBack->click();
    EXPECT_FALSE(window->btnZoomBack->isEnabled());
    EXPECT_NEAR(chart->xAxis->range().lower, x0.lower, 1e-9);
    EXPECT_NEAR(chart->xAxis->range().upper, x0.upper, 1e-9);
    EXPECT_NEAR(chart->yAxis->range().upper, y0.upper, 1e-9);
}

// "Lines", the default plot style, is drawn with the line size and line style chosen for it.
TEST_F(GraphPropertiesApp, ALinesTraceIsDrawnWithTheChosenSizeAndStyle) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    RunProperties([&](TGraphPropertiesWin& w) {
        ShowPage(w, 0);
        Choose(Ctl<QComboBox>(w, "cbTraceStyle"), "Lines");
        TypeOver(Ctl<QSpinBox>(w, "spLinesSize"), "3");
        Choose(Ctl<QComboBox>(w, "cmboLineStyle"), "Dash");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    const graphs::TTraceLineStyle& line = MainGraph()->Controler()->Current().Traces[0].Line;
    EXPECT_EQ(line.FastDisplay, 1); // lines alone: the plain line
    EXPECT_EQ(line.LineSize, 3);
    EXPECT_EQ(line.LineStyle, 1);
    const QCPAbstractPlottable* plot = MainGraph()->Traces()->At(0)->Plottable();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->pen().width(), 3);
    EXPECT_EQ(plot->pen().style(), Qt::DashLine);
    MainGraph()->DataChart2D()->toPixmap(800, 500).save(
        QString::fromStdString(ShotPath("lines-size-3-dash.png")));
}

// The selected trace, picked in the chart's "Active trace" menu, colours its Y axis as itself and is
// drawn over the other trace.
TEST_F(GraphPropertiesApp, TheSelectedTraceColoursItsAxisAndIsDrawnInFront) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    graphs::TTeeGraph* g = MainGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, DataFile, 4, 6), nullptr); // Ewe against time, beside <I>
    ASSERT_EQ(g->TraceCount(), 2);
    QCustomPlot* chart = g->DataChart2D();
    auto pick = [&](int index) {
        g->PopupMnu2DPopup();
        QMenu* menu = g->PopupMnu2D()->findChild<QMenu*>("mnuActiveTrace");
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        menu->actions()[index]->trigger();
    };
    auto drawnLast = [&]() -> const QCPAbstractPlottable* {
        const QCPAbstractPlottable* last = nullptr;
        for (QCPLayerable* l : chart->layer("main")->children())
            for (int i = 0; i < 2; ++i)
                if (l == g->Traces()->At(i)->Plottable()) last = g->Traces()->At(i)->Plottable();
        return last;
    };
    const QColor colours[] = {graphs::ColorFromStored(g->Traces()->At(0)->GetLineStyle().LineColor),
                              graphs::ColorFromStored(g->Traces()->At(1)->GetLineStyle().LineColor)};
    ASSERT_NE(colours[0], colours[1]);
    for (int index : {0, 1, 0}) {
        pick(index);
        ASSERT_EQ(g->Traces()->SelectedTrace(), g->Traces()->At(index));
        QCPAxis* axis = chart->yAxis;
        EXPECT_EQ(axis->basePen().color(), colours[index]) << index;
        EXPECT_EQ(axis->tickPen().color(), colours[index]) << index;
        EXPECT_EQ(axis->subTickPen().color(), colours[index]) << index;
        EXPECT_EQ(axis->labelColor(), colours[index]) << index;
        EXPECT_EQ(axis->tickLabelColor(), colours[index]) << index;
        EXPECT_EQ(drawnLast(), g->Traces()->At(index)->Plottable()) << index;
    }
}

// A change that rebuilds the traces (the current shown in microamperes) keeps the Y1 range typed by hand
// in the same OK (its bounds are read in the unit now shown); the X axis, which follows the data, is scaled
// to the rebuilt points.
TEST_F(GraphPropertiesApp, AChangeThatRebuildsTheTracesKeepsAScaleTypedByHand) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    ASSERT_NE(MainGraph(), nullptr);
    RunProperties([&](TGraphPropertiesWin& w) {
        ShowPage(w, 1);
        Tick(Ctl<QCheckBox>(w, "ckbY1scale"));
        TypeOver(Ctl<QLineEdit>(w, "edtY1min"), "0");
        TypeOver(Ctl<QLineEdit>(w, "edtY1max"), "16");
        ShowPage(w, 2);
        Tick(Ctl<QCheckBox>(w, "cbI"));
        Choose(Ctl<QComboBox>(w, "cmbo_unit_I"), "\xC2\xB5"
                                                 "A");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    EXPECT_EQ(MainGraph()->DataChart2D()->yAxis->range(), QCPRange(0, 16));
    EXPECT_EQ(MainGraph()->Controler()->Current().Y1Axis.AutoScale, 0);
    EXPECT_EQ(MainGraph()->Controler()->Current().XAxis.AutoScale, 1);
    EXPECT_NEAR(MainGraph()->DataChart2D()->xAxis->range().upper, 29 * 1.02, 1e-9); // t = 0 .. 29 s

    // A change that rebuilds nothing keeps a typed range.
    RunProperties([&](TGraphPropertiesWin& w) {
        ShowPage(w, 1);
        Tick(Ctl<QCheckBox>(w, "ckbY1scale"));
        TypeOver(Ctl<QLineEdit>(w, "edtY1min"), "0");
        TypeOver(Ctl<QLineEdit>(w, "edtY1max"), "20000");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    EXPECT_EQ(MainGraph()->DataChart2D()->yAxis->range().lower, 0);
    EXPECT_EQ(MainGraph()->DataChart2D()->yAxis->range().upper, 20000);
}

// On a logarithmic axis the wheel and the keypad zoom in decades: three notches back widen the
// decades shown by 4 % each about the same geometric centre, the keypad - by 20 %, and the lower end
// stays positive.
TEST_F(GraphPropertiesApp, TheWheelAndTheKeypadZoomALogarithmicAxisInDecades) {
    Start();
    ShowMainWindow();
    OpenDataFile();
    graphs::TTeeGraph* g = MainGraph();
    ASSERT_NE(g, nullptr);
    RunProperties([&](TGraphPropertiesWin& w) {
        ShowPage(w, 1);
        Tick(Ctl<QCheckBox>(w, "ckbXprocess"));
        Choose(Ctl<QComboBox>(w, "cmboXprocess"), "log spacing");
        UserClick(Ctl<QPushButton>(w, "bOK"));
    });
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    QCustomPlot* chart = g->DataChart2D();
    chart->resize(800, 500);
    chart->setViewport(QRect(0, 0, 800, 500));
    chart->replot();
    ASSERT_EQ(chart->xAxis->scaleType(), QCPAxis::stLogarithmic);
    const QCPRange x0 = chart->xAxis->range();
    ASSERT_GT(x0.lower, 0);
    const double decades = std::log10(x0.upper / x0.lower), centre = std::log10(x0.upper * x0.lower) / 2;
    auto expectDecades = [&](double span, const char* when) {
        const QCPRange x = chart->xAxis->range();
        ASSERT_GT(x.lower, 0) << when;
        EXPECT_NEAR(std::log10(x.upper / x.lower), span, 1e-9) << when;
        EXPECT_NEAR(std::log10(x.upper * x.lower) / 2, centre, 1e-9) << when;
    };
    const QPoint at = chart->axisRect()->rect().center();
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent back(QPointF(at), chart->mapToGlobal(QPointF(at)), {}, {0, -120}, Qt::NoButton, {},
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &back);
    }
    expectDecades(decades * 1.04 * 1.04 * 1.04, "wheel");
    QTest::keyClick(chart, Qt::Key_Minus, Qt::KeypadModifier);
    expectDecades(decades * 1.04 * 1.04 * 1.04 * 1.2, "keypad -");
    chart->toPixmap(800, 500).save(QString::fromStdString(ShotPath("log-axis-zoomed-out.png")));
}

} // namespace
} // namespace lu::app::test
