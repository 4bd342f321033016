// What a window shows must belong to what it now holds: the import window after a new file loads (no
// failure of the file before, a preview whose titles stand over their columns), a graph's comment after
// another graph takes half its room.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "analysis/AnalysisSession.h"
#include "analysis/ui/TeeAnalysis.h"
#include "catalogue/TechniqueCodes.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartComments.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "simulation/ui/ZFitPage.h"
#include "textio/ui/ImportTextWin.h"

namespace lu::app::test {
namespace {

// Where each field of a preview line starts, in pixels of the label that shows it; empty when the label
// shows a tab (which the label draws at its own tab stops, whatever the fields above and below).
std::vector<int> FieldStartsShown(const QLabel* label, const std::vector<std::string>& fields) {
    const QString text = label->text();
    if (text.contains('\t')) return {};
    std::vector<int> starts;
    int from = 0;
    for (const std::string& field : fields) {
        const int at = text.indexOf(QString::fromStdString(field), from);
        if (at < 0) return {};
        starts.push_back(label->fontMetrics().horizontalAdvance(text.left(at)));
        from = at + static_cast<int>(field.size());
    }
    return starts;
}

// The menu of the chart opened at `at` (where a right click opens it) and the item chosen in it.
void ChooseFromChartMenu(graphs::TTeeGraph* g, QPoint at, const char* item) {
    g->PopupPoint = at;
    g->PopupMnu2DPopup();
    QAction* action = g->PopupMnu2D()->findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    ASSERT_TRUE(action->isEnabled()) << item;
    action->trigger();
    Pump(100);
}

// Yellow pixels of a comment's box drawn on the chart.
int CommentPixels(QCustomPlot* chart) {
    chart->replot();
    const QImage image = chart->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 240 && c.green() > 240 && c.blue() < 150 ? 1 : 0;
        }
    return n;
}

} // namespace

TEST_F(AppTest, TheImportWindowShowsTheNewFileOnlyWithItsTitlesOverTheirColumns) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    const std::string dashes = Tmp.Root() + "dashes.txt", cell = Tmp.Root() + "cell.txt";
    std::ofstream(dashes, std::ios::binary) << std::string(2000, '-');
    // Titles narrower than their values, and values of different widths.
    std::ofstream(cell, std::ios::binary) << "time/s\tEwe/V\tI/mA\tP/W\r\n"
                                          << "0.000000E+000\t1.000000E-001\t-2.345678E+000\t-2.3E-4\r\n"
                                          << "1\t0.1\t-2.5\t-2.5E-4\r\n";
    platform::TOpenFilesAnswer answer;
    struct TChooser final : platform::IFileChooserService {
        platform::TOpenFilesAnswer* Answer;
        std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override {
            return Answer->Files.front();
        }
        platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
            return *Answer;
        }
    } chooser;
    chooser.Answer = &answer;
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    int failureLines = 0, linesAfterLoad = -1;
    std::vector<std::vector<int>> starts;
    WhenModalShows<textio::TImportTextWin>([&](textio::TImportTextWin& win) {
        auto* list = win.findChild<QListWidget*>(QStringLiteral("lbImport"));
        answer = {{dashes}, 22};
        UserClick(win.findChild<QPushButton*>(QStringLiteral("bLoad")));
        UserClick(win.findChild<QPushButton*>(QStringLiteral("bImport")));
        failureLines = list->count();
        answer = {{cell}, 22};
        UserClick(win.findChild<QPushButton*>(QStringLiteral("bLoad")));
        linesAfterLoad = list->count();
        const std::vector<std::string> fields[] = {
            {"time/s", "Ewe/V", "I/mA", "P/W"},
            {"0.000000E+000", "1.000000E-001", "-2.345678E+000", "-2.3E-4"},
            {"1", "0.1", "-2.5", "-2.5E-4"}};
        for (int i = 0; i < 3; ++i)
            starts.push_back(
                FieldStartsShown(win.findChild<QLabel*>(QStringLiteral("lLine%1").arg(i + 1)), fields[i]));
        // Display has no output of this file to show.
        UserClick(win.findChild<QPushButton*>(QStringLiteral("bDisplay")));
        EXPECT_TRUE(win.isVisible());
        UserClick(win.findChild<QPushButton*>(QStringLiteral("bClose")));
    });
    form.findChild<QAction*>(QStringLiteral("mnuImportDataFile"))->trigger();
    platform::PlatformServices().FileChoosers.Bind(before);
    EXPECT_EQ(failureLines, 1);
    EXPECT_EQ(linesAfterLoad, 0) << "the failure of the file before still shows";
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_FALSE(starts[0].empty()) << "the title line shows tabs";
    EXPECT_EQ(starts[1], starts[0]) << "the values do not stand under their titles";
    EXPECT_EQ(starts[2], starts[0]) << "the values do not stand under their titles";
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Do not find variables titles into " + dashes + " !"});
}

TEST_F(AppTest, ACommentStaysInViewWhenAGraphIsAddedBesideIt) {
    Start();
    experiments::TfMainForm& main = ShowMainWindow();
    ASSERT_TRUE(AddTechniqueFromTree(103));
    main.Browser()->ForceSelection(5);
    Pump(50);
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/ramp.kxr", graphs::test::DataFileBytes(
                                       {4, 6}, 40, 6, [](int v, int i) { return v == 4 ? i : 0.01 * i; }));
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(graphs::test::ShowFileTrace(g, Tmp.Root() + "data/ramp.kxr", 4, 6), nullptr);
    QCustomPlot* chart = g->DataChart2D();
    ASSERT_GT(chart->height(), 300);
    const int before = CommentPixels(chart);
    // A comment low in the chart, where a chart of half the height no longer reaches.
    ChooseFromChartMenu(g, QPoint(chart->width() / 2, chart->height() - 60), "mnuAddComment");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(g->Comments().size(), 1u);
    const int shown = CommentPixels(chart) - before;
    ASSERT_GT(shown, 100);
    // The new graph's file selection window is accepted as it opens.
    WhenModalShows<graphs::TLegendWin>([](graphs::TLegendWin& legend) { UserClick(legend.bOK); });
    ChooseFromChartMenu(g, QPoint(40, 40), "mnuAddGraph");
    ASSERT_FALSE(HasFatalFailure());
    Pump(300);
    ASSERT_EQ(Program->GraphWindows().Window()->GraphCount(), 2);
    EXPECT_LT(chart->height(), 300);
    // The comment shows whole where "Delete All Comments" offers to delete it.
    // (Drawn whole; the axis labels it may now lie over take a few of its pixels.)
    EXPECT_GE(CommentPixels(chart) - before, shown * 9 / 10) << "the comment left the chart";
    const QRect box = g->Comments()[0]->Box();
    EXPECT_TRUE(chart->rect().contains(box)) << box.top() << " " << box.bottom() << " in " << chart->height();
    main.grab().save(QString::fromStdString(ShotPath("app-comment-after-add-graph.png")));
}

// A PEIS recorded, its Nyquist plot given a Kramers-Kronig check and a Z fit, then the PEIS removed and
// an LP added: the graph of the experiment lists none of the files the analyses made from the removed data.
TEST_F(AppTest, TheResultFilesOfARemovedTechniquesDataLeaveTheGraph) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::PEIS});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    browser.ForceSelection(5);
    const std::vector<std::string> files = RunToItsEnd(e, "peis.kxr");
    ASSERT_EQ(files.size(), 1u);
    Pump(500);
    graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->ContainsFile(files[0]));
    // The last points reach the file after the run has ended.
    for (std::uintmax_t size = 0, now = 1; size != now; size = now) {
        Pump(1500);
        now = std::filesystem::file_size(files[0]);
    }
    ShowFileWithAxes("", files[0], 37, 38); // Nyquist
    g = graphs::GraphWinManager().GetActiveGraph();
    g->Traces()->SelectTrace(g->Traces()->At(0));
    graphs::TTrace& spectrum = g->Traces()->At(0)->ModelTrace();
    ASSERT_TRUE(spectrum.SelectRange(0, spectrum.Main.Count() - 1));     // every point marked
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 12)); // Kramers-Kronig
    UserClick(analysis::AnalysisWindow()->btCalculate);
    ASSERT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), 10)); // Z Fit
    auto* page = dynamic_cast<simulation::TZFitPage*>(analysis::AnalysisWindow()->Page(10));
    ASSERT_NE(page, nullptr);
    UserPick(page->cModel_ZF, "R1+C2/(R2+W2)");
    UserClick(page->Button1);
    analysis::AnalysisWindow()->close();
    Pump(100);
    const std::string base = files[0].substr(0, files[0].size() - 4);
    ASSERT_TRUE(g->ContainsFile(base + "_kk.kxp")) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(g->ContainsFile(base + "_zfit.kxp")) << ::testing::PrintToString(Boxes.Texts());

    browser.ForceSelection(5);
    auto* remove = Find<QToolButton>(&Program->MainForm(), "btnRemove");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return remove->isEnabled(); }, 10000)) << "the run's end shows";
    UserClick(remove);
    ASSERT_EQ(e.TechniqueCount(), 0);
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::LP));
    browser.ForceSelection(5);
    Pump(200);
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    for (int slot = 1; slot <= window->GraphCount(); ++slot) {
        graphs::TTeeGraph* shown = window->GetGraph(slot);
        QStringList legend;
        for (int i = 0; i < shown->DataChart2D()->plottableCount(); ++i)
            legend << shown->DataChart2D()->plottable(i)->name();
        EXPECT_FALSE(legend.join("|").contains("peis")) << slot << ": " << legend.join("|").toStdString();
        EXPECT_EQ(shown->TraceCount(), 0) << slot;
    }
    Boxes.Clear();
}

// A CV recorded, its graph zoomed, then the CV removed and a PEIS added: the PEIS's empty graph carries
// nothing of the CV's: the representation box shows what it showed before any data, "Back" has no zoom to
// go back to.
TEST_F(AppTest, ANewTechniqueShowsAGraphFreeOfTheOneBefore) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({103});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    browser.ForceSelection(5);
    graphs::TTeeGraphWin* window = Program->GraphWindows().Window();
    ASSERT_NE(window, nullptr);
    const QString fresh = window->cmboRepresentation->currentText();
    ASSERT_EQ(RunToItsEnd(e, "cv.kxr").size(), 1u);
    Pump(500);
    graphs::TTeeGraph* g = window->GetGraph(1);
    ASSERT_GT(g->TraceCount(), 0);
    ASSERT_NE(window->cmboRepresentation->currentText(), fresh);
    // Zoom +, a click in the chart.
    g->MouseOverGraphTest = [] { return true; }; // offscreen windows are never active
    UserClick(window->btnZoomIn);
    g->DataChart2D()->replot();
    QTest::mouseClick(g->DataChart2D(), Qt::LeftButton, {}, g->DataChart2D()->axisRect()->rect().center());
    ASSERT_TRUE(window->btnZoomBack->isEnabled());

    browser.ForceSelection(5);
    auto* remove = Find<QToolButton>(&Program->MainForm(), "btnRemove");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return remove->isEnabled(); }, 10000)) << "the run's end shows";
    UserClick(remove);
    ASSERT_EQ(e.TechniqueCount(), 0);
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::PEIS));
    browser.ForceSelection(5);
    Pump(200);
    g = window->GetGraph(1);
    EXPECT_EQ(g->TraceCount(), 0);
    EXPECT_FALSE(window->btnZoomBack->isEnabled()) << "Back goes to the CV's zoom";
    EXPECT_EQ(window->cmboRepresentation->currentText().toStdString(), fresh.toStdString());
    Program->MainForm().grab().save(QString::fromStdString(ShotPath("app-new-technique-graph.png")));
}

} // namespace lu::app::test
