// The main window, its experiment browser and its technique pane, offscreen, driven by objectName;
// the end-to-end run on the simulated instrument with a fast clock.
#include <QAbstractButton>
#include "MainWindowDriver.h"
#include "experiments/Services.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "ExperimentFixture.h"
#include "datafiles/DataModule.h"
#include "experiments/DataFileNaming.h"
#include "experiments/MainFormLogic.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "foundation/LuTechID.h"
#include "foundation/LuUtils.h"
#include <set>
#include "foundation/OptionsFile.h"
#include "instruments/Ondlib_func.h"
#include "platform/Folders.h"

namespace lu::experiments::test {
namespace {

using lu::test::TOneSaveAnswer;

template <class T> T* Find(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A browser in a plain window, as the main window builds it.
class BrowserTest : public ExperimentTest {
protected:
    void SetUp() override {
        ExperimentTest::SetUp();
        foundation::AppClosing = false;
        editors::InitialiseTechniqueForms();
        Window.resize(1000, 700);
        Tree = new QTreeWidget(&Window);
        Run = new QPushButton(&Window);
        Stop = new QPushButton(&Window);
        Host = new QWidget(&Window);
        Browser = std::make_unique<TBrowser>(Tree, Stop, Run, Host);
    }
    void TearDown() override {
        Browser.reset();
        ExperimentTest::TearDown();
    }
    std::vector<int32_t> Ids() { return TechIDs(*Browser->GetCurExperiment()); }
    QWidget Window;
    QTreeWidget* Tree = nullptr;
    QPushButton* Run = nullptr;
    QPushButton* Stop = nullptr;
    QWidget* Host = nullptr;
    std::unique_ptr<TBrowser> Browser;
};

TEST(TechniqueRules, WithoutInstrumentEverySupportedCodeIsAllowedAndModel8KeepsSix) {
    lu::test::TTempProgramFolder folder;
    foundation::InitialiseTechIDTable();
    TTechniqueAllowContext none;
    none.HasExperiment = true;
    TTechniqueAllowContext model8 = none;
    model8.HasConnection = true;
    model8.Model = 8;
    model8.Boards = 2;
    model8.HasMUX = model8.HasEISChannels = true;
    const std::set<int32_t> kept = {54, 55, 56, 58, 59, 68};
    int count = 0;
    for (const TTechniqueTreeEntry& e : TechniqueTreeEntries()) {
        std::string reason;
        EXPECT_TRUE(IsTechniqueAllowed(none, e.TechID, reason)) << e.ExpCode << " " << reason;
        EXPECT_EQ(IsTechniqueAllowed(model8, e.TechID, reason), kept.count(e.ExpCode) == 1)
            << e.ExpCode << reason;
        EXPECT_NE(e.ExpCode, 109);
        EXPECT_NE(e.ExpCode, 133);
        ++count;
    }
    EXPECT_GT(count, 10);
    std::string reason;
    TTechniqueAllowContext mux = none;
    mux.HasConnection = true;
    mux.Model = 5;
    EXPECT_FALSE(IsTechniqueAllowed(mux, kMuxTechID, reason));
    EXPECT_EQ(reason, "No multiplexer connected !");
}

// LOOP is the last row of the technique-id table and has no category: the tree lists it, enabled, by
// itself at the bottom of the top level (no node without a caption), and the copy lent to other
// windows keeps it.
TEST_F(ExperimentTest, LoopStandsAloneAtTheBottomOfTheTechniqueTree) {
    const auto& table = foundation::TechIDTable();
    std::string shortName, category = "x", longName = "x", variant;
    uint16_t code = 0;
    int32_t techID = 0, image = 0;
    ASSERT_TRUE(table.Get(table.GetCount() - 1, shortName, category, longName, code, techID, image, variant));
    EXPECT_EQ(shortName, "LOOP");
    EXPECT_EQ(techID, 150);
    EXPECT_EQ(code, 68);
    EXPECT_EQ(category, "");
    EXPECT_EQ(longName, "");

    TfTechniqueSelection pane(nullptr);
    QTreeWidget* tree = pane.Tree();
    ASSERT_GT(tree->topLevelItemCount(), 1);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QString text = tree->topLevelItem(i)->text(0);
        EXPECT_FALSE(text.isEmpty()) << i;
        EXPECT_NE(text.compare(QStringLiteral("<none>"), Qt::CaseInsensitive), 0);
    }
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    QTreeWidgetItem* loop = pane.FindTechnique(150);
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop, last);
    EXPECT_EQ(loop->childCount(), 0);
    EXPECT_EQ(loop->text(0), QStringLiteral("LOOP - Loop"));
    EXPECT_TRUE(TfTechniqueSelection::IsNodeEnabled(loop));

    QTreeWidget copy;
    TfTechniqueSelection_GetTechList(&copy);
    ASSERT_EQ(copy.topLevelItemCount(), tree->topLevelItemCount());
    QTreeWidgetItem* copied = copy.topLevelItem(copy.topLevelItemCount() - 1);
    EXPECT_EQ(copied->text(0), QStringLiteral("LOOP - Loop"));
    EXPECT_EQ(copied->childCount(), 0);
}

TEST(TechniqueRules, UpdateIsRefusedForTheSequenceAndFastTechniques) {
    for (int code : {94, 109, 124, 129, 130, 131, 133})
        EXPECT_FALSE(IsUpdateAllowedForExpCode(code)) << code;
    for (int code : {54, 55, 56, 68})
        EXPECT_TRUE(IsUpdateAllowedForExpCode(code)) << code;
}

// Each technique shown used to leave the holder of the previous form behind, parentless and never
// freed: the frame keeps one holder, whatever it shows.
TEST_F(BrowserTest, TheTechniqueFrameKeepsOneFormHolder) {
    TExperiment e;
    ASSERT_TRUE(e.AddTechnique(100));
    ASSERT_TRUE(e.AddTechnique(101));
    ASSERT_TRUE(e.AddTechnique(150));
    const auto holders = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("DockHolder")) ++n;
        return n;
    };
    const int before = holders();
    {
        TTechFrame frame;
        for (int round = 0; round < 3; ++round)
            for (int32_t k = 0; k < e.Techniques().Count(); ++k) {
                frame.DisplayTechnique(&e, e.Techniques().GetItem(k), false);
                ASSERT_NE(frame.Form(), nullptr);
                EXPECT_EQ(holders(), before + 1);
            }
        frame.DisplayTechnique(&e, nullptr, false);
        frame.DisplayTechnique(&e, e.Techniques().GetItem(0), true);
        EXPECT_EQ(holders(), before + 1);
    }
    EXPECT_EQ(holders(), before);
}

TEST(MainWindowRules, StartSizeFollowsTheScreen) {
    EXPECT_TRUE(StartsMaximised(1024, 768));
    EXPECT_FALSE(StartsMaximised(1280, 1024));
    EXPECT_TRUE(StartsMaximised(1280, 800));
}

TEST(MainWindowRules, TheCommandLineNamesTheDataFilesToOpen) {
    lu::test::TTempProgramFolder folder;
    const std::string a = folder.Root() + "a.kxr", b = folder.Root() + "b.kxr";
    folder.WriteFile("a.kxr", "x");
    folder.WriteFile("b.kxr", "x");
    const std::string missing = folder.Root() + "none.kxr";
    struct TCase {
        std::vector<std::string> Arguments;
        std::vector<std::string> Files;
    };
    const TCase cases[] = {
        {{}, {}},
        {{a}, {a}}, // the only argument is the first file
        {{a, "DEBUG", missing, b}, {a, b}},
        {{"DEBUG", b}, {b}},
        {{"127.0.0.1", a}, {}}, // an instrument address first: no file
        {{folder.Root()}, {}},  // a folder is no data file
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CommandLineDataFiles(c.Arguments), c.Files) << ::testing::PrintToString(c.Arguments);
}

TEST_F(BrowserTest, RemovingTheOnlyExperimentLeavesNoneAndTheNextOneClearsIt) {
    ASSERT_TRUE(Browser->AddExperiment());
    ASSERT_TRUE(Browser->AddTechnique(100, "", -1, false));
    Browser->ForceSelection(4);
    EXPECT_EQ(Browser->TechSelPane()->BoundExperiment(), Browser->GetCurExperiment());
    Browser->ForceSelection(1);
    Boxes->Answer({platform::IDYES});
    ASSERT_TRUE(Browser->RemoveTechnique());
    ASSERT_EQ(Tree->topLevelItemCount(), 1);
    EXPECT_EQ(Tree->topLevelItem(0)->text(0), QStringLiteral("<none>"));
    EXPECT_TRUE(Browser->IsTreeViewEmpty());
    // The pane no longer points at the freed experiment.
    EXPECT_EQ(Browser->TechSelPane()->BoundExperiment(), nullptr);
    ASSERT_TRUE(Browser->AddExperiment());
    EXPECT_EQ(Tree->topLevelItemCount(), 1);
    EXPECT_NE(Tree->topLevelItem(0)->text(0), QStringLiteral("<none>"));
}

TEST(TechniqueRules, MuxOpensAndMuxLoopClosesTheList) {
    using I = TTechniqueInsertion;
    // Without a sequence in the experiment: the others at the end, MUX Loop after them, MUX in front.
    EXPECT_EQ(PlanTechniqueInsertions(false, 1, {100, kMuxTechID, 102}),
              (std::vector<I>{{100, -1}, {102, -1}, {kMuxLoopTechID, -1}, {kMuxTechID, 0}}));
    // With one: each just before the closing MUX Loop (here at index 3 of 4).
    EXPECT_EQ(PlanTechniqueInsertions(true, 4, {100, 101}), (std::vector<I>{{100, 3}, {101, 4}}));
    EXPECT_EQ(PlanTechniqueInsertions(true, 4, {kMuxTechID, 100}),
              (std::vector<I>{{kMuxTechID, -1}, {100, -1}, {kMuxLoopTechID, -1}}));
    EXPECT_EQ(PlanTechniqueInsertions(false, 0, {100, 101}), (std::vector<I>{{100, -1}, {101, -1}}));
}

TEST_F(BrowserTest, TechniquesGoWhereThePlanSaysAndTheTreeFollows) {
    ASSERT_TRUE(Browser->AddExperiment());
    ASSERT_TRUE(Browser->AddTechniques({}, {100, 102}));
    ASSERT_TRUE(Browser->AddTechnique(101, "", 1, false));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{100, 101, 102}));
    TBrowserSelection s;
    std::string reason;
    ASSERT_TRUE(Browser->GetCurSelection(s, reason)) << reason;
    ASSERT_EQ(s.TechsNode->childCount(), 3);
    EXPECT_EQ(s.TechsNode->child(1)->text(0).toStdString(), foundation::TechIDTable().GetName(101));
}

TEST_F(BrowserTest, TheSameRawFileChosenTwiceIsAddedOnce) {
    ASSERT_TRUE(Browser->AddExperiment());
    std::vector<std::string> files;
    std::vector<int32_t> ids;
    TfTechniqueSelection pane([&](const std::vector<std::string>& f, const std::vector<int32_t>& i) {
        files = f;
        ids = i;
        return true;
    });
    const std::string missing = Tmp.Root() + "none.kxr";
    pane.ChooseFiles = [&] { return std::vector<std::string>{missing, missing}; };
    pane.AddFromFiles();
    EXPECT_TRUE(files.empty()); // an unreadable file is refused with its reason
    EXPECT_EQ(Boxes->Texts().size(), 1u);
}

class SimulatedBrowserTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        BindSimulator();
    }
    void TearDown() override {
        Browser.reset();
        FinaliseExperimentList();
        ExperimentsServices().CommThreadMaker.Bind(nullptr);
        BrowserTest::TearDown();
    }
};

TEST_F(SimulatedBrowserTest, ASettingsFileAsksTheImportQuestionForItsFirstDataFileOnly) {
    // Two raw files recorded with cell characteristics the browser's experiment does not have.
    auto source = Connected("127.0.0.1", {1});
    ASSERT_TRUE(source->AddTechnique(100));
    ASSERT_TRUE(source->AddTechnique(101));
    auto cell = source->GetCellChar();
    cell.SetStr(datafiles::TCellCharacteristics::oComments, 255, "recorded cell");
    source->SetCellChar(cell);
    std::filesystem::create_directories(Tmp.Root() + "src");
    source->SetDataFilePath(Tmp.Root() + "src/run.kxr");
    std::string reason;
    ASSERT_TRUE(source->UpdateSaveFiles(true, reason)) << reason;
    const auto files = source->GetFilesName();
    ASSERT_EQ(files.size(), 2u);
    // A settings file: a loop, then the two data files.
    const std::string kxs = Tmp.Root() + "src/run2.kxs";
    {
        std::ofstream out(kxs, std::ios::binary);
        out << "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\nTECHNIQUE0=150\r\nTECHNIQUE1=" << files[0]
            << "\r\nTECHNIQUE2=" << files[1] << "\r\n";
    }
    ASSERT_TRUE(Browser->AddExperiment());
    Boxes->Clear();
    Browser->LoadSettingsFromFile(kxs);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{150, 100, 101}));
    std::vector<std::string> questions;
    for (const auto& text : Boxes->Texts())
        if (text.rfind("Import Cell Characteristics", 0) == 0) questions.push_back(text);
    ASSERT_EQ(questions.size(), 1u) << ::testing::PrintToString(Boxes->Texts());
    EXPECT_EQ(questions[0], "Import Cell Characteristics and Hardware configuration defined in file " +
                                std::filesystem::path(files[0]).filename().string() + " ?");
}

TEST_F(SimulatedBrowserTest, OnePluggedChannelIsSelectedAsMasterAtOnce) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.5", 5, 1), 0);
    ASSERT_TRUE(Browser->AddExperiment());
    Browser->ForceSelection(2);
    ASSERT_TRUE(Browser->SelectDevice(Network("127.0.0.5"))) << ::testing::PrintToString(Boxes->Texts());
    const auto& selection = Browser->GetCurExperiment()->DeviceComm().Selection();
    ASSERT_EQ(selection.GetCount(), 1);
    EXPECT_EQ(selection.MasterChannel(), 1);
    TBrowserSelection s;
    std::string reason;
    ASSERT_TRUE(Browser->GetCurSelection(s, reason));
    EXPECT_EQ(s.DeviceNode->childCount(), 1);
}

// Every technique the factory makes is offered by the technique list and added from it (the multiplexer
// only with a multiplexer connected, CV linear and the fast forms only on the instruments that have them).
TEST_F(SimulatedBrowserTest, TheTechniqueListAddsEveryFamilyOfTechniques) {
    ASSERT_TRUE(Browser->AddExperiment());
    Browser->ForceSelection(2);
    ASSERT_TRUE(Browser->SelectDevice(Network("127.0.0.1"))) << ::testing::PrintToString(Boxes->Texts());
    ASSERT_TRUE(Browser->SelectChannels({1, 2, 3}, 1));
    Browser->ForceSelection(4);
    ASSERT_TRUE(Browser->RemoveTechniques());
    std::vector<int32_t> added;
    for (const int32_t id :
         {104, 107, 113, 114, 109, 119, 115, 117, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138,
          139, 141, 142, 152, 151, 153, 155, 156, 157, 158, 159, 161, 163, 165, 167, 169, 170, 171, 173}) {
        QTreeWidgetItem* node = Browser->TechSelPane()->FindTechnique(id);
        ASSERT_NE(node, nullptr) << id;
        ASSERT_TRUE(TfTechniqueSelection::IsNodeEnabled(node)) << id << " " << node->toolTip(0).toStdString();
        Browser->TechSelPane()->Tree()->clearSelection();
        node->setSelected(true);
        Browser->TechSelPane()->AddFromTechID();
        added.push_back(id);
    }
    EXPECT_EQ(TechIDs(*Browser->GetCurExperiment()), added);
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
}

TEST_F(SimulatedBrowserTest, RunStaysDisabledOnAVirtualInstrument) {
    ASSERT_TRUE(Browser->AddExperiment());
    ASSERT_TRUE(Browser->AddTechnique(100, "", -1, false));
    Browser->ForceSelection(2);
    instruments::TDeviceAddress a;
    a.Kind = 3;
    a.VirtualNumber = 5;
    ASSERT_TRUE(Browser->SelectDevice(a)) << ::testing::PrintToString(Boxes->Texts());
    ASSERT_TRUE(Browser->SelectChannels({1}, 1));
    EXPECT_FALSE(Run->isEnabled());
}

// The main window of the program on the simulated instruments, at a clock speed.
class MainWindowRun : public SimulatedBrowserTest {
protected:
    void TearDown() override {
        Form.reset(); // before the library goes
        SimulatedBrowserTest::TearDown();
    }

    void Open(double clockSpeed) {
        Browser.reset();
        FinaliseExperimentList();
        ASSERT_EQ(SimCtl().SetClockSpeed(clockSpeed), 0);
        foundation::GetIniOptions()->AutoReconnect = false;
        // The program's own oem folder holds the built control library: linked, not copied, so that the
        // window drives the very library whose clock the test sets.
        std::filesystem::remove(Tmp.ProgramFolder() + "oem/libOndlib.so");
        std::filesystem::create_symlink(BuildOemFolder() + "libOndlib.so",
                                        Tmp.ProgramFolder() + "oem/libOndlib.so");
        std::filesystem::remove(Tmp.ProgramFolder() + "oem/libvrfind.so");
        std::filesystem::create_symlink(BuildOemFolder() + "libvrfind.so",
                                        Tmp.ProgramFolder() + "oem/libvrfind.so");
        Form = std::make_unique<TfMainForm>();
        ASSERT_TRUE(Form->InstrumentsAvailable());
        Form->show();
        Form->TimerSplashScreenTimer();
        EXPECT_TRUE(Form->StartupDone());
        Main = Form->Browser();
        ASSERT_NE(Main, nullptr);
        RunButton = Find<QPushButton>(Form.get(), "sbtnRun");
    }

    // The simulated instrument at 127.0.0.1, channel 1.
    void ConnectChannelOne() {
        auto* pane = Main->DeviceSelPane();
        Main->ForceSelection(2);
        // Connected already: the button disconnects first.
        if (Find<QPushButton>(pane, "btnConnect")->text() == QStringLiteral("Disconnect"))
            Find<QPushButton>(pane, "btnConnect")->click();
        Find<QRadioButton>(pane, "rbCustomIP")->setChecked(true);
        Find<QLineEdit>(pane, "edtIPAddress")->setText(QStringLiteral("127.0.0.1"));
        Find<QPushButton>(pane, "btnConnect")->click();
        ASSERT_TRUE(Main->GetCurExperiment()->DeviceComm().IsConnected())
            << ::testing::PrintToString(Boxes->Texts());
        auto* channels = Find<QListWidget>(pane, "lstChannels");
        ASSERT_GT(channels->count(), 0);
        channels->item(0)->setCheckState(Qt::Checked);
    }

    // Adds a technique with its defaults from the technique tree.
    void AddFromTree(int32_t techId) {
        Main->ForceSelection(4);
        auto* tree = Main->TechSelPane()->Tree();
        QTreeWidgetItem* node = Main->TechSelPane()->FindTechnique(techId);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(TfTechniqueSelection::IsNodeEnabled(node)) << node->toolTip(0).toStdString();
        tree->clearSelection();
        node->setSelected(true);
        Main->TechSelPane()->AddFromTechID();
    }

    // Runs into dataFile until the experiment stops by itself (at most 120 s); the milliseconds it took.
    qint64 RunToEnd(const std::string& dataFile) {
        Main->ForceSelection(5);
        EXPECT_TRUE(RunButton->isEnabled());
        std::filesystem::create_directories(std::filesystem::path(dataFile).parent_path());
        TOneSaveAnswer save(dataFile);
        RunButton->click();
        TExperiment* e = Main->GetCurExperiment();
        EXPECT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes->Texts());
        QElapsedTimer clock;
        clock.start();
        while (e->IsRunning() && clock.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        EXPECT_FALSE(e->IsRunning());
        return clock.elapsed();
    }

    std::unique_ptr<TfMainForm> Form;
    TBrowser* Main = nullptr;
    QPushButton* RunButton = nullptr;
};

// The whole road through the main window: instrument at 127.0.0.1, a channel, a CV with its defaults,
// Run to the end on a fast clock; the raw file holds the run. The screenshot stays in the build folder.
TEST_F(MainWindowRun, ACyclicVoltammetryRunsToItsEnd) {
    Open(2000.0);
    // The virtual kind: Run stays disabled.
    auto* pane = Main->DeviceSelPane();
    Find<QRadioButton>(pane, "rbOffline")->setChecked(true);
    Find<QPushButton>(pane, "btnConnect")->click();
    ASSERT_TRUE(Main->GetCurExperiment()->DeviceComm().IsVirtual());
    Main->SelectChannels({1}, 1);
    EXPECT_FALSE(RunButton->isEnabled());
    ConnectChannelOne();
    // The OCV of a new experiment makes way for a CV with its defaults.
    Main->ForceSelection(4);
    ASSERT_TRUE(Main->RemoveTechniques());
    AddFromTree(103);
    ASSERT_EQ(TechIDs(*Main->GetCurExperiment()), std::vector<int32_t>{103});
    RunToEnd(Tmp.Root() + "data/cv.kxr");
    TExperiment* e = Main->GetCurExperiment();
    const auto files = e->GetFilesName();
    ASSERT_FALSE(files.empty());
    std::error_code error;
    ASSERT_TRUE(std::filesystem::exists(files.front(), error)) << files.front();
    EXPECT_GT(std::filesystem::file_size(files.front(), error), 1000u);
    Form->resize(1280, 800);
    const char* bin = std::getenv("LU_BIN_DIR");
    const std::string shot = std::string(bin && *bin ? bin : ".") + "/../main-window.png";
    Form->grab().save(QString::fromStdString(shot));
    e->CloseConnection();
}

// The default OCV and a CA with its defaults, run from the main window on the real-time clock: the run
// ends by itself when its last step does (1.5 s), and the CA file ends there.
TEST_F(MainWindowRun, ADefaultOcvThenCaAtRealSpeedEndsOnItsOwn) {
    Open(1.0);
    ConnectChannelOne();
    AddFromTree(101);
    ASSERT_EQ(TechIDs(*Main->GetCurExperiment()), (std::vector<int32_t>{100, 101}));
    // The run that never ended stayed "running" for minutes; the margin over the 1.5 s of the steps allows
    // for a busy machine (on an idle one it ends within the second).
    EXPECT_LT(RunToEnd(Tmp.Root() + "data/ocv-ca.kxr"), 1500 + 8000);
    TExperiment* e = Main->GetCurExperiment();
    const auto files = e->GetFilesName();
    ASSERT_EQ(files.size(), 2u);
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    ASSERT_TRUE(datafiles::OpenFileData(files[1], header, rec)) << files[1];
    int timePos = 0;
    ASSERT_TRUE(datafiles::FindVarPosition(header, 4, timePos));
    double last = 0;
    ASSERT_GT(header.NbPoints, 0);
    datafiles::GetPointValue(header.NbPoints - 1, timePos, header, rec, last);
    datafiles::ClearFileRecord(header, rec);
    EXPECT_NEAR(last, 1.5, 0.001);
    e->CloseConnection();
}

} // namespace
} // namespace lu::experiments::test
