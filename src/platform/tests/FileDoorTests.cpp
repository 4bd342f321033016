// The door every write of a file goes through (platform/Files.h), against another account that may write
// the folder (mode 0777 without the sticky bit, as a lab's shared results folder) and swaps every name
// made there for a link to a file of the user's: that file keeps its bytes and its permissions, and every
// save either lands whole at its target's name, a file and no link, or is told as failed.
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include "NameSwapper.h"
#include "TempProgramFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace lu::platform;

// A save as the program's writers make one: true when it says the target was written, else the reason.
struct TSave {
    const char* What;
    std::function<bool(const std::string& target, const std::string& bytes, std::string& reason)> Run;
};

TEST(FileDoor, ANameSwapperInAFolderOthersWriteNeverRedirectsASave) {
    lu::test::TTempProgramFolder tmp;
    const std::string shared = tmp.Root() + "shared/";
    ASSERT_TRUE(CreateFolders(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    tmp.WriteFile("private/start.ini", "[Options]\r\nDevice=mine\r\n");
    const std::string mine = tmp.Root() + "private/start.ini";
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    const std::string source = tmp.Root() + "private/source.bin";
    const TSave saves[] = {
        {"ReplaceFileAtomically",
         [](const std::string& target, const std::string& bytes, std::string& reason) {
             return ReplaceFileAtomically(target, bytes, &reason);
         }},
        {"CopyFileAtomically",
         [&](const std::string& target, const std::string& bytes, std::string& reason) {
             return ReplaceFileAtomically(source, bytes) && CopyFileAtomically(source, target, &reason);
         }},
        // As the text exports write: a stream opened on the new file's own name.
        {"TNewFileBeside",
         [](const std::string& target, const std::string& bytes, std::string& reason) {
             TNewFileBeside file(target, ".~kxt");
             std::FILE* out = file.Made() ? OpenFileStream(file.OwnName(), "w+b") : nullptr;
             const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
             if (out) std::fclose(out);
             if (!written) reason = file.Made() ? "write" : file.Failure();
             return written && file.PutInPlace(&reason);
         }},
    };
    std::set<std::string> targets;
    for (const TSave& save : saves)
        targets.insert(std::string(save.What) + ".dat");
    auto swapper = std::make_unique<lu::test::TNameSwapper>(shared, mine, targets);
    ASSERT_TRUE(swapper->Watching());
    constexpr int kSaves = 40;
    for (const TSave& save : saves) {
        const std::string target = shared + save.What + ".dat";
        int landed = 0;
        for (int i = 0; i < kSaves; ++i) {
            std::string bytes(200'000, static_cast<char>('a' + i % 26));
            bytes += std::to_string(i);
            std::string reason;
            if (save.Run(target, bytes, reason)) {
                ++landed;
                struct stat st {};
                ASSERT_EQ(::lstat(target.c_str(), &st), 0) << save.What << " " << i;
                EXPECT_TRUE(S_ISREG(st.st_mode)) << save.What << " " << i << ": said written, left a link";
                EXPECT_TRUE(ReadWholeFile(target).value_or("") == bytes)
                    << save.What << " " << i << ": not whole";
            } else {
                EXPECT_NE(reason, "") << save.What << " " << i << ": a failure is told";
            }
        }
        std::printf("%s: %d of %d saved, the others told (%d names swapped so far)\n", save.What, landed,
                    kSaves, swapper->Swaps());
    }
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadWholeFile(mine).value_or("").substr(0, 40), "[Options]\r\nDevice=mine\r\n");
    // Once the other account stops, every save lands.
    swapper.reset();
    for (const TSave& save : saves) {
        std::string reason;
        EXPECT_TRUE(save.Run(shared + save.What + ".dat", "last", reason)) << save.What << ": " << reason;
        EXPECT_EQ(ReadWholeFile(shared + save.What + ".dat").value_or(""), "last") << save.What;
    }

    // A link planted at a file's own name is never written through: the data files' streams, a file
    // emptied or appended to.
    const std::string planted = shared + "planted.dat";
    ASSERT_EQ(::symlink(mine.c_str(), planted.c_str()), 0);
    for (const char* mode : {"w+b", "r+b"}) {
        errno = 0;
        EXPECT_EQ(OpenFileStream(planted, mode), nullptr) << mode;
        EXPECT_EQ(errno, ELOOP) << mode;
    }
    EXPECT_FALSE(CreateEmptyFile(planted));
    EXPECT_FALSE(AppendToFile(planted, "more"));
    std::FILE* read = OpenFileStream(planted, "rb"); // reading follows it, as every reader does
    ASSERT_NE(read, nullptr);
    std::fclose(read);
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadWholeFile(mine).value_or(""), "[Options]\r\nDevice=mine\r\n");
}

// The permissions a save gives its file: a new file those of the user's umask (077 keeps it to the user),
// a replaced file its own read, write and execute bits, never the set-user or set-group bit another
// account put on the file it planted at the name.
TEST(FileDoor, ASavedFileTakesTheUmaskOrTheReplacedFilesBitsAndNeverASetUserBitNorReplacesAReadOnlyFile) {
    lu::test::TTempProgramFolder tmp;
    const std::string folder = tmp.Root() + "saves/";
    ASSERT_TRUE(CreateFolders(folder));
    const std::string source = tmp.Root() + "source.bin";
    ASSERT_TRUE(ReplaceFileAtomically(source, "bytes"));
    const TSave saves[] = {
        {"ReplaceFileAtomically",
         [](const std::string& target, const std::string& bytes, std::string& reason) {
             return ReplaceFileAtomically(target, bytes, &reason);
         }},
        {"CopyFileAtomically",
         [&](const std::string& target, const std::string&, std::string& reason) {
             return CopyFileAtomically(source, target, &reason);
         }},
        {"RenameInFolder",
         [&](const std::string& target, const std::string& bytes, std::string& reason) {
             const std::string own = target + ".own";
             return ReplaceFileAtomically(own, bytes, &reason) && RenameInFolder(own, target, true, &reason);
         }},
    };
    const mode_t umaskBefore = ::umask(077);
    for (const TSave& save : saves) {
        const std::string target = folder + save.What;
        std::string reason;
        ASSERT_TRUE(save.Run(target, "bytes", reason)) << save.What << ": " << reason;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << save.What << ": a new file under umask 077";
        ASSERT_EQ(::chmod(target.c_str(), 06775), 0);
        ASSERT_TRUE(save.Run(target, "bytes", reason)) << save.What << ": " << reason;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0775u) << save.What << ": a file of mode 6775 replaced";
        // A file the user made read-only to keep it: the rename would replace it whatever its mode says.
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        const ino_t kept = st.st_ino;
        EXPECT_FALSE(save.Run(target, "bytes", reason)) << save.What << ": a read-only file replaced";
        EXPECT_NE(reason.find("read-only"), std::string::npos) << save.What << ": " << reason;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, kept) << save.What << ": the read-only file is the one that was there";
        EXPECT_EQ(st.st_mode & 07777, 0444u) << save.What;
    }
    ::umask(umaskBefore);
}

} // namespace

namespace {

// What another account that may write a folder puts at a name of the program's own there: a link to a
// file of the user's, a hard link to it (another account needs fs.protected_hardlinks=0 for that; the
// same account needs nothing), a FIFO that would keep an open waiting for ever.
enum class EPlanted { Link, HardLink, Fifo };

// One use of the door, run on a name: "" when it refused (with its reason), else what it read or did.
struct TDoorUse {
    const char* What;
    bool Writes; // a write in place or a save (a file of another name is refused as well)
    bool Chosen; // a name the user gave: a link the user made is followed
    std::function<std::string(const std::string& name, std::string& reason)> Run;
};

// Runs `use` in a child process, so that an open that waits for ever is a failure, not a hang: what it
// returned and its reason, or nothing when it had not answered within five seconds (it is then killed).
std::optional<std::pair<std::string, std::string>> RunBounded(const TDoorUse& use, const std::string& name) {
    int answer[2];
    if (::pipe(answer) != 0) return std::pair<std::string, std::string>{"", "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        std::string reason;
        const std::string result = use.Run(name, reason);
        const std::string text = result + '\0' + reason;
        (void)!::write(answer[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string text;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ended && std::chrono::steady_clock::now() < until) {
        pollfd fd{answer[0], POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char block[4096];
        const ssize_t n = ::read(answer[0], block, sizeof block);
        if (n <= 0)
            ended = true;
        else
            text.append(block, static_cast<size_t>(n));
    }
    ::close(answer[0]);
    if (!ended) ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!ended) return std::nullopt;
    const size_t cut = text.find('\0');
    if (cut == std::string::npos) return std::pair<std::string, std::string>{text, ""};
    return std::pair<std::string, std::string>{text.substr(0, cut), text.substr(cut + 1)};
}

std::string Refused(std::string& reason) {
    reason = LastErrorText();
    return "";
}

// A byte written through a data file's stream opened in `mode`.
std::function<std::string(const std::string&, std::string&)> StreamWrite(const char* mode) {
    return [mode](const std::string& name, std::string& reason) {
        std::FILE* f = OpenFileStream(name, mode);
        if (!f) return Refused(reason);
        std::fwrite("X", 1, 1, f);
        std::fclose(f);
        return std::string("written");
    };
}

// Every open of the door on a name where another account put a link, a hard link or a FIFO: nothing waits
// on the FIFO, no link is followed at a name of the program's own, no file of another name is written in
// place or read into a save, and the user's file keeps its bytes and its mode; what is refused says why.
TEST(FileDoor, WhatAnotherAccountPutsAtANameIsNeitherWaitedOnNorFollowedNorWrittenThrough) {
    lu::test::TTempProgramFolder tmp;
    const std::string shared = tmp.Root() + "shared/";
    ASSERT_TRUE(CreateFolders(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string privateText = "[Options]\r\nDevice=mine\r\n";
    const std::string mine = tmp.Root() + "private/thesis.ini";
    const TDoorUse uses[] = {
        {"ReadWholeFile, own name", false, false,
         [](const std::string& n, std::string& r) {
             auto t = ReadWholeFile(n, EName::Own);
             return t ? *t : Refused(r);
         }},
        {"ReadFileStart, own name", false, false,
         [](const std::string& n, std::string& r) {
             auto t = ReadFileStart(n, 100, EName::Own);
             return t ? *t : Refused(r);
         }},
        {"ReadFileEnd, own name", false, false,
         [](const std::string& n, std::string& r) {
             auto t = ReadFileEnd(n, 100, nullptr, EName::Own);
             return t ? *t : Refused(r);
         }},
        {"TIniFile", false, false,
         [](const std::string& n, std::string& r) {
             TIniFile ini(n);
             r = ini.ReadFailure();
             return ini.Readable() ? ini.Contents() : "";
         }},
        {"OpenFileForLocks, read", false, false,
         [&](const std::string& n, std::string& r) {
             const int fd = OpenFileForLocks(n, false);
             if (fd < 0) return Refused(r);
             CloseFileForLocks(fd);
             return std::string("opened");
         }},
        {"ReadWholeFile, chosen name", false, true,
         [](const std::string& n, std::string& r) {
             auto t = ReadWholeFile(n);
             return t ? *t : Refused(r);
         }},
        {"OpenFileStream rb", false, true,
         [](const std::string& n, std::string& r) {
             std::FILE* f = OpenFileStream(n, "rb");
             if (!f) return Refused(r);
             std::fclose(f);
             return std::string("opened");
         }},
        {"CopyFileAtomically from it", false, true,
         [&](const std::string& n, std::string& r) {
             return CopyFileAtomically(n, shared + "copy.ini", &r)
                        ? ReadWholeFile(shared + "copy.ini").value_or("")
                        : "";
         }},
        {"UpdateFileUnderLock", true, false,
         [](const std::string& n, std::string& r) {
             return UpdateFileUnderLock(
                        n, [](const std::string* now) { return (now ? *now : std::string()) + "Key=1\r\n"; },
                        &r)
                        ? "saved"
                        : "";
         }},
        {"TIniFile::Save", true, false,
         [](const std::string& n, std::string& r) {
             TIniFile ini(n);
             ini.WriteString("Options", "Key", "1");
             const TSaveOutcome saved = ini.Save();
             r = saved.Why;
             return saved ? "saved" : "";
         }},
        {"CreateEmptyFile", true, false,
         [](const std::string& n, std::string& r) { return CreateEmptyFile(n) ? "emptied" : Refused(r); }},
        {"AppendToFile", true, false,
         [](const std::string& n, std::string& r) {
             return AppendToFile(n, "more") ? "appended" : Refused(r);
         }},
        {"OpenFileStream r+b", true, false, StreamWrite("r+b")},
        {"OpenFileStream w+b", true, false, StreamWrite("w+b")},
        {"OpenFileForLocks, read and write", true, false,
         [](const std::string& n, std::string& r) {
             const int fd = OpenFileForLocks(n, true);
             if (fd < 0) return Refused(r);
             CloseFileForLocks(fd);
             return std::string("opened");
         }},
        {"OpenOrCreateFileForLocks", true, false,
         [](const std::string& n, std::string& r) {
             bool made = false;
             const int fd = OpenOrCreateFileForLocks(n, made);
             if (fd < 0) return Refused(r);
             CloseFileForLocks(fd);
             return std::string("opened");
         }},
        {"RenameInFolder as a replacement", true, false,
         [&](const std::string& n, std::string& r) {
             return RenameInFolder(n, shared + "renamed.ini", true, &r) ? "renamed" : "";
         }},
    };
    const struct {
        const char* Told;
        EPlanted Kind;
    } plants[] = {
        {"a symbolic link", EPlanted::Link}, {"a hard link", EPlanted::HardLink}, {"a FIFO", EPlanted::Fifo}};
    for (const auto& plant : plants)
        for (const TDoorUse& use : uses) {
            const std::string what = std::string(use.What) + " on " + plant.Told;
            tmp.WriteFile("private/thesis.ini", privateText);
            ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
            const std::string name = shared + "cell.ini";
            ::unlink(name.c_str());
            ::unlink((shared + "renamed.ini").c_str());
            ::unlink((shared + "copy.ini").c_str());
            const int planted = plant.Kind == EPlanted::Link       ? ::symlink(mine.c_str(), name.c_str())
                                : plant.Kind == EPlanted::HardLink ? ::link(mine.c_str(), name.c_str())
                                                                   : ::mkfifo(name.c_str(), 0666);
            ASSERT_EQ(planted, 0) << what;
            const auto result = RunBounded(use, name);
            ASSERT_TRUE(result.has_value()) << what << ": still waiting after five seconds";
            const auto& [did, reason] = *result;
            // A link the user made at a name the user chose is followed for reading, and a file of two
            // names read; everything else is refused with its reason.
            const bool mayGoOn = plant.Kind != EPlanted::Fifo &&
                                 (plant.Kind == EPlanted::HardLink ? !use.Writes : use.Chosen && !use.Writes);
            if (mayGoOn) {
                EXPECT_NE(did, "") << what << ": refused (" << reason << ")";
            } else {
                EXPECT_EQ(did, "") << what << ": went on (" << reason << ")";
                EXPECT_NE(reason, "") << what << ": refused without a reason";
            }
            struct stat st {};
            ASSERT_EQ(::stat(mine.c_str(), &st), 0) << what;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << what << ": the user's file changed its mode";
            EXPECT_EQ(ReadWholeFile(mine).value_or(""), privateText) << what << ": the user's file changed";
            struct stat there {};
            if (::lstat((shared + "copy.ini").c_str(), &there) == 0) {
                EXPECT_TRUE(mayGoOn) << what << ": copied";
            }
        }
}

// A symbolic link at a name the user gave is followed when the user (or the system) made it, or when the
// account that made it leads to a file of its own; one another account made to a file of the user's is not,
// since that account could not read the file itself, and the refusal says so.
TEST(FileDoor, ALinkAnotherAccountMadeIsFollowedOnlyToAFileOfThatAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another account to make the links needs root";
    lu::test::TTempProgramFolder tmp;
    const std::string shared = tmp.Root() + "shared/", mine = tmp.Root() + "private/thesis.txt";
    ASSERT_TRUE(CreateFolders(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(tmp.Root().c_str(), 0711), 0);
    tmp.WriteFile("private/thesis.txt", "unpublished");
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    ASSERT_EQ(::chmod((tmp.Root() + "private").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(mine.c_str(), (shared + "by me.txt").c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kOther = 65534;
        const std::string theirs = shared + "theirs.txt";
        const bool made = ::setgid(kOther) == 0 && ::setuid(kOther) == 0 &&
                          ::symlink(mine.c_str(), (shared + "to mine.txt").c_str()) == 0 &&
                          ::close(::open(theirs.c_str(), O_CREAT | O_WRONLY, 0644)) == 0 &&
                          ::symlink(theirs.c_str(), (shared + "to theirs.txt").c_str()) == 0 &&
                          ::symlink((tmp.Root() + "private").c_str(), (shared + "folder").c_str()) == 0 &&
                          ::symlink(shared.c_str(), (shared + "their folder").c_str()) == 0;
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other account made no links";

    EXPECT_EQ(ReadWholeFile(shared + "by me.txt").value_or("refused"), "unpublished");
    EXPECT_EQ(ReadWholeFile(shared + "to theirs.txt").value_or("refused"), "");
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(shared + "to mine.txt").has_value())
        << "read through the other account's link";
    EXPECT_EQ(errno, kOtherAccountsLink);
    EXPECT_NE(FailureReason().find("another account"), std::string::npos) << FailureReason();
    // A folder of the path swapped for a link to the user's private folder, which holds a file of that name.
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(shared + "folder/thesis.txt").has_value())
        << "read through the other account's link to a folder";
    EXPECT_EQ(errno, kOtherAccountsLink);
    EXPECT_EQ(ReadWholeFile(shared + "their folder/theirs.txt").value_or("refused"), "");
    std::string reason;
    EXPECT_FALSE(CopyFileAtomically(shared + "to mine.txt", shared + "copy.txt", &reason));
    EXPECT_NE(reason.find(shared + "to mine.txt"), std::string::npos) << reason;
    EXPECT_FALSE(FileExists(shared + "copy.txt"));
}

} // namespace

namespace {

// In a shared folder with the sticky bit (mode 1777, as /tmp) only the owner of an entry, or of the folder,
// may replace or move it. Another account's link or writable file at the name a save of the user's renames
// over: every routine of the door that renames a file over a name (or moves one aside to replace it) is
// refused as before, says that an entry of another account stands there, and leaves that entry as it was.
// The saves run as an unprivileged account (the superuser may replace any entry), the test's own account
// planting the entries.
TEST(FileDoor, ASaveRefusedForAnotherAccountsEntryInAStickyFolderSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "the saves are made by another account, which becoming needs root";
    lu::test::TTempProgramFolder tmp;
    const std::string shared = tmp.Root() + "sticky/";
    ASSERT_TRUE(CreateFolders(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(tmp.Root().c_str(), 0711), 0);
    const std::string source = tmp.Root() + "source.bin";
    tmp.WriteFile("source.bin", "copied");
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const std::string setAside = std::string(kSetAsidePrefix) + "cell.ini.abcdef.tmp";

    struct TRenameOver {
        const char* What;
        std::string Planted; // the name in the folder the other account's entry stands at
        // What a link planted there tells ("" when none is planted: it is no file set aside); a file planted
        // there tells what the sticky bit keeps.
        std::string LinkTold;
        std::function<std::string(const std::string& target)> Run; // the reason told, "" when it went on
    };
    const std::string keptText = "only its owner may";
    const auto told = [](bool done, const std::string& reason) {
        return done ? std::string() : reason.empty() ? std::string("no reason") : reason;
    };
    const TRenameOver renames[] = {
        {"ReplaceFileAtomically", "cell.ini", keptText,
         [&](const std::string& target) {
             std::string reason;
             return told(ReplaceFileAtomically(target, "mine", &reason), reason);
         }},
        {"CopyFileAtomically", "cell.ini", keptText,
         [&](const std::string& target) {
             std::string reason;
             return told(CopyFileAtomically(source, target, &reason), reason);
         }},
        {"TNewFileBeside::PutInPlace", "cell.ini", keptText,
         [&](const std::string& target) {
             TNewFileBeside file(target, ".~kxt");
             std::string reason = file.Failure();
             return told(file.Write("mine") && file.PutInPlace(&reason), reason);
         }},
        {"RenameInFolder as a replacement", "cell.ini", keptText,
         [&](const std::string& target) {
             std::string reason;
             return told(ReplaceFileAtomically(target + ".own", "mine", &reason) &&
                             RenameInFolder(target + ".own", target, true, &reason),
                         reason);
         }},
        {"RenameInFolder", "cell.ini", keptText,
         [&](const std::string& target) {
             std::string reason;
             return told(ReplaceFileAtomically(target + ".own", "mine", &reason) &&
                             RenameInFolder(target + ".own", target, false, &reason),
                         reason);
         }},
        // A link at the name is refused as it is opened, before any rename.
        {"MoveFileAside", "cell.ini", FileErrorText(ELOOP),
         [&](const std::string& target) {
             TFileAside aside;
             std::string reason;
             const bool moved = MoveFileAside(target, aside, reason);
             if (moved) PutFileAsideBack(aside, reason);
             return told(moved, reason);
         }},
        {"PutBackFilesLeftAside", setAside, "",
         [&](const std::string&) {
             const std::vector<TLeftAside> left = PutBackFilesLeftAside(shared);
             if (left.size() != 1) return std::to_string(left.size()) + " files found set aside";
             return told(left.front().PutBack, left.front().Reason);
         }},
    };
    constexpr uid_t kSaver = 65534;
    const struct {
        const char* Told;
        bool Link;
    } plants[] = {{"a link", true}, {"a file every account may write", false}};
    for (const TRenameOver& rename : renames)
        for (const auto& plant : plants) {
            if (plant.Link && rename.LinkTold.empty()) continue;
            const std::string what = std::string(rename.What) + " over " + plant.Told;
            std::filesystem::remove_all(shared);
            ASSERT_TRUE(CreateFolders(shared));
            ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
            const std::string name = shared + rename.Planted;
            if (plant.Link) {
                ASSERT_EQ(::symlink(source.c_str(), name.c_str()), 0) << what;
            } else {
                tmp.WriteFile("sticky/" + rename.Planted, "theirs");
                ASSERT_EQ(::chmod(name.c_str(), 0666), 0) << what;
            }
            struct stat before {};
            ASSERT_EQ(::lstat(name.c_str(), &before), 0) << what;
            const TDoorUse save{rename.What, true, false,
                                [&](const std::string& target, std::string& reason) {
                                    const bool saver = ::setgroups(0, nullptr) == 0 &&
                                                       ::setresgid(kSaver, kSaver, kSaver) == 0 &&
                                                       ::setresuid(kSaver, kSaver, kSaver) == 0;
                                    reason = saver ? rename.Run(target) : "the saver's account not taken";
                                    return std::string();
                                }};
            const auto result = RunBounded(save, shared + "cell.ini");
            ASSERT_TRUE(result.has_value()) << what << ": still waiting after five seconds";
            const std::string& reason = result->second;
            const std::string expected = plant.Link ? rename.LinkTold : keptText;
            EXPECT_TRUE(reason.find(expected) != std::string::npos &&
                        (expected != keptText || reason.find("another account") != std::string::npos))
                << what << ": told \"" << reason << "\", not \"" << expected << "\"";
            struct stat after {};
            ASSERT_EQ(::lstat(name.c_str(), &after), 0) << what << ": the other account's entry is gone";
            EXPECT_EQ(after.st_ino, before.st_ino) << what << ": the other account's entry was replaced";
            if (!plant.Link) {
                EXPECT_EQ(ReadWholeFile(name).value_or(""), "theirs") << what;
            }
            for (const auto& entry : std::filesystem::directory_iterator(shared))
                EXPECT_FALSE(entry.path().filename().string().starts_with(".~"))
                    << what << ": left " << entry.path();
        }
}

} // namespace
