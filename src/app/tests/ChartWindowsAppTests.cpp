// The windows around a chart through the assembled program, on a CV recorded by the simulated
// instrument: its surface corrected (written into the file's settings and LOG, there after reopening),
// its LOG read and copied, its page printed to a PDF file, and a report made from the shipped template.
#include "AppFixture.h"
#include "UserActions.h"
#include "FaultProcess.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <limits>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/Recording.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LogModule.h"
#include "datafiles/ModularFile.h"
#include "fileio/XLQfileIO.h"
#include "datafiles/SettingsModule.h"
#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/ReportWin.h"
#include "graphs/windows/ui/SettingWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/TeePrint.h"
#include "graphs/windows/ui/WarnSurf.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"

namespace lu::app::test {
namespace {

constexpr int32_t kChartWindowsCv = 103;

class ChartWindowsApp : public AppTest {
protected:
    // Triggers the chart menu's item and runs `act` on the modal window it opens.
    template <class W>
    void RunFromMenu(graphs::TTeeGraph* g, const char* item, const std::function<void(W&)>& act) {
        RunModal<W>(g->PopupMnu2D()->findChild<QAction*>(item), act);
    }
};

TEST_F(ChartWindowsApp, SurfaceLogPrintAndReportOfARecordedFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    Start();
    ShowMainWindow();
    const std::string recorded = RecordCv(kChartWindowsCv, 1, "cv.kxr");
    ASSERT_FALSE(recorded.empty());
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        legend.show();
        UserClick(legend.bOK);
        return static_cast<int>(QDialog::Accepted);
    };
    manager.ShowDataFile("", recorded);
    manager.ShowLegendModal = nullptr;
    graphs::TTeeGraphWin* window = manager.FindFileWin(recorded);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* g = window->GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->Traces()->SelectedTrace(), nullptr);

    // The surface: 2.5 mm² written into the file (settings and LOG), in force in the trace.
    RunFromMenu<graphs::TfWarnSufMassWin>(g, "mnuEditSurfaceMass", [](graphs::TfWarnSufMassWin& w) {
        UserTypeNumber(Find<foundation::TNumEdit>(&w, "neSurfaceArea"), "2.5");
        UserPickRow(Find<QComboBox>(&w, "cmboSurfAreaUnit"), 3);
        UserClick(Find<QPushButton>(&w, "btnOK"));
    });
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_FLOAT_EQ(g->Traces()->SelectedTrace()->FileRecord().Area, 2.5f);
    datafiles::TCellCharacteristics cell;
    int16_t code = 0;
    ASSERT_TRUE(datafiles::LoadCellCharOfFile(recorded, cell, code));
    EXPECT_FLOAT_EQ(cell.F32(datafiles::TCellCharacteristics::oSurface), 2.5f);
    EXPECT_EQ(cell.U8(datafiles::TCellCharacteristics::oSurfaceUnit), 3);
    int h = -1;
    datafiles::TLogHead head;
    int64_t pos = 0;
    datafiles::TModuleHeader mh;
    // The LOG's copy of the cell characteristics too, when the run wrote a LOG module.
    if (datafiles::ReadLogModuleHead(h, recorded, true, head, pos, mh)) {
        EXPECT_FLOAT_EQ(head.CellChar.F32(datafiles::TCellCharacteristics::oSurface), 2.5f);
    }
    datafiles::CloseFileSafe(h);

    // The LOG viewer: what is known of the file, copied whole.
    RunFromMenu<graphs::TSettingWin>(g, "mnuLOG", [&](graphs::TSettingWin& w) {
        // A run without changes has no LOG module: its settings are shown.
        EXPECT_EQ(w.windowTitle().toStdString(), "cv.kxr Settings");
        EXPECT_GT(w.Memo->document()->blockCount(), 10);
        w.grab().save(QString::fromStdString(ShotPath("h57-log-viewer.png")));
        UserClick(Find<QPushButton>(&w, "bCopy"));
        EXPECT_EQ(QApplication::clipboard()->text(), w.Memo->toPlainText());
    });

    // The print page, to a PDF file beside the data file.
    const std::string pdf = std::filesystem::path(recorded).replace_extension(".pdf").string();
    RunFromMenu<graphs::TTeePrintFrm>(g, "mnuPrint", [&](graphs::TTeePrintFrm& w) {
        EXPECT_FALSE(w.EditorLOG->toPlainText().isEmpty());
        UserPick(w.cbxPrinters, "PDF file");
        w.grab().save(QString::fromStdString(ShotPath("h57-print-preview.png")));
        UserClick(Find<QPushButton>(&w, "bbtnPrint"));
    });
    EXPECT_TRUE(std::filesystem::exists(pdf));

    // A report from the template the build puts beside the program.
    const char* bin = std::getenv("LU_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    std::filesystem::copy_file(std::string(bin) + "/DefaultReport.rep", graphs::DefaultReportPath(),
                               std::filesystem::copy_options::overwrite_existing);
    Boxes.Answer({platform::IDYES});
    RunFromMenu<graphs::TReportWin>(g, "mnuReport", [&](graphs::TReportWin& w) {
        ASSERT_FALSE(w.Edits.empty());
        UserType(w.Edits[0], "Ann");
        w.grab().save(QString::fromStdString(ShotPath("h57-report.png")));
        UserClick(Find<QPushButton>(&w, "bOK"));
    });
    Boxes.Clear();
    const std::string report = std::filesystem::path(recorded).replace_extension(".rep").string();
    ASSERT_TRUE(std::filesystem::exists(report));
    EXPECT_NE(Tmp.ReadFile(std::filesystem::relative(report, Tmp.Root()).string()).find("Ann"),
              std::string::npos);
}

// A recording killed after its last points reached the file, before their count did: the graph shows
// every point, and kxrdump counts the same.
TEST_F(ChartWindowsApp, PointsOfARecordingKilledBeforeTheirCountAreShown) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const auto value = [](int var, int i) { return var == 4 ? 0.1 * i : var == 6 ? 0.01 * i : 1e-3; };
    const std::string twenty = graphs::test::DataFileBytes({4, 6, 8}, 20, 18, value);
    const std::string thirty = graphs::test::DataFileBytes({4, 6, 8}, 30, 18, value);
    Tmp.WriteFile("data/killed.kxr", twenty);
    const std::string path = Tmp.Root() + "data/killed.kxr";
    datafiles::TFileVarRec vars;
    datafiles::TDataFileRec rec;
    int64_t dataSize = 0;
    int handle = -1;
    ASSERT_TRUE(datafiles::OpenDataFileHeader(path, handle, vars, dataSize, rec));
    datafiles::CloseFileSafe(handle);
    const std::string ten = thirty.substr(twenty.size());
    const auto end = lu::test::RunUntilKilled(lu::test::EKillAt::WriteOfBytes, 4, [&] {
        std::string reason;
        return datafiles::AppendDataToSaveFile(path, vars, reinterpret_cast<const uint8_t*>(ten.data()),
                                               static_cast<int32_t>(ten.size()), reason);
    });
    if (end == lu::test::EChildEnd::NotStarted) GTEST_SKIP() << "this system cannot kill at a write";
    ASSERT_EQ(end, lu::test::EChildEnd::Killed);
    ASSERT_EQ(Tmp.ReadFile("data/killed.kxr").size(), thirty.size());

    ShowFileWithAxes("", path, 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(path);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = nullptr;
    graphs::TChartTrace* trace = nullptr;
    ASSERT_TRUE(window->FindFileGraph(path, graph, trace));
    EXPECT_EQ(trace->PointCount(), 30);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    const char* bin = std::getenv("LU_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    QProcess dump;
    dump.start(QString::fromStdString(std::string(bin) + "/kxrdump"), {QString::fromStdString(path)});
    ASSERT_TRUE(dump.waitForFinished(30000));
    const std::string out = dump.readAllStandardOutput().toStdString();
    EXPECT_EQ(dump.exitCode(), 0) << out;
    EXPECT_NE(out.find("data: 30 point(s)"), std::string::npos) << out;
    EXPECT_NE(out.find("module chain: the data module's points go on past its stored length"),
              std::string::npos)
        << out;
}

// A file holding values no axis can show (infinities where a value overflowed, a time beyond any axis's
// reach) among ordinary points: the graph leaves those points out and shows the others, scaled to them,
// whichever way the trace is read (the plain values, or converted to a display unit).
TEST_F(ChartWindowsApp, PointsNoAxisCanShowAreLeftOutAndTheOthersShown) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const double inf = std::numeric_limits<double>::infinity();
    struct TCase {
        int Y;
        bool Microamps; // the current shown in µA (a display unit: the values are converted)
        double High;    // the highest value shown (the lowest is 0)
    };
    for (const TCase& c : {TCase{6, false, 0.99}, TCase{8, false, 0.099}, TCase{8, true, 0.099}}) {
        const std::string name = "overflow" + std::to_string(c.Y) + (c.Microamps ? "u" : "") + ".kxr";
        SCOPED_TRACE(name);
        Tmp.WriteFile("data/" + name, graphs::test::DataFileBytes({4, 6, 8}, 100, 6, [inf](int var, int i) {
                          if (var == 4) return i == 30 ? 1e300 : 1.0 * i;
                          if (var == 6) return i == 50 ? inf : i == 51 ? -inf : 0.01 * i;
                          return i == 70 ? inf : 1e-3 * i; // mA
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", name, 4, c.Y);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->TraceCount(), 1) << ::testing::PrintToString(Boxes.Texts());
        if (c.Microamps)
            RunGraphPropertiesOf(
                g,
                [](graphs::TGraphPropertiesWin& w) {
                    UserClick(Find<QPushButton>(&w, "pnlUnits"));
                    UserTick(Find<QCheckBox>(&w, "cbI"));
                    UserPick(Find<QComboBox>(&w, "cmbo_unit_I"), QString::fromUtf8("\xC2\xB5"
                                                                                   "A"));
                },
                true);
        const graphs::TChartTrace* t = g->Traces()->At(0);
        EXPECT_EQ(t->PointCount(), c.Y == 6 ? 97 : 98);
        const QCustomPlot* chart = g->DataChart2D();
        const QCPRange x = chart->xAxis->range(), y = chart->yAxis->range();
        EXPECT_TRUE(x.lower <= 0 && x.upper >= 99 && x.upper < 200) << x.lower << " .. " << x.upper;
        const double factor = c.Microamps ? 1000 : 1;
        EXPECT_TRUE(y.lower <= 0 && y.upper >= c.High * factor && y.upper < 2 * c.High * factor)
            << y.lower << " .. " << y.upper;
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    }
}

// With two graphs in the window the active one is framed in silver, as the user sees it: the frame moves
// to the graph the user clicks.
TEST_F(ChartWindowsApp, TheActiveGraphOfTwoIsSeenFramed) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/two.kxr", graphs::test::DataFileBytes({4, 6, 8}, 50, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1.0;
                  }));
    LoadDataFileFromMenu(Tmp.Root() + "data/two.kxr", [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, 4, 6);
        UserClick(legend.bOK);
        return legend.result();
    });
    graphs::TTeeGraph* first = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(first, nullptr);
    auto* window = dynamic_cast<graphs::TTeeGraphWin*>(first->GraphWin());
    ASSERT_NE(window, nullptr);
    first->PopupMnu2D()->findChild<QAction*>("mnuAddGraph")->trigger();
    ASSERT_EQ(window->GraphCount(), 2) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* second = window->GetGraph(2);
    const auto framed = [](graphs::TTeeGraph* g) {
        QApplication::processEvents();
        const QImage shown = g->grab().toImage();
        const QColor silver(192, 192, 192);
        return shown.pixelColor(0, shown.height() / 2) == silver &&
               shown.pixelColor(shown.width() / 2, 0) == silver &&
               shown.pixelColor(shown.width() - 1, shown.height() / 2) == silver &&
               shown.pixelColor(shown.width() / 2, shown.height() - 1) == silver;
    };
    EXPECT_EQ(graphs::GraphWinManager().GetActiveGraph(), second);
    EXPECT_TRUE(framed(second));
    EXPECT_FALSE(framed(first));
    QCustomPlot* chart = first->DataChart2D();
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->axisRect()->rect().center());
    EXPECT_EQ(graphs::GraphWinManager().GetActiveGraph(), first);
    EXPECT_TRUE(framed(first));
    EXPECT_FALSE(framed(second));
    // One graph left: nothing is framed.
    second->PopupMnu2D()->findChild<QAction*>("mnuRemoveGraph")->trigger();
    graphs::test::FlushDeferredDeletes();
    ASSERT_EQ(window->GraphCount(), 1);
    EXPECT_FALSE(framed(first));
}

// An LP recorded with its final potential picked against the rest potential: the LOG viewer shows each
// choice of its form (the reference of each potential, the current range, the potential range) by the name
// the form showed, not by the number stored ("I Range 12", "vs. init. 2").
TEST_F(ChartWindowsApp, TheLogNamesTheChoicesOfTheForm) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::LP});
    ASSERT_FALSE(HasFatalFailure());
    editors::TTechniqueForm* lp = ShowTechniqueForm(0);
    ASSERT_NE(lp, nullptr);
    std::vector<QComboBox*> references;
    for (QComboBox* list : lp->findChildren<QComboBox*>())
        if (list->objectName().contains("VSEUnit") && list->isVisibleTo(lp)) references.push_back(list);
    ASSERT_EQ(references.size(), 2u);
    UserPick(references[1], "Eoc");
    // The names the form shows, which the LOG must show on the lines of their parameters.
    const std::vector<std::pair<std::string, QString>> shown = {
        {"vs. init.", references[0]->currentText()},
        {"vs. init.", references[1]->currentText()},
        {"I Range", Find<QComboBox>(lp, "cmbo_IRange")->currentText()},
        {"E Range", Find<QComboBox>(lp, "cmbo_ERange")->currentText()}};
    const std::vector<std::string> files = RunToItsEnd(*browser.GetCurExperiment(), "lp.kxr");
    ASSERT_EQ(files.size(), 1u);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(files[0]);
    ASSERT_NE(window, nullptr);
    QStringList lines;
    RunFromMenu<graphs::TSettingWin>(window->GetActiveGraph(), "mnuLOG", [&](graphs::TSettingWin& w) {
        lines = w.Memo->toPlainText().split('\n');
        w.grab().save(QString::fromStdString(ShotPath("app-lp-log.png")));
    });
    constexpr int kLogColumn = 20; // the table's columns: the title, then a value a sequence
    qsizetype next = 0;            // the lines of one title in the order of the form's lists
    for (const auto& [title, name] : shown) {
        bool found = false;
        for (; next < lines.size() && !found; ++next)
            found = lines[next].startsWith(QString::fromStdString(title)) &&
                    lines[next].mid(kLogColumn, kLogColumn).trimmed() == name; // the first sequence's
        EXPECT_TRUE(found) << title << " " << name.toStdString() << " in\n" << lines.join('\n').toStdString();
        if (title != "vs. init.") next = 0;
    }
    browser.GetCurExperiment()->CloseConnection();
}

} // namespace
} // namespace lu::app::test
