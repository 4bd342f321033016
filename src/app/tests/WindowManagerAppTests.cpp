// Windows framed by a real window manager (the app_tests_window_manager run: xvfb-run at 1280 x 800 with
// openbox): a tool window kept where the user moved it is moved just enough to keep its whole frame on the
// screen, and the newsletter that the start-up check shows takes the size its version file gives.
#include "AppFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "analysis/AnalysisTools.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/NewsletterForm.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::app::test {
namespace {

bool UnderAWindowManager() {
    return !qEnvironmentVariableIsEmpty("LU_WINDOW_MANAGER") && QGuiApplication::platformName() == "xcb";
}

// The window manager has drawn its frame around the window.
bool FramedByTheManager(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    return frame != window->geometry() && frame.contains(window->geometry());
}

std::string FrameText(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class WindowManagerApp : public AppTest {
protected:
    // The program started, its main window shown as at a first start and framed.
    experiments::TfMainForm& StartFramed() {
        Start();
        experiments::TfMainForm& form = Program->MainForm();
        form.show();
        form.TimerSplashScreenTimer();
        EXPECT_TRUE(lu::test::PumpUntil([&] { return FramedByTheManager(&form); }, 60000))
            << "no window manager";
        return form;
    }
    // Shown and framed, twice over (the window manager may move a window once more as it frames it).
    static void Settle(QWidget* window) {
        for (int pass = 0; pass < 2; ++pass) {
            lu::test::PumpUntil([&] { return !window->isVisible() || FramedByTheManager(window); }, 2000);
            Pump(50);
        }
    }
    analysis::TTeeAnalysisFrm* OpenFramedTool(int tool) {
        graphs::GraphModelServices().ShowAnalysis.Get()(tool);
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        if (frm) Settle(frm);
        return frm;
    }
};

// Moved by the user low on the screen, Peak Analysis keeps its place; the taller Rp Fit and CV Sim opened
// there afterwards are moved up just enough for their whole frame, buttons included, to stay on the screen.
TEST_F(WindowManagerApp, AToolWindowKeptWhereTheUserMovedItStaysOnTheScreenUnderAWindowManager) {
    if (!UnderAWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager, as the app_tests_window_manager run gives";
    experiments::TfMainForm& form = StartFramed();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/kept.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "kept.kxr", 4, 6);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_GT(graph->TraceCount(), 0);
    graph->Traces()->SelectTrace(graph->Traces()->At(0));
    const QRect area = form.screen()->availableGeometry();

    analysis::TTeeAnalysisFrm* frm = OpenFramedTool(foundation::kToolPeakAnalysis);
    ASSERT_NE(frm, nullptr);
    UserDragsWindow(frm, QPoint(135, 407));
    Settle(frm);
    // Where the user left it, its whole frame on the screen: the taller pages reach below it.
    const QPoint kept = frm->pos();
    ASSERT_NEAR(kept.x(), 135, 2);
    ASSERT_GT(kept.y(), 300);
    frm->close();
    Pump(50);
    for (int tool : {int{foundation::kToolRpFit}, int{foundation::kToolCVsim}}) {
        const char* caption = analysis::kAnalysisPageCaptions[tool];
        frm = OpenFramedTool(tool);
        ASSERT_NE(frm, nullptr) << caption;
        lu::test::PumpUntil([&] { return area.contains(frm->frameGeometry()); }, 3000);
        const QRect frame = frm->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << caption << ": " << FrameText(frame) << " in " << FrameText(area)
                                          << ", the window " << FrameText(frm->geometry());
        EXPECT_NEAR(frame.x(), kept.x(), 2) << caption << ": kept where the user left it, across";
        if (frame.height() + kept.y() > area.bottom() + 1) {
            EXPECT_GE(frame.bottom(), area.bottom() - 2) << caption << ": moved up no further than needed";
        }
        const QRect close(frm->btClose->mapToGlobal(QPoint(0, 0)), frm->btClose->size());
        EXPECT_TRUE(area.contains(close)) << caption << ": Close at " << FrameText(close);
        frm->close();
        Pump(50);
    }
    Boxes.Clear();
}

// The newsletter of the installed version file, shown by the start-up check: the size the file gives,
// at the bottom-right corner of the screen, as Help > "Newsletter..." shows it.
TEST_F(WindowManagerApp, TheStartUpNewsletterTakesItsSizeUnderAWindowManager) {
    if (!UnderAWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager, as the app_tests_window_manager run gives";
    Tmp.WriteFile("bin/Newsletter/default.ini",
                  "[Ondrix Luvenor newsletter]\r\nenabled=1\r\nversion=5\r\nurl=Newsletter\\news.html\r\n"
                  "height=300\r\nwidth=500\r\n");
    Tmp.WriteFile("bin/Newsletter/news.html", "<html><body>News number five</body></html>");
    experiments::TfMainForm& form = StartFramed();
    auto* windows = dynamic_cast<experiments::TOnlineCheckWindows*>(form.OnlineCheckWindows());
    ASSERT_NE(windows, nullptr);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return windows->Newsletter() != nullptr; }, 20000));
    experiments::TfNewsLetter* news = windows->Newsletter();
    Settle(news);
    EXPECT_EQ(news->size(), QSize(500, 300));
    const QRect area = news->screen()->availableGeometry();
    const QRect frame = news->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << FrameText(frame);
    EXPECT_NEAR(frame.right(), area.right() - 2, 2) << FrameText(frame);
    EXPECT_NEAR(frame.bottom(), area.bottom() - 2, 2) << FrameText(frame);
    news->grab().save(QString::fromStdString(ShotPath("newsletter-at-start-up.png")));
    windows->CloseNewsletterWindow();
}

} // namespace
} // namespace lu::app::test
