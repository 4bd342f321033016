#pragma once
// TDeviceCommThread: the polling thread of one connection. Idle, it refreshes the connection's channel
// information and current values about once a second and tells the current-values panel when an
// amplifier or a low-current board is connected or disconnected on a channel (message 6034), and, when
// the counter electrode must be grounded, the connection mode (message 6033) on every idle pass. While
// the experiment records, it calls the experiment's acquisition callback pass after pass and refreshes
// the caches at most once a second between calls. A recording pass whose data reads found nothing new
// (TDeviceComm::DataNews) is followed by a wait of kRecordingWaitMs, so that channels with nothing to
// give do not keep a processor busy; a pass that found something is followed at once (a backlog is read
// at full speed), and a stop, a start of recording or Terminate ends the wait.
//
// Events: RunGate (manual, set) opens every pass; PassFinished (manual, set) is reset at the start of a
// pass and set at its end; Wake (automatic, clear) cuts the idle wait short; RecordWake (automatic,
// clear) the wait between recording passes. The flags the experiment writes on the main thread are
// atomic; the caches are the connection's, copied whole under its lock.
// No exception leaves the thread: one escaping the loop is logged and the thread ends.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "instruments/LuDeviceComm.h"
#include "platform/Events.h"
#include "platform/PostedMessages.h"

namespace lu::instruments {

// The experiment's acquisition callback: (stop-processing request, the callback's own date-time and
// flag, kept between passes; the recording flag, which it clears when the recording is over).
using TRecoverDataFunc =
    std::function<void(bool stopProcessing, double& dateTime, bool& flag, std::atomic<bool>& recovering)>;

// The current-values panel, receiver of 6033 and 6034 (InstrumentsServices().CurValuesWindow; 0:
// nothing is posted).
platform::TWindowHandle CurValuesWindow();

class TDeviceCommThread {
public:
    // The wait after a recording pass that found nothing new.
    static constexpr int64_t kRecordingWaitMs = 5;

    // Made suspended: Resume starts it. The connection is not owned.
    TDeviceCommThread(TDeviceComm* comm, TRecoverDataFunc callback);
    // Terminate, then waits for the thread's end.
    ~TDeviceCommThread();
    TDeviceCommThread(const TDeviceCommThread&) = delete;
    TDeviceCommThread& operator=(const TDeviceCommThread&) = delete;

    // The clock of the once-a-second rule and the idle wait (tests shorten or drive them). Before Resume.
    void SetClock(TMsClock clock) { Clock = std::move(clock); }
    void SetIdleWaitMs(int64_t ms) { IdleWaitMs = ms; }

    void Resume();
    // Asks the loop to end and waits for the current pass to finish: at most TimeOut + 1000 ms on an open
    // connection, 1000 ms on a closed one. True when the pass finished in time.
    bool Terminate();
    // Terminate, then waits for the thread to end (the experiment's StopCommThread).
    void WaitFor();
    bool Terminated() const { return FTerminated.load(); }
    bool Finished() const { return FFinished.load(); }

    // Recording from the next pass on (Recovering before Wake: the pass Wake cuts short only ends); a
    // stop-processing request of an earlier run is forgotten.
    void StartRecoveringData();
    // The request reaches the callback on the next pass, at once (a wait between passes ends).
    void StopProcessingData();
    bool IsRecovering() const { return Recovering.load(); }

    void RefreshDeviceState();
    void DisplayBalloonAmpCode();
    void SendMsgDeviceConnected(const std::string& text);
    void SendMsgConnectionMode(int32_t mode);

    // Cuts the idle wait short (as StartRecoveringData does).
    void WakeUp() { Wake.Set(); }
    // Passes finished so far (tests wait on it).
    uint64_t PassCount() const { return FPasses.load(); }
    // Waits until at least `count` passes have finished; false after `timeoutMs`.
    bool WaitForPasses(uint64_t count, int64_t timeoutMs);
    int64_t LastRefreshMs() const { return LastRefresh.load(); }

private:
    void Execute();
    int64_t Now() const;

    TDeviceComm* Comm;
    TRecoverDataFunc Callback;
    platform::TEvent RunGate{true, true};
    platform::TEvent PassFinished{true, true};
    platform::TEvent Wake{false, false};
    platform::TEvent RecordWake{false, false};
    std::atomic<bool> Recovering{false};
    std::atomic<bool> StopProcessing{false};
    std::atomic<int64_t> LastRefresh{0};
    std::array<int32_t, 17> LastAmp{};
    std::array<bool, 17> LCShown{};
    std::array<bool, 17> Seen{};
    TMsClock Clock;
    int64_t IdleWaitMs = 1000;

    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<uint64_t> FPasses{0};
    std::mutex PassLock;
    std::condition_variable PassCv;
    std::thread FThread;
};

} // namespace lu::instruments
