#include "platform/Seam.h"

#include <algorithm>

namespace lu::platform {

namespace {

// The lists alive. Made by the first list, so it outlives them all (statics go in reverse order of
// their construction's end).
struct TSeamListRegistry {
    std::mutex M;
    std::vector<TSeamList*> Lists;
};

TSeamListRegistry& Registry() {
    static TSeamListRegistry registry;
    return registry;
}

} // namespace

TSeamList::TSeamList(const char* subsystem) : SubsystemName(subsystem) {
    TSeamListRegistry& registry = Registry();
    std::lock_guard lock(registry.M);
    registry.Lists.push_back(this);
}

TSeamList::~TSeamList() {
    TSeamListRegistry& registry = Registry();
    std::lock_guard lock(registry.M);
    std::erase(registry.Lists, this);
}

std::vector<const TSeamBase*> TSeamList::Seams() const {
    std::lock_guard lock(M);
    return {List.begin(), List.end()};
}

void TSeamList::UnbindAll() {
    std::vector<TSeamBase*> seams;
    {
        std::lock_guard lock(M);
        seams = List;
    }
    for (auto it = seams.rbegin(); it != seams.rend(); ++it)
        (*it)->Unbind();
}

void TSeamList::Add(TSeamBase* seam) {
    std::lock_guard lock(M);
    List.push_back(seam);
}

std::vector<TSeamList*> SeamLists() {
    TSeamListRegistry& registry = Registry();
    std::lock_guard lock(registry.M);
    return registry.Lists;
}

} // namespace lu::platform
