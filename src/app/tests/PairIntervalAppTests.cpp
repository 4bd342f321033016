// The second channel of the CV & CA pair records at the interval its form shows in its read-only field
// (the master's potential step over its scan rate), from the first run of a pair made from the technique
// tree and of one loaded from a file that holds the factory 10 ms; the files it records hold that interval.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <cstring>
#include <fstream>
#include <iterator>

#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "datafiles/Recording.h"
#include "datafiles/StoredParamBlocks.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "instruments/ui/DeviceSelectionForm.h"

namespace lu::app::test {
namespace {

const std::string kPairTenth("\xCD\xCC\xCC\x3D", 4);     // 0.1 as a stored single
const std::string kPairHundredth("\x0A\xD7\x23\x3C", 4); // 0.01 as a stored single

// The second interval a pair's file holds in each of its steps, as its settings are read back.
std::vector<double> PairIntervalsHeld(const std::string& file) {
    int32_t techID = 0;
    datafiles::TParamBlock block;
    datafiles::TTechniqueSettings stored(0);
    std::string reason;
    EXPECT_TRUE(datafiles::GetParamsFromFile(file, techID, block, stored, reason)) << file << ": " << reason;
    const int slot = catalogue::TechniqueTables().OwnSlot(catalogue::expcode::CVCA, "dt (s)");
    std::vector<double> held;
    for (int step = 0; step < 5; ++step) {
        uint8_t bytes[8] = {};
        float value = 0;
        EXPECT_TRUE(datafiles::GetParam(catalogue::TechniqueTables(), catalogue::expcode::CVCA, slot, step,
                                        bytes, block))
            << file << " step " << step;
        std::memcpy(&value, bytes, sizeof value);
        held.push_back(value);
    }
    return held;
}

// The interval the pair's form shows, read from its greyed field as a user reads it.
double PairIntervalShown(editors::TTechniqueForm* form) {
    if (!form) return -1;
    std::string text = Find<foundation::TNumEdit>(form, "ne_RecordEveryDT")->Text();
    for (char& c : text)
        if (c == ',') c = '.';
    return std::stod(text);
}

// Every step between the second channel's times but the last (the master's end may come sooner), and
// the interval the pair's files hold in each of their steps.
void ExpectPairRecordsEvery(const std::vector<std::string>& files, double interval) {
    ASSERT_EQ(files.size(), 2u);
    const std::vector<double> times = ReadFileValues(files[1], {4})[4];
    ASSERT_GT(times.size(), 20u) << files[1];
    for (size_t k = 1; k + 1 < times.size(); ++k)
        ASSERT_NEAR(times[k] - times[k - 1], interval, 1e-4) << files[1] << " point " << k;
    ASSERT_NEAR(interval, 0.1, 1e-9);
    for (const std::string& file : files)
        for (const double held : PairIntervalsHeld(file))
            EXPECT_NEAR(held, interval, 1e-6) << file;
}

TEST_F(AppTest, APairsSecondChannelRecordsAtTheIntervalItsFormShowsFromItsFirstRun) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(100.0), 0);
    Start();
    experiments::TBrowser& browser = *ShowMainWindow().Browser();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    UserPick(Find<QComboBox>(browser.DeviceSelPane(), "cmbMaster"), QStringLiteral("1"));
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::CVCA));
    experiments::TExperiment& e = *browser.GetCurExperiment();

    // Made from the tree with its factory values and run at once, its form never shown.
    const std::vector<std::string> made = RunToItsEnd(e, "made.kxr");
    ASSERT_EQ(made.size(), 2u);
    ExpectPairRecordsEvery(made, PairIntervalShown(ShowTechniqueForm(0)));

    // A file whose pair holds the factory 10 ms in each step, loaded from File > "Load Settings..." and
    // run at once.
    std::ifstream in(made[0], std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    for (size_t at = bytes.find(kPairTenth); at < bytes.find("XLQ data"); at = bytes.find(kPairTenth, at + 4))
        bytes.replace(at, 4, kPairHundredth);
    const std::string held = Tmp.Root() + "held10ms.kxr";
    std::ofstream(held, std::ios::binary) << bytes;
    for (const double interval : PairIntervalsHeld(held))
        ASSERT_NEAR(interval, 0.01, 1e-9);
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    QAction* load = nullptr;
    for (QAction* a : Program->MainForm().findChildren<QAction*>())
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
    ExpectPairRecordsEvery(loaded, PairIntervalShown(ShowTechniqueForm(0)));
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
