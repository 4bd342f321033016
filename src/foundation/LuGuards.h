#pragma once
// The guards of LuException.h (Guarded, GuardedVoid) for the routines that do more than log and
// answer a neutral result. Like those, each runs `body` and, on failure, logs it with LogException
// under the class, the routine's name and the arguments as the call gave them.
//   - `onFailure` runs next, still inside the handler (DescribeCurrentFailure tells the failure), for
//     what the routine does besides: a reason text, a message, a release. It comes before `body` so
//     that the body reads as the routine's own.
//   - The object forms name the object's class, taken only on failure (null: "classname").
//   - LoggedRaise is for routines whose callers decide what a failure means: it logs the failure and
//     raises it again.
#include <string>
#include <type_traits>

#include "foundation/LuException.h"

namespace lu::foundation {

// On failure runs `onFailure` and returns `neutral`.
template <class R, class H, class F>
R Guarded(const std::string& className, const char* routineName, const TLogArgs& args, R neutral,
          H&& onFailure, F&& body) {
    try {
        return body();
    } catch (...) {
        LogException(className, routineName, args);
        onFailure();
        return neutral;
    }
}

template <class H, class F>
void GuardedVoid(const std::string& className, const char* routineName, const TLogArgs& args, H&& onFailure,
                 F&& body) {
    try {
        body();
    } catch (...) {
        LogException(className, routineName, args);
        onFailure();
    }
}

template <class R, class T, class F>
requires std::is_class_v<T> R Guarded(const T* object, const char* routineName, const TLogArgs& args,
                                      R neutral, F&& body) {
    try {
        return body();
    } catch (...) {
        LogException(object, routineName, args);
        return neutral;
    }
}

template <class T, class F>
requires std::is_class_v<T>
void GuardedVoid(const T* object, const char* routineName, const TLogArgs& args, F&& body) {
    try {
        body();
    } catch (...) {
        LogException(object, routineName, args);
    }
}

template <class F>
auto LoggedRaise(const std::string& className, const char* routineName, const TLogArgs& args, F&& body)
    -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        LogException(className, routineName, args);
        throw;
    }
}

template <class T, class F>
requires std::is_class_v<T>
auto LoggedRaise(const T* object, const char* routineName, const TLogArgs& args, F&& body)
    -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        LogException(object, routineName, args);
        throw;
    }
}

} // namespace lu::foundation
