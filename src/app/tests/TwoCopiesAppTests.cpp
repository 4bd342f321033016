// Two copies of the program on one machine, one user: what one of them starts, saves or clears leaves
// what the other holds whole. The second copy's own steps run here through the same routines its start
// and its close run; the locks they respect are the kernel's, taken on separate opens of a file, so they
// part two windows of one process as they part two processes.
#include "AppFixture.h"
#include "ScriptedInputQueries.h"
#include "UserActions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisTools.h"
#include "analysis/ui/TeeAnalysis.h"
#include "app/ProgramSettings.h"
#include "datafiles/VarIds.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/OptionsForm.h"
#include "foundation/LuFolders.h"
#include "foundation/OptionsFile.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"

namespace lu::app::test {
namespace {

class TwoCopiesApp : public AppTest {
protected:
    const std::string Options = "bin/" + std::string(foundation::kOptionsFileName);

    // The options window of the Config menu with "Advanced interface" ticked or not, and OK.
    void SetAdvancedInterface(bool on) {
        QAction* item = nullptr;
        for (QAction* a : Program->MainForm().findChildren<QAction*>())
            if (a->text() == QStringLiteral("Options...")) item = a;
        ASSERT_NE(item, nullptr);
        RunModal<experiments::TfOptionsFrm>(item, [&](experiments::TfOptionsFrm& w) {
            UserTick(Find<QCheckBox>(&w, "ckbBrowser"), on);
            UserClick(Find<QPushButton>(&w, "btnOK"));
        });
    }
    // A representation of the user's own added in "Representations..." of the Config menu, and OK.
    void AddRepresentation(const QString& name) {
        RunModal<graphs::TUsersRepresentationWin>(
            Program->MainForm().findChild<QAction*>("mnuRepresentations"),
            [&](graphs::TUsersRepresentationWin& w) {
                UserClick(w.bAdd);
                UserType(w.tName, name);
                UserClick(w.bOK);
            });
    }
    // The graph style files of the program's folder and of the backup folder, by name, with their bytes.
    using TStyleFiles = std::vector<std::pair<std::string, std::string>>;
    // A style of the user's own added in "Graph Properties" (named in the box that asks), and OK.
    void AddGraphStyle(const char* name) {
        lu::test::TScriptedInputQueries queries;
        queries.Type(name);
        RunGraphPropertiesOf(
            nullptr,
            [](graphs::TGraphPropertiesWin& w) {
                UserTick(Find<QRadioButton>(&w, "rbtnGraphStyles"));
                UserClick(Find<QToolButton>(&w, "btnAddGraphType"));
                UserClick(Find<QPushButton>(&w, "bOK"));
            },
            false);
    }
    // The main window closed, the program ended.
    void EndCopy() {
        Program->MainForm().close();
        Program.reset();
        FinaliseSubsystems();
        Started = false;
    }
    // The factory style "Standard" in the program's folder under that name.
    void WriteFactoryStyle(const std::string& name) {
        graphs::TGraphSetup factory;
        graphs::InitGraphSetup(factory);
        factory.Style.GraphReprName = "Standard";
        factory.Style.GraphReprPredefined = 1;
        std::filesystem::create_directories(Tmp.ProgramFolder());
        EXPECT_TRUE(graphs::WriteGraphStyleFile(Tmp.ProgramFolder() + name, factory));
    }
    // Copy 1, on the factory style alone, adds "Mine" and exits; what it saved is returned and taken away
    // again, and copy 2 starts as it did before copy 1 saved.
    TStyleFiles CopyOneAddsMineAndCopyTwoStarts() {
        WriteFactoryStyle("GraphType1.kgr_");
        Start(); // copy 1
        ShowMainWindow();
        AddGraphStyle("Mine");
        EXPECT_EQ(graphs::GraphSetupList().Count(), 2);
        EndCopy();
        TStyleFiles saved;
        for (const char* name :
             {"bin/GraphType1.kgr", "bin/GraphType2.kgr", "config/GraphType1.kgr", "config/GraphType2.kgr"})
            saved.emplace_back(name, Tmp.ReadFile(name));
        EXPECT_FALSE(saved[1].second.empty());
        EXPECT_EQ(saved[3].second, saved[1].second);
        for (const auto& [name, bytes] : saved)
            std::filesystem::remove(Tmp.Root() + name);
        Start(); // copy 2
        ShowMainWindow();
        EXPECT_EQ(graphs::GraphSetupList().Count(), 1);
        return saved;
    }
    void PutBack(const TStyleFiles& files) {
        for (const auto& [name, bytes] : files)
            Tmp.WriteFile(name, bytes);
    }
    // The line of that key in the text ("" when absent).
    static std::string LineOf(const std::string& text, const std::string& key) {
        const auto at = text.find("\r\n" + key + "=");
        return at == std::string::npos ? std::string()
                                       : text.substr(at + 2, text.find("\r\n", at + 2) - at - 2);
    }
};

// Copy A shows a text data file (read through its converted copy in the temporary folder); copy B
// starts and clears that folder; A's graph then shows the file against other axes.
TEST_F(TwoCopiesApp, AnotherCopysStartLeavesTheConvertedCopyOfAShownTextFile) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cv.kxt", "Ondrix ASCII FILE\r\nNb header lines : 3\r\ntime/s\tEwe/V\tI/mA\r\n"
                                 "0.00\t0.1\t1.5\r\n0.50\t0.2\t1.25\r\n1.00\t0.3\t1\r\n");
    Start();
    ShowMainWindow();
    ShowFileWithAxes(Tmp.Root() + "data/", "cv.kxt", datafiles::kVarTime_s, datafiles::kVarI_mA);
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    graphs::TTeeGraph* graph = manager.GetActiveGraph();
    ASSERT_TRUE(graph && graph->TraceCount() == 1) << ::testing::PrintToString(Boxes.Texts());
    const std::string converted = graph->Traces()->At(0)->FileRecord().FileName;
    ASSERT_EQ(converted.rfind(foundation::TempFolder(), 0), 0u) << converted;

    foundation::PrepareTempFolder(); // copy B's start
    EXPECT_TRUE(std::filesystem::exists(converted));

    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, datafiles::kVarEwe_V, datafiles::kVarI_mA);
        UserClick(legend.bOK);
        return legend.result();
    };
    graph->PopupMnu2DPopup();
    QAction* selection = graph->PopupMnu2D()->findChild<QAction*>("mnuFilesSelection");
    ASSERT_NE(selection, nullptr);
    selection->trigger();
    manager.ShowLegendModal = nullptr;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(graph->Traces()->At(0)->PointCount(), 3);
    EXPECT_EQ(graph->Traces()->At(0)->GetInfo().XVar, datafiles::kVarEwe_V);
}

// Copy 1 connects the instrument, makes a representation and switches the advanced interface on; copy 2
// starts (on the file as copy 1 found it); copy 1 exits, then copy 2, which only opened a file elsewhere.
// The file keeps what copy 1 saved, with copy 2's data folder on top.
TEST_F(TwoCopiesApp, TheLastCopyToCloseKeepsWhatTheOtherSavedMeanwhile) {
    Start(); // an earlier session leaves the file both copies find
    ShowMainWindow();
    Program->MainForm().close();
    const std::string found = Tmp.ReadFile(Options);

    StartAfresh(); // copy 1
    ShowMainWindow();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    AddRepresentation("Mine");
    SetAdvancedInterface(true);
    Program->MainForm().close();
    const std::string byCopy1 = Tmp.ReadFile(Options);
    const std::vector<std::string> saved = {
        LineOf(byCopy1, "Device"), LineOf(byCopy1, "Browser"), LineOf(byCopy1, "UserRepresentationArrayNb"),
        LineOf(byCopy1, "Representation2"), LineOf(byCopy1, "RepresentationAdv2")};
    ASSERT_EQ(saved[1], "Browser=1");
    ASSERT_EQ(saved[2], "UserRepresentationArrayNb=2");
    ASSERT_NE(saved[0], "Device=unknown");
    ASSERT_EQ(saved[3].rfind("Representation2=Mine,", 0), 0u) << saved[3];

    Tmp.WriteFile(Options, found); // copy 2 started before copy 1 exited
    StartAfresh();
    ShowMainWindow();
    const std::string folder = Tmp.Root() + "elsewhere/";
    std::filesystem::create_directories(folder);
    graphs::test::WriteTimeEweFile(Tmp, "elsewhere/ramp.kxr", 20);
    ShowFileWithAxes(folder, "ramp.kxr", graphs::test::kTimeVar, graphs::test::kEweVar);
    Tmp.WriteFile(Options, byCopy1); // copy 1 exits
    Program->MainForm().close();     // then copy 2

    const std::string last = Tmp.ReadFile(Options);
    for (const std::string& line : saved)
        EXPECT_EQ(LineOf(last, line.substr(0, line.find('='))), line) << last;
    EXPECT_EQ(LineOf(last, "LoadPath"), "LoadPath=" + folder);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Each copy adds a representation of its own (both numbered 2 in what they read); copy 1 exits, then copy 2:
// the file keeps both, copy 2's after copy 1's, and the next start lists both.
TEST_F(TwoCopiesApp, RepresentationsBothCopiesAddedAreKeptWhenTheLastCopyCloses) {
    Start();
    ShowMainWindow();
    Program->MainForm().close();
    const std::string found = Tmp.ReadFile(Options);

    StartAfresh(); // copy 1
    ShowMainWindow();
    AddRepresentation("Mine");
    Program->MainForm().close();
    const std::string byCopy1 = Tmp.ReadFile(Options);
    ASSERT_EQ(LineOf(byCopy1, "UserRepresentationArrayNb"), "UserRepresentationArrayNb=2");

    Tmp.WriteFile(Options, found); // copy 2 started before copy 1 exited
    StartAfresh();
    ShowMainWindow();
    AddRepresentation("Yours");
    Tmp.WriteFile(Options, byCopy1); // copy 1 exits
    Program->MainForm().close();     // then copy 2

    const std::string last = Tmp.ReadFile(Options);
    EXPECT_EQ(LineOf(last, "UserRepresentationArrayNb"), "UserRepresentationArrayNb=3") << last;
    EXPECT_EQ(LineOf(last, "Representation2"), LineOf(byCopy1, "Representation2")) << last;
    EXPECT_EQ(LineOf(last, "RepresentationAdv2"), LineOf(byCopy1, "RepresentationAdv2")) << last;
    EXPECT_EQ(LineOf(last, "Representation3").rfind("Representation3=Yours,", 0), 0u) << last;
    EXPECT_NE(LineOf(last, "RepresentationAdv3"), "") << last;

    StartAfresh(); // a third start
    ShowMainWindow();
    QStringList listed;
    RunModal<graphs::TUsersRepresentationWin>(Program->MainForm().findChild<QAction*>("mnuRepresentations"),
                                              [&](graphs::TUsersRepresentationWin& w) {
                                                  for (int i = 0; i < w.RepresentationList->count(); ++i)
                                                      listed << w.RepresentationList->item(i)->text();
                                                  UserClick(w.bCancel);
                                              });
    EXPECT_TRUE(listed.contains("Mine") && listed.contains("Yours")) << listed.join('|').toStdString();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A copy saves its options during the session (the advanced interface on), switches the interface back to
// its start value, another copy saves the file, and the first closes: the file holds the value it had at
// its close, with the other copy's change beside it.
TEST_F(TwoCopiesApp, AValueChangedBackAfterTheCopysOwnSaveReachesTheFileOverAnotherCopysSave) {
    Start();
    ShowMainWindow();
    SetAdvancedInterface(true);
    ASSERT_EQ(foundation::SaveINIoptions(nullptr, Program->Settings().Sections()).Refusal, "");
    ASSERT_EQ(LineOf(Tmp.ReadFile(Options), "Browser"), "Browser=1");
    SetAdvancedInterface(false);
    std::string byOther = Tmp.ReadFile(Options); // the other copy ticks "scroll graph" and saves
    const auto at = byOther.find("\r\nScrollGraph=0\r\n");
    ASSERT_NE(at, std::string::npos) << byOther;
    byOther.replace(at, 15, "\r\nScrollGraph=1");
    Tmp.WriteFile(Options, byOther);
    Program->MainForm().close();

    const std::string last = Tmp.ReadFile(Options);
    EXPECT_EQ(LineOf(last, "Browser"), "Browser=0");
    EXPECT_EQ(LineOf(last, "ScrollGraph"), "ScrollGraph=1");
}

// Every writer of the options file a user reaches (the analysis window as it closes, on each of its pages;
// the options saved during the session and at the close) leaves the copy knowing what it wrote: none is taken
// for another copy's save. Each step moves the analysis window, so that each write changes the file.
TEST_F(TwoCopiesApp, EveryWriterOfTheOptionsFileLeavesTheCopyKnowingWhatItWrote) {
    Start();
    ShowMainWindow();
    OfferEveryTool();
    ASSERT_TRUE(foundation::OptionsFileAsLastKnown()) << "as read at the start";
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool)) << tool;
        analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
        window->move(200 + 3 * tool, 250);
        window->close();
        QApplication::processEvents();
        EXPECT_TRUE(foundation::OptionsFileAsLastKnown()) << "the analysis window closed on page " << tool
                                                          << " wrote the options file as another copy would";
    }
    SetAdvancedInterface(true);
    ASSERT_EQ(foundation::SaveINIoptions(nullptr, Program->Settings().Sections()).Refusal, "");
    EXPECT_TRUE(foundation::OptionsFileAsLastKnown()) << "the options saved during the session";
    Program->MainForm().close();
    EXPECT_TRUE(foundation::OptionsFileAsLastKnown()) << "the options saved at the close";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// Copy 1 adds a graph style of its own in "Graph Properties" (saved at once beside the factory one); copy 2,
// started before on the factory style alone, exits last and keeps the styles it never changed: copy 1's
// style file stays.
TEST_F(TwoCopiesApp, AGraphStyleAnotherCopyAddedOutlivesTheLastCopysExit) {
    const TStyleFiles byCopy1 = CopyOneAddsMineAndCopyTwoStarts();
    ASSERT_FALSE(HasFatalFailure());
    PutBack(byCopy1); // copy 1 saved
    EndCopy();        // copy 2 exits last

    for (const std::string& folder : {Tmp.ProgramFolder(), Tmp.BackupFolder()}) {
        graphs::TGraphSetup mine;
        EXPECT_TRUE(graphs::ReadGraphStyleFile(folder + "GraphType2.kgr", mine)) << folder;
        EXPECT_EQ(mine.Style.GraphReprName.Str(), "Mine") << folder;
    }
}

// Both copies add a graph style: copy 1 saves "Mine" as type 2; copy 2, started before that, then adds
// "Yours". Both stay, in both folders, and the next start offers both.
TEST_F(TwoCopiesApp, GraphStylesBothCopiesAddedAreBothKept) {
    const TStyleFiles byCopy1 = CopyOneAddsMineAndCopyTwoStarts();
    ASSERT_FALSE(HasFatalFailure());
    PutBack(byCopy1); // copy 1 saved
    AddGraphStyle("Yours");
    EndCopy();

    for (const std::string& folder : {Tmp.ProgramFolder(), Tmp.BackupFolder()}) {
        std::vector<std::string> kept;
        for (int i = 1; i <= 4; ++i) {
            graphs::TGraphSetup style;
            if (graphs::ReadGraphStyleFile(folder + "GraphType" + std::to_string(i) + ".kgr", style))
                kept.push_back(style.Style.GraphReprName.Str());
        }
        EXPECT_EQ(kept, (std::vector<std::string>{"Standard", "Mine", "Yours"})) << folder;
    }
    Start(); // the next start offers both
    EXPECT_EQ(graphs::GraphSetupList().Count(), 3);
    EXPECT_GE(graphs::GraphSetupList().IndexOfName("Mine"), 0);
    EXPECT_GE(graphs::GraphSetupList().IndexOfName("Yours"), 0);
}

// The same with a style file in the folder that cannot be read (cut by a copy killed while it saved): each
// copy takes it as a default style, and both copies' new styles are still kept.
TEST_F(TwoCopiesApp, GraphStylesBothCopiesAddedBesideAFileThatCannotBeReadAreBothKept) {
    WriteFactoryStyle("GraphType1.kgr_");
    WriteFactoryStyle("GraphType1.kgr");
    ASSERT_FALSE(HasFailure());
    Tmp.WriteFile("bin/GraphType2.kgr", "cut");
    Start(); // copy 1
    ShowMainWindow();
    ASSERT_EQ(graphs::GraphSetupList().Count(), 2);
    AddGraphStyle("Mine");
    EndCopy();
    TStyleFiles byCopy1;
    for (const char* name : {"bin/GraphType2.kgr", "bin/GraphType3.kgr"})
        byCopy1.emplace_back(name, Tmp.ReadFile(name));
    ASSERT_FALSE(byCopy1[1].second.empty());

    Tmp.WriteFile("bin/GraphType2.kgr", "cut"); // copy 2 started before copy 1 saved
    std::filesystem::remove(Tmp.ProgramFolder() + "GraphType3.kgr");
    std::filesystem::remove_all(Tmp.BackupFolder());
    Start();
    ShowMainWindow();
    PutBack(byCopy1); // copy 1 saved
    AddGraphStyle("Yours");
    EndCopy();

    std::vector<std::string> kept;
    for (int i = 1; i <= 5; ++i) {
        graphs::TGraphSetup style;
        if (graphs::ReadGraphStyleFile(Tmp.ProgramFolder() + "GraphType" + std::to_string(i) + ".kgr", style))
            kept.push_back(style.Style.GraphReprName.Str());
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"Standard", "style 2", "Mine", "Yours"}));
}

} // namespace
} // namespace lu::app::test
