/*
 * Interprets constant mapping tables to rewrite parameter blocks from an older layout to the
 * current one, and looks up the label sets and text-reading attempts that go with them.
 * RunConverter checks the sizes, then passes each row of the record to RunRow for each sweep; rows
 * with an old source go on to RunOldRow, and those choosing between two old fields to RunTwoWay.
 * Rows share one TSweep, where earlier rows leave bytes, selectors and units for later ones, so
 * row order in a table matters. The lookups walk LayoutFamilies in its order, and their results
 * point into those static tables.
 */
#include "techniques/history/LayoutEngine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "datafiles/LeBytes.h"
#include "foundation/LuUtils.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/ParamCodes.h"
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {

using datafiles::GetF32;
using datafiles::GetF64;
using datafiles::GetI32;
using datafiles::GetU64;

constexpr uint8_t kStoredTrue = 1; // the stored truth value of old flag bytes
constexpr uint8_t kStoredFalse = 0;
// Reference selectors of a potential ("vs."): 0 "Eoc", 1 "Ectrl", 2 "Emeas", 3 "Ei", 4 "Ref"; of a
// current: 0 "Ictrl", 2 "<None>".
constexpr uint8_t kVsEoc = 0;
constexpr uint8_t kVsEmeas = 2;
constexpr uint8_t kVsEi = 3;
constexpr uint8_t kVsRef = 4;
constexpr uint8_t kVsIctrl = 0;
constexpr uint8_t kVsINone = 2;
constexpr uint8_t kLastEChoice = 1; // choices 0 "Eoc" and 1 "Ectrl" take the millivolt offset

// The widest sweep a layout can have: every slot an 8-byte value.
constexpr int kMaxSweepBytes = catalogue::NB_PARAM_MAX * 8;

// An undefined field has every bit set, which as a single is a NaN and equals nothing, itself
// included, so the test looks at the bits.
bool IsUndef(float v) {
    return datafiles::IsUndefinedBits32(std::bit_cast<uint32_t>(v));
}

// An arithmetic fix-up of a single keeps "no value" as it is.
float Scaled(float v, double factor) {
    // Working in double leaves the rounding to single for the end: 250 mV x 0.001 gives 0.25 V.
    return IsUndef(v) ? v : static_cast<float>(static_cast<double>(v) * factor);
}

float MilliToVolt(float mv) {
    return Scaled(mv, 0.001);
}

// The outcome of a two-way fix-up: which old field the value comes from, whether it is in millivolts,
// and the selector that goes with it.
struct TChoice {
    bool UseFrom;
    bool Milli;
    uint8_t Selector;
};

// Flag bytes other than 0 and 1 count as neither set nor clear: a 2 makes both
// MilliToVoltBySelector and MilliToVoltUnlessFlag take Alt, while EByFlag takes From. A new
// two-way fix-up needs a case here and in IsTwoWay; without the latter, RunOldRow would copy its
// bytes raw and record no selector.
TChoice Decide(const TMapRow& r, const uint8_t* old) {
    const uint8_t flag = old[r.Flag];
    const bool set = flag == kStoredTrue;
    const bool clear = flag == kStoredFalse;
    switch (r.FixUp) {
    case EFixUp::MilliToVoltBySelector:
        return set ? TChoice{true, true, kVsEoc} : TChoice{false, false, kVsRef};
    case EFixUp::MilliToVoltByChoice:
        // Choice 1 takes From in millivolts and keeps 1 as the selector; choice 2 takes Alt,
        // already in volts, with selector 4.
        return flag <= kLastEChoice ? TChoice{true, true, flag} : TChoice{false, false, kVsRef};
    case EFixUp::EByFlag:
        return set ? TChoice{false, false, kVsRef} : TChoice{true, true, kVsEoc};
    case EFixUp::MilliOffsetBySelector:
        return set ? TChoice{true, true, kVsEmeas} : TChoice{false, false, kVsRef};
    case EFixUp::DeltaBySelector:
        return set ? TChoice{true, false, kVsEi} : TChoice{false, false, kVsRef};
    case EFixUp::MilliToVoltUnlessFlag:
        return clear ? TChoice{true, true, static_cast<uint8_t>(r.Value)} : TChoice{false, false, kVsRef};
    case EFixUp::EfFromEL:
        return clear ? TChoice{true, true, old[r.Flag2] == kStoredTrue ? kVsRef : kVsEi}
                     : TChoice{false, false, kVsRef};
    case EFixUp::MilliToVoltBySelectorToEi:
        return set ? TChoice{true, true, kVsEi} : TChoice{false, false, kVsRef};
    case EFixUp::MilliToVoltByLimitFlag:
        return clear ? TChoice{true, true, kVsEi} : TChoice{false, false, kVsRef};
    case EFixUp::CurrentBySelector:
        return set ? TChoice{true, false, kVsINone} : TChoice{false, false, kVsIctrl};
    default:
        return {true, false, kVsRef};
    }
}

bool IsTwoWay(EFixUp f) {
    switch (f) {
    case EFixUp::MilliToVoltBySelector:
    case EFixUp::MilliToVoltByChoice:
    case EFixUp::EByFlag:
    case EFixUp::MilliOffsetBySelector:
    case EFixUp::DeltaBySelector:
    case EFixUp::MilliToVoltUnlessFlag:
    case EFixUp::EfFromEL:
    case EFixUp::MilliToVoltBySelectorToEi:
    case EFixUp::MilliToVoltByLimitFlag:
    case EFixUp::CurrentBySelector:
        return true;
    default:
        return false;
    }
}

// Bytes a fix-up reads at From of the old sweep.
int SourceWidth(const TMapRow& r) {
    switch (r.FixUp) {
    case EFixUp::DoubleToSingle:
        return 8;
    case EFixUp::ByteToSingle:
    case EFixUp::ByteToInt32:
    case EFixUp::SelectorByFlag:
        return 1;
    // Only the flag byte is read, so From may stay at -1; RowFits skips its From check for this
    // fix-up.
    case EFixUp::OCFlagToSelector:
        return 0;
    case EFixUp::Copy:
        return r.Width;
    default:
        return IsTwoWay(r.FixUp) ? r.Width : 4;
    }
}

// One sweep being written: the old and new bytes, the selectors and units that rows chose for later
// rows, and (when counting) how often each new byte was written.
struct TSweep {
    const uint8_t* Old;
    uint8_t* New;
    uint8_t* Counts;
    // Indexed by current field. RunTwoWay fills it and SelectorOf rows read it, so the choosing
    // row has to come first.
    uint8_t Selector[catalogue::NB_PARAM_MAX];
    uint8_t Unit[catalogue::NB_PARAM_MAX];

    // Every write to the new sweep goes through here, which is what makes the per-byte counts
    // complete.
    void Put(int at, const uint8_t* bytes, int n) {
        std::memmove(New + at, bytes, static_cast<size_t>(n));
        if (Counts)
            for (int i = 0; i < n; ++i)
                ++Counts[at + i];
    }
    void PutU8(int at, uint8_t v) { Put(at, &v, 1); }
    void PutSingle(int at, float v) {
        uint8_t b[4];
        datafiles::PutF32(b, v);
        Put(at, b, 4);
    }
    void PutI32(int at, int32_t v) {
        uint8_t b[4];
        datafiles::PutI32(b, v);
        Put(at, b, 4);
    }
};

// A number in the current field's stored type.
void PutNumber(TSweep& s, const TMapRow& r, double v) {
    // Type picks the encoding and the row's Width how many bytes go out. The row's Value has to
    // lie in the range of that type, because converting an out-of-range double to an integer is
    // undefined behaviour.
    uint8_t b[8] = {};
    switch (catalogue::TypeWidth(r.Type)) {
    case 1:
        b[0] = static_cast<uint8_t>(v);
        break;
    case 2:
        if (r.Type == 5)
            datafiles::PutI16(b, static_cast<int16_t>(v));
        else
            datafiles::PutU16(b, static_cast<uint16_t>(v));
        break;
    case 4:
        if (r.Type == 6)
            datafiles::PutI32(b, static_cast<int32_t>(v));
        else if (r.Type == 21)
            datafiles::PutU32(b, static_cast<uint32_t>(v));
        else
            datafiles::PutF32(b, static_cast<float>(v));
        break;
    case 8:
        datafiles::PutF64(b, v);
        break;
    default:
        break;
    }
    s.Put(r.To, b, r.Width);
}

// Only MagnitudeOrUndefined has an effect here: -2.5 becomes 2.5, 0 becomes undefined, and
// undefined stays. Other fix-ups return the value as it came.
float ApplyThen(EFixUp fix, float v) {
    if (fix == EFixUp::MagnitudeOrUndefined) {
        if (IsUndef(v)) return v;
        return v == 0.0f ? datafiles::UndefinedSingle() : std::fabs(v);
    }
    return v;
}

// The last steps of a row that produced a single: the normalisation and the step after it.
void FinishSingle(TSweep& s, const TMapRow& r, float v) {
    // The unit starts as NormUnit and is recorded for UnitOf rows even when no normalisation runs.
    // Then is applied last, so a magnitude step sees the normalised value.
    uint8_t unit = r.NormUnit;
    if (r.NormLimit > 0) datafiles::NormalizeValueUnit(v, unit, r.NormLimit);
    s.Unit[r.Field] = unit;
    s.PutSingle(r.To, ApplyThen(r.Then, v));
}

// True when the value must be handled as a single after its fix-up; otherwise a copied field can
// be moved as plain bytes of whatever width.
bool Finishes(const TMapRow& r) {
    return r.NormLimit > 0 || r.Then != EFixUp::None;
}

void RunTwoWay(TSweep& s, const TMapRow& r) {
    const TChoice c = Decide(r, s.Old);
    s.Selector[r.Field] = c.Selector;
    const uint8_t* from = s.Old + (c.UseFrom ? r.From : r.Alt);
    // A choice without conversion is copied byte for byte, which keeps an undefined pattern
    // intact. The selector is already stored by then, so SelectorOf rows work on this path too.
    if (!c.Milli && !Finishes(r)) {
        s.Put(r.To, from, r.Width);
        return;
    }
    float v = GetF32(from);
    if (c.Milli) v = MilliToVolt(v);
    // The offset is relative to the EL field of the new sweep, so the row writing that field must
    // run earlier. With an offset of 200 mV and EL at 1.0 V the result is 1.2 V; if either is
    // undefined, so is the sum.
    if (r.FixUp == EFixUp::EfFromEL && c.UseFrom) {
        const float el = GetF32(s.New + r.Ref);
        v = IsUndef(v) || IsUndef(el) ? datafiles::UndefinedSingle()
                                      : static_cast<float>(static_cast<double>(v) + static_cast<double>(el));
    }
    FinishSingle(s, r, v);
}

void RunOldRow(TSweep& s, const TMapRow& r) {
    const uint8_t* p = s.Old + r.From;
    if (IsTwoWay(r.FixUp)) return RunTwoWay(s, r);
    switch (r.FixUp) {
    case EFixUp::Copy:
        if (Finishes(r)) return FinishSingle(s, r, GetF32(p));
        return s.Put(r.To, p, r.Width);
    case EFixUp::DoubleToSingle: {
        // The test for "no value" is made on the 64-bit pattern, before narrowing, and the 32-bit
        // marker is put in its place.
        const uint64_t bits = GetU64(p);
        const float v = datafiles::IsUndefinedBits64(bits) ? datafiles::UndefinedSingle()
                                                           : static_cast<float>(std::bit_cast<double>(bits));
        return FinishSingle(s, r, v);
    }
    case EFixUp::Abs: {
        const float v = GetF32(p);
        return FinishSingle(s, r, IsUndef(v) ? v : std::fabs(v));
    }
    case EFixUp::MilliToVolt:
        return FinishSingle(s, r, MilliToVolt(GetF32(p)));
    case EFixUp::Half:
    case EFixUp::PeakToPeakToAmplitude:
        return FinishSingle(s, r, Scaled(GetF32(p), 0.5));
    case EFixUp::MagnitudeOrUndefined:
        return FinishSingle(s, r, ApplyThen(EFixUp::MagnitudeOrUndefined, GetF32(p)));
    case EFixUp::Negated: {
        const float v = GetF32(p);
        return FinishSingle(s, r, IsUndef(v) ? v : -v);
    }
    case EFixUp::Ratio: {
        // From holds the dividend, a single, and Alt the divisor, a double: -6 over 2 gives 3,
        // since the sign is dropped after rounding to single.
        const float b = GetF32(p);
        if (IsUndef(b)) return FinishSingle(s, r, b);
        bool failed = false;
        const double q = foundation::SafeDivide(failed, static_cast<double>(b), GetF64(s.Old + r.Alt));
        return FinishSingle(s, r, std::fabs(static_cast<float>(q)));
    }
    case EFixUp::ByteToSingle:
        return FinishSingle(s, r, static_cast<float>(p[0]));
    case EFixUp::Int32ToSingle:
        return FinishSingle(s, r, static_cast<float>(GetI32(p)));
    case EFixUp::ByteToInt32:
        return s.PutI32(r.To, p[0]);
    case EFixUp::OCFlagToSelector:
        return s.PutU8(r.To, s.Old[r.Flag] == kStoredTrue ? kVsEoc : kVsRef);
    case EFixUp::SelectorByFlag:
        // Any non-zero flag keeps the old byte here, unlike OCFlagToSelector, which looks for
        // exactly 1.
        return s.PutU8(r.To, s.Old[r.Flag] != kStoredFalse ? p[0] : static_cast<uint8_t>(r.Value));
    default:
        return s.Put(r.To, p, r.Width);
    }
}

void RunRow(TSweep& s, const TMapRow& r, const float* extras) {
    switch (r.Source) {
    case ESource::Extra1:
    case ESource::Extra2: {
        const float v = extras ? extras[r.Source == ESource::Extra1 ? 0 : 1] : 0.0f;
        return s.PutSingle(r.To, v);
    }
    case ESource::Constant:
        // This covers integer fields as well as floating ones, because the bytes are set directly
        // instead of going through PutNumber.
        if (r.FixUp == EFixUp::Undefined) {
            uint8_t ones[8];
            std::memset(ones, 0xFF, sizeof ones);
            return s.Put(r.To, ones, r.Width);
        }
        return PutNumber(s, r, r.Value);
    case ESource::SelectorOf:
        return s.PutU8(r.To, s.Selector[r.From]);
    case ESource::UnitOf:
        return s.PutU8(r.To, s.Unit[r.From]);
    case ESource::Current: {
        uint8_t b[8] = {};
        // Reads what an earlier row put in the new sweep; placed too early, this row would pick up
        // the bytes the caller prepared the buffer with. RowFits limits Width to the 8 bytes of
        // the local buffer.
        std::memcpy(b, s.New + r.From, std::min<size_t>(r.Width, sizeof b));
        if (r.FixUp == EFixUp::Negated) {
            const float v = GetF32(b);
            return FinishSingle(s, r, IsUndef(v) ? v : -v);
        }
        if (Finishes(r)) return FinishSingle(s, r, GetF32(b));
        return s.Put(r.To, b, r.Width);
    }
    case ESource::Old:
        return RunOldRow(s, r);
    }
}

bool Inside(int at, int width, int size) {
    // Rejects the -1 that marks an unset offset. A field ending exactly at the end fits: offset 31
    // with width 4 fits in 35 bytes, offset 32 does not.
    return at >= 0 && width >= 0 && at + width <= size;
}

// Checks just the offsets that the row's source and fix-up will read, so unused ones may stay at
// -1.
bool RowFits(const TMapRow& r, int oldSize, int newSize) {
    if (r.Width == 0 || !Inside(r.To, r.Width, newSize)) return false;
    switch (r.Source) {
    case ESource::Extra1:
    case ESource::Extra2:
        return r.Width == 4;
    case ESource::Constant:
        return r.Width <= 8;
    case ESource::SelectorOf:
    case ESource::UnitOf:
        // For these two sources From is a field index into the Selector or Unit array, not a byte
        // offset.
        return r.Width == 1 && r.From >= 0 && r.From < catalogue::NB_PARAM_MAX;
    case ESource::Current:
        return r.Width <= 8 && Inside(r.From, r.Width, newSize);
    case ESource::Old:
        break;
    }
    // Keeps the row's Field a valid index into the Selector and Unit arrays, which RunTwoWay and
    // FinishSingle write.
    if (r.Field + r.Count > catalogue::NB_PARAM_MAX) return false;
    if (r.FixUp != EFixUp::OCFlagToSelector && !Inside(r.From, SourceWidth(r), oldSize)) return false;
    if (r.FixUp == EFixUp::Ratio && !Inside(r.Alt, 8, oldSize)) return false;
    if (IsTwoWay(r.FixUp) || r.FixUp == EFixUp::OCFlagToSelector || r.FixUp == EFixUp::SelectorByFlag)
        if (!Inside(r.Flag, 1, oldSize)) return false;
    if (IsTwoWay(r.FixUp) && !Inside(r.Alt, r.Width, oldSize)) return false;
    // Flag2 is an offset in the old sweep, but Ref is one in the new sweep, hence the two
    // different sizes.
    if (r.FixUp == EFixUp::EfFromEL && (!Inside(r.Flag2, 1, oldSize) || !Inside(r.Ref, 4, newSize)))
        return false;
    // A row that ends in a single writes 4 bytes.
    const bool single =
        Finishes(r) || (r.FixUp != EFixUp::Copy && r.FixUp != EFixUp::ByteToInt32 &&
                        r.FixUp != EFixUp::OCFlagToSelector && r.FixUp != EFixUp::SelectorByFlag &&
                        r.FixUp != EFixUp::CurrentBySelector && r.FixUp != EFixUp::DeltaBySelector);
    // DeltaBySelector and CurrentBySelector need no conversion, so without a later step they may
    // copy fields of another width.
    if (single && r.Width != 4) return false;
    return true;
}

} // namespace

bool RowsFit(const TConverterRecord& c) {
    // The debug counters in RunConverter are an array of this many bytes, so a larger sweep would
    // overrun it.
    if (c.SweepSize > kMaxSweepBytes) return false;
    for (const TMapRow& r : c.Rows)
        if (!RowFits(r, c.OldSweepSize, c.SweepSize)) return false;
    return true;
}

bool RunConverter(const TConverterRecord& c, datafiles::TParamBlock& newBlock,
                  const datafiles::TParamBlock& oldBlock, int32_t sweepSize, int32_t oSweepSize,
                  const float* extras, std::vector<uint8_t>* written) {
    // An external converter is called ahead of the check and guards below, so it has to do its own
    // checking. `written` is left as it was.
    if (c.External) return c.External(newBlock, oldBlock, sweepSize, oSweepSize, extras);
    if (!catalogue::CheckParamConversion(c.Name, oldBlock, newBlock, oSweepSize, sweepSize, c.OldSweepSize,
                                         c.SweepSize, c.OldNbParam, c.NbParam))
        return false;
    const size_t sweeps = newBlock.NbSweep;
    // All guards come before the first write, so a refusal never leaves a half-converted block.
    if (oldBlock.NbSweep != newBlock.NbSweep || newBlock.pBuf.size() < sweeps * c.SweepSize ||
        oldBlock.pBuf.size() < sweeps * c.OldSweepSize || !RowsFit(c))
        return false;
    if (written) written->assign(sweeps * c.SweepSize, 0);
    for (size_t n = 0; n < sweeps; ++n) {
        // Sweeps lie back to back: with sizes 35 and 43, sweep 2 is read at byte 70 and written at
        // byte 86. Selectors and units start at zero for each sweep, so nothing carries over from
        // the one before.
        TSweep s{oldBlock.pBuf.data() + n * c.OldSweepSize,
                 newBlock.pBuf.data() + n * c.SweepSize,
                 nullptr,
                 {},
                 {}};
        if (written) s.Counts = written->data() + n * c.SweepSize;
#ifndef NDEBUG
        // Test and debug builds: a table slip that writes a byte twice or leaves one is caught here.
        std::array<uint8_t, kMaxSweepBytes> counts{};
        if (!written) s.Counts = counts.data();
#endif
        for (const TMapRow& r : c.Rows)
            RunRow(s, r, extras);
#ifndef NDEBUG
        for (int i = 0; i < c.SweepSize; ++i)
            assert(s.Counts[i] == 1 && "every byte of a sweep is written once");
#endif
    }
    return true;
}

// The loops take references, so the pointers lead to the static table entries and stay valid after
// the vector is gone.
std::vector<const TConverterRecord*> AllConverterRecords() {
    std::vector<const TConverterRecord*> all;
    for (const TLayoutFamily* f : LayoutFamilies())
        for (const TConverterRecord& c : f->Converters)
            all.push_back(&c);
    return all;
}

std::vector<const TLabelSet*> AllLabelSets() {
    std::vector<const TLabelSet*> all;
    for (const TLayoutFamily* f : LayoutFamilies())
        for (const TLabelSet& s : f->LabelSets)
            all.push_back(&s);
    return all;
}

// A linear search in which the first match in family order wins, so a repeated name would hide the
// later record.
const TConverterRecord* FindConverterRecord(std::string_view name) {
    for (const TConverterRecord* c : AllConverterRecords())
        if (name == c->Name) return c;
    return nullptr;
}

const TLabelSet* FindLabelSet(std::string_view name) {
    for (const TLabelSet* s : AllLabelSets())
        if (name == s->Name) return s;
    return nullptr;
}

std::span<const TOldSlot> LabelSetSlots(const TLabelSet& set) {
    // Only one level of base is followed: a base that has a base itself, or is unknown, gives an
    // empty span. Patches are not applied here; FillLabelSet does that.
    if (!set.Base) return set.Slots;
    const TLabelSet* base = FindLabelSet(set.Base);
    return base && !base->Base ? base->Slots : std::span<const TOldSlot>{};
}

void FillLabelSet(const TLabelSet& set, TOldTitleTables& t) {
    if (set.External) return set.External(t.Counts, t.Titles, t.Types, t.Kinds);
    const std::span<const TOldSlot> slots = LabelSetSlots(set);
    for (int16_t code : set.Codes) {
        // The 0 that ends the list stops the loop here, and so does a code beyond the tables,
        // which leaves any later codes unfilled.
        if (code < 1 || code > catalogue::kMaxExpCode) break;
        t.Counts[code] = static_cast<uint8_t>(slots.size());
        for (size_t i = 0; i < slots.size() && i < catalogue::NB_PARAM_MAX; ++i) {
            t.Titles[code][i] = slots[i].Label;
            t.Types[code][i] = slots[i].Type;
            if (slots[i].Kind >= 0) t.Kinds[code][i] = static_cast<uint8_t>(slots[i].Kind);
        }
        // Patches come after the slots, which would otherwise overwrite the respelled labels.
        for (const TLabelPatch& p : set.Patches)
            if (p.Slot < slots.size()) t.Titles[code][p.Slot] = p.Label;
    }
}

std::vector<TResolvedAttempt> TextAttempts(int code) {
    std::vector<TResolvedAttempt> out;
    for (const TLayoutFamily* f : LayoutFamilies())
        for (const TAttemptList& list : f->Attempts)
            for (int16_t c : list.Codes) {
                // Unused entries of Codes are 0, so the list {91} is stored as 91, 0, 0 and stops
                // after one code. Asking for code 0 therefore gives nothing.
                if (c == 0) break;
                if (c != code) continue;
                // Attempts are added in table order. A name that no table knows still adds an
                // entry, with a null pointer in its place.
                for (const TTextAttempt& a : list.Attempts)
                    out.push_back({FindLabelSet(a.LabelSet), FindConverterRecord(a.Converter)});
            }
    return out;
}

// The spans refer to the static family tables, so the labels are not copied.
std::vector<std::span<const TLabelPatch>> RespelledLabels(int code) {
    std::vector<std::span<const TLabelPatch>> out;
    for (const TLayoutFamily* f : LayoutFamilies())
        for (const TRespelledRow& r : f->Respelled)
            if (r.Code == code) out.push_back(r.Labels);
    return out;
}

namespace {

bool IsSingleFieldType(uint8_t type) {
    return type == catalogue::ptype::Single || type == catalogue::ptype::ControlSingle ||
           type == catalogue::ptype::FixedSingle;
}

} // namespace

// Works in two passes: first it notes at which old offsets bytes are copied unchanged and into
// what current type, then it walks the old slots and retypes the integers that begin at such an
// offset. FillLabelSet must have filled `local` for this code beforehand.
void ReadCopiedIntegersAsSingles(const TConverterRecord& converter, int expCode,
                                 const catalogue::TTechniqueTables& t, TOldTitleTables& local) {
    std::vector<std::pair<int, uint8_t>> copiedInto; // old offset, type of the current field
    for (const TMapRow& r : converter.Rows) {
        // Rows that alter the value are left out, since their result says nothing about how the
        // old bytes were stored.
        if (r.Source != ESource::Old || r.FixUp != EFixUp::Copy || r.NormLimit > 0 || r.Then != EFixUp::None)
            continue;
        int old = r.From;
        // A copied run has the same field widths on both sides, so the current types can step the
        // old offset: a run from byte 10 whose first field is a 4-byte single has its second at
        // 14.
        for (int f = r.Field; f < r.Field + r.Count && f < catalogue::NB_PARAM_MAX; ++f) {
            copiedInto.emplace_back(old, t.PARAM_TYPE_FILE[expCode][f]);
            old += catalogue::TypeWidth(t.PARAM_TYPE_FILE[expCode][f]);
        }
    }
    int offset = 0;
    for (int k = 0; k < std::min<int>(local.Counts[expCode], catalogue::NB_PARAM_MAX); ++k) {
        uint8_t& type = local.Types[expCode][k];
        // The width is taken from the slot's listed type before any change, so the offsets follow
        // the old layout.
        const int width = catalogue::TypeWidth(type);
        if (type == catalogue::ptype::Integer)
            for (const auto& [at, current] : copiedInto)
                if (at == offset && IsSingleFieldType(current)) type = current;
        offset += width;
    }
}

} // namespace lu::history
