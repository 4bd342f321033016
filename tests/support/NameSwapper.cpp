/*
 * Watches a folder with inotify on a worker thread and replaces names that appear there with a
 * link or a FIFO. The constructor sets up the watch and an eventfd and starts the worker only if
 * both succeed. Run then sleeps until either descriptor is readable, filters each event, and swaps
 * the name by making the replacement under a name of its own and renaming it into place. The
 * destructor signals the eventfd, joins the worker and only then closes the descriptors Run polls.
 */
#include "NameSwapper.h"

#include <cstdio>
#include <map>
#include <sys/stat.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace lu::test {

namespace {
// The start of the swapper's own links' names before they take a watched name.
constexpr const char* kOwnPrefix = ".swap-";
} // namespace

const char* SwapInText(ESwapIn what) {
    switch (what) {
    case ESwapIn::SymbolicLink:
        return "a symbolic link";
    case ESwapIn::HardLink:
        return "a hard link";
    case ESwapIn::Fifo:
        return "a FIFO";
    }
    return "?";
}

TNameSwapper::TNameSwapper(std::string folder, std::string linkTarget, std::set<std::string> spared)
    : TNameSwapper(
          std::move(folder), std::move(linkTarget),
          [spared = std::move(spared)](const std::string& name) { return spared.count(name) != 0; }) {}

TNameSwapper::TNameSwapper(std::string folder, std::string linkTarget,
                           std::function<bool(const std::string&)> spared, bool renamedToo, ESwapIn what)
    : Folder(std::move(folder)), LinkTarget(std::move(linkTarget)), Spared(std::move(spared)),
      RenamedToo(renamedToo), What(what) {
    Notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    Stop = ::eventfd(0, EFD_CLOEXEC);
    if (Notify >= 0 && (Stop < 0 || ::inotify_add_watch(Notify, Folder.c_str(),
                                                        IN_CREATE | (RenamedToo ? IN_MOVED_TO : 0)) < 0)) {
        ::close(Notify);
        // Watching() reads -1 as not watched, and the test below then starts no thread.
        Notify = -1;
    }
    if (Notify >= 0) Worker = std::thread([this] { Run(); });
}

TNameSwapper::~TNameSwapper() {
    if (Worker.joinable()) {
        // A nonzero count makes the eventfd readable, which wakes the poll in Run that has no
        // timeout.
        const uint64_t one = 1;
        (void)!::write(Stop, &one, sizeof one);
        Worker.join();
    }
    if (Notify >= 0) ::close(Notify);
    if (Stop >= 0) ::close(Stop);
}

void TNameSwapper::Run() {
    alignas(inotify_event) char buffer[16384];
    int own = 0;
    std::map<std::string, int> ownRenames; // names its own swaps renamed a link to, not yet seen
    for (;;) {
        pollfd fds[2] = {{Notify, POLLIN, 0}, {Stop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Tested before the read, so events still queued when the stop arrives are dropped.
        if (fds[1].revents) return;
        const ssize_t n = ::read(Notify, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? event->name : "";
            // Making a link below raises a creation event in this same folder; without the prefix
            // test the swapper would go on to swap its own links.
            if (name.empty() || name.starts_with(kOwnPrefix) || Spared(name)) continue;
            // Swapping "a.tmp" renames ".swap-1" onto it and sets its count to 1. The rename event
            // this causes brings the count back to 0 and is skipped; a later rename onto "a.tmp"
            // finds 0 and is swapped.
            if ((event->mask & IN_MOVED_TO) && ownRenames[name] > 0) {
                --ownRenames[name];
                continue;
            }
            // Made aside, renamed over the new name: the name is what was swapped in from that moment on.
            const std::string link = Folder + kOwnPrefix + std::to_string(++own);
            const int made = What == ESwapIn::SymbolicLink ? ::symlink(LinkTarget.c_str(), link.c_str())
                             : What == ESwapIn::HardLink   ? ::link(LinkTarget.c_str(), link.c_str())
                                                           : ::mkfifo(link.c_str(), 0666);
            // A replacement that cannot be made, such as a hard link to a target on another file
            // system, leaves the name as it was.
            if (made != 0) continue;
            if (std::rename(link.c_str(), (Folder + name).c_str()) == 0) {
                ++Swapped;
                if (RenamedToo) ++ownRenames[name];
            } else
                ::unlink(link.c_str());
        }
    }
}

} // namespace lu::test
