/*
 * Passes signals to the event loop through a pipe whose write end is shared process-wide in
 * gWriteEnd. The constructor claims that slot before installing handlers, and gives up if it is
 * taken. Each byte the handler writes wakes the notifier, whose Deliver calls Request.
 */
#include "platform/ui/TerminationSignals.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lu::platform {
namespace {

// The write end of the active bridge's pipe, -1 when none: all the handler may touch.
std::atomic<int> gWriteEnd{-1};

extern "C" void OnTerminationSignal(int signal) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = gWriteEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        (void)!::write(fd, &number, 1);
    }
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> request,
                                         std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), Request(std::move(request)), Signals(signalNumbers) {
    // Non-blocking, so a full pipe makes the handler's write fail instead of hanging the program.
    if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Pipe[0] = Pipe[1] = -1;
        return;
    }
    int none = -1;
    if (!gWriteEnd.compare_exchange_strong(none, Pipe[1])) { // another bridge is active
        ::close(Pipe[0]);
        ::close(Pipe[1]);
        Pipe[0] = Pipe[1] = -1;
        return;
    }
    for (const int signal : Signals) {
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous {};
        if (::sigaction(signal, &action, &previous) == 0) Saved.emplace_back(signal, previous);
    }
    Notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, [this] { Deliver(); });
}

TTerminationSignals::~TTerminationSignals() {
    // Handlers go back before the pipe closes, so a later signal cannot write to a closed
    // descriptor.
    for (const auto& [signal, previous] : Saved)
        ::sigaction(signal, &previous, nullptr);
    Saved.clear();
    // Still -1 if the constructor gave up, which leaves another bridge's gWriteEnd alone.
    if (Pipe[1] >= 0) {
        gWriteEnd.store(-1);
        delete Notifier;
        Notifier = nullptr;
        ::close(Pipe[0]);
        ::close(Pipe[1]);
    }
}

void TTerminationSignals::Deliver() {
    unsigned char numbers[64];
    // Takes up to 64 signals; with more waiting, the notifier fires again. A failed read gives -1
    // and skips the loop.
    const ssize_t n = ::read(Pipe[0], numbers, sizeof numbers);
    for (ssize_t i = 0; i < n; ++i)
        if (Request) Request(numbers[i]);
}

} // namespace lu::platform
