#include "graphs/windows/IntList.h"
#include "graphs/windows/ui/SelectionDialogs.h"

#include "datafiles/VarCatalogue.h"

#include <QCheckBox>
#include <QListWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/LuDurations.h"

#include <gtest/gtest.h>

using namespace lu::graphs;

TEST(IntList, ItemsByIndexAndValue) {
    TIntList l;
    for (int v : {7, 8, 7})
        l.Append(v);
    int32_t value = -1, index = -1;
    EXPECT_FALSE(l.GetItem(l.Count(), value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(l.GetItem(-1, value));
    EXPECT_TRUE(l.GetItem(2, value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(l.Remove(7)); // the first occurrence only
    EXPECT_EQ(l.Values(), (std::vector<int32_t>{8, 7}));
    EXPECT_TRUE(l.IndexOf(7, index));
    EXPECT_EQ(index, 1);
    l.AddUnique(8);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_FALSE(l.DeleteAt(2));
    EXPECT_TRUE(l.DeleteAt(1));
    EXPECT_TRUE(l.DeleteAt(0));
    EXPECT_EQ(l.Count(), 0);
    EXPECT_FALSE(l.Remove(8));
}

TEST(IntList, SlotsNeverShareTheirItems) {
    TIntList a, b;
    a.Append(1);
    a.Append(2);
    b.TakeOver(a);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(b.Values(), (std::vector<int32_t>{1, 2}));
    TIntList copy = b; // a copied slot keeps its own values
    b.Clear();
    EXPECT_EQ(copy.Count(), 2);
    a.Reset();
    EXPECT_EQ(copy.Count(), 2);
}

TEST(SelectionDialogs, StackElementsOfAFile) {
    lu::datafiles::TFileVarRec vars;
    vars.NbVar = 4;
    vars.VarIds = {4, 211, 212, 214}; // time, then elements 1, 2 and 4 of the first family
    TSelStackEltsWin dialog;
    TIntList x, y1, y2;
    y1.Append(213); // element 3: not in the file
    y2.Append(242); // element 2 of another family
    dialog.Fill(vars, x, y1, y2);
    ASSERT_EQ(dialog.clStackElts->count(), 3);
    EXPECT_EQ(dialog.clStackElts->item(0)->text(), "1");
    EXPECT_EQ(dialog.clStackElts->item(2)->text(), "4");
    EXPECT_EQ(dialog.CheckedElements(), (std::vector<int>{2}));
    dialog.cbAllElements->setChecked(true);
    dialog.cbAllElementsClick();
    EXPECT_EQ(dialog.CheckedElements(), (std::vector<int>{1, 2, 4}));
}

TEST(SelectionDialogs, FrequenciesCheckedWithinAPartPerThousand) {
    TSelFreqWin dialog;
    dialog.SetFrequencies({100000.0f, 1000.0f, 10.0f, 0.0f});
    ASSERT_EQ(dialog.cbFrequencies->count(), 4);
    dialog.CheckFrequencies({1000.9f, 55.0f}); // 0.09 % away from 1000; 55 is not listed
    lu::foundation::TSingleList checked;
    dialog.GetCheckedFrequencies(checked);
    EXPECT_EQ(checked.Items(), (std::vector<float>{1000.0f}));
    dialog.cbAllFreq->setChecked(true);
    dialog.cbAllFreqClick();
    dialog.GetCheckedFrequencies(checked);
    EXPECT_EQ(checked.Items(), (std::vector<float>{100000.0f, 1000.0f, 10.0f})); // above 0, each once
    EXPECT_EQ(dialog.windowTitle(), "Frequencies");
}

// Listing, checking and reading back many frequencies keep their rules: each value listed once (exactly),
// a chosen value checks the first item within a part per thousand of it (only itself when it is not
// positive), and the checked values above 0 come back once each, in list order.
TEST(SelectionDialogs, ManyFrequenciesKeepTheirRules) {
    uint32_t seed = 9;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {-3, 0, inf, -inf, 7, 7, 7.004f, 7.012f, std::nanf("")};
    for (int i = 0; i < 600; ++i)
        values.push_back((next() % 5 == 0 ? -1.0f : 1.0f) * static_cast<float>(1 + next() % 40) *
                         (1.0f + 0.0006f * static_cast<float>(next() % 6)));
    std::vector<float> chosen = {-3, 7.006f, inf, 0, std::nanf(""), 1e9f};
    for (int i = 0; i < 200; ++i)
        chosen.push_back(values[next() % values.size()] * (1.0f + 0.0004f * static_cast<float>(next() % 4)));

    std::vector<float> listed; // the rules, applied pair by pair
    for (float f : values)
        if (std::isnan(f) || std::find(listed.begin(), listed.end(), f) == listed.end()) listed.push_back(f);
    std::vector<bool> checked(listed.size(), false);
    for (float f : chosen)
        for (size_t i = 0; i < listed.size(); ++i)
            if (lu::foundation::SameSinglePerMil(listed[i], f)) {
                checked[i] = true;
                break;
            }
    std::vector<float> back;
    for (size_t i = 0; i < listed.size(); ++i)
        if (checked[i] && listed[i] > 0 && std::find(back.begin(), back.end(), listed[i]) == back.end())
            back.push_back(listed[i]);

    TSelFreqWin dialog;
    dialog.SetFrequencies(values);
    ASSERT_EQ(dialog.cbFrequencies->count(), static_cast<int>(listed.size()));
    dialog.CheckFrequencies(chosen);
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(dialog.cbFrequencies->item(static_cast<int>(i))->checkState() == Qt::Checked, checked[i])
            << i;
    lu::foundation::TSingleList got;
    dialog.GetCheckedFrequencies(got);
    EXPECT_EQ(got.Items(), back);
}
