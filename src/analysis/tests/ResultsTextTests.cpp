#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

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

} // namespace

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

TEST(ResultsText, SaveIntoAMissingFolderFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(AppendFitResults(dir.path().toStdString() + "/none/cv.fit", {"x", ""}));
}
