// What a user takes away from a chart of a data file in the main window's graph window: the cursor's
// hint, the points copied as text, the chart copied as a picture, and a comment added to the chart; the
// 3D view of a spectrum and the file selection of a graph in its 3D view and back in 2D.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "datafiles/VarIds.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartComments.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/TeePrint.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::app::test {
namespace {

class ChartCopyAppTest : public AppTest {};

// An impedance file: two runs of the same 20 frequencies at two potentials (0 and 0.1 V).
std::string WriteTwoRunSpectrum(const std::string& path) {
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
                return 1 + k * (k % 5) * 0.3 + c;
            case graphs::test::kEweVar:
                return 0.1 * c;
            default:
                return double(i);
            }
        }));
    return path;
}

// "3D..." of the graph, the file selection window answered with -Im(Z) against Re(Z) and the potential in
// depth, after `before` has looked at it.
void TurnThreeDWithEweDepth(graphs::TTeeGraph* g, const std::function<void(graphs::TLegendWin&)>& before) {
    using namespace datafiles;
    auto& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        if (before) before(legend);
        UserChooseAxes(legend, kVarReZ_Ohm, kVarMinusImZ_Ohm, graphs::test::kEweVar);
        UserClick(legend.bOK);
        return legend.result();
    };
    g->PopupMnu2DPopup();
    g->PopupMnu2D()->findChild<QAction*>("mnu3D")->trigger();
    manager.ShowLegendModal = nullptr;
    QApplication::processEvents();
}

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

// Greenish pixels (the cutting plane), every second pixel of every second line.
int PlaneGreenPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            n += c.green() - c.red() > 60 && c.green() - c.blue() > 60 ? 1 : 0;
        }
    return n;
}

TEST_F(ChartCopyAppTest, AnImpedanceFileIsCutInThreeDCopiedAndPrinted) {
    using namespace datafiles;
    Start();
    ShowMainWindow();
    const std::string path = WriteTwoRunSpectrum(Tmp.Root() + "eis.kxr");
    // The file in a graph window of its own, -Im(Z) against Re(Z).
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().NewGraphWin(0);
    ASSERT_NE(window, nullptr);
    window->SetGraphCount(1);
    window->resize(760, 640);
    window->show();
    QApplication::processEvents();
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, path, kVarReZ_Ohm, kVarMinusImZ_Ohm), nullptr);
    ASSERT_EQ(g->TraceCount(), 1);

    // "3D...": -Im(Z) against Re(Z), the potential in depth; OK gives the 2D/3D view.
    TurnThreeDWithEweDepth(g, {});
    ASSERT_TRUE(g->Show3D);
    EXPECT_EQ(g->Split3D, 1);
    ASSERT_NE(g->Trace3DModel(), nullptr);
    EXPECT_EQ(g->Trace3DModel()->SliceVariable(), graphs::test::kEweVar);
    EXPECT_TRUE(g->Controler3D()->GetEqualScale());

    // The cutting plane, its label edited through "Edit Axis Item...".
    UserClick(g->findChild<QToolButton*>("sbtnCuttingPlan"));
    ASSERT_TRUE(g->CuttingPlan()->IsActive());
    foundation::UserSettings().ShowGraphAdvanced = true;
    g->PopupMnu3DPopup();
    foundation::UserSettings().ShowGraphAdvanced = false;
    RunModal<QDialog>(g->PopupMnu3D()->findChild<QAction*>("mnuEditAxisItem"), [](QDialog& d) {
        UserType(d.findChild<QLineEdit*>("edtText"), "E = 0.1 V");
        UserClick(d.findChild<QPushButton*>("btnOK"));
    });
    EXPECT_EQ(g->CutLabelText, QString("E = 0.1 V"));
    QApplication::processEvents();
    window->grab().save(QString::fromStdString(ShotPath("app-3d-cutting-plane.png")));

    // Copy Data of the 3D chart: X, Y and the depth on each line.
    g->PopupMnu3D()->findChild<QAction*>("mnuCopyData3D")->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines[1].split('\t').size(), 3);
    EXPECT_EQ(lines[2].split('\t').size(), 3);

    // The 3D chart's "&Print...": the page shows the 3D view with its plane above the 2D chart.
    const std::string pdf = Tmp.Root() + "eis.pdf";
    RunModal<graphs::TTeePrintFrm>(g->PopupMnu3D()->findChild<QAction*>("mnuPrint3D"),
                                   [&](graphs::TTeePrintFrm& w) {
                                       EXPECT_GT(PlaneGreenPixels(w.PreviewImage()), 20);
                                       UserPick(w.cbxPrinters, "PDF file");
                                       w.grab().save(QString::fromStdString(ShotPath("h43-print-3d.png")));
                                       UserClick(Find<QPushButton>(&w, "bbtnPrint"));
                                   });
    EXPECT_TRUE(std::filesystem::exists(pdf));

    // A fixed X range typed in the 3D chart's graph properties: the 3D view draws it.
    const QImage automatic = g->ChartImage(true);
    EXPECT_LT(g->ViewBox().X.Max, 40);
    RunModal<graphs::TGraphPropertiesWin>(g->PopupMnu3D()->findChild<QAction*>("mnuGraphProperties3D"),
                                          [](graphs::TGraphPropertiesWin& w) {
                                              w.SelectPage(1);
                                              UserTick(w.findChild<QCheckBox*>("ckbXscale"));
                                              UserType(w.findChild<QLineEdit*>("edtXmin"), "0");
                                              UserType(w.findChild<QLineEdit*>("edtXmax"), "100");
                                              UserClick(w.findChild<QPushButton*>("bOK"));
                                          });
    EXPECT_EQ(g->ViewBox().X.Min, 0);
    EXPECT_EQ(g->ViewBox().X.Max, 100);
    automatic.save(QString::fromStdString(ShotPath("h43v-3d-automatic.png")));
    const QImage fixed = g->ChartImage(true);
    EXPECT_NE(fixed, automatic);
    fixed.save(QString::fromStdString(ShotPath("h43v-3d-fixed-x-range.png")));
    QGuiApplication::clipboard()->clear();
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

TEST_F(ChartCopyAppTest, ThreeDChoosesYAndZOfTheFileAndTheGraphsLoadFilesAfterwardsIsTwoD) {
    using namespace datafiles;
    Start();
    ShowMainWindow();
    const std::string first = WriteTwoRunSpectrum(Tmp.Root() + "eis.kxr");
    const std::string second = WriteTwoRunSpectrum(Tmp.Root() + "eis2.kxr");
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
    TurnThreeDWithEweDepth(g, [&](graphs::TLegendWin& legend) {
        look = LookOf(legend);
        UserChooseAxes(legend, kVarReZ_Ohm, kVarMinusImZ_Ohm, 0, false);
        UserClick(legend.bOK);
        refusals = Boxes.Texts();
        Boxes.Clear();
    });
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
    const std::string third = WriteTwoRunSpectrum(Tmp.Root() + "eis3.kxr");
    const auto openDialog = manager.OpenDialog;
    manager.OpenDialog = [&](const std::string&) { return std::vector<std::string>{third, second}; };
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        look = LookOf(legend);
        UserChooseAxes(legend, kVarReZ_Ohm, kVarMinusImZ_Ohm);
        UserClick(legend.bOK);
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
