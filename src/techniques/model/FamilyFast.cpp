// The fast forms of OCV, CA and CP (OCVR, CAR, CPR): their base technique under another technique id
// and exp code, so another kernel parameter file; everything else is the base's. And the special
// chrono-coulometry (SCC): a potential step then a step at zero current, in the modes of the modular
// pulse (0 potential, 1 current), with a charge test and two coefficients the instrument uses as they are.
#include <algorithm>

#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

inline constexpr uint8_t kUnitCharge = 4;

// The two steps' entries (the catalogue names the second step's by the labels around them).
struct TSccStep {
    const char* Time;
    const char* TimeUnit;
    const char* Period;
};
const TSccStep kSccSteps[2] = {{"B / t", "t / unit t", "unit t / dt (s)"},
                               {"dt (s) / t", "t / unit t #2", "unit t / dt (s) #2"}};

} // namespace

// Two kernel steps whatever the PC list holds; no time base ("tb" keeps the file's value).
void PCToKernelParams_SCC(TTechnique& t) {
    TConvert c(t);
    c.Master.SetStepsNumber(2);
    for (int32_t k = 0; k < 2; ++k) {
        const TSccStep& s = kSccSteps[k];
        c.Set("Mode_step", k, k);
        c.Set("vs_initial", 0, k);
        c.Set("Value_step", k == 0 ? c.Value("E1 (V)") : 0.0, k);
        c.Set("Duration_step", c.Value(s.Time) * c.Factor(kUnitTime, s.TimeUnit), k);
        c.Set("Record_every_dT", c.Value(s.Period), k);
        c.Set("Record_every_dM", 10000.0, k);
    }
    c.Set("A", c.Value("A (V)"));
    c.Set("B", c.Value("B"));
    c.Set("Test_Config", c.Int("Test_Config"));
    c.Set("Test_Value", c.Value("Test_Value") * c.Factor(kUnitCharge, "Q unit"));
    c.Set("N_Cycles", c.Int("nc cycles"));
    c.Set("Record_every_rc", c.Int("rc cycles"));
    c.Set("Step_number", 1);
    c.SetBandwidth();
    c.Master.SetIRange(t.HeaderIdx, c.Int("I Range"));
    c.Master.SetERange(t.HeaderIdx, c.Int("E Range"), *t.Settings);
    c.Master.SetHardSettings(t.HeaderIdx, *t.Settings);
}

// Needs the records of OCV, CA and CP.
void AddFastRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    struct TFast {
        int32_t TechID, BaseID;
        const char* Name;
        uint8_t ExpCode;
        const char* Routine;
    };
    for (const TFast& f : {TFast{500, 100, "OCVR", 129, "PCToKernelParams_OCVR"},
                           TFast{501, 101, "CAR", 130, "PCToKernelParams_CAR"},
                           TFast{502, 102, "CPR", 131, "PCToKernelParams_CR"}}) {
        const auto base = std::find_if(records.begin(), records.end(),
                                       [&](const TTechniqueRecord& r) { return r.TechID == f.BaseID; });
        if (base == records.end()) throw EModelError("no technique " + std::to_string(f.BaseID));
        TTechniqueRecord r = *base;
        r.TechID = f.TechID;
        r.Name = f.Name;
        r.ExpCode = f.ExpCode;
        r.Conversion.Name = f.Routine;
        records.push_back(std::move(r));
    }
    TTechniqueRecord r;
    r.TechID = 173;
    r.Name = "SCC";
    r.ExpCode = 134;
    r.AutoIRangeAllowed = 1;
    r.FileVars = {1, 4, 6, 8, 24, 131, 13};
    r.Defaults = {{"E1 (V)", {1.0}},
                  {"A (V)", {1.0}},
                  {"B", {1.0}},
                  {kSccSteps[0].Time, {1.0}},
                  {kSccSteps[0].TimeUnit, {3}},
                  {kSccSteps[0].Period, {0.01}},
                  {kSccSteps[1].Time, {1.0}},
                  {kSccSteps[1].TimeUnit, {3}},
                  {kSccSteps[1].Period, {0.01}},
                  {"Test_Config", {0}},
                  {"Test_Value", {0}},
                  {"Q unit", {7}},
                  {"rc cycles", {1}},
                  {"nc cycles", {10}},
                  {"I Range", {8}},
                  {"E Range", {1}},
                  {"Bandwidth", {5}}};
    r.Tests = {Test(&T::TestE, "E1 (V)", "E Range"),
               Test(&T::TestDuration, kSccSteps[0].Time, kSccSteps[0].TimeUnit),
               Test(&T::TestDuration, kSccSteps[1].Time, kSccSteps[1].TimeUnit),
               Test(&T::Testdt, kSccSteps[0].Period),
               Test(&T::Testdt, kSccSteps[1].Period),
               Test(&T::TestIRange, "I Range"),
               Test(&T::TestERange, "E Range"),
               Test(&T::TestBandwidth, "Bandwidth")};
    r.FitRangeAndBandwidth = true;
    r.Master.Processes = {{0, 2, {159, 158, 6, 8, 24, 1, 131, 13}}};
    r.Master.Params = {{"Value_step", KSingle, true},
                       {"vs_initial", KInteger, true},
                       {"Duration_step", KSingle, true},
                       {"Record_every_dM", KSingle, true},
                       {"Record_every_dT", KSingle, true},
                       {"Mode_step", KInteger, true},
                       {"N_Cycles", KInteger, false},
                       {"Record_every_rc", KInteger, false},
                       {"Step_number", KInteger, false},
                       {"A", KSingle, false},
                       {"B", KSingle, false},
                       {"Test_Config", KInteger, false},
                       {"Test_Value", KSingle, false}};
    r.Master.HasHeader = true;
    r.Master.HeaderBits = kFullHeader;
    r.Conversion = {"PCToKernelParams_SCC", &PCToKernelParams_SCC};
    records.push_back(std::move(r));
}

} // namespace lu::techniques
