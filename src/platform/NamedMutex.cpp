#include "platform/NamedMutex.h"

#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace lu::platform {
namespace {

// One in-process gate per name, so threads of this process queue before the file lock; the file lock
// (flock on a descriptor of our own) is taken by the first acquisition and dropped by the last release.
struct TGate {
    std::mutex M;
    std::condition_variable Cv;
    std::thread::id Owner;
    int Depth = 0;
    int Fd = -1;
};

std::mutex gGatesMutex;
std::map<std::string, std::shared_ptr<TGate>> gGates;

std::string SafeName(const std::string& name) {
    std::string s;
    for (unsigned char c : name) s += (std::isalnum(c) || c == '.' || c == '-') ? static_cast<char>(c) : '_';
    if (s.size() > 200) s = s.substr(s.size() - 200);
    return s;
}

} // namespace

struct TNamedMutex::TImpl {
    std::string Path;
    std::shared_ptr<TGate> Gate;
};

TNamedMutex::TNamedMutex(const std::string& name) : Impl(std::make_unique<TImpl>()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.back() != '/') folder += '/';
    Impl->Path = folder + "OndrixLuvenor-" + SafeName(name) + ".lock";
    std::lock_guard lock(gGatesMutex);
    auto& g = gGates[Impl->Path];
    if (!g) g = std::make_shared<TGate>();
    Impl->Gate = g;
}

TNamedMutex::~TNamedMutex() = default;

const std::string& TNamedMutex::LockFilePath() const { return Impl->Path; }

bool TNamedMutex::Acquire(std::chrono::milliseconds timeout) {
    TGate& g = *Impl->Gate;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(g.M);
    const auto self = std::this_thread::get_id();
    if (g.Depth > 0 && g.Owner == self) {
        ++g.Depth;
        return true;
    }
    if (!g.Cv.wait_until(lock, deadline, [&] { return g.Depth == 0; })) return false;
    if (g.Fd < 0) g.Fd = ::open(Impl->Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (g.Fd < 0) return false;
    // Another process may hold the file lock: poll until the deadline, with the gate held so that
    // our own threads wait on the condition instead of on the file.
    for (;;) {
        if (::flock(g.Fd, LOCK_EX | LOCK_NB) == 0) break;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lock.lock();
        if (g.Depth != 0) { // another thread of ours got in meanwhile
            if (!g.Cv.wait_until(lock, deadline, [&] { return g.Depth == 0; })) return false;
        }
    }
    g.Owner = self;
    g.Depth = 1;
    return true;
}

void TNamedMutex::Release() {
    TGate& g = *Impl->Gate;
    std::unique_lock lock(g.M);
    if (g.Depth == 0 || g.Owner != std::this_thread::get_id()) return;
    if (--g.Depth == 0) {
        ::flock(g.Fd, LOCK_UN);
        g.Owner = std::thread::id();
        lock.unlock();
        g.Cv.notify_one();
    }
}

} // namespace lu::platform
