/*
 * Pins down the binary layout and default values of the settings records, and the rules that turn
 * a potential range into advanced parameters. The sizes and offsets are those of the stored
 * format, so a failure in the first test means that existing files would be read wrongly. The
 * remaining tests work in memory only: they set a range or a connection, run the calculation and
 * compare single bytes of the records.
 */
#include <gtest/gtest.h>

#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/RefElectrodes.h"

using namespace lu::datafiles;

namespace {

TEST(SettingsRecords, SizesAndOffsets) {
    EXPECT_EQ(TCellCharacteristics::kSize, 602u);
    EXPECT_EQ(TAdvancedParams::kSize, 77u);
    EXPECT_EQ(TIRCompensation::kSize, 9u);
    EXPECT_EQ(TRecordOptions::kSize, 272u);
    EXPECT_EQ(TInstrumentBlock::kSize, 257u);
    EXPECT_EQ(TExtDevConfig::kSize, 179u);
    // Each field ends where the next begins.
    EXPECT_EQ(TCellCharacteristics::oRefName + 51, TCellCharacteristics::oRefPotential);
    // A string field takes one length byte plus its characters: 80 + 1 = 81, and 50 + 1 = 51 for
    // the reference name.
    EXPECT_EQ(TCellCharacteristics::oElectrolyte + 81, TCellCharacteristics::oSurface);
    EXPECT_EQ(TExtDevConfig::oAin3 + TExtDevConfig::kAinSize, TExtDevConfig::kSize);
    EXPECT_EQ(TAdvancedParams::oEweMax + 4, TAdvancedParams::oFilterSet);
    TCellCharacteristics c;
    c.SetF32(TCellCharacteristics::oSurface, 1.5f);
    EXPECT_EQ(c.Bytes[522], 0x00); // little-endian 1.5f = 00 00 C0 3F
    EXPECT_EQ(c.Bytes[524], 0xC0);
    EXPECT_EQ(c.Bytes[525], 0x3F);
}

TEST(SettingsRecords, NewSettingsHaveTheirDefaults) {
    // The default reference name comes from the electrode table, so the table has to be filled
    // before the settings are constructed.
    lu::foundation::InitRefElectrodes();
    TExperimentSettings s;
    using C = TCellCharacteristics;
    for (size_t off : {C::oSurface, C::oCharMass, C::oMassActive, C::oMolWeight, C::oAtomicWeight})
        EXPECT_FLOAT_EQ(s.CellChar.F32(off), 0.001f) << off;
    EXPECT_EQ(s.CellChar.I16(C::oElectrons), 1);
    EXPECT_EQ(s.CellChar.U8(C::oSurfaceUnit), 2);
    EXPECT_EQ(s.CellChar.U8(C::oMassUnit), 1);
    EXPECT_EQ(s.CellChar.U8(C::oCable), 255);
    EXPECT_EQ(s.CellChar.Str(C::oRefName, 50), lu::foundation::GetRefElectrodeName(0));
    EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oEweMin), -10.0f);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oEweMax), 10.0f);
    // The limits hold -10 and 10 from the start, but the flag says that no range has been set.
    EXPECT_EQ(s.AdvParams.U8(TAdvancedParams::oEweRangeSet), 0);
    EXPECT_EQ(s.ExtDevice.U8(TExtDevConfig::oKind), 2);
    // New settings hold one empty unit, not an empty list.
    ASSERT_EQ(s.CustomUnits.size(), 1u);
    EXPECT_TRUE(s.CustomUnits[0].empty());

    // Assign from settings without custom units keeps this object's first unit.
    TExperimentSettings other;
    other.CustomUnits.clear();
    s.CustomUnits = {"speed/rpm", "x/y"};
    s.Assign(other);
    // Only the first unit survives; "x/y" is dropped.
    EXPECT_EQ(s.CustomUnits, std::vector<std::string>{"speed/rpm"});
    s.SetCEToGroundConnection();
    EXPECT_TRUE(s.IsCEToGroundConnection());
    // The ground connection is kept in byte 3 of the advanced parameters, so clearing that byte
    // undoes it.
    s.AdvParams.SetU8(3, 0);
    EXPECT_FALSE(s.IsCEToGroundConnection());
}

TEST(SettingsRecords, PotentialRange) {
    TERangeDef r;
    r.SetRange(11);
    // An index of 11 is not kept; the range becomes index 2, from -10 to 10.
    EXPECT_EQ(r.RangeIndex, 2);
    EXPECT_FLOAT_EQ(r.Emin, -10);
    EXPECT_FLOAT_EQ(r.Emax, 10);
    r.Emin = -3;
    r.Emax = 5;
    // Index 4 is the custom range: it leaves the ends as they were set before the call.
    r.SetRange(4);
    EXPECT_FLOAT_EQ(r.Emin, -3);
    // The compliance is the middle of the range: (-3 + 5) / 2 = 1. The half span is (5 + 3) / 2 =
    // 4 with a margin of 0.025.
    EXPECT_FLOAT_EQ(r.CalcCompliance(), 1.0f);
    EXPECT_FLOAT_EQ(r.CalcHalfSpan(), 4.025f);
    float half = 0, comp = 0, mid = 0, off = 0;
    // The model decides where the middle of 1 goes. For 12 it becomes an offset of -1 with no
    // compliance; for 5 it becomes the compliance and the offset stays 0.
    r.CalcOffsets(12, half, comp, mid, off);
    EXPECT_FLOAT_EQ(comp, 0);
    EXPECT_FLOAT_EQ(off, -1);
    r.CalcOffsets(5, half, comp, mid, off);
    EXPECT_FLOAT_EQ(comp, 1);
    EXPECT_FLOAT_EQ(off, 0);
    r.SetRange(7);
    EXPECT_FLOAT_EQ(r.Emax, 10);
}

TEST(SettingsRecords, AdvancedParametersFromThePotentialRange) {
    struct Case {
        uint8_t index;
        float emin, emax;
        uint16_t model;
        uint8_t rangeFlag, filter;
        int8_t c;
    };
    // The first row has its middle at (-10 + 5) / 2 = -2.5. The other rows give 0 for both ends,
    // which a preset index does not use: the compliance of 2 can only come from the preset's own 0
    // to 5.
    const Case cases[] = {
        {4, -10, 5, 24, 0, 0, -2}, // one end at the full range: flag stays 0; -2.5 rounds to even
        {0, 0, 0, 12, 1, 1, 0},    // preset -2.5..2.5
        {10, 0, 0, 5, 1, 0, 2},    // 0..5 V: compliance 2.5 rounds to 2
    };
    for (const auto& k : cases) {
        TTechniqueSettings t(6);
        t.ERange->Emin = k.emin;
        t.ERange->Emax = k.emax;
        t.ERange->RangeIndex = k.index;
        t.AdvParams.SetU8(TAdvancedParams::oGroundSet, 1);
        t.UpdateAdvParamFromERange(k.model);
        EXPECT_EQ(t.AdvParams.U8(62), k.rangeFlag) << int(k.index);
        EXPECT_FLOAT_EQ(t.AdvParams.F32(63), t.ERange->Emin);
        EXPECT_FLOAT_EQ(t.AdvParams.F32(67), t.ERange->Emax);
        EXPECT_EQ(t.AdvParams.U8(71), k.filter);
        EXPECT_EQ(t.AdvParams.U8(73), k.filter);
        EXPECT_EQ(t.AdvParams.I8(1), k.c);
        // Byte 0 tells whether there is a compliance shift at all; byte 1 holds it as a signed
        // number.
        EXPECT_EQ(t.AdvParams.U8(0), k.c != 0 ? 1 : 0);
        EXPECT_EQ(t.Instrument.U8(2), k.model);
    }
    // On the high-voltage connection the instrument is given +/-10 V whatever range was chosen: the file
    // records it, and the technique keeps its own custom range.
    for (const uint8_t index : {uint8_t{0}, uint8_t{4}}) {
        TTechniqueSettings t(6);
        t.ERange->Emin = -1;
        t.ERange->Emax = 1;
        t.ERange->RangeIndex = index;
        t.SetHighVoltageConnection();
        t.UpdateAdvParamFromERange(20);
        EXPECT_EQ(t.AdvParams.U8(62), 0) << int(index);
        EXPECT_FLOAT_EQ(t.AdvParams.F32(63), -10);
        EXPECT_FLOAT_EQ(t.AdvParams.F32(67), 10);
        EXPECT_EQ(t.ERange->RangeIndex, index);
    }
    // The loop checks only that the index is kept; this checks that the custom ends of -1 and 1
    // survive as well.
    TTechniqueSettings custom(6);
    custom.ERange->Emin = -1;
    custom.ERange->Emax = 1;
    custom.ERange->RangeIndex = 4;
    custom.SetHighVoltageConnection();
    custom.UpdateAdvParamFromERange(20);
    EXPECT_FLOAT_EQ(custom.ERange->Emin, -1);
    EXPECT_FLOAT_EQ(custom.ERange->Emax, 1);
    TTechniqueSettings cv(124);
    EXPECT_EQ(cv.CVLinear, 1);
    cv.RecordOptions.SetU8(TRecordOptions::oRecEce, 1);
    cv.RecordOptions.SetU8(TRecordOptions::oRecIRange, 2); // only 1 counts
    EXPECT_EQ(cv.ExtractXCTRToKCode(), 0x11);
}

} // namespace
