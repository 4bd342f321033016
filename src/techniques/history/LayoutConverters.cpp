/*
 * Registers the layout tables of technique code 91 and turns a converter's name into a callable.
 * The tables name each other by string: an attempt pairs a label set with a converter, and the
 * engine resolves both names when asked. The conversion itself runs in the catalogue, reached
 * through the record's external function pointer.
 */
#include "techniques/history/LayoutConverters.h"

#include "catalogue/SinusoidalSettings.h"
#include "techniques/history/LayoutEngine.h"
#include "techniques/history/LayoutFamilies.h"

namespace lu::history {
namespace {

// The large-amplitude sinusoidal voltammetry, version 0 to 1: the two range limits come from the
// advanced parameters (zero when the file has none).
bool ConvertLASV0to1(datafiles::TParamBlock& newBlock, const datafiles::TParamBlock& oldBlock,
                     int32_t sweepSize, int32_t oldSweepSize, const float* extras) {
    const float limits[2] = {extras ? extras[0] : 0.0f, extras ? extras[1] : 0.0f};
    return catalogue::CopyLASVparam0_1(newBlock, oldBlock, sweepSize, oldSweepSize, limits);
}

// With no mapping rows, the engine hands the whole block to the function at the end of the record.
const TConverterRecord kSinusoidalConverters[] = {
    {"CopyLASVparam0_1", 91, 14, 35, 16, 43, "SetLASVOldTitles", {}, &ConvertLASV0to1},
};

const TLabelSet kSinusoidalLabelSets[] = {
    {"SetLASVOldTitles", {91}, {}, 35, nullptr, {}, &catalogue::SetLASVOldTitles},
};

// Both names must match the tables above exactly; an unknown name resolves to a null pointer.
const TTextAttempt kLASVAttempts[] = {{"SetLASVOldTitles", "CopyLASVparam0_1"}};

const TAttemptList kSinusoidalAttempts[] = {{{91}, kLASVAttempts}};

} // namespace

const TLayoutFamily& SinusoidalLayouts() {
    static const TLayoutFamily family{
        "sinusoidal", kSinusoidalConverters, kSinusoidalLabelSets, kSinusoidalAttempts, {}};
    return family;
}

datafiles::TParamConverter FindLayoutConverter(const std::string& name) {
    const TConverterRecord* record = FindConverterRecord(name);
    if (!record) return {};
    // Capturing the bare pointer is enough because the records have static storage and outlive the
    // callable.
    return [record](datafiles::TParamBlock& newBlock, const datafiles::TParamBlock& oldBlock,
                    int32_t sweepSize, int32_t oldSweepSize, const float* extras) {
        return RunConverter(*record, newBlock, oldBlock, sweepSize, oldSweepSize, extras);
    };
}

} // namespace lu::history
