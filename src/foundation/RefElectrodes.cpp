/*
 * Keeps the reference electrodes in one file-level list and takes its mutex around each access.
 * Lookup and addition share one search that expects the lock to be held already, so testing for a
 * name and appending it happen as one step. Additions go to the end, so an index stays valid until
 * InitRefElectrodes or FinaliseRefElectrodes replaces or empties the list. List controls are
 * called after the lock is released, with copies of the names.
 */
#include "foundation/RefElectrodes.h"

#include "foundation/LuFormat.h"

#include <mutex>

namespace lu::foundation {
namespace {

struct TElectrode {
    std::string Name;
    float Potential = 0.0f;
};

// The reference electrodes, under their lock.
struct {
    std::mutex Lock;
    std::vector<TElectrode> Electrodes;
} gRef;

// The caller must hold gRef.Lock: std::mutex is not recursive, so locking again here would hang or
// worse.
bool FindLocked(const std::string& name, uint8_t& index) {
    std::string wanted = name;
    if (SameText(wanted, "SCE Saturatured Calomel Electrode"))
        wanted = "SCE Saturated Calomel Electrode";
    else if (SameText(wanted, "SSCE Sodium Saturatured Calomel Electrode"))
        wanted = "SSCE Sodium Saturated Calomel Electrode";
    for (size_t i = 0; i < gRef.Electrodes.size() && i < 256; ++i) {
        if (SameText(gRef.Electrodes[i].Name, wanted)) {
            index = static_cast<uint8_t>(i);
            return true;
        }
    }
    index = 0;
    return false;
}

} // namespace

void InitRefElectrodes() {
    std::lock_guard lock(gRef.Lock);
    // The order must match ERefElectrode, because GetRefElectrodeShortName picks its texts by
    // those index values.
    gRef.Electrodes = {
        {"(unspecified)", 0.0f},
        {"Ag/AgCl / KCl (3.5M)", 0.205f},
        {"Ag/AgCl / KCl (sat'd)", 0.197f},
        {"Ag/AgCl / NaCl (sat'd)", 0.194f},
        {"Hg/Hg2SO4 / K2SO4 (sat'd)", 0.65f},
        {"NHE Normal Hydrogen Electrode", 0.0f},
        {"SCE Saturated Calomel Electrode", 0.2412f},
        {"SSCE Sodium Saturated Calomel Electrode", 0.236f},
    };
}

void FinaliseRefElectrodes() {
    std::lock_guard lock(gRef.Lock);
    gRef.Electrodes.clear();
}

bool FindRefElectrode(const std::string& name, uint8_t& index) {
    std::lock_guard lock(gRef.Lock);
    return FindLocked(name, index);
}

bool AddRefElectrode(const std::string& name, float potential_V, uint8_t& index, IRefElectrodeChoice* choice,
                     bool select) {
    if (name.empty()) return false;
    // The cut comes before the search, so two long names that share their first 50 characters
    // count as one electrode.
    const std::string cut = name.substr(0, kRefElectrodeNameCapacity);
    bool added = false;
    {
        std::lock_guard lock(gRef.Lock);
        if (!FindLocked(cut, index)) {
            // The 256th electrode gets index 255, the last a uint8_t holds; at this point the
            // failed search has already set the index to 0.
            if (gRef.Electrodes.size() >= 256) return false;
            gRef.Electrodes.push_back({cut, potential_V});
            index = static_cast<uint8_t>(gRef.Electrodes.size() - 1);
            added = true;
        }
    }
    // The control is told outside the lock: its change handler may read the list.
    if (choice) {
        if (added) choice->AddItem(cut);
        if (select) choice->SelectIndex(index);
    }
    return true;
}

float GetRefElectrodePotential(int index) {
    std::lock_guard lock(gRef.Lock);
    if (index < 0 || static_cast<size_t>(index) >= gRef.Electrodes.size()) return 0.0f;
    return gRef.Electrodes[static_cast<size_t>(index)].Potential;
}

// The fixed texts depend on the index alone, so 5 gives "NHE" even when the list is empty. Indexes
// 1 to 3 and those from 8 up fall through to the full name.
std::string GetRefElectrodeShortName(int index) {
    switch (index) {
    case kRefUnspecified:
        return "";
    case kRefHgHg2SO4:
        return "Hg/Hg2SO4";
    case kRefNHE:
        return "NHE";
    case kRefSCE:
        return "SCE";
    case kRefSSCE:
        return "SSCE";
    default:
        return GetRefElectrodeName(index);
    }
}

std::string GetRefElectrodeName(int index) {
    std::lock_guard lock(gRef.Lock);
    if (index < 0 || static_cast<size_t>(index) >= gRef.Electrodes.size()) return "";
    return gRef.Electrodes[static_cast<size_t>(index)].Name;
}

int RefElectrodeCount() {
    std::lock_guard lock(gRef.Lock);
    return static_cast<int>(gRef.Electrodes.size());
}

void FillRefElectrodeCombo(IRefElectrodeChoice& choice) {
    std::vector<std::string> names;
    {
        std::lock_guard lock(gRef.Lock);
        for (const auto& e : gRef.Electrodes)
            names.push_back(e.Name);
    }
    choice.ClearItems();
    for (const auto& n : names)
        choice.AddItem(n);
    choice.SelectIndex(0);
}

} // namespace lu::foundation
