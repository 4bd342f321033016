// The simulated instruments a new user finds in the device pane: every technique the technique tree
// offers is enabled on at least one of them, and a greyed node of the tree says why, in its hint and in
// the main window's status bar as the pointer passes over it.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <map>
#include <algorithm>
#include <set>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "catalogue/TechniqueCodes.h"
#include "datafiles/VarIds.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "instruments/ui/CurValuesForm.h"
#include "platform/ui/QtText.h"
#include "instruments/ui/DeviceSelectionForm.h"

namespace lu::app::test {
namespace {

class ShippedInstrumentsApp : public AppTest {
protected:
    void ClickBrowserNode(bool device) {
        experiments::TBrowser& browser = *Program->MainForm().Browser();
        experiments::TBrowserSelection s;
        std::string reason;
        ASSERT_TRUE(browser.GetCurSelection(s, reason)) << reason;
        UserClickTreeItem(browser.Tree(), device ? s.DeviceNode : s.TechsNode);
    }
};

// The path of a node in the tree ("Category > Technique").
std::string ShippedNodePath(const QTreeWidgetItem* item) {
    std::string path = item->text(0).toStdString();
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        path = p->text(0).toStdString() + " > " + path;
    return path;
}

} // namespace

TEST_F(ShippedInstrumentsApp, EveryTechniqueOfTheTreeRunsOnAShippedInstrumentAndAGreyedOneSaysWhy) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    experiments::TfTechniqueSelection* techniques = browser.TechSelPane();
    // The techniques the tree offers, by their text in the tree.
    std::map<int32_t, std::string> offered;
    ClickBrowserNode(false);
    for (QTreeWidgetItemIterator it(techniques->Tree()); *it; ++it)
        if (experiments::TfTechniqueSelection::TechIDOf(*it) >= 0)
            offered[experiments::TfTechniqueSelection::TechIDOf(*it)] = ShippedNodePath(*it);
    ASSERT_GT(offered.size(), 40u);

    ClickBrowserNode(true);
    instruments::TfDeviceSelectionForm* pane = browser.DeviceSelPane();
    UserOpenSection(pane->DeviceBar());
    UserClick(Find<QPushButton>(pane, "btnRefresh"));
    auto* grid = Find<QTableWidget>(pane, "grdDevices");
    std::vector<QString> addresses;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 2) && !grid->item(r, 2)->text().isEmpty())
            addresses.push_back(grid->item(r, 2)->text());
    ASSERT_GE(addresses.size(), 2u) << "the device pane lists one instrument";

    std::set<int32_t> enabledSomewhere;
    int greyed = 0;
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        ClickBrowserNode(true);
        UserOpenSection(pane->DeviceBar());
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 2) && grid->item(r, 2)->text() == address) row = r;
        ASSERT_GE(row, 0);
        UserClickItem(grid, grid->model()->index(row, 0));
        auto* connect = Find<QPushButton>(pane, "btnConnect");
        UserClick(connect);
        ASSERT_TRUE(browser.GetCurExperiment()->DeviceComm().IsConnected())
            << ::testing::PrintToString(Boxes.Texts());
        ASSERT_EQ(browser.GetCurExperiment()->DeviceComm().GetAddress(), address.toStdString());
        auto* channels = Find<QListWidget>(pane, "lstChannels");
        ASSERT_GT(channels->count(), 0);
        UserCheckItem(channels, channels->model()->index(0, 0));

        ClickBrowserNode(false);
        QTreeWidget* tree = techniques->Tree();
        tree->expandAll();
        QTreeWidgetItem* hovered = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const int32_t id = experiments::TfTechniqueSelection::TechIDOf(*it);
            if (experiments::TfTechniqueSelection::IsNodeEnabled(*it)) {
                if (id >= 0) enabledSomewhere.insert(id);
                continue;
            }
            ++greyed;
            EXPECT_FALSE((*it)->toolTip(0).trimmed().isEmpty())
                << ShippedNodePath(*it) << " is greyed, no reason";
            if (!hovered && id >= 0) hovered = *it;
        }
        // The pointer over a greyed technique: the status bar gives its reason; elsewhere it goes.
        if (hovered) {
            tree->scrollToItem(hovered);
            // The pointer over the item, then a click on it: the status bar gives the reason. The offscreen
            // platform does not always give the tree the pointer's entry after other windows had it (the
            // hover alone then shows nothing, whatever the program does): the click is what is checked.
            lu::test::PumpUntil(
                [&] {
                    const QRect at = tree->visualItemRect(hovered);
                    QTest::mouseMove(tree->viewport(), at.center() - QPoint(0, at.height()));
                    QTest::mouseMove(tree->viewport(), at.center());
                    QApplication::processEvents();
                    return form.statusBar()->currentMessage() == hovered->toolTip(0);
                },
                1000);
            const QRect rect = tree->visualItemRect(hovered);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            EXPECT_EQ(form.statusBar()->currentMessage(), hovered->toolTip(0)) << ShippedNodePath(hovered);
        }

        ClickBrowserNode(true);
        UserOpenSection(pane->DeviceBar());
        UserClick(connect);
        ASSERT_FALSE(browser.GetCurExperiment()->DeviceComm().IsConnected())
            << ::testing::PrintToString(Boxes.Texts());
    }
    EXPECT_GT(greyed, 0);
    for (const auto& [id, path] : offered)
        EXPECT_TRUE(enabledSomewhere.count(id)) << path << " is greyed on every shipped instrument";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The current range as the shipped instruments report it: at rest the series-4 one (127.0.0.2; its recorded
// column alone carries the code plus one) shows "1 nA" as the model 5 (127.0.0.1) does, not "10 nA"; a CA on
// the 1 A range of the series-4 model with the current range recorded shows "1 A" in the current-values panel
// while it runs (not "Booster", the code above it), and its file records the 1 A range on every point.
TEST_F(ShippedInstrumentsApp, TheCurrentRangeShownAndRecordedIsTheOneTheInstrumentIsOn) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(10.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    instruments::TfDeviceSelectionForm* pane = browser.DeviceSelPane();
    QLabel* irange = Find<QLabel>(&form, "lblIrange");
    ASSERT_NE(irange, nullptr);
    auto connect = [&](const char* address) { ConnectSimulator({1}, address); };
    // What the panel shows once the polling thread has read the channel (before, it shows an empty record).
    auto shownAtRest = [&] {
        lu::test::PumpUntil([&] { return irange->text() == QStringLiteral("1 nA"); }, 5000);
        return irange->text().toStdString();
    };
    connect("127.0.0.1");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shownAtRest(), "1 nA") << "the model 5";
    connect("127.0.0.2");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(shownAtRest(), "1 nA") << "the series-4 instrument";

    // A CA on the 1 A range of the same model without the multiplexer (127.0.0.3), its current range
    // recorded.
    connect("127.0.0.3");
    ASSERT_FALSE(HasFatalFailure());
    ClickBrowserNode(false);
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::CA));
    editors::TTechniqueForm* ca = ShowTechniqueForm(0);
    ASSERT_NE(ca, nullptr);
    UserPick(Find<QComboBox>(ca, "cmbo_IRange"), "1 A");
    // Long enough for the panel to show the running range at the instrument's own pace (then sped up).
    lu::test::TypeDuration(*Find<editors::TTimeEditCombo>(ca, "tecmbo_Duration"), "min", "1");
    ClickBrowserNode(true);
    UserOpenSection(pane->RecordBar());
    UserTick(Find<QCheckBox>(pane, "ckbIRange"));
    experiments::TExperiment& e = *browser.GetCurExperiment();
    // The run goes at the instrument's own pace until the panel (refreshed once a second) has shown the
    // range, then fast to its end: a run shorter than the refresh ends unseen on a loaded machine. Before
    // the polling thread's first read of the running channel the panel may show the record it held; from
    // the first "1 A" on, it shows nothing else.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(1.0), 0);
    std::vector<std::string> shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!e.IsRunning()) return;
        const std::string text = irange->text().toStdString();
        if (shown.empty() || shown.back() != text) shown.push_back(text);
        if (text == "1 A") lu::test::SimCtl().SetClockSpeed(2000.0);
    });
    watch.start(50);
    const std::vector<std::string> files = RunToItsEnd(e, "ca1A.kxr");
    watch.stop();
    ASSERT_EQ(files.size(), 1u);
    const auto first = std::find(shown.begin(), shown.end(), "1 A");
    EXPECT_TRUE(first != shown.end() &&
                std::all_of(first, shown.end(), [](const std::string& t) { return t == "1 A"; }))
        << "shown while the CA ran: " << ::testing::PrintToString(shown);
    const std::vector<double> ranges =
        ReadFileValues(files[0], {datafiles::kVarIRange})[datafiles::kVarIRange];
    ASSERT_FALSE(ranges.empty());
    for (const double r : ranges)
        ASSERT_EQ(r, 10) << "the file records " << r;
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace lu::app::test
