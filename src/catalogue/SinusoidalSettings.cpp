/*
 * Converts stored parameter blocks of the older code 91 layout and reads excitation values out of
 * data files. Each reader goes through LoadBlock, which gets the block from the bound loader and
 * accepts it only if code, parameter count and step size match. That match is what makes the fixed
 * byte offsets in the readers valid. The converter works on blocks its caller has prepared and
 * uses the same little-endian float layout as the readers.
 */
#include "catalogue/SinusoidalSettings.h"
#include "catalogue/Services.h"

#include <bit>
#include <cstring>

#include "foundation/LuUnits.h"
#include "platform/Folders.h"
#include "catalogue/LayoutData.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::catalogue {
namespace {

constexpr int kLASVCode = expcode::OldLASV;
constexpr int32_t kOldStepSize = 35;
// The old 35 bytes plus two 4-byte range limits.
constexpr int32_t kNewStepSize = 43;

// Assembles the value from little-endian bytes, so neither host byte order nor alignment matters.
// The caller must ensure that four bytes exist at the offset.
float FloatAt(const std::vector<uint8_t>& data, size_t offset) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

// Loads the file's block when the file exists; the block must be of `code` with `nbParam` parameters
// whose stored widths sum to `stepSize`, and hold at least one step.
enum class ELoad { Missing, Refused, Loaded };

// Missing is kept apart from Refused because the readers leave their outputs alone for the first
// and write defaults for the second.
ELoad LoadBlock(const std::string& fileName, int code, int nbParam, int stepSize,
                datafiles::TParamBlock& block) {
    if (!platform::FileExists(fileName)) return ELoad::Missing;
    uint16_t expCode = 0;
    bool ok = false;
    // An exception from the loader counts as a refusal, so it does not reach the readers' callers.
    try {
        IFileSettingsLoader* loader = CatalogueServices().FileSettingsLoader.Get();
        ok = loader != nullptr && loader->LoadFileSettings(fileName, expCode, block);
    } catch (...) {
        ok = false;
    }
    // The width check uses the stored types, in which a double takes 8 bytes, so the technique
    // tables must be filled before a file is read.
    if (!ok || expCode != code || block.pBuf.empty() || block.NbParam != nbParam ||
        StepSize(code, nbParam, TechniqueTables().PARAM_TYPE_FILE) != stepSize ||
        block.pBuf.size() < static_cast<size_t>(stepSize))
        return ELoad::Refused;
    return ELoad::Loaded;
}

} // namespace

// Writes only the row of code 91, and in it only the slots the old layout lists; the caller's
// other cells keep their contents.
void SetLASVOldTitles(uint8_t (&counts)[kMaxExpCode + 1],
                      std::string (&titles)[kMaxExpCode + 1][NB_PARAM_MAX], TParamTypeTable& types,
                      uint8_t (&kinds)[kMaxExpCode + 1][NB_PARAM_MAX]) {
    const auto layout = LASVOldLayout();
    counts[kLASVCode] = static_cast<uint8_t>(layout.size());
    for (const TOldSlotDef& slot : layout) {
        titles[kLASVCode][slot.Slot] = slot.Title;
        types[kLASVCode][slot.Slot] = slot.Type;
        kinds[kLASVCode][slot.Slot] = slot.Kind;
    }
}

bool CopyLASVparam0_1(datafiles::TParamBlock& newBlock, const datafiles::TParamBlock& oldBlock,
                      int32_t sweepSize, int32_t oSweepSize, const float (&extras)[2]) {
    if (!CheckParamConversion("CopyLASVparam0_1", oldBlock, newBlock, oSweepSize, sweepSize, kOldStepSize,
                              kNewStepSize, 14, 16))
        return false;
    const size_t steps = newBlock.NbSweep;
    // The check above only rules out empty buffers. Three steps, for example, need 129 new and 105
    // old bytes; without this test the copy loop could run past either end.
    if (newBlock.pBuf.size() < steps * kNewStepSize || oldBlock.pBuf.size() < steps * kOldStepSize)
        return false;
    // {new offset, width, old offset}; the range limits (29, 33) come from the caller.
    // clang-format off
    static constexpr int kMoves[][3] = {{0, 4, 0},   {4, 1, 4},   {5, 4, 5},   {9, 1, 9},   {10, 4, 10},
                                        {14, 1, 14}, {15, 4, 15}, {19, 1, 19}, {20, 4, 20}, {24, 4, 24},
                                        {28, 1, 28}, {37, 1, 29}, {38, 1, 30}, {39, 4, 31}};
    // clang-format on
    for (size_t step = 0; step < steps; ++step) {
        // Bytes 0 to 28 keep their offsets. Old bytes 29, 30 and 31 onward move up by 8, to 37, 38
        // and 39, which leaves 29 to 36 for the limits.
        uint8_t* to = newBlock.pBuf.data() + step * kNewStepSize;
        const uint8_t* from = oldBlock.pBuf.data() + step * kOldStepSize;
        for (const auto& move : kMoves)
            std::memcpy(to + move[0], from + move[2], static_cast<size_t>(move[1]));
        // Every step receives the same two limits, low byte first, at 29 to 32 and 33 to 36.
        for (int i = 0; i < 2; ++i) {
            const uint32_t bits = std::bit_cast<uint32_t>(extras[i]);
            for (int b = 0; b < 4; ++b)
                to[29 + 4 * i + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
    }
    return true;
}

bool ReadCASPFileSettings(const std::string& fileName, float& freq, float& va) {
    datafiles::TParamBlock block;
    switch (LoadBlock(fileName, 95, 9, 27, block)) {
    case ELoad::Missing:
        return false;
    case ELoad::Refused:
        freq = 1;
        va = 0;
        return false;
    case ELoad::Loaded:
        break;
    }
    // The stored number is scaled by the unit code in the byte after it, so the caller gets hertz.
    freq = FloatAt(block.pBuf, 0) * foundation::FrequencyUnitToHertz(block.pBuf[4]);
    va = FloatAt(block.pBuf, 5);
    return true;
}

bool ReadLASVFileSettings(const std::string& fileName, float& freq, float& e1, float& e2, uint8_t& e1Ref,
                          uint8_t& e2Ref) {
    datafiles::TParamBlock block;
    // Asks for the 16-parameter layout, so a block still in the 14-parameter form is refused.
    switch (LoadBlock(fileName, kLASVCode, 16, kNewStepSize, block)) {
    case ELoad::Missing:
        return false;
    case ELoad::Refused:
        freq = 1;
        e1 = 0;
        e2 = 0.01f;
        e1Ref = 4;
        e2Ref = 4;
        return false;
    case ELoad::Loaded:
        break;
    }
    // These offsets are those CopyLASVparam0_1 writes: a float at 5 with its unit at 9, then two
    // floats at 10 and 15, each followed by its reference byte.
    freq = FloatAt(block.pBuf, 5) * foundation::FrequencyUnitToHertz(block.pBuf[9]);
    e1 = FloatAt(block.pBuf, 10);
    e1Ref = block.pBuf[14];
    e2 = FloatAt(block.pBuf, 15);
    e2Ref = block.pBuf[19];
    return true;
}

bool ReadCASP2FileSettings(const std::string& fileName, float& freq, float& va) {
    datafiles::TParamBlock block;
    // The step size equals that of code 91, but the block has 13 parameters; code and count tell
    // them apart.
    switch (LoadBlock(fileName, 126, 13, 43, block)) {
    case ELoad::Missing:
        return false;
    case ELoad::Refused:
        freq = 1;
        va = 0;
        return false;
    case ELoad::Loaded:
        break;
    }
    freq = FloatAt(block.pBuf, 5) * foundation::FrequencyUnitToHertz(block.pBuf[9]);
    // Scaled by 1000, so a stored 0.02 is returned as 20; ReadCASPFileSettings returns its stored
    // value unscaled.
    va = FloatAt(block.pBuf, 10) * 1000.0f;
    return true;
}

} // namespace lu::catalogue
