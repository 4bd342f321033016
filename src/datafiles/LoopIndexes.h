#pragma once
// The loop table of a data file and the cycle, pad and shot ranges found from its points, with the
// selection texts ("0-3;5") that choose some of them for display or export.
//
// Loop table: entry k is the first point of loop k, the last entry one past the last point; n entries
// describe n - 1 loops. It lives in the loop module of a modular file ("XLQ loop  ", version 0, payload
// int32 count, count x int32, 256 zeros), else in the loop index text file beside it ("<name>_LOOP.txt",
// first line "XLQ EXPERIMENT LOOP INDEXES", one integer a line), or in the loop lines of a text data file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"

namespace lu::datafiles {

using TLoopTable = std::vector<uint32_t>;

inline constexpr const char* kLoopIndexFirstLine = "XLQ EXPERIMENT LOOP INDEXES";

// Appends the loop module at the end of the file; with showErrors a failure shows
// "Can not append loops information to <name> file !".
bool AppendLoopModule(const std::string& fileName, const TLoopTable& table, bool showErrors);
// The loop module: version 0, at least one entry and a length of exactly 4 x count + 260.
bool ReadLoopModule(const std::string& fileName, TLoopTable& table);
bool ReadLoopIndexText(const std::string& name, TLoopTable& table);
bool ReadTextFileLoops(const std::string& textDataFile, TLoopTable& table);
// The loop module, else the loop index text file beside the file.
bool GetFileLoops(const std::string& fileName, TLoopTable& table);
// "<base>_LOOP.txt" beside the file.
std::string LoopIndexTextName(const std::string& fileName);
// Number of loops (entries - 1, 0 without a table) by the extension: .kxr, .kxp, .~kxp, .tmp from the
// loop module or text beside them, .kxt from its loop lines, others 0.
int32_t GetFileLoopCount(const std::string& fileName);

// First and last value of a counter variable, read at the first and the last point: cycle number (24,
// rounded after adding 0.25), pad number (209) and shot number (208). The count is last - first + 1;
// when equal: 0 for cycles, for pads and shots 0 for the value 0 and 1 otherwise. Absent or unusable
// values give first = last = 0 and 0.
int32_t GetCycleRange(TFileVarRec& header, TDataFileRec& rec, int32_t& first, int32_t& last);
int32_t GetFileCycleRange(const std::string& fileName, int32_t& first, int32_t& last);
int32_t GetPadRange(TFileVarRec& header, TDataFileRec& rec, int32_t& first, int32_t& last);
int32_t GetShotRange(TFileVarRec& header, TDataFileRec& rec, int32_t& first, int32_t& last);

// The loops or cycles chosen for a display or an export.
struct TLoopCycleSelection {
    enum EKind : uint8_t { All = 0, Loops = 1, Cycles = 2 };
    static constexpr int kMaxRanges = 30;
    uint8_t Kind = All;
    std::array<std::pair<int32_t, int32_t>, kMaxRanges> Ranges{};
    int32_t Count = 0; // 0: everything
};

// Parses "a-b;n;..." with 0 <= a <= b < limit; more than 30 parts set tooLong. An empty text selects
// everything. On failure the ranges are reset (each 0..limit - 1) and the count is 0.
bool ParseRangeList(TLoopCycleSelection& selection, const std::string& text, bool& tooLong, int32_t limit);
// Checks the selection text against the file; a refused text asks whether to go on with everything
// (OK: `checked` is cleared and everything selected, true; Cancel: false).
bool CheckLoopCycleSelection(const std::string& fileName, const std::string& displayName,
                             TLoopCycleSelection& selection, bool exporting, bool& checked,
                             const std::string& text);

} // namespace lu::datafiles
