/*
 * Keeps the channel tables, session state and shared options in one static object and hands out
 * references to them. InitialiseGlobalTables builds a complete new set of tables on the side and
 * installs it last; the channel accessors check their numbers and then go through Ready, which
 * throws while no tables exist. Those accessors take no lock themselves, so the caller holds
 * ChannelTablesLock for as long as it uses the reference. FinaliseGlobalTables or a second
 * initialisation destroys the tables and leaves earlier references to them dangling.
 */
#include "foundation/GlobalTables.h"

#include "foundation/GlobalsLog.h"
#include "foundation/LuDurations.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "platform/LocalTime.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>

namespace lu::foundation {

namespace {

struct TGlobalTables {
    std::array<TDeviceRecord, kChannelCount> Devices;
    std::array<std::array<TChannelFileEntry, kFileEntryCount>, kChannelCount> ChannelFiles;
    TDeviceFlags Flags;
    std::array<TBatchRec, kChannelCount> Batch;
};

// The channel tables with their lock, the session state and the shared options, made on first use.
struct TGlobalState {
    // Recursive, so a thread already holding it can call GlobalTablesReady, which locks again.
    std::recursive_mutex Lock;
    std::unique_ptr<TGlobalTables> Tables;
    TSessionState Session;
    TSharedOptions Options;
    bool FailNextAllocation = false;
};

TGlobalState& State() {
    static TGlobalState state;
    return state;
}

std::unique_ptr<TGlobalTables>& Tables() {
    return State().Tables;
}

TSessionState& Session() {
    return State().Session;
}

TSharedOptions& Options() {
    return State().Options;
}

bool& FailNextAllocation() {
    return State().FailNextAllocation;
}

TGlobalTables& Ready() {
    auto& t = Tables();
    if (!t) throw std::logic_error("channel tables not allocated");
    return *t;
}

void CheckChannel(int channel) {
    if (!IsValidDeviceNumber(channel)) throw std::out_of_range("channel number out of range");
}

// Local time of day: 01:02:03.004 gives (3600 + 120 + 3) * 1000 + 4 = 3723004. If the local time
// cannot be had, the zero tm leaves only the milliseconds, 0 to 999.
uint64_t MillisecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const std::tm local = platform::LocalTime(t).value_or(std::tm{});
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return (uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec)) * 1000 +
           uint64_t(ms);
}

// Replaces the whole record, advanced parameters included, so anything set for the device has to
// come afterwards.
void FillDeviceRecord(TDeviceRecord& rec) {
    rec = TDeviceRecord{};
    for (auto& entry : rec.Entries) {
        ClearFileRecord(entry.FileVariables, entry.FileData, FreeFileBuffers);
        entry.Value = 1;
        entry.Marker = 255;
    }
    rec.FilterOn = false;
    rec.FilterSettings = TChannelFilterSettings{};
}

} // namespace

void InitialiseGlobalTables() {
    std::unique_ptr<TGlobalTables> fresh;
    try {
        if (FailNextAllocation()) {
            // Taken back before the throw, so that just one initialisation fails.
            FailNextAllocation() = false;
            throw std::bad_alloc();
        }
        fresh = std::make_unique<TGlobalTables>();
    } catch (const std::bad_alloc&) {
        // Nothing else can run without the tables.
        MyMessageBox("There is not enough memory to run the Ondrix program !", kProductCaption, 48);
        std::exit(1);
    }

    // Locked only after the allocation, so the out-of-memory message is not shown while other
    // threads wait for the tables.
    std::lock_guard lock(ChannelTablesLock());
    fresh->Flags = TDeviceFlags{};
    for (int n = 0; n < kChannelCount; ++n) {
        // Each device's advanced parameters start from its model code, which is 0 before a connection.
        FillDeviceRecord(fresh->Devices[n]);
        // Has to follow FillDeviceRecord, which would overwrite these parameters with plain
        // defaults.
        ResetEweCtrlSettings(fresh->Devices[n].AdvancedParams, fresh->Flags.ModelCode);
        fresh->Flags.ChannelPresent[n] = true;
    }
    for (auto& channel : fresh->ChannelFiles)
        for (auto& entry : channel)
            ClearFileRecord(entry.FileVariables, entry.FileData, FreeFileBuffers);

    Session() = TSessionState{};
    TSharedOptions& options = Options();
    options = TSharedOptions{};
    options.LightBlueColor = ShiftColor(0xF0CAA6, 20, false);
    options.LightGreenColor = ShiftColor(0xC0DCC0, 20, false);
    options.TrafficCounters[3] = MillisecondsSinceMidnight();
    ChangeGeneralLogSettings([](TGeneralLogSettings& log) { log.RepeatFilter = true; });
    // Installed last, when every record is filled; a set from an earlier run is released here,
    // still under the lock.
    Tables() = std::move(fresh);
}

void FinaliseGlobalTables() {
    std::lock_guard lock(ChannelTablesLock());
    Tables().reset();
}

bool GlobalTablesReady() {
    std::lock_guard lock(ChannelTablesLock());
    return Tables() != nullptr;
}

std::recursive_mutex& ChannelTablesLock() {
    return State().Lock;
}

TDeviceRecord& DeviceTable(int channel) {
    CheckChannel(channel);
    // Channel 1 is at index 0 and channel 16 at index 15.
    return Ready().Devices[channel - 1];
}

TChannelFileEntry& ChannelFileTable(int channel, int entry) {
    CheckChannel(channel);
    if (entry < 1 || entry > kFileEntryCount) throw std::out_of_range("file entry out of range");
    return Ready().ChannelFiles[channel - 1][entry - 1];
}

TDeviceFlags& DeviceFlags() {
    return Ready().Flags;
}

TBatchRec& BatchRec(int channel) {
    CheckChannel(channel);
    return Ready().Batch[channel - 1];
}

// Lives outside the tables, as the shared options do: usable before they are allocated and kept
// after FinaliseGlobalTables.
TSessionState& SessionState() {
    return Session();
}
TSharedOptions& SharedOptions() {
    return Options();
}

void ClearFileRecord(TFileVarRec& fileVariables, TDataFileRec& fileData, bool freeBuffer) {
    fileVariables = TFileVarRec{};
    ClearFileData(fileData, freeBuffer);
}

void ClearFileData(TDataFileRec& fileData, bool /*freeBuffer*/) {
    // A default record is all zero with an empty cache window; assigning it releases the owned cache.
    fileData = TDataFileRec{};
}

void ResetFloatBuffer(std::vector<float>& buffer) {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<float>().swap(buffer);
}
void ResetBuffer(std::vector<uint8_t>& buffer) {
    std::vector<uint8_t>().swap(buffer);
}
void FreeFloatBuffer(std::vector<float>& buffer) {
    ResetFloatBuffer(buffer);
}
void FreeBuffer(std::vector<uint8_t>& buffer) {
    ResetBuffer(buffer);
}

namespace detail {
void FailNextTablesAllocation() {
    FailNextAllocation() = true;
}
} // namespace detail

} // namespace lu::foundation
