// What a user takes away from a chart of a data file in the main window's graph window: the cursor's
// hint, the points copied as text, the chart copied as a picture, and a comment added to the chart.
#include "AppFixture.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>

#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartComments.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "techniques/catalogue/TechniqueCodes.h"

namespace lu::app::test {
namespace {

class ChartCopyAppTest : public AppTest {};

TEST_F(ChartCopyAppTest, AFileIsHintedCopiedAndCommented) {
    Start();
    ShowMainWindow();
    const std::string path = graphs::test::WriteTimeEweFile(Tmp, "ramp.kxr", 50, catalogue::expcode::CP);
    // The file shown in the main window's graph, its time and Ewe on the axes.
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, path, graphs::test::kTimeVar, graphs::test::kEweVar), nullptr);
    graphs::TChartTrace* t = g->Traces()->SelectedTrace();
    ASSERT_NE(t, nullptr);

    // The cursor's hint.
    g->SetCursorToolActive(true, true, true);
    g->ShowCursorAnnotation(0, 0, 10);
    EXPECT_EQ(g->CursorAnnotation()->text().replace('\n', '\r').toStdString(),
              t->ModelTrace().GetPointHint(10));
    EXPECT_TRUE(g->CursorAnnotation()->text().startsWith("x: 10.0 s\ny: "));

    // Copy Data of the whole trace, then Copy Graph.
    g->DataChart2D()->xAxis->setRange(-1, 100);
    g->DataChart2D()->yAxis->setRange(-100, 100);
    g->PopupMnu2D()->findChild<QAction*>("mnuCopyData")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    EXPECT_EQ(lines.size(), 52);
    g->FunctionExecute(graphs::kChartCopyGraph);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), g->DataChart2D()->size());

    // A comment added where the menu opened.
    g->PopupPoint = QPoint(40, 40);
    g->PopupMnu2DPopup();
    g->PopupMnu2D()->findChild<QAction*>("mnuAddComment")->trigger();
    ASSERT_EQ(g->Comments().size(), 1u);
    EXPECT_EQ(g->Comments()[0]->Text, QString("Comment #0"));
    QGuiApplication::clipboard()->clear();
}

} // namespace
} // namespace lu::app::test
