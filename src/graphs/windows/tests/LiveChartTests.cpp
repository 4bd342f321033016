// The charts as a user meets them during and after a run: axes that follow a growing file, axis
// titles and legend texts from the traces, equivalent variables, graph types and the Plot submenu.
#include <qcustomplot.h>

#include <QMenu>
#include <QPainter>

#include "GraphWindowTestSupport.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/windows/AxisRules.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphZoom.h"

using namespace lu::graphs;
using namespace lu::graphs::test;

namespace {

constexpr int kMeanCurrentVar = 11;
constexpr int kCurrentVar = 8;
constexpr int kCvCode = 6; // cyclic voltammetry records <I>, not I

// A voltammogram sweeping up from 0 V at 10 mV per point, its mean current following it.
double CvValue(int var, int i) {
    switch (var) {
    case kTimeVar:
        return i * 0.1;
    case kEweVar:
        return i * 0.01;
    default:
        return -0.5 + i * 0.02;
    }
}

class LiveChartTest : public GraphWindowFixture {
protected:
    std::string WriteCv(const std::string& name, int points) {
        const std::string path = Folder.Root() + name;
        ReplaceFile(path, DataFileBytes({kTimeVar, kEweVar, kMeanCurrentVar}, points, kCvCode, CvValue));
        return path;
    }
    TFileToDisplayEntry Entry(const std::string& path) {
        TFileToDisplayEntry e;
        EXPECT_TRUE(OpenForTrace(path, e.FileVars, e.FileRecord));
        e.FileRecord.Cache.clear();
        return e;
    }
    TChartTrace* Show(TTeeGraph* g, const std::string& path, int x, int y) {
        return ShowFileTrace(g, path, x, y);
    }
    // Screenshots go to the folder LU_SHOT_DIR names (to look at them), else to the test's folder.
    std::string ShotPath(const std::string& name) const {
        const QString dir = qEnvironmentVariable("LU_SHOT_DIR");
        return dir.isEmpty() ? Folder.Root() + name : dir.toStdString() + "/" + name;
    }
    static bool Contains(const QCPRange& r, double v) { return v >= r.lower && v <= r.upper; }
    // Every trace's newest point lies inside the ranges of its axes.
    static void ExpectNewestPointsShown(TTeeGraphWin* w, int tick) {
        for (int k = 1; k <= w->GraphCount(); ++k) {
            TTeeGraph* g = w->GetGraph(k);
            for (int i = 0; i < g->TraceCount(); ++i) {
                const TChartTrace* t = g->Traces()->At(i);
                ASSERT_FALSE(t->XValues().empty());
                EXPECT_TRUE(Contains(g->DataChart2D()->xAxis->range(), t->XValues().back()))
                    << "tick " << tick << ", graph " << k << ": x " << t->XValues().back();
                EXPECT_TRUE(Contains(t->ValueAxis()->range(), t->YValues().back()))
                    << "tick " << tick << ", graph " << k << ": y " << t->YValues().back();
            }
        }
    }
};

TEST_F(LiveChartTest, TheAxesFollowARunningFileUntilTheUserZooms) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    const std::string path = WriteCv("cv.kxr", 5);
    TFilesToDisplay files{Entry(path)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, files, false));
    ASSERT_GE(w->GraphCount(), 1);
    int points = 5;
    for (int tick = 1; tick <= 4; ++tick) {
        points += 40 * tick; // the run goes on: each graph-timer tick finds more points
        WriteCv("cv.kxr", points);
        w->RefreshGraphTraces();
        EXPECT_EQ(w->GetGraph(1)->Traces()->At(0)->PointCount(), points);
        ExpectNewestPointsShown(w, tick);
    }
    w->resize(900, 700);
    w->grab().save(QString::fromStdString(ShotPath("live-cv.png")));

    // The user zooms into graph 1: the live refresh no longer moves its axes.
    TTeeGraph* g = w->GetGraph(1);
    g->DataChart2D()->xAxis->setRange(1, 2);
    g->DataChart2D()->yAxis->setRange(0.1, 0.2);
    g->Zoom()->AfterChartZoom();
    WriteCv("cv.kxr", points + 50);
    w->RefreshGraphTraces();
    EXPECT_EQ(g->DataChart2D()->xAxis->range(), QCPRange(1, 2));
    EXPECT_EQ(g->DataChart2D()->yAxis->range(), QCPRange(0.1, 0.2));

    // Autoscale: the axes follow the run again; a range set on the axis itself holds as well.
    g->Controler()->AutoScale(1);
    WriteCv("cv.kxr", points += 60);
    w->RefreshGraphTraces();
    ExpectNewestPointsShown(w, 5);
    g->DataChart2D()->xAxis->setRange(0, 3);
    WriteCv("cv.kxr", points += 60);
    w->RefreshGraphTraces();
    EXPECT_EQ(g->DataChart2D()->xAxis->range(), QCPRange(0, 3));
    EXPECT_TRUE(Contains(g->DataChart2D()->yAxis->range(), g->Traces()->At(0)->YValues().back()));
}

TEST_F(LiveChartTest, AxisTitlesAndLegendComeFromTheTraces) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    const std::string path = WriteCv("titles.kxr", 20);
    ASSERT_NE(Show(g, path, kTimeVar, kEweVar), nullptr);
    QCustomPlot* chart = g->DataChart2D();
    EXPECT_EQ(chart->xAxis->label(), "time/s");
    EXPECT_EQ(chart->yAxis->label(), "Ewe/V");
    // One file: the legend's title names it, the trace's line names the variables.
    ASSERT_NE(g->Controler()->LegendTitleElement(), nullptr);
    EXPECT_EQ(g->Controler()->LegendTitleElement()->text(), "titles.kxr");
    const QString line = g->Traces()->At(0)->Plottable()->name();
    EXPECT_TRUE(line.contains("Ewe")) << line.toStdString();
    EXPECT_NE(line, "titles.kxr");

    // The representation I vs. t on a file that records <I>: the mean current stands for I.
    EXPECT_EQ(w->cmboRepresentation->currentText(), "Ewe vs. t");
    ASSERT_TRUE(g->ApplyRepresentationByName("I vs. t"));
    EXPECT_TRUE(Boxes.Texts().empty());
    ASSERT_EQ(g->TraceCount(), 1);
    EXPECT_EQ(g->Traces()->At(0)->GetInfo().YVar, kMeanCurrentVar);
    EXPECT_EQ(chart->yAxis->label(), "<I>/mA");
    EXPECT_EQ(w->cmboRepresentation->currentText(), "I vs. t"); // the box follows the axes

    // Two files of the same variables: each line names its file, the title the variables.
    const std::string other = WriteCv("other.kxr", 10);
    ASSERT_NE(Show(g, other, kTimeVar, kMeanCurrentVar), nullptr);
    EXPECT_TRUE(g->Traces()->At(0)->Plottable()->name().startsWith("titles.kxr"));
    EXPECT_TRUE(g->Traces()->At(1)->Plottable()->name().startsWith("other.kxr"));
    EXPECT_TRUE(g->Controler()->LegendTitleElement()->text().contains("<I>"));
    w->resize(700, 500);
    w->grab().save(QString::fromStdString(ShotPath("titles.png")));
}

TEST_F(LiveChartTest, AddGraphOnACvFileShowsTheMeanCurrent) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    const std::string path = WriteCv("add.kxr", 20);
    ASSERT_NE(Show(g, path, kTimeVar, kEweVar), nullptr);
    g->RepresentationIndex = -1;
    ASSERT_TRUE(g->ApplyRepresentationByName("Ewe vs. t"));
    g->mnuAddGraphClick();
    ASSERT_EQ(w->GraphCount(), 2);
    TTeeGraph* added = w->GetGraph(2);
    EXPECT_TRUE(Boxes.Texts().empty()); // no "Cannot display I/mA=f(time/s)"
    ASSERT_EQ(added->TraceCount(), 1);
    EXPECT_EQ(added->Traces()->At(0)->GetInfo().YVar, kMeanCurrentVar);
    EXPECT_EQ(added->DataChart2D()->yAxis->label(), "<I>/mA");
}

TEST_F(LiveChartTest, ThePlotSubmenuListsTheRepresentationsThatFit) {
    TTeeGraph g;
    QMenu menu;
    g.FillPlotMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1); // no file: only the selector, checked
    EXPECT_EQ(menu.actions()[0]->text(), "Selector...");
    EXPECT_TRUE(menu.actions()[0]->isChecked());

    ASSERT_NE(Show(&g, WriteCv("plot.kxr", 10), kTimeVar, kEweVar), nullptr);
    g.FillPlotMenu(&menu);
    QStringList names;
    QString checked;
    for (QAction* a : menu.actions()) {
        names << a->text();
        if (a->isChecked()) checked = a->text();
    }
    EXPECT_TRUE(names.contains("Ewe vs. t"));
    EXPECT_TRUE(names.contains("I vs. t")); // through <I>
    EXPECT_FALSE(names.contains("Nyquist Impedance"));
    EXPECT_EQ(names.back(), "Selector...");
    EXPECT_EQ(checked, "Ewe vs. t");
    EXPECT_EQ(menu.actions().back()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));

    // Choosing an item applies it.
    for (QAction* a : menu.actions())
        if (a->text() == "I vs. Ewe") a->trigger();
    ASSERT_EQ(g.TraceCount(), 1);
    EXPECT_EQ(g.Traces()->At(0)->GetInfo().XVar, kEweVar);
    EXPECT_EQ(g.Traces()->At(0)->GetInfo().YVar, kMeanCurrentVar);
}

TEST_F(LiveChartTest, NewGraphsAndRepresentationsTakeTheirGraphTypes) {
    TGraphSetup type;
    InitGraphSetup(type);
    type.Style.GraphReprName = "Big titles";
    type.Look.AxesFontSize = 17;
    type.Traces[0].Line.LineColor = 0x0000FF; // red
    TGraphSetup other = type;
    other.Style.GraphReprName = "Small";
    other.Look.AxesFontSize = 7;
    GraphSetupList().SetStyles({type, other});
    GraphSetupList().CurrentIndex = 0;
    struct TRestore {
        ~TRestore() { GraphSetupList().Clear(); }
    } restore;

    TTeeGraph g;
    EXPECT_EQ(g.DataChart2D()->xAxis->labelFont().pointSize(), 17);
    TChartTrace* t = Show(&g, WriteCv("type.kxr", 10), kTimeVar, kEweVar);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLineStyle().LineColor, 0x0000FFu);

    // A representation naming a graph type applies it, keeping the graph's data.
    TGraphRepresentation r = StandardRepresentations().GetRepresentation(1); // "Ewe vs. t"
    r.Name = "Small Ewe";
    r.GraphType = "Small";
    UserRepresentations().Clear();
    const int index = UserRepresentations().Add(r);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(g.ApplyRepresentation(index, UserRepresentations(), false, false, true));
    UserRepresentations().Clear();
    EXPECT_EQ(g.DataChart2D()->xAxis->labelFont().pointSize(), 7);
    EXPECT_EQ(g.TraceCount(), 1);
}

TEST_F(LiveChartTest, StackedYAxesDrawY2BelowY1) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    const std::string path = WriteCv("stack.kxr", 30);
    ASSERT_NE(Show(g, path, kTimeVar, kEweVar), nullptr);
    TChartTrace* right = ShowFileTrace(g, path, kTimeVar, kMeanCurrentVar, true, false);
    ASSERT_NE(right, nullptr);
    QCustomPlot* chart = g->DataChart2D();
    EXPECT_EQ(g->Controler()->StackedArea(), nullptr);

    TGraphSetup setup;
    g->Controler()->GetSetup(setup);
    SetStackedYAxes(setup, true, 40);
    g->Controler()->ApplySetup(setup, false);
    g->Controler()->AutoScale(1);
    QCPAxisRect* lower = g->Controler()->StackedArea();
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(chart->yAxis2->axisRect(), lower);
    EXPECT_EQ(right->Plottable()->valueAxis(), chart->yAxis2);
    EXPECT_EQ(right->Plottable()->keyAxis(), lower->axis(QCPAxis::atBottom));
    EXPECT_EQ(lower->axis(QCPAxis::atBottom)->label(), "time/s");
    EXPECT_EQ(chart->yAxis2->label(), "<I>/mA");
    w->resize(700, 600);
    w->show();
    chart->replot();
    const QRect upperRect = chart->axisRect()->rect(), lowerRect = lower->rect();
    EXPECT_LE(upperRect.bottom(), lowerRect.top());
    EXPECT_NEAR(double(upperRect.height()) / (upperRect.height() + lowerRect.height()), 0.4, 0.1);
    EXPECT_EQ(lower->axis(QCPAxis::atBottom)->range(), chart->xAxis->range());
    ASSERT_FALSE(chart->yAxis2->tickVectorLabels().isEmpty());
    for (const QString& label : chart->yAxis2->tickVectorLabels()) // the right axis's labels rule
        EXPECT_TRUE(label.startsWith(' ')) << label.toStdString();
    TGraphSetup back;
    g->Controler()->GetSetup(back);
    EXPECT_TRUE(HasStackedYAxes(back));
    w->grab().save(QString::fromStdString(ShotPath("stacked.png")));
    w->hide();

    SetStackedYAxes(setup, false, 0);
    g->Controler()->ApplySetup(setup, false);
    EXPECT_EQ(g->Controler()->StackedArea(), nullptr);
    EXPECT_EQ(chart->yAxis2, chart->axisRect()->axis(QCPAxis::atRight));
    EXPECT_EQ(right->Plottable()->valueAxis(), chart->yAxis2);
    EXPECT_TRUE(chart->yAxis2->visible());

    SetStackedYAxes(setup, true, 70); // and stacked again
    g->Controler()->ApplySetup(setup, false);
    ASSERT_NE(g->Controler()->StackedArea(), nullptr);
    EXPECT_EQ(right->Plottable()->valueAxis()->axisRect(), g->Controler()->StackedArea());
}

// Counts the painter warnings of drawing into a chart that has no area.
int PainterWarnings = 0;
void CountPainterWarnings(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains("QPainter::begin")) ++PainterWarnings;
}

TEST_F(LiveChartTest, AChartWithoutAreaIsNotDrawn) {
    TTeeGraphWin* w = FrameWindow();
    TTeeGraph* g = w->AddGraph();
    const std::string path = WriteCv("hidden.kxr", 5);
    TFilesToDisplay files{Entry(path)};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, files, false));
    g = w->GetGraph(1);
    PainterWarnings = 0;
    const QtMessageHandler previous = qInstallMessageHandler(CountPainterWarnings);
    g->DataChart2D()->setMaximumHeight(0); // a collapsed graph panel
    w->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(g->DataChart2D()->height(), 0);
    for (int n = 10; n <= 30; n += 10) {
        WriteCv("hidden.kxr", n);
        w->RefreshGraphTraces();
        g->Controler()->AutoScale(1);
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    w->hide();
    EXPECT_EQ(PainterWarnings, 0);
    EXPECT_EQ(g->Traces()->At(0)->PointCount(), 30);
}

} // namespace

// The same experiment run again on the channel: the window's traces take the new file over, and the legend
// names the new file from then on, as a legend built afresh would.
TEST_F(LiveChartTest, TheLegendNamesTheNextRunsFileThatTookTheTracesOver) {
    TTeeGraphWin* w = FrameWindow();
    w->AddGraph();
    TFilesToDisplay first{Entry(WriteCv("run1.kxr", 20))};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, first, false));
    TTeeGraph* g = w->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_GE(g->TraceCount(), 1);
    const TChartTrace* kept = g->Traces()->At(0);
    ASSERT_NE(g->Controler()->LegendTitleElement(), nullptr);
    EXPECT_EQ(g->Controler()->LegendTitleElement()->text().toStdString(), "run1.kxr");

    TFilesToDisplay next{Entry(WriteCv("run2.kxr", 30))};
    ASSERT_TRUE(GraphWinManager().OpenChannelGraphWin(w, 1, true, next, false));
    ASSERT_EQ(w->GetGraph(1), g);
    ASSERT_EQ(g->Traces()->At(0), kept) << "the trace was taken over";
    EXPECT_EQ(kept->GetFileName(), "run2.kxr");
    g->DataChart2D()->replot();
    EXPECT_EQ(g->Controler()->LegendTitleElement()->text().toStdString(), "run2.kxr");
}
