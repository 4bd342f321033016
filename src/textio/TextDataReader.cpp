#include "textio/TextDataReader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "datafiles/DataFileWriter.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/LogHistory.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Win1252.h"
#include "textio/SettingsTextReader.h"

namespace lu::textio {
namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;

constexpr const char* kOwnFirstLine = "Ondrix ASCII FILE";
constexpr const char* kLegacyFirstLine = "XLQ ASCII FILE";
constexpr float kMissingSingle = 3.4e38f;
constexpr int16_t kMissingInt16 = 32767;
constexpr std::string_view kMissingText = "XXX"; // a value the export could not give
constexpr int32_t kBlockBytes = 1 << 20;
constexpr size_t kDataBlockBytes = 1 << 20;

// Older spellings of catalogue titles, tried as written: under the ASCII-units option, where the
// catalogue names use "u" and "2", the micro and square signs of these titles stay as they are.
struct TOlderTitle {
    int Id;
    const char* First;
    const char* Second;
};
constexpr TOlderTitle kOlderTitles[] = {
    {5, "consigne/V/mA", nullptr},
    {6, "Uwrk/V", nullptr},
    {9, "Uaux/V", nullptr},
    {10, "Uext/V", nullptr},
    {16, "Uext1/V", "Aux1/V"},
    {17, "Uext2/V", "Aux2/V"},
    {18, "Uext3/V", "Aux3/V"},
    {19, "consigne/V", nullptr},
    {20, "consigne/mA", nullptr},
    {21, "consigne changes", nullptr},
    {27, "Uwrk-Uaux/V", nullptr},
    {46, "Q anodic (C/cm2)", nullptr},
    {47, "Q cathodic (C/cm2)", nullptr},
    {59, "Aux1 min/V", "Analogic IN 1/V min"},
    {60, "Aux1 max/V", "Analogic IN 1/V max"},
    {61, "Aux2 min/V", "Analogic IN 2/V min"},
    {62, "Aux2 max/V", "Analogic IN 2/V max"},
    {63, "Aux3 min/V", "Analogic IN 3/V min"},
    {64, "Aux3 max/V", "Analogic IN 3/V max"},
    {68, "I delta/uA", nullptr},
    {70, "P/Watt", nullptr},
    {78,
     "C-2/\xB5"
     "F-2",
     nullptr},
    {103, "Estack(V)", nullptr},
    {104, "Istack(A)", nullptr},
    {106, "Phase(Z12)/deg", nullptr},
    {169,
     "C/\xB5"
     "F",
     nullptr},
    {171, "Conductivity/Scm-1", nullptr},
};

// Under the ASCII-units option three older titles keep their own signs.
const char* OlderFirstTitle(const TOlderTitle& t) {
    if (!foundation::AsciiMicro) return t.First;
    switch (t.Id) {
    case datafiles::kVarQAnodic_Ccm2:
        return "Q anodic (C/cm\xB2)";
    case datafiles::kVarQCathodic_Ccm2:
        return "Q cathodic (C/cm\xB2)";
    case datafiles::kVarIDelta_uA:
        return "I delta/\xB5"
               "A";
    default:
        return t.First;
    }
}

struct TCandidate {
    std::string Text;
    int Id;
    double Factor;
    bool Name = false; // the catalogue name of the variable
};

std::string MicroText() {
    return foundation::AsciiMicro ? "u" : "\xB5";
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every title candidate in the order they are tried.
std::vector<TCandidate> BuildCandidates() {
    std::vector<TCandidate> list;
    const std::string micro = MicroText();
    for (int v = 1; v <= datafiles::kMaxVarId; ++v) {
        const std::string& name = datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(v)];
        if (!name.empty()) list.push_back({name, v, 1.0, true});
        for (const auto& t : kOlderTitles)
            if (t.Id == v) {
                list.push_back({OlderFirstTitle(t), v, 1.0});
                if (t.Second) list.push_back({t.Second, v, 1.0});
            }
        if (name.empty()) continue;
        if (datafiles::IsPotentialVar(v) && EndsWith(name, "V")) {
            const std::string stem = name.substr(0, name.size() - 1);
            list.push_back({stem + "mV", v, 1e-3});
            list.push_back({stem + micro + "V", v, 1e-6});
        }
        if (datafiles::IsMilliAmpVar(v) && EndsWith(name, "mA")) {
            const std::string stem = name.substr(0, name.size() - 2);
            static constexpr uint8_t kUnits[] = {0, 2, 3, 4}; // A, µA, nA, pA
            for (uint8_t u : kUnits)
                list.push_back({stem + foundation::CurrentUnitName(u), v,
                                foundation::DecimalUnitFactor(foundation::CurrentUnitToMilliAmp(u))});
        }
        if (datafiles::IsMAhChargeVar(v) && EndsWith(name, "mA.h")) {
            const std::string stem = name.substr(0, name.size() - 4);
            static constexpr uint8_t kUnits[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
            for (uint8_t u : kUnits)
                list.push_back({stem + foundation::ChargeUnitName(u), v,
                                foundation::DecimalUnitFactor(foundation::ChargeUnitToMilliAmpHour(u))});
        }
    }
    return list;
}

const std::vector<TCandidate>& Candidates() {
    // Built once per setting of the ASCII-units option.
    static std::vector<TCandidate> cached[2];
    auto& list = cached[foundation::AsciiMicro ? 1 : 0];
    if (list.empty()) list = BuildCandidates();
    return list;
}

bool LowerEq(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

bool PrefixNoCase(const std::string& text, size_t at, const std::string& prefix) {
    if (prefix.empty() || text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!LowerEq(text[at + i], prefix[i])) return false;
    return true;
}

bool IsNotStored(int id) {
    return id == datafiles::kVarIForward_mA || id == datafiles::kVarIReverse_mA ||
           id == datafiles::kVarIDelta_uA || id == datafiles::kVarEStep_V ||
           (id >= datafiles::kVarReY_InvOhm && id <= datafiles::kVarPhaseY_deg);
}

bool IsNumericText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(c == '+' || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e'))
            return false;
    return true;
}

// Whether a number text (decimal point ".") that no double holds is too large for one rather than too
// small: the power of ten of its first significant digit decides (beyond 300 one way or the other).
bool DecimalTooLarge(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int64_t whole = 0, zeros = 0; // significant digits before the point; zeros after it before the first
    bool significant = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        if (significant || t[i] != '0') {
            significant = true;
            ++whole;
        }
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            if (!significant) {
                if (t[i] == '0')
                    ++zeros;
                else
                    significant = true;
            }
    int64_t exponent = 0;
    if (i + 1 < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        const char* from = t.data() + i + 1 + (t[i + 1] == '+' ? 1 : 0);
        if (std::from_chars(from, t.data() + t.size(), exponent).ec != std::errc())
            exponent = t[i + 1] == '-' ? -1000000 : 1000000; // more digits than any exponent needs
    }
    return (whole > 0 ? whole - 1 + exponent : exponent - zeros - 1) > 0;
}

// A number with "." or "," as decimal separator; the whole text must be read. `tooLarge`, when given,
// tells a number text too large for a double (false for any other failure).
bool ParseNumber(std::string_view text, double& value, bool* tooLarge = nullptr) {
    if (tooLarge) *tooLarge = false;
    char buffer[64];
    std::string_view number = text;
    if (text.empty() || text.front() == '+' || text.find(',') != std::string_view::npos) {
        if (text.empty() || text.size() >= sizeof buffer) return false;
        size_t n = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '+' && i == 0) continue;
            buffer[n++] = c == ',' ? '.' : c;
        }
        number = std::string_view(buffer, n);
    }
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range && result.ptr == number.data() + number.size() &&
        tooLarge)
        *tooLarge = DecimalTooLarge(number);
    return result.ec == std::errc() && result.ptr == number.data() + number.size() && std::isfinite(value);
}

bool ParseInteger(std::string_view text, int64_t& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A number for a column of whole numbers: an integer ("-12") or a number of no fraction ("12.0", "1e3")
// gives `value` (set to +-2^40, beyond every such column, for a larger one); a fraction ("2.5") is a
// number that is not `whole`. False for a text that is no number.
bool ParseWholeNumber(std::string_view text, int64_t& value, bool& whole) {
    whole = true;
    if (ParseInteger(text, value)) return true;
    constexpr int64_t kFar = int64_t{1} << 40;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
        value = text.front() == '-' ? -kFar : kFar; // too long for 64 bits
        return true;
    }
    double v = 0;
    if (!ParseNumber(text, v)) return false;
    whole = v == std::trunc(v);
    value = static_cast<int64_t>(std::clamp(v, -static_cast<double>(kFar), static_cast<double>(kFar)));
    return true;
}

int Digits(std::string_view text, size_t at, size_t count, bool& ok) {
    int v = 0;
    if (at + count > text.size()) {
        ok = false;
        return 0;
    }
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') ok = false;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// "mm/dd/yyyy hh:nn:ss.zzz" by fixed columns: `at` the date to the whole second, `fraction` the digits
// after the seconds' separator, as many as were written (none to several), as a fraction of a second.
bool ParseDate(std::string_view text, double& at, double& fraction) {
    bool ok = true;
    const int month = Digits(text, 0, 2, ok), day = Digits(text, 3, 2, ok), year = Digits(text, 6, 4, ok);
    const int hour = Digits(text, 11, 2, ok), minute = Digits(text, 14, 2, ok),
              second = Digits(text, 17, 2, ok);
    fraction = 0;
    if (text.size() > 19) {
        if (text[19] != '.' && text[19] != ',') return false;
        int64_t digits = 0;
        double scale = 1;
        for (size_t i = 20; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            if (i >= 20 + 15) continue; // beyond what a double keeps
            digits = digits * 10 + (text[i] - '0');
            scale *= 10;
        }
        fraction = static_cast<double>(digits) / scale;
    }
    foundation::TDateTime value = 0;
    if (!ok || !foundation::TryEncodeDateTime(year, month, day, hour, minute, second, 0, value)) return false;
    at = value;
    return true;
}

// The points being written: a block buffer of whole points over the record's layout.
class TPointWriter {
public:
    TPointWriter(TDataFileRec& rec, const TFileVarRec& header, int handle)
        : Rec(rec), Header(header), Handle(handle) {
        Capacity = std::max<int32_t>(1, kBlockBytes / std::max<int32_t>(1, rec.PointSize));
        Buffer.assign(static_cast<size_t>(Capacity) * static_cast<size_t>(rec.PointSize), 0);
    }

    // Stores one value text as stored position `k` (0-based) of point `i`. False when it does not convert
    // or its number lies beyond what the variable stores; `beyond` then says which (the value, the column
    // and the range it stores), and stays empty for a text that is no number.
    bool Store(int32_t i, int k, std::string_view text, double factor, std::string& beyond) {
        beyond.clear();
        const int id = Header.VarIds[static_cast<size_t>(k)];
        const size_t point = static_cast<size_t>(i - First) * static_cast<size_t>(Rec.PointSize);
        const int16_t offset = Rec.VarOffsets[static_cast<size_t>(k + 1)];
        const int width = datafiles::VarStorageWidth(id);
        if (offset < 0 || point + static_cast<size_t>(offset) + static_cast<size_t>(width) > Buffer.size()) {
            datafiles::DataWarning("XLQfile.WriteTextDataBuf() point " + std::to_string(i) + ", var " +
                                   std::to_string(k + 1) + " is out of memory buffer !");
            return false;
        }
        uint8_t* field = Buffer.data() + point + static_cast<size_t>(offset);
        // A number the variable cannot hold is never stored as another (a flag's other bits, the missing
        // mark, an infinity): the line is refused with what it holds and what the column takes.
        const auto refuse = [&](const std::string& range) {
            beyond = "\"" + platform::ReadableExcerpt(text) + "\" under \"" +
                     datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)] +
                     "\", beyond what that column stores (" + range + ")";
            return false;
        };
        switch (datafiles::VarType(id)) {
        case datafiles::kVarByte: {
            const uint8_t mask = datafiles::FlagMask(id);
            const int shift = mask == 0 ? 0 : std::countr_zero(mask);
            const int64_t highest = mask == 0 ? 255 : mask >> shift;
            int64_t v = 0;
            bool whole = true;
            if (!ParseWholeNumber(text, v, whole)) return false;
            if (!whole || v < 0 || v > highest)
                return refuse("whole numbers from 0 to " + std::to_string(highest));
            if (k == 0) *field = 0;
            if (mask == 0)
                *field = static_cast<uint8_t>(v);
            else
                *field =
                    static_cast<uint8_t>((*field & ~mask) | ((static_cast<uint32_t>(v) << shift) & mask));
            return true;
        }
        case datafiles::kVarSingle: {
            float f = kMissingSingle;
            if (text != kMissingText) {
                double v = 0;
                bool tooLarge = false;
                if (!ParseNumber(text, v, &tooLarge) && !tooLarge) return false;
                if (tooLarge || !std::isfinite(v * factor) ||
                    std::fabs(v * factor) > std::numeric_limits<float>::max())
                    return refuse("numbers of at most 3.4028235e38 in size");
                f = static_cast<float>(v * factor);
            }
            std::memcpy(field, &f, 4);
            return true;
        }
        case datafiles::kVarDouble: {
            double v = 0;
            if (id == datafiles::kVarTime_s && !IsNumericText(text)) {
                double at = 0, fraction = 0;
                if (!ParseDate(text, at, fraction)) return false;
                if (i == 0) {
                    StartTime = at;
                    StartFraction = fraction;
                }
                // Whole seconds apart, and the fractions as written.
                v = i == 0 ? 0.0 : std::round((at - StartTime) * 86400.0) + (fraction - StartFraction);
            } else if (bool tooLarge = false; !ParseNumber(text, v, &tooLarge)) {
                if (tooLarge) return refuse("numbers of at most 1.7976931348623157e308 in size");
                return false;
            }
            if (!std::isfinite(v * factor))
                return refuse("numbers of at most 1.7976931348623157e308 in size");
            v *= factor;
            std::memcpy(field, &v, 8);
            return true;
        }
        case datafiles::kVarInt16: {
            // "XXX" (a value the run did not give) keeps the format's missing mark.
            int16_t s = kMissingInt16;
            if (text != kMissingText) {
                int64_t v = 0;
                bool whole = true;
                if (!ParseWholeNumber(text, v, whole)) return false;
                if (!whole || v < INT16_MIN || v > INT16_MAX)
                    return refuse("whole numbers from -32768 to 32767");
                s = static_cast<int16_t>(v);
            }
            std::memcpy(field, &s, 2);
            return true;
        }
        default:
            datafiles::DataWarning("XLQfile.WriteTextDataBuf() no case for variable type = " +
                                   std::to_string(datafiles::VarType(id)) + " !");
            return true;
        }
    }

    // After point `i` was filled: writes the buffer when it is full.
    bool PointDone(int32_t i) {
        if (i + 1 - First < Capacity) return true;
        return Flush(i + 1);
    }
    // Writes the points First .. end - 1 and starts the next block at `end`.
    bool Flush(int32_t end) {
        const size_t bytes = static_cast<size_t>(end - First) * static_cast<size_t>(Rec.PointSize);
        if (bytes > 0 && !datafiles::FileWrite(Handle, Buffer.data(), bytes)) return false;
        std::fill(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(bytes), uint8_t{0});
        First = end;
        return true;
    }

private:
    TDataFileRec& Rec;
    const TFileVarRec& Header;
    int Handle;
    int32_t Capacity = 1;
    int32_t First = 0;
    std::vector<uint8_t> Buffer;
    double StartTime = 0;     // the first point's date to the second
    double StartFraction = 0; // and its fraction of a second
};

// The data lines after the title line, read in large blocks straight from the handle the line reader
// was using (what it had buffered comes first). Lines end at CR; an LF right after a CR is skipped.
class TDataLines {
public:
    TDataLines(int handle, const datafiles::TTextReader& reader) : Handle(handle) {
        Buffer.resize(kDataBlockBytes);
        const size_t held = reader.Length > reader.Cursor ? reader.Length - reader.Cursor : 0;
        if (held > 0) std::memcpy(Buffer.data(), reader.Buffer.data() + reader.Cursor, held);
        End = held;
        EndOfFile = reader.EndOfFile;
        Error = reader.Error;
    }
    // The next line; false at the end of the file or on a read error (Failed tells which).
    bool Next(std::string_view& line) {
        for (;;) {
            if (SkipLf && Start < End) {
                if (Buffer[Start] == '\n') ++Start;
                SkipLf = false;
            }
            const void* cr = Start < End ? std::memchr(Buffer.data() + Start, '\r', End - Start) : nullptr;
            if (cr) {
                const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - Buffer.data());
                line = std::string_view(Buffer.data() + Start, at - Start);
                Start = at + 1;
                SkipLf = true;
                return true;
            }
            if (EndOfFile || Error) {
                if (Done || Error) return false;
                Done = true;
                line = std::string_view(Buffer.data() + Start, End - Start);
                Start = End;
                return true;
            }
            Refill();
        }
    }
    bool Failed() const { return Error; }
    bool TooLong() const { return LineTooLong; }

private:
    void Refill() {
        if (Start > 0) {
            std::memmove(Buffer.data(), Buffer.data() + Start, End - Start);
            End -= Start;
            Start = 0;
        }
        if (End == Buffer.size()) {
            // A line that fills the bound without its end is not one of a data file.
            if (Buffer.size() >= datafiles::kMaxTextLineBytes) {
                Error = LineTooLong = true;
                return;
            }
            Buffer.resize(std::min(Buffer.size() * 2, datafiles::kMaxTextLineBytes));
        }
        const int64_t n = datafiles::FileRead(Handle, Buffer.data() + End, Buffer.size() - End);
        if (n < 0)
            Error = true;
        else if (n == 0)
            EndOfFile = true;
        else
            End += static_cast<size_t>(n);
    }

    int Handle;
    std::vector<char> Buffer;
    size_t Start = 0, End = 0;
    bool EndOfFile = false, Error = false, Done = false, SkipLf = false, LineTooLong = false;
};

// What a line that ended the points holds, as its message says it.
std::string BadValueText(const std::string& beyond) {
    return beyond.empty() ? std::string("a value that does not convert") : beyond;
}

// A data line as a message quotes it: its tabs as blanks.
std::string ShownDataLine(std::string line) {
    std::replace(line.begin(), line.end(), '\t', ' ');
    return platform::ReadableExcerpt(line);
}

// Splits one data line: one text per title column (TABs in a row are one separator). The number of
// columns handled; `bad` when a value did not convert or lies beyond what its column stores (`beyond`
// then says so; `lastBad`: in the last column).
int ReadTextDataLine(std::string_view line, int32_t i, const TTextColumns& columns, TPointWriter& writer,
                     bool& bad, bool& lastBad, std::string& beyond) {
    const int count = static_cast<int>(columns.Position.size());
    size_t pos = 0;
    int k = 0;
    bad = lastBad = false;
    while (k < count && pos < line.size()) {
        while (pos < line.size() && line[pos] == '\t')
            ++pos;
        if (pos >= line.size()) break;
        size_t end = line.find('\t', pos);
        if (end == std::string_view::npos) end = line.size();
        const int stored = columns.Position[static_cast<size_t>(k)];
        if (stored >= 0 && !writer.Store(i, stored, line.substr(pos, end - pos),
                                         columns.Factor[static_cast<size_t>(k)], beyond)) {
            bad = true;
            lastBad = k == count - 1;
            return k;
        }
        ++k;
        pos = end;
    }
    return k;
}

} // namespace

bool MatchColumnTitle(const std::string& text, int modelCode, int& id, double& factor, size_t& length) {
    constexpr int kOwnModelA = 0, kOwnModelB = 2;
    if (modelCode != kOwnModelA && modelCode != kOwnModelB) {
        static const std::pair<const char*, int> kController[] = {{"control/\xB0"
                                                                   "C",
                                                                   71},
                                                                  {"T/\xB0"
                                                                   "C",
                                                                   72},
                                                                  {"control/rpm", 73}};
        for (const auto& [title, v] : kController)
            if (PrefixNoCase(text, 0, title)) {
                id = v;
                factor = 1.0;
                length = std::strlen(title);
                return true;
            }
    }
    // A title the program writes reads back as itself: the title standing as it is up to the next tab
    // (a catalogue name before any other title), else the longest title the text starts with, ignoring
    // case (the first of equal length). "Analog IN 1/V min" is not "Analog IN 1/V" followed by " min",
    // nor "DQ/mA.h" the "dq/mA.h" of a lower id.
    const std::string_view field = std::string_view(text).substr(0, text.find('\t'));
    const TCandidate* best = nullptr;
    for (const bool names : {true, false})
        for (const auto& c : Candidates())
            if (!best && (!names || c.Name) && c.Text == field) best = &c;
    if (!best)
        for (const auto& c : Candidates())
            if ((!best || c.Text.size() > best->Text.size()) && PrefixNoCase(text, 0, c.Text)) best = &c;
    if (!best) return false;
    id = best->Id;
    factor = best->Factor;
    length = best->Text.size();
    return true;
}

bool ReadTextTitleLine(TTextLineSource& source, int modelCode, TTextColumns& columns, int32_t& pointCount) {
    if (source.Line != kOwnFirstLine && source.Line != kLegacyFirstLine) return false;
    const int32_t lines = datafiles::CountTextLines(source.FileName);
    int32_t read = 1;
    // Every line counts here, the empty ones too: the points are the lines after the titles.
    while (source.Handle >= 0 && !source.Reader.EndOfFile && !source.Reader.Error) {
        source.Line = datafiles::ReadTextLine(source.Handle, source.Reader);
        if (source.Reader.Error) return false;
        ++read;
        const std::string& line = source.Line;
        if (line.rfind("Number of loops : ", 0) == 0) columns.HasLoopTable = true;
        TTextColumns found;
        size_t pos = 0;
        bool titleLine = true;
        for (;;) {
            while (pos < line.size() && (line[pos] == '\t' || line[pos] == ' '))
                ++pos;
            if (pos >= line.size()) break;
            int id = 0;
            double factor = 1;
            size_t length = 0;
            if (!MatchColumnTitle(line.substr(pos), modelCode, id, factor, length)) {
                titleLine = false;
                break;
            }
            pos += length;
            if (found.Header.NbVar >= TFileVarRec::kMaxVars - 1) break; // a header lists at most 199
            if (IsNotStored(id)) {
                found.Position.push_back(-1);
            } else {
                found.Position.push_back(found.Header.NbVar);
                found.Header.VarIds[found.Header.NbVar++] = static_cast<uint16_t>(id);
            }
            found.Factor.push_back(factor);
        }
        if (!titleLine || found.Header.NbVar == 0) continue;
        found.HasLoopTable = columns.HasLoopTable;
        found.TitleLine = read;
        columns = std::move(found);
        pointCount = lines - read;
        return pointCount >= 1 && !source.Reader.EndOfFile && !source.Reader.Error;
    }
    return false;
}

bool ReadTextDataSettings(const std::string& textFileName, TTextDataSettings& read) {
    TTextLineSource source;
    read.Known = ReadSettingsText(source, textFileName, kOwnFirstLine, kLegacyFirstLine, true, read.Settings);
    read.Changes.clear();
    if (read.Known) {
        // The change entries follow the description directly; the loop table or the titles end them.
        datafiles::TLogChange state;
        state.CellChar = read.Settings.CellChar;
        state.Instrument = read.Settings.RunOptions;
        state.Params = read.Settings.Params;
        while (read.Changes.size() < static_cast<size_t>(INT16_MAX) &&
               ReadSettingsChange(source, read.Settings, state, true)) {
            read.Changes.push_back(state);
            if (source.Reader.EndOfFile) break;
        }
        read.BadChangeLine = source.BadValueLine;
    } else if (source.Handle >= 0) {
        // A text without a readable description may still carry its custom units where the reading stopped.
        if (!ReadCustomUnitsText(source, read.Settings.CustomUnits)) read.Settings.CustomUnits.clear();
    }
    CloseTextLineSource(source);
    return read.Known;
}

bool ConvertTextDataFile(const std::string& target, const std::string& textFileName) {
    TTextDataSettings read;
    ReadTextDataSettings(textFileName, read);

    TTextLineSource source;
    int output = -1;
    struct TCloser {
        TTextLineSource& Source;
        int& Output;
        ~TCloser() {
            CloseTextLineSource(Source);
            datafiles::CloseFileSafe(Output);
        }
    } closer{source, output};

    // The names as the messages show them (a folder's name may hold any byte).
    const std::string shown = platform::ReadableName(textFileName);
    // A line past the bound refuses the file with a word to the user (the file stays as it is).
    const auto refuse = [&](bool tooLong) {
        if (tooLong)
            foundation::MyMessageBox(datafiles::TooLongLineMessage(shown), foundation::kProductCaption,
                                     platform::MB_ICONERROR);
        return false;
    };
    if (!OpenTextLineSource(source, textFileName)) return refuse(source.Reader.TooLong);
    TTextColumns columns;
    int32_t pointCount = 0;
    if (!ReadTextTitleLine(source, read.Known ? read.Settings.ModelCode() : 0, columns, pointCount))
        return refuse(source.Reader.TooLong);

    TFileVarRec header = columns.Header;
    TDataFileRec rec;
    rec.FileName = target.substr(0, 255);
    std::string error;
    if (read.Known) {
        datafiles::TFileSettings settings = read.Settings.FileSettings();
        int64_t dataSize = 0;
        if (!datafiles::CreateDataFile(rec, output, header, settings, true, true, dataSize, error))
            return false;
    } else if (!datafiles::CreateDataFileDefault(rec, output, header, read.Settings.CustomUnits, error)) {
        return false;
    }
    if (rec.PointSize <= 0) return false;

    TPointWriter writer(rec, header, output);
    TDataLines lines(source.Handle, source.Reader);
    int32_t i = 0;
    const int columnCount = static_cast<int>(columns.Position.size());
    std::string_view line;
    // The line that ended the points before the text's end, and whether text stands from it on.
    std::string endLine;
    bool textAfter = false, endBad = false;
    std::string endBeyond; // what the line that ended them holds beyond its column, when it does
    while (i < pointCount && lines.Next(line)) {
        bool bad = false, lastBad = false;
        const int handled = ReadTextDataLine(line, i, columns, writer, bad, lastBad, endBeyond);
        if (bad || handled < columnCount) {
            endLine = line;
            endBad = bad;
            textAfter = line.find_first_not_of(" \t") != std::string_view::npos;
            for (std::string_view rest; !textAfter && lines.Next(rest);)
                textAfter = rest.find_first_not_of(" \t") != std::string_view::npos;
            if (lastBad) {
                foundation::MyMessageBox(
                    "Cannot read " + shown + " : the line " + std::to_string(columns.TitleLine + i + 1) +
                        " \"" + ShownDataLine(endLine) + "\" holds " + BadValueText(endBeyond) + ".",
                    foundation::kProductCaption, platform::MB_ICONERROR);
                return false;
            }
            break;
        }
        if (!writer.PointDone(i)) return false;
        ++i;
    }
    if (lines.Failed()) return refuse(lines.TooLong());
    if (!writer.Flush(i)) return false;
    if (i != header.NbPoints && !datafiles::UpdatePointCount(output, i, rec.DataOffset, rec.PointSize))
        return false;
    datafiles::CloseFileSafe(output);
    CloseTextLineSource(source);
    if (i == 0) return false;

    // The text log beside the file (same name, ".kxl") holds the run's settings and every later change:
    // it becomes the LOG module, as a recorded file has it. Without one, the description and the
    // changes at the head of the text take its place.
    const std::string textLog = foundation::RemoveExtension(textFileName) + ".kxl";
    const std::string shownLog = platform::ReadableName(textLog);
    TSettingsHistoryReader history;
    const bool fromTextLog =
        platform::FileExists(textLog) && datafiles::AppendLogModuleFromText(target, textLog, history);
    if (!fromTextLog && read.Known) {
        datafiles::TLogHead head = read.Settings.LogHead();
        if (!datafiles::AppendLogModule(target, head, read.Changes))
            datafiles::DataLog("Cannot add the settings history of " + platform::ReadableName(textFileName) +
                               " to " + platform::ReadableName(target));
    }
    datafiles::TLoopTable loops;
    if (columns.HasLoopTable && datafiles::ReadTextFileLoops(textFileName, loops) && loops.size() > 2)
        datafiles::AppendLoopModule(target, loops, false);
    // The points open, but the user learns which stored settings were dropped, and where.
    const auto tell = [](const std::string& first, const std::string& line, const std::string& then) {
        const size_t from = std::min(line.find_first_not_of(" \t"), line.size());
        const size_t to = line.find_last_not_of(" \t") + 1;
        foundation::MyMessageBox(
            first + ": the line \"" +
                platform::ReadableExcerpt(std::string_view(line).substr(from, to - from)) +
                "\" holds a value that does not convert. " + then,
            foundation::kProductCaption, platform::MB_ICONWARNING);
    };
    if (!read.Known && !read.Settings.BadValueLine.empty())
        tell("The settings of " + shown + " were not read", read.Settings.BadValueLine,
             "The points are loaded without their settings.");
    if (!fromTextLog && history.LineTooLong())
        foundation::MyMessageBox(
            datafiles::TooLongLineMessage(shownLog) +
                (read.Known ? " The points are loaded with the settings of " + shown + "."
                            : std::string(" The points are loaded without the settings it holds.")),
            foundation::kProductCaption, platform::MB_ICONWARNING);
    if (!fromTextLog && !history.BadValueLine().empty())
        tell("The settings log " + shownLog + " was not read", history.BadValueLine(),
             read.Known ? "The points are loaded with the settings of " + shown + "."
                        : std::string("The points are loaded without the settings it holds."));
    // What stands at its name and cannot be opened (a FIFO, a link) is told too.
    if (const std::string refused = fromTextLog || !history.BadValueLine().empty() || history.LineTooLong()
                                        ? std::string()
                                        : platform::OpenRefusal(textLog, platform::EName::Own);
        !refused.empty())
        foundation::MyMessageBox("The settings log " + shownLog + " was not read: " + refused + ". " +
                                     (read.Known
                                          ? "The points are loaded with the settings of " + shown + "."
                                          : std::string("The points are loaded without the settings it "
                                                        "holds.")),
                                 foundation::kProductCaption, platform::MB_ICONWARNING);
    if (textAfter)
        foundation::MyMessageBox("The points of " + shown + " end at line " +
                                     std::to_string(columns.TitleLine + i + 1) + " : \"" +
                                     ShownDataLine(endLine) + "\" " +
                                     (endBad ? "holds " + BadValueText(endBeyond) + "."
                                             : std::string("holds fewer values than the columns.")) +
                                     (i == 1 ? std::string(" The point before it is loaded")
                                             : " The " + std::to_string(i) + " points before it are loaded") +
                                     "; the lines from it on are not.",
                                 foundation::kProductCaption, platform::MB_ICONWARNING);
    const std::string& badChange =
        fromTextLog ? history.BadValueLine() : (read.Known ? read.BadChangeLine : std::string());
    if (!badChange.empty())
        tell("A settings change in " + (fromTextLog ? shownLog : shown) + " was not read in full", badChange,
             "What it changes keeps its earlier value.");
    return true;
}

} // namespace lu::textio
