// The point hint and the copied texts of a trace.
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/TraceCopy.h"
#include "graphs/model/TracesList.h"
#include "graphs/model/VariableUnits.h"

#include "datafiles/DataFileOpen.h"
#include "datafiles/Services.h"
#include "datafiles/VarIds.h"
#include "foundation/CodeConverters.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "platform/Files.h"
#include "TempProgramFolder.h"
#include "TestDataFiles.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lu::graphs;
using namespace lu::datafiles;

namespace {

// The rest after the last separator is pushed even when it is empty, so "a\r\nb\r\n" gives "a",
// "b" and "". The line counts in the tests below depend on this: one extra empty entry means that
// the text ended with a separator.
std::vector<std::string> SplitCopyLines(const std::string& text, const std::string& sep) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + sep.size();
    }
    lines.push_back(text.substr(from));
    return lines;
}

// Opens traces on fixture files written to a temporary folder. List keeps a pointer to Host, so
// Host must stay declared before it: members are destroyed in reverse order, and the traces go
// before their host.
class TraceCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        lu::foundation::InitialiseCodeConverters();
        InitialiseGraphRepresentations();
        InitialiseTechRepresentations();
        InitialiseFormulaParser();
        InitGraphSetup(Host.Setup);
        // The settings are shared by the whole process; the copy is written back in TearDown so
        // that a change made by one test does not reach the next.
        Saved = lu::foundation::UserSettings();
        // The whole plane is visible unless a test narrows it.
        Host.VisibleRanges = [this](TTrace&, TAxisRange& x, TAxisRange& y) {
            // Reads the member at each call, so a test can narrow VisibleX after its trace is
            // open.
            x = VisibleX;
            y = {-1e300, 1e300};
            return true;
        };
    }
    void TearDown() override {
        lu::foundation::UserSettings() = Saved;
        FinaliseFormulaParser();
    }
    // Writes the fixture, opens it, then gives the trace its file, its variables and its points,
    // in that order. The counter gives each call its own path, so a test can hold several traces
    // without one overwriting the file of another.
    TTrace* Open(const test::TFixtureFile& f, uint16_t x, uint16_t y, int32_t expCode = 1) {
        const std::string path = Folder.Root() + "copy" + std::to_string(++Files) + ".kxr";
        const auto bytes = f.Build();
        EXPECT_TRUE(lu::platform::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end())));
        bool full = false;
        TTrace* t = List.AddTrace(full);
        TFileVarRec header;
        TDataFileRec rec;
        EXPECT_TRUE(OpenDataFile(path, header, rec, 0));
        // Set before SetFile hands the record to the trace. The code decides, among other things,
        // how many decimals a time gets.
        rec.ExpCode = expCode;
        t->SetFile(header, rec);
        TTraceParams info;
        info.XVar = x;
        info.YVar = y;
        EXPECT_TRUE(t->SetInfo(info));
        EXPECT_TRUE(t->Rebuild(true));
        return t;
    }
    // A spectrum: time, Ewe, I, frequency, Re(Z), -Im(Z); frequency 0 every `zeroEvery` points.
    static test::TFixtureFile Spectrum(int points, int zeroEvery = 0) {
        test::TFixtureFile f;
        f.Ids = {kVarTime_s, kVarEwe_V, kVarI_mA, kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm};
        for (int i = 0; i < points; ++i) {
            // With zeroEvery 10, points 0, 10, 20 and so on get 0 Hz; with 0 the test stops before
            // the modulo, which would divide by zero. Otherwise point 2 gets 1000 / 3 = 333.333
            // Hz.
            const double freq = zeroEvery && i % zeroEvery == 0 ? 0.0 : 1000.0 / (i + 1);
            f.Points.push_back({i + 0.5, 0.25 * i, 2.0 * i, freq, 10.0 + i, 5.0 + i});
        }
        return f;
    }
    lu::test::TTempProgramFolder Folder;
    TTraceHost Host;
    TTracesList List{&Host};
    TAxisRange VisibleX{-1e300, 1e300, false};
    lu::foundation::TUserSettings Saved;
    int Files = 0;
};

TEST(TraceCopyFormat, TimeValuesAsPeopleReadThem) {
    constexpr int32_t kOutside = 1, kInside = 54;
    // 3725.5 s is 3600 + 2 * 60 + 5.5, and 90061 s is one day, one hour, one minute and one
    // second. Minutes are padded to two digits even without hours. The same 12.3456789 s gives
    // four decimals for code 1 and six for code 54, and 1e15 stays in seconds with grouped digits
    // instead of being split into days.
    struct {
        bool fraction;
        double seconds;
        int32_t code;
        const char* text;
    } cases[] = {
        {true, 3725.5, kOutside, "1 h 02 mn 5.5 s"},
        {false, 3725.4, kOutside, "1 h 02 mn 5 s"},
        {true, 90061, kOutside, "1 d 1 h 01 mn 1 s"},
        {true, 3600, kOutside, "1 h 00 mn 0 s"},
        {true, 61, kOutside, "01 mn 1 s"},
        {true, 59.9999, kInside, "59.9999 s"},
        {true, 12.5, kInside, "12.5 s"},
        {true, 12, kInside, "12.0 s"},
        {true, 12.3456789, kOutside, "12.3457 s"},
        {true, 12.3456789, kInside, "12.345679 s"},
        {true, 1e15, kOutside, "1 000 000 000 000 000 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeValue(c.fraction, c.seconds, c.code), c.text) << c.seconds;
    // The six-decimal set, at its edges.
    for (int32_t code : {54, 85, 88, 90, 94, 96, 101, 106, 109, 113, 114, 120, 126, 128, 131, 133, 134})
        EXPECT_TRUE(UsesSixTimeDecimals(code)) << code;
    // These codes sit beside members of the set: 85 and 88 belong to it, 86 and 87 do not.
    for (int32_t code : {1, 53, 86, 87, 91, 95, 102, 107, 110, 115, 127, 132})
        EXPECT_FALSE(UsesSixTimeDecimals(code)) << code;
    // The graph's own trimming keeps one decimal, unlike the general one.
    EXPECT_EQ(TrimDecimalZeros(" 2.000"), "2.0");
    // Without a decimal point the last zero belongs to the number and must stay.
    EXPECT_EQ(TrimDecimalZeros("120"), "120");
}

TEST_F(TraceCopyTest, VariableValuesByKind) {
    TTrace* t = Open(Spectrum(3), kVarTime_s, kVarEwe_V, 1);
    EXPECT_EQ(FormatVariableValue(*t, kVarMode, 1), "galvano mode");
    EXPECT_EQ(FormatVariableValue(*t, kVarMode, 2), "potentio mode");
    EXPECT_EQ(FormatVariableValue(*t, kVarMode, 3), "relax mode");
    EXPECT_EQ(FormatVariableValue(*t, kVarMode, 4), "?");
    EXPECT_EQ(FormatVariableValue(*t, kVarOxRed, 0), "reduction");
    EXPECT_EQ(FormatVariableValue(*t, kVarOxRed, 1), "oxydation");
    // The unit comes from the same function the program uses, so this checks the number and the
    // space before the unit, not the unit's spelling.
    EXPECT_EQ(FormatVariableValue(*t, 28, 25), "25.0 " + GetVariableUnitText(TGraphUnits{}, 28, false));
    EXPECT_EQ(FormatVariableValue(*t, kVarIRange, 70), "70 I Range");
    EXPECT_EQ(FormatVariableValue(*t, kVarTime_s, 3725.5), "1 h 02 mn 5.5 s");
    EXPECT_EQ(FormatVariableValue(*t, kVarEwe_V, 1.25), "1.25 V");
    // While this handler is bound it names the range, so 3 becomes "row3". It is unbound before
    // the next check, where the name must come from the code table.
    DataFilesServices().CurrentRangeName.Bind([](int entry) { return "row" + std::to_string(entry); });
    EXPECT_EQ(FormatVariableValue(*t, kVarIRange, 3), "row3 I Range");
    DataFilesServices().CurrentRangeName.Unbind();
    t->FileRecord.ExpCode = 54;
    // Taken from the table itself, so the expected text follows the table if its entries change.
    const auto& entry = lu::foundation::IRangeCodes().Entries().at(1);
    EXPECT_EQ(FormatVariableValue(*t, kVarIRange, entry.KCode), entry.Text + " I Range");
}

TEST_F(TraceCopyTest, PointHintLines) {
    TTrace* t = Open(Spectrum(5), kVarTime_s, kVarEwe_V);
    // Point 2 holds 2 + 0.5 s, 0.25 * 2 V and 1000 / 3 Hz. Hint lines are parted by a lone CR, the
    // copied texts by CR LF.
    EXPECT_EQ(t->GetPointHint(2), "x: 2.5 s\ry: 0.5 V\r333.333 Hz\rPoint 2");
    // Frequency on an axis: no frequency line.
    TTrace* bode = Open(Spectrum(5), kVarFreq_Hz, kVarReZ_Ohm);
    EXPECT_EQ(bode->GetPointHint(0), "x: 1e3 Hz\ry: 10 Ohm\rPoint 0");
    // A processed axis gives 6 significant digits without unit.
    Host.Setup.Y1Axis.ProcessID = kProcessInverse;
    TTrace* inverse = Open(Spectrum(5), kVarTime_s, kVarReZ_Ohm);
    // Re(Z) of point 3 is 13 Ohm, and 1 / 13 = 0.0769231. The process was set before Open so that
    // the build applies it.
    EXPECT_EQ(SplitCopyLines(inverse->GetPointHint(3), "\r")[1], "y: 0.0769231");
    // Five points give valid indices 0 to 4, so 5 is the first one past the end.
    for (int32_t bad : {-1, 5, 1000})
        EXPECT_EQ(t->GetPointHint(bad), "?") << bad;
}

TEST_F(TraceCopyTest, PointHintNamesTheCycle) {
    test::TFixtureFile f;
    f.Ids = {kVarTime_s, kVarEwe_V, kVarCycleNumber};
    for (int i = 0; i < 9; ++i)
        f.Points.push_back({double(i), 0.5 * i, double(i / 3)});
    TTrace* t = Open(f, kVarEwe_V, kVarTime_s);
    ASSERT_TRUE(t->Filter.Cycles.Active);
    // The hint takes a trace index but prints the data index, hence the conversion. Point 7 lies
    // in cycle 7 / 3 = 2.
    const int32_t trace = t->DataToTraceIndex(7);
    EXPECT_EQ(SplitCopyLines(t->GetPointHint(trace), "\r").back(), "Point 7, Cycle 2");
}

TEST_F(TraceCopyTest, DataCopyOfMarkedVisiblePoints) {
    TTrace* t = Open(Spectrum(100), kVarTime_s, kVarEwe_V);
    std::string text, failure;
    ASSERT_TRUE(ComposeDataCopy(*t, text, failure));
    // File name, axis titles and 100 points; no separator follows the last point.
    EXPECT_EQ(SplitCopyLines(text, "\r\n").size(), 102u);
    // Marks limit the copy to these ten points, below the same two heading lines. The first is
    // point 10, with 10.5 s and 0.25 * 10 = 2.5 V.
    t->MarkedPoints = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    ASSERT_TRUE(ComposeDataCopy(*t, text, failure));
    const auto lines = SplitCopyLines(text, "\r\n");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], t->GetFileName());
    EXPECT_EQ(lines[1], t->GetAxisTitle(1) + "\t" + t->GetAxisTitle(2));
    EXPECT_EQ(lines[2], "10.5\t2.5");
    // Nothing visible: nothing to copy.
    VisibleX = {1e6, 2e6, false};
    // The times end at 99.5 s, outside the new range. An empty result is still a success and must
    // also replace the earlier text.
    ASSERT_TRUE(ComposeDataCopy(*t, text, failure));
    EXPECT_TRUE(text.empty());
}

TEST_F(TraceCopyTest, ZDataCopySkipsZeroFrequenciesAndStopsAt198Lines) {
    // Every tenth point has 0 Hz, which leaves 225 usable points, enough to reach the limit of
    // 198.
    TTrace* t = Open(Spectrum(250, 10), kVarReZ_Ohm, kVarMinusImZ_Ohm, 54);
    std::string text, failure;
    ASSERT_TRUE(ComposeZDataCopy(*t, text, failure)) << failure;
    const auto lines = SplitCopyLines(text, "\r\n");
    ASSERT_EQ(lines.size(), 200u); // the count, 198 lines, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "198");
    // Point 1 has 1000 / 2 = 500 Hz and Re(Z) 11. The file stores -Im(Z) = 6, and the copy writes
    // Im(Z), so the sign turns.
    EXPECT_EQ(lines[1], "500\t11\t-6"); // point 0 has 0 Hz
    EXPECT_EQ(lines.back(), "");
    // Without impedance data.
    test::TFixtureFile plain;
    plain.Ids = {kVarTime_s, kVarEwe_V};
    plain.Points = {{0, 1}, {1, 2}};
    TTrace* cv = Open(plain, kVarTime_s, kVarEwe_V);
    EXPECT_FALSE(ComposeZDataCopy(*cv, text, failure));
    EXPECT_EQ(failure, "the file does not contain impedance data");
    // The string still held the previous copy; a refusal has to empty it.
    EXPECT_TRUE(text.empty());
}

TEST_F(TraceCopyTest, EITDataCopy) {
    test::TFixtureFile f;
    f.Ids = {kVarTime_s, kVarEwe_V, kVarMeanI_mA};
    for (int i = 0; i < 10; ++i)
        f.Points.push_back({12.3456789 + i, 0.5, 2.0});
    TTrace* t = Open(f, kVarTime_s, kVarEwe_V, 1);
    t->MarkedPoints = {2, 4, 6};
    std::string text, failure;
    ASSERT_TRUE(ComposeEITDataCopy(*t, text, failure)) << failure;
    auto lines = SplitCopyLines(text, "\r\n");
    // The titles, the three marked points and the empty rest after the last CR LF.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Potential (V)\t Current (A)\t Elapsed Time (s)");
    EXPECT_EQ(lines[1], "0.5\t 0.002\t 14.3457"); // <I> in mA becomes A
    // The code is read when the copy is made, so the open trace changes from four to six time
    // decimals without a rebuild.
    t->FileRecord.ExpCode = 54;
    ASSERT_TRUE(ComposeEITDataCopy(*t, text, failure));
    EXPECT_EQ(SplitCopyLines(text, "\r\n")[1], "0.5\t 0.002\t 14.345679");
    // Without time.
    test::TFixtureFile noTime;
    noTime.Ids = {kVarEwe_V, kVarI_mA};
    noTime.Points = {{0, 1}, {1, 2}};
    TTrace* other = Open(noTime, kVarEwe_V, kVarI_mA);
    EXPECT_FALSE(ComposeEITDataCopy(*other, text, failure));
    EXPECT_EQ(failure, "the file does not contain EIT data");
}

TEST_F(TraceCopyTest, CopiesOfAFileTruncatedUnderThemFailWithoutOverRead) {
    TTrace* t = Open(Spectrum(20), kVarReZ_Ohm, kVarMinusImZ_Ohm, 54);
    // The file loses its last points after the trace was built.
    test::TFixtureFile cut = Spectrum(20);
    // The header goes on declaring 20 points although 200 bytes are cut from the file, so only
    // reading the points can reveal the loss.
    cut.DeclaredPoints = 20;
    cut.CutBytes = 200;
    const auto bytes = cut.Build();
    ASSERT_TRUE(
        lu::platform::ReplaceFileAtomically(t->FileRecord.FileName, std::string(bytes.begin(), bytes.end())));
    std::string text, failure;
    EXPECT_FALSE(ComposeEITDataCopy(*t, text, failure));
    EXPECT_EQ(failure, "invalid point (12)"); // the reader found the file shorter
    // Nothing of the points read before the bad one may be left in the text.
    EXPECT_TRUE(text.empty());
}

} // namespace
