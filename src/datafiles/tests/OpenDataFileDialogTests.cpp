// The open dialog of data files without a window: what it asks the file-chooser service for, and what
// it remembers from one use to the next (folder, filter).
#include <gtest/gtest.h>
#include "platform/Services.h"

#include <algorithm>
#include <deque>

#include "TempProgramFolder.h"
#include "datafiles/OpenDataFileDialog.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuFolders.h"

using namespace lu;
using namespace lu::datafiles;

namespace {

// Records each request and gives the scripted answers in turn (cancel when none is left).
class TScriptedChooser final : public platform::IFileChooserService {
public:
    TScriptedChooser() { platform::PlatformServices().FileChoosers.Bind(this); }
    ~TScriptedChooser() override { platform::PlatformServices().FileChoosers.Bind(nullptr); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
        ADD_FAILURE() << "the data-file dialog asks for several files";
        return std::nullopt;
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest& request) override {
        Requests.push_back(request);
        FlagWhileShown.push_back(foundation::SessionState().FileOpenDialogRunning);
        if (Answers.empty()) return {{}, request.FilterIndex};
        platform::TOpenFilesAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    std::deque<platform::TOpenFilesAnswer> Answers;
    std::vector<platform::TOpenFileRequest> Requests;
    std::vector<bool> FlagWhileShown;
};

class OpenDataFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::InitialiseFolders();
        foundation::SetDataFolder(Tmp.Root() + "data/");
        ResetOpenDataFileDialog();
    }
    void TearDown() override { ResetOpenDataFileDialog(); }
    lu::test::TTempProgramFolder Tmp;
    TScriptedChooser Chooser;
};

TEST_F(OpenDataFileDialogTest, AsksForSeveralDataFilesWithEveryKnownFormat) {
    const platform::TOpenFileRequest r = OpenDataFileRequest("");
    EXPECT_TRUE(r.AllowMultiSelect);
    EXPECT_TRUE(r.HideReadOnly);
    EXPECT_TRUE(r.FileName.empty());
    EXPECT_EQ(r.FilterIndex, 1);
    EXPECT_EQ(r.InitialDir, Tmp.Root() + "data/");
    EXPECT_EQ(r.Filter.rfind("Ondrix data files (*.KXR,*.KXP,*.KXT)|*.KXR;*.KXP;*.~KXP;*.KXT|", 0), 0u);
    EXPECT_NE(r.Filter.find("|Ondrix processed files (*.KXP)|*.KXP;*.~KXP|"), std::string::npos);
    EXPECT_NE(r.Filter.find("|GPES PSA (Ewe/V, dt/dE/s/V, Time/s) (*.OPW))|*.OPW|"), std::string::npos);
    EXPECT_NE(r.Filter.find("|Voltamaster files (*.CRV)|*.CRV|All files (*.*)|*.*"), std::string::npos);
    // 24 entries: description and patterns each.
    EXPECT_EQ(std::count(r.Filter.begin(), r.Filter.end(), '|'), 47);
    // A folder given by the caller is where it starts.
    EXPECT_EQ(OpenDataFileRequest(Tmp.Root() + "other/").InitialDir, Tmp.Root() + "other/");
}

TEST_F(OpenDataFileDialogTest, RemembersTheFolderAndTheFilterOfTheLastChoice) {
    const std::string runs = Tmp.Root() + "runs/";
    Chooser.Answers.push_back({{runs + "a.kxr", runs + "b.kxp"}, 3});
    std::vector<std::string> files;
    ASSERT_TRUE(OpenDataFileDialog("", files));
    EXPECT_EQ(files, (std::vector<std::string>{runs + "a.kxr", runs + "b.kxp"}));
    EXPECT_EQ(foundation::DataFolder(), runs);
    EXPECT_EQ(RememberedDataFileFilter(), 3);
    EXPECT_FALSE(foundation::SessionState().FileOpenDialogRunning);

    // The next use starts there with that filter; cancelling changes nothing.
    EXPECT_FALSE(OpenDataFileDialog("", files));
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(Chooser.Requests.size(), 2u);
    EXPECT_EQ(Chooser.Requests[1].InitialDir, runs);
    EXPECT_EQ(Chooser.Requests[1].FilterIndex, 3);
    EXPECT_EQ(foundation::DataFolder(), runs);
    EXPECT_EQ(RememberedDataFileFilter(), 3);

    // A choice in a folder the caller gave is not remembered as the folder; its filter is.
    const std::string given = Tmp.Root() + "given/";
    Chooser.Answers.push_back({{given + "c.kxt"}, 4});
    ASSERT_TRUE(OpenDataFileDialog(given, files));
    EXPECT_EQ(Chooser.Requests[2].InitialDir, given);
    EXPECT_EQ(foundation::DataFolder(), runs);
    EXPECT_EQ(RememberedDataFileFilter(), 4);

    // The dialog shows with the program's open-dialog flag raised.
    EXPECT_EQ(Chooser.FlagWhileShown, (std::vector<bool>{true, true, true}));
}

} // namespace
