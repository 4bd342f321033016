// Closing the main window as a user does.
#include "AppFixture.h"

#include "experiments/ui/MainForm.h"

#include <QWidget>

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

} // namespace
} // namespace lu::app::test
