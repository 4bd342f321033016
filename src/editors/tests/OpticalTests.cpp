// The optical reference measurement and the optical forms: the reference kinds, the point time and
// the measurement's outcomes against a scripted instrument (cancel, failed reads, time-outs, the blank
// switched off, the kept blank of the high-voltage adjustment); the forms' reference states, unit
// bounds and optical path; and "Do Ref" on the simulated instrument at 127.0.0.1 with a fast clock,
// and cancelled from the wait window.
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "FormTestSupport.h"
#include "SimulatorControl.h"
#include "editors/DeviceCommFormDevice.h"
#include "editors/RefMeasurement.h"
#include "editors/ui/LuTechniqueFrm_Optical.h"
#include "editors/ui/SvWaiting.h"
#include "foundation/LuFolders.h"
#include "instruments/LuDeviceComm.h"
#include "instruments/Ondlib_func.h"

namespace lu::editors::test {
namespace {

using techniques::TTechniqueSv;

uint32_t Bits(float value) {
    uint32_t bits = 0;
    // Copying the bytes gives the float's bit pattern, as the instrument data words carry it; a
    // cast to uint32_t would convert the value and turn 0.25 into 0.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// An instrument that answers every read with one row and stops after `ReadsUntilStop` reads.
class TScriptedInstrument final : public IRefInstrument {
public:
    bool Connected = true;
    int32_t Channel = 2;
    bool Running = false;
    bool FailReads = false;
    int ReadsUntilStop = 3; // 0: never stops
    int Reads = 0;
    std::vector<std::string> Loaded;
    std::vector<TVqcParam> LastParams;
    int Stops = 0;
    // Called inside GetData after the read is counted and before its outcome is decided, so a test
    // can act at an exact read, for instance cancel at the second.
    std::function<void()> OnRead;

    bool IsConnected() const override { return Connected; }
    int32_t FirstSelectedChannel() const override { return Channel; }
    bool IsRunning() const override { return Running; }
    int32_t StopChannel(int32_t) override { return ++Stops, 0; }
    int32_t LoadTechnique(int32_t channel, const std::string& file,
                          const std::vector<TVqcParam>& params) override {
        EXPECT_EQ(channel, Channel);
        // Only the file name is kept, with its case, so the tests can compare the order of the
        // runs without knowing the folders.
        Loaded.push_back(std::filesystem::path(file).filename().string());
        LastParams = params;
        // The count starts again with each technique, so the reference and the blank each end
        // after their own ReadsUntilStop reads.
        Reads = 0;
        return 0;
    }
    int32_t StartChannel(int32_t) override { return 0; }
    bool GetData(int32_t, std::vector<uint32_t>& words, TDataInfos& infos, TCurrentValues& values) override {
        ++Reads;
        if (OnRead) OnRead();
        // A failed read leaves the words, the infos and the state as the caller passed them.
        if (FailReads) return false;
        // The row is the time in two words, high then low, followed by two floats. With the time
        // base of 2e-5 s the low word advances 50000 * 2e-5 = 1 s per read.
        words = {0, static_cast<uint32_t>(Reads) * 50000u, Bits(0.25f), Bits(1.5f)};
        infos.NbRows = 1;
        infos.NbCols = 4;
        values.TimeBase = 2e-5f;
        // State 0 means stopped. It comes together with a row, so the last read still yields a
        // point: three reads until the stop give three points.
        values.State = ReadsUntilStop > 0 && Reads >= ReadsUntilStop ? 0 : 1;
        values.MemFilled = 0;
        return true;
    }
};

TEST(RefMeasurementRules, KindsAndPointTime) {
    // The kind depends on the file name alone: the folder is ignored and so is the case. The plain
    // technique file further down is not a reference and gives 0.
    EXPECT_EQ(GetRefKind("/prog/oem/RABS.VQC"), 1002);
    EXPECT_EQ(GetRefKind("rafabs.vqc"), 1007);
    EXPECT_EQ(GetRefKind("rfluo.vqc"), 1003);
    EXPECT_EQ(GetRefKind("x/rdabs.vqc"), 1004);
    EXPECT_EQ(GetRefKind("raffluo.vqc"), 1008);
    EXPECT_EQ(GetRefKind("abs.vqc"), 0);
    EXPECT_EQ(GetRefKind(""), 0);
    // The high word counts 2^32 ticks, and 4294967296 * 0.00002 = 85899.34592. The float nearest
    // to 0.00002 is slightly smaller and would give about 85899.3438 if merely widened, so the
    // time base has to be brought back to its decimal value first.
    EXPECT_DOUBLE_EQ(RefPointTime(1, 0, 0.00002f), 85899.34592);
    EXPECT_DOUBLE_EQ(RefPointTime(0, 50000, 0.00002f), 1.0);
    EXPECT_DOUBLE_EQ(RefPointTime(0, 0, 0.0001f), 0.0);
}

class RefMeasurement : public FactoryFormTest {
protected:
    void SetUp() override {
        FactoryFormTest::SetUp();
        namespace fs = std::filesystem;
        // Both folders get the technique files because the forms do not all look in the same one.
        // Existing files are overwritten, so one that a test removed or changed is restored for
        // the next.
        for (const std::string& folder : {foundation::GetOEMDir(), foundation::GetTechniquesDir()}) {
            fs::create_directories(folder);
            for (const auto& entry : fs::directory_iterator(lu::test::BuildOemFolder()))
                if (entry.path().extension() == ".vqc")
                    fs::copy_file(entry.path(), folder + entry.path().filename().string(),
                                  fs::copy_options::overwrite_existing);
        }
        // Both switches are shared by the whole process and reached by reference. They are saved
        // here and put back in TearDown, so a test that flips one does not affect the next.
        SavedBlank = techniques::BlankEnabled();
        SavedKeep = KeepHVBlank();
    }
    void TearDown() override {
        techniques::BlankEnabled() = SavedBlank;
        KeepHVBlank() = SavedKeep;
        FactoryFormTest::TearDown();
    }
    std::unique_ptr<TTechniqueSv> Optical(int32_t id) {
        auto made = techniques::TechniqueFactory().CreateTech(id, nullptr);
        auto* sv = dynamic_cast<TTechniqueSv*>(made.get());
        EXPECT_NE(sv, nullptr);
        // The object passes to the returned pointer. Without the release both smart pointers would
        // delete it.
        made.release();
        return std::unique_ptr<TTechniqueSv>(sv);
    }
    static std::string Oem(const char* name) { return foundation::GetOEMDir() + name; }
    bool SavedBlank = true;
    bool SavedKeep = false;
    TScriptedInstrument Instrument;
    std::vector<std::string> Lines;
};

TEST_F(RefMeasurement, ReferenceThenBlankStoreTheBlankPoints) {
    auto abs = Optical(1000);
    TThreadRefSv thread;
    thread.Init(abs.get(), &Instrument, &Lines, Oem("abs.vqc"), Oem("RABS.VQC"), true, false);
    thread.Start();
    // The results are plain fields written by the running thread, so they may be looked at only
    // after it has ended.
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_TRUE(thread.RefOk);
    EXPECT_TRUE(thread.BlankOk);
    // The order matters: the reference runs first and the blank second, whatever order Init takes
    // the two files in.
    EXPECT_EQ(Instrument.Loaded, (std::vector<std::string>{"RABS.VQC", "abs.vqc"}));
    EXPECT_EQ(thread.RefValue1, -1);
    EXPECT_EQ(thread.HVValue, -1);
    ASSERT_EQ(abs->RefPoints.size(), 3u);
    // Index 1 is the second read of the blank: 2 * 50000 ticks at 2e-5 s make 2 s. The points of
    // the reference run are not stored here, which is why there are three and not six.
    EXPECT_DOUBLE_EQ(abs->RefPoints[1][0], 2.0);
    EXPECT_DOUBLE_EQ(abs->RefPoints[1][1], 0.25);
    // Three reference lines, the separator and three blank lines. The same third value is written
    // in mA for the reference and in V for the blank.
    ASSERT_EQ(Lines.size(), 7u);
    EXPECT_EQ(Lines[0], "1s 0.25V 1.5mA");
    EXPECT_EQ(Lines[3], kBlankLine);
    EXPECT_EQ(Lines[4], "1s 0.25V 1.5V");
}

TEST_F(RefMeasurement, ParametersOfTheReferenceKinds) {
    auto fluo = Optical(1001);
    Set(*fluo, "Hv0", 650);
    Set(*fluo, "Hv Mode", 1);
    Set(*fluo, "PM Gain", 1);
    TThreadRefSv thread;
    thread.Init(fluo.get(), &Instrument, &Lines, {}, Oem("rfluo.vqc"), true, false);
    // GetRef runs in the test's own thread, without Start, so its parameters can be checked
    // straight away. No blank file is needed for it.
    ASSERT_TRUE(thread.GetRef());
    ASSERT_EQ(Instrument.LastParams.size(), 4u);
    EXPECT_STREQ(Instrument.LastParams[0].Label, "Hv_Mode");
    EXPECT_EQ(Instrument.LastParams[0].Value, 1);
    EXPECT_STREQ(Instrument.LastParams[1].Label, "Hv");
    EXPECT_EQ(Instrument.LastParams[1].Type, 2);
    // The value field is an integer, so the voltage travels as the bit pattern of the float: 650
    // is sent as 0x44228000, not as the number 650.
    EXPECT_EQ(static_cast<uint32_t>(Instrument.LastParams[1].Value), Bits(650.0f));
    EXPECT_STREQ(Instrument.LastParams[3].Label, "Pm_Gain");
    EXPECT_EQ(Instrument.LastParams[3].Value, 1);

    TThreadRefSv other;
    other.Init(fluo.get(), &Instrument, &Lines, {}, Oem("unknown.vqc"), true, false);
    Instrument.Loaded.clear();
    EXPECT_FALSE(other.GetRef()); // a file outside the table runs nothing
    EXPECT_TRUE(Instrument.Loaded.empty());
}

TEST_F(RefMeasurement, FailuresOfTheReferenceRun) {
    auto abs = Optical(1000);
    int64_t now = 0;
    auto run = [&](auto&& prepare) {
        // A fresh instrument for every run also drops the OnRead of the run before, which refers
        // to a thread that no longer exists.
        Instrument = TScriptedInstrument{};
        TThreadRefSv thread;
        thread.Init(abs.get(), &Instrument, &Lines, Oem("abs.vqc"), Oem("rabs.vqc"), true, false);
        // Each look at the clock moves it on by one second, so time-outs of many seconds pass
        // without real waiting. The time runs on from one run to the next; only differences count.
        thread.Clock = [&now] { return now += 1000; };
        thread.IdleWaitMs = 0; // the clock moves a second at every look: no need to wait between reads
        // Comes after the instrument and the thread have been set up, so that a case can override
        // any of their settings.
        prepare(thread);
        // Execute is called directly and runs in this thread, which makes the number of reads
        // exact.
        thread.Execute();
        return thread.RefOk;
    };
    // Cancelled after the second read: no blank.
    EXPECT_FALSE(run([&](TThreadRefSv& t) {
        Instrument.ReadsUntilStop = 0;
        Instrument.OnRead = [&] {
            if (Instrument.Reads == 2) t.Terminate();
        };
    }));
    // The request made during the second read ends the loop before a third one, and the single
    // loaded file shows that the blank was not started.
    EXPECT_EQ(Instrument.Reads, 2);
    EXPECT_EQ(Instrument.Loaded.size(), 1u);
    // No read ever succeeds: a failure after the time-out, not a success.
    EXPECT_FALSE(run([&](TThreadRefSv&) { Instrument.FailReads = true; }));
    // The time-out is 30 s and must be exceeded: with one second per read, the 31st is the first
    // one past it.
    EXPECT_EQ(Instrument.Reads, 31);
    // Never stopped: a failure after the time-out.
    EXPECT_FALSE(run([&](TThreadRefSv&) { Instrument.ReadsUntilStop = 0; }));
    // No connection, no channel, a running channel.
    EXPECT_FALSE(run([&](TThreadRefSv&) { Instrument.Connected = false; }));
    EXPECT_FALSE(run([&](TThreadRefSv&) { Instrument.Channel = 0; }));
    EXPECT_FALSE(run([&](TThreadRefSv&) { Instrument.Running = true; }));
    // Looks at the last run only, since each run starts with a new instrument: a channel that is
    // already running must not have a technique loaded over the one in progress.
    EXPECT_TRUE(Instrument.Loaded.empty());
}

// A channel that never answers is asked again only after the idle wait, not at once: over the time-out,
// however slow the machine, no more reads than the waits allow.
TEST_F(RefMeasurement, FailedReadsAreSpacedByTheIdleWait) {
    auto abs = Optical(1000);
    Instrument.FailReads = true;
    TThreadRefSv thread;
    thread.Init(abs.get(), &Instrument, &Lines, Oem("abs.vqc"), Oem("rabs.vqc"), true, false);
    // In milliseconds, and measured by the real clock this time, since the spacing of the reads is
    // what is tested.
    thread.TimeOut = 100;
    const auto from = std::chrono::steady_clock::now();
    EXPECT_FALSE(thread.GetRef());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from)
            .count();
    // One read comes before the first wait and one more allows for the rounded division. If the
    // wait were 20 ms, 100 ms would permit 5 + 2 = 7 reads. The bound is an upper one, so a slow
    // machine with fewer reads passes as well.
    EXPECT_LE(Instrument.Reads, ms / thread.IdleWaitMs + 2)
        << Instrument.Reads << " reads in " << ms << " ms";
}

TEST_F(RefMeasurement, BlankTimeOutIsTheRecordingTimePlusThirtySeconds) {
    auto abs = Optical(1000);
    Set(*abs, "Duration", 10);
    Set(*abs, "Unit Duration", 3); // s
    Instrument.ReadsUntilStop = 0;
    int64_t now = 0;
    TThreadRefSv thread;
    thread.Init(abs.get(), &Instrument, &Lines, Oem("abs.vqc"), Oem("rabs.vqc"), true, false);
    thread.Clock = [&now] { return now += 1000; };
    EXPECT_FALSE(thread.GetBlank());
    // 10 s of recording plus 30 s make 40 s, and at one second per read the 41st is the first to
    // exceed it.
    EXPECT_EQ(Instrument.Reads, 41);
    EXPECT_EQ(Get(*abs, "Shots Nb"), 1);
    EXPECT_EQ(Get(*abs, "Trigger"), 0);
}

TEST_F(RefMeasurement, BlankSwitchedOffAndTheKeptBlank) {
    auto abs = Optical(1000);
    abs->RefPoints = {{1, 2, 3}};
    TThreadRefSv off;
    off.Init(abs.get(), &Instrument, &Lines, Oem("abs.vqc"), Oem("rabs.vqc"), false, false);
    // A blank that is switched off counts as a success. Nothing is loaded and the point from
    // before is left in place.
    EXPECT_TRUE(off.GetBlank());
    EXPECT_TRUE(Instrument.Loaded.empty());
    EXPECT_EQ(abs->RefPoints.size(), 1u);

    auto absFluo = Optical(1006);
    absFluo->RefPoints = {{1, 0.5, 0.25}, {2, 0.75, 0.5}};
    TThreadRefSv kept;
    kept.Init(absFluo.get(), &Instrument, &Lines, {}, Oem("rafabs.vqc"), true, true);
    EXPECT_TRUE(kept.GetBlank());
    // A kept blank is not measured again: the stored points are listed after the separator, in the
    // form that a measured blank has.
    EXPECT_EQ(Lines, (std::vector<std::string>{kBlankLine, "1s 0.5V 0.25V", "2s 0.75V 0.5V"}));
    EXPECT_FALSE(kept.KeepHVBlankCleared);

    TThreadRefSv notKept;
    notKept.Init(absFluo.get(), &Instrument, &Lines, {}, Oem("rafabs.vqc"), true, false);
    EXPECT_TRUE(notKept.GetBlank());
    EXPECT_TRUE(absFluo->RefPoints.empty());
    // When the blank is not kept, its old points are dropped and the thread reports through this
    // field that the keep switch was cleared.
    EXPECT_TRUE(notKept.KeepHVBlankCleared);
}

// ---- Forms ------------------------------------------------------------------------------------------

TEST_F(RefMeasurement, FormsShowTheReferenceState) {
    auto abs = Optical(1000);
    Set(*abs, "PhD Gain", 0);
    auto form = Open(*abs);
    ASSERT_NE(form, nullptr);
    EXPECT_STREQ(form->FormClassName(), "TfTechniqueFrm_ABS");
    // The path is not stored: the form opens on the long one and keeps the stored gain; a path picked
    // sets the gain (x1 for a short path, x10 for the long one).
    EXPECT_EQ(Get(*abs, "PhD Gain"), 0);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmbo_PhGain")->currentIndex(), 0);
    auto* path = Child<QComboBox>(form.get(), "cmbo_PhOpticalPath");
    // The form opens on the last path. Qt signals a change of index only when it really changes,
    // so the list is moved to the short path first; picking the long one directly would not set
    // the gain.
    path->setCurrentIndex(0);
    path->setCurrentIndex(path->count() - 1);
    EXPECT_EQ(Get(*abs, "PhD Gain"), 1);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmbo_PhGain")->currentIndex(), 1);
    struct TCase {
        double Value;
        const char* State;
    };
    // A reference counts as done only inside a range. 5 lies within it; 0 and 0.05 are too low and
    // 10 is already too high. The -1 that a measurement leaves behind counts as not done as well.
    for (const TCase& c :
         {TCase{5, "Reference done"}, TCase{0, "Reference not done"}, TCase{0.05, "Reference not done"},
          TCase{10, "Reference not done"}, TCase{-1, "Reference not done"}}) {
        Set(*abs, "Reference (V)", c.Value);
        ASSERT_TRUE(form->DisplayParameters());
        EXPECT_EQ(Child<QLabel>(form.get(), "lblRefState")->text(), c.State) << c.Value;
    }
    Set(*abs, "Reference (V)", 5);
    form->DisplayParameters();
    EXPECT_EQ(Child<QLabel>(form.get(), "Ed_RefVal")->text(), "5.000");

    auto dabs = Optical(1005);
    Set(*dabs, "PhD Gain", 0);
    Set(*dabs, "PhD Reference (V)", 5);
    // This form has two references and both must be in range. The 5 of the first is good, so the
    // state depends on the second: 0.05 fails and 9.9 passes.
    Set(*dabs, "PM Reference (V)", 0.05);
    auto dual = Open(*dabs);
    EXPECT_EQ(Child<QLabel>(dual.get(), "lblRefState")->text(), "Reference not done");
    Set(*dabs, "PM Reference (V)", 9.9);
    dual->DisplayParameters();
    EXPECT_EQ(Child<QLabel>(dual.get(), "lblRefState")->text(), "Reference done");
    EXPECT_EQ(Get(*dabs, "PhD Gain"), 0);

    auto fluo = Optical(1001);
    Set(*fluo, "Record Period", 100);
    auto fluoForm = Open(*fluo);
    auto* unit = Child<QComboBox>(fluoForm.get(), "cmbo_dTUnit");
    unit->setCurrentIndex(2); // µs
    // Changing the unit brings in that unit's lower bound, and the 100 in the field is raised to
    // 400 without a message.
    EXPECT_EQ(Child<foundation::TNumEdit>(fluoForm.get(), "ne_P")->MinValue(), 400);
    EXPECT_EQ(Shown(fluoForm.get(), "ne_P"), 400);
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(RefMeasurement, NoMeasurementWhileAnExperimentRuns) {
    auto abs = Optical(1000);
    auto form = Open(*abs);
    Device.Running = true;
    Child<QPushButton>(form.get(), "btnDoRef")->click();
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Not allowed : experiment is still running !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Error");
    Device.Running = false;
}

TEST_F(RefMeasurement, AKeptBlankIsListedByTheNextReference) {
    auto absFluo = Optical(1006);
    auto form = Open(*absFluo);
    auto* optical = dynamic_cast<TOpticalForm*>(form.get());
    // The form measures on the scripted instrument instead of its own device. The instrument
    // belongs to the fixture and so outlives the form.
    optical->RefInstrument = &Instrument;
    Child<QPushButton>(form.get(), "btnHvSet")->click(); // reference and blank
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(KeepHVBlank());
    EXPECT_EQ(absFluo->RefPoints.size(), 3u);
    EXPECT_NE(absFluo->RefParams, nullptr);
    EXPECT_EQ(Child<QLabel>(form.get(), "lblRefStatepm")->text(), "HV not adjusted");
    Enter(form.get(), "ne_HVVal", 700);
    // The measurement hands back -1 as its voltage. The 700 entered must survive in both the
    // parameter and the field.
    Child<QPushButton>(form.get(), "btnHvSet")->click(); // again: the -1 of the measurement is not kept
    EXPECT_EQ(Get(*absFluo, "Hv0"), 700);
    EXPECT_EQ(Shown(form.get(), "ne_HVVal"), 700);
    Child<QPushButton>(form.get(), "btnDoRef")->click(); // the reference only
    const std::vector<std::string>& lines = optical->LastLines();
    // Three lines of the new reference, the separator at index 3 and the three points of the blank
    // kept from the button before. Without the keep switch the points would have been dropped.
    ASSERT_EQ(lines.size(), 3u + 1u + 3u);
    EXPECT_EQ(lines[3], kBlankLine);
    EXPECT_EQ(absFluo->RefPoints.size(), 3u);
    EXPECT_EQ(Get(*absFluo, "PhD Reference (V)"), -1);
}

// ---- On the simulated instrument --------------------------------------------------------------------

class SimulatedReference : public RefMeasurement {
protected:
    void SetUp() override {
        RefMeasurement::SetUp();
        // When an assertion here fails, the test body is skipped but TearDown still runs, so
        // TearDown has to cope with members that were not created.
        ASSERT_TRUE(lu::test::SimCtl().Complete());
        lu::test::SimCtl().Reset();
        ASSERT_NO_THROW(instruments::LoadOndlibLibrary(lu::test::BuildOemFolder()));
        instruments::TDeviceAddress address;
        address.Kind = 1;
        address.IPAddress = "127.0.0.1";
        address.SerialNumber = "0001";
        Comm = std::make_unique<instruments::TDeviceComm>();
        ASSERT_TRUE(Comm->OpenConnection(address, 5)) << ::testing::PrintToString(Boxes.Texts());
        Comm->Selection().SetChannels({3}, -1);
        // Holds a reference to the connection, so it is created after it and must be released
        // before it.
        FormDevice = std::make_unique<TDeviceCommFormDevice>(*Comm);
    }
    void TearDown() override {
        // Goes back in the reverse order of SetUp: the device that refers to the connection, then
        // the connection itself, and the library last, because closing the connection still needs
        // it.
        FormDevice.reset();
        if (Comm) Comm->CloseConnection(false);
        Comm.reset();
        instruments::FreeOndlibLibrary();
        lu::test::SimCtl().Reset();
        RefMeasurement::TearDown();
    }
    std::unique_ptr<TTechniqueForm> OpenOnInstrument(techniques::TTechnique& technique) {
        // The factory hands over a bare pointer, and the smart pointer takes over its deletion.
        return std::unique_ptr<TTechniqueForm>(CreateTechniqueForm(FormDevice.get(), &technique, true));
    }
    std::unique_ptr<instruments::TDeviceComm> Comm;
    std::unique_ptr<TDeviceCommFormDevice> FormDevice;
};

TEST_F(SimulatedReference, DoRefRunsTheReferenceAndTheBlank) {
    // The simulated clock runs 2000 times as fast, so the reference and the one-second blank end
    // almost at once. TearDown resets the simulator.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    auto abs = Optical(1000);
    Set(*abs, "Duration", 1);
    Set(*abs, "Unit Duration", 3);
    auto form = OpenOnInstrument(*abs);
    ASSERT_NE(form, nullptr);
    Child<QPushButton>(form.get(), "btnDoRef")->click();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // A lower bound only, since the number of points collected depends on the timing of the reads.
    EXPECT_GE(abs->RefPoints.size(), 2u);
    ASSERT_NE(abs->RefParams, nullptr);
    // The run succeeds, but the reference value it leaves is -1, which is outside the accepted
    // range, so the label does not change to done.
    EXPECT_EQ(Child<QLabel>(form.get(), "lblRefState")->text(), "Reference not done");
    EXPECT_EQ(Get(*abs, "Reference (V)"), -1);
    const std::vector<std::string>& lines = dynamic_cast<TOpticalForm*>(form.get())->LastLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kBlankLine)), lines.end());
    form->grab().save(QString::fromStdString(lu::test::BuildOemFolder() + "../../abs-form.png"));
}

TEST_F(SimulatedReference, DualAbsorbanceTakesItsFilesFromTheTechniquesFolder) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    auto dabs = Optical(1005);
    Set(*dabs, "Duration", 1);
    Set(*dabs, "Unit Duration", 3);
    auto form = OpenOnInstrument(*dabs);
    // SetUp put the file in both folders. With this copy gone the run can succeed only if the form
    // takes it from the techniques folder; a form looking here would not find it.
    std::filesystem::remove(foundation::GetOEMDir() + "rdabs.vqc"); // not where this form looks
    Child<QPushButton>(form.get(), "btnHvSet")->click();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_GE(dabs->RefPoints.size(), 2u);
    EXPECT_EQ(Child<QLabel>(form.get(), "lblRefState")->text(), "Reference not done");
}

TEST_F(SimulatedReference, CancelFromTheWaitWindow) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0); // the reference never ends by itself
    auto abs = Optical(1000);
    // Put in beforehand so that a blank run, which replaces the points, would show afterwards.
    abs->RefPoints = {{1, 2, 3}};
    auto form = OpenOnInstrument(*abs);
    const catalogue::TFileParameters* before = abs->RefParams.get();
    bool cancelled = false;
    // Queued before the click because the click does not return until the wait window has closed.
    // The timer fires in that window's own event loop and presses Cancel there.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wait = dynamic_cast<TfSvWaiting*>(w); wait && wait->isVisible()) {
                EXPECT_EQ(wait->lblWait->text(), "Please wait, checking in progress ...");
                wait->btnCancel->click();
                cancelled = true;
            }
    });
    Child<QPushButton>(form.get(), "btnDoRef")->click();
    // Makes sure the window was really found and cancelled, so that the message below is not taken
    // from some other failure.
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, "Cannot calculate Reference !");
    EXPECT_EQ(Boxes.Shown()[0].Caption, "Warning");
    EXPECT_EQ(abs->RefPoints.size(), 1u);    // no blank ran
    EXPECT_EQ(abs->RefParams.get(), before); // not copied
}

} // namespace
} // namespace lu::editors::test
