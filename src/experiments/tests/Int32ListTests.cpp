// The integer list.
#include <gtest/gtest.h>

#include "experiments/Int32List.h"

namespace lu::experiments::test {
namespace {

TEST(Int32List, DuplicatesAndBounds) {
    TInt32List unique(false), repeated(true);
    for (auto* list : {&unique, &repeated}) {
        list->Add(5);
        list->Add(7);
    }
    // Adding a value already held returns its existing index, 0 for the 5, and leaves the count at
    // 2.
    EXPECT_EQ(unique.Add(5), 0);
    EXPECT_EQ(unique.Count(), 2);
    EXPECT_EQ(repeated.Add(5), 2);
    EXPECT_EQ(repeated.Count(), 3);
    EXPECT_EQ(unique.GetItem(-1), -1);
    EXPECT_EQ(unique.GetItem(unique.Count()), -1);
    EXPECT_EQ(unique.IndexOf(9), -1);
    // The source holds 5, 7, 5; the target still refuses duplicates while assigning, so it ends
    // with two.
    unique.Assign(repeated);
    EXPECT_EQ(unique.Count(), 2);
}

} // namespace
} // namespace lu::experiments::test
