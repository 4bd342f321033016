#include "OtherProcess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace lu::test {

TOtherProcess::TOtherProcess(const std::function<bool()>& hold) {
    if (::pipe(ToParent) != 0 || ::pipe(ToChild) != 0) return;
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid == 0) {
        char c = hold() ? 'L' : 'E';
        (void)!::write(ToParent[1], &c, 1);
        (void)!::read(ToChild[0], &c, 1);
        ::_exit(0);
    }
    ProcessId = static_cast<int>(pid);
    char c = 0;
    IsHolding = ::read(ToParent[0], &c, 1) == 1 && c == 'L';
}

void TOtherProcess::Quit() {
    if (ProcessId <= 0) return;
    (void)!::write(ToChild[1], "x", 1);
    ::waitpid(ProcessId, nullptr, 0);
    ProcessId = 0;
}

TOtherProcess::~TOtherProcess() {
    Quit();
    for (int fd : {ToParent[0], ToParent[1], ToChild[0], ToChild[1]})
        if (fd >= 0) ::close(fd);
}

int TOtherProcess::OwnPid() {
    return static_cast<int>(::getpid());
}

} // namespace lu::test
