#pragma once
// The catalogue of instrument hardware: model names and groups, amplifiers (boosters and
// low-current options) with their current-range numbers, the current-range rows and the range sets
// a technique may use, cables, accessories and external devices, and the grouping helpers over the
// foundation's device tables. Texts are Windows-1252 ("\xB5" is the micro sign). Everything is a pure
// function of constant tables except the range labels (written at start-up and by the ASCII-units
// option) and the device-table routines. Nothing here throws; only GetAmpExtPCcode shows a box.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "techniques/model/Capabilities.h"

namespace lu::instruments {

// Models ------------------------------------------------------------------------------------------------

// The 8-bit code of an instrument model (0..31; 255 none), as the device information reports it.
using InstrumentModelCode = uint8_t;
inline constexpr InstrumentModelCode kNoInstrumentModel = 255;

// Name of a model code; "unknown" for 25, 26 and every code without a model.
std::string GetDeviceTypeName(int32_t modelCode);
// Code of a model name: "Dw2" gives 22; otherwise the first code 0..31 (3 skipped) whose name equals
// the text exactly (case-sensitive); 255 when none.
int32_t GetDeviceTypeCode(const std::string& name);

// Models that share the 32 MHz clock, the "4" kernel parameter files and their own rules (the
// technique model's one list).
using techniques::IsSeries4Model;
// Models whose current range 0 in freshly read current values means "none".
bool IsCurrentRangeOffsetModel(int32_t modelCode);
// Models the program refuses to connect: 22, 24 and 26.
bool IsRefusedModel(int32_t modelCode);
// The virtual (off-line) models of the discovery panel, in its order; the first default is "XLQ3".
const std::vector<std::string>& VirtualModelNames();
inline constexpr const char* kDefaultVirtualModel = "XLQ3";

// Amplifiers --------------------------------------------------------------------------------------------

// Long and short labels of an amplifier on a model; empty for a model code of 32 or more.
std::string GetAmplifierName(int32_t ampCode, int32_t modelCode);
std::string GetAmplifierShortName(int32_t ampCode, int32_t modelCode);
// Current-range number of an amplifier (shunt for the low-current options 7, 12 and 17). An
// amplifier or shunt without a number gives 0; with showError the box
// "GetAmpExtPCcode() error XLQampl=<amp>, XLQshunt=<shunt> !" (caption "Error") is shown too.
int32_t GetAmpExtPCcode(int32_t ampCode, bool showError, int32_t shunt);
// The same with the amplifier's default shunt: -1 for 7 and 12, 7 for every other code.
int32_t GetAmpExtPCcode(int32_t ampCode, bool showError);
// Model code of the instruments an amplifier is made for; false (model unchanged) when it tells none.
bool InferModelFromAmplifier(int32_t ampCode, int32_t& modelCode);

// Current ranges ----------------------------------------------------------------------------------------

// A set of current-range numbers 0..71.
using TIRangeSet = std::bitset<72>;
// The ranges a technique may use on a model (modelKnown false: the model is inferred from the
// amplifier when it can be) with an amplifier and a cable, and the default range number.
void GetIRangeSet(int32_t modelCode, bool modelKnown, int32_t ampCode, int32_t cableType, TIRangeSet& set,
                  int32_t& defaultRange);
// The members of a set in ascending order.
std::vector<int32_t> IRangeSetMembers(const TIRangeSet& set);

inline constexpr int kCurrentRangeNameCount = 64;
inline constexpr int kCurrentRangeRowCount = 65; // row 65 is "UNK"
inline constexpr size_t kCurrentRangeNameCapacity = 37;

// Rows 1..64 (index 0 unused).
const std::array<std::string, kCurrentRangeNameCount + 1>& CurrentRangeNames();
// The row's label; a number outside 1..64 gives row 1.
const std::string& CurrentRangeName(int entry);
// The label of any row 1..65; empty outside.
std::string CurrentRangeRowLabel(int row);
// A current-range parameter as stored (value v: row v + 1) and in memory (value v: row v).
const std::string& StoredCurrentRangeName(int value);
const std::string& MemoryCurrentRangeName(int value);
// The ASCII-units option of the data files: "\xB5" becomes "u" in rows 1..64.
void AsciifyCurrentRangeNames();

// Cables, accessories, external devices ----------------------------------------------------------------

// 0 "straight", 1 "standard", 2 "low current", 3 "special", any other "unknown".
std::string GetCableTypeName(int32_t code);
// Without regard to case; 255 for any other text.
int32_t GetCableTypeCode(const std::string& name);

// Code 2 is "Other" and codes without a model are "None". Never fail.
std::string GetThermostatName(uint8_t code);        // models: 1, 3..7
std::string GetRotatingElectrodeName(uint8_t code); // models: 1, 3, 4
std::string GetQCMName(uint8_t code);               // model: 1
std::string GetTempProbeName(uint8_t code);         // model: 1
// The kinds of external device (accessory) a channel drives; GetExtDeviceKindName names them.
namespace extkind {
inline constexpr uint8_t Thermostat = 0;
inline constexpr uint8_t RotatingElectrode = 1;
inline constexpr uint8_t None = 2;
inline constexpr uint8_t Other = 3;
inline constexpr uint8_t Microbalance = 4;
inline constexpr uint8_t CurrentMonitor = 5;
inline constexpr uint8_t Qb31 = 6;
inline constexpr uint8_t TempProbe = 7;
} // namespace extkind
// Kinds 0 thermostat, 1 rotating electrode, 4 microbalance, 7 temperature probe; kinds 3, 5 and 6
// name every code "Other"; kind 2 and kinds from 8 "None".
std::string GetAccessoryName(uint8_t kind, uint8_t code);
// First code 1..7 whose name equals the text without regard to case; 0 otherwise.
uint8_t GetThermostatCode(const std::string& name);
// Without regard to case, older names of codes 1 and 3 included; 0 for any other text.
uint8_t GetRotatingElectrodeCode(const std::string& name);
// The device code of an accessory of `kind` from the name `GetAccessoryName` gives it.
uint8_t GetAccessoryCode(uint8_t kind, const std::string& name);
// 0 "Thermostat", 1 "RDE", 3 "Other", 4 "QCM", 5 "I monitoring", 6 "Qb-31", 7 "Temperature Probe",
// every other code "None"; the lookup is exact and gives 2 ("None") for any other text.
std::string GetExtDeviceKindName(uint8_t kind);
uint8_t GetExtDeviceKindCode(const std::string& name);

// Device tables -----------------------------------------------------------------------------------------

// Always false in this build (its series switch is off).
bool IsSeriesWithFlag();
// How many of the first channels CountFlaggedChannels looks at: none in this build.
constexpr uint8_t kFlaggedCount = 0;
// Number of the first kFlaggedCount channels whose flag is set.
int CountFlaggedChannels();
// The lead channel of a channel's group (the channel itself when it is not grouped or leads); 0 for
// a number outside 1..16. Take the channel tables' lock.
int GetGroupLeadChannel(int channel);
// The option byte of the batch record of the group's lead; 0 when there is none.
uint8_t GetGroupChannelByte(int channel);

// Start-up (re-runnable): fills the tables.
void InitialiseInstrumentCatalogue();
// The names of the thermostats (codes 0..7), rotating electrodes (0..4) and quartz-crystal
// microbalances (0..2): custom units never take one of them.
std::vector<std::string> AccessoryNames();

} // namespace lu::instruments
