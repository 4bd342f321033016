#include "textio/TextDataExport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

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
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "techniques/catalogue/TechniqueTables.h"
#include "textio/SettingsDescription.h"
#include "textio/SettingsTextReader.h"

namespace lu::textio {
namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;
using datafiles::TLoopCycleSelection;

constexpr const char* kOwnTextFirstLine = "Ondrix ASCII FILE";
constexpr const char* kHeaderCountLabel = "Nb header lines : ";
constexpr size_t kHeaderCountBlanks = 27;
constexpr int64_t kHeaderCountOffset = 37; // where the count is written: after line 1 and the label
constexpr const char* kUnavailable = "XXX";
constexpr int kMaxTimeDecimals = 6;
constexpr const char* kDateFormat = "mm\"/\"dd\"/\"yyyy hh\":\"nn\":\"ss";
constexpr const char* kWarningDateFormat = "mm\"/\"dd\"/\"yyyy hh\"/\"nn\"/\"ss";

// Point lines gathered in one large block and written (or kept in memory) a block at a time.
class TBlockWriter {
public:
    TBlockWriter(int handle, std::string* memory)
        : Handle(handle), Memory(memory), Data(new char[kBlockBytes]) {}
    // Appends formatted lines; false when a full block could not be written. Lines of a block's size or
    // more go to the file as they are, after what the block holds.
    bool Append(const char* text, size_t size) {
        if (!Memory && size >= kBlockBytes) return Flush() && datafiles::FileWrite(Handle, text, size);
        while (size > 0) {
            if (Used == kBlockBytes && !Flush()) return false;
            const size_t n = std::min(size, kBlockBytes - Used);
            std::memcpy(Data.get() + Used, text, n);
            Used += n;
            text += n;
            size -= n;
        }
        return true;
    }
    bool Flush() {
        bool ok = true;
        if (Used > 0) {
            if (Memory)
                Memory->append(Data.get(), Used);
            else
                ok = datafiles::FileWrite(Handle, Data.get(), Used);
        }
        Used = 0;
        return ok;
    }

private:
    static constexpr size_t kBlockBytes = 1 << 20;
    int Handle;
    std::string* Memory;
    std::unique_ptr<char[]> Data; // not cleared: only what the lines wrote is read
    size_t Used = 0;
};

// The stored point count of the data module the record reads (the count OpenDataFileHeader may have
// lowered to the points present); -1 when it cannot be read.
int32_t StoredPointCount(const std::string& fileName, const TDataFileRec& rec) {
    int handle = -1;
    datafiles::TModuleTable table;
    int32_t count = -1;
    if (datafiles::ReadModuleTable(fileName, datafiles::fmRead, handle, table)) {
        for (const auto& m : table.Modules) {
            if (m.Header.ShortName != datafiles::kDataShort ||
                m.DataPos + datafiles::DataHeaderSizeForVersion(m.Header.Version) != rec.DataOffset)
                continue;
            uint8_t bytes[4];
            if (datafiles::FileSeek(handle, m.DataPos, 0) == m.DataPos &&
                datafiles::ReadExact(handle, bytes, 4))
                count = datafiles::GetI32(bytes);
            break;
        }
    }
    datafiles::CloseFileSafe(handle);
    return count;
}

std::string AbsoluteTimeText(double startTime, double seconds, int decimals, char separator) {
    if (decimals == 0) return foundation::SafeFormatDateTime(kDateFormat, startTime + seconds / 86400.0);
    if (decimals == 3)
        return foundation::SafeFormatDateTime(std::string(kDateFormat) + ".zzz",
                                              startTime + seconds / 86400.0);
    double whole = std::floor(seconds);
    double fraction = seconds - whole;
    const double scale = std::pow(10.0, decimals);
    if (fraction >= 1.0 - 0.5 / scale) {
        whole += 1;
        fraction = 0;
    }
    auto digits = static_cast<int64_t>(std::llround(fraction * scale));
    std::string frac = std::to_string(digits);
    if (frac.size() < static_cast<size_t>(decimals))
        frac.insert(0, static_cast<size_t>(decimals) - frac.size(), '0');
    // Whole seconds: a hair below the second must not show the second before.
    const double at = startTime + (whole + 1e-4) / 86400.0;
    return foundation::SafeFormatDateTime(kDateFormat, at) + separator + frac;
}

} // namespace

int TimeDecimals(int expCode, int modelCode, uint8_t digits) {
    int d = digits;
    if (digits == kAutoDigits)
        d = IsFineTimeTechnique(expCode) ? 6 : (modelCode == 0 || modelCode == 2) ? 2 : 4;
    return std::min(d, kMaxTimeDecimals);
}

namespace {

// The longest text of one value: a double in fixed notation with the most decimals, with room to spare.
constexpr size_t kMaxValueChars = 400;

char* WriteFixedFast(char* p, double v, int decimals, char separator);
char* WriteGeneral9Fast(char* p, double v, char separator);

// Writes a number as to_chars does (fixed with `digits` decimals, or general with `digits` significant
// digits) with the separator given, the forms of FormatFixed and FormatGeneral; at most kMaxValueChars.
char* WriteNumber(char* p, double v, bool general, int digits, char separator) {
    if (!std::isfinite(v)) {
        const char* text = std::isnan(v) ? "NAN" : v < 0 ? "-INF" : "INF";
        while (*text)
            *p++ = *text++;
        return p;
    }
    if (v == 0) v = 0; // no "-0"
    if (char* end = general ? (digits == 9 ? WriteGeneral9Fast(p, v, separator) : nullptr)
                            : WriteFixedFast(p, v, digits, separator))
        return end;
    const auto r = general ? std::to_chars(p, p + kMaxValueChars, v, std::chars_format::general, digits)
                           : std::to_chars(p, p + kMaxValueChars, v, std::chars_format::fixed, digits);
    if (r.ec != std::errc()) return p;
    if (separator != '.')
        for (char* c = p; c != r.ptr; ++c)
            if (*c == '.') *c = separator;
    return r.ptr;
}

// 10^k for k = -60..60.
const std::array<double, 121>& Powers10() {
    static const std::array<double, 121> table = [] {
        std::array<double, 121> t{};
        for (int k = -60; k <= 60; ++k)
            t[static_cast<size_t>(k + 60)] = std::pow(10.0, k);
        return t;
    }();
    return table;
}

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

inline int DigitCount(uint64_t n) {
    int count = 1;
    for (; n >= 10000; n /= 10000)
        count += 4;
    return count + (n >= 10) + (n >= 100) + (n >= 1000);
}

// The digits of a whole number, at least `minDigits` of them (zeros in front).
char* WriteDigits(char* p, uint64_t n, int minDigits) {
    const int count = std::max(DigitCount(n), minDigits);
    char* const end = p + count;
    char* at = end;
    while (n >= 100) {
        const size_t pair = static_cast<size_t>(n % 100) * 2;
        n /= 100;
        *--at = kDigitPairs[pair + 1];
        *--at = kDigitPairs[pair];
    }
    if (n >= 10) {
        *--at = kDigitPairs[static_cast<size_t>(n) * 2 + 1];
        *--at = kDigitPairs[static_cast<size_t>(n) * 2];
    } else {
        *--at = static_cast<char>('0' + n);
    }
    while (at > p)
        *--at = '0';
    return end;
}

// The value (0 <= scaled) rounded to a whole number when the product is far enough from a half for the
// rounding of the double product not to matter; false otherwise (the exact path then writes it).
inline bool RoundSafely(double scaled, uint64_t& n) {
    if (!(scaled < 9.0e15)) return false;            // below 2^53: the truncation is exact
    const auto whole = static_cast<int64_t>(scaled); // signed: one instruction each way
    const double fraction = scaled - static_cast<double>(whole);
    const double margin = 1e-6 * (scaled > 1e9 ? scaled * 1e-9 : 1.0);
    if (fraction - 0.5 < margin && 0.5 - fraction < margin) return false;
    n = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// "%.*f" of a finite value with few decimals, without the exact printer when the rounding is clear.
char* WriteFixedFast(char* p, double v, int decimals, char separator) {
    if (decimals > 9) return nullptr;
    uint64_t n = 0;
    const double scale = Powers10()[static_cast<size_t>(decimals + 60)];
    if (!RoundSafely((v < 0 ? -v : v) * scale, n)) return nullptr;
    if (v < 0) *p++ = '-';
    if (decimals == 0) return WriteDigits(p, n, 1);
    static constexpr std::array<uint64_t, 10> kWhole = {1,      10,      100,      1000,      10000,
                                                        100000, 1000000, 10000000, 100000000, 1000000000};
    const uint64_t whole = kWhole[static_cast<size_t>(decimals)];
    p = WriteDigits(p, n / whole, 1);
    *p++ = separator;
    return WriteDigits(p, n % whole, decimals);
}

// "00" to "99" as two bytes of a little-endian word.
constexpr std::array<uint16_t, 100> kDigitPairWords = [] {
    std::array<uint16_t, 100> t{};
    for (int i = 0; i < 100; ++i)
        t[static_cast<size_t>(i)] = static_cast<uint16_t>(('0' + i / 10) | (('0' + i % 10) << 8));
    return t;
}();

// The eight digits of n (below 10^8, zeros in front) as the bytes of a little-endian word, first digit
// lowest: built in a register and stored whole.
inline uint64_t EightDigitsWord(uint64_t n) {
    const uint64_t high = n / 10000, low = n % 10000;
    return static_cast<uint64_t>(kDigitPairWords[high / 100]) |
           static_cast<uint64_t>(kDigitPairWords[high % 100]) << 16 |
           static_cast<uint64_t>(kDigitPairWords[low / 100]) << 32 |
           static_cast<uint64_t>(kDigitPairWords[low % 100]) << 48;
}

// "%.9g" of a finite single, the same way. The digits are moved in fixed blocks of 16 bytes, within
// the room of one value.
char* WriteGeneral9Fast(char* p, double v, char separator) {
    constexpr int kPrecision = 9;
    if (v == 0) {
        *p++ = '0';
        return p;
    }
    const double a = v < 0 ? -v : v;
    // a lies in [2^(k-1), 2^k): its decimal exponent is floor((k - 1) log10 2) or one more.
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int k = static_cast<int>((bits >> 52) & 0x7FF) - 1022;
    int e = ((k - 1) * 78913) >> 18; // floor((k - 1) * log10(2)) for |k| < 1000, give or take one
    if (e < -50 || e > 50) return nullptr;
    const auto& powers = Powers10();
    if (a >= powers[static_cast<size_t>(e + 61)]) ++e;
    uint64_t n = 0;
    if (!RoundSafely(a * powers[static_cast<size_t>(kPrecision - 1 - e + 60)], n)) return nullptr;
    if (n < 100000000ull || n >= 1000000000ull) { // the estimate was off, or the rounding carried
        e += n < 100000000ull ? -1 : 1;
        if (!RoundSafely(a * powers[static_cast<size_t>(kPrecision - 1 - e + 60)], n)) return nullptr;
        if (n < 100000000ull || n >= 1000000000ull) return nullptr;
    }
    // The nine digits: the first, then eight in one word; with the first in front, sixteen bytes.
    static_assert(std::endian::native == std::endian::little);
    const auto first = static_cast<char>('0' + n / 100000000);
    const uint64_t rest = EightDigitsWord(n % 100000000);
    const unsigned __int128 all = static_cast<unsigned __int128>(rest) << 8 | static_cast<uint8_t>(first);
    // The last digit that is not a trailing zero: the highest byte of the eight that is not '0'.
    const uint64_t values = rest - 0x3030303030303030ull;
    const int last = values == 0 ? 0 : 8 - std::countl_zero(values) / 8;
    if (v < 0) *p++ = '-';
    if (e < -4 || e >= kPrecision) {
        *p++ = first;
        if (last > 0) {
            *p++ = separator;
            std::memcpy(p, &rest, 8);
            p += last;
        }
        *p++ = 'e';
        *p++ = e < 0 ? '-' : '+';
        return WriteDigits(p, static_cast<uint64_t>(e < 0 ? -e : e), 2);
    }
    if (e < 0) {
        *p++ = '0';
        *p++ = separator;
        std::memcpy(p, "0000", 4);
        p += -e - 1;
        std::memcpy(p, &all, 16);
        return p + last + 1;
    }
    std::memcpy(p, &all, 16);
    p += e + 1;
    if (last > e) {
        *p++ = separator;
        const auto after = static_cast<uint64_t>(all >> (8 * (e + 1)));
        std::memcpy(p, &after, 8);
        p += last - e;
    }
    return p;
}

char* WriteText(char* p, std::string_view text) {
    const size_t n = std::min(text.size(), kMaxValueChars);
    std::memcpy(p, text.data(), n);
    return p + n;
}

// The text of a value of the variable (by its catalogue type); at most kMaxValueChars.
char* WriteVarValue(char* p, const TPointTextContext& c, int id, double value, bool negate, int position) {
    if (id < 1 || id > datafiles::kMaxVarId) return WriteText(p, "UNKTPE");
    const int digits = c.Digits == kAutoDigits ? kAutoDigits : std::min<int>(c.Digits, kMaxDigits);
    double factor = 1, offset = 0;
    if (position >= 1 && static_cast<size_t>(position) <= c.Factors.size()) {
        factor = c.Factors[static_cast<size_t>(position - 1)];
        offset = c.Offsets[static_cast<size_t>(position - 1)];
    }
    switch (datafiles::VAR_TYPE[static_cast<size_t>(id)]) {
    case datafiles::kVarByte:
    case datafiles::kVarInt16:
        return std::to_chars(p, p + kMaxValueChars, static_cast<int>(value)).ptr;
    case datafiles::kVarSingle: {
        double v = static_cast<float>(value);
        if (negate) v = -v;
        if (factor != 1 || offset != 0) v = (v + offset) * factor;
        return WriteNumber(p, v, digits == kAutoDigits, digits == kAutoDigits ? 9 : digits, c.Separator);
    }
    case datafiles::kVarDouble: {
        if (id == datafiles::kVarTime_s) {
            const int d = TimeDecimals(c.Rec ? c.Rec->ExpCode : 0, c.ModelCode, c.Digits);
            if (c.AbsoluteTime) return WriteText(p, AbsoluteTimeText(c.StartTime, value, d, c.Separator));
            return WriteNumber(p, (value + offset) * factor, false, d, c.Separator);
        }
        double v = negate ? -value : value;
        v = (v + offset) * factor;
        return WriteNumber(p, v, digits == kAutoDigits, digits == kAutoDigits ? 17 : digits, c.Separator);
    }
    default:
        return WriteText(p, "UNKTPE");
    }
}

} // namespace

void AppendVarValue(std::string& out, const TPointTextContext& c, int id, double value, bool negate,
                    int position) {
    char buffer[kMaxValueChars + 16];
    out.append(buffer, WriteVarValue(buffer, c, id, value, negate, position));
}

std::string FormatVarValue(const TPointTextContext& c, int id, double value, bool negate, int position) {
    std::string text;
    AppendVarValue(text, c, id, value, negate, position);
    return text;
}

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
    if (!datafiles::CalcPointVarValue(point, id, position >= 1 && position <= stored ? position : 0, flags,
                                      value, *c.Rec, *c.Header, c.Kcell, c.Positions))
        return kUnavailable;
    if (valueOut) *valueOut = value;
    return FormatVarValue(c, id, value, negate, position);
}

std::string ColumnTitle(int variableId) {
    if (variableId < 1 || variableId > datafiles::kMaxVarId) return "Unknown";
    return datafiles::VAR_NAME[static_cast<size_t>(variableId)];
}

bool IsIndexSelected(const TLoopCycleSelection& s, int64_t index) {
    if (s.Kind == TLoopCycleSelection::All || s.Count <= 0) return true;
    const int count = std::min<int>(s.Count, TLoopCycleSelection::kMaxRanges);
    for (int r = 0; r < count; ++r)
        if (index >= s.Ranges[static_cast<size_t>(r)].first &&
            index <= s.Ranges[static_cast<size_t>(r)].second)
            return true;
    return false;
}

std::string ConductivityUnit(TFileVarRec& header, TDataFileRec& rec, double kcell, float& factor) {
    factor = 1;
    int reZ = 0;
    if (!datafiles::FindVarPosition(header, datafiles::kVarReZ_Ohm, reZ)) return "Scm-1";
    const datafiles::TVarPositions pos = datafiles::FindVarPositions(header);
    double largest = 0;
    for (int32_t i = 0; i < header.NbPoints; ++i) {
        datafiles::TPointFlags flags;
        double v = 0;
        if (datafiles::CalcPointVarValue(i, datafiles::kVarConductivity_Spcm, 0, flags, v, rec, header, kcell,
                                         pos) &&
            std::isfinite(v))
            largest = std::max(largest, std::fabs(v));
    }
    if (largest == 0 || largest > 1) return "Scm-1";
    if (largest <= 1e-6) {
        factor = 1e9f;
        return "nScm-1";
    }
    if (largest <= 1e-3) {
        factor = 1e6f;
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
    ~TTextExporter() {
        datafiles::CloseFileSafe(Out);
        datafiles::ClearFileRecord(Header, Rec);
    }
    bool Run();

private:
    bool WriteOwnHeader();
    bool OpenExportSource();
    bool WritePoints();
    char* WritePointLine(int32_t i, const uint8_t* point, char* p);
    void AskRepair();

    std::string Target, DataFile;
    TTextExportRequest Request;
    uint8_t Format = kFormatOwnText;
    int16_t ExpCode = 0;
    int Out = -1;
    TFileVarRec Header;
    TDataFileRec Rec;
    datafiles::TLoopTable Loops;
    bool HasLoops = false;
    int CyclePosition = 0;
    TPointTextContext Context;
    std::vector<datafiles::TFieldDecoder> Decoders;
    // The processed companion's columns.
    TFileVarRec CompanionHeader;
    TDataFileRec CompanionRec;
    std::vector<int> CompanionPositions;
    int32_t StoredCount = -1;
    int32_t Written = 0;
    std::string MemoryText; // ZSimpWin and ZView
};

bool TTextExporter::Run() {
    if (DataFile.empty()) return false;
    Format = Request.Format <= kFormatStelvane ? Request.Format : static_cast<uint8_t>(kFormatOwnText);
    if (!datafiles::ReadFileTechID(DataFile, ExpCode) || !catalogue::IsImpedanceTechnique(ExpCode))
        Format = kFormatOwnText;
    Context.AbsoluteTime = foundation::SharedOptions().TextExportAbsoluteTime;
    Context.Digits =
        Request.Digits > kMaxDigits && Request.Digits != kAutoDigits ? kMaxDigits : Request.Digits;
    Context.Separator = foundation::DecimalSeparator();
    Context.Kcell = Request.Kcell;
    Context.StartTime = Request.StartTime;
    if (Format == kFormatOwnText) {
        if (!WriteOwnHeader()) return false;
    } else {
        if (!OpenExportSource()) return false;
        Out = datafiles::CreateFileRetry(Target);
        if (Out < 0) return false;
        if (Format == kFormatStelvane) {
            float factor = 1;
            const std::string unit = ConductivityUnit(Header, Rec, Request.Kcell, factor);
            Context.Kcell = static_cast<double>(Request.Kcell) * factor;
            const std::string q = "\"";
            const std::string head = q + "STELVANE ASCII FILE" + q + "\r\n" + q + "_COMMENT" + q + "\t" + q +
                                     q + "\r\n" + q + "_COMMENT" + q + "\t" + q + "Ondrix Text Export" + q +
                                     "\r\n" + q + "_UNITX" + q + "\t" + q + "s" + q + "\r\n" + q + "_UNITY" +
                                     q + "\t" + q + "Conductivity/" + unit + q + "\r\n" + q + "_DELTAX" + q +
                                     "\t0\r\n" + q + "_DATA" + q + "\r\n";
            if (!datafiles::FileWrite(Out, head.data(), head.size())) return false;
        }
    }
    if (!WritePoints()) return false;
    if (Format == kFormatZSimpWin || Format == kFormatZView) {
        std::string text = Format == kFormatZSimpWin ? std::to_string(Written) + "\r\n" : std::string();
        text += MemoryText + "\r\n";
        if (!datafiles::FileWrite(Out, text.data(), text.size())) return false;
    }
    datafiles::CloseFileSafe(Out);
    if (StoredCount > Header.NbPoints) AskRepair();
    return true;
}

bool TTextExporter::WriteOwnHeader() {
    const std::string header = std::string(kOwnTextFirstLine) + "\r\n" + kHeaderCountLabel + "0" +
                               std::string(kHeaderCountBlanks, ' ');
    datafiles::TExtDevConfig extDevice;
    datafiles::TTextIDstrDynArray customUnits;
    datafiles::LoadFileExtDevice(DataFile, extDevice);
    datafiles::LoadFileCustomUnits(DataFile, customUnits);
    TSettingsOutput out;
    out.Target = datafiles::stFile;
    TSettingsHistoryWriter writer(out, header, Target, extDevice, customUnits);
    bool rendered = datafiles::RenderDataFileLog(DataFile, writer) && writer.HeadWritten;
    if (!rendered) {
        // A file without a LOG module may have its run's text log beside it.
        const std::string textLog = foundation::RemoveExtension(DataFile) + ".kxl";
        TSettingsHistoryReader reader;
        rendered = platform::FileExists(textLog) && datafiles::RenderTextLogFile(textLog, reader, writer) &&
                   writer.HeadWritten;
    }
    if (rendered) {
        Out = datafiles::OpenFileShared(Target, datafiles::fmReadWrite);
        if (Out < 0 || datafiles::FileSeek(Out, 0, 2) < 0) return false;
        Context.StartTime = RunStartTime(writer.RunRecord);
        Context.ModelCode = writer.RunRecord.U8(TRunRecord::oModel);
    } else {
        Out = datafiles::CreateFileRetry(Target);
        if (Out < 0 || !datafiles::FileWrite(Out, header.data(), header.size())) return false;
        TSettingsOutput units;
        units.Target = datafiles::stFile;
        units.FileHandle = Out;
        if (!WriteCustomUnits(units, true, customUnits)) return false;
        if (Request.StartTime == 0) {
            Context.StartTime = foundation::NowDateTime();
            if (Context.AbsoluteTime)
                foundation::MyMessageBox(
                    "WARNING: no acquisition start time found into " + DataFile +
                        " file, start time will be considered as " +
                        foundation::SafeFormatDateTime(kWarningDateFormat, Context.StartTime) + " !",
                    foundation::kProductCaption, platform::MB_ICONWARNING);
        }
        Context.ModelCode = 0;
    }
    if (!OpenExportSource()) return false;
    // Loop table, when the whole file is written.
    if (HasLoops && (!Request.Selection || Request.Selection->Kind == TLoopCycleSelection::All)) {
        const size_t loops = Loops.size() - 1;
        if (!datafiles::WriteLnToFile(Out, "") ||
            !datafiles::WriteLnToFile(Out, "Number of loops : " + std::to_string(loops)))
            return false;
        for (size_t k = 0; k < loops; ++k)
            if (!datafiles::WriteLnToFile(Out, "Loop " + std::to_string(k) + " from point number " +
                                                   std::to_string(Loops[k]) + " to " +
                                                   std::to_string(static_cast<int64_t>(Loops[k + 1]) - 1)))
                return false;
    }
    // Titles.
    graphs::TGraphSetup style;
    if (Request.UserUnits) {
        if (!graphs::ReadGraphStyleFile(graphs::GraphStyleFileName(DataFile), style))
            graphs::GraphSetupList().GetCurrent(style);
    }
    std::string titles;
    auto add = [&](const std::string& t) {
        if (!titles.empty()) titles += '\t';
        titles += t;
    };
    for (int k = 1; k <= Header.NbVar; ++k) {
        const int id = Header.VarIds[static_cast<size_t>(k - 1)];
        if (Request.UserUnits && id >= 1 && id <= datafiles::kMaxVarId)
            add(graphs::GetVariableLabel(static_cast<uint16_t>(id), Rec.RefElectrodeIndex, style.Units, Rec));
        else
            add(ColumnTitle(id));
    }
    for (int id : Context.CalcIds)
        add(Request.UserUnits
                ? graphs::GetVariableLabel(static_cast<uint16_t>(id), Rec.RefElectrodeIndex, style.Units, Rec)
                : ColumnTitle(id));
    for (int k : CompanionPositions)
        add(ColumnTitle(CompanionHeader.VarIds[static_cast<size_t>(k - 1)]));
    if (Request.UserUnits) {
        for (int k = 1; k <= Header.NbVar; ++k) {
            double f = 1, o = 0;
            graphs::GetVariableUnitFactor(style.Units, Header.VarIds[static_cast<size_t>(k - 1)], Rec, f, o);
            Context.Factors.push_back(f);
            Context.Offsets.push_back(o);
        }
    }
    const std::string titleLine = "\r\n" + titles + "\r\n";
    if (!datafiles::FileWrite(Out, titleLine.data(), titleLine.size())) return false;
    // The number of header lines, over the placeholder.
    datafiles::CloseFileSafe(Out);
    const std::string count = std::to_string(datafiles::CountTextLines(Target) - 1);
    Out = datafiles::OpenFileShared(Target, datafiles::fmReadWrite);
    return Out >= 0 && datafiles::FileSeek(Out, kHeaderCountOffset, 0) == kHeaderCountOffset &&
           datafiles::FileWrite(Out, count.data(), count.size()) && datafiles::FileSeek(Out, 0, 2) >= 0;
}

bool TTextExporter::OpenExportSource() {
    HasLoops = datafiles::ReadLoopModule(DataFile, Loops) && Loops.size() >= 2;
    if (Request.Selection && Request.Selection->Kind == TLoopCycleSelection::Loops && !HasLoops)
        Request.Selection->Kind = TLoopCycleSelection::All;
    int handle = -1;
    int64_t dataSize = 0;
    const bool opened = datafiles::OpenDataFileHeader(DataFile, handle, Header, dataSize, Rec);
    datafiles::CloseFileSafe(handle);
    if (!opened || !datafiles::CompleteFileData(Rec, Header, datafiles::kReadCacheBytes, true)) return false;
    StoredCount = StoredPointCount(DataFile, Rec);
    if (!datafiles::FindVarPosition(Header, datafiles::kVarCycleNumber, CyclePosition)) CyclePosition = 0;
    if (Request.Selection && Request.Selection->Kind == TLoopCycleSelection::Cycles && CyclePosition == 0)
        Request.Selection->Kind = TLoopCycleSelection::All;
    Context.Header = &Header;
    Context.Rec = &Rec;
    Context.Positions = datafiles::FindVarPositions(Header);
    for (int id : datafiles::GetCalcVarIds(ExpCode, Header)) {
        int k = 0;
        if (!datafiles::FindVarPosition(Header, id, k)) Context.CalcIds.push_back(id);
    }
    Decoders.resize(Header.NbVar);
    for (int k = 1; k <= Header.NbVar; ++k)
        if (!datafiles::MakeFieldDecoder(Header, Rec, k, Decoders[static_cast<size_t>(k - 1)])) return false;
    // Cycling techniques: the charges of the processed companion.
    if (Format == kFormatOwnText && Request.ProcessCharges && catalogue::IsCyclingTechnique(ExpCode)) {
        TFileVarRec added;
        datafiles::AddTechniqueChargeVars(Header, ExpCode, datafiles::ReadCellCharFlag(DataFile) != 0, added,
                                          true);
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

char* TTextExporter::WritePointLine(int32_t i, const uint8_t* point, char* p) {
    auto stored = [&](int id) {
        for (size_t k = 0; k < Decoders.size(); ++k)
            if (Decoders[k].Id == id) return static_cast<int>(k);
        return -1;
    };
    auto writeStored = [&](int k, bool negate) {
        double v = 0;
        bool outOfRange = false;
        const auto& decoder = Decoders[static_cast<size_t>(k)];
        if (!decoder.Decode(point, v, outOfRange)) return WriteText(p, kUnavailable);
        return WriteVarValue(p, Context, decoder.Id, v, negate, k + 1);
    };
    if (Format == kFormatZSimpWin || Format == kFormatZView) {
        const int f = stored(datafiles::kVarFreq_Hz), re = stored(datafiles::kVarReZ_Ohm),
                  im = stored(datafiles::kVarMinusImZ_Ohm);
        if (f >= 0 && re >= 0 && im >= 0) {
            p = writeStored(f, false);
            *p++ = '\t';
            p = writeStored(re, false);
            *p++ = '\t';
            return writeStored(im, true);
        }
    }
    if (Format == kFormatStelvane) {
        const int t = stored(datafiles::kVarTime_s), re = stored(datafiles::kVarReZ_Ohm);
        if (t >= 0 && re >= 0) {
            p = writeStored(t, false);
            *p++ = '\t';
            return WriteText(p, FormatPointVarText(Context, i, 0, datafiles::kVarConductivity_Spcm, false));
        }
    }
    for (size_t k = 0; k < Decoders.size(); ++k) {
        if (k) *p++ = '\t';
        p = writeStored(static_cast<int>(k), false);
    }
    for (size_t c = 0; c < Context.CalcIds.size(); ++c) {
        *p++ = '\t';
        p = WriteText(p, FormatPointVarText(Context, i, Header.NbVar + static_cast<int>(c) + 1, 0, false));
    }
    for (int k : CompanionPositions) {
        *p++ = '\t';
        double v = 0;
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

bool TTextExporter::WritePoints() {
    const TLoopCycleSelection* selection = Request.Selection ? &*Request.Selection : nullptr;
    const bool byLoop = selection && selection->Kind == TLoopCycleSelection::Loops;
    const bool byCycle = selection && selection->Kind == TLoopCycleSelection::Cycles;
    const int32_t blockPoints = std::max<int32_t>(1, datafiles::kReadCacheBytes / Rec.PointSize);
    datafiles::TPointBlockReader reader(Rec);
    std::vector<uint8_t> block;
    const bool inMemory = Format == kFormatZSimpWin || Format == kFormatZView;
    const size_t columns = Decoders.size() + Context.CalcIds.size() + CompanionPositions.size() + 1;
    const size_t lineRoom = 2 + columns * (kMaxValueChars + 1);
    TBlockWriter writer(Out, inMemory ? &MemoryText : nullptr);
    datafiles::TFieldDecoder cycleDecoder;
    if (CyclePosition > 0) datafiles::MakeFieldDecoder(Header, Rec, CyclePosition, cycleDecoder);

    // The selected points are gathered in batches whose lines are formatted side by side by several
    // threads when every column comes from the point's own bytes (computed and companion columns read
    // shared caches: one thread then), and written in order.
    const bool ownBytesOnly =
        Context.CalcIds.empty() && CompanionPositions.empty() && Format != kFormatStelvane;
    const unsigned threads = ownBytesOnly ? std::clamp(std::thread::hardware_concurrency(), 1u, 8u) : 1u;
    constexpr size_t kBatchPoints = 32768;
    constexpr size_t kPointsPerThread = 2048; // fewer points are not worth a thread
    const size_t pointSize = static_cast<size_t>(Rec.PointSize);
    std::vector<uint8_t> batchBytes;
    std::vector<int32_t> batchIndices;
    batchBytes.reserve(kBatchPoints * pointSize);
    batchIndices.reserve(kBatchPoints);
    // The lines of one batch are formatted while those of the batch before are written.
    std::vector<std::vector<char>> texts(threads), ready(threads);
    std::vector<size_t> readyUsed(threads, 0);
    size_t readyParts = 0;
    auto formatLines = [&](size_t from, size_t to, std::vector<char>& text) {
        size_t used = 0;
        for (size_t k = from; k < to; ++k) {
            if (text.size() < used + lineRoom) text.resize(std::max(text.size() * 2, used + lineRoom));
            char* at = text.data() + used;
            if (Written > 0 || k > 0) {
                *at++ = '\r';
                *at++ = '\n';
            }
            at = WritePointLine(batchIndices[k], batchBytes.data() + k * pointSize, at);
            used = static_cast<size_t>(at - text.data());
        }
        return used;
    };
    auto writeReady = [&]() {
        for (size_t part = 0; part < readyParts; ++part)
            if (!writer.Append(ready[part].data(), readyUsed[part])) return false;
        readyParts = 0;
        return true;
    };
    auto writeBatch = [&]() {
        const size_t count = batchIndices.size();
        if (count == 0) return true;
        const size_t parts = std::min<size_t>(threads, std::max<size_t>(1, count / kPointsPerThread));
        std::vector<size_t> used(parts, 0);
        auto range = [&](size_t part) { return std::pair(count * part / parts, count * (part + 1) / parts); };
        bool written = true;
        if (parts == 1) {
            used[0] = formatLines(0, count, texts[0]);
            written = writeReady();
        } else {
            std::vector<std::thread> workers;
            workers.reserve(parts);
            for (size_t part = 0; part < parts; ++part)
                workers.emplace_back([&, part] {
                    const auto [from, to] = range(part);
                    used[part] = formatLines(from, to, texts[part]);
                });
            written = writeReady();
            for (std::thread& t : workers)
                t.join();
        }
        if (!written) return false;
        std::swap(texts, ready);
        for (size_t part = 0; part < parts; ++part)
            readyUsed[part] = used[part];
        readyParts = parts;
        Written += static_cast<int32_t>(count);
        batchBytes.clear();
        batchIndices.clear();
        return true;
    };

    int64_t loop = 0, cycle = 0;
    for (int32_t first = 0; first < Header.NbPoints; first += blockPoints) {
        const int32_t want = std::min(blockPoints, Header.NbPoints - first);
        const int32_t got = reader.Read(first, want, block);
        if (got < want) {
            // The file ends before its point count: what is there is written.
            Header.NbPoints = first + got;
            StoredCount = std::max(StoredCount, first + want);
        }
        for (int32_t j = 0; j < got; ++j) {
            const int32_t i = first + j;
            const uint8_t* point = block.data() + static_cast<size_t>(j) * pointSize;
            if (HasLoops)
                while (static_cast<size_t>(loop + 1) < Loops.size() &&
                       static_cast<int64_t>(Loops[loop + 1]) <= i)
                    ++loop;
            if (byCycle) {
                double v = 0;
                bool outOfRange = false;
                if (!cycleDecoder.Decode(point, v, outOfRange)) return false;
                if (v >= 0 && v <= 4294967295.0) cycle = static_cast<int64_t>(std::nearbyint(v + 0.25));
            }
            if ((byLoop && !IsIndexSelected(*selection, loop)) ||
                (byCycle && !IsIndexSelected(*selection, cycle)))
                continue;
            batchIndices.push_back(i);
            batchBytes.insert(batchBytes.end(), point, point + pointSize);
            if (batchIndices.size() == kBatchPoints && !writeBatch()) return false;
        }
        if (got < want) break;
    }
    return writeBatch() && writeReady() && writer.Flush();
}

void TTextExporter::AskRepair() {
    const int answer =
        foundation::MyMessageBox("An error has been detected into " + DataFile + " file.\r\nRepare it ?",
                                 foundation::kProductCaption, platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer != platform::IDYES) return;
    int handle = datafiles::OpenFileShared(DataFile, datafiles::fmReadWrite);
    if (handle >= 0) datafiles::UpdatePointCount(handle, Header.NbPoints, Rec.DataOffset, Rec.PointSize);
    datafiles::CloseFileSafe(handle);
}

} // namespace

bool WriteTextDataFile(const std::string& targetName, const std::string& dataFileName,
                       const TTextExportRequest& request) {
    try {
        TTextExporter exporter(targetName, dataFileName, request);
        return exporter.Run();
    } catch (...) {
        return false;
    }
}

} // namespace lu::textio
