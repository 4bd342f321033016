// The analysis window reached from a graph window of the assembled program: the Analysis button's menu,
// a Line Fit on the marked points of a loaded data file, Copy and Save into the fit results file.
#include "AppFixture.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuFormat.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "foundation/OptionsFile.h"

namespace lu::app::test {
namespace {

std::string AnalysisAppFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t AnalysisAppCount(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class AnalysisApp : public AppTest {};

TEST_F(AnalysisApp, LineFitOnMarkedPointsFromTheAnalysisButtonIsDrawnShownCopiedAndSaved) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/cell.kxr";
    // Ewe rises by 0.01 V a second from -0.2 V.
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        EXPECT_TRUE(legend.Model.SelectVarPair(4, 6, true, true, false, true));
        legend.bOKClick();
        return legend.result();
    };
    manager.ShowDataFile(Tmp.Root() + "data/", "cell.kxr");
    manager.ShowLegendModal = nullptr;
    graphs::TTeeGraphWin* window = manager.GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
    graphs::TChartTrace* trace = g->Traces()->At(0);
    g->Traces()->SelectTrace(trace);

    // The menu offers Line Fit, Photovoltaic Analysis and the results window, never the switched-off tools.
    auto* menu = window->findChild<QMenu*>("popupMnuAnalysis");
    ASSERT_NE(menu, nullptr);
    for (const char* hidden : {"mnuSmooth", "mnuQCMsim", "mnuQCMfit", "mnuCVfit"})
        EXPECT_EQ(menu->findChild<QAction*>(hidden), nullptr) << hidden;
    ASSERT_NE(window->findChild<QAction*>("mnuShowAnalysisResults"), nullptr);
    auto* pv = window->findChild<QAction*>("PhotovoltaicFit1");
    ASSERT_NE(pv, nullptr);
    pv->trigger();
    ASSERT_NE(analysis::AnalysisWindow(), nullptr);
    EXPECT_EQ(analysis::AnalysisWindow()->CurrentTool(), 27);
    EXPECT_EQ(analysis::AnalysisWindow()->windowTitle(), " Photovoltaic analysis");

    auto* lineFit = window->findChild<QAction*>("mnuLinearFit");
    ASSERT_NE(lineFit, nullptr);
    lineFit->trigger();
    auto* button = window->findChild<QToolButton*>("btnAnalysis");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Linear Fit...");
    EXPECT_EQ(foundation::UserSettings().LastFitSelected, "Linear Fit...");
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(frm->windowTitle(), " Line Fit");
    EXPECT_FALSE(frm->btSave->isEnabled()) << "nothing to save before a calculation";
    EXPECT_EQ(window->MouseMode(), 2) << "the graph window selects points";

    // The button repeats Line Fit without the menu.
    frm->SetupToolPage(3);
    button->click();
    EXPECT_EQ(frm->CurrentTool(), 0);

    ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
    const int itemsBefore = g->DataChart2D()->itemCount();
    frm->findChild<QPushButton*>("btCalculate")->click();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    std::string xUnit, yUnit, ratio, product;
    trace->ModelTrace().GetAxisTexts(xUnit, yUnit, ratio, product);
    auto label = [&](const char* name) { return frm->findChild<QLabel*>(name)->text().toStdString(); };
    EXPECT_EQ(label("lbSlope_LF"), foundation::FormatSignificant(0.01, 4, false) + ratio);
    EXPECT_EQ(label("lbOffset_LF"), foundation::FormatSignificant(-0.2, 4, false) + yUnit);
    EXPECT_EQ(label("lbCorrelation_LF"), "1");
    EXPECT_EQ(label("lbCursor1Index_LF"), "10");
    EXPECT_EQ(label("lbCursor2Index_LF"), "40");
    EXPECT_EQ(label("lbNbPts_LF"), "31");
    EXPECT_GT(g->DataChart2D()->itemCount(), itemsBefore) << "the fit line is drawn";
    EXPECT_TRUE(frm->btSave->isEnabled());

    frm->btCopyRes->click();
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied.rfind("=== Line Fit (", 0), 0u) << copied;
    EXPECT_NE(copied.find("\r\n   slope = "), std::string::npos) << copied;

    frm->btSave->click();
    frm->btSave->click();
    const std::string fit = AnalysisAppFileText(Tmp.Root() + "data/cell.fit");
    EXPECT_EQ(fit.rfind("Ondrix fit results file\r\n\r\n=== Line Fit (", 0), 0u) << fit;
    EXPECT_EQ(AnalysisAppCount(fit, "=== Line Fit ("), 2u);
    EXPECT_EQ(AnalysisAppCount(fit, "   total points = 31\r\n"), 2u);

    frm->close();
    QApplication::processEvents();
    EXPECT_EQ(analysis::AnalysisWindow(), nullptr) << "the window is freed when it closes";
}

TEST_F(AnalysisApp, SwitchedOffToolsNeverOpenAndARunningFitRefusesTheWindow) {
    Start();
    ShowMainWindow();
    for (int tool : {9, 17, 18, 26})
        EXPECT_FALSE(analysis::ShowAnalysis(tool)) << tool;
    EXPECT_EQ(analysis::AnalysisWindow(), nullptr);
    EXPECT_TRUE(Boxes.Texts().empty());
    analysis::AnalysisState().TafelMinimizing = true;
    EXPECT_FALSE(analysis::ShowAnalysis(0));
    analysis::AnalysisState().TafelMinimizing = false;
    EXPECT_FALSE(analysis::ShowAnalysis(30));
    ASSERT_EQ(Boxes.Texts().size(), 2u);
    EXPECT_EQ(Boxes.Texts()[0], "Cannot load the analysis window while a fit is running !");
    EXPECT_EQ(Boxes.Texts()[1], "Unknown analysis selected !");
    EXPECT_EQ(analysis::AnalysisWindow(), nullptr);
}

TEST_F(AnalysisApp, WindowPositionIsKeptAndAnOffScreenOneComesBackAt100) {
    Start();
    ShowMainWindow();
    const std::string iniPath = platform::ExecutableFolder() + foundation::kOptionsFileName;
    {
        platform::TIniFile ini(iniPath);
        ini.WriteInteger("Position", "AnalysisFrm_Left", -5);
        ini.WriteInteger("Position", "AnalysisFrm_Top", 200);
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(analysis::ShowAnalysis(0));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    EXPECT_EQ(frm->pos(), QPoint(100, 200));
    frm->move(300, 250);
    frm->close();
    QApplication::processEvents();
    platform::TIniFile ini(iniPath);
    EXPECT_EQ(ini.ReadInteger("Position", "AnalysisFrm_Left", 0), 300);
    EXPECT_EQ(ini.ReadInteger("Position", "AnalysisFrm_Top", 0), 250);
}

} // namespace
} // namespace lu::app::test
