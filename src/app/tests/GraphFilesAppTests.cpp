// Data files as the graph windows read them in the assembled program: the charges of a cycling file
// drawn from its processed companion rather than from what the file stores under a neighbouring id, and
// a file written anew under its name read again whole.
#include "AppFixture.h"
#include "ItemViewPixels.h"
#include "UserActions.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <set>
#include <QListWidget>
#include <QCheckBox>
#include <filesystem>

#include "analysis/AnalysisSession.h"
#include "analysis/ui/SubtractFilesPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarCatalogue.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/tests/TestDataFiles.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

using datafiles::TDataFileRec;
using datafiles::TFileVarRec;

constexpr int16_t kGcplCode = 4;
constexpr int kTimeId = 4, kEweId = 6, kDqId = 7, kChargeId = 13, kXId = 14;

// A GCPL file storing time, Ewe and dq (the charge of each point), with the cell characteristics
// given; its path.
std::string WriteGcplWithDq(const std::string& path, const std::vector<double>& dq,
                            const std::function<void(datafiles::TCellCharacteristics&)>& cell = {}) {
    datafiles::TFileSettings s;
    s.ExpCode = kGcplCode;
    datafiles::InitCellCharacteristics(s.CellChar);
    if (cell) cell(s.CellChar);
    datafiles::ResetEweCtrlSettings(s.AdvParams, 0);
    datafiles::ClearExtDevConfig(s.ExtDevice);
    TFileVarRec h;
    for (int id : {kTimeId, kEweId, kDqId})
        datafiles::AddVarToHeader(id, h);
    TDataFileRec rec;
    rec.FileName = path;
    int handle = -1;
    int64_t size = 0;
    std::string error;
    EXPECT_TRUE(datafiles::CreateDataFile(rec, handle, h, s, false, true, size, error)) << error;
    datafiles::CloseFileSafe(handle);
    std::vector<uint8_t> points;
    for (size_t i = 0; i < dq.size(); ++i) {
        std::vector<uint8_t> p(static_cast<size_t>(rec.PointSize), 0);
        const double values[] = {600.0 * static_cast<double>(i), 3.5, dq[i]};
        for (int k = 1; k <= 3; ++k) {
            uint8_t* at = p.data() + rec.VarOffsets[static_cast<size_t>(k)];
            if (datafiles::VarStorageWidth(h.VarIds[static_cast<size_t>(k - 1)]) == 8)
                datafiles::PutF64(at, values[k - 1]);
            else
                datafiles::PutF32(at, static_cast<float>(values[k - 1]));
        }
        points.insert(points.end(), p.begin(), p.end());
    }
    EXPECT_TRUE(datafiles::AppendDataToFile(points.data(), static_cast<int32_t>(points.size()), h, 0, rec));
    return path;
}

std::string GraphFilesSizes(const QSplitter* s) {
    std::string text;
    for (int size : s->sizes())
        text += std::to_string(size) + " ";
    return text;
}

class GraphFilesApp : public AppTest {
protected:
    // The file shown through the file selection window with x on X and y on Y1; its trace.
    graphs::TChartTrace* ShowWith(const std::string& name, int x, int y) {
        ShowFileWithAxes(Tmp.Root() + "data/", name, x, y);
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(Tmp.Root() + "data/" + name);
        graphs::TTeeGraph* graph = nullptr;
        graphs::TChartTrace* trace = nullptr;
        if (!window || !window->FindFileGraph(Tmp.Root() + "data/" + name, graph, trace)) return nullptr;
        Window = window;
        return trace;
    }
    graphs::TTeeGraphWin* Window = nullptr;
};

// (Q-Qo) of a cycling file storing dq is the running charge its companion computes, not the dq of each
// point; x of a battery file comes from the same companion.
TEST_F(GraphFilesApp, ChargesOfACyclingFileComeFromItsCompanionBeforeTheVariablesItStores) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<double> dq = {0, 1, 1, 1, -1, -1}; // mA.h per point
    WriteGcplWithDq(Tmp.Root() + "data/gcpl-dq.kxr", dq);
    graphs::TChartTrace* trace = ShowWith("gcpl-dq.kxr", kTimeId, kChargeId);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(trace->GetInfo().YVar, kChargeId);
    const std::vector<double> charge = {0, 1, 2, 3, 2, 1};
    ASSERT_EQ(trace->PointCount(), static_cast<int>(charge.size()));
    for (size_t i = 0; i < charge.size(); ++i)
        EXPECT_NEAR(trace->YValues()[i], charge[i], 1e-9) << i;

    // A battery: x = x0 - (b.d + c) / (n.a.F) . (Q-Qo), here 0.5 - 0.001 (Q-Qo).
    WriteGcplWithDq(Tmp.Root() + "data/battery.kxr", dq, [](datafiles::TCellCharacteristics& c) {
        using C = datafiles::TCellCharacteristics;
        c.SetU8(C::oBatteryFlag, 1);
        c.SetF32(C::oMassActive, 1000.0f); // mg
        c.SetF32(C::oXStart, 0.0f);
        c.SetF32(C::oMolWeight, 26.8015f);
        c.SetF32(C::oAtomicWeight, 7.0f);
        c.SetF32(C::oX0, 0.5f);
        c.SetI16(C::oElectrons, 1);
    });
    ASSERT_EQ(datafiles::ReadCellCharFlag(Tmp.Root() + "data/battery.kxr"), 1);
    trace = ShowWith("battery.kxr", kTimeId, kXId);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(trace->GetInfo().YVar, kXId);
    ASSERT_EQ(trace->PointCount(), static_cast<int>(charge.size()));
    for (size_t i = 0; i < charge.size(); ++i)
        EXPECT_NEAR(trace->YValues()[i], 0.5 - 0.001 * charge[i], 1e-6) << i;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A file written again in place under its name (same inode, same creation time) is read again whole at
// the next refresh, not taken for the old file grown: with other first points, with the same first
// points and more points, and with the same count and first points and another tail. A file that only
// grew shows its old and new points.
TEST_F(GraphFilesApp, AFileWrittenAnewInPlaceIsReadAgainWhole) {
    Start();
    ShowMainWindow();
    const auto write = [&](int count, double tail, int from) {
        Tmp.WriteFile("data/run.kxr",
                      graphs::test::DataFileBytes({kTimeId, kEweId}, count, 101, [=](int var, int i) {
                          return var == kTimeId ? i : (i < from ? 0.0 : tail) + 0.01 * i;
                      }));
    };
    write(6, 0, 0);
    const std::string path = Tmp.Root() + "data/run.kxr";
    graphs::TChartTrace* trace = ShowWith("run.kxr", kTimeId, kEweId);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(trace->PointCount(), 6);
    const uint64_t inode = platform::FileStampOf(path).Inode;
    struct TRewrite {
        int Count;
        double Tail; // added to the points from `From` on
        int From;
    };
    const TRewrite rewrites[] = {{8, 1.0, 0}, {8, 0.0, 0}, {10, 1.0, 4}, {10, 2.0, 4}, {12, 2.0, 4}};
    for (const TRewrite& r : rewrites) {
        SCOPED_TRACE(::testing::Message() << r.Count << " points, " << r.Tail << " from " << r.From);
        write(r.Count, r.Tail, r.From);
        ASSERT_EQ(platform::FileStampOf(path).Inode, inode) << "written in place";
        Window->RefreshGraphTraces();
        graphs::TTeeGraph* graph = nullptr;
        ASSERT_TRUE(Window->FindFileGraph(path, graph, trace));
        ASSERT_EQ(trace->PointCount(), r.Count);
        for (int i = 0; i < r.Count; ++i)
            EXPECT_NEAR(trace->YValues()[static_cast<size_t>(i)], (i < r.From ? 0.0 : r.Tail) + 0.01 * i,
                        1e-6)
                << i;
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// In the file list of the file selection window the arrow keys step through the files and go round at
// both ends: left and up to the previous file, right and down to the next.
TEST_F(GraphFilesApp, TheArrowKeysStepThroughTheListedFilesAndGoRound) {
    Start();
    ShowMainWindow();
    std::vector<std::string> paths;
    for (const char* name : {"a.kxr", "b.kxr", "c.kxr"}) {
        Tmp.WriteFile(std::string("data/") + name,
                      graphs::test::DataFileBytes({kTimeId, kEweId}, 3, 101, [](int, int i) { return i; }));
        paths.push_back(Tmp.Root() + "data/" + name);
    }
    std::vector<int> rows;
    const int files = LoadDataFileFromMenu(paths[0], [&](graphs::TLegendWin& legend) {
        legend.show();
        for (size_t k = 1; k < paths.size(); ++k) {
            TOneFileChooser chooser(paths[k]);
            UserClick(legend.bAdd);
        }
        QListWidget* list = legend.ListBox1;
        EXPECT_EQ(list->count(), 3);
        rows.push_back(list->currentRow());
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up,
                                  Qt::Key_Up, Qt::Key_Left}) {
            QTest::keyClick(list, key);
            rows.push_back(list->currentRow());
            EXPECT_EQ(legend.Model.CurrentSlot, list->currentRow() + 1);
        }
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_EQ(files, 1);
    // The last added file is current; right goes round to the first.
    EXPECT_EQ(rows, (std::vector<int>{2, 0, 1, 2, 1, 0, 2, 1}));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A file storing control/V/mA and the mode shows the rows control/V and control/mA, and both can be
// ticked; a long file name is listed cut to 60 characters.
TEST_F(GraphFilesApp, TheControlRowsOfAFileStoringControlAndModeCanBeTickedAndLongNamesAreCut) {
    Start();
    ShowMainWindow();
    const std::string folder = "data/a folder with a rather long name/and another long sub folder/";
    // The mode (a byte) says what the control value is: even points potential, odd points current.
    graphs::test::TFixtureFile control;
    control.Ids = {kTimeId, 5, 1};
    control.ExpCode = 101;
    for (int i = 0; i < 6; ++i)
        control.Points.push_back({double(i), 0.1 * i, i % 2 ? 1.0 : 2.0});
    const std::vector<uint8_t> bytes = control.Build();
    Tmp.WriteFile(folder + "control.kxr", std::string(bytes.begin(), bytes.end()));
    const std::string path = Tmp.Root() + folder + "control.kxr";
    ASSERT_GT(path.size(), 60u);
    bool shown = false;
    const int files = LoadDataFileFromMenu(path, [&](graphs::TLegendWin& legend) {
        QListWidget* list = Find<QListWidget>(&legend, "ListBox1");
        EXPECT_EQ(list->count(), 1);
        if (list->count() == 1) {
            const std::string listed = list->item(0)->text().toStdString();
            EXPECT_LE(listed.size(), 60u) << listed;
            EXPECT_NE(listed.find("..."), std::string::npos) << listed;
            EXPECT_TRUE(listed.ends_with("control.kxr")) << listed;
            EXPECT_EQ(list->item(0)->toolTip().toStdString(), path);
        }
        int rowTime = -1, rowV = -1, rowMA = -1;
        for (int r = 0; r < graphs::kVariableRows; ++r) {
            const int id = legend.RowVars[static_cast<size_t>(r)];
            if (id == kTimeId) rowTime = r;
            if (id == 19) rowV = r;
            if (id == 20) rowMA = r;
        }
        EXPECT_GE(rowV, 0);
        EXPECT_GE(rowMA, 0);
        if (rowTime < 0 || rowV < 0 || rowMA < 0) return static_cast<int>(QDialog::Rejected);
        UserChooseAxes(legend, kTimeId, 19, 20);
        EXPECT_TRUE(legend.cY1[static_cast<size_t>(rowV)]->isChecked());
        EXPECT_TRUE(legend.cY2[static_cast<size_t>(rowMA)]->isChecked());
        shown = true;
        UserClick(legend.bOK);
        return legend.result();
    });
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(shown);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(path);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = window->GetGraph(1);
    ASSERT_NE(graph, nullptr);
    std::vector<int> shownVars;
    for (int i = 0; i < graph->TraceCount(); ++i)
        shownVars.push_back(graph->Traces()->At(i)->GetInfo().YVar);
    EXPECT_EQ(shownVars, (std::vector<int>{19, 20}));
}

// The distinct files of the active graph, in trace order, as the Subtract Files page names them.
QStringList GraphFilesOfActiveGraph(analysis::TSubtractFilesPage& page) {
    QStringList names;
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    for (int i = 0; graph && i < graph->TraceCount(); ++i) {
        const QString name = QString::fromStdString(graph->Traces()->At(i)->FileRecord().FileName);
        if (!names.contains(name)) names << name;
    }
    QStringList listed;
    for (const std::string& f : page.SubtractFileList)
        listed << QString::fromStdString(f);
    EXPECT_EQ(listed, names);
    return names;
}

// The files chosen with Selector, Add Files, Load Files and File > "Load Data File..." reach the open
// analysis window's file lists at once.
TEST_F(GraphFilesApp, TheOpenAnalysisWindowListsTheFilesChosenInTheFileSelectionWindow) {
    Start();
    ShowMainWindow();
    for (const char* name : {"a.kxr", "b.kxr", "c.kxr", "d.kxr", "e.kxr"})
        Tmp.WriteFile(std::string("data/") + name,
                      graphs::test::DataFileBytes({kTimeId, kEweId}, 10, 101, [](int var, int i) {
                          return var == kTimeId ? i : 0.01 * i;
                      }));
    ASSERT_NE(ShowWith("a.kxr", kTimeId, kEweId), nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = Window->GetGraph(1);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolSubtractFiles));
    auto* page = dynamic_cast<analysis::TSubtractFilesPage*>(
        analysis::AnalysisWindow()->Page(foundation::kToolSubtractFiles));
    ASSERT_NE(page, nullptr);
    analysis::UpdateAnalysisSelection();
    ASSERT_EQ(page->cmboFile1_DIFF->count(), 1);

    auto& manager = graphs::GraphWinManager();
    std::vector<std::string> added;
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        for (const std::string& name : added)
            legend.Model.LoadFiles({Tmp.Root() + "data/" + name});
        UserChooseAxes(legend, kTimeId, kEweId);
        UserClick(legend.bOK);
        return legend.result();
    };
    added = {"b.kxr"};
    graph->PopupMnu2DPopup();
    graph->PopupMnu2D()->findChild<QAction*>("mnuFilesSelection")->trigger();
    EXPECT_EQ(graph->TraceCount(), 2);
    EXPECT_EQ(page->cmboFile1_DIFF->count(), 2) << "after Selector";
    {
        added.clear();
        TOneFileChooser chooser(Tmp.Root() + "data/c.kxr");
        graph->PopupMnu2D()->findChild<QAction*>("mnuAddFiles")->trigger();
    }
    manager.ShowLegendModal = nullptr;
    EXPECT_EQ(graph->TraceCount(), 3);
    EXPECT_EQ(page->cmboFile1_DIFF->count(), 3) << "after Add Files";

    // The other paths that change the active graph's files, each followed by the list at once.
    const auto okWithAxes = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, kTimeId, kEweId);
        UserClick(legend.bOK);
        return legend.result();
    };
    struct TPath {
        const char* Name;
        std::function<void()> Take;
        const char* Expected; // a file the list then names
    };
    const std::vector<TPath> paths = {
        {"the graph's Load Files...",
         [&] {
             TOneFileChooser chooser(Tmp.Root() + "data/d.kxr");
             manager.ShowLegendModal = okWithAxes;
             graph->PopupMnu2D()->findChild<QAction*>("mnuLoadFiles")->trigger();
             manager.ShowLegendModal = nullptr;
         },
         "d.kxr"},
        {"File > Load Data File...", [&] { LoadDataFileFromMenu(Tmp.Root() + "data/e.kxr", okWithAxes); },
         "e.kxr"},
    };
    for (const TPath& path : paths) {
        SCOPED_TRACE(path.Name);
        const QStringList before = GraphFilesOfActiveGraph(*page);
        path.Take();
        const QStringList after = GraphFilesOfActiveGraph(*page);
        EXPECT_FALSE(after.isEmpty());
        EXPECT_NE(after, before) << "the path changed the graph's files";
        if (path.Expected) {
            EXPECT_TRUE(after.contains(QString::fromStdString(Tmp.Root() + "data/" + path.Expected)));
        }
    }
    analysis::AnalysisWindow()->close();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The other paths that change the active graph's files, taken with the analysis window open: a graph added
// (its traces copied into it), a trace removed, a run's file reaching its graph, and the graphs of another
// experiment and then of the first shown again. After each, the window lists the active graph's files.
TEST_F(GraphFilesApp, TheOpenAnalysisWindowFollowsAddedGraphsRemovedTracesRunsAndExperiments) {
    // The run's CV only has to reach its graph: the simulated clock runs fast.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    for (const char* name : {"a.kxr", "b.kxr"})
        Tmp.WriteFile(std::string("data/") + name,
                      graphs::test::DataFileBytes({kTimeId, kEweId}, 10, 101, [](int var, int i) {
                          return var == kTimeId ? i : 0.01 * i;
                      }));
    ASSERT_NE(ShowWith("a.kxr", kTimeId, kEweId), nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = Window->GetGraph(1);
    auto& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
        legend.Model.LoadFiles({Tmp.Root() + "data/b.kxr"});
        EXPECT_TRUE(legend.Model.SelectVarPair(kTimeId, kEweId, true, true, false, true));
        legend.bOKClick();
        return legend.result();
    };
    graph->PopupMnu2DPopup();
    graph->PopupMnu2D()->findChild<QAction*>("mnuFilesSelection")->trigger();
    manager.ShowLegendModal = nullptr;
    ASSERT_EQ(graph->TraceCount(), 2);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), foundation::kToolSubtractFiles));
    auto* page = dynamic_cast<analysis::TSubtractFilesPage*>(
        analysis::AnalysisWindow()->Page(foundation::kToolSubtractFiles));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(GraphFilesOfActiveGraph(*page).size(), 2);

    experiments::TBrowser& browser = *main.Browser();
    const auto menuItem = [&](const char* name) {
        graphs::TTeeGraph* active = manager.GetActiveGraph();
        EXPECT_NE(active, nullptr);
        if (!active) return;
        active->PopupMnu2DPopup();
        active->PopupMnu2D()->findChild<QAction*>(name)->trigger();
    };
    std::string recorded;
    struct TPath {
        const char* Name;
        std::function<void()> Take;
        int Files; // the active graph's files after it
    };
    const std::vector<TPath> paths = {
        {"Add Graph", // the new graph's file selection opens on the copied files: OK with time and Ewe
         [&] {
             manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
                 EXPECT_TRUE(legend.Model.SelectVarPair(kTimeId, kEweId, true, true, false, true));
                 legend.bOKClick();
                 return legend.result();
             };
             menuItem("mnuAddGraph");
             manager.ShowLegendModal = nullptr;
         },
         2},
        {"Remove Trace",
         [&] {
             Boxes.Answer({platform::IDOK});
             menuItem("mnuRemoveTrace");
         },
         1},
        {"a run's file reaching its graph", [&] { recorded = RecordCv(103, 1, "cv.kxr"); }, 1},
        {"another experiment",
         [&] {
             ASSERT_TRUE(browser.AddExperiment());
             browser.ForceSelection(4);
         },
         0},
        {"the first experiment again",
         [&] {
             browser.SetCurExperiment(0);
             browser.ForceSelection(5);
         },
         1},
    };
    for (const TPath& path : paths) {
        SCOPED_TRACE(path.Name);
        path.Take();
        ASSERT_FALSE(HasFatalFailure());
        // The list names the active graph's files (checked inside).
        const QStringList after = GraphFilesOfActiveGraph(*page);
        EXPECT_EQ(after.size(), path.Files) << after.join(' ').toStdString();
        if (!recorded.empty() && path.Files > 0) {
            EXPECT_TRUE(after.contains(QString::fromStdString(recorded))) << after.join(' ').toStdString();
        }
    }
    ASSERT_NE(analysis::AnalysisWindow(), nullptr);
    analysis::AnalysisWindow()->close();
}

// The 3D view chosen in the file selection window leaves the traces of the 2D chart as they were.
TEST_F(GraphFilesApp, TheThreeDViewLeavesTheTwoDimensionalTracesAlone) {
    Start();
    ShowMainWindow();
    constexpr int kCycleId = 24;
    Tmp.WriteFile("data/cycles.kxr",
                  graphs::test::DataFileBytes({kTimeId, kEweId, kCycleId}, 60, 6, [](int var, int i) {
                      return var == kTimeId ? i : var == kEweId ? 0.01 * (i % 20) : i / 20;
                  }));
    graphs::TChartTrace* before = ShowWith("cycles.kxr", kTimeId, kEweId);
    ASSERT_NE(before, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = Window->GetGraph(1);
    ASSERT_EQ(graph->TraceCount(), 1);
    auto& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, kTimeId, kEweId, kCycleId);
        UserClick(legend.bOK);
        return legend.result();
    };
    graph->PopupMnu2DPopup();
    graph->PopupMnu2D()->findChild<QAction*>("mnu3D")->trigger();
    manager.ShowLegendModal = nullptr;
    ASSERT_TRUE(graph->Show3D) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(graph->TraceCount(), 1);
    EXPECT_EQ(graph->Traces()->At(0), before) << "the 2D trace is the same, not made again";
    EXPECT_EQ(before->GetInfo().XVar, kTimeId);
    EXPECT_EQ(before->GetInfo().YVar, kEweId);
}

// In the scroll mode the mouse over a trace shows the pointing hand (a press selects the trace); in
// another mode, and beside the trace, the mode's own cursor.
TEST_F(GraphFilesApp, TheMouseOverATraceShowsTheHandInTheScrollModeOnly) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/line.kxr",
                  graphs::test::DataFileBytes({kTimeId, kEweId}, 50, 101,
                                              [](int var, int i) { return var == kTimeId ? i : 0.02 * i; }));
    graphs::TChartTrace* trace = ShowWith("line.kxr", kTimeId, kEweId);
    ASSERT_NE(trace, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = Window->GetGraph(1);
    QCustomPlot* chart = graph->DataChart2D();
    Window->resize(800, 600);
    Pump(50);
    chart->replot();
    auto moveTo = [&](double x, double y) {
        const QPointF p(chart->xAxis->coordToPixel(x), chart->yAxis->coordToPixel(y));
        QMouseEvent move(QEvent::MouseMove, p, chart->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        return chart->cursor().shape();
    };
    Window->btnScroll->click();
    const Qt::CursorShape scroll = chart->cursor().shape();
    EXPECT_NE(scroll, Qt::PointingHandCursor);
    EXPECT_EQ(moveTo(25, 0.5), Qt::PointingHandCursor) << "on the trace";
    EXPECT_EQ(moveTo(40, 0.1), scroll) << "beside it";
    EXPECT_EQ(moveTo(10, 0.2), Qt::PointingHandCursor);
    Window->btnSelection->click();
    const Qt::CursorShape selection = chart->cursor().shape();
    EXPECT_EQ(moveTo(25, 0.5), selection);
    // A trace added while the scroll mode is on shows the hand too.
    Window->btnScroll->click();
    Tmp.WriteFile("data/other.kxr",
                  graphs::test::DataFileBytes({kTimeId, kEweId}, 50, 101, [](int var, int i) {
                      return var == kTimeId ? i : 0.8 - 0.01 * i;
                  }));
    ASSERT_NE(graphs::test::ShowFileTrace(graph, Tmp.Root() + "data/other.kxr", kTimeId, kEweId), nullptr);
    chart->replot();
    EXPECT_EQ(moveTo(40, 0.4), Qt::PointingHandCursor);
}

// Alt+A, Alt+X and Alt+Y rescale as the items of the autoscale button, which takes the picture and the
// caption of the item chosen last; the options keep it.
TEST_F(GraphFilesApp, TheAutoscaleKeysPicturesAndTheLastItemChosen) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A technique shows beside the main window's graph, which the keys then reach.
    constexpr int32_t kCvTechID = 103;
    ASSERT_TRUE(AddTechniqueFromTree(kCvTechID));
    main.Browser()->ForceSelection(5);
    Tmp.WriteFile("data/scale.kxr",
                  graphs::test::DataFileBytes({kTimeId, kEweId}, 50, 101,
                                              [](int var, int i) { return var == kTimeId ? i : 0.02 * i; }));
    ASSERT_NE(ShowWith("scale.kxr", kTimeId, kEweId), nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = Window->GetGraph(1);
    QCustomPlot* chart = graph->DataChart2D();
    QApplication::setActiveWindow(Window->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window->window()));
    std::set<qint64> pictures;
    const struct {
        const char* Item;
        Qt::Key Key;
        bool X, Y;
        const char* Caption;
    } keys[] = {{"mnuAutoScaleXAxis", Qt::Key_X, true, false, "X Axis"},
                {"mnuAutoScaleY1Axis", Qt::Key_Y, false, true, "Y1 Axis"},
                {"mnuAutoScaleAllAxes", Qt::Key_A, true, true, "All"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Item);
        QAction* item = Window->findChild<QAction*>(k.Item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), QKeySequence(QKeyCombination(Qt::AltModifier, k.Key)));
        ASSERT_FALSE(item->icon().isNull());
        pictures.insert(item->icon().cacheKey());
        chart->xAxis->setRange(-500, 500);
        chart->yAxis->setRange(-50, 50);
        graph->setFocus();
        QTest::keyClick(graph, k.Key, Qt::AltModifier);
        EXPECT_EQ(chart->xAxis->range().upper < 100, k.X);
        EXPECT_EQ(chart->yAxis->range().upper < 10, k.Y);
        EXPECT_EQ(Window->btnAutoScale->icon().cacheKey(), item->icon().cacheKey());
        EXPECT_EQ(Window->btnAutoScale->toolTip().toStdString(), k.Caption);
        EXPECT_EQ(foundation::UserSettings().LastScaleSelected, k.Caption);
    }
    QAction* y2 = Window->findChild<QAction*>("mnuAutoScaleY2Axis");
    ASSERT_NE(y2, nullptr);
    EXPECT_TRUE(y2->shortcut().isEmpty());
    pictures.insert(y2->icon().cacheKey());
    EXPECT_EQ(pictures.size(), 4u);
    y2->trigger();
    EXPECT_EQ(foundation::UserSettings().LastScaleSelected, "Y2 Axis");
}

// The rows and the columns of graphs go back to halves when the window is resized, and when a graph
// comes or goes.
TEST_F(GraphFilesApp, TheGraphRowsAndColumnsGoBackToHalves) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    // A technique shows beside the main window's graph.
    constexpr int32_t kCvTechID = 103;
    ASSERT_TRUE(AddTechniqueFromTree(kCvTechID));
    main.Browser()->ForceSelection(5);
    Tmp.WriteFile("data/four.kxr",
                  graphs::test::DataFileBytes({kTimeId, kEweId}, 10, 101,
                                              [](int var, int i) { return var == kTimeId ? i : 0.02 * i; }));
    ASSERT_NE(ShowWith("four.kxr", kTimeId, kEweId), nullptr) << ::testing::PrintToString(Boxes.Texts());
    Window->SetGraphCount(4);
    ASSERT_EQ(Window->GraphCount(), 4);
    auto* rows = Window->findChild<QSplitter*>("Splitter1");
    auto* upper = Window->findChild<QSplitter*>("Panel2");
    auto* lower = Window->findChild<QSplitter*>("Panel3");
    ASSERT_TRUE(rows && upper && lower);
    auto halves = [](QSplitter* s) {
        const QList<int> sizes = s->sizes();
        return sizes.size() == 2 && std::abs(sizes[0] - sizes[1]) <= 1 + s->handleWidth();
    };
    ASSERT_TRUE(Window->isVisible());
    QWidget* top = Window->window(); // the main window where the graph window is docked, or its own
    top->resize(top->width() - 100, top->height() - 40);
    Pump(50);
    ASSERT_GT(rows->height(), 100);
    EXPECT_TRUE(halves(rows)) << GraphFilesSizes(rows);
    rows->setSizes({rows->height() * 5 / 6, rows->height() / 6});
    upper->setSizes({upper->width() * 5 / 6, upper->width() / 6});
    lower->setSizes({lower->width() / 6, lower->width() * 5 / 6});
    ASSERT_FALSE(halves(rows)) << GraphFilesSizes(rows);
    top->resize(top->width() + 100, top->height() + 40);
    Pump(50);
    EXPECT_TRUE(halves(rows)) << GraphFilesSizes(rows);
    EXPECT_TRUE(halves(upper)) << GraphFilesSizes(upper);
    EXPECT_TRUE(halves(lower)) << GraphFilesSizes(lower);
    rows->setSizes({rows->height() * 5 / 6, rows->height() / 6});
    ASSERT_TRUE(Window->RemoveGraph(Window->GetGraph(4)));
    Pump(50);
    EXPECT_TRUE(halves(rows)) << GraphFilesSizes(rows);
}

// User representations are listed in blue, in the representation box and in the Plot menu, where the
// mark of the representation shown is a picture: blue for a user representation, black for another.
TEST_F(GraphFilesApp, UserRepresentationsAreBlueAndTheirMarkIsABlueCheck) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/rep.kxr", graphs::test::DataFileBytes({kTimeId, kEweId}, 20, 101, [](int var, int i) {
                      return var == kTimeId ? i : 0.02 * i;
                  }));
    graphs::TGraphRepresentation mine;
    mine.Name = "My potential";
    mine.XVar = kTimeId;
    mine.Y1Var = kEweId;
    ASSERT_GE(graphs::UserRepresentations().Add(mine), 0);
    // The file selection window's representation box.
    bool inspected = false;
    LoadDataFileFromMenu(Tmp.Root() + "data/rep.kxr", [&](graphs::TLegendWin& legend) {
        auto* choices = Find<QComboBox>(&legend, "cbGraph");
        const int userChoice = choices->findText("My potential"),
                  standardChoice = choices->findText("Ewe vs. t");
        EXPECT_GE(userChoice, 0);
        EXPECT_GE(standardChoice, 0);
        if (userChoice >= 0) {
            EXPECT_EQ(choices->itemData(userChoice, Qt::ForegroundRole).value<QBrush>().color(),
                      QColor(Qt::blue));
        }
        if (standardChoice >= 0) {
            EXPECT_FALSE(choices->itemData(standardChoice, Qt::ForegroundRole).isValid());
        }
        inspected = true;
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(inspected);
    ASSERT_NE(ShowWith("rep.kxr", kTimeId, kEweId), nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = Window->GetGraph(1);

    QComboBox* box = Window->cmboRepresentation;
    const int userRow = box->findText("My potential"), standardRow = box->findText("Ewe vs. t");
    ASSERT_GE(userRow, 0);
    ASSERT_GE(standardRow, 0);
    EXPECT_EQ(box->itemData(userRow, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_FALSE(box->itemData(standardRow, Qt::ForegroundRole).isValid());
    EXPECT_NE(box->palette().color(QPalette::ButtonText), QColor(Qt::blue))
        << box->currentText().toStdString();

    // The Plot menu: the blue pixels of an item's name and of its mark, and the black ones of its mark.
    struct TLook {
        int BlueName = 0, BlueMark = 0, BlackMark = 0;
    };
    auto menuShows = [&](const QString& caption, bool expectChecked) {
        TLook look;
        graph->PopupMnu2DPopup();
        QMenu* plot = graph->PopupMnu2D()->findChild<QMenu*>("mnuPlot");
        plot->popup(QPoint(0, 0));
        Pump(20);
        QAction* item = nullptr;
        for (QAction* a : plot->actions())
            if (a->text() == caption) item = a;
        EXPECT_NE(item, nullptr) << caption.toStdString();
        if (!item) return look;
        EXPECT_EQ(item->isChecked(), expectChecked) << caption.toStdString();
        const QImage image = plot->grab().toImage();
        const QRect r = plot->actionGeometry(item);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const bool mark = x < r.left() + 20;
                if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                    ++(mark ? look.BlueMark : look.BlueName);
                if (mark && c.red() < 40 && c.green() < 40 && c.blue() < 40) ++look.BlackMark;
            }
        plot->hide();
        return look;
    };
    // The standard representation fits first and carries the mark, black.
    TLook standard = menuShows("Ewe vs. t", true);
    EXPECT_EQ(standard.BlueName + standard.BlueMark, 0);
    EXPECT_GT(standard.BlackMark, 5) << "the black check";
    TLook user = menuShows("My potential", false);
    EXPECT_GT(user.BlueName, 10) << "the blue name";
    EXPECT_EQ(user.BlueMark + user.BlackMark, 0);
    // A user representation that alone fits what the graph shows carries the mark, blue.
    graphs::TGraphRepresentation inverse;
    inverse.Name = "Time against potential";
    inverse.XVar = kEweId;
    inverse.Y1Var = kTimeId;
    ASSERT_GE(graphs::UserRepresentations().Add(inverse), 0);
    int index = -1;
    ASSERT_TRUE(graphs::UserRepresentations().FindByName(inverse.Name, index));
    ASSERT_TRUE(graph->ApplyRepresentation(index, graphs::UserRepresentations(), false, false, true));
    ASSERT_EQ(box->currentText().toStdString(), inverse.Name);
    EXPECT_EQ(box->palette().color(QPalette::ButtonText), QColor(Qt::blue)) << "the box shows it in blue";
    user = menuShows("Time against potential", true);
    EXPECT_GT(user.BlueName, 10);
    EXPECT_GT(user.BlueMark, 5) << "the blue check";
    EXPECT_EQ(user.BlackMark, 0);

    // A representation chosen in the Plot menu gives the keys back to the graph.
    QApplication::setActiveWindow(Window->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window->window()));
    Window->cmboRepresentation->setFocus();
    ASSERT_FALSE(graph->hasFocus());
    graph->PopupMnu2DPopup();
    for (QAction* a : graph->PopupMnu2D()->findChild<QMenu*>("mnuPlot")->actions())
        if (a->text() == "My potential") a->trigger();
    EXPECT_TRUE(graph->hasFocus());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// An own representation is drawn as its own axes say wherever it sits in the list of own ones: the
// places that hold the frequency and stack-element entries among the standard representations give it
// no frequency choice and no stack elements.
TEST_F(GraphFilesApp, AnOwnRepresentationIsDrawnAlikeWhateverItsPlaceInTheList) {
    Start();
    ShowMainWindow();
    constexpr int kFreqId = 32;
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/own.kxr",
                  graphs::test::DataFileBytes({kTimeId, kEweId, kFreqId}, 6, 101, [](int var, int i) {
                      return var == kFreqId ? (i % 2 ? 10.0 : 1000.0) : var == kTimeId ? i : 0.02 * i;
                  }));
    for (int k = 1; k <= 32; ++k) {
        graphs::TGraphRepresentation own;
        own.Name = "Own " + std::to_string(k);
        own.XVar = kTimeId;
        own.Y1Var = kEweId;
        ASSERT_GE(graphs::UserRepresentations().Add(own), 0);
    }
    ShowFileWithAxes(Tmp.Root() + "data/", "own.kxr", kTimeId, kEweId);
    graphs::TTeeGraph* graph = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(graph, nullptr);
    int asked = 0;
    graphs::GraphWinServices().ChooseFrequencies.Bind(
        [&](const std::vector<float>& offered, std::vector<float>& checked) {
            ++asked;
            checked = offered;
            return true;
        });
    for (int k = 1; k <= 32; ++k) {
        const QString name = QString::fromStdString("Own " + std::to_string(k));
        graph->PopupMnu2DPopup();
        bool listed = false;
        for (QAction* a : graph->PopupMnu2D()->findChild<QMenu*>("mnuPlot")->actions())
            if (a->text() == name) {
                listed = true;
                a->trigger();
            }
        graph->PopupMnu2D()->hide();
        EXPECT_TRUE(listed) << name.toStdString();
        EXPECT_EQ(asked, 0) << name.toStdString() << ": a frequency choice";
        ASSERT_EQ(graph->TraceCount(), 1) << name.toStdString();
        EXPECT_EQ(graph->Traces()->At(0)->GetInfo().XVar, kTimeId) << name.toStdString();
        EXPECT_EQ(graph->Traces()->At(0)->GetInfo().YVar, kEweId) << name.toStdString();
        asked = 0;
    }
    graphs::GraphWinServices().ChooseFrequencies.Unbind();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The open lists of representations, in the file selection window and in the graph window's box, paint
// the names of the user's representations blue and the standard ones in the window's text colour.
TEST_F(GraphFilesApp, TheOpenRepresentationListsPaintTheUsersNamesBlue) {
    Start();
    ShowMainWindow();
    Tmp.WriteFile("data/mine.kxr",
                  graphs::test::DataFileBytes({kTimeId, kEweId}, 20, 101,
                                              [](int var, int i) { return var == kTimeId ? i : 0.02 * i; }));
    graphs::TGraphRepresentation mine;
    mine.Name = "My potential";
    mine.XVar = kTimeId;
    mine.Y1Var = kEweId;
    ASSERT_GE(graphs::UserRepresentations().Add(mine), 0);
    auto paintedBlue = [](QComboBox* box, const char* name) {
        const int row = box->findText(name);
        EXPECT_GE(row, 0) << name;
        if (row < 0) return false;
        box->showPopup();
        // The row under the pointer is highlighted: the pointer rests on another row, the last.
        UserHover(box->view(), box->model()->index(box->count() - 1, 0));
        lu::test::Pump(20);
        const bool blue = RowTextIsBlue(box->view(), row);
        box->hidePopup();
        return blue;
    };
    bool inspected = false;
    LoadDataFileFromMenu(Tmp.Root() + "data/mine.kxr", [&](graphs::TLegendWin& legend) {
        auto* choices = Find<QComboBox>(&legend, "cbGraph");
        EXPECT_TRUE(paintedBlue(choices, "My potential"));
        EXPECT_FALSE(paintedBlue(choices, "Ewe vs. t"));
        inspected = true;
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_TRUE(inspected);
    ASSERT_NE(ShowWith("mine.kxr", kTimeId, kEweId), nullptr) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_TRUE(paintedBlue(Window->cmboRepresentation, "My potential"));
    EXPECT_FALSE(paintedBlue(Window->cmboRepresentation, "Ewe vs. t"));
}

// File > "Load Data File..." of files with no graph style beside them: the file selection window asks with
// axes ticked (the technique's pair; time and Ewe for a file of no technique), and OK as it comes shows them.
TEST_F(GraphFilesApp, LoadDataFileOfAFileWithoutGraphStyleAsksWithAxesTicked) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    struct TCase {
        const char* Name;
        std::vector<int> Vars;
        int16_t ExpCode;
    };
    // An impedance file (frequency, Re(Z), -Im(Z), |Z|, Phase(Z)) and one of no technique (I, Ewe, time),
    // as an imported text file is.
    const TCase cases[] = {{"peis.kxr", {32, 37, 38, 36, 35}, static_cast<int16_t>(catalogue::expcode::PEIS)},
                           {"none.kxr", {8, 6, 4}, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tmp.WriteFile(std::string("data/") + c.Name,
                      graphs::test::DataFileBytes(c.Vars, 20, c.ExpCode,
                                                  [](int var, int i) { return var + 0.5 * i + 1; }));
        std::string ticked;
        const int listed =
            LoadDataFileFromMenu(Tmp.Root() + "data/" + c.Name, [&](graphs::TLegendWin& legend) {
                legend.show();
                Pump(10);
                for (int r = 0; r < graphs::kVariableRows; ++r)
                    for (auto* boxes : {&legend.cX, &legend.cY1, &legend.cY2})
                        if ((*boxes)[static_cast<size_t>(r)]->isVisible() &&
                            (*boxes)[static_cast<size_t>(r)]->isChecked())
                            ticked += (boxes == &legend.cX ? "X" : boxes == &legend.cY1 ? "Y1" : "Y2");
                UserClick(legend.bOK);
                return legend.result();
            });
        ASSERT_EQ(listed, 1);
        std::sort(ticked.begin(), ticked.end()); // one X and one Y1, whatever their rows
        EXPECT_EQ(ticked, "1XY") << "asked with nothing ticked";
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->ContainsFile(Tmp.Root() + "data/" + c.Name))
            << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
    }
}

} // namespace
} // namespace lu::app::test
