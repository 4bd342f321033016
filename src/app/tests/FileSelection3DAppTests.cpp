// The file selection window of a graph going into its 3D view and back: the Y and Z columns of the one
// file, the file list kept, and the graph's own Load Files afterwards in its 2D view.
#include "AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "datafiles/VarIds.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "techniques/catalogue/TechniqueCodes.h"

namespace lu::app::test {
namespace {

class FileSelection3DApp : public AppTest {};

// An impedance file: two runs of 20 frequencies at two potentials.
std::string WriteSpectrumFile(const std::string& path) {
    using namespace datafiles;
    const std::vector<int> vars{graphs::test::kTimeVar, kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm,
                                graphs::test::kEweVar};
    graphs::test::ReplaceFile(
        path, graphs::test::DataFileBytes(vars, 40, catalogue::expcode::PEIS, [](int id, int i) {
            const int k = i % 20, c = i / 20;
            switch (id) {
            case kVarFreq_Hz:
                return 1000.0 / (k + 1);
            case kVarReZ_Ohm:
                return 10.0 + k;
            case kVarMinusImZ_Ohm:
                return 1 + k * 0.3 + c;
            case graphs::test::kEweVar:
                return 0.1 * c;
            default:
                return double(i);
            }
        }));
    return path;
}

// What the file selection window showed when it opened.
struct TLegendLook {
    std::string Y1, Y2;
    bool Representation = false, Load = false, Add = false, Remove = false, Clear = false;
    int Files = 0;
};

TLegendLook LookOf(const graphs::TLegendWin& legend) {
    return {legend.lblY1->text().toStdString(),
            legend.lblY2->text().toStdString(),
            legend.cbGraph->isVisibleTo(&legend),
            legend.bLoad->isEnabled(),
            legend.bAdd->isEnabled(),
            legend.bRemove->isEnabled(),
            legend.bClear->isEnabled(),
            legend.Model.Count()};
}

TEST_F(FileSelection3DApp, ThreeDChoosesYAndZOfTheFileAndTheGraphsLoadFilesAfterwardsIsTwoD) {
    using namespace datafiles;
    Start();
    ShowMainWindow();
    const std::string first = WriteSpectrumFile(Tmp.Root() + "eis.kxr");
    const std::string second = WriteSpectrumFile(Tmp.Root() + "eis2.kxr");
    // Two graphs in a window of their own, each -Im(Z) against Re(Z) of one file.
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    graphs::TTeeGraphWin* window = manager.NewGraphWin(0);
    ASSERT_NE(window, nullptr);
    window->SetGraphCount(2);
    window->resize(760, 640);
    window->show();
    QApplication::processEvents();
    graphs::TTeeGraph* g = window->GetGraph(1);
    graphs::TTeeGraph* other = window->GetGraph(2);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, first, kVarReZ_Ohm, kVarMinusImZ_Ohm), nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(other, second, kVarReZ_Ohm, kVarMinusImZ_Ohm), nullptr);

    // "3D...": the columns are X, Y and Z, the file list cannot change; OK without a Z asks for one.
    TLegendLook look;
    std::vector<std::string> refusals;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        look = LookOf(legend);
        EXPECT_TRUE(legend.Model.SelectVarPair(kVarReZ_Ohm, kVarMinusImZ_Ohm, false, false, false, true));
        legend.bOKClick();
        refusals = Boxes.Texts();
        Boxes.Clear();
        EXPECT_TRUE(legend.Model.SelectVarTriple(kVarReZ_Ohm, kVarMinusImZ_Ohm, graphs::test::kEweVar, false,
                                                 true, true));
        legend.bOKClick();
        return legend.result();
    };
    g->PopupMnu2DPopup();
    g->PopupMnu2D()->findChild<QAction*>("mnu3D")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(look.Y1, " Y");
    EXPECT_EQ(look.Y2, " Z");
    EXPECT_FALSE(look.Representation);
    EXPECT_FALSE(look.Load || look.Add || look.Remove || look.Clear);
    EXPECT_EQ(look.Files, 1);
    EXPECT_EQ(refusals, std::vector<std::string>{"Unit Z must be set"});
    ASSERT_TRUE(g->Show3D);
    ASSERT_NE(g->Trace3DModel(), nullptr);
    EXPECT_EQ(g->Trace3DModel()->SliceVariable(), graphs::test::kEweVar);

    // Load Files... of the other graph, a 2D one: X, Y1 and Y2, and the file goes into that graph.
    const std::string third = WriteSpectrumFile(Tmp.Root() + "eis3.kxr");
    const auto openDialog = manager.OpenDialog;
    manager.OpenDialog = [&](const std::string&) { return std::vector<std::string>{third, second}; };
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        look = LookOf(legend);
        EXPECT_TRUE(legend.Model.SelectVarPair(kVarReZ_Ohm, kVarMinusImZ_Ohm, true, false, false, true));
        legend.bOKClick();
        return legend.result();
    };
    other->PopupMnu2DPopup();
    other->PopupMnu2D()->findChild<QAction*>("mnuLoadFiles")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(look.Y1, "Y1");
    EXPECT_EQ(look.Y2, "Y2");
    EXPECT_TRUE(look.Representation && look.Load && look.Add && look.Remove && look.Clear);
    EXPECT_TRUE(other->ContainsFile(third));
    EXPECT_FALSE(other->Show3D);
    EXPECT_FALSE(g->ContainsFile(third)) << "the 3D graph keeps its file";
    EXPECT_TRUE(g->Show3D);

    // Back to 2D: the graph's own Load Files is a 2D selection again.
    g->PopupMnu3D()->findChild<QAction*>("mnu2D")->trigger();
    ASSERT_FALSE(g->Show3D);
    g->PopupMnu2DPopup();
    g->PopupMnu2D()->findChild<QAction*>("mnuLoadFiles")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(look.Y1, "Y1");
    EXPECT_EQ(look.Y2, "Y2");
    EXPECT_TRUE(look.Load);
    EXPECT_EQ(look.Files, 2);
    EXPECT_TRUE(g->ContainsFile(third));
    EXPECT_FALSE(g->Show3D);
    manager.ShowLegendModal = nullptr;
    manager.OpenDialog = openDialog;
}

} // namespace
} // namespace lu::app::test
