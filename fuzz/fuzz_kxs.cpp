// The experiment settings file (.kxs): the technique sequence and the values of the inline techniques.
#include "FuzzSupport.h"
#include "experiments/LuExperiment.h"
#include "experiments/PlayList.h"
#include "techniques/model/TechniqueFactory.h"

using namespace lu::experiments;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    static const bool factory = (lu::techniques::InitialiseTechniqueFactory(), true);
    (void)factory;
    const std::string path = lu::fuzz::WriteInput(data, size, "input.kxs");
    TExperiment experiment;
    // Raw data files named by the file are the data-file target's; here only the inline techniques.
    TPlayList::LoadPlaylist(
        experiment, path, [&] { experiment.RemoveTechniques(); },
        [&](int32_t id, const std::string&, bool, int32_t) {
            if (id >= 0 && experiment.Techniques().Count() < 200) experiment.AddTechnique(id);
        });
    std::string reason;
    bool recording = false;
    experiment.IsExperimentValid(reason, recording);
    return 0;
}
