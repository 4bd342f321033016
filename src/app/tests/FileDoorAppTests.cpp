// What another account that may write a shared results folder (mode 0777, no sticky bit) puts at the name
// of a file the program keeps beside a data file (its fit results ".fit", its report ".rep"): a symbolic
// link to a private file of the user's, a hard link to it, a FIFO. Every command a user reaches that reads
// or writes that file either does its work or tells why not, naming the file; none waits on the FIFO, none
// reads through the link, none writes through either, and the user's private file keeps its bytes and its
// mode. Where the test runs as root, the link and the FIFO are planted by another account, as on a lab's
// shared computer; the hard link is made by the user's own account (which needs no system setting).
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "NameSwapper.h"
#include "NoCommandWaits.h"
#include "OtherProcess.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataModule.h"
#include "datafiles/LoopIndexes.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuLOG.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "analysis/AnalysisSession.h"
#include "analysis/Services.h"
#include "analysis/ui/AnalysisResults.h"
#include "analysis/ui/TeeAnalysis.h"
#include "graphs/model/Services.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/FileChooserService.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "simulation/ui/CVSimExWin.h"
#include "simulation/ui/CVSimPage.h"
#include "textio/ui/ExpTextWin.h"

namespace lu::app::test {
namespace {

using lu::test::TNoCommandWaits;

class FileDoorApp : public AppTest {
protected:
    // A data file "cell.kxr" in a folder every account may write (mode 0777, no sticky bit), a private file
    // of the user's (mode 0600) holding kPrivateText, and the report template a new report starts from.
    static constexpr const char* kPrivateText = "[Thesis]\r\nChapter=unpublished\r\n";
    std::string Shared() const { return Tmp.Root() + "shared/"; }
    std::string Mine() const { return Tmp.Root() + "private/thesis.txt"; }
    void MakeSharedCellAndPrivateFile() {
        Tmp.WriteFile("shared/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [](int var, int i) {
                          return var == 4 ? i : var == 6 ? -0.2 + 0.01 * i : 1e-3 * i;
                      }));
        ASSERT_EQ(::chmod(Shared().c_str(), 0777), 0);
        Tmp.WriteFile("private/thesis.txt", kPrivateText);
        ASSERT_EQ(::chmod(Mine().c_str(), 0600), 0);
        Tmp.WriteFile("bin/DefaultReport.rep", "[Notes]\r\nOperator=\r\n");
    }
    // The private file keeps its mode and its bytes, and no regular file of the shared folder (which every
    // account reads) but the private file itself under another name holds its text.
    void ExpectPrivateFileKept(const std::string& what) {
        struct stat st {};
        ASSERT_EQ(::stat(Mine().c_str(), &st), 0) << what;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << what << ": the private file's mode changed";
        EXPECT_EQ(platform::ReadWholeFile(Mine()).value_or(""), kPrivateText)
            << what << ": the private file changed";
        for (const auto& entry : std::filesystem::directory_iterator(Shared())) {
            struct stat there {};
            if (::lstat(entry.path().c_str(), &there) != 0 || !S_ISREG(there.st_mode) ||
                (there.st_dev == st.st_dev && there.st_ino == st.st_ino))
                continue;
            EXPECT_EQ(platform::ReadWholeFile(entry.path().string()).value_or("").find("unpublished"),
                      std::string::npos)
                << what << ": " << entry.path() << " (mode " << std::oct << (there.st_mode & 0777) << std::dec
                << ") holds the private file's text";
        }
    }
    // A Linear Fit of the window's last trace calculated and its results saved (the ".fit" beside the data).
    static void SaveALinearFit(graphs::TTeeGraphWin& window) {
        graphs::TTeeGraph* g = window.GetGraph(1);
        graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
        g->Traces()->SelectTrace(trace);
        window.findChild<QAction*>("mnuLinearFit")->trigger();
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr);
        ASSERT_TRUE(trace->ModelTrace().SelectRange(10, 40));
        UserClick(frm->btCalculate);
        UserClick(frm->btSave);
        frm->close();
    }
    // The window's Report (the ".rep" beside the data, made when there is none), a field edited, OK.
    void EditAReportField(graphs::TTeeGraphWin& window) {
        Boxes.Answer({platform::IDYES}); // a report is made when none is there
        graphs::GraphWinServices().ReportModal.Bind([&](graphs::TReportWin& w) -> int {
            w.show();
            if (!w.Edits.empty()) {
                w.Edits.front()->selectAll();
                QTest::keyClicks(w.Edits.front(), "B");
            }
            UserClick(Find<QPushButton>(&w, "bOK"));
            return 0;
        });
        window.GetGraph(1)->PopupMnu2D()->findChild<QAction*>("mnuReport")->trigger();
        graphs::GraphWinServices().ReportModal.Unbind();
    }
    void TearDown() override {
        analysis::AnalysisServices().ResultsShowModal.Unbind();
        graphs::GraphWinServices().ReportModal.Unbind();
        AppTest::TearDown();
    }
};

TEST_F(FileDoorApp, WhatAnotherAccountPutsAtACompanionsNameIsToldNeverWaitedOnReadOrWrittenThrough) {
    Start();
    ShowMainWindow();
    const std::string shared = Shared(), mine = Mine();
    MakeSharedCellAndPrivateFile();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(::chmod((Tmp.Root() + "private").c_str(), 0700), 0);

    // Another account where the test can become one: the folders on the way are opened to it.
    constexpr uid_t kOther = 65534;
    bool otherAccount = ::geteuid() == 0 && ::chmod(Tmp.Root().c_str(), 0711) == 0;
    const auto asOther = [&](const std::function<bool()>& body) {
        if (!otherAccount) return body();
        return lu::test::TOtherProcess(
                   [&] { return ::setgid(kOther) == 0 && ::setuid(kOther) == 0 && body(); })
            .Holding();
    };
    if (otherAccount && !asOther([&] { return ::access(shared.c_str(), W_OK | X_OK) == 0; }))
        otherAccount = false;
    if (!otherAccount)
        std::printf("The link and the FIFO are planted by the test's own account: %s\n",
                    ::geteuid() != 0 ? "becoming another account needs root"
                                     : "no other account reaches the folder");

    ShowFileWithAxes(shared, "cell.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_NE(g, nullptr);
    graphs::TChartTrace* trace = g->Traces()->At(g->TraceCount() - 1);
    g->Traces()->SelectTrace(trace);

    struct TCommand {
        const char* What;
        const char* Companion;
        bool Saves; // a file of another name is refused too (a plain read may go through it)
        std::function<void()> Run;
    };
    const TCommand commands[] = {
        {"Save of a Linear Fit's results", "cell.fit", true, [&] { SaveALinearFit(*window); }},
        {"the Analysis Results window", "cell.fit", false,
         [&] {
             analysis::AnalysisServices().ResultsShowModal.Bind([&](analysis::TAnalysisResultsWin& w) -> int {
                 w.show();
                 UserClick(w.bExit);
                 return 0;
             });
             window->findChild<QAction*>("mnuShowAnalysisResults")->trigger();
         }},
        {"Report, a field edited and OK", "cell.rep", true, [&] { EditAReportField(*window); }},
    };
    const struct {
        const char* Told;
        std::function<int(const std::string& name)> Plant;
        bool ByOtherAccount;
    } plants[] = {
        {"a symbolic link to the private file",
         [&](const std::string& n) { return ::symlink(mine.c_str(), n.c_str()); }, true},
        {"a hard link to the private file",
         [&](const std::string& n) { return ::link(mine.c_str(), n.c_str()); }, false},
        {"a FIFO", [&](const std::string& n) { return ::mkfifo(n.c_str(), 0666); }, true},
    };
    for (const auto& plant : plants)
        for (const TCommand& command : commands) {
            const std::string what = std::string(command.What) + ", " + command.Companion + " " + plant.Told;
            const std::string name = shared + command.Companion;
            for (const char* companion : {"cell.fit", "cell.rep"})
                ::unlink((shared + companion).c_str());
            const bool planted = plant.ByOtherAccount ? asOther([&] { return plant.Plant(name) == 0; })
                                                      : plant.Plant(name) == 0;
            ASSERT_TRUE(planted) << what;
            Boxes.Clear();
            {
                TNoCommandWaits bounded(60);
                command.Run();
            }
            ASSERT_FALSE(HasFatalFailure()) << what;
            const std::vector<std::string> texts = Boxes.Texts();
            Boxes.Clear();
            // Told, naming the file: every command where a link or a FIFO stands, every save where a hard
            // link does.
            if (plant.ByOtherAccount || command.Saves) {
                const bool named = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                    return t.find(name) != std::string::npos;
                });
                EXPECT_TRUE(named) << what << ": not told; the boxes: " << ::testing::PrintToString(texts);
            }
            ExpectPrivateFileKept(what);
            analysis::AnalysisServices().ResultsShowModal.Unbind();
            graphs::GraphWinServices().ReportModal.Unbind();
        }
}

// Saves beside a data file in a shared folder (mode 0777, no sticky bit) while another account watches it and
// swaps every name made there, as soon as it appears, for a symbolic link to a private file of the user's, a
// hard link to it or a FIFO: "Save Data File As..." (data and text), a Linear Fit's results, a report
// edited, and the graph window's styles written as it closes. No command waits; each lands (a regular file
// of one name at its target, not the private file) or is told naming the target; the private file keeps
// its bytes and its mode, and no file of the folder but the swapper's own hard links holds its text.
TEST_F(FileDoorApp, EverySaveBesideADataFileLandsOrIsToldWhateverANameIsSwappedFor) {
    Start();
    ShowMainWindow();
    const std::string shared = Shared(), mine = Mine();
    MakeSharedCellAndPrivateFile();
    ASSERT_FALSE(HasFatalFailure());

    // The file a command saves beside the data file the chart shows (a copy saved as is shown from then on).
    const auto beside = [](graphs::TTeeGraphWin& window, const char* extension) {
        graphs::TTeeGraph* g = window.GetGraph(1);
        return std::filesystem::path(g->Traces()->At(g->TraceCount() - 1)->DataFileName())
            .replace_extension(extension)
            .string();
    };
    struct TSaveCommand {
        const char* What;
        std::function<std::string(graphs::TTeeGraphWin& window)> Target;
        std::function<void(graphs::TTeeGraphWin& window)> Run;
    };
    const auto saveAs = [&](const char* target) {
        return [this, target, shared](graphs::TTeeGraphWin& window) {
            graphs::GraphModelServices().SaveDataFileChooser.Bind(
                [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return shared + target; });
            window.GetGraph(1)->PopupMnu2D()->findChild<QAction*>("mnuSaveDataFileAs")->trigger();
            graphs::GraphModelServices().SaveDataFileChooser.Unbind();
        };
    };
    const TSaveCommand commands[] = {
        {"Save Data File As..., a data file", [&](graphs::TTeeGraphWin&) { return shared + "copy.kxr"; },
         saveAs("copy.kxr")},
        {"Save Data File As..., a text data file", [&](graphs::TTeeGraphWin&) { return shared + "copy.kxt"; },
         saveAs("copy.kxt")},
        {"Save of a Linear Fit's results", [&](graphs::TTeeGraphWin& w) { return beside(w, ".fit"); },
         [&](graphs::TTeeGraphWin& window) { SaveALinearFit(window); }},
        {"Report, a field edited and OK", [&](graphs::TTeeGraphWin& w) { return beside(w, ".rep"); },
         [&](graphs::TTeeGraphWin& window) { EditAReportField(window); }},
    };
    constexpr int kRounds = 3;
    for (const lu::test::ESwapIn kind :
         {lu::test::ESwapIn::SymbolicLink, lu::test::ESwapIn::HardLink, lu::test::ESwapIn::Fifo}) {
        const std::string swapped = lu::test::SwapInText(kind);
        ShowFileWithAxes(shared, "cell.kxr", 4, 6);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
        ASSERT_NE(window, nullptr) << swapped;
        // The saves' targets, the data files and their companions, are spared: only a rename makes them.
        // Every other name made there (a temporary, a lock file) is swapped.
        auto swapper = std::make_unique<lu::test::TNameSwapper>(
            shared, mine, [](const std::string& name) { return !name.starts_with("."); }, false, kind);
        ASSERT_TRUE(swapper->Watching());
        int landed = 0, told = 0;
        for (int round = 0; round < kRounds; ++round)
            for (const TSaveCommand& command : commands) {
                const std::string what = std::string(command.What) + " with each new name swapped for " +
                                         swapped + ", round " + std::to_string(round);
                const std::string target = command.Target(*window);
                ::unlink(target.c_str());
                Boxes.Clear();
                {
                    TNoCommandWaits bounded(60);
                    command.Run(*window);
                }
                ASSERT_FALSE(HasFatalFailure()) << what;
                const std::vector<std::string> texts = Boxes.Texts();
                Boxes.Clear();
                // The report's question whether to make one is no telling.
                const bool toldOfIt = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                    return t.find(target) != std::string::npos;
                });
                struct stat st {};
                const bool there = ::lstat(target.c_str(), &st) == 0;
                if (toldOfIt) {
                    ++told;
                } else {
                    ++landed;
                    ASSERT_TRUE(there)
                        << what
                        << ": said nothing, saved nothing; the boxes: " << ::testing::PrintToString(texts);
                    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1)
                        << what << ": said nothing, left what was swapped in at its name";
                }
            }
        // The window's styles, written as it closes (a save nobody asked for, so not told): never through
        // what was swapped in.
        {
            TNoCommandWaits bounded(60);
            window->close();
            lu::test::Pump(50);
        }
        swapper.reset();
        std::printf("%s: %d saves landed, %d told\n", swapped.c_str(), landed, told);
        ExpectPrivateFileKept(swapped);
        // What the swapper left goes before the next kind.
        for (const auto& entry : std::filesystem::directory_iterator(shared))
            if (entry.path().filename() != "cell.kxr") std::filesystem::remove(entry.path());
    }
}

// A run of two techniques writes its settings file beside its data in a folder where another account
// watches every name made there or renamed to and swaps it for a symbolic link to a private file of the
// user's, a hard link to it or a FIFO (the run's own data files and settings file are left alone, so the
// run goes on): no run waits, the settings file holds the run's settings or the run says why not, never the
// private file, which keeps its bytes and its mode.
TEST_F(FileDoorApp, ARunsSettingsFileIsNeverAssembledThroughANameAnotherAccountSwaps) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV, catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    const std::string shared = Tmp.Root() + "shared/";
    std::filesystem::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string privateText = "[Thesis]\r\nChapter=unpublished\r\n";
    const std::string mine = Tmp.Root() + "private/thesis.txt";
    Tmp.WriteFile("private/thesis.txt", privateText);
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    constexpr int kRunsOfAKind = 4;
    int swaps = 0;
    for (int run = 0; run < 3 * kRunsOfAKind; ++run) {
        const lu::test::ESwapIn kind = run < kRunsOfAKind       ? lu::test::ESwapIn::SymbolicLink
                                       : run < 2 * kRunsOfAKind ? lu::test::ESwapIn::HardLink
                                                                : lu::test::ESwapIn::Fifo;
        lu::test::TNameSwapper swapper(
            shared, mine, [](const std::string& name) { return !name.starts_with("."); }, true, kind);
        ASSERT_TRUE(swapper.Watching());
        auto* start = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
        ASSERT_TRUE(lu::test::PumpUntil([&] { return start->isEnabled(); }, 10000)) << run;
        Boxes.Clear();
        Boxes.Answer({platform::IDYES}); // the files of the run before are replaced
        {
            TNoCommandWaits bounded(60);
            lu::test::TOneSaveAnswer save(shared + "seq.kxr");
            UserClick(start);
        }
        ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 120000)) << run;
        const std::vector<std::string> texts = Boxes.Texts();
        const std::string kxs = platform::ReadWholeFile(shared + "seq.kxs").value_or("");
        struct stat st {};
        struct stat there {};
        ASSERT_EQ(::stat(mine.c_str(), &st), 0);
        // The private file itself at the name (the other account's hard link, swapped in at a hidden name
        // and renamed in the run's file's stead, which the run then tells) is no copy of it; a file of the
        // run's that holds its text is.
        const bool itself = ::lstat((shared + "seq.kxs").c_str(), &there) == 0 && there.st_dev == st.st_dev &&
                            there.st_ino == st.st_ino;
        if (!itself) {
            EXPECT_EQ(kxs.find("unpublished"), std::string::npos)
                << run << " (" << lu::test::SwapInText(kind) << "): the settings file holds the private file";
        }
        // Told: a run refused (a file it was to replace taken from its hidden name meanwhile, say) or its
        // settings file not written; the question whether to replace the last run's files is no telling.
        const bool told = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.rfind("Replace existing file(s) :", 0) != 0;
        });
        if (!told) {
            EXPECT_EQ(kxs.rfind("ONDRIX LUVENOR SETTING FILE\r\n", 0), 0u)
                << run << ": " << kxs.substr(0, 80);
            EXPECT_NE(kxs.find("TECHNIQUE1="), std::string::npos) << run << ": " << kxs;
        }
        EXPECT_EQ(st.st_mode & 07777, 0600u) << run;
        EXPECT_EQ(platform::ReadWholeFile(mine).value_or(""), privateText) << run;
        swaps += swapper.Swaps();
    }
    std::printf("%d names swapped during %d runs\n", swaps, 3 * kRunsOfAKind);
}

// File > "Import Data File..." of a text of two loops beside it in the shared folder, every new name there
// swapped for a symbolic link to a private file of the user's, a hard link to it or a FIFO: the output holds
// the text's points and its loops, or the import says why not, naming the file; nothing waits on the FIFO,
// nothing is read through a link or written through either, and the private file keeps its bytes and mode.
TEST_F(FileDoorApp, AnImportsOutputHoldsItsTextsLoopsOrIsToldWhateverANameIsSwappedFor) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    MakeSharedCellAndPrivateFile();
    ASSERT_FALSE(HasFatalFailure());
    foundation::UserSettings().AutoDetectVariables = true;
    struct TChooser final : platform::IFileChooserService {
        std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override { return File; }
        platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
            platform::TOpenFilesAnswer answer;
            answer.Files = {File};
            answer.FilterIndex = 22; // the text files
            return answer;
        }
        std::string File;
    } chooser;
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    Boxes.AllowUnscripted(); // a refusal is a box, whose words are checked below
    int swaps = 0;
    for (const lu::test::ESwapIn kind :
         {lu::test::ESwapIn::SymbolicLink, lu::test::ESwapIn::HardLink, lu::test::ESwapIn::Fifo})
        for (int n = 0; n < 3; ++n) {
            // Every name made swapped (the output's, its temporaries', its loops'), for a text of two loops
            // and of one block; then every one but the output's. A name a rename puts in place is the save's
            // end, which another account may undo afterwards as it may delete the file: it is left alone.
            const bool loops = n != 1, outputSpared = n == 2;
            const std::string stem = "loops" + std::to_string(static_cast<int>(kind)) + std::to_string(n);
            const std::string what = std::string(lu::test::SwapInText(kind)) + ", " + stem;
            chooser.File = Shared() + stem + ".txt";
            Tmp.WriteFile("shared/" + stem + ".txt",
                          loops ? "Loop no: 0\r\nTime\tEwe(V)\r\n1\t0.1\r\n2\t0.2\r\n"
                                  "Loop no: 1\r\nTime\tEwe(V)\r\n3\t0.3\r\n4\t0.4\r\n5\t0.5\r\n"
                                : "Time\tEwe(V)\r\n1\t0.1\r\n2\t0.2\r\n3\t0.3\r\n4\t0.4\r\n5\t0.5\r\n");
            Boxes.Clear();
            {
                lu::test::TNameSwapper swapper(
                    Shared(), Mine(),
                    [&](const std::string& name) {
                        return (name.starts_with("loops") && !name.starts_with(stem)) ||
                               name == stem + ".txt" || (outputSpared && name == stem + ".kxr");
                    },
                    false, kind);
                ASSERT_TRUE(swapper.Watching());
                TNoCommandWaits bounded(60);
                WhenModalShows<QDialog>([&](QDialog& win) {
                    UserClick(Find<QPushButton>(&win, "bLoad"));
                    UserClick(Find<QPushButton>(&win, "bImport"));
                    if (win.isVisible()) win.reject();
                });
                form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
                swaps += swapper.Swaps();
            }
            const std::vector<std::string> texts = Boxes.Texts();
            const bool told = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.find(Shared() + stem) != std::string::npos;
            });
            if (!told) {
                const std::string output = Shared() + stem + ".kxr";
                struct stat st {};
                ASSERT_EQ(::lstat(output.c_str(), &st), 0) << what << ": no output, nothing told";
                EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1)
                    << what << ": the output is no file of its own, nothing told";
                datafiles::TLoopTable table;
                const bool module = datafiles::ReadLoopModule(output, table);
                if (loops) {
                    EXPECT_TRUE(module && table == datafiles::TLoopTable({0, 2, 5}))
                        << what << ": the output's loops are " << ::testing::PrintToString(table)
                        << ", nothing told; the boxes: " << ::testing::PrintToString(texts);
                }
                int handle = -1;
                datafiles::TFileVarRec header;
                int64_t dataSize = 0;
                foundation::TDataFileRec rec;
                EXPECT_TRUE(datafiles::OpenDataFileHeader(output, handle, header, dataSize, rec) &&
                            header.NbPoints == 5)
                    << what << ": the output holds " << header.NbPoints << " points, nothing told";
                datafiles::CloseFileSafe(handle);
            }
            ExpectPrivateFileKept(what);
        }
    platform::PlatformServices().FileChoosers.Bind(before);
    std::printf("%d names swapped during 9 imports\n", swaps);
}

// The files the program keeps for itself (the options file, the application log, the CV simulation
// examples), with a symbolic link to a private file of the user's, a hard link to it or a FIFO put at each
// name: the examples window opened and an example added, then the program closed (the options and the
// log written). Nothing waits, nothing is read through a link or a FIFO, nothing is written through
// anything put there, and each file is either written whole under its name or its save is told, naming it.
class FileDoorOwnFilesApp : public FileDoorApp, public ::testing::WithParamInterface<lu::test::ESwapIn> {};

TEST_P(FileDoorOwnFilesApp, AFileOfTheProgramsOwnIsNeverReadOrWrittenThroughWhatStandsAtItsName) {
    const lu::test::ESwapIn kind = GetParam();
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string privateText = "[CVsim]\r\nCVsimEx_NbCustom=1\r\nCustom1.title=unpublished\r\n";
    const std::string mine = Tmp.Root() + "private/thesis.txt";
    Tmp.WriteFile("private/thesis.txt", privateText);
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 6, 8);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 25));
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    auto* page = dynamic_cast<simulation::TCVSimPage*>(frm->Page(25));
    ASSERT_NE(page, nullptr);

    const std::string names[] = {foundation::OptionsFilePath(), foundation::ApplicationLogPath(),
                                 foundation::SimulationSettingsPath()};
    for (const std::string& name : names) {
        std::filesystem::remove(name);
        const int planted = kind == lu::test::ESwapIn::SymbolicLink ? ::symlink(mine.c_str(), name.c_str())
                            : kind == lu::test::ESwapIn::HardLink   ? ::link(mine.c_str(), name.c_str())
                                                                    : ::mkfifo(name.c_str(), 0666);
        ASSERT_EQ(planted, 0) << name;
    }
    Boxes.Clear();
    // Where examples are read from what stands there, the example is added anyway.
    Boxes.Answer({platform::IDYES});
    {
        TNoCommandWaits bounded(60);
        WhenModalShows<simulation::TCVsimExWin>([&](simulation::TCVsimExWin& win) {
            // A hard link is the user's own file under a second name, which may be read (never written).
            if (kind != lu::test::ESwapIn::HardLink) {
                EXPECT_EQ(win.lbTitle->count(), simulation::kCVBuiltInExamples) << "an example read from it";
            }
            UserClick(win.bAdd);
            if (win.isVisible()) UserClick(win.bClose);
        });
        UserClick(page->Mech.bExample);
        frm->close();
        form.close();
    }
    const std::vector<std::string> texts = Boxes.Texts();
    Boxes.Clear();
    const std::string what = lu::test::SwapInText(kind);
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0) << what;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << what << ": the private file's mode changed";
    EXPECT_EQ(platform::ReadWholeFile(mine).value_or(""), privateText)
        << what << ": the private file changed";
    for (const std::string& name : names) {
        struct stat there {};
        const bool file = ::lstat(name.c_str(), &there) == 0 && S_ISREG(there.st_mode) &&
                          !(there.st_dev == st.st_dev && there.st_ino == st.st_ino);
        const bool told = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(name) != std::string::npos;
        });
        EXPECT_TRUE(file || told) << name << " (" << what << "): not written, not told; the boxes: "
                                  << ::testing::PrintToString(texts);
        if (file) {
            EXPECT_EQ(there.st_nlink, 1u) << name << " (" << what << ")";
            EXPECT_EQ(platform::ReadWholeFile(name).value_or("").find("unpublished"), std::string::npos)
                << name << " (" << what << "): holds the private file's text";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachThingAtTheName, FileDoorOwnFilesApp,
                         ::testing::Values(lu::test::ESwapIn::SymbolicLink, lu::test::ESwapIn::HardLink,
                                           lu::test::ESwapIn::Fifo));

// The data file a graph shows, in a shared folder, taken away by another account and replaced by a symbolic
// link to a private data file of the user's (mode 0600, in a folder of mode 0700): neither the graph nor
// "Save Data File As..." (data and text) reads the private file through that link, so no copy of it lands in
// the folder every account reads; each save is told, naming the data file. A link another account made is
// followed only to a file of that account's.
TEST_F(FileDoorApp, ALinkAnotherAccountPutsAtAShownDataFilesNameIsNotFollowedToTheUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another account to make the link needs root";
    Start();
    ShowMainWindow();
    const std::string shared = Shared(), mine = Tmp.Root() + "private/own.kxr";
    MakeSharedCellAndPrivateFile();
    ASSERT_FALSE(HasFatalFailure());
    const std::string privateBytes = graphs::test::DataFileBytes({4, 6, 11}, 17, 6, [](int var, int i) {
        return var == 4 ? 1000 + i : var == 6 ? 0.777 : 0.5;
    });
    Tmp.WriteFile("private/own.kxr", privateBytes);
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    ASSERT_EQ(::chmod((Tmp.Root() + "private").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(Tmp.Root().c_str(), 0711), 0);
    constexpr uid_t kOther = 65534;
    const auto asOther = [&](const std::function<bool()>& body) {
        return lu::test::TOtherProcess(
                   [&] { return ::setgid(kOther) == 0 && ::setuid(kOther) == 0 && body(); })
            .Holding();
    };
    const std::string cell = shared + "cell.kxr";

    struct TCommand {
        const char* What;
        const char* Target;
        const char* Action;
    };
    const TCommand commands[] = {
        {"Save Data File As..., a data file", "copy.kxr", "mnuSaveDataFileAs"},
        {"Save Data File As..., a text data file", "copy.kxt", "mnuSaveDataFileAs"},
    };
    // The same through a folder: the shown file's folder swapped for a link to the user's private folder,
    // which holds a file of the shown file's name.
    const std::string run = shared + "run", runCell = run + "/cell.kxr";
    std::filesystem::create_directories(run);
    std::filesystem::copy_file(cell, runCell);
    ASSERT_EQ(::chmod(run.c_str(), 0777), 0);
    Tmp.WriteFile("private/cell.kxr", privateBytes);
    ASSERT_EQ(::chmod((Tmp.Root() + "private/cell.kxr").c_str(), 0600), 0);
    for (const bool throughFolder : {false, true})
        for (const TCommand& command : commands) {
            const std::string what =
                                  std::string(command.What) + (throughFolder ? ", its folder swapped" : ""),
                              target = shared + command.Target;
            const std::string shown = throughFolder ? runCell : cell;
            const std::string taken = throughFolder ? run : cell;
            ShowFileWithAxes(throughFolder ? run + "/" : shared, "cell.kxr", 4, 6);
            graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
            ASSERT_NE(window, nullptr) << what;
            ASSERT_TRUE(asOther([&] {
                return ::rename(taken.c_str(), (taken + ".taken").c_str()) == 0 &&
                       ::symlink(throughFolder ? (Tmp.Root() + "private").c_str() : mine.c_str(),
                                 taken.c_str()) == 0;
            })) << what;
            Boxes.Clear();
            graphs::GraphModelServices().SaveDataFileChooser.Bind(
                [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return target; });
            {
                TNoCommandWaits bounded(60);
                window->GetGraph(1)->PopupMnu2D()->findChild<QAction*>(command.Action)->trigger();
            }
            graphs::GraphModelServices().SaveDataFileChooser.Unbind();
            ASSERT_FALSE(HasFatalFailure()) << what;
            const std::vector<std::string> texts = Boxes.Texts();
            Boxes.Clear();
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const std::string& t) { return t.find(shown) != std::string::npos; }))
                << what << ": not told; the boxes: " << ::testing::PrintToString(texts);
            struct stat st {};
            if (::lstat(target.c_str(), &st) == 0) {
                EXPECT_EQ(platform::ReadWholeFile(target).value_or("").find("1016"), std::string::npos)
                    << what << ": " << target << " (mode " << std::oct << (st.st_mode & 0777) << std::dec
                    << ") holds the private data file's points";
            }
            EXPECT_FALSE(platform::ReadWholeFile(target).value_or("") == privateBytes)
                << what << ": " << target << " is a copy of the private data file";
            ASSERT_EQ(::stat(mine.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << what;
            EXPECT_EQ(platform::ReadWholeFile(mine).value_or(""), privateBytes) << what;
            window->close();
            lu::test::Pump(20);
            ::unlink(target.c_str());
            ::unlink(taken.c_str());
            ASSERT_EQ(::rename((taken + ".taken").c_str(), taken.c_str()), 0) << what;
        }
}

// What stands at the name of a data file's graph style (".kgr" beside it) and cannot be read is told once
// as the user opens the file, naming the style file and why; the file is then shown without it. A missing
// style (a file never shown before) is nothing to tell.
TEST_F(FileDoorApp, WhatStandsAtAGraphStylesNameAndCannotBeReadIsToldAsTheDataFileOpens) {
    Start();
    ShowMainWindow();
    MakeSharedCellAndPrivateFile();
    ASSERT_FALSE(HasFatalFailure());
    const std::string style = Shared() + "cell.kgr";
    const struct {
        const char* What;
        std::function<bool()> Plant;
        std::string Why; // empty: nothing is told
    } plants[] = {
        {"a FIFO", [&] { return ::mkfifo(style.c_str(), 0666) == 0; },
         platform::FileErrorText(platform::kNotRegularFile)},
        {"a symbolic link", [&] { return ::symlink(Mine().c_str(), style.c_str()) == 0; },
         platform::FileErrorText(ELOOP)},
        {"nothing", [] { return true; }, ""},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.What);
        ::unlink(style.c_str());
        ASSERT_TRUE(plant.Plant());
        Boxes.Clear();
        int listed = -1;
        {
            TNoCommandWaits bounded(60);
            listed = LoadDataFileFromMenu(Shared() + "cell.kxr");
        }
        EXPECT_EQ(listed, 1) << "the file selection window lists the file";
        std::vector<std::string> told;
        for (const std::string& text : Boxes.Texts())
            if (text.find(style) != std::string::npos && text.find(" is not read") != std::string::npos)
                told.push_back(text);
        if (plant.Why.empty())
            EXPECT_TRUE(told.empty()) << ::testing::PrintToString(told);
        else
            EXPECT_EQ(told,
                      std::vector<std::string>{"The graph style file " + style +
                                               " is not read: " + plant.Why +
                                               ".\r\nThe data file's default axes are ticked instead of "
                                               "those of its graph style."})
                << ::testing::PrintToString(Boxes.Texts());
        ExpectPrivateFileKept(plant.What);
    }
}

// A text export in the user's units reads the data file's graph style for its titles, and a file without a
// LOG module its run's text log (".kxl") for its settings: what stands at either name and cannot be read is
// told, naming it, and the export is written without it.
TEST_F(FileDoorApp, AnExportToldOfTheStyleAndSettingsLogItCannotRead) {
    Start();
    ShowMainWindow();
    MakeSharedCellAndPrivateFile();
    ASSERT_FALSE(HasFatalFailure());
    ShowFileWithAxes(Shared(), "cell.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(Shared() + "cell.kxr");
    ASSERT_NE(window, nullptr);
    const std::string style = Shared() + "cell.kgr", log = Shared() + "cell.kxl";
    bool shown = false;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& win) {
        shown = true;
        // Planted once the window is open: what the graph window saved of its style before is replaced.
        ::unlink(style.c_str());
        EXPECT_EQ(::mkfifo(style.c_str(), 0666), 0);
        EXPECT_EQ(::mkfifo(log.c_str(), 0666), 0);
        UserTick(win.rUsersUnits);
        TNoCommandWaits bounded(60);
        UserClick(win.bExport);
        UserClick(win.bClose);
    });
    Boxes.Clear();
    window->GetActiveGraph()->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
    ASSERT_TRUE(shown);
    const std::string fifo = platform::FileErrorText(platform::kNotRegularFile);
    const std::vector<std::string> expected = {
        "The settings log " + log + " was not read: " + fifo +
            ". The export is written without its settings.",
        "The graph style file " + style + " is not read: " + fifo +
            ".\r\nThe titles are written in the units of the current graph type."};
    EXPECT_EQ(Boxes.Texts(), expected);
    EXPECT_NE(Tmp.ReadFile("shared/cell.kxt").find("time/s\t"), std::string::npos)
        << "the export was written";
    // The text file opened again: its settings log is told the same way.
    Boxes.Clear();
    {
        TNoCommandWaits bounded(60);
        LoadDataFileFromMenu(Shared() + "cell.kxt");
    }
    const std::string prefix =
        "The settings log " + log + " was not read: " + fifo + ". The points are loaded";
    const std::vector<std::string> texts = Boxes.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.starts_with(prefix); }),
              1)
        << ::testing::PrintToString(texts);
    ::unlink(style.c_str());
    ::unlink(log.c_str());
}

} // namespace
} // namespace lu::app::test
