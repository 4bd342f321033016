#pragma once
// The settings history of a data file: the settings a run started with and every later change
// ("Modify on"), from the LOG module of a modular file or from the text log (KXL) beside a text data
// file. What the history looks like as text is the settings description's business: it gives its
// writer (and, for text logs, its reader) to these routines.
#include <string>

#include "datafiles/LogModule.h"

namespace lu::datafiles {

// True when the modular file holds a LOG module, whether or not it can be read.
bool HasLogModule(const std::string& fileName);

// The first lines that make a text log.
inline constexpr const char* kLogFileHeader = "Ondrix LOG FILE";
inline constexpr const char* kOldLogFileHeader = "XLQ LOG FILE";

// The settings description's writer of a history: the initial settings, then each change against the
// state before it. Each answers false when it could not write.
class ISettingsHistoryWriter {
public:
    virtual ~ISettingsHistoryWriter() = default;
    virtual bool WriteRunInfo(const TLogHead& head) = 0;
    virtual bool WriteSettingsChange(const TLogChange& previous, const TLogChange& change, int expCode) = 0;
    // A change the reader could not read and passed over; `why` names its line. False when it could not
    // be written.
    virtual bool WriteUnreadChange(const std::string& why) {
        (void)why;
        return true;
    }
    // After the last change (the printer ends its document).
    virtual void EndDocument() {}
};

// The settings description's reader of a text log: the initial settings, then one change after the
// other until `end` (no change left) or false (a change it cannot read).
class ISettingsHistoryReader {
public:
    virtual ~ISettingsHistoryReader() = default;
    virtual bool ReadSettingsText(const std::string& textLog, TLogHead& head) = 0;
    virtual bool ReadSettingsChange(TLogChange& change, bool& end) = 0;
    // Why the last change could not be read, naming its line (after ReadSettingsChange answered false
    // without `end`).
    virtual std::string UnreadChangeText() const { return {}; }
};

// Renders the LOG module of a modular file: the head, then every change; a change without its own
// IR compensation keeps the one in force before it. True when the module was found and every change
// rendered; false on a missing module, a short read or a wrong record length.
bool RenderDataFileLog(const std::string& fileName, ISettingsHistoryWriter& writer);

// The same for a text log: its first line must be one of the log headers; its settings and changes
// come from the reader until it reports the end. A change it cannot read is passed over, as the
// conversion into a LOG module does, and told to the writer. True when the settings were rendered.
bool RenderTextLogFile(const std::string& textLog, ISettingsHistoryReader& reader,
                       ISettingsHistoryWriter& writer);

// Appends to an existing modular file the LOG module built from the text log beside it: the head,
// then every change the reader can read (a change it cannot read is skipped). False when either file
// is missing, the text log is empty or not a log, or writing fails.
bool AppendLogModuleFromText(const std::string& modularFile, const std::string& textLog,
                             ISettingsHistoryReader& reader);

} // namespace lu::datafiles
