/*
 * Checks how a settings module is read from a data file, across current and older block layouts,
 * and how its cell characteristics are overwritten in place. The tests assemble a module byte by
 * byte in the order the loader walks it: experiment code, cell, options, instrument, technique
 * parameters, advanced parameters and an optional tail. They write it to a temporary file, load it
 * and look at fixed offsets of the resulting records. Most inputs are filled with a recognisable
 * value, so that a byte which was copied can be told from one that was cleared or given a default.
 */
#include <gtest/gtest.h>

#include "DataFileBuilder.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "TestTables.h"
#include "datafiles/FileAccess.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/StoredParamBlocks.h"
#include "foundation/RefElectrodes.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

// Builds a block with a five-byte header: the version, then a 32-bit length that counts only the
// payload. The length is written as passed and is not checked against the payload.
std::vector<uint8_t> Versioned(uint8_t version, int32_t length, const std::vector<uint8_t>& payload) {
    TByteWriter w;
    w.U8(version);
    w.I32(length);
    w.Raw(payload.data(), payload.size());
    return w.Bytes;
}

// Here the total counts the whole block, including the seven header bytes (2 + 1 + 4), and zeros
// fill what the payload leaves. With a total of 146 and 77 payload bytes, 62 zeros follow. The
// payload must not exceed total - 7, or the unsigned subtraction wraps round.
std::vector<uint8_t> Tagged(int16_t tag, uint8_t version, int32_t total,
                            const std::vector<uint8_t>& payload) {
    TByteWriter w;
    w.I16(tag);
    w.U8(version);
    w.I32(total);
    w.Raw(payload.data(), payload.size());
    w.Zeros(static_cast<size_t>(total) - 7 - payload.size());
    return w.Bytes;
}

// The pieces of a settings module; each test changes what it is about.
struct TModuleParts {
    // The block stores 843 bytes, of which the cell record in memory takes the first 602.
    std::vector<uint8_t> Cell = Versioned(7, 843, std::vector<uint8_t>(843, 0));
    std::vector<uint8_t> Options = Versioned(5, 272, std::vector<uint8_t>(272, 0));
    std::vector<uint8_t> Instrument = Versioned(3, 257, std::vector<uint8_t>(257, 0));
    // A parameter block with no sweeps and two parameters, so no values stand between the counts
    // and the 256 closing bytes. Its length is 2 + 2 + 256 = 260. Version 0 is the current one for
    // code 9.
    std::vector<uint8_t> Params = [] {
        TByteWriter w;
        w.U8(0);
        w.I32(260);
        w.I16(0);
        w.I16(2);
        w.Zeros(256);
        return w.Bytes;
    }();
    std::vector<uint8_t> Advanced = Tagged(9, 3, 146, std::vector<uint8_t>(77, 0));
    // Blocks placed after the advanced parameters; empty unless a test needs them.
    std::vector<uint8_t> Tail;

    std::string File() const {
        std::vector<uint8_t> d = {9, 0}; // exp code 9
        // The order is part of the format: the loader finds each block where the one before it
        // ends.
        for (const auto* part : {&Cell, &Options, &Instrument, &Params, &Advanced, &Tail})
            Append(d, *part);
        TDataFileBuilder b;
        b.Module(kSetShort, d);
        return b.Text();
    }
};

class SettingsModuleTest : public ::testing::Test {
protected:
    void SetUp() override { lu::foundation::InitRefElectrodes(); }
    // Every call overwrites the same file, so a test can load several modules in turn into one
    // settings object and see whether values from the earlier load survive.
    bool Load(const TModuleParts& parts, TFileSettings& s, std::string* why = nullptr) {
        Folder.WriteFile("s.kxr", parts.File());
        int h = -1;
        return LoadFileSettings(h, Folder.Root() + "s.kxr", true, s, why);
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(SettingsModuleTest, AdvancedParametersVersionOne) {
    TModuleParts p;
    // No input byte is zero, so any zero found after loading was put there by the loader.
    std::vector<uint8_t> adv(77, 0xEE);
    p.Advanced = Tagged(9, 1, 146, adv);
    TFileSettings s;
    ASSERT_TRUE(Load(p, s));
    EXPECT_EQ(s.AdvParams.U8(75), 0);
    EXPECT_EQ(s.AdvParams.U8(76), 0);
    EXPECT_EQ(s.AdvParams.U8(6 + 4), 0); // limits byte 4
    // The limits start at byte 6, so these four bytes are the single at offset 24 within them.
    for (size_t i = 24; i < 28; ++i)
        EXPECT_EQ(s.AdvParams.U8(6 + i), 0) << i;
    // The last byte before the cleared pair 75 and 76 keeps its stored value.
    EXPECT_EQ(s.AdvParams.U8(74), 0xEE);
}

TEST_F(SettingsModuleTest, OlderAdvancedBlocks) {
    TModuleParts p;
    std::vector<uint8_t> limits(104, 0);
    limits[0] = 1;              // Ewe min enabled
    PutF32(&limits[8], -1.25f); // Ewe min
    PutF32(&limits[12], 3.0f);  // Ewe max (not enabled)
    // The total of 111 is exactly the header plus the 104 limit bytes, without padding.
    p.Advanced = Tagged(1, 0, 111, limits);
    TFileSettings s;
    ASSERT_TRUE(Load(p, s));
    EXPECT_EQ(s.AdvParams.U8(TAdvancedParams::oEweRangeSet), 1);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oEweMin), -1.25f);
    // The stored maximum of 3 is ignored because its enable byte is 0; the default of 10 stays.
    EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oEweMax), 10.0f);
    EXPECT_EQ(s.AdvParams.U8(TAdvancedParams::oLimitsSet), 1);
    // Tag 0 moves the default range with its compliance centre.
    std::vector<uint8_t> comp = {static_cast<uint8_t>(-2), 1};
    p.Advanced = Tagged(0, 0, 72, comp);
    ASSERT_TRUE(Load(p, s));
    EXPECT_EQ(s.AdvParams.U8(0), 1);
    // The centre of -2 shifts the default range of -10 to 10: -10 - 2 = -12 and 10 - 2 = 8. The
    // -1.25 of the previous load plays no part, so the loader starts again from the defaults.
    EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oEweMin), -12.0f);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(TAdvancedParams::oEweMax), 8.0f);
}

TEST_F(SettingsModuleTest, RecordOptionsVersions) {
    // cleared lists offsets that must be 0 after loading; set pairs an offset with the value
    // expected there.
    struct Case {
        uint8_t version;
        int expCode;
        uint8_t amplifier;
        std::vector<int> cleared;
        std::vector<std::pair<int, int>> set;
    };
    // The stored options are all 0xAB. Each later version keeps more of them: 3 keeps byte 16, 4
    // keeps byte 42 and 5 keeps byte 45. The last three rows stay at version 5 and change the
    // technique and amplifier instead; there a 1 replaces the stored 0xAB.
    const Case cases[] = {
        {2, 9, 0, {16, 18, 42, 43, 45, 46, 271}, {{0, 0xAB}, {17, 0xAB}}},
        {3, 9, 0, {18, 42, 43, 45, 46}, {{16, 0xAB}}},
        {4, 9, 0, {43, 45, 46}, {{42, 0xAB}}},
        {5, 9, 0, {46, 271}, {{45, 0xAB}}},
        {5, 3, 6, {}, {{0, 1}}},
        {5, 12, 5, {0}, {{17, 1}}},
        {5, 36, 0, {}, {{16, 1}}},
    };
    for (const auto& k : cases) {
        TModuleParts p;
        std::vector<uint8_t> cell(843, 0);
        // Offset 278 holds the amplifier, which decides some of the option bytes together with the
        // technique.
        cell[278] = k.amplifier;
        cell[596] = 255;
        p.Cell = Versioned(7, 843, cell);
        p.Options = Versioned(k.version, 272, std::vector<uint8_t>(272, 0xAB));
        // Changing the version byte alone is enough, because a block without sweeps has no values
        // to lay out.
        p.Params[0] = ParamBlockVersion(k.expCode); // stored in the current layout
        // Assembled by hand because File() writes code 9 in every module.
        std::vector<uint8_t> d = {static_cast<uint8_t>(k.expCode), 0};
        for (const auto* part : {&p.Cell, &p.Options, &p.Instrument, &p.Params, &p.Advanced})
            Append(d, *part);
        TDataFileBuilder b;
        b.Module(kSetShort, d);
        Folder.WriteFile("o.kxr", b.Text());
        int h = -1;
        TFileSettings s;
        ASSERT_TRUE(LoadFileSettings(h, Folder.Root() + "o.kxr", true, s)) << int(k.version);
        for (int at : k.cleared)
            EXPECT_EQ(s.RecordOptions.U8(static_cast<size_t>(at)), 0) << int(k.version) << " " << at;
        for (auto [at, v] : k.set)
            EXPECT_EQ(s.RecordOptions.U8(static_cast<size_t>(at)), v) << int(k.version) << " " << at;
    }
}

TEST_F(SettingsModuleTest, AdvancedParametersVersionZero) {
    TModuleParts p;
    std::vector<uint8_t> v0(123, 0);
    v0[0] = 1;
    v0[1] = 3;
    v0[6] = 1;                 // limits: Ewe min on
    v0[6 + 4] = 1;             // cleared by the copy
    PutF32(&v0[6 + 8], -2.0f); // Ewe min
    PutF32(&v0[6 + 24], 9.0f); // cleared by the copy
    // From here on the old offsets lie 16 below the current ones: 46 becomes 62, 47 becomes 63, 51
    // becomes 67 and 55 becomes 71. The bytes set before this point keep their places.
    v0[46] = 1;
    PutF32(&v0[47], -4.0f);
    PutF32(&v0[51], 4.0f);
    v0[55] = 2;
    p.Advanced = Tagged(9, 0, 130, v0);
    TFileSettings s;
    ASSERT_TRUE(Load(p, s));
    EXPECT_EQ(s.AdvParams.U8(1), 3);
    EXPECT_EQ(s.AdvParams.U8(6), 1);
    EXPECT_EQ(s.AdvParams.U8(10), 0);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(14), -2.0f);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(30), 0.0f);
    EXPECT_EQ(s.AdvParams.U8(62), 1);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(63), -4.0f);
    EXPECT_FLOAT_EQ(s.AdvParams.F32(67), 4.0f);
    EXPECT_EQ(s.AdvParams.U8(71), 2);
    EXPECT_EQ(s.AdvParams.U8(75), 0);
    // The IR block and a tag-2 block after the advanced parameters.
    p.Tail = Tagged(2, 0, 83, std::vector<uint8_t>(12, 5));
    // The first four bytes are the single 0x41480000 in little-endian order, which is 12.5.
    std::vector<uint8_t> ir = {0, 0, 0x48, 0x41, 1, 9, 7, 7}; // 12.5 ohm, selected
    // The tag-2 block comes first, so the IR values are found only if the loader steps over it by
    // its total.
    Append(p.Tail, Tagged(3, 0, 79, ir));
    ASSERT_TRUE(Load(p, s));
    // The record in memory has a byte in front that the stored block lacks; it reads 1 once a
    // block was found. The value therefore moves from offset 0 to 1, and the selection from 4 to
    // 5.
    EXPECT_EQ(s.IRComp.U8(0), 1);
    EXPECT_FLOAT_EQ(s.IRComp.F32(1), 12.5f);
    EXPECT_EQ(s.IRComp.U8(5), 1);
}

TEST_F(SettingsModuleTest, BatteryCellLayout) {
    TModuleParts p;
    std::vector<uint8_t> old(534, 0);
    // A stored string begins with its length: 2, then the two characters.
    old[0] = 2, old[1] = 'h', old[2] = 'i';
    PutF32(&old[256], 5.0f);
    PutI16(&old[276], 2);
    old[533] = 6;
    p.Cell = Versioned(0, 534, old);
    // The battery layout needs a battery technique, so the module is built here with code 4
    // instead of through File().
    std::vector<uint8_t> d = {4, 0};
    TByteWriter params;
    // 7 is the current parameter version for code 4, which keeps old-layout conversion out of this
    // test.
    params.U8(7);
    params.I32(260);
    params.I16(0);
    params.I16(2);
    params.Zeros(256);
    for (const auto* part : {&p.Cell, &p.Options, &p.Instrument, &params.Bytes, &p.Advanced})
        Append(d, *part);
    TDataFileBuilder b;
    b.Module(kSetShort, d);
    Folder.WriteFile("bat.kxr", b.Text());
    int h = -1;
    TFileSettings s;
    ASSERT_TRUE(LoadFileSettings(h, Folder.Root() + "bat.kxr", true, s));
    using C = TCellCharacteristics;
    EXPECT_EQ(s.CellChar.Str(C::oComments, 255), "hi");
    EXPECT_FLOAT_EQ(s.CellChar.F32(C::oMassActive), 5.0f);
    EXPECT_EQ(s.CellChar.I16(C::oElectrons), 2);
    EXPECT_EQ(s.CellChar.U8(C::oAmplifier), 6);
    EXPECT_EQ(s.CellChar.U8(C::oBatteryFlag), 1);
    // Nothing was stored for the surface, mass unit, reference name or cable, so the defaults of a
    // new record must show through.
    EXPECT_FLOAT_EQ(s.CellChar.F32(C::oSurface), 0.001f);
    EXPECT_EQ(s.CellChar.U8(C::oMassUnit), 1);
    EXPECT_EQ(s.CellChar.Str(C::oRefName, 50), lu::foundation::GetRefElectrodeName(0));
    EXPECT_EQ(s.CellChar.U8(C::oCable), 255);
}

TEST_F(SettingsModuleTest, InstrumentBlockIsOptional) {
    TModuleParts p;
    std::vector<uint8_t> inst(257, 0);
    inst[0] = 1;
    inst[100] = 7;
    p.Instrument = Versioned(3, 257, inst);
    TFileSettings s;
    ASSERT_TRUE(Load(p, s)); // passed over: the load continues with the parameter block
    // The stored block has 1 in byte 0 and 0 in byte 2. Reading back 0 and 255 shows that none of
    // it was copied and the record kept its initial state.
    EXPECT_EQ(s.Instrument.U8(2), 255);
    EXPECT_EQ(s.Instrument.U8(0), 0);
    // The parameter block now follows the options directly, and the loader must recognise it
    // there.
    p.Instrument.clear(); // missing altogether
    ASSERT_TRUE(Load(p, s));
    EXPECT_EQ(s.Instrument.U8(2), 255);
    std::vector<uint8_t> v1(257, 0);
    v1[0] = 1;
    v1[4] = 1;
    p.Instrument = Versioned(1, 257, v1);
    ASSERT_TRUE(Load(p, s));
    // Version 1 is taken over with a shift: the 1 stored at byte 4 arrives at byte 3.
    EXPECT_EQ(s.Instrument.U8(3), 1);
    EXPECT_EQ(s.Instrument.U8(4), 0);
}

TEST_F(SettingsModuleTest, CellCharacteristicsVersions) {
    TModuleParts p;
    std::vector<uint8_t> cell(843, 0);
    // Multiples of 7 modulo 256 repeat only after 256 bytes, so a copy that is off by a few bytes
    // shows up.
    for (size_t i = 0; i < 602; ++i)
        cell[i] = static_cast<uint8_t>(i * 7);
    cell[700] = 9;
    p.Cell = Versioned(5, 843, cell);
    TFileSettings s;
    ASSERT_TRUE(Load(p, s));
    for (size_t i = 0; i < 602; ++i) {
        // Byte 596 is not taken from a version 5 record: 596 * 7 leaves 76 in the file, but
        // loading gives 255.
        if (i != 596) {
            ASSERT_EQ(s.CellChar.U8(i), cell[i]) << i;
        }
    }
    EXPECT_EQ(s.CellChar.U8(596), 255);
    // An older layout (version 1) of a non-battery technique (759 bytes).
    std::vector<uint8_t> old(759, 0);
    old[0] = 3, old[1] = 'P', old[2] = 't', old[3] = '1';
    // The old layout keeps the surface at 499, while the current record has it at 522. Fields are
    // moved one by one, not copied as a block.
    PutF32(&old[499], 0.5f);
    old[503] = 4;
    p.Cell = Versioned(1, 759, old);
    ASSERT_TRUE(Load(p, s));
    EXPECT_EQ(s.CellChar.Str(TCellCharacteristics::oMaterial, 80), "Pt1");
    EXPECT_FLOAT_EQ(s.CellChar.F32(TCellCharacteristics::oSurface), 0.5f);
    EXPECT_EQ(s.CellChar.U8(TCellCharacteristics::oAmplifier), 4);
    // The reference name, characteristic mass, units and electron count were not filled in the old
    // block and get their defaults.
    EXPECT_EQ(s.CellChar.Str(TCellCharacteristics::oRefName, 50), lu::foundation::GetRefElectrodeName(0));
    EXPECT_FLOAT_EQ(s.CellChar.F32(TCellCharacteristics::oCharMass), 0.001f);
    EXPECT_EQ(s.CellChar.U8(TCellCharacteristics::oSurfaceUnit), 2);
    EXPECT_EQ(s.CellChar.U8(596), 255);
    EXPECT_EQ(s.CellChar.I16(TCellCharacteristics::oElectrons), 1);
}

TEST_F(SettingsModuleTest, MalformedMandatoryRecordsFail) {
    TFileSettings s;
    std::string why;
    TModuleParts p;
    // One byte short, with a matching length field, so only the size itself can be the reason for
    // refusal.
    p.Cell = Versioned(7, 842, std::vector<uint8_t>(842, 0));
    EXPECT_FALSE(Load(p, s, &why));
    EXPECT_EQ(why, "bad cell characteristics record");
    // The parts are rebuilt so that each failure has a single cause.
    p = TModuleParts{};
    p.Options = Versioned(5, 271, std::vector<uint8_t>(271, 0));
    EXPECT_FALSE(Load(p, s, &why));
    p = TModuleParts{};
    // Bytes 1 to 4 of the block hold its length, right after the version.
    PutI32(&p.Params[1], 100000); // cannot be skipped inside the module
    EXPECT_FALSE(Load(p, s, &why));
    // Cut at every offset: never a crash, never true beyond the advanced parameters.
    const std::string full = TModuleParts{}.File();
    // The uncut file is left out of the loop. It ends with the advanced parameters, so every cut
    // takes something from a block the loader insists on.
    for (size_t n = 0; n < full.size(); ++n) {
        Folder.WriteFile("cut.kxr", full.substr(0, n));
        int h = -1;
        TFileSettings t;
        EXPECT_FALSE(LoadFileSettings(h, Folder.Root() + "cut.kxr", true, t)) << n;
        // A failed load must neither extend nor shorten the file.
        EXPECT_EQ(Folder.ReadFile("cut.kxr").size(), n);
    }
}

TEST_F(SettingsModuleTest, OlderExternalDeviceModule) {
    std::vector<uint8_t> legacy(277, 0);
    legacy[0] = 1;  // device
    legacy[21] = 0; // thermostat
    PutF32(&legacy[1], 100.0f);
    PutF32(&legacy[5], -20.0f);
    TDataFileBuilder b;
    b.Module(kTempCtlShort, Versioned(1, 277, legacy));
    Folder.WriteFile("t.kxr", b.Text());
    TExtDevConfig cfg;
    ASSERT_TRUE(LoadFileExtDevice(Folder.Root() + "t.kxr", cfg));
    EXPECT_EQ(cfg.U8(TExtDevConfig::oKind), 0);
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the \xB0 escape.
    EXPECT_EQ(cfg.Str(TExtDevConfig::oOutTitle, 23), "T/\xB0"
                                                     "C");
    // The old module stores 100 before -20; the current record has them the other way round, at 40
    // and 36.
    EXPECT_FLOAT_EQ(cfg.F32(36), -20.0f);
    EXPECT_FLOAT_EQ(cfg.F32(40), 100.0f);
    EXPECT_EQ(cfg.U8(134), 1);
    EXPECT_FLOAT_EQ(cfg.F32(163), 9.049f);
    TDataFileBuilder none;
    none.Module(kDataShort, {});
    Folder.WriteFile("n.kxr", none.Text());
    EXPECT_FALSE(LoadFileExtDevice(Folder.Root() + "n.kxr", cfg));
    // A file without the module also resets the record: the kind goes from 0 back to 2, the value
    // in a new record.
    EXPECT_EQ(cfg.U8(TExtDevConfig::oKind), 2);
}

// The cell characteristics are overwritten in place only over a whole record of the current layout;
// an older, shorter record, a cut file or another technique's file stays as it was, byte for byte.
TEST_F(SettingsModuleTest, CellCharacteristicsUpdateInPlace) {
    TCellCharacteristics cell;
    InitCellCharacteristics(cell);
    cell.SetF32(TCellCharacteristics::oSurface, 2.5f);
    cell.SetU8(TCellCharacteristics::oSurfaceUnit, 3);
    const std::string path = Folder.Root() + "c.kxr";
    TModuleParts p;
    std::vector<uint8_t> stored(843, 0);
    stored[700] = 0x5A; // behind the 602 bytes of the record: zeroed by the write
    p.Cell = Versioned(6, 843, stored);
    const std::string before = p.File();
    // The pattern is the code 9, version 6 and the length 0x34B = 843. Its size is given
    // explicitly because it contains zero bytes. Adding 2 skips the code, so at points to the
    // version byte where the record starts.
    const size_t at = before.find(std::string("\x09\x00\x06\x4B\x03\x00\x00", 7)) + 2;
    // When nothing is found, npos + 2 wraps round, so the comparison uses the same wrapped value.
    ASSERT_NE(at, std::string::npos + 2);
    Folder.WriteFile("c.kxr", before);
    ASSERT_TRUE(UpdateFileCellChar(path, 9, true, cell));
    std::string expected = before;
    std::vector<uint8_t> area(cell.Bytes.begin(), cell.Bytes.end());
    // The 602 bytes are widened with zeros to the 843 of the stored area. The version also goes
    // from 6 to 7, while the length and everything around the record stay the same.
    area.resize(843, 0);
    const std::vector<uint8_t> record = Versioned(7, 843, area);
    expected.replace(at, record.size(), std::string(record.begin(), record.end()));
    EXPECT_EQ(Folder.ReadFile("c.kxr"), expected);

    struct Case {
        const char* what;
        std::string file;
        int expCode;
    };
    TModuleParts old;
    old.Cell = Versioned(3, 759, std::vector<uint8_t>(759, 0));
    // The cut at + 400 ends inside the 843 data bytes; the cut at + 3 leaves the version and only
    // two of the four length bytes. In the last row the file is whole, but it holds code 9 while
    // the call asks for 6.
    const std::vector<Case> refused = {
        {"older layout", old.File(), 9},
        {"cut inside the record", before.substr(0, at + 400), 9},
        {"cut before the record", before.substr(0, at + 3), 9},
        {"another technique", before, 6},
    };
    for (const Case& c : refused) {
        Folder.WriteFile("c.kxr", c.file);
        EXPECT_FALSE(UpdateFileCellChar(path, c.expCode, true, cell)) << c.what;
        // A refusal must come before the first byte is written, or the file would be left half
        // updated.
        EXPECT_EQ(Folder.ReadFile("c.kxr"), c.file) << c.what;
    }
}

} // namespace
