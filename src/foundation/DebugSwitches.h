#pragma once
// The switches of the debug window: false at start (the display of log lines true), ticked by the
// user in that window and read by the instrument connection on any thread.
#include <atomic>

namespace lu::foundation {

struct TDebugSwitches {
    // "Reload firmware each time": the firmware-loading call's force flag.
    std::atomic<bool> ReloadFirmware{false};
    // "Display technique parameters sent": the technique-loading call's display flag.
    std::atomic<bool> DisplaySelectedParameters{false};
    // "Display": log lines reach the debug window.
    std::atomic<bool> DisplayMessages{true};
};

// The program's debug switches.
TDebugSwitches& DebugSwitches();

} // namespace lu::foundation
