// A value the user did not change is stored back as it was: a field that shows fewer decimals than the
// stored value holds does not write its rounded text back when its window is confirmed or left, and a
// field the user did change is stored as typed.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <string>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LogModule.h"
#include "datafiles/SettingsModule.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"

namespace lu::app::test {
namespace {

using KeptCell = datafiles::TCellCharacteristics;

// The cell characteristics a data file holds, in its settings module and in its LOG (empty when the
// run wrote none), as bytes.
std::string KeptCellBytes(const std::string& file) {
    KeptCell cell;
    int16_t code = 0;
    EXPECT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code)) << file;
    std::string bytes(reinterpret_cast<const char*>(cell.Bytes.data()), cell.Bytes.size());
    int h = -1;
    datafiles::TLogHead head;
    int64_t pos = 0;
    datafiles::TModuleHeader mh;
    if (datafiles::ReadLogModuleHead(h, file, true, head, pos, mh))
        bytes += "|LOG|" + std::string(reinterpret_cast<const char*>(head.CellChar.Bytes.data()),
                                       head.CellChar.Bytes.size());
    datafiles::CloseFileSafe(h);
    return bytes;
}

class KeptValuesApp : public AppTest {};

// A CV recorded with a surface and a mass of more decimals than the editor shows; "Edit Surface and
// Mass..." of the graph's menu confirmed with nothing changed leaves the file as it was, and with one
// field typed over stores that field as typed and the other as it was.
TEST_F(KeptValuesApp, TheSurfaceAndMassEditorConfirmedStoresOnlyWhatTheUserTyped) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    UserClickTreeItem(browser.Tree(), browser.CurSelection().ExpNode);
    UserTypeNumber(Find<foundation::TNumEdit>(&Program->MainForm(), "edtSurface"), "0.0707");
    UserTypeNumber(Find<foundation::TNumEdit>(&Program->MainForm(), "edtMass"), "0.0123456");
    const std::vector<std::string> files = RunToItsEnd(e, "kept.kxr");
    ASSERT_EQ(files.size(), 1u);
    const std::string file = files[0];
    {
        KeptCell cell;
        int16_t code = 0;
        ASSERT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code));
        ASSERT_EQ(cell.F32(KeptCell::oSurface), 0.0707f);
        ASSERT_EQ(cell.F32(KeptCell::oCharMass), 0.0123456f);
    }
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(file);
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* graph = window->GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return graph->Traces()->SelectedTrace() != nullptr; }, 5000));
    const auto edit = [&](const char* surface) {
        graph->PopupMnu2DPopup();
        RunModal<graphs::TfWarnSufMassWin>(graph->PopupMnu2D()->findChild<QAction*>("mnuEditSurfaceMass"),
                                           [&](graphs::TfWarnSufMassWin& w) {
                                               auto* field = Find<foundation::TNumEdit>(&w, "neSurfaceArea");
                                               EXPECT_EQ(field->Text(), "0.071");
                                               if (surface) UserTypeNumber(field, surface);
                                               UserClick(Find<QPushButton>(&w, "btnOK"));
                                           });
    };

    const std::string before = KeptCellBytes(file);
    edit(nullptr);
    EXPECT_EQ(KeptCellBytes(file), before) << "OK with nothing changed";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    edit("0.072");
    KeptCell cell;
    int16_t code = 0;
    ASSERT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code));
    EXPECT_EQ(cell.F32(KeptCell::oSurface), 0.072f) << "the surface typed";
    EXPECT_EQ(cell.F32(KeptCell::oCharMass), 0.0123456f) << "the mass not changed";
}

} // namespace
} // namespace lu::app::test
