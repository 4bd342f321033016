#include "instruments/HardwareSettingsRules.h"

namespace lu::instruments {

namespace {
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000, kWhite = 0xFFFFFF;

bool In(int32_t v, std::initializer_list<int32_t> set) {
    for (int32_t x : set)
        if (x == v) return true;
    return false;
}
} // namespace

void StoreHardwareChoice(const THardwareChoice& c, datafiles::TAdvancedParams& r) {
    if (c.ElectConn) {
        r.SetU8(3, *c.ElectConn != 0 ? 1 : 0);
        r.SetU8(4, static_cast<uint8_t>(*c.ElectConn));
    }
    if (c.Filter) {
        r.SetU8(71, 1);
        r.SetU8(72, static_cast<uint8_t>(*c.Filter));
    }
    if (c.ChMode) {
        const uint8_t one = *c.ChMode == 1 ? 1 : 0;
        r.SetU8(73, one);
        r.SetU8(74, one);
    }
    if (c.Ulc) {
        const uint8_t one = *c.Ulc == 1 ? 1 : 0;
        r.SetU8(75, one);
        r.SetU8(76, one);
    }
}

THardwareChoice StoredHardwareChoice(const datafiles::TAdvancedParams& r) {
    THardwareChoice c;
    if (r.U8(3) != 0) c.ElectConn = r.U8(4);
    if (r.U8(71) != 0) c.Filter = r.U8(72);
    if (r.U8(73) != 0) c.ChMode = r.U8(74);
    c.Ulc = r.U8(76);
    return c;
}

std::string WiringWarning(int32_t from, int32_t to) {
    if (from == 0 && to == 2)
        return "Connect first P1 and P2 to the cell, and only after connect S1, S2, S3 !";
    if (from == 2 && to == 0)
        return "Disconnect first S1, S2 and S3 from the cell, and only after disconnect P1 and P2 !";
    return {};
}

void StoreRecordChoice(const TRecordChoice& c, datafiles::TRecordOptions& b) {
    using R = datafiles::TRecordOptions;
    b.SetU8(R::oRecEce, c.Ece);
    b.SetU8(R::oRecAin1, c.Ain1);
    b.SetU8(R::oRecAin2, c.Ain2);
    b.SetU8(R::oRecExtCtrl, c.ExtControl);
    b.SetF32(R::oAin1Min, c.Ain1Min);
    b.SetF32(R::oAin1Max, c.Ain1Max);
    b.SetF32(R::oAin2Min, c.Ain2Min);
    b.SetF32(R::oAin2Max, c.Ain2Max);
    b.SetF32(R::oEceMin, c.EceMin);
    b.SetF32(R::oEceMax, c.EceMax);
    b.SetU8(R::oRecCharge, c.Charge);
    b.SetU8(R::oRecControl, c.Control);
    b.SetU8(R::oRecIRange, c.IRange);
}

TRecordChoice StoredRecordChoice(const datafiles::TRecordOptions& b) {
    using R = datafiles::TRecordOptions;
    TRecordChoice c;
    c.Ece = b.U8(R::oRecEce) != 0;
    c.Ain1 = b.U8(R::oRecAin1) != 0;
    c.Ain2 = b.U8(R::oRecAin2) != 0;
    c.ExtControl = b.U8(R::oRecExtCtrl) != 0;
    c.Ain1Min = b.F32(R::oAin1Min);
    c.Ain1Max = b.F32(R::oAin1Max);
    c.Ain2Min = b.F32(R::oAin2Min);
    c.Ain2Max = b.F32(R::oAin2Max);
    c.EceMin = b.F32(R::oEceMin);
    c.EceMax = b.F32(R::oEceMax);
    c.Charge = b.U8(R::oRecCharge) != 0;
    c.Control = b.U8(R::oRecControl) != 0;
    c.IRange = b.U8(R::oRecIRange) != 0;
    return c;
}

TCellDrawing CellConnectionDrawing(int32_t code, int32_t model) {
    const bool simple = model == 0 || model == 2;
    const bool caLabels = In(model, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 17, 18, 19, 22, 28, 29, 30, 31});
    const bool series4 = In(model, {12, 16, 20, 21, 23, 24, 27});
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
        if (code == 1) {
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
        switch (code) {
        case 1:
            d.WE = {"P1", kRed}, d.Ref1 = {"S1", kRed}, d.CE = {"ground", kBlack}, d.Ref3 = {"S3", kBlue};
            break;
        case 2:
            d.WE = {"P2", kBlue}, d.Ref1 = {"S3", kBlue}, d.CE = {"P1", kRed}, d.Ref3 = {"S1", kRed};
            break;
        case 3:
            d.WE = {"P1", kRed}, d.Ref1 = {"S2", kWhite}, d.CE = {"P2", kBlue}, d.Ref3 = {"S3", kBlue};
            d.RefVisible = false;
            // Only this drawing hides the counter-electrode marks; every other drawing shows them again.
            d.EceMarksVisible = false;
            d.EweArrowHeight = 55;
            break;
        case 4:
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
