/*
 * Keeps the shared per-channel tables in step with a run, under one lock that each function takes
 * before it looks at whether the tables exist. The start of a run empties the channel's entries
 * and names its files, the appends then update a point count found by file name, and the end only
 * lowers the active mark. Names are cut to 255 characters throughout, so that later lookups match
 * what was stored.
 */
#include "datafiles/RecordedFiles.h"

#include <algorithm>
#include <mutex>

#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUtils.h"

namespace lu::datafiles {

namespace {

bool ValidChannel(int channel) {
    return channel >= 1 && channel <= foundation::kChannelCount;
}

} // namespace

void BeginChannelRecording(int channel, const std::vector<TRecordedFile>& files,
                           const std::array<uint8_t, 602>* cellChar) {
    if (!ValidChannel(channel)) return;
    std::lock_guard lock(foundation::ChannelTablesLock());
    if (!foundation::GlobalTablesReady()) return;
    const double now = foundation::NowDateTime();
    foundation::TDeviceRecord& device = foundation::DeviceTable(channel);
    const int count = std::min<int>(static_cast<int>(files.size()), foundation::kFileEntryCount);
    // Goes through the whole table, not just the new files, so nothing of a longer earlier run
    // stays: with 3 files after a run of 5, entries 4 and 5 are cleared and left unnamed.
    for (int e = 1; e <= foundation::kFileEntryCount; ++e) {
        foundation::TChannelFileEntry& saved = foundation::ChannelFileTable(channel, e);
        foundation::ClearFileRecord(saved.FileVariables, saved.FileData, foundation::FreeFileBuffers);
        foundation::TDeviceFileEntry& entry = device.Entries[static_cast<size_t>(e - 1)];
        foundation::ClearFileRecord(entry.FileVariables, entry.FileData, foundation::FreeFileBuffers);
        entry.ProcessedAvailable = 0;
        entry.StartTime = 0;
        if (e > count) continue;
        const TRecordedFile& file = files[static_cast<size_t>(e - 1)];
        saved.FileData.FileName = file.FileName.substr(0, 255);
        saved.FileData.ExpCode = file.ExpCode;
        entry.StartTime = now;
    }
    if (cellChar) device.CellChar = *cellChar;
    device.EntryCount = static_cast<uint8_t>(count);
    device.CurrentEntry = 1;
    device.Active = count > 0 ? 1 : 0;
}

void EndChannelRecording(int channel, const std::vector<TRecordedFile>& files) {
    if (!ValidChannel(channel)) return;
    std::lock_guard lock(foundation::ChannelTablesLock());
    if (!foundation::GlobalTablesReady()) return;
    foundation::TDeviceRecord& device = foundation::DeviceTable(channel);
    const int count = std::min<int>(static_cast<int>(files.size()), foundation::kFileEntryCount);
    // Count and names must both still match what the start stored; on the first difference the
    // mark belongs to another run and stays as it is.
    if (device.EntryCount != count) return;
    for (int e = 1; e <= count; ++e)
        if (!foundation::SameText(foundation::ChannelFileTable(channel, e).FileData.FileName,
                                  files[static_cast<size_t>(e - 1)].FileName.substr(0, 255)))
            return;
    device.Active = 0;
}

void NoteRecordedPoints(const std::string& fileName, int32_t points) {
    std::lock_guard lock(foundation::ChannelTablesLock());
    int channel = 0, entry = 0;
    if (!foundation::FindChannelOfFile(fileName, 255, channel, entry)) return;
    // Only the saved file's count changes; the device entry keeps its own record.
    foundation::ChannelFileTable(channel, entry).FileVariables.NbPoints = points;
}

} // namespace lu::datafiles
