// A number set by the program into the number box the user is typing in keeps every decimal it has: the
// box shows it with its own digits, and what it shows is not read back into the value.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "analysis/AnalysisSession.h"
#include "analysis/ui/TeeAnalysis.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "simulation/ui/CVSimPage.h"

namespace lu::app::test {
namespace {

class FocusedNumberBoxApp : public AppTest {};

// CV Sim: 0.1 V/s typed into "Scan rate" with Enter, the box still open, then "Sinusoidal" picked
// from the keyboard: the frequency of vertices 0.5 V and -0.3 V is 0.1 / (2 x 0.8) = 0.0625 Hz (the box
// shows 0.062 with its three decimals), and "Linear" picked again gives 0.1 V/s back, as the page stores
// it.
TEST_F(FocusedNumberBoxApp, CVSimScanRateConvertedWhileItsBoxHasTheFocusKeepsItsDecimals) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    QAction* item = window->popupMnuAnalysis->findChild<QAction*>(QStringLiteral("mnuCVsim"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return frm->isVisible(); }, 2000));
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(foundation::kToolCVsim));
    ASSERT_NE(page, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(page->neE1_CVS->Value()), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(page->neE2_CVS->Value()), -0.3f);

    foundation::TNumEdit* rate = page->neVb_CVS;
    QTest::mouseClick(rate, Qt::LeftButton, {}, QPoint(5, rate->height() / 2));
    ASSERT_NE(rate->Editor(), nullptr);
    rate->Editor()->selectAll();
    QTest::keyClicks(rate->Editor(), QStringLiteral("0.1"));
    QTest::keyClick(rate->Editor(), Qt::Key_Return);

    const struct {
        int Row;
        const char* Caption;
        double Value;
        const char* Shown;
    } picks[] = {{1, "Frequency", 0.0625, "0.062"}, {0, "Scan rate", 0.1, "0.100"}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.Caption);
        // The box the user typed in still holds its text when the value is converted.
        ASSERT_NE(rate->Editor(), nullptr);
        UserPickRowByKeys(*page->cSanType_CVS, pick.Row);
        EXPECT_EQ(page->lVb_CVS->text().toStdString(), pick.Caption);
        EXPECT_NEAR(rate->Value(), pick.Value, 1e-8); // the vertices are singles
        EXPECT_EQ(rate->Text(), pick.Shown);
    }
    UserClick(frm->btClose);
    EXPECT_TRUE(lu::test::PumpUntil([] { return !analysis::AnalysisWindow(); }, 2000));
    EXPECT_DOUBLE_EQ(Program->AnalysisSession().Settings.CVsim.Scan.vb, 0.1f);
}

} // namespace
} // namespace lu::app::test
