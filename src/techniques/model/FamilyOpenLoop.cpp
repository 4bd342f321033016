// The techniques that control neither current nor potential: open-circuit voltage (OCV), the loop back
// to an earlier technique (LOOP, with a second kernel set of its own) and the manual ohmic-drop
// compensation (MIR).
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

// Nothing is controlled, so there is no current range or bandwidth to convert, and the header is
// filled by separate calls instead of CloseRanges. The duration is scaled by its unit; the
// recording thresholds are already in volts and seconds.
void PCToKernelParams_OCV(TTechnique& t) {
    TConvert c(t);
    const TParamsHeaderIdx& h = t.HeaderIdx;
    c.Set("Rest_time_T", c.Value("tR (s)") * c.Factor(kUnitTime, "tR unit"));
    c.Set("Record_every_dE", c.Value("dER (V)"));
    c.Set("Record_every_dT", c.Value("dtR (s)"));
    c.Master.SetERange(h, c.Int("E Range"), *t.Settings);
    c.Master.SetHardSettings(h, *t.Settings);
    // The time base has to be settled before the next call, which fits the recording period for
    // the same header.
    c.Master.AdaptAndSetTimeBase(h, false);
    c.Master.AdjustRecordPeriod(h, c.K("Record_every_dT"));
}

// The same target and repeat count go into two kernel sets. The master set also receives the
// hardware settings and the time base, while the second gets the two values alone.
void PCToKernelParams_LOOP(TTechnique& t) {
    TConvert c(t);
    // Checked before anything is written, so a failure leaves no half-filled master set, and the
    // dereferences further down rely on it.
    if (!t.KernelParams2) throw EModelError("no second kernel parameter set");
    // The form counts techniques from 1: the default of 1 becomes 0, the first technique.
    const int32_t target = c.Int("goto Ne") - 1; // 0-based technique number
    const int32_t times = c.Int("nt times");
    c.Set("protocol_number", target);
    c.Set("loop_N_times", times);
    c.Master.SetHardSettings(t.HeaderIdx, *t.Settings);
    c.Master.AdaptAndSetTimeBase(t.HeaderIdx, false);
    // The static form of Set writes into the set it is given, whereas c.Set above writes into the
    // master set.
    TConvert::Set(*t.KernelParams2, "protocol_number", target);
    TConvert::Set(*t.KernelParams2, "loop_N_times", times);
}

// The compensated resistance is the given share of Ru: 20 ohm at 85 % gives 17 ohm. Both inputs
// are rounded to single precision first and multiplied in double, which holds the product of two
// singles without further rounding.
void PCToKernelParams_MIR(TTechnique& t) {
    TConvert c(t);
    const auto resistance = static_cast<float>(c.Value("Ru (Ohm)"));
    const auto level = static_cast<float>(c.Value("Rcomp.level (%)"));
    c.Set("Rcmp_Value", static_cast<double>(resistance) * static_cast<double>(level) / 100.0);
    c.Set("Rcmp_Mode", c.Int("Rcomp.mode"));
    // No ranges or recording period are involved, so the hardware settings and the time base
    // complete the header.
    c.Master.SetHardSettings(t.HeaderIdx, *t.Settings);
    c.Master.AdaptAndSetTimeBase(t.HeaderIdx, false);
}

void AddOpenLoopRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    {
        TTechniqueRecord r;
        r.TechID = 100;
        r.Name = "OCV";
        r.ExpCode = 55;
        r.AutoIRangeAllowed = 0;
        r.FileVars = {1, 4, 6, 9};
        r.Defaults = {
            {"tR (s)", {1}}, {"tR unit", {3}}, {"dER (V)", {0.1}}, {"dtR (s)", {0.01}}, {"E Range", {0}}};
        // Test declarations are written out in full here. The entry list has four places, and
        // those a test does not need stay empty.
        r.Tests = {{&T::TestDuration, {"tR (s)", "tR unit", {}, {}}},
                   {&T::TestE, {"dER (V)", "E Range", {}, {}}},
                   {&T::Testdt, {"dtR (s)", {}, {}, {}}},
                   {&T::TestERange, {"E Range", {}, {}, {}}}};
        r.Master.Processes = {{0, 3, {159, 158, 6, 9}}};
        r.Master.Params = {{"Rest_time_T", KSingle, false},
                           {"Record_every_dE", KSingle, false},
                           {"Record_every_dT", KSingle, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = {1, 4, 5};
        r.Conversion = {"PCToKernelParams_OCV", &PCToKernelParams_OCV};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r;
        r.TechID = 150;
        r.Name = "LOOP";
        r.ExpCode = 68;
        r.AutoIRangeAllowed = 0;
        // LOOP measures nothing: its process has no variables, and the record declares neither
        // file variables nor tests.
        r.Defaults = {{"goto Ne", {1}}, {"nt times", {1}}};
        r.Master.Processes = {{0, 3, {}}};
        r.Master.Params = {{"protocol_number", KInteger, false}, {"loop_N_times", KInteger, false}};
        r.Master.HasHeader = true;
        // Asks for the second kernel set, without which PCToKernelParams_LOOP throws.
        r.Second = ESecondSet::KernelOnly;
        r.SecondSet.Processes = {{0, -1, {}}};
        // Copied from the master so that both sets know the same two names. It must follow the
        // assignment of r.Master.Params, or the copy would be empty.
        r.SecondSet.Params = r.Master.Params;
        r.Conversion = {"PCToKernelParams_LOOP", &PCToKernelParams_LOOP};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r;
        r.TechID = 140;
        r.Name = "MIR";
        r.ExpCode = 83;
        r.AutoIRangeAllowed = 0;
        // With a resistance of 0 the compensation value is 0 too, whatever the level, so the
        // defaults compensate nothing until Ru is entered.
        r.Defaults = {{"Ru (Ohm)", {0}}, {"Rcomp.level (%)", {85}}, {"Rcomp.mode", {0}}};
        r.Tests = {{&T::TestIRCompMode, {"Rcomp.mode", {}, {}, {}}}};
        r.Master.Processes = {{0, 3, {}}};
        r.Master.Params = {{"Rcmp_Value", KSingle, false}, {"Rcmp_Mode", KInteger, false}};
        r.Master.HasHeader = true;
        r.Conversion = {"PCToKernelParams_MIR", &PCToKernelParams_MIR};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
