// The second channel of the CV & CA pair records at the interval its form shows in its read-only field
// (the master's potential step over its scan rate), from the first run of a pair made from the technique
// tree and of one loaded from a file that holds the factory 10 ms.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <fstream>
#include <iterator>

#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "instruments/ui/DeviceSelectionForm.h"

namespace lu::app::test {
namespace {

// The interval the pair's form shows, read from its greyed field as a user reads it.
double PairIntervalShown(editors::TTechniqueForm* form) {
    if (!form) return -1;
    std::string text = Find<foundation::TNumEdit>(form, "ne_RecordEveryDT")->Text();
    for (char& c : text)
        if (c == ',') c = '.';
    return std::stod(text);
}

// Every step between the second channel's times but the last (the master's end may come sooner).
void ExpectPairIntervalSteps(const std::string& file, double interval) {
    const std::vector<double> times = ReadFileValues(file, {4})[4];
    ASSERT_GT(times.size(), 20u) << file;
    for (size_t k = 1; k + 1 < times.size(); ++k)
        ASSERT_NEAR(times[k] - times[k - 1], interval, 1e-4) << file << " point " << k;
}

TEST_F(AppTest, APairsSecondChannelRecordsAtTheIntervalItsFormShowsFromItsFirstRun) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(100.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    UserPick(Find<QComboBox>(browser.DeviceSelPane(), "cmbMaster"), QStringLiteral("1"));
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(161));
    experiments::TExperiment& e = *browser.GetCurExperiment();

    // Made from the tree with its factory values and run at once, its form never shown.
    const std::vector<std::string> made = RunToItsEnd(e, "made.kxr");
    ASSERT_EQ(made.size(), 2u);
    const double shown = PairIntervalShown(ShowTechniqueForm(0));
    EXPECT_NEAR(shown, 0.1, 1e-9); // 10 mV at 100 mV/s
    ExpectPairIntervalSteps(made[1], shown);

    // A file whose pair holds the factory 10 ms as its second interval (each of its 5 steps), loaded
    // from File > "Load Settings..." and run at once.
    std::ifstream in(made[0], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string tenth("\xCD\xCC\xCC\x3D", 4), hundredth("\x0A\xD7\x23\x3C", 4); // 0.1f, 0.01f
    const size_t settingsEnd = 2400; // the points come after
    for (size_t at = bytes.find(tenth); at < settingsEnd; at = bytes.find(tenth, at + 4))
        bytes.replace(at, 4, hundredth);
    int held10ms = 0;
    for (size_t at = bytes.find(hundredth); at < settingsEnd; at = bytes.find(hundredth, at + 4))
        ++held10ms;
    ASSERT_EQ(held10ms, 10) << "dE and the interval of each of the 5 steps of the file's settings";
    const std::string held = Tmp.Root() + "held10ms.kxr";
    std::ofstream(held, std::ios::binary) << bytes;
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    QAction* load = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Load Settings...")) load = a;
    ASSERT_NE(load, nullptr);
    {
        TOneFileChooser chooser(held);
        load->trigger();
        Pump(50);
    }
    ASSERT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(e.TechniqueCount(), 1);
    browser.ForceSelection(2);
    const std::vector<std::string> loaded = RunToItsEnd(e, "loaded.kxr");
    ASSERT_EQ(loaded.size(), 2u);
    const double loadedShown = PairIntervalShown(ShowTechniqueForm(0));
    EXPECT_NEAR(loadedShown, 0.1, 1e-9);
    ExpectPairIntervalSteps(loaded[1], loadedShown);
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
