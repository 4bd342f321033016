/*
 * Checks the process-wide channel, session and option tables: their start values, the refusal of
 * numbers outside them, the release of a file record's buffers, use from two threads and the exit
 * when memory runs out. The tables outlive a single test, so the fixture rebuilds them before and
 * after each one, and a test may leave them changed or even finalised. Tests that walk or share
 * channel records hold ChannelTablesLock() while they do so.
 */
#include "foundation/GlobalTables.h"
#include "platform/Services.h"
#include "foundation/LuUtils.h"

#include "platform/MessageBoxService.h"

#include <gtest/gtest.h>
#include <thread>

using namespace lu::foundation;

namespace {

class GlobalTablesTest : public ::testing::Test {
protected:
    void SetUp() override { InitialiseGlobalTables(); }
    // Initialises again instead of finalising, so whatever runs next in this process finds ready
    // tables, even after the test that finalises them.
    void TearDown() override { InitialiseGlobalTables(); }
};

TEST_F(GlobalTablesTest, StartValuesOfEveryRecord) {
    std::lock_guard lock(ChannelTablesLock());
    for (int n = 1; n <= kChannelCount; ++n) {
        const TDeviceRecord& rec = DeviceTable(n);
        EXPECT_EQ(rec.CurrentEntry, 1);
        EXPECT_EQ(rec.SecondEntry, 1);
        EXPECT_EQ(rec.EntryCount, 0);
        EXPECT_FALSE(rec.FilterOn);
        EXPECT_EQ(rec.FilterSettings.method, 0);
        EXPECT_EQ(rec.FilterSettings.window, 11);
        EXPECT_EQ(rec.FilterSettings.SGpol, 2);
        EXPECT_EQ(rec.FilterSettings.Fc, 10.0f);
        EXPECT_EQ(rec.FilterSettings.FcR, 60.0f);
        EXPECT_EQ(rec.FilterSettings.Fc_unit, 2);
        EXPECT_EQ(rec.FilterSettings.FcR_unit, 2);
        EXPECT_EQ(rec.AdvancedParams.EweCtrlMin(), -10.0f);
        EXPECT_EQ(rec.AdvancedParams.EweCtrlMax(), 10.0f);
        EXPECT_EQ(rec.Extra.Floats[1], -1.875f);
        // Channel numbers start at 1 but this array at 0: channel 1 is element 0.
        EXPECT_TRUE(DeviceFlags().ChannelPresent[size_t(n - 1)]);
        for (int m = 1; m <= kFileEntryCount; ++m) {
            const TDeviceFileEntry& entry = rec.Entries[size_t(m - 1)];
            EXPECT_EQ(entry.Value, 1);
            EXPECT_EQ(entry.Marker, 255);
            EXPECT_TRUE(entry.FileData.FileName.empty());
            EXPECT_EQ(entry.FileData.FirstCachedPoint, -1);
            EXPECT_EQ(entry.FileData.LastCachedPoint, -1);
            const TDataFileRec& file = ChannelFileTable(n, m).FileData;
            EXPECT_TRUE(file.FileName.empty());
            EXPECT_EQ(file.FirstCachedPoint, -1);
            EXPECT_EQ(file.LastCachedPoint, -1);
            EXPECT_TRUE(file.Cache.empty());
        }
    }
    EXPECT_EQ(DeviceFlags().ModelCode, 0);
    EXPECT_EQ(SessionState().CurrentChannel, 1);
    EXPECT_FALSE(SessionState().FileOpenDialogRunning);
    EXPECT_EQ(SharedOptions().GridStripeColor, 0xF8E4D8u);
    EXPECT_EQ(SharedOptions().LightBlueColor, ShiftColor(0xF0CAA6, 20, false));
    // Worked out by hand, each byte goes up by 20: F0 would pass 255 and stops at FF, CA becomes
    // DE and A6 becomes BA. Nothing carries into the neighbouring byte.
    EXPECT_EQ(SharedOptions().LightBlueColor, 0xFFDEBAu);
    EXPECT_TRUE(SharedOptions().ExportLoopSelection);
}

TEST_F(GlobalTablesTest, NumbersOutsideTheTablesAreRefused) {
    EXPECT_THROW(DeviceTable(0), std::out_of_range);
    EXPECT_THROW(DeviceTable(17), std::out_of_range);
    EXPECT_THROW(ChannelFileTable(1, 21), std::out_of_range);
    EXPECT_THROW(BatchRec(-1), std::out_of_range);
    FinaliseGlobalTables();
    EXPECT_FALSE(GlobalTablesReady());
    // Number 1 is in range, so this throw comes from the finalised tables and not from the range
    // check.
    EXPECT_THROW(DeviceTable(1), std::logic_error);
}

TEST_F(GlobalTablesTest, ClearingAFileRecordReleasesItsCacheWhateverTheFlag) {
    for (bool freeBuffer : {false, true}) {
        TFileVarRec vars;
        vars.NbPoints = 12;
        vars.NbVar = 3;
        TDataFileRec data;
        data.FileName = "/data/run.kxr";
        data.Cache.assign(65520, 0x5A);
        data.CacheCapacity = 3640;
        data.FirstCachedPoint = 0;
        data.LastCachedPoint = 99;
        const TDataFileRec copy = data; // a copy owns a cache of its own
        ClearFileRecord(vars, data, freeBuffer);
        EXPECT_EQ(vars.NbPoints, 0);
        EXPECT_EQ(vars.NbVar, 0);
        EXPECT_TRUE(data.FileName.empty());
        EXPECT_TRUE(data.Cache.empty());
        // An empty vector may still hold its allocation; only a capacity of 0 shows that the
        // memory was given back.
        EXPECT_EQ(data.Cache.capacity(), 0u);
        EXPECT_EQ(data.CacheCapacity, 0);
        EXPECT_EQ(data.FirstCachedPoint, -1);
        EXPECT_EQ(data.LastCachedPoint, -1);
        EXPECT_EQ(copy.Cache.size(), 65520u);
    }
    std::vector<float> floats(10, 1.0f);
    FreeFloatBuffer(floats);
    EXPECT_TRUE(floats.empty());
    std::vector<uint8_t> bytes(3);
    FreeBuffer(bytes);
    EXPECT_EQ(bytes.capacity(), 0u);
}

TEST_F(GlobalTablesTest, PollingThreadsShareTheTablesUnderTheLock) {
    std::thread poller([] {
        for (int i = 0; i < 1000; ++i) {
            std::lock_guard lock(ChannelTablesLock());
            DeviceTable(3).Entries[0].FileData.FileName = (i % 2) ? "/a/one.kxr" : "/a/two.kxr";
            // Sizes run from 0 to 6 in turn, so the buffer keeps changing while the other thread
            // reads the same entry.
            DeviceTable(3).Entries[0].FileData.Cache.assign(size_t(i % 7), 1);
        }
    });
    for (int i = 0; i < 1000; ++i) {
        std::lock_guard lock(ChannelTablesLock());
        const std::string name = DeviceTable(3).Entries[0].FileData.FileName;
        // The name is empty until the poller's first write, because SetUp has just rebuilt the
        // tables.
        EXPECT_TRUE(name.empty() || name == "/a/one.kxr" || name == "/a/two.kxr");
    }
    // Must come before the test ends: destroying a joinable thread terminates the program, and
    // TearDown rebuilds the tables the poller writes to.
    poller.join();
}

TEST_F(GlobalTablesTest, RunningOutOfMemoryStopsWithAFailureCode) {
    // This style starts the test program anew for the child instead of only forking, which matters
    // once a process has had other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the unbound message box and the forced allocation
    // failure never reach the parent.
    EXPECT_EXIT(
        {
            // The headless box service writes the text to standard error.
            lu::platform::PlatformServices().MessageBoxes.Bind(nullptr);
            detail::FailNextTablesAllocation();
            InitialiseGlobalTables();
        },
        ::testing::ExitedWithCode(1), "There is not enough memory to run the Ondrix program !");
    EXPECT_TRUE(GlobalTablesReady()) << "the parent's tables are untouched";
}

} // namespace
