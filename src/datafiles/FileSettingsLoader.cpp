/*
 * Adapts the settings-module reader to the catalogue's loader interface, through one object shared
 * by all callers.
 */
#include "datafiles/FileSettingsLoader.h"

#include "datafiles/SettingsModule.h"

namespace lu::datafiles {

bool TDataFileSettingsLoader::LoadFileSettings(const std::string& fileName, uint16_t& expCode,
                                               TParamBlock& block) {
    TFileSettings settings;
    int handle = -1;
    if (!datafiles::LoadFileSettings(handle, fileName, true, settings)) return false;
    // Tested before the cast, which would turn -1 into 65535; on failure expCode and block keep
    // their values.
    if (settings.ExpCode < 0) return false;
    expCode = static_cast<uint16_t>(settings.ExpCode);
    block = std::move(settings.Params);
    return true;
}

TDataFileSettingsLoader& DataFileSettingsLoader() {
    static TDataFileSettingsLoader loader;
    return loader;
}

} // namespace lu::datafiles
