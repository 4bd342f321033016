/*
 * Finds which variable of a data file can serve for a requested one. FindAvailableVar prefers the
 * variable itself, stored or computable, then a stored equivalent and last a computable
 * equivalent. The equivalents come from the catalogue's groups, whose order decides between
 * several candidates.
 */
#include "graphs/model/VariableEquivalents.h"

#include <algorithm>

#include "datafiles/VarCatalogue.h"

namespace lu::graphs {

namespace {

// Only the presence matters, so the position found is dropped; ids of 0 or less are not looked up.
bool Stored(const datafiles::TFileVarRec& header, int id) {
    int position = 0;
    return id > 0 && datafiles::FindVarPosition(header, id, position);
}

} // namespace

bool GetVarEquivGroup(int id, TVarEquivGroup& group, int& slotCount) {
    // Both outputs are reset first, so a failed call leaves an empty group and 0 slots.
    group.fill(0);
    slotCount = 0;
    if (id <= 0) return false;
    for (const auto& g : datafiles::VAR_GROUP) {
        if (std::find(g.begin(), g.end(), static_cast<int16_t>(id)) == g.end()) continue;
        group = g;
        // The full size of the group, with any zero slots counted, so users of the group must skip
        // zeros themselves.
        slotCount = static_cast<int>(g.size());
        return true;
    }
    return false;
}

bool FindEquivVar(int id, const datafiles::TFileVarRec& header, int& found) {
    found = 0;
    if (Stored(header, id)) {
        found = id;
        return true;
    }
    TVarEquivGroup group;
    int slots = 0;
    if (!GetVarEquivGroup(id, group, slots)) return false;
    // The first stored member in group order wins; the id itself was ruled out above.
    for (int16_t member : group)
        if (member != 0 && member != id && Stored(header, member)) {
            found = member;
            return true;
        }
    return false;
}

bool FindAvailableVar(int id, const datafiles::TFileVarRec& header, const datafiles::TDataFileRec& rec,
                      int& found, bool /*withCharge*/, bool withComputables, bool withEquivalents) {
    found = 0;
    if (id <= 0) return false;
    // Built once per call and used by both passes. Without computables it stays empty, so
    // isComputable is false for every id.
    const std::vector<int> computable =
        withComputables ? datafiles::GetCalcVarIds(rec.ExpCode, header) : std::vector<int>{};
    auto isComputable = [&](int v) {
        return std::find(computable.begin(), computable.end(), v) != computable.end();
    };
    // Pass 1: the id itself.
    if (Stored(header, id) || isComputable(id)) {
        found = id;
        return true;
    }
    if (!withEquivalents) return false;
    // Pass 2: its equivalents, stored first, then computable (the mean current computed from the
    // charge stands for any current).
    if (FindEquivVar(id, header, found)) return true;
    TVarEquivGroup group;
    int slots = 0;
    if (!GetVarEquivGroup(id, group, slots)) return false;
    for (int16_t member : group)
        if (member != 0 && member != id && isComputable(member)) {
            found = member;
            return true;
        }
    return false;
}

} // namespace lu::graphs
