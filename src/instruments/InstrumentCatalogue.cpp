/*
 * Maps hardware codes to display names and back, using constant tables in which the position of a
 * text is its code. Name functions replace a code outside their table with a fallback text, and
 * code functions answer an unmatched name with a fallback number, so neither reports an error. The
 * current-range labels are the exception to the constant data: they live in one shared array that
 * InitialiseInstrumentCatalogue must fill before the labels are read, and that
 * AsciifyCurrentRangeNames later edits in place. The range accessors differ mainly in how they
 * number rows and treat a row outside the table.
 */
#include "instruments/InstrumentCatalogue.h"

#include "foundation/LuFormat.h"
#include "foundation/UserSettings.h"

#include <cctype>
#include <iterator>
#include <vector>

namespace lu::instruments {
namespace {

// Working copy of the range labels, empty until InitialiseInstrumentCatalogue runs. Index 0 is a
// spare, so that a row number can be used directly as the index.
std::array<std::string, kCurrentRangeNameCount + 1> gRangeNames;

// The order is part of the data: codes are positions, so an entry inserted in the middle would
// change the meaning of the codes after it. New models go at the end, and the loop limits in
// GetThermostatCode and AccessoryNames must follow.
const char* const kThermostats[] = {"None",
                                    "Ministat",
                                    "Other",
                                    "Haake F6-C25",
                                    "Haake P2-C25P",
                                    "Haake Phoenix series",
                                    "Neslab RTE & EX series",
                                    "Julabo series"};
const char* const kRotatingElectrodes[] = {"None", "RADIOMETER CTV101", "Other", "PINE RRDE", "ALS RRDE-3A"};
const char* const kQCMs[] = {"None", "SEIKO EG&G QCM922", "Other"};
const char* const kTempProbes[] = {"None", "PT100-Vr1", "Other"};
const char* const kCables[] = {"straight", "standard", "low current", "special"};
// The positions must match the constants in extkind, for example "QCM" at 4 for Microbalance.
const char* const kExtDeviceKinds[] = {"Thermostat", "RDE",          "None",  "Other",
                                       "QCM",        "I monitoring", "Qb-31", "Temperature Probe"};

// The sizes are compared first, which keeps the index valid in both strings. The casts to unsigned
// char matter because std::tolower is undefined for negative values, which bytes above 127 can be
// where char is signed.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Rows 1..64 of the catalogue's current ranges, in row order ("\xB5" is the micro sign).
const char* const kRanges[kCurrentRangeNameCount] = {"10 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "2 A",
                                                     "1 A",
                                                     "5 A",
                                                     "10 A",
                                                     "20 A",
                                                     "1 A",
                                                     "100 mA",
                                                     "10 mA",
                                                     "1 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "Auto",
                                                     "100 mA 40 V",
                                                     "10 mA",
                                                     "1 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "1 nA",
                                                     "80 A",
                                                     "4 A",
                                                     "",
                                                     "4 A",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "1 nA",
                                                     "8 A",
                                                     "1 A",
                                                     "100 mA",
                                                     "10 mA",
                                                     "1 mA",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "50 A",
                                                     "5 A",
                                                     "100 A",
                                                     "150 A",
                                                     "1 A",
                                                     "4 A",
                                                     "100 \xB5"
                                                     "A",
                                                     "10 \xB5"
                                                     "A",
                                                     "1 \xB5"
                                                     "A",
                                                     "100 nA",
                                                     "10 nA",
                                                     "1 nA",
                                                     "100 pA",
                                                     "10 pA",
                                                     "1 pA",
                                                     "5 A",
                                                     "10 A",
                                                     "20 A",
                                                     "40 A"};

// N is deduced from the array, so the bound follows the table when it grows. The code is unsigned
// and needs no lower check.
template <size_t N> std::string Lookup(const char* const (&table)[N], uint8_t code) {
    return code < N ? table[code] : "None";
}

} // namespace

std::string GetThermostatName(uint8_t code) {
    return Lookup(kThermostats, code);
}
std::string GetRotatingElectrodeName(uint8_t code) {
    return Lookup(kRotatingElectrodes, code);
}
std::string GetQCMName(uint8_t code) {
    return Lookup(kQCMs, code);
}
std::string GetTempProbeName(uint8_t code) {
    return Lookup(kTempProbes, code);
}

// The kind selects the table and the code the entry, so the same code 1 is "Ministat" for a
// thermostat and "PT100-Vr1" for a temperature probe.
std::string GetAccessoryName(uint8_t kind, uint8_t code) {
    switch (kind) {
    case extkind::Thermostat:
        return GetThermostatName(code);
    case extkind::RotatingElectrode:
        return GetRotatingElectrodeName(code);
    // These three kinds have no list of models, so the code is ignored.
    case extkind::Other:
    case extkind::CurrentMonitor:
    case extkind::Qb31:
        return "Other";
    case extkind::Microbalance:
        return GetQCMName(code);
    case extkind::TempProbe:
        return GetTempProbeName(code);
    default:
        return "None";
    }
}

// The search starts at 1 because "None" needs no match: it ends in the same 0 as an unknown name.
uint8_t GetThermostatCode(const std::string& name) {
    for (uint8_t c = 1; c <= 7; ++c)
        if (SameTextNoCase(name, kThermostats[c])) return c;
    return 0;
}

// Two names lead to one code, but only the one in the table comes back: "TACUSSEL CTV101" gives 1,
// and GetRotatingElectrodeName(1) gives "RADIOMETER CTV101". Saving by code thus replaces an older
// name.
uint8_t GetRotatingElectrodeCode(const std::string& name) {
    for (const char* n : {"TACUSSEL CTV101", "RADIOMETER CTV101"})
        if (SameTextNoCase(name, n)) return 1;
    for (const char* n : {"PAR 636 RDE", "PINE RRDE"})
        if (SameTextNoCase(name, n)) return 3;
    if (SameTextNoCase(name, "ALS RRDE-3A")) return 4;
    if (SameTextNoCase(name, "Other")) return 2;
    return 0;
}

uint8_t GetAccessoryCode(uint8_t kind, const std::string& name) {
    // A microbalance or a temperature probe is named from its own list: through the thermostats' list its
    // name gave no device, and the block read back counted as unused.
    const auto inList = [&](const auto& table) -> uint8_t {
        // Position 0 is skipped so that a result of 0 can mean "not in this list", which the
        // callers below test for.
        for (uint8_t c = 1; c < std::size(table); ++c)
            if (SameTextNoCase(name, table[c])) return c;
        return 0;
    };
    switch (kind) {
    case extkind::RotatingElectrode:
        return GetRotatingElectrodeCode(name);
    case extkind::Microbalance:
        // A zero result is false and leaves the switch, so the name is then tried in the
        // thermostats' list. A rotating electrode returns directly and has no such second try.
        if (const uint8_t c = inList(kQCMs)) return c;
        break;
    case extkind::TempProbe:
        if (const uint8_t c = inList(kTempProbes)) return c;
        break;
    default:
        break;
    }
    // This also serves the kinds without a list of their own: GetAccessoryName calls their devices
    // "Other", which stands at position 2 of the thermostats' list and so gives 2.
    return GetThermostatCode(name);
}

// The code is signed, so both ends are checked. Lookup is not used because its fallback text is
// "None", not "unknown".
std::string GetCableTypeName(int32_t code) {
    return code >= 0 && code <= 3 ? kCables[code] : "unknown";
}

// The 255 for an unmatched name lies outside the table, so GetCableTypeName turns it into
// "unknown", and that text gives 255 again.
int32_t GetCableTypeCode(const std::string& name) {
    for (int32_t c = 0; c <= 3; ++c)
        if (SameTextNoCase(name, kCables[c])) return c;
    return 255;
}

std::string GetExtDeviceKindName(uint8_t kind) {
    return Lookup(kExtDeviceKinds, kind);
}

// Position 2 is left out because "None" and an unmatched text share the final return. Unlike the
// device names, the comparison respects case: "RDE" gives 1 but "rde" gives 2.
uint8_t GetExtDeviceKindCode(const std::string& name) {
    for (uint8_t k = 0; k < 8; ++k)
        if (k != 2 && name == kExtDeviceKinds[k]) return k;
    return 2;
}

// Labels are not unique, for example rows 5 and 9 both read "1 A", so a row cannot be found again
// from its text alone.
const std::array<std::string, kCurrentRangeNameCount + 1>& CurrentRangeNames() {
    return gRangeNames;
}

// Returns a reference into the shared array, so a caller that keeps it sees the text change when
// the labels are converted or filled again. Falling back to row 1 means there is always a string
// to refer to.
const std::string& CurrentRangeName(int entry) {
    return gRangeNames[static_cast<size_t>(entry >= 1 && entry <= kCurrentRangeNameCount ? entry : 1)];
}

// Row 65 has no element in the array and must be answered before the index is used. Other rows
// outside the table give an empty text here, where CurrentRangeName would give row 1.
std::string CurrentRangeRowLabel(int row) {
    if (row == kCurrentRangeRowCount) return "UNK";
    return row >= 1 && row <= kCurrentRangeNameCount ? gRangeNames[static_cast<size_t>(row)] : std::string();
}

// Changes the shared labels for every later reader. Only another run of
// InitialiseInstrumentCatalogue brings the micro signs back.
void AsciifyCurrentRangeNames() {
    for (int row = 1; row <= kCurrentRangeNameCount; ++row)
        foundation::UnitCharsToAscii(gRangeNames[static_cast<size_t>(row)]);
}

// Stored values count from 0: value 0 is row 1, "10 mA", and value 1 is row 2. The same number
// passed to MemoryCurrentRangeName means the row before, so the two forms must not be mixed.
const std::string& StoredCurrentRangeName(int value) {
    return CurrentRangeName(value + 1);
}
const std::string& MemoryCurrentRangeName(int value) {
    return CurrentRangeName(value);
}

// Rebuilds each label from the constant table, so running it again undoes an earlier conversion to
// ASCII units.
void InitialiseInstrumentCatalogue() {
    gRangeNames[0].clear();
    // Entry i of the table becomes row i + 1. In that table the literals are split after "\xB5"
    // because the following A is itself a hexadecimal digit and would be read as part of the
    // escape. The longest present label has 11 characters, so the cut to the capacity changes none
    // of them.
    for (int i = 0; i < kCurrentRangeNameCount; ++i)
        gRangeNames[static_cast<size_t>(i + 1)] =
            std::string(kRanges[i]).substr(0, kCurrentRangeNameCapacity);
}

// Returns 16 names in table order, with "None" and "Other" appearing once for each of the three
// lists. The limits are written out, so a longer table needs its limit raised here, or its new
// names would be missing from the result.
std::vector<std::string> AccessoryNames() {
    std::vector<std::string> names;
    for (uint8_t c = 0; c <= 7; ++c)
        names.push_back(GetThermostatName(c));
    for (uint8_t c = 0; c <= 4; ++c)
        names.push_back(GetRotatingElectrodeName(c));
    for (uint8_t c = 0; c <= 2; ++c)
        names.push_back(GetQCMName(c));
    return names;
}

} // namespace lu::instruments
