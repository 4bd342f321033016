// The simulated instrument's default cell through the assembled program: a CA typed in its form as a user
// does and recorded every millisecond gives in its data file the currents of a converged solution of the
// same cell (oem/tests/cell_reference.py), within 0.1 %, as the instrument's own tests check at every
// recording interval.
#include "AppFixture.h"
#include "UserActions.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "catalogue/TechniqueCodes.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "editors/ui/TimeEditCombo.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"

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

} // namespace
} // namespace lu::app::test
