// The views derived from the graphs against the paths that change what they show: every page of the
// analysis window (taken from the window itself) while the user chooses files, chooses, adds and removes
// traces and graphs, activates another graph and changes units and axis processes. After each path the page
// shows what it shows once refreshed.
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/AnalysisSession.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/TeeAnalysis.h"
#include "experiments/ui/MainForm.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphPropertiesWin.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

constexpr int kDvTimeId = 4, kDvEweId = 6, kDvCurrentId = 8;

// What a page shows: the text of every label, line edit and combo box item, in the order of the widgets.
std::vector<std::string> DvShownTexts(const QWidget* page) {
    std::vector<std::string> texts;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts.push_back(name + ": " + label->text().toStdString());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            texts.push_back(name + ": " + edit->text().toStdString());
        else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            std::string items = name + ": [" + combo->currentText().toStdString() + "]";
            for (int i = 0; i < combo->count(); ++i)
                items += " " + combo->itemText(i).toStdString();
            texts.push_back(items);
        }
    }
    return texts;
}

class DerivedViewsApp : public AppTest {
protected:
    graphs::TTeeGraphWin* Win() const { return graphs::GraphWinManager().GetActiveWin(); }
    graphs::TTeeGraph* Active() const { return graphs::GraphWinManager().GetActiveGraph(); }
    std::string Data(const char* name) const { return Tmp.Root() + "data/" + name; }

    void MenuItem(graphs::TTeeGraph* graph, const char* name) {
        ASSERT_NE(graph, nullptr);
        graph->PopupMnu2DPopup();
        QAction* action = graph->PopupMnu2D()->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    // `act`, the file selection window it opens answered with OK, these files added and time against Ewe.
    void ChooseFilesAfter(const std::function<void()>& act, const std::vector<std::string>& files) {
        auto& manager = graphs::GraphWinManager();
        manager.ShowLegendModal = [&](graphs::TLegendWin& legend) {
            if (!files.empty()) legend.Model.LoadFiles(files);
            EXPECT_TRUE(legend.Model.SelectVarPair(kDvTimeId, kDvEweId, true, true, false, true));
            legend.bOKClick();
            return legend.result();
        };
        act();
        manager.ShowLegendModal = nullptr;
    }
    void ChooseFiles(graphs::TTeeGraph* graph, const std::vector<std::string>& files) {
        ChooseFilesAfter([&] { MenuItem(graph, "mnuFilesSelection"); }, files);
    }

    // A click on the graph's legend row of the trace of that file.
    void ClickLegendRow(graphs::TTeeGraph* graph, const std::string& file) {
        ASSERT_NE(graph, nullptr);
        QCustomPlot* chart = graph->DataChart2D();
        chart->replot();
        for (int i = 0; i < chart->legend->itemCount(); ++i) {
            auto* item = qobject_cast<QCPPlottableLegendItem*>(chart->legend->item(i));
            if (!item) continue;
            for (int k = 0; k < graph->Traces()->Count(); ++k) {
                graphs::TChartTrace* t = graph->Traces()->At(k);
                if (t->Plottable() != item->plottable() || t->DataFileName() != file) continue;
                QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, item->rect().center());
                return;
            }
        }
        ADD_FAILURE() << "no legend row for " << file;
    }

    // "&Graph Properties..." of the active graph, `act` on the open dialog, then OK.
    void Properties(const std::function<void(graphs::TGraphPropertiesWin&)>& act) {
        RunGraphPropertiesOf(Active(), act, true);
    }

    // On the Units page, the potential shown in mV (or not switched).
    static void DvPotentialInMilliVolts(graphs::TGraphPropertiesWin& w, bool on) {
        UserClick(Find<QPushButton>(&w, "pnlUnits"));
        UserTick(Find<QCheckBox>(&w, "cbE"), on);
        if (on) UserPick(Find<QComboBox>(&w, "cmbo_unit_E"), "mV");
    }

    // On the Y1 axis tab, its process ticked or not.
    static void DvY1Process(graphs::TGraphPropertiesWin& w, bool on) {
        UserClick(Find<QPushButton>(&w, "pnlAxes"));
        UserTick(Find<QCheckBox>(&w, "ckbY1process"), on);
    }
};

TEST_F(DerivedViewsApp, EveryAnalysisPageShowsWhatEachGraphPathLeaves) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    // Two files of other samplings and values.
    for (int k = 1; k <= 2; ++k)
        Tmp.WriteFile(
            std::string("data/") + (k == 1 ? "a.kxr" : "b.kxr"),
            graphs::test::DataFileBytes({kDvTimeId, kDvEweId, kDvCurrentId}, 40, 6, [k](int var, int i) {
                return var == kDvTimeId ? k * i : var == kDvEweId ? 0.01 * k * i + 0.1 : 1e-3 * (i + 1) * k;
            }));
    ShowFileWithAxes(Tmp.Root() + "data/", "a.kxr", kDvTimeId, kDvEweId);
    ASSERT_NE(Active(), nullptr);
    ChooseFiles(Active(), {Data("b.kxr")});
    ASSERT_EQ(Active()->TraceCount(), 2);

    struct TPath {
        const char* Name;
        std::function<void()> Take;
    };
    // Each round of paths ends with the graphs as it started: one graph of a and b, nothing switched.
    const std::vector<TPath> paths = {
        {"trace choice (the legend)", [&] { ClickLegendRow(Active(), Data("b.kxr")); }},
        {"unit change",
         [&] { Properties([](graphs::TGraphPropertiesWin& w) { DvPotentialInMilliVolts(w, true); }); }},
        {"axis-process change",
         [&] { Properties([](graphs::TGraphPropertiesWin& w) { DvY1Process(w, true); }); }},
        {"graph add", [&] { ChooseFilesAfter([&] { MenuItem(Active(), "mnuAddGraph"); }, {}); }},
        {"graph activate (a click)",
         [&] {
             graphs::TTeeGraph* first = Win()->GetGraph(1);
             ASSERT_NE(first, nullptr);
             QCustomPlot* chart = first->DataChart2D();
             QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, chart->axisRect()->rect().center());
             ASSERT_EQ(Active(), first);
         }},
        {"trace remove",
         [&] {
             Boxes.Answer({platform::IDOK});
             MenuItem(Active(), "mnuRemoveTrace");
         }},
        {"trace add (Add Files...)",
         [&] {
             TOneFileChooser chooser(Data("b.kxr"));
             ChooseFilesAfter([&] { MenuItem(Active(), "mnuAddFiles"); }, {});
         }},
        {"graph remove",
         [&] {
             graphs::TTeeGraph* second = Win()->GetGraph(2);
             ASSERT_NE(second, nullptr);
             QCustomPlot* chart = second->DataChart2D();
             QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, chart->axisRect()->rect().center());
             ASSERT_EQ(Active(), second);
             MenuItem(second, "mnuRemoveGraph");
             ASSERT_EQ(Win()->GraphCount(), 1);
         }},
        {"file selection (the same files)", [&] { ChooseFiles(Active(), {}); }},
        {"units and process back",
         [&] {
             Properties([](graphs::TGraphPropertiesWin& w) {
                 DvPotentialInMilliVolts(w, false);
                 DvY1Process(w, false);
             });
         }},
    };

    analysis::TAnalysisSession& session = Program->AnalysisSession();
    int pagesSwept = 0;
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        if (!analysis::ShowAnalysis(session, tool)) continue; // switched off in this program
        analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow();
        ASSERT_NE(frm, nullptr);
        ASSERT_EQ(frm->CurrentTool(), tool);
        ++pagesSwept;
        for (const TPath& path : paths) {
            SCOPED_TRACE(std::string(analysis::kAnalysisPageCaptions[tool]) + " / " + path.Name);
            path.Take();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(analysis::AnalysisWindow(), frm);
            EXPECT_TRUE(Boxes.Texts().size() <= 1u) << ::testing::PrintToString(Boxes.Texts());
            Boxes.Clear();
            const std::vector<std::string> shown = DvShownTexts(frm->Page(tool));
            analysis::UpdateAnalysisSelection();
            EXPECT_EQ(shown, DvShownTexts(frm->Page(tool)));
        }
        ASSERT_EQ(Win()->GraphCount(), 1);
        ASSERT_EQ(Active()->TraceCount(), 2);
        Boxes.Clear();
    }
    EXPECT_GT(pagesSwept, 20);
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
}

} // namespace
} // namespace lu::app::test
