#pragma once
// The application log: one file beside the program (in the user's state folder when the program's
// folder is not ours to write: platform::WritingFolder), named after the program file with the
// extension ".log", lines "[<date time>]<kind with '>' doubled>><text>" CR LF, newest entries kept up
// to about 50,000 characters. Each entry is appended to the file, which is replaced by the kept entries
// alone once it would pass twice that (its readers keep the newest entries by the same rule), so a burst
// of lines costs an append each. Writers of every thread and every instance started from the same folder
// are serialised by a named lock; a writer that waits more than 1000 ms drops its line.
#include <functional>
#include <string>
#include <vector>

namespace lu::foundation {

// Opens (reads back) the application log beside the program. Re-runnable: a second call reopens.
void InitialiseApplicationLog();
void FinaliseApplicationLog();

// Adds one entry (kind and text are Windows-1252; a text past kApplicationLogTextLimit keeps its start
// and its end) and passes "<kind>: <text>" to the debug window. Never throws.
void WriteLogMessage(const std::string& kind, const std::string& text);

// Full path of the application log file (empty before InitialiseApplicationLog).
std::string ApplicationLogPath();

// One entry of the application log as read back from its file.
struct TLogEntry {
    std::string Time;
    std::string Kind;
    std::string Text;
};
std::vector<TLogEntry> ApplicationLogEntries();

// The entries are kept up to this many characters of file lines (CR LF counted), newest first.
inline constexpr size_t kApplicationLogLimit = 50'000;
// The file takes appends up to this size; the next entry replaces it by the kept entries alone.
inline constexpr size_t kApplicationLogCompactAt = 2 * kApplicationLogLimit;
// The text of one entry is cut to this many characters (its start and its end kept).
inline constexpr size_t kApplicationLogTextLimit = 8'000;

// How long a writer waits for the named lock before it drops its line.
inline constexpr int kApplicationLogWaitMs = 1000;

// Receiver of the log lines in the debug window ("<kind>: <text>", at most 255 bytes). The debug
// window registers it while it exists and decides itself whether to display; it is called on the
// writer's thread, so it must only queue the line for the window's thread. An empty function removes
// it. Without a receiver, or outside debug mode (DebugMode()), PostDebugMessage does nothing.
using TDebugLineReceiver = std::function<void(const std::string& line)>; // FoundationServices().DebugLines
void PostDebugMessage(const std::string& line);

} // namespace lu::foundation
