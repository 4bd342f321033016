// The door every write of a file goes through (platform/Files.h), against another account that may write
// the folder (mode 0777 without the sticky bit, as a lab's shared results folder) and swaps every name
// made there for a link to a file of the user's: that file keeps its bytes and its permissions, and every
// save either lands whole at its target's name, a file and no link, or is told as failed.
#include "platform/Files.h"
#include "platform/Folders.h"

#include "NameSwapper.h"
#include "TempProgramFolder.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>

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
TEST(FileDoor, ASavedFileTakesTheUmaskOrTheReplacedFilesBitsAndNeverASetUserBit) {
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
    }
    ::umask(umaskBefore);
}

} // namespace
