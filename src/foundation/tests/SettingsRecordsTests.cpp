/*
 * Checks the settings records, which are fixed-size byte arrays with accessors that read and write
 * fields at set offsets. Values go in through the accessors and are compared with the raw bytes,
 * so a moved field or a changed byte order fails even when getter and setter still agree. The
 * later tests cover the default control range for each model, the resets built on it, and the rule
 * that decides whether an external device is in use.
 */
#include "foundation/SettingsRecords.h"

#include <gtest/gtest.h>

using namespace lu::foundation;

namespace {

TEST(SettingsRecords, SizesAndOffsetsOfTheStoredLayout) {
    EXPECT_EQ(TAdvancedParams::kSize, 77u);
    EXPECT_EQ(TIRCompensation::kSize, 9u);
    EXPECT_EQ(TExtDevConfig::kSize, 179u);
    // The Analog OUT title (string[23] at 3) ends where its mode byte begins; the three Analog IN
    // entries follow each other to the end of the record.
    EXPECT_EQ(TExtDevConfig::oOutTitle + TExtDevConfig::kTitleCapacity + 1, TExtDevConfig::oOutMode);
    EXPECT_EQ(TExtDevConfig::oAin1 + TExtDevConfig::kAinSize, TExtDevConfig::oAin2);
    EXPECT_EQ(TExtDevConfig::oAin2 + TExtDevConfig::kAinSize, TExtDevConfig::oAin3);
    EXPECT_EQ(TExtDevConfig::oAin3 + TExtDevConfig::kAinSize, TExtDevConfig::kSize);
    EXPECT_EQ(TExtDevConfig::oAinTitle + TExtDevConfig::kTitleCapacity + 1, TExtDevConfig::oAinVoltMin);

    TAdvancedParams adv;
    adv.SetComplianceCentre(-3);
    adv.SetConnectionMode(4);
    adv.SetEweCtrlRange(-2.5f, 1.5f);
    // The centre is stored as a signed byte, so -3 becomes 256 - 3 = 253, or 0xFD.
    EXPECT_EQ(adv.Bytes[1], 0xFD);
    EXPECT_EQ(adv.U8(TAdvancedParams::oConnectionMode), 4);
    EXPECT_EQ(adv.ComplianceCentre(), -3);
    EXPECT_EQ(adv.ConnectionMode(), 4);
    EXPECT_EQ(adv.F32(TAdvancedParams::oEweMin), -2.5f);
    // Little-endian 1.5f = 00 00 C0 3F at 67..70.
    EXPECT_EQ(adv.Bytes[69], 0xC0);
    EXPECT_EQ(adv.Bytes[70], 0x3F);
    EXPECT_EQ(adv.EweCtrlMax(), 1.5f);
}

TEST(SettingsRecords, ExternalDeviceEntriesAtTheirOffsets) {
    struct Case {
        size_t Input;
        size_t Flag;
    };
    // Input 0 is the Analog OUT entry, 1 to 3 are the Analog IN entries, 45 bytes apart: 44, 89,
    // 134, with the last ending at 179. In all four the title follows the flag, as a length byte
    // and then its characters.
    const Case cases[] = {{0, 2}, {1, 44}, {2, 89}, {3, 134}};
    for (const auto& c : cases) {
        TExtDevConfig ext;
        ext.SetInputFlag(c.Input, true);
        ext.SetInputTitle(c.Input, "speed/rpm");
        EXPECT_EQ(ext.Bytes[c.Flag], 1) << c.Input;
        EXPECT_EQ(ext.Bytes[c.Flag + 1], 9) << c.Input;
        EXPECT_EQ(ext.Bytes[c.Flag + 2], 's') << c.Input;
        EXPECT_EQ(ext.Str(c.Flag + 1, 23), "speed/rpm") << c.Input;
        EXPECT_TRUE(ext.InputFlag(c.Input));
        EXPECT_EQ(ext.InputTitle(c.Input), "speed/rpm");
        ext.SetInputFlag(c.Input, false);
        EXPECT_EQ(ext.Bytes[c.Flag], 0) << c.Input;
    }

    TExtDevConfig ext;
    // A filler that is neither zero nor a title character, so a write past the field would be
    // noticed.
    ext.Bytes.fill(0x55);
    // A long title is cut to 23 characters and never reaches the mode byte after the field.
    ext.SetInputTitle(0, std::string(40, 'x'));
    EXPECT_EQ(ext.Bytes[3], 23);
    EXPECT_EQ(ext.InputTitle(0), std::string(23, 'x'));
    EXPECT_EQ(ext.Bytes[TExtDevConfig::oOutMode], 0x55);
    ext.Bytes[3] = 200; // a corrupt length never reads past the field
    EXPECT_EQ(ext.InputTitle(0).size(), 23u);
    // Entries outside the four are ignored.
    const TExtDevConfig before = ext;
    ext.SetInputFlag(4, true);
    ext.SetInputTitle(4, "x");
    EXPECT_EQ(ext, before);
    EXPECT_FALSE(ext.InputFlag(4));
    EXPECT_EQ(ext.InputTitle(4), "");
}

TEST(SettingsRecords, DefaultEweControlRangeFollowsTheModel) {
    struct Case {
        int8_t Centre;
        uint8_t Mode;
        uint8_t Model;
        float Min, Max;
    };
    // Most ranges here are the centre plus or minus 10: model 5 with centre 2 gives -8 to 12.
    // Model 20 widens to -50 to 50 in mode 2, whatever the centre. Model 19 stays at 0 to 50 even
    // with centre 9. Models 21 and 28 reach 14 in mode 3, while 43 in that mode keeps -10 to 10.
    const Case cases[] = {
        {2, 0, 5, -8, 12},  {0, 0, 0, -10, 10}, {5, 2, 20, -50, 50}, {-3, 2, 20, -50, 50},
        {4, 0, 20, -6, 14}, {0, 0, 17, 0, 10},  {0, 0, 18, 0, 6},    {9, 0, 19, 0, 50},
        {0, 3, 21, -3, 14}, {0, 0, 21, -3, 10}, {0, 3, 28, -3, 14},  {0, 1, 42, -3, 10},
        {0, 0, 27, 0, 5},   {1, 0, 22, -9, 11}, {0, 3, 43, -10, 10},
    };
    for (const auto& c : cases) {
        // 99 is no expected limit, so an output left unwritten fails the check.
        float lo = 99, hi = 99;
        DefaultEweCtrlRange(lo, hi, c.Centre, c.Mode, c.Model);
        EXPECT_EQ(lo, c.Min) << int(c.Model) << " mode " << int(c.Mode);
        EXPECT_EQ(hi, c.Max) << int(c.Model) << " mode " << int(c.Mode);
    }
}

TEST(SettingsRecords, Resets) {
    TAdvancedParams adv;
    // Non-zero filler, so the loop below proves that the reset clears the rest of the record and
    // does not merely set the range.
    adv.Bytes.fill(0xAB);
    ResetEweCtrlSettings(adv, 0);
    EXPECT_EQ(adv.EweCtrlMin(), -10.0f);
    EXPECT_EQ(adv.EweCtrlMax(), 10.0f);
    // Stored little-endian at bytes 63..70: -10.0f is 0xC1200000.
    EXPECT_EQ(adv.Bytes[63], 0x00);
    EXPECT_EQ(adv.Bytes[66], 0xC1);
    EXPECT_EQ(adv.Bytes[70], 0x41);
    // Bytes 63 to 70 hold the two floats of the range; everything outside them must be zero.
    for (size_t i = 0; i < TAdvancedParams::kSize; ++i) {
        if (i < 63 || i > 70) {
            EXPECT_EQ(adv.Bytes[i], 0) << i;
        }
    }
    ResetEweCtrlSettings(adv, 19);
    EXPECT_EQ(adv.EweCtrlMax(), 50.0f);

    TIRCompensation nine;
    nine.Bytes.fill(1);
    ClearNineByteRecord(nine);
    EXPECT_EQ(nine, TIRCompensation{});
}

TEST(SettingsRecords, ExternalDeviceInUse) {
    TExtDevConfig ext;
    ext.Bytes.fill(7);
    ClearExtDevConfig(ext);
    // Kind 2 means no device, so a cleared record is not all zeros.
    EXPECT_EQ(ext.Bytes[0], 2);
    for (size_t i = 1; i < TExtDevConfig::kSize; ++i)
        EXPECT_EQ(ext.Bytes[i], 0) << i;
    EXPECT_FALSE(IsExtDevConfigUsed(ext));
    // Kind and device byte are now both set, which is still not enough: at least one entry must
    // also be flagged.
    ext.Bytes[0] = 1;
    ext.Bytes[1] = 1;
    EXPECT_FALSE(IsExtDevConfigUsed(ext)) << "no entry in use";
    // Any one of the four flags is sufficient, and going back to kind 2 overrides it.
    for (size_t flag : {2u, 44u, 89u, 134u}) {
        TExtDevConfig used = ext;
        used.Bytes[flag] = 1;
        EXPECT_TRUE(IsExtDevConfigUsed(used)) << flag;
        used.Bytes[0] = 2;
        EXPECT_FALSE(IsExtDevConfigUsed(used)) << "kind none " << flag;
    }
    // Bytes inside an entry other than its in-use byte do not count.
    ext.Bytes[45] = 5;
    ext.Bytes[90] = 5;
    EXPECT_FALSE(IsExtDevConfigUsed(ext));
    // A flagged entry does not count while byte 1 is zero.
    ext.Bytes[89] = 1;
    ext.Bytes[1] = 0;
    EXPECT_FALSE(IsExtDevConfigUsed(ext)) << "no device";
}

} // namespace
