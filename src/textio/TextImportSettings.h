#pragma once
// The text import's section of the options file ("Text Importation"): the column separator, the
// manual layout (column count and each column's variable), the current column, the open dialog's
// filter, the file format and the current convention. Main thread only.
#include <string>

#include "foundation/SettingsSection.h"

namespace lu::foundation {
struct TUserSettings;
}

namespace lu::textio {

// The column count is kept within 1..116 and the current column within the columns; a column
// variable beyond the variables and custom units there are reads as 18. The separator is stored as
// "Tab", "Space" or the character itself.
class TTextImportSection : public foundation::ISettingsSection {
public:
    explicit TTextImportSection(foundation::TUserSettings& values) : Values(values) {}
    std::string SectionName() const override { return "Text Importation"; }
    void Read(const platform::TIniFile& ini) override;
    void Write(platform::TIniFile& ini) const override;

private:
    foundation::TUserSettings& Values;
};

} // namespace lu::textio
