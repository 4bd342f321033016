// A whole run on the simulated instrument at 127.0.0.1: OCV then CV on two channels, validated,
// prepared, loaded, started and recorded with a stepped clock to its end; then saved as a settings
// file, loaded into a new experiment and run again.
#include "ExperimentFixture.h"
#include "experiments/Services.h"
#include "instruments/Services.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <complex>
#include <filesystem>

#include "datafiles/DataModule.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/model/GraphModel.h"
#include "foundation/GlobalTables.h"
#include "experiments/ui/GraphServices.h"
#include "editors/LuMatrixConfig.h"
#include "experiments/PlayList.h"
#include "instruments/CvLinearCycles.h"
#include "techniques/model/Services.h"
#include "instruments/DeviceSynchro.h"
#include "foundation/LuTechID.h"
#include "instruments/Ondlib_func.h"
#include "instruments/TechniqueLoading.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueTables.h"
#include "editors/DeviceCommFormDevice.h"
#include "editors/FormValues.h"
#include "experiments/InstrumentLists.h"
#include "foundation/CodeConverters.h"
#include "instruments/CmboRules.h"
#include "instruments/InstrumentCatalogue.h"
#include "techniques/model/Technique.h"
#include <optional>

namespace lu::experiments::test {
namespace {

// The polling thread as the experiment drives it; the test makes its passes itself.
struct TFakeThread final : ICommThread {
    bool Terminated = false, Recording = false, StopProcessing = false;
    void TerminateAndWait() override { Terminated = true; }
    bool IsTerminated() const override { return Terminated; }
    void StartRecoveringData() override {
        StopProcessing = false;
        Recording = true;
    }
    void StopProcessingData() override { StopProcessing = true; }
    // The test makes the passes itself and holds their recording flag.
    bool IsRecording() const override { return false; }
};

struct TFileContent {
    std::vector<uint16_t> Vars;
    std::vector<double> Times;
    std::vector<double> Ewe;
};

// The variable ids of a data file and the values of the columns asked for, point by point.
std::vector<uint16_t> ReadColumns(const std::string& name, std::map<int, std::vector<double>>& columns) {
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    EXPECT_TRUE(datafiles::OpenFileData(name, header, rec)) << name;
    std::vector<uint16_t> vars(header.VarIds.begin(), header.VarIds.begin() + header.NbVar);
    for (auto& [id, values] : columns) {
        int position = 0;
        EXPECT_TRUE(datafiles::FindVarPosition(header, id, position)) << name << " " << id;
        for (int32_t i = 0; i < header.NbPoints; ++i) {
            double v = 0;
            datafiles::GetPointValue(i, position, header, rec, v);
            values.push_back(v);
        }
    }
    datafiles::ClearFileRecord(header, rec);
    return vars;
}

TFileContent ReadRaw(const std::string& name) {
    std::map<int, std::vector<double>> columns{{4, {}}, {6, {}}};
    TFileContent c;
    c.Vars = ReadColumns(name, columns);
    c.Times = columns[4];
    c.Ewe = columns[6];
    return c;
}

// Every variable of every point of a raw file, by variable id.
std::map<int32_t, std::vector<double>> ReadVars(const std::string& name) {
    std::map<int32_t, std::vector<double>> vars;
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    EXPECT_TRUE(datafiles::OpenFileData(name, header, rec)) << name;
    for (int k = 0; k < header.NbVar; ++k) {
        auto& values = vars[header.VarIds[static_cast<size_t>(k)]];
        for (int32_t i = 0; i < header.NbPoints; ++i) {
            double v = 0;
            datafiles::GetPointValue(i, k + 1, header, rec, v);
            values.push_back(v);
        }
    }
    datafiles::ClearFileRecord(header, rec);
    return vars;
}

// No file of the run holds two points at one time: time goes on from each point to the next.
void ExpectEveryPointAtItsOwnTime(TExperiment& e) {
    for (const auto& channel : e.SaveFiles().Channels())
        for (const auto& file : channel.Files) {
            if (!std::filesystem::exists(file.FileName)) continue; // a technique that records nothing
            std::map<int, std::vector<double>> columns{{4, {}}};
            ReadColumns(file.FileName, columns);
            const auto& times = columns[4];
            for (size_t k = 1; k < times.size(); ++k)
                ASSERT_GT(times[k], times[k - 1]) << file.FileName << " point " << k;
        }
}

// CV slots: Ei, E1, E2, Ef, scan rate (mV/s), recording step (V), cycles.
constexpr int32_t kCvEi = 0, kCvE1 = 2, kCvE2 = 4, kCvEf = 6, kCvRate = 8, kCvdE = 9, kCvCycles = 13;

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

    // Validates, prepares, loads, starts and records the experiment to its end, the clock moving by
    // step_s between two passes of the recording.
    void Run(TExperiment& e, const std::string& path, double step_s = 0.5, int maxPasses = 2000) {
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
        while (recording && passes < maxPasses) {
            SimCtl().AdvanceClock(step_s);
            e.RecoverDataFunc(Thread->StopProcessing, lastStack, done, recording);
            ++passes;
        }
        EXPECT_FALSE(recording) << "the run did not end";
        EXPECT_FALSE(e.IsRunning());
        EXPECT_TRUE(e.PendingAppends().empty());
        EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    }

    // One technique on channel 1 of the instrument at that address, with parameter values by slot.
    std::unique_ptr<TExperiment>
    OneTechnique(const std::string& address, int32_t techId,
                 const std::vector<std::pair<int32_t, catalogue::TVariant>>& values) {
        auto e = Connected(address, {1});
        EXPECT_TRUE(e->AddTechnique(techId));
        for (const auto& [slot, value] : values)
            EXPECT_TRUE(e->Techniques().GetItem(0)->FileParams->SetValue(slot, value)) << slot;
        return e;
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
        datafiles::TExperimentSettings connection;
        connection.AdvParams = e->GetAdvParam();
        (connection.*c.Connection)();
        e->SetAdvParam(connection.AdvParams);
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

// A series-4 instrument records what the program expects of it: the same CV as on a standard model, and
// the recording options' columns with the values they name.
TEST_F(RunOnSimulator, ASeries4CvMatchesTheStandardOneAndRecordsItsOptions) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.12", 12, 2), 0);
    ASSERT_EQ(SimCtl().SetCellParameter("127.0.0.1", 0, "Noise", 0.0), 0); // each cell at rest from now
    auto standard = OneTechnique("127.0.0.1", 103, {});
    Run(*standard, Tmp.Root() + "std/cv.kxr");
    const auto ref = ReadVars(standard->SaveFiles().Channels()[0].Files[0].FileName);
    standard->CloseConnection();

    ASSERT_EQ(SimCtl().SetCellParameter("127.0.0.12", 0, "Noise", 0.0), 0);
    auto e = OneTechnique("127.0.0.12", 103, {});
    using R = datafiles::TRecordOptions;
    datafiles::TRecordOptions recorded = e->GetSaveOpt();
    for (const size_t option : {R::oRecEce, R::oRecControl, R::oRecCharge, R::oRecIRange})
        recorded.SetU8(option, 1);
    e->SetSaveOpt(recorded);
    Run(*e, Tmp.Root() + "s4/cv.kxr");
    auto vars = ReadVars(e->SaveFiles().Channels()[0].Files[0].FileName);
    std::vector<int32_t> ids;
    for (const auto& [id, values] : vars)
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 4, 6, 9, 11, 13, 19, 24, 39}));
    ASSERT_EQ(vars[6].size(), ref.at(6).size());
    ASSERT_EQ(vars[6].size(), 401u);
    double charge = 0; // mA.h, from the mean currents
    for (size_t k = 0; k < vars[6].size(); ++k) {
        SCOPED_TRACE(k);
        const double ewe = vars[6][k], mean = vars[11][k] / 1000.0; // V, A
        ASSERT_NEAR(ewe, ref.at(6)[k], 1e-5);
        // (The first point lies on each model's first time stamp from 50 us on, in the charging after the
        // jump to Ei, whose current changes fast there.)
        if (k > 0) {
            ASSERT_NEAR(vars[11][k], ref.at(11)[k], 1e-3 * std::fabs(ref.at(11)[k]) + 1e-6);
        }
        EXPECT_EQ(vars[24][k], 0.0);
        // Counter electrode at -0.5 V less the drop in its 50 ohm, control the swept potential.
        EXPECT_NEAR(vars[9][k], -0.5 - 50.0 * mean, 2e-3);
        EXPECT_NEAR(vars[19][k], ewe, 1e-5);
        // The current range in use holds the current (range code n: 10^(n-10) A full scale).
        const double range = vars[39][k];
        EXPECT_GE(range, 0.0);
        EXPECT_LE(range, 10.0);
        EXPECT_GE(std::pow(10.0, range - 10.0) * 1.001, std::fabs(mean));
        if (k > 0) charge += mean * 1000.0 * (vars[4][k] - vars[4][k - 1]) / 3600.0;
    }
    EXPECT_NEAR(vars[13].back(), charge, 0.02 * std::fabs(charge) + 1e-6);
}

// The recorded points of a CV never depend on how often the program asks for data.
TEST_F(RunOnSimulator, TheCvRecordingGridDoesNotDependOnThePollingCadence) {
    std::vector<double> first;
    for (const double period : {0.0007, 0.002, 0.013, 0.5}) {
        SCOPED_TRACE(period);
        ASSERT_EQ(SimCtl().SetCellParameter("127.0.0.1", 0, "Noise", 0.0), 0); // a cell back at rest
        auto e = OneTechnique("127.0.0.1", 103,
                              {{kCvEi, 0.0}, {kCvE1, 0.4}, {kCvE2, -0.4}, {kCvEf, 0.0}, {kCvdE, 0.001}});
        Run(*e, Tmp.Root() + "cadence" + std::to_string(int(period * 1e4)) + "/cv.kxr", period,
            static_cast<int>(20.0 / period));
        const auto vars = ReadVars(e->SaveFiles().Channels()[0].Files[0].FileName);
        const auto& control = vars.at(19);
        ASSERT_EQ(control.size(), 1601u);
        // A point on the first time stamp at or after each mV of sweep, with the ramp's potential there.
        for (size_t k = 1; k < control.size(); ++k)
            ASSERT_NEAR(std::fabs(control[k] - control[k - 1]), 0.001, 1e-5) << k;
        if (first.empty())
            first = vars.at(11);
        else
            for (size_t k = 0; k < first.size(); ++k)
                ASSERT_NEAR(vars.at(11)[k], first[k], 1e-6 * std::fabs(first[k]) + 1e-9) << k;
        e->CloseConnection();
    }
}

TEST_F(RunOnSimulator, ARefusedConversionNamesTheTechniqueAndTheParameterAndStartsNothing) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.12", 12, 2), 0);
    auto e = Connected("127.0.0.12", {1});
    ASSERT_TRUE(e->AddTechnique(100));
    ASSERT_TRUE(e->AddTechnique(103));
    datafiles::TExperimentSettings ceToGround;
    ceToGround.AdvParams = e->GetAdvParam();
    ceToGround.SetCEToGroundConnection();
    e->SetAdvParam(ceToGround.AdvParams);
    // The CV's scan rate has no value left: its conversion cannot be made.
    techniques::TTechnique& cv = *e->Techniques().GetItem(1);
    cv.FileParams->SetValues(catalogue::TechniqueTables().OwnSlot(cv.GetExpCode(), "dE/dt (mV/s)"), {});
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
    ocv.FileParams->SetValue(catalogue::TechniqueTables().OwnSlot(ocv.GetExpCode(), "tR (s)"),
                             catalogue::TVariant(200.0));
    ocv.FileParams->SetValue(catalogue::TechniqueTables().OwnSlot(ocv.GetExpCode(), "tR unit"),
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
    // Per file: its first refusal and the first points given up to its recovery file; the rest is in the
    // log. Nothing is lost.
    ASSERT_EQ(shown.size(), 4u) << ::testing::PrintToString(shown);
    const auto told = [&](const std::string& part) {
        return std::count_if(shown.begin(), shown.end(),
                             [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    for (const auto& channel : e->SaveFiles().Channels()) {
        const std::string name = std::filesystem::path(channel.Files[0].FileName).filename().string();
        EXPECT_EQ(told(name), 2) << name;
    }
    EXPECT_EQ(told("points kept for a new attempt"), 2);
    const std::string toRecovery = "the points it cannot take are saved into the recovery file ";
    EXPECT_EQ(told(toRecovery), 2);
    EXPECT_FALSE(LogHas("points lost"));
    std::map<std::string, std::string> recoveryOf; // data file name -> its recovery file
    for (const std::string& t : shown)
        if (const size_t at = t.find(toRecovery); at != std::string::npos)
            for (const auto& channel : e->SaveFiles().Channels())
                if (t.find(std::filesystem::path(channel.Files[0].FileName).filename().string()) !=
                    std::string::npos)
                    recoveryOf[channel.Files[0].FileName] = t.substr(at + toRecovery.size());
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
        // The recovery file holds the stretch the data file misses: together they hold the whole run.
        ASSERT_EQ(recoveryOf.count(channel.Files[0].FileName), 1u) << channel.Files[0].FileName;
        const auto recovered = ReadRaw(recoveryOf[channel.Files[0].FileName]);
        ASSERT_FALSE(recovered.Times.empty());
        std::vector<double> all = content.Times;
        all.insert(all.end(), recovered.Times.begin(), recovered.Times.end());
        std::sort(all.begin(), all.end());
        double gapInAll = 0;
        for (size_t k = 1; k < all.size(); ++k) {
            ASSERT_GT(all[k], all[k - 1]) << "a point saved twice at " << all[k];
            gapInAll = std::max(gapInAll, all[k] - all[k - 1]);
        }
        // The folder went before the first points: the stretch kept in memory past its time is in the
        // recovery file alone.
        EXPECT_GT(content.Times.front(), 30.0);
        EXPECT_LT(all.front(), 1.0);
        EXPECT_LT(gapInAll, 5.0);
    }
    // Once the files take points again, no loss is told, and each file's recovery file is told with every
    // point it took.
    shown.clear();
    platform::DeliverPendingMessages(window.Handle());
    EXPECT_EQ(told("points lost"), 0) << ::testing::PrintToString(shown);
    for (const auto& [file, recovery] : recoveryOf)
        EXPECT_EQ(told("Data are saved again into " + file + ", " +
                       std::to_string(ReadRaw(recovery).Times.size()) +
                       " points saved into the recovery file " + recovery + " in all ("),
                  1)
            << ::testing::PrintToString(shown);
    ExperimentsServices().MainWindow.Unbind();
}

// Cycles of a CV start where the sweep leaves the initial potential.
TEST_F(RunOnSimulator, CvCyclesChangeWhereTheSweepReturnsToItsStart) {
    auto e = OneTechnique(
        "127.0.0.1", 103,
        {{kCvEi, -0.2}, {kCvE1, 0.2}, {kCvE2, -0.2}, {kCvEf, -0.2}, {kCvdE, 0.001}, {kCvCycles, int32_t{3}}});
    Run(*e, Tmp.Root() + "cycles/cv.kxr");
    const auto vars = ReadVars(e->SaveFiles().Channels()[0].Files[0].FileName);
    std::map<double, int> perCycle;
    for (const double c : vars.at(24))
        ++perCycle[c];
    EXPECT_EQ(perCycle, (std::map<double, int>{{0.0, 801}, {1.0, 800}, {2.0, 800}, {3.0, 800}}));
}

// A step's last recording is at its end, however many intervals it holds.
TEST_F(RunOnSimulator, ALongOcvRecordsItsLastPointAtItsEnd) {
    auto e = OneTechnique("127.0.0.1", 100, {{0, 60.0}, {3, 0.1}}); // 60 s, a point every 0.1 s
    Run(*e, Tmp.Root() + "ocv/ocv.kxr", 2.0);
    const auto times = ReadVars(e->SaveFiles().Channels()[0].Files[0].FileName).at(4);
    ASSERT_EQ(times.size(), 601u);
    EXPECT_NEAR(times.back() - times.front(), 60.0, 1e-3);
    for (size_t k = 1; k < times.size(); ++k)
        ASSERT_NEAR(times[k] - times[k - 1], 0.1, 1e-4) << k;
}

struct TOverflows final : instruments::IDeviceErrorSink {
    int32_t EOverflows = 0;
    void OverflowError(int32_t e, int32_t, int32_t, int32_t, instruments::TDeviceComm&) override {
        if (e != 0) ++EOverflows;
    }
    void OptionError(int32_t, int32_t, int32_t, instruments::TDeviceComm&) override {}
    void IRQError(int32_t, int32_t, int32_t, int32_t, instruments::TDeviceComm&) override {}
};

// A current the cell cannot take: the potential stops at its range and the instrument says so.
TEST_F(RunOnSimulator, ACpOnAnOpenCellStaysInItsPotentialRangeAndReportsTheOverflow) {
    TOverflows sink;
    instruments::InstrumentsServices().DeviceErrorSink.Bind(&sink);
    for (const char* name : {"CRed", "COx"})
        ASSERT_EQ(SimCtl().SetCellParameter("127.0.0.1", 0, name, 0.0), 0);
    ASSERT_EQ(SimCtl().SetCellParameter("127.0.0.1", 0, "Rct", 1e12), 0);
    auto e = OneTechnique("127.0.0.1", 102, {}); // 0.5 mA for 0.5 s, +/-2.5 V
    Run(*e, Tmp.Root() + "cp/cp.kxr", 0.05);
    instruments::InstrumentsServices().DeviceErrorSink.Unbind();
    const auto ewe = ReadVars(e->SaveFiles().Channels()[0].Files[0].FileName).at(6);
    ASSERT_GT(ewe.size(), 40u);
    EXPECT_NEAR(*std::max_element(ewe.begin(), ewe.end()), 2.5, 1e-4);
    EXPECT_GT(sink.EOverflows, 0);
}

// The everyday techniques after the sweeps, with their defaults, as a user adds them: an impedance
// spectrum, a differential pulse voltammetry and a linear polarisation, run to their end.
TEST_F(RunOnSimulator, ImpedancePulseAndCorrosionTechniquesRunWithTheirDefaults) {
    ASSERT_EQ(SimCtl().SetCellParameter("127.0.0.1", 255, "CRed", 0.0), 0); // Ru + (Rct // Cdl) alone
    foundation::InitialiseGlobalTables();
    graphs::InitialiseGraphModel();
    auto e = Connected("127.0.0.1", {1});
    for (const int32_t id : {104, 127, 134})
        ASSERT_TRUE(e->AddTechnique(id)) << id << " " << ::testing::PrintToString(Boxes->Texts());
    Run(*e, Tmp.Root() + "data/families.kxr");
    ExpectEveryPointAtItsOwnTime(*e);
    const auto& channels = e->SaveFiles().Channels();
    ASSERT_EQ(channels.size(), 1u);
    ASSERT_EQ(channels[0].Files.size(), 3u);

    // PEIS: the polarisation's time record, then one line per frequency, |Z| and phase those of the cell.
    std::map<int, std::vector<double>> eis{{32, {}}, {36, {}}, {35, {}}};
    EXPECT_EQ(ReadColumns(channels[0].Files[0].FileName, eis).size(), 24u); // "error" beside "mode"
    std::vector<size_t> lines;
    for (size_t k = 0; k < eis[32].size(); ++k)
        if (eis[32][k] > 0) lines.push_back(k);
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_GE(eis[32].size() - lines.size(), 10u); // a point every 0.1 s during the 1 s polarisation
    EXPECT_NEAR(eis[32][lines.front()], 100000, 1);
    EXPECT_NEAR(eis[32][lines.back()], 1, 1e-4);
    for (const size_t k : lines) {
        const double w = 2 * M_PI * eis[32][k];
        const std::complex<double> z = 100.0 + 1.0 / (1.0 / 1e4 + std::complex<double>(0, w * 1e-5));
        const double degrees = std::arg(z) * 180 / M_PI;
        EXPECT_NEAR(eis[36][k] / std::abs(z), 1.0, 0.01) << eis[32][k];
        EXPECT_NEAR(eis[35][k], degrees, 0.01 * std::max(1.0, std::fabs(degrees))) << eis[32][k];
    }

    // DPV: two points per potential step (before the pulse, end of the pulse), -0.2 V to 0.5 V by 5 mV.
    std::map<int, std::vector<double>> dpv{{6, {}}, {11, {}}};
    EXPECT_EQ(ReadColumns(channels[0].Files[1].FileName, dpv), (std::vector<uint16_t>{1, 4, 6, 11, 13}));
    EXPECT_EQ(dpv[6].size(), 2 * 141u);

    // LP: the rest, then the scan from -25 mV to 25 mV.
    std::map<int, std::vector<double>> lp{{19, {}}};
    EXPECT_EQ(ReadColumns(channels[0].Files[2].FileName, lp), (std::vector<uint16_t>{1, 4, 19, 6, 11}));
    ASSERT_FALSE(lp[19].empty());
    EXPECT_NEAR(*std::max_element(lp[19].begin(), lp[19].end()), 0.025, 1e-4);
    EXPECT_NEAR(*std::min_element(lp[19].begin(), lp[19].end()), -0.025, 1e-4);

    // Each file opens in a graph window: the user picks Ewe against time in the file selection window.
    auto& manager = graphs::GraphWinManager();
    manager.Reset();
    manager.Legend();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        EXPECT_TRUE(legend.Model.SelectVarPair(4, 6, true, true, false, true));
        legend.bOKClick();
        return legend.result();
    };
    for (const auto& file : channels[0].Files) {
        ShowDataFilesInGraphs({file.FileName});
        EXPECT_NE(manager.FindFileWin(file.FileName), nullptr) << file.FileName;
    }
    EXPECT_TRUE(Boxes->Texts().empty()) << ::testing::PrintToString(Boxes->Texts());
    manager.Reset();
}

// Every runner keeps one recording grid: a part's first point where it starts, then a point every
// recording interval counted from its start, the last one at its end; a step that follows another
// records from its first interval on (the instant between them is the first one's end).
TEST_F(RunOnSimulator, EveryTechniqueRecordsOnOneGrid) {
    struct TCase {
        int32_t TechID;
        std::vector<std::pair<const char*, catalogue::TVariant>> Values;
        int32_t Steps;
        int32_t Part;  // the variable that is 0 on the points of the part looked at (0: every point)
        double Length; // s, recorded every 0.1 s
    };
    const TCase cases[] = {
        // Two 1 s potential steps.
        {101, {{"t", 1.0}, {"unit t", uint8_t{3}}, {"dt (s)", 0.1}}, 2, 0, 2.0},
        // The polarisation before an impedance spectrum (the lines have a frequency).
        {104,
         {{"ts", 10.0}, {"ts unit", uint8_t{3}}, {"dt (s)", 0.1}, {"dI", 0.0}, {"Nt", int32_t{3}}},
         1,
         32,
         10.0},
        // The rest before a linear polarisation (the scan points come after it).
        {134, {{"tR", 10.0}, {"tR unit", uint8_t{3}}, {"dtR (s)", 0.1}, {"dER (V)", 0.0}}, 1, -1, 10.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TechID);
        auto e = Connected("127.0.0.1", {1});
        ASSERT_TRUE(e->AddTechnique(c.TechID));
        techniques::TTechnique& t = *e->Techniques().GetItem(0);
        t.FileParams->SetNbSteps(c.Steps);
        for (const auto& [label, value] : c.Values)
            ASSERT_TRUE(
                t.FileParams->SetValue(catalogue::TechniqueTables().OwnSlot(t.GetExpCode(), label), value))
                << label;
        Run(*e, Tmp.Root() + "grid" + std::to_string(c.TechID) + "/run.kxr", 2.0);
        const auto vars = ReadVars(e->SaveFiles().Channels()[0].Files[0].FileName);
        std::vector<double> times;
        for (size_t k = 0; k < vars.at(4).size(); ++k) {
            const double t_k = vars.at(4)[k];
            if (c.Part > 0 && vars.at(c.Part)[k] != 0) continue;
            if (c.Part < 0 && t_k > c.Length + 1e-5) continue;
            times.push_back(t_k);
        }
        const size_t due = static_cast<size_t>(std::lround(c.Length / 0.1)) + 1;
        ASSERT_EQ(times.size(), due) << ::testing::PrintToString(times);
        for (size_t k = 0; k < times.size(); ++k)
            ASSERT_NEAR(times[k], 0.1 * static_cast<double>(k), 1e-4) << k;
        EXPECT_NEAR(times.back(), c.Length, 1e-6);
        e->CloseConnection();
    }
}

// The second channel of a bipotentiostat pair records its CA steps on one grid up to the master's end:
// no step boundary and not the end gives a point twice. Each channel records on its own time stamps: the
// master's last point is its stamp at or after its last vertex, the second's its stamp at or after that.
// The grid is the interval the pair's form shows, the master's dE over its scan rate (10 mV at 100 mV/s),
// though the technique made with its factory values stores 10 ms.
TEST_F(RunOnSimulator, TheSecondChannelOfAPairRecordsEachTimeOnce) {
    constexpr double kInterval = 0.1;
    auto e = Connected("127.0.0.1", {1, 2}, 1);
    ASSERT_TRUE(e->AddTechnique(161)); // CV & CA with their defaults: five 0.5 s CA steps during a CV
    Run(*e, Tmp.Root() + "cvca/run.kxr", 0.5);
    const auto master = ReadRaw(e->SaveFiles().Channels()[0].Files[0].FileName);
    const auto second = ReadRaw(e->SaveFiles().Channels()[1].Files[0].FileName);
    const double end = master.Times.back();
    ASSERT_GT(end, 2.5); // the CA steps end before the CV
    // Every interval from the start, then the master's end when it lies past the last of them.
    const size_t grid = static_cast<size_t>(std::floor(end / kInterval + 1e-6)) + 1;
    ASSERT_GE(second.Times.size(), grid);
    ASSERT_LE(second.Times.size(), grid + 1);
    for (size_t k = 0; k < grid; ++k)
        ASSERT_NEAR(second.Times[k], kInterval * static_cast<double>(k), 1e-4) << k;
    EXPECT_GE(second.Times.back(), master.Times.back() - 1e-6);
    EXPECT_LT(second.Times.back(), master.Times.back() + 1e-4) << "within a time stamp of the master's end";
}

// A differential pulse voltammetry records, for each potential step, the end of the hold before the pulse
// and the end of the pulse; the program's difference current, against its step potential (the potential
// before the pulse), peaks half a pulse height before the couple's half-wave potential (0.2 V).
TEST_F(RunOnSimulator, DifferentialPulsePeaksHalfAPulseBeforeTheHalfWavePotential) {
    constexpr double kEi = -0.1, kSH = 0.002, kPH = 0.05;
    auto e = Connected("127.0.0.1", {1});
    ASSERT_TRUE(e->AddTechnique(127));
    techniques::TTechnique& t = *e->Techniques().GetItem(0);
    const std::pair<const char*, double> values[] = {{"Ei (V)", kEi},         {"Ef (V)", 0.5},
                                                     {"PH (mV)", kPH * 1000}, {"PW (ms)", 50.0},
                                                     {"SH (mV)", kSH * 1000}, {"ST (ms)", 200.0}};
    for (const auto& [label, value] : values)
        ASSERT_TRUE(
            t.FileParams->SetValue(catalogue::TechniqueTables().OwnSlot(t.GetExpCode(), label), value))
            << label;
    Run(*e, Tmp.Root() + "dpv/run.kxr", 2.0);
    ExpectEveryPointAtItsOwnTime(*e);

    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    ASSERT_TRUE(datafiles::OpenFileData(e->SaveFiles().Channels()[0].Files[0].FileName, header, rec));
    ASSERT_EQ(header.NbPoints, 2 * 301);
    const auto positions = datafiles::FindVarPositions(header);
    std::vector<double> step, delta; // V, uA
    for (int32_t i = 1; i < header.NbPoints; i += 2) {
        datafiles::TPointFlags flags;
        double s = 0, d = 0;
        ASSERT_TRUE(datafiles::CalcPointVarValue(i, 79, 0, flags, s, rec, header, 0, positions)) << i;
        ASSERT_TRUE(datafiles::CalcPointVarValue(i, 68, 0, flags, d, rec, header, 0, positions)) << i;
        step.push_back(s);
        delta.push_back(d);
    }
    datafiles::ClearFileRecord(header, rec);
    for (size_t k = 0; k < step.size(); ++k)
        ASSERT_NEAR(step[k], kEi + kSH * static_cast<double>(k), 1e-4) << k;
    const size_t peak = static_cast<size_t>(std::max_element(delta.begin(), delta.end()) - delta.begin());
    ASSERT_GT(peak, 0u);
    ASSERT_LT(peak + 1, delta.size());
    // The vertex of the parabola through the largest difference and its neighbours.
    const double a = delta[peak - 1], b = delta[peak], c = delta[peak + 1];
    const double at = step[peak] + kSH * 0.5 * (a - c) / (a - 2 * b + c);
    EXPECT_NEAR(at, 0.2 - kPH / 2, 0.003);
}

// A stack technique runs on every channel of the stack: the master channel records the stack, the
// element channel its two elements, each in its own file. The simulated stack is a string of identical
// elements: the element channel records, at each of the master's times, half the stack's potential for
// each element (E21, E32) and, once completed from the master's file, the stack's current, the master's
// cycle numbers and each element's impedance, half the stack's.
TEST_F(RunOnSimulator, StackTechniquesRecordTheirElementsAtTheMastersTimes) {
    struct TCase {
        int32_t TechID;
        bool Impedance;
        std::vector<int32_t> Master, Element;
    };
    const TCase cases[] = {
        {109,
         true,
         {1, 4, 32, 35, 36, 37, 38, 39, 103, 104, 163, 164, 167},
         {1, 4, 32, 104, 105, 106, 107, 108, 109, 110, 111, 113, 114, 115, 117, 118, 164}},
        {119,
         true,
         {1, 4, 32, 35, 36, 37, 38, 39, 103, 104, 163, 164, 167},
         {1, 4, 32, 104, 105, 106, 107, 108, 109, 110, 111, 113, 114, 115, 117, 118, 164}},
        {115, false, {1, 4, 19, 24, 103, 104}, {1, 4, 24, 117, 118}},
        {117, false, {1, 4, 20, 24, 103, 104}, {1, 4, 24, 117, 118}},
    };
    const auto ids = [](const std::map<int32_t, std::vector<double>>& vars) {
        std::vector<int32_t> out;
        for (const auto& [id, values] : vars)
            out.push_back(id);
        return out;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.TechID);
        auto e = Connected("127.0.0.1", {1, 2}, 1); // a synchronised start takes two channels at most
        ASSERT_TRUE(e->AddTechnique(c.TechID));
        Run(*e, Tmp.Root() + "stack" + std::to_string(c.TechID) + "/run.kxr");
        ExpectEveryPointAtItsOwnTime(*e);
        const auto& channels = e->SaveFiles().Channels();
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].ChannelNo, 1);
        ASSERT_EQ(channels[0].Files.size(), 1u);
        ASSERT_EQ(channels[1].Files.size(), 1u);
        auto m = ReadVars(channels[0].Files[0].FileName);
        auto el = ReadVars(channels[1].Files[0].FileName);
        ASSERT_EQ(ids(m), c.Master);
        ASSERT_EQ(ids(el), c.Element);
        const size_t n = m[4].size();
        ASSERT_GT(n, 10u);
        ASSERT_EQ(el[4].size(), n);
        size_t lines = 0;
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            ASSERT_NEAR(el[4][k], m[4][k], 1e-9);
            const double half = m[103][k] / 2;
            ASSERT_NEAR(el[117][k], half, 1e-6 + 1e-6 * std::fabs(half));
            ASSERT_NEAR(el[118][k], half, 1e-6 + 1e-6 * std::fabs(half));
            if (!c.Impedance) {
                ASSERT_EQ(el[24][k], m[24][k]);
                continue;
            }
            ASSERT_EQ(el[32][k], m[32][k]);
            ASSERT_NEAR(el[104][k], m[104][k], 1e-9 + 1e-6 * std::fabs(m[104][k]));
            if (m[32][k] == 0) continue;
            ++lines;
            ASSERT_NEAR(el[164][k], m[164][k], 1e-6 * m[164][k]);
            for (const int32_t modulus : {109, 113})
                ASSERT_NEAR(el[modulus][k], m[36][k] / 2, 1e-5 * m[36][k]) << modulus;
            for (const int32_t phase : {106, 108})
                ASSERT_NEAR(el[phase][k], m[35][k], 1e-3) << phase;
            ASSERT_NEAR(el[110][k] + el[114][k], m[37][k], 1e-5 * m[36][k]);
            ASSERT_NEAR(el[111][k] + el[115][k], m[38][k], 1e-5 * m[36][k]);
        }
        if (c.Impedance) {
            EXPECT_EQ(lines, 51u);
        }
        e->CloseConnection();
    }
}

// Every other technique of these families runs to its end with its defaults, one after the other (CPP
// without "Hold EL", which holds its vertex until the current reaches Ip: on this cell, until Stop).
TEST_F(RunOnSimulator, TheOtherImpedancePulseAndCorrosionTechniquesRunToTheirEnd) {
    const std::vector<int32_t> ids = {107, 113, 114, 128, 129, 130, 131, 132, 133, 135, 136, 137, 138};
    auto e = Connected("127.0.0.1", {1});
    for (const int32_t id : ids) {
        ASSERT_TRUE(e->AddTechnique(id)) << id;
        techniques::TTechnique& t = *e->Techniques().GetItem(e->Techniques().Count() - 1);
        if (id == 136) {
            ASSERT_TRUE(t.FileParams->SetValue(
                catalogue::TechniqueTables().OwnSlot(t.GetExpCode(), "Hold EL"), uint8_t{0}));
        }
    }
    Run(*e, Tmp.Root() + "others/run.kxr", 20.0);
    ExpectEveryPointAtItsOwnTime(*e);
    const auto& files = e->SaveFiles().Channels().at(0).Files;
    ASSERT_EQ(files.size(), ids.size());
    for (size_t k = 0; k < files.size(); ++k)
        EXPECT_GT(ReadRaw(files[k].FileName).Times.size(), 1u) << ids[k];
}

// The techniques with limits, the ohmic drop, sinusoidal, modular pulse and chrono-coulometry techniques
// run to their end with their defaults, one after the other; the triggers between them record nothing.
// (This version of the program refuses to run CV linear and the fast techniques.)
TEST_F(RunOnSimulator, TheLimitOhmicDropAndSinusoidalTechniquesRunToTheirEnd) {
    const std::vector<int32_t> ids = {155, 152, 156, 151, 157, 153, 158, 139,
                                      141, 142, 159, 169, 170, 171, 167, 173};
    auto e = Connected("127.0.0.1", {1});
    for (const int32_t id : ids)
        ASSERT_TRUE(e->AddTechnique(id)) << id;
    Run(*e, Tmp.Root() + "families/run.kxr", 20.0);
    ExpectEveryPointAtItsOwnTime(*e);
    const auto& files = e->SaveFiles().Channels().at(0).Files;
    ASSERT_EQ(files.size(), ids.size());
    for (size_t k = 0; k < files.size(); ++k) {
        if (ids[k] >= 151 && ids[k] <= 153) continue;
        // The ohmic drop determinations measure one frequency: one point.
        const size_t least = ids[k] == 141 || ids[k] == 142 ? 1 : 2;
        EXPECT_GE(ReadRaw(files[k].FileName).Times.size(), least) << ids[k];
    }
}

// A bipotentiostat pair drives both channels: the master its sweep or steps, the second channel its CA
// steps; the run ends and each channel records its own file.
TEST_F(RunOnSimulator, BipotentiostatPairsRunOnBothChannelsToTheirEnd) {
    for (const int32_t id : {161, 163, 165}) {
        SCOPED_TRACE(id);
        auto e = Connected("127.0.0.1", {1, 2}, 1);
        ASSERT_TRUE(e->AddTechnique(id));
        Run(*e, Tmp.Root() + "bipot" + std::to_string(id) + "/run.kxr", 5.0);
        ExpectEveryPointAtItsOwnTime(*e);
        const auto& channels = e->SaveFiles().Channels();
        ASSERT_EQ(channels.size(), 2u);
        ASSERT_EQ(channels[0].Files.size(), 1u);
        ASSERT_EQ(channels[1].Files.size(), 1u);
        const auto master = ReadRaw(channels[0].Files[0].FileName);
        const auto second = ReadRaw(channels[1].Files[0].FileName);
        ASSERT_GT(master.Times.size(), 1u);
        ASSERT_GT(second.Times.size(), 1u);
        // The second channel holds its steps' potential as long as the master's part runs: 1 V by default.
        EXPECT_NEAR(second.Times.front(), master.Times.front(), 0.01);
        EXPECT_NEAR(second.Times.back(), master.Times.back(), 0.02);
        EXPECT_NEAR(second.Ewe.back(), 1.0, 0.05);
        e->CloseConnection();
    }
}

// On a series-4 instrument the fast techniques step and CV linear sweeps as its kernel values say; the
// CV linear points pass through the cycle detection into the file.
TEST_F(RunOnSimulator, FastTechniquesAndCvLinearRunOnASeries4Instrument) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.12", 12, 2), 0);
    techniques::TechModelServices().CycleDetectorMaker.Bind(&instruments::MakeCycleDetectionCVA);
    const std::vector<int32_t> ids = {500, 501, 502, 168, 172};
    auto e = Connected("127.0.0.12", {1});
    for (const int32_t id : ids)
        ASSERT_TRUE(e->AddTechnique(id)) << id;
    // CV linear's standard form records every 50 ms: its 1 ms default is faster than its 20 ms time base.
    techniques::TTechnique& standard = *e->Techniques().GetItem(3);
    ASSERT_EQ(standard.GetTechID(), 168);
    ASSERT_TRUE(standard.FileParams->SetValue(
        catalogue::TechniqueTables().OwnSlot(standard.GetExpCode(), "dt (s)"), 0.05));
    Run(*e, Tmp.Root() + "fast/run.kxr", 5.0);
    ExpectEveryPointAtItsOwnTime(*e);
    const auto& files = e->SaveFiles().Channels().at(0).Files;
    ASSERT_EQ(files.size(), ids.size());
    for (size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(ids[k]);
        const auto c = ReadRaw(files[k].FileName);
        ASSERT_GT(c.Times.size(), 10u);
        for (size_t n = 1; n < c.Times.size(); ++n)
            EXPECT_GE(c.Times[n], c.Times[n - 1]) << n;
        if (ids[k] == 168 || ids[k] == 172) {
            EXPECT_GT(*std::max_element(c.Ewe.begin(), c.Ewe.end()) -
                          *std::min_element(c.Ewe.begin(), c.Ewe.end()),
                      0.5);
        }
    }
    techniques::TechModelServices().CycleDetectorMaker.Unbind();
}

// CV linear's final potential "vs. Eoc" (its default) ends the sweep at the open-circuit potential of the
// start plus Ef, not at Ei plus Ef.
TEST_F(RunOnSimulator, CvLinearEndsAtItsFinalPotentialAgainstTheOpenCircuit) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.12", 12, 2), 0);
    for (const char* name : {"CRed", "COx"}) // no couple: the cell rests at its background's 0.1 V
        ASSERT_EQ(SimCtl().SetCellParameter("127.0.0.12", 0, name, 0.0), 0);
    techniques::TechModelServices().CycleDetectorMaker.Bind(&instruments::MakeCycleDetectionCVA);
    auto e = Connected("127.0.0.12", {1});
    ASSERT_TRUE(e->AddTechnique(172)); // the form for a recording every millisecond
    techniques::TTechnique& t = *e->Techniques().GetItem(0);
    const auto slot = [&](const char* entry) {
        return catalogue::TechniqueTables().OwnSlot(t.GetExpCode(), entry);
    };
    ASSERT_TRUE(t.FileParams->SetValue(slot("Ei (V) / vs. init."), uint8_t{0})); // Ei = 0 V vs. Eref
    ASSERT_TRUE(t.FileParams->SetValue(slot("Ef (V)"), 0.05));                   // Ef = 50 mV vs. Eoc
    Run(*e, Tmp.Root() + "cvlin/run.kxr", 5.0);
    techniques::TechModelServices().CycleDetectorMaker.Unbind();
    const auto c = ReadRaw(e->SaveFiles().Channels()[0].Files[0].FileName);
    ASSERT_GT(c.Ewe.size(), 10u);
    EXPECT_NEAR(c.Ewe.front(), 0.0, 2e-3);
    EXPECT_NEAR(c.Ewe.back(), 0.1 + 0.05, 2e-3);
}

// A multiplexer with three electrodes selected and its loop: the OCV between them runs once per
// electrode, each pass recorded with the pad the multiplexer connected.
TEST_F(RunOnSimulator, AMultiplexerLoopRecordsEachSelectedPadInTurn) {
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.13", 5, 1), 0);
    TChannelInfos board{};
    board.BoardVersion = 3;
    board.FirmwareCode = 2;
    board.FirmwareVersion = 556;
    board.XilinxVersion = 0x0403;
    board.ZBoard = 1;
    board.LinearScanBoard = 1;
    board.MUXBoard = 1;
    board.MemSize = 1 << 20;
    board.MaxIRange = 10;
    board.MinIRange = 1;
    board.MaxBandwidth = 9;
    ASSERT_EQ(SimCtl().SetChannelInfos("127.0.0.13", 0, &board), 0);
    auto e = Connected("127.0.0.13", {1});
    for (const int32_t id : {154, 100, 160})
        ASSERT_TRUE(e->AddTechnique(id)) << id;
    Tmp.WriteFile("m.mtrx",
                  "<fileinfo company=\"varnolith\" type=\"matrixconfigfile\"><matrice configname=\"M\" "
                  "colonne=\"3\" ligne=\"1\" nbelec=\"3\" nbwell=\"1\"><e Row=\"0\" Col=\"0\" "
                  "numelec=\"1\" numpad=\"1\" idwell=\"0\"/><e Row=\"0\" Col=\"1\" numelec=\"2\" "
                  "numpad=\"5\" idwell=\"0\"/><e Row=\"0\" Col=\"2\" numelec=\"3\" numpad=\"33\" "
                  "idwell=\"0\"/></matrice></fileinfo>");
    techniques::TTechnique& mux = *e->Techniques().GetItem(0);
    e->SetMatrixConfigFile(mux, Tmp.Root() + "m.mtrx");
    for (int32_t col = 0; col < 3; ++col)
        e->MatrixConfigOf(mux).GetMatrix().At(col, 0)->Selected = 1;
    e->MatrixConfigOf(mux).UpdateToParams(*mux.FileParams);
    catalogue::TFileParameters& ocv = *e->Techniques().GetItem(1)->FileParams;
    ASSERT_TRUE(ocv.SetValue(0, catalogue::TVariant(1.0)));
    ASSERT_TRUE(ocv.SetValue(3, catalogue::TVariant(0.1)));
    Run(*e, Tmp.Root() + "mux/run.kxr");
    ExpectEveryPointAtItsOwnTime(*e);
    const auto& files = e->SaveFiles().Channels().at(0).Files;
    ASSERT_EQ(files.size(), 3u);
    const auto vars = ReadVars(files[1].FileName);
    ASSERT_TRUE(vars.count(209));
    std::vector<double> pads;
    for (const double pad : vars.at(209))
        if (pads.empty() || pads.back() != pad) pads.push_back(pad);
    EXPECT_EQ(pads, (std::vector<double>{1, 5, 33}));
    EXPECT_GE(vars.at(209).size(), 30u); // 1 s at 0.1 s on each pad
}

} // namespace
} // namespace lu::experiments::test

namespace lu::experiments::test {
namespace {

// The values a range of a list spans, as the user gave it: its full scale from the code table, both ways
// ("0 V ; +5 V" one way only); none for an entry without a full scale (automatic, booster, custom).
std::optional<std::pair<double, double>> GivenSpan(instruments::ECmboKind kind, int32_t code) {
    const foundation::TCodeConverter& table = instruments::CmboCodeTable(kind);
    for (const foundation::TCodeEntry& entry : table.Entries())
        if (entry.KCode == code && entry.Value > 0)
            return entry.Text.find("0 V ;") == 0 ? std::make_pair(0.0, double(entry.Value))
                                                 : std::make_pair(-double(entry.Value), double(entry.Value));
    return std::nullopt;
}

} // namespace

// Every model of the instrument catalogue the program connects, with the boards the simulated instrument
// gives it and again with a low-current board: a CV given each range of its current and potential lists that
// the instrument does not offer, moved there from another instrument, then holds an offered range that holds
// the one given and none narrower that also does (the widest offered when none holds it); the change is told.
TEST_F(RunOnSimulator, ARangeMovedToAnotherInstrumentTakesTheNarrowestOfferedRangeThatHoldsIt) {
    using instruments::ECmboKind;
    struct TList {
        ECmboKind Kind;
        const char* Entry;
    };
    const TList lists[] = {{ECmboKind::IRange, catalogue::entry::IRange},
                           {ECmboKind::ERange, catalogue::entry::ERange}};
    Boxes->AllowUnscripted(); // connecting some models warns about their channels
    int models = 0, fitted = 0;
    for (int32_t model = 0; model < 32; ++model) {
        if (instruments::GetDeviceTypeName(model) == "unknown" || instruments::IsRefusedModel(model))
            continue;
        ++models;
        for (const bool lowCurrentBoard : {false, true}) {
            SCOPED_TRACE(instruments::GetDeviceTypeName(model) + (lowCurrentBoard ? " with" : " without") +
                         " a low-current board");
            const std::string address = "127.0.1." + std::to_string(model);
            ASSERT_EQ(SimCtl().DefineInstrument(address.c_str(), model, 1), 0);
            if (lowCurrentBoard) {
                auto e0 = Connected(address, {1});
                TChannelInfos board{};
                ASSERT_TRUE(e0->DeviceComm().GetChannelInfos(1, board, false));
                e0->CloseConnection();
                board.LCBoard = 1;
                board.MinIRange = 0;
                ASSERT_EQ(SimCtl().SetChannelInfos(address.c_str(), 0, &board), 0);
            }
            auto e = Connected(address, {1});
            ASSERT_TRUE(e->DeviceComm().IsConnected()) << ::testing::PrintToString(Boxes->Texts());
            ASSERT_TRUE(e->AddTechnique(catalogue::techid::CV));
            techniques::TTechnique& cv = *e->Technique(0);
            catalogue::TFileParameters& params = *cv.FileParams;
            FitListsToInstrument(*e); // the first instrument is only remembered
            editors::TDeviceCommFormDevice device(e->DeviceComm());
            instruments::TCmboContext context;
            context.Device = &device;
            context.Technique = &cv;
            context.HasTechnique = true;
            context.ExpCode = cv.GetExpCode();
            context.AutoRange = cv.AutoIRangeAllowed != 0;
            context.Settings = cv.Settings.get();
            context.RecordOptions = &e->Settings().RecordOptions;
            for (const TList& list : lists) {
                const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), list.Entry);
                ASSERT_GE(slot, 0);
                const instruments::TCmboPlan plan = instruments::PlanCmbo(list.Kind, context);
                for (const instruments::TCmboEntry& given : plan.Entries) {
                    if (given.State == 1) continue;
                    const auto span = GivenSpan(list.Kind, given.Code);
                    if (!span) continue;
                    SCOPED_TRACE(std::string(list.Entry) + " " +
                                 instruments::CmboCodeTable(list.Kind).CvtToText(given.Code));
                    params.SetValue(
                        slot, editors::ValueLike(params.GetValue(slot, 0), params.GetType(slot), given.Code));
                    e->SetListsInstrument("another instrument");
                    const std::vector<TListChange> changes = FitListsToInstrument(*e);
                    const auto now = static_cast<int32_t>(editors::NumberOf(params.GetValue(slot, 0)));
                    // The oracle: the offered ranges that hold the one given, and the widest offered.
                    double holdsNarrowest = 0, widest = 0;
                    bool anyHolds = false, nowOffered = false;
                    std::optional<std::pair<double, double>> nowSpan;
                    for (const instruments::TCmboEntry& entry : plan.Entries) {
                        const auto s = entry.State == 1 ? GivenSpan(list.Kind, entry.Code) : std::nullopt;
                        if (!s) continue;
                        const double width = s->second - s->first;
                        widest = std::max(widest, width);
                        if (s->first <= span->first && s->second >= span->second) {
                            holdsNarrowest = anyHolds ? std::min(holdsNarrowest, width) : width;
                            anyHolds = true;
                        }
                        if (entry.Code == now) {
                            nowOffered = true;
                            nowSpan = s;
                        }
                    }
                    if (widest == 0) continue; // the instrument offers no range with a full scale
                    ++fitted;
                    if (!nowOffered || !nowSpan) {
                        ADD_FAILURE() << "now " << now << ": not one of the ranges offered";
                        continue;
                    }
                    const double nowWidth = nowSpan->second - nowSpan->first;
                    if (anyHolds) {
                        EXPECT_TRUE(nowSpan->first <= span->first && nowSpan->second >= span->second)
                            << "now " << now << " does not hold the range given";
                        EXPECT_EQ(nowWidth, holdsNarrowest) << "now " << now << ": a narrower one holds it";
                    } else {
                        EXPECT_EQ(nowWidth, widest)
                            << "now " << now << ": none holds it, a wider one is offered";
                    }
                    ASSERT_EQ(changes.size(), 1u);
                    EXPECT_EQ(changes[0].Now, instruments::CmboCodeTable(list.Kind).CvtToText(now));
                }
            }
            e->CloseConnection();
        }
    }
    EXPECT_GE(models, 25);
    EXPECT_GT(fitted, 100);
}

} // namespace lu::experiments::test
