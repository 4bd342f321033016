// The print page and the settings viewer against the paths that change what they show: the trace chosen,
// added and removed, the files chosen again, graphs added, activated and removed, units and axis
// processes changed, a cycle chosen, and a run's file reaching the graph and growing while the window is
// open. After each path the window, opened from the active graph as a user opens it, shows what the
// program holds now, and what it shows equals what it shows once refreshed.
#include "AppFixture.h"
#include "MainWindowDriver.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QLineEdit>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/ParamBlocks.h"
#include "catalogue/TechniqueTables.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/LogHistory.h"
#include "datafiles/LogModule.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuFormat.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/tests/RecordingPrinter.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/TeePrint.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "textio/SettingsDescription.h"
#include "SimulatorControl.h"

namespace lu::app::test {
namespace {

constexpr int kPsTimeId = 4, kPsEweId = 6, kPsCurrentId = 8, kPsCycleId = 24;
constexpr int16_t kPsCvCode = 6;
constexpr int32_t kPsOcvTechId = 100;

struct TPsPath {
    const char* Name;
    std::function<void()> Take;
};

// The distinct files of the graph's traces, by the name the user opened, in trace order.
std::vector<std::string> PsGraphFiles(graphs::TTeeGraph* g) {
    std::vector<std::string> files;
    for (int i = 0; i < g->Traces()->Count(); ++i) {
        const std::string name = g->Traces()->At(i)->DataFileName();
        if (std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
    }
    return files;
}

std::string PsWithoutFolder(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The number of points a data file holds now, as its header says.
int32_t PsFilePoints(const std::string& path) {
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    datafiles::ClearFileRecord(header, rec);
    EXPECT_TRUE(datafiles::OpenFileData(path, header, rec)) << path;
    const int32_t n = header.NbPoints;
    datafiles::ClearFileRecord(header, rec);
    return n;
}

// The texts a page printed on a recording printer, one string.
std::string PsPrintedTexts(graphs::TTeePrintFrm& w) {
    graphs::test::TRecordingPrinter printer;
    EXPECT_TRUE(w.PrintPageOn(printer));
    std::string all;
    for (const graphs::test::TPrintedText& t : printer.Texts())
        all += t.Text.toStdString() + "\n";
    return all;
}

class PrintAndSettingsPathsApp : public AppTest {
protected:
    graphs::TTeeGraphWin* Win() const { return graphs::GraphWinManager().GetActiveWin(); }
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }
    std::string Data(const std::string& name) const { return Tmp.Root() + "data/" + name; }

    void PsMenuItem(graphs::TTeeGraph* graph, const char* name) {
        ASSERT_NE(graph, nullptr);
        graph->PopupMnu2DPopup();
        QAction* action = graph->PopupMnu2D()->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // The item of the active graph's menu and `act` on the modal window it opens.
    template <class W> void PsRunItem(const char* item, const std::function<void(W&)>& act) {
        ASSERT_NE(Active(), nullptr);
        Active()->PopupMnu2DPopup();
        RunModal<W>(Active()->PopupMnu2D()->findChild<QAction*>(item), act);
    }

    // A data file of time, Ewe, I and the cycle number (two cycles), with a text log beside it whose run
    // information names the file, so that each file's history tells which file it is.
    void PsWriteFile(const std::string& name, int points, double slope) {
        Tmp.WriteFile("data/" + name,
                      graphs::test::DataFileBytes({kPsTimeId, kPsEweId, kPsCurrentId, kPsCycleId}, points,
                                                  kPsCvCode, [&](int var, int i) {
                                                      return var == kPsTimeId    ? i
                                                             : var == kPsEweId   ? slope * i
                                                             : var == kPsCycleId ? (2 * i < points ? 1 : 2)
                                                                                 : 1e-3 * (i + 1);
                                                  }));
        datafiles::TLogHead head;
        head.ExpCode = kPsCvCode;
        datafiles::InitCellCharacteristics(head.CellChar);
        head.LogRecord.SetU8(textio::TRunChannelInfo::oChannel, 3);
        head.LogRecord.SetI32(textio::TRunChannelInfo::oSerial, -1);
        head.RunInfo.SetU8(textio::TRunRecord::oModel, 2);
        head.RunInfo.SetStr(textio::TRunRecord::oPath, 255, "C:\\data\\" + name);
        head.Params.NbSweep = 1;
        head.Params.NbParam = catalogue::TechniqueTables().NB_PARAM_GRID[kPsCvCode];
        head.Params.BufSize =
            catalogue::AllocParamBuffer(head.Params.pBuf, kPsCvCode, 1,
                                        catalogue::TechniqueTables().PARAM_TYPE_FILE, head.Params.NbParam);
        ASSERT_GT(head.Params.BufSize, 0);
        std::fill(head.Params.pBuf.begin(), head.Params.pBuf.end(), uint8_t{0});
        std::string log = Data(name);
        log.replace(log.size() - 4, 4, ".kxl");
        datafiles::TSettingsOutput out;
        out.Target = datafiles::stFile;
        ASSERT_TRUE(textio::WriteRunInfo(catalogue::TechniqueTables(), out, datafiles::kLogFileHeader, log,
                                         head, {}, {}));
    }

    // `act`, the file selection window it opens answered with OK on these files (added first), time
    // against Ewe.
    void PsChooseFilesAfter(const std::function<void()>& act, const std::vector<std::string>& files) {
        auto& manager = graphs::GraphWinManager();
        manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
            if (!files.empty()) legend.Model.LoadFiles(files);
            EXPECT_TRUE(legend.Model.SelectVarPair(kPsTimeId, kPsEweId, true, true, false, true));
            legend.bOKClick();
            return legend.result();
        };
        act();
        manager.ShowLegendModal = nullptr;
    }

    // A click on the active graph's legend row of a trace of another file than the selected one.
    void PsClickOtherLegendRow() {
        graphs::TTeeGraph* g = Active();
        ASSERT_NE(g, nullptr);
        const std::string selected = g->Traces()->SelectedTrace()->DataFileName();
        QCustomPlot* chart = g->DataChart2D();
        chart->replot();
        for (int i = 0; i < chart->legend->itemCount(); ++i) {
            auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i));
            if (!item) continue;
            for (int k = 0; k < g->Traces()->Count(); ++k) {
                graphs::TChartTrace* t = g->Traces()->At(k);
                if (t->Plottable() != item->plottable() || t->DataFileName() == selected) continue;
                QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, item->rect().center());
                ASSERT_EQ(g->Traces()->SelectedTrace(), t);
                return;
            }
        }
        ADD_FAILURE() << "no legend row of another file";
    }

    void PsClickGraph(int slot) {
        graphs::TTeeGraph* g = Win()->GetGraph(slot);
        ASSERT_NE(g, nullptr);
        QCustomPlot* chart = g->DataChart2D();
        QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, chart->axisRect()->rect().center());
        ASSERT_EQ(Active(), g);
    }

    // The scene: a graph of a and b; c waits in the folder.
    void PsScene() {
        Start();
        ShowMainWindow();
        // The graph shows beside the technique's form, as a user sees it.
        ASSERT_NE(ShowTechniqueForm(0), nullptr);
        std::filesystem::create_directories(Tmp.Root() + "data");
        PsWriteFile("a.kxr", 30, 0.01);
        PsWriteFile("b.kxr", 40, 0.02);
        PsWriteFile("c.kxr", 50, 0.03);
        ASSERT_FALSE(HasFatalFailure());
        ShowFileWithAxes(Tmp.Root() + "data/", "a.kxr", kPsTimeId, kPsEweId);
        ASSERT_NE(Active(), nullptr);
        PsChooseFilesAfter([&] { PsMenuItem(Active(), "mnuFilesSelection"); }, {Data("b.kxr")});
        ASSERT_EQ(Active()->TraceCount(), 2);
    }

    // Every path a user takes that changes what the two windows show when opened next; the graphs are
    // those of the program at the time.
    std::vector<TPsPath> PsPaths() {
        return {
            {"trace choice (the legend)", [&] { PsClickOtherLegendRow(); }},
            {"trace add (Add Files...)",
             [&] {
                 TOneFileChooser chooser(Data("c.kxr"));
                 PsChooseFilesAfter([&] { PsMenuItem(Active(), "mnuAddFiles"); }, {});
             }},
            {"trace remove",
             [&] {
                 Boxes.Answer({platform::IDOK});
                 PsMenuItem(Active(), "mnuRemoveTrace");
             }},
            {"file selection (Selector)",
             [&] {
                 PsChooseFilesAfter([&] { PsMenuItem(Active(), "mnuFilesSelection"); }, {Data("a.kxr")});
             }},
            {"graph add", [&] { PsChooseFilesAfter([&] { PsMenuItem(Active(), "mnuAddGraph"); }, {}); }},
            {"graph activate", [&] { PsClickGraph(1); }},
            {"unit change",
             [&] {
                 RunGraphPropertiesOf(
                     Active(),
                     [](graphs::TGraphPropertiesWin& w) {
                         UserClick(Find<QPushButton>(&w, "pnlUnits"));
                         UserTick(Find<QCheckBox>(&w, "cbE"));
                         UserPick(Find<QComboBox>(&w, "cmbo_unit_E"), "mV");
                     },
                     true);
             }},
            {"axis-process change",
             [&] {
                 RunGraphPropertiesOf(
                     Active(),
                     [](graphs::TGraphPropertiesWin& w) {
                         UserClick(Find<QPushButton>(&w, "pnlAxes"));
                         UserTick(Find<QCheckBox>(&w, "ckbY1process"));
                     },
                     true);
             }},
            {"cycle choice",
             [&] {
                 graphs::TTeeGraphWin* w = Win();
                 ASSERT_TRUE(w->chkCycleLoopSelection->isEnabled());
                 UserClick(w->chkCycleLoopSelection);
                 UserClick(w->sbMore);
             }},
            {"graph remove",
             [&] {
                 PsClickGraph(2);
                 PsMenuItem(Active(), "mnuRemoveGraph");
                 ASSERT_EQ(Win()->GraphCount(), 1);
             }},
        };
    }

    // A long OCV started on channel 1 of the simulated instrument, its file data/<name> shown by the
    // graph; the experiment.
    experiments::TExperiment* PsStartLongRun(const std::string& name) {
        experiments::TfMainForm& form = Program->MainForm();
        ConnectSimulator({1});
        if (HasFatalFailure()) return nullptr;
        experiments::TBrowser& browser = *form.Browser();
        browser.ForceSelection(4);
        EXPECT_TRUE(browser.RemoveTechniques());
        EXPECT_TRUE(AddTechniqueFromTree(kPsOcvTechId));
        editors::TTechniqueForm* ocv = ShowTechniqueForm(0);
        EXPECT_NE(ocv, nullptr);
        if (!ocv) return nullptr;
        auto* rest = Find<editors::TTimeEditCombo>(ocv, "tecmbo_Duration");
        if (!rest) return nullptr;
        lu::test::TypeDuration(*rest, "min", "10");
        {
            lu::test::TOneSaveAnswer save(Data(name));
            UserClick(Find<QPushButton>(&form, "sbtnRun"));
        }
        experiments::TExperiment* e = browser.GetCurExperiment();
        EXPECT_TRUE(e->IsRunning()) << ::testing::PrintToString(Boxes.Texts());
        return e;
    }
    void PsStopRun(experiments::TExperiment& e) {
        UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnStop"));
        EXPECT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
        e.CloseConnection();
    }
    // The trace of the active graph that shows the file now (the graph may make it anew), null when none.
    graphs::TChartTrace* PsTraceOf(const std::string& file) const {
        graphs::TTeeGraph* g = Active();
        for (int i = 0; g && i < g->Traces()->Count(); ++i)
            if (g->Traces()->At(i)->DataFileName() == file) return g->Traces()->At(i);
        return nullptr;
    }
    // The run's file, once the active graph has read points of it; empty when it does not.
    std::string PsLiveFile(experiments::TExperiment& e) {
        const std::vector<std::string> names = e.GetFilesName();
        EXPECT_EQ(names.size(), 1u);
        if (names.empty()) return {};
        const std::string file = names.front();
        const bool shown = lu::test::PumpUntil(
            [&] {
                const graphs::TChartTrace* t = PsTraceOf(file);
                return t && t->PointCount() > 0;
            },
            20000);
        EXPECT_TRUE(shown) << file;
        return shown ? file : std::string();
    }
    // Points of the file that the active graph shows (0 without a trace of it).
    int PsShownPoints(const std::string& file) const {
        const graphs::TChartTrace* t = PsTraceOf(file);
        return t ? t->PointCount() : 0;
    }
};

// The print page, opened from the active graph after each path: its LOG column holds the history of the
// trace the legend has chosen, its page draws the chart's axes as the chart shows them now, and its
// preview is what a refresh of the page (another tab and back) builds. Then, open while a run records,
// the preview follows the growing chart.
TEST_F(PrintAndSettingsPathsApp, ThePrintPageShowsWhatEachPathLeavesAndFollowsARunWhileOpen) {
    PsScene();
    ASSERT_FALSE(HasFatalFailure());
    // `namedInHistory`: the file's text log names it (the files of the scene).
    const auto check = [&](bool namedInHistory) {
        graphs::TChartTrace* selected = Active()->Traces()->SelectedTrace();
        ASSERT_NE(selected, nullptr);
        std::vector<std::string> lines;
        ASSERT_TRUE(graphs::RenderFileHistory(selected->FileRecord(), lines));
        std::string history;
        for (size_t k = 0; k < lines.size(); ++k)
            history += (k ? "\n" : "") + lines[k];
        const std::string xTitle = Active()->DataChart2D()->xAxis->label().toStdString();
        const std::string yTitle = Active()->DataChart2D()->yAxis->label().toStdString();
        PsRunItem<graphs::TTeePrintFrm>("mnuPrint", [&](graphs::TTeePrintFrm& w) {
            Pump(20); // the window as the user first sees it
            EXPECT_EQ(platform::ToWin1252(w.EditorLOG->toPlainText()), history);
            if (namedInHistory) {
                EXPECT_NE(history.find("File : " + PsWithoutFolder(selected->DataFileName())),
                          std::string::npos)
                    << history;
            }
            const std::string printed = PsPrintedTexts(w);
            EXPECT_NE(printed.find(xTitle + "\n"), std::string::npos) << xTitle << "\n" << printed;
            EXPECT_NE(printed.find(yTitle + "\n"), std::string::npos) << yTitle << "\n" << printed;
            const QImage shown = w.PreviewImage();
            UserClickTab(w.PageControl1, 1);
            UserClickTab(w.PageControl1, 0);
            EXPECT_TRUE(shown == w.PreviewImage());
        });
    };
    for (const TPsPath& path : PsPaths()) {
        SCOPED_TRACE(path.Name);
        path.Take();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Boxes.Texts().size() <= 1u) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        check(true);
    }

    // A run's file reaches the graph; while the page is open, the chart grows.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    experiments::TExperiment* e = PsStartLongRun("live.kxr");
    ASSERT_NE(e, nullptr);
    const std::string live = PsLiveFile(*e);
    ASSERT_FALSE(live.empty());
    PsRunItem<graphs::TTeePrintFrm>("mnuPrint", [&](graphs::TTeePrintFrm& w) {
        SCOPED_TRACE("a run's points arriving while the page is open");
        Pump(20);
        const QImage opened = w.PreviewImage();
        const int before = PsShownPoints(live);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return PsShownPoints(live) >= before + 2; }, 20000));
        EXPECT_TRUE(lu::test::PumpUntil([&] { return w.PreviewImage() != opened; }, 3000))
            << before << " -> " << PsShownPoints(live);
    });
    PsStopRun(*e);
    {
        SCOPED_TRACE("a run's file reaching the graph");
        check(false);
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The settings viewer, opened from the active graph after each path: it lists the files of the graph's
// traces, shows the one the legend has chosen with its points and bytes as the file holds them, and its
// text is what picking the file again shows. Then, open while a run records, it follows the file.
TEST_F(PrintAndSettingsPathsApp, TheSettingsViewerShowsWhatEachPathLeavesAndFollowsARunWhileOpen) {
    PsScene();
    ASSERT_FALSE(HasFatalFailure());
    // What the viewer shows of the file picked in its list, checked against the program and the file.
    const auto expectShown = [&](graphs::TSettingWin& w, const std::string& file) {
        EXPECT_EQ(PsWithoutFolder(platform::ToWin1252(w.cbFileName->currentText())), PsWithoutFolder(file));
        const std::string info = platform::ToWin1252(w.lInfo->text());
        EXPECT_EQ(info,
                  foundation::InsertDigitSeparators(std::to_string(PsFilePoints(file))) + " points (" +
                      foundation::InsertDigitSeparators(std::to_string(std::filesystem::file_size(file))) +
                      " bytes)");
        const QString memo = w.Memo->toPlainText();
        const QString title = w.windowTitle();
        UserPickRow(w.cbFileName, w.cbFileName->currentIndex());
        EXPECT_EQ(memo, w.Memo->toPlainText());
        EXPECT_EQ(title, w.windowTitle());
        EXPECT_EQ(info, platform::ToWin1252(w.lInfo->text()));
    };
    const auto check = [&] {
        graphs::TChartTrace* selected = Active()->Traces()->SelectedTrace();
        ASSERT_NE(selected, nullptr);
        const std::vector<std::string> files = PsGraphFiles(Active());
        PsRunItem<graphs::TSettingWin>("mnuLOG", [&](graphs::TSettingWin& w) {
            std::vector<std::string> listed;
            for (int i = 0; i < w.cbFileName->count(); ++i)
                listed.push_back(platform::ToWin1252(w.cbFileName->itemText(i)));
            std::vector<std::string> expected;
            for (const std::string& f : files)
                expected.push_back(PsWithoutFolder(f));
            EXPECT_EQ(listed, expected);
            expectShown(w, selected->DataFileName());
            EXPECT_NE(w.Memo->toPlainText().toStdString().find("File : " +
                                                               PsWithoutFolder(selected->DataFileName())),
                      std::string::npos);
            // Each other file of the graph, picked in the list.
            for (int i = 0; i < w.cbFileName->count(); ++i) {
                UserPickRow(w.cbFileName, i);
                expectShown(w, files[static_cast<size_t>(i)]);
            }
        });
    };
    for (const TPsPath& path : PsPaths()) {
        SCOPED_TRACE(path.Name);
        path.Take();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(Boxes.Texts().size() <= 1u) << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
        check();
    }

    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    experiments::TExperiment* e = PsStartLongRun("live.kxr");
    ASSERT_NE(e, nullptr);
    const std::string file = PsLiveFile(*e);
    ASSERT_FALSE(file.empty());
    PsRunItem<graphs::TSettingWin>("mnuLOG", [&](graphs::TSettingWin& w) {
        SCOPED_TRACE("a run's points arriving while the viewer is open");
        // The run's file reached the graph: the viewer lists it.
        std::vector<std::string> listed, expected;
        for (int i = 0; i < w.cbFileName->count(); ++i)
            listed.push_back(platform::ToWin1252(w.cbFileName->itemText(i)));
        for (const std::string& f : PsGraphFiles(Active()))
            expected.push_back(PsWithoutFolder(f));
        EXPECT_EQ(listed, expected);
        const int at = w.cbFileName->findText(QString::fromStdString(PsWithoutFolder(file)));
        ASSERT_GE(at, 0);
        UserPickRow(w.cbFileName, at);
        // The count the viewer shows follows the file, without the user picking it again.
        const auto shownPoints = [&] {
            std::string digits;
            for (const char ch : platform::ToWin1252(w.lInfo->text()))
                if (ch >= '0' && ch <= '9')
                    digits += ch;
                else if (ch != ' ')
                    break;
            return digits.empty() ? -1 : std::stoi(digits);
        };
        const int before = PsFilePoints(file);
        ASSERT_TRUE(lu::test::PumpUntil([&] { return PsFilePoints(file) >= before + 2; }, 20000));
        EXPECT_TRUE(lu::test::PumpUntil([&] { return shownPoints() >= before + 2; }, 3000))
            << platform::ToWin1252(w.lInfo->text()) << " " << before;
    });
    PsStopRun(*e);
    // The run's file, once the graph has read it whole, with its surface edited.
    ASSERT_TRUE(lu::test::PumpUntil(
        [&] {
            const graphs::TChartTrace* t = PsTraceOf(file);
            return t && t->FilePointCount() == PsFilePoints(file);
        },
        10000));
    PsRunItem<graphs::TfWarnSufMassWin>("mnuEditSurfaceMass", [&](graphs::TfWarnSufMassWin& w) {
        auto* surface = Find<foundation::TNumEdit>(&w, "neSurfaceArea");
        ASSERT_NE(surface, nullptr);
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, surface->height() / 2));
        ASSERT_NE(surface->Editor(), nullptr);
        surface->Editor()->selectAll();
        QTest::keyClicks(surface->Editor(), "2.5");
        QTest::keyClick(surface->Editor(), Qt::Key_Return);
        UserClick(Find<QPushButton>(&w, "btnOK"));
    });
    {
        SCOPED_TRACE("a run's file reaching the graph, its surface edited");
        PsRunItem<graphs::TSettingWin>("mnuLOG", [&](graphs::TSettingWin& w) {
            expectShown(w, file);
            const std::string memo = platform::ToWin1252(w.Memo->toPlainText());
            EXPECT_NE(memo.find("Electrode surface area : 2.500 cm"), std::string::npos) << memo;
        });
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
