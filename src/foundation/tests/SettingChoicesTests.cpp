#include "foundation/LuFormat.h"
#include "foundation/SettingChoices.h"

#include <gtest/gtest.h>

using namespace lu::foundation;

namespace {

TEST(SettingChoices, TextsReadBackToTheirValues) {
    for (int v = 0; v <= 5; ++v) {
        const auto value = static_cast<uint8_t>(v);
        EXPECT_EQ(StrToEdge(EdgeToStr(value)), v == 0 ? 0 : 1);
        EXPECT_EQ(StrToCurrentSign(CurrentSignToStr(value)), v == 0 ? 0 : 1);
        EXPECT_EQ(StrToCurrentSetMode(CurrentSetModeToStr(value)), v <= 2 ? v : 0);
        EXPECT_EQ(StrToOpticalGain(OpticalGainToStr(value)), v == 1 ? 1 : 0);
        EXPECT_EQ(StrToEweIFilter(EweIFilterToStr(value)), v <= 3 ? v : 3);
    }
    // 3 writes "400 kHz", which reads back as 0; above 4 writes "36 kHz".
    const std::pair<uint8_t, uint8_t> filters[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 4}, {9, 1}};
    for (const auto& [value, back] : filters)
        EXPECT_EQ(StrToOpticalFilter(OpticalFilterToStr(value)), back);
    EXPECT_EQ(OpticalFilterToStr(3), "400 kHz");
}

TEST(SettingChoices, ReadersAcceptTheListedAlternativesAndDefaultTheRest) {
    struct Case {
        uint8_t (*Read)(const std::string&);
        const char* Text;
        uint8_t Value;
    };
    const Case cases[] = {
        {StrToEdge, "rising edge", 1},  {StrToEdge, "0", 0},
        {StrToEdge, "FALLING EDGE", 0}, {StrToEdge, "Falling", 1},
        {StrToEdge, " 0", 1},           {StrToCurrentSign, "> 0", 0},
        {StrToCurrentSign, ">0", 1},    {StrToCurrentSetMode, "c x n", 2},
        {StrToCurrentSetMode, "?", 0},  {StrToOpticalFilter, "360 HZ", 4},
        {StrToOpticalFilter, "", 1},    {StrToOpticalGain, "X10", 1},
        {StrToOpticalGain, "x100", 0},  {StrToEweIFilter, "1 Hz", 2},
        {StrToEweIFilter, "<none>", 3}, {StrToEweIFilter, "50 KHZ", 0},
        {StrToEweIFilter, "junk", 3},   {StrToAnalogOutMode, "i/ma", 1},
        {StrToAnalogOutMode, "E/V", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Read(c.Text), c.Value) << c.Text;
}

TEST(SettingChoices, AnalogOutputUnits) {
    AsciiMicro = false;
    EXPECT_EQ(AnalogOutUnitName(2), "V/\xB5"
                                    "A");
    EXPECT_EQ(AnalogOutUnitName(7), "V/mA");
    AsciiMicro = true;
    EXPECT_EQ(AnalogOutUnitName(2), "V/uA");
    AsciiMicro = false;
    bool ok = false;
    EXPECT_EQ(AnalogOutUnitIndex("V/uA", ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(AnalogOutUnitIndex("V/\xB5"
                                 "A",
                                 ok),
              2);
    EXPECT_EQ(AnalogOutUnitIndex("V/pA", ok), 4);
    EXPECT_EQ(AnalogOutUnitIndex("v/pa", ok), 1);
    EXPECT_FALSE(ok);
}

TEST(SettingChoices, DefaultEweControlRangeFollowsTheModel) {
    struct Case {
        int8_t Centre;
        uint8_t Mode;
        uint8_t Model;
        float Min, Max;
    };
    const Case cases[] = {
        {2, 0, 5, -8, 12},  {0, 0, 0, -10, 10}, {5, 2, 20, -50, 50}, {-3, 2, 20, -50, 50},
        {4, 0, 20, -6, 14}, {0, 0, 17, 0, 10},  {0, 0, 18, 0, 6},    {9, 0, 19, 0, 50},
        {0, 3, 21, -3, 14}, {0, 0, 21, -3, 10}, {0, 3, 28, -3, 14},  {0, 1, 42, -3, 10},
        {0, 0, 27, 0, 5},   {1, 0, 22, -9, 11}, {0, 3, 43, -10, 10},
    };
    for (const auto& c : cases) {
        float lo = 99, hi = 99;
        DefaultEweCtrlRange(lo, hi, c.Centre, c.Mode, c.Model);
        EXPECT_EQ(lo, c.Min) << int(c.Model) << " mode " << int(c.Mode);
        EXPECT_EQ(hi, c.Max) << int(c.Model) << " mode " << int(c.Mode);
    }
}

TEST(SettingChoices, RecordResets) {
    TAdvancedParamsRec adv;
    adv.Bytes.fill(0xAB);
    ResetEweCtrlSettings(adv, 0);
    EXPECT_EQ(adv.EweCtrlMin(), -10.0f);
    EXPECT_EQ(adv.EweCtrlMax(), 10.0f);
    // Stored little-endian at bytes 63..70: -10.0f is 0xC1200000.
    EXPECT_EQ(adv.Bytes[63], 0x00);
    EXPECT_EQ(adv.Bytes[66], 0xC1);
    EXPECT_EQ(adv.Bytes[70], 0x41);
    for (size_t i = 0; i < TAdvancedParamsRec::Size; ++i) {
        if (i < 63 || i > 70) {
            EXPECT_EQ(adv.Bytes[i], 0) << i;
        }
    }
    ResetEweCtrlSettings(adv, 19);
    EXPECT_EQ(adv.EweCtrlMax(), 50.0f);

    TNineByteRec nine;
    nine.Bytes.fill(1);
    ClearNineByteRecord(nine);
    EXPECT_EQ(nine, TNineByteRec{});

    TExtDevConfigRec ext;
    ext.Bytes.fill(7);
    ClearExtDevConfig(ext);
    EXPECT_EQ(ext.Bytes[0], 2);
    EXPECT_FALSE(IsExtDevConfigUsed(ext));
    ext.Bytes[0] = 1;
    ext.Bytes[1] = 1;
    EXPECT_FALSE(IsExtDevConfigUsed(ext)) << "no input set";
    for (size_t input = 0; input < 4; ++input) {
        TExtDevConfigRec used = ext;
        used.SetInputFlag(input, true);
        EXPECT_TRUE(IsExtDevConfigUsed(used)) << input;
    }
    ext.Bytes[89] = 1;
    ext.Bytes[1] = 0;
    EXPECT_FALSE(IsExtDevConfigUsed(ext)) << "not enabled";
    ext.SetInputTitle(0, "speed/rpm");
    EXPECT_EQ(ext.Bytes[3], 9);
    EXPECT_EQ(ext.InputTitle(0), "speed/rpm");
    ext.Bytes[3] = 200; // a corrupt length never reads past the field
    EXPECT_EQ(ext.InputTitle(0).size(), 40u);
}

TEST(SettingChoices, CustomUnitsSkipOwnTitlesCircuitLabelsAndRepeats) {
    InitialiseSettingChoices();
    SetCircuitParamNameCheck([](const std::string& t) { return t == "R1/Ohm"; });
    EXPECT_FALSE(AddCustomUnit("SPEED/RPM"));
    EXPECT_FALSE(AddCustomUnit("t/\xB0"
                               "c"));
    EXPECT_FALSE(AddCustomUnit(""));
    EXPECT_FALSE(AddCustomUnit("R1/Ohm"));
    EXPECT_TRUE(AddCustomUnit("Flow/mL.min-1"));
    EXPECT_FALSE(AddCustomUnit("FLOW/ML.MIN-1"));
    EXPECT_TRUE(AddCustomUnit("pH"));
    EXPECT_EQ(CustomUnitList(), (std::vector<std::string>{"Flow/mL.min-1", "pH"}));
    SetCircuitParamNameCheck(nullptr);
    EXPECT_TRUE(AddCustomUnit("R1/Ohm")) << "without the impedance tools no title is a circuit label";
    InitialiseSettingChoices();
    EXPECT_TRUE(CustomUnitList().empty());
}

} // namespace
