/*
 * Reads the text form of an experiment's settings back into its binary records, both from the head
 * of a text file and from the change entries of a text log. A TReader holds one current line; the
 * block readers take it when it matches and move on, or leave it for the next reader, so blocks
 * and items have to be tried in the order they stand in the text. ReadSettingsText starts again
 * from the first line when several techniques share the name in the header. TSettingsHistoryReader
 * keeps the source open after the head and applies the change entries to a running state.
 */
#include "textio/SettingsTextReader.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/LuLOG.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnits.h"
#include "textio/SettingsDescription.h"
#include "foundation/LuUtils.h"
#include "foundation/SettingChoices.h"
#include "instruments/InstrumentCatalogue.h"
#include "platform/MessageBoxService.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"

namespace lu::textio {
namespace {

// The technique whose name may be the last line of the file: CheckSettingsHeader then accepts that
// no line follows it.
constexpr int kPauseTechCode = 115;
// Labels and suffixes are matched within the first 255 characters of a line. A longer line is cut
// first, so a suffix beyond the cut is not found and a value without a suffix ends there.
constexpr size_t kMatchedLength = 255;

std::string Matched(const std::string& line) {
    return line.substr(0, kMatchedLength);
}

bool Begins(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

bool Ends(const std::string& text, const std::string& suffix) {
    // The size is tested first: the unsigned difference would wrap for a text shorter than the
    // suffix, and compare throws for a start beyond the end.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Folds A to Z and nothing else, whatever the locale; accented bytes have to be equal to
    // match.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

struct TOlderName {
    const char* Name;
    int16_t Code;
};
// Technique names accepted besides the long names of the catalogue. They are compared whole and
// with case, so the spelling of an entry is part of the file format: changing one would stop the
// files that carry it from being recognised. Several names may give one code, as the two for 29
// do.
constexpr TOlderName kOlderNames[] = {
    {"Corrosion Generalised", 2},
    {"Cyclic Voltametry", 6},
    {"Cyclic Polarization", 23},
    {"Potentiostatic Impedance", 29},
    {"Potentio Electrochmical Impedance Spectroscopy", 29},
    {"Galvanostatic Impedance", 30},
    {"Galvano Electrochmical Impedance Spectroscopy", 30},
    {"Staircase Potentio Electrochmical Impedance Spectroscopy (Mott-Schottky)", 45},
    {"Staircase Galvano Electrochmical Impedance Spectroscopy", 46},
    {"Variable Amplitude Potentio Electrochemical Spectroscopy", 93},
    {"Harmonic Potentio Electrochemical Impedance Spectroscopy", 95},
};

} // namespace

bool ParseLabelValue(const std::string& line, const std::string& label, const std::string& suffix,
                     std::string& value) {
    const std::string text = Matched(line);
    if (text.size() < label.size() + suffix.size() || !Begins(text, label) || !Ends(text, suffix))
        return false;
    value = text.substr(label.size(), text.size() - label.size() - suffix.size());
    return true;
}

// Splits at the last separator before the suffix, so the first value may contain the separator
// itself. With the label "Reference electrode : ", the separator " (" and the suffix " V)", the
// line "Reference electrode : Ag/AgCl (sat) (0.197 V)" gives "Ag/AgCl (sat)" and "0.197".
bool ParseTwoLabelValues(const std::string& line, const std::string& label, const std::string& separator,
                         const std::string& suffix, std::string& value1, std::string& value2) {
    const std::string text = Matched(line);
    if (separator.empty() || text.size() < label.size() + separator.size() + suffix.size()) return false;
    if (!Begins(text, label) || !Ends(text, suffix)) return false;
    const size_t valuesEnd = text.size() - suffix.size();
    if (valuesEnd < separator.size()) return false;
    // The search starts where a separator would end exactly at the suffix, which keeps it from
    // reaching into the suffix; the test above keeps that unsigned start from wrapping. A hit
    // inside the label is refused below, as the length of the first value would wrap.
    const size_t at = text.rfind(separator, valuesEnd - separator.size());
    if (at == std::string::npos || at < label.size()) return false;
    value1 = text.substr(label.size(), at - label.size());
    value2 = text.substr(at + separator.size(), valuesEnd - at - separator.size());
    return true;
}

bool ParseThreeLabelValues(const std::string& line, const std::string& label1, const std::string& label2,
                           const std::string& label3, std::string& value1, std::string& value2,
                           std::string& value3) {
    const std::string text = Matched(line);
    if (text.size() < label1.size() + label2.size() + label3.size() || !Begins(text, label1)) return false;
    // Labels 2 and 3 are looked for forwards, one after the other, so the first two values end at
    // the first occurrence of the next label, unlike the backward search of ParseTwoLabelValues.
    // The third value runs to the end of the matched text.
    const size_t at2 = text.find(label2, label1.size());
    if (at2 == std::string::npos) return false;
    const size_t at3 = text.find(label3, at2 + label2.size());
    if (at3 == std::string::npos || at3 + 1 >= text.size()) return false;
    value1 = text.substr(label1.size(), at2 - label1.size());
    value2 = text.substr(at2 + label2.size(), at3 - at2 - label2.size());
    value3 = text.substr(at3 + label3.size());
    return true;
}

// The older names win over the catalogue, and among catalogue techniques of one long name the
// lowest code is returned; ReadSettingsTextAs tries the higher ones. Codes without a name are
// skipped, otherwise an empty line would match them. `expCode` is unchanged on false.
bool TechniqueNameToExpCode(const std::string& line, int16_t& expCode) {
    for (const auto& older : kOlderNames)
        if (line == older.Name) {
            expCode = older.Code;
            return true;
        }
    for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
        if (!catalogue::TechniqueTables().OrgrmString[code].empty() &&
            line == catalogue::TechniqueTables().OrgrmString[code]) {
            expCode = static_cast<int16_t>(code);
            return true;
        }
    return false;
}

// On shOk the source is open on the line after the technique name (after the header when
// `withTechnique` is false), where the block readers start. It is not closed on failure either:
// that is left to the caller. `expCode` is 0 unless the technique was recognised and shOk is
// returned.
int CheckSettingsHeader(TTextLineSource& source, const std::string& fileName, const std::string& header1,
                        const std::string& header2, bool skipLine, bool withTechnique, int16_t& expCode) {
    expCode = 0;
    if (!OpenTextLineSource(source, fileName)) return shFailed;
    // A file of one line without a line end is at its end with text in Line, so it takes an empty
    // line as well to mean an empty file.
    if (source.Reader.EndOfFile && source.Line.empty()) return shFailed;
    // Tested before the caller's headers; the source stays on this first line and `expCode` at 0.
    if (SameIgnoringCase(source.Line, "ONDRIX LUVENOR SETTING FILE")) return shSettingsFile;
    if (!SameIgnoringCase(source.Line, header1) && !SameIgnoringCase(source.Line, header2)) return shFailed;
    if (skipLine) {
        if (source.Reader.EndOfFile) return shFailed;
        // Read raw, so exactly one line is passed, empty or not. ReadNextTextLine would run on
        // over an empty line, and the technique name would be taken for the line to skip.
        source.Line = datafiles::ReadTextLine(source.Handle, source.Reader);
        if (source.Reader.Error) return shFailed;
    }
    if (!ReadNextTextLine(source)) return shFailed;
    if (!withTechnique) return shOk;
    int16_t code = 0;
    if (!TechniqueNameToExpCode(source.Line, code)) return shFailed;
    // Kept before the next read, which can itself reach the end: a missing line is forgiven only
    // if the technique name was already the last one.
    const bool atEnd = source.Reader.EndOfFile;
    if (!ReadNextTextLine(source) && !(code == kPauseTechCode && atEnd)) return shFailed;
    expCode = code;
    return shOk;
}

// ---- The description's blocks ----------------------------------------------------------------------

namespace {

using datafiles::TAdvancedParams;
using datafiles::TCellCharacteristics;
using datafiles::TExtDevConfig;
using datafiles::TInstrumentBlock;
using datafiles::TIRCompensation;
using datafiles::TRecordOptions;
using TA = datafiles::TAdvancedParams;
namespace ptype = catalogue::ptype;
using TC = datafiles::TCellCharacteristics;

constexpr int kChannelCount = 16;
constexpr int kDefaultChannelCount = 16;
constexpr int kDefaultTimeBase = 20;
// Model codes below this count as known; AmplifierCode also goes through all of them.
constexpr int kKnownModelLimit = 32;
constexpr int kAmplifierVersion = 690; // from this software version the amplifier is always written
constexpr size_t kCommentsCapacity = 255;
constexpr size_t kCellTextCapacity = 80;
constexpr size_t kRefNameCapacity = 50;
constexpr size_t kPathCapacity = 255;
constexpr size_t kHostCapacity = 50;
constexpr size_t kVersionCapacity = 6;
constexpr size_t kSerialCapacity = 16;
constexpr size_t kCustomUnitCapacity = 30;
constexpr float kDefaultResolution = 0.001f;
constexpr size_t kResolutionOffsets[] = {4, 8, 12}; // analog inputs 1 to 3 in the record options
// Voltages at the two ends of the thermostat's temperature signal. They are stored in the
// configuration and also printed into the suffix that ReadAccessoryText expects, so changing one
// stops stored lines from matching.
constexpr float kThermostatVoltMin = 1.81f, kThermostatVoltMax = 9.049f;
constexpr const char* kModifyLabel = "Modify on : ";
constexpr const char* kOwnTextHeader = "Ondrix ASCII FILE";
constexpr const char* kOldOwnTextHeader = "XLQ ASCII FILE";

// Offsets within the experiment limits (at TA::oLimits).
enum : size_t {
    // The one-byte flags come first and the singles start at 8. The two analog inputs take 8 bytes
    // each: the flag at +0, a 1 for a minimum at +1 and the limit at +4, so input 1 fills 40 to
    // 47, input 2 fills 48 to 55 and the block ends at 56.
    lEweMinOn = 0,
    lEweMaxOn = 1,
    lCurrentOn = 2,
    lChargeOn = 3,
    lStackOn = 4,
    lEweMin = 8,
    lEweMax = 12,
    lCurrent = 16,
    lCharge = 20,
    lStack = 24,
    lDuration = 28,
    lAin1 = 40,
    lAin2 = 48,
    lLimitsSize = 56,
};

// One read: the source and the first conversion failure (logged once).
struct TReader {
    TTextLineSource& Src;
    // Stays set for the life of the reader. It limits the log to one message and lets
    // ReadSettingsChange tell a bad value from an entry cut short by the end of the file.
    bool BadValue = false;

    const std::string& Line() const { return Src.Line; }
    // The current line was taken: the next non-empty one must follow.
    bool Next() { return ReadNextTextLine(Src); }
    bool Convert(const std::string& text, int type, TTypedValue& value) {
        if (GetStrToType(text, type, value)) return true;
        if (!BadValue)
            foundation::WriteLogMessage("Settings text", "\"" + platform::ReadableExcerpt(text) +
                                                             "\" is not a value of its kind in " +
                                                             platform::ReadableName(Src.FileName));
        // The source outlives this reader and keeps the first failing line, so one noted by an
        // earlier reader is not replaced.
        if (Src.BadValueLine.empty()) Src.BadValueLine = Src.Line;
        BadValue = true;
        return false;
    }
    // "label value suffix": 1 matched and converted, 0 not this line, -1 a value that does not convert.
    int Value(const std::string& label, const std::string& suffix, int type, TTypedValue& v) {
        std::string text;
        if (!ParseLabelValue(Src.Line, label, suffix, text)) return 0;
        return Convert(text, type, v) ? 1 : -1;
    }
    // Same results as Value. The second text is converted only after the first succeeded, so on -1
    // `v1` may already hold its new value.
    int Two(const std::string& label, const std::string& separator, const std::string& suffix, int type1,
            int type2, TTypedValue& v1, TTypedValue& v2) {
        std::string a, b;
        if (!ParseTwoLabelValues(Src.Line, label, separator, suffix, a, b)) return 0;
        return Convert(a, type1, v1) && Convert(b, type2, v2) ? 1 : -1;
    }
};

// The outcome of an optional item: absent (line left), taken (the next line is current) or failed.
enum EItem { itAbsent, itTaken, itFailed };

// Next() also fails at the end of the file, so an item counts as taken only when another line
// follows it.
EItem Taken(TReader& r) {
    return r.Next() ? itTaken : itFailed;
}
// A failed conversion stops the read; the line is not offered to the next reader as an absent
// item's line is.
EItem FromMatch(TReader& r, int match) {
    return match == 0 ? itAbsent : match < 0 ? itFailed : Taken(r);
}

// Values converted with the type Single were checked against the float range by GetStrToType, so
// this narrowing cannot overflow for them.
float F(const TTypedValue& v) {
    return static_cast<float>(v.Real);
}

// Stores the double low byte first, whatever the byte order of the machine: 1.0 is
// 0x3FF0000000000000, so the bytes at off + 6 and off + 7 are 0xF0 and 0x3F and the others 0.
void SetF64(datafiles::TRunInfoRecord& rec, size_t off, double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    for (size_t i = 0; i < 8; ++i)
        rec.SetU8(off + i, static_cast<uint8_t>(bits >> (8 * i)));
}

// Removes spaces only; tabs stay. A text of nothing but spaces gives an empty one.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ---- Advanced parameters ---------------------------------------------------------------------------

bool ReadComplianceText(TReader& r, TAdvancedParams& adv) {
    // Cleared first, so that a description without the line ends with the compliance marked as not
    // set.
    adv.SetU8(TA::oComplianceSet, 0);
    adv.SetI8(TA::oComplianceOffset, 0);
    adv.SetU8(TA::oAutoCompliance, 0);
    TTypedValue a, b;
    const int m = r.Two("CE vs. WE compliance from ", " V to ", " V", ptype::SmallInt, ptype::SmallInt, a, b);
    if (m == 0) return true;
    if (m < 0) return false;
    // The stored offset is minus the centre of the range. With a 20 V span, -10 to 10 gives 10 -
    // 10 = 0 and -20 to 0 gives 20 - 10 = 10. With a 40 V span, -30 to 10 gives 30 - 20 = 10. The
    // accepted starts keep the offset within -10 to 10; for other numbers the line is taken but
    // the setting stays unset.
    const int64_t from = a.Int, span = b.Int - a.Int;
    if (from >= -20 && from <= 0 && span == 20) {
        adv.SetI8(TA::oComplianceOffset, static_cast<int8_t>(-from - 10));
        adv.SetU8(TA::oComplianceSet, 1);
    } else if (from >= -30 && from <= -10 && span == 40) {
        adv.SetI8(TA::oComplianceOffset, static_cast<int8_t>(-from - 20));
        adv.SetU8(TA::oComplianceSet, 1);
    }
    // The automatic option is looked for only behind a compliance line, whether or not the span of
    // that line was accepted.
    if (!r.Next()) return false;
    if (r.Line() == "Automatically adjustable compliance") {
        adv.SetU8(TA::oAutoCompliance, 1);
        return r.Next();
    }
    return true;
}

bool ReadElectrodeConnectionText(TReader& r, TAdvancedParams& adv) {
    adv.SetU8(TA::oConnectionSet, 0);
    adv.SetU8(TA::oConnectionMode, 0);
    std::string text;
    if (!ParseLabelValue(r.Line(), "Electrode connection : ", "", text)) return true;
    // A text that names no known connection is still taken as this line. It leaves mode 0 and the
    // setting unset, and the read goes on.
    const uint8_t mode = foundation::TextToConnectionMode(text);
    const bool known = mode <= foundation::kConnectionWEToGround;
    adv.SetU8(TA::oConnectionMode, known ? mode : 0);
    adv.SetU8(TA::oConnectionSet, known ? 1 : 0);
    return r.Next();
}

bool ReadEweCtrlRangeText(TReader& r, TAdvancedParams& adv) {
    TTypedValue a, b;
    const int m = r.Two("Ewe ctrl range : min = ", " V, max = ", " V", ptype::Single, ptype::Single, a, b);
    if (m < 0) return false;
    if (m == 0) {
        // Without the line the range is 10 V either side of the centre held by `adv`, so
        // ReadComplianceText must have run. The values are filled in but stay marked as not set,
        // which ReadExperimentLimitsText relies on.
        const float centre = adv.ComplianceCentre();
        adv.SetU8(TA::oEweRangeSet, 0);
        adv.SetEweCtrlRange(centre - 10.0f, centre + 10.0f);
        return true;
    }
    adv.SetEweCtrlRange(F(a), F(b));
    adv.SetU8(TA::oEweRangeSet, 1);
    return r.Next();
}

bool ReadFilteringText(TReader& r, TAdvancedParams& adv) {
    std::string text;
    if (!ParseLabelValue(r.Line(), "Ewe,I filtering : ", "", text)) {
        // Filter 3 is filled in when the line is missing; oFilterSet tells it from a filter that
        // was read.
        adv.SetU8(TA::oFilter, 3);
        adv.SetU8(TA::oFilterSet, 0);
        return true;
    }
    adv.SetU8(TA::oFilter, foundation::StrToEweIFilter(text));
    adv.SetU8(TA::oFilterSet, 1);
    return r.Next();
}

// The whole block is cleared before the heading is looked for. Under the heading each limit is
// optional, but they are tried once and in table order, so a limit standing out of order is not
// taken here and remains the current line.
bool ReadExperimentLimitsText(TReader& r, TAdvancedParams& adv) {
    const size_t base = TA::oLimits;
    for (size_t i = 0; i < lLimitsSize; ++i)
        adv.SetU8(base + i, 0);
    if (r.Line() != "Experiment Limits :") {
        adv.SetU8(TA::oLimitsSet, 0);
        return true;
    }
    if (!r.Next()) return false;
    struct TLimit {
        const char* Label;
        const char* Suffix;
        size_t Flag, Value;
        // Turns the written unit into the stored one: 2.5 mA.h times 3600 is stored as 9000.
        double Factor;
    };
    static const TLimit kLimits[] = {
        {"\tEwe min = ", " V", lEweMinOn, lEweMin, 1},
        {"\tEwe max = ", " V", lEweMaxOn, lEweMax, 1},
        {"\t|I| = ", " mA", lCurrentOn, lCurrent, 1},
        {"\t|Q-Qo| = ", " mA.h", lChargeOn, lCharge, 3600}, // kept in mA.s
        {"\tE stack slave min = ", " V", lStackOn, lStack, 1},
    };
    TTypedValue v;
    for (const auto& limit : kLimits) {
        const int m = r.Value(limit.Label, limit.Suffix, ptype::Single, v);
        if (m < 0) return false;
        if (m == 0) continue;
        adv.SetU8(base + limit.Flag, 1);
        adv.SetF32(base + limit.Value, static_cast<float>(v.Real * limit.Factor));
        if (!r.Next()) return false;
    }
    for (int i = 1; i <= 2; ++i) {
        // In "An In 1 min = 0.5" (behind a tab) the word "min" sets the byte at +1 to 1 and 0.5
        // goes to +4. A word that IsMinText does not accept makes the limit a maximum.
        const size_t at = base + (i == 1 ? lAin1 : lAin2);
        TTypedValue word;
        const int m =
            r.Two("\tAn In " + std::to_string(i) + " ", " = ", "", kTextValueType, ptype::Single, word, v);
        if (m < 0) return false;
        if (m == 0) continue;
        adv.SetU8(at, 1);
        adv.SetU8(at + 1, IsMinText(word.Text) ? 1 : 0);
        adv.SetF32(at + 4, F(v));
        if (!r.Next()) return false;
    }
    const int m = r.Value("\tfor t > ", " ms", ptype::Single, v);
    if (m < 0) return false;
    if (m > 0) {
        // Written in milliseconds, kept in seconds: 20 ms becomes 0.02.
        adv.SetF32(base + lDuration, static_cast<float>(v.Real / 1000.0));
        if (!r.Next()) return false;
    }
    // The duration does not count: a heading followed by nothing but the time line leaves the
    // limits unset.
    const bool any = adv.U8(base + lEweMinOn) != 0 || adv.U8(base + lEweMaxOn) != 0 ||
                     adv.U8(base + lCurrentOn) != 0 || adv.U8(base + lChargeOn) != 0 ||
                     adv.U8(base + lStackOn) != 0 || adv.U8(base + lAin1) != 0 || adv.U8(base + lAin2) != 0;
    adv.SetU8(TA::oLimitsSet, any ? 1 : 0);
    // Without a control range of its own the range follows the potential limits.
    if (any && adv.U8(TA::oEweRangeSet) == 0 &&
        (adv.U8(base + lEweMinOn) != 0 || adv.U8(base + lEweMaxOn) != 0)) {
        // Only the limited side is replaced; the other keeps the value ReadEweCtrlRangeText gave
        // it, so that reader has to run first. With a centre of 0 V and the single limit Ewe min =
        // -1 V the range becomes -1 V to 10 V.
        adv.SetU8(TA::oEweRangeSet, 1);
        if (adv.U8(base + lEweMinOn) != 0) adv.SetF32(TA::oEweMin, adv.F32(base + lEweMin));
        if (adv.U8(base + lEweMaxOn) != 0) adv.SetF32(TA::oEweMax, adv.F32(base + lEweMax));
    }
    return true;
}

// The trigger lines are read over: the settings keep no trigger.
bool ReadTriggerEdges(TReader& r, const char* startLabel, const char* stopLabel) {
    std::string text;
    // Both edge lines are optional, the start before the stop.
    for (const char* label : {startLabel, stopLabel})
        if (ParseLabelValue(r.Line(), label, "", text)) {
            foundation::StrToEdge(text);
            if (!r.Next()) return false;
        }
    // The duration closes the group and is required: without it the whole read fails, although
    // nothing of the trigger is kept.
    if (!ParseLabelValue(r.Line(), "\t\tfor ", "", text)) return false;
    return r.Next();
}

// Accepts no trigger line at all, the unselected form, or the heading followed by the input group,
// the output group, both in that order, or neither.
bool ReadTriggersText(TReader& r) {
    if (r.Line() == "Triggers : unselected") return r.Next();
    if (r.Line() != "Triggers :") return true;
    if (!r.Next()) return false;
    if (r.Line() == "\tTTL in : wait for a trigger to") {
        if (!r.Next() || !ReadTriggerEdges(r, "\t\tstart experiment with ", "\t\tstop experiment with "))
            return false;
    }
    if (r.Line() != "\tTTL out : send a trigger at") return true;
    return r.Next() && ReadTriggerEdges(r, "\t\texperiment start with ", "\t\texperiment stop with ");
}

// Three results: without a line the compensation is not present, the unselected form makes it
// present, and a resistance makes it present and selected.
bool ReadIRCompensationText(TReader& r, TIRCompensation& ir) {
    for (size_t i = TIRCompensation::oResistance; i < TIRCompensation::kSize; ++i)
        ir.SetU8(i, 0);
    if (r.Line() == "IR compensation : unselected") {
        ir.SetU8(TIRCompensation::oPresent, 1);
        return r.Next();
    }
    TTypedValue v;
    const int m = r.Value("IR compensation : ", " ohms", ptype::Single, v);
    if (m < 0) return false;
    if (m == 0) {
        ir.SetU8(TIRCompensation::oPresent, 0);
        return true;
    }
    ir.SetU8(TIRCompensation::oPresent, 1);
    ir.SetU8(TIRCompensation::oSelected, 1);
    // A negative resistance is stored as 0, so "IR compensation : -2 ohms" reads as a selected
    // compensation of 0 ohms.
    ir.SetF32(TIRCompensation::oResistance, v.Real < 0 ? 0.0f : F(v));
    return r.Next();
}

// When the line differs both fields stay as they are, so the callers reset them first.
bool ReadExactFlag(TReader& r, const char* text, size_t setOffset, size_t valueOffset, uint8_t value,
                   TAdvancedParams& adv) {
    if (r.Line() != text) return true;
    adv.SetU8(valueOffset, value);
    adv.SetU8(setOffset, 1);
    return r.Next();
}

// oGround is 0 for a grounded channel and also when there is no line; oGroundSet tells the two
// apart.
bool ReadChannelGroundingText(TReader& r, TAdvancedParams& adv) {
    adv.SetU8(TA::oGroundSet, 0);
    adv.SetU8(TA::oGround, 0);
    return ReadExactFlag(r, "Channel : Floating", TA::oGroundSet, TA::oGround, 1, adv) &&
           ReadExactFlag(r, "Channel : Grounded", TA::oGroundSet, TA::oGround, 0, adv);
}

bool ReadUlcOptionText(TReader& r, TAdvancedParams& adv) {
    adv.SetU8(TA::oUlcSet, 0);
    adv.SetU8(TA::oUlcHighSpeed, 0);
    return ReadExactFlag(r, "Ultra Low Current Option High speed scan", TA::oUlcSet, TA::oUlcHighSpeed, 1,
                         adv);
}

// ---- Cell characteristics --------------------------------------------------------------------------

uint8_t AmplifierCode(const std::string& text) {
    // The names are looked up per model, and the model is not passed here, so models 0 to 31 are
    // tried with codes 0 to 26, by long and short name: up to 32 x 27 = 864 pairs. The first hit
    // wins. An unknown name gives 0.
    for (int m = 0; m < kKnownModelLimit; ++m)
        for (int a = 0; a <= kMaxAmplifierCode; ++a)
            if (text == instruments::GetAmplifierName(a, m) ||
                text == instruments::GetAmplifierShortName(a, m))
                return static_cast<uint8_t>(a);
    return 0;
}

// "Comments : " (or "Cell description : ") lines joined with CR LF.
EItem ReadCommentLines(TReader& r, const char* label, TCellCharacteristics& cell) {
    std::string text, joined;
    bool first = true;
    while (ParseLabelValue(r.Line(), label, "", text)) {
        joined += first ? text : "\r\n" + text;
        first = false;
        // Cut after each line, with the two characters of CR LF counted: lines of 200 and 100
        // characters make 302 and keep 255. Lines past the cut are still read, so that the next
        // item does not meet them.
        if (joined.size() > kCommentsCapacity) joined.resize(kCommentsCapacity);
        if (!r.Next()) return itFailed;
    }
    if (first) return itAbsent;
    // Both labels the caller uses fill this one field, so a block under the later label replaces
    // the earlier text.
    cell.SetStr(TC::oComments, kCommentsCapacity, joined);
    return itTaken;
}

EItem ReadSurfaceArea(TReader& r, TCellCharacteristics& cell) {
    TTypedValue v, unit;
    // The separator is a blank and the last one counts, so the unit is the last word of the line.
    const int m = r.Two("Electrode surface area : ", " ", "", ptype::Single, kTextValueType, v, unit);
    if (m < 0) return itFailed;
    if (m == 0) return itAbsent;
    cell.SetF32(TC::oSurface, F(v));
    bool known = false; // an unknown unit is read as cm²
    cell.SetU8(TC::oSurfaceUnit, foundation::AreaUnitIndex(unit.Text, known));
    return Taken(r);
}

// A number item of the battery block: the value goes to `off` (a single), the battery flag is set.
EItem ReadBatteryValue(TReader& r, const char* label, const char* suffix, size_t off,
                       TCellCharacteristics& cell) {
    TTypedValue v;
    const int m = r.Value(label, suffix, ptype::Single, v);
    // A single battery item is enough to mark the battery block as used.
    if (m > 0) {
        cell.SetF32(off, F(v));
        cell.SetU8(TC::oBatteryFlag, 1);
    }
    return FromMatch(r, m);
}

// The same with the label followed by any ending: the first word after it is the value.
EItem ReadBatteryValueAnyEnding(TReader& r, const char* label, const char* suffix, size_t off,
                                TCellCharacteristics& cell) {
    // The exact form is tried first. A line such as "Atomic weight of intercalated ion : 6.94
    // g/mol (Li)", which does not end with " g/mol", then still yields 6.94: the text is cut at
    // its first blank, or used whole when it has none.
    const EItem exact = ReadBatteryValue(r, label, suffix, off, cell);
    if (exact != itAbsent) return exact;
    std::string text;
    if (!ParseLabelValue(r.Line(), label, "", text)) return itAbsent;
    TTypedValue v;
    if (!r.Convert(text.substr(0, text.find(' ')), ptype::Single, v)) return itFailed;
    cell.SetF32(off, F(v));
    cell.SetU8(TC::oBatteryFlag, 1);
    return Taken(r);
}

// Items are optional and tried in the order the text holds them. With `reset` false, as for a
// change entry, a field whose line is missing keeps what `cell` came in with, so the caller has to
// pass the previous state. `amplifierLine` reports that the amplifier line was there, whether or
// not its name was recognised.
bool ReadCellCharacteristicsText(TReader& r, bool reset, TCellCharacteristics& cell, bool& amplifierLine) {
    if (reset) datafiles::InitCellCharacteristics(cell);
    amplifierLine = false;
    std::vector<EItem> items;
    auto text = [&](const char* label, size_t off, size_t capacity) {
        std::string value;
        if (!ParseLabelValue(r.Line(), label, "", value)) return itAbsent;
        cell.SetStr(off, capacity, value);
        return Taken(r);
    };
    auto battery = [&](const char* label, const char* suffix, size_t off) {
        return ReadBatteryValue(r, label, suffix, off, cell);
    };
    auto ok = [](EItem item) { return item != itFailed; };
    TTypedValue v, unit;
    // The chain stops at the first failure. An absent item is no failure and leaves the line for
    // the next test.
    if (!ok(text("Electrode material : ", TC::oMaterial, kCellTextCapacity)) ||
        !ok(text("Initial state : ", TC::oInitialState, kCellTextCapacity)) ||
        !ok(text("Electrolyte : ", TC::oElectrolyte, kCellTextCapacity)) ||
        !ok(ReadCommentLines(r, "Comments : ", cell)))
        return false;
    EItem surface = ReadSurfaceArea(r, cell);
    if (!ok(surface)) return false;
    if (surface == itAbsent) {
        // A second form of the area line, tried when the first is absent. Its unit is fixed, cm
        // and the Windows-1252 byte B2 for the superscript two, and is stored as unit index 2. The
        // label has to keep this spelling to match.
        const int m = r.Value("Eletrode surface area : ", " cm\xB2", ptype::Single, v);
        if (m > 0) {
            cell.SetF32(TC::oSurface, F(v));
            cell.SetU8(TC::oSurfaceUnit, 2);
        }
        if (!ok(FromMatch(r, m))) return false;
    }
    if (!ok(ReadCommentLines(r, "Cell description : ", cell)) ||
        !ok(battery("Mass of active material : ", " mg", TC::oMassActive)) ||
        !ok(battery(" at x = ", "", TC::oXStart)) ||
        !ok(ReadBatteryValueAnyEnding(r, "Molecular weight of active material (at x = 0) : ", " g/mol",
                                      TC::oMolWeight, cell)) ||
        !ok(ReadBatteryValueAnyEnding(r, "Atomic weight of intercalated ion : ", " g/mol", TC::oAtomicWeight,
                                      cell)) ||
        !ok(battery("Acquisition started at : xo = ", "", TC::oX0)))
        return false;
    int m = r.Value("Number of e- transfered per intercalated ion : ", "", ptype::SmallInt, v);
    if (m > 0) {
        cell.SetI16(TC::oElectrons, static_cast<int16_t>(v.Int));
        cell.SetU8(TC::oBatteryFlag, 1);
    }
    if (!ok(FromMatch(r, m))) return false;
    // The charge itself is not stored; CalcChargePerX obtains it from the cell. The line still has
    // to convert, and it marks the battery block as used.
    m = r.Value("for DX = 1, DQ = ", " mA.h", ptype::Double, v);
    if (m > 0) cell.SetU8(TC::oBatteryFlag, 1);
    if (!ok(FromMatch(r, m))) return false;
    m = r.Two("Battery capacity : ", " ", "", ptype::Single, kTextValueType, v, unit);
    if (m > 0) {
        bool known = false;
        const uint8_t index = foundation::ChargeUnitIndex(unit.Text, known);
        cell.SetU8(TC::oCapacityUnit, index);
        // Through the exact factor the unit stands for: a capacity written in uA.h or in C keeps its mA.h.
        cell.SetF32(TC::oCapacity,
                    static_cast<float>(
                        v.Real / foundation::DecimalUnitFactor(foundation::MilliAmpHourToChargeUnit(index))));
        cell.SetU8(TC::oBatteryFlag, 1);
    }
    if (!ok(FromMatch(r, m))) return false;
    std::string name;
    if (ParseLabelValue(r.Line(), "Current amplifier : ", "", name)) {
        amplifierLine = true;
        // A name that is not recognised is stored as 0, but the line still counts, so the
        // amplifier is then regarded as known.
        cell.SetU8(TC::oAmplifier, AmplifierCode(name));
        if (!r.Next()) return false;
    }
    if (ParseLabelValue(r.Line(), "Cable : ", "", name)) {
        cell.SetU8(TC::oCable, static_cast<uint8_t>(instruments::GetCableTypeCode(name)));
        if (!r.Next()) return false;
    }
    TTypedValue refName;
    m = r.Two("Reference electrode : ", " (", " V)", kTextValueType, ptype::Single, refName, v);
    if (m > 0) {
        cell.SetStr(TC::oRefName, kRefNameCapacity, refName.Text);
        cell.SetF32(TC::oRefPotential, F(v));
    }
    // The area line may also stand here, behind the reference electrode; when both places hold
    // one, this later value stays.
    if (!ok(FromMatch(r, m)) || !ok(ReadSurfaceArea(r, cell))) return false;
    m = r.Two("Characteristic mass : ", " ", "", ptype::Single, kTextValueType, v, unit);
    if (m > 0) {
        cell.SetF32(TC::oCharMass, F(v));
        bool known = false; // an unknown unit is read as g
        cell.SetU8(TC::oMassUnit, foundation::MassUnitIndex(unit.Text, known));
    }
    if (!ok(FromMatch(r, m))) return false;
    // Neither value has a flag of its own, so a missing line just leaves what the cell already
    // holds.
    for (const auto& [label, suffix, off] : {std::tuple{"Equivalent Weight : ", " g/eq.", TC::oEqWeight},
                                             std::tuple{"Density : ", " g/cm3", TC::oDensity}}) {
        m = r.Value(label, suffix, ptype::Single, v);
        if (m > 0) cell.SetF32(off, F(v));
        if (!ok(FromMatch(r, m))) return false;
    }
    return true;
}

// ---- Recording options and averaging ---------------------------------------------------------------

bool Begins(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 tests the start alone, so a long line is not scanned for
    // the prefix.
    return text.rfind(prefix, 0) == 0;
}

// A flag line: `matches` tells the line; the flag is 1 and the line taken, else 0.
template <class TMatch> bool FlagLine(TReader& r, TRecordOptions& rec, size_t off, TMatch matches) {
    rec.SetU8(off, 0);
    if (!matches(r.Line())) return true;
    rec.SetU8(off, 1);
    return r.Next();
}

// Runs after the lines have been read and overrides them for the techniques named here; the others
// keep what the text said. Except for CPW the amplifier decides: with code 6 Ece is recorded,
// otherwise not. For GCPL2 and GCPL3 exactly one of recorded Ece and calculated Ewe-Ece ends up
// set.
void SetRecordFlagsForTechnique(int expCode, uint8_t amplifier, TRecordOptions& rec) {
    using R = TRecordOptions;
    const bool high = amplifier == kHighCurrentAmplifier;
    switch (expCode) {
    case catalogue::expcode::MUIC:
    case catalogue::expcode::OldZRA:
        rec.SetU8(R::oRecEce, high ? 1 : 0);
        break;
    case catalogue::expcode::GCPL2:
    case catalogue::expcode::GCPL3:
        rec.SetU8(R::oRecEce, high ? 1 : 0);
        rec.SetU8(R::oCalcEweEce, high ? 0 : 1);
        break;
    case catalogue::expcode::CPW:
        rec.SetU8(R::oRecPower, 1);
        break;
    default:
        break;
    }
}

bool ReadRecordOptionsText(TReader& r, int expCode, uint8_t amplifier, TRecordOptions& rec) {
    using R = TRecordOptions;
    auto anyCase = [](const char* text) {
        return [text](const std::string& line) { return foundation::SameText(line, text); };
    };
    // Both wordings set the same flag, whatever follows them on the line.
    if (!FlagLine(r, rec, R::oRecEce, [](const std::string& line) {
            return Begins(line, "Record Ece") || Begins(line, "Record Uaux");
        }))
        return false;
    const size_t inputs[] = {R::oRecAin1, R::oRecAin2, R::oRecAin3};
    for (int i = 1; i <= 3; ++i) {
        const size_t flag = inputs[i - 1], resolution = kResolutionOffsets[i - 1];
        rec.SetF32(resolution, kDefaultResolution);
        rec.SetU8(flag, 0);
        const std::string n = std::to_string(i);
        TTypedValue v;
        const int m = r.Value("Record auxiliary input " + n + " with resolution : ", " mV", ptype::Single, v);
        if (m < 0) return false;
        if (m > 0) rec.SetF32(resolution, F(v));
        // Three wordings select an input. The two without a resolution are compared whole, so they
        // do not take a line that goes on with one; for them the default resolution set above
        // stays.
        if (m > 0 || r.Line() == "Record Analogic IN " + n || r.Line() == "Record auxiliary input " + n) {
            rec.SetU8(flag, 1);
            if (!r.Next()) return false;
        }
    }
    if (!FlagLine(r, rec, R::oCalcEweEce,
                  [](const std::string& line) { return Begins(line, "Calculate Ewe-Ece"); }))
        return false;
    // Nothing is stored for this line; it is passed so that the next item can be matched.
    if (foundation::SameText(r.Line(), "Use only analog switch during experiment") && !r.Next()) return false;
    if (!FlagLine(r, rec, R::oRecPower, anyCase("Record Power"))) return false;
    const std::pair<size_t, const char*> ranges[] = {{R::oEceMin, "Ece range : min = "},
                                                     {R::oAin1Min, "Analogic IN 1 range : min = "},
                                                     {R::oAin2Min, "Analogic IN 2 range : min = "}};
    // The maximum sits in the single right behind the minimum, at + 4. An absent range reads as 0
    // to 0.
    for (const auto& [at, label] : ranges) {
        rec.SetF32(at, 0);
        rec.SetF32(at + 4, 0);
        TTypedValue a, b;
        const int m = r.Two(label, " V, max = ", " V", ptype::Single, ptype::Single, a, b);
        if (m > 0) {
            rec.SetF32(at, F(a));
            rec.SetF32(at + 4, F(b));
        }
        if (FromMatch(r, m) == itFailed) return false;
    }
    const std::pair<size_t, const char*> more[] = {{R::oRecExtCtrl, "Record External Control"},
                                                   {R::oRecCharge, "Record Charge"},
                                                   {R::oRecControl, "Record Control"},
                                                   {R::oRecIRange, "Record IRange"}};
    for (const auto& [off, text] : more)
        if (!FlagLine(r, rec, off, anyCase(text))) return false;
    SetRecordFlagsForTechnique(expCode, amplifier, rec);
    return true;
}

bool ReadAveragingText(TReader& r, TInstrumentBlock& run) {
    using I = TInstrumentBlock;
    TTypedValue n;
    int m = r.Value("Average I every ", " points", ptype::Byte, n);
    bool current = m > 0;
    if (m == 0) m = r.Value("Average data every ", " points", ptype::Byte, n);
    if (m < 0) return false;
    run.SetU8(I::oAverageI, current ? 1 : 0);
    run.SetU8(I::oAverageCount, m > 0 ? static_cast<uint8_t>(n.Int) : 0);
    run.SetU8(I::oAverageAll, m > 0 ? 1 : 0);
    // The lines that say there is no average only need passing, as the three fields are already 0
    // by then.
    if (m > 0 || Begins(r.Line(), "No I average") || Begins(r.Line(), "No data average"))
        if (!r.Next()) return false;
    // Both loop lines are taken; the one for all loops gives 0, as does the absence of either.
    run.SetU8(I::oFilePerLoop, 0);
    if (r.Line() == "Create one data file per loop") {
        run.SetU8(I::oFilePerLoop, 1);
        if (!r.Next()) return false;
    } else if (r.Line() == "Create one data file for all loops") {
        if (!r.Next()) return false;
    }
    // The bytes behind oFilePerLoop are zeroed, not read. Whatever else belongs in this block has
    // to be set after this call, as ReadSettingsTextAs does with the model code.
    for (size_t i = I::oFilePerLoop + 1; i < I::kSize; ++i)
        run.SetU8(i, 0);
    return true;
}

// ---- External device and custom units --------------------------------------------------------------

// The thermostat or rotating electrode of older descriptions.
struct TAccessorySetting {
    // 0 means no accessory: BuildAuxInputConfig then leaves the kind at None and the rest cleared.
    uint8_t Code = 0;
    float Maximum = 0, Minimum = 0, Measure1 = 0, Measure2 = 0, Offset = 0;
    uint8_t Kind = 0; // 0 thermostat, 1 rotating electrode
};

// Turns an accessory of the older form into the record that the newer block fills as well, so
// later code sees one layout. It begins by clearing `cfg`, so it has to run before the newer block
// is read.
void BuildAuxInputConfig(const TAccessorySetting& a, TExtDevConfig& cfg) {
    using E = TExtDevConfig;
    datafiles::ClearExtDevConfig(cfg);
    cfg.SetU8(E::oKind, a.Kind);
    cfg.SetU8(E::oDevice, a.Code);
    if (a.Code == 0) {
        cfg.SetU8(E::oKind, instruments::extkind::None);
        return;
    }
    cfg.SetU8(E::oOutUsed, 1);
    cfg.SetF32(E::oQtyMin, a.Minimum);
    cfg.SetF32(E::oQtyMax, a.Maximum);
    if (a.Kind == instruments::extkind::RotatingElectrode) {
        constexpr uint8_t kTenVoltController = 3;
        cfg.SetStr(E::oOutTitle, E::kTitleCapacity, "speed/rpm");
        cfg.SetU8(E::oOutMode, 0);
        cfg.SetF32(E::oOutMin, 0);
        // The speed range is spread over 0 to 10 V for controller code 3 and over 0 to 5 V for the
        // others.
        cfg.SetF32(E::oOutMax, a.Code == kTenVoltController ? 10.0f : 5.0f);
        return;
    }
    // Two literals, because a hex escape takes all the hex digits that follow it: with the C in
    // the same literal the escape would read as B0C and not as the degree sign and a letter.
    const std::string title = "T/\xB0"
                              "C";
    cfg.SetStr(E::oOutTitle, E::kTitleCapacity, title);
    // Mode 1 is a current output, here 4 to 20 mA for the minimum to the maximum temperature. The
    // measured temperature comes back as a voltage on analog input 3.
    cfg.SetU8(E::oOutMode, 1);
    cfg.SetF32(E::oOutMin, 4);
    cfg.SetF32(E::oOutMax, 20);
    cfg.SetU8(E::oAin3, 1);
    cfg.SetStr(E::oAin3 + E::oAinTitle, E::kTitleCapacity, title);
    cfg.SetF32(E::oAin3 + E::oAinVoltMin, kThermostatVoltMin);
    cfg.SetF32(E::oAin3 + E::oAinVoltMax, kThermostatVoltMax);
    cfg.SetF32(E::oAin3 + E::oAinQtyMin, a.Measure1);
    cfg.SetF32(E::oAin3 + E::oAinQtyMax, a.Measure2);
}

// A required "label value suffix" line into a single.
bool RequiredValue(TReader& r, const std::string& label, const std::string& suffix, float& value) {
    TTypedValue v;
    // A missing line (0) and a value that does not convert (-1) both fail: inside an announced
    // block the line is required.
    if (r.Value(label, suffix, ptype::Single, v) <= 0) return false;
    value = F(v);
    return r.Next();
}

bool RequiredText(TReader& r, const std::string& label, std::string& text) {
    return ParseLabelValue(r.Line(), label, "", text) && r.Next();
}

// "label a at b unit" into two singles.
bool RequiredValueAt(TReader& r, const std::string& label, const std::string& unit, float& a, float& b) {
    // With the unit V, "max : 100 at 5 V" gives `a` = 100, the quantity, and `b` = 5, the voltage
    // that stands for it.
    TTypedValue va, vb;
    if (r.Two(label, " at ", " " + unit, ptype::Single, ptype::Single, va, vb) <= 0) return false;
    a = F(va);
    b = F(vb);
    return r.Next();
}

std::string MeasureSuffix(float volts) {
    // Has to reproduce the written text to the character, with three decimals: 1.81 becomes "1.810
    // V" behind the degree text.
    return " \xB0"
           "C at " +
           foundation::FormatFixed(volts, 3) + " V";
}

// Without either heading the accessory stays at code 0 and the line is left for the next reader.
// Behind a heading all its lines are required, in this order.
bool ReadAccessoryText(TReader& r, TAccessorySetting& a) {
    std::string name;
    const std::string degrees = " \xB0"
                                "C";
    if (r.Line() == "Temperature configuration :") {
        a.Kind = instruments::extkind::Thermostat;
        if (!r.Next() || !RequiredText(r, "   thermostat : ", name)) return false;
        a.Code = instruments::GetThermostatCode(name);
        return RequiredValue(r, "   control : T. min = ", degrees, a.Minimum) &&
               RequiredValue(r, "             T. max = ", degrees, a.Maximum) &&
               RequiredValue(r, "   measure : T = ", MeasureSuffix(kThermostatVoltMin), a.Measure1) &&
               RequiredValue(r, "             T = ", MeasureSuffix(kThermostatVoltMax), a.Measure2) &&
               RequiredValue(r, "             T. Offset = ", degrees, a.Offset);
    }
    if (r.Line() == "Rotating electrode configuration :") {
        a.Kind = instruments::extkind::RotatingElectrode;
        if (!r.Next() || !RequiredText(r, "   speed control unit : ", name)) return false;
        a.Code = instruments::GetRotatingElectrodeCode(name);
        return RequiredValue(r, "   control : speed min = ", " rpm", a.Minimum) &&
               RequiredValue(r, "             speed max = ", " rpm", a.Maximum);
    }
    return true;
}

// `cfg` must already hold the device kind, because a current monitor has its own layout: its unit
// line holds a number and a unit, and its limits are voltages alone. The other kinds give, for
// each end, a quantity and the output that stands for it.
bool ReadAnalogOutText(TReader& r, TExtDevConfig& cfg) {
    using E = TExtDevConfig;
    cfg.SetU8(E::oOutUsed, 1);
    std::string mode, unitText;
    if (!r.Next() || !RequiredText(r, "      mode : ", mode)) return false;
    const bool current = foundation::StrToAnalogOutMode(mode) == 1;
    cfg.SetU8(E::oOutMode, current ? 1 : 0);
    float a = 0, b = 0;
    if (cfg.Kind() == instruments::extkind::CurrentMonitor) {
        TTypedValue v, unit;
        if (r.Two("      unit : ", " ", "", ptype::Single, kTextValueType, v, unit) <= 0 || !r.Next())
            return false;
        // For a current monitor the quantity fields serve another purpose: oQtyMax takes the
        // number of the unit line and oQtyMin the index of its unit.
        cfg.SetF32(E::oQtyMax, F(v));
        bool known = false;
        cfg.SetF32(E::oQtyMin, foundation::AnalogOutUnitIndex(unit.Text, known));
        cfg.SetStr(E::oOutTitle, E::kTitleCapacity, "I/mA");
        if (!RequiredValue(r, "      max : ", " V", a)) return false;
        cfg.SetF32(E::oOutMax, a);
        if (!RequiredValue(r, "      min : ", " V", a)) return false;
        cfg.SetF32(E::oOutMin, a);
        return true;
    }
    if (!RequiredText(r, "      unit : ", unitText)) return false;
    cfg.SetStr(E::oOutTitle, E::kTitleCapacity, unitText);
    const std::string unit = current ? "mA" : "V";
    if (!RequiredValueAt(r, "      max : ", unit, a, b)) return false;
    cfg.SetF32(E::oQtyMax, a);
    cfg.SetF32(E::oOutMax, b);
    if (!RequiredValueAt(r, "      min : ", unit, a, b)) return false;
    cfg.SetF32(E::oQtyMin, a);
    cfg.SetF32(E::oOutMin, b);
    return true;
}

bool ReadExtDevConfigText(TReader& r, TExtDevConfig& cfg) {
    using E = TExtDevConfig;
    TAccessorySetting accessory;
    if (!ReadAccessoryText(r, accessory)) return false;
    // Runs without an accessory too, as its code 0 then clears `cfg`. The newer block below writes
    // over the result.
    BuildAuxInputConfig(accessory, cfg);
    if (r.Line() == "External device configuration :") {
        std::string name;
        if (!r.Next() || !RequiredText(r, "   device type : ", name)) return false;
        const uint8_t kind = instruments::GetExtDeviceKindCode(name);
        cfg.SetU8(E::oKind, kind);
        if (!RequiredText(r, "   device name : ", name)) return false;
        // Device names are looked up within their kind, so the type line has to be read first.
        cfg.SetU8(E::oDevice, instruments::GetAccessoryCode(kind, name));
        if (r.Line() == "   Analog OUT : " && !ReadAnalogOutText(r, cfg)) return false;
        for (int i = 1; i <= 3; ++i) {
            // A missing input is passed over, so input 3 may stand alone; those present have to be
            // in ascending order.
            if (r.Line() != "   Analog IN " + std::to_string(i) + " : ") continue;
            const size_t entry = E::oAin1 + static_cast<size_t>(i - 1) * E::kAinSize;
            cfg.SetU8(entry, 1);
            std::string title;
            float a = 0, b = 0;
            if (!r.Next() || !RequiredText(r, "      unit : ", title)) return false;
            cfg.SetStr(entry + E::oAinTitle, E::kTitleCapacity, title);
            if (!RequiredValueAt(r, "      max : ", "V", a, b)) return false;
            cfg.SetF32(entry + E::oAinQtyMax, a);
            cfg.SetF32(entry + E::oAinVoltMax, b);
            if (!RequiredValueAt(r, "      min : ", "V", a, b)) return false;
            cfg.SetF32(entry + E::oAinQtyMin, a);
            cfg.SetF32(entry + E::oAinVoltMin, b);
        }
    }
    // Reached only when the whole configuration was read, so a failed one registers no units.
    // ReadSettingsText may read the same file again for another technique, so the same units can
    // be registered more than once.
    datafiles::RegisterExtDevUnits(cfg);
    return true;
}

// No heading gives an empty list and success. The count's label has no blank at its end; the blank
// before the number is trimmed by the conversion. The titles have to be numbered from 1 without
// gaps, and there must be as many as the count says.
bool ReadCustomUnits(TReader& r, datafiles::TTextIDstrDynArray& units) {
    units.clear();
    if (r.Line() != "Custom units :") return true;
    TTypedValue n;
    if (!r.Next() || r.Value("   number :", "", ptype::SmallInt, n) <= 0 || !r.Next()) return false;
    for (int64_t k = 1; k <= n.Int; ++k) {
        std::string title;
        if (!RequiredText(r, "   custom unit " + std::to_string(k) + " : ", title)) return false;
        units.push_back(title.substr(0, kCustomUnitCapacity));
    }
    // Done after the whole list was read: a list that breaks off registers none, although `units`
    // then holds the titles read so far.
    for (const auto& title : units)
        foundation::AddCustomUnit(title);
    return true;
}

// ---- Run information ------------------------------------------------------------------------------

bool ReadRunChannel(TReader& r, datafiles::TLogRecord& chan) {
    using RC = TRunChannelInfo;
    TTypedValue channel, serial;
    // The form with a serial number is tried first; the plain one would take "3 (SN 120)" for the
    // channel and fail to convert it. Without a serial number -1 is stored.
    int m = r.Two("Run on channel : ", " (SN ", ")", ptype::Byte, ptype::Integer, channel, serial);
    if (m == 0) {
        m = r.Value("Run on channel : ", "", ptype::Byte, channel);
        serial.Int = -1;
    }
    if (m <= 0) return false;
    chan.SetU8(RC::oChannel, static_cast<uint8_t>(channel.Int));
    chan.SetI32(RC::oSerial, static_cast<int32_t>(serial.Int));
    for (int c = 0; c < kChannelCount; ++c)
        chan.SetU8(RC::oGroupFlags + static_cast<size_t>(c), 0);
    // The run's own channel belongs to its group: channel 3 sets the flag at index 2. A number
    // outside 1 to 16 is stored above but sets no flag.
    if (channel.Int >= 1 && channel.Int <= kChannelCount)
        chan.SetU8(RC::oGroupFlags + static_cast<size_t>(channel.Int - 1), 1);
    chan.SetU8(RC::oGroupKind, 0);
    if (!r.Next()) return false;

    static const std::pair<const char*, uint8_t> kGroups[] = {{"Grouped with channel(s) : ", 0},
                                                              {"Grouped channel(s) : ", 0},
                                                              {"Synchronized with channel(s) : ", 1},
                                                              {"Synchronized channel(s) : ", 1},
                                                              {"Stack channel(s) : ", 2}};
    // At most one group line is taken, the first label that matches. Kind 0 is also what a run
    // without such a line keeps.
    for (const auto& [label, kind] : kGroups) {
        std::string list;
        if (!ParseLabelValue(r.Line(), label, "", list)) continue;
        chan.SetU8(RC::oGroupKind, kind);
        // "2, 5" sets the flags at index 1 and 4, on top of the run's own. The items go through
        // GetStrToType and not through Convert, so a bad one is neither logged nor noted as a
        // failing value.
        for (int item = 0; item < kChannelCount && !list.empty(); ++item) {
            std::string token;
            foundation::ExtractToken(list, token, ", ");
            TTypedValue c;
            // Items that are not channel numbers are passed over.
            if (GetStrToType(token, ptype::Integer, c) && c.Int >= 1 && c.Int <= kChannelCount)
                chan.SetU8(RC::oGroupFlags + static_cast<size_t>(c.Int - 1), 1);
        }
        if (!r.Next()) return false;
        break;
    }
    std::string user;
    if (!RequiredText(r, "User : ", user)) return false;
    // A name shorter than 31 characters gets a terminating zero; one that fills the field has
    // none.
    if (user.size() < RC::kUserNameCapacity) user.push_back('\0');
    chan.SetStr(RC::oUserName, RC::kUserNameCapacity, user);
    return true;
}

// Takes the start, the place, the instrument, its address, the configuration and the versions, in
// that order. The start, the lines about where the file was saved and the address are required;
// the rest may be missing.
bool ReadRunRecordText(TReader& r, datafiles::TRunInfoRecord& run, bool& modelKnown) {
    using RR = TRunRecord;
    run.Clear();
    TTypedValue v, w;
    if (r.Value("Acquisition started on : ", "", ptype::DoubleHMS, v) <= 0 || !r.Next()) return false;
    SetF64(run, RR::oStart, v.Real);
    std::string file, folder, host;
    if (!Begins(r.Line(), "Saved on :") || !r.Next() || !RequiredText(r, "\tFile : ", file) ||
        !RequiredText(r, "\tDirectory : ", folder) || !RequiredText(r, "\tHost : ", host))
        return false;
    // Joined as they stand, so the directory has to bring its final separator with it.
    run.SetStr(RR::oPath, kPathCapacity, folder + file);
    run.SetStr(RR::oHost, kHostCapacity, host);
    // The instrument.
    int model = 0;
    std::string name, serial;
    // Without a serial number the whole rest of the line is the name and `serial` stays empty.
    // Without a device line the name is empty too, which makes the model unknown below although
    // its code is then 0.
    if (ParseTwoLabelValues(r.Line(), "Device : ", " (SN ", ")", name, serial) ||
        ParseLabelValue(r.Line(), "Device : ", "", name)) {
        model = instruments::GetDeviceTypeCode(name);
        if (!r.Next()) return false;
    }
    run.SetU8(RR::oModel, static_cast<uint8_t>(model));
    run.SetStr(RR::oSerial, kSerialCapacity, serial);
    modelKnown = model < kKnownModelLimit && !name.empty();
    std::string address;
    if (!RequiredText(r, "Address : ", address) && !RequiredText(r, "XLQ : ", address)) return false;
    run.SetStr(RR::oAddress, kHostCapacity, address);
    int m = r.Two("Configuration : ", " channels / ", " ms", ptype::Byte, ptype::Byte, v, w);
    if (m == 0) m = r.Two("XLQ configuration : ", " channels / ", " ms", ptype::Byte, ptype::Byte, v, w);
    if (m < 0) return false;
    // A description without a configuration line gets 16 channels and a time base of 20 ms.
    run.SetU8(RR::oChannels, m > 0 ? static_cast<uint8_t>(v.Int) : kDefaultChannelCount);
    run.SetU8(RR::oTimeBase, m > 0 ? static_cast<uint8_t>(w.Int) : kDefaultTimeBase);
    if (m > 0 && !r.Next()) return false;
    // The versions.
    struct TVersion {
        size_t At;
        std::vector<std::pair<const char*, const char*>> Forms;
    };
    // A version may be missing, and its forms are tried in order. The form of "XLQ for windows v"
    // with a suffix has to precede the one without: the latter matches the same lines and would
    // take " (software)" into the version text.
    const TVersion versions[] = {
        {RR::oSoftware,
         {{"Ondrix for windows v", " (software)"},
          {"XLQ for windows v", " (software)"},
          {"XLQ for windows v", ""}}},
        {RR::oServer, {{"Internet server v", " (firmware)"}}},
        {RR::oInterpreter,
         {{"Command interpretor v", " (firmware)"}, {"Potentiostatic impedance v", " (firmware)"}}},
    };
    for (const auto& version : versions)
        for (const auto& [label, suffix] : version.Forms) {
            std::string text;
            if (!ParseLabelValue(r.Line(), label, suffix, text)) continue;
            run.SetStr(version.At, kVersionCapacity, text);
            if (!r.Next()) return false;
            // One form per version is enough; the next version is compared with the line that is
            // now current.
            break;
        }
    return true;
}

} // namespace

// Sets the one field that belongs to the type: Int, Real or Text. On false `value` keeps what it
// held. The failing line is not noted here; TReader::Convert does that.
bool GetStrToType(const std::string& text, int typeCode, TTypedValue& value) {
    namespace ptype = catalogue::ptype;
    auto integer = [&](int64_t low, int64_t high) {
        const std::string t = TrimBlanks(text);
        if (!foundation::IsIntegerText(t)) return false;
        // strtoll reports an overflow through errno and never clears it, so it is zeroed first.
        // The test of `end` refuses a text with anything left behind the number.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(t.c_str(), &end, 10);
        if (errno != 0 || end != t.c_str() + t.size() || v < low || v > high) return false;
        value.Int = v;
        return true;
    };
    // A single does not hold a number beyond its range: such a text does not convert.
    auto number = [&](bool single) {
        std::string t = TrimBlanks(text);
        // A comma is taken for a decimal point, so "1,5" and "1.5" both give 1.5, whichever
        // separator the program used when it wrote the text.
        for (char& c : t)
            if (c == ',') c = '.';
        double v = 0;
        if (!foundation::TryStrToFloat(t, '.', v)) return false;
        if (single && std::fabs(v) > std::numeric_limits<float>::max()) return false;
        value.Real = v;
        return true;
    };
    // "mm/dd/yyyy hh:nn:ss" by columns; a column that is not a number counts as 0.
    auto dateTime = [&]() {
        auto column = [&](size_t from, size_t length) {
            // A text that ends before the column gives 0, so a date without a time means midnight.
            if (from + length > text.size()) return 0;
            const std::string part = text.substr(from, length);
            return foundation::IsIntegerText(part) ? std::atoi(part.c_str()) : 0;
        };
        const int month = column(0, 2), day = column(3, 2), year = column(6, 4);
        const int hour = column(11, 2), minute = column(14, 2), second = column(17, 2);
        double date = 0, time = 0;
        if (!foundation::TryEncodeDateTime(year, month, day, 0, 0, 0, 0, date)) return false;
        // Day 0 of a TDateTime is 30 December 1899, so encoding the time on that day yields the
        // bare fraction: 06:00:00 gives 0.25, which is then added to the day number.
        if (!foundation::TryEncodeDateTime(1899, 12, 30, hour, minute, second, 0, time)) return false;
        value.Real = date + time;
        return true;
    };
    switch (typeCode) {
    case ptype::Byte:
    case ptype::Selection:
    case ptype::ModeByte:
    case ptype::CheckBox:
        // A number of 32 bits is accepted and its low byte kept: -1 becomes 255 and 300 becomes
        // 44.
        if (!integer(INT32_MIN, INT32_MAX)) return false;
        value.Int = value.Int & 0xFF;
        return true;
    case ptype::Word:
    case ptype::SmallInt:
        // The range covers the signed and the unsigned reading, -32768 to 65535; narrowing to the
        // field is left to the caller.
        return integer(INT16_MIN, UINT16_MAX);
    case ptype::Integer:
    case ptype::Cardinal:
        return integer(INT32_MIN, UINT32_MAX);
    case ptype::Single:
    case ptype::ControlSingle:
    case ptype::FixedSingle:
        return number(true);
    case ptype::Double:
        return number(false);
    case ptype::DoubleHMS:
    case ptype::SingleHMS:
        return dateTime();
    case ptype::SingleDate:
        // A date or a time on its own never counts as a failed conversion; the result of the Safe
        // function is taken as it comes.
        value.Real = foundation::SafeStrToDate(text);
        return true;
    case ptype::SingleTime:
        value.Real = foundation::SafeStrToTime(text);
        return true;
    case kTextValueType:
        value.Text = text;
        return true;
    default:
        // A type that is not listed is shown to the user and then counts as a value that does not
        // convert.
        foundation::MyMessageBox("GetStrToType() : unknown VarType value (= " + std::to_string(typeCode) +
                                     ") !",
                                 foundation::kProductCaption, platform::MB_ICONWARNING);
        return false;
    }
}

// Gathers what the parameter reader is told about the instrument. It is meaningful once the run
// record and the cell have been read and AmpKnown has been decided.
TRunInstrument TSettingsText::Instrument() const {
    TRunInstrument instrument;
    instrument.ModelCode = ModelCode();
    instrument.ModelKnown = ModelKnown;
    instrument.AmpCode = CellChar.U8(TC::oAmplifier);
    instrument.AmpKnown = AmpKnown;
    instrument.CableCode = CellChar.U8(TC::oCable);
    return instrument;
}

// The log's view of the settings: it includes the run channel and the run record but leaves out
// the external device and the custom units.
datafiles::TLogHead TSettingsText::LogHead() const {
    datafiles::TLogHead head;
    head.ExpCode = ExpCode;
    head.LogRecord = RunChannel;
    head.AdvParams = AdvParams;
    head.IRComp = IRComp;
    head.RunInfo = RunRecord;
    head.CellChar = CellChar;
    head.RecordOptions = RecordOptions;
    head.Instrument = RunOptions;
    head.Params = Params;
    return head;
}

// The data file's view, the reverse of LogHead: with the external device and the custom units,
// without the run channel and the run record.
datafiles::TFileSettings TSettingsText::FileSettings() const {
    datafiles::TFileSettings s;
    s.ExpCode = ExpCode;
    s.CellChar = CellChar;
    s.RecordOptions = RecordOptions;
    s.Instrument = RunOptions;
    s.Params = Params;
    s.AdvParams = AdvParams;
    s.IRComp = IRComp;
    s.ExtDevice = ExtDevice;
    s.CustomUnits = CustomUnits;
    return s;
}

namespace {

// The techniques after `expCode` that carry its long name (an own technique and the older one it
// succeeds), in code order.
std::vector<int16_t> LaterCodesOfTheSameName(int expCode) {
    // If codes 20 and 130 had one name, 20 would give a list holding 130, and 130 an empty one. A
    // code outside the table or without a name has no successors.
    std::vector<int16_t> codes;
    const auto& names = catalogue::TechniqueTables().OrgrmString;
    if (expCode < 1 || expCode > catalogue::kMaxExpCode || names[expCode].empty()) return codes;
    for (int code = expCode + 1; code <= catalogue::kMaxExpCode; ++code)
        if (names[code] == names[expCode]) codes.push_back(static_cast<int16_t>(code));
    return codes;
}

// One reading of the description, with the technique the header names or, for `alternative` n > 0, the
// n-th later technique of the same long name; `alternatives` gets how many there are.
bool ReadSettingsTextAs(TTextLineSource& source, const std::string& fileName, const std::string& header1,
                        const std::string& header2, bool skipLine, TSettingsText& s, size_t alternative,
                        size_t& alternatives) {
    // Stays 0 until the technique is known, so that a header that fails ends the loop in
    // ReadSettingsText after one reading.
    alternatives = 0;
    datafiles::ClearParamRecord(s.Params);
    s.ModelKnown = s.AmpKnown = false;
    s.BadValueLine.clear();
    // The file is opened and read from its first line at each reading. Any result but shOk,
    // shSettingsFile included, is a failure here.
    if (CheckSettingsHeader(source, fileName, header1, header2, skipLine, true, s.ExpCode) != shOk)
        return false;
    const std::vector<int16_t> later = LaterCodesOfTheSameName(s.ExpCode);
    alternatives = later.size();
    if (alternative > 0) {
        if (alternative > later.size()) return false;
        s.ExpCode = later[alternative - 1];
    }
    TReader r{source, false};
    // Copies the source's failing line to `s` on each way out from here on, the early returns
    // included. Being done in the destructor, it also sees a line noted during the last call of
    // the function.
    struct TBadLine {
        const TTextLineSource& Source;
        std::string& Out;
        ~TBadLine() { Out = Source.BadValueLine; }
    } badLine{source, s.BadValueLine};
    if (!ReadRunChannel(r, s.RunChannel)) return false;
    // The blocks follow the order of the text, and some build on earlier ones: the control range
    // uses the compliance, the limits may adjust the control range, and the recording options need
    // the technique and the cell's amplifier.
    if (!ReadComplianceText(r, s.AdvParams) || !ReadElectrodeConnectionText(r, s.AdvParams) ||
        !ReadEweCtrlRangeText(r, s.AdvParams) || !ReadFilteringText(r, s.AdvParams) ||
        !ReadExperimentLimitsText(r, s.AdvParams) || !ReadTriggersText(r) ||
        !ReadIRCompensationText(r, s.IRComp) || !ReadChannelGroundingText(r, s.AdvParams) ||
        !ReadUlcOptionText(r, s.AdvParams))
        return false;
    if (!ReadRunRecordText(r, s.RunRecord, s.ModelKnown)) return false;
    bool amplifierLine = false;
    if (!ReadCellCharacteristicsText(r, true, s.CellChar, amplifierLine)) return false;
    const std::string software = s.RunRecord.Str(TRunRecord::oSoftware, kVersionCapacity);
    // With software of version 690 or later the amplifier counts as known even without its line;
    // with older software a missing line leaves it unknown.
    s.AmpKnown = amplifierLine || foundation::StrToVersion(software) >= kAmplifierVersion;
    if (!ReadRecordOptionsText(r, s.ExpCode, s.CellChar.U8(TC::oAmplifier), s.RecordOptions) ||
        !ReadAveragingText(r, s.RunOptions))
        return false;
    const uint8_t model = static_cast<uint8_t>(s.ModelCode());
    // Set after ReadAveragingText, which zeroes the rest of this block.
    s.RunOptions.SetU8(TInstrumentBlock::oModelCode, model);
    constexpr uint8_t kNoInstrument = 255, kOwnModelA = 0, kOwnModelB = 2;
    // For these three model codes the control range does not count as set. Only the flag is
    // cleared: the minimum and maximum stay and are handed on in `extras`.
    if (model == kOwnModelA || model == kOwnModelB || model == kNoInstrument)
        s.AdvParams.SetU8(TA::oEweRangeSet, 0);
    if (!ReadExtDevConfigText(r, s.ExtDevice) || !ReadCustomUnits(r, s.CustomUnits)) return false;
    datafiles::ClearParamRecord(s.Params);
    const float extras[] = {s.AdvParams.EweCtrlMin(), s.AdvParams.EweCtrlMax()};
    // The parameter table comes last, when the model, the amplifier and the cable that
    // Instrument() reports are known.
    return ReadTechniqueParamsText(catalogue::TechniqueTables(), source, s.ExpCode, s.Params, true, true,
                                   s.Instrument(), extras);
}

} // namespace

// On success the source stays open, so that the change entries can be read on from there. After a
// failure it is left to the caller to close, and `s` holds whatever the last reading got.
bool ReadSettingsText(TTextLineSource& source, const std::string& fileName, const std::string& header1,
                      const std::string& header2, bool skipLine, TSettingsText& s) {
    // Several techniques may carry one long name: the first whose parameter table the description holds.
    // A value that does not convert is told from the first reading that met one.
    size_t alternatives = 0;
    std::string badLine;
    for (size_t alternative = 0;; ++alternative) {
        if (ReadSettingsTextAs(source, fileName, header1, header2, skipLine, s, alternative, alternatives))
            return true;
        if (badLine.empty()) badLine = s.BadValueLine;
        // Reading 0 uses the technique of the header, readings 1 to `alternatives` the later ones:
        // with two later codes there are three readings at most.
        if (alternative >= alternatives) {
            // Each reading starts with an empty s.BadValueLine, so the line of the first reading
            // that met one is put back here.
            s.BadValueLine = source.BadValueLine = badLine;
            return false;
        }
        // Closed so that the next reading opens the file again at its first line.
        CloseTextLineSource(source);
    }
}

// The first line is read here just to choose the headers: a text log has the technique behind its
// header, an own text file has one more line between them. A file that cannot be opened goes the
// second way and fails there. The source is closed whatever the outcome.
bool ReadSettingsFile(const std::string& fileName, TSettingsText& settings) {
    TTextLineSource source;
    const bool textLog = OpenTextLineSource(source, fileName) &&
                         (foundation::SameText(source.Line, datafiles::kLogFileHeader) ||
                          foundation::SameText(source.Line, datafiles::kOldLogFileHeader));
    const bool ok =
        textLog ? ReadSettingsText(source, fileName, datafiles::kLogFileHeader, datafiles::kOldLogFileHeader,
                                   false, settings)
                : ReadSettingsText(source, fileName, kOwnTextHeader, kOldOwnTextHeader, true, settings);
    CloseTextLineSource(source);
    return ok;
}

// `change` has to come in holding the previous state, since cell fields the entry does not mention
// keep their value. With `firstLineOnly` the current line must be the date line; otherwise lines
// are passed until one is found or no line follows.
bool ReadSettingsChange(TTextLineSource& source, const TSettingsText& settings, datafiles::TLogChange& change,
                        bool firstLineOnly) {
    TReader r{source, false};
    // The IR compensation is not carried over from the previous state: the entry's own lines
    // decide it.
    foundation::ClearNineByteRecord(change.IRComp);
    TTypedValue date;
    for (;;) {
        const int m = r.Value(kModifyLabel, "", ptype::DoubleHMS, date);
        // A date line whose date does not convert ends the search; it is not passed over like
        // other lines.
        if (m < 0) return false;
        if (m > 0) break;
        if (firstLineOnly || !r.Next()) return false;
    }
    change.DateTime = date.Real;
    if (!r.Next()) return false;
    bool amplifierLine = false;
    const float extras[] = {settings.AdvParams.EweCtrlMin(), settings.AdvParams.EweCtrlMax()};
    const bool ok = ReadTriggersText(r) && ReadIRCompensationText(r, change.IRComp) &&
                    ReadCellCharacteristicsText(r, false, change.CellChar, amplifierLine) &&
                    ReadAveragingText(r, change.Instrument) &&
                    ReadTechniqueParamsText(catalogue::TechniqueTables(), source, settings.ExpCode,
                                            change.Params, false, false, settings.Instrument(), extras);
    // Taking an item needs a following line, so the last entry of a file fails at its last line
    // even when it is complete. A failure at the end of the file therefore counts as read, unless
    // `r` met a value that does not convert.
    return ok || (source.Reader.EndOfFile && !r.BadValue);
}

// Starts at the source's current line, so the caller has to bring it to the heading first; on any
// other line the list comes back empty.
bool ReadCustomUnitsText(TTextLineSource& source, datafiles::TTextIDstrDynArray& units) {
    TReader r{source, false};
    return ReadCustomUnits(r, units);
}

namespace {

// A stored line as a message quotes it: without its surrounding blanks, in double quotes.
std::string QuotedLine(const std::string& line) {
    // For a line of blanks alone `from` is the size, and the last search gives npos, whose + 1
    // wraps to 0; max lifts that to `from`, so the quotes stay empty.
    const size_t from = std::min(line.find_first_not_of(" \t"), line.size());
    const size_t to = std::max(line.find_last_not_of(" \t") + 1, from);
    return "\"" + platform::ReadableExcerpt(std::string_view(line).substr(from, to - from)) + "\"";
}

} // namespace

std::string ValueNotConvertedText(const std::string& line) {
    // Worded as a clause without capital or full stop, so that it fits into a longer message.
    return "the line " + QuotedLine(line) + " holds a value that does not convert";
}

// The source stays open between calls, so a history left before its end is closed here. After a
// complete one this closes a source that is closed already.
TSettingsHistoryReader::~TSettingsHistoryReader() {
    CloseTextLineSource(Source);
}

bool TSettingsHistoryReader::ReadSettingsText(const std::string& textLog, datafiles::TLogHead& head) {
    Finished = false;
    Ready = textio::ReadSettingsText(Source, textLog, datafiles::kLogFileHeader, datafiles::kOldLogFileHeader,
                                     false, Settings);
    if (!Ready) {
        CloseTextLineSource(Source);
        return false;
    }
    head = Settings.LogHead();
    // The running state starts from the head's cell, instrument block and parameters. The date and
    // the IR compensation keep their defaults, as an entry brings its own.
    State = datafiles::TLogChange{};
    State.CellChar = Settings.CellChar;
    State.Instrument = Settings.RunOptions;
    State.Params = Settings.Params;
    return true;
}

// Three outcomes: true with a change; false with `end` clear for an entry that could not be read,
// the reason being in Unread, after which the caller can go on; false with `end` set when nothing
// more follows.
bool TSettingsHistoryReader::ReadSettingsChange(datafiles::TLogChange& change, bool& end) {
    // A head that was not read successfully also counts as the end.
    end = !Ready || Finished;
    if (end) {
        CloseTextLineSource(Source);
        return false;
    }
    // A working copy: an entry that fails halfway leaves State at the last good one, and the next
    // entry builds on that.
    datafiles::TLogChange next = State;
    // The value line of this entry that does not convert, while the source keeps the first of the log.
    const std::string firstBadLine = std::exchange(Source.BadValueLine, std::string());
    const bool read = textio::ReadSettingsChange(Source, Settings, next);
    // TReader notes a failing line only while BadValueLine is empty, which is why the field was
    // emptied for the call. The older line is put back here, and this entry's own takes its place
    // only if there was none.
    const std::string badLine = std::exchange(Source.BadValueLine, firstBadLine);
    if (Source.BadValueLine.empty()) Source.BadValueLine = badLine;
    // Taken before the source is moved on below, since that step can reach the end itself.
    const bool atEnd = Source.Reader.EndOfFile || Source.Reader.Error;
    if (read) {
        State = next;
        change = next;
        // An entry that ended with the file is reported now, the end on the next call.
        Finished = atEnd;
        return true;
    }
    // Unless the end was reached, the source is then moved past the line that stopped the reading,
    // or the next call would stop at the same one again. If no line follows, Finished makes that
    // call report the end.
    end = atEnd;
    Unread = badLine.empty() ? "the line " + QuotedLine(Source.Line) + " is not one of a settings change"
                             : ValueNotConvertedText(badLine);
    // An entry that cannot be read is passed over from the line where it stopped.
    if (!end && !ReadNextTextLine(Source)) Finished = true;
    return false;
}

} // namespace lu::textio
