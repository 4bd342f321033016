/*
 * Tests the program's folder lookup, its file-name helpers and the choosing of files, all against
 * a temporary folder tree. The FoldersTest fixture puts the command line and program kind into a
 * known state and then initialises the folders from them, since the functions under test read that
 * process-wide state. Choosing a file is tested at two levels: SelectDataFile runs against a
 * scripted chooser bound to the platform services, and the Qt chooser runs with its real dialog.
 * That dialog blocks its caller, so a timer set beforehand answers it from inside the dialog's own
 * event loop.
 */
#include "foundation/LuFolders.h"
#include "platform/Services.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "foundation/LuLOG.h"
#include "platform/FileChooserService.h"
#include "platform/Folders.h"
#include "platform/ui/QtFileChooserService.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace lu::foundation {
namespace {

namespace fs = std::filesystem;

// The program name goes first, so {"debug"} is passed on as two entries with the switch at index
// 1. The pointers borrow from `arguments` and the array itself is gone on return, so nothing may
// use either after this call.
void SetArguments(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"OndrixLuvenor"};
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    platform::SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Gives the answers a test scripts and records what was asked.
class TScriptedFileChooser final : public platform::IFileChooserService {
public:
    // The request is copied, so a test can examine it after the call. The answer is not used up:
    // the same path is given again until the test changes it.
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest& request) override {
        Requests.push_back(request);
        return Answer;
    }
    // Empty means that the user cancelled, which is how a new chooser starts.
    std::optional<std::string> Answer;
    // Kept in the order of the calls, so index 1 is the second time the chooser was asked.
    std::vector<platform::TOpenFileRequest> Requests;
};

// A temporary program folder with the folders initialised from it; the command line, program kind and
// services are restored afterwards.
class FoldersTest : public ::testing::Test {
protected:
    // Arguments and program kind have to be set before InitialiseFolders, because DebugMode is
    // worked out from the command line there.
    void SetUp() override {
        SavedArguments = platform::CommandLineArguments();
        SetArguments({});
        SetProgramKind(0);
        InitialiseFolders();
    }
    // A chooser bound by a test is a local of that test and already destroyed at this point, so
    // the binding is cleared first to leave no dangling pointer. The program kind goes to a fixed
    // 1, not to a value saved in SetUp.
    void TearDown() override {
        platform::PlatformServices().FileChoosers.Bind(nullptr);
        SetArguments(SavedArguments);
        SetProgramKind(1);
        InitialiseFolders();
    }
    // As a member it exists before SetUp and outlives TearDown, so the folder is there for both
    // runs of InitialiseFolders.
    test::TTempProgramFolder Temp;
    std::vector<std::string> SavedArguments;
};

// Right after initialising, the data folder is still the program folder, and the temp folder is
// empty text until PrepareTempFolder is called.
TEST_F(FoldersTest, InitialiseFoldersTakesTheProgramAndUserFolders) {
    EXPECT_EQ(ProgramFolder(), Temp.ProgramFolder());
    EXPECT_EQ(WindowsFolder(), Temp.BackupFolder());
    EXPECT_EQ(DataFolder(), Temp.ProgramFolder());
    EXPECT_EQ(TempFolder(), "");
    EXPECT_FALSE(DebugMode());
    EXPECT_EQ(GetProgramDir(true), Temp.ProgramFolder());
    // The false form leaves off the closing slash, so one is added before the comparison.
    EXPECT_EQ(GetProgramDir(false) + "/", Temp.ProgramFolder());
    EXPECT_EQ(GetTechniquesDir(), Temp.ProgramFolder() + "techniques/");
    EXPECT_EQ(GetOEMDir(), Temp.ProgramFolder() + "oem/");
    EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), Temp.DocumentsFolder());
    EXPECT_EQ(GetSpecialFolder(26), "");
    // Under program kind 0 the default data folder lies below the user's documents.
    EXPECT_EQ(GetDefaultDataDir(), Temp.DocumentsFolder() + "Ondrix Luvenor Data/");
}

// An argument has to match as a whole, but at any position: "DEBUG" counts as the second argument,
// while a leading slash or dash or one letter more defeats it.
TEST_F(FoldersTest, DebugSwitchIsTheWordDebugInAnyCase) {
    struct TCase {
        std::vector<std::string> Arguments;
        bool Debug;
    };
    const TCase cases[] = {
        {{"debug"}, true},   {{"DeBuG"}, true},   {{"x", "DEBUG"}, true},
        {{"/debug"}, false}, {{"-debug"}, false}, {{"debugx"}, false},
        {{}, false},
    };
    for (const TCase& c : cases) {
        SetArguments(c.Arguments);
        InitialiseFolders();
        // back() on an empty vector is undefined, so the case without arguments prints an empty
        // text instead.
        EXPECT_EQ(HasDebugSwitch(), c.Debug) << (c.Arguments.empty() ? "" : c.Arguments.back());
        EXPECT_EQ(DebugMode(), c.Debug);
    }
}

TEST_F(FoldersTest, DataFolderIsCreatedWithItsParents) {
    const std::string documents = Temp.Root() + "home/user/Documents/"; // none of it exists yet
    // InitialiseFolders is not run again after this, so GetDataDir has to look up the documents
    // folder at the time of the call.
    platform::SetUserFoldersOverride(Temp.BackupFolder(), documents);
    const std::string expected = documents + "Ondrix Luvenor Data/";
    EXPECT_EQ(GetDataDir(), expected);
    EXPECT_TRUE(fs::is_directory(expected));

    // The program kind also takes effect at once. Under kind 1 the data folder lies below the
    // program folder and the documents folder set above plays no part.
    SetProgramKind(1);
    EXPECT_EQ(GetDataDir(), Temp.ProgramFolder() + "data/");
    EXPECT_TRUE(fs::is_directory(Temp.ProgramFolder() + "data/"));
}

TEST_F(FoldersTest, DataFolderThatCannotBeCreatedFallsBackAndIsReportedOnce) {
    // A plain file in the middle of the path makes creating the folder fail for any user. Missing
    // write permission would not do, as it does not stop an administrator.
    Temp.WriteFile("blocker", "a file where a folder should be");
    platform::SetUserFoldersOverride(Temp.BackupFolder(), Temp.Root() + "blocker/Documents/");
    // Started before the first GetDataDir, so that the entry for the failure can be found in the
    // log afterwards.
    InitialiseApplicationLog();
    lu::test::TScriptedMessageBoxes boxes;
    EXPECT_EQ(GetDataDir(), Temp.ProgramFolder());
    // The folder still cannot be created, so this call must give the same fallback while adding
    // neither a second box nor a second log entry.
    EXPECT_EQ(GetDataDir(), Temp.ProgramFolder());
    // The user is told once where the data go.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // The box has to name both folders: the one that failed and the one used in its place.
    EXPECT_NE(boxes.Texts()[0].find("blocker/Documents/Ondrix Luvenor Data/"), std::string::npos);
    EXPECT_NE(boxes.Texts()[0].find(Temp.ProgramFolder()), std::string::npos);
    int reports = 0;
    for (const TLogEntry& entry : ApplicationLogEntries()) {
        // Entries of other kinds are passed over so that they cannot upset the count.
        if (entry.Kind != "Error") continue;
        ++reports;
        EXPECT_NE(entry.Text.find("blocker/Documents/Ondrix Luvenor Data/"), std::string::npos) << entry.Text;
    }
    EXPECT_EQ(reports, 1);
    FinaliseApplicationLog();
}

// ForceFileExt returns true only if it changed the name. Case is ignored in the comparison, so
// TEST.KXR already satisfies ".kxr", and "" or "." asks for no extension at all. A name that is
// nothing but an extension, such as ".kxs", is left alone. The result is cut to MaxLength: "ab"
// with ".kxr" would have 6 characters and becomes "ab.kx" at 5.
TEST_F(FoldersTest, ForceFileExtReplacesOnlyADifferentExtension) {
    struct TCase {
        std::string Name;
        size_t MaxLength;
        std::string Ext;
        bool Changed;
        std::string Result;
    };
    const TCase cases[] = {
        {"TEST.KXR", 255, ".kxr", false, "TEST.KXR"},
        {"test", 255, ".kxr", true, "test.kxr"},
        {"test", 255, ".", false, "test"},
        {"test", 255, "", false, "test"},
        {"run.txt", 255, ".kxr", true, "run.kxr"},
        {"/data/v1.2/run", 255, ".kxr", true, "/data/v1.2/run.kxr"}, // the folder's point is no extension
        {"/data/v1.2/run.kxs", 255, ".kxr", true, "/data/v1.2/run.kxr"},
        {".kxs", 255, ".kxr", false, ".kxs"},
        {"ab", 5, ".kxr", true, "ab.kx"},
    };
    for (const TCase& c : cases) {
        // ForceFileExt edits its argument in place, so it gets a copy and the table stays as it
        // is.
        std::string name = c.Name;
        EXPECT_EQ(ForceFileExt(name, c.MaxLength, c.Ext), c.Changed) << c.Name;
        EXPECT_EQ(name, c.Result);
    }
}

TEST_F(FoldersTest, SelectDataFileAsksTheChooserAndRemembersTheFolder) {
    TScriptedFileChooser chooser;
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    const std::string filter = "Experiment files (*.kxs)|*.kxs|Raw files (*.KXR)|*.KXR|";
    std::string fileName = "previous";

    // Cancelled: nothing changes.
    EXPECT_FALSE(SelectDataFile(fileName, 255, filter, "", true));
    EXPECT_EQ(fileName, "previous");
    EXPECT_EQ(DataFolder(), Temp.ProgramFolder());
    // Stops the test here if the chooser was not asked, as Requests[0] would then be out of
    // bounds.
    ASSERT_EQ(chooser.Requests.size(), 1u);
    EXPECT_EQ(chooser.Requests[0].Title, "Select Data File");
    EXPECT_EQ(chooser.Requests[0].Filter, filter);
    EXPECT_EQ(chooser.Requests[0].FilterIndex, 1);
    EXPECT_EQ(chooser.Requests[0].InitialDir, Temp.ProgramFolder()); // DataFolder when none is given
    // The name held so far, "previous", is not offered in the dialog.
    EXPECT_EQ(chooser.Requests[0].FileName, "");
    EXPECT_TRUE(chooser.Requests[0].FileMustExist);

    // Confirmed without remembering: the folder stays.
    chooser.Answer = "/runs/2024/cv.kxs";
    EXPECT_TRUE(SelectDataFile(fileName, 255, filter, "/start/", false));
    EXPECT_EQ(fileName, "/runs/2024/cv.kxs");
    // A start folder that is given goes to the chooser in place of DataFolder.
    EXPECT_EQ(chooser.Requests[1].InitialDir, "/start/");
    EXPECT_EQ(DataFolder(), Temp.ProgramFolder());

    // Confirmed and remembered.
    EXPECT_TRUE(SelectDataFile(fileName, 255, filter, "", true));
    EXPECT_EQ(fileName, "/runs/2024/cv.kxs");
    // The remembered folder keeps its closing slash.
    EXPECT_EQ(DataFolder(), "/runs/2024/");
    EXPECT_TRUE(SelectDataFile(fileName, 255, filter, "", true));
    // The fourth request starts in the folder that the third one left in DataFolder.
    EXPECT_EQ(chooser.Requests[3].InitialDir, "/runs/2024/");
}

// A chosen path longer than the name can hold is refused and told: cut short it would name another file
// (here its folder).
TEST_F(FoldersTest, SelectDataFileRefusesAPathLongerThanTheNameHolds) {
    TScriptedFileChooser chooser;
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    test::TScriptedMessageBoxes boxes;
    std::string fileName = "previous";
    chooser.Answer = "/runs/2024/cv.kxs";
    // The path has 17 characters and its first 10 are "/runs/2024". The length must be checked
    // before anything is stored, so neither the name nor DataFolder changes although remembering
    // was asked for.
    EXPECT_FALSE(SelectDataFile(fileName, 10, "All|*.*", "", true));
    EXPECT_EQ(fileName, "previous");
    EXPECT_EQ(DataFolder(), Temp.ProgramFolder());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "The path of the chosen file is too long (17 characters, at most 10):\r\n"
                                "/runs/2024/cv.kxs");
}

// No chooser is bound here, as SetUp binds none and TearDown removes the one of an earlier test.
// SelectDataFile has to treat that like a cancelled dialog.
TEST_F(FoldersTest, SelectDataFileWithoutAWindowIsCancelled) {
    std::string fileName = "kept";
    EXPECT_FALSE(SelectDataFile(fileName, 255, "All|*.*", "", true));
    EXPECT_EQ(fileName, "kept");
}

TEST_F(FoldersTest, StrToCharArrayFillsWithZeros) {
    // The arrays start full of 'x' so that a byte left untouched would show up. A target that is
    // too short takes the first characters and no closing zero; a longer one is zeroed to its end,
    // here 10 digits and 10 zeros.
    std::array<char, 4> small{'x', 'x', 'x', 'x'};
    StrToCharArray("0123456789", small);
    EXPECT_EQ(std::string(small.data(), small.size()), "0123");
    std::array<char, 20> large;
    large.fill('x');
    StrToCharArray("0123456789", large);
    EXPECT_EQ(std::string(large.data(), large.size()), std::string("0123456789") + std::string(10, '\0'));
    // An empty target must be accepted without a write, so there is nothing to compare afterwards.
    StrToCharArray("abc", std::span<char>());
}

// Just 0, 13 and 15 in this range mean not connected. Even -1 counts as connected, so the function
// cannot serve to check that a code is valid.
TEST_F(FoldersTest, AmplifierConnectedForEveryCodeButNoneAndUnknown) {
    for (int code = -1; code <= 20; ++code)
        EXPECT_EQ(IsAmplifierConnected(code), code != 0 && code != 13 && code != 15) << code;
}

TEST_F(FoldersTest, PrepareTempFolderCreatesOrEmptiesIt) {
    PrepareTempFolder();
    EXPECT_EQ(TempFolder(), Temp.ProgramFolder() + "temp/");
    EXPECT_TRUE(fs::is_directory(TempFolder()));

    // WriteFile takes paths from the temporary root, where bin/ is the program folder.
    Temp.WriteFile("bin/temp/a.tmp", "x");
    Temp.WriteFile("bin/temp/B.TMP", "x");
    Temp.WriteFile("bin/temp/keep.txt", "x");
    Temp.WriteFile("bin/temp/sub.tmp/inner.tmp", "x");
    // The second call deletes files ending in .tmp, in either case, directly inside the folder. It
    // does not go into subfolders, and a folder whose own name ends in .tmp stays with its
    // contents.
    PrepareTempFolder();
    EXPECT_FALSE(fs::exists(Temp.ProgramFolder() + "temp/a.tmp"));
    EXPECT_FALSE(fs::exists(Temp.ProgramFolder() + "temp/B.TMP"));
    EXPECT_TRUE(fs::exists(Temp.ProgramFolder() + "temp/keep.txt"));
    EXPECT_TRUE(fs::exists(Temp.ProgramFolder() + "temp/sub.tmp/inner.tmp"));
}

// The filter text is a run of description|patterns pairs, and a closing bar adds no empty pair.
// Patterns already in the description are replaced, not repeated; semicolons become blanks and *.*
// becomes *.
TEST(QtFileChooser, FilterPairsBecomeQtNameFilters) {
    const QStringList filters =
        platform::QtNameFilters("Experiment files (*.kxs)|*.kxs|Raw files|*.KXR;*.kxr|All files (*.*)|*.*|");
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0].toStdString(), "Experiment files (*.kxs)");
    EXPECT_EQ(filters[1].toStdString(), "Raw files (*.KXR *.kxr)");
    EXPECT_EQ(filters[2].toStdString(), "All files (*)");
    EXPECT_TRUE(platform::QtNameFilters("").isEmpty());
    // Parentheses that name columns, not patterns, stay in the description.
    EXPECT_EQ(platform::QtNameFilters("CV (Ewe/V, I/A)|*.OCW").join('|').toStdString(),
              "CV (Ewe/V, I/A) (*.OCW)");
    // A pattern list with commas in the description is recognised too, so the patterns appear
    // once, parted by blanks.
    EXPECT_EQ(platform::QtNameFilters("Ondrix data files (*.KXR,*.KXP,*.KXT)|*.KXR;*.KXP;*.KXT")
                  .join('|')
                  .toStdString(),
              "Ondrix data files (*.KXR *.KXP *.KXT)");
}

// Answers the open dialog once it shows: chooses `path` and accepts, or cancels when path is empty.
void AnswerOpenDialog(const QString& path, QString* title, QString* filter) {
    // The timer fires once an event loop runs, which is the modal loop of the dialog opened after
    // this function has returned. The lambda therefore copies its captures, and `title` and
    // `filter` must point to strings that outlive the dialog.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        *title = dialog->windowTitle();
        *filter = dialog->selectedNameFilter();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        // QFileDialog makes accept protected while QDialog has it public. The call is virtual, so
        // the cast still reaches the QFileDialog version.
        static_cast<QDialog*>(dialog)->accept();   // QFileDialog checks the choice first
        if (dialog->isVisible()) dialog->reject(); // refused: end the test rather than hang
    });
}

TEST(QtFileChooser, OpenDialogGivesTheChosenFile) {
    test::TTempProgramFolder temp;
    temp.WriteFile("runs/cv.kxr", "x");
    platform::TQtFileChooserService chooser;
    platform::TOpenFileRequest request;
    request.Title = "Select Data File";
    request.Filter = "Experiment files (*.kxs)|*.kxs|Raw files (*.KXR)|*.KXR|";
    // Filters count from 1, so the dialog must open with the raw files selected.
    request.FilterIndex = 2;
    request.InitialDir = temp.Root() + "runs/";

    QString title, filter;
    // Has to come before ChooseOpenFile, which does not return until the dialog is closed.
    AnswerOpenDialog(QString::fromStdString(temp.Root() + "runs/cv.kxr"), &title, &filter);
    const std::optional<std::string> chosen = chooser.ChooseOpenFile(request);
    ASSERT_TRUE(chosen.has_value());
    // The temporary root may be reached through a symbolic link, so both paths are resolved before
    // they are compared.
    EXPECT_EQ(fs::canonical(*chosen), fs::canonical(temp.Root() + "runs/cv.kxr"));
    EXPECT_EQ(title.toStdString(), "Select Data File");
    EXPECT_EQ(filter.toStdString(), "Raw files (*.KXR)");

    AnswerOpenDialog(QString(), &title, &filter);
    EXPECT_FALSE(chooser.ChooseOpenFile(request).has_value());
}

// Several files at once: the user picks another filter and two files; the answer gives both files and
// the filter left selected. Cancelling gives no file and the filter asked for.
TEST(QtFileChooser, OpenDialogGivesSeveralFilesAndTheChosenFilter) {
    test::TTempProgramFolder temp;
    temp.WriteFile("runs/a.kxr", "x");
    temp.WriteFile("runs/b.kxr", "x");
    platform::TQtFileChooserService chooser;
    platform::TOpenFileRequest request;
    request.Filter = "Experiment files (*.kxs)|*.kxs|Raw files (*.KXR)|*.KXR|All files (*.*)|*.*";
    request.FilterIndex = 1;
    request.InitialDir = temp.Root() + "runs/";
    request.AllowMultiSelect = true;
    bool resizable = false;
    // Capturing by reference works here because ChooseOpenFiles returns only after the dialog has
    // closed, while the locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        resizable = dialog->isSizeGripEnabled();
        dialog->selectNameFilter(QStringLiteral("Raw files (*.KXR)"));
        // Several names go in as one text, each in quotes, and are looked up in InitialDir.
        dialog->selectFile(QStringLiteral("\"a.kxr\" \"b.kxr\""));
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) dialog->reject();
    });
    const platform::TOpenFilesAnswer answer = chooser.ChooseOpenFiles(request);
    ASSERT_EQ(answer.Files.size(), 2u);
    EXPECT_EQ(fs::canonical(answer.Files[0]), fs::canonical(temp.Root() + "runs/a.kxr"));
    EXPECT_EQ(fs::canonical(answer.Files[1]), fs::canonical(temp.Root() + "runs/b.kxr"));
    EXPECT_EQ(answer.FilterIndex, 2);
    EXPECT_TRUE(resizable);

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    const platform::TOpenFilesAnswer cancelled = chooser.ChooseOpenFiles(request);
    EXPECT_TRUE(cancelled.Files.empty());
    // The 2 picked in the dialog before is not carried over; the answer repeats the 1 of the
    // request.
    EXPECT_EQ(cancelled.FilterIndex, 1);
}

} // namespace
} // namespace lu::foundation
