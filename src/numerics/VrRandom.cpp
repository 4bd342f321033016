/*
 * Restarts the random sequence from a clock-derived state.
 */
#include "numerics/VrRandom.h"

#include <chrono>

namespace lu::numerics {

void TRandomGenerator::Reseed() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // The XOR folds in the high 32 bits, which the narrowing cast alone would drop.
    State = static_cast<uint32_t>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32));
}

} // namespace lu::numerics
