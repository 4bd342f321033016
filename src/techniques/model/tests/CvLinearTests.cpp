// CV linear in its two forms: four kernel steps, the scan rate's unit, and the recording rules by time
// and by potential, which differ between the forms.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using CvLinear = FamilyTest;

TEST_F(CvLinear, FourKernelStepsAtOneScanRate) {
    for (const int32_t id : {168, 172}) {
        auto t = Make(id, &Comm);
        ASSERT_TRUE(t->FileParams->AddStep(0));
        SetAll(*t, "E1 (V)", 0.8);
        SetAll(*t, "dE/dt", 50.0);
        SetAll(*t, "Unit dE/dt", uint8_t{1});
        SetAll(*t, "dt (s)", 0.05); // not faster than either form's time base
        Convert(*t);
        EXPECT_EQ(Sent(*t, "Voltage_step").size(), 4u) << id;
        ExpectKernel(*t, {{"Voltage_step", 0, 0},
                          {"Voltage_step", 1, 0.8},
                          {"Voltage_step", 2, -1},
                          {"Voltage_step", 3, 0},
                          {"Scan_Rate", 0, 0.05},
                          {"Scan_Rate", 3, 0.05}});
        SetAll(*t, "Unit dE/dt", uint8_t{0});
        Convert(*t);
        ExpectKernel(*t, {{"Scan_Rate", 2, 50.0 / 60000}});
        EXPECT_TRUE(Failures(*t).empty()) << id;
    }
}

TEST_F(CvLinear, RecordingRulesOfTheTwoForms) {
    struct TCase {
        int32_t TechID;
        bool CheckedDt, CheckedDE;
        double Dt, DE;
    };
    const TCase cases[] = {
        {168, false, false, 31557600, 1000}, {172, false, false, 31557600, 1000},
        {172, true, true, 0.01, 1000},       {172, false, true, 0.01, 1000},
        {168, true, true, 0.5, 0.001},       {168, true, false, 0.5, 1000},
    };
    for (const TCase& c : cases) {
        auto t = Make(c.TechID, &Comm);
        SetAll(*t, "Checked dt", c.CheckedDt);
        SetAll(*t, "Checked dE", c.CheckedDE);
        SetAll(*t, "dt (s)", 0.5);
        SetAll(*t, "dE (V)", 0.001);
        SetAll(*t, "dE/dt", 0.1); // V/s
        Convert(*t);
        ExpectKernel(*t, {{"Record_every_dT", 0, c.Dt}, {"Record_every_dE", 0, c.DE}});
    }
    // A scan that does not move keeps the time rule's interval.
    auto t = Make(172, &Comm);
    SetAll(*t, "Checked dE", true);
    SetAll(*t, "dt (s)", 0.5);
    SetAll(*t, "dE/dt", 0.0);
    Convert(*t);
    ExpectKernel(*t, {{"Record_every_dT", 0, 0.5}});
}

TEST_F(CvLinear, TheFormsMoveIntoEachOther) {
    auto t = Make(168, &Comm);
    EXPECT_EQ(catalogue::VarToDouble(t->FileParams->GetValue(Slot(*t, "Acq us"), 0)), 0);
    EXPECT_EQ(catalogue::VarToDouble(Make(172)->FileParams->GetValue(Slot(*t, "Acq us"), 0)), 1);
    SetAll(*t, "Checked dE", true);
    SetAll(*t, "dE/dt", 0.1);
    ASSERT_TRUE(t->ChangeExpCode(133));
    EXPECT_EQ(t->GetTechID(), 172);
    Convert(*t);
    ExpectKernel(*t, {{"Record_every_dT", 0, 0.01}, {"Record_every_dE", 0, 1000}});
    ASSERT_TRUE(t->ChangeExpCode(124));
    EXPECT_EQ(t->GetTechID(), 168);
    Convert(*t);
    ExpectKernel(*t, {{"Record_every_dE", 0, 0.001}});
}

// A potential's reference goes to the kernel as the code it is (0 Eref, 1 Einit, 2 Eoc): CV linear's four
// references (Ei and Ef default to Eoc) and the CA potential of CP_CA, sent with the second set.
TEST_F(CvLinear, PotentialReferencesReachTheKernelAsTheirCodes) {
    for (const int32_t id : {168, 172}) {
        auto t = Make(id, &Comm);
        Convert(*t);
        ExpectKernel(
            *t, {{"vs_initial", 0, 2}, {"vs_initial", 1, 0}, {"vs_initial", 2, 0}, {"vs_initial", 3, 2}});
        for (const uint8_t code : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            SetAll(*t, "E1 (V) / vs. init.", code);
            Convert(*t);
            const auto sent = Sent(*t, "vs_initial");
            ASSERT_EQ(sent.size(), 4u);
            EXPECT_EQ(sent[1].Value, code) << id;
        }
    }
    auto cpca = Make(163, &Comm);
    for (const uint8_t code : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
        SetAll(*cpca, "Ewe (V) / vs. init.", code);
        Convert(*cpca);
        const auto sent = Sent(*cpca, "vs_initial", true);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].Value, code);
    }
}

} // namespace
} // namespace lu::techniques::test
