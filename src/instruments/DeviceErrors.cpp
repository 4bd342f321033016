/*
 * Builds error objects from raw instrument values, queues them and turns them into window
 * messages. A report enters through the sink or a Report function, gets its time stamp in a
 * factory and reaches the queue through AddErr, which also drops outdated or repeated entries. The
 * timer then runs NotifyObservers, which empties the observers' texts, refills them from the queue
 * and posts those that are not empty. All of this rests on the shared gErrors state, so
 * InitialiseDeviceErrors has to come before any report, and after FinaliseDeviceErrors the Report
 * functions do nothing.
 */
#include "instruments/DeviceErrors.h"
#include "instruments/Services.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>

#include "foundation/CodeConverters.h"
#include "foundation/LuException.h"
#include "foundation/LuGuards.h"
#include "foundation/LuTechID.h"
#include "foundation/WindowMessages.h"
#include "foundation/LuFormat.h"

namespace lu::instruments {

namespace {

uint32_t SteadyTicks() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count starts again from 0 about every 49.7 days;
    // ElapsedTicks allows for that.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Elapsed milliseconds between two tick counts, as the signed 32-bit difference taken absolute.
int64_t ElapsedTicks(uint32_t now, uint32_t stamp) {
    // The unsigned subtraction carries across the wrap: now 5 and stamp 4294967291 give 10. A
    // stamp 3 ms later than now gives -3, returned as 3, so a slightly newer stamp does not look
    // ancient.
    const int32_t diff = static_cast<int32_t>(now - stamp);
    // Widening before the negation matters for the lowest 32-bit value, whose positive counterpart
    // does not fit in int32_t.
    return diff < 0 ? -static_cast<int64_t>(diff) : diff;
}

// The error manager, its factories and the sink, from InitialiseDeviceErrors to FinaliseDeviceErrors.
struct {
    std::shared_ptr<TDeviceErrorsManager> Manager;
    std::unique_ptr<TFactoryDeviceError_IRQ> FactoryIRQ;
    std::unique_ptr<TFactoryDeviceError_OPT> FactoryOPT;
    std::unique_ptr<TFactoryDeviceError_OVFL> FactoryOVFL;
    TDeviceErrorsSink Sink;
    std::atomic<bool> SinkReceives{false}; // from InitialiseDeviceErrors to FinaliseDeviceErrors
} gErrors;

} // namespace

uint32_t DeviceErrorTicks() {
    // An empty function object means that no tick source is bound, and the steady clock is used.
    // Stamps and the staleness check both go through here, so they share one time base.
    if (const TTickSource ticks = InstrumentsServices().DeviceErrorTicks.Get()) return ticks();
    return SteadyTicks();
}

// --- Errors ---------------------------------------------------------------------------------------------

std::string TDeviceError::ChannelSuffix() const {
    return " on channel " + std::to_string(Channel) + " of " + Source.DeviceName + " (SN:" + Source.DeviceSN +
           ")";
}

bool TDeviceError::SameSource(const IDeviceError& other) const {
    // The kind is compared here as well because the IsSame overrides cast the other error to their
    // own class after this test succeeds. The connection pointers are compared as addresses only.
    return other.Kind() == Kind() && other.GetDeviceComm().Comm == Source.Comm &&
           other.GetChannel() == Channel;
}

std::string TDeviceError_IRQ::GettErrMsg() const {
    return foundation::Guarded(this, "GettErrMsg", {}, std::string(), [&]() -> std::string {
        if (Skipped <= 0) return {};
        return foundation::CutToCapacity("Technique " + foundation::TechIDTable().GetName(TechID) + " (#" +
                                         std::to_string(TechIndex) + "): " + std::to_string(Skipped) +
                                         " IRQ skipped" + ChannelSuffix());
    });
}

bool TDeviceError_IRQ::IsSame(const IDeviceError& other) const {
    // The skipped count is left out on purpose of the comparison: a report of 5 skipped interrupts
    // replaces a waiting report of 3 from the same technique and channel, so the newest count is
    // the one shown.
    return SameSource(other) && other.GetTechIndex() == TechIndex && other.GetTechID() == TechID;
}

std::string TDeviceError_OPT::GettErrMsg() const {
    return foundation::Guarded(this, "GettErrMsg", {}, std::string(), [&]() -> std::string {
        // Codes 0 and 1 give no text, and neither does a code that the option table does not know.
        // ShowErrToUser passes over such an error and leaves it in the queue.
        if (Code <= 1) return {};
        const std::string text = foundation::OptionErrorCodes().CvtToText(static_cast<int32_t>(Code));
        if (text.empty()) return {};
        return foundation::CutToCapacity(text + ChannelSuffix());
    });
}

bool TDeviceError_OPT::IsSame(const IDeviceError& other) const {
    if (!SameSource(other)) return false;
    const auto& o = static_cast<const TDeviceError_OPT&>(other);
    // The value takes part in the comparison although the message does not show it, so two errors
    // with the same code but different values both stay queued and can produce the same line
    // twice.
    return o.Code == Code && o.Value == Value;
}

std::string TDeviceError_OVFL::GettErrMsg() const {
    return foundation::Guarded(this, "GettErrMsg", {}, std::string(), [&]() -> std::string {
        std::string head;
        if (Saturation != 0)
            head = "Saturation";
        else if (EOverflow != 0 && IOverflow != 0)
            head = "E and I overflow";
        else if (EOverflow != 0)
            head = "E overflow";
        else if (IOverflow != 0)
            head = "I overflow";
        else
            return {};
        return foundation::CutToCapacity(head + ChannelSuffix());
    });
}

bool TDeviceError_OVFL::IsSame(const IDeviceError& other) const {
    if (!SameSource(other)) return false;
    const auto& o = static_cast<const TDeviceError_OVFL&>(other);
    return o.EOverflow == EOverflow && o.IOverflow == IOverflow && o.Saturation == Saturation;
}

// --- Factories ------------------------------------------------------------------------------------------

IDeviceErrorPtr TFactoryDeviceError_IRQ::CreateError(int32_t count, int32_t channel, int32_t techIndex,
                                                     int32_t techID, const TDeviceErrorSource& comm) const {
    const foundation::TLogArgs args{count, channel, techIndex, techID};
    return foundation::Guarded("TFactoryDeviceError_IRQ", "CreateError", args, IDeviceErrorPtr(), [&] {
        auto error = std::make_shared<TDeviceError_IRQ>();
        error->SetIRQSkipped(count);
        error->SetChannel(channel);
        error->SetTechIndex(techIndex);
        error->SetTechID(techID);
        error->SetDeviceComm(comm);
        // The stamp is taken at creation, not on queuing; CleanPrevErr measures the age of the
        // error from this moment.
        error->SetTimeStamp(DeviceErrorTicks());
        return error;
    });
}

IDeviceErrorPtr TFactoryDeviceError_OPT::CreateError(uint32_t code, int32_t value, int32_t channel,
                                                     const TDeviceErrorSource& comm) const {
    const foundation::TLogArgs args{code, value, channel};
    return foundation::Guarded("TFactoryDeviceError_OPT", "CreateError", args, IDeviceErrorPtr(), [&] {
        auto error = std::make_shared<TDeviceError_OPT>();
        error->SetOptError(code, value);
        error->SetChannel(channel);
        error->SetDeviceComm(comm);
        error->SetTimeStamp(DeviceErrorTicks());
        return error;
    });
}

IDeviceErrorPtr TFactoryDeviceError_OVFL::CreateError(int32_t eOverflow, int32_t iOverflow,
                                                      int32_t saturation, int32_t channel,
                                                      const TDeviceErrorSource& comm) const {
    const foundation::TLogArgs args{eOverflow, iOverflow, saturation, channel};
    return foundation::Guarded("TFactoryDeviceError_OVFL", "CreateError", args, IDeviceErrorPtr(), [&] {
        auto error = std::make_shared<TDeviceError_OVFL>();
        error->SetOverflows(eOverflow, iOverflow, saturation);
        error->SetChannel(channel);
        error->SetDeviceComm(comm);
        error->SetTimeStamp(DeviceErrorTicks());
        return error;
    });
}

// --- Observers ------------------------------------------------------------------------------------------

bool TDevError_Obs::SupportsI(const IDeviceError& error) const {
    for (EDeviceErrorKind kind : Kinds)
        if (kind == error.Kind()) return true;
    return false;
}

void TDevError_Obs::AppendErrMsg(const std::string& text) {
    // The dots double as the "full" mark, so no separate flag is needed; ClearMsg removes them
    // with the text and opens the observer again.
    if (Text.find("...") != std::string::npos) return;
    if (Text.empty())
        Text = text;
    else if (Text.size() + text.size() + 2 < kDeviceErrorTextLimit)
        Text += "\r\n" + text;
    else
        Text += "\r\n...";
}

// --- Manager --------------------------------------------------------------------------------------------

std::shared_ptr<TDeviceErrorsManager> TDeviceErrorsManager::Instance() {
    // The test and the creation are not locked, which is why the first call belongs on the main
    // thread. If creation throws, the failure is logged and the caller receives a null pointer.
    if (!gErrors.Manager) {
        foundation::GuardedVoid("TDeviceErrorsManager", "Create", {},
                                [] { gErrors.Manager = std::make_shared<TDeviceErrorsManager>(); });
    }
    return gErrors.Manager;
}

TDeviceErrorsManager::TDeviceErrorsManager() {
    foundation::GuardedVoid(this, "Create", {}, [&] {
        FTimer = std::make_unique<QTimer>();
        QObject::connect(FTimer.get(), &QTimer::timeout, [this] { NotifyObservers(); });
        // Without an application object the timer stays stopped, and a later
        // InitialiseDeviceErrors does not start it, since it keeps the existing manager.
        // EnableTimer(true) must then be called explicitly.
        if (QCoreApplication::instance()) EnableTimer(true);
    });
}

TDeviceErrorsManager::~TDeviceErrorsManager() {
    foundation::GuardedVoid(this, "destroy", {}, [&] {
        // The timer goes first because its callback holds a plain pointer to this manager and uses
        // the observers and the queue cleared below.
        if (FTimer) FTimer->stop();
        FTimer.reset();
        RemoveObservers();
        std::lock_guard lock(FLock);
        FQueue.clear();
    });
}

void TDeviceErrorsManager::AddErr(const IDeviceErrorPtr& error) {
    if (!error) return;
    foundation::GuardedVoid(this, "AddErr", {}, [&] {
        std::lock_guard lock(FLock);
        FQueue.push_back(error);
        // The new error is already in the queue at this point, so CleanPrevErr has to recognise it
        // by pointer and spare it. Both steps share one lock, and a notification never sees the
        // queue between them.
        CleanPrevErr(error);
    });
}

// Expects FLock to be held by the caller; the mutex is not recursive, so locking it again here
// would hang.
void TDeviceErrorsManager::CleanPrevErr(const IDeviceErrorPtr& error) {
    const uint32_t now = DeviceErrorTicks();
    // Walking from the back means that an erase shifts only entries already visited, and no index
    // is skipped.
    for (size_t i = FQueue.size(); i-- > 0;) {
        const IDeviceErrorPtr& entry = FQueue[i];
        if (entry == error) continue;
        const int64_t elapsed = ElapsedTicks(now, entry->GetTimeStamp());
        // The limit itself still counts as fresh: an overflow stamped at 5000 with an interval of
        // 1000 ms stays at tick 6000 and is dropped at 6001. This is checked only when another
        // error arrives, not by the timer.
        const bool stale = elapsed > static_cast<int64_t>(entry->GetRepeatInterval());
        if (stale || error->IsSame(*entry)) FQueue.erase(FQueue.begin() + static_cast<ptrdiff_t>(i));
    }
}

void TDeviceErrorsManager::AddObserver(platform::TWindowHandle wnd, uint32_t msg,
                                       const std::vector<EDeviceErrorKind>& kinds) {
    foundation::GuardedVoid(this, "AddObserver", {static_cast<long long>(wnd), msg}, [&] {
        // A second call for the same window changes nothing, even with another message number or
        // other kinds.
        if (GetObserverIndex(wnd) != -1) return;
        TDevError_Obs obs;
        obs.Wnd = wnd;
        obs.Msg = msg;
        obs.Kinds = kinds;
        FObservers.push_back(std::move(obs));
    });
}

int TDeviceErrorsManager::GetObserverIndex(platform::TWindowHandle wnd) const {
    for (size_t i = 0; i < FObservers.size(); ++i)
        if (FObservers[i].Wnd == wnd) return static_cast<int>(i);
    return -1;
}

void TDeviceErrorsManager::RemoveObservers() {
    FObservers.clear();
}

void TDeviceErrorsManager::ClearErrMessages() {
    for (auto& obs : FObservers)
        obs.ClearMsg();
}

// Expects FLock to be held and the observer texts to be cleared. The queue is read from the back,
// so the newest error comes first in the text.
void TDeviceErrorsManager::ShowErrToUser() {
    for (size_t i = FQueue.size(); i-- > 0;) {
        const std::string text = FQueue[i]->GettErrMsg();
        // An error without text is not erased here; it leaves when a later AddErr finds it
        // repeated or stale.
        if (text.empty()) continue;
        for (auto& obs : FObservers) {
            if (obs.SupportsI(*FQueue[i])) {
                obs.AppendErrMsg(text);
                // The first registered observer that supports the kind takes the text, so the
                // order of registration matters when kinds overlap.
                break;
            }
        }
        // The entry is erased even when no observer took it, so errors raised before a window
        // subscribes are not kept for it.
        FQueue.erase(FQueue.begin() + static_cast<ptrdiff_t>(i));
    }
}

void TDeviceErrorsManager::NotifyObservers() {
    foundation::GuardedVoid(this, "NotifyObservers", {}, [&] {
        std::lock_guard lock(FLock);
        // Clearing must come before collecting, otherwise the texts of the previous tick would be
        // posted again. The lock is held until the last message is sent, so AddErr on a polling
        // thread waits that long.
        ClearErrMessages();
        ShowErrToUser();
        foundation::TWinMessages messages;
        for (const auto& obs : FObservers)
            if (obs.IsMsgDefined()) messages.SendAnsiMsg(obs.Wnd, obs.Msg, obs.Text);
    });
}

bool TDeviceErrorsManager::ReceiveMessage(const platform::TPostedMessage& message, std::string& text) {
    return foundation::Guarded(this, "ReceiveMessage", {}, false,
                               [&] { return foundation::TWinMessages().ReadAnsiMsg(message, text); });
}

void TDeviceErrorsManager::EnableTimer(bool enabled, int intervalMs) {
    if (!FTimer) return;
    if (enabled) {
        FTimer->setInterval(intervalMs);
        // Starting a timer that already runs restarts it, so the next notification comes a full
        // interval after this call.
        FTimer->start();
    } else {
        FTimer->stop();
    }
}

bool TDeviceErrorsManager::IsTimerActive() const {
    return FTimer && FTimer->isActive();
}

size_t TDeviceErrorsManager::QueueCount() const {
    std::lock_guard lock(FLock);
    return FQueue.size();
}

// --- Program-wide references ----------------------------------------------------------------------------

TDeviceErrorsManager* DeviceErrorsManager() {
    return gErrors.Manager.get();
}
const TFactoryDeviceError_IRQ* FactoryDeviceError_IRQ() {
    return gErrors.FactoryIRQ.get();
}
const TFactoryDeviceError_OPT* FactoryDeviceError_OPT() {
    return gErrors.FactoryOPT.get();
}
const TFactoryDeviceError_OVFL* FactoryDeviceError_OVFL() {
    return gErrors.FactoryOVFL.get();
}

IDeviceErrorSink* CurrentDeviceErrorSink() {
    // A sink bound in the services wins over the built-in one, whether or not the latter is
    // receiving.
    if (IDeviceErrorSink* sink = InstrumentsServices().DeviceErrorSink.Get()) return sink;
    return gErrors.SinkReceives.load() ? &gErrors.Sink : nullptr;
}

void InitialiseDeviceErrors() {
    TDeviceErrorsManager::Instance();
    if (!gErrors.FactoryIRQ) gErrors.FactoryIRQ = std::make_unique<TFactoryDeviceError_IRQ>();
    if (!gErrors.FactoryOPT) gErrors.FactoryOPT = std::make_unique<TFactoryDeviceError_OPT>();
    if (!gErrors.FactoryOVFL) gErrors.FactoryOVFL = std::make_unique<TFactoryDeviceError_OVFL>();
    // Set last, so that a thread that reads true finds the manager and the factories already
    // created.
    gErrors.SinkReceives.store(true);
}

void FinaliseDeviceErrors() {
    // Cleared first, so that CurrentDeviceErrorSink stops handing out the built-in sink before the
    // objects behind it go.
    gErrors.SinkReceives.store(false);
    gErrors.FactoryIRQ.reset();
    gErrors.FactoryOPT.reset();
    gErrors.FactoryOVFL.reset();
    // This drops only the program's own reference; the manager lives on while a caller keeps a
    // pointer obtained from Instance.
    gErrors.Manager.reset();
}

void ReportCurrentValuesErrors(int32_t channel, int32_t eOverflow, int32_t iOverflow, int32_t saturation,
                               int32_t optErr, int32_t optPos, const TDeviceErrorSource& comm) {
    TDeviceErrorsManager* manager = DeviceErrorsManager();
    if (!manager) return;
    // One call can queue two errors, an overflow and an amplifier one; their kinds differ, so
    // neither replaces the other. A factory that fails returns null, which AddErr ignores.
    if ((eOverflow != 0 || iOverflow != 0 || saturation != 0) && FactoryDeviceError_OVFL())
        manager->AddErr(
            FactoryDeviceError_OVFL()->CreateError(eOverflow, iOverflow, saturation, channel, comm));
    if (optErr != 0 && FactoryDeviceError_OPT())
        manager->AddErr(
            FactoryDeviceError_OPT()->CreateError(static_cast<uint32_t>(optErr), optPos, channel, comm));
}

void ReportSkippedInterrupts(int32_t skipped, int32_t channel, int32_t techIndex, int32_t techID,
                             const TDeviceErrorSource& comm) {
    TDeviceErrorsManager* manager = DeviceErrorsManager();
    // Only 0 is filtered out here; a negative count is queued, but its message is empty.
    if (!manager || skipped == 0 || !FactoryDeviceError_IRQ()) return;
    manager->AddErr(FactoryDeviceError_IRQ()->CreateError(skipped, channel, techIndex, techID, comm));
}

} // namespace lu::instruments

namespace lu::instruments {

TDeviceErrorSource DeviceErrorSourceOf(const TDeviceComm& comm) {
    return {&comm, comm.GetDeviceName(), comm.GetDeviceSN()};
}

void TDeviceErrorsSink::OverflowError(int32_t eOverflow, int32_t iOverflow, int32_t saturation,
                                      int32_t channel, TDeviceComm& comm) {
    // The two zeros stand for "no option error", so only the overflow branch can act; OptionError
    // does the reverse with zero flags.
    ReportCurrentValuesErrors(channel, eOverflow, iOverflow, saturation, 0, 0, DeviceErrorSourceOf(comm));
}

void TDeviceErrorsSink::OptionError(int32_t optErr, int32_t optPos, int32_t channel, TDeviceComm& comm) {
    ReportCurrentValuesErrors(channel, 0, 0, 0, optErr, optPos, DeviceErrorSourceOf(comm));
}

void TDeviceErrorsSink::IRQError(int32_t skipped, int32_t channel, int32_t techIndex, int32_t techID,
                                 TDeviceComm& comm) {
    ReportSkippedInterrupts(skipped, channel, techIndex, techID, DeviceErrorSourceOf(comm));
}

} // namespace lu::instruments
