/*
 * Translates between the choices of two settings frames and the byte blocks of an experiment, and
 * works out the warning and the drawing that go with an electrodes connection. Each Store function
 * writes into a record the caller owns, and its Stored counterpart builds a fresh choice from the
 * same offsets, so a change to one side needs the same change on the other. The warning and the
 * drawing depend on their arguments alone. Nothing here keeps state between calls, so the
 * functions can be called in whatever order suits the frame.
 */
#include "instruments/HardwareSettingsRules.h"

#include "foundation/ConnectionModes.h"
#include "instruments/InstrumentCatalogue.h"
#include "ondlib_codes.h"

#include <utility>

namespace lu::instruments {

namespace {
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF;
} // namespace

using A = datafiles::TAdvancedParams;

// Edits the record in place: a choice left at nullopt skips its block, so the bytes of a disabled
// list keep what they held before.
void StoreHardwareChoice(const THardwareChoice& c, datafiles::TAdvancedParams& r) {
    // A record that already holds the connection shown is left as it is: the current-values panel marks
    // the standard connection as defined (byte 3 set, byte 4 zero) where this frame leaves it undefined,
    // and both mean the standard connection; rewriting it would flip byte 3 with each store of either.
    const int32_t held =
        r.U8(A::oConnectionSet) != 0 ? r.U8(A::oConnectionMode) : foundation::connmode::Standard;
    // Changing from standard to another code writes 1 and that code. Changing back writes 0 and
    // the standard code, which StoredHardwareChoice then reports as nullopt.
    if (c.ElectConn && *c.ElectConn != held) {
        r.SetU8(A::oConnectionSet, *c.ElectConn != foundation::connmode::Standard ? 1 : 0);
        r.SetU8(A::oConnectionMode, static_cast<uint8_t>(*c.ElectConn));
    }
    // The set byte is 1 for whatever code is chosen, so a filter code of 0 still reads back as a
    // stored choice.
    if (c.Filter) {
        r.SetU8(A::oFilterSet, 1);
        r.SetU8(A::oFilter, static_cast<uint8_t>(*c.Filter));
    }
    // Both bytes get the same value. A mode other than floating therefore clears the set byte too,
    // and reads back as nullopt, not as a code.
    if (c.ChMode) {
        const uint8_t one = *c.ChMode == ondlib::chmode::Floating ? 1 : 0;
        r.SetU8(A::oGroundSet, one);
        r.SetU8(A::oGround, one);
    }
    if (c.Ulc) {
        const uint8_t one = *c.Ulc == 1 ? 1 : 0;
        r.SetU8(A::oUlcSet, one);
        r.SetU8(A::oUlcHighSpeed, one);
    }
}

// The first three fields are filled only when their set byte is nonzero. Ulc is filled regardless,
// straight from its value byte, so it never comes back as nullopt.
THardwareChoice StoredHardwareChoice(const datafiles::TAdvancedParams& r) {
    THardwareChoice c;
    if (r.U8(A::oConnectionSet) != 0) c.ElectConn = r.U8(A::oConnectionMode);
    if (r.U8(A::oFilterSet) != 0) c.Filter = r.U8(A::oFilter);
    if (r.U8(A::oGroundSet) != 0) c.ChMode = r.U8(A::oGround);
    c.Ulc = r.U8(A::oUlcHighSpeed);
    return c;
}

// Only the direct changes between codes 0 and 2 give a text, one for each direction because the
// order of the leads is reversed. An unchanged code, or a change through another code such as 0 to
// 1, gives the empty string.
std::string WiringWarning(int32_t from, int32_t to) {
    if (from == 0 && to == 2)
        return "Connect first P1 and P2 to the cell, and only after connect S1, S2, S3 !";
    if (from == 2 && to == 0)
        return "Disconnect first S1, S2 and S3 from the cell, and only after disconnect P1 and P2 !";
    return {};
}

namespace {
using R = datafiles::TRecordOptions;
// The ticks and range limits of the recording options, with their places in the block.
constexpr std::pair<size_t, bool TRecordChoice::*> kRecordTicks[] = {
    {R::oRecEce, &TRecordChoice::Ece},       {R::oRecAin1, &TRecordChoice::Ain1},
    {R::oRecAin2, &TRecordChoice::Ain2},     {R::oRecExtCtrl, &TRecordChoice::ExtControl},
    {R::oRecCharge, &TRecordChoice::Charge}, {R::oRecControl, &TRecordChoice::Control},
    {R::oRecIRange, &TRecordChoice::IRange}};
// Each row pairs a byte offset with a pointer to the matching member. Storing and reading both
// walk these tables, so a new option needs one row here and no change to the loops.
constexpr std::pair<size_t, float TRecordChoice::*> kRecordLimits[] = {
    {R::oAin1Min, &TRecordChoice::Ain1Min}, {R::oAin1Max, &TRecordChoice::Ain1Max},
    {R::oAin2Min, &TRecordChoice::Ain2Min}, {R::oAin2Max, &TRecordChoice::Ain2Max},
    {R::oEceMin, &TRecordChoice::EceMin},   {R::oEceMax, &TRecordChoice::EceMax}};
} // namespace

void StoreRecordChoice(const TRecordChoice& c, datafiles::TRecordOptions& b) {
    for (const auto& [offset, member] : kRecordTicks)
        b.SetU8(offset, c.*member ? 1 : 0);
    // The limits are written whether or not their signal is ticked, so the range of an unticked
    // input survives a store and a read.
    for (const auto& [offset, member] : kRecordLimits)
        b.SetF32(offset, c.*member);
}

TRecordChoice StoredRecordChoice(const datafiles::TRecordOptions& b) {
    TRecordChoice c;
    // A nonzero byte counts as ticked, though StoreRecordChoice writes only 0 or 1.
    for (const auto& [offset, member] : kRecordTicks)
        c.*member = b.U8(offset) != 0;
    for (const auto& [offset, member] : kRecordLimits)
        c.*member = b.F32(offset);
    return c;
}

// The model picks the family of labels before the code is looked at: the simple models ignore the
// code, the CA-labelled ones only tell CE to ground from the rest, and the others use the full
// switch.
TCellDrawing CellConnectionDrawing(int32_t code, int32_t model) {
    const bool simple = model == ondlib::model::XLQ || model == ondlib::model::Dw;
    const bool caLabels = IsCurrentRangeOffsetModel(model);
    const bool series4 = IsSeries4Model(model);
    TCellDrawing d;
    d.CellLabelsVisible = series4;
    d.RefText = "S2";
    if (simple) {
        d.WE = {"WE", kRed};
        d.Ref1 = {"", kRed, false};
        d.RefText = "RE";
        d.CE = {"CE", kBlue};
        d.Ref3 = {"", kBlue, false};
    } else if (caLabels) {
        d.RefText = "RE/ref2";
        if (code == foundation::connmode::CEToGround) {
            d.WE = {"CE/CA1", kBlue};
            d.Ref1 = {"ref3", kBlue};
            d.CE = {"ground", kBlack};
            d.Ref3 = {"ref1", kRed};
        } else {
            d.WE = {"WE/CA2", kRed};
            d.Ref1 = {"ref1", kRed};
            d.CE = {"CE/CA1", kBlue};
            d.Ref3 = {"ref3", kBlue};
        }
    } else {
        // The default case draws the standard leads, and also serves codes that have no case of
        // their own.
        switch (code) {
        case foundation::connmode::CEToGround:
            d.WE = {"P1", kRed}, d.Ref1 = {"S1", kRed}, d.CE = {"ground", kBlack}, d.Ref3 = {"S3", kBlue};
            break;
        // Against the default drawing, P1 and P2 change places and so do S1 and S3, each keeping
        // its colour.
        case foundation::connmode::HighVoltage:
            d.WE = {"P2", kBlue}, d.Ref1 = {"S3", kBlue}, d.CE = {"P1", kRed}, d.Ref3 = {"S1", kRed};
            break;
        // S2 is drawn here as the Ref1 lead, so the separate reference label, which would also
        // read S2, is hidden.
        case foundation::connmode::LowVoltage14V:
            d.WE = {"P1", kRed}, d.Ref1 = {"S2", kWhite}, d.CE = {"P2", kBlue}, d.Ref3 = {"S3", kBlue};
            d.RefVisible = false;
            // Only this drawing hides the counter-electrode marks; every other drawing shows them again.
            d.EceMarksVisible = false;
            d.EweArrowHeight = 55;
            break;
        case foundation::connmode::WEToGround:
            d.WE = {"ground", kBlack}, d.Ref1 = {"S1", kRed}, d.CE = {"P1", kRed}, d.Ref3 = {"S3", kBlue};
            break;
        default:
            d.WE = {"P1", kRed}, d.Ref1 = {"S1", kRed}, d.CE = {"P2", kBlue}, d.Ref3 = {"S3", kBlue};
            break;
        }
    }
    return d;
}

} // namespace lu::instruments
