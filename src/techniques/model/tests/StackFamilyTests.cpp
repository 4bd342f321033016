// The stack techniques: channel masks in the master set, the second set of the element channels, the
// defaults of the stack sweeps and the impedance values they share with PEIS and GEIS.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

// Channels are chosen in Comm first, then the technique is made, its masks are written and its
// values converted. Select and Prepared keep to that order.
class StackFamily : public FamilyTest {
protected:
    // Channel numbers start at 1. A master of -1 means that none of the channels is the master.
    void Select(std::vector<int32_t> channels, int32_t master) {
        Comm.Channels = std::move(channels);
        Comm.Master = master;
    }
    // Masks written, then the conversion (the order of a load).
    std::unique_ptr<TTechnique> Prepared(int32_t techID) {
        auto t = Make(techID, &Comm);
        std::string msg;
        // The masks must be in the parameters before Convert, which carries them over to the
        // kernel sets.
        EXPECT_TRUE(t->UpdateChannelsParameters(msg)) << msg;
        Convert(*t);
        return t;
    }
};

TEST_F(StackFamily, MasksAndTheSecondSetsMaster) {
    struct TCase {
        int32_t TechID;
        std::vector<int32_t> Channels;
        int32_t Master;
        double MasterMask, Slaves;
    };
    // Channel n is bit n - 1, so channels 1, 2 and 3 make 1 + 2 + 4 = 7. Techniques 109 and 119
    // leave the master out of "slaves", which gives 6; 115 and 117 keep it in. With channels 2 and
    // 4 and master 4 the masks are 8 and 2. Without a master nothing is left out and the result is
    // 7 in both kinds.
    const TCase cases[] = {
        {109, {1, 2, 3}, 1, 1, 6},  {119, {1, 2, 3}, 1, 1, 6}, {115, {1, 2, 3}, 1, 1, 7},
        {117, {1, 2, 3}, 1, 1, 7},  {109, {2, 4}, 4, 8, 2},    {109, {1, 2, 3}, -1, 0, 7},
        {115, {1, 2, 3}, -1, 0, 7},
    };
    for (const TCase& c : cases) {
        Select(c.Channels, c.Master);
        auto t = Prepared(c.TechID);
        ExpectKernel(*t, {{"master", 0, c.MasterMask}, {"slaves", 0, c.Slaves}});
        // The set of the element channels must name the same master as the main set.
        ExpectKernel(*t, {{"master", 0, c.MasterMask}}, t->KernelParams2.get());
    }
}

TEST_F(StackFamily, ImpedanceOnAStackSendsWhatPeisAndGeisSend) {
    Select({1, 2, 3}, 1);
    auto peis = Make(109, &Comm);
    SetAll(*peis, "ts", 2.0);
    SetAll(*peis, "ts unit", uint8_t{1}); // hours
    SetAll(*peis, "Linear", true);
    SetAll(*peis, "Nt", int32_t{21});
    Convert(*peis);
    // 2 hours are 7200 s. The frequencies appear here and again in the second set below, where
    // they must agree because both sets describe the same sweep.
    ExpectKernel(*peis, {{"Duration_step", 0, 7200},
                         {"Initial_frequency", 0, 100000},
                         {"Final_frequency", 0, 1},
                         {"Amplitude_Voltage", 0, 0.01},
                         {"Record_every_dI", 0, 0.001},
                         {"Step_number", 0, 1}});
    ExpectKernel(*peis,
                 {{"Initial_frequency", 0, 100000},
                  {"Final_frequency", 0, 1},
                  {"sweep", 0, 1},
                  {"Frequency_number", 0, 21},
                  {"Average_N_times", 0, 1},
                  {"Correction", 0, 0}},
                 peis->KernelParams2.get());

    // The polarisation time of 7200 s is the one the duration test fits the time base to.
    TFakeCapabilities comm;
    // Its own Comm keeps the channels selected above out of this check.
    auto longRun = Make(109, &comm);
    SetAll(*longRun, "ts", 20.0);
    SetAll(*longRun, "ts unit", uint8_t{1}); // 72000 s: beyond what the standard time base counts
    // The validation runs before Convert because its duration test is what fits the time base; the
    // "tb" read below must then be longer than 25 microseconds.
    EXPECT_TRUE(Failures(*longRun).empty());
    Convert(*longRun);
    EXPECT_GT(KValue(*longRun->KernelParams, "tb"), 2.5e-5);

    auto geis = Make(119, &Comm);
    SetAll(*geis, "ts", 3.0);
    SetAll(*geis, "ts unit", uint8_t{2}); // minutes
    Convert(*geis);
    ExpectKernel(*geis, {{"Duration_step", 0, 180},
                         {"Amplitude_Current", 0, 0.001},
                         {"Record_every_dE", 0, 0.1},
                         {"Initial_Current_step", 0, 0}});
}

TEST_F(StackFamily, SweepDefaults) {
    Select({1, 2}, 1);
    auto pdyn = Prepared(115);
    ExpectKernel(*pdyn, {{"Scan_Rate", 0, 0},
                         {"Scan_Rate", 1, 0.1},
                         {"Voltage_step", 1, 1},
                         {"Record_every_dE", 0, 0.1},
                         {"Scan_number", 0, 0},
                         {"Begin_measuring_I", 0, 0.5}});
    // The second set has recording values of its own: "Record_every_dT" is checked here only for
    // the element channels.
    ExpectKernel(*pdyn, {{"Record_every_dE", 0, 0.1}, {"Record_every_dT", 0, 100000}},
                 pdyn->KernelParams2.get());

    auto gdyn = Prepared(117);
    ExpectKernel(*gdyn, {{"Current_step", 0, 0.002},
                         {"Current_step", 1, 0.004},
                         {"Scan_Rate", 0, 0},
                         {"Scan_Rate", 1, 0.1},
                         {"Record_every_dI", 0, 0.0001},
                         {"End_measuring_E", 0, 1.0}});
    // The main set of 117 records on a change of current, the second set on a change of potential
    // with the same values as for 115.
    ExpectKernel(*gdyn, {{"Record_every_dE", 0, 0.1}, {"Record_every_dT", 0, 100000}},
                 gdyn->KernelParams2.get());
}

TEST_F(StackFamily, SecondSetsHaveNoHeaderAndNoStackTestsThePotentialRange) {
    for (const int32_t id : {109, 119, 115, 117}) {
        auto t = Converted(id);
        ASSERT_NE(t->KernelParams2, nullptr);
        for (const char* name : {"tb", "Bandwidth", "I_Range", "xctr"})
            EXPECT_LT(t->KernelParams2->IndexOf(name), 0) << id << " " << name;
        EXPECT_LT(t->KernelParams->IndexOf("E_Range"), 0) << id;
        // These techniques have no "E_Range" parameter in their main set, so the list of
        // validation tests must not contain the one that examines it.
        EXPECT_FALSE(HasTest(id, &TTechnique::TestERange)) << id;
        EXPECT_EQ(t->KernelParams->GetStateByte(0), t->KernelParams2->GetStateByte(0)) << id;
        ASSERT_NE(t->FileParams2, nullptr);
        // The two parameter sets must not share their variables, or a change to one would alter
        // the other.
        EXPECT_NE(t->FileParams2->FileVars(), t->FileParams->FileVars());
        EXPECT_FALSE(Sent(*t, "master", true).empty()) << id;
        EXPECT_TRUE(Failures(*t).empty()) << id;
    }
}

TEST_F(StackFamily, ParametersReadWithFewerStepsStillConvert) {
    auto pdyn = Make(115, &Comm);
    // The step count is cut before the conversion, which must cope with a missing second step.
    // "Scan_number" follows the count: it is 0 with the default steps and -1 with one.
    pdyn->FileParams->SetNbSteps(1);
    Convert(*pdyn);
    EXPECT_EQ(pdyn->KernelParams->GetNbSteps(), 1);
    ExpectKernel(*pdyn, {{"Scan_number", 0, -1}, {"Voltage_step", 0, 0}});
}

} // namespace
} // namespace lu::techniques::test
