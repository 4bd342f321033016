#include "foundation/LuLOG.h"
#include "foundation/Services.h"

#include "foundation/GlobalsLog.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace lu::foundation {
namespace {

// The entries kept (newest last) with the characters of their file lines, CR LF included.
struct TApplicationLog {
    std::string Path;
    std::shared_ptr<platform::TNamedMutex> Lock;
    std::deque<TLogEntry> Entries;
    size_t EntriesChars = 0;
    // The file as this process last left it; when the file differs, another instance has written
    // since and its entries are taken over before ours are added.
    platform::TFileStamp LastWritten;
    // The lock shared with other instances could not be had at all (its file cannot be opened): the
    // log is written without it, which it says once.
    bool UnlockedTold = false;
};

std::recursive_mutex gStateMutex;
TApplicationLog gLog;

std::string EntryLine(const TLogEntry& e) {
    std::string kind;
    for (char c : e.Kind) {
        kind += c;
        if (c == '>') kind += '>';
    }
    return "[" + e.Time + "]" + kind + ">" + e.Text + "\r\n";
}

// Reads entries back from the file's text: lines without "[" and a following "]" (such as the
// continuation lines of a text with line breaks) are skipped.
std::vector<TLogEntry> ParseEntries(const std::string& content) {
    std::vector<TLogEntry> entries;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = content.size();
        const std::string line = content.substr(pos, end - pos);
        pos = end;
        if (pos < content.size() && content[pos] == '\r') ++pos;
        if (pos < content.size() && content[pos] == '\n') ++pos;

        const auto open = line.find('[');
        if (open == std::string::npos) continue;
        const auto close = line.find(']', open + 1);
        if (close == std::string::npos) continue;
        TLogEntry e;
        e.Time = line.substr(open + 1, close - open - 1);
        size_t i = close + 1;
        bool split = false;
        for (; i < line.size(); ++i) {
            if (line[i] != '>') {
                e.Kind += line[i];
            } else if (i + 1 < line.size() && line[i + 1] == '>') {
                e.Kind += '>';
                ++i;
            } else {
                split = true;
                break;
            }
        }
        if (split) e.Text = line.substr(i + 1);
        entries.push_back(std::move(e));
    }
    return entries;
}

// Keeps the newest entries up to the first one whose line makes the sum reach the limit.
void TrimEntries(TApplicationLog& log) {
    while (log.Entries.size() > 1) {
        const size_t first = EntryLine(log.Entries.front()).size();
        if (log.EntriesChars - first < kApplicationLogLimit) break;
        log.EntriesChars -= first;
        log.Entries.pop_front();
    }
}

void AddEntry(TApplicationLog& log, TLogEntry entry) {
    log.EntriesChars += EntryLine(entry).size();
    log.Entries.push_back(std::move(entry));
    TrimEntries(log);
}

// Takes the entries of the file's text, trimmed as the log keeps them.
void TakeEntries(TApplicationLog& log, const std::string& content) {
    log.Entries.clear();
    log.EntriesChars = 0;
    for (auto& e : ParseEntries(content))
        AddEntry(log, std::move(e));
}

// A text longer than an entry may be (a message quoting a whole file) keeps its start and its end.
std::string BoundedLogText(const std::string& text) {
    if (text.size() <= kApplicationLogTextLimit) return text;
    const std::string cut = " ... (" + std::to_string(text.size()) + " characters) ... ";
    const size_t tail = kApplicationLogTextLimit / 4;
    const size_t head = kApplicationLogTextLimit - tail - cut.size();
    return text.substr(0, head) + cut + text.substr(text.size() - tail);
}

// The log file as far back as its kept entries can reach. The program keeps the file below
// kApplicationLogCompactAt and one entry; a longer file is not of its making, and its older part, which
// the kept entries never reach, is not read (a log of gigabytes would take the memory and the start-up).
// A text that begins within a line starts at the next line.
std::optional<std::string> ReadLogEnd(const std::string& path) {
    constexpr size_t kReadAtMost = 4 * (kApplicationLogCompactAt + kApplicationLogTextLimit);
    bool whole = true;
    auto text = platform::ReadFileEnd(path, kReadAtMost, &whole, platform::EName::Own);
    if (text && !whole) {
        const auto lineEnd = text->find_first_of("\r\n");
        text->erase(0, lineEnd == std::string::npos ? text->size() : lineEnd);
    }
    return text;
}

std::string Serialise(const std::deque<TLogEntry>& entries) {
    std::string out;
    for (const auto& e : entries)
        out += EntryLine(e);
    return out;
}

std::string LogFileName() {
    std::string exe = platform::ExecutablePath();
    const auto slash = exe.find_last_of('/');
    std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
    if (name.empty()) name = "OndrixLuvenor";
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name + ".log";
}

// The log lies beside the program while the program's folder is ours to write (a build tree), else in
// the user's state folder. A copy of the program in a folder the user cannot write says so once, where
// the log now is; an installation keeps it there without a word.
std::string ProgramLogPath(std::string& notice) {
    notice.clear();
    const std::string program = platform::ExecutableFolder();
    const std::string beside = program + LogFileName();
    if (platform::WritingFolder(platform::EUserFolder::State) == program &&
        (!platform::FileExists(beside) || platform::IsFileWritable(beside)))
        return beside;
    const std::string user = platform::UserStateFolder();
    if (user.empty() || !platform::CreateFolders(user)) return beside;
    if (!platform::IsInstalledLayout())
        notice = "The program folder " + program + " cannot be written: the application log is kept in " +
                 user + LogFileName();
    return user + LogFileName();
}

} // namespace

void InitialiseApplicationLog() {
    std::string notice;
    try {
        std::lock_guard lock(gStateMutex);
        gLog = TApplicationLog();
        gLog.Path = ProgramLogPath(notice);
        std::string lockName = gLog.Path;
        for (char& c : lockName)
            if (c == '\\' || c == '/') c = '_';
        try {
            gLog.Lock = std::make_shared<platform::TNamedMutex>(lockName);
        } catch (...) {
            gLog.Lock.reset(); // writers then go without the cross-instance lock
        }
        if (auto content = ReadLogEnd(gLog.Path)) {
            TakeEntries(gLog, *content);
            gLog.LastWritten = platform::FileStampOf(gLog.Path);
        }
    } catch (...) {
    }
    if (!notice.empty()) WriteLogMessage("Warning", notice); // once per start, where the log now is
}

void FinaliseApplicationLog() {
    std::lock_guard lock(gStateMutex);
    gLog = TApplicationLog();
}

std::string ApplicationLogPath() {
    std::lock_guard lock(gStateMutex);
    return gLog.Path;
}

std::vector<TLogEntry> ApplicationLogEntries() {
    std::lock_guard lock(gStateMutex);
    return std::vector<TLogEntry>(gLog.Entries.begin(), gLog.Entries.end());
}

void WriteLogMessage(const std::string& kind, const std::string& text) {
    std::shared_ptr<platform::TNamedMutex> namedLock;
    {
        std::lock_guard lock(gStateMutex);
        if (gLog.Path.empty()) return;
        namedLock = gLog.Lock;
    }
    // Another instance writing keeps us out for a while; a lock that cannot be had at all (a link at its
    // file's name) would stop the log for good: it is then written without the lock.
    std::string unlocked;
    if (namedLock && !namedLock->Acquire(std::chrono::milliseconds(kApplicationLogWaitMs), &unlocked)) {
        if (unlocked.empty()) return;
        namedLock.reset();
    }
    bool tellUnlocked = false;
    try {
        {
            std::lock_guard lock(gStateMutex);
            if (!gLog.Path.empty()) {
                // Another instance wrote meanwhile: its entries are taken over (rare; read back from its
                // end).
                const platform::TFileStamp stamp = platform::FileStampOf(gLog.Path);
                if (stamp != gLog.LastWritten)
                    if (const auto onDisk = ReadLogEnd(gLog.Path)) TakeEntries(gLog, *onDisk);
                TLogEntry entry{DefaultDateTimeText(LogClockNow()), kind, BoundedLogText(text)};
                tellUnlocked = !unlocked.empty() && !gLog.UnlockedTold;
                if (tellUnlocked) gLog.UnlockedTold = true;
                const std::string line = EntryLine(entry);
                AddEntry(gLog, std::move(entry));
                // Each entry costs an append. The older lines the trimming dropped stay in the file (its
                // readers drop them by the same rule) until it would pass twice the limit; then it is
                // replaced whole by the kept entries, atomically, so a crash leaves either the old or the
                // new file, and at worst a last line cut short. A burst of lines thus costs one rewrite
                // per limit's worth of lines, not one per line.
                platform::TFileStamp after;
                const bool appendable = stamp.Size >= 0 && static_cast<size_t>(stamp.Size) + line.size() <=
                                                               kApplicationLogCompactAt;
                if (appendable && platform::AppendToFile(gLog.Path, line, &after) &&
                    after.Size == stamp.Size + static_cast<int64_t>(line.size())) {
                    gLog.LastWritten = after;
                } else if (platform::ReplaceFileAtomically(gLog.Path, Serialise(gLog.Entries))) {
                    gLog.LastWritten = platform::FileStampOf(gLog.Path);
                }
            }
        }
        PostDebugMessage(CutToCapacity(kind + ": " + text.substr(0, 255), 255));
    } catch (...) {
    }
    if (namedLock) namedLock->Release();
    if (tellUnlocked)
        WriteLogMessage("Warning", "The application log is written without the lock it shares with the other "
                                   "copies of the program: " +
                                       unlocked);
}

void PostDebugMessage(const std::string& line) {
    const TDebugLineReceiver receiver = FoundationServices().DebugLines.Get();
    if (!receiver) return;
    try {
        if (!DebugMode()) return;
        receiver(CutToCapacity(line, 255));
    } catch (...) {
    }
}

} // namespace lu::foundation
