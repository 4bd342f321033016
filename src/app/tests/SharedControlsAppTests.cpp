// The shared control helpers where a user meets them: a filter calculation turns off each control of its
// parameter box and gives them back, the text import's custom variables are painted blue in its column
// list, and adding a custom unit puts the typing in the unit's name.
#include "AppFixture.h"
#include "ItemViewPixels.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "analysis/AnalysisSession.h"
#include "analysis/ui/FilterToolPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "textio/ForeignFormats.h"
#include "textio/ui/CustomUnitsWin.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

TEST_F(AppTest, AFilterTurnsOffEachControlOfItsParametersWhileItRunsAndGivesThemBack) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/wave.kxr", graphs::test::DataFileBytes({4, 6}, 256, 6, [](int var, int i) {
                      return var == 4 ? 0.1 * i : 0.01 * ((i * 7) % 13);
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "wave.kxr", 4, 6);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_TRUE(graph && graph->TraceCount() > 0) << ::testing::PrintToString(Boxes.Texts());
    graph->Traces()->SelectTrace(graph->Traces()->At(0));
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolFilter));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<analysis::TFilterToolPage*>(frm->Page(foundation::kToolFilter));
    ASSERT_NE(page, nullptr);

    // What the user meets while the filter runs: the method list and the window width each turned off.
    int progressSeen = 0, controlsOn = 0;
    QObject::connect(page->pgGlobal_FIL, &QProgressBar::valueChanged, frm, [&](int) {
        ++progressSeen;
        for (QWidget* w :
             {static_cast<QWidget*>(page->cmboMethod_FIL), static_cast<QWidget*>(page->neWindow_FIL)})
            if (w->isEnabledTo(page->gb_parameters_FIL)) ++controlsOn;
    });
    frm->btCalculate->click();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_GT(progressSeen, 0);
    EXPECT_EQ(controlsOn, 0);
    EXPECT_TRUE(page->cmboMethod_FIL->isEnabled());
    EXPECT_TRUE(page->neWindow_FIL->isEnabled());
    EXPECT_TRUE(page->gb_parameters_FIL->isEnabled());
    EXPECT_TRUE(frm->btCalculate->isEnabled());
    frm->close();
}

TEST_F(AppTest, TheImportsCustomVariablesArePaintedBlueAndAnAddedUnitTakesTheTyping) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    bool shown = false, nameFocused = false, customBlue = false, catalogueBlue = true;
    WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& shownWin) {
        auto* win = &shownWin;
        shown = true;
        [&] {
            // Custom Variables, Add: the unit's name takes the typing at once.
            WhenModalShows<textio::TCustomUnitsWin>([&](textio::TCustomUnitsWin& shownUnits) {
                auto* units = &shownUnits;
                QApplication::setActiveWindow(units);
                if (!QTest::qWaitForWindowActive(units)) return;
                units->findChild<QPushButton*>(QStringLiteral("bAdd"))->click();
                auto* name = units->findChild<QLineEdit*>(QStringLiteral("tName"));
                nameFocused = name->hasFocus();
                QTest::keyClicks(QApplication::focusWidget(), "Flow");
                QTest::keyClicks(units->findChild<QLineEdit*>(QStringLiteral("tUnit")), "mL");
                units->findChild<QToolButton*>(QStringLiteral("bAcceptEdit"))->click();
                units->findChild<QPushButton*>(QStringLiteral("bOK"))->click();
            });
            win->findChild<QPushButton*>(QStringLiteral("bCustomiUnits"))->click();
            // The column list takes a choice once the columns are set by hand.
            auto* detect = win->findChild<QCheckBox*>(QStringLiteral("cbAutoDetect"));
            ASSERT_NE(detect, nullptr);
            if (detect->isChecked()) detect->click();
            auto* columns = win->findChild<QComboBox*>(QStringLiteral("cColVar"));
            const int added = columns->findText("Flow/mL");
            ASSERT_GE(added, textio::kFirstCustomColumnType);
            columns->showPopup();
            // The pointer rests on the first row: the rows looked at are not highlighted.
            UserHover(columns->view(), columns->model()->index(0, 0));
            lu::test::Pump(20);
            customBlue = RowTextIsBlue(columns->view(), added);
            catalogueBlue = RowTextIsBlue(columns->view(), 1);
            columns->hidePopup();
        }();
        win->done(QDialog::Rejected);
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(nameFocused);
    EXPECT_TRUE(customBlue);
    EXPECT_FALSE(catalogueBlue);
}

} // namespace
} // namespace lu::app::test
