#include "analysis/ResultsText.h"

#include "analysis/ResultFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/Files.h"
#include "platform/Win1252.h"

namespace lu::analysis {

std::string FitResultsDate(const std::tm& local) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, local.tm_hour, local.tm_min);
    return buf;
}

std::string ResultsHeader(const std::string& title, const std::string& date) {
    return "=== " + title + " (" + date + ") ===";
}

void AddSelectionLines(const TSelectionTexts& sel, bool withTrace, bool withCycle, bool indent,
                       TTextLines& list) {
    const std::string pre = indent ? "   " : "";
    list.push_back(pre + "selection:");
    if (withTrace) list.push_back(pre + "   trace: " + sel.Trace);
    if (withCycle) list.push_back(pre + "   cycle: " + sel.Cycle);
    list.push_back(pre + "   from point: " + sel.FirstIndex);
    list.push_back(pre + "      X : " + sel.FirstX);
    list.push_back(pre + "      Y : " + sel.FirstY);
    list.push_back(pre + "   to point: " + sel.LastIndex);
    list.push_back(pre + "      X : " + sel.LastX);
    list.push_back(pre + "      Y : " + sel.LastY);
    list.push_back(pre + "   total points = " + sel.Count);
}

TTextLines LineFitResultsText(const TSelectionTexts& sel, const std::string& slope, const std::string& offset,
                              const std::string& correlation, const std::string& date) {
    TTextLines list{ResultsHeader("Line Fit", date)};
    AddSelectionLines(sel, true, false, false, list);
    list.push_back("results:");
    list.push_back("   slope = " + slope);
    list.push_back("   offset = " + offset);
    list.push_back("   correlation = " + correlation);
    list.emplace_back();
    return list;
}

std::string JoinResultsLines(const TTextLines& lines) {
    std::string text;
    for (const auto& line : lines) {
        // A line break inside a line (a file name may hold one) would split it, and the results file is
        // read line by line: it is written as a blank.
        const size_t start = text.size();
        text += line;
        std::replace_if(
            text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
            [](char c) { return c == '\r' || c == '\n'; }, ' ');
        text += "\r\n";
    }
    return text;
}

std::string FitResultsFileName(const std::string& dataFile) {
    std::filesystem::path p(dataFile);
    p.replace_extension(".fit");
    return p.generic_string();
}

bool AppendFitResults(const std::string& fitFile, const TTextLines& block, std::string* reason,
                      const std::string& dataFile) {
    if (ResultReplacesSource(fitFile, {dataFile})) {
        if (reason) *reason = "it is the data file analysed";
        return false;
    }
    // Under the lock every writer of the file takes, so that a block another copy of the program adds
    // meanwhile is kept.
    return platform::UpdateFileUnderLock(
        fitFile,
        [&](const std::string* current) -> std::optional<std::string> {
            std::string text;
            if (current) {
                text = *current;
                // A line cut short (a save that failed half-way before saves
                // were made whole) gets its end, so that the new block's
                // header starts a line.
                if (!text.empty() && text.back() != '\n') text += "\r\n";
            } else {
                text = std::string(kFitResultsHead) + "\r\n\r\n";
            }
            text += JoinResultsLines(block);
            return text;
        },
        reason);
}

std::string FitResultsSaveFailure(const std::string& fitFile, const std::string& reason) {
    return "The results could not be written to " + platform::ReadableName(fitFile) + " : " + reason + " !";
}

} // namespace lu::analysis
