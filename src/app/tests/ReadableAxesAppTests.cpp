// Axes a user can read and windows that keep still: a trace of one value gets tick labels that differ, a
// signal takes the range of its data wherever the graph it lands in came from, and the results window keeps
// its width (its buttons stay under the mouse) as its results are deleted.
#include <qcustomplot.h>

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

#include "AppFixture.h"
#include "UserActions.h"
#include "analysis/Services.h"
#include "analysis/ui/AnalysisResults.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/ui/LegendWin.h"
#include "platform/FileChooserService.h"
#include "platform/MessageBoxService.h"
#include "platform/Services.h"

namespace lu::app::test {
namespace {

// The tick labels an axis shows, as drawn.
std::vector<std::string> TickLabels(QCPAxis* axis) {
    axis->parentPlot()->replot();
    std::vector<std::string> labels;
    for (const QString& label : axis->tickVectorLabels())
        labels.push_back(label.trimmed().toStdString());
    return labels;
}

// What is wrong with an axis showing data from `low` to `high`: ticks that do not differ, data outside
// the range, or data taking less than a quarter of it. Empty when it reads well.
std::string AxisFault(QCPAxis* axis, double low, double high) {
    const std::vector<std::string> labels = TickLabels(axis);
    const QCPRange range = axis->range();
    std::string all;
    for (const std::string& l : labels)
        all += l + " ";
    const std::string shown =
        "range " + std::to_string(range.lower) + " .. " + std::to_string(range.upper) + ", ticks " + all;
    if (labels.size() < 2 || std::set<std::string>(labels.begin(), labels.end()).size() != labels.size())
        return "ticks that do not differ: " + shown;
    if (low < range.lower || high > range.upper) return "data outside: " + shown;
    if (high > low && (high - low) < 0.25 * range.size()) return "data flat in: " + shown;
    return {};
}

using ReadableAxesApp = AppTest;

// A trace of one value (a potential held, a cycle number, a zero current), shown and then autoscaled with
// the graph window's button: ticks that differ around the value.
TEST_F(ReadableAxesApp, ATraceOfOneValueGetsTicksThatDiffer) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    int n = 0;
    for (double value : {1.0, 0.0, -0.25, 2e-7, 1500.0}) {
        SCOPED_TRACE(value);
        const std::string name = "held" + std::to_string(++n) + ".kxr";
        Tmp.WriteFile("data/" + name, graphs::test::DataFileBytes({4, 6, 11}, 60, 6, [&](int var, int i) {
                          return var == 4 ? i : var == 6 ? value : 1e-3 * i;
                      }));
        ShowFileWithAxes(Tmp.Root() + "data/", name, 4, 6);
        graphs::TTeeGraph* g = graphs::GraphWinManager().GetActiveGraph();
        ASSERT_TRUE(g && g->TraceCount() > 0);
        QCPAxis* y = g->DataChart2D()->yAxis;
        EXPECT_EQ(AxisFault(y, value, value), "") << "as shown";
        auto* window = graphs::GraphWinManager().GetActiveWin();
        ASSERT_NE(window, nullptr);
        auto* all = window->popupMnuAutoScale->findChild<QAction*>("mnuAutoScaleAllAxes");
        ASSERT_NE(all, nullptr);
        all->trigger(); // "All" of the autoscale button's menu
        EXPECT_EQ(AxisFault(y, value, value), "") << "autoscaled";
        if (value == 1.0) {
            window->grab().save(QString::fromStdString(ShotPath("app-one-value-axis.png")));
        }
    }
}

class TImportChooser final : public platform::IFileChooserService {
public:
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override { return File; }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        platform::TOpenFilesAnswer answer;
        answer.Files = {File};
        answer.FilterIndex = 23; // all files
        return answer;
    }
    std::string File;
};

// An import as the user makes it: the file chooser answers with the file given, and the axes window that
// Display opens picks Ewe against time. The program's own chooser and axes window come back at the end of
// the test, whatever stops it.
class TImportAnswers {
public:
    TImportAnswers()
        : Manager(graphs::GraphWinManager()), ShowLegend(Manager.ShowLegendModal),
          Before(platform::PlatformServices().FileChoosers.Get()) {
        Manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
            UserChooseAxes(legend, 4, 6); // Ewe against time
            UserClick(legend.bOK);
            return legend.result();
        };
        platform::PlatformServices().FileChoosers.Bind(&Chooser);
    }
    ~TImportAnswers() {
        platform::PlatformServices().FileChoosers.Bind(Before);
        Manager.ShowLegendModal = ShowLegend;
    }
    TImportAnswers(const TImportAnswers&) = delete;
    TImportAnswers& operator=(const TImportAnswers&) = delete;

    TImportChooser Chooser;

private:
    graphs::TTeeGraphWinManager& Manager;
    std::function<int(graphs::TLegendWin&)> ShowLegend;
    platform::IFileChooserService* Before;
};

// A signal of 0.05 to 0.15 V imported from text files of several shapes (separators, line ends, column
// order, the potential in mV) and displayed, each twice (the second import replaces the first's file): the
// potential axis takes the range of the data each time.
TEST_F(ReadableAxesApp, AnImportedSignalTakesTheRangeOfItsData) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    struct TShape {
        const char* Name;
        const char* Header;
        char Separator;
        const char* LineEnd;
        bool Reordered; // Ewe, I, time
        double Scale;   // of the potential's column (1000: in mV)
    };
    const TShape shapes[] = {{"commas", "time/s,Ewe/V,I/mA", ',', "\r\n", false, 1},
                             {"tabs", "time/s\tEwe/V\tI/mA", '\t', "\n", false, 1},
                             {"semicolons, reordered", "Ewe/V;I/mA;time/s", ';', "\r\n", true, 1},
                             {"millivolts", "time/s,Ewe/mV,I/mA", ',', "\r\n", false, 1000}};
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    TImportAnswers answers;
    TImportChooser& chooser = answers.Chooser;
    int n = 0;
    for (const TShape& shape : shapes) {
        const std::string name = "signal" + std::to_string(++n) + ".txt";
        std::string text = std::string(shape.Header) + shape.LineEnd;
        for (int i = 0; i <= 100; ++i) {
            const std::string t = std::to_string(0.1 * i);
            const std::string e = std::to_string(shape.Scale * (0.1 + 0.05 * std::sin(0.2 * i)));
            const std::string row = shape.Reordered ? e + shape.Separator + "0.001" + shape.Separator + t
                                                    : t + shape.Separator + e + shape.Separator + "0.001";
            text += row + shape.LineEnd;
        }
        Tmp.WriteFile(name, text);
        chooser.File = Tmp.Root() + name;
        for (int copy = 1; copy <= 2; ++copy) {
            SCOPED_TRACE(std::string(shape.Name) + ", import " + std::to_string(copy));
            Boxes.AllowUnscripted(); // the file of the first import replaced
            if (copy == 2) Boxes.Answer({platform::IDYES});
            WhenModalShows<QDialog>([&](QDialog& win) {
                UserClick(win.findChild<QPushButton*>("bLoad"));
                UserClick(win.findChild<QPushButton*>("bImport"));
                UserClick(win.findChild<QPushButton*>("bDisplay"));
                if (win.isVisible()) win.reject();
            });
            form.findChild<QAction*>("mnuImportDataFile")->trigger();
            Pump(50);
            graphs::TTeeGraph* g = manager.GetActiveGraph();
            ASSERT_TRUE(g && g->TraceCount() > 0) << ::testing::PrintToString(Boxes.Texts());
            EXPECT_EQ(AxisFault(g->DataChart2D()->yAxis, 0.05, 0.15), "")
                << ::testing::PrintToString(Boxes.Texts());
            Boxes.Clear();
            if (copy == 2 && n == 1)
                manager.GetActiveWin()->grab().save(
                    QString::fromStdString(ShotPath("app-imported-signal.png")));
        }
    }
}

// Display of the Import window shows the imported signal in a graph the user sees, whichever node of the
// experiment tree was shown when the window was opened (the cell, the instrument, the techniques' list, a
// technique): the graph pane comes forward with the file on its data's range.
TEST_F(ReadableAxesApp, AnImportedSignalIsShownWhicheverPaneWasOpen) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    TImportAnswers answers;
    TImportChooser& chooser = answers.Chooser;
    std::string text = "time/s,Ewe/V,I/mA\r\n";
    for (int i = 0; i <= 100; ++i)
        text += std::to_string(0.1 * i) + "," + std::to_string(0.1 + 0.05 * std::sin(0.2 * i)) + ",0.001\r\n";
    Tmp.WriteFile("signal.txt", text);
    chooser.File = Tmp.Root() + "signal.txt";
    // Every node of the tree as the program shows it.
    QTreeWidget* tree = form.Browser()->Tree();
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        nodes.push_back(*it);
    ASSERT_GE(nodes.size(), 4u);
    for (QTreeWidgetItem* node : nodes) {
        const std::string name = node->text(0).toStdString();
        SCOPED_TRACE(name);
        UserClickTreeItem(tree, node);
        Pump(50);
        Boxes.AllowUnscripted();
        Boxes.Answer({platform::IDYES}); // the file of the import before replaced
        WhenModalShows<QDialog>([&](QDialog& win) {
            UserClick(win.findChild<QPushButton*>("bLoad"));
            UserClick(win.findChild<QPushButton*>("bImport"));
            UserClick(win.findChild<QPushButton*>("bDisplay"));
            if (win.isVisible()) win.reject();
        });
        form.findChild<QAction*>("mnuImportDataFile")->trigger();
        Pump(50);
        graphs::TTeeGraph* g = manager.GetActiveGraph();
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->isVisible()) << "the graph showing the imported file, after Display from \"" << name
                                    << "\"";
        bool shown = false;
        for (int i = 0; i < g->TraceCount(); ++i)
            shown = shown || g->Traces()->At(i)->DataFileName() == Tmp.Root() + "signal.kxr";
        EXPECT_TRUE(shown) << "signal.kxr among the traces of the active graph, after Display from \"" << name
                           << "\"";
        if (shown) {
            EXPECT_EQ(AxisFault(g->DataChart2D()->yAxis, 0.05, 0.15), "");
        }
        Boxes.Clear();
    }
}

// The results window keeps its width and its buttons' places while its results are deleted one by one,
// down to none.
TEST_F(ReadableAxesApp, TheResultsWindowKeepsItsWidthAsItsResultsAreDeleted) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    Tmp.WriteFile("data/cell.kxr", graphs::test::DataFileBytes({4, 6, 11}, 20, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.01 * i : 1e-3 * i;
                  }));
    std::string fit = "Ondrix fit results file\r\n\r\n";
    for (int k = 1; k <= 3; ++k)
        fit += "=== Line Fit (03/07/25 14:0" + std::to_string(k) +
               ") ===\r\n   slope = " + std::to_string(k) + "\r\n\r\n";
    Tmp.WriteFile("data/cell.fit", fit);
    ShowFileWithAxes(Tmp.Root() + "data/", "cell.kxr", 4, 6);
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().GetActiveWin();
    ASSERT_NE(window, nullptr);
    const analysis::TResultsShowModal kept = analysis::AnalysisServices().ResultsShowModal.Get();
    bool shown = false;
    analysis::AnalysisServices().ResultsShowModal.Bind([&](analysis::TAnalysisResultsWin& w) -> int {
        w.show();
        Pump(50);
        shown = true;
        const auto places = [&] {
            std::vector<int> xs{w.width()};
            for (QToolButton* b : {w.bHome, w.bEnd, w.bDelete, w.bSave, w.bExit})
                xs.push_back(b->mapTo(&w, QPoint(0, 0)).x());
            return xs;
        };
        const std::vector<int> first = places();
        UserClick(w.bEnd); // the results counted
        Pump(20);
        EXPECT_EQ(places(), first) << "counted";
        for (int left = 2; left >= 0; --left) {
            Boxes.Answer({platform::IDOK});
            UserClick(w.bDelete);
            Pump(20);
            EXPECT_EQ(w.lFitNb->text().toStdString(), "/" + std::to_string(left));
            EXPECT_EQ(places(), first) << left << " left";
        }
        w.grab().save(QString::fromStdString(ShotPath("app-analysis-results-emptied.png")));
        Boxes.Answer({platform::IDNO});
        UserClick(w.bExit);
        return 0;
    });
    window->findChild<QAction*>("mnuShowAnalysisResults")->trigger();
    analysis::AnalysisServices().ResultsShowModal.Bind(kept);
    EXPECT_TRUE(shown);
    Boxes.Clear();
}

} // namespace
} // namespace lu::app::test
