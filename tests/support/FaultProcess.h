#pragma once
// Failures a test cannot cause in its own process: a disk that fills up and a program killed at a given
// point of its writes. `body` runs in a forked child, which then ends at once (no clean-up of the test's
// state, as after a real kill); the test looks at the files it left.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace lu::test {

// How the child ended.
enum class EChildEnd {
    Returned,  // `body` returned true
    Failed,    // `body` returned false
    Killed,    // killed at the point asked for
    NotStarted // fork failed, or the kernel refused the fault (the test cannot run here)
};

// Every write beyond `maxFileBytes` bytes of any file fails (as on a full disk; EFBIG).
EChildEnd RunWithFileSizeLimit(int64_t maxFileBytes, const std::function<bool()>& body);
// Inside such a child: the disk has room again (writes of any size succeed). False when the system refuses.
bool LiftFileSizeLimit();

// Where the kernel kills the child: at its first write of exactly `bytes` bytes in one call, or at its
// first renaming of a file. The write or the renaming does not happen.
enum class EKillAt { WriteOfBytes, Rename };
EChildEnd RunUntilKilled(EKillAt at, size_t bytes, const std::function<bool()>& body);

} // namespace lu::test
