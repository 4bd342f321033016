// The import run: one small text file per format family, read back through the data-file reader,
// and the run's refusals, protocol names, loops, fuel-cell logs and questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/DataModule.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "platform/MessageBoxService.h"
#include "textio/ForeignFormats.h"
#include "textio/ForeignImport.h"
#include "textio/TextDataConverter.h"

using namespace lu;
using namespace lu::textio;
namespace fs = std::filesystem;

namespace {

class ForeignImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::InitialiseSettingChoices();
        foundation::UserSettings() = foundation::TUserSettings{};
        TextImportHooks() = TTextImportHooks{};
        TextImportHooks().OnImportMessage = [this](const std::string& text) { Messages.push_back(text); };
        TextImportHooks().OnImportFileWritten = [this](const datafiles::TFileVarRec&, const std::string& name,
                                                       int& counter) {
            ++counter;
            Written.push_back(fs::path(name).filename().string());
        };
        TextImportHooks().OnImportAborted = [this] { Messages.push_back("aborted"); };
        TextImportHooks().OnImportEnd = [this] { ++Ends; };
    }
    void TearDown() override { TextImportHooks() = TTextImportHooks{}; }

    std::string Path(const std::string& name) const { return Folder.Root() + name; }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    // Imports with the default layout of the code, as the data-file opening does.
    bool Import(const std::string& name, int code, const std::string& output = std::string()) {
        if (code != 0) {
            EXPECT_TRUE(ApplyImportLayout(code));
        }
        return ImportForeignText(Path(name), output, code, foundation::UserSettings().CurrentConv == 1);
    }
    struct TReadBack {
        std::vector<int> Ids;
        int32_t Points = 0;
        std::vector<std::vector<double>> Rows;
    };
    TReadBack Read(const std::string& name, int rows = 3) {
        TReadBack r;
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        EXPECT_TRUE(datafiles::OpenFileData(Path(name), header, rec)) << name;
        for (int k = 0; k < header.NbVar; ++k)
            r.Ids.push_back(header.VarIds[static_cast<size_t>(k)]);
        r.Points = header.NbPoints;
        for (int32_t i = 0; i < std::min(rows, header.NbPoints); ++i) {
            std::vector<double> row;
            for (int k = 1; k <= header.NbVar; ++k) {
                double v = 0;
                EXPECT_TRUE(datafiles::GetPointValue(i, k, header, rec, v));
                row.push_back(v);
            }
            r.Rows.push_back(row);
        }
        return r;
    }
    static void ExpectRow(const std::vector<double>& row, const std::vector<double>& expected) {
        ASSERT_EQ(row.size(), expected.size());
        for (size_t k = 0; k < row.size(); ++k)
            EXPECT_NEAR(row[k], expected[k], 1e-5 * std::max(1.0, std::fabs(expected[k]))) << "value " << k;
    }

    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
    std::vector<std::string> Messages, Written;
    int Ends = 0;
};

TEST_F(ForeignImportTest, FormatFamiliesImportWithTheirVariablesUnitsAndSigns) {
    // Gamry: TAB separated with titles among its header lines; Zimag holds Im(Z).
    Write("eis.DTA", "EXPLAIN\r\nTAG\tEISPOT\r\nZCURVE\tTABLE\r\n\tPt\tTime\tFreq\tZreal\tZimag\r\n"
                     "\t#\ts\tHz\tohm\tohm\r\n\t0\t1\t1000\t3\t-4\r\n\t1\t2\t100\t6\t-8\r\n");
    ASSERT_TRUE(Import("eis.DTA", kFmtGamry));
    TReadBack gamry = Read("eis.kxr");
    EXPECT_EQ(gamry.Ids, (std::vector<int>{4, 32, 37, 38, 36, 35}));
    EXPECT_EQ(gamry.Points, 2);
    ExpectRow(gamry.Rows[0], {1, 1000, 3, 4, 5, -53.130102});

    // GPES chronoamperometry: blank separated, the manual layout Time/s, I/A.
    Write("ca.oxw", "   0.1000   1.000E-03\r\n   0.2000  -2.5E-03\r\n\r\n");
    ASSERT_TRUE(Import("ca.oxw", kFmtGpesCm));
    TReadBack gpes = Read("ca.kxr");
    EXPECT_EQ(gpes.Ids, (std::vector<int>{4, 8}));
    EXPECT_EQ(gpes.Points, 2);
    ExpectRow(gpes.Rows[1], {0.2, -2.5});

    // Voltamaster: the mark in line 1, the letters in line 2.
    Write("v.crv", "\xFE\xAB Voltamaster 4\r\nTEI\r\n0\t0.5\t0.001\r\n1\t0.6\t0.002\r\n");
    ASSERT_TRUE(Import("v.crv", kFmtGamry)); // the mark alone makes it a Voltamaster file
    TReadBack volta = Read("v.kxr");
    EXPECT_EQ(volta.Ids, (std::vector<int>{4, 6, 8}));
    ExpectRow(volta.Rows[1], {1, 0.6, 2});

    // DigiElch: "," between the values, "." as decimal point.
    Write("sim.txt", "source program: DigiElch for Windows\r\nnumber of E(V), I(A) couples: 2\r\n"
                     "0.1,0.0005\r\n0.2,-0.0015\r\n");
    foundation::UserSettings().ColumnSeparator = ',';
    foundation::UserSettings().AutoDetectVariables = true;
    ASSERT_TRUE(Import("sim.txt", 0));
    TReadBack digi = Read("sim.kxr");
    EXPECT_EQ(digi.Ids, (std::vector<int>{6, 8}));
    ExpectRow(digi.Rows[1], {0.2, -1.5});

    // Chi writes currents with positive reduction: stored with positive oxidation.
    Write("chi.txt", "Jan. 1, 2020\r\nPotential/V, Current/A\r\n\r\n0.100, 1.000e-6\r\n0.110, -2.000e-6\r\n");
    ASSERT_TRUE(Import("chi.txt", kFmtChi));
    ExpectRow(Read("chi.kxr").Rows[0], {0.1, -0.001});
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Ends, 5);
}

TEST_F(ForeignImportTest, FuelCellLogBlocksBecomeNumberedOutputs) {
    std::string titles = "Time (s)\tTcell (\xB0"
                         "C)\tTbH2 (\xB0"
                         "C)\tTbO2 (\xB0"
                         "C)\tPH2 (bar)\tPO2 (bar)\tFH2 (ml/mn)\tFO2 (ml/mn)\tTmH2 (\xB0"
                         "C)\tTmO2 (\xB0"
                         "C)\tIcell (A)\ticell (A/cm2)\tEcell (V)";
    std::string row = "1\t80\t60\t60\t1.5\t1.5\t100\t50\t70\t70\t10\t0.4\t0.7";
    Write("cell.LOG",
          titles + "\r\n" + row + "\r\n" + row + "\r\nDate: 01/02/2020\r\nHeure: 10:00\r\n" + row + "\r\n");
    ASSERT_TRUE(Import("cell.LOG", kFmtQuimboLog));
    EXPECT_EQ(Written, (std::vector<std::string>{"cell_00.kxr", "cell_01.kxr"}));
    TReadBack first = Read("cell_00.kxr"), second = Read("cell_01.kxr");
    EXPECT_EQ(first.Points, 2);
    EXPECT_EQ(second.Points, 1);
    EXPECT_EQ(first.Ids, second.Ids);
    ASSERT_EQ(first.Ids.size(), 13u);
    EXPECT_EQ(first.Ids[1], 134);
}

TEST_F(ForeignImportTest, RefusalsOfTheRun) {
    Write("own.txt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\r\n1\t2\r\n");
    EXPECT_FALSE(Import("own.txt", kFmtGamry));
    EXPECT_EQ(Messages,
              (std::vector<std::string>{
                  "The input file is has been created with Ondrix and can be opened directly with Ondrix.",
                  "Operation aborted !"}));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0],
              "The input file is has been created with Ondrix and can be opened directly with "
              "Ondrix.\r\nOperation aborted !");
    Boxes.Clear();
    Messages.clear();
    // Without detection the first line is not examined: a manual layout reads the points.
    EXPECT_TRUE(Import("own.txt", kFmtPowerStep));
    EXPECT_EQ(Read("own.kxr").Points, 1);

    Write("none.txt", "no titles here\r\n1\t2\r\n");
    EXPECT_FALSE(Import("none.txt", kFmtGamry));
    EXPECT_EQ(Messages,
              (std::vector<std::string>{"Do not find variables titles into " + Path("none.txt") + " !"}));
    Messages.clear();
    auto& s = foundation::UserSettings();
    s.AutoDetectVariables = false;
    s.NumberOfColumns = 2;
    s.ColumnVariables[0] = kColumnSkip;
    s.ColumnVariables[1] = kColumnSkip;
    EXPECT_FALSE(Import("none.txt", 0));
    EXPECT_EQ(Messages, (std::vector<std::string>{"You must define columns type !"}));
    Messages.clear();
    // A title line without points: the output this run created goes again.
    Write("empty.txt", "Time\tEwe(V)\r\nEnd\r\n");
    EXPECT_FALSE(Import("empty.txt", kFmtGamry));
    EXPECT_EQ(Messages, (std::vector<std::string>{"Do not find points into " + Path("empty.txt") + " !"}));
    EXPECT_FALSE(fs::exists(Path("empty.kxr")));
    Boxes.Clear();
    Messages.clear();

    // Empty, missing: false before the run begins (no end reported), and the window is told why.
    const int ends = Ends;
    Write("zero.txt", "");
    EXPECT_FALSE(Import("zero.txt", kFmtGamry));
    EXPECT_FALSE(Import("missing.txt", kFmtGamry));
    EXPECT_EQ(Ends, ends);
    EXPECT_EQ(Messages, (std::vector<std::string>{"Do not find points into " + Path("zero.txt") + " !",
                                                  "error : the file is empty",
                                                  "Cannot read " + Path("missing.txt") + " !",
                                                  "error : No such file or directory"}));
    EXPECT_EQ(Boxes.Texts().size(), 2u);
    Boxes.Clear();
    Messages.clear();
    // Bytes of no text, one long line without line end: no title, no crash.
    std::string binary;
    for (int i = 0; i < 5000; ++i)
        binary.push_back(static_cast<char>((i * 37) & 0xFF));
    Write("binary.txt", binary);
    EXPECT_FALSE(Import("binary.txt", kFmtGamry));
    Write("long.txt", std::string(300000, '1') + "\tTime\tEwe(V)");
    EXPECT_FALSE(Import("long.txt", kFmtGamry));
    EXPECT_EQ(Boxes.Texts().size(), 2u);
    Boxes.Clear();
}

// A title line is looked for up to the end of the text, however long the header before it; a search the
// user stops ends as a stopped run, with no claim that the text holds no titles.
TEST_F(ForeignImportTest, ATitleLineAfterALongHeaderIsFoundAndAStoppedSearchSaysSo) {
    std::string text;
    for (int i = 0; i < 20'000; ++i)
        text += "no titles here\r\n";
    Write("late.txt", text + "Time\tEwe(V)\r\n1\t0.5\r\n2\t0.6\r\n");
    ASSERT_TRUE(Import("late.txt", kFmtGamry)) << ::testing::PrintToString(Messages);
    EXPECT_EQ(Read("late.kxr").Points, 2);
    EXPECT_TRUE(Messages.empty());

    std::stop_source stop;
    int lines = 0;
    TextImportHooks().OnImportLine = [&](int64_t&, int64_t, std::string_view) {
        if (++lines == 15'000) stop.request_stop();
    };
    EXPECT_FALSE(
        ImportForeignText(Path("late.txt"), Path("stopped.kxr"), kFmtGamry, false, stop.get_token()));
    EXPECT_EQ(Messages, std::vector<std::string>{"aborted"});
    EXPECT_EQ(lines, 15'000);
    EXPECT_TRUE(Boxes.Texts().empty());
    EXPECT_FALSE(fs::exists(Path("stopped.kxr")));
}

TEST_F(ForeignImportTest, ProtocolLinesNameTheOutputs) {
    Write("data.txt", "Protocol index: 2\r\nProcess ID: 103\r\nProcess Index: 0\r\nChannel no: 4\r\n"
                      "Time\tEwe(V)\r\n1\t0.5\r\n");
    ASSERT_TRUE(Import("data.txt", kFmtGamry));
    EXPECT_EQ(Written, (std::vector<std::string>{"data_CV.0_4.kxr"}));

    TProtocolNumbers n;
    EXPECT_TRUE(ReadProtocolLine("CHANNEL NO: 3", n));
    EXPECT_TRUE(ReadProtocolLine("Protocol ID: 999", n));
    EXPECT_TRUE(ReadProtocolLine("Loop no: x", n));
    EXPECT_FALSE(ReadProtocolLine("Channel no:3", n));
    EXPECT_EQ(n.ProtocolIndex, 1);
    EXPECT_EQ(n.LoopNumber, -1);
    std::string name = "/d/run.kxr";
    MakeProtocolFileName(name, n);
    EXPECT_EQ(name, "/d/run_1_XXX_3.kxr");
    EXPECT_EQ(GetNumberedFileBase("/d/~log_03.txt", 3), "/d/log.txt");
}

TEST_F(ForeignImportTest, LoopsOfOneOutputAndSkippedLines) {
    Write("loops.txt",
          "Loop no: 0\r\nTime\tEwe(V)\r\n1\t0.1\r\nSegment 1\r\nStep 2\r\nNegative\r\n*\r\n2\t0.2\r\n"
          "Loop no: 1\r\nTime\tEwe(V)\r\n3\t0.3\r\n4\t0.4\r\n5\t0.5\r\n");
    ASSERT_TRUE(Import("loops.txt", kFmtGamry));
    TReadBack r = Read("loops.kxr", 5);
    EXPECT_EQ(r.Points, 5);
    ExpectRow(r.Rows[4], {5, 0.5});
    datafiles::TLoopTable table;
    ASSERT_TRUE(datafiles::ReadLoopModule(Path("loops.kxr"), table));
    EXPECT_EQ(table, (datafiles::TLoopTable{0, 2, 5}));
    EXPECT_FALSE(fs::exists(Path("loops_LOOP.txt")));

    // "End" ends a block; a next block of the same name would replace the output this run just wrote:
    // the import ends there, keeps the first output and says where.
    Write("end.txt", "Time\tEwe(V)\r\n1\t0.1\r\nEnd\r\nTime\tEwe(V)\r\n2\t0.2\r\n3\t0.3\r\n");
    EXPECT_TRUE(Import("end.txt", kFmtGamry));
    const std::vector<std::string> told = {"The points end at line 3 of " + Path("end.txt") +
                                               " : \"End\" is not a point.",
                                           "That line and the 3 lines after it were not imported."};
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{told[0] + "\r\n" + told[1]});
    EXPECT_EQ(Messages, told);
    EXPECT_EQ(Read("end.kxr").Points, 1);
}

// A run that fails after an output of loops was written whole keeps that output, without its loop module,
// and its loop index text beside it; the output that failed goes.
TEST_F(ForeignImportTest, AFailedRunLeavesTheLoopTextsOfItsCompletedOutputs) {
    Write("two.txt",
          "Loop no: 0\r\nTime\tEwe(V)\r\n1\t0.1\r\n2\t0.2\r\nLoop no: 1\r\nTime\tEwe(V)\r\n3\t0.3\r\n"
          "Protocol index: 2\r\nLoop no: 0\r\nTime\tEwe(V)\r\n");
    Boxes.AllowUnscripted();
    EXPECT_FALSE(Import("two.txt", kFmtGamry));
    EXPECT_EQ(Read("two.kxr").Points, 3);
    datafiles::TLoopTable table;
    EXPECT_FALSE(datafiles::ReadLoopModule(Path("two.kxr"), table));
    ASSERT_TRUE(datafiles::ReadLoopIndexText(Path("two_LOOP.txt"), table));
    EXPECT_EQ(table, (datafiles::TLoopTable{0, 2, 3}));
    EXPECT_FALSE(fs::exists(Path("two_2.kxr")));
}

TEST_F(ForeignImportTest, LoopIndexTextLines) {
    std::string loopText;
    ASSERT_TRUE(MakeLoopFileName(Path("a.kxr"), loopText));
    EXPECT_EQ(loopText, Path("a_LOOP.txt"));
    EXPECT_FALSE(AppendLoopIndex(loopText, 3));
    ASSERT_TRUE(CreateLoopIndexText(loopText));
    ASSERT_TRUE(AppendLoopIndex(loopText, 3));
    ASSERT_TRUE(AppendLoopIndex(loopText, 7));
    std::ifstream in(loopText, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "XLQ EXPERIMENT LOOP INDEXES\r\n0\r\n3\r\n7\r\n");
}

TEST_F(ForeignImportTest, ExistingOutputsAskAndOlderFilesAreNeverAppendedTo) {
    Write("run.txt", "Loop no: 1\r\nTime\tEwe(V)\r\n1\t0.1\r\n");
    const std::string older = Write("run.kxr", "an older file");
    Boxes.Answer({platform::IDNO});
    EXPECT_FALSE(Import("run.txt", kFmtGamry));
    EXPECT_EQ(Messages, (std::vector<std::string>{"aborted"}));
    EXPECT_EQ(fs::file_size(older), 13u);
    Boxes.Clear();
    Boxes.Answer({platform::IDYES});
    EXPECT_TRUE(Import("run.txt", kFmtGamry));
    EXPECT_EQ(Read("run.kxr").Points, 1);
    Boxes.Clear();
    // A given output name is replaced without a question.
    EXPECT_TRUE(Import("run.txt", kFmtGamry, Path("given.tmp")));
    EXPECT_TRUE(Import("run.txt", kFmtGamry, Path("given.tmp")));
    EXPECT_TRUE(Boxes.Texts().empty());
}

// A text whose output would be the text itself (a text named "x.kxr", or a given output that is a link
// to it) is refused, whatever the user answers, and keeps its bytes.
TEST_F(ForeignImportTest, ATextIsNeverReplacedByItsOwnOutput) {
    const std::string text = "Time\tEwe(V)\r\n1\t0.1\r\n2\t0.2\r\n";
    struct TCase {
        const char* Input;
        const char* Output; // "" for the derived name
        const char* Link;   // a hard link to the input made at the output's name
    };
    const TCase cases[] = {
        {"run.kxr", "", ""}, {"given.txt", "given.kxr", "given.kxr"}, {"sub.txt", "./sub.txt", ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input);
        Write(c.Input, text);
        if (*c.Link) fs::create_hard_link(Path(c.Input), Path(c.Link));
        Boxes.Answer({platform::IDYES, platform::IDYES});
        EXPECT_FALSE(Import(c.Input, kFmtGamry, *c.Output ? Path(c.Output) : std::string()));
        std::ifstream in(Path(c.Input), std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == text) << "the text changed";
        ASSERT_FALSE(Boxes.Texts().empty());
        EXPECT_NE(Boxes.Texts().back().find("it is the text file imported"), std::string::npos)
            << Boxes.Texts().back();
        Boxes.Clear();
        Messages.clear();
    }
}

TEST_F(ForeignImportTest, ManyPointsGoThroughTheCacheWhole) {
    std::string text = "Time\tEwe(V)\tI(A)\tEce(V)\tFreq\r\n";
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i) + "\t0.5\t0.001\t-0.2\t" + std::to_string(i + 1) + "\r\n";
    Write("big.txt", text);
    ASSERT_TRUE(Import("big.txt", kFmtGamry));
    TReadBack r = Read("big.kxr");
    EXPECT_EQ(r.Points, 20000);
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(Path("big.kxr"), header, rec));
    double last = 0;
    ASSERT_TRUE(datafiles::GetPointValue(19999, 5, header, rec, last));
    EXPECT_EQ(last, 20000);
}

TEST_F(ForeignImportTest, DataFileOpeningImportsThroughTheConverter) {
    Write("open.dta", "Time\tEwe(V)\r\n1\t0.25\r\n");
    EXPECT_TRUE(TextDataConverter().ImportForeignText(Path("open.dta"), Path("t.tmp"), kFmtGamry));
    EXPECT_EQ(Read("t.tmp").Points, 1);
    EXPECT_FALSE(TextDataConverter().ImportForeignText(Path("open.dta"), Path("u.tmp"), 24));
    EXPECT_FALSE(TextDataConverter().ConvertTextToModular(Path("v.tmp"), Path("open.dta")));
}

// Every format of the import window (its layout: separator, titles or the columns by hand) given a text of
// twelve rows whose fourth holds, in its second column, a value that is no number (NaN, inf, an empty field,
// a lone "-") or a number beyond the variable's stored type: either every row is imported, each value as the
// text holds it, or the points stop before that row, every row before it as the clean text gives it, and
// the user is told the line's number and text. The titled texts end in a column the import reads over, so
// that a value moved into the next column would still make a point.
TEST_F(ForeignImportTest, AValueThatIsNoNumberNeverDropsRowsInSilence) {
    constexpr int kRows = 12, kBadRow = 3;
    const std::vector<std::string> bads = {"NaN", "inf", "", "-", "1e39", "1e400", "-1e39"};
    int formats = 0;
    for (const TFormatEntry& format : ForeignFormatList) {
        TImportLayoutDefaults layout;
        ASSERT_TRUE(GetImportLayout(format.Code, layout)) << format.Name;
        ++formats;
        const std::string sep(1, layout.Separator);
        const int columns = layout.AutoDetect ? 4 : layout.Columns;
        const std::string title =
            layout.AutoDetect ? "time/s" + sep + "Ewe/V" + sep + "I/mA" + sep + "Pt" : "";
        auto row = [&](int r, const std::string& second) {
            std::string text = std::to_string(r + 1) + ".5";
            for (int c = 1; c < columns; ++c)
                text += sep + (c == 1 ? second : std::to_string(c) + "." + std::to_string(r + 1));
            return text;
        };
        auto text = [&](const std::string* bad) {
            std::string t = title.empty() ? "" : title + "\r\n";
            for (int r = 0; r < kRows; ++r)
                t += row(r, r == kBadRow && bad ? *bad : "0." + std::to_string(r + 1)) + "\r\n";
            return t;
        };
        const std::string name = std::string("f") + std::to_string(format.Code);
        Write(name + ".txt", text(nullptr));
        ASSERT_TRUE(Import(name + ".txt", format.Code)) << format.Name;
        const TReadBack clean = Read(name + ".kxr", kRows);
        ASSERT_EQ(clean.Points, kRows) << format.Name;
        ASSERT_TRUE(Boxes.Texts().empty()) << format.Name << ": " << ::testing::PrintToString(Boxes.Texts());
        const int badLine = kBadRow + 1 + (title.empty() ? 0 : 1);
        for (const std::string& bad : bads) {
            SCOPED_TRACE(std::string(format.Name) + ", \"" + bad + "\"");
            Boxes.Clear();
            Messages.clear();
            Write(name + ".txt", text(&bad));
            fs::remove(Path(name + ".kxr"));
            const bool ok = Import(name + ".txt", format.Code);
            const TReadBack got = fs::exists(Path(name + ".kxr")) ? Read(name + ".kxr", kRows) : TReadBack{};
            for (int r = 0; r < got.Points && r < kRows; ++r)
                for (size_t k = 0; k < got.Rows[static_cast<size_t>(r)].size(); ++k)
                    EXPECT_TRUE(std::isfinite(got.Rows[static_cast<size_t>(r)][k]))
                        << "row " << r << " value " << k;
            for (int r = 0; r < std::min(got.Points, kBadRow); ++r)
                ExpectRow(got.Rows[static_cast<size_t>(r)], clean.Rows[static_cast<size_t>(r)]);
            if (got.Points == kRows) {
                // Every row as the clean text gives it, the bad one differing in its one value only, which
                // must then be the number its text holds (in the unit the clean row's value shows).
                for (int r = kBadRow + 1; r < kRows; ++r)
                    ExpectRow(got.Rows[static_cast<size_t>(r)], clean.Rows[static_cast<size_t>(r)]);
                const std::vector<double>&cleanRow = clean.Rows[kBadRow], &badRow = got.Rows[kBadRow];
                int differing = 0;
                for (size_t k = 0; k < badRow.size(); ++k) {
                    if (badRow[k] == cleanRow[k]) continue;
                    ++differing;
                    char* stop = nullptr;
                    const double number = std::strtod(bad.c_str(), &stop);
                    EXPECT_TRUE(!bad.empty() && *stop == '\0' && std::isfinite(number))
                        << "\"" << bad << "\" was imported as " << badRow[k];
                    EXPECT_NEAR(badRow[k] / cleanRow[k], number / 0.4, 1e-5 * std::fabs(number / 0.4))
                        << "value " << k;
                }
                EXPECT_EQ(differing, 1) << "the row holding \"" << bad << "\" was imported as "
                                        << ::testing::PrintToString(badRow);
                continue;
            }
            // The rows stop before the bad one, and the user learns where.
            EXPECT_EQ(got.Points, kBadRow) << "imported " << ok;
            std::string shown = row(kBadRow, bad);
            std::replace(shown.begin(), shown.end(), '\t', ' ');
            const std::string told = "The points end at line " + std::to_string(badLine) + " of " +
                                     Path(name + ".txt") + " : \"" + shown + "\" is not a point"; // and why
            const std::vector<std::string> boxes = Boxes.Texts();
            EXPECT_TRUE(boxes.size() == 1 && boxes[0].find(told) != std::string::npos)
                << "the rows from line " << badLine
                << " on were dropped without a word; boxes: " << ::testing::PrintToString(boxes);
            EXPECT_TRUE(Messages.size() == 2 && Messages[0].find(told) != std::string::npos)
                << ::testing::PrintToString(Messages);
        }
        Boxes.Clear();
        Messages.clear();
    }
    EXPECT_EQ(formats, static_cast<int>(ForeignFormatList.size()));
}

} // namespace

namespace {

// The lines a run told the user it did not import, from its messages: each note's first text names its
// first line ("line 7 of"), its second where the import goes on ("goes on at line 12"), or nothing when it
// does not (the lines to the text's end).
std::vector<std::pair<int, int>> ToldLineRanges(const std::vector<std::string>& messages) {
    std::vector<std::pair<int, int>> ranges;
    const auto numberAfter = [](const std::string& text, const std::string& before) {
        const size_t at = text.find(before);
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + before.size());
    };
    for (size_t m = 0; m + 1 < messages.size(); ++m) {
        const int first =
            std::max(numberAfter(messages[m], "end at line "), numberAfter(messages[m], "Line "));
        if (first == 0) continue;
        const int resume = numberAfter(messages[m + 1], "goes on at line ");
        ranges.emplace_back(first, resume > 0 ? resume - 1 : std::numeric_limits<int>::max());
        ++m;
    }
    return ranges;
}

} // namespace

// Every block layout of the import (each format of the window: a title line or the first row of numbers
// begins a block; protocol lines give each block its own output, loop lines append it to the one before)
// given, in its first or its last block, before its first, second or last row a remark, or in that row a
// value that is no number: every row of the text is either imported as the text without the fault gives
// it, in its order, or lies among the lines the user is told were not imported (from the line named to the
// line where the import goes on, or to the text's end), and a box at the end tells the same.
TEST_F(ForeignImportTest, RowsAroundALineThatIsNoPointAreImportedOrTold) {
    constexpr int kBlocks = 3, kRows = 4;
    struct TSeparator {
        const char* Name;
        std::string (*Line)(int block);
    };
    const TSeparator separators[] = {
        {"protocol lines", [](int b) { return "Channel no: " + std::to_string(b + 1); }},
        {"loop lines", [](int b) { return "Loop no: " + std::to_string(b); }}};
    enum class EFault { None, Remark, NoNumber };
    int cases = 0;
    for (const TFormatEntry& format : ForeignFormatList) {
        TImportLayoutDefaults layout;
        ASSERT_TRUE(GetImportLayout(format.Code, layout)) << format.Name;
        const std::string sep(1, layout.Separator);
        const int columns = layout.AutoDetect ? 3 : layout.Columns;
        const std::string title = layout.AutoDetect ? "time/s" + sep + "Ewe/V" + sep + "I/mA" : "";
        for (const TSeparator& separator : separators) {
            // The text of three blocks of four rows, the fault at (block, row); the line of each row.
            std::vector<int> rowLines;
            auto text = [&](int faultBlock, int faultRow, EFault fault) {
                std::string t;
                int line = 0;
                rowLines.clear();
                auto add = [&](const std::string& l) {
                    t += l + "\r\n";
                    ++line;
                };
                for (int b = 0; b < kBlocks; ++b) {
                    add(separator.Line(b));
                    if (!title.empty()) add(title);
                    for (int r = 0; r < kRows; ++r) {
                        const bool here = b == faultBlock && r == faultRow;
                        if (here && fault == EFault::Remark) add("# paused");
                        const int n = b * kRows + r + 1;
                        std::string row = std::to_string(n) + ".5";
                        for (int c = 1; c < columns; ++c)
                            row += sep + (here && fault == EFault::NoNumber && c == 1
                                              ? std::string("NaN")
                                              : std::to_string(c) + "." + std::to_string(n));
                        add(row);
                        rowLines.push_back(line);
                    }
                }
                return t;
            };
            // Every point of the outputs, in the order they were first written.
            auto points = [&] {
                std::vector<std::vector<double>> all;
                std::vector<std::string> seen;
                for (const std::string& name : Written) {
                    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
                    seen.push_back(name);
                    const TReadBack r = Read(name, 1000);
                    all.insert(all.end(), r.Rows.begin(), r.Rows.end());
                }
                return all;
            };
            const std::string name = "b" + std::to_string(format.Code) + ".txt";
            auto run = [&](int block, int row, EFault fault) {
                for (const auto& entry : fs::directory_iterator(Folder.Root()))
                    if (entry.path().extension() == ".kxr") fs::remove(entry.path());
                Boxes.Clear();
                Messages.clear();
                Written.clear();
                Write(name, text(block, row, fault));
                Import(name, format.Code);
                return points();
            };
            const std::vector<std::vector<double>> clean = run(-1, -1, EFault::None);
            ASSERT_EQ(clean.size(), static_cast<size_t>(kBlocks * kRows))
                << format.Name << ", " << separator.Name;
            ASSERT_TRUE(Boxes.Texts().empty())
                << format.Name << ": " << ::testing::PrintToString(Boxes.Texts());
            for (const int block : {0, kBlocks - 1})
                for (const int row : {0, 1, kRows - 1})
                    for (const EFault fault : {EFault::Remark, EFault::NoNumber}) {
                        SCOPED_TRACE(std::string(format.Name) + ", " + separator.Name + ", block " +
                                     std::to_string(block) + ", row " + std::to_string(row) +
                                     (fault == EFault::Remark ? ", a remark before it" : ", NaN in it"));
                        ++cases;
                        const std::vector<std::vector<double>> got = run(block, row, fault);
                        const auto told = ToldLineRanges(Messages);
                        std::vector<std::vector<double>> expected;
                        for (size_t r = 0; r < clean.size(); ++r) {
                            const int line = rowLines[r];
                            const bool inTold = std::any_of(told.begin(), told.end(), [&](const auto& range) {
                                return line >= range.first && line <= range.second;
                            });
                            if (!inTold) expected.push_back(clean[r]);
                        }
                        EXPECT_EQ(got.size(), expected.size())
                            << "rows left out without a word; told: " << ::testing::PrintToString(Messages);
                        if (got.size() != expected.size()) continue;
                        for (size_t r = 0; r < got.size(); ++r)
                            ExpectRow(got[r], expected[r]);
                        // The box at the end says what the list says.
                        std::string box;
                        for (size_t m = 0; m < Messages.size(); ++m)
                            box += (m == 0 ? "" : "\r\n") + Messages[m];
                        if (Messages.empty())
                            EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
                        else
                            EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{box});
                    }
        }
    }
    EXPECT_EQ(cases, static_cast<int>(ForeignFormatList.size()) * 2 * 2 * 3 * 2);
}

// Every column type of the window (taken from its own list, each with the variable, storage and factor the
// layout gives it) holding, in its third row, a number beyond what its variable stores once the type's
// factor has brought it into the variable's unit; and the impedance a row derives beyond its 32-bit field
// (a modulus of Z from a current of almost nothing, from a real and an imaginary part near the largest
// single): the number is imported as the text gives it, or the points end before that row and the user is
// told the line, its text and which value lies beyond; never an infinity taken for a measure.
TEST_F(ForeignImportTest, ANumberBeyondItsVariableIsNeverStoredAsAnother) {
    struct TCase {
        std::string Name, Titles; // the titles, or empty for the columns by hand
        std::vector<uint8_t> Types;
        std::string Beyond; // the third row
        std::string Fine;   // the other rows
    };
    std::vector<TCase> cases;
    // The fixed types and a custom variable of the user's.
    const std::vector<std::string> customBefore = foundation::CustomUnitList();
    foundation::CustomUnitList() = {"Flow/ml"};
    for (int t = 0; t < kFirstCustomColumnType + 1; ++t) {
        if (t == kColumnSkip) continue;
        TImportLayout layout;
        const uint8_t types[] = {static_cast<uint8_t>(t == 0 ? 1 : 0), static_cast<uint8_t>(t), kColumnSkip};
        BuildColumnVars(3, types, layout);
        const int k = layout.ColumnMap[2];
        ASSERT_GE(k, 1) << ImportColumnNames[static_cast<size_t>(t)];
        const double largest = layout.Types[static_cast<size_t>(k)] == datafiles::kVarSingle
                                   ? std::numeric_limits<float>::max()
                                   : std::numeric_limits<double>::max();
        const double factor = std::fabs(layout.Factors[static_cast<size_t>(k)]);
        char beyond[64];
        for (const double sign : {1.0, -1.0}) {
            // Twice the largest in the variable's unit; a text past every double where that is one.
            const double v = largest / factor * 2;
            if (std::isfinite(v))
                std::snprintf(beyond, sizeof beyond, "%.17g", sign * v);
            else
                std::snprintf(beyond, sizeof beyond, "%s1.8e308", sign < 0 ? "-" : "");
            cases.push_back({(t < kImportColumnTypes ? std::string(ImportColumnNames[static_cast<size_t>(t)])
                                                     : foundation::CustomUnitList()[0]) +
                                 " " + beyond,
                             "",
                             {types[0], types[1], types[2]},
                             "3.5\t" + std::string(beyond) + "\t1",
                             "3.5\t2\t1"});
        }
    }
    const std::string spectrum = "freq/Hz\t|Ewe|/V\t|I|/A\tPhase(Z)/deg", polar = "1000\t1\t0.001\t-45";
    cases.push_back({"|Z| from |Ewe| over |I|", spectrum, {}, "1000\t1\t1e-39\t-45", polar});
    cases.push_back({"Cs-2 from -Im", spectrum, {}, "1e30\t1\t1e-30\t-45", polar});
    cases.push_back({"|Z| from Re and -Im", "Re(Z)/Ohm\t-Im(Z)/Ohm", {}, "3e38\t3e38", "3\t4"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        foundation::TUserSettings& s = foundation::UserSettings();
        s = foundation::TUserSettings{};
        s.AutoDetectVariables = c.Types.empty();
        s.NumberOfColumns = static_cast<uint8_t>(c.Types.size());
        std::copy(c.Types.begin(), c.Types.end(), s.ColumnVariables.begin());
        std::string text = c.Titles.empty() ? "" : c.Titles + "\r\n";
        for (int r = 0; r < 4; ++r)
            text += (r == 2 ? c.Beyond : c.Fine) + "\r\n";
        Write("beyond.txt", text);
        fs::remove(Path("beyond.kxr"));
        Boxes.Clear();
        Messages.clear();
        EXPECT_TRUE(ImportForeignText(Path("beyond.txt"), std::string(), 0, false));
        const TReadBack r = Read("beyond.kxr", 4);
        for (const auto& row : r.Rows)
            for (const double v : row)
                EXPECT_TRUE(std::isfinite(v)) << "an infinity was stored: " << ::testing::PrintToString(row);
        if (r.Points == 4) continue; // read as the text holds it (checked finite above)
        EXPECT_EQ(r.Points, 2);
        std::string shown = c.Beyond;
        std::replace(shown.begin(), shown.end(), '\t', ' ');
        const int line = c.Titles.empty() ? 3 : 4;
        const std::string told = "The points end at line " + std::to_string(line) + " of " +
                                 Path("beyond.txt") + " : \"" + shown + "\" is not a point";
        EXPECT_TRUE(!Messages.empty() && Messages[0].rfind(told, 0) == 0)
            << ::testing::PrintToString(Messages);
        // Why, where the text is a number: the value beyond and its variable.
        if (!Messages.empty() && c.Beyond.find("1.8e308") == std::string::npos) {
            EXPECT_NE(Messages[0].find(" lies beyond what the file stores."), std::string::npos)
                << Messages[0];
            if (c.Name.rfind("Flow/ml", 0) == 0) {
                EXPECT_NE(Messages[0].find("(Flow/ml)"), std::string::npos) << Messages[0];
            }
        }
        EXPECT_EQ(Boxes.Texts().size(), 1u);
    }
    foundation::CustomUnitList() = customBefore;
}
