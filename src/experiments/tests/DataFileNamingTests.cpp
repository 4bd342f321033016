// Data file names of a run: the save dialog of one experiment and the rules of the synchronisation
// dialog of several.
#include <deque>
#include "experiments/Services.h"
#include <gtest/gtest.h>

#include "ExperimentFixture.h"
#include "experiments/DataFileNaming.h"

#include <filesystem>
#include "foundation/LuFolders.h"
#include "instruments/DeviceSynchro.h"

namespace lu::experiments::test {
namespace {

// Stands in for the save dialog as long as it lives: it binds itself in the constructor and
// unbinds in the destructor, so the shared services keep no pointer to a dead object. Answers are
// handed out front first, and each request is kept for the test to inspect.
class TScriptedSaveChooser : public ISaveFileChooser {
public:
    TScriptedSaveChooser() { ExperimentsServices().SaveFileChooser.Bind(this); }
    ~TScriptedSaveChooser() override { ExperimentsServices().SaveFileChooser.Bind(nullptr); }
    std::deque<std::optional<std::string>> Answers;
    std::vector<TSaveFileRequest> Requests;
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) override {
        Requests.push_back(request);
        // An empty queue reads as a cancelled dialog, so code that asks again after a refusal
        // comes to an end instead of looping.
        if (Answers.empty()) return std::nullopt;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

class DataFileNamingTest : public ExperimentTest {
protected:
    // The list owns the new experiment and the caller gets a reference into it, good until the
    // experiment leaves the list. The technique check is an EXPECT because an ASSERT can only be
    // used in a function returning void.
    TExperiment& NewExperiment(std::vector<int32_t> techniques) {
        auto e = std::make_unique<TExperiment>();
        for (int32_t id : techniques)
            EXPECT_TRUE(e->AddTechnique(id));
        const int32_t i = ExperimentList().Add(std::move(e));
        return *ExperimentList().GetItem(i);
    }
    TScriptedSaveChooser Chooser;
    instruments::TDeviceSynchroList Synchro;
};

// Only the part after the last dot of the file name is replaced, so "run.1.txt" keeps its "run.1".
// A dot in a folder name is no extension: "/a.b/test" gets ".kxr" appended. Capitals are replaced
// too, "test.KXR" becoming "test.kxr".
TEST(DataFileNamingRules, TheExtensionBecomesExactlyKxr) {
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {{"test", "test.kxr"},     {"test.txt", "test.kxr"},       {"test.KXR", "test.kxr"},
                 {"test.kxr", "test.kxr"}, {"/a.b/test", "/a.b/test.kxr"}, {"/d/run.1.txt", "/d/run.1.kxr"}};
    for (const Case& c : cases)
        EXPECT_EQ(ForceKxrExtension(c.In), c.Out) << c.In;
}

TEST_F(DataFileNamingTest, OneExperimentTakesTheChosenNameWithItsExtension) {
    TExperiment& e = NewExperiment({100});
    const std::string folder = Tmp.Root() + "runs/";
    // The answer carries a foreign extension on purpose: the path stored in the experiment must
    // end in ".kxr" all the same.
    Chooser.Answers = {folder + "test.txt"};
    ASSERT_TRUE(SelectDataFileName(e, Synchro));
    ASSERT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(Chooser.Requests[0].Title, "Save Data File As");
    EXPECT_EQ(Chooser.Requests[0].FileName, "File_OCV");
    EXPECT_EQ(e.GetDataFilePath(), folder + "test.kxr");
    EXPECT_TRUE(e.IsRunSelected());
    // The folder chosen is where the next data-file dialog starts.
    EXPECT_EQ(foundation::DataFolder(), folder);
}

// With more than one technique the proposal depends on the Browser option: the fixed word
// "Experiment" when it is off, the experiment's own name when it is on. SetUp turns it on, so the
// test has to turn it off first.
TEST_F(DataFileNamingTest, SeveralTechniquesProposeTheExperimentName) {
    TExperiment& e = NewExperiment({100, 100});
    bool techniqueName = false;
    foundation::GetIniOptions()->Browser = false;
    EXPECT_EQ(ProposedDataFileName(e, techniqueName), "Experiment");
    EXPECT_TRUE(techniqueName);
    foundation::GetIniOptions()->Browser = true;
    EXPECT_EQ(ProposedDataFileName(e, techniqueName), e.GetExpName());
}

TEST_F(DataFileNamingTest, CancelStopsSilentlyAndATooLongNameIsAskedAgain) {
    TExperiment& e = NewExperiment({100});
    // No answer is queued yet, so the chooser returns nothing, as a cancelled dialog would.
    EXPECT_FALSE(SelectDataFileName(e, Synchro));
    EXPECT_TRUE(Boxes->Texts().empty());
    EXPECT_FALSE(e.IsRunSelected());
    // The 300 letters alone exceed the limit of 256, whatever the length of the temporary folder.
    // The refusal shows one box, and the second answer is then taken.
    Chooser.Answers = {Tmp.Root() + std::string(300, 'a'), Tmp.Root() + "ok"};
    ASSERT_TRUE(SelectDataFileName(e, Synchro));
    ASSERT_EQ(Boxes->Texts().size(), 1u);
    EXPECT_EQ(Boxes->Texts()[0], "Cannot run experiment: filename cannot have more than 256 characters !");
    EXPECT_EQ(e.GetDataFilePath(), Tmp.Root() + "ok.kxr");
}

TEST_F(DataFileNamingTest, ANameWhoseTechniqueFilesWouldNotFitIsRefusedAndAskedAgain) {
    // CV and CA on one channel: "_01_CV" and "_02_CA" go before the extension of a 254-character name.
    TExperiment& e = NewExperiment({103, 101});
    e.DeviceComm().Selection().SetChannels({1}, -1);
    const std::string root = Tmp.Root();
    // The lengths below are unsigned subtractions; a long temporary folder would make them wrap
    // round to a huge count. The 4 taken off is the length of ".kxr".
    ASSERT_LT(root.size(), 200u);
    const std::string longName = root + std::string(254 - root.size() - 4, 'n') + ".kxr";
    ASSERT_EQ(longName.size(), 254u);
    // The suffixes "_01_CV" and "_02_CA" are 6 characters each, so 254 + 6 = 260. The longest name
    // accepted is 249, which gives 249 + 6 = 255.
    EXPECT_EQ(e.LongestChannelFileName(longName, true), 260u);
    Chooser.Answers = {longName, std::nullopt};
    EXPECT_FALSE(SelectDataFileName(e, Synchro));
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{
                                  "Cannot run experiment: filename cannot have more than 249 characters !"});
    EXPECT_EQ(Chooser.Requests.size(), 2u); // asked again, then cancelled
    EXPECT_FALSE(e.IsRunSelected());
    // The longest name that fits keeps both files apart, each with its extension.
    const std::string fits = root + std::string(249 - root.size() - 4, 'n') + ".kxr";
    EXPECT_EQ(e.LongestChannelFileName(fits, true), 255u);
    const std::string cv = e.ChannelFileName(fits, 0, 1, true);
    const std::string ca = e.ChannelFileName(fits, 1, 1, true);
    EXPECT_NE(cv, ca);
    // The last 10 characters are the 6 of the suffix and the 4 of the extension, so a suffix cut
    // short or a lost extension would show here.
    EXPECT_EQ(cv.substr(cv.size() - 10), "_01_CV.kxr");
    EXPECT_EQ(ca.substr(ca.size() - 10), "_02_CA.kxr");
    // Run outside the dialog, the same name is refused before any file is defined.
    e.SetDataFilePath(longName);
    std::string reason;
    // The reason comes back bare, without the "Cannot run experiment" opening that the dialog's
    // box puts before it.
    EXPECT_FALSE(e.UpdateSaveFiles(true, reason));
    EXPECT_EQ(reason, "filename cannot have more than 249 characters");
}

TEST_F(DataFileNamingTest, TheMatrixNameNeverLeadsTheFilesToAnotherFolder) {
    // A multiplexer first: its matrix configuration's name goes into every file name.
    TExperiment& e = NewExperiment({154, 101});
    Tmp.WriteFile("m.mtrx", "<fileinfo company=\"varnolith\" type=\"matrixconfigfile\"><matrice "
                            "configname=\"../../plate/A\\B\" colonne=\"1\" ligne=\"1\" nbelec=\"1\" "
                            "nbwell=\"1\"/></fileinfo>");
    e.SetMatrixConfigFile(*e.Techniques().GetItem(0), Tmp.Root() + "m.mtrx");
    // The configuration keeps its name as read, separators included; they are replaced only when a
    // file name is built from it.
    ASSERT_EQ(e.MatrixConfigOf(*e.Techniques().GetItem(0)).GetConfigName(), "../../plate/A\\B");
    const std::string name = e.ChannelFileName(Tmp.Root() + "run.kxr", 1, 1, true);
    // Each slash and backslash of the name turns into an underscore while the dots stay:
    // "../../plate/A\B" becomes ".._.._plate_A_B". With no separator left, the dots cannot climb
    // out of the folder. The "_02_CA" is that of the technique at index 1.
    EXPECT_EQ(name, Tmp.Root() + "run_.._.._plate_A_B_02_CA.kxr");
}

TEST_F(DataFileNamingTest, SamePrefixesAreRefusedEvenWhenOnlyOneRowIsTicked) {
    NewExperiment({100});
    NewExperiment({100});
    auto rows = InitialSelectionRows(ExperimentList());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].Ticked);
    // Only row 0 gets ticked, yet the clash with row 1 counts, since an unticked experiment is
    // given a data file path from its prefix as well.
    rows[0].Prefix = rows[1].Prefix = "same";
    rows[0].Ticked = true;
    bool renamed = false;
    EXPECT_FALSE(
        ApplyExperimentSelection(ExperimentList(), rows, Tmp.Root(), Synchro, [&] { renamed = true; }));
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Several Files are the same name !"});
    // The refusal comes before the rows are written back: the callback has not run and the ticked
    // experiment is not selected.
    EXPECT_FALSE(renamed);
    EXPECT_FALSE(ExperimentList().GetItem(0)->IsRunSelected());
}

// The rows are written back first; then the ticked experiments are checked before any file of theirs is
// touched (here the ticked one has no instrument: refused, and no file is made).
TEST_F(DataFileNamingTest, TheRowsAreWrittenBackAndOnlyTickedExperimentsRun) {
    NewExperiment({100});
    NewExperiment({100});
    auto rows = InitialSelectionRows(ExperimentList());
    rows[0] = {"Corrosion", "corr", true};
    rows[1] = {"Blank", "blank", false};
    bool renamed = false;
    EXPECT_FALSE(ApplyExperimentSelection(ExperimentList(), rows, Tmp.Root() + "data/", Synchro,
                                          [&] { renamed = true; }));
    EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{"Cannot run experiment: no device connected !"});
    EXPECT_FALSE(std::filesystem::exists(Tmp.Root() + "data/corr.kxr"));
    // Unlike the refusal for equal prefixes, this one comes after the write-back, so the names,
    // paths and run selection of both rows stay in place although the call returned false.
    EXPECT_TRUE(renamed);
    const TExperiment& a = *ExperimentList().GetItem(0);
    const TExperiment& b = *ExperimentList().GetItem(1);
    EXPECT_EQ(a.GetExpName(), "Corrosion");
    EXPECT_EQ(a.GetDataFileTitle(), "corr");
    EXPECT_EQ(a.GetDataFilePath(), Tmp.Root() + "data/corr.kxr");
    EXPECT_TRUE(a.IsRunSelected());
    EXPECT_FALSE(b.IsRunSelected());
    EXPECT_EQ(b.GetDataFilePath(), Tmp.Root() + "data/blank.kxr");
    // The next dialog shows the prefixes kept.
    EXPECT_EQ(InitialSelectionRows(ExperimentList())[0].Prefix, "corr");
}

TEST_F(DataFileNamingTest, WithoutAnyExperimentNothingRuns) {
    // With an empty list there is nothing to choose from, and the call returns false before any
    // dialog matters.
    EXPECT_FALSE(SelectExperimentsForRun(ExperimentList(), Synchro, {}));
    NewExperiment({100});
    NewExperiment({100});
    // Several experiments without a dialog installed count as cancelled.
    EXPECT_FALSE(SelectExperimentsForRun(ExperimentList(), Synchro, {}));
}

} // namespace
} // namespace lu::experiments::test
