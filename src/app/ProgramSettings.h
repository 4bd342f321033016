#pragma once
// The sections of the options file, each kept by its subsystem, as the program owns them: built once
// with the program object and given, as one list in writing order, to the options file when the main
// window reads it at start-up and writes it at close.
#include <memory>
#include <string>
#include <vector>

#include "foundation/SettingsSection.h"

namespace lu::foundation {
struct TUserSettings;
}

namespace lu::experiments {
struct TOnlineCheckSettings;
}

namespace lu::app {

class TProgramSettings {
public:
    // The values the sections read and write: the foundation's user settings and the online check's.
    // `userCircuits` (the simulation session's) outlives the sections.
    TProgramSettings(foundation::TUserSettings& userSettings, experiments::TOnlineCheckSettings& onlineCheck,
                     std::vector<std::string>& userCircuits);
    ~TProgramSettings();
    TProgramSettings(const TProgramSettings&) = delete;
    TProgramSettings& operator=(const TProgramSettings&) = delete;

    // Custom units, options (with the screen ratio in its place), file dialogs, graph, text import,
    // circuits, channels, online check: the order in which a new file gets them.
    const foundation::TSettingsSections& Sections() const { return List; }

private:
    struct TParts;
    std::unique_ptr<TParts> Parts;
    foundation::TSettingsSections List;
};

} // namespace lu::app
