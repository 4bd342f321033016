/*
 * Decides from a data file's header ids, and for some variables from its technique code, whether a
 * variable can be read, computed or derived, and under which id. The sources are tried from cheap
 * to costly: a header search, the computability tests, then the charge variables, for which the
 * file itself may be read. FindAvailableVar chains them and widens the search to the equivalence
 * groups of VAR_GROUP, whose order decides which equivalent is met first. Header positions count
 * from 1, array indexes from 0. Titles and units are built in layers, a later source replacing an
 * earlier one.
 */
#include "datafiles/VarAvailability.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "datafiles/DerivedVars.h"
#include "datafiles/FileAccess.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuDurations.h"
#include "foundation/LuUnits.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"

namespace lu::datafiles {

namespace expcode = catalogue::expcode;

namespace {

bool Has(const TFileVarRec& h, int id) {
    return HasVar(id, h);
}

bool OneOf(int id, std::initializer_list<int> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Returns the 0-based index of the group in VAR_GROUP, or -1. The search stops at the first hit,
// so an id listed in two groups would be seen in the earlier one alone. Empty slots hold 0 and are
// skipped.
int GroupIndex(int id) {
    if (id <= 0) return -1;
    for (size_t g = 0; g < VAR_GROUP.size(); ++g)
        for (int16_t m : VAR_GROUP[g])
            if (m != 0 && m == id) return static_cast<int>(g);
    return -1;
}

// The charge variables AddTechniqueChargeVars would add for this file.
TFileVarRec ChargeVarsOf(const TFileVarRec& header, const TDataFileRec& rec) {
    TFileVarRec added;
    if (!catalogue::IsCyclingTechnique(rec.ExpCode)) return added;
    // With no file name there is no file to ask, as in the record RecordedVarsProvide builds, and
    // the flag is taken as 0.
    const uint8_t battery = rec.FileName.empty() ? 0 : ReadCellCharFlag(rec.FileName);
    AddTechniqueChargeVars(header, rec.ExpCode, battery != 0, added, true);
    return added;
}

// One hit is enough. The first two tests depend on the technique code, the other four on the
// header alone.
bool IsCalcAny(int id, const TFileVarRec& h, int expCode) {
    return IsCalcVarOfTechnique(id, expCode) || IsCalcVarOfZTechnique(id, expCode, h) ||
           IsCalcVarFromZ(id, h) || IsCalcReImZVar(id, h) || IsCalcCurrentVar(id, h) ||
           IsCalcFromEIVar(id, h);
}

} // namespace

bool FindVarInHeader(int id, const TFileVarRec& header, int& position) {
    // Bounding the count keeps a header with an oversized NbVar from being read past its last
    // entry.
    const int n = std::min<int>(header.NbVar, kMaxFileVars);
    for (int k = 0; k < n; ++k)
        if (header.VarIds[static_cast<size_t>(k)] == id && id > 0) {
            position = k + 1;
            return true;
        }
    position = -1;
    return false;
}

bool HasVar(int id, const TFileVarRec& header) {
    int p = 0;
    return FindVarInHeader(id, header, p);
}

bool AddVarToHeaderPos(int id, TFileVarRec& header, int& position) {
    position = -1;
    if (id <= 0 || id > kMaxVarId) return false;
    // Looked up before the capacity test, so an id already held by a full header still succeeds
    // and gives its position.
    if (FindVarInHeader(id, header, position)) return true;
    if (header.NbVar >= kMaxFileVars) {
        position = -1;
        return false;
    }
    // NbVar is the 0-based index of the first free slot and, once raised, the 1-based position of
    // the new id: with 3 variables stored, the id goes to VarIds[3] and `position` becomes 4.
    header.VarIds[header.NbVar] = static_cast<uint16_t>(id);
    ++header.NbVar;
    position = header.NbVar;
    return true;
}

bool AddVarToHeader(int id, TFileVarRec& header) {
    int p = 0;
    return AddVarToHeaderPos(id, header, p);
}

// False has two meanings: one of the headers holds the id already, or AddVarToHeader refused it
// because it is out of range or `target` is full.
bool AddVarIfAbsent(int id, const TFileVarRec& header, TFileVarRec& target) {
    if (HasVar(id, header) || HasVar(id, target)) return false;
    return AddVarToHeader(id, target);
}

bool GetVarEquivGroup(int id, TVarEquivGroup& group, int& slotCount) {
    group.fill(0);
    slotCount = 0;
    const int g = GroupIndex(id);
    if (g < 0) return false;
    group = VAR_GROUP[static_cast<size_t>(g)];
    slotCount = static_cast<int>(group.size());
    return true;
}

// The order inside the group is the order of preference. For id 8, in the group {8, 11, 76, 104},
// a file that stores 76 and 11 but not 8 gives 11. `found` stays 0 on failure.
bool FindEquivVar(int id, const TFileVarRec& header, int& found) {
    found = 0;
    if (id > 0 && Has(header, id)) {
        found = id;
        return true;
    }
    TVarEquivGroup group;
    int slots = 0;
    if (!GetVarEquivGroup(id, group, slots)) return false;
    for (int16_t m : group)
        if (m != 0 && m != id && Has(header, m)) {
            found = m;
            return true;
        }
    return false;
}

// An id is equivalent to itself even when it belongs to no group or lies outside the catalogue.
bool AreEquivVars(int a, int b) {
    if (a == b) return true;
    // With b held to 1..439, the cast to int16_t below loses nothing and b cannot match the zeros
    // that fill the empty slots.
    if (a < 1 || a > 439 || b < 1 || b > 439) return false;
    const int g = GroupIndex(a);
    if (g < 0) return false;
    const auto& group = VAR_GROUP[static_cast<size_t>(g)];
    return std::find(group.begin(), group.end(), static_cast<int16_t>(b)) != group.end();
}

bool AreCompatibleVars(int a, int b) {
    if (AreEquivVars(a, b)) return true;
    const int ga = GroupIndex(a) + 1, gb = GroupIndex(b) + 1; // groups numbered from 1
    if (ga <= 0 || gb <= 0) return false;
    // The pairs are groups 5-6, 7-8, 9-10 and 11-12, so being neighbours is not enough. Ids 37
    // (group 5) and 100 (group 6) are compatible; 100 (group 6) and 38 (group 7) are not, because
    // the lower group is 6. Inserting or moving a group in VAR_GROUP shifts these numbers.
    const int lo = std::min(ga, gb), hi = std::max(ga, gb);
    return hi == lo + 1 && (lo == 5 || lo == 7 || lo == 9 || lo == 11);
}

bool IsReZVar(int id) {
    return OneOf(id, {kVarReZ_Ohm, kVarReZce_Ohm, kVarReZ21_Ohm, kVarReZ32_Ohm, kVarReZstack_Ohm,
                      kVarReZweCe_Ohm}) ||
           (id >= kVarStackReZ1_Ohm && id < kVarStackReZ1_Ohm + kStackEltVarCount);
}

bool AreBothReZVars(int a, int b) {
    return IsReZVar(a) && IsReZVar(b);
}

// Covers the same ids as IsReZVar, so each id accepted there has a partner here; an id added to
// one has to be added to the other.
int ImZVarOfReZ(int id) {
    switch (id) {
    case kVarReZ_Ohm:
        return kVarMinusImZ_Ohm;
    case kVarReZce_Ohm:
        return kVarMinusImZce_Ohm;
    case kVarReZ21_Ohm:
        return kVarMinusImZ21_Ohm;
    case kVarReZ32_Ohm:
        return kVarMinusImZ32_Ohm;
    case kVarReZstack_Ohm:
        return kVarMinusImZstack_Ohm;
    case kVarReZweCe_Ohm:
        return kVarMinusImZweCe_Ohm;
    default:
        // The stack elements keep their offset: kVarStackReZ1_Ohm + 4 gives kVarStackMinusImZ1_Ohm
        // + 4. This needs both runs of ids to list the elements in the same order.
        return (id >= kVarStackReZ1_Ohm && id < kVarStackReZ1_Ohm + kStackEltVarCount)
                   ? id + (kVarStackMinusImZ1_Ohm - kVarStackReZ1_Ohm)
                   : 0;
    }
}

// The header is not consulted: for these techniques the four ids count as computable whatever the
// file stores.
bool IsCalcVarOfTechnique(int id, int expCode) {
    return OneOf(id, {kVarIForward_mA, kVarIReverse_mA, kVarIDelta_uA, kVarEStep_V}) &&
           OneOf(expCode, {13, 15, 34, 47, 52, 53, 70, 71, 72, 73, 74, 75});
}

// The two columns required here are the ones SubstituteVarId names in place of the two computed
// ids.
bool IsCalcVarOfZTechnique(int id, int expCode, const TFileVarRec& h) {
    return OneOf(id, {kVarRp_Ohm, kVarSinAmpl_V}) &&
           (expCode == expcode::OldVASP || expCode == expcode::VASP) && Has(h, kVarReZ_Ohm) &&
           Has(h, kVarAbsEwe_V);
}

// The phase with either the modulus or the real part fixes the complex impedance, and so its
// inverse.
bool IsCalcVarFromZ(int id, const TFileVarRec& h) {
    return OneOf(id, {kVarReY_InvOhm, kVarImY_InvOhm, kVarAbsY_InvOhm, kVarPhaseY_deg}) &&
           Has(h, kVarPhaseZ_deg) && (Has(h, kVarAbsZ_Ohm) || Has(h, kVarReZ_Ohm));
}

// Both parts have to be absent. A file with |Z|, the phase and Re(Z) gets false for -Im(Z) as
// well.
bool IsCalcReImZVar(int id, const TFileVarRec& h) {
    return OneOf(id, {kVarReZ_Ohm, kVarMinusImZ_Ohm}) && Has(h, kVarAbsZ_Ohm) && Has(h, kVarPhaseZ_deg) &&
           !Has(h, kVarReZ_Ohm) && !Has(h, kVarMinusImZ_Ohm);
}

// The charge steps over time give a mean current, but a stored current of either kind rules the
// computation out.
bool IsCalcCurrentVar(int id, const TFileVarRec& h) {
    return id == kVarMeanI_mA && Has(h, kVarDq_mAh) && Has(h, kVarTime_s) && !Has(h, kVarMeanI_mA) &&
           !Has(h, kVarI_mA);
}

// Power needs one potential and one current; time with the charge steps counts as a current, as in
// IsCalcCurrentVar.
bool IsCalcFromEIVar(int id, const TFileVarRec& h) {
    return id == kVarP_W && (Has(h, kVarEwe_V) || Has(h, kVarMeanEwe_V)) &&
           (Has(h, kVarI_mA) || Has(h, kVarMeanI_mA) || (Has(h, kVarTime_s) && Has(h, kVarDq_mAh))) &&
           !Has(h, kVarP_W);
}

// Equivalents do not count here: a file storing another member of the id's group gets false unless
// the id itself can be had.
bool IsVarAvailable(int id, const TFileVarRec& header, const TDataFileRec& rec) {
    if (id <= 0) return false;
    if (Has(header, id) || IsCalcAny(id, header, rec.ExpCode)) return true;
    // Comes after the header tests because ChargeVarsOf may have to read the file.
    if (catalogue::IsCyclingTechnique(rec.ExpCode) && HasVar(id, ChargeVarsOf(header, rec))) return true;
    // This rule belongs to this test alone; FindAvailableVar does not apply it.
    return (id == kVarControl_V || id == kVarControl_mA) && Has(header, kVarControl_VmA) &&
           Has(header, kVarMode);
}

// The first pass tries the exact id against each permitted source before the second looks at
// equivalents, so a computed exact id wins over a stored equivalent. A file with |Z| and phase,
// without Re(Z) or -Im(Z) but with an equivalent of Re(Z), answers a request for Re(Z) with
// kVarReZ_Ohm itself. `found` is 0 whenever the result is false.
bool FindAvailableVar(int id, const TFileVarRec& header, const TDataFileRec& rec, int& found, bool withCharge,
                      bool withComputables, bool withEquivalents) {
    found = 0;
    if (id <= 0) return false;
    const bool cycling = withCharge && catalogue::IsCyclingTechnique(rec.ExpCode);
    for (int pass = 1; pass <= (withEquivalents ? 2 : 1); ++pass) {
        int candidate = 0;
        // By the second pass the id is known not to be stored, so FindEquivVar can give nothing
        // but another member of the group.
        if (pass == 1 ? Has(header, id) : FindEquivVar(id, header, candidate)) {
            found = pass == 1 ? id : candidate;
            return true;
        }
        if (withComputables) {
            if (IsCalcAny(id, header, rec.ExpCode)) {
                found = id;
                return true;
            }
            if (pass == 2) {
                TVarEquivGroup group;
                int slots = 0;
                // Asked for kVarI_mA in a file with time and charge steps but no current, the
                // first pass finds nothing to compute; here the group leads to kVarMeanI_mA, which
                // is computable.
                if (GetVarEquivGroup(id, group, slots))
                    for (int16_t m : group)
                        if (m != 0 && m != id && IsCalcAny(m, header, rec.ExpCode)) {
                            // The mean current computed from the charge stands for any current.
                            found = IsCalcCurrentVar(kVarMeanI_mA, header) && AreEquivVars(m, kVarMeanI_mA)
                                        ? kVarMeanI_mA
                                        : m;
                            return true;
                        }
            }
        }
        if (cycling) {
            // Worked out last in each pass, so a request met by the header or by a computation
            // does not touch the file.
            const TFileVarRec charges = ChargeVarsOf(header, rec);
            if (pass == 1 && HasVar(id, charges)) {
                found = id;
                return true;
            }
            if (pass == 2)
                for (int k = 0; k < charges.NbVar; ++k)
                    if (AreEquivVars(id, charges.VarIds[static_cast<size_t>(k)])) {
                        found = charges.VarIds[static_cast<size_t>(k)];
                        return true;
                    }
        }
    }
    return false;
}

TOfferedVars GetOfferedVars(const TFileVarRec& header, const TDataFileRec& rec) {
    TOfferedVars offered;
    for (int k = 0; k < std::min<int>(header.NbVar, kMaxFileVars); ++k)
        offered.Stored.push_back(header.VarIds[static_cast<size_t>(k)]);
    offered.Computed = GetCalcVarIds(rec.ExpCode, header);
    // Techniques that do not cycle need no test here, since ChargeVarsOf gives them an empty list.
    if (rec.ProcessedFailed == 0) {
        const TFileVarRec charges = ChargeVarsOf(header, rec);
        for (int k = 0; k < charges.NbVar; ++k)
            offered.Charges.push_back(charges.VarIds[static_cast<size_t>(k)]);
    }
    return offered;
}

bool HasStandardVars(const TDataFileRec& source) {
    TFileVarRec h;
    TDataFileRec rec;
    int handle = -1;
    int64_t dataSize = 0;
    const bool ok = OpenDataFileHeader(source.FileName, handle, h, dataSize, rec);
    // Closed before the result is examined, so the handle is released on the failure path too.
    CloseFileSafe(handle);
    if (!ok) return false;
    // The caller's technique code takes precedence; the one read from the file serves when the
    // caller gives 0.
    const int code = source.ExpCode != 0 ? source.ExpCode : rec.ExpCode;
    if (code != expcode::CM && Has(h, kVarAnalogIn1_V)) {
        TExtDevConfig cfg;
        // This accepts the file at once, without looking at the variable list of its technique. A
        // configuration that cannot be loaded leaves the decision to the lists below.
        if (LoadFileExtDevice(source.FileName, cfg) && cfg.Kind() == 4) return true;
    }
    // A stored Estack satisfies a request for Ewe. No other equivalent is accepted, so <I> does
    // not satisfy a list that asks for I.
    auto all = [&](std::initializer_list<int> ids) {
        for (int id : ids)
            if (!Has(h, id) && !(id == kVarEwe_V && Has(h, kVarEstack_V))) return false;
        return true;
    };
    auto any = [&](std::initializer_list<int> ids) {
        for (int id : ids)
            if (Has(h, id)) return true;
        return false;
    };
    if (code == expcode::OldGC) return all({kVarMode, kVarOxRed, kVarCounterInc});
    if (OneOf(code, {expcode::GCPL, expcode::GCPL3, expcode::GCPL4, expcode::GCPL5, expcode::SGCPL,
                     expcode::GCPL6}))
        return all({kVarMode, kVarOxRed, kVarCounterInc, kVarTime_s, kVarControl_VmA, kVarEwe_V, kVarDq_mAh});
    if (code == expcode::PCGA)
        return all({kVarMode, kVarOxRed, kVarCounterInc, kVarTime_s, kVarControl_V, kVarEwe_V, kVarDq_mAh});
    if (OneOf(code, {expcode::OldCV, expcode::SV, expcode::OldCVA}))
        return all({kVarMode, kVarOxRed, kVarCounterInc, kVarTime_s, kVarMeanI_mA});
    if (OneOf(code, {expcode::GCPL2, expcode::GCPL7}))
        return all({kVarMode, kVarOxRed, kVarCounterInc, kVarTime_s, kVarControl_mA, kVarEwe_V, kVarDq_mAh});
    if (code == expcode::SPFC) return all({kVarMeanI_mA});
    // 117 and 118 name no technique of the tables; the list keeps them as it found them.
    if (OneOf(code, {expcode::OldCA, expcode::OldCP, 117, 118}))
        return all({kVarMode, kVarOxRed, kVarNsChanges, kVarCounterInc, kVarHalfCycleDQ_mAh});
    if (code == expcode::CM)
        return all({kVarMode, kVarTime_s, kVarEwe_V, kVarCycleNumber}) && any({kVarI_mA, kVarMeanI_mA});
    if (code == expcode::MB)
        return all({kVarMode, kVarOxRed, kVarCounterInc, kVarTime_s, kVarI_mA, kVarQMinusQo_mAh});
    // Comes after the explicit lists, so a technique named above is judged by its own list even if
    // it also measures impedance.
    if (catalogue::IsImpedanceTechnique(code)) return all({kVarTime_s, kVarReZ_Ohm});
    return false;
}

namespace {

// Whether a frequency listed already is the same as `v` within one part per thousand. Only values between
// v / 1.001 and v x 1.001 can be (and, for a value that is not positive, only `v` itself), so the sorted
// set is searched around `v`: a file of many distinct frequencies is listed in n log n, not n x n.
bool KnownFrequency(const std::set<float>& kept, float v) {
    if (!(v > 0)) return kept.count(v) > 0;
    // The window is a little wider than the tolerance, so rounding its lower end to a single
    // cannot lose a borderline match; SameSinglePerMil makes the decision. For 1000 Hz the
    // candidates run from about 998.9 to 1001.1.
    const double lowest = static_cast<double>(v) / 1.0011, highest = static_cast<double>(v) * 1.0011;
    for (auto it = kept.lower_bound(static_cast<float>(lowest)); it != kept.end() && *it <= highest; ++it)
        if (foundation::SameSinglePerMil(*it, v)) return true;
    return false;
}

} // namespace

void GetFileFrequencies(TFileVarRec& header, TDataFileRec& rec, foundation::TSingleList& list) {
    list.Clear();
    // The set is sorted for the search, while `list` keeps the order of the file.
    std::set<float> kept;
    int position = 0;
    if (!FindVarInHeader(kVarFreq_Hz, header, position)) return;
    for (int32_t i = 0; i < header.NbPoints; ++i) {
        float v = 0;
        // False can mean an unset value or a failed read. A point inside the cached range has been
        // loaded, so its value is merely unset; outside that range the read failed.
        if (!GetPointSingle(i, position, header, rec, v)) {
            // A point whose frequency is not set is passed over; a file that cannot be read ends it.
            if (i >= rec.FirstCachedPoint && i <= rec.LastCachedPoint && rec.FirstCachedPoint >= 0) continue;
            break;
        }
        // A NaN has to be stopped here, because it compares false with everything and would break
        // the ordering of the set.
        if (v == 0 || std::isnan(v)) continue;
        // Each value is compared with the values kept, not with its predecessor. Of 1000, 1000.8
        // and 1001.6 Hz, the second is dropped as equal to the first, but the third is kept
        // because it lies 1.6 per thousand from 1000.
        if (!KnownFrequency(kept, v)) {
            kept.insert(v);
            list.Add(v);
        }
    }
}

std::string GetVarTitle(int id) {
    return (id >= 0 && id <= kMaxVarId) ? VarCatalogue().VAR_NAME[static_cast<size_t>(id)] : std::string();
}

// An empty result means that no custom title applies, whether the id is not a custom one or the
// array is too short, and the callers then keep the title they have.
std::string GetCustomVarTitle(int id, const TTextIDstrDynArray& customUnits) {
    if (id < kVarCustom01 || id > kVarCustom20) return {};
    const size_t k = static_cast<size_t>(id - kVarCustom01);
    return k < customUnits.size() ? customUnits[k] : std::string();
}

// A final parenthesis takes precedence over a slash. "control/V/mA" is cut at its first slash and
// gives "control"; "Load (kg)" gives "Load " with its space. A title that would be left without a
// name, such as "(V)", is returned whole.
std::string VarTitleName(const std::string& title) {
    size_t cut = std::string::npos;
    if (!title.empty() && title.back() == ')')
        cut = title.rfind('(');
    else
        cut = title.find('/');
    if (cut == std::string::npos || cut == 0) return title;
    return title.substr(0, cut);
}

std::string VarTitleUnit(const std::string& title) {
    if (!title.empty() && title.back() == ')') {
        const size_t open = title.rfind('(');
        // The length leaves out both parentheses: in "Load (kg)", 9 characters with the opening
        // one at index 5, 9 - 5 - 2 = 2 characters are taken, "kg".
        if (open != std::string::npos) return title.substr(open + 1, title.size() - open - 2);
    }
    const size_t slash = title.find('/');
    return slash == std::string::npos ? std::string() : title.substr(slash + 1);
}

namespace {

// Analog input n (1..3) of the configuration: its title when the input is in use.
std::string AnalogInputTitle(const TExtDevConfig& cfg, int n) {
    // Each entry of an analog input begins with its own in-use byte.
    if (!cfg.InputFlag(static_cast<size_t>(n))) return {};
    return cfg.InputTitle(static_cast<size_t>(n));
}

} // namespace

// Each source overrides the ones before it: catalogue, fixed texts, device configuration, custom
// titles. An empty text from the last two leaves the title as it was.
std::string BuildVarTitle(int id, const TExtDevConfig* config, bool withSpecials,
                          const TTextIDstrDynArray* customUnits) {
    std::string title = GetVarTitle(id);
    if (withSpecials) {
        // Indexed by the distance from kVarAnalogIn1Min_V, so the texts must follow the order of
        // the ids: distance 3 gives "An IN 2/V max".
        static const char* const kMinMax[] = {"An IN 1/V min", "An IN 1/V max", "An IN 2/V min",
                                              "An IN 2/V max", "An IN 3/V min", "An IN 3/V max"};
        if (id >= kVarAnalogIn1_V && id <= kVarAnalogIn3_V)
            title = "An IN " + std::to_string(id - kVarAnalogIn1_V + 1) + "/V";
        else if (id >= kVarAnalogIn1Min_V && id <= kVarAnalogIn3Max_V)
            title = kMinMax[id - kVarAnalogIn1Min_V];
        else if (id == kVarAnalogOut_V)
            title = "An OUT/V";
        else if (id == kVarEnergyCharge_Wh)
            title = "E charge/W.h";
        else if (id == kVarEnergyDischarge_Wh)
            title = "E discharge/W.h";
        else if (id == kVarCapacitanceCharge_uF)
            title = "C charge/" + foundation::CapacitanceUnitName(2);
        else if (id == kVarCapacitanceDischarge_uF)
            title = "C discharge/" + foundation::CapacitanceUnitName(2);
    }
    if (config) {
        if (id >= kVarAnalogIn1_V && id <= kVarAnalogIn3_V) {
            const std::string t = AnalogInputTitle(*config, id - kVarAnalogIn1_V + 1);
            if (!t.empty()) title = t;
        } else if (id == kVarAnalogOut_V && config->InputFlag(0)) {
            const std::string t = config->InputTitle(0);
            if (!t.empty()) {
                const std::string unit = VarTitleUnit(t);
                // An output titled "Speed/rpm" becomes "control/rpm". The cut at 23 characters
                // limits the result to 31 with the prefix.
                title = unit.empty() ? t : "control/" + unit.substr(0, 23);
            }
        }
    }
    if (customUnits) {
        const std::string custom = GetCustomVarTitle(id, *customUnits);
        if (!custom.empty()) title = custom;
    }
    return title;
}

// Follows the precedence of BuildVarTitle, so that title and unit come from the same source.
std::string GetVarUnit(int id, const TExtDevConfig* config, const TTextIDstrDynArray* customUnits) {
    std::string unit =
        (id >= 0 && id <= kMaxVarId) ? VarCatalogue().VAR_UNIT[static_cast<size_t>(id)] : std::string();
    if (config) {
        if (id >= kVarAnalogIn1_V && id <= kVarAnalogIn3_V) {
            const std::string t = AnalogInputTitle(*config, id - kVarAnalogIn1_V + 1);
            // A configured title without a unit empties the unit and does not fall back to the
            // catalogue: "Pressure" gives an empty text.
            if (!t.empty()) unit = VarTitleUnit(t);
        } else if (id == kVarAnalogOut_V && config->InputFlag(0) && !config->InputTitle(0).empty()) {
            unit = VarTitleUnit(config->InputTitle(0));
        }
    }
    if (customUnits) {
        const std::string custom = GetCustomVarTitle(id, *customUnits);
        if (!custom.empty()) unit = VarTitleUnit(custom);
    }
    return unit;
}

// Builds a header from the ids alone and asks FindAvailableVar. The record has no file name, so
// the charge test does not read a file. AddVarToHeader drops duplicates and ignores ids beyond the
// header's capacity.
bool RecordedVarsProvide(int id, int16_t expCode, const std::vector<int32_t>& recordedIds,
                         bool allowEquivalent, bool computedAllowed, bool withCharge, int& found) {
    found = 0;
    TFileVarRec header;
    for (const int32_t recorded : recordedIds)
        AddVarToHeader(recorded, header);
    TDataFileRec rec;
    rec.ExpCode = expCode;
    return FindAvailableVar(id, header, rec, found, withCharge, computedAllowed, allowEquivalent);
}

} // namespace lu::datafiles
