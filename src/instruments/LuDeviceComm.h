#pragma once
// The connection of one experiment to one instrument through the control library (Ondlib_func.h):
// opening it (model refusals, firmware-kind check, firmware update offer, channel firmware load),
// the instrument's identity and three per-channel caches (channel information, current values,
// hardware configuration), hardware configuration, flash loading, starting and stopping channels,
// data blocks, experiment information and channel messages, and the reporting of every failure.
// Channels are 1..16 here and 0..15 at the library; another number gives false or a zero record.
//
// Threads: the windows and the experiment call it on the main thread, the polling thread refreshes
// the caches and reads data. The cached records are copied whole under the connection's own lock;
// the id, the time-out and the last good exchange are atomic. A connection closed by one thread is
// seen by the others at their next IsConnected. Boxes are shown only by callers on the main thread
// (Mode 0); worker threads post their texts to the main window (Mode 1, message 6031).
//
// Failures: every operation guards its body; an unexpected exception is logged (LogException, class
// "TDeviceComm", the routine's name and arguments) and the operation returns false / zero / empty.
// Library errors are logged under "Error" as "<entry point> <code>" before anything is shown.
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/LuUtils.h"
#include "foundation/OptionsFile.h"
#include "instruments/InstrumentCatalogue.h"
#include "instruments/LuChSelection.h"
#include "ondlib.h"
#include "platform/PostedMessages.h"

namespace lu::instruments {

class TDeviceComm;
struct TAmplifierSummary;
class TDeviceCommThread; // the polling thread of a connection (not owned here)

// The address of one instrument, kept in memory only. Texts at most 255 characters.
struct TDeviceAddress {
    uint8_t Kind = 0; // 1 TCP/IP, 2 USB, 3 virtual instrument
    uint8_t USBPort = 0;
    std::string IPAddress;
    std::string MACAddress;
    std::string Netmask;
    std::string Gateway;
    std::string SerialNumber;
    int32_t VirtualNumber = 0; // kind 3: model code of the virtual instrument
};

// Receiver of the device errors that current values and data blocks carry: the one bound to
// InstrumentsServices().DeviceErrorSink, else the device error manager while it is there (from
// InitialiseDeviceErrors to FinaliseDeviceErrors); without either nothing is reported. Called on the
// caller's thread.
class IDeviceErrorSink {
public:
    virtual ~IDeviceErrorSink() = default;
    virtual void OverflowError(int32_t eOverflow, int32_t iOverflow, int32_t saturation, int32_t channel,
                               TDeviceComm& comm) = 0;
    virtual void OptionError(int32_t optErr, int32_t optPos, int32_t channel, TDeviceComm& comm) = 0;
    virtual void IRQError(int32_t skipped, int32_t channel, int32_t techIndex, int32_t techID,
                          TDeviceComm& comm) = 0;
};
IDeviceErrorSink* CurrentDeviceErrorSink(); // instruments/DeviceErrors.cpp

// The main window's receiver of the texts connections post (message 6031) is
// InstrumentsServices().ErrorMessageWindow; while unbound a posted text is written to the log under
// "Error" instead of being lost.

// A data block's counts describe at most the 1000 words of its buffer (neither count negative).
bool IsDataBlockValid(const TDataInfos& infos);

// Milliseconds of a monotonic clock; the 60-second rule reads it.
using TMsClock = std::function<int64_t()>;
int64_t SteadyClockMs();

inline constexpr int32_t kNoErrorCode = 2147483647;
inline constexpr int64_t kConnectionGraceMs = 60000;
inline constexpr const char* kConnectionWillBeClosed = "The connection will be closed.";
// The firmware file offered to the boards that need an update, in the program folder.
inline constexpr const char* kFirmwareUpdateFile = "OD0471.flash";
// Messages read from a channel in one GetMessages call at most; the rest wait for the next call.
inline constexpr int kMaxMessagesPerCall = 256;

// One consistent copy of what the capability rules and the windows read of a connection.
struct TDeviceCommCaches {
    bool Connected = false;
    bool Virtual = false;
    int32_t DeviceCode = 255;
    std::array<TChannelInfos, 16> ChInfos{};
    std::array<TCurrentValues, 16> CurValues{};
    std::array<THardwareConf, 16> HardConfs{};
};

class TDeviceComm : public foundation::TDeviceComm_ {
public:
    using TDataBuffer = std::array<uint32_t, ONDLIB_DATA_WORDS>;
    using TChannelMask = std::array<uint8_t, ONDLIB_CHANNELS>;

    // Adds itself to the connection list; Destroy closes (Show false) and removes itself.
    TDeviceComm();
    ~TDeviceComm() override;
    TDeviceComm(const TDeviceComm&) = delete;
    TDeviceComm& operator=(const TDeviceComm&) = delete;

    // Resets every field: not connected, device code 255, caches zero, no thread, time-out 0.
    void InitializeVariables();
    void DefineThread(TDeviceCommThread* thread) { Thread.store(thread); }
    TDeviceCommThread* GetThread() const { return Thread.load(); }
    // The clock of the 60-second rule (tests inject one). Set it before the connection opens.
    void SetClock(TMsClock clock);

    // Connection ------------------------------------------------------------------------------------------
    // Opens the connection (timeoutSeconds 0 means 5). Every refusal shows its text, closes what was
    // opened and gives false.
    bool OpenConnection(const TDeviceAddress& address, uint8_t timeoutSeconds);
    void CloseConnection(bool show);
    // Releases the library connection unless another connected object holds the same id, then resets.
    void CloseConnection_Internal(bool show);

    bool IsConnected() const { return ConnectionId.load() >= 0; }
    int32_t GetConnectionId() const { return ConnectionId.load(); }
    bool IsVirtual() const;
    // GetHost of the address when connected, else empty.
    std::string GetAddress() const;
    // Kind 1 the IP address, kind 2 "USB<port>", kind 3 "VIRTUAL<model>", any other kind empty.
    static std::string GetHost(const TDeviceAddress& address);
    // Model name of the device code when connected, else empty.
    std::string GetDeviceName() const;
    std::string GetDeviceSN() const;
    TDeviceAddress GetDeviceAddress() const;
    TDeviceInfos GetDeviceInfos() const;
    int32_t GetDeviceCode() const;
    uint32_t GetTimeOut() const { return TimeOut.load(); }
    // Channels whose information reports an impedance board, ascending.
    std::vector<int32_t> GetEISChannels() const;
    int64_t GetLastGoodExchange() const { return LastGoodExchange.load(); }
    // What the options file keeps of this connection when the program closes.
    foundation::TDeviceConnectionInfo ConnectionInfo() const;

    TChannelsSelection& Selection() { return FSelection; }
    const TChannelsSelection& Selection() const { return FSelection; }
    bool IsChannelUsed(int32_t channel) const { return FSelection.Contains(channel); }
    // A selected channel's cached state is not 0 or its memory still holds data.
    bool IsRunning() const;

    // Channels and caches ---------------------------------------------------------------------------------
    bool IsChannelPlugged(int32_t channel) const;
    void GetChannelPlugged(std::vector<int32_t>& channels) const;
    // Read from the library and cache. False when not connected, while the program closes, or on a
    // library error (the standard failure rule).
    bool GetChannelInfos(int32_t channel, TChannelInfos& infos, bool show);
    bool GetCurrentValues(int32_t channel, TCurrentValues& values, bool show);
    // The polling thread's refresh of every selected channel (Show false); `stop`, asked before each
    // channel, ends it early (the thread asked to end waits for no more than the call under way).
    void UpdateChInfos(const std::function<bool()>& stop = {});
    void UpdateCurValue(const std::function<bool()>& stop = {});
    // The identity and the three caches, copied together under the connection's lock.
    TDeviceCommCaches GetCaches() const;
    // Copies of the cached records (zero for another channel number); never call the library.
    void GetChInfos(int32_t channel, TChannelInfos& infos) const;
    void GetCurValues(int32_t channel, TCurrentValues& values) const;

    // Hardware configuration (series-4 models only; never for virtual instruments) --------------------
    // The cached configuration of the first valid selected channel (the master when one is set).
    void GetHardwareConf(THardwareConf& conf) const;
    bool ReadHardwareConf(int32_t channel, THardwareConf& conf, bool show);
    bool SetHardwareConf(int32_t channel, const THardwareConf& conf, bool show);
    // Writes a configuration the user chose (Show true): nothing to send for models other than series 4;
    // for those, false unless the channel mode and the electrode connection are allowed on every
    // selected channel, and the record is sent only when it differs from what the channel holds.
    bool SetHardConf(int32_t channel, const THardwareConf& conf);
    // Whether the selected channels allow that configuration (always for the models that keep none); what
    // SetHardConf checks before it writes.
    bool IsHardConfAllowed(const THardwareConf& conf) const;
    // The amplifier codes of the channels concerned, and their summary (the capability rules).
    std::vector<int32_t> GetAmplList(TAmplifierSummary& summary) const;

    // Loads a firmware file into the flash of a board that takes it (CPU 9200), optionally
    // reconnecting for up to 30 s afterwards, kReconnectPauseMs between two attempts.
    static constexpr int64_t kReconnectPauseMs = 100;
    bool LoadFlash(const std::string& file, bool reconnect);

    // Channels at work ------------------------------------------------------------------------------------
    // Start (run) or stop the selected channels; per-channel failures are shown but give true.
    bool RunStop(bool run);
    bool RunStopChannels(bool run, const TChannelMask& mask);
    // The next data block of a channel. A block whose counts are out of bounds (negative, or more
    // than 1000 words) is refused: logged, NbRows and NbCols set to 0, false.
    bool GetData(int32_t channel, TDataBuffer& buffer, TDataInfos& infos, TCurrentValues& values, bool show);
    // How many reads of GetData found something: points, data still in the channel's memory, or a state
    // other than at the channel's read before. The polling thread reads it around a recording pass to
    // know whether the pass found anything (nothing: it waits before it asks again).
    uint64_t DataNews() const { return FDataNews.load(); }
    bool SetExperimentInfos(int32_t channel, const TExperimentInfos& infos);
    // The channel's pending messages, one entry each (at most kMaxMessagesPerCall per call). False
    // without a list, when not connected, or on a library error (errorText then says which).
    bool GetMessages(int32_t channel, std::vector<std::string>* list, size_t maxLength,
                     std::string& errorText);

    // Failure reporting -----------------------------------------------------------------------------------
    static bool IsConnectionError(int32_t code) {
        return code == ONDLIB_ERR_NOT_CONNECTED || code == ONDLIB_ERR_TIMEOUT ||
               code == ONDLIB_ERR_CONNECTION_LOST;
    }
    // The library's text of a code (at most 255 characters); empty for 0 or when it cannot be had.
    std::string GetErrorMessage(int32_t code) const;
    // Text [" : " library text " !"] ["\r\n" extra line]; Mode 0 error box, Mode 1 posted to the main
    // window; nothing while the program closes or when show is false.
    void DisplayErrorMessage(const std::string& text, int32_t code, const std::string& extraLine, int mode,
                             bool show);
    void DisplayErrorMessage(const std::string& text, int mode, bool show);

private:
    friend class TDeviceCommList;

    bool StandardFailure(const std::string& entry, int32_t code, const std::string& text, bool show);
    void MarkGoodExchange() { LastGoodExchange.store(Now()); }
    int64_t Now() const;
    void ReportDeviceErrors(int32_t channel, const TCurrentValues& values);
    // Disconnects an id this object is about to give up, unless another connected object holds it.
    void ReleaseLibraryConnection(int32_t id, bool show);
    bool Series4() const { return IsSeries4Model(GetDeviceCode()); }

    std::atomic<int32_t> ConnectionId{-1};
    std::atomic<uint32_t> TimeOut{0};
    std::atomic<int64_t> LastGoodExchange{0};
    std::atomic<TDeviceCommThread*> Thread{nullptr};
    std::atomic<uint64_t> FDataNews{0};
    TMsClock Clock;

    mutable std::mutex CacheLock; // the records below, each copied whole
    TDeviceAddress DeviceAddress;
    TDeviceInfos DeviceInfos{};
    std::bitset<17> EISChannels; // bit n for channel n
    std::array<TChannelInfos, 16> ChInfos{};
    std::array<TCurrentValues, 16> CurValues{};
    std::array<THardwareConf, 16> HardConfs{};
    std::array<int32_t, 16> DataStates{}; // the state each channel's last data read gave

    TChannelsSelection FSelection;
};

} // namespace lu::instruments
