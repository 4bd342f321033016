/*
 * Exercises the data file writer against real files in a temporary folder, then reads the results
 * back through the library's readers and as raw bytes. The fixture builds settings, a variable
 * header and point bytes; creating a file from them fills the file record with the point size and
 * the offset of the first point, which later appends and byte checks rely on. Creation must
 * therefore come before any append. The cases cover a full round trip, settings normalised on
 * writing, the in-place point count, repair after interrupted appends, refused appends, locking
 * between writers, and custom units.
 */
#include <gtest/gtest.h>

#include "catalogue/TechniqueTables.h"
#include "datafiles/FileSettingsLoader.h"
#include "DataFileBuilder.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "TestTables.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/RefElectrodes.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

// Shared state is the temporary folder and the log, which is kept outside the fixture. Library
// calls take full paths built from Folder.Root(), while Folder.ReadFile and Folder.WriteFile take
// the bare file name.
class DataFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        lu::foundation::InitRefElectrodes();
        // Discards lines left by earlier tests, because several cases compare the log exactly or
        // expect it to be empty.
        TakeDataLogLines();
    }
    // Bytes of two steps of exp code 6 in its stored layout.
    static int ParamBytes() {
        // The size comes from the technique tables, not from a fixed number, so the module lengths
        // expected below follow the tables if the step layout of exp code 6 changes.
        const auto& t = lu::catalogue::TechniqueTables();
        return 2 * lu::catalogue::StepSize(6, t.NB_PARAM_GRID[6], t.PARAM_TYPE_FILE);
    }
    // Settings that make the writer produce every optional part: a non-zero resistance for the IR
    // block, a configured external device and two custom units. Cases that need fewer modules
    // clear these fields before calling Create. The distinct values let the round trip detect a
    // field that was lost or moved.
    TFileSettings Settings() {
        TFileSettings s;
        s.ExpCode = 6;
        InitCellCharacteristics(s.CellChar);
        // The byte 0xB5 lies outside ASCII, so a text conversion on the way to the file or back
        // would show in the CellChar comparison.
        s.CellChar.SetStr(TCellCharacteristics::oComments, 255, "cell \xB5 comment");
        ResetEweCtrlSettings(s.AdvParams, 0);
        s.AdvParams.SetU8(TAdvancedParams::oEweRangeSet, 1);
        s.AdvParams.SetU8(75, 1);
        s.RecordOptions.SetU8(TRecordOptions::oRecEce, 1);
        s.RecordOptions.SetF32(TRecordOptions::oAin1Max, 2.5f);
        s.Instrument.SetU8(TInstrumentBlock::oModelCode, 12);
        s.Instrument.SetU8(TInstrumentBlock::oAverageAll, 1);
        // Two steps of the real layout of the exp code, bytes 0, 1, 2 ...
        s.Params.NbSweep = 2;
        s.Params.NbParam = lu::catalogue::TechniqueTables().NB_PARAM_GRID[6];
        // pBuf, BufSize, NbSweep and NbParam must agree: two steps of the stored layout, with
        // BufSize equal to the buffer's length. The ascending bytes, wrapping after 255, reveal a
        // shift or a cut.
        s.Params.pBuf.assign(static_cast<size_t>(ParamBytes()), 0);
        for (size_t i = 0; i < s.Params.pBuf.size(); ++i)
            s.Params.pBuf[i] = static_cast<uint8_t>(i);
        s.Params.BufSize = ParamBytes();
        s.IRComp.SetU8(TIRCompensation::oPresent, 1);
        s.IRComp.SetF32(TIRCompensation::oResistance, 12.5f);
        s.IRComp.SetU8(TIRCompensation::oSelected, 1);
        ClearExtDevConfig(s.ExtDevice);
        s.ExtDevice.SetU8(TExtDevConfig::oKind, 1);
        s.ExtDevice.SetU8(TExtDevConfig::oDevice, 3);
        s.ExtDevice.SetU8(TExtDevConfig::oAin1, 1);
        // The label is written straight after the one-byte oAin1 flag, hence the + 1.
        s.ExtDevice.SetStr(TExtDevConfig::oAin1 + 1, 23, "pH/u");
        s.CustomUnits = {"speed/rpm", "flow/mL"};
        return s;
    }
    // Ids keep the order given, and NbVar is their number. The point count stays at its initial
    // value of 0, and successful appends advance it.
    TFileVarRec Header(std::initializer_list<int> ids) {
        TFileVarRec h;
        size_t k = 0;
        for (int id : ids)
            h.VarIds[k++] = static_cast<uint16_t>(id);
        h.NbVar = static_cast<uint8_t>(k);
        return h;
    }
    // Creates the file and closes it, so each case reopens it by path as a separate writer or
    // reader would. `s`, `h` and `rec` are passed by reference: the writer may normalise the
    // settings, and it fills `rec` with PointSize and DataOffset.
    std::string Create(const std::string& name, TFileSettings& s, TFileVarRec& h, TDataFileRec& rec) {
        rec.FileName = Folder.Root() + name;
        int handle = -1;
        int64_t size = 0;
        std::string error;
        // EXPECT, not ASSERT, because a fatal assertion can't be used in a function that returns a
        // value.
        EXPECT_TRUE(CreateDataFile(rec, handle, h, s, true, true, size, error)) << error;
        CloseFileSafe(handle);
        return rec.FileName;
    }
    // Bytes repeat every 7 while a point here takes 17, so each point starts 3 further into the
    // pattern (0, 3, 6, 2, 5 for five points). Neighbouring points thus differ, and a misplaced or
    // overwritten one shows up.
    std::vector<uint8_t> Points(int n, int pointSize, uint8_t seed) {
        std::vector<uint8_t> p(static_cast<size_t>(n * pointSize));
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = static_cast<uint8_t>(seed + i % 7);
        // Variable 1 sits in the flag byte at the start of a point, with the mode in its low two
        // bits. With seed 10, the second point starts at byte 17: 10 + 17 % 7 = 13, and 13 & 3 =
        // 1.
        for (int i = 0; i < n; ++i)
            p[static_cast<size_t>(i * pointSize)] &= 0x03; // a mode in the flag byte
        return p;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(DataFileWriterTest, ARawFileReadsBackWhatWasWritten) {
    TFileSettings s = Settings();
    TFileVarRec h = Header({1, 4, 6, 8});
    TDataFileRec rec;
    const auto path = Create("run.kxr", s, h, rec);
    // One flag byte plus 16 bytes for the other three variables.
    EXPECT_EQ(rec.PointSize, 17);

    std::vector<TModuleEntry> modules;
    std::string error;
    ASSERT_TRUE(ListModules(path, modules, error)) << error;
    ASSERT_EQ(modules.size(), 4u);
    EXPECT_EQ(modules[0].Header.ShortName, kSetShort);
    // The final 79 bytes are the IR block, present because the resistance is not zero.
    EXPECT_EQ(modules[0].Header.Length, 1800 + ParamBytes() + 79);
    EXPECT_EQ(modules[1].Header.ShortName, kExtDevShort);
    EXPECT_EQ(modules[1].Header.Length, 439);
    EXPECT_EQ(modules[2].Header.ShortName, kCustUnShort);
    EXPECT_EQ(modules[2].Header.Length, 879);
    EXPECT_EQ(modules[3].Header.ShortName, kDataShort);
    EXPECT_EQ(modules[3].Header.Version, 2);
    // Just the data header: no points have been appended yet. Every append adds its bytes to this
    // length.
    EXPECT_EQ(modules[3].Header.Length, 405);

    // Appends while a reader has the file open.
    const auto pts = Points(5, 17, 10);
    // The first three points go in before the reader opens the file and the last two after, so the
    // reader's count of 3 can be told from the writer's count of 5.
    ASSERT_TRUE(AppendDataToFile(pts.data(), 3 * 17, h, 1, rec));
    TFileVarRec rh;
    TDataFileRec rr;
    ASSERT_TRUE(OpenFileDataCache(path, rh, rr));
    EXPECT_EQ(rh.NbPoints, 3);
    ASSERT_TRUE(AppendDataToFile(pts.data() + 3 * 17, 2 * 17, h, 1, rec));
    double v = 0;
    ASSERT_TRUE(GetPointValue(2, 3, rh, rr, v)); // the reader still sees its 3 points
    EXPECT_EQ(h.NbPoints, 5);
    // An ordinary append finds nothing to correct and therefore logs nothing.
    EXPECT_TRUE(TakeDataLogLines().empty());

    // Everything reads back.
    TFileSettings back;
    int handle = -1;
    std::string why;
    ASSERT_TRUE(LoadFileSettings(handle, path, true, back, &why)) << why;
    // The handle went in as -1, so the loader opened the file itself and must not leave it open
    // for the caller.
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(back.ExpCode, 6);
    EXPECT_EQ(back.CellChar, s.CellChar);
    EXPECT_EQ(back.RecordOptions, s.RecordOptions);
    EXPECT_EQ(back.Instrument, s.Instrument);
    EXPECT_EQ(back.AdvParams, s.AdvParams);
    EXPECT_EQ(back.IRComp.F32(TIRCompensation::oResistance), 12.5f);
    EXPECT_EQ(back.IRComp.U8(TIRCompensation::oPresent), 1);
    EXPECT_EQ(back.Params.pBuf, s.Params.pBuf);
    EXPECT_EQ(back.Params.NbSweep, 2);
    EXPECT_EQ(back.ExtDevice, s.ExtDevice);
    // The technique catalogue's readers see the same settings through the data files' loader.
    uint16_t loadedCode = 0;
    TParamBlock loaded;
    // The loader returns just the exp code and the parameter block, which must match what the full
    // settings reader gave.
    ASSERT_TRUE(DataFileSettingsLoader().LoadFileSettings(path, loadedCode, loaded));
    EXPECT_EQ(loadedCode, 6);
    EXPECT_EQ(loaded.pBuf, s.Params.pBuf);
    EXPECT_FALSE(DataFileSettingsLoader().LoadFileSettings(path + ".missing", loadedCode, loaded));
    EXPECT_EQ(back.CustomUnits, s.CustomUnits);

    TFileVarRec h2;
    TDataFileRec r2;
    ASSERT_TRUE(OpenFileData(path, h2, r2));
    EXPECT_EQ(h2.NbPoints, 5);
    const std::string bytes = Folder.ReadFile("run.kxr");
    // 85 bytes are 5 points of 17: the points end the file, in order and without a gap between the
    // two appends.
    EXPECT_EQ(bytes.substr(bytes.size() - 85), std::string(pts.begin(), pts.end()));
}

// A zero resistance drops the IR block even though Settings() marked it as present. The checks on
// `s` after Create show that the writer normalises the caller's own settings, not merely the bytes
// in the file: byte 0 of AdvParams goes from 7 to 1 and byte 3 from 1 to 0.
TEST_F(DataFileWriterTest, SettingsModuleWithoutResistanceHasNoIRBlock) {
    TFileSettings s = Settings();
    s.IRComp.SetF32(TIRCompensation::oResistance, 0.0f);
    s.AdvParams.SetU8(0, 7);
    s.AdvParams.SetU8(3, 1);
    s.AdvParams.SetU8(4, 5);
    ClearExtDevConfig(s.ExtDevice);
    s.CustomUnits.clear();
    TFileVarRec h = Header({4, 6});
    TDataFileRec rec;
    const auto path = Create("noir.kxr", s, h, rec);
    EXPECT_EQ(s.IRComp.U8(TIRCompensation::oPresent), 0);
    EXPECT_EQ(s.AdvParams.U8(0), 1);
    EXPECT_EQ(s.AdvParams.U8(3), 0);
    std::vector<TModuleEntry> modules;
    std::string error;
    ASSERT_TRUE(ListModules(path, modules, error));
    ASSERT_EQ(modules.size(), 2u); // no external device, no custom units
    EXPECT_EQ(modules[0].Header.Length, 1800 + ParamBytes());
    // Data positions differ by the first module's data plus the 57-byte header of the next module.
    EXPECT_EQ(modules[1].DataPos, modules[0].DataPos + 1800 + ParamBytes() + 57);
}

TEST_F(DataFileWriterTest, UpdatePointCountChangesEightBytes) {
    TFileSettings s = Settings();
    TFileVarRec h = Header({1, 4, 6, 8});
    TDataFileRec rec;
    const auto path = Create("cnt.kxr", s, h, rec);
    const std::string before = Folder.ReadFile("cnt.kxr");
    int handle = OpenFileShared(path, fmReadWrite);
    // The four bytes of this count all differ, so a wrong byte order would be caught when it is
    // read back.
    ASSERT_TRUE(UpdatePointCount(handle, 0x01020304, rec.DataOffset, 17));
    CloseFileSafe(handle);
    const std::string after = Folder.ReadFile("cnt.kxr");
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    // Two 4-byte fields may change, the point count and the module length. It is an upper bound
    // because a new byte can happen to equal the old one. The file size stays the same, as no
    // points are written.
    EXPECT_LE(changed, 8);
    // The count is the first field of the 405-byte data header, which ends where the points begin.
    EXPECT_EQ(GetI32(reinterpret_cast<const uint8_t*>(after.data()) + rec.DataOffset - 405), 0x01020304);
}

// An append stopped after its points, before their count: the whole point it left is kept, the part
// of a point after it is written over.
TEST_F(DataFileWriterTest, AppendRepairsAPartlyRecordedFile) {
    TFileSettings s = Settings();
    TFileVarRec h = Header({1, 4, 6, 8});
    TDataFileRec rec;
    const auto path = Create("rep.kxr", s, h, rec);
    const auto pts = Points(5, 17, 1);
    ASSERT_TRUE(AppendDataToFile(pts.data(), 3 * 17, h, 2, rec));
    {
        int handle = OpenFileShared(path, fmReadWrite);
        FileSeek(handle, 0, 2);
        // Adds 25 bytes at the end of the file: the whole fourth point and 8 bytes of the fifth.
        // Count and length still say 3.
        FileWrite(handle, pts.data() + 3 * 17, 17 + 8);
        CloseFileSafe(handle);
    }
    // Clears the log so the exact comparison below sees only what the repairing append reports.
    TakeDataLogLines();
    const auto fresh = Points(1, 17, 100);
    ASSERT_TRUE(AppendDataToFile(fresh.data(), 17, h, 2, rec));
    EXPECT_EQ(h.NbPoints, 5);
    // The three lines follow the repair. The whole point past the count raises 3 to 4, the
    // caller's count is corrected to 4, then the size DataOffset + 76 is found to exceed
    // DataOffset + 68 by the 8 stray bytes. The new point is written at DataOffset + 68, which
    // makes five.
    EXPECT_EQ(
        TakeDataLogLines(),
        (std::vector<std::string>{
            "OpenDataFileHeader() file rep.kxr : 1 whole points lie past NbPts = 3, 4 points recovered !",
            "AppendDataToFile() error on file rep.kxr, channel 2 : NbPts = 3 does not corresponds to the "
            "file number of points = 4, corrected !",
            "AppendDataToFile() error on file rep.kxr, channel 2 : file size = " +
                std::to_string(rec.DataOffset + 4 * 17 + 8) +
                " does not corresponds to Offset + NbPts * PointSize = " + std::to_string(rec.DataOffset) +
                " + 4 * 17 = " + std::to_string(rec.DataOffset + 4 * 17) + ", corrected !"}));
    const std::string bytes = Folder.ReadFile("rep.kxr");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(rec.DataOffset + 5 * 17));
    EXPECT_EQ(bytes.substr(static_cast<size_t>(rec.DataOffset), 4 * 17),
              std::string(pts.begin(), pts.begin() + 4 * 17));
    EXPECT_EQ(bytes.substr(bytes.size() - 17), std::string(fresh.begin(), fresh.end()));
}

TEST_F(DataFileWriterTest, AnAppendCutBetweenCountAndLengthKeepsEveryWholePoint) {
    TFileSettings s = Settings();
    TFileVarRec h = Header({1, 4, 6, 8});
    TDataFileRec rec;
    const auto path = Create("cut.kxr", s, h, rec);
    const auto pts = Points(5, 17, 1);
    ASSERT_TRUE(AppendDataToFile(pts.data(), 3 * 17, h, 2, rec));
    ASSERT_TRUE(AppendDataToFile(pts.data() + 3 * 17, 2 * 17, h, 2, rec));
    // The second append stopped after its points and the count: the module length still says 3.
    {
        int handle = OpenFileShared(path, fmReadWrite);
        uint8_t b[4];
        // Puts back the length that held before the second append: 405 + 51 = 456 instead of 405 +
        // 85 = 490.
        PutI32(b, 405 + 3 * 17);
        // The length field starts 16 bytes before the end of the module header, and the data
        // header takes 405 more before the first point: 405 + 16 = 421.
        ASSERT_EQ(FileSeek(handle, rec.DataOffset - 421, 0), rec.DataOffset - 421);
        ASSERT_TRUE(FileWrite(handle, b, 4));
        CloseFileSafe(handle);
    }
    TFileVarRec read;
    TDataFileRec readRec;
    ASSERT_TRUE(OpenFileData(path, read, readRec));
    EXPECT_EQ(read.NbPoints, 5);
    ClearFileRecord(read, readRec);
    // The next append goes after the five points instead of over the last two.
    TFileVarRec restarted = Header({1, 4, 6, 8});
    // Stands for a writer that trusted the shorter length. Its count of 3 must be raised to the 5
    // points in the file before the new one is added, giving 6.
    restarted.NbPoints = 3;
    const auto fresh = Points(1, 17, 100);
    ASSERT_TRUE(AppendDataToFile(fresh.data(), 17, restarted, 2, rec));
    EXPECT_EQ(restarted.NbPoints, 6);
    const std::string bytes = Folder.ReadFile("cut.kxr");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(rec.DataOffset + 6 * 17));
    EXPECT_EQ(bytes.substr(static_cast<size_t>(rec.DataOffset), 5 * 17), std::string(pts.begin(), pts.end()));
}

// A refused append must leave the file's bytes as they were, so the contents are compared around
// the refusals.
TEST_F(DataFileWriterTest, AppendRefusals) {
    TFileSettings s = Settings();
    TFileVarRec h = Header({1, 4, 6, 8});
    TDataFileRec rec;
    const auto path = Create("ref.kxr", s, h, rec);
    const auto pts = Points(2, 17, 1);
    const std::string before = Folder.ReadFile("ref.kxr");
    // 20 bytes would be one point and 3 bytes of another.
    EXPECT_FALSE(AppendDataToFile(pts.data(), 20, h, 3, rec));
    EXPECT_EQ(TakeDataLogLines().at(0),
              "AppendDataToFile() error on file ref.kxr, channel 3 : DataSize = 20 is not a "
              "multiple of PointSize = 17 !");
    // 13 bytes pass the multiple-of-PointSize test against the altered record, so the refusal has
    // to come from comparing with the point size found in the file. Copies keep `h` and `rec`
    // usable for the appends below.
    TDataFileRec wrong = rec;
    wrong.PointSize = 13;
    TFileVarRec hw = h;
    hw.NbPoints = 1;
    EXPECT_FALSE(AppendDataToFile(pts.data(), 13, hw, 3, wrong));
    EXPECT_EQ(TakeDataLogLines().at(0),
              "AppendDataToFile() error on file ref.kxr, channel 3 : PointSize = 13 does not "
              "corresponds to file point size = 17 ! ");
    EXPECT_EQ(Folder.ReadFile("ref.kxr"), before);
    // Another module after the data module is never overwritten.
    ASSERT_TRUE(AppendDataToFile(pts.data(), 17, h, 3, rec));
    ASSERT_TRUE(AppendCommentsModule(path, "a comment"));
    const std::string withComment = Folder.ReadFile("ref.kxr");
    // The data module is no longer last, so more points would run into the comment. The same call
    // succeeded just before the comment was added.
    EXPECT_FALSE(AppendDataToFile(pts.data(), 17, h, 3, rec));
    EXPECT_EQ(Folder.ReadFile("ref.kxr"), withComment);
    std::string text;
    ASSERT_TRUE(ReadCommentsModule(path, text));
    EXPECT_EQ(text, "a comment");
    TDataFileRec missing = rec;
    missing.FileName = Folder.Root() + "none.kxr";
    EXPECT_FALSE(AppendDataToFile(pts.data(), 17, h, 4, missing));
    // Takes the last line, since the log has not been emptied since the earlier appends.
    EXPECT_EQ(TakeDataLogLines().back(),
              "AppendDataToFile() error : saved file none.kxr does not exist (channel 4)!");
}

TEST_F(DataFileWriterTest, WritersWaitForEachOtherReadersNever) {
    TFileSettings s = Settings();
    TFileVarRec h = Header({1, 4, 6, 8});
    TDataFileRec rec;
    const auto path = Create("lock.kxr", s, h, rec);
    const auto pts = Points(1, 17, 1);
    {
        // The lock lasts to the end of this block; the same append then succeeds after it.
        TWriterLock other(path); // another writer holds the file
        ASSERT_TRUE(other.Held());
        TFileVarRec rh;
        TDataFileRec rr;
        EXPECT_TRUE(OpenFileData(path, rh, rr)); // a reader is not blocked
        const std::string before = Folder.ReadFile("lock.kxr");
        EXPECT_FALSE(AppendDataToFile(pts.data(), 17, h, 1, rec));
        EXPECT_EQ(Folder.ReadFile("lock.kxr"), before);
        // A refused append must not advance the caller's count, or the next one would start from a
        // wrong number of points.
        EXPECT_EQ(h.NbPoints, 0);
    }
    EXPECT_TRUE(AppendDataToFile(pts.data(), 17, h, 1, rec));
    EXPECT_EQ(h.NbPoints, 1);
}

TEST_F(DataFileWriterTest, CustomUnitsAndDefaultFiles) {
    TFileVarRec h = Header({4, 6});
    TDataFileRec rec;
    rec.FileName = Folder.Root() + "def.kxp";
    int handle = -1;
    std::string error;
    TTextIDstrDynArray many;
    // 25 texts of 42 or 43 characters exceed both limits: 20 units are kept, each cut to 30
    // characters.
    for (int i = 0; i < 25; ++i)
        many.push_back("u" + std::to_string(i) + std::string(40, 'x'));
    ASSERT_TRUE(CreateDataFileDefault(rec, handle, h, many, error));
    CloseFileSafe(handle);
    TTextIDstrDynArray back;
    ASSERT_TRUE(LoadFileCustomUnits(rec.FileName, back));
    ASSERT_EQ(back.size(), 20u);
    EXPECT_EQ(back[0], many[0].substr(0, 30));
    TFileVarRec rh;
    TDataFileRec rr;
    ASSERT_TRUE(OpenFileData(rec.FileName, rh, rr));
    // A file created without settings reads back with exp code 0.
    EXPECT_EQ(rr.ExpCode, 0);
    // A custom-units module of the wrong length gives an empty list.
    TDataFileBuilder b;
    // One byte short of the 879 a custom-units module takes. `back` still holds 20 units here, so
    // the check for empty proves that a failed load clears the list.
    b.Module(kCustUnShort, std::vector<uint8_t>(878, 0));
    Folder.WriteFile("cu.kxr", b.Text());
    EXPECT_FALSE(LoadFileCustomUnits(Folder.Root() + "cu.kxr", back));
    EXPECT_TRUE(back.empty());
    std::vector<uint8_t> neg(879, 0);
    // The right length, but a negative unit count in the first four bytes: it must be rejected,
    // not used as a size.
    PutI32(neg.data(), -3);
    TDataFileBuilder c;
    c.Module(kCustUnShort, neg);
    Folder.WriteFile("cu2.kxr", c.Text());
    EXPECT_FALSE(LoadFileCustomUnits(Folder.Root() + "cu2.kxr", back));
    EXPECT_TRUE(back.empty());
}

} // namespace
