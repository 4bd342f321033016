#pragma once
// The graph types: named, stored graph setups that give a graph a prepared look, and the index of
// the current one (the type new graphs start from). Type i (1-based) lives in "GraphType<i>.kgr"
// of its folder; the factory set lies in the program folder as "GraphType<i>.kgr_".
//
// Files are taken in the order of their numbers (not of the directory listing). When the program
// folder holds no factory set nothing is loaded, and saving an empty list deletes nothing, so a
// user's own graph-type files are never lost. Main thread only.
#include <map>
#include <string>
#include <vector>

#include "graphs/model/GraphSetup.h"
#include "platform/IniFile.h"

namespace lu::graphs {

using TGraphSetupDynArray = std::vector<TGraphSetup>;

class TGraphSetupList {
public:
    // Start-up: the program folder's set, else the Windows folder's, else the factory set.
    void LoadPredefinedStyles();
    bool LoadFolder(std::string folder, const std::string& mask, bool& predefinedFound);
    // Writes each type whose file differs (each replaced whole), then deletes the other "GraphType*.kgr"
    // files of the folder; after a failure (told with the file's name and the reason) none is deleted.
    // Two copies of the program share the folder: a type this copy left as it last loaded or saved it is
    // not written over a file another copy saved since, and only the files of types this copy had and
    // removed are deleted (as it left them), never a type another copy added.
    platform::TSaveOutcome SaveAll(std::string folder);
    // The folder the program writes its user files in (the user's), and the backup copy; the second,
    // always made after the first, ends the save: when the first saved, what the list holds is then what
    // this copy saved.
    platform::TSaveOutcome SaveToProgramFolder();
    platform::TSaveOutcome SaveToWindowsFolder();
    bool SaveStyle(const std::string& fileName, const TGraphSetup& setup, std::string* reason = nullptr);
    bool LoadStyle(const std::string& fileName, TGraphSetup& setup);

    // The current type (defaults when none), with the per-graph fields reset and normalised.
    void GetCurrent(TGraphSetup& setup) const;
    void GetStyle(int index, TGraphSetup& setup) const;
    void GetStyles(TGraphSetupDynArray& styles, int& current) const;
    void GetStylesForGraph(TGraphSetupDynArray& styles, int& current, const TGraphSetup& graph) const;
    void SetStyles(const TGraphSetupDynArray& styles);
    int Count() const { return static_cast<int>(Styles.size()); }
    int IndexOfName(const std::string& name) const; // exact, case-sensitive; -1 for "" or none
    bool IsPredefinedStyleFile(const std::string& fileName) const;
    void Clear() {
        Styles.clear();
        Known.clear();
        Seen.clear();
        CurrentIndex = -1;
    }

    int CurrentIndex = -1;

private:
    // When the folder's types are not those this copy last loaded or saved (another copy saved them),
    // takes the folder's set with this copy's removals, additions and changes over it as the list, and
    // names the files past it (their types now stand under other numbers). False otherwise.
    bool MergeWithFolder(const std::string& folder, std::vector<std::string>& stale);
    // The folder's "GraphType*.kgr" files in their order and their types (a file that cannot be read as
    // the default type a start takes for it).
    bool ReadFolderSet(const std::string& folder, std::vector<std::string>& names, TGraphSetupDynArray& set);
    // Remembers the folder's types as they are now.
    void NoteFolderSet(std::string folder);

    TGraphSetupDynArray Styles;
    std::map<std::string, TGraphSetupDynArray>
        Seen;                  // per folder, its types as this copy last read or wrote them
    TGraphSetupDynArray Known; // the types as this copy last loaded or saved them
    bool ProgramFolderSaved = false;
};

TGraphSetupList& GraphSetupList();

// Entries of a folder matching a mask of the form "<prefix>*<suffix>", ordered by the number that
// stands for the "*" (names without a number last, by name). Names only.
std::vector<std::string> ListMatchingFiles(const std::string& folder, const std::string& mask);
int CountFiles(const std::string& folder, const std::string& mask);

} // namespace lu::graphs
