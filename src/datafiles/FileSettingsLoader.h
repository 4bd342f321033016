#pragma once
// The data files as the technique catalogue's readers see them: the exp code and the parameter block
// (in the current layout) of a data file's settings module.
#include "catalogue/SinusoidalSettings.h"

namespace lu::datafiles {

class TDataFileSettingsLoader final : public catalogue::IFileSettingsLoader {
public:
    // False when the file has no readable settings module.
    bool LoadFileSettings(const std::string& fileName, uint16_t& expCode, TParamBlock& block) override;
};

// The program's one loader.
TDataFileSettingsLoader& DataFileSettingsLoader();

} // namespace lu::datafiles
