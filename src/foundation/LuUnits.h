#pragma once
// Physical units. Every unit belongs to a fixed, ordered list of units of one quantity and is passed
// and stored by its index in that list (indexes are stored in files: their order never changes).
//
// Texts are Windows-1252 ("\xB5" micro, "\xB2" square, "\xB0" degree). While AsciiMicro is set the
// names are written "u", "2" and "deg" where a list has an ASCII form; readers accept both spellings.
//
// Name functions: an index outside the list gives the list's default name. Index functions: exact,
// case-sensitive comparison; a text outside the list gives the default index and ok = false.
// Factor functions return the nearest 32-bit float of the exact factor; an index outside the list
// gives 1 (unless said otherwise). A value in the base unit times a from-base factor is the value in
// the unit; a value in the unit times a to-base factor is the value in the base unit.
// Nothing here logs, shows or throws.
#include <cstdint>
#include <string>
#include <vector>

namespace lu::foundation {

// The decimal number a unit factor kept as a float stands for (1e-3, not 0.00100000005): a value taken
// through it and back keeps its digits.
double DecimalUnitFactor(float factor);

// What the unit fillers and the unit-combo helpers need of a combo box: its item texts
// (Windows-1252) and its selection (-1 for none). The window layer adapts its combo boxes to it;
// TComboItems is the plain in-memory list.
class IComboItems {
public:
    virtual ~IComboItems() = default;
    virtual void Clear() = 0;
    virtual void Add(const std::string& text) = 0;
    virtual int Count() const = 0;
    virtual std::string Item(int position) const = 0; // empty for a position outside the items
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int position) = 0; // a position outside the items clears it
};

class TComboItems final : public IComboItems {
public:
    void Clear() override;
    void Add(const std::string& text) override;
    int Count() const override;
    std::string Item(int position) const override;
    int ItemIndex() const override;
    void SetItemIndex(int position) override;

    std::vector<std::string> Items;
    int Selected = -1;
};

// Frequency: 0 "MHz", 1 "kHz", 2 "Hz", 3 "mHz", 4 "µHz". Name default "Hz", index default 2.
std::string FrequencyUnitName(uint8_t index);
uint8_t FrequencyUnitIndex(const std::string& text, bool& ok);
float FrequencyUnitToHertz(uint8_t index);
float HertzToFrequencyUnit(uint8_t index);

// Current: 0 "A", 1 "mA", 2 "µA", 3 "nA", 4 "pA". Name default "mA", index default 1.
std::string CurrentUnitName(uint8_t index);
uint8_t CurrentUnitIndex(const std::string& text, bool& ok);
float CurrentUnitToMilliAmp(uint8_t index);
float MilliAmpToCurrentUnit(uint8_t index);

// Voltage: 0 "V", 1 "mV", 2 "µV". Name default "V", index default 0.
std::string VoltageUnitName(uint8_t index);
uint8_t VoltageUnitIndex(const std::string& text, bool& ok);
float VoltageUnitToVolt(uint8_t index);
float VoltToVoltageUnit(uint8_t index);

// Resistance: 0 "MOhm", 1 "kOhm", 2 "Ohm", 3 "mOhm", 4 "µOhm" (no ASCII form). Name default "Ohm",
// but index default 1: an unknown text reads as kOhm.
std::string ResistanceUnitName(uint8_t index);
uint8_t ResistanceUnitIndex(const std::string& text, bool& ok);
float KiloOhmToResistanceUnit(uint8_t index);
float OhmToResistanceUnit(uint8_t index);

// Power: 0 "W", 1 "mW", 2 "µW". Name default "mW", index default 1.
std::string PowerUnitName(uint8_t index);
uint8_t PowerUnitIndex(const std::string& text, bool& ok);
float MilliWattToPowerUnit(uint8_t index);
float WattToPowerUnit(uint8_t index);

// Charge: 0 "A.h", 1 "mA.h", 2 "µA.h", 3 "nA.h", 4 "pA.h", 5 "fA.h", 6 "kC", 7 "C", 8 "mC", 9 "µC",
// 10 "nC", 11 "pC". Name default "mA.h" (ok false), index default 1. 1 mA.h = 3.6 C.
std::string ChargeUnitName(uint8_t index, bool& ok);
std::string ChargeUnitName(uint8_t index);
uint8_t ChargeUnitIndex(const std::string& text, bool& ok);
float ChargeUnitToMilliAmpHour(uint8_t index);
float MilliAmpHourToChargeUnit(uint8_t index);
float MilliCoulombToChargeUnit(uint8_t index); // outside the list: 1/3600 (the mA.h factor)

// Time: 0 "d", 1 "h", 2 "mn", 3 "s", 4 "ms", 5 "µs". Name default "s"; an unknown text gives 3.
inline constexpr uint8_t kTimeUnitCount = 6;
std::string TimeUnitName(uint8_t index);
uint8_t TimeUnitIndex(const std::string& text);
float TimeUnitToSecond(uint8_t index);
double SecondToTimeUnit(uint8_t index);

// Energy: 0 "kW.h", 1 "W.h", 2 "mW.h", 3 "µW.h", 4 "MJ", 5 "kJ", 6 "J", 7 "mJ". Name default "W.h",
// index default 1.
std::string EnergyUnitName(uint8_t index);
uint8_t EnergyUnitIndex(const std::string& text, bool& ok);
float WattHourToEnergyUnit(uint8_t index);
float MilliJouleToEnergyUnit(uint8_t index); // outside the list: 1/3.6e6 (the W.h factor)

// Capacitance: 0 "F", 1 "mF", 2 "µF", 3 "nF", 4 "pF". Name default "F".
std::string CapacitanceUnitName(uint8_t index);
float MicroFaradToCapacitanceUnit(uint8_t index);
float FaradToCapacitanceUnit(uint8_t index);

// Scan rate: 0 "mV/mn", 1 "mV/s", 2 "V/s", 3 "kV/s", 4 "mV/h". Name default "mV/s", index default 0.
std::string ScanRateUnitName(uint8_t index, bool& ok);
std::string ScanRateUnitName(uint8_t index);
uint8_t ScanRateUnitIndex(const std::string& text, bool& ok);
float VoltPerSecondToScanRateUnit(uint8_t index);

// Current rate: 0 "A/s" ... 4 "pA/s", 5 "A/mn" ... 9 "pA/mn". Name default "mA/s", index default 1.
std::string CurrentRateUnitName(uint8_t index, bool& ok);
std::string CurrentRateUnitName(uint8_t index);
uint8_t CurrentRateUnitIndex(const std::string& text, bool& ok);
float MilliAmpPerSecondToCurrentRateUnit(uint8_t index);

// Area: 0 "m²", 1 "dm²", 2 "cm²", 3 "mm²", 4 "µm²", 5 "nm²". Name default "cm²", index default 2.
std::string AreaUnitName(uint8_t index);
uint8_t AreaUnitIndex(const std::string& text, bool& ok);
// Factor from area unit `from` to area unit `to` (1 when either index is above 5).
float AreaUnitConvFactor(uint8_t from, uint8_t to);

// Mass: 0 "kg", 1 "g", 2 "mg", 3 "µg". Name default "g", index default 1.
std::string MassUnitName(uint8_t index);
uint8_t MassUnitIndex(const std::string& text, bool& ok);
// 1000 raised to (to - from); 1 when either index is above 3.
float MassUnitConvFactor(uint8_t from, uint8_t to);

// 0 "<None>", 1 "kg", 2 "g", 3 "mg", 4 "µg". Name default "<None>".
std::string MassOrNoneUnitName(uint8_t index);
// 0 "<None>", 1..6 the area units 0..5, 7 "kg", 8 "g", 9 "mg", 10 "µg". Name default "<None>".
std::string AreaOrMassUnitName(uint8_t index);

// Temperature: one unit, index 0, "°C". The text is always that unit; ok only for index 0.
std::string TemperatureUnitName(uint8_t index, bool& ok);
// Always 0; ok for "°C" or "deg".
uint8_t TemperatureUnitIndex(const std::string& text, bool& ok);

// Temperature rate: 1 "°C/mn", 2 "°C/h". Name default "°C/mn", index default 1.
std::string TemperatureRateUnitName(uint8_t index, bool& ok);
uint8_t TemperatureRateUnitIndex(const std::string& text, bool& ok);
// 3600 for index 2, 60 for every other index.
float DegPerSecondToTempRateUnit(uint8_t index);

// Combo fillers: each clears the box and adds its items in the order below (ASCII forms under
// AsciiMicro). A null box is ignored. The position of an item is not the unit index: convert the
// selected text with the text-to-index function.
void FillFrequencyUnits(IComboItems* box, bool withMHz); // ["MHz"], "kHz", "Hz", "mHz", "µHz"
void FillCurrentUnits(IComboItems* box);                 // "A" ... "pA"
void FillCurrentRateUnits(IComboItems* box);             // "A/s" ... "pA/s"
void FillVoltageUnits(IComboItems* box);                 // "V", "mV"
void FillResistanceUnits(IComboItems* box, bool withMOhm, bool withMicroOhm);
void FillPowerUnits(IComboItems* box); // "W", "mW", "µW"
// ChargeUnitName(i) for i = 0..last1, then i = 6..last2 when last2 > 5; invalid or repeated skipped.
void FillChargeUnits(IComboItems* box, uint8_t last1, uint8_t last2);
void FillTimeUnits(IComboItems* box, bool withMs, bool withMicro); // "d", "h", "mn", "s", ["ms"], ["µs"]
void FillEnergyUnits(IComboItems* box, bool withJoules);
void FillCapacitanceUnits(IComboItems* box);
void FillScanRateUnits(IComboItems* box, bool withKVs,
                       bool withMVh); // ["kV/s"], "V/s", "mV/s", "mV/mn", ["mV/h"]
void FillAreaUnits(IComboItems* box);
void FillAreaUnitsOrNone(IComboItems* box);
void FillMassUnits(IComboItems* box);
void FillMassUnitsOrNone(IComboItems* box);
void FillAreaOrMassUnits(IComboItems* box);
void FillAbsorbanceUnits(IComboItems* box); // "AU", "mAU"
void FillScaleTypes(IComboItems* box);      // "Logarithmic", "Linear"

// Selects the item whose text is FrequencyUnitName(index), clearing the selection when there is none.
// Returns whether the item was found.
bool SelectFrequencyUnit(IComboItems* box, uint8_t index);

} // namespace lu::foundation
