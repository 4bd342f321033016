#include "textio/ParamTextReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ParamValueTexts.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "foundation/LuUtils.h"
#include "foundation/SettingChoices.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/ValueVocabulary.h"
#include "ondlib_codes.h"
#include "techniques/history/LayoutEngine.h"

namespace lu::textio {
namespace {

using namespace lu::catalogue;
using datafiles::TParamBlock;

constexpr size_t kColumn = 20;
constexpr int kPauseCode = 115;
constexpr int kFirstAmplifierRange = 16; // tried before the others: its name begins others' names

bool LowerEqual(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

bool StartsWithNoCase(const std::string& line, const std::string& prefix) {
    if (prefix.size() > line.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!LowerEqual(line[i], prefix[i])) return false;
    return true;
}

bool StartsWith(const std::string& line, const std::string& prefix, size_t at = 0) {
    return line.size() >= at + prefix.size() && line.compare(at, prefix.size(), prefix) == 0;
}

bool LabelMatches(const std::string& line, const std::string& label) {
    if (label.empty()) return false;
    return StartsWith(line, label) || (label == "Bandwidth" && StartsWithNoCase(line, "filter"));
}

// The start of the next value by the column rule: blanks are skipped up to `limit` (20 columns after
// the previous value's start), and one more blank there. `empty` when the value starts on a blank.
size_t ValueStart(const std::string& line, size_t pos, size_t limit, bool& empty) {
    while (pos < limit && pos < line.size() && line[pos] == ' ')
        ++pos;
    if (pos == limit && pos < line.size() && line[pos] == ' ') ++pos;
    empty = pos >= line.size() || line[pos] == ' ';
    return pos;
}

// The range index (1..64) whose name begins the text at `pos`; 0 for none.
int RangeAt(const std::string& line, size_t pos, const instruments::TIRangeSet& ranges) {
    const auto& names = instruments::CurrentRangeNames();
    auto fits = [&](int r) {
        return ranges.test(static_cast<size_t>(r)) && !names[static_cast<size_t>(r)].empty() &&
               StartsWith(line, names[static_cast<size_t>(r)], pos);
    };
    if (fits(kFirstAmplifierRange)) return kFirstAmplifierRange;
    for (int r = 1; r <= instruments::kCurrentRangeNameCount; ++r)
        if (fits(r)) return r;
    return 0;
}

size_t RunEnd(const std::string& line, size_t pos) {
    while (pos < line.size() && line[pos] != ' ')
        ++pos;
    return pos;
}

std::string ToLocalSeparators(std::string text) {
    const char sep = foundation::DecimalSeparator();
    for (char& c : text)
        if (c == '.' || c == ',') c = sep;
    return text;
}

// The number of a value text ('.' or ',' as the separator); the writer's texts of a value that is not
// finite ("NAN", "INF", "-INF") read as that value. False (value 0) for a text that is not a number.
bool NumberOf(const std::string& text, double& value) {
    value = 0;
    const std::string t = foundation::RemoveBlanks(ToLocalSeparators(text));
    if (t == "NAN") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (t == "INF" || t == "-INF") {
        value = t[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (!foundation::IsFloatText(t)) return false;
    return foundation::TryStrToFloat(t, foundation::DecimalSeparator(), value);
}

// A whole number within [low, high]; false (value 0) otherwise.
bool WholeOf(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    value = 0;
    const std::string t = foundation::RemoveBlanks(text);
    if (!foundation::IsIntegerText(t)) return false;
    const size_t start = t[0] == '+' ? 1 : 0;
    int64_t v = 0;
    const auto r = std::from_chars(t.data() + start, t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < low || v > high) return false;
    value = v;
    return true;
}

// "h:m:s", "h:m" or "m:s" as seconds, with the weights of the parts; false when a part is not a number
// (an empty part counts as 0).
bool Duration(const std::string& text, std::initializer_list<double> weights, double& total) {
    total = 0;
    size_t pos = 0;
    bool ok = true;
    for (double w : weights) {
        const size_t colon = text.find(':', pos);
        const std::string part =
            text.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        double v = 0;
        if (!NumberOf(part, v) && !foundation::RemoveBlanks(part).empty()) ok = false;
        total += w * v;
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    return ok;
}

// A duration text of this type: hours, minutes and seconds; hours and minutes; minutes and seconds.
bool DurationOf(const std::string& text, uint8_t type, double& seconds) {
    switch (type) {
    case ptype::DoubleHM:
    case ptype::SingleHM:
        return Duration(text, {3600.0, 60.0}, seconds);
    case ptype::DoubleMS:
    case ptype::SingleMS:
        return Duration(text, {60.0, 1.0}, seconds);
    default:
        return Duration(text, {3600.0, 60.0, 1.0}, seconds);
    }
}

// The single nearest a date or time of day at or above it: a time written in whole seconds (cut, not
// rounded) then writes the same second again, where the single below it would lose a second at each
// reading.
float AtOrAbove(double value) {
    auto v = static_cast<float>(value);
    if (std::isfinite(v) && static_cast<double>(v) < value) v = std::nextafter(v, HUGE_VALF);
    return v;
}

bool EqualsNoCase(const std::string& a, const char* b) {
    const std::string bs(b);
    return a.size() == bs.size() && StartsWithNoCase(a, bs);
}

uint8_t Unit(uint8_t (*reader)(const std::string&, bool&), const std::string& text) {
    bool ok = false;
    return reader(text, ok);
}

// The byte of the nearest preceding parameter of type byte and `kind` in the same sequence (0: none).
uint8_t PrecedingCode(int code, int p, const uint8_t* sweep, const TParamTables& t, uint8_t kind) {
    int offset = StepSize(code, p, *t.Types);
    for (int j = p - 1; j >= 0; --j) {
        offset -= ParamTypeSize(code, j, *t.Types);
        if ((*t.Types)[code][j] == ptype::Byte && t.Kinds[code][j] == kind) return sweep[offset];
    }
    return 0;
}

// The unit of a limit quantity's text, or of a recorded quantity's (`rates` false: the recorded ones have
// no rate or temperature units); any other quantity is a time.
uint8_t QuantityUnit(int quantity, const std::string& text, bool rates) {
    using namespace foundation;
    switch (quantity) {
    case limitvar::E:
        return Unit(VoltageUnitIndex, text);
    case limitvar::I:
        return Unit(CurrentUnitIndex, text);
    case limitvar::Q:
        return Unit(ChargeUnitIndex, text);
    case limitvar::Power:
        return Unit(PowerUnitIndex, text);
    case limitvar::Energy:
        return Unit(EnergyUnitIndex, text);
    default:
        break;
    }
    if (rates) {
        switch (quantity) {
        case limitvar::DEdt:
            return Unit(ScanRateUnitIndex, text);
        case limitvar::DIdt:
            return Unit(CurrentRateUnitIndex, text);
        case limitvar::Temperature:
            return Unit(TemperatureUnitIndex, text);
        case limitvar::DTdt:
            return Unit(TemperatureRateUnitIndex, text);
        default:
            break;
        }
    }
    return TimeUnitIndex(text);
}

// The value of a byte parameter of type 1 by its kind; false when nothing is to be stored (`converted`
// false when a number of a byte does not convert).
bool ByteByKind(uint8_t kind, const std::string& text, uint8_t control, uint8_t limit, uint8_t record,
                uint8_t& out, bool& converted) {
    using namespace foundation;
    switch (kind) {
    case pkind::CurrentUnit:
        out = Unit(CurrentUnitIndex, text);
        return true;
    case pkind::FrequencyUnit:
        out = Unit(FrequencyUnitIndex, text);
        return true;
    case pkind::ResistanceUnit:
        out = Unit(ResistanceUnitIndex, text);
        return true;
    case pkind::PowerUnit:
        out = Unit(PowerUnitIndex, text);
        return true;
    case pkind::ChargeUnit:
        out = Unit(ChargeUnitIndex, text);
        return true;
    case pkind::EReference:
        out = StrToEVar(text);
        return true;
    case pkind::IReference:
    case pkind::IReference2:
        out = StrToIVar(text);
        return true;
    case pkind::IAverage:
        out = StrToIAverageFlag(text);
        return true;
    case pkind::SeqIndex:
        out = StrToSeqIndex(text);
        return true;
    case pkind::CompSign:
        out = StrToCompSign(text);
        return true;
    case pkind::CurveModel:
        out = StrToCurveModel(text);
        return true;
    case pkind::EweAverage:
        out = StrToEweAverageFlag(text);
        return true;
    case pkind::EdgeOption: {
        bool known = false;
        out = foundation::TextToEdge(text, known);
        return true;
    }
    case pkind::TriggerEdge:
        out = StrToEdge(text);
        return true;
    case pkind::TimeUnit:
        out = TimeUnitIndex(text);
        return true;
    case pkind::OpticalFilter:
        out = StrToOpticalFilter(text);
        return true;
    case pkind::OpticalGain:
        out = StrToOpticalGain(text);
        return true;
    case pkind::ControlType: {
        bool valid = false;
        out = StrToCtrlType(text, valid);
        return true;
    }
    case pkind::Control1Unit:
        switch (control) {
        case ctrltype::CC:
        case ctrltype::GEIS:
        case ctrltype::CI:
            out = Unit(CurrentUnitIndex, text);
            return true;
        case ctrltype::CV:
        case ctrltype::PEIS:
            out = Unit(VoltageUnitIndex, text);
            return true;
        case ctrltype::CR:
            out = Unit(ResistanceUnitIndex, text);
            return true;
        case ctrltype::CP:
            out = Unit(PowerUnitIndex, text);
            return true;
        case ctrltype::CS:
            out = Unit(CurrentRateUnitIndex, text);
            return true;
        case ctrltype::VS:
            out = Unit(ScanRateUnitIndex, text);
            return true;
        default:
            return false;
        }
    case pkind::Control2Unit:
    case pkind::Control3Unit:
        if (control == ctrltype::CS)
            out = Unit(CurrentUnitIndex, text);
        else if (control == ctrltype::VS)
            out = Unit(VoltageUnitIndex, text);
        else if (control == ctrltype::PEIS || control == ctrltype::GEIS)
            out = Unit(FrequencyUnitIndex, text);
        else
            return false;
        return true;
    case pkind::Control1Reference:
        if (control == ctrltype::CC || control == ctrltype::CI)
            out = StrToIVar(text);
        else if (control == ctrltype::CV)
            out = StrToEVar(text);
        else
            return false;
        return true;
    case pkind::Control2Reference:
    case pkind::Control3Reference:
        // The words the description writes for the control type: a current scan's are those of a current.
        if (control == ctrltype::CS)
            out = StrToIVar(text);
        else if (control == ctrltype::VS)
            out = StrToEVar(text);
        else
            return false;
        return true;
    case pkind::LimitQuantity:
        out = StrToLimitVar(text);
        return true;
    case pkind::LimitUnit:
        out = QuantityUnit(limit, text, true);
        return true;
    case pkind::NextAction:
        out = StrToNextAction(text);
        return true;
    case pkind::RecordQuantity:
        out = StrToRecordVar(text);
        return true;
    case pkind::RecordUnit:
        out = QuantityUnit(record, text, false);
        return true;
    case pkind::ChargeMode:
        out = StrToCurrentSetMode(text);
        return true;
    case pkind::ISign:
        out = StrToCurrentSign(text);
        return true;
    default: {
        int64_t v = 0;
        converted = WholeOf(text, 0, UINT8_MAX, v);
        out = static_cast<uint8_t>(v);
        return converted;
    }
    }
}

// Converts one value text into the field at `field` by the slot's type and kind. False when a number
// does not convert (or does not fit its type): the field keeps what it held.
bool StoreValue(int code, int p, const std::string& text, uint8_t* sweep, uint8_t* field,
                const TParamTables& t) {
    const uint8_t type = (*t.Types)[code][p];
    const uint8_t kind = t.Kinds[code][p];
    int64_t whole = 0;
    double number = 0;
    switch (type) {
    case ptype::Byte: {
        uint8_t v = 0;
        bool converted = true;
        if (ByteByKind(kind, text, PrecedingCode(code, p, sweep, t, pkind::ControlType),
                       PrecedingCode(code, p, sweep, t, pkind::LimitQuantity),
                       PrecedingCode(code, p, sweep, t, pkind::RecordQuantity), v, converted))
            datafiles::PutU8(field, v);
        return converted;
    }
    case ptype::Selection:
    case ptype::ModeByte:
    case ptype::CheckBox:
        if (!WholeOf(text, 0, UINT8_MAX, whole)) return false;
        datafiles::PutU8(field, static_cast<uint8_t>(whole));
        return true;
    case ptype::Word:
        if (!WholeOf(text, 0, UINT16_MAX, whole)) return false;
        datafiles::PutU16(field, static_cast<uint16_t>(whole));
        return true;
    case ptype::SmallInt:
        if (!WholeOf(text, INT16_MIN, INT16_MAX, whole)) return false;
        datafiles::PutU16(field, static_cast<uint16_t>(whole));
        return true;
    case ptype::Integer:
        if (!WholeOf(text, INT32_MIN, INT32_MAX, whole)) return false;
        datafiles::PutI32(field, static_cast<int32_t>(whole));
        return true;
    case ptype::Cardinal:
        if (!WholeOf(text, 0, UINT32_MAX, whole)) return false;
        datafiles::PutU32(field, static_cast<uint32_t>(whole));
        return true;
    // A value the writer could not give ("pass": undefined) reads back as undefined.
    case ptype::Single:
    case ptype::ControlSingle:
    case ptype::FixedSingle: {
        float v = 0;
        if (text == "pass")
            foundation::SetUndefined(v);
        else if (NumberOf(text, number))
            v = static_cast<float>(number);
        else
            return false;
        datafiles::PutF32(field, v);
        return true;
    }
    case ptype::Double: {
        if (text == "pass")
            foundation::SetDoubleUndefined(number);
        else if (!NumberOf(text, number))
            return false;
        datafiles::PutF64(field, number);
        return true;
    }
    case ptype::DoubleHMS:
    case ptype::DoubleHM:
    case ptype::DoubleMS: {
        if (text == "pass")
            foundation::SetDoubleUndefined(number);
        else if (!DurationOf(text, type, number))
            return false;
        datafiles::PutF64(field, number);
        return true;
    }
    case ptype::SingleHMS:
    case ptype::SingleHM:
    case ptype::SingleMS: {
        float v = 0;
        if (text == "pass")
            foundation::SetUndefined(v);
        else if (DurationOf(text, type, number))
            v = static_cast<float>(number);
        else
            return false;
        datafiles::PutF32(field, v);
        return true;
    }
    case ptype::SingleDate:
        datafiles::PutF32(field, AtOrAbove(foundation::SafeStrToDate(text)));
        return true;
    case ptype::SingleTime:
        datafiles::PutF32(field, AtOrAbove(foundation::SafeStrToTime(text)));
        return true;
    default: {
        datafiles::DataWarning(foundation::FormatPrintf(
            "GetParamFromLine() : unknown parameter type (PARAM_TYPE[%d,%d] = %d) !", code, p, type));
        return true;
    }
    }
}

// Texts of kinds 32, 50, 56 and 57 that go on with the next run ("Rising Edge", "Goto sequence", "C / N",
// "> 0"), and the number of a detector filter, whose unit follows it ("400 kHz": the number alone would read
// as 36 kHz).
bool JoinsNext(uint8_t kind, const std::string& text) {
    switch (kind) {
    case pkind::NextAction:
        return EqualsNoCase(text, "Next") || EqualsNoCase(text, "Goto");
    case pkind::TriggerEdge:
        return EqualsNoCase(text, "Rising") || EqualsNoCase(text, "Falling");
    case pkind::ChargeMode:
        return EqualsNoCase(text, "C") || EqualsNoCase(text, "C /") || EqualsNoCase(text, "C x");
    case pkind::ISign:
        return text == ">" || text == "<";
    case pkind::OpticalFilter:
        return text == "400" || text == "36" || text == "4" || text == "360";
    default:
        return false;
    }
}

// Where the text goes on after its current line: the next unread byte of the file.
struct TLineMark {
    std::string Line;
    int64_t Next = -1;
    bool EndOfFile = false;
};

TLineMark MarkCurrentLine(const TTextLineSource& source) {
    TLineMark mark;
    mark.Line = source.Line;
    const int64_t pos = source.Handle >= 0 ? datafiles::FilePos(source.Handle) : -1;
    const auto unread =
        static_cast<int64_t>(source.Reader.Length - std::min(source.Reader.Cursor, source.Reader.Length));
    if (pos >= unread) mark.Next = pos - unread;
    mark.EndOfFile = source.Reader.EndOfFile;
    return mark;
}

// Re-opens the text on the marked line (the same line, not the first equal one before it).
bool ReopenAtParamLine(TTextLineSource& source, const TLineMark& mark) {
    CloseTextLineSource(source);
    datafiles::InitTextReader(source.Reader);
    if (mark.Next < 0) return false;
    source.Handle = datafiles::OpenFileShared(source.FileName, datafiles::fmRead);
    if (source.Handle < 0 || datafiles::FileSeek(source.Handle, mark.Next, 0) != mark.Next) return false;
    source.Line = mark.Line;
    source.Reader.EndOfFile = mark.EndOfFile;
    return true;
}

bool IsModelWithAmplifiers(int32_t model) {
    switch (model) {
    case ondlib::model::XLQ2:
    case ondlib::model::TolmarAlias:
    case ondlib::model::Hx61:
    case ondlib::model::XLQ3:
    case ondlib::model::Rk:
    case ondlib::model::Pn31:
    case ondlib::model::Wd41:
    case ondlib::model::Wd42:
    case ondlib::model::Tolmar:
    case ondlib::model::Fq72S:
    case ondlib::model::Tz11:
    case ondlib::model::Tz13:
    case ondlib::model::Yr51:
    case ondlib::model::Pn32:
    case ondlib::model::Yr52:
    case ondlib::model::Dw2:
    case ondlib::model::Dw21:
    case ondlib::model::Dw22:
    case ondlib::model::Dw23:
    case ondlib::model::Dw24:
        return true;
    default:
        return false;
    }
}

} // namespace

bool OpenTextLineSource(TTextLineSource& source, const std::string& fileName) {
    CloseTextLineSource(source);
    source.FileName = fileName;
    datafiles::InitTextReader(source.Reader);
    source.BadValueLine.clear();
    source.Handle = datafiles::OpenFileShared(fileName, datafiles::fmRead);
    if (source.Handle < 0) return false;
    source.Line = datafiles::ReadTextLine(source.Handle, source.Reader);
    return !source.Reader.Error;
}

void CloseTextLineSource(TTextLineSource& source) {
    datafiles::CloseFileSafe(source.Handle);
}

bool ReadNextTextLine(TTextLineSource& source) {
    for (;;) {
        if (source.Handle < 0 || source.Reader.EndOfFile || source.Reader.Error) return false;
        source.Line = datafiles::ReadTextLine(source.Handle, source.Reader);
        if (source.Reader.Error) return false;
        if (!source.Line.empty()) return true;
    }
}

instruments::TIRangeSet TableIRangeSet(const TRunInstrument& instrument) {
    instruments::TIRangeSet set;
    int32_t defaultRange = 0;
    instruments::GetIRangeSet(instrument.ModelCode, instrument.ModelKnown, instrument.AmpCode,
                              instrument.CableCode, set, defaultRange);
    if (instrument.AmpCode == 0 && !instrument.AmpKnown) {
        static constexpr int kWide[] = {4, 6, 7, 8, 16, 26, 27, 36, 46, 47, 48, 49};
        static constexpr int kNarrow[] = {4, 5, 6, 7, 8, 16};
        if (instrument.ModelKnown && IsModelWithAmplifiers(instrument.ModelCode))
            for (int r : kWide)
                set.set(static_cast<size_t>(r));
        else
            for (int r : kNarrow)
                set.set(static_cast<size_t>(r));
    }
    return set;
}

TParamTables CurrentParamTables(const TTechniqueTables& t) {
    return {t.NB_PARAM_GRID, t.PARAM_TITLE, &t.PARAM_TYPE_FILE, t.PARAM_KIND};
}

bool FindParamLabel(const std::string& line, int expCode, const TParamTables& tables, int& index) {
    if (line.size() >= 2 && StartsWithNoCase(line, "Ns")) {
        index = -1;
        return true;
    }
    const int count = std::min<int>(tables.Counts[expCode], NB_PARAM_MAX);
    for (int i = 0; i < count; ++i) {
        const std::string& label = tables.Labels[expCode][i];
        if ((!label.empty() && StartsWithNoCase(line, label)) ||
            (label == "Bandwidth" && StartsWithNoCase(line, "filter"))) {
            index = i;
            return true;
        }
    }
    index = count;
    return false;
}

int CountLineValues(const std::string& line, const std::string& label,
                    const instruments::TIRangeSet& ranges) {
    if (line.empty() || label.empty() || !StartsWith(line, label)) return 0;
    int count = 0;
    size_t pos = label.size(), start = 0;
    while (pos < line.size()) {
        bool empty = false;
        // A value that ran past its column is followed by one blank at most.
        const size_t limit = std::max(start + kColumn, pos);
        pos = ValueStart(line, pos, limit, empty);
        start = empty ? limit : pos;
        if (empty) {
            pos = std::max(pos, limit + 1);
            continue;
        }
        const int range = RangeAt(line, pos, ranges);
        pos = range != 0 ? pos + instruments::CurrentRangeNames()[static_cast<size_t>(range)].size()
                         : RunEnd(line, pos);
        ++count;
    }
    return count;
}

bool GetParamFromLine(const std::string& line, const std::string& label, int p, int expCode,
                      TParamBlock& block, const TParamTables& tables, const instruments::TIRangeSet& ranges,
                      bool* converted) {
    if (line.empty() || !LabelMatches(line, label)) return false;
    // A label shorter than its column is followed by a blank: "Number of loops : 2" is no line of "N".
    if (StartsWith(line, label) && label.size() < kColumn && line.size() > label.size() &&
        line[label.size()] != ' ')
        return false;
    const TParamTypeTable& types = *tables.Types;
    const int offset = StepSize(expCode, p, types);
    const int sweepSize = StepSize(expCode, block.NbParam, types);
    const int width = ParamTypeSize(expCode, p, types);
    const uint8_t kind = tables.Kinds[expCode][p];
    // A choice of the program's own techniques is written by its name ("Eoc", "Auto range", "+/-2.5 V"),
    // which may hold blanks: the longest name that begins a value is taken (before the current ranges,
    // whose names the range choice shares but not their numbers).
    const std::vector<std::pair<int32_t, std::string>> choices =
        datafiles::OwnChoices({expCode, tables.Labels[expCode][p], types[expCode][p], kind,
                               p > 0 ? tables.Kinds[expCode][p - 1] : uint8_t{0}});
    const auto choiceAt = [&](size_t at) -> const std::pair<int32_t, std::string>* {
        const std::pair<int32_t, std::string>* best = nullptr;
        for (const auto& choice : choices)
            if (StartsWith(line, choice.second, at) &&
                (!best || choice.second.size() > best->second.size()) &&
                (at + choice.second.size() == line.size() || line[at + choice.second.size()] == ' '))
                best = &choice;
        return best;
    };
    // A "filter" line stands for "Bandwidth": its values begin after the label column all the same.
    size_t pos = StartsWith(line, label) ? label.size() : std::string("filter").size();
    size_t start = 0;
    int s = 0;
    for (; s < block.NbSweep && pos < line.size(); ++s) {
        bool empty = false;
        const size_t limit = std::max(start + kColumn, pos); // as in CountLineValues
        pos = ValueStart(line, pos, limit, empty);
        start = empty ? limit : pos;
        if (empty) {
            pos = std::max(pos, limit + 1);
            continue;
        }
        const size_t at =
            static_cast<size_t>(s) * static_cast<size_t>(sweepSize) + static_cast<size_t>(offset);
        const bool fits = width > 0 && at + static_cast<size_t>(width) <= block.pBuf.size();
        if (const auto* choice = choiceAt(pos)) {
            pos += choice->second.size();
            if (fits && width == 4)
                datafiles::PutI32(block.pBuf.data() + at, choice->first);
            else if (fits)
                block.pBuf[at] = static_cast<uint8_t>(choice->first);
            continue;
        }
        const int range = RangeAt(line, pos, ranges);
        if (range != 0) {
            pos += instruments::CurrentRangeNames()[static_cast<size_t>(range)].size();
            if (fits) block.pBuf[at] = static_cast<uint8_t>(range - 1);
            continue;
        }
        size_t end = RunEnd(line, pos);
        std::string text = line.substr(pos, end - pos);
        while (JoinsNext(kind, text) && end < line.size()) {
            size_t next = end;
            while (next < line.size() && line[next] == ' ')
                ++next;
            const size_t nextEnd = RunEnd(line, next);
            if (next >= line.size()) break;
            text += " " + line.substr(next, nextEnd - next);
            end = nextEnd;
        }
        pos = end;
        if (fits &&
            !StoreValue(expCode, p, text, block.pBuf.data() + (at - static_cast<size_t>(offset)),
                        block.pBuf.data() + at, tables) &&
            converted)
            *converted = false;
    }
    return s == block.NbSweep;
}

bool ReadParamTable(TTextLineSource& source, int expCode, TParamBlock& block, bool allocate, bool strict,
                    const TParamTables& tables, const instruments::TIRangeSet& ranges) {
    if (expCode < 1 || expCode > kMaxExpCode) return false;
    if (expCode == kPauseCode) {
        if (allocate) {
            block.NbSweep = 1;
            block.NbParam = 0;
            block.pBuf.clear();
            block.BufSize = 0;
        }
        return true;
    }
    const uint16_t keptSweeps = block.NbSweep, keptParams = block.NbParam;
    const int32_t keptSize = block.BufSize;
    int index = 0;
    const bool found = FindParamLabel(source.Line, expCode, tables, index);
    if (!found && !strict) return true;
    int sweeps = 1;
    if (found && index == -1) {
        sweeps = CountLineValues(source.Line, source.Line.substr(0, 2), ranges);
        if (!ReadNextTextLine(source)) return false;
    }
    if (sweeps <= 0 || sweeps > UINT16_MAX) return false;
    const int nbParam = std::min<int>(tables.Counts[expCode], NB_PARAM_MAX);
    if (allocate) {
        std::vector<uint8_t> data;
        const int32_t size = AllocParamBuffer(data, expCode, sweeps, *tables.Types, nbParam);
        if (size <= 0) return false;
        std::fill(data.begin(), data.end(), uint8_t{0});
        block.NbSweep = static_cast<uint16_t>(sweeps);
        block.NbParam = static_cast<uint16_t>(nbParam);
        block.pBuf = std::move(data);
        block.BufSize = size;
    } else if (keptSweeps != sweeps || keptParams != nbParam || keptSize != block.BufSize ||
               block.pBuf.size() < static_cast<size_t>(std::max(keptSize, 0))) {
        return false;
    }
    for (int i = 0; i < nbParam; ++i) {
        bool converted = true;
        const bool complete = GetParamFromLine(source.Line, tables.Labels[expCode][i], i, expCode, block,
                                               tables, ranges, &converted);
        if (!converted) {
            // A full description is refused; a change entry keeps the earlier value. Either way the line
            // is kept for the reader to tell.
            if (source.BadValueLine.empty()) source.BadValueLine = source.Line;
            if (strict) return false;
        }
        if (complete) {
            if (!ReadNextTextLine(source) && source.Reader.Error) return false;
        } else if (strict) {
            return false;
        }
    }
    return true;
}

bool ReadTechniqueParamsText(const TTechniqueTables& t, TTextLineSource& source, int expCode,
                             TParamBlock& block, bool allocate, bool strict, const TRunInstrument& instrument,
                             const float* extras) {
    return ReadTechniqueParamsText(t, source, expCode, block, allocate, strict, instrument, extras,
                                   history::TextAttempts(expCode));
}

bool ReadTechniqueParamsText(const TTechniqueTables& t, TTextLineSource& source, int expCode,
                             TParamBlock& block, bool allocate, bool strict, const TRunInstrument& instrument,
                             const float* extras, const std::vector<history::TResolvedAttempt>& attempts) {
    if (expCode < 1 || expCode > kMaxExpCode) return false;
    const TLineMark firstLine = MarkCurrentLine(source);
    const instruments::TIRangeSet ranges = TableIRangeSet(instrument);
    const TParamTables current = CurrentParamTables(t);
    // A value that does not convert in one layout may be a value of another: a full table read by a
    // later attempt had none.
    const std::string badBefore = source.BadValueLine;
    const auto read = [&] {
        if (strict) source.BadValueLine = badBefore;
        return true;
    };
    if (ReadParamTable(source, expCode, block, allocate, strict, current, ranges)) return read();

    // The local tables are cleared once: a kind a later label set leaves unwritten keeps what an
    // earlier attempt of this call wrote.
    auto local = std::make_unique<history::TOldTitleTables>();
    for (const auto& patches : history::RespelledLabels(expCode)) {
        if (!ReopenAtParamLine(source, firstLine)) return false;
        for (int i = 0; i < NB_PARAM_MAX; ++i)
            local->Titles[expCode][i] = t.PARAM_TITLE[expCode][i];
        for (const auto& patch : patches)
            if (patch.Slot < NB_PARAM_MAX) local->Titles[expCode][patch.Slot] = patch.Label;
        const TParamTables respelled{t.NB_PARAM_GRID, local->Titles, &t.PARAM_TYPE_FILE, t.PARAM_KIND};
        if (ReadParamTable(source, expCode, block, allocate, strict, respelled, ranges)) return read();
    }
    for (int i = 0; i < NB_PARAM_MAX; ++i)
        local->Titles[expCode][i].clear();

    for (const auto& attempt : attempts) {
        if (!attempt.LabelSet || !attempt.Converter) continue;
        if (!ReopenAtParamLine(source, firstLine)) return false;
        history::FillLabelSet(*attempt.LabelSet, *local);
        history::ReadCopiedIntegersAsSingles(*attempt.Converter, expCode, t, *local);
        const TParamTables old{local->Counts, local->Titles, &local->Types, local->Kinds};
        TParamBlock oldBlock;
        if (!ReadParamTable(source, expCode, oldBlock, allocate, strict, old, ranges)) continue;
        if (!allocate) continue;
        // The block of the current layout that the converter fills: the table's sequences, zero-filled.
        TParamBlock converted;
        const int nbParam = std::min<int>(t.NB_PARAM_GRID[expCode], NB_PARAM_MAX);
        const int32_t size =
            AllocParamBuffer(converted.pBuf, expCode, oldBlock.NbSweep, t.PARAM_TYPE_FILE, nbParam);
        if (size <= 0) continue;
        std::fill(converted.pBuf.begin(), converted.pBuf.end(), uint8_t{0});
        converted.NbSweep = oldBlock.NbSweep;
        converted.NbParam = static_cast<uint16_t>(nbParam);
        converted.BufSize = size;
        const auto& conv = *attempt.Converter;
        if (!history::RunConverter(conv, converted, oldBlock, conv.SweepSize, conv.OldSweepSize, extras))
            continue;
        block = std::move(converted);
        return read();
    }
    return false;
}

} // namespace lu::textio
