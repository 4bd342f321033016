/*
 * Opens, reads and closes one instrument connection through the control library and keeps copies
 * of its last answers. A connection exists while ConnectionId is 0 or more; OpenConnection stores
 * it after the identity, and the channel reads test it before they call the library. A good read
 * goes to the caller and, under CacheLock, into the cache, and renews LastGoodExchange. A failed
 * one goes to StandardFailure, which closes the connection when the error is a connection error
 * and the last good exchange is too old. Closing ends in InitializeVariables, which takes
 * CacheLock, so no caller may hold that lock.
 */
#include "instruments/LuDeviceComm.h"
#include "instruments/Services.h"
#include "foundation/DebugSwitches.h"

#include "foundation/CodeConverters.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuException.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "foundation/WindowMessages.h"
#include "instruments/AddressKinds.h"
#include "instruments/DeviceCommList.h"
#include "instruments/DeviceCommLibrary.h"
#include "instruments/Ondlib_func.h"
#include "ondlib_codes.h"

#include <chrono>
#include <cstring>

namespace lu::instruments {

namespace {

const char* const kClass = "TDeviceComm";

using comm::Api;
using comm::LogError;

bool ValidIndex(int32_t channel) {
    return IsValidChannel(channel);
}
// Callers check ValidIndex first: channel 0 would wrap to the largest size_t here, and to 255 in
// LibChannel.
size_t Slot(int32_t channel) {
    return static_cast<size_t>(channel - 1);
}
uint8_t LibChannel(int32_t channel) {
    return static_cast<uint8_t>(channel - 1);
}

// A zero-terminated copy for the library, cut to 255 characters.
std::string AnsiArg(const std::string& text) {
    // Without a zero in the text find gives npos, the largest size_t, so min picks 255, and substr
    // stops at the end of a shorter text. A text of 300 characters gives 255.
    return text.substr(0, std::min<size_t>(text.find('\0'), 255));
}

} // namespace

// The start point of steady_clock is arbitrary, so only differences between two readings mean
// anything; in return a change of the system time cannot disturb the 60-second rule.
int64_t SteadyClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Life -------------------------------------------------------------------------------------------------

TDeviceComm::TDeviceComm() : Clock(SteadyClockMs) {
    // Clock is set in the initializer list because InitializeVariables already reads it through
    // MarkGoodExchange, and an empty std::function throws when called.
    InitializeVariables();
    DeviceCommList().Add(this);
}

TDeviceComm::~TDeviceComm() {
    // Closing asks the connection list whether another object shares the id, so this object leaves
    // the list only afterwards.
    foundation::GuardedVoid(kClass, "Destroy", {}, [&] { CloseConnection_Internal(false); });
    DeviceCommList().Remove(this);
}

void TDeviceComm::SetClock(TMsClock clock) {
    Clock = clock ? std::move(clock) : TMsClock(SteadyClockMs);
    // The stored time came from the previous clock, whose values may have no relation to the new
    // one's; a fresh reading keeps the age in StandardFailure meaningful.
    MarkGoodExchange();
}

int64_t TDeviceComm::Now() const {
    return Clock();
}

void TDeviceComm::InitializeVariables() {
    // The id goes first, so other threads see the connection as closed before its records are
    // wiped. The channel selection is not touched and outlives a close.
    ConnectionId.store(-1);
    TimeOut.store(0);
    MarkGoodExchange();
    Thread.store(nullptr);
    std::lock_guard lock(CacheLock);
    EISChannels.reset();
    DeviceAddress = TDeviceAddress();
    DeviceInfos = TDeviceInfos{};
    DeviceInfos.DeviceCode = kNoInstrumentModel;
    ChInfos = {};
    CurValues = {};
    HardConfs = {};
    DataStates = {};
}

// Identity -----------------------------------------------------------------------------------------------

std::string TDeviceComm::GetHost(const TDeviceAddress& a) {
    switch (a.Kind) {
    case addresskind::TcpIp:
        return a.IPAddress.substr(0, 255);
    case addresskind::Usb:
        return "USB" + std::to_string(a.USBPort);
    case addresskind::Virtual:
        return "VIRTUAL" + std::to_string(a.VirtualNumber);
    default:
        return {};
    }
}

bool TDeviceComm::IsVirtual() const {
    std::lock_guard lock(CacheLock);
    return DeviceAddress.Kind == addresskind::Virtual;
}

std::string TDeviceComm::GetAddress() const {
    return foundation::Guarded(kClass, "GetAddress", {}, std::string(),
                               [&] { return IsConnected() ? GetHost(GetDeviceAddress()) : std::string(); });
}

std::string TDeviceComm::GetDeviceName() const {
    return foundation::Guarded(kClass, "GetDeviceName", {}, std::string(), [&] {
        if (!IsConnected()) return std::string();
        const int32_t code = GetDeviceCode();
        if (const auto* e = foundation::DeviceCodes().FindKCode(code)) return e->Text;
        return GetDeviceTypeName(code);
    });
}

std::string TDeviceComm::GetDeviceSN() const {
    return IsConnected() ? GetDeviceAddress().SerialNumber.substr(0, 255) : std::string();
}

TDeviceAddress TDeviceComm::GetDeviceAddress() const {
    std::lock_guard lock(CacheLock);
    return DeviceAddress;
}

TDeviceInfos TDeviceComm::GetDeviceInfos() const {
    std::lock_guard lock(CacheLock);
    return DeviceInfos;
}

int32_t TDeviceComm::GetDeviceCode() const {
    std::lock_guard lock(CacheLock);
    return DeviceInfos.DeviceCode;
}

std::vector<int32_t> TDeviceComm::GetEISChannels() const {
    std::lock_guard lock(CacheLock);
    std::vector<int32_t> out;
    for (int32_t n = 1; n <= 16; ++n)
        if (EISChannels.test(static_cast<size_t>(n))) out.push_back(n);
    return out;
}

foundation::TDeviceConnectionInfo TDeviceComm::ConnectionInfo() const {
    foundation::TDeviceConnectionInfo info;
    const TDeviceAddress a = GetDeviceAddress();
    info.Connected = IsConnected();
    info.CommType = a.Kind;
    info.USBport = a.USBPort;
    info.Address = a.IPAddress.substr(0, 255);
    info.ModelCode = static_cast<uint8_t>(GetDeviceCode() & 0xFF);
    return info;
}

bool TDeviceComm::IsRunning() const {
    return foundation::Guarded(kClass, "IsRunning", {}, false, [&] {
        // Works from the cached values, so the answer is as old as the last good GetCurrentValues
        // of each channel, and turns false once a close has zeroed the cache.
        for (int32_t ch : FSelection.Channels()) {
            if (!ValidIndex(ch)) continue;
            TCurrentValues v;
            GetCurValues(ch, v);
            if (v.State != ondlib::chstate::Stopped || v.MemFilled > 0) return true;
        }
        return false;
    });
}

// Failure reporting --------------------------------------------------------------------------------------

std::string TDeviceComm::GetErrorMessage(int32_t code) const {
    return foundation::Guarded(kClass, "GetErrorMessage", {code}, std::string(), [&] {
        if (code == 0) return std::string();
        char buf[ONDLIB_ERROR_TEXT_SIZE + 1] = {};
        uint32_t size = ONDLIB_ERROR_TEXT_SIZE;
        const int32_t r = Api().Vr_GetErrorMsg(code, buf, &size);
        if (r != 0) {
            // A failure here is logged and not displayed, since DisplayErrorMessage calls this
            // method for its text and would come back here with the new code.
            LogError("Vr_GetErrorMsg", r);
            return std::string();
        }
        buf[ONDLIB_ERROR_TEXT_SIZE] = '\0'; // whatever the library wrote, the text ends in the buffer
        return std::string(buf);
    });
}

void TDeviceComm::DisplayErrorMessage(const std::string& text, int32_t code, const std::string& extraLine,
                                      int mode, bool show) {
    foundation::GuardedVoid(kClass, "DisplayErrorMessage", {text, code, extraLine, mode, show}, [&] {
        if (foundation::AppClosing.load()) return;
        std::string message = text;
        // Here 0 counts as a code, though its text is empty; a caller without a code passes
        // kNoErrorCode, as the short overload does. With text T and library text L the message
        // reads T : L !
        if (code != kNoErrorCode) message += " : " + GetErrorMessage(code) + " !";
        if (!extraLine.empty()) message += "\r\n" + extraLine;
        if (!show) return;
        if (mode == 1) {
            if (!foundation::TWinMessages().SendAnsiMsg(InstrumentsServices().ErrorMessageWindow.Get(),
                                                        foundation::MsgShowError, message))
                foundation::WriteLogMessage("Error", message);
        } else {
            foundation::MsgBoxE(message, "Error");
        }
    });
}

void TDeviceComm::DisplayErrorMessage(const std::string& text, int mode, bool show) {
    DisplayErrorMessage(text, kNoErrorCode, std::string(), mode, show);
}

// The result is false on both paths so that a caller can return this call directly. It must run
// without CacheLock, because the close below takes it.
bool TDeviceComm::StandardFailure(const std::string& entry, int32_t code, const std::string& text,
                                  bool show) {
    LogError(entry, code);
    // An age of exactly 60000 ms keeps the connection, 60001 closes it. A connection error soon
    // after a good exchange is only reported, so a brief dropout does not end the session. The
    // negative test covers a stored time far ahead of the clock's present reading.
    const int64_t elapsed = Now() - LastGoodExchange.load();
    if (IsConnectionError(code) && (elapsed > kConnectionGraceMs || elapsed < -kConnectionGraceMs)) {
        CloseConnection_Internal(false);
        // show is overridden here: the user is told of the close even for the silent reads of the
        // polling thread.
        DisplayErrorMessage(text, code, kConnectionWillBeClosed, 1, true);
        return false;
    }
    DisplayErrorMessage(text, code, std::string(), 1, show);
    return false;
}

// Opening and closing ------------------------------------------------------------------------------------

bool TDeviceComm::OpenConnection(const TDeviceAddress& address, uint8_t timeoutSeconds) {
    // Declared outside the try so that the catch block can still name the host; it is empty when
    // the failure came before GetHost.
    std::string host;
    try {
        // The default applies to both the library call in seconds and TimeOut in milliseconds: 0
        // becomes 5 and 5000, and the largest value 255 gives 255000.
        const uint8_t seconds = timeoutSeconds == 0 ? 5 : timeoutSeconds;
        CloseConnection_Internal(false); // resets everything, the time-out included
        TimeOut.store(static_cast<uint32_t>(seconds) * 1000u);
        host = GetHost(address);
        const TOndlibApi& lib = Api();

        int32_t id = -1;
        TDeviceInfos infos{};
        const int32_t r = lib.Vr_Connect(AnsiArg(host).c_str(), seconds, &id, &infos);
        if (r != 0) {
            LogError("Vr_Connect", r);
            DisplayErrorMessage("Connection failed on " + host, r, std::string(), 0, true);
            return false;
        }
        // The library has opened the connection but ConnectionId is not stored yet, so
        // CloseConnection_Internal would find nothing to release; the local id is released
        // directly. InitializeVariables sets the time-out to 0, hence the saved copy.
        auto refuse = [&](const std::string& text) {
            foundation::MsgBoxW(text, "Warning");
            ReleaseLibraryConnection(id, false);
            const uint32_t keep = TimeOut.load();
            InitializeVariables();
            TimeOut.store(keep);
            return false;
        };
        if (infos.DeviceCode == kNoInstrumentModel)
            return refuse("Connection failed: unknown device selected !");
        if (IsRefusedModel(infos.DeviceCode)) {
            const auto* e = foundation::DeviceCodes().FindKCode(infos.DeviceCode);
            return refuse((e ? e->Text : GetDeviceTypeName(infos.DeviceCode)) + " device not allowed !");
        }

        {
            // The identity goes in before the id, so a thread that finds IsConnected true also
            // finds the address and model of this instrument.
            std::lock_guard lock(CacheLock);
            DeviceInfos = infos;
            DeviceAddress = address;
        }
        // From here IsChannelPlugged and GetChannelInfos work, which the firmware check below
        // needs, and every later refusal must go through CloseConnection_Internal.
        ConnectionId.store(id);
        if (foundation::GlobalTablesReady()) {
            std::lock_guard lock(foundation::ChannelTablesLock());
            foundation::DeviceFlags().ModelCode = static_cast<uint8_t>(infos.DeviceCode & 0xFF);
            foundation::DeviceFlags().InstrumentWord = static_cast<uint16_t>(infos.NbOfSlots & 0xFFFF);
            // Every channel is present again, except channel 2 of the model that has none.
            auto& present = foundation::DeviceFlags().ChannelPresent;
            // Filling first removes a false left by an earlier connection to a Tolmar, whose
            // missing channel 2 is entry 1.
            present.fill(true);
            if ((infos.DeviceCode & 0xFF) == ondlib::model::Tolmar) present[1] = false;
        }

        // Channels still running the full product's or the calibration firmware must be restarted first.
        int32_t firmwareHit = 0;
        for (int32_t n = 1; n <= 16 && firmwareHit == 0; ++n) {
            TChannelInfos ci{};
            if (IsChannelPlugged(n) && GetChannelInfos(n, ci, false) &&
                (ci.FirmwareCode == ondlib::firmware::Product ||
                 ci.FirmwareCode == ondlib::firmware::Calibration))
                firmwareHit = ci.FirmwareCode;
        }
        if (firmwareHit != 0) {
            if (foundation::DebugMode()) {
                if (foundation::MsgBoxYNW(
                        "Ondrix firmware or calibration firmware loaded on the instrument.\r\n"
                        "You are going to load Ondrix Luvenor firmware\r\nContinue ?",
                        "Warning") != platform::IDYES) {
                    CloseConnection_Internal(false);
                    return false;
                }
            } else {
                DisplayErrorMessage(
                    "Connection failed on " + host + ": " +
                        (firmwareHit == 1 ? "Ondrix firmware is currently loaded on channels."
                                          : "calibration firmware is currently loaded on channels.") +
                        "\r\nYou must restart the instrument before establishing the connection !",
                    0, true);
                CloseConnection_Internal(false);
                return false;
            }
        }

        // Version 1011 gets the offer, 1012 does not, and a virtual instrument is passed over
        // whatever version it reports.
        if (infos.CPU == ondlib::KCpuLoadable && infos.FirmwareVersion < 1012 &&
            address.Kind != addresskind::Virtual) {
            if (foundation::MsgBoxYNW("There is a newest version of the firmware available on the PC.\r\n"
                                      "The instrument firmware must be upgraded.\r\nContinue ?",
                                      "Warning") != platform::IDYES) {
                foundation::MsgBoxError("Firmware upgrade aborted !\r\nThe connection will be closed.");
                CloseConnection_Internal(false);
                return false;
            }
            foundation::WaitProcessingMessages(1);
            if (!LoadFlash(foundation::GetProgramDir(true) + kFirmwareUpdateFile, false)) {
                foundation::MsgBoxError("Error while upgrading the firmware !\r\n"
                                        "Please restart the instrument before establishing the connection.");
                CloseConnection_Internal(false);
                return false;
            }
            foundation::WaitProcessingMessages(1);
        }

        uint8_t plugged[16] = {};
        // The mask uses the library's numbering, so channel 1 is entry 0; results comes back in
        // the same order and is read through the same Slot.
        for (int32_t n = 1; n <= 16; ++n)
            plugged[Slot(n)] = IsChannelPlugged(n) ? 1 : 0;
        int32_t results[16] = {};
        const int32_t f = lib.Vr_LoadFirmware(
            id, plugged, results, 16, 1, foundation::DebugSwitches().ReloadFirmware.load() ? 1 : 0, "", "");
        if (f != 0) {
            LogError("Vr_LoadFirmware", f);
            // Closing comes before the message because a box may stay open for long, while other
            // threads should already see the connection as gone. The error text is looked up by
            // code alone and needs no connection.
            CloseConnection_Internal(false);
            DisplayErrorMessage("Cannot load the channels firmware", f, kConnectionWillBeClosed, 0, true);
            return false;
        }
        // A failure on single channels is shown but does not end the opening; those channels are
        // passed over in the loop below.
        for (int32_t n = 1; n <= 16; ++n)
            if (IsChannelPlugged(n) && results[Slot(n)] != 0)
                DisplayErrorMessage("Cannot load the firmware on channel" + std::to_string(n),
                                    results[Slot(n)], std::string(), 0, true);
        for (int32_t n = 1; n <= 16; ++n) {
            if (!plugged[Slot(n)] || results[Slot(n)] != 0) continue;
            TChannelInfos ci{};
            if (GetChannelInfos(n, ci, false) && ci.ZBoard == 1) {
                std::lock_guard lock(CacheLock);
                EISChannels.set(static_cast<size_t>(n));
            }
            THardwareConf conf{};
            ReadHardwareConf(n, conf, false);
        }
        MarkGoodExchange();
        return true;
    } catch (...) {
        foundation::LogException(kClass, "OpenConnection", {static_cast<int>(timeoutSeconds)});
        CloseConnection_Internal(false);
        // The 0 in this short overload is the mode, an error box, and not an error code.
        DisplayErrorMessage("Connection failed on " + host, 0, true);
        return false;
    }
}

void TDeviceComm::ReleaseLibraryConnection(int32_t id, bool show) {
    if (id < 0) return;
    if (DeviceCommList().GiveUpId(this, id)) return; // shared: the other holder keeps it open
    const TOndlibApi* lib = Ondlib();
    if (!lib) return;
    const int32_t r = lib->Vr_Disconnect(id);
    if (r != 0) {
        LogError("Vr_Disconnect", r);
        DisplayErrorMessage("Cannot close the connection", r, std::string(), 1, show);
    }
}

void TDeviceComm::CloseConnection_Internal(bool show) {
    foundation::GuardedVoid(kClass, "CloseConnection_Internal", {show}, [&] {
        const int32_t id = ConnectionId.load();
        if (id >= 0) ReleaseLibraryConnection(id, show);
    });
    // Outside the guard, so the object is reset even when the release failed or threw. The release
    // runs first because the reset erases the id.
    InitializeVariables();
}

void TDeviceComm::CloseConnection(bool show) {
    CloseConnection_Internal(show);
}

// Channels and caches ----------------------------------------------------------------------------------

bool TDeviceComm::IsChannelPlugged(int32_t channel) const {
    return foundation::Guarded(kClass, "IsChannelPlugged", {channel}, false, [&] {
        if (!IsConnected() || !ValidIndex(channel)) return false;
        return Api().Vr_IsChannelPlugged(ConnectionId.load(), LibChannel(channel)) != 0;
    });
}

void TDeviceComm::GetChannelPlugged(std::vector<int32_t>& channels) const {
    foundation::GuardedVoid(kClass, "GetChannelPlugged", {}, [&] {
        channels.clear();
        for (int32_t n = 1; n <= 16; ++n)
            if (IsChannelPlugged(n)) channels.push_back(n);
    });
}

bool TDeviceComm::GetChannelInfos(int32_t channel, TChannelInfos& infos, bool show) {
    return foundation::Guarded(kClass, "GetChannelInfos", {channel, show}, false, [&] {
        if (!IsConnected() || foundation::AppClosing.load() || !ValidIndex(channel)) return false;
        // The library fills a local record, so a failed read leaves the caller's record as it was,
        // and the lock is held for the copy alone and not for the call to the instrument.
        TChannelInfos local{};
        const int32_t r = Api().Vr_GetChannelInfos(ConnectionId.load(), LibChannel(channel), &local);
        if (r != 0)
            return StandardFailure("Vr_GetChannelInfos", r,
                                   "Cannot get channel informations of channel " + std::to_string(channel),
                                   show);
        infos = local;
        {
            std::lock_guard lock(CacheLock);
            ChInfos[Slot(channel)] = local;
        }
        MarkGoodExchange();
        return true;
    });
}

void TDeviceComm::ReportDeviceErrors(int32_t channel, const TCurrentValues& v) {
    IDeviceErrorSink* sink = CurrentDeviceErrorSink();
    if (!sink) return;
    if (v.EOverflow != 0 || v.IOverflow != 0 || v.Saturation != 0)
        sink->OverflowError(v.EOverflow, v.IOverflow, v.Saturation, channel, *this);
    if (v.OptErr != 0) sink->OptionError(v.OptErr, v.OptPos, channel, *this);
}

bool TDeviceComm::GetCurrentValues(int32_t channel, TCurrentValues& values, bool show) {
    return foundation::Guarded(kClass, "GetCurrentValues", {channel, show}, false, [&] {
        if (!IsConnected() || foundation::AppClosing.load() || !ValidIndex(channel)) return false;
        TCurrentValues local{};
        const int32_t r = Api().Vr_GetCurrentValues(ConnectionId.load(), LibChannel(channel), &local);
        if (r != 0)
            return StandardFailure("Vr_GetCurrentValues", r,
                                   "Cannot get current values of channel " + std::to_string(channel), show);
        // Replaced before the record is reported, returned and cached, so the sink, the caller and
        // the cache all get -1 in place of I100pA for these models.
        if (IsCurrentRangeOffsetModel(GetDeviceCode()) && local.IRange == ondlib::irange::I100pA)
            local.IRange = -1;
        // Runs without CacheLock, so the sink may call the connection's getters; the cache still
        // holds the channel's previous values then.
        ReportDeviceErrors(channel, local);
        values = local;
        {
            std::lock_guard lock(CacheLock);
            CurValues[Slot(channel)] = local;
        }
        MarkGoodExchange();
        return true;
    });
}

void TDeviceComm::UpdateChInfos(const std::function<bool()>& stop) {
    foundation::GuardedVoid(kClass, "UpdateChInfos", {}, [&] {
        // Channels() hands out a copy, so the selection's lock is not held during the reads and a
        // change made meanwhile counts from the next round. Results are ignored: one failing
        // channel does not keep the others from being read, and after a close the remaining calls
        // return false at once.
        for (int32_t ch : FSelection.Channels()) {
            if (stop && stop()) return;
            TChannelInfos infos;
            GetChannelInfos(ch, infos, false);
        }
    });
}

void TDeviceComm::UpdateCurValue(const std::function<bool()>& stop) {
    foundation::GuardedVoid(kClass, "UpdateCurValue", {}, [&] {
        for (int32_t ch : FSelection.Channels()) {
            if (stop && stop()) return;
            TCurrentValues values;
            GetCurrentValues(ch, values, false);
        }
    });
}

TDeviceCommCaches TDeviceComm::GetCaches() const {
    TDeviceCommCaches c;
    // One lock over all the copies keeps a reset from falling between them. IsConnected reads an
    // atomic and is fine under it, but GetDeviceCode or IsVirtual would lock CacheLock a second
    // time, hence the direct field access.
    std::lock_guard lock(CacheLock);
    c.Connected = IsConnected();
    c.Virtual = DeviceAddress.Kind == addresskind::Virtual;
    c.DeviceCode = DeviceInfos.DeviceCode;
    c.ChInfos = ChInfos;
    c.CurValues = CurValues;
    c.HardConfs = HardConfs;
    return c;
}

void TDeviceComm::GetChInfos(int32_t channel, TChannelInfos& infos) const {
    infos = TChannelInfos{};
    if (!ValidIndex(channel)) return;
    std::lock_guard lock(CacheLock);
    infos = ChInfos[Slot(channel)];
}

void TDeviceComm::GetCurValues(int32_t channel, TCurrentValues& values) const {
    // Zeroed first, so a number outside 1..16 does not leave the caller's old record in place. A
    // valid channel gives zeros too until its first good read after a reset.
    values = TCurrentValues{};
    if (!ValidIndex(channel)) return;
    std::lock_guard lock(CacheLock);
    values = CurValues[Slot(channel)];
}

} // namespace lu::instruments
