// The chart's 2D menu and the file selection window as a user meets them in the main window's graph
// pane: the menu enables only what can run on the graph, and the file selection window scrolls the
// variables of a file that has more than its rows and keeps the user's choices of its check boxes.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <set>

#include "datafiles/VarIds.h"
#include "experiments/ui/MainForm.h"
#include "foundation/UserSettings.h"
#include "graphs/model/VariableUnits.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/SelectionDialogs.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

double MenuTestValue(int var, int i) {
    return var == datafiles::kVarTime_s ? i : 0.1 * i;
}

class ChartMenusApp : public AppTest {
protected:
    // The user settings the window changes are the program's; other tests get them back as they were.
    void SetUp() override {
        Saved = foundation::UserSettings();
        AppTest::SetUp();
    }
    void TearDown() override {
        AppTest::TearDown();
        foundation::UserSettings() = Saved;
    }
    graphs::TTeeGraph* ShowFile(const std::vector<int>& vars) {
        Start();
        ShowMainWindow();
        std::filesystem::create_directories(Tmp.Root() + "data");
        Tmp.WriteFile("data/m.kxr", graphs::test::DataFileBytes(vars, 20, 6, MenuTestValue));
        Window = Program->GraphWindows().Window();
        if (!Window) return nullptr;
        graphs::TTeeGraph* g = Window->GetGraph(1) ? Window->GetGraph(1) : Window->AddGraph();
        if (!g || !graphs::test::ShowFileTrace(g, Tmp.Root() + "data/m.kxr", datafiles::kVarTime_s,
                                               datafiles::kVarEwe_V))
            return nullptr;
        return g;
    }
    // The 2D menu opened on the graph and closed again: the enabled state of each named item.
    static std::map<std::string, bool> Enabled(graphs::TTeeGraph* g, const std::vector<std::string>& names) {
        QMenu* menu = g->PopupMnu2D();
        menu->popup(g->DataChart2D()->mapToGlobal(QPoint(10, 10)));
        std::map<std::string, bool> states;
        for (const std::string& name : names)
            if (QAction* a = menu->findChild<QAction*>(QString::fromStdString(name)))
                states[name] = a->isEnabled();
        menu->close();
        return states;
    }
    graphs::TTeeGraphWin* Window = nullptr;
    foundation::TUserSettings Saved;
};

// An item of the 2D menu is enabled only when its command can run: copying impedance data needs an
// impedance file, hiding needs marked points, showing all needs hidden ones, a fifth graph is refused
// and the only graph of the window cannot be removed.
TEST_F(ChartMenusApp, TheTwoDMenuEnablesOnlyWhatCanRun) {
    graphs::TTeeGraph* g = ShowFile({datafiles::kVarTime_s, datafiles::kVarEwe_V});
    ASSERT_NE(g, nullptr) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> items = {"mnuCopyZSimpWin", "mnuCopyCondecon", "mnuHideSelectedPts",
                                            "mnuShowAllPts",   "mnuAddGraph",     "mnuRemoveGraph"};
    using TStates = std::map<std::string, bool>;
    EXPECT_EQ(Enabled(g, items), (TStates{{"mnuCopyZSimpWin", false},
                                          {"mnuCopyCondecon", false},
                                          {"mnuHideSelectedPts", false},
                                          {"mnuShowAllPts", false},
                                          {"mnuAddGraph", true},
                                          {"mnuRemoveGraph", false}}));

    graphs::TChartTrace* t = g->Traces()->SelectedTrace();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->ModelTrace().SelectPointRanges(3, 6, -1, -1, false));
    EXPECT_TRUE(Enabled(g, items)["mnuHideSelectedPts"]);
    g->PopupMnu2D()->findChild<QAction*>("mnuHideSelectedPts")->trigger();
    const TStates hidden = Enabled(g, items);
    EXPECT_FALSE(hidden.at("mnuHideSelectedPts"));
    EXPECT_TRUE(hidden.at("mnuShowAllPts"));

    // Four graphs: no fifth one; the second graph can be removed.
    while (Window->GraphCount() < 4)
        ASSERT_NE(Window->AddGraph(), nullptr);
    EXPECT_FALSE(Enabled(g, items)["mnuAddGraph"]);
    Window->SetActiveGraph(Window->GetGraph(2));
    EXPECT_TRUE(Enabled(Window->GetGraph(2), items)["mnuRemoveGraph"]);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// A file of twenty variables in the file selection window: its thirteen rows scroll over them, and
// "keep previous zoom" as the user left it is there again the next time the window opens.
TEST_F(ChartMenusApp, TheFileSelectionScrollsTheVariablesAndKeepsTheUsersChoices) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<int> twenty = {
        datafiles::kVarMode, 4, 9, 12, 13, 14, 16, 17, 18, 24, 25, 26, 40, 41, 44, 45, 46, 47, 59, 64, 69};
    const std::string path = Tmp.Root() + "data/twenty.kxr";
    Tmp.WriteFile("data/twenty.kxr", graphs::test::DataFileBytes(twenty, 5, 6, MenuTestValue));
    foundation::UserSettings().HideStateByte = true;
    foundation::UserSettings().SelectorKeepZoom = false;
    auto title = [](int id) { return QString::fromStdString(graphs::FileVarTitle(id, nullptr, nullptr)); };

    int shown = LoadDataFileFromMenu(path, [&](graphs::TLegendWin& w) {
        w.show();
        Pump(50);
        // The mode variable opens the list and is hidden: twenty rows, the bar reaches the last thirteen.
        EXPECT_TRUE(w.cHideStateByte->isChecked());
        EXPECT_FALSE(w.UnitsScrollBar->isHidden());
        EXPECT_EQ(w.UnitsScrollBar->maximum(), 8);
        EXPECT_EQ(w.lUnit[0]->text(), title(4));
        UserScrollTo(w.UnitsScrollBar, 8);
        EXPECT_EQ(w.lUnit[0]->text(), title(twenty[8]));
        EXPECT_EQ(w.lUnit[12]->text(), title(twenty[20]));
        w.grab().save(QString::fromStdString(ShotPath("file-selection-scrolled-rows.png")));
        // Shown again: the mode variable takes the first row and the list one row more.
        UserTick(w.cHideStateByte, false);
        EXPECT_EQ(w.lUnit[0]->text(), title(datafiles::kVarMode));
        EXPECT_EQ(w.UnitsScrollBar->maximum(), 9);
        UserTick(w.ckbKeepPrevZoom);
        UserClick(w.bCancel);
        return w.result();
    });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(foundation::UserSettings().SelectorKeepZoom);
    shown = LoadDataFileFromMenu(path, [&](graphs::TLegendWin& w) {
        w.show();
        EXPECT_TRUE(w.ckbKeepPrevZoom->isChecked());
        UserClick(w.bCancel);
        return w.result();
    });
    EXPECT_EQ(shown, 1);
}

// Three frequencies measured twice; the second file has the second one 0.05 % away and a fourth one.
double FrequencyValue(int var, int i) {
    if (var == datafiles::kVarFreq_Hz)
        return std::vector<double>{1000, 100, 10, 1000, 100, 10}[static_cast<size_t>(i)];
    return var == datafiles::kVarTime_s ? i : 1.0 + i;
}
double OtherFrequencyValue(int var, int i) {
    if (var == datafiles::kVarFreq_Hz)
        return std::vector<double>{1000, 100.05, 10, 1}[static_cast<size_t>(i)];
    return var == datafiles::kVarTime_s ? i : 1.0 + i;
}

// "Frequencies" of the file selection window: the frequencies of the current impedance file are listed
// once each, the chosen ones are kept for the file and, with "Same selection for all files", chosen
// alike in the other file where it has them.
TEST_F(ChartMenusApp, TheFrequenciesOfAnImpedanceFileAreChosenAndSpread) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<int> vars = {datafiles::kVarTime_s, datafiles::kVarFreq_Hz, datafiles::kVarReZ_Ohm,
                                   datafiles::kVarMinusImZ_Ohm};
    Tmp.WriteFile("data/z1.kxr", graphs::test::DataFileBytes(vars, 6, 6, FrequencyValue));
    Tmp.WriteFile("data/z2.kxr", graphs::test::DataFileBytes(vars, 4, 6, OtherFrequencyValue));
    TFilesChooser chooser({Tmp.Root() + "data/z1.kxr", Tmp.Root() + "data/z2.kxr"});
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    bool answered = false;
    manager.ShowLegendModal = [&](graphs::TLegendWin& w) {
        EXPECT_EQ(w.Model.Count(), 2);
        w.show();
        Pump(10);
        UserClickItem(w.ListBox1, w.ListBox1->model()->index(0, 0));
        EXPECT_EQ(w.Model.CurrentSlot, 1);
        QStringList listed;
        WhenModalShows<graphs::TSelFreqWin>([&](graphs::TSelFreqWin& window) {
            auto* d = &window;
            for (int i = 0; i < d->cbFrequencies->count(); ++i)
                listed << d->cbFrequencies->item(i)->text();
            UserCheckItem(d->cbFrequencies, d->cbFrequencies->model()->index(0, 0));
            UserCheckItem(d->cbFrequencies, d->cbFrequencies->model()->index(1, 0));
            UserClick(d->bOK);
            if (d->isVisible()) d->reject();
        });
        UserClick(w.bFreqList);
        EXPECT_EQ(listed.size(), 3) << listed.join(" | ").toStdString();
        EXPECT_EQ(w.Model.Slot(1).FreqSel, (std::vector<float>{1000, 100}));
        EXPECT_EQ(w.Model.Slot(2).FreqSel, (std::vector<float>{1000, 100}));
        answered = true;
        UserClick(w.bCancel);
        return w.result();
    };
    QAction* load = Program->MainForm().findChild<QAction*>("mnuLoadDataFile");
    ASSERT_NE(load, nullptr);
    load->trigger();
    manager.ShowLegendModal = nullptr;
    EXPECT_TRUE(answered);
}

// A spectrum of 41 frequencies in the "Frequencies" window: two whole columns side by side, each as wide
// as its longest text, the others reached by the scroll bar; no column is cut at the window's edge.
double ManyFrequenciesValue(int var, int i) {
    if (var == datafiles::kVarFreq_Hz) return 100000.0 * std::pow(10.0, -0.2 * i);
    return var == datafiles::kVarTime_s ? i : 1.0 + i;
}

TEST_F(ChartMenusApp, TheFrequenciesOfALongSpectrumShowInTwoWholeColumns) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<int> vars = {datafiles::kVarTime_s, datafiles::kVarFreq_Hz, datafiles::kVarReZ_Ohm,
                                   datafiles::kVarMinusImZ_Ohm};
    const std::string path = Tmp.Root() + "data/spectrum.kxr";
    Tmp.WriteFile("data/spectrum.kxr", graphs::test::DataFileBytes(vars, 41, 6, ManyFrequenciesValue));
    std::set<int> columns;
    int listed = 0;
    const int shown = LoadDataFileFromMenu(path, [&](graphs::TLegendWin& w) {
        WhenModalShows<graphs::TSelFreqWin>([&](graphs::TSelFreqWin& window) {
            auto* d = &window;
            Pump(50);
            QListWidget* list = d->cbFrequencies;
            listed = list->count();
            const int view = list->viewport()->width();
            for (int i = 0; i < list->count(); ++i) {
                const QRect r = list->visualItemRect(list->item(i));
                if (r.left() >= view || r.right() < 0) continue;
                columns.insert(r.left());
                // The whole item shows: its box, its check and its text.
                EXPECT_LE(r.right(), view) << list->item(i)->text().toStdString();
                EXPECT_GE(r.left(), 0) << list->item(i)->text().toStdString();
                EXPECT_GE(r.width(), list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 16)
                    << list->item(i)->text().toStdString();
            }
            d->grab().save(QString::fromStdString(ShotPath("frequencies-two-columns.png")));
            UserClick(d->bCancel);
            if (d->isVisible()) d->reject();
        });
        w.show();
        UserClick(w.bFreqList);
        UserClick(w.bCancel);
        return w.result();
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listed, 41);
    EXPECT_EQ(columns.size(), 2u);
}

// "Stack" of the file selection window: the elements the stack file records are listed, and the
// potentials of the chosen ones go on Y1.
TEST_F(ChartMenusApp, TheStackElementsChosenPutTheirPotentialsOnY1) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const int e1 = datafiles::kVarStackE1_V;
    Tmp.WriteFile("data/stack.kxr", graphs::test::DataFileBytes({datafiles::kVarTime_s, e1, e1 + 1, e1 + 3},
                                                                5, 6, MenuTestValue));
    QStringList listed;
    const int shown = LoadDataFileFromMenu(Tmp.Root() + "data/stack.kxr", [&](graphs::TLegendWin& w) {
        WhenModalShows<graphs::TSelStackEltsWin>([&](graphs::TSelStackEltsWin& window) {
            auto* d = &window;
            for (int i = 0; i < d->clStackElts->count(); ++i) {
                listed << d->clStackElts->item(i)->text();
                UserCheckItem(d->clStackElts, d->clStackElts->model()->index(i, 0), i != 1);
            }
            UserClick(d->bOK);
            if (d->isVisible()) d->reject();
        });
        w.show();
        UserClick(w.bStack);
        EXPECT_EQ(w.Model.Slot(1).Y1Sel.Values(), (std::vector<int32_t>{e1, e1 + 3}));
        UserClick(w.bCancel);
        return w.result();
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listed, (QStringList{"1", "2", "4"}));
}

// "Frequencies" shows only for a file that stores frequencies, "Stack" only for one that stores the
// variables of stack elements.
TEST_F(ChartMenusApp, TheFrequencyAndStackButtonsShowOnlyForFilesThatHaveThem) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    using namespace datafiles;
    const struct {
        const char* Name;
        std::vector<int> Vars;
        bool Frequencies, Stack;
    } cases[] = {
        {"plain.kxr", {kVarTime_s, kVarEwe_V}, false, false},
        {"eis.kxr", {kVarTime_s, kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm}, true, false},
        {"stack.kxr", {kVarTime_s, kVarStackE1_V, kVarStackE1_V + 1}, false, true},
    };
    for (const auto& c : cases) {
        Tmp.WriteFile(std::string("data/") + c.Name,
                      graphs::test::DataFileBytes(c.Vars, 5, 6, MenuTestValue));
        bool frequencies = !c.Frequencies, stack = !c.Stack;
        const int shown = LoadDataFileFromMenu(Tmp.Root() + "data/" + c.Name, [&](graphs::TLegendWin& w) {
            w.show();
            frequencies = w.bFreqList->isVisible();
            stack = w.bStack->isVisible();
            UserClick(w.bCancel);
            return w.result();
        });
        EXPECT_EQ(shown, 1) << c.Name;
        EXPECT_EQ(frequencies, c.Frequencies) << c.Name;
        EXPECT_EQ(stack, c.Stack) << c.Name;
    }
}

// Two files where only the first has a Y variable: OK says the second will not be displayed, and on OK
// the graph shows the first.
TEST_F(ChartMenusApp, AFileWithAnXAndNoYIsNamedAndLeftOut) {
    Start();
    ShowMainWindow();
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::vector<int> vars = {datafiles::kVarTime_s, datafiles::kVarEwe_V};
    Tmp.WriteFile("data/a.kxr", graphs::test::DataFileBytes(vars, 5, 6, MenuTestValue));
    Tmp.WriteFile("data/b.kxr", graphs::test::DataFileBytes(vars, 5, 6, MenuTestValue));
    TFilesChooser chooser({Tmp.Root() + "data/a.kxr", Tmp.Root() + "data/b.kxr"});
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    graphs::TTeeGraph* shown = nullptr;
    std::string second;
    manager.ShowLegendModal = [&](graphs::TLegendWin& w) {
        EXPECT_EQ(w.Model.Count(), 2);
        second = w.Model.Slot(2).DisplayName();
        // Each file's own axes: time and Ewe for the first, only time on X for the second.
        w.show();
        Pump(10);
        UserClickItem(w.ListBox1, w.ListBox1->model()->index(0, 0));
        UserChooseAxes(w, datafiles::kVarTime_s, datafiles::kVarEwe_V, 0, false);
        UserClickItem(w.ListBox1, w.ListBox1->model()->index(1, 0));
        EXPECT_EQ(w.Model.CurrentSlot, 2);
        UserChooseAxes(w, datafiles::kVarTime_s, 0, 0, false);
        Boxes.Answer({platform::IDOK});
        UserClick(w.bOK);
        shown = w.Graph();
        return w.result();
    };
    QAction* load = Program->MainForm().findChild<QAction*>("mnuLoadDataFile");
    ASSERT_NE(load, nullptr);
    load->trigger();
    manager.ShowLegendModal = nullptr;
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"There is no Y selection for file " + second +
                                                       " !\r\n File will not be displayed !"}));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->TraceCount(), 1);
    EXPECT_EQ(std::filesystem::path(shown->Traces()->At(0)->DataFileName()).filename(), "a.kxr");
}

} // namespace
} // namespace lu::app::test
