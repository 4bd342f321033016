/*
 * Builds an event from a flag, a mutex and a condition variable. Set changes the flag under the
 * lock and then wakes one waiter or all; the waits recheck it, so an early Set is not lost.
 */
#include "platform/Events.h"

namespace lu::platform {

TEvent::TEvent(bool manualReset, bool initiallySet) : Manual(manualReset), Signalled(initiallySet) {}

void TEvent::Set() {
    {
        std::lock_guard lock(M);
        Signalled = true;
    }
    if (Manual)
        Cv.notify_all();
    else
        Cv.notify_one();
}

void TEvent::Reset() {
    std::lock_guard lock(M);
    Signalled = false;
}

bool TEvent::IsSet() const {
    std::lock_guard lock(M);
    return Signalled;
}

bool TEvent::WaitFor(int64_t milliseconds) {
    std::unique_lock lock(M);
    const bool set = Cv.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                                 [this] { return Signalled; });
    // Still under the lock, so one Set releases a single waiter.
    if (set && !Manual) Signalled = false;
    return set;
}

void TEvent::Wait() {
    std::unique_lock lock(M);
    Cv.wait(lock, [this] { return Signalled; });
    if (!Manual) Signalled = false;
}

} // namespace lu::platform
