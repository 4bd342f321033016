// A large data file given on the command line opens in the program's graph window drawn from a few
// points a pixel column, anti-aliased as any line, and drawn again from the points in view after a zoom.
#include <qcustomplot.h>

#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <fstream>

#include "AppFixture.h"
#include "UserActions.h"
#include "datafiles/VarCatalogue.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

using lu::test::PumpUntil;

class ChartReductionApp : public AppTest {};

TEST_F(ChartReductionApp, ALargeFileIsDrawnFromTheVisiblePointsAColumn) {
    constexpr int kPoints = 300000;
    const std::string path = Tmp.Root() + "long-ocv.kxr";
    {
        const std::string bytes = graphs::test::DataFileBytes({4, 6}, kPoints, 6, [](int id, int i) {
            return id == 4 ? i * 0.01 : std::sin(i * 2e-5) + 0.02 * std::sin(i * 0.7);
        });
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    Start({path});
    // The user picks Ewe against time in the file selection window.
    auto& manager = graphs::GraphWinManager();
    const auto showLegend = manager.ShowLegendModal;
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, 4, 6);
        UserClick(legend.bOK);
        return legend.result();
    };
    ShowMainWindow();
    manager.ShowLegendModal = showLegend;
    // The file holds points and no technique settings: the main window says it cannot list them.
    for (const std::string& text : Boxes.Texts())
        EXPECT_NE(text.find("long-ocv.kxr"), std::string::npos) << text;
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(path);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return window->FindFileGraph(path, graph, trace); }, 10000));
    // The graph shows beside the technique the file was opened with: the user picks its node.
    experiments::TBrowser& browser = *Program->MainForm().Browser();
    ASSERT_NE(browser.CurSelection().TechsNode, nullptr);
    ASSERT_GT(browser.CurSelection().TechsNode->childCount(), 0);
    UserClickTreeItem(browser.Tree(), browser.CurSelection().TechsNode->child(0));
    QCustomPlot* chart = graph->DataChart2D();
    ASSERT_TRUE(PumpUntil([&] { return chart->isVisible() && chart->height() > 100; }, 5000));
    chart->replot();

    // Every point is in the trace; the chart library gets a few a pixel column of the chart.
    EXPECT_EQ(trace->PointCount(), kPoints);
    EXPECT_FALSE(trace->IsCurve()) << trace->GetInfo().XVar << " " << trace->GetInfo().YVar;
    const graphs::TTraceLineStyle style = trace->GetLineStyle();
    EXPECT_TRUE(style.FastDisplay && style.UnderSampling);
    const int columns = chart->axisRect()->width();
    ASSERT_GT(columns, 100);
    EXPECT_LE(trace->PlottableDataCount(), 4 * columns + 2);
    EXPECT_TRUE(trace->Plottable()->antialiased());
    chart->toPixmap(800, 600).save(QString::fromStdString(ShotPath("chart-reduction-whole.png")));

    // A zoom into a tenth of the time: the points in view, again a few a column.
    const QCPRange whole = chart->xAxis->range();
    chart->xAxis->setRange(whole.center(), whole.center() + whole.size() / 10);
    chart->replot();
    auto* line = qobject_cast<QCPGraph*>(trace->Plottable());
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->data()->isEmpty());
    EXPECT_LE(trace->PlottableDataCount(), 4 * columns + 2);
    EXPECT_GT(trace->PlottableDataCount(), columns / 2);
    EXPECT_LT(line->data()->constBegin()->key, chart->xAxis->range().lower);
    EXPECT_GT((line->data()->constEnd() - 1)->key, chart->xAxis->range().upper);
    EXPECT_GE(line->data()->constBegin()->key, whole.center() - 0.1);
    EXPECT_EQ(trace->PointCount(), kPoints); // the trace keeps them all
    chart->toPixmap(800, 600).save(QString::fromStdString(ShotPath("chart-reduction-zoomed.png")));
}

} // namespace
} // namespace lu::app::test
