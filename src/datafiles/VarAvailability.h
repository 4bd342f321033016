#pragma once
// Which variables a data file can give: stored, stored under an equivalent id (the averaged current
// <I> for the current I, Estack for Ewe ...), computable from what it stores, or derived into its
// processed companion (charges of the cycling techniques). Also the header look-ups and additions,
// the test that a file holds the standard variables of its technique, the distinct frequencies of an
// impedance file, and the display titles and units of variables.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "foundation/SingleList.h"

namespace lu::datafiles {

using TVarEquivGroup = std::array<int16_t, 6>;

// Header look-ups: the 1-based position of the id (at most the count and 200 entries); -1 when absent.
bool FindVarInHeader(int id, const TFileVarRec& header, int& position);
bool HasVar(int id, const TFileVarRec& header);
// False for id 0, ids above 440 or a full header (position -1); an id already there gives its position;
// otherwise the id is stored last.
bool AddVarToHeaderPos(int id, TFileVarRec& header, int& position);
bool AddVarToHeader(int id, TFileVarRec& header);
// Appends the id to `target` unless `header` or `target` holds it.
bool AddVarIfAbsent(int id, const TFileVarRec& header, TFileVarRec& target);

// Equivalents. The first group holding the id; slotCount 6 (empty slots 0); false, slotCount 0, when none.
bool GetVarEquivGroup(int id, TVarEquivGroup& group, int& slotCount);
// The id itself when stored, else the first other member of its group that the file stores.
bool FindEquivVar(int id, const TFileVarRec& header, int& found);
bool AreEquivVars(int a, int b);
// Equivalent, or in groups of the same impedance quantity (Re(Z) with Re(Zce) ...).
bool AreCompatibleVars(int a, int b);
bool IsReZVar(int id);
bool AreBothReZVars(int a, int b);
int ImZVarOfReZ(int id); // 0 for other ids

// Computable ids: the id is one of the test's ids and the file allows it.
bool IsCalcVarOfTechnique(int id, int expCode);
bool IsCalcVarOfZTechnique(int id, int expCode, const TFileVarRec& header);
bool IsCalcVarFromZ(int id, const TFileVarRec& header);
bool IsCalcReImZVar(int id, const TFileVarRec& header);
bool IsCalcCurrentVar(int id, const TFileVarRec& header);
bool IsCalcFromEIVar(int id, const TFileVarRec& header);

// Stored, computable, a charge variable of a cycling technique, or control/V (19) / control/mA (20)
// while control/V/mA (5) and mode (1) are stored.
bool IsVarAvailable(int id, const TFileVarRec& header, const TDataFileRec& rec);
// Up to two passes (the second, for equivalents, only with `withEquivalents`); `found` is the id to read.
bool FindAvailableVar(int id, const TFileVarRec& header, const TDataFileRec& rec, int& found, bool withCharge,
                      bool withComputables, bool withEquivalents);
// Whether the files of a technique (experiment code) that record `recordedIds` give `id`: stored, an
// equivalent (`allowEquivalent`), computed from them (`computedAllowed`) or, for cycling techniques, a
// charge (`withCharge`); `found` is the id to read. Ids outside the catalogue are left out.
bool RecordedVarsProvide(int id, int16_t expCode, const std::vector<int32_t>& recordedIds,
                         bool allowEquivalent, bool computedAllowed, bool withCharge, int& found);
inline bool FindAvailableVarAnyKind(int id, const TFileVarRec& header, const TDataFileRec& rec, int& found) {
    return FindAvailableVar(id, header, rec, found, true, true, true);
}

// The variables a file offers for display: those it stores, those it allows to compute, and the
// charge variables a cycling technique's processed companion derives (none when its last build failed).
struct TOfferedVars {
    std::vector<int> Stored, Computed, Charges;
};
TOfferedVars GetOfferedVars(const TFileVarRec& header, const TDataFileRec& rec);

// Whether the file holds the standard variables of its technique (headers read from the file).
bool HasStandardVars(const TDataFileRec& rec);
// The distinct non-zero frequencies (id 32) in order of first occurrence, equal within 0.1 %.
void GetFileFrequencies(TFileVarRec& header, TDataFileRec& rec, foundation::TSingleList& list);

// Titles and units.
std::string GetVarTitle(int id);
std::string GetCustomVarTitle(int id, const TTextIDstrDynArray& customUnits);
std::string VarTitleName(const std::string& title);
std::string VarTitleUnit(const std::string& title);
std::string BuildVarTitle(int id, const TExtDevConfig* config, bool withSpecials,
                          const TTextIDstrDynArray* customUnits);
std::string GetVarUnit(int id, const TExtDevConfig* config, const TTextIDstrDynArray* customUnits);

} // namespace lu::datafiles
