#pragma once
// The results text of the analysis tools and the fit results file beside a data file. A tool's block is
// built from what its page displays; texts are Windows-1252 bytes. The fit results file begins with
// kFitResultsHead and an empty line, then holds the blocks oldest first, each a "=== " header line, its
// lines and one empty line; every line ends with CR LF.
#include <ctime>
#include <string>
#include <vector>

namespace lu::analysis {

using TTextLines = std::vector<std::string>;

inline constexpr const char* kFitResultsHead = "Ondrix fit results file";

// The texts of a page's selection labels as ShowSelectionInfo filled them.
struct TSelectionTexts {
    std::string Trace, Cycle;
    std::string FirstIndex, FirstX, FirstY;
    std::string LastIndex, LastX, LastY;
    std::string Count;
};

// "mm/dd/yy hh:nn" of a local time.
std::string FitResultsDate(const std::tm& local);
// "=== <title> (<date>) ===".
std::string ResultsHeader(const std::string& title, const std::string& date);

// The selection lines of a block; `indent` puts three more blanks before each; the trace and cycle
// lines only when the page has those labels.
void AddSelectionLines(const TSelectionTexts& sel, bool withTrace, bool withCycle, bool indent,
                       TTextLines& list);

// The Line Fit block, ending with its empty line.
TTextLines LineFitResultsText(const TSelectionTexts& sel, const std::string& slope, const std::string& offset,
                              const std::string& correlation, const std::string& date);

// The lines joined by CR LF, with a final CR LF (the clipboard's text); a CR or LF inside a line is
// written as a blank.
std::string JoinResultsLines(const TTextLines& lines);

// The fit results file of a data file: its extension replaced by ".fit".
std::string FitResultsFileName(const std::string& dataFile);

// Appends a block to `fitFile`, creating it with its head when it does not exist. The file with the
// block is written beside it and then replaces it, so a save that fails (a full disk) or is cut short
// (the program killed) leaves the file as it was. False when the file cannot be read or the new one
// cannot be written, with the reason (the system's, or another program keeping the file) in `reason`, and
// when `fitFile` is the data file analysed, `dataFile` (a data file named as its results file, or with a
// link there to it): "it is the data file analysed", nothing written.
bool AppendFitResults(const std::string& fitFile, const TTextLines& block, std::string* reason = nullptr,
                      const std::string& dataFile = {});
// What the user is told when a save into `fitFile` failed for `reason`.
std::string FitResultsSaveFailure(const std::string& fitFile, const std::string& reason);

} // namespace lu::analysis
