// The limit tests of the techniques with limits: up to three tests per step on a measured quantity, and
// what the channel does when they hold.
#pragma once

#include "Techniques.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lu::oem {

// What the channel does when a step's limits hold ("Exit_Cond").
enum class ELimitExit { NextStep = 0, NextTechnique = 1, StopExperiment = 2 };

// The fields of a test word (below). The program names the same codes in its limit vocabulary; this
// library does not include the program's headers.
inline constexpr uint32_t KTestActive = 1u;      // bit 0
inline constexpr uint32_t KTestAndWithNext = 2u; // bit 1
inline constexpr uint32_t KCompareGreater = 1u;  // bits 2 to 4
inline constexpr uint32_t KQuantityEwe = 0u;     // bits 5 up
inline constexpr uint32_t KQuantityI = 3u;
inline constexpr uint32_t KQuantityCharge = 4u;

// True when the active tests of that step hold. A test word: bit 0 active, bit 1 its logic with the next
// active test (0 or, 1 and), bits 2 to 4 the comparison (0 "<", 1 ">"), bits 5 up the quantity (0 Ewe,
// 1 and 2 the analog inputs, which read 0 V here, 3 the current in A, 4 the charge since the technique
// began in C). A technique without limit tests never stops on them.
bool LimitReached(const TLoadedTechnique& technique, size_t step, TRunContext& ctx);
// Whether that step has an active test.
bool HasLimits(const TLoadedTechnique& technique, size_t step);
// Advances the channel dt seconds with its control at `level`. When `met` (a test of the channel's present
// state) holds after the step, the instrument would have seen it at its own sampling: the channel goes back
// and, halving the step, stops at the first time stamp where it holds. True when it holds.
bool StepToLimit(TRunContext& ctx, EControl control, double level, double dt, double heldSince,
                 const std::function<bool()>& met);
// The measured quantity that a test word names, and whether the word's comparison with limit holds.
double TestedQuantity(uint32_t word, TRunContext& ctx);
bool TestHolds(uint32_t word, double limit, TRunContext& ctx);
ELimitExit LimitExit(const TLoadedTechnique& technique, size_t step);

} // namespace lu::oem
