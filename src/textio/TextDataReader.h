#pragma once
// Reads the program's own text data files (first line "Ondrix ASCII FILE", or "XLQ ASCII FILE" for the
// older ones) into a temporary modular data file that the data-file opener then opens as usual: the
// column titles (current, older and unit-variant spellings) give the variables and their unit
// factors, every data line gives a point, and the loop table of the text gives the loop module.
// Nothing here throws or opens a dialog.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "textio/ParamTextReader.h"
#include "textio/SettingsTextReader.h"

namespace lu::textio {

// The columns of a text data file: the file-variable record (stored variables in column order) and,
// per column of the title line, the stored position (0-based) or -1 for a column that is matched and
// not stored, with the factor that brings its values into the catalogue unit.
struct TTextColumns {
    datafiles::TFileVarRec Header;
    std::vector<int> Position;
    std::vector<double> Factor;
    bool HasLoopTable = false; // a "Number of loops : " line comes before the titles
    int32_t TitleLine = 0;     // the title line's number (from 1)
};

// The variable a title matches at the start of `text` (any case, a candidate that is a prefix of a
// longer title matching it), with its factor and the length matched; false when none matches.
// `modelCode` other than 0 and 2 reads "control/°C", "T/°C" and "control/rpm" as the temperature
// controller's variables.
bool MatchColumnTitle(const std::string& text, int modelCode, int& id, double& factor, size_t& length);

// Finds the title line of the opened text and builds the columns. `source` stands on the first line
// of the file; on success it stands on the title line and `pointCount` is the number of lines after it.
// False when the first line is not a text data file's, no title line is found or no line follows it.
bool ReadTextTitleLine(TTextLineSource& source, int modelCode, TTextColumns& columns, int32_t& pointCount);

// The settings description at the head of a text data file and the change entries after it; without a
// readable description, the custom units block found where the reading stopped. True when the
// description was read.
struct TTextDataSettings {
    bool Known = false;
    TSettingsText Settings;
    std::vector<datafiles::TLogChange> Changes;
    std::string BadChangeLine; // a change entry's first line holding a value that does not convert
};
bool ReadTextDataSettings(const std::string& textFileName, TTextDataSettings& read);

// Converts the text data file `textFileName` into the modular file `target`: its settings (the defaults
// when the description cannot be read), its points, its changes as the LOG module and its loops. True
// when at least one point was written. The points end at a line that is not one (a value that does not
// convert or that its column cannot store: a flag past its bits, a 16-bit integer past its range or not
// whole, a number past its single or double; fewer values than columns); a line of text left after them is
// told in a warning box, and such a value in the last column refuses the file with an error box naming
// the line. "XXX" stands for a value the run did not give: the missing mark of a single or 16-bit column.
bool ConvertTextDataFile(const std::string& target, const std::string& textFileName);

} // namespace lu::textio
