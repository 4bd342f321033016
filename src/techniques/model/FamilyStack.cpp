// The stack techniques: impedance (STACK PEIS, STACK GEIS) and sweeps (STACK PDYN, STACK GDYN) on a
// stack of cells. The master channel runs the master set and records the stack's potential and current;
// the element channels run the second set (no header) and record their elements' voltages. The master
// set carries the channel masks "master" and "slaves"; the second set gets "master" at every conversion.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/FamilyImpedance.h"
#include "techniques/model/FamilyStepSweep.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

// Gives access to the element channels' parameters, or throws when the technique was created
// without them. Both conversions call it before writing anything to the master set, so this
// failure leaves no half-converted master.
TKernelParameters& SecondSet(TTechnique& t) {
    if (!t.KernelParams2) throw EModelError("no second kernel parameter set");
    return *t.KernelParams2;
}

// Copies the master set's step-0 values of these parameters into the second set.
void CopyToSecond(TConvert& c, TKernelParameters& second, std::initializer_list<const char*> names) {
    // Reads by name from the master set, so the master must be converted first, and each name has
    // to be declared in both sets. Step 0 is enough because the copied parameters are single
    // values.
    for (const char* name : names)
        TConvert::Set(second, name, c.Master.GetValue(c.K(name), 0));
}

// The impedance settings are converted once, for the master, and then copied, so that the element
// channels measure at the same frequencies and with the same averaging as the master.
void ConvertStackEis(TTechnique& t, bool galvano) {
    TConvert c(t);
    TKernelParameters& second = SecondSet(t);
    ConvertImpedanceMaster(c, galvano);
    // These seven names are exactly the parameters declared for the second set in the impedance
    // records; one added there needs a place in this list too.
    CopyToSecond(c, second,
                 {"master", "sweep", "Frequency_number", "Average_N_times", "Correction", "Initial_frequency",
                  "Final_frequency"});
}

// The master gets a normal current or potential sweep. The second set receives just the mask and
// two recording thresholds, since the element channels follow the stack and do not drive the
// sweep.
void ConvertStackSweep(TTechnique& t, bool galvano) {
    TConvert c(t);
    TKernelParameters& second = SecondSet(t);
    // The argument is the name of the entry that closes the measuring window, as it appears in the
    // STACKGDYN defaults.
    if (galvano)
        ConvertCurrentSweep(c, "to (%)");
    else
        ConvertPotentialSweep(c);
    c.CloseRanges(false, false);
    // Has to be copied at each conversion because the mask is held by the master set and does not
    // come from a PC entry.
    CopyToSecond(c, second, {"master"});
    // The galvanostatic master declares Record_every_dI but no Record_every_dE, so there is
    // nothing to copy and the value is read from the entry, already in volts. The potentiostatic
    // master does declare it, and its converted value is reused.
    if (galvano)
        TConvert::Set(second, "Record_every_dE", c.Value("dE (V)"));
    else
        CopyToSecond(c, second, {"Record_every_dE"});
    // A constant, because neither sweep has an entry for a recording period.
    TConvert::Set(second, "Record_every_dT", 100000.0);
}

} // namespace

// The four routines below differ in two choices: impedance or sweep, and potential (false) or
// current (true) control.
void PCToKernelParams_STACKPEIS(TTechnique& t) {
    ConvertStackEis(t, false);
}

void PCToKernelParams_STACKGEIS(TTechnique& t) {
    ConvertStackEis(t, true);
}

void PCToKernelParams_STACKPDYN(TTechnique& t) {
    ConvertStackSweep(t, false);
}

void PCToKernelParams_STACKGDYN(TTechnique& t) {
    ConvertStackSweep(t, true);
}

// Adds STACKPEIS, STACKGEIS, STACKPDYN and STACKGDYN in that order. The impedance pair shares a
// loop because it differs in few fields; the sweeps have their own entries and are written out.
void AddStackRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    // Sets what the four records share. The state is 2 under potential control and 1 under current
    // control, and applies to both sets.
    auto base = [](int32_t techID, const char* name, uint8_t expCode, uint8_t autoIRange, int state) {
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        r.AutoIRangeAllowed = autoIRange;
        r.FitRangeAndBandwidth = true;
        r.Master.HasHeader = true;
        r.Second = ESecondSet::Slave;
        // These names must match the declarations in masks below, which are appended to each
        // master set.
        r.MasterMaskParam = "master";
        r.AllMaskParam = "slaves";
        // The variable list is left empty here; each record fills it through Processes[0], so this
        // first process must exist before that.
        r.Master.Processes = {{0, state, {}}};
        r.SecondSet.Processes = {{0, state, {159, 158, 117, 118}}};
        return r;
    };
    const std::vector<TKernelParamDecl> masks = {{"master", KInteger, false}, {"slaves", KInteger, false}};
    // false comes first, so STACKPEIS is added before STACKGEIS.
    for (const bool galvano : {false, true}) {
        // Apart from the IDs and names, the two differ in automatic current ranging, which is 0
        // for the galvanostatic form and 1 for the other, and in the state.
        TTechniqueRecord r = galvano ? base(119, "STACKGEIS", 65, 0, 1) : base(109, "STACKPEIS", 64, 1, 2);
        r.Steps = 1;
        r.FileVars = {1, 4, 32, 37, 38, 36, 35, 163, 164, 103, 104, 39, 167};
        r.FileVars2 = {1, 4, 32, 110, 111, 109, 106, 105, 117, 114, 115, 113, 108, 107, 118, 164, 104};
        // The same "ts" goes to the defaults and to the tests, so that both refer to the duration
        // entry by one name.
        r.Defaults = ImpedanceDefaults(galvano, "ts");
        r.Tests = ImpedanceTests(galvano, "ts");
        r.Master.Processes[0].BufVars = {159, 158, 103, 104};
        r.Master.Processes.push_back({1, -1, {32, 163, 165, 103, 0, 0, 0, 0, 0, 164, 167, 104, 39, 4}});
        r.Master.Params = ImpedanceKernelParams(galvano);
        // The masks come after the usual impedance parameters, which stay as the shared helper
        // lists them.
        r.Master.Params.insert(r.Master.Params.end(), masks.begin(), masks.end());
        r.Master.HeaderBits = {2, 3, 5};
        r.SecondSet.Processes.push_back({1, -1, {32, 105, 165, 117, 0, 107, 166, 118, 0, 4}});
        // Each of these is filled by the copy in ConvertStackEis and none is read from a PC entry
        // directly.
        r.SecondSet.Params = {{"master", KInteger, false},           {"Initial_frequency", KSingle, false},
                              {"Final_frequency", KSingle, false},   {"sweep", KBoolean, false},
                              {"Frequency_number", KInteger, false}, {"Average_N_times", KInteger, false},
                              {"Correction", KBoolean, false}};
        r.Conversion = galvano
                           ? TConversionRoutine{"PCToKernelParams_STACKGEIS", &PCToKernelParams_STACKGEIS}
                           : TConversionRoutine{"PCToKernelParams_STACKPEIS", &PCToKernelParams_STACKPEIS};
        records.push_back(std::move(r));
    }
    // Shared by both sweeps; ConvertStackSweep sets all three on either path.
    const std::vector<TKernelParamDecl> sweepSecond = {{"master", KInteger, false},
                                                       {"Record_every_dE", KSingle, false},
                                                       {"Record_every_dT", KSingle, false}};
    {
        TTechniqueRecord r = base(115, "STACKPDYN", 66, 1, 2);
        // Matches the two values given for each per-step default below: 0 V and then 1 V, with
        // scan rates of 0 and 100 mV/s.
        r.Steps = 2;
        r.FileVars = {1, 4, 19, 103, 104, 24};
        r.FileVars2 = {1, 4, 117, 118, 24};
        r.Defaults = {
            {"Ewe (V)", {0, 1}, true}, {"vs. init.", {0, 0}, true}, {"dE/dt (mV/s)", {0, 100}, true},
            {"dE (V)", {0.1}},         {"Meas I from (%)", {50}},   {"to (%)", {100}},
            {"nc cycles", {0}},        {"I Range", {12}},           {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestE, "Ewe (V)"),
                   Test(&T::TestdEdt, "dE/dt (mV/s)", "dE (V)"),
                   Test(&T::TestE, "dE (V)"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestBandwidth, "Bandwidth"),
                   Test(&T::TestIAverage, "Meas I from (%)", "to (%)")};
        r.Master.Processes[0].BufVars = {159, 158, 19, 104, 103, 24};
        // Record_every_dE has to stay declared here, because the conversion copies it from this
        // set to the element channels.
        r.Master.Params = {{"Voltage_step", KSingle, true},       {"vs_initial", KInteger, true},
                           {"Scan_Rate", KSingle, true},          {"Record_every_dE", KSingle, false},
                           {"Begin_measuring_I", KSingle, false}, {"End_measuring_I", KSingle, false},
                           {"N_Cycles", KInteger, false},         {"Scan_number", KInteger, false}};
        r.Master.Params.insert(r.Master.Params.end(), masks.begin(), masks.end());
        r.Master.HeaderBits = {2, 3, 4, 5};
        r.SecondSet.Params = sweepSecond;
        r.Conversion = {"PCToKernelParams_STACKPDYN", &PCToKernelParams_STACKPDYN};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = base(117, "STACKGDYN", 67, 1, 1);
        r.Steps = 2;
        r.FileVars = {1, 4, 20, 103, 104, 24};
        r.FileVars2 = {1, 4, 117, 118, 24};
        // "dI" sets the recording threshold of the master and "dE (V)" that of the element
        // channels, which is why this sweep has both entries.
        r.Defaults = {{"I", {2, 4}, true},
                      {"unit I", {1, 1}, true},
                      {"vs. init.", {0, 0}, true},
                      {"dI/dt", {0, 100}, true},
                      {"unit dI/dt", {1, 1}, true},
                      {"dI", {100}},
                      {"unit dI", {2}},
                      {"dE (V)", {0.1}},
                      {"Meas E from (%)", {50}},
                      {"to (%)", {100}},
                      {"nc cycles", {0}},
                      {"I Range", {8}},
                      {"Bandwidth", {5}}};
        // The rate test takes the threshold dI with its unit as well as the rate, as the potential
        // sweep does with dE.
        r.Tests = {Test(&T::TestI, "I", "unit I", "I Range"),
                   Test(&T::TestdIdt, "dI/dt", "unit dI/dt", "dI", "unit dI"),
                   Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestBandwidth, "Bandwidth"),
                   Test(&T::TestIAverage, "Meas E from (%)", "to (%)")};
        r.Master.Processes[0].BufVars = {159, 158, 20, 104, 103, 24};
        // The current-controlled counterpart of the STACKPDYN list: the measuring window applies
        // to the potential, and recording follows dI.
        r.Master.Params = {{"Current_step", KSingle, true},       {"vs_initial", KInteger, true},
                           {"Scan_Rate", KSingle, true},          {"Record_every_dI", KSingle, false},
                           {"Begin_measuring_E", KSingle, false}, {"End_measuring_E", KSingle, false},
                           {"N_Cycles", KInteger, false},         {"Scan_number", KInteger, false}};
        r.Master.Params.insert(r.Master.Params.end(), masks.begin(), masks.end());
        r.Master.HeaderBits = {2, 3, 4, 5};
        r.SecondSet.Params = sweepSecond;
        r.Conversion = {"PCToKernelParams_STACKGDYN", &PCToKernelParams_STACKGDYN};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
