/*
 * Checks the table of loop start points wherever it can be stored: a module of the data file, an
 * index text beside it, or the loop lines of a text data file. Each test writes small files into a
 * temporary folder, valid or damaged, and compares what the readers return. A table holds one
 * entry more than there are loops, since its last entry closes the last loop. The later tests
 * cover the cycle, pad and shot ranges taken from the data points, then the selection texts, which
 * are parsed against a limit and, when refused, lead to a question to the user.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>

#include "DataFileBuilder.h"
#include "RawFileMaker.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/ModularFile.h"
#include "foundation/RefElectrodes.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;
namespace fs = std::filesystem;

namespace {

class LoopIndexesTest : public ::testing::Test {
protected:
    void SetUp() override { lu::foundation::InitRefElectrodes(); }
    std::string Path(const std::string& name) const { return Folder.Root() + name; }
    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is closed at the end of the statement and
        // complete before a reader opens it. Binary mode keeps each "\r\n" exactly as the test
        // wrote it.
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    // A modular file with a data module of one time variable and two points, then a loop module when
    // a payload is given.
    struct TLoop {
        std::vector<uint8_t> Payload;
        // Put in the module header as given, not derived from Payload, so a test can declare a
        // length that contradicts the bytes.
        int32_t Version = 0, Length = 0;
    };
    std::string Modular(const std::string& name, const TLoop* loop = nullptr) {
        std::vector<uint8_t> data = DataHeader(2, {4});
        // Two points of 8 bytes each, all zero.
        data.resize(data.size() + 16, 0);
        TDataFileBuilder b;
        b.Module(kDataShort, data, 2);
        if (loop) b.Module(kLoopShort, loop->Payload, loop->Version, loop->Length);
        Write(name, b.Text());
        return Path(name);
    }
    TLoop LoopModule(int32_t count, std::vector<uint32_t> entries, int32_t version, int32_t length) {
        // The payload is a 4-byte count, 4 bytes for each entry and a 256-byte trailer of zeros.
        // Two entries give 4 + 8 + 256 = 268 bytes, the length an intact module of that size
        // declares.
        TLoop m{std::vector<uint8_t>(4 + 4 * entries.size() + 256, 0), version, length};
        // The count is taken from the caller rather than from the number of entries, so the two
        // can disagree.
        PutI32(m.Payload.data(), count);
        for (size_t k = 0; k < entries.size(); ++k)
            PutU32(m.Payload.data() + 4 + 4 * k, entries[k]);
        return m;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(LoopIndexesTest, LoopModuleWrittenAndReadBack) {
    const std::string file = Modular("run.kxr");
    ASSERT_TRUE(AppendLoopModule(file, {0, 5, 9}, true));
    std::vector<TModuleEntry> modules;
    std::string error;
    ASSERT_TRUE(ListModules(file, modules, error)) << error;
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[1].Header.ShortName, kLoopShort);
    EXPECT_EQ(modules[1].Header.LongName, "XLQ expt. loop indexes   ");
    // Three entries take 12 bytes, and the count and trailer 260, so 272 in all.
    EXPECT_EQ(modules[1].Header.Length, 4 * 3 + 260);
    EXPECT_EQ(modules[1].Header.Version, 0);
    TLoopTable table;
    ASSERT_TRUE(ReadLoopModule(file, table));
    EXPECT_EQ(table, (TLoopTable{0, 5, 9}));
    // The three entries bound two loops, starting at 0 and 5; the 9 only ends the second.
    EXPECT_EQ(GetFileLoopCount(file), 2);

    Boxes.Answer({lu::platform::IDOK});
    EXPECT_FALSE(AppendLoopModule(Path("no/such.kxr"), {0, 1}, true));
    // The system's error text is put in with strerror, because its wording depends on the
    // platform.
    EXPECT_EQ(Boxes.Texts().back(), "Can not append loops information to " + Path("no/such.kxr") +
                                        " file : " + std::strerror(ENOENT) + " !");
}

// Damaged loop modules are ignored (before anything is allocated) and the text beside the file is tried.
TEST_F(LoopIndexesTest, DamagedLoopModulesFallBackToTheIndexText) {
    // Each row spoils one thing in a module whose length would otherwise fit its entries. A count
    // of 100000000 would need about 400 MB of entries while the module declares 268 bytes, and a
    // length of 12 covers the count and two entries but no trailer.
    struct TCase {
        const char* Why;
        int32_t Count;
        std::vector<uint32_t> Entries;
        int32_t Version, Length;
    } cases[] = {
        {"version 1", 2, {0, 4}, 1, 268},
        {"count 0", 0, {}, 0, 260},
        {"count beyond the length", 100000000, {0, 4}, 0, 268},
        {"negative count", -2, {0, 4}, 0, 268},
        {"length without the trailer", 2, {0, 4}, 0, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        const TLoop loop = LoopModule(c.Count, c.Entries, c.Version, c.Length);
        const std::string file = Modular("bad.kxr", &loop);
        TLoopTable table;
        EXPECT_FALSE(ReadLoopModule(file, table));
        EXPECT_TRUE(table.empty());
        // The row before left its index text here. Without the removal, the next call would
        // succeed from that text instead of failing for lack of both sources.
        fs::remove(Path("bad_LOOP.txt"));
        EXPECT_FALSE(GetFileLoops(file, table));
        Write("bad_LOOP.txt", "XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n7\r\n");
        ASSERT_TRUE(GetFileLoops(file, table));
        EXPECT_EQ(table, (TLoopTable{0, 7}));
    }
    // A module cut inside its entries.
    TLoop cut = LoopModule(3, {0, 4, 8}, 0, 272);
    // Of 272 bytes, 10 remain: the count, the first entry and half of the second. The header still
    // declares 272, so only the missing bytes can reveal the damage.
    cut.Payload.resize(cut.Payload.size() - 262);
    TLoopTable table;
    EXPECT_FALSE(ReadLoopModule(Modular("cut.kxr", &cut), table));
}

TEST_F(LoopIndexesTest, LoopIndexTextIsReadStrictly) {
    // The last number may lack its line end, but the title must match in case and an empty line
    // between numbers is refused. 99999999999 does not fit in 32 bits.
    struct TCase {
        std::string Text;
        bool Ok;
        TLoopTable Table;
    } cases[] = {
        {"XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n10\r\n20", true, {0, 10, 20}},
        {"XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n10\r\n", true, {0, 10}},
        {"XLQ Experiment Loop Indexes\r\n0\r\n10\r\n", false, {}},
        {"XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n\r\n10\r\n", false, {}},
        {"XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n1.5\r\n", false, {}},
        {"XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n-3\r\n", false, {}},
        {"XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n99999999999\r\n", false, {}},
        {"XLQ EXPERIMENT LOOP", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Write("t_LOOP.txt", c.Text);
        TLoopTable table;
        EXPECT_EQ(ReadLoopIndexText(Path("t_LOOP.txt"), table), c.Ok);
        // A refused text leaves the table empty, even when its first numbers were readable.
        EXPECT_EQ(table, c.Table);
    }
    EXPECT_EQ(LoopIndexTextName("/d/run.kxr"), "/d/run_LOOP.txt");
}

TEST_F(LoopIndexesTest, LoopLinesOfATextDataFile) {
    // A loop line names its first and last point, and the table closes with the last point plus
    // one: 0 to 9 and 10 to 19 give 0, 10, 20. When two loops are announced but one line is
    // present, that one is kept; an announced 2000000000 is refused despite its readable line.
    struct TCase {
        std::string Text;
        bool Ok;
        TLoopTable Table;
    } cases[] = {
        {"Ondrix ASCII FILE\r\nNumber of loops : 2\r\nLoop 0 from point number 0 to 9\r\n"
         "Loop 1 from point number 10 to 19\r\n\r\ntime/s\r\n",
         true,
         {0, 10, 20}},
        {"Ondrix ASCII FILE\r\nNumber of loops : 2\r\nLoop 0 from point number 0 to 9\r\n", true, {0, 10}},
        {"Ondrix ASCII FILE\r\nNumber of loops : 2\r\nLoop 0 from point 0 to 9\r\n", false, {}},
        {"Ondrix ASCII FILE\r\nNumber of loops : 2000000000\r\nLoop 0 from point number 0 to 9\r\n",
         false,
         {}},
        {"Ondrix ASCII FILE\r\nNumber of loops : x\r\n", false, {}},
        {"Ondrix ASCII FILE\r\nNumber of loops : 0\r\n", false, {}},
        {"Ondrix ASCII FILE\r\n", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Write("text.kxt", c.Text);
        TLoopTable table;
        EXPECT_EQ(ReadTextFileLoops(Path("text.kxt"), table), c.Ok);
        EXPECT_EQ(table, c.Table);
    }
    // The last row left a file without loop lines, so the first text is written again.
    Write("text.kxt", cases[0].Text);
    EXPECT_EQ(GetFileLoopCount(Path("text.kxt")), 2);
    EXPECT_EQ(GetFileLoopCount(Path("text.csv")), 0);
}

TEST_F(LoopIndexesTest, CycleAndPadRanges) {
    // A and B are the values at the two points, and they are rounded: 0.75 and 2.75 give cycles 1
    // to 3, so 3 in all. A single cycle counts as 0 although first and last are still set to it,
    // whereas a single pad counts as 1. Negative, falling or too large cycle values give zeros
    // throughout.
    struct TCase {
        int Id;
        double A, B;
        int32_t Count, First, Last;
    } cases[] = {
        {24, 0.75, 2.75, 3, 1, 3}, {24, 2, 2, 0, 2, 2},  {24, -1, 2, 0, 0, 0}, {24, 3, 1, 0, 0, 0},
        {209, 3, 3, 1, 3, 3},      {209, 0, 0, 0, 0, 0}, {208, 1, 4, 4, 1, 4}, {24, 0, 5e9, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        SCOPED_TRACE(c.A);
        TRawFile raw;
        ASSERT_TRUE(MakeRawFile(Path("r.kxr"), 4, {4, c.Id}, {{0, c.A}, {1, c.B}}, raw));
        // Starting from -1 shows that the range functions set both ends to 0 themselves when there
        // is no range.
        int32_t first = -1, last = -1, count = 0;
        count = c.Id == 24    ? GetCycleRange(raw.Header, raw.Rec, first, last)
                : c.Id == 209 ? GetPadRange(raw.Header, raw.Rec, first, last)
                              : GetShotRange(raw.Header, raw.Rec, first, last);
        EXPECT_EQ(count, c.Count);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(last, c.Last);
    }
    int32_t first = 0, last = 0;
    EXPECT_EQ(GetFileCycleRange(Path("none.kxr"), first, last), 0);
}

TEST_F(LoopIndexesTest, SelectionTexts) {
    // The limit is exclusive: with 6, the numbers 0 to 5 are accepted and 6 is refused. An empty
    // text is valid and selects no range. Spaces may surround a separator but not begin the text.
    struct TCase {
        std::string Text;
        int32_t Limit;
        bool Ok, TooLong;
        int32_t Count;
    } cases[] = {
        {"0-3;5", 6, true, false, 2},   {"5-3", 6, false, false, 0}, {"", 6, true, false, 0},
        {"6", 6, false, false, 0},      {"a", 6, false, false, 0},   {"1;;2", 6, false, false, 0},
        {"1;", 6, false, false, 0},     {"1", 0, false, false, 0},   {" 1", 6, false, false, 0},
        {"2 ; 4-5", 6, true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TLoopCycleSelection sel;
        // Starts as true to show that the parser clears it, also when it refuses the text for
        // another reason.
        bool tooLong = true;
        EXPECT_EQ(ParseRangeList(sel, c.Text, tooLong, c.Limit), c.Ok);
        EXPECT_EQ(tooLong, c.TooLong);
        EXPECT_EQ(sel.Count, c.Count);
    }
    TLoopCycleSelection sel;
    bool tooLong = false;
    ASSERT_TRUE(ParseRangeList(sel, "0-3;5", tooLong, 6));
    EXPECT_EQ(sel.Ranges[0], std::make_pair(0, 3));
    EXPECT_EQ(sel.Ranges[1], std::make_pair(5, 5));
    std::string many;
    for (int i = 0; i < 31; ++i)
        many += (i ? ";" : "") + std::to_string(i);
    // All 31 numbers lie below the limit of 40, so only the number of ranges can cause the
    // refusal.
    EXPECT_FALSE(ParseRangeList(sel, many, tooLong, 40));
    EXPECT_TRUE(tooLong);
    // After this refusal the entry at index 29 spans everything the limit allows, 0 to 39.
    EXPECT_EQ(sel.Ranges[29], std::make_pair(0, 39));
}

TEST_F(LoopIndexesTest, RefusedSelectionAsksToTakeEverything) {
    const std::string file = Modular("run.kxr");
    ASSERT_TRUE(AppendLoopModule(file, {0, 1, 2, 2}, false)); // three loops
    TLoopCycleSelection sel;
    sel.Kind = TLoopCycleSelection::Loops;
    bool checked = true;
    // Cancelling makes the check return false and leaves the caller's flag as it was.
    Boxes.Answer({lu::platform::IDCANCEL});
    EXPECT_FALSE(CheckLoopCycleSelection(file, "Run 1", sel, true, checked, "5"));
    EXPECT_EQ(Boxes.Texts().back(), "Error in the selection of the loops to export for the file\r\nRun 1\r\n"
                                    "All the loops will be exported !");
    EXPECT_TRUE(checked);
    // One answer serves two calls: "0-1" lies within loops 0 to 2, so it is the "9" that brings
    // the question. Accepting it turns the selection into all loops and clears the flag. With no
    // title given, the message shows the file's path.
    Boxes.Answer({lu::platform::IDOK});
    EXPECT_TRUE(CheckLoopCycleSelection(file, "", sel, false, checked, "0-1"));
    EXPECT_EQ(sel.Count, 1);
    EXPECT_TRUE(CheckLoopCycleSelection(file, "", sel, false, checked, "9"));
    EXPECT_EQ(Boxes.Texts().back(), "Error in the selection of the loops to display for the file\r\n" + file +
                                        "\r\nAll the loops will be displayed !");
    EXPECT_FALSE(checked);
    EXPECT_EQ(sel.Kind, TLoopCycleSelection::All);
    EXPECT_EQ(sel.Count, 0);

    // Cycles of a file with fewer than two: everything, without a question.
    TRawFile raw;
    // Both points carry cycle 0, which counts as no cycles, so even the unreadable text "zzz" is
    // accepted.
    ASSERT_TRUE(MakeRawFile(Path("c.kxr"), 4, {4, 24}, {{0, 0}, {1, 0}}, raw));
    sel.Kind = TLoopCycleSelection::Cycles;
    EXPECT_TRUE(CheckLoopCycleSelection(raw.Name, "", sel, false, checked, "zzz"));
    EXPECT_EQ(sel.Kind, TLoopCycleSelection::All);
}

} // namespace
