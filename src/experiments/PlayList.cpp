#include "experiments/PlayList.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "datafiles/Recording.h"
#include "experiments/LuExperiment.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Win1252.h"
#include "catalogue/ParamCodes.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::experiments {

namespace ptype = catalogue::ptype;
namespace techid = catalogue::techid;

using catalogue::TVariant;
using foundation::Guarded;
using techniques::TTechnique;

namespace {

constexpr const char* kPlayListClass = "TPlayList";
// The start of the scratch file's name in which a settings file is composed ("<prefix>XXXXXX.tmp").
constexpr const char* kSettingsScratchPrefix = ".~kxs";

std::string TechniqueKey(int32_t i) {
    return "TECHNIQUE" + std::to_string(i);
}
std::string ParamKey(int32_t i, int32_t p) {
    return "PARAM" + std::to_string(i) + std::to_string(p);
}
std::string StepKey(int32_t i, int32_t p, int32_t s) {
    return ParamKey(i, p) + std::to_string(s);
}

bool IsWrittenType(uint8_t type) {
    return type == ptype::Byte || type == ptype::Integer || type == ptype::Single || type == ptype::CheckBox;
}

std::string ValueText(uint8_t type, const TVariant& v) {
    switch (type) {
    case ptype::Byte:
    case ptype::Integer:
        return std::to_string(catalogue::VarToInt64(v));
    case ptype::Single:
        // With the user's decimal separator, as every ini file of the program; read with either.
        return platform::FormatIniFloat(catalogue::VarToDouble(v), foundation::DecimalSeparator());
    default:
        return catalogue::VarToInt64(v) != 0 ? "1" : "0";
    }
}

// The keys of one technique's parameters, with their texts.
std::vector<std::pair<std::string, std::string>> ParamEntries(const TTechnique& t, int32_t position) {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto& params = *t.FileParams;
    for (int32_t p = 0; p < params.count(); ++p) {
        const uint8_t type = params.GetType(p);
        if (!IsWrittenType(type)) continue;
        const auto values = params.GetValues(p);
        if (values.size() > 1) {
            for (size_t s = 0; s < values.size(); ++s)
                entries.emplace_back(StepKey(position, p, static_cast<int32_t>(s)),
                                     ValueText(type, values[s]));
        } else if (values.size() == 1) {
            entries.emplace_back(ParamKey(position, p), ValueText(type, values[0]));
        }
    }
    return entries;
}

// The first line, read no further than a header can be long.
std::string FirstLine(const std::string& fileName) {
    std::string line = platform::ReadFileStart(fileName, 256).value_or("");
    line.erase(std::min(line.find_first_of("\r\n"), line.size()));
    return line;
}

// How many entries of a list a message names before it counts the rest.
constexpr size_t kPlayListListedEntries = 10;

// The lines of a list, the first kPlayListListedEntries of them, then how many more there are.
std::string PlayListListedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size() && i < kPlayListListedEntries; ++i)
        text += "\r\n" + lines[i];
    if (lines.size() > kPlayListListedEntries)
        text += "\r\n... and " + std::to_string(lines.size() - kPlayListListedEntries) + " more";
    return text;
}

// Where a key stands in the settings file: "line <n>, <key>".
std::string PlayListKeyPlace(const platform::TIniFile& ini, const std::string& key) {
    const auto line = ini.LineOf(kPlayListSection, key);
    return (line ? "line " + std::to_string(*line) + ", " : std::string()) + key;
}

bool PlayListHasUnprintable(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return !platform::IsPrintableWin1252(static_cast<unsigned char>(c)); });
}

std::string Extension(const std::string& fileName) {
    return std::filesystem::path(fileName).extension().string();
}

// The value of a key in the parameter's type; nothing when the key is missing or no such value.
std::optional<TVariant> ReadTyped(const platform::TIniFile& ini, const std::string& key, uint8_t type) {
    if (!ini.ValueExists(kPlayListSection, key)) return std::nullopt;
    const std::string text = ini.ReadString(kPlayListSection, key, "");
    switch (type) {
    case ptype::Byte:
    case ptype::Integer: {
        const auto v = platform::ParseIniInteger(text);
        if (!v) return std::nullopt;
        // A byte parameter keeps a wider value as read, for the range check to refuse it by its number.
        if (type == ptype::Byte && *v >= 0 && *v <= 255) return TVariant(static_cast<uint8_t>(*v));
        return TVariant(static_cast<int32_t>(*v));
    }
    case ptype::Single: {
        const auto v = platform::ParseIniFloat(text);
        if (!v) return std::nullopt;
        return TVariant(*v);
    }
    case ptype::CheckBox: {
        const auto v = platform::ParseIniInteger(text);
        if (!v) return std::nullopt;
        return TVariant(static_cast<uint8_t>(*v != 0 ? 1 : 0));
    }
    default:
        return std::nullopt;
    }
}

// The limits of the forms that edit the techniques stored inline. A value read from a settings file
// passes the same limits as one typed in the form; the multiplexer loop's values are filled before a
// run and have none.
struct TValueLimits {
    int32_t TechID;
    const char* Title;
    double Min, Max;
};
constexpr TValueLimits kInlineLimits[] = {
    {150, "goto Ne", 1, 2000},
    {150, "nt times", 1, 4294967295.0},
    {140, "Ru (Ohm)", 0, 100000},
    {140, "Rcomp.level (%)", 0, 100},
    {140, "Rcomp.mode", 0, 1},
    // The trigger forms' lists hold the low (0) and the high level (1).
    {151, "Trigger logic", 0, 1},
    {151, "Trigger Duration (s)", 0, 100},
    {152, "Trigger logic", 0, 1},
    {153, "Trigger Set", 0, 1},
};

// What a message quotes of the count a file announces: a count of techniques has a few digits.
constexpr size_t kAnnouncedCountChars = 24;

std::string LimitText(double v) {
    return platform::FormatIniFloat(v, '.');
}

// Empty when the value lies in the limits of its field (or the field has none); else why it is refused.
std::string OutOfLimits(const TTechnique& t, int32_t paramIndex, const TVariant& value) {
    const std::string title = t.FileParams->GetTitle(paramIndex);
    const double v = catalogue::VarToDouble(value);
    double low = 0, high = 255; // a byte parameter holds no more
    bool limited = t.FileParams->GetType(paramIndex) == 1;
    for (const TValueLimits& l : kInlineLimits)
        if (l.TechID == t.GetTechID() && title == l.Title) {
            low = l.Min;
            high = l.Max;
            limited = true;
        }
    if (!limited || (v >= low && v <= high)) return std::string();
    return "\"" + title + "\" = " + LimitText(v) + " is out of its range " + LimitText(low) + " to " +
           LimitText(high);
}

// One line for every key of a load that kept its default: a file of many techniques would otherwise
// give a burst of lines.
void LogPlayListKeptDefaults(const std::vector<std::string>& keys, const std::string& fileName) {
    if (keys.empty()) return;
    std::string named;
    for (size_t i = 0; i < keys.size() && i < kPlayListListedEntries; ++i)
        named += (i ? ", " : "") + keys[i];
    if (keys.size() > kPlayListListedEntries)
        named += " and " + std::to_string(keys.size() - kPlayListListedEntries) + " more";
    foundation::WriteLogMessage("Info", "Settings file " + platform::ReadableName(fileName) + ": " +
                                            std::to_string(keys.size()) +
                                            (keys.size() == 1 ? " key" : " keys") +
                                            " missing or unreadable, the default values are kept: " + named);
}

} // namespace

bool IsInlineTechID(int32_t techID) {
    switch (techID) {
    case techid::LOOP:
    case techid::MIR:
    case techid::TO:
    case techid::TI:
    case techid::TOS:
    case techid::MUX:
    case techid::MUXLOOP:
        return true;
    default:
        return false;
    }
}

namespace {

// An entry of a technique stored inline (its technique id as decimal text), not a data file's path.
bool IsInlineEntry(const std::string& entry) {
    const auto id = platform::ParseIniInteger(entry);
    return id && IsInlineTechID(*id) && entry == std::to_string(*id);
}

} // namespace

bool TPlayList::CreatePlayList(TExperiment& experiment, const std::string& dataFilePath,
                               const std::string& dataFolder, std::string& reason) {
    reason.clear();
    const std::string shownPath = platform::ReadableName(dataFilePath),
                      shownFolder = platform::ReadableName(dataFolder);
    return Guarded(kPlayListClass, "CreatePlayList", {shownPath, shownFolder}, false, [&] {
        const auto& channels = experiment.SaveFiles().Channels();
        if (channels.empty() || channels.front().Files.size() <= 1) return true;

        // Every key and value first, with the position of the technique that writes it.
        struct TEntry {
            std::string Key, Value;
            int32_t Position;
        };
        std::vector<TEntry> entries;
        for (const auto& file : channels.front().Files) {
            const int32_t i = file.TechIndex;
            if (!file.FileName.empty()) {
                entries.push_back({TechniqueKey(i), file.FileName, i});
                continue;
            }
            TTechnique* t = experiment.Techniques().GetItem(i);
            if (!t || !IsInlineTechID(t->GetTechID())) continue;
            if (t->GetTechID() == techid::MUX)
                entries.push_back(
                    {"FILENAME" + std::to_string(i), experiment.MatrixConfigOf(*t).GetFileName(), i});
            entries.push_back({TechniqueKey(i), std::to_string(t->GetTechID()), i});
            for (auto& [key, value] : ParamEntries(*t, i))
                entries.push_back({std::move(key), std::move(value), i});
        }
        // The keys join position, parameter and step without a separator, so two parameters can meet
        // on one key (PARAM100: step 0 of the first parameter at position 1, or the first parameter at
        // position 10). Such a key would be read back as the other parameter's value: it is left out,
        // the file says so in a comment its readers skip, and the log names it; the rest is kept and
        // the run goes on (a parameter without its key is given its default when the file is loaded).
        std::map<std::string, std::vector<int32_t>> writers;
        for (const TEntry& e : entries)
            writers[e.Key].push_back(e.Position);
        std::vector<std::string> notes;
        for (const auto& [key, positions] : writers) {
            if (positions.size() < 2) continue;
            const std::set<int32_t> distinct(positions.begin(), positions.end());
            std::string where;
            for (const int32_t p : distinct)
                where += (where.empty() ? "" : " and ") + std::to_string(p);
            notes.push_back(key + " not stored: shared by parameters of the " +
                            (distinct.size() > 1 ? "techniques at positions " : "technique at position ") +
                            where);
        }
        std::erase_if(entries, [&](const TEntry& e) { return writers[e.Key].size() > 1; });

        // The file is composed in memory and then replaces it whole, so a failure or a crash leaves the
        // previous settings file as it was; nothing is ever read back through a name in the data folder.
        const std::string fileName = std::filesystem::path(dataFilePath).replace_extension(".kxs").string();
        const std::string folder = std::filesystem::path(fileName).parent_path().string();
        // Scratch files that earlier versions composed the file in, left by saves killed on the way.
        platform::RemoveStaleTemporaries(folder.empty() ? "." : folder, kSettingsScratchPrefix, ".tmp");
        const auto techniques = std::count_if(entries.begin(), entries.end(),
                                              [](const TEntry& e) { return e.Key.starts_with("TECHNIQUE"); });
        const auto ini = platform::TIniFile::OverText(std::string(kSettingFileHeader) + "\r\n");
        ini->WriteString(kPlayListSection, kPlayListCountKey, std::to_string(techniques));
        for (const TEntry& e : entries)
            ini->WriteString(kPlayListSection, e.Key, e.Value);
        ini->WriteString(kPlayListSection, kPlayListEndKey, std::to_string(techniques));
        std::string bytes = ini->Contents();
        if (!notes.empty() && !bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
        for (const std::string& note : notes)
            bytes += "; " + note + "\r\n";
        std::string why;
        if (!platform::ReplaceFileAtomically(fileName, bytes, &why)) {
            reason = "cannot write the file " + platform::ReadableName(fileName) + " (" + why + ")";
            return false;
        }
        for (const std::string& note : notes)
            foundation::WriteLogMessage("Warning",
                                        "Settings file " + platform::ReadableName(fileName) + ": " + note);
        return true;
    });
}

bool TPlayList::CreateParamKey(TExperiment& experiment, platform::TIniFile& ini, int32_t position) {
    return Guarded(kPlayListClass, "CreateParamKey", {position}, false, [&] {
        TTechnique* t = experiment.Techniques().GetItem(position);
        if (!t) return false;
        for (const auto& [key, value] : ParamEntries(*t, position))
            ini.WriteString(kPlayListSection, key, value);
        return true;
    });
}

std::string TPlayList::ReadTechniqueFromPlayList(const platform::TIniFile& ini, int32_t position) {
    return Guarded(kPlayListClass, "ReadTechniqueFromPlayList", {position}, std::string(), [&] {
        return ini.ReadString(kPlayListSection, "Technique" + std::to_string(position), "");
    });
}

bool TPlayList::ReadParamFromPlayList(const platform::TIniFile& ini, TExperiment& experiment, TVariant& value,
                                      int32_t paramIndex, int32_t position) {
    return Guarded(kPlayListClass, "ReadParamFromPlayList", {paramIndex, position}, false, [&] {
        TTechnique* t = experiment.Techniques().GetItem(position);
        if (!t) return false;
        const auto v = ReadTyped(ini, ParamKey(position, paramIndex), t->FileParams->GetType(paramIndex));
        if (!v) return false;
        value = *v;
        return true;
    });
}

bool TPlayList::ReadStepParamFromPlayList(const platform::TIniFile& ini, TExperiment& experiment,
                                          TVariant& value, int32_t step, int32_t paramIndex,
                                          int32_t position) {
    return Guarded(kPlayListClass, "ReadStepParamFromPlayList", {step, paramIndex, position}, false, [&] {
        TTechnique* t = experiment.Techniques().GetItem(position);
        if (!t) return false;
        const auto v =
            ReadTyped(ini, StepKey(position, paramIndex, step), t->FileParams->GetType(paramIndex));
        if (!v) return false;
        value = *v;
        return true;
    });
}

void TPlayList::LoadPlaylist(TExperiment& experiment, const std::string& fileName,
                             const TClearCallback& clear, const TAddTechniqueCallback& addTechnique,
                             const TLoadProgress& progress, std::stop_token stop) {
    foundation::GuardedVoid(kPlayListClass, "LoadPlaylist", {platform::ReadableName(fileName)}, [&] {
        // The file's name as the messages show it (a name may hold any byte).
        const std::string shown = platform::ReadableName(fileName);
        const std::string cannot = "Cannot load settings of file " + shown + " ! ";
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(fileName, ec);
        if (!std::filesystem::exists(status)) {
            foundation::MsgBoxError(shown + " file does not exist !");
            return;
        }
        // A name typed in the dialog may stand for a folder or a FIFO, which the dialog does not list.
        if (!std::filesystem::is_regular_file(status)) {
            foundation::MsgBoxError(cannot + "(" +
                                    (std::filesystem::is_directory(status)
                                         ? std::string("it is a folder, not a file")
                                         : platform::FileErrorText(platform::kNotRegularFile)) +
                                    ")");
            return;
        }
        // The open dialog offers names whatever the letter case of their extension ("EXP.KXS" under
        // "*.kxs"): the extension decides in any letter case, so that a file it offers is not passed over
        // without a word.
        const std::string ext = Extension(fileName);
        if (platform::SameTextW1252(ext, ".kxr")) {
            // A raw data file whose settings cannot be read would only empty the experiment: it is
            // refused with its reason before anything is removed.
            datafiles::TTechniqueSettings settings(0);
            datafiles::TParamBlock block;
            int32_t techID = 0;
            std::string why;
            if (!datafiles::GetParamsFromFile(fileName, techID, block, settings, why)) {
                foundation::MsgBoxW(why.empty() ? cannot + "invalid file" : why, "Error");
                return;
            }
            clear();
            addTechnique(-1, fileName, true, -1);
            return;
        }
        if (!platform::SameTextW1252(ext, ".kxs")) return;
        // No settings file the program writes comes near the limit: a larger one is refused unread.
        if (const int64_t size = platform::FileSize(fileName); size > platform::kIniFileSizeLimit) {
            foundation::MsgBoxError(cannot + "The file is " +
                                    platform::TooLargeText(size, "experiment settings file") + ".");
            return;
        }
        if (platform::SameTextW1252(FirstLine(fileName), kForeignSettingFileHeader)) {
            foundation::MsgBoxError(shown + " is an ONDRIX File and incompatible with ONDRIX Luvenor !");
            return;
        }
        // The file the user chose (through a link the user made, if so).
        const platform::TIniFile ini(fileName, platform::EName::Chosen);
        // A file that lists no technique (another text given the extension) would only empty the
        // experiment: it is refused before anything is removed.
        if (ReadTechniqueFromPlayList(ini, 0).empty()) {
            foundation::MsgBoxError(shown + " is not an experiment settings file: it lists no technique !");
            return;
        }
        // More techniques than an experiment holds: refused before any is looked at.
        if (!ReadTechniqueFromPlayList(ini, kMaxExperimentTechniques).empty()) {
            foundation::MsgBoxError(cannot + "It lists more techniques than an experiment holds (" +
                                    std::to_string(kMaxExperimentTechniques) + "): " +
                                    PlayListKeyPlace(ini, TechniqueKey(kMaxExperimentTechniques)) + ".");
            return;
        }
        // Every data file the settings name must be there and readable before the experiment is
        // emptied: a file copied from another computer (or a damaged entry) is refused whole, naming
        // each data file that cannot be loaded by its line and a short excerpt.
        int32_t count = 0;
        while (count < kMaxExperimentTechniques && !ReadTechniqueFromPlayList(ini, count).empty())
            ++count;
        // A file that announces its techniques and ends before its end line, or holds another number of
        // them, was cut short or damaged: refused whole, before anything is removed.
        if (ini.ValueExists(kPlayListSection, kPlayListCountKey)) {
            const std::string announced = ini.ReadString(kPlayListSection, kPlayListCountKey, "");
            const bool ended = ini.ValueExists(kPlayListSection, kPlayListEndKey);
            if (!ended || ini.ReadString(kPlayListSection, kPlayListEndKey, "") != announced ||
                announced != std::to_string(count)) {
                foundation::MsgBoxError(
                    cannot + "It ends before what it announces: " +
                    platform::ReadableExcerpt(announced, kAnnouncedCountChars) + " techniques announced, " +
                    std::to_string(count) + " found" +
                    (ended ? std::string()
                           : ", and its last line (" + std::string(kPlayListEndKey) + "=) is missing") +
                    ". The file was cut short or damaged; nothing was loaded.");
                return;
            }
        }
        const auto report = [&](int32_t done) {
            if (progress) progress(done, 2 * count);
        };
        std::vector<std::string> entries;
        std::vector<std::string> unreadable;
        for (int32_t i = 0; i < count; ++i) {
            if (stop.stop_requested()) return;
            report(i);
            std::string entry = ReadTechniqueFromPlayList(ini, i);
            if (!IsInlineEntry(entry)) {
                std::string why;
                if (!std::filesystem::is_regular_file(entry, ec)) {
                    why = PlayListHasUnprintable(entry)
                              ? "file does not exist (the entry holds bytes no file "
                                "name shows: a damaged file?)"
                              : "file does not exist";
                } else {
                    datafiles::TTechniqueSettings settings(0);
                    datafiles::TParamBlock block;
                    int32_t techID = 0;
                    if (!datafiles::GetParamsFromFile(entry, techID, block, settings, why) && why.empty())
                        why = "invalid file";
                }
                if (!why.empty())
                    unreadable.push_back(PlayListKeyPlace(ini, TechniqueKey(i)) + " = " +
                                         platform::ReadableName(entry) + " : " + why);
            }
            entries.push_back(std::move(entry));
        }
        if (!unreadable.empty()) {
            foundation::MsgBoxError(cannot +
                                    "These data files cannot be loaded:" + PlayListListedLines(unreadable));
            return;
        }
        clear();
        bool firstFile = true;
        std::vector<std::string> refused;
        std::vector<std::string> keptDefaults;
        for (int32_t i = 0; i < static_cast<int32_t>(entries.size()); ++i) {
            if (stop.stop_requested()) break;
            report(count + i);
            const std::string& entry = entries[static_cast<size_t>(i)];
            if (IsInlineEntry(entry)) {
                const int32_t id = *platform::ParseIniInteger(entry);
                // The technique added is the last one of the experiment (an earlier data file that
                // could not be added leaves the positions of the file and the experiment apart).
                const int32_t before = experiment.Techniques().Count();
                addTechnique(id, std::string(), true, -1);
                if (experiment.Techniques().Count() != before + 1) continue;
                TTechnique* t = experiment.Techniques().GetItem(before);
                if (!t) continue;
                auto& params = *t->FileParams;
                // A value outside its field's range is refused (the technique keeps its own value) and
                // named; the rest of the file still loads.
                const auto accepted = [&](int32_t p, const TVariant& v, const std::string& key) {
                    const std::string why = OutOfLimits(*t, p, v);
                    if (why.empty()) return true;
                    refused.push_back(PlayListKeyPlace(ini, key) + " (" + t->ShortName() + ", technique " +
                                      std::to_string(i + 1) + "): " + why);
                    return false;
                };
                for (int32_t p = 0; p < params.count(); ++p) {
                    if (!IsWrittenType(params.GetType(p))) continue;
                    const int32_t steps = static_cast<int32_t>(params.GetValues(p).size());
                    if (steps > 1) {
                        for (int32_t s = 0; s < steps; ++s) {
                            TVariant v;
                            if (!ReadStepParamFromPlayList(ini, experiment, v, s, p, i))
                                keptDefaults.push_back(StepKey(i, p, s));
                            else if (accepted(p, v, StepKey(i, p, s)))
                                params.SetValue(p, s, v);
                        }
                    } else if (steps == 1) {
                        TVariant v;
                        if (!ReadParamFromPlayList(ini, experiment, v, p, i))
                            keptDefaults.push_back(ParamKey(i, p));
                        else if (accepted(p, v, ParamKey(i, p)))
                            params.SetValue(p, v);
                    }
                }
                if (id == techid::MUX) {
                    experiment.SetMatrixConfigFile(
                        *t, ini.ReadString(kPlayListSection, "FILENAME" + std::to_string(i), ""));
                    experiment.MatrixConfigOf(*t).UpdateFromParams(params);
                }
            } else {
                addTechnique(-1, entry, firstFile, -1);
                firstFile = false;
            }
        }
        report(2 * count);
        LogPlayListKeptDefaults(keptDefaults, fileName);
        if (!refused.empty())
            foundation::MsgBoxW("Settings file " + shown + ": values out of range were not loaded" +
                                    PlayListListedLines(refused),
                                "Warning");
    });
}

} // namespace lu::experiments
