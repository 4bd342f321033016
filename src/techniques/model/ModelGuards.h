#pragma once
// The guards of the technique model: the kernel parameter set, whose callers decide, logs a failure
// and raises it again (LoggedRaise); the rest log it and answer a neutral result (Guarded).
#include <stdexcept>
#include <string>

#include "foundation/LuException.h"
#include "foundation/LuGuards.h"

namespace lu::techniques {

using foundation::LoggedRaise;

// A refusal of the model's own code (bad index, missing parameter ...).
class EModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lu::techniques
