#pragma once
// The monitor formats by which the user states the physical width-to-height ratio of the screen
// (for axes with equal scales), and the current ratio (-1: automatic, from the screen itself).
#include <string>
#include <vector>

#include "foundation/SettingsSection.h"

namespace lu::graphs {

// The seven format names in table order: "auto", "3/2", "4/3", "5/4", "9/5", "16/9", "16/10".
const std::vector<std::string>& ScreenRatioNames();
// The ratio of the format of that name (exact comparison); -1 for "auto" and for any other text.
double ScreenRatioFromName(const std::string& name);
// The name of the first format whose ratio lies within 1e-4 of the value, else "auto".
std::string ScreenRatioToName(double ratio);

// The user's current ratio (main thread), set by the graph properties dialog and the user settings.
extern double CurrentScreenRatio;

// Start-up: no ratio chosen yet. Re-runnable.
void InitialiseScreenRatio();
// The ratio set from a format name, and the name of the current ratio.
void ApplyScreenRatioName(const std::string& name);
std::string CurrentScreenRatioName();

// The key "ScreenRatio" of the options section "Options" (foundation::TOptionsSection keeps its place
// among the other options): read, it sets the current ratio ("-1" and unknown names: automatic);
// written, it is the name of the current ratio.
class TScreenRatioSection : public foundation::ISettingsSection {
public:
    std::string SectionName() const override { return "Options"; }
    void Read(const platform::TIniFile& ini) override;
    void Write(platform::TIniFile& ini) const override;
};

} // namespace lu::graphs
