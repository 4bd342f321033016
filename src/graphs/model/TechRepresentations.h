#pragma once
// What the standard representations are for: the technique groups (which representations open for
// the data files of which experiment codes, the first being the technique's default axes), the
// working list with which a channel graph window shares its at most four graphs between
// representations, and the link between the two representation lists and the user settings.
// Main thread only.
#include <cstdint>
#include <vector>

#include "graphs/model/GraphSettings.h"
#include "graphs/model/GraphRepresentation.h"

namespace lu::graphs {

// Indexes of the standard representations the other parts look for; -1 until start-up.
struct TStandardRepresentationIndexes {
    int EweVsT = -1, IVsT = -1, IVsEwe = -1, IDeltaVsEstep = -1, LogIVsEwe = -1, RpVsT = -1,
        BodeImpedance = -1, NyquistImpedance = -1, ModZVsT = -1, MottSchottky = -1, NyquistAdmittance = -1,
        EStackSlaveVsT = -1, NyquistStackSlave = -1, BodeStackSlave = -1;
    // One trace per selected frequency.
    bool IsFrequencyKind(int index) const {
        return index >= 0 && (index == ModZVsT || index == MottSchottky);
    }
    // One trace per stack element the file holds.
    bool IsStackKind(int index) const {
        return index >= 0 &&
               (index == EStackSlaveVsT || index == NyquistStackSlave || index == BodeStackSlave);
    }
};
const TStandardRepresentationIndexes& StandardIndexes();

// One technique group: its experiment codes and the indexes of its representations.
class TTechRepresentation {
public:
    void Clear();
    void SetLists(const std::vector<int32_t>& representations, const std::vector<int32_t>& techniques);
    bool HasTechnique(int32_t code) const; // false outside 1..134
    bool FindAxes(int x, int y1) const;    // a representation of the group has these X and Y1
    int RepresentationCount() const { return static_cast<int>(Representations.size()); }
    std::vector<int32_t> Representations;
    std::vector<int32_t> Techniques;
};

class TTechRepresentationList {
public:
    // -1 and nothing added for an empty representation list.
    int AddGroup(const std::vector<int32_t>& representations, const std::vector<int32_t>& techniques);
    const TTechRepresentation* GetItem(int index) const;
    int Count() const { return static_cast<int>(Groups.size()); }
    bool IndexOfTechnique(int32_t code, int& index) const;
    bool IndexOfAxes(int x, int y1, int& index) const;
    // Time and Ewe (4, 6) unless the first group of the code has a valid first representation.
    bool GetDefaultAxes(int32_t code, uint16_t& x, uint16_t& y1) const;
    void Clear() { Groups.clear(); }

private:
    std::vector<TTechRepresentation> Groups;
};

struct TExpRepresentationRec {
    int32_t Representation = -1;      // index into the standard representations
    int32_t ShownRepresentation = -1; // the one actually drawn
    int32_t Graph = -1;               // graph number from 1, -1 before AssignGraphs
    uint8_t MergedFlag = 0;           // shares the graph of another representation (right axis)
};

class TExpRepresentation {
public:
    void Clear() { Entries.clear(); }
    bool HasRepresentation(int32_t representation) const;
    void AddTechniqueGroup(int group);
    // Gives every entry its graph so that at most four graphs are needed; reports "Cannot display
    // files: two many traces to display !" and assigns nothing when even merging does not fit.
    void AssignGraphs();
    int CountRepresentations() const;
    int CountGraphs() const;
    bool FindEntry(int32_t representation, TExpRepresentationRec& entry) const;
    std::vector<TExpRepresentationRec> Entries;
};

TTechRepresentationList& TechRepresentations();
TExpRepresentation& ExpRepresentations();

// Start-up after InitialiseGraphRepresentations: the indexes and the 11 technique groups. Re-runnable.
void InitialiseTechRepresentations();

// The graph section's view of the two lists (GraphSettings.h).
class TGraphRepresentationStore : public IRepresentationStore {
public:
    void ClearUserRepresentations() override;
    void AddUserRepresentation(const TRepresentationEntry& entry) override;
    std::vector<TRepresentationEntry> UserRepresentations() const override;
    std::vector<TRepresentationEntry> BuiltInRepresentations() const override;
    void ReplaceBuiltInRepresentation(const TRepresentationEntry& entry) override;
};
TRepresentationEntry ToSettingsEntry(const TGraphRepresentation& rec);
// Axes, name, graph type, flags and techniques of the entry into a record.
void FromSettingsEntry(const TRepresentationEntry& entry, TGraphRepresentation& rec);

} // namespace lu::graphs
