#pragma once
// How the technique forms move values between their controls and the technique's parameter list:
// numbers shown with a factor, values written back in the parameter's own type, and the steps a
// form shows.
//
// A form holds no values of its own: the parameter list is the only store. Values are written in
// the kind of value the parameter already holds at that step (so that what is read back is what the
// list held when nothing was edited), or, for an empty value, in the kind its stored type keeps.
#include <cstdint>

#include "catalogue/FileParameters.h"

namespace lu::editors {

// The number a value holds; 0 for an empty value or a text that is no number.
double NumberOf(const catalogue::TVariant& value);

// `number` in the kind of `current` (or, when it is empty, in the kind of the stored type
// `paramType`): integers are rounded (halves to even) and limited to their kind's range, Booleans
// are true for any number other than 0, floats are kept as they are. A number that is not finite
// gives 0 for the integer kinds.
catalogue::TVariant ValueLike(const catalogue::TVariant& current, uint8_t paramType, double number);

// Steps of a form whose step 0 holds an initial point: the tab of a step and back.
inline int32_t TabOfStep(int32_t step, bool initialPoint) {
    return initialPoint ? step - 1 : step;
}
inline int32_t StepOfTab(int32_t tab, bool initialPoint) {
    return initialPoint ? tab + 1 : tab;
}
// The step shown when asked for `step` with `count` steps: clamped into 0..count-1 (1..count-1 with
// an initial point); -1 when there is no step to show.
int32_t ClampStep(int32_t step, int32_t count, bool initialPoint);

} // namespace lu::editors
