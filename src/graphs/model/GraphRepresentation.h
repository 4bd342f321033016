#pragma once
// Graph representations: named choices of what a chart plots (the variable and axis process of X, Y1
// and Y2, formulas, graph type, display switches) and the techniques for which each is offered.
// Two global lists: the built-in representations, made at start-up, and the user's own.
//
// Indexes are 0-based and identify a representation everywhere else. Out-of-range indexes are
// answered, never raised. Main thread only. Texts are Windows-1252.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lu::graphs {

inline constexpr int kRepresentationTechniqueSlots = 134; // experiment codes 1..134
inline constexpr int kAxisVarListSize = 32;
inline constexpr size_t kRepresentationNameCapacity = 30;
inline constexpr size_t kGraphTypeCapacity = 255;
inline constexpr size_t kFormulaCapacity = 40;

using TAxisVarList = std::array<int16_t, kAxisVarListSize>;

// One representation, copied whole by value. A cleared record is all zero.
struct TGraphRepresentation {
    std::string Name;        // at most 30 bytes; compared without regard to case
    std::string GraphType;   // graph type applied with it, "" for none
    int16_t XVar = 0;        // variable id 0..440, 0 none
    TAxisVarList XVarList{}; // alternative ids of stack elements, 0 empty
    uint8_t XProcess = 0;    // axis process 0..9 (7 logarithm, 9 formula)
    std::string XFormula;    // at most 40 bytes
    int16_t Y1Var = 0;
    TAxisVarList Y1VarList{};
    uint8_t Y1Process = 0;
    std::string Y1Formula;
    int16_t Y2Var = 0; // 0: no second vertical axis
    TAxisVarList Y2VarList{};
    uint8_t Y2Process = 0;
    std::string Y2Formula;
    uint8_t EqualScale = 0;
    uint8_t FrequencySelection = 0;
    uint8_t SeparateTraces = 0;
    uint8_t Graph3D = 0;
    std::array<int32_t, kRepresentationTechniqueSlots> Techniques{}; // slot k at [k - 1], 0 empty
    int32_t TechniqueCount = 0;                                      // filled slots counted from slot 1

    bool operator==(const TGraphRepresentation&) const = default;
};
using TRepresentationRec = TGraphRepresentation;

void ClearRepresentationRec(TGraphRepresentation& rec);
// Clears rec, then sets these fields (formulas cut to 40 bytes).
void MakeRepresentationRec(uint8_t frequencySelection, uint8_t equalScale, uint8_t xProcess,
                           uint8_t y1Process, uint8_t y2Process, uint8_t graph3D, const std::string& xFormula,
                           const std::string& y1Formula, const std::string& y2Formula,
                           TGraphRepresentation& rec);
// Zero-fills the list; first == last fills every entry with first; last > first fills first..last
// from entry 0 (at most 32 ids); last < first leaves it empty.
void FillAxisVarList(int16_t first, int16_t last, TAxisVarList& list);

// Whether the technique of an experiment code records (or can compute) a variable. The techniques
// and data files give it (GraphModelServices().TechniqueVariables): (var, code, allowEquivalent,
// computedAllowed, addCharges, foundVar) -> provided.
using TTechniqueVariableProvider =
    std::function<bool(int16_t var, int32_t code, bool allowEquivalent, bool computedAllowed, bool addCharges,
                       int16_t& foundVar)>;
bool HasTechniqueVariableProvider();

// False for a code outside the techniques that carry a variable list, without a provider, or when
// the provider fails.
bool TechniqueProvidesVariable(int16_t var, int32_t code, bool allowEquivalent, bool computedAllowed,
                               bool addCharges, int16_t& foundVar);
// True when every non-zero id is provided by the technique. Without a provider nothing can be judged
// and the answer is true, so that no technique is dropped from a list before the techniques exist.
bool RepresentationFitsTechnique(int16_t x, int16_t y1, int16_t y2, int32_t code);

class TGraphRepresentationManager {
public:
    void Assign(const TGraphRepresentationManager& source);
    int Count() const { return static_cast<int>(Items.size()); }
    bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
    // A copy of record `index`; a cleared record out of range.
    TGraphRepresentation GetRepresentation(int index) const;
    bool GetRepresentation(int index, TGraphRepresentation& rec) const;
    // First record whose name equals `name` without regard to case; false with index = Count().
    bool FindByName(const std::string& name, int& index) const;

    int AddStandard(const std::string& name, int16_t x, int16_t y1, int16_t y2, uint8_t equalScale);
    int AddStandardProc(const std::string& name, int16_t x, int16_t y1, int16_t y2, uint8_t xProcess,
                        uint8_t y1Process, uint8_t y2Process);
    int AddStandardRange(const std::string& name, int16_t xFirst, int16_t xLast, int16_t y1First,
                         int16_t y1Last, int16_t y2First, int16_t y2Last, uint8_t equalScale,
                         uint8_t xProcess, uint8_t y1Process, uint8_t y2Process);
    // Drops the techniques that cannot show the record's variables, then appends it; its index.
    int Add(TGraphRepresentation rec);
    // The same check, then stores rec at a valid index (its name included); otherwise nothing.
    void Replace(int index, TGraphRepresentation rec);
    void Delete(int index);
    void Clear() { Items.clear(); }

    // Removes every listed technique that cannot show X, Y1 and Y2 and packs the rest from slot 1.
    // With showMessage the removed techniques are reported in a warning box.
    void CheckTechniques(TGraphRepresentation& rec, bool showMessage) const;
    // Index of the first record listing `code` (among its first TechniqueCount slots) that fits the
    // technique; -1 for code 0 or when none.
    int FindForTechnique(int32_t code) const;
    // onlyThis: whether record `index` lists code; otherwise whether any other record lists it.
    bool TechniqueListed(int32_t code, int index, bool onlyThis) const;

private:
    std::vector<TGraphRepresentation> Items;
};

TGraphRepresentationManager& StandardRepresentations();
TGraphRepresentationManager& UserRepresentations();

// Start-up: builds the 38 built-in representations and empties the user's. Re-runnable.
void InitialiseGraphRepresentations();
// Whether the name is one of the standard representations.
bool IsStandardRepresentationName(const std::string& name);
// Whether the name is one of the user's representations (case-blind).
bool IsUserRepresentationName(const std::string& name);

} // namespace lu::graphs
