#pragma once
// The transcribed technique layouts as plain records, read by the definition engine
// (OlderTechniques.cpp, OwnTechniques.cpp). The records themselves live in data/*.inc.
#include <cstdint>
#include <span>

namespace lu::catalogue {

// One slot of a layout. Untitled slots ("") carry only a type (kind 0, precision 0, scale 1).
struct TSlotDef {
    uint8_t Slot;
    const char* Title; // Windows-1252
    uint8_t Type;      // declared type (3 = double in stored blocks)
    uint8_t Kind;
    int16_t Precision;
    double Scale;
};

// One exp code's row. For the older techniques CopyOf names the code copied with
// CopyTechniqueDefinition before the own slots (if any) are written; for the own techniques it names
// the code whose slots are registered again. Own techniques carry their registration tag and
// index-record description; older ones leave them empty.
struct TTechniqueDef {
    uint8_t Code;
    const char* ShortName;
    const char* LongName;
    const char* LongNameAscii; // nullptr: same as LongName
    uint8_t NbParam;
    uint8_t NbParamGrid;
    uint8_t NbParamSlots;
    uint8_t CopyOf;
    const TSlotDef* Slots;
    uint8_t SlotCount;
    const char* Tag = nullptr;               // DefineFileParam_<Tag>
    uint8_t IndexRecordOf = 0;               // exp code whose index record this technique fills
    const char* const* EntryNames = nullptr; // one per slot in slot order, then the spare entries
    uint8_t EntryCount = 0;
};

struct TRegistration {
    const char* Tag;
    uint8_t Code;
};

// A slot of an older stored layout (no precision or scale).
struct TOldSlotDef {
    uint8_t Slot;
    const char* Title;
    uint8_t Type;
    uint8_t Kind;
};

// Every layout of the older techniques, in definition order (sources before their copies).
std::span<const std::span<const TTechniqueDef>> OlderLayoutGroups();
// Every layout of the own techniques.
std::span<const std::span<const TTechniqueDef>> OwnLayoutGroups();
// The own registrations in the order start-up runs them.
std::span<const TRegistration> RegistrationOrder();
// The layout version 0 of exp code 91.
std::span<const TOldSlotDef> LASVOldLayout();

// The row of one code among all layouts (nullptr for 0, 117, 118 and codes above 134).
const TTechniqueDef* FindTechniqueDef(int code);
// The slots a definition writes (its own, or those of the code it repeats).
std::span<const TSlotDef> SlotsOf(const TTechniqueDef& def);

} // namespace lu::catalogue
