// The modular pulse (MP): a sequence of steps, each a potential step (mode 0) or a current step (mode 1).
// One value parameter and one recording-by-change parameter per step, whose quantity follows the mode;
// a step of any other mode gets neither (it keeps what the set held).
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/FamilyStepSweep.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

// The controlled value, its reference and the recording threshold depend on the mode and are set
// step by step. Durations and recording times do not, so they are converted outside the switch.
void PCToKernelParams_MP(TTechnique& t) {
    TConvert c(t);
    // The step count is read once and used for the master set, both loops and the last step index,
    // which keeps them in agreement.
    const int32_t n = c.Steps();
    c.Master.SetStepsNumber(n);
    // The modes are copied as they are, so a step that the switch below passes over still sends
    // its mode.
    c.SetValues("Mode_step", c.Values("Pot / Gal"));
    for (int32_t k = 0; k < n; ++k) {
        switch (c.Int("Pot / Gal", k)) {
        case stepmode::Potential:
            // A potential goes out in volts without a factor. The recording threshold is then a
            // current, scaled by "unit dI" and not by the "unit I" of the current steps.
            c.Set("Value_step", c.Value("Ewe (V)", k), k);
            c.Set("vs_initial", c.Int("E vs. init.", k), k);
            c.Set("Record_every_dM", c.Value("dI", k) * c.Factor(kUnitCurrent, "unit dI", k), k);
            break;
        case stepmode::Current:
            // The reverse case: the current is scaled by its own unit, and the threshold is a
            // potential.
            c.Set("Value_step", c.Value("I", k) * c.Factor(kUnitCurrent, "unit I", k), k);
            c.Set("vs_initial", c.Int("I vs. init.", k), k);
            // The form keeps "dE (mV)" in volts already.
            c.Set("Record_every_dM", c.Value("dE (mV)", k), k);
            break;
        default:
            break;
        }
    }
    // Runs for all steps whatever their mode, each duration with the unit chosen for that step.
    for (int32_t k = 0; k < n; ++k)
        c.Set("Duration_step", c.Value("t", k) * c.Factor(kUnitTime, "unit t", k), k);
    // Already in seconds, so the whole list is copied without a factor.
    c.SetValues("Record_every_dT", c.Values("dt (s)"));
    c.Set("N_Cycles", c.Int("nc cycles"));
    c.Set("Record_every_rc", c.Int("rc cycles"));
    // The kernel gets the index of the last step, not the count: one step sends 0 and three steps
    // send 2.
    c.Set("Step_number", n - 1);
    c.SetBandwidth();
    // Comes last, when the per-step values and the bandwidth are in the master set.
    CloseHold(c);
}

void AddModularPulseRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    TTechniqueRecord r;
    r.TechID = 167;
    r.Name = "MP";
    r.ExpCode = 123;
    r.AutoIRangeAllowed = 1;
    r.FileVars = {1, 4, 6, 8, 24, 131};
    // Entries marked true hold a value per step. Both the potential and the current entries exist
    // for each step, and the mode decides which of them the conversion reads.
    r.Defaults = {{"Pot / Gal", {0}, true}, {"Ewe (V)", {1.0}, true}, {"E vs. init.", {0}, true},
                  {"I", {0.5}, true},       {"unit I", {1}, true},    {"I vs. init.", {0}, true},
                  {"t", {0.5}, true},       {"unit t", {3}, true},    {"unit t / Checked dI", {0}, true},
                  {"dI", {0.1}, true},      {"unit dI", {0}, true},   {"unit dI / Checked dI", {0}, true},
                  {"dE (mV)", {0.1}, true}, {"dt (s)", {0.01}, true}, {"nc cycles", {0}},
                  {"rc cycles", {1}},       {"I Range", {8}},         {"E Range", {0}},
                  {"Bandwidth", {5}}};
    r.Tests = {Test(&T::TestE, "Ewe (V)", "E Range"),
               Test(&T::TestDuration, "t", "unit t"),
               Test(&T::Testdt, "dt (s)"),
               Test(&T::TestIRange, "I Range"),
               Test(&T::TestERange, "E Range"),
               Test(&T::TestBandwidth, "Bandwidth")};
    r.FitRangeAndBandwidth = true;
    r.Master.Processes = {{0, 2, {159, 158, 6, 8, 24, 1, 131}}};
    // The names must match those PCToKernelParams_MP writes. The true flag marks the six
    // parameters that vary by step; the two cycle settings and the last step index are single
    // values.
    r.Master.Params = {{"Value_step", KSingle, true},      {"vs_initial", KInteger, true},
                       {"Duration_step", KSingle, true},   {"Record_every_dM", KSingle, true},
                       {"Record_every_dT", KSingle, true}, {"Mode_step", KInteger, true},
                       {"N_Cycles", KInteger, false},      {"Record_every_rc", KInteger, false},
                       {"Step_number", KInteger, false}};
    r.Master.HasHeader = true;
    r.Master.HeaderBits = kFullHeader;
    r.Conversion = {"PCToKernelParams_MP", &PCToKernelParams_MP};
    records.push_back(std::move(r));
}

} // namespace lu::techniques
