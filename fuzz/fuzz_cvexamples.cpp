// The CV simulation examples file (the custom examples of section "CVsim" of the program folder's
// examples file): the count, every example loaded for the simulation and the fit page with its title and
// comments, the search of an example equal to the settings, and a custom example removed.
#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "foundation/AnalysisSettings.h"
#include "simulation/CVSimExamples.h"

using namespace lu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    fuzz::WriteInput(data, size, "bin/Ondrix.ini");
    simulation::TCVExamplesState state;
    const int custom = simulation::ReadCustomExampleCount(state);
    constexpr int kCustomLoaded = 32;
    const int last = simulation::kCVBuiltInExamples + std::min(custom, kCustomLoaded);
    for (int index = 0; index <= last; ++index)
        for (const int page : {simulation::kCVSimPage, simulation::kCVFitPage}) {
            simulation::TCVsimParam params;
            if (!simulation::LoadCVsimExample(state, index, page, params)) continue;
            simulation::CVsimExampleTitle(index);
            simulation::CVsimExampleComments(index);
            std::vector<std::string> lines;
            simulation::CVsimParamsToText(params, lines, page);
            simulation::FindCVsimExample(state, params, page);
        }
    if (custom > 0) simulation::RemoveCustomCVsimExample(state, simulation::kCVBuiltInExamples);
    return 0;
}
