// The text data file (KXT) and the ZSimpWin, ZView and Stelvane columns of real data files written by
// the data files' writer, compared with the bytes expected.
#include <gtest/gtest.h>

#include "catalogue/TechniqueTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <vector>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "FaultProcess.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/LogModule.h"
#include "datafiles/VarIds.h"
#include "datafiles/tests/RawFileMaker.h"
#include "datafiles/tests/TestTables.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/GraphStyleFiles.h"
#include "platform/Services.h"
#include "textio/NumberTexts.h"
#include "textio/SettingsDescription.h"
#include "textio/ExportTarget.h"
#include "textio/TextDataExport.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"

using namespace lu;
using namespace lu::textio;
using datafiles::TLoopCycleSelection;
namespace cat = lu::catalogue;
namespace dt = lu::datafiles::test;

namespace {

constexpr int kExportCvCode = 6;
constexpr int kExportEisCode = 29;

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

class TextDataExportTest : public ::testing::Test {
protected:
    // Tables of the test's own, with the rows it defines.
    std::unique_ptr<lu::catalogue::TTechniqueTables> Tables = lu::catalogue::BuildTechniqueTables(false);
    lu::catalogue::TTechniqueTables& T = *Tables;
    void SetUp() override {
        foundation::SetDecimalSeparator('.');
        foundation::SharedOptions().TextExportAbsoluteTime = false;
        for (int code : {kExportCvCode, kExportEisCode}) {
            dt::DefineSingles(T, code, 2);
            T.OrgrmString[code] = code == kExportCvCode ? "Cyclic Voltammetry" : "Impedance";
            T.PARAM_TITLE[code][0] = "Ei (V)";
            T.PARAM_TITLE[code][1] = "dE/dt (mV/s)";
        }
    }
    void TearDown() override {
        foundation::SetDecimalSeparator('.');
        foundation::SharedOptions().TextExportAbsoluteTime = false;
    }
    std::string Path(const std::string& name) { return Folder.Root() + name; }
    // time, Ewe, <I> of n points: t = 0.5 i, Ewe = 0.01 i, <I> = 2.5.
    std::string CvFile(const std::string& name, int n) {
        std::vector<std::vector<double>> points;
        for (int i = 0; i < n; ++i)
            points.push_back({0.5 * i, 0.01 * i, 2.5});
        dt::TRawFile f;
        EXPECT_TRUE(dt::MakeRawFile(Path(name), kExportCvCode, {4, 6, 11}, points, f));
        return f.Name;
    }
    // The LOG module of a run on channel 1 of a model-2 instrument, started at `start`.
    void AddLog(const std::string& file, int code, double start, bool withParams = true) {
        datafiles::TLogHead head;
        head.ExpCode = static_cast<int16_t>(code);
        datafiles::InitCellCharacteristics(head.CellChar);
        head.LogRecord.SetU8(TRunChannelInfo::oChannel, 1);
        head.LogRecord.SetI32(TRunChannelInfo::oSerial, -1);
        datafiles::PutF64(head.RunInfo.Bytes.data() + TRunRecord::oStart, start);
        head.RunInfo.SetU8(TRunRecord::oModel, 2);
        head.Instrument.SetU8(datafiles::TInstrumentBlock::oModelCode, 2);
        if (withParams) {
            // One step of the technique's stored layout (the export reads the program's tables).
            const auto& tables = cat::TechniqueTables();
            head.Params.NbSweep = 1;
            head.Params.NbParam = tables.NB_PARAM_GRID[code];
            head.Params.BufSize = cat::StepSize(code, head.Params.NbParam, tables.PARAM_TYPE_FILE);
            head.Params.pBuf.assign(static_cast<size_t>(head.Params.BufSize), 0);
            datafiles::PutF32(head.Params.pBuf.data(), 0.25f);
        }
        std::vector<datafiles::TLogChange> changes(1);
        changes[0].DateTime = start + 1.0 / 24;
        changes[0].CellChar = head.CellChar;
        changes[0].Params = head.Params;
        changes[0].Instrument = head.Instrument;
        changes[0].CellChar.SetStr(datafiles::TCellCharacteristics::oElectrolyte, 80, "KCl");
        ASSERT_TRUE(datafiles::AppendLogModule(file, head, changes));
    }
    std::string Export(const std::string& file, const TTextExportRequest& request, bool expect = true) {
        const std::string target = Path("out.kxt");
        EXPECT_EQ(WriteTextDataFile(target, file, request), expect);
        return Folder.ReadFile("out.kxt");
    }
    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
};

TEST_F(TextDataExportTest, OwnTextWithoutLogIsHeaderTitlesAndPoints) {
    const std::string file = CvFile("cv.kxr", 3);
    TTextExportRequest request;
    request.StartTime = 46000;
    const std::string text = Export(file, request);
    const std::string expected = "Ondrix ASCII FILE\r\nNb header lines : 3" + std::string(27, ' ') +
                                 "\r\ntime/s\tEwe/V\t<I>/mA\tP/W\r\n"
                                 "0.00\t0\t2.5\t0\r\n"
                                 "0.50\t0.00999999978\t2.5\t2.49999994e-05\r\n"
                                 "1.00\t0.0199999996\t2.5\t4.99999987e-05";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(SplitCrLf(text)[1].size(), 46u);
    // Fixed decimals with a comma.
    foundation::SetDecimalSeparator(',');
    request.Digits = 3;
    EXPECT_EQ(SplitCrLf(Export(file, request))[4], "0,500\t0,010\t2,500\t0,000");
}

TEST_F(TextDataExportTest, OwnTextWithLogCountsItsHeaderLines) {
    const std::string file = CvFile("cvlog.kxr", 3);
    AddLog(file, kExportCvCode, 46000.25);
    const std::string text = Export(file, {});
    const auto lines = SplitCrLf(text);
    ASSERT_GT(lines.size(), 8u) << text;
    EXPECT_EQ(lines[0], "Ondrix ASCII FILE") << text;
    ASSERT_EQ(lines[1].size(), 46u);
    ASSERT_EQ(lines[1].rfind("Nb header lines : ", 0), 0u);
    const size_t count = static_cast<size_t>(std::stoi(lines[1].substr(18)));
    ASSERT_LT(count, lines.size());
    EXPECT_EQ(lines[count - 1], "time/s\tEwe/V\t<I>/mA\tP/W");
    EXPECT_EQ(lines[count], "0.00\t0\t2.5\t0");
    EXPECT_EQ(lines.back(), "1.00\t0.0199999996\t2.5\t4.99999987e-05");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], cat::TechniqueTables().TechniqueName(kExportCvCode));
    EXPECT_EQ(lines[5], "Run on channel : 1");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Modify on : " + foundation::SafeFormatDateTime("mm\"/\"dd\"/\"yyyy hh\":\"nn",
                                                                        46000.25 + 1.0 / 24)),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Electrolyte : KCl"), lines.end()) << text;
}

TEST_F(TextDataExportTest, EmptyParameterBlockFallsBackToTheShortHeaderAndWarnsForAbsoluteTime) {
    const std::string file = CvFile("noparams.kxr", 2);
    AddLog(file, kExportCvCode, 46000, false);
    foundation::SharedOptions().TextExportAbsoluteTime = true;
    Boxes.Answer({platform::IDOK});
    const std::string text = Export(file, {});
    EXPECT_EQ(text.rfind("Ondrix ASCII FILE\r\nNb header lines : 3" + std::string(27, ' ') + "\r\ntime/s", 0),
              0u);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    const auto box = Boxes.Shown()[0];
    EXPECT_EQ(box.Caption, "Ondrix");
    EXPECT_EQ(box.Flags, platform::MB_ICONWARNING);
    const std::string prefix =
        "WARNING: no acquisition start time found into " + file + " file, start time will be considered as ";
    ASSERT_EQ(box.Text.rfind(prefix, 0), 0u) << box.Text;
    const std::string date = box.Text.substr(prefix.size());
    ASSERT_EQ(date.size(), 21u) << date;
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[13], '/');
    EXPECT_EQ(date.substr(19), " !");
}

TEST_F(TextDataExportTest, TimeColumns) {
    EXPECT_EQ(TimeDecimals(54, 2, kAutoDigits), 6);
    EXPECT_EQ(TimeDecimals(kExportCvCode, 2, kAutoDigits), 2);
    EXPECT_EQ(TimeDecimals(kExportCvCode, 5, kAutoDigits), 4);
    EXPECT_EQ(TimeDecimals(kExportCvCode, 5, 9), 6);
    // The decimals with which every recorded time reads back within a hundredth of the smallest step: a
    // millisecond recorded through a single time base, or found between two large times, still takes five.
    const std::pair<double, int> steps[] = {{1e-3, 5},
                                            {50 * double(2e-5f), 5},
                                            {1000.001 - 1000.0, 5},
                                            {5e-4, 5},
                                            {4.99e-4, 6},
                                            {0.5, 2},
                                            {1, 2},
                                            {3, 2},
                                            {50, 0},
                                            {1e-12, 9},
                                            {0, 0},
                                            {-1e-3, 0},
                                            {std::nan(""), 0},
                                            {HUGE_VAL, 0}};
    for (const auto& [step, decimals] : steps)
        EXPECT_EQ(RecordedTimeDecimals(step), decimals) << step;
    // Absolute time, 4 digits: the start plus the whole seconds, then the fraction.
    std::vector<std::vector<double>> points = {{0, 0.1, 1}, {12.5, 0.2, 1}, {13.99996, 0.3, 1}};
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("abs.kxr"), kExportCvCode, {4, 6, 11}, points, f));
    double start = 0;
    ASSERT_TRUE(foundation::TryEncodeDateTime(2026, 12, 13, 10, 5, 30, 0, start));
    foundation::SharedOptions().TextExportAbsoluteTime = true;
    foundation::SetDecimalSeparator(',');
    TTextExportRequest request;
    request.StartTime = start;
    request.Digits = 4;
    const auto lines = SplitCrLf(Export(f.Name, request));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].substr(0, lines[4].find('\t')), "12/13/2026 10:05:42,5000");
    EXPECT_EQ(lines[5].substr(0, lines[5].find('\t')), "12/13/2026 10:05:44,0000");
}

// The digits worked out a column at a time give the exact printer's texts: awkward singles (Ewe) and doubles
// (time, <I>) in the general form and with fixed decimals, unavailable and infinite values.
TEST_F(TextDataExportTest, ColumnDigitsMatchTheExactPrinter) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> points = {
        {0.125, 1234567.125, 0.125},  {2.675, -0.0, -0.004}, {999.995, 0.1, 1e15},
        {1e-5, std::nan(""), 2.5e-7}, {7.5, 1e-45, -inf},    {4.35, 3.4e38, 0.0001220703125}};
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("awkward.kxr"), kExportCvCode, {4, 6, 11}, points, f));
    for (const uint8_t digits : {kAutoDigits, uint8_t{2}, uint8_t{6}}) {
        const auto text = [&](double value, bool single, bool time) -> std::string {
            if (std::isnan(value)) return "XXX";
            if (single) value = static_cast<float>(value);
            if (time) return foundation::FormatFixed(value, digits == kAutoDigits ? 2 : digits, '.');
            return digits == kAutoDigits ? foundation::FormatGeneral(value, single ? 9 : 17, '.')
                                         : foundation::FormatFixed(value, digits, '.');
        };
        TTextExportRequest request;
        request.StartTime = 1;
        request.Digits = digits;
        const std::vector<std::string> lines = SplitCrLf(Export(f.Name, request));
        ASSERT_GE(lines.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const std::vector<double>& v = points[i];
            const std::string& line = lines[lines.size() - points.size() + i];
            const size_t third = line.find('\t', line.find('\t', line.find('\t') + 1) + 1);
            EXPECT_EQ(line.substr(0, third), text(v[0], false, true) + "\t" + text(v[1], true, false) + "\t" +
                                                 text(v[2], false, false))
                << int{digits};
        }
    }
}

// In the user's units (the graph style kept beside the file: mV and mW), computed columns are written in
// the unit of their titles as the stored ones are.
TEST_F(TextDataExportTest, UserUnitsApplyToComputedColumnsToo) {
    const std::string file = CvFile("units.kxr", 2);
    graphs::TGraphSetup style;
    style.Units.Use_unit_E = 1;
    style.Units.Unit_E = 1;
    style.Units.Use_unit_W = 1;
    style.Units.Unit_W = 1;
    ASSERT_TRUE(graphs::WriteGraphStyleFile(graphs::GraphStyleFileName(file), style));
    TTextExportRequest request;
    request.StartTime = 46000;
    request.UserUnits = true;
    request.Digits = 3;
    const auto lines = SplitCrLf(Export(file, request));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "time/s\tEwe/mV\t<I>/mA\tP/mW");
    EXPECT_EQ(lines.back(), "0.500\t10.000\t2.500\t0.025");
}

TEST_F(TextDataExportTest, UnavailableValueKeepsTheColumns) {
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("nan.kxr"), kExportCvCode, {4, 6, 11}, {{0, std::nan(""), 1}}, f));
    TTextExportRequest request;
    request.StartTime = 1;
    EXPECT_EQ(SplitCrLf(Export(f.Name, request)).back(), "0.00\tXXX\t1\tXXX");
}

// Lines of stored singles and time alone (put together from the column texts) keep values left to the value
// writer in their place: unavailable, infinite and exact halves; long texts are moved whole.
TEST_F(TextDataExportTest, QuickLinesKeepTheValuesLeftToTheValueWriter) {
    const double inf = std::numeric_limits<double>::infinity();
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("quick.kxr"), kExportCvCode, {4, 5, 9, 16, 17, 18},
                                {{0, std::nan(""), -inf, 1234567.125, 0.5, std::nan("")},
                                 {0.5, 1, std::nan(""), inf, -2.5e-7, 3},
                                 {-1234567890123.25, 2, 2, 2, 2, 2}},
                                f));
    TTextExportRequest request;
    request.StartTime = 1;
    const auto lines = SplitCrLf(Export(f.Name, request));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "0.00\tXXX\t-INF\t1234567.12\t0.5\tXXX");
    EXPECT_EQ(lines[lines.size() - 2], "0.50\t1\tXXX\tINF\t-2.49999999e-07\t3");
    EXPECT_EQ(lines.back(), "-1234567890123.25\t2\t2\t2\t2\t2"); // a text of more than 16 bytes
}

TEST_F(TextDataExportTest, LoopsSelectedOrTabled) {
    const std::string file = CvFile("loops.kxr", 10);
    ASSERT_TRUE(datafiles::AppendLoopModule(file, {0, 2, 4, 6, 8, 10}, false));
    TTextExportRequest request;
    request.StartTime = 1;
    auto lines = SplitCrLf(Export(file, request));
    // Without a log the header line ends with the loop table's empty line.
    const std::vector<std::string> table = {"Number of loops : 5",
                                            "Loop 0 from point number 0 to 1",
                                            "Loop 1 from point number 2 to 3",
                                            "Loop 2 from point number 4 to 5",
                                            "Loop 3 from point number 6 to 7",
                                            "Loop 4 from point number 8 to 9",
                                            ""};
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 9), table);
    EXPECT_EQ(lines[1].substr(0, 20), "Nb header lines : 10");

    TLoopCycleSelection loops;
    loops.Kind = TLoopCycleSelection::Loops;
    loops.Ranges[0] = {2, 3};
    loops.Count = 1;
    request.Selection = loops;
    lines = SplitCrLf(Export(file, request));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "time/s\tEwe/V\t<I>/mA\tP/W");
    EXPECT_EQ(lines[3].substr(0, 5), "2.00\t");
    EXPECT_EQ(lines[6].substr(0, 5), "3.50\t");
    // Indexes compare whole: 260 is not 4.
    TLoopCycleSelection cycles;
    cycles.Kind = TLoopCycleSelection::Cycles;
    cycles.Ranges[0] = {260, 260};
    cycles.Count = 1;
    EXPECT_TRUE(IsIndexSelected(cycles, 260));
    EXPECT_FALSE(IsIndexSelected(cycles, 4));
}

// A long file is formatted a chunk of points at a time into a buffer written whenever full: every point
// comes once, in order, including around the chunks' and the writes' bounds, with or without a loop
// selection.
TEST_F(TextDataExportTest, LongFileKeepsItsPointsInOrder) {
    constexpr int kLongPoints = 70'000;
    constexpr int kLoopPoints = 10'000;
    std::vector<std::vector<double>> points;
    points.reserve(kLongPoints);
    for (int i = 0; i < kLongPoints; ++i)
        points.push_back({0.5 * i, 1.0 * i});
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("long.kxr"), kExportCvCode, {4, 6}, points, f));
    datafiles::TLoopTable loops;
    for (int first = 0; first <= kLongPoints; first += kLoopPoints)
        loops.push_back(first);
    ASSERT_TRUE(datafiles::AppendLoopModule(f.Name, loops, false));
    const auto pointsOf = [&](const TTextExportRequest& request) {
        std::vector<int> shown;
        const std::vector<std::string> lines = SplitCrLf(Export(f.Name, request));
        const auto titles = std::find(lines.begin(), lines.end(), "time/s\tEwe/V");
        EXPECT_NE(titles, lines.end());
        for (auto line = titles == lines.end() ? lines.end() : titles + 1; line != lines.end(); ++line)
            shown.push_back(std::stoi(line->substr(line->find('\t') + 1)));
        return shown;
    };
    TTextExportRequest request;
    request.StartTime = 1;
    std::vector<int> expected(kLongPoints);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(pointsOf(request), expected);

    TLoopCycleSelection chosen;
    chosen.Kind = TLoopCycleSelection::Loops;
    chosen.Ranges[0] = {1, 1};
    chosen.Ranges[1] = {3, 5};
    chosen.Count = 2;
    request.Selection = chosen;
    expected.clear();
    for (int i = 0; i < kLongPoints; ++i)
        if (const int loop = i / kLoopPoints; loop == 1 || (loop >= 3 && loop <= 5)) expected.push_back(i);
    EXPECT_EQ(pointsOf(request), expected);
}

// The bytes of long exports of six columns (elapsed time, singles of every size) pinned as the program
// wrote them (size and FNV-1a hash), with automatic and fixed digits and either separator: a faster writer
// must give the same bytes. The times, some 0.9994 ms apart, take five decimals with automatic digits.
TEST_F(TextDataExportTest, LongExportBytesArePinned) {
    constexpr int kPinnedPoints = 30'000;
    std::vector<std::vector<double>> points;
    points.reserve(kPinnedPoints);
    for (int i = 0; i < kPinnedPoints; ++i)
        points.push_back({i * 0.001 + (i % 7) * 1e-7, 0.5 + 1e-6 * i, -0.25 + 2e-7 * i, 1.0 / (1 + i % 97),
                          3.14159 * (i % 13) * std::pow(10.0, i % 23 - 11), -1e-3 * (i % 1000)});
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("pinned.kxr"), kExportCvCode, {4, 5, 9, 16, 17, 18}, points, f));
    struct TPinnedExport {
        uint8_t Digits;
        char Separator;
        size_t Size;
        uint64_t Hash;
    };
    const TPinnedExport pins[] = {
        {kAutoDigits, '.', 2143050, 17278845430440105270ull},
        {3, '.', 1280375, 5038467016688178172ull},
        {9, ',', 2270375, 1808562675825691997ull},
        {kAutoDigits, ',', 2143050, 11438314656674647410ull},
    };
    for (const TPinnedExport& pin : pins) {
        foundation::SetDecimalSeparator(pin.Separator);
        TTextExportRequest request;
        request.StartTime = 1;
        request.Digits = pin.Digits;
        const std::string text = Export(f.Name, request);
        uint64_t hash = 14695981039346656037ull;
        for (const char c : text)
            hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        EXPECT_EQ(text.size(), pin.Size) << int{pin.Digits} << pin.Separator;
        EXPECT_EQ(hash, pin.Hash) << int{pin.Digits} << pin.Separator;
    }
}

// The smallest step between successive recorded times: repeated times and times that are not numbers
// count as no step, and the step between the last point of one read and the first of the next counts.
TEST_F(TextDataExportTest, SmallestTimeStepOverEveryPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
    struct TCase {
        std::vector<double> Times;
        double Smallest;
    };
    const TCase cases[] = {{{0, 0, 0.5, 0.5, 1.5}, 0.5},
                           {{0, nan, 0.25, 1}, 0.75},
                           {{3, 2.5, 2.75}, 0.25},
                           {{7, 7, 7}, inf},
                           {{nan, nan}, inf},
                           {{1}, inf}};
    int n = 0;
    auto smallestOf = [&](const std::vector<double>& times) {
        std::vector<std::vector<double>> points;
        for (const double t : times)
            points.push_back({t, 0.5});
        dt::TRawFile f;
        EXPECT_TRUE(
            dt::MakeRawFile(Path("steps" + std::to_string(++n) + ".kxr"), kExportCvCode, {4, 5}, points, f));
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        EXPECT_TRUE(datafiles::OpenFileData(f.Name, header, rec));
        const double smallest = SmallestTimeStep(header, rec);
        const int32_t block = datafiles::kReadCacheBytes / std::max<int32_t>(1, rec.PointSize);
        datafiles::ClearFileRecord(header, rec);
        return std::pair{smallest, block};
    };
    for (const auto& c : cases)
        EXPECT_EQ(smallestOf(c.Times).first, c.Smallest) << c.Times.size();
    // Three reads' worth of points a hundredth apart, and one step of a thousandth between the first two.
    const int32_t block = smallestOf({0, 1}).second;
    std::vector<double> times;
    for (int32_t i = 0; i < 3 * block; ++i)
        times.push_back(i * 0.01 - (i >= block ? 0.009 : 0));
    EXPECT_NEAR(smallestOf(times).first, 0.001, 1e-12);
}

// The time column takes the decimals of the smallest step over every point, even when the first points
// read (several blocks) are further apart than later ones.
TEST_F(TextDataExportTest, TimeDecimalsOfLaterSteps) {
    constexpr int kPoints = 24'000, kWide = 20'000;
    auto timeOf = [](int i) { return i < kWide ? i * 0.01 : kWide * 0.01 + (i - kWide) * 0.001; };
    std::vector<std::vector<double>> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back({timeOf(i), 0.5, -0.25, 1.0, 2.0, -1e-3});
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("late.kxr"), kExportCvCode, {4, 5, 9, 16, 17, 18}, points, f));
    TTextExportRequest request;
    request.StartTime = 1;
    const auto lines = SplitCrLf(Export(f.Name, request));
    ASSERT_GT(lines.size(), static_cast<size_t>(kPoints));
    const size_t first = lines.size() - kPoints;
    for (int i = 0; i < kPoints; ++i)
        ASSERT_EQ(lines[first + static_cast<size_t>(i)],
                  foundation::FormatFixed(timeOf(i), 5, '.') + "\t0.5\t-0.25\t1\t2\t-0.00100000005")
            << i;
}

// Times off the grid of whole steps (1 ms steps from 0.3 ms) read back within a hundredth of the step, not
// rounded to a third of it.
TEST_F(TextDataExportTest, WrittenTimesReadBackWithinAHundredthOfTheSmallestStep) {
    constexpr int kPoints = 12;
    constexpr double kStep = 1e-3;
    std::vector<std::vector<double>> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back({0.0003 + i * kStep, 0.5});
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("offgrid.kxr"), kExportCvCode, {4, 5}, points, f));
    foundation::SetDecimalSeparator('.');
    TTextExportRequest request;
    request.StartTime = 1;
    const auto lines = SplitCrLf(Export(f.Name, request));
    ASSERT_GT(lines.size(), static_cast<size_t>(kPoints));
    const size_t first = lines.size() - kPoints;
    for (int i = 0; i < kPoints; ++i) {
        const std::string& line = lines[first + static_cast<size_t>(i)];
        EXPECT_NEAR(std::stod(line.substr(0, line.find('\t'))), points[static_cast<size_t>(i)][0],
                    0.01 * kStep)
            << line;
    }
    EXPECT_EQ(lines[first + 1].substr(0, lines[first + 1].find('\t')), "0.00130");
}

TEST_F(TextDataExportTest, ImpedanceColumns) {
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 50; ++i)
        points.push_back({1000.0 / (i + 1), 10.0 + i, 0.5 * i, 0.25 * i});
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("eis.kxr"), kExportEisCode, {32, 37, 38, 4}, points, f));
    TTextExportRequest request;
    request.Format = kFormatZSimpWin;
    std::string text = Export(f.Name, request);
    EXPECT_EQ(text.rfind("50\r\n1000\t10\t0\r\n500\t11\t-0.5\r\n", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(SplitCrLf(text).size(), 52u);
    request.Format = kFormatZView;
    text = Export(f.Name, request);
    EXPECT_EQ(text.rfind("1000\t10\t0\r\n", 0), 0u);
    EXPECT_EQ(SplitCrLf(text).size(), 51u);
    // An impedance format for a CV file writes the own text.
    const std::string cv = CvFile("cvz.kxr", 2);
    request.StartTime = 1;
    EXPECT_EQ(Export(cv, request).rfind("Ondrix ASCII FILE\r\n", 0), 0u);
}

TEST_F(TextDataExportTest, StelvaneConductivity) {
    // Re(Z) of 2e6 ohms with kcell 1: 5e-7 S/cm, written in nS/cm.
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("st.kxr"), kExportEisCode, {32, 37, 38, 4},
                                {{100, 2e6, 1, 0}, {10, 4e6, 1, 1.5}}, f));
    TTextExportRequest request;
    request.Format = kFormatStelvane;
    request.Kcell = 1;
    request.Digits = 2;
    const std::string target = Path("st.sva");
    ASSERT_TRUE(WriteTextDataFile(target, f.Name, request));
    EXPECT_EQ(Folder.ReadFile("st.sva"),
              "\"STELVANE ASCII FILE\"\r\n\"_COMMENT\"\t\"\"\r\n"
              "\"_COMMENT\"\t\"Ondrix Text Export\"\r\n\"_UNITX\"\t\"s\"\r\n"
              "\"_UNITY\"\t\"Conductivity/nScm-1\"\r\n\"_DELTAX\"\t0\r\n\"_DATA\"\r\n"
              "0.00\t500.00\r\n1.50\t250.00");
    // Without Re(Z): every column, the unit in S/cm.
    dt::TRawFile g;
    ASSERT_TRUE(dt::MakeRawFile(Path("st2.kxr"), kExportEisCode, {32, 4}, {{100, 0}}, g));
    ASSERT_TRUE(WriteTextDataFile(target, g.Name, request));
    const auto lines = SplitCrLf(Folder.ReadFile("st.sva"));
    EXPECT_EQ(lines[4], "\"_UNITY\"\t\"Conductivity/Scm-1\"");
    EXPECT_EQ(lines[7], "100.00\t0.00");
}

TEST_F(TextDataExportTest, ShortFileIsWrittenThenRepaired) {
    const std::string file = CvFile("short.kxr", 4);
    // The last point's bytes never reached the file.
    const auto size = std::filesystem::file_size(file);
    std::filesystem::resize_file(file, size - 20);
    Boxes.Answer({platform::IDYES});
    TTextExportRequest request;
    request.StartTime = 1;
    const auto lines = SplitCrLf(Export(file, request));
    EXPECT_EQ(lines.size(), 6u);
    ASSERT_EQ(Boxes.Texts(),
              std::vector<std::string>{"An error has been detected into " + file + " file.\r\nRepare it ?"});
    EXPECT_EQ(Boxes.Shown()[0].Flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
    // The count now says three points: no question the second time.
    Boxes.Clear();
    EXPECT_EQ(SplitCrLf(Export(file, request)).size(), 6u);
    EXPECT_TRUE(Boxes.Texts().empty());
}

// The text goes to a new file that takes the target's place only once whole: a disk that fills up, or a
// kill before the new file is put in place, leaves the earlier target as it was, and a failed write names
// the target and why.
TEST_F(TextDataExportTest, FullDiskOrKillLeavesTheEarlierTarget) {
    constexpr int kKeptPoints = 20'000; // about 600 KB of text
    const std::string file = CvFile("kept.kxr", kKeptPoints);
    const std::string target = Path("kept.kxt"), earlier = "an earlier export\r\n";
    Folder.WriteFile("kept.kxt", earlier);
    const auto temporaries = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Root()))
            count += entry.path().filename().string().starts_with(".~") ? 1 : 0;
        return count;
    };
    TTextExportRequest request;
    request.StartTime = 1;
    const auto full = test::RunWithFileSizeLimit(64 * 1024, [&] {
        std::string failure;
        return !WriteTextDataFile(target, file, request, &failure) &&
               failure == "Cannot write " + target + ": File too large";
    });
    if (full == test::EChildEnd::NotStarted) GTEST_SKIP() << "this system refuses a file size limit";
    EXPECT_EQ(full, test::EChildEnd::Returned);
    EXPECT_EQ(Folder.ReadFile("kept.kxt"), earlier);
    EXPECT_EQ(temporaries(), 0);

    // Every line is written, then the process is killed as the new text is to take the target's place.
    const auto killed = test::RunUntilKilled(test::EKillAt::Rename, 0,
                                             [&] { return WriteTextDataFile(target, file, request); });
    if (killed == test::EChildEnd::NotStarted) GTEST_SKIP() << "this system refuses to kill at a rename";
    EXPECT_EQ(killed, test::EChildEnd::Killed);
    EXPECT_EQ(Folder.ReadFile("kept.kxt"), earlier);
    // The killed export's temporary stays until the next export, which removes it once it is stale.
    ASSERT_EQ(temporaries(), 1);
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Root()))
        if (entry.path().filename().string().starts_with(".~"))
            std::filesystem::last_write_time(entry.path(), std::filesystem::file_time_type::clock::now() -
                                                               std::chrono::minutes(5));
    // The cut data file asks its repair question (answered No) before the whole text takes the place.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 20);
    // The whole text then takes the place of the earlier file, with its permissions.
    namespace fs = std::filesystem;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Boxes.Answer({platform::IDNO});
    ASSERT_TRUE(WriteTextDataFile(target, file, request));
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(temporaries(), 0);
    const auto lines = SplitCrLf(Folder.ReadFile("kept.kxt"));
    ASSERT_EQ(lines.size(), 3u + kKeptPoints - 1);
    EXPECT_EQ(lines.back().substr(0, 8), "9999.00\t");
    EXPECT_EQ(Boxes.Texts().size(), 1u);
}

TEST_F(TextDataExportTest, SettingsAndCommentsOfADataFile) {
    const std::string file = CvFile("viewed.kxr", 2);
    ASSERT_TRUE(datafiles::AppendCommentsModule(file, "cell 4, second try"));
    TLinesTarget memo;
    TSettingsOutput out;
    out.Target = datafiles::stList;
    out.Form = &memo;
    ASSERT_TRUE(WriteFileSettings(T, out, file, "", true));
    ASSERT_FALSE(memo.Lines.empty());
    EXPECT_EQ(memo.Lines[0], "Cyclic Voltammetry");
    ASSERT_TRUE(WriteFileComments(out, file, "", true, true));
    EXPECT_EQ(memo.Lines.back(), "General Comments : cell 4, second try");
}

TEST_F(TextDataExportTest, UnreadableSourcesFail) {
    Folder.WriteFile("empty.kxr", "");
    EXPECT_FALSE(WriteTextDataFile(Path("a.kxt"), Path("empty.kxr"), {}));
    EXPECT_FALSE(WriteTextDataFile(Path("a.kxt"), "", {}));
    EXPECT_FALSE(WriteTextDataFile(Path("a.kxt"), Path("missing.kxr"), {}));
}

} // namespace

namespace {

// The quick writer of values gives what the exact printer gives, for singles of every magnitude and
// fixed decimals.
TEST(TextValueFormatTest, QuickDigitsMatchTheExactPrinter) {
    TPointTextContext c;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int i = 0; i < 200000; ++i) {
        const uint32_t bits = next();
        float f = 0;
        std::memcpy(&f, &bits, 4);
        if (!std::isfinite(f)) continue;
        c.Digits = kAutoDigits;
        ASSERT_EQ(FormatVarValue(c, lu::datafiles::kVarEwe_V, f, false, 0),
                  foundation::FormatGeneral(f, 9, '.'))
            << bits;
        const int d = static_cast<int>(next() % 8);
        const double v = (static_cast<int32_t>(next()) % 2000000) / 997.0;
        c.Digits = static_cast<uint8_t>(d);
        ASSERT_EQ(FormatVarValue(c, lu::datafiles::kVarEwe_V, static_cast<float>(v), false, 0),
                  foundation::FormatFixed(static_cast<float>(v), d, '.'))
            << v << " " << d;
    }
    // Exact halves of the ninth digit go to the exact printer.
    c.Digits = kAutoDigits;
    EXPECT_EQ(FormatVarValue(c, lu::datafiles::kVarEwe_V, 1234567.125, false, 0), "1234567.12");
    EXPECT_EQ(FormatVarValue(c, lu::datafiles::kVarEwe_V, 2.5e-7, false, 0),
              foundation::FormatGeneral(2.5e-7f, 9, '.'));
}

// The column writers give the exact printer's texts, or leave a value to it: singles of every kind of bit
// pattern (read unaligned, a few bytes apart) and values with fixed decimals, with either separator.
TEST(TextValueFormatTest, ColumnTextsMatchTheExactPrinter) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // Zeros, subnormals, the extremes, the infinities and NaNs, each in every lane of the widest path's step
    // of sixteen singles: a round of thirteen values.
    const std::vector<uint32_t> specials = {0u,          0x80000000u, 1u,
                                            0x80000001u, 0x007FFFFFu, 0x00800000u,
                                            0x7F7FFFFFu, 0x7F800000u, 0xFF800000u,
                                            0x7FC00000u, 0xFFFFFFFFu, std::bit_cast<uint32_t>(1234567.125f)};
    std::vector<uint32_t> singles;
    for (int round = 0; round < 16; ++round) {
        singles.insert(singles.end(), specials.begin(), specials.end());
        singles.push_back(std::bit_cast<uint32_t>(-0.5f));
    }
    for (int k = -45; k <= 38; ++k) { // powers of ten, their neighbours and the halves around them
        const uint32_t ten = std::bit_cast<uint32_t>(static_cast<float>(std::pow(10.0, k)));
        for (uint32_t d = 0; d < 3; ++d)
            for (const uint32_t sign : {0u, 0x80000000u})
                singles.insert(singles.end(), {(ten + d) | sign, (ten - d) | sign});
        singles.push_back(std::bit_cast<uint32_t>(static_cast<float>(5 * std::pow(10.0, k))));
    }
    for (int i = 0; i < 200000; ++i) {
        const auto r = static_cast<uint32_t>(next());
        // Half of them of the magnitudes of measured values.
        singles.push_back(
            i % 2 ? r
                  : std::bit_cast<uint32_t>(static_cast<float>(
                        static_cast<int32_t>(r) * std::pow(10.0, static_cast<int>(r % 13) - 16))));
    }
    constexpr size_t kStride = 7; // each single three bytes after the start of its 7
    std::vector<uint8_t> points(singles.size() * kStride);
    for (size_t k = 0; k < singles.size(); ++k)
        std::memcpy(&points[k * kStride + 3], &singles[k], 4);
    TColumnTexts texts;
    // The widest vector path where the processor has it, and the path every processor has.
    for (const EVectorWidth width : {EVectorWidth::Widest, EVectorWidth::Baseline}) {
        for (const char separator : {'.', ','}) {
            SingleColumnTexts(points.data() + 3, kStride, singles.size(), separator, texts, width);
            size_t left = 0;
            for (size_t k = 0; k < singles.size(); ++k) {
                const float f = std::bit_cast<float>(singles[k]);
                const size_t length = texts.Lengths[k];
                if (length == 0) {
                    left += std::isfinite(f) ? 1 : 0;
                    continue;
                }
                ASSERT_TRUE(std::isfinite(f)) << singles[k];
                ASSERT_EQ(std::string(texts.Slot(k), length), foundation::FormatGeneral(f, 9, separator))
                    << singles[k] << (width == EVectorWidth::Widest ? " widest" : " baseline");
            }
            EXPECT_LE(left, singles.size() / 100); // exact halves of the ninth digit among them
        }
    }

    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  2.675,
                                  -0.004,
                                  999.995,
                                  1e15,
                                  123456789.5,
                                  0.5,
                                  1.5,
                                  2.5,
                                  4.35,
                                  1e-5,
                                  99999999.5,
                                  1e8,
                                  9e15,
                                  5e15,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    for (int k = 0; k <= 16; ++k) { // around the powers of ten, the two halves of eight digits among them
        const double ten = std::pow(10.0, k);
        for (const double v : {ten, std::nextafter(ten, 0.0), ten - 1, ten + 1, ten - 0.001, 9e15 / ten})
            values.insert(values.end(), {v, -v});
    }
    for (int i = 0; i < 100000; ++i) {
        const uint64_t r = next();
        values.push_back(static_cast<double>(static_cast<int64_t>(r) >> (r % 61)) / 997.0);
    }
    // For each count of decimals, whole steps of the widest path (sixteen values from a multiple of sixteen)
    // of one to eight digits, signs mixed: steps where it splits only the low halves of eight digits.
    values.resize((values.size() + 15) / 16 * 16, 1.0);
    for (int decimals = 0; decimals <= 9; ++decimals) {
        for (int i = 0; i < 1600; ++i) {
            const uint64_t r = next();
            const auto below = static_cast<uint64_t>(std::pow(10.0, 1 + static_cast<int>(r % 8)));
            const double scaled =
                static_cast<double>((r >> 8) % below) + static_cast<double>(r >> 40) / 0x1p24;
            values.push_back((r & 0x80 ? -scaled : scaled) / std::pow(10.0, decimals));
        }
    }
    for (int decimals = 0; decimals <= 10; ++decimals) {
        for (const auto& [width, separator] :
             {std::pair{EVectorWidth::Widest, '.'}, std::pair{EVectorWidth::Widest, ','},
              std::pair{EVectorWidth::Baseline, '.'}, std::pair{EVectorWidth::Baseline, ','}}) {
            FixedColumnTexts(values.data(), values.size(), decimals, separator, texts, width);
            size_t left = 0;
            for (size_t k = 0; k < values.size(); ++k) {
                const double v = values[k];
                const size_t length = texts.Lengths[k];
                if (length == 0) {
                    left += decimals <= 9 && std::fabs(v) * std::pow(10.0, decimals) < 1e9 ? 1 : 0;
                    continue;
                }
                ASSERT_EQ(std::string(texts.Slot(k), length), foundation::FormatFixed(v, decimals, separator))
                    << v << " " << decimals << (width == EVectorWidth::Widest ? " widest" : " baseline");
            }
            EXPECT_LE(left, values.size() / 1000) << decimals;
        }
    }
}

// Awkward values of the quick number writer: printf's texts (number_texts_reference.py) and the exact
// printer's agree with it, with either separator. Values that are not finite are as the file writes them.
TEST(TextValueFormatTest, AwkwardValuesMatchTheExactPrinter) {
    struct TCase {
        double Value;
        bool General;
        int Digits;
        const char* Expected;
    };
    const float belowTenToMinus4 = 1e-4f;
    const float aboveTenToMinus4 = std::bit_cast<float>(std::bit_cast<uint32_t>(belowTenToMinus4) + 1);
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const TCase cases[] = {
        // Singles in the general form: subnormals, the largest single, halves of the ninth digit, the
        // switches to the exponent form below 1e-4 and from 1e9.
        {std::bit_cast<float>(1u), true, 9, "1.40129846e-45"},
        {-std::bit_cast<float>(1u), true, 9, "-1.40129846e-45"},
        {std::bit_cast<float>(0x007FFFFFu), true, 9, "1.17549421e-38"},
        {std::bit_cast<float>(0x00800000u), true, 9, "1.17549435e-38"},
        {std::numeric_limits<float>::max(), true, 9, "3.40282347e+38"},
        {-0.0, true, 9, "0"},
        {0.0001220703125, true, 9, "0.000122070312"},
        {1234567.125, true, 9, "1234567.12"},
        {0.1f, true, 9, "0.100000001"},
        {-2.5e-7f, true, 9, "-2.49999999e-07"},
        {belowTenToMinus4, true, 9, "9.99999975e-05"},
        {aboveTenToMinus4, true, 9, "0.000100000005"},
        {1e-5f, true, 9, "9.99999975e-06"},
        {999999936.0f, true, 9, "999999936"},
        {1e9f, true, 9, "1e+09"},
        {123456789.0f, true, 9, "123456792"},
        // Doubles (values in user units), rounding up to the next power of ten.
        {9.9999999996, true, 9, "10"},
        {0.00009999999996, true, 9, "0.0001"},
        {999999999.7, true, 9, "1e+09"},
        {999999998.4, true, 9, "999999998"},
        {-0.0, true, 17, "0"},
        {1e-5, true, 17, "1.0000000000000001e-05"},
        {1e15, true, 17, "1000000000000000"},
        {1e16, true, 17, "10000000000000000"},
        {1e17, true, 17, "1e+17"},
        // Fixed decimals: exact halves to even, carries into the whole part, large values.
        {0.125, false, 2, "0.12"},
        {2.675, false, 2, "2.67"},
        {-0.004, false, 2, "-0.00"},
        {-0.0, false, 3, "0.000"},
        {999.995, false, 2, "1000.00"},
        {1e15, false, 2, "1000000000000000.00"},
        {123456789.5, false, 0, "123456790"},
        {0.5, false, 0, "0"},
        {1.5, false, 0, "2"},
        {2.5, false, 0, "2"},
        {4.35, false, 1, "4.3"},
        {1e-5, false, 6, "0.000010"},
        {1e-5, false, 4, "0.0000"},
        {999999.9999999, false, 6, "1000000.000000"},
        {nan, true, 9, "NAN"},
        {inf, false, 2, "INF"},
        {-inf, true, 9, "-INF"},
    };
    for (const TCase& c : cases) {
        for (const char separator : {'.', ','}) {
            std::string expected = c.Expected;
            std::replace(expected.begin(), expected.end(), '.', separator);
            char buffer[kMaxNumberChars + kNumberSlackChars];
            const std::string quick(buffer, WriteNumberText(buffer, c.Value, c.General, c.Digits, separator));
            EXPECT_EQ(quick, expected) << c.Value << " " << c.Digits;
            EXPECT_EQ(quick, c.General ? foundation::FormatGeneral(c.Value, c.Digits, separator)
                                       : foundation::FormatFixed(c.Value, c.Digits, separator))
                << c.Value << " " << c.Digits;
        }
    }
}

} // namespace

// A temporary that an export still holds (another copy of the program writing into the same folder) is
// never taken for a killed export's, however long ago it was written; a free one of another naming stays.
TEST(ExportTarget, OnlyFreeStaleTemporariesOfItsOwnNamingGo) {
    namespace fs = std::filesystem;
    lu::test::TTempProgramFolder folder;
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const std::string held = folder.Root() + ".~kxtAAAAAA.tmp", free = folder.Root() + ".~kxtBBBBBB.tmp",
                      other = folder.Root() + ".~kxdCCCCCC.tmp", recent = folder.Root() + ".~kxtDDDDDD.tmp";
    for (const std::string& name : {held, free, other, recent}) {
        folder.WriteFile(fs::path(name).filename().string(), "half an export");
        if (name != recent) fs::last_write_time(name, old);
    }
    const int lock = platform::OpenFileForLocks(held, false);
    ASSERT_TRUE(platform::TryLockWholeFile(lock));
    const auto write = [](const std::string& written, std::string&) {
        return static_cast<bool>(std::ofstream(written, std::ios::binary) << "new text\r\n");
    };
    ASSERT_TRUE(WriteExportTarget(folder.Root() + "a.kxt", ".~kxt", write));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(free));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(recent));
    platform::CloseFileForLocks(lock);
    ASSERT_TRUE(WriteExportTarget(folder.Root() + "a.kxt", ".~kxt", write));
    EXPECT_FALSE(fs::exists(held));
    EXPECT_EQ(folder.ReadFile("a.kxt"), "new text\r\n");
}
