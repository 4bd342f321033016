// The instrument windows of the assembled main window: choosing and connecting the simulated
// instrument, its channels, and the live values of a run with their overflow warnings.
#include "AppFixture.h"
#include "UserActions.h"

#include "catalogue/TechniqueCodes.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "experiments/DataFileNaming.h"
#include "experiments/LuExperiment.h"
#include "experiments/Services.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "instruments/ui/CollapsibleSection.h"
#include "instruments/ui/CurValuesForm.h"
#include "foundation/LuLOG.h"
#include "foundation/RefElectrodes.h"
#include "foundation/OptionsFile.h"
#include "foundation/WindowMessages.h"
#include "platform/PostedMessages.h"
#include "foundation/ui/NumEdit.h"
#include "textio/SettingsDescription.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace lu::app::test {
namespace {

using lu::test::SimCtl;

class TFixedSavePath : public experiments::ISaveFileChooser {
public:
    explicit TFixedSavePath(std::string path) : Path(std::move(path)) {}
    std::optional<std::string> ChooseSaveFile(const experiments::TSaveFileRequest&) override { return Path; }
    std::string Path;
};

struct THandledMessage {
    uint32_t Msg;
    const char* Handler;
};

// Each message posted without its text fails, logged under its handler's name.
void ExpectEachEmptyMessageLoggedUnderItsHandler(platform::TWindowHandle window,
                                                 std::initializer_list<THandledMessage> handlers,
                                                 const std::function<void()>& pump) {
    for (const THandledMessage& h : handlers) {
        ASSERT_TRUE(platform::PostMessage(window, h.Msg, 0, 0));
        pump();
        const std::vector<foundation::TLogEntry> log = foundation::ApplicationLogEntries();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [&](const foundation::TLogEntry& e) {
                                    return e.Kind == "Exception" &&
                                           e.Text.find(h.Handler) != std::string::npos &&
                                           e.Text.find("Read message failed") != std::string::npos;
                                }))
            << "no failure logged under " << h.Handler;
    }
}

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

    // A node of the current experiment clicked in the tree: its own node (the cell description), its
    // Device node or its Techniques node.
    enum class ENode { Experiment, Device, Techniques };
    static void ClickNode(experiments::TBrowser& browser, ENode node) {
        experiments::TBrowserSelection s;
        std::string reason;
        ASSERT_TRUE(browser.GetCurSelection(s, reason)) << reason;
        UserClickTreeItem(browser.Tree(), node == ENode::Experiment ? s.ExpNode
                                          : node == ENode::Device   ? s.DeviceNode
                                                                    : s.TechsNode);
    }

    // The list's pop-up menu opened with a right click on its first item, and the entry clicked.
    static void ChooseFromListMenu(QListWidget* list, QAction* entry) {
        ASSERT_NE(entry, nullptr);
        auto* menu = qobject_cast<QMenu*>(entry->parent());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(list->isVisible());
        ASSERT_GT(list->count(), 0);
        const QPoint at = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
        // The window system follows a right press with the context-menu request.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &request);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return menu->isVisible(); }, 2000)) << "no menu";
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        Pump(10);
        EXPECT_FALSE(menu->isVisible());
    }

    static QString Text(QWidget* root, const char* name) {
        QLabel* l = Find<QLabel>(root, name);
        return l ? l->text() : QString();
    }
};

// What the instrument reports with the data of a run, skipped interrupts and an amplifier's error, reaches
// the user in the error balloon over the experiment tree, one line each, naming the technique, the
// channel and the instrument.
TEST_F(InstrumentWindows, SkippedInterruptsAndAnAmplifierErrorShowInTheErrorBalloon) {
    experiments::TExperiment* e = RunOcvOnASteppedClock("60", "ocv.kxr");
    ASSERT_NE(e, nullptr);
    experiments::TfMainForm& form = Program->MainForm();
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 0, 3, 100), 0); // amplifier 4A/10V error
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 0, 5, 3), 0);   // 3 interrupts skipped
    QWidget* balloon = nullptr;
    for (int i = 0; i < 100 && !(balloon && balloon->isVisible()); ++i) {
        ASSERT_EQ(SimCtl().AdvanceClock(0.5), 0);
        Pump(50);
        balloon = form.findChild<QWidget*>("balloonDevErr");
    }
    ASSERT_TRUE(balloon && balloon->isVisible()) << "no balloon";
    ASSERT_EQ(SimCtl().ForceDeviceError("127.0.0.1", 0, 3, 0), 0);
    EXPECT_EQ(Text(balloon, "balloonTitle"), QStringLiteral("Error"));
    QStringList lines = Text(balloon, "balloonText").split(QLatin1Char('\n'));
    lines.sort();
    EXPECT_EQ(lines.join(QStringLiteral(" | ")).toStdString(),
              "Amplifier 4A/10V error on channel 1 of XLQ3 (SN:) | "
              "Technique OCV (#0): 3 IRQ skipped on channel 1 of XLQ3 (SN:)");
    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !e->IsRunning(); }, 20000));
    Boxes.Clear();
}

// After an impedance run the strip shows no frequency any more: what it showed before the run, connected
// and idle ("0 Hz"), not the last frequency measured.
TEST_F(InstrumentWindows, TheCurrentValuesDropTheFrequencyOnceTheImpedanceRunHasEnded) {
    ASSERT_EQ(SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    instruments::TfCurValuesForm* values = form.CurValuesForm();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitFor([&] { return values->TimerActive() && values->ShownChannel() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return Text(&form, "lblFreq") != QStringLiteral("...Hz"); }));
    const QString idle = Text(&form, "lblFreq");
    // Connected and idle, the channel applies no frequency: "0 Hz" (it read "0 µHz").
    EXPECT_EQ(idle.toStdString(), "0 Hz");
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::PEIS));
    browser.ForceSelection(5);
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/peis.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    experiments::TExperiment& e = *browser.GetCurExperiment();
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the PEIS ends";
    // Refreshed every second: a few passes after the end.
    lu::test::PumpUntil([&] { return Text(&form, "lblFreq") == idle; }, 5000);
    EXPECT_EQ(Text(&form, "lblFreq").toStdString(), idle.toStdString());
    e.CloseConnection();
}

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
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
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
    ASSERT_TRUE(AddTechniqueFromTree(101));
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    TFixedSavePath save(Tmp.Root() + "data/ca.kxr");
    std::filesystem::create_directories(Tmp.Root() + "data");
    experiments::ExperimentsServices().SaveFileChooser.Bind(&save);
    UserClick(Find<QPushButton>(&form, "sbtnRun"));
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

    UserClick(Find<QPushButton>(&form, "sbtnStop"));
    ASSERT_TRUE(WaitFor([&] { return !e->IsRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return values->TileColour() == instruments::kPaneColour; }));
    Boxes.Clear();
}

TEST_F(InstrumentWindows, TheDevicePaneListsConnectsAndHandsTheChannelsToTheExperiments) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    // The cell description reaches the experiment's settings when the tree leaves its node.
    ClickNode(*browser, ENode::Experiment);
    UserType(Find<QLineEdit>(&form, "edtMaterial"), QStringLiteral("Glassy carbon"));
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(
        browser->GetCurExperiment()->Settings().CellChar.Str(datafiles::TCellCharacteristics::oMaterial, 80),
        "Glassy carbon");
    instruments::TfDeviceSelectionForm* pane = browser->DeviceSelPane();
    ASSERT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->DeviceBar()->IsExpanded());
    EXPECT_FALSE(pane->ChannelsBar()->IsExpanded());

    // "Refresh" lists the simulated instrument of the network.
    UserClick(Find<QPushButton>(pane, "btnRefresh"));
    auto* grid = Find<QTableWidget>(pane, "grdDevices");
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 2) && grid->item(r, 2)->text() == QStringLiteral("127.0.0.1")) row = r;
    ASSERT_GE(row, 0) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(grid->item(row, 0)->text(), QStringLiteral("Ethernet"));
    EXPECT_FALSE(grid->item(row, 1)->text().isEmpty());
    UserClickItem(grid, grid->model()->index(row, 0));
    auto* connectButton = Find<QPushButton>(pane, "btnConnect");
    UserClick(connectButton);
    experiments::TExperiment* first = browser->GetCurExperiment();
    ASSERT_TRUE(first->DeviceComm().IsConnected()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(first->DeviceComm().GetAddress(), "127.0.0.1");
    EXPECT_EQ(grid->item(row, 1)->text().toStdString(), first->DeviceComm().GetDeviceName());
    EXPECT_EQ(connectButton->text(), QStringLiteral("Disconnect"));
    EXPECT_FALSE(pane->DeviceBar()->IsExpanded());
    EXPECT_TRUE(pane->ChannelsBar()->IsExpanded());
    // The instrument (not a series-4 model) has no filter and no ULC measurement: their lists go with
    // their captions.
    for (const char* name : {"cmbFilter", "lblFilter", "cmbUlc", "lblUlc"})
        EXPECT_TRUE(Find<QWidget>(pane, name)->isHidden()) << name;
    for (const char* name : {"cmbElectConn", "lblElectConn", "cmbChMode", "lblChMode"})
        EXPECT_FALSE(Find<QWidget>(pane, name)->isHidden()) << name;

    // Ticks and the master reach the experiment at once.
    auto* channels = Find<QListWidget>(pane, "lstChannels");
    std::vector<int32_t> plugged;
    first->DeviceComm().GetChannelPlugged(plugged);
    ASSERT_GE(plugged.size(), 3u);
    ASSERT_EQ(channels->count(), static_cast<int>(plugged.size()));
    UserCheckItem(channels, channels->model()->index(0, 0));
    UserCheckItem(channels, channels->model()->index(1, 0));
    UserPick(Find<QComboBox>(pane, "cmbMaster"), channels->item(1)->text());
    std::vector<int32_t> selected;
    int32_t master = -1;
    first->DeviceComm().Selection().GetChannels(selected, master);
    EXPECT_EQ(selected, (std::vector<int32_t>{plugged[0], plugged[1]}));
    EXPECT_EQ(master, plugged[1]);
    // The current values offer the two channels.
    ASSERT_TRUE(WaitFor([&] { return Find<QComboBox>(&form, "cmbChannel")->count() == 2; }));
    form.grab().save(QString::fromStdString(ShotPath("device-pane-connected.png")));
    // The channel node shows the channel's boards.
    QTreeWidgetItem* deviceNode = browser->CurSelection().DeviceNode;
    ASSERT_NE(deviceNode, nullptr);
    ASSERT_GE(deviceNode->childCount(), 1);
    UserClickTreeItem(browser->Tree(), deviceNode->child(0));
    auto* boards = Find<QTableWidget>(&form, "grdChannelInfos");
    ASSERT_TRUE(boards->isVisibleTo(&form));
    ASSERT_GT(boards->rowCount(), 0);
    EXPECT_EQ(boards->horizontalHeaderItem(1)->text(), channels->item(0)->text());
    EXPECT_NE(boards->item(0, 1)->text(), QStringLiteral("........"));
    ClickNode(*browser, ENode::Device);

    // A second experiment takes the instrument of the first, which has channels left, and is not
    // offered the channels of the first.
    form.mnuExperimentClick();
    ClickNode(*browser, ENode::Device);
    ASSERT_NE(browser->GetCurExperiment(), first);
    ASSERT_TRUE(browser->GetCurExperiment()->DeviceComm().IsConnected())
        << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(browser->GetCurExperiment()->DeviceComm().GetAddress(), first->DeviceComm().GetAddress());
    ASSERT_EQ(Find<QPushButton>(pane, "btnConnect")->text(), QStringLiteral("Disconnect"));
    ASSERT_EQ(channels->count(), static_cast<int>(plugged.size()) - 2);
    for (int i = 0; i < channels->count(); ++i) {
        EXPECT_NE(channels->item(i)->text().toInt(), plugged[0]);
        EXPECT_NE(channels->item(i)->text().toInt(), plugged[1]);
    }

    // "Connect" while connected disconnects.
    UserOpenSection(pane->DeviceBar());
    UserClick(connectButton);
    EXPECT_FALSE(browser->GetCurExperiment()->DeviceComm().IsConnected());
    EXPECT_EQ(connectButton->text(), QStringLiteral("Connect"));
    EXPECT_TRUE(first->DeviceComm().IsConnected()) << "the other experiment keeps its connection";
    form.grab().save(QString::fromStdString(ShotPath("device-pane.png")));
    first->CloseConnection();
    Boxes.Clear();
}

// The cell's surface and mass keep every digit the settings hold, though the edits show three decimals.
TEST_F(InstrumentWindows, TheCellDescriptionKeepsSurfaceAndMassUnrounded) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    using C = datafiles::TCellCharacteristics;
    const datafiles::TCellCharacteristics& cell = browser->GetCurExperiment()->Settings().CellChar;
    datafiles::TCellCharacteristics given = cell;
    given.SetF32(C::oSurface, 0.0707f);
    given.SetF32(C::oCharMass, 0.0123456f);
    browser->GetCurExperiment()->SetCellChar(given);
    ClickNode(*browser, ENode::Experiment);
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(cell.F32(C::oSurface), 0.0707f);
    EXPECT_EQ(cell.F32(C::oCharMass), 0.0123456f);
    // Clicking into the surface, then the mass, then the electrolyte, changes nothing.
    ClickNode(*browser, ENode::Experiment);
    auto* surface = Find<foundation::TNumEdit>(&form, "edtSurface");
    auto* mass = Find<foundation::TNumEdit>(&form, "edtMass");
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, surface->height() / 2));
    QTest::mouseClick(mass, Qt::LeftButton, {}, QPoint(5, mass->height() / 2));
    auto* electrolyte = Find<QLineEdit>(&form, "edtElectrolyte");
    QTest::mouseClick(electrolyte, Qt::LeftButton);
    EXPECT_FALSE(mass->Editor()->isVisible());
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(cell.F32(C::oSurface), 0.0707f);
    EXPECT_EQ(cell.F32(C::oCharMass), 0.0123456f);
    // The values the user types are kept as well.
    ClickNode(*browser, ENode::Experiment);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, surface->height() / 2));
    surface->Editor()->selectAll();
    QTest::keyClicks(surface->Editor(), "0.0314");
    QTest::mouseClick(mass, Qt::LeftButton, {}, QPoint(5, mass->height() / 2));
    QTest::mouseClick(electrolyte, Qt::LeftButton);
    EXPECT_EQ(surface->Text(), "0.031");
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(cell.F32(C::oSurface), 0.0314f);
    ClickNode(*browser, ENode::Experiment);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, surface->height() / 2));
    UserType(surface->Editor(), QStringLiteral("0.00196"));
    QTest::mouseClick(electrolyte, Qt::LeftButton);
    EXPECT_EQ(surface->Text(), "0.002");
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(cell.F32(C::oSurface), 0.00196f);
}

// An electrode met in a data file after the cell description was built is offered there too: the
// description of an experiment that names it, or names one more, shows that electrode and its potential
// and keeps that potential.
TEST_F(InstrumentWindows, TheCellDescriptionOffersTheElectrodesMetInDataFiles) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    uint8_t met = 0;
    ASSERT_TRUE(foundation::AddRefElectrode("Pt quasi-reference", 0.1f, met)); // as a data file read adds it
    using C = datafiles::TCellCharacteristics;
    const datafiles::TCellCharacteristics& cell = browser->GetCurExperiment()->Settings().CellChar;
    auto* electrode = Find<QComboBox>(&form, "cmbRefElectrode");
    auto* potential = Find<QLabel>(&form, "lblRefPotential");
    struct TCase {
        const char* Name;
        float Potential;
        const char* Shown;
    };
    for (const TCase& c :
         {TCase{"Pt quasi-reference", 0.1f, "0.100 V"}, TCase{"Ag wire", 0.25f, "0.250 V"}}) {
        datafiles::TCellCharacteristics given = cell;
        given.SetStr(C::oRefName, foundation::kRefElectrodeNameCapacity, c.Name);
        given.SetF32(C::oRefPotential, c.Potential);
        browser->GetCurExperiment()->SetCellChar(given);
        ClickNode(*browser, ENode::Experiment);
        EXPECT_EQ(electrode->currentText(), QString::fromLatin1(c.Name));
        EXPECT_EQ(potential->text(), QString::fromLatin1(c.Shown));
        EXPECT_EQ(electrode->count(), foundation::RefElectrodeCount());
        ClickNode(*browser, ENode::Device);
        EXPECT_EQ(cell.Str(C::oRefName, foundation::kRefElectrodeNameCapacity), c.Name);
        EXPECT_EQ(cell.F32(C::oRefPotential), c.Potential);
    }
    // Chosen in the box, the electrode met in the data file brings its own potential.
    ClickNode(*browser, ENode::Experiment);
    UserPick(electrode, QStringLiteral("Pt quasi-reference"));
    EXPECT_EQ(potential->text(), QStringLiteral("0.100 V"));
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(cell.Str(C::oRefName, foundation::kRefElectrodeNameCapacity), "Pt quasi-reference");
    EXPECT_EQ(cell.F32(C::oRefPotential), 0.1f);
}

// Comments typed on several lines are stored with CR LF between the lines, as the settings texts and
// data files hold them: each line is written back as a "Comments : " line of its own, and the text shows
// again on its lines. A line break counts two characters of the 255 the comments hold.
TEST_F(InstrumentWindows, TheCellCommentsKeepTheirLinesInTheSettingsText) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    using C = datafiles::TCellCharacteristics;
    const datafiles::TCellCharacteristics& cell = browser->GetCurExperiment()->Settings().CellChar;
    ClickNode(*browser, ENode::Experiment);
    auto* comments = Find<QPlainTextEdit>(&form, "memComments");
    UserType(comments, QStringLiteral("first"));
    QTest::keyClick(comments, Qt::Key_Return);
    QTest::keyClicks(comments, "second");
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(cell.Str(C::oComments, 255), "first\r\nsecond");

    std::string text;
    datafiles::TSettingsOutput out;
    out.Target = datafiles::stString;
    out.Text = &text;
    datafiles::TCellCharacteristics before;
    ASSERT_TRUE(textio::WriteCellCharChange(out, 0, before, cell, 0.0, ""));
    EXPECT_NE(text.find("Comments : first\r\nComments : second"), std::string::npos) << text;

    ClickNode(*browser, ENode::Experiment);
    EXPECT_EQ(comments->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(comments->document()->blockCount(), 2);

    // 250 characters and two line breaks leave room for one more character.
    UserType(comments, QString(125, 'a'));
    QTest::keyClick(comments, Qt::Key_Return);
    QTest::keyClicks(comments, QString(125, 'b'));
    QTest::keyClick(comments, Qt::Key_Return);
    QTest::keyClicks(comments, "cdef");
    ClickNode(*browser, ENode::Device);
    const std::string stored = cell.Str(C::oComments, 255);
    EXPECT_EQ(stored, std::string(125, 'a') + "\r\n" + std::string(125, 'b') + "\r\nc");
}

// What the polling thread reports of the instrument (a board or amplifier plugged or removed) shows in a
// balloon over the channel list: the header "Info" beside the information icon, then the text's lines.
TEST_F(InstrumentWindows, TheConnectionNewsShowsInAnInformationBalloon) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    if (HasFatalFailure()) return;
    Pump(50);
    ASSERT_TRUE(foundation::TWinMessages().SendMsg(form.CurValuesHandle(), foundation::MsgDeviceConnected,
                                                   "XLQ3 (SN 1)\r\nChannel 1 : low current board connected"));
    Pump(50);
    QWidget* balloon = form.CurValuesForm()->BalloonWidget();
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(Text(balloon, "balloonTitle"), QStringLiteral("Info"));
    EXPECT_FALSE(Find<QLabel>(balloon, "balloonIcon")->pixmap().isNull());
    EXPECT_EQ(Text(balloon, "balloonText"),
              QStringLiteral("XLQ3 (SN 1)\nChannel 1 : low current board connected"));
    EXPECT_TRUE(lu::test::PumpUntil([&] { return !balloon->isVisible(); }, 6000)) << "gone after 4 s";
    // A message without its text fails, logged under the handler's name, and shows nothing: the
    // connection news and the overflow warnings alike.
    ExpectEachEmptyMessageLoggedUnderItsHandler(
        form.CurValuesHandle(),
        {{foundation::MsgDeviceConnected, "TfCurValuesForm.WMDisplayDeviceConnected"},
         {foundation::MsgOverflowErrors, "TfCurValuesForm.WMDisplayOvflErr"}},
        [&] {
            Pump(50);
            EXPECT_FALSE(balloon->isVisible());
        });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The channel node's pane is painted in the panes' colour, both its lists' cells included, as the
// current-values panel beside the tree is.
TEST_F(InstrumentWindows, TheChannelPaneAndItsListsArePaintedInThePanesColour) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    if (HasFatalFailure()) return;
    experiments::TBrowser* browser = form.Browser();
    QTreeWidgetItem* deviceNode = browser->CurSelection().DeviceNode;
    ASSERT_NE(deviceNode, nullptr);
    ASSERT_GE(deviceNode->childCount(), 1);
    UserClickTreeItem(browser->Tree(), deviceNode->child(0));
    Pump(50);
    const QColor pane(instruments::kPaneColour.R, instruments::kPaneColour.G, instruments::kPaneColour.B);
    auto* channelPane = Find<QWidget>(&form, "ChannelInfoPane");
    ASSERT_TRUE(channelPane->isVisibleTo(&form));
    EXPECT_EQ(channelPane->grab().toImage().pixelColor(1, 1), pane);
    for (const char* name : {"grdChannelInfos", "grdChannelStatus"}) {
        auto* list = Find<QTableWidget>(channelPane, name);
        ASSERT_GT(list->rowCount(), 0) << name;
        // The right end of a value cell: no text reaches it.
        const QRect cell = list->visualItemRect(list->item(0, 1));
        const QImage shown = list->viewport()->grab().toImage();
        EXPECT_EQ(shown.pixelColor(cell.right() - 3, cell.top() + 3), pane) << name;
        EXPECT_EQ(list->horizontalHeader()->palette().color(QPalette::Button), pane) << name;
    }
    // The panel of live values docked beside the tree takes the same colour.
    auto* values = Find<QWidget>(&form, "pnlCurValuesContent");
    EXPECT_TRUE(values->autoFillBackground());
    EXPECT_EQ(values->palette().color(QPalette::Window), pane);
    form.grab().save(QString::fromStdString(ShotPath("channel-pane.png")));
}

// The main window's messages without their text fail, each logged under its handler's name, and show
// nothing.
TEST_F(InstrumentWindows, TheMainWindowLogsAFailedMessageUnderItsHandler) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    Pump(20);
    ExpectEachEmptyMessageLoggedUnderItsHandler(form.Handle(),
                                                {{foundation::MsgDeviceErrors, "TfMainForm.WMDisplayDevErr"},
                                                 {foundation::MsgShowError, "DisplayErrMsg"}},
                                                [&] { Pump(50); });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// "Load flash..." (debug mode) hands the chosen file to the connected instrument: a missing file fails with
// a box, an existing one is loaded and the Connect button's action follows (the board restarts).
TEST_F(InstrumentWindows, LoadFlashLoadsTheChosenFileIntoTheConnectedInstrument) {
    Start({"debug"});
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    if (HasFatalFailure()) return;
    experiments::TBrowser* browser = form.Browser();
    ClickNode(*browser, ENode::Device);
    auto* pane = browser->DeviceSelPane();
    UserOpenSection(pane->DeviceBar());
    auto* button = Find<QPushButton>(pane, "btnLoadFlash");
    ASSERT_FALSE(button->isHidden());
    ASSERT_TRUE(button->isEnabled());
    experiments::TExperiment* e = browser->GetCurExperiment();
    {
        TOneFileChooser answer(Tmp.Root() + "missing.flash");
        UserClick(button);
    }
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Load flash failed ....");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
    EXPECT_TRUE(e->DeviceComm().IsConnected());
    Boxes.Clear();

    const std::string firmware = Tmp.Root() + "board.flash";
    std::ofstream(firmware, std::ios::binary) << "firmware";
    {
        TOneFileChooser answer(firmware);
        UserClick(button);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FALSE(e->DeviceComm().IsConnected());
    EXPECT_EQ(Find<QPushButton>(pane, "btnConnect")->text(), QStringLiteral("Connect"));
}

// "Select All" and "Unselect All" of the channel list's pop-up menu reach the experiment's channels.
TEST_F(InstrumentWindows, TheChannelMenuAppliesSelectAllAndUnselectAll) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1});
    if (HasFatalFailure()) return;
    experiments::TBrowser* browser = form.Browser();
    experiments::TExperiment* e = browser->GetCurExperiment();
    std::vector<int32_t> plugged;
    e->DeviceComm().GetChannelPlugged(plugged);
    auto* pane = browser->DeviceSelPane();
    auto* list = Find<QListWidget>(pane, "lstChannels");
    ChooseFromListMenu(list, Find<QAction>(pane, "mniSelectAll"));
    std::vector<int32_t> selected;
    int32_t master = -1;
    e->DeviceComm().Selection().GetChannels(selected, master);
    EXPECT_EQ(selected, plugged);
    ChooseFromListMenu(list, Find<QAction>(pane, "mniUnselectAll"));
    e->DeviceComm().Selection().GetChannels(selected, master);
    EXPECT_TRUE(selected.empty());
}

// Removing a channel from the experiment tree: the master channel of the selection cannot go ("Cannot
// delete channel !"), any other channel leaves the selection and the tree.
TEST_F(InstrumentWindows, TheMasterChannelCannotBeRemovedFromTheTree) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1, 2});
    if (HasFatalFailure()) return;
    experiments::TBrowser* browser = form.Browser();
    UserPick(Find<QComboBox>(browser->DeviceSelPane(), "cmbMaster"), QStringLiteral("1"));
    instruments::TChannelsSelection& selection = browser->GetCurExperiment()->DeviceComm().Selection();
    ASSERT_EQ(selection.MasterChannel(), 1);
    QTreeWidgetItem* device = browser->CurSelection().DeviceNode;
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->childCount(), 2);
    auto* remove = Find<QToolButton>(&form, "btnRemove");

    Boxes.Clear();
    UserClickTreeItem(browser->Tree(), device->child(0)); // channel 1, the master
    UserClick(remove);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot delete channel !"});
    EXPECT_EQ(selection.Channels(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(device->childCount(), 2);

    Boxes.Clear();
    UserClickTreeItem(browser->Tree(), device->child(1)); // channel 2
    UserClick(remove);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(selection.Channels(), (std::vector<int32_t>{1}));
    EXPECT_EQ(selection.MasterChannel(), 1);
    EXPECT_EQ(device->childCount(), 1);
}

// The recording options and the channel mode of a series-4 instrument reach the experiment's settings
// as they are chosen, and are shown again when the tree comes back to the device.
TEST_F(InstrumentWindows, TheRecordingOptionsAndTheChannelModeReachTheExperimentsSettings) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    instruments::TfDeviceSelectionForm* pane = browser->DeviceSelPane();
    ASSERT_TRUE(pane->RecordBar()->Header()->isEnabled());
    const datafiles::TExperimentSettings& settings = browser->GetCurExperiment()->Settings();
    using R = datafiles::TRecordOptions;
    using A = datafiles::TAdvancedParams;

    UserOpenSection(pane->RecordBar());
    auto* ain2 = Find<QCheckBox>(pane, "ckbAin2");
    auto* external = Find<QCheckBox>(pane, "ckbExtControl");
    ASSERT_FALSE(ain2->isChecked());
    UserClick(external);
    EXPECT_TRUE(ain2->isChecked()) << "external control records analog input 2";
    EXPECT_EQ(settings.RecordOptions.U8(R::oRecExtCtrl), 1);
    EXPECT_EQ(settings.RecordOptions.U8(R::oRecAin2), 1);
    UserClick(external);
    EXPECT_TRUE(ain2->isChecked()) << "clearing external control leaves analog input 2";
    EXPECT_EQ(settings.RecordOptions.U8(R::oRecExtCtrl), 0);
    EXPECT_EQ(settings.RecordOptions.U8(R::oRecAin2), 1);
    UserClick(Find<QCheckBox>(pane, "ckbCharge"));
    EXPECT_EQ(settings.RecordOptions.U8(R::oRecCharge), 1);

    auto* mode = Find<QComboBox>(pane, "cmbChMode");
    ASSERT_TRUE(mode->isEnabled());
    UserPick(mode, QStringLiteral("Floating"));
    EXPECT_EQ(settings.AdvParams.U8(A::oGroundSet), 1);
    EXPECT_EQ(settings.AdvParams.U8(A::oGround), 1);

    // Away from the device node and back: the lists and ticks show what the settings hold.
    ClickNode(*browser, ENode::Experiment);
    ClickNode(*browser, ENode::Device);
    EXPECT_EQ(mode->currentText(), QStringLiteral("Floating"));
    EXPECT_TRUE(ain2->isChecked());
    EXPECT_FALSE(external->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(pane, "ckbCharge")->isChecked());

    UserPick(mode, QStringLiteral("Grounded"));
    EXPECT_EQ(settings.AdvParams.U8(A::oGroundSet), 0);
    EXPECT_EQ(settings.AdvParams.U8(A::oGround), 0);
}

// "Apply Configuration" with an electrode connection the channels do not allow (the +/-48 V control without
// its booster) writes nothing and says so; the current values keep showing the connection the instrument
// has. An allowed one is written to every selected channel and shown.
TEST_F(InstrumentWindows, ApplyingAConfigurationTheChannelsRefuseSaysSoAndChangesNothing) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    instruments::TfDeviceSelectionForm* pane = form.Browser()->DeviceSelPane();
    instruments::TDeviceComm& comm = form.Browser()->GetCurExperiment()->DeviceComm();
    const auto connections = [&] {
        std::vector<int32_t> codes;
        for (int32_t ch : {1, 2}) {
            THardwareConf conf{};
            EXPECT_TRUE(comm.ReadHardwareConf(ch, conf, false));
            codes.push_back(conf.ElectConn);
        }
        return codes;
    };
    ASSERT_TRUE(WaitFor([&] { return Text(&form, "lblConnection") == QStringLiteral("Standard"); }));
    auto* apply = Find<QPushButton>(pane, "btnApply");
    ASSERT_TRUE(apply->isEnabled());

    UserPick(Find<QComboBox>(pane, "cmbElectConn"), QStringLiteral("+/-48V Control"));
    UserClick(apply);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{
                                 "Selected hardware configuration not allowed for all selected channels !"});
    Boxes.Clear();
    EXPECT_EQ(connections(), (std::vector<int32_t>{0, 0}));
    Pump(100);
    EXPECT_EQ(Text(&form, "lblConnection").toStdString(), "Standard");

    UserPick(Find<QComboBox>(pane, "cmbElectConn"), QStringLiteral("CE to Ground"));
    UserClick(apply);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(connections(), (std::vector<int32_t>{1, 1}));
    EXPECT_TRUE(WaitFor([&] { return Text(&form, "lblConnection") == QStringLiteral("CE to ground"); }))
        << Text(&form, "lblConnection").toStdString();
}

// At start-up the program connects again to the network instrument the options file names, found by
// the discovery of the instrument pane.
TEST_F(InstrumentWindows, TheStoredNetworkInstrumentIsConnectedAgainAtStartUp) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.1", 5, 4), 0);
    Start();
    foundation::TIniOptions* options = foundation::GetIniOptions();
    ASSERT_NE(options, nullptr);
    options->AutoReconnect = true;
    options->Device = 5;
    options->CommType = 1;
    options->IPAddress = "127.0.0.1";
    experiments::TfMainForm& form = Program->MainForm();
    form.resize(1280, 800);
    form.show();
    form.TimerSplashScreenTimer();
    experiments::TExperiment* e = form.Browser()->GetCurExperiment();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(WaitFor([&] { return e->DeviceComm().IsConnected(); }))
        << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(e->DeviceComm().GetAddress(), "127.0.0.1");
    EXPECT_EQ(e->DeviceComm().GetDeviceCode(), 5);
    EXPECT_EQ(Find<QPushButton>(form.Browser()->DeviceSelPane(), "btnConnect")->text(),
              QStringLiteral("Disconnect"));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
