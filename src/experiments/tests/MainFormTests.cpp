// The main window, its experiment browser and its technique pane, offscreen, driven by objectName;
// the end-to-end run on the simulated instrument with a fast clock.
#include <QAbstractButton>
#include "experiments/Services.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "ExperimentFixture.h"
#include "experiments/DataFileNaming.h"
#include "experiments/MainFormLogic.h"
#include "experiments/ui/ExperimentBrowser.h"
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

class TOneSaveAnswer : public ISaveFileChooser {
public:
    explicit TOneSaveAnswer(std::string path) : Path(std::move(path)) { ExperimentsServices().SaveFileChooser.Bind(this); }
    ~TOneSaveAnswer() override { ExperimentsServices().SaveFileChooser.Bind(nullptr); }
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest&) override { return Path; }
    std::string Path;
};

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
        EXPECT_EQ(IsTechniqueAllowed(model8, e.TechID, reason), kept.count(e.ExpCode) == 1) << e.ExpCode << reason;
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

TEST(TechniqueRules, UpdateIsRefusedForTheSequenceAndFastTechniques) {
    for (int code : {94, 109, 124, 129, 130, 131, 133}) EXPECT_FALSE(IsUpdateAllowedForExpCode(code)) << code;
    for (int code : {54, 55, 56, 68}) EXPECT_TRUE(IsUpdateAllowedForExpCode(code)) << code;
}

TEST(MainWindowRules, StartSizeFollowsTheScreen) {
    EXPECT_TRUE(StartsMaximised(1024, 768));
    EXPECT_FALSE(StartsMaximised(1280, 1024));
    EXPECT_TRUE(StartsMaximised(1280, 800));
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

// The whole road through the main window: instrument at 127.0.0.1, a channel, a CV with its defaults,
// Run to the end on a fast clock; the raw file holds the run. The screenshot stays in the build folder.
TEST_F(SimulatedBrowserTest, MainWindowRunsACyclicVoltammetryToItsEnd) {
    Browser.reset();
    FinaliseExperimentList();
    ASSERT_EQ(SimCtl().SetClockSpeed(2000.0), 0);
    foundation::GetIniOptions()->AutoReconnect = false;
    // The program's own oem folder holds the built control library: linked, not copied, so that the
    // window drives the very library whose clock the test runs fast.
    std::filesystem::remove(Tmp.ProgramFolder() + "oem/libOndlib.so");
    std::filesystem::create_symlink(BuildOemFolder() + "libOndlib.so", Tmp.ProgramFolder() + "oem/libOndlib.so");
    TfMainForm form;
    ASSERT_TRUE(form.InstrumentsAvailable());
    form.show();
    form.TimerSplashScreenTimer();
    EXPECT_TRUE(form.StartupDone());
    TBrowser* browser = form.Browser();
    ASSERT_NE(browser, nullptr);
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    // The virtual kind: Run stays disabled.
    auto* pane = browser->DeviceSelPane();
    Find<QComboBox>(pane, "cmbConnection")->setCurrentIndex(1);
    Find<QPushButton>(pane, "btnConnect")->click();
    ASSERT_TRUE(browser->GetCurExperiment()->DeviceComm().IsVirtual());
    browser->SelectChannels({1}, 1);
    EXPECT_FALSE(run->isEnabled());
    // The simulated instrument at 127.0.0.1, channel 1.
    browser->ForceSelection(2);
    Find<QComboBox>(pane, "cmbConnection")->setCurrentIndex(0);
    Find<QLineEdit>(pane, "edtIPAddress")->setText(QStringLiteral("127.0.0.1"));
    Find<QPushButton>(pane, "btnConnect")->click();
    ASSERT_TRUE(browser->GetCurExperiment()->DeviceComm().IsConnected()) << ::testing::PrintToString(Boxes->Texts());
    auto* channels = Find<QListWidget>(pane, "lstChannels");
    ASSERT_GT(channels->count(), 0);
    channels->item(0)->setCheckState(Qt::Checked);
    Find<QPushButton>(pane, "btnOkChannel")->click();
    // The OCV of a new experiment makes way for a CV with its defaults.
    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    auto* tree = browser->TechSelPane()->Tree();
    QTreeWidgetItem* cv = browser->TechSelPane()->FindTechnique(103);
    ASSERT_NE(cv, nullptr);
    ASSERT_TRUE(TfTechniqueSelection::IsNodeEnabled(cv)) << cv->toolTip(0).toStdString();
    tree->clearSelection();
    cv->setSelected(true);
    browser->TechSelPane()->AddFromTechID();
    ASSERT_EQ(TechIDs(*browser->GetCurExperiment()), std::vector<int32_t>{103});
    browser->ForceSelection(5);
    ASSERT_TRUE(run->isEnabled());
    const std::string dataFile = Tmp.Root() + "data/cv.kxr";
    std::filesystem::create_directories(Tmp.Root() + "data");
    TOneSaveAnswer save(dataFile);
    run->click();
    TExperiment* e = browser->GetCurExperiment();
    ASSERT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes->Texts());
    QElapsedTimer clock;
    clock.start();
    while (e->IsRunning() && clock.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    EXPECT_FALSE(e->IsRunning());
    const auto files = e->GetFilesName();
    ASSERT_FALSE(files.empty());
    std::error_code error;
    ASSERT_TRUE(std::filesystem::exists(files.front(), error)) << files.front();
    EXPECT_GT(std::filesystem::file_size(files.front(), error), 1000u);
    form.resize(1280, 800);
    const char* bin = std::getenv("LU_BIN_DIR");
    const std::string shot = std::string(bin && *bin ? bin : ".") + "/../main-window.png";
    form.grab().save(QString::fromStdString(shot));
    e->CloseConnection();
}

} // namespace
} // namespace lu::experiments::test
