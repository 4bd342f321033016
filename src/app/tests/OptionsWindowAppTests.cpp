// Config > "Options...": the time-out typed as a user types it.
#include "AppFixture.h"
#include "UserActions.h"

#include "experiments/ui/MainForm.h"
#include "experiments/ui/OptionsForm.h"
#include "foundation/OptionsFile.h"

#include <QAction>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace lu::app::test {
namespace {

// The time-out is kept in whole seconds: a decimal typed is rounded, never read without its separator.
TEST_F(AppTest, ATimeOutTypedWithADecimalIsRoundedToWholeSeconds) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QAction* options = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Options...")) options = a;
    ASSERT_NE(options, nullptr);
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"7.6", 8}, {"7,4", 7}, {"12", 12}, {"99.6", 100}};
    for (const auto& c : cases) {
        foundation::GetIniOptions()->CommTimeout = 5;
        RunModal<experiments::TfOptionsFrm>(options, [&](experiments::TfOptionsFrm& w) {
            auto* box = Find<QSpinBox>(&w, "EdtCommTimeOut");
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            UserClick(Find<QPushButton>(&w, "btnOK"));
        });
        EXPECT_EQ(foundation::GetIniOptions()->CommTimeout, c.stored) << c.typed;
    }
}

} // namespace
} // namespace lu::app::test
