#pragma once
// Events of the worker threads: a flag that threads wait for, with manual reset (stays set until
// Reset) or automatic reset (one waiter takes it and it is clear again). Any thread; never throws.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lu::platform {

class TEvent {
public:
    TEvent(bool manualReset, bool initiallySet);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was (or became) set within the time; an automatic event is then cleared.
    bool WaitFor(int64_t milliseconds);
    // Waits without time-out.
    void Wait();

private:
    mutable std::mutex M;
    std::condition_variable Cv;
    bool Manual;
    bool Signalled;
};

} // namespace lu::platform
