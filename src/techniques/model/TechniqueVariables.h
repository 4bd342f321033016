#pragma once
// Whether the data files of a technique give a variable, for the graph representations.
#include <cstdint>

namespace lu::techniques {

// The files of the techniques of experiment code `code` give `var`: recorded, an equivalent
// (`allowEquivalent`), computed from what they record (`computedAllowed`) or, for cycling techniques,
// a charge (`addCharges`); `found` is the variable to read, 0 when none.
bool TechniqueProvidesVariable(int16_t var, int32_t code, bool allowEquivalent, bool computedAllowed,
                               bool addCharges, int16_t& found);

} // namespace lu::techniques
