#pragma once
// Faults a test brings on the program's writes: a disk that fills up, and a process killed in the middle
// of its work.
#include <cstdint>
#include <functional>

namespace lu::test {

// While alive, no file of the test's process may grow past `bytes`: a write beyond fails as on a full
// disk (the system's reason is "File too large"), without the signal that would end the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(int64_t bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    uint64_t OldLimit = 0;
    bool Set = false;
};

// Runs `work` in a forked copy of the test, which kills itself (SIGKILL) at the moment the test chooses,
// e.g. from a message box or a seam it binds there, and waits for its end. True when the copy ended
// killed, false when `work` returned.
bool EndsKilled(const std::function<void()>& work);
// Kills the calling process as the system kills a program: at once, nothing cleaned up.
[[noreturn]] void KillThisProcess();

} // namespace lu::test
