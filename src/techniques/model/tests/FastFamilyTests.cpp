// The fast forms of OCV, CA and CP, and the special chrono-coulometry.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using FastFamily = FamilyTest;

// A fast form has its base's PC list, tests and kernel set, and converts the same values alike.
TEST_F(FastFamily, FastFormsAreTheirBaseUnderAnotherId) {
    // Each pair is the fast id and its base. Both are made with the same connection, so a
    // difference comes from the technique itself.
    for (const auto& [fast, base] : {std::pair{500, 100}, std::pair{501, 101}, std::pair{502, 102}}) {
        auto f = Make(fast, &Comm);
        auto b = Make(base, &Comm);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetTechID(), fast);
        EXPECT_EQ(f->KernelParams->TechID(), fast);
        EXPECT_EQ(f->FileParams->GetNbTests(), b->FileParams->GetNbTests()) << fast;
        EXPECT_EQ(f->FileParams->FileVars(), b->FileParams->FileVars()) << fast;
        EXPECT_EQ(f->AutoIRangeAllowed, b->AutoIRangeAllowed) << fast;
        EXPECT_EQ(f->GetStateByte(0), b->GetStateByte(0)) << fast;
        TDynArrayofVqcParam fp, bp;
        ASSERT_TRUE(f->GetVqcParams(fp, false, false));
        ASSERT_TRUE(b->GetVqcParams(bp, false, false));
        ASSERT_EQ(fp.size(), bp.size()) << fast;
        // Compared position by position: the parameters must come in the same order, not just
        // carry the same names.
        for (size_t i = 0; i < fp.size(); ++i) {
            EXPECT_STREQ(fp[i].Label, bp[i].Label) << fast;
            // The time base is the file's own: the fast files run at a shorter one.
            if (std::string(fp[i].Label) != "tb") {
                EXPECT_EQ(fp[i].Value, bp[i].Value) << fast << " " << fp[i].Label;
            }
        }
        EXPECT_TRUE(Failures(*f).empty()) << fast;
    }
    auto ocvr = Make(500, &Comm);
    SetAll(*ocvr, "tR (s)", 2.0);
    SetAll(*ocvr, "tR unit", uint8_t{2});
    Convert(*ocvr);
    // 2 minutes are sent as 120 seconds.
    ExpectKernel(*ocvr, {{"Rest_time_T", 0, 120}});

    auto cpr = Make(502, &Comm);
    // Adds steps up to three whatever the default count is. The added ones carry the default
    // current, hence 0.0005 at step 2.
    while (cpr->FileParams->GetNbSteps() < 3)
        ASSERT_TRUE(cpr->FileParams->AddStep(0));
    // Sent converts the technique as it collects the parameters, so the kernel values read next
    // already reflect the new steps.
    EXPECT_EQ(Sent(*cpr, "Current_step").size(), 3u);
    ExpectKernel(*cpr, {{"Step_number", 0, 2}, {"Current_step", 2, 0.0005}});
}

TEST_F(FastFamily, ChronoCoulometrySendsTwoStepsAndItsChargeInCoulombs) {
    auto scc = Make(173, &Comm);
    // Two steps are added to the PC list, yet exactly two are sent, with a Step_number of 1: the
    // kernel steps come from the paired entries set below, not from the PC step count.
    ASSERT_TRUE(scc->FileParams->AddStep(0));
    ASSERT_TRUE(scc->FileParams->AddStep(0));
    SetAll(*scc, "B / t", 2.0);
    SetAll(*scc, "t / unit t", uint8_t{2}); // minutes
    SetAll(*scc, "dt (s) / t", 500.0);
    SetAll(*scc, "t / unit t #2", uint8_t{4}); // milliseconds
    SetAll(*scc, "Test_Value", 5.0);
    SetAll(*scc, "Q unit", uint8_t{8}); // mC
    // Read before converting, to show below that the conversion leaves the time base as it was.
    const double tbBefore = KValue(*scc->KernelParams, "tb");
    Convert(*scc);
    EXPECT_EQ(Sent(*scc, "Mode_step").size(), 2u);
    // Each duration uses its own unit: 2 min is 120 s and 500 ms is 0.5 s. The charge limit of 5
    // mC is sent as 0.005 C.
    ExpectKernel(*scc, {{"Value_step", 0, 1.0},
                        {"Value_step", 1, 0},
                        {"Mode_step", 0, 0},
                        {"Mode_step", 1, 1},
                        {"Duration_step", 0, 120},
                        {"Duration_step", 1, 0.5},
                        {"Record_every_dM", 0, 10000},
                        {"Record_every_dM", 1, 10000},
                        {"Step_number", 0, 1},
                        {"Test_Value", 0, 0.005},
                        {"N_Cycles", 0, 10},
                        {"Record_every_rc", 0, 1}});
    EXPECT_EQ(KValue(*scc->KernelParams, "tb"), tbBefore);
    // The same 5 now means 5 mA.h, which is 0.005 * 3600 = 18 C. The kernel value changes only
    // once the technique is converted again.
    SetAll(*scc, "Q unit", uint8_t{1}); // mA.h
    Convert(*scc);
    ExpectKernel(*scc, {{"Test_Value", 0, 18}});
    EXPECT_TRUE(Failures(*scc).empty());
}

} // namespace
} // namespace lu::techniques::test
