/*
 * Loads and saves the "Circuit" section of the options file. The object owns no data: Read fills,
 * and Write stores, a settings record and a circuit list that it holds by reference, so both must
 * outlive it. Read and Write share their key names, and a key changed in one has to be changed in
 * the other.
 */
#include "simulation/CircuitSettings.h"

#include "foundation/LuFormat.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"

#include <algorithm>

namespace lu::simulation {

using foundation::kShortStringCapacity;
using foundation::ReadIniText;

void TCircuitSettingsSection::Read(const platform::TIniFile& ini) {
    foundation::TUserSettings& s = Values;
    const char* sec = "Circuit";
    s.CurCircuit = ini.ReadInteger(sec, "CurCircuit", 0);
    auto& circuits = Circuits;
    circuits.clear();
    const foundation::TIniSectionValues values(ini, sec);
    // A stored count larger than the section's number of values is cut to that number, so a
    // damaged CircuitNb cannot cause a huge loop; a negative one reads nothing.
    const int32_t n = std::min(ini.ReadInteger(sec, "CircuitNb", 0), values.Count());
    for (int32_t i = 0; i < n; ++i) {
        const std::string* c = values.Find("Circuit" + std::to_string(i));
        // Skipped entries leave no gap: if Circuit1 is empty, Circuit2 becomes item 1.
        if (c && !c->empty()) circuits.push_back(c->substr(0, kShortStringCapacity));
    }
    s.DisplayCircuitOpt = static_cast<uint8_t>(ini.ReadInteger(sec, "DisplayCircuitOpt", 0));
    s.DisplayCircuitNbElts = static_cast<uint8_t>(ini.ReadInteger(sec, "DisplayCircuitNbElts", 4));
    s.DisplayCircuitElts = ReadIniText(ini, sec, "DisplayCircuitElts", "R,C");
}

void TCircuitSettingsSection::Write(platform::TIniFile& ini) const {
    const foundation::TUserSettings& s = Values;
    const char* sec = "Circuit";
    ini.WriteInteger(sec, "CurCircuit", s.CurCircuit);
    const auto& circuits = Circuits;
    ini.WriteInteger(sec, "CircuitNb", static_cast<int32_t>(circuits.size()));
    for (size_t i = 0; i < circuits.size(); ++i)
        ini.WriteString(sec, "Circuit" + std::to_string(i), circuits[i]);
    ini.WriteInteger(sec, "DisplayCircuitOpt", s.DisplayCircuitOpt);
    ini.WriteInteger(sec, "DisplayCircuitNbElts", s.DisplayCircuitNbElts);
    ini.WriteString(sec, "DisplayCircuitElts", s.DisplayCircuitElts);
}

} // namespace lu::simulation
