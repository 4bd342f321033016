/*
 * Checks how the setups of four graph windows are written to and read from style files, and how
 * the global list of graph types loads, hands out and saves its styles. File tests build an image
 * or file from the fixture's setups, alter bytes or length, and compare what the parser returns.
 * Type tests fill folders with numbered files, load them into the list and look at order, names
 * and the files left after a save. The list is shared by the whole process, so the fixture clears
 * it before a test starts.
 */
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/GraphStyleFiles.h"

#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "foundation/LuFolders.h"
#include "platform/Files.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include "platform/HiddenMark.h"

#include <filesystem>

using namespace lu::graphs;

namespace {

// Provides a temporary folder and four window setups that differ from one another, so that a
// mix-up of windows would show in a comparison.
class StyleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before Defaults is used: with styles left from another test, GetCurrent could
        // return one of those instead of the built-in setup.
        GraphSetupList().Clear();
        InitGraphWindowSetups(Setups);
        Setups[0].TraceCount = 2;
        Setups[0].Traces[0].Params.XVar = 4;
        Setups[0].Traces[0].Params.YVar = 6;
        Setups[0].Traces[1].Params.XVar = 6;
        Setups[0].Traces[1].Params.YVar = 8;
        Setups[0].Traces[1].Params.Y2Axis = 1;
        Setups[0].XAxis.Title = "time";
        Setups[2].Style.Text = "third";
        Setups[3].Look.Width = 333;
    }
    std::string Path(const std::string& name) const { return Folder.Root() + name; }
    // What a refused file is expected to leave in the output: the current graph type, which with
    // an empty list is the default setup.
    static TGraphSetup Defaults() {
        TGraphSetup s;
        GraphSetupList().GetCurrent(s);
        return s;
    }
    // A file image with a payload of this format and size, and the stored count at its offset.
    static std::vector<uint8_t> Image(uint8_t format, const std::vector<uint8_t>& payload) {
        // A 52-byte file header and a 57-byte module header come first, so the format byte lands
        // at 109, the payload size at 110 and the payload at 114. The module length is the payload
        // plus 5, for the format byte and the four size bytes.
        std::vector<uint8_t> file(52 + 57, 0);
        const auto h = lu::datafiles::BuildFileHeader();
        std::copy(h.begin(), h.end(), file.begin());
        const auto m =
            lu::datafiles::EncodeModuleHeader("XLQ Graph ", "XLQ graph options        ",
                                              static_cast<int32_t>(payload.size() + 5), 0, "01/01/01");
        std::copy(m.begin(), m.end(), file.begin() + 52);
        file.push_back(format);
        uint8_t size[4];
        lu::datafiles::PutI32(size, static_cast<int32_t>(payload.size()));
        file.insert(file.end(), size, size + 4);
        file.insert(file.end(), payload.begin(), payload.end());
        return file;
    }
    lu::test::TTempProgramFolder Folder;
    TGraphWindowSetups Setups;
};

TEST_F(StyleFileTest, WrittenFileLayoutAndRoundTrip) {
    Setups[1].TraceCount = 40; // comes back as 32
    ASSERT_TRUE(WriteGraphStyleFile4(Path("a.kgr"), Setups));
    const auto bytes = lu::platform::ReadWholeFile(Path("a.kgr"));
    ASSERT_TRUE(bytes);
    // Four graphs of 23193 bytes make 92772, and the 114 bytes in front bring the file to 92886.
    ASSERT_EQ(bytes->size(), 92886u);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes->data());
    EXPECT_EQ(bytes->substr(0, 22), "VARNOLITH MODULAR FILE");
    EXPECT_EQ(bytes->substr(52, 6), "MODULE");
    EXPECT_EQ(bytes->substr(58, 10), "XLQ Graph ");
    // The module length follows 41 bytes of module header: the 6-byte mark, a 10-byte name and a
    // 25-byte description. It is 5 more than the payload size checked below.
    EXPECT_EQ(lu::datafiles::GetI32(b + 52 + 41), 92777);
    EXPECT_EQ(b[109], 5);
    EXPECT_EQ(lu::datafiles::GetI32(b + 110), 92772);
    // Trace count of the second graph: past the headers and one whole graph, at 2805 within its
    // own. The limit of 32 is applied on writing, so the file itself holds 32.
    EXPECT_EQ(lu::datafiles::GetI32(b + 114 + 23193 + 2805), 32);

    TGraphWindowSetups back;
    ASSERT_TRUE(ReadGraphStyleFile4(Path("a.kgr"), back));
    Setups[1].TraceCount = 32;
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(SameGraphSetup(back[g], Setups[g])) << g;
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(Folder.Root()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// The last letter of the data file's extension carries over, in either case, and unknown or absent
// extensions give .kgr. A dot in a folder name must not be taken for the start of an extension.
TEST_F(StyleFileTest, CompanionNames) {
    EXPECT_EQ(GraphStyleFileName("/d/run.KXP"), "/d/run.kgp");
    EXPECT_EQ(GraphStyleFileName("/d/run.kxt"), "/d/run.kgt");
    EXPECT_EQ(GraphStyleFileName("/d/run.kxr"), "/d/run.kgr");
    EXPECT_EQ(GraphStyleFileName("/d/run.txt"), "/d/run.kgr");
    EXPECT_EQ(GraphStyleFileName("/d.x/run"), "/d.x/run.kgr");
}

TEST_F(StyleFileTest, OlderFormats) {
    TGraphWindowSetups out;
    // Format 0: 2550 + 637 x 3 with count 3; point colours follow line colours.
    std::vector<uint8_t> p0(2550 + 637 * 3, 0);
    // The count fills the last four bytes of the 2550-byte leading part, and records of 637 bytes
    // follow.
    lu::datafiles::PutI32(p0.data() + 2546, 3);
    for (int i = 0; i < 3; ++i) {
        lu::datafiles::PutU32(p0.data() + 2550 + 637 * i + 2, 0x111111u * (i + 1)); // line colour
        // 2819 is 2550 + 269, the place of the old X id within a trace record.
        p0[2819 + 637 * i] = static_cast<uint8_t>(10 + i);                          // old X id
    }
    auto img = Image(0, p0);
    ASSERT_TRUE(ParseGraphStyleImage(img.data(), img.size(), out));
    EXPECT_EQ(out[0].TraceCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[0].Traces[i].Line.PointsColor, 0x111111u * (i + 1));
        EXPECT_EQ(out[0].Traces[i].Params.XVar, 10 + i);
    }
    // Room for four records with a count of 3: the size must match the count exactly, so spare
    // bytes are refused as well.
    std::vector<uint8_t> bad0(2550 + 637 * 4, 0);
    lu::datafiles::PutI32(bad0.data() + 2546, 3);
    img = Image(0, bad0);
    EXPECT_FALSE(ParseGraphStyleImage(img.data(), img.size(), out));
    std::vector<uint8_t> zero1(2809, 0); // format 1 with count 0
    img = Image(1, zero1);
    EXPECT_FALSE(ParseGraphStyleImage(img.data(), img.size(), out));
    img = Image(2, zero1); // format 2 accepts count 0
    EXPECT_TRUE(ParseGraphStyleImage(img.data(), img.size(), out));

    // Format 3: byte ids become 16-bit ids; format 9 reads as 5.
    auto image5 = BuildGraphStyleImage(Setups);
    // Takes the bare payload of a current image, to be wrapped again under another format number.
    std::vector<uint8_t> payload(image5.begin() + 114, image5.end());
    for (size_t g = 0; g < 4; ++g) {
        // 3078 is 2809, where the traces of a graph begin, plus the same 269 bytes into the first
        // trace.
        uint8_t* params = payload.data() + g * 23193 + 3078;
        params[0] = 200;
        params[1] = 201;
        // Clears the 16-bit ids, so the 200 and 201 read back can have come from the byte ids
        // alone.
        lu::datafiles::PutU16(params + 113, 0);
        lu::datafiles::PutU16(params + 115, 0);
    }
    img = Image(3, payload);
    ASSERT_TRUE(ParseGraphStyleImage(img.data(), img.size(), out));
    EXPECT_EQ(out[2].Traces[0].Params.XVar, 200);
    EXPECT_EQ(out[2].Traces[0].Params.YVar, 201);
    img = Image(9, std::vector<uint8_t>(image5.begin() + 114, image5.end()));
    ASSERT_TRUE(ParseGraphStyleImage(img.data(), img.size(), out));
    EXPECT_TRUE(SameGraphSetup(out[3], Setups[3]));
}

TEST_F(StyleFileTest, OneBadTraceCountRefusesTheWholeFile) {
    auto image = BuildGraphStyleImage(Setups);
    // Sets the count of the fourth graph to one above the limit. The three graphs before it are
    // sound, yet they too must come back as defaults, so a caller never gets a half-read file.
    lu::datafiles::PutI32(image.data() + 114 + 3 * 23193 + 2805, 33);
    TGraphWindowSetups out;
    EXPECT_FALSE(ParseGraphStyleImage(image.data(), image.size(), out));
    for (const auto& s : out)
        EXPECT_TRUE(SameGraphSetup(s, Defaults()));
}

TEST_F(StyleFileTest, TruncationAtEveryOffsetIsRefusedWithDefaults) {
    const auto image = BuildGraphStyleImage(Setups);
    const TGraphSetup defaults = Defaults();
    TGraphWindowSetups out;
    for (size_t n = 0; n < image.size(); ++n) {
        // An exact copy so that a read past the end is caught by the sanitizers.
        std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(n));
        ASSERT_FALSE(ParseGraphStyleImage(cut.data(), cut.size(), out)) << n;
        // Compares the output at a sample of lengths, 23 of the 92886, since a full comparison at
        // each one would be slow.
        if (n % 4099 == 0) {
            ASSERT_TRUE(SameGraphSetup(out[0], defaults)) << n;
        }
    }
    // The file reader on a few cut files.
    for (size_t n : {0ul, 51ul, 109ul, 113ul, 5000ul, image.size() - 1}) {
        // The cuts fall at nothing, inside the file header, right after both headers, inside the
        // size field, inside the payload, and one byte short of the end.
        lu::platform::ReplaceFileAtomically(Path("cut.kgr"),
                                            std::string(image.begin(), image.begin() + static_cast<long>(n)));
        EXPECT_FALSE(ReadGraphStyleFile4(Path("cut.kgr"), out)) << n;
    }
    EXPECT_FALSE(ReadGraphStyleFile4(Path("missing.kgr"), out));
    // An oversized module length or payload size is refused, not followed.
    auto big = image;
    // Offset 110 is the payload size; adding to the largest int32 would overflow, so it has to be
    // checked before it is used.
    lu::datafiles::PutI32(big.data() + 110, 0x7FFFFFFF);
    EXPECT_FALSE(ParseGraphStyleImage(big.data(), big.size(), out));
}

TEST_F(StyleFileTest, FileGraphVariables) {
    ASSERT_TRUE(WriteGraphStyleFile(Path("run.kgr"), Setups[0]));
    std::vector<std::tuple<int, int, int>> calls;
    // The data file need not exist: its name leads to run.kgr beside it. The index 3 is passed
    // through to the callback, and the last number tells the axis: 0 for X, 1 for Y1, 2 for Y2.
    // Trace 2 has variable 6 on X, which brings no further call.
    ReadFileGraphVariables(Path("run.kxr"), 3, [&](uint16_t id, int index, int axis) {
        calls.emplace_back(id, index, axis);
        return true;
    });
    const std::vector<std::tuple<int, int, int>> expected{{4, 3, 0}, {6, 3, 1}, {8, 3, 2}};
    EXPECT_EQ(calls, expected);
}

// Adds a writer for graph type files, whose stored name and predefined flag let a test tell which
// file a style came from.
class GraphTypeTest : public StyleFileTest {
protected:
    // The ASSERT in here ends this helper and not the calling test, which would go on without the
    // file. The folder path must end in a slash, as the name is simply appended.
    void WriteType(const std::string& folder, const std::string& name, const std::string& typeName,
                   bool predefined) {
        TGraphSetup s;
        InitGraphSetup(s);
        s.Style.GraphReprName = typeName;
        s.Style.GraphReprPredefined = predefined;
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteGraphStyleFile(folder + name, s));
    }
};

TEST_F(GraphTypeTest, LoadsTheWindowsFolderSetWhenTheProgramFolderLacksFiles) {
    const std::string program = lu::foundation::ProgramFolder();
    const std::string windows = lu::foundation::WindowsFolder();
    // The program folder gets five .kgr_ files but three .kgr files, and the Windows folder a full
    // five. The names win1 to win5 then show which set was loaded.
    for (int i = 1; i <= 5; ++i)
        WriteType(program, "GraphType" + std::to_string(i) + ".kgr_", "factory", true);
    for (int i = 1; i <= 3; ++i)
        WriteType(program, "GraphType" + std::to_string(i) + ".kgr", "prog", true);
    for (int i = 1; i <= 5; ++i)
        WriteType(windows, "GraphType" + std::to_string(i) + ".kgr", "win" + std::to_string(i), true);
    GraphSetupList().LoadPredefinedStyles();
    ASSERT_EQ(GraphSetupList().Count(), 5);
    TGraphSetup s;
    GraphSetupList().GetStyle(1, s);
    EXPECT_EQ(s.Style.GraphReprName.Str(), "win2");
    EXPECT_EQ(GraphSetupList().IndexOfName("win3"), 2);
    EXPECT_EQ(GraphSetupList().IndexOfName("WIN3"), -1);
    // The answer depends on the folder: the program folder's file counts as predefined although
    // the styles came from the other one.
    EXPECT_TRUE(GraphSetupList().IsPredefinedStyleFile(program + "GraphType2.kgr"));
    EXPECT_FALSE(GraphSetupList().IsPredefinedStyleFile(windows + "GraphType2.kgr"));
}

TEST_F(GraphTypeTest, NumbersOrderTheFilesAndUnnamedTypesGetAName) {
    const std::string folder = Folder.Root() + "types/";
    for (int i = 1; i <= 10; ++i)
        WriteType(folder, "GraphType" + std::to_string(i) + ".kgr", i == 7 ? "" : "t" + std::to_string(i),
                  false);
    // Starts as true so that the false expected below must have been written by LoadFolder.
    bool predefined = true;
    ASSERT_TRUE(GraphSetupList().LoadFolder(folder, "GraphType*.kgr", predefined));
    EXPECT_FALSE(predefined);
    TGraphSetup s;
    // Sorted as text, GraphType10 would follow GraphType1 and be at index 1; sorted by number it
    // is last, at index 9. The seventh file has an empty name and gets one from its number.
    GraphSetupList().GetStyle(9, s);
    EXPECT_EQ(s.Style.GraphReprName.Str(), "t10");
    GraphSetupList().GetStyle(6, s);
    EXPECT_EQ(s.Style.GraphReprName.Str(), "style 7");
}

TEST_F(GraphTypeTest, SaveAllRewritesChangedFilesAndDeletesTheRest) {
    const std::string folder = Folder.Root() + "save/";
    for (int i = 1; i <= 5; ++i)
        WriteType(folder, "GraphType" + std::to_string(i) + ".kgr", "t" + std::to_string(i), true);
    bool predefined;
    ASSERT_TRUE(GraphSetupList().LoadFolder(folder, "GraphType*.kgr", predefined));
    TGraphSetupDynArray styles;
    int current;
    GraphSetupList().GetStyles(styles, current);
    // Drops types 4 and 5 and changes type 2, leaving 1 and 3 as loaded, so one save has to skip,
    // rewrite and delete.
    styles.resize(3);
    styles[1].Style.Text = "changed";
    GraphSetupList().SetStyles(styles);
    const auto before1 = std::filesystem::last_write_time(folder + "GraphType1.kgr");
    // Moves both times back an hour, so a rewrite shows even where file times are coarse. File 1
    // must keep the old time, file 2 must not.
    std::filesystem::last_write_time(folder + "GraphType1.kgr", before1 - std::chrono::hours(1));
    std::filesystem::last_write_time(folder + "GraphType2.kgr", before1 - std::chrono::hours(1));
    GraphSetupList().SaveAll(folder);
    EXPECT_EQ(std::filesystem::last_write_time(folder + "GraphType1.kgr"), before1 - std::chrono::hours(1));
    EXPECT_NE(std::filesystem::last_write_time(folder + "GraphType2.kgr"), before1 - std::chrono::hours(1));
    EXPECT_EQ(CountFiles(folder, "GraphType*.kgr"), 3);
    EXPECT_FALSE(std::filesystem::exists(folder + "GraphType4.kgr"));
    // An empty list never deletes the user's files.
    GraphSetupList().Clear();
    GraphSetupList().SaveAll(folder);
    EXPECT_EQ(CountFiles(folder, "GraphType*.kgr"), 3);
}

TEST_F(GraphTypeTest, CurrentTypeResetsPerGraphFields) {
    TGraphSetup s;
    InitGraphSetup(s);
    s.Style.XY1prop = 1;
    s.XAxis.ProcessID = 7;
    s.XAxis.Title = "t";
    s.TraceCount = 3;
    s.Traces[0].Params.XVar = 4;
    s.Traces[0].Line.LineColor = 5;
    // GetCurrent hands out a style as the start of a new graph: variables, titles, processes and
    // the trace count are reset, while the look, here line colour 5, stays.
    GraphSetupList().SetStyles({s, s});
    GraphSetupList().CurrentIndex = 1;
    TGraphSetup c;
    GraphSetupList().GetCurrent(c);
    EXPECT_EQ(c.Style.XY1prop, 0);
    EXPECT_EQ(c.XAxis.ProcessID, 0);
    EXPECT_TRUE(c.XAxis.Title.Empty());
    EXPECT_EQ(c.TraceCount, 0);
    EXPECT_EQ(c.Traces[0].Params.XVar, 0);
    EXPECT_EQ(c.Traces[0].Line.LineColor, 5u);
    // Past the end of a list of two styles, both getters fall back to the default setup instead of
    // failing.
    GraphSetupList().CurrentIndex = 4;
    GraphSetupList().GetCurrent(c);
    TGraphSetup d;
    GraphSetupList().GetStyle(4, d);
    EXPECT_TRUE(SameGraphSetup(c, d));
    EXPECT_EQ(c.Traces[0].Line.LineColor, 0xFF0000u);
    GraphSetupList().Clear();
}

} // namespace

namespace {

TEST_F(StyleFileTest, WrittenStyleFilesCarryTheHiddenMark) {
    std::string reason;
    // Not every file system can carry the mark, so the test is skipped with the reason where it
    // can't.
    if (!lu::platform::HiddenMarkSupported(Folder.Root(), reason)) GTEST_SKIP() << reason;
    ASSERT_TRUE(WriteGraphStyleFile4(Path("run.kgr"), Setups));
    EXPECT_TRUE(lu::platform::IsFileHidden(Path("run.kgr")));
    ASSERT_TRUE(WriteGraphStyleFile4(Path("run.kgr"), Setups)); // rewritten: marked again
    EXPECT_TRUE(lu::platform::IsFileHidden(Path("run.kgr")));
    // Graph types are no companions: saved over hidden files, changed (1) or not (2), they are visible.
    ASSERT_TRUE(WriteGraphStyleFile4(Path("GraphType1.kgr"), Setups));
    ASSERT_TRUE(WriteGraphStyleFile4(Path("GraphType2.kgr"), Setups));
    // Both files hold Setups[0] as their first graph. Type 1 now gets Setups[2] and is rewritten,
    // while type 2 matches its file, so the save must take the mark off even where it has nothing
    // to write.
    GraphSetupList().SetStyles({Setups[2], Setups[0]});
    GraphSetupList().SaveAll(Folder.Root());
    EXPECT_FALSE(lu::platform::IsFileHidden(Path("GraphType1.kgr")));
    EXPECT_FALSE(lu::platform::IsFileHidden(Path("GraphType2.kgr")));
    GraphSetupList().Clear();
}

} // namespace
