/*
 * Pins which strings count as circuit parameter labels and how electron transfers are counted,
 * then binds the label check as a foundation service to show that custom units consult it.
 */
#include "foundation/SettingChoices.h"
#include "foundation/Services.h"
#include "simulation/SimulationServices.h"

#include <gtest/gtest.h>

using namespace lu::simulation;

namespace {

TEST(SimulationServices, CircuitParameterLabels) {
    const char* accepted[] = {"R1/Ohm", "Q12/F.s^(a-1)", "a3",      "s2/Ohm.s^-1/2", "tG1/s",   "R0/Ohm",
                              "L99/H",  "C5/F",          "Rd4/Ohm", "td4/s",         "RG2/Ohm", "R007/Ohm"};
    for (const char* label : accepted)
        EXPECT_TRUE(CheckParamName(label)) << label;
    // The index is limited by its value, not its digit count: R007 and L99 pass above, R100 does
    // not, and a number too long for an integer must be refused too.
    const char* refused[] = {"",
                             "R1",
                             "R1/H",
                             "a3/s",
                             "a3/",
                             "R100/Ohm",
                             "r1/Ohm",
                             "R/Ohm",
                             "Wd1/Ohm",
                             "R1/Ohm ",
                             "R1:Ohm",
                             "Q1/F",
                             "R99999999999999999999/Ohm",
                             "speed/rpm",
                             "1/Ohm"};
    for (const char* label : refused)
        EXPECT_FALSE(CheckParamName(label)) << label;
}

TEST(SimulationServices, ElectronTransfers) {
    EXPECT_EQ(CountElectronTransfers("ECE"), 2);
    EXPECT_EQ(CountElectronTransfers("eCe"), 0);
    EXPECT_EQ(CountElectronTransfers(""), 0);
    // The count saturates: 300 transfers give 255, where an 8-bit wrap would give 300 - 256 = 44.
    EXPECT_EQ(CountElectronTransfers(std::string(300, 'E')), 255);
}

TEST(SimulationServices, TheLabelCheckGuardsCustomUnits) {
    lu::foundation::FoundationServices().CircuitParamName.Bind(&CheckParamName);
    lu::foundation::InitialiseSettingChoices();
    // The result is inverted here: a string the check accepts as a parameter label is refused as a
    // unit.
    EXPECT_FALSE(lu::foundation::AddCustomUnit("R1/Ohm"));
    EXPECT_TRUE(lu::foundation::AddCustomUnit("R1/V"));
    // The binding outlives the test, so it is cleared for tests that run later in the same
    // process.
    lu::foundation::FoundationServices().CircuitParamName.Bind(nullptr);
    lu::foundation::InitialiseSettingChoices();
}

} // namespace
