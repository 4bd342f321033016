// Saves of the user's settings that fail (a full disk, a file too large for the program to read): each is
// told with its reason through a box, and the file on the disk stays as it was.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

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
#include "graphs/windows/ui/UsersRepresentationWin.h"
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
    // The CV Sim examples window opened from the CV Sim page, `act` run in it, then Close.
    void InCvExamples(const std::function<void(simulation::TCVsimExWin&)>& act) {
        ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
        auto* page = dynamic_cast<simulation::TCVSimPage*>(analysis::AnalysisWindow()->Page(25));
        ASSERT_NE(page, nullptr);
        WhenModalShows<simulation::TCVsimExWin>([act](simulation::TCVsimExWin& win) {
            act(win);
            UserClick(win.bClose);
        });
        UserClick(page->Mech.bExample);
    }
    // The last example's title typed over, and the field left.
    void RenameCvExample(const std::string& title) {
        InCvExamples([&](simulation::TCVsimExWin& win) {
            auto* list = Find<QListWidget>(&win, "lbTitle");
            UserClickItem(list, list->model()->index(list->count() - 1, 0));
            auto* field = Find<QLineEdit>(&win, "tExTitle");
            UserType(field, QString::fromStdString(title));
            UserLeave(field);
        });
    }
    // The last example removed (Yes to the question).
    void RemoveCvExample() {
        InCvExamples([&](simulation::TCVsimExWin& win) {
            auto* list = Find<QListWidget>(&win, "lbTitle");
            UserClickItem(list, list->model()->index(list->count() - 1, 0));
            Boxes.Answer({platform::IDYES});
            UserClick(win.bRemove);
        });
    }
    // The last graph style removed in Graph Properties (Yes to the question), then OK.
    void RemoveGraphStyle(graphs::TTeeGraph& g) {
        RunModal<graphs::TGraphPropertiesWin>(g.PopupMnu2D()->findChild<QAction*>("mnuGraphProperties"),
                                              [&](graphs::TGraphPropertiesWin& w) {
                                                  UserTick(Find<QRadioButton>(&w, "rbtnGraphStyles"));
                                                  auto* styles = Find<QComboBox>(&w, "cmboGraphType");
                                                  if (styles) UserPickRow(styles, styles->count() - 1);
                                                  Boxes.Answer({platform::IDYES});
                                                  UserClick(Find<QToolButton>(&w, "btnDeletedGraphType"));
                                                  UserClick(Find<QPushButton>(&w, "bOK"));
                                              });
    }
    // Config > "Representations...": Add, then OK.
    void AddRepresentation() {
        QAction* item = nullptr;
        for (QAction* a : Program->MainForm().findChildren<QAction*>())
            if (a->text() == QStringLiteral("Representations...")) item = a;
        RunModal<graphs::TUsersRepresentationWin>(item, [](graphs::TUsersRepresentationWin& w) {
            UserClick(Find<QPushButton>(&w, "bAdd"));
            UserClick(Find<QPushButton>(&w, "bOK"));
        });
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

// What a folder holds, file by file (relative path -> bytes); the program's own traces (its log, the
// locks writers take in turn, temporaries of saves on the way) are no settings of the user.
std::map<std::string, std::string> FolderImage(const std::string& folder) {
    std::map<std::string, std::string> image;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".~") || name.ends_with(".lock") || name.ends_with(".log") ||
            name.ends_with(".LOG"))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        image[fs::relative(entry.path(), folder).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return image;
}

// The files added, changed or removed from one image to the next.
std::vector<std::string> Written(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : after)
        if (auto it = before.find(name); it == before.end() || it->second != bytes) names.insert(name);
    for (const auto& [name, bytes] : before)
        if (!after.contains(name)) names.insert(name);
    return {names.begin(), names.end()};
}

// Every writer of the user's settings a session reaches, found by the program itself. The session's user
// actions are made first on a full disk, where each is to tell what it could not save and leave the folder
// as it was; then the same session on a disk with room shows what each action writes: every file of the
// program folder that then changes is a writer, and the box of its action on the full disk must have
// named it (or its folder, for a set of files) with the system's reason. A file written between actions
// or as the program ends has no action to tell it and is a fault too.
TEST_F(SettingsSaveApp, EveryFileTheSessionWritesIsToldWhenTheDiskIsFull) {
    graphs::TTeeGraph* g = StartWithCellAndReport();
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(foundation::SaveINIoptions(nullptr, Program->Settings().Sections()).Refusal.empty());
    AddCvExample(); // a custom example to rename and remove, whatever the disk
    ASSERT_FALSE(HasFatalFailure());
    struct TAction {
        const char* What;
        std::function<void()> Act;
    };
    const std::vector<TAction> session = {
        {"a CV example added",
         [&] {
             Boxes.Answer({platform::IDYES}); // "already defined ... Create new sample anyway ?"
             AddCvExample();
         }},
        {"a CV example renamed", [&] { RenameCvExample("mine"); }},
        {"a CV example removed", [&] { RemoveCvExample(); }},
        {"the analysis window's settings as it closes", [&] { analysis::AnalysisWindow()->close(); }},
        {"a report changed", [&] { ChangeReport(*graphs::GraphWinManager().GetActiveGraph()); }},
        {"a graph style added", [&] { AddGraphStyle(*graphs::GraphWinManager().GetActiveGraph()); }},
        {"a graph style removed", [&] { RemoveGraphStyle(*graphs::GraphWinManager().GetActiveGraph()); }},
        {"a representation added and an option changed, then the program closed",
         [&] {
             AddRepresentation();
             ChangeAnOptionAndClose();
         }},
    };
    const std::string folder = Tmp.ProgramFolder();
    std::vector<std::string> faults;
    // The session on a full disk: what each action told; nothing changes.
    std::vector<std::string> told(session.size());
    {
        lu::test::TFullDiskFolder disk(folder);
        if (!disk.Made()) GTEST_SKIP() << disk.Why();
        for (size_t i = 0; i < session.size(); ++i) {
            SCOPED_TRACE(session[i].What);
            const auto before = FolderImage(folder);
            Boxes.Clear();
            session[i].Act();
            ASSERT_FALSE(HasFatalFailure());
            for (const std::string& t : Boxes.Texts()) {
                ExpectReadableMessage(t);
                if (t.find(disk.SystemReason()) != std::string::npos &&
                    t.find("The file is left as it was.") != std::string::npos)
                    told[i] += t + "\n";
            }
            for (const std::string& name : Written(before, FolderImage(folder)))
                faults.push_back(name + " changed on the full disk by \"" + session[i].What + "\"");
        }
        Boxes.Clear();
    }
    StartAfresh(); // the first program ends; the second finds the folder as the first found it
    ShowMainWindow();
    ShowFileWithAxes(folder + "data/", "cell.kxr", 4, 6);
    // The same session on a disk with room: the files each action writes.
    size_t checked = 0;
    auto image = FolderImage(folder);
    for (size_t i = 0; i < session.size(); ++i) {
        SCOPED_TRACE(session[i].What);
        const auto before = FolderImage(folder);
        for (const std::string& name : Written(image, before))
            faults.push_back(name + " was written between actions, before \"" + session[i].What + "\"");
        session[i].Act();
        ASSERT_FALSE(HasFatalFailure());
        for (const std::string& t : Boxes.Texts())
            EXPECT_EQ(t.find("Cannot"), std::string::npos) << t;
        Boxes.Clear();
        image = FolderImage(folder);
        const std::vector<std::string> written = Written(before, image);
        if (written.empty()) faults.push_back(std::string("\"") + session[i].What + "\" wrote nothing");
        for (const std::string& name : written) {
            ++checked;
            const std::string path = folder + name;
            const std::string parent = fs::path(path).parent_path().string() + "/";
            if (told[i].find(" in " + path + ": ") == std::string::npos &&
                told[i].find(" in " + parent + ": ") == std::string::npos)
                faults.push_back(name + ", written by \"" + session[i].What +
                                 "\", could not be written on a full disk and no box told it (told: \"" +
                                 told[i] + "\")");
        }
    }
    StartAfresh(); // what the program writes as it ends has no action to tell it
    for (const std::string& name : Written(image, FolderImage(folder)))
        faults.push_back(name + " was written as the program ended");
    EXPECT_GE(checked, session.size());
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in the " << checked
                                << " files the session writes:\n"
                                << ::testing::PrintToString(faults);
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
