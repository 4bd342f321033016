#pragma once
// The circuits the impedance tools offer: 135 predefined circuits built into the program, followed by
// the user's own (UserCircuits), filtered for display by number of elements or by element letters.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simulation/Circuit.h"

namespace lu::simulation {

inline constexpr int kPredefinedCircuitCount = 135;
// The built-in circuits, in their fixed order.
const std::vector<std::string>& PredefinedCircuits();

// Display filter bits: bit 0 by number of elements, bit 1 by element letters; 0 shows everything.
inline constexpr uint8_t kFilterByCount = 1, kFilterByLetters = 2;

// Per element type: 0 no condition, -1 at least one, n > 0 exactly n.
using TElementCounts = std::array<int, kCircuitElementTypes>;

// The element type of letters ("R", "wd", ...), -1 when they name none.
int ElementTypeFromLetters(const std::string& letters);
// The number of elements of each type in a circuit text (runs of element letters).
TElementCounts CountCircuitElements(const std::string& circuit);
// The wanted counts of a filter text such as "R,C" or "R2,Q1".
TElementCounts ParseElementFilter(const std::string& filterText);
bool CircuitPassesFilter(const std::string& circuit, uint8_t filterBits, int elementCount,
                         const TElementCounts& wanted, const std::string& filterText);

// What a circuit list shows: the predefined circuits that pass, then the user circuits that pass.
struct TCircuitListItems {
    std::vector<std::string> Items;
    int PredefinedCount = 0; // items from this index on are user circuits
};
TCircuitListItems BuildCircuitList(uint8_t filterBits, int elementCount, const std::vector<std::string>& user,
                                   const std::string& filterText);
// The current circuit brought into the list: below 0 gives 0, past the end the last item (-1 for an
// empty list).
int ClampCurrentCircuit(int current, int itemCount);

} // namespace lu::simulation
