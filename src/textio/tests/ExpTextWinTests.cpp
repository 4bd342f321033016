// The text export window offscreen, driven by its controls' names with scripted choosers and boxes;
// the DigiElch export and the merged text of several files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "catalogue/TechniqueTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>

#include "FaultProcess.h"
#include "MainWindowDriver.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/tests/RawFileMaker.h"
#include "datafiles/tests/TestTables.h"
#include "foundation/LuFormat.h"
#include "platform/Folders.h"
#include "textio/SpecialExports.h"
#include "textio/TextDataExport.h"
#include "textio/ui/ExpTextWin.h"

using namespace lu;
using namespace lu::textio;
namespace dt = lu::datafiles::test;
namespace cat = lu::catalogue;

namespace {

constexpr int kWinCvCode = 6;
constexpr int kWinEisCode = 29;

// Each test gets its own folder, tables and scripted message boxes. Cv and Eis write small data
// files with predictable values there, which the tests add to a window or pass straight to an
// export function, then compare the files written and the boxes shown.
class ExpTextWinTest : public ::testing::Test {
protected:
    // Tables of the test's own, with the rows it defines.
    std::unique_ptr<lu::catalogue::TTechniqueTables> Tables = lu::catalogue::BuildTechniqueTables(false);
    // Declared after Tables because members are initialised in declaration order and this one
    // dereferences that pointer.
    lu::catalogue::TTechniqueTables& T = *Tables;
    // The decimal separator is shared by the whole program, so it is set before each test: the
    // expected texts are written with a point. Both technique codes used by Cv and Eis get their
    // rows here.
    void SetUp() override {
        foundation::SetDecimalSeparator('.');
        for (int code : {kWinCvCode, kWinEisCode})
            dt::DefineSingles(T, code, 1);
    }
    // The DigiElch test switches the separator to a comma and does not switch it back itself;
    // without this the comma would reach whatever runs next in the process.
    void TearDown() override { foundation::SetDecimalSeparator('.'); }
    // The name is appended directly, so the folder's root has to end with a path separator.
    std::string Path(const std::string& name) { return Folder.Root() + name; }
    // A CV of n points (time, Ewe, <I>, cycle number) with `loops` loops of one point each when asked.
    std::string Cv(const std::string& name, int n, int loops = 0, double current = 2.5) {
        // The cycle number is an integer division, two points to a cycle: five points give cycles
        // 0, 0, 1, 1, 2. Ewe rises by 0.1 per point and the current stays constant, so expected
        // rows can be worked out by hand.
        std::vector<std::vector<double>> points;
        for (int i = 0; i < n; ++i)
            points.push_back({1.0 * i, 0.1 * i, current, static_cast<double>(i / 2)});
        dt::TRawFile f;
        // EXPECT is used because the ASSERT macros need a function returning void; a failure here
        // is recorded and the test goes on with the name.
        EXPECT_TRUE(dt::MakeRawFile(Path(name), kWinCvCode, {4, 6, 11, 24}, points, f));
        if (loops > 0) {
            // The table has one entry more than there are loops: 4 loops give 0, 1, 2, 3, 4. The
            // tests that ask for loops pass the same number as points, so the last entry equals
            // the point count.
            datafiles::TLoopTable table;
            for (int k = 0; k <= loops; ++k)
                table.push_back(static_cast<uint32_t>(k));
            EXPECT_TRUE(datafiles::AppendLoopModule(f.Name, table, false));
        }
        return f.Name;
    }
    // An impedance file of n points, frequencies from `f0` by `step`.
    std::string Eis(const std::string& name, int n, double f0, double step) {
        // The sign of the step decides whether the frequencies rise or fall: from 100 by -10,
        // three points give 100, 90, 80. The merge tests depend on that direction.
        std::vector<std::vector<double>> points;
        for (int i = 0; i < n; ++i)
            points.push_back({f0 + step * i, 10.0 + i, 1.0, 3.0});
        dt::TRawFile f;
        EXPECT_TRUE(dt::MakeRawFile(Path(name), kWinEisCode, {32, 37, 38, 1}, points, f));
        return f.Name;
    }
    // Works on the file currently shown in the list. The choice is looked up by its displayed
    // text; if the item were renamed, findText would return -1 and the combo box would be left
    // with nothing selected.
    void ChooseLoops(TExpTextWin& w, const char* text) {
        w.cbHLightSel->setCurrentIndex(w.cbHLightSel->findText("loop"));
        w.tHLightSel->setText(text);
    }
    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
};

// One file exists but is no data file, the other has a data file's extension but does not exist.
// Neither may enter the list or enable the export, and both controls come alive with the first
// real file.
TEST_F(ExpTextWinTest, AddFileTakesOnlyExistingDataFiles) {
    TExpTextWin w;
    Folder.WriteFile("a.txt", "text");
    w.AddFile(Path("a.txt"));
    w.AddFile(Path("missing.kxr"));
    EXPECT_EQ(w.ListBox1->count(), 0);
    EXPECT_FALSE(w.bExport->isEnabled());
    const std::string cv = Cv("b.kxp", 3);
    w.AddFile(cv);
    EXPECT_EQ(w.ListBox1->count(), 1);
    EXPECT_TRUE(w.bExport->isEnabled());
    EXPECT_TRUE(w.bRemove->isEnabled());
}

// The index in a file name is padded to the width the loops need: with 8 loops index 5 gives _5,
// with 12 loops it gives _05. The selection "0-2;5" mixes a range with a single index and stands
// for 0, 1, 2 and 5.
TEST_F(ExpTextWinTest, LoopSelectionsWriteOneFilePerIndex) {
    struct {
        int Loops;
        std::vector<std::string> Suffixes;
    } cases[] = {{8, {"_0", "_1", "_2", "_5"}}, {12, {"_00", "_01", "_02", "_05"}}};
    for (const auto& c : cases) {
        const std::string name = "loops" + std::to_string(c.Loops);
        const std::string file = Cv(name + ".kxr", c.Loops, c.Loops);
        // A new window for each case keeps the earlier case's file out of this export.
        TExpTextWin w;
        w.AddFile(file);
        ASSERT_TRUE(w.gbCyclesLoopsSel->isEnabled());
        ChooseLoops(w, "0-2;5");
        w.bExport->click();
        for (const auto& s : c.Suffixes)
            EXPECT_TRUE(platform::FileExists(Path(name + s + ".kxt"))) << name + s;
        EXPECT_FALSE(platform::FileExists(Path(name + "_3.kxt")));
        // The name without a suffix belongs to a whole-file export, so it must not appear when
        // loops were selected.
        EXPECT_FALSE(platform::FileExists(Path(name + ".kxt")));
        EXPECT_EQ(w.ProgressBar1->value(), 100);
    }
}

// Moving through the list with the arrow keys shows each file's own choice and indexes, and what is
// typed goes to the file shown.
TEST_F(ExpTextWinTest, EachFileShowsItsOwnSelectionWhenTheListMoves) {
    const std::string a = Cv("ka.kxr", 4, 4), b = Cv("kb.kxr", 4, 4);
    TExpTextWin w;
    w.AddFile(a);
    w.AddFile(b);
    w.cbHLightSel->setCurrentIndex(w.cbHLightSel->findText("loop")); // b: loops, no index yet
    // Adding a file makes it the current row, so Up goes from the second file to the first. The
    // row is asserted because the checks that follow mean nothing on another row.
    QTest::keyClick(w.ListBox1, Qt::Key_Up);
    ASSERT_EQ(w.ListBox1->currentRow(), 0);
    EXPECT_EQ(w.cbHLightSel->currentText().toStdString(), "all");
    ChooseLoops(w, "0-1");
    QTest::keyClick(w.ListBox1, Qt::Key_Down);
    ASSERT_EQ(w.ListBox1->currentRow(), 1);
    EXPECT_EQ(w.cbHLightSel->currentText().toStdString(), "loop");
    EXPECT_EQ(w.tHLightSel->text().toStdString(), "");
    QTest::keyClick(w.ListBox1, Qt::Key_Up);
    EXPECT_EQ(w.tHLightSel->text().toStdString(), "0-1");
    EXPECT_EQ(w.FileRecords()[0].Text, "0-1");
    EXPECT_EQ(w.FileRecords()[1].Text, "");
    w.bExport->click();
    EXPECT_TRUE(platform::FileExists(Path("ka_0.kxt")));
    EXPECT_TRUE(platform::FileExists(Path("ka_1.kxt")));
    EXPECT_FALSE(platform::FileExists(Path("ka_2.kxt")));
    // The second file has "loop" chosen but no index typed: it is exported whole under its plain
    // name, and no box asks about it.
    EXPECT_TRUE(platform::FileExists(Path("kb.kxt")));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

TEST_F(ExpTextWinTest, SelectionFaultsAsk) {
    const std::string a = Cv("fa.kxr", 8, 8), b = Cv("fb.kxr", 8, 8);
    TExpTextWin w;
    w.AddFile(a);
    w.AddFile(b);
    // 31 items are too many: Cancel stops everything.
    std::string items;
    // The indexes repeat 0 to 7, all of which exist in a file of 8 loops, so the number of items
    // is the only thing wrong with this selection.
    for (int k = 0; k < 31; ++k)
        items += (k ? ";" : "") + std::to_string(k % 8);
    // With this box ticked, the selection typed while the second file is shown also goes to the
    // first, which is what the check of record 0 confirms.
    w.cSameUnits->click();
    ChooseLoops(w, items.c_str());
    EXPECT_EQ(w.FileRecords()[0].Text, items);
    Boxes.Answer({platform::IDCANCEL});
    w.bExport->click();
    // A single box shows that Cancel ended the export at the first file, although the second has
    // the same faulty selection.
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    // A result of 0 from rfind with position 0 means the text starts with this sentence; whatever
    // follows it in the message is not compared.
    EXPECT_EQ(Boxes.Texts()[0].rfind("The selection of the loops to export is too long for the file", 0), 0u);
    EXPECT_TRUE(w.cSameUnits->isChecked());
    EXPECT_FALSE(platform::FileExists(Path("fa.kxt")));
    // OK exports every loop (the whole file) and unticks the same selection.
    Boxes.Clear();
    // Two answers are queued because both files hold the index 9, which is past their last loop,
    // 7, and each file asks its own question.
    Boxes.Answer({platform::IDOK, platform::IDOK});
    w.tHLightSel->setText("9");
    w.bExport->click();
    EXPECT_FALSE(w.cSameUnits->isChecked());
    EXPECT_TRUE(platform::FileExists(Path("fa.kxt")));
    EXPECT_TRUE(platform::FileExists(Path("fb.kxt")));
}

TEST_F(ExpTextWinTest, RemoveUndoAndAnEmptyList) {
    const std::string a = Cv("ra.kxr", 3);
    TExpTextWin w;
    w.AddFile(a);
    w.bRemove->click();
    EXPECT_EQ(w.ListBox1->count(), 0);
    // Export stays enabled once the list has been emptied, unlike in a new window, so the click
    // handler has to cope with having no files. Separate export does so silently, while the merged
    // export reports it.
    EXPECT_TRUE(w.bExport->isEnabled());
    EXPECT_TRUE(w.bUndo->isEnabled());
    w.bExport->click(); // the separate export has nothing to do
    EXPECT_TRUE(Boxes.Texts().empty());
    w.cAllinOne->click();
    Boxes.Answer({platform::IDOK});
    w.bExport->click();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"No file selected !"});
    w.bUndo->click();
    EXPECT_EQ(w.ListBox1->count(), 1);
    // Adding empties the undo stack.
    w.bRemove->click();
    w.AddFile(a);
    EXPECT_FALSE(w.bUndo->isEnabled());
    Boxes.Clear();
    Boxes.Answer({platform::IDOK});
    // The handler is called directly because the button is disabled by now, and click() does
    // nothing on a disabled button.
    w.bUndoClick();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"No file previously suppressed !"});
}

TEST_F(ExpTextWinTest, MergedExportRefusals) {
    TExpTextWin w;
    w.cAllinOne->click();
    const std::string one = Eis("m0.kxr", 3, 100, -10);
    // The same file is added 17 times, so repeated names count as separate entries. That is one
    // above the limit, and removing one entry below leaves exactly the 16 still accepted.
    for (int i = 0; i < 17; ++i)
        w.AddFile(one);
    Boxes.Answer({platform::IDOK});
    w.bExport->click();
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot export more than 16 files into a single *.txt one !"});
    w.bRemove->click();
    Boxes.Clear();
    {
        // The scripted answer to the save dialog lives only for this block, so it covers this one
        // click.
        test::TOneSaveAnswer save(Path("sixteen.txt"));
        w.bExport->click();
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(platform::FileExists(Path("sixteen.txt")));
    // Sixteen files side by side make lines far longer than a short string: none is cut.
    const std::string merged = Folder.ReadFile("sixteen.txt");
    // The search starts at "Original files" because an earlier blank line follows the heading. The
    // blank line found here closes the file list, and adding 4 steps over its two line ends to the
    // column titles.
    const size_t titles = merged.find("\r\n\r\n", merged.find("Original files")) + 4;
    std::vector<std::string> lines;
    // A line is counted only when its line end is found, so the last row must be terminated too
    // for the count below to hold.
    for (size_t at = titles, end = 0; (end = merged.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(merged.substr(at, end - at));
    // One title line and three data rows: all sixteen entries have the same three frequencies, so
    // their points share rows.
    ASSERT_EQ(lines.size(), 1u + 3u);
    EXPECT_GT(lines[0].size(), 255u);
    // An equal number of tabs in every line shows that no row lost a column, which a length check
    // alone would not reveal.
    for (const std::string& line : lines)
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'),
                  std::count(lines[0].begin(), lines[0].end(), '\t'))
            << line;

    const std::string up = Eis("up.kxr", 3, 100, 10), down = Eis("down.kxr", 3, 100, -10),
                      single = Eis("one.kxr", 1, 1, 1);
    // Two refusals share one message: frequencies that run in opposite directions (100, 110, 120
    // against 100, 90, 80), and a file with a single point.
    for (const auto& files : {std::vector<std::string>{up, down}, std::vector<std::string>{single}}) {
        Boxes.Clear();
        Boxes.Answer({platform::IDOK});
        EXPECT_FALSE(ExportMergedText(files, Path("bad.txt"), kAutoDigits, "Text File Exportation"));
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Exportation error, operation aborted !"});
    }
}

TEST_F(ExpTextWinTest, MergedTextOfFilesOfDifferentLengths) {
    // Times 0..4 by 1 s, and 0, 1, 2, 3.5 ... 6.5 s.
    const std::string a = Cv("five.kxr", 5);
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 7; ++i)
        points.push_back({i < 3 ? 1.0 * i : i + 0.5, 1.0, 2.0, 0});
    dt::TRawFile b;
    ASSERT_TRUE(dt::MakeRawFile(Path("seven.kxr"), kWinCvCode, {4, 6, 11, 24}, points, b));
    const std::string question =
        "Warning: the selected files did not have the same number of points !\r\nThis will "
        "produce blank columns into the text file. Do you still want to continue ?";
    // The lengths differ, 5 points against 7, so the merge asks first; Cancel makes it return
    // false.
    Boxes.Answer({platform::IDCANCEL});
    EXPECT_FALSE(ExportMergedText({a, b.Name}, Path("m.txt"), 1, "Text File Exportation"));
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, question);
    EXPECT_EQ(Boxes.Shown()[0].Flags, platform::MB_OKCANCEL | platform::MB_ICONQUESTION | 0x100u);
    Boxes.Clear();
    Boxes.Answer({platform::IDOK});
    ASSERT_TRUE(ExportMergedText({a, b.Name}, Path("m.txt"), 1, "Text File Exportation"));
    // The time column is written once, and each file adds its other three columns with its number
    // after the title. Times 0, 1 and 2 occur in both files and share rows, so 5 + 7 points give 9
    // rows. Where a file has no point at a time its cells stay empty but keep their tabs, so the
    // later columns remain aligned. The digits argument 1 gives every value one decimal, cycle
    // numbers included.
    const std::string expected =
        "Ondrix Text exportation file\r\n\r\nOriginal files : \r\n\t1 : " + a + "\r\n\t2 : " + b.Name +
        "\r\n\r\ntime/s\tEwe/V1\t<I>/mA1\tcycle number1\tEwe/V2\t<I>/mA2\tcycle number2\r\n"
        "0.0\t0.0\t2.5\t0.0\t1.0\t2.0\t0.0\r\n"
        "1.0\t0.1\t2.5\t0.0\t1.0\t2.0\t0.0\r\n"
        "2.0\t0.2\t2.5\t1.0\t1.0\t2.0\t0.0\r\n"
        "3.0\t0.3\t2.5\t1.0\t\t\t\r\n"
        "3.5\t\t\t\t1.0\t2.0\t0.0\r\n"
        "4.0\t0.4\t2.5\t2.0\t\t\t\r\n"
        "4.5\t\t\t\t1.0\t2.0\t0.0\r\n"
        "5.5\t\t\t\t1.0\t2.0\t0.0\r\n"
        "6.5\t\t\t\t1.0\t2.0\t0.0\r\n";
    EXPECT_EQ(Folder.ReadFile("m.txt"), expected);
}

// Files recorded every millisecond merged with automatic digits: each row keeps its own time.
TEST_F(ExpTextWinTest, MergedMillisecondTimesKeepTheirRows) {
    std::vector<std::string> files;
    for (const char* name : {"ms1.kxr", "ms2.kxr"}) {
        std::vector<std::vector<double>> points;
        // The times are 1.000, 1.001, 1.002 and 1.003 s in both files, so the merge must give four
        // rows rather than eight, and too few digits would make them all look alike.
        for (int i = 0; i < 4; ++i)
            points.push_back({(1000 + i) / 1000.0, 0.5, 2.0, 0});
        dt::TRawFile f;
        ASSERT_TRUE(dt::MakeRawFile(Path(name), kWinCvCode, {4, 6, 11, 24}, points, f));
        files.push_back(f.Name);
    }
    ASSERT_TRUE(ExportMergedText(files, Path("ms.txt"), kAutoDigits, "Text File Exportation"));
    const std::string text = Folder.ReadFile("ms.txt");
    // 15 is the length of the searched text, 13 characters of title and the two of the line end,
    // so the rows start right after the title line.
    const std::string rows = text.substr(text.find("cycle number2\r\n") + 15);
    EXPECT_EQ(rows, "1.00000\t0.5\t2\t0\t0.5\t2\t0\r\n1.00100\t0.5\t2\t0\t0.5\t2\t0\r\n"
                    "1.00200\t0.5\t2\t0\t0.5\t2\t0\r\n1.00300\t0.5\t2\t0\t0.5\t2\t0\r\n");
}

// Two files recorded every second, the second 2 ms after the first, merged with automatic digits: each
// row's time reads back nearer to its own point's time than to the next row's.
TEST_F(ExpTextWinTest, MergedRowsOfTwoFilesCloseTogetherShowTheirOwnTimes) {
    std::vector<std::string> files;
    std::vector<double> times;
    // The size of the list so far names the files close0 and close1; their times are 0, 1, 2, 3
    // and 0.002, 1.002, 2.002, 3.002.
    for (double offset : {0.0, 0.002}) {
        std::vector<std::vector<double>> points;
        for (int i = 0; i < 4; ++i) {
            points.push_back({i + offset, 0.5, 2.0, 0});
            times.push_back(i + offset);
        }
        dt::TRawFile f;
        ASSERT_TRUE(dt::MakeRawFile(Path("close" + std::to_string(files.size()) + ".kxr"), kWinCvCode,
                                    {4, 6, 11, 24}, points, f));
        files.push_back(f.Name);
    }
    // The times were collected file by file; sorting them gives the order of the merged rows: 0,
    // 0.002, 1, 1.002 and so on.
    std::sort(times.begin(), times.end());
    ASSERT_TRUE(ExportMergedText(files, Path("close.txt"), kAutoDigits, "Text File Exportation"));
    const std::string text = Folder.ReadFile("close.txt");
    std::istringstream rows(text.substr(text.find("cycle number2\r\n") + 15));
    std::string row;
    size_t k = 0;
    for (; std::getline(rows, row); ++k) {
        // Stops before times[k] is read past its end if the merge wrote more rows than there are
        // points.
        ASSERT_LT(k, times.size()) << text;
        const double shown = std::stod(row.substr(0, row.find('\t')));
        // The closest rows are 0.002 s apart, so an error below half of that keeps a shown time
        // nearer to its own point than to its neighbour.
        EXPECT_LT(std::fabs(shown - times[k]), 0.001) << "row " << k << ": " << row;
    }
    // Catches missing rows, which the loop alone would let pass: all eight points need a row of
    // their own.
    EXPECT_EQ(k, times.size()) << text;
}

TEST_F(ExpTextWinTest, DigiElchVoltammogram) {
    const std::string cv = Cv("de.kxr", 4);
    // With a comma as the program's separator, the export must still write decimal points, and the
    // separator must be a comma again afterwards.
    foundation::SetDecimalSeparator(',');
    ASSERT_TRUE(ExportDigiElchFile(Path("de.use"), cv, nullptr, 4));
    // The current changes both unit and sign: 2.5 mA is written as -0.0025 A. A null selection
    // takes all four points, and the digits argument 4 gives four decimals.
    EXPECT_EQ(Folder.ReadFile("de.use"),
              "source program: DigiElch for Windows\r\nprogram version: 3.0\r\nfile type: CV\r\n"
              "\r\nexperimental CV data:\r\nnumber of E(V), I(A) couples: 4\r\n"
              "0.0000 , -0.0025\r\n0.1000 , -0.0025\r\n0.2000 , -0.0025\r\n"
              "0.3000 , -0.0025\r\n");
    EXPECT_EQ(foundation::DecimalSeparator(), ',');
    // One cycle that does not exist: false, and the earlier file stays.
    datafiles::TLoopCycleSelection cycles;
    cycles.Kind = datafiles::TLoopCycleSelection::Cycles;
    // Four points make only cycles 0 and 1, so cycle 7 selects nothing.
    cycles.Ranges[0] = {7, 7};
    cycles.Count = 1;
    Folder.WriteFile("none.use", "earlier");
    EXPECT_FALSE(ExportDigiElchFile(Path("none.use"), cv, &cycles, 4));
    EXPECT_EQ(Folder.ReadFile("none.use"), "earlier");
    // Cycle 1 alone: its two points; automatic precision.
    cycles.Ranges[0] = {1, 1};
    ASSERT_TRUE(ExportDigiElchFile(Path("c1.use"), cv, &cycles, kAutoDigits));
    const std::string text = Folder.ReadFile("c1.use");
    // Cycle 1 holds the third and fourth points, so the first potential is 0.2. It is stored in
    // single precision, and automatic digits show the stored value, 0.200000002980232, instead of
    // a rounded 0.2.
    EXPECT_NE(text.find("couples: 2\r\n0.200000002980232 , -0.0025\r\n"), std::string::npos) << text;
    // Not a voltammetry.
    EXPECT_FALSE(ExportDigiElchFile(Path("z.use"), Eis("z.kxr", 2, 1, 1), nullptr, 4));
}

// A full disk or a refusal leaves an earlier target as it was, and no new file beside it.
TEST_F(ExpTextWinTest, SpecialExportsKeepTheEarlierTargetWhenTheyFail) {
    constexpr int kLongPoints = 6000; // about 100 KB of text in either export
    const std::string a = Cv("long1.kxr", kLongPoints), b = Cv("long2.kxr", kLongPoints);
    const std::string earlier = "an earlier export\r\n";
    // Counts the entries whose names start with ".~", the form a new file has while it has not yet
    // taken the target's name; any left after a failure would be a leftover.
    const auto newFiles = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Root()))
            count += entry.path().filename().string().starts_with(".~") ? 1 : 0;
        return count;
    };
    // Both files have the same times and the same number of points, so the merge has no question
    // to ask and no answer needs to be queued.
    const std::vector<std::pair<const char*, std::function<bool()>>> exports = {
        {"de.use", [&] { return ExportDigiElchFile(Path("de.use"), a, nullptr, kAutoDigits); }},
        {"m.txt", [&] {
             return ExportMergedText({a, b}, Path("m.txt"), kAutoDigits, "Text File Exportation");
         }}};
    for (const auto& [name, run] : exports) {
        Folder.WriteFile(name, earlier);
        // The limit of 64 KB is below the size of either export, so writing breaks off partway,
        // after some of the text has already been produced.
        const auto full = test::RunWithFileSizeLimit(64 * 1024, run);
        // Skipping leaves the whole test, so on such a system the refusal check at the end does
        // not run either.
        if (full == test::EChildEnd::NotStarted) GTEST_SKIP() << "this system refuses a file size limit";
        EXPECT_EQ(full, test::EChildEnd::Failed) << name;
        EXPECT_EQ(Folder.ReadFile(name), earlier) << name;
        EXPECT_EQ(newFiles(), 0) << name;
        // The same export without the limit must succeed and exceed 64 KB, which shows that the
        // limit caused the failure above and that the earlier target can still be replaced.
        ASSERT_TRUE(run()) << name;
        EXPECT_GT(Folder.ReadFile(name).size(), 64u * 1024u) << name;
    }
    // Files that cannot be merged (one rising, one falling) are refused before anything is replaced.
    Folder.WriteFile("m.txt", earlier);
    Boxes.Answer({platform::IDOK});
    // Here the refusal comes from the data, not from the disk: the box is answered, the earlier
    // text must still be there and no new file may remain.
    EXPECT_FALSE(ExportMergedText({Eis("up2.kxr", 3, 100, 10), Eis("down2.kxr", 3, 100, -10)}, Path("m.txt"),
                                  kAutoDigits, "Text File Exportation"));
    EXPECT_EQ(Folder.ReadFile("m.txt"), earlier);
    EXPECT_EQ(newFiles(), 0);
}

} // namespace

// A data file whose time cannot be placed among the others (not a number, or infinite) at some point: the
// merged text leaves that point out and goes on (the merge once waited for it for ever, writing rows).
TEST_F(ExpTextWinTest, MergedTextLeavesOutPointsWithoutAPlaceableTime) {
    const std::string b = Cv("plain.kxr", 4);
    // Good times follow both the NaN and the infinite one, so the test also shows that the merge
    // carries on after such a point instead of ending the file there.
    const double times[] = {0, 1, std::nan(""), 2, INFINITY, 3};
    std::vector<std::vector<double>> points;
    for (double t : times)
        points.push_back({t, 1.0, 2.0, 0});
    dt::TRawFile a;
    ASSERT_TRUE(dt::MakeRawFile(Path("holes.kxr"), kWinCvCode, {4, 6, 11, 24}, points, a));
    // The question is based on the stored points, 6 against 4, although only four points of the
    // first file can be placed.
    Boxes.Answer({platform::IDOK}); // the files differ in length
    ASSERT_TRUE(ExportMergedText({a.Name, b}, Path("m.txt"), 1, "Text File Exportation"));
    const std::string text = Folder.ReadFile("m.txt");
    const std::string rows = text.substr(text.find("cycle number2\r\n") + 15);
    // Without the two unplaceable points the first file has times 0, 1, 2 and 3, the same as the
    // second, so there are four full rows and no blank cells.
    EXPECT_EQ(rows, "0.0\t1.0\t2.0\t0.0\t0.0\t2.5\t0.0\r\n"
                    "1.0\t1.0\t2.0\t0.0\t0.1\t2.5\t0.0\r\n"
                    "2.0\t1.0\t2.0\t0.0\t0.2\t2.5\t1.0\r\n"
                    "3.0\t1.0\t2.0\t0.0\t0.3\t2.5\t1.0\r\n");
}
