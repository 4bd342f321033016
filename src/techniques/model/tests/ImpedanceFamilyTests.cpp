// The impedance techniques PEIS, GEIS, SPEIS and SGEIS: defaults, unit conversions, the two processes
// and the header without a potential range.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using ImpedanceFamily = FamilyTest;

// Each expected entry holds the kernel name, the step index and the value after conversion. The
// lists are samples: SPEIS (113) and SGEIS (114) are checked mainly for their staircase, whose
// initial and final levels differ and whose Step_number is 10, while PEIS and GEIS have equal
// levels and one step.
TEST_F(ImpedanceFamily, DefaultsGiveTheDocumentedKernelValues) {
    struct TCase {
        int32_t TechID;
        // An initializer_list refers to a backing array and does not own it. The arrays live as
        // long as `cases` because the aggregate is brace-initialised; a TCase filled from a
        // temporary list and kept would dangle.
        std::initializer_list<TKernelCase> Values;
    };
    const TCase cases[] = {
        {104,
         {{"Initial_frequency", 0, 100000},
          {"Final_frequency", 0, 1},
          {"Amplitude_Voltage", 0, 0.01},
          {"Duration_step", 0, 1},
          {"Record_every_dI", 0, 0.001},
          {"Frequency_number", 0, 51},
          {"Step_number", 0, 1},
          {"Initial_Voltage_step", 0, 0},
          {"Final_Voltage_step", 0, 0},
          {"Record_every_dT", 0, 0.1},
          {"Wait_for_steady", 0, 0.1},
          {"Average_N_times", 0, 1}}},
        {107,
         {{"Initial_Current_step", 0, 0},
          {"Final_Current_step", 0, 0},
          {"Amplitude_Current", 0, 0.001},
          {"Record_every_dE", 0, 0.1},
          {"Step_number", 0, 1},
          {"Initial_frequency", 0, 100000}}},
        {113, {{"Initial_Voltage_step", 0, 0}, {"Final_Voltage_step", 0, 1}, {"Step_number", 0, 10}}},
        {114,
         {{"Initial_Current_step", 0, 0},
          {"Final_Current_step", 0, 0.0001},
          {"Step_number", 0, 10},
          {"Amplitude_Current", 0, 0.001}}},
    };
    for (const TCase& c : cases) {
        auto t = Converted(c.TechID);
        ExpectKernel(*t, c.Values);
    }
}

// PEIS and GEIS have a single level, so the one entered value must arrive in both the initial and
// the final kernel parameter.
TEST_F(ImpedanceFamily, LevelsTimesAndFrequenciesTakeTheirUnits) {
    auto peis = Make(104, &Comm);
    SetAll(*peis, "Ewe (V)", 0.3);
    SetAll(*peis, "vs. init.", uint8_t{2});
    SetAll(*peis, "fi", 1.0);
    SetAll(*peis, "unit fi", uint8_t{0}); // MHz
    SetAll(*peis, "ff", 500.0);
    SetAll(*peis, "unit ff", uint8_t{3}); // mHz
    Convert(*peis);
    // 1.0 with unit index 0 becomes 1e6 Hz and 500 with index 3 becomes 500 x 0.001 = 0.5 Hz. The
    // level 0.3 fills both voltage parameters. The reference code 2 reaches vs_initial as it is,
    // but vs_final reduces it to 1.
    ExpectKernel(*peis, {{"Initial_frequency", 0, 1000000},
                         {"Final_frequency", 0, 0.5},
                         {"Initial_Voltage_step", 0, 0.3},
                         {"Final_Voltage_step", 0, 0.3},
                         {"vs_initial", 0, 2},
                         {"vs_final", 0, 1}}); // a boolean here

    auto geis = Make(107, &Comm);
    // The trailing space belongs to the entry name, and the lookup goes by that name. 2 hours give
    // 2 x 3600 = 7200 s, and 5 µA give 5e-6 A for both current levels.
    SetAll(*geis, "ts ", 2.0);
    SetAll(*geis, "ts unit", uint8_t{1}); // hours
    SetAll(*geis, "Is", 5.0);
    SetAll(*geis, "unit Is", uint8_t{2}); // µA
    Convert(*geis);
    ExpectKernel(
        *geis,
        {{"Duration_step", 0, 7200}, {"Initial_Current_step", 0, 5e-6}, {"Final_Current_step", 0, 5e-6}});

    // For SGEIS the final reference is an entry of its own, set here as a boolean, and N goes to
    // Step_number without a conversion.
    auto sgeis = Make(114, &Comm);
    SetAll(*sgeis, "unit If / vs. init.", true);
    SetAll(*sgeis, "N", int32_t{4});
    Convert(*sgeis);
    ExpectKernel(*sgeis, {{"vs_final", 0, 1}, {"Step_number", 0, 4}});

    // A unit index that no unit has gives the factor 1.
    auto odd = Make(104, &Comm);
    // The entered frequency stays at its default. With the default unit it converts to 100000;
    // with index 9 the bare number 100 arrives, so an unknown index neither throws nor gives zero.
    SetAll(*odd, "unit fi", uint8_t{9});
    Convert(*odd);
    ExpectKernel(*odd, {{"Initial_frequency", 0, 100}});
}

// The type code is sent along with the value: 1 marks a boolean and 0 an integer. SPEIS needs the
// integer because its reference has three codes, which a boolean would fold into two.
TEST_F(ImpedanceFamily, FinalReferenceTravelsWithItsOwnType) {
    struct TCase {
        int32_t TechID;
        int32_t Type;
    };
    for (const TCase c : {TCase{104, 1}, TCase{107, 1}, TCase{113, 0}, TCase{114, 1}}) {
        auto t = Converted(c.TechID);
        const auto sent = Sent(*t, "vs_final");
        // A fatal assertion, since the lines below read sent[0] and an empty list would be indexed
        // out of bounds.
        ASSERT_EQ(sent.size(), 1u) << c.TechID;
        EXPECT_EQ(sent[0].Type, c.Type) << c.TechID;
        EXPECT_EQ(sent[0].Index, 0);
    }
    // SPEIS's final reference is a code of three (0 Eref, 1 Einit, 2 Eoc), sent as it is.
    auto speis = Make(113, &Comm);
    // The same technique is converted again for each code, so every conversion has to replace the
    // vs_final left by the one before; going from 0 to 1 to 2 would show a stale value.
    for (const uint8_t code : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        SetAll(*speis, "Ef (V) / vs. init.", code);
        Convert(*speis);
        EXPECT_EQ(Sent(*speis, "vs_final")[0].Value, code);
    }
}

TEST_F(ImpedanceFamily, TwoProcessesAndNoPotentialRange) {
    // The order counts, because the vectors are compared element by element. The staircase
    // techniques 113 and 114 record the same 15 columns and append 24 as the sixteenth.
    const std::vector<int32_t> lines = {32, 33, 34, 35, 6, 8, 0, 96, 97, 98, 436, 0, 0, 4, 39};
    for (const int32_t id : {104, 107, 113, 114}) {
        auto t = Converted(id);
        const bool staircase = id == 113 || id == 114;
        std::vector<int32_t> p1;
        t->GetKernelBufVar(p1, true, 1);
        std::vector<int32_t> expected = lines;
        if (staircase) expected.push_back(24);
        EXPECT_EQ(p1, expected) << id; // the unrecorded columns keep their 0
        // The state byte of process 0 separates the controlled quantity: 1 for the current
        // techniques GEIS and SGEIS, 2 for the potential techniques PEIS and SPEIS. Process 1 has
        // 0 in all four.
        EXPECT_EQ(t->GetStateByte(0), (id == 107 || id == 114) ? 1 : 2);
        EXPECT_EQ(t->GetStateByte(1), 0);
        // IndexOf answers a negative number for a name the set does not hold. This is how the
        // header without a potential range is recognised, while the next loop makes sure that the
        // other header parameters are still there.
        for (const char* name : {"E_Range", "dyn", "f21"})
            EXPECT_LT(t->KernelParams->IndexOf(name), 0) << id << " " << name;
        for (const char* name : {"tb", "I_Range", "ig", "Bandwidth", "em", "xctr"})
            EXPECT_GE(t->KernelParams->IndexOf(name), 0) << id << " " << name;
        EXPECT_FLOAT_EQ(t->KernelParams->TimeBase(), 2.5e-5f);
        // The staircase techniques have one file variable more, 25 against 24, matching the
        // additional column of their second process.
        EXPECT_EQ(t->FileParams->FileVars().size(), staircase ? 25u : 24u);
        EXPECT_EQ(t->FileParams->FileVars()[1], 3) << id; // "error", beside "mode" in the flag byte
        EXPECT_TRUE(Failures(*t).empty()) << id;
    }
}

TEST_F(ImpedanceFamily, ValidationNamesTheFaultyParameter) {
    Comm.FreqAnswer = -1; // the frequency limits of the fake: 10 µHz .. 1 MHz
    auto peis = Make(104, &Comm);
    // The value is judged after its unit is applied: 2.0 alone would lie within the limits, but 2
    // x 1e6 Hz is above the upper limit of 1 MHz.
    SetAll(*peis, "fi", 2.0);
    SetAll(*peis, "unit fi", uint8_t{0}); // 2 MHz
    const auto failures = Failures(*peis);
    ASSERT_EQ(failures.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // rest of the message, after the bracket, is left unchecked.
    EXPECT_EQ(failures[0].rfind("Selected frequency (", 0), 0u) << failures[0];
}

} // namespace
} // namespace lu::techniques::test
