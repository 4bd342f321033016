#pragma once
// What the circuit model editor does without its window: the list it shows (predefined circuits, then
// the user's, filtered), the working copy of the user's circuits that Add, Modify, Remove and the moves
// change, the completion of a typed circuit, the checks before a circuit joins the list (already listed,
// equivalent to a listed one, not parsable; the questions go through the message boxes), the user list
// and current circuit that OK leaves, and the table of circuits with a description, their formula and
// Nyquist pictures and their equivalent circuits. Texts are Windows-1252.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lu::simulation {

// What the editor's pane shows for a circuit of the table (empty texts show nothing).
struct TCircuitDescription {
    const char* Circuit;
    const char* Description;
    const char* FormulaPicture; // "z..."
    const char* NyquistPicture; // "n..."
    std::array<const char*, 3> Equivalents;
    bool AlphaPanel; // the equivalences hold for equal constant-phase exponents
};
// The row of the table for the exact text (case-sensitive), nullptr for any other circuit.
const TCircuitDescription* FindCircuitDescription(const std::string& circuit);
// What the pane says of a circuit the table does not describe (one of the user's): the circuit, then one
// line per element in the order of the text, with what it is and its parameters and their units; why it
// cannot be read when it cannot. Empty for an empty text. Lines end with "\n".
std::string OtherCircuitDescription(const std::string& circuit);

class TCircuitListEditor {
public:
    // The working copy starts as `user`; the list is filled with the filter and `current` (brought into
    // the list) selected. Returns the selection.
    int Load(const std::vector<std::string>& user, uint8_t filterBits, int elementCount,
             const std::string& filterText, int current);
    // The list filled again for a filter, the item equal to `keep` (ignoring case) selected, or none.
    void Refill(uint8_t filterBits, int elementCount, const std::string& filterText, const std::string& keep);

    const std::vector<std::string>& Items() const { return FItems; }
    const std::vector<std::string>& Working() const { return FWorking; }
    int PredefinedCount() const { return FPredefinedCount; }
    int Selected() const { return FSelected; }
    bool ValidSelection() const { return FSelected >= 0 && FSelected < static_cast<int>(FItems.size()); }
    void Select(int index) { FSelected = index; }

    // Predefined circuits are neither moved, modified nor removed; user circuits move among themselves.
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    bool CanModify() const;

    // The first item equal to `text` ignoring case, -1 when none.
    int FindItem(const std::string& text) const;
    // The first item whose beginning equals the text ignoring case, -1 when none.
    int CompletionIndex(const std::string& text) const;
    // The next item after the selection (wrapping round) that starts with the letter (either case), -1
    // when none.
    int NextItemWithLetter(char letter) const;
    // The first item equivalent to the text (equality ignoring case included), -1 when none.
    int FindEquivalentItem(const std::string& text) const;

    // The checks and the change of Add and Modify: false when refused (warning shown) or declined.
    bool AddCircuit(const std::string& text);
    bool ModifyCircuit(const std::string& text);
    // The selected user circuit removed after the question; false when there is none or No was answered.
    bool RemoveSelected();
    void MoveUp();
    void MoveDown();

    // What OK leaves: the user circuits and the current circuit.
    struct TResult {
        std::vector<std::string> User;
        int CurCircuit = -1;
    };
    TResult Result(bool allCircuits) const;

private:
    bool AddOrModify(const std::string& text, bool modify);
    std::vector<std::string> FItems, FWorking;
    int FPredefinedCount = 0;
    int FSelected = -1;
};

} // namespace lu::simulation
