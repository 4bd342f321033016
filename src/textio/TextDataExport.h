#pragma once
// The text forms of a data file: the program's own text data file (KXT: "Ondrix ASCII FILE", the
// number of header lines, the full settings description with the log's change entries, the loop
// table, the column titles and one line of TAB-separated values a point), the impedance columns read
// by ZSimpWin and ZView, and the Stelvane conductivity file. The whole file or only some loops or
// cycles are written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/LoopIndexes.h"

namespace lu::textio {

enum ETextExportFormat : uint8_t {
    kFormatOwnText = 0,
    kFormatZSimpWin = 1,
    kFormatZView = 2,
    kFormatStelvane = 3,
};
inline constexpr uint8_t kAutoDigits = 255; // automatic precision
inline constexpr uint8_t kMaxDigits = 15;

struct TTextExportRequest {
    uint8_t Format = kFormatOwnText; // another value is the own text; 1 to 3 only for impedance files
    float Kcell = 0.0f;              // conductivity cell constant, cm-1 (Stelvane)
    uint8_t Digits = kAutoDigits;    // decimals 0..15 (more counts as 15) or automatic
    bool UserUnits = false;          // values and titles in the units of the file's graph style
    bool ProcessCharges = true;      // cycling techniques: the charges of the processed companion too
    std::optional<datafiles::TLoopCycleSelection> Selection;
    double StartTime = 0; // acquisition start when the file's log gives none (0: none)
};

// Writes the data file as text. The time column is elapsed seconds, or dates when the shared option
// TextExportAbsoluteTime is set. The text is written to a new file in the target's folder that replaces
// the target only once whole. False when the data file cannot be read or the target written: an earlier
// target is then as it was, and `failure` (when given) receives "Cannot write <target>: <the system's
// reason>" when writing failed, else nothing. A target that is the data file itself (under any name that
// reaches it) is refused: "Cannot write <target>: it is the data file exported". A data file shorter than
// its point count has its points written, then the user is asked whether to repair the count; the export
// still succeeds.
bool WriteTextDataFile(const std::string& targetName, const std::string& dataFileName,
                       const TTextExportRequest& request, std::string* failure = nullptr);

// The values of one point as text, shared by the exports.
struct TPointTextContext {
    datafiles::TFileVarRec* Header = nullptr;
    datafiles::TDataFileRec* Rec = nullptr;
    std::vector<int> CalcIds; // computable ids after the stored ones (positions NbVar + 1 ...)
    datafiles::TVarPositions Positions;
    std::vector<double> Factors, Offsets; // user units: by stored position, then the computed columns
    int ModelCode = 0;
    double Kcell = 1.0;
    uint8_t Digits = kAutoDigits;
    double StartTime = 0;
    bool AbsoluteTime = false;
    char Separator = '.';
    // With automatic digits, the time takes at least these decimals (RecordedTimeDecimals): 0 for none.
    int RecordedTimeDecimals = 0;
};
// Text of the variable at `position` (1-based stored; beyond the stored count the computable one of that
// rank; 0 or less the id given) of the point; "XXX" when it cannot be had, empty when there is no such
// variable. `value` receives the number written.
std::string FormatPointVarText(TPointTextContext& context, int32_t point, int position, int variableId,
                               bool negate, double* value = nullptr);
// The text of a value of the variable (by its catalogue type); appended to a text.
void AppendVarValue(std::string& out, const TPointTextContext& context, int id, double value, bool negate,
                    int position);
std::string FormatVarValue(const TPointTextContext& context, int id, double value, bool negate, int position);

// "Unknown" above id 440, else the catalogue title (with its unit).
std::string ColumnTitle(int variableId);

// The Stelvane conductivity unit for the largest absolute conductivity of the file's points.
std::string ConductivityUnit(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, double kcell,
                             float& factor);

// Whether a point of that loop index or cycle number is selected (every point without a selection).
bool IsIndexSelected(const datafiles::TLoopCycleSelection& selection, int64_t index);

// The automatic number of decimals of the time column.
int TimeDecimals(int expCode, int modelCode, uint8_t digits);
// The fewest decimals (at most kMaxRecordedTimeDecimals) with which each of the recorded times
// `smallestStep` seconds or more apart reads back within kTimeReadBackShare of that step: the smallest d
// with 0.5 x 10^-d <= kTimeReadBackShare x smallestStep (a relative 1e-6 spared for the rounding of the
// step itself), so that times off the grid of whole steps (1 ms steps from 0.3 ms) keep their place in
// the step. 0 for a step that is not positive and finite.
inline constexpr int kMaxRecordedTimeDecimals = 9;
inline constexpr double kTimeReadBackShare = 0.01;
int RecordedTimeDecimals(double smallestStep);
// The smallest nonzero step (s) between the recorded times of successive points of the file, all read;
// infinity when the file records no time, fewer than two distinct times, or cannot be read.
double SmallestTimeStep(const datafiles::TFileVarRec& header, const datafiles::TDataFileRec& rec);
// The decimals of the time column in this context: TimeDecimals, raised to RecordedTimeDecimals when the
// digits are automatic.
int ContextTimeDecimals(const TPointTextContext& context);

} // namespace lu::textio
