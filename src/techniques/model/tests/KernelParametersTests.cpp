// The kernel parameter set: the parameter array, values and types, header, processes, channel masks.
#include <cstring>
#include <limits>

#include "TechModelFixture.h"
#include "techniques/model/KernelParameters.h"

namespace lu::techniques::test {
namespace {

using H = TParamsHeaderIdx;

// Adds nothing to its base; a class of its own gives these tests their own suite name.
class KernelParametersTest : public TechModelTest {};

// The length search stops at the size of the field, so a label that filled it without a
// terminating zero would not be read past its end.
std::string Label(const TVqcParam& p) {
    return std::string(p.Label, strnlen(p.Label, sizeof p.Label));
}

// A per-step parameter takes one array entry per step and a single parameter one entry in total:
// with 3 steps, A gives 3 and B gives 1, so 4. The entries follow the order of AddParam, then the
// step index.
TEST_F(KernelParametersTest, ArrayListsPerStepValuesThenSingles) {
    TKernelParameters set(0, nullptr);
    const int32_t a = set.AddParam("A", KSingle, true);
    const int32_t b = set.AddParam("B", KInteger, false);
    set.SetStepsNumber(3);
    set.SetValues(a, {1.0, 2.0, 3.0});
    set.SetValue(b, 7);
    TDynArrayofVqcParam params;
    ASSERT_TRUE(set.GetVqcParams(params, nullptr));
    ASSERT_EQ(params.size(), 4u);
    const char* names[] = {"A", "A", "A", "B"};
    const int32_t steps[] = {0, 1, 2, 0};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Label(params[k]), names[k]);
        EXPECT_EQ(params[k].Index, steps[k]);
    }
    // Value is an integer field, so a single travels as its bit pattern and not as a rounded
    // number: 1.0f is 0x3F800000. The integer 7 needs no such encoding, and Type tells the
    // receiver which of the two it is.
    EXPECT_EQ(static_cast<uint32_t>(params[0].Value), 0x3F800000u); // 1.0f
    EXPECT_EQ(params[0].Type, 2);
    EXPECT_EQ(params[3].Value, 7);
    EXPECT_EQ(params[3].Type, 0);

    // A reference equal to the set lists nothing; a changed value alone is listed.
    TKernelParameters ref(0, nullptr);
    // Assign takes over the parameters and their values. The later change of `set` does not reach
    // `ref`, otherwise the difference list below would stay empty.
    ref.Assign(set);
    ASSERT_TRUE(set.GetVqcParams(params, &ref));
    EXPECT_TRUE(params.empty());
    // Only step 1 of A goes from 2.0 to 5.0. The comparison works per step, so steps 0 and 2 of
    // the same parameter are left out of the list.
    set.SetValue(a, 1, 5.0);
    ASSERT_TRUE(set.GetVqcParams(params, &ref));
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].Index, 1);
}

TEST_F(KernelParametersTest, PlaceholderNamesAndEmptySets) {
    TKernelParameters empty(0, nullptr);
    // Starts with three stale entries, to show that the output array is emptied even when the call
    // returns false.
    TDynArrayofVqcParam params(3);
    EXPECT_FALSE(empty.GetVqcParams(params, nullptr));
    EXPECT_TRUE(params.empty());

    TKernelParameters placeholder(0, nullptr);
    // A parameter with this name is skipped in the array. The call still returns true, because the
    // set does hold a parameter; false is the answer for a set without any.
    placeholder.AddParam("xxxxx", KInteger, false);
    EXPECT_TRUE(placeholder.GetVqcParams(params, nullptr));
    EXPECT_TRUE(params.empty());
}

TEST_F(KernelParametersTest, LongNamesAreCutAndZeroFilled) {
    TKernelParameters set(0, nullptr);
    // 70 characters do not fit the 64-byte label, so 63 of them are kept and the last byte, index
    // 63, stays zero as the terminator.
    const std::string name(70, 'n');
    set.AddParam(name, KBoolean, false);
    set.SetValue(0, true);
    TDynArrayofVqcParam params;
    ASSERT_TRUE(set.GetVqcParams(params, nullptr));
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(std::string(params[0].Label, 63), name.substr(0, 63));
    for (size_t i = 63; i < 64; ++i)
        EXPECT_EQ(params[0].Label[i], 0);
    EXPECT_EQ(params[0].Value, 1);
}

// Numbers are converted on storing, according to the declared type: 2.6 rounds to the integer 3,
// any nonzero number such as 3.0 becomes the boolean 1, and 0.1 is stored as the bits of 0.1f.
// Reading a single back yields a double variant.
TEST_F(KernelParametersTest, ValuesFollowTheParameterType) {
    TKernelParameters set(0, nullptr);
    const int32_t i = set.AddParam("I", KInteger, false);
    const int32_t b = set.AddParam("B", KBoolean, false);
    const int32_t f = set.AddParam("F", KSingle, false);
    set.SetValue(i, 2.6);
    set.SetValue(b, 3.0);
    set.SetValue(f, 0.1);
    EXPECT_EQ(set.GetRawValue(i), 3u);
    EXPECT_EQ(set.GetRawValue(b), 1u);
    EXPECT_EQ(set.GetRawValue(f), vqc::SingleToRaw(0.1f));
    EXPECT_TRUE(std::holds_alternative<double>(set.GetValue(f)));
    EXPECT_EQ(set.GetNbSteps(), 1); // no per-step parameter
    // A bad index or step is refused and logged.
    EXPECT_THROW(set.SetValue(9, 1.0), std::exception);
    EXPECT_THROW(set.GetValue(i, 1), std::exception);
    EXPECT_THROW(set.SetValues(i, {1.0, 2.0}), std::exception);
    EXPECT_TRUE(LogHas("TKernelParameters.SetValue"));
}

// A value that does not fit the parameter's type is refused and the stored value stays: an integer
// beyond 32 bits, a single beyond the single range (or infinite, or not a number).
TEST_F(KernelParametersTest, ValuesBeyondTheTypeAreRefused) {
    TKernelParameters set(0, nullptr);
    const int32_t i = set.AddParam("I", KInteger, false);
    const int32_t f = set.AddParam("F", KSingle, false);
    set.SetValue(i, 7.0);
    set.SetValue(f, 0.5);
    const double largest = std::numeric_limits<float>::max();
    // The first value is about 2.6e43, finite as a double but far above the single range of about
    // 3.4e38. The other three are a negative overflow, infinity and NaN. The stored 0.5 must
    // survive every refusal.
    for (const double v : {3.0e38 * 86400, -1e39, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(set.SetValue(f, v), std::exception) << v;
        EXPECT_EQ(set.GetRawValue(f), vqc::SingleToRaw(0.5f)) << v;
    }
    // 3e9 exceeds 2147483647, the largest signed 32-bit integer, and must not wrap round; the 7
    // stored before stays.
    EXPECT_THROW(set.SetValue(i, 3e9), std::exception);
    EXPECT_EQ(set.GetRawValue(i), 7u);
    // The limits themselves are accepted, on the positive and the negative side. The raw value
    // read afterwards is that of the second write.
    set.SetValue(f, largest);
    set.SetValue(f, -largest);
    EXPECT_EQ(set.GetRawValue(f), vqc::SingleToRaw(-std::numeric_limits<float>::max()));
}

// With an empty bit list the header still adds six parameters, in this order. The fields left out
// keep a negative index, so code using a header has to test the sign before it addresses a
// parameter.
TEST_F(KernelParametersTest, HeaderWithoutBitsHoldsTheAlwaysPresentParameters) {
    TKernelParameters set(0, nullptr);
    H header;
    set.AddParamsHeader(header, {}, 0);
    std::vector<std::string> names;
    for (int32_t k = 0; k < set.GetCount(); ++k)
        names.push_back(set.Parameter(k).Name);
    EXPECT_EQ(names, (std::vector<std::string>{"tb", "ib", "ce", "xctr", "raux1", "raux2"}));
    for (size_t f = 0; f < H::kCount; ++f) {
        const bool present =
            f == H::tb || f == H::ib || f == H::ce || f == H::xctr || f == H::raux1 || f == H::raux2;
        EXPECT_EQ(header.Idx[f] >= 0, present) << f;
    }
    EXPECT_EQ(set.TbIndex(), header[H::tb]);

    // A second header takes the suffix and becomes the set's "tb".
    H second;
    // The last argument numbers the header: 1 gives the names the suffix "_2", which keeps them
    // apart from those of the first header. Bit 3 brings in Bandwidth, absent from a header
    // without bits.
    set.AddParamsHeader(second, {3}, 1);
    EXPECT_EQ(set.Parameter(second[H::Bandwidth]).Name, "Bandwidth_2");
    EXPECT_EQ(set.TbIndex(), second[H::tb]);
}

TEST_F(KernelParametersTest, ProcessListsAndStateBytes) {
    TKernelParameters set(0, nullptr);
    // Process 1 is left without a list on purpose. The count is then 1, although process 2 has
    // been given a variable.
    set.DefineBufVar({1, 2}, 0);
    set.DefineBufVar({5}, 2);
    EXPECT_EQ(set.GetNbProcess(), 1);
    // All three additions return true, yet the list ends as {2, 3}: 441 is not kept, 2 is already
    // present and is not repeated, 3 is appended, and 1 is deleted afterwards. The return value
    // therefore does not prove that a variable was added.
    EXPECT_TRUE(set.AddBufVar(441, 0));
    EXPECT_TRUE(set.AddBufVar(2, 0));
    EXPECT_TRUE(set.AddBufVar(3, 0));
    set.DeleteBufVar(1, 0);
    std::vector<int32_t> ids;
    set.GetBufVar(ids, 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 3}));
    // The value comes first and the byte index second. Index 9 is accepted and 10 is refused with
    // an exception.
    set.SetStateByte(2, 9);
    EXPECT_EQ(set.GetStateByte(9), 2);
    EXPECT_THROW(set.SetStateByte(1, 10), std::exception);
}

TEST_F(KernelParametersTest, ChannelMasksGoOnlyToDesignatedParameters) {
    TKernelParameters set(0, nullptr);
    const int32_t m = set.AddParam("master", KInteger, false);
    const int32_t a = set.AddParam("all", KInteger, false);
    // Without designated parameters the call succeeds and writes nothing, even though a parameter
    // is named "master". The link is made by the indexes given to DefineChannelParams and not by
    // name: the first mask, 2, then goes to m and the second, 7, to a.
    EXPECT_TRUE(set.SetChannels(2, 7));
    EXPECT_EQ(set.GetRawValue(m), 0u);
    set.DefineChannelParams(m, a);
    EXPECT_TRUE(set.SetChannels(2, 7));
    EXPECT_EQ(set.GetRawValue(m), 2u);
    EXPECT_EQ(set.GetRawValue(a), 7u);
}

} // namespace
} // namespace lu::techniques::test
