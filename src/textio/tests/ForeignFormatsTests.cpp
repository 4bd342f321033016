// Recognition of other vendors' text files: title lines, manual layouts, point lines with their
// derived impedance values, the format layouts and the format guess.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "textio/ForeignFormats.h"
#include "textio/ForeignImport.h"

using namespace lu;
using namespace lu::textio;

namespace {

// Checks how a text line becomes a layout and then stored values, without opening a file.
// ParseTitleLine or BuildColumnVars fills a TImportLayout, CacheFor sizes an in-memory record for
// that layout, ReadPointLine writes one converted line into it, and Value reads a variable back.
// The layout must be complete before CacheFor runs, and a changed layout needs a new cache,
// because the offsets come from its header. The column types do not travel in the layout but
// through the process-wide user settings, which Col reads and the manual-column and format tests
// also write. The remaining tests check the filter, separator, format-code and title-matching
// functions by their return values.
class ForeignFormatsTest : public ::testing::Test {
protected:
    // Settings and hooks are process-wide, so each test starts from default ones; otherwise column
    // types left by one test would steer the next.
    void SetUp() override {
        foundation::InitialiseSettingChoices();
        foundation::UserSettings() = foundation::TUserSettings{};
        TextImportHooks() = TTextImportHooks{};
    }
    void TearDown() override {
        foundation::InitialiseSettingChoices();
        TextImportHooks() = TTextImportHooks{};
    }
    // Header.VarIds counts from 0, whereas IdMap, Factors and VarOffsets are indexed from 1: the
    // variable at Ids()[1] has its factor in Factors[2].
    static std::vector<int> Ids(const TImportLayout& layout) {
        std::vector<int> ids;
        for (int k = 0; k < layout.Header.NbVar; ++k)
            ids.push_back(layout.Header.VarIds[static_cast<size_t>(k)]);
        return ids;
    }
    // Takes the column number counted from 1 and returns the window's column type, which is not a
    // variable id: type 7 (I/A) leads to variable 8, type 1 (Ewe/V) to variable 6.
    static uint8_t Col(int c) {
        return foundation::UserSettings().ColumnVariables[static_cast<size_t>(c - 1)];
    }
    // A write cache of `points` points for the layout's header.
    static datafiles::TDataFileRec CacheFor(TImportLayout& layout, int32_t points = 1) {
        datafiles::TDataFileRec rec;
        datafiles::TVarOffsets offsets{};
        layout.Header.NbPoints = 0;
        // Yields the point size and the offset of each variable within a point; both are needed
        // before the cache can be sized as point size times points.
        datafiles::CalcFromXLQheader(layout.Header, rec.PointSize, offsets, false);
        rec.VarOffsets = offsets;
        datafiles::CompleteFileData(rec, layout.Header, rec.PointSize * points, false);
        // The cached range includes both ends, so one point gives 0 to 0, which covers the point
        // index 0 that the tests pass to ReadPointLine.
        rec.FirstCachedPoint = 0;
        rec.LastCachedPoint = points - 1;
        return rec;
    }
    // Finds the variable through IdMap and decodes it by its catalogue type, so callers name an id
    // and need not know its place or its width.
    static double Value(TImportLayout& layout, datafiles::TDataFileRec& rec, int id) {
        const int k = layout.IdMap[static_cast<size_t>(id)];
        EXPECT_GE(k, 1) << id;
        // EXPECT_GE does not stop the function, so this return keeps a missing variable from being
        // used as an index. NaN equals nothing, so the caller's comparison fails too.
        if (k < 1) return NAN;
        const uint8_t* at = rec.Cache.data() + rec.VarOffsets[static_cast<size_t>(k)];
        return datafiles::VarType(id) == datafiles::kVarDouble ? datafiles::GetF64(at)
                                                               : datafiles::GetF32(at);
    }
};

// The open dialog's filter picks a format only for a file its patterns list (names ignore case).
TEST(ImportFilter, AFilterPicksItsFormatOnlyForAFileItLists) {
    // Filters count from 1 and entries from 0, with -1 for no format. An entry is not simply the
    // filter less one: filters 10 and 12 both give entry 9, and 21 gives 19.
    const struct {
        int Filter;
        const char* File;
        int Entry;
    } cases[] = {
        {1, "/data/cv.TXT", 0}, {1, "/data/cv.txt", 0}, {1, "/data/cell.csv", -1},
        {7, "r.100", 6},        {7, "r.10", -1},        {9, "run.o2w", 8},
        {10, "run.OCW", 9},     {12, "run.oew", 9},     {11, "run.oxw", 10},
        {21, "v.crv", 19},      {22, "cell.csv", -1},   {23, "cell.csv", -1},
        {0, "cv.txt", -1},      {24, "cv.txt", -1},     {1, "", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImportFormatEntryOfFilter(c.Filter, c.File), c.Entry) << c.Filter << " " << c.File;
    EXPECT_TRUE(FileNameMatchesPatterns("/a.b/cell.CSV", "*.TXT;*.CSV"));
    EXPECT_TRUE(FileNameMatchesPatterns("noextension", "*.*"));
    // Only the last part of the path counts: the dot in the folder name "a.txt" gives "cell" no
    // extension. "*.*" above still accepts a name without a dot.
    EXPECT_FALSE(FileNameMatchesPatterns("/a.txt/cell", "*.TXT"));
    EXPECT_FALSE(FileNameMatchesPatterns("cell.csv", ""));
}

// The separator a title line shows: blanks inside titles separate nothing while another separator stands.
TEST(ImportFilter, TheTitleLineShowsItsSeparator) {
    // Current is the separator set so far and is the answer when the line shows none, as in the
    // last case. In "Potential (V),Current (A)" the comma wins although the blank is current.
    const struct {
        const char* Line;
        char Current;
        char Shown;
    } cases[] = {
        {"time/s,Ewe/V,I/mA", '\t', ','},
        {"time/s\tEwe/V", '\t', '\t'},
        {"Potential (V),Current (A)", ' ', ','},
        {"Ewe/V I/mA", ' ', ' '},
        {"Ewe/V;I/mA", ',', ';'},
        {"Ewe/V", ',', ','},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleLineSeparator(c.Line, c.Current), c.Shown) << c.Line;
}

TEST_F(ForeignFormatsTest, TitleLinesGiveTheirVariables) {
    struct TCase {
        const char* Line;
        std::vector<int> Ids;
        std::vector<uint8_t> Types;
    };
    const TCase cases[] = {
        // The title table wins over the catalogue's own "Potential/V"; the longest title wins.
        {"Potential/V\tTime (s)", {6, 4}, {1, 0}},
        {"Time (s) Current/A Potential (mV)", {4, 8, 6}, {0, 7, 2}},
        // Amperes into milliamperes, degrees stay degrees (derived Re, -Im, |Z|, C-2 follow).
        {"Freq\t|Ewe|(V)\tI(Amps)\tTheta_we(deg)", {32, 33, 8, 35}, {13, 18, 7, 17}},
        // Ignored columns are columns read over.
        {"Pt\tT(Seconds)\tVolts", {4, 6}, {18, 0, 1}},
    };
    for (const TCase& c : cases) {
        TImportLayout layout;
        ASSERT_TRUE(ParseTitleLine(c.Line, 1, false, layout)) << c.Line;
        // The whole id list is compared, in column order, so a variable added beyond the expected
        // ones fails as well.
        EXPECT_EQ(Ids(layout), c.Ids) << c.Line;
        // Type 18 is expected for the ignored Pt column and also for |Ewe|, which does get
        // variable 33; the type alone therefore does not tell that a column is dropped.
        for (size_t i = 0; i < c.Types.size(); ++i)
            EXPECT_EQ(Col(static_cast<int>(i + 1)), c.Types[i]) << c.Line << " column " << i + 1;
    }
    TImportLayout amps;
    ASSERT_TRUE(ParseTitleLine("Time\tI(Amps)", 1, false, amps));
    EXPECT_FLOAT_EQ(amps.Factors[2], 1000.0f);
    TImportLayout degrees, radians;
    ASSERT_TRUE(ParseTitleLine("Time\tTheta_we(deg)", 1, false, degrees));
    ASSERT_TRUE(ParseTitleLine("Time\tTheta_we(rad)", 1, false, radians));
    EXPECT_FLOAT_EQ(degrees.Factors[2], 1.0f);
    // Phases are kept in degrees, so radians are multiplied by 180/pi = 57.29578.
    EXPECT_FLOAT_EQ(radians.Factors[2], 57.29578f);
}

TEST_F(ForeignFormatsTest, LinesThatAreNoTitleLine) {
    std::string columns117 = "Time\tEwe(V)";
    // Two titles plus 115 ignored ones make 117 columns, one over the limit; the next text has 2 +
    // 114 = 116 and just fits. Ignored columns count towards the limit.
    for (int i = 0; i < 115; ++i)
        columns117 += "\tPt";
    std::string columns116 = "Time\tEwe(V)";
    for (int i = 0; i < 114; ++i)
        columns116 += "\tPt";
    std::string many = "Time";
    for (int i = 0; i < 250; ++i)
        many += "\tEwe(V)";
    const std::string binary("\xFE\xAB\x01\x02 Time \x80\xFF Ewe(V)");
    // A title line needs at least two variables, so "Time" and "Time" with an ignored "Pt" both
    // fail, and one unknown title such as "qqqq" rejects the whole line.
    for (const std::string& line :
         {std::string(), std::string("Time"), std::string("Time\tPt"), std::string("Time\tEwe(V)\tqqqq"),
          std::string("1.5\t2.5"), columns117, std::string(5000, 'x')}) {
        TImportLayout layout;
        EXPECT_FALSE(ParseTitleLine(line, 1, false, layout)) << line.substr(0, 40);
        // A refused line must leave no half-filled layout behind: neither variables nor custom
        // names.
        EXPECT_EQ(layout.Header.NbVar, 0);
        EXPECT_TRUE(layout.CustomNames.empty());
    }
    TImportLayout layout;
    EXPECT_TRUE(ParseTitleLine(columns116, 1, false, layout));
    EXPECT_EQ(layout.Columns, 116);
    // Repeated titles map their columns to nothing; stray bytes between titles are passed over.
    EXPECT_FALSE(ParseTitleLine(many, 1, false, layout)); // more than 116 columns
    EXPECT_TRUE(ParseTitleLine(binary, 1, false, layout));
    EXPECT_EQ(Ids(layout), (std::vector<int>{4, 6}));
}

TEST_F(ForeignFormatsTest, CustomTitlesTakeAtMostTwentyCustomVariables) {
    auto& custom = foundation::CustomUnitList();
    custom = {"Speedy/rpm", "Flow(l/h)"};
    TImportLayout layout;
    ASSERT_TRUE(ParseTitleLine("Time\tFlow(l/h)\tSpeedy/rpm", 1, false, layout));
    // Custom ids run from 134 in the order of the file's columns, not of the user's list: Flow
    // comes first in the line and gets 134.
    EXPECT_EQ(Ids(layout), (std::vector<int>{4, 134, 135}));
    EXPECT_EQ(layout.CustomNames, (datafiles::TTextIDstrDynArray{"Flow(l/h)", "Speedy/rpm"}));
    // The column type follows the user's list instead: 31 for its first entry, Speedy, and 32 for
    // its second, Flow.
    EXPECT_EQ(Col(2), 32);
    EXPECT_EQ(Col(3), 31);

    custom.clear();
    std::string line = "Time";
    for (int i = 0; i < 21; ++i) {
        custom.push_back("Qz" + std::string(1, static_cast<char>('a' + i)) + "/W");
        // The 21st name goes into the list but not into the line, which stays at the limit of
        // twenty; it is appended further down to go over it.
        if (i < 20) line += "\t" + custom.back();
    }
    ASSERT_TRUE(ParseTitleLine(line, 1, false, layout));
    EXPECT_EQ(layout.Header.NbVar, 21);
    // Index 20 is the twentieth custom variable after Time: 134 + 19 = 153.
    EXPECT_EQ(layout.Header.VarIds[20], 153);
    EXPECT_EQ(layout.CustomNames.size(), 20u);
    // One custom title too many refuses the whole line; it is not cut down to the first twenty.
    EXPECT_FALSE(ParseTitleLine(line + "\t" + custom.back(), 1, false, layout));

    // A fuel-cell title takes a custom variable; the window shows its column as read over.
    ASSERT_TRUE(ParseTitleLine("Time (s)\tTcell (\xB0"
                               "C)\tEcat  (V)",
                               1, false, layout));
    EXPECT_EQ(Ids(layout), (std::vector<int>{4, 134, 135}));
    // The title is kept as the file writes it, with both blanks. Neither fuel-cell title is in the
    // user's list at this point.
    EXPECT_EQ(layout.CustomNames[1], "Ecat  (V)");
    EXPECT_EQ(Col(2), kColumnSkip);
}

TEST_F(ForeignFormatsTest, DigiElchAndVoltamasterTitles) {
    TImportLayout layout;
    // The sentence itself serves as the title line: E(V) and I(A) are picked out of it and the
    // words and the count around them are passed over.
    ASSERT_TRUE(ParseTitleLine("NUMBER OF E(V), I(A) COUPLES: 12", 1, false, layout));
    EXPECT_EQ(Ids(layout), (std::vector<int>{6, 8}));
    EXPECT_FLOAT_EQ(layout.Factors[2], 1000.0f);
    EXPECT_EQ(Col(1), 1);
    EXPECT_EQ(Col(2), 7);

    ASSERT_TRUE(ParseTitleLine("TEI", 2, true, layout));
    EXPECT_EQ(Ids(layout), (std::vector<int>{4, 6, 8}));
    EXPECT_FLOAT_EQ(layout.Factors[3], 1000.0f);
    EXPECT_EQ(Col(3), 7);
    // Only line 2 of a Voltamaster file is read letter by letter.
    EXPECT_FALSE(ParseTitleLine("TEI", 3, true, layout));
    // A letter outside the table falls back to the general search, which starts empty.
    EXPECT_FALSE(ParseTitleLine("TEIw", 2, true, layout));
    EXPECT_EQ(layout.Header.NbVar, 0);
}

TEST_F(ForeignFormatsTest, PointLinesAndSeparators) {
    auto& s = foundation::UserSettings();
    // With detection off, BuildColumnVars takes the variables from the column types set here, so
    // these settings must come before the call.
    s.AutoDetectVariables = false;
    s.NumberOfColumns = 2;
    s.ColumnVariables[0] = 1; // Ewe/V
    s.ColumnVariables[1] = 7; // I/A
    TImportLayout layout;
    BuildColumnVars(layout);
    ASSERT_EQ(Ids(layout), (std::vector<int>{6, 8}));
    datafiles::TDataFileRec rec = CacheFor(layout);
    EXPECT_TRUE(ReadPointLine("1.5,2", ',', layout, &rec, true, 0));
    EXPECT_DOUBLE_EQ(Value(layout, rec, 6), 1.5);
    // 2 A times the factor 1000 is stored as 2000 mA.
    EXPECT_DOUBLE_EQ(Value(layout, rec, 8), 2000);
    // With TAB as separator the comma is a decimal sign. Leading blanks, the doubled TAB and the
    // trailing one add no column, so -1e-3 A still lands in the second variable as -1 mA.
    EXPECT_TRUE(ReadPointLine("  0,25\t\t-1e-3\t", '\t', layout, &rec, true, 0));
    EXPECT_FLOAT_EQ(static_cast<float>(Value(layout, rec, 8)), -1.0f);

    s.NumberOfColumns = 1;
    BuildColumnVars(layout);
    // The header now holds one variable, so the record made for two no longer fits its offsets.
    rec = CacheFor(layout);
    // A blank inside a TAB-separated field is dropped and the comma becomes the decimal point, so
    // "1,5 2" reads as 1.52.
    EXPECT_TRUE(ReadPointLine("1,5 2", '\t', layout, &rec, true, 0));
    EXPECT_FLOAT_EQ(static_cast<float>(Value(layout, rec, 6)), 1.52f);
    for (const char* bad : {"", " \t ", "1.5x", "abc", "1.5.2", "+", "e5"})
        EXPECT_FALSE(ReadPointLine(bad, '\t', layout, &rec, false, 0)) << bad;
    EXPECT_FALSE(ReadPointLine(std::string(200, '1'), '\t', layout, &rec, false, 0));
    std::string tooMany;
    // 117 fields, one more than the 116 columns a title line may have.
    for (int i = 0; i < 117; ++i)
        tooMany += "1\t";
    EXPECT_FALSE(ReadPointLine(tooMany, '\t', layout, &rec, false, 0));
}

TEST_F(ForeignFormatsTest, InvertedConventionNegatesCurrentsAndCharges) {
    auto& s = foundation::UserSettings();
    s.NumberOfColumns = 3;
    s.ColumnVariables[0] = 0;  // Time/s
    s.ColumnVariables[1] = 7;  // I/A
    s.ColumnVariables[2] = 12; // Q/C
    TImportLayout layout;
    BuildColumnVars(layout);
    // The convention flips the signs of factors already in the layout, so it has to follow
    // BuildColumnVars and precede the reading of points.
    ApplyCurrentConvention(true, layout);
    datafiles::TDataFileRec rec = CacheFor(layout);
    ASSERT_TRUE(ReadPointLine("1\t0.002\t3.6", '\t', layout, &rec, true, 0));
    EXPECT_DOUBLE_EQ(Value(layout, rec, 4), 1);
    // 0.002 A x 1000 x -1 = -2 mA; Time keeps its sign.
    EXPECT_FLOAT_EQ(static_cast<float>(Value(layout, rec, 8)), -2.0f);
    // 3.6 C make 1 mA.h, the stored unit, and the convention turns it into -1.
    EXPECT_NEAR(Value(layout, rec, 13), -1.0, 1e-6);

    TImportLayout modulus;
    ASSERT_TRUE(ParseTitleLine("Time\t|I|(A)", 1, false, modulus));
    ApplyCurrentConvention(true, modulus);
    EXPECT_FLOAT_EQ(modulus.Factors[2], -1.0f);
    EXPECT_FLOAT_EQ(modulus.Factors[1], 1.0f);
}

TEST_F(ForeignFormatsTest, ImpedancePointsDeriveWhatTheFileLacks) {
    // |E| 0.01 V, |I| 0.001 A, phase -30 deg at 1 kHz: |Z| 10, Re 10 cos 30, -Im 10 sin 30 = 5,
    // C-2 = (2 pi 1000 x 5 x 1e-6)^2.
    TImportLayout layout;
    ASSERT_TRUE(ParseTitleLine("Freq(Hz)\t|Ewe|(V)\t|Iwe|(A)\tZphz", 1, false, layout));
    // The four variables of the file come first, then the derived ones in the order Re (37), -Im
    // (38), |Z| (36) and C-2 (78).
    EXPECT_EQ(Ids(layout), (std::vector<int>{32, 33, 34, 35, 37, 38, 36, 78}));
    datafiles::TDataFileRec rec = CacheFor(layout);
    ASSERT_TRUE(ReadPointLine("1000\t0.01\t0.001\t-30", '\t', layout, &rec, true, 0));
    EXPECT_NEAR(Value(layout, rec, 36), 10.0, 1e-5);
    EXPECT_NEAR(Value(layout, rec, 37), 8.660254, 1e-5);
    EXPECT_NEAR(Value(layout, rec, 38), 5.0, 1e-5);
    const double x = 2 * M_PI * 1000 * 5 * 1e-6;
    // x is about 0.0314159, so the expected value is about 9.87e-4 and the tolerance must be far
    // smaller than that.
    EXPECT_NEAR(Value(layout, rec, 78), x * x, 1e-7);
    // A frequency of 0 makes the line no point, although each of its fields is a number.
    EXPECT_FALSE(ReadPointLine("0\t0.01\t0.001\t-30", '\t', layout, &rec, false, 0));

    // Re and -Im give |Z| and the phase; "Zimag" holds Im(Z) and is stored negated, "Zi_msd" not.
    ASSERT_TRUE(ParseTitleLine("Freq\tZreal\tZimag", 1, false, layout));
    EXPECT_EQ(Ids(layout), (std::vector<int>{32, 37, 38, 36, 35}));
    rec = CacheFor(layout);
    ASSERT_TRUE(ReadPointLine("100\t3\t-4", '\t', layout, &rec, true, 0));
    EXPECT_DOUBLE_EQ(Value(layout, rec, 38), 4);
    EXPECT_NEAR(Value(layout, rec, 36), 5.0, 1e-6);
    // The phase uses Im(Z) = -4, not the stored +4: the arc tangent of -4/3 is -53.13 degrees.
    EXPECT_NEAR(Value(layout, rec, 35), -53.130102, 1e-4);
    // Re is 0 here, so the phase cannot come from a plain quotient Im/Re; a positive Im gives +90.
    ASSERT_TRUE(ReadPointLine("100\t0\t2", '\t', layout, &rec, true, 0));
    EXPECT_DOUBLE_EQ(Value(layout, rec, 35), 90);
    ASSERT_TRUE(ParseTitleLine("Freq\tZr_msd\tZi_msd", 1, false, layout));
    rec = CacheFor(layout);
    ASSERT_TRUE(ReadPointLine("100\t3\t4", '\t', layout, &rec, true, 0));
    EXPECT_DOUBLE_EQ(Value(layout, rec, 38), 4);
}

TEST_F(ForeignFormatsTest, FormatLayoutsAndGuess) {
    ASSERT_TRUE(ApplyImportLayout(kFmtGpesCm));
    const auto& s = foundation::UserSettings();
    EXPECT_EQ(s.ColumnSeparator, ' ');
    EXPECT_FALSE(s.AutoDetectVariables);
    EXPECT_EQ(s.NumberOfColumns, 2);
    EXPECT_EQ(Col(1), 0);
    EXPECT_EQ(Col(2), 7);
    // Works back from the settings just applied to the formats whose layout they fit. The blank
    // separator with Time/s and I/A fits code 13 alone.
    EXPECT_EQ(MatchingFormatCodes(), (std::vector<int>{13}));
    EXPECT_FALSE(ApplyImportLayout(24));
    EXPECT_FALSE(ApplyImportLayout(0));

    ASSERT_TRUE(ApplyImportLayout(kFmtGamry));
    const std::vector<int> tabs = MatchingFormatCodes();
    EXPECT_EQ(tabs, (std::vector<int>{8, 9, 10, 17, 23, 255, 254}));
    // The format already chosen is kept while it is among the matches; otherwise the guess picks
    // one of them, and an empty list gives 0.
    EXPECT_EQ(GuessFormatCode(tabs, kFmtGamry), kFmtGamry);
    EXPECT_EQ(GuessFormatCode(tabs, 0), kFmtCViewZView);
    EXPECT_EQ(GuessFormatCode({}, kFmtGamry), 0);
    // Code 13 is not in this list, so the guess falls to 14, which is not the first entry.
    EXPECT_EQ(GuessFormatCode({12, 14, 16}, kFmtGpesCm), 14);

    EXPECT_EQ(FormatCodeOfName("GPES CM (Time/s, I/A)"), 13);
    // A name has to be the full one from the list; a part of it gives 0, the value for no format.
    EXPECT_EQ(FormatCodeOfName("gamry"), 0);
    EXPECT_EQ(FormatNameOfCode(14), "GPES CV VA (Ewe/V, I/A)");
    EXPECT_EQ(FormatNameOfCode(24), "");
}

TEST_F(ForeignFormatsTest, TitleMatchingAndGroups) {
    // Letter case and blanks do not matter, and a unit in brackets equals one after a slash. The
    // unit itself must agree, so mV does not match V.
    EXPECT_TRUE(TitleMatchesVarName("Ewe/V", "EWE/v"));
    EXPECT_TRUE(TitleMatchesVarName("Ewe/V", "Ewe / V"));
    EXPECT_TRUE(TitleMatchesVarName("Ewe/V", "ewe (V)"));
    EXPECT_TRUE(TitleMatchesVarName("Ewe/V", "Ewe(V)"));
    EXPECT_FALSE(TitleMatchesVarName("Ewe/V", "Ewe/mV"));
    // Filled with 9 so that the check shows SetVarGroup clearing the places it is given no id for:
    // three ids leave three zeros.
    std::array<int16_t, 6> group{9, 9, 9, 9, 9, 9};
    SetVarGroup(group, {8, 11, 76});
    EXPECT_EQ(group, (std::array<int16_t, 6>{8, 11, 76, 0, 0, 0}));
}

} // namespace
