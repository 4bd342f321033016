/*
 * Tests how result files are named, filled, written and replaced. Names come from the input file,
 * the tool's suffix and the loop shown. Written files are opened again through the data module and
 * compared value by value, with points counted from 0 and columns from 1. Message boxes are
 * scripted, so questions and warnings can be answered and their texts checked. The last test
 * lowers the process's file size limit to make a write fail on the way.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "analysis/ResultFiles.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"

using namespace lu::analysis;

TEST(ResultFiles, NamesCarryTheToolsSuffixAndTheLoopShown) {
    struct TCase {
        int Tool;
        const char* Suffix;
    };
    // The last two tools, 0 and 27, have no suffix of their own and get the general "_fit".
    for (const TCase& c : {TCase{5, "_tafel"},
                           {9, "_smooth"},
                           {10, "_zfit"},
                           {12, "_kk"},
                           {14, "_dft"},
                           {18, "_qcmfit"},
                           {19, "_filter"},
                           {21, "_VASPfit"},
                           {23, "_mexpfit"},
                           {26, "_cvfit"},
                           {0, "_fit"},
                           {27, "_fit"}})
        EXPECT_EQ(ResultFileSuffix(c.Tool), c.Suffix) << c.Tool;

    lu::test::TScriptedMessageBoxes boxes;
    lu::graphs::TTraceParams info;
    info.HLightSel = 1;
    info.HLightNum = 3;
    std::string name;
    // The name is built as folder and base name, then "_tafel", then "_loop3" from HLightNum, and
    // the extension changes from kxr to kxp.
    ASSERT_TRUE(MakeResultFileName("/d/cell.kxr", 5, info, name, true));
    EXPECT_EQ(name, "/d/cell_tafel_loop3.kxp");
    info.HLightSel = 2; // a cycle shown is no loop
    ASSERT_TRUE(MakeResultFileName("/d/cell.kxr", 0, info, name, true));
    EXPECT_EQ(name, "/d/cell_fit.kxp");
    EXPECT_TRUE(boxes.Texts().empty());
    // The input already ends in the suffix of tool 10, so it is refused. The message names the
    // file without its folder.
    EXPECT_FALSE(MakeResultFileName("/d/x_zfit.kxp", 10, info, name, true));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"cannot process x_zfit.kxp file !"});

    // The folder and the first part of the name come from the first file; of the second just the
    // base name is kept.
    EXPECT_EQ(SubtractResultFileName("/d/a.kxr", "/e/b.kxr"), "/d/a-b.kxp");
    for (int tool : {5, 10, 12, 16, 18, 22})
        EXPECT_TRUE(OverwritesWithoutAsking(tool)) << tool;
    for (int tool : {11, 17, 20, 25, 19})
        EXPECT_FALSE(OverwritesWithoutAsking(tool)) << tool;
}

TEST(ResultFiles, DeviationsAndRmsKeepToTheirBounds) {
    // The deviation is (second - first) / first in percent, so 4 and 5 give 25. A first value of 0
    // gives 0 and no division. A quotient too large for a double is held at 1e38 with its sign,
    // which still fits a 32-bit float.
    EXPECT_EQ(RelativeDeviation(0, 5), 0);
    EXPECT_DOUBLE_EQ(RelativeDeviation(4, 5), 25);
    EXPECT_EQ(RelativeDeviation(1e-300, 1e300), 1e38);
    EXPECT_EQ(RelativeDeviation(-1e-300, 1e300), -1e38);
    // The count comes first, then the sum of squares: sqrt(36 / 4) = 3. A count of 0 gives 0.
    EXPECT_EQ(RmsFromSumSquares(0, 9), 0);
    EXPECT_DOUBLE_EQ(RmsFromSumSquares(4, 36), 3);
}

TEST(ResultFiles, StoreValueRefusesColumnsOutsideTheList) {
    lu::test::TScriptedMessageBoxes boxes;
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    EXPECT_FALSE(StoreValue(0, 0, header, rec, 1.0));
    EXPECT_FALSE(StoreValue(0, 201, header, rec, 1.0));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"StoreValue() invalid parameter (k=0) !",
                                                       "StoreValue() invalid parameter (k=201) !"}));
    // Fills entries 0 to 198 of VarIds. The refused 200th variable must leave entry 199 untouched,
    // at 0.
    for (int i = 0; i < 199; ++i)
        ASSERT_TRUE(AddHeaderVar(4, header));
    EXPECT_FALSE(AddHeaderVar(6, header)) << "a data header lists 199 variables at most";
    EXPECT_EQ(header.VarIds[199], 0);
}

TEST(ResultFiles, AResultFileIsReadBackAndRewrittenOnlyAfterOk) {
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    const std::string file = folder.Root() + "Zsim.kxr";
    const std::vector<int> vars = {32, 37, 38, 36, 35};
    std::vector<std::vector<double>> columns(5);
    for (int i = 0; i < 4; ++i) {
        columns[0].push_back(1000.0 / (i + 1));
        columns[1].push_back(10 + i);
        columns[2].push_back(0.5 * i);
        columns[3].push_back(std::hypot(10 + i, 0.5 * i));
        columns[4].push_back(-i);
    }
    ASSERT_TRUE(WriteResultFile(file, vars, columns, true));
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
    EXPECT_EQ(header.NbPoints, 4);
    ASSERT_EQ(header.NbVar, 5);
    double v = 0;
    // Point 3 of column 2 is 10 + 3 = 13, and point 1 of column 1 is 1000 / 2 = 500. Both are
    // compared as 32-bit floats.
    ASSERT_TRUE(lu::datafiles::GetPointValue(3, 2, header, rec, v));
    EXPECT_FLOAT_EQ(static_cast<float>(v), 13.0f);
    ASSERT_TRUE(lu::datafiles::GetPointValue(1, 1, header, rec, v));
    EXPECT_FLOAT_EQ(static_cast<float>(v), 500.0f);

    boxes.Answer({lu::platform::IDCANCEL});
    EXPECT_FALSE(WriteResultFile(file, vars, {{1}, {1}, {1}, {1}, {1}}, true));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Rewrite " + file + " ?"});
    boxes.Answer({lu::platform::IDOK});
    // The new content has one point where the old had four, so NbPoints tells which of the two is
    // in the file.
    EXPECT_TRUE(WriteResultFile(file, vars, {{1}, {1}, {1}, {1}, {1}}, true));
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
    EXPECT_EQ(header.NbPoints, 1);
}

// Every storage class keeps its own width: a 16-bit variable (the current range) between and after
// 32-bit ones reads back, and so do its neighbours (written as a 32-bit value it spilled into the next one).
TEST(ResultFiles, EveryStorageClassIsWrittenInItsOwnWidth) {
    lu::test::TTempProgramFolder folder;
    const std::string file = folder.Root() + "ranges.kxr";
    const std::vector<int> vars = {6, 39, 8, 39};
    // The test means something only while variable 39 is a 16-bit one, so this is made sure of
    // first.
    ASSERT_EQ(lu::datafiles::VarType(39), lu::datafiles::kVarInt16);
    ASSERT_TRUE(WriteResultFile(file, vars, {{0.5, -0.25}, {6, -1}, {0.1, -0.2}, {7, 40000}}, false));
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
    // Rows are points here, while the columns written above are variables. 40000 is beyond a
    // signed 16-bit value and comes back as the largest one, 32767, while -1 keeps its sign.
    const double expected[2][4] = {{0.5, 6, 0.1, 7}, {-0.25, -1, -0.2, 32767}};
    for (int32_t i = 0; i < 2; ++i)
        for (int k = 1; k <= 4; ++k) {
            double v = 0;
            ASSERT_TRUE(lu::datafiles::GetPointValue(i, k, header, rec, v));
            EXPECT_FLOAT_EQ(static_cast<float>(v), static_cast<float>(expected[i][k - 1])) << i << " " << k;
        }
}

TEST(ResultFiles, ACycleByCycleResultReportsTheFirstPointOfAnotherCycleOnce) {
    struct TCycleCase {
        std::vector<double> Cycles;
        const char* Warning; // nullptr: nothing reported
    };
    for (const TCycleCase& c : {
             TCycleCase{{}, nullptr},
             TCycleCase{{2, 2, 2}, nullptr},
             TCycleCase{{2, 3, 2}, "SaveFitTraceToFile: cycle_l=3 <> CurCycle=2 !"},
             TCycleCase{{1, 4, 5}, "SaveFitTraceToFile: cycle_l=1 <> CurCycle=2 !"},
         }) {
        // New boxes for each case, so the texts of one case do not count in the next.
        lu::test::TScriptedMessageBoxes boxes;
        // The return value says whether something was reported. For 1, 4, 5 against cycle 2 all
        // three differ, but just the first, 1, is named.
        EXPECT_EQ(WarnCycleMismatch(c.Cycles, 2), c.Warning != nullptr);
        EXPECT_EQ(boxes.Texts(),
                  c.Warning ? std::vector<std::string>{c.Warning} : std::vector<std::string>{});
    }
}

// A result that cannot be written whole (here the file size limit is met on the way) is told, and the file
// it was to replace is as it was, with nothing left beside it.
TEST(ResultFiles, AResultThatCannotBeWrittenWholeLeavesTheFileItReplacesWhole) {
    lu::test::TTempProgramFolder folder;
    const std::string name = folder.Root() + "results/fit.kxp";
    std::filesystem::create_directories(folder.Root() + "results");
    ASSERT_TRUE(lu::platform::ReplaceFileAtomically(name, "the earlier result"));
    // 200000 values, which at even one byte each are far more than the 65536 bytes allowed below.
    const std::vector<std::vector<double>> columns(2, std::vector<double>(100000, 1.0));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Lowers just the soft limit; the hard one stays, so the process may raise the soft limit
    // again afterwards.
    small.rlim_cur = 64 * 1024;
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that WriteResultFile can report.
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string failure;
    const bool written = WriteResultFile(name, {lu::datafiles::kVarTime_s, lu::datafiles::kVarEwe_V}, columns,
                                         false, &failure);
    // Put back before any check, since the limit holds for the whole process and later tests write
    // files too. The limit goes first, so the signal's old handling returns when it can no longer
    // be raised here.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_FALSE(written);
    // Checks how the message begins; what follows the file name is left open.
    EXPECT_EQ(failure.rfind("Cannot write " + name, 0), 0u) << failure;
    EXPECT_EQ(lu::platform::ReadWholeFile(name), "the earlier result");
    // The folder was made for this test and held one file, so a second entry would be a partial
    // file left by the failed write.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Root() + "results"))
        ++files;
    EXPECT_EQ(files, 1u);
}
