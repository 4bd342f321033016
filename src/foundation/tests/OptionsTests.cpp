/*
 * Checks the life of the options file: loaded at the start, saved at the close, mirrored to a
 * backup folder and restored from there when missing. LoadINIoptions fills the global options and
 * the section objects bound to Values, and SaveINIoptions writes them back and then refreshes the
 * backup. The backup is left alone when the earlier read or the present write failed, and several
 * tests guard that rule. Each test works on real files in a temporary folder, with "bin" for the
 * program and "config" for the backup.
 */
#include "foundation/CodeConverters.h"
#include "foundation/Services.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFormat.h"
#include "foundation/OptionsFile.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "platform/Files.h"

#include "FaultProcess.h"
#include "TempProgramFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace lu::foundation;

namespace {

// A program folder and a backup folder of their own, fresh options, user settings and tables.
class OptionsTest : public ::testing::Test {
protected:
    // Values is assigned in place, not replaced, because the section objects stay bound to it for
    // the whole test. The separator is pinned because it decides how floats are written.
    void SetUp() override {
        SetDecimalSeparator('.');
        InitialiseCodeConverters();
        InitialiseGlobalTables();
        InitialiseSettingChoices();
        Values = TUserSettings();
        InitialiseOptionsFile();
    }
    void TearDown() override {
        FinaliseOptionsFile();
        FinaliseGlobalTables();
        SetDecimalSeparator('.');
    }
    // A new run of the program: everything in memory is forgotten.
    void Restart() {
        // The files in Tmp are untouched, so whatever comes back after a restart was read from
        // disk.
        TearDown();
        SetUp();
    }
    std::string ProgramFile() const { return Tmp.ReadFile("bin/OndrixLuvenor.ini"); }
    std::string BackupFile() const { return Tmp.ReadFile("config/OndrixLuvenor.ini"); }

    // Members are built in the order declared: Path needs Tmp, the two sections need Values, and
    // Sections holds pointers to both sections. Keep this order.
    lu::test::TTempProgramFolder Tmp;
    const std::string Path = Tmp.ProgramFolder() + "OndrixLuvenor.ini";
    TUserSettings Values;
    TOptionsSection Options{Values};
    TFileSection File{Values};
    TSettingsSections Sections{&Options, &File};
};

} // namespace

TEST_F(OptionsTest, NoFileGivesTheDefaults) {
    LoadINIoptions(Sections);
    const TIniOptions& o = *GetIniOptions();
    EXPECT_EQ(o.Device, 255);
    EXPECT_EQ(o.CommType, 1);
    EXPECT_EQ(o.IPAddress, "127.0.0.1");
    EXPECT_EQ(o.USBport, 0);
    EXPECT_TRUE(o.AutoReconnect);
    EXPECT_EQ(o.CommTimeout, 5);
    EXPECT_FALSE(o.Browser);
    EXPECT_EQ(o.SplitterGraphSize, 30);
    EXPECT_EQ(o.SplitterBrowserSize, 30);
    // A missing file counts as a good read, unlike one that is there but cannot be read.
    EXPECT_TRUE(OptionsReadWasGood());
    EXPECT_FALSE(std::filesystem::exists(Path)); // reading creates nothing
}

TEST_F(OptionsTest, SavingWithoutAConnectedInstrumentWritesTheTwoSectionsExactly) {
    TIniOptions& o = *GetIniOptions();
    o.Device = 3;
    o.CommType = 2;
    o.IPAddress = "10.0.0.7";
    o.USBport = 4;
    o.Browser = true;
    o.SplitterGraphSize = 212;
    // A null device resets the connection fields set above: Device 3 becomes "unknown", CommType 2
    // becomes 0, and the address and USB port return to their defaults. Browser and the splitter
    // size are kept.
    o.SetFromDevice(nullptr);
    ASSERT_TRUE(o.Save(Path));
    EXPECT_EQ(ProgramFile(),
              "[Configuration]\r\nSoftwareVersion=5.56\r\nDevice=unknown\r\nCommType=0\r\n"
              "IPAddress=127.0.0.1\r\nUSBport=0\r\nAutoReconnect=1\r\nCommTimeout=5\r\nBrowser=1\r\n"
              "\r\n[IHM]\r\nSplitterGraphSize=212\r\nSplitterBrowserSize=30\r\n");
    EXPECT_FALSE(o.Save(""));
}

TEST_F(OptionsTest, AConnectedInstrumentIsRememberedAndAnUnknownDeviceTextReadsAsNone) {
    TIniOptions& o = *GetIniOptions();
    // In order: connected, CommType, USB port, IP address and device, as the values read back
    // below show.
    const TDeviceConnectionInfo connected{true, 2, 3, "192.168.1.20", 1};
    o.SetFromDevice(&connected);
    ASSERT_TRUE(o.Save(Path));
    // A separate object, so the values checked can only have come from the file.
    TIniOptions back;
    ASSERT_TRUE(back.Load(Path));
    EXPECT_EQ(back.Device, 1);
    EXPECT_EQ(back.CommType, 2);
    EXPECT_EQ(back.USBport, 3);
    EXPECT_EQ(back.IPAddress, "192.168.1.20");

    // With the connected flag false the other fields are ignored, and the result is the same as
    // for a null device.
    const TDeviceConnectionInfo notConnected{false, 2, 3, "192.168.1.20", 1};
    o.SetFromDevice(&notConnected);
    EXPECT_EQ(o.Device, 255);
    EXPECT_EQ(o.CommType, 0);

    // The lower-case names are still found, and the save below keeps their spelling: it updates
    // "device" in place.
    Tmp.WriteFile("bin/OndrixLuvenor.ini", "[configuration]\r\ndevice=NoSuchModel\r\ncommtype=3\r\n");
    ASSERT_TRUE(back.Load(Path));
    EXPECT_EQ(back.Device, 255);
    EXPECT_EQ(back.CommType, 3);
    ASSERT_TRUE(back.Save(Path));
    EXPECT_NE(ProgramFile().find("device=unknown\r\n"), std::string::npos);
}

TEST_F(OptionsTest, FloatsAreWrittenWithTheLocaleSeparatorAndReadWithEither) {
    {
        TIniFileP ini(Path);
        // The float is widened to double before it is written with 15 significant digits, so the
        // rounding error of 0.1f shows up in the text.
        WriteIniFloat(ini, "F", "tenth", 0.1f);
        // Switching here puts both notations in one file.
        SetDecimalSeparator(',');
        WriteIniFloat(ini, "F", "half", 0.5);
        ini.WriteString("F", "point", "0.5");
        ini.WriteString("F", "word", "abc");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(ProgramFile(), "[F]\r\ntenth=0.100000001490116\r\nhalf=0,5\r\npoint=0.5\r\nword=abc\r\n");
    const TIniFileP ini(Path);
    // Under either separator "0,5" and "0.5" both read as 0.5, while a word or a missing key gives
    // the default 9.
    for (char sep : {'.', ','}) {
        SetDecimalSeparator(sep);
        EXPECT_EQ(ReadIniFloat(ini, "F", "half", 9), 0.5);
        EXPECT_EQ(ReadIniFloat(ini, "F", "point", 9), 0.5);
        EXPECT_EQ(ReadIniFloat(ini, "F", "word", 9), 9);
        EXPECT_EQ(ReadIniFloat(ini, "F", "absent", 9), 9);
    }
}

TEST_F(OptionsTest, KeysTheProgramDoesNotKnowSurviveTheClose) {
    Tmp.WriteFile("bin/OndrixLuvenor.ini", "[Configuration]\r\nFuture=keep me\r\n\r\n[Position]\r\n"
                                           "AnalysisFrm_Left=40\r\n");
    LoadINIoptions(Sections);
    ASSERT_TRUE(SaveINIoptions(nullptr, Sections).BackedUp);
    const std::string bytes = ProgramFile();
    // The unknown key keeps its place and the new keys follow it. The [Position] section belongs
    // to none of the sections passed in and is kept whole.
    EXPECT_NE(bytes.find("[Configuration]\r\nFuture=keep me\r\nSoftwareVersion=5.56\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("[Position]\r\nAnalysisFrm_Left=40\r\n"), std::string::npos);
}

TEST_F(OptionsTest, CloseWritesBothCopiesAndTheNextStartReadsThemBack) {
    LoadINIoptions(Sections);
    GetIniOptions()->CommTimeout = 17;
    Values.ScrollGraph = true;
    ASSERT_TRUE(SaveINIoptions(nullptr, Sections).BackedUp);
    EXPECT_EQ(ProgramFile(), BackupFile());
    EXPECT_NE(ProgramFile().find("CommTimeout=17\r\n"), std::string::npos);

    Restart();
    // Back at the default first, which proves that the 17 below is read from the file.
    EXPECT_EQ(GetIniOptions()->CommTimeout, 5);
    LoadINIoptions(Sections);
    EXPECT_EQ(GetIniOptions()->CommTimeout, 17);
    EXPECT_TRUE(Values.ScrollGraph);

    // Lost from the program folder: restored from the backup first.
    ASSERT_TRUE(lu::platform::DeleteFile(Path));
    Restart();
    LoadINIoptions(Sections);
    EXPECT_EQ(GetIniOptions()->CommTimeout, 17);
    EXPECT_EQ(ProgramFile(), BackupFile());
}

TEST_F(OptionsTest, AFailedUserSettingsWriteLeavesTheBackupAsItWas) {
    // Only the backup exists, so the load restores it and finds 9.
    Tmp.WriteFile("config/OndrixLuvenor.ini", "[Configuration]\r\nCommTimeout=9\r\n");
    LoadINIoptions(Sections);
    EXPECT_EQ(GetIniOptions()->CommTimeout, 9);

    // Throws from the middle of the save. SaveINIoptions must catch it and report BackedUp as
    // false, not let it reach the caller.
    struct TFailingSection final : ISettingsSection {
        std::string SectionName() const override { return "Failing"; }
        void Read(const TIniFileP&) override {}
        void Write(TIniFileP&) const override { throw std::runtime_error("boom"); }
    } failing;
    Sections.push_back(&failing);
    // Differs from the 9 in the backup, so a copy made by mistake would show.
    GetIniOptions()->CommTimeout = 1;
    EXPECT_FALSE(SaveINIoptions(nullptr, Sections).BackedUp);
    EXPECT_EQ(BackupFile(), "[Configuration]\r\nCommTimeout=9\r\n");
}

// The disk fills up as the options are written at the close: the save says why for the user to be told,
// and the file and its backup stay as they were.
TEST_F(OptionsTest, AFullDiskAtTheCloseIsToldAndLeavesTheFileWhole) {
    const std::string old = "[Configuration]\r\nCommTimeout=9\r\n";
    Tmp.WriteFile("bin/OndrixLuvenor.ini", old);
    Tmp.WriteFile("config/OndrixLuvenor.ini", old);
    LoadINIoptions(Sections);
    GetIniOptions()->CommTimeout = 17;
    // The limit is 40 bytes: 32 for the old text plus 8, too few for the full set of options. It
    // applies to a child process, so the parent's options still hold 17 for the second save, and
    // the checks on the result have to run inside the lambda.
    const auto end = lu::test::RunWithFileSizeLimit(static_cast<int64_t>(old.size()) + 8, [&] {
        const TOptionsSave saved = SaveINIoptions(nullptr, Sections);
        // The child's answer: refused with the system's reason, the backup left alone.
        return !saved.BackedUp &&
               saved.Refusal.find(": File too large.\r\nThe file is left as it was.") != std::string::npos &&
               saved.Refusal.find(Path) != std::string::npos;
    });
    if (end == lu::test::EChildEnd::NotStarted) GTEST_SKIP() << "no file size limit here";
    EXPECT_EQ(end, lu::test::EChildEnd::Returned);
    EXPECT_EQ(ProgramFile(), old);
    EXPECT_EQ(BackupFile(), old);
    // With room, the same close saves.
    const TOptionsSave saved = SaveINIoptions(nullptr, Sections);
    // An empty Refusal is the sign that the save went through.
    EXPECT_EQ(saved.Refusal, "");
    EXPECT_NE(ProgramFile().find("CommTimeout=17\r\n"), std::string::npos);
}

TEST_F(OptionsTest, AnUnreadableFileGivesDefaultsAndNeverReplacesTheBackup) {
    Tmp.WriteFile("config/OndrixLuvenor.ini", "[Configuration]\r\nCommTimeout=9\r\n");
    std::filesystem::create_directories(Path); // there, but no file that can be read
    LoadINIoptions(Sections);
    // The default and not the 9 from the backup: a restore happens when the file is absent, and
    // here something occupies its path.
    EXPECT_EQ(GetIniOptions()->CommTimeout, 5);
    EXPECT_FALSE(OptionsReadWasGood());
    // Clearing the path lets the write succeed, yet the failed read is still remembered. Without
    // that, the defaults would overwrite the user's 9 in the backup.
    std::filesystem::remove(Path);
    EXPECT_FALSE(SaveINIoptions(nullptr, Sections).BackedUp);
    EXPECT_TRUE(std::filesystem::exists(Path)); // the options are still written
    EXPECT_EQ(BackupFile(), "[Configuration]\r\nCommTimeout=9\r\n");
}

TEST_F(OptionsTest, BackupCopiesNeedTwoDifferentPathsAndAnExistingSource) {
    const std::string inBackupFolder = Tmp.BackupFolder() + "OndrixLuvenor.ini";
    Tmp.WriteFile("config/OndrixLuvenor.ini", "x");
    // A path inside the backup folder makes source and target the same file, so both directions
    // refuse it.
    EXPECT_FALSE(TIniOptions::CopyFileIntoWinDir(inBackupFolder));
    EXPECT_FALSE(TIniOptions::CopyFileFromWinDir(inBackupFolder));
    EXPECT_FALSE(TIniOptions::CopyFileIntoWinDir(Path)); // no file to copy
    Tmp.WriteFile("bin/OndrixLuvenor.ini", "y");
    EXPECT_FALSE(TIniOptions::CopyFileFromWinDir(Path)); // the file is there: nothing restored
    EXPECT_EQ(ProgramFile(), "y");
    EXPECT_TRUE(TIniOptions::CopyFileIntoWinDir(Path));
    EXPECT_EQ(BackupFile(), "y");
}
