#pragma once
// The technique tables: for every exp code 1..134 the technique's names, three parameter counts and
// 62 parameter slots (title, type in memory, type in stored blocks, kind, precision, scale). The
// stored parameter blocks of data and settings files are laid out by these rows, so every value is
// part of a stored format.
//
// The tables are filled at start-up (older definitions, then the own registrations, then
// FinishTechniqueTables) on the main thread and are read-only afterwards; any thread may read them.
// Names and titles are Windows-1252 bytes cut to 80 / 6 / 20 bytes.
#include <cstdint>
#include <string>

namespace lu::catalogue {

inline constexpr int kMaxExpCode = 134; // exp codes 1..134; 0 is "no technique"
inline constexpr int NB_PARAM_MAX = 62; // slots 0..61
inline constexpr size_t kLongNameCapacity = 80;
inline constexpr size_t kShortNameCapacity = 6;
inline constexpr size_t kTitleCapacity = 20;

using TParamTypeTable = uint8_t[kMaxExpCode + 1][NB_PARAM_MAX];

extern std::string OrgrmString[kMaxExpCode + 1];    // long names
extern std::string OrgrmShortName[kMaxExpCode + 1]; // short names
extern uint8_t NB_PARAM[kMaxExpCode + 1];           // entries of a parameter list
extern uint8_t NB_PARAM_GRID[kMaxExpCode + 1];      // parameters of a stored block / settings text
extern uint8_t NB_PARAM_SLOTS[kMaxExpCode + 1];     // slots the definition fills
extern std::string PARAM_TITLE[kMaxExpCode + 1][NB_PARAM_MAX];
extern TParamTypeTable PARAM_TYPE;      // type in memory (never 3 after the start-up pass)
extern TParamTypeTable PARAM_TYPE_FILE; // type in stored blocks (declared type, 3 kept)
extern uint8_t PARAM_KIND[kMaxExpCode + 1][NB_PARAM_MAX];
extern int16_t PARAM_PRECISION[kMaxExpCode + 1][NB_PARAM_MAX];
extern double PARAM_SCALE[kMaxExpCode + 1][NB_PARAM_MAX];

// Stores a text cut to its capacity in bytes.
std::string CutText(const std::string& text, size_t capacity);

// Zero-fills every table (the state before any definition ran). Start-up and tests.
void ResetTechniqueTables();

// Resets one row: names emptied; for codes 1..134 counts 0 and every slot empty (title "", precision
// 0, scale 1.0, types 0, kind 0). Code 0 only loses its names; a code above 134 is ignored.
void ClearTechnique(int code);

// Copies the three counts and all 62 slots of `source` to `target` (names are not copied). Codes
// outside 1..134 are refused: the failure is logged and nothing is written.
void CopyTechniqueDefinition(int target, int source);

// "<None>" for 0, the long name for 1..134, "<Unknown (n)>" above.
std::string TechniqueName(int code);
// The short name for 0..134 (empty for 0 and undefined codes), "UNKn" above.
std::string TechniqueShortName(int code);

// Width in bytes of a type code in a stored block (0 for the types without a value or invalid).
int TypeWidth(uint8_t type);
// Width of the type that `table` holds for the slot; 0 for a code outside 1..134 or a slot outside 0..61.
int ParamTypeSize(int code, int slot, const TParamTypeTable& table);
// Sum of ParamTypeSize over slots 0..count-1.
int StepSize(int code, int count, const TParamTypeTable& table);

// True for a slot of kind 1 below NB_PARAM_GRID of a code 1..134.
bool IsTimeParameter(int code, int slot);

bool IsCyclingTechnique(int32_t code);
bool IsBatteryTechnique(int32_t code);
bool IsImpedanceTechnique(int32_t code);
bool IsCVTechnique(int32_t code);
// The program's own techniques (registered with index records); exempt from the row check.
bool IsOwnTechnique(int32_t code);

// The row check of the start-up pass; a failing row is shown once (warning box, caption "Ondrix").
bool CheckTechniqueDefinition(int code);

// For every slot: file type := type, then a type 3 in `types` becomes 2.
void CopyParamTypes(int code, TParamTypeTable& types, TParamTypeTable& fileTypes);

// The start-up pass: row check and type copy for codes 1..134, in order.
void FinishTechniqueTables();

} // namespace lu::catalogue
