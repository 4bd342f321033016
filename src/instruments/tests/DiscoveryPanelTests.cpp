// The discovery panel on the build's discovery library, whose listing the test sets.
#include "instruments/ui/DiscoveryPanel.h"

#include "SimulatedInstruments.h"
#include "instruments/ui/ChSelectionFrame.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/CurValuesForm.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "instruments/ui/HardwareSettingsFrames.h"
#include "instruments/Services.h"
#include "datafiles/ExperimentSettingsRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>

namespace lu::instruments::test {
namespace {

std::string Record(const std::string& comm, const std::string& address, const std::string& device = "XLQ3",
                   const std::string& mac = "00:11:22:33:44:55") {
    return comm + "$" + address + "$10.0.0.254$255.255.255.0$" + mac + "$" + device + " #1$" + device +
           "$1$0";
}

// Runs the panel against a library whose listing the test controls. Control and the panel must
// reach the same loaded library, otherwise a text set through Control would not show up in the
// grid. The panel's two callbacks record what it asks for in place of a real connection.
class DiscoveryPanel : public SimulatedInstrumentTest {
protected:
    void SetUp() override {
        SimulatedInstrumentTest::SetUp();
        const std::string linked = Folder->ProgramFolder() + "oem/libvrfind.so";
        std::filesystem::create_directories(Folder->ProgramFolder() + "oem");
        // Creating a link fails when the name already exists, so an old one is removed first.
        std::filesystem::remove(linked);
        // A link, not a copy: the loader recognises the same file behind both paths and loads it
        // once, so both share one listing. A copy would have a listing of its own.
        std::filesystem::create_symlink(BuildOemFolder() + "libvrfind.so", linked);
        ASSERT_TRUE(Control.Open(BuildOemFolder() + "libvrfind.so"));
        SetText = Control.Entry<TSimCtl_SetDiscoveryText>("SimCtl_SetDiscoveryText");
        ASSERT_NE(SetText, nullptr);
        Panel = std::make_unique<TfXLQadddevice>(
            [this](const TDeviceAddress& a) {
                Selected.push_back(a);
                return SelectAnswer;
            },
            [this] { ++Disconnects; }, nullptr, nullptr);
    }
    // The panel goes first, while the library is still loaded. SetText points into the library, so
    // the listing is reset before Control closes; it is null when SetUp stopped early or a test
    // has already closed the library.
    void TearDown() override {
        Panel.reset();
        if (SetText) SetText(nullptr);
        Control.Close();
        SimulatedInstrumentTest::TearDown();
    }
    // Each byte becomes one UTF-16 unit, which is right for ASCII text only. The refresh makes the
    // panel read the new listing at once.
    void List(const std::string& text) {
        const std::u16string wide(text.begin(), text.end());
        SetText(wide.c_str());
        Panel->Refresh();
    }
    // Finds a widget by its Qt object name. A missing one is reported by name, but null is still
    // returned, so a caller that uses the result directly would then crash.
    template <class T> T* Child(const char* name) {
        T* w = Panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableWidget* Grid() { return Child<QTableWidget>("grdDevices"); }
    // Selecting a row from code does not send cellClicked, which Qt reserves for the mouse, so the
    // signal is sent by hand after the row is current.
    void Click(int row) {
        Grid()->selectRow(row);
        emit Grid()->cellClicked(row, 0);
    }

    platform::TDynamicLibrary Control;
    TSimCtl_SetDiscoveryText SetText = nullptr;
    std::unique_ptr<TfXLQadddevice> Panel;
    std::vector<TDeviceAddress> Selected;
    // What the selection callback answers; false plays a connection that failed or was refused.
    bool SelectAnswer = true;
    int Disconnects = 0;
};

TEST_F(DiscoveryPanel, TheGridShowsTheNineFieldRecordsFiftyAtMostAndKeepsTheChosenRow) {
    std::string many;
    for (int i = 1; i <= 55; ++i)
        many += Record("Ethernet", "10.0.0." + std::to_string(i)) + "%";
    List(many);
    EXPECT_EQ(Grid()->rowCount(), 50);
    EXPECT_EQ(Grid()->currentRow(), 49) << "before any choice the last row";
    EXPECT_EQ(Grid()->item(0, 0)->text(), QStringLiteral("Ethernet"));
    EXPECT_EQ(Grid()->item(0, 1)->text(), QStringLiteral("XLQ3"));
    EXPECT_EQ(Grid()->item(0, 2)->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Grid()->item(0, 3)->text(), QStringLiteral("1"));

    Click(2);
    List("Ethernet$10.0.0.8$$$$$XLQ3$8%" + Record("Ethernet", "10.0.0.7") + "$x%" + Record("USB", "3") + "%" +
         Record("Ethernet", "10.0.0.3"));
    ASSERT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(Grid()->item(0, 0)->text(), QStringLiteral("USB"));
    EXPECT_EQ(Grid()->currentRow(), 1) << "the instrument chosen before is chosen again";

    // Without instruments the grid keeps one row without items, so code that reads a cell must
    // expect null.
    List("");
    EXPECT_EQ(Grid()->rowCount(), 1);
    EXPECT_EQ(Grid()->item(0, 0), nullptr);
    EXPECT_FALSE(Child<QPushButton>("btnModify")->isEnabled());
}

TEST_F(DiscoveryPanel, ConnectBuildsTheAddressOfTheChosenWayOrRefuses) {
    List(Record("Ethernet", "10.0.0.7") + "%" + Record("USB", "3"));
    // Row 1 is the USB record: its address field "3" becomes the port number, and the kind is 2.
    Click(1);
    Child<QPushButton>("btnConnect")->click();
    ASSERT_EQ(Selected.size(), 1u);
    EXPECT_EQ(Selected[0].Kind, 2);
    EXPECT_EQ(Selected[0].USBPort, 3);
    EXPECT_TRUE(Panel->IsConnected());
    // Connected: the button disconnects, nothing is selected.
    Child<QPushButton>("btnConnect")->click();
    EXPECT_EQ(Disconnects, 1);
    EXPECT_EQ(Selected.size(), 1u);
    // The callback merely counts, so the test itself sets the panel back before trying the next
    // way to connect.
    Panel->SetConnected(false);

    // Offline needs no row of the grid: the address is a fixed virtual instrument of kind 3.
    Child<QRadioButton>("rbOffline")->setChecked(true);
    Child<QPushButton>("btnConnect")->click();
    ASSERT_EQ(Selected.size(), 2u);
    EXPECT_EQ(Selected[1].Kind, 3);
    EXPECT_EQ(Selected[1].VirtualNumber, 5);
    EXPECT_EQ(Selected[1].SerialNumber, "virtual");
    Panel->SetConnected(false);

    // A typed address: letters are refused with a beep; a wrong address is refused before any connection.
    auto* edit = Child<QLineEdit>("edtIPAddress");
    Child<QRadioButton>("rbCustomIP")->setChecked(true);
    edit->setText(QStringLiteral("10.0.0.1"));
    // The event goes straight to the field, so the test needs neither focus nor a visible window.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit, &letter);
    EXPECT_EQ(edit->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Boxes->Beeps(), 1);
    // 256 is above the highest value of an address part, 255. The blanks around it are trimmed,
    // and the trimmed text stays in the field even though the address is refused.
    edit->setText(QStringLiteral(" 10.0.0.256 "));
    Child<QPushButton>("btnConnect")->click();
    ASSERT_EQ(Boxes->Texts(), std::vector<std::string>{"Invalid IP address selected !"});
    EXPECT_EQ(Boxes->Shown().front().Caption, "Warning");
    Boxes->Clear();
    // Still two: the wrong address never reached the selection callback.
    EXPECT_EQ(Selected.size(), 2u);
    EXPECT_EQ(edit->text(), QStringLiteral("10.0.0.256"));
    // A refused selection leaves the panel unconnected.
    SelectAnswer = false;
    edit->setText(QStringLiteral("10.0.0.9"));
    Child<QPushButton>("btnConnect")->click();
    // Here the address is valid and the callback was asked; its answer alone keeps the panel
    // unconnected.
    ASSERT_EQ(Selected.size(), 3u);
    EXPECT_EQ(Selected[2].IPAddress, "10.0.0.9");
    EXPECT_FALSE(Panel->IsConnected());
}

TEST_F(DiscoveryPanel, NetworkSettingsAreWrittenOnlyForAGoodMacAndValidAddresses) {
    // Row 0 is USB, row 1 has a MAC whose last group is one digit short, and row 2 is good. Each
    // row takes a different path below.
    List(Record("USB", "3") + "%" + Record("Ethernet", "10.0.0.7", "XLQ3", "00:11:22:33:44:5") + "%" +
         Record("Ethernet", "10.0.0.8"));
    Click(0);
    Child<QPushButton>("btnModify")->click();
    EXPECT_FALSE(Child<QWidget>("grpAdvanced")->isVisibleTo(Panel.get())) << "no network settings for USB";

    Click(1);
    Child<QPushButton>("btnModify")->click();
    ASSERT_TRUE(Child<QWidget>("grpAdvanced")->isVisibleTo(Panel.get()));
    // The answer must be queued before the click, because the click asks its question right away.
    Boxes->Answer({platform::IDOK});
    Child<QPushButton>("btnModifyDevice")->click();
    // The MAC is checked after the user has confirmed, so the question comes first and the error
    // second. The empty status line shows that no outcome was reported.
    EXPECT_EQ(Boxes->Texts(),
              (std::vector<std::string>{"WARNING : modify configuration of the device selected ?",
                                        "MAC adress error"}));
    Boxes->Clear();
    EXPECT_EQ(Child<QLabel>("lblStatus")->text(), QString());
    Child<QPushButton>("btnClose")->click();

    Click(2);
    Child<QPushButton>("btnModify")->click();
    // "$" and "%" separate fields and records in the library's texts, so a mask containing them
    // must be refused as a whole, even though it starts with a valid one.
    Child<QLineEdit>("edtNetmask")->setText(QStringLiteral("255.255.255.0$GW%1.1.1.1"));
    Child<QPushButton>("btnModifyDevice")->click();
    // The addresses are checked before the question, unlike the MAC; that is why no answer is
    // queued here.
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Invalid IP address selected !"})
        << "refused before asking";
    Boxes->Clear();
    EXPECT_EQ(Child<QLabel>("lblStatus")->text(), QString());
}

// "Modify device", once confirmed, tells in its status line whether the instrument took the settings: in
// green, or with the library's text in red for an address no instrument answers.
TEST_F(DiscoveryPanel, ModifyDeviceTellsTheOutcomeInItsStatusLine) {
    List(Record("Ethernet", "127.0.0.1") + "%" + Record("Ethernet", "10.0.0.8"));
    struct TCase {
        int Row;
        const char* Status;
        QColor Background;
    } cases[] = {{0, "Configuration changed", QColor(192, 255, 192)},
                 {1, "no instrument at this address", QColor(255, 0, 0)}};
    // Each round opens the settings for its row, confirms once and closes them again, so the
    // second round starts from the same state as the first.
    for (const TCase& c : cases) {
        Click(c.Row);
        Child<QPushButton>("btnModify")->click();
        Boxes->Answer({platform::IDOK});
        Child<QPushButton>("btnModifyDevice")->click();
        EXPECT_EQ(Boxes->Texts(),
                  std::vector<std::string>{"WARNING : modify configuration of the device selected ?"});
        Boxes->Clear();
        auto* status = Child<QLabel>("lblStatus");
        EXPECT_EQ(status->text().toStdString(), c.Status);
        // The colour is read from the label's palette, where the panel has to set it for this
        // check to hold.
        EXPECT_EQ(status->palette().color(QPalette::Window), c.Background) << c.Status;
        Child<QPushButton>("btnClose")->click();
    }
}

TEST_F(DiscoveryPanel, TheAutomaticReconnectionChoosesAmongTheListedInstruments) {
    List(Record("Ethernet", "10.0.0.7", "XLQ2"));
    bool found = false;
    // The address matches the listed one, but the second argument, 3, does not fit the record,
    // whose eighth field is 1. Nothing is chosen and the callback is not called.
    EXPECT_FALSE(Panel->AutoSelectDevice(5, 3, found, 0, "10.0.0.7"));
    EXPECT_FALSE(found);
    EXPECT_TRUE(Selected.empty());
    EXPECT_TRUE(Panel->AutoSelectDevice(5, 1, found, 0, "10.0.0.1"));
    EXPECT_TRUE(found);
    ASSERT_EQ(Selected.size(), 1u);
    EXPECT_EQ(Selected[0].IPAddress, "10.0.0.7");
}

TEST_F(DiscoveryPanel, AMissingLibraryOrADiscoveryErrorIsShownWithTheProductCaption) {
    const auto setError = Control.Entry<TSimCtl_SetDiscoveryError>("SimCtl_SetDiscoveryError");
    ASSERT_NE(setError, nullptr);
    List(Record("Ethernet", "10.0.0.7"));
    // The listing stays set, yet the error wins: the device list is emptied and the grid falls
    // back to its single blank row.
    setError(-3);
    Panel->Refresh();
    ASSERT_EQ(Boxes->Texts(), std::vector<std::string>{"no instrument at this address"});
    EXPECT_EQ(Boxes->Shown().front().Caption, "Ondrix");
    Boxes->Clear();
    EXPECT_TRUE(Panel->Devices().empty());
    EXPECT_EQ(Grid()->rowCount(), 1);
    // The panel is destroyed before the library closes. SetText is cleared because it would point
    // into an unloaded library, and TearDown tests it before calling.
    Panel.reset();
    SetText(nullptr);
    SetText = nullptr;
    Control.Close();
    // A program folder without the library, at a path never loaded before: whatever other tests of the
    // process still hold, the library is not found there.
    const lu::test::TTempProgramFolder bare;
    // This panel is only refreshed, so it can do without callbacks.
    TfXLQadddevice alone(nullptr, nullptr, nullptr, nullptr);
    alone.Refresh();
    ASSERT_EQ(Boxes->Texts(), std::vector<std::string>{"libvrfind.so: file not found."});
    EXPECT_EQ(Boxes->Shown().front().Caption, "Ondrix");
    Boxes->Clear();
    EXPECT_TRUE(alone.Devices().empty());
    // A failed refresh counts as done too, so code waiting for it does not wait for ever.
    EXPECT_TRUE(alone.RefreshDone());
}

// Sixteen channels show in two columns of eight.
TEST(ChannelFrame, SixteenChannelsShowInTwoColumns) {
    TfChSelectionFrm frame([] {});
    std::vector<int32_t> all;
    for (int32_t c = 1; c <= 16; ++c)
        all.push_back(c);
    // No channel is ticked and -1 stands for no master.
    frame.SetChannels(all, {}, true, -1);
    // Item positions exist only once the list has been laid out, so the frame gets a size, is
    // shown and has its events processed before anything is measured.
    frame.resize(500, 300);
    frame.show();
    QApplication::processEvents();
    auto* list = frame.findChild<QListWidget*>(QStringLiteral("lstChannels"));
    const int firstColumn = list->visualItemRect(list->item(0)).x();
    EXPECT_EQ(list->visualItemRect(list->item(7)).x(), firstColumn) << "channel 8 below channel 1";
    EXPECT_GT(list->visualItemRect(list->item(8)).x(), firstColumn) << "channel 9 starts the second column";
    // Channel 16 shares its column with channel 9, so there is no third column.
    EXPECT_EQ(list->visualItemRect(list->item(15)).x(), list->visualItemRect(list->item(8)).x());
}

TEST(ChannelFrame, ShowsTheAvailableChannelsAndHandsBackTheTicksAndTheMaster) {
    int changes = 0;
    TfChSelectionFrm frame([&] { ++changes; });
    frame.SetChannels({}, {1, 2}, true, 1);
    // Starting values that cannot be the result: they show that GetSelection overwrites both, even
    // when there is nothing to choose from.
    std::vector<int32_t> channels{9};
    int32_t master = 7;
    frame.GetSelection(channels, master);
    EXPECT_TRUE(channels.empty());
    EXPECT_EQ(master, -1);

    // Channel 3 is both selected and master but not available, so of {2, 3} just 2 stays ticked
    // and the master becomes -1.
    frame.SetChannels({1, 2, 4}, {2, 3}, true, 3);
    frame.GetSelection(channels, master);
    EXPECT_EQ(channels, std::vector<int32_t>{2}) << "a selected channel that is not available goes";
    EXPECT_EQ(master, -1) << "a master that is not available is not chosen";
    EXPECT_EQ(changes, 0) << "filling is no change of the user";

    // Ticks all available channels from code. Qt signals such changes like a user's, so the frame
    // has to hold back its callback here and while it fills the list.
    frame.ForceListSelection(true);
    frame.GetSelection(channels, master);
    EXPECT_EQ(channels, (std::vector<int32_t>{1, 2, 4}));
    frame.ForceListSelection(false);
    EXPECT_EQ(changes, 0) << "Select All and Unselect All do not apply";

    auto* list = frame.findChild<QListWidget*>(QStringLiteral("lstChannels"));
    // Item 2 is channel 4. The tick and the new master each call back once, which makes two
    // changes.
    list->item(2)->setCheckState(Qt::Checked);
    frame.findChild<QComboBox*>(QStringLiteral("cmbMaster"))->setCurrentText(QStringLiteral("4"));
    EXPECT_EQ(changes, 2);
    frame.GetSelection(channels, master);
    EXPECT_EQ(channels, std::vector<int32_t>{4});
    EXPECT_EQ(master, 4);
}

} // namespace
} // namespace lu::instruments::test

namespace lu::instruments::test {
namespace {

// The tree as the selection panel sees it, with one connection.
class TFakeBrowser : public IDeviceSelectionBrowser {
public:
    // The address is recorded even when the answer is a refusal, so a test can see what was
    // offered.
    bool SelectDevice(const TDeviceAddress& address) override {
        Devices.push_back(address);
        return Accept;
    }
    // The comma counts the call first and then returns true.
    bool RemoveDevice() override { return ++Removed, true; }
    // Stores the proposal before answering; after a refusal, Channels still holds the refused
    // choice.
    bool SelectChannels(const std::vector<int32_t>& channels, int32_t master) override {
        Channels = channels;
        Master = master;
        return Accept;
    }
    void StoreSettings(const datafiles::TAdvancedParams&, const datafiles::TRecordOptions&) override {}
    // The selection is valid as soon as there is a connection object, open or not. The available
    // channels are read from it on each call, so a reopened instrument is seen without further
    // steps.
    TSelection ReadSelection() override {
        TSelection s;
        s.Comm = Comm;
        s.Valid = Comm != nullptr;
        s.Reason = "no experiment";
        if (Comm) Comm->GetChannelPlugged(s.Available);
        return s;
    }
    // Not owned; the fixture sets it to its own connection.
    TDeviceComm* Comm = nullptr;
    bool Accept = true;
    std::vector<TDeviceAddress> Devices;
    std::vector<int32_t> Channels;
    int32_t Master = -1;
    int Removed = 0;
};

// Adds the selection form, a fake browser and a real connection object to the discovery fixture.
// The form works through the browser, so switching Browser.Accept decides whether its requests are
// taken.
class SelectionPanel : public DiscoveryPanel {
protected:
    void SetUp() override {
        DiscoveryPanel::SetUp();
        Form = std::make_unique<TfDeviceSelectionForm>(Browser);
        // Set after the form is built: the form keeps working with this same browser object and
        // finds the connection at its next read.
        Browser.Comm = &Comm;
    }
    void TearDown() override {
        // The form goes before the connection it shows, and the connection closes before the base
        // fixture takes the simulated instruments away.
        Form.reset();
        Comm.CloseConnection(false);
        DiscoveryPanel::TearDown();
    }
    // Declared before Form, so that both outlive it if the members are destroyed without TearDown.
    TFakeBrowser Browser;
    TDeviceComm Comm;
    std::unique_ptr<TfDeviceSelectionForm> Form;
};

TEST_F(SelectionPanel, TheRecordingBarFollowsTheModelAndARefusedChoiceLeavesTheBars) {
    Form->ClickOkChannel(&Comm);
    EXPECT_TRUE(Form->RecordBar()->Header()->isEnabled()) << "no instrument connected";
    EXPECT_TRUE(Form->DeviceBar()->IsExpanded());

    Browser.Accept = false;
    TDeviceAddress a;
    a.Kind = 1;
    a.IPAddress = "127.0.0.1";
    EXPECT_FALSE(Form->ClickSelectDevice(a));
    EXPECT_TRUE(Form->DeviceBar()->IsExpanded());
    EXPECT_FALSE(Form->ChannelsBar()->IsExpanded());

    // Model 5 with four channels; the list below must therefore have four entries.
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 5, 4), 0);
    ASSERT_TRUE(Comm.OpenConnection(Network("127.0.0.1"), 0)) << ::testing::PrintToString(Boxes->Texts());
    Browser.Accept = true;
    EXPECT_TRUE(Form->ClickSelectDevice(a));
    EXPECT_FALSE(Form->DeviceBar()->IsExpanded());
    EXPECT_TRUE(Form->ChannelsBar()->IsExpanded());
    EXPECT_TRUE(Form->HardwareBar()->IsExpanded());
    // Opened on purpose, so that the check below proves that ClickOkChannel closes it.
    Form->RecordBar()->SetExpanded(true);
    Form->ClickOkChannel(&Comm);
    EXPECT_FALSE(Form->RecordBar()->IsExpanded());
    EXPECT_FALSE(Form->RecordBar()->Header()->isEnabled()) << "a model outside the series-4 models";
    auto* list = Form->findChild<QListWidget*>(QStringLiteral("lstChannels"));
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(Form->Discovery()->IsConnected(), true);

    // A channel change the tree refuses leaves "Hardware Configuration" as it was.
    Form->HardwareBar()->SetExpanded(false);
    Browser.Accept = false;
    // Item 1 is channel 2. The browser notes {2} and refuses, but the tick stays in the list, so
    // the next tick proposes {2, 3}.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(Browser.Channels, std::vector<int32_t>{2});
    EXPECT_FALSE(Form->HardwareBar()->IsExpanded());
    Browser.Accept = true;
    list->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(Browser.Channels, (std::vector<int32_t>{2, 3}));
    EXPECT_TRUE(Form->HardwareBar()->IsExpanded());

    // The old connection must end before the address is defined again as model 12; the new one
    // then reports the new model.
    Comm.CloseConnection(false);
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    ASSERT_TRUE(Comm.OpenConnection(Network("127.0.0.1"), 0)) << ::testing::PrintToString(Boxes->Texts());
    Form->ClickOkChannel(&Comm);
    EXPECT_TRUE(Form->RecordBar()->Header()->isEnabled()) << "a series-4 model";
}

TEST_F(SelectionPanel, ApplyConfigurationWarnsOnTheWiringChangeAndWritesEveryChannel) {
    // The connection is not open yet. The button is then shown but disabled, whereas with a
    // connected model 5 it is hidden altogether.
    Form->ClickOkChannel(&Comm);
    auto* apply = Form->findChild<QPushButton*>(QStringLiteral("btnApply"));
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled()) << "no instrument: shown, disabled";
    EXPECT_FALSE(apply->isHidden());
    EXPECT_EQ(Form->Hardware()->Drawing()->Drawing().RefText, "RE/ref2") << "model 5 without an instrument";

    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 5, 4), 0);
    ASSERT_TRUE(Comm.OpenConnection(Network("127.0.0.1"), 0));
    Form->ClickOkChannel(&Comm);
    EXPECT_TRUE(apply->isHidden()) << "a model outside the series-4 models";
    Comm.CloseConnection(false);

    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    ASSERT_TRUE(Comm.OpenConnection(Network("127.0.0.1"), 0)) << ::testing::PrintToString(Boxes->Texts());
    // Two channels are selected, so that the write can be checked on more than the master.
    Comm.Selection().SetChannels({1, 2}, 1);
    // The +/-48 V control needs the 1 A / 48 V booster on the channels.
    for (int32_t ch : {1, 2}) {
        // The channel's values are read, one field is changed and all are written back, so the
        // rest stays as it was. The simulator counts channels from 0 and the connection from 1,
        // hence ch - 1.
        TChannelInfos infos{};
        ASSERT_TRUE(Comm.GetChannelInfos(ch, infos, false));
        infos.AmpCode = 20;
        ASSERT_EQ(SimCtl().SetChannelInfos("127.0.0.1", static_cast<uint8_t>(ch - 1), &infos), 0);
    }
    // The simulator was changed behind the connection's back; this makes it read the channel
    // values again before the form uses them.
    Comm.UpdateChInfos();
    datafiles::TExperimentSettings settings;
    TfCurValuesForm values;
    values.SetDeviceComm(&Comm, &settings, 0);
    // Bound before the click, so that the window showing the current values can be told about the
    // new wiring.
    InstrumentsServices().CurValuesWindow.Bind(values.Handle());
    Form->ClickOkChannel(&Comm);
    ASSERT_TRUE(apply->isEnabled());
    auto* connection = Form->findChild<QComboBox*>(QStringLiteral("cmbElectConn"));
    // The entry is found by the start of its text, and -1 means it is not offered, so the index is
    // checked before use.
    const int highVoltage = connection->findText(QStringLiteral("+/-48V Control"), Qt::MatchStartsWith);
    ASSERT_GE(highVoltage, 0);
    connection->setCurrentIndex(highVoltage);
    apply->click();
    // Going to high voltage, the power leads come first and the sense leads after; the way back to
    // Standard, further down, asks for the reverse order.
    EXPECT_EQ(
        Boxes->Texts(),
        std::vector<std::string>{"Connect first P1 and P2 to the cell, and only after connect S1, S2, S3 !"});
    EXPECT_EQ(Boxes->Shown().front().Caption, "WARNING");
    Boxes->Clear();
    // Read back from the instrument, not from the form, to show that both selected channels were
    // written.
    for (int32_t ch : {1, 2}) {
        THardwareConf conf{};
        ASSERT_TRUE(Comm.ReadHardwareConf(ch, conf, false));
        EXPECT_EQ(conf.ElectConn, 3) << ch;
    }
    // The window is told by a posted message, so its label changes only once the message is
    // delivered.
    platform::DeliverPendingMessages(values.Handle());
    EXPECT_EQ(values.findChild<QLabel*>(QStringLiteral("lblConnection"))->text(),
              QStringLiteral("High Voltage"));
    // The wiring is already the one chosen, and the warning depends on a change.
    apply->click();
    EXPECT_TRUE(Boxes->Texts().empty()) << "no change, no warning";
    connection->setCurrentIndex(connection->findText(QStringLiteral("Standard"), Qt::MatchStartsWith));
    apply->click();
    EXPECT_EQ(Boxes->Texts(),
              std::vector<std::string>{
                  "Disconnect first S1, S2 and S3 from the cell, and only after disconnect P1 and P2 !"});
    Boxes->Clear();
    // The window is a local object; its handle is released before it is destroyed, so nothing is
    // posted to it later.
    InstrumentsServices().CurValuesWindow.Unbind();
}
} // namespace
} // namespace lu::instruments::test
