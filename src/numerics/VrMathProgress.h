#pragma once
// Progress of the long transforms and convolutions: a callback (user data, percent) called with 0 first, at
// most once per second while the routine runs, and with 100 at the end; false from it stops the routine. The
// clock is a steady clock that tests replace.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>

namespace lu::numerics {

// Answers false to ask the running routine to stop. User data 1 marks a forward step (transform or
// convolution), 2 the inverse transform.
using TProgressCallback = std::function<bool(int32_t userData, int32_t percent)>;
// The steady clock that paces the reports; empty means std::chrono::steady_clock.
using TProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// Paces the calls of one routine. Without a callback every call answers true and the clock is never read.
class TProgressTicker {
public:
    TProgressTicker(const TProgressCallback& callback, int32_t userData, const TProgressClock& clock)
        : Callback(callback), UserData(userData), Clock(clock) {}

    bool Active() const { return static_cast<bool>(Callback); }
    // Reports 0 and starts the one-second pace.
    bool Start() {
        if (!Callback) return true;
        Last = Now();
        return Callback(UserData, 0);
    }
    // Reports the percent (rounded to the nearest integer) once a second has passed since the last report.
    bool Tick(double percent) {
        if (!Callback) return true;
        const auto now = Now();
        if (now - Last < std::chrono::milliseconds(1000)) return true;
        Last = now;
        return Callback(UserData, static_cast<int32_t>(std::lround(percent)));
    }
    bool Finish() { return Callback ? Callback(UserData, 100) : true; }

private:
    std::chrono::steady_clock::time_point Now() const {
        return Clock ? Clock() : std::chrono::steady_clock::now();
    }

    const TProgressCallback& Callback;
    int32_t UserData;
    const TProgressClock& Clock;
    std::chrono::steady_clock::time_point Last{};
};

} // namespace lu::numerics
