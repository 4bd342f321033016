// Paths go between the file system, the program's dialogs and boxes, its options file and its data files
// as the file system names them. In a folder and files named with accented letters, with Cyrillic letters
// and with Chinese ones (a French, a Russian, a Chinese desktop), every command that chooses, shows, stores
// and opens a path again works there: each dialog is answered as a user answers it (the path chosen, then
// accepted), and the oracle is the file system itself (the files the user named are there, under those
// names) and what the user chose (what the boxes show).
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/ResultFiles.h"
#include "analysis/ui/AnalysisResults.h"
#include "analysis/ui/DeleteShotsDialog.h"
#include "experiments/MainFormLogic.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/BatchForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/ExperimentSelectionFrame.h"
#include "experiments/ui/MainForm.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "foundation/LuFolders.h"
#include "foundation/OptionsFile.h"
#include "foundation/ToolOffer.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/TeePrint.h"
#include "platform/MessageBoxService.h"
#include "textio/ui/ExpTextWin.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

constexpr int32_t kOcvID = 100;

// A folder and the names of files in it, in one script (UTF-8, as the file system names them).
struct TNamedFolder {
    const char* Folder; // "Données"
    const char* Word;   // letters of the same script for the files' names: "série"
};
const TNamedFolder kNamedFolders[] = {
    {"Donn\xC3\xA9"
     "es",
     "s\xC3\xA9rie"}, // Données, série
    {"\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5",
     "\xD1\x81\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F"},             // Данные, серия
    {"\xE6\x95\xB0\xE6\x8D\xAE", "\xE7\xB3\xBB\xE5\x88\x97"}, // 数据, 系列
};

// The main window's Run clicked once it is offered (the experiments' connections settle first).
void ClickRunOnceOffered(experiments::TfMainForm& form) {
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    UserClick(run);
    Pump(20);
}

QString Shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

class NamedFoldersApp : public AppTest, public ::testing::WithParamInterface<TNamedFolder> {
protected:
    // The next file dialog answered as a user answers it: `path` (a file or a folder) typed, then accepted.
    // The folder it opened in, when asked.
    static void AnswerFileDialog(const std::string& path, bool* answered, QString* openedIn = nullptr) {
        WhenModalShows<QFileDialog>([path, answered, openedIn](QFileDialog& dialog) {
            if (openedIn) *openedIn = dialog.directory().absolutePath();
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            dialog.selectFile(Shown(path));
            if (answered) *answered = true;
            QMetaObject::invokeMethod(&dialog, "accept"); // as its Open or Save button
            // A dialog that does not take the path says why in a message of its own: told, then cancelled.
            QTimer::singleShot(1000, [d = QPointer<QFileDialog>(&dialog), path] {
                if (auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    ADD_FAILURE() << path << ": " << message->text().toStdString();
                    message->reject();
                }
                if (d && d->isVisible()) {
                    ADD_FAILURE() << path << ": the file dialog did not take it";
                    d->reject();
                }
            });
        });
    }
    QAction* MainMenuItem(const QString& text) {
        for (QAction* a : Program->MainForm().findChildren<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    }
};

// The run's save dialog, the options file's data folder, Load Data File, Save Data File As, Load Settings,
// the batch window (its file list, its output folder and a prefix of the same letters) and the program
// started again, all in the named folder.
TEST_P(NamedFoldersApp, EveryCommandThatChoosesShowsStoresOrOpensAPathWorksInTheFolder) {
    const TNamedFolder named = GetParam();
    const std::string folder = Tmp.Root() + named.Folder + "/";
    const std::string word = named.Word;
    std::filesystem::create_directories(folder + "out-" + word);
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start({"debug"}); // the batch window is a debug-mode tool
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(kOcvID));
    experiments::TExperiment& e = *browser.GetCurExperiment();

    // The run's save dialog: the data file and its settings file, under the names the user typed.
    const std::string raw = folder + "ocv-" + word + ".kxr";
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    bool answered = false;
    AnswerFileDialog(raw, &answered);
    UserClick(run);
    ASSERT_TRUE(answered) << "the run's save dialog";
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(std::filesystem::exists(raw)) << "the run's file";
    EXPECT_EQ(e.GetFilesName(), std::vector<std::string>{raw});
    EXPECT_EQ(foundation::DataFolder(), folder) << "the folder the next dialog opens in";
    e.CloseConnection();

    // Load Data File: the file shown in a graph window.
    answered = false;
    AnswerFileDialog(raw, &answered);
    form.findChild<QAction*>(QStringLiteral("mnuLoadDataFile"))->trigger();
    Pump(50);
    ASSERT_TRUE(answered) << "Load Data File's dialog";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw);
    ASSERT_NE(window, nullptr) << "the loaded file is shown";

    // Save Data File As, from the graph's menu: the dialog opens in the shown file's folder, whatever
    // folder was used last (it opened in that one); the copy under the name typed.
    const std::string copy = folder + "copy-" + word + ".kxr";
    foundation::SetDataFolder(Tmp.Root());
    answered = false;
    QString openedIn;
    AnswerFileDialog(copy, &answered, &openedIn);
    window->GetActiveGraph()
        ->PopupMnu2D()
        ->findChild<QAction*>(QStringLiteral("mnuSaveDataFileAs"))
        ->trigger();
    Pump(50);
    ASSERT_TRUE(answered) << "Save Data File As's dialog";
    EXPECT_EQ(openedIn, QDir(Shown(folder)).absolutePath()) << "the folder Save Data File As opened in";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(std::filesystem::exists(copy)) << "the copy";

    // Load Settings: the settings of the run's data file read back.
    QAction* load = MainMenuItem(QStringLiteral("Load Settings..."));
    ASSERT_NE(load, nullptr);
    answered = false;
    AnswerFileDialog(raw, &answered);
    load->trigger();
    Pump(50);
    ASSERT_TRUE(answered) << "Load Settings' dialog";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(e.TechniqueCount(), 1);

    // The batch window: the recorded file chosen, the output folder chosen, a prefix of the same letters
    // typed, Run: the batch's file in the output folder under that prefix.
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    const std::string out = folder + "out-" + word;
    const std::string prefix = "P" + word;
    ASSERT_TRUE(RunBatchWindow([&](experiments::TfBatchFilesSelectionFrm& batch) {
        bool chose = false;
        AnswerFileDialog(raw, &chose);
        UserClick(Find<QPushButton>(&batch, "btnSelectBatchFiles"));
        EXPECT_TRUE(chose) << "the batch's file dialog";
        auto* list = Find<QListWidget>(&batch, "lstboxBatchFiles");
        EXPECT_EQ(list->count(), 1);
        if (list->count() == 1) {
            EXPECT_EQ(list->item(0)->text(), Shown(raw));
        }
        chose = false;
        AnswerFileDialog(out, &chose);
        UserClick(Find<QPushButton>(&batch, "btnSelectDir"));
        EXPECT_TRUE(chose) << "the batch's folder dialog";
        EXPECT_EQ(Find<QLineEdit>(&batch, "edtOutputDir")->text(), Shown(out));
        UserType(Find<QLineEdit>(&batch, "edtPrefix"), Shown(prefix));
    }));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::string batchFile =
        experiments::BatchDataFileName(out, prefix, 1, std::filesystem::path(raw).filename().string());
    EXPECT_TRUE(std::filesystem::exists(batchFile)) << batchFile;
    browser.GetCurExperiment()->CloseConnection();

    // The program closed, which writes the options file, and started again on it: the next dialog opens in
    // the folder.
    Program->MainForm().close();
    Pump(20);
    EXPECT_NE(Tmp.ReadFile("bin/OndrixLuvenor.ini").find("LoadPath=" + out + "/\r\n"), std::string::npos)
        << "the data folder in the options file";
    StartAfresh();
    EXPECT_EQ(foundation::DataFolder(), out + "/") << "the data folder stored in the options file";
}

// The run window of two experiments (the advanced browser): its folder chosen with its "..." button in the
// named folder, and a prefix of the folder's letters typed for the second experiment. A prefix the stored
// texts can hold (accented letters) names the run's file in the folder in the file system's letters; one
// they cannot hold (Cyrillic, Chinese) is refused with a message before any file is made, never written as
// '?'.
TEST_P(NamedFoldersApp, TheRunWindowsFolderAndPrefixNameTheRunsFileOrAreRefused) {
    const TNamedFolder named = GetParam();
    const std::string folder = Tmp.Root() + named.Folder;
    std::filesystem::create_directories(folder);
    const QString prefix = Shown(std::string("P") + named.Word);
    bool storable = true;
    for (const char32_t c : prefix.toUcs4())
        storable &= c < 0x100;
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TExperiment* added = StartTwoExperimentsTheSecondAnOcv();
    ASSERT_NE(added, nullptr);
    experiments::TExperiment& second = *added;
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TBrowser& browser = *form.Browser();
    bool answered = false, chose = false;
    WhenModalShows<experiments::TfExperimentSelectionFrm>([&](experiments::TfExperimentSelectionFrm& dialog) {
        AnswerFileDialog(folder, &chose);
        UserClick(Find<QPushButton>(&dialog, "btnSelectDir"));
        EXPECT_EQ(Find<QLineEdit>(&dialog, "edDir")->text(), Shown(folder));
        auto* rows = Find<QTreeWidget>(&dialog, "ListView1");
        UserTypeInCell(rows, rows->model()->index(1, 1), prefix);
        UserCheckItem(rows, rows->model()->index(1, 0));
        answered = true;
        UserClick(Find<QPushButton>(&dialog, "btnOK"));
        if (dialog.isVisible()) UserClick(Find<QPushButton>(&dialog, "btnCancel"));
    });
    ClickRunOnceOffered(form);
    ASSERT_TRUE(answered);
    EXPECT_TRUE(chose) << "the folder dialog";
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !second.IsRunning(); }, 60000));
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        made.push_back(entry.path().filename().string());
    if (storable) {
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        const std::vector<std::string> files = second.GetFilesName();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].rfind(folder + "/" + prefix.toStdString(), 0), 0u) << files[0];
        EXPECT_TRUE(std::filesystem::exists(files[0]))
            << files[0] << " among " << ::testing::PrintToString(made);
    } else {
        EXPECT_EQ(Boxes.Texts(),
                  std::vector<std::string>{"Cannot run experiment [Experiment2]: its filename prefix "
                                           "has characters that the data files cannot store !"});
        EXPECT_TRUE(made.empty()) << ::testing::PrintToString(made);
    }
    for (int i = 0; i < 2; ++i)
        browser.Experiments().GetItem(i)->CloseConnection();
}

// The synchronization window's folder typed and Enter pressed, as in any dialog: the run goes into it, no
// folder chooser opens over the typed folder (its "..." is no default button).
TEST_F(AppTest, EnterInTheSynchronizationFolderRunsIntoTheTypedFolder) {
    const std::string folder = Tmp.Root() + "typed";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TExperiment* added = StartTwoExperimentsTheSecondAnOcv();
    ASSERT_NE(added, nullptr);
    experiments::TExperiment& second = *added;
    experiments::TfMainForm& form = Program->MainForm();
    bool answered = false, chooser = false;
    WhenModalShows<experiments::TfExperimentSelectionFrm>([&](experiments::TfExperimentSelectionFrm& dialog) {
        auto* rows = Find<QTreeWidget>(&dialog, "ListView1");
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            UserCheckItem(rows, rows->model()->index(i, 0), i == 1);
        QPointer<QTimer> watch = WhenModalShows<QFileDialog>([&](QFileDialog& d) {
            chooser = true;
            d.reject();
        });
        answered = true;
        UserType(Find<QLineEdit>(&dialog, "edDir"), QString::fromStdString(folder), true);
        if (watch) {
            watch->stop();
            watch->deleteLater();
        }
        if (dialog.isVisible()) UserClick(Find<QPushButton>(&dialog, "btnCancel"));
    });
    ClickRunOnceOffered(form);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(chooser) << "Enter in the folder field opened the folder chooser";
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !second.IsRunning(); }, 60000));
    const std::vector<std::string> files = second.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind(folder + "/", 0), 0u) << files[0];
    EXPECT_TRUE(std::filesystem::exists(files[0])) << files[0];
    for (int i = 0; i < 2; ++i)
        form.Browser()->Experiments().GetItem(i)->CloseConnection();
}

// The windows a file a graph shows leads to, each with its own file dialogs, in the named folder: the text
// export ("Export As text..."): its list, its Load button and its export, one file per data file and all in
// one under the name typed; "Import Data File...": the text chosen, its name and folder shown, imported
// beside it; the analysis results: the file shown and another opened; the shots dialog: its input chosen and
// its output typed; the graph's picture ("Copy Graph Advanced..."): its file typed and saved. The oracle: the
// boxes show the paths the user chose, and the files the user named are there under those names.
TEST_P(NamedFoldersApp, TheExportImportResultsShotsAndPictureDialogsWorkInTheFolder) {
    const TNamedFolder named = GetParam();
    const std::string folder = Tmp.Root() + named.Folder + "/";
    const std::string word = named.Word;
    std::filesystem::create_directories(folder);
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(kOcvID));
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::string raw = folder + "ocv-" + word + ".kxr";
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    bool answered = false;
    AnswerFileDialog(raw, &answered);
    UserClick(run);
    ASSERT_TRUE(answered) << "the run's save dialog";
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    e.CloseConnection();
    answered = false;
    AnswerFileDialog(raw, &answered);
    form.findChild<QAction*>(QStringLiteral("mnuLoadDataFile"))->trigger();
    Pump(50);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(raw);
    ASSERT_NE(window, nullptr) << "the loaded file is shown";
    const auto made = [](const std::string& file) { return std::filesystem::exists(file); };

    // The text export: the graph's file listed as named, the same file loaded again through Load, each
    // exported beside it, then all in one under the name typed in the save dialog.
    const std::string text = folder + "ocv-" + word + ".kxt";
    const std::string merged = folder + "all-" + word + ".txt";
    bool exported = false;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& win) {
        auto* list = Find<QListWidget>(&win, "ListBox1");
        EXPECT_EQ((list->count() > 0 ? list->item(0)->text() : QString()).toStdString(), raw)
            << "the export's list";
        bool chose = false;
        AnswerFileDialog(raw, &chose);
        UserClick(Find<QPushButton>(&win, "bLoad"));
        EXPECT_TRUE(chose) << "the export's Load dialog";
        EXPECT_EQ((list->count() > 0 ? list->item(0)->text() : QString()).toStdString(), raw)
            << "loaded in the export";
        UserClick(Find<QPushButton>(&win, "bExport"));
        EXPECT_TRUE(made(text)) << text << ": the export of one file";
        UserTick(Find<QCheckBox>(&win, "cAllinOne"), true);
        chose = false;
        AnswerFileDialog(merged, &chose);
        UserClick(Find<QPushButton>(&win, "bExport"));
        EXPECT_TRUE(chose) << "the export's save dialog";
        EXPECT_TRUE(made(merged)) << merged << ": the export all in one";
        exported = true;
        UserClick(Find<QPushButton>(&win, "bClose"));
    });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>(QStringLiteral("mnuExportAsText"))->trigger();
    Pump(20);
    EXPECT_TRUE(exported);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // Import Data File: a text of the folder's letters chosen, its name and folder shown, imported beside it.
    const std::string input = folder + "imp-" + word + ".txt";
    std::ofstream(input, std::ios::binary)
        << "time/s\tEwe/V\tI/mA\r\n0\t0.1\t1\r\n1\t0.2\t2\r\n2\t0.3\t3\r\n";
    foundation::UserSettings().AutoDetectVariables = true;
    foundation::UserSettings().OpenDlgFilterIndx = 22; // text files
    bool imported = false;
    WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& win) {
        bool chose = false;
        AnswerFileDialog(input, &chose);
        UserClick(Find<QPushButton>(&win, "bLoad"));
        EXPECT_TRUE(chose) << "the import's dialog";
        EXPECT_EQ(Find<QLabel>(&win, "lTextFileName")->text().toStdString(), "File : imp-" + word + ".txt");
        EXPECT_EQ(Find<QLabel>(&win, "lTextFileDir")->text().toStdString(),
                  "Directory : " + folder.substr(0, folder.size() - 1));
        UserClick(Find<QPushButton>(&win, "bImport"));
        auto* outputs = Find<QListWidget>(&win, "lbImport");
        EXPECT_TRUE(outputs->count() > 0 && outputs->item(0)->text().contains(Shown("imp-" + word)))
            << "the import's outputs: "
            << (outputs->count() > 0 ? outputs->item(0)->text().toStdString() : std::string("none"));
        imported = true;
        UserClick(Find<QPushButton>(&win, "bClose"));
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    Pump(20);
    EXPECT_TRUE(imported);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(made(folder + "imp-" + word + ".kxr")) << "the import's data file";

    // The analysis results: the results file beside the graph's file read and shown, the same file opened
    // through the window's dialog, one result deleted and the file saved.
    const std::string results = folder + "ocv-" + word + ".fit";
    const auto block = [](int n) {
        return "=== Line Fit (03/07/25 14:0" + std::to_string(n) +
               ") ===\r\n   slope = " + std::to_string(n) + "\r\n\r\n";
    };
    std::ofstream(results, std::ios::binary) << "Ondrix fit results file\r\n\r\n" + block(1) + block(2);
    bool shownResults = false;
    WhenModalShows<analysis::TAnalysisResultsWin>([&](analysis::TAnalysisResultsWin& win) {
        auto* file = Find<QLabel>(&win, "lFitFile");
        EXPECT_EQ(file->text().toStdString(), "ocv-" + word + ".kxr") << "the results' file";
        EXPECT_EQ(Find<QLabel>(&win, "lFitTitle")->text().toStdString(), "=== Line Fit (03/07/25 14:01) ===");
        // Copy: the clipboard names the file as the window shows it.
        UserClick(Find<QToolButton>(&win, "bCopy"));
        EXPECT_EQ(QGuiApplication::clipboard()->text().section(QStringLiteral("\r\n"), 0, 0).toStdString(),
                  "File : ocv-" + word + ".kxr")
            << "the results copied";
        bool chose = false;
        AnswerFileDialog(raw, &chose);
        UserClick(Find<QToolButton>(&win, "bOpen"));
        EXPECT_TRUE(chose) << "the results' open dialog";
        EXPECT_EQ(file->text().toStdString(), "ocv-" + word + ".kxr") << "the results' file opened";
        EXPECT_EQ(Find<QLabel>(&win, "lFitTitle")->text().toStdString(), "=== Line Fit (03/07/25 14:01) ===");
        Boxes.Answer({platform::IDOK});
        UserClick(Find<QToolButton>(&win, "bDelete"));
        Boxes.Answer({platform::IDYES});
        UserClick(Find<QToolButton>(&win, "bSave"));
        shownResults = true;
        UserClick(Find<QToolButton>(&win, "bExit"));
    });
    window->findChild<QAction*>(QStringLiteral("mnuShowAnalysisResults"))->trigger();
    Pump(20);
    EXPECT_TRUE(shownResults);
    std::ifstream savedResults(results, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(savedResults)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved.find("14:01"), std::string::npos)
        << "the results saved without the deleted one: " << saved;
    EXPECT_NE(saved.find("14:02"), std::string::npos) << saved;
    EXPECT_EQ(Boxes.Texts().size(), 2u)
        << "the delete's and the save's questions only: " << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();

    // The shots dialog: a file of shots chosen, its output typed in the save dialog, then processed.
    const std::string shotsFile = folder + "shots-" + word + ".kxr";
    std::vector<std::vector<double>> columns(3);
    for (int i = 0; i < 6; ++i) {
        columns[0].push_back(i);
        columns[1].push_back(0.1 * i);
        columns[2].push_back(1 + i / 2);
    }
    ASSERT_TRUE(analysis::WriteTitledResultFile(shotsFile, {4, 6, 24}, {}, columns));
    Program->ToolOffer().ProgramMode = foundation::kProgramModeKinetics;
    emit window->popupMnuAnalysis->aboutToShow();
    window->findChild<QAction*>(QStringLiteral("mnuDeleteShots"))->trigger();
    Pump(20);
    analysis::TfSvdeleteshot* shots = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<analysis::TfSvdeleteshot*>(w); d && d->isVisible()) shots = d;
    ASSERT_NE(shots, nullptr);
    answered = false;
    AnswerFileDialog(shotsFile, &answered);
    UserClick(Find<QPushButton>(shots, "bLoad"));
    ASSERT_TRUE(answered) << "the shots' input dialog";
    EXPECT_TRUE(Find<QLabel>(shots, "lFileName")->text().endsWith(Shown("shots-" + word + ".kxr")))
        << Find<QLabel>(shots, "lFileName")->text().toStdString();
    const std::string kept = folder + "kept-" + word + ".kxp";
    answered = false;
    AnswerFileDialog(kept, &answered);
    UserClick(Find<QPushButton>(shots, "bChange"));
    ASSERT_TRUE(answered) << "the shots' output dialog";
    EXPECT_TRUE(Find<QLabel>(shots, "lbOutFile")->text().endsWith(Shown("kept-" + word + ".kxp")))
        << Find<QLabel>(shots, "lbOutFile")->text().toStdString();
    UserClick(Find<QPushButton>(shots, "bExtract"));
    EXPECT_TRUE(made(kept)) << kept << ": the shots' output";
    shots->close();
    Pump(20);

    // The graph's picture: its file typed in the dialog of "...", then saved.
    const std::string picture = folder + "graph-" + word + ".png";
    bool pictured = false;
    WhenModalShows<QDialog>([&](QDialog& copy) {
        bool chose = false;
        AnswerFileDialog(picture, &chose);
        UserClick(Find<QPushButton>(&copy, "btnBrowse"));
        EXPECT_TRUE(chose) << "the picture's dialog";
        EXPECT_EQ(Find<QLineEdit>(&copy, "edtFileName")->text().toStdString(), picture);
        UserClick(Find<QPushButton>(&copy, "btnSave"));
        pictured = true;
        if (copy.isVisible()) copy.reject();
    });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>(QStringLiteral("mnuCopyGraphAdv"))->trigger();
    Pump(20);
    EXPECT_TRUE(pictured);
    EXPECT_TRUE(made(picture)) << picture << ": the picture";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // The graph printed into a PDF file, which the print window names after the graph's file.
    bool printed = false;
    WhenModalShows<graphs::TTeePrintFrm>([&](graphs::TTeePrintFrm& print) {
        UserPick(print.cbxPrinters, QStringLiteral("PDF file"));
        UserClick(Find<QPushButton>(&print, "bbtnPrint"));
        printed = true;
        if (print.isVisible()) print.reject();
    });
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>(QStringLiteral("mnuPrint"))->trigger();
    Pump(20);
    EXPECT_TRUE(printed);
    EXPECT_TRUE(made(folder + "ocv-" + word + ".pdf")) << "the graph printed into a PDF";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A fresh start, File > "Load Data File..." answered in its dialog with a file of the folder the program
// did not record itself: the file selection window opens and its OK shows the file in a graph; a file of
// garbage bytes there gives its message naming the path as the user chose it.
TEST_P(NamedFoldersApp, LoadDataFileOpensAFileOfTheFolderOrNamesTheOneItCannotRead) {
    const TNamedFolder named = GetParam();
    const std::string folder = Tmp.Root() + named.Folder + "/";
    const std::string word = named.Word;
    std::filesystem::create_directories(folder);
    const std::string good = folder + word + "-ok.kxr";
    const std::string bad = folder + word + "-bad.kxr";
    Tmp.WriteFile(named.Folder + std::string("/") + word + "-ok.kxr",
                  graphs::test::DataFileBytes({4, 6, 11}, 20, 6,
                                              [](int var, int i) { return var == 4 ? i : 0.1 * i; }));
    Tmp.WriteFile(named.Folder + std::string("/") + word + "-bad.kxr", std::string(300, '\x5A'));
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    QAction* load = form.findChild<QAction*>(QStringLiteral("mnuLoadDataFile"));
    ASSERT_NE(load, nullptr);
    auto& manager = graphs::GraphWinManager();
    const auto previous = manager.ShowLegendModal;
    int selectionFiles = -1;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        selectionFiles = legend.Model.Count();
        legend.show();
        Pump(20);
        UserClick(legend.bOK);
        return legend.result();
    };

    bool answered = false;
    AnswerFileDialog(good, &answered);
    load->trigger();
    Pump(50);
    ASSERT_TRUE(answered) << "Load Data File's dialog";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(manager.FindFileWin(good), nullptr)
        << "the file is shown in a graph (the file selection window "
        << (selectionFiles < 0 ? "did not open)" : "opened)");
    // Another file loaded: the graph's style of the one shown is kept beside it.
    const std::string other = folder + word + "-2.kxr";
    Tmp.WriteFile(named.Folder + std::string("/") + word + "-2.kxr",
                  graphs::test::DataFileBytes({4, 6, 11}, 20, 6,
                                              [](int var, int i) { return var == 4 ? i : 0.2 * i; }));
    answered = false;
    AnswerFileDialog(other, &answered);
    load->trigger();
    Pump(50);
    ASSERT_TRUE(answered) << "Load Data File's dialog";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(std::filesystem::exists(graphs::GraphStyleFileName(good))) << "the graph's style kept";
    EXPECT_NE(manager.FindFileWin(other), nullptr);

    answered = false;
    AnswerFileDialog(bad, &answered);
    load->trigger();
    Pump(50);
    manager.ShowLegendModal = previous;
    ASSERT_TRUE(answered) << "Load Data File's dialog";
    const std::vector<std::string> texts = Boxes.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.find(bad) != std::string::npos; }))
        << "a message naming " << bad << "; shown: " << ::testing::PrintToString(texts);
    EXPECT_EQ(manager.FindFileWin(bad), nullptr);
}

std::string ScriptName(const ::testing::TestParamInfo<TNamedFolder>& info) {
    static const char* const names[] = {"Accented", "Cyrillic", "Chinese"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Scripts, NamedFoldersApp, ::testing::ValuesIn(kNamedFolders), ScriptName);

} // namespace
} // namespace lu::app::test
