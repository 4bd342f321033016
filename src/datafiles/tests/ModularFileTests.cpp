#include <gtest/gtest.h>

#include "DataFileBuilder.h"
#include "TempProgramFolder.h"
#include "datafiles/FileAccess.h"
#include "datafiles/ModularFile.h"
#include "datafiles/SettingsModule.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

class ModularFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        Folder.WriteFile(name, bytes);
        return Folder.Root() + name;
    }
    bool Find(const std::string& path, const std::string& shortName, int64_t& pos) {
        TModuleHeader mh;
        int h = -1;
        bool ok = FindModule(path, shortName, {}, pos, mh, h);
        CloseFileSafe(h);
        return ok;
    }
    lu::test::TTempProgramFolder Folder;
};

TEST_F(ModularFileTest, HeadersHaveTheirSizesAndFields) {
    auto fh = BuildFileHeader();
    EXPECT_EQ(std::string(fh.begin(), fh.begin() + 22), "VARNOLITH MODULAR FILE");
    EXPECT_EQ(fh[22], 0x1A);
    EXPECT_EQ(std::string(fh.begin() + 23, fh.begin() + 48), std::string(25, ' '));
    EXPECT_EQ(GetI32(fh.data() + 48), 0);
    auto mh = EncodeModuleHeader(kDataShort, kDataLong, 1234, 2, "12/31/26");
    EXPECT_EQ(std::string(mh.begin(), mh.begin() + 16), "MODULEXLQ data  ");
    EXPECT_EQ(GetI32(mh.data() + 41), 1234);
    EXPECT_EQ(GetI32(mh.data() + 45), 2);
    EXPECT_EQ(std::string(mh.begin() + 49, mh.end()), "12/31/26");
    auto back = DecodeModuleHeader(mh.data());
    EXPECT_TRUE(back.HasModuleTag);
    EXPECT_EQ(back.LongName, kDataLong);
    EXPECT_EQ(ModuleDateText().size(), 8u);
}

TEST_F(ModularFileTest, FindsModulesInOrderAndFailsCleanly) {
    TDataFileBuilder b;
    b.Module("AAAAAAAAAA", {1, 2, 3}).Module("BBBBBBBBBB", {4}).Module("AAAAAAAAAA", {5, 6});
    const auto path = Write("f.kxr", b.Text());
    int64_t pos = 0;
    ASSERT_TRUE(Find(path, "BBBBBBBBBB", pos));
    EXPECT_EQ(pos, 52 + 57 + 3 + 57);
    ASSERT_TRUE(Find(path, "AAAAAAAAAA", pos));
    EXPECT_EQ(pos, 52 + 57); // the first in file order
    EXPECT_FALSE(Find(path, "CCCCCCCCCC", pos));

    // With wrap, a handle past the first occurrence finds the next one first, then wraps.
    TModuleHeader mh;
    int h = -1;
    ASSERT_TRUE(FindModule(path, "BBBBBBBBBB", {}, pos, mh, h));
    ASSERT_EQ(FileSeek(h, pos + mh.Length, 0), pos + mh.Length); // past B's data, at the next header
    ASSERT_TRUE(FindModule(path, "AAAAAAAAAA", {.OpenFile = false, .Wrap = true}, pos, mh, h));
    EXPECT_EQ(pos, 52 + 57 + 3 + 57 + 1 + 57);
    ASSERT_EQ(FileSeek(h, pos + mh.Length, 0), pos + mh.Length); // at the end: wraps to the start
    ASSERT_TRUE(FindModule(path, "BBBBBBBBBB", {.OpenFile = false, .Wrap = true}, pos, mh, h));
    EXPECT_EQ(pos, 52 + 57 + 3 + 57);
    CloseFileSafe(h);
    CloseFileSafe(h); // a second close does nothing
    EXPECT_EQ(h, -1);
}

TEST_F(ModularFileTest, EdgesOfTheChain) {
    int64_t pos = 0;
    // Only the file header: no module, no error.
    EXPECT_FALSE(Find(Write("empty.kxr", TDataFileBuilder().Text()), "XLQ data  ", pos));
    // A length pointing past the end: that module is still found, the next is not.
    TDataFileBuilder b;
    b.Module("AAAAAAAAAA", {1, 2}, 0, 100000).Module("BBBBBBBBBB", {1});
    const auto path = Write("long.kxr", b.Text());
    EXPECT_TRUE(Find(path, "AAAAAAAAAA", pos));
    EXPECT_FALSE(Find(path, "BBBBBBBBBB", pos));
    // "module" in lower case is an error, not a match.
    TDataFileBuilder c;
    c.Module("AAAAAAAAAA", {1});
    c.Bytes[52] = 'm';
    EXPECT_FALSE(Find(Write("lower.kxr", c.Text()), "AAAAAAAAAA", pos));
    // Not a modular file.
    EXPECT_FALSE(Find(Write("text.kxr", std::string(200, 'x')), "AAAAAAAAAA", pos));
    // Missing file.
    EXPECT_FALSE(Find(Folder.Root() + "none.kxr", "AAAAAAAAAA", pos));
}

// A length that would lead the scan back onto a header (-57 is exactly the header just read) used to
// keep every search of the file going round for ever.
TEST_F(ModularFileTest, LengthsThatDoNotMoveForwardBreakTheChain) {
    struct TCase {
        int32_t Length;
        const char* Name;
    };
    for (const TCase& c : {TCase{-57, "own header"}, TCase{-1, "one byte back"},
                           TCase{-(57 + 3 + 57), "previous header"}, TCase{INT32_MIN, "smallest"}}) {
        TDataFileBuilder b;
        b.Module("AAAAAAAAAA", {1, 2, 3}).Module(kSetShort, {6, 0}).Module(kDataShort, {9});
        PutI32(b.Bytes.data() + 52 + 57 + 3 + 41, c.Length); // the settings module's length
        const auto path = Write("back.kxr", b.Text());
        int64_t pos = 0;
        EXPECT_TRUE(Find(path, "AAAAAAAAAA", pos)) << c.Name; // intact modules before stay readable
        EXPECT_TRUE(Find(path, kSetShort, pos)) << c.Name;    // the broken one is found by its own name
        EXPECT_FALSE(Find(path, kDataShort, pos)) << c.Name;  // nothing after the break
        std::vector<TModuleEntry> modules;
        std::string error;
        EXPECT_FALSE(ListModules(path, modules, error)) << c.Name;
        EXPECT_EQ(modules.size(), 2u) << c.Name;
        EXPECT_NE(error.find("broken module chain"), std::string::npos) << error;
        std::string comments;
        EXPECT_FALSE(ReadCommentsModule(path, comments)) << c.Name;

        // A handle past the break that wraps round searches the front part only, once.
        TModuleHeader mh;
        int h = -1;
        ASSERT_TRUE(FindModule(path, kSetShort, {}, pos, mh, h));
        EXPECT_FALSE(FindModule(path, kDataShort, {.OpenFile = false, .Wrap = true}, pos, mh, h)) << c.Name;
        CloseFileSafe(h);
    }
}

TEST_F(ModularFileTest, TruncatedAtEveryOffsetNeverFindsBeyondTheCut) {
    TDataFileBuilder b;
    b.Module("AAAAAAAAAA", {1, 2, 3}).Module("BBBBBBBBBB", {4, 5});
    const std::string full = b.Text();
    const size_t bStart = 52 + 57 + 3; // header of B
    for (size_t n = 0; n <= full.size(); ++n) {
        const auto path = Write("cut.kxr", full.substr(0, n));
        int64_t pos = 0;
        const bool found = Find(path, "BBBBBBBBBB", pos);
        EXPECT_EQ(found, n >= bStart + 57) << n;
    }
}

TEST_F(ModularFileTest, TaggedBlocksAreTakenOnlyWhenTheyMatch) {
    const auto path = Folder.Root() + "tag.bin";
    int h = CreateFileRetry(path);
    ASSERT_GE(h, 0);
    const uint8_t data[3] = {7, 8, 9};
    ASSERT_TRUE(WriteTaggedBlock(h, 9, 3, 20, data, 3));
    ASSERT_TRUE(WriteVersionedRecord(h, 5, 4, data, 3));
    CloseFileSafe(h);
    h = OpenFileShared(path, fmRead);
    std::vector<uint8_t> payload;
    uint8_t version = 0;
    EXPECT_EQ(ReadTaggedBlock(h, 3, 20, false, 0, payload, version), 0); // wrong tag: position kept
    EXPECT_EQ(FilePos(h), 0);
    EXPECT_EQ(ReadTaggedBlock(h, 9, 20, true, 2, payload, version), 0); // wrong version
    EXPECT_EQ(ReadTaggedBlock(h, 9, 20, true, 3, payload, version), 1);
    ASSERT_EQ(payload.size(), 13u);
    EXPECT_EQ(payload[0], 7);
    EXPECT_EQ(payload[12], 0);
    int32_t len = 0;
    ASSERT_TRUE(ReadVersionedHead(h, version, len));
    EXPECT_EQ(version, 5);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(ReadTaggedBlock(h, 9, 20, false, 0, payload, version), 0); // short read at the end
    CloseFileSafe(h);
}

} // namespace

// The module table read once for several readers finds what a search of its own would find, on whole
// files and on damaged ones.
TEST_F(ModularFileTest, TheModuleTableFindsWhatFindModuleFinds) {
    std::vector<std::string> files;
    TDataFileBuilder plain;
    plain.Module("AAAAAAAAAA", {1, 2, 3})
        .Module(kSetShort, {6, 0})
        .Module("AAAAAAAAAA", {5})
        .Module(kDataShort, {9});
    const std::string whole = plain.Text();
    for (size_t n = 0; n <= whole.size(); ++n)
        files.push_back(whole.substr(0, n));
    for (int32_t length : {-57, -1, 100000}) {
        TDataFileBuilder b = plain;
        PutI32(b.Bytes.data() + 52 + 57 + 3 + 41, length);
        files.push_back(b.Text());
    }
    TDataFileBuilder lower = plain;
    lower.Bytes[52 + 57 + 3 + 57 + 2] = 'm'; // the third header
    files.push_back(lower.Text());
    files.push_back(std::string(200, 'x'));
    for (size_t i = 0; i < files.size(); ++i) {
        const auto path = Write("table.kxr", files[i]);
        TModuleTable table;
        int h = -1;
        ReadModuleTable(path, fmRead, h, table);
        CloseFileSafe(h);
        for (const std::string& name : {std::string("AAAAAAAAAA"), std::string(kSetShort),
                                        std::string(kDataShort), std::string("CCCCCCCCCC")}) {
            int64_t pos = 0;
            const bool found = Find(path, name, pos);
            const TModuleEntry* entry = table.Find(name);
            ASSERT_EQ(entry != nullptr, found) << i << " " << name;
            if (entry) {
                EXPECT_EQ(entry->DataPos, pos) << i << " " << name;
            }
        }
    }
}
