// A file that is both what a command reads or shows and what it writes. Every analysis tool run on a file
// that already bears the name of its own result, or with a link at its result's name to the file it
// reads, leaves that file as it was; every command that saves under a name the user chooses refuses the
// file it shows, whatever name reaches it. The results the tools write, read back against the values of
// the file they read at its loop and cycle boundaries.
#include "AppFixture.h"
#include "UserActions.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "NameSwapper.h"
#include "NoCommandWaits.h"
#include "OtherProcess.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/NoiseAnalysisPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/VarIds.h"
#include "datafiles/tests/RawFileMaker.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ChartCommandIds.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"
#include "platform/Services.h"
#include "textio/ui/ExpTextWin.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;
using namespace datafiles;

std::string SatBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The regular files of a folder (not below it), hidden ones left out.
std::set<std::string> SatFilesOf(const std::string& folder) {
    std::set<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            files.insert(e.path().filename().string());
    return files;
}

// The user agreeing to every question (Yes, OK) while the object lives; every box's text kept.
class TAgreeingBoxes final : public platform::IMessageBoxService {
public:
    TAgreeingBoxes() : Previous(platform::PlatformServices().MessageBoxes.Get()) {
        platform::PlatformServices().MessageBoxes.Bind(this);
    }
    ~TAgreeingBoxes() override { platform::PlatformServices().MessageBoxes.Bind(Previous); }
    int ShowMessageBox(const std::string& text, const std::string&, uint32_t flags) override {
        Texts.push_back(text);
        const uint32_t buttons = flags & 0x0F;
        return buttons == platform::MB_YESNO || buttons == platform::MB_YESNOCANCEL ? platform::IDYES
                                                                                    : platform::IDOK;
    }
    int ShowDontShowAgain(const std::string& text, const std::string&, platform::EDialogType, uint32_t,
                          bool& showAgain) override {
        Texts.push_back(text);
        showAgain = true;
        return platform::IDOK;
    }
    void Beep(platform::EBeepKind) override {}
    std::vector<std::string> Texts;

private:
    platform::IMessageBoxService* Previous;
};

// A record in time: a sine of Ewe over a slow drift and its current, two cycles; columns mode, time, Ewe,
// I, cycle number.
std::vector<std::vector<double>> SatTimeRecord() {
    std::vector<std::vector<double>> columns(5);
    for (int i = 0; i < 200; ++i) {
        const double e = 0.1 + 0.0005 * i + 0.02 * std::sin(i / 5.0);
        columns[0].push_back(kPointModePotential);
        columns[1].push_back(0.5 * i);
        columns[2].push_back(e);
        columns[3].push_back(10 * (e - 0.1) + 0.001 * std::cos(i / 3.0));
        columns[4].push_back(i < 100 ? 1 : 2);
    }
    return columns;
}

// An impedance spectrum of R + (R // C): frequency, Re(Z), -Im(Z), |Z|, phase.
std::vector<std::vector<double>> SatSpectrum() {
    std::vector<std::vector<double>> columns(5);
    for (int i = 0; i < 41; ++i) {
        const double f = std::pow(10.0, 5 - 0.2 * i), w = 2 * M_PI * f, r = 100, c = 1e-5;
        const double d = 1 + std::pow(w * r * c, 2);
        const double re = 10 + r / d, im = -w * r * r * c / d;
        columns[0].push_back(f);
        columns[1].push_back(re);
        columns[2].push_back(-im);
        columns[3].push_back(std::hypot(re, im));
        columns[4].push_back(std::atan2(im, re) * 180 / M_PI);
    }
    return columns;
}

// A kind of file the tools are given, and the axes it is shown against.
struct TSatKind {
    const char* Name;
    std::vector<int> Vars;
    std::vector<std::vector<double>> Columns;
    int X, Y;
};

// The kinds of file the tools are given: a record in time and an impedance spectrum.
const std::vector<TSatKind>& SatKinds() {
    static const std::vector<TSatKind> kinds = {
        {"a record in time",
         {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA, kVarCycleNumber},
         SatTimeRecord(),
         kVarTime_s,
         kVarEwe_V},
        {"an impedance spectrum",
         {kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarAbsZ_Ohm, kVarPhaseZ_deg},
         SatSpectrum(),
         kVarReZ_Ohm,
         kVarMinusImZ_Ohm},
    };
    return kinds;
}

// A result file a tool wrote beside the file it read, with the kind of that file.
struct TSatResult {
    const TSatKind* Kind;
    int Tool;
    std::string Name;
};

class SourceAsTargetApp : public AppTest {
protected:
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }

    // The active window emptied: its other graphs removed, its first graph without traces, no analysis
    // window.
    void EmptyGraphs(bool closeAnalysis = true) {
        if (analysis::TTeeAnalysisFrm* frm = closeAnalysis ? analysis::AnalysisWindow() : nullptr) {
            frm->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        graphs::TTeeGraphWin* win = graphs::GraphWinManager().GetActiveWin();
        ASSERT_NE(win, nullptr);
        while (win->GraphCount() > 1)
            win->RemoveGraphAt(win->GraphCount());
        if (graphs::TTeeGraph* g = win->GetGraph(1)) g->ClearTraces(true);
    }

    // `path` shown alone in the active graph against the kind's axes, its trace selected.
    graphs::TChartTrace* ShowAlone(const std::string& path, const TSatKind& kind, bool closeAnalysis = true) {
        EmptyGraphs(closeAnalysis);
        ShowFileWithAxes("", path, kind.X, kind.Y);
        graphs::TTeeGraph* g = Active();
        if (!g || g->TraceCount() == 0) return nullptr;
        graphs::TChartTrace* trace = g->Traces()->At(0);
        g->Traces()->SelectTrace(trace);
        return trace;
    }

    // The tool's page opened on the selected trace and Calculate (Minimize where the page has no
    // Calculate) clicked, the user agreeing to every question; a long fit is stopped once it runs (the file
    // was read before it started) unless `runToItsEnd`; then the events of `settle` ms. The boxes' texts.
    std::vector<std::string> RunTool(int tool, bool runToItsEnd = false, int settle = 20) {
        TAgreeingBoxes agree;
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), tool)) return {"(the page did not open)"};
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        // The noise analysis writes its trend file only when a trend is removed, its spectrum with a
        // method.
        if (auto* noise = dynamic_cast<analysis::TNoiseAnalysisPage*>(frm->Page(tool))) {
            UserPickRow(noise->cmboEweTimeDeriveCorr_ENA, 1);
            UserPickRow(noise->cmboITimeDeriveCorr_ENA, 1);
            UserPickRow(noise->cmboMethod_ENA, 1);
        }
        QTimer::singleShot(0, frm, [frm, runToItsEnd] {
            if (!runToItsEnd && frm->btStop->isVisible() && frm->btStop->isEnabled()) frm->btStop->click();
        });
        UserClick(frm->btCalculate->isVisible() ? frm->btCalculate : frm->btMinimize);
        Pump(settle);
        return agree.Texts;
    }

    // As RunTool; the interpolation asked for 41 points, and it and the filter, which write their result at
    // their end, run to it.
    std::vector<std::string> RunToolWhole(int tool) {
        if (tool == foundation::kToolLinearInterpolation &&
            analysis::ShowAnalysis(Program->AnalysisSession(), tool))
            if (auto* page = dynamic_cast<analysis::TLinearInterpolationPage*>(
                    analysis::AnalysisWindow()->Page(tool))) {
                UserTick(page->rbNbPts_INTPL);
                UserTypeNumber(page->neNbPts_INTPL, "41");
            }
        return RunTool(tool, tool == foundation::kToolFilter || tool == foundation::kToolLinearInterpolation);
    }

    // Every page of the analysis window (as the window holds them), run on each kind of file in a folder of
    // its own: the names of the result files it wrote there (a tool's ".fit" left out).
    std::vector<TSatResult> ToolResults() {
        OfferEveryTool();
        std::vector<TSatResult> results;
        if (!analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolLinearFit)) {
            ADD_FAILURE() << "the analysis window did not open";
            return results;
        }
        const int tools = analysis::AnalysisWindow()->Notebook1->count();
        EXPECT_GE(tools, 30);
        int folders = 0;
        for (const TSatKind& kind : SatKinds())
            for (int tool = 0; tool < tools; ++tool) {
                const std::string dir = Tmp.Root() + "w" + std::to_string(++folders) + "/";
                fs::create_directories(dir);
                if (!analysis::WriteResultFile(dir + "cell.kxr", kind.Vars, kind.Columns, false) ||
                    !ShowAlone(dir + "cell.kxr", kind)) {
                    ADD_FAILURE() << kind.Name << " was not shown";
                    return results;
                }
                const std::set<std::string> before = SatFilesOf(dir);
                RunToolWhole(tool);
                for (const std::string& name : SatFilesOf(dir))
                    if (!before.count(name) && fs::path(name).extension() != ".fit" &&
                        std::none_of(results.begin(), results.end(),
                                     [&](const TSatResult& r) { return r.Tool == tool && r.Name == name; }))
                        results.push_back({&kind, tool, name});
            }
        return results;
    }
};

// Every page of the analysis window, run on each kind of file, writes its results beside the file; the
// names it writes are taken from that run. Then, for each such result, the tool runs on a file that
// already bears that name (reached through "sub/.." in its path), and on a file with a hard link and with a
// symbolic link at that name: the file the tool reads keeps its bytes, whatever the user answers.
// Then each tool writes into a folder every account may write (mode 0777, no sticky bit) beside a private
// file of the user's (mode 0600, in a folder of 0700): with, at each of its result names before it runs, a
// symbolic link another account made to the private file, the user's own hard link to it or a FIFO; then
// with a watcher that swaps each name made in the folder, as soon as it appears, for one of these (the
// kinds take turns over the tools). No tool waits; each result lands (a regular file of one name) or is
// told naming it; the private file keeps its bytes and its mode, and no other file of the folder holds its
// text.
TEST_F(SourceAsTargetApp, EveryToolKeepsWhatStandsAtItsResultsNamesAndLandsItsResultsOrTells) {
    Start();
    ShowMainWindow();
    int folders = 0;
    const auto folder = [&] {
        const std::string f = Tmp.Root() + "d" + std::to_string(++folders) + "/";
        fs::create_directories(f + "sub");
        return f;
    };
    const std::vector<TSatResult> results = ToolResults();
    ASSERT_FALSE(HasFatalFailure());
    std::set<int> writers;
    for (const TSatResult& r : results)
        writers.insert(r.Tool);
    // Smooth, Kramers-Kronig, noise analysis, Fourier, interpolation, QCM fit, multi-exponential fit,
    // harmonics and CV fit at least.
    EXPECT_GE(writers.size(), 9u) << "too few tools wrote a result: the sweep would sweep nothing";
    for (const TSatResult& r : results) {
        SCOPED_TRACE(std::string(r.Kind->Name) + ", tool " + std::to_string(r.Tool) + ", " + r.Name);
        // The file already bears the result's name.
        std::string dir = folder();
        ASSERT_TRUE(analysis::WriteResultFile(dir + r.Name, r.Kind->Vars, r.Kind->Columns, false));
        std::string bytes = SatBytes(dir + r.Name);
        ASSERT_NE(ShowAlone(dir + "sub/../" + r.Name, *r.Kind), nullptr);
        std::vector<std::string> told = RunTool(r.Tool);
        EXPECT_TRUE(SatBytes(dir + r.Name) == bytes)
            << "a file bearing the result's name changed: " << ::testing::PrintToString(told);
        // A link at the result's name to the file read.
        for (const bool hard : {true, false}) {
            dir = folder();
            ASSERT_TRUE(analysis::WriteResultFile(dir + "cell.kxr", r.Kind->Vars, r.Kind->Columns, false));
            bytes = SatBytes(dir + "cell.kxr");
            if (hard)
                fs::create_hard_link(dir + "cell.kxr", dir + r.Name);
            else
                fs::create_symlink("cell.kxr", dir + r.Name);
            ASSERT_NE(ShowAlone(dir + "cell.kxr", *r.Kind), nullptr);
            told = RunTool(r.Tool);
            EXPECT_TRUE(SatBytes(dir + "cell.kxr") == bytes)
                << "the file read changed through " << (hard ? "a hard link" : "a symbolic link")
                << " at the result's name: " << ::testing::PrintToString(told);
        }
    }
    // The tools with the names each wrote, in the order they came.
    std::vector<std::pair<const TSatResult*, std::vector<std::string>>> tools;
    for (const TSatResult& r : results)
        if (tools.empty() || tools.back().first->Tool != r.Tool || tools.back().first->Kind != r.Kind)
            tools.push_back({&r, {r.Name}});
        else
            tools.back().second.push_back(r.Name);
    ASSERT_GE(tools.size(), 9u) << "too few tools wrote a result: the sweep would sweep nothing";

    static constexpr const char* kPrivateText = "[Thesis]\r\nChapter=unpublished\r\n";
    fs::create_directories(Tmp.Root() + "private");
    const std::string mine = Tmp.Root() + "private/thesis.txt";
    { std::ofstream(mine, std::ios::binary) << kPrivateText; }
    ASSERT_EQ(::chmod(mine.c_str(), 0600), 0);
    ASSERT_EQ(::chmod((Tmp.Root() + "private").c_str(), 0700), 0);
    // Another account where the test can become one: the folders on the way are opened to it.
    constexpr uid_t kOther = 65534;
    bool otherAccount = ::geteuid() == 0 && ::chmod(Tmp.Root().c_str(), 0711) == 0;
    if (!otherAccount)
        std::printf("The symbolic links are planted by the test's own account: becoming another account "
                    "needs root\n");
    const auto plantAsOther = [&](const std::string& name) {
        const auto plant = [&] { return ::symlink(mine.c_str(), name.c_str()) == 0; };
        if (!otherAccount) return plant();
        return lu::test::TOtherProcess(
                   [&] { return ::setgid(kOther) == 0 && ::setuid(kOther) == 0 && plant(); })
            .Holding();
    };
    const lu::test::ESwapIn kinds[] = {lu::test::ESwapIn::SymbolicLink, lu::test::ESwapIn::HardLink,
                                       lu::test::ESwapIn::Fifo};
    const auto plantAt = [&](lu::test::ESwapIn kind, const std::string& name) {
        switch (kind) {
        case lu::test::ESwapIn::SymbolicLink:
            return plantAsOther(name);
        case lu::test::ESwapIn::HardLink:
            return ::link(mine.c_str(), name.c_str()) == 0;
        case lu::test::ESwapIn::Fifo:
            return ::mkfifo(name.c_str(), 0666) == 0;
        }
        return false;
    };
    // The private file kept; each result landed or told, naming it.
    const auto expectKept = [&](const std::string& dir, const std::vector<std::string>& names,
                                const std::vector<std::string>& told, const std::string& what) {
        struct stat st {};
        ASSERT_EQ(::stat(mine.c_str(), &st), 0) << what;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << what << ": the private file's mode changed";
        EXPECT_EQ(SatBytes(mine), kPrivateText) << what << ": the private file changed";
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            struct stat there {};
            if (::lstat(e.path().c_str(), &there) != 0 || !S_ISREG(there.st_mode) ||
                (there.st_dev == st.st_dev && there.st_ino == st.st_ino))
                continue;
            EXPECT_EQ(SatBytes(e.path().string()).find("unpublished"), std::string::npos)
                << what << ": " << e.path().filename() << " (mode " << std::oct << (there.st_mode & 0777)
                << std::dec << ") holds the private file's text";
        }
        for (const std::string& name : names) {
            struct stat there {};
            const bool landed =
                ::lstat((dir + name).c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_nlink == 1;
            const bool named = std::any_of(told.begin(), told.end(), [&](const std::string& t) {
                return t.find(name) != std::string::npos;
            });
            EXPECT_TRUE(landed || named)
                << what << ": " << name
                << " neither landed nor was told; the boxes: " << ::testing::PrintToString(told);
        }
    };
    for (size_t i = 0; i < tools.size(); ++i) {
        const TSatResult& r = *tools[i].first;
        const std::vector<std::string>& names = tools[i].second;
        for (const bool watched : {false, true}) {
            const lu::test::ESwapIn kind = kinds[(i + (watched ? 1 : 0)) % 3];
            const std::string what = std::string(r.Kind->Name) + ", tool " + std::to_string(r.Tool) +
                                     (watched ? ", each new name swapped for " : ", its results' names ") +
                                     lu::test::SwapInText(kind);
            const std::string dir = folder();
            ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
            ASSERT_TRUE(analysis::WriteResultFile(dir + "cell.kxr", r.Kind->Vars, r.Kind->Columns, false));
            ASSERT_NE(ShowAlone(dir + "cell.kxr", *r.Kind), nullptr) << what;
            std::unique_ptr<lu::test::TNameSwapper> swapper;
            if (watched) {
                swapper = std::make_unique<lu::test::TNameSwapper>(
                    dir, mine, [](const std::string& n) { return n == "cell.kxr"; }, false, kind);
                ASSERT_TRUE(swapper->Watching()) << what;
            } else {
                for (const std::string& name : names)
                    ASSERT_TRUE(plantAt(kind, dir + name)) << what << ": " << name;
            }
            std::vector<std::string> told;
            {
                lu::test::TNoCommandWaits bounded(60);
                told = RunToolWhole(r.Tool);
            }
            swapper.reset();
            expectKept(dir, names, told, what);
        }
    }
    EmptyGraphs();
}

// Interpolated, then the analysis window closed and opened again (it no longer knows which trace is the
// result), the interpolated trace picked and interpolated: the tool refuses the file it would write over
// while reading it, which keeps its points.
TEST_F(SourceAsTargetApp, AnInterpolatedTraceInterpolatedAgainFromANewWindowIsRefusedAndKept) {
    Start();
    ShowMainWindow();
    fs::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile(
        "data/cell.kxr",
        graphs::test::DataFileBytes({kVarTime_s, kVarEwe_V, kVarMeanI_mA}, 60, 6, [](int var, int i) {
            return var == kVarTime_s ? 0.5 * i : var == kVarEwe_V ? 0.01 * i : 1e-3 * i;
        }));
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", kVarTime_s, kVarEwe_V);
    graphs::TTeeGraph* g = Active();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));
    const auto interpolate = [&] {
        graphs::GraphWinManager().GetActiveWin()->findChild<QAction*>("mnuLinearInterpolation")->trigger();
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr);
        auto* page = dynamic_cast<analysis::TLinearInterpolationPage*>(frm->Page(15));
        ASSERT_NE(page, nullptr);
        UserTick(page->rbNbPts_INTPL);
        UserTypeNumber(page->neNbPts_INTPL, "61");
        UserClick(frm->btCalculate);
    };
    interpolate();
    const std::string result = Tmp.Root() + "data/cell_intpl.kxp";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(g->TraceCount(), 2) << "the interpolated file is shown";
    const std::string written = SatBytes(result);
    analysis::AnalysisWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g->Traces()->SelectTrace(g->FindFileTrace(result));
    interpolate();
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"cannot process cell_intpl.kxp file !"});
    Boxes.Clear();
    EXPECT_TRUE(SatBytes(result) == written) << "the interpolated file keeps its points";
    EXPECT_EQ(g->FindFileTrace(result)->ModelTrace().Main.Count(), 61);
    analysis::AnalysisWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The noise analysis of a file that bears the name of its own trend file, with the trend removal off (its
// trend traces are then taken away from the graph by that name): the analysis is refused, naming the file,
// which keeps its bytes and stays shown.
TEST_F(SourceAsTargetApp, NoiseAnalysisOfAFileNamedAsItsTrendFileIsRefused) {
    Start();
    ShowMainWindow();
    fs::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/n_ena_fit.kxp";
    ASSERT_TRUE(analysis::WriteResultFile(file, {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA, kVarCycleNumber},
                                          SatTimeRecord(), false));
    const std::string bytes = SatBytes(file);
    ShowFileWithAxes(Tmp.Root() + "data/", "n_ena_fit.kxp", kVarTime_s, kVarEwe_V);
    graphs::TTeeGraph* g = Active();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));
    graphs::GraphWinManager().GetActiveWin()->findChild<QAction*>("mnuENA")->trigger();
    analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
    ASSERT_NE(frm, nullptr);
    auto* page = dynamic_cast<analysis::TNoiseAnalysisPage*>(frm->Page(foundation::kToolENA));
    ASSERT_NE(page, nullptr);
    UserPickRow(page->cmboEweTimeDeriveCorr_ENA, 0);
    UserPickRow(page->cmboITimeDeriveCorr_ENA, 0);
    UserClick(frm->btCalculate);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"cannot process n_ena_fit.kxp file !"});
    Boxes.Clear();
    EXPECT_TRUE(SatBytes(file) == bytes);
    ASSERT_NE(g->FindFileTrace(file), nullptr) << "the file is still shown";
    EXPECT_EQ(g->FindFileTrace(file)->ModelTrace().Main.Count(), 200);
    frm->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The menu entries of a graph that save under a name the user chooses, by their names: Save Data File As,
// Copy Graph Advanced (its Save) and the text export's "all in one" file.
const char* const kSatChosenNameSaves[] = {"mnuSaveDataFileAs", "mnuCopyGraphAdv", "mnuExportAsText"};
// Entries whose names speak of saving or exporting but that write no file the user names.
const std::vector<std::string> kSatNoChosenName = {};

// Every entry of a graph's menus that saves under a name the user chooses, given the file the graph shows
// under another name (".", "//", "sub/..", a symbolic link, a hard link): each refuses it and tells so,
// and the file keeps its bytes. Every entry of the menus whose name speaks of saving, exporting or copying
// to a file is one of them, so that a new one joins the sweep.
TEST_F(SourceAsTargetApp, EverySaveUnderAChosenNameRefusesTheFileTheGraphShows) {
    Start();
    ShowMainWindow();
    const std::string data = Tmp.Root() + "data/";
    fs::create_directories(data + "sub");
    ASSERT_TRUE(analysis::WriteResultFile(data + "cell.kxr",
                                          {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA, kVarCycleNumber},
                                          SatTimeRecord(), false));
    fs::create_symlink("cell.kxr", data + "link.kxr");
    fs::create_hard_link(data + "cell.kxr", data + "hard.kxr");
    const std::string bytes = SatBytes(data + "cell.kxr");
    ShowFileWithAxes(data, "cell.kxr", kVarTime_s, kVarEwe_V);
    graphs::TTeeGraph* g = Active();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->TraceCount(), 1);
    g->Traces()->SelectTrace(g->Traces()->At(0));

    // The census: the entries of the graph's menus that write a file under a chosen name.
    std::set<std::string> entries;
    for (QMenu* menu : {g->PopupMnu2D(), g->PopupMnu3D()})
        for (QAction* a : menu->findChildren<QAction*>()) {
            const std::string name = a->objectName().toStdString();
            if (name.find("Save") != std::string::npos || name.find("Export") != std::string::npos ||
                name.find("CopyGraphAdv") != std::string::npos)
                entries.insert(name);
        }
    for (const std::string& name : entries)
        EXPECT_TRUE(std::find_if(std::begin(kSatChosenNameSaves), std::end(kSatChosenNameSaves),
                                 [&](const char* n) { return name.rfind(n, 0) == 0; }) !=
                        std::end(kSatChosenNameSaves) ||
                    std::find(kSatNoChosenName.begin(), kSatNoChosenName.end(), name) !=
                        kSatNoChosenName.end())
            << name << " writes a file the user names and is not swept here";

    const std::string targets[] = {data + "./cell.kxr", data + "/cell.kxr", data + "sub/../cell.kxr",
                                   data + "link.kxr", data + "hard.kxr"};
    const auto entry = [&](const char* name) {
        QAction* a = g->PopupMnu2D()->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    };
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        {
            SCOPED_TRACE("Save Data File As");
            graphs::GraphModelServices().SaveDataFileChooser.Bind(
                [&](graphs::TSaveDataFileRequest&) -> std::optional<std::string> { return target; });
            if (QAction* a = entry("mnuSaveDataFileAs")) a->trigger();
            graphs::GraphModelServices().SaveDataFileChooser.Unbind();
            EXPECT_EQ(Boxes.Texts().size(), 1u) << "the refusal is told";
            for (const std::string& text : Boxes.Texts())
                EXPECT_NE(text.find(target + " is the file the graph shows"), std::string::npos)
                    << "the refusal says why: " << text;
            Boxes.Clear();
            EXPECT_TRUE(SatBytes(data + "cell.kxr") == bytes);
        }
        {
            SCOPED_TRACE("Copy Graph Advanced, Save");
            bool shown = false;
            WhenModalShows<QDialog>([&](QDialog& dialog) {
                shown = true;
                UserType(Find<QLineEdit>(&dialog, "edtFileName"), QFile::decodeName(target.c_str()));
                UserClick(Find<QPushButton>(&dialog, "btnSave"));
                dialog.reject();
            });
            if (QAction* a = entry("mnuCopyGraphAdv")) a->trigger();
            EXPECT_TRUE(shown);
            EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot save the graph in the file " + target +
                                                              " : the graph shows this file !"});
            Boxes.Clear();
            EXPECT_TRUE(SatBytes(data + "cell.kxr") == bytes);
        }
        {
            SCOPED_TRACE("Export as Text, all in one");
            bool shown = false;
            const lu::test::TOneSaveAnswer save(target);
            WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& win) {
                shown = true;
                UserTick(win.cAllinOne);
                UserClick(win.bExport);
                UserClick(win.bClose);
            });
            if (QAction* a = entry("mnuExportAsText")) a->trigger();
            EXPECT_TRUE(shown);
            EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Cannot export into " + target +
                                                              " : it is one of the exported files !"});
            Boxes.Clear();
            EXPECT_TRUE(SatBytes(data + "cell.kxr") == bytes);
        }
    }
}

// Copy Graph Advanced's Save with the name of another file typed (a data file the graph does not show):
// the user is asked before that file is replaced, and "No" keeps its bytes; "Yes" replaces it.
TEST_F(SourceAsTargetApp, CopyGraphAdvancedAsksBeforeReplacingATypedFile) {
    Start();
    ShowMainWindow();
    const std::string data = Tmp.Root() + "data/";
    fs::create_directories(data);
    for (const char* name : {"cell.kxr", "other.kxr"})
        ASSERT_TRUE(analysis::WriteResultFile(data + name,
                                              {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA, kVarCycleNumber},
                                              SatTimeRecord(), false));
    const std::string other = data + "other.kxr";
    const std::string bytes = SatBytes(other);
    ShowFileWithAxes(data, "cell.kxr", kVarTime_s, kVarEwe_V);
    graphs::TTeeGraph* g = Active();
    ASSERT_NE(g, nullptr);
    const std::string question = "The file " + other + " already exists !\r\nDo you want to replace it ?";
    for (const int answer : {platform::IDNO, platform::IDYES}) {
        SCOPED_TRACE(answer == platform::IDYES ? "Yes" : "No");
        Boxes.Answer({answer});
        bool shown = false;
        WhenModalShows<QDialog>([&](QDialog& dialog) {
            shown = true;
            UserType(Find<QLineEdit>(&dialog, "edtFileName"), QFile::decodeName(other.c_str()));
            UserClick(Find<QPushButton>(&dialog, "btnSave"));
            if (dialog.isVisible()) dialog.reject();
        });
        g->PopupMnu2D()->findChild<QAction*>("mnuCopyGraphAdv")->trigger();
        EXPECT_TRUE(shown);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{question});
        Boxes.Clear();
        if (answer == platform::IDNO)
            EXPECT_TRUE(SatBytes(other) == bytes) << "the data file was replaced without the user's word";
        else
            EXPECT_EQ(SatBytes(other).substr(0, 4), "\x89PNG");
    }
}

// The text export's "all in one" file is chosen in a save dialog that offers text files, as its
// caller asks, not the data files it merges.
TEST_F(SourceAsTargetApp, AllInOneExportOffersTextFiles) {
    Start();
    ShowMainWindow();
    const std::string data = Tmp.Root() + "data/";
    fs::create_directories(data);
    ASSERT_TRUE(analysis::WriteResultFile(data + "cell.kxr",
                                          {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA, kVarCycleNumber},
                                          SatTimeRecord(), false));
    ShowFileWithAxes(data, "cell.kxr", kVarTime_s, kVarEwe_V);
    graphs::TTeeGraph* g = Active();
    ASSERT_NE(g, nullptr);
    QStringList offered;
    QString proposed;
    WhenModalShows<textio::TExpTextWin>([&](textio::TExpTextWin& win) {
        UserTick(win.cAllinOne);
        WhenModalShows<QFileDialog>([&](QFileDialog& dialog) {
            offered = dialog.nameFilters();
            proposed = dialog.selectedFiles().value(0);
            dialog.reject();
        });
        UserClick(win.bExport);
        UserClick(win.bClose);
    });
    g->PopupMnu2D()->findChild<QAction*>("mnuExportAsText")->trigger();
    EXPECT_EQ(offered.join(";;").toStdString(), "Text files (*.TXT);;All files (*)");
    EXPECT_EQ(proposed.toStdString(), data + "cell.txt");
}

// A record of three cycles whose loops cut across them, and impedance spectra of two cycles, one loop each:
// every analysis tool that writes a result file is run on the points marked across a cycle and a loop
// boundary, on one loop shown and on one cycle shown, and each result read back against what the source
// file holds there: a result computed point by point from the source carries the source's values of its
// key variable (time, frequency) one for one, the first and last point of the cycle or loop included; an
// interpolation spans them. The relation of each result to its source is listed below by tool and name;
// a result with no simple relation to the source is named, and printed, as such; a new tool's result
// that the list does not know fails until it is placed.
class ToolResultsReadBackApp : public SourceAsTargetApp {};

TEST_F(ToolResultsReadBackApp, EveryToolsResultReadsBackAgainstTheSourceAtLoopAndCycleBoundaries) {
    namespace dv = datafiles;
    Start();
    OfferEveryTool();
    ShowMainWindow();
    // How a result relates to the points of the source the tool analysed: Each, the result's `Carrier`
    // column holds the source's `Key` value of every point (0: the trace's X variable), in order, and a
    // cycle column their cycles; Spans, from the first point's to the last's. A tool that analyses one cycle
    // takes the first cycle among the points given; a result of one loop shown bears "_loop<n>" in its name.
    enum class ERelation { Each, Spans, None };
    struct TRelation {
        int Tool;
        const char* Suffix; // the result's name after the source's base name, "_loop<n>" left out
        ERelation Relation;
        int Key = 0, Carrier = 0;
        bool OneCycle = false, NamesLoop = true;
        const char* Why = ""; // a result not related simply: why
    };
    using foundation::kToolCVfit, foundation::kToolENA, foundation::kToolFilter, foundation::kToolFourier,
        foundation::kToolHarmonics;
    using foundation::kToolKramersKronig, foundation::kToolLinearInterpolation, foundation::kToolMultiExpFit,
        foundation::kToolQcmFit;
    using foundation::kToolSmooth, foundation::kToolTafelFit, foundation::kToolZfit;
    const TRelation relations[] = {
        {kToolSmooth, "_smooth.kxp", ERelation::Each},
        {kToolTafelFit, "_tafel.kxp", ERelation::Each},
        {kToolZfit, "_zfit.kxp", ERelation::Each, kVarFreq_Hz, 0, true},
        {kToolKramersKronig, "_kk.kxp", ERelation::Each, kVarFreq_Hz, 0, true},
        {kToolENA, "_ena_fit.kxp", ERelation::Each, kVarTime_s, 0, true, false},
        {kToolENA, "_ena_psd.kxp", ERelation::None, 0, 0, false, false,
         "a spectral density over frequencies of its own"},
        {kToolFourier, "_dft.kxp", ERelation::None, 0, 0, false, false,
         "a spectrum over frequencies of its own"},
        {kToolQcmFit, "_qcmfit.kxp", ERelation::Each, 0, kVarFreq_Hz},
        {kToolMultiExpFit, "_mexpfit.kxp", ERelation::Each},
        {kToolHarmonics, "_dft.kxp", ERelation::None, 0, 0, false, false,
         "a spectrum over frequencies of its own"},
        {kToolCVfit, "_cvfit.kxp", ERelation::Each},
        {kToolLinearInterpolation, "_intpl.kxp", ERelation::Spans, 0, 0, false, false},
        {kToolFilter, "_filter.kxp", ERelation::Each},
    };
    struct TSource {
        const char* Name;
        int ExpCode;
        std::vector<int> Vars;
        std::function<double(int id, int i)> Value;
        int Points;
        dv::TLoopTable Loops;
        int X, Y;
        std::pair<int, int> Marked; // the points marked across the boundaries
        int Loop, Cycle;            // the loop and the cycle shown alone
    };
    const std::vector<TSource> sources = {
        {"record",
         6,
         {kVarMode, kVarTime_s, kVarEwe_V, kVarI_mA, kVarCycleNumber},
         [](int id, int i) {
             const double e = 0.1 + 0.0005 * i + 0.02 * std::sin(i / 5.0);
             return id == kVarMode          ? kPointModePotential
                    : id == kVarTime_s      ? 0.5 * i + 0.25
                    : id == kVarEwe_V       ? e
                    : id == kVarCycleNumber ? 1 + i / 20
                                            : 10 * (e - 0.1) + 0.001 * std::cos(i / 3.0);
         },
         60,
         {0, 25, 45, 60},
         kVarTime_s,
         kVarEwe_V,
         {12, 31},
         1,
         2},
        {"spectra",
         29,
         {kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarAbsZ_Ohm, kVarPhaseZ_deg, kVarCycleNumber},
         [](int id, int i) {
             const double f = std::pow(10.0, 5 - 0.5 * (i % 15)), w = 2 * M_PI * f;
             const double r = i < 15 ? 100 : 120, c = 1e-5, d = 1 + std::pow(w * r * c, 2);
             const double re = 10 + r / d, im = -w * r * r * c / d;
             return id == kVarFreq_Hz        ? f
                    : id == kVarReZ_Ohm      ? re
                    : id == kVarMinusImZ_Ohm ? -im
                    : id == kVarAbsZ_Ohm     ? std::hypot(re, im)
                    : id == kVarCycleNumber  ? 1 + i / 15
                                             : std::atan2(im, re) * 180 / M_PI;
         },
         30,
         {0, 15, 30},
         kVarReZ_Ohm,
         kVarMinusImZ_Ohm,
         {9, 20},
         1,
         2},
    };
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolLinearFit));
    const int tools = analysis::AnalysisWindow()->Notebook1->count();
    ASSERT_GE(tools, 30);
    std::vector<std::string> faults;
    std::set<std::string> checked, unrelated;
    int folders = 0;
    for (const TSource& s : sources) {
        std::vector<std::vector<double>> points;
        for (int i = 0; i < s.Points; ++i) {
            std::vector<double> point;
            for (const int id : s.Vars)
                point.push_back(s.Value(id, i));
            points.push_back(point);
        }
        for (const char* round : {"marked", "loop", "cycle"})
            for (int tool = 0; tool < tools; ++tool) {
                const std::string dir = Tmp.Root() + "r" + std::to_string(++folders) + "/";
                fs::create_directories(dir);
                dv::test::TRawFile raw;
                ASSERT_TRUE(dv::test::MakeRawFile(dir + "cell.kxr", s.ExpCode, s.Vars, points, raw));
                dv::ClearFileRecord(raw.Header, raw.Rec);
                ASSERT_TRUE(dv::AppendLoopModule(raw.Name, s.Loops, false));
                // The points the tool is given, from the file's own values.
                const std::map<int, std::vector<double>> file = ReadFileValues(raw.Name, s.Vars);
                std::vector<int> given;
                for (int i = 0; i < s.Points; ++i) {
                    const bool inLoop = i >= static_cast<int>(s.Loops[static_cast<size_t>(s.Loop)]) &&
                                        i < static_cast<int>(s.Loops[static_cast<size_t>(s.Loop) + 1]);
                    if (std::string(round) == "marked" ? i >= s.Marked.first && i <= s.Marked.second
                        : std::string(round) == "loop"
                            ? inLoop
                            : file.at(kVarCycleNumber)[static_cast<size_t>(i)] == s.Cycle)
                        given.push_back(i);
                }
                const std::set<std::string> before = SatFilesOf(dir);
                graphs::TChartTrace* trace = ShowAlone(raw.Name, {s.Name, s.Vars, {}, s.X, s.Y}, false);
                ASSERT_NE(trace, nullptr);
                graphs::TTeeGraphWin* win = graphs::GraphWinManager().GetActiveWin();
                if (std::string(round) == "marked") {
                    ASSERT_TRUE(trace->ModelTrace().SelectDataRange(s.Marked.first, s.Marked.second));
                } else {
                    // The graph's own "Show :" choice, driven in code (the window is not shown here).
                    if (!win->chkCycleLoopSelection->isChecked()) win->chkCycleLoopSelection->click();
                    const int kind = win->cmboCycleLoopSelection->findText(QString::fromLatin1(round));
                    ASSERT_GE(kind, 0) << round;
                    win->cmboCycleLoopSelection->setCurrentIndex(kind);
                    emit win->cmboCycleLoopSelection->activated(kind);
                    win->neCycleLoopSelection->setValue(std::string(round) == "loop" ? s.Loop : s.Cycle);
                    Pump(5);
                    ASSERT_EQ(trace->GetInfo().HLightNum, std::string(round) == "loop" ? s.Loop : s.Cycle)
                        << round;
                }
                // The interpolation is asked for a number of points.
                if (tool == foundation::kToolLinearInterpolation) {
                    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
                    auto* page = dynamic_cast<analysis::TLinearInterpolationPage*>(
                        analysis::AnalysisWindow()->Page(tool));
                    ASSERT_NE(page, nullptr);
                    UserTick(page->rbNbPts_INTPL);
                    UserTypeNumber(page->neNbPts_INTPL, "41");
                }
                // The filter and the interpolation write their result at their end; a long fit is stopped
                // (its trace is written as it stands).
                const std::vector<std::string> told = RunTool(
                    tool, tool == foundation::kToolFilter || tool == foundation::kToolLinearInterpolation, 1);
                if (win->chkCycleLoopSelection->isChecked()) win->chkCycleLoopSelection->click();
                for (const std::string& name : SatFilesOf(dir)) {
                    if (before.count(name) || fs::path(name).extension() == ".fit") continue;
                    const std::string suffix = name.substr(4);
                    const std::string where =
                        std::string(s.Name) + ", " + round + ", tool " + std::to_string(tool) + ", " + name;
                    std::string shownSuffix = suffix;
                    const std::string loopPart = "_loop" + std::to_string(s.Loop);
                    if (const size_t at = shownSuffix.find(loopPart); at != std::string::npos)
                        shownSuffix.erase(at, loopPart.size());
                    const TRelation* r = nullptr;
                    for (const TRelation& c : relations)
                        if (c.Tool == tool && shownSuffix == c.Suffix) r = &c;
                    if (!r) {
                        faults.push_back(where +
                                         ": a result whose relation to its source is not known here " +
                                         ::testing::PrintToString(told));
                        continue;
                    }
                    if (r->Relation == ERelation::None) {
                        unrelated.insert("tool " + std::to_string(tool) + " " + r->Suffix + ": " + r->Why);
                        continue;
                    }
                    if (std::string(round) == "loop" && r->NamesLoop &&
                        suffix.find(loopPart) == std::string::npos)
                        faults.push_back(where + ": the result of loop " + std::to_string(s.Loop) +
                                         " shown alone does not name it");
                    // The points analysed: a representation changed on the user's word shows the file anew,
                    // unmarked; a tool of one cycle keeps the first cycle of those given.
                    std::vector<int> analysed = given;
                    if (std::string(round) == "marked" &&
                        std::any_of(told.begin(), told.end(), [](const std::string& t) {
                            return t.find("representation") != std::string::npos;
                        })) {
                        analysed.clear();
                        for (int i = 0; i < s.Points; ++i)
                            analysed.push_back(i);
                    }
                    const std::vector<double>& cycles = file.at(kVarCycleNumber);
                    if (r->OneCycle && !analysed.empty()) {
                        const double first = cycles[static_cast<size_t>(analysed.front())];
                        std::erase_if(analysed,
                                      [&](int i) { return cycles[static_cast<size_t>(i)] != first; });
                    }
                    const int key = r->Key ? r->Key : s.X, carrier = r->Carrier ? r->Carrier : key;
                    const std::map<int, std::vector<double>> read =
                        ReadFileValues(dir + name, {carrier, kVarCycleNumber}, false);
                    const auto compare = [&](int sourceVar, int resultVar, const char* what) {
                        std::vector<double> expected;
                        for (const int i : analysed)
                            expected.push_back(file.at(sourceVar)[static_cast<size_t>(i)]);
                        const std::vector<double> got =
                            read.count(resultVar) ? read.at(resultVar) : std::vector<double>{};
                        const auto same = [](double a, double b) {
                            return std::fabs(a - b) <= 2e-7 * std::max(std::fabs(a), std::fabs(b)) + 1e-12;
                        };
                        const auto span = [](const std::vector<double>& v) {
                            std::ostringstream o;
                            o << v.size() << " points";
                            if (!v.empty()) o << ", from " << v.front() << " to " << v.back();
                            return o.str();
                        };
                        bool ok = !got.empty() && !expected.empty();
                        if (ok && r->Relation == ERelation::Each) {
                            ok = got.size() == expected.size();
                            for (size_t k = 0; ok && k < got.size(); ++k)
                                ok = same(got[k], expected[k]);
                        } else if (ok) {
                            ok = same(got.front(), expected.front()) && same(got.back(), expected.back());
                        }
                        checked.insert(std::to_string(tool) + r->Suffix);
                        if (!ok)
                            faults.push_back(where + ": its " + what + " holds " + span(got) +
                                             "; the source's " + round + " points analysed hold " +
                                             span(expected) + " " + ::testing::PrintToString(told));
                    };
                    compare(key, carrier, "key column");
                    if (r->Relation == ERelation::Each && read.count(kVarCycleNumber))
                        compare(kVarCycleNumber, kVarCycleNumber, "cycle column");
                }
            }
    }
    for (const std::string& u : unrelated)
        std::printf("not related to its source simply: %s\n", u.c_str());
    for (const std::string& c : checked)
        std::printf("read back against the source: tool %s\n", c.c_str());
    // Every result of the list was written and read back at least once.
    for (const TRelation& r : relations) {
        if (r.Relation == ERelation::None) continue;
        EXPECT_TRUE(checked.count(std::to_string(r.Tool) + r.Suffix))
            << "tool " << r.Tool << " wrote no " << r.Suffix << ": nothing of it was read back";
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EmptyGraphs();
}

} // namespace
} // namespace lu::app::test
