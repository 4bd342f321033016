/*
 * Runs a list of settings sections against one open ini file: a read confines a failure to its
 * section, a write stops at the first.
 */
#include "foundation/SettingsSection.h"

#include "foundation/LuException.h"

namespace lu::foundation {

bool ReadSettingsSections(const platform::TIniFile& ini, const TSettingsSections& sections,
                          const char* routine) {
    bool ok = true;
    for (ISettingsSection* section : sections) {
        const bool done = Guarded("", routine, {ini.FileName(), section->SectionName()}, false, [&] {
            section->Read(ini);
            return true;
        });
        // Guarded runs before this `&&`; behind it, one failure would skip the later sections.
        ok = ok && done;
    }
    return ok;
}

void WriteSettingsSections(platform::TIniFile& ini, const TSettingsSections& sections) {
    for (const ISettingsSection* section : sections)
        section->Write(ini);
}

} // namespace lu::foundation
