/*
 * Checks the value filters of a trace and the registry of the longest time displayed per file.
 * Stepping through values is tried on a filter filled by hand, while the pad and loop filters read
 * small fixture files written to a temporary folder. The registry is first used from one thread,
 * then by two writers and a reader at once.
 */
#include "graphs/model/TraceFilters.h"

#include "TempProgramFolder.h"
#include "TestDataFiles.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <thread>

using namespace lu::graphs;

namespace {

TEST(TraceFilter, GetNumStepsThroughValues) {
    TTraceFilterBase f;
    f.Values = {2, 5, 9};
    f.Min = 2;
    f.Max = 9;
    // Each row is start, step and expected result. From a listed value the step moves along the
    // list and stops at its ends: 5 + 1 gives 9, and 9 + 3 stays at 9. Step 0 brings 6 and 7 back
    // to 5, but 6 with step 1 gives 7, which is not in the list.
    const int cases[][3] = {{5, 1, 9}, {9, 1, 9}, {5, -1, 2}, {2, -1, 2}, {6, 0, 5},
                            {7, 0, 5}, {6, 1, 7}, {9, 3, 9},  {5, 0, 5},  {1, -5, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(f.GetNum(c[0], c[1]), c[2]) << c[0] << " " << c[1];
    TTraceFilterBase empty;
    empty.Max = 3;
    // Without a list the result is the plain sum, not held to Max = 3.
    EXPECT_EQ(empty.GetNum(10, 5), 15);
    f.Min = 10;
    f.Max = 2;
    f.TestMinVsMax();
    EXPECT_EQ(f.Min, 2);
}

class FilterFileTest : public ::testing::Test {
protected:
    std::string Write(const test::TFixtureFile& f, const std::string& name) {
        const std::string path = Folder.Root() + name;
        const auto bytes = f.Build();
        lu::platform::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // Finds the column of variable 209 in the opened header and reads the filter from it. False
    // means that the file did not open or that the read failed.
    bool ReadPads(const std::string& path, TPadsFilter& pads) {
        lu::datafiles::TFileVarRec header;
        lu::datafiles::TDataFileRec rec;
        if (!lu::datafiles::OpenFileData(path, header, rec)) return false;
        int column = 0;
        lu::datafiles::FindVarPosition(header, 209, column);
        return ReadNbPads(pads, header, rec, column);
    }
    lu::test::TTempProgramFolder Folder;
};

TEST_F(FilterFileTest, PadValuesAndRanges) {
    test::TFixtureFile f;
    f.Ids = {4, 209};
    for (double pad : {1, 1, 2, 2, 2, 3})
        f.Points.push_back({0, pad});
    // One filter serves all four files, so each read has to replace the values and counts of the
    // one before.
    TPadsFilter pads;
    ASSERT_TRUE(ReadPads(Write(f, "pads.kxr"), pads));
    EXPECT_TRUE(pads.Active);
    EXPECT_EQ(pads.Values, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(pads.Count, 3u);

    // Pad number 0 occurs here, and the filter stays inactive although a 5 is present too.
    f.Points = {{0, 0}, {1, 5}, {2, 0}};
    ASSERT_TRUE(ReadPads(Write(f, "zero.kxr"), pads));
    EXPECT_FALSE(pads.Active);
    f.Points = {{0, 4}, {1, 4}};
    ASSERT_TRUE(ReadPads(Write(f, "four.kxr"), pads));
    EXPECT_EQ(pads.Count, 1u);
    EXPECT_EQ(pads.Min, 4);
    EXPECT_EQ(pads.Max, 4);

    // 12,000 pad numbers: the count is limited, the range and the list are whole.
    f.Points.clear();
    for (int i = 0; i < 12000; ++i)
        f.Points.push_back({0, static_cast<double>(i + 1)});
    ASSERT_TRUE(ReadPads(Write(f, "many.kxr"), pads));
    EXPECT_EQ(pads.Count, 10000u);
    EXPECT_EQ(pads.Min, 1);
    EXPECT_EQ(pads.Max, 12000);
    EXPECT_EQ(pads.Values.size(), 12000u);
}

TEST_F(FilterFileTest, LoopTable) {
    test::TFixtureFile f;
    f.Ids = {4, 6};
    for (int i = 0; i < 10; ++i)
        f.Points.push_back({double(i), 0});
    // Boundaries, not lengths: the loops hold points 0 to 3, 4 to 6 and 7 to 9. GetLoopNum counts
    // from 1, while Max is the count less one.
    f.Loops = {0, 4, 7, 10};
    TLoopsFilter loops;
    ASSERT_TRUE(loops.GetLoopFromBin(Write(f, "loops.kxr")));
    EXPECT_EQ(loops.Count, 3u);
    EXPECT_EQ(loops.Max, 2);
    EXPECT_EQ(loops.GetLoopNum(0), 1);
    EXPECT_EQ(loops.GetLoopNum(4), 2);
    EXPECT_EQ(loops.GetLoopNum(9), 3);
    f.Loops.clear();
    EXPECT_FALSE(loops.GetLoopFromBin(Write(f, "noloops.kxr")));
    // The failed read also dropped the three loops found before, so no point has a loop any more.
    EXPECT_EQ(loops.GetLoopNum(0), -1);
    // The loop index text file beside a file without the module.
    lu::platform::ReplaceFileAtomically(Folder.Root() + "noloops_LOOP.txt",
                                        "XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n5\r\n10\r\n");
    // The text file is found by the data file's name plus "_LOOP.txt"; its boundaries 0, 5 and 10
    // make two loops.
    ASSERT_TRUE(loops.GetLoopFromBin(Folder.Root() + "noloops.kxr"));
    EXPECT_EQ(loops.Count, 2u);
}

TEST(MaxTimeDisplayed, Registry) {
    TMaxTimeDisplayed r;
    EXPECT_FALSE(r.IsDefined());
    // The order matters: SetMaxTime addresses files by their position in this list. Names are
    // compared without regard to case, and times start at 0.
    r.SetFiles({"A.kxp", "b.kxp"});
    EXPECT_TRUE(r.IsDefined());
    EXPECT_EQ(r.GetMaxTime("a.KXP"), 0.0);
    EXPECT_FALSE(r.HasFile(""));
    EXPECT_TRUE(r.HasFile("B.kxp"));
    // Positions -1 and 2 lie outside the list of two, so neither write may change a time.
    r.SetMaxTime(-1, 5);
    r.SetMaxTime(2, 5);
    EXPECT_EQ(r.GetMaxTime("a.kxp") + r.GetMaxTime("b.kxp"), 0.0);
    r.SetMaxTime(0, 1.7e308);
    r.SetMaxTimeOfFile("B.KXP", 12.5);
    EXPECT_EQ(r.GetMaxTime("a.kxp"), 1.7e308);
    EXPECT_EQ(r.GetMaxTime("b.kxp"), 12.5);
    r.Clear();
    EXPECT_FALSE(r.IsDefined());
}

TEST(MaxTimeDisplayed, TwoWritersAndAReaderKeepTheListsInStep) {
    TMaxTimeDisplayed r;
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i)
        files.push_back("f" + std::to_string(i) + ".kxp");
    r.SetFiles(files);
    std::thread w1([&] {
        for (int i = 0; i < 20000; ++i)
            r.SetMaxTimeOfFile(files[static_cast<size_t>(i % 8)], i);
    });
    std::thread w2([&] {
        // Between Clear and SetFiles the list is empty, so the other writer and the reader also
        // meet names that are not registered.
        for (int i = 0; i < 2000; ++i) {
            r.Clear();
            r.SetFiles(files);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const double t = r.GetMaxTime("F3.kxp");
        EXPECT_GE(t, 0.0);
        // The list can be emptied between these two calls, so the answer of HasFile is not
        // checked.
        if (r.IsDefined()) (void)r.HasFile("f1.kxp");
    }
    // Both threads use r and files by reference and must end before these go out of scope. The
    // second writer finishes with SetFiles, so the list is defined afterwards.
    w1.join();
    w2.join();
    EXPECT_TRUE(r.IsDefined());
}

} // namespace
