#pragma once
// The channel tables' view of a run: which files each channel records now, how many points each holds,
// and when its recording started. The processed companions read it to tell a file that is still being
// recorded (its companion is kept while the run goes) from one that is complete; the graph windows find
// their channel's files there.
//
// The recording calls these from the polling thread; every access holds the channel tables' lock.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lu::datafiles {

struct TRecordedFile {
    std::string FileName; // empty for a technique that records no file
    int16_t ExpCode = 0;
};

// A run starts recording on `channel` (1..16): its files (at most 20, one per technique in order) become
// the channel's saved files with no point yet, the start time now, no processed companion, and the
// channel is marked in use with the cell characteristics it runs with (when given). Nothing happens for
// a channel outside 1..16 or before the tables exist.
void BeginChannelRecording(int channel, const std::vector<TRecordedFile>& files,
                           const std::array<uint8_t, 602>* cellChar);
// The recording of `channel` is over: its files stay named in the tables (the channel's graph window
// still shows them) but no longer count as being recorded. Nothing happens when the channel records
// other files by now (another run took it over).
void EndChannelRecording(int channel, const std::vector<TRecordedFile>& files);
// The point count of a file being recorded, after an append; nothing for a file no channel records.
void NoteRecordedPoints(const std::string& fileName, int32_t points);

} // namespace lu::datafiles
