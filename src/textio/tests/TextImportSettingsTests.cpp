#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "textio/TextImportSettings.h"

#include "TempProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// The column count and the current column are kept within their ranges, a column variable beyond the
// variables and the custom units reads as 18, and the separator is stored by name or as itself.
TEST(TextImportSettings, ColumnsAreClampedAndTheSeparatorRoundTrips) {
    lu::test::TTempProgramFolder tmp;
    lu::foundation::InitialiseSettingChoices();
    lu::foundation::CustomUnitList() = {"custom unit"};
    const std::string path = tmp.Root() + "import.ini";
    lu::foundation::TUserSettings values;
    lu::textio::TTextImportSection section(values);
    struct TCase {
        const char* Columns;
        const char* Current;
        int ExpectedColumns;
        int ExpectedCurrent;
    };
    for (const TCase& c : {TCase{"0", "5", 1, 1}, TCase{"200", "150", 116, 116}, TCase{"4", "9", 4, 4},
                           TCase{"4", "0", 4, 1}, TCase{"300", "260", 116, 116}, TCase{"-1", "-3", 1, 1}}) {
        tmp.WriteFile("import.ini", std::string("[Text Importation]\r\nNumberOfColmuns=") + c.Columns +
                                        "\r\nCurrentColumn=" + c.Current + "\r\nCol1=31\r\nCol2=30\r\n");
        ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
        EXPECT_EQ(values.NumberOfColumns, c.ExpectedColumns) << c.Columns;
        EXPECT_EQ(values.CurrentColumn, c.ExpectedCurrent) << c.Current;
    }
    // One custom unit: variable indexes up to 31 are valid.
    EXPECT_EQ(values.ColumnVariables[0], 31);
    EXPECT_EQ(values.ColumnVariables[1], 30);
    tmp.WriteFile("import.ini",
                  "[Text Importation]\r\nNumberOfColmuns=2\r\nCol1=32\r\nColumnSeparator=;x\r\n");
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
    EXPECT_EQ(values.ColumnVariables[0], 18);
    EXPECT_EQ(values.ColumnSeparator, ';');
    // Numbers beyond a byte are beyond the list too, not another entry of it.
    tmp.WriteFile("import.ini", "[Text Importation]\r\nNumberOfColmuns=2\r\nCol1=287\r\nCol2=-226\r\n");
    ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
    EXPECT_EQ(values.ColumnVariables[0], 18);
    EXPECT_EQ(values.ColumnVariables[1], 18);
    values.ColumnSeparator = ';';
    ASSERT_TRUE(lu::foundation::SaveUserSettings(path, {&section}));
    EXPECT_EQ(lu::platform::TIniFile(path).ReadString("Text Importation", "ColumnSeparator", ""), ";");
    for (const char separator : {'\t', ' '}) {
        values.ColumnSeparator = separator;
        ASSERT_TRUE(lu::foundation::SaveUserSettings(path, {&section}));
        values.ColumnSeparator = ',';
        ASSERT_TRUE(lu::foundation::LoadUserSettings(path, {&section}));
        EXPECT_EQ(values.ColumnSeparator, separator);
    }
}

} // namespace
