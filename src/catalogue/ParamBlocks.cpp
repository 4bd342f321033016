/*
 * Allocates the data of parameter blocks and checks block pairs before a layout conversion. The
 * two functions share no state; a converter calls the check before it copies anything.
 */
#include "catalogue/ParamBlocks.h"

#include <new>

#include "foundation/LuMessages.h"

namespace lu::catalogue {

int32_t AllocParamBuffer(std::vector<uint8_t>& data, int code, int32_t nbSweep, const TParamTypeTable& types,
                         int32_t nbParam) {
    // The product is taken in 64 bits because it can pass the int32_t limit: 50,000,000 steps of
    // 43 bytes make 2,150,000,000, which is answered with 0 below.
    const int64_t size = static_cast<int64_t>(nbSweep) * StepSize(code, nbParam, types);
    if (size <= 0) return static_cast<int32_t>(size < 0 ? size : 0);
    if (size > INT32_MAX) return 0;
    try {
        // The zero-filled buffer is built aside and swapped in, so a failed allocation leaves the
        // old data whole.
        std::vector<uint8_t> fresh(static_cast<size_t>(size), 0);
        data.swap(fresh);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<int32_t>(size);
}

// Stops at the first mismatch, so one call shows at most one box. Buffers are tested only for
// being empty; a converter must itself check that they hold all their steps.
bool CheckParamConversion(const std::string& name, const datafiles::TParamBlock& oldBlock,
                          const datafiles::TParamBlock& newBlock, int32_t oSweepSize, int32_t sweepSize,
                          int32_t oldStepSize, int32_t newStepSize, int32_t oldNbParam, int32_t newNbParam) {
    auto fail = [](const std::string& text) {
        foundation::MyMessageBox(text, foundation::kProductCaption, 48);
        return false;
    };
    if (oSweepSize != oldStepSize)
        return fail(name + "() oSweepSize = " + std::to_string(oSweepSize) + " <> " +
                    std::to_string(oldStepSize) + " !");
    if (sweepSize != newStepSize)
        return fail(name + "() SweepSize = " + std::to_string(sweepSize) + " <> " +
                    std::to_string(newStepSize) + " !");
    if (oldBlock.pBuf.empty()) return fail(name + "() oparam.pBuf = nil !");
    if (newBlock.pBuf.empty()) return fail(name + "() param.pBuf = nil !");
    if (oldBlock.NbParam != oldNbParam)
        return fail(name + "() oparam.NbParam = " + std::to_string(oldBlock.NbParam) + " <> " +
                    std::to_string(oldNbParam) + " !");
    if (newBlock.NbParam != newNbParam)
        return fail(name + "() param.NbParam = " + std::to_string(newBlock.NbParam) + " <> " +
                    std::to_string(newNbParam) + " !");
    return true;
}

} // namespace lu::catalogue
