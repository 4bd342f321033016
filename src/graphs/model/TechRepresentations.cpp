/*
 * Links experiment codes to the standard representations, shares out the graphs of a channel
 * window, and converts representations to and from settings entries. InitialiseTechRepresentations
 * comes first: it looks up the indexes by name in the standard list, keeps them in gIndexes and
 * builds the technique groups from them. A caller then finds a group by code or by axes, adds its
 * representations to the working list and has AssignGraphs number the graphs. The store methods
 * work on the user and standard lists directly and do not touch the groups.
 */
#include "graphs/model/TechRepresentations.h"

#include <algorithm>
#include <set>

#include "foundation/LuMessages.h"

namespace lu::graphs {

namespace {

// Written by InitialiseTechRepresentations and read by the groups and AssignGraphs; while an index
// is -1, AssignGraphs counts its representation as absent.
TStandardRepresentationIndexes gIndexes;

int IndexOf(const char* name) {
    int index = -1;
    return StandardRepresentations().FindByName(name, index) ? index : -1;
}

// The order of the groups is part of the result: the searches return the first match, and callers
// hold positions in this list. A representation whose name was not found still gets its group,
// with the index -1 in it.
void BuildTechniqueGroups(TTechRepresentationList& list) {
    const auto& i = gIndexes;
    list.Clear();
    list.AddGroup({i.EweVsT}, {4,  25, 11,  12,  19,  16,  21,  33,  35,  36,  37, 5,   55,
                               56, 76, 100, 102, 118, 128, 119, 132, 131, 123, 96, 129, 125});
    list.AddGroup({i.IVsT},
                  {7, 3, 24, 17, 31, 8, 10, 18, 14, 54, 81, 82, 91, 95, 126, 101, 103, 117, 130, 98});
    list.AddGroup({i.IVsEwe}, {6,  32, 2,  23, 20, 1,  22,  40, 49, 51, 57, 58,
                               77, 78, 79, 80, 69, 59, 124, 67, 66, 97, 99, 106});
    list.AddGroup({i.NyquistImpedance}, {29, 30, 50, 60, 61, 64, 65});
    // The first representation gives the default axes, so code 45 opens on Nyquist Impedance;
    // AddTechniqueGroup brings in the other two as well.
    list.AddGroup({i.NyquistImpedance, i.EweVsT, i.IVsT}, {45, 46, 62, 63});
    list.AddGroup({i.IDeltaVsEstep}, {34, 47, 13, 15, 52, 53, 70, 71, 72, 73, 74, 75});
    // No code leads to this group; it is reached by its position or by its axes.
    list.AddGroup({i.RpVsT}, {});
    list.AddGroup({i.ModZVsT}, {87, 84, 85});
    // Two representations of the original set that this system never builds: their groups keep the
    // index -1 (no representation).
    list.AddGroup({-1}, {113});
    list.AddGroup({-1}, {114});
    list.AddGroup({i.EweVsT, i.IVsT, i.NyquistImpedance}, {127});
}

// Values 3, 3, -1, 300, 300 give 3: one for the repeated 3, none for -1 and two for 300.
int CountDistinct(const std::vector<TExpRepresentationRec>& entries, int32_t TExpRepresentationRec::*field) {
    std::set<int32_t> seen;
    int count = 0;
    for (const auto& e : entries) {
        const int32_t v = e.*field;
        if (v == -1) continue;
        if (v < 0 || v > 255)
            ++count; // counted at each occurrence, like a 256-member set would
        else if (seen.insert(v).second)
            ++count;
    }
    return count;
}

} // namespace

const TStandardRepresentationIndexes& StandardIndexes() {
    return gIndexes;
}

void TTechRepresentation::Clear() {
    Representations.clear();
    Techniques.clear();
}

void TTechRepresentation::SetLists(const std::vector<int32_t>& representations,
                                   const std::vector<int32_t>& techniques) {
    Representations = representations;
    Techniques = techniques;
}

bool TTechRepresentation::HasTechnique(int32_t code) const {
    if (code < 1 || code > 134) return false;
    return std::find(Techniques.begin(), Techniques.end(), code) != Techniques.end();
}

// An index of -1 in the group matches nothing, so a group without a built representation is never
// found by axes.
bool TTechRepresentation::FindAxes(int x, int y1) const {
    if (x < 1 || x > 440 || y1 < 1 || y1 > 440) return false;
    for (int32_t r : Representations) {
        if (r <= 0 || !StandardRepresentations().IsValidIndex(r)) continue;
        const TGraphRepresentation rec = StandardRepresentations().GetRepresentation(r);
        if (rec.XVar == x && rec.Y1Var == y1) return true;
    }
    return false;
}

int TTechRepresentationList::AddGroup(const std::vector<int32_t>& representations,
                                      const std::vector<int32_t>& techniques) {
    if (representations.empty()) return -1;
    TTechRepresentation group;
    group.SetLists(representations, techniques);
    Groups.push_back(std::move(group));
    return Count() - 1;
}

// The pointer goes into the Groups vector, so it must not be kept across AddGroup or Clear, which
// can move or destroy the group.
const TTechRepresentation* TTechRepresentationList::GetItem(int index) const {
    return index >= 0 && index < Count() ? &Groups[static_cast<size_t>(index)] : nullptr;
}

bool TTechRepresentationList::IndexOfTechnique(int32_t code, int& index) const {
    index = -1;
    if (code < 1 || code > 134) return false;
    for (int i = 0; i < Count(); ++i)
        if (Groups[static_cast<size_t>(i)].HasTechnique(code)) {
            index = i;
            return true;
        }
    return false;
}

bool TTechRepresentationList::IndexOfAxes(int x, int y1, int& index) const {
    index = -1;
    if (x < 1 || x > 440 || y1 < 1 || y1 > 440) return false;
    for (int i = 0; i < Count(); ++i)
        if (Groups[static_cast<size_t>(i)].FindAxes(x, y1)) {
            index = i;
            return true;
        }
    return false;
}

// The outputs are set before the first check, so they are usable even when the result is false.
// Code 113, for example, finds its group, but the representation there is -1: the answer is false
// with 4 and 6.
bool TTechRepresentationList::GetDefaultAxes(int32_t code, uint16_t& x, uint16_t& y1) const {
    x = 4;
    y1 = 6;
    int index = -1;
    if (!IndexOfTechnique(code, index)) return false;
    const TTechRepresentation& g = Groups[static_cast<size_t>(index)];
    if (g.Representations.empty()) return false;
    const int32_t r = g.Representations.front();
    if (r <= 0 || !StandardRepresentations().IsValidIndex(r)) return false;
    const TGraphRepresentation rec = StandardRepresentations().GetRepresentation(r);
    x = static_cast<uint16_t>(rec.XVar);
    y1 = static_cast<uint16_t>(rec.Y1Var);
    return true;
}

bool TExpRepresentation::HasRepresentation(int32_t representation) const {
    return std::any_of(Entries.begin(), Entries.end(),
                       [&](const TExpRepresentationRec& e) { return e.Representation == representation; });
}

// A representation that two groups share is entered once. New entries have no graph yet, so
// AssignGraphs has to run after the last group is added.
void TExpRepresentation::AddTechniqueGroup(int group) {
    const TTechRepresentation* g = TechRepresentations().GetItem(group);
    if (!g) return;
    for (int32_t r : g->Representations)
        if (!HasRepresentation(r)) Entries.push_back({r, r, -1, 0});
}

void TExpRepresentation::AssignGraphs() {
    const auto& ix = gIndexes;
    auto present = [this](int r) { return r >= 0 && HasRepresentation(r); };
    // Each flag is 0 or 1 so that they can be added up as graphs.
    const int E = present(ix.EweVsT), I = present(ix.IVsT), R = present(ix.RpVsT),
              N = present(ix.NyquistImpedance), C = present(ix.IVsEwe), D = present(ix.IDeltaVsEstep),
              Z = present(ix.ModZVsT);
    bool mergeEI = false, mergeDelta = false;
    auto needed = [&] {
        return R + Z + N + (mergeEI ? std::max(E, I) : E + I) + (mergeDelta ? std::max(C, D) : C + D);
    };
    if (needed() > 4) mergeEI = true;
    if (needed() > 4) mergeDelta = true;
    // Left before the first entry is touched, so the entries keep the graph numbers they had.
    if (needed() > 4) {
        foundation::MyMessageBox("Cannot display files: two many traces to display !", "Ondrix", 48);
        return;
    }
    int next = 1;
    int eiGraph = -1, eiFirst = -1, deltaGraph = -1;
    for (auto& e : Entries) {
        const bool isEI = e.Representation == ix.EweVsT || e.Representation == ix.IVsT;
        const bool isCD = e.Representation == ix.IVsEwe || e.Representation == ix.IDeltaVsEstep;
        if (mergeEI && isEI) {
            if (eiGraph < 0) {
                eiGraph = next++;
                eiFirst = e.Representation;
            } else if (e.Representation != eiFirst) {
                e.MergedFlag = 1;
            }
            e.Graph = eiGraph;
        } else if (mergeDelta && isCD) {
            e.ShownRepresentation = ix.IVsEwe;
            if (deltaGraph < 0) deltaGraph = next++;
            e.Graph = deltaGraph;
        } else {
            e.Graph = next++;
        }
    }
}

int TExpRepresentation::CountRepresentations() const {
    return CountDistinct(Entries, &TExpRepresentationRec::Representation);
}

// Entries that share a merged graph count as one, and entries still at -1 do not count.
int TExpRepresentation::CountGraphs() const {
    return CountDistinct(Entries, &TExpRepresentationRec::Graph);
}

// The caller's entry is left as it was when nothing is found.
bool TExpRepresentation::FindEntry(int32_t representation, TExpRepresentationRec& entry) const {
    for (const auto& e : Entries)
        if (e.Representation == representation) {
            entry = e;
            return true;
        }
    return false;
}

TTechRepresentationList& TechRepresentations() {
    static TTechRepresentationList list;
    return list;
}

TExpRepresentation& ExpRepresentations() {
    static TExpRepresentation list;
    return list;
}

void InitialiseTechRepresentations() {
    gIndexes.EweVsT = IndexOf("Ewe vs. t");
    gIndexes.IVsT = IndexOf("I vs. t");
    gIndexes.IVsEwe = IndexOf("I vs. Ewe");
    gIndexes.IDeltaVsEstep = IndexOf("I delta vs. Estep");
    gIndexes.LogIVsEwe = IndexOf("log|I| vs. Ewe");
    gIndexes.RpVsT = IndexOf("Rp vs. t");
    gIndexes.BodeImpedance = IndexOf("Bode Impedance");
    gIndexes.NyquistImpedance = IndexOf("Nyquist Impedance");
    gIndexes.ModZVsT = IndexOf("|Z| vs. t");
    gIndexes.MottSchottky = IndexOf("Mott-Schottky");
    gIndexes.NyquistAdmittance = IndexOf("Nyquist Admittance");
    gIndexes.EStackSlaveVsT = IndexOf("E stack slave vs. t");
    gIndexes.NyquistStackSlave = IndexOf("Nyquist stack slave");
    gIndexes.BodeStackSlave = IndexOf("Bode stack slave");
    // The groups copy the index values, so the names must be looked up before this call and the
    // groups built again whenever the indexes change.
    BuildTechniqueGroups(TechRepresentations());
    // Entries of the working list hold indexes from before this run.
    ExpRepresentations().Clear();
}

TRepresentationEntry ToSettingsEntry(const TGraphRepresentation& rec) {
    TRepresentationEntry e;
    e.Name = rec.Name;
    e.FreeText = rec.GraphType;
    e.Axes[0] = {static_cast<uint16_t>(rec.XVar), rec.XProcess, rec.XFormula};
    e.Axes[1] = {static_cast<uint16_t>(rec.Y1Var), rec.Y1Process, rec.Y1Formula};
    e.Axes[2] = {static_cast<uint16_t>(rec.Y2Var), rec.Y2Process, rec.Y2Formula};
    e.OptionFlag = rec.EqualScale != 0;
    e.AdvancedFlag = rec.SeparateTraces != 0;
    // The stored count is brought into the range of the array, since begin() + count would
    // otherwise run past its end; a negative count gives no techniques.
    const int count = std::clamp(rec.TechniqueCount, 0, kRepresentationTechniqueSlots);
    e.Techniques.assign(rec.Techniques.begin(), rec.Techniques.begin() + count);
    return e;
}

void FromSettingsEntry(const TRepresentationEntry& e, TGraphRepresentation& rec) {
    // Texts longer than the record's capacity are cut, not refused.
    rec.Name = e.Name.substr(0, kRepresentationNameCapacity);
    rec.GraphType = e.FreeText.substr(0, kGraphTypeCapacity);
    rec.XVar = static_cast<int16_t>(e.Axes[0].Variable);
    rec.XProcess = e.Axes[0].Process;
    rec.XFormula = e.Axes[0].AxisText.substr(0, kFormulaCapacity);
    rec.Y1Var = static_cast<int16_t>(e.Axes[1].Variable);
    rec.Y1Process = e.Axes[1].Process;
    rec.Y1Formula = e.Axes[1].AxisText.substr(0, kFormulaCapacity);
    rec.Y2Var = static_cast<int16_t>(e.Axes[2].Variable);
    rec.Y2Process = e.Axes[2].Process;
    rec.Y2Formula = e.Axes[2].AxisText.substr(0, kFormulaCapacity);
    rec.EqualScale = e.OptionFlag ? 1 : 0;
    rec.SeparateTraces = e.AdvancedFlag ? 1 : 0;
    // Slots beyond the new count must read 0, or techniques of the record's earlier content would
    // remain there.
    rec.Techniques.fill(0);
    const size_t count = std::min<size_t>(e.Techniques.size(), kRepresentationTechniqueSlots);
    for (size_t i = 0; i < count; ++i)
        rec.Techniques[i] = e.Techniques[i];
    rec.TechniqueCount = static_cast<int32_t>(count);
}

void TGraphRepresentationStore::ClearUserRepresentations() {
    // The namespace is needed: inside this class the plain name means the member that returns
    // copied entries, not the list itself.
    graphs::UserRepresentations().Clear();
}

void TGraphRepresentationStore::AddUserRepresentation(const TRepresentationEntry& entry) {
    TGraphRepresentation rec;
    FromSettingsEntry(entry, rec);
    // An entry without a name is dropped.
    if (!rec.Name.empty()) graphs::UserRepresentations().Add(rec);
}

std::vector<TRepresentationEntry> TGraphRepresentationStore::UserRepresentations() const {
    std::vector<TRepresentationEntry> out;
    const auto& list = graphs::UserRepresentations();
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(ToSettingsEntry(list.GetRepresentation(i)));
    return out;
}

std::vector<TRepresentationEntry> TGraphRepresentationStore::BuiltInRepresentations() const {
    std::vector<TRepresentationEntry> out;
    const auto& list = StandardRepresentations();
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(ToSettingsEntry(list.GetRepresentation(i)));
    return out;
}

// Only the name, graph type, separate-traces switch and techniques of a standard representation
// come from the settings; its axes never do.
void TGraphRepresentationStore::ReplaceBuiltInRepresentation(const TRepresentationEntry& entry) {
    int index = -1;
    // An unknown name changes nothing; the standard list does not grow from the settings.
    if (!StandardRepresentations().FindByName(entry.Name, index)) return;
    // Starting from the stored record keeps its axes, their processes and formulas and its
    // EqualScale; the entry's OptionFlag is not read.
    TGraphRepresentation rec = StandardRepresentations().GetRepresentation(index);
    rec.GraphType = entry.FreeText.substr(0, kGraphTypeCapacity);
    rec.SeparateTraces = entry.AdvancedFlag ? 1 : 0;
    rec.Techniques.fill(0);
    const size_t count = std::min<size_t>(entry.Techniques.size(), kRepresentationTechniqueSlots);
    for (size_t i = 0; i < count; ++i)
        rec.Techniques[i] = entry.Techniques[i];
    rec.TechniqueCount = static_cast<int32_t>(count);
    // The record goes back under the index it was found at, which gIndexes and the groups refer
    // to.
    StandardRepresentations().Replace(index, rec);
}

} // namespace lu::graphs
