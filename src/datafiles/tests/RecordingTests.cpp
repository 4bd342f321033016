#include <gtest/gtest.h>

#include "OtherProcess.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "TestTables.h"
#include "catalogue/TechniqueTables.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LogModule.h"
#include "datafiles/Recording.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuTechID.h"
#include "foundation/RefElectrodes.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

// Smallest technique that InitSaveFile accepts: it supplies a technique ID, the list of variables,
// one parameter step and its settings. TechID and Code are passed separately, so a test can pair a
// valid code with an ID that the technique table does not hold.
class TFakeTechnique : public IRecordedTechnique {
public:
    explicit TFakeTechnique(int32_t techID, int expCode) : TechID(techID), Code(expCode), Tech(expCode) {}
    int32_t GetTechID() const override { return TechID; }
    // Both flags are ignored: the header gets exactly Ids, in their order. An empty Ids leaves
    // NbVar at 0, which is how the refusal test makes the file's variables impossible to
    // initialise.
    void InitFileVar(TFileVarRec& header, bool, bool) override {
        size_t k = 0;
        for (int id : Ids)
            header.VarIds[k++] = static_cast<uint16_t>(id);
        header.NbVar = static_cast<uint8_t>(k);
    }
    // One step of the technique's stored layout, every byte 1.
    bool GetParams(TParamBlock& block) override {
        block.NbSweep = 1;
        block.NbParam = lu::catalogue::TechniqueTables().NB_PARAM_GRID[Code];
        // The buffer length and BufSize come from the same StepBytes call, so the two agree. The
        // uniform value 1 lets a test compare what comes back from the file with a vector it can
        // build itself.
        block.pBuf.assign(static_cast<size_t>(StepBytes(Code)), 1);
        block.BufSize = StepBytes(Code);
        return true;
    }
    // Size of one step as stored in a file, from the parameter count of that technique code and
    // the file types of the parameters. It is static so that a test can work out the expected
    // length without going through GetParams.
    static int StepBytes(int code) {
        const auto& t = lu::catalogue::TechniqueTables();
        return lu::catalogue::StepSize(code, t.NB_PARAM_GRID[code], t.PARAM_TYPE_FILE);
    }
    TTechniqueSettings& Settings() override { return Tech; }
    int32_t TechID;
    int Code;
    // The order has to match the bytes laid out by Points, since a point carries no ids of its
    // own. A test may change the list, but only before the file is made.
    std::vector<int> Ids = {4, 6, 8, 24};
    TTechniqueSettings Tech;
};

// Points of ids 4, 6, 8, 24: time (double), Ewe, I (singles), cycle number (double): 24 bytes.
std::vector<uint8_t> Points(int n, int first, double cycle = 0) {
    // Each point takes 8 + 4 + 4 + 8 = 24 bytes, with fields at offsets 0, 8, 12 and 16. The
    // callers' byte counts, such as 240 for ten points, rest on this size.
    std::vector<uint8_t> b(static_cast<size_t>(24 * n));
    for (int i = 0; i < n; ++i) {
        uint8_t* p = &b[static_cast<size_t>(24 * i)];
        // The time equals the point's overall index, so a later append passes the number of points
        // already written as first. Points(3, 10) has times 10, 11 and 12, and reading point 12
        // must then give 12.0, which shows a lost or shifted point at once.
        PutF64(p, first + i);
        PutF32(p + 8, 0.1f * (first + i));
        PutF32(p + 12, -0.5f);
        PutF64(p + 16, cycle);
    }
    return b;
}

// Common ground for the tests that write a file: a temporary folder of their own and the technique
// ID that belongs to code 124.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        lu::foundation::InitRefElectrodes();
        // The table has to be filled before the lookup below. A failed ASSERT in SetUp keeps the
        // test body from running, so no test goes on with a TechID of 0.
        lu::foundation::InitialiseTechIDTable();
        int32_t techID = 0;
        ASSERT_TRUE(lu::foundation::TechIDTable().GetTechID(124, techID));
        TechID = techID;
        TakeDataLogLines();
    }
    // Makes a raw file ready for appends and returns its full path. The empty file is written
    // first because InitSaveFile refuses a name that does not exist. The 12 passed here turns up
    // again in byte 2 of the technique's Instrument record. A failure is reported with its reason,
    // but the path is still returned.
    std::string NewRawFile(const std::string& name, TFakeTechnique& t) {
        Folder.WriteFile(name, "");
        std::string reason;
        EXPECT_TRUE(InitSaveFile(Folder.Root() + name, t, false, 12, false, reason)) << reason;
        return Folder.Root() + name;
    }
    // Builds the variable list that an append declares for its bytes. The order of the ids
    // matters: the same ids in another order are refused as incompatible.
    TFileVarRec Vars(std::initializer_list<int> ids) {
        TFileVarRec h;
        size_t k = 0;
        for (int id : ids)
            h.VarIds[k++] = static_cast<uint16_t>(id);
        h.NbVar = static_cast<uint8_t>(k);
        return h;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
    int32_t TechID = 0;
};

// Two appends of 10 and 3 points must leave one run of 13, with the point count and the stored
// module length both following. The second half checks three refusals and that none of them
// touches the file.
TEST_F(RecordingTest, AppendKeepsCountAndLengthInStep) {
    TFakeTechnique t(TechID, 124);
    const auto path = NewRawFile("rec.kxr", t);
    const auto vars = Vars({4, 6, 8, 24});
    std::string reason;
    const auto ten = Points(10, 0);
    ASSERT_TRUE(AppendDataToSaveFile(path, vars, ten.data(), 240, reason)) << reason;
    const auto three = Points(3, 10);
    ASSERT_TRUE(AppendDataToSaveFile(path, vars, three.data(), 72, reason)) << reason;
    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileData(path, h, r));
    EXPECT_EQ(h.NbPoints, 13);
    const std::string bytes = Folder.ReadFile("rec.kxr");
    // The module length is stored 421 bytes before the first point and covers 405 bytes besides
    // the points. With 13 points it must be 405 + 312 = 717; a stale length would no longer reach
    // the end of the points.
    EXPECT_EQ(GetI32(reinterpret_cast<const uint8_t*>(bytes.data()) + r.DataOffset - 421), 405 + 24 * 13);
    double v = 0;
    // Points are counted from 0 and variables from 1, so this is the time of the thirteenth point:
    // 10 + 2 = 12.
    ASSERT_TRUE(GetPointValue(12, 1, h, r, v));
    EXPECT_EQ(v, 12.0);
    EXPECT_EQ(r.ExpCode, 124);

    // 50 bytes are two points of 24 and 2 bytes over. The whole append is refused rather than cut
    // down to the two complete points.
    EXPECT_FALSE(AppendDataToSaveFile(path, vars, ten.data(), 50, reason));
    EXPECT_EQ(reason, "error on file rec.kxr: BufSize = 50 is not a multiple of PointSize = 24");
    // Swapping ids 4 and 6 keeps the same variables and the same point size of 24 bytes, so only a
    // comparison of the order can catch it.
    EXPECT_FALSE(AppendDataToSaveFile(path, Vars({6, 4, 8, 24}), ten.data(), 24, reason));
    EXPECT_EQ(reason, "error on file rec.kxr: incompatible variables defined");
    EXPECT_FALSE(AppendDataToSaveFile(Folder.Root() + "x.kxr", vars, ten.data(), 24, reason));
    EXPECT_EQ(reason, "error on file x.kxr: file does not exist");
    EXPECT_EQ(Folder.ReadFile("rec.kxr"), bytes);
}

TEST_F(RecordingTest, AppendAfterACutAppendContinuesAfterTheLastWholePoint) {
    TFakeTechnique t(TechID, 124);
    const auto path = NewRawFile("cut.kxr", t);
    const auto vars = Vars({4, 6, 8, 24});
    std::string reason;
    const auto two = Points(2, 0);
    ASSERT_TRUE(AppendDataToSaveFile(path, vars, two.data(), 48, reason));
    // Half a point reached the disk before the recording stopped.
    const std::string before = Folder.ReadFile("cut.kxr");
    // The 10 stray bytes are fewer than the 24 of a point, so the file still holds two whole
    // points. The next append has to start at the end of those two and not at the end of the file.
    Folder.WriteFile("cut.kxr", before + std::string(10, '\x7F'));
    const auto next = Points(1, 2);
    ASSERT_TRUE(AppendDataToSaveFile(path, vars, next.data(), 24, reason)) << reason;
    TFileVarRec h;
    TDataFileRec r;
    ASSERT_TRUE(OpenFileData(path, h, r));
    ASSERT_EQ(h.NbPoints, 3);
    double v = 0;
    // Time 2.0 shows that the third point begins on a point boundary. Placed after the stray
    // bytes, it would be read 10 bytes too early and give another value.
    ASSERT_TRUE(GetPointValue(2, 1, h, r, v));
    EXPECT_EQ(v, 2.0);
    // A module after the points: further appends are refused and the module stays intact.
    ASSERT_TRUE(AppendCommentsModule(path, "note"));
    const std::string withComment = Folder.ReadFile("cut.kxr");
    EXPECT_FALSE(AppendDataToSaveFile(path, vars, next.data(), 24, reason));
    EXPECT_EQ(reason, "error on file cut.kxr: another module follows the data module");
    EXPECT_EQ(Folder.ReadFile("cut.kxr"), withComment);
}

// Each case spoils one thing only: the file, then the technique ID, then the variable list. The
// message therefore tells which check refused.
TEST_F(RecordingTest, InitSaveFileRefusals) {
    TFakeTechnique t(TechID, 124);
    std::string reason;
    EXPECT_FALSE(InitSaveFile(Folder.Root() + "missing.kxr", t, false, 12, false, reason));
    EXPECT_EQ(reason, "invalid file selected for saving data (missing.kxr)");
    Folder.WriteFile("a.kxr", "");
    // The code 124 is valid here, so the refusal comes from the ID alone.
    TFakeTechnique unknown(99999, 124);
    EXPECT_FALSE(InitSaveFile(Folder.Root() + "a.kxr", unknown, false, 12, false, reason));
    EXPECT_EQ(reason, "undefined technique selected (ID 99999)");
    t.Ids.clear();
    EXPECT_FALSE(InitSaveFile(Folder.Root() + "a.kxr", t, false, 12, false, reason));
    EXPECT_EQ(reason, "cannot initialize variables of file a.kxr");
}

TEST_F(RecordingTest, SettingsComeBackFromTheFile) {
    TFakeTechnique t(TechID, 124);
    // The range has to be set before NewRawFile, because InitSaveFile is what stores the settings
    // in the file.
    t.Tech.ERange->SetRange(0); // -2.5..2.5: the Ewe control range is stored as set
    const auto path = NewRawFile("set.kxr", t);
    EXPECT_EQ(t.Tech.Instrument.U8(2), 12);
    int32_t techID = 0;
    TParamBlock block;
    // A separate settings object, which did not get the range set on t, so the -2.5 checked below
    // can only come from the file.
    TTechniqueSettings back(124);
    std::string reason;
    ASSERT_TRUE(GetParamsFromFile(path, techID, block, back, reason)) << reason;
    EXPECT_EQ(techID, TechID);
    EXPECT_EQ(block.pBuf, std::vector<uint8_t>(static_cast<size_t>(TFakeTechnique::StepBytes(124)), 1));
    EXPECT_FLOAT_EQ(back.ERange->Emin, -2.5f);
    EXPECT_EQ(back.CellChar, t.Tech.CellChar);
    EXPECT_FALSE(GetParamsFromFile(Folder.Root() + "no.kxr", techID, block, back, reason));
    EXPECT_EQ(reason, "File no.kxr does not exist !");

    // A file of a technique the program does not offer.
    int16_t code = 0;
    // Finds the first code from 1 to 134 without a technique ID, instead of fixing a number that
    // would go out of date when the table grows. The loop ends as soon as code is set, and 0
    // afterwards means none was found.
    for (int c = 1; c <= 134 && code == 0; ++c) {
        int32_t id = 0;
        if (!lu::foundation::TechIDTable().GetTechID(static_cast<int16_t>(c), id))
            code = static_cast<int16_t>(c);
    }
    ASSERT_NE(code, 0);
    TDataFileRec rec;
    rec.FileName = Folder.Root() + "old.kxr";
    TFileVarRec h = Vars({4, 6});
    TCellCharacteristics cell;
    InitCellCharacteristics(cell);
    std::string error;
    // The file is made directly from the code, since InitSaveFile needs a known technique ID and
    // would refuse this one.
    ASSERT_TRUE(CreateEmptyDataFile(rec, h, cell, code, error)) << error;
    EXPECT_FALSE(GetParamsFromFile(rec.FileName, techID, block, back, reason));
    EXPECT_EQ(reason, "Cannot load settings of file old.kxr ! \r\n" +
                          lu::catalogue::TechniqueTables().TechniqueName(code) +
                          " is not compatible with Ondrix Luvenor !");
}

// Reads and writes single values through TKXRfile, then opens the file separately to see that a
// written value really reached it.
TEST_F(RecordingTest, PointByPointAccess) {
    TFakeTechnique t(TechID, 124);
    const auto path = NewRawFile("kxr.kxr", t);
    const auto vars = Vars({4, 6, 8, 24});
    std::string reason;
    auto pts = Points(3, 0, 2.6);
    // Offset 24 + 16 is the cycle number of the second point, so the three points carry cycles
    // 2.6, 2.2 and 2.6.
    PutF64(&pts[24 + 16], 2.2);
    ASSERT_TRUE(AppendDataToSaveFile(path, vars, pts.data(), 72, reason));
    bool failed = true;
    TKXRfile f(path, failed);
    ASSERT_FALSE(failed);
    EXPECT_EQ(f.GetNbPts(), 3);
    EXPECT_EQ(f.GetExpCode(), 124);
    int32_t cycle = 0;
    // The stored double is rounded to the nearest integer: 2.6 gives 3 and 2.2 gives 2. Cutting
    // off the fraction would give 2 for both.
    ASSERT_TRUE(f.GetCycle(0, cycle));
    EXPECT_EQ(cycle, 3);
    ASSERT_TRUE(f.GetCycle(1, cycle));
    EXPECT_EQ(cycle, 2);
    // Starts at 1 so that the 0 found afterwards proves that a failed read resets the output.
    float freq = 1;
    EXPECT_FALSE(f.GetFreq(0, freq)); // not in this file
    EXPECT_EQ(freq, 0);
    // The arguments are point, variable and value, with points from 0 and variables from 1. Of
    // three points, index 2 is the last, so point 3 is refused, and so is variable 0.
    EXPECT_TRUE(f.WriteData(2, 2, 1.75));
    EXPECT_FALSE(f.WriteData(3, 2, 1.75));
    EXPECT_FALSE(f.WriteData(0, 0, 1.75));
    ASSERT_TRUE(f.WriteCycle(2, 7));
    ASSERT_TRUE(f.GetCycle(2, cycle));
    EXPECT_EQ(cycle, 7);
    TFileVarRec h;
    TDataFileRec r;
    // Opened anew while f still exists, so the value must already be in the file and not just in
    // what f keeps in memory.
    ASSERT_TRUE(OpenFileData(path, h, r));
    double v = 0;
    ASSERT_TRUE(GetPointValue(2, 2, h, r, v));
    EXPECT_FLOAT_EQ(v, 1.75);
    bool missing = false;
    TKXRfile none(Folder.Root() + "none.kxr", missing);
    EXPECT_TRUE(missing);
    EXPECT_EQ(none.GetNbPts(), 0);
}

TEST_F(RecordingTest, KindsOfFiles) {
    TFakeTechnique t(TechID, 124);
    // The .txt name is deliberate: the kind comes from the content, so a modular file is
    // recognised under any extension.
    const auto path = NewRawFile("modular.txt", t);
    EXPECT_EQ(GetDataFileKind(path), 1);
    // The heading alone, 17 characters with nothing after it, does not count as a text file. The
    // same heading followed by a line break and more text gives kind 2.
    Folder.WriteFile("short.kxt", "Ondrix ASCII FILE");
    EXPECT_EQ(GetDataFileKind(Folder.Root() + "short.kxt"), 0);
    Folder.WriteFile("text.kxt", "Ondrix ASCII FILE\r\nmore lines here");
    EXPECT_EQ(GetDataFileKind(Folder.Root() + "text.kxt"), 2);
    Folder.WriteFile("xlq.kxt", "XLQ ASCII FILE\r\n........");
    EXPECT_EQ(GetDataFileKind(Folder.Root() + "xlq.kxt"), 2);
    EXPECT_EQ(GetDataFileKind(Folder.Root() + "none"), 0);
    // Without a converter text files are refused and nothing is left behind.
    TFileVarRec h;
    TDataFileRec r;
    EXPECT_FALSE(OpenDataFile(Folder.Root() + "text.kxt", h, r, 0));
    ASSERT_TRUE(OpenDataFile(path, h, r, 0));
    EXPECT_EQ(GetFileOrigName(r), path);
    EXPECT_FLOAT_EQ(r.Area, 0.001f);
    EXPECT_EQ(r.AreaUnit, 2);
    // Within the C++ literals each backslash is written twice, so the first path really holds a
    // doubled backslash, which is reduced to one. The second path has single ones and must come
    // back unchanged.
    EXPECT_EQ(RemoveDoubleBackslash("C:\\\\data\\a.kxr"), "C:\\data\\a.kxr");
    EXPECT_EQ(RemoveDoubleBackslash("C:\\data\\a.kxr"), "C:\\data\\a.kxr");
}

// Writes a log module with two changes, reads it back in order, then updates the cell
// characteristics in place. The file's settings and its log each hold a copy of these, and both
// are checked.
TEST_F(RecordingTest, LogModuleHistory) {
    TFakeTechnique t(TechID, 124);
    const auto path = NewRawFile("log.kxr", t);
    TLogHead head;
    head.ExpCode = 124;
    InitCellCharacteristics(head.CellChar);
    ResetEweCtrlSettings(head.AdvParams, 0);
    // This flag is set here and must read back as 0, because the instrument byte set on the next
    // line is 255.
    head.AdvParams.SetU8(62, 1);
    head.Instrument.SetU8(2, 255);
    // One version text uses a point and the other a comma. Both are accepted as the decimal sign:
    // "5.56" is reported as 556 and "1,02" as 102.
    head.RunInfo.SetStr(380, 6, "5.56");
    head.RunInfo.SetStr(373, 6, "1,02");
    head.RunInfo.SetU8(389, 12);
    head.LogRecord.SetU8(100, 9); // beyond the data part: not stored
    t.GetParams(head.Params);
    std::vector<TLogChange> changes(2);
    for (size_t i = 0; i < changes.size(); ++i) {
        // The two changes lie one day apart, 45000.5 and 45001.5, and have surfaces 2 and 3, so
        // they can be told apart and their order checked.
        changes[i].DateTime = 45000.5 + static_cast<double>(i);
        InitCellCharacteristics(changes[i].CellChar);
        changes[i].CellChar.SetF32(TCellCharacteristics::oSurface, 2.0f + static_cast<float>(i));
        t.GetParams(changes[i].Params);
    }
    ASSERT_TRUE(AppendLogModule(path, head, changes));
    // The count is filled in by AppendLogModule from the vector; the test never sets it.
    EXPECT_EQ(head.ChangeCount, 2);

    int h = -1;
    TLogHead back;
    int64_t pos = 0;
    TModuleHeader mh;
    ASSERT_TRUE(ReadLogModuleHead(h, path, true, back, pos, mh));
    EXPECT_EQ(back.ChangeCount, 2);
    EXPECT_EQ(back.AdvParams.U8(62), 0); // no instrument model: the range flag is cleared
    EXPECT_EQ(back.LogRecord.U8(100), 0);
    EXPECT_EQ(back.Params.pBuf, head.Params.pBuf);
    TLogChange c;
    // Changes are read one after another from the handle that ReadLogModuleHead left open, so the
    // head has to be read first. With two stored, the third call returns false.
    ASSERT_TRUE(ReadLogChange(h, back, c));
    EXPECT_DOUBLE_EQ(c.DateTime, 45000.5);
    ASSERT_TRUE(ReadLogChange(h, back, c));
    EXPECT_FALSE(ReadLogChange(h, back, c));
    // The handle belongs to the caller once the head has been read, and it is closed before the
    // file is opened for other work.
    CloseFileSafe(h);
    // pos is where the module's content starts. Adding the length from its header must land
    // exactly on the end of the file, as the log is the last module.
    EXPECT_EQ(pos + mh.Length, static_cast<int64_t>(Folder.ReadFile("log.kxr").size()));

    TDataFileRec rec;
    rec.FileName = path;
    int model = 0, v1 = 0, v2 = 0;
    ASSERT_TRUE(ReadFileDeviceInfo(rec, model, v1, v2));
    EXPECT_EQ(model, 12);
    EXPECT_EQ(v1, 556);
    EXPECT_EQ(v2, 102);
    rec.FileName = Folder.Root() + "none.kxr";
    EXPECT_FALSE(ReadFileDeviceInfo(rec, model, v1, v2));
    // On a failed read the model is set to 255 and does not keep the 12 of the call before.
    EXPECT_EQ(model, 255);

    // Updating the cell characteristics rewrites both records in place.
    TCellCharacteristics cell;
    InitCellCharacteristics(cell);
    cell.SetF32(TCellCharacteristics::oSurface, 7.5f);
    const auto size = Folder.ReadFile("log.kxr").size();
    ASSERT_TRUE(UpdateFileCellChar(path, 124, true, cell));
    // An unchanged size shows that the records were overwritten where they stand, so nothing after
    // them has moved.
    EXPECT_EQ(Folder.ReadFile("log.kxr").size(), size);
    TCellCharacteristics got;
    int16_t code = 0;
    ASSERT_TRUE(LoadCellCharOfFile(path, got, code));
    EXPECT_FLOAT_EQ(got.F32(TCellCharacteristics::oSurface), 7.5f);
    ASSERT_TRUE(ReadLogModuleHead(h, path, true, back, pos, mh));
    CloseFileSafe(h);
    EXPECT_FLOAT_EQ(back.CellChar.F32(TCellCharacteristics::oSurface), 7.5f);
    EXPECT_FALSE(UpdateFileCellChar(path, 6, false, cell)); // another technique's file
}

// The LOG record and the run information of older versions read with their fields of that time set as the
// versions after them expect.
TEST_F(RecordingTest, OlderLogAndRunInformationRecordsAreBroughtToTheirCurrentFields) {
    TFakeTechnique t(TechID, 124);
    const auto path = NewRawFile("old.kxr", t);
    TLogHead head;
    head.ExpCode = 124;
    InitCellCharacteristics(head.CellChar);
    ResetEweCtrlSettings(head.AdvParams, 0);
    head.LogRecord.SetU8(49, 5);
    head.LogRecord.SetI32(50, 77);
    head.RunInfo.SetStr(366, 6, "1.1");
    head.RunInfo.SetStr(373, 6, "2.2");
    head.RunInfo.SetStr(380, 6, "3.3");
    // Bytes 387 to 390 get the values 7, 8, 9 and 10, so each can be recognised in the table
    // below.
    for (size_t at : {387, 388, 389, 390})
        head.RunInfo.SetU8(at, static_cast<uint8_t>(at - 380));
    t.GetParams(head.Params);
    std::vector<TLogChange> none;
    ASSERT_TRUE(AppendLogModule(path, head, none));
    int h = -1;
    TLogHead back;
    int64_t pos = 0;
    TModuleHeader mh;
    ASSERT_TRUE(ReadLogModuleHead(h, path, true, back, pos, mh));
    CloseFileSafe(h);
    // Without changes the module holds the head only.
    EXPECT_EQ(back.ChangeCount, 0);
    EXPECT_EQ(pos + mh.Length, static_cast<int64_t>(Folder.ReadFile("old.kxr").size()));
    // Positions of the two version bytes that the loop rewrites. The LOG record's lies 4 bytes
    // into the module's content, and the run information's 5 + 305 + 146 = 456 bytes after it.
    const size_t logAt = static_cast<size_t>(pos) + 4, runAt = logAt + 5 + 305 + 146;
    // One row: the version written into the file and the fields expected after reading. The Log
    // members are fields of the LOG record and the Run members bytes of the run information, each
    // named by its offset.
    struct TCase {
        uint8_t Version;
        uint8_t Log49;
        int32_t Log50;
        std::string Text366;
        int Run387, Run388, Run389, Run390;
    };
    // A field that a version did not yet have gets a fixed value instead of the stored one. Bytes
    // 387 and 388 read as 16 and 20 below version 2 and as the stored 7 and 8 from then on; byte
    // 389 counts from version 3 and byte 390 from version 4.
    const TCase cases[] = {{0, 0, -1, "", 16, 20, 0, 0},
                           {1, 5, -1, "1.1", 16, 20, 0, 0},
                           {2, 5, 77, "1.1", 7, 8, 0, 0},
                           {3, 5, 77, "1.1", 7, 8, 9, 0},
                           {4, 5, 77, "1.1", 7, 8, 9, 10}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Version));
        // Every pass overwrites both version bytes and leaves the rest of the file as it was, so
        // the cases do not depend on their order.
        std::string bytes = Folder.ReadFile("old.kxr");
        // The LOG record's version stops at 2, so the rows for 3 and 4 differ only in the run
        // information.
        bytes[logAt] = static_cast<char>(std::min<uint8_t>(c.Version, 2));
        bytes[runAt] = static_cast<char>(c.Version);
        Folder.WriteFile("old.kxr", bytes);
        ASSERT_TRUE(ReadLogModuleHead(h, path, true, back, pos, mh));
        CloseFileSafe(h);
        EXPECT_EQ(back.LogRecord.U8(49), c.Log49);
        EXPECT_EQ(back.LogRecord.I32(50), c.Log50);
        EXPECT_EQ(back.RunInfo.Str(366, 6), c.Text366);
        EXPECT_EQ(back.RunInfo.Str(380, 6), c.Version == 0 ? "" : "3.3");
        EXPECT_EQ(back.RunInfo.U8(387), c.Run387);
        EXPECT_EQ(back.RunInfo.U8(388), c.Run388);
        EXPECT_EQ(back.RunInfo.U8(389), c.Run389);
        EXPECT_EQ(back.RunInfo.U8(390), c.Run390);
    }
}

} // namespace

namespace {

// Another process (a second copy of the program) that holds the recording locks of some files until
// told to let go.
lu::test::TOtherProcess OtherCopy(const std::vector<std::string>& files) {
    // The file list is captured by value because the function runs in the other process and must
    // not depend on the caller's vector.
    return lu::test::TOtherProcess([files] {
        std::string reason;
        return (new TRecordingLocks)->Take(files, reason); // kept until the process ends
    });
}

} // namespace

// A second copy of the program wrote its points into the files of a run the first copy was recording.
// The recording copy's lock now refuses it, naming the file and the copy; within one copy the lock is
// shared, and it goes with the run.
TEST(RecordingLocks, AFileRecordedByAnotherCopyIsRefused) {
    lu::test::TTempProgramFolder tmp;
    const std::string a = tmp.Root() + "run_a.kxr", b = tmp.Root() + "run_b.kxr";
    tmp.WriteFile("run_a.kxr", "points of the first copy");
    tmp.WriteFile("run_b.kxr", "");
    // One listed file does not exist. The other copy is still expected to hold its locks, so a
    // missing name does not make Take fail here.
    lu::test::TOtherProcess other = OtherCopy({a, tmp.Root() + "missing.kxr"});
    ASSERT_TRUE(other.Holding());
    // RecordingCopyOf gives the process number of the copy that holds the file, or 0 when nobody
    // does.
    EXPECT_EQ(RecordingCopyOf(a), other.Pid());
    EXPECT_EQ(RecordingCopyOf(b), 0);

    TRecordingLocks mine;
    std::string reason;
    // The free file b comes first and the held file a second, so the refusal has to name a and not
    // simply the first of the list.
    EXPECT_FALSE(mine.Take({b, a}, reason));
    EXPECT_EQ(reason, "the file " + a + " is being recorded by another copy of the program (process " +
                          std::to_string(other.Pid()) + ")");
    EXPECT_EQ(tmp.ReadFile("run_a.kxr"), "points of the first copy");
    mine.ReleaseAll();

    other.Quit();
    EXPECT_EQ(RecordingCopyOf(a), 0);
    // With the other process gone its lock is gone too, and the same file can be taken. The empty
    // name in the list is passed over without a refusal.
    ASSERT_TRUE(mine.Take({a, b, ""}, reason)) << reason;
    EXPECT_EQ(RecordingCopyOf(a), lu::test::TOtherProcess::OwnPid());
    TRecordingLocks sameCopy; // another experiment of this copy: its own checks keep them apart
    EXPECT_TRUE(sameCopy.Take({a}, reason)) << reason;
    mine.ReleaseAll();
    EXPECT_EQ(RecordingCopyOf(a), lu::test::TOtherProcess::OwnPid()); // still held by the second holder
    sameCopy.ReleaseAll();
    EXPECT_EQ(RecordingCopyOf(a), 0);

    // This copy's own writer's lock is not in the way of its recording lock.
    ASSERT_TRUE(mine.Take({a}, reason));
    TWriterLock writer(a);
    EXPECT_TRUE(writer.Held());
}

// Once made, a run's files are marked with the channel that records each: no routine replaces or removes
// them, the run of another copy is told which channel holds a file, and the marks go with the run (the
// other holder of this copy keeps its recording lock, without a mark).
TEST(RecordingLocks, MarkedFilesNameTheirChannelUntilTheRunEnds) {
    lu::test::TTempProgramFolder tmp;
    const std::string a = tmp.Root() + "run_ch2.kxr", b = tmp.Root() + "run_ch5.kxr";
    const std::string go = tmp.Root() + "go";
    tmp.WriteFile("run_ch2.kxr", "points of channel 2");
    tmp.WriteFile("run_ch5.kxr", "points of channel 5");
    // Another copy (made before this one takes anything), starting a run on b at "go".
    const std::string told = "the file " + b +
                             " is being recorded by channel 5 of another copy of the program (process " +
                             std::to_string(lu::test::TOtherProcess::OwnPid()) + ")";
    lu::test::TOtherProcess other(
        [&] {
            // Waits for the file "go" by looking once per millisecond, up to 60,000 times, so the
            // process cannot hang for ever if the signal never comes.
            for (int i = 0; i < 60'000 && !DataFileExists(go); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::string why;
            // The answer is true only when the lock is refused and the message matches word for
            // word, channel number included.
            return !TRecordingLocks().Take({b}, why) && why == told;
        },
        false);
    TRecordingLocks run, sameCopy;
    std::string reason;
    ASSERT_TRUE(run.Take({a, b}, reason)) << reason;
    ASSERT_TRUE(sameCopy.Take({a}, reason)) << reason;
    EXPECT_EQ(lu::platform::RecordingHolderOf(a).Channel, -1) << "taken, not recorded yet";
    // Files and channels are paired by position: a with 2, b with 5. The third file was never
    // taken by run, and naming it must not disturb the other two.
    run.MarkRecorded({a, b, tmp.Root() + "not-taken.kxr"}, {2, 5, 7});
    EXPECT_EQ(lu::platform::RecordingHolderOf(a).Channel, 2);
    EXPECT_EQ(lu::platform::RecordingHolderOf(b).Channel, 5);
    // Deleting is refused even to the copy that records the file. After run.ReleaseAll the same
    // call on b succeeds, so it is the mark or lock that prevents it.
    EXPECT_FALSE(lu::platform::DeleteFile(b));
    EXPECT_EQ(tmp.ReadFile("run_ch5.kxr"), "points of channel 5");
    // The signal comes only after the marks are set. Earlier, the other copy would not find
    // channel 5 in its refusal and would answer false.
    tmp.WriteFile("go", "");
    EXPECT_TRUE(other.WaitForAnswer()) << told;
    other.Quit();
    run.ReleaseAll();
    EXPECT_EQ(lu::platform::RecordingHolderOf(a).Channel, -1);
    EXPECT_EQ(RecordingCopyOf(a), lu::test::TOtherProcess::OwnPid()) << "the second holder's lock stays";
    EXPECT_TRUE(lu::platform::DeleteFile(b));
}

// Run files are locked before they are made: a copy refused because another one records a file takes
// back the files it had just made, and never empties the other's.
TEST(RecordingLocks, MissingFilesAreMadeLockedAndTakenBackOnARefusal) {
    lu::test::TTempProgramFolder tmp;
    const std::string a = tmp.Root() + "new_a.kxr", b = tmp.Root() + "run_b.kxr";
    tmp.WriteFile("run_b.kxr", "points of the other copy");
    lu::test::TOtherProcess other = OtherCopy({b});
    ASSERT_TRUE(other.Holding());
    TRecordingLocks mine;
    std::string reason;
    // The last argument asks for missing files to be made. The new file a stands before the held
    // file b, so there is something to take back when b refuses.
    EXPECT_FALSE(mine.Take({a, b}, reason, true));
    // rfind with position 0 tests whether the message starts with this text; the process number at
    // its end is left out.
    EXPECT_EQ(reason.rfind("the file " + b + " is being recorded by another copy", 0), 0u) << reason;
    EXPECT_FALSE(DataFileExists(a));
    EXPECT_TRUE(mine.Empty());
    EXPECT_EQ(tmp.ReadFile("run_b.kxr"), "points of the other copy");
    other.Quit();
    ASSERT_TRUE(mine.Take({a, b}, reason, true)) << reason;
    EXPECT_TRUE(DataFileExists(a));
    EXPECT_EQ(RecordingCopyOf(a), lu::test::TOtherProcess::OwnPid());
    EXPECT_TRUE(mine.Unprotected().empty());
}

// Two copies preparing the same run at the same moment, again and again: whichever takes the locks
// empties and writes the files, and the other never empties or writes them meanwhile.
TEST(RecordingLocks, TwoCopiesStartingTogetherNeverEmptyEachOthersFiles) {
    lu::test::TTempProgramFolder tmp;
    const std::vector<std::string> files = {tmp.Root() + "race_1.kxr", tmp.Root() + "race_2.kxr"};
    // The start lies 300 ms ahead so that both copies are up and waiting by then and begin their
    // first round together.
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // One copy's preparations; false when a file it holds changed under it.
    const auto prepare = [files, start](char mark) {
        std::this_thread::sleep_until(start);
        for (int round = 0; round < 200; ++round) {
            // Declared inside the loop, so the locks last for one round and the other copy gets
            // its chance between rounds.
            TRecordingLocks locks;
            std::string reason;
            // A refusal is a normal result here, as the other copy is at work; the round is
            // skipped without touching the files.
            if (!locks.Take(files, reason, true)) continue;
            const std::string text(16, mark);
            for (const std::string& file : files) {
                if (!lu::platform::CreateEmptyFile(file)) return false;
                // The temporary stream is closed at the end of the statement, so the text is in
                // the file before it is read back. Appending makes foreign bytes show as extra
                // text rather than being overwritten.
                std::ofstream(file, std::ios::binary | std::ios::app) << text;
            }
            // Holds the files a little longer, giving the other copy time to interfere if the lock
            // did not stop it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            for (const std::string& file : files) {
                std::ifstream in(file, std::ios::binary);
                const std::string read((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
                // Copy a expects exactly sixteen letters a. A file emptied meanwhile reads as
                // nothing, and one the other copy wrote to contains the letter b.
                if (read != text) return false;
            }
        }
        return true;
    };
    // The other copy is forked before this copy's thread starts: a child forked while a thread runs may
    // inherit a lock that thread held (the allocator's) and wait for it for ever.
    lu::test::TOtherProcess other([&] { return prepare('b'); }, false);
    // Stays false until the thread stores its result, and is read only after the join.
    std::atomic<bool> mine{false};
    std::thread here([&] { mine = prepare('a'); });
    here.join();
    EXPECT_TRUE(other.WaitForAnswer()) << "the other copy saw its files change";
    EXPECT_TRUE(mine.load()) << "this copy saw its files change";
}
