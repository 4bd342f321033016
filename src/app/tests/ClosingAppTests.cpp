// Closing the main window as a user does.
#include "AppFixture.h"

#include "experiments/LuExperiment.h"
#include "experiments/ui/MainForm.h"
#include "foundation/OptionsFile.h"
#include "platform/MessageBoxService.h"

#include <QAction>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace lu::app::test {
namespace {

// The live values sit in the main window's panel until the program closes; closing puts them back
// into their own window first, so that they do not go with the panel that hosted them.
TEST_F(AppTest, ClosingTheProgramPutsTheLiveValuesBackIntoTheirWindow) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QWidget* values = Find<QWidget>(&form, "fCurValuesForm");
    QWidget* content = Find<QWidget>(&form, "pnlCurValuesContent");
    QWidget* host = Find<QWidget>(&form, "pnlCurValues");
    ASSERT_TRUE(values && content && host);
    EXPECT_TRUE(host->isAncestorOf(content));

    EXPECT_TRUE(form.close());

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(content->parentWidget(), values);
    EXPECT_FALSE(host->isAncestorOf(content));
}

// Until the start-up step has run, Exit is disabled and a close request is refused without a word.
TEST_F(AppTest, AClosingRequestBeforeTheEndOfStartUpIsRefusedSilently) {
    Start();
    experiments::TfMainForm& form = Program->MainForm();
    form.show();
    auto* exit = Find<QAction>(&form, "mnuExit");
    ASSERT_NE(exit, nullptr);
    EXPECT_FALSE(exit->isEnabled());
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Boxes.Texts().empty());
    form.TimerSplashScreenTimer();
    EXPECT_TRUE(exit->isEnabled());
}

// Closing while an experiment runs asks first; No keeps the program and its run going and writes no
// options file.
TEST_F(AppTest, NoToTheRunningExperimentQuestionKeepsTheProgramAndSavesNothing) {
    experiments::TExperiment* e = RunOcvOnASteppedClock("1000", "closing.kxr");
    ASSERT_NE(e, nullptr);
    experiments::TfMainForm& form = Program->MainForm();
    const auto contents = [] {
        std::ifstream in(foundation::OptionsFilePath(), std::ios::binary);
        std::ostringstream text;
        text << (in ? "" : "<none>") << in.rdbuf();
        return text.str();
    };
    const std::string before = contents();
    Boxes.Answer({platform::IDNO});
    EXPECT_FALSE(form.close());
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"An experiment is still running !\r\nExit Ondrix Luvenor program ?"});
    Boxes.Clear();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(e->IsRunning());
    EXPECT_EQ(contents(), before);
    Boxes.Answer({platform::IDYES});
    EXPECT_TRUE(form.close());
    Boxes.Clear();
}

} // namespace
} // namespace lu::app::test
