#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <fstream>
#include <sstream>

#include "FaultProcess.h"
#include "OtherProcess.h"
#include "analysis/FitResultsFile.h"
#include "analysis/ResultsText.h"

using namespace lu::analysis;

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TSelectionTexts LineFitSelection() {
    return {"cv.kxr: <I>/mA vs. Ewe/V",
            "",
            "12",
            "0.1 V",
            "1.5 \xB5"
            "A",
            "40",
            "0.5 V",
            "3 \xB5"
            "A",
            "29"};
}

// The texts a field of a results block is tried with: numbers and units as the pages show them, names
// of files and variables with every kind of character, and texts that look like the file's own marks.
const std::vector<std::string>& ResultsTrialTexts() {
    static const std::vector<std::string> texts = {"",
                                                   "0",
                                                   "-1.5E-7",
                                                   "12",
                                                   "2.5 \xB5"
                                                   "A/V",
                                                   "\xE9\x80\xFF",
                                                   "x\ty",
                                                   " lead",
                                                   "trail ",
                                                   "a: b",
                                                   "=== a ===",
                                                   "=== Line Fit (03/07/25 14:05) ===",
                                                   "b (c) ===",
                                                   "cell 1 (2) ===",
                                                   "two\r\nlines",
                                                   "cr\ronly",
                                                   "lf\nonly",
                                                   "Ondrix fit results file",
                                                   std::string(300, 'z')};
    return texts;
}

} // namespace

// Every field of a block, given each trial text, saved into the results file between two other blocks
// and read back: the block's header and lines come back as the block's captions with the texts put into
// its fields, and the blocks around it stay where they were. A line break inside a field is written as a
// blank (the file is read line by line). A line that ends as a header does (") ===") and holds "=== " further
// on is read as a line cut short by a failed save with the next header glued to it: such lines are counted
// apart.
TEST(ResultsText, EveryFieldOfABlockReadsBackAsItWasSaved) {
    using TField = std::string TSelectionTexts::*;
    const std::vector<std::pair<std::string, TField>> selectionFields = {
        {"Trace", &TSelectionTexts::Trace},         {"FirstIndex", &TSelectionTexts::FirstIndex},
        {"FirstX", &TSelectionTexts::FirstX},       {"FirstY", &TSelectionTexts::FirstY},
        {"LastIndex", &TSelectionTexts::LastIndex}, {"LastX", &TSelectionTexts::LastX},
        {"LastY", &TSelectionTexts::LastY},         {"Count", &TSelectionTexts::Count}};
    const std::vector<std::string> resultFields = {"slope", "offset", "correlation", "date"};
    QTemporaryDir dir;
    const std::string fit = dir.path().toStdString() + "/sweep.fit";
    const TTextLines plain = LineFitResultsText(LineFitSelection(), "1", "2", "0.5", "03/07/25 14:05");
    int tried = 0, glued = 0;
    std::vector<std::string> differences;
    for (size_t field = 0; field < selectionFields.size() + resultFields.size(); ++field)
        for (const std::string& text : ResultsTrialTexts()) {
            TSelectionTexts sel = LineFitSelection();
            std::string values[4] = {"1", "2", "0.5", "03/07/25 14:05"};
            const bool inSelection = field < selectionFields.size();
            if (inSelection)
                sel.*selectionFields[field].second = text;
            else
                values[field - selectionFields.size()] = text;
            const TTextLines block = LineFitResultsText(sel, values[0], values[1], values[2], values[3]);
            std::filesystem::remove(fit);
            ASSERT_TRUE(AppendFitResults(fit, plain));
            ASSERT_TRUE(AppendFitResults(fit, block));
            ASSERT_TRUE(AppendFitResults(fit, plain));
            ++tried;
            // The lines the block holds, made here from the block's captions and the texts put into its
            // fields (a line break inside a field written as a blank).
            const auto held = [](std::string text) {
                std::replace_if(
                    text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
                return text;
            };
            const TTextLines written = {"=== Line Fit (" + held(values[3]) + ") ===",
                                        "selection:",
                                        "   trace: " + held(sel.Trace),
                                        "   from point: " + held(sel.FirstIndex),
                                        "      X : " + held(sel.FirstX),
                                        "      Y : " + held(sel.FirstY),
                                        "   to point: " + held(sel.LastIndex),
                                        "      X : " + held(sel.LastX),
                                        "      Y : " + held(sel.LastY),
                                        "   total points = " + held(sel.Count),
                                        "results:",
                                        "   slope = " + held(values[0]),
                                        "   offset = " + held(values[1]),
                                        "   correlation = " + held(values[2])};
            bool looksGlued = false;
            for (const std::string& line : written)
                looksGlued =
                    looksGlued || (line.ends_with(") ===") && line.find("=== ", 1) != std::string::npos);
            if (looksGlued) {
                ++glued;
                continue;
            }
            const TFitBlockWalk walk = ReadFitBlock(fit, 2);
            const TFitBlockWalk all = ReadFitBlock(fit, 9);
            const TTextLines lines(written.begin() + 1, written.end());
            if (walk.Title != written.front() || walk.Lines != lines || all.Headers != 3)
                differences.push_back((inSelection ? selectionFields[field].first
                                                   : resultFields[field - selectionFields.size()]) +
                                      " = '" + text.substr(0, 40) + "': " + std::to_string(all.Headers) +
                                      " blocks, title '" + walk.Title + "', " +
                                      std::to_string(walk.Lines.size()) + " lines for " +
                                      std::to_string(lines.size()));
        }
    std::string list;
    for (const std::string& d : differences)
        list += d + "\n";
    EXPECT_EQ(tried, 12 * static_cast<int>(ResultsTrialTexts().size()));
    EXPECT_EQ(glued, 13) << "the header text in each field, and \"=== a ===\" as the date";
    EXPECT_TRUE(differences.empty()) << differences.size() << " of " << tried
                                     << " blocks read back otherwise:\n"
                                     << list;
}

TEST(ResultsText, DateIsMonthDayTwoDigitYearHoursMinutes) {
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 14;
    t.tm_min = 5;
    EXPECT_EQ(FitResultsDate(t), "03/07/25 14:05");
    EXPECT_EQ(ResultsHeader("Line Fit", FitResultsDate(t)), "=== Line Fit (03/07/25 14:05) ===");
}

TEST(ResultsText, TwoLineFitSavesMakeTheHeadAndTwoBlocks) {
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString() + "/cv.kxr";
    const std::string fit = FitResultsFileName(data);
    EXPECT_EQ(fit, dir.path().toStdString() + "/cv.fit");
    const auto block = LineFitResultsText(LineFitSelection(),
                                          "2.5 \xB5"
                                          "A/V",
                                          "1.25 \xB5"
                                          "A",
                                          "0.9999", "03/07/25 14:05");
    ASSERT_TRUE(AppendFitResults(fit, block));
    ASSERT_TRUE(AppendFitResults(fit, block));
    const std::string one = "=== Line Fit (03/07/25 14:05) ===\r\n"
                            "selection:\r\n"
                            "   trace: cv.kxr: <I>/mA vs. Ewe/V\r\n"
                            "   from point: 12\r\n"
                            "      X : 0.1 V\r\n"
                            "      Y : 1.5 \xB5"
                            "A\r\n"
                            "   to point: 40\r\n"
                            "      X : 0.5 V\r\n"
                            "      Y : 3 \xB5"
                            "A\r\n"
                            "   total points = 29\r\n"
                            "results:\r\n"
                            "   slope = 2.5 \xB5"
                            "A/V\r\n"
                            "   offset = 1.25 \xB5"
                            "A\r\n"
                            "   correlation = 0.9999\r\n"
                            "\r\n";
    EXPECT_EQ(ReadWholeFile(fit), "Ondrix fit results file\r\n\r\n" + one + one);
    EXPECT_EQ(JoinResultsLines(block), one);
}

TEST(ResultsText, IndentedSelectionWithCycleLine) {
    TSelectionTexts sel = LineFitSelection();
    sel.Cycle = "2";
    TTextLines list;
    AddSelectionLines(sel, false, true, true, list);
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[0], "   selection:");
    EXPECT_EQ(list[1], "      cycle: 2");
    EXPECT_EQ(list[8], "      total points = 29");
}

// Three copies of the program saving results to one file at the same moments keep every block of each:
// copies of one user, and copies of three users (or three logins) sharing the data folder, each with a
// runtime folder of its own.
TEST(ResultsText, ThreeProcessesAppendingKeepEveryBlockWhateverTheirRuntimeFolders) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    const std::string fit = root + "shared.fit";
    constexpr int kBlocks = 150;
    constexpr int kWriters = 3;
    for (const bool ownRuntime : {false, true}) {
        std::filesystem::remove(fit);
        std::vector<std::unique_ptr<lu::test::TOtherProcess>> writers;
        for (int w = 0; w < kWriters; ++w) {
            const std::string who = "writer" + std::to_string(w);
            const std::string runtime = root + (ownRuntime ? who : std::string("shared")) + "-run";
            std::filesystem::create_directories(runtime);
            std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
            writers.push_back(std::make_unique<lu::test::TOtherProcess>(
                [&, who, runtime] {
                    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
                    for (int i = 0; i < kBlocks; ++i)
                        if (!AppendFitResults(fit,
                                              LineFitResultsText(LineFitSelection(), who, std::to_string(i),
                                                                 "1", "03/07/25 14:05")))
                            return false;
                    return true;
                },
                false));
        }
        for (auto& writer : writers)
            EXPECT_TRUE(writer->WaitForAnswer())
                << "every block reported written, own runtime " << ownRuntime;
        writers.clear();
        const std::string text = ReadWholeFile(fit);
        EXPECT_EQ(text.rfind(kFitResultsHead, 0), 0u);
        for (int w = 0; w < kWriters; ++w) {
            const std::string slope = "   slope = writer" + std::to_string(w) + "\r\n";
            int blocks = 0;
            for (size_t at = text.find(slope); at != std::string::npos; at = text.find(slope, at + 1))
                ++blocks;
            EXPECT_EQ(blocks, kBlocks) << "writer " << w << ", own runtime " << ownRuntime;
        }
        EXPECT_EQ(ReadFitBlock(fit, INT_MAX).Headers, kWriters * kBlocks) << "own runtime " << ownRuntime;
    }
}

TEST(ResultsText, SaveIntoAMissingFolderFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(AppendFitResults(dir.path().toStdString() + "/none/cv.fit", {"x", ""}));
}

// A save either lands whole or leaves the file as it was: a disk that fills up during the save, the
// program killed while it writes or just before the new file takes the old one's place.
TEST(ResultsText, AFailedOrKilledSaveLeavesTheFileAsItWas) {
    using lu::test::EChildEnd;
    QTemporaryDir dir;
    const std::string fit = dir.path().toStdString() + "/cv.fit";
    const auto block = LineFitResultsText(LineFitSelection(), "2.5", "1.25", "0.9999", "03/07/25 14:05");
    ASSERT_TRUE(AppendFitResults(fit, block));
    const std::string before = ReadWholeFile(fit);
    const auto save = [&] { return AppendFitResults(fit, block); };
    const struct {
        const char* Fault;
        EChildEnd End;
    } cases[] = {{"full disk", EChildEnd::Failed},
                 {"killed writing", EChildEnd::Killed},
                 {"killed replacing", EChildEnd::Killed}};
    for (const auto& c : cases) {
        const std::string fault = c.Fault;
        EChildEnd end = EChildEnd::NotStarted;
        if (fault == "full disk")
            end = lu::test::RunWithFileSizeLimit(static_cast<int64_t>(before.size()) + 40, save);
        else if (fault == "killed writing")
            end = lu::test::RunUntilKilled(lu::test::EKillAt::WriteOfBytes,
                                           before.size() + JoinResultsLines(block).size(), save);
        else
            end = lu::test::RunUntilKilled(lu::test::EKillAt::Rename, 0, save);
        if (end == EChildEnd::NotStarted) GTEST_SKIP() << "this system refuses the fault: " << fault;
        EXPECT_EQ(end, c.End) << fault;
        EXPECT_EQ(ReadWholeFile(fit), before) << fault;
        EXPECT_EQ(ReadFitBlock(fit, 9).Headers, 1) << fault;
    }
    ASSERT_TRUE(AppendFitResults(fit, block));
    EXPECT_EQ(ReadWholeFile(fit), before + JoinResultsLines(block));

    // A file that a failed save of old left cut inside a line: the next block starts a line of its own.
    std::ofstream(fit, std::ios::binary | std::ios::app) << "=== Line Fit (03/07/25 14:06) ===\r\nres";
    const std::string cut = ReadWholeFile(fit);
    ASSERT_TRUE(AppendFitResults(fit, block));
    EXPECT_EQ(ReadWholeFile(fit), cut + "\r\n" + JoinResultsLines(block));
    EXPECT_EQ(ReadFitBlock(fit, 9).Headers, 4);
}
