// The optical techniques: absorbance (ABS), fluorescence (FLUO), dual absorbance (DABS) and absorbance
// with fluorescence (ABS F). One kernel set without a header, no range, hardware or time-base rule; the
// reference values, "Hv Mode" and "Hv0" are the forms' and are not sent. Only the optical reference
// measurement sends these techniques to a channel (they have no technique-id row).
#include <cmath>

#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

// A pulse width in microseconds, in seconds.
constexpr double kMicro = 0.000001;
// FLUO's shortest pulse, in microseconds; the threshold DABS and ABS F send when dAU is off.
constexpr double kShortestFluoPulse_us = 40, kNoThreshold = 10000;

// Multiplies an entry by the factor of its unit entry. The two names are passed separately because
// they follow no common pattern, as in "Record Period" with "Unit Record".
double Seconds(TConvert& c, const char* value, const char* unit) {
    return c.Value(value) * c.Factor(kUnitTime, unit);
}

// Shared by DABS and ABS F, which use the same entries except for the name of the dAU switch. That
// name is a parameter because ABS F spells it with a trailing space.
void ConvertDualAbsorbance(TTechnique& t, const char* enableEntry) {
    TConvert c(t);
    c.Set("Hv", c.Value("Hv (V)"));
    // Pulse widths are entered in microseconds and sent in seconds: 40 becomes 0.00004. Unlike
    // FLUO, no lower limit is applied here.
    c.Set("PPW", kMicro * c.Value("PPW (us)"));
    c.Set("PW", kMicro * c.Value("PW (us)"));
    c.Set("Rest_time_T", Seconds(c, "Duration", "Unit Duration"));
    // No enable flag is sent by these two techniques, so the switch acts through the threshold
    // itself: on sends dAU as entered, off replaces it with 10000. ABS instead sends a flag and a
    // converted threshold.
    if (c.Value(enableEntry) != 0)
        c.Set("Record_every_dE", c.Value("dAU (AU)"));
    else
        c.Set("Record_every_dE", kNoThreshold);
    c.Set("Record_every_dT", Seconds(c, "Record Period", "Unit Record"));
    // The form holds the switch as a number, and any value other than zero counts as on.
    c.Set("Trig_enable", c.Value("Trigger") != 0);
    c.Set("N_Cycles", c.Int("Shots Nb"));
    c.Set("Ph_Filter", c.Int("PhD Filter"));
    c.Set("Ph_Gain", c.Int("PhD Gain"));
    c.Set("Pm_Filter", c.Int("PM Filter"));
    c.Set("Pm_Gain", c.Int("PM Gain"));
}

} // namespace

// The dAU threshold goes as a ratio, 10 to the power dAU, computed in single precision.
void PCToKernelParams_ABS(TTechnique& t) {
    // ABS fills its set directly and does not share the dual routine: it sends an intensity, has
    // no pulse widths or PM settings, and treats dAU differently.
    TConvert c(t);
    c.Set("Hv", c.Value("Hv (V)"));
    c.Set("Ints", c.Value("Intensity (mA)"));
    c.Set("Rest_time_T", Seconds(c, "Duration", "Unit Duration"));
    // The switch goes out as a flag of its own, so the threshold below is sent whether it is on or
    // off.
    c.Set("dE_enable", c.Value("Enable dAU") != 0);
    // A dAU of 0 gives a ratio of 1, 0.1 gives about 1.26 and 1 gives 10. The float arguments
    // select the single-precision pow, and widening comes after the rounding, so a calculation in
    // double could differ in the last digits.
    c.Set("Record_every_dE", static_cast<double>(std::pow(10.0f, static_cast<float>(c.Value("dAU (AU)")))));
    c.Set("Record_every_dT", Seconds(c, "Record Period", "Unit Record"));
    c.Set("Trig_enable", c.Value("Trigger") != 0);
    c.Set("N_Cycles", c.Int("Shots Nb"));
    c.Set("Ph_Filter", c.Int("PhD Filter"));
    c.Set("Ph_Gain", c.Int("PhD Gain"));
}

// Fluorescence has no recording by change, so no threshold or enable flag is set. The intensity
// goes to PH, the record period to P and the duration to Tp.
void PCToKernelParams_FLUO(TTechnique& t) {
    TConvert c(t);
    c.Set("Hv", c.Value("Hv (V)"));
    c.Set("PH", c.Value("Intensity (mA)"));
    const double width = c.Value("PW (us)");
    // A width under the minimum is raised to it: 25 us is sent as 0.00004 s, while 100 us is sent
    // as 0.0001 s. The entry itself is not rewritten, so the PC set still shows what was typed.
    c.Set("PW", kMicro * (width < kShortestFluoPulse_us ? kShortestFluoPulse_us : width));
    c.Set("P", Seconds(c, "Record Period", "Unit Record"));
    c.Set("Tp", Seconds(c, "Duration", "Unit Duration"));
    c.Set("Trig_enable", c.Value("Trigger") != 0);
    c.Set("N_Cycles", c.Int("Shots Nb"));
    c.Set("Pm_Filter", c.Int("PM Filter"));
    c.Set("Pm_Gain", c.Int("PM Gain"));
}

// The entry name ends without a space here, as in the shared default list.
void PCToKernelParams_DABS(TTechnique& t) {
    ConvertDualAbsorbance(t, "Enable dAU");
}

// The trailing space is part of the entry name and matches the rename in AddOpticalRecords.
// Trimming it in one place would break the lookup.
void PCToKernelParams_ABSFLUO(TTechnique& t) {
    ConvertDualAbsorbance(t, "Enable dAU ");
}

void AddOpticalRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    using S = TTechniqueSv;
    // Sets what the four optical records have in common and leaves defaults, tests, parameters and
    // conversion to the caller. The header flag is not touched, since these sets have none.
    auto make = [](int32_t techID, const char* name, uint8_t expCode, int state, std::vector<int32_t> vars) {
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        r.AutoIRangeAllowed = 0;
        r.Optical = true;
        r.FileVars = {4};
        r.Master.Processes = {{0, state, {159, 158}}};
        // The technique's variables go into the file list and the process list alike, behind
        // different leading ones. For ABS this gives {4, 192, 8, 208} in the file and {159, 158,
        // 192, 8, 208} in the process.
        for (int32_t v : vars) {
            r.FileVars.push_back(v);
            r.Master.Processes[0].BufVars.push_back(v);
        }
        return r;
    };
    // These three declarations are copied into the records below. SvTest adapts tests that belong
    // to TTechniqueSv, while tests of TTechnique are passed to Test directly.
    const TTestDecl duration = Test(SvTest(&S::TestBKDuration), "Duration", "Unit Duration");
    // Same test as for the duration, applied to the record period and its unit.
    const TTestDecl period = Test(SvTest(&S::TestBKDuration), "Record Period", "Unit Record");
    const TTestDecl blank = Test(SvTest(&S::TestBlnkTimeTech), "Duration", "Unit Duration");
    // The order matters: the switch "Enable dAU" is at index 7, and the loop at the end renames it
    // by that index. Inserting an entry before it means changing the index too.
    const std::vector<TPCDefault> dualDefaults = {{"Hv (V)", {0.0}},
                                                  {"PPW (us)", {40.0}},
                                                  {"PW (us)", {40.0}},
                                                  {"Duration", {1.0}},
                                                  {"Unit Duration", {3}},
                                                  {"Record Period", {1.0}},
                                                  {"Unit Record", {4}},
                                                  {"Enable dAU", {0}},
                                                  {"dAU (AU)", {0.1}},
                                                  {"Trigger", {0}},
                                                  {"Shots Nb", {1}},
                                                  {"PhD Filter", {1}},
                                                  {"PhD Gain", {0}},
                                                  {"PM Filter", {1}},
                                                  {"PM Gain", {0}},
                                                  {"PhD Reference (V)", {0.0}},
                                                  {"Hv Mode", {0}},
                                                  {"PM Reference (V)", {0.0}},
                                                  {"Hv0", {0}}};
    // Parameters that DABS and ABS F have in common, placed after those that differ. The names are
    // the ones ConvertDualAbsorbance writes.
    const std::vector<TKernelParamDecl> dualTail = {{"PPW", KSingle, false},
                                                    {"PW", KSingle, false},
                                                    {"Rest_time_T", KSingle, false},
                                                    {"Record_every_dE", KSingle, false},
                                                    {"Record_every_dT", KSingle, false},
                                                    {"Trig_enable", KBoolean, false},
                                                    {"N_Cycles", KInteger, false},
                                                    {"Ph_Filter", KInteger, false},
                                                    {"Ph_Gain", KInteger, false},
                                                    {"Pm_Filter", KInteger, false},
                                                    {"Pm_Gain", KInteger, false}};
    {
        // Unlike the dual techniques, ABS has a single reference and no PM entries, so it lists
        // its own defaults.
        TTechniqueRecord r = make(1000, "ABS", 100, 3, {192, 8, 208});
        r.Defaults = {{"Intensity (mA)", {10.0}}, {"Duration", {1.0}},  {"Unit Duration", {3}},
                      {"Record Period", {1.0}},   {"Unit Record", {4}}, {"Enable dAU", {0}},
                      {"dAU (AU)", {0.1}},        {"Trigger", {0}},     {"Shots Nb", {1}},
                      {"PhD Filter", {1}},        {"PhD Gain", {0}},    {"Reference (V)", {0.0}},
                      {"Hv (V)", {0.0}}};
        // The record period is tested twice: as a duration in itself and by TestTPulse together
        // with its unit. The tests stand in the order duration, threshold, period, then the blank
        // time.
        r.Tests = {duration, Test(&T::TestE, "dAU (AU)"), period,
                   Test(&T::TestTPulse, "Record Period", "Unit Record"), blank};
        // The threshold is a single that carries the converted ratio, and dE_enable is a separate
        // Boolean that says whether it applies.
        r.Master.Params = {{"Hv", KSingle, false},
                           {"Ints", KSingle, false},
                           {"Rest_time_T", KSingle, false},
                           {"dE_enable", KBoolean, false},
                           {"Record_every_dE", KSingle, false},
                           {"Record_every_dT", KSingle, false},
                           {"Trig_enable", KBoolean, false},
                           {"Shutter_enable", KBoolean, false},
                           {"N_Cycles", KInteger, false},
                           {"Ph_Filter", KInteger, false},
                           {"Ph_Gain", KInteger, false}};
        r.Conversion = {"PCToKernelParams_ABS", &PCToKernelParams_ABS};
        records.push_back(std::move(r));
    }
    {
        // The variable list has 180 and 193 where ABS has 192 and 8; 208 is in all four optical
        // records.
        TTechniqueRecord r = make(1001, "FLUO", 101, 2, {180, 193, 208});
        r.Defaults = {{"Hv (V)", {0.0}},      {"Intensity (mA)", {10.0}},
                      {"PW (us)", {40.0}},    {"Duration", {1.0}},
                      {"Unit Duration", {3}}, {"Record Period", {1.0}},
                      {"Unit Record", {4}},   {"Trigger", {0}},
                      {"Shots Nb", {1}},      {"PM Filter", {1}},
                      {"PM Gain", {0}},       {"Reference (V)", {0.0}},
                      {"Hv Mode", {0}},       {"Hv0", {0}}};
        // TestTPulse takes the pulse width as its second entry here and the unit as its third. In
        // ABS, which has no pulse width, the unit is second.
        r.Tests = {duration, Test(&T::TestTPulse, "Record Period", "PW (us)", "Unit Record"),
                   period,   Test(&T::TestEPulse, "Intensity (mA)"),
                   blank,    Test(SvTest(&S::TestRef), "Reference (V)")};
        r.Master.Params = {
            {"Hv", KSingle, false},        {"PH", KSingle, false},         {"PW", KSingle, false},
            {"P", KSingle, false},         {"Tp", KSingle, false},         {"Trig_enable", KBoolean, false},
            {"N_Cycles", KInteger, false}, {"Pm_Filter", KInteger, false}, {"Pm_Gain", KInteger, false}};
        r.Conversion = {"PCToKernelParams_FLUO", &PCToKernelParams_FLUO};
        records.push_back(std::move(r));
    }
    // The false pass builds DABS and the true pass ABSFLUO, so 1005 is added before 1006.
    for (const bool fluo : {false, true}) {
        TTechniqueRecord r = fluo ? make(1006, "ABSFLUO", 114, 3, {192, 180, 208})
                                  : make(1005, "DABS", 113, 3, {192, 194, 208});
        r.Defaults = dualDefaults;
        // Works on the record's own copy of the defaults, so DABS keeps the name without the
        // space. The new name must equal the one PCToKernelParams_ABSFLUO passes on.
        if (fluo) r.Defaults[7].Entry = "Enable dAU ";
        // The period is tested against the pulse width for ABSFLUO, as in FLUO, and without it for
        // DABS, as in ABS. The last test covers both references, PhD and PM.
        r.Tests = {duration,
                   fluo ? Test(&T::TestTPulse, "Record Period", "PW (us)", "Unit Record")
                        : Test(&T::TestTPulse, "Record Period", "Unit Record"),
                   period, blank, Test(SvTest(&S::TestRef), "PhD Reference (V)", "PM Reference (V)")};
        r.Master.Params = {{"Hv", KSingle, false}};
        // Goes in before the common tail, which makes the order Hv, Ints, PPW and so on for DABS,
        // and Hv, PPW and so on for ABSFLUO.
        if (!fluo) r.Master.Params.push_back({"Ints", KSingle, false});
        r.Master.Params.insert(r.Master.Params.end(), dualTail.begin(), dualTail.end());
        // The type is spelled out on both sides because a conditional expression cannot choose
        // between two bare braced lists.
        r.Conversion = fluo ? TConversionRoutine{"PCToKernelParams_ABSFLUO", &PCToKernelParams_ABSFLUO}
                            : TConversionRoutine{"PCToKernelParams_DABS", &PCToKernelParams_DABS};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
