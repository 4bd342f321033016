#pragma once
// Equivalent variables: the same quantity recorded under another id (the averaged current <I> for the
// current I, Estack for Ewe, ...). A graph that asks for a variable accepts, where the caller allows
// it, an equivalent that the file stores or can compute; the id found is the one the trace shows.
#include <array>
#include <cstdint>

#include "datafiles/DataModule.h"

namespace lu::graphs {

using TVarEquivGroup = std::array<int16_t, 6>;

// The first group of equivalent variables holding the id; slotCount 6 (empty slots hold 0). False,
// with an empty group and slotCount 0, when no group holds it.
bool GetVarEquivGroup(int id, TVarEquivGroup& group, int& slotCount);
// The id itself when the file stores it, else the first other member of its group that it stores.
bool FindEquivVar(int id, const datafiles::TFileVarRec& header, int& found);
// Whether the file can give the variable: stored, or computable from what it stores (with
// computables), or, with equivalents, an equivalent stored or computable. `found` is the id to read.
// Charge variables of cycling techniques are not offered by the data-file layer yet; the flag is
// accepted so that callers say what they allow.
bool FindAvailableVar(int id, const datafiles::TFileVarRec& header, const datafiles::TDataFileRec& rec,
                      int& found, bool withCharge, bool withComputables, bool withEquivalents);
// FindAvailableVar with every kind allowed (the graphs' usual question).
inline bool FindAvailableVarAnyKind(int id, const datafiles::TFileVarRec& header,
                                    const datafiles::TDataFileRec& rec, int& found) {
    return FindAvailableVar(id, header, rec, found, true, true, true);
}

} // namespace lu::graphs
