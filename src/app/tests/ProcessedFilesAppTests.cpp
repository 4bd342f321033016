// The tools of the analysis window that write processed data files, reached in the assembled program:
// Linear Interpolation of a marked range into "<file>_intpl.kxp" and Subtract Files of two CVs, each
// result shown in the graph.
#include "AppFixture.h"
#include "UserActions.h"
#include "analysis/AnalysisSession.h"

#include "SimulatorControl.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/SubtractFilesPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/MessageBoxService.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::app::test {
namespace {

namespace df = datafiles;

// Both helpers serve the tests below, which follow one course: write or record source files under
// the temporary data folder, show them as traces, select the trace to work on, open a tool by its
// number and click Calculate. The outcome is then checked in three places: the message boxes, the
// written .kxp read back from disk, and the trace count of the graph. Selection comes before
// Calculate because the tools take their source from it.
class ProcessedFilesApp : public AppTest {
protected:
    // A graph window showing y against x of data/<name>, its trace selected.
    graphs::TChartTrace* ShowProcessedSource(const std::string& name, int x, int y) {
        // Null stands for "nothing was shown", with no active graph or an empty one, and callers
        // must assert on it before use. Otherwise the last trace of the graph is taken and
        // selected.
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        ShowFileWithAxes(Tmp.Root() + "data/", name, x, y);
        graphs::TTeeGraph* g = manager.GetActiveGraph();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
        g->Traces()->SelectTrace(trace);
        return trace;
    }
    // A file that cannot be opened counts as -1, which no expected count equals, so a missing
    // output fails the comparison instead of passing for an empty file.
    int32_t PointCount(const std::string& path) {
        df::TFileVarRec h;
        df::TDataFileRec r;
        return df::OpenFileData(path, h, r) ? h.NbPoints : -1;
    }
};

TEST_F(ProcessedFilesApp, LinearInterpolationWritesTheIntplFileAndShowsItOnce) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Irregular times, Ewe linear in time.
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      // The steps between times repeat as 0.625, 0.625 and 0.25 s: points 0 to 3
                      // lie at 0, 0.625, 1.25 and 1.5. Even output steps can therefore not come
                      // from copying the source points.
                      const double t = 0.5 * i + (i % 3) * 0.125;
                      return var == 4 ? t : var == 6 ? 0.25 * t - 0.5 : 1e-3 * i;
                  }));
    graphs::TChartTrace* trace = ShowProcessedSource("cell.kxr", df::kVarTime_s, df::kVarEwe_V);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    // Both ends count, so 10 to 40 marks 31 points. Point 10 lies at 5 + 0.125 = 5.125 s and point
    // 40 at 20 + 0.125 = 20.125 s, a span of exactly 15 s on which the numbers expected below
    // rest.
    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    // The number that opens a tool also finds its page in the window: 15 for the interpolation
    // here, 16 for the subtraction in the next test.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 15));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<analysis::TLinearInterpolationPage*>(frm->Page(15));
    ASSERT_NE(page, nullptr);
    UserTick(page->rbNbPts_INTPL);
    UserTypeNumber(page->neNbPts_INTPL, "61");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string out = Tmp.Root() + "data/cell_intpl.kxp";
    EXPECT_EQ(PointCount(out), 61);
    ASSERT_EQ(g->TraceCount(), 2) << "the interpolated file is shown";
    EXPECT_EQ(page->Selection.NbPts->text(), "31");
    EXPECT_TRUE(page->lSampling_INTPL->text().endsWith(" s")) << page->lSampling_INTPL->text().toStdString();
    EXPECT_TRUE(page->lDxStdDev_INTPL->text().startsWith("(+/-"));
    // Only the number of points was typed; the step is worked out by the page and put in its own
    // field. 61 points make 60 intervals, so 15 / 60 = 0.25.
    EXPECT_NEAR(page->neDX_INTPL->Value(), 0.25, 1e-6) << "15 s over 60 steps";
    frm->grab().save(QString::fromStdString(ShotPath("app-linear-interpolation.png")));
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("app-linear-interpolation-graph.png")));

    // With the interpolated trace selected the tool works on its source again and rewrites the file.
    g->Traces()->SelectTrace(g->Traces()->At(1));
    UserTick(page->rbDX_INTPL);
    UserTypeNumber(page->neDX_INTPL, "1");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // 15 s in steps of 1 s give 15 intervals and so 16 points. The 61 of the first pass are gone,
    // which shows that the file was replaced and not extended.
    EXPECT_EQ(PointCount(out), 16);
    EXPECT_EQ(g->TraceCount(), 2) << "no second trace of the same file";

    // A file without time is refused with one box, and nothing is written.
    Tmp.WriteFile("data/eis.kxr", graphs::test::DataFileBytes({32, 37, 38}, 20, 6, [](int var, int i) {
                      return var == 32 ? 1000.0 / (i + 1) : var == 37 ? 10 + i : i;
                  }));
    ASSERT_NE(ShowProcessedSource("eis.kxr", df::kVarReZ_Ohm, df::kVarMinusImZ_Ohm), nullptr);
    // The analysis window is still open on the interpolation page, so this click applies the same
    // tool to the newly selected trace.
    UserClick(frm->btCalculate);
    // Comparing the whole list also proves that there was just one box: the list was checked to be
    // empty after the previous calculation.
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Do not find time variable into the selected file !"});
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/eis_intpl.kxp"));
    frm->close();
    QApplication::processEvents();
}

TEST_F(ProcessedFilesApp, SubtractFilesSubtractsTwoCvsScanByScan) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Two cycles between 0 and 1 V; file 2 is sampled more coarsely and carries 1 uA less.
    auto cv = [](int perScan, double shift) {
        return [perScan, shift](int var, int i) {
            const int scan = i / perScan, k = i % perScan;
            const double x = scan % 2 == 0 ? double(k) / perScan : 1 - double(k) / perScan;
            // Time is the point index and both potentials equal x. What remains is the current, x
            // plus the shift, so it is linear in the potential.
            return var == df::kVarTime_s                              ? double(i)
                   : var == df::kVarControl_V || var == df::kVarEwe_V ? x
                                                                      : x + shift;
        };
    };
    const int16_t cvCode = static_cast<int16_t>(catalogue::expcode::CV);
    // Four sweeps of 50 points plus one closing point at 0 V make 201 points; the second file has
    // 161. The different lengths let the point count of the result tell whose sampling was used.
    Tmp.WriteFile("data/cv1.kxr",
                  graphs::test::DataFileBytes({4, 19, 6, 8}, 4 * 50 + 1, cvCode, cv(50, 0.001)));
    Tmp.WriteFile("data/cv2.kxr", graphs::test::DataFileBytes({4, 19, 6, 8}, 4 * 40 + 1, cvCode, cv(40, 0)));
    graphs::TChartTrace* t1 = ShowProcessedSource("cv1.kxr", df::kVarEwe_V, df::kVarI_mA);
    ASSERT_NE(t1, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    // The second file goes into the same graph as the first, which gives the page its two files to
    // choose from.
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/cv2.kxr", df::kVarEwe_V, df::kVarI_mA, false,
                                          false),
              nullptr);
    // With the trace of cv1 selected, cv1 is expected as file 1 and cv2 as file 2; the sign of the
    // difference and the name of the output depend on this order.
    g->Traces()->SelectTrace(t1);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 16));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<analysis::TSubtractFilesPage*>(frm->Page(16));
    ASSERT_NE(page, nullptr);
    analysis::UpdateAnalysisSelection();
    ASSERT_EQ(page->cmboFile1_DIFF->count(), 2);
    EXPECT_EQ(page->cmboFile1_DIFF->currentText(), "cv1.kxr");
    EXPECT_EQ(page->cmboFile2_DIFF->currentText(), "cv2.kxr");
    UserTick(page->rbFile1Sampling_DIFF);
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string out = Tmp.Root() + "data/cv1-cv2.kxp";
    df::TFileVarRec h;
    df::TDataFileRec r;
    ASSERT_TRUE(df::OpenFileData(out, h, r));
    EXPECT_EQ(h.NbPoints, 4 * 50 + 1);
    int k = 0;
    // GetPointValue takes the position of a variable within the record, not its identifier, so the
    // position is looked up in the header first.
    ASSERT_TRUE(df::FindVarPosition(h, df::kVarMeanI_mA, k));
    // Every tenth point from 0 to 200 covers the turning points 50, 100 and 150 as well as the
    // last one. The difference is the shift of 0.001 mA throughout: the current is linear in the
    // potential, so interpolating the coarser file between its points adds no error.
    for (int32_t i = 0; i < h.NbPoints; i += 10) {
        double v = 0;
        ASSERT_TRUE(df::GetPointValue(i, k, h, r, v));
        EXPECT_NEAR(v, 0.001, 1e-6) << i;
    }
    EXPECT_EQ(g->TraceCount(), 3) << "the difference is shown";
    frm->grab().save(QString::fromStdString(ShotPath("app-subtract-files.png")));
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("app-subtract-files-graph.png")));

    // The same file twice is refused once, with the tool's caption.
    UserPickRow(page->cmboFile2_DIFF, 0);
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"file 1 must be different from File 2 !"});

    // The two CVs against time: the user is asked first, and Cancel ends silently.
    for (int i = 0; i < 2; ++i) {
        // The parameters are copied, changed and set back as a whole. Only traces 0 and 1, the two
        // sources, are switched to time; the difference trace keeps its axes.
        graphs::TTraceParams info = g->Traces()->At(i)->ModelTrace().GetInfo();
        info.XVar = df::kVarTime_s;
        ASSERT_TRUE(g->Traces()->At(i)->ModelTrace().SetInfo(info));
    }
    // Back to cv2, so that the check for equal files no longer stops the calculation before the
    // question about the axes.
    UserPickRow(page->cmboFile2_DIFF, 1);
    Boxes.Clear();
    // The answer is queued before the click because the question comes up while the click is still
    // being handled.
    Boxes.Answer({platform::IDCANCEL});
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Warning: one should select the I vs. Ewe representation to "
                                       "subtract CV files !\r\nContinue ?"});
    EXPECT_EQ(g->TraceCount(), 3);
    frm->close();
    QApplication::processEvents();
}

TEST_F(ProcessedFilesApp, ARecordedCvIsInterpolatedAndSubtractedFromItsCopy) {
    // Speeding up the simulated clock before the program starts keeps the recording short in real
    // time; 0 is the success result.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string recorded = RecordCv(catalogue::techid::CV, 2, "cv.kxr");
    ASSERT_FALSE(recorded.empty());
    // The copy needs a name of its own: the tool refuses a file paired with itself, and both names
    // go into that of the output, cv-cv2.kxp.
    const std::string copy = Tmp.Root() + "data/cv2.kxr";
    std::filesystem::copy_file(recorded, copy);
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    // The replacement shows the legend, clicks OK and returns at once, so ShowDataFile is not held
    // up waiting for a user. It is taken off again right after that call.
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return static_cast<int>(QDialog::Accepted);
    };
    manager.ShowDataFile("", recorded);
    manager.ShowLegendModal = nullptr;
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    graphs::TChartTrace* t1 = g->Traces()->At(0);
    const graphs::TTraceParams& info = t1->ModelTrace().GetInfo();
    // The copy is shown with the variables of the recorded trace, whatever the legend chose for
    // it, so both traces have the same axes.
    ASSERT_NE(graphs::test::ShowFileTrace(g, copy, info.XVar, info.YVar, false, false), nullptr);
    g->Traces()->SelectTrace(t1);

    // The recorded CV minus its copy, scan by scan: 0 everywhere.
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 16));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    analysis::UpdateAnalysisSelection();
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string difference = Tmp.Root() + "data/cv-cv2.kxp";
    df::TFileVarRec h;
    df::TDataFileRec r;
    ASSERT_TRUE(df::OpenFileData(difference, h, r));
    // The length of a recorded run is not fixed by the test, so only a lower bound is checked.
    EXPECT_GT(h.NbPoints, 100);
    int k = 0;
    ASSERT_TRUE(df::FindVarPosition(h, df::kVarMeanI_mA, k));
    for (int32_t i = 0; i < h.NbPoints; i += 7) {
        // Starting from 1 makes the check fail if the read reports success without filling in the
        // value.
        double v = 1;
        ASSERT_TRUE(df::GetPointValue(i, k, h, r, v));
        // Exact equality holds because both files have the same bytes: equal numbers are
        // subtracted, with no rounding left over.
        EXPECT_EQ(v, 0) << i;
    }
    EXPECT_EQ(g->TraceCount(), 3);
    frm->grab().save(QString::fromStdString(ShotPath("app-recorded-cv-subtract.png")));
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("app-recorded-cv-subtract-graph.png")));

    // The recorded CV resampled on 200 times.
    g->Traces()->SelectTrace(t1);
    // The window is already open on the subtraction, so its page is switched in place.
    frm->SetupToolPage(15);
    auto* page = dynamic_cast<analysis::TLinearInterpolationPage*>(frm->Page(15));
    ASSERT_NE(page, nullptr);
    UserTick(page->rbNbPts_INTPL);
    UserTypeNumber(page->neNbPts_INTPL, "200");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(PointCount(Tmp.Root() + "data/cv_intpl.kxp"), 200);
    // The recorded CV, its copy, the difference and now the resampled file.
    EXPECT_EQ(g->TraceCount(), 4);
    frm->grab().save(QString::fromStdString(ShotPath("app-recorded-cv-intpl.png")));
    g->DataChart2D()->toPixmap(640, 480).save(
        QString::fromStdString(ShotPath("app-recorded-cv-intpl-graph.png")));
    frm->close();
    QApplication::processEvents();
}

} // namespace
} // namespace lu::app::test
