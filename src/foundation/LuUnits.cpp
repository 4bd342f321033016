/*
 * Holds the unit lists of each physical quantity and answers three questions about them: the name
 * of an index, the index of a name and the factor between a unit and a base unit. Names and
 * factors sit in parallel tables addressed by the same index, and small shared lookups (NameOf,
 * IndexOf, FactorOf) serve them and supply the defaults for unknown input. The fill functions
 * write the names into a combo box, often as a subset or in another order, so a position in a box
 * is not necessarily a unit index. AsciiMicro is read at each call that writes a name with an
 * ASCII form.
 */
#include "foundation/LuUnits.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "foundation/LuFormat.h"

namespace lu::foundation {

namespace {

// One unit of a list: its text and, when it has one, the text written while AsciiMicro is set.
struct TUnit {
    const char* Text;
    // Null when the unit has a single spelling, which is then written in both modes.
    const char* Ascii = nullptr;
};

// A list with its two answers to bad input: NameDefault for an index out of range and IndexDefault
// for an unknown text. They are set separately, so one cannot be derived from the other.
struct TUnitList {
    std::span<const TUnit> Units;
    const char* NameDefault;
    uint8_t IndexDefault;
};

bool UseAscii() {
    return AsciiMicro;
}

// Chooses at the time of the call, so a name stored earlier, for instance in a combo box, keeps
// the spelling of that moment.
std::string UnitText(const TUnit& unit) {
    return (UseAscii() && unit.Ascii) ? unit.Ascii : unit.Text;
}

// The default name is copied as it stands and does not pass through UnitText. Since it looks like
// an ordinary unit, `ok` is the way to tell a bad index from a real one.
std::string NameOf(const TUnitList& list, uint8_t index, bool* ok = nullptr) {
    const bool inList = index < list.Units.size();
    if (ok) *ok = inList;
    return inList ? UnitText(list.Units[index]) : std::string(list.NameDefault);
}

// First index whose text or ASCII form equals the text, exactly.
int FindUnit(std::span<const TUnit> units, const std::string& text) {
    for (size_t i = 0; i < units.size(); ++i)
        if (text == units[i].Text || (units[i].Ascii && text == units[i].Ascii)) return static_cast<int>(i);
    return -1;
}

// Accepts both spellings in either mode. On failure the returned index is still a usable one, so a
// caller that must notice an unknown text has to look at `ok`.
uint8_t IndexOf(const TUnitList& list, const std::string& text, bool& ok) {
    const int i = FindUnit(list.Units, text);
    ok = i >= 0;
    return ok ? static_cast<uint8_t>(i) : list.IndexDefault;
}

// The array length is part of the type, so the range check follows the table when it grows. The
// neutral fallback of 1 leaves a value unscaled.
template <size_t N>
float FactorOf(const std::array<float, N>& factors, uint8_t index, float fallback = 1.0f) {
    return index < N ? factors[index] : fallback;
}

// Rounds to float once, at the end, so quotients such as 1e3 / 3.6 are worked out in double
// precision first.
constexpr float F(double exact) {
    return static_cast<float>(exact);
}

// clang-format off
// --- The lists ------------------------------------------------------------------------------------

constexpr TUnit kFrequency[] = {{"MHz"}, {"kHz"}, {"Hz"}, {"mHz"}, {"\xB5Hz", "uHz"}};
constexpr TUnitList kFrequencyList{kFrequency, "Hz", 2};
// A value is multiplied by these entries to reach hertz: 2 kHz times 1e3 is 2000 Hz. kFromHertz
// holds the reciprocals, and both must keep the order of kFrequency.
constexpr std::array<float, 5> kToHertz{F(1e6), F(1e3), F(1), F(1e-3), F(1e-6)};
constexpr std::array<float, 5> kFromHertz{F(1e-6), F(1e-3), F(1), F(1e3), F(1e6)};

// The literal is split after the escape because A is a hexadecimal digit; "\xB5V" further down
// needs no split. The same holds for the units that start with C or F.
constexpr TUnit kCurrent[] = {{"A"}, {"mA"}, {"\xB5" "A", "uA"}, {"nA"}, {"pA"}};
constexpr TUnitList kCurrentList{kCurrent, "mA", 1};
constexpr std::array<float, 5> kToMilliAmp{F(1e3), F(1), F(1e-3), F(1e-6), F(1e-9)};
constexpr std::array<float, 5> kFromMilliAmp{F(1e-3), F(1), F(1e3), F(1e6), F(1e9)};

constexpr TUnit kVoltage[] = {{"V"}, {"mV"}, {"\xB5V", "uV"}};
constexpr TUnitList kVoltageList{kVoltage, "V", 0};
constexpr std::array<float, 3> kToVolt{F(1), F(1e-3), F(1e-6)};
constexpr std::array<float, 3> kFromVolt{F(1), F(1e3), F(1e6)};

// The micro-ohm has no ASCII form, so it keeps its micro sign even while AsciiMicro is set.
constexpr TUnit kResistance[] = {{"MOhm"}, {"kOhm"}, {"Ohm"}, {"mOhm"}, {"\xB5Ohm"}};
constexpr TUnitList kResistanceList{kResistance, "Ohm", 1};
// Two tables for two bases: 1 kOhm is 1e3 Ohm here, while kFromOhm gives 1 for the same index.
constexpr std::array<float, 5> kFromKiloOhm{F(1e-3), F(1), F(1e3), F(1e6), F(1e9)};
constexpr std::array<float, 5> kFromOhm{F(1e-6), F(1e-3), F(1), F(1e3), F(1e6)};

constexpr TUnit kPower[] = {{"W"}, {"mW"}, {"\xB5W", "uW"}};
constexpr TUnitList kPowerList{kPower, "mW", 1};
constexpr std::array<float, 3> kFromMilliWatt{F(1e-3), F(1), F(1e3)};
constexpr std::array<float, 3> kFromWatt{F(1), F(1e3), F(1e6)};

// Indexes 0 to 5 are ampere-hour units and 6 to 11 coulomb units. FillChargeUnits relies on that
// boundary, so a new unit in the middle would shift it along with the factor tables.
constexpr TUnit kCharge[] = {{"A.h"}, {"mA.h"}, {"\xB5" "A.h", "uA.h"}, {"nA.h"}, {"pA.h"}, {"fA.h"},
                             {"kC"},  {"C"},    {"mC"},                  {"\xB5" "C", "uC"}, {"nC"}, {"pC"}};
constexpr TUnitList kChargeList{kCharge, "mA.h", 1};
// 1 mA.h is 3.6 C, hence 1 C is 1 / 3.6 = 0.2778 mA.h and 1 kC is 277.8 mA.h.
constexpr std::array<float, 12> kToMilliAmpHour{F(1e3),      F(1),        F(1e-3),     F(1e-6),
                                                F(1e-9),     F(1e-12),    F(1e3 / 3.6), F(1 / 3.6),
                                                F(1e-3 / 3.6), F(1e-6 / 3.6), F(1e-9 / 3.6), F(1e-12 / 3.6)};
constexpr std::array<float, 12> kFromMilliAmpHour{F(1e-3), F(1),   F(1e3),  F(1e6),   F(1e9),   F(1e12),
                                                  F(0.0036), F(3.6), F(3600), F(3.6e6), F(3.6e9), F(3.6e12)};
// Starts from the millicoulomb: 1 mA.h is 3600 mC, so index 1 holds 1 / 3600. The decimal point in
// 3600.0 matters, as an integer division would give 0.
constexpr std::array<float, 12> kFromMilliCoulomb{F(1e-3 / 3600), F(1 / 3600.0), F(1 / 3.6), F(1e3 / 3.6),
                                                  F(1e6 / 3.6),   F(1e9 / 3.6),  F(1e-6),    F(1e-3),
                                                  F(1),           F(1e3),        F(1e6),     F(1e9)};

constexpr TUnit kTime[] = {{"d"}, {"h"}, {"mn"}, {"s"}, {"ms"}, {"\xB5s", "us"}};
constexpr TUnitList kTimeList{kTime, "s", 3};
constexpr std::array<float, 6> kToSecond{F(86400), F(3600), F(60), F(1), F(1e-3), F(1e-6)};
// Kept in double, unlike the other factor tables, so FactorOf, which takes float arrays, cannot
// serve it.
constexpr std::array<double, 6> kFromSecond{1 / 86400.0, 1 / 3600.0, 1 / 60.0, 1, 1e3, 1e6};

// Watt-hour units fill the first four places and joule units the last four, which lets
// FillEnergyUnits drop the joules by taking a shorter prefix.
constexpr TUnit kEnergy[] = {{"kW.h"}, {"W.h"}, {"mW.h"}, {"\xB5W.h", "uW.h"}, {"MJ"}, {"kJ"}, {"J"}, {"mJ"}};
constexpr TUnitList kEnergyList{kEnergy, "W.h", 1};
// 1 W.h is 3600 J, which makes 0.0036 MJ, 3.6 kJ and 3.6e6 mJ.
constexpr std::array<float, 8> kFromWattHour{F(1e-3),   F(1),   F(1e3),    F(1e6),
                                             F(0.0036), F(3.6), F(3600),   F(3.6e6)};
constexpr std::array<float, 8> kFromMilliJoule{F(1e-3 / 3.6e6), F(1 / 3.6e6), F(1 / 3600.0), F(1 / 3.6),
                                               F(1e-9),         F(1e-6),      F(1e-3),       F(1)};

constexpr TUnit kCapacitance[] = {{"F"}, {"mF"}, {"\xB5" "F", "uF"}, {"nF"}, {"pF"}};
constexpr TUnitList kCapacitanceList{kCapacitance, "F", 0};
constexpr std::array<float, 5> kFromMicroFarad{F(1e-6), F(1e-3), F(1), F(1e3), F(1e6)};
constexpr std::array<float, 5> kFromFarad{F(1), F(1e3), F(1e6), F(1e9), F(1e12)};

// "mV/h" stands last, out of size order. The first four indexes agree with those of kind 10 in
// LuUnitTexts.cpp, so inserting it by size would break that match.
constexpr TUnit kScanRate[] = {{"mV/mn"}, {"mV/s"}, {"V/s"}, {"kV/s"}, {"mV/h"}};
constexpr TUnitList kScanRateList{kScanRate, "mV/s", 0};
// 1 V/s is 1000 mV/s, 60000 mV/mn and 3.6e6 mV/h.
constexpr std::array<float, 5> kFromVoltPerSecond{F(60000), F(1000), F(1), F(1e-3), F(3.6e6)};

// The per-second units take 0 to 4 and the per-minute units 5 to 9 in the same order, so adding 5
// to an index changes the time base and keeps the current unit.
constexpr TUnit kCurrentRate[] = {{"A/s"},  {"mA/s"},  {"\xB5" "A/s", "uA/s"},   {"nA/s"},  {"pA/s"},
                                  {"A/mn"}, {"mA/mn"}, {"\xB5" "A/mn", "uA/mn"}, {"nA/mn"}, {"pA/mn"}};
constexpr TUnitList kCurrentRateList{kCurrentRate, "mA/s", 1};
// The per-minute factors are 60 times the per-second ones: 1 mA/s is 60 mA/mn or 0.06 A/mn.
constexpr std::array<float, 10> kFromMilliAmpPerSecond{F(1e-3), F(1),  F(1e3), F(1e6), F(1e9),
                                                       F(0.06), F(60), F(6e4), F(6e7), F(6e10)};

constexpr TUnit kArea[] = {{"m\xB2", "m2"},   {"dm\xB2", "dm2"},      {"cm\xB2", "cm2"},
                           {"mm\xB2", "mm2"}, {"\xB5m\xB2", "um2"}, {"nm\xB2", "nm2"}};
constexpr TUnitList kAreaList{kArea, "cm\xB2", 2};
// Decimal exponent of one unit of each area index in m²: a value in unit From times
// 10^(exp[From] - exp[To]) is the value in unit To.
constexpr std::array<int, 6> kAreaExponent{0, -2, -4, -6, -12, -18};

// Neighbouring units differ by a factor of 1000. MassUnitConvFactor computes from that step
// instead of reading a table, so a unit with another ratio cannot be added here alone.
constexpr TUnit kMass[] = {{"kg"}, {"g"}, {"mg"}, {"\xB5g", "ug"}};
constexpr TUnitList kMassList{kMass, "g", 1};

// "<None>" moves the units up by one against kMass: "g" is 2 here and 1 there. Subtract 1 before
// passing such an index to MassUnitConvFactor.
constexpr TUnit kMassOrNone[] = {{"<None>"}, {"kg"}, {"g"}, {"mg"}, {"\xB5g", "ug"}};
constexpr TUnitList kMassOrNoneList{kMassOrNone, "<None>", 0};

// Indexes 1 to 6 are the kArea index plus 1, and 7 to 10 the kMass index plus 7: "cm²" is 3 and
// "g" is 8.
constexpr TUnit kAreaOrMass[] = {{"<None>"},      {"m\xB2", "m2"},      {"dm\xB2", "dm2"},
                                 {"cm\xB2", "cm2"}, {"mm\xB2", "mm2"}, {"\xB5m\xB2", "um2"},
                                 {"nm\xB2", "nm2"}, {"kg"},            {"g"},
                                 {"mg"},            {"\xB5g", "ug"}};
constexpr TUnitList kAreaOrMassList{kAreaOrMass, "<None>", 0};

constexpr TUnit kTemperature{"\xB0" "C", "deg"};
// Index 0 is not a temperature-rate unit: the list starts at 1.
constexpr TUnit kTemperatureRate[] = {{"\xB0" "C/mn", "deg/mn"}, {"\xB0" "C/h", "deg/h"}};

// clang-format on
void AddAll(IComboItems* box, std::initializer_list<std::string> items) {
    for (const auto& item : items)
        box->Add(item);
}

// Adds the spelling in force now; a later change of AsciiMicro does not rewrite the items.
void AddUnits(IComboItems* box, std::span<const TUnit> units) {
    for (const auto& unit : units)
        box->Add(UnitText(unit));
}

} // namespace

// --- Plain combo list --------------------------------------------------------------------------------

void TComboItems::Clear() {
    Items.clear();
    // The old position would refer to an item that no longer exists.
    Selected = -1;
}
void TComboItems::Add(const std::string& text) {
    // Appending at the end leaves the selected position pointing at the same item.
    Items.push_back(text);
}
int TComboItems::Count() const {
    return static_cast<int>(Items.size());
}
std::string TComboItems::Item(int position) const {
    // An empty string stands for a position out of range, including the -1 that ItemIndex gives
    // without a selection.
    return (position >= 0 && position < Count()) ? Items[static_cast<size_t>(position)] : std::string();
}
int TComboItems::ItemIndex() const {
    return Selected;
}
void TComboItems::SetItemIndex(int position) {
    // Any position outside the list clears the selection, so Selected is either -1 or the position
    // of an existing item at the time of the call.
    Selected = (position >= 0 && position < Count()) ? position : -1;
}

// --- Names, indexes and factors ---------------------------------------------------------------------

std::string FrequencyUnitName(uint8_t index) {
    return NameOf(kFrequencyList, index);
}
uint8_t FrequencyUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kFrequencyList, text, ok);
}
float FrequencyUnitToHertz(uint8_t index) {
    return FactorOf(kToHertz, index);
}
float HertzToFrequencyUnit(uint8_t index) {
    return FactorOf(kFromHertz, index);
}

std::string CurrentUnitName(uint8_t index) {
    return NameOf(kCurrentList, index);
}
uint8_t CurrentUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kCurrentList, text, ok);
}
float CurrentUnitToMilliAmp(uint8_t index) {
    return FactorOf(kToMilliAmp, index);
}
float MilliAmpToCurrentUnit(uint8_t index) {
    return FactorOf(kFromMilliAmp, index);
}

std::string VoltageUnitName(uint8_t index) {
    return NameOf(kVoltageList, index);
}
uint8_t VoltageUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kVoltageList, text, ok);
}
float VoltageUnitToVolt(uint8_t index) {
    return FactorOf(kToVolt, index);
}
float VoltToVoltageUnit(uint8_t index) {
    return FactorOf(kFromVolt, index);
}

std::string ResistanceUnitName(uint8_t index) {
    return NameOf(kResistanceList, index);
}
uint8_t ResistanceUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kResistanceList, text, ok);
}
float KiloOhmToResistanceUnit(uint8_t index) {
    return FactorOf(kFromKiloOhm, index);
}
float OhmToResistanceUnit(uint8_t index) {
    return FactorOf(kFromOhm, index);
}

std::string PowerUnitName(uint8_t index) {
    return NameOf(kPowerList, index);
}
uint8_t PowerUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kPowerList, text, ok);
}
float MilliWattToPowerUnit(uint8_t index) {
    return FactorOf(kFromMilliWatt, index);
}
float WattToPowerUnit(uint8_t index) {
    return FactorOf(kFromWatt, index);
}

std::string ChargeUnitName(uint8_t index, bool& ok) {
    return NameOf(kChargeList, index, &ok);
}
std::string ChargeUnitName(uint8_t index) {
    return NameOf(kChargeList, index);
}
uint8_t ChargeUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kChargeList, text, ok);
}
// Widening a float exposes its rounding error: 0.001f becomes 0.00100000004749745 in double.
// Printing seven significant digits gives "0.001", and reading that back yields the double nearest
// to the decimal value. Both calls follow the same C locale, so they agree on the decimal point.
double DecimalUnitFactor(float factor) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(factor));
    return std::strtod(text, nullptr);
}

float ChargeUnitToMilliAmpHour(uint8_t index) {
    return FactorOf(kToMilliAmpHour, index);
}
float MilliAmpHourToChargeUnit(uint8_t index) {
    return FactorOf(kFromMilliAmpHour, index);
}
float MilliCoulombToChargeUnit(uint8_t index) {
    // The fallback is the factor for mA.h, the unit that ChargeUnitName names for a bad index. A
    // fallback of 1 would treat millicoulombs as mA.h.
    return FactorOf(kFromMilliCoulomb, index, F(1 / 3600.0));
}

std::string TimeUnitName(uint8_t index) {
    return NameOf(kTimeList, index);
}
uint8_t TimeUnitIndex(const std::string& text) {
    // The success flag is dropped here, so an unknown text simply counts as seconds, index 3.
    bool ok = false;
    return IndexOf(kTimeList, text, ok);
}
float TimeUnitToSecond(uint8_t index) {
    return FactorOf(kToSecond, index);
}
double SecondToTimeUnit(uint8_t index) {
    return index < kFromSecond.size() ? kFromSecond[index] : 1.0;
}

std::string EnergyUnitName(uint8_t index) {
    return NameOf(kEnergyList, index);
}
uint8_t EnergyUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kEnergyList, text, ok);
}
float WattHourToEnergyUnit(uint8_t index) {
    return FactorOf(kFromWattHour, index);
}
float MilliJouleToEnergyUnit(uint8_t index) {
    // The fallback is the W.h factor, in line with the default name: 1 W.h is 3.6e6 mJ.
    return FactorOf(kFromMilliJoule, index, F(1 / 3.6e6));
}

std::string CapacitanceUnitName(uint8_t index) {
    return NameOf(kCapacitanceList, index);
}
float MicroFaradToCapacitanceUnit(uint8_t index) {
    return FactorOf(kFromMicroFarad, index);
}
float FaradToCapacitanceUnit(uint8_t index) {
    return FactorOf(kFromFarad, index);
}

std::string ScanRateUnitName(uint8_t index, bool& ok) {
    return NameOf(kScanRateList, index, &ok);
}
std::string ScanRateUnitName(uint8_t index) {
    return NameOf(kScanRateList, index);
}
uint8_t ScanRateUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kScanRateList, text, ok);
}
float VoltPerSecondToScanRateUnit(uint8_t index) {
    return FactorOf(kFromVoltPerSecond, index);
}

std::string CurrentRateUnitName(uint8_t index, bool& ok) {
    return NameOf(kCurrentRateList, index, &ok);
}
std::string CurrentRateUnitName(uint8_t index) {
    return NameOf(kCurrentRateList, index);
}
uint8_t CurrentRateUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kCurrentRateList, text, ok);
}
float MilliAmpPerSecondToCurrentRateUnit(uint8_t index) {
    return FactorOf(kFromMilliAmpPerSecond, index);
}

std::string AreaUnitName(uint8_t index) {
    return NameOf(kAreaList, index);
}
uint8_t AreaUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kAreaList, text, ok);
}
float AreaUnitConvFactor(uint8_t from, uint8_t to) {
    if (from >= kAreaExponent.size() || to >= kAreaExponent.size()) return 1.0f;
    // From cm² (2) to mm² (3) the exponents give -4 - (-6) = 2, so the factor is 100; the opposite
    // direction gives 0.01.
    return F(std::pow(10.0, kAreaExponent[from] - kAreaExponent[to]));
}

std::string MassUnitName(uint8_t index) {
    return NameOf(kMassList, index);
}
uint8_t MassUnitIndex(const std::string& text, bool& ok) {
    return IndexOf(kMassList, text, ok);
}
float MassUnitConvFactor(uint8_t from, uint8_t to) {
    // The bound 3 is the last index of kMass and is written out, so it has to change together with
    // that list.
    if (from > 3 || to > 3) return 1.0f;
    // The exponent is the number of steps down the list: g (1) to mg (2) gives 1000, mg to g gives
    // 0.001.
    return F(std::pow(1000.0, static_cast<int>(to) - static_cast<int>(from)));
}

std::string MassOrNoneUnitName(uint8_t index) {
    return NameOf(kMassOrNoneList, index);
}
std::string AreaOrMassUnitName(uint8_t index) {
    return NameOf(kAreaOrMassList, index);
}

std::string TemperatureUnitName(uint8_t index, bool& ok) {
    // The list has a single unit, so its name is returned for any index and `ok` alone reports a
    // wrong one.
    ok = index == 0;
    return UnitText(kTemperature);
}

uint8_t TemperatureUnitIndex(const std::string& text, bool& ok) {
    ok = text == kTemperature.Text || text == kTemperature.Ascii;
    return 0;
}

std::string TemperatureRateUnitName(uint8_t index, bool& ok) {
    ok = index == 1 || index == 2;
    // Unit indexes start at 1 and the array at 0, hence the subtraction: 2 reads element 1, the
    // per-hour unit. A bad index must not reach the subtraction as an array position, so it takes
    // element 0.
    return UnitText(kTemperatureRate[ok ? index - 1 : 0]);
}

uint8_t TemperatureRateUnitIndex(const std::string& text, bool& ok) {
    const int i = FindUnit(kTemperatureRate, text);
    ok = i >= 0;
    // Adds back the 1 that TemperatureRateUnitName subtracts; an unknown text gives 1, the
    // per-minute unit.
    return ok ? static_cast<uint8_t>(i + 1) : 1;
}

float DegPerSecondToTempRateUnit(uint8_t index) {
    // One degree per second is 60 per minute and 3600 per hour. An index other than 2 counts as
    // per minute, the same fallback as in the name lookup.
    return index == 2 ? 3600.0f : 60.0f;
}

// --- Combo fillers ----------------------------------------------------------------------------------

void FillFrequencyUnits(IComboItems* box, bool withMHz) {
    if (!box) return;
    box->Clear();
    // Without MHz the items start at "kHz", so a position is the unit index minus 1.
    // SelectFrequencyUnit avoids this by searching for the text.
    AddUnits(box, std::span(kFrequency).subspan(withMHz ? 0 : 1));
}

void FillCurrentUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddUnits(box, kCurrent);
}

void FillCurrentRateUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    // Takes the five per-second units and leaves the per-minute ones out; positions equal indexes.
    AddUnits(box, std::span(kCurrentRate).first(5));
}

void FillVoltageUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    // Offers "V" and "mV"; the microvolt stays out of the box although the name and factor
    // functions know it.
    AddUnits(box, std::span(kVoltage).first(2));
}

void FillResistanceUnits(IComboItems* box, bool withMOhm, bool withMicroOhm) {
    if (!box) return;
    box->Clear();
    if (withMOhm) box->Add(UnitText(kResistance[0]));
    // The middle three, kOhm, Ohm and mOhm, are present in each variant; the flags add the two
    // ends. Without MOhm the positions lie one below the indexes.
    AddUnits(box, std::span(kResistance).subspan(1, 3));
    if (withMicroOhm) box->Add(UnitText(kResistance[4]));
}

void FillPowerUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddUnits(box, kPower);
}

// Both limits are inclusive unit indexes: last1 closes the run that starts at A.h, last2 the run
// that starts at kC. With 2 and 8 the box gets A.h, mA.h, µA.h, kC, C and mC.
void FillChargeUnits(IComboItems* box, uint8_t last1, uint8_t last2) {
    if (!box) return;
    box->Clear();
    std::vector<std::string> added;
    auto addIndex = [&](int i) {
        bool ok = false;
        const std::string name = ChargeUnitName(static_cast<uint8_t>(i), ok);
        // Past the end of the list the name would be the default "mA.h", so `ok` has to be tested
        // before the name is used.
        if (!ok) return;
        // The runs overlap when last1 exceeds 5, and this check keeps a unit from being listed
        // twice.
        for (const auto& a : added)
            if (a == name) return;
        added.push_back(name);
        box->Add(name);
    };
    // The counter is an int because a uint8_t could never exceed a limit of 255 and the loop would
    // not end.
    for (int i = 0; i <= last1; ++i)
        addIndex(i);
    // A last2 of 5 or less means no coulomb units at all.
    if (last2 > 5)
        for (int i = 6; i <= last2; ++i)
            addIndex(i);
}

void FillTimeUnits(IComboItems* box, bool withMs, bool withMicro) {
    if (!box) return;
    box->Clear();
    AddUnits(box, std::span(kTime).first(4));
    // Asking for microseconds brings in milliseconds too, so the box has no gap and its positions
    // equal the kTime indexes.
    if (withMs || withMicro) box->Add(UnitText(kTime[4]));
    if (withMicro) box->Add(UnitText(kTime[5]));
}

void FillEnergyUnits(IComboItems* box, bool withJoules) {
    if (!box) return;
    box->Clear();
    AddUnits(box, std::span(kEnergy).first(withJoules ? 8 : 4));
}

void FillCapacitanceUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddUnits(box, kCapacitance);
}

void FillScanRateUnits(IComboItems* box, bool withKVs, bool withMVh) {
    if (!box) return;
    box->Clear();
    // Items run from the largest unit to the smallest, opposite to the indexes: with kV/s, "mV/mn"
    // is index 0 but stands at position 3. Read the selection by its text, not its position. The
    // texts are used directly because no scan-rate unit has an ASCII form.
    if (withKVs) box->Add(kScanRate[3].Text);
    AddAll(box, {kScanRate[2].Text, kScanRate[1].Text, kScanRate[0].Text});
    if (withMVh) box->Add(kScanRate[4].Text);
}

void FillAreaUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddUnits(box, kArea);
}

void FillAreaUnitsOrNone(IComboItems* box) {
    if (!box) return;
    box->Clear();
    // Shifts the areas by one: position 3 is "cm²", whose kArea index is 2.
    box->Add("<None>");
    AddUnits(box, kArea);
}

void FillMassUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddUnits(box, kMass);
}

void FillMassUnitsOrNone(IComboItems* box) {
    if (!box) return;
    box->Clear();
    // "<None>" is part of the list itself, so positions match the indexes that MassOrNoneUnitName
    // takes.
    AddUnits(box, kMassOrNone);
}

void FillAreaOrMassUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddUnits(box, kAreaOrMass);
}

void FillAbsorbanceUnits(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddAll(box, {"AU", "mAU"});
}

void FillScaleTypes(IComboItems* box) {
    if (!box) return;
    box->Clear();
    AddAll(box, {"Logarithmic", "Linear"});
}

bool SelectFrequencyUnit(IComboItems* box, uint8_t index) {
    if (!box) return false;
    // An index out of range yields the name "Hz", so that item is selected and the result is true
    // if the box has it. The spelling follows AsciiMicro now, so µHz is found if the box was
    // filled in the same mode.
    const std::string text = FrequencyUnitName(index);
    for (int i = 0; i < box->Count(); ++i)
        if (box->Item(i) == text) {
            box->SetItemIndex(i);
            return true;
        }
    // Reached, for example, with index 0 in a box filled without MHz: the old selection is cleared
    // rather than left showing another unit.
    box->SetItemIndex(-1);
    return false;
}

} // namespace lu::foundation
