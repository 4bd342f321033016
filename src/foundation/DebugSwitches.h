#pragma once
// The switches of the debug window: program-wide, false at start (the display of log lines true),
// ticked by the user in that window and read by the instrument connection on any thread.
#include <atomic>

namespace lu::foundation {

extern std::atomic<bool>
    ReloadFirmware; // "Reload firmware each time": the firmware-loading call's force flag
extern std::atomic<bool> DisplaySelectedParameters; // "Display technique parameters sent": the
                                                    // technique-loading call's display flag
extern std::atomic<bool> DisplayMessages;           // "Display": log lines reach the debug window

} // namespace lu::foundation
