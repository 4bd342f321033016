#pragma once
// The noise record of the noise analysis tests (the tool's logic and the assembled program): mode, time,
// Ewe, current and cycle number of two cycles of 30 points (numbered 1 and 3, cycle 2 has none). In each
// only the points whose mode has its low bits at 2 count: the first 20 of cycle 1, and 21 of cycle 3 from
// its first to its last point, at irregular times.
#include <cmath>
#include <vector>

#include "datafiles/VarIds.h"

namespace lu::analysis::test {

inline const std::vector<int> kNoiseRecordVars{datafiles::kVarMode, datafiles::kVarTime_s,
                                               datafiles::kVarEwe_V, datafiles::kVarI_mA,
                                               datafiles::kVarCycleNumber};

inline std::vector<std::vector<double>> NoiseRecordColumns() {
    std::vector<std::vector<double>> cols(5);
    for (int i = 0; i < 60; ++i) {
        const bool second = i >= 30;
        const int k = i % 30;
        const bool measured = second ? k % 3 != 0 || k == 0 : k < 20;
        cols[0].push_back(measured ? 6 : 5); // 6 & 3 = 2
        cols[1].push_back(0.1 * i);
        cols[2].push_back(-0.2 + 0.001 * std::sin(1.3 * i));
        cols[3].push_back(0.01 + 1e-4 * std::cos(0.7 * i));
        cols[4].push_back(second ? 3 : 1);
    }
    return cols;
}

} // namespace lu::analysis::test
