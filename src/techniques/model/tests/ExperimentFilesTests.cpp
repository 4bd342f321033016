/*
 * Exercises the table of save files an experiment keeps per channel and technique: filling it,
 * creating, heading, listing and deleting the files, and owning a cycle detector per slot. A fake
 * experiment supplies the techniques and flags the table asks for, and a counting detector shows
 * when slots build and free theirs. A table is sized with Init and filled with DefineFile before
 * its files are created, headed and read back. The service hooks outlive a single test, so the
 * fixture binds them on entry and unbinds them on exit.
 */
#include "techniques/model/ExperimentFiles.h"
#include "techniques/model/Services.h"

#include <filesystem>

#include "TechModelFixture.h"

namespace lu::techniques::test {
namespace {

namespace fs = std::filesystem;

// The members are public so that a test can change the experiment after a TSaveFiles has been
// built on its address, as the header test does by adding a technique and setting StackOrBipot.
class TFakeExperiment : public ISaveFilesExperiment {
public:
    TTechniquesList Techniques;
    bool StackOrBipot = false;
    bool Rcmp = false;
    int32_t TechniqueCount() const override { return Techniques.Count(); }
    TTechnique* Technique(int32_t index) const override { return Techniques.GetItem(index); }
    bool IsRcmpTechnique() const override { return Rcmp; }
    bool IsStackOrBipotExperiment() const override { return StackOrBipot; }
    TDeviceInfos DeviceInfos() const override {
        TDeviceInfos infos{};
        // A recognisable value: the header test's InitSaveFile callback expects 5, which shows
        // that these infos are passed through.
        infos.DeviceCode = 5;
        return infos;
    }
};

class TCountingDetector : public ICycleDetector {
public:
    // Alive is a reference to the fixture's counter, raised here and lowered in the destructor, so
    // the counter has to outlive each detector.
    explicit TCountingDetector(int& alive) : Alive(alive) { ++Alive; }
    ~TCountingDetector() override { --Alive; }
    void Reset() override {}
    void AddPoint(TRecordedPointPtr, bool) override {}
    std::vector<TRecordedPointPtr>& GetPoints() override { return Points; }
    void Flush() override {}
    int& Alive;
    std::vector<TRecordedPointPtr> Points;
};

class ExperimentFilesTest : public TechModelTest {
protected:
    void SetUp() override {
        TechModelTest::SetUp();
        // The lambda captures the fixture, so TearDown must unbind it before the fixture is
        // destroyed.
        TechModelServices().CycleDetectorMaker.Bind([this](uint8_t mode) {
            EXPECT_EQ(mode, 2);
            return std::make_unique<TCountingDetector>(Detectors);
        });
    }
    void TearDown() override {
        TechModelServices().CycleDetectorMaker.Bind(nullptr);
        // A test may have bound a lambda that captures its own locals by reference; left bound, it
        // would refer to dead variables.
        TechModelServices().InitSaveFile.Bind(nullptr);
        TechModelTest::TearDown();
    }
    void Add(int32_t techID) { Exp.Techniques.Add(Make(techID)); }
    std::string Data(const std::string& name) const { return Tmp.Root() + name; }

    // The experiment's filling: per technique and channel, an empty name for what records no file.
    void Fill(TSaveFiles& files, const std::vector<int32_t>& channels, int32_t master) {
        // Clearing first lets a test refill the same table after the number of techniques has
        // changed.
        files.Clear();
        files.Init(static_cast<int32_t>(channels.size()), Exp.TechniqueCount());
        for (int32_t p = 0; p < Exp.TechniqueCount(); ++p)
            for (size_t k = 0; k < channels.size(); ++k) {
                const int32_t exp = Exp.Technique(p)->GetExpCode();
                const std::string name =
                    RecordsNoFile(exp)
                        ? std::string()
                        : Data("run_" + std::to_string(p) + "_C" + std::to_string(channels[k]) + ".kxr");
                // The slot comes first as channel index then technique index, followed by the real
                // channel number. A master of -1 equals no channel, so no slot is marked as
                // master.
                files.DefineFile(static_cast<int32_t>(k), p, channels[k], channels[k] == master, name,
                                 IsCvLinearExpCode(exp));
            }
    }

    TFakeExperiment Exp;
    int Detectors = 0;
};

TEST_F(ExperimentFilesTest, LoopBetweenTwoChronoamperometriesOnTwoChannels) {
    Add(101);
    Add(150);
    Add(101);
    ASSERT_EQ(Exp.TechniqueCount(), 3);
    ASSERT_EQ(Exp.Technique(1)->GetExpCode(), 68);
    TSaveFiles files(&Exp);
    Fill(files, {1, 2}, -1);
    // Names come channel by channel, at index k * 3 + p for three techniques. The loop is
    // technique 1 and records no file, so its empty names sit at 1 and 1 * 3 + 1 = 4.
    const auto names = files.GetFilesName();
    ASSERT_EQ(names.size(), 6u);
    EXPECT_TRUE(names[1].empty());
    EXPECT_TRUE(names[4].empty());
    EXPECT_EQ(files.GetExistingFiles(), "");
    // Starts non-empty to show that a successful creation clears the message.
    std::string msg = "old";
    ASSERT_TRUE(files.CreateFiles(msg));
    EXPECT_TRUE(msg.empty());
    int created = 0;
    for (const auto& name : names)
        if (!name.empty() && fs::exists(name)) ++created;
    EXPECT_EQ(created, 4);
    EXPECT_EQ(files.GetExistingFiles(), "\r\n  " + names[0] + "  \r\n  " + names[2] + "  \r\n  " + names[3] +
                                            "  \r\n  " + names[5] + "  ");

    // The data-file writer heads every named file; the graph windows then read them back.
    ASSERT_TRUE(files.InitFilesHeader(msg)) << msg;
    TFilesToDisplay display;
    // Starts true so that the false expected below can only come from the call.
    bool stackOrBipot = true;
    ASSERT_TRUE(files.GetFilesToDisplay(display, stackOrBipot));
    EXPECT_FALSE(stackOrBipot);
    ASSERT_EQ(display.size(), 4u);
    EXPECT_EQ(display[0].FileRec.FileName, names[0]);
    EXPECT_EQ(display[0].XCode, 4);
    EXPECT_EQ(display[0].MasterOfGroup, 0);
    EXPECT_GT(display[0].Header.NbVar, 0);

    ASSERT_TRUE(files.DeleteExistingFiles(msg));
    EXPECT_EQ(files.GetExistingFiles(), "");
}

TEST_F(ExperimentFilesTest, HeadersNeedATableOfTheExperimentsTechniques) {
    Add(101);
    Add(101);
    Add(101);
    TSaveFiles files(&Exp);
    Fill(files, {3, 4}, 4);
    // The table was sized for three techniques and the experiment now has four, so the headers are
    // refused until Fill runs again.
    Add(101);
    std::string msg;
    EXPECT_FALSE(files.InitFilesHeader(msg));
    EXPECT_EQ(msg, "invalid files definition");
    TSaveFiles orphan;
    EXPECT_FALSE(orphan.InitFilesHeader(msg));

    // Each named file once, the second parameter set for the non-master channels of a stack experiment.
    Fill(files, {3, 4}, 4);
    Exp.StackOrBipot = true;
    std::vector<std::pair<std::string, bool>> calls;
    TechModelServices().InitSaveFile.Bind([&](const std::string& name, int, TTechnique&, bool useSecond,
                                              std::string&, bool, const TDeviceInfos& infos) {
        EXPECT_EQ(infos.DeviceCode, 5);
        calls.emplace_back(name, useSecond);
        return true;
    });
    ASSERT_TRUE(files.InitFilesHeader(msg));
    // Two channels times four techniques: calls 0 to 3 are for channel 3 and calls 4 to 7 for
    // channel 4.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_TRUE(calls[0].second);  // channel 3
    EXPECT_FALSE(calls[4].second); // channel 4, the master
    // Replaces the recording callback; the text it puts in its message argument must come back to
    // the caller of InitFilesHeader.
    TechModelServices().InitSaveFile.Bind(
        [](const std::string&, int, TTechnique&, bool, std::string& m, bool, const TDeviceInfos&) {
            m = "disk full";
            return false;
        });
    EXPECT_FALSE(files.InitFilesHeader(msg));
    EXPECT_EQ(msg, "disk full");
}

TEST_F(ExperimentFilesTest, RunningNamesAndCycleDetectors) {
    TSaveFiles files(&Exp);
    files.Init(1, 2);
    files.DefineFile(0, 0, 2, false, Data("CV_Lin.kxr"), true);
    EXPECT_EQ(Detectors, 1);
    ICycleDetector* first = files.CycleDetection(0, 0);
    ASSERT_NE(first, nullptr);
    // The count stays at 1 because one detector is made and one freed; the pointer held in first
    // dangles from here on.
    files.DefineFile(0, 0, 2, false, Data("CV_Lin.kxr"), true); // replaces (and frees) the first one
    EXPECT_EQ(Detectors, 1);
    // The table has one channel and two techniques, so technique 5 and channel -1 are ignored and
    // no detector is made for them.
    files.DefineFile(0, 5, 2, false, "ignored", true); // outside the table
    files.DefineFile(-1, 0, 2, false, "ignored", true);
    EXPECT_EQ(Detectors, 1);
    EXPECT_EQ(files.CycleDetection(0, 1), nullptr);

    // Running names are compared without regard to case, and an empty name is never reported as
    // running, even though slot (0, 1) was given none.
    EXPECT_TRUE(files.IsFileRunning(Data("cv_lin.KXR")));
    EXPECT_FALSE(files.IsFileRunning(""));
    files.Clear();
    EXPECT_EQ(Detectors, 0);
    EXPECT_FALSE(files.IsFileRunning(Data("CV_Lin.kxr")));
    EXPECT_TRUE(files.GetFilesName().empty());
}

TEST_F(ExperimentFilesTest, DeletionStopsAtTheFirstFileThatCannotGo) {
    TSaveFiles files(&Exp);
    files.Init(1, 3);
    files.DefineFile(0, 0, 1, false, Data("a.kxr"), false);
    files.DefineFile(0, 1, 1, false, Data("busy.kxr"), false);
    files.DefineFile(0, 2, 1, false, Data("c.kxr"), false);
    std::string msg;
    ASSERT_TRUE(files.CreateFiles(msg));
    // A folder holding a file stands in for a file another process keeps open.
    fs::remove(Data("busy.kxr"));
    fs::create_directories(Data("busy.kxr/inside"));
    // Files go in table order: a.kxr is already deleted when busy.kxr fails, and c.kxr is not
    // reached.
    EXPECT_FALSE(files.DeleteExistingFiles(msg));
    EXPECT_EQ(msg, "cannot clear the file " + Data("busy.kxr") + " (probably used by another process)");
    EXPECT_FALSE(fs::exists(Data("a.kxr")));
    EXPECT_TRUE(fs::exists(Data("c.kxr")));
    EXPECT_FALSE(files.CreateFiles(msg));
    EXPECT_EQ(msg, "cannot create the file " + Data("busy.kxr") + " (" + std::strerror(EISDIR) + ")");
}

} // namespace
} // namespace lu::techniques::test
