#include "FaultProcess.h"

#include "OtherProcess.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <vector>

namespace lu::test {

namespace {

// The child's exit codes.
constexpr int kBodyTrue = 0;
constexpr int kBodyFalse = 1;
constexpr int kFaultRefused = 2;

// Runs `prepare` then `body` in a child and tells how it ended.
EChildEnd RunInChild(const std::function<bool()>& prepare, const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return EChildEnd::NotStarted;
    if (pid == 0) {
        if (!prepare()) ::_exit(kFaultRefused);
        ::_exit(body() ? kBodyTrue : kBodyFalse);
    }
    const int status = WaitForChildEnd(pid, std::chrono::minutes(2));
    if (status == -1) return EChildEnd::NotStarted; // hung, killed by the wait
    if (WIFSIGNALED(status)) return EChildEnd::Killed;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kFaultRefused) return EChildEnd::NotStarted;
    return WEXITSTATUS(status) == kBodyTrue ? EChildEnd::Returned : EChildEnd::Failed;
}

// A seccomp filter that kills the process at the listed system calls; for write, only when it writes
// `bytes` bytes (0: any write).
bool KillAtSystemCalls(const std::vector<int>& calls, size_t bytes) {
    std::vector<sock_filter> f;
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (int nr : calls) {
        if (nr == SYS_write && bytes > 0) {
            // nr == write ? (count == bytes ? kill : allow) : next
            f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 6));
            f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]) + 4));
            f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 2));
            f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
            f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(bytes), 1, 0));
            f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
            f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
            f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        } else {
            f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(nr), 0, 1));
            f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
        }
    }
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

} // namespace

EChildEnd RunWithFileSizeLimit(int64_t maxFileBytes, const std::function<bool()>& body) {
    return RunInChild(
        [maxFileBytes] {
            // A write past the limit then fails with EFBIG instead of raising SIGXFSZ.
            std::signal(SIGXFSZ, SIG_IGN);
            // The hard limit stays, so the child can make room again (LiftFileSizeLimit).
            rlimit limit{};
            if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
            const auto bytes = static_cast<rlim_t>(maxFileBytes);
            if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < bytes) return false;
            limit.rlim_cur = bytes;
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        body);
}

bool LiftFileSizeLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

EChildEnd RunUntilKilled(EKillAt at, size_t bytes, const std::function<bool()>& body) {
    return RunInChild(
        [at, bytes] {
            if (at == EKillAt::WriteOfBytes) return KillAtSystemCalls({SYS_write}, bytes);
            return KillAtSystemCalls({SYS_rename, SYS_renameat, SYS_renameat2}, 0);
        },
        body);
}

} // namespace lu::test
