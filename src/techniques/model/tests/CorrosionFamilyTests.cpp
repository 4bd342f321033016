// The corrosion techniques EVT, LP, GC, CPP, PDP and PSP: the rest period, the scans and holds, and the
// second header of the polarisation.
#include <cmath>

#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using CorrosionFamily = FamilyTest;

// Converts each technique with its defaults untouched and compares the kernel values listed for
// it. The defaults must also pass the technique's own validation tests.
TEST_F(CorrosionFamily, DefaultsGiveTheDocumentedKernelValues) {
    struct TCase {
        int32_t TechID;
        // An initializer_list does not own its elements. Their arrays live as long as `cases`, so
        // a TCase must not be copied out of this function.
        std::initializer_list<TKernelCase> Values;
    };
    const TCase cases[] = {
        {133, {{"Rest_time_T", 0, 1.0}, {"Record_every_dEr", 0, 0.1}, {"Record_every_dTr", 0, 0.5}}},
        {134,
         {{"Voltage_scan", 0, -0.025},
          {"Voltage_scan", 1, 0.025},
          {"Scan_Rate", 0, 0.000167},
          {"Scan_Rate", 1, 0.000167},
          {"Scan_number", 0, 0},
          {"Record_every_dE", 0, 0.001},
          {"Begin_measuring_I", 0, 0.8},
          {"End_measuring_I", 0, 1.0},
          {"Average_over_dE", 0, 1}}},
        {135,
         {{"Voltage_scan", 0, -0.1},
          {"Voltage_scan", 1, 0.5},
          {"Voltage_scan", 2, 0},
          {"Scan_number", 0, 1}}},
        {136,
         {{"Voltage_scan", 0, -0.1},
          {"Voltage_scan", 1, 0.5},
          {"Voltage_scan", 2, 0},
          {"I_pitting", 0, 0.0001},
          {"t_b", 0, 0.1},
          {"Hold", 0, 1},
          {"Record_every_dT", 0, 0.1},
          {"I_f", 0, 0}}},
        {137, {{"Voltage_scan", 0, 0}, {"Voltage_scan", 1, 0.5}, {"I_pitting", 0, 50e-6}, {"t_b", 0, 0.5}}},
        {138,
         {{"Ei", 0, 0.2},
          {"OCi", 0, 0},
          {"Rest_time_Ti", 0, 300},
          {"Record_every_dI", 0, 1e-6},
          {"I_pitting", 0, 50e-6},
          {"Record_every_dT", 0, 0.5}}},
    };
    for (const TCase& c : cases) {
        auto t = Converted(c.TechID);
        ExpectKernel(*t, c.Values);
        EXPECT_TRUE(Failures(*t).empty()) << c.TechID;
    }
}

// EVT sends the time base and related header values but no range or bandwidth. With no potential
// range to compare against, even a threshold of 1000 V passes validation.
TEST_F(CorrosionFamily, EcorrVersusTimeHasNoRangesAndAcceptsAnyThreshold) {
    auto evt = Make(133, &Comm);
    // A negative index means that the kernel set has no parameter of that name.
    for (const char* name : {"Bandwidth", "I_Range", "E_Range"})
        EXPECT_LT(evt->KernelParams->IndexOf(name), 0) << name;
    for (const char* name : {"tb", "f21", "em", "xctr"})
        EXPECT_GE(evt->KernelParams->IndexOf(name), 0) << name;
    SetAll(*evt, "dER (V)", 1000.0);
    EXPECT_TRUE(Failures(*evt).empty());
    Convert(*evt);
    EXPECT_EQ(evt->KernelParams->GetNbProcess(), 1);
}

// The three references get different codes (1, 2, 3) so that a swap between scans would show. The
// slot checks pin where each one sits in the PC list, since the slots are not evenly spaced.
TEST_F(CorrosionFamily, ScanReferencesComeFromTheirOwnPotentials) {
    auto cpp = Make(136, &Comm);
    SetAll(*cpp, "Ei (V) / vs. init.", uint8_t{1}); // slot 6
    SetAll(*cpp, "EL (V) / vs. init.", uint8_t{2}); // slot 8
    SetAll(*cpp, "Ef (V) / vs. init.", uint8_t{3}); // slot 16
    SetAll(*cpp, "tb", 2.0);
    SetAll(*cpp, "tb unit", uint8_t{2}); // minutes
    Convert(*cpp);
    EXPECT_EQ(Slot(*cpp, "Ei (V) / vs. init."), 6);
    EXPECT_EQ(Slot(*cpp, "EL (V) / vs. init."), 8);
    EXPECT_EQ(Slot(*cpp, "Ef (V) / vs. init."), 16);
    // The 2 minutes entered for tb arrive as 120 seconds.
    ExpectKernel(
        *cpp,
        {{"vs_initial_scan", 0, 1}, {"vs_initial_scan", 1, 2}, {"vs_initial_scan", 2, 3}, {"t_b", 0, 120}});

    auto psp = Make(138, &Comm);
    SetAll(*psp, "ti", 300.0);
    SetAll(*psp, "ti unit", uint8_t{3});
    SetAll(*psp, "dI", 1.0);
    SetAll(*psp, "unit dI", uint8_t{2});
    SetAll(*psp, "vs. init.", uint8_t{1});
    Convert(*psp);
    // Each value follows its own unit slot: 300 with code 3 stays 300, while 1 with code 2 becomes
    // 1e-6.
    ExpectKernel(*psp, {{"Rest_time_Ti", 0, 300}, {"Record_every_dI", 0, 1e-6}, {"OCi", 0, 1}});
}

// Two groups behave differently. For 134, 135 and 137 every header value reappears under its name
// with the suffix "_2"; for 136 and 138 the second time base is fitted separately, while the
// current range is still shared.
TEST_F(CorrosionFamily, SecondHeaderCopiesTheFirstOrFitsItsOwnRecordingPeriod) {
    const char* const header[] = {"Bandwidth", "E_Range", "I_Range", "ig",   "ib",
                                  "ce",        "em",      "f21",     "xctr", "tb"};
    for (const int32_t id : {134, 135, 137}) {
        auto t = Make(id, &Comm);
        SetAll(*t, "I Range", uint8_t{7});
        SetAll(*t, "Bandwidth", uint8_t{4});
        Convert(*t);
        for (const char* name : header)
            EXPECT_EQ(KValue(*t->KernelParams, name), KValue(*t->KernelParams, std::string(name) + "_2"))
                << id << " " << name;
        // The comparison above shows only that the headers agree; this pins the value to the 4
        // that was entered.
        EXPECT_EQ(KValue(*t->KernelParams, "Bandwidth_2"), 4);
    }
    // CPP and PSP fit the second time base to the polarisation's recording period: a whole number of
    // time bases in each period.
    for (const int32_t id : {136, 138}) {
        auto t = Make(id, &Comm);
        // The two periods differ, so each time base has to suit its own: `tb` the 0.7 s of the
        // rest and `tb_2` the 0.1 s of the polarisation.
        SetAll(*t, "dt (s)", 0.1);
        SetAll(*t, "dtR (s)", 0.7);
        Convert(*t);
        const double tb = KValue(*t->KernelParams, "tb"), tb2 = KValue(*t->KernelParams, "tb_2");
        const double rest = 0.7 / tb, polar = 0.1 / tb2;
        // The ratio must lie within 0.01 of a whole number, which leaves room for rounding:
        // 3500.004 time bases would pass and 3500.3 would not.
        EXPECT_NEAR(rest, std::round(rest), 0.01) << id;
        EXPECT_NEAR(polar, std::round(polar), 0.01) << id;
        EXPECT_EQ(KValue(*t->KernelParams, "I_Range"), KValue(*t->KernelParams, "I_Range_2"));
    }
}

// EVT (133) is left out because it has a single process. The others run two, with state byte 3 for
// the first and 2 for the second.
TEST_F(CorrosionFamily, RestAndPolarisationProcesses) {
    for (const int32_t id : {134, 135, 136, 137, 138}) {
        auto t = Converted(id);
        EXPECT_EQ(t->KernelParams->GetNbProcess(), 2) << id;
        EXPECT_EQ(t->GetStateByte(0), 3) << id;
        EXPECT_EQ(t->GetStateByte(1), 2) << id;
        // PSP (138) is the only one of these five that does not allow the automatic current range.
        EXPECT_EQ(t->AutoIRangeAllowed, id == 138 ? 0 : 1) << id;
    }
}

} // namespace
} // namespace lu::techniques::test
