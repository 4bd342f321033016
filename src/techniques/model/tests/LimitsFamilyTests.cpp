// The step techniques with limits CP L, GDYN L, CA L and PDYN L: their base conversions and the limit
// block of every step, passed to the instrument unchanged.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using LimitsFamily = FamilyTest;

// The limit block as it is sent: a configuration word and a value for each of three tests, then
// the exit condition. Tests below loop over these names, so each one has to match its kernel
// parameter exactly.
const char* const kLimitKernel[] = {"Test1_Config", "Test1_Value", "Test2_Config", "Test2_Value",
                                    "Test3_Config", "Test3_Value", "Exit_Cond"};

// A value of one step of a per-step PC parameter.
void SetStep(TTechnique& t, int32_t slot, int32_t step, const catalogue::TVariant& v) {
    catalogue::TDynArrayOfVariant values = t.FileParams->GetValues(slot);
    ASSERT_LT(static_cast<size_t>(step), values.size());
    values[static_cast<size_t>(step)] = v;
    ASSERT_TRUE(t.FileParams->SetValues(slot, values));
}

// CP L (155) and CA L (157) start with one step, GDYN L (156) and PDYN L (158) with two, since a
// scan needs a start and an end level. The scan rate of step 0 is 0, and the real rate belongs to
// step 1.
TEST_F(LimitsFamily, DefaultsGiveTheBaseValuesAndAnInactiveLimitBlock) {
    struct TCase {
        int32_t TechID;
        std::initializer_list<TKernelCase> Values;
    };
    const TCase cases[] = {
        {155, {{"Current_step", 0, 0.0005}, {"Duration_step", 0, 0.5}, {"Step_number", 0, 0}}},
        {157, {{"Voltage_step", 0, 1.0}, {"Duration_step", 0, 0.5}, {"Record_every_dI", 0, 0.1}}},
        {158,
         {{"Voltage_step", 0, 0},
          {"Voltage_step", 1, 1},
          {"Scan_Rate", 0, 0},
          {"Scan_Rate", 1, 0.1},
          {"Begin_measuring_I", 0, 0.5},
          {"End_measuring_I", 0, 1.0},
          {"Scan_number", 0, 0}}},
        {156,
         {{"Current_step", 0, 0},
          {"Current_step", 1, 0.001},
          {"Scan_Rate", 0, 0},
          {"Scan_Rate", 1, 0.1},
          {"Record_every_dI", 0, 0.00001},
          {"Begin_measuring_E", 0, 0.5},
          {"Scan_number", 0, 0}}},
    };
    for (const TCase& c : cases) {
        auto t = Converted(c.TechID);
        ExpectKernel(*t, c.Values);
        EXPECT_TRUE(Failures(*t).empty()) << c.TechID;
        // The limit parameters are per-step, so each must be sent as often as the technique has
        // default steps, even while it is inactive.
        const size_t steps = c.TechID == 155 || c.TechID == 157 ? 1 : 2;
        for (const char* name : kLimitKernel) {
            const std::vector<TVqcParam> sent = Sent(*t, name);
            ASSERT_EQ(sent.size(), steps) << c.TechID << " " << name;
            // Value holds the raw bits. Comparing with 0 works for the configuration words and for
            // the limit values alike, because 0.0f has all bits zero.
            for (const TVqcParam& p : sent)
                EXPECT_EQ(p.Value, 0) << c.TechID << " " << name;
        }
    }
}

// 2 minutes are sent as 120 s, and the change of the hold time must leave the recording threshold
// at its default of 0.1.
TEST_F(LimitsFamily, UnitsOfTheHoldAndTheStepCounts) {
    auto ca = Make(157, &Comm);
    SetAll(*ca, "t", 2.0);
    SetAll(*ca, "t unit", uint8_t{2}); // minutes
    Convert(*ca);
    ExpectKernel(*ca, {{"Duration_step", 0, 120}, {"Record_every_dI", 0, 0.1}});

    for (const int32_t id : {155, 156, 157, 158}) {
        auto t = Make(id, &Comm);
        // Grows each technique to four steps whatever number it starts with. The ASSERT also ends
        // the loop if a step is refused, which would otherwise never finish.
        while (t->FileParams->GetNbSteps() < 4)
            ASSERT_TRUE(t->FileParams->AddStep(0));
        Convert(*t);
        // The step techniques send the index of the last step, 4 - 1 = 3. The scanning ones send
        // the index of the last scan: four levels enclose three scans, so 4 - 2 = 2.
        if (id == 155 || id == 157)
            ExpectKernel(*t, {{"Step_number", 0, 3}});
        else
            ExpectKernel(*t, {{"Scan_number", 0, 2}});
        EXPECT_EQ(Sent(*t, "Exit_Cond").size(), 4u) << id;
    }
}

// The words the forms compose (active + 2 x logic + 4 x comparison + 32 x quantity) and the values reach
// the instrument unchanged, step by step; the validation never looks at them.
TEST_F(LimitsFamily, LimitBlockPassesUnchangedAndIsNeverValidated) {
    // Worked out: 1 + 2 + 4 + 96 = 103 for an active test, "and", greater, quantity 3. An active
    // test with all other fields zero is 1. Without the active and logic bits, 4 + 96 = 100
    // remains.
    const int32_t iGreaterAnd = 1 + 2 * 1 + 4 * 1 + 32 * 3, eLessOr = 1, inactiveIGreaterOr = 4 + 32 * 3;
    EXPECT_EQ(iGreaterAnd, 103);
    EXPECT_EQ(inactiveIGreaterOr, 100);
    const int32_t q = 1 + 32 * 4; // the charge, which the forms offer too
    // These two techniques have two steps by default, so step 1 can be written without adding one.
    // SetStep asserts that the step exists.
    for (const int32_t id : {156, 158}) {
        auto t = Make(id, &Comm);
        // The PC entry names differ from the kernel names, so the target shows only in the
        // expectations: this entry feeds Test1_Config, "Test2_Value / Test1_Config" feeds
        // Test3_Config, and "Test1_Config / Test1_Value #2" feeds Test3_Value.
        SetStep(*t, Slot(*t, "Bandwidth / Test1_Config"), 0, int32_t{iGreaterAnd});
        SetStep(*t, Slot(*t, "Test1_Config / Test1_Value"), 0, 0.25);
        SetStep(*t, Slot(*t, "Test2_Config"), 1, int32_t{eLessOr});
        SetStep(*t, Slot(*t, "Test2_Value"), 1, -1e6);
        SetStep(*t, Slot(*t, "Test2_Value / Test1_Config"), 0, int32_t{q});
        SetStep(*t, Slot(*t, "Test1_Config / Test1_Value #2"), 1, 7.5);
        SetStep(*t, Slot(*t, "Exit_Cond"), 1, int32_t{2});
        // Validated with the unusual words and the limit of -1e6 already in place, so an empty
        // list shows that none of them is examined.
        EXPECT_TRUE(Failures(*t).empty()) << id;
        Convert(*t);
        ExpectKernel(*t, {{"Test1_Config", 0, 103},
                          {"Test1_Config", 1, 0},
                          {"Test1_Value", 0, 0.25},
                          {"Test2_Config", 1, 1},
                          {"Test2_Value", 1, -1e6},
                          {"Test3_Config", 0, q},
                          {"Test3_Value", 1, 7.5},
                          {"Exit_Cond", 0, 0},
                          {"Exit_Cond", 1, 2}});
        // Exit_Cond is sent once per step and in step order, so the 2 set for step 1 has to stand
        // at index 1.
        const std::vector<TVqcParam> exit = Sent(*t, "Exit_Cond");
        ASSERT_EQ(exit.size(), 2u);
        EXPECT_EQ(exit[1].Value, 2);
    }
}

TEST_F(LimitsFamily, IdentityAndProcesses) {
    struct TCase {
        int32_t TechID;
        uint8_t AutoIRange;
        uint8_t State;
        std::vector<int32_t> FileVars;
    };
    // The current-controlled techniques 155 and 156 forbid the automatic current range and have
    // state 1; the potential-controlled 157 and 158 allow it and have state 2. The scans record 20
    // or 19 as the third file variable, which the plain steps do not have.
    const TCase cases[] = {{155, 0, 1, {1, 4, 6, 8, 24}},
                           {156, 0, 1, {1, 4, 20, 6, 11, 24}},
                           {157, 1, 2, {1, 4, 6, 8, 24}},
                           {158, 1, 2, {1, 4, 19, 6, 11, 24}}};
    for (const TCase& c : cases) {
        // No conversion is run here: these properties have to be in place as soon as the technique
        // is made.
        auto t = Make(c.TechID);
        EXPECT_EQ(t->AutoIRangeAllowed, c.AutoIRange) << c.TechID;
        EXPECT_EQ(t->GetStateByte(0), c.State) << c.TechID;
        EXPECT_EQ(t->FileParams->FileVars(), c.FileVars) << c.TechID;
        EXPECT_EQ(t->FileParams->GetNbTests(), 7) << c.TechID;
    }
}

} // namespace
} // namespace lu::techniques::test
