// The technique: identity, validation report, channel masks, parameter arrays, and the validation tests.
#include "TechModelFixture.h"
#include "platform/MessageBoxService.h"
#include "techniques/model/TechniqueRecords.h"

#include <algorithm>
#include <cstdio>

namespace lu::techniques::test {
namespace {

using H = TParamsHeaderIdx;

// The fake connection belongs to the fixture and so outlives the techniques each test body
// creates. They hold a plain pointer to it, which is why a change to Comm shows in techniques that
// already exist.
class TechniqueTest : public TechModelTest {
protected:
    TFakeCapabilities Comm;

    // A bare technique of an exp code with a master set of a technique id (no file needed).
    static std::unique_ptr<TTechnique> Bare(uint8_t expCode, int32_t techID, ICapabilities* comm = nullptr) {
        // The exp code selects the file parameters and techID selects the kernel set, and nothing
        // here ties the two together. A test of a rule that goes by exp code alone can therefore
        // pair it with any technique id, as the pulse tests do with 101.
        auto t = std::make_unique<TTechnique>(comm, expCode);
        t->FileParams = std::make_unique<catalogue::TFileParameters>(catalogue::TechniqueTables(), expCode);
        t->FileParams->SetNbSteps(1);
        t->SetKernelParameters(std::make_unique<TKernelParameters>(techID, comm));
        return t;
    }
    static void SetSteps(TTechnique& t, const char* entry, const catalogue::TDynArrayOfVariant& values) {
        // The step count is set to the number of values before they are written, and it holds for
        // the whole technique: giving "I" two steps also lets "dE (V)" take two values. A failed
        // ASSERT leaves only this helper, not the calling test.
        t.FileParams->SetNbSteps(static_cast<int32_t>(values.size()));
        ASSERT_TRUE(t.FileParams->SetValues(Slot(t, entry), values));
    }
    static void SetAll(TTechnique& t, const char* entry, const catalogue::TVariant& v) {
        ASSERT_TRUE(t.FileParams->SetValue(Slot(t, entry), v));
    }
};

TEST_F(TechniqueTest, IdentityAndTheCvLinearPair) {
    // The constructor alone gives the technique neither file parameters nor a kernel set, so both
    // getters answer 0 even though 54 was passed in.
    TTechnique empty(nullptr, 54);
    EXPECT_EQ(empty.GetTechID(), 0);
    EXPECT_EQ(empty.GetExpCode(), 0);

    // Exp codes 133 and 124 belong to technique ids 172 and 168. Asking for the current code
    // succeeds and changes nothing, a code outside the pair is refused with both sets untouched,
    // and the other code of the pair changes the id, the file parameters and the kernel file
    // together.
    auto t = Bare(133, 172);
    EXPECT_EQ(t->GetExpCode(), 133);
    EXPECT_TRUE(t->ChangeExpCode(133));
    EXPECT_EQ(t->GetTechID(), 172);
    EXPECT_FALSE(t->ChangeExpCode(54));
    EXPECT_EQ(t->GetTechID(), 172);
    EXPECT_EQ(t->FileParams->ExpCode(), 133);
    EXPECT_TRUE(t->ChangeExpCode(124));
    EXPECT_EQ(t->GetTechID(), 168);
    EXPECT_EQ(t->GetExpCode(), 124);
    EXPECT_EQ(t->FileParams->ExpCode(), 124);
    EXPECT_EQ(t->KernelParams->ParamFile(), OemDir() + "cva.vqc");

    t->SetTechIndx(4);
    EXPECT_EQ(t->GetTechIndx(), 4);
}

TEST_F(TechniqueTest, DefinitionCheckLogsFaultyDefinitions) {
    auto t = Bare(54, 1000); // a technique id without a row
    t->TestTechniqueDefinition();
    EXPECT_TRUE(LogHas("No experiment code defined for <none> technique"));
    auto bad = Bare(54, 101);
    // Redefining the file variables as a single 0 breaks the definition while the kernel set still
    // names CA, so the log line can carry the technique's name.
    bad->FileParams->DefineFileVar({0});
    bad->TestTechniqueDefinition();
    EXPECT_TRUE(LogHas("Invalid file parameters definition of CA technique"));
}

// IsValuesValid appends to the report it is given, so one string can collect the failures of a
// whole list of techniques. The first argument is the index from 0, shown from 1: index 0 gives
// "#1" and index 2 gives "#3".
TEST_F(TechniqueTest, ValidationReportGathersFailuresPerTechnique) {
    auto ca = Make(101, &Comm);
    std::string report = "start";
    EXPECT_TRUE(ca->IsValuesValid(0, report));
    EXPECT_EQ(report, "start");

    // Two checks fail at once here. Both lines must appear under one heading, which shows that the
    // validation goes on after the first failure.
    SetAll(*ca, "Ewe (V)", 3.0);
    Comm.BandwidthAnswer = 2;
    EXPECT_FALSE(ca->IsValuesValid(0, report));
    EXPECT_EQ(report, "start\r\n Technique #1 (CA) : \r\n  - Ewe (V) must be lower than ERange\r\n"
                      "  - Selected Bandwidth not allowed for all selected channels\r\n");

    // The same report is passed on, so the CA lines must still be there after the CP heading has
    // been added.
    auto cp = Make(102, &Comm);
    SetAll(*cp, "dE (V)", 5.0);
    EXPECT_FALSE(cp->IsValuesValid(2, report));
    EXPECT_NE(report.find("Technique #1 (CA)"), std::string::npos);
    EXPECT_NE(report.find("\r\n Technique #3 (CP) : \r\n  - dE (V) must be lower than ERange\r\n"),
              std::string::npos);

    // A silent failure refuses the run without a line.
    Comm.BandwidthAnswer = 7;
    // Answer 7 has no message of its own. The bandwidth check still fails, but with an empty
    // message neither a line nor the technique heading is written.
    auto quiet = Make(101, &Comm);
    std::string none;
    EXPECT_FALSE(quiet->IsValuesValid(0, none));
    EXPECT_EQ(none, "");
}

TEST_F(TechniqueTest, ChannelMasks) {
    struct TCase {
        int32_t TechID;
        std::vector<int32_t> Channels;
        int32_t Master, MasterMask, AllMask;
    };
    // Channel n sets bit n - 1, so channels 1, 2 and 3 give 1 + 2 + 4 = 7 and master 2 gives 2.
    // Technique 109 leaves the master out of the full mask, 7 - 2 = 5. A master of -1 gives an
    // empty master mask. Channel 16 is the last one to fit, as 0x8000, and channel 17 adds
    // nothing.
    const TCase cases[] = {
        {101, {1, 2, 3}, 2, 2, 7},
        {109, {1, 2, 3}, 2, 2, 5},
        {101, {1, 2, 3}, -1, 0, 7},
        {101, {16, 17}, -1, 0, 0x8000},
    };
    for (const TCase& c : cases) {
        Comm.Channels = c.Channels;
        Comm.Master = c.Master;
        auto t = Bare(54, c.TechID, &Comm);
        // A bare kernel set holds no mask parameters, so the test adds both and tells the set
        // their indexes; the update writes through those.
        const int32_t m = t->KernelParams->AddParam("Master_mask", KInteger, false);
        const int32_t a = t->KernelParams->AddParam("All_mask", KInteger, false);
        t->KernelParams->DefineChannelParams(m, a);
        // The old text must be gone after a successful update, which shows that the message is
        // reset and not appended to.
        std::string msg = "old";
        EXPECT_TRUE(t->UpdateChannelsParameters(msg));
        EXPECT_EQ(msg, "");
        EXPECT_EQ(static_cast<int32_t>(t->KernelParams->GetRawValue(m)), c.MasterMask) << c.TechID;
        EXPECT_EQ(static_cast<int32_t>(t->KernelParams->GetRawValue(a)), c.AllMask) << c.TechID;
    }
    auto loop = Make(150, &Comm);
    std::string msg;
    EXPECT_TRUE(loop->UpdateChannelsParameters(msg));
}

TEST_F(TechniqueTest, ChangedOnlyArraysListWhatDiffersFromTheLastSave) {
    auto ca = Make(101, &Comm);
    TDynArrayofVqcParam all, changed;
    // The second argument asks for the second kernel set and the third for changed values only.
    ASSERT_TRUE(ca->GetVqcParams(all, false, false));
    ASSERT_TRUE(ca->GetVqcParams(changed, false, true)); // no reference yet: everything
    EXPECT_EQ(changed.size(), all.size());
    EXPECT_EQ(all.size(), static_cast<size_t>(ca->KernelParams->GetCount()));
    // SaveParams makes the present values the reference, so the next request for changes comes
    // back empty. That also shows that the array is replaced on each call, since it was full
    // before.
    ASSERT_TRUE(ca->SaveParams());
    ASSERT_TRUE(ca->GetVqcParams(changed, false, true));
    EXPECT_TRUE(changed.empty());
    // Only the file value is edited. GetVqcParams has to convert it to the kernel set itself
    // before comparing, and the one difference is the kernel's "Voltage_step".
    SetAll(*ca, "Ewe (V)", 0.5);
    ASSERT_TRUE(ca->GetVqcParams(changed, false, true));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_STREQ(changed[0].Label, "Voltage_step");
    EXPECT_FALSE(ca->GetVqcParams(changed, true, false)); // CA has no second set

    // UpdateParams must reach the connection exactly once, which the fake counts.
    EXPECT_TRUE(ca->UpdateParams());
    EXPECT_EQ(Comm.Updates, 1);
}

TEST_F(TechniqueTest, AFailedConversionFailsTheParameterArray) {
    auto ca = Make(101, &Comm);
    // An empty list leaves "I Range" without a value at any step, so the conversion has nothing to
    // read for it.
    ca->FileParams->SetValues(Slot(*ca, "I Range"), {});
    // The array starts with two entries so that the test can tell a cleared result from one that
    // was never touched. A caller that ignores the return value then finds no stale parameters.
    TDynArrayofVqcParam params(2);
    EXPECT_FALSE(ca->GetVqcParams(params, false, false));
    EXPECT_TRUE(params.empty());
    // The reason names the technique and the parameter the conversion could not read.
    EXPECT_EQ(ca->ConversionError().rfind(
                  "Cannot convert the parameters of the CA technique (parameter \"I Range\": ", 0),
              0u)
        << ca->ConversionError();
    // Saving goes through the same conversion, so it must fail as well, and the log then names the
    // conversion routine.
    EXPECT_FALSE(ca->SaveParams());
    EXPECT_TRUE(LogHas("PCToKernelParams_CA"));
}

TEST_F(TechniqueTest, TestIChecksEveryStepOfASeveralValueParameter) {
    auto cp = Make(102, &Comm);
    // Of the three values only the first is under the limit of range 7. Both later steps must be
    // named, so the test does not stop at the first one it refuses. The text between them is the
    // report's own line prefix, which makes each step a separate line once the message is placed
    // in a report.
    SetSteps(*cp, "I", {0.5, 2.0, 3.0});
    SetAll(*cp, "unit I", uint8_t{1});
    SetAll(*cp, "I Range", int32_t{7});
    std::string msg;
    EXPECT_FALSE(cp->TestI(Slot(*cp, "I"), Slot(*cp, "unit I"), Slot(*cp, "I Range"), -1, msg));
    EXPECT_EQ(msg, "step 2: I must be lower than IRange\r\n  - step 3: I must be lower than IRange");

    // Exp codes whose first step is the starting point number from 0; values already in amperes.
    auto pdyn = Bare(58, 124, &Comm);
    // TestI goes by slot, so here "Ewe (V)" is examined as a current, and a unit slot of -1 means
    // no conversion. Range 7 accepts 0.0005 A and refuses 0.002 A and 0.003 A. These are the
    // second and third values, called step 1 and step 2 because the numbering starts at 0.
    SetSteps(*pdyn, "Ewe (V)", {0.0005, 0.002, 0.003});
    SetAll(*pdyn, "I Range", int32_t{7});
    msg.clear();
    EXPECT_FALSE(pdyn->TestI(Slot(*pdyn, "Ewe (V)"), -1, Slot(*pdyn, "I Range"), -1, msg));
    EXPECT_EQ(msg,
              "step 1: Ewe (V) must be lower than IRange\r\n  - step 2: Ewe (V) must be lower than IRange");

    // One value: the message names no step. Automatic range or booster: anything passes.
    auto ca = Make(101, &Comm);
    SetAll(*ca, "dI", 5.0);
    SetAll(*ca, "I Range", int32_t{7});
    msg.clear();
    EXPECT_FALSE(ca->TestI(Slot(*ca, "dI"), Slot(*ca, "unit dI"), Slot(*ca, "I Range"), -1, msg));
    EXPECT_EQ(msg, "dI must be lower than IRange");
    // The value of 5.0 that range 7 has just refused stays in place, so only the change of range
    // can make it pass. Code 12 is the automatic range.
    for (int32_t range : {11, 12}) {
        SetAll(*ca, "I Range", range);
        msg.clear();
        EXPECT_TRUE(ca->TestI(Slot(*ca, "dI"), Slot(*ca, "unit dI"), Slot(*ca, "I Range"), -1, msg));
    }
    // A bad index fails silently.
    SetAll(*ca, "I Range", int32_t{7});
    msg.clear();
    // Slot 99 does not exist. The check returns false and not true, so a wrong index in a
    // technique's definition cannot let a run start, but there is no text to show the user.
    EXPECT_FALSE(ca->TestI(99, -1, Slot(*ca, "I Range"), -1, msg));
    EXPECT_EQ(msg, "");
}

// A parameter the kernel set does not hold per step is one value, named without a step when it holds
// the same value at every step; a value that differs between steps is still examined at every step.
TEST_F(TechniqueTest, TestEStepsFollowTheKernelSetOrTheValues) {
    auto cp = Make(102, &Comm);
    // This raises the technique to two steps, so that "dE (V)" can be given two values below. The
    // currents themselves play no part in the test.
    SetSteps(*cp, "I", {0.5, 0.5});
    SetAll(*cp, "E Range", int32_t{0});
    struct TCase {
        catalogue::TDynArrayOfVariant Values;
        const char* Message;
    };
    // Two equal values of 3 V give one message without a step. With 0.1 V and 3 V only the second
    // is refused, and it is named as step 2. Two values of 0.1 V pass.
    for (const TCase& c :
         {TCase{{3.0, 3.0}, "dE (V) must be lower than ERange"},
          TCase{{0.1, 3.0}, "step 2: dE (V) must be lower than ERange"}, TCase{{0.1, 0.1}, ""}}) {
        ASSERT_TRUE(cp->FileParams->SetValues(Slot(*cp, "dE (V)"), c.Values));
        std::string msg;
        // The comparison with 0 is true for an empty message, so the check must pass exactly in
        // the case that expects no text.
        EXPECT_EQ(cp->TestE(Slot(*cp, "dE (V)"), Slot(*cp, "E Range"), -1, -1, msg), *c.Message == 0);
        EXPECT_EQ(msg, c.Message);
    }
}

TEST_F(TechniqueTest, TestEDividesAndSkipsOpenRanges) {
    auto ca = Make(101, &Comm);
    const int32_t ewe = Slot(*ca, "Ewe (V)"), range = Slot(*ca, "E Range");
    struct TCase {
        double Value;
        int32_t Range, Divisor;
        bool Passes;
    };
    // Range 0 accepts 2 V and refuses 3 V. With divisor 1000 the entries 2000 and 3000 become
    // those same two values, and with -1 the value is taken as it stands. A divisor of 0 does not
    // let 3 through either. Ranges 3 and 4 accept even 30, because no fixed limit is applied to
    // them here.
    for (const TCase c :
         {TCase{3000, 0, 1000, false}, TCase{2000, 0, 1000, true}, TCase{2, 0, -1, true},
          TCase{3, 0, -1, false}, TCase{3, 0, 0, false}, TCase{30, 3, -1, true}, TCase{30, 4, -1, true}}) {
        SetAll(*ca, "Ewe (V)", c.Value);
        SetAll(*ca, "E Range", c.Range);
        std::string msg;
        EXPECT_EQ(ca->TestE(ewe, range, c.Divisor, -1, msg), c.Passes) << c.Value << "/" << c.Divisor;
        EXPECT_EQ(msg, c.Passes ? "" : "Ewe (V) must be lower than ERange");
    }
    std::string msg;
    // "Ewe (V)" still holds the 30 of the last case. Without a range slot there is nothing to
    // compare it with, so it passes.
    EXPECT_TRUE(ca->TestE(ewe, -1, -1, -1, msg));
}

TEST_F(TechniqueTest, PulseTimingAndHeightTests) {
    struct TCase {
        uint8_t ExpCode;
        const char* P1;
        double V1;
        const char* P2;
        double V2;
        const char* P3;
        double V3;
        std::string Msg;
    };
    // The limits are tried at the edge and just past it: 100 and 99 for exp code 100, 80 and 79
    // for exp code 113, and a pulse width of 100 and 101 for exp code 101. The edge itself is
    // allowed. The messages are compared whole, down to the space that ends the pulse width text
    // and the different wording of exp code 114.
    const TCase timing[] = {
        {100, "Record Period", 100, "Unit Record", 5, nullptr, 0, ""},
        {100, "Record Period", 99, "Unit Record", 5, nullptr, 0,
         "Recording period must be superior or equal 100 us"},
        {101, "Record Period", 1, "PW (us)", 101, "Unit Record", 4, "PW must be < 100us "},
        {101, "Record Period", 1, "PW (us)", 100, "Unit Record", 4, ""},
        {101, "Record Period", 0.9, "PW (us)", 100, "Unit Record", 4,
         "Recording period must be superior or equal 400 us"},
        {113, "Record Period", 80, "Unit Record", 5, nullptr, 0, ""},
        {113, "Record Period", 79, "Unit Record", 5, nullptr, 0,
         "Recording period must be superior or equal 80 us"},
        {114, "Record Period", 1, "PW (us)", 101, "Unit Record", 4, "PW must be < 100us "},
        {114, "Record Period", 0.9, "PW (us)", 100, "Unit Record", 4,
         "Recording period must be superior to 400 us"},
    };
    for (const TCase& c : timing) {
        auto t = Bare(c.ExpCode, 101);
        SetAll(*t, c.P1, c.V1);
        SetAll(*t, c.P2, c.V2);
        if (c.P3) SetAll(*t, c.P3, c.V3);
        std::string msg;
        // Slots are looked up on each new technique, because the same label can sit in another
        // slot under another exp code. Cases with only two parameters pass -1 for the third.
        EXPECT_EQ(t->TestTPulse(Slot(*t, c.P1), Slot(*t, c.P2), c.P3 ? Slot(*t, c.P3) : -1, -1, msg),
                  c.Msg.empty())
            << c.V1 << " " << c.V2;
        EXPECT_EQ(msg, c.Msg);
    }
    auto fluo = Bare(101, 101);
    // The limit of 100 mA is crossed by one. Although the method is called TestEPulse, for exp
    // code 101 it judges an intensity.
    SetAll(*fluo, "Intensity (mA)", 101.0);
    std::string msg;
    EXPECT_FALSE(fluo->TestEPulse(Slot(*fluo, "Intensity (mA)"), -1, -1, -1, msg));
    EXPECT_EQ(msg, "PH must be inferior to 100 mA");
    auto ca = Make(101);
    msg.clear();
    EXPECT_TRUE(ca->TestTPulse(0, 1, 2, -1, msg)); // any other exp code passes
    EXPECT_TRUE(ca->TestEPulse(0, -1, -1, -1, msg));
}

TEST_F(TechniqueTest, RangeAndBandwidthTestsAskTheInstrument) {
    auto cp = Make(102, &Comm);
    const int32_t iRange = Slot(*cp, "I Range"), eRange = Slot(*cp, "E Range"),
                  bandwidth = Slot(*cp, "Bandwidth");
    struct TCase {
        int32_t Answer;
        std::string Msg;
    };
    // The same three answers give the same pattern in the bandwidth, potential range and
    // compensation checks: 1 passes, 0 is a plain refusal, and 2 says that only some of the
    // selected channels accept the setting.
    for (const TCase& c : {TCase{1, ""}, TCase{0, "Selected IRange not allowed"},
                           TCase{2, "Selected IRange not allowed for all selected channels"}}) {
        Comm.IRangeAnswer = c.Answer;
        std::string msg;
        EXPECT_EQ(cp->TestIRange(iRange, -1, -1, -1, msg), c.Msg.empty());
        EXPECT_EQ(msg, c.Msg);
    }
    // CP may not use the low-current ranges, whatever the instrument says.
    Comm.IRangeAnswer = 1;
    SetAll(*cp, "I Range", int32_t{3});
    std::string msg;
    EXPECT_FALSE(cp->TestIRange(iRange, -1, -1, -1, msg));
    EXPECT_EQ(msg, "Selected IRange not allowed");

    Comm.BandwidthAnswer = 0;
    msg.clear();
    EXPECT_FALSE(cp->TestBandwidth(bandwidth, -1, -1, -1, msg));
    EXPECT_EQ(msg, "Selected Bandwidth not allowed");

    // Potential range: the open-circuit question, then the custom-range rule of the series-4 models.
    Comm.OcvAnswer = 0;
    // The user answers no. The check fails with an empty message, since the box has already told
    // the user why, and so the validation report gets no line for it.
    Boxes.Answer({platform::IDNO});
    msg.clear();
    EXPECT_FALSE(cp->TestERange(eRange, -1, -1, -1, msg));
    EXPECT_EQ(msg, "");
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_EQ(Boxes.Texts()[0], "OCV potential is not in selected ERange !\r\nErange must be modified "
                                "accordingly.\r\nContinue anyway ?");
    // With yes the same range is accepted, although the instrument's answer has not changed.
    Boxes.Answer({platform::IDYES});
    EXPECT_TRUE(cp->TestERange(eRange, -1, -1, -1, msg));

    Comm.Model = 12;
    SetAll(*cp, "E Range", int32_t{4});
    cp->Settings->ERange->Emin = -5;
    cp->Settings->ERange->Emax = 5;
    // The refusal takes all of this together: model 12, range 4 with its own limits, and the
    // external control option. The yes queued below is for the open-circuit question, as OcvAnswer
    // is still 0.
    cp->Settings->RecordOptions.SetU8(datafiles::TRecordOptions::oRecExtCtrl, 1);
    Boxes.Answer({platform::IDYES});
    msg.clear();
    EXPECT_FALSE(cp->TestERange(eRange, -1, -1, -1, msg));
    EXPECT_EQ(msg, "Custom ERange not Allowed with record option \"External Control\" selected ");

    // The instrument's refusals of the potential range and of the compensation mode.
    Comm.Model = 5;
    // Model and range go back to ordinary values so that the custom range rule cannot hide the
    // instrument's own refusals.
    SetAll(*cp, "E Range", int32_t{0});
    for (const TCase& c : {TCase{0, "Selected ERange not allowed"},
                           TCase{2, "Selected ERange not allowed for all selected channels"}}) {
        Comm.ERangeAnswer = c.Answer;
        msg.clear();
        EXPECT_FALSE(cp->TestERange(eRange, -1, -1, -1, msg));
        EXPECT_EQ(msg, c.Msg);
    }
    auto pzir = Make(141, &Comm);
    const int32_t mode = Slot(*pzir, "Rcomp.mode");
    for (const TCase& c : {TCase{1, ""}, TCase{0, "Selected compensation mode not allowed for this device"},
                           TCase{2, "Selected compensation mode not allowed for all selected channels"}}) {
        Comm.IRCompAnswer = c.Answer;
        msg.clear();
        EXPECT_EQ(pzir->TestIRCompMode(mode, -1, -1, -1, msg), c.Msg.empty());
        EXPECT_EQ(msg, c.Msg);
    }

    // Without a connection the instrument tests fail silently.
    auto lone = Make(102);
    msg.clear();
    EXPECT_FALSE(lone->TestBandwidth(bandwidth, -1, -1, -1, msg));
    EXPECT_EQ(msg, "");
}

TEST_F(TechniqueTest, DurationTestTakesTheLongestStep) {
    auto ca = Make(101, &Comm);
    const int32_t t = Slot(*ca, "t"), unit = Slot(*ca, "unit t");
    const H& h = ca->HeaderIdx;
    // Reads the time base that would be sent, through the header index of the kernel set.
    // TimeBase() is a separate value and keeps what the kernel file gave.
    auto tb = [&] {
        return static_cast<float>(catalogue::VarToDouble(ca->KernelParams->GetValue(h[H::tb])));
    };
    SetSteps(*ca, "t", {14.0, 10.0});
    // In seconds the steps are 50400 and 10. The test must convert each step with its own unit and
    // keep the longest; one that looked only at the last step would leave the time base at 20 us.
    SetSteps(*ca, "unit t", {uint8_t{1}, uint8_t{3}}); // 14 h, then 10 s
    std::string msg;
    EXPECT_TRUE(ca->TestDuration(t, unit, -1, -1, msg));
    EXPECT_FLOAT_EQ(tb(), ca->KernelParams->OptimizeTimeBase(14 * 3600.0));
    EXPECT_FLOAT_EQ(ca->KernelParams->TimeBase(), 2e-5f); // the file's value is kept apart

    // The units are still hours and seconds, so the longest step is now 10 h, or 36000 s. The time
    // base must come back to 20 us, which shows that every check works it out afresh and does not
    // build on the value left by the 14 h run.
    SetSteps(*ca, "t", {10.0, 10.0});
    EXPECT_TRUE(ca->TestDuration(t, unit, -1, -1, msg));
    EXPECT_FLOAT_EQ(tb(), 2e-5f);
}

// A scan that asks for a point more often than the time base it will run on is refused with the recording
// step it needs: 5 V/s every 0.1 mV is a point every 20 us, on a time base of 30 us (the automatic current
// range and the averaging add 5 us each to the file's 20 us).
TEST_F(TechniqueTest, ScanRecordingFasterThanTheTimeBaseIsRefused) {
    auto cv = Make(103, &Comm);
    const int32_t rate = Slot(*cv, "dE/dt (mV/s)"), dE = Slot(*cv, "dE (V)");
    SetAll(*cv, "I Range", int32_t{12});
    SetAll(*cv, "Average", int32_t{1});
    SetAll(*cv, "dE/dt (mV/s)", 5000.0);
    SetAll(*cv, "dE (V)", 0.0001);
    std::string msg;
    // The least step in the message is the rate times the time base: 5 V/s * 30 us = 0.00015 V.
    EXPECT_FALSE(cv->TestdEdt(rate, dE, -1, -1, msg));
    EXPECT_EQ(msg,
              "Recording every 0.1 mV at 5000 mV/s asks for a point every 20 us, the time base is 30 us: "
              "dE (V) must be >= 0.00015");
    msg.clear();
    // Exactly one point per time base is allowed, so the value the message suggests must itself be
    // accepted.
    SetAll(*cv, "dE (V)", 0.00015);
    EXPECT_TRUE(cv->TestdEdt(rate, dE, -1, -1, msg));
    SetAll(*cv, "dE (V)", 0.0001);
    // At 3 V/s a step of 0.1 mV takes about 33 us, which is longer than the 30 us time base. A
    // slower scan is thus as good a remedy as a larger step.
    SetAll(*cv, "dE/dt (mV/s)", 3000.0);
    EXPECT_TRUE(cv->TestdEdt(rate, dE, -1, -1, msg));
    EXPECT_EQ(msg, "");
    // Without a recording step, or without a connection, nothing is checked.
    SetAll(*cv, "dE/dt (mV/s)", 5000.0);
    EXPECT_TRUE(cv->TestdEdt(rate, -1, -1, -1, msg));
    // The rate and the step are those refused above, but this technique has no connection.
    auto lone = Make(103);
    SetAll(*lone, "dE/dt (mV/s)", 5000.0);
    SetAll(*lone, "dE (V)", 0.0001);
    EXPECT_TRUE(lone->TestdEdt(Slot(*lone, "dE/dt (mV/s)"), Slot(*lone, "dE (V)"), -1, -1, msg));
}

// Every scan that records by potential refuses a recording step shorter than its time base at validation,
// as CV does: the bipotentiostat's CV, the corrosion sweeps, the limits scan, the stack scan and CV linear
// (its rate in V/s here, recording by potential only when its box is ticked). 5 V/s every 0.1 mV asks for
// a point every 20 us; every 0.5 V (100 ms) passes on every time base.
TEST_F(TechniqueTest, EveryScanRecordingFasterThanItsTimeBaseIsRefused) {
    struct TScanCase {
        int32_t TechID;
        const char* Rate;
        double Value; // 5 V/s in the rate's unit
    };
    // CV linear is given 5 in V/s and the others 5000 in mV/s, yet the expected text says 5000
    // mV/s for all of them, so the check must convert the rate before it compares and reports.
    for (const TScanCase& c :
         {TScanCase{161, "dE/dt (mV/s)", 5000}, TScanCase{134, "dE/dt (mV/s)", 5000},
          TScanCase{136, "dE/dt (mV/s)", 5000}, TScanCase{137, "dE/dt (mV/s)", 5000},
          TScanCase{135, "dE/dt (mV/s)", 5000}, TScanCase{158, "dE/dt (mV/s)", 5000},
          TScanCase{115, "dE/dt (mV/s)", 5000}, TScanCase{168, "dE/dt", 5}, TScanCase{172, "dE/dt", 5}}) {
        SCOPED_TRACE(c.TechID);
        auto t = Make(c.TechID, &Comm);
        ASSERT_NE(t, nullptr);
        SetAll(*t, c.Rate, c.Value);
        const bool linear = c.TechID == 168 || c.TechID == 172;
        if (linear) {
            SetAll(*t, "Unit dE/dt", int32_t{2}); // V/s
            SetAll(*t, "Checked dE", int32_t{1});
            SetAll(*t, "Checked dt", int32_t{0}); // by potential only
        }
        SetAll(*t, "dE (V)", 0.0001);
        std::string report;
        EXPECT_FALSE(t->IsValuesValid(0, report));
        // The expected text stops before the time base, because that figure differs between
        // techniques.
        EXPECT_NE(report.find(
                      "Recording every 0.1 mV at 5000 mV/s asks for a point every 20 us, the time base is "),
                  std::string::npos)
            << report;
        SetAll(*t, "dE (V)", 0.5);
        report.clear();
        // The result is ignored on purpose: another check may still refuse these settings, and
        // only the absence of the recording message matters here.
        t->IsValuesValid(0, report);
        EXPECT_EQ(report.find("Recording every"), std::string::npos) << report;
        if (linear) {
            // Without the recording by potential nothing is asked of dE.
            SetAll(*t, "dE (V)", 0.0001);
            SetAll(*t, "Checked dE", int32_t{0});
            report.clear();
            t->IsValuesValid(0, report);
            EXPECT_EQ(report.find("Recording every"), std::string::npos) << report;
        }
    }
}

// Every current scan that records every dI (each technique whose checks hold TestdIdt) at 100 mA/s: a dI of
// 2.5 time bases is told with the uneven steps it records (2 and 3 time bases), in the dI's unit; a dI of
// 3 time bases passes without a word; half a time base is refused with the least dI it may have.
TEST_F(TechniqueTest, EveryCurrentScanTellsItsUnevenRecordingStepsAndRefusesOneShorterThanItsTimeBase) {
    // Formats with %g, as the messages do, so that the expected texts can be built from computed
    // values.
    const auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    int scans = 0;
    for (const TTechniqueRecord& r : TechniqueRecords()) {
        // Techniques are picked by the method pointer in their list of checks, so a new record
        // that uses TestdIdt is covered without a change here.
        if (std::none_of(r.Tests.begin(), r.Tests.end(),
                         [](const TTestDecl& d) { return d.Method == &TTechnique::TestdIdt; }))
            continue;
        SCOPED_TRACE(r.Name);
        ++scans;
        auto t = Make(r.TechID, &Comm);
        ASSERT_NE(t, nullptr);
        SetAll(*t, "dI/dt", 100.0);
        SetAll(*t, "unit dI/dt", int32_t{1}); // mA/s
        SetAll(*t, "unit dI", int32_t{2});    // uA
        // A step of 1000 uA at 100 mA/s takes 10 ms, far longer than the time base. The run must
        // be valid at this point, otherwise a later refusal could come from some other setting.
        SetAll(*t, "dI", 1000.0);
        std::string report;
        ASSERT_TRUE(t->IsValuesValid(0, report)) << report;
        const H& h = t->HeaderIdx;
        // Read after a validation, because checks can write the kernel's time base, as
        // TestDuration does. A kernel set without a tb entry runs on the time base of its file.
        const double tb = t->KernelParams->IsIndexValid(h[H::tb], 0)
                              ? catalogue::VarToDouble(t->KernelParams->GetValue(h[H::tb], 0))
                              : t->KernelParams->TimeBase();
        ASSERT_GT(tb, 0);
        // 100 mA/s is 1e5 uA/s, so a time base of 20 us, for example, covers 2 uA of scan.
        const double perBase = tb * 1e5; // uA of scan a time base
        // The literal is split because "A" is also a hexadecimal digit: written as one string, the
        // escape would take it in and no longer mean the single byte B5.
        const std::string uA = "\xB5"
                               "A";
        // With 2 uA a time base this asks for 5 uA, which falls between two samples, so the points
        // land 4 uA or 6 uA apart. That is a remark in RecordingNote and not a failure, so the
        // validation still returns true.
        SetAll(*t, "dI", 2.5 * perBase);
        report.clear();
        EXPECT_TRUE(t->IsValuesValid(0, report)) << report;
        EXPECT_EQ(t->RecordingNote(), "Recording every " + number(2.5 * perBase) + " " + uA +
                                          " at 100 mA/s: the instrument samples every " + number(tb * 1e6) +
                                          " us (" + number(perBase) + " " + uA +
                                          " of scan), so the points will be recorded at uneven steps of " +
                                          number(2 * perBase) + " and " + number(3 * perBase) + " " + uA +
                                          ". Record every " + number(2 * perBase) + " or " +
                                          number(3 * perBase) + " " + uA + " for even steps.");
        // A whole number of time bases gives even steps. The note of the previous validation must
        // be gone, so each run has to reset it.
        SetAll(*t, "dI", 3 * perBase);
        report.clear();
        EXPECT_TRUE(t->IsValuesValid(0, report)) << report;
        EXPECT_EQ(t->RecordingNote(), "");
        // In the same example 1 uA would need a point every 10 us on a 20 us time base. This is
        // refused, and the least step offered is one time base of scan, 2 uA.
        SetAll(*t, "dI", 0.5 * perBase);
        report.clear();
        EXPECT_FALSE(t->IsValuesValid(0, report));
        EXPECT_NE(report.find("Recording every " + number(0.5 * perBase) + " " + uA +
                              " at 100 mA/s asks for a point every " + number(tb * 0.5e6) +
                              " us, the time base is " + number(tb * 1e6) +
                              " us: dI must be >= " + number(perBase)),
                  std::string::npos)
            << report;
    }
    // Guards against a loop that matched nothing and passed without testing anything.
    EXPECT_GE(scans, 3) << "GDYN, its advanced form and the stack's";
}

// Every technique that records by time refuses an interval shorter than the time base the run loads (the
// instrument records at most one point per time base): CA at 10 us and 5 us, the fast CA, CV linear's fast
// form at 10 us, and its standard form (20 ms time base) every 1 ms at 1 V/s; every 0.1 s passes.
TEST_F(TechniqueTest, RecordingByTimeFasterThanTheTimeBaseIsRefused) {
    struct TTimeCase {
        int32_t TechID;
        const char* Interval;
        double Seconds;
    };
    for (const TTimeCase& c :
         {TTimeCase{101, "dt (s)", 1e-5}, TTimeCase{101, "dt (s)", 5e-6}, TTimeCase{501, "dt (s)", 1e-6},
          TTimeCase{172, "dt (s)", 1e-5}, TTimeCase{168, "dt (s)", 1e-3}}) {
        SCOPED_TRACE(std::to_string(c.TechID) + " " + std::to_string(c.Seconds));
        auto t = Make(c.TechID, &Comm);
        ASSERT_NE(t, nullptr);
        // CV linear can record by time, by potential or both. Only the time box is ticked, so a
        // recording message can come only from the interval.
        if (c.TechID == 168 || c.TechID == 172) {
            SetAll(*t, "Checked dt", int32_t{1});
            SetAll(*t, "Checked dE", int32_t{0});
        }
        SetAll(*t, c.Interval, c.Seconds);
        std::string report;
        EXPECT_FALSE(t->IsValuesValid(0, report));
        char expected[80];
        // The interval is told in microseconds: 1e-3 s appears as 1000 and 5e-6 s as 5. The text
        // is cut before the time base, which is not the same for all cases.
        std::snprintf(expected, sizeof expected, "Recording every %g us asks for a point more often than",
                      c.Seconds * 1e6);
        EXPECT_NE(report.find(expected), std::string::npos) << report;
        SetAll(*t, c.Interval, 0.1);
        report.clear();
        t->IsValuesValid(0, report);
        EXPECT_EQ(report.find("Recording every"), std::string::npos) << report;
    }
}

TEST_F(TechniqueTest, OtherTests) {
    auto t = Bare(84, 141, &Comm);
    const int32_t na = Slot(*t, "Na"), mode = Slot(*t, "Rcomp.mode"), f = Slot(*t, "f"),
                  unit = Slot(*t, "unit f");
    std::string msg;
    SetAll(*t, "Na", int32_t{0});
    EXPECT_FALSE(t->TestNa(na, -1, -1, -1, msg));
    EXPECT_EQ(msg, "Na must be >= 1");
    SetAll(*t, "Na", int32_t{1});
    msg.clear();
    EXPECT_TRUE(t->TestNa(na, -1, -1, -1, msg));
    auto peis = Bare(60, 104, &Comm);
    // The smallest allowed count is 1, so 0 and 1 test both sides of the limit, as for Na above.
    for (const int32_t nt : {0, 1}) {
        SetAll(*peis, "Nt", nt);
        msg.clear();
        EXPECT_EQ(peis->TestNt(Slot(*peis, "Nt"), -1, -1, -1, msg), nt == 1);
        EXPECT_EQ(msg, nt == 1 ? "" : "Nt must be >= 1");
    }

    Comm.IRCompAnswer = 0;
    // msg needs no clearing here, since the last Nt case passed and left it empty.
    EXPECT_FALSE(t->TestIRCompMode(mode, -1, -1, -1, msg));
    EXPECT_EQ(msg, "Selected compensation mode not allowed for this device");

    // 200 kHz is 200000 Hz, above the upper bound of 100000 Hz set below. FreqAnswer -1 makes the
    // fake compare the frequency it receives with its bounds, so the refusal also shows that the
    // unit was applied before the instrument was asked.
    SetAll(*t, "f", 200.0);
    SetAll(*t, "unit f", uint8_t{1}); // kHz
    Comm.FreqAnswer = -1;
    Comm.FreqHigh = 100000;
    msg.clear();
    EXPECT_FALSE(t->TestFrequency(f, unit, -1, -1, msg));
    EXPECT_EQ(msg, "Selected frequency (2e+05 Hz) must be >= 1e-05 Hz and <= 1e+05 Hz");
}

TEST_F(TechniqueTest, ListOwnsItsTechniquesInOrder) {
    TTechniquesList list;
    int32_t expected = 0;
    // Add takes over the technique and returns its index, which for an empty list runs 0, 1, 2.
    for (int32_t id : {100, 101, 102})
        EXPECT_EQ(list.Add(Make(id)), expected++);
    // Deleting the middle item closes the gap, so 102 moves from index 2 to index 1 and index 2
    // then gives null.
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0)->GetTechID(), 100);
    EXPECT_EQ(list.GetItem(1)->GetTechID(), 102);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_TRUE(list.Insert(0, Make(150)));
    EXPECT_EQ(list.GetItem(0)->GetTechID(), 150);
    // The list holds three items at this point, so position 9 lies beyond the end and the
    // insertion is refused.
    EXPECT_FALSE(list.Insert(9, Make(150)));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TechniqueTest, ListMovesAnItemAndRefusesIndexesOutOfRange) {
    struct TCase {
        int32_t From, To;
        bool Moved;
        std::vector<int32_t> Order;
    };
    // The target is the index the item has afterwards: moving 0 to 2 puts 100 last. Moving an item
    // onto itself counts as a success. A target of 3, one past the last item, is refused, and a
    // refused move leaves the order as it was.
    const TCase cases[] = {
        {0, 2, true, {101, 102, 100}},  {2, 0, true, {102, 100, 101}},  {1, 2, true, {100, 102, 101}},
        {1, 0, true, {101, 100, 102}},  {1, 1, true, {100, 101, 102}},  {-1, 0, false, {100, 101, 102}},
        {0, 3, false, {100, 101, 102}}, {3, 0, false, {100, 101, 102}},
    };
    for (const TCase& c : cases) {
        TTechniquesList list;
        std::vector<const TTechnique*> items;
        for (int32_t id : {100, 101, 102}) {
            list.Add(Make(id));
            items.push_back(list.GetItem(list.Count() - 1));
        }
        EXPECT_EQ(list.Move(c.From, c.To), c.Moved) << c.From << " -> " << c.To;
        std::vector<int32_t> order;
        for (int32_t i = 0; i < list.Count(); ++i)
            order.push_back(list.GetItem(i)->GetTechID());
        EXPECT_EQ(order, c.Order) << c.From << " -> " << c.To;
        // The same objects, only their places change.
        for (const TTechnique* t : items) {
            // Each original pointer must be found exactly once, which rules out copies, losses and
            // duplicates that a comparison of ids alone could miss.
            int32_t found = 0;
            for (int32_t i = 0; i < list.Count(); ++i)
                found += list.GetItem(i) == t ? 1 : 0;
            EXPECT_EQ(found, 1);
        }
    }
}

TEST_F(TechniqueTest, RangeAndBandwidthDefaultsFollowTheFirstChannel) {
    struct TCase {
        int32_t Model, AmpCode, MaxBandwidth, IRange, Bandwidth;
    };
    // On model 5 without an amplifier the bandwidth defaults to 5, and with amplifier 8 or 21 to
    // the channel's own maximum, 9 or 7. Model 12 gets 8 with or without one. The current range is
    // 12 except for amplifier 8, which gets 11.
    const TCase cases[] = {
        {5, 0, 9, 12, 5}, {5, 8, 9, 11, 9}, {5, 21, 7, 12, 7}, {12, 0, 9, 12, 8}, {12, 13, 9, 12, 8}};
    for (const TCase& c : cases) {
        Comm.Model = c.Model;
        TChannelInfos infos{};
        infos.AmpCode = c.AmpCode;
        infos.MaxBandwidth = c.MaxBandwidth;
        // Channel 1 is the fake's only selected channel. Its data must be in place before Make,
        // because the defaults are chosen while the technique is created.
        Comm.Infos[1] = infos;
        auto ca = Make(101, &Comm);
        EXPECT_EQ(catalogue::VarToInt64(ca->FileParams->GetValue(Slot(*ca, "I Range"), 0)), c.IRange)
            << c.AmpCode;
        EXPECT_EQ(catalogue::VarToInt64(ca->FileParams->GetValue(Slot(*ca, "Bandwidth"), 0)), c.Bandwidth)
            << c.AmpCode;
    }
    // Without a connection there is no channel to ask, and the current range defaults to the
    // automatic one, 12.
    Comm.Connected = false;
    auto ca = Make(101, &Comm);
    EXPECT_EQ(catalogue::VarToInt64(ca->FileParams->GetValue(Slot(*ca, "I Range"), 0)), 12);
}

} // namespace
} // namespace lu::techniques::test
