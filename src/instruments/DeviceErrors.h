#pragma once
// Device errors: what an instrument reports with the data it returns (skipped interrupts, errors of an
// optional amplifier, overflows) turned into error objects, queued by one program-wide manager and handed
// once a second, as text, to the windows that subscribed to their kind.
//
// Producers are the polling threads (AddErr); everything else runs on the main thread. The queue is
// guarded by the manager's mutex; the observer list changes only on the main thread. Errors keep the
// device name and serial number they were created with, so a connection freed while its errors wait is
// never touched again; the connection pointer only tells two errors' sources apart.
//
// Failures: every operation guards its body, logs an exception (LogException with the class and the
// operation's name) and returns its neutral result (no text, false, no error). Windows never get a
// message with an empty text.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/LuUtils.h"
#include "instruments/LuDeviceComm.h"
#include "platform/PostedMessages.h"

class QTimer;

namespace lu::instruments {

// The error kinds a window subscribes to (the interface identifiers of the error objects).
enum class EDeviceErrorKind { IRQ, OPT, OVFL };

// The system's millisecond tick count (wrapping 32-bit): InstrumentsServices().DeviceErrorTicks when
// bound (tests), else the steady clock.
using TTickSource = std::function<uint32_t()>;
uint32_t DeviceErrorTicks();

// The connection that reported an error, as the error keeps it.
struct TDeviceErrorSource {
    const foundation::TDeviceComm_* Comm = nullptr; // identity only, never dereferenced
    std::string DeviceName;
    std::string DeviceSN;
};

class IDeviceError {
public:
    virtual ~IDeviceError() = default;
    virtual EDeviceErrorKind Kind() const = 0;

    virtual void SetDeviceComm(const TDeviceErrorSource& source) = 0;
    virtual const TDeviceErrorSource& GetDeviceComm() const = 0;
    virtual void SetChannel(int32_t channel) = 0;
    virtual int32_t GetChannel() const = 0;
    virtual void SetTimeStamp(uint32_t ticks) = 0;
    virtual uint32_t GetTimeStamp() const = 0;
    virtual void SetTechIndex(int32_t index) = 0;
    virtual int32_t GetTechIndex() const = 0;
    virtual void SetTechID(int32_t techID) = 0;
    virtual int32_t GetTechID() const = 0;
    // The text shown to the user, at most 255 characters; empty when there is nothing to show.
    virtual std::string GettErrMsg() const = 0;
    // Same kind, same connection, same channel and the same kind-specific values.
    virtual bool IsSame(const IDeviceError& other) const = 0;
    // Milliseconds during which a queued error may stay.
    virtual uint32_t GetRepeatInterval() const = 0;
};
using IDeviceErrorPtr = std::shared_ptr<IDeviceError>;

class TDeviceError : public IDeviceError {
public:
    void SetDeviceComm(const TDeviceErrorSource& source) override { Source = source; }
    const TDeviceErrorSource& GetDeviceComm() const override { return Source; }
    void SetChannel(int32_t channel) override { Channel = channel; }
    int32_t GetChannel() const override { return Channel; }
    void SetTimeStamp(uint32_t ticks) override { TimeStamp = ticks; }
    uint32_t GetTimeStamp() const override { return TimeStamp; }
    void SetTechIndex(int32_t index) override { TechIndex = index; }
    int32_t GetTechIndex() const override { return TechIndex; }
    void SetTechID(int32_t techID) override { TechID = techID; }
    int32_t GetTechID() const override { return TechID; }
    std::string GettErrMsg() const override { return {}; }
    bool IsSame(const IDeviceError&) const override { return false; }
    uint32_t GetRepeatInterval() const override { return 0; }

protected:
    // " on channel <n> of <name> (SN:<sn>)"
    std::string ChannelSuffix() const;
    bool SameSource(const IDeviceError& other) const;

    TDeviceErrorSource Source;
    int32_t Channel = 0;
    uint32_t TimeStamp = 0;
    int32_t TechIndex = -1;
    int32_t TechID = -1;
};

class TDeviceError_IRQ final : public TDeviceError {
public:
    EDeviceErrorKind Kind() const override { return EDeviceErrorKind::IRQ; }
    void SetIRQSkipped(int32_t count) { Skipped = count; }
    int32_t GetIRQSkipped() const { return Skipped; }
    // "Technique <name> (#<index>): <n> IRQ skipped on channel <c> of <device> (SN:<sn>)"; empty for
    // a count of 0 or less.
    std::string GettErrMsg() const override;
    bool IsSame(const IDeviceError& other) const override;
    uint32_t GetRepeatInterval() const override { return 100000; }

private:
    int32_t Skipped = 0;
};

class TDeviceError_OPT final : public TDeviceError {
public:
    EDeviceErrorKind Kind() const override { return EDeviceErrorKind::OPT; }
    void SetOptError(uint32_t code, int32_t value) {
        Code = code;
        Value = value;
    }
    uint32_t GetOptErrCode() const { return Code; }
    int32_t GetOptErrValue() const { return Value; }
    // "<option error text> on channel <c> of <device> (SN:<sn>)" for a listed code above 1; else empty.
    std::string GettErrMsg() const override;
    bool IsSame(const IDeviceError& other) const override;
    uint32_t GetRepeatInterval() const override { return 100000; }

private:
    uint32_t Code = 0;
    int32_t Value = 0;
};

class TDeviceError_OVFL final : public TDeviceError {
public:
    EDeviceErrorKind Kind() const override { return EDeviceErrorKind::OVFL; }
    void SetOverflows(int32_t eOverflow, int32_t iOverflow, int32_t saturation) {
        EOverflow = eOverflow;
        IOverflow = iOverflow;
        Saturation = saturation;
    }
    int32_t GetEOverflow() const { return EOverflow; }
    int32_t GetIOverflow() const { return IOverflow; }
    int32_t GetSaturation() const { return Saturation; }
    // "Saturation" / "E and I overflow" / "E overflow" / "I overflow" + the channel suffix; empty
    // when no flag is set.
    std::string GettErrMsg() const override;
    bool IsSame(const IDeviceError& other) const override;
    uint32_t GetRepeatInterval() const override { return 1000; }

private:
    int32_t EOverflow = 0;
    int32_t IOverflow = 0;
    int32_t Saturation = 0;
};

// Factories: a new error stamped with the current tick count; nullptr (logged) on failure.
class TFactoryDeviceError_IRQ {
public:
    IDeviceErrorPtr CreateError(int32_t count, int32_t channel, int32_t techIndex, int32_t techID,
                                const TDeviceErrorSource& comm) const;
};
class TFactoryDeviceError_OPT {
public:
    IDeviceErrorPtr CreateError(uint32_t code, int32_t value, int32_t channel,
                                const TDeviceErrorSource& comm) const;
};
class TFactoryDeviceError_OVFL {
public:
    IDeviceErrorPtr CreateError(int32_t eOverflow, int32_t iOverflow, int32_t saturation, int32_t channel,
                                const TDeviceErrorSource& comm) const;
};

// A window that wants the texts of some error kinds, posted with its message number.
struct TDevError_Obs {
    platform::TWindowHandle Wnd = 0;
    uint32_t Msg = 0;
    std::vector<EDeviceErrorKind> Kinds;
    std::string Text; // pending text of the current tick

    bool IsMsgDefined() const { return Wnd != 0 && !Kinds.empty() && !Text.empty(); }
    bool SupportsI(const IDeviceError& error) const;
    void ClearMsg() { Text.clear(); }
    // Appends a text: CR LF between texts; once the text would reach 500 characters, CR LF "..." ends
    // it and nothing more is taken until ClearMsg.
    void AppendErrMsg(const std::string& text);
};

inline constexpr size_t kDeviceErrorTextLimit = 500;
inline constexpr int kDeviceErrorNotifyMs = 1000;

class TDeviceErrorsManager {
public:
    // The program's manager (created on first use, on the main thread: its timer lives there).
    static std::shared_ptr<TDeviceErrorsManager> Instance();

    TDeviceErrorsManager();
    ~TDeviceErrorsManager();
    TDeviceErrorsManager(const TDeviceErrorsManager&) = delete;
    TDeviceErrorsManager& operator=(const TDeviceErrorsManager&) = delete;

    // Any thread. Queues the error and drops the older entries that it repeats or that are stale.
    void AddErr(const IDeviceErrorPtr& error);
    // Main thread. The first registration of a window stands.
    void AddObserver(platform::TWindowHandle wnd, uint32_t msg, const std::vector<EDeviceErrorKind>& kinds);
    int GetObserverIndex(platform::TWindowHandle wnd) const;
    void RemoveObservers();
    void ClearErrMessages();
    // The timer's work: gives each observer the texts of the queued errors of its kinds and posts them.
    void NotifyObservers();
    // Reads (and frees) the text of a received message; false when none travelled with it.
    bool ReceiveMessage(const platform::TPostedMessage& message, std::string& text);

    // The 1000 ms timer on the main thread (enabled at creation when an application exists).
    void EnableTimer(bool enabled, int intervalMs = kDeviceErrorNotifyMs);
    bool IsTimerActive() const;

    size_t QueueCount() const;
    const std::vector<TDevError_Obs>& Observers() const { return FObservers; }

private:
    void CleanPrevErr(const IDeviceErrorPtr& error);
    void ShowErrToUser();

    mutable std::mutex FLock;
    std::vector<IDeviceErrorPtr> FQueue;
    std::vector<TDevError_Obs> FObservers;
    std::unique_ptr<QTimer> FTimer;
};

// The error source of a connection: itself, its model name and serial number.
TDeviceErrorSource DeviceErrorSourceOf(const TDeviceComm& comm);

// What connections call with the errors their records carry (registered as their device-error sink by
// InitialiseDeviceErrors): builds the errors through the factories and queues them.
class TDeviceErrorsSink final : public IDeviceErrorSink {
public:
    void OverflowError(int32_t eOverflow, int32_t iOverflow, int32_t saturation, int32_t channel,
                       TDeviceComm& comm) override;
    void OptionError(int32_t optErr, int32_t optPos, int32_t channel, TDeviceComm& comm) override;
    void IRQError(int32_t skipped, int32_t channel, int32_t techIndex, int32_t techID,
                  TDeviceComm& comm) override;
};

// The program-wide references; nullptr before InitialiseDeviceErrors and after FinaliseDeviceErrors.
// Connections report device errors only while the manager exists.
TDeviceErrorsManager* DeviceErrorsManager();
const TFactoryDeviceError_IRQ* FactoryDeviceError_IRQ();
const TFactoryDeviceError_OPT* FactoryDeviceError_OPT();
const TFactoryDeviceError_OVFL* FactoryDeviceError_OVFL();
// Start-up (main thread, re-runnable) and shutdown: the manager (timer enabled) and the three factories.
void InitialiseDeviceErrors();
void FinaliseDeviceErrors();

// What a connection does with a channel's freshly read current values: an overflow error when any of
// the three flags is set, an amplifier error when the option error code is not 0. Nothing while the
// manager does not exist.
void ReportCurrentValuesErrors(int32_t channel, int32_t eOverflow, int32_t iOverflow, int32_t saturation,
                               int32_t optErr, int32_t optPos, const TDeviceErrorSource& comm);
// With a data block: a skipped-interrupt error when the count is not 0.
void ReportSkippedInterrupts(int32_t skipped, int32_t channel, int32_t techIndex, int32_t techID,
                             const TDeviceErrorSource& comm);

} // namespace lu::instruments
