/*
 * Seeds the generator from the monotonic clock, folding the 64-bit tick count into 32 bits by XOR.
 */
#include "analysis/math/VrRandom.h"

#include <chrono>

namespace lu::analysis {

void TRandomGenerator::Reseed() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    State = static_cast<uint32_t>(static_cast<uint64_t>(ticks) ^ (static_cast<uint64_t>(ticks) >> 32));
}

} // namespace lu::analysis
