// "Update" while a technique runs, as a user does it: a value typed into the running technique's form, Update
// clicked, and the points the instrument records from then on in the data file follow the typed value (a
// sweep's scan rate, an impedance scan's amplitude); the points recorded before the click keep the value the
// run started with.
#include "AppFixture.h"
#include "UserActions.h"

#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <functional>

#include "datafiles/VarIds.h"
#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "foundation/ui/NumEdit.h"

namespace lu::app::test {
namespace {

// How each recorded point shows the value the row updates.
enum class EUpdateShown { Before, After, Neither };

struct TUpdateRow {
    const char* Name;
    int32_t TechID;
    std::vector<std::pair<const char*, const char*>> Typed; // fields typed before the run
    const char* Field;                                      // the field typed during the run
    const char* Value;
    std::vector<int> Variables; // the recorded variables the classification reads
    // Point k against the value typed before the run and the updated one.
    std::function<EUpdateShown(const std::map<int, std::vector<double>>&, size_t)> Shown;
};

// Whether x is `value` within a relative tolerance.
bool Near(double x, double value, double tolerance) {
    return std::fabs(x - value) <= tolerance * std::fabs(value);
}

class UpdateDuringRunApp : public AppTest {
protected:
    editors::TTechniqueForm* Form() {
        return Program->MainForm().Browser()->RightFrame()->TechFrame()->Form();
    }
    // The text typed into the shown form's field; false when the form has no such field.
    bool TypeInForm(const char* field, const char* text) {
        editors::TTechniqueForm* form = Form();
        auto* edit = form ? Find<foundation::TNumEdit>(form, field) : nullptr;
        if (!edit) return false;
        UserTypeNumber(edit, QString::fromLatin1(text));
        return edit->Value() == QString::fromLatin1(text).toDouble();
    }
};

// A CV's scan rate (the sweep in progress goes on at the new rate) and a PEIS's amplitude (the lines to come
// are measured with it). The runs are long: the update lands while the technique runs whatever the load.
TEST_F(UpdateDuringRunApp, TheRecordedPointsFollowWhatUpdateSent) {
    using datafiles::kVarEwe_V;
    using datafiles::kVarTime_s;
    const std::vector<TUpdateRow> rows = {
        {"CV scan rate",
         103,
         {{"ne_Ei", "0"},
          {"ne_E1", "1"},
          {"ne_E2", "-1"},
          {"ne_Ef", "0"},
          {"ne_ScanRate", "10"},
          {"ne_RecordEveryDE", "5"}},
         "ne_ScanRate",
         "20",
         {kVarTime_s, kVarEwe_V},
         [](const std::map<int, std::vector<double>>& v, size_t k) {
             if (k == 0) return EUpdateShown::Neither;
             const std::vector<double>& t = v.at(kVarTime_s);
             const std::vector<double>& e = v.at(kVarEwe_V);
             const double rate = std::fabs((e[k] - e[k - 1]) / (t[k] - t[k - 1]));
             return Near(rate, 0.010, 0.02)   ? EUpdateShown::Before
                    : Near(rate, 0.020, 0.02) ? EUpdateShown::After
                                              : EUpdateShown::Neither;
         }},
        {"PEIS amplitude",
         104,
         {{"ne_AmplitudeVa", "10"}},
         "ne_AmplitudeVa",
         "20",
         {datafiles::kVarFreq_Hz, datafiles::kVarAbsEwe_V},
         [](const std::map<int, std::vector<double>>& v, size_t k) {
             if (!(v.at(datafiles::kVarFreq_Hz)[k] > 0))
                 return EUpdateShown::Neither; // the polarisation's points
             const double amplitude = v.at(datafiles::kVarAbsEwe_V)[k];
             return Near(amplitude, 0.010, 1e-4)   ? EUpdateShown::Before
                    : Near(amplitude, 0.020, 1e-4) ? EUpdateShown::After
                                                   : EUpdateShown::Neither;
         }},
    };
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(20.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({});
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::create_directories(Tmp.Root() + "data");
    for (const TUpdateRow& row : rows) {
        SCOPED_TRACE(row.Name);
        browser.ForceSelection(4);
        ASSERT_TRUE(browser.RemoveTechniques());
        ASSERT_TRUE(AddTechniqueFromTree(row.TechID));
        ASSERT_NE(ShowTechniqueForm(0), nullptr);
        for (const auto& [field, text] : row.Typed)
            ASSERT_TRUE(TypeInForm(field, text)) << field;
        const std::string file = Tmp.Root() + "data/" + row.Name + ".kxr";
        experiments::TExperiment& e = *browser.GetCurExperiment();
        {
            lu::test::TOneSaveAnswer save(file);
            UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnRun"));
        }
        ASSERT_TRUE(e.IsRunning()) << ::testing::PrintToString(Boxes.Texts());
        const auto recorded = [&] {
            std::map<int, std::vector<double>> values;
            for (const int id : row.Variables)
                values[id] = FileColumn(file, id);
            return values;
        };
        const auto count = [&](const std::map<int, std::vector<double>>& values) {
            size_t n = values.begin()->second.size();
            for (const auto& [id, v] : values)
                n = std::min(n, v.size());
            return n;
        };
        // Points at the value the run started with, then the update typed into the form shown for the run.
        const auto shownBefore = [&] {
            const auto values = recorded();
            size_t before = 0;
            for (size_t k = 0; k < count(values); ++k)
                before += row.Shown(values, k) == EUpdateShown::Before ? 1 : 0;
            return before;
        };
        ASSERT_TRUE(lu::test::PumpUntil([&] { return shownBefore() >= 3; }, 30000)) << "no point before";
        ASSERT_TRUE(TypeInForm(row.Field, row.Value));
        const size_t atUpdate = count(recorded());
        UserClick(Find<QPushButton>(&Program->MainForm(), "btnUpdate"));
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        // The run goes on until the file holds points at the updated value (a while under load).
        const auto firstAfter = [&](const std::map<int, std::vector<double>>& values) {
            for (size_t k = 0; k < count(values); ++k)
                if (row.Shown(values, k) == EUpdateShown::After) return k;
            return count(values);
        };
        EXPECT_TRUE(lu::test::PumpUntil(
            [&] {
                const auto values = recorded();
                size_t after = 0;
                for (size_t k = firstAfter(values); k < count(values); ++k)
                    after += row.Shown(values, k) == EUpdateShown::After ? 1 : 0;
                return after >= 3;
            },
            30000))
            << "no point at the updated value";
        if (e.IsRunning()) UserClick(Find<QPushButton>(&Program->MainForm(), "sbtnStop"));
        ASSERT_TRUE(lu::test::PumpUntil([&] { return !e.IsRunning(); }, 30000));
        Boxes.Clear();
        // The points before the click at the first value; from the first at the updated value on, none at
        // the first value.
        const auto values = recorded();
        const size_t first = firstAfter(values);
        EXPECT_GE(first, atUpdate);
        for (size_t k = 0; k < count(values); ++k)
            EXPECT_NE(row.Shown(values, k), k < first ? EUpdateShown::After : EUpdateShown::Before)
                << "point " << k << " of " << count(values);
    }
}

} // namespace
} // namespace lu::app::test
