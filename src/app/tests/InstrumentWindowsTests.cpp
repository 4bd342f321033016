// The instrument windows of the assembled main window: choosing and connecting the simulated
// instrument, its channels, and the live values of a run with their overflow warnings.
#include "AppFixture.h"

#include "experiments/DataFileNaming.h"
#include "experiments/LuExperiment.h"
#include "experiments/Services.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/CurValuesForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <optional>

namespace lu::app::test {
namespace {

using lu::test::SimCtl;

class TOneSaveAnswer : public experiments::ISaveFileChooser {
public:
    explicit TOneSaveAnswer(std::string path) : Path(std::move(path)) {}
    std::optional<std::string> ChooseSaveFile(const experiments::TSaveFileRequest&) override { return Path; }
    std::string Path;
};

class InstrumentWindows : public AppTest {
protected:
    void TearDown() override {
        if (Program && Program->MainForm().Browser())
            if (experiments::TExperiment* e = Program->MainForm().Browser()->GetCurExperiment())
                e->CloseConnection();
        AppTest::TearDown();
    }

    // Waits (at most 10 s) until the condition holds, the event loop running meanwhile.
    static bool WaitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 500 && !condition(); ++i)
            Pump(20);
        return condition();
    }

    // The simulated instrument at 127.0.0.1 with channel 1 ticked.
    void ConnectChannelOne(experiments::TfMainForm& form) {
        experiments::TBrowser* browser = form.Browser();
        browser->ForceSelection(2);
        auto* pane = browser->DeviceSelPane();
        Find<QRadioButton>(pane, "rbCustomIP")->setChecked(true);
        Find<QLineEdit>(pane, "edtIPAddress")->setText(QStringLiteral("127.0.0.1"));
        Find<QPushButton>(pane, "btnConnect")->click();
        ASSERT_TRUE(browser->GetCurExperiment()->DeviceComm().IsConnected())
            << ::testing::PrintToString(Boxes.Texts());
        auto* channels = Find<QListWidget>(pane, "lstChannels");
        ASSERT_GT(channels->count(), 0);
        channels->item(0)->setCheckState(Qt::Checked);
    }

    static QString Text(QWidget* root, const char* name) {
        QLabel* l = Find<QLabel>(root, name);
        return l ? l->text() : QString();
    }
};

TEST_F(InstrumentWindows, TheCurrentValuesShowALiveRunAndItsOverload) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    instruments::TfCurValuesForm* values = form.CurValuesForm();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(form.CurValuesHandle(), values->Handle());
    // Without a connection: the placeholders.
    EXPECT_EQ(Text(&form, "lblEwe"), QStringLiteral("...V"));
    EXPECT_EQ(Text(&form, "lblCurrent"), QStringLiteral("...mA"));
    EXPECT_EQ(Text(&form, "lblTime"), QStringLiteral("...s"));
    EXPECT_EQ(Text(&form, "lblFreq"), QStringLiteral("...Hz"));
    EXPECT_FALSE(Find<QComboBox>(&form, "cmbChannel")->isEnabled());

    // The simulated clock moves only when the test says.
    ASSERT_EQ(SimCtl().SetClockSpeed(0.0), 0);
    ConnectChannelOne(form);
    experiments::TBrowser* browser = form.Browser();
    ASSERT_TRUE(WaitFor([&] { return values->TimerActive() && values->ShownChannel() == 1; }));
    auto* channel = Find<QComboBox>(&form, "cmbChannel");
    EXPECT_EQ(channel->count(), 1);
    EXPECT_FALSE(channel->isEnabled()) << "one channel: nothing to choose";
    EXPECT_EQ(values->TileColour(), instruments::kPaneColour);
    EXPECT_EQ(Text(&form, "lblConnection"), QStringLiteral("Standard"));

    // A chronoamperometry alone, run from the main window.
    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    QTreeWidgetItem* ca = browser->TechSelPane()->FindTechnique(101);
    ASSERT_NE(ca, nullptr);
    browser->TechSelPane()->Tree()->clearSelection();
    ca->setSelected(true);
    browser->TechSelPane()->AddFromTechID();
    browser->ForceSelection(5);
    TOneSaveAnswer save(Tmp.Root() + "data/ca.kxr");
    std::filesystem::create_directories(Tmp.Root() + "data");
    experiments::ExperimentsServices().SaveFileChooser.Bind(&save);
    Find<QPushButton>(&form, "sbtnRun")->click();
    experiments::TExperiment* e = browser->GetCurExperiment();
    ASSERT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(values->TileColour(), instruments::kRunningColour) << "the forced update right after Run";

    // Live values once the clock moves.
    ASSERT_EQ(SimCtl().AdvanceClock(0.2), 0);
    ASSERT_TRUE(WaitFor([&] {
        return Text(&form, "lblTime") != QStringLiteral("...s") &&
               Text(&form, "lblTime") != QStringLiteral("0 s");
    })) << Text(&form, "lblTime").toStdString();
    EXPECT_TRUE(Text(&form, "lblEwe").endsWith(QStringLiteral("V")));
    EXPECT_NE(Text(&form, "lblEwe"), QStringLiteral("...V"));
    EXPECT_NE(Text(&form, "lblCurrent"), QStringLiteral("...mA"));
    EXPECT_EQ(values->TileColour(), instruments::kRunningColour);

    // An overflow on the shown channel.
    auto* eweOverflow = Find<QLabel>(&form, "lblEweOverflow");
    EXPECT_FALSE(eweOverflow->isVisibleTo(&form));
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 0, 0, 1), 0);
    ASSERT_EQ(SimCtl().AdvanceClock(0.05), 0);
    ASSERT_TRUE(WaitFor([&] { return eweOverflow->isVisibleTo(&form); }));
    EXPECT_TRUE(e->IsRunning());
    EXPECT_EQ(eweOverflow->text(), QStringLiteral("overload"));
    form.grab().save(QString::fromStdString(ShotPath("current-values.png")));
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 0, 0, 0), 0);

    Find<QPushButton>(&form, "sbtnStop")->click();
    ASSERT_TRUE(WaitFor([&] { return !e->IsRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return values->TileColour() == instruments::kPaneColour; }));
    Boxes.Clear();
}

} // namespace
} // namespace lu::app::test
