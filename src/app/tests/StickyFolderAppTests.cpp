// A save into a shared folder with the sticky bit (mode 1777, as /tmp), where only the owner of an entry
// may replace it, and another account's symbolic link stands at the name the user saves to: the save is
// refused and the box says that an entry of another account stands there, not a bare "Operation not
// permitted"; the link stays as it was. The user saves as an unprivileged account (the superuser may replace
// any entry): this test program is run again as that account, in a child that takes the account before it
// starts, and plays the user there (writing down what the boxes told), while the test's own account plants
// the link.
#include "AppFixture.h"

#include <QAction>
#include <QMenu>
#include <climits>
#include <cstdlib>
#include <grp.h>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OtherProcess.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Files.h"

namespace lu::app::test {
namespace {

// Set in the child: the name the user saves to.
constexpr const char* kSaveTargetVariable = "LU_TEST_STICKY_SAVE_TARGET";
constexpr uid_t kSaver = 65534;
// What the box tells of the link (and no "Operation not permitted").
constexpr const char* kOtherAccountsEntry =
    "a file or link of another account stands at its name in a folder where only its owner may replace it";
// Where the child writes what the boxes told, in the home folder it is given.
constexpr const char* kToldFile = "told.txt";
constexpr std::chrono::milliseconds kSaverTimeout{180'000};
// The child's exit code when the other account cannot reach the test program.
constexpr int kUnreachable = 77;

class StickyFolderApp : public AppTest {
protected:
    void TearDown() override {
        graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        AppTest::TearDown();
    }
    // The user's side, in the child: a chart of a data file of the user's, "Save Data File As..." to
    // `target`, and what the boxes told written to `told` (one text a line) for the test's side to read.
    void SaveDataFileAs(const std::string& target, const std::string& told) {
        Start();
        ShowMainWindow();
        Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        ASSERT_NE(window, nullptr);
        graphs::GraphModelServices().SaveDataFileChooser.Bind(
            [target](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return target; });
        Boxes.Clear();
        window->GetGraph(1)->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
        std::string texts;
        for (const std::string& text : Boxes.Texts())
            texts += text + "\n";
        Boxes.Clear();
        ASSERT_TRUE(platform::ReplaceFileAtomically(told, texts));
    }
};

TEST_F(StickyFolderApp, SaveDataFileAsOverAnotherAccountsLinkSaysWhyItIsRefused) {
    if (const char* target = std::getenv(kSaveTargetVariable)) {
        SaveDataFileAs(target, std::string(std::getenv("HOME")) + "/" + kToldFile);
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "the user saves as another account, which becoming needs root";
    char self[PATH_MAX] = {};
    const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(selfLength, 0);
    const std::string shared = Tmp.Root() + "sticky/", home = Tmp.Root() + "home/";
    Tmp.WriteFile("sticky/readme.txt", "");
    Tmp.WriteFile("home/readme.txt", "");
    ASSERT_EQ(::chmod(Tmp.Root().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(home.c_str(), kSaver, kSaver), 0);
    const std::string target = shared + "copy.kxr", elsewhere = Tmp.Root() + "theirs.kxr";
    Tmp.WriteFile("theirs.kxr", "theirs");
    ASSERT_EQ(::symlink(elsewhere.c_str(), target.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::lstat(target.c_str(), &before), 0);

    std::string filter = std::string("--gtest_filter=") +
                         ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "." +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The program anew with the account's own home, temporary and runtime folders, told where the user
    // saves to.
    std::vector<std::string> variables = {std::string(kSaveTargetVariable) + "=" + target, "HOME=" + home,
                                          "TMPDIR=" + home};
    for (char** v = environ; *v; ++v) {
        const std::string variable = *v;
        // A shard of the test program would run no test with the one filter.
        if (!variable.starts_with("HOME=") && !variable.starts_with("TMPDIR=") &&
            !variable.starts_with("XDG_RUNTIME_DIR=") && !variable.starts_with("GTEST_") &&
            !variable.starts_with(std::string(kSaveTargetVariable) + "="))
            variables.push_back(variable);
    }
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    char* arguments[] = {self, filter.data(), nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) == 0 && ::setresgid(kSaver, kSaver, kSaver) == 0 &&
            ::setresuid(kSaver, kSaver, kSaver) == 0) {
            // A build in a folder private to its owner (a clone in a folder of mode 0700) cannot be run by
            // the other account: said apart from a failure.
            const char* bin = std::getenv("LU_BIN_DIR");
            if (::access(self, X_OK) != 0 || (bin && ::access(bin, R_OK | X_OK) != 0)) ::_exit(kUnreachable);
            ::execve(self, arguments, environment.data());
        }
        ::_exit(127);
    }
    const int status = lu::test::WaitForChildEnd(child, kSaverTimeout);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kUnreachable)
        GTEST_SKIP() << "the test program or its bin folder lies in a folder the other account cannot reach ("
                     << self << "): the save as that account cannot run here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the user's side failed (its output is above); wait status " << status;
    const std::optional<std::string> told = platform::ReadWholeFile(home + kToldFile);
    ASSERT_TRUE(told.has_value()) << "the user's side did not save";
    EXPECT_NE(told->find("Cannot write " + target + ": " + kOtherAccountsEntry), std::string::npos)
        << "the boxes: " << *told;
    struct stat after {};
    ASSERT_EQ(::lstat(target.c_str(), &after), 0) << "the other account's link is gone";
    EXPECT_TRUE(S_ISLNK(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino) << "the other account's link was replaced";
    EXPECT_EQ(platform::ReadWholeFile(elsewhere).value_or(""), "theirs");
}

} // namespace
} // namespace lu::app::test
