// A whole run on the simulated instrument at 127.0.0.1: OCV then CV on two channels, validated,
// prepared, loaded, started and recorded with a stepped clock to its end; then saved as a settings
// file, loaded into a new experiment and run again.
#include "ExperimentFixture.h"
#include "experiments/Services.h"

#include <algorithm>
#include <filesystem>

#include "datafiles/DataModule.h"
#include "experiments/PlayList.h"
#include "instruments/DeviceSynchro.h"
#include "foundation/LuTechID.h"
#include "instruments/Ondlib_func.h"
#include "instruments/TechniqueLoading.h"
#include "techniques/catalogue/OwnTechniques.h"

namespace lu::experiments::test {
namespace {

// The polling thread as the experiment drives it; the test makes its passes itself.
struct TFakeThread final : ICommThread {
    bool Terminated = false, Recording = false, StopProcessing = false;
    void TerminateAndWait() override { Terminated = true; }
    bool IsTerminated() const override { return Terminated; }
    void StartRecoveringData() override { Recording = true; }
    void StopProcessingData() override { StopProcessing = true; }
};

struct TFileContent {
    std::vector<uint16_t> Vars;
    std::vector<double> Times;
    std::vector<double> Ewe;
};

TFileContent ReadRaw(const std::string& name) {
    TFileContent c;
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    EXPECT_TRUE(datafiles::OpenFileData(name, header, rec)) << name;
    c.Vars.assign(header.VarIds.begin(), header.VarIds.begin() + header.NbVar);
    int timePos = 0, ewePos = 0;
    datafiles::FindVarPosition(header, 4, timePos);
    datafiles::FindVarPosition(header, 6, ewePos);
    for (int32_t i = 0; i < header.NbPoints; ++i) {
        double t = 0, e = 0;
        datafiles::GetPointValue(i, timePos, header, rec, t);
        datafiles::GetPointValue(i, ewePos, header, rec, e);
        c.Times.push_back(t);
        c.Ewe.push_back(e);
    }
    datafiles::ClearFileRecord(header, rec);
    return c;
}

class RunOnSimulator : public ExperimentTest {
protected:
    void SetUp() override {
        ExperimentTest::SetUp();
        BindSimulator();
        ASSERT_EQ(SimCtl().SetClockSpeed(0.0), 0);
        ExperimentsServices().CommThreadMaker.Bind([this](instruments::TDeviceComm&, TExperiment&) {
            auto thread = std::make_unique<TFakeThread>();
            Thread = thread.get();
            return thread;
        });
    }
    void TearDown() override {
        ExperimentsServices().CommThreadMaker.Bind(nullptr);
        ExperimentTest::TearDown();
    }

    // Loads the prepared experiment and starts its channels as the browser does: the instruments to
    // start together, checked, the load, the synchronised start, then the running flag and recording.
    static bool StartRun(TExperiment& e) {
        instruments::TDeviceSynchroList synchro;
        synchro.AddDevice(e.DeviceComm());
        std::string reason;
        if (!synchro.IsValid(reason) || !e.RunInThread() || !synchro.Run()) return false;
        e.SetStartingFlag(true);
        e.StartRecoveringData();
        return true;
    }

    // Validates, prepares, loads, starts and records the experiment to its end.
    void Run(TExperiment& e, const std::string& path) {
        e.SetRunSelected(true);
        ASSERT_TRUE(e.IsValid()) << ::testing::PrintToString(Boxes->Texts());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        e.SetDataFilePath(path);
        std::string reason;
        ASSERT_TRUE(e.UpdateSaveFiles(true, reason)) << reason;
        ASSERT_TRUE(StartRun(e)) << ::testing::PrintToString(Boxes->Texts());
        ASSERT_TRUE(Thread && Thread->Recording);
        int64_t lastStack = 0;
        bool done = true, recording = true;
        int passes = 0;
        while (recording && passes < 2000) {
            SimCtl().AdvanceClock(0.5);
            e.RecoverDataFunc(Thread->StopProcessing, lastStack, done, recording);
            ++passes;
        }
        EXPECT_FALSE(recording) << "the run did not end";
        EXPECT_FALSE(e.IsRunning());
        EXPECT_TRUE(e.PendingAppends().empty());
        EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    }

    static void CheckFiles(TExperiment& e) {
        const auto& channels = e.SaveFiles().Channels();
        ASSERT_EQ(channels.size(), 2u);
        for (const auto& channel : channels) {
            ASSERT_EQ(channel.Files.size(), 2u);
            SCOPED_TRACE(channel.ChannelNo);
            const auto ocv = ReadRaw(channel.Files[0].FileName);
            const auto cv = ReadRaw(channel.Files[1].FileName);
            EXPECT_EQ(ocv.Vars, (std::vector<uint16_t>{1, 4, 6, 9}));
            EXPECT_EQ(cv.Vars, (std::vector<uint16_t>{1, 4, 19, 6, 11, 24}));
            // OCV: 1 s, a point every 10 ms, none missing, in order.
            ASSERT_GE(ocv.Times.size(), 99u);
            EXPECT_LE(ocv.Times.size(), 102u);
            for (size_t k = 1; k < ocv.Times.size(); ++k)
                EXPECT_NEAR(ocv.Times[k] - ocv.Times[k - 1], 0.01, 1e-4) << k;
            EXPECT_NEAR(ocv.Times.back() - ocv.Times.front(), 1.0, 0.02);
            // CV: after the OCV, in order, sweeping up to 1 V and down to -1 V in 10 mV steps.
            ASSERT_GE(cv.Times.size(), 300u);
            EXPECT_GE(cv.Times.front(), ocv.Times.back());
            for (size_t k = 1; k < cv.Times.size(); ++k)
                EXPECT_GT(cv.Times[k], cv.Times[k - 1]) << k;
            EXPECT_NEAR(*std::max_element(cv.Ewe.begin(), cv.Ewe.end()), 1.0, 0.05);
            EXPECT_NEAR(*std::min_element(cv.Ewe.begin(), cv.Ewe.end()), -1.0, 0.05);
        }
    }

    TFakeThread* Thread = nullptr;
};

TEST_F(RunOnSimulator, OcvThenCvOnTwoChannelsRecordsEveryPointAndRunsAgainFromItsSettingsFile) {
    auto first = Connected("127.0.0.1", {1, 2});
    ASSERT_TRUE(first->AddTechnique(100));
    ASSERT_TRUE(first->AddTechnique(103));
    Run(*first, Tmp.Root() + "data/run.kxr");
    CheckFiles(*first);
    const std::string kxs = Tmp.Root() + "data/run.kxs";
    ASSERT_TRUE(std::filesystem::exists(kxs));

    // The settings file rebuilds the same sequence, which runs the same.
    first->CloseConnection();
    auto second = Connected("127.0.0.1", {1, 2});
    TPlayList::LoadPlaylist(
        *second, kxs, [&] { second->RemoveTechniques(); },
        [&](int32_t id, const std::string& file, bool ask, int32_t) {
            if (id >= 0)
                second->AddTechnique(id);
            else
                second->AddTechniqueFromFile(file, ask);
        });
    ASSERT_EQ(TechIDs(*second), (std::vector<int32_t>{100, 103}));
    for (int32_t i = 0; i < 2; ++i) {
        datafiles::TParamBlock a, b;
        ASSERT_TRUE(first->Techniques().GetItem(i)->GetParams(a));
        ASSERT_TRUE(second->Techniques().GetItem(i)->GetParams(b));
        EXPECT_EQ(a.pBuf, b.pBuf) << i;
    }
    Run(*second, Tmp.Root() + "again/run.kxr");
    CheckFiles(*second);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t f = 0; f < 2; ++f)
            EXPECT_EQ(ReadRaw(first->SaveFiles().Channels()[ch].Files[f].FileName).Times.size(),
                      ReadRaw(second->SaveFiles().Channels()[ch].Files[f].FileName).Times.size());
}

TEST_F(RunOnSimulator, ALoadRefusedByTheConnectionEndsTheLoadBeforeAnyStart) {
    auto e = Connected("127.0.0.1", {1, 2});
    ASSERT_TRUE(e->AddTechnique(100));
    ASSERT_TRUE(e->AddTechnique(103));
    e->SetRunSelected(true);
    e->SetDataFilePath(Tmp.Root() + "refused.kxr");
    std::string reason;
    ASSERT_TRUE(e->UpdateSaveFiles(false, reason)) << reason;
    // The second technique's kernel parameter file is gone from the program's oem folder.
    const std::string file = instruments::KernelParameterFile(103, false, e->DeviceCode());
    ASSERT_TRUE(std::filesystem::remove(file)) << file;
    EXPECT_FALSE(e->RunInThread());
    EXPECT_EQ(Boxes->Texts(),
              std::vector<std::string>{"Cannot load technique " + foundation::TechIDTable().GetName(103) +
                                       ": file " + file + " not found !"});
    EXPECT_FALSE(e->DeviceComm().IsRunning());
    EXPECT_FALSE(e->GetStartingFlag());
}

TEST_F(RunOnSimulator, StopEndsTheRunAndWithoutAThreadIsRefused) {
    TExperiment idle;
    EXPECT_FALSE(idle.Stop());
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Cannot stop experiment: no device connected !"});
    Boxes->Clear();
    auto e = Connected("127.0.0.1", {3});
    ASSERT_TRUE(e->AddTechnique(103));
    e->SetRunSelected(true);
    e->SetDataFilePath(Tmp.Root() + "stop.kxr");
    std::string reason;
    ASSERT_TRUE(e->UpdateSaveFiles(false, reason)) << reason;
    ASSERT_TRUE(StartRun(*e));
    int64_t lastStack = 0;
    bool done = true, recording = true;
    SimCtl().AdvanceClock(2.0);
    e->RecoverDataFunc(false, lastStack, done, recording);
    ASSERT_TRUE(e->Stop());
    EXPECT_TRUE(Thread->StopProcessing);
    for (int k = 0; k < 20 && recording; ++k)
        e->RecoverDataFunc(Thread->StopProcessing, lastStack, done, recording);
    EXPECT_FALSE(recording);
    const auto cv = ReadRaw(e->SaveFiles().Channels()[0].Files[0].FileName);
    EXPECT_GT(cv.Times.size(), 10u);
    EXPECT_LT(cv.Times.back(), 3.0);
}

// What a channel holds as its hardware configuration, read from the instrument itself.
THardwareConf InstrumentHardConf(TExperiment& e, int32_t channel) {
    THardwareConf conf{};
    EXPECT_EQ(instruments::Ondlib()->Vr_GetHardConf(e.DeviceComm().GetConnectionId(),
                                                    static_cast<uint8_t>(channel - 1), &conf),
              0);
    return conf;
}

TEST_F(RunOnSimulator, HardwareSettingsGoThroughTheInstrumentsRules) {
    struct Case {
        const char* Address;
        int32_t Model;
        void (datafiles::TExperimentSettings::*Connection)();
        bool Runs;
        int32_t ElectConnAfter; // on the instrument after the load
    };
    const Case cases[] = {
        // A model 12 without the 48 V booster must not get the +/-48 V control: the run is refused.
        {"127.0.0.12", 12, &datafiles::TExperimentSettings::SetHighVoltageConnection, false, 0},
        // It may get "CE to ground": written.
        {"127.0.0.13", 12, &datafiles::TExperimentSettings::SetCEToGroundConnection, true, 1},
        // A model 5 takes no hardware configuration at all: nothing is written, the run goes on.
        {"127.0.0.5", 5, &datafiles::TExperimentSettings::SetCEToGroundConnection, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        Boxes->Clear();
        ASSERT_EQ(SimCtl().DefineInstrument(c.Address, c.Model, 2), 0);
        auto e = Connected(c.Address, {1});
        ASSERT_TRUE(e->AddTechnique(100));
        (e->Settings().*c.Connection)();
        e->UpdateTechSettings();
        e->SetRunSelected(true);
        e->SetDataFilePath(Tmp.Root() + "hard" + std::to_string(c.Model) + c.Address + ".kxr");
        std::string reason;
        ASSERT_TRUE(e->UpdateSaveFiles(false, reason)) << reason;
        EXPECT_EQ(e->RunInThread(), c.Runs);
        if (c.Runs)
            EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
        else
            EXPECT_EQ(Boxes->Texts(),
                      std::vector<std::string>{"Cannot run experiment: invalid hardware configuration !"});
        EXPECT_EQ(InstrumentHardConf(*e, 1).ElectConn, c.ElectConnAfter);
        EXPECT_FALSE(e->DeviceComm().IsRunning());
        e->CloseConnection();
    }
}

TEST_F(RunOnSimulator, ARefusedConversionNamesTheTechniqueAndTheParameterAndStartsNothing) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.12", 12, 2), 0);
    auto e = Connected("127.0.0.12", {1});
    ASSERT_TRUE(e->AddTechnique(100));
    ASSERT_TRUE(e->AddTechnique(103));
    e->Settings().SetCEToGroundConnection();
    e->UpdateTechSettings();
    // The CV's scan rate has no value left: its conversion cannot be made.
    techniques::TTechnique& cv = *e->Techniques().GetItem(1);
    cv.FileParams->SetValues(catalogue::OwnSlot(cv.GetExpCode(), "dE/dt (mV/s)"), {});
    e->SetRunSelected(true);
    e->SetDataFilePath(Tmp.Root() + "conv.kxr");
    std::string reason;
    ASSERT_TRUE(e->UpdateSaveFiles(false, reason)) << reason;
    EXPECT_FALSE(e->RunInThread());
    const std::string why = "Cannot convert the parameters of the CV technique (parameter \"dE/dt (mV/s)\": ";
    auto texts = Boxes->Texts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("Cannot run experiment: " + why, 0), 0u) << texts[0];
    EXPECT_EQ(texts[0].substr(texts[0].size() - 2), " !");
    // Nothing reached the channels: not even the hardware configuration; nothing started.
    EXPECT_EQ(InstrumentHardConf(*e, 1).ElectConn, 0);
    EXPECT_FALSE(e->DeviceComm().IsRunning());
    EXPECT_FALSE(e->GetStartingFlag());

    // Loading or updating the technique on its own says the same instead of a generic text.
    Boxes->Clear();
    EXPECT_FALSE(instruments::LoadTechnique(e->DeviceComm(), &cv, true, true));
    texts = Boxes->Texts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("Cannot load technique CV: " + why, 0), 0u) << texts[0];
}

TEST_F(RunOnSimulator, AnUnwritableDataFolderKeepsTheQueueBoundedAndTellsOncePerFile) {
    std::vector<std::string> shown;
    platform::TMessageReceiver window([&](const platform::TPostedMessage& m) {
        if (m.Text) shown.push_back(*m.Text);
    });
    ExperimentsServices().MainWindow.Bind(window.Handle());
    int64_t now = 0;
    auto e = Connected("127.0.0.1", {1, 2});
    e->SetClock([&] { return now; });
    ASSERT_TRUE(e->AddTechnique(100));
    techniques::TTechnique& ocv = *e->Techniques().GetItem(0);
    ocv.FileParams->SetValue(catalogue::OwnSlot(ocv.GetExpCode(), "tR (s)"), catalogue::TVariant(200.0));
    ocv.FileParams->SetValue(catalogue::OwnSlot(ocv.GetExpCode(), "tR unit"),
                             catalogue::TVariant(int32_t{3}));
    const std::string folder = Tmp.Root() + "ro/";
    std::filesystem::create_directories(folder);
    e->SetRunSelected(true);
    e->SetDataFilePath(folder + "run.kxr");
    std::string reason;
    ASSERT_TRUE(e->UpdateSaveFiles(false, reason)) << reason;
    ASSERT_TRUE(StartRun(*e));
    int64_t lastStack = 0;
    bool done = true, recording = true;
    // The data folder goes away for 100 s of the run (a disk removed, a share lost).
    std::filesystem::rename(folder, Tmp.Root() + "away");
    size_t most = 0;
    for (int pass = 0; pass < 200; ++pass) {
        SimCtl().AdvanceClock(0.5);
        now += 500;
        e->RecoverDataFunc(false, lastStack, done, recording);
        size_t bytes = 0;
        for (const auto& p : e->PendingAppends())
            bytes += p.Bytes.size();
        EXPECT_LE(bytes, kKeepPendingBytes);
        most = std::max(most, e->PendingAppends().size());
    }
    // At most the buffers of the last kKeepPendingMs for each of the two files.
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, 2 * static_cast<size_t>(kKeepPendingMs / 500 + 1));
    platform::DeliverPendingMessages(window.Handle());
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    for (const auto& channel : e->SaveFiles().Channels()) {
        const std::string name = std::filesystem::path(channel.Files[0].FileName).filename().string();
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [&](const std::string& t) { return t.find(name) != std::string::npos; }),
                  1)
            << name;
    }
    for (const auto& text : shown)
        EXPECT_NE(text.find("points lost"), std::string::npos) << text;
    // The folder is back: the kept buffers and the rest of the run are saved, in order.
    std::filesystem::rename(Tmp.Root() + "away", folder);
    for (int pass = 0; recording && pass < 1000; ++pass) {
        SimCtl().AdvanceClock(0.5);
        now += 500;
        e->RecoverDataFunc(Thread->StopProcessing, lastStack, done, recording);
    }
    EXPECT_FALSE(recording);
    EXPECT_TRUE(e->PendingAppends().empty());
    for (const auto& channel : e->SaveFiles().Channels()) {
        const auto content = ReadRaw(channel.Files[0].FileName);
        ASSERT_GT(content.Times.size(), 100u);
        for (size_t k = 1; k < content.Times.size(); ++k)
            ASSERT_GT(content.Times[k], content.Times[k - 1]) << k;
        EXPECT_NEAR(content.Times.back(), 200.0, 1.0);
    }
    ExperimentsServices().MainWindow.Unbind();
}

} // namespace
} // namespace lu::experiments::test
