// The graph window's analysis menu in the assembled program: its function keys and pictures, the
// button that takes the picture of the item chosen, and the entries that the program's mode and build
// switches keep hidden, each reaching its tool once turned on.
#include "AppFixture.h"
#include "UserActions.h"

#include "NameSwapper.h"
#include "NoCommandWaits.h"

#include <QApplication>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

#include "analysis/AnalysisSession.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/DeleteShotsDialog.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFolders.h"
#include "foundation/ToolOffer.h"
#include "foundation/UserSettings.h"
#include "graphs/model/Services.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/SettingWin.h"

namespace lu::app::test {
namespace {

class AnalysisMenuApp : public AppTest {
protected:
    // The main window's graph window showing y against time of data/<name> (written with `vars`, the
    // custom variables titled by `titles`, point i holding time i and y = i * i), its trace selected.
    graphs::TTeeGraphWin* ShowSquares(const std::string& name, int y,
                                      const std::vector<std::string>& titles) {
        std::filesystem::create_directories(Tmp.Root() + "data");
        std::vector<std::vector<double>> columns(2);
        for (int i = 0; i < kSquarePoints; ++i) {
            columns[0].push_back(i);
            columns[1].push_back(i * i);
        }
        EXPECT_TRUE(analysis::WriteTitledResultFile(Tmp.Root() + "data/" + name, {4, y}, titles, columns));
        ShowFileWithAxes(Tmp.Root() + "data/", name, 4, y);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        graphs::TTeeGraph* g = window ? window->GetActiveGraph() : nullptr;
        if (!g || g->TraceCount() == 0) return nullptr;
        g->Traces()->SelectTrace(g->Traces()->At(0));
        return window;
    }
    QAction* Item(graphs::TTeeGraphWin* window, const char* name) {
        return window->popupMnuAnalysis->findChild<QAction*>(QString::fromLatin1(name));
    }
    // A record of three shots (cycle numbers 1 to 3 over six points) written as <folder>cycles.kxr, and the
    // Delete Shots dialog opened from the window's analysis menu in the kinetics mode; null when it is not
    // shown.
    analysis::TfSvdeleteshot* DeleteShotsBesideCycles(graphs::TTeeGraphWin* window,
                                                      const std::string& folder) {
        std::filesystem::create_directories(folder);
        std::vector<std::vector<double>> columns(3);
        for (int i = 0; i < 6; ++i) {
            columns[0].push_back(i);
            columns[1].push_back(0.1 * i);
            columns[2].push_back(1 + i / 2);
        }
        if (!analysis::WriteTitledResultFile(folder + "cycles.kxr", {4, 6, 24}, {}, columns)) return nullptr;
        Program->ToolOffer().ProgramMode = foundation::kProgramModeKinetics;
        emit window->popupMnuAnalysis->aboutToShow();
        Item(window, "mnuDeleteShots")->trigger();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<analysis::TfSvdeleteshot*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    static constexpr int kSquarePoints = 10;
};

TEST_F(AnalysisMenuApp, FunctionKeysOpenTheirToolsAndTheButtonTakesThePictureOfTheItemChosen) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A technique shows beside the main window's graph, which the keys then reach.
    constexpr int32_t kCvTechID = 103;
    ASSERT_TRUE(AddTechniqueFromTree(kCvTechID));
    main.Browser()->ForceSelection(5);
    graphs::TTeeGraphWin* window = ShowSquares("keys.kxp", 6, {});
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = window->GetActiveGraph();
    ASSERT_TRUE(window->isVisible());
    // Nothing chosen before: the button starts on Linear Fit.
    EXPECT_EQ(window->btnAnalysis->toolTip(), "Linear Fit...");
    EXPECT_EQ(window->btnAnalysis->icon().cacheKey(), Item(window, "mnuLinearFit")->icon().cacheKey());
    QApplication::setActiveWindow(window->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));

    using namespace foundation;
    const struct {
        const char* Item;
        Qt::KeyboardModifiers Modifiers;
        Qt::Key Key;
        int Tool;
    } keys[] = {
        {"mnuMinMax", Qt::ShiftModifier, Qt::Key_F1, kToolMinMax},
        {"mnuLinearFit", Qt::ShiftModifier, Qt::Key_F2, kToolLinearFit},
        {"mnuCircleFit", Qt::ShiftModifier, Qt::Key_F3, kToolCircleFit},
        {"mnuLinearInterpolation", Qt::ShiftModifier, Qt::Key_F5, kToolLinearInterpolation},
        {"mnuSubstractFiles", Qt::ShiftModifier, Qt::Key_F6, kToolSubtractFiles},
        {"mnuIntegral", Qt::ShiftModifier, Qt::Key_F7, kToolIntegral},
        {"mnuFourierAnalysis", Qt::ShiftModifier, Qt::Key_F8, kToolFourier},
        {"mnuFilter", Qt::ShiftModifier, Qt::Key_F9, kToolFilter},
        {"mnuPeakAnalysis", Qt::NoModifier, Qt::Key_F1, kToolPeakAnalysis},
        {"mnuWaveAnalysis", Qt::NoModifier, Qt::Key_F2, kToolWaveAnalysis},
        {"mnuRpFit", Qt::NoModifier, Qt::Key_F3, kToolRpFit},
        {"mnuTafelFit", Qt::NoModifier, Qt::Key_F4, kToolTafelFit},
        {"mnuMottSchottky", Qt::NoModifier, Qt::Key_F5, kToolMottSchottky},
        {"mnuZfit", Qt::NoModifier, Qt::Key_F6, kToolZfit},
        {"mnuZSim", Qt::NoModifier, Qt::Key_F7, kToolZsim},
        {"mnuKK", Qt::NoModifier, Qt::Key_F8, kToolKramersKronig},
        {"mnuENA", Qt::NoModifier, Qt::Key_F9, kToolENA},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Item);
        QAction* item = Item(window, k.Item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), QKeySequence(QKeyCombination(k.Modifiers, k.Key)));
        QApplication::setActiveWindow(window->window()); // the analysis window took it
        graph->setFocus();
        QTest::keyClick(graph, k.Key, k.Modifiers);
        ASSERT_NE(analysis::AnalysisWindow(), nullptr);
        EXPECT_EQ(analysis::AnalysisWindow()->CurrentTool(), k.Tool);
        // The button shows the picture and the caption of the item.
        EXPECT_EQ(window->btnAnalysis->icon().cacheKey(), item->icon().cacheKey());
        EXPECT_EQ(window->btnAnalysis->toolTip(), item->text());
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // Every entry and submenu has a picture of its own.
    std::set<QByteArray> pictures;
    size_t entries = 0;
    for (QAction* a : window->popupMnuAnalysis->findChildren<QAction*>()) {
        if (a->isSeparator() || a->objectName().isEmpty() || a->objectName().startsWith("_q_")) continue;
        SCOPED_TRACE(a->objectName().toStdString());
        ASSERT_FALSE(a->icon().isNull());
        const QImage image = a->icon().pixmap(32, 32).toImage();
        pictures.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        ++entries;
    }
    EXPECT_EQ(entries, 6u + 32u + 1u) << "the submenus, the tools' entries and the results window";
    EXPECT_EQ(pictures.size(), entries) << "no two entries look alike";
    window->grab().save(QString::fromStdString(ShotPath("app-analysis-menu-button.png")));
    analysis::AnalysisWindow()->close();
}

// At start-up the analysis button shows the tool last chosen, as the options file keeps it.
TEST_F(AnalysisMenuApp, TheAnalysisButtonStartsOnTheToolLastChosen) {
    Tmp.WriteFile("bin/OndrixLuvenor.ini", "[Graph]\r\nLastFitSelected=Tafel Fit...\r\n");
    Start();
    ShowMainWindow();
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    QAction* tafel = Item(window, "mnuTafelFit");
    EXPECT_EQ(window->btnAnalysis->toolTip(), "Tafel Fit...");
    EXPECT_EQ(window->btnAnalysis->icon().cacheKey(), tafel->icon().cacheKey());
}

TEST_F(AnalysisMenuApp, EachSwitchAndTheKineticsModeShowTheirHiddenEntriesWhichReachTheirTools) {
    Start();
    ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowSquares("shots.kxp", 6, {});
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    foundation::TToolOffer& offer = Program->ToolOffer();
    const struct {
        const char* Item;
        bool foundation::TToolOffer::*Switch; // nullptr: the kinetics mode
        int Tool;                             // -1: a shot tool
    } entries[] = {
        {"mnuSmooth", &foundation::TToolOffer::Smooth, foundation::kToolSmooth},
        {"mnuQCMsim", &foundation::TToolOffer::QcmSim, foundation::kToolQcmSim},
        {"mnuQCMfit", &foundation::TToolOffer::QcmFit, foundation::kToolQcmFit},
        {"mnuCVfit", &foundation::TToolOffer::CvFit, foundation::kToolCVfit},
        {"mnuAveragePoints", nullptr, foundation::kToolAverageDisplay},
        {"mnuRMSnoise", nullptr, foundation::kToolRMS},
        {"mnuDeleteShots", nullptr, -1},
        {"mnuAverageShots", nullptr, -1},
    };
    auto* kinetics = window->popupMnuAnalysis->findChild<QMenu*>("mnuKinetics");
    ASSERT_NE(kinetics, nullptr);
    // What the program offers: none of them, whether the menu drops down or the button is clicked.
    emit window->popupMnuAnalysis->aboutToShow();
    EXPECT_FALSE(kinetics->menuAction()->isVisible());
    for (const auto& e : entries) {
        ASSERT_NE(Item(window, e.Item), nullptr) << e.Item;
        if (e.Switch) {
            EXPECT_FALSE(Item(window, e.Item)->isVisible()) << e.Item;
        }
    }
    // The button does not repeat a hidden entry: it drops the menu down (closed here at once).
    window->LastAnalysisCaption = "Smooth...";
    QTimer::singleShot(0, window->popupMnuAnalysis, &QMenu::close);
    window->btnAnalysis->click(); // the main window's graph panel stays hidden offscreen
    EXPECT_EQ(analysis::AnalysisWindow(), nullptr);

    for (const auto& e : entries) {
        if (e.Switch)
            offer.*(e.Switch) = true;
        else
            offer.ProgramMode = foundation::kProgramModeKinetics;
    }
    emit window->popupMnuAnalysis->aboutToShow();
    EXPECT_TRUE(kinetics->menuAction()->isVisible());
    const int tracesBefore = window->GetActiveGraph()->TraceCount();
    for (const auto& e : entries) {
        SCOPED_TRACE(e.Item);
        QAction* item = Item(window, e.Item);
        ASSERT_TRUE(item->isVisible());
        item->trigger();
        if (e.Tool >= 0) {
            ASSERT_NE(analysis::AnalysisWindow(), nullptr);
            EXPECT_EQ(analysis::AnalysisWindow()->CurrentTool(), e.Tool);
        }
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    // Delete Shots opened its dialog on the graph's file; Average Shots wrote the average and shows it.
    analysis::TfSvdeleteshot* shots = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<analysis::TfSvdeleteshot*>(w); d && d->isVisible()) shots = d;
    ASSERT_NE(shots, nullptr);
    EXPECT_EQ(shots->InputFile, Tmp.Root() + "data/shots.kxp");
    EXPECT_TRUE(std::filesystem::exists(Tmp.Root() + "data/shots_Average.kxp"));
    EXPECT_EQ(window->GetActiveGraph()->TraceCount(), tracesBefore + 1);
    shots->close();
    analysis::AnalysisWindow()->close();
    QApplication::processEvents();
}

// Average Shots names the averaged file in the comment of the average file, which the LOG viewer shows as the
// name reads, accents included.
TEST_F(AnalysisMenuApp, TheAverageFilesCommentNamesTheAveragedFileAsItReads) {
    Start();
    ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowSquares("donn\xC3\xA9"
                                               "es.kxp",
                                               6, {});
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    Item(window, "mnuAverageShots")->trigger();
    ASSERT_TRUE(std::filesystem::exists(Tmp.Root() + "data/donn\xC3\xA9"
                                                     "es_Average.kxp"));
    QStringList shown;
    RunModal<graphs::TSettingWin>(window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuLOG"),
                                  [&](graphs::TSettingWin& w) {
                                      for (int row = 0; row < w.cbFileName->count(); ++row) {
                                          UserPickRow(w.cbFileName, row);
                                          shown << w.Memo->toPlainText();
                                      }
                                  });
    EXPECT_TRUE(shown.join("\n").contains(QString::fromUtf8("General Comments : Average : donn\xC3\xA9"
                                                            "es.kxp")))
        << shown.join("\n").toStdString();
}

// Average Shots into a folder where another account swaps the average's name, as soon as the average takes
// it, for a symbolic link to a file of the user's, a hard link to it or a FIFO: the average is written whole,
// its comment included, before it takes its name, and is not reopened by that name to be finished; each
// Average Shots shows the average or says why not (naming the file, or the graph refusing the trace it
// read), and none waits.
TEST_F(AnalysisMenuApp, AverageShotsShowsTheAverageOrSaysWhyWhateverTakesItsNameOnceWritten) {
    Start();
    ShowMainWindow();
    const std::string data = Tmp.Root() + "data/", mine = Tmp.Root() + "mine.txt";
    Tmp.WriteFile("mine.txt", "not a data file");
    int round = 0;
    for (const lu::test::ESwapIn kind :
         {lu::test::ESwapIn::SymbolicLink, lu::test::ESwapIn::HardLink, lu::test::ESwapIn::Fifo})
        for (int n = 0; n < 4; ++n) {
            const std::string source = "shots" + std::to_string(++round);
            const std::string average = source + "_Average.kxp";
            const std::string what = average + " swapped for " + lu::test::SwapInText(kind);
            graphs::TTeeGraphWin* window = ShowSquares(source + ".kxp", 6, {});
            ASSERT_NE(window, nullptr) << what;
            const int traces = window->GetActiveGraph()->TraceCount();
            Boxes.Clear();
            {
                lu::test::TNameSwapper swapper(
                    data, mine, [&](const std::string& name) { return name != average; }, true, kind);
                ASSERT_TRUE(swapper.Watching()) << what;
                lu::test::TNoCommandWaits bounded(60);
                Item(window, "mnuAverageShots")->trigger();
            }
            const std::vector<std::string> texts = Boxes.Texts();
            const bool shown = window->GetActiveGraph()->TraceCount() == traces + 1;
            // Told by name, or by the graph's refusal of the trace read from it.
            const bool told = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.find(average) != std::string::npos || t.starts_with("Cannot load the trace ");
            });
            EXPECT_TRUE(shown || told)
                << what << ": neither shown nor told; the boxes: " << ::testing::PrintToString(texts);
        }
}

// The open dialog of Delete Shots, answering with one file and a filter entry; it keeps the request.
class TShotsOpenChooser final : public platform::IFileChooserService {
public:
    TShotsOpenChooser(const std::string& path, int filterIndex)
        : Path(path), FilterIndex(filterIndex), Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TShotsOpenChooser() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest& r) override {
        Request = r;
        return Path;
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest& r) override {
        Request = r;
        return {{Path}, FilterIndex};
    }
    platform::TOpenFileRequest Request;

private:
    std::string Path;
    int FilterIndex;
    platform::IFileChooserService* Previous;
};

// Load starts in the data folder with the filter last chosen and keeps both for the other dialogs; Change
// starts at the output and leaves the data folder at the output's folder.
TEST_F(AnalysisMenuApp, DeleteShotsLoadAndChangeShareTheDataFolderAndFilter) {
    Start();
    ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowSquares("squares.kxp", 6, {});
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    const std::string other = Tmp.Root() + "data/other/";
    analysis::TfSvdeleteshot* shots = DeleteShotsBesideCycles(window, other);
    ASSERT_NE(shots, nullptr);

    const std::string before = Tmp.Root() + "elsewhere/";
    foundation::SetDataFolder(before);
    foundation::UserSettings().LoadFilterIndex = 2;
    {
        TShotsOpenChooser chooser(other + "cycles.kxr", 3);
        UserClick(shots->bLoad);
        EXPECT_EQ(chooser.Request.InitialDir, before);
        EXPECT_EQ(chooser.Request.FilterIndex, 2);
    }
    EXPECT_EQ(shots->InputFile, other + "cycles.kxr");
    EXPECT_EQ(foundation::DataFolder(), other);
    EXPECT_EQ(foundation::UserSettings().LoadFilterIndex, 3);
    ASSERT_TRUE(shots->bChange->isEnabled());

    foundation::SetDataFolder(before);
    graphs::TSaveDataFileRequest asked;
    graphs::GraphModelServices().SaveDataFileChooser.Bind(
        [&](graphs::TSaveDataFileRequest& r) -> std::optional<std::string> {
            asked = r;
            return Tmp.Root() + "data/kept";
        });
    UserClick(shots->bChange);
    graphs::GraphModelServices().SaveDataFileChooser.Unbind();
    EXPECT_EQ(asked.InitialDir, other);
    EXPECT_EQ(asked.FileName, "cycles.kxp");
    EXPECT_EQ(shots->OutputFile, Tmp.Root() + "data/kept.kxp");
    EXPECT_EQ(foundation::DataFolder(), other);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    shots->close();
    QApplication::processEvents();
}

// Delete Shots processing into a folder where another account swaps each name made there, as soon as it
// appears, for a symbolic link to a file of the user's, a hard link to it or a FIFO (the data file read
// is spared): the processed file lands (a regular file of one name holding every point kept) or the user
// is told, naming it; the user's file keeps its bytes, and nothing waits.
TEST_F(AnalysisMenuApp, DeleteShotsProcessedFileLandsOrIsToldWhateverANameIsSwappedFor) {
    Start();
    ShowMainWindow();
    graphs::TTeeGraphWin* window = ShowSquares("squares.kxp", 6, {});
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    const std::string shared = Tmp.Root() + "shared/", mine = Tmp.Root() + "mine.txt";
    Tmp.WriteFile("mine.txt", "the user's own");
    analysis::TfSvdeleteshot* shots = DeleteShotsBesideCycles(window, shared);
    ASSERT_NE(shots, nullptr);
    {
        TShotsOpenChooser chooser(shared + "cycles.kxr", 3);
        UserClick(shots->bLoad);
    }
    const std::string output = shared + "cycles.kxp";
    ASSERT_EQ(shots->OutputFile, output);
    for (const lu::test::ESwapIn kind :
         {lu::test::ESwapIn::SymbolicLink, lu::test::ESwapIn::HardLink, lu::test::ESwapIn::Fifo}) {
        const std::string what = std::string("each new name swapped for ") + lu::test::SwapInText(kind);
        std::filesystem::remove(output);
        Boxes.Clear();
        {
            lu::test::TNameSwapper swapper(
                shared, mine, [](const std::string& name) { return name == "cycles.kxr"; }, false, kind);
            ASSERT_TRUE(swapper.Watching()) << what;
            lu::test::TNoCommandWaits bounded(60);
            UserClick(shots->bExtract);
        }
        const std::vector<std::string> texts = Boxes.Texts();
        const bool told = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(output) != std::string::npos;
        });
        struct stat st {};
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        const bool landed = ::lstat(output.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                            datafiles::OpenFileData(output, header, rec) && header.NbPoints == 6;
        EXPECT_TRUE(landed || told) << what << ": said nothing, and " << output
                                    << " is not the processed file; the boxes: "
                                    << ::testing::PrintToString(texts);
        EXPECT_EQ(platform::ReadWholeFile(mine).value_or(""), "the user's own") << what;
    }
    shots->close();
    QApplication::processEvents();
}

TEST_F(AnalysisMenuApp, SmoothWritesTheTitlesOfTheSourcesCustomVariablesIntoItsResult) {
    Start();
    ShowMainWindow();
    constexpr int kCharge = 134; // the first custom variable
    graphs::TTeeGraphWin* window = ShowSquares("charge.kxp", kCharge, {"Q/mC"});
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    Program->ToolOffer().Smooth = true;
    emit window->popupMnuAnalysis->aboutToShow();
    Item(window, "mnuSmooth")->trigger();
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    UserType(Find<QSpinBox>(frm, "tSmooothWindow_SM"), "3");
    UserClick(frm->btCalculate);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    const std::string result = Tmp.Root() + "data/charge_smooth.kxp";
    datafiles::TTextIDstrDynArray titles;
    ASSERT_TRUE(datafiles::LoadFileCustomUnits(result, titles));
    EXPECT_EQ(titles, datafiles::TTextIDstrDynArray{"Q/mC"});
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileData(result, header, rec));
    ASSERT_EQ(header.NbPoints, kSquarePoints);
    ASSERT_EQ(header.VarIds[1], kCharge);
    // The mean of three squares around i is i^2 + 2/3; the ends keep their values.
    for (int i : {0, 1, 5, kSquarePoints - 1}) {
        double y = 0;
        ASSERT_TRUE(datafiles::GetPointValue(i, 2, header, rec, y)) << i;
        const bool end = i == 0 || i == kSquarePoints - 1;
        EXPECT_NEAR(y, i * i + (end ? 0.0 : 2.0 / 3.0), 1e-4) << i;
    }
    frm->close();
    QApplication::processEvents();
}

} // namespace
} // namespace lu::app::test
