// The impedance techniques: potentiostatic and galvanostatic spectra at one level (PEIS, GEIS) and on a
// staircase of levels (SPEIS, SGEIS). Two processes (the polarisation's time record, one line per
// frequency), single-valued kernel parameters, no potential range: the header holds the current range,
// the bandwidth and the electrometer only.
#include "techniques/model/FamilyImpedance.h"

#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

// Where each technique of the family keeps its levels, reference flags and polarisation time.
struct TEisEntries {
    // Selects the controlled quantity: it decides the "Current" or "Voltage" in the kernel names,
    // the amplitude entry, and whether recording follows dE or dI.
    bool Galvano;
    const char* Initial;
    const char* InitialUnit; // nullptr: volts
    const char* VsInitial;
    const char* Final;
    const char* FinalUnit;
    const char* VsFinal;
    const char* Duration;
    // Tells when ConvertEis writes Step_number: as 1 near the end for a single level, or from "N"
    // just after the final or the initial level.
    enum { NoStaircase, StepsAfterFinal, StepsAfterInitial } Staircase;
};

// Initial and final point to the same entries, so the kernel gets two equal levels and the
// spectrum stays at one potential.
const TEisEntries kPEIS{
    false, "Ewe (V)", nullptr, "vs. init.", "Ewe (V)", nullptr, "vs. init.", "ts", TEisEntries::NoStaircase};
// The blank at the end of "ts " is part of the key. It must be the same here and in the defaults
// and tests of the GEIS record, or the lookup would ask for another entry.
const TEisEntries kGEIS{
    true, "Is", "unit Is", "vs. init.", "Is", "unit Is", "vs. init.", "ts ", TEisEntries::NoStaircase};
const TEisEntries kSPEIS{false,
                         "Ei (V)",
                         nullptr,
                         "Ei (V) / vs. init.",
                         "Ef (V)",
                         nullptr,
                         "Ef (V) / vs. init.",
                         "ts",
                         TEisEntries::StepsAfterFinal};
// The reference flags are found under the label of the unit, "unit Ii / vs. init.", and not under
// that of the level as in SPEIS.
const TEisEntries kSGEIS{true,
                         "Ii",
                         "unit Ii",
                         "unit Ii / vs. init.",
                         "If",
                         "unit If",
                         "unit If / vs. init.",
                         "ts",
                         TEisEntries::StepsAfterInitial};
// The stack forms of PEIS and GEIS: GEIS's polarisation time is "ts" there.
const TEisEntries kStackGEIS{
    true, "Is", "unit Is", "vs. init.", "Is", "unit Is", "vs. init.", "ts", TEisEntries::NoStaircase};

// Gives a level in the kernel's unit. A null unit means that the entry is already in volts and is
// passed on unscaled; otherwise the current is multiplied by the factor of its unit entry.
double Level(const TConvert& c, const char* entry, const char* unit) {
    return unit ? c.Value(entry) * c.Factor(kUnitCurrent, unit) : c.Value(entry);
}

// One conversion serves the whole family, with the entry table supplying what differs. The entries
// not in the table, such as "dt (s)", "Nt" or "fi", are read by fixed names, so each form that
// uses this function must have them.
void ConvertEis(TConvert& c, const TEisEntries& e) {
    // Completes the kernel names: "Initial_" + "Current" + "_step" for a galvanostatic technique.
    // ImpedanceKernelParams builds its names in the same way, and the two must stay in step.
    const std::string kind = e.Galvano ? "Current" : "Voltage";
    c.Set("Initial_" + kind + "_step", Level(c, e.Initial, e.InitialUnit));
    c.Set("vs_initial", c.Int(e.VsInitial));
    if (e.Staircase == TEisEntries::StepsAfterInitial) c.Set("Step_number", c.Int("N"));
    c.Set("Duration_step", c.Value(e.Duration) * c.Factor(kUnitTime, "ts unit"));
    c.Set("Record_every_dT", c.Value("dt (s)"));
    c.Set("sweep", c.Value("Linear") != 0);
    // The potential amplitude is entered in millivolts, so the default 10 becomes 0.01 V. The
    // current amplitude has a unit entry of its own, independent of the level's unit.
    if (e.Galvano)
        c.Set("Amplitude_Current", c.Value("Ia") * c.Factor(kUnitCurrent, "unit Ia"));
    else
        c.Set("Amplitude_Voltage", 0.001 * c.Value("Va (mV)"));
    c.Set("Wait_for_steady", c.Value("pw"));
    c.Set("Frequency_number", c.Int("Nt"));
    c.Set("Average_N_times", c.Int("Na"));
    c.Set("Correction", c.Value("Corr") != 0);
    // With a single level this reads the same entry as the initial level did; only the staircase
    // tables name a separate one.
    c.Set("Final_" + kind + "_step", Level(c, e.Final, e.FinalUnit));
    c.Set("vs_final", c.Int(e.VsFinal));
    if (e.Staircase == TEisEntries::StepsAfterFinal) c.Set("Step_number", c.Int("N"));
    // Recording follows the quantity that is not controlled: the potential's change when the
    // current is imposed, and the current's change when the potential is.
    if (e.Galvano)
        c.Set("Record_every_dE", c.Value("dE (V)"));
    else
        c.Set("Record_every_dI", c.Value("dI") * c.Factor(kUnitCurrent, "unit dI"));
    // Each frequency has its own unit entry, so the numbers alone cannot be compared: the defaults
    // are 100 with unit code 1 and 1 with unit code 2.
    c.Set("Initial_frequency", c.Value("fi") * c.Factor(kUnitFrequency, "unit fi"));
    c.Set("Final_frequency", c.Value("ff") * c.Factor(kUnitFrequency, "unit ff"));
    // A single level still counts as one step, and there is no "N" entry to read it from.
    if (e.Staircase == TEisEntries::NoStaircase) c.Set("Step_number", 1);
    c.SetBandwidth();
    // The first argument is the averaging flag that CV ADV takes from its form; this family has no
    // such entry, so it is constant here.
    c.CloseRanges(false, false);
    // Comes after the period has been set and the ranges closed, since it works on the
    // Record_every_dT already in the master.
    c.Master.AdjustRecordPeriod(c.T.HeaderIdx, c.K("Record_every_dT"));
}

} // namespace

// Entry for the stack forms, which bring their own TConvert. For the galvanostatic case the
// polarisation time is read from "ts", so the stack form must define that key, without the
// trailing blank of GEIS.
void ConvertImpedanceMaster(TConvert& c, bool galvano) {
    ConvertEis(c, galvano ? kStackGEIS : kPEIS);
}

// The four routines from here on differ only in the table they pass. Each takes the technique
// alone, so that its address can be stored in the record's Conversion.
void PCToKernelParams_PEIS(TTechnique& t) {
    TConvert c(t);
    ConvertEis(c, kPEIS);
}

void PCToKernelParams_GEIS(TTechnique& t) {
    TConvert c(t);
    ConvertEis(c, kGEIS);
}

void PCToKernelParams_SPEIS(TTechnique& t) {
    TConvert c(t);
    ConvertEis(c, kSPEIS);
}

void PCToKernelParams_SGEIS(TTechnique& t) {
    TConvert c(t);
    ConvertEis(c, kSGEIS);
}

// Declares the names that ConvertEis writes; a name changed on one side must be changed on the
// other. The last field is false throughout because each parameter is written once, without an
// index.
std::vector<TKernelParamDecl> ImpedanceKernelParams(bool galvano) {
    const std::string kind = galvano ? "Current" : "Voltage";
    return {{"Initial_" + kind + "_step", KSingle, false},
            {"vs_initial", KInteger, false},
            {"Duration_step", KSingle, false},
            {"Record_every_dT", KSingle, false},
            {"sweep", KBoolean, false},
            {"Amplitude_" + kind, KSingle, false},
            {"Wait_for_steady", KSingle, false},
            {"Frequency_number", KInteger, false},
            {"Average_N_times", KInteger, false},
            {"Correction", KBoolean, false},
            {"vs_final", KBoolean, false},
            {"Final_" + kind + "_step", KSingle, false},
            {"Step_number", KInteger, false},
            {galvano ? "Record_every_dE" : "Record_every_dI", KSingle, false},
            {"Initial_frequency", KSingle, false},
            {"Final_frequency", KSingle, false}};
}

// The duration key is used in the galvanostatic list only; the potentiostatic list always has
// "ts". ImpedanceTests uses its own duration argument in both cases, so a caller must give both
// functions the same key.
std::vector<TPCDefault> ImpedanceDefaults(bool galvano, const char* duration) {
    if (!galvano)
        return {{"Ewe (V)", {0}}, {"vs. init.", {0}}, {"ts", {1}},       {"ts unit", {3}},  {"dI", {1}},
                {"unit dI", {1}}, {"dt (s)", {0.1}},  {"fi", {100}},     {"unit fi", {1}},  {"ff", {1}},
                {"unit ff", {2}}, {"Nt", {51}},       {"Linear", {0}},   {"Va (mV)", {10}}, {"pw", {0.1}},
                {"Na", {1}},      {"Corr", {0}},      {"I Range", {12}}, {"Bandwidth", {5}}};
    return {{"Is", {0}},       {"unit Is", {1}},  {"vs. init.", {0}}, {duration, {1}},  {"ts unit", {3}},
            {"dE (V)", {0.1}}, {"dt (s)", {0.1}}, {"fi", {100}},      {"unit fi", {1}}, {"ff", {1}},
            {"unit ff", {2}},  {"Nt", {51}},      {"Linear", {0}},    {"Ia", {1}},      {"unit Ia", {1}},
            {"pw", {0.1}},     {"Na", {1}},       {"Corr", {0}},      {"I Range", {8}}, {"Bandwidth", {5}}};
}

// The tests that depend on the controlled quantity come first, then those common to both kinds.
// Only the amplitude test, in the middle of the common part, still has to choose.
std::vector<TTestDecl> ImpedanceTests(bool galvano, const char* duration) {
    using T = TTechnique;
    std::vector<TTestDecl> tests;
    // Currents are tested with their unit and "I Range", while potentials are tested without a
    // range entry because these forms have no "E Range".
    if (galvano)
        tests = {Test(&T::TestI, "Is", "unit Is", "I Range"), Test(&T::TestDuration, duration, "ts unit"),
                 Test(&T::Testdt, "dt (s)"), Test(&T::TestE, "dE (V)")};
    else
        tests = {Test(&T::TestE, "Ewe (V)"), Test(&T::TestDuration, duration, "ts unit"),
                 Test(&T::Testdt, "dt (s)"), Test(&T::TestI, "dI", "unit dI", "I Range")};
    tests.push_back(Test(&T::TestFrequency, "fi", "unit fi"));
    tests.push_back(Test(&T::TestFrequency, "ff", "unit ff"));
    tests.push_back(galvano ? Test(&T::TestI, "Ia", "unit Ia", "I Range") : Test(&T::TestE, "Va (mV)"));
    for (TTestDecl t : {Test(&T::TestNt, "Nt"), Test(&T::TestNa, "Na"), Test(&T::TestIRange, "I Range"),
                        Test(&T::TestBandwidth, "Bandwidth")})
        tests.push_back(t);
    return tests;
}

void AddImpedanceRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    // "error" (3) marks a point measured while a signal was beyond its range: its amplitudes, and every
    // impedance made from them, are what the range held. It shares the flag byte of "mode".
    const std::vector<int32_t> fileVars = {1,  3,  4,  32, 37, 38,  36, 35, 33,  34, 100, 101,
                                           99, 98, 96, 97, 6,  436, 8,  39, 169, 78, 172, 173};
    // The position 20 is counted by hand: it puts 24 between 39 and 169. Adding or removing an
    // identifier before that point in fileVars means changing this number too.
    std::vector<int32_t> staircaseVars = fileVars;
    staircaseVars.insert(staircaseVars.begin() + 20, 24); // the cycle number after "I Range"
    // Variables of the second process, the one with a line per frequency. The staircase forms
    // append 24 at the end, so the fifteen entries before it keep their positions.
    const std::vector<int32_t> lines = {32, 33, 34, 35, 6, 8, 0, 96, 97, 98, 436, 0, 0, 4, 39};
    std::vector<int32_t> staircaseLines = lines;
    staircaseLines.push_back(24);

    // Fills what the four records share and leaves Defaults, Tests and Conversion to the caller.
    // It returns a fresh record each time, so a block can replace a field without touching the
    // others.
    auto base = [&](int32_t techID, const char* name, uint8_t expCode, bool galvano, bool staircase) {
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        // Automatic current range is allowed only where the potential is controlled. The default
        // "I Range" differs along the same line: 12 for PEIS and SPEIS, 8 for GEIS and SGEIS.
        r.AutoIRangeAllowed = galvano ? 0 : 1;
        r.Steps = 1;
        r.FileVars = staircase ? staircaseVars : fileVars;
        r.FitRangeAndBandwidth = true;
        const int state = galvano ? 1 : 2;
        // A staircase adds variable 24 to both processes, in agreement with the cycle number added
        // to its file variables.
        r.Master.Processes =
            staircase ? std::vector<TProcessDecl>{{0, state, {159, 158, 6, 8, 24}}, {1, -1, staircaseLines}}
                      : std::vector<TProcessDecl>{{0, state, {159, 158, 6, 8}}, {1, -1, lines}};
        r.Master.Params = ImpedanceKernelParams(galvano);
        r.Master.HasHeader = true;
        // Replaces the kFullHeader of the CV techniques, as there is no potential range to put in
        // the header.
        r.Master.HeaderBits = {2, 3, 5};
        return r;
    };
    {
        TTechniqueRecord r = base(104, "PEIS", 60, false, false);
        r.Defaults = ImpedanceDefaults(false, "ts");
        r.Tests = ImpedanceTests(false, "ts");
        r.Conversion = {"PCToKernelParams_PEIS", &PCToKernelParams_PEIS};
        records.push_back(std::move(r));
    }
    {
        // The key "ts " given to both functions must equal the Duration of kGEIS, trailing blank
        // included.
        TTechniqueRecord r = base(107, "GEIS", 61, true, false);
        r.Defaults = ImpedanceDefaults(true, "ts ");
        r.Tests = ImpedanceTests(true, "ts ");
        r.Conversion = {"PCToKernelParams_GEIS", &PCToKernelParams_GEIS};
        records.push_back(std::move(r));
    }
    {
        // The shared default and test lists know a single level only, so the staircase records
        // write out their own with two levels and "N".
        TTechniqueRecord r = base(113, "SPEIS", 62, false, true);
        r.Defaults = {{"Ei (V)", {0}},   {"Ei (V) / vs. init.", {0}},
                      {"Ef (V)", {1}},   {"Ef (V) / vs. init.", {0}},
                      {"N", {10}},       {"ts", {1}},
                      {"ts unit", {3}},  {"dI", {1}},
                      {"unit dI", {1}},  {"dt (s)", {0.1}},
                      {"fi", {100}},     {"unit fi", {1}},
                      {"ff", {1}},       {"unit ff", {2}},
                      {"Nt", {51}},      {"Linear", {0}},
                      {"Va (mV)", {10}}, {"pw", {0.1}},
                      {"Na", {1}},       {"Corr", {0}},
                      {"I Range", {12}}, {"Bandwidth", {5}}};
        r.Tests = {Test(&T::TestE, "Ei (V)"),
                   Test(&T::TestE, "Ef (V)"),
                   Test(&T::TestDuration, "ts", "ts unit"),
                   Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::TestFrequency, "fi", "unit fi"),
                   Test(&T::TestFrequency, "ff", "unit ff"),
                   Test(&T::TestE, "Va (mV)"),
                   Test(&T::TestNt, "Nt"),
                   Test(&T::TestNa, "Na"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        // Replaces the list set by base: the same sixteen names, but with the final level and the
        // step count moved up behind the initial level, and vs_final declared as an integer.
        r.Master.Params = {{"Initial_Voltage_step", KSingle, false}, {"vs_initial", KInteger, false},
                           {"Final_Voltage_step", KSingle, false},   {"vs_final", KInteger, false},
                           {"Step_number", KInteger, false},         {"Duration_step", KSingle, false},
                           {"Record_every_dT", KSingle, false},      {"sweep", KBoolean, false},
                           {"Amplitude_Voltage", KSingle, false},    {"Wait_for_steady", KSingle, false},
                           {"Frequency_number", KInteger, false},    {"Average_N_times", KInteger, false},
                           {"Correction", KBoolean, false},          {"Record_every_dI", KSingle, false},
                           {"Initial_frequency", KSingle, false},    {"Final_frequency", KSingle, false}};
        r.Conversion = {"PCToKernelParams_SPEIS", &PCToKernelParams_SPEIS};
        records.push_back(std::move(r));
    }
    {
        // Unlike SPEIS, this record keeps the parameter list that base took from
        // ImpedanceKernelParams.
        TTechniqueRecord r = base(114, "SGEIS", 63, true, true);
        r.Defaults = {{"Ii", {0}},       {"unit Ii", {1}},  {"unit Ii / vs. init.", {0}},
                      {"If", {0.1}},     {"unit If", {1}},  {"unit If / vs. init.", {0}},
                      {"N", {10}},       {"ts", {1}},       {"ts unit", {3}},
                      {"dE (V)", {0.1}}, {"dt (s)", {0.1}}, {"fi", {100}},
                      {"unit fi", {1}},  {"ff", {1}},       {"unit ff", {2}},
                      {"Nt", {51}},      {"Linear", {0}},   {"Ia", {1}},
                      {"unit Ia", {1}},  {"pw", {0.1}},     {"Na", {1}},
                      {"Corr", {0}},     {"I Range", {8}},  {"Bandwidth", {5}}};
        // Both ends of the staircase and the amplitude are tested, each with its own unit entry
        // but all with the one "I Range".
        r.Tests = {Test(&T::TestI, "Ii", "unit Ii", "I Range"),
                   Test(&T::TestI, "If", "unit If", "I Range"),
                   Test(&T::TestDuration, "ts", "ts unit"),
                   Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestE, "dE (V)"),
                   Test(&T::TestFrequency, "fi", "unit fi"),
                   Test(&T::TestFrequency, "ff", "unit ff"),
                   Test(&T::TestI, "Ia", "unit Ia", "I Range"),
                   Test(&T::TestNt, "Nt"),
                   Test(&T::TestNa, "Na"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        r.Conversion = {"PCToKernelParams_SGEIS", &PCToKernelParams_SGEIS};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
