// What a user does with a chart of a data file recorded by a run on the simulated instrument, in the
// main window's graph window: the mouse modes, Zoom Back, marking with a rubber band, hiding and
// showing points, stepping through the cycles of a CV with "Show :" and Save Data File As.
#include "AppFixture.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "MainWindowDriver.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

using lu::test::PumpUntil;
using lu::test::TOneSaveAnswer;

constexpr int32_t kCv = 103;

class ChartInteractionApp : public AppTest {
protected:
    void TearDown() override {
        graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        AppTest::TearDown();
    }
    // A CV of three cycles recorded on channel 1; its file.
    std::string RecordCv() {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        ConnectSimulator({1});
        if (HasFatalFailure()) return {};
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        browser.ForceSelection(4);
        QTreeWidgetItem* node = browser.TechSelPane()->FindTechnique(kCv);
        EXPECT_NE(node, nullptr);
        if (!node) return {};
        browser.TechSelPane()->Tree()->clearSelection();
        node->setSelected(true);
        browser.TechSelPane()->AddFromTechID();
        browser.ForceSelection(5);
        editors::TTechniqueForm* form = browser.RightFrame()->TechFrame()->Form();
        EXPECT_NE(form, nullptr);
        if (auto* cycles = form ? form->findChild<foundation::TNumEdit*>("ne_NumberOfCycles") : nullptr)
            cycles->SetValue(2);
        std::filesystem::create_directories(Tmp.Root() + "data");
        {
            TOneSaveAnswer save(Tmp.Root() + "data/cv.kxr");
            Find<QPushButton>(&Program->MainForm(), "sbtnRun")->click();
        }
        experiments::TExperiment& e = *browser.GetCurExperiment();
        EXPECT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the CV ends";
        const std::vector<std::string> files = e.GetFilesName();
        EXPECT_EQ(files.size(), 1u) << ::testing::PrintToString(Boxes.Texts());
        e.CloseConnection();
        if (files.empty()) return {};
        // The last points reach the file after the run has ended.
        std::uintmax_t size = 0;
        for (int i = 0; i < 40; ++i) { // unchanged for longer than a polling pass
            lu::test::Pump(1500);
            const std::uintmax_t now = std::filesystem::file_size(files.front());
            if (now == size) break;
            size = now;
        }
        return files.front();
    }
    QPoint PixelOf(graphs::TTeeGraph* g, double x, double y) {
        QCustomPlot* c = g->DataChart2D();
        return {int(std::lround(c->xAxis->coordToPixel(x))), int(std::lround(c->yAxis->coordToPixel(y)))};
    }
};

TEST_F(ChartInteractionApp, ARecordedCvIsZoomedMarkedHiddenSteppedAndSavedAs) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    const std::string recorded = RecordCv();
    ASSERT_FALSE(recorded.empty());

    // Opened as a user does: the file selection takes its standard representation.
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.bOKClick();
        return static_cast<int>(QDialog::Accepted);
    };
    manager.ShowDataFile("", recorded);
    graphs::TTeeGraphWin* window = manager.FindFileWin(recorded);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_GT(g->TraceCount(), 0);
    graphs::TChartTrace* t = g->Traces()->SelectedTrace();
    ASSERT_NE(t, nullptr);
    graphs::TTrace& m = t->ModelTrace();
    const int n = m.Main.Count();
    ASSERT_GT(n, 100);
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    QCustomPlot* chart = g->DataChart2D();
    chart->replot();

    // Zoom +: a click zooms in; Zoom Back walks back to where it was.
    window->btnZoomIn->click();
    EXPECT_TRUE(window->btnZoomIn->isChecked());
    const QCPRange before = chart->xAxis->range();
    const QPoint centre = chart->axisRect()->rect().center();
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre);
    EXPECT_LT(chart->xAxis->range().size(), before.size());
    EXPECT_TRUE(window->btnZoomBack->isEnabled());
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre);
    window->btnZoomBack->click();
    window->btnZoomBack->click();
    EXPECT_FALSE(window->btnZoomBack->isEnabled());
    // The wheel over the graph zooms; Zoom - zooms out.
    const double wide = chart->xAxis->range().size();
    QWheelEvent wheel(QPointF(centre), chart->mapToGlobal(QPointF(centre)), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    EXPECT_NEAR(chart->xAxis->range().size(), wide * 0.96, wide * 1e-9);
    window->btnZoomOut->click();
    QTest::mouseClick(chart, Qt::LeftButton, {}, centre);
    EXPECT_NEAR(chart->xAxis->range().size(), wide * 0.96 * 1.1, wide * 1e-9);
    g->Controler()->AutoScale(1);
    chart->replot();

    // Selection: a rubber band over the whole plot marks every visible point.
    window->btnSelection->click();
    const QRect plot = chart->axisRect()->rect();
    QTest::mousePress(chart, Qt::LeftButton, {}, plot.topLeft() + QPoint(1, 1));
    QTest::mouseMove(chart, plot.center());
    QTest::mouseRelease(chart, Qt::LeftButton, {}, plot.bottomRight() - QPoint(1, 1));
    ASSERT_TRUE(m.HasSelection());
    EXPECT_GT(m.MarkedPoints.size(), size_t(n / 2));
    // Hide Selected Points, then Show All Points.
    const std::vector<double> y = t->YValues();
    m.SelectPointRanges(5, 15, -1, -1, false);
    g->PopupMnu2D()->findChild<QAction*>("mnuHideSelectedPts")->trigger();
    EXPECT_TRUE(std::isnan(t->YValues()[10]));
    EXPECT_TRUE(g->IsFunctionEnabled(3));
    g->PopupMnu2D()->findChild<QAction*>("mnuShowAllPts")->trigger();
    EXPECT_EQ(t->YValues().size(), y.size());
    EXPECT_FALSE(std::isnan(t->YValues()[10]));

    // The marked points and the four analysis cursors, as the user sees them.
    ASSERT_TRUE(m.SelectPointRanges(n / 10, n / 4, n / 2, n / 2 + n / 8, true));
    EXPECT_TRUE(g->CursorsActive());
    main.resize(1600, 1000);
    lu::test::Pump(100);
    chart->replot();
    g->grab().save(QString::fromStdString(ShotPath("app-chart-marked-points-and-cursors.png")));
    g->ClearCursorsAndTools();

    // "Show :" steps through the cycles of the CV.
    window->UpdateCycleLoopControls();
    ASSERT_TRUE(window->chkCycleLoopSelection->isEnabled()) << "the CV file has cycles";
    EXPECT_EQ(window->cmboCycleLoopSelection->itemText(0), "cycle");
    window->chkCycleLoopSelection->click();
    EXPECT_EQ(t->GetInfo().HLightSel, 2);
    const int32_t first = t->GetInfo().HLightNum;
    const int shownFirst = t->PointCount();
    window->sbMore->click();
    EXPECT_EQ(t->GetInfo().HLightNum, first + 1);
    EXPECT_EQ(window->neCycleLoopSelection->value(), first + 1);
    window->sbLess->click();
    EXPECT_EQ(t->GetInfo().HLightNum, first);
    EXPECT_EQ(t->PointCount(), shownFirst);
    window->chkCycleLoopSelection->click();
    EXPECT_EQ(t->GetInfo().HLightSel, 0);

    // Save Data File As: a byte-identical copy that the graph then names.
    const std::string copy = Tmp.Root() + "data/cv-copy.kxr";
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return copy; });
    g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(copy), bytes(recorded));
    EXPECT_EQ(t->FileRecord().FileName, copy);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
