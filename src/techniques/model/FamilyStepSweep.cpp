// Chronoamperometry and the step and sweep techniques: CA, CP, CV, PDYN and GDYN. One kernel set each,
// the full header, one process; the conversions end with the range, hardware and time-base rules in a
// fixed order (the range calls write what the time base reads).
#include "techniques/model/FamilyStepSweep.h"

#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

// Shared by the potential hold of CA and the current hold of CP. The flag picks only the kernel
// names, while the entry names in e decide what is read. Writes go to the set passed in, not to
// c.Master, so the same code can fill another kernel set.
void ConvertHold(TConvert& c, TKernelParameters& set, const THoldEntries& e, bool current) {
    const int32_t n = c.Steps();
    // The per-step parameters must have n values before the loop, because SetValue refuses a step
    // beyond the current length.
    set.SetStepsNumber(n);
    for (int32_t k = 0; k < n; ++k) {
        // An empty unit name means the entry is sent unscaled, as for CA's volts. Otherwise the
        // factor is read at the same step k, so two steps may carry different units.
        const double level =
            c.Value(e.Level, k) * (e.LevelUnit.empty() ? 1.0 : c.Factor(kUnitCurrent, e.LevelUnit, k));
        TConvert::Set(set, current ? "Current_step" : "Voltage_step", level, k);
        const double time =
            c.Value(e.Time, k) * (e.TimeUnit.empty() ? 1.0 : c.Factor(kUnitTime, e.TimeUnit, k));
        TConvert::Set(set, "Duration_step", time, k);
    }
    // The references go over as one list. SetValues throws when it holds more values than steps; a
    // shorter list leaves the later steps as they were.
    set.SetValues(TConvert::K(set, "vs_initial"), c.Values(e.Reference));
    // Read without a step: one recording threshold serves the whole hold.
    const double record =
        c.Value(e.Record) * (e.RecordUnit.empty() ? 1.0 : c.Factor(kUnitCurrent, e.RecordUnit));
    // Recording follows the quantity that is free to move: a held current records on a change of
    // potential, a held potential on a change of current.
    TConvert::Set(set, current ? "Record_every_dE" : "Record_every_dI", record);
    TConvert::Set(set, "Record_every_dT", c.Value(e.Period));
    // With no entry name the count is sent as 0 and no PC value is looked up.
    TConvert::Set(set, "N_Cycles", e.Cycles.empty() ? 0 : c.Int(e.Cycles));
    // The index of the last step, not the count: one step sends 0, three steps send 2.
    TConvert::Set(set, "Step_number", n - 1);
}

// Call it once the steps and the recording values are in the master set. Holds have no averaging
// entry, hence the false, where CV passes its own flag.
void CloseHold(TConvert& c) {
    c.CloseRanges(false);
    // Works on the parameter found by name, so ConvertHold must already have stored the period
    // there.
    c.Master.AdjustRecordPeriod(c.T.HeaderIdx, c.K("Record_every_dT"));
}

// The empty braces take the defaults of THoldEntries: "Ewe (V)" without a unit, "t" with "unit t",
// and recording by "dI" with "unit dI".
void PCToKernelParams_CA(TTechnique& t) {
    TConvert c(t);
    ConvertHold(c, c.Master, {}, false);
    c.SetBandwidth();
    CloseHold(c);
}

// Starts from the defaults and changes only what differs, so the reference, period and cycle
// entries stay "vs. init.", "dt (s)" and "nc cycles".
THoldEntries CurrentHold(const std::string& time, const std::string& timeUnit) {
    THoldEntries e;
    e.Level = "I";
    e.LevelUnit = "unit I";
    e.Time = time;
    e.TimeUnit = timeUnit;
    e.Record = "dE (V)";
    // The default is "unit dI". Left in place, it would make ConvertHold scale a potential by a
    // current factor.
    e.RecordUnit.clear();
    return e;
}

// The duration entry is called "t (s)" but is still scaled by "unit t", so its value is in seconds
// only when that unit says so.
void PCToKernelParams_CP(TTechnique& t) {
    TConvert c(t);
    ConvertHold(c, c.Master, CurrentHold("t (s)", "unit t"), true);
    c.SetBandwidth();
    CloseHold(c);
}

// The caller names the level and reference parameters of the master set, so a technique with other
// kernel names can use the same scan. "Scan_Rate" is fixed and must exist in that set.
void ConvertFivePointScan(TConvert& c, const std::string& level, const std::string& reference) {
    // Steps 0 and 3 read the same entry, so four PC potentials fill five kernel steps. CV's
    // defaults 0, 1, -1 and 0 give 0, 1, -1, 0, 0.
    static const char* const kPotentials[5] = {"Ei (V)", "E1 (V)", "E2 (V)", "Ei (V)", "Ef (V)"};
    // From mV/s to V/s: 100 becomes 0.1. It is read once and repeated on each step.
    const double rate = 0.001 * c.Value("dE/dt (mV/s)");
    c.Master.SetStepsNumber(5);
    for (int32_t k = 0; k < 5; ++k) {
        const std::string e = kPotentials[k];
        c.Set(level, c.Value(e), k);
        // The reference entry is found by joining strings: "E1 (V)" gives "E1 (V) / vs. init.".
        // The names in the record's defaults must match this to the character.
        c.Set(reference, c.Int(e + " / vs. init."), k);
        c.Set("Scan_Rate", rate, k);
    }
}

// Leaves out the bandwidth and the range calls, which the caller adds afterwards in that order.
void ConvertCvScan(TConvert& c) {
    ConvertFivePointScan(c, "Voltage_step", "vs_initial");
    c.Set("Record_every_dE", c.Value("dE (V)"));
    // The comparison turns the PC number into the boolean the kernel parameter holds;
    // PCToKernelParams_CV reads it back from there.
    c.Set("Average_over_dE", c.Value("Average") != 0);
    // Percentages become fractions of the step: the defaults 50 and 100 are sent as 0.5 and 1.0.
    c.Set("Begin_measuring_I", 0.01 * c.Value("Meas I from (%)"));
    c.Set("End_measuring_I", 0.01 * c.Value("to (%)"));
    c.Set("N_Cycles", c.Int("nc cycles"));
    // A constant for the five-point scan. The n - 2 of the sweeps would give 3 here.
    c.Set("Scan_number", 2);
}

// CV always sends five kernel steps, Ei, E1, E2, Ei, Ef, whatever the PC step count.
void PCToKernelParams_CV(TTechnique& t) {
    TConvert c(t);
    ConvertCvScan(c);
    c.SetBandwidth();
    // Taken from the converted kernel value, so ConvertCvScan has to run first; the boolean comes
    // back as a number and is compared with zero.
    const bool averaging = catalogue::VarToDouble(c.Master.GetValue(c.K("Average_over_dE"))) != 0;
    c.CloseRanges(averaging);
}

// Unlike CV, the number of kernel steps follows the PC steps and each step has its own rate.
// Potentials and references are copied as whole lists, with no scaling.
void ConvertPotentialSweep(TConvert& c) {
    const int32_t n = c.Steps();
    // Must come before the two SetValues calls, which throw if given more values than there are
    // steps.
    c.Master.SetStepsNumber(n);
    c.SetValues("Voltage_step", c.Values("Ewe (V)"));
    c.SetValues("vs_initial", c.Values("vs. init."));
    // The default rates 0 and 100 mV/s become 0 and 0.1 V/s.
    for (int32_t k = 0; k < n; ++k)
        c.Set("Scan_Rate", 0.001 * c.Value("dE/dt (mV/s)", k), k);
    c.Set("Record_every_dE", c.Value("dE (V)"));
    c.Set("Begin_measuring_I", 0.01 * c.Value("Meas I from (%)"));
    c.Set("End_measuring_I", 0.01 * c.Value("to (%)"));
    c.Set("N_Cycles", c.Int("nc cycles"));
    // Two steps, the default, send 0; three steps send 1.
    c.Set("Scan_number", n - 2);
    // Set here and not by the caller, so PDYN only has to close the ranges.
    c.SetBandwidth();
}

// The galvanic twin of ConvertPotentialSweep. Levels, rates and the recording threshold each have
// a unit entry of their own, so none of them can be copied as a plain list.
void ConvertCurrentSweep(TConvert& c, const std::string& endEntry) {
    const int32_t n = c.Steps();
    c.Master.SetStepsNumber(n);
    for (int32_t k = 0; k < n; ++k) {
        c.Set("Current_step", c.Value("I", k) * c.Factor(kUnitCurrent, "unit I", k), k);
        // The rate uses its own unit table and "unit dI/dt", independent of "unit I", so both are
        // looked up at step k.
        c.Set("Scan_Rate", c.Value("dI/dt", k) * c.Factor(kUnitCurrentRate, "unit dI/dt", k), k);
    }
    c.SetValues("vs_initial", c.Values("vs. init."));
    c.Set("Record_every_dI", c.Value("dI") * c.Factor(kUnitCurrent, "unit dI"));
    // The current is imposed, so the window applies to the measured potential. It is sent as
    // fractions, 50 as 0.5.
    c.Set("Begin_measuring_E", 0.01 * c.Value("Meas E from (%)"));
    c.Set("End_measuring_E", 0.01 * c.Value(endEntry));
    c.Set("N_Cycles", c.Int("nc cycles"));
    c.Set("Scan_number", n - 2);
    c.SetBandwidth();
}

void PCToKernelParams_PDYN(TTechnique& t) {
    TConvert c(t);
    ConvertPotentialSweep(c);
    c.CloseRanges(false);
}

// The end entry is spelled without a space here, as in GDYN's defaults and its window test; the
// three spellings must stay the same.
void PCToKernelParams_GDYN(TTechnique& t) {
    TConvert c(t);
    ConvertCurrentSweep(c, "to(%)");
    c.CloseRanges(false);
}

// Appends one record per technique and leaves those already in the list alone. Each record ties
// the PC entries, their tests and the kernel parameters to a conversion. The conversions find both
// sides by name, so a renamed entry or parameter must change in both places.
void AddStepSweepRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    {
        TTechniqueRecord r;
        r.TechID = 101;
        r.Name = "CA";
        r.ExpCode = 54;
        r.AutoIRangeAllowed = 1;
        r.Steps = 1;
        r.FileVars = {1, 4, 6, 8, 24};
        // The entries flagged true are those ConvertHold reads step by step; the rest are read
        // once.
        r.Defaults = {{"Ewe (V)", {1.0}, true},
                      {"vs. init.", {0}, true},
                      {"t", {0.5}, true},
                      {"unit t", {3}, true},
                      {"dI", {0.1}},
                      {"unit dI", {0}},
                      {"dt (s)", {0.01}},
                      {"nc cycles", {0}},
                      {"I Range", {12}},
                      {"E Range", {0}},
                      {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestE, "Ewe (V)", "E Range"),
                   Test(&T::TestDuration, "t", "unit t"),
                   Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 2, {159, 158, 6, 8, 24}}};
        // The flag marks parameters with one value per step. SetStepsNumber resizes only those, so
        // a parameter written with a step index k must carry it.
        r.Master.Params = {{"Voltage_step", KSingle, true},  {"vs_initial", KInteger, true},
                           {"Duration_step", KSingle, true}, {"Record_every_dT", KSingle, false},
                           {"N_Cycles", KInteger, false},    {"Record_every_dI", KSingle, false},
                           {"Step_number", KInteger, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Conversion = {"PCToKernelParams_CA", &PCToKernelParams_CA};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r;
        r.TechID = 102;
        r.Name = "CP";
        r.ExpCode = 56;
        r.AutoIRangeAllowed = 0;
        r.Steps = 1;
        r.FileVars = {1, 4, 6, 8, 24};
        // Here the level has a unit for each step, while "dE (V)" has none, which matches the
        // entries CurrentHold names.
        r.Defaults = {{"I", {0.5}, true},     {"unit I", {1}, true}, {"vs. init.", {0}, true},
                      {"t (s)", {0.5}, true}, {"unit t", {3}, true}, {"dE (V)", {0.1}},
                      {"dt (s)", {0.01}},     {"nc cycles", {0}},    {"I Range", {7}},
                      {"E Range", {0}},       {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestDuration, "t (s)", "unit t"), Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestI, "I", "unit I", "I Range"), Test(&T::TestE, "dE (V)", "E Range"),
                   Test(&T::TestIRange, "I Range"),           Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 1, {159, 158, 6, 8, 24}}};
        r.Master.Params = {{"Current_step", KSingle, true},     {"vs_initial", KInteger, true},
                           {"Duration_step", KSingle, true},    {"Record_every_dE", KSingle, false},
                           {"Record_every_dT", KSingle, false}, {"N_Cycles", KInteger, false},
                           {"Step_number", KInteger, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Conversion = {"PCToKernelParams_CP", &PCToKernelParams_CP};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r;
        r.TechID = 103;
        r.Name = "CV";
        r.ExpCode = 57;
        r.AutoIRangeAllowed = 1;
        // Equal to the five steps the conversion sends, though no default below is flagged per
        // step.
        r.Steps = 5;
        r.FileVars = {1, 4, 19, 6, 11, 24};
        r.Defaults = {{"Ei (V)", {0}},         {"Ei (V) / vs. init.", {0}},
                      {"E1 (V)", {1}},         {"E1 (V) / vs. init.", {0}},
                      {"E2 (V)", {-1}},        {"E2 (V) / vs. init.", {0}},
                      {"Ef (V)", {0}},         {"Ef (V) / vs. init.", {0}},
                      {"dE/dt (mV/s)", {100}}, {"dE (V)", {0.01}},
                      {"Average", {1}},        {"Meas I from (%)", {50}},
                      {"to (%)", {100}},       {"nc cycles", {0}},
                      {"I Range", {12}},       {"E Range", {0}},
                      {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestE, "Ei (V)", "E Range"),
                   Test(&T::TestE, "E1 (V)", "E Range"),
                   Test(&T::TestE, "E2 (V)", "E Range"),
                   Test(&T::TestE, "Ef (V)", "E Range"),
                   Test(&T::TestdEdt, "dE/dt (mV/s)", "dE (V)"),
                   Test(&T::TestE, "dE (V)", "E Range"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth"),
                   Test(&T::TestIAverage, "Meas I from (%)", "to (%)")};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 2, {159, 158, 19, 11, 6, 24}}};
        // The only set of this group with "Average_over_dE", which is why only CV passes a
        // computed flag to CloseRanges.
        r.Master.Params = {{"Voltage_step", KSingle, true},      {"vs_initial", KInteger, true},
                           {"Scan_Rate", KSingle, true},         {"Record_every_dE", KSingle, false},
                           {"Average_over_dE", KBoolean, false}, {"Begin_measuring_I", KSingle, false},
                           {"End_measuring_I", KSingle, false},  {"N_Cycles", KInteger, false},
                           {"Scan_number", KInteger, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Conversion = {"PCToKernelParams_CV", &PCToKernelParams_CV};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r;
        r.TechID = 124;
        r.Name = "PDYN";
        r.ExpCode = 58;
        r.AutoIRangeAllowed = 1;
        r.Steps = 2;
        r.FileVars = {1, 4, 19, 6, 11, 24};
        // The per-step lists have two values to match Steps: 0 V at rate 0, then 1 V at 100 mV/s.
        r.Defaults = {
            {"Ewe (V)", {0, 1}, true}, {"vs. init.", {0, 0}, true}, {"dE/dt (mV/s)", {0, 100}, true},
            {"dE (V)", {0.01}},        {"Meas I from (%)", {50}},   {"to (%)", {100}},
            {"nc cycles", {0}},        {"I Range", {12}},           {"E Range", {0}},
            {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestE, "Ewe (V)", "E Range"),
                   Test(&T::TestdEdt, "dE/dt (mV/s)", "dE (V)"),
                   Test(&T::TestE, "dE (V)", "E Range"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth"),
                   Test(&T::TestIAverage, "Meas I from (%)", "to (%)")};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 2, {159, 158, 19, 11, 6, 24}}};
        r.Master.Params = {{"Voltage_step", KSingle, true},       {"vs_initial", KInteger, true},
                           {"Scan_Rate", KSingle, true},          {"Record_every_dE", KSingle, false},
                           {"Begin_measuring_I", KSingle, false}, {"End_measuring_I", KSingle, false},
                           {"N_Cycles", KInteger, false},         {"Scan_number", KInteger, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Conversion = {"PCToKernelParams_PDYN", &PCToKernelParams_PDYN};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r;
        r.TechID = 125;
        r.Name = "GDYN";
        r.ExpCode = 59;
        r.AutoIRangeAllowed = 0;
        r.Steps = 2;
        r.FileVars = {1, 4, 20, 6, 11, 24};
        // "I" and "dI" have separate unit entries, with different default codes, so their numbers
        // cannot be compared directly.
        r.Defaults = {{"I", {0, 1}, true},
                      {"unit I", {1, 1}, true},
                      {"vs. init.", {0, 0}, true},
                      {"dI/dt", {0, 100}, true},
                      {"unit dI/dt", {1, 1}, true},
                      {"dI", {10}},
                      {"unit dI", {2}},
                      {"Meas E from (%)", {50}},
                      {"to(%)", {100}},
                      {"nc cycles", {0}},
                      {"I Range", {7}},
                      {"E Range", {0}},
                      {"Bandwidth", {5}}};
        // The window test is the one used for the current techniques, here given the potential
        // window; it receives only the two percentages.
        r.Tests = {Test(&T::TestI, "I", "unit I", "I Range"),
                   Test(&T::TestdIdt, "dI/dt", "unit dI/dt", "dI", "unit dI"),
                   Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth"),
                   Test(&T::TestIAverage, "Meas E from (%)", "to(%)")};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 1, {159, 158, 20, 11, 6, 24}}};
        // PDYN's set with the roles swapped: current steps, recording on current, and a measuring
        // window on potential.
        r.Master.Params = {{"Current_step", KSingle, true},       {"vs_initial", KInteger, true},
                           {"Scan_Rate", KSingle, true},          {"Record_every_dI", KSingle, false},
                           {"Begin_measuring_E", KSingle, false}, {"End_measuring_E", KSingle, false},
                           {"N_Cycles", KInteger, false},         {"Scan_number", KInteger, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Conversion = {"PCToKernelParams_GDYN", &PCToKernelParams_GDYN};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
