/*
 * Keeps the ordered lists of graph representations, one standard and one for the user, whose
 * entries hold the variables and processes of the X, Y1 and Y2 axes and the techniques they serve.
 * InitialiseGraphRepresentations must run before the standard list is used, since it is empty
 * until then. Whether a technique offers a variable is asked of a provider bound in
 * GraphModelServices. Add and Replace use the answer to strip techniques that cannot supply the
 * variables, and FindForTechnique asks again at lookup; without a provider no technique is
 * refused.
 */
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/Services.h"

#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "catalogue/TechniqueTables.h"

#include <algorithm>
#include <utility>

namespace lu::graphs {

namespace {

constexpr uint8_t kLog = 7;

std::string Cut(std::string text, size_t capacity) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

TTechniqueVariableProvider Provider() {
    return GraphModelServices().TechniqueVariables.Get();
}

// The experiment codes whose techniques describe the variables they record.
bool CarriesVariableList(int32_t code) {
    return catalogue::IsOwnTechnique(code);
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += (i + 1 == names.size()) ? " and " : ", ";
        text += names[i];
    }
    return text;
}

} // namespace

void ClearRepresentationRec(TGraphRepresentation& rec) {
    rec = TGraphRepresentation{};
}

void MakeRepresentationRec(uint8_t frequencySelection, uint8_t equalScale, uint8_t xProcess,
                           uint8_t y1Process, uint8_t y2Process, uint8_t graph3D, const std::string& xFormula,
                           const std::string& y1Formula, const std::string& y2Formula,
                           TGraphRepresentation& rec) {
    // Clearing first leaves the name, variables and techniques at their defaults, so the caller
    // sets those afterwards. The formula arguments must not refer to strings inside rec, which
    // this wipes.
    ClearRepresentationRec(rec);
    rec.FrequencySelection = frequencySelection;
    rec.EqualScale = equalScale;
    rec.XProcess = xProcess;
    rec.Y1Process = y1Process;
    rec.Y2Process = y2Process;
    rec.Graph3D = graph3D;
    rec.XFormula = Cut(xFormula, kFormulaCapacity);
    rec.Y1Formula = Cut(y1Formula, kFormulaCapacity);
    rec.Y2Formula = Cut(y2Formula, kFormulaCapacity);
}

void FillAxisVarList(int16_t first, int16_t last, TAxisVarList& list) {
    list.fill(0);
    // A single variable is repeated in every slot so that it can pair with a range on another
    // axis: 4 to 4 gives 4, 4, 4 and so on, while 211 to 240 gives 211, 212, 213 onwards. The pair
    // 0, 0 gives zeros, as does a last below first, and a range longer than the list is cut.
    if (first == last) {
        list.fill(first);
    } else if (last > first) {
        for (int i = 0; i < kAxisVarListSize && first + i <= last; ++i)
            list[i] = static_cast<int16_t>(first + i);
    }
}

bool HasTechniqueVariableProvider() {
    return static_cast<bool>(Provider());
}

bool TechniqueProvidesVariable(int16_t var, int32_t code, bool allowEquivalent, bool computedAllowed,
                               bool addCharges, int16_t& foundVar) {
    // Zeroed before the checks so that the early refusals leave 0 instead of the caller's old
    // value.
    foundVar = 0;
    if (!CarriesVariableList(code) || !Provider()) return false;
    try {
        return Provider()(var, code, allowEquivalent, computedAllowed, addCharges, foundVar);
    } catch (...) {
        return false;
    }
}

bool RepresentationFitsTechnique(int16_t x, int16_t y1, int16_t y2, int32_t code) {
    // Without a provider nothing can be judged, so the technique is taken to fit; answering false
    // would make CheckTechniques strip it.
    if (!Provider()) return true;
    for (int16_t var : {x, y1, y2}) {
        // Variable 0 marks an unused axis: for 4, 6, 0 only 4 and 6 are asked for.
        if (var == 0) continue;
        int16_t found = 0;
        if (!TechniqueProvidesVariable(var, code, true, true, true, found)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------

void TGraphRepresentationManager::Assign(const TGraphRepresentationManager& source) {
    if (&source != this) Items = source.Items;
}

TGraphRepresentation TGraphRepresentationManager::GetRepresentation(int index) const {
    return IsValidIndex(index) ? Items[size_t(index)] : TGraphRepresentation{};
}

bool TGraphRepresentationManager::GetRepresentation(int index, TGraphRepresentation& rec) const {
    rec = GetRepresentation(index);
    return IsValidIndex(index);
}

bool TGraphRepresentationManager::FindByName(const std::string& name, int& index) const {
    for (int i = 0; i < Count(); ++i) {
        if (foundation::SameText(Items[size_t(i)].Name, name)) {
            index = i;
            return true;
        }
    }
    // On a miss the index is one past the last entry, so callers must test the result before using
    // it.
    index = Count();
    return false;
}

int TGraphRepresentationManager::AddStandard(const std::string& name, int16_t x, int16_t y1, int16_t y2,
                                             uint8_t equalScale) {
    // Neither a repeated name nor the variables are checked here. The returned index is that of
    // the appended entry, through which the two variants below fill in the rest.
    TGraphRepresentation rec;
    rec.Name = Cut(name, kRepresentationNameCapacity);
    rec.XVar = x;
    rec.Y1Var = y1;
    rec.Y2Var = y2;
    rec.EqualScale = equalScale;
    Items.push_back(std::move(rec));
    return Count() - 1;
}

int TGraphRepresentationManager::AddStandardProc(const std::string& name, int16_t x, int16_t y1, int16_t y2,
                                                 uint8_t xProcess, uint8_t y1Process, uint8_t y2Process) {
    const int index = AddStandard(name, x, y1, y2, 0);
    auto& rec = Items[size_t(index)];
    rec.XProcess = xProcess;
    rec.Y1Process = y1Process;
    rec.Y2Process = y2Process;
    return index;
}

int TGraphRepresentationManager::AddStandardRange(const std::string& name, int16_t xFirst, int16_t xLast,
                                                  int16_t y1First, int16_t y1Last, int16_t y2First,
                                                  int16_t y2Last, uint8_t equalScale, uint8_t xProcess,
                                                  uint8_t y1Process, uint8_t y2Process) {
    // The single variables take the first of each range, and the lists hold the ranges slot by
    // slot: for "Bode stack slave" slot 0 holds 32, 301 and 271, and slot 1 holds 32, 302 and 272.
    const int index = AddStandardProc(name, xFirst, y1First, y2First, xProcess, y1Process, y2Process);
    auto& rec = Items[size_t(index)];
    rec.EqualScale = equalScale;
    FillAxisVarList(xFirst, xLast, rec.XVarList);
    FillAxisVarList(y1First, y1Last, rec.Y1VarList);
    FillAxisVarList(y2First, y2Last, rec.Y2VarList);
    return index;
}

int TGraphRepresentationManager::Add(TGraphRepresentation rec) {
    // The record is a copy, so techniques refused by the check are missing from the list's entry
    // but remain in the caller's record.
    CheckTechniques(rec, false);
    Items.push_back(std::move(rec));
    return Count() - 1;
}

void TGraphRepresentationManager::Replace(int index, TGraphRepresentation rec) {
    if (!IsValidIndex(index)) return;
    CheckTechniques(rec, false);
    Items[size_t(index)] = std::move(rec);
}

void TGraphRepresentationManager::Delete(int index) {
    if (IsValidIndex(index)) Items.erase(Items.begin() + index);
}

void TGraphRepresentationManager::CheckTechniques(TGraphRepresentation& rec, bool showMessage) const {
    // Works in two steps: unfit codes are zeroed in place, then the remaining ones are moved
    // together. With codes 10, 20, 30 and 20 refused, the slots go from 10, 0, 30 to 10, 30 and
    // the count becomes 2.
    if (rec.TechniqueCount <= 0) return;
    std::vector<int32_t> refused;
    for (auto& code : rec.Techniques) {
        if (code == 0) continue;
        if (!RepresentationFitsTechnique(rec.XVar, rec.Y1Var, rec.Y2Var, code)) {
            if (std::find(refused.begin(), refused.end(), code) == refused.end()) refused.push_back(code);
            code = 0;
        }
    }
    if (refused.empty()) return;

    // The lookups below read only the first TechniqueCount slots, so with the lowered count a gap
    // among them would put a later code out of reach.
    std::array<int32_t, kRepresentationTechniqueSlots> packed{};
    int count = 0;
    for (int32_t code : rec.Techniques)
        if (code != 0) packed[size_t(count++)] = code;
    rec.Techniques = packed;
    rec.TechniqueCount = count;

    if (showMessage) {
        std::vector<std::string> names;
        for (int32_t code : refused)
            names.push_back(catalogue::TechniqueTables().TechniqueShortName(code));
        const std::string text =
            std::string(refused.size() == 1 ? "Cannot display technique " : "Cannot display techniques ") +
            JoinNames(names) + " for selected representation !";
        foundation::MyMessageBox(text, foundation::kProductCaption, 48);
    }
}

int TGraphRepresentationManager::FindForTechnique(int32_t code) const {
    if (code == 0) return -1;
    for (int i = 0; i < Count(); ++i) {
        const auto& rec = Items[size_t(i)];
        const int slotCount = std::clamp(rec.TechniqueCount, 0, kRepresentationTechniqueSlots);
        for (int s = 0; s < slotCount; ++s) {
            // The fit is tested again because a record added while no provider was bound kept its
            // techniques unchecked. The first fitting entry in list order wins.
            if (rec.Techniques[size_t(s)] == code &&
                RepresentationFitsTechnique(rec.XVar, rec.Y1Var, rec.Y2Var, code))
                return i;
        }
    }
    return -1;
}

bool TGraphRepresentationManager::TechniqueListed(int32_t code, int index, bool onlyThis) const {
    if (code == 0) return false;
    auto lists = [code](const TGraphRepresentation& rec) {
        const int slotCount = std::clamp(rec.TechniqueCount, 0, kRepresentationTechniqueSlots);
        return std::find(rec.Techniques.begin(), rec.Techniques.begin() + slotCount, code) !=
               rec.Techniques.begin() + slotCount;
    };
    // Two questions share this method: with onlyThis, whether entry index lists the code; without
    // it, whether another entry does, entry index being left out. An index of -1 then leaves none
    // out. Unlike in FindForTechnique, the fit is not tested.
    if (onlyThis) return IsValidIndex(index) && lists(Items[size_t(index)]);
    for (int i = 0; i < Count(); ++i)
        if (i != index && lists(Items[size_t(i)])) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------

TGraphRepresentationManager& StandardRepresentations() {
    static TGraphRepresentationManager list;
    return list;
}

TGraphRepresentationManager& UserRepresentations() {
    static TGraphRepresentationManager list;
    return list;
}

namespace {

void BuildStandardRepresentations(TGraphRepresentationManager& s) {
    // Clearing first lets the start-up run again without doubling the entries. An entry's index is
    // its place in this order, so inserting one shifts those after it.
    s.Clear();
    s.AddStandard("Selector...", 0, 0, 0, 0);
    s.AddStandard("Ewe vs. t", 4, 6, 0, 0);
    s.AddStandard("Ece vs. t", 4, 9, 436, 0);
    s.AddStandard("I vs. t", 4, 8, 0, 0);
    s.AddStandard("Ewe + I vs. t", 4, 6, 8, 0);
    s.AddStandard("Ewe vs. I", 8, 6, 0, 0);
    s.AddStandard("I vs. Ewe", 6, 8, 0, 0);
    s.AddStandard("I delta vs. Estep", 79, 68, 0, 0);
    s.AddStandardProc("log|I| vs. Ewe", 6, 8, 0, 0, kLog, 0);
    s.AddStandardProc("Ewe vs. log|I|", 8, 6, 0, kLog, 0, 0);
    s.AddStandard("Q vs. t", 4, 13, 0, 0);
    s.AddStandard("x vs. t", 4, 14, 0, 0);
    s.AddStandard("Power vs. t", 4, 70, 0, 0);
    s.AddStandard("Energy vs. t", 4, 74, 0, 0);
    s.AddStandard("Rp vs. t", 4, 80, 0, 0);
    // The processes follow the order X, Y1, Y2: variables 32 and 36 go through kLog while 35 on Y2
    // keeps process 0.
    s.AddStandardProc("Bode Impedance", 32, 36, 35, kLog, kLog, 0);
    // The closing 1 goes to EqualScale, which AddStandardProc leaves at 0 and AddStandardRange
    // takes right after its variable ranges.
    s.AddStandard("Nyquist Impedance", 37, 38, 0, 1);
    s.AddStandardProc("Black Impedance", 35, 36, 0, 0, kLog, 0);
    s.AddStandard("|Z| vs. t", 4, 36, 0, 0);
    s.AddStandard("Mott-Schottky", 77, 78, 0, 0);
    s.AddStandardProc("Bode Admittance", 32, 121, 122, kLog, kLog, 0);
    s.AddStandard("Nyquist Admittance", 119, 120, 0, 1);
    s.AddStandardProc("Black Admittance", 122, 121, 0, 0, kLog, 0);
    s.AddStandardProc("|Z| + Phase(Z) error", 32, 128, 161, kLog, 0, 0);
    s.AddStandardProc("Bode Impedance CE", 32, 113, 108, kLog, kLog, 0);
    s.AddStandard("Nyquist Impedance CE", 114, 115, 0, 1);
    s.AddStandardProc("Black Impedance CE", 108, 113, 0, 0, kLog, 0);
    s.AddStandard("Rp vs. sin ampl", 170, 80, 0, 0);
    s.AddStandard("\"Ri\" vs. t", 4, 26, 0, 0);
    s.AddStandardRange("E stack slave vs. t", 4, 4, 211, 240, 0, 0, 0, 0, 0, 0);
    s.AddStandardRange("Bode stack slave", 32, 32, 301, 330, 271, 300, 0, kLog, kLog, 0);
    s.AddStandardRange("Nyquist stack slave", 331, 360, 361, 390, 0, 0, 1, 0, 0, 0);
    s.AddStandardProc("Bode Impedance WE vs. CE", 32, 431, 430, kLog, kLog, 0);
    s.AddStandard("Nyquist Impedance WE vs. CE", 432, 433, 0, 1);
    s.AddStandardProc("Black Impedance WE vs. CE", 430, 431, 0, 0, kLog, 0);
    s.AddStandard("Q charge vs. t", 439, 40, 0, 0);
    s.AddStandard("Q discharge vs. t", 440, 41, 0, 0);
    s.AddStandard("Q charge + Q discharge vs. t", 438, 40, 41, 0);
}

} // namespace

void InitialiseGraphRepresentations() {
    BuildStandardRepresentations(StandardRepresentations());
    // Running this again drops the user's entries, so they must be added after it.
    UserRepresentations().Clear();
}

bool IsStandardRepresentationName(const std::string& name) {
    int index = 0;
    return StandardRepresentations().FindByName(name, index);
}

bool IsUserRepresentationName(const std::string& name) {
    int index = 0;
    return UserRepresentations().FindByName(name, index);
}

} // namespace lu::graphs
