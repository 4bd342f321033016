/*
 * Keeps up to kMaxSelectionFiles data files as slots and the variables chosen in them for X, Y1
 * and Y2, then turns them into the flat list of traces to draw. LoadFiles fills the slots. Ticking
 * a row or applying a representation edits their lists through IsVarSelectable, which maps a
 * wanted variable to the id the file can give. BuildSelectionEntries comes last and writes one
 * entry per X, Y and frequency. Slot numbers start at 1, with 0 in CurrentSlot for no slot, and
 * SameUnits decides whether a choice reaches the other slots. The free functions list a file's
 * variables and frequencies, name the matching representation and build channel captions.
 */
#include "graphs/windows/FileSelectionSlots.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <set>
#include <array>
#include <cmath>
#include <functional>

#include "catalogue/TechniqueTables.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuDurations.h"
#include "foundation/LuMessages.h"
#include "foundation/SingleList.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/Trace.h"
#include "graphs/model/VariableEquivalents.h"
#include "graphs/windows/TracePoints.h"
#include "platform/MessageBoxService.h"

namespace lu::graphs {

namespace {

// The variable id that tells whether a file holds frequencies, and the one read from its points to
// list them.
constexpr int kFrequencyVar = 32;
// Caption of the boxes raised while entries are built; the messages on loading, undo and axis
// choice use the member Caption instead.
const char* const kProductCaption = "Ondrix";

void Warn(const std::string& text, const std::string& caption) {
    foundation::MyMessageBox(text, caption, platform::MB_OK | platform::MB_ICONWARNING);
}

// An OK / Cancel warning: true to go on.
bool WarnGoOn(const std::string& text) {
    // Every answer other than Cancel counts as consent, so callers need to handle only a false
    // result, which they take as an order to stop.
    return foundation::MyMessageBox(text, kProductCaption,
                                    platform::MB_OKCANCEL | platform::MB_ICONWARNING) != platform::IDCANCEL;
}

// Axis 0 is X, 1 is Y1 and any other number falls to Y2, so the callers check or bound the axis
// first. The reference points into the slot itself: adding or removing through it changes the
// selection at once.
TIntList& AxisList(TFileSlot& s, int axis) {
    return axis == 0 ? s.XSel : axis == 1 ? s.Y1Sel : s.Y2Sel;
}

// An id outside the name table gives an empty string instead of an index past its end.
std::string Title(int id) {
    return id >= 0 && id <= datafiles::kMaxVarId ? datafiles::VarCatalogue().VAR_NAME[static_cast<size_t>(id)]
                                                 : std::string();
}

} // namespace

// Taken from the file record, not from Path; LoadFiles compares these names to see whether a file
// is already listed.
std::string TFileSlot::DisplayName() const {
    return datafiles::GetFileOrigName(File);
}

// The removed slot kept for Undo goes too, so nothing from the old list can come back into the new
// one.
void TFileSelectionSlots::Clear() {
    Slots.clear();
    UndoSlot.reset();
    UndoPos = -1;
    CurrentSlot = 0;
}

// Files are appended behind the slots already there, and a file that cannot be opened is reported
// and takes up no place. If at least one was added, the last one becomes current; otherwise
// CurrentSlot stays as it was. The result counts only the files really added.
int TFileSelectionSlots::LoadFiles(const std::vector<std::string>& paths) {
    const int before = Count();
    // The names are noted before loading starts, so a new file is compared with the earlier slots
    // and not with the others of the same call.
    std::vector<std::string> listed;
    for (const TFileSlot& s : Slots)
        listed.push_back(s.DisplayName());
    size_t j = 0;
    int loaded = 0;
    for (; j < paths.size() && Count() < kMaxSelectionFiles; ++j) {
        TFileSlot slot;
        datafiles::ClearFileRecord(slot.Vars, slot.File);
        if (!datafiles::OpenDataFile(paths[j], slot.Vars, slot.File, 0)) {
            Warn("Cannot load " + platform::ReadableName(paths[j]) + " file", Caption);
            continue;
        }
        if (const std::string cut = datafiles::CutFileWarning(paths[j]); !cut.empty()) Warn(cut, Caption);
        slot.File.Cache.clear(); // the graph reads the file again; the slot keeps no buffer
        // Goes with the emptied buffer: with both ends at -1 the record claims no cached points
        // that the buffer no longer holds.
        slot.File.FirstCachedPoint = slot.File.LastCachedPoint = -1;
        slot.Path = paths[j];
        // The same name twice in the list switches SameUnits off, so that different Y variables
        // can be ticked for each of the two slots.
        if (std::find(listed.begin(), listed.end(), slot.DisplayName()) != listed.end()) SameUnits = false;
        // Must come before the slot is moved into the list, since the move may leave its strings
        // empty.
        if (!slot.File.UserFileName.empty()) TempFiles.push_back(slot.File.FileName);
        Slots.push_back(std::move(slot));
        ++loaded;
    }
    // The loop leaves paths unread only when the list is full. If the last path just fills the
    // last place, j equals paths.size() and no warning appears.
    if (j < paths.size())
        Warn("Cannot load more then " + std::to_string(kMaxSelectionFiles) + " files", Caption);
    if (Count() > before) CurrentSlot = Count();
    return loaded;
}

// Adds a copy at the end without a message; a full list gives false and stays unchanged.
// CurrentSlot is left to the caller.
bool TFileSelectionSlots::AddSlot(const TFileSlot& slot) {
    if (Count() >= kMaxSelectionFiles) return false;
    Slots.push_back(slot);
    return true;
}

// Only one removal can be undone: the slot moved out here replaces the one kept before, and its
// position is stored for Undo.
bool TFileSelectionSlots::Remove(int p) {
    if (!IsUsed(p)) return false;
    UndoSlot = std::move(Slots[static_cast<size_t>(p - 1)]);
    Slots.erase(Slots.begin() + (p - 1));
    UndoPos = p;
    // The file that moves up into the gap becomes current, or the new last one. Removing 1 of 3
    // leaves slot 1 current, removing 3 of 3 gives min(3, 2) = 2, and an emptied list gives 0.
    CurrentSlot = Count() == 0 ? 0 : std::min(p, Count());
    return true;
}

// Puts the kept slot back at its old position and makes it current. When the list has been filled
// up meanwhile, it warns and goes on holding the slot, so Undo can succeed later once a place is
// free.
bool TFileSelectionSlots::Undo() {
    if (UndoPos <= 0 || !UndoSlot) return false;
    if (Count() >= kMaxSelectionFiles) {
        Warn("Can not load more than " + std::to_string(kMaxSelectionFiles) + " files ", Caption);
        return false;
    }
    // Never beyond one past the end, where insert would be invalid. A slot removed from position 3
    // of 3 finds two left and goes back to min(3, 3) = 3.
    const int at = std::min(UndoPos, Count() + 1);
    Slots.insert(Slots.begin() + (at - 1), std::move(*UndoSlot));
    UndoSlot.reset();
    UndoPos = -1;
    // Position and slot were reset just above, so a second Undo without a new removal does
    // nothing.
    CurrentSlot = at;
    return true;
}

bool TFileSelectionSlots::IsVarSelectable(int var, int slot) const {
    int id = 0;
    return IsVarSelectable(var, slot, id);
}

// Besides the answer, gives in id the variable to put into the lists: the file may offer another
// id that stands for the one asked. An unused slot or a variable of 0 or below gives false with id
// 0.
bool TFileSelectionSlots::IsVarSelectable(int var, int slot, int& id) const {
    id = 0;
    if (!IsUsed(slot) || var <= 0) return false;
    const TFileSlot& s = Slot(slot);
    if (FindAvailableVarAnyKind(var, s.Vars, s.File, id)) return true;
    // The rows a file storing control/V/mA shows in its place: control/V always, control/mA with the
    // mode beside it.
    int position = 0;
    const bool split = var == datafiles::kVarControl_V ||
                       (var == datafiles::kVarControl_mA &&
                        datafiles::FindVarPosition(s.Vars, datafiles::kVarControl_VmA, position) &&
                        datafiles::FindVarPosition(s.Vars, datafiles::kVarMode, position));
    // Written again, so that nothing the failed search may have left in id reaches the caller.
    id = split ? var : 0;
    return split;
}

namespace {

// Shown only when the user does not hide them: the current range and the absolute values.
bool IsAdditionalVar(int id) {
    using namespace datafiles;
    // This one list serves the automatic choice of columns, the rows shown and their count. A
    // change here moves all three together, which keeps the count in step with the rows.
    switch (id) {
    case kVarIRange:
    case kVarAbsEwe_V:
    case kVarAbsI_A:
    case kVarAbsEce_V:
    case kVarAbsIce_A:
    case kVarAbsE21_V:
    case kVarAbsE32_V:
    case kVarNs:
        return true;
    default:
        return false;
    }
}

} // namespace

// Gives a fresh slot an X and a Y1 variable. A selection on any of the three axes is left
// untouched, so calling this again does not overwrite the user's choice.
void TFileSelectionSlots::PreselectDefaultAxes(int slot) {
    if (!IsUsed(slot)) return;
    const TFileSlot& s = Slot(slot);
    if (s.XSel.Count() > 0 || s.Y1Sel.Count() > 0 || s.Y2Sel.Count() > 0) return;
    uint16_t x = 0, y = 0;
    TechRepresentations().GetDefaultAxes(s.File.ExpCode, x, y);
    // Equal axes cannot be used either: ticking the same variable on Y1 would take it off X again
    // in SelectSlotVar, leaving X empty.
    if (!IsVarSelectable(x, slot) || !IsVarSelectable(y, slot) || x == y) {
        // A file that does not store its technique's axes (an imported text file): its first two columns,
        // the first on X and the second on Y1, as the columns of the text gave them.
        std::vector<int> columns;
        for (int i = 0; i < s.Vars.NbVar && columns.size() < 2; ++i) {
            const int id = s.Vars.VarIds[static_cast<size_t>(i)];
            // control/V/mA is shown as control/V and control/mA rows where it is split: never ticked alone.
            if (!datafiles::IsFlagVar(id) && !IsAdditionalVar(id) && id != datafiles::kVarControl_VmA &&
                IsVarSelectable(id, slot))
                columns.push_back(id);
        }
        // With fewer than two usable columns nothing is ticked, rather than an X without a Y.
        if (columns.size() < 2) return;
        x = static_cast<uint16_t>(columns[0]);
        y = static_cast<uint16_t>(columns[1]);
    }
    // Ticked through SelectSlotVar, so the lists receive the ids the file really gives, not
    // necessarily those asked for.
    SelectSlotVar(x, slot, 0);
    SelectSlotVar(y, slot, 1);
}

// Ticks a variable for one axis and takes it off the other two, so that it stands on one axis at
// most. The lists hold the id found by IsVarSelectable, not the one asked for. A wrong axis or a
// variable the file cannot give returns false before anything is changed.
bool TFileSelectionSlots::SelectSlotVar(int asked, int slot, int axis) {
    int var = 0;
    if (axis < 0 || axis > 2 || !IsVarSelectable(asked, slot, var)) return false;
    TFileSlot& s = Slot(slot);
    if (axis == 0) {
        // Real impedance parts stay together on X (several Nyquist pairs); any other X stands alone.
        if (datafiles::IsReZVar(var)) {
            // Walks over a copy, because Remove changes the list during the loop.
            for (int32_t x : std::vector<int32_t>(s.XSel.Values()))
                if (!datafiles::IsReZVar(x)) s.XSel.Remove(x);
            s.XSel.AddUnique(var);
        } else {
            s.XSel.Clear();
            s.XSel.Append(var);
        }
        s.Y1Sel.Remove(var);
        s.Y2Sel.Remove(var);
        return true;
    }
    s.XSel.Remove(var);
    TIntList& list = AxisList(s, axis);
    // In 3D mode each Y list holds one variable, so the new one replaces the old; in 2D it joins
    // those already there.
    if (Mode3D) list.Clear();
    list.AddUnique(var);
    // The other Y axis: 2 when ticking on Y1, 1 when ticking on Y2.
    AxisList(s, axis == 1 ? 2 : 1).Remove(var);
    return true;
}

// Resolves the asked variable in the same way as SelectSlotVar, so unticking a row also removes an
// equivalent that was stored in its place.
void TFileSelectionSlots::DeselectSlotVar(int asked, int slot, int axis) {
    int var = 0;
    if (axis < 0 || axis > 2 || !IsVarSelectable(asked, slot, var)) return;
    AxisList(Slot(slot), axis).Remove(var);
}

// A tick on X goes to every slot even with SameUnits off; a tick on Y1 or Y2 goes to the others
// only with it on. Slots whose file cannot give the variable keep their selection, as
// SelectSlotVar refuses them.
void TFileSelectionSlots::RowChecked(int var, int axis) {
    if (!IsUsed(CurrentSlot)) return;
    if (SameUnits || axis == 0) {
        for (int s = 1; s <= Count(); ++s)
            SelectSlotVar(var, s, axis);
    } else {
        SelectSlotVar(var, CurrentSlot, axis);
    }
}

// Puts X, Y1 and, unless y2 is 0, Y2 into the current slot, and into the others too when same is
// set. The current file decides: if it lacks one of them, nothing changes, and the result is false
// with a message or, without showError, true. That quiet true lets a caller go on to its next set
// of variables.
bool TFileSelectionSlots::SelectVarTriple(int x, int y1, int y2, bool showError, bool clearFirst, bool same) {
    if (Count() == 0) return false;
    // CurrentSlot can be 0 although slots exist, for instance after AddSlot into an empty list,
    // and it must name a real slot from here on.
    CurrentSlot = std::clamp(CurrentSlot, 1, Count());
    // The ids a slot's file gives for the axes (an equivalent may stand for a variable).
    int fx = 0, fy1 = 0, fy2 = 0;
    // Fills fx, fy1 and fy2 anew at each call, so it has to run for a slot right before its ids
    // are added. The ids of one file need not suit the next.
    auto has = [&](int slot) {
        fy2 = 0;
        return IsVarSelectable(x, slot, fx) && IsVarSelectable(y1, slot, fy1) &&
               (y2 == 0 || IsVarSelectable(y2, slot, fy2));
    };
    if (!has(CurrentSlot)) {
        if (!showError) return true;
        const std::string text =
            y2 == 0
                ? "Current file must have " + Title(x) + " and " + Title(y1) + " units !"
                : "Current file must have " + Title(x) + ", " + Title(y1) + " and " + Title(y2) + " units !";
        Warn(text, Caption);
        return false;
    }
    // Set only after the current file has passed, so a refused request leaves the mode as it was.
    SameUnits = same;
    for (int slot = 1; slot <= Count(); ++slot) {
        if (!same && slot != CurrentSlot) continue;
        TFileSlot& s = Slot(slot);
        // Clearing comes before the test of the file: a slot that lacks the variables ends with
        // empty lists instead of keeping an older choice that differs from the rest.
        if (clearFirst) {
            s.XSel.Clear();
            s.Y1Sel.Clear();
            s.Y2Sel.Clear();
            if (y2 != 0 || ClearFrequencies) s.FreqSel.clear();
        }
        if (!has(slot)) continue;
        // Added directly, without the exclusions of SelectSlotVar, so that repeated calls with
        // clearFirst off can collect several variables per axis.
        s.XSel.AddUnique(fx);
        s.Y1Sel.AddUnique(fy1);
        if (y2 != 0) s.Y2Sel.AddUnique(fy2);
    }
    return true;
}

bool TFileSelectionSlots::SelectVarPair(int x, int y, bool same, bool showError, bool withFreq,
                                        bool clearFirst) {
    // Handed to SelectVarTriple through a member and reset right after, so a later direct call
    // does not clear frequencies by accident. It has an effect only together with clearFirst.
    ClearFrequencies = withFreq;
    const bool ok = SelectVarTriple(x, y, 0, showError, clearFirst, same);
    ClearFrequencies = false;
    return ok;
}

// A representation holds either lists of variables or single ones. The lists are read in step: X
// 5, 7, 0 with Y1 6, 8, 0 selects (5, 6), then (7, 8), and stops at the zero. Sets the current
// file lacks are passed over without a message, while a missing single set is reported and gives
// false.
bool TFileSelectionSlots::ApplyRepresentationToSelection(const TGraphRepresentation& r, bool same) {
    if (r.XVarList[0] != 0 && r.Y1VarList[0] != 0) {
        const bool triples = r.Y2VarList[0] != 0;
        for (size_t k = 0; k < r.XVarList.size(); ++k) {
            if (r.XVarList[k] == 0 || r.Y1VarList[k] == 0 || (triples && r.Y2VarList[k] == 0)) break;
            // Only the first step clears the old selection; the later ones must add to it, or just
            // the last set would remain.
            const bool ok =
                triples ? SelectVarTriple(r.XVarList[k], r.Y1VarList[k], r.Y2VarList[k], false, k == 0, same)
                        : SelectVarPair(r.XVarList[k], r.Y1VarList[k], same, false, true, k == 0);
            if (!ok) return false;
        }
        return true;
    }
    if (r.Y2Var != 0) return SelectVarTriple(r.XVar, r.Y1Var, r.Y2Var, true, true, same);
    return SelectVarPair(r.XVar, r.Y1Var, same, true, true, true);
}

namespace {

// Whether a frequency of the sorted set is the same as `f` within one part per thousand (only `f` itself
// when it is not positive): only those between f / 1.001 and f x 1.001 can be.
bool HeldWithinPerMil(const std::set<float>& sorted, float f) {
    // Not-a-number has to leave before the set is searched: it compares neither below nor above
    // any value, so the set would take it for equal to whatever it meets.
    if (std::isnan(f)) return false;
    if (!(f > 0)) return sorted.count(f) > 0;
    // The window is a little wider than one part per thousand, so that rounding cannot shut out a
    // value at the border; SameSinglePerMil then decides. For 1000 Hz the values from about 998.9
    // to 1001.1 are tested.
    const double highest = static_cast<double>(f) * 1.0011;
    for (auto it = sorted.lower_bound(static_cast<float>(static_cast<double>(f) / 1.0011));
         it != sorted.end() && *it <= highest; ++it)
        if (foundation::SameSinglePerMil(*it, f)) return true;
    return false;
}

} // namespace

// Carries the ticked and unticked frequencies of the current slot over to the other files that
// hold frequencies. Only those the current file offers and the other file has too are touched;
// what is chosen there among its remaining frequencies stays.
void TFileSelectionSlots::SpreadFrequencySelection() {
    if (!IsUsed(CurrentSlot) || !datafiles::HasVar(kFrequencyVar, Slot(CurrentSlot).Vars)) return;
    // The reader gets copies of the two records, as the slot is constant here.
    auto frequenciesOf = [](const TFileSlot& s) {
        foundation::TFileVarRec vars = s.Vars;
        foundation::TDataFileRec file = s.File;
        foundation::TSingleList list;
        datafiles::GetFileFrequencies(vars, file, list);
        return list.Items();
    };
    const TFileSlot& current = Slot(CurrentSlot);
    const std::vector<float> own = frequenciesOf(current);
    // Without frequencies of its own the current file has nothing to pass on, and the other
    // selections stay as they are.
    if (own.empty()) return;
    std::set<float> chosenHere;
    for (float f : current.FreqSel)
        if (!std::isnan(f)) chosenHere.insert(f);
    for (int k = 1; k <= Count(); ++k) {
        TFileSlot& s = Slot(k);
        if (k == CurrentSlot || !datafiles::HasVar(kFrequencyVar, s.Vars)) continue;
        // Sorted, so that each frequency is looked for among the few around it, not among all.
        const std::vector<float> theirList = frequenciesOf(s);
        const std::set<float> theirs(theirList.begin(), theirList.end());
        // Sorted from the highest down, the order in which FreqSel is written back. A multiset, so
        // values held twice are not merged.
        std::multiset<float, std::greater<float>> selected;
        std::vector<float> unordered; // not-a-number entries: equal to nothing, kept as they are
        for (float f : s.FreqSel) {
            if (std::isnan(f))
                unordered.push_back(f);
            else
                selected.insert(f);
        }
        for (float f : own) {
            // The tolerance serves only to tell whether the other file has the frequency. The
            // selection itself is searched for exactly f, and f as the current file gives it is
            // what gets added.
            if (!HeldWithinPerMil(theirs, f)) continue;
            const bool chosen = chosenHere.count(f) > 0;
            const auto at = selected.find(f);
            if (chosen && at == selected.end())
                selected.insert(f);
            else if (!chosen && at != selected.end())
                selected.erase(at);
        }
        s.FreqSel.assign(selected.begin(), selected.end());
        s.FreqSel.insert(s.FreqSel.end(), unordered.begin(), unordered.end());
    }
}

// Makes the ticked stack variables follow the chosen elements. Each kind of quantity already
// ticked on an axis of the current slot is found by its base variable, and that kind is then
// ticked for the chosen elements and unticked for the others. Element numbers outside 1 to
// kStackEltVarCount are ignored.
void TFileSelectionSlots::SelectStackElements(const std::vector<int>& elements) {
    if (!IsUsed(CurrentSlot)) return;
    // One place more than there are elements, so that an element's number is its index; place 0
    // stays unused.
    std::array<bool, datafiles::kStackEltVarCount + 1> chosen{};
    for (int e : elements)
        if (e >= 1 && e <= datafiles::kStackEltVarCount) chosen[static_cast<size_t>(e)] = true;
    const bool impedance = catalogue::IsImpedanceTechnique(Slot(CurrentSlot).File.ExpCode);
    for (int axis = 0; axis <= 2; ++axis) {
        // Collected in full before any change, because the steps below edit the very list the
        // bases are read from.
        std::vector<int> bases;
        for (int32_t id : AxisList(Slot(CurrentSlot), axis).Values())
            if (int base = 0; datafiles::IsStackEltVarBase(id, base) &&
                              std::find(bases.begin(), bases.end(), base) == bases.end())
                bases.push_back(base);
        // Nothing of a stack ticked on this axis yet: an impedance file starts with the real part
        // on X and minus the imaginary part on Y1, any other with the voltage on Y1. Y2 gets no
        // default.
        if (bases.empty()) {
            if (impedance && axis == 0) bases.push_back(datafiles::kVarStackReZ1_Ohm);
            if (impedance && axis == 1) bases.push_back(datafiles::kVarStackMinusImZ1_Ohm);
            if (!impedance && axis == 1) bases.push_back(datafiles::kVarStackE1_V);
        }
        for (int base : bases)
            for (int k = 1; k <= Count(); ++k) {
                if (k != CurrentSlot && !SameUnits) continue;
                for (int j = 1; j <= datafiles::kStackEltVarCount; ++j) {
                    // The elements' variables follow each other from the base: element 1 is the
                    // base itself, element 3 is base + 2.
                    const int v = base + j - 1;
                    int32_t at = 0;
                    // The element's own variable leaves (not one that merely stands for it).
                    if (!chosen[static_cast<size_t>(j)])
                        AxisList(Slot(k), axis).Remove(v);
                    else if (!AxisList(Slot(k), axis).IndexOf(v, at) && datafiles::HasVar(v, Slot(k).Vars))
                        SelectSlotVar(v, k, axis);
                }
            }
    }
}

// Writes the traces into entries in slot order. False means that nothing should be drawn: the user
// cancelled, the entries ran out or an axis is missing altogether. Entries written before that
// point stay filled, so a caller must not use them after false.
bool TFileSelectionSlots::BuildSelectionEntries(TFileSelection& entries) const {
    // The first variable found on each axis over all slots, possibly from different files. They
    // serve only the checks at the end.
    int firstX = 0, firstY1 = 0, firstY2 = 0;
    for (const TFileSlot& s : Slots) {
        int32_t v = 0;
        if (!firstX && s.XSel.GetItem(0, v)) firstX = v;
        if (!firstY1 && s.Y1Sel.GetItem(0, v)) firstY1 = v;
        if (!firstY2 && s.Y2Sel.GetItem(0, v)) firstY2 = v;
    }
    // Entries beyond the last one written must read as unselected, whatever an earlier call left
    // in them.
    for (TFileSelectionEntry& e : entries)
        e = TFileSelectionEntry{};
    size_t next = 0;
    for (const TFileSlot& s : Slots) {
        const std::string name = platform::ReadableName(s.DisplayName());
        int32_t x = 0;
        if (!s.XSel.GetItem(0, x) || x == 0) {
            if (!WarnGoOn("There is no X selection for file " + name + " !\r\n File will not be displayed !"))
                return false;
            continue;
        }
        int frequencyEntries = 0;
        bool full = false;
        // The entries of (xVar, y) on the axis (1 Y1, 2 Y2), one per chosen frequency; false once the
        // entries are full (the step then ends).
        auto addEntries = [&](int32_t xVar, int axis, int32_t y) {
            if (y == 0) return true;
            // Without chosen frequencies a single entry with frequency 0 is made. Otherwise the
            // entries multiply: two Y1 variables with three frequencies take six places, so a few
            // files can fill the list.
            std::vector<float> freqs = s.FreqSel.empty() ? std::vector<float>{0.0f} : s.FreqSel;
            for (float f : freqs) {
                if (next >= entries.size()) {
                    foundation::MyMessageBox("Cannot load more than " + std::to_string(kMaxSelectionFiles) +
                                                 " files !",
                                             kProductCaption, platform::MB_OK | platform::MB_ICONWARNING);
                    full = true;
                    return false;
                }
                TFileSelectionEntry& e = entries[next++];
                e.Selected = true;
                e.Vars = s.Vars;
                e.File = s.File;
                e.XVar = static_cast<int16_t>(xVar);
                e.YVar = static_cast<int16_t>(y);
                e.Y2Axis = axis == 2 ? 1 : 0;
                e.frequency = f;
                if (f != 0) ++frequencyEntries;
            }
            return true;
        };
        // With a single X every variable on Y1 and Y2 is drawn against it.
        if (s.XSel.Count() <= 1) {
            for (int32_t y : s.Y1Sel.Values())
                if (!addEntries(x, 1, y)) return false;
            for (int32_t y : s.Y2Sel.Values())
                if (!addEntries(x, 2, y)) return false;
        } else {
            // Several real impedance parts on X: each is drawn against its own imaginary part.
            auto title = [](int32_t id) { return datafiles::GetVarTitle(id); };
            // Marks the Y variables that found their real part, so that the others can be named
            // afterwards.
            std::vector<bool> usedY1(static_cast<size_t>(s.Y1Sel.Count())),
                usedY2(static_cast<size_t>(s.Y2Sel.Count()));
            for (int32_t xVar : s.XSel.Values()) {
                // The imaginary part belonging to this X, or 0 when it has none and cannot be
                // paired.
                const int32_t p = datafiles::ImZVarOfReZ(xVar);
                int32_t i1 = -1, i2 = -1;
                const bool onY1 = p != 0 && s.Y1Sel.IndexOf(p, i1), onY2 = p != 0 && s.Y2Sel.IndexOf(p, i2);
                if (p == 0) {
                    if (!WarnGoOn("Cannot select " + title(xVar) + " on X axis for file " + name + " !"))
                        return false;
                } else if (onY1) {
                    if (!addEntries(xVar, 1, p)) return false;
                    usedY1[static_cast<size_t>(i1)] = true;
                    // Y1 wins when the imaginary part is ticked on both axes; going on draws it
                    // there only.
                    if (onY2 && !WarnGoOn("Cannot select " + title(p) + " on both Y1 and Y2 axis for file " +
                                          name + " !"))
                        return false;
                } else if (onY2) {
                    if (!addEntries(xVar, 2, p)) return false;
                    usedY2[static_cast<size_t>(i2)] = true;
                } else if (!WarnGoOn(title(p) + " should be selected on an Y axis while " + title(xVar) +
                                     " is selected on X axis " + " for file " + name + " !")) {
                    return false;
                }
            }
            // Y variables that no X claimed are left out, and the user is asked about each one.
            for (int axis = 1; axis <= 2; ++axis) {
                const TIntList& list = axis == 1 ? s.Y1Sel : s.Y2Sel;
                const std::vector<bool>& used = axis == 1 ? usedY1 : usedY2;
                for (size_t k = 0; k < used.size(); ++k)
                    if (!used[k] && !WarnGoOn(title(list.Values()[k]) + " cannot be seleced on Y" +
                                              std::to_string(axis) + " axis for file " + name + " !"))
                        return false;
            }
        }
        if (full) return false;
        // A file with an X variable and nothing to draw against it gives no trace: say so.
        if (s.Y1Sel.Count() == 0 && s.Y2Sel.Count() == 0) {
            if (!WarnGoOn("There is no Y selection for file " + name + " !\r\n File will not be displayed !"))
                return false;
            continue;
        }
        if (!s.FreqSel.empty() && frequencyEntries == 0 &&
            !WarnGoOn("There is no frequency selection for file " + name +
                      " !\r\n File will not be displayed !"))
            return false;
    }
    // Always returns false, so that each check below can show its message and end the function in
    // one statement.
    auto refuse = [](const char* text) {
        foundation::MyMessageBox(text, kProductCaption, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    };
    // These look at all slots together. Variables on Y2 alone do give entries, yet the request is
    // refused because no slot has one on Y1.
    if (next == 0) return refuse("No file selected");
    if (firstX == 0) return refuse("Unit X must be set");
    if (firstY1 == 0) return refuse("Unit Y must be set");
    if (Mode3D && firstY2 == 0) return refuse("Unit Z must be set");
    return true;
}

namespace {

// The number of state variables (the bits of the flag byte) that open the file's list.
int LeadingStateVars(const std::vector<int>& stored) {
    // Counts only the unbroken run at the start, up to 200 ids: for flag, flag, time, flag the
    // result is 2.
    constexpr size_t kLooked = 200;
    size_t n = 0;
    while (n < stored.size() && n < kLooked && datafiles::IsFlagVar(stored[n]))
        ++n;
    return static_cast<int>(n);
}

// Control/V/mA is shown as control/V and control/mA when the file stores neither.
bool SplitsControl(const std::vector<int>& stored) {
    // One of the two stored by itself is enough to leave control/V/mA as a single row.
    auto has = [&stored](int id) { return std::find(stored.begin(), stored.end(), id) != stored.end(); };
    return !has(datafiles::kVarControl_V) && !has(datafiles::kVarControl_mA);
}

constexpr size_t kMaxComputedRows = 14;

} // namespace

// Lists the variable ids of one view of the file: stored ones from position start on, then
// computed ones, then charges, cut off after rows entries. start counts from 1, and when states
// are hidden it counts behind the leading flags: with two flags, start 3 begins at stored position
// 5.
TVariableRows FileVariableRows(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                               bool hideState, int start, int rows) {
    TVariableRows out;
    const datafiles::TOfferedVars offered = datafiles::GetOfferedVars(vars, file);
    // A negative number of rows gives an empty list instead of wrapping to a huge limit.
    const auto limit = static_cast<size_t>(std::max(rows, 0));
    auto add = [&](int id) {
        if (out.Ids.size() >= limit) return false;
        out.Ids.push_back(id);
        return true;
    };
    const bool split = SplitsControl(offered.Stored);
    const int first = std::max(start, 1) + (hideState ? LeadingStateVars(offered.Stored) : 0);
    for (size_t k = static_cast<size_t>(first - 1); k < offered.Stored.size(); ++k) {
        const int id = offered.Stored[k];
        if (hideState && IsAdditionalVar(id)) continue;
        if (id == datafiles::kVarControl_VmA && split) {
            // The split takes two places; if only one is left, control/V is listed and the list
            // ends there.
            if (!add(datafiles::kVarControl_V) || !add(datafiles::kVarControl_mA)) break;
        } else if (!add(id)) {
            break;
        }
    }
    // Takes 14 computed variables at most. The result of add can be ignored here, since a full
    // list simply refuses the rest.
    for (size_t k = 0; k < offered.Computed.size() && k < kMaxComputedRows; ++k)
        add(offered.Computed[k]);
    for (size_t k = 0; k < offered.Charges.size(); ++k) {
        if (!add(offered.Charges[k])) break;
        // A row number counted from 1: with five rows before it, the first charge is row 6. If no
        // charge fits, the field keeps its initial value.
        if (k == 0) out.FirstChargeRow = static_cast<int>(out.Ids.size());
    }
    return out;
}

int FileVariableRowCount(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                         bool hideState) {
    const datafiles::TOfferedVars offered = datafiles::GetOfferedVars(vars, file);
    // Counts over the whole file, independent of any start position or limit of rows.
    auto n = static_cast<int>(offered.Stored.size() + offered.Computed.size() + offered.Charges.size());
    if (hideState)
        n -= LeadingStateVars(offered.Stored) +
             static_cast<int>(std::count_if(offered.Stored.begin(), offered.Stored.end(), IsAdditionalVar));
    auto stores = [&offered](int id) {
        return std::find(offered.Stored.begin(), offered.Stored.end(), id) != offered.Stored.end();
    };
    // Control/V/mA is counted once among the stored variables but is shown as two rows, so one is
    // added.
    if (stores(datafiles::kVarControl_VmA) && stores(datafiles::kVarMode) && SplitsControl(offered.Stored))
        ++n;
    return n;
}

// Compares the ids ticked on an axis with what a representation asks for there, where n is the
// length of its list up to the first zero. An empty axis matches only if nothing is asked. Without
// a list, exactly one id must be ticked, and an equivalent will do. With a list, each ticked id
// must itself be in it, but not all need be ticked: for 5, 7, 0 a selection of 7 matches, 7 with 9
// does not.
bool MatchAxisSelection(const TIntList& ids, int var, const TAxisVarList& list) {
    size_t n = 0;
    while (n < list.size() && list[n] != 0)
        ++n;
    if (ids.Count() == 0) return var == 0 && n == 0;
    if (var == 0 && n == 0) return false;
    if (n == 0) return ids.Count() == 1 && AreEquivVars(ids.Values().front(), var);
    return std::all_of(ids.Values().begin(), ids.Values().end(), [&](int32_t id) {
        return std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n), id) !=
               list.begin() + static_cast<std::ptrdiff_t>(n);
    });
}

// Finds the name to show for a slot's selection, "Custom" when none fits. The axes, the 2D or 3D
// kind, the equal scale and the axis processes must all agree.
std::string MatchingRepresentationName(const TFileSlot& slot, bool mode3D, uint8_t equalScale,
                                       uint8_t xProcess, uint8_t y1Process, uint8_t y2Process) {
    if (slot.XSel.Count() == 0 || (slot.Y1Sel.Count() == 0 && slot.Y2Sel.Count() == 0)) return "Custom";
    // The user's representations are searched first, so one of them is named before a standard one
    // with the same settings.
    for (const TGraphRepresentationManager* list : {&UserRepresentations(), &StandardRepresentations()}) {
        for (int i = 0; i < list->Count(); ++i) {
            const TGraphRepresentation r = list->GetRepresentation(i);
            if (r.Name.empty() || r.Name == "Selector...") continue;
            if (MatchAxisSelection(slot.XSel, r.XVar, r.XVarList) &&
                MatchAxisSelection(slot.Y1Sel, r.Y1Var, r.Y1VarList) &&
                MatchAxisSelection(slot.Y2Sel, r.Y2Var, r.Y2VarList) && (r.Graph3D != 0) == mode3D &&
                r.EqualScale == equalScale && r.XProcess == xProcess && r.Y1Process == y1Process &&
                (r.Y2Process == y2Process || slot.Y2Sel.Count() == 0))
                return r.Name;
        }
    }
    return "Custom";
}

std::vector<float> OfferedFileFrequencies(const foundation::TFileVarRec& vars,
                                          const foundation::TDataFileRec& file) {
    foundation::TFileVarRec v = vars;
    foundation::TDataFileRec f = file;
    foundation::TSingleList list;
    datafiles::GetFileFrequencies(v, f, list);
    return list.Items();
}

// Reads the values from the points themselves, with the frequency on both axes. Zero and
// not-a-number are dropped, and each value is listed once, in the order it first appears. Values
// are compared after rounding to single precision, so two that differ only beyond it count as one.
std::vector<float> FileFrequencies(const foundation::TFileVarRec& vars,
                                   const foundation::TDataFileRec& file) {
    foundation::TFileVarRec v = vars;
    foundation::TDataFileRec f = file;
    std::vector<double> x, y;
    ReadTracePoints(v, f, kFrequencyVar, kFrequencyVar, 0, x, y);
    std::vector<float> out;
    for (double d : x) {
        if (std::isnan(d) || d == 0) continue;
        const float value = static_cast<float>(d);
        if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(value);
    }
    return out;
}

// Keeps the order of the first list and drops zeros and repeats: 100, 10, 100, 0 with 10, 100
// gives 100, 10. Values must be exactly equal, without the tolerance used when a selection is
// spread. A single list gives its own distinct values.
std::vector<float> CommonFrequencies(const std::vector<std::vector<float>>& lists) {
    std::vector<float> out;
    if (lists.empty()) return out;
    // Each list as a sorted set (exact values; not-a-number is in none), so that a frequency is looked up,
    // not compared with every one of every list.
    std::vector<std::set<float>> others;
    for (auto l = lists.begin() + 1; l != lists.end(); ++l) {
        others.emplace_back();
        for (float g : *l)
            if (!std::isnan(g)) others.back().insert(g);
    }
    std::set<float> listed;
    for (float f : lists.front()) {
        // Not-a-number is kept out of the set, whose ordering it would upset.
        if (f == 0 || (!std::isnan(f) && !listed.insert(f).second)) continue;
        const bool everywhere = std::all_of(others.begin(), others.end(),
                                            [f](const std::set<float>& l) { return l.count(f) > 0; });
        if (everywhere) out.push_back(f);
    }
    return out;
}

// Names the channel or, if it belongs to a group, all members among the first 16 channels. Group 0
// means no group, as does a number beyond the table. With groups 2, 0, 2, 2 channel 3 gives
// "Channels 1, 3 and 4 - Graph". An invalid number gives an empty text.
std::string ChannelCaptionText(int n, const std::vector<uint8_t>& groupNumbers) {
    if (!foundation::IsValidDeviceNumber(n)) return {};
    const uint8_t group =
        static_cast<size_t>(n) <= groupNumbers.size() ? groupNumbers[static_cast<size_t>(n - 1)] : 0;
    if (group == 0) return "Channel " + std::to_string(n) + " - Graph";
    std::vector<int> members;
    for (size_t i = 0; i < groupNumbers.size() && i < 16; ++i)
        if (groupNumbers[i] == group) members.push_back(static_cast<int>(i) + 1);
    std::string text = "Channels " + std::to_string(members.front());
    // Only the members between the first and the last get a comma; the last is joined with "and"
    // below, which a group of one skips.
    for (size_t i = 1; i + 1 < members.size(); ++i)
        text += ", " + std::to_string(members[i]);
    if (members.size() > 1) text += " and " + std::to_string(members.back());
    return text + " - Graph";
}

} // namespace lu::graphs
