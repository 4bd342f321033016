// The bipotentiostat techniques CV_CA, CP_CA and CA_CA: both parts from one PC list, the master set with
// the channel masks, the second set with its own header and the master's mask.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using Bipotentiostat = FamilyTest;

// Removes two of the five rows to show that the parts count steps differently: the CV part still
// sends five potentials, while the CA part sends one per remaining row.
TEST_F(Bipotentiostat, CvPartSendsFiveStepsAndTheCaPartItsOwn) {
    auto t = Make(161, &Comm);
    ASSERT_NE(t->KernelParams2, nullptr);
    SetAll(*t, "dE/dt (mV/s)", 20.0);
    SetAll(*t, "Meas I from (%)", 40.0);
    SetAll(*t, "to (%)", 80.0);
    // Must not leak into the CA part, whose N_Cycles is expected to stay 0.
    SetAll(*t, "nc cycles", int32_t{4});
    SetAll(*t, "E1 (V)", 0.7);
    ASSERT_TRUE(t->FileParams->RemoveStep(0));
    ASSERT_TRUE(t->FileParams->RemoveStep(0));
    ASSERT_EQ(t->FileParams->GetNbSteps(), 3);
    EXPECT_TRUE(Failures(*t).empty());
    Convert(*t);
    EXPECT_EQ(Sent(*t, "Voltage_step").size(), 5u);
    EXPECT_EQ(Sent(*t, "Voltage_step", true).size(), 3u);
    // The entered units are scaled on the way: 20 mV/s becomes 0.02, and 40 % and 80 % become 0.4
    // and 0.8.
    ExpectKernel(*t, {{"Voltage_step", 0, 0},
                      {"Voltage_step", 1, 0.7},
                      {"Voltage_step", 2, -1},
                      {"Voltage_step", 3, 0},
                      {"Scan_Rate", 4, 0.02},
                      {"Begin_measuring_I", 0, 0.4},
                      {"End_measuring_I", 0, 0.8},
                      {"Scan_number", 0, 2},
                      {"Average_over_dE", 0, 1}});
    // Step_number is the index of the last step, not a count: three rows give 2.
    ExpectKernel(
        *t, {{"Voltage_step", 2, 1.0}, {"Duration_step", 1, 0.5}, {"N_Cycles", 0, 0}, {"Step_number", 0, 2}},
        t->KernelParams2.get());
}

// Covers the time units of both parts. In CP_CA the cycle count goes to the master set alone; in
// CA_CA the second set receives it as well.
TEST_F(Bipotentiostat, CpAndCaPartsConvertTheirUnits) {
    auto cpca = Make(163, &Comm);
    ASSERT_TRUE(cpca->FileParams->AddStep(0));
    ASSERT_TRUE(cpca->FileParams->AddStep(0));
    SetAll(*cpca, "vs. init. / t", 2.0);
    SetAll(*cpca, "t / t unit", uint8_t{2}); // minutes
    SetAll(*cpca, "vs. init. / t #2", 3.0);
    SetAll(*cpca, "t / t unit #2", uint8_t{2}); // not applied: seconds
    SetAll(*cpca, "nc cycles", int32_t{5});
    Convert(*cpca);
    // The master's duration follows its unit: 2 minutes give 120 seconds.
    ExpectKernel(*cpca, {{"Current_step", 2, 0.0005},
                         {"Duration_step", 0, 120},
                         {"Record_every_dE", 0, 50000},
                         {"Step_number", 0, 2},
                         {"N_Cycles", 0, 5}});
    // The second part's 3 stays 3 although its unit slot also says minutes; applying the unit
    // would give 180.
    ExpectKernel(*cpca, {{"Duration_step", 2, 3}, {"Step_number", 0, 2}, {"N_Cycles", 0, 0}},
                 cpca->KernelParams2.get());
    EXPECT_EQ(Sent(*cpca, "Duration_step", true).size(), 3u);

    auto caca = Make(165, &Comm);
    SetAll(*caca, "nc cycles", int32_t{6});
    SetAll(*caca, "vs. init. / t #2", 2.0);
    SetAll(*caca, "t / t unit #2", uint8_t{1}); // not applied
    Convert(*caca);
    // Unlike CP_CA above, the second set carries the 6 cycles here.
    ExpectKernel(*caca, {{"N_Cycles", 0, 6}, {"Duration_step", 0, 2}}, caca->KernelParams2.get());
}

TEST_F(Bipotentiostat, SecondSetFollowsTheMastersChannelAndTheSwitchesChangeNothing) {
    // The masks expected below fit one bit per channel: channel 1 gives 1, channel 2 gives 2, and
    // together they give 3.
    Comm.Channels = {1, 2};
    Comm.Master = 1;
    for (const int32_t id : {161, 163, 165}) {
        auto t = Make(id, &Comm);
        std::string msg;
        ASSERT_TRUE(t->UpdateChannelsParameters(msg)) << msg;
        TDynArrayofVqcParam before;
        // Taken before the switches are set, as the baseline for the comparison at the end of the
        // loop.
        ASSERT_TRUE(t->GetVqcParams(before, false, false));
        EXPECT_EQ(KValue(*t->KernelParams, "master"), 1) << id;
        EXPECT_EQ(KValue(*t->KernelParams, "slaves"), 3) << id;
        EXPECT_EQ(KValue(*t->KernelParams2, "master"), 1) << id;
        EXPECT_GE(t->KernelParams2->IndexOf("I_Range"), 0) << id;
        // One list serves the three techniques: a switch that a technique does not have gives a
        // negative slot and is skipped.
        for (const char* sw : {"Checked dE", "Checked dI", "Checked dI Master", "Checked dI Slave"})
            if (Slot(*t, sw) >= 0) SetAll(*t, sw, true);
        TDynArrayofVqcParam after;
        ASSERT_TRUE(t->GetVqcParams(after, false, false));
        // Has to be an assertion that stops the test, because the loop below indexes `after` by
        // the size of `before`.
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].Value, after[i].Value) << id << " " << before[i].Label;
        EXPECT_EQ(t->FileParams2->FileVars(), (std::vector<int32_t>{1, 4, 6, 8, 24})) << id;
        // Of the three, only CP_CA (163) rules out the automatic current range.
        EXPECT_EQ(t->AutoIRangeAllowed, id == 163 ? 0 : 1) << id;
    }
}

} // namespace
} // namespace lu::techniques::test
