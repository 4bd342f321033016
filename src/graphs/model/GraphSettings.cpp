/*
 * Turns graph representations and a few graph window choices into texts of the "Graph" section and
 * back. Read empties the user list, fills it from the numbered texts, then lays stored changes
 * over the built-in entries of the same store; plain values go straight into the shared user
 * settings. Write puts out the same keys from both sources. The parse and format functions mirror
 * each other, so field order and length limits must change on both sides together. The advanced
 * part of a user entry is read leniently, while a change to a built-in entry applies whole or not
 * at all.
 */
#include "graphs/model/GraphSettings.h"

#include "foundation/LuFormat.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"

#include <algorithm>

namespace lu::graphs {

using foundation::IniIntegerOr;
using foundation::kShortStringCapacity;
using foundation::ReadIniText;
using foundation::SameText;
using foundation::SplitIniFields;

namespace {

constexpr int kMaxCodes = 134;

// "0" and non-zero numbers, the words for true and false in any case; anything else is false.
bool ParseRepresentationFlag(const std::string& text) {
    // Any number but 0 counts as true, so the "-1" written by RepresentationFlag and a plain "1"
    // read alike. The word test is reached only when the text is not a number.
    if (const auto v = platform::ParseIniInteger(text)) return *v != 0;
    return SameText(text, "true");
}

std::string RepresentationFlag(bool value) {
    return value ? "-1" : "0";
}

// Reads the free text, advanced flag, count and codes from fields[at...]. With `whole`, any
// missing or out-of-range field fails; without, reading stops there and keeps what was read.
bool ReadAdvancedTail(const std::vector<std::string>& fields, size_t at, TRepresentationEntry& e,
                      bool whole) {
    if (at >= fields.size()) return !whole;
    e.FreeText = fields[at++].substr(0, kShortStringCapacity);
    if (at >= fields.size()) return !whole;
    e.AdvancedFlag = ParseRepresentationFlag(fields[at++]);
    if (at >= fields.size()) return !whole;
    const int32_t count = IniIntegerOr(fields[at++], -1);
    // The range is tested before the count sizes the list, so a huge number in the options file
    // allocates nothing.
    if (count < 0 || count > kMaxCodes) return !whole;
    // The list gets its full size before the codes are read, so a lenient read that stops early
    // leaves 0 in the remaining places: count 3 followed by only 5 and 7 gives 5, 7, 0.
    e.Techniques.assign(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        if (at >= fields.size()) return !whole;
        const int32_t code = IniIntegerOr(fields[at++], -1);
        if (code < 0 || code > kMaxCodes) return !whole;
        e.Techniques[static_cast<size_t>(i)] = code;
    }
    return true;
}

// Works on a copy of the built-in entry: the axes and option flag, which the text does not carry,
// are kept, and a text that fails halfway changes nothing in the store.
void ApplyBuiltInEntry(IRepresentationStore& store, const std::string& text, int position, bool olderForm) {
    const auto builtIn = store.BuiltInRepresentations();
    TRepresentationEntry copy;
    std::vector<std::string> fields;
    if (olderForm) {
        // Positions count from 1 like the key numbers, so position 1 is builtIn[0]; a position
        // past the list is ignored.
        if (position < 1 || position > static_cast<int>(builtIn.size())) return;
        copy = builtIn[static_cast<size_t>(position - 1)];
        fields = SplitIniFields(text, '|');
    } else {
        // The name is matched as a prefix followed by "|" instead of being cut at the first "|",
        // so a name may hold that character itself. The size test must come first, since it makes
        // the read of text[r.Name.size()] valid.
        const auto it = std::find_if(builtIn.begin(), builtIn.end(), [&](const TRepresentationEntry& r) {
            return !r.Name.empty() && text.size() > r.Name.size() &&
                   text.compare(0, r.Name.size(), r.Name) == 0 && text[r.Name.size()] == '|';
        });
        if (it == builtIn.end()) return;
        copy = *it;
        fields = SplitIniFields(text.substr(it->Name.size() + 1), '|');
    }
    if (!ReadAdvancedTail(fields, 0, copy, true)) return;
    store.ReplaceBuiltInRepresentation(copy);
}

} // namespace

void TGraphSettingsSection::Read(const platform::TIniFile& ini) {
    foundation::TUserSettings& s = Values;
    const char* sec = "Graph";
    s.HideStateByte = ini.ReadBool(sec, "HideStateByte", true);
    IRepresentationStore& store = Store;
    // Entries are appended below, so without this a second Read would double the list.
    store.ClearUserRepresentations();
    // A count can not go beyond the keys the section holds (an oversized count is no endless loop).
    const auto keys = static_cast<int32_t>(std::min<size_t>(ini.ReadSection(sec).size() + 1, 1'000'000));
    // The 1 added to the key total lets an empty section still give one pass, and that pass
    // creates the default entry. A count of 0 or less skips the loop.
    const int32_t users = std::min(ini.ReadInteger(sec, "UserRepresentationArrayNb", 1), keys);
    for (int32_t i = 1; i <= users; ++i) {
        const std::string n = std::to_string(i);
        // The default text means X variable 4 with process 0, Y1 variable 6 with process 2, no Y2
        // and the flag off. For later numbers a missing key gives an empty text, which fails to
        // parse and is skipped.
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
        // A missing key is passed over while i still advances, which keeps the positions of the
        // older form right.
        if (!ini.ValueExists(sec, key)) continue;
        ApplyBuiltInEntry(store, ReadIniText(ini, sec, key, ""), i, olderForm);
    }
    s.DefaultGraphType = ini.ReadInteger(sec, "DefaultGraphType", -1);
    // An absent value and a stored -1 both end up as 0.
    if (s.DefaultGraphType == -1) s.DefaultGraphType = 0;
    s.SelectorKeepAxesProc = ini.ReadBool(sec, "SelectorKeepAxesProc", true);
    s.SelectorKeepZoom = ini.ReadBool(sec, "SelectorKeepZoom", false);
    s.LastFitSelected = ReadIniText(ini, sec, "LastFitSelected", "");
    s.LastScaleSelected = ReadIniText(ini, sec, "LastScaleSelected", "");
}

void TGraphSettingsSection::Write(platform::TIniFile& ini) const {
    const foundation::TUserSettings& s = Values;
    const char* sec = "Graph";
    ini.WriteBool(sec, "HideStateByte", s.HideStateByte);
    const IRepresentationStore& store = Store;
    const auto users = store.UserRepresentations();
    ini.WriteInteger(sec, "UserRepresentationArrayNb", static_cast<int32_t>(users.size()));
    for (size_t i = 0; i < users.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        ini.WriteString(sec, "Representation" + n, FormatRepresentationMain(users[i]));
        ini.WriteString(sec, "RepresentationAdv" + n, FormatRepresentationAdv(users[i]));
    }
    // This key must go: Read takes its presence as the sign of the older form and would then match
    // the entries written below by position, reading their names as free text.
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

void TMemoryRepresentationStore::ReplaceBuiltInRepresentation(const TRepresentationEntry& entry) {
    for (auto& r : BuiltIn)
        if (SameText(r.Name, entry.Name)) {
            r = entry;
            return;
        }
}

bool ParseUserRepresentation(const std::string& main, const std::string& advanced,
                             TRepresentationEntry& entry) {
    // Starts from a blank entry. When the result is false the entry may be partly filled and is
    // not to be used.
    entry = TRepresentationEntry();
    std::string rest = main;
    // The seven numbers are taken from the end, so a name may hold ",".
    int32_t values[7];
    for (int step = 0; step < 7; ++step) {
        const auto comma = rest.rfind(',');
        if (comma == std::string::npos) return false;
        // The array fills backwards: [0] is the flag, [1] and [2] the process and variable of Y2,
        // [3] and [4] those of Y1, [5] and [6] those of X. From "a,b,4,0,6,2,0,0,0" the name "a,b"
        // is left.
        values[step] = IniIntegerOr(rest.substr(comma + 1), -1);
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
        const auto fields = SplitIniFields(advanced, '|');
        // The first three fields are the texts of X, Y1 and Y2; a shorter text leaves the others
        // empty.
        for (size_t i = 0; i < 3 && i < fields.size(); ++i)
            entry.Axes[i].AxisText = fields[i].substr(0, 40);
        if (fields.size() > 3) ReadAdvancedTail(fields, 3, entry, false);
    }
    return true;
}

// X variable 4, Y1 variable 6 with process 2 and nothing else set gives "user #1,4,0,6,2,0,0,0"
// for that name. A set flag is written as -1.
std::string FormatRepresentationMain(const TRepresentationEntry& e) {
    std::string s = e.Name.substr(0, 30);
    for (const auto& a : e.Axes)
        s += "," + std::to_string(a.Variable) + "," + std::to_string(a.Process);
    return s + "," + RepresentationFlag(e.OptionFlag);
}

// With no texts, the flag off and codes 5 and 7 the result is "||||0|2|5|7"; the empty fields must
// stay because the reader goes by position.
std::string FormatRepresentationAdv(const TRepresentationEntry& e) {
    std::string s;
    for (const auto& a : e.Axes)
        s += a.AxisText.substr(0, 40) + "|";
    s += e.FreeText.substr(0, kShortStringCapacity) + "|" + RepresentationFlag(e.AdvancedFlag) + "|" +
         std::to_string(e.Techniques.size());
    for (int32_t code : e.Techniques)
        s += "|" + std::to_string(code);
    return s;
}

// The name is not cut here, since ApplyBuiltInEntry finds the entry again only by its full name.
std::string FormatBuiltInRepresentationAdv(const TRepresentationEntry& e) {
    std::string s = e.Name + "|" + e.FreeText.substr(0, kShortStringCapacity) + "|" +
                    RepresentationFlag(e.AdvancedFlag) + "|" + std::to_string(e.Techniques.size());
    for (int32_t code : e.Techniques)
        s += "|" + std::to_string(code);
    return s;
}

} // namespace lu::graphs
