#pragma once
// The noisy polarisation curves on which Minimize is compared with scipy (tafel_minimum_reference.py beside
// this file draws the same): Ecorr -250.3 mV, Icorr 3 µA, beta a 70 and beta c 110 mV per decade, every 2 mV
// from -500 to 0 mV (Ewe a 32-bit value in V), each current times 1 + 0.05 (2u - 1) and kept as a 32-bit
// value in mA, u from the program's generator seeded with draw x 2654435761 (mod 2^32); then the start of
// Minimize from the same generator: Ecorr + 30 (2u - 1) mV, Icorr, beta a and beta c each times
// 10^(0.3 (2u - 1)).
#include <cmath>
#include <cstdint>

#include "analysis/TafelFit.h"
#include "numerics/VrRandom.h"

namespace lu::analysis::test {

inline constexpr int kTafelDrawPoints = 251;

inline void TafelNoisyDraw(uint32_t draw, TTafelSamples& samples, TTafelValues& start) {
    constexpr double kEcorr = -250.3, kIcorr = 3, kBa = 70, kBc = 110, kNoise = 0.05;
    numerics::TRandomGenerator rng(draw * 2654435761u);
    samples.clear();
    for (int k = 0; k < kTafelDrawPoints; ++k) {
        const float e = static_cast<float>((-500 + 2 * k) / 1000.0);
        const double eta = static_cast<double>(e) * 1000 - kEcorr;
        const double i = kIcorr * (std::pow(10.0, eta / kBa) - std::pow(10.0, -eta / kBc)) *
                         (1 + kNoise * (2 * rng.Next() - 1));
        samples.push_back({e, static_cast<double>(static_cast<float>(i / 1000)), -1, k});
    }
    start.Ecorr = static_cast<float>(kEcorr + 30 * (2 * rng.Next() - 1));
    start.Icorr = static_cast<float>(kIcorr * std::pow(10.0, 0.3 * (2 * rng.Next() - 1)));
    start.Ba = static_cast<float>(kBa * std::pow(10.0, 0.3 * (2 * rng.Next() - 1)));
    start.Bc = static_cast<float>(kBc * std::pow(10.0, 0.3 * (2 * rng.Next() - 1)));
}

} // namespace lu::analysis::test
