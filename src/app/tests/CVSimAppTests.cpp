// The CV Sim page of the assembled program: example 1 loaded from the examples window, the example label,
// and the simulated voltammogram "CVsim.kxr" drawn in the active graph.
#include "AppFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "analysis/ResultFiles.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"

namespace lu::app::test {
namespace {

class CVSimApp : public AppTest {};

TEST_F(CVSimApp, ExampleOneIsSimulatedIntoTheActiveGraph) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    graphs::TTeeGraph* g = manager.GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));

    ASSERT_TRUE(analysis::ShowAnalysis(25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(page, nullptr) << "the program binds the CV Sim page";

    // The examples window lists the 13 built-in examples; example 1 is chosen.
    int listed = 0;
    QTimer::singleShot(0, [&] {
        auto* win = dynamic_cast<simulation::TCVsimExWin*>(QApplication::activeModalWidget());
        ASSERT_NE(win, nullptr);
        listed = win->lbTitle->count();
        win->lbTitle->setCurrentRow(0);
        win->grab().save(QString::fromStdString(ShotPath("h48-cv-examples.png")));
        win->bSelect->click();
    });
    page->Mech.bExample->click();
    EXPECT_EQ(listed, 13);
    page->TimerCVsimEx_CVSTimer();
    EXPECT_EQ(page->Mech.lExample->text().toStdString(), "(1) - (E), DLSI");
    EXPECT_EQ(page->lN_CVS->text().toStdString(), "~1601");

    frm->btCalculate->click();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string file = analysis::SimulatedFileName(25);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(g->ContainsFile(file));
    EXPECT_EQ(g->TraceCount(), 2);
    EXPECT_EQ(page->lN_CVS->text().toStdString(), "1600");
    // Time, Ewe, I, the cycle number, then CA and CB, without a charging current.
    foundation::TFileVarRec vars;
    foundation::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(file, vars, rec));
    EXPECT_EQ(std::vector<int>(vars.VarIds.begin(), vars.VarIds.begin() + vars.NbVar),
              (std::vector<int>{4, 6, 8, 24, 198, 199}));
    EXPECT_EQ(vars.NbPoints, 1600);
    frm->btCopyRes->click();
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied.rfind("=== CV sim (", 0), 0u) << copied;
    EXPECT_NE(copied.find("\r\nMechanism: E\r\nE:\r\n   Reaction:\r\n"), std::string::npos) << copied;
    frm->grab().save(QString::fromStdString(ShotPath("h48-cv-sim-page.png")));
    g->DataChart2D()->toPixmap(640, 480).save(QString::fromStdString(ShotPath("h48-cv-sim-graph.png")));

    // A second run asks before rewriting the file, then reloads it in the graph instead of adding a trace.
    Boxes.Answer({platform::IDOK});
    frm->btCalculate->click();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Rewrite " + file + " ?"});
    EXPECT_EQ(g->TraceCount(), 2);
    // A changed value clears the label at the next tick.
    page->neVb_CVS->SetValue(0.2);
    page->TimerCVsimEx_CVSTimer();
    EXPECT_EQ(page->Mech.lExample->text().toStdString(), "");
    frm->close();
}

} // namespace
} // namespace lu::app::test
