// Two copies of the program on one machine, one user: what one of them starts, saves or clears leaves
// what the other holds whole. The second copy's own steps run here through the same routines its start
// and its close run; the locks they respect are the kernel's, taken on separate opens of a file, so they
// part two windows of one process as they part two processes.
#include "AppFixture.h"

#include <QAction>
#include <QMenu>
#include <filesystem>

#include "datafiles/VarIds.h"
#include "experiments/ui/MainForm.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuFolders.h"
#include "foundation/OptionsFile.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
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

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in\n" << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Both copies start on the same options file; copy 1 saves a second representation, the advanced
// interface and its instrument and exits; copy 2, which changed only its data folder, exits last. The
// file keeps what copy 1 saved, with copy 2's change on top.
TEST_F(TwoCopiesApp, TheLastCopyToCloseKeepsWhatTheOtherSavedMeanwhile) {
    const std::string options = "bin/" + std::string(foundation::kOptionsFileName);
    StartAfresh();
    ShowMainWindow();
    Program->MainForm().close();
    const std::string first = Tmp.ReadFile(options);
    const std::string device = foundation::DeviceCodes().CvtToText(0);
    std::string byCopy1 = Replaced(first, "Device=unknown\r\n", "Device=" + device + "\r\n");
    byCopy1 = Replaced(byCopy1, "Browser=0\r\n", "Browser=1\r\n");
    byCopy1 = Replaced(byCopy1, "UserRepresentationArrayNb=1\r\n", "UserRepresentationArrayNb=2\r\n");
    byCopy1 = Replaced(byCopy1, "RepresentationAdv1=||||0|0\r\n",
                       "RepresentationAdv1=||||0|0\r\nRepresentation2=I, E and t,4,0,6,2,7,0,-1\r\n"
                       "RepresentationAdv2=time|I|E|free|-1|0\r\n");
    ASSERT_FALSE(HasFailure());

    StartAfresh(); // copy 2, on the file both copies found
    ShowMainWindow();
    const std::string folder = Tmp.Root() + "elsewhere/";
    std::filesystem::create_directories(folder);
    graphs::test::WriteTimeEweFile(Tmp, "elsewhere/ramp.kxr", 20);
    ShowFileWithAxes(folder, "ramp.kxr", graphs::test::kTimeVar, graphs::test::kEweVar);
    Tmp.WriteFile(options, byCopy1); // copy 1 exits
    Program->MainForm().close();     // then copy 2

    const std::string last = Tmp.ReadFile(options);
    for (const std::string& line :
         {"Device=" + device, std::string("Browser=1"), std::string("UserRepresentationArrayNb=2"),
          std::string("Representation2=I, E and t,4,0,6,2,7,0,-1"),
          std::string("RepresentationAdv2=time|I|E|free|-1|0"), "LoadPath=" + folder})
        EXPECT_NE(last.find("\r\n" + line + "\r\n"), std::string::npos) << line << " in\n" << last;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
