// A data file shown in this copy of the program that another copy (or a program of another account) replaces:
// at the graph timer's next tick, or before a tool takes the points, every graph of every window that shows
// it draws what the file now holds, nothing stays drawn on its old points (marks, cursors, the tools'
// drawings), the tools take the file's points, and the user is told once, with who replaced it where the
// file says.
#include "AppFixture.h"
#include "GraphLayers.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "OtherProcess.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/FileLocks.h"
#include "platform/Files.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

// The file this copy shows: 60 points of time (s), Ewe (V) and I; the one the other copy saves in its place:
// 40 points on another ramp.
double RfShownValue(int var, int i) {
    return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
}
double RfOtherValue(int var, int i) {
    return var == 4 ? 2.0 * i : var == 6 ? 1 - 0.02 * i : 5e-3 * i;
}
constexpr int kRfShownPoints = 60, kRfOtherPoints = 40;
constexpr int32_t kRfCvTechnique = 103;

// Waits (at most a minute) for the file to exist.
bool RfWaitForFile(const std::string& path) {
    for (int i = 0; i < 60'000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return fs::exists(path);
}

class ReplacedFilesApp : public AppTest {
protected:
    std::string Data, Go;
    ReplacedFilesApp() : Data(Tmp.Root() + "data/z23.kxr"), Go(Tmp.Root() + "go") {}

    // The other copy, made before this one starts its threads: once told to go, it saves its own record
    // as z23.kxr over the one shown (the save's replacement of a file), owned by `owner` when given.
    std::unique_ptr<lu::test::TOtherProcess> OtherCopy(int owner = -1) {
        return std::make_unique<lu::test::TOtherProcess>(
            [this, owner] {
                if (!RfWaitForFile(Go)) return false;
                if (!platform::ReplaceFileAtomically(
                        Data, graphs::test::DataFileBytes({4, 6, 11}, kRfOtherPoints, 6, RfOtherValue)))
                    return false;
                return owner < 0 ||
                       ::chown(Data.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner)) == 0;
            },
            false);
    }
    // The other copy saves now; true once it did.
    bool OtherCopySaves(lu::test::TOtherProcess& other) {
        std::ofstream(Go) << "go";
        return other.WaitForAnswer();
    }
    // z23.kxr shown with time on X and Ewe on Y in two graphs of the main window and in a window of its own.
    std::vector<graphs::TTeeGraph*> ShowInThreeGraphs() {
        // A technique shows beside the main window's graph, where the file is shown.
        EXPECT_TRUE(AddTechniqueFromTree(kRfCvTechnique));
        Program->MainForm().Browser()->ForceSelection(5);
        Pump(50);
        Tmp.WriteFile("data/z23.kxr",
                      graphs::test::DataFileBytes({4, 6, 11}, kRfShownPoints, 6, RfShownValue));
        ShowFileWithAxes(Tmp.Root() + "data/", "z23.kxr", 4, 6);
        graphs::TTeeGraphWin* main = Program->GraphWindows().Window();
        graphs::TTeeGraphWin* own = graphs::GraphWinManager().NewGraphWin(1);
        own->show();
        std::vector<graphs::TTeeGraph*> graphs = {main->GetGraph(1), main->AddGraph(), own->AddGraph()};
        for (size_t k = 1; k < graphs.size(); ++k) {
            EXPECT_NE(graphs::test::ShowFileTrace(graphs[k], Data, 4, 6), nullptr);
            graphs[k]->Controler()->AutoScale(1);
            graphs[k]->DataChart2D()->replot();
        }
        Pump(20);
        return graphs;
    }
    graphs::TTeeGraphWin* WinOf(graphs::TTeeGraph* g) const {
        return dynamic_cast<graphs::TTeeGraphWin*>(g->GraphWin());
    }
    // The analysis tool of the menu item run on the graph's trace, as a user runs it.
    void RunTool(graphs::TTeeGraph* g, const char* item) {
        graphs::TTeeGraphWin* w = WinOf(g);
        w->SetActiveGraph(g);
        w->findChild<QAction*>(item)->trigger();
        ASSERT_NE(analysis::AnalysisWindow(), nullptr);
        UserClick(analysis::AnalysisWindow()->btCalculate);
    }
};

// The notice of a file the other copy replaced, and who did where the file says it.
std::string RfNotice(const std::string& path, const std::string& who) {
    return "The data file " + path + " was replaced " + who +
           ".\r\nThe graphs now show the points it holds: the points marked on it are no longer marked, and "
           "the "
           "analysis cursors and drawings on it were removed. Results computed before came from the file as "
           "it was.";
}

// Every layer of every chart of every window, after the file was replaced: the traces of the file draw the
// points it holds now; every other layer drawn stands on points a trace of its chart draws now (marks,
// cursors) or is gone (what the tools drew from the old points); and each chart shows what its model holds
// (GraphLayers.h). One line per fault.
std::vector<std::string> RfLayersAgainstTheFile(const std::string& file) {
    std::vector<std::string> faults;
    std::vector<std::pair<double, double>> held;
    for (int i = 0; i < kRfOtherPoints; ++i)
        held.emplace_back(RfOtherValue(4, i), RfOtherValue(6, i));
    std::sort(held.begin(), held.end());
    const auto near = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
        return std::fabs(a.first - b.first) < 1e-9 && std::fabs(a.second - b.second) < 1e-6;
    };
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    for (int w = 0; w < manager.Count(); ++w)
        for (int k = 1; manager.GetWin(w) && k <= 4; ++k) {
            graphs::TTeeGraph* g = manager.GetWin(w)->GetGraph(k);
            if (!g || !g->Traces() || !g->ContainsFile(file)) continue;
            const std::string where = "window " + std::to_string(w) + " graph " + std::to_string(k) + ": ";
            for (const std::string& fault : GlViewAgainstModel(*g))
                faults.push_back(where + fault);
            QCustomPlot* chart = g->DataChart2D();
            std::vector<QCPAbstractPlottable*> tracePlots;
            TGlPoints drawn;
            for (int i = 0; i < g->Traces()->Count(); ++i) {
                graphs::TChartTrace* t = g->Traces()->At(i);
                tracePlots.push_back(t->Plottable());
                const TGlPoints points = GlPlottedPoints(t->Plottable());
                drawn.insert(drawn.end(), points.begin(), points.end());
                if (t->FileRecord().FileName != file) continue;
                TGlPoints sorted = points;
                std::sort(sorted.begin(), sorted.end());
                if (sorted.size() != held.size() ||
                    !std::equal(sorted.begin(), sorted.end(), held.begin(), near))
                    faults.push_back(where + "the trace of the file " + GlPointsDiffer(sorted, held) +
                                     " (the model: against the file)");
            }
            std::sort(drawn.begin(), drawn.end());
            for (int i = 0; i < chart->plottableCount(); ++i) {
                QCPAbstractPlottable* p = chart->plottable(i);
                if (!p->visible() || std::count(tracePlots.begin(), tracePlots.end(), p)) continue;
                for (const auto& point : GlPlottedPoints(p))
                    if (!std::any_of(drawn.begin(), drawn.end(),
                                     [&](const auto& d) { return near(d, point); })) {
                        std::ostringstream s;
                        s << where << "the layer \"" << p->name().toStdString() << "\" draws (" << point.first
                          << ", " << point.second << "), on no point a trace draws now";
                        faults.push_back(s.str());
                        break;
                    }
            }
            // The tools' drawings (lines, shapes; texts follow what they name) by their ends in the axes.
            for (int i = 0; i < chart->itemCount(); ++i) {
                QCPAbstractItem* item = chart->item(i);
                if (!item->visible() || qobject_cast<QCPItemText*>(item) ||
                    item == g->Controler()->XOriginLine() || item == g->Controler()->YOriginLine())
                    continue; // the axes' origin lines belong to no data
                for (QCPItemPosition* at : item->positions()) {
                    if (at->type() != QCPItemPosition::ptPlotCoords) continue;
                    const std::pair<double, double> point(at->key(), at->value());
                    if (std::any_of(drawn.begin(), drawn.end(),
                                    [&](const auto& d) { return near(d, point); }))
                        continue;
                    std::ostringstream s;
                    s << where << "a drawing (" << item->metaObject()->className() << ") ends at ("
                      << point.first << ", " << point.second << "), on no point a trace draws now";
                    faults.push_back(s.str());
                    break;
                }
            }
        }
    return faults;
}

// The ways a replaced file reaches the graphs: the live refresh, and a tool's Calculate before it.
struct TRfPath {
    const char* Name;
};
const TRfPath kRfTick{"the graph timer's tick after another copy replaced the file shown"};
const TRfPath kRfTool{"a tool's Calculate before the tick"};

TEST_F(ReplacedFilesApp, EveryLayerOfEveryChartFollowsAFileAnotherCopyReplacedAndTheUserIsToldOnce) {
    SCOPED_TRACE(kRfTick.Name);
    auto other = OtherCopy();
    Start();
    ShowMainWindow();
    const std::vector<graphs::TTeeGraph*> graphs = ShowInThreeGraphs();
    ASSERT_EQ(graphs.size(), 3u);
    // Drawn on the old points: marks by Select in the first graph, Integral's cursors and band over them,
    // a Line Fit's line in the second, marks in the third.
    UserMarksBand(graphs[0], WinOf(graphs[0]), 10, 40);
    RunTool(graphs[0], "mnuIntegral");
    ASSERT_TRUE(graphs[0]->CursorsActive());
    UserMarksBand(graphs[1], WinOf(graphs[1]), 5, 30);
    RunTool(graphs[1], "mnuLinearFit");
    UserMarksBand(graphs[2], WinOf(graphs[2]), 20, 50);
    ASSERT_FALSE(HasFatalFailure());
    for (graphs::TTeeGraph* g : graphs)
        ASSERT_TRUE(g->Traces()->At(0)->ModelTrace().HasSelection());
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    ASSERT_TRUE(OtherCopySaves(*other)) << "the other copy saved its record as z23.kxr";
    Program->GraphWindows().RefreshGraphTraces(); // the main window's graph timer ticks
    Pump(20);
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{RfNotice(Data, "by another program or another copy of "
                                                                     "the program")});
    Boxes.Clear();
    for (const std::string& fault : RfLayersAgainstTheFile(Data))
        ADD_FAILURE() << fault;
    EXPECT_FALSE(graphs[0]->CursorsActive()) << "Integral's cursors stayed on the old points";
    // The Line Fit's results, computed from the file as it was, say so when copied.
    UserClick(analysis::AnalysisWindow()->btCopyRes);
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_NE(copied.find("=== Line Fit ("), std::string::npos) << copied;
    EXPECT_NE(copied.find("Computed from " + Data + " as it was"), std::string::npos) << copied;

    // Min Max takes what the screen shows: no point marked.
    Boxes.Answer({platform::IDOK});
    RunTool(graphs[0], "mnuMinMax");
    for (const std::string& text : Boxes.Texts())
        EXPECT_EQ(text.find("replaced"), std::string::npos) << "told twice: " << text;
    Boxes.Clear();
    for (const std::string& fault : RfLayersAgainstTheFile(Data))
        ADD_FAILURE() << fault;
    analysis::AnalysisWindow()->close();
}

// Replaced by a program of another account and not yet refreshed: the tool the user runs reads the file
// again first, says so with the account, and takes the file's points.
TEST_F(ReplacedFilesApp, AToolRunBeforeTheRefreshTakesTheFilesPointsAndNamesTheAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "the other account needs the test to run as root";
    SCOPED_TRACE(kRfTool.Name);
    auto other = OtherCopy(65534);
    Start();
    ShowMainWindow();
    const std::vector<graphs::TTeeGraph*> graphs = ShowInThreeGraphs();
    ASSERT_EQ(graphs.size(), 3u);
    UserMarksBand(graphs[1], WinOf(graphs[1]), 10, 40);
    ASSERT_TRUE(OtherCopySaves(*other));
    Boxes.Answer({platform::IDOK});
    RunTool(graphs[1], "mnuMinMax");
    const std::vector<std::string> told = Boxes.Texts();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), RfNotice(Data, "by a program of the account " + platform::AccountName(65534)));
    Boxes.Clear();
    for (const std::string& fault : RfLayersAgainstTheFile(Data))
        ADD_FAILURE() << fault;
    analysis::AnalysisWindow()->close();
}

// What another account or program may put at the name of a file shown that the graphs can no longer read.
struct TRfUnreadable {
    const char* Name;
    // Empty when the case can be made here, else why not.
    std::function<std::string()> CannotBeMade;
    // Puts it at `data` (made at `beside` and renamed over `data`, as a save puts a file); true once done.
    std::function<bool(const std::string& data, const std::string& beside)> Put;
    std::string Why;        // the reason the notice gives
    std::string PutThereBy; // the account the notice names, or empty
};

std::string RfUnreadableNotice(const std::string& path, const TRfUnreadable& c) {
    return "The data file " + path + " can no longer be read.\r\n" + c.Why +
           (c.PutThereBy.empty()
                ? std::string()
                : "\r\nWhat stands at its name was put there by a program of " + c.PutThereBy + ".") +
           "\r\nThe graphs keep the points read from it before, as the file was then: they are not what it "
           "holds "
           "now. They follow the file again once it can be read.";
}

// Each is told once at the graph timer's tick, naming the file and why; every graph keeps the points it
// drew; once the file reads again nothing more is told, and a new failure is told again.
TEST_F(ReplacedFilesApp, AFileThatCanNoLongerBeReadIsToldOnceAndTheGraphsKeepTheirPoints) {
    const std::string mine = Tmp.Root() + "private/own.kxr";
    const std::string other = graphs::test::DataFileBytes({4, 6, 11}, kRfOtherPoints, 6, RfOtherValue);
    const auto asRoot = [] { return ::geteuid() == 0 ? std::string() : "the other account needs root"; };
    const auto asUser = [] { return ::geteuid() != 0 ? std::string() : "root reads any file"; };
    const auto always = [] { return std::string(); };
    const auto moved = [](bool made, const std::string& beside, const std::string& data) {
        return made && ::rename(beside.c_str(), data.c_str()) == 0;
    };
    const std::vector<TRfUnreadable> cases = {
        {"a FIFO", always,
         [&](const std::string& data, const std::string& beside) {
             return moved(::mkfifo(beside.c_str(), 0666) == 0, beside, data);
         },
         "The file cannot be opened: it is a FIFO, a device or a socket, not a file.", ""},
        {"bytes that are no data file", always,
         [&](const std::string& data, const std::string&) {
             return platform::ReplaceFileAtomically(data, std::string(300, 'x'));
         },
         "It no longer holds a data file this program reads.", ""},
        {"a data file cut inside the header of its data module", always,
         [&](const std::string& data, const std::string&) {
             const size_t module = other.find("MODULEXLQ data");
             return module != std::string::npos &&
                    platform::ReplaceFileAtomically(data, other.substr(0, module + 57 + 100));
         },
         "The header of the data module is cut short.", ""},
        {"a link another account made to a data file of the user's", asRoot,
         [&](const std::string& data, const std::string& beside) {
             Tmp.WriteFile("private/own.kxr", other);
             return moved(::symlink(mine.c_str(), beside.c_str()) == 0 &&
                              ::lchown(beside.c_str(), 65534, 65534) == 0,
                          beside, data);
         },
         "The file cannot be opened: a symbolic link another account made stands at its name and leads to a "
         "file that is not that account's, which is not followed.",
         "the account " + platform::AccountName(65534) +
             ", through a symbolic link to a file of this account"},
        {"a file this account may no longer read", asUser,
         [&](const std::string& data, const std::string&) { return ::chmod(data.c_str(), 0) == 0; },
         "The file cannot be opened: Permission denied.", ""},
    };
    Start();
    ShowMainWindow();
    const std::vector<graphs::TTeeGraph*> graphs = ShowInThreeGraphs();
    ASSERT_EQ(graphs.size(), 3u);
    const std::string shownBytes = Tmp.ReadFile("data/z23.kxr");
    const auto tick = [&] {
        Program->GraphWindows().RefreshGraphTraces(); // the main window's graph timer ticks
        Pump(20);
    };
    const auto keepsItsPoints = [&] {
        for (graphs::TTeeGraph* g : graphs) {
            const graphs::TChartTrace* t = g->FindFileTrace(Data);
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(t->PointCount(), kRfShownPoints);
            for (int i = 0; i < kRfShownPoints; ++i)
                ASSERT_NEAR(t->YValues()[static_cast<size_t>(i)], RfShownValue(6, i), 1e-6) << i;
        }
    };
    for (const TRfUnreadable& c : cases) {
        SCOPED_TRACE(c.Name);
        if (const std::string why = c.CannotBeMade(); !why.empty()) {
            std::cout << "[ SKIPPED  ] " << c.Name << ": " << why << std::endl;
            continue;
        }
        ASSERT_TRUE(c.Put(Data, Tmp.Root() + "data/planted"));
        tick();
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{RfUnreadableNotice(Data, c)});
        Boxes.Clear();
        keepsItsPoints();
        tick();
        EXPECT_TRUE(Boxes.Texts().empty()) << "told again: " << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        // The file as it was, put back: read again without a word.
        ASSERT_EQ(::unlink(Data.c_str()), 0);
        ASSERT_TRUE(platform::ReplaceFileAtomically(Data, shownBytes));
        tick();
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        keepsItsPoints();
    }
}

// A symbolic link put in the place of the file shown: the notice names the account that made the link and,
// where it differs, the one whose file it leads to.
TEST_F(ReplacedFilesApp, ALinkPutInPlaceOfTheFileNamesWhoMadeItAndWhoseFileItLeadsTo) {
    if (::geteuid() != 0) GTEST_SKIP() << "the other account needs the test to run as root";
    const std::string theirs = Tmp.Root() + "theirs/z23.kxr";
    Tmp.WriteFile("theirs/z23.kxr", graphs::test::DataFileBytes({4, 6, 11}, kRfOtherPoints, 6, RfOtherValue));
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    struct TLinkCase {
        uint32_t LinkOwner;
        std::string Who;
    };
    const std::string nobody = "the account " + platform::AccountName(65534);
    const std::vector<TLinkCase> cases = {
        {0, "by a program of this account, through a symbolic link to a file of " + nobody},
        {65534, "by a program of " + nobody},
    };
    Start();
    ShowMainWindow();
    ASSERT_EQ(ShowInThreeGraphs().size(), 3u);
    const std::string shownBytes = Tmp.ReadFile("data/z23.kxr");
    const std::string beside = Tmp.Root() + "data/planted";
    for (const TLinkCase& c : cases) {
        SCOPED_TRACE(c.Who);
        ASSERT_EQ(::symlink(theirs.c_str(), beside.c_str()), 0);
        ASSERT_EQ(::lchown(beside.c_str(), c.LinkOwner, c.LinkOwner), 0);
        ASSERT_EQ(::rename(beside.c_str(), Data.c_str()), 0);
        Program->GraphWindows().RefreshGraphTraces();
        Pump(20);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{RfNotice(Data, c.Who)});
        Boxes.Clear();
        ASSERT_EQ(::unlink(Data.c_str()), 0);
        ASSERT_TRUE(platform::ReplaceFileAtomically(Data, shownBytes));
        Program->GraphWindows().RefreshGraphTraces();
        Pump(20);
        Boxes.Clear();
    }
}

} // namespace
} // namespace lu::app::test
