// The pulse voltammetries DPV, SWV, NPV, RNPV, DNPV and DPA: unit conversions, the kernel parameters of
// each, and the pulse timing and height checks of their validation.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using PulseFamily = FamilyTest;

TEST_F(PulseFamily, DefaultsGiveTheDocumentedKernelValues) {
    auto dpv = Converted(127);
    // Each row is a parameter name, a step index and the expected value. Entries in mV arrive in
    // volts and entries in ms in seconds: SH 0.005 is 5 mV and PW 0.1 is 100 ms.
    ExpectKernel(*dpv, {{"Ei", 0, -0.2},
                        {"OCi", 0, 0},
                        {"Rest_time_Ti", 0, 1.0},
                        {"Ef", 0, 0.5},
                        {"OCf", 0, 0},
                        {"PH", 0, 0.0025},
                        {"PW", 0, 0.1},
                        {"SH", 0, 0.005},
                        {"ST", 0, 0.5},
                        {"Begin_measuring_I", 0, 0.8},
                        {"End_measuring_I", 0, 1.0}});
    auto dpa = Converted(132);
    // These defaults also satisfy the timing rule of the validation: PPW + PW is 0.025 + 0.01 =
    // 0.035 s, below the P of 0.1 s.
    ExpectKernel(*dpa, {{"Ei", 0, 0.4},
                        {"PPH", 0, 0.05},
                        {"PPW", 0, 0.025},
                        {"PH", 0, 0.01},
                        {"PW", 0, 0.01},
                        {"P", 0, 0.1},
                        {"Tp", 0, 100}});
    auto dnpv = Converted(131);
    ExpectKernel(*dnpv, {{"Ef", 0, 0.6}, {"PPW", 0, 0.05}, {"SH", 0, 0.05}, {"ST", 0, 0.1}});
}

TEST_F(PulseFamily, EachTechniqueSendsItsOwnParametersInOrder) {
    struct TCase {
        int32_t TechID;
        std::vector<std::string> Names;
    };
    // The lists differ in few places: 128 has no ST, 129 and 130 have no SH, 131 adds PPW before
    // PW, and 132 replaces the final potential by the prepulse values, P and Tp.
    const TCase cases[] = {
        {127,
         {"Ei", "OCi", "Rest_time_Ti", "Ef", "OCf", "PH", "PW", "SH", "ST", "Begin_measuring_I",
          "End_measuring_I"}},
        {128,
         {"Ei", "OCi", "Rest_time_Ti", "Ef", "OCf", "PH", "PW", "SH", "Begin_measuring_I",
          "End_measuring_I"}},
        {129,
         {"Ei", "OCi", "Rest_time_Ti", "Ef", "OCf", "PH", "PW", "ST", "Begin_measuring_I",
          "End_measuring_I"}},
        {130,
         {"Ei", "OCi", "Rest_time_Ti", "Ef", "OCf", "PH", "PW", "ST", "Begin_measuring_I",
          "End_measuring_I"}},
        {131,
         {"Ei", "OCi", "Rest_time_Ti", "Ef", "OCf", "PH", "PPW", "PW", "SH", "ST", "Begin_measuring_I",
          "End_measuring_I"}},
        {132,
         {"Ei", "OCi", "Rest_time_Ti", "PPH", "PPW", "PH", "PW", "P", "Tp", "Begin_measuring_I",
          "End_measuring_I"}},
    };
    for (const TCase& c : cases) {
        auto t = Converted(c.TechID);
        std::vector<std::string> names;
        // Parameters are read by position, so a swapped pair fails even when both names are
        // present.
        for (int32_t i = 0; i < static_cast<int32_t>(c.Names.size()); ++i)
            names.push_back(t->KernelParams->Parameter(i).Name);
        EXPECT_EQ(names, c.Names) << c.TechID;
        // "tb" must follow directly after the listed names. An extra technique parameter would
        // push it further back, so this line proves the list complete.
        EXPECT_EQ(t->KernelParams->Parameter(static_cast<int32_t>(c.Names.size())).Name, "tb");
        EXPECT_EQ(t->AutoIRangeAllowed, 0);
        EXPECT_EQ(t->GetStateByte(0), 2);
        EXPECT_TRUE(Failures(*t).empty()) << c.TechID;
    }
}

TEST_F(PulseFamily, TimesTakeTheirUnits) {
    struct TCase {
        int32_t TechID;
        const char* Entry;
        const char* Unit;
        double Value;
        uint8_t UnitIndex;
        const char* Kernel;
        double Expected;
    };
    // The unit index picks the factor to seconds: 0 is days, 2 minutes, 3 seconds and 4
    // milliseconds. A value of 2 thus becomes 120 with index 2 and 0.002 with index 4.
    const TCase cases[] = {
        {127, "ti", "ti unit", 2, 2, "Rest_time_Ti", 120},
        {127, "ti", "ti unit", 2, 4, "Rest_time_Ti", 0.002},
        {132, "tp", "tp unit", 100, 3, "Tp", 100},
        {132, "tp", "tp unit", 1, 0, "Tp", 86400},
    };
    for (const TCase& c : cases) {
        auto t = Make(c.TechID, &Comm);
        SetAll(*t, c.Entry, c.Value);
        // Value and unit are separate entries that are combined at conversion, so both must be set
        // before Convert.
        SetAll(*t, c.Unit, c.UnitIndex);
        Convert(*t);
        ExpectKernel(*t, {{c.Kernel, 0, c.Expected}});
    }
}

TEST_F(PulseFamily, PulseChecksOfTheValidation) {
    struct TCase {
        int32_t TechID;
        std::vector<std::pair<const char*, double>> Values;
        std::vector<std::string> Failures;
    };
    // The timing comparisons are strict. With PW and PPW at 20 ms each, a P of 40 ms is refused
    // and 41 ms is accepted; likewise an ST of 60 ms is refused against 50 + 10.
    const TCase cases[] = {
        {132, {{"P (ms)", 40}, {"PW (ms)", 20}, {"PPW (ms)", 20}}, {"P must be superior to PPW + PW"}},
        {132, {{"P (ms)", 41}, {"PW (ms)", 20}, {"PPW (ms)", 20}}, {}},
        {132, {{"PPH (mV)", 0}}, {"PPH must be different from 0"}},
        {127, {{"ST (ms)", 100}, {"PW (ms)", 100}}, {"ST must be superior to PW"}},
        {127, {{"SH (mV)", 0}}, {"SH must be different from 0"}},
        {128, {{"PW (ms)", 0}}, {"PW must be superior to 0"}},
        {128, {{"PW (ms)", -5}}, {}},
        {129, {{"PH (mV)", 0}}, {"PH must be different from 0"}},
        {130, {{"PH (mV)", 0}}, {"PH must be different from 0"}},
        {131, {{"ST (ms)", 60}, {"PW (ms)", 10}, {"PPW (ms)", 50}}, {"ST must be superior to PPW + PW"}},
        {131, {{"SH (mV)", 0}}, {"SH must be different from 0"}},
    };
    for (const TCase& c : cases) {
        auto t = Make(c.TechID, &Comm);
        // Entries that a case does not name keep their defaults, so a reported failure comes from
        // the values set here.
        for (const auto& [entry, v] : c.Values)
            SetAll(*t, entry, v);
        // The whole list of messages is compared, so a second, unexpected failure breaks the case
        // too.
        EXPECT_EQ(Failures(*t), c.Failures) << c.TechID;
    }
}

TEST_F(PulseFamily, PulseHeightsAreComparedInVolts) {
    for (const int32_t id : {129, 130}) {
        // 3000 mV is 3 V and is refused, 2000 mV is 2 V and passes. Were the raw number compared
        // with a limit in volts, 2000 would be refused as well.
        for (const auto& [ph, passes] : {std::pair{3000.0, false}, std::pair{2000.0, true}}) {
            auto t = Make(id, &Comm);
            SetAll(*t, "PH (mV)", ph);
            const auto failures = Failures(*t);
            EXPECT_EQ(failures.empty(), passes) << id << " " << ph;
            if (!passes) {
                ASSERT_EQ(failures.size(), 1u);
                // Only the entry name is looked for, which leaves the wording and the limits in
                // the message free to change.
                EXPECT_NE(failures[0].find("PH (mV)"), std::string::npos) << failures[0];
            }
        }
    }
}

TEST_F(PulseFamily, NormalAndReverseNormalSendTheSameValues) {
    auto npv = Make(129, &Comm);
    auto rnpv = Make(130, &Comm);
    // Both techniques get identical entries under identical names, so a difference in what they
    // send can only come from the techniques themselves.
    for (TTechnique* t : {npv.get(), rnpv.get()}) {
        SetAll(*t, "Ei (V)", 0.1);
        SetAll(*t, "Ef (V) / vs. init.", uint8_t{1});
        SetAll(*t, "PW (ms)", 30.0);
        SetAll(*t, "to (%)", 90.0);
    }
    TDynArrayofVqcParam a, b;
    ASSERT_TRUE(npv->GetVqcParams(a, false, false));
    ASSERT_TRUE(rnpv->GetVqcParams(b, false, false));
    // This has to stop the test on failure, since the loop below indexes b with the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Labels are compared as text; a plain comparison of C strings would compare addresses.
        EXPECT_STREQ(a[i].Label, b[i].Label);
        EXPECT_EQ(a[i].Type, b[i].Type);
        EXPECT_EQ(a[i].Value, b[i].Value) << a[i].Label;
    }
}

} // namespace
} // namespace lu::techniques::test
