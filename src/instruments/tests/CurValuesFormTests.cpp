// The current-values panel on a connection to the simulated instrument: the channel list, the
// connection mode, the overflow warnings of the device error messages and the placeholders.
#include "instruments/ui/CurValuesForm.h"

#include "SimulatedInstruments.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/WindowMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace lu::instruments::test {
namespace {

// The fixture wires a real connection to a panel that is never polled by wall time: each test
// picks channels through Show, moves Clock or posts window messages by hand, then reads the child
// widgets back by object name. Posted messages take effect only once DeliverPendingMessages has
// run, and the labels are compared after an explicit UpdateValues where the test depends on one.
// Connection, settings, panel, clock and callback counter are shared by the helpers of one test
// and built anew for the next. The connection has to be open before Show fills its caches, and it
// has to outlive the panel that points to it.
class CurValuesPanel : public SimulatedInstrumentTest {
protected:
    void SetUp() override {
        SimulatedInstrumentTest::SetUp();
        ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 5, 16), 0);
        ASSERT_TRUE(Comm.OpenConnection(Network("127.0.0.1"), 0)) << ::testing::PrintToString(Boxes->Texts());
        Panel = std::make_unique<TfCurValuesForm>();
        // The panel reads the time through this lambda, so raising Clock moves its time without
        // any waiting. It captures the fixture, which outlives the panel.
        Panel->SetTickSource([this] { return Clock; });
        Panel->Init([this] { ++Callbacks; });
    }
    void TearDown() override {
        // The panel holds the address of Comm from Show, so it goes first; closing the connection
        // under a living panel would leave it working on a closed one.
        Panel.reset();
        Comm.CloseConnection(false);
        SimulatedInstrumentTest::TearDown();
    }

    // Channels are numbered from 1 and must not be empty, because the first one becomes the
    // master. The position is an index into the list as given: {3, 1, 2} with position 2 shows
    // channel 2.
    void Show(const std::vector<int32_t>& channels, int32_t position = 0) {
        Comm.Selection().SetChannels(channels, channels.front());
        // Both caches are filled before the panel gets the connection, so its first display
        // already has channel data to work from.
        Comm.UpdateChInfos();
        Comm.UpdateCurValue();
        Panel->SetDeviceComm(&Comm, &Settings, position,
                             [this](const datafiles::TAdvancedParams& adv) { Settings.AdvParams = adv; });
    }
    void Overflow(const std::string& head, int channel, const std::string& serial) {
        const std::string text = head + " on channel " + std::to_string(channel) + " of " +
                                 Comm.GetDeviceName() + " (SN:" + serial + ")";
        ASSERT_TRUE(platform::PostTextMessage(Panel->Handle(), foundation::MsgOverflowErrors, text));
        platform::DeliverPendingMessages(Panel->Handle());
        // Delivering the message only records the warning; this unforced update brings it to the
        // labels.
        Panel->UpdateValues(false);
    }
    // Uses EXPECT because a function that returns a value cannot use ASSERT. A wrong object name
    // is reported by name in the failure.
    template <class T> T* Child(const char* name) {
        T* w = Panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Asks whether the label would be visible if the panel were. Most tests never show the panel,
    // so a plain isVisible would be false for each label.
    bool Shown(const char* name) { return Child<QLabel>(name)->isVisibleTo(Panel.get()); }

    TDeviceComm Comm;
    datafiles::TExperimentSettings Settings;
    std::unique_ptr<TfCurValuesForm> Panel;
    // In milliseconds: the overflow test takes 1000 steps as one second.
    uint32_t Clock = 10'000;
    int Callbacks = 0;
};

TEST_F(CurValuesPanel, WithoutAConnectionThePlaceholdersShowAndTheCallbackWaits) {
    Panel->SetDeviceComm(nullptr, nullptr, 0);
    // Even a forced update, which colours the tile as running on a live connection, must leave the
    // pane colour and the placeholders when there is no connection.
    Panel->UpdateValues(true);
    EXPECT_EQ(Child<QLabel>("lblEwe")->text(), QStringLiteral("...V"));
    EXPECT_EQ(Child<QLabel>("lblEce")->text(), QStringLiteral("...V"));
    EXPECT_EQ(Child<QLabel>("lblCurrent")->text(), QStringLiteral("...mA"));
    EXPECT_EQ(Child<QLabel>("lblTime")->text(), QStringLiteral("...s"));
    EXPECT_EQ(Child<QLabel>("lblFreq")->text(), QStringLiteral("...Hz"));
    EXPECT_FALSE(Child<QComboBox>("cmbChannel")->isEnabled());
    EXPECT_EQ(Panel->TileColour(), kPaneColour);
    EXPECT_FALSE(Panel->TimerActive());
    EXPECT_EQ(Callbacks, 0);
}

TEST_F(CurValuesPanel, TheChannelListFollowsTheSelectionAndItsButtonsStopAtTheEnds) {
    Show({1});
    auto* list = Child<QComboBox>("cmbChannel");
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(list->isEnabled()) << "one channel";
    EXPECT_TRUE(Panel->TimerActive());
    EXPECT_GT(Callbacks, 0);
    EXPECT_EQ(Panel->TileColour(), kPaneColour) << "an idle channel";
    // The channel is still idle here; the forced flag alone turns the tile to the running colour.
    Panel->UpdateValues(true);
    EXPECT_EQ(Panel->TileColour(), kRunningColour) << "the forced update right after Run";

    // The list keeps the order of the selection and is not sorted, so "first" and "last" below
    // mean channels 3 and 2.
    Show({3, 1, 2}, 2);
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->currentText(), QStringLiteral("2"));
    Child<QToolButton>("btnChDown")->click();
    EXPECT_EQ(list->currentText(), QStringLiteral("2")) << "the last channel stays";
    // Two steps towards the start of the list: from 2 to 1, then from 1 to 3.
    Child<QToolButton>("btnChUp")->click();
    Child<QToolButton>("btnChUp")->click();
    EXPECT_EQ(list->currentText(), QStringLiteral("3"));
    Child<QToolButton>("btnChUp")->click();
    EXPECT_EQ(list->currentText(), QStringLiteral("3")) << "the first channel stays";
    // Gives the channel number and not the list index, which would be 0 here.
    EXPECT_EQ(Panel->ShownChannel(), 3);
}

TEST_F(CurValuesPanel, ConnectionModesReachTheTextAndTheSettings) {
    Show({1});
    // One code between the known modes and the highest byte value: both read "Unknown", and both
    // are stored as 255, so 3 does not reach the settings as 3.
    for (int32_t mode : {3, 255}) {
        Panel->SetConnnectionMode(mode);
        EXPECT_EQ(Child<QLabel>("lblConnection")->text(), QStringLiteral("Unknown"));
        EXPECT_TRUE(Child<QLabel>("lblConnection")->font().bold());
        EXPECT_EQ(Settings.AdvParams.U8(4), 255);
    }
    // The mode travels in the first message parameter. This is the second way in beside the direct
    // call, and it has to reach the text and the settings alike.
    ASSERT_TRUE(platform::PostMessage(Panel->Handle(), foundation::MsgConnectionMode, 1, 0));
    platform::DeliverPendingMessages(Panel->Handle());
    EXPECT_EQ(Child<QLabel>("lblConnection")->text(), QStringLiteral("CE to ground"));
    EXPECT_TRUE(Child<QLabel>("lblConnection")->font().bold());
    EXPECT_TRUE(Settings.IsCEToGroundConnection());
    Panel->SetConnnectionMode(0);
    EXPECT_FALSE(Child<QLabel>("lblConnection")->font().bold());
}

TEST_F(CurValuesPanel, AnOverflowMessageForTheShownChannelHoldsTheOverloadForOneSecond) {
    // Position 0 shows channel 3; channel 2 follows it in the list, which lets the down button
    // change the channel at the end.
    Show({3, 2});
    const std::string serial = Comm.GetDeviceSN();
    Overflow("E and I overflow", 3, serial);
    EXPECT_TRUE(Shown("lblEweOverflow"));
    EXPECT_TRUE(Shown("lblCurrentOverflow"));
    EXPECT_EQ(Child<QLabel>("lblEweOverflow")->text(), QStringLiteral("overload"));
    // The warning was raised at 10000, so the clock now reads 10999, the last millisecond at which
    // it still holds. One more makes 11000 and ends it.
    Clock += 999;
    Panel->UpdateValues(false);
    EXPECT_TRUE(Shown("lblEweOverflow")) << "still within the second";
    Clock += 1;
    Panel->UpdateValues(false); // the warnings expire now; the labels follow at the next update
    Panel->UpdateValues(false);
    EXPECT_FALSE(Shown("lblEweOverflow"));
    EXPECT_FALSE(Shown("lblCurrentOverflow"));

    // Another shown channel, another instrument: nothing.
    Overflow("E and I overflow", 2, serial);
    EXPECT_FALSE(Shown("lblEweOverflow"));
    // A longer serial number that begins with the right one must not pass as this instrument's.
    Overflow("E and I overflow", 3, serial + "9");
    EXPECT_FALSE(Shown("lblEweOverflow"));
    // Saturation shows on both labels.
    Overflow("Saturation", 3, serial);
    EXPECT_TRUE(Shown("lblEweOverflow"));
    EXPECT_EQ(Child<QLabel>("lblCurrentOverflow")->text(), QStringLiteral("saturation"));
    // Choosing another channel drops the warnings at once.
    Child<QToolButton>("btnChDown")->click();
    EXPECT_FALSE(Shown("lblEweOverflow"));
}

TEST_F(CurValuesPanel, AConnectionTextWithoutItsBlockIsIgnored) {
    Show({1});
    // Both parameters are zero, so the message carries no text block. The handler has to leave the
    // balloon text empty.
    ASSERT_TRUE(platform::PostMessage(Panel->Handle(), foundation::MsgDeviceConnected, 0, 0));
    platform::DeliverPendingMessages(Panel->Handle());
    EXPECT_EQ(Panel->LastBalloon(), "");
    // The balloon is checked with isVisible below, which a child widget meets only when its
    // parents are shown too.
    Panel->show();
    ASSERT_TRUE(
        platform::PostTextMessage(Panel->Handle(), foundation::MsgDeviceConnected, "XLQ3 (SN 1)\r\nready"));
    platform::DeliverPendingMessages(Panel->Handle());
    EXPECT_EQ(Panel->LastBalloon(), "XLQ3 (SN 1)\r\nready");
    // The balloon: the header "Info" with the information icon, the lines of the text kept apart.
    QWidget* balloon = Panel->BalloonWidget();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->findChild<QLabel*>("balloonTitle")->text(), QStringLiteral("Info"));
    EXPECT_FALSE(balloon->findChild<QLabel*>("balloonIcon")->pixmap().isNull());
    EXPECT_EQ(balloon->findChild<QLabel*>("balloonText")->text(), QStringLiteral("XLQ3 (SN 1)\nready"));
}

// On a current-range-offset model the range code 0 means no range: the panel reads "none"; a real range
// reads its name.
TEST_F(CurValuesPanel, RangeZeroOfACurrentRangeOffsetModelReadsNone) {
    Show({1});
    EXPECT_EQ(Child<QLabel>("lblIrange")->text(), QStringLiteral("1 nA"));
    TChannelInfos infos{};
    // Starts from the cached record, so that MinIRange is the only field that differs when it goes
    // back to the simulator.
    Comm.GetChInfos(1, infos);
    infos.MinIRange = 0;
    // The simulator counts channels from 0, so index 0 is channel 1 of the panel.
    ASSERT_EQ(SimCtl().SetChannelInfos("127.0.0.1", 0, &infos), 0);
    // The new record is only in the simulator until the caches are read again, which Show does
    // before it refreshes the panel.
    Show({1});
    EXPECT_EQ(Child<QLabel>("lblIrange")->text(), QStringLiteral("none"));
}

} // namespace
} // namespace lu::instruments::test
