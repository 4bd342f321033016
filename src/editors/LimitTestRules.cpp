/*
 * Packs limit tests into configuration words and back, keeps the three check boxes consistent and
 * searches a parameter list for an active charge test. That search decodes the stored words with
 * UnpackLimitTest, so the two word functions must keep the same bit layout.
 */
#include "editors/LimitTestRules.h"

#include "editors/FormValues.h"
#include "catalogue/FileParameters.h"

namespace lu::editors {

uint32_t PackLimitTest(const TLimitTest& test) {
    // The masks keep Logic and Sign out of their neighbours' bits. An active test with Logic 1,
    // Sign 1 and Variable 4 gives 1 + 2 + 4 + 128 = 135.
    return (test.Active ? 1u : 0u) + 2u * (test.Logic & 1u) + 4u * (test.Sign & 7u) + 32u * test.Variable;
}

TLimitTest UnpackLimitTest(uint32_t word) {
    TLimitTest test;
    test.Active = (word & 1u) != 0;
    test.Logic = static_cast<uint8_t>((word >> 1) & 1u);
    test.Sign = static_cast<uint8_t>((word >> 2) & 7u);
    test.Variable = word >> 5;
    return test;
}

std::array<bool, 3> ClickLimitTestBox(std::array<bool, 3> checks, int row, bool checked) {
    if (row < 0 || row > 2) return checks;
    checks[static_cast<size_t>(row)] = checked;
    // Checked rows stay an unbroken run from the top: checking row 2 checks all three, and
    // clearing row 1 then leaves row 0.
    for (int r = 0; r < 3; ++r) {
        if (checked && r < row) checks[static_cast<size_t>(r)] = true;
        if (!checked && r > row) checks[static_cast<size_t>(r)] = false;
    }
    return checks;
}

TLimitRowsEnabled LimitRowsEnabled(const std::array<bool, 3>& checks) {
    TLimitRowsEnabled enabled;
    enabled.Row = checks;
    enabled.Logic = {checks[1], checks[2]};
    enabled.Exit = checks[0] || checks[1] || checks[2];
    return enabled;
}

bool ActiveChargeRecord(const catalogue::TFileParameters& params, const std::array<int32_t, 3>& wordSlots) {
    for (int32_t step = 0; step < params.GetNbSteps(); ++step)
        for (const int32_t slot : wordSlots) {
            if (slot < 0 || slot >= params.count()) continue;
            // Going through int64_t lets a negative stored value wrap to its 32 bits; a negative
            // double cast straight to unsigned is undefined.
            const auto word =
                static_cast<uint32_t>(static_cast<int64_t>(NumberOf(params.GetValue(slot, step))));
            const TLimitTest test = UnpackLimitTest(word);
            if (test.Active && test.Variable == kTestVarCharge) return true;
        }
    return false;
}

} // namespace lu::editors
