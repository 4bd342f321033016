// Test entry: a QApplication on the offscreen platform, so that widget tests and queued messages work,
// with the strict test services bound: a message box that no test scripted, or a failure that reaches
// the program's exception handler, fails the running test. The program's runtime files (named locks,
// the running-copy marks) go to a private folder of the test run, removed at its end.
#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "ScriptedMessageBoxes.h"

namespace {
constexpr const char* kRunFolderStart = "lu-test-run-";
constexpr const char* kMemoryFolder = "/dev/shm";
constexpr uint64_t kMemoryFolderRoom = uint64_t{2} << 30;

// A memory file system with room for the tests' folders, when the machine has one: the program makes
// sure of every file it saves on the disk, and the tests save thousands of files, so that on a disk they
// waited for it as much as they worked (four test programs side by side on two cores).
bool MemoryFolderWithRoom() {
    struct statvfs fs {};
    return ::access(kMemoryFolder, W_OK | X_OK) == 0 && ::statvfs(kMemoryFolder, &fs) == 0 &&
           static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize >= kMemoryFolderRoom;
}
} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The tests' folders: in the folder the user gave (TMPDIR), else in memory where there is room.
    if (const char* given = std::getenv("TMPDIR"); !(given && *given) && MemoryFolderWithRoom())
        ::setenv("TMPDIR", kMemoryFolder, 1);
    const char* tmp = std::getenv("TMPDIR");
    // A test program run again by one of its tests (a death test's child) keeps the folder of its parent.
    const char* inherited = std::getenv("XDG_RUNTIME_DIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + kRunFolderStart + "XXXXXX";
    std::vector<char> runtime(pattern.begin(), pattern.end());
    runtime.push_back('\0');
    const bool ownRuntime =
        !(inherited && std::string(inherited).find(kRunFolderStart) != std::string::npos) &&
        ::mkdtemp(runtime.data()) != nullptr;
    if (ownRuntime) ::setenv("XDG_RUNTIME_DIR", runtime.data(), 1);
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        lu::test::BindStrictTestServices();
        rc = RUN_ALL_TESTS();
    }
    if (ownRuntime) {
        std::error_code ec;
        std::filesystem::remove_all(runtime.data(), ec);
    }
    return rc;
}
