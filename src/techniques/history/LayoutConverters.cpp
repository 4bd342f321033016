#include "techniques/history/LayoutConverters.h"

#include "techniques/catalogue/SinusoidalSettings.h"

namespace lu::history {
namespace {

// The large-amplitude sinusoidal voltammetry, version 0 to 1: the two range limits come from the
// advanced parameters (zero when the file has none).
bool ConvertLASV0to1(datafiles::TParamBlock& newBlock, const datafiles::TParamBlock& oldBlock,
                     int32_t sweepSize, int32_t oldSweepSize, const float* extras) {
    const float limits[2] = {extras ? extras[0] : 0.0f, extras ? extras[1] : 0.0f};
    return catalogue::CopyLASVparam0_1(newBlock, oldBlock, sweepSize, oldSweepSize, limits);
}

struct TNamedConverter {
    const char* Name;
    datafiles::TParamConverter (*Make)();
};

const TNamedConverter kConverters[] = {
    {"CopyLASVparam0_1", [] { return datafiles::TParamConverter(&ConvertLASV0to1); }},
};

} // namespace

datafiles::TParamConverter FindLayoutConverter(const std::string& name) {
    for (const TNamedConverter& c : kConverters)
        if (name == c.Name) return c.Make();
    return {};
}

} // namespace lu::history
