/*
 * Runs the polling loop of one connection and turns the changes it sees into messages for a
 * window. Each pass either calls the acquisition callback or does idle work: a wait, a refresh of
 * the cached state and a comparison with what was last reported. Other threads steer the loop by
 * setting an atomic flag first and then an event that ends the wait in progress. The end of a pass
 * is announced twice, by an event for Terminate and by a counter for WaitForPasses.
 */
#include "instruments/PollingThread.h"
#include "instruments/Services.h"

#include <exception>

#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/WindowMessages.h"
#include "instruments/CapabilityRules.h"
#include "foundation/LuFormat.h"

namespace lu::instruments {

namespace {

constexpr const char* kPollingThreadClass = "TDeviceCommThread";

std::string AmpLine(int32_t channel, int32_t amp, bool connected) {
    return "Channel " + std::to_string(channel) + ": " + foundation::AmplifierCodes().CvtToText(amp) +
           (connected ? " connected" : " disconnected") + "\r\n";
}

} // namespace

platform::TWindowHandle CurValuesWindow() {
    return InstrumentsServices().CurValuesWindow.Get();
}

TDeviceCommThread::TDeviceCommThread(TDeviceComm* comm, TRecoverDataFunc callback)
    : Comm(comm), Callback(std::move(callback)) {}

// The thread uses this object's members, so it has to end before they are destroyed.
TDeviceCommThread::~TDeviceCommThread() {
    foundation::GuardedVoid(kPollingThreadClass, "destroy", {}, [&] { WaitFor(); });
}

int64_t TDeviceCommThread::Now() const {
    return Clock ? Clock() : SteadyClockMs();
}

void TDeviceCommThread::Resume() {
    foundation::GuardedVoid(kPollingThreadClass, "Resume", {}, [&] {
        // A second call finds the thread joinable and does nothing, and after Terminate no thread
        // is started any more.
        if (!FThread.joinable() && !FTerminated.load()) FThread = std::thread([this] { Execute(); });
    });
}

bool TDeviceCommThread::Terminate() {
    return foundation::Guarded(kPollingThreadClass, "Terminate", {}, false, [&] {
        // The flag goes up before the events, so that a loop woken by one of them already sees it.
        FTerminated.store(true);
        RunGate.Set();
        Wake.Set();
        RecordWake.Set();
        std::this_thread::yield();
        const bool connected = Comm && Comm->IsConnected();
        // A connection timeout of 5000 ms gives a limit of 6000 ms, leaving a call in progress
        // time to run out.
        const int64_t limit = connected ? static_cast<int64_t>(Comm->GetTimeOut()) + 1000 : 1000;
        // The event starts out set, so this returns at once when no pass has ever run. True speaks
        // for the pass only; the thread itself may still be on its way out.
        return PassFinished.WaitFor(limit);
    });
}

void TDeviceCommThread::WaitFor() {
    Terminate();
    if (FThread.joinable()) {
        // A thread cannot join itself, so a call from the polling thread lets go of it instead.
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

void TDeviceCommThread::StartRecoveringData() {
    // A Stop ends the run it was made for: the new run's recording, and the completion of its files
    // after its channels end, run until they are done.
    StopProcessing.store(false);
    Recovering.store(true);
    Wake.Set();
    RecordWake.Set();
    std::this_thread::yield();
}

void TDeviceCommThread::StopProcessingData() {
    StopProcessing.store(true);
    RecordWake.Set();
    std::this_thread::yield();
}

void TDeviceCommThread::RefreshDeviceState() {
    if (!Comm) return;
    // A Terminate (a Disconnect, waiting on the main thread) ends the refresh at the next channel: each
    // call may take the instrument's time to answer, and a refresh calls twice per selected channel.
    const auto terminated = [this] { return FTerminated.load(); };
    Comm->UpdateChInfos(terminated);
    Comm->UpdateCurValue(terminated);
    // Stored after both updates, so the one-second interval counts from the end of a refresh,
    // however long the instrument took.
    LastRefresh.store(Now());
}

bool TDeviceCommThread::WaitForPasses(uint64_t count, int64_t timeoutMs) {
    std::unique_lock lock(PassLock);
    // The count is tested under the lock that guards its increment, so a pass ending between test
    // and wait is not missed.
    return PassCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return FPasses.load() >= count; });
}

void TDeviceCommThread::Execute() {
    foundation::GuardedThreadEntry("TDeviceCommThread.Execute", [&] {
        double dateTime = 0;
        bool flag = true;
        try {
            for (;;) {
                // A lost connection ends the loop for good: the terminated flag is set here too,
                // and a later Resume has no effect.
                if (!Comm || !Comm->IsConnected()) {
                    FTerminated.store(true);
                    RunGate.Set();
                    Wake.Set();
                    break;
                }
                RunGate.Wait();
                // Tested again because Terminate may have come while the gate was closed; leaving
                // here keeps PassFinished set.
                if (FTerminated.load()) break;
                PassFinished.Reset();
                bool foundNothing = false;
                try {
                    if (Recovering.load()) {
                        // Taken before the callback and compared after it: an unchanged count
                        // means that the pass read nothing new.
                        const uint64_t news = Comm->DataNews();
                        // dateTime and flag live outside the loop, so the callback finds them as
                        // it left them on the pass before.
                        if (Callback) Callback(StopProcessing.load(), dateTime, flag, Recovering);
                        if (Now() - LastRefresh.load() >= 1000) RefreshDeviceState();
                        // Recovering is read again because the callback may have cleared it; the
                        // next pass is then an idle one and follows without the recording wait.
                        foundNothing = Recovering.load() && Comm->DataNews() == news;
                    } else {
                        // Zero means that nothing was refreshed yet, so the first idle pass asks
                        // the instrument without waiting.
                        if (LastRefresh.load() == 0)
                            RefreshDeviceState();
                        else if (!Wake.WaitFor(IdleWaitMs) && !FTerminated.load())
                            RefreshDeviceState();
                        if (!FTerminated.load()) DisplayBalloonAmpCode();
                    }
                } catch (...) {
                    // Set before the exception goes on, or a Terminate would sit out its whole
                    // limit for a pass that is already over.
                    PassFinished.Set();
                    throw;
                }
                PassFinished.Set();
                {
                    std::lock_guard lock(PassLock);
                    FPasses.fetch_add(1);
                }
                PassCv.notify_all();
                if (FTerminated.load()) break;
                // Nothing new: ask again a moment later rather than at once.
                if (foundNothing) RecordWake.WaitFor(kRecordingWaitMs);
            }
        } catch (const std::exception& e) {
            // Reported under the failure's own text, as the main thread's report of a thread does.
            foundation::LogException(std::string(), e.what()[0] ? e.what() : "Execute");
        }
    });
    PassFinished.Set();
    FFinished.store(true);
    PassCv.notify_all();
}

void TDeviceCommThread::DisplayBalloonAmpCode() {
    foundation::GuardedVoid(kPollingThreadClass, "DisplayBalloonAmpCode", {}, [&] {
        if (!Comm) return;
        const TCapabilityState state = CapabilityStateOf(*Comm);
        if (IsCEtoGrndForced(state)) SendMsgConnectionMode(1);
        std::string text;
        for (int32_t n : state.Channels) {
            if (n < 1 || n > 16) continue;
            const TChannelInfos info = state.ChInfo(n);
            const int32_t amp = info.AmpCode;
            const bool lc = info.LCBoard != 0;
            const size_t i = static_cast<size_t>(n);
            // The first sight of a channel only sets its baseline and reports nothing. An
            // amplifier already present is announced on the next pass, when its code differs from
            // the stored 0.
            if (!Seen[i]) {
                LastAmp[i] = 0;
                LCShown[i] = false;
                Seen[i] = true;
                continue;
            }
            // A direct change from one connected amplifier to another gives one "connected" line
            // for the new one and no line for the old.
            if (foundation::IsAmplifierConnected(amp) && amp != LastAmp[i]) {
                text += AmpLine(n, amp, true);
                LastAmp[i] = amp;
            } else if (!foundation::IsAmplifierConnected(amp) &&
                       foundation::IsAmplifierConnected(LastAmp[i])) {
                // The line names the remembered amplifier, since the current code no longer tells
                // which one was there.
                text += AmpLine(n, LastAmp[i], false);
                LastAmp[i] = amp;
            }
            // The low-current board is followed apart from the amplifier, so one channel can add
            // two lines in the same pass.
            if (lc && !LCShown[i]) {
                text += AmpLine(n, 7, true);
                LCShown[i] = true;
            } else if (!lc && LCShown[i]) {
                text += AmpLine(n, 7, false);
                LCShown[i] = false;
            }
        }
        // The lines of all channels go out as one message, and a pass without changes sends none.
        if (!text.empty()) SendMsgDeviceConnected(foundation::CutToCapacity(text));
    });
}

void TDeviceCommThread::SendMsgDeviceConnected(const std::string& text) {
    foundation::GuardedVoid(kPollingThreadClass, "SendMsgDeviceConnected", {text}, [&] {
        const platform::TWindowHandle window = CurValuesWindow();
        if (window == 0 || !Comm) return; // no panel to tell
        // Cut once more, because the device name and serial number lengthen a text that may
        // already fill the capacity.
        const std::string message =
            foundation::CutToCapacity(Comm->GetDeviceName() + " (SN " + Comm->GetDeviceSN() + ")\r\n" + text);
        if (!foundation::TWinMessages().SendMsg(window, foundation::MsgDeviceConnected, message))
            throw foundation::EResult::CreateText("Send message failed");
    });
}

void TDeviceCommThread::SendMsgConnectionMode(int32_t mode) {
    foundation::GuardedVoid(kPollingThreadClass, "SendMsgConnectionMode", {mode}, [&] {
        const platform::TWindowHandle window = CurValuesWindow();
        if (window == 0) return;
        if (!foundation::TWinMessages().SendMsgParams(window, foundation::MsgConnectionMode, mode, 0))
            throw foundation::EResult::CreateText("Send message failed");
    });
}

} // namespace lu::instruments
