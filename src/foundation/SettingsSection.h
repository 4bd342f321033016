#pragma once
// A part of the options file kept by the subsystem it belongs to. The subsystem holds the values
// (and whatever lists they feed) and says how they are stored; the options file only opens the file,
// hands it to each section in turn and writes it back. The program object owns the sections and gives
// their list to the options file (LoadINIoptions, SaveINIoptions), in the order they are written: a
// new file gets its sections in that order, an existing one keeps its own order and its unknown keys.
//
// Ini values everywhere: integers as decimal text, booleans "1"/"0", floats through ReadIniFloat and
// WriteIniFloat (OptionsFile.h), texts of at most 255 characters; an absent key gives the reader's
// default.
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace lu::foundation {

// A list a section keeps under numbered keys: `CountKey` holds how many, and entry i (from 1) is the
// values of the keys `ItemKeys[k] + i`. Two copies of the program that each add an entry keep both (see
// WriteOptionsIni).
struct TNumberedIniList {
    std::string Section;
    std::string CountKey;
    std::vector<std::string> ItemKeys;
};

class ISettingsSection {
public:
    virtual ~ISettingsSection() = default;

    // The name under which a failure of this section is logged: its (first) ini section, such as
    // "Graph" or "Text Importation". A section may read and write several ini sections.
    virtual std::string SectionName() const = 0;
    // Takes its values from the file. An absent key or a text that is no number gives the default;
    // a count never reaches beyond the keys the file holds. Failures (exceptions) reach the caller,
    // which logs them and reads the other sections.
    virtual void Read(const platform::TIniFile& ini) = 0;
    // Puts its values into the file (not yet written to disk). Failures reach the caller.
    virtual void Write(platform::TIniFile& ini) const = 0;
    // The lists it keeps under numbered keys (none by default).
    virtual std::vector<TNumberedIniList> NumberedLists() const { return {}; }
};

// The sections of one file in writing order (not owned).
using TSettingsSections = std::vector<ISettingsSection*>;

// Reads every section of the list from `ini`, each on its own: one that fails is logged (routine
// `routine`, the path and its name) and the others are still read. False when any failed.
bool ReadSettingsSections(const platform::TIniFile& ini, const TSettingsSections& sections,
                          const char* routine);
// Puts every section into `ini` in list order. Failures reach the caller.
void WriteSettingsSections(platform::TIniFile& ini, const TSettingsSections& sections);

} // namespace lu::foundation
