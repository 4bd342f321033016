#pragma once
// A technique as the data-file writer sees it: what a data file's header takes from the technique (its id,
// recorded variables, parameters and settings), for the run's data files and for a recovery file alike.
#include <cstdint>

#include "datafiles/Recording.h"
#include "foundation/LuException.h"
#include "techniques/model/Technique.h"

namespace lu::techniques {

class TRecordedTechnique final : public datafiles::IRecordedTechnique {
public:
    explicit TRecordedTechnique(TTechnique& technique) : Tech(technique) {}
    int32_t GetTechID() const override { return Tech.GetTechID(); }
    void InitFileVar(datafiles::TFileVarRec& header, bool compensation, bool secondSet) override {
        Tech.InitFileVar(header, compensation, secondSet);
    }
    bool GetParams(datafiles::TParamBlock& block) override { return Tech.GetParams(block); }
    datafiles::TTechniqueSettings& Settings() override {
        if (!Tech.Settings) throw foundation::EResult::CreateText("technique without settings");
        return *Tech.Settings;
    }

private:
    TTechnique& Tech;
};

} // namespace lu::techniques
