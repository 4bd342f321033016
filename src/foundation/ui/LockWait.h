#pragma once
// Taking, on the user's thread, the lock of a file that another program may keep for a while (its own save
// of a shared file): when the lock is not had at once, a window says what the program waits for, from
// kShowAfterMs on, and offers Cancel; the event loop runs meanwhile, so the windows stay painted, while the
// window (application-modal) keeps the user from starting anything else. The wait ends when the lock is
// had, at the timeout, or when the user cancels.
#include <QString>
#include <chrono>
#include <string>

class QWidget;

namespace lu::platform {
class TNamedMutex;
}

namespace lu::foundation {

enum class ELockWait {
    Held,      // the lock is held: release it once the work is done
    Busy,      // another holder kept it until the timeout
    Cancelled, // the user gave the wait up
    Refused,   // the lock cannot be had at all (the reason is in `why`)
};

// Waits at most `timeout` for `lock`, with `waitingFor` the window's text ("Waiting for ... to be free").
// `why` takes the reason of Refused.
ELockWait TakeLockShowingTheWait(QWidget* parent, platform::TNamedMutex& lock, const QString& waitingFor,
                                 std::chrono::milliseconds timeout, std::string* why);

inline constexpr int kLockWaitShowAfterMs = 250;

} // namespace lu::foundation
