#pragma once
// Holds on the temporaries a copy of the program uses for as long as it shows them (a text data file's
// converted copy): a read lock on one byte far beyond any data, taken through an open of the file of its
// own (an open-file-description lock). Every process on the computer sees it, two opens in one program
// part as two programs do, and the kernel drops it with its holder, killed or not. Unlike a whole-file
// lock it never stands in the way of the file's own writers. The clean-ups that remove temporaries
// (RemoveTemporaryUnlessHeld) spare a file so held.
#include <cstdint>
#include <string>

#include "platform/FileLocks.h"

namespace lu::platform {

// The byte of the hold: just below the recording marks, beyond any data file's end.
inline constexpr int64_t kTemporaryHoldByte = kRecordingLockByte - 1;

class TSharedHold {
public:
    TSharedHold() = default;
    ~TSharedHold();
    TSharedHold(const TSharedHold&) = delete;
    TSharedHold& operator=(const TSharedHold&) = delete;
    // Holds the file (a link is not followed); false when it cannot be opened or locked, and then nothing
    // is held.
    bool Hold(const std::string& path);
    void Release();

private:
    int Fd = -1;
};

// True when some open of the file, of this program or another, holds it by a TSharedHold.
bool HasSharedHold(const std::string& path);

// Removes a temporary unless a copy of the program holds it: by a TSharedHold, a TTemporaryHold or a
// writer's whole-file lock (RemoveFileUnlessHeld). True when it was removed.
bool RemoveTemporaryUnlessHeld(const std::string& path);

} // namespace lu::platform
