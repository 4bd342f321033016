// Names are bytes: a file or a folder whose name is not UTF-8 (copied from a disk of another code page, a
// Latin-1 "caf\xE9.kxr", or bytes of no script at all) is opened, checked, listed and labelled by its own
// bytes. Every window shows such a name readably, each byte of no character marked ("caf\xE9.kxr"), and a
// file that cannot be opened is named in a box. The oracle: the file system (the files the user named are
// read and written) and the names as the user's disk holds them.
#include "AppFixture.h"
#include "UserActions.h"

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "analysis/Services.h"
#include "analysis/ui/AnalysisResults.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/SettingsModule.h"
#include "editors/LuMatrixConfig.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/MainFormLogic.h"
#include "experiments/ui/BatchForm.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/ExperimentSelectionFrame.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuFolders.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

// A folder copied from a Latin-1 disk ("Données") and files in it, as their bytes and as a window shows them.
const std::string kLatinFolder = "Donn\xE9"
                                 "es";
constexpr const char* kLatinFolderShown = "Donn\\xE9es";

// A CV of 20 points.
std::string CvBytes() {
    return graphs::test::DataFileBytes({4, 6, 11}, 20, 6,
                                       [](int var, int i) { return var == 4 ? i : 0.1 * i; });
}

// Every file dialog that shows while it lives is noted and cancelled (none is expected).
class TNoFileDialog {
public:
    TNoFileDialog() {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ++Shown;
                d->reject();
            }
        });
        Timer.start();
    }
    int Shown = 0;

private:
    QTimer Timer;
};

class UndecodableNamesApp : public AppTest {
protected:
    // The file selection window answered with OK while the test lives.
    void AcceptFileSelection() {
        graphs::GraphWinManager().ShowLegendModal = [](graphs::TLegendWin& legend) {
            legend.show();
            UserClick(legend.bOK);
            return legend.result();
        };
    }
    void TearDown() override {
        graphs::GraphWinManager().ShowLegendModal = nullptr;
        AppTest::TearDown();
    }
    // A CV recorded on the simulated instrument (a file with every module a run writes): its bytes. The
    // program is started first when it is not.
    std::string RecordedCvBytes() {
        EXPECT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
        if (!Program) Start();
        ShowMainWindow();
        const std::string recorded = RecordCv(103, 1, "cv.kxr");
        EXPECT_FALSE(recorded.empty());
        return recorded.empty() ? std::string() : Tmp.ReadFile("data/cv.kxr");
    }
    // Whether a graph window shows the file with its points.
    static bool ShownWithPoints(const std::string& file) {
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(file);
        graphs::TTeeGraph* graph = window ? window->GetActiveGraph() : nullptr;
        return graph && graph->TraceCount() > 0 && graph->Traces()->At(0)->PointCount() > 0;
    }
};

// Started with a CV whose name holds bytes of no script, in a folder copied from a Latin-1 disk: the CV shows
// in a graph with its points and no file dialog opens (the window took the file for missing and opened an
// empty Open dialog); started with a file of random bytes so named, the box that says it cannot be read
// names it as the windows show it.
TEST_F(UndecodableNamesApp, AFileGivenOnTheCommandLineOpensOrIsNamedInABox) {
    const std::string folder = Tmp.Root() + kLatinFolder + "/";
    const std::string good = folder + "bad_\xFF\xFE\x80.kxr";
    const std::string bad = folder + "caf\xE9-bad.kxr";
    const std::string cv = RecordedCvBytes();
    ASSERT_FALSE(cv.empty());
    Tmp.WriteFile(kLatinFolder + "/bad_\xFF\xFE\x80.kxr", cv);
    Tmp.WriteFile(kLatinFolder + "/caf\xE9-bad.kxr", std::string(300, '\x5A'));
    for (const std::string& file : {good, bad}) {
        SCOPED_TRACE(platform::NameAsShown(file));
        TNoFileDialog dialogs;
        StartAfresh({file});
        AcceptFileSelection();
        ShowMainWindow();
        Pump(50);
        EXPECT_EQ(dialogs.Shown, 0) << "a file dialog opened";
        const std::vector<std::string> texts = Boxes.Texts();
        if (file == good) {
            EXPECT_TRUE(ShownWithPoints(good)) << "the CV is not shown";
            EXPECT_TRUE(texts.empty()) << ::testing::PrintToString(texts);
        } else {
            EXPECT_FALSE(texts.empty()) << "nothing said";
            for (const std::string& t : texts)
                EXPECT_NE(t.find("caf\\xE9-bad.kxr"), std::string::npos) << t;
        }
        Boxes.Clear();
    }
}

// Import Data File on a text whose name and folder are not UTF-8: its name and folder labelled readably, the
// import made beside it, and Display shows the imported file in a graph (the window's check of the file took
// the name for missing and opened an empty Open dialog).
TEST_F(UndecodableNamesApp, ImportShowsTheTextsNameAndItsDisplayOpensTheImportedFile) {
    const std::string folder = Tmp.Root() + kLatinFolder + "/";
    const std::string input = folder + "imp_\xE9.txt";
    Tmp.WriteFile(kLatinFolder + "/imp_\xE9.txt",
                  "time/s\tEwe/V\tI/mA\r\n0\t0.1\t1\r\n1\t0.2\t2\r\n2\t0.3\t3\r\n");
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    foundation::UserSettings().AutoDetectVariables = true;
    foundation::UserSettings().OpenDlgFilterIndx = 22; // text files
    AcceptFileSelection();
    bool imported = false;
    WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& win) {
        {
            TOneFileChooser chooser(input);
            UserClick(Find<QPushButton>(&win, "bLoad"));
        }
        EXPECT_EQ(Find<QLabel>(&win, "lTextFileName")->text().toStdString(), "File : imp_\\xE9.txt");
        EXPECT_EQ(Find<QLabel>(&win, "lTextFileDir")->text().toStdString(),
                  "Directory : " + Tmp.Root() + kLatinFolderShown);
        UserClick(Find<QPushButton>(&win, "bImport"));
        auto* outputs = Find<QListWidget>(&win, "lbImport");
        EXPECT_TRUE(outputs->count() > 0 &&
                    outputs->item(0)->text().contains(QStringLiteral("imp_\\xE9.kxr")))
            << (outputs->count() > 0 ? outputs->item(0)->text().toStdString() : std::string("no output"));
        imported = true;
        TNoFileDialog dialogs;
        UserClick(Find<QPushButton>(&win, "bDisplay"));
        EXPECT_EQ(dialogs.Shown, 0) << "Display opened a file dialog";
        if (win.isVisible()) win.reject();
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    Pump(20);
    ASSERT_TRUE(imported);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(ShownWithPoints(folder + "imp_\xE9.kxr")) << "the imported file is not shown";
}

// Load Data File's dialog, which cannot list a name that is not UTF-8 nor open a folder whose path is not:
// beneath its own view it offers those files, each shown readably; the one the user double-clicks shows in a
// graph. In a folder of its own it offers the names it cannot show; in the Latin-1 folder (where the last
// data file was), every file.
TEST_F(UndecodableNamesApp, TheOpenDialogOffersTheFilesItCannotShowAndOpensThePickedOne) {
    struct TCase {
        std::string Folder; // below the test's root
        std::vector<std::string> Files;
        std::vector<std::string> Offered; // as shown, in order
        std::string Picked;               // its bytes
    };
    const TCase cases[] = {
        {"plain",
         {"caf\xE9.kxr", "ok.kxr", "bad_\xFF\xFE\x80.KXR", "notes-\xE9.txt"},
         {"bad_\\xFF\\xFE\\x80.KXR", "caf\\xE9.kxr"},
         "caf\xE9.kxr"},
        {kLatinFolder, {"ok.kxr", "s\xE9rie.kxr"}, {"ok.kxr", "s\\xE9rie.kxr"}, "ok.kxr"},
    };
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    AcceptFileSelection();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Folder);
        for (const std::string& f : c.Files)
            Tmp.WriteFile(c.Folder + "/" + f, CvBytes());
        foundation::SetDataFolder(Tmp.Root() + c.Folder + "/");
        std::vector<std::string> offered;
        bool shown = false;
        WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
            shown = true;
            auto* list = Find<QListWidget>(&dialog, "lstHiddenNames");
            if (!list || !list->isVisible()) return dialog.reject();
            for (int i = 0; i < list->count(); ++i)
                offered.push_back(list->item(i)->text().toStdString());
            UserClickText(list, platform::FromFileName(c.Picked), 0, true);
            if (dialog.isVisible()) dialog.reject();
        });
        form.findChild<QAction*>(QStringLiteral("mnuLoadDataFile"))->trigger();
        Pump(50);
        ASSERT_TRUE(shown);
        EXPECT_EQ(offered, c.Offered);
        EXPECT_TRUE(ShownWithPoints(Tmp.Root() + c.Folder + "/" + c.Picked))
            << ::testing::PrintToString(Boxes.Texts());
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    }
}

// The data folder kept in the options file is a folder copied from a Latin-1 disk: after the start the run
// window shows it readably and the run records into it (it was refused with "cannot create the file
// .../Donn\xEF\xBF\xBDes/..." for a folder that exists and can be written); a subfolder typed as the window
// shows names takes the next run, and the run after it asks about replacing the file by the name as shown.
TEST_F(UndecodableNamesApp, TheRunWindowRecordsIntoTheDataFolderKeptInTheOptionsFile) {
    const std::string folder = Tmp.Root() + kLatinFolder + "/";
    fs::create_directories(folder + "sous");
    Tmp.WriteFile("bin/" + std::string(foundation::kOptionsFileName),
                  "[File]\r\nLoadPath=" + folder + "\r\n");
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TExperiment* added = StartTwoExperimentsTheSecondAnOcv();
    ASSERT_NE(added, nullptr);
    experiments::TExperiment& second = *added;
    ASSERT_EQ(foundation::DataFolder(), folder);
    experiments::TfMainForm& form = Program->MainForm();
    experiments::TBrowser& browser = *form.Browser();
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    // The folder as the window shows it, then a subfolder typed so (which Qt's folder chooser cannot enter).
    const std::string shown = Tmp.Root() + kLatinFolderShown + "/";
    const struct {
        std::string Typed; // empty: the folder shown is left as it is
        std::string Shown, Folder;
        bool Replaces; // the file is there from the run before
    } runs[] = {{"", shown, folder, false},
                {shown + "sous", shown, folder + "sous/", false},
                {"", shown + "sous/", folder + "sous/", true}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.Typed);
        bool answered = false;
        if (r.Replaces) Boxes.Answer({platform::IDYES});
        WhenModalShows<experiments::TfExperimentSelectionFrm>(
            [&](experiments::TfExperimentSelectionFrm& dialog) {
                auto* dir = Find<QLineEdit>(&dialog, "edDir");
                EXPECT_EQ(dir->text().toStdString(), r.Shown);
                if (!r.Typed.empty()) UserType(dir, QString::fromStdString(r.Typed));
                auto* rows = Find<QTreeWidget>(&dialog, "ListView1");
                UserCheckItem(rows, rows->model()->index(1, 0));
                answered = true;
                UserClick(Find<QPushButton>(&dialog, "btnOK"));
                if (dialog.isVisible()) UserClick(Find<QPushButton>(&dialog, "btnCancel"));
            });
        ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
        UserClick(run);
        Pump(20);
        ASSERT_TRUE(answered);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return !second.IsRunning(); }, 60000));
        const std::vector<std::string> files = second.GetFilesName();
        ASSERT_EQ(files.size(), 1u);
        if (r.Replaces) {
            // The question names the file as the windows show it ("Donn\xE9es"), never as other letters.
            ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
            EXPECT_EQ(Boxes.Texts()[0],
                      "Replace existing file(s) :\r\n  " + platform::NameAsShown(files[0]) + "  ");
        } else {
            EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        }
        Boxes.Clear();
        EXPECT_EQ(files[0].rfind(r.Folder, 0), 0u) << platform::NameAsShown(files[0]);
        EXPECT_TRUE(fs::exists(files[0])) << platform::NameAsShown(files[0]);
    }
    for (int i = 0; i < 2; ++i)
        browser.Experiments().GetItem(i)->CloseConnection();
}

// Edit Surface and Mass on a file in a folder whose name is not UTF-8, and on one whose path is longer than a
// message quotes whole: its File box shows the path readably, and the surface typed is written into that
// file.
TEST_F(UndecodableNamesApp, EditSurfaceAndMassShowsTheFileAndWritesIntoIt) {
    const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e');
    const std::string folders[] = {kLatinFolder, deep + "/Donn\xC3\xA9"
                                                        "es"};
    const std::string cv = RecordedCvBytes();
    ASSERT_FALSE(cv.empty());
    for (const std::string& below : folders) {
        SCOPED_TRACE(below);
        const std::string folder = Tmp.Root() + below + "/";
        const std::string name = "cv-\xE9.kxr";
        Tmp.WriteFile(below + "/" + name, cv);
        AcceptFileSelection();
        {
            TNoFileDialog dialogs;
            graphs::GraphWinManager().ShowDataFile(folder, name);
            Pump(20);
            EXPECT_EQ(dialogs.Shown, 0) << "a file dialog opened";
        }
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(folder + name);
        ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
        graphs::TTeeGraph* graph = window->GetActiveGraph();
        ASSERT_TRUE(graph && graph->Traces()->SelectedTrace());
        const std::string path = folder + name;
        const std::string shown = path.size() <= 50 ? platform::NameAsShown(path) : "cv-\\xE9.kxr";
        RunModal<graphs::TfWarnSufMassWin>(
            graph->PopupMnu2D()->findChild<QAction*>("mnuEditSurfaceMass"), [&](graphs::TfWarnSufMassWin& w) {
                EXPECT_EQ(Find<QPlainTextEdit>(&w, "mmoFileName")->toPlainText().toStdString(), shown);
                UserTypeNumber(Find<foundation::TNumEdit>(&w, "neSurfaceArea"), "2.5");
                UserClick(Find<QPushButton>(&w, "btnOK"));
            });
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        datafiles::TCellCharacteristics cell;
        int16_t code = 0;
        ASSERT_TRUE(datafiles::LoadCellCharOfFile(path, cell, code));
        EXPECT_FLOAT_EQ(cell.F32(datafiles::TCellCharacteristics::oSurface), 2.5f);
    }
}

// A FIFO at the results file of a file in a folder copied from a Latin-1 disk: the Analysis Results window
// says it cannot read it, naming it as the windows show names.
TEST_F(UndecodableNamesApp, TheAnalysisResultsWindowNamesTheResultsFileItCannotRead) {
    const std::string folder = Tmp.Root() + kLatinFolder + "/";
    Tmp.WriteFile(kLatinFolder + "/caf\xE9.kxr",
                  graphs::test::DataFileBytes({4, 6, 8}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    ASSERT_EQ(::mkfifo((folder + "caf\xE9.fit").c_str(), 0600), 0);
    Start();
    ShowMainWindow();
    AcceptFileSelection();
    graphs::GraphWinManager().ShowDataFile(folder, "caf\xE9.kxr");
    Pump(20);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(folder + "caf\xE9.kxr");
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
    analysis::AnalysisServices().ResultsShowModal.Bind([](analysis::TAnalysisResultsWin& w) -> int {
        w.show();
        UserClick(w.bExit);
        return 0;
    });
    window->findChild<QAction*>("mnuShowAnalysisResults")->trigger();
    Pump(20);
    analysis::AnalysisServices().ResultsShowModal.Unbind();
    const std::vector<std::string> texts = Boxes.Texts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find(Tmp.Root() + kLatinFolderShown + "/caf\\xE9.fit : "), std::string::npos)
        << texts[0];
}

// The batch window, in a data folder copied from a Latin-1 disk: its file button's dialog offers a recorded
// file whose name is not UTF-8, the list shows it readably, and the batch (no output folder chosen) asks
// about replacing the file of its name there by the name as shown, then writes its file beside it.
TEST_F(UndecodableNamesApp, TheBatchWindowRunsAFileWhoseNameIsNotUtf8) {
    Start({"debug"}); // the batch window is a debug-mode tool
    const std::string cv = RecordedCvBytes();
    ASSERT_FALSE(cv.empty());
    const std::string folder = Tmp.Root() + kLatinFolder + "/";
    Tmp.WriteFile(kLatinFolder + "/caf\xE9.kxr", cv);
    foundation::SetDataFolder(folder);
    experiments::TfMainForm& form = Program->MainForm();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    std::string prefix;
    ASSERT_TRUE(RunBatchWindow([&](experiments::TfBatchFilesSelectionFrm& batch) {
        WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
            UserClickText(Find<QListWidget>(&dialog, "lstHiddenNames"), QStringLiteral("caf\\xE9.kxr"), 0,
                          true);
            if (dialog.isVisible()) dialog.reject();
        });
        UserClick(Find<QPushButton>(&batch, "btnSelectBatchFiles"));
        auto* list = Find<QListWidget>(&batch, "lstboxBatchFiles");
        EXPECT_EQ(list->count() == 1 ? list->item(0)->text().toStdString() : std::string("not one file"),
                  Tmp.Root() + kLatinFolderShown + "/caf\\xE9.kxr");
        prefix = Find<QLineEdit>(&batch, "edtPrefix")->text().toStdString();
        // A file of the batch's name is there from before: the batch asks about it by its name as shown.
        std::ofstream(experiments::BatchDataFileName(folder, prefix, 1, "caf\xE9.kxr"), std::ios::binary)
            << "old";
        Boxes.Answer({platform::IDYES});
    }));
    const std::string written = experiments::BatchDataFileName(folder, prefix, 1, "caf\xE9.kxr");
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"The data file " + platform::NameAsShown(written) +
                                                      " already exists.\r\nDelete it ?"});
    EXPECT_TRUE(fs::exists(written)) << platform::NameAsShown(written);
    EXPECT_GT(fs::file_size(written), 3u) << "the file from before was not replaced";
    form.Browser()->GetCurExperiment()->CloseConnection();
}

// The multiplexer's list of matrix configurations shows a file copied from a Latin-1 disk readably, and the
// entry picked loads that file.
TEST_F(UndecodableNamesApp, TheMultiplexerListsAndLoadsAMatrixFileWhoseNameIsNotUtf8) {
    PlugMultiplexerBoard();
    ASSERT_FALSE(HasFatalFailure());
    const std::string folder = Tmp.ProgramFolder() + "Matrix/";
    fs::rename(WritePlateMatrix(Tmp), folder + "plaque-\xE9.mtrx");
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::MUX, catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    SelectThePlatesElectrodes(ShowTechniqueForm(0), 2, "plaque-\\xE9");
    ASSERT_FALSE(HasFatalFailure());
    const editors::TMatrixConfig& config = e.MatrixConfigOf(*e.Technique(0));
    EXPECT_EQ(config.GetFileName(), folder + "plaque-\xE9.mtrx");
    EXPECT_EQ(config.GetMatrix().NbCells(), 3);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
