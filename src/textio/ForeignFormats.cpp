/*
 * Turns lines of text written by other programs into points of a data file. A title line, or the
 * column types in the user settings, fills a TImportLayout that ties each text column to a header
 * variable and a factor; ReadPointLine then reads every data line through that layout, derives
 * impedance values and writes into the record's cache. The layout has to be complete, and the
 * current convention applied to it, before the first point is read. Format tables link names,
 * dialog filters and codes to separators and columns. The user settings are shared state: title
 * parsing and ApplyImportLayout write them, the format guess reads them.
 */
#include "textio/ForeignFormats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "datafiles/LeBytes.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "textio/ForeignImport.h"

namespace lu::textio {

using namespace datafiles;

// The position in this list is the column type kept in the settings, so it must stay in step with
// kColumnTypeVars: entry 7, "I/A", is variable 8 with factor 1000 there.
const std::array<const char*, kImportColumnTypes> ImportColumnNames = {
    "Time/s",     "Ewe/V",        "Ewe/mV", "Ece/V",  "Ece/mV",  "E step/V",  "I/mA",    "I/A",
    "I delta/A",  "I/A/cm2",      "Q/mA.h", "Q/A.h",  "Q/C",     "Freq/Hz",   "|Z|/Ohm", "Re(Z)/Ohm",
    "-Im(Z)/Ohm", "Phase(Z)/deg", "<skip>", "<unk1>", "<unk2>",  "<unk3>",    "<unk4>",  "<unk5>",
    "<unk6>",     "<unk7>",       "<unk8>", "<unk9>", "<unk10>", "dt/dE/s/V", "R/Ohm"};

// The degree sign is the single byte 0xB0. Each literal is split right after it because C is a
// hexadecimal digit, and "\xB0C" would be read as one longer escape.
const std::array<const char*, 17> FuelCellTitles = {"Tcell (\xB0"
                                                    "C)",
                                                    "TbH2 (\xB0"
                                                    "C)",
                                                    "TbO2 (\xB0"
                                                    "C)",
                                                    "PH2 (bar)",
                                                    "PO2 (bar)",
                                                    "FH2 (ml/mn)",
                                                    "FO2 (ml/mn)",
                                                    "TmH2 (\xB0"
                                                    "C)",
                                                    "TmO2 (\xB0"
                                                    "C)",
                                                    "Icell (A)",
                                                    "icell (A/cm2)",
                                                    "Ecell (V)",
                                                    "Pcell (W)",
                                                    "Ecat (V)",
                                                    "Ecat  (V)",
                                                    "Eanod (V)",
                                                    "EweUnc(V)"};

namespace {

// 1/3.6 as the 32-bit float the tables hold.
constexpr float kCoulombToMAh = 0.2777778f;
// 180 / pi, for the angle titles given in radians.
constexpr float kRadToDeg = 57.29578f;

struct TColumnTypeVar {
    int Id;
    float Factor;
};
// Variable and factor of each fixed column type (id 0: read over).
constexpr std::array<TColumnTypeVar, kImportColumnTypes> kColumnTypeVars = {{
    {4, 1},
    {6, 1},
    {6, 0.001f},
    {9, 1},
    {9, 0.001f},
    {79, 1},
    {8, 1},
    {8, 1000},
    {68, 1000000},
    {83, 1},
    {13, 1},
    {13, 1000},
    {13, kCoulombToMAh},
    {32, 1},
    {36, 1},
    {37, 1},
    {38, 1},
    {35, 1},
    {0, 1},
    {86, 1},
    {87, 1},
    {88, 1},
    {89, 1},
    {90, 1},
    {91, 1},
    {92, 1},
    {93, 1},
    {94, 1},
    {95, 1},
    {160, 1},
    {69, 1},
}};

// Factor carries the unit and, where needed, the sign: "Zimag" has -1 because variable 38 holds
// -Im(Z), so -50 in the text is stored as 50.
struct TForeignTitle {
    const char* Title;
    int Id; // 0: a known column whose values are read over
    float Factor;
};
// The titles that name a column by themselves, searched in this order.
constexpr std::array<TForeignTitle, 116> kForeignColumnTitles = {{
    {"Time(s)", 4, 1},
    {"T(Seconds)", 4, 1},
    {"t / s", 4, 1},
    {"Time /s", 4, 1},
    {"time/s", 4, 1},
    {"Time/sec", 4, 1},
    {"Elapsed Time (s)", 4, 1},
    {"Time", 4, 1},
    {"Seconds", 4, 1},
    {"Time (s)", 4, 1},
    {"\"Time (Sec)\"", 4, 1},
    {"Ewe(V)", 6, 1},
    {"Ewe_dc(V)", 6, 1},
    {"E(Volts)", 6, 1},
    {"E / V", 6, 1},
    {"Potential/V", 6, 1},
    {"Voltage/V", 6, 1},
    {"Potential (V)", 6, 1},
    {"Potential", 6, 1},
    {"Volts", 6, 1},
    {"\"E (Volts)\"", 6, 1},
    {"Potential (mV)", 6, 0.001f},
    {"Iwe(A)", 8, 1000},
    {"Iwe_dc(A)", 8, 1000},
    {"i / A", 8, 1000},
    {"Current/A", 8, 1000},
    {"Current (A)", 8, 1000},
    {"i1/A", 8, 1000},
    {"i(A)", 8, 1000},
    {"Current", 8, 1000},
    {"I(Amps)", 8, 1000}, // amperes into mA
    {"Ece(V)", 9, 1},
    {"Charge/C", 13, kCoulombToMAh},
    {"Ec(V)", 19, 1},
    {"Ic(A)", 20, 1000},
    {"log(i/A)", 22, 1},
    {"Cycle", 24, 1},
    {"Freq(Hz)", 32, 1},
    {"f/Hz", 32, 1},
    {"Frequency/Hz", 32, 1},
    {"Freq", 32, 1},
    {"Frequency", 32, 1},
    {"\"Frequency\"", 32, 1},
    {"\"Frequency (Hz)\"", 32, 1},
    {"|Ewe|(V)", 33, 1},
    {"|Iwe|(A)", 34, 1},
    {"|I|(A)", 34, 1},
    {"Zphz", 35, 1},
    {"\"theta\"", 35, 1},
    {"Theta_we(deg)", 35, 1}, // already in degrees
    {"Theta_we(rad)", 35, kRadToDeg},
    {"Zmod", 36, 1},
    {"\"|Z|\"", 36, 1},
    {"Z'/Ohm", 37, 1},
    {"Zr_msd", 37, 1},
    {"Zreal", 37, 1},
    {"Zre", 37, 1},
    {"\"Z'\"", 37, 1},
    {"Zimag", 38, -1},
    {"Zimg", 38, -1},
    {"\"Z''\"", 38, -1},
    {"Z''/Ohm", 38, 1},
    {"Zi_msd", 38, 1},
    {"For(i/A)", 66, 1000},
    {"Rev(i/A)", 67, 1000},
    {"Diff(i/A)", 68, 1000000},
    {"Rwe(ohm)", 69, 1},
    {"Pwe(W)", 70, 1},
    {"\"I (Amps/cm^2~)\"", 83, 1},
    {"\"Q (Coulombs/cm^2~)\"", 84, 1},
    {"\"Aux\"", 85, 1},
    {"|Ece|(V)", 96, 1},
    {"|Ice|(A)", 97, 1},
    {"Theta_ce(deg)", 98, 1},
    {"Theta_ce(rad)", 98, kRadToDeg},
    {"Estack(V)", 103, 1},
    {"Istack(A)", 104, 1},
    {"|E21|(V)", 105, 1},
    {"Theta21(deg)", 106, 1},
    {"Theta21(rad)", 106, kRadToDeg},
    {"|E32|(V)", 107, 1},
    {"Theta32(deg)", 108, 1},
    {"Theta32(rad)", 108, kRadToDeg},
    {"E21(V)", 117, 1},
    {"E32(V)", 118, 1},
    {"Y'/Mho", 119, 1},
    {"Y''/Mho", 120, 1},
    {"Range_we", 0, 1},
    {"Ece_dc(V)", 0, 1},
    {"Ice_dc(A)", 0, 1},
    {"Range_ce", 0, 1},
    {"Range_I", 0, 1},
    {"E21dc(V)", 0, 1},
    {"Range21", 0, 1},
    {"E32dc(V)", 0, 1},
    {"Range32", 0, 1},
    {"ThetaI(deg)", 0, 1},
    {"Idc(A)", 0, 1},
    {"RangeI", 0, 1},
    {"ThetaI(rad)", 0, 1},
    {"Cs/F", 0, 1},
    {"Edc/V", 0, 1},
    {"Idc/A", 0, 1},
    {"i2/A", 0, 1},
    {"i3/A", 0, 1},
    {"i4/A", 0, 1},
    {"i5/A", 0, 1},
    {"i6/A", 0, 1},
    {"i7/A", 0, 1},
    {"i8/A", 0, 1},
    {"Pt", 0, 1},
    {"Zsig", 0, 1},
    {"Idc", 0, 1},
    {"Vdc", 0, 1},
    {"IRange", 0, 1},
    {"\"Pt.\"", 0, 1},
}};

// Type is the matching position in ImportColumnNames, kept for the settings. Letters are compared
// with their case: 'D' and 'd', 'Z' and 'z', 'C' and 'c' are different columns.
struct TLetter {
    char Letter;
    int Id;
    uint8_t Type;
    float Factor;
};
// One column per character of a Voltamaster title line.
constexpr std::array<TLetter, 17> kVoltamasterLetters = {{
    {'E', 6, 1, 1},
    {'I', 8, 7, 1000},
    {'d', 68, 8, 1000000},
    {'T', 4, 0, 1},
    {'Q', 13, 12, kCoulombToMAh},
    {'F', 32, 13, 1},
    {'Z', 36, 14, 1},
    {'P', 35, 17, 1},
    {'Y', 37, 15, 1},
    {'X', 38, 16, 1},
    {'R', 69, 30, 1},
    {'A', 86, 19, 1},
    {'M', 87, 20, 1},
    {'z', 88, 21, 1},
    {'C', 89, 22, 1},
    {'D', 90, 23, 1},
    {'c', 91, 24, 1},
}};

// Slots of an impedance group.
enum EImpSlot { kFreq, kModE, kModI, kPhase, kRe, kMinusIm, kModZ, kCm2, kImpSlots };
// Each row lists variable ids in the order of EImpSlot. The frequency 32 belongs to all four rows
// and 34 to three of them, so one column can feed several groups.
constexpr std::array<std::array<int, kImpSlots>, 4> kImpedanceGroups = {{
    {32, 33, 34, 35, 37, 38, 36, 78},
    {32, 96, 97, 98, 100, 101, 99, 102},
    {32, 105, 34, 106, 110, 111, 109, 112},
    {32, 107, 34, 108, 114, 115, 113, 116},
}};

// Code is the number used in ForeignFormatList; code 14 has a layout here but no entry of its own
// in that list.
struct TLayoutCode {
    int Code;
    TImportLayoutDefaults Layout;
};
// The fields are separator, automatic detection, number of columns, column types and convention.
// Code 16 reads as blank separated, three fixed columns of types 0, 1 and 7: Time/s, Ewe/V, I/A.
// Types past the number of columns are filler.
constexpr std::array<TLayoutCode, 21> kLayouts = {{
    {5, {',', true, 0, {0, 0, 0}, 1}},      {6, {' ', true, 0, {0, 0, 0}, 0}},
    {7, {' ', false, 2, {1, 7, 0}, 0}},     {8, {'\t', true, 0, {0, 0, 0}, 0}},
    {9, {'\t', true, 0, {0, 0, 0}, 0}},     {10, {'\t', true, 0, {0, 0, 0}, 0}},
    {11, {' ', true, 0, {0, 0, 0}, 0}},     {12, {' ', false, 2, {1, 7, 0}, 0}},
    {13, {' ', false, 2, {0, 7, 0}, 0}},    {14, {' ', false, 2, {1, 7, 0}, 0}},
    {15, {' ', false, 3, {1, 29, 0}, 0}},   {16, {' ', false, 3, {0, 1, 7}, 0}},
    {17, {'\t', true, 0, {0, 0, 0}, 0}},    {18, {'\t', false, 2, {7, 1, 0}, 0}},
    {19, {'\t', false, 2, {1, 7, 0}, 0}},   {20, {'\t', false, 2, {5, 8, 0}, 0}},
    {21, {'\t', false, 2, {15, 16, 0}, 0}}, {22, {'\t', false, 2, {0, 7, 0}, 0}},
    {23, {'\t', true, 0, {0, 0, 0}, 0}},    {254, {'\t', true, 0, {0, 0, 0}, 0}},
    {255, {'\t', true, 0, {0, 0, 0}, 0}},
}};

// MatchingFormatCodes stops adding codes once it holds this many.
constexpr int kMaxGuesses = 10;

// Folds ASCII letters only and ignores the locale; a byte such as 0xB0 stays as it is and must
// match exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsAsciiLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Factors are 32-bit floats that went through tables, so they are compared within a tolerance
// rather than for equality.
bool Near(float value, float target, float tolerance) {
    return std::fabs(value - target) <= tolerance;
}

// The column type shown for a recognised column; `customType` is the type of a custom title (18 for
// one without a place in the custom units).
uint8_t ColumnTypeOfVar(int id, float factor, uint8_t customType) {
    // Custom ids are handed out in order of appearance, so the id says nothing of which custom
    // unit it is; the caller has to pass the type.
    if (id >= kVarCustom01 && id <= kVarCustom20) return customType;
    if (id >= 86 && id <= 95) return static_cast<uint8_t>(19 + id - 86); // Unk1..Unk10
    switch (id) {
    case kVarTime_s:
        return 0;
    case kVarEwe_V:
        return Near(factor, 1, 0.001f) ? 1 : 2;
    case kVarI_mA:
        return Near(factor, 1, 0.001f) ? 6 : 7;
    case kVarEce_V:
        return Near(factor, 1, 0.001f) ? 3 : 4;
    case kVarQMinusQo_mAh:
        // This undoes the factors of kColumnTypeVars: 1 is type 10 (mA.h), 1000 is type 11 (A.h),
        // and what remains, 0.2777778 from coulombs, is type 12.
        return Near(factor, 1, 0.001f) ? 10 : Near(factor, 1000, 0.1f) ? 11 : 12;
    case kVarFreq_Hz:
        return 13;
    case kVarAbsZ_Ohm:
        return 14;
    case kVarReZ_Ohm:
        return 15;
    case kVarMinusImZ_Ohm:
        return 16;
    case kVarPhaseZ_deg:
        return 17;
    case kVarIDelta_uA:
        return 8;
    case kVarR_Ohm:
        return 30;
    case kVarEStep_V:
        return 5;
    case kVarI_Acm2:
        return 9;
    case kVarDtDE_sV:
        return 29;
    default:
        return kColumnSkip;
    }
}

// Adds a variable at the end of the header; its header index, or 0 when the header is full.
int AddVar(TImportLayout& layout, int id, float factor) {
    TFileVarRec& h = layout.Header;
    // Header indexes start at 1, which leaves 0 free to mean both "not added" here and "column
    // read over" in ColumnMap.
    if (h.NbVar >= kMaxFileVars - 1) return 0; // a header lists at most 199 variables
    // VarIds counts from 0 while Factors, Types and the values of IdMap count from 1. The id is
    // therefore written before NbVar grows and the rest after it: the first variable goes to
    // VarIds[0] and Factors[1].
    h.VarIds[h.NbVar] = static_cast<uint16_t>(id);
    ++h.NbVar;
    layout.Factors[h.NbVar] = factor;
    layout.IdMap[static_cast<size_t>(id)] = static_cast<int16_t>(h.NbVar);
    layout.Types[h.NbVar] = VarType(id);
    return h.NbVar;
}

// Extends the header by the impedance variables that DeriveImpedance will be able to compute for
// each point. The conditions of both must agree, because ReadPointLine accepts a point only when
// every header variable got a value.
void AddDerivedImpedanceVars(TImportLayout& layout) {
    for (const auto& g : kImpedanceGroups) {
        auto has = [&](int slot) { return layout.HasVar(g[static_cast<size_t>(slot)]); };
        auto add = [&](int slot) { AddVar(layout, g[static_cast<size_t>(slot)], 1.0f); };
        // Amplitudes and phase give all four results, and they are added only if none of them is a
        // column already. Once they are in, the two cases below no longer apply to the group.
        if (has(kFreq) && has(kModE) && has(kModI) && has(kPhase) && !has(kRe) && !has(kMinusIm) &&
            !has(kModZ) && !has(kCm2)) {
            add(kRe);
            add(kMinusIm);
            add(kModZ);
            add(kCm2);
        }
        // Columns Freq, Re and -Im end up as a header of five: the modulus and the phase follow
        // the three that were read.
        if (has(kRe) && has(kMinusIm) && !has(kModZ) && !has(kPhase)) {
            add(kModZ);
            add(kPhase);
        }
        if (has(kModZ) && has(kPhase) && !has(kRe) && !has(kMinusIm)) {
            add(kRe);
            add(kMinusIm);
        }
    }
}

// Changes the user's settings. Entries past the given types keep their former value, and types
// past the end of the settings are dropped.
void WriteColumnTypes(const std::vector<uint8_t>& types) {
    auto& cols = foundation::UserSettings().ColumnVariables;
    for (size_t c = 0; c < types.size() && c < cols.size(); ++c)
        cols[c] = types[c];
}

// Only the start of the line has to match, without regard to case. The columns are then fixed:
// potential in volts, and current in amperes, which the factor 1000 brings to mA.
bool ParseDigiElchTitle(const std::string& line, TImportLayout& layout, std::vector<uint8_t>& types) {
    static constexpr std::string_view kDigiElch = "number of E(V), I(A) couples";
    if (line.size() < kDigiElch.size() ||
        !SameText(std::string_view(line).substr(0, kDigiElch.size()), kDigiElch))
        return false;
    AddVar(layout, kVarEwe_V, 1.0f);
    AddVar(layout, kVarI_mA, 1000.0f);
    layout.ColumnMap[1] = 1;
    layout.ColumnMap[2] = 2;
    layout.Columns = 2;
    types = {1, 7};
    return true;
}

// Takes the line as one letter per column: "TEI" gives time, Ewe and I. One character outside the
// table, a blank included, refuses the line, and the layout is then left partly filled for the
// caller to reset.
bool ParseVoltamasterTitle(const std::string& line, TImportLayout& layout, std::vector<uint8_t>& types) {
    if (line.empty() || line.size() > static_cast<size_t>(kMaxImportColumns)) return false;
    types.clear();
    for (size_t i = 0; i < line.size(); ++i) {
        const auto* letter = std::find_if(kVoltamasterLetters.begin(), kVoltamasterLetters.end(),
                                          [&](const TLetter& l) { return l.Letter == line[i]; });
        if (letter == kVoltamasterLetters.end()) return false;
        int index = 0;
        // A letter met again keeps index 0: its column still counts and is read over, since the
        // header lists a variable once.
        if (!layout.HasVar(letter->Id)) {
            index = AddVar(layout, letter->Id, letter->Factor);
            if (index == 0) return false;
        }
        layout.ColumnMap[i + 1] = static_cast<uint8_t>(index);
        types.push_back(letter->Type);
    }
    layout.Columns = static_cast<int>(line.size());
    return true;
}

// Walks the line from left to right, taking the longest known title at each position, with no need
// for a separator between two titles. On false the layout may be partly filled; ParseTitleColumns
// resets it.
bool ParseGeneralTitle(const std::string& line, TImportLayout& layout, const TTitleIndex& titles,
                       std::vector<uint8_t>& types) {
    types.clear();
    size_t p = 0;
    int c = 0;
    while (p < line.size()) {
        const char ch = line[p];
        if (ch == '\t' || ch == ' ' || ch == ',' || ch == ';') {
            ++p;
            continue;
        }
        // Once the custom ids are used up, custom and fuel cell titles are no longer offered, so
        // the id taken below stays in range.
        TTitleIndex::TMatch m =
            titles.LongestAt(std::string_view(line).substr(p), layout.NextCustomId <= kLastCustomVarId);
        if (m.Length == 0) {
            // A letter or digit that starts no known title means this is no title line. Other
            // signs are passed over, so the brackets of "[time/s]" do no harm.
            if (IsAsciiLetterOrDigit(ch)) return false;
            ++p;
            continue;
        }
        ++c;
        // Checked before anything is added, so the AddVar below always finds room in the header.
        if (c > kMaxImportColumns || layout.Header.NbVar >= kMaxFileVars - 1) return false;
        uint8_t customType = kColumnSkip;
        if (m.CustomEntry >= 0 || m.FuelCellEntry >= 0) {
            // A custom title takes the next custom variable, its name going with it.
            const std::string title = m.CustomEntry >= 0
                                          ? foundation::CustomUnitList()[static_cast<size_t>(m.CustomEntry)]
                                          : std::string(FuelCellTitles[static_cast<size_t>(m.FuelCellEntry)]);
            // Ids and names advance together: the name of a custom variable is CustomNames[id -
            // kFirstCustomVarId], which ReadPointLine relies on for its refusal text.
            m.Id = layout.NextCustomId++;
            layout.CustomNames.push_back(title.substr(0, 30));
            // The type must fit in one byte; a custom unit too far down the list keeps the skip
            // type, though its column is still read.
            if (m.CustomEntry >= 0 && m.CustomEntry < 255 - kFirstCustomColumnType)
                customType = static_cast<uint8_t>(kFirstCustomColumnType + m.CustomEntry);
        }
        uint8_t index = 0;
        // A second column of the same variable, or a title with id 0, maps to 0 and is read over.
        // AddVar records the id at once, so a repeat later on the same line is noticed.
        if (m.Id != 0 && !layout.HasVar(m.Id)) index = static_cast<uint8_t>(AddVar(layout, m.Id, m.Factor));
        layout.ColumnMap[static_cast<size_t>(c)] = index;
        types.push_back(m.Id == 0 ? kColumnSkip : ColumnTypeOfVar(m.Id, m.Factor, customType));
        p += m.Length;
    }
    // One recognised variable is not enough, which keeps a line of text that happens to hold a
    // single known word from passing as titles.
    if (layout.Header.NbVar <= 1) return false;
    layout.Columns = c;
    return true;
}

// A value of the current line for each slot of the impedance groups.
struct TImpedanceValues {
    std::array<float, kImpSlots> Value{};
    std::array<bool, kImpSlots> Given{};
};

bool StoreValue(TDataFileRec* rec, const TImportLayout& layout, int32_t point, int k, float value) {
    uint8_t bytes[4];
    PutF32(bytes, value);
    return SetPointValue(point, k, layout.Header, bytes, *rec);
}

// Derives what the group can; returns the number of derived values counted, or -1 (nothing stored, and
// `refusal` told which) when a value it derives lies beyond what its 32-bit field holds (a modulus of Z from
// a current of almost nothing): an infinity there would read as a measure.
int DeriveImpedance(const std::array<int, kImpSlots>& g, TImpedanceValues& v, const TImportLayout& layout,
                    TDataFileRec* rec, bool store, int32_t point, std::string* refusal) {
    auto present = [&](int s) { return layout.HasVar(g[static_cast<size_t>(s)]); };
    // Starts from what the line gave, so a value read from the file is never replaced by a derived
    // one; the separate derived flags pick out what is checked, stored and counted below.
    std::array<bool, kImpSlots> have = v.Given;
    std::array<bool, kImpSlots> derived{};
    auto& val = v.Value;
    // A value beyond the 32-bit range becomes an infinity here, to be refused below (never cast, which the
    // language leaves undefined).
    auto set = [&](int s, double x) {
        val[static_cast<size_t>(s)] = std::fabs(x) <= std::numeric_limits<float>::max()
                                          ? static_cast<float>(x)
                                          : std::numeric_limits<float>::infinity();
        have[static_cast<size_t>(s)] = true;
        derived[static_cast<size_t>(s)] = true;
    };
    // The phase is in degrees and the stored part is -Im, hence the minus before the sine: modulus
    // 10 at -30 degrees gives Re 8.66 and -Im 5.
    auto reImFromPolar = [&]() {
        const float phi = static_cast<float>(val[kPhase] * M_PI / 180.0);
        if (!have[kRe]) set(kRe, std::cos(phi) * val[kModZ]);
        if (!have[kMinusIm]) set(kMinusIm, -std::sin(phi) * val[kModZ]);
    };
    // A frequency not above zero or an amplitude of zero gives nothing here. If the header lists
    // the derived variables, the count then falls short and ReadPointLine refuses the line.
    if (present(kFreq) && present(kModE) && present(kModI) && present(kPhase) && v.Given[kFreq] &&
        v.Given[kModE] && v.Given[kModI] && v.Given[kPhase] && val[kFreq] > 0 && val[kModE] != 0 &&
        val[kModI] != 0) {
        if (!have[kModZ]) set(kModZ, double(val[kModE]) / val[kModI]); // rounds as the 32-bit quotient
        reImFromPolar();
        if (!have[kCm2]) {
            // Needs -Im, so it has to come after reImFromPolar.
            const double x = 2 * M_PI * val[kFreq] * val[kMinusIm] * 1e-6;
            set(kCm2, x * x);
        }
    }
    if (present(kRe) && present(kMinusIm) && have[kRe] && have[kMinusIm]) {
        if (!have[kModZ])
            set(kModZ, std::sqrt(double(val[kRe]) * val[kRe] + double(val[kMinusIm]) * val[kMinusIm]));
        if (!have[kPhase]) {
            float phase = 0;
            // With Re at zero the sign of -Im alone decides: 5 gives -90, and 0 or less gives 90.
            // Otherwise Re 3 and -Im 3 give atan2(-3, 3), that is -45 degrees.
            if (val[kRe] == 0)
                phase = val[kMinusIm] > 0 ? -90.0f : 90.0f;
            else
                phase =
                    static_cast<float>(std::atan2(-double(val[kMinusIm]), double(val[kRe])) * 180.0 / M_PI);
            set(kPhase, phase);
        }
    }
    // Serves the group of which only modulus and phase were read. After the cases above it changes
    // nothing, because the parts already held are left alone.
    if (present(kModZ) && present(kPhase) && have[kModZ] && have[kPhase]) reImFromPolar();
    // The modulus first: the parts of an infinite modulus are infinite too.
    for (int s : {kModZ, kRe, kMinusIm, kPhase, kCm2})
        if (derived[static_cast<size_t>(s)] && present(s) && !std::isfinite(val[static_cast<size_t>(s)])) {
            if (refusal)
                *refusal = "the " + VarCatalogue().VAR_NAME[static_cast<size_t>(g[static_cast<size_t>(s)])] +
                           " it gives lies beyond what the file stores";
            return -1;
        }
    int counted = 0;
    // Counts only what was derived here and has a place in the header; values read from the line
    // were counted by ReadPointLine.
    for (int s : {kRe, kMinusIm, kModZ, kPhase, kCm2}) {
        if (!derived[static_cast<size_t>(s)] || !present(s)) continue;
        // A value that cannot be stored ends the count early, which makes the total fall short and
        // the line fail.
        if (store &&
            !StoreValue(rec, layout, point, layout.IdMap[static_cast<size_t>(g[static_cast<size_t>(s)])],
                        val[static_cast<size_t>(s)]))
            break;
        ++counted;
    }
    return counted;
}

// The number of a value text already cleaned of blanks (decimal point "."); false when it is none.
bool ParseNumber(const char* first, const char* last, double& value) {
    // from_chars takes no leading plus, so one is dropped. "+-5", "++5" and a lone "+" keep theirs
    // and are refused by it.
    if (first < last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    const auto r = std::from_chars(first, last, value);
    return r.ec == std::errc() && r.ptr == last;
}

// Powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowers = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The plain forms ("-12.5", "1,5", "3.2e-4") read from `p` up to the separator or the end of the line,
// where `stop` is left: a mantissa below 2^53 scaled by an exact power of ten rounds once, as the full
// conversion does. False when the text needs the full rules (blanks, long mantissas, large exponents...).
bool FastNumber(const char* p, const char* end, char separator, double& value, const char*& stop) {
    // The separator is never a decimal point: with ',' as separator "1,5" is two columns, with a
    // tab it is 1.5.
    auto isPoint = [separator](char ch) { return (ch == '.' || ch == ',') && ch != separator; };
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    bool any = false;
    // Leading zeros do not count as digits. The limit of 18 keeps the mantissa within 64 bits;
    // integer digits beyond it only raise the scale, and such a text is refused further down
    // because it has more than 15 digits.
    for (; p < end && *p >= '0' && *p <= '9'; ++p, any = true)
        if (digits < 18) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            if (mantissa != 0) ++digits;
        } else {
            ++scale;
        }
    if (p < end && isPoint(*p)) {
        // Each fraction digit lowers the scale by one: "12.5" gives mantissa 125 and scale -1,
        // "0.001" gives 1 and -3.
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, any = true)
            if (digits < 18) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                if (mantissa != 0) ++digits;
                --scale;
            }
    }
    if (!any) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negExp = false;
        if (p < end && (*p == '-' || *p == '+')) negExp = *p++ == '-';
        if (p == end || *p < '0' || *p > '9') return false;
        int e = 0;
        // The exponent stops growing past 10000, so a long run of digits cannot overflow the int;
        // the range check below refuses it.
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if (e < 10000) e = e * 10 + (*p - '0');
        scale += negExp ? -e : e;
    }
    // Fifteen digits stay below 2^53 and powers up to 1e22 are exact, so the single operation
    // below rounds once. Anything else goes to the full conversion.
    if ((p != end && *p != separator) || digits > 15 || scale < -22 || scale > 22) return false;
    const auto m = static_cast<double>(mantissa);
    // "3.2e-4" has mantissa 32 and scale -1 - 4 = -5, and is computed as 32 / 1e5. Dividing keeps
    // the power exact, which a factor of 1e-5 would not be.
    value = scale < 0 ? m / kExactPowers[static_cast<size_t>(-scale)]
                      : m * kExactPowers[static_cast<size_t>(scale)];
    if (negative) value = -value;
    stop = p;
    return true;
}

// The value text of one column: blanks and 0x01 characters are dropped, "." and "," are decimal points,
// anything else must be a number character. With `convert` the number too.
bool ParseValueText(const char* first, const char* last, double& value, bool convert) {
    bool clean = true;
    bool empty = true;
    for (const char* q = first; q < last; ++q) {
        const char ch = *q;
        if (ch == ' ' || ch == '\x01') {
            clean = false;
            continue;
        }
        if (!IsNumberChar(ch)) return false;
        empty = false;
    }
    if (empty) return false;
    // For a column that is read over: its characters are still checked, so a word in it refuses
    // the line.
    if (!convert) return true;
    const char* stop = nullptr;
    // The field is already cut out, so the separator passed is a zero byte and both '.' and ','
    // serve as decimal point.
    if (clean && FastNumber(first, last, '\0', value, stop)) return true;
    char text[64];
    size_t len = 0;
    for (const char* q = first; q < last; ++q) {
        char ch = *q;
        // Blanks vanish inside the number too: "1 234,5" is converted as "1234.5".
        if (ch == ' ' || ch == '\x01') continue;
        if (ch == ',') ch = '.';
        if (len == sizeof text) return false; // no number is that long
        text[len++] = ch;
    }
    return ParseNumber(text, text + len, value);
}

} // namespace

// Types and ImpedanceIds are not touched here; BuildIdMap clears and refills them.
void TImportLayout::Reset() {
    Header = TFileVarRec{};
    Factors.fill(1.0f);
    ColumnMap.fill(0);
    IdMap.fill(-1);
    CustomNames.clear();
    NextCustomId = kFirstCustomVarId;
    Columns = 0;
}

// Rebuilds from the header everything that is looked up by id or header index. If an id stood
// twice in the header, the later place would win.
void TImportLayout::BuildIdMap() {
    IdMap.fill(-1);
    Types.fill(0);
    ImpedanceIds.fill(false);
    for (int k = 1; k <= Header.NbVar; ++k) {
        const int id = Header.VarIds[static_cast<size_t>(k - 1)];
        if (id >= 1 && id <= kMaxVarId) IdMap[static_cast<size_t>(id)] = static_cast<int16_t>(k);
        Types[static_cast<size_t>(k)] = VarType(id);
        for (const auto& g : kImpedanceGroups)
            if (std::find(g.begin(), g.end(), id) != g.end()) ImpedanceIds[static_cast<size_t>(k)] = true;
    }
}

// Leaves `layout` as it was when the code is unknown.
bool GetImportLayout(int code, TImportLayoutDefaults& layout) {
    for (const TLayoutCode& l : kLayouts)
        if (l.Code == code) {
            layout = l.Layout;
            return true;
        }
    return false;
}

// Writes the format's layout into the user settings, from which BuildColumnVars and LayoutMatches
// read. An unknown code changes nothing.
bool ApplyImportLayout(int code) {
    TImportLayoutDefaults d;
    if (!GetImportLayout(code, d)) return false;
    foundation::TUserSettings& s = foundation::UserSettings();
    s.ColumnSeparator = d.Separator;
    s.AutoDetectVariables = d.AutoDetect;
    s.NumberOfColumns = d.Columns;
    // All listed types are copied, also those past the number of columns, so the first entries of
    // the user's own column choice are replaced even for a format that detects its columns.
    for (size_t i = 0; i < d.Types.size(); ++i)
        s.ColumnVariables[i] = d.Types[i];
    s.CurrentConv = d.Convention;
    return true;
}

// ImportFormatEntryOfFilter returns positions in this list, so inserting or moving an entry means
// changing its arithmetic too.
const std::array<TFormatEntry, 20> ForeignFormatList = {{
    {"Chi", 5},
    {"CONDECON", 6},
    {"CONDECV (Ewe/V, I/A)", 7},
    {"CView ZView", 8},
    {"Quimbo", 255},
    {"Quimbo log", 254},
    {"FRA", 9},
    {"Gamry", 10},
    {"GPES", 11},
    {"GPES CV VA (Ewe/V, I/A)", 12},
    {"GPES CM (Time/s, I/A)", 13},
    {"GPES PSA (Ewe/V, dt/dE/s/V, Time/s)", 15},
    {"GPES ECN (Time/s, Ewe/V, I/A)", 16},
    {"PowerSuite", 17},
    {"PowerCorr (I/A, Ewe/V)", 18},
    {"PowerCV (Ewe/V, I/A)", 19},
    {"PowerPulse (I/A, Ewe/V)", 20},
    {"PowerSine (Re(Z)/Ohm, -Im(Z)/Ohm)", 21},
    {"PowerStep (Time/s, I/A)", 22},
    {"Voltamaster", 23},
}};

// Pairs of description and patterns, separated by '|'. FilterPatterns and
// ImportFormatEntryOfFilter count these pairs from 1, so their order is part of the mapping.
const char* const kImportFileFilter =
    "Chi files (*.TXT)|*.TXT|CONDECON files (*.CVF)|*.CVF|CONDECON (Ewe/V, I/A) (*.CV))|*.CV|"
    "CView ZView files (*.TXT)|*.TXT|Quimbo files (*.ELT)|*.ELT|Quimbo log files (*.LOG)|*.LOG|"
    "FRA files (*.?00)|*.?00|Gamry files (*.DTA)|*.DTA|GPES files (*.O?W))|*.O?W|"
    "GPES CV (Ewe/V, I/A) (*.OCW))|*.OCW|GPES CM (Time/s, I/A) (*.OXW))|*.OXW|"
    "GPES VA (Ewe/V, I/A) (*.OEW))|*.OEW|GPES PSA (Ewe/V, dt/dE/s/V, Time/s) (*.OPW))|*.OPW|"
    "GPES ECN (Time/s, Ewe/V, I/A) (*.ONW))|*.ONW|PowerSuite (*.TXT)|*.TXT|"
    "PowerCorr (I/A, Ewe/V) (*.TXT)|*.TXT|PowerCV (Ewe/V, I/A) (*.TXT)|*.TXT|"
    "PowerPulse (Estep/V Idelta/A) (*.TXT)|*.TXT|PowerSine (Re(Z)/Ohm, -Im(Z)/Ohm) (*.TXT)|*.TXT|"
    "PowerStep (Time/s I/A) (*.TXT)|*.TXT|Voltamaster files (*.CRV)|*.CRV|"
    "Text files (*.TXT, *.CSV)|*.TXT;*.CSV|All files (*.*)|*.*";

namespace {

// Matches without regard to ASCII case; '?' takes exactly one character and '*' any number, none
// included. "scan.100" matches "*.?00".
bool WildcardMatches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star swallows one more character and matching restarts behind
            // it. Only the last star needs to be remembered.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The patterns of the 1-based filter of an open-dialog filter text; empty when there is no such filter.
std::string FilterPatterns(std::string_view filter, int index) {
    int part = 0;
    size_t start = 0;
    while (start <= filter.size()) {
        const size_t bar = std::min(filter.find('|', start), filter.size());
        // Parts count from 0 and the patterns are the odd ones: filter 1 is part 1, filter 2 is
        // part 3, "*.CVF".
        if (part == 2 * index - 1) return std::string(filter.substr(start, bar - start));
        ++part;
        start = bar + 1;
    }
    return std::string();
}

} // namespace

// Looks only at the name behind the last '/', and is content with one match among patterns
// separated by ';'.
bool FileNameMatchesPatterns(const std::string& fileName, const std::string& patterns) {
    const size_t slash = fileName.find_last_of('/');
    const std::string_view name = slash == std::string::npos ? std::string_view(fileName)
                                                             : std::string_view(fileName).substr(slash + 1);
    size_t start = 0;
    while (start <= patterns.size()) {
        const size_t semicolon = std::min(patterns.find(';', start), patterns.size());
        const std::string_view pattern = std::string_view(patterns).substr(start, semicolon - start);
        // "*.*" is taken as any file, even one without a dot, which the plain wildcard rule would
        // refuse.
        if (pattern == "*.*" || (!pattern.empty() && WildcardMatches(name, pattern))) return true;
        start = semicolon + 1;
    }
    return false;
}

// Turns the 1-based dialog filter into a 0-based position in ForeignFormatList, or -1. Filters 10
// and 12 share one entry, so those from 13 on lie two behind: 13 gives 11, and 21 gives 19, the
// last. The two general filters after them give -1.
int ImportFormatEntryOfFilter(int filter, const std::string& fileName) {
    constexpr int kGpesCvVaEntry = 9, kGpesCmEntry = 10;
    int entry = -1;
    if (filter >= 1 && filter <= 9)
        entry = filter - 1;
    else if (filter == 10 || filter == 12)
        entry = kGpesCvVaEntry;
    else if (filter == 11)
        entry = kGpesCmEntry;
    else if (filter >= 13 && filter <= 21)
        entry = filter - 2;
    // A name typed by hand may not fit the chosen filter; the filter then says nothing of the
    // format.
    if (entry < 0 || !FileNameMatchesPatterns(fileName, FilterPatterns(kImportFileFilter, filter))) return -1;
    return entry;
}

// The name has to match exactly, case included; 0 means no such format.
int FormatCodeOfName(const std::string& name) {
    for (const TFormatEntry& e : ForeignFormatList)
        if (name == e.Name) return e.Code;
    return 0;
}

std::string FormatNameOfCode(int code) {
    // The two codes share one list entry, so the name does not lead back to the first:
    // FormatCodeOfName gives the code of the entry.
    if (code == kFmtGpesVa) code = kFmtGpesCvVa;
    for (const TFormatEntry& e : ForeignFormatList)
        if (e.Code == code) return e.Name;
    return std::string();
}

// Tells whether the current settings are what ApplyImportLayout would set for this code, which can
// hold for several codes at once.
bool LayoutMatches(int code) {
    TImportLayoutDefaults d;
    if (!GetImportLayout(code, d)) return false;
    const foundation::TUserSettings& s = foundation::UserSettings();
    if (d.Separator != s.ColumnSeparator || d.AutoDetect != s.AutoDetectVariables ||
        d.Convention != s.CurrentConv)
        return false;
    // With automatic detection the titles decide the columns, so number and types in the settings
    // do not matter.
    if (s.AutoDetectVariables) return true;
    if (d.Columns != s.NumberOfColumns) return false;
    for (size_t c = 0; c < d.Columns && c < d.Types.size(); ++c)
        if (d.Types[c] != s.ColumnVariables[c]) return false;
    return true;
}

// The order decides the guess: codes ascend, with the two Quimbo codes last. Tab separated formats
// with automatic detection share one layout and all turn up together.
std::vector<int> MatchingFormatCodes() {
    std::vector<int> order;
    for (int code = kFmtChi; code <= kFmtVoltamaster; ++code)
        order.push_back(code);
    order.push_back(kFmtQuimbo);
    order.push_back(kFmtQuimboLog);
    std::vector<int> matches;
    for (int code : order)
        if (static_cast<int>(matches.size()) < kMaxGuesses && LayoutMatches(code)) matches.push_back(code);
    return matches;
}

// Chooses among formats that the settings cannot tell apart, leaning on the format now shown; 0
// when nothing matches.
int GuessFormatCode(const std::vector<int>& matches, int shownCode) {
    if (matches.empty()) return 0;
    auto family = [](int code) {
        if (code == kFmtCondecon || code == kFmtCondecv) return 1;
        if (code >= kFmtGpes && code <= kFmtGpesEcn) return 2;
        if (code >= kFmtPowerSuite && code <= kFmtPowerStep) return 3;
        return 0;
    };
    // Starts at the second match because the first is the fallback anyway. Codes 7, 12 and 14
    // share one layout: with a GPES format on show, 12 is returned rather than 7.
    for (size_t i = 1; i < matches.size(); ++i)
        if (matches[i] == shownCode || (family(shownCode) != 0 && family(matches[i]) == family(shownCode)))
            return matches[i];
    return matches.front();
}

// Accepts the catalogue name itself or name and unit written as "n / u", "n (u)" or "n(u)",
// whatever the case.
bool TitleMatchesVarName(const std::string& name, std::string_view text) {
    if (SameText(name, text)) return true;
    const std::string n = VarTitleName(name);
    const std::string u = VarTitleUnit(name);
    return SameText(n + " / " + u, text) || SameText(n + " (" + u + ")", text) ||
           SameText(n + "(" + u + ")", text);
}

// Collects titles from four sources, and the order of the sources settles ties: a custom unit
// spelled like a catalogue name yields the catalogue variable. The custom units are read once, so
// an index built before they change does not know the new ones.
TTitleIndex::TTitleIndex() {
    for (const TForeignTitle& t : kForeignColumnTitles)
        Add(t.Title, TMatch{0, t.Id, t.Factor}, false, false);
    for (int id = 1; id <= kMaxVarId; ++id)
        Add(VarCatalogue().VAR_NAME[static_cast<size_t>(id)], TMatch{0, id, 1}, false, true);
    const auto& custom = foundation::CustomUnitList();
    for (size_t k = 0; k < custom.size(); ++k)
        Add(custom[k], TMatch{0, 0, 1, static_cast<int>(k)}, true, true);
    for (size_t k = 0; k < FuelCellTitles.size(); ++k)
        Add(FuelCellTitles[k], TMatch{0, 0, 1, -1, static_cast<int>(k)}, true, true);
    // Longest first; titles of one length keep the order above, so the first that matches wins.
    for (auto& entries : ByFirst)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TEntry& a, const TEntry& b) { return a.Match.Length > b.Match.Length; });
}

void TTitleIndex::Add(std::string_view title, const TMatch& match, bool custom, bool variants) {
    if (title.empty()) return;
    TEntry entry{std::string(title), match, custom};
    entry.Match.Length = title.size();
    std::vector<std::string> texts{entry.Text};
    if (variants) {
        // The other spellings TitleMatchesVarName takes, where they are as long as the title (a title
        // is looked for as a text of its own length).
        const std::string n = VarTitleName(entry.Text), u = VarTitleUnit(entry.Text);
        for (std::string other : {n + " / " + u, n + " (" + u + ")", n + "(" + u + ")"})
            if (other.size() == title.size() &&
                std::none_of(texts.begin(), texts.end(),
                             [&](const std::string& t) { return SameText(t, other); }))
                texts.push_back(std::move(other));
    }
    for (std::string& text : texts) {
        // Entries are grouped by their first byte in lower case, so a lookup compares only titles
        // that can match. The unsigned cast keeps bytes above 127 from becoming negative indexes.
        entry.Text = std::move(text);
        ByFirst[static_cast<uint8_t>(Lower(entry.Text[0]))].push_back(entry);
    }
}

// The entries are sorted by falling length, so the first hit is the longest: "Time (s)" is taken
// whole, not as "Time" with a rest. Length 0 tells that nothing matched.
TTitleIndex::TMatch TTitleIndex::LongestAt(std::string_view rest, bool customAllowed) const {
    if (rest.empty()) return {};
    for (const TEntry& e : ByFirst[static_cast<uint8_t>(Lower(rest[0]))])
        if (e.Match.Length <= rest.size() && (customAllowed || !e.Custom) &&
            SameText(rest.substr(0, e.Match.Length), e.Text))
            return e.Match;
    return {};
}

// Builds a complete title index for this one line; a caller that tries many lines does better to
// build one and pass it.
bool ParseTitleLine(const std::string& line, int lineNumber, bool voltamaster, TImportLayout& layout) {
    return ParseTitleLine(line, lineNumber, voltamaster, layout, TTitleIndex());
}

namespace {

// The title line's layout and column types, nothing written or reported.
bool ParseTitleColumns(const std::string& line, int lineNumber, bool voltamaster, TImportLayout& layout,
                       const TTitleIndex& titles, std::vector<uint8_t>& types) {
    layout.Reset();
    if (line.empty()) return false;
    if (ParseDigiElchTitle(line, layout, types)) {
        layout.BuildIdMap();
        return true;
    }
    // The letter form is tried on the second line of a file only, since a short word made of these
    // letters could otherwise pass for it.
    if (voltamaster && lineNumber == 2) {
        if (ParseVoltamasterTitle(line, layout, types)) {
            layout.BuildIdMap();
            return true;
        }
        // A refused letter line may have added variables already, which must not mix with those of
        // the general titles.
        layout.Reset();
    }
    if (!ParseGeneralTitle(line, layout, titles, types)) {
        layout.Reset();
        return false;
    }
    layout.BuildIdMap();
    // Has to wait until all columns are in, since a later column may give a value itself. AddVar
    // keeps the id map and types current, so the map needs no second build.
    AddDerivedImpedanceVars(layout);
    return true;
}

} // namespace

bool ParseTitleLine(const std::string& line, int lineNumber, bool voltamaster, TImportLayout& layout,
                    const TTitleIndex& titles) {
    std::vector<uint8_t> types;
    // Settings and report are reached only by a recognised title line; a refused one leaves both
    // alone.
    if (!ParseTitleColumns(line, lineNumber, voltamaster, layout, titles, types)) return false;
    WriteColumnTypes(types);
    if (const auto& report = TextImportHooks().OnImportTitleLine) {
        std::string shown = line;
        std::replace(shown.begin(), shown.end(), '\t', ' ');
        int columns = layout.Columns;
        report(shown, columns);
    }
    return true;
}

// Runs the same parse into a layout that is thrown away, so a line can be tried without changing
// the settings or calling the hook.
bool IsTitleLine(const std::string& line, int lineNumber, bool voltamaster, const TTitleIndex& titles) {
    TImportLayout layout;
    std::vector<uint8_t> types;
    return ParseTitleColumns(line, lineNumber, voltamaster, layout, titles, types);
}

// Formats with automatic detection store 0 columns, hence the lower limit of 1.
void BuildColumnVars(TImportLayout& layout) {
    const foundation::TUserSettings& s = foundation::UserSettings();
    BuildColumnVars(std::clamp<int>(s.NumberOfColumns, 1, kMaxImportColumns), s.ColumnVariables.data(),
                    layout);
}

// Builds the layout from column types instead of titles; `types` must hold at least as many
// entries as the clamped number of columns. No derived impedance variables are added on this way.
void BuildColumnVars(int columns, const uint8_t* types, TImportLayout& layout) {
    layout.Reset();
    const auto& custom = foundation::CustomUnitList();
    columns = std::clamp(columns, 1, kMaxImportColumns);
    for (int c = 1; c <= columns; ++c) {
        const uint8_t t = types[c - 1];
        int id = 0;
        float factor = 1;
        if (t < kImportColumnTypes) {
            id = kColumnTypeVars[t].Id;
            factor = kColumnTypeVars[t].Factor;
        } else {
            // A type below the first custom one would wrap to a huge k and fail the size check. A
            // column without a custom unit or a free id is read over.
            const size_t k = t - kFirstCustomColumnType;
            if (k < custom.size() && layout.NextCustomId <= kLastCustomVarId) {
                id = layout.NextCustomId++;
                layout.CustomNames.push_back(custom[k].substr(0, 30));
            }
        }
        uint8_t index = 0;
        if (id != 0 && !layout.HasVar(id)) index = static_cast<uint8_t>(AddVar(layout, id, factor));
        layout.ColumnMap[static_cast<size_t>(c)] = index;
    }
    layout.Columns = columns;
    layout.BuildIdMap();
}

// Flips the sign of currents and charges by way of their factors, so an I/A column goes from 1000
// to -1000. It must follow the building of the layout, which resets the factors, and run once: a
// second call would undo the first.
void ApplyCurrentConvention(bool inverted, TImportLayout& layout) {
    if (!inverted) return;
    for (int k = 1; k <= layout.Header.NbVar; ++k) {
        const int id = layout.Header.VarIds[static_cast<size_t>(k - 1)];
        if (IsCurrentVar(id) || IsChargeVar(id)) layout.Factors[static_cast<size_t>(k)] *= -1.0f;
    }
}

// Reads one point; true only when every header variable received a value. Without `store` or a
// record it merely checks the line. Values go into the cache as they are read, so after false the
// point's bytes may be partly written and must not count as a point. `refusal` stays empty unless
// a value was out of range.
bool ReadPointLine(std::string_view line, char separator, const TImportLayout& layout, TDataFileRec* rec,
                   bool store, int32_t pointIndex, std::string* refusal) {
    if (refusal) refusal->clear();
    store = store && rec != nullptr;
    // Where the point's values go in the write cache (checked once for the line).
    uint8_t* point = nullptr;
    if (store) {
        if (rec->Cache.empty() || pointIndex < rec->FirstCachedPoint || pointIndex > rec->LastCachedPoint)
            return false;
        const size_t at =
            static_cast<size_t>(pointIndex - rec->FirstCachedPoint) * static_cast<size_t>(rec->PointSize);
        if (at + static_cast<size_t>(rec->PointSize) > rec->Cache.size()) return false;
        point = rec->Cache.data() + at;
    }
    const char* p = line.data();
    const char* const end = p + line.size();
    // Leading tabs and blanks are indentation, not empty columns. A leading ',' is no such thing:
    // it leaves an empty first field, which is refused.
    while (p < end && (*p == '\t' || *p == ' '))
        ++p;
    if (p >= end) return false;
    std::array<TImpedanceValues, kImpedanceGroups.size()> imp{};
    bool anyImpedance = false;
    int counted = 0;
    int c = 0;
    bool gap = false; // separators in a row between two values
    while (p < end) {
        if (++c > kMaxImportColumns) return false;
        const char* field = p;
        const int k = layout.ColumnMap[static_cast<size_t>(c)];
        double value = 0;
        // Most values are plain numbers read in one pass up to the separator; any other text goes
        // through the full rules.
        if (k < 1 || !FastNumber(field, end, separator, value, p)) {
            // The field runs to the next separator; FastNumber sets the stop only when it
            // succeeds.
            p = field;
            while (p < end && *p != separator)
                ++p;
            if (!ParseValueText(field, p, value, k >= 1)) return false;
        }
        if (k >= 1) {
            // The factor comes before the range check, so what is tested is the stored unit:
            // 0.0025 A is checked and written as 2.5 mA.
            value *= layout.Factors[static_cast<size_t>(k)];
            const int id = layout.Header.VarIds[static_cast<size_t>(k - 1)];
            const uint8_t type = layout.Types[static_cast<size_t>(k)];
            uint8_t* target = point ? point + rec->VarOffsets[static_cast<size_t>(k)] : nullptr;
            // A number beyond what its variable stores would become an infinity taken for a measure.
            if (!std::isfinite(value) ||
                (type == kVarSingle && std::fabs(value) > std::numeric_limits<float>::max())) {
                if (refusal) {
                    // A custom variable by the title the user gave it.
                    const size_t custom = static_cast<size_t>(id - kFirstCustomVarId);
                    const std::string title = id >= kFirstCustomVarId && id <= kLastCustomVarId &&
                                                      custom < layout.CustomNames.size()
                                                  ? layout.CustomNames[custom]
                                                  : VarCatalogue().VAR_NAME[static_cast<size_t>(id)];
                    *refusal = "its value of column " + std::to_string(c) + " (" + title +
                               ") lies beyond what the file stores";
                }
                return false;
            }
            if (type == kVarSingle) {
                const auto v = static_cast<float>(value);
                if (target) PutF32(target, v);
                if (layout.ImpedanceIds[static_cast<size_t>(k)]) {
                    // One variable may sit in several groups, so the search goes on after a hit: a
                    // frequency lands in all four.
                    for (size_t g = 0; g < kImpedanceGroups.size(); ++g)
                        for (size_t sl = 0; sl < kImpSlots; ++sl)
                            if (kImpedanceGroups[g][sl] == id) {
                                imp[g].Value[sl] = v;
                                imp[g].Given[sl] = true;
                                anyImpedance = true;
                            }
                }
            } else if (type == kVarDouble) {
                if (target) PutF64(target, value);
            } else {
                return false;
            }
            ++counted;
        }
        const char* const after = p;
        while (p < end && *p == separator)
            ++p;
        // Separators at the end of the line do not count. "1,,3" has a gap and gives two values,
        // so a layout of three columns refuses it.
        gap = gap || (separator != ' ' && p - after > 1 && p < end);
    }
    // Separators in a row count as one (columns aligned by tabs or blanks): on a line of fewer values than
    // the layout's columns they left a value out, and the values after it would stand under the wrong
    // columns. A run of blanks always stands between two values, so a blank-separated line must give
    // every column; any other separator only where separators in a row left a value out.
    if ((gap || separator == ' ') && c < layout.Columns) return false;
    if (anyImpedance)
        for (size_t g = 0; g < kImpedanceGroups.size(); ++g) {
            const int derived =
                DeriveImpedance(kImpedanceGroups[g], imp[g], layout, rec, store, pointIndex, refusal);
            if (derived < 0) return false;
            counted += derived;
        }
    // Read and derived values together must fill the header: Freq, Re and -Im count 3, modulus and
    // phase 2, for a header of 5. This also catches a line that ends too early.
    return counted == layout.Header.NbVar;
}

// Tests the first word only, which ends at the separator, a blank, a tab or ';': "12.5;3" passes,
// "Time" does not, nor does a blank line.
bool BeginsWithNumber(std::string_view line, char separator) {
    const size_t from = line.find_first_not_of(" \t");
    if (from == std::string_view::npos) return false;
    size_t to = from;
    while (to < line.size() && line[to] != separator && line[to] != ' ' && line[to] != '\t' &&
           line[to] != ';')
        ++to;
    double value = 0;
    return ParseValueText(line.data() + from, line.data() + to, value, true);
}

// Fills all six places: missing ids become 0 and ids past the sixth are dropped.
void SetVarGroup(std::array<int16_t, 6>& group, const std::vector<int32_t>& ids) {
    for (size_t i = 0; i < group.size(); ++i)
        group[i] = i < ids.size() ? static_cast<int16_t>(ids[i]) : int16_t{0};
}

} // namespace lu::textio
