#include "graphs/model/GraphSetupList.h"

#include <algorithm>
#include <filesystem>

#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "graphs/model/GraphStyleFiles.h"
#include "platform/Files.h"
#include "platform/HiddenMark.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// The number of "GraphType12.kgr" for the mask "GraphType*.kgr"; -1 when the middle is no number.
long long NumberPart(const std::string& name, size_t prefix, size_t suffix) {
    if (name.size() < prefix + suffix + 1) return -1;
    const std::string mid = name.substr(prefix, name.size() - prefix - suffix);
    if (mid.empty() || mid.size() > 12 ||
        !std::all_of(mid.begin(), mid.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoll(mid);
}

// A style of the list without a name takes the name of its place ("style 2" for the second): the name
// it has at every start, so a file that holds none is the same style as the list's.
void NameUnnamedStyle(TGraphSetup& setup, size_t index) {
    if (setup.Style.GraphReprName.Empty()) setup.Style.GraphReprName = "style " + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> ListMatchingFiles(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    const auto star = mask.find('*');
    const std::string prefix = star == std::string::npos ? mask : mask.substr(0, star);
    const std::string suffix = star == std::string::npos ? std::string() : mask.substr(star + 1);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (star == std::string::npos ? name == mask
                                      : (name.size() >= prefix.size() + suffix.size() &&
                                         name.starts_with(prefix) && name.ends_with(suffix)))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const long long na = NumberPart(a, prefix.size(), suffix.size());
        const long long nb = NumberPart(b, prefix.size(), suffix.size());
        if ((na < 0) != (nb < 0)) return na >= 0;
        if (na != nb) return na < nb;
        return a < b;
    });
    return names;
}

int CountFiles(const std::string& folder, const std::string& mask) {
    return static_cast<int>(ListMatchingFiles(folder, mask).size());
}

void TGraphSetupList::LoadPredefinedStyles() {
    const std::string program = WithSlash(foundation::ProgramFolder());
    const std::string windows = WithSlash(foundation::WindowsFolder());
    const int factory = CountFiles(program, "GraphType*.kgr_");
    const int inProgram = CountFiles(program, "GraphType*.kgr");
    const int inWindows = CountFiles(windows, "GraphType*.kgr");
    if (factory == 0) return;
    bool loaded = false;
    bool predefined = false;
    if (inProgram >= factory)
        loaded = LoadFolder(program, "GraphType*.kgr", predefined);
    else if (inWindows >= factory)
        loaded = LoadFolder(windows, "GraphType*.kgr", predefined);
    if (!loaded || !predefined) LoadFolder(program, "GraphType*.kgr_", predefined);
    // What the two folders the styles are saved in hold now: a later change there is another copy's.
    NoteFolderSet(foundation::WritableFolder(platform::EUserFolder::Config));
    NoteFolderSet(windows);
}

bool TGraphSetupList::LoadFolder(std::string folder, const std::string& mask, bool& predefinedFound) {
    predefinedFound = false;
    Styles.clear();
    folder = WithSlash(folder);
    const std::vector<std::string> names = ListMatchingFiles(folder, mask);
    if (names.empty()) return false;
    Styles.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!LoadStyle(folder + names[i], Styles[i])) InitGraphSetup(Styles[i]);
        NameUnnamedStyle(Styles[i], i);
    }
    predefinedFound = std::any_of(Styles.begin(), Styles.end(),
                                  [](const TGraphSetup& s) { return s.Style.GraphReprPredefined != 0; });
    if (!predefinedFound) foundation::WriteLogMessage("Warning", "Warning: no predefined graphstyle found !");
    if (CurrentIndex >= Count()) CurrentIndex = Count() - 1;
    Known = Styles;
    return true;
}

namespace {

bool HoldsSetup(const TGraphSetupDynArray& list, const TGraphSetup& setup) {
    return std::any_of(list.begin(), list.end(),
                       [&](const TGraphSetup& s) { return SameGraphSetup(s, setup); });
}

} // namespace

bool TGraphSetupList::ReadFolderSet(const std::string& folder, std::vector<std::string>& names,
                                    TGraphSetupDynArray& set) {
    names = ListMatchingFiles(folder, "GraphType*.kgr");
    set.assign(names.size(), TGraphSetup{});
    // A file that cannot be read counts as the default type the list takes for it at a start.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!LoadStyle(folder + names[i], set[i])) InitGraphSetup(set[i]);
        NameUnnamedStyle(set[i], i);
    }
    return true;
}

void TGraphSetupList::NoteFolderSet(std::string folder) {
    folder = WithSlash(folder);
    std::vector<std::string> names;
    TGraphSetupDynArray set;
    if (ReadFolderSet(folder, names, set))
        Seen[folder] = std::move(set);
    else
        Seen.erase(folder);
}

bool TGraphSetupList::MergeWithFolder(const std::string& folder, std::vector<std::string>& stale) {
    stale.clear();
    const auto seen = Seen.find(folder);
    if (seen == Seen.end()) return false;
    std::vector<std::string> names;
    TGraphSetupDynArray disk;
    if (!ReadFolderSet(folder, names, disk)) return false;
    bool same = disk.size() == seen->second.size();
    for (size_t i = 0; same && i < disk.size(); ++i)
        same = SameGraphSetup(disk[i], seen->second[i]);
    if (same || disk.empty()) return false;
    // Another copy saved its types there since this copy read or wrote them: its set stays, less the
    // types this copy removed (as it knew them), and the types this copy added or changed follow it.
    TGraphSetupDynArray merged;
    for (const TGraphSetup& d : disk)
        if (!(HoldsSetup(Known, d) && !HoldsSetup(Styles, d)) && !HoldsSetup(merged, d)) merged.push_back(d);
    for (const TGraphSetup& s : Styles)
        if (!HoldsSetup(Known, s) && !HoldsSetup(merged, s)) merged.push_back(s);
    std::string current;
    if (CurrentIndex >= 0 && CurrentIndex < Count())
        current = Styles[static_cast<size_t>(CurrentIndex)].Style.GraphReprName.Str();
    Styles = std::move(merged);
    CurrentIndex = current.empty() ? std::min(CurrentIndex, Count() - 1) : std::max(IndexOfName(current), 0);
    // Files past the merged set held types that are now under another number.
    for (size_t i = Styles.size(); i < names.size(); ++i)
        stale.push_back(names[i]);
    foundation::WriteLogMessage("Info", "The graph styles of " + platform::ReadableName(folder) +
                                            " were saved by another copy of the program since this one read "
                                            "them: its styles are kept and this copy's follow them.");
    return true;
}

platform::TSaveOutcome TGraphSetupList::SaveAll(std::string folder) {
    // Without graph types there is nothing of ours to write; the folder's files stay as they are.
    if (Styles.empty()) return {};
    folder = WithSlash(folder);
    std::vector<std::string> stale;
    const bool merged = MergeWithFolder(folder, stale);
    std::vector<std::string> written;
    platform::TSaveOutcome outcome;
    for (size_t i = 0; i < Styles.size(); ++i) {
        const std::string name = "GraphType" + std::to_string(i + 1) + ".kgr";
        written.push_back(name);
        TGraphSetup onDisk;
        const bool there = LoadStyle(folder + name, onDisk);
        // A file without a name holds the style the list names after its place: it is not written over
        // for the name alone (a damaged or hand-made file stays as the user left it).
        if (there) NameUnnamedStyle(onDisk, i);
        if (there && SameGraphSetup(onDisk, Styles[i])) {
            platform::SetFileHidden(folder + name, false); // marked by an earlier version
            continue;
        }
        // Left by this copy as it was: the file holds what another copy saved since.
        if (!merged && there && i < Known.size() && SameGraphSetup(Styles[i], Known[i])) continue;
        std::string reason;
        if (!SaveStyle(folder + name, Styles[i], &reason) && outcome)
            outcome = platform::SaveRefused(name + ": " + reason);
    }
    // A style not written keeps the files behind it: the set on the disk stays whole.
    if (!outcome) {
        NoteFolderSet(folder);
        return outcome;
    }
    for (const std::string& name : stale)
        if (std::find(written.begin(), written.end(), name) == written.end())
            platform::DeleteFile(folder + name);
    for (const std::string& name : ListMatchingFiles(folder, "GraphType*.kgr")) {
        if (std::find(written.begin(), written.end(), name) != written.end()) continue;
        // Only a type this copy had (type i in "GraphType<i>.kgr") and removed, still as it left it.
        const long long number = NumberPart(name, 9, 4);
        TGraphSetup onDisk;
        if (number < 1 || static_cast<size_t>(number) > Known.size() || !LoadStyle(folder + name, onDisk))
            continue;
        NameUnnamedStyle(onDisk, static_cast<size_t>(number - 1));
        if (SameGraphSetup(onDisk, Known[static_cast<size_t>(number - 1)]))
            platform::DeleteFile(folder + name);
    }
    NoteFolderSet(folder);
    return outcome;
}

platform::TSaveOutcome TGraphSetupList::SaveToProgramFolder() {
    // An installed program keeps the factory styles to itself: the user's styles go to the folder the
    // program writes in (the user's, which the Windows-folder copy is too).
    const platform::TSaveOutcome outcome = SaveAll(foundation::WritableFolder(platform::EUserFolder::Config));
    ProgramFolderSaved = static_cast<bool>(outcome);
    return outcome;
}
platform::TSaveOutcome TGraphSetupList::SaveToWindowsFolder() {
    const platform::TSaveOutcome outcome = SaveAll(foundation::WindowsFolder());
    // A save that failed is tried again as a change of this copy.
    if (ProgramFolderSaved) Known = Styles;
    return outcome;
}

bool TGraphSetupList::SaveStyle(const std::string& fileName, const TGraphSetup& setup, std::string* reason) {
    // A graph type is the user's own file, not a companion of a data file: it stays visible, so that
    // the clean-up of companions whose data file is gone never takes it.
    if (!WriteGraphStyleFile(fileName, setup, reason)) return false;
    platform::SetFileHidden(fileName, false);
    return true;
}

bool TGraphSetupList::LoadStyle(const std::string& fileName, TGraphSetup& setup) {
    return ReadGraphStyleFile(fileName, setup);
}

void TGraphSetupList::GetCurrent(TGraphSetup& setup) const {
    if (CurrentIndex >= 0 && CurrentIndex < Count())
        setup = Styles[static_cast<size_t>(CurrentIndex)];
    else
        InitGraphSetup(setup);
    setup.Style.HideOCVpts = 0;
    setup.Style.XY1prop = 0;
    ResetAxisDataFields(setup.XAxis);
    ResetAxisDataFields(setup.Y1Axis);
    ResetAxisDataFields(setup.Y2Axis);
    ClearTraceInfos(setup);
    NormalizeGraphSetup(setup);
}

void TGraphSetupList::GetStyle(int index, TGraphSetup& setup) const {
    if (index >= 0 && index < Count())
        setup = Styles[static_cast<size_t>(index)];
    else
        GetCurrent(setup);
}

void TGraphSetupList::GetStyles(TGraphSetupDynArray& styles, int& current) const {
    styles = Styles;
    current = CurrentIndex;
}

void TGraphSetupList::GetStylesForGraph(TGraphSetupDynArray& styles, int& current,
                                        const TGraphSetup& graph) const {
    GetStyles(styles, current);
    for (auto& s : styles)
        MergeGraphData(s, graph);
}

void TGraphSetupList::SetStyles(const TGraphSetupDynArray& styles) {
    Styles = styles;
}

int TGraphSetupList::IndexOfName(const std::string& name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < Styles.size(); ++i)
        if (Styles[i].Style.GraphReprName.Str() == name) return static_cast<int>(i);
    return -1;
}

bool TGraphSetupList::IsPredefinedStyleFile(const std::string& fileName) const {
    if (fileName.empty()) return false;
    const std::string program = WithSlash(foundation::ProgramFolder());
    for (const std::string& name : ListMatchingFiles(program, "GraphType*.kgr"))
        if (fileName == program + name) return true;
    return false;
}

TGraphSetupList& GraphSetupList() {
    static TGraphSetupList list;
    return list;
}

} // namespace lu::graphs
