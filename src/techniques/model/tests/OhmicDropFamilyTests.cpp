// The zero resistance ammeter and the ohmic drop determinations: units, the second header of ZRA and
// the compensation mode of PZIR and GZIR.
#include <cmath>

#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using OhmicDropFamily = FamilyTest;

// PZIR works at one frequency, so its initial and final frequency are the same 100000.
TEST_F(OhmicDropFamily, DefaultsGiveTheDocumentedKernelValues) {
    auto zra = Converted(139);
    ExpectKernel(*zra, {{"Rest_time_T", 0, 10},
                        {"Record_every_dEr", 0, 0.1},
                        {"Record_every_dTr", 0, 0.5},
                        {"Rest_time_Ti", 0, 300},
                        {"t_b", 0, 0.5},
                        {"Record_every_dT", 0, 0.5},
                        {"I_max", 0, 0.00001},
                        {"Record_every_dI", 0, 0.000001}});
    auto pzir = Converted(141);
    ExpectKernel(*pzir, {{"Amplitude_Voltage", 0, 0.01},
                         {"Rcomp_Level", 0, 0.85},
                         {"Initial_frequency", 0, 100000},
                         {"Final_frequency", 0, 100000}});
    auto gzir = Converted(142);
    ExpectKernel(*gzir,
                 {{"Amplitude_Current", 0, 0.001}, {"Wait_for_steady", 0, 0.1}, {"Average_N_times", 0, 1}});
    // The raw pointers are borrowed for the loop; the three variables above keep ownership.
    for (TTechnique* t : {zra.get(), pzir.get(), gzir.get()})
        EXPECT_TRUE(Failures(*t).empty()) << t->ShortName();
}

// ZRA consists of a rest part and a measuring part, each with its own header. One entered
// bandwidth and one current range have to reach both headers, while the time bases are chosen
// separately.
TEST_F(OhmicDropFamily, ZraSecondHeaderFollowsTheFirst) {
    auto zra = Make(139, &Comm);
    SetAll(*zra, "tR", 2.0);
    SetAll(*zra, "tR unit", uint8_t{2}); // minutes
    SetAll(*zra, "I Range", uint8_t{7});
    SetAll(*zra, "Bandwidth", uint8_t{4});
    // The two periods differ on purpose, 0.7 s for the rest and 0.1 s for the measurement. A time
    // base taken from the wrong part could then show up in the checks below.
    SetAll(*zra, "dtR (s)", 0.7);
    SetAll(*zra, "dt (s)", 0.1);
    Convert(*zra);
    const TKernelParameters& k = *zra->KernelParams;
    EXPECT_FLOAT_EQ(static_cast<float>(KValue(k, "Rest_time_T")), 120.0f);
    EXPECT_EQ(KValue(k, "Bandwidth_2"), KValue(k, "Bandwidth"));
    EXPECT_EQ(KValue(k, "Bandwidth_2"), 4);
    EXPECT_EQ(KValue(k, "I_Range_2"), KValue(k, "I_Range"));
    // Each time base fits its own recording period.
    const double rest = 0.7 / KValue(k, "tb"), zraPeriod = 0.1 / KValue(k, "tb_2");
    EXPECT_NEAR(rest, std::round(rest), 0.01);
    EXPECT_NEAR(zraPeriod, std::round(zraPeriod), 0.01);
    EXPECT_LT(k.IndexOf("em"), 0);
    // Two processes, one for the rest and one for the measurement, with the state bytes 3 and 2.
    EXPECT_EQ(k.GetNbProcess(), 2);
    EXPECT_EQ(zra->GetStateByte(0), 3);
    EXPECT_EQ(zra->GetStateByte(1), 2);
}

// PZIR and GZIR have a single entry "f", which must fill both frequency parameters: 50 with the
// unit hertz arrives as 50 in each. The mode 1 is sent as Rcmp_Mode and is also what
// IsHardCompModeSelected reports.
TEST_F(OhmicDropFamily, FrequencyUnitAndCompensationMode) {
    for (const int32_t id : {141, 142}) {
        auto t = Make(id, &Comm);
        SetAll(*t, "f", 50.0);
        SetAll(*t, "unit f", uint8_t{2}); // hertz
        SetAll(*t, "Rcomp.mode", int32_t{1});
        Convert(*t);
        ExpectKernel(*t, {{"Initial_frequency", 0, 50}, {"Final_frequency", 0, 50}, {"Rcmp_Mode", 0, 1}});
        EXPECT_TRUE(t->IsHardCompModeSelected()) << id;
        for (const char* name : {"E_Range", "f21"})
            EXPECT_LT(t->KernelParams->IndexOf(name), 0) << id << " " << name;
        // The second process tells the techniques apart: 2 for PZIR, which controls the potential,
        // and 1 for GZIR, which controls the current.
        EXPECT_EQ(t->GetStateByte(1), id == 141 ? 2 : 1);
    }
    // The counterpart with default entries, so that a function which always answers true would not
    // pass.
    EXPECT_FALSE(Make(141, &Comm)->IsHardCompModeSelected());
}

} // namespace
} // namespace lu::techniques::test
