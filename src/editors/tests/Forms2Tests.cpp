// The second wave of forms offscreen: the record-criterion, interval, acquisition-mode and charge-limit
// rules alone; every form opening through the registry for a technique of the factory; the two-channel
// forms' criteria and slave intervals; the sinusoidal voltammetry's steps; CV linear moving between
// its standard and fast variants; the chrono-coulometry's limit word.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <cmath>
#include <filesystem>
#include <limits>

#include "FormTestSupport.h"
#include "SimulatorControl.h"
#include "editors/RecordCriteriaRules.h"
#include "editors/ui/LuTechniqueFrm_Bipot.h"
#include "editors/ui/LuTechniqueFrm_LASV.h"
#include "editors/ui/LuTechniqueFrm_MP.h"
#include "foundation/LuLOG.h"
#include "editors/ui/LuTechniqueFrm_Special.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"

namespace lu::editors::test {
namespace {

using techniques::TTechnique;

// ---- Rules ------------------------------------------------------------------------------------------

TEST(RecordCriteriaRules, SlaveIntervalIsStepOverRate) {
    // The quotient takes millivolts and millivolts per second: 1 mV at 20 mV/s gives 1 / 20 = 0.05
    // s, and 2.5 mV at 100 mV/s gives 0.025 s.
    EXPECT_DOUBLE_EQ(*SlaveRecordInterval(1, 20), 0.05);
    EXPECT_DOUBLE_EQ(*SlaveRecordInterval(2.5, 100), 0.025);
    EXPECT_DOUBLE_EQ(*SlaveRecordInterval(1, 3), 0.33333); // as its field shows it, to 10 us
    EXPECT_FALSE(SlaveRecordInterval(1, 0).has_value());   // no interval at all: the stored one stays
    EXPECT_FALSE(SlaveRecordInterval(0, 0).has_value());
    // Division by zero gives infinity for 1 / 0 and NaN for 0 / 0, and a NaN operand stays NaN.
    // None of these may reach a technique as an interval, so the rule answers with an empty
    // optional and the caller keeps what it has.
    EXPECT_FALSE(SlaveRecordInterval(std::numeric_limits<double>::quiet_NaN(), 10).has_value());
}

TEST(RecordCriteriaRules, CvLinearIntervalAndCode) {
    const double mVs = 0.001; // mV/s to V/s
    // The step is in mV and the factor turns the rate into V/s: 0.001 V / (100 * 0.001 V/s) = 0.01
    // s. With the first argument false the step and rate are ignored and the last argument, the
    // fixed interval, comes back as it is.
    EXPECT_NEAR(CvLinearInterval(true, 1, 100, mVs, 5), 0.01, 1e-12);
    EXPECT_DOUBLE_EQ(CvLinearInterval(false, 1, 100, mVs, 5), 5);
    // Unlike the slave's rule, this one lets the infinity and the NaN through, because the choice
    // of the code below treats them differently: infinity is a very long interval, NaN is no
    // answer.
    EXPECT_TRUE(std::isinf(CvLinearInterval(true, 1, 0, mVs, 5)));
    EXPECT_TRUE(std::isnan(CvLinearInterval(true, 0, 0, mVs, 5)));

    struct TCase {
        double Interval;
        std::optional<int32_t> Code;
    };
    // Code 133 is for a positive interval below the time base, 124 for one at or above it. The
    // limit counts as not below, and 0.02f widened to double is slightly less than 0.02 in any
    // case. Zero and NaN give no code, which tells the caller to leave the present one alone.
    const TCase cases[] = {{0.01, 133},       {0.02, 124},
                           {0.5, 124},        {std::numeric_limits<double>::infinity(), 124},
                           {0, std::nullopt}, {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
    for (const TCase& c : cases)
        EXPECT_EQ(CvLinearCodeFor(c.Interval, 0.02f), c.Code) << c.Interval;
}

TEST(RecordCriteriaRules, CvLinearScanRateLimits) {
    // The limits are 0.0001 and 1000000 V/s, but the value goes in and comes out in the unit whose
    // factor is passed. So 0 in mV/s becomes 0.0001 / 0.001 = 0.1, and 5000 in kV/s becomes
    // 1000000 / 1000 = 1000.
    EXPECT_DOUBLE_EQ(LimitCvLinearScanRate(2000000, 1), 1000000); // V/s
    EXPECT_DOUBLE_EQ(LimitCvLinearScanRate(0, 0.001), 0.1);       // mV/s
    EXPECT_DOUBLE_EQ(LimitCvLinearScanRate(5000, 1000), 1000);    // kV/s
    EXPECT_DOUBLE_EQ(LimitCvLinearScanRate(20, 0.001), 20);       // inside: unchanged
    EXPECT_DOUBLE_EQ(LimitCvLinearScanRate(20, 0), 20);           // no unit: unchanged
}

TEST(RecordCriteriaRules, ChargeLimitWord) {
    // The word is a sum: 1 when active, the comparison code shifted left by two bits, and 128 in
    // each word written. Active with ">" (code 1) gives 1 + 4 + 128 = 133; inactive with code 0
    // leaves 128.
    EXPECT_EQ(ChargeLimitWord(true, 1), 133u);
    EXPECT_EQ(ChargeLimitWord(false, 0), 128u);
    // A stored word without the 128 is still understood, and writing it back adds the 128, so 5
    // becomes 133.
    const TChargeLimit fromFive = ReadChargeLimitWord(5); // active, ">", variable E
    EXPECT_TRUE(fromFive.Active);
    EXPECT_EQ(fromFive.Sign, 1);
    EXPECT_EQ(ChargeLimitWord(fromFive.Active, fromFive.Sign), 133u);
}

TEST(RecordCriteriaRules, OffValueGoesToEveryStepWithUnitA) {
    catalogue::TFileParameters params(catalogue::TechniqueTables(), 120);
    params.SetNbSteps(3);
    const int32_t dI = catalogue::TechniqueTables().OwnSlot(120, "dI");
    const int32_t unit = catalogue::TechniqueTables().OwnSlot(120, "unit dI");
    for (int32_t s = 0; s < 3; ++s)
        params.SetValue(unit, s, ValueLike({}, params.GetType(unit), 4));
    // The steps hold unit 4 before the call. Writing the 50000 alone would leave it to be read in
    // that unit, so value and unit have to change together in each step.
    WriteRecordOff(params, dI, unit);
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(NumberOf(params.GetValue(dI, s)), 50000);
        EXPECT_EQ(NumberOf(params.GetValue(unit, s)), 0);
    }
    catalogue::TFileParameters empty(catalogue::TechniqueTables(), 120);
    empty.SetNbSteps(0);
    WriteRecordOff(empty, dI, unit); // no step: nothing written, nothing fails
    EXPECT_EQ(empty.GetNbSteps(), 0);
    WriteRecordOff(params, 999, -1); // a slot the list lacks
}

// The entries the forms name stand for the slots of the layouts.
TEST(RecordCriteriaRules, EntriesNameTheLayoutsSlots) {
    // The expected slots are written out as numbers, so a renamed or moved entry fails here rather
    // than making a form read another parameter. An entry needs its code to be found: "unit dI /
    // dt (s)" is slot 18 of 121, while in 122 slot 18 goes by the same text with "#2", which marks
    // the second entry of that text.
    const std::tuple<int, const char*, int32_t> cases[] = {
        {121, "vs. init. / t", 3},
        {121, "t / t unit", 4},
        {121, "dE (V) / dt (s)", 6},
        {121, "Ewe (V) / vs. init.", 13},
        {121, "unit dI / dt (s)", 18},
        {122, "t unit / dI", 4},
        {122, "Checked dI Master / Ewe (V)", 12},
        {122, "vs. init. / t #2", 14},
        {122, "unit dI / dt (s) #2", 18},
        {134, "B / t", 3},
        {134, "dt (s) / t", 6},
        {134, "Test_Config", 9},
        {120, "t (s)", 19},
        {120, "dt (s)", 23},
    };
    for (const auto& [code, entry, slot] : cases)
        EXPECT_EQ(catalogue::TechniqueTables().OwnSlot(code, entry), slot) << code << " " << entry;
}

// ---- Forms ------------------------------------------------------------------------------------------

class Forms2 : public FactoryFormTest {
protected:
    static QAbstractButton* Button(QWidget* form, const char* name) {
        return Child<QAbstractButton>(form, name);
    }
    // findText gives -1 for a text the list lacks, and setCurrentIndex(-1) then clears the
    // selection without failing. A misspelt text therefore shows up only in the expectations that
    // follow.
    static void Pick(QWidget* form, const char* list, const char* text) {
        QComboBox* box = Child<QComboBox>(form, list);
        box->setCurrentIndex(box->findText(QString::fromUtf8(text)));
    }
    static QString Text(QWidget* form, const char* name) { return Child<QLabel>(form, name)->text(); }
};

// The snapshot is taken after the first read, not before it, because a form may legitimately bring
// derived values into line when read. What must hold is that a second round of showing and reading
// changes nothing more, and that no message box came up on the way.
TEST_F(Forms2, EveryFormOpensForAFactoryTechnique) {
    // Identifiers 168 and 172 share one form class, so the class name alone doesn't tell which
    // technique a form was opened for.
    const std::pair<int32_t, const char*> cases[] = {
        {159, "TfTechniqueFrm_LASV"},     {160, "TfTechniqueFrm_MUXLOOP"}, {161, "TfTechniqueFrm_CVCA"},
        {163, "TfTechniqueFrm_CPCA"},     {165, "TfTechniqueFrm_CACA"},    {168, "TfTechniqueFrm_CVANALOG"},
        {172, "TfTechniqueFrm_CVANALOG"}, {169, "TfTechniqueFrm_CASG"},    {170, "TfTechniqueFrm_CASP"},
        {171, "TfTechniqueFrm_VASP"},     {173, "TfTechniqueFrm_SCC"},     {167, "TfTechniqueFrm_MP"},
        {154, "TfTechniqueFrm_MUX"},      {1000, "TfTechniqueFrm_ABS"},    {1001, "TfTechniqueFrm_FLUO"},
        {1005, "TfTechniqueFrm_DABS"},    {1006, "TfTechniqueFrm_ABSFLUO"}};
    for (const auto& [id, name] : cases) {
        SCOPED_TRACE(name);
        auto technique = techniques::TechniqueFactory().CreateTech(id, nullptr);
        ASSERT_NE(technique, nullptr);
        auto form = Open(*technique);
        ASSERT_NE(form, nullptr);
        EXPECT_STREQ(form->FormClassName(), name);
        EXPECT_TRUE(form->DisplayParameters());
        EXPECT_TRUE(form->ReadParameters());
        // Shown again, the read values read back the same.
        const auto once = Snapshot(*technique);
        EXPECT_TRUE(form->DisplayParameters());
        EXPECT_TRUE(form->ReadParameters());
        EXPECT_EQ(Snapshot(*technique), once);
    }
    EXPECT_TRUE(Boxes.Texts().empty());
}

// The slave's interval is derived from the master's step and rate: 0.001 V is 1 mV, and 1 / 20 =
// 0.05 s.
TEST_F(Forms2, CvcaSlaveIntervalAndCurrentCriterion) {
    auto technique = MakeTechnique(161, 3);
    Set(*technique, "dE (V)", 0.001);
    Set(*technique, "dE/dt (mV/s)", 20);
    Set(*technique, "Checked dI", 1);
    Set(*technique, "dI", 7);
    Set(*technique, "unit dI", 2);
    // A nonzero time is put here so that the read can be seen to overwrite it: afterwards "t (s)"
    // is 0 in all three steps.
    Set(*technique, "t (s)", 9);
    auto form = Open(*technique);
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDT"), 0.05, 1e-9);
    EXPECT_TRUE(Child<QWidget>(form.get(), "ne_RecordEveryDI")->isEnabled());
    ASSERT_TRUE(form->ReadParameters());
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_NEAR(Get(*technique, "dt (s)", s), 0.05, 1e-7);
        EXPECT_EQ(Get(*technique, "t (s)", s), 0);
        EXPECT_EQ(Get(*technique, "dI", s), 7);
    }

    // Cleared: 50 000 A in every step at once.
    Button(form.get(), "cb_RecordEverydI")->click();
    EXPECT_FALSE(Child<QWidget>(form.get(), "ne_RecordEveryDI")->isEnabled());
    // The technique is inspected without a ReadParameters in between, so the off value must come
    // from the click itself. The unit goes from 2 to 0 along with it.
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(Get(*technique, "dI", s), 50000);
        EXPECT_EQ(Get(*technique, "unit dI", s), 0);
    }
    // Checked again: the field is enabled and its value is stored.
    Button(form.get(), "cb_RecordEverydI")->click();
    EXPECT_TRUE(Child<QWidget>(form.get(), "ne_RecordEveryDI")->isEnabled());
    Enter(form.get(), "ne_RecordEveryDI", 3);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*technique, "dI", 2), 3);

    // The master's fields recompute the slave's interval at once.
    Enter(form.get(), "ne_ScanRate", 100);
    // 1 mV at 100 mV/s gives 0.01 s. It is only shown so far; the technique still holds the 0.05 s
    // of the last read.
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDT"), 0.01, 1e-9);
    // A zero rate gives none: the stored interval shows, and is kept.
    Enter(form.get(), "ne_ScanRate", 0);
    // With no quotient to show, the field falls back to the stored 0.05 s, not to the 0.01 s it
    // displayed a moment ago.
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDT"), 0.05, 1e-9);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_NEAR(Get(*technique, "dt (s)", 1), 0.05, 1e-7);
}

// A pair run without its form read (added and run at once, or loaded from a file) has its second interval
// brought to what the pair's form shows in its read-only field, as reading the form brings it; a scan
// rate of 0 shows the stored interval, which stays.
TEST_F(Forms2, APairsSecondIntervalFollowsWhatItsFormShows) {
    // One case gives the master's entries, the second interval before the call, and whether the
    // call must report a change.
    struct TCase {
        int32_t TechID;
        std::vector<std::pair<const char*, double>> Master;
        const char* Second; // its entry
        double Stored;      // what the second interval holds before
        const char* Field;  // the read-only field that shows it
        bool Changes;
    };
    // For 161 the interval is computed and rounded to five decimals: 10 mV at 100 mV/s gives 0.1,
    // 1 mV at 3 mV/s gives 0.33333, and 12.3456 mV at 7.25 mV/s gives 1.70284. For 163 and 165 it
    // is the master's own interval, copied. The cases marked false already hold the result, or
    // have a rate of 0 and so no result to take.
    const TCase cases[] = {
        {161, {{"dE (V)", 0.01}, {"dE/dt (mV/s)", 100}}, "dt (s)", 0.01, "ne_RecordEveryDT", true},
        {161, {{"dE (V)", 0.001}, {"dE/dt (mV/s)", 3}}, "dt (s)", 0.01, "ne_RecordEveryDT", true},
        {161, {{"dE (V)", 0.0123456}, {"dE/dt (mV/s)", 7.25}}, "dt (s)", 0.5, "ne_RecordEveryDT", true},
        {161, {{"dE (V)", 0.001}, {"dE/dt (mV/s)", 20}}, "dt (s)", 0.05, "ne_RecordEveryDT", false},
        {161, {{"dE (V)", 0.01}, {"dE/dt (mV/s)", 0}}, "dt (s)", 0.02, "ne_RecordEveryDT", false},
        {163, {{"dE (V) / dt (s)", 0.25}}, "unit dI / dt (s)", 0.01, "ne_RecordEveryDT_CA", true},
        {163, {{"dE (V) / dt (s)", 0.01}}, "unit dI / dt (s)", 0.01, "ne_RecordEveryDT_CA", false},
        {165, {{"unit dI / dt (s)", 0.2}}, "unit dI / dt (s) #2", 0.01, "ne_RecordEveryDT_Slave", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.TechID << " " << c.Master.front().second);
        auto technique = MakeTechnique(c.TechID, 3);
        for (const auto& [entry, value] : c.Master)
            Set(*technique, entry, value);
        Set(*technique, c.Second, c.Stored);
        double shown = 0;
        {
            // The form is opened but not read, and is gone before the interval is followed. The
            // technique thus still holds the stored interval, and the call below has to arrive at
            // the shown value by itself.
            auto form = Open(*technique);
            shown = Shown(form.get(), c.Field);
        }
        EXPECT_EQ(FollowPairSecondInterval(*technique), c.Changes);
        // The tolerance is half of the field's last place, 0.00001 s, so a value that was not
        // rounded as the field rounds it can still pass, but one that is a whole place off cannot.
        for (int32_t s = 0; s < 3; ++s)
            EXPECT_NEAR(Get(*technique, c.Second, s), shown, 0.5e-5) << s;
        // Read, the form leaves it as it is.
        const auto followed = Snapshot(*technique);
        auto form = Open(*technique);
        ASSERT_TRUE(form->ReadParameters());
        EXPECT_EQ(Snapshot(*technique), followed);
        // A second call reports no change. This needs the comparison to be made with the rounded
        // value; a raw 1 / 3 would differ from the stored 0.33333 each time.
        EXPECT_FALSE(FollowPairSecondInterval(*technique));
    }
    auto other = MakeTechnique(103, 1); // a CV: no second interval
    EXPECT_FALSE(FollowPairSecondInterval(*other));
    EXPECT_FALSE(PairSecondInterval(*other).has_value());
}

// One form shows two techniques in turn. The first, with the criterion on, fills the field with
// 0.004 V as 4 mV; the second has it off, so its 0.009 V is not shown and the field is merely
// disabled.
TEST_F(Forms2, CpcaStoredSwitchOffLeavesFieldDisabledWithItsContent) {
    auto technique = MakeTechnique(163, 3);
    Set(*technique, "Checked dE", 1);
    Set(*technique, "dE (V)", 0.004);
    auto form = Open(*technique);
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDE"), 4, 1e-9);
    EXPECT_TRUE(Child<QWidget>(form.get(), "ne_RecordEveryDE")->isEnabled());

    auto other = MakeTechnique(163, 3);
    Set(*other, "Checked dE", 0);
    Set(*other, "dE (V)", 0.009);
    // Changing the pointer alone updates nothing on the form; DisplayParameters has to follow to
    // bring in the new technique's values.
    form->Technique = other.get();
    ASSERT_TRUE(form->DisplayParameters());
    EXPECT_FALSE(Child<QWidget>(form.get(), "ne_RecordEveryDE")->isEnabled());
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDE"), 4, 1e-9); // the previous content
}

TEST_F(Forms2, CpcaSlaveFieldsAndCriteria) {
    auto technique = MakeTechnique(163, 3);
    // These two values belong to the slave and sit in different steps, so a read that wrote one
    // value over all the steps would be caught at either place.
    SetStep(*technique, "vs. init. / t #2", 1, 12);
    SetStep(*technique, "t / t unit #2", 2, 3);
    // In this layout the entry holds the master's record interval in seconds, which the slave's
    // disabled field repeats.
    Set(*technique, "dE (V) / dt (s)", 0.5);
    Set(*technique, "Checked dI", 1);
    Set(*technique, "unit dI", 4); // pA
    auto form = Open(*technique);
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDT_CA"), 0.5, 1e-9);
    EXPECT_FALSE(Child<QWidget>(form.get(), "ne_RecordEveryDT_CA")->isEnabled());
    Enter(form.get(), "ne_RecordEveryDT", 0.25); // the slave follows at once
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDT_CA"), 0.25, 1e-9);

    Enter(form.get(), "ne_ApplyEwe", 0.7);
    ASSERT_TRUE(form->ReadParameters());
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_NEAR(Get(*technique, "Ewe (V)", s), 0.7, 1e-6);
        EXPECT_NEAR(Get(*technique, "unit dI / dt (s)", s), 0.25, 1e-7);
    }
    EXPECT_EQ(Get(*technique, "vs. init. / t #2", 1), 12); // the slave's duration is not the form's
    EXPECT_EQ(Get(*technique, "t / t unit #2", 2), 3);

    // Cleared with "pA" selected: 50 000 in unit A, never 50 000 pA.
    Button(form.get(), "cb_RecordEveryDI")->click();
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(Get(*technique, "dI", s), 50000);
        EXPECT_EQ(Get(*technique, "unit dI", s), 0);
    }
    // The box starts cleared, so it takes two clicks to run the switching off. The 50000 must then
    // be in the last step as well, without the form being read.
    Button(form.get(), "cb_RecordEveryDE")->click(); // on
    Button(form.get(), "cb_RecordEveryDE")->click(); // off again
    EXPECT_EQ(Get(*technique, "dE (V)", 2), 50000);
}

TEST_F(Forms2, CacaCriteriaAndSlaveInterval) {
    auto technique = MakeTechnique(165, 2);
    Set(*technique, "Checked dI Master", 1);
    // The slave's criterion is stored as off while its unit is 3. Opening the form is enough to
    // replace the pair by 50000 and unit 0, so here merely showing a technique can change it.
    Set(*technique, "Checked dI Slave", 0);
    Set(*technique, "dI / unit dI #2", 3);
    Set(*technique, "vs. init. / t #2", 8);
    auto form = Open(*technique);
    // A stored switch-off writes the off value through the box's handler.
    EXPECT_EQ(Get(*technique, "t unit / dI #2", 1), 50000);
    EXPECT_EQ(Get(*technique, "dI / unit dI #2", 1), 0);
    // The slave's interval is the master's own, so 2 s entered for one is 2 s for the other, in
    // the field at once and in the technique after the read.
    Enter(form.get(), "ne_RecordEveryDT", 2);
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDT_Slave"), 2, 1e-9);
    ASSERT_TRUE(form->ReadParameters());
    // The 8 stored before is set to 0 by the read. The form for 163 behaves differently and leaves
    // its entry of the same text as it finds it.
    EXPECT_EQ(Get(*technique, "vs. init. / t #2", 1), 0);
    EXPECT_NEAR(Get(*technique, "unit dI / dt (s) #2", 1), 2, 1e-7);
    Button(form.get(), "cb_RecordEveryDI")->click();
    EXPECT_EQ(Get(*technique, "t unit / dI", 1), 50000);
    EXPECT_EQ(Get(*technique, "dI / unit dI", 1), 0);
}

TEST_F(Forms2, LasvStepsAndMuxLoop) {
    auto technique = MakeTechnique(159, 3);
    auto form = Open(*technique);
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2", "3"}));
    // The fields show one step at a time, and leaving a tab stores them into the step being left.
    // The values entered under the second tab must reach step index 1 and leave its neighbours at
    // 0.
    SelectTab(form.get(), 1);
    Enter(form.get(), "ne_E1", 0.3);
    Enter(form.get(), "ne_E2", -0.4);
    SelectTab(form.get(), 2);
    EXPECT_NEAR(Get(*technique, "E1 (V)", 1), 0.3, 1e-6);
    EXPECT_NEAR(Get(*technique, "E2 (V)", 1), -0.4, 1e-6);
    EXPECT_EQ(Get(*technique, "E1 (V)", 0), 0);
    EXPECT_EQ(Get(*technique, "E1 (V)", 2), 0);
    // These two are common to the technique: entered once, with the third tab shown, they are
    // stored in all three steps by the read.
    Enter(form.get(), "ne_Ei", 0.1);
    Enter(form.get(), "ne_NumberOfCycles", 4);
    ASSERT_TRUE(form->ReadParameters());
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_NEAR(Get(*technique, "Ei (V)", s), 0.1, 1e-6);
        EXPECT_EQ(Get(*technique, "nc cycles", s), 4);
    }

    // The flag is global and the converters take it in only when initialised again, so each change
    // of it is followed by that call. The earlier value is put back the same way, or later tests
    // would see the ASCII spelling.
    const bool ascii = foundation::AsciiMicro;
    foundation::AsciiMicro = true;
    foundation::InitialiseCodeConverters();
    auto asciiForm = Open(*technique);
    EXPECT_GE(Child<QComboBox>(asciiForm.get(), "cmbo_FsUnit")->findText("uHz"), 0);
    foundation::AsciiMicro = ascii;
    foundation::InitialiseCodeConverters();

    auto loop = MakeTechnique(160, 1);
    Set(*loop, "goto Ne", 3);
    Set(*loop, "nt times", 5);
    // The form has nothing to enter, only its notice, so reading it must succeed and leave the
    // stored loop values untouched.
    const auto before = Snapshot(*loop);
    auto loopForm = Open(*loop);
    EXPECT_EQ(Text(loopForm.get(), "Label1"), "The MUXLOOP Parameters are filled");
    EXPECT_EQ(Text(loopForm.get(), "Label2"), " automatically before run !");
    EXPECT_TRUE(loopForm->ReadParameters());
    EXPECT_EQ(Snapshot(*loop), before);
}

TEST_F(Forms2, CasgAndCaspShowTheClampedStep) {
    for (int32_t id : {169, 170}) {
        auto technique = MakeTechnique(id, 3);
        SetStep(*technique, "fs", 2, 12.5);
        auto form = Open(*technique);
        // Step 7 doesn't exist among three steps; the form goes to the last one, index 2. The 12.5
        // is stored in that step alone, which shows that the fields follow the tab.
        form->DisplayStepParameters(7);
        EXPECT_EQ(Child<QTabBar>(form.get(), "TabSetSteps")->currentIndex(), 2);
        EXPECT_NEAR(Shown(form.get(), "ne_Fs"), 12.5, 1e-9);
        auto single = MakeTechnique(id, 1);
        auto singleForm = Open(*single);
        EXPECT_EQ(TabTexts(singleForm.get()), QStringList{"1"});
    }
}

TEST_F(Forms2, SccLimitWord) {
    auto technique = MakeTechnique(173, 1);
    Set(*technique, "Test_Config", 133);
    auto form = Open(*technique);
    EXPECT_TRUE(Button(form.get(), "cb_TestQActive")->isChecked());
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmbTestSign")->currentText(), ">");
    EXPECT_TRUE(Child<QWidget>(form.get(), "neTestValue")->isEnabled());

    // 5 lacks the 128 but means the same as 133, active with ">". The form shows it so and writes
    // the complete word on reading.
    Set(*technique, "Test_Config", 5);
    ASSERT_TRUE(form->DisplayParameters());
    EXPECT_TRUE(Button(form.get(), "cb_TestQActive")->isChecked());
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*technique, "Test_Config"), 133);

    // A comparison code the list lacks (3) is kept.
    Set(*technique, "Test_Config", 1 + (3 << 2) + 128);
    ASSERT_TRUE(form->DisplayParameters());
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmbTestSign")->currentIndex(), -1);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*technique, "Test_Config"), 1 + (3 << 2) + 128);
    Pick(form.get(), "cmbTestSign", ">");

    Button(form.get(), "cb_TestQActive")->click();
    EXPECT_FALSE(Child<QWidget>(form.get(), "neTestValue")->isEnabled());
    Pick(form.get(), "cmbTestSign", "<");
    ASSERT_TRUE(form->ReadParameters());
    // The limit is inactive and "<" has code 0, so both parts of the sum vanish and 128 remains.
    EXPECT_EQ(Get(*technique, "Test_Config"), 128);
}

// ---- Modular pulse ----------------------------------------------------------------------------------

class MPForm : public Forms2 {
protected:
    // The log has to be running before a form is opened, since one of the tests looks for a line a
    // form writes. TearDown undoes the two steps in reverse order.
    void SetUp() override {
        Forms2::SetUp();
        foundation::InitialiseApplicationLog();
    }
    void TearDown() override {
        foundation::FinaliseApplicationLog();
        Forms2::TearDown();
    }
    // Three steps: potentiostatic, galvanostatic, potentiostatic.
    std::unique_ptr<TTechnique> Pulses() {
        // The middle step is the odd one out, mode 1 against 0 on either side, so moving between
        // tabs has to exchange the sub-form. Steps 0 and 2 hold different currents, 8 and 9, so
        // that a write to the wrong step can be told from the right one.
        auto technique = MakeTechnique(167, 3);
        SetStep(*technique, "Pot / Gal", 1, 1);
        SetStep(*technique, "I", 1, 2.5);
        SetStep(*technique, "t", 1, 7);
        SetStep(*technique, "unit t", 1, 3);
        SetStep(*technique, "unit dI / Checked dI", 1, 1);
        SetStep(*technique, "dE (mV)", 1, 0.005);
        SetStep(*technique, "Ewe (V)", 0, 0.4);
        SetStep(*technique, "unit t / Checked dI", 0, 1);
        SetStep(*technique, "dI", 0, 8);
        SetStep(*technique, "dI", 2, 9);
        SetStep(*technique, "unit dI", 2, 2);
        SetStep(*technique, "unit t / Checked dI", 2, 1);
        return technique;
    }
    // The text may stand anywhere in an entry, and all the entries held by the log are searched,
    // not just the last.
    static bool Logged(const std::string& text) {
        for (const foundation::TLogEntry& entry : foundation::ApplicationLogEntries())
            if (entry.Text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(MPForm, TabsDockTheSubFormOfTheStepsMode) {
    auto technique = Pulses();
    auto form = Open(*technique);
    auto* mp = dynamic_cast<TfTechniqueFrm_MP*>(form.get());
    ASSERT_NE(mp, nullptr);
    EXPECT_EQ(TabTexts(form.get()), (QStringList{"1", "2", "3"}));
    EXPECT_NE(dynamic_cast<TfTechniqueFrm_MPPOT*>(mp->StepForm()), nullptr);
    EXPECT_NEAR(Shown(mp->StepForm(), "ne_ApplyEwe"), 0.4, 1e-9);

    // The sub-form changes with the mode, so the tests ask StepForm again after each change of tab
    // instead of keeping the earlier pointer.
    SelectTab(form.get(), 1);
    ASSERT_NE(dynamic_cast<TfTechniqueFrm_MPGAL*>(mp->StepForm()), nullptr);
    EXPECT_EQ(Child<QComboBox>(form.get(), "cmbo_Mode")->currentText(), "Galvanostatic");
    EXPECT_NEAR(Shown(mp->StepForm(), "ne_ApplyI"), 2.5, 1e-9);
    EXPECT_NEAR(Shown(mp->StepForm(), "ne_RecordEveryDE"), 5, 1e-9); // 0.005 stored
    EXPECT_TRUE(Button(mp->StepForm(), "cb_RecordEveryDE")->isChecked());
    Enter(mp->StepForm(), "ne_RecordEveryDE", 2.5);
    SelectTab(form.get(), 0);
    // The field is in mV but the entry holds volts, in spite of its name: 2.5 entered is stored as
    // 0.0025, just as the stored 0.005 showed as 5.
    EXPECT_NEAR(Get(*technique, "dE (mV)", 1), 0.0025, 1e-9);
    EXPECT_EQ(Get(*technique, "t", 1), 7);
    EXPECT_NE(dynamic_cast<TfTechniqueFrm_MPPOT*>(mp->StepForm()), nullptr);

    // Step 3 switched to galvanostatic shows its stored galvanostatic values; leaving stores mode 1.
    SelectTab(form.get(), 2);
    // The value goes into the technique after the tab was shown. That the new sub-form displays 6
    // proves it is filled from the technique at the moment the mode is switched.
    SetStep(*technique, "I", 2, 6);
    Pick(form.get(), "cmbo_Mode", "Galvanostatic");
    ASSERT_NE(dynamic_cast<TfTechniqueFrm_MPGAL*>(mp->StepForm()), nullptr);
    EXPECT_NEAR(Shown(mp->StepForm(), "ne_ApplyI"), 6, 1e-9);
    SelectTab(form.get(), 0);
    EXPECT_EQ(Get(*technique, "Pot / Gal", 2), 1);

    // Both fields lie outside the sub-form and are common to the steps, so one read stores them in
    // all three.
    Enter(form.get(), "ne_RecordEveryRC", 2);
    Enter(form.get(), "ne_NumberOfCycles", 5);
    ASSERT_TRUE(form->ReadParameters());
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(Get(*technique, "rc cycles", s), 2);
        EXPECT_EQ(Get(*technique, "nc cycles", s), 5);
    }
    EXPECT_TRUE(Boxes.Texts().empty());
}

TEST_F(MPForm, ClearingTheCurrentCriterionTouchesTheShownStepOnly) {
    auto technique = Pulses();
    auto form = Open(*technique);
    auto* mp = dynamic_cast<TfTechniqueFrm_MP*>(form.get());
    // The criterion's labels follow its box with its field.
    auto labelEnabled = [&](const char* text) {
        // These labels are found by their text. The sub-form is looked up at each call, so the
        // same helper works after a change of tab.
        for (const QLabel* label : mp->StepForm()->findChildren<QLabel*>())
            if (label->text() == text) return label->isEnabled();
        // The recorded failure matters because the false returned next would satisfy an
        // EXPECT_FALSE, and a mistyped text would otherwise pass unnoticed.
        ADD_FAILURE() << "no label " << text;
        return false;
    };
    EXPECT_TRUE(labelEnabled("dI"));
    Button(mp->StepForm(), "cb_RecordEveryDI")->click();
    EXPECT_FALSE(labelEnabled("dI"));
    EXPECT_FALSE(labelEnabled("or       ="));
    EXPECT_FALSE(Child<QWidget>(mp->StepForm(), "cmbodIUnit")->isEnabled());
    SelectTab(form.get(), 1); // galvanostatic, its dE criterion on
    EXPECT_TRUE(labelEnabled("mV"));
    Button(mp->StepForm(), "cb_RecordEveryDE")->click();
    EXPECT_FALSE(labelEnabled("mV"));
    EXPECT_FALSE(labelEnabled("dE"));
    SelectTab(form.get(), 0);
    // Here the steps have separate criteria: step 0 takes 50000 with unit 0, while step 2 keeps
    // its 9 with unit 2. The two-channel forms write the off value to all the steps instead.
    EXPECT_EQ(Get(*technique, "dI", 0), 50000);
    EXPECT_EQ(Get(*technique, "unit dI", 0), 0);
    EXPECT_EQ(Get(*technique, "dI", 2), 9);
    EXPECT_EQ(Get(*technique, "unit dI", 2), 2);
    // The picture is a by-product for the eye: the result of the save is not checked, so the test
    // doesn't depend on it.
    QWidget* shot = form.get();
    shot->resize(420, 420);
    shot->grab().save(QString::fromStdString(lu::test::BuildOemFolder() + "../../mp-form.png"));
}

TEST_F(MPForm, AWrongModeIsLoggedAndKeepsTheSubForm) {
    auto technique = Pulses();
    // Mode 2 is neither potentiostatic (0) nor galvanostatic (1), so no sub-form belongs to it.
    // The tab still moves, the sub-form in place stays, and the read must not replace the 2 by the
    // mode that sub-form stands for.
    SetStep(*technique, "Pot / Gal", 2, 2);
    auto form = Open(*technique);
    auto* mp = dynamic_cast<TfTechniqueFrm_MP*>(form.get());
    TMPStepForm* before = mp->StepForm();
    SelectTab(form.get(), 2);
    EXPECT_EQ(Child<QTabBar>(form.get(), "TabSetSteps")->currentIndex(), 2);
    EXPECT_EQ(mp->StepForm(), before);
    EXPECT_TRUE(Logged("Wrong Potentiostatic/Galvanostatic mode"));
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_EQ(Get(*technique, "Pot / Gal", 2), 2); // kept
}

// CV linear compares with the time base of the generated standard kernel parameter file.
class CvLinearForm : public Forms2 {
protected:
    void SetUp() override {
        Forms2::SetUp();
        namespace fs = std::filesystem;
        // The files have to be in the program folder before a form or a rule asks for the time
        // base, so they are copied here and not in the tests. A failed copy throws, which fails
        // the test at its set-up.
        const std::string oem = Folder.ProgramFolder() + "oem/";
        fs::create_directories(oem);
        for (const char* name : {"cva.vqc", "cvau.vqc"})
            fs::copy_file(lu::test::BuildOemFolder() + name, oem + name,
                          fs::copy_options::overwrite_existing);
    }
    // The record criterion is the potential step, 1 mV at 100 mV/s, so 0.01 s. That lies below the
    // 0.02 s time base, and a form opened on this technique switches it to the fast variant at
    // once.
    std::unique_ptr<TTechnique> Standard() {
        auto technique = techniques::TechniqueFactory().CreateTech(168, nullptr);
        Set(*technique, "Checked dE", 1);
        Set(*technique, "Checked dt", 0);
        Set(*technique, "dE (V)", 0.001);
        Set(*technique, "dE/dt", 100);
        Set(*technique, "Unit dE/dt", 1); // mV/s
        Set(*technique, "Average", 1);
        return technique;
    }
};

TEST_F(CvLinearForm, SwitchesBetweenStandardAndFastByTheInterval) {
    auto technique = Standard();
    technique->AutoIRangeAllowed = 1;
    auto form = Open(*technique);
    auto* cv = dynamic_cast<TfTechniqueFrm_CVANALOG*>(form.get());
    ASSERT_NE(cv, nullptr);
    ASSERT_NEAR(cv->StandardTimeBase(), 0.02, 1e-9);
    // 1 mV at 100 mV/s: 0.01 s, below the standard time base.
    EXPECT_EQ(technique->GetExpCode(), 133);
    EXPECT_EQ(technique->AutoIRangeAllowed, 0);
    EXPECT_FALSE(Button(form.get(), "cbAverage")->isChecked());
    EXPECT_FALSE(Button(form.get(), "cbAverage")->isEnabled());
    EXPECT_TRUE(Button(form.get(), "cbAcquisitionUs")->isChecked());
    EXPECT_TRUE(Child<QLabel>(form.get(), "lblFast")->font().bold());

    Enter(form.get(), "ne_RecordEveryDE", 5); // 0.05 s
    EXPECT_EQ(technique->GetExpCode(), 124);
    EXPECT_EQ(technique->AutoIRangeAllowed, 1);
    EXPECT_TRUE(Button(form.get(), "cbAverage")->isEnabled());
    EXPECT_FALSE(Button(form.get(), "cbAcquisitionUs")->isChecked());
    EXPECT_FALSE(Child<QLabel>(form.get(), "lblFast")->font().bold());

    // A zero rate with a step: infinite interval, standard; with no step either the code stays.
    Enter(form.get(), "ne_RecordEveryDE", 1);
    EXPECT_EQ(technique->GetExpCode(), 133);
    Enter(form.get(), "ne_ScanRate", 0);
    EXPECT_EQ(technique->GetExpCode(), 124);
    Enter(form.get(), "ne_ScanRate", 100);
    EXPECT_EQ(technique->GetExpCode(), 133);
    // The order counts. With the rate still 100, a step of 0 gives an interval of 0, which chooses
    // no code; the rate of 0 then gives 0 / 0, again none. Clearing the rate first would pass
    // through infinity and select 124.
    Enter(form.get(), "ne_RecordEveryDE", 0);
    Enter(form.get(), "ne_ScanRate", 0);
    EXPECT_EQ(technique->GetExpCode(), 133);

    // While an experiment runs nothing switches the code.
    Enter(form.get(), "ne_ScanRate", 1);
    Device.Running = true;
    Enter(form.get(), "ne_RecordEveryDE", 1000);
    EXPECT_EQ(technique->GetExpCode(), 133);
    Device.Running = false;
    EXPECT_TRUE(Boxes.Texts().empty());
}

// Run without its form ever shown, a CV linear takes the variant its stored interval asks for, as the form
// gives it: the factory's 1 ms lies below the standard time base, so the fast variant, which has no
// automatic current range ("1 A" instead, where no instrument tells otherwise).
TEST_F(CvLinearForm, TheStoredIntervalChoosesTheVariantWithoutTheForm) {
    auto technique = techniques::TechniqueFactory().CreateTech(168, nullptr);
    ASSERT_NE(technique, nullptr);
    Set(*technique, "Average", 1);
    // The result says whether anything was changed, and the settings tied to the variant change
    // with the code: the microsecond acquisition goes on and averaging goes off.
    EXPECT_TRUE(ChooseCvLinearVariant(*technique));
    EXPECT_EQ(technique->GetExpCode(), 133);
    EXPECT_EQ(technique->AutoIRangeAllowed, 0);
    EXPECT_EQ(Get(*technique, "I Range"), 10);
    EXPECT_EQ(Get(*technique, "Acq us"), 1);
    EXPECT_EQ(Get(*technique, "Average"), 0);
    // A fixed range stays; 0.1 s goes back to the standard variant, with its automatic range allowed.
    Set(*technique, "I Range", 8);
    Set(*technique, "dt (s)", 0.1);
    EXPECT_TRUE(ChooseCvLinearVariant(*technique));
    EXPECT_EQ(technique->GetExpCode(), 124);
    EXPECT_EQ(technique->AutoIRangeAllowed, 1);
    EXPECT_EQ(Get(*technique, "Acq us"), 0);
    EXPECT_EQ(Get(*technique, "I Range"), 8);
    EXPECT_FALSE(ChooseCvLinearVariant(*technique)) << "nothing left to change";
}

TEST_F(CvLinearForm, StoredValuesAndLimits) {
    auto technique = Standard();
    Set(*technique, "dE (V)", 0.05);
    auto form = Open(*technique);
    // 0.05 V is 50 mV, and at 100 mV/s that makes 0.5 s, well above the time base.
    EXPECT_EQ(technique->GetExpCode(), 124);
    Enter(form.get(), "ne_RecordEveryDE", 2.5);
    Enter(form.get(), "ne_Ei", 0.2);
    Pick(form.get(), "cmboddEdtUnit", "V/s");
    Enter(form.get(), "ne_ScanRate", 2000000);
    ASSERT_TRUE(form->ReadParameters());
    EXPECT_NEAR(Get(*technique, "dE (V)"), 0.0025, 1e-9);
    // The potential entered in the field for Ei is found in the entry "Ef (V)" after the read.
    EXPECT_NEAR(Get(*technique, "Ef (V)"), 0.2, 1e-6);
    // 2000000 V/s lies above the upper limit and is stored as 1000000.
    EXPECT_EQ(Get(*technique, "dE/dt"), 1000000);
    ASSERT_TRUE(form->DisplayParameters());
    EXPECT_NEAR(Shown(form.get(), "ne_RecordEveryDE"), 2.5, 1e-9);

    // A zero rate is stored as 0.0001 V/s in every unit, also where the box shows fewer decimals.
    const std::pair<const char*, double> lowest[] = {
        {"kV/s", 0.0000001}, {"V/s", 0.0001}, {"mV/s", 0.1}, {"mV/mn", 6}};
    // The four numbers are one rate: 0.0001 V/s is 0.0000001 kV/s, 0.1 mV/s, and 0.1 * 60 = 6
    // mV/mn. The tolerance is relative because a fixed one suited to 6 would accept a plain 0 for
    // the kV/s case.
    for (const auto& [unit, stored] : lowest) {
        Pick(form.get(), "cmboddEdtUnit", unit);
        Enter(form.get(), "ne_ScanRate", 0);
        ASSERT_TRUE(form->ReadParameters());
        EXPECT_NEAR(Get(*technique, "dE/dt"), stored, stored * 1e-6) << unit;
    }
    // The record choice enables its own field only.
    Button(form.get(), "rbtnRecordEveryDT")->click();
    EXPECT_FALSE(Child<QWidget>(form.get(), "ne_RecordEveryDE")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(form.get(), "ne_RecordEveryDT")->isEnabled());
}

} // namespace
} // namespace lu::editors::test
