/*
 * Puts one private seam list through its whole life: created, bound, unbound and destroyed.
 * SeamLists has to report the list while it lives and drop it afterwards, and SeamStates has to
 * show each binding as it is made and cleared.
 */
#include "platform/Seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace lu::platform;

namespace {

// The members hand *this to their constructors, which works because the TSeamList base is complete
// before the first member is built. Their order here is the order the test expects back.
struct TTestServices : TSeamList {
    TTestServices() : TSeamList("test") {}
    TSeam<int*> Pointer{*this, "test.Pointer", ESeam::Required};
    TSeam<std::function<int()>> Function{*this, "test.Function", ESeam::Optional};
    TSeam<std::function<void()>> Later{*this, "test.Later", ESeam::Pending};
};

bool Listed(const TSeamList* list) {
    const std::vector<TSeamList*> lists = SeamLists();
    return std::find(lists.begin(), lists.end(), list) != lists.end();
}

} // namespace

TEST(Seams, ListThemselvesInTheirOrderOfDeclarationAndAreUnboundTogether) {
    auto services = std::make_unique<TTestServices>();
    EXPECT_TRUE(Listed(services.get()));
    EXPECT_STREQ(services->Subsystem(), "test");
    std::vector<std::string> names;
    for (const TSeamState& s : SeamStates(services->Seams()))
        names.push_back(s.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"test.Pointer", "test.Function", "test.Later"}));
    EXPECT_FALSE(services->Later.Required()); // pending: not built yet, so not required

    int value = 4;
    services->Pointer.Bind(&value);
    services->Function.Bind([] { return 7; });
    services->Later.Bind([] {}); // a pending seam bound works as any other
    for (const TSeamState& s : SeamStates(services->Seams()))
        EXPECT_TRUE(s.Bound) << s.Name;
    EXPECT_EQ(services->Function.Get()(), 7);
    services->UnbindAll();
    for (const TSeamState& s : SeamStates(services->Seams()))
        EXPECT_FALSE(s.Bound) << s.Name;

    // Kept only as an address to look for: Listed compares pointers and never follows this one,
    // which dangles after the reset.
    const TSeamList* gone = services.get();
    services.reset();
    EXPECT_FALSE(Listed(gone));
}
