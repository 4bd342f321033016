/*
 * Lowers the process's file size limit for a while, and runs work in a forked child to see whether
 * it died by SIGKILL.
 */
#include "WriteFaults.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lu::test {

TFileSizeLimit::TFileSizeLimit(int64_t bytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    OldLimit = limit.rlim_cur;
    // A write past the limit raises SIGXFSZ, which would end the process: ignored, the write fails.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; the hard limit stays, so the old value can be set again without
    // privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    Set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TFileSizeLimit::~TFileSizeLimit() {
    if (Set) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(OldLimit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

bool EndsKilled(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    // Another signal or a normal exit gives false, so a crash in work is not taken for the
    // intended kill.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void KillThisProcess() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(1); // not reached
}

} // namespace lu::test
