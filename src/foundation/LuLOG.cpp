#include "foundation/LuLOG.h"
#include "foundation/Services.h"

#include "foundation/GlobalsLog.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace lu::foundation {
namespace {

struct TApplicationLog {
    std::string Path;
    std::shared_ptr<platform::TNamedMutex> Lock;
    std::vector<TLogEntry> Entries;
    // What this process last wrote; when the file differs, another instance has written since and
    // its entries are taken over before ours are added.
    std::string LastWritten;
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
void TrimEntries(std::vector<TLogEntry>& entries) {
    size_t sum = 0;
    size_t keepFrom = 0;
    for (size_t i = entries.size(); i-- > 0;) {
        sum += EntryLine(entries[i]).size();
        if (sum >= kApplicationLogLimit) {
            keepFrom = i;
            break;
        }
    }
    if (keepFrom > 0) entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(keepFrom));
}

std::string Serialise(const std::vector<TLogEntry>& entries) {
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

// The log lies beside the program. A program folder that cannot be written (a read-only installation)
// would lose every line: the log then goes to the user's folder, and `notice` says so.
std::string ProgramLogPath(std::string& notice) {
    notice.clear();
    const std::string folder = platform::ExecutableFolder();
    const std::string path = folder + LogFileName();
    if (platform::IsFolderWritable(folder) && (!platform::FileExists(path) || platform::IsFileWritable(path)))
        return path;
    const std::string user = platform::UserBackupFolder();
    if (user.empty() || !platform::CreateFolders(user)) return path;
    notice = "The program folder " + folder + " cannot be written: the application log is kept in " + user +
             LogFileName();
    return user + LogFileName();
}

std::string Cut(std::string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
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
        if (auto content = platform::ReadWholeFile(gLog.Path)) {
            gLog.Entries = ParseEntries(*content);
            gLog.LastWritten = *content;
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
    return gLog.Entries;
}

void WriteLogMessage(const std::string& kind, const std::string& text) {
    std::shared_ptr<platform::TNamedMutex> namedLock;
    {
        std::lock_guard lock(gStateMutex);
        if (gLog.Path.empty()) return;
        namedLock = gLog.Lock;
    }
    if (namedLock && !namedLock->Acquire(std::chrono::milliseconds(kApplicationLogWaitMs))) return;
    try {
        {
            std::lock_guard lock(gStateMutex);
            if (!gLog.Path.empty()) {
                const auto onDisk = platform::ReadWholeFile(gLog.Path);
                if (onDisk && *onDisk != gLog.LastWritten) gLog.Entries = ParseEntries(*onDisk);
                gLog.Entries.push_back({DefaultDateTimeText(LogClockNow()), kind, text});
                TrimEntries(gLog.Entries);
                std::string content = Serialise(gLog.Entries);
                if (platform::ReplaceFileAtomically(gLog.Path, content))
                    gLog.LastWritten = std::move(content);
            }
        }
        PostDebugMessage(Cut(kind + ": " + text, 255));
    } catch (...) {
    }
    if (namedLock) namedLock->Release();
}

void PostDebugMessage(const std::string& line) {
    const TDebugLineReceiver receiver = FoundationServices().DebugLines.Get();
    if (!receiver) return;
    try {
        if (!DebugMode()) return;
        receiver(Cut(line, 255));
    } catch (...) {
    }
}

} // namespace lu::foundation
