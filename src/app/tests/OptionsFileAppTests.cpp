// The options file through the assembled program: the sections each subsystem keeps, read when the
// main window is built and written when closing is accepted, come back byte for byte.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTabWidget>
#include <climits>
#include <filesystem>
#include <fstream>

#include "experiments/ui/AboutForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/OptionsForm.h"
#include "foundation/LuFolders.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"

namespace lu::app::test {
namespace {

class OptionsFileApp : public AppTest {
protected:
    // Starts the program on the options file there is, and closes it as a user does.
    std::string RunAndClose() {
        StartAgain();
        Program->MainForm().close();
        return Tmp.ReadFile("bin/OndrixLuvenor.ini");
    }
    // The program made afresh (the one before, if any, is gone) and its main window shown.
    void StartAgain() {
        StartAfresh();
        ShowMainWindow();
    }
    static void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    // The part of the file that the sections write (the connection and splitter sections before it
    // follow the window).
    static std::string Sections(const std::string& text) {
        return text.substr(text.find("[External Device]"));
    }
};

// Notes whether an about window in splash mode was shown, and whether the hourglass showed then.
class TSplashWatch final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* about = dynamic_cast<experiments::TfLuAbout*>(watched); about && about->IsSplash()) {
                Shown = true;
                Hourglass = QApplication::overrideCursor() &&
                            QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            }
        return false;
    }
    bool Shown = false;
    bool Hourglass = false;
};

} // namespace

// The options window holds its settings on one page, "General"; closing the program shows the about
// window again as a splash under the hourglass, gone once the main window has closed.
TEST_F(OptionsFileApp, TheGeneralPageAndTheSplashAtClose) {
    StartAgain();
    QAction* options = nullptr;
    for (QAction* a : Program->MainForm().findChildren<QAction*>())
        if (a->text() == QStringLiteral("Options...")) options = a;
    RunModal<experiments::TfOptionsFrm>(options, [](experiments::TfOptionsFrm& w) {
        auto* pages = Find<QTabWidget>(&w, "PageControl1");
        ASSERT_EQ(pages->count(), 1);
        EXPECT_EQ(pages->tabText(0), QStringLiteral("General"));
        for (const char* name : {"EdtCommTimeOut", "ckbAutoReconnect", "ckbBrowser"})
            EXPECT_NE(pages->widget(0)->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    });
    TSplashWatch watch;
    qApp->installEventFilter(&watch);
    Program->MainForm().close();
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.Shown);
    EXPECT_TRUE(watch.Hourglass);
    EXPECT_FALSE(Program->MainForm().isVisible());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* about = dynamic_cast<experiments::TfLuAbout*>(w)) {
            EXPECT_FALSE(about->isVisible());
        }
    }
}

TEST_F(OptionsFileApp, AFullOptionsFileReadAndWrittenBackIsByteIdentical) {
    std::string full = RunAndClose();
    ReplaceOnce(full, "CustomUnit0=custom unit\r\n", "CustomUnit0=pH\r\nCustomUnit1=O2/ppm\r\n");
    ReplaceOnce(full, "CustomUnitNb=1", "CustomUnitNb=2");
    ReplaceOnce(full, "ScrollGraph=0", "ScrollGraph=1");
    ReplaceOnce(full, "ColorAttenuationFactor=0.90", "ColorAttenuationFactor=0.75");
    ReplaceOnce(full, "ScreenRatio=auto", "ScreenRatio=16/9");
    ReplaceOnce(full, "LoadFilterIndex=1", "LoadFilterIndex=3");
    ReplaceOnce(full,
                "UserRepresentationArrayNb=1\r\nRepresentation1=user "
                "#1,4,0,6,2,0,0,0\r\nRepresentationAdv1=||||0|0\r\n",
                "UserRepresentationArrayNb=2\r\nRepresentation1=user "
                "#1,4,0,6,2,0,0,0\r\nRepresentationAdv1=||||0|0\r\n"
                "Representation2=I, E and t,4,0,6,2,7,0,-1\r\nRepresentationAdv2=time|I|E|free|-1|0\r\n");
    ReplaceOnce(full, "DefRepresentationAdv2=Ewe vs. t||0|0", "DefRepresentationAdv2=Ewe vs. t|Fancy|-1|0");
    ReplaceOnce(full, "LastFitSelected=\r\n", "LastFitSelected=Linear\r\n");
    ReplaceOnce(full, "ColumnSeparator=Tab", "ColumnSeparator=;");
    ReplaceOnce(full, "NumberOfColmuns=1\r\nCol1=18\r\nCurrentColumn=1",
                "NumberOfColmuns=3\r\nCol1=4\r\nCol2=6\r\nCol3=18\r\nCurrentColumn=2");
    ReplaceOnce(full, "CircuitNb=0\r\n", "CircuitNb=2\r\nCircuit0=R1+C1\r\nCircuit1=R1+Q1/R2\r\n");
    ReplaceOnce(full, "CurCircuit=0", "CurCircuit=1");
    ReplaceOnce(full, "[Channel 3 filter]\r\nFilterOn=0", "[Channel 3 filter]\r\nFilterOn=1");
    ReplaceOnce(full, "[Channel2]\r\nExpFldrCode=0,0,0", "[Channel2]\r\nExpFldrCode=5,0,7");
    ReplaceOnce(full, "Frequency=0\r\nPreviousTest=0", "Frequency=2\r\nPreviousTest=41877.5");
    ReplaceOnce(full, "version=0", "version=3");
    Tmp.WriteFile("bin/OndrixLuvenor.ini", full);

    EXPECT_EQ(Sections(RunAndClose()), Sections(full));
}

// The folder of the last data file opened for display is where the open dialogs start, after the
// program was closed and started again too.
TEST_F(OptionsFileApp, TheLastDataFolderOutlivesTheProgram) {
    Start();
    ShowMainWindow();
    const std::string folder = Tmp.Root() + "elsewhere/";
    std::filesystem::create_directories(folder);
    graphs::test::WriteTimeEweFile(Tmp, "elsewhere/ramp.kxr", 20);
    ShowFileWithAxes(folder, "ramp.kxr", graphs::test::kTimeVar, graphs::test::kEweVar);
    ASSERT_NE(graphs::GraphWinManager().FindFileWin(folder + "ramp.kxr"), nullptr)
        << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(graphs::GraphWinManager().LoadPath(), folder);
    Program->MainForm().close();
    EXPECT_NE(Tmp.ReadFile("bin/OndrixLuvenor.ini").find("LoadPath=" + folder + "\r\n"), std::string::npos);

    StartAgain();
    EXPECT_EQ(foundation::DataFolder(), folder);
    EXPECT_EQ(graphs::GraphWinManager().LoadPath(), folder);

    // A remembered folder that is gone leaves the data folder the program chose.
    Program->MainForm().close();
    std::filesystem::remove_all(folder);
    StartAgain();
    EXPECT_NE(foundation::DataFolder(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(foundation::DataFolder()));
}

// Closing keeps a copy of the options file in the user's folder; an options file lost from the program
// folder comes back from that copy at the next start, with its settings.
TEST_F(OptionsFileApp, ALostOptionsFileComesBackFromItsCopy) {
    std::string full = RunAndClose();
    ASSERT_EQ(Tmp.ReadFile("config/OndrixLuvenor.ini"), full);
    ReplaceOnce(full, "ScrollGraph=0", "ScrollGraph=1");
    ReplaceOnce(full, "CustomUnit0=custom unit", "CustomUnit0=pH");
    Tmp.WriteFile("config/OndrixLuvenor.ini", full);
    std::filesystem::remove(Tmp.Root() + "bin/OndrixLuvenor.ini");

    StartAgain();
    EXPECT_TRUE(foundation::UserSettings().ScrollGraph);
    EXPECT_EQ(foundation::CustomUnitList(), std::vector<std::string>{"pH"});
    EXPECT_TRUE(Tmp.ReadFile("bin/OndrixLuvenor.ini") == full);
    Program->MainForm().close();
    const std::string written = Tmp.ReadFile("bin/OndrixLuvenor.ini");
    EXPECT_TRUE(Sections(written) == Sections(full)); // the splitter widths follow the window
    EXPECT_TRUE(Tmp.ReadFile("config/OndrixLuvenor.ini") == written);
}

// An options file larger than any the program writes (a crafted or damaged file, here 300 MB) is not read:
// the start says so once the window shows, the program runs on its defaults, and closing says that the
// settings are not saved and leaves the file and its copy in the user's folder as they were.
TEST_F(OptionsFileApp, AnOptionsFileLargerThanAnyTheProgramWritesIsToldAndLeftAsItIs) {
    const std::string path = Tmp.Root() + "bin/OndrixLuvenor.ini";
    const std::string head = "[Configuration]\r\nIPAddress=10.0.0.9\r\n[IHM]\r\nSplitterBrowserSize=77\r\n";
    Tmp.WriteFile("bin/OndrixLuvenor.ini", head);
    std::filesystem::resize_file(path, 300'000'000);
    Tmp.WriteFile("config/OndrixLuvenor.ini", "[Configuration]\r\nIPAddress=10.0.0.7\r\n");
    StartAgain();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"The options file " + path +
                                       " is not read: it is 300000000 bytes, larger than any "
                                       "options file the program writes (at most 8 MB).\r\nThe "
                                       "program starts with its default settings and leaves the "
                                       "file as it is."});
    ASSERT_NE(foundation::GetIniOptions(), nullptr);
    EXPECT_EQ(foundation::GetIniOptions()->IPAddress, foundation::kDefaultInstrumentAddress);
    // The close says again that the settings of this run are not saved, and why.
    Boxes.Clear();
    Program->MainForm().close();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot save the settings in " + path +
                                       ": the file is 300000000 bytes, larger than any settings file the "
                                       "program writes (at most 8 MB).\r\nThe file is left as it was. The "
                                       "changes made since the program started are lost."});
    EXPECT_EQ(std::filesystem::file_size(path), 300'000'000u);
    std::string start(head.size(), '\0');
    std::ifstream(path, std::ios::binary).read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start, head);
    EXPECT_EQ(Tmp.ReadFile("config/OndrixLuvenor.ini"), "[Configuration]\r\nIPAddress=10.0.0.7\r\n");
}

// A splitter width beyond any screen in the options file (a hand-edited or damaged file) still leaves
// the browser and the panes beside it on the window, and the width written back at close is a real one.
TEST_F(OptionsFileApp, AnAbsurdSplitterWidthStillShowsTheBrowser) {
    Tmp.WriteFile("bin/OndrixLuvenor.ini", "[IHM]\r\nSplitterGraphSize=" + std::to_string(INT_MAX) +
                                               "\r\nSplitterBrowserSize=" + std::to_string(INT_MAX) + "\r\n");
    StartAgain();
    experiments::TfMainForm& form = Program->MainForm();
    lu::test::Pump(100);
    const QWidget* browser = form.findChild<QWidget*>("pnlBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_GT(browser->width(), 50);
    EXPECT_LT(browser->width(), form.width() - 50) << "the panes beside it keep some room";
    form.close();
    const std::string written = Tmp.ReadFile("bin/OndrixLuvenor.ini");
    const auto at = written.find("SplitterBrowserSize=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(std::stoi(written.substr(at + 20)), form.width()) << written.substr(at, 40);
}

// The options file keeps the sections of the channels the connected instrument has: a model without a
// channel 2 writes none of its sections, and an instrument connected after it has every channel again.
TEST_F(OptionsFileApp, TheChannelSectionsFollowTheConnectedInstrument) {
    constexpr int kModelWithoutChannel2 = 10, kSixteenChannelModel = 5;
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", kModelWithoutChannel2, 16), 0);
    StartAgain();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    Program->MainForm().close();
    std::string written = Tmp.ReadFile("bin/OndrixLuvenor.ini");
    for (const char* section : {"[Channel 1 filter]", "[Channel1]", "[Channel 3 filter]", "[Channel3]"})
        EXPECT_NE(written.find(section), std::string::npos) << section;
    for (const char* section : {"[Channel 2 filter]", "[Channel2]"})
        EXPECT_EQ(written.find(section), std::string::npos) << section;

    StartAgain();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    Find<QPushButton>(Program->MainForm().Browser()->DeviceSelPane(), "btnConnect")->click();
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", kSixteenChannelModel, 16), 0);
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    Program->MainForm().close();
    written = Tmp.ReadFile("bin/OndrixLuvenor.ini");
    for (const char* section : {"[Channel 2 filter]", "[Channel2]"})
        EXPECT_NE(written.find(section), std::string::npos) << section;
}

} // namespace lu::app::test
