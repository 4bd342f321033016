// The simulated instrument's default cell through the assembled program: a CA typed in its form as a user
// does and recorded every millisecond gives in its data file the currents of a converged solution of the
// same cell (oem/tests/cell_reference.py), within 0.1 %, as the instrument's own tests check at every
// recording interval.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "platform/MessageBoxService.h"

namespace lu::app::test {
namespace {

constexpr int kCellTimeVar = 4;
constexpr int kCellCurrentVar = 8;

// Clicks into a number box of the form and types a value, as the user does.
void TypeIntoCellForm(foundation::TNumEdit& edit, const char* typed) {
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(4, edit.height() / 2));
    ASSERT_NE(edit.Editor(), nullptr);
    edit.Editor()->selectAll();
    QTest::keyClicks(edit.Editor(), typed);
    QTest::keyClick(edit.Editor(), Qt::Key_Return);
}

// Picks an entry of a list of the form by its text, as the user does.
void PickInCellForm(QComboBox& list, const char* text) {
    ASSERT_GE(list.findText(QString::fromLatin1(text)), 0) << text;
    UserPick(&list, QString::fromLatin1(text));
}

// Types the CV's four potentials against the reference electrode, as the user does: E1 `e1`, the initial
// potential, E2 and the final potential 0.1 V.
void TypeCvPotentialsInCellForm(editors::TTechniqueForm& cv, const char* e1) {
    for (const auto& [edit, unit, typed] :
         {std::tuple{"ne_Ei", "cmboEiVSEUnit", "0.1"}, std::tuple{"ne_E1", "cmboE1VSEUnit", e1},
          std::tuple{"ne_E2", "cmboE2VSEUnit", "0.1"}, std::tuple{"ne_Ef", "cmboEfVSEUnit", "0.1"}}) {
        TypeIntoCellForm(*Find<foundation::TNumEdit>(&cv, edit), typed);
        PickInCellForm(*Find<QComboBox>(&cv, unit), "Eref");
    }
}

// The case of a recording step typed into a scan's form, at Run: the step typed, the boxes Run shows, the
// answer given, and the distinct steps the file then records in the variable read (none: no run starts).
struct TRecordingStepCase {
    const char* Typed;
    std::vector<std::string> Boxes;
    int Answer;
    std::vector<int> Steps;
};

// Clicks Run on the stepped clock with the case's answer to its boxes, saving into `file`; a run that starts
// goes to its end, and the distinct rises of variable `var` on its first branch (up to `top`), in units of
// `step`, are the case's steps.
void RunRecordingStepCase(const TRecordingStepCase& c, lu::test::TScriptedMessageBoxes& boxes,
                          experiments::TExperiment& e, QPushButton* run, const std::string& file, int var,
                          double top, double step) {
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    boxes.Clear();
    if (!c.Boxes.empty()) boxes.Answer({c.Answer});
    {
        lu::test::TOneSaveAnswer save(file);
        run->click();
    }
    EXPECT_EQ(boxes.Texts(), c.Boxes);
    if (c.Steps.empty()) {
        EXPECT_FALSE(e.IsRunning());
        return;
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(boxes.Texts());
    ASSERT_EQ(lu::test::SimCtl().AdvanceClock(1.0), 0);
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000));
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    const auto values = ReadFileValues(files[0], {var});
    ASSERT_TRUE(values.count(var));
    const std::vector<double>& v = values.at(var);
    std::vector<int> steps;
    for (size_t k = 2; k < v.size() && v[k] > v[k - 1] && v[k] < top - 1e-6; ++k)
        steps.push_back(static_cast<int>(std::lround((v[k] - v[k - 1]) / step)));
    ASSERT_GT(steps.size(), 20u) << ::testing::PrintToString(v);
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    EXPECT_EQ(steps, c.Steps);
}

TEST_F(AppTest, ACaOnTheSimulatedCellRecordedEveryMillisecondGivesTheReferenceCurrents) {
    // The clock stands until the run has started: the cell waits at rest, as the reference starts.
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* ca = ShowTechniqueForm(0);
    ASSERT_NE(ca, nullptr);
    TypeIntoCellForm(*Find<foundation::TNumEdit>(ca, "ne_ApplyEwe"), "0.6");
    PickInCellForm(*Find<QComboBox>(ca, "cmboVSEUnit"), "Eref");
    PickInCellForm(*Find<QComboBox>(ca, "cmbo_IRange"), "Auto range");
    lu::test::TypeDuration(*Find<editors::TTimeEditCombo>(ca, "tecmbo_Duration"), "ms", "60");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(ca, "ne_RecordEveryDI"), "0");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(ca, "ne_RecordEveryDT"), "0.001");
    ASSERT_FALSE(HasFatalFailure());
    // The default cell, at rest.
    ASSERT_EQ(lu::test::SimCtl().SetCellParameter("127.0.0.1", 255, "Ru", 100.0), 0);

    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/cell.kxr");
        run->click();
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(lu::test::SimCtl().AdvanceClock(1.0), 0); // past the step's end
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000)) << "the CA ends by itself";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    e.CloseConnection();

    const auto values = ReadFileValues(files[0], {kCellTimeVar, kCellCurrentVar});
    ASSERT_TRUE(values.count(kCellTimeVar) && values.count(kCellCurrentVar));
    const std::vector<double>& times = values.at(kCellTimeVar);
    const std::vector<double>& currents = values.at(kCellCurrentVar);
    ASSERT_EQ(times.size(), currents.size());
    EXPECT_EQ(times.size(), 61u) << "the first point at 50 us, then every millisecond to 60 ms";
    // The reference's currents after a step to 0.6 V (mA, as the file stores them).
    struct TCellPoint {
        double Time, Current;
    };
    static const TCellPoint kCellReference[] = {
        {1e-3, 2.2574079},  {2e-3, 1.0731975},   {4e-3, 0.37807508},   {6e-3, 0.24122466},
        {8e-3, 0.19992159}, {10e-3, 0.17962299}, {60e-3, 0.099237118},
    };
    for (const TCellPoint& ref : kCellReference) {
        const auto at = std::find_if(times.begin(), times.end(),
                                     [&](double t) { return std::fabs(t - ref.Time) < 1e-7; });
        ASSERT_NE(at, times.end()) << "t=" << ref.Time;
        const double current = currents[static_cast<size_t>(at - times.begin())];
        EXPECT_NEAR(current / ref.Current, 1.0, 1e-3) << "t=" << ref.Time;
    }
}

// A CV typed in its form (0.1 V -> 0.35 V -> 0.1 V at 1 V/s, every mV, I measured from 50 % to 100 % of
// each step) and run on the default cell records at each of its time stamps (30 us with averaging on auto
// range) the ramp's potential there, the ramp running from the technique's start, and the mean of the
// cell's current over the point's window (the second half of the time since the point before): within
// 0.05 % of oem/tests/sweep_reference.py (the first point, 60 us from rest, within 2 %), as the
// instrument's own tests check at other rates, recording steps and windows.
TEST_F(AppTest, ACvOnTheSimulatedCellRecordsTheMeanCurrentOfEachWindowAtTheRampsPotential) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(0.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* cv = ShowTechniqueForm(0);
    ASSERT_NE(cv, nullptr);
    TypeCvPotentialsInCellForm(*cv, "0.35");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_ScanRate"), "1000");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_RecordEveryDE"), "1");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_MeasureFrom"), "50");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_MeasureTo"), "100");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_NumberOfCycles"), "0");
    auto* average = Find<QCheckBox>(cv, "cbAverageOverDE");
    if (!average->isChecked()) UserClick(average);
    ASSERT_TRUE(average->isChecked());
    PickInCellForm(*Find<QComboBox>(cv, "cmbo_IRange"), "Auto range");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(lu::test::SimCtl().SetCellParameter("127.0.0.1", 255, "Ru", 100.0), 0); // the default cell

    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    ASSERT_TRUE(lu::test::PumpUntil([&] { return run->isEnabled(); }, 5000));
    {
        lu::test::TOneSaveAnswer save(Tmp.Root() + "data/cv.kxr");
        run->click();
    }
    ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
    ASSERT_EQ(lu::test::SimCtl().AdvanceClock(1.0), 0); // past the sweep's end
    ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 60000)) << "the CV ends by itself";
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    const std::vector<std::string> files = e.GetFilesName();
    ASSERT_EQ(files.size(), 1u);
    e.CloseConnection();

    constexpr int kCvEweVar = 6, kCvMeanCurrentVar = 11;
    const auto values = ReadFileValues(files[0], {kCellTimeVar, kCvEweVar, kCvMeanCurrentVar});
    ASSERT_TRUE(values.count(kCellTimeVar) && values.count(kCvEweVar) && values.count(kCvMeanCurrentVar));
    const std::vector<double>& times = values.at(kCellTimeVar);
    const std::vector<double>& potentials = values.at(kCvEweVar);
    const std::vector<double>& currents = values.at(kCvMeanCurrentVar);
    ASSERT_EQ(times.size(), 501u) << "the first point, then every mV of the 500 mV swept";
    ASSERT_EQ(potentials.size(), times.size());
    ASSERT_EQ(currents.size(), times.size());
    for (size_t k = 0; k < times.size(); ++k) {
        const double t = times[k];
        // Up, down, then held at Ef until the stamp at or after the sweep's end, the last point.
        const double ramp = t <= 0.25 ? 0.1 + t : std::max(0.1, 0.35 - (t - 0.25));
        EXPECT_NEAR(potentials[k], ramp, 2e-6) << "t=" << t;
    }
    // The reference's mean currents (mA, as the file stores them), every 20 mV of sweep.
    struct TCvPoint {
        double Time, Current;
    };
    static const TCvPoint kCvReference[] = {
        {5.99999985e-05, 3.3891771e-03}, {0.0200099995, 1.7178917e-02}, {0.040019999, 2.3747370e-02},
        {0.0599999985, 3.3922239e-02},   {0.080009998, 4.7815804e-02},  {0.100019997, 6.3302839e-02},
        {0.119999997, 7.5973055e-02},    {0.140009996, 8.1892457e-02},  {0.160019996, 8.1162194e-02},
        {0.179999995, 7.7365296e-02},    {0.200009995, 7.3507602e-02},  {0.220019994, 7.0673422e-02},
        {0.239999994, 6.8909123e-02},    {0.260009993, 4.5825294e-02},  {0.280019993, 4.0687069e-02},
        {0.299999992, 3.5364713e-02},    {0.320009992, 2.8893427e-02},  {0.340019991, 2.0110836e-02},
        {0.359999991, 7.9389787e-03},    {0.38000999, -7.5032081e-03},  {0.40001999, -2.3582454e-02},
        {0.419999989, -3.5749022e-02},   {0.440009989, -4.0756348e-02}, {0.460019988, -3.9692448e-02},
        {0.479999988, -3.6303612e-02},   {0.500009987, -3.3168288e-02}};
    double largest = 0;
    for (const TCvPoint& ref : kCvReference)
        largest = std::max(largest, std::fabs(ref.Current));
    for (const TCvPoint& ref : kCvReference) {
        const auto at = std::find_if(times.begin(), times.end(),
                                     [&](double t) { return std::fabs(t - ref.Time) < 1e-7; });
        ASSERT_NE(at, times.end()) << "t=" << ref.Time;
        const double current = currents[static_cast<size_t>(at - times.begin())];
        const double share = &ref == &kCvReference[0] ? 2e-2 : 5e-4;
        EXPECT_NEAR(current, ref.Current, share * std::max(std::fabs(ref.Current), 0.25 * largest))
            << "t=" << ref.Time;
    }
}

// A CV at 10 V/s typed to record every 0.5 mV: the instrument samples every 30 us (0.3 mV of scan), so a
// point every 0.5 mV falls between its samples. Run says so, naming the steps it will record, and starts
// only when the user says yes; the file then holds those steps. Every 0.6 mV (two samples) runs without a
// word and records evenly. The typed step is kept as typed.
TEST_F(AppTest, ACvWhoseStepIsNoWholeNumberOfSamplesIsToldAtRunAndRecordsTheStepsNamed) {
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    editors::TTechniqueForm* cv = ShowTechniqueForm(0);
    ASSERT_NE(cv, nullptr);
    TypeCvPotentialsInCellForm(*cv, "0.13");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_ScanRate"), "10000");
    TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_NumberOfCycles"), "0");
    auto* average = Find<QCheckBox>(cv, "cbAverageOverDE");
    if (!average->isChecked()) UserClick(average);
    PickInCellForm(*Find<QComboBox>(cv, "cmbo_IRange"), "Auto range");
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");

    const std::string told =
        " Technique #1 (CV) : Recording every 0.5 mV at 10000 mV/s: the instrument samples "
        "every 30 us (0.3 mV of scan), so the points will be recorded at uneven steps of "
        "0.3 and 0.6 mV. Record every 0.3 or 0.6 mV for even steps.\r\n\r\nRun the "
        "experiment anyway ?";
    // The rising branch's steps in tenths of a mV.
    const TRecordingStepCase cases[] = {{"0.5", {told}, platform::IDNO, {}},
                                        {"0.5", {told}, platform::IDYES, {3, 6}},
                                        {"0.6", {}, platform::IDYES, {6}}};
    int index = 0;
    for (const TRecordingStepCase& c : cases) {
        SCOPED_TRACE(std::string("dE ") + c.Typed + (c.Answer == platform::IDNO ? ", answered no" : ""));
        cv = ShowTechniqueForm(0); // the form is built again after a run
        ASSERT_NE(cv, nullptr);
        TypeIntoCellForm(*Find<foundation::TNumEdit>(cv, "ne_RecordEveryDE"), c.Typed);
        constexpr int kUnevenEweVar = 6;
        RunRecordingStepCase(c, Boxes, e, run, Tmp.Root() + "data/uneven" + std::to_string(index++) + ".kxr",
                             kUnevenEweVar, 0.13, 1e-4);
        ASSERT_FALSE(HasFatalFailure());
        if (c.Steps.empty()) continue;
        cv = ShowTechniqueForm(0);
        ASSERT_NE(cv, nullptr);
        EXPECT_DOUBLE_EQ(Find<foundation::TNumEdit>(cv, "ne_RecordEveryDE")->Value(), std::atof(c.Typed))
            << "the step stays as typed";
    }
}

// A galvanodynamic scan at 100 mA/s typed to record every 5 uA: the instrument samples every 20 us (2 uA of
// scan), so a point every 5 uA falls between its samples. Run says so in the current's unit, naming the
// steps it will record, and starts only when the user says yes; the file's control currents then step by
// those. Every 4 uA (two samples) runs without a word and records evenly.
TEST_F(AppTest, ACurrentScanWhoseStepIsNoWholeNumberOfSamplesIsToldAtRunAndRecordsTheStepsNamed) {
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::GDYN});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    std::filesystem::create_directories(Tmp.Root() + "data");
    auto* run = Find<QPushButton>(&Program->MainForm(), "sbtnRun");
    const std::string told = " Technique #1 (GDYN) : Recording every 5 \xB5"
                             "A at 100 mA/s: the instrument "
                             "samples every 20 us (2 \xB5"
                             "A of scan), so the points will be recorded at "
                             "uneven steps of 4 and 6 \xB5"
                             "A. Record every 4 or 6 \xB5"
                             "A for even "
                             "steps.\r\n\r\nRun the experiment anyway ?";
    // The scan's steps in uA.
    const TRecordingStepCase cases[] = {{"5", {told}, platform::IDNO, {}},
                                        {"5", {told}, platform::IDYES, {4, 6}},
                                        {"4", {}, platform::IDYES, {4}}};
    int index = 0;
    for (const TRecordingStepCase& c : cases) {
        SCOPED_TRACE(std::string("dI ") + c.Typed + (c.Answer == platform::IDNO ? ", answered no" : ""));
        editors::TTechniqueForm* gdyn = ShowTechniqueForm(0); // the form is built again after a run
        ASSERT_NE(gdyn, nullptr);
        TypeIntoCellForm(*Find<foundation::TNumEdit>(gdyn, "ne_RecordEveryDI"), c.Typed);
        constexpr int kControlCurrentVar = 20; // control/mA
        RunRecordingStepCase(c, Boxes, e, run,
                             Tmp.Root() + "data/currentsteps" + std::to_string(index++) + ".kxr",
                             kControlCurrentVar, 1, 1e-3);
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
} // namespace lu::app::test
