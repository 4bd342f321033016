// Two copies of the program on one machine, one user: what one of them starts, saves or clears leaves
// what the other holds whole. The second copy's own steps run here through the same routines its start
// and its close run; the locks they respect are the kernel's, taken on separate opens of a file, so they
// part two windows of one process as they part two processes.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QMenu>
#include <filesystem>

#include "datafiles/VarIds.h"
#include "foundation/LuFolders.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::app::test {
namespace {

using TwoCopiesApp = AppTest;

// Copy A shows a text data file (read through its converted copy in the temporary folder); copy B
// starts and clears that folder; A's graph then shows the file against other axes.
TEST_F(TwoCopiesApp, AnotherCopysStartLeavesTheConvertedCopyOfAShownTextFile) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cv.kxt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI/mA\r\n"
                                 "0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n1.00\t0.3\t1\r\n");
    Start();
    ShowMainWindow();
    ShowFileWithAxes(Tmp.Root() + "data/", "cv.kxt", datafiles::kVarTime_s, datafiles::kVarI_mA);
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    graphs::TTeeGraph* graph = manager.GetActiveGraph();
    ASSERT_TRUE(graph && graph->TraceCount() == 1) << ::testing::PrintToString(Boxes.Texts());
    const std::string converted = graph->Traces()->At(0)->FileRecord().FileName;
    ASSERT_EQ(converted.rfind(foundation::TempFolder(), 0), 0u) << converted;

    foundation::PrepareTempFolder(); // copy B's start
    EXPECT_TRUE(std::filesystem::exists(converted));

    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, datafiles::kVarEwe_V, datafiles::kVarI_mA);
        UserClick(legend.bOK);
        return legend.result();
    };
    graph->PopupMnu2DPopup();
    QAction* selection = graph->PopupMnu2D()->findChild<QAction*>("mnuFilesSelection");
    ASSERT_NE(selection, nullptr);
    selection->trigger();
    manager.ShowLegendModal = nullptr;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(graph->Traces()->At(0)->PointCount(), 3);
    EXPECT_EQ(graph->Traces()->At(0)->GetInfo().XVar, datafiles::kVarEwe_V);
}

} // namespace
} // namespace lu::app::test
