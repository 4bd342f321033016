#pragma once
// The termination signals of a desktop session (SIGTERM at logout or shutdown) turned into a close
// request on the event loop, so the program ends as a user's close ends it (saving what a normal close
// saves) instead of dying on the spot.
//
// The signal handler only writes the signal's number into a pipe; a socket notifier on the main
// thread reads it and calls the request there, where windows may be touched. One bridge at a time;
// the handlers it replaced are put back when it goes.
#include <QObject>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QSocketNotifier;

namespace lu::platform {

class TTerminationSignals : public QObject {
public:
    // `request` runs on the thread of the event loop for each signal received (its number given).
    explicit TTerminationSignals(std::function<void(int signal)> request,
                                 std::initializer_list<int> signalNumbers = {SIGTERM},
                                 QObject* parent = nullptr);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up (another bridge is active, for one).
    bool Active() const { return Notifier != nullptr; }

private:
    void Deliver();

    std::function<void(int)> Request;
    std::vector<int> Signals;
    int Pipe[2] = {-1, -1};
    QSocketNotifier* Notifier = nullptr;
    std::vector<std::pair<int, struct sigaction>> Saved; // the handlers replaced, by signal
};

} // namespace lu::platform
