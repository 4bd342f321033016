#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>

#include "FaultProcess.h"
#include "TempProgramFolder.h"
#include "analysis/LinearInterpolation.h"
#include "analysis/ResultFiles.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "platform/Files.h"

using namespace lu::analysis;
namespace df = lu::datafiles;

namespace {

// Source points 0..8 at irregular times; "Ns changes" is set on point 5 and stands before "dQ".
const std::vector<double> kIntplTestTimes = {0, 1, 2, 3, 4, 6, 8, 9, 10};
constexpr int kIntplNsPoint = 5;

std::string MakeIntplSource(const std::string& folder) {
    const std::string file = folder + "cell.kxr";
    const std::vector<int> vars = {
        df::kVarMode,        df::kVarNsChanges, df::kVarTime_s,          df::kVarEwe_V,
        df::kVarCycleNumber, df::kVarDq_mAh,    df::kVarHalfCycleDQ_mAh, df::kVarI_mA};
    std::vector<std::vector<double>> c(vars.size());
    for (size_t k = 0; k < kIntplTestTimes.size(); ++k) {
        const double t = kIntplTestTimes[k];
        c[0].push_back(df::kPointModePotential);
        c[1].push_back(k == kIntplNsPoint ? 0x20 : 0);
        c[2].push_back(t);
        c[3].push_back(0.5 + 0.25 * t);
        c[4].push_back(static_cast<double>(k));
        c[5].push_back(0.1 * static_cast<double>(k + 1));
        c[6].push_back(10.0 + static_cast<double>(k));
        c[7].push_back(3 - t);
    }
    EXPECT_TRUE(WriteResultFile(file, vars, c, false));
    return file;
}

struct TIntplFile {
    df::TFileVarRec Header;
    df::TDataFileRec Rec;
    double At(int32_t i, int id) {
        int k = 0;
        double v = -999;
        EXPECT_TRUE(df::FindVarPosition(Header, id, k));
        EXPECT_TRUE(df::GetPointValue(i, k, Header, Rec, v)) << i << " " << id;
        return v;
    }
};

} // namespace

TEST(LinearInterpolation, GridSizeFromPointsOrStepAndTheNamesOfTheResult) {
    const std::vector<float> times = {10, 12.5f, 20};
    int64_t n = 0;
    float dt = 0;
    std::string error;
    ASSERT_TRUE(InterpolationGridSize(true, 100, 0, times, n, dt, error));
    EXPECT_EQ(n, 100);
    EXPECT_EQ(dt, static_cast<float>(10.0 / 99));
    ASSERT_TRUE(InterpolationGridSize(false, 0, 0.1f, times, n, dt, error));
    EXPECT_EQ(n, 101);
    struct TCase {
        bool ByPoints;
        double Points;
        float Step;
        const char* Error;
    };
    for (const TCase& c : {TCase{true, 0, 0, "The number of sampling points cannot be null !"},
                           {true, 2, 0, "The number of interpolated points must be greater than 3 !"},
                           {false, 0, 0, "The sampling rate cannot be null !"},
                           {false, 0, 8, "The number of interpolated points must be greater than 3 !"}}) {
        EXPECT_FALSE(InterpolationGridSize(c.ByPoints, c.Points, c.Step, times, n, dt, error));
        EXPECT_EQ(error, c.Error);
    }
    EXPECT_EQ(InterpolationFileName("/d/cell.kxr"), "/d/cell_intpl.kxp");
    EXPECT_EQ(InterpolationFileName("/d/cell_intpl.kxp"), "/d/cell_intpl.kxp");
}

TEST(LinearInterpolation, RefusesFilesWithoutTimeAndSelectionsOfTwoPoints) {
    lu::test::TTempProgramFolder folder;
    const std::string noTime = folder.Root() + "eis.kxr";
    ASSERT_TRUE(
        WriteResultFile(noTime, {df::kVarFreq_Hz, df::kVarReZ_Ohm}, {{1, 2, 3, 4}, {5, 6, 7, 8}}, false));
    TIntplFile f;
    ASSERT_TRUE(df::OpenFileDataCache(noTime, f.Header, f.Rec));
    std::vector<float> times;
    std::string error;
    EXPECT_FALSE(ReadInterpolationTimes(f.Header, f.Rec, 0, 3, times, error));
    EXPECT_EQ(error, "Do not find time variable into the selected file !");

    const std::string source = MakeIntplSource(folder.Root());
    ASSERT_TRUE(df::OpenFileDataCache(source, f.Header, f.Rec));
    EXPECT_FALSE(ReadInterpolationTimes(f.Header, f.Rec, 3, 4, times, error));
    EXPECT_EQ(error, "The number of selected points must be greater then 3 !");
    ASSERT_TRUE(ReadInterpolationTimes(f.Header, f.Rec, 1, 8, times, error));
    EXPECT_EQ(times.size(), 8u);
    // A selection beyond the points the file holds writes nothing.
    const std::string out = InterpolationFileName(source);
    times.push_back(11);
    EXPECT_FALSE(WriteInterpolatedFile(source, source, 1, times, 5, 1, out, error));
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(LinearInterpolation, ResamplesLinearNearestAndChargeColumns) {
    lu::test::TTempProgramFolder folder;
    const std::string source = MakeIntplSource(folder.Root());
    TIntplFile src;
    ASSERT_TRUE(df::OpenFileDataCache(source, src.Header, src.Rec));
    std::vector<float> times;
    std::string error;
    constexpr int32_t kFirst = 1;
    ASSERT_TRUE(ReadInterpolationTimes(src.Header, src.Rec, kFirst, 8, times, error));
    // 0.5 s from 1 s to 11 s: the last two grid times lie beyond the last selected time (10 s).
    constexpr int32_t kCount = 21;
    const std::string out = InterpolationFileName(source);
    TInterpolationTail tail;
    ASSERT_TRUE(WriteInterpolatedFile(source, source, kFirst, times, kCount, 0.5f, out, error, &tail))
        << error;
    EXPECT_EQ(tail.PointsWritten, kCount);

    TIntplFile res;
    ASSERT_TRUE(df::OpenFileDataCache(out, res.Header, res.Rec));
    ASSERT_EQ(res.Header.NbPoints, kCount);
    double dqSum = 0;
    for (int32_t g = 0; g < kCount; ++g) {
        const double t = 1 + 0.5 * g;
        EXPECT_EQ(res.At(g, df::kVarTime_s), t);
        // Values linear in time come back exactly, extrapolated beyond the last point.
        EXPECT_EQ(res.At(g, df::kVarEwe_V), 0.5 + 0.25 * t) << t;
        EXPECT_EQ(res.At(g, df::kVarI_mA), 3 - t) << t;
        EXPECT_EQ(res.At(g, df::kVarMode), df::kPointModePotential);
        dqSum += res.At(g, df::kVarDq_mAh);
    }
    // Nearest values: a tie takes the earlier point.
    struct TNear {
        double T;
        double Cycle;
    };
    for (const TNear& c : {TNear{1.5, 1}, {5, 4}, {5.5, 5}, {7, 5}, {8.5, 6}, {11, 8}})
        EXPECT_EQ(res.At(static_cast<int32_t>((c.T - 1) / 0.5), df::kVarCycleNumber), c.Cycle) << c.T;
    // dQ restarts from 0 after the point whose "Ns changes" flag is set (6 s .. 8 s).
    EXPECT_EQ(res.At(10, df::kVarHalfCycleDQ_mAh), 15); // 6 s: between 4 s and 6 s
    EXPECT_EQ(res.At(12, df::kVarHalfCycleDQ_mAh), 8);  // 7 s: 0 + 0.5 (16 - 0)
    // The charge increments are conserved: written values + remainder = source points 1 .. pos of the
    // selection (point 0's charge was passed before the selection starts).
    double sourceSum = 0;
    for (int32_t k = 1; k <= tail.LastPos; ++k)
        sourceSum += src.At(kFirst + k, df::kVarDq_mAh);
    EXPECT_NEAR(dqSum + tail.Remainder, sourceSum, 1e-12);
    EXPECT_EQ(res.At(0, df::kVarDq_mAh), 0) << "the grid starts at the first selected time";

    // A second run rewrites the file.
    ASSERT_TRUE(WriteInterpolatedFile(source, source, kFirst, times, 4, 3, out, error));
    ASSERT_TRUE(df::OpenFileDataCache(out, res.Header, res.Rec));
    EXPECT_EQ(res.Header.NbPoints, 4);
}

TEST(LinearInterpolation, AWriteThatFailsLeavesNoPartOfAFileAndTheEarlierResultAsItWas) {
    lu::test::TTempProgramFolder folder;
    const std::string source = MakeIntplSource(folder.Root());
    const std::vector<float> times(kIntplTestTimes.begin(), kIntplTestTimes.end()); // every point
    std::string error;
    // Enough grid points for several flushes of the write cache; the whole file once, to size it.
    constexpr int32_t kManyPoints = 6000;
    const std::string out = InterpolationFileName(source);
    ASSERT_TRUE(WriteInterpolatedFile(source, source, 0, times, kManyPoints, 0.001f, out, error)) << error;
    TIntplFile whole;
    ASSERT_TRUE(df::OpenFileDataCache(out, whole.Header, whole.Rec));
    const int32_t capacity = df::kReadCacheBytes / whole.Rec.PointSize;
    ASSERT_LT(2 * capacity, kManyPoints);
    // The earlier result: a grid of 4 points.
    ASSERT_TRUE(WriteInterpolatedFile(source, source, 0, times, 4, 3, out, error)) << error;
    const auto earlier = lu::platform::ReadWholeFile(out);
    ASSERT_TRUE(earlier.has_value());

    // The disk fills up after the first cache of points.
    const int64_t limit = int64_t{whole.Rec.DataOffset} + int64_t{capacity} * whole.Rec.PointSize + 10;
    const lu::test::EChildEnd end = lu::test::RunWithFileSizeLimit(limit, [&] {
        std::string childError;
        return WriteInterpolatedFile(source, source, 0, times, kManyPoints, 0.001f, out, childError);
    });
    if (end == lu::test::EChildEnd::NotStarted) GTEST_SKIP() << "this system refuses a file size limit";
    EXPECT_EQ(end, lu::test::EChildEnd::Failed);
    EXPECT_EQ(lu::platform::ReadWholeFile(out), earlier) << "the earlier result as it was";
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        EXPECT_NE(entry.path().filename().string().rfind(".~lu", 0), 0u) << entry.path() << " was left";
}

// A write told to stop (its progress answering false after the first batch, or the stop token asked)
// ends with no error said, no part of the new file left and the earlier result as it was; the progress
// starts at 0 and says how much was written.
TEST(LinearInterpolation, AStoppedWriteLeavesNoPartOfAFileAndTheEarlierResultAsItWas) {
    lu::test::TTempProgramFolder folder;
    const std::string source = MakeIntplSource(folder.Root());
    const std::vector<float> times(kIntplTestTimes.begin(), kIntplTestTimes.end());
    const std::string out = InterpolationFileName(source);
    std::string error;
    ASSERT_TRUE(WriteInterpolatedFile(source, source, 0, times, 4, 3, out, error)) << error;
    const auto earlier = lu::platform::ReadWholeFile(out);
    ASSERT_TRUE(earlier.has_value());
    constexpr int32_t kManyPoints = 200000; // many batches of the write cache
    // A clock a second on at each reading: every batch is reported.
    auto now = std::chrono::steady_clock::time_point{};
    const lu::numerics::TProgressClock clock = [&] { return now += std::chrono::seconds(1); };
    struct TCase {
        const char* What;
        bool ByToken;
    };
    for (const TCase c : {TCase{"progress answers false", false}, TCase{"Stop asked", true}}) {
        SCOPED_TRACE(c.What);
        TStopToken stop;
        std::vector<int32_t> reported;
        const lu::numerics::TProgressCallback progress = [&](int32_t stage, int32_t percent) {
            EXPECT_EQ(stage, 1);
            reported.push_back(percent);
            if (reported.size() < 2) return true;
            if (c.ByToken) stop.RequestStop();
            return c.ByToken; // false: the progress itself stops the write
        };
        error = "untouched";
        EXPECT_FALSE(WriteInterpolatedFile(source, source, 0, times, kManyPoints, 0.00005f, out, error,
                                           nullptr, &stop, progress, clock));
        EXPECT_EQ(error, "") << "a stop is no failure to tell";
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0], 0);
        EXPECT_GE(reported[1], 0);
        EXPECT_LT(reported[1], 5) << "stopped after the first batch";
        EXPECT_EQ(lu::platform::ReadWholeFile(out), earlier) << "the earlier result as it was";
        for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
            EXPECT_NE(entry.path().filename().string().rfind(".~lu", 0), 0u) << entry.path() << " was left";
    }
    // Not stopped: the progress ends at 100 and the file is whole.
    std::vector<int32_t> reported;
    ASSERT_TRUE(WriteInterpolatedFile(
        source, source, 0, times, 5000, 0.001f, out, error, nullptr, nullptr,
        [&](int32_t, int32_t percent) {
            reported.push_back(percent);
            return true;
        },
        clock))
        << error;
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
    TIntplFile res;
    ASSERT_TRUE(df::OpenFileDataCache(out, res.Header, res.Rec));
    EXPECT_EQ(res.Header.NbPoints, 5000);
}

TEST(LinearInterpolation, AGridIsHeldToThePointsAFileTakes) {
    EXPECT_EQ(InterpolationMaxPoints(8), kInterpolationMaxPoints);
    // Points of 40 bytes: the data module's 32-bit length counts fewer than the box's limit.
    EXPECT_EQ(InterpolationMaxPoints(40), (INT32_MAX - df::kDataHeaderSize) / 40);
    // A step of 10 us over a day asks for billions of points; held, the step spans the day.
    const std::vector<float> day = {0, 43200, 86400};
    int64_t n = 0;
    float dt = 0;
    std::string error;
    ASSERT_TRUE(InterpolationGridSize(false, 0, 1e-5f, day, n, dt, error));
    EXPECT_NEAR(static_cast<double>(n), 86400 / 1e-5, 1e3);
    EXPECT_FLOAT_EQ(InterpolationStepFor(kInterpolationMaxPoints, day),
                    86400.0f / (kInterpolationMaxPoints - 1));
}
