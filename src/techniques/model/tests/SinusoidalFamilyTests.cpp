// The sinusoidal techniques LASV, CASG, CASP and VASP: frequencies and amplitudes in their units, the
// extremes around the base value, the steps.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using SinusoidalFamily = FamilyTest;

// Does nothing when the technique already has n steps or more. A failed AddStep leaves the loop
// through ASSERT_TRUE, so it cannot run forever; that macro returns from this helper only, which
// is why the helper is void.
void AddSteps(TTechnique& t, int32_t n) {
    while (t.FileParams->GetNbSteps() < n)
        ASSERT_TRUE(t.FileParams->AddStep(0));
}

TEST_F(SinusoidalFamily, DefaultsGiveTheDocumentedKernelValues) {
    auto lasv = Converted(159);
    // With a single step "Step_number" is 0 here: for this technique it is the index of the last
    // step, as the three-step test below shows with 2.
    ExpectKernel(*lasv, {{"Ei", 0, 0},
                         {"Fs", 0, 1.0},
                         {"E1", 0, 1.0},
                         {"E2", 0, -1.0},
                         {"Period_number", 0, 3},
                         {"Record_every_dT", 0, 0.01},
                         {"Record_every_dI", 0, 0.1},
                         {"N_Cycles", 0, 0},
                         {"Step_number", 0, 0}});
    auto vasp = Converted(171);
    ExpectKernel(*vasp, {{"Amplitude_Min", 0, 0.1},
                         {"Amplitude_Max", 0, 0.5},
                         {"Initial_frequency", 0, 10},
                         {"Final_frequency", 0, 10},
                         {"Record_every_dI", 0, 0.001},
                         {"Frequency_number", 0, 1},
                         {"sweep", 0, 1},
                         {"Step_number", 0, 1}});
    for (const int32_t id : {159, 169, 170, 171}) {
        auto t = Converted(id);
        EXPECT_TRUE(Failures(*t).empty()) << id;
        EXPECT_EQ(t->AutoIRangeAllowed, 1) << id;
    }
    // A negative index means that the set has no such parameter.
    EXPECT_LT(vasp->KernelParams->IndexOf("E_Range"), 0);
    EXPECT_EQ(vasp->KernelParams->GetNbProcess(), 2);
}

TEST_F(SinusoidalFamily, FrequencyUnitsAndStepsOfLasv) {
    auto lasv = Make(159, &Comm);
    AddSteps(*lasv, 3);
    const int32_t fs = Slot(*lasv, "fs"), unit = Slot(*lasv, "unit fs");
    // One value is given per step, paired by position with the units on the next line: 2 kHz
    // becomes 2000, 500 mHz becomes 0.5 and 1 Hz stays 1.
    ASSERT_TRUE(lasv->FileParams->SetValues(fs, {2.0, 500.0, 1.0}));
    ASSERT_TRUE(lasv->FileParams->SetValues(unit, {uint8_t{1}, uint8_t{3}, uint8_t{2}}));
    SetAll(*lasv, "E1 (V)", 0.5);
    SetAll(*lasv, "E2 (V)", -0.8);
    Convert(*lasv);
    ExpectKernel(*lasv, {{"Fs", 0, 2000},
                         {"Fs", 1, 0.5},
                         {"Fs", 2, 1},
                         {"Step_number", 0, 2},
                         {"E1", 2, 0.5},
                         {"E2", 1, -0.8},
                         {"Record_every_dI", 2, 0.1}});
    // These parameters belong to a step and are sent once for each of the three. The two checks
    // after the loop cover values that hold for the whole technique and are sent once, however
    // many steps there are.
    for (const char* name :
         {"Fs", "E1", "E2_vs_initial", "Period_number", "Record_every_dT", "Record_every_dI"})
        EXPECT_EQ(Sent(*lasv, name).size(), 3u) << name;
    EXPECT_EQ(Sent(*lasv, "Ei").size(), 1u);
    EXPECT_EQ(Sent(*lasv, "N_Cycles").size(), 1u);
}

TEST_F(SinusoidalFamily, ExtremesAroundTheBaseValue) {
    auto casg = Make(169, &Comm);
    SetAll(*casg, "i", 1.0);
    SetAll(*casg, "unit Ii", uint8_t{1});
    SetAll(*casg, "Ia", 0.2);
    SetAll(*casg, "unit Ia", uint8_t{1});
    SetAll(*casg, "fs", 5.0);
    SetAll(*casg, "unit fs", uint8_t{1});
    Convert(*casg);
    // Unit 1 is mA for the currents and kHz for the frequency. The extremes are base plus and
    // minus amplitude: 0.001 + 0.0002 = 0.0012 and 0.001 - 0.0002 = 0.0008.
    ExpectKernel(*casg, {{"Ii", 0, 0.001},
                         {"I1", 0, 0.0012},
                         {"I2", 0, 0.0008},
                         {"Fs", 0, 5000},
                         {"Record_every_dE", 0, 0.1}});

    auto casp = Make(170, &Comm);
    AddSteps(*casp, 3);
    SetAll(*casp, "Ei (V)", 0.2);
    SetAll(*casp, "Ampitude (V)", 0.01);
    SetAll(*casp, "Ei vs. init.", uint8_t{1});
    Convert(*casp);
    // 0.2 plus and minus 0.01 gives 0.21 and 0.19. The single "vs. init." choice has to reach both
    // extremes, or they would refer to different origins.
    ExpectKernel(*casp, {{"E1", 0, 0.21},
                         {"E2", 0, 0.19},
                         {"E1", 2, 0.21},
                         {"E1_vs_initial", 2, 1},
                         {"E2_vs_initial", 1, 1},
                         {"Step_number", 0, 2}});
    EXPECT_EQ(Sent(*casp, "Record_every_dI").size(), 3u);
    // The last step is checked because it was added by AddSteps: it must carry the same recording
    // and period values as a default step.
    ExpectKernel(*casp, {{"Record_every_dI", 2, 0.1}, {"Period_number", 2, 3}});
}

TEST_F(SinusoidalFamily, VariableAmplitudeSendsFixedSweepValues) {
    auto vasp = Make(171, &Comm);
    SetAll(*vasp, "Ewe (V)", 0.3);
    SetAll(*vasp, "vs. init.", uint8_t{1});
    SetAll(*vasp, "fi", 2.0);
    SetAll(*vasp, "unit fi", uint8_t{1});
    SetAll(*vasp, "Va max(mV)", 900.0);
    Convert(*vasp);
    // One potential fills both the initial and the final voltage, and one frequency both ends of
    // the sweep, so only the amplitude varies. 2 kHz becomes 2000 and 900 mV becomes 0.9.
    ExpectKernel(*vasp, {{"Initial_Voltage_step", 0, 0.3},
                         {"Final_Voltage_step", 0, 0.3},
                         {"vs_final", 0, 1},
                         {"Initial_frequency", 0, 2000},
                         {"Final_frequency", 0, 2000},
                         {"Amplitude_Max", 0, 0.9},
                         {"Frequency_number", 0, 1},
                         {"Step_number", 0, 1}});
    std::vector<int32_t> lines;
    vasp->KernelParams->GetBufVar(lines, 1);
    // The full list is compared, so a variable that is added, dropped or moved shows up here. The
    // repeated zeros are entries of their own and must keep their places.
    EXPECT_EQ(lines, (std::vector<int32_t>{32, 33, 34, 35, 6, 8, 0, 96, 97, 98, 436, 0, 0, 4, 39}));
}

} // namespace
} // namespace lu::techniques::test
