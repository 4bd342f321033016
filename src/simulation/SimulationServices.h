#pragma once
// What the rest of the program needs of the impedance and voltammetry tools before those tools exist:
// the check of equivalent-circuit parameter labels and the count of electron transfers of a mechanism.
// Texts are Windows-1252.
#include <cstdint>
#include <string>

namespace lu::simulation {

// True when the text is a circuit parameter label as the fitted-parameter files write it: the
// parameter letters ("R", "L", "C", "Q", "a", "s", "Rd", "td", "RG", "tG", case-sensitive), a number
// 0..99, then "/" and that parameter's unit ("Ohm", "H", "F", "F.s^(a-1)", "Ohm.s^-1/2", "s"), or no
// unit for "a" alone: R1/Ohm, Q12/F.s^(a-1), a3, tG1/s. False for anything else. Never throws.
bool CheckParamName(const std::string& label);

// Number of capital letters "E" in a cyclic-voltammetry mechanism (its electron-transfer steps),
// at most 255.
uint8_t CountElectronTransfers(const std::string& mechanism);

} // namespace lu::simulation
