#include "foundation/GlobalsLog.h"
#include "foundation/Services.h"

#include "fileio/XLQfileIO.h"
#include "foundation/LuFormat.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace lu::foundation {

namespace {

constexpr int64_t kTrimAboveBytes = 2'000'000;
constexpr int kKeepLines = 10'000;
constexpr int kMinLinesToTrim = 20'000;
constexpr double kRepeatWindowDays = 1.0 / 24.0;

// The lines of a log file as the trimming counts them: each CR ends one (an LF after it belongs to it),
// and text after the last line end is one more.
struct TLineCount {
    std::string Path; // empty: not known
    int64_t Size = -1;
    int64_t Ends = 0;
    bool Open = false; // text after the last line end
    int64_t Lines() const { return Ends + (Open ? 1 : 0); }
};

// The logs' state. Its lock guards the settings and the last line, and keeps lines of concurrent
// writers whole and in order. The general log's line count is kept while this process alone writes it
// (its size is as our last append left it), so that an append to a log past the trimming size costs an
// append, not a count of the whole file.
struct TGeneralLogState {
    std::recursive_mutex Lock;
    TGeneralLogSettings Settings;
    std::string LastLine;
    double LastTime = 0;
    TLineCount Counted;
};
TGeneralLogState gGeneralLog;

TLineCount CountLogLines(const std::string& path) {
    namespace df = lu::datafiles;
    TLineCount count;
    int h = df::OpenFileShared(path, df::fmRead);
    if (h < 0) return count;
    char block[65536];
    char last = '\0';
    int64_t size = 0;
    for (;;) {
        const int64_t n = df::FileRead(h, block, sizeof block);
        if (n < 0) {
            df::CloseFileSafe(h);
            return TLineCount{};
        }
        if (n == 0) break;
        for (int64_t i = 0; i < n; ++i) {
            if (block[i] == '\r') {
                ++count.Ends;
                count.Open = false;
            } else if (!(block[i] == '\n' && last == '\r')) {
                count.Open = true;
            }
            last = block[i];
        }
        size += n;
    }
    df::CloseFileSafe(h);
    count.Path = path;
    count.Size = size;
    return count;
}

std::string NowText() {
    return DefaultDateTimeText(LogClockNow());
}

} // namespace

std::string LastLogLine() {
    std::lock_guard lock(gGeneralLog.Lock);
    return gGeneralLog.LastLine;
}

double LastLogTime() {
    std::lock_guard lock(gGeneralLog.Lock);
    return gGeneralLog.LastTime;
}

TGeneralLogSettings GeneralLogSettings() {
    std::lock_guard lock(gGeneralLog.Lock);
    return gGeneralLog.Settings;
}

void ChangeGeneralLogSettings(const std::function<void(TGeneralLogSettings&)>& change) {
    std::lock_guard lock(gGeneralLog.Lock);
    change(gGeneralLog.Settings);
}

void InitialiseGeneralLogs() {
    std::lock_guard lock(gGeneralLog.Lock);
    gGeneralLog.Settings = TGeneralLogSettings{};
    gGeneralLog.LastLine.clear();
    gGeneralLog.LastTime = 0;
    gGeneralLog.Counted = TLineCount{};
}

double LogClockNow() {
    if (const auto clock = FoundationServices().LogClock.Get()) return clock();
    return NowDateTime();
}

void WriteLog(const std::string& msg, bool doCallback, bool toGeneralLog, bool toSecondLog,
              bool withTimeStamp, uint8_t callbackArg) {
    const std::string text = CutToCapacity(msg, 255);
    if (text.empty()) return;
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            piece += text[i];
        }
    }
    if (!piece.empty()) pieces.push_back(piece);

    std::lock_guard lock(gGeneralLog.Lock);
    const TGeneralLogSettings& set = gGeneralLog.Settings;
    for (const std::string& p : pieces) {
        const std::string prefix = withTimeStamp ? CutToCapacity(NowText() + "   ", 255) : std::string();
        if (doCallback && set.Callback) set.Callback(prefix, p, callbackArg);
        if (toGeneralLog) AppendToLogFile(p, 255, set.GeneralLogPath, 255, set.FileTimeStamp, prefix);
        if (toSecondLog) AppendToLogFile(p, 255, set.SecondLogPath, 255, set.FileTimeStamp, prefix);
    }
}

void WriteLogAsSet(const std::string& msg, uint8_t callbackArg) {
    const TGeneralLogSettings set = GeneralLogSettings();
    WriteLog(msg, set.CallCallback, set.ToGeneralFile, set.ToSecondFile, set.WithTimeStamp, callbackArg);
}

void WriteLogAsSet(const std::string& msg) {
    WriteLogAsSet(msg, GeneralLogSettings().CallbackArg);
}

bool AppendToLogFile(const std::string& line, int /*maxLength*/, const std::string& path, int trimArgument,
                     bool ownTimeStamp, const std::string& prefix) {
    namespace df = lu::datafiles;
    if (line.empty() || path.empty()) return true;
    std::lock_guard lock(gGeneralLog.Lock);
    int h = -1;
    if (!platform::FileExists(path)) {
        h = df::CreateFileRetry(path);
        if (h < 0) return false;
    } else {
        if (path == gGeneralLog.Settings.GeneralLogPath) {
            const double now = LogClockNow();
            if (gGeneralLog.Settings.RepeatFilter && line == gGeneralLog.LastLine &&
                now - gGeneralLog.LastTime < kRepeatWindowDays)
                return true;
            const int64_t size = df::FileSizeByName(path);
            if (size > kTrimAboveBytes) {
                // Counted once, then kept up to date by our own appends; trimmed (and counted again)
                // once per kKeepLines lines.
                if (gGeneralLog.Counted.Path != path || gGeneralLog.Counted.Size != size)
                    gGeneralLog.Counted = CountLogLines(path);
                if (gGeneralLog.Counted.Path.empty() || gGeneralLog.Counted.Lines() >= kMinLinesToTrim) {
                    TrimLogFile(path, trimArgument, kKeepLines, kMinLinesToTrim);
                    gGeneralLog.Counted = CountLogLines(path);
                }
            }
            gGeneralLog.LastLine = line;
            gGeneralLog.LastTime = now;
        }
        h = df::OpenFileShared(path, df::fmWrite);
        if (h < 0) return false;
        if (df::FileSeek(h, 0, 2) < 0) {
            df::CloseFileSafe(h);
            return false;
        }
    }
    std::string text;
    if (ownTimeStamp)
        text = NowText() + "   " + line;
    else if (!prefix.empty())
        text = CutToCapacity(prefix + line, 254);
    else
        text = line;
    const int64_t before = df::FileSeek(h, 0, 1);
    df::WriteLnToFile(h, text);
    df::CloseFileSafe(h);
    if (gGeneralLog.Counted.Path == path) {
        if (before == gGeneralLog.Counted.Size) {
            // The line and the CR LF after it: text before it joins an open last line.
            gGeneralLog.Counted.Ends += 1 + std::count(text.begin(), text.end(), '\r');
            gGeneralLog.Counted.Open = false;
            gGeneralLog.Counted.Size = df::FileSizeByName(path);
        } else {
            gGeneralLog.Counted = TLineCount{};
        }
    }
    return true;
}

void TrimLogFile(const std::string& path, int /*ignored*/, int keepLines, int minLines) {
    namespace df = lu::datafiles;
    std::lock_guard lock(gGeneralLog.Lock);
    if (!platform::FileExists(path)) return;
    int h = df::OpenFileShared(path, df::fmRead);
    if (h < 0) return;
    // One pass keeps every line: the log is at most a few megabytes and the kept part is written
    // whole to a new file that replaces the log, so a crash never leaves a half-written log.
    std::vector<std::string> lines;
    df::TTextReader reader;
    df::InitTextReader(reader, 1024);
    for (;;) {
        std::string l = df::ReadTextLine(h, reader);
        if (reader.Error) break;
        if (reader.EndOfFile && l.empty()) break; // nothing after the last line end
        lines.push_back(std::move(l));
        if (reader.EndOfFile) break;
    }
    df::CloseFileSafe(h);
    if (reader.Error) return;
    const auto count = static_cast<int64_t>(lines.size());
    if (count < minLines) return;
    const int64_t first = keepLines < 0 ? count : std::max<int64_t>(0, count - keepLines);
    std::string kept;
    for (int64_t n = first; n < count; ++n)
        kept.append(lines[static_cast<size_t>(n)]).append("\r\n");
    platform::ReplaceFileAtomically(path, kept);
}

} // namespace lu::foundation
