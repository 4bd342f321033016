#pragma once
// The measured spectrum of the Z fit benchmarks: a circuit's impedance at 10 points a decade from `from`
// down over `count` points (frequencies rounded to 32 bits); each of Re and Im is multiplied by
// 1 + noise (2u - 1), u from the program's generator seeded with `seed` (the scripts beside the benchmarks
// draw the same numbers). Absolute: each of Re and Im has instead a normal noise of the standard deviation
// noise x |Z| of the middle point (index count / 2) added, from two numbers of the generator each
// (sqrt(-2 ln(1 - u1)) cos(2 pi u2)): a noise that does not follow the |Z| weight of the fit.
#include "numerics/VrRandom.h"
#include "simulation/ZFit.h"

#include <cmath>
#include <cstdint>

namespace lu::simulation {

inline TMeasuredImpedance ZFitBenchSpectrum(const TCircuitModel& truth, double from, int count, double noise,
                                            uint32_t seed = 1, bool absolute = false) {
    TMeasuredImpedance m;
    numerics::TRandomGenerator rng(seed);
    const auto frequency = [from](int i) { return static_cast<float>(from * std::pow(10.0, -i / 10.0)); };
    double sigma = 0;
    if (absolute) {
        numerics::Complex middle;
        int code = 0;
        CircuitImpedance(&truth, middle, code, frequency(count / 2));
        sigma = noise * std::hypot(middle.Re, middle.Im);
    }
    const auto normal = [&rng] {
        const double u1 = rng.Next(), u2 = rng.Next();
        return std::sqrt(-2 * std::log(1 - u1)) * std::cos(2 * 3.14159265358979323846 * u2);
    };
    for (int i = 0; i < count; ++i) {
        const float f = frequency(i);
        numerics::Complex z;
        int code = 0;
        CircuitImpedance(&truth, z, code, f);
        double re = 0, im = 0;
        if (absolute) {
            re = z.Re + sigma * normal();
            im = z.Im + sigma * normal();
        } else {
            re = z.Re * (1 + noise * (2 * rng.Next() - 1));
            im = z.Im * (1 + noise * (2 * rng.Next() - 1));
        }
        m.Frequencies.push_back(f);
        m.Points.push_back({re, -im, i, i});
    }
    return m;
}

} // namespace lu::simulation
