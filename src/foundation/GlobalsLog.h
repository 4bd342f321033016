#pragma once
// The general text logs: WriteLog appends the lines of a message to the general log file and, when
// asked, to a second log file, with an optional date-time prefix. The general log is cut to its last
// 10,000 lines once it passes 2,000,000 bytes and holds at least 20,000 lines, and a line repeated
// within one hour is written once. Both logs stay unwritten until a path is given to them.
//
// The appender is serialised by one lock, so any thread may write. Its settings are set at start-up (or
// by tests).
#include <cstdint>
#include <functional>
#include <string>

namespace lu::foundation {

// Hook called for each line that WriteLog writes: (prefix, line, argument).
using TLogCallback = std::function<void(const std::string& prefix, const std::string& line, uint8_t arg)>;

// How the program's messages reach the logs. Set at start-up (or by tests) and read by each writer.
struct TGeneralLogSettings {
    std::string GeneralLogPath; // empty: no general log
    std::string SecondLogPath;  // empty: no second log
    bool ToGeneralFile = true;  // messages go to the general log
    bool ToSecondFile = false;  // messages go to the second log
    bool WithTimeStamp = true;  // messages get a date-time prefix
    bool FileTimeStamp = false; // the appender writes its own date-time prefix
    bool CallCallback = true;   // messages reach the callback
    TLogCallback Callback;      // none
    uint8_t CallbackArg = 1;    // the callback's argument for messages
    bool RepeatFilter = true;   // drop a general-log line repeated within one hour
    bool QuietMessages = false; // interactive reports are written to the logs instead of a box
};

TGeneralLogSettings GeneralLogSettings();
// Changes some of the settings in one step: change(settings) under the logs' lock.
void ChangeGeneralLogSettings(const std::function<void(TGeneralLogSettings&)>& change);

// The last line appended to the general log and when (days since 30/12/1899, local time).
std::string LastLogLine();
double LastLogTime();

// Puts the log settings back to their start values and forgets the last line (start-up and tests).
void InitialiseGeneralLogs();

// The clock of the repeat filter and the time stamps, in days since 30/12/1899 (local time).
// FoundationServices().LogClock when bound (tests), else the system clock.
double LogClockNow();

// Writes a message (at most 255 bytes) to the logs: it is cut into pieces at each CR (an LF right
// after a CR is dropped, an LF elsewhere stays in its piece; empty pieces are skipped). Each piece
// gets, when withTimeStamp, the prefix "<date time>   "; goes to the log callback when doCallback and
// a callback is set; and is appended to the general and the second log as asked.
void WriteLog(const std::string& msg, bool doCallback, bool toGeneralLog, bool toSecondLog,
              bool withTimeStamp, uint8_t callbackArg);

// WriteLog with the flags of the log settings, and their callback argument unless one is given.
void WriteLogAsSet(const std::string& msg);
void WriteLogAsSet(const std::string& msg, uint8_t callbackArg);

// Appends one line (CR LF added) to the file at `path`, creating the file when missing. The text is
// "<date time>   <line>" when ownTimeStamp, else prefix + line cut to 254 bytes when a prefix is
// given, else the line. On the general log, a line equal to the last one within an hour is skipped
// (while the settings' RepeatFilter is set) and a file past 2,000,000 bytes is trimmed first. maxLength and
// trimArgument are accepted for the callers' sake and not used. True when written or skipped (empty
// line or path, repeat); false when the file cannot be created or opened.
bool AppendToLogFile(const std::string& line, int maxLength, const std::string& path, int trimArgument,
                     bool ownTimeStamp, const std::string& prefix);

// Cuts a text file to its last keepLines lines when it holds at least minLines lines (lines end at
// CR or CR LF). The file is replaced atomically; a file that cannot be read or replaced stays as it
// was. `ignored` is accepted for the callers' sake.
void TrimLogFile(const std::string& path, int ignored, int keepLines, int minLines);

} // namespace lu::foundation
