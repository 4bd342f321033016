/*
 * Checks the unit lists of each quantity: the names and indexes, the factors between units, and
 * the items offered in combo boxes. A unit is stored as its index in such a list, so the order of
 * a list and the answer for an unknown text or index matter as much as the names. Tests that
 * depend on the spelling set AsciiMicro through a scoped guard, which also restores it when a
 * check ends the test early. Factors are mostly compared as exact floats, with the expected value
 * worked out in double and then narrowed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"

using namespace lu::foundation;

namespace {

// Sets AsciiMicro for one test and restores it.
class TAsciiMicro {
public:
    // The initialiser list runs before the body, so Saved holds the old value and not the new one.
    explicit TAsciiMicro(bool on) : Saved(AsciiMicro) { AsciiMicro = on; }
    ~TAsciiMicro() { AsciiMicro = Saved; }

private:
    bool Saved;
};

// Runs a filler on a fresh box and returns a copy of its items, as the box ends with the call.
// Fillers with further arguments do not fit this signature and are called on a box directly.
std::vector<std::string> Items(void (*fill)(IComboItems*)) {
    TComboItems box;
    fill(&box);
    return box.Items;
}

} // namespace

TEST(Units, NamesAndIndexesRoundTripInBothSpellings) {
    for (bool ascii : {false, true}) {
        TAsciiMicro flag(ascii);
        for (uint8_t i = 0; i < 5; ++i) {
            bool ok = false;
            // The name is written under the current flag and must read back to the same index:
            // index 2 is "\xB5A" in the first round and "uA" in the second.
            EXPECT_EQ(CurrentUnitIndex(CurrentUnitName(i), ok), i);
            EXPECT_TRUE(ok);
            EXPECT_EQ(FrequencyUnitIndex(FrequencyUnitName(i), ok), i);
            EXPECT_TRUE(ok);
        }
        for (uint8_t i = 0; i < 12; ++i) {
            bool ok = false;
            EXPECT_EQ(ChargeUnitIndex(ChargeUnitName(i), ok), i);
            EXPECT_TRUE(ok);
        }
        for (uint8_t i = 0; i < 6; ++i)
            EXPECT_EQ(TimeUnitIndex(TimeUnitName(i)), i);
    }
    // Readers accept both spellings whatever the flag.
    for (bool ascii : {false, true}) {
        TAsciiMicro flag(ascii);
        bool ok = false;
        EXPECT_EQ(CurrentUnitIndex("\xB5"
                                   "A",
                                   ok),
                  2);
        EXPECT_TRUE(ok);
        EXPECT_EQ(CurrentUnitIndex("uA", ok), 2);
        EXPECT_TRUE(ok);
        EXPECT_EQ(AreaUnitIndex("um2", ok), 4);
        EXPECT_TRUE(ok);
    }
}

TEST(Units, UnknownTextsAndIndexesGiveTheListDefaults) {
    // Starts as true so that the first refused text has to clear it.
    bool ok = true;
    EXPECT_EQ(ResistanceUnitIndex("xyz", ok), 1); // reads as kOhm ...
    EXPECT_FALSE(ok);
    EXPECT_EQ(ResistanceUnitName(99), "Ohm");    // ... while an unknown index names Ohm
    EXPECT_EQ(FrequencyUnitIndex("mhz", ok), 2); // case matters
    EXPECT_FALSE(ok);
    // "MHz" and "mHz" differ only in case but by a factor of 1e9, so the reader must not fold
    // letters.
    EXPECT_EQ(FrequencyUnitIndex("mHz", ok), 3);
    EXPECT_EQ(FrequencyUnitIndex("MHz", ok), 0);
    // There is no ok output here: an unknown text reads as 3, which is also the index of "s".
    EXPECT_EQ(TimeUnitIndex("minutes"), 3);
    EXPECT_EQ(ScanRateUnitIndex("", ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ScanRateUnitName(7, ok), "mV/s");
    EXPECT_FALSE(ok);
    // 12 is one past the last charge unit. The default here is "mA.h", whereas GetTextFromUnit
    // answers "C" for the same index.
    EXPECT_EQ(ChargeUnitName(12, ok), "mA.h");
    EXPECT_FALSE(ok);
    EXPECT_EQ(CurrentUnitName(5), "mA");
    EXPECT_EQ(AreaUnitName(200), "cm\xB2");
    EXPECT_EQ(MassOrNoneUnitName(5), "<None>");
    // The combined list holds the areas before the masses, and 10 is the last of its 11 items.
    EXPECT_EQ(AreaOrMassUnitName(10), "\xB5g");
    EXPECT_EQ(AreaOrMassUnitName(1), "m\xB2");
    EXPECT_EQ(CapacitanceUnitName(9), "F");
    EXPECT_EQ(TemperatureRateUnitName(0, ok), "\xB0"
                                              "C/mn");
    EXPECT_FALSE(ok);
    EXPECT_EQ(TemperatureRateUnitName(2, ok), "\xB0"
                                              "C/h");
    EXPECT_TRUE(ok);
    EXPECT_EQ(TemperatureRateUnitIndex("deg/h", ok), 2);
    // "K" and "deg" both give 0, so only ok tells a refusal from a match.
    EXPECT_EQ(TemperatureUnitIndex("K", ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TemperatureUnitIndex("deg", ok), 0);
    EXPECT_TRUE(ok);
}

TEST(Units, AsciiMicroChangesOnlyListsWithAnAsciiForm) {
    TAsciiMicro flag(true);
    bool ok = false;
    EXPECT_EQ(CurrentUnitName(2), "uA");
    // The resistance list has no ASCII form and keeps \xB5. The flag also turns the square and
    // degree signs into "2" and "deg" in the lists below.
    EXPECT_EQ(ResistanceUnitName(4), "\xB5Ohm");
    EXPECT_EQ(AreaUnitName(2), "cm2");
    EXPECT_EQ(TemperatureUnitName(0, ok), "deg");
    EXPECT_TRUE(ok);
    EXPECT_EQ(TemperatureUnitName(3, ok), "deg");
    EXPECT_FALSE(ok);
    EXPECT_EQ(TemperatureRateUnitName(1, ok), "deg/mn");
}

TEST(Units, ChargeFactorsAreInverseAndMatchTheCoulombRelation) {
    for (uint8_t i = 0; i < 12; ++i) {
        // The product is taken in double, so only the rounding of the two float factors is left,
        // well inside 1e-6.
        const double product = double(ChargeUnitToMilliAmpHour(i)) * MilliAmpHourToChargeUnit(i);
        EXPECT_NEAR(product, 1.0, 1e-6) << int(i);
        // 1 mC = 1/3600 mA.h, so the factor from mC is the factor from mA.h / 3600.
        EXPECT_NEAR(MilliCoulombToChargeUnit(i) / (MilliAmpHourToChargeUnit(i) / 3600.0), 1.0, 1e-6)
            << int(i);
    }
    // 1 mA.h is 3.6 C or 3.6e9 nC, and index 10 is nC, so the way back is 1e-9 / 3.6.
    EXPECT_EQ(ChargeUnitToMilliAmpHour(10), float(1e-9 / 3.6));
    EXPECT_EQ(MilliAmpHourToChargeUnit(10), float(3.6e9));
    // An index outside the list stands for the default unit: mC to mA.h is 1/3600, mJ to W.h is
    // 1/3.6e6, and mA.h to itself is 1.
    EXPECT_EQ(MilliCoulombToChargeUnit(40), float(1 / 3600.0));
    EXPECT_EQ(MilliJouleToEnergyUnit(40), float(1 / 3.6e6));
    EXPECT_EQ(MilliAmpHourToChargeUnit(40), 1.0f);
}

TEST(Units, FactorsOfTheOtherQuantities) {
    struct TCase {
        float Actual;
        double Expected;
    };
    // Example: 1 V/s is 1000 mV/s, so 60000 mV/mn (index 0) and 3.6e6 mV/h (index 4). Area factors
    // are squares of length factors: m\xB2 to \xB5m\xB2 is 1e6 squared, 1e12. Unknown indexes such
    // as 9 for a current give 1.
    const TCase cases[] = {
        {FrequencyUnitToHertz(0), 1e6},
        {HertzToFrequencyUnit(4), 1e6},
        {CurrentUnitToMilliAmp(4), 1e-9},
        {MilliAmpToCurrentUnit(0), 1e-3},
        {VoltageUnitToVolt(2), 1e-6},
        {VoltToVoltageUnit(1), 1e3},
        {KiloOhmToResistanceUnit(4), 1e9},
        {OhmToResistanceUnit(0), 1e-6},
        {MilliWattToPowerUnit(2), 1e3},
        {WattToPowerUnit(0), 1},
        {TimeUnitToSecond(0), 86400},
        {WattHourToEnergyUnit(4), 0.0036},
        {MilliJouleToEnergyUnit(2), 1 / 3600.0},
        {MicroFaradToCapacitanceUnit(0), 1e-6},
        {FaradToCapacitanceUnit(4), 1e12},
        {VoltPerSecondToScanRateUnit(4), 3.6e6},
        {VoltPerSecondToScanRateUnit(0), 60000},
        {MilliAmpPerSecondToCurrentRateUnit(9), 6e10},
        {DegPerSecondToTempRateUnit(0), 60},
        {DegPerSecondToTempRateUnit(2), 3600},
        {CurrentUnitToMilliAmp(9), 1},
        {AreaUnitConvFactor(0, 4), 1e12},
        {AreaUnitConvFactor(3, 4), 1e6},
        {AreaUnitConvFactor(5, 2), 1e-14},
        {AreaUnitConvFactor(6, 0), 1},
        {MassUnitConvFactor(0, 3), 1e9},
        {MassUnitConvFactor(2, 1), 1e-3},
        {MassUnitConvFactor(4, 1), 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].Actual, float(cases[i].Expected)) << i;
    // This function returns more than float precision, so it is kept out of the float table above.
    EXPECT_DOUBLE_EQ(SecondToTimeUnit(1), 1 / 3600.0);
    EXPECT_DOUBLE_EQ(SecondToTimeUnit(9), 1.0);
}

TEST(Units, FillersGiveTheirItemsInOrder) {
    TAsciiMicro flag(false);
    TComboItems box;
    // The old item and selection show that a filler empties the box first.
    box.Items = {"old"};
    box.Selected = 0;
    // Indexes 0 to 5 are the hour units and 6 to 11 the coulomb units; the arguments are the last
    // index taken from each run. (1, 11) takes 0 to 1 and 6 to 11, and (5, 0) takes no coulomb
    // unit.
    FillChargeUnits(&box, 1, 11);
    EXPECT_EQ(box.Items, (std::vector<std::string>{"A.h", "mA.h", "kC", "C", "mC",
                                                   "\xB5"
                                                   "C",
                                                   "nC", "pC"}));
    EXPECT_EQ(box.Selected, -1);
    FillChargeUnits(&box, 5, 0);
    EXPECT_EQ(box.Items, (std::vector<std::string>{"A.h", "mA.h",
                                                   "\xB5"
                                                   "A.h",
                                                   "nA.h", "pA.h", "fA.h"}));
    FillChargeUnits(&box, 20, 30); // indexes outside the list are skipped, nothing twice
    EXPECT_EQ(box.Items.size(), 12u);

    FillFrequencyUnits(&box, false);
    EXPECT_EQ(box.Items, (std::vector<std::string>{"kHz", "Hz", "mHz", "\xB5Hz"}));
    FillScanRateUnits(&box, true, true);
    EXPECT_EQ(box.Items, (std::vector<std::string>{"kV/s", "V/s", "mV/s", "mV/mn", "mV/h"}));
    FillResistanceUnits(&box, false, true);
    EXPECT_EQ(box.Items, (std::vector<std::string>{"kOhm", "Ohm", "mOhm", "\xB5Ohm"}));
    FillTimeUnits(&box, false, true);
    EXPECT_EQ(box.Items, (std::vector<std::string>{"d", "h", "mn", "s", "ms", "\xB5s"}));
    FillEnergyUnits(&box, false);
    EXPECT_EQ(box.Items.size(), 4u);
    // The offered list can be shorter than the table: \xB5V has a factor at index 2 but is not
    // offered.
    EXPECT_EQ(Items(FillVoltageUnits), (std::vector<std::string>{"V", "mV"}));
    EXPECT_EQ(Items(FillCurrentRateUnits).size(), 5u);
    EXPECT_EQ(Items(FillAreaOrMassUnits).size(), 11u);
    EXPECT_EQ(Items(FillScaleTypes), (std::vector<std::string>{"Logarithmic", "Linear"}));
    FillCurrentUnits(nullptr); // a missing box is ignored

    // Guards end in reverse order: this one puts back false, then the outer one puts back the
    // value from before the test.
    TAsciiMicro ascii(true);
    EXPECT_EQ(Items(FillMassUnitsOrNone), (std::vector<std::string>{"<None>", "kg", "g", "mg", "ug"}));
    // "<None>" comes first and moves each area up by one: "um2" is 4 in the plain list and 5 here.
    EXPECT_EQ(Items(FillAreaUnitsOrNone)[5], "um2");
}

TEST(Units, SelectFrequencyUnitSelectsByText) {
    TComboItems box;
    FillFrequencyUnits(&box, false);
    // Index 2 is "Hz", which stands at position 1 because this box has no "MHz".
    EXPECT_TRUE(SelectFrequencyUnit(&box, 2));
    EXPECT_EQ(box.Selected, 1);
    EXPECT_FALSE(SelectFrequencyUnit(&box, 0)); // "MHz" is not offered: the selection is cleared
    EXPECT_EQ(box.Selected, -1);
    EXPECT_FALSE(SelectFrequencyUnit(nullptr, 2));
}
