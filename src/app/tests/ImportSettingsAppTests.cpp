// A technique added from a data file with the technique pane's "Selection..." button, to an experiment
// whose cell differs from the file's: the user is asked whether to import the file's cell
// characteristics and hardware configuration; No keeps the experiment's, Yes takes the file's.
#include "AppFixture.h"
#include "UserActions.h"

#include <QPushButton>
#include <filesystem>

#include "datafiles/ExperimentSettingsRecords.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

constexpr int32_t kImportCvID = 103;

// Reads the electrolyte as an 80-byte field at its offset in the cell record; the test uses it
// both for the starting value and for the check after each answer.
std::string Electrolyte(const experiments::TExperiment& e) {
    using C = datafiles::TCellCharacteristics;
    return e.GetCellChar().Str(C::oElectrolyte, 80);
}

TEST_F(AppTest, AddingAFileToAnExperimentWithAnotherCellAsksBeforeImportingItsCell) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(500.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    const std::string file = RecordCv(kImportCvID, 1, "cell.kxr");
    ASSERT_FALSE(file.empty());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    // Taken before the edit below, while the experiment still has the cell the file was recorded
    // with, so it is the value Yes must bring back.
    const std::string recorded = Electrolyte(e);
    using C = datafiles::TCellCharacteristics;
    // Edits a local copy; the experiment differs from the file only once SetCellChar writes it
    // back.
    datafiles::TCellCharacteristics cell = e.GetCellChar();
    cell.SetStr(C::oElectrolyte, 80, "KCl 0.1 M");
    e.SetCellChar(cell);
    // If both strings were equal, the two cases would expect the same result and could not tell No
    // from Yes.
    ASSERT_NE(recorded, "KCl 0.1 M");

    experiments::TfTechniqueSelection& pane = *browser.TechSelPane();
    // Stands in for the file dialog; the lambda holds file by reference, so it must not run after
    // this test body ends.
    pane.ChooseFiles = [&] { return std::vector<std::string>{file}; };
    auto* selection = Find<QPushButton>(&pane, "btnFileSelection");
    const std::string question = "Import Cell Characteristics and Hardware configuration defined in file " +
                                 std::filesystem::path(file).filename().string() + " ?";
    struct TImportCase {
        int Answer;
        std::string Electrolyte;
    };
    // No has to come first: Yes replaces "KCl 0.1 M" with the recorded electrolyte, and a later No
    // would then keep that instead.
    for (const TImportCase& c :
         {TImportCase{platform::IDNO, "KCl 0.1 M"}, TImportCase{platform::IDYES, recorded}}) {
        SCOPED_TRACE(c.Answer);
        const int32_t before = e.TechniqueCount();
        browser.ForceSelection(4);
        // Emptying the log on each pass lets the check below expect exactly one box, and the
        // answer is queued before the click that raises the question.
        Boxes.Clear();
        Boxes.Answer({c.Answer});
        UserClick(selection);
        Pump(20);
        const auto shown = Boxes.Shown();
        ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_EQ(shown[0].Text, question);
        EXPECT_EQ(shown[0].Caption, "Warning");
        EXPECT_EQ(e.TechniqueCount(), before + 1) << "the technique is added either way";
        EXPECT_EQ(Electrolyte(e), c.Electrolyte);
    }
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
