#pragma once
// The limit tests that end the steps of the limit techniques: the configuration word of one test,
// the enabling of the three test rows of a form, and whether a parameter list tests the charge.
//
// Word layout (also the instrument's): bit 0 active, bit 1 logic with the next test (0 OR, 1 AND;
// never set for the third test), bits 2-4 comparison (0 "<", 1 ">"), bits 5-31 the variable code
// (E 0, IN 1 1, IN 2 2, I 3, Q 4).
#include <array>
#include <cstdint>

namespace lu::catalogue {
class TFileParameters;
}

namespace lu::editors {

struct TLimitTest {
    bool Active = false;
    uint8_t Logic = 0;
    uint8_t Sign = 0;
    uint32_t Variable = 0;

    bool operator==(const TLimitTest&) const = default;
};

inline constexpr uint32_t kTestVarCharge = 4;

uint32_t PackLimitTest(const TLimitTest& test);
TLimitTest UnpackLimitTest(uint32_t word);

// The check boxes of the three rows after the user clicks box `row` (0-based) into `checked`: a
// checked row checks the rows above it, a cleared row clears the rows below it.
std::array<bool, 3> ClickLimitTestBox(std::array<bool, 3> checks, int row, bool checked);

// Which controls of the rows the checks enable.
struct TLimitRowsEnabled {
    std::array<bool, 3> Row{};   // variable, comparison and threshold of each row
    std::array<bool, 2> Logic{}; // the logic list after rows 1 and 2: on when the next row is checked
    bool Exit = false;           // the action list: on when any row is checked
};
TLimitRowsEnabled LimitRowsEnabled(const std::array<bool, 3>& checks);

// Whether some step of the list has an active test on the charge; `wordSlots` are the parameter
// indexes of the three configuration words (an index below 0 is skipped).
bool ActiveChargeRecord(const catalogue::TFileParameters& params, const std::array<int32_t, 3>& wordSlots);

} // namespace lu::editors
