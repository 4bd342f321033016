#include "datafiles/LogHistory.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "datafiles/FileAccess.h"
#include "datafiles/ModularFile.h"
#include "platform/Files.h"

namespace lu::datafiles {
namespace {

// The state a change renders against: the head's settings, then each change in turn.
TLogChange InitialState(const TLogHead& head) {
    TLogChange state;
    state.IRComp = head.IRComp;
    state.CellChar = head.CellChar;
    state.Instrument = head.Instrument;
    state.Params = head.Params;
    return state;
}

// A change that carries no IR compensation keeps the one in force.
void CarryIRCompensation(const TLogChange& previous, TLogChange& change) {
    if (change.IRComp.U8(TIRCompensation::oPresent) == 0 &&
        previous.IRComp.U8(TIRCompensation::oPresent) != 0)
        change.IRComp = previous.IRComp;
}

// Only the first line is compared: a few bytes more than the longest header are read, never the whole file.
bool IsTextLog(const std::string& textLog) {
    const size_t longest =
        std::max(std::string_view(kLogFileHeader).size(), std::string_view(kOldLogFileHeader).size());
    const auto content = platform::ReadFileStart(textLog, longest + 1, platform::EName::Own);
    if (!content || content->empty()) return false;
    const std::string first = content->substr(0, content->find_first_of("\r\n"));
    return first == kLogFileHeader || first == kOldLogFileHeader;
}

} // namespace

bool HasLogModule(const std::string& fileName) {
    int handle = -1;
    int64_t pos = 0;
    TModuleHeader header;
    const bool found = FindModule(fileName, kLogShort, {}, pos, header, handle);
    CloseFileSafe(handle);
    return found;
}

bool RenderDataFileLog(const std::string& fileName, ISettingsHistoryWriter& writer) {
    int handle = -1;
    bool ok = false;
    try {
        TLogHead head;
        int64_t dataPos = 0;
        TModuleHeader header;
        if (ReadLogModuleHead(handle, fileName, true, head, dataPos, header) && writer.WriteRunInfo(head)) {
            ok = true;
            TLogChange previous = InitialState(head);
            for (int16_t k = 0; ok && k < head.ChangeCount; ++k) {
                TLogChange change;
                ok = ReadLogChange(handle, head, change);
                if (!ok) break;
                CarryIRCompensation(previous, change);
                ok = writer.WriteSettingsChange(previous, change, head.ExpCode);
                previous = change;
            }
        }
    } catch (...) {
        ok = false;
    }
    CloseFileSafe(handle);
    writer.EndDocument();
    return ok;
}

bool RenderTextLogFile(const std::string& textLog, ISettingsHistoryReader& reader,
                       ISettingsHistoryWriter& writer) {
    bool ok = false;
    try {
        TLogHead head;
        if (IsTextLog(textLog) && reader.ReadSettingsText(textLog, head) && writer.WriteRunInfo(head)) {
            ok = true;
            TLogChange previous = InitialState(head);
            // The same changes as AppendLogModuleFromText keeps, within the same bound.
            size_t rendered = 0;
            for (int attempt = 0; attempt < 4 * INT16_MAX; ++attempt) {
                TLogChange change;
                bool end = false;
                const bool read = reader.ReadSettingsChange(change, end);
                if (end) break;
                if (!read) {
                    writer.WriteUnreadChange(reader.UnreadChangeText());
                    continue;
                }
                CarryIRCompensation(previous, change);
                writer.WriteSettingsChange(previous, change, head.ExpCode);
                previous = change;
                if (++rendered >= static_cast<size_t>(INT16_MAX)) break;
            }
        }
    } catch (...) {
        ok = false;
    }
    writer.EndDocument();
    return ok;
}

bool AppendLogModuleFromText(const std::string& modularFile, const std::string& textLog,
                             ISettingsHistoryReader& reader) {
    try {
        if (!DataFileExists(modularFile) || !IsTextLog(textLog)) return false;
        TLogHead head;
        if (!reader.ReadSettingsText(textLog, head)) return false;
        std::vector<TLogChange> changes;
        // The reader moves past a change it cannot read and reports the end of the text, or an error it
        // cannot get past, with `end`; the count of a module bounds the loop in any case.
        for (int attempt = 0; attempt < 4 * INT16_MAX; ++attempt) {
            TLogChange change;
            bool end = false;
            const bool read = reader.ReadSettingsChange(change, end);
            if (end) break;
            if (read) changes.push_back(change); // a change that cannot be read is skipped
            if (changes.size() >= static_cast<size_t>(INT16_MAX)) break;
        }
        return AppendLogModule(modularFile, head, changes);
    } catch (...) {
        return false;
    }
}

} // namespace lu::datafiles
