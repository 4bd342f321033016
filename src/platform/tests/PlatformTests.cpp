#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/InstanceMarker.h"
#include "platform/NamedMutex.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"

#include "TempProgramFolder.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace lu::platform;

TEST(Win1252, RoundTripsEveryByteThroughUtf8AndQString) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
    EXPECT_EQ(ToWin1252(FromWin1252(all)), all);
    EXPECT_EQ(Win1252ToUtf8("\xB5" "A"), "\xC2\xB5" "A");        // micro sign
    EXPECT_EQ(Win1252ToUtf8("\x80"), "\xE2\x82\xAC");             // euro sign
    EXPECT_EQ(Utf8ToWin1252("\xE4\xB8\xAD"), "?");                // no byte for it
}

TEST(Files, ReplaceAtomicallyKeepsNoTemporaryAndReadsBack) {
    lu::test::TTempProgramFolder tmp;
    const std::string path = tmp.Root() + "a.txt";
    ASSERT_TRUE(ReplaceFileAtomically(path, "one"));
    ASSERT_TRUE(ReplaceFileAtomically(path, "two\r\n"));
    EXPECT_EQ(ReadWholeFile(path).value(), "two\r\n");
    EXPECT_EQ(FileSize(path), 5);
    EXPECT_FALSE(ReplaceFileAtomically(tmp.Root() + "missing/a.txt", "x"));
    const std::string t = CreateUniqueTempFile(tmp.Root(), "XLQ");
    EXPECT_TRUE(FileExists(t));
}

TEST(Folders, OverridesPointIntoTheTemporaryFolder) {
    lu::test::TTempProgramFolder tmp;
    EXPECT_EQ(ExecutableFolder(), tmp.ProgramFolder());
    EXPECT_EQ(UserBackupFolder(), tmp.BackupFolder());
    EXPECT_TRUE(CreateFolders(tmp.Root() + "x/y/z"));
    EXPECT_TRUE(FolderExists(tmp.Root() + "x/y/z/"));
}

TEST(NamedMutex, NestedOnOneThreadAndExclusiveAcrossThreads) {
    TNamedMutex m("test-nested-" + std::to_string(::getpid()));
    ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100)));
    ASSERT_TRUE(m.Acquire(std::chrono::milliseconds(100)));
    std::atomic<bool> other{true};
    std::thread t([&] { other = m.Acquire(std::chrono::milliseconds(50)); });
    t.join();
    EXPECT_FALSE(other);
    m.Release();
    m.Release();
    std::thread t2([&] {
        other = m.Acquire(std::chrono::milliseconds(50));
        if (other) m.Release();
    });
    t2.join();
    EXPECT_TRUE(other);
}

TEST(NamedMutex, AnotherProcessHoldingTheLockTimesUsOut) {
    const std::string name = "test-process-" + std::to_string(::getpid());
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        TNamedMutex m(name);
        m.Acquire(std::chrono::milliseconds(1000));
        char c = 'x';
        (void)!::write(pipefd[1], &c, 1);
        ::usleep(600 * 1000);
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(pipefd[0], &c, 1), 1);
    TNamedMutex m(name);
    EXPECT_FALSE(m.Acquire(std::chrono::milliseconds(100)));
    EXPECT_TRUE(m.Acquire(std::chrono::milliseconds(3000))); // the child ends and the lock is freed
    m.Release();
    ::waitpid(child, nullptr, 0);
}

TEST(InstanceMarker, AnotherCopyOfTheSameInstallationIsSeenOurOwnMarkIsNot) {
    const std::string installation = "/opt/test-instance-" + std::to_string(::getpid()) + "/bin/";
    int ready[2], quit[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(quit), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        lu::platform::MarkRunningInstance(installation);
        char c = 'x';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(quit[0], &c, 1);
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_TRUE(lu::platform::IsOtherInstanceRunning(installation));
    EXPECT_TRUE(lu::platform::IsOtherInstanceRunning(installation)); // asking keeps our own mark
    EXPECT_FALSE(lu::platform::IsOtherInstanceRunning(installation + "other/"));
    (void)!::write(quit[1], &c, 1);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(lu::platform::IsOtherInstanceRunning(installation)); // the other copy has ended
}
