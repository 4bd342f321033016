#pragma once
// The rules of the instrument-dependent selectors (LuCmbo): for each kind of option list, which
// entries it holds, in which order, with which LED state, whether it is shown, and which entry is its
// default. The selectors (ui/LuCmbo.h) only apply these plans to their combo boxes.
//
// LED states: 0 gray (not allowed), 1 green (allowed), 2 orange (allowed on some selected channels).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lu::foundation {
class TCodeConverter;
}
namespace lu::datafiles {
class TTechniqueSettings;
struct TRecordOptions;
} // namespace lu::datafiles
namespace lu::techniques {
class TTechnique;
}

namespace lu::instruments {

class IFormDevice;

enum class ECmboKind {
    Filter,
    IGround,
    LCmeas,
    ElectConn,
    IRange,
    ERange,
    Bandwidth,
    AUX1,
    AUX2,
    CERange,
    PotGalMode,
    IRCompMode,
};

// What a selector knows when it fills its list. Every pointer may be null.
struct TCmboContext {
    const IFormDevice* Device = nullptr;
    const techniques::TTechnique* Technique = nullptr; // handed to IsERangeAllowed only
    bool HasTechnique = false;
    int32_t ExpCode = 0;    // the technique's experiment code
    bool AutoRange = false; // the technique allows the automatic current range
    const datafiles::TTechniqueSettings* Settings = nullptr;  // the technique's settings
    const datafiles::TRecordOptions* RecordOptions = nullptr; // the experiment's recording options
};

struct TCmboEntry {
    int32_t Code = 0;
    int32_t State = 0;
    std::string Suffix; // appended to the table text (bandwidth qualities)
};

struct TCmboPlan {
    bool Run = true;     // false: nothing to do (no connection bound)
    bool Visible = true; // false: the list is hidden and emptied, nothing else
    std::vector<TCmboEntry> Entries;
    int32_t DefaultCode = 0;
};

// The global code table of a kind.
const foundation::TCodeConverter& CmboCodeTable(ECmboKind kind);
// The class name of a kind's selector ("TCmboIRange" ...), for logs.
const char* CmboClassName(ECmboKind kind);
TCmboPlan PlanCmbo(ECmboKind kind, const TCmboContext& context);

// The entry of a list that takes the place of `code` when the experiment moves to another instrument: `code`
// itself when the plan offers it on every selected channel (state 1) or lacks it. Otherwise, for a current or
// potential range that has a span (not automatic, booster or custom), the narrowest offered range that holds
// it (the widest offered one when none does); for any other entry the plan's default when offered, else the
// offered entry nearest in the list's order. `code` again when the plan offers nothing.
int32_t FitCmboEntry(ECmboKind kind, const TCmboPlan& plan, int32_t code);

// The low-current rule's condition (b) fails: a generation-4 model whose technique settings define
// the Ewe and I filtering with the filter "<none>".
bool IsUnfilteredGen4(const TCmboContext& context);
// Condition (a): the experiment codes whose current ranges go down to the picoampere.
bool IsLowCurrentExpCode(int32_t expCode);

// The potential-range code whose limits equal the pair exactly (single precision), tested in the
// order 9, 2, 1, 0, 3, 6, 5, 10; 2 for any other pair.
int32_t ERangeCodeOfLimits(float emin, float emax);
// The limits of a potential-range code (0, 1, 2, 3, 5, 6, 9, 10); -10/+10 for any other code.
std::pair<float, float> ERangeLimitsOfCode(int32_t code);

// Bandwidth list texts carry a quality suffix: the code is read from the text cut before its first
// "-", trimmed.
std::string BandwidthCodeText(const std::string& entryText);

// The text of the custom potential-range entry: "Custom" for -10/+10 V exactly, otherwise
// "Custom: [<Emin>V; <Emax>V]" with 3 significant digits.
std::string CustomERangeText(float emin, float emax);

} // namespace lu::instruments
