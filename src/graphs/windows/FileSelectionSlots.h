#pragma once
// The files of the file selection window and, per file, the variables chosen for the X, Y1 and Y2
// axes (X, Y and Z in the 3D view) and the frequencies. At most 32 files; used slots are always
// 1..Count() (a removal closes the gap). Slots are plain values: moving or copying a slot copies its
// records and lists, so no two slots (or the undo slot) ever share what one of them frees.
// Messages go through the message-box service; the caller's dialog caption names most of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/GlobalTables.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/windows/IntList.h"
#include "graphs/windows/TraceDisplayRules.h"

namespace lu::graphs {

inline constexpr int kMaxSelectionFiles = 32;

struct TFileSlot {
    foundation::TFileVarRec Vars;
    foundation::TDataFileRec File;
    std::string Path; // as chosen by the user
    TIntList XSel, Y1Sel, Y2Sel;
    std::vector<float> FreqSel; // Hz
    // The name shown to the user: the source of a converted file, else the file itself.
    std::string DisplayName() const;
};

class TFileSelectionSlots {
public:
    std::string Caption = "File Selection";
    bool SameUnits = true; // "Same selection for all files"
    bool Mode3D = false;
    int CurrentSlot = 0; // 1..Count(), 0 for none
    // Temporary files made for converted text files (kept for the graph after OK).
    std::vector<std::string> TempFiles;

    int Count() const { return static_cast<int>(Slots.size()); }
    bool IsUsed(int slot) const { return slot >= 1 && slot <= Count(); }
    // The file after the current one (forward) or before it, going round at both ends; 0 with no file.
    int NeighbourSlot(bool forward) const {
        if (Count() == 0) return 0;
        const int current = IsUsed(CurrentSlot) ? CurrentSlot : 1;
        return forward ? current % Count() + 1 : (current + Count() - 2) % Count() + 1;
    }
    TFileSlot& Slot(int slot) { return Slots.at(static_cast<size_t>(slot - 1)); }
    const TFileSlot& Slot(int slot) const { return Slots.at(static_cast<size_t>(slot - 1)); }

    // Empties every slot and the undo slot.
    void Clear();
    // Opens the chosen files after the listed ones. A file that cannot be opened is reported ("Cannot
    // load <path> file") and its slot serves the next one; files beyond 32 are reported once
    // ("Cannot load more then 32 files"). A file already listed is loaded again and clears SameUnits.
    // The last loaded file becomes current. Returns the number loaded.
    int LoadFiles(const std::vector<std::string>& paths);
    // The slot of a file given by its graph's trace (no file opened). False when 32 are listed.
    bool AddSlot(const TFileSlot& slot);

    // Removes slot p (1..Count()) into the undo slot; false for another number.
    bool Remove(int p);
    // Puts the last removed file back at its position; refused with 32 files listed.
    bool Undo();
    int UndoPosition() const { return UndoPos; }

    // Whether the slot's file can show the variable: stored, computable from what it stores, or an
    // equivalent variable stored or computable (`id`: the one the file gives).
    bool IsVarSelectable(int var, int slot) const;
    bool IsVarSelectable(int var, int slot, int& id) const;
    // Axis 0 X, 1 Y1, 2 Y2. X replaces the X choice and leaves the Y lists; a Y variable leaves X and
    // the other Y list (in 3D it replaces the axis's choice). False when the file cannot show it.
    bool SelectSlotVar(int var, int slot, int axis);
    // A file of which nothing is selected yet gets axes to show: its technique's default pair (time and
    // Ewe unless its representations say otherwise) when it stores them.
    void PreselectDefaultAxes(int slot);
    void DeselectSlotVar(int var, int slot, int axis);
    // Checking a row box: X applies to every file, Y to every file with SameUnits, else the current.
    void RowChecked(int var, int axis);

    // Selects a representation's axes: X and Y in the current file and, with `same`, in every file
    // that has them (the lists emptied first when `clearFirst`). False, with "Current file must have
    // <X> and <Y> units !" when `showError`, when the current file lacks one; true without showError.
    bool SelectVarPair(int x, int y, bool same, bool showError, bool withFreq, bool clearFirst);
    bool SelectVarTriple(int x, int y1, int y2, bool showError, bool clearFirst, bool same);
    // The axes of a representation (its stack-element lists pair by pair when it has them).
    bool ApplyRepresentationToSelection(const TGraphRepresentation& r, bool same);

    // The frequencies chosen for the current file chosen in every other file that has them too (the
    // current file's values; within one part per thousand), the others left out; each list then in
    // decreasing order.
    void SpreadFrequencySelection();

    // The stack elements chosen (1..30) for the current file and, with SameUnits, every other file: on
    // each axis, every element family the current file's choice of that axis holds (none: the elements'
    // real and imaginary impedance parts on X and Y1 for an impedance file, else their potentials on Y1)
    // gets the variables of the chosen elements that a file stores, and loses those of the others.
    void SelectStackElements(const std::vector<int>& elements);

    // The entries the graph is rebuilt from, with the refusals of the selection. False (with the
    // message shown) when the selection cannot be displayed; entries are then undefined.
    bool BuildSelectionEntries(TFileSelection& entries) const;

private:
    std::vector<TFileSlot> Slots;
    std::optional<TFileSlot> UndoSlot;
    bool ClearFrequencies = false;
    int UndoPos = -1;
};

// The variable rows of a file in the selection window. The stored variables come first, from the
// `start`-th on (1-based); with `hideState` the run of state variables that opens the file's list is
// passed over and the additional variables (ranges and absolute values) are left out. Control/V/mA
// shows as control/V and control/mA in a file that stores neither. The computable variables, then the
// charge variables, follow. At most `rows` ids.
struct TVariableRows {
    std::vector<int> Ids;
    int FirstChargeRow = 0; // 1-based, 0 without charge variable
};
TVariableRows FileVariableRows(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                               bool hideState, int start, int rows);
// The number of rows the file's variables take (the scroll bar reaches the last `rows` of them).
int FileVariableRowCount(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                         bool hideState);

// Whether selected ids fit a representation's axis: its variable `var` or, with a list, every id
// one of the list's leading non-zero entries. No ids fit only an axis without variable.
bool MatchAxisSelection(const TIntList& ids, int var, const TAxisVarList& list);
// The first representation (user ones first, "Selector..." left out) whose axes fit the slot's
// selection and whose 3D flag, equal-scale flag and processes are the given ones; "Custom" when none.
std::string MatchingRepresentationName(const TFileSlot& slot, bool mode3D, uint8_t equalScale,
                                       uint8_t xProcess, uint8_t y1Process, uint8_t y2Process);

// The frequencies a frequency representation offers for a data file: its distinct non-zero frequencies
// (variable 32) in file order, values within 0.1 % counted once (datafiles::GetFileFrequencies).
std::vector<float> OfferedFileFrequencies(const foundation::TFileVarRec& vars,
                                          const foundation::TDataFileRec& file);
// Every non-zero frequency (variable 32) a data file holds, each value once, in file order.
std::vector<float> FileFrequencies(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file);
// The frequencies of the first list that every other list holds too (equal values), each once.
std::vector<float> CommonFrequencies(const std::vector<std::vector<float>>& lists);

// The caption of the graph window of channel slot n (1..16), from the group numbers of the 16 slots
// (0 not grouped): "Channels 2, 3 and 5 - Graph" for a group, "Channel 4 - Graph" alone; empty for
// another n.
std::string ChannelCaptionText(int n, const std::vector<uint8_t>& groupNumbers);

} // namespace lu::graphs
