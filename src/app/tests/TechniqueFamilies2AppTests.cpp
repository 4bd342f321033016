// The techniques with limits, the zero resistance ammeter and the rest of the factory in the assembled
// main window: added from the technique tree on the simulated instrument at 127.0.0.1, run, ended where
// their limits hold, recorded in their files.
#include "AppFixture.h"
#include "UserActions.h"
#include "MainWindowDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "datafiles/DataModule.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/GraphServices.h"
#include "instruments/PollingThread.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "catalogue/FileParameters.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "foundation/ui/NumEdit.h"
#include "catalogue/TechniqueCatalogue.h"
#include "techniques/model/TechniqueFactory.h"

namespace lu::app::test {
namespace {

using experiments::TBrowser;
using experiments::TExperiment;
using experiments::TfTechniqueSelection;
using lu::test::PumpUntil;
using lu::test::TOneSaveAnswer;

// The technique of that TechID, added from the technique tree as a user adds it.
void AddFromTree(TBrowser& browser, int32_t techID) {
    browser.ForceSelection(4);
    QTreeWidgetItem* node = browser.TechSelPane()->FindTechnique(techID);
    ASSERT_NE(node, nullptr) << techID;
    ASSERT_TRUE(TfTechniqueSelection::IsNodeEnabled(node)) << techID << " " << node->toolTip(0).toStdString();
    browser.TechSelPane()->Tree()->clearSelection();
    node->setSelected(true);
    browser.TechSelPane()->AddFromTechID();
}

TEST_F(AppTest, AChronoamperometryWithALimitAndAZraRunToTheirEndAndRecordTheirFiles) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(500.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    for (const int32_t id : {157, 139}) {
        AddFromTree(browser, id);
        ASSERT_FALSE(HasFatalFailure());
    }
    TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.Techniques().Count(), 2);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // CA L: 0.6 V for 60 s, left when the current falls below 60 uA (the couple's Cottrell decay on the
    // background's 50 uA: after about 1.3 s).
    editors::TTechniqueForm* caForm = ShowTechniqueForm(0);
    ASSERT_NE(caForm, nullptr);
    UserTypeNumber(Find<foundation::TNumEdit>(caForm, "ne_ApplyEwe"), "0.6");
    UserTypeNumber(Find<foundation::TNumEdit>(Find<QWidget>(caForm, "tecmbo_Duration"), "neValue"), "60");
    UserTick(Find<QCheckBox>(caForm, "cbTest1Active"));
    UserPick(Find<QComboBox>(caForm, "cmbTest1Var"), "I");
    UserPick(Find<QComboBox>(caForm, "cmbTest1Sign"), "<");
    UserTypeNumber(Find<foundation::TNumEdit>(caForm, "neTest1Value"), "0.00006");

    browser.ForceSelection(5);
    const catalogue::TFileParameters& ca = *e.Techniques().GetItem(0)->FileParams;
    EXPECT_EQ(catalogue::VarToInt64(ca.GetValue(11, 0)), 1 + 32 * 3) << "active, \"I\", \"<\"";
    for (const auto& [slot, value] : {std::pair{0, 0.6}, {2, 60.0}, {12, 6e-5}})
        EXPECT_NEAR(catalogue::VarToDouble(ca.GetValue(slot, 0)), value, value * 1e-6) << slot;
    auto* run = Find<QPushButton>(&form, "sbtnRun");
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/families.kxr");
        UserClick(run);
    }
    // The sped-up run may be over already on a busy machine: it started once it names its files.
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the run ends by itself";
    EXPECT_TRUE(PumpUntil([&] { return Find<QPushButton>(&form, "sbtnRun")->isEnabled(); }, 2000));
    form.grab().save(QString::fromStdString(ShotPath("app-families2-after-run.png")));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

    // The CA L step ended on its limit, its last point below 60 uA (the file holds mA).
    auto caData = ReadFileValues(files[0], {4, 6, 8});
    ASSERT_GT(caData[4].size(), 10u);
    EXPECT_LT(caData[4].back() - caData[4].front(), 5.0);
    EXPECT_LT(caData[8].back(), 0.06);
    EXPECT_GT(caData[8].back(), 0.05);
    EXPECT_NEAR(caData[6].back(), 0.6, 1e-4);

    // ZRA: 10 s at rest, then 300 s with the working electrode joined to the counter electrode: no
    // potential between them.
    auto zra = ReadFileValues(files[1], {4, 6, 9, 11});
    ASSERT_GT(zra[4].size(), 300u);
    EXPECT_NEAR(zra[4].back() - zra[4].front(), 310.0, 1.0);
    EXPECT_NEAR(zra[6].back(), zra[9].back(), 2e-3);
    EXPECT_LT(zra[11].back(), 0.0); // the counter electrode rests below the cell: a cathodic current
    e.CloseConnection();
}

// A CA of 0.6 V for 10 ms recorded every 0.1 ms (and on each 0.1 mA of change) on the blank cell of the
// simulated instrument (no couple, no background: Ru 100 ohm and Cdl 10 uF alone, at rest at 0.1 V): the
// current falls as the exact RC response exp(-t / 1 ms) from one recorded point to the next, as the file
// holds it (a double layer integrated by implicit Euler steps gave a time constant of 1.035-1.056 ms).
TEST_F(AppTest, APotentialStepOnTheBlankCellFollowsItsRcResponseInTheFile) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(500.0), 0);
    ASSERT_EQ(lu::test::SimCtl().SetCellParameter("127.0.0.1", 255, "CRed", 0.0), 0);
    ASSERT_EQ(lu::test::SimCtl().SetCellParameter("127.0.0.1", 255, "Rct", 1e12), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    AddFromTree(browser, 101);
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.Techniques().Count(), 1);
    editors::TTechniqueForm* caForm = ShowTechniqueForm(0);
    ASSERT_NE(caForm, nullptr);
    UserTypeNumber(Find<foundation::TNumEdit>(caForm, "ne_ApplyEwe"), "0.6");
    UserTypeNumber(Find<foundation::TNumEdit>(Find<QWidget>(caForm, "tecmbo_Duration"), "neValue"), "0.01");
    UserTypeNumber(Find<foundation::TNumEdit>(caForm, "ne_RecordEveryDT"), "0.0001");

    browser.ForceSelection(5);
    const catalogue::TFileParameters& ca = *e.Techniques().GetItem(0)->FileParams;
    for (const auto& [slot, value] : {std::pair{0, 0.6}, {2, 0.01}, {6, 1e-4}}) // Ewe (V), t (s), dt (s)
        EXPECT_NEAR(catalogue::VarToDouble(ca.GetValue(slot, 0)), value, value * 1e-6) << slot;
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/step.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the run ends by itself";
    ASSERT_TRUE(std::filesystem::exists(files[0])) << files[0];
    auto data = ReadFileValues(files[0], {4, 6, 8});
    ASSERT_GE(data[4].size(), 80u);
    size_t checked = 0;
    for (size_t k = 1; k < data[4].size() && data[4][k] - data[4][0] < 8e-3; ++k, ++checked) {
        EXPECT_NEAR(data[6][k], 0.6, 1e-4);
        EXPECT_NEAR(data[8][k] / data[8][0], std::exp(-(data[4][k] - data[4][0]) / 1e-3), 2e-3)
            << "t - t0 = " << data[4][k] - data[4][0];
    }
    EXPECT_GE(checked, 70u);
    e.CloseConnection();
}

// A CV_CA on channels 1 and 2 with channel 1 as master, chosen in the device pane: the run (some
// seconds, long enough for the polling thread's on-line processing rhythm) ends by itself, channel 1
// records the CV, channel 2 the CA held as long as the CV runs.
TEST_F(AppTest, ABipotentiostatCvCaOnTwoChannelsRunsToItsEndAndRecordsBoth) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(20.0), 0);
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    TBrowser& browser = *form.Browser();
    ConnectSimulator({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    auto* master = Find<QComboBox>(browser.DeviceSelPane(), "cmbMaster");
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(master->isEnabled());
    UserPick(master, QStringLiteral("1"));
    browser.ForceSelection(4);
    ASSERT_TRUE(browser.RemoveTechniques());
    AddFromTree(browser, 161);
    ASSERT_FALSE(HasFatalFailure());
    TExperiment& e = *browser.GetCurExperiment();
    ASSERT_EQ(e.Techniques().Count(), 1);
    EXPECT_EQ(e.DeviceComm().Selection().MasterChannel(), 1);

    browser.ForceSelection(1);
    std::filesystem::create_directories(Tmp.Root() + "data");
    {
        TOneSaveAnswer save(Tmp.Root() + "data/bipot.kxr");
        UserClick(Find<QPushButton>(&form, "sbtnRun"));
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return !e.IsRunning(); }, 120000)) << "the run ends by itself";
    EXPECT_TRUE(PumpUntil([&] { return Find<QPushButton>(&form, "sbtnRun")->isEnabled(); }, 5000));
    instruments::TDeviceCommThread* thread = e.DeviceComm().GetThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return !thread->IsRecovering(); }, 5000))
        << "the recording ends with the channels";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    Program->GraphWindows().RefreshGraphTraces();
    Pump(100);
    form.grab().save(QString::fromStdString(ShotPath("app-families2-bipotentiostat.png")));

    // The CV: 0 -> 1 V -> -1 V -> 0 V at 100 mV/s, 40 s; the CA at its 1 V for as long.
    auto cv = ReadFileValues(files[0], {4, 6});
    auto ca = ReadFileValues(files[1], {4, 6});
    ASSERT_GT(cv[4].size(), 100u);
    ASSERT_GT(ca[4].size(), 100u);
    EXPECT_NEAR(*std::max_element(cv[6].begin(), cv[6].end()), 1.0, 0.02);
    EXPECT_NEAR(*std::min_element(cv[6].begin(), cv[6].end()), -1.0, 0.02);
    EXPECT_NEAR(ca[4].back(), cv[4].back(), 0.05);
    EXPECT_NEAR(ca[6].back(), 1.0, 1e-3);
    e.CloseConnection();
}

// Every technique the factory makes is in the technique tree, but those a user reaches otherwise: the
// multiplexer loop comes with a multiplexer, the fast CV linear from the CV linear form, and the
// techniques without a technique-id row (CV Advanced, the optical ones of the reference measurement).
// On the simulated instrument each technique the tree offers is added to the experiment.
TEST_F(AppTest, TheTechniqueTreeOffersEveryTechniqueTheFactoryMakes) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<int32_t> reachedOtherwise = {126, 160, 172, 1000, 1001, 1005, 1006};
    std::vector<int32_t> missing, refused;
    int defined = 0, offered = 0;
    for (int32_t id = 0; id < 2000; ++id) {
        if (!techniques::TechniqueFactory().IsDefined(id)) continue;
        ++defined;
        browser.ForceSelection(4);
        QTreeWidgetItem* node = browser.TechSelPane()->FindTechnique(id);
        if (!node) {
            missing.push_back(id);
            continue;
        }
        if (!TfTechniqueSelection::IsNodeEnabled(node)) {
            refused.push_back(id);
            continue;
        }
        ++offered;
        TExperiment& e = *browser.GetCurExperiment();
        const int32_t before = e.Techniques().Count();
        browser.TechSelPane()->Tree()->clearSelection();
        node->setSelected(true);
        browser.TechSelPane()->AddFromTechID();
        EXPECT_EQ(e.Techniques().Count(), before + 1) << id << " " << ::testing::PrintToString(Boxes.Texts());
        Boxes.Clear();
    }
    EXPECT_EQ(defined, 59);
    EXPECT_EQ(missing, reachedOtherwise);
    // This instrument has no multiplexer and is not of series 4.
    EXPECT_EQ(refused, (std::vector<int32_t>{154, 168, 500, 501, 502}));
    EXPECT_EQ(offered, 59 - 7 - 5);
    form.grab().save(QString::fromStdString(ShotPath("app-families2-technique-tree.png")));
}

// The pulse checks of the pulse voltammetries refuse the run with their reason.
TEST_F(AppTest, APulseVoltammetryWithoutRoomForItsPulseIsRefusedAtRun) {
    struct TCase {
        int32_t TechID;
        std::vector<std::pair<const char*, double>> Values;
        const char* Reason;
    };
    const TCase cases[] = {
        {127, {{"ST (ms)", 100}}, "ST must be superior to PW"},
        {128, {{"PW (ms)", 0}}, "PW must be superior to 0"},
        {131, {{"ST (ms)", 60}, {"PW (ms)", 10}, {"PPW (ms)", 50}}, "ST must be superior to PPW + PW"},
        {132, {{"P (ms)", 40}, {"PW (ms)", 20}, {"PPW (ms)", 20}}, "P must be superior to PPW + PW"},
    };
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    TBrowser& browser = *form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    TExperiment& e = *browser.GetCurExperiment();
    for (const TCase& c : cases) {
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        AddFromTree(browser, c.TechID);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(e.Techniques().Count(), 1);
        editors::TTechniqueForm* shown = ShowTechniqueForm(0);
        ASSERT_NE(shown, nullptr);
        // Each entry's field is named after it: "ST (ms)" is typed into ne_ST.
        for (const auto& [entry, value] : c.Values) {
            const std::string name = "ne_" + std::string(entry).substr(0, std::string(entry).find(' '));
            UserTypeNumber(Find<foundation::TNumEdit>(shown, name.c_str()), QString::number(value));
        }
        browser.ForceSelection(5);
        const catalogue::TFileParameters& params = *e.Techniques().GetItem(0)->FileParams;
        for (const auto& [entry, value] : c.Values) {
            const int32_t slot = catalogue::TechniqueTables().OwnSlot(params.ExpCode(), entry);
            ASSERT_GE(slot, 0) << c.TechID << " " << entry;
            EXPECT_EQ(catalogue::VarToDouble(params.GetValue(slot, 0)), value) << c.TechID << " " << entry;
        }
        Boxes.Clear();
        Boxes.AllowUnscripted();
        {
            TOneSaveAnswer save(Tmp.Root() + "data/pulse.kxr");
            UserClick(Find<QPushButton>(&form, "sbtnRun"));
        }
        EXPECT_FALSE(e.IsRunning()) << c.TechID;
        const std::vector<std::string> texts = Boxes.Texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const std::string& t) { return t.find(c.Reason) != std::string::npos; }))
            << c.TechID << " " << ::testing::PrintToString(texts);
    }
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
