/*
 * Turns a binary data file into tab-separated text, either in the program's own layout with
 * settings and titles or in a reduced layout for ZSimpWin, ZView or Stelvane. A run writes the
 * head, opens the source, settles the columns and then writes the points; the own layout opens its
 * source while the head is being written. One shared context carries digits, separator, start
 * time, computed ids and unit factors to the value writers, so it must be complete before the
 * first point is formatted. Points are read in blocks and formatted in chunks, with a fast path
 * for stored columns and a general one for the rest.
 */
#include "textio/TextDataExport.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DerivedVars.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/LogHistory.h"
#include "datafiles/ModularFile.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "fileio/XLQfileIO.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/model/VariableUnits.h"
#include "platform/FileIdentity.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "catalogue/TechniqueTables.h"
#include "textio/ExportTarget.h"
#include "textio/NumberTexts.h"
#include "textio/SettingsDescription.h"
#include "textio/SettingsTextReader.h"

namespace lu::textio {
namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;
using datafiles::TLoopCycleSelection;

constexpr const char* kOwnTextFirstLine = "Ondrix ASCII FILE";
constexpr const char* kHeaderCountLabel = "Nb header lines : ";
// Room behind the placeholder 0: the count is later written over both in place, so it may take up
// to 28 characters, and the unused blanks stay in the line.
constexpr size_t kHeaderCountBlanks = 27;
// The first line has 17 characters, its line end 2 and the label 18, which makes 37. A change to
// either text needs a new offset here, or the count lands on the wrong characters.
constexpr int64_t kHeaderCountOffset = 37; // where the count is written: after line 1 and the label
// Fills the cell of a value that cannot be decoded or computed, so that the row keeps its number
// of columns.
constexpr const char* kUnavailable = "XXX";
// Lines of at most these many columns, all quick, are put together in the tight loop.
constexpr size_t kMaxQuickLineColumns = 64;
// Caps the result of TimeDecimals only; the decimals derived from the recorded step have a limit
// of their own.
constexpr int kMaxTimeDecimals = 6;
constexpr const char* kDateFormat = "mm\"/\"dd\"/\"yyyy hh\":\"nn\":\"ss";
constexpr const char* kWarningDateFormat = "mm\"/\"dd\"/\"yyyy hh\"/\"nn\"/\"ss";

// The stored point count of the data module the record reads (the count OpenDataFileHeader may have
// lowered to the points present); -1 when it cannot be read.
int32_t StoredPointCount(const std::string& fileName, const TDataFileRec& rec) {
    int handle = -1;
    datafiles::TModuleTable table;
    int32_t count = -1;
    if (datafiles::ReadModuleTable(fileName, datafiles::fmRead, handle, table)) {
        for (const auto& m : table.Modules) {
            // A file can hold several data modules: the right one is that whose position plus the
            // header size of its version equals the offset the record reads from.
            if (m.Header.ShortName != datafiles::kDataShort ||
                m.DataPos + datafiles::DataHeaderSizeForVersion(m.Header.Version) != rec.DataOffset)
                continue;
            uint8_t bytes[4];
            // The point count is the first four bytes of the module's data.
            if (datafiles::FileSeek(handle, m.DataPos, 0) == m.DataPos &&
                datafiles::ReadExact(handle, bytes, 4))
                count = datafiles::GetI32(bytes);
            break;
        }
    }
    datafiles::CloseFileSafe(handle);
    return count;
}

// The start is in days and the seconds count from it, so 43200 s adds 0.5. Zero and three decimals
// are left to the date formatter; for other counts the whole second is formatted and the fraction
// is appended by hand.
std::string AbsoluteTimeText(double startTime, double seconds, int decimals, char separator) {
    if (decimals == 0) return foundation::SafeFormatDateTime(kDateFormat, startTime + seconds / 86400.0);
    if (decimals == 3)
        return foundation::SafeFormatDateTime(std::string(kDateFormat) + ".zzz",
                                              startTime + seconds / 86400.0);
    // The fraction is that of the moment's own second: a start between two seconds moves it.
    const double startDay = std::floor(startTime);
    // The seconds are added to the time of day, not to the date: a double near 45000 days steps by
    // about 0.6 microseconds, which is too coarse for six decimals.
    const double moment = (startTime - startDay) * 86400.0 + seconds;
    double whole = std::floor(moment);
    double fraction = moment - whole;
    const double scale = std::pow(10.0, decimals);
    // A fraction that would round to a full second is carried. With 2 decimals, 0.996 is above
    // 0.995, so the second advances and the fraction becomes 0; without this the rounding would
    // give 100, a digit too many.
    if (fraction >= 1.0 - 0.5 / scale) {
        whole += 1;
        fraction = 0;
    }
    auto digits = static_cast<int64_t>(std::llround(fraction * scale));
    std::string frac = std::to_string(digits);
    // Restores the leading zeros that the integer lost: 0.05 with 2 decimals gives 5 and must be
    // written 05.
    if (frac.size() < static_cast<size_t>(decimals))
        frac.insert(0, static_cast<size_t>(decimals) - frac.size(), '0');
    // Whole seconds: a hair below the second must not show the second before.
    const double at = startDay + (whole + 1e-4) / 86400.0;
    return foundation::SafeFormatDateTime(kDateFormat, at) + separator + frac;
}

} // namespace

// A requested count is used up to the cap. The automatic one is 6 for a fine-time technique, 2 for
// model codes 0 and 2, and 4 otherwise; an own-text export without a rendered settings log sets
// model code 0 and so gets 2 or 6.
int TimeDecimals(int expCode, int modelCode, uint8_t digits) {
    int d = digits;
    if (digits == kAutoDigits)
        d = IsFineTimeTechnique(expCode) ? 6 : (modelCode == 0 || modelCode == 2) ? 2 : 4;
    return std::min(d, kMaxTimeDecimals);
}

int RecordedTimeDecimals(double smallestStep) {
    // Zero leaves the automatic rule in charge. The infinity that SmallestTimeStep returns when it
    // finds no step ends here, and so does NaN, for which the negated comparison is true.
    if (!(smallestStep > 0) || !std::isfinite(smallestStep)) return 0;
    // A step that decoding left a hair below its nominal value, such as 0.000999999999 for 0.001,
    // must not cost one more decimal.
    constexpr double kStepSlack = 1 + 1e-6;
    // A written time is at most half its last decimal's unit from the recorded one.
    const double mostError = kTimeReadBackShare * smallestStep * kStepSlack;
    int d = 0;
    // Adds decimals until half a unit of the last one fits the allowed error or the cap is
    // reached. For an allowed error of 0.001 the halves 0.5, 0.05 and 0.005 are too large and
    // 0.0005 fits, which gives 3 decimals.
    for (double resolution = 1; d < kMaxRecordedTimeDecimals && 0.5 * resolution > mostError;
         resolution /= 10)
        ++d;
    return d;
}

// Gives infinity when there are fewer than two points, no time variable or no step other than
// zero. Steps count by their size, so a time that runs backwards is measured too.
double SmallestTimeStep(const TFileVarRec& header, const TDataFileRec& rec) {
    double smallest = std::numeric_limits<double>::infinity();
    int position = 0;
    datafiles::TFieldDecoder time;
    if (header.NbPoints < 2 || rec.PointSize <= 0 ||
        !datafiles::FindVarPosition(header, datafiles::kVarTime_s, position) ||
        !datafiles::MakeFieldDecoder(header, rec, position, time))
        return smallest;
    // As many whole points as the read cache holds, but at least one, so that the loop advances
    // even when a point is larger than the cache. The check of PointSize above keeps this division
    // from a zero.
    const int32_t blockPoints = std::max<int32_t>(1, datafiles::kReadCacheBytes / rec.PointSize);
    datafiles::TPointBlockReader reader(rec);
    std::vector<uint8_t> block;
    std::vector<double> times;
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (int32_t first = 0; first < header.NbPoints; first += blockPoints) {
        const int32_t want = std::min(blockPoints, header.NbPoints - first);
        const int32_t got = reader.Read(first, want, block);
        times.resize(static_cast<size_t>(got));
        if (got > 0) time.DecodeColumn(block.data(), rec.PointSize, got, times.data());
        // Without jumps, so that the loop runs in the vector registers: a step of zero or NaN counts as
        // none.
        if (got > 0) {
            // The step across the border of two blocks. At the first point of the file the
            // previous time is NaN, the comparison on the next line is false and the step counts
            // as none.
            double least = std::fabs(times[0] - previous);
            least = least > 0 ? least : std::numeric_limits<double>::infinity();
            for (size_t k = 1; k < times.size(); ++k) {
                const double step = std::fabs(times[k] - times[k - 1]);
                least = std::min(least, step > 0 ? step : std::numeric_limits<double>::infinity());
            }
            smallest = std::min(smallest, least);
            previous = times.back();
        }
        // A short read means the end of the file; the steps found up to there still count.
        if (got < want) break;
    }
    return smallest;
}

// The recorded resolution can only raise the automatic count: 2 by the rule and 3 recorded give 3,
// while 4 by the rule and 3 recorded stay 4. An explicit number of digits is not touched by it.
int ContextTimeDecimals(const TPointTextContext& c) {
    const int d = TimeDecimals(c.Rec ? c.Rec->ExpCode : 0, c.ModelCode, c.Digits);
    return c.Digits == kAutoDigits ? std::max(d, c.RecordedTimeDecimals) : d;
}

namespace {

// Writes no terminating null and returns the end of the text. The cut at kMaxNumberChars keeps a
// cell within the room that the callers reserve for each column.
char* WriteText(char* p, std::string_view text) {
    const size_t n = std::min(text.size(), kMaxNumberChars);
    std::memcpy(p, text.data(), n);
    return p + n;
}

// The text of a value of the variable (by its catalogue type); at most kMaxNumberChars.
char* WriteVarValue(char* p, const TPointTextContext& c, int id, double value, bool negate, int position) {
    // An id outside the catalogue must not index its type table; the cell gets a fixed text
    // instead.
    if (id < 1 || id > datafiles::kMaxVarId) return WriteText(p, "UNKTPE");
    const int digits = c.Digits == kAutoDigits ? kAutoDigits : std::min<int>(c.Digits, kMaxDigits);
    double factor = 1, offset = 0;
    // Factors and offsets are stored by 1-based column position. Position 0, or one beyond the
    // table, means that the value is written without a unit conversion.
    if (position >= 1 && static_cast<size_t>(position) <= c.Factors.size()) {
        factor = c.Factors[static_cast<size_t>(position - 1)];
        offset = c.Offsets[static_cast<size_t>(position - 1)];
    }
    switch (datafiles::VarCatalogue().VAR_TYPE[static_cast<size_t>(id)]) {
    case datafiles::kVarByte:
    case datafiles::kVarInt16:
        return std::to_chars(p, p + kMaxNumberChars, static_cast<int>(value)).ptr;
    case datafiles::kVarSingle: {
        // Rounded to a single first, so that a value computed in double precision is written with
        // the precision its catalogue type has.
        double v = static_cast<float>(value);
        if (negate) v = -v;
        if (factor != 1 || offset != 0) v = (v + offset) * factor;
        // Nine significant digits are enough to tell any two singles apart, as the 17 used below
        // are for doubles.
        return WriteNumberText(p, v, digits == kAutoDigits, digits == kAutoDigits ? 9 : digits, c.Separator);
    }
    case datafiles::kVarDouble: {
        // Time takes fixed decimals instead of significant digits. As a date it ignores the unit
        // factor, because a date text has no unit.
        if (id == datafiles::kVarTime_s) {
            const int d = ContextTimeDecimals(c);
            if (c.AbsoluteTime) return WriteText(p, AbsoluteTimeText(c.StartTime, value, d, c.Separator));
            return WriteNumberText(p, (value + offset) * factor, false, d, c.Separator);
        }
        double v = negate ? -value : value;
        // The offset is added before the factor is applied: 5 with offset 10 and factor 2 gives
        // 30, not 20. MakeColumnTexts must keep the same order.
        v = (v + offset) * factor;
        return WriteNumberText(p, v, digits == kAutoDigits, digits == kAutoDigits ? 17 : digits, c.Separator);
    }
    default:
        return WriteText(p, "UNKTPE");
    }
}

} // namespace

void AppendVarValue(std::string& out, const TPointTextContext& c, int id, double value, bool negate,
                    int position) {
    // The writer is given no end of the buffer, so the buffer has to hold the longest text plus
    // the same slack that WritePoints reserves behind a line.
    char buffer[kMaxNumberChars + kNumberSlackChars];
    // The writer returns the end of the text, which closes the range to append; no terminator is
    // needed.
    out.append(buffer, WriteVarValue(buffer, c, id, value, negate, position));
}

std::string FormatVarValue(const TPointTextContext& c, int id, double value, bool negate, int position) {
    std::string text;
    AppendVarValue(text, c, id, value, negate, position);
    return text;
}

// Positions 1 to NbVar are stored columns, those after them the computed ids in order, and
// position 0 leaves the choice to variableId. With 5 stored and 2 computed columns, 6 and 7 are
// computed, and 8 finds no id and gives an empty text.
std::string FormatPointVarText(TPointTextContext& c, int32_t point, int position, int variableId, bool negate,
                               double* valueOut) {
    int id = variableId;
    const int stored = c.Header->NbVar;
    if (position >= 1 && position <= stored)
        id = c.Header->VarIds[static_cast<size_t>(position - 1)];
    else if (position > stored)
        id = static_cast<size_t>(position - stored - 1) < c.CalcIds.size()
                 ? c.CalcIds[static_cast<size_t>(position - stored - 1)]
                 : 0;
    if (id <= 0) return {};
    datafiles::TPointFlags flags;
    double value = 0;
    // Only a stored column passes its position on; a computed one has no place in the point's
    // bytes and passes 0.
    if (!datafiles::CalcPointVarValue(point, id, position >= 1 && position <= stored ? position : 0, flags,
                                      value, *c.Rec, *c.Header, c.Kcell, c.Positions))
        return kUnavailable;
    // The caller gets the value before sign change, unit conversion and rounding; it is left as it
    // was when the value is unavailable.
    if (valueOut) *valueOut = value;
    return FormatVarValue(c, id, value, negate, position);
}

std::string ColumnTitle(int variableId) {
    if (variableId < 1 || variableId > datafiles::kMaxVarId) return "Unknown";
    return datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(variableId)];
}

// No ranges means everything, not nothing. Ranges include both ends and may overlap: with 2 to 4
// and 7 to 7, the indexes 4 and 7 pass and 5 does not. Ranges beyond kMaxRanges are not looked at.
bool IsIndexSelected(const TLoopCycleSelection& s, int64_t index) {
    if (s.Kind == TLoopCycleSelection::All || s.Count <= 0) return true;
    const int count = std::min<int>(s.Count, TLoopCycleSelection::kMaxRanges);
    for (int r = 0; r < count; ++r)
        if (index >= s.Ranges[static_cast<size_t>(r)].first &&
            index <= s.Ranges[static_cast<size_t>(r)].second)
            return true;
    return false;
}

namespace {

// The conductivity of a point: the cell constant over Re(Z), stored or computed from |Z| and its phase.
bool PointConductivity(int32_t point, double kcell, TFileVarRec& header, TDataFileRec& rec,
                       const datafiles::TVarPositions& positions, double& value) {
    int reZ = 0;
    if (!datafiles::FindVarPosition(header, datafiles::kVarReZ_Ohm, reZ)) reZ = 0;
    datafiles::TPointFlags flags;
    double re = 0;
    // Re(Z) is asked for with a cell constant of 1; the real constant enters only once, in the
    // division below.
    if (!datafiles::CalcPointVarValue(point, datafiles::kVarReZ_Ohm, reZ, flags, re, rec, header, 1,
                                      positions))
        return false;
    // A zero resistance gives a zero conductivity, since the division would put an infinity into
    // the text.
    value = re == 0 ? 0.0 : kcell / re;
    return true;
}

} // namespace

// Goes over all points first, so that one unit fits the whole file; values that cannot be computed
// or are not finite do not count. A largest value of 0.02 is shown as 20 mS, 5e-4 as 500 uS and
// 3e-7 as 300 nS.
std::string ConductivityUnit(TFileVarRec& header, TDataFileRec& rec, double kcell, float& factor) {
    factor = 1;
    const datafiles::TVarPositions pos = datafiles::FindVarPositions(header);
    double largest = 0;
    for (int32_t i = 0; i < header.NbPoints; ++i) {
        double v = 0;
        if (PointConductivity(i, kcell, header, rec, pos, v) && std::isfinite(v))
            largest = std::max(largest, std::fabs(v));
    }
    // An empty file or one of zeros alone keeps the plain unit and the factor 1, like values above
    // 1.
    if (largest == 0 || largest > 1) return "Scm-1";
    if (largest <= 1e-6) {
        factor = 1e9f;
        return "nScm-1";
    }
    if (largest <= 1e-3) {
        factor = 1e6f;
        // The byte B5 is the micro sign in Windows-1252. The S after it is no hexadecimal digit
        // and so ends the escape.
        return foundation::AsciiMicro ? "uScm-1" : "\xB5Scm-1";
    }
    factor = 1e3f;
    return "mScm-1";
}

namespace {

// One export: the source opened, the columns chosen, the points written.
class TTextExporter {
public:
    TTextExporter(std::string target, std::string dataFile, const TTextExportRequest& request)
        : Target(std::move(target)), DataFile(std::move(dataFile)), Request(request) {}
    // Runs when the callback in WriteTextDataFile ends, so the output is closed before
    // WriteExportTarget goes on with the file, also when Run has returned early.
    ~TTextExporter() {
        datafiles::CloseFileSafe(Out);
        datafiles::ClearFileRecord(Header, Rec);
    }
    bool Run();
    // Why the target could not be written (the system's reason), empty when the cause lies elsewhere.
    std::string WriteFailure;

private:
    // Writes at the target's position; a failure keeps the system's reason.
    bool Put(const void* data, size_t count) {
        if (datafiles::FileWrite(Out, data, count)) return true;
        // Only the first failure is kept, and its text is fetched right after the write, before
        // another system call can replace the error.
        if (WriteFailure.empty()) WriteFailure = platform::LastErrorText();
        return false;
    }
    // The joined string is a temporary that lives until the end of the whole expression, hence
    // until Put has returned. The 2 counts the line end.
    bool PutLine(const std::string& text) { return Put((text + "\r\n").data(), text.size() + 2); }
    bool WriteOwnHeader();
    bool OpenExportSource();
    bool WritePoints();
    // The line of point i (bytes at `point`), the k-th of the chunk whose column texts are made.
    char* WritePointLine(int32_t i, const uint8_t* point, char* p, size_t k = 0);
    // The text of the stored variable at 0-based position k of the point, by the value writer.
    char* WriteStoredText(const uint8_t* point, size_t k, bool negate, char* p) const;
    void MakeColumnTexts(const uint8_t* bytes, size_t count);
    void ChooseQuickColumns();
    void FindRecordedTimeDecimals();
    void AskRepair();

    std::string Target, DataFile;
    // Held as a copy because OpenExportSource may turn a selection by loops or cycles into one of
    // all points.
    TTextExportRequest Request;
    uint8_t Format = kFormatOwnText;
    int16_t ExpCode = 0;
    int Out = -1;
    TFileVarRec Header;
    TDataFileRec Rec;
    datafiles::TLoopTable Loops;
    bool HasLoops = false;
    // The 1-based position of the cycle number among the stored columns, 0 when the file has none.
    int CyclePosition = 0;
    // Points at this object's own Header and Rec once the source is open, so an exporter must not
    // be copied or moved after that.
    TPointTextContext Context;
    std::vector<datafiles::TFieldDecoder> Decoders;
    // Stored columns whose texts are made a column of a chunk of points at a time: singles written in the
    // general form as they are stored, and values with fixed decimals.
    struct TQuickColumn {
        size_t Position = 0; // 0-based stored position
        // Excludes the fixed decimals: such a column never uses Decimals, Factor or Offset.
        bool Nine = false;   // a single written with nine digits from its stored bits
        bool Single = false; // a single of the catalogue
        int Decimals = 0;    // fixed decimals
        double Factor = 1, Offset = 0;
    };
    std::vector<TQuickColumn> QuickColumns;
    std::vector<int> QuickSlots;           // the quick column of each stored position, -1 for none
    std::vector<TColumnTexts> ColumnTexts; // of each quick column, for the chunk
    std::vector<double> ColumnValues;
    // The processed companion's columns.
    TFileVarRec CompanionHeader;
    TDataFileRec CompanionRec;
    // 1-based positions in the companion of those variables alone that the row does not already
    // have, stored or computed.
    std::vector<int> CompanionPositions;
    // The count written in the data file, -1 when unknown. If it is above Header.NbPoints at the
    // end, points are missing and the repair is offered.
    int32_t StoredCount = -1;
    // Decides whether a line break goes in front of a line, and becomes the first line of a
    // ZSimpWin text.
    int32_t Written = 0;
    std::string MemoryText; // ZSimpWin and ZView
};

bool TTextExporter::Run() {
    if (DataFile.empty()) return false;
    // A format code beyond the known ones falls back to the own text, and so does any other format
    // when the file is not from an impedance technique.
    Format = Request.Format <= kFormatStelvane ? Request.Format : static_cast<uint8_t>(kFormatOwnText);
    if (!datafiles::ReadFileTechID(DataFile, ExpCode) || !catalogue::IsImpedanceTechnique(ExpCode))
        Format = kFormatOwnText;
    Context.AbsoluteTime = foundation::SharedOptions().TextExportAbsoluteTime;
    // The marker for automatic digits passes unchanged; any other request above kMaxDigits is cut
    // to it.
    Context.Digits =
        Request.Digits > kMaxDigits && Request.Digits != kAutoDigits ? kMaxDigits : Request.Digits;
    Context.Separator = foundation::DecimalSeparator();
    Context.Kcell = Request.Kcell;
    Context.StartTime = Request.StartTime;
    if (Format == kFormatOwnText) {
        if (!WriteOwnHeader()) return false;
    } else {
        // These formats open the source before they create the output, so a file that cannot be
        // read ends the run without one.
        if (!OpenExportSource()) return false;
        Out = datafiles::CreateFileRetry(Target);
        if (Out < 0) {
            // That the target is being recorded tells the user more than the system's error, which
            // is used only when there is no such refusal.
            const std::string recorded = platform::RecordedFileRefusal(Target);
            WriteFailure = recorded.empty() ? platform::LastErrorText() : recorded;
            return false;
        }
        if (Format == kFormatStelvane) {
            float factor = 1;
            const std::string unit = ConductivityUnit(Header, Rec, Request.Kcell, factor);
            // The unit's factor is folded into the cell constant, so each conductivity comes out
            // in the unit named in the head: a constant of 2 with a factor of 1e6 becomes 2e6.
            Context.Kcell = static_cast<double>(Request.Kcell) * factor;
            const std::string q = "\"";
            const std::string head = q + "STELVANE ASCII FILE" + q + "\r\n" + q + "_COMMENT" + q + "\t" + q +
                                     q + "\r\n" + q + "_COMMENT" + q + "\t" + q + "Ondrix Text Export" + q +
                                     "\r\n" + q + "_UNITX" + q + "\t" + q + "s" + q + "\r\n" + q + "_UNITY" +
                                     q + "\t" + q + "Conductivity/" + unit + q + "\r\n" + q + "_DELTAX" + q +
                                     "\t0\r\n" + q + "_DATA" + q + "\r\n";
            if (!Put(head.data(), head.size())) return false;
        }
    }
    if (!WritePoints()) return false;
    // ZSimpWin wants the number of points first, which is known only once the selection has been
    // applied. The lines were therefore collected in memory and follow it here; ZView gets the
    // lines alone.
    if (Format == kFormatZSimpWin || Format == kFormatZView) {
        std::string text = Format == kFormatZSimpWin ? std::to_string(Written) + "\r\n" : std::string();
        text += MemoryText + "\r\n";
        if (!Put(text.data(), text.size())) return false;
    }
    datafiles::CloseFileSafe(Out);
    // Asked last, with the text complete and closed: the answer concerns the data file and cannot
    // make the export fail.
    if (StoredCount > Header.NbPoints) AskRepair();
    return true;
}

// Writes the settings, the loop table and the titles, then puts the number of header lines over
// the placeholder and leaves the output at its end for the points. It also fills in the start
// time, the model code and the unit factors that the value writers need.
bool TTextExporter::WriteOwnHeader() {
    const std::string header = std::string(kOwnTextFirstLine) + "\r\n" + kHeaderCountLabel + "0" +
                               std::string(kHeaderCountBlanks, ' ');
    datafiles::TExtDevConfig extDevice;
    datafiles::TTextIDstrDynArray customUnits;
    datafiles::LoadFileExtDevice(DataFile, extDevice);
    datafiles::LoadFileCustomUnits(DataFile, customUnits);
    TSettingsOutput out;
    out.Target = datafiles::stFile;
    TSettingsHistoryWriter writer(catalogue::TechniqueTables(), out, header, Target, extDevice, customUnits);
    // A log that was rendered without a head does not count: the text log beside the file is tried
    // next, and failing that the output is created anew below.
    bool rendered = datafiles::RenderDataFileLog(DataFile, writer) && writer.HeadWritten;
    if (!rendered) {
        // A file without a LOG module may have its run's text log beside it.
        const std::string textLog = foundation::RemoveExtension(DataFile) + ".kxl";
        TSettingsHistoryReader reader;
        rendered = platform::FileExists(textLog) && datafiles::RenderTextLogFile(textLog, reader, writer) &&
                   writer.HeadWritten;
        // The export goes on, but the user learns which stored settings it is written without, and where.
        std::string unread = rendered || reader.BadValueLine().empty()
                                 ? std::string()
                                 : ValueNotConvertedText(reader.BadValueLine());
        // What stands at its name and cannot be opened (a FIFO, a link) is told too.
        if (!rendered && unread.empty()) unread = platform::OpenRefusal(textLog, platform::EName::Own);
        if (!unread.empty())
            foundation::MyMessageBox("The settings log " + platform::ReadableName(textLog) +
                                         " was not read: " + unread +
                                         ". The export is written without its settings.",
                                     foundation::kProductCaption, platform::MB_ICONWARNING);
        if (rendered && !writer.FirstUnreadChange.empty())
            foundation::MyMessageBox("A settings change in " + textLog + " could not be read (" +
                                         writer.FirstUnreadChange + "): the export is written without it.",
                                     foundation::kProductCaption, platform::MB_ICONWARNING);
    }
    if (rendered) {
        // The history writer has put the head into the target by name; it is reopened here and
        // writing goes on behind what is there.
        Out = datafiles::OpenFileShared(Target, datafiles::fmReadWrite);
        if (Out < 0 || datafiles::FileSeek(Out, 0, 2) < 0) return false;
        // The start found in the log replaces that of the request, which holds only when no log
        // was rendered.
        Context.StartTime = RunStartTime(writer.RunRecord);
        Context.ModelCode = writer.RunRecord.U8(TRunRecord::oModel);
    } else {
        Out = datafiles::CreateFileRetry(Target);
        if (Out < 0 || !Put(header.data(), header.size())) return false;
        TSettingsOutput units;
        units.Target = datafiles::stFile;
        units.FileHandle = Out;
        if (!WriteCustomUnits(units, true, customUnits)) return false;
        // Zero means that the request has no start time. The present moment then stands in, and
        // the user is warned only if dates are written, since relative times do not depend on it.
        if (Request.StartTime == 0) {
            Context.StartTime = foundation::NowDateTime();
            if (Context.AbsoluteTime)
                foundation::MyMessageBox(
                    "WARNING: no acquisition start time found into " + platform::ReadableName(DataFile) +
                        " file, start time will be considered as " +
                        foundation::SafeFormatDateTime(kWarningDateFormat, Context.StartTime) + " !",
                    foundation::kProductCaption, platform::MB_ICONWARNING);
        }
        Context.ModelCode = 0;
    }
    // The loop table, the titles and the factors below need the loops and the stored, computed and
    // companion ids gathered by this call.
    if (!OpenExportSource()) return false;
    // Loop table, when the whole file is written.
    if (HasLoops && (!Request.Selection || Request.Selection->Kind == TLoopCycleSelection::All)) {
        // The table holds the first point of each loop and one closing bound: 0, 100, 250 are two
        // loops, from point 0 to 99 and from 100 to 249.
        const size_t loops = Loops.size() - 1;
        if (!PutLine("") || !PutLine("Number of loops : " + std::to_string(loops))) return false;
        for (size_t k = 0; k < loops; ++k)
            if (!PutLine("Loop " + std::to_string(k) + " from point number " + std::to_string(Loops[k]) +
                         " to " + std::to_string(static_cast<int64_t>(Loops[k + 1]) - 1)))
                return false;
    }
    // Titles: in the user's units, as the file's graphs name its variables (the external device's
    // inputs under their own titles).
    graphs::TGraphSetup style;
    // Only titles in user units need a graph style. When the file's own cannot be read the current
    // setup serves, with a message only if a reason came back.
    if (Request.UserUnits) {
        const std::string styleFile = graphs::GraphStyleFileName(DataFile);
        std::string refusal;
        if (!graphs::ReadGraphStyleFile(styleFile, style, false, &refusal)) {
            graphs::GraphSetupList().GetCurrent(style);
            if (!refusal.empty())
                foundation::MyMessageBox(
                    "The graph style file " + platform::ReadableName(styleFile) + " is not read: " + refusal +
                        ".\r\nThe titles are written in the units of the current graph type.",
                    foundation::kProductCaption, platform::MB_ICONWARNING);
        }
    }
    std::string titles;
    auto add = [&](const std::string& t) {
        if (!titles.empty()) titles += '\t';
        titles += t;
    };
    // Stored, computed and companion titles follow in the order in which WritePointLine writes the
    // values. Both places must change together, or values stand under the wrong titles.
    for (int k = 1; k <= Header.NbVar; ++k) {
        const int id = Header.VarIds[static_cast<size_t>(k - 1)];
        if (Request.UserUnits && id >= 1 && id <= datafiles::kMaxVarId)
            add(graphs::GetVariableLabel(static_cast<uint16_t>(id), Rec.RefElectrodeIndex, style.Units, Rec,
                                         &extDevice, &customUnits));
        else
            add(ColumnTitle(id));
    }
    for (int id : Context.CalcIds)
        add(Request.UserUnits ? graphs::GetVariableLabel(static_cast<uint16_t>(id), Rec.RefElectrodeIndex,
                                                         style.Units, Rec, &extDevice, &customUnits)
                              : ColumnTitle(id));
    // Companion titles are the plain catalogue names even in user units, because WritePointLine
    // writes these values without factors.
    for (int k : CompanionPositions)
        add(ColumnTitle(CompanionHeader.VarIds[static_cast<size_t>(k - 1)]));
    if (Request.UserUnits) {
        // The stored columns, then the computed ones: each value in the unit its title names.
        std::vector<int> ids(Header.VarIds.begin(), Header.VarIds.begin() + Header.NbVar);
        ids.insert(ids.end(), Context.CalcIds.begin(), Context.CalcIds.end());
        // Factors and offsets run parallel to the columns of a row: with 5 stored columns the
        // first computed one is at position 6 and finds its factor in entry 5. Without user units
        // both tables stay empty and nothing is converted.
        for (int id : ids) {
            double f = 1, o = 0;
            graphs::GetVariableUnitFactor(style.Units, static_cast<uint16_t>(id), Rec, f, o, &extDevice,
                                          &customUnits);
            Context.Factors.push_back(f);
            Context.Offsets.push_back(o);
        }
    }
    const std::string titleLine = "\r\n" + titles + "\r\n";
    if (!Put(titleLine.data(), titleLine.size())) return false;
    // The number of header lines, over the placeholder.
    datafiles::CloseFileSafe(Out);
    // Counted in the closed file, so that all written text is seen. The number cannot be known
    // earlier, as the settings, loops and titles vary in length.
    const std::string count = std::to_string(datafiles::CountTextLines(Target) - 1);
    Out = datafiles::OpenFileShared(Target, datafiles::fmReadWrite);
    // The digits overwrite the placeholder without moving the text behind it. The last seek is
    // essential: without it the points would be written over the header.
    return Out >= 0 && datafiles::FileSeek(Out, kHeaderCountOffset, 0) == kHeaderCountOffset &&
           Put(count.data(), count.size()) && datafiles::FileSeek(Out, 0, 2) >= 0;
}

bool TTextExporter::OpenExportSource() {
    // A table needs at least two entries to bound one loop; a shorter one counts as no loops.
    HasLoops = datafiles::ReadLoopModule(DataFile, Loops) && Loops.size() >= 2;
    // Without loops a selection by loops has nothing to act on, so all points are exported; the
    // same is done below for cycles.
    if (Request.Selection && Request.Selection->Kind == TLoopCycleSelection::Loops && !HasLoops)
        Request.Selection->Kind = TLoopCycleSelection::All;
    int handle = -1;
    int64_t dataSize = 0;
    const bool opened = datafiles::OpenDataFileHeader(DataFile, handle, Header, dataSize, Rec);
    datafiles::CloseFileSafe(handle);
    if (!opened || !datafiles::CompleteFileData(Rec, Header, datafiles::kReadCacheBytes, true)) return false;
    // Needs the data offset in Rec to find its module, hence only after the header has been
    // opened.
    StoredCount = StoredPointCount(DataFile, Rec);
    if (!datafiles::FindVarPosition(Header, datafiles::kVarCycleNumber, CyclePosition)) CyclePosition = 0;
    if (Request.Selection && Request.Selection->Kind == TLoopCycleSelection::Cycles && CyclePosition == 0)
        Request.Selection->Kind = TLoopCycleSelection::All;
    Context.Header = &Header;
    Context.Rec = &Rec;
    Context.Positions = datafiles::FindVarPositions(Header);
    // A variable that can be computed but is also stored is left out here, so that it gets one
    // column and the stored value is the one written.
    for (int id : datafiles::GetCalcVarIds(ExpCode, Header)) {
        int k = 0;
        if (!datafiles::FindVarPosition(Header, id, k)) Context.CalcIds.push_back(id);
    }
    Decoders.resize(Header.NbVar);
    // A stored column without a decoder fails the export as a whole, since a row that lacks it
    // would no longer match its titles.
    for (int k = 1; k <= Header.NbVar; ++k)
        if (!datafiles::MakeFieldDecoder(Header, Rec, k, Decoders[static_cast<size_t>(k - 1)])) return false;
    // Cycling techniques: the charges of the processed companion.
    if (Format == kFormatOwnText && Request.ProcessCharges && catalogue::IsCyclingTechnique(ExpCode)) {
        TFileVarRec added;
        datafiles::AddTechniqueChargeVars(Header, ExpCode, datafiles::ReadCellCharFlag(DataFile) != 0, added,
                                          true);
        // The companion is optional: when it has no variables or cannot be built, the export goes
        // on with the file's own columns.
        if (added.NbVar > 0 &&
            datafiles::BuildProcessedFile(added, Header, Rec, CompanionRec, CompanionHeader) &&
            CompanionHeader.NbVar > 0 && datafiles::DataFileExists(CompanionRec.FileName)) {
            for (int k = 1; k <= CompanionHeader.NbVar; ++k) {
                const int id = CompanionHeader.VarIds[static_cast<size_t>(k - 1)];
                int at = 0;
                if (datafiles::FindVarPosition(Header, id, at) ||
                    std::find(Context.CalcIds.begin(), Context.CalcIds.end(), id) != Context.CalcIds.end())
                    continue;
                CompanionPositions.push_back(k);
            }
        }
    }
    return true;
}

// Decides for each stored column whether its texts can be made for a whole chunk at once. It reads
// the unit factors and the recorded time decimals, so it must run after FindRecordedTimeDecimals.
// Columns that are not chosen keep slot -1 and are written value by value.
void TTextExporter::ChooseQuickColumns() {
    QuickSlots.assign(Decoders.size(), -1);
    QuickColumns.clear();
    // The other formats pick their few columns by name; with all slots at -1, even their fallback
    // to full rows goes through the value writer.
    if (Format != kFormatOwnText) return;
    const int digits =
        Context.Digits == kAutoDigits ? kAutoDigits : std::min<int>(Context.Digits, kMaxDigits);
    for (size_t k = 0; k < Decoders.size(); ++k) {
        const int id = Decoders[k].Id;
        if (id < 1 || id > datafiles::kMaxVarId) continue;
        TQuickColumn column;
        column.Position = k;
        if (k < Context.Factors.size()) {
            column.Factor = Context.Factors[k];
            column.Offset = Context.Offsets[k];
        }
        const uint8_t type = datafiles::VarCatalogue().VAR_TYPE[static_cast<size_t>(id)];
        column.Single = type == datafiles::kVarSingle;
        const bool time = type == datafiles::kVarDouble && id == datafiles::kVarTime_s;
        if (column.Single && digits == kAutoDigits) {
            // As stored: the texts come from the single's bits.
            if (Decoders[k].Type != datafiles::kVarSingle || column.Factor != 1 || column.Offset != 0)
                continue;
            column.Nine = true;
        } else if (time) {
            // A date is not a number with fixed decimals, so the value writer makes it.
            if (Context.AbsoluteTime) continue;
            column.Decimals = ContextTimeDecimals(Context);
        } else if ((column.Single || type == datafiles::kVarDouble) && digits != kAutoDigits) {
            column.Decimals = digits;
        } else {
            // Integer types end here, as do doubles with automatic digits; both are left to the
            // value writer.
            continue;
        }
        QuickSlots[k] = static_cast<int>(QuickColumns.size());
        QuickColumns.push_back(column);
    }
    ColumnTexts.resize(QuickColumns.size());
}

// The texts of the quick columns of `count` points whose bytes follow one another from `bytes`.
void TTextExporter::MakeColumnTexts(const uint8_t* bytes, size_t count) {
    const size_t pointSize = static_cast<size_t>(Rec.PointSize);
    for (size_t q = 0; q < QuickColumns.size(); ++q) {
        const TQuickColumn& column = QuickColumns[q];
        const datafiles::TFieldDecoder& decoder = Decoders[column.Position];
        if (column.Nine) {
            // The decoder's offset leads to the column in the first point, and the point size is
            // the distance from one value to the next.
            SingleColumnTexts(bytes + decoder.Offset, pointSize, count, Context.Separator, ColumnTexts[q]);
            continue;
        }
        // As the value writer takes a value of its catalogue type; the undefined value decodes as NaN,
        // which is left to it.
        ColumnValues.resize(count);
        double* values = ColumnValues.data();
        decoder.DecodeColumn(bytes, Rec.PointSize, static_cast<int>(count), values);
        const double factor = column.Factor, offset = column.Offset;
        // Must give the same numbers as WriteVarValue: singles are rounded first, then offset,
        // then factor. Otherwise the text of a value would depend on the path that wrote it.
        if (!column.Single) {
            for (size_t k = 0; k < count; ++k)
                values[k] = (values[k] + offset) * factor;
        } else if (factor != 1 || offset != 0) {
            for (size_t k = 0; k < count; ++k)
                values[k] = (static_cast<float>(values[k]) + offset) * factor;
        } else {
            for (size_t k = 0; k < count; ++k)
                values[k] = static_cast<float>(values[k]);
        }
        FixedColumnTexts(values, count, column.Decimals, Context.Separator, ColumnTexts[q]);
    }
}

// The time column of a data file recorded every millisecond needs three decimals where the automatic rule
// gives two: the smallest step between successive recorded times is found first, over every point.
void TTextExporter::FindRecordedTimeDecimals() {
    Context.RecordedTimeDecimals = 0;
    // An explicit number of digits does not depend on the data, so the extra pass over all points
    // is spared.
    if (Context.Digits != kAutoDigits || (Format != kFormatOwnText && Format != kFormatStelvane)) return;
    double step = SmallestTimeStep(Header, Rec);
    // In the user's unit of time, as written.
    int position = 0;
    // The unit changes how many decimals a step needs: 0.001 s in hours is about 2.8e-7. The
    // factor's sign is dropped because a step is a size.
    if (datafiles::FindVarPosition(Header, datafiles::kVarTime_s, position) &&
        static_cast<size_t>(position) <= Context.Factors.size())
        step *= std::fabs(Context.Factors[static_cast<size_t>(position - 1)]);
    Context.RecordedTimeDecimals = RecordedTimeDecimals(step);
}

char* TTextExporter::WriteStoredText(const uint8_t* point, size_t k, bool negate, char* p) const {
    double v = 0;
    bool outOfRange = false;
    const auto& decoder = Decoders[k];
    if (!decoder.Decode(point, v, outOfRange)) return WriteText(p, kUnavailable);
    // Decoders are counted from 0, but the unit factors are looked up by position from 1.
    return WriteVarValue(p, Context, decoder.Id, v, negate, static_cast<int>(k) + 1);
}

// Writes one row at p, without a line break, and returns its end; the caller has made sure of the
// room. The reduced formats take only the columns they need, and when the file can neither store
// nor compute one of them, the full row is written instead.
char* TTextExporter::WritePointLine(int32_t i, const uint8_t* point, char* p, size_t k) {
    auto stored = [&](int id) {
        for (size_t k = 0; k < Decoders.size(); ++k)
            if (Decoders[k].Id == id) return static_cast<int>(k);
        return -1;
    };
    // Takes p by reference and so writes at the current position. The result must be assigned to p
    // before anything more is written.
    auto writeStored = [&](int k, bool negate) {
        return WriteStoredText(point, static_cast<size_t>(k), negate, p);
    };
    const auto computable = [&](int id) {
        return std::find(Context.CalcIds.begin(), Context.CalcIds.end(), id) != Context.CalcIds.end();
    };
    if (Format == kFormatZSimpWin || Format == kFormatZView) {
        // Re(Z) and -Im(Z) as stored, or computed from |Z| and its phase when the file stores those: the
        // reading program takes the first three columns as the frequency and the impedance.
        const int f = stored(datafiles::kVarFreq_Hz);
        const auto part = [&](int id, bool negate) {
            const int k = stored(id);
            // A stored variable is decoded from the point's bytes. Otherwise position 0 makes
            // FormatPointVarText go by the id and compute it.
            return k >= 0 ? writeStored(k, negate)
                          : WriteText(p, FormatPointVarText(Context, i, 0, id, negate));
        };
        const bool impedance =
            (stored(datafiles::kVarReZ_Ohm) >= 0 || computable(datafiles::kVarReZ_Ohm)) &&
            (stored(datafiles::kVarMinusImZ_Ohm) >= 0 || computable(datafiles::kVarMinusImZ_Ohm));
        if (f >= 0 && impedance) {
            p = writeStored(f, false);
            *p++ = '\t';
            p = part(datafiles::kVarReZ_Ohm, false);
            *p++ = '\t';
            // The sign is changed here, so the third column holds the opposite of the variable,
            // whether stored or computed.
            return part(datafiles::kVarMinusImZ_Ohm, true);
        }
    }
    if (Format == kFormatStelvane) {
        // The conductivity from Re(Z), stored or computed from |Z| and its phase.
        const int t = stored(datafiles::kVarTime_s);
        if (t >= 0 && (stored(datafiles::kVarReZ_Ohm) >= 0 || computable(datafiles::kVarReZ_Ohm))) {
            p = writeStored(t, false);
            *p++ = '\t';
            double v = 0;
            if (!PointConductivity(i, Context.Kcell, Header, Rec, Context.Positions, v))
                return WriteText(p, kUnavailable);
            // Position 0 keeps unit factors away: the value is already scaled through the cell
            // constant.
            return WriteVarValue(p, Context, datafiles::kVarConductivity_Spcm, v, false, 0);
        }
    }
    for (size_t c = 0; c < Decoders.size(); ++c) {
        if (c) *p++ = '\t';
        if (const int slot = c < QuickSlots.size() ? QuickSlots[c] : -1; slot >= 0) {
            const TColumnTexts& texts = ColumnTexts[static_cast<size_t>(slot)];
            // Length 0 means that the column writer made no text for this point, such as for an
            // undefined value; the value writer below then takes over.
            if (const size_t length = texts.Lengths[k]) {
                // A copy of fixed size is cheaper than one of the exact length. The bytes beyond
                // the text are overwritten by what follows, and the slack in the line's room
                // covers them at the end.
                std::memcpy(p, texts.Slot(k), kColumnSlack);
                p += length;
                continue;
            }
        }
        p = writeStored(static_cast<int>(c), false);
    }
    for (size_t c = 0; c < Context.CalcIds.size(); ++c) {
        *p++ = '\t';
        // Computed columns are numbered on from the stored ones: with NbVar 5 the first is
        // position 6, which finds both its id and its unit factor.
        p = WriteText(p, FormatPointVarText(Context, i, Header.NbVar + static_cast<int>(c) + 1, 0, false));
    }
    for (int k : CompanionPositions) {
        *p++ = '\t';
        double v = 0;
        // Row i of the companion is taken to belong to point i of the data file; where it has no
        // value the cell is marked as unavailable.
        if (datafiles::GetPointValue(i, k, CompanionHeader, CompanionRec, v)) {
            TPointTextContext plain = Context;
            plain.Factors.clear();
            plain.Offsets.clear();
            p = WriteVarValue(p, plain, CompanionHeader.VarIds[static_cast<size_t>(k - 1)], v, false, 0);
        } else {
            p = WriteText(p, kUnavailable);
        }
    }
    return p;
}

// Reads blocks, formats chunks and writes full buffers. It fails on a write error or a cycle
// number that cannot be decoded, but not on a file that ends early.
bool TTextExporter::WritePoints() {
    const TLoopCycleSelection* selection = Request.Selection ? &*Request.Selection : nullptr;
    const bool byLoop = selection && selection->Kind == TLoopCycleSelection::Loops;
    const bool byCycle = selection && selection->Kind == TLoopCycleSelection::Cycles;
    datafiles::TPointBlockReader reader(Rec);
    std::vector<uint8_t> block;
    const bool inMemory = Format == kFormatZSimpWin || Format == kFormatZView;
    const size_t columns = Decoders.size() + Context.CalcIds.size() + CompanionPositions.size() + 1;
    // The longest possible line: its line end, a text and a tab for each column, and the slack for
    // copies of fixed size. All checks of the buffer rest on it, so a new kind of column must be
    // counted above.
    const size_t lineRoom = 2 + columns * (kMaxNumberChars + 1) + std::max(kNumberSlackChars, kColumnSlack);
    datafiles::TFieldDecoder cycleDecoder;
    // A selection by cycles always finds this decoder in use, because OpenExportSource has turned
    // it into all points when the column is absent.
    if (CyclePosition > 0) datafiles::MakeFieldDecoder(Header, Rec, CyclePosition, cycleDecoder);
    const size_t pointSize = static_cast<size_t>(Rec.PointSize);

    // The lines are formatted a chunk of points at a time (the digits of the quick columns a column of the
    // chunk at a time) into one large buffer, which is written whenever it is full: a few big writes cost
    // the system far less than many small ones.
    constexpr size_t kChunkPoints = 1024;
    // The file is read a few chunks at a time: whole chunks keep the column writers on their quick path,
    // which leaves the end of a column's batch to a slower one.
    constexpr int32_t kBlockPoints = 8 * static_cast<int32_t>(kChunkPoints);
    constexpr size_t kWriteBytes = size_t{1} << 21;
    // One line's room beyond the 2097152 bytes of a write, so a line begun just below that limit
    // still fits.
    std::vector<char> text(kWriteBytes + lineRoom);
    size_t used = 0;
    FindRecordedTimeDecimals();
    ChooseQuickColumns();
    // In memory the text is only collected, since Run must put the count in front of it. The
    // buffer counts as empty even after a failed write, as the callers then give up.
    auto flush = [&] {
        bool ok = true;
        if (inMemory)
            MemoryText.append(text.data(), used);
        else if (used > 0)
            ok = Put(text.data(), used);
        used = 0;
        return ok;
    };
    // The lines of `count` points (at most kChunkPoints) whose bytes follow one another from `bytes`.
    // Lines of quick columns alone (no computed or companion columns, the usual case) are put together
    // from the column texts in a tight loop.
    const bool allQuick = Format == kFormatOwnText && Context.CalcIds.empty() && CompanionPositions.empty() &&
                          !QuickColumns.empty() && QuickColumns.size() == Decoders.size() &&
                          QuickColumns.size() <= kMaxQuickLineColumns;
    auto formatChunk = [&](const uint8_t* bytes, const int32_t* indices, size_t count) {
        // Texts are addressed by place in the chunk, so entry k of the indices must belong to the
        // bytes at k times the point size.
        MakeColumnTexts(bytes, count);
        if (allQuick) {
            // Where each column's texts are, in a local table: the bytes written cannot touch it, so it
            // stays in registers and the first cache line rather than being read again after each store.
            struct TCursor {
                const char* Slots = nullptr;
                const uint8_t* Lengths = nullptr;
                size_t Stride = 0;
            };
            std::array<TCursor, kMaxQuickLineColumns> cursors{};
            const size_t columnCount = ColumnTexts.size();
            for (size_t c = 0; c < columnCount; ++c)
                cursors[c] = {ColumnTexts[c].Slots.data(), ColumnTexts[c].Lengths.data(),
                              ColumnTexts[c].Stride};
            char* const start = text.data();
            // The last place where a line may begin: exactly one line's room is left from there.
            char* const full = start + text.size() - lineRoom;
            char* at = start + used;
            // Written grows only at the end of a chunk, so this local flag tells the first line of
            // the text from the others within it.
            bool first = Written == 0;
            for (size_t k = 0; k < count; ++k) {
                if (at > full) {
                    used = static_cast<size_t>(at - start);
                    if (!flush()) return false;
                    at = start;
                }
                // The line end goes in front of a line. For the very first the position does not
                // advance and the two bytes are overwritten, which spares a branch; no line end
                // follows the last point.
                std::memcpy(at, "\r\n", 2);
                at += first ? 0 : 2;
                first = false;
                for (size_t c = 0; c < columnCount; ++c) {
                    const TCursor& cursor = cursors[c];
                    if (const size_t length = cursor.Lengths[k]) {
                        // Most texts fit in one move of half the slack.
                        const char* const slot = cursor.Slots + k * cursor.Stride;
                        std::memcpy(at, slot, kColumnSlack / 2);
                        if (length > kColumnSlack / 2)
                            std::memcpy(at + kColumnSlack / 2, slot + kColumnSlack / 2, kColumnSlack / 2);
                        at += length;
                    } else {
                        // The point's raw bytes are used again here, which is why a chunk is
                        // passed as bytes and not only as texts.
                        at = WriteStoredText(bytes + k * pointSize, c, false, at);
                    }
                    *at++ = '\t';
                }
                --at; // no tab after the last column
            }
            used = static_cast<size_t>(at - start);
            Written += static_cast<int32_t>(count);
            return true;
        }
        for (size_t k = 0; k < count; ++k) {
            // The same limit as in the tight loop, tested before each line because WritePointLine
            // does not check the room itself.
            if (used + lineRoom > text.size() && !flush()) return false;
            char* at = text.data() + used;
            if (Written > 0) {
                *at++ = '\r';
                *at++ = '\n';
            }
            // The index is the point's number in the file, for computed and companion values,
            // while k is its place in the chunk, for the column texts. They part as soon as points
            // are selected.
            at = WritePointLine(indices[k], bytes + k * pointSize, at, k);
            used = static_cast<size_t>(at - text.data());
            ++Written;
        }
        return true;
    };

    // Every point when nothing is selected: whole runs of the block are taken at once; else the selected
    // points are gathered.
    const bool everyPoint = !byLoop && !byCycle;
    std::vector<int32_t> indices(kChunkPoints);
    // Selected points are copied one behind another, so the column writers find them at a fixed
    // distance just as in an unselected block.
    std::vector<uint8_t> chosen;
    chosen.reserve(kChunkPoints * pointSize);
    size_t chosenCount = 0;
    // Kept across blocks: the loop only moves forward, and a cycle number out of range leaves the
    // last good one in force.
    int64_t loop = 0, cycle = 0;
    for (int32_t first = 0; first < Header.NbPoints; first += kBlockPoints) {
        const int32_t want = std::min(kBlockPoints, Header.NbPoints - first);
        const int32_t got = reader.Read(first, want, block);
        if (got < want) {
            // The file ends before its point count: what is there is written.
            Header.NbPoints = first + got;
            // Makes sure that Run sees missing points even when the stored count could not be
            // read. With 8192 points wanted at the start and 5000 read, NbPoints becomes 5000 and
            // this count at least 8192.
            StoredCount = std::max(StoredCount, first + want);
        }
        if (everyPoint) {
            for (int32_t j = 0; j < got; j += static_cast<int32_t>(kChunkPoints)) {
                // Only the last chunk of a block can be short: 5000 points make four chunks of
                // 1024 and one of 904.
                const size_t count = std::min(kChunkPoints, static_cast<size_t>(got - j));
                for (size_t r = 0; r < count; ++r)
                    indices[r] = first + j + static_cast<int32_t>(r);
                if (!formatChunk(block.data() + static_cast<size_t>(j) * pointSize, indices.data(), count))
                    return false;
            }
        } else {
            for (int32_t j = 0; j < got; ++j) {
                const int32_t i = first + j;
                const uint8_t* point = block.data() + static_cast<size_t>(j) * pointSize;
                // Moves on while the next loop begins at or before this point. Several steps may
                // be needed, since a loop can be empty: with bounds 0, 100, 100, 250 point 100
                // belongs to loop 2.
                if (HasLoops)
                    while (static_cast<size_t>(loop + 1) < Loops.size() &&
                           static_cast<int64_t>(Loops[loop + 1]) <= i)
                        ++loop;
                if (byCycle) {
                    double v = 0;
                    bool outOfRange = false;
                    // Without its cycle the point can be neither taken nor left out, so the export
                    // fails.
                    if (!cycleDecoder.Decode(point, v, outOfRange)) return false;
                    // Adding 0.25 before rounding moves the limit between two cycles down: 2.2
                    // counts as cycle 2 and 2.3 as cycle 3. The range test also stops NaN, which
                    // could not be converted to an integer.
                    if (v >= 0 && v <= 4294967295.0) cycle = static_cast<int64_t>(std::nearbyint(v + 0.25));
                }
                if ((byLoop && !IsIndexSelected(*selection, loop)) ||
                    (byCycle && !IsIndexSelected(*selection, cycle)))
                    continue;
                indices[chosenCount++] = i;
                chosen.insert(chosen.end(), point, point + pointSize);
                // Emptied as soon as it is full, so the count never runs past the end of the
                // indices.
                if (chosenCount == kChunkPoints) {
                    if (!formatChunk(chosen.data(), indices.data(), chosenCount)) return false;
                    chosen.clear();
                    chosenCount = 0;
                }
            }
        }
        if (got < want) break;
    }
    // The last chunk of a selection is mostly a partial one and must be formatted before the final
    // flush, or its points would be lost. A selection that matches no point writes no line and
    // still succeeds.
    if (chosenCount > 0 && !formatChunk(chosen.data(), indices.data(), chosenCount)) return false;
    return flush();
}

void TTextExporter::AskRepair() {
    // A file a channel records grows meanwhile: its count is the recording's to write, never repaired.
    if (!platform::RecordedFileRefusal(DataFile).empty()) return;
    const int answer = foundation::MyMessageBox(
        "An error has been detected into " + platform::ReadableName(DataFile) + " file.\r\nRepare it ?",
        foundation::kProductCaption, platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer != platform::IDYES) return;
    int handle = datafiles::OpenFileShared(DataFile, datafiles::fmReadWrite);
    // The count passed is that of the points actually found, so the data file afterwards states no
    // more than it holds.
    if (handle >= 0) datafiles::UpdatePointCount(handle, Header.NbPoints, Rec.DataOffset, Rec.PointSize);
    datafiles::CloseFileSafe(handle);
}

} // namespace

bool WriteTextDataFile(const std::string& targetName, const std::string& dataFileName,
                       const TTextExportRequest& request, std::string* failure) {
    if (dataFileName.empty()) {
        // The reason is cleared, so that the caller does not show one left from an earlier call.
        if (failure) failure->clear();
        return false;
    }
    // The text never takes the place of the file it is made from.
    if (platform::IsSameFile(targetName, dataFileName)) {
        if (failure)
            *failure =
                "Cannot write " + platform::ReadableName(targetName) + ": it is the data file exported";
        return false;
    }
    return WriteExportTarget(
        targetName, kTextExportTempPrefix,
        [&](const std::string& written, std::string& reason) {
            // Works on the name handed in by WriteExportTarget, not on the target's own name.
            TTextExporter exporter(written, dataFileName, request);
            const bool ok = exporter.Run();
            // Copied while the exporter still exists. It stays empty when the failure did not come
            // from writing, for instance when the source could not be opened.
            reason = exporter.WriteFailure;
            return ok;
        },
        failure);
}

} // namespace lu::textio
