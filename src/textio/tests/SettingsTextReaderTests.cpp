// The head of a settings description read back: the first line and the technique line.
#include <gtest/gtest.h>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "techniques/catalogue/TechniqueCatalogue.h"
#include "techniques/catalogue/TechniqueTables.h"
#include "textio/SettingsTextReader.h"

using namespace lu;
using namespace lu::textio;

namespace {

class SettingsTextReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalogue::InitialiseTechniqueCatalogue();
        catalogue::FinishTechniqueTables();
    }
    int Check(const std::string& text, int16_t& code, bool skipLine = false) {
        Folder.WriteFile("log.txt", text);
        TTextLineSource source;
        const int result = CheckSettingsHeader(source, Folder.Root() + "log.txt", "Ondrix LOG FILE",
                                               "XLQ LOG FILE", skipLine, true, code);
        Line = source.Line;
        CloseTextLineSource(source);
        return result;
    }
    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
    std::string Line;
};

TEST_F(SettingsTextReaderTest, HeaderAndTechnique) {
    const std::string cv = catalogue::OrgrmString[6];
    struct TCase {
        std::string Text;
        int Result;
        int Code;
    };
    const TCase cases[] = {
        {"Ondrix LOG FILE\r\n\r\n" + cv + "\r\nRun on channel : 1\r\n", shOk, 6},
        {"ondrix log file\r\nCyclic Voltametry\r\nRun on channel : 1\r\n", shOk, 6},
        {"XLQ LOG FILE\r\nPotentio Electrochmical Impedance Spectroscopy\r\nRun on channel : 1\r\n", shOk,
         29},
        {"Ondrix LOG FILE\r\n" + catalogue::OrgrmString[115], shOk, 115},
        {"ondrix luvenor setting file\r\n" + cv + "\r\n", shSettingsFile, 0},
        {"\r\nOndrix LOG FILE\r\n" + cv + "\r\nRun on channel : 1\r\n", shFailed, 0},
        {"Ondrix LOG FILE\n" + cv + "\nRun on channel : 1\n", shFailed, 0},
        {"Ondrix LOG FILE\r\nNo such technique\r\nRun on channel : 1\r\n", shFailed, 0},
        {"Ondrix LOG FILE\r\n" + cv, shFailed, 0},
        {"", shFailed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        int16_t code = -1;
        EXPECT_EQ(Check(c.Text, code), c.Result);
        EXPECT_EQ(code, c.Code);
    }
    // A text data file's header line count is passed over; the state stands on the line after the technique.
    int16_t code = 0;
    EXPECT_EQ(
        Check("Ondrix LOG FILE\r\nNb header lines : 9\r\n" + cv + "\r\nRun on channel : 1\r\n", code, true),
        shOk);
    EXPECT_EQ(Line, "Run on channel : 1");
}

TEST(SettingsTextLines, LabelsAndValues) {
    std::string a = "untouched", b, c;
    EXPECT_TRUE(ParseLabelValue("\tEwe min = -10.5 V", "\tEwe min = ", " V", a));
    EXPECT_EQ(a, "-10.5");
    EXPECT_TRUE(ParseLabelValue("User : ", "User : ", "", a));
    EXPECT_EQ(a, "");
    a = "untouched";
    EXPECT_FALSE(ParseLabelValue("\tEwe min = -10.5 mV", "\tEwe max = ", " V", a));
    EXPECT_FALSE(ParseLabelValue("Ewe", "Ewe = ", "", a));
    EXPECT_EQ(a, "untouched");
    // Matched on the first 255 characters only: a suffix beyond them is not seen.
    const std::string longLine = "Comments : " + std::string(300, 'x') + " end";
    EXPECT_FALSE(ParseLabelValue(longLine, "Comments : ", " end", a));
    ASSERT_TRUE(ParseLabelValue(longLine, "Comments : ", "", a));
    EXPECT_EQ(a.size(), 255u - 11u);

    // The last separator before the suffix splits the two values.
    ASSERT_TRUE(ParseTwoLabelValues("Reference electrode : Ag (AgCl) (0.197 V)",
                                    "Reference electrode : ", " (", " V)", a, b));
    EXPECT_EQ(a, "Ag (AgCl)");
    EXPECT_EQ(b, "0.197");
    EXPECT_FALSE(ParseTwoLabelValues("Run on channel : 3", "Run on channel : ", " (SN ", ")", a, b));

    ASSERT_TRUE(ParseThreeLabelValues("Loop 2 from point number 40 to 59", "Loop ", " from point number ",
                                      " to ", a, b, c));
    EXPECT_EQ(a, "2");
    EXPECT_EQ(b, "40");
    EXPECT_EQ(c, "59");
    EXPECT_FALSE(ParseThreeLabelValues("Loop 2 from point number 40", "Loop ", " from point number ", " to ",
                                       a, b, c));
    EXPECT_FALSE(ParseThreeLabelValues("Loop 2 to 40 from point number 59", "Loop ", " from point number ",
                                       " to ", a, b, c));
}

} // namespace
