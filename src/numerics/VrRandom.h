#pragma once
// The program's pseudo-random generator: a 32-bit linear congruential one,
// state := state x 134775813 + 1 (modulo 2^32), u = state / 2^32 in [0, 1). The simulations that add noise
// reseed it from the clock at their start; tests give it a seed.
#include <cstdint>

namespace lu::numerics {

class TRandomGenerator {
public:
    explicit TRandomGenerator(uint32_t seed = 0) : State(seed) {}

    // Takes a seed from the steady clock's ticks.
    void Reseed();
    void Seed(uint32_t seed) { State = seed; }
    uint32_t GetState() const { return State; }

    // The next uniform number in [0, 1).
    double Next() {
        State = State * 134775813u + 1u;
        return static_cast<double>(State) / 4294967296.0;
    }

private:
    uint32_t State;
};

} // namespace lu::numerics
