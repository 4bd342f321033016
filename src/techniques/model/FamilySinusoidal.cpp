// The sinusoidal techniques: large-amplitude sinusoidal voltammetry (LASV), the constant-amplitude
// sinusoidal polarizations in current (CASG) and potential (CASP), and the variable-amplitude one (VASP).
// LASV, CASG and CASP send the two extremes of the sinusoid, its frequency and period count step by step;
// VASP sends single values and records impedance-type data in a second process.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/FamilyStepSweep.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

// What the three step forms share: the step count, the frequency step by step, the period count and
// recording period of every step, the cycles, the last step's index and the header's "Bandwidth".
void ConvertSinusSteps(TConvert& c) {
    // The count goes to the master set before any value is written by step index.
    const int32_t n = c.Steps();
    c.Master.SetStepsNumber(n);
    // Each step has its own unit as well as its own value, so the factor is looked up per step and
    // the column cannot be copied whole as the period counts are below.
    for (int32_t k = 0; k < n; ++k)
        c.Set("Fs", c.Value("fs", k) * c.Factor(kUnitFrequency, "unit fs", k), k);
    c.SetValues("Period_number", c.Values("np periods"));
    c.SetValues("Record_every_dT", c.Values("dt (s)"));
    c.Set("N_Cycles", c.Int("nc cycles"));
    // An index, not a count: three steps give 2, a single step gives 0.
    c.Set("Step_number", n - 1);
    c.SetBandwidth();
}

// Current threshold of each step, scaled by that step's unit. LASV and CASP use it; CASG controls
// the current and records on a potential change instead.
void ConvertCurrentRecording(TConvert& c) {
    for (int32_t k = 0; k < c.Steps(); ++k)
        c.Set("Record_every_dI", c.Value("dI", k) * c.Factor(kUnitCurrent, "unit dI", k), k);
}

} // namespace

// The extremes are entered directly in volts, so whole columns are copied without scaling. Unlike
// CASG and CASP, nothing is computed from a base value, and Ei is sent as entered.
void PCToKernelParams_LASV(TTechnique& t) {
    TConvert c(t);
    ConvertSinusSteps(c);
    ConvertCurrentRecording(c);
    // E1 and E2 each have their own reference column here, so the two extremes of one step may
    // refer to different potentials.
    c.SetValues("E1", c.Values("E1 (V)"));
    c.SetValues("E1_vs_initial", c.Values("E1 vs. init."));
    c.SetValues("E2", c.Values("E2 (V)"));
    c.SetValues("E2_vs_initial", c.Values("E2 vs. init."));
    c.Set("Ei", c.Value("Ei (V)"));
    c.Set("Ei_vs_initial", c.Int("Ei vs. init."));
    CloseHold(c);
}

// The two extreme currents around the base current, taken in single precision as the kernel holds it.
void PCToKernelParams_CASG(TTechnique& t) {
    // The shared step part runs first and sets the step count; the loop below then writes the
    // extremes under the same step indices.
    TConvert c(t);
    ConvertSinusSteps(c);
    // The rounding to float happens before the sums, so I1 and I2 are centred on exactly the value
    // later stored in Ii. An entry of 0.1, for example, becomes about 0.1000000015.
    const double ii = static_cast<float>(c.Value("i") * c.Factor(kUnitCurrent, "unit Ii"));
    for (int32_t k = 0; k < c.Steps(); ++k) {
        // The amplitude has its own unit per step, which may differ from the base current's, so
        // both are brought to the same unit before they are added.
        const double ia = c.Value("Ia", k) * c.Factor(kUnitCurrent, "unit Ia", k);
        // With a base of 0 and an amplitude of 0.5, I1 is +0.5 and I2 is -0.5 times the unit
        // factor. A negative amplitude would swap the two.
        c.Set("I1", ii + ia, k);
        c.Set("I2", ii - ia, k);
        // Millivolts to volts: the default of 100 becomes 0.1.
        c.Set("Record_every_dE", 0.001 * c.Value("dE (mV)", k), k);
    }
    // One reference column serves both extremes, so they cannot refer to different currents. The
    // base current keeps its own reference, read from "Ii vs. init." below.
    c.SetValues("I1_vs_initial", c.Values("Ia vs. init."));
    c.SetValues("I2_vs_initial", c.Values("Ia vs. init."));
    // The rounded value is stored, not the entry read again, so base and extremes agree.
    c.Set("Ii", ii);
    c.Set("Ii_vs_initial", c.Int("Ii vs. init."));
    CloseHold(c);
}

// The two extreme potentials around the base potential; both refer to what the base refers to.
void PCToKernelParams_CASP(TTechnique& t) {
    // Follows the pattern of CASG, but in potential and with no unit factor, since potentials are
    // entered in volts.
    TConvert c(t);
    ConvertSinusSteps(c);
    ConvertCurrentRecording(c);
    // Rounded to single precision before the sums, as the base current is in CASG.
    const double ei = static_cast<float>(c.Value("Ei (V)"));
    // A single value, read once and repeated for each step below, because the entries of this
    // technique hold no reference column for the amplitude.
    const int32_t reference = c.Int("Ei vs. init.");
    for (int32_t k = 0; k < c.Steps(); ++k) {
        // The entry name is a lookup key and must match, letter for letter, the one in the
        // defaults and tests of the CASP record.
        const double amplitude = c.Value("Ampitude (V)", k);
        // With Ei at 0 and an amplitude of 1.0, the step gets E1 = 1.0 and E2 = -1.0, the same
        // extremes as the LASV defaults.
        c.Set("E1", ei + amplitude, k);
        c.Set("E1_vs_initial", reference, k);
        c.Set("E2", ei - amplitude, k);
        c.Set("E2_vs_initial", reference, k);
    }
    c.Set("Ei", ei);
    c.Set("Ei_vs_initial", reference);
    CloseHold(c);
}

// One potential held for one duration, amplitudes swept at one frequency; no potential range.
void PCToKernelParams_VASP(TTechnique& t) {
    // Does not use ConvertSinusSteps: there are no steps to index, so each parameter is set once,
    // and the sweep is over amplitude instead of potential.
    TConvert c(t);
    // Used for both the initial and the final potential, which is what keeps the potential
    // constant.
    const double e = c.Value("Ewe (V)");
    // Converted once and sent as both initial and final frequency, to go with a Frequency_number
    // of 1.
    const double f = c.Value("fi") * c.Factor(kUnitFrequency, "unit fi");
    c.Set("Initial_Voltage_step", e);
    c.Set("vs_initial", c.Int("vs. init."));
    c.Set("Duration_step", c.Value("ts") * c.Factor(kUnitTime, "ts unit"));
    c.Set("Record_every_dT", c.Value("dt (s)"));
    c.Set("sweep", true);
    // The amplitudes are entered in mV and sent in volts: the defaults 100 and 500 become 0.1 and
    // 0.5, with N giving the number of amplitudes.
    c.Set("Amplitude_Min", 0.001 * c.Value("Va min(mV)"));
    c.Set("Amplitude_Max", 0.001 * c.Value("Va max(mV)"));
    c.Set("Amplitude_number", c.Int("N"));
    c.Set("Wait_for_steady", c.Value("pw"));
    c.Set("Frequency_number", 1);
    c.Set("Average_N_times", c.Int("Na"));
    // The entry is numeric but the parameter is boolean: 0 gives false and any other value true.
    c.Set("Correction", c.Value("Corr") != 0);
    // The same entry as vs_initial, reduced to a boolean because vs_final is declared KBoolean
    // while vs_initial is KInteger.
    c.Set("vs_final", c.Int("vs. init.") != 0);
    c.Set("Final_Voltage_step", e);
    c.Set("Step_number", 1);
    c.Set("Record_every_dI", c.Value("dI") * c.Factor(kUnitCurrent, "unit dI"));
    c.Set("Initial_frequency", f);
    c.Set("Final_frequency", f);
    c.SetBandwidth();
    // The second false goes with the missing "E Range" entry; the stack sweeps, which have none
    // either, make the same call.
    c.CloseRanges(false, false);
    // Works on Record_every_dT in the master set, so it has to come after that parameter has been
    // set above.
    c.Master.AdjustRecordPeriod(t.HeaderIdx, c.K("Record_every_dT"));
}

// Adds four records in the order LASV, CASG, CASP, VASP. The lambdas hold what the records share,
// and each block then fills in its entries, tests, parameters and routine.
void AddSinusoidalRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    // The flag at the end tells a value per step (true) from a single value (false), and has to
    // agree with whether the conversion writes it with a step index.
    const std::vector<TKernelParamDecl> stepTail = {
        {"Period_number", KInteger, true}, {"Record_every_dT", KSingle, true}, {"N_Cycles", KInteger, false}};
    // Fills the fields common to the family. The state is 1 for CASG, which controls the current,
    // and 2 for the three techniques that control the potential. VASP later replaces the file
    // variables, processes and header bits set here.
    auto make = [](int32_t techID, const char* name, uint8_t expCode, int state) {
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        r.AutoIRangeAllowed = 1;
        r.FileVars = {1, 4, 6, 8, 24};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, state, {159, 158, 6, 8, 24}}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = {1, 2, 3, 5};
        return r;
    };
    // Joins the lists in a fixed order: the technique's own parameters, the shared tail, the
    // recording threshold and lastly Step_number. The head is taken by value because it is
    // extended and returned.
    auto params = [&](std::vector<TKernelParamDecl> head, std::vector<TKernelParamDecl> tail) {
        head.insert(head.end(), stepTail.begin(), stepTail.end());
        head.insert(head.end(), tail.begin(), tail.end());
        head.push_back({"Step_number", KInteger, false});
        return head;
    };
    // LASV and CASP send the same potentials, frequencies and current recording.
    const std::vector<TKernelParamDecl> potentialExtremes = params({{"Ei", KSingle, false},
                                                                    {"Ei_vs_initial", KInteger, false},
                                                                    {"Fs", KSingle, true},
                                                                    {"E1", KSingle, true},
                                                                    {"E1_vs_initial", KInteger, true},
                                                                    {"E2", KSingle, true},
                                                                    {"E2_vs_initial", KInteger, true}},
                                                                   {{"Record_every_dI", KSingle, true}});
    {
        TTechniqueRecord r = make(159, "LASV", 106, 2);
        // Entries marked true hold one value per step and are read with a step index or as a whole
        // column in the conversion; the unmarked ones are read once.
        r.Defaults = {{"Ei (V)", {0.0}},        {"Ei vs. init.", {0}},       {"fs", {1.0}, true},
                      {"unit fs", {2}, true},   {"E1 (V)", {1.0}, true},     {"E1 vs. init.", {0}, true},
                      {"E2 (V)", {-1.0}, true}, {"E2 vs. init.", {0}, true}, {"np periods", {3}, true},
                      {"dI", {0.1}, true},      {"unit dI", {0}, true},      {"dt (s)", {0.01}, true},
                      {"nc cycles", {0}},       {"I Range", {12}},           {"E Range", {0}},
                      {"Bandwidth", {5}}};
        // The dI test also takes "I Range", since the recording threshold is judged together with
        // the selected range.
        r.Tests = {Test(&T::TestE, "Ei (V)", "E Range"), Test(&T::TestFrequency, "fs", "unit fs"),
                   Test(&T::TestE, "E1 (V)", "E Range"), Test(&T::TestE, "E2 (V)", "E Range"),
                   Test(&T::Testdt, "dt (s)"),           Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::TestIRange, "I Range"),      Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        r.Master.Params = potentialExtremes;
        r.Conversion = {"PCToKernelParams_LASV", &PCToKernelParams_LASV};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(169, "CASG", 125, 1);
        // The base current is entry "i" with unit "unit Ii", while the amplitude is "Ia" with
        // "unit Ia"; the conversion reads them under exactly these names.
        r.Defaults = {{"i", {0}},
                      {"unit Ii", {0}},
                      {"Ii vs. init.", {0}},
                      {"fs", {1.0}, true},
                      {"unit fs", {2}, true},
                      {"Ia", {0.5}, true},
                      {"unit Ia", {1}, true},
                      {"Ia vs. init.", {0}, true},
                      {"np periods", {3}, true},
                      {"dE (mV)", {100}, true},
                      {"dt (s)", {0.01}, true},
                      {"nc cycles", {0}},
                      {"I Range", {12}},
                      {"E Range", {0}},
                      {"Bandwidth", {5}}};
        // No dI test here, because CASG has no such entry and records on dE instead.
        r.Tests = {Test(&T::TestI, "i", "unit Ii"),     Test(&T::TestFrequency, "fs", "unit fs"),
                   Test(&T::TestI, "Ia", "unit Ia"),    Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestIRange, "I Range"),     Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        // Mirrors the potential list with currents in place of potentials, and ends with
        // Record_every_dE instead of Record_every_dI.
        r.Master.Params = params({{"Ii", KSingle, false},
                                  {"Ii_vs_initial", KInteger, false},
                                  {"Fs", KSingle, true},
                                  {"I1", KSingle, true},
                                  {"I1_vs_initial", KInteger, true},
                                  {"I2", KSingle, true},
                                  {"I2_vs_initial", KInteger, true}},
                                 {{"Record_every_dE", KSingle, true}});
        r.Conversion = {"PCToKernelParams_CASG", &PCToKernelParams_CASG};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(170, "CASP", 126, 2);
        // One amplitude per step takes the place of LASV's two potentials, and a single "Ei vs.
        // init." replaces the reference columns of the extremes.
        r.Defaults = {{"Ei (V)", {0}},
                      {"Ei vs. init.", {0}},
                      {"fs", {1.0}, true},
                      {"unit fs", {2}, true},
                      {"Ampitude (V)", {1.0}, true},
                      {"np periods", {3}, true},
                      {"dI", {0.1}, true},
                      {"unit dI", {0}, true},
                      {"dt (s)", {0.01}, true},
                      {"nc cycles", {0}},
                      {"I Range", {12}},
                      {"E Range", {0}},
                      {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestE, "Ei (V)", "E Range"),
                   Test(&T::TestFrequency, "fs", "unit fs"),
                   Test(&T::TestE, "Ampitude (V)", "E Range"),
                   Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        // The kernel sees the same parameters as for LASV, because the conversion has already
        // turned base and amplitude into E1 and E2.
        r.Master.Params = potentialExtremes;
        r.Conversion = {"PCToKernelParams_CASP", &PCToKernelParams_CASP};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(171, "VASP", 128, 2);
        r.FileVars = {1, 4, 32, 37, 38, 36, 35, 33, 34, 100, 101, 99, 98, 96, 97, 6, 436, 8, 39};
        // No entry is marked per step, in line with a conversion that reads each one without an
        // index.
        r.Defaults = {{"Ewe (V)", {0}},  {"vs. init.", {0}},    {"ts", {1.0}},         {"ts unit", {3}},
                      {"dI", {1.0}},     {"unit dI", {1}},      {"dt (s)", {0.1}},     {"fi", {10}},
                      {"unit fi", {2}},  {"Va min(mV)", {100}}, {"Va max(mV)", {500}}, {"N", {10}},
                      {"pw", {0.1}},     {"Na", {1}},           {"Corr", {0}},         {"I Range", {12}},
                      {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestE, "Ewe (V)"),
                   Test(&T::TestDuration, "ts", "ts unit"),
                   Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::TestFrequency, "fi", "unit fi"),
                   Test(&T::TestE, "Va min(mV)"),
                   Test(&T::TestE, "Va max(mV)"),
                   Test(&T::TestNt, "N"),
                   Test(&T::TestNa, "Na"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        // Replaces the single process from make: the first records in time, the second the data of
        // the amplitude sweep.
        r.Master.Processes = {{0, 2, {159, 158, 6, 8}},
                              {1, -1, {32, 33, 34, 35, 6, 8, 0, 96, 97, 98, 436, 0, 0, 4, 39}}};
        // Listed in the order in which the conversion sets them. Each is a single value, so none
        // carries the per-step flag.
        r.Master.Params = {{"Initial_Voltage_step", KSingle, false},
                           {"vs_initial", KInteger, false},
                           {"Duration_step", KSingle, false},
                           {"Record_every_dT", KSingle, false},
                           {"sweep", KBoolean, false},
                           {"Amplitude_Min", KSingle, false},
                           {"Amplitude_Max", KSingle, false},
                           {"Amplitude_number", KInteger, false},
                           {"Wait_for_steady", KSingle, false},
                           {"Frequency_number", KInteger, false},
                           {"Average_N_times", KInteger, false},
                           {"Correction", KBoolean, false},
                           {"vs_final", KBoolean, false},
                           {"Final_Voltage_step", KSingle, false},
                           {"Step_number", KInteger, false},
                           {"Record_every_dI", KSingle, false},
                           {"Initial_frequency", KSingle, false},
                           {"Final_frequency", KSingle, false}};
        // Replaces the set from make and leaves out bit 1.
        r.Master.HeaderBits = {2, 3, 5};
        r.Conversion = {"PCToKernelParams_VASP", &PCToKernelParams_VASP};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
