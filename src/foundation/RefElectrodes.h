#pragma once
// The program-wide list of reference electrodes: names (at most 50 characters, Windows-1252) and
// potentials in volts (32-bit). It starts with eight electrodes and grows with the electrodes met in
// data files and settings texts; nothing of it is saved. Any thread; the list has its own lock.
#include <cstdint>
#include <string>
#include <vector>

namespace lu::foundation {

inline constexpr size_t kRefElectrodeNameCapacity = 50;

// The eight electrodes of a new run, by index; electrodes met later follow them.
enum ERefElectrode : uint8_t {
    kRefUnspecified = 0,
    kRefAgAgClKCl35M = 1,
    kRefAgAgClKClSat = 2,
    kRefAgAgClNaClSat = 3,
    kRefHgHg2SO4 = 4,
    kRefNHE = 5,
    kRefSCE = 6,
    kRefSSCE = 7,
};

// A list control that shows the electrodes (the cell-characteristics combo box). SelectIndex runs
// the control's change handler, as a user's choice would.
class IRefElectrodeChoice {
public:
    virtual ~IRefElectrodeChoice() = default;
    virtual void ClearItems() = 0;
    virtual void AddItem(const std::string& name) = 0;
    virtual void SelectIndex(int index) = 0;
};

// Empties the list and puts back the eight electrodes of a new run. Re-runnable.
void InitRefElectrodes();
// Empties the list (end of the run).
void FinaliseRefElectrodes();

// Index of the first electrode of that name (any case; the older misspelt calomel names are taken
// for the current ones). Not found: false and index 0.
bool FindRefElectrode(const std::string& name, uint8_t& index);

// Adds an electrode met in a file unless one of that name exists (then its stored potential stays):
// the name is cut to 50 characters, appended unchanged, and given to `choice` when there is one.
// With `select` and a choice, the index is then selected there. False for an empty name (nothing
// changes and `index` is left as it was); false too when the list already holds 256 electrodes (an
// index must fit in 8 bits), then index is 0.
bool AddRefElectrode(const std::string& name, float potential_V, uint8_t& index,
                     IRefElectrodeChoice* choice = nullptr, bool select = false);

// 0 when the index is below 0 or past the end.
float GetRefElectrodePotential(int index);
// "" for 0, "Hg/Hg2SO4", "NHE", "SCE", "SSCE" for 4..7, else the name, "" past the end.
std::string GetRefElectrodeShortName(int index);
std::string GetRefElectrodeName(int index);
int RefElectrodeCount();
// Empties the control, adds every name in order and selects the first.
void FillRefElectrodeCombo(IRefElectrodeChoice& choice);

} // namespace lu::foundation
