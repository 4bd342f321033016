// Decoding of data buffers into points and their saving into the technique's raw file.
#include "ExperimentFixture.h"
#include "FaultProcess.h"
#include "experiments/Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "experiments/RunDataRecords.h"
#include "experiments/Services.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "platform/Folders.h"
#include "platform/PostedMessages.h"

namespace lu::experiments::test {
namespace {

uint32_t Raw(float v) {
    uint32_t r;
    std::memcpy(&r, &v, 4);
    return r;
}
constexpr uint32_t kNaN = 0x7FC00000u;

class SaveData : public ExperimentTest {
public:
    // One OCV technique on channel 1 recording time, Ewe, I, control/V/mA and the mode, from buffer
    // columns: t high, t low, Ewe, I, (not recorded), control, mode.
    void SetUp() override {
        ExperimentTest::SetUp();
        Exp = std::make_unique<TExperiment>();
        ASSERT_TRUE(Exp->AddTechnique(100));
        Tech = Exp->Techniques().GetItem(0);
        Tech->FileParams->DefineFileVar({4, 6, 8, 5, 1});
        Tech->KernelParams->DefineBufVar({159, 158, 6, 8, 0, 5, 1}, 0);
        Exp->DeviceComm().Selection().SetChannels({1}, -1);
        Exp->SetDataFilePath(Tmp.Root() + "run.kxr");
        std::string reason;
        ASSERT_TRUE(Exp->UpdateSaveFiles(false, reason)) << reason;
        File = Exp->SaveFiles().Channels()[0].Files[0].FileName;
        ASSERT_TRUE(std::filesystem::exists(File));
    }

    // A block of `rows` points: time 10 s + r x 0.1 s, Ewe = r, I = r mA, control = r + 0.5, mode raw 0.
    void Block(int rows, int cols = 7) {
        Buffer.fill(0);
        Infos = TDataInfos{};
        Infos.NbRows = rows;
        Infos.NbCols = cols;
        Infos.TechniqueIndex = 0;
        Infos.TechniqueID = 100;
        Infos.StartTime = 10.0;
        Values = TCurrentValues{};
        Values.State = 1;
        Values.TimeBase = 0.001f;
        for (int r = 0; r < rows && r * cols + 6 < 1000; ++r) {
            uint32_t* w = Buffer.data() + r * cols;
            w[1] = static_cast<uint32_t>(r * 100);
            w[2] = Raw(float(r));
            w[3] = Raw(float(r) / 1000.0f);
            w[4] = 12345; // a column nobody records
            w[5] = Raw(float(r) + 0.5f);
            w[6] = 0;
        }
    }
    bool Save(std::string& reason) { return Exp->SaveDataIntoFile(0, Buffer, Values, Infos, reason); }

    struct TRead {
        int32_t Points = 0;
        std::vector<std::vector<double>> Values; // per point, per variable
    };
    TRead ReadFile(const std::string& path = {}) {
        TRead r;
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        datafiles::ClearFileRecord(header, rec);
        EXPECT_TRUE(datafiles::OpenFileData(path.empty() ? File : path, header, rec));
        r.Points = header.NbPoints;
        for (int32_t i = 0; i < header.NbPoints; ++i) {
            std::vector<double> v;
            for (int k = 1; k <= header.NbVar; ++k) {
                double x = -1;
                datafiles::GetPointValue(i, k, header, rec, x);
                v.push_back(x);
            }
            r.Values.push_back(v);
        }
        datafiles::ClearFileRecord(header, rec);
        return r;
    }

    std::unique_ptr<TExperiment> Exp;
    techniques::TTechnique* Tech = nullptr;
    std::string File;
    instruments::TDeviceComm::TDataBuffer Buffer{};
    TDataInfos Infos{};
    TCurrentValues Values{};
};

TEST_F(SaveData, PointsGoInOrderWithTheirTimesAndUnits) {
    std::string reason;
    Block(5);
    ASSERT_TRUE(Save(reason)) << reason;
    Block(3);
    Infos.StartTime = 20.0;
    ASSERT_TRUE(Save(reason)) << reason;
    const auto f = ReadFile();
    ASSERT_EQ(f.Points, 8);
    for (int i = 0; i < 8; ++i) {
        const int r = i < 5 ? i : i - 5;
        const double t0 = i < 5 ? 10.0 : 20.0;
        SCOPED_TRACE(i);
        EXPECT_NEAR(f.Values[i][0], t0 + r * 0.1, 1e-6);  // time/s (single time base)
        EXPECT_FLOAT_EQ(f.Values[i][1], float(r));        // Ewe/V
        EXPECT_NEAR(f.Values[i][2], r, 1e-4);             // I/mA
        EXPECT_FLOAT_EQ(f.Values[i][3], float(r) + 0.5f); // control as received in potential mode
        EXPECT_EQ(f.Values[i][4], 2);                     // mode: raw 0 is potential control
    }
}

TEST_F(SaveData, AGalvanostaticPointStoresTheControlInMilliamps) {
    Block(2);
    Buffer[6] = 1;     // point 0: mode raw 1 (current control)
    Buffer[7 + 6] = 0; // point 1: potential control
    std::string reason;
    ASSERT_TRUE(Save(reason)) << reason;
    const auto f = ReadFile();
    ASSERT_EQ(f.Points, 2);
    EXPECT_EQ(f.Values[0][4], 1);
    EXPECT_NEAR(f.Values[0][3], 500.0, 1e-3);
    EXPECT_NEAR(f.Values[1][3], 1.5, 1e-6);
}

// The current values given with a block tell what its points were measured in: an overflow or a saturation
// sets the flag "error" of each of its points, in its own bit of the byte it shares with "mode".
TEST_F(SaveData, ThePointsOfABlockMeasuredBeyondARangeCarryTheErrorFlag) {
    Tech->FileParams->DefineFileVar({4, 6, 8, 5, 1, 3});
    Boxes->Answer({platform::IDYES}); // replace the file made by the fixture
    std::string reason;
    ASSERT_TRUE(Exp->UpdateSaveFiles(false, reason)) << reason;
    struct TCase {
        int32_t EOverflow, IOverflow, Saturation;
        bool Beyond;
    };
    const std::vector<TCase> cases = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, true}, {0, 0, 1, true}};
    for (const TCase& c : cases) {
        Block(2);
        Buffer[6] = 1; // point 0 under current control, point 1 under potential control
        Values.EOverflow = c.EOverflow;
        Values.IOverflow = c.IOverflow;
        Values.Saturation = c.Saturation;
        ASSERT_TRUE(Save(reason)) << reason;
    }
    const auto f = ReadFile();
    ASSERT_EQ(f.Points, 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.Values[i][5], cases[static_cast<size_t>(i / 2)].Beyond ? 1 : 0);
        EXPECT_EQ(f.Values[i][4], i % 2 == 0 ? 1 : 2); // the mode beside it, untouched
    }
}

// Points measured beyond a range are told once the recording ends: in a comment of the file (after its
// points, so after the points that waited for a new attempt too), in the log and to the user.
TEST_F(SaveData, PointsBeyondARangeAreToldAfterTheLastPointsOfTheirFile) {
    std::vector<std::string> shown;
    platform::TMessageReceiver window([&](const platform::TPostedMessage& m) {
        if (m.Text) shown.push_back(*m.Text);
    });
    ExperimentsServices().MainWindow.Bind(window.Handle());
    Tech->FileParams->DefineFileVar({4, 6, 8, 5, 1, 3});
    Boxes->Answer({platform::IDYES}); // replace the file made by the fixture
    std::string reason;
    ASSERT_TRUE(Exp->UpdateSaveFiles(false, reason)) << reason;
    File = Exp->SaveFiles().Channels()[0].Files[0].FileName;
    Block(3);
    ASSERT_TRUE(Save(reason)) << reason;
    std::filesystem::rename(File, File + ".away");
    Block(2);
    Infos.StartTime = 20.0;
    Values.IOverflow = 1;
    EXPECT_FALSE(Save(reason)); // kept for a new attempt
    int64_t last = 0;
    bool done = true, recording = true;
    Exp->RecoverDataFunc(false, last, done, recording);
    EXPECT_TRUE(recording) << "the kept points wait";
    std::filesystem::rename(File + ".away", File);
    Exp->RecoverDataFunc(false, last, done, recording);
    EXPECT_FALSE(recording);
    ExperimentsServices().MainWindow.Unbind();
    platform::DeliverPendingMessages(window.Handle());
    const std::string text = "2 of 5 points were measured beyond a range (I overflow), from t = 20 s to t = "
                             "20.1 s: their values are what the range held, not the cell's; the variable "
                             "\"error\" marks them";
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Channel 1, " + File + ": " + text);
    EXPECT_TRUE(LogHas(text));
    std::string comment;
    EXPECT_TRUE(datafiles::ReadCommentsModule(File, comment));
    EXPECT_EQ(comment, text);
    const auto f = ReadFile();
    ASSERT_EQ(f.Points, 5);
    EXPECT_EQ(f.Values[4][5], 1);
    Exp->RecoverDataFunc(false, last, done, recording);
    platform::DeliverPendingMessages(window.Handle());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.back()), 1) << "told once";
}

TEST_F(SaveData, RefusalsAndNothingToSave) {
    struct TCase {
        const char* Name;
        std::function<void(SaveData&)> Arrange;
        bool Ok;
        std::string Reason;
    };
    const std::vector<TCase> cases = {
        {"technique id 0", [](SaveData& t) { t.Infos.TechniqueID = 0; }, true, ""},
        {"30 x 40 runs past the buffer", [](SaveData& t) { t.Block(30, 40); }, false,
         "invalid buffer index (1001)"},
        {"other technique id", [](SaveData& t) { t.Infos.TechniqueID = 101; }, false,
         "invalid technique description (TechID=101 TechIndex=0)"},
        {"bad index", [](SaveData& t) { t.Infos.TechniqueIndex = 3; }, false,
         "invalid technique description (TechID=100 TechIndex=3)"},
        {"unknown buffer id",
         [](SaveData& t) {
             t.Tech->KernelParams->DefineBufVar({159, 158, 999, 8, 0, 5, 1}, 0);
         },
         false, "undefined file variable (999)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Block(3);
        Tech->KernelParams->DefineBufVar({159, 158, 6, 8, 0, 5, 1}, 0);
        c.Arrange(*this);
        std::string reason;
        EXPECT_EQ(Save(reason), c.Ok);
        EXPECT_EQ(reason, c.Reason);
        EXPECT_EQ(ReadFile().Points, 0); // nothing reached the file
    }
}

TEST_F(SaveData, AFileVariableWithoutRuleIsRefused) {
    // A file whose variables name an id the recording has no rule for.
    Tech->FileParams->DefineFileVar({4, 2});
    Boxes->Answer({platform::IDYES}); // replace the file made by the fixture
    std::string reason;
    ASSERT_TRUE(Exp->UpdateSaveFiles(false, reason)) << reason;
    Block(2);
    EXPECT_FALSE(Save(reason));
    EXPECT_EQ(reason, "undefined file variable (2)");
}

TEST_F(SaveData, AConversionFailureSkipsThePointAndIsLogged) {
    Block(5);
    Buffer[2 * 7 + 2] = kNaN; // Ewe of the third point
    std::string reason;
    ASSERT_TRUE(Save(reason)) << reason;
    const auto f = ReadFile();
    ASSERT_EQ(f.Points, 4);
    EXPECT_FLOAT_EQ(f.Values[2][1], 3.0f); // the fourth point at the third place
    EXPECT_FLOAT_EQ(f.Values[3][1], 4.0f);
    EXPECT_TRUE(LogHas("1 point(s) skipped"));
}

TEST_F(SaveData, AFailedAppendKeepsTheBufferAndRetriesInOrder) {
    std::filesystem::rename(File, File + ".away");
    Block(2);
    std::string reason;
    EXPECT_FALSE(Save(reason));
    EXPECT_EQ(Exp->PendingAppends().size(), 1u);
    EXPECT_TRUE(LogHas("points kept for a new attempt"));
    Block(3);
    Infos.StartTime = 30.0;
    EXPECT_FALSE(Save(reason)); // waits behind the first
    EXPECT_EQ(Exp->PendingAppends().size(), 2u);
    std::filesystem::rename(File + ".away", File);
    EXPECT_TRUE(Exp->RetryPendingAppends());
    EXPECT_TRUE(Exp->PendingAppends().empty());
    const auto f = ReadFile();
    ASSERT_EQ(f.Points, 5);
    EXPECT_NEAR(f.Values[1][0], 10.1, 1e-6);
    EXPECT_NEAR(f.Values[2][0], 30.0, 1e-6);
}

// The program's own folder of the points a data file could not take.
std::string RecoveryFileOfRun(int n = 1) {
    return foundation::WritableFolder(platform::EUserFolder::State) + "Recovered data/run (recovered " +
           std::to_string(n) + ").kxr";
}

// The data file's folder is gone: a kept buffer goes, after its time, to a recovery file in the program's
// own folder, a data file with the same variables that the message names.
TEST_F(SaveData, AKeptBufferGoesToARecoveryFileAfterItsTime) {
    int64_t now = 1000;
    Exp->SetClock([&] { return now; });
    std::filesystem::remove(File);
    Block(4);
    std::string reason;
    EXPECT_FALSE(Save(reason));
    // However often it is tried, a buffer is kept for its time, then given up to the recovery file.
    for (int k = 0; k < 20; ++k)
        Exp->RetryPendingAppends();
    EXPECT_EQ(Exp->PendingAppends().size(), 1u);
    now += kKeepPendingMs;
    Exp->RetryPendingAppends();
    EXPECT_TRUE(Exp->PendingAppends().empty());
    const std::string recovery = RecoveryFileOfRun();
    EXPECT_TRUE(LogHas("the points it cannot take are saved into the recovery file " + recovery));
    EXPECT_FALSE(LogHas("points lost"));
    const auto f = ReadFile(recovery);
    ASSERT_EQ(f.Points, 4);
    EXPECT_NEAR(f.Values[0][0], 10.0, 1e-6);
    EXPECT_NEAR(f.Values[3][0], 10.3, 1e-6);
    EXPECT_FLOAT_EQ(f.Values[3][1], 3.0f);
}

TEST_F(SaveData, KeptBuffersAreBoundedByBytesAndTheUserIsToldOncePerFile) {
    std::vector<std::string> shown;
    platform::TMessageReceiver window([&](const platform::TPostedMessage& m) {
        if (m.Text) shown.push_back(*m.Text);
    });
    ExperimentsServices().MainWindow.Bind(window.Handle());
    Exp->SetClock([] { return int64_t{0}; }); // no time passes: only the bytes bound acts
    std::filesystem::remove(File);
    std::string reason;
    size_t blocks = 0, bytes = 0;
    for (; blocks < 4000; ++blocks) {
        Block(140);
        Save(reason);
        bytes = 0;
        for (const auto& p : Exp->PendingAppends())
            bytes += p.Bytes.size();
        ASSERT_LE(bytes, kKeepPendingBytes) << blocks;
    }
    EXPECT_LT(Exp->PendingAppends().size(), blocks);
    EXPECT_GT(bytes, kKeepPendingBytes / 2);
    platform::DeliverPendingMessages(window.Handle());
    // Told once, at the file's first refusal, and as its first points go to the recovery file; the later
    // ones are in the log. Every point is kept: in memory or in the recovery file.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("points kept for a new attempt"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("run.kxr"), std::string::npos) << shown[0];
    EXPECT_NE(
        shown[1].find("the points it cannot take are saved into the recovery file " + RecoveryFileOfRun()),
        std::string::npos)
        << shown[1];
    EXPECT_FALSE(LogHas("points lost"));
    EXPECT_EQ(static_cast<size_t>(ReadFile(RecoveryFileOfRun()).Points) + Exp->PendingAppends().size() * 140,
              blocks * 140);
    ExperimentsServices().MainWindow.Unbind();
}

// The disk fills up inside a buffer's points and has room again later: the buffer kept meanwhile and the
// one waiting behind it are written once each, in order, so time never runs back in the file.
TEST_F(SaveData, AFullDiskInsideABufferStillWritesEveryPointOnceInOrder) {
    std::string reason;
    Block(5);
    ASSERT_TRUE(Save(reason)) << reason;
    const auto size = static_cast<int64_t>(std::filesystem::file_size(File));
    constexpr int64_t kRoom = 2 * 21 + 10; // two whole points of 21 bytes and a part of a third
    const auto end = lu::test::RunWithFileSizeLimit(size + kRoom, [&] {
        std::string why;
        Block(10);
        Infos.StartTime = 20.0;
        if (Save(why)) return false; // the disk is full: kept
        Block(3);
        Infos.StartTime = 30.0;
        if (Save(why)) return false; // waits behind it
        return lu::test::LiftFileSizeLimit() && Exp->RetryPendingAppends();
    });
    if (end == lu::test::EChildEnd::NotStarted) GTEST_SKIP() << "this system cannot limit a file's size";
    ASSERT_EQ(end, lu::test::EChildEnd::Returned);
    const auto f = ReadFile();
    ASSERT_EQ(f.Points, 18);
    for (int i = 1; i < f.Points; ++i)
        EXPECT_GT(f.Values[i][0], f.Values[i - 1][0]) << i;
    EXPECT_NEAR(f.Values[5][0], 20.0, 1e-6);
    EXPECT_NEAR(f.Values[15][0], 30.0, 1e-6);
}

// Points given up after their time are told to the user at the first loss, with the stretch of the
// recording they held, and in all once the file takes points again.
TEST_F(SaveData, PointsGivenUpAreToldAtTheFirstLossAndInAll) {
    std::vector<std::string> shown;
    platform::TMessageReceiver window([&](const platform::TPostedMessage& m) {
        if (m.Text) shown.push_back(*m.Text);
    });
    ExperimentsServices().MainWindow.Bind(window.Handle());
    // No recovery file can be made either: a plain file stands where its folder would be.
    const std::string own = foundation::WritableFolder(platform::EUserFolder::State);
    ASSERT_FALSE(own.empty());
    Tmp.WriteFile(own.substr(Tmp.Root().size()) + "Recovered data", "x");
    int64_t now = 1000;
    Exp->SetClock([&] { return now; });
    std::filesystem::rename(File, File + ".away");
    std::string reason;
    Block(4);
    EXPECT_FALSE(Save(reason));
    now += 10000;
    Block(3);
    Infos.StartTime = 20.0;
    EXPECT_FALSE(Save(reason));
    now += kKeepPendingMs - 10000;
    Exp->RetryPendingAppends(); // the first buffer is given up
    now += 10000;
    Exp->RetryPendingAppends(); // and the second
    Block(2);
    Infos.StartTime = 40.0;
    EXPECT_FALSE(Save(reason));
    std::filesystem::rename(File + ".away", File);
    EXPECT_TRUE(Exp->RetryPendingAppends());
    ExperimentsServices().MainWindow.Unbind();
    platform::DeliverPendingMessages(window.Handle());
    ASSERT_EQ(shown.size(), 3u) << ::testing::PrintToString(shown);
    EXPECT_NE(shown[0].find("points kept for a new attempt"), std::string::npos) << shown[0];
    EXPECT_EQ(
        shown[1],
        "Cannot save data (error on file run.kxr: file does not exist), 4 points lost (0.3 s "
        "of recording, from t = 10 s to t = 10.3 s) (no recovery file: no folder of the program's own can "
        "be written)");
    EXPECT_EQ(shown[2], "Data are saved again into " + File +
                            ", 7 points lost in all (10.2 s of recording, from t = 10 s to t = 20.2 s)");
    EXPECT_TRUE(LogHas("3 points lost (0.2 s of recording, from t = 20 s to t = 20.2 s)"));
    EXPECT_EQ(ReadFile().Points, 2);
}

TEST(RunDataRecords, DecodingRulesOfSingleColumns) {
    TDataPoint p;
    EXPECT_EQ(DecodeColumn(39, 5, true, p), EDecode::Done);
    EXPECT_EQ(p.IRange, 4); // generation-4 models count ranges from 1
    EXPECT_EQ(DecodeColumn(39, 5, false, p), EDecode::Done);
    EXPECT_EQ(p.IRange, 5);
    EXPECT_EQ(DecodeColumn(1, 7, false, p), EDecode::Done);
    EXPECT_EQ(p.Mode, 0); // other raw values leave the mode
    EXPECT_EQ(DecodeColumn(6, kNaN, false, p), EDecode::ConversionError);
    EXPECT_EQ(DecodeColumn(2, 0, false, p), EDecode::UnknownId);
    EXPECT_EQ(DecodeColumn(4, Raw(1.5f), false, p), EDecode::Done);
    CompletePoint(p, 99.0, 1.0f, 0, 55);
    EXPECT_DOUBLE_EQ(p.Time_s, 1.5); // the buffer's time wins over the counter
}

TEST(RunDataRecords, ImpedanceOnlyWithACurrent) {
    TDataPoint p;
    p.Freq_Hz = 1000;
    p.Zwe.EAmplitude = 0.01f;
    p.Zwe.IAmplitude = 0;
    CompletePoint(p, 0, 0, 0, 60);
    EXPECT_EQ(p.Zwe.ZModulus, 0);
    EXPECT_EQ(p.Zwe.ZRe, 0);
    EXPECT_EQ(p.Zwe.ZIm, 0);
    EXPECT_EQ(p.Cs, 0);
    EXPECT_EQ(p.Cp, 0);
    p.Zwe.IAmplitude = 0.001f;
    p.Zwe.Phase = -0.5f;
    CompletePoint(p, 0, 0, 0, 60);
    EXPECT_NEAR(p.Zwe.ZModulus, 10.0, 1e-4);
    EXPECT_GT(p.Zwe.ZIm, 0); // -Im(Z) of a capacitive phase
    EXPECT_GT(p.Cs, 0);
    EXPECT_GT(p.Cp, 0);
}

// A block whose column count differs from the technique's column list would put values under the wrong
// variables: nothing of it is saved, the log has the counts of each, the user is told once, and the run is
// stopped rather than run on recording nothing.
TEST_F(SaveData, ABlockWithAnotherColumnCountIsRefusedAndToldOnce) {
    std::vector<std::string> told;
    platform::TMessageReceiver mainWindow([&](const platform::TPostedMessage& m) {
        if (m.Text) told.push_back(*m.Text);
    });
    ExperimentsServices().MainWindow.Bind(mainWindow.Handle());
    std::string reason;
    EXPECT_FALSE(Exp->TakeStopRequest());
    for (int k = 0; k < 2; ++k) {
        Block(4, 6); // six columns for the seven of the list
        EXPECT_TRUE(Save(reason)) << reason;
        EXPECT_EQ(Exp->TakeStopRequest(), k == 0) << "asked once, at the first such block";
    }
    Block(2);
    EXPECT_TRUE(Save(reason)) << reason;
    ExperimentsServices().MainWindow.Unbind();
    platform::DeliverPendingMessages(mainWindow.Handle());
    EXPECT_EQ(ReadFile().Points, 2);
    EXPECT_EQ(told,
              std::vector<std::string>{"Channel 1: data of technique OCV (#1) not saved: the instrument "
                                       "sent 6 columns for 7 recorded variables; the run is stopped"});
    int logged = 0;
    for (const auto& entry : foundation::ApplicationLogEntries())
        if (entry.Text.find(
                "(the instrument sent 6 columns for 7 recorded variables, process 0, 4 points)") !=
            std::string::npos)
            ++logged;
    EXPECT_EQ(logged, 2);
}

} // namespace
} // namespace lu::experiments::test
