#pragma once
// The two guards of the technique model: one logs a failure and raises it again (the kernel
// parameter set, whose callers decide), the other logs it and answers a neutral result.
#include <stdexcept>
#include <string>

#include "foundation/LuException.h"

namespace lu::techniques {

template <class F>
auto LoggedRaise(const char* className, const char* routine, const foundation::TLogArgs& args, F&& body)
    -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        foundation::LogException(className, routine, args);
        throw;
    }
}

// A refusal of the model's own code (bad index, missing parameter ...).
class EModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lu::techniques
