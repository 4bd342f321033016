// The optical techniques ABS, FLUO, DABS and ABS F: their conversions, and the reference guards of their
// base class.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

// Adds access to the optical base class and its reference parameters, and restores the blank
// switch that one of the tests turns off.
class OpticalFamily : public FamilyTest {
protected:
    // The restore stands here and not at the end of the test, because a failed ASSERT leaves the
    // test early while TearDown still runs. The base class cleans up last.
    void TearDown() override {
        BlankEnabled() = true;
        FamilyTest::TearDown();
    }
    // A cast to a reference throws std::bad_cast if the technique does not derive from
    // TTechniqueSv, so a wrong id fails at once.
    static TTechniqueSv& Sv(TTechnique& t) { return dynamic_cast<TTechniqueSv&>(t); }
    // The parameters the reference was made with are those of now.
    static void ReferenceMade(TTechnique& t) { Sv(t).RefParams->Assign(*t.FileParams); }
};

// The default threshold of ABS is sent as a power of ten: 1.2589254 is 10 to the power 0.1.
TEST_F(OpticalFamily, DefaultsGiveTheDocumentedKernelValues) {
    auto abs = Converted(1000);
    ExpectKernel(*abs, {{"Hv", 0, 0},
                        {"Ints", 0, 10},
                        {"Rest_time_T", 0, 1},
                        {"dE_enable", 0, 0},
                        {"Record_every_dE", 0, 1.2589254},
                        {"Record_every_dT", 0, 0.001},
                        {"Trig_enable", 0, 0},
                        {"N_Cycles", 0, 1},
                        {"Ph_Filter", 0, 1},
                        {"Ph_Gain", 0, 0},
                        {"Shutter_enable", 0, 0}});
    // Properties shared by all four techniques: they own a set of reference parameters, have no
    // time base in the kernel set, and do not allow the automatic current range.
    for (const int32_t id : {1000, 1001, 1005, 1006}) {
        auto t = Make(id, &Comm);
        ASSERT_NE(t, nullptr) << id;
        ASSERT_NE(Sv(*t).RefParams, nullptr) << id;
        EXPECT_EQ(t->GetExpCode(), 0) << id; // no technique-id row
        EXPECT_LT(t->KernelParams->IndexOf("tb"), 0) << id;
        EXPECT_EQ(t->AutoIRangeAllowed, 0) << id;
    }
    EXPECT_TRUE(LogHas("No experiment code defined for <none> technique"));
}

TEST_F(OpticalFamily, UnitsPulsesAndThresholds) {
    auto abs = Make(1000, &Comm);
    SetAll(*abs, "dAU (AU)", 2.0);
    SetAll(*abs, "Duration", 2.0);
    SetAll(*abs, "Unit Duration", uint8_t{2});
    Convert(*abs);
    // The absorbance threshold is sent as a ratio, 10 to the power 2 = 100, and the duration of 2
    // minutes as 120 s.
    ExpectKernel(*abs, {{"Record_every_dE", 0, 100}, {"Rest_time_T", 0, 120}});

    struct TPulse {
        int32_t TechID;
        double Width_us, Sent_s;
    };
    // Pulse widths go from microseconds to seconds. FLUO (1001) raises short pulses to 40 µs, so
    // 10 and 40 both give 0.00004 while 250 passes as 0.00025. DABS and ABS F have no such floor
    // at 10 µs.
    for (const TPulse& p : {TPulse{1001, 10, 0.00004}, TPulse{1001, 40, 0.00004}, TPulse{1001, 250, 0.00025},
                            TPulse{1005, 10, 0.00001}, TPulse{1006, 10, 0.00001}}) {
        auto t = Make(p.TechID, &Comm);
        SetAll(*t, "PW (us)", p.Width_us);
        Convert(*t);
        ExpectKernel(*t, {{"PW", 0, p.Sent_s}});
    }
    // FLUO sends its duration as Tp, where the other three techniques send Rest_time_T.
    auto fluo = Make(1001, &Comm);
    SetAll(*fluo, "Duration", 2.0);
    SetAll(*fluo, "Unit Duration", uint8_t{2});
    Convert(*fluo);
    ExpectKernel(*fluo, {{"Tp", 0, 120}});

    // The two enable entries differ by a trailing space, which is part of the name. While the
    // threshold is disabled, 10000 is sent in place of the entered value; once enabled, 0.05 goes
    // out unchanged and not as a power of ten as in ABS.
    for (const auto& [id, enable] : {std::pair{1005, "Enable dAU"}, std::pair{1006, "Enable dAU "}}) {
        auto t = Make(id, &Comm);
        SetAll(*t, "dAU (AU)", 0.05);
        SetAll(*t, "Duration", 2.0);
        SetAll(*t, "Unit Duration", uint8_t{2});
        Convert(*t);
        ExpectKernel(*t, {{"Record_every_dE", 0, 10000}, {"Rest_time_T", 0, 120}});
        SetAll(*t, enable, true);
        Convert(*t);
        ExpectKernel(*t, {{"Record_every_dE", 0, 0.05}});
    }
}

TEST_F(OpticalFamily, ReferenceValuesChangeNoKernelValue) {
    for (const int32_t id : {1000, 1001, 1005, 1006}) {
        auto t = Converted(id);
        TDynArrayofVqcParam before;
        ASSERT_TRUE(t->GetVqcParams(before, false, false));
        // Not every technique has all these entries. Slot answers a negative number for an absent
        // one, which is then skipped.
        for (const char* entry : {"Reference (V)", "PhD Reference (V)", "PM Reference (V)", "Hv Mode", "Hv0"})
            if (Slot(*t, entry) >= 0) SetAll(*t, entry, entry[0] == 'H' && entry[2] == 'M' ? 1.0 : 0.7);
        TDynArrayofVqcParam after;
        ASSERT_TRUE(t->GetVqcParams(after, false, false));
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].Value, after[i].Value) << id << " " << before[i].Label;
    }
}

// The guards report one message at a time. ABS F asks for the reference first and for the high
// voltage only after PhD Reference is set, so each value entered uncovers the next demand. FLUO
// has just the high-voltage demand, and a nonzero Reference (V) satisfies it.
TEST_F(OpticalFamily, ReferenceMustBeMade) {
    const std::string reference = "Reference must be made before beginning";
    const std::string highVoltage = "High voltage must be adjusted before beginning";
    auto fluo = Make(1001, &Comm);
    EXPECT_EQ(Failures(*fluo), std::vector<std::string>{highVoltage});
    SetAll(*fluo, "Reference (V)", 0.5);
    EXPECT_TRUE(Failures(*fluo).empty());

    auto absFluo = Make(1006, &Comm);
    EXPECT_EQ(Failures(*absFluo), std::vector<std::string>{reference});
    SetAll(*absFluo, "PhD Reference (V)", 0.5);
    EXPECT_EQ(Failures(*absFluo), std::vector<std::string>{highVoltage});
    SetAll(*absFluo, "PM Reference (V)", 0.5);
    EXPECT_TRUE(Failures(*absFluo).empty());

    // For DABS the photodiode reference alone is not enough, and the general message remains.
    auto dabs = Make(1005, &Comm);
    SetAll(*dabs, "PhD Reference (V)", 0.5);
    EXPECT_EQ(Failures(*dabs), std::vector<std::string>{reference});
}

TEST_F(OpticalFamily, RecordingTimeAgainstTheReferenceAndTheLimit) {
    // Sets the number and its unit together, because the checks compare real times; unit index 1
    // stands for hours.
    auto setHours = [](TTechnique& t, double h) {
        SetAll(t, "Duration", h);
        SetAll(t, "Unit Duration", uint8_t{1});
    };
    const std::string longer =
        "Total Recording time (TRT) can only be inferior or equal to TRT set when doing "
        "Reference. If you want to increase TRT please repeat Reference using this new TRT ";
    auto abs = Make(1000, &Comm);
    setHours(*abs, 1);
    // Has to follow the setting of 1 hour, since it copies the parameters as they are now. The 2
    // hours set next are then longer than the reference and are refused; an equal time is
    // accepted.
    ReferenceMade(*abs);
    EXPECT_TRUE(Failures(*abs).empty());
    setHours(*abs, 2);
    EXPECT_EQ(Failures(*abs), std::vector<std::string>{longer});
    // With the blank off the comparison with the reference is dropped, and the same 2 hours pass.
    // The switch stays off for the rest of the test, so the limit below is met on its own.
    BlankEnabled() = false;
    EXPECT_TRUE(Failures(*abs).empty());

    auto fluo = Make(1001, &Comm);
    // Needed first, because without it FLUO would fail on the high voltage and the list could not
    // be empty.
    SetAll(*fluo, "Reference (V)", 0.5);
    ReferenceMade(*fluo);
    setHours(*fluo, 0.5);
    EXPECT_TRUE(Failures(*fluo).empty()); // blank off

    const std::string limit = "The recording time  must be lower than 50000";
    // 14 hours are 50400 s, just above 50000, and 13 hours are 46800 s, just below it.
    setHours(*abs, 14);
    EXPECT_EQ(Failures(*abs), std::vector<std::string>{limit});
    setHours(*abs, 13);
    EXPECT_TRUE(Failures(*abs).empty());
    // The limit applies only while an instrument is connected: the same 14 hours now pass, and so
    // do 20 hours for a technique made without a communication object.
    Comm.Connected = false;
    setHours(*abs, 14);
    EXPECT_TRUE(Failures(*abs).empty());
    auto offline = Make(1000);
    setHours(*offline, 20);
    EXPECT_TRUE(Failures(*offline).empty());
}

} // namespace
} // namespace lu::techniques::test
