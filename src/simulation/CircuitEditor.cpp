/*
 * Holds the table of described circuits, builds a description for the others, and does the list
 * work of the circuit editor. The editor keeps two lists: FItems, the filtered list on show with
 * the predefined circuits in front, and FWorking, the user's circuits regardless of the filter.
 * Load fills both, the edits change both, and Refill builds FItems anew from FWorking when the
 * filter changes. Because positions in the two lists differ, an entry of one is found in the other
 * by its text. Nothing reaches the caller's list until it takes the outcome from Result.
 */
#include "simulation/CircuitEditor.h"

#include <algorithm>
#include <optional>

#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "simulation/Circuit.h"
#include "simulation/CircuitLists.h"

namespace lu::simulation {

namespace {

// The circuits with a description, pictures or equivalent circuits, sorted by text.
const TCircuitDescription kCircuitDescriptions[] = {
    {"C1", "Capacitor", "zC1", "nC1", {"", "", ""}, false},
    {"C1/(C2+Q2)", "", "zC1pC2_Q2", "", {"", "", ""}, false},
    {"C1/(C2+R2)", "", "zC1pC2_R2", "nC1pC2_R2", {"C1+C2/R2", "", ""}, false},
    {"C1/(C2+W2)", "", "zC1pC2_W2", "", {"", "", ""}, false},
    {"C1/(R1+C2/R2)",
     "",
     "zC1pIR1_C2pR2I",
     "nC1pR1_C2pR2_bis",
     {"C1/R1/(C2+R2)", "C1/R1+C2/R2", "R1/(C1+C2/R2)"},
     false},
    {"C1/R1", "", "zC1pR1", "nC1pR1", {"", "", ""}, false},
    {"C1/R1/(C2+R2)",
     "",
     "zC1pR1pIC2_R2I",
     "nC1pR1pC2_R2",
     {"C1/(R1+C2/R2)", "C1/R1+C2/R2", "R1/(C1+C2/R2)"},
     false},
    {"C1/R1/(L2+R2)", "", "zC1pR1pIL2_R2I", "nC1pR1pIL2_R2I", {"", "", ""}, false},
    {"C1/R1+C2/R2",
     "",
     "zC1pR1_C2pR2",
     "nC1pR1_C2pR2",
     {"C1/(R1+C2/R2)", "C1/R1/(C2+R2)", "R1/(C1+C2/R2)"},
     false},
    {"C1+C2/R2", "", "zC1_C2pR2", "nC1_C2pR2", {"C1/(C2+R2)", "", ""}, false},
    {"G1", "Gerischer", "zG", "nG1", {"", "", ""}, false},
    {"G1/R1", "", "zG1pR1", "nG1pR1", {"", "", ""}, false},
    {"L1", "Inductor", "zL1", "nL1", {"", "", ""}, false},
    {"L1/R1", "", "zL1pR1", "nL1pR1", {"", "", ""}, false},
    {"L1+R1+C2/R2", "", "zL1_R1_C2pR2", "nL1_R1_C2pR2", {"", "", ""}, false},
    {"L1+R1+C2/R2+Q3/R3", "", "zL1_R1_C2pR2_Q3pR3", "", {"", "", ""}, false},
    {"L1+R1+Q1+C2/R2", "", "zL1_R1_Q1_C2pR2", "", {"", "", ""}, false},
    {"L1+R1+Q2/R2", "", "zL1_R1_Q2pR2", "nL1_R1_Q2pR2", {"", "", ""}, false},
    {"L1+R1+Q2/R2+Q3/R3", "", "zL1_R1_Q2pR2_Q3pR3", "", {"", "", ""}, false},
    {"M1", "Restricted Linear diffusion", "zM", "nM1", {"", "", ""}, false},
    {"M1/R1", "", "zM1pR1", "nM1pR1", {"", "", ""}, false},
    {"Q1", "Constant Phase Element (CPE)", "zQ", "nQ1", {"", "", ""}, false},
    {"Q1/(R1+Q2/R2)",
     "",
     "zQ1pIR1_Q2pR2I",
     "nQ1pR1_Q2pR2_bis",
     {"Q1/R1/(Q2+R2)", "Q1/R1+Q2/R2", "R1/(Q1+Q2/R2)"},
     true},
    {"Q1/(R2+Q2)", "", "zQ1pIR2_Q2I", "", {"Q1+Q2/R2", "", ""}, true},
    {"Q1/R1", "", "zQ1pR1", "nQ1pR1", {"", "", ""}, false},
    {"Q1/R1/(Q2+R2)",
     "",
     "zQ1pR1pIQ2_R2I",
     "nQ1pR1pQ2_R2",
     {"Q1/(R1+Q2/R2)", "Q1/R1+Q2/R2", "R1/(Q1+Q2/R2)"},
     true},
    {"Q1/R1+Q2/R2",
     "",
     "zQ1pR1_Q2pR2",
     "nQ1pR1_Q2pR2",
     {"Q1/(R1+Q2/R2)", "Q1/R1/(Q2+R2)", "R1/(Q1+Q2/R2)"},
     true},
    {"Q1+Q2/R2", "", "zQ1_Q2pR2", "", {"Q1/(R2+Q2)", "", ""}, true},
    {"R1", "Resistor", "zR1", "nR1", {"", "", ""}, false},
    {"R1/(C1+C2/R2)", "", "", "nR1pC1_C2pR2", {"C1/(R1+C2/R2)", "C1/R1/(C2+R2)", "C1/R1+C2/R2"}, false},
    {"R1/(Q1+Q2/R2)",
     "",
     "zR1pIQ1_Q2pR2I",
     "nR1pQ1_R2pR2",
     {"Q1/(R1+Q2/R2)", "Q1/R1/(Q2+R2)", "Q1/R1+Q2/R2"},
     true},
    {"R1/(R2+C2)", "", "zR1pR2_C2", "nR1pR2_C2", {"R1+C2/R2", "", ""}, false},
    {"R1/(R2+L2)", "", "zR1pIR2_L2I", "nR1pIR2_L2I", {"", "", ""}, false},
    {"R1/(R2+M2)", "", "zR1pIR2_M2I", "", {"", "", ""}, false},
    {"R1/L1/C1", "", "zR1pL1pC1", "nR1pL1pC1", {"", "", ""}, false},
    {"R1+C1", "", "zR1_C1", "nR1_C1", {"", "", ""}, false},
    {"R1+C1/(R2+C3/R3)",
     "",
     "zR1_C1pIR2_C3pR3I",
     "nR1_C1pIR2_C3pR3I",
     {"R1+C1/R2/(C3+R3)", "R1+C2/R2+C3/R3", "R1+R2/(C2+C3/R3)"},
     false},
    {"R1+C1/R2/(C3+R3)",
     "",
     "zR1_C1pR2pIC3_R3I",
     "nR1_C1pR2pIC3_R3I",
     {"R1+C1/(R2+C3/R3)", "R1+C2/R2+C3/R3", "R1+R2/(C2+C3/R3)"},
     false},
    {"R1+C2/(R2+M2)", "Randles circuit", "", "nR1_C2pIR2_M2I", {"", "", ""}, false},
    {"R1+C2/(R2+W2)", "Randles circuit", "", "", {"", "", ""}, false},
    {"R1+C2/(R2+Wd2)", "Randles circuit", "", "", {"", "", ""}, false},
    {"R1+C2/R2", "", "zR1_C2pR2", "nR1_C2pR2", {"R1/(R2+C2)", "", ""}, false},
    {"R1+C2/R2+C3/R3",
     "Test Box-4",
     "zR1_C2pR2_C3pR3",
     "nR1_C2pR2_C3pR3",
     {"R1+C1/(R2+C3/R3)", "R1+C1/R2/(C3+R3)", "R1+R2/(C2+C3/R3)"},
     false},
    {"R1+C2/R2+C3/R3+C4/R4", "", "zR1_C2pR2_C3pR3_C4pR4", "nR1_C2pR2_C3pC3_C4pR4", {"", "", ""}, false},
    {"R1+C2/R2+C3/R3+M4", "", "zR1_C2pR2_C3pR3_M4", "", {"", "", ""}, false},
    {"R1+C2/R2+C3/R3+W4", "", "zR1_C2pR2_C3pR3_W4", "", {"", "", ""}, false},
    {"R1+C2/R2+C3/R3+Wd4", "", "zR1_C2pR2_C3pR3_Wd4", "", {"", "", ""}, false},
    {"R1+C2/R2+M3", "", "zR1_C2pR2_M3", "nR1_C2pR2_M3", {"", "", ""}, false},
    {"R1+C2/R2+Q3/R3+C4/R4", "", "zR1_C2pR2_Q3pR3_C4pR4", "", {"", "", ""}, false},
    {"R1+C2/R2+W3", "", "zR1_C2pR2_W3", "nR1_C2pR2_W3", {"", "", ""}, false},
    {"R1+C2/R2+Wd3", "", "zR1_C2pR2_Wd3", "", {"", "", ""}, false},
    {"R1+G1", "", "zR1_G1", "nR1_G1", {"", "", ""}, false},
    {"R1+G2/R2", "", "zR1_G2pR2", "", {"", "", ""}, false},
    {"R1+L1", "", "zR1_L1", "nR1_L1", {"", "", ""}, false},
    {"R1+L1+C1", "", "zR1_L1_C1", "nR1_L1_C1", {"", "", ""}, false},
    {"R1+L2/R2", "", "zR1_L2pR2", "nR1_L2pR2", {"", "", ""}, false},
    {"R1+M1", "", "zR1_M1", "nR1_M1", {"", "", ""}, false},
    {"R1+M2/R2", "", "zR1_M2pR2", "", {"", "", ""}, false},
    {"R1+Q1", "", "zR1_Q1", "nR1_Q1", {"", "", ""}, false},
    {"R1+Q2/(R2+M2)", "Randles circuit", "", "", {"", "", ""}, false},
    {"R1+Q2/(R2+W2)", "Randles circuit", "", "", {"", "", ""}, false},
    {"R1+Q2/(R2+Wd2)", "Randles circuit", "", "", {"", "", ""}, false},
    {"R1+Q2/R2", "", "zR1_Q2pR2", "nR1_Q2pR2", {"", "", ""}, false},
    {"R1+Q2/R2+Q3/R3", "", "zR1_Q2pR2_Q3pR3", "", {"", "", ""}, false},
    {"R1+Q2/R2+Q3/R3+C4/R4", "", "zR1_Q2pR2_Q3pR3_C4pR4", "", {"", "", ""}, false},
    {"R1+R2/(C2+C3/R3)",
     "",
     "",
     "nR1_R2pIC2_C3pR3I",
     {"R1+C1/(R2+C3/R3)", "R1+C1/R2/(C3+R3)", "R1+C2/R2+C3/R3"},
     false},
    {"R1+W1", "", "zR1_W1", "nR1_W1", {"", "", ""}, false},
    {"R1+W2/R2", "", "zR1_W2pR2", "", {"", "", ""}, false},
    {"R1+Wd1", "", "zR1_Wd1", "nR1_Wd1", {"", "", ""}, false},
    {"R1+Wd2/R2", "", "zR1_Wd2pR2", "", {"", "", ""}, false},
    {"W1", "Warburg", "zW", "nW1", {"", "", ""}, false},
    {"W1/R1", "", "zW1pR1", "nW1pR1", {"", "", ""}, false},
    {"Wd1", "Diffusion convection", "zWd", "nWd1", {"", "", ""}, false},
    {"Wd1/R1", "", "zWd1pR1", "nWd1pR1", {"", "", ""}, false},
};

// The length is tested first, so an item shorter than the text typed never matches.
bool CircuitEditorStartsWith(const std::string& item, const std::string& text) {
    return item.size() >= text.size() && foundation::SameText(item.substr(0, text.size()), text);
}

// Whether `text` may join the list beside `entries`: false after the warning "already included" or a
// No to the equivalence question (asked once over all checks).
bool CircuitEditorCheckEntries(const std::string& text, const std::vector<std::string>& entries,
                               const std::string& replaced, bool& asked) {
    // `asked` belongs to the caller and passes from list to list. After a Yes to the equivalence
    // question, further equivalent entries go through silently, while an entry with the same text
    // still refuses the addition.
    for (const std::string& entry : entries) {
        if (!replaced.empty() && foundation::SameText(text, replaced)) continue;
        if (foundation::SameText(text, entry)) {
            foundation::MsgBoxW(text + " is already included into the circuit list !",
                                foundation::kProductCaption);
            return false;
        }
        // A text that cannot be parsed is not equivalent to a differently spelled entry, so it
        // raises no question here; AddOrModify reports its error afterwards.
        if (!asked && CircuitsEquivalent(text, entry)) {
            // Set before the answer is known: one question is the limit, and only a No stops the
            // addition.
            asked = true;
            if (foundation::MsgBoxYNW("Circuit " + text + " is equivalent to circuit " + entry + ".\r\n" +
                                          "Do you really want to add it ?",
                                      foundation::kProductCaption) == platform::IDNO)
                return false;
        }
    }
    return true;
}

// The position of the first entry with this text, or -1. The editor uses it to get from an item on
// show to the same circuit in FWorking, and Result to turn a selection into a list index.
int CircuitEditorFind(const std::vector<std::string>& list, const std::string& text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (foundation::SameText(list[i], text)) return static_cast<int>(i);
    return -1;
}

} // namespace

// The text must match the table exactly, element numbers and case included: "R1+C1" is found,
// "R2+C2" is not, although both describe the same kind of circuit. The pointer leads into a
// constant table that lasts as long as the program, so the caller must not free it.
const TCircuitDescription* FindCircuitDescription(const std::string& circuit) {
    for (const TCircuitDescription& d : kCircuitDescriptions)
        if (circuit == d.Circuit) return &d;
    return nullptr;
}

// Composes a description from the parsed model instead of the table: a heading with the element
// count, then one line per element with its kind and its parameters. An empty circuit gives an
// empty text, an unreadable one a sentence with the parser's reason.
std::string OtherCircuitDescription(const std::string& circuit) {
    if (circuit.empty()) return {};
    std::optional<TCircuitModel> model;
    int code = kCircuitOk;
    if (!ParseCircuit(circuit, model, code) || !model)
        return "The circuit " + circuit + " cannot be read: " + CircuitErrorText(code) + ".\n";
    // Indexed by the element's Type, so the entries must stay in the order of ECircuitElement.
    static constexpr const char* kKinds[kCircuitElementTypes] = {
        "resistor",
        "inductor",
        "capacitor",
        "constant phase element",
        "Warburg element",
        "finite-length transmissive diffusion",
        "finite-length reflective diffusion",
        "Gerischer element",
    };
    const size_t count = model->Elements.size();
    std::string text = "Circuit " + circuit + ", " + std::to_string(count) +
                       (count == 1 ? " element" : " elements") + " (\"+\" in series, \"/\" in parallel):\n";
    for (const TCircuitElement& e : model->Elements) {
        std::string name, params;
        // The result is not tested: for a number of 100 or more the name holds the letters alone,
        // so R150 is listed as "R".
        GetElementName(e, name);
        for (int p = 0; p < GetElementParamCount(e); ++p) {
            std::string label;
            GetElementParamName(e, p, label);
            // The exponent of a constant phase element has no unit and gets no parentheses. Q2
            // thus reads "Q2: constant phase element, Q2 (F.s^(a-1)), a2".
            const std::string unit = GetElementParamUnit(e, p);
            params += (p ? ", " : "") + label + (unit.empty() ? std::string() : " (" + unit + ")");
        }
        text += "  " + name + ": " + (e.Type < kCircuitElementTypes ? kKinds[e.Type] : "element") + ", " +
                params + "\n";
    }
    return text;
}

// Works on a copy of the user's circuits, so dropping the editor without taking Result discards
// the edits. FWorking must be set before the list is built from it. The wanted selection is fitted
// to the length of the filtered list, which may be shorter than the one it came from.
int TCircuitListEditor::Load(const std::vector<std::string>& user, uint8_t filterBits, int elementCount,
                             const std::string& filterText, int current) {
    FWorking = user;
    TCircuitListItems list = BuildCircuitList(filterBits, elementCount, FWorking, filterText);
    FItems = std::move(list.Items);
    FPredefinedCount = list.PredefinedCount;
    FSelected = ClampCurrentCircuit(current, static_cast<int>(FItems.size()));
    return FSelected;
}

// Rebuilds the shown list for another filter while FWorking, and with it every edit so far, stays.
// The selection follows the text `keep` rather than the old position, which may now belong to
// another circuit; if the filter hides that text, FSelected becomes -1.
void TCircuitListEditor::Refill(uint8_t filterBits, int elementCount, const std::string& filterText,
                                const std::string& keep) {
    TCircuitListItems list = BuildCircuitList(filterBits, elementCount, FWorking, filterText);
    FItems = std::move(list.Items);
    FPredefinedCount = list.PredefinedCount;
    FSelected = FindItem(keep);
}

// Strictly greater, because the first user circuit has a predefined one above it and must not
// change places with it. With FPredefinedCount = 3, item 3 can only move down, while item 4 can
// move up.
bool TCircuitListEditor::CanMoveUp() const {
    return ValidSelection() && FSelected > FPredefinedCount;
}

// The last item has nothing below it to change places with.
bool TCircuitListEditor::CanMoveDown() const {
    return ValidSelection() && FSelected >= FPredefinedCount &&
           FSelected < static_cast<int>(FItems.size()) - 1;
}

// Index FPredefinedCount is itself the first user circuit, hence >=. The items before it are
// predefined and not for removal.
bool TCircuitListEditor::CanModify() const {
    return ValidSelection() && FSelected >= FPredefinedCount;
}

int TCircuitListEditor::FindItem(const std::string& text) const {
    return CircuitEditorFind(FItems, text);
}

// The first match in list order wins, so the result depends on the current filter and on the order
// the user gave the circuits.
int TCircuitListEditor::CompletionIndex(const std::string& text) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (CircuitEditorStartsWith(FItems[i], text)) return static_cast<int>(i);
    return -1;
}

// Steps through the items that start with a letter, beginning after the selection and wrapping
// round. With 5 items and item 3 selected it tries 4, 0, 1, 2 and finally 3 itself, so a sole
// match is found again. An empty list skips the loop, which also keeps the modulo from dividing by
// zero.
int TCircuitListEditor::NextItemWithLetter(char letter) const {
    const int n = static_cast<int>(FItems.size());
    // Only the typed letter is raised to upper case, since element letters in circuit texts are
    // capitals.
    const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    for (int k = 1; k <= n; ++k) {
        // Without a selection the start is -1, so the first step (k = 1) tests item 0.
        const int i = ((FSelected < 0 ? -1 : FSelected) + k) % n;
        if (!FItems[i].empty() && FItems[i][0] == upper) return i;
    }
    return -1;
}

// Equivalence ignores element numbers, so "R5+C5/R6" finds an item "R1+C2/R2".
int TCircuitListEditor::FindEquivalentItem(const std::string& text) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (CircuitsEquivalent(text, FItems[i])) return static_cast<int>(i);
    return -1;
}

bool TCircuitListEditor::AddCircuit(const std::string& text) {
    return AddOrModify(text, false);
}

bool TCircuitListEditor::ModifyCircuit(const std::string& text) {
    return AddOrModify(text, true);
}

// The common path of adding and modifying: check against the lists, parse, then change. Both lists
// stay as they were until the text has passed all checks, so a false result means that nothing
// changed.
bool TCircuitListEditor::AddOrModify(const std::string& text, bool modify) {
    bool asked = false;
    const std::string replaced = modify && ValidSelection() ? FItems[FSelected] : std::string();
    // The filter may hide circuits from FItems, so the full predefined list and FWorking are
    // searched as well. Passing one `asked` through all three calls keeps it to a single question,
    // even when the same equivalent circuit stands in two of the lists.
    if (!CircuitEditorCheckEntries(text, FItems, "", asked) ||
        !CircuitEditorCheckEntries(text, PredefinedCircuits(), "", asked) ||
        !CircuitEditorCheckEntries(text, FWorking, replaced, asked))
        return false;
    std::optional<TCircuitModel> model;
    int code = 0;
    if (!ParseCircuit(text, model, code)) {
        foundation::MsgBoxW("circuit definition error : " + CircuitErrorText(code),
                            foundation::kProductCaption);
        return false;
    }
    // A new circuit goes to the end of both lists and is selected at once. It is shown even if the
    // current filter would leave it out, until the next Refill.
    if (!modify) {
        FItems.push_back(text);
        FWorking.push_back(text);
        FSelected = static_cast<int>(FItems.size()) - 1;
        return true;
    }
    // Modifying without a valid selection changes nothing and still counts as success.
    if (!ValidSelection()) return true;
    // Looked up before the item is overwritten, because the old text is the only link to the entry
    // in FWorking.
    const int working = CircuitEditorFind(FWorking, FItems[FSelected]);
    FItems[FSelected] = text;
    if (working >= 0) FWorking[working] = text;
    return true;
}

// Asks first, then takes the circuit out of both lists. A predefined circuit or a missing
// selection returns false without a question.
bool TCircuitListEditor::RemoveSelected() {
    if (!CanModify()) return false;
    // A copy, not a reference: the text is still needed for the search in FWorking after the item
    // has been erased.
    const std::string text = FItems[FSelected];
    if (foundation::MsgBoxYNW("Do you really want to remove the cicuit " + text + " ?",
                              foundation::kProductCaption) == platform::IDNO)
        return false;
    FItems.erase(FItems.begin() + FSelected);
    const int working = CircuitEditorFind(FWorking, text);
    if (working >= 0) FWorking.erase(FWorking.begin() + working);
    // The selection keeps its position and so passes to the next circuit. When the last one goes,
    // it steps back: with 5 items and item 4 removed, min(4, 3) selects item 3. An emptied list
    // gives -1.
    FSelected = std::min(FSelected, static_cast<int>(FItems.size()) - 1);
    return true;
}

void TCircuitListEditor::MoveUp() {
    if (!CanMoveUp()) return;
    // Searched before the swap; afterwards FItems[FSelected] would name the neighbour instead.
    const int working = CircuitEditorFind(FWorking, FItems[FSelected]);
    std::swap(FItems[FSelected], FItems[FSelected - 1]);
    // The selection moves along with its circuit, so repeated calls carry the same one further up.
    --FSelected;
    // Greater than 0 covers two cases: -1, the circuit is not in FWorking, and 0, it is already
    // first there.
    if (working > 0) std::swap(FWorking[working], FWorking[working - 1]);
}

void TCircuitListEditor::MoveDown() {
    if (!CanMoveDown()) return;
    // As in MoveUp, the position in FWorking is taken while FSelected still points to the moving
    // circuit.
    const int working = CircuitEditorFind(FWorking, FItems[FSelected]);
    std::swap(FItems[FSelected], FItems[FSelected + 1]);
    ++FSelected;
    if (working >= 0 && working + 1 < static_cast<int>(FWorking.size()))
        std::swap(FWorking[working], FWorking[working + 1]);
}

// Gives the user's circuits and the selection as an index into the full list, where the predefined
// circuits come first and the user's follow. With allCircuits the shown list is taken to be that
// full list already, so its positions are used directly; otherwise the selection is translated
// through its text.
TCircuitListEditor::TResult TCircuitListEditor::Result(bool allCircuits) const {
    TResult r;
    if (allCircuits) {
        // The size test keeps begin() + kPredefinedCircuitCount from passing the end of a shorter
        // list; User then stays empty.
        if (FItems.size() > static_cast<size_t>(kPredefinedCircuitCount))
            r.User.assign(FItems.begin() + kPredefinedCircuitCount, FItems.end());
        r.CurCircuit = ValidSelection() ? FSelected : -1;
        return r;
    }
    r.User = FWorking;
    // Without a selection CurCircuit keeps the value a new TResult has.
    if (!ValidSelection()) return r;
    const int predefined = CircuitEditorFind(PredefinedCircuits(), FItems[FSelected]);
    const int user = CircuitEditorFind(r.User, FItems[FSelected]);
    // The predefined list is asked first and wins if both hold the text. A user circuit at
    // position 2 of FWorking becomes kPredefinedCircuitCount + 2; a text found in neither gives
    // -1.
    r.CurCircuit = predefined >= 0 ? predefined : user >= 0 ? kPredefinedCircuitCount + user : -1;
    return r;
}

} // namespace lu::simulation
