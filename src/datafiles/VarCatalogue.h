#pragma once
// The variable catalogue: every quantity a data file can hold, recorded or derived, by id 1..440,
// with its title, its unit and its storage class (how many bytes it takes in a point and how they
// decode). Entry 0 exists and stays empty. Built whole by BuildVarCatalogue and never written
// afterwards; VarCatalogue() gives the program's own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lu::datafiles {

inline constexpr int kMaxVarId = 440;

// Storage classes.
enum : uint8_t {
    kVarByte = 1,   // one byte; ids 1, 2, 3, 21, 31, 49, 65 share the flag byte
    kVarSingle = 2, // 32-bit float
    kVarDouble = 3, // 64-bit float
    kVarInt16 = 5,  // 16-bit signed integer
    kVarNone = 6,   // no storage (ids 158, 159): reported invalid, counted as 4 bytes
};

// Titles are at most 30 characters, units at most 20 (Windows-1252).
struct TVarCatalogue {
    std::array<std::string, kMaxVarId + 1> VAR_NAME;
    std::array<std::string, kMaxVarId + 1> VAR_UNIT;
    std::array<uint8_t, kMaxVarId + 1> VAR_TYPE{};
};

// The catalogue's rows; under `asciiMicro` titles and units take their ASCII texts ("\xB2" -> "2",
// "\xB5" -> "u"), as on systems whose language is Chinese, Japanese or Korean.
TVarCatalogue BuildVarCatalogue(bool asciiMicro);
// The program's catalogue, built on first use with the ASCII texts as foundation::AsciiMicro says at
// that moment (one for each setting), never written afterwards.
const TVarCatalogue& VarCatalogue();

// The computable variables, in the order the readers offer them.
extern const std::array<uint8_t, 14> CALC_VAR_ID;
// 16 groups of equivalent variables, 0 marking an empty place.
extern const std::array<std::array<int16_t, 6>, 16> VAR_GROUP;

// Storage class of an id, 0 outside 1..440.
uint8_t VarType(int id);
// True for the seven ids that share the flag byte; FlagMask gives the bits each owns (0 otherwise).
bool IsFlagVar(int id);
uint8_t FlagMask(int id);
// Bytes a variable takes in a point when it stands alone (a flag variable: 1).
int VarStorageWidth(int id);

// Classes of ids.
bool IsPotentialVar(int id);
bool IsPotentialVarForUnits(int id);
bool IsMilliAmpVar(int id);
bool IsAmpVar(int id);
bool IsMicroAmpVar(int id);
bool IsCurrentVar(int id);
bool IsOhmVar(int id);
bool IsImpedanceVar(int id);
bool IsEISVar(int id);
bool IsZweCeVar(int id);
bool IsMAhChargeVar(int id);
bool IsCoulombChargeVar(int id);
bool IsChargeVar(int id);
bool IsStackEltVar(int id);

// Stack-element families (bases 211, 241, 271, 301, 331, 361, 391): element number 1..30, else 0.
int StackEltOfVar(int id);
bool IsStackEltVarBase(int id, int& base);

// Unit tests: the id belongs to the class, or the unit text is one of the class's texts exactly.
bool IsTimeUnit(int id, const std::string& unit);
bool IsPotentialUnit(int id, const std::string& unit);
bool IsCurrentUnit(int id, const std::string& unit);
bool IsAmpUnit(int id, const std::string& unit);
bool IsMilliAmpUnit(int id, const std::string& unit);
bool IsMicroAmpUnit(int id, const std::string& unit);
bool IsChargeUnit(int id, const std::string& unit);
bool IsMAhUnit(int id, const std::string& unit);
bool IsCoulombUnit(int id, const std::string& unit);
bool IsFreqUnit(int id, const std::string& unit);
bool IsOhmUnit(int id, const std::string& unit);
bool IsSiemensUnit(int id, const std::string& unit);
bool IsPowerUnit(int id, const std::string& unit);
bool IsEnergyUnit(int id, const std::string& unit);
bool IsCapacitanceUnit(int id, const std::string& unit);

// The first id (0..440) whose title equals `title` ignoring case; 0 when none.
int FindVarIdByTitle(const std::string& title);
// "Ohm" -> "Ohm-1"; a compound unit (with "-", "." or "/") is put in parentheses first.
std::string InverseUnitText(const std::string& unit);
std::string DivideUnitText(const std::string& numerator, const std::string& denominator);
// 80 -> 37, 170 -> 33 (true); any other id: false and `substitute` untouched.
bool SubstituteVarId(int id, int& substitute);

} // namespace lu::datafiles
