// The about window's splash mode, the options window and the batch run order and file names.
#include <QCheckBox>
#include <QSpinBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ExperimentFixture.h"
#include "experiments/BatchRun.h"
#include "experiments/MainFormLogic.h"
#include "experiments/CurrentLimitWarning.h"
#include "experiments/ui/AboutForm.h"
#include "experiments/ui/CurrentLimitBoardsForm.h"
#include "foundation/UserSettings.h"
#include "experiments/ui/OptionsForm.h"
#include "foundation/OptionsFile.h"
#include "instruments/DeviceSynchro.h"

namespace lu::experiments::test {
namespace {

// The value is rounded to the nearest whole number and then held between 1 and 100: 7.6 gives 8,
// 0.2 would round to 0 and comes back as 1, and 500 comes back as 100.
TEST(OptionsRules, TheTimeOutIsRoundedAndKeptInItsRange) {
    EXPECT_EQ(OptionsTimeout(7.6), 8);
    EXPECT_EQ(OptionsTimeout(7.4), 7);
    EXPECT_EQ(OptionsTimeout(0.2), 1);
    EXPECT_EQ(OptionsTimeout(500), 100);
}

// Two forms are used in turn: the first is left through btnClose with both fields edited, the
// second through btnOK. Both options get known values beforehand, so "unchanged" means 5 and true
// whatever an earlier test left in the shared options.
TEST_F(ExperimentTest, OptionsOkStoresTheTimeOutInWholeSecondsAndCancelKeepsEverything) {
    auto* options = foundation::GetIniOptions();
    options->CommTimeout = 5;
    options->AutoReconnect = true;
    {
        TfOptionsFrm form;
        form.show();
        form.findChild<QSpinBox*>("EdtCommTimeOut")->setValue(8);
        form.findChild<QCheckBox*>("ckbAutoReconnect")->setChecked(false);
        form.findChild<QPushButton*>("btnClose")->click();
    }
    EXPECT_EQ(options->CommTimeout, 5);
    EXPECT_TRUE(options->AutoReconnect);
    TfOptionsFrm form;
    form.show();
    form.findChild<QSpinBox*>("EdtCommTimeOut")->setValue(8);
    form.findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(options->CommTimeout, 8);
}

// Each pass of the loop edits the box one way and leaves through btnOK, so both a cleared and a
// kept tick are seen to reach the setting.
TEST_F(ExperimentTest, TheCurrentLimitFormWritesItsShowNextTimeBoxBackToTheOption) {
    auto& settings = foundation::UserSettings();
    for (const bool tick : {false, true}) {
        // Set again on each pass, because the pass with tick false leaves the setting false and
        // the box is expected to start ticked.
        settings.ShowTzboardWarning = true;
        TfMsgCurrentLimitBoards form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Warning"));
        form.SetMessage(CurrentLimitBoardsText(5));
        form.show();
        EXPECT_EQ(form.findChild<QLabel*>("lblMessage")->text().toStdString(), CurrentLimitBoardsText(5));
        EXPECT_EQ(form.findChild<QLabel*>("Label1")->text(),
                  QStringLiteral("In certain conditions, this limit can be passed."));
        auto* box = form.findChild<QCheckBox*>("ckbShowMessage");
        // findChild gives null for a name it does not find; stopping here keeps the lines below
        // from using a null pointer.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Show message next time"));
        EXPECT_TRUE(box->isChecked()); // starts with the option
        box->setChecked(tick);
        form.findChild<QPushButton*>("btnOK")->click();
        EXPECT_EQ(settings.ShowTzboardWarning, tick);
    }
    settings.ShowTzboardWarning = false;
    TfMsgCurrentLimitBoards form;
    EXPECT_FALSE(form.findChild<QCheckBox*>("ckbShowMessage")->isChecked());
    // The settings outlive the test, so the value is put back to the one SetUp also gives.
    settings.ShowTzboardWarning = true;
}

TEST(AboutWindow, SplashModeHidesTheCloseButton) {
    TfLuAbout about;
    EXPECT_FALSE(about.IsSplash());
    about.SetSplashMode();
    // A child widget counts as not visible until its window is shown, so without this call the
    // check on btnClose would pass even with the button left in place.
    about.show();
    EXPECT_TRUE(about.IsSplash());
    EXPECT_FALSE(about.findChild<QPushButton*>("btnClose")->isVisible());
}

// Records the runs the batch starts.
class TRecordingHost : public IBatchHost {
public:
    // Keeps only a reference, so the experiment must outlive the host; the tests declare it first.
    explicit TRecordingHost(TExperiment& e) : E(e) {}
    TExperiment* CurrentExperiment() override { return &E; }
    bool RemoveTechniques() override {
        E.RemoveTechniques();
        return true;
    }
    // The file is ignored and technique 100 added instead, which lets the tests pass paths such as
    // "/d/b.kxr" that need not exist.
    bool AddTechniquesOfFile(const std::string&) override { return E.AddTechnique(100); }
    // Notes the data file path as it stands when the run starts, so Runs shows both the order of
    // the runs and the name each was given.
    bool RunBatch(instruments::TDeviceSynchroList&) override {
        Runs.push_back(E.GetDataFilePath());
        return true;
    }
    void WaitWhileRunning() override {}
    TExperiment& E;
    std::vector<std::string> Runs;
};

// The first file moves to the end, so a, b, c run as b, c, a. The numbers follow the run order and
// not the chosen order, which is why a.kxr gives P_3_a.kxr.
TEST_F(ExperimentTest, BatchRunsTheDialogsFirstFileThirdWithNumberedNames) {
    const std::vector<std::string> chosen = {"/d/a.kxr", "/d/b.kxr", "/d/c.kxr"};
    const auto order = BatchRunOrder(chosen);
    ASSERT_EQ(order, (std::vector<std::string>{"/d/b.kxr", "/d/c.kxr", "/d/a.kxr"}));
    TExperiment e;
    TRecordingHost host(e);
    const std::string out = Tmp.Root() + "out";
    EXPECT_EQ(RunBatchFiles(host, order, out, "P"), 3);
    EXPECT_EQ(host.Runs,
              (std::vector<std::string>{out + "/P_1_b.kxr", out + "/P_2_c.kxr", out + "/P_3_a.kxr"}));
}

TEST_F(ExperimentTest, BatchAsksBeforeDeletingAnExistingDataFileAndStopsOnNo) {
    TExperiment e;
    TRecordingHost host(e);
    // This is the name the first run would take, so the question comes before any run has started.
    // The No ends the whole batch: the count is 0 and c.kxr, whose name is free, is not asked
    // about either.
    Tmp.WriteFile("out/P_1_b.kxr", "kept");
    Boxes->Answer({platform::IDNO});
    EXPECT_EQ(RunBatchFiles(host, {"/d/b.kxr", "/d/c.kxr"}, Tmp.Root() + "out", "P"), 0);
    EXPECT_EQ(Tmp.ReadFile("out/P_1_b.kxr"), "kept");
    ASSERT_EQ(Boxes->Texts().size(), 1u);
    EXPECT_NE(Boxes->Texts()[0].find("already exists"), std::string::npos);
}

} // namespace
} // namespace lu::experiments::test
