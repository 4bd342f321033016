#include "foundation/RefElectrodes.h"
#include "foundation/SingleList.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace lu::foundation;

namespace {

TSingleList ListOf(std::initializer_list<float> values) {
    TSingleList l;
    for (float v : values)
        l.Add(v);
    return l;
}

} // namespace

TEST(SingleList, PositionsLookupsAndDeletion) {
    TSingleList l = ListOf({10.0f, 20.0f, 30.0f});
    float v = -1;
    EXPECT_TRUE(l.GetItem(2, v));
    EXPECT_EQ(v, 30.0f);
    for (int bad : {-1, 3}) {
        // Reset on each pass so that the 0 expected below must have been written by the failed
        // call.
        v = -1;
        EXPECT_FALSE(l.GetItem(bad, v));
        EXPECT_EQ(v, 0.0f);
        EXPECT_EQ(l.GetNode(bad), nullptr);
        EXPECT_FALSE(l.Delete(bad));
    }
    int32_t pos = -1;
    EXPECT_TRUE(l.IndexOf(20.0f, pos));
    EXPECT_EQ(pos, 1);
    // Floats near 20 lie about 0.0000019 apart, so this literal rounds to the next float above 20;
    // 20.0000009f would round to 20 itself and be found.
    EXPECT_FALSE(l.IndexOf(20.000001f, pos)); // exact comparison
    // A failed search sets the position to the count, here 3, and not to -1.
    EXPECT_EQ(pos, 3);
    l.AddUnique(20.0f);
    EXPECT_EQ(l.Count(), 3);
    l.AddUnique(40.0f);
    EXPECT_EQ(l.Count(), 4);

    EXPECT_TRUE(l.Delete(0)); // first
    // Positions shift after each deletion: without 10 the list is 20, 30, 40, so the last one is
    // now at 2.
    EXPECT_TRUE(l.Delete(2)); // last
    EXPECT_EQ(l.Items(), (std::vector<float>{20.0f, 30.0f}));
    EXPECT_TRUE(l.Delete(1));
    EXPECT_TRUE(l.Delete(0)); // the only one
    EXPECT_TRUE(l.Empty());
    EXPECT_EQ(l.GetNode(0), nullptr);
}

TEST(SingleList, SortOrdersAndUnknownOrder) {
    struct TCase {
        int Order;
        std::vector<float> Expected;
    };
    // Order 0 sorts upwards, 1 downwards, and the unknown order 2 leaves the values as they were
    // added.
    for (const TCase& c : {TCase{0, {1, 2, 3}}, TCase{1, {3, 2, 1}}, TCase{2, {3, 1, 2}}}) {
        TSingleList l = ListOf({3, 1, 2});
        SortSingleList(l, c.Order);
        EXPECT_EQ(l.Items(), c.Expected) << "order " << c.Order;
    }
    TSingleList one = ListOf({5});
    SortSingleList(one, 1);
    EXPECT_EQ(one.Items(), std::vector<float>{5});
    // Equal values must all survive the sort.
    TSingleList repeated = ListOf({2, 5, 2, 5, 1});
    SortSingleList(repeated, 1);
    EXPECT_EQ(repeated.Items(), (std::vector<float>{5, 5, 2, 2, 1}));
}

TEST(SingleList, CopyIsIndependentOfItsSource) {
    // Held by pointer so that the source can be destroyed while the copy is still in use.
    auto source = std::make_unique<TSingleList>(ListOf({1, 2}));
    TSingleList copy;
    CopySingleList(copy, *source);
    source->Clear();
    source->Add(9);
    EXPECT_EQ(copy.Items(), (std::vector<float>{1, 2}));
    source.reset(); // each list frees only its own values
    copy.Clear();
    EXPECT_TRUE(copy.Empty());
}

TEST(SafeLog10, UsesTheStoredDivisorAndGivesZeroWhereNoLogarithm) {
    EXPECT_NEAR(SafeLog10(1000), 3.0, 1e-12);
    // The divisor is ln 10 cut to 12 decimals, which puts the result about 6e-14 above 3. Exact
    // equality pins that divisor; std::log10 would fail here though it passes the line above.
    EXPECT_EQ(SafeLog10(1000), std::log(1000.0) / 2.302585092994);
    // NaN makes every ordered comparison false, so a guard written as x <= 0 alone would let it
    // through.
    for (double x : {0.0, -5.0, std::nan("")})
        EXPECT_EQ(SafeLog10(x), 0.0) << x;
}

namespace {

// Keeps every selection in order, not just the latest; clearing the items leaves the selections
// alone.
struct TRecordingChoice final : IRefElectrodeChoice {
    std::vector<std::string> Items;
    std::vector<int> Selected;
    void ClearItems() override { Items.clear(); }
    void AddItem(const std::string& name) override { Items.push_back(name); }
    void SelectIndex(int index) override { Selected.push_back(index); }
};

class RefElectrodesTest : public ::testing::Test {
protected:
    void SetUp() override { InitRefElectrodes(); }
    void TearDown() override { FinaliseRefElectrodes(); }
};

} // namespace

TEST_F(RefElectrodesTest, StartListAndShortNames) {
    ASSERT_EQ(RefElectrodeCount(), 8);
    EXPECT_EQ(GetRefElectrodeName(0), "(unspecified)");
    EXPECT_EQ(GetRefElectrodeShortName(0), "");
    EXPECT_EQ(GetRefElectrodeShortName(1), "Ag/AgCl / KCl (3.5M)");
    EXPECT_EQ(GetRefElectrodeShortName(4), "Hg/Hg2SO4");
    EXPECT_EQ(GetRefElectrodeShortName(7), "SSCE");
    EXPECT_EQ(GetRefElectrodeShortName(8), "");
    EXPECT_EQ(GetRefElectrodePotential(1), 0.205f);
    EXPECT_EQ(GetRefElectrodePotential(6), 0.2412f);
    EXPECT_EQ(GetRefElectrodePotential(-1), 0.0f);
    EXPECT_EQ(GetRefElectrodePotential(8), 0.0f);
}

TEST_F(RefElectrodesTest, FindTakesOlderNamesInAnyCase) {
    uint8_t index = 99;
    // The spelling "saturatured" is part of the name being looked up and must not be corrected.
    EXPECT_TRUE(FindRefElectrode("scE saturatured calomel electrode", index));
    EXPECT_EQ(index, 6);
    EXPECT_TRUE(FindRefElectrode("SSCE SODIUM SATURATURED CALOMEL ELECTRODE", index));
    EXPECT_EQ(index, 7);
    EXPECT_TRUE(FindRefElectrode("nhe normal hydrogen electrode", index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(FindRefElectrode("Pt wire", index));
    // Failure gives 0, which is also the index of "(unspecified)", so only the return value tells
    // the two apart.
    EXPECT_EQ(index, 0);
}

TEST_F(RefElectrodesTest, AddingGrowsTheListOnceAndTellsTheChoice) {
    TRecordingChoice choice;
    FillRefElectrodeCombo(choice);
    ASSERT_EQ(choice.Items.size(), 8u);
    EXPECT_EQ(choice.Selected, std::vector<int>{0});

    uint8_t index = 0;
    ASSERT_TRUE(AddRefElectrode("Pt pseudo-reference", 0.3f, index, &choice, true));
    EXPECT_EQ(index, 8);
    EXPECT_EQ(GetRefElectrodePotential(8), 0.3f);
    EXPECT_EQ(GetRefElectrodeShortName(8), "Pt pseudo-reference");
    EXPECT_EQ(choice.Items.back(), "Pt pseudo-reference");
    // The last argument was true, so the new entry is also selected.
    EXPECT_EQ(choice.Selected.back(), 8);

    // Present already (any case): the first potential stays and the index is the existing one.
    ASSERT_TRUE(AddRefElectrode("PT PSEUDO-REFERENCE", 0.9f, index, &choice, false));
    EXPECT_EQ(index, 8);
    EXPECT_EQ(GetRefElectrodePotential(8), 0.3f);
    EXPECT_EQ(choice.Items.size(), 9u);

    index = 42;
    EXPECT_FALSE(AddRefElectrode("", 1.0f, index));
    // An empty name leaves the caller's index alone, unlike a full list, which sets it to 0.
    EXPECT_EQ(index, 42);
    EXPECT_EQ(RefElectrodeCount(), 9);

    ASSERT_TRUE(AddRefElectrode(std::string(60, 'x'), 0.1f, index));
    // Names are cut to 50 characters. This entry takes index 9, so the loop below adds e10 to
    // e255.
    EXPECT_EQ(GetRefElectrodeName(index), std::string(50, 'x'));

    // Indexes are 8-bit: the list stops growing at 256 electrodes.
    for (int i = RefElectrodeCount(); i < 256; ++i)
        ASSERT_TRUE(AddRefElectrode("e" + std::to_string(i), 0, index));
    EXPECT_EQ(index, 255);
    EXPECT_FALSE(AddRefElectrode("one too many", 0, index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(RefElectrodeCount(), 256);
}
