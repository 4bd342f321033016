/*
 * Translates units between three forms, a (kind, index) pair, a text and a factor, by linear scans
 * of one constant table. Reading a combo box goes from the selected text through GetUnitFromText
 * to the pair, then through CvtUnitToDflt to the factor; SetUnitInCombo takes the reverse path and
 * finds its item by text, so the item order in the box is free. A lookup that misses the table
 * ends in ShowUndefinedUnit and a neutral result. The file-name helpers share InsertSuffix, and
 * AsciiMicro decides how the micro sign is written.
 */
#include "foundation/LuUnitTexts.h"
#include "foundation/LuFormat.h"

#include <cmath>
#include <limits>

#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/LuTechID.h"
#include "foundation/LuUnits.h"
#include "platform/InstanceMarker.h"

namespace lu::foundation {

namespace {

// One unit of the vocabulary. `Ascii` is written under AsciiMicro and read in every mode. A null
// text marks an index with a factor but no text.
struct TUnitPair {
    TUnitKind Kind;
    uint8_t Index;
    const char* Text;
    const char* Ascii;
    // Multiplier to the default unit of the kind. Charge counts in coulombs, so A.h has 3600, mA.h
    // has 3.6 and C has 1.
    double Factor;
};

// clang-format off
// In the order in which texts are matched.
constexpr TUnitPair kUnits[] = {
    {3, 0, "A", nullptr, 1},
    {3, 1, "mA", nullptr, 1e-3},
    {3, 2, "\xB5" "A", "uA", 1e-6},
    {3, 3, "nA", nullptr, 1e-9},
    {3, 4, "pA", nullptr, 1e-12},
    {11, 0, "A/s", nullptr, 1},
    {11, 1, "mA/s", nullptr, 1e-3},
    {11, 2, "\xB5" "A/s", "uA/s", 1e-6},
    {11, 3, "nA/s", nullptr, 1e-9},
    {11, 4, "pA/s", nullptr, 1e-12},
    {5, 0, "MHz", nullptr, 1e6},
    {5, 1, "kHz", nullptr, 1e3},
    {5, 2, "Hz", nullptr, 1},
    {5, 3, "mHz", nullptr, 1e-3},
    {5, 4, "\xB5Hz", "uHz", 1e-6},
    {1, 0, nullptr, nullptr, 86400},
    {1, 1, nullptr, nullptr, 3600},
    {1, 2, nullptr, nullptr, 60},
    {1, 3, "s", nullptr, 1},
    {1, 4, "ms", nullptr, 1e-3},
    {1, 5, "\xB5s", "us", 1e-6},
    {10, 0, "mV/mn", nullptr, 1e-3 / 60},
    {10, 1, "mV/s", nullptr, 1e-3},
    {10, 2, "V/s", nullptr, 1},
    {10, 3, "kV/s", nullptr, 1e3},
    // The charge units have no ASCII form: "µA.h" and "µC" are written and read with the micro sign.
    {4, 0, "A.h", nullptr, 3600},
    {4, 1, "mA.h", nullptr, 3.6},
    {4, 2, "\xB5" "A.h", nullptr, 0.0036},
    {4, 3, "nA.h", nullptr, 3.6e-6},
    {4, 4, "pA.h", nullptr, 3.6e-9},
    {4, 5, "fA.h", nullptr, 3.6e-12},
    {4, 6, "kC", nullptr, 1000},
    {4, 7, "C", nullptr, 1},
    {4, 8, "mC", nullptr, 1e-3},
    {4, 9, "\xB5" "C", nullptr, 1e-6},
    {4, 10, "nC", nullptr, 1e-9},
    {4, 11, "pC", nullptr, 1e-12},
};

// clang-format on
const TUnitPair* FindPair(TUnitKind kind, uint8_t index) {
    // A hit does not promise a text: the rows (1, 0) to (1, 2) carry a factor and a null Text, so
    // callers that need the text must test it. The result points into the constant table and is
    // not to be freed.
    for (const auto& unit : kUnits)
        if (unit.Kind == kind && unit.Index == index) return &unit;
    return nullptr;
}

void ShowUndefinedUnit(const char* routine, const std::string& what) {
    if (!DebugMode()) return;
    MsgBoxE(std::string("Function ") + routine + "() : undefined unit '" + what + "'  !", "Error");
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern is
    // not replaced again. The pattern must not be empty, since an empty one is found at every
    // position and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string TechniqueShortName(int techId) {
    return TechIDTable().GetName(techId);
}

// Inserts the suffix before the extension of the file-name part only: a point in a folder name is
// not an extension, and a name without extension takes the suffix at its end.
std::string InsertSuffix(const std::string& fileName, const std::string& suffix) {
    const size_t nameStart = fileName.find_last_of("/\\");
    const size_t point = fileName.rfind('.');
    // For "a.b/run" the last point is at 1 and the last separator at 3, so the point belongs to
    // the folder and the suffix goes to the end. For "a.b/run.kxr" the point at 7 lies behind the
    // separator and the suffix goes in front of it.
    const bool hasExtension =
        point != std::string::npos && (nameStart == std::string::npos || point > nameStart);
    std::string result = fileName;
    result.insert(hasExtension ? point : result.size(), suffix);
    return CutToCapacity(result);
}

std::string TwoDigits(int number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    // Pads the magnitude first and adds the sign afterwards: 2 gives "02", -5 gives "-05", 123
    // stays "123".
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return (number < 0 ? "-" : "") + digits;
}

} // namespace

double CvtUnitToDflt(TUnitKind kind, uint8_t index) {
    if (const TUnitPair* unit = FindPair(kind, index)) return unit->Factor;
    ShowUndefinedUnit("CvtUnitToDflt", std::to_string(kind));
    // A factor of 1 leaves the caller's value unchanged when it multiplies by the result.
    return 1.0;
}

std::string GetTextFromUnit(TUnitKind kind, uint8_t index) {
    const TUnitPair* unit = FindPair(kind, index);
    // Two cases fall through to the fallback: a pair missing from the table, and one such as (1,
    // 0) that has a factor but no text.
    if (unit && unit->Text) return (AsciiMicro && unit->Ascii) ? unit->Ascii : unit->Text;
    ShowUndefinedUnit("GetTextFromUnit", std::to_string(kind));
    switch (kind) {
    case kUnitKindTime:
        return "s";
    case kUnitKindCurrent:
        return "A";
    case kUnitKindCharge:
        return "C";
    case kUnitKindFrequency:
        return "Hz";
    case kUnitKindScanRate:
        return "mV/s";
    case kUnitKindCurrentRate:
        return "A/s";
    default:
        return "";
    }
}

bool GetUnitFromText(const std::string& text, TUnitKind& kind, uint8_t& index) {
    // Both outputs are cleared first so that a failed match leaves no stale pair behind. Kind 0
    // does not occur in the table, whereas index 0 does.
    kind = 0;
    index = 0;
    for (const auto& unit : kUnits) {
        // Must precede the comparison, because comparing a std::string with a null pointer is
        // undefined.
        if (!unit.Text) continue;
        // Both spellings match whatever AsciiMicro says, so a text written in one mode can be read
        // in the other.
        if (text == unit.Text || (unit.Ascii && text == unit.Ascii)) {
            kind = unit.Kind;
            index = unit.Index;
            return true;
        }
    }
    ShowUndefinedUnit("GetUnitFromText", text);
    return false;
}

int FindComboItem(const IComboItems* box, const std::string& text) {
    if (!box) return -1;
    for (int i = 0; i < box->Count(); ++i)
        if (box->Item(i) == text) return i;
    return -1;
}

uint8_t GetUnitFromCombo(const IComboItems* box) {
    if (!box || box->ItemIndex() < 0) return 0;
    TUnitKind kind = 0;
    uint8_t index = 0;
    // Index 0 is also a real unit, such as "A" or "MHz", so the caller cannot tell it from a
    // failed lookup.
    return GetUnitFromText(box->Item(box->ItemIndex()), kind, index) ? index : 0;
}

double GetUnitFactorFromCombo(const IComboItems* box) {
    if (!box || box->ItemIndex() < 0) return 1.0;
    TUnitKind kind = 0;
    uint8_t index = 0;
    if (!GetUnitFromText(box->Item(box->ItemIndex()), kind, index)) return 1.0;
    // With "mA" selected the text gives the pair (3, 1) and the factor 1e-3.
    return CvtUnitToDflt(kind, index);
}

void SetUnitInCombo(IComboItems* box, uint8_t index) {
    if (!box || box->Count() == 0) return;
    TUnitKind kind = 0;
    uint8_t firstIndex = 0;
    // The index alone is ambiguous, so the first item supplies the kind: index 1 means "mA" in a
    // box that starts with "A", but "mV/s" in one that starts with "V/s".
    if (!GetUnitFromText(box->Item(0), kind, firstIndex)) return;
    // The box is searched by text because positions and indexes may differ, as in the scan-rate
    // lists, which run opposite to their indexes.
    box->SetItemIndex(FindComboItem(box, GetTextFromUnit(kind, index)));
}

std::string FormatValueSI(uint16_t decimals, const std::string& unit, float value) {
    // Zero reaches no limit in the ladder below and would lose its blank, so it is written here.
    if (value == 0) return CutToCapacity("0 " + unit);
    struct TRung {
        double Limit;
        double Factor;
        const char* Prefix;
    };
    // Limits must stay in descending order, since the first one reached wins. 0.0125 passes over
    // 1e6, 1e3 and 1, stops at 1e-3 and is scaled by 1e3 to 12.5 with " m". The blank before the
    // unit is part of the prefix.
    static constexpr TRung kRungs[] = {{1e6, 1e-6, " M"},   {1e3, 1e-3, " k"},    {1, 1, " "},
                                       {1e-3, 1e3, " m"},   {1e-6, 1e6, " \xB5"}, {1e-9, 1e9, " n"},
                                       {1e-12, 1e12, " p"}, {1e-15, 1e15, " f"}};
    double factor = 1;
    std::string prefix;
    for (const auto& rung : kRungs)
        if (value >= rung.Limit) {
            factor = rung.Factor;
            // The factor 1e6 identifies the micro rung, the one prefix with an ASCII spelling.
            prefix = (AsciiMicro && rung.Factor == 1e6) ? " u" : rung.Prefix;
            break;
        }
    const float scaled = static_cast<float>(static_cast<double>(value) * factor);
    return CutToCapacity(FormatFixed(scaled, decimals) + prefix + unit);
}

std::string FrequencyToText(float frequencyHz) {
    const double f = frequencyHz;
    double scaled = 0;
    int decimals = 3;
    std::string suffix;
    if (f >= 1e6) {
        scaled = f * 1e-6;
        suffix = " MHz";
    } else if (f >= 1e3) {
        scaled = f * 1e-3;
        suffix = " kHz";
    } else if (f >= 1) {
        scaled = f;
        // Tested before the final branch, which is thereby left with 1e-3 up to 1 Hz: 0.25 gives
        // "250.000 mHz".
        suffix = " Hz";
    } else if (f < 1e-3) {
        scaled = f * 1e6;
        decimals = 0;
        // Index 4 is the micro-hertz entry of the frequency list in LuUnits.cpp, whose name
        // already follows AsciiMicro.
        suffix = " " + FrequencyUnitName(4);
    } else {
        scaled = f * 1e3;
        suffix = " mHz";
    }
    // Separators are inserted before the suffix is joined, so they touch the number alone.
    return CutToCapacity(InsertDigitSeparators(FormatFixed(static_cast<float>(scaled), decimals)) + suffix);
}

std::string SpecialCharsToAscii(const std::string& text) {
    std::string result = ReplaceAll(text, "\xB5", "u");
    result = ReplaceAll(result, "\xB2", "2");
    result = ReplaceAll(result, "\xB1", "+/-");
    result = ReplaceAll(result, "\xB3", "3");
    result = ReplaceAll(result, "\xAE", "(R)");
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the escape. A degree sign without a following "C" is left as it is.
    result = ReplaceAll(result,
                        "\xB0"
                        "C",
                        "deg C");
    // Replacements such as "+/-" lengthen the text, so the limit is applied last.
    return CutToCapacity(result);
}

std::string InsertTextSuffix(const std::string& fileName, const std::string& text) {
    return InsertSuffix(fileName, "_" + text);
}

std::string InsertChannelSuffix(const std::string& fileName, int channel) {
    return InsertSuffix(fileName, "_ch" + std::to_string(channel));
}

std::string InsertNumberedTechniqueSuffix(const std::string& fileName, int number, int techId) {
    return InsertSuffix(fileName, "_" + TwoDigits(number) + "_" + TechniqueShortName(techId));
}

std::string InsertTechniqueSuffix(const std::string& fileName, int techId) {
    return InsertSuffix(fileName, "_" + TechniqueShortName(techId));
}

std::string BuildChannelFileName(const std::string& fileName, int channel, int techId, int number,
                                 const std::string& text, bool withChannel, bool withTechnique,
                                 bool withNumber, bool withText) {
    std::string result = CutToCapacity(fileName);
    // Each step inserts directly before the extension, so a later suffix lands behind the earlier
    // ones; swapping the steps changes the file names.
    if (withText) result = InsertTextSuffix(result, text);
    if (withChannel) result = InsertChannelSuffix(result, channel);
    // The number is written as part of the technique suffix, so withNumber has no effect unless
    // withTechnique is set.
    if (withTechnique)
        result = withNumber ? InsertNumberedTechniqueSuffix(result, number, techId)
                            : InsertTechniqueSuffix(result, techId);
    return result;
}

int64_t MsBetweenNow(TDateTime dateTime) {
    // Date-times count in days, and a day has 86400000 ms: half a day gives 43200000, whichever of
    // the two times is later.
    const double ms = std::fabs(NowDateTime() - dateTime) * 86400000.0;
    if (std::isnan(ms)) return 0;
    // Converting a double beyond the int64_t range is undefined, so values close to the limit of
    // about 9.22e18 are clamped before the cast.
    if (ms >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(ms);
}

bool IsInstanceRunning() {
    return platform::IsOtherInstanceRunning(ProgramFolder());
}

} // namespace lu::foundation
