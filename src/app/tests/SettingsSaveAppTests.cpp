// Saves of the user's settings that fail (a full disk, a file too large for the program to read): each is
// told with its reason through a box, and the file on the disk stays as it was.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "FullDiskFolder.h"
#include "ScriptedInputQueries.h"
#include "analysis/ui/TeeAnalysis.h"
#include "app/ProgramSettings.h"
#include "experiments/ui/MainForm.h"
#include "foundation/OptionsFile.h"
#include "experiments/ui/OptionsForm.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

class SettingsSaveApp : public AppTest {
protected:
    // The program started with its examples file, bin/data/cell.kxr shown in a graph (Ewe against time) and
    // the report of that file beside it.
    graphs::TTeeGraph* StartWithCellAndReport() {
        const char* bin = std::getenv("LU_BIN_DIR");
        EXPECT_NE(bin, nullptr);
        if (!bin) return nullptr;
        fs::copy_file(std::string(bin) + "/Ondrix.ini", Tmp.ProgramFolder() + "Ondrix.ini");
        fs::create_directories(Tmp.ProgramFolder() + "data");
        // The installation's factory graph style.
        graphs::TGraphSetup factory;
        graphs::InitGraphSetup(factory);
        factory.Style.GraphReprName = "Standard";
        factory.Style.GraphReprPredefined = 1;
        EXPECT_TRUE(graphs::WriteGraphStyleFile(Tmp.ProgramFolder() + "GraphType1.kgr_", factory));
        fs::copy_file(std::string(bin) + "/DefaultReport.rep", Tmp.ProgramFolder() + "data/cell.rep");
        Start();
        ShowMainWindow();
        Tmp.WriteFile("bin/data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                      }));
        ShowFileWithAxes(Tmp.ProgramFolder() + "data/", "cell.kxr", 4, 6);
        return graphs::GraphWinManager().GetActiveGraph();
    }
    // "Add" in the CV Sim examples window, opened from the CV Sim page of the analysis window.
    void AddCvExample() {
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
        auto* page = dynamic_cast<simulation::TCVSimPage*>(analysis::AnalysisWindow()->Page(25));
        ASSERT_NE(page, nullptr);
        WhenModalShows<simulation::TCVsimExWin>([](simulation::TCVsimExWin& win) {
            UserClick(win.bAdd);
            UserClick(win.bClose);
        });
        UserClick(page->Mech.bExample);
    }
    // A value of the report changed and OK clicked; the report window is closed afterwards.
    void ChangeReport(graphs::TTeeGraph& g) {
        RunModal<graphs::TReportWin>(g.PopupMnu2D()->findChild<QAction*>("mnuReport"),
                                     [](graphs::TReportWin& w) {
                                         ASSERT_FALSE(w.Edits.empty());
                                         UserType(w.Edits.front(), QStringLiteral("changed"));
                                         UserClick(Find<QPushButton>(&w, "bOK"));
                                     });
    }
    // A graph style added in Graph Properties (named as the user types), then OK.
    void AddGraphStyle(graphs::TTeeGraph& g) {
        lu::test::TScriptedInputQueries queries;
        queries.Type("Mine");
        RunModal<graphs::TGraphPropertiesWin>(g.PopupMnu2D()->findChild<QAction*>("mnuGraphProperties"),
                                              [](graphs::TGraphPropertiesWin& w) {
                                                  UserTick(Find<QRadioButton>(&w, "rbtnGraphStyles"));
                                                  UserClick(Find<QToolButton>(&w, "btnAddGraphType"));
                                                  UserClick(Find<QPushButton>(&w, "bOK"));
                                              });
    }
    // An option changed in the Options window (reconnect at start-up ticked), then the program closed.
    void ChangeAnOptionAndClose() {
        QAction* options = nullptr;
        for (QAction* a : Program->MainForm().findChildren<QAction*>())
            if (a->text() == QStringLiteral("Options...")) options = a;
        RunModal<experiments::TfOptionsFrm>(options, [](experiments::TfOptionsFrm& w) {
            UserTick(Find<QCheckBox>(&w, "ckbAutoReconnect"));
            UserClick(Find<QPushButton>(&w, "btnOK"));
        });
        Program->MainForm().close();
    }
};

// Every save of the user's settings a user reaches, on a disk with no room left: each tells why in a box
// naming the file and the system's reason, and leaves the file as it was.
TEST_F(SettingsSaveApp, EverySettingsSaveOnAFullDiskIsToldAndLeavesTheFileAsItWas) {
    graphs::TTeeGraph* g = StartWithCellAndReport();
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    // The options file as the program writes it, before the disk fills up.
    ASSERT_TRUE(foundation::SaveINIoptions(nullptr, Program->Settings().Sections()).Refusal.empty());
    lu::test::TFullDiskFolder disk(Tmp.ProgramFolder());
    if (!disk.Made()) GTEST_SKIP() << disk.Why();
    struct TSave {
        const char* What;
        const char* File; // below the program folder
        const char* Told; // the name the box gives, below the program folder
        std::function<void()> Act;
    };
    const TSave saves[] = {
        {"a CV example added", "Ondrix.ini", "Ondrix.ini", [&] { AddCvExample(); }},
        {"the analysis window's settings as it closes", "OndrixLuvenor.ini", "OndrixLuvenor.ini",
         [&] { analysis::AnalysisWindow()->close(); }},
        {"a report changed", "data/cell.rep", "data/cell.rep", [&] { ChangeReport(*g); }},
        {"a graph style added", "GraphType2.kgr", "", [&] { AddGraphStyle(*g); }},
        {"the options at the close", "OndrixLuvenor.ini", "OndrixLuvenor.ini",
         [&] { ChangeAnOptionAndClose(); }},
    };
    for (const TSave& save : saves) {
        SCOPED_TRACE(save.What);
        const std::string path = Tmp.ProgramFolder() + save.File;
        const bool existed = fs::exists(path);
        const std::string before = Tmp.ReadFile(std::string("bin/") + save.File);
        Boxes.Clear();
        save.Act();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
        const std::string told = Boxes.Texts().front();
        EXPECT_NE(told.find(" in " + Tmp.ProgramFolder() + save.Told + ": "), std::string::npos) << told;
        EXPECT_NE(told.find(disk.SystemReason()), std::string::npos) << told;
        EXPECT_NE(told.find("The file is left as it was."), std::string::npos) << told;
        ExpectReadableMessage(told);
        EXPECT_EQ(fs::exists(path), existed);
        EXPECT_TRUE(Tmp.ReadFile(std::string("bin/") + save.File) == before);
    }
    Boxes.Clear();
}

// A settings file larger than any the program writes (9 MiB, damaged or crafted) is never overwritten:
// the report is not opened as an empty one, and every Add of a CV example says why it is not saved.
TEST_F(SettingsSaveApp, AFileTooLargeToReadIsToldEachTimeAndNeverOverwritten) {
    graphs::TTeeGraph* g = StartWithCellAndReport();
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    constexpr uintmax_t kNineMiB = 9u << 20;
    for (const char* file : {"Ondrix.ini", "data/cell.rep"})
        fs::resize_file(Tmp.ProgramFolder() + file, kNineMiB);
    const std::string tooLarge = "9437184 bytes, larger than any ";

    QAction* report = g->PopupMnu2D()->findChild<QAction*>("mnuReport");
    ASSERT_NE(report, nullptr);
    QTimer* shown = WhenModalShows<graphs::TReportWin>(
        [](graphs::TReportWin& w) {
            ADD_FAILURE() << "an empty report opened";
            w.reject();
        },
        2000);
    report->trigger();
    shown->stop();
    shown->deleteLater();
    ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_NE(Boxes.Texts().front().find(tooLarge + "report file"), std::string::npos)
        << Boxes.Texts().front();
    Boxes.Clear();

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        AddCvExample();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Boxes.Texts().size(), 1u) << ::testing::PrintToString(Boxes.Texts());
        EXPECT_NE(Boxes.Texts().front().find(tooLarge + "examples file"), std::string::npos)
            << Boxes.Texts().front();
        Boxes.Clear();
    }
    for (const char* file : {"Ondrix.ini", "data/cell.rep"})
        EXPECT_EQ(fs::file_size(Tmp.ProgramFolder() + file), kNineMiB) << file;
}

} // namespace
} // namespace lu::app::test
