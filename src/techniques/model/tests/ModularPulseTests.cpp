// The modular pulse: the value and the recording by change follow each step's mode.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using ModularPulse = FamilyTest;

TEST_F(ModularPulse, EachStepFollowsItsMode) {
    // Two steps are added to the default one, which makes room for the three values that each list
    // below supplies.
    auto mp = Make(167, &Comm);
    ASSERT_TRUE(mp->FileParams->AddStep(0));
    ASSERT_TRUE(mp->FileParams->AddStep(0));
    // The ASSERT returns from the lambda and not from the test. The entry name is streamed, so
    // that a failure tells which list was refused.
    auto set = [&](const char* entry, catalogue::TDynArrayOfVariant values) {
        ASSERT_TRUE(mp->FileParams->SetValues(Slot(*mp, entry), values)) << entry;
    };
    set("Pot / Gal", {uint8_t{0}, uint8_t{1}, uint8_t{0}});
    set("Ewe (V)", {0.1, 0.2, 0.3});
    set("E vs. init.", {uint8_t{1}, uint8_t{0}, uint8_t{3}});
    set("I vs. init.", {uint8_t{0}, uint8_t{2}, uint8_t{0}});
    set("dI", {0.1, 0.1, 0.1});
    set("unit dI", {uint8_t{1}, uint8_t{1}, uint8_t{1}});
    set("t", {2.0, 0.5, 0.5});
    set("unit t", {uint8_t{4}, uint8_t{3}, uint8_t{3}});
    EXPECT_TRUE(Failures(*mp).empty());
    Convert(*mp);
    // Steps 0 and 2 have mode 0 and take Ewe, its reference and dI (0.1 x 0.001 = 0.0001). Step 1
    // has mode 1 and takes the default current, 0.0005, with the current's reference 2; its own
    // Ewe of 0.2 is not sent. The duration 2.0 with unit index 4 is 0.002 s, and three steps give
    // Step_number 2.
    ExpectKernel(*mp, {{"Value_step", 0, 0.1},
                       {"Value_step", 1, 0.0005},
                       {"Value_step", 2, 0.3},
                       {"vs_initial", 0, 1},
                       {"vs_initial", 1, 2},
                       {"vs_initial", 2, 3},
                       {"Mode_step", 0, 0},
                       {"Mode_step", 1, 1},
                       {"Mode_step", 2, 0},
                       {"Record_every_dM", 0, 0.0001},
                       {"Record_every_dM", 1, 0.1},
                       {"Duration_step", 0, 0.002},
                       {"Step_number", 0, 2},
                       {"Record_every_rc", 0, 1}});
}

TEST_F(ModularPulse, AStepOfAnotherModeGetsNoValueAndTheSwitchesChangeNothing) {
    auto mp = Converted(167);
    TDynArrayofVqcParam before;
    // A copy of the array before the switches change. The sizes are asserted to be equal later,
    // because the loop indexes both arrays with one counter.
    ASSERT_TRUE(mp->GetVqcParams(before, false, false));
    SetAll(*mp, "unit t / Checked dI", true);
    SetAll(*mp, "unit dI / Checked dI", true);
    TDynArrayofVqcParam after;
    ASSERT_TRUE(mp->GetVqcParams(after, false, false));
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].Value, after[i].Value) << before[i].Label;

    // Mode 2 is neither of the two modes used above. The mode itself is still sent, but no source
    // is chosen for the step: Value_step stays 1.0 instead of taking 0.7, and Record_every_dM
    // stays 0.1 whatever dI says.
    SetAll(*mp, "Pot / Gal", uint8_t{2});
    SetAll(*mp, "Ewe (V)", 0.7);
    SetAll(*mp, "dI", 5.0);
    Convert(*mp);
    ExpectKernel(*mp, {{"Value_step", 0, 1.0}, {"Record_every_dM", 0, 0.1}, {"Mode_step", 0, 2}});
}

} // namespace
} // namespace lu::techniques::test
