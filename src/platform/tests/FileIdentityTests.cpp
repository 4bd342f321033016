// Two names of one file are told from two files by the file itself: every other way of reaching a file
// (".", "..", a symbolic link to it or to its folder, a second hard link) is the same file; a copy of its
// bytes, a missing file and an empty name are not.
#include "platform/FileIdentity.h"

#include "TempProgramFolder.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace lu::platform;
namespace fs = std::filesystem;

TEST(FileIdentity, EveryOtherNameOfAFileIsTheSameFileAndNothingElseIs) {
    lu::test::TTempProgramFolder tmp;
    tmp.WriteFile("data/sub/keep", "");
    tmp.WriteFile("data/cell.kxr", "cell");
    tmp.WriteFile("data/copy.kxr", "cell");
    const std::string data = tmp.Root() + "data/";
    const std::string cell = data + "cell.kxr";
    fs::create_symlink(cell, data + "link.kxr");
    fs::create_hard_link(cell, data + "hard.kxr");
    fs::create_directory_symlink(data, tmp.Root() + "folderlink");
    fs::create_symlink(data + "missing.kxr", data + "dangling.kxr");
    struct TName {
        std::string Name;
        bool Same;
    };
    const TName names[] = {
        {cell, true},
        {data + "./cell.kxr", true},
        {data + "sub/../cell.kxr", true},
        {data + ".//cell.kxr", true},
        {data + "link.kxr", true},
        {data + "hard.kxr", true},
        {tmp.Root() + "folderlink/cell.kxr", true},
        {data + "copy.kxr", false},
        {data + "missing.kxr", false},
        {data + "dangling.kxr", false},
        {data + "sub/../missing/../cell.kxr", false}, // a folder on the way that does not exist
        {data, false},
        {"", false},
    };
    for (const TName& n : names) {
        EXPECT_EQ(IsSameFile(n.Name, cell), n.Same) << n.Name;
        EXPECT_EQ(IsSameFile(cell, n.Name), n.Same) << n.Name;
    }
    EXPECT_FALSE(IsSameFile(data + "missing.kxr", data + "missing.kxr")) << "a file yet to be made";
    EXPECT_EQ(SameFileAmong(data + "sub/../hard.kxr", {data + "copy.kxr", data + "link.kxr", cell}),
              data + "link.kxr");
    EXPECT_EQ(SameFileAmong(data + "copy.kxr", {cell, data + "link.kxr"}), std::nullopt);
    EXPECT_EQ(SameFileAmong(data + "missing.kxr", {data + "missing.kxr"}), std::nullopt);
}

} // namespace
