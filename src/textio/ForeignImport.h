#pragma once
// The import run: turns another vendor's text data file into modular data files. A text may hold
// several blocks of points, each introduced by a title line (or, in a manual layout, by its first
// line of numbers); each block becomes one output named after the input and the protocol lines
// before it, or is appended to the output of the previous block of the same loop. The run reports
// through TextImportHooks(), whose slots are empty unless the import window listens; it never
// opens a window itself (its one question and its failure box go through the message-box service).
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/DataModule.h"

namespace lu::textio {

// The procedures through which a run reports to the import window. Main thread only.
struct TTextImportHooks {
    // Once, after the text was opened (the progress counter in bytes starts there).
    std::function<void(int64_t& progress)> OnImportBegin;
    // After every line read (its first 255 characters).
    std::function<void(int64_t& progress, int64_t fileSize, std::string_view line)> OnImportLine;
    // For each title line found (TABs turned into blanks) with its column count.
    std::function<void(const std::string& line, int& columns)> OnImportTitleLine;
    // After each output file is complete; the slot advances the file counter. When empty, the run does.
    std::function<void(const datafiles::TFileVarRec& header, const std::string& outputName, int& fileCounter)>
        OnImportFileWritten;
    // When the user refuses to replace an output.
    std::function<void()> OnImportAborted;
    // Each error text of a failed run.
    std::function<void(const std::string& text)> OnImportMessage;
    // After a successful run.
    std::function<void()> OnImportDone;
    // At the end of every run that opened the text.
    std::function<void()> OnImportEnd;
};
TTextImportHooks& TextImportHooks();

// Protocol numbers set by the protocol lines before a block; -1 when not given.
struct TProtocolNumbers {
    int32_t ProtocolIndex = -1;
    int32_t Channel = -1;
    int32_t ProcessId = -1;
    int32_t ProcessIndex = -1;
    int32_t LoopNumber = -1;
};
// True when the line is a protocol line ("Protocol index: ", "Channel no: ", "Process ID: ",
// "Protocol ID: ", "Process Index: ", "Loop no: ", any case); its number (-1 when none) is taken.
bool ReadProtocolLine(const std::string& line, TProtocolNumbers& numbers);
// Inserts the protocol suffix ("_2_CV.0_4") before the extension.
void MakeProtocolFileName(std::string& name, const TProtocolNumbers& numbers);
// The output name with "_LOOP" before the extension and the extension ".txt"; false when either
// change could not be made.
bool MakeLoopFileName(const std::string& outputName, std::string& loopTextName);
// Creates or empties the loop index text with its first two lines.
bool CreateLoopIndexText(const std::string& name);
// Appends the count as a line; false when the text does not exist or the line was not written.
bool AppendLoopIndex(const std::string& name, int32_t count);
// The folder, then the name without a leading "~" and without a final "_" + two-digit `number`.
std::string GetNumberedFileBase(const std::string& name, int number);

// Lines of a text as the import reads them (ended by CR, CR LF or LF): the number of lines (1 plus
// the line ends; 0 when the text cannot be opened), and lines first..last (1-based) that exist.
int32_t CountForeignTextLines(const std::string& fileName);
std::vector<std::string> ReadForeignTextLines(const std::string& fileName, int32_t first, int32_t last);
// The lines with their TAB-separated fields set in columns, for a preview in a fixed-pitch font: the
// tabs give way to blanks that bring every field of a column to the width of its widest field among the
// lines that hold a tab, plus two, so that a title stands over its values. A line without a tab stays as
// it is.
std::vector<std::string> AlignTabbedColumns(const std::vector<std::string>& lines);

struct TImportLayout;
// The first title line among the text's first `maxLines` lines (a Voltamaster text's title on its
// second line when `voltamaster`), parsed as the run parses it: its columns are reported through
// TextImportHooks().OnImportTitleLine and their types written to the user settings, and `line` takes
// it. Its line number; 0 (nothing changed) when there is none or the text cannot be opened.
int32_t FindForeignTitleLine(const std::string& fileName, int32_t maxLines, bool voltamaster,
                             TImportLayout& layout, std::string& line);
// Whether the text is laid out as the format `code` says, among its first `maxLines` lines: a title line
// for a format that detects its columns, else a point line of the format's columns and separator. False
// for a code without layout and for a text that cannot be read. Nothing is written or reported.
bool TextHasFormatLayout(const std::string& fileName, int code, int32_t maxLines);
// The column separator a title line uses: `current` when the line holds it (a blank only when the line
// holds none of the others), else the first of ";", "," and TAB that it holds, else `current`.
char TitleLineSeparator(const std::string& line, char current);

// Imports the text file `inputName` with the layout of the user settings ("Text Importation") into
// modular data files: beside the input with derived names when `outputName` is empty, else into
// `outputName`. `formatCode` 23 marks a Voltamaster file; `inverted`: the file's currents follow
// positive reduction. True when the run ended well; when its points stop at a line that is no point and
// no further block follows (or the next would replace an output of the same run), the outputs written
// stay, and the line's number and text are told with the number of lines from it on that were not
// imported. Rows of numbers that are no point of the layout and stand after a block's end, or before its
// first point, are told the same way with the line where the import goes on (nothing is left out without
// a word); a line whose number, read or derived, lies beyond what its variable stores is no point, and its
// note says which. These notes reach OnImportMessage as they come and one warning box at the end of a run
// that ends well. An empty or unreadable input returns
// false at once; other failures show their texts in a warning box and through OnImportMessage and
// delete the output being written when this run created it (outputs completed before stay). A title
// line is looked for up to the end of the text. `stop` ends the run between two
// lines as a refused replacement does (OnImportAborted; the output being written is deleted).
bool ImportForeignText(const std::string& inputName, const std::string& outputName, int formatCode,
                       bool inverted, std::stop_token stop = {});

} // namespace lu::textio
