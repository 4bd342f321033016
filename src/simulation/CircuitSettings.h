#pragma once
// The impedance circuit tools' section of the options file ("Circuit"): the current circuit, the
// user's own circuits and how the circuit editor filters its list. Main thread only.
#include <string>
#include <vector>

#include "foundation/SettingsSection.h"

namespace lu::foundation {
struct TUserSettings;
}

namespace lu::simulation {

// The circuits are "Circuit0".."Circuit" + (CircuitNb - 1); empty ones are skipped, and the count
// never reaches beyond the keys the section holds.
class TCircuitSettingsSection : public foundation::ISettingsSection {
public:
    TCircuitSettingsSection(foundation::TUserSettings& values, std::vector<std::string>& circuits)
        : Values(values), Circuits(circuits) {}
    std::string SectionName() const override { return "Circuit"; }
    void Read(const platform::TIniFile& ini) override;
    void Write(platform::TIniFile& ini) const override;

private:
    foundation::TUserSettings& Values;
    std::vector<std::string>& Circuits;
};

} // namespace lu::simulation
