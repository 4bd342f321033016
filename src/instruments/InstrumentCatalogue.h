#pragma once
// The part of the instrument catalogue that lower subsystems read: accessory names and the
// current-range names. Texts are Windows-1252. Read-only after InitialiseInstrumentCatalogue.
#include <array>
#include <cstdint>
#include <string>

namespace lu::instruments {

// The 8-bit code of an instrument model (0..31; 255 none), as the device information reports it.
using InstrumentModelCode = uint8_t;
inline constexpr InstrumentModelCode kNoInstrumentModel = 255;

// Code 2 is "Other" and codes without a model are "None". Never fail.
std::string GetThermostatName(uint8_t code);        // models: 1, 3..7
std::string GetRotatingElectrodeName(uint8_t code); // models: 1, 3, 4
std::string GetQCMName(uint8_t code);               // model: 1

inline constexpr int kCurrentRangeNameCount = 64;
inline constexpr size_t kCurrentRangeNameCapacity = 37;

// Entries 1..64 (index 0 unused).
const std::array<std::string, kCurrentRangeNameCount + 1>& CurrentRangeNames();
// The entry; a number outside 1..64 gives entry 1.
const std::string& CurrentRangeName(int entry);
// A current-range parameter as stored (value v: entry v + 1) and in memory (value v: entry v).
const std::string& StoredCurrentRangeName(int value);
const std::string& MemoryCurrentRangeName(int value);

// Start-up (re-runnable): fills the tables and gives the foundation the accessory names that
// custom units must not take.
void InitialiseInstrumentCatalogue();

} // namespace lu::instruments
