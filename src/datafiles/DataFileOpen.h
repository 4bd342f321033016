#pragma once
// Opening a data file of any kind for reading: the system's modular files directly, its own text
// data files and other vendors' text files through a temporary modular file that a converter writes.
// The converters belong to the text import/export subsystem, which registers them at start-up; until
// then those kinds are refused.
#include <cstdint>
#include <string>

#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"

namespace lu::datafiles {

// 1 modular ("VARNOLITH MODULAR FILE" 0x1A), 2 the system's text data file ("Ondrix ASCII FILE" or
// "XLQ ASCII FILE"), 0 anything else (also shorter than 23 bytes, missing or unreadable).
int GetDataFileKind(const std::string& fileName);
// Why a data file of this program cannot be opened, as a sentence for the user: missing, refused by the
// file door (a FIFO or device, a link another account made, a file this account may not read), a broken
// module chain or a data module that cannot be read (an unknown variable id...). Empty when it opens,
// and for every file whose first bytes are not those of a modular file (whatever its name): those are
// converted as text, and their converters tell their own faults.
std::string UnreadableDataFileReason(const std::string& fileName);

// Writers of a temporary modular file from a text file.
class ITextDataConverter {
public:
    virtual ~ITextDataConverter() = default;
    // The system's own text data file (with the text log beside it).
    virtual bool ConvertTextToModular(const std::string& target, const std::string& userFileName) = 0;
    // Another vendor's text file of the given format code; false for an unknown code.
    virtual bool ImportForeignText(const std::string& source, const std::string& target, int formatCode) = 0;
};
// The converter is DataFilesServices().TextDataConverter (not owned).

// Opens any data file with its read cache and cell summary. A converted file keeps the chosen name
// as its user file name; a failed conversion leaves no temporary file behind.
bool OpenDataFile(const std::string& fileName, TFileVarRec& header, TDataFileRec& rec, int formatCode);
// As OpenDataFileHeader, also filling the record's cell summary from the cell record of the settings
// module (the defaults without one). The handle stays open.
bool OpenDataFileHeaderCell(const std::string& fileName, int& handle, TFileVarRec& header, TDataFileRec& rec);
// The cell summary from the settings module, else from the last state of the LOG module.
bool ReadFileCellSummary(const std::string& fileName, TDataFileRec& rec);
// The user file name when set, else the file name.
std::string GetFileOrigName(const TDataFileRec& rec);
// What the user is told once on opening a data file cut inside its points: how many whole points were
// read of how many the file announces. Empty for a whole file (and for a text file, read whole).
std::string CutFileWarning(const std::string& fileName);
// The exp code at the start of the settings module; 0 and false without one.
bool ReadFileTechID(const std::string& fileName, int16_t& expCode);
void CopyMassInfoToFile(const TDataFileRec& source, TDataFileRec& destination);
void CopyMassInfoToCellChar(const TDataFileRec& rec, TCellCharacteristics& cell);
// "C:\\\\dir" -> "C:\\dir" (a drive followed by a doubled separator).
std::string RemoveDoubleBackslash(const std::string& fileName);

} // namespace lu::datafiles
