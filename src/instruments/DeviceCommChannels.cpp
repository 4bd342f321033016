// The connection's work on channels: hardware configuration, flash loading, start and stop, data
// blocks, experiment information and messages.
#include "instruments/LuDeviceComm.h"

#include "foundation/LuException.h"
#include "foundation/LuLOG.h"
#include "instruments/CapabilityRules.h"
#include "instruments/DeviceCommLibrary.h"
#include "instruments/Ondlib_func.h"
#include "ondlib_codes.h"
#include "platform/Win1252.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

namespace lu::instruments {
namespace {

const char* const kDeviceCommClass = "TDeviceComm";

using comm::Api;
using comm::LogError;

// Firmware files older than this date were made for boards the library no longer loads.
bool IsFirmwareFileTooOld(const std::string& file) {
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is the third one. The negative
    // tm_isdst lets mktime work out daylight saving for this local time.
    std::tm limit{};
    limit.tm_year = 2009 - 1900;
    limit.tm_mon = 2;
    limit.tm_mday = 10;
    limit.tm_isdst = -1;
    const std::time_t limitTime = std::mktime(&limit);
    // The age is that of the file's last write, not of anything stored inside it. This overload
    // throws when the time cannot be read, so the call belongs inside a guarded body, as in
    // LoadFlash.
    const auto written = std::filesystem::last_write_time(file);
    const auto sys = std::chrono::file_clock::to_sys(written);
    // File times may be finer than the system clock's own ticks, and to_time_t takes system clock
    // ticks; flooring to seconds makes the conversion possible.
    return std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(sys)) < limitTime;
}

} // namespace

// Tells whether the counts of a block fit the data buffer. The product is formed in 64 bits so
// that two large counts cannot overflow, and the signs are tested apart because two negative
// counts would give a positive product. With a buffer of 1000 words, 250 rows of 4 columns pass
// and 251 rows do not.
bool IsDataBlockValid(const TDataInfos& infos) {
    const int64_t words = static_cast<int64_t>(infos.NbRows) * static_cast<int64_t>(infos.NbCols);
    return infos.NbRows >= 0 && infos.NbCols >= 0 && words <= ONDLIB_DATA_WORDS;
}

// Hardware configuration ------------------------------------------------------------------------------

void TDeviceComm::GetHardwareConf(THardwareConf& conf) const {
    // Answers from the cache without asking the instrument. The result is reset first, so a
    // selection with no usable channel yields a default configuration.
    conf = THardwareConf{};
    foundation::GuardedVoid(kDeviceCommClass, "GetHardwareConf", {}, [&] {
        const int32_t master = FSelection.MasterChannel();
        const bool hasMaster = IsValidChannel(master);
        for (int32_t ch : FSelection.Channels()) {
            // With a valid master channel the other selected channels are passed over; without
            // one, the first valid channel of the selection answers.
            if (!IsValidChannel(ch) || (hasMaster && ch != master)) continue;
            std::lock_guard lock(CacheLock);
            conf = HardConfs[static_cast<size_t>(ch - 1)];
            return;
        }
    });
}

bool TDeviceComm::ReadHardwareConf(int32_t channel, THardwareConf& conf, bool show) {
    return foundation::Guarded(kDeviceCommClass, "ReadHardwareConf", {channel, show}, false, [&] {
        if (!IsConnected() || foundation::AppClosing.load() || IsVirtual() || !IsValidChannel(channel))
            return false;
        // Other series have nothing to read: the call succeeds and leaves conf untouched.
        if (!Series4()) return true;
        THardwareConf local{};
        // Channels count from 1 in this class and from 0 in the library, hence the shift by one
        // here and in the other library calls.
        const int32_t r =
            Api().Vr_GetHardConf(ConnectionId.load(), static_cast<uint8_t>(channel - 1), &local);
        if (r != 0)
            return StandardFailure("GetHardwareConf", r,
                                   "Cannot get hardware configuration of channel " + std::to_string(channel),
                                   show);
        // The caller's structure and the cache change only after a successful read, so a failure
        // leaves both with their earlier contents.
        conf = local;
        {
            std::lock_guard lock(CacheLock);
            HardConfs[static_cast<size_t>(channel - 1)] = local;
        }
        MarkGoodExchange();
        return true;
    });
}

bool TDeviceComm::SetHardwareConf(int32_t channel, const THardwareConf& conf, bool show) {
    return foundation::Guarded(kDeviceCommClass, "SetHardwareConf", {channel, show}, false, [&] {
        if (!IsConnected() || foundation::AppClosing.load() || IsVirtual() || !IsValidChannel(channel))
            return false;
        // Nothing here tests the series or whether the configuration is allowed; SetHardConf does
        // both before it calls this method.
        const int32_t r = Api().Vr_SetHardConf(ConnectionId.load(), static_cast<uint8_t>(channel - 1), conf);
        if (r != 0)
            return StandardFailure("SetHardwareConf", r,
                                   "Cannot set hardware configuration of channel " + std::to_string(channel),
                                   show);
        {
            // The cache takes the new configuration only once the library has accepted it, so
            // GetHardwareConf does not report a refused one.
            std::lock_guard lock(CacheLock);
            HardConfs[static_cast<size_t>(channel - 1)] = conf;
        }
        MarkGoodExchange();
        return true;
    });
}

// The checked way to change a configuration: it tests the capability rules, reads the present
// state from the instrument and writes only when something differs.
bool TDeviceComm::SetHardConf(int32_t channel, const THardwareConf& conf) {
    return foundation::Guarded(kDeviceCommClass, "SetHardConf", {channel}, false, [&] {
        if (!IsConnected()) return false;
        if (!Series4()) return true;
        if (!IsHardConfAllowed(conf)) return false;
        THardwareConf current{};
        if (!ReadHardwareConf(channel, current, true)) return false;
        // Only the electrode connection and the channel mode are compared; a difference in another
        // field alone causes no write.
        if (current.ElectConn == conf.ElectConn && current.ChMode == conf.ChMode) return true;
        return SetHardwareConf(channel, conf, true);
    });
}

bool TDeviceComm::IsHardConfAllowed(const THardwareConf& conf) const {
    return foundation::Guarded(
        kDeviceCommClass, "IsHardConfAllowed", {conf.ElectConn, conf.ChMode}, false, [&] {
            if (!Series4()) return true;
            const TCapabilityState state = CapabilityStateOf(*this);
            // Both rules must answer exactly 1. Any other answer, such as a partial allowance,
            // refuses the configuration.
            return IsChModeAllowed(state, conf.ChMode) == 1 && IsElectConnAllowed(state, conf.ElectConn) == 1;
        });
}

std::vector<int32_t> TDeviceComm::GetAmplList(TAmplifierSummary& summary) const {
    // Cleared outside the guarded body, so the caller does not keep an old summary if the body
    // fails.
    summary = TAmplifierSummary();
    return foundation::Guarded(kDeviceCommClass, "GetAmplList", {}, std::vector<int32_t>(), [&] {
        // The qualified name is needed because the member of the same name hides the free
        // function.
        return lu::instruments::GetAmplList(CapabilityStateOf(*this), summary);
    });
}

// Flash ------------------------------------------------------------------------------------------------

bool TDeviceComm::LoadFlash(const std::string& file, bool reconnect) {
    const std::string shown = platform::ReadableName(file);
    return foundation::Guarded(kDeviceCommClass, "LoadFlash", {shown, reconnect}, false, [&] {
        // With an error code, a missing or unreadable path gives false here instead of an
        // exception.
        std::error_code ec;
        if (!IsConnected() || !std::filesystem::is_regular_file(file, ec)) return false;
        if (GetDeviceInfos().CPU != ondlib::KCpuLoadable) {
            foundation::WriteLogMessage("Error", "Vr_LoadFlash not allowed for KTA1/KTA2 board");
            return false;
        }
        if (IsFirmwareFileTooOld(file)) {
            foundation::WriteLogMessage("Error", "Selected firmware (" + platform::ReadableName(file) +
                                                     ") is too old");
            return false;
        }
        const TOndlibApi& lib = Api();
        const std::string path = file.substr(0, file.find('\0'));
        const int32_t r = lib.Vr_LoadFlash(ConnectionId.load(), path.c_str(), 1);
        if (r != 0) {
            LogError("Vr_LoadFlash", r);
            return false;
        }
        // Without reconnect the method ends here, and the stored connection identifier and device
        // data stay as they were before the load.
        if (!reconnect) return true;
        // The board restarts after a flash load: try again for up to 30 s of real time, a moment apart (a
        // board that refuses at once would otherwise be asked thousands of times a second).
        const std::string host = GetHost(GetDeviceAddress());
        // Milliseconds become whole seconds, capped to fit the 8-bit argument: 5000 gives 5, and
        // 300000 gives 300, which is cut to 255.
        const auto seconds = static_cast<uint8_t>(std::min<uint32_t>(TimeOut.load() / 1000, 255));
        const int64_t start = SteadyClockMs();
        int32_t last = -1;
        // The test at the end guarantees at least one attempt. Each attempt uses fresh local
        // variables, so a failed one does not disturb the stored identifier or device data.
        do {
            int32_t id = -1;
            TDeviceInfos infos{};
            last = lib.Vr_Connect(host.c_str(), seconds, &id, &infos);
            if (last == 0) {
                {
                    std::lock_guard lock(CacheLock);
                    DeviceInfos = infos;
                }
                ConnectionId.store(id);
            } else {
                LogError("Vr_Connect", last);
                // The pause is cut to the time left: after 29900 ms it lasts at most 100 ms, so
                // the sleep does not carry the loop far past its limit.
                const int64_t left = 30000 - (SteadyClockMs() - start);
                if (left > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kReconnectPauseMs)));
            }
        } while (last != 0 && SteadyClockMs() - start < 30000);
        return last == 0;
    });
}

// Start and stop -----------------------------------------------------------------------------------------

bool TDeviceComm::RunStop(bool run) {
    // The selection is copied once, and RunStopChannels then works with that copy as the set of
    // channels to start. If it cannot be taken, nothing is sent to the instrument.
    TChannelMask mask{};
    if (!foundation::Guarded(kDeviceCommClass, "RunStop", {run}, false, [&] {
            FSelection.GetSelection(mask);
            return true;
        }))
        return false;
    return RunStopChannels(run, mask);
}

bool TDeviceComm::RunStopChannels(bool run, const TChannelMask& mask) {
    return foundation::Guarded(kDeviceCommClass, "RunStop", {run}, false, [&] {
        const std::string word = run ? "run" : "stop";
        if (!IsConnected()) {
            DisplayErrorMessage("Cannot " + word + " experiment : connection closed !", 0, true);
            return false;
        }
        // This tests the current selection, not the mask passed in.
        if (!FSelection.IsAnySelected()) {
            DisplayErrorMessage("Cannot " + word + " experiment : no channel selected !", 0, true);
            return false;
        }
        int32_t results[16] = {};
        int32_t r;
        if (run) {
            r = Api().Vr_StartChannels(ConnectionId.load(), mask.data(), results, 16);
        } else {
            TChannelMask selected{};
            FSelection.GetSelection(selected); // stopping always concerns the whole selection
            r = Api().Vr_StopChannels(ConnectionId.load(), selected.data(), results, 16);
        }
        // Zero means that the call as a whole went through; a single channel may still have
        // failed, which its own entry in results tells.
        if (r == 0) {
            std::string lines;
            TChannelMask started{};
            // Channel n sits at index n - 1: a nonzero results[2] adds a line for channel 3.
            // Requested channels without an error are noted in started, in case the run has to be
            // undone.
            for (int32_t n = 1; n <= 16; ++n) {
                const size_t i = static_cast<size_t>(n - 1);
                if (results[i] != 0)
                    lines += "\r\n - channel " + std::to_string(n) + " : " + GetErrorMessage(results[i]);
                else if (mask[i] != 0)
                    started[i] = 1;
            }
            if (lines.empty()) return true;
            DisplayErrorMessage("Cannot " + word + " experiment on channel(s) :" + lines, 0, true);
            if (!run) return true; // the channels that could be stopped are stopped
            // A run that did not start everywhere does not run at all: the experiment is not marked running.
            int32_t stopResults[16] = {};
            // Only the channels that did start are stopped again. A failure of this stop is just
            // logged, as the user has already been told that the run failed.
            const int32_t s = Api().Vr_StopChannels(ConnectionId.load(), started.data(), stopResults, 16);
            if (s != 0) LogError("Vr_StopChannels", s);
            return false;
        }
        LogError(run ? "Vr_StartChannels" : "Vr_StopChannels", r);
        const std::string text = "Cannot " + word + " experiment";
        // On a connection error the connection is closed before the message is shown; other errors
        // leave it open.
        if (IsConnectionError(r)) {
            CloseConnection_Internal(false);
            DisplayErrorMessage(text, r, kConnectionWillBeClosed, 0, true);
        } else {
            DisplayErrorMessage(text, r, std::string(), 0, true);
        }
        return false;
    });
}

// Data --------------------------------------------------------------------------------------------------

bool TDeviceComm::GetData(int32_t channel, TDataBuffer& buffer, TDataInfos& infos, TCurrentValues& values,
                          bool show) {
    return foundation::Guarded(kDeviceCommClass, "GetData", {channel, show}, false, [&] {
        if (!IsConnected() || !IsValidChannel(channel)) return false;
        // Cleared before the call so that a failed read does not leave the previous block's counts
        // and values with the caller.
        infos = TDataInfos{};
        values = TCurrentValues{};
        const int32_t r = Api().Vr_GetData(ConnectionId.load(), static_cast<uint8_t>(channel - 1),
                                           buffer.data(), &infos, &values);
        if (r != 0) return StandardFailure("Vr_GetData", r, "Cannot get data", show);
        // The counts decide how far the caller reads the buffer: never past its 1000 words.
        if (!IsDataBlockValid(infos)) {
            foundation::WriteLogMessage("Error",
                                        "Vr_GetData invalid block (NbRows=" + std::to_string(infos.NbRows) +
                                            " NbCols=" + std::to_string(infos.NbCols) + ")");
            // The counts are zeroed as well as the call failing, so a caller that loops over the
            // rows finds none. The cached values and states are not touched by a rejected block.
            infos.NbRows = 0;
            infos.NbCols = 0;
            return false;
        }
        MarkGoodExchange();
        {
            std::lock_guard lock(CacheLock);
            const size_t i = static_cast<size_t>(channel - 1);
            CurValues[i] = values;
            // DataStates still holds the state of the previous read here, so the comparison must
            // come before the store below. The news counter rises for rows, for a filled buffer or
            // for a change of state; repeated reads of an idle, empty channel leave it alone.
            if (infos.NbRows > 0 || values.MemFilled > 0 || values.State != DataStates[i])
                FDataNews.fetch_add(1);
            DataStates[i] = values.State;
        }
        // Errors are reported after the block that holds CacheLock has ended, so neither this call
        // nor the sink below runs under that guard.
        ReportDeviceErrors(channel, values);
        if (infos.IRQSkipped != 0)
            if (IDeviceErrorSink* sink = CurrentDeviceErrorSink())
                sink->IRQError(infos.IRQSkipped, channel, infos.TechniqueIndex, infos.TechniqueID, *this);
        return true;
    });
}

bool TDeviceComm::SetExperimentInfos(int32_t channel, const TExperimentInfos& infos) {
    return foundation::Guarded(kDeviceCommClass, "SetExperimentInfos", {channel}, false, [&] {
        if (!IsConnected() || !IsValidChannel(channel)) return false;
        const int32_t r =
            Api().Vr_SetExperimentInfos(ConnectionId.load(), static_cast<uint8_t>(channel - 1), infos);
        if (r == 0) return true;
        LogError("Vr_SetExperimentInfos", r);
        const std::string text = "Cannot set experiment informations of channel " + std::to_string(channel);
        // As in RunStopChannels, a connection error closes the connection first and the message
        // then says so; any other error is shown with the connection kept.
        if (IsConnectionError(r)) {
            CloseConnection_Internal(false);
            DisplayErrorMessage(text, r, kConnectionWillBeClosed, 1, true);
        } else {
            DisplayErrorMessage(text, r, std::string(), 1, true);
        }
        return false;
    });
}

bool TDeviceComm::GetMessages(int32_t channel, std::vector<std::string>* list, size_t maxLength,
                              std::string& errorText) {
    // Emptied before the guarded body, so an early refusal returns false with no text.
    errorText.clear();
    return foundation::Guarded(kDeviceCommClass, "GetMessages", {channel}, false, [&] {
        if (!IsConnected() || !list || !IsValidChannel(channel)) return false;
        // Messages read before a later failure stay in the list even though the call then returns
        // false.
        list->clear();
        // The extra byte, together with the clearing before each read, keeps a zero after a
        // message that fills the whole buffer.
        char buf[ONDLIB_MESSAGE_SIZE + 1];
        for (int k = 0; k < kMaxMessagesPerCall; ++k) {
            std::memset(buf, 0, sizeof(buf));
            // The size goes in as the capacity and comes back as the message length, so it must be
            // set again on each pass.
            uint32_t size = ONDLIB_MESSAGE_SIZE;
            const int32_t r =
                Api().Vr_GetMessage(ConnectionId.load(), static_cast<uint8_t>(channel - 1), buf, &size);
            if (r != 0) {
                LogError("Vr_GetMessage", r);
                errorText = ("Cannot get message of channel " + std::to_string(channel) + "(error " +
                             std::to_string(r) + ")")
                                .substr(0, maxLength);
                return false;
            }
            // A length of zero means that no message is waiting, which is the normal end of the
            // loop.
            if (size == 0) return true;
            // A reported length above the buffer size is cut to it, and the text ends at its first
            // zero byte even when the reported length is greater.
            const size_t limit = std::min<size_t>(size, ONDLIB_MESSAGE_SIZE);
            list->emplace_back(buf, strnlen(buf, limit));
        }
        return true; // the rest waits for the next call
    });
}

} // namespace lu::instruments
