/*
 * Takes a named lock in two tries: one that does not wait, then one that waits up to the timeout
 * and calls back meanwhile. The callback opens the window, runs the event loop and ends the wait
 * once Cancel was pressed. Both tries are turned into one ELockWait value.
 */
#include "foundation/ui/LockWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <memory>

#include "platform/NamedMutex.h"

namespace lu::foundation {

ELockWait TakeLockShowingTheWait(QWidget* parent, platform::TNamedMutex& lock, const QString& waitingFor,
                                 std::chrono::milliseconds timeout, std::string* why) {
    std::string reason;
    if (lock.Acquire(std::chrono::milliseconds(0), &reason)) return ELockWait::Held;
    // No lock but a reason means that waiting cannot help; an empty reason means that another
    // holder has it.
    if (!reason.empty()) {
        if (why) *why = reason;
        return ELockWait::Refused;
    }
    constexpr qint64 kPumpEveryMs = 40;
    QElapsedTimer clock;
    clock.start();
    qint64 lastPump = 0;
    std::unique_ptr<QProgressDialog> dialog;
    bool cancelled = false;
    const bool held = lock.Acquire(timeout, &reason, [&] {
        const qint64 now = clock.elapsed();
        // With 250 and 40 ms, calls at 240, 250, 270 and 290 ms do nothing, open the window, do
        // nothing, and pump again.
        if (now < kLockWaitShowAfterMs || now - lastPump < kPumpEveryMs) return true;
        lastPump = now;
        if (!dialog) {
            // No range: it shows that the program waits, not how long it will.
            dialog = std::make_unique<QProgressDialog>(waitingFor, QStringLiteral("Cancel"), 0, 0, parent);
            dialog->setObjectName(QStringLiteral("LockWait"));
            dialog->setWindowTitle(QStringLiteral("Ondrix Luvenor"));
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setAutoClose(false);
            dialog->setAutoReset(false);
            dialog->setMinimumDuration(0);
            dialog->show();
        }
        QCoreApplication::processEvents();
        cancelled = dialog->wasCanceled();
        return !cancelled;
    });
    if (dialog) dialog->hide();
    if (held) return ELockWait::Held;
    // Tested before the reason, so a cancelled wait is not reported as Refused.
    if (cancelled) return ELockWait::Cancelled;
    if (!reason.empty()) {
        if (why) *why = reason;
        return ELockWait::Refused;
    }
    return ELockWait::Busy;
}

} // namespace lu::foundation
