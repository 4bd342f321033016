// Saves into a folder other accounts may write (mode 0777 without the sticky bit, as a lab's shared
// results folder), while another account watches it and swaps every name made there for a link to a
// file of the user's: "Save Data File As..." of a chart, as a data file and as a text data file. The
// user's file keeps its bytes and permissions, and every save either lands at the chosen name (a file,
// no link, the whole content) or is told.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NameSwapper.h"
#include "analysis/ui/AnalysisResults.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/TeePrint.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/NamedMutex.h"

namespace lu::app::test {
namespace {

class SharedFolderSaveApp : public AppTest {
protected:
    void TearDown() override {
        graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        AppTest::TearDown();
    }
};

TEST_F(SharedFolderSaveApp, ANameSwapperNeverRedirectsSaveDataFileAs) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 2000, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                  }));
    const std::string original = platform::ReadWholeFile(Tmp.Root() + "data/cell.kxr").value_or("");
    Tmp.WriteFile("private/start.ini", "[Options]\r\nDevice=mine\r\n");
    const std::string mine = Tmp.Root() + "private/start.ini";
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    const std::string shared = Tmp.Root() + "shared/";
    Tmp.WriteFile("shared/readme.txt", "");
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);

    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6, 11);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    QAction* saveAs = g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs");
    ASSERT_NE(saveAs, nullptr);

    // Each save has a name of its own: a data file saved as becomes the one the graph shows, so a save under
    // an earlier save's name would replace the very file it copies.
    const auto target = [&](int i) {
        return shared + "copy" + std::to_string(i) + (i % 2 == 1 ? ".kxt" : ".kxr");
    };
    auto swapper = std::make_unique<lu::test::TNameSwapper>(
        shared, mine, [](const std::string& name) { return name.rfind("copy", 0) == 0; });
    ASSERT_TRUE(swapper->Watching());
    constexpr int kSaves = 12;
    int landed = 0, told = 0;
    const auto save = [&](int i) {
        const std::string path = target(i);
        graphs::GraphModelServices().SaveDataFileChooser.Bind(
            [path](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return path; });
        Boxes.Clear();
        saveAs->trigger();
        if (!Boxes.Texts().empty()) {
            ++told;
            return;
        }
        ++landed;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << i << ": said nothing, saved nothing";
        EXPECT_TRUE(S_ISREG(st.st_mode)) << i << ": said nothing, left a link at " << path;
        const std::string saved = platform::ReadWholeFile(path).value_or("");
        if (i % 2 == 1)
            EXPECT_EQ(saved.rfind("Ondrix ASCII FILE\r\n", 0), 0u) << i << ": " << saved.substr(0, 80);
        else
            EXPECT_EQ(saved, original) << i;
    };
    for (int i = 0; i < kSaves; ++i)
        save(i);
    // How many saves the watcher wins depends on the machine's load; with the watcher gone a save must land,
    // so that a program refusing every save into a shared folder does not pass.
    swapper.reset();
    const int before = landed;
    save(kSaves);
    EXPECT_EQ(landed, before + 1) << ::testing::PrintToString(Boxes.Texts()) << " (" << before << " landed, "
                                  << told << " told beside the watcher)";
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(platform::ReadWholeFile(mine).value_or(""), "[Options]\r\nDevice=mine\r\n");
}

// A user who keeps his new files to himself (umask 077) saves a chart's data into a folder every account
// may read: "Save Data File As...", as a data file and as a text data file, gives files only he reads.
TEST_F(SharedFolderSaveApp, SaveDataFileAsKeepsTheNewFileToAUserWhoseUmaskSaysSo) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("shared/cell.kxr", graphs::test::DataFileBytes({4, 6}, 20, 6, [](int var, int i) {
                      return var == 4 ? 0.1 * i : 0.01 * i;
                  }));
    const std::string shared = Tmp.Root() + "shared/";
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ShowFileWithAxes(shared, "cell.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    QAction* saveAs = g->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs");
    ASSERT_NE(saveAs, nullptr);
    const mode_t before = ::umask(077);
    for (const char* name : {"mine.kxr", "mine.kxt"}) {
        const std::string target = shared + name;
        graphs::GraphModelServices().SaveDataFileChooser.Bind(
            [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return target; });
        Boxes.Clear();
        saveAs->trigger();
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        struct stat st {};
        ASSERT_EQ(::lstat(target.c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name << ": readable by every account";
    }
    ::umask(before);
}

// "Print" of a chart to "PDF file", the PDF beside a data file in such a folder: the printer writes a new
// file through its own descriptor, which then takes the PDF's name; the user's file is untouched.
TEST_F(SharedFolderSaveApp, APdfPrintedIntoASwappedFolderLandsOrIsTold) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("shared/p.kxr", graphs::test::DataFileBytes({4, 6}, 20, 6, [](int var, int i) {
                      return var == 4 ? 0.1 * i : 0.01 * i;
                  }));
    Tmp.WriteFile("private/start.ini", "[Options]\r\nDevice=mine\r\n");
    const std::string mine = Tmp.Root() + "private/start.ini";
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    const std::string shared = Tmp.Root() + "shared/";
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ShowFileWithAxes("", shared + "p.kxr", 4, 6);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    auto swapper = std::make_unique<lu::test::TNameSwapper>(shared, mine); // the PDF's name too
    ASSERT_TRUE(swapper->Watching());
    // The last print is made once the other account stopped: it lands.
    for (int i = 0; i < 4; ++i) {
        if (i == 3) swapper.reset();
        ::unlink((shared + "p.pdf").c_str());
        Boxes.Clear();
        RunModal<graphs::TTeePrintFrm>(g->PopupMnu2D()->findChild<QAction*>("mnuPrint"),
                                       [&](graphs::TTeePrintFrm& w) {
                                           UserPick(w.cbxPrinters, "PDF file");
                                           UserClick(Find<QPushButton>(&w, "bbtnPrint"));
                                       });
        if (i < 3 && !Boxes.Texts().empty()) continue; // told
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        struct stat st {};
        ASSERT_EQ(::lstat((shared + "p.pdf").c_str(), &st), 0) << i << ": said nothing, printed nothing";
        EXPECT_TRUE(S_ISREG(st.st_mode)) << i << ": a link left at the PDF's name";
        EXPECT_EQ(platform::ReadWholeFile(shared + "p.pdf").value_or("").substr(0, 5), "%PDF-") << i;
    }
    Boxes.Clear();
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(platform::ReadWholeFile(mine).value_or("").substr(0, 40), "[Options]\r\nDevice=mine\r\n");
}

// Something another account put at the name of the lock beside the results file (".cell.fit.lock"): a
// link, a FIFO, a folder. Saving the results window is refused at once, the file untouched, and the
// message says what is there, who put it and what to do; once it is gone the save goes through.
TEST_F(SharedFolderSaveApp, APlantedLockIsToldWithItsMakerAndTheWayOut) {
    Start();
    ShowMainWindow();
    const std::string fit =
        "Ondrix fit results file\r\n\r\n=== Line Fit (03/07/25 14:01) ===\r\n   slope = 1\r\n\r\n"
        "=== Line Fit (03/07/25 14:02) ===\r\n   slope = 2\r\n\r\n";
    Tmp.WriteFile("data/cell.fit", fit);
    const std::string fitPath = Tmp.Root() + "data/cell.fit";
    const std::string lock = platform::LockFileBeside(fitPath);
    ASSERT_EQ(lock, Tmp.Root() + "data/.cell.fit.lock");
    const passwd* account = ::getpwuid(::geteuid());
    const std::string me = (account ? std::string(account->pw_name) + " (" : std::string("(")) +
                           std::to_string(::geteuid()) + ")";
    const struct {
        const char* Told;
        std::function<int()> Plant;
    } plants[] = {
        {"a symbolic link", [&] { return ::symlink(fitPath.c_str(), lock.c_str()); }},
        {"a FIFO (named pipe)", [&] { return ::mkfifo(lock.c_str(), 0600); }},
        {"a folder", [&] { return ::mkdir(lock.c_str(), 0700); }},
    };
    for (const auto& p : plants) {
        analysis::TAnalysisResultsWin w(Tmp.Root() + "data/cell.kxr");
        w.show();
        Boxes.Answer({platform::IDOK});
        UserClick(w.bDelete);
        ASSERT_EQ(p.Plant(), 0) << p.Told;
        Boxes.Clear();
        Boxes.Answer({platform::IDYES});
        UserClick(w.bSave);
        EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{
                                     "Save analysis results ?",
                                     "Cannot save the analysis results to " + fitPath + " : the lock file " +
                                         lock + " cannot be opened: the account " + me + " put " + p.Told +
                                         " at its name, which is not a lock file and is not used as one. "
                                         "Remove it (or have that account remove it), then try again !"}))
            << p.Told;
        EXPECT_EQ(platform::ReadWholeFile(fitPath).value_or(""), fit) << p.Told;
        // Removed as told: the save goes through.
        std::filesystem::remove(lock);
        Boxes.Clear();
        Boxes.Answer({platform::IDYES});
        UserClick(w.bSave);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Save analysis results ?"}) << p.Told;
        EXPECT_EQ(platform::ReadWholeFile(fitPath).value_or("").find("14:01"), std::string::npos) << p.Told;
        Boxes.Clear();
        Tmp.WriteFile("data/cell.fit", fit);
        w.close();
    }
}

} // namespace
} // namespace lu::app::test
