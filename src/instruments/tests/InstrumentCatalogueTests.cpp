/*
 * Checks the names found for accessory and current-range numbers, and that users' own units cannot
 * take an accessory's name. The accessory lookups are called directly, while the current-range
 * test initialises the catalogue first. The last test ties the catalogue to the settings loader
 * through a shared service, which it must bind before loading and release afterwards.
 */
#include "foundation/SettingChoices.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "instruments/InstrumentCatalogue.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace lu::instruments;

TEST(InstrumentCatalogue, AccessoryNames) {
    EXPECT_EQ(GetThermostatName(0), "None");
    EXPECT_EQ(GetThermostatName(1), "Ministat");
    EXPECT_EQ(GetThermostatName(2), "Other");
    EXPECT_EQ(GetThermostatName(7), "Julabo series");
    EXPECT_EQ(GetThermostatName(8), "None");
    EXPECT_EQ(GetRotatingElectrodeName(2), "Other");
    EXPECT_EQ(GetRotatingElectrodeName(4), "ALS RRDE-3A");
    EXPECT_EQ(GetRotatingElectrodeName(5), "None");
    EXPECT_EQ(GetQCMName(1), "SEIKO EG&G QCM922");
    EXPECT_EQ(GetQCMName(2), "Other");
    EXPECT_EQ(GetQCMName(255), "None");
}

TEST(InstrumentCatalogue, CurrentRangeNamesSelectedByStoredAndMemoryValues) {
    InitialiseInstrumentCatalogue();
    EXPECT_EQ(CurrentRangeName(1), "10 mA");
    // The literal is split because a hexadecimal escape takes in each hexadecimal digit that
    // follows, and "A" is one. B5 is the micro sign in Windows-1252.
    EXPECT_EQ(CurrentRangeName(2), "100 \xB5"
                                   "A");
    EXPECT_EQ(CurrentRangeName(16), "100 mA 40 V");
    // A number inside the list can have an empty name. Numbers outside it, such as 0, 65 and -1,
    // fall back to "10 mA" instead.
    EXPECT_EQ(CurrentRangeName(28), "");
    EXPECT_EQ(CurrentRangeName(60), "1 pA");
    EXPECT_EQ(CurrentRangeName(64), "40 A");
    // The stored value is one lower than the value in memory: 63 and 64 name the same range.
    EXPECT_EQ(StoredCurrentRangeName(63), "40 A");
    EXPECT_EQ(MemoryCurrentRangeName(64), "40 A");
    for (int outside : {0, 65, -1})
        EXPECT_EQ(CurrentRangeName(outside), "10 mA") << outside;
}

TEST(InstrumentCatalogue, CustomUnitsNeverTakeAnAccessoryName) {
    lu::test::TTempProgramFolder tmp;
    InitialiseInstrumentCatalogue();
    lu::foundation::FoundationServices().AccessoryNames.Bind(&AccessoryNames);
    // Names are compared without regard to case: "julabo SERIES" and "other" collide with
    // accessory names and are dropped, so only pH is left of the three.
    tmp.WriteFile("bin/OndrixLuvenor.ini",
                  "[External Device]\r\nCustomUnitNb=3\r\nCustomUnit0=julabo SERIES\r\n"
                  "CustomUnit1=pH\r\nCustomUnit2=other\r\n");
    ASSERT_TRUE(lu::foundation::LoadCustomUnits(tmp.ProgramFolder() + "OndrixLuvenor.ini"));
    EXPECT_EQ(lu::foundation::CustomUnitList(), std::vector<std::string>{"pH"});
    // The service is shared by the whole process, so the binding is taken back before other tests
    // run.
    lu::foundation::FoundationServices().AccessoryNames.Bind(nullptr);
}
