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

} // namespace
