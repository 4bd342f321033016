#include "fileio/XLQfileIO.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::fileio;

namespace {

// Reads every line of a file the way the log trimming does, with the given block size.
std::vector<std::string> ReadAllLines(const std::string& path, size_t block, bool* error = nullptr) {
    std::vector<std::string> lines;
    int h = OpenFileShared(path, fmRead);
    EXPECT_GE(h, 0);
    TTextReader r;
    InitTextReader(r, block);
    for (int guard = 0; guard < 100000; ++guard) {
        lines.push_back(ReadTextLine(h, r));
        if (r.EndOfFile || r.Error) break;
    }
    if (error) *error = r.Error;
    CloseFileSafe(h);
    return lines;
}

} // namespace

TEST(FileIO, CloseFileSafeClosesOnceAndLeavesNegativeHandles) {
    lu::test::TTempProgramFolder tmp;
    lu::test::TScriptedMessageBoxes boxes;
    int h = CreateFileRetry(tmp.Root() + "a.txt");
    ASSERT_GE(h, 0);
    CloseFileSafe(h);
    EXPECT_EQ(h, -1);
    CloseFileSafe(h); // second call on the same variable: nothing
    EXPECT_EQ(h, -1);
    int neg = -5;
    CloseFileSafe(neg);
    EXPECT_EQ(neg, -5);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(FileIO, SizeByNameAndWriteLnAppendsCrLf) {
    lu::test::TTempProgramFolder tmp;
    const std::string path = tmp.Root() + "w.txt";
    EXPECT_EQ(FileSizeByName(path), 0);
    EXPECT_EQ(FileSizeByName(tmp.Root()), 0); // a folder is no file
    int h = CreateFileRetry(path);
    ASSERT_GE(h, 0);
    EXPECT_TRUE(WriteLnToFile(h, "ab\xB5"));
    EXPECT_TRUE(WriteLnToFile(h, ""));
    CloseFileSafe(h);
    EXPECT_EQ(tmp.ReadFile("w.txt"), "ab\xB5\r\n\r\n");
    EXPECT_EQ(FileSizeByName(path), 7);
    // Appending at the end of an existing file.
    h = OpenFileShared(path, fmWrite);
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileSeek(h, 0, 2), 7);
    EXPECT_TRUE(WriteLnToFile(h, "c"));
    CloseFileSafe(h);
    EXPECT_EQ(tmp.ReadFile("w.txt"), "ab\xB5\r\n\r\nc\r\n");
    EXPECT_FALSE(WriteLnToFile(-1, "x"));
    EXPECT_EQ(OpenFileShared(tmp.Root() + "missing.txt", fmRead), -1);
    EXPECT_EQ(CreateFileRetry(tmp.Root() + "no/such/folder.txt"), -1);
}

TEST(FileIO, ReadTextLineSplitsAtCrAndKeepsLoneLf) {
    lu::test::TTempProgramFolder tmp;
    struct TCase {
        std::string Content;
        std::vector<std::string> Lines; // the last one comes with the end-of-file flag
    } cases[] = {
        {"", {""}},
        {"abc", {"abc"}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb\rc", {"a", "b", "c"}}, // CR-only ends keep every first character
        {"a\nb\r\nc", {"a\nb", "c"}}, // a lone LF is no line end
        {"a\r\n\r\nb", {"a", "", "b"}},
        {std::string("x\0y\r\n", 5), {"x\x01y", ""}}, // NUL reaches the line as 0x01
    };
    for (const auto& c : cases) {
        tmp.WriteFile("t.txt", c.Content);
        for (size_t block : {size_t(1), size_t(2), size_t(3), size_t(1024)}) {
            EXPECT_EQ(ReadAllLines(tmp.Root() + "t.txt", block), c.Lines)
                << "content size " << c.Content.size() << ", block " << block;
        }
    }
}

TEST(FileIO, CrLfSplitAcrossBlocksReadsLikeOneBlock) {
    lu::test::TTempProgramFolder tmp;
    std::string text(1023, 'a');
    text += "\r\nsecond\r\nthird"; // the CR is the last byte of the first 1024-byte block
    tmp.WriteFile("t.txt", text);
    const auto lines = ReadAllLines(tmp.Root() + "t.txt", 1024);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(1023, 'a'));
    EXPECT_EQ(lines[1], "second");
    EXPECT_EQ(lines[2], "third");
    // A file that is exactly one block long ending in CR LF.
    tmp.WriteFile("u.txt", std::string(1022, 'b') + "\r\n");
    EXPECT_EQ(ReadAllLines(tmp.Root() + "u.txt", 1024),
              (std::vector<std::string>{std::string(1022, 'b'), ""}));
}

TEST(FileIO, ReadOnAnInvalidHandleReportsAnError) {
    TTextReader r;
    InitTextReader(r);
    EXPECT_EQ(ReadTextLine(-1, r), "");
    EXPECT_TRUE(r.Error);
    EXPECT_EQ(FileRead(12345, nullptr, 0), -1);
    EXPECT_EQ(FileSeek(-1, 0, 0), -1);
}

TEST(FileIO, CountTextLinesIsOnePlusTheCrs) {
    lu::test::TTempProgramFolder tmp;
    tmp.WriteFile("e.txt", "");
    EXPECT_EQ(CountTextLines(tmp.Root() + "e.txt"), 1);
    tmp.WriteFile("c.txt", std::string(2000, 'x') + "\r\n\r\ny\rz");
    EXPECT_EQ(CountTextLines(tmp.Root() + "c.txt"), 4);
    EXPECT_EQ(CountTextLines(tmp.Root() + "missing.txt"), 0);
}
