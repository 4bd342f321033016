#pragma once
// The converter of text data files that the data-file opening uses (bound at start-up as the data
// files' TextDataConverter): other vendors' text files are imported into a temporary modular file
// with the default layout of their format code; the program's own text data files are read back by
// their column titles.
#include <string>

#include "datafiles/DataFileOpen.h"

namespace lu::textio {

class TTextDataConverter final : public datafiles::ITextDataConverter {
public:
    // Converts the program's own text data file `userFileName` into `target`; false when it is not one
    // or holds no point.
    bool ConvertTextToModular(const std::string& target, const std::string& userFileName) override;
    // Applies the default layout of the format code to the import settings (a code of 0 takes the
    // filter last chosen in the data-file open dialog) and imports `source` into `target`; false for
    // a code without a layout or a failed import.
    bool ImportForeignText(const std::string& source, const std::string& target, int formatCode) override;
};

// The program's one converter.
TTextDataConverter& TextDataConverter();

} // namespace lu::textio
