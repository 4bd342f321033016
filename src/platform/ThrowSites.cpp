// Where exceptions are thrown. Every throw of the program passes through __cxa_throw; this one notes
// the call stack of the throwing thread against the address of the exception object, then hands over
// to the runtime's own. A report made later, in the routine that caught the failure, can then name the
// routine where it happened instead of its own.
#include "platform/CallStack.h"

#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace {

constexpr int kFrames = 8;
constexpr int kRing = 8;

struct TThrowSite {
    const void* Object = nullptr;
    int Count = 0;
    uintptr_t Frames[kFrames] = {};
};

// The last throws of each thread (a failure is normally caught on the thread that raised it).
thread_local TThrowSite tSites[kRing];
thread_local int tNext = 0;

using TThrowEntry = void (*)(void*, std::type_info*, void (*)(void*));

TThrowEntry RuntimeThrow() {
    static const TThrowEntry entry = reinterpret_cast<TThrowEntry>(::dlsym(RTLD_NEXT, "__cxa_throw"));
    return entry;
}

} // namespace

extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
    void* frames[kFrames + 1];
    const int n = ::backtrace(frames, kFrames + 1);
    TThrowSite& site = tSites[tNext];
    tNext = (tNext + 1) % kRing;
    site.Object = object;
    site.Count = 0;
    // frames[0] lies in this routine; the thrower and its callers follow.
    for (int i = 1; i < n && site.Count < kFrames; ++i)
        site.Frames[site.Count++] = reinterpret_cast<uintptr_t>(frames[i]);
    const TThrowEntry entry = RuntimeThrow();
    if (!entry) std::abort();
    entry(object, type, destructor);
    std::abort(); // the runtime's throw does not return
}

namespace lu::platform {

std::vector<uintptr_t> ThrowCallStack(const void* exceptionObject) noexcept {
    std::vector<uintptr_t> out;
    try {
        if (!exceptionObject) return out;
        // The newest note of that object wins.
        for (int k = 1; k <= kRing; ++k) {
            const TThrowSite& site = tSites[(tNext - k + kRing) % kRing];
            if (site.Object != exceptionObject) continue;
            out.assign(site.Frames, site.Frames + site.Count);
            break;
        }
    } catch (...) {
        out.clear();
    }
    return out;
}

} // namespace lu::platform
