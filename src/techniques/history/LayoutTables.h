#pragma once
// The layout history as data: per technique family, the converters of older stored parameter layouts
// (their counts, sweep sizes and mapping rows), the old label sets that a printed parameter table of
// an older version carries, the order in which the text reader tries them, and the respelled labels
// of the current layout. One interpreter (LayoutEngine.h) runs every converter; a family adds rows
// here and nothing else.
//
// A mapping row writes one current field (or a run of fields copied in order) of every sweep:
//
//   current sweep  |Ei (V)|vs.|dE/dt|...        To, Width: where the row writes
//                      ^    ^
//   old sweep      |flag|dEi (mV)|Ei (V)|...    From, Alt, Flag: what it reads
//
// Offsets are bytes from the start of a sweep. Rows are constant data, checked by the structural tests
// (and once more by the engine before it writes) to stay inside both sweeps.
#include <cstdint>
#include <span>
#include <string>

#include "datafiles/StoredParamBlocks.h"
#include "catalogue/TechniqueTables.h"

namespace lu::history {

// What a row does to its source before it writes the current field.
enum class EFixUp : uint8_t {
    None,                 // no further step (only as Then)
    Copy,                 // the source's bytes unchanged
    Constant,             // Value in the current field's type
    DoubleToSingle,       // old 8-byte double rounded to the nearest single
    Abs,                  // |old single|
    MilliToVolt,          // old single x 0.001, rounded to single
    Undefined,            // every bit set
    Ratio,                // |single(b / a)|: b the old single at From, a the old double at Alt; 0 when a is 0
    MagnitudeOrUndefined, // undefined stays, 0 becomes undefined, else |value|
    Negated,              // the current field at From with its sign changed; undefined stays
    Half,                 // old single x 0.5, rounded to single
    PeakToPeakToAmplitude, // old "Vpp (mV)" x 0.5, rounded to single
    ByteToSingle,          // old unsigned byte as a single
    Int32ToSingle,         // old signed 32-bit integer as the nearest single
    ByteToInt32,           // old unsigned byte as a signed 32-bit integer
    OCFlagToSelector,      // selector: old flag 1 gives 0 ("Eoc"), anything else 4 ("Ref")
    SelectorByFlag,        // selector: the old byte at From when the flag is not 0, else Value
    // The two-way fix-ups: a value from From or Alt chosen by the old byte at Flag, and the selector that
    // goes with it (written by a SelectorOf row naming this row's field):
    MilliToVoltBySelector,     // flag 1: From (mV) -> V, "vs." 0; else Alt (V) copied, 4
    MilliToVoltByChoice,       // choice 0 or 1: From (mV) -> V, "vs." = the choice; else Alt copied, 4
    EByFlag,                   // flag 1: Alt (V) copied, "vs." 4; else From (mV) -> V, 0
    MilliOffsetBySelector,     // flag 1: From (mV) -> V, "vs." 2; else Alt copied, 4
    DeltaBySelector,           // flag 1: From ("DE (V)") copied, "vs." 3; else Alt ("Ef (V)") copied, 4
    MilliToVoltUnlessFlag,     // flag 0: From (mV) -> V, "vs." Value; else Alt copied, 4
    EfFromEL,                  // flag ("use Ef") 0: From (mV) -> V plus the current field at Ref, "vs." 4
                               // when Flag2 ("use EL") is 1, else 3; otherwise Alt copied, 4
    MilliToVoltBySelectorToEi, // flag 1: From (mV) -> V, "vs." 3; else Alt copied, 4
    MilliToVoltByLimitFlag,    // flag 0: From (mV) -> V, "vs." 3; else Alt copied, 4
    CurrentBySelector,         // flag 1: From copied, "vs." 2; else Alt copied, 0
};

// Where a row's value comes from.
enum class ESource : uint8_t {
    Old,        // the old sweep at From (and Alt, Flag, Flag2 where the fix-up reads them)
    Extra1,     // the first 32-bit extra (minimum potential)
    Extra2,     // the second 32-bit extra (maximum potential)
    Constant,   // Value
    Current,    // the current sweep at byte From, written by an earlier row
    SelectorOf, // the selector that the two-way fix-up of current field From chose
    UnitOf,     // the unit index that the unit-normalise of current field From gave
};

struct TMapRow {
    uint8_t Field = 0;  // current field index (the first of a run)
    uint8_t Count = 1;  // current fields written: a run copies them in order
    uint16_t To = 0;    // byte offset in the current sweep
    uint16_t Width = 0; // bytes written (the whole run)
    uint8_t Type = 0;   // stored type of the current field (0 for a run)
    ESource Source = ESource::Old;
    EFixUp FixUp = EFixUp::Copy;
    int16_t From = -1;     // old offset, current offset (Current) or current field (SelectorOf, UnitOf)
    int16_t Alt = -1;      // the second old field of a two-way fix-up or of Ratio
    int16_t Flag = -1;     // old offset of the flag or choice byte
    int16_t Flag2 = -1;    // EfFromEL: old offset of "use EL"
    int16_t Ref = -1;      // EfFromEL: current offset of "EL (V)"
    double Value = 0;      // Constant; the selector of MilliToVoltUnlessFlag and of SelectorByFlag's flag 0
    uint8_t NormUnit = 0;  // unit-normalise(NormUnit, NormLimit) after the fix-up, when NormLimit > 0
    uint8_t NormLimit = 0; //
    EFixUp Then = EFixUp::None; // applied after the normalisation

    // "<fix-up>, then unit-normalise(u, L)": the row's single is given unit u and normalised.
    constexpr TMapRow Normalised(uint8_t unit, uint8_t limit) const {
        TMapRow r = *this;
        r.NormUnit = unit;
        r.NormLimit = limit;
        return r;
    }
    // "..., then <fix-up>" after the normalisation.
    constexpr TMapRow ThenFix(EFixUp fix) const {
        TMapRow r = *this;
        r.Then = fix;
        return r;
    }
};

// Rows as the tables write them. `type` is the stored type of the current field.
constexpr TMapRow CopyRun(int field, int count, int to, int width, int from) {
    TMapRow r;
    r.Field = static_cast<uint8_t>(field);
    r.Count = static_cast<uint8_t>(count);
    r.To = static_cast<uint16_t>(to);
    r.Width = static_cast<uint16_t>(width);
    r.From = static_cast<int16_t>(from);
    return r;
}
constexpr TMapRow Fix(int field, int to, int width, int type, EFixUp fix, int from) {
    TMapRow r = CopyRun(field, 1, to, width, from);
    r.Type = static_cast<uint8_t>(type);
    r.FixUp = fix;
    return r;
}
constexpr TMapRow Copy(int field, int to, int width, int type, int from) {
    return Fix(field, to, width, type, EFixUp::Copy, from);
}
// `extra` 1 or 2, into a single.
constexpr TMapRow Extra(int field, int to, int extra) {
    TMapRow r = Fix(field, to, 4, 2, EFixUp::Copy, -1);
    r.Source = extra == 1 ? ESource::Extra1 : ESource::Extra2;
    return r;
}
constexpr TMapRow Constant(int field, int to, int width, int type, double value) {
    TMapRow r = Fix(field, to, width, type, EFixUp::Constant, -1);
    r.Source = ESource::Constant;
    r.Value = value;
    return r;
}
constexpr TMapRow Undefined(int field, int to, int width, int type) {
    TMapRow r = Fix(field, to, width, type, EFixUp::Undefined, -1);
    r.Source = ESource::Constant;
    return r;
}
// A fix-up of a current field written before (at byte `from` of the current sweep).
constexpr TMapRow FromCurrent(int field, int to, int width, int type, EFixUp fix, int from) {
    TMapRow r = Fix(field, to, width, type, fix, from);
    r.Source = ESource::Current;
    return r;
}
// The value of a two-way fix-up: `from` and `alt` as EFixUp says, chosen by the byte at `flag`.
constexpr TMapRow Choose(int field, int to, int width, int type, EFixUp fix, int flag, int from, int alt,
                         double value = 0) {
    TMapRow r = Fix(field, to, width, type, fix, from);
    r.Alt = static_cast<int16_t>(alt);
    r.Flag = static_cast<int16_t>(flag);
    r.Value = value;
    return r;
}
// EfFromEL: flags "use Ef" and "use EL", "dEf (mV)", "Ef (V)" and the current "EL (V)" at `elAt`.
constexpr TMapRow EfFromEL(int field, int to, int useEf, int useEL, int mv, int volts, int elAt) {
    TMapRow r = Choose(field, to, 4, 2, EFixUp::EfFromEL, useEf, mv, volts);
    r.Flag2 = static_cast<int16_t>(useEL);
    r.Ref = static_cast<int16_t>(elAt);
    return r;
}
// A one-byte selector read from an old flag (OCFlagToSelector, SelectorByFlag).
constexpr TMapRow Selector(int field, int to, EFixUp fix, int flag, int from = -1, double whenClear = 0) {
    TMapRow r = Choose(field, to, 1, 1, fix, flag, from, -1, whenClear);
    return r;
}
// The selector that the two-way fix-up of current field `of` chose.
constexpr TMapRow SelectorOf(int field, int to, int of) {
    TMapRow r = Fix(field, to, 1, 1, EFixUp::Copy, of);
    r.Source = ESource::SelectorOf;
    return r;
}
// The unit index that the normalisation of current field `of` gave.
constexpr TMapRow UnitOf(int field, int to, int of) {
    TMapRow r = Fix(field, to, 1, 1, EFixUp::Copy, of);
    r.Source = ESource::UnitOf;
    return r;
}
// Ratio: |b / a|, b the old single at `b`, a the old double at `a`.
constexpr TMapRow Ratio(int field, int to, int b, int a) {
    TMapRow r = Fix(field, to, 4, 2, EFixUp::Ratio, b);
    r.Alt = static_cast<int16_t>(a);
    return r;
}

// A converter of one older layout to the current layout of `Code` (and of the codes that share it).
// A converter without rows runs `External` instead (a converter that lives elsewhere).
struct TConverterRecord {
    const char* Name;
    int16_t Code;          // the experiment code whose current layout it writes
    uint8_t OldNbParam;    // parameters of the old layout
    uint16_t OldSweepSize; // bytes of an old sweep
    uint8_t NbParam;       // parameters of the current layout (the catalogue's NB_PARAM_GRID)
    uint16_t SweepSize;    // bytes of a current sweep
    const char* OldLayout; // the label set that gives the old layout it reads (nullptr: none given)
    std::span<const TMapRow> Rows;
    bool (*External)(datafiles::TParamBlock&, const datafiles::TParamBlock&, int32_t, int32_t,
                     const float*) = nullptr;
};

// One slot of an old layout as its label set writes it. Kind -1: the set leaves the kind byte alone.
struct TOldSlot {
    const char* Label; // Windows-1252 bytes
    uint8_t Type;
    uint8_t Width;
    uint16_t Offset;
    int16_t Kind;
};

struct TLabelPatch {
    uint8_t Slot;
    const char* Label;
};

// The four tables a label set writes, shaped like the catalogue's NB_PARAM_GRID, PARAM_TITLE,
// PARAM_TYPE_FILE and PARAM_KIND (row = experiment code). Large: keep it on the heap.
struct TOldTitleTables {
    uint8_t Counts[catalogue::kMaxExpCode + 1]{};
    std::string Titles[catalogue::kMaxExpCode + 1][catalogue::NB_PARAM_MAX];
    catalogue::TParamTypeTable Types{};
    uint8_t Kinds[catalogue::kMaxExpCode + 1][catalogue::NB_PARAM_MAX]{};
};

using TLabelSetFiller = void (*)(uint8_t (&)[catalogue::kMaxExpCode + 1],
                                 std::string (&)[catalogue::kMaxExpCode + 1][catalogue::NB_PARAM_MAX],
                                 catalogue::TParamTypeTable&,
                                 uint8_t (&)[catalogue::kMaxExpCode + 1][catalogue::NB_PARAM_MAX]);

// An old label set: the slots of one older layout, written into the rows of `Codes` (0 ends the list).
// A `b` set names its `Base` and respells some labels; a set filled elsewhere gives `External`.
struct TLabelSet {
    const char* Name;
    int16_t Codes[3];
    std::span<const TOldSlot> Slots;
    uint16_t OldSweepSize; // as the layout table gives it
    const char* Base = nullptr;
    std::span<const TLabelPatch> Patches = {};
    TLabelSetFiller External = nullptr;
};

// One try of the text reader: the label set and the converter that goes with it.
struct TTextAttempt {
    const char* LabelSet;
    const char* Converter;
};

// The ordered attempts for the codes listed (0 ends the list).
struct TAttemptList {
    int16_t Codes[3];
    std::span<const TTextAttempt> Attempts;
};

// Labels of the current layout of `Code` spelled otherwise, tried by the text reader before the old
// label sets; the block is then read as current (nothing converted).
struct TRespelledRow {
    int16_t Code;
    std::span<const TLabelPatch> Labels;
};

// What one source of tables holds.
struct TLayoutFamily {
    const char* Name;
    std::span<const TConverterRecord> Converters;
    std::span<const TLabelSet> LabelSets;
    std::span<const TAttemptList> Attempts;
    std::span<const TRespelledRow> Respelled;
};

} // namespace lu::history
