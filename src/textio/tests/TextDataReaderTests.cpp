// The program's own text data files read back into modular data files: files written by the text
// export, and hand-made older and malformed texts.
#include <gtest/gtest.h>

#include "catalogue/TechniqueTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "AsciiUnitsGuard.h"
#include "datafiles/DataModule.h"
#include "datafiles/LogModule.h"
#include "datafiles/ModularFile.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "datafiles/tests/RawFileMaker.h"
#include "datafiles/tests/TestTables.h"
#include "catalogue/ParamCodes.h"
#include "foundation/LuFormat.h"
#include "foundation/GlobalTables.h"
#include "textio/TextDataConverter.h"
#include "textio/TextDataExport.h"
#include "textio/TextDataReader.h"
#include "textio/SettingsDescription.h"
#include "platform/Files.h"
#include "platform/Win1252.h"

using namespace lu;
using namespace lu::textio;
namespace dt = lu::datafiles::test;
namespace dv = lu::datafiles;

namespace {

constexpr int kReadCvCode = 6;

struct TReadBack {
    dv::TFileVarRec Header;
    std::vector<std::vector<double>> Points;
};

class TextDataReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::SetDecimalSeparator('.');
        foundation::SharedOptions().TextExportAbsoluteTime = false;
    }
    // The bytes of a block of `code` with its current-range bytes zeroed.
    static std::vector<uint8_t> WithoutRanges(int code, dv::TParamBlock b) {
        const auto& tables = catalogue::TechniqueTables();
        for (int p = 0; p < b.NbParam && p < catalogue::NB_PARAM_MAX; ++p)
            if (tables.PARAM_KIND[code][p] == catalogue::pkind::IRange)
                b.pBuf.at(static_cast<size_t>(catalogue::StepSize(code, p, tables.PARAM_TYPE_FILE))) = 0;
        return b.pBuf;
    }
    // One step of the technique's stored layout (the files are read with the program's tables), every
    // value 0 but the current range, which names its first range with 1.
    static dv::TParamBlock ZeroStep(int code) {
        const auto& tables = catalogue::TechniqueTables();
        dv::TParamBlock b;
        b.NbSweep = 1;
        b.NbParam = tables.NB_PARAM_GRID[code];
        b.BufSize = catalogue::StepSize(code, b.NbParam, tables.PARAM_TYPE_FILE);
        b.pBuf.assign(static_cast<size_t>(b.BufSize), 0);
        for (int p = 0; p < b.NbParam; ++p)
            if (tables.PARAM_KIND[code][p] == catalogue::pkind::IRange)
                b.pBuf[static_cast<size_t>(catalogue::StepSize(code, p, tables.PARAM_TYPE_FILE))] = 1;
        return b;
    }
    void TearDown() override {
        foundation::SetDecimalSeparator('.');
        foundation::SharedOptions().TextExportAbsoluteTime = false;
    }
    std::string Path(const std::string& name) { return Folder.Root() + name; }
    bool Convert(const std::string& text, const std::string& target = "t.kxr") {
        Folder.WriteFile("in.kxt", text);
        return TextDataConverter().ConvertTextToModular(Path(target), Path("in.kxt"));
    }
    TReadBack Read(const std::string& name = "t.kxr") {
        TReadBack r;
        dv::TDataFileRec rec;
        EXPECT_TRUE(dv::OpenFileData(Path(name), r.Header, rec));
        for (int32_t i = 0; i < r.Header.NbPoints; ++i) {
            std::vector<double> p;
            for (int k = 1; k <= r.Header.NbVar; ++k) {
                double v = 0;
                EXPECT_TRUE(dv::GetPointValue(i, k, r.Header, rec, v));
                p.push_back(v);
            }
            r.Points.push_back(p);
        }
        return r;
    }
    static std::vector<int> Ids(const dv::TFileVarRec& h) {
        return std::vector<int>(h.VarIds.begin(), h.VarIds.begin() + h.NbVar);
    }
    test::TTempProgramFolder Folder;
    test::TScriptedMessageBoxes Boxes;
};

// A CV file with loops, exported as text, opens as a data file with the same points (to the digits
// written) and the same loop table.
TEST_F(TextDataReaderTest, ExportedFileReadsBack) {
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 10; ++i)
        points.push_back({0.5 * i, 0.01 * i - 0.03, 2.5 - 0.125 * i});
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("cv.kxr"), kReadCvCode, {dv::kVarTime_s, dv::kVarEwe_V, dv::kVarI_mA},
                                points, f));
    ASSERT_TRUE(dv::AppendLoopModule(f.Name, {0, 4, 10}, false));
    TTextExportRequest request;
    request.StartTime = 1;
    ASSERT_TRUE(WriteTextDataFile(Path("cv.kxt"), f.Name, request));
    ASSERT_TRUE(TextDataConverter().ConvertTextToModular(Path("t.kxr"), Path("cv.kxt")));
    const TReadBack r = Read();
    ASSERT_GE(r.Header.NbVar, 3);
    EXPECT_EQ(std::vector<int>(r.Header.VarIds.begin(), r.Header.VarIds.begin() + 3),
              (std::vector<int>{dv::kVarTime_s, dv::kVarEwe_V, dv::kVarI_mA}));
    ASSERT_EQ(r.Points.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(r.Points[i][k], points[i][k], 1e-6) << i << " " << k;
    dv::TLoopTable loops;
    ASSERT_TRUE(dv::ReadLoopModule(Path("t.kxr"), loops));
    EXPECT_EQ(loops, (dv::TLoopTable{0, 4, 10}));
}

// Times recorded every millisecond (where the automatic rule gives two decimals) come back from the text
// each distinct and within half a step of their value: bit for bit when they are whole milliseconds, like
// the singles beside them; relative to the first when written as dates.
TEST_F(TextDataReaderTest, MillisecondTimesReadBack) {
    constexpr int kCount = 2000;
    struct TCase {
        const char* Name;
        double Step; // s
        bool Dates;
    };
    for (const TCase& c : {TCase{"ms.kxr", 1e-3, false}, TCase{"ticks.kxr", 50 * double(2e-5f), false},
                           TCase{"dates.kxr", 1e-3, true}}) {
        SCOPED_TRACE(c.Name);
        std::vector<std::vector<double>> points;
        for (int i = 0; i < kCount; ++i) {
            const double t = c.Step == 1e-3 ? (12500 + i) / 1000.0 : 12.5 + i * c.Step;
            points.push_back({t, 0.2 + 1e-4 * std::sin(i), -1e-3 * std::cos(i)});
        }
        dt::TRawFile f;
        ASSERT_TRUE(dt::MakeRawFile(Path(c.Name), kReadCvCode, {dv::kVarTime_s, dv::kVarEwe_V, dv::kVarI_mA},
                                    points, f));
        foundation::SharedOptions().TextExportAbsoluteTime = c.Dates;
        TTextExportRequest request;
        request.StartTime = 46000;
        ASSERT_TRUE(WriteTextDataFile(Path("ms.kxt"), f.Name, request));
        ASSERT_TRUE(TextDataConverter().ConvertTextToModular(Path("t.kxr"), Path("ms.kxt")));
        const TReadBack r = Read();
        ASSERT_EQ(r.Points.size(), points.size());
        const double origin = c.Dates ? points[0][0] : 0;
        for (size_t i = 0; i < points.size(); ++i) {
            if (c.Step == 1e-3 && !c.Dates) {
                EXPECT_EQ(r.Points[i][0], points[i][0]) << i;
            } else {
                EXPECT_NEAR(r.Points[i][0], points[i][0] - origin, 0.5e-3) << i;
            }
            if (i > 0) {
                EXPECT_GT(r.Points[i][0], r.Points[i - 1][0]) << i;
            }
            EXPECT_EQ(static_cast<float>(r.Points[i][1]), static_cast<float>(points[i][1])) << i;
            EXPECT_EQ(static_cast<float>(r.Points[i][2]), static_cast<float>(points[i][2])) << i;
        }
    }
}

// The same with a LOG module: the text carries the settings and one change entry, and the converted
// file gets them back as its settings and its LOG module.
TEST_F(TextDataReaderTest, ExportedFileWithLogReadsBackItsSettingsAndChanges) {
    std::vector<std::vector<double>> points;
    for (int i = 0; i < 6; ++i)
        points.push_back({0.5 * i, 0.01 * i, 2.5});
    dt::TRawFile f;
    ASSERT_TRUE(dt::MakeRawFile(Path("log.kxr"), kReadCvCode, {dv::kVarTime_s, dv::kVarEwe_V, dv::kVarI_mA},
                                points, f));
    ASSERT_TRUE(dv::AppendLoopModule(f.Name, {0, 3, 6}, false));
    dv::TLogHead head;
    head.ExpCode = kReadCvCode;
    dv::InitCellCharacteristics(head.CellChar);
    head.CellChar.SetStr(dv::TCellCharacteristics::oElectrolyte, 80, "H2SO4");
    head.LogRecord.SetU8(TRunChannelInfo::oChannel, 4);
    head.LogRecord.SetI32(TRunChannelInfo::oSerial, -1);
    dv::PutF64(head.RunInfo.Bytes.data() + TRunRecord::oStart, 46000.5);
    head.RunInfo.SetU8(TRunRecord::oModel, 2);
    head.Instrument.SetU8(dv::TInstrumentBlock::oModelCode, 2);
    head.Params = ZeroStep(kReadCvCode);
    std::vector<dv::TLogChange> changes(1);
    changes[0].DateTime = 46000.75;
    changes[0].CellChar = head.CellChar;
    changes[0].CellChar.SetStr(dv::TCellCharacteristics::oElectrolyte, 80, "KCl");
    changes[0].Instrument = head.Instrument;
    changes[0].Params = head.Params;
    ASSERT_TRUE(dv::AppendLogModule(f.Name, head, changes));
    ASSERT_TRUE(WriteTextDataFile(Path("log.kxt"), f.Name, {}));

    ASSERT_TRUE(TextDataConverter().ConvertTextToModular(Path("t.kxr"), Path("log.kxt")));
    EXPECT_EQ(Read().Points.size(), 6u);
    dv::TFileSettings settings;
    int handle = -1;
    ASSERT_TRUE(dv::LoadFileSettings(handle, Path("t.kxr"), true, settings));
    EXPECT_EQ(settings.ExpCode, kReadCvCode);
    EXPECT_EQ(settings.CellChar.Str(dv::TCellCharacteristics::oElectrolyte, 80), "H2SO4");
    // The current range comes back one higher: the text names a stored range byte v as range v + 1.
    EXPECT_EQ(WithoutRanges(kReadCvCode, settings.Params), WithoutRanges(kReadCvCode, head.Params));
    dv::TLogHead log;
    int64_t dataPos = 0;
    dv::TModuleHeader module;
    ASSERT_TRUE(dv::ReadLogModuleHead(handle, Path("t.kxr"), true, log, dataPos, module));
    ASSERT_EQ(log.ChangeCount, 1);
    EXPECT_EQ(log.LogRecord.U8(TRunChannelInfo::oChannel), 4);
    EXPECT_DOUBLE_EQ(RunStartTime(log.RunInfo), 46000.5);
    dv::TLogChange change;
    ASSERT_TRUE(dv::ReadLogChange(handle, log, change));
    dv::CloseFileSafe(handle);
    EXPECT_NEAR(change.DateTime, 46000.75, 1e-9);
    EXPECT_EQ(change.CellChar.Str(dv::TCellCharacteristics::oElectrolyte, 80), "KCl");
    EXPECT_EQ(WithoutRanges(kReadCvCode, change.Params), WithoutRanges(kReadCvCode, changes[0].Params));
    dv::TLoopTable loops;
    ASSERT_TRUE(dv::ReadLoopModule(Path("t.kxr"), loops));
    EXPECT_EQ(loops, (dv::TLoopTable{0, 3, 6}));
}

// A data file without a LOG module exports the text log beside it as its header, and the text reads
// back with those settings.
TEST_F(TextDataReaderTest, TextLogBesideTheDataFileBecomesTheHeader) {
    dt::TRawFile f;
    ASSERT_TRUE(
        dt::MakeRawFile(Path("side.kxr"), kReadCvCode, {dv::kVarTime_s, dv::kVarEwe_V}, {{0, 1}, {1, 2}}, f));
    dv::TLogHead head;
    head.ExpCode = kReadCvCode;
    dv::InitCellCharacteristics(head.CellChar);
    head.CellChar.SetStr(dv::TCellCharacteristics::oMaterial, 80, "gold");
    head.LogRecord.SetU8(TRunChannelInfo::oChannel, 7);
    head.LogRecord.SetI32(TRunChannelInfo::oSerial, -1);
    head.RunInfo.SetU8(TRunRecord::oModel, 2);
    head.Params = ZeroStep(kReadCvCode);
    dv::TSettingsOutput out;
    out.Target = dv::stFile;
    ASSERT_TRUE(
        WriteRunInfo(catalogue::TechniqueTables(), out, dv::kLogFileHeader, Path("side.kxl"), head, {}, {}));
    ASSERT_TRUE(WriteTextDataFile(Path("side.kxt"), f.Name, {}));
    EXPECT_NE(Folder.ReadFile("side.kxt").find("Electrode material : gold"), std::string::npos);

    ASSERT_TRUE(TextDataConverter().ConvertTextToModular(Path("t.kxr"), Path("side.kxt")));
    EXPECT_EQ(Read().Points.size(), 2u);
    dv::TFileSettings settings;
    int handle = -1;
    ASSERT_TRUE(dv::LoadFileSettings(handle, Path("t.kxr"), true, settings));
    EXPECT_EQ(settings.CellChar.Str(dv::TCellCharacteristics::oMaterial, 80), "gold");
}

// A text log beside the text data file that is empty, not a log, or cut short after its first line
// does not stop the conversion: the description at the head of the text gives the LOG module.
TEST_F(TextDataReaderTest, AMalformedTextLogLeavesTheTextsOwnHistory) {
    dt::TRawFile f;
    ASSERT_TRUE(
        dt::MakeRawFile(Path("own.kxr"), kReadCvCode, {dv::kVarTime_s, dv::kVarEwe_V}, {{0, 1}, {1, 2}}, f));
    dv::TLogHead head;
    head.ExpCode = kReadCvCode;
    dv::InitCellCharacteristics(head.CellChar);
    head.CellChar.SetStr(dv::TCellCharacteristics::oElectrolyte, 80, "NaCl");
    head.LogRecord.SetI32(TRunChannelInfo::oSerial, -1);
    head.RunInfo.SetU8(TRunRecord::oModel, 2);
    head.Params = ZeroStep(kReadCvCode);
    std::vector<dv::TLogChange> none;
    ASSERT_TRUE(dv::AppendLogModule(f.Name, head, none));
    ASSERT_TRUE(WriteTextDataFile(Path("own.kxt"), f.Name, {}));
    for (const char* log :
         {"", "not a log\r\n", "Ondrix LOG FILE\r\n", "Ondrix LOG FILE\r\n\x01\x02garbage"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(log)));
        Folder.WriteFile("own.kxl", log);
        ASSERT_TRUE(TextDataConverter().ConvertTextToModular(Path("t.kxr"), Path("own.kxt")));
        dv::TLogHead read;
        int handle = -1;
        int64_t dataPos = 0;
        dv::TModuleHeader module;
        ASSERT_TRUE(dv::ReadLogModuleHead(handle, Path("t.kxr"), true, read, dataPos, module));
        dv::CloseFileSafe(handle);
        EXPECT_EQ(read.ChangeCount, 0);
        EXPECT_EQ(read.CellChar.Str(dv::TCellCharacteristics::oElectrolyte, 80), "NaCl");
        std::vector<dv::TModuleEntry> modules;
        std::string chain;
        EXPECT_TRUE(dv::ListModules(Path("t.kxr"), modules, chain)) << chain;
        EXPECT_EQ(
            std::count_if(modules.begin(), modules.end(),
                          [](const dv::TModuleEntry& m) { return m.Header.ShortName == dv::kLogShort; }),
            1);
        std::filesystem::remove(Path("t.kxr"));
    }
}

// The boxes a conversion shows name the text file readably whatever bytes its folder's name holds (a tab,
// an escape sequence, a delete, a control): a settings value that does not convert in its description.
TEST_F(TextDataReaderTest, ItsBoxesNameAFolderOfAnyBytesReadably) {
    const std::string folder = "odd\t\x1b[31m\x7f\x01/";
    std::filesystem::create_directories(Path(folder));
    dt::TRawFile f;
    ASSERT_TRUE(
        dt::MakeRawFile(Path("run.kxr"), kReadCvCode, {dv::kVarTime_s, dv::kVarEwe_V}, {{0, 1}, {1, 2}}, f));
    dv::TLogHead head;
    head.ExpCode = kReadCvCode;
    dv::InitCellCharacteristics(head.CellChar);
    head.LogRecord.SetI32(TRunChannelInfo::oSerial, -1);
    head.RunInfo.SetU8(TRunRecord::oModel, 2);
    head.Params = ZeroStep(kReadCvCode);
    std::vector<dv::TLogChange> none;
    ASSERT_TRUE(dv::AppendLogModule(f.Name, head, none));
    const std::string text = Path(folder + "run.kxt");
    ASSERT_TRUE(WriteTextDataFile(text, f.Name, {}));
    std::string spoilt = platform::ReadWholeFile(text).value_or("");
    const size_t at = spoilt.find("Run on channel : ");
    ASSERT_NE(at, std::string::npos) << spoilt.substr(0, 400);
    spoilt.insert(at + std::string_view("Run on channel : ").size(), "1x");
    Folder.WriteFile(folder + "run.kxt", spoilt);
    Boxes.Clear();
    ASSERT_TRUE(TextDataConverter().ConvertTextToModular(Path("t.kxr"), text));
    const std::vector<std::string> texts = Boxes.Texts();
    ASSERT_FALSE(texts.empty()) << "the value that does not convert is told";
    for (const std::string& box : texts)
        EXPECT_EQ(platform::UnreadablePart(box), "") << ::testing::PrintToString(box);
}

// A text whose description cannot be read still gives its custom units.
TEST_F(TextDataReaderTest, CustomUnitsWithoutADescription) {
    ASSERT_TRUE(Convert("Ondrix ASCII FILE\r\nNb header lines : 7\r\n\r\nCustom units :\r\n   number :1\r\n"
                        "   custom unit 1 : pH\r\ntime/s\tEwe/V\r\n0\t1\r\n"));
    dv::TTextIDstrDynArray units;
    ASSERT_TRUE(dv::LoadFileCustomUnits(Path("t.kxr"), units));
    EXPECT_EQ(units, (dv::TTextIDstrDynArray{"pH"}));
    dv::TFileSettings settings;
    int handle = -1;
    EXPECT_FALSE(dv::LoadFileSettings(handle, Path("t.kxr"), true, settings));
}

TEST_F(TextDataReaderTest, ColumnTitles) {
    struct TCase {
        std::string Title;
        int Model;
        int Id;
        double Factor;
    };
    const TCase cases[] = {
        {"time/s", 0, dv::kVarTime_s, 1},
        {"Ewe/V", 0, dv::kVarEwe_V, 1},
        {"I/mA", 0, dv::kVarI_mA, 1},
        {"Ewe/mV", 0, dv::kVarEwe_V, 1e-3},
        {"I/\xB5"
         "A",
         0, dv::kVarI_mA, 1e-3},
        {"Uwrk/V", 0, dv::kVarEwe_V, 1},
        {"consigne/V", 0, dv::kVarControl_V, 1},
        {"T/\xB0"
         "C",
         1, 72, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        int id = 0;
        double factor = 0;
        size_t length = 0;
        ASSERT_TRUE(MatchColumnTitle(c.Title, c.Model, id, factor, length));
        EXPECT_EQ(id, c.Id);
        EXPECT_NEAR(factor, c.Factor, 1e-12);
        EXPECT_EQ(length, c.Title.size());
    }
    int id = 0;
    double factor = 0;
    size_t length = 0;
    EXPECT_FALSE(MatchColumnTitle("no such title", 0, id, factor, length));
}

// Every title of the catalogue, as the program writes it in a title line, reads back as its own
// variable: the exact title first, then the longest one the text starts with ("Analog IN 1/V min" is
// not "Analog IN 1/V", "DQ/mA.h" not "dq/mA.h", "Unk10" not "Unk1"). With ASCII units as well.
TEST_F(TextDataReaderTest, EveryCatalogueTitleReadsBackAsItself) {
    for (const bool asciiUnits : {false, true}) {
        std::optional<test::TAsciiUnitsGuard> ascii;
        if (asciiUnits) ascii.emplace();
        const auto& names = dv::VarCatalogue().VAR_NAME;
        int titles = 0;
        for (int v = 1; v <= dv::kMaxVarId; ++v) {
            const std::string& name = names[static_cast<size_t>(v)];
            if (name.empty()) continue;
            // A title two variables share stands for the first of them.
            int owner = v;
            for (int w = 1; w < v; ++w)
                if (names[static_cast<size_t>(w)] == name) owner = std::min(owner, w);
            SCOPED_TRACE(::testing::Message() << v << " " << name << (asciiUnits ? " (ASCII)" : ""));
            int id = 0;
            double factor = 0;
            size_t length = 0;
            ASSERT_TRUE(MatchColumnTitle(name + "\tEwe/V", 0, id, factor, length));
            EXPECT_EQ(id, owner);
            EXPECT_EQ(factor, 1.0);
            EXPECT_EQ(length, name.size());
            ++titles;
        }
        EXPECT_GT(titles, 300);
    }
    // Blanks after a title that is a prefix of a longer one: the title alone.
    int id = 0;
    double factor = 0;
    size_t length = 0;
    ASSERT_TRUE(MatchColumnTitle("Analog IN 1/V Ewe/V", 0, id, factor, length));
    EXPECT_EQ(id, 16);
    EXPECT_EQ(length, 13u);
}

// On systems that write units in ASCII, files written with the micro and square signs still read: the
// older titles keep their signs, the unit variants follow the ASCII texts.
TEST_F(TextDataReaderTest, ColumnTitlesUnderAsciiUnits) {
    const test::TAsciiUnitsGuard ascii;
    struct TCase {
        std::string Title;
        int Id;
        double Factor;
    };
    const TCase cases[] = {
        {"I delta/uA", dv::kVarIDelta_uA, 1},
        {"I delta/\xB5"
         "A",
         dv::kVarIDelta_uA, 1},
        {"Q anodic (C/cm2)", dv::kVarQAnodic_Ccm2, 1},
        {"Q anodic (C/cm\xB2)", dv::kVarQAnodic_Ccm2, 1},
        {"C-2/\xB5"
         "F-2",
         78, 1},
        {"C/\xB5"
         "F",
         169, 1},
        {"I/uA", dv::kVarI_mA, 1e-3},
        {"Ewe/uV", dv::kVarEwe_V, 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        int id = 0;
        double factor = 0;
        size_t length = 0;
        ASSERT_TRUE(MatchColumnTitle(c.Title, 0, id, factor, length));
        EXPECT_EQ(id, c.Id);
        EXPECT_NEAR(factor, c.Factor, 1e-12);
        EXPECT_EQ(length, c.Title.size());
    }
}

// An older file: older titles, a column matched and not stored (the columns after it keep their
// variables), a decimal comma, "XXX", and the line end after the last point.
TEST_F(TextDataReaderTest, LegacyFileWithSkippedColumn) {
    ASSERT_TRUE(Convert("XLQ ASCII FILE\r\nsome header\r\ntime/s\tUwrk/V\tI forward/mA\tconsigne/V\r\n"
                        "0\t1,5\t7\t2\r\n1\tXXX\t8\t3.25\r\n"));
    const TReadBack r = Read();
    EXPECT_EQ(Ids(r.Header), (std::vector<int>{dv::kVarTime_s, dv::kVarEwe_V, dv::kVarControl_V}));
    ASSERT_EQ(r.Points.size(), 2u);
    EXPECT_EQ(r.Points[0], (std::vector<double>{0, 1.5, 2}));
    EXPECT_FLOAT_EQ(static_cast<float>(r.Points[1][1]), 3.4e38f);
    EXPECT_EQ(r.Points[1][2], 3.25);
}

TEST_F(TextDataReaderTest, AbsoluteTimesAndUnits) {
    ASSERT_TRUE(Convert("Ondrix ASCII FILE\r\ntime/s\tEwe/mV\tI/\xB5"
                        "A\r\n12/13/2026 10:00:00.000\t250\t500\r\n12/13/2026 10:00:01.500\t-250\t1000"));
    const TReadBack r = Read();
    ASSERT_EQ(r.Points.size(), 2u);
    EXPECT_EQ(r.Points[0][0], 0);
    EXPECT_NEAR(r.Points[1][0], 1.5, 1e-4);
    EXPECT_NEAR(r.Points[0][1], 0.25, 1e-7);
    EXPECT_NEAR(r.Points[1][2], 1.0, 1e-7);
}

// Absolute times keep the fraction of their second whatever the number of decimals written (none to
// six), across midnight too; a time whose fraction is not digits does not convert.
TEST_F(TextDataReaderTest, AbsoluteTimesKeepTheirFractionWithAnyNumberOfDecimals) {
    struct TCase {
        const char* Times[3];
        double Seconds[3];
    };
    const TCase cases[] = {
        {{"12/09/2025 00:00:00", "12/09/2025 00:00:01", "12/09/2025 00:01:00"}, {0, 1, 60}},
        {{"12/09/2025 00:00:00.5", "12/09/2025 00:00:01.0", "12/09/2025 00:00:01.5"}, {0, 0.5, 1.0}},
        {{"12/09/2025 00:00:00.50", "12/09/2025 00:00:01.00", "12/09/2025 00:00:01,50"}, {0, 0.5, 1.0}},
        {{"12/09/2025 23:59:59.75", "12/10/2025 00:00:00.25", "12/10/2025 00:00:01.125"}, {0, 0.5, 1.375}},
        {{"12/09/2025 10:00:00.000001", "12/09/2025 10:00:00.000002", "12/09/2025 10:00:00.5"},
         {0, 1e-6, 0.499999}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Times[0]);
        std::string text = "Ondrix ASCII FILE\r\ntime/s\tEwe/V\r\n";
        for (const char* t : c.Times)
            text += std::string(t) + "\t1\r\n";
        ASSERT_TRUE(Convert(text));
        const TReadBack r = Read();
        ASSERT_EQ(r.Points.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(r.Points[i][0], c.Seconds[i], 1e-9) << i;
    }
    EXPECT_FALSE(Convert("Ondrix ASCII FILE\r\ntime/s\r\n12/09/2025 00:00:00.5x\r\n", "x.kxr"));
    EXPECT_EQ(Boxes.Texts(),
              std::vector<std::string>{"Cannot read " + Path("in.kxt") +
                                       " : the line 3 \"12/09/2025 00:00:00.5x\" holds a value "
                                       "that does not convert."});
}

TEST_F(TextDataReaderTest, MalformedTexts) {
    const std::string head = "Ondrix ASCII FILE\r\ntime/s\tEwe/V\r\n";
    // A value that is not a number ends the data, as the user is told, unless it is in the last column,
    // which refuses the file with a word.
    ASSERT_TRUE(Convert(head + "0\t1\r\nx\t2\r\n3\t4\r\n"));
    EXPECT_EQ(Read().Points.size(), 1u);
    EXPECT_FALSE(Convert(head + "0\t1\r\n1\tnot a number\r\n", "u.kxr"));
    // A line with fewer values than columns ends the data.
    ASSERT_TRUE(Convert(head + "0\t1\r\n1\r\n2\t3\r\n", "v.kxr"));
    EXPECT_EQ(Read("v.kxr").Points.size(), 1u);
    const std::string text = Path("in.kxt");
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{
                                 "The points of " + text +
                                     " end at line 4 : \"x 2\" holds a value that does not convert. "
                                     "The point before it is loaded; the lines from it on are not.",
                                 "Cannot read " + text +
                                     " : the line 4 \"1 not a number\" holds a value that does not convert.",
                                 "The points of " + text +
                                     " end at line 4 : \"1\" holds fewer values than the columns. "
                                     "The point before it is loaded; the lines from it on are not."}));
    Boxes.Clear();
    // Empty lines after the points end them without a word.
    ASSERT_TRUE(Convert(head + "0\t1\r\n1\t2\r\n\r\n\r\n", "e.kxr"));
    EXPECT_EQ(Read("e.kxr").Points.size(), 2u);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // No point, no title line, not a text data file, no file.
    EXPECT_FALSE(Convert(head, "w.kxr"));
    EXPECT_FALSE(Convert("Ondrix ASCII FILE\r\nnothing\r\n1\t2\r\n", "w.kxr"));
    EXPECT_FALSE(Convert("Something else\r\ntime/s\r\n1\r\n", "w.kxr"));
    EXPECT_FALSE(TextDataConverter().ConvertTextToModular(Path("w.kxr"), Path("missing.kxt")));
    // A number beyond the range of its single field.
    EXPECT_FALSE(Convert(head + "0\t" + std::string(100, '1') + "\r\n", "w.kxr"));
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_NE(Boxes.Texts()[0].find("the line 3 \"0 111"), std::string::npos) << Boxes.Texts()[0];
}

// The program's own text data file given, in the middle of its points, a value that is no number (NaN,
// inf, an empty field, a lone "-") or a number beyond its single: either every row is read, each value as
// the text holds it, or the points end before that row, every row before it as written, and the user is
// told the line's number and text (a value of the last column refuses the file, naming the line).
TEST_F(TextDataReaderTest, AValueThatIsNoNumberNeverDropsRowsInSilence) {
    constexpr int kRows = 12, kBadRow = 3, kBadLine = 6; // the first line, the titles, three rows
    auto row = [](int r, const std::string& second, const std::string& third) {
        return std::to_string(r) + ".5\t" + second + "\t" + third;
    };
    const std::vector<std::string> bads = {"NaN", "inf", "", "-", "1e39", "1e400", "-1e39"};
    for (const bool last : {false, true})
        for (const std::string& bad : bads) {
            SCOPED_TRACE("\"" + bad + "\"" + (last ? " in the last column" : ""));
            Boxes.Clear();
            std::string text = "Ondrix ASCII FILE\r\ntime/s\tEwe/V\tI/mA\r\n";
            for (int r = 0; r < kRows; ++r) {
                const std::string value = "0." + std::to_string(r + 1);
                text +=
                    (r == kBadRow ? row(r, last ? value : bad, last ? bad : value) : row(r, value, value)) +
                    "\r\n";
            }
            const bool converted = Convert(text);
            std::string shown = row(kBadRow, last ? "0.4" : bad, last ? bad : "0.4");
            std::replace(shown.begin(), shown.end(), '\t', ' ');
            const std::vector<std::string> boxes = Boxes.Texts();
            const std::string line = "line " + std::to_string(kBadLine) + " \"" + shown + "\"";
            const std::string endedAt = "end at line " + std::to_string(kBadLine) + " : \"" + shown + "\"";
            if (last && !bad.empty()) { // an empty last value leaves the line short of a value
                EXPECT_FALSE(converted);
                EXPECT_TRUE(boxes.size() == 1 && boxes[0].find(line) != std::string::npos)
                    << ::testing::PrintToString(boxes);
                continue;
            }
            ASSERT_TRUE(converted);
            const TReadBack r = Read();
            ASSERT_EQ(r.Points.size(), static_cast<size_t>(kBadRow));
            for (int i = 0; i < kBadRow; ++i) {
                EXPECT_NEAR(r.Points[i][0], i + 0.5, 1e-9);
                EXPECT_NEAR(r.Points[i][1], (i + 1) / 10.0, 1e-6);
            }
            EXPECT_TRUE(boxes.size() == 1 && boxes[0].find(endedAt) != std::string::npos)
                << "the rows from line " << kBadLine
                << " on were dropped without a word; boxes: " << ::testing::PrintToString(boxes);
        }
}

// Every column the reader stores (the catalogue's titles, as the converted header of a text of them all
// holds them) given, in its third row, a number beyond what its stored type holds (a flag past its bits, a
// 16-bit integer past 32767, a fraction in a column of whole numbers, a single or a double past its largest):
// the number comes back as the text holds it, or the points end before that row and the box names the line
// with the value, its column and what the column stores; never the missing mark, another flag's bits or an
// infinity taken for a measure. The row after it is one the column takes, so that the points of a reader
// that goes on are seen.
TEST_F(TextDataReaderTest, ANumberBeyondItsColumnIsNeverStoredAsAnother) {
    const auto& names = dv::VarCatalogue().VAR_NAME;
    // The columns the reader stores: those the headers of texts of every title hold (a title two ids
    // share stands for the first), 150 titles a text (a header lists at most 199).
    std::vector<int> stored;
    std::vector<std::string> titles;
    for (int v = 1; v <= dv::kMaxVarId; ++v)
        if (!names[static_cast<size_t>(v)].empty()) titles.push_back(names[static_cast<size_t>(v)]);
    for (size_t from = 0; from < titles.size(); from += 150) {
        std::string head, zeros;
        for (size_t t = from; t < std::min(titles.size(), from + 150); ++t) {
            head += (head.empty() ? "" : "\t") + titles[t];
            zeros += (zeros.empty() ? "" : "\t") + std::string("0");
        }
        ASSERT_TRUE(Convert("Ondrix ASCII FILE\r\n" + head + "\r\n" + zeros + "\r\n"));
        const dv::TFileVarRec header = Read().Header;
        for (int k = 0; k < header.NbVar; ++k)
            if (std::find(stored.begin(), stored.end(), header.VarIds[static_cast<size_t>(k)]) ==
                stored.end())
                stored.push_back(header.VarIds[static_cast<size_t>(k)]);
    }
    Boxes.Clear(); // the columns of no storage ("t low") say so
    ASSERT_GT(stored.size(), 150u);
    int cases = 0;
    std::set<int> typesSeen;
    for (const int id : stored) {
        const uint8_t type = dv::VarType(id);
        std::vector<std::string> beyond;
        switch (type) {
        case dv::kVarByte: {
            const uint8_t mask = dv::FlagMask(id);
            const int highest = mask == 0 ? 255 : mask >> std::countr_zero(mask);
            beyond = {std::to_string(highest + 1), "-1", "0.5"};
            break;
        }
        case dv::kVarInt16:
            beyond = {"32768", "-32769", "99999999999999999999", "2.5"};
            break;
        case dv::kVarSingle:
            beyond = {"3.5e38"};
            break;
        case dv::kVarDouble:
            beyond = {"-1.8e308"};
            break;
        default: // no storage ("t low", "t high"): the format keeps nothing of them
            continue;
        }
        typesSeen.insert(type);
        const std::string& title = names[static_cast<size_t>(id)];
        for (const std::string& value : beyond) {
            SCOPED_TRACE(std::to_string(id) + " \"" + title + "\" holding " + value);
            ++cases;
            Boxes.Clear();
            const std::string fine = type == dv::kVarByte || type == dv::kVarInt16 ? "1" : "0.25";
            const std::string head =
                id == dv::kVarTime_s ? "time/s\tI forward/mA" : "time/s\t" + title + "\tI forward/mA";
            auto row = [&](int r, const std::string& v) {
                return id == dv::kVarTime_s ? v + "\t1\r\n" : std::to_string(r) + ".5\t" + v + "\t1\r\n";
            };
            const bool converted = Convert("Ondrix ASCII FILE\r\n" + head + "\r\n" + row(0, fine) +
                                           row(1, fine) + row(2, value) + row(3, fine));
            const std::vector<std::string> boxes = Boxes.Texts();
            ASSERT_TRUE(converted) << ::testing::PrintToString(boxes);
            const TReadBack r = Read();
            int column = -1;
            for (int c = 0; c < r.Header.NbVar; ++c)
                if (r.Header.VarIds[static_cast<size_t>(c)] == id) column = c;
            ASSERT_GE(column, 0);
            if (r.Points.size() == 4u) {
                // Read on: the value must be the number the text holds.
                EXPECT_EQ(r.Points[2][static_cast<size_t>(column)], std::strtod(value.c_str(), nullptr))
                    << "stored as another number without a word";
                continue;
            }
            EXPECT_EQ(r.Points.size(), 2u);
            const std::string told =
                "end at line 5 : \"" + row(2, value).substr(0, row(2, value).size() - 2) + "\"";
            std::string shownTold = told;
            std::replace(shownTold.begin(), shownTold.end(), '\t', ' ');
            EXPECT_TRUE(boxes.size() == 1 && boxes[0].find(shownTold) != std::string::npos &&
                        boxes[0].find("under \"" + title + "\", beyond what that column stores (") !=
                            std::string::npos)
                << ::testing::PrintToString(boxes);
        }
    }
    EXPECT_EQ(typesSeen.size(), 4u);
    std::cout << stored.size() << " columns, " << cases << " numbers beyond them\n";
}

// A data header lists at most 199 variables: the columns after the 199th are left out.
TEST_F(TextDataReaderTest, TitleLineKeepsTheColumnsAHeaderLists) {
    std::string titles, values;
    for (int k = 0; k < 205; ++k) {
        titles += "Ewe/V\t";
        values += std::to_string(k) + "\t";
    }
    ASSERT_TRUE(Convert("Ondrix ASCII FILE\r\n" + titles + "\r\n" + values + "\r\n"));
    const TReadBack r = Read();
    EXPECT_EQ(r.Header.NbVar, 199);
    ASSERT_EQ(r.Points.size(), 1u);
    ASSERT_EQ(r.Points[0].size(), 199u);
    EXPECT_EQ(r.Points[0][198], 198);
}

} // namespace

// Every variable a data file can store, given values of every size its type holds (singles and doubles
// with all their digits, the ends of 16-bit integers, bytes), is exported as the program's own text with
// the automatic digits and opened again: each value comes back as it was put in, a single to single
// precision, a double to double precision, the time to the decimals the export gives it. Left out, as the
// format has them: the 32-bit integers ("t low", "t high", counters of the instrument's buffers that no
// file stores), which the export writes "UNKTPE", and the columns the reader computes again from the
// others instead of storing them (I forward, I reverse, I delta, E step, the admittance).
TEST_F(TextDataReaderTest, EveryVariableOfAnExportedFileReadsBackAsItWasPutIn) {
    const auto& names = dv::VarCatalogue().VAR_NAME;
    const std::set<int> notStored = {66, 67, 68, 79, 119, 120, 121, 122};
    std::vector<int> ids;
    for (int v = 1; v <= dv::kMaxVarId; ++v) {
        const std::string& name = names[static_cast<size_t>(v)];
        // A title two variables share stands for the first of them; time comes first.
        bool first = !name.empty() && v != dv::kVarTime_s && !notStored.count(v) &&
                     dv::VarCatalogue().VAR_TYPE[static_cast<size_t>(v)] != 6;
        for (int w = 1; w < v && first; ++w)
            first = names[static_cast<size_t>(w)] != name;
        if (first) ids.push_back(v);
    }
    // Values that take every digit their type holds: 1000.00006 is a single that 8 digits cannot tell
    // apart, 1023.9999999999999 a double that 16 cannot.
    const std::vector<double> singles = {0.0,    0.123456789, -98765.4321, 1.23456789e-7,
                                         3.0e38, -1.0e-30,    1023.99994,  1000.00006};
    const std::vector<double> doubles = {
        0.0,     0.1234567890123456789, -98765.43210987654,  1.2345678e-7,
        1.0e300, -2.718281828459045,    123456789.123456789, 1023.9999999999999};
    const std::vector<double> int16s = {0, 1, -1, 32767, -32768, 12345, -2, 100};
    const size_t pointsCount = singles.size();
    int tried = 0;
    std::vector<std::string> differences;
    // At most 190 variables a file, time first (a header lists at most 199).
    for (size_t from = 0; from < ids.size(); from += 190) {
        std::vector<int> fileIds = {dv::kVarTime_s};
        fileIds.insert(fileIds.end(), ids.begin() + static_cast<std::ptrdiff_t>(from),
                       ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), from + 190)));
        std::vector<std::vector<double>> points;
        for (size_t i = 0; i < pointsCount; ++i) {
            std::vector<double> point;
            for (int id : fileIds) {
                if (id == dv::kVarTime_s) {
                    point.push_back(0.5 * static_cast<double>(i)); // two decimals hold it
                    continue;
                }
                switch (dv::VarType(id)) {
                case dv::kVarByte:
                    point.push_back(dv::FlagMask(id) ? static_cast<double>(i % 2)
                                                     : static_cast<double>((37 * i + 5) % 256));
                    break;
                case dv::kVarInt16:
                    point.push_back(int16s[i]);
                    break;
                case dv::kVarDouble:
                    point.push_back(doubles[i]);
                    break;
                default:
                    point.push_back(static_cast<float>(singles[i]));
                    break;
                }
            }
            points.push_back(point);
        }
        const std::string name = "all" + std::to_string(from);
        dt::TRawFile f;
        ASSERT_TRUE(dt::MakeRawFile(Path(name + ".kxr"), kReadCvCode, fileIds, points, f));
        TTextExportRequest request;
        request.StartTime = 1;
        ASSERT_TRUE(WriteTextDataFile(Path(name + ".kxt"), f.Name, request));
        ASSERT_TRUE(TextDataConverter().ConvertTextToModular(Path(name + "_back.kxr"), Path(name + ".kxt")));
        const TReadBack r = Read(name + "_back.kxr");
        for (size_t k = 0; k < fileIds.size(); ++k) {
            const int id = fileIds[k];
            int column = -1;
            for (int c = 0; c < r.Header.NbVar; ++c)
                if (r.Header.VarIds[static_cast<size_t>(c)] == id) column = c;
            if (column < 0) {
                differences.push_back(std::to_string(id) + " " + names[static_cast<size_t>(id)] +
                                      ": not read back");
                continue;
            }
            for (size_t i = 0; i < pointsCount && i < r.Points.size(); ++i) {
                ++tried;
                const double was = points[i][k], is = r.Points[i][static_cast<size_t>(column)];
                if (is != was && !(std::isnan(is) && std::isnan(was)))
                    differences.push_back(std::to_string(id) + " " + names[static_cast<size_t>(id)] +
                                          ": put " + std::to_string(was) + ", read " + std::to_string(is));
            }
        }
        EXPECT_EQ(r.Points.size(), pointsCount);
    }
    std::cout << ids.size() + 1 << " variables, " << tried << " values, " << differences.size()
              << " differences\n";
    for (const std::string& d : differences)
        ADD_FAILURE() << d;
}

// Text data files the program did not write: a valid file with bytes changed, cut or repeated at random,
// and values that are dates, numbers out of range, or markers in the wrong column. Each either converts
// into a file whose every point reads back, or is refused; nothing crashes or hangs.
TEST_F(TextDataReaderTest, MangledTextsConvertOrAreRefused) {
    const std::string valid = "Ondrix ASCII FILE\r\nNb header lines : 3\r\n\r\n"
                              "mode\tox/red\ttime/s\tEwe/V\tI/mA\tcycle number\r\n"
                              "2\t1\t01/02/2020 10:11:12.500\t0.1\t1e-3\t0\r\n"
                              "2\t0\t01/02/2020 10:11:13.500\t0,2\tXXX\t1\r\n"
                              "3\t1\t01/02/2020 10:11:14.750\t-0.3\t2.5E+01\t1\r\n";
    const std::string inserts[] = {"\t",
                                   "\r\n",
                                   "99/99/9999 99:99:99.999",
                                   "1e999",
                                   "-1e-999",
                                   "XXX",
                                   "+-.,eE",
                                   std::string(300, '9'),
                                   "\r",
                                   "\n",
                                   "/",
                                   " ",
                                   "2147483648",
                                   ""};
    std::mt19937 gen(5);
    int converted = 0;
    for (int round = 0; round < 100; ++round) {
        std::string text = valid;
        const int edits = 1 + static_cast<int>(gen() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = gen() % text.size();
            switch (gen() % 4) {
            case 0:
                text[at] = static_cast<char>(gen() & 0xFF);
                break;
            case 1:
                text.erase(at, 1 + gen() % 20);
                break;
            case 2:
                text.insert(at, inserts[gen() % std::size(inserts)]);
                break;
            default:
                text.resize(at);
                break;
            }
        }
        SCOPED_TRACE(round);
        Boxes.Clear();
        if (!Convert(text, "m.kxr")) continue;
        ++converted;
        const TReadBack back = Read("m.kxr");
        EXPECT_GE(back.Header.NbPoints, 1);
    }
    EXPECT_GT(converted, 0);
}
