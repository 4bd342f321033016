// The trigger techniques, the multiplexer and the multiplexer loop: no test, no recorded variable; the
// pads as 32 bit masks.
#include "FamilyFixture.h"

namespace lu::techniques::test {
namespace {

using TriggerMuxFamily = FamilyTest;

// Each row pairs a technique id with the kernel values expected when the test sets nothing
// beforehand. The id is streamed into the plain checks, so a failure names its row.
TEST_F(TriggerMuxFamily, DefaultsAndAlwaysValid) {
    struct TCase {
        int32_t TechID;
        std::initializer_list<TKernelCase> Values;
    };
    const TCase cases[] = {{152, {{"Trigger_Logic", 0, 1}}},
                           {151, {{"Trigger_Logic", 0, 1}, {"Trigger_Duration", 0, 0}}},
                           {153, {{"Trigger_Value", 0, 1}}},
                           {154, {{"Direction", 0, 0}, {"TypeMat", 0, 0}}},
                           {160, {{"protocol_number", 0, 0}, {"elec_number", 0, 0}}}};
    for (const TCase& c : cases) {
        auto t = Converted(c.TechID);
        ExpectKernel(*t, c.Values);
        EXPECT_TRUE(Failures(*t).empty()) << c.TechID;
        EXPECT_EQ(t->FileParams->GetNbTests(), 0) << c.TechID;
        EXPECT_TRUE(t->FileParams->FileVars().empty()) << c.TechID;
        EXPECT_EQ(t->GetStateByte(0), 3) << c.TechID;
        EXPECT_EQ(t->AutoIRangeAllowed, 0) << c.TechID;
        // The triggers carry the header every set has; the multiplexer none.
        EXPECT_EQ(t->KernelParams->IndexOf("tb") >= 0, c.TechID != 154) << c.TechID;
    }
    auto loop = Converted(160);
    // The rows above compare one kernel set only; technique 160 must hold the same pair in its
    // second set as well.
    ExpectKernel(*loop, {{"protocol_number", 0, 0}, {"elec_number", 0, 0}}, loop->KernelParams2.get());
}

TEST_F(TriggerMuxFamily, PadsTravelAsBitMasks) {
    auto mux = Converted(154);
    std::vector<TVqcParam> sent = Sent(*mux, "Value");
    ASSERT_EQ(sent.size(), 32u);
    for (const TVqcParam& p : sent)
        EXPECT_EQ(p.Value, 0);
    EXPECT_TRUE(mux->KernelParams->IndexOf("tb") < 0);

    // Pads 1, 32, 33 and 1024.
    catalogue::TDynArrayOfVariant pads(32, catalogue::TVariant(int32_t{0}));
    // Bits 0 and 31 of the first mask stand for pads 1 and 32. Element 1 starts at pad 33, and bit
    // 31 of element 31 is pad 31 * 32 + 31 + 1 = 1024.
    pads[0] = int32_t(0x80000001u);
    pads[1] = int32_t{1};
    pads[31] = int32_t(0x80000000u);
    ASSERT_TRUE(mux->FileParams->SetValues(Slot(*mux, "Electrode"), pads));
    sent = Sent(*mux, "Value");
    ASSERT_EQ(sent.size(), 32u);
    // 0x80000001 read as a signed 32 bit number is -2147483648 + 1, so the sign bit has to travel
    // as an ordinary pad.
    EXPECT_EQ(sent[0].Value, -2147483647);
    EXPECT_EQ(sent[1].Value, 1);
    EXPECT_EQ(sent[31].Value, static_cast<int32_t>(0x80000000u));
    for (size_t i = 2; i < 31; ++i)
        EXPECT_EQ(sent[i].Value, 0) << i;
    // Index counts from 0, so the last of 32 entries carries 31.
    EXPECT_EQ(sent[31].Index, 31);

    // A stored list of another length sends its own count.
    ASSERT_TRUE(mux->FileParams->SetValues(Slot(*mux, "Electrode"), {int32_t{5}, int32_t{6}, int32_t{7}}));
    sent = Sent(*mux, "Value");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].Value, 7);
}

TEST_F(TriggerMuxFamily, LoopWritesBothSets) {
    auto loop = Make(160, &Comm);
    // Two different numbers, so that a swap of the two settings between the kernel values would
    // show.
    SetAll(*loop, "goto Ne", int32_t{2});
    SetAll(*loop, "nt times", int32_t{7});
    Convert(*loop);
    for (const TKernelParameters* set : {loop->KernelParams.get(), loop->KernelParams2.get()}) {
        EXPECT_EQ(KValue(*set, "protocol_number"), 2);
        EXPECT_EQ(KValue(*set, "elec_number"), 7);
    }
    EXPECT_LT(loop->KernelParams2->IndexOf("tb"), 0);

    auto to = Make(151, &Comm);
    // 0 differs from the 1 this technique gives when nothing is set, which shows that the setting
    // itself comes through.
    SetAll(*to, "Trigger logic", int32_t{0});
    SetAll(*to, "Trigger Duration (s)", 0.25);
    Convert(*to);
    ExpectKernel(*to, {{"Trigger_Logic", 0, 0}, {"Trigger_Duration", 0, 0.25}});
}

} // namespace
} // namespace lu::techniques::test
