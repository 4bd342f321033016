// Cyclic voltammetry advanced (CV ADV): a five-point scan (Ei, E1, E2, Ei, Ef) at one scan rate between
// two potential holds (Ei for "ti (s)", Ef for "tf (s)"). No row of the technique-id table leads to it,
// so it has no kernel parameter file; it is made only by its technique id, for its form.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/FamilyStepSweep.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

// The entries are first written to the master, and the ranges are closed only then, because
// CloseRanges is given the averaging flag that the master holds by that time. The adjustment of
// the record period comes last.
void PCToKernelParams_CVA(TTechnique& t) {
    TConvert c(t);
    ConvertFivePointScan(c, "Voltage_scan", "vs_initial_scan");
    c.Set("Record_every_dE", c.Value("dE (V)"));
    c.Set("Average_over_dE", c.Value("Average") != 0);
    // The form holds percentages and the kernel takes fractions: the defaults 50 and 100 become
    // 0.5 and 1.0.
    c.Set("Begin_measuring_I", 0.01 * c.Value("Meas I from (%)"));
    c.Set("End_measuring_I", 0.01 * c.Value("to (%)"));
    c.Set("N_Cycles", c.Int("nc cycles"));
    c.Set("Scan_number", 2);
    // The current threshold depends on two entries, so changing "unit dI" alone changes what the
    // kernel receives.
    c.Set("Record_every_dI", c.Value("dI") * c.Factor(kUnitCurrent, "unit dI"));
    c.Set("Record_every_dT", c.Value("dt (s)"));
    c.Set("Step_number", 1);
    // Index 0 is the hold before the scan and index 1 the hold after it. With the defaults this
    // gives 0 V for 0.5 s, then 0.5 V for 0.4 s. Potential, reference flag and duration must keep
    // the same index.
    c.Set("Voltage_step", c.Value("Ei (V)"), 0);
    c.Set("Voltage_step", c.Value("Ef (V)"), 1);
    // This parameter is declared as a boolean, so a nonzero reference choice of whatever value
    // becomes true.
    c.Set("vs_initial_step", c.Int("Ei (V) / vs. init.") != 0, 0);
    c.Set("vs_initial_step", c.Int("Ef (V) / vs. init.") != 0, 1);
    c.Set("Duration_step", c.Value("ti (s)"), 0);
    c.Set("Duration_step", c.Value("tf (s)"), 1);
    c.SetBandwidth();
    // K gives the parameter's index in the master, and the flag is read back from there instead of
    // from the form.
    const int32_t averaging = c.K("Average_over_dE");
    c.CloseRanges(catalogue::VarToDouble(c.Master.GetValue(averaging)) != 0);
    c.Master.AdjustRecordPeriod(t.HeaderIdx, c.K("Record_every_dT"));
}

void AddCvAdvancedRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    TTechniqueRecord r;
    r.TechID = 126;
    r.Name = "CVA";
    r.ExpCode = 69;
    r.AutoIRangeAllowed = 1;
    r.Steps = 5;
    r.FileVars = {1, 4, 19, 6, 11, 24};
    // The default scan runs 0, 1, -1, 0, 0.5 V, a path of 4.5 V, which takes 45 s at 100 mV/s. One
    // dE of 0.01 V lasts 0.1 s at that rate, the same as the default "dt (s)".
    r.Defaults = {{"Ei (V)", {0}},    {"Ei (V) / vs. init.", {0}},
                  {"E1 (V)", {1.0}},  {"E1 (V) / vs. init.", {0}},
                  {"E2 (V)", {-1.0}}, {"E2 (V) / vs. init.", {0}},
                  {"Ef (V)", {0.5}},  {"Ef (V) / vs. init.", {0}},
                  {"ti (s)", {0.5}},  {"tf (s)", {0.4}},
                  {"Trigger", {1}},   {"dE/dt (mV/s)", {100}},
                  {"dE (V)", {0.01}}, {"Average", {1}},
                  {"dI", {10}},       {"unit dI", {1}},
                  {"dt (s)", {0.1}},  {"Meas I from (%)", {50}},
                  {"to (%)", {100}},  {"nc cycles", {0}},
                  {"I Range", {12}},  {"E Range", {0}},
                  {"Bandwidth", {5}}};
    // The entry names must match the keys of Defaults to the letter. The scan rate is tested
    // together with "dE (V)", which also has its own test against the potential range.
    r.Tests = {Test(&T::TestE, "Ei (V)", "E Range"),
               Test(&T::TestE, "E1 (V)", "E Range"),
               Test(&T::TestE, "E2 (V)", "E Range"),
               Test(&T::TestE, "Ef (V)", "E Range"),
               Test(&T::TestdEdt, "dE/dt (mV/s)", "dE (V)"),
               Test(&T::TestE, "dE (V)", "E Range"),
               Test(&T::TestI, "dI", "unit dI", "I Range"),
               Test(&T::Testdt, "dt (s)"),
               Test(&T::TestIRange, "I Range"),
               Test(&T::TestERange, "E Range"),
               Test(&T::TestBandwidth, "Bandwidth"),
               Test(&T::TestIAverage, "Meas I from (%)", "to (%)")};
    r.FitRangeAndBandwidth = true;
    r.Master.Processes = {{0, 2, {159, 158, 19, 11, 6, 24}}};
    // The last field is true for the hold parameters, which the conversion writes with an index,
    // and false for those it writes once without one.
    r.Master.Params = {{"Voltage_scan", KSingle, true},      {"vs_initial_scan", KInteger, true},
                       {"Scan_Rate", KSingle, true},         {"Step_number", KInteger, false},
                       {"Voltage_step", KSingle, true},      {"vs_initial_step", KBoolean, true},
                       {"Duration_step", KSingle, true},     {"Record_every_dE", KSingle, false},
                       {"Average_over_dE", KBoolean, false}, {"Begin_measuring_I", KSingle, false},
                       {"End_measuring_I", KSingle, false},  {"N_Cycles", KInteger, false},
                       {"Scan_number", KInteger, false},     {"Record_every_dT", KSingle, false},
                       {"Record_every_dI", KSingle, false},  {"Trig_on_off", KBoolean, false}};
    r.Master.HasHeader = true;
    r.Master.HeaderBits = kFullHeader;
    r.Conversion = {"PCToKernelParams_CVA", &PCToKernelParams_CVA};
    records.push_back(std::move(r));
}

} // namespace lu::techniques
