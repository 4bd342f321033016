// CV Advanced: the five-point scan between two holds, made by its technique id alone.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using CvAdvanced = FamilyTest;

TEST_F(CvAdvanced, DefaultsGiveTheDocumentedKernelValues) {
    auto t = Converted(126);
    ASSERT_NE(t, nullptr);
    ExpectKernel(*t, {{"Voltage_scan", 0, 0},
                      {"Voltage_scan", 1, 1.0},
                      {"Voltage_scan", 2, -1.0},
                      {"Voltage_scan", 3, 0},
                      {"Voltage_scan", 4, 0.5},
                      {"Record_every_dE", 0, 0.01},
                      {"Record_every_dI", 0, 0.01},
                      {"Begin_measuring_I", 0, 0.5},
                      {"End_measuring_I", 0, 1.0},
                      {"Duration_step", 0, 0.5},
                      {"Duration_step", 1, 0.4},
                      {"Duration_step", 2, 0},
                      {"Duration_step", 3, 0},
                      {"Duration_step", 4, 0},
                      {"Scan_number", 0, 2},
                      {"Step_number", 0, 1},
                      {"Trig_on_off", 0, 0},
                      {"Record_every_dT", 0, 0.1}});
    for (int32_t k = 0; k < 5; ++k)
        ExpectKernel(*t, {{"Scan_Rate", k, 0.1}});
    EXPECT_EQ(t->GetExpCode(), 0); // no row of the technique-id table leads to it
    EXPECT_EQ(t->FileParams->ExpCode(), 69);
    EXPECT_TRUE(LogHas("No experiment code defined for <none> technique"));
}

TEST_F(CvAdvanced, UnitsReferencesAndTheTriggerFlag) {
    auto t = Make(126, &Comm);
    SetAll(*t, "dI", 5.0);
    SetAll(*t, "unit dI", uint8_t{2});
    SetAll(*t, "Ef (V) / vs. init.", uint8_t{1}); // slot 7
    Convert(*t);
    ExpectKernel(*t, {{"Record_every_dI", 0, 5e-6},
                      {"vs_initial_scan", 4, 1},
                      {"vs_initial_step", 1, 1},
                      {"vs_initial_step", 0, 0}});
    TDynArrayofVqcParam before, after;
    ASSERT_TRUE(t->GetVqcParams(before, false, false));
    SetAll(*t, "Trigger", false);
    ASSERT_TRUE(t->GetVqcParams(after, false, false));
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i].Value, after[i].Value) << before[i].Label;
    // Converting again gives the same values.
    TDynArrayofVqcParam again;
    ASSERT_TRUE(t->GetVqcParams(again, false, false));
    ASSERT_EQ(again.size(), after.size());
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].Value, after[i].Value) << again[i].Label;
}

TEST_F(CvAdvanced, ValidationChecksPotentialsAgainstTheRange) {
    auto t = Make(126, &Comm);
    SetAll(*t, "dE (V)", 3.0);
    SetAll(*t, "dI", 1e9); // automatic current range: any recording threshold passes
    const auto failures = Failures(*t);
    // The recording step is one value (the kernel set holds it once): one line, naming no step.
    EXPECT_EQ(failures, std::vector<std::string>{"dE (V) must be lower than ERange"});
}

} // namespace
} // namespace lu::techniques::test
