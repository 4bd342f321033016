// The locks the kernel holds for the program, which go with their holder, killed or not:
// - a file that a channel records is marked by its recording: every routine that replaces, empties or
//   removes a file refuses it, in the recording process and in any other, with a reason that names the
//   channel;
// - the lock beside a file that several accounts write is taken by each of them, whatever the umask of
//   the one that made its lock file.
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/NamedMutex.h"
#include "platform/Trash.h"

#include "OtherProcess.h"
#include "TempProgramFolder.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <fstream>
#include <functional>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace lu::platform;

// Kills the holder as a crash or SIGKILL does (it releases nothing itself) and waits for its end.
void KillHolder(int pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A process that takes something with `hold` and keeps it until it is killed: its id once it answered
// that it holds, -1 when it did not.
int ForkKilledHolder(const std::function<bool()>& hold) {
    int answer[2];
    if (::pipe(answer) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        const char c = hold() ? 'L' : 'E';
        (void)!::write(answer[1], &c, 1);
        for (;;)
            ::pause();
    }
    ::close(answer[1]);
    char c = 0;
    const bool holds = pid > 0 && ::read(answer[0], &c, 1) == 1 && c == 'L';
    ::close(answer[0]);
    if (pid > 0 && !holds) KillHolder(pid);
    return holds ? pid : -1;
}

std::string BytesOfRecordedFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Marks the file as a recording does (platform's part of datafiles::TRecordingLocks): the recording
// lock, the byte of this process and the channel's. The handle, -1 when a mark could not be taken.
int MarkAsRecording(const std::string& path, int channel) {
    const int fd = OpenFileForLocks(path, true);
    if (fd < 0) return -1;
    if (TryLockRange(fd, kRecordingLockByte, 1) != ERangeLock::Taken ||
        TryLockRange(fd, kRecordingLockByte + 1 + CurrentProcessId(), 1) != ERangeLock::Taken ||
        !MarkRecordingChannel(fd, channel)) {
        CloseFileForLocks(fd);
        return -1;
    }
    return fd;
}

// Every routine that replaces, empties or removes a file, tried on `target`: true when it was refused
// (false, the file as it was, the reason `expected` where the routine gives one, errno EBUSY where not).
struct TReplacingRoutine {
    const char* What;
    std::function<bool(const std::string& target, std::string& reason)> Try; // true: done
    bool GivesReason;
};

std::vector<TReplacingRoutine> ReplacingRoutines(const std::string& folder) {
    const std::string source = folder + "other.kxr";
    return {
        {"ReplaceFileAtomically",
         [](const std::string& t, std::string& r) { return ReplaceFileAtomically(t, "new", &r); }, true},
        {"CopyFileAtomically",
         [source](const std::string& t, std::string& r) { return CopyFileAtomically(source, t, &r); }, true},
        {"TNewFileBeside",
         [](const std::string& t, std::string& r) {
             TNewFileBeside written(t);
             return written.Write("new") && written.PutInPlace(&r);
         },
         true},
        {"UpdateFileUnderLock",
         [](const std::string& t, std::string& r) {
             return UpdateFileUnderLock(
                 t, [](const std::string*) { return std::string("new"); }, &r);
         },
         true},
        {"MoveToTrash", [](const std::string& t, std::string& r) { return MoveToTrash(t, r); }, true},
        {"CreateEmptyFile", [](const std::string& t, std::string&) { return CreateEmptyFile(t); }, false},
        {"DeleteFile", [](const std::string& t, std::string&) { return DeleteFile(t); }, false},
    };
}

// The routines tried on the recorded file: the failures, one line each (none when every one refused).
std::string RoutinesThatTouched(const std::string& folder, const std::string& target,
                                const std::string& bytes, const std::string& expected) {
    std::string failures;
    for (const TReplacingRoutine& routine : ReplacingRoutines(folder)) {
        std::string reason;
        errno = 0;
        const bool done = routine.Try(target, reason);
        const int error = errno;
        if (done) failures += std::string(routine.What) + " went through\n";
        if (BytesOfRecordedFile(target) != bytes)
            failures += std::string(routine.What) + " changed the file\n";
        if (routine.GivesReason && reason != expected)
            failures += std::string(routine.What) + " told \"" + reason + "\"\n";
        if (!routine.GivesReason && error != EBUSY)
            failures += std::string(routine.What) + " left errno " + std::to_string(error) + "\n";
    }
    return failures;
}

TEST(RecordedFile, NoRoutineReplacesOrRemovesItInTheRecordingProcessOrAnother) {
    lu::test::TTempProgramFolder tmp;
    const std::string folder = tmp.Root();
    const std::string run = folder + "run.kxr";
    tmp.WriteFile("run.kxr", "points recorded so far");
    tmp.WriteFile("other.kxr", "another file's points");
    const std::string bytes = BytesOfRecordedFile(run);
    EXPECT_EQ(RecordedFileRefusal(run), "") << "nothing records it yet";
    errno = EROFS; // a failure just met, whose reason is asked after the check
    EXPECT_EQ(RecordedFileRefusal(folder + "missing.kxr"), "");
    EXPECT_EQ(errno, EROFS);

    const int fd = MarkAsRecording(run, 3);
    ASSERT_GE(fd, 0);
    const TRecordingHolder holder = RecordingHolderOf(run);
    EXPECT_EQ(holder.Channel, 3);
    EXPECT_EQ(holder.ProcessId, CurrentProcessId());
    const std::string here = "channel 3 is recording it; it can be replaced or removed once that recording "
                             "ends (choose another name meanwhile)";
    EXPECT_EQ(RecordedFileRefusal(run), here);
    EXPECT_EQ(RoutinesThatTouched(folder, run, bytes, here), "");

    // Another copy of the program: told which channel of which process.
    const std::string there = "channel 3 of another copy of the program (process " +
                              std::to_string(CurrentProcessId()) + ") " + here.substr(10);
    lu::test::TOtherProcess other([&] { return RoutinesThatTouched(folder, run, bytes, there).empty(); });
    EXPECT_TRUE(other.Holding()) << "another process replaced or removed the recorded file, or was not told: "
                                 << there;
    other.Quit();

    // The recording over: the file is the user's again.
    UnmarkRecordingChannel(fd, 3);
    EXPECT_EQ(RecordedFileRefusal(run), "");
    EXPECT_TRUE(ReplaceFileAtomically(run, "saved over"));
    CloseFileForLocks(fd);
}

TEST(RecordedFile, TheMarkGoesWithARecordingKilled) {
    lu::test::TTempProgramFolder tmp;
    const std::string run = tmp.Root() + "run.kxr";
    tmp.WriteFile("run.kxr", "points");
    const int recorder = ForkKilledHolder([&] { return MarkAsRecording(run, 16) >= 0; });
    ASSERT_GT(recorder, 0);
    const TRecordingHolder holder = RecordingHolderOf(run);
    EXPECT_EQ(holder.Channel, 16);
    EXPECT_EQ(holder.ProcessId, recorder);
    EXPECT_FALSE(DeleteFile(run));
    KillHolder(recorder);
    EXPECT_EQ(RecordingHolderOf(run).Channel, -1);
    EXPECT_TRUE(DeleteFile(run));
}

// A lock whose holder is killed (it never releases) is free again at once, for the same user's private
// lock and for the lock beside a shared file.
TEST(SharedFileLock, AKilledHolderNoLongerBlocks) {
    lu::test::TTempProgramFolder tmp;
    const std::string file = tmp.Root() + "cell.fit";
    const std::string name = "killed-" + std::to_string(::getpid());
    const std::function<std::unique_ptr<TNamedMutex>()> locks[] = {
        [&] { return std::make_unique<TNamedMutex>(name); },
        [&] { return std::make_unique<TNamedMutex>(TBesideFile{file}); }};
    for (const auto& make : locks) {
        const int holder =
            ForkKilledHolder([&] { return make().release()->Acquire(std::chrono::seconds(1)); });
        ASSERT_GT(holder, 0);
        const auto mine = make();
        EXPECT_FALSE(mine->Acquire(std::chrono::milliseconds(50))) << mine->LockFilePath() << " is held";
        KillHolder(holder);
        EXPECT_TRUE(mine->Acquire(std::chrono::milliseconds(1000))) << mine->LockFilePath();
        mine->Release();
    }
}

// Two accounts save into one folder (mode 0777, the file 0666), the first with umask 077: each takes the
// lock beside the file, also after the first was killed holding it, and nothing either saved is lost.
// A lock file that its maker kept for itself alone (as an earlier copy under umask 077 made it) is
// named in the refusal with what to do. Needs root, to become the two accounts.
TEST(SharedFileLock, TwoAccountsSaveIntoASharedFolderWhateverTheUmask) {
    if (::geteuid() != 0) GTEST_SKIP() << "the two accounts need the test to run as root";
    constexpr uid_t kFirst = 65534, kSecond = 65533;
    lu::test::TTempProgramFolder tmp;
    ::chmod(tmp.Root().c_str(), 0711);
    const std::string shared = tmp.Root() + "shared/";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ::chmod(shared.c_str(), 0777);
    const std::string file = shared + "cell.fit";
    tmp.WriteFile("shared/cell.fit", "");
    ::chmod(file.c_str(), 0666);
    const std::string lock = LockFileBeside(file);
    const auto as = [](uid_t account, const std::function<bool()>& body) {
        return [account, body] {
            ::umask(077);
            return ::setgid(account) == 0 && ::setuid(account) == 0 && body();
        };
    };
    if (!lu::test::TOtherProcess(as(kFirst, [&] {
             return ::access(shared.c_str(), W_OK | X_OK) == 0;
         })).Holding())
        GTEST_SKIP() << "another account cannot reach the test's temporary folder";

    // The first account takes the lock and is killed holding it: its lock file stays, open to the file's
    // writers.
    const int holder = ForkKilledHolder(as(kFirst, [&] {
        return std::make_unique<TNamedMutex>(TBesideFile{file}).release()->Acquire(std::chrono::seconds(1));
    }));
    ASSERT_GT(holder, 0);
    KillHolder(holder);
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kFirst);
    EXPECT_EQ(st.st_mode & 0777, 0666u);

    // Both save, turn by turn, each with umask 077: every line either added stays.
    // (A pause between saves, as between a user's clicks: the lock is polled, and a writer saving again
    // at once on a disk slowed by other work could keep it past the other's wait.)
    constexpr int kSaves = 15;
    const auto saves = [&](const std::string& tag) {
        return [&, tag] {
            for (int i = 0; i < kSaves; ++i) {
                if (!UpdateFileUnderLock(file, [&](const std::string* current) {
                        return (current ? *current : std::string()) + tag + std::to_string(i) + "\r\n";
                    }))
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return true;
        };
    };
    lu::test::TOtherProcess first(as(kFirst, saves("first ")), false);
    lu::test::TOtherProcess second(as(kSecond, saves("second ")), false);
    EXPECT_TRUE(first.WaitForAnswer()) << "the first account's saves";
    EXPECT_TRUE(second.WaitForAnswer()) << "the second account's saves";
    first.Quit();
    second.Quit();
    const std::string saved = BytesOfRecordedFile(file);
    for (const char* tag : {"first ", "second "})
        for (int i = 0; i < kSaves; ++i)
            EXPECT_NE(saved.find(tag + std::to_string(i) + "\r\n"), std::string::npos) << tag << i;

    // A lock file kept by the first account for itself alone: the second is told which and what to do.
    ::unlink(lock.c_str());
    const int made = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(made, 0);
    ASSERT_EQ(::fchown(made, kFirst, kFirst), 0);
    ::close(made);
    // The second account's save is refused with exactly this reason.
    const auto refusedToTheSecond = [&](const std::string& told) {
        EXPECT_TRUE(lu::test::TOtherProcess(
                        as(kSecond,
                           [&] {
                               std::string reason;
                               return !UpdateFileUnderLock(
                                          file, [](const std::string*) { return std::string("lost"); },
                                          &reason) &&
                                      reason == told;
                           }))
                        .Holding())
            << "refused with: " << told;
    };
    const passwd* account = ::getpwuid(kFirst);
    const std::string expected =
        "the lock file " + lock + " cannot be opened (Permission denied): the account " +
        (account ? std::string(account->pw_name) + " (65534)" : std::string("65534")) +
        " made it for itself alone. When no program of that account is saving the file, remove the lock file "
        "or let every writer of the file write it (chmod a+rw), then try again";
    refusedToTheSecond(expected);
    EXPECT_EQ(BytesOfRecordedFile(file), saved);

    // A link the first account planted at the lock's name: not followed, told with its maker.
    ::unlink(lock.c_str());
    ASSERT_EQ(::symlink(file.c_str(), lock.c_str()), 0);
    ASSERT_EQ(::lchown(lock.c_str(), kFirst, kFirst), 0);
    const std::string planted =
        "the lock file " + lock + " cannot be opened: the account " +
        (account ? std::string(account->pw_name) + " (65534)" : std::string("65534")) +
        " put a symbolic link at its name, which is not a lock file and is not used as "
        "one. Remove it (or have that account remove it), then try again";
    refusedToTheSecond(planted);
    EXPECT_EQ(BytesOfRecordedFile(file), saved);

    // A folder of another account that refuses the second's new files: the refusal says so, and does not
    // turn into the missing lock file that the read-only retry meets afterwards.
    const std::string closed = tmp.Root() + "closed/";
    ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
    ::chmod(closed.c_str(), 0755);
    EXPECT_TRUE(lu::test::TOtherProcess(as(kSecond,
                                           [&] {
                                               std::string reason;
                                               return !UpdateFileUnderLock(
                                                          closed + "cell.fit",
                                                          [](const std::string*) { return std::string("x"); },
                                                          &reason) &&
                                                      reason == "Permission denied";
                                           }))
                    .Holding())
        << "refused with: Permission denied";
}

} // namespace
