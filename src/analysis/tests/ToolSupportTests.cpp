/*
 * Checks the helpers shared by the analysis tools: which tool may run on which model, which tools
 * keep settings, how frequency lists are built and bounded, and how the text file of fit results
 * is read, trimmed and saved. The fit tests write exact bytes into a temporary folder, call
 * ReadFitBlock, DeleteFitBlock or SaveFitWorkingCopy, then compare the file byte for byte. Blocks
 * are numbered from 1, and a block runs from its "=== ... ===" title to the next title or the end
 * of the file. The expected texts fix line ends and empty lines too, so a change in the written
 * layout shows up here.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <sstream>

#include "OtherProcess.h"
#include "analysis/FitResultsFile.h"
#include "analysis/ToolSupport.h"

using namespace lu::analysis;

namespace {

// Binary mode keeps the \r\n line ends as they are on disk. A file that cannot be opened reads as
// an empty string.
std::string FitFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFitFile(const std::string& path, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are written out before
    // the next call opens the file. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The number goes into both the minute and the slope, so a block found in a result can be told
// from the others. It must be a single digit, since the title puts it after "14:0". The block ends
// with an empty line.
std::string FitBlock(int n) {
    return "=== Line Fit (03/07/25 14:0" + std::to_string(n) +
           ") ===\r\nresults:\r\n   slope = " + std::to_string(n) + "\r\n\r\n";
}

const std::string kThreeBlocks =
    std::string("Ondrix fit results file\r\n\r\n") + FitBlock(1) + FitBlock(2) + FitBlock(3);

} // namespace

TEST(ToolSupport, RestrictedModelsAllowOnlyLineFitIntegralAndMinMax) {
    // Tool numbers 0 to 29 are tried on both restricted models, and just 0, 2 and 3 may pass.
    for (int model : {8, 9})
        for (int tool = 0; tool < 30; ++tool)
            EXPECT_EQ(ToolAllowedForModel(tool, model), tool == 0 || tool == 2 || tool == 3)
                << model << " " << tool;
    EXPECT_TRUE(ToolAllowedForModel(10, 12));
    EXPECT_TRUE(ToolAllowedForModel(11, -1));
    EXPECT_EQ(ModelRefusalText(8), "This analysis is not allowed on files created with a Wd-41 !\r\n");
    EXPECT_EQ(ModelRefusalText(9), "This analysis is not allowed on files created with a Wd-42 !\r\n");
}

TEST(ToolSupport, OnlyToolsWithASettingsSectionKeepSettings) {
    // Together the two lists name each tool number from 0 to 29 once, so a tool that gains or
    // loses its settings has to move from one list to the other.
    for (int tool : {5, 10, 11, 13, 14, 15, 16, 19, 20, 21, 22, 23, 24, 25, 26, 27})
        EXPECT_TRUE(ToolHasSettings(tool)) << tool;
    for (int tool : {0, 1, 2, 3, 4, 6, 7, 8, 9, 12, 17, 18, 28, 29})
        EXPECT_FALSE(ToolHasSettings(tool)) << tool;
}

TEST(ToolSupport, FrequencyListRunsFromTheHigherToTheLowerFrequency) {
    lu::graphs::TTraceValueDynArray list;
    // With kFreqFromFiToFf the number is the total count: 100 points from 100 to 1 Hz leave 99
    // steps of 1 Hz.
    TFrequencyRange linear{100, 1, "Hz", "Hz", 100, kFreqFromFiToFf, kFreqLinearSpacing};
    ASSERT_TRUE(BuildFrequencyList(linear, list));
    ASSERT_EQ(list.size(), 100u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_NEAR(list[i].X, 100.0 - i, 1e-9) << i;
        EXPECT_EQ(list[i].DataIndex, static_cast<int32_t>(i));
    }
    // Exchanging the two ends must not change the list, as it runs downwards whichever end is
    // typed first.
    std::swap(linear.Fi, linear.Ff);
    lu::graphs::TTraceValueDynArray swapped;
    ASSERT_TRUE(BuildFrequencyList(linear, swapped));
    ASSERT_EQ(swapped.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_DOUBLE_EQ(swapped[i].X, list[i].X);

    // 10 per decade over seven decades: 71 points, each a tenth of a decade below the one before.
    TFrequencyRange decades{100, 10, "kHz", "mHz", 10, kFreqPerDecade, kFreqLogSpacing};
    ASSERT_TRUE(BuildFrequencyList(decades, list));
    ASSERT_EQ(list.size(), 71u);
    EXPECT_NEAR(list.front().X, 1e5, 1e-6);
    EXPECT_NEAR(list.back().X, 1e-2, 1e-12);
    EXPECT_NEAR(list[10].X, 1e4, 1e-6);

    struct TSingle {
        TFrequencyRange Range;
        double Expected;
    };
    // These ranges shrink to one point, the higher end: equal ends, a count of 1, or ends as close
    // as 1000 and 1000.4 Hz although 9 points are asked. The kHz case also shows that units are
    // applied before the ends are compared.
    for (const TSingle& c :
         {TSingle{{5, 5, "Hz", "Hz", 50, kFreqFromFiToFf, kFreqLogSpacing}, 5},
          TSingle{{1, 20, "Hz", "Hz", 1, kFreqFromFiToFf, kFreqLinearSpacing}, 20},
          TSingle{{1000, 1.0004, "Hz", "kHz", 9, kFreqFromFiToFf, kFreqLinearSpacing}, 1000.4},
          TSingle{{2, 1, "MHz", "uHz", 1, kFreqFromFiToFf, kFreqLogSpacing}, 2e6}}) {
        ASSERT_TRUE(BuildFrequencyList(c.Range, list));
        ASSERT_EQ(list.size(), 1u) << c.Expected;
        // The tolerance is one millionth of the expected value, about 0.001 Hz at 1000.4 Hz, tight
        // enough to tell it from 1000.
        EXPECT_NEAR(list[0].X, c.Expected, 1e-6 * c.Expected);
    }
    // Logarithmic steps cannot start from 0 Hz. The list still holds a point from the loop above,
    // so the check for an empty list shows that a failure clears it.
    TFrequencyRange zero{0, 10, "Hz", "Hz", 10, kFreqPerDecade, kFreqLogSpacing};
    std::string failure;
    EXPECT_FALSE(BuildFrequencyList(zero, list, &failure));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(failure, "cannot build the frequencies list");
}

TEST(ToolSupport, ACycleRangeHasNoMoreCyclesThanTheFileHasPoints) {
    struct TCycleBound {
        int32_t First, Last, Points, Bounded;
    };
    // The last cycle is held to First + Points - 1: from cycle 5 with 10 points that is 14. In the
    // last case the sum would be 4147482999, beyond a 32-bit integer, and the asked 2147483647
    // must come back unchanged. With no points the answer is 0.
    for (const TCycleBound& c :
         {TCycleBound{1, 3, 60, 3}, TCycleBound{1, 2000000000, 60, 60}, TCycleBound{5, 2147483647, 10, 14},
          TCycleBound{0, 7, 0, 0}, TCycleBound{2147483000, 2147483647, 2000000000, 2147483647}})
        EXPECT_EQ(BoundedLastCycle(c.First, c.Last, c.Points), c.Bounded) << c.First << " " << c.Last;
}

TEST(ToolSupport, FrequencyListsAreBoundedWithAClearMessage) {
    struct TCountCase {
        TFrequencyRange Range;
        const char* Failure; // nullptr: built with kMaxFrequencyPoints points
    };
    // The limit applies to the number of frequencies that would result, not to the number typed:
    // 20000 a decade over seven decades makes 140001. The count 2147483648 is one more than a
    // 32-bit integer holds, so it has to be tested before any conversion to that type.
    for (const TCountCase& c : {
             TCountCase{{1, 100, "kHz", "Hz", 100000, kFreqFromFiToFf, kFreqLogSpacing}, nullptr},
             TCountCase{{1, 100, "kHz", "Hz", 100001, kFreqFromFiToFf, kFreqLogSpacing},
                        "too many frequencies (100001), at most 100000"},
             TCountCase{{1, 100, "kHz", "Hz", 2147483648.0, kFreqFromFiToFf, kFreqLinearSpacing},
                        "too many frequencies (2147483648), at most 100000"},
             // 20000 a decade over seven decades.
             TCountCase{{100, 10, "kHz", "mHz", 20000, kFreqPerDecade, kFreqLogSpacing},
                        "too many frequencies (140001), at most 100000"},
         }) {
        lu::graphs::TTraceValueDynArray list;
        std::string failure;
        const bool built = BuildFrequencyList(c.Range, list, &failure);
        EXPECT_EQ(built, c.Failure == nullptr) << c.Range.N;
        // On success the failure text stays empty, and on failure the list does, so a caller never
        // gets a shortened list.
        EXPECT_EQ(failure, c.Failure ? c.Failure : "") << c.Range.N;
        EXPECT_EQ(list.size(), c.Failure ? 0u : static_cast<size_t>(kMaxFrequencyPoints)) << c.Range.N;
    }
}

TEST(FitResultsFile, WalkStopsAfterTheAskedBlockAndCountsAtTheEnd) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/a.~fit";
    WriteFitFile(path, kThreeBlocks);
    // The walk ends once block 1 is complete, so Headers says nothing about the total here. The
    // empty line that closes the block is not among its lines.
    TFitBlockWalk w = ReadFitBlock(path, 1);
    EXPECT_TRUE(w.Valid);
    EXPECT_FALSE(w.ReachedEnd) << "the count stays unknown";
    EXPECT_EQ(w.Title, "=== Line Fit (03/07/25 14:01) ===");
    EXPECT_EQ(w.Lines, (TTextLines{"results:", "   slope = 1"}));
    // Asking for a block beyond the last is the way to count them: the walk reaches the end with
    // Headers at 3 and no title.
    w = ReadFitBlock(path, 7);
    EXPECT_TRUE(w.ReachedEnd);
    EXPECT_EQ(w.Headers, 3);
    EXPECT_TRUE(w.Title.empty());

    // Another letter case in the head, lines before the first block, a line longer than any buffer and
    // no final empty line.
    WriteFitFile(path, "ONDRIX Fit Results File\r\nstray line\r\n" + std::string(5000, 'x') + "\r\n" +
                           "=== Z fit (01/01/25 10:00) ===\r\n" + std::string(3000, 'y'));
    // Block 1 is also the last block here, so finding it takes the walk to the end and the count
    // is known. The stray lines before it belong to no block.
    w = ReadFitBlock(path, 1);
    EXPECT_TRUE(w.Valid);
    EXPECT_TRUE(w.ReachedEnd);
    EXPECT_EQ(w.Headers, 1);
    ASSERT_EQ(w.Lines.size(), 1u);
    EXPECT_EQ(w.Lines[0].size(), 3000u);

    // An empty file, a wrong first line, and a right first line with no block after it are all
    // refused as results files.
    for (const std::string& foreign : {std::string(), std::string("Some other file\r\n=== x ===\r\n"),
                                       std::string("Ondrix fit results file\r\n\r\n")}) {
        WriteFitFile(path, foreign);
        EXPECT_FALSE(ReadFitBlock(path, 1).Valid) << foreign;
    }
    EXPECT_FALSE(ReadFitBlock(path + ".missing", 1).Valid);
}

// A save that once failed half-way left a line without its end, and the next block's header went on at
// its end (also after a header cut short, and twice in a row): every header is found, and deleting a
// block writes each of the others back on lines of their own.
TEST(FitResultsFile, HeadersGluedOntoACutLineAreFound) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/a.~fit";
    WriteFitFile(path, "Ondrix fit results file\r\n\r\n" + FitBlock(1) +
                           "=== Line Fit (03/07/25 14:02) ===\r\nresults:\r\n   slo" + FitBlock(3) +
                           "=== Line Fit (03/07/25 14:0" + "=== Line Fit (03/07/25 14:05) ===\r\n   sl\r" +
                           FitBlock(6));
    // Number 99 does not exist, so the whole file is walked and the six headers are counted, the
    // cut one included.
    TFitBlockWalk w = ReadFitBlock(path, 99);
    EXPECT_TRUE(w.ReachedEnd);
    EXPECT_EQ(w.Headers, 6);
    const struct {
        int Block;
        std::string Title;
        // Block 4 is a title cut short with no lines of its own, and it keeps the text it has.
        // Block 5 ends in a lone \r, which is not part of its line.
        TTextLines Lines;
    } cases[] = {{2, "=== Line Fit (03/07/25 14:02) ===", {"results:", "   slo"}},
                 {3, "=== Line Fit (03/07/25 14:03) ===", {"results:", "   slope = 3"}},
                 {4, "=== Line Fit (03/07/25 14:0", {}},
                 {5, "=== Line Fit (03/07/25 14:05) ===", {"   sl"}},
                 {6, "=== Line Fit (03/07/25 14:06) ===", {"results:", "   slope = 6"}}};
    for (const auto& c : cases) {
        w = ReadFitBlock(path, c.Block);
        EXPECT_EQ(w.Title, c.Title) << c.Block;
        EXPECT_EQ(w.Lines, c.Lines) << c.Block;
    }
    // Removing the cut header also repairs its neighbours: "   slo" and "   sl" get their line
    // ends and an empty line after them. The last block loses its closing empty line, hence the
    // two characters taken off FitBlock(6).
    ASSERT_TRUE(DeleteFitBlock(path, 4));
    EXPECT_EQ(FitFileText(path), "Ondrix fit results file\r\n\r\n" + FitBlock(1) +
                                     "=== Line Fit (03/07/25 14:02) ===\r\nresults:\r\n   slo\r\n\r\n" +
                                     FitBlock(3) + "=== Line Fit (03/07/25 14:05) ===\r\n   sl\r\n\r\n" +
                                     FitBlock(6).substr(0, FitBlock(6).size() - 2));
    // A "=== " inside a line of results that does not end as a header stays in its line.
    WriteFitFile(path, "Ondrix fit results file\r\n\r\n=== Line Fit (03/07/25 14:02) ===\r\n   a === b\r\n");
    w = ReadFitBlock(path, 1);
    EXPECT_EQ(w.Headers, 1);
    EXPECT_EQ(w.Lines, TTextLines{"   a === b"});
}

TEST(FitResultsFile, DeletingABlockKeepsTheOthersEachAfterOneEmptyLine) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/a.~fit";
    WriteFitFile(path, kThreeBlocks);
    // The layout written is the head, then an empty line before each block and none after the
    // last, so the file ends two bytes sooner than the blocks put in.
    ASSERT_TRUE(DeleteFitBlock(path, 2));
    EXPECT_EQ(
        FitFileText(path),
        "Ondrix fit results file\r\n\r\n=== Line Fit (03/07/25 14:01) ===\r\nresults:\r\n   slope = 1\r\n"
        "\r\n=== Line Fit (03/07/25 14:03) ===\r\nresults:\r\n   slope = 3\r\n");
    // Hidden and system files are listed as well, so a leftover temporary file would be noticed
    // whatever its attributes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"a.~fit"})
        << "no temporary is left";
    EXPECT_EQ(ReadFitBlock(path, 9).Headers, 2);

    // A file that cannot be read is left alone, and nothing is made.
    EXPECT_FALSE(DeleteFitBlock(dir.path().toStdString() + "/none.~fit", 1));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// The Analysis Results window's save while another copy of the program writes the same results file:
// the user's removals are applied to the file as it is now, and every block the user did not remove,
// the other copy's included, is kept.
TEST(FitResultsFile, SavingTheWorkingCopyKeepsWhatAnotherCopyWroteMeanwhile) {
    const std::string head = "Ondrix fit results file\r\n";
    // What a deletion writes: the head line, then every block after one empty line.
    const auto blocks = [&](std::initializer_list<int> numbers) {
        // FitBlock ends with \r\n\r\n. Cutting the last \r\n and putting one before each block
        // gives the same text between blocks but no empty line at the end of the file.
        std::string text = head;
        for (int n : numbers)
            text += "\r\n" + FitBlock(n).substr(0, FitBlock(n).size() - 2);
        return text;
    };
    const struct {
        const char* Name;
        std::initializer_list<int> Kept;  // the working copy's blocks (none: the copy was deleted)
        int Appended;                     // the block the other copy adds meanwhile (0: none)
        const char* Meanwhile;            // the file's text another copy wrote instead (null: none)
        std::optional<std::string> Saved; // the file after the save (nothing: deleted)
    } cases[] = {
        {"one removed, file unchanged", {1, 3}, 0, nullptr, blocks({1, 3})},
        {"all removed, file unchanged", {}, 0, nullptr, std::nullopt},
        {"one removed, a block appended", {1, 3}, 4, nullptr, blocks({1, 3, 4})},
        {"all removed, a block appended", {}, 4, nullptr, blocks({4})},
        {"another copy removed one",
         {1, 3},
         0,
         "ondrix FIT results file\r\n\r\n=== Line Fit (03/07/25 14:03) ===\r\n"
         "results:\r\n   slope = 3\r\n",
         "ondrix FIT results file\r\n\r\n" + FitBlock(3).substr(0, FitBlock(3).size() - 2)},
    };
    // Each case has its own folder. The results file starts as three blocks, the working copy
    // holds what the user kept, and the other copy's change comes before the save.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::string fit = dir.path().toStdString() + "/a.fit",
                          work = dir.path().toStdString() + "/a.~fit";
        WriteFitFile(fit, kThreeBlocks);
        if (c.Kept.size() > 0) WriteFitFile(work, blocks(c.Kept));
        if (c.Appended) {
            lu::test::TOtherProcess other([&] {
                // The empty last line gives the added block the same shape as those made by
                // FitBlock, so blocks() can state the expected text.
                return AppendFitResults(fit,
                                        {"=== Line Fit (03/07/25 14:0" + std::to_string(c.Appended) + ") ===",
                                         "results:", "   slope = " + std::to_string(c.Appended), ""});
            });
            ASSERT_TRUE(other.Holding()) << c.Name;
        }
        if (c.Meanwhile) WriteFitFile(fit, c.Meanwhile);
        // The third argument is the text the working copy started from. What is in it but not in
        // the working copy was removed by the user: with 1 and 3 kept, that is block 2, and a
        // block 4 present only in the file stays.
        const TFitSave save = SaveFitWorkingCopy(
            fit, c.Kept.size() > 0 ? std::optional<std::string>(FitFileText(work)) : std::nullopt,
            kThreeBlocks);
        EXPECT_TRUE(save.Saved) << c.Name;
        // A merge is reported when the file no longer matches that starting text, whether a block
        // was added or the text replaced. Block 1, removed by the other copy, must not come back
        // although the user kept it.
        EXPECT_EQ(save.Merged, c.Appended != 0 || c.Meanwhile) << c.Name;
        EXPECT_EQ(save.Text, c.Saved) << c.Name;
        // When no block remains, the save still succeeds, but the file is deleted and no text is
        // returned.
        EXPECT_EQ(QFile::exists(QString::fromStdString(fit)), c.Saved.has_value()) << c.Name;
        if (c.Saved) {
            EXPECT_EQ(FitFileText(fit), *c.Saved) << c.Name;
        }
    }

    // A file that another program made into something else is left as it is.
    QTemporaryDir dir;
    const std::string fit = dir.path().toStdString() + "/a.fit", work = dir.path().toStdString() + "/a.~fit";
    WriteFitFile(fit, "not a results file\r\n");
    WriteFitFile(work, blocks({1, 3}));
    // The first line no longer marks a results file, so the save refuses and does not overwrite
    // it.
    EXPECT_FALSE(SaveFitWorkingCopy(fit, FitFileText(work), kThreeBlocks).Saved);
    EXPECT_EQ(FitFileText(fit), "not a results file\r\n");
}
