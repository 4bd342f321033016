#pragma once
// What another account that may write a folder can do to the saves made into it: it watches the folder
// (inotify) and swaps each name made there, as soon as it appears, for a symbolic link to a file of the
// user's, a hard link to it (which a system that does not protect hard links lets any account make) or a
// FIFO (on which an open for reading or writing waits for good). The saves into the folder must then
// neither write into that file nor read it into theirs, nor wait, nor leave what was swapped in at their
// target's name while telling success.
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace lu::test {

// What the swapper puts at a name.
enum class ESwapIn { SymbolicLink, HardLink, Fifo };

// Its words for a message: "a symbolic link", "a hard link", "a FIFO".
const char* SwapInText(ESwapIn what);

class TNameSwapper {
public:
    // `folder` with a trailing "/"; `spared`: names left alone (the targets of the saves, which only a
    // rename makes).
    TNameSwapper(std::string folder, std::string linkTarget, std::set<std::string> spared = {});
    // Names for which `spared` is true are left alone (a run's own files, say, which must exist for it to
    // go on): only the others are swapped. With `renamedToo`, a name another file is renamed to is swapped
    // as well (a temporary replaced by a rename and then opened again by its name).
    TNameSwapper(std::string folder, std::string linkTarget, std::function<bool(const std::string&)> spared,
                 bool renamedToo = false, ESwapIn what = ESwapIn::SymbolicLink);
    ~TNameSwapper();
    TNameSwapper(const TNameSwapper&) = delete;
    TNameSwapper& operator=(const TNameSwapper&) = delete;
    // True once the folder is watched.
    bool Watching() const { return Notify >= 0; }
    // How many names were swapped so far.
    int Swaps() const { return Swapped.load(); }

private:
    void Run();
    std::string Folder, LinkTarget;
    std::function<bool(const std::string&)> Spared;
    bool RenamedToo = false;
    ESwapIn What = ESwapIn::SymbolicLink;
    int Notify = -1, Stop = -1;
    std::atomic<int> Swapped{0};
    std::thread Worker;
};

} // namespace lu::test
