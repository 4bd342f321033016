// Paths chosen in the program's own file dialogs go to the disk as the file system names them: a folder
// named with an accent, as a French or German desktop has them, works for the run's data file.
#include "AppFixture.h"
#include "UserActions.h"

#include <QFileDialog>
#include <QPushButton>
#include <filesystem>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"

namespace lu::app::test {
namespace {

class AccentedFolderApp : public AppTest {
protected:
    // The next file dialog answered as a user answers it: `path` chosen, then accepted.
    static void AnswerFileDialog(const std::string& path) {
        WhenModalShows<QFileDialog>([path](QFileDialog& dialog) {
            dialog.selectFile(QString::fromUtf8(path));
            QMetaObject::invokeMethod(&dialog, "accept"); // as its Save button
        });
    }
};

// "Données/" (named in UTF-8, as the file system names it): an OCV run saved into it through the run's
// save dialog records its file there.
TEST_F(AccentedFolderApp, AFolderNamedWithAnAccentTakesTheRunsDataFile) {
    const std::string folder = Tmp.Root() + std::string("Donn\xC3\xA9") + "es/";
    std::filesystem::create_directories(folder);
    const std::string raw = folder + "ocv.kxr";
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({100});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    experiments::TfMainForm& form = Program->MainForm();

    // The run's save dialog.
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    AnswerFileDialog(raw);
    UserClick(run);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(std::filesystem::exists(raw)) << "the run's file";
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
