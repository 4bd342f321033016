/*
 * Loads and stores the text import options in one section of the options file, working directly on
 * the user settings that the section object refers to. Reading supplies a default for a missing
 * key and brings the column count, column variables and current column into range before narrowing
 * them to bytes. Writing uses the same keys, so the two methods have to change together.
 */
#include "textio/TextImportSettings.h"

#include "foundation/LuUtils.h"
#include "foundation/OptionsFile.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"

#include <algorithm>
#include <cstdint>

namespace lu::textio {

using foundation::ReadIniText;

void TTextImportSection::Read(const platform::TIniFile& ini) {
    foundation::TUserSettings& s = Values;
    const char* sec = "Text Importation";
    const std::string separator = ReadIniText(ini, sec, "ColumnSeparator", "Tab");
    s.ColumnSeparator = foundation::TextToSeparator(separator);
    s.AutoDetectVariables = ini.ReadBool(sec, "AutoDetectVariables", true);
    // The numbers are judged as written, before they are kept in bytes.
    const int32_t columns = ini.ReadInteger(sec, "NumberOfColmuns", 1);
    s.NumberOfColumns = static_cast<uint8_t>(std::clamp<int32_t>(columns, 1, foundation::kMaxImportColumns));
    // Variables 0 to 30 are accepted, plus one for each custom unit: with two units the limit is
    // 33, so 32 is kept and 33 reads as 18.
    const int64_t limit = 31 + static_cast<int64_t>(foundation::CustomUnitList().size());
    for (int i = 1; i <= s.NumberOfColumns; ++i) {
        const int32_t v = ini.ReadInteger(sec, "Col" + std::to_string(i), 18);
        s.ColumnVariables[static_cast<size_t>(i - 1)] = static_cast<uint8_t>(v < 0 || v >= limit ? 18 : v);
    }
    const int32_t current = ini.ReadInteger(sec, "CurrentColumn", 1);
    // The count read above is the upper bound, so it has to be read first: 7 stored with three
    // columns gives 3.
    s.CurrentColumn = static_cast<uint8_t>(std::clamp<int32_t>(current, 1, s.NumberOfColumns));
    s.OpenDlgFilterIndx = static_cast<uint8_t>(ini.ReadInteger(sec, "OpenDlgFilterIndx", 1));
    s.FileFmtIndx = ini.ReadInteger(sec, "FileFmtIndx", -1);
    s.CurrentConv = static_cast<uint8_t>(ini.ReadInteger(sec, "CurrentConv", 0));
}

void TTextImportSection::Write(platform::TIniFile& ini) const {
    const foundation::TUserSettings& s = Values;
    const char* sec = "Text Importation";
    std::string separator; // no separator is written as an empty text
    if (s.ColumnSeparator != '\0') foundation::SeparatorToText(s.ColumnSeparator, separator);
    ini.WriteString(sec, "ColumnSeparator", separator);
    ini.WriteBool(sec, "AutoDetectVariables", s.AutoDetectVariables);
    // The count is clamped again here because it bounds the index into the column variables; a
    // count of 0 is written as 1, with one Col entry.
    const int columns = std::clamp<int>(s.NumberOfColumns, 1, foundation::kMaxImportColumns);
    // The key has the same spelling as in Read; changing it on one side would make the count read
    // back as 1.
    ini.WriteInteger(sec, "NumberOfColmuns", columns);
    for (int i = 1; i <= columns; ++i)
        ini.WriteInteger(sec, "Col" + std::to_string(i), s.ColumnVariables[static_cast<size_t>(i - 1)]);
    ini.WriteInteger(sec, "CurrentColumn", s.CurrentColumn);
    ini.WriteInteger(sec, "OpenDlgFilterIndx", s.OpenDlgFilterIndx);
    ini.WriteInteger(sec, "FileFmtIndx", s.FileFmtIndx);
    ini.WriteInteger(sec, "CurrentConv", s.CurrentConv);
}

} // namespace lu::textio
