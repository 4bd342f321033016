#pragma once
// The measured spectrum of the Z fit benchmarks: a circuit's impedance at 10 points a decade from `from`
// down over `count` points (frequencies rounded to 32 bits); each of Re and Im is multiplied by
// 1 + noise (2u - 1), u from the program's generator seeded with `seed` (the scripts beside the benchmarks
// draw the same numbers).
#include "numerics/VrRandom.h"
#include "simulation/ZFit.h"

#include <cmath>
#include <cstdint>

namespace lu::simulation {

inline TMeasuredImpedance ZFitBenchSpectrum(const TCircuitModel& truth, double from, int count, double noise,
                                            uint32_t seed = 1) {
    TMeasuredImpedance m;
    numerics::TRandomGenerator rng(seed);
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(from * std::pow(10.0, -i / 10.0));
        numerics::Complex z;
        int code = 0;
        CircuitImpedance(&truth, z, code, f);
        const double re = z.Re * (1 + noise * (2 * rng.Next() - 1));
        const double im = z.Im * (1 + noise * (2 * rng.Next() - 1));
        m.Frequencies.push_back(f);
        m.Points.push_back({re, -im, i, i});
    }
    return m;
}

} // namespace lu::simulation
