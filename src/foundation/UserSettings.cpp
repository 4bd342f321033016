#include "foundation/UserSettings.h"
#include "foundation/Services.h"

#include "foundation/AnalysisSettings.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/SettingChoices.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace lu::foundation {
namespace {

constexpr int kMaxCodes = 134;

std::string gScreenRatioName = "-1"; // kept as read while no graph windows are there

// A text that is no integer counts as -1.
int32_t IntOr(const std::string& text, int32_t def) {
    return platform::ParseIniInteger(text).value_or(def);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// "0" and non-zero numbers, the words for true and false in any case; anything else is false.
bool ParseFlag(const std::string& text) {
    if (const auto v = platform::ParseIniInteger(text)) return *v != 0;
    return SameText(text, "true");
}

std::string Flag(bool value) {
    return value ? "-1" : "0";
}

// Reads the free text, advanced flag, count and codes from fields[at...]. With `whole`, any
// missing or out-of-range field fails; without, reading stops there and keeps what was read.
bool ReadAdvancedTail(const std::vector<std::string>& fields, size_t at, TRepresentationEntry& e,
                      bool whole) {
    if (at >= fields.size()) return !whole;
    e.FreeText = fields[at++].substr(0, kShortStringCapacity);
    if (at >= fields.size()) return !whole;
    e.AdvancedFlag = ParseFlag(fields[at++]);
    if (at >= fields.size()) return !whole;
    const int32_t count = IntOr(fields[at++], -1);
    if (count < 0 || count > kMaxCodes) return !whole;
    e.Techniques.assign(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        if (at >= fields.size()) return !whole;
        const int32_t code = IntOr(fields[at++], -1);
        if (code < 0 || code > kMaxCodes) return !whole;
        e.Techniques[static_cast<size_t>(i)] = code;
    }
    return true;
}

void ReadOptions(const TIniFileP& ini, TUserSettings& s) {
    const char* sec = "Options";
    s.UnderSampleTrace = ini.ReadBool(sec, "UnderSampleTrace", true);
    s.UnderSamplePoints = ini.ReadInteger(sec, "UnderSamplePoints", 25000);
    s.ScrollGraph = ini.ReadBool(sec, "ScrollGraph", false);
    s.ScrollGraphPoints = ini.ReadInteger(sec, "ScrollGraphPoints", 20000);
    s.FastDiplayTraces = ini.ReadBool(sec, "FastDiplayTraces", true);
    s.FastDiplayPoints = ini.ReadInteger(sec, "FastDiplayPoints", 10000);
    s.AppliedCurrentConv = ini.ReadBool(sec, "AppliedCurrentConv", true);
    s.DfltTafelRepr = static_cast<uint8_t>(ini.ReadInteger(sec, "DfltTafelRepr", 0));
    s.ColorAttenuationFactor =
        std::fabs(static_cast<float>(ReadIniFloat(ini, sec, "ColorAttenuationFactor", 0.9)));
    s.ZfitWarnNyquist = ini.ReadBool(sec, "Zfit_Warn_Nyquist", true);
    const std::string ratio = ReadIniText(ini, sec, "ScreenRatio", "-1");
    if (const auto apply = FoundationServices().ApplyScreenRatio.Get()) apply(ratio);
    gScreenRatioName = ratio;
    s.UseTeeChartMethodForIsoAxes = ini.ReadBool(sec, "UseTeeChartMethodForIsoAxes", false);
    s.ShowGraphAdvanced = ini.ReadBool(sec, "ShowGraphAdvanced", false);
    s.ShowTzboardWarning = ini.ReadBool(sec, "ShowTzboardWarning", true);
}

void WriteOptions(TIniFileP& ini, const TUserSettings& s) {
    const char* sec = "Options";
    ini.WriteBool(sec, "UnderSampleTrace", s.UnderSampleTrace);
    ini.WriteInteger(sec, "UnderSamplePoints", s.UnderSamplePoints);
    ini.WriteBool(sec, "ScrollGraph", s.ScrollGraph);
    ini.WriteInteger(sec, "ScrollGraphPoints", s.ScrollGraphPoints);
    ini.WriteBool(sec, "FastDiplayTraces", s.FastDiplayTraces);
    ini.WriteInteger(sec, "FastDiplayPoints", s.FastDiplayPoints);
    ini.WriteBool(sec, "AppliedCurrentConv", s.AppliedCurrentConv);
    ini.WriteInteger(sec, "DfltTafelRepr", s.DfltTafelRepr);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(s.ColorAttenuationFactor));
    std::string factor = buf;
    std::replace_if(
        factor.begin(), factor.end(), [](char c) { return c == '.' || c == ','; }, DecimalSeparator());
    ini.WriteString(sec, "ColorAttenuationFactor", factor);
    ini.WriteBool(sec, "Zfit_Warn_Nyquist", s.ZfitWarnNyquist);
    ini.WriteString(sec, "ScreenRatio", ScreenRatioName());
    ini.WriteBool(sec, "ShowTzboardWarning", s.ShowTzboardWarning);
}

void ReadFile(const TIniFileP& ini, TUserSettings& s) {
    const char* sec = "File";
    s.SameFileUnits = ini.ReadBool(sec, "SameFileUnits", true);
    s.LoadPath = ReadIniText(ini, sec, "LoadPath", platform::ExecutableFolder() + "Ondrix Luvenor Data/");
    s.LoadFilterIndex = static_cast<int16_t>(ini.ReadInteger(sec, "LoadFilterIndex", 1));
    s.SaveFilterIndex = static_cast<int16_t>(ini.ReadInteger(sec, "SaveFilterIndex", 1));
    s.LoadSetFilterIndex = static_cast<int16_t>(ini.ReadInteger(sec, "LoadSetFilterIndex", 1));
}

void WriteFile(TIniFileP& ini, const TUserSettings& s) {
    const char* sec = "File";
    ini.WriteBool(sec, "SameFileUnits", s.SameFileUnits);
    ini.WriteString(sec, "LoadPath", s.LoadPath);
    ini.WriteInteger(sec, "LoadFilterIndex", s.LoadFilterIndex);
    ini.WriteInteger(sec, "SaveFilterIndex", s.SaveFilterIndex);
    ini.WriteInteger(sec, "LoadSetFilterIndex", s.LoadSetFilterIndex);
}

void ApplyBuiltInEntry(const std::string& text, int position, bool olderForm) {
    IRepresentationStore& store = RepresentationStore();
    const auto builtIn = store.BuiltInRepresentations();
    TRepresentationEntry copy;
    std::vector<std::string> fields;
    if (olderForm) {
        if (position < 1 || position > static_cast<int>(builtIn.size())) return;
        copy = builtIn[static_cast<size_t>(position - 1)];
        fields = Split(text, '|');
    } else {
        const auto it = std::find_if(builtIn.begin(), builtIn.end(), [&](const TRepresentationEntry& r) {
            return !r.Name.empty() && text.size() > r.Name.size() &&
                   text.compare(0, r.Name.size(), r.Name) == 0 && text[r.Name.size()] == '|';
        });
        if (it == builtIn.end()) return;
        copy = *it;
        fields = Split(text.substr(it->Name.size() + 1), '|');
    }
    if (!ReadAdvancedTail(fields, 0, copy, true)) return;
    store.ReplaceBuiltInRepresentation(copy);
}

void ReadGraph(const TIniFileP& ini, TUserSettings& s) {
    const char* sec = "Graph";
    s.HideStateByte = ini.ReadBool(sec, "HideStateByte", true);
    IRepresentationStore& store = RepresentationStore();
    store.ClearUserRepresentations();
    // A count can not go beyond the keys the section holds (an oversized count is no endless loop).
    const auto keys = static_cast<int32_t>(std::min<size_t>(ini.ReadSection(sec).size() + 1, 1'000'000));
    const int32_t users = std::min(ini.ReadInteger(sec, "UserRepresentationArrayNb", 1), keys);
    for (int32_t i = 1; i <= users; ++i) {
        const std::string n = std::to_string(i);
        const std::string main =
            ReadIniText(ini, sec, "Representation" + n, i == 1 ? "user #1,4,0,6,2,0,0,0" : "");
        TRepresentationEntry e;
        if (ParseUserRepresentation(main, ReadIniText(ini, sec, "RepresentationAdv" + n, ""), e))
            store.AddUserRepresentation(e);
    }
    const bool olderForm = ini.ValueExists(sec, "DefRepresentationArrayNb");
    const int32_t defs = std::min(olderForm ? ini.ReadInteger(sec, "DefRepresentationArrayNb", 0)
                                            : ini.ReadInteger(sec, "DefRepresentationNb", 0),
                                  keys);
    for (int32_t i = 1; i <= defs; ++i) {
        const std::string key = "DefRepresentationAdv" + std::to_string(i);
        if (!ini.ValueExists(sec, key)) continue;
        ApplyBuiltInEntry(ReadIniText(ini, sec, key, ""), i, olderForm);
    }
    s.DefaultGraphType = ini.ReadInteger(sec, "DefaultGraphType", -1);
    if (s.DefaultGraphType == -1) s.DefaultGraphType = 0;
    s.SelectorKeepAxesProc = ini.ReadBool(sec, "SelectorKeepAxesProc", true);
    s.SelectorKeepZoom = ini.ReadBool(sec, "SelectorKeepZoom", false);
    s.LastFitSelected = ReadIniText(ini, sec, "LastFitSelected", "");
    s.LastScaleSelected = ReadIniText(ini, sec, "LastScaleSelected", "");
}

void WriteGraph(TIniFileP& ini, const TUserSettings& s) {
    const char* sec = "Graph";
    ini.WriteBool(sec, "HideStateByte", s.HideStateByte);
    const IRepresentationStore& store = RepresentationStore();
    const auto users = store.UserRepresentations();
    ini.WriteInteger(sec, "UserRepresentationArrayNb", static_cast<int32_t>(users.size()));
    for (size_t i = 0; i < users.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        ini.WriteString(sec, "Representation" + n, FormatRepresentationMain(users[i]));
        ini.WriteString(sec, "RepresentationAdv" + n, FormatRepresentationAdv(users[i]));
    }
    ini.DeleteKey(sec, "DefRepresentationArrayNb");
    const auto builtIn = store.BuiltInRepresentations();
    ini.WriteInteger(sec, "DefRepresentationNb", static_cast<int32_t>(builtIn.size()));
    for (size_t i = 0; i < builtIn.size(); ++i)
        ini.WriteString(sec, "DefRepresentationAdv" + std::to_string(i + 1),
                        FormatBuiltInRepresentationAdv(builtIn[i]));
    ini.WriteInteger(sec, "DefaultGraphType", s.DefaultGraphType);
    ini.WriteBool(sec, "SelectorKeepAxesProc", s.SelectorKeepAxesProc);
    ini.WriteBool(sec, "SelectorKeepZoom", s.SelectorKeepZoom);
    ini.WriteString(sec, "LastFitSelected", s.LastFitSelected);
    ini.WriteString(sec, "LastScaleSelected", s.LastScaleSelected);
}

void ReadTextImportation(const TIniFileP& ini, TUserSettings& s) {
    const char* sec = "Text Importation";
    const std::string separator = ReadIniText(ini, sec, "ColumnSeparator", "Tab");
    s.ColumnSeparator = separator == "Tab"     ? '\t'
                        : separator == "Space" ? ' '
                        : separator.empty()    ? '\0'
                                               : separator[0];
    s.AutoDetectVariables = ini.ReadBool(sec, "AutoDetectVariables", true);
    const auto columns = static_cast<uint8_t>(ini.ReadInteger(sec, "NumberOfColmuns", 1));
    s.NumberOfColumns = std::clamp<uint8_t>(columns, 1, kMaxImportColumns);
    const size_t limit = 31 + CustomUnitList().size();
    for (int i = 1; i <= s.NumberOfColumns; ++i) {
        const auto v = static_cast<uint8_t>(ini.ReadInteger(sec, "Col" + std::to_string(i), 18));
        s.ColumnVariables[static_cast<size_t>(i - 1)] = v >= limit ? 18 : v;
    }
    const auto current = static_cast<uint8_t>(ini.ReadInteger(sec, "CurrentColumn", 1));
    s.CurrentColumn = std::clamp<uint8_t>(current, 1, s.NumberOfColumns);
    s.OpenDlgFilterIndx = static_cast<uint8_t>(ini.ReadInteger(sec, "OpenDlgFilterIndx", 1));
    s.FileFmtIndx = ini.ReadInteger(sec, "FileFmtIndx", -1);
    s.CurrentConv = static_cast<uint8_t>(ini.ReadInteger(sec, "CurrentConv", 0));
}

void WriteTextImportation(TIniFileP& ini, const TUserSettings& s) {
    const char* sec = "Text Importation";
    const char c = s.ColumnSeparator;
    ini.WriteString(sec, "ColumnSeparator",
                    c == '\t'   ? "Tab"
                    : c == ' '  ? "Space"
                    : c == '\0' ? ""
                                : std::string(1, c));
    ini.WriteBool(sec, "AutoDetectVariables", s.AutoDetectVariables);
    const int columns = std::clamp<int>(s.NumberOfColumns, 1, kMaxImportColumns);
    ini.WriteInteger(sec, "NumberOfColmuns", columns);
    for (int i = 1; i <= columns; ++i)
        ini.WriteInteger(sec, "Col" + std::to_string(i), s.ColumnVariables[static_cast<size_t>(i - 1)]);
    ini.WriteInteger(sec, "CurrentColumn", s.CurrentColumn);
    ini.WriteInteger(sec, "OpenDlgFilterIndx", s.OpenDlgFilterIndx);
    ini.WriteInteger(sec, "FileFmtIndx", s.FileFmtIndx);
    ini.WriteInteger(sec, "CurrentConv", s.CurrentConv);
}

// The keys of a section read once, for sections of many numbered keys: looking each key up in the file
// would make loading quadratic in the file's size.
class TSectionValues {
public:
    TSectionValues(const TIniFileP& ini, const char* section) {
        for (auto& [key, value] : ini.ReadSectionValues(section))
            Values.emplace(platform::FoldTextW1252(key), std::move(value));
    }
    int32_t Count() const { return static_cast<int32_t>(std::min<size_t>(Values.size(), 1'000'000)); }
    // The value of a key (matched as the ini file matches keys), nullptr when absent.
    const std::string* Find(const std::string& key) const {
        const auto it = Values.find(platform::FoldTextW1252(key));
        return it == Values.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<std::string, std::string> Values;
};

void ReadCircuit(const TIniFileP& ini, TUserSettings& s) {
    const char* sec = "Circuit";
    s.CurCircuit = ini.ReadInteger(sec, "CurCircuit", 0);
    auto& circuits = UserCircuitList();
    circuits.clear();
    const TSectionValues values(ini, sec);
    const int32_t n = std::min(ini.ReadInteger(sec, "CircuitNb", 0), values.Count());
    for (int32_t i = 0; i < n; ++i) {
        const std::string* c = values.Find("Circuit" + std::to_string(i));
        if (c && !c->empty()) circuits.push_back(c->substr(0, kShortStringCapacity));
    }
    s.DisplayCircuitOpt = static_cast<uint8_t>(ini.ReadInteger(sec, "DisplayCircuitOpt", 0));
    s.DisplayCircuitNbElts = static_cast<uint8_t>(ini.ReadInteger(sec, "DisplayCircuitNbElts", 4));
    s.DisplayCircuitElts = ReadIniText(ini, sec, "DisplayCircuitElts", "R,C");
}

void WriteCircuit(TIniFileP& ini, const TUserSettings& s) {
    const char* sec = "Circuit";
    ini.WriteInteger(sec, "CurCircuit", s.CurCircuit);
    const auto& circuits = UserCircuitList();
    ini.WriteInteger(sec, "CircuitNb", static_cast<int32_t>(circuits.size()));
    for (size_t i = 0; i < circuits.size(); ++i)
        ini.WriteString(sec, "Circuit" + std::to_string(i), circuits[i]);
    ini.WriteInteger(sec, "DisplayCircuitOpt", s.DisplayCircuitOpt);
    ini.WriteInteger(sec, "DisplayCircuitNbElts", s.DisplayCircuitNbElts);
    ini.WriteString(sec, "DisplayCircuitElts", s.DisplayCircuitElts);
}

std::string FilterSection(int n) {
    return "Channel " + std::to_string(n) + " filter";
}

void ReadChannels(const TIniFileP& ini) {
    if (!GlobalTablesReady()) return;
    std::lock_guard lock(ChannelTablesLock());
    for (int n = 1; n <= kChannelCount; ++n) {
        TDeviceRecord& rec = DeviceTable(n);
        rec.FilterOn = ini.ReadBool(FilterSection(n), "FilterOn", false);
        ReadFilterToolSettings(ini, FilterSection(n), rec.FilterSettings);
    }
    for (int n = 1; n <= kChannelCount; ++n)
        ReadChannelExpFolderCodes(ini, n);
}

void WriteChannels(TIniFileP& ini) {
    if (!GlobalTablesReady()) return;
    std::lock_guard lock(ChannelTablesLock());
    const TDeviceFlags& flags = DeviceFlags();
    for (int n = 1; n <= kChannelCount; ++n) {
        if (!flags.ChannelPresent[static_cast<size_t>(n - 1)]) continue;
        const TDeviceRecord& rec = DeviceTable(n);
        ini.WriteBool(FilterSection(n), "FilterOn", rec.FilterOn);
        WriteFilterToolSettings(ini, FilterSection(n), rec.FilterSettings);
    }
    for (int n = 1; n <= kChannelCount; ++n)
        if (flags.ChannelPresent[static_cast<size_t>(n - 1)]) WriteChannelExpFolderCodes(ini, n);
}

void ReadUpdate(const TIniFileP& ini, TUserSettings& s) {
    s.UpdateFrequency = static_cast<uint8_t>(ini.ReadInteger("Update", "Frequency", 0));
    s.PreviousTest = ReadIniFloat(ini, "Update", "PreviousTest", 0);
    s.NewsletterVersion = ini.ReadInteger("Newsletter", "version", 0);
}

void WriteUpdate(TIniFileP& ini, const TUserSettings& s) {
    ini.WriteInteger("Update", "Frequency", s.UpdateFrequency);
    WriteIniFloat(ini, "Update", "PreviousTest", s.PreviousTest);
    ini.WriteInteger("Newsletter", "version", s.NewsletterVersion);
}

} // namespace

void TMemoryRepresentationStore::ReplaceBuiltInRepresentation(const TRepresentationEntry& entry) {
    for (auto& r : BuiltIn)
        if (SameText(r.Name, entry.Name)) {
            r = entry;
            return;
        }
}

TUserSettings& UserSettings() {
    static TUserSettings settings;
    return settings;
}

IRepresentationStore& RepresentationStore() {
    static TMemoryRepresentationStore standIn;
    IRepresentationStore* store = FoundationServices().RepresentationStore.Get();
    return store ? *store : standIn;
}

std::vector<std::string>& UserCircuitList() {
    static std::vector<std::string> standIn;
    const auto circuits = FoundationServices().UserCircuits.Get();
    return circuits ? circuits() : standIn;
}

std::string ScreenRatioName() {
    const auto current = FoundationServices().CurrentScreenRatioName.Get();
    return current ? current() : gScreenRatioName;
}

bool ParseUserRepresentation(const std::string& main, const std::string& advanced,
                             TRepresentationEntry& entry) {
    entry = TRepresentationEntry();
    std::string rest = main;
    // The seven numbers are taken from the end, so a name may hold ",".
    int32_t values[7];
    for (int step = 0; step < 7; ++step) {
        const auto comma = rest.rfind(',');
        if (comma == std::string::npos) return false;
        values[step] = IntOr(rest.substr(comma + 1), -1);
        rest.erase(comma);
    }
    const int32_t flag = values[0];
    if (flag != 0 && flag != 1 && flag != -1) return false;
    for (int axis = 2; axis >= 0; --axis) {
        const int32_t process = values[1 + 2 * (2 - axis)];
        const int32_t variable = values[2 + 2 * (2 - axis)];
        if (process < 0 || process > 9 || variable < 0 || variable > 440) return false;
        entry.Axes[static_cast<size_t>(axis)].Variable = static_cast<uint16_t>(variable);
        entry.Axes[static_cast<size_t>(axis)].Process = static_cast<uint8_t>(process);
    }
    if (rest.empty()) return false;
    entry.Name = rest.substr(0, 30);
    entry.OptionFlag = flag != 0;
    if (!advanced.empty()) {
        const auto fields = Split(advanced, '|');
        for (size_t i = 0; i < 3 && i < fields.size(); ++i)
            entry.Axes[i].AxisText = fields[i].substr(0, 40);
        if (fields.size() > 3) ReadAdvancedTail(fields, 3, entry, false);
    }
    return true;
}

std::string FormatRepresentationMain(const TRepresentationEntry& e) {
    std::string s = e.Name.substr(0, 30);
    for (const auto& a : e.Axes)
        s += "," + std::to_string(a.Variable) + "," + std::to_string(a.Process);
    return s + "," + Flag(e.OptionFlag);
}

std::string FormatRepresentationAdv(const TRepresentationEntry& e) {
    std::string s;
    for (const auto& a : e.Axes)
        s += a.AxisText.substr(0, 40) + "|";
    s += e.FreeText.substr(0, kShortStringCapacity) + "|" + Flag(e.AdvancedFlag) + "|" +
         std::to_string(e.Techniques.size());
    for (int32_t code : e.Techniques)
        s += "|" + std::to_string(code);
    return s;
}

std::string FormatBuiltInRepresentationAdv(const TRepresentationEntry& e) {
    std::string s = e.Name + "|" + e.FreeText.substr(0, kShortStringCapacity) + "|" + Flag(e.AdvancedFlag) +
                    "|" + std::to_string(e.Techniques.size());
    for (int32_t code : e.Techniques)
        s += "|" + std::to_string(code);
    return s;
}

void ReadChannelExpFolderCodes(const TIniFileP& ini, int n) {
    if (!GlobalTablesReady() || n < 1 || n > kChannelCount) return;
    std::lock_guard lock(ChannelTablesLock());
    auto& codes = DeviceTable(n).ExpFolderCodes;
    codes.fill(0);
    const auto items = Split(ReadIniText(ini, "Channel" + std::to_string(n), "ExpFldrCode", ""), ',');
    for (size_t i = 0; i < items.size() && i < codes.size(); ++i)
        codes[i] = static_cast<uint8_t>(IntOr(items[i], 0));
}

void WriteChannelExpFolderCodes(TIniFileP& ini, int n) {
    if (!GlobalTablesReady() || n < 1 || n > kChannelCount) return;
    std::lock_guard lock(ChannelTablesLock());
    std::string text;
    for (uint8_t code : DeviceTable(n).ExpFolderCodes)
        text += (text.empty() ? "" : ",") + std::to_string(code);
    ini.WriteString("Channel" + std::to_string(n), "ExpFldrCode", text);
}

bool LoadCustomUnits(const std::string& path) {
    return Guarded("", "LoadCustomUnits", {path}, false, [&] {
        const TIniFileP ini(path);
        const char* sec = "External Device";
        auto& list = CustomUnitList();
        list.clear();
        const std::vector<std::string> accessories = FoundationServices().AccessoryNames.Bound()
                                                         ? FoundationServices().AccessoryNames.Get()()
                                                         : std::vector<std::string>();
        static const char* const kOwn[] = {"T/\xB0"
                                           "C",
                                           "speed/rpm", "Delta(Freq)/Hz", "Delta(R)/Ohm", "I/mA"};
        // A count that is no integer is taken as the default, and the reading goes on.
        const auto count = static_cast<int16_t>(IntOr(ReadIniText(ini, sec, "CustomUnitNb", "1"), 1));
        const TSectionValues values(ini, sec);
        const auto title = [&](int i, const char* def) {
            const std::string* t = values.Find("CustomUnit" + std::to_string(i));
            return t ? t->substr(0, kShortStringCapacity) : std::string(def);
        };
        // Titles already taken (the program's own, the accessories', those listed), compared as SameText
        // does.
        std::unordered_set<std::string> taken;
        const auto lower = [](std::string text) {
            for (char& c : text)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return text;
        };
        for (const char* own : kOwn)
            taken.insert(lower(own));
        for (const auto& a : accessories)
            taken.insert(lower(a));
        int i = 0;
        std::string next = title(0, "custom unit");
        for (;;) {
            if (!next.empty() && taken.insert(lower(next)).second) list.push_back(next);
            ++i;
            next = title(i, "");
            if (next.empty() || i >= count) break;
        }
        return ini.Readable();
    });
}

bool SaveCustomUnits(const std::string& path) {
    return Guarded("", "SaveCustomUnits", {path}, false, [&] {
        TIniFileP ini(path);
        const auto& list = CustomUnitList();
        ini.WriteInteger("External Device", "CustomUnitNb", static_cast<int32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            ini.WriteString("External Device", "CustomUnit" + std::to_string(i), list[i]);
        return ini.UpdateFile();
    });
}

bool LoadUserSettings(const std::string& path) {
    if (path.empty()) return false;
    bool ok = LoadCustomUnits(path);
    const TIniFileP ini(path);
    TUserSettings& s = UserSettings();
    // Each section on its own: one that fails is logged and the others are still read.
    const auto section = [&](const char* name, auto&& read) {
        const bool done = Guarded("", "LoadUserSettings", {path, name}, false, [&] {
            read();
            return true;
        });
        ok = ok && done;
    };
    section("Options", [&] { ReadOptions(ini, s); });
    section("File", [&] { ReadFile(ini, s); });
    section("Graph", [&] { ReadGraph(ini, s); });
    section("Text Importation", [&] { ReadTextImportation(ini, s); });
    section("Circuit", [&] { ReadCircuit(ini, s); });
    section("Channel", [&] { ReadChannels(ini); });
    section("Update", [&] { ReadUpdate(ini, s); });
    return ok && ini.Readable();
}

bool SaveUserSettings(const std::string& path) {
    if (path.empty()) return false;
    if (!SaveCustomUnits(path)) return false;
    return Guarded("", "SaveUserSettings", {path}, false, [&] {
        TIniFileP ini(path);
        const TUserSettings& s = UserSettings();
        WriteOptions(ini, s);
        WriteFile(ini, s);
        WriteGraph(ini, s);
        WriteTextImportation(ini, s);
        WriteCircuit(ini, s);
        WriteChannels(ini);
        WriteUpdate(ini, s);
        if (!ini.UpdateFile()) throw EResult::CreateText("Cannot write " + path);
        return true;
    });
}

} // namespace lu::foundation
