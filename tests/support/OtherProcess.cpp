/*
 * Forks a child that runs a callback and reports over one pipe with a single byte, then blocks
 * reading a second pipe until told to end. The constructor sets both pipes up before the fork,
 * WaitForAnswer reads the byte, and Quit wakes the child and reaps it. The destructor calls Quit
 * first, then closes the descriptors that are left.
 */
#include "OtherProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace lu::test {

namespace {

constexpr std::chrono::milliseconds kAnswerTimeout{60'000};
constexpr std::chrono::milliseconds kEndTimeout{30'000};

// One byte from `fd` within the time; 0 when none came (time out, end of the pipe, error).
char ReadByteWithin(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Recomputed on each pass so that an interrupted poll does not restart the full time: a
        // signal 20 s into a 60 s wait leaves 40 s.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return 0;
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        return got == 1 ? c : 0;
    }
}

} // namespace

int WaitForChildEnd(int pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        if (ended < 0) return -1;
        // Tested after waitpid, so even a zero timeout looks at the child once. Past the deadline
        // the kill is followed by a blocking waitpid, which collects the child so that no zombie
        // stays.
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

TOtherProcess::TOtherProcess(const std::function<bool()>& hold, bool waitForAnswer) {
    int toParent[2], toChild[2];
    if (::pipe(toParent) != 0) return;
    if (::pipe(toChild) != 0) {
        ::close(toParent[0]);
        ::close(toParent[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only the child's own ends stay open: the end of the test closes its pipe, which ends the wait.
        ::close(toParent[0]);
        ::close(toChild[1]);
        // 'L' is the only byte WaitForAnswer takes as holding; 'E', a closed pipe or silence count
        // as not holding.
        char c = hold() ? 'L' : 'E';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    FromChild = toParent[0];
    ToChild = toChild[1];
    if (pid < 0) {
        // Without a child there is nothing to wait for, so WaitForAnswer returns false at once.
        Answered = true;
        return;
    }
    ProcessId = static_cast<int>(pid);
    if (waitForAnswer) WaitForAnswer();
}

bool TOtherProcess::WaitForAnswer() {
    if (!Answered) {
        Answered = true;
        IsHolding = ReadByteWithin(FromChild, kAnswerTimeout) == 'L';
    }
    return IsHolding;
}

void TOtherProcess::Quit() {
    if (ProcessId <= 0) return;
    if (ToChild >= 0) {
        (void)!::write(ToChild, "x", 1);
        ::close(ToChild);
        // Keeps the destructor from closing the same descriptor a second time.
        ToChild = -1;
    }
    WaitForChildEnd(ProcessId, kEndTimeout);
    ProcessId = 0;
}

TOtherProcess::~TOtherProcess() {
    Quit();
    for (int fd : {FromChild, ToChild})
        if (fd >= 0) ::close(fd);
}

int TOtherProcess::OwnPid() {
    return static_cast<int>(::getpid());
}

} // namespace lu::test
