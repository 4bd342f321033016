/*
 * Runs the copy and name-numbering helpers on files in a temporary folder and on plain strings.
 * The copy is checked by reading the target back, and its failures by the returned false.
 */
#include "fileio/TextFiles.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::fileio;

TEST(TextFiles, CopyFileContentsCopiesEveryBlockAndReplacesTheTarget) {
    lu::test::TTempProgramFolder tmp;
    std::string big;
    // Multiplying by 7 steps through all 256 byte values before repeating, NUL, CR and LF among
    // them, so a copy that handled bytes as text would differ.
    for (int i = 0; i < 5000; ++i)
        big += static_cast<char>(i * 7);
    for (const std::string& content : {std::string(), std::string("x"), std::string(1024, 'k'), big}) {
        tmp.WriteFile("src.bin", content);
        tmp.WriteFile("dst.bin", std::string(9000, 'o')); // longer than any source: must be emptied
        EXPECT_TRUE(CopyFileContents(tmp.Root() + "dst.bin", tmp.Root() + "src.bin"));
        EXPECT_EQ(tmp.ReadFile("dst.bin"), content) << "size " << content.size();
    }
}

TEST(TextFiles, CopyFileContentsFailsWithoutSourceOrTarget) {
    lu::test::TTempProgramFolder tmp;
    EXPECT_FALSE(CopyFileContents(tmp.Root() + "dst.bin", tmp.Root() + "missing.bin"));
    tmp.WriteFile("src.bin", "abc");
    EXPECT_FALSE(CopyFileContents(tmp.Root() + "no/folder/dst.bin", tmp.Root() + "src.bin"));
    EXPECT_EQ(tmp.ReadFile("src.bin"), "abc");
}

TEST(TextFiles, MakeNumberedFileName) {
    struct {
        const char* Name;
        uint8_t Number;
        const char* Expected;
    } cases[] = {
        {"/data/~run.kxr", 3, "/data/run_03.kxr"},
        {"/data/run.kxr", 12, "/data/run_12.kxr"},
        {"/data/run", 7, "/data/run_07"},
        {"/data/v1.5/run", 200, "/data/v1.5/run_200"}, // a dotted folder is not cut
        {"~~a.b.c", 0, "~a.b_00.c"},
        {"C:\\x\\~y.txt", 1, "C:\\x\\y_01.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeNumberedFileName(c.Name, c.Number), c.Expected) << c.Name;
    // Uncut, the name would take 308 bytes: the slash, 300 letters, "_01" and ".txt".
    EXPECT_EQ(MakeNumberedFileName("/" + std::string(300, 'a') + ".txt", 1).size(), 255u);
}
