/*
 * Checks the conversions between stored setting bytes and their display texts, the analog output
 * unit names and the list of custom units. Values are first sent to text and back, which does not
 * always return the same number, then the readers are tried alone on alternative and unknown
 * texts. The last two tests change state shared by the process, AsciiMicro and the
 * CircuitParamName service, and put it back before they end.
 */
#include "foundation/LuFormat.h"
#include "foundation/Services.h"
#include "foundation/SettingChoices.h"

#include <gtest/gtest.h>

using namespace lu::foundation;

namespace {

TEST(SettingChoices, TextsReadBackToTheirValues) {
    // Runs past the end of each list on purpose to pin the fallbacks: 5 reads back as 1 for the
    // edge and the sign, 0 for the set mode and the gain, and 3 for the current filter.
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
    // Letter case is ignored but spaces are not: "> 0" gives 0 while ">0" falls to the default 1,
    // and " 0" is not taken for "0".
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
    // The literal is split because "A" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(AnalogOutUnitName(2), "V/\xB5"
                                    "A");
    EXPECT_EQ(AnalogOutUnitName(7), "V/mA");
    AsciiMicro = true;
    EXPECT_EQ(AnalogOutUnitName(2), "V/uA");
    AsciiMicro = false;
    bool ok = false;
    // Both spellings of micro are found, whatever AsciiMicro says.
    EXPECT_EQ(AnalogOutUnitIndex("V/uA", ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(AnalogOutUnitIndex("V/\xB5"
                                 "A",
                                 ok),
              2);
    EXPECT_EQ(AnalogOutUnitIndex("V/pA", ok), 4);
    // Here letter case counts: "V/pA" is 4, but "v/pa" is unknown and gives 1 with ok set to
    // false.
    EXPECT_EQ(AnalogOutUnitIndex("v/pa", ok), 1);
    EXPECT_FALSE(ok);
}

TEST(SettingChoices, CustomUnitsSkipOwnTitlesCircuitLabelsAndRepeats) {
    InitialiseSettingChoices();
    // Plays the part of the impedance tools, knowing a single circuit label.
    FoundationServices().CircuitParamName.Bind([](const std::string& t) { return t == "R1/Ohm"; });
    EXPECT_FALSE(AddCustomUnit("SPEED/RPM"));
    EXPECT_FALSE(AddCustomUnit("t/\xB0"
                               "c"));
    EXPECT_FALSE(AddCustomUnit(""));
    EXPECT_FALSE(AddCustomUnit("R1/Ohm"));
    EXPECT_TRUE(AddCustomUnit("Flow/mL.min-1"));
    // Repeats are found regardless of case, and the first spelling stays in the list.
    EXPECT_FALSE(AddCustomUnit("FLOW/ML.MIN-1"));
    EXPECT_TRUE(AddCustomUnit("pH"));
    EXPECT_EQ(CustomUnitList(), (std::vector<std::string>{"Flow/mL.min-1", "pH"}));
    FoundationServices().CircuitParamName.Bind(nullptr);
    EXPECT_TRUE(AddCustomUnit("R1/Ohm")) << "without the impedance tools no title is a circuit label";
    InitialiseSettingChoices();
    EXPECT_TRUE(CustomUnitList().empty());
}

} // namespace
