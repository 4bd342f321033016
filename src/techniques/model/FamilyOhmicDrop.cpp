// The zero resistance ammeter (ZRA) and the two ohmic drop determinations (PZIR, GZIR). ZRA rests at
// open circuit (process 0) then measures the current between two electrodes (process 1), each process
// with a header of its own: the second ("_2") is copied from the first, then its recording period is
// fitted. PZIR and GZIR measure the impedance at one frequency and set the compensation from it.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

// Converts the rest and measurement settings into one parameter set, then finishes the two headers
// in turn. Durations and currents are multiplied by their unit factors; entries named in volts or
// seconds go unchanged.
void PCToKernelParams_ZRA(TTechnique& t) {
    TConvert c(t);
    c.Set("Rest_time_T", c.Value("tR") * c.Factor(kUnitTime, "tR unit"));
    c.Set("Record_every_dEr", c.Value("dER (V)"));
    c.Set("Record_every_dTr", c.Value("dtR (s)"));
    c.Set("Rest_time_Ti", c.Value("ti") * c.Factor(kUnitTime, "ti unit"));
    c.Set("t_b", c.Value("tb") * c.Factor(kUnitTime, "tb unit"));
    c.Set("Record_every_dT", c.Value("dt (s)"));
    c.Set("I_max", c.Value("Im") * c.Factor(kUnitCurrent, "unit Im"));
    c.Set("Record_every_dI", c.Value("dI") * c.Factor(kUnitCurrent, "unit dI"));
    c.SetBandwidth();
    // Has to precede the header work below, because the second header is a copy of the first and
    // takes over the ranges and time base settled there.
    c.CloseRanges(false);
    // The first header belongs to the rest, so it is paired with the rest's recording period, dTr.
    c.Master.AdjustRecordPeriod(t.HeaderIdx, c.K("Record_every_dTr"));
    // The copy must come before the next call, which works on the second header. Copying later
    // would overwrite whatever that call had settled in it.
    c.Master.CopyIndexAdv(t.HeaderIdx2, t.HeaderIdx);
    // The measurement has its own period, dT, which may differ from the rest's and is therefore
    // fitted separately.
    c.Master.AdjustRecordPeriod(t.HeaderIdx2, c.K("Record_every_dT"));
}

namespace {

// Common path of PZIR and GZIR. They differ in the amplitude alone: a current with a selectable
// unit or a voltage fixed in millivolts, where 10 mV is sent as 0.01 V.
void ConvertOhmicDrop(TTechnique& t, bool galvano) {
    TConvert c(t);
    if (galvano)
        c.Set("Amplitude_Current", c.Value("Ia") * c.Factor(kUnitCurrent, "unit Ia"));
    else
        c.Set("Amplitude_Voltage", 0.001 * c.Value("Va (mV)"));
    c.Set("Wait_for_steady", c.Value("pw"));
    c.Set("Average_N_times", c.Int("Na"));
    // A percentage becomes a fraction: the default of 85 is sent as 0.85.
    c.Set("Rcomp_Level", 0.01 * c.Value("Rcomp.level (%)"));
    c.Set("Rcmp_Mode", c.Int("Rcomp.mode"));
    // Scaled once and written to both ends of the frequency range, so the kernel's sweep shrinks
    // to a single frequency.
    const double f = c.Value("f") * c.Factor(kUnitFrequency, "unit f");
    c.Set("Initial_frequency", f);
    c.Set("Final_frequency", f);
    c.SetBandwidth();
    c.CloseRanges(false, false);
}

} // namespace

// A conversion routine takes nothing but the technique, so the choice of amplitude is fixed in
// this wrapper and its GZIR twin.
void PCToKernelParams_PZIR(TTechnique& t) {
    ConvertOhmicDrop(t, false);
}

void PCToKernelParams_GZIR(TTechnique& t) {
    ConvertOhmicDrop(t, true);
}

// Adds ZRA first, then PZIR and GZIR from one loop, because these two share most of their record.
void AddOhmicDropRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    {
        TTechniqueRecord r;
        r.TechID = 139;
        r.Name = "ZRA";
        r.ExpCode = 82;
        r.AutoIRangeAllowed = 1;
        r.FileVars = {1, 4, 6, 9, 11, 13};
        r.Defaults = {{"tR", {10}},      {"tR unit", {3}}, {"dER (V)", {0.1}}, {"dtR (s)", {0.5}},
                      {"ti", {300}},     {"ti unit", {3}}, {"tb", {0.5}},      {"tb unit", {3}},
                      {"Im", {10}},      {"unit Im", {2}}, {"dI", {1.0}},      {"unit dI", {2}},
                      {"dt (s)", {0.5}}, {"I Range", {6}}, {"E Range", {0}},   {"Bandwidth", {5}}};
        // The rest and the measurement are tested alike: both have durations, a recording period
        // and a change threshold. The thresholds differ in kind, a potential during the rest and a
        // current during the measurement.
        r.Tests = {Test(&T::TestDuration, "tR", "tR unit"),
                   Test(&T::TestE, "dER (V)", "E Range"),
                   Test(&T::Testdt, "dtR (s)"),
                   Test(&T::TestI, "Im", "unit Im", "I Range"),
                   Test(&T::TestDuration, "tb", "tb unit"),
                   Test(&T::TestDuration, "ti", "ti unit"),
                   Test(&T::TestI, "dI", "unit dI", "I Range"),
                   Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        r.FitRangeAndBandwidth = true;
        // The rest process and the measurement process have separate variable lists. The second
        // holds all the variables of the first plus 11 and 13, and FileVars includes both of
        // these.
        r.Master.Processes = {{0, 3, {159, 158, 6, 9}}, {1, 2, {159, 158, 6, 11, 9, 13}}};
        r.Master.Params = {{"Rest_time_T", KSingle, false},
                           {"Record_every_dEr", KSingle, false},
                           {"Record_every_dTr", KSingle, false},
                           {"t_b", KSingle, false},
                           {"Rest_time_Ti", KSingle, false},
                           {"Record_every_dT", KSingle, false},
                           {"I_max", KSingle, false},
                           {"Record_every_dI", KSingle, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = {1, 2, 3, 4};
        // The conversion writes through HeaderIdx2, so the record must declare the second header.
        // It uses the same bits as the first because its content is copied from there.
        r.Master.HasSecondHeader = true;
        r.Master.SecondHeaderBits = {1, 2, 3, 4};
        r.Conversion = {"PCToKernelParams_ZRA", &PCToKernelParams_ZRA};
        records.push_back(std::move(r));
    }
    // Variables of the file, shared by both determinations. The list of the impedance process
    // below has another order and contains zeros, so neither can stand in for the other.
    const std::vector<int32_t> fileVars = {1,   4,  32, 37, 38, 36, 35,  33, 34, 100,
                                           101, 99, 98, 96, 97, 6,  436, 8,  39};
    const std::vector<int32_t> lines = {32, 33, 34, 35, 6, 8, 0, 96, 97, 98, 436, 0, 0, 4, 39};
    // The false pass comes first, so PZIR (141) is added before GZIR (142).
    for (const bool galvano : {false, true}) {
        TTechniqueRecord r;
        r.TechID = galvano ? 142 : 141;
        r.Name = galvano ? "GZIR" : "PZIR";
        r.ExpCode = galvano ? 85 : 84;
        r.AutoIRangeAllowed = galvano ? 0 : 1;
        r.FileVars = fileVars;
        r.Defaults = {{"f", {100}}, {"unit f", {1}}};
        // The amplitude entries must be those ConvertOhmicDrop reads for the same mode. The
        // current needs a unit entry as well, while the voltage has its unit in its name.
        if (galvano)
            r.Defaults.insert(r.Defaults.end(), {{"Ia", {1.0}}, {"unit Ia", {1}}});
        else
            r.Defaults.push_back({"Va (mV)", {10}});
        // The I Range choice is written with doubles because it is made at run time: an int chosen
        // this way inside braces would be a narrowing conversion to double, which does not
        // compile.
        r.Defaults.insert(r.Defaults.end(), {{"pw", {0.1}},
                                             {"Na", {1}},
                                             {"Rcomp.level (%)", {85}},
                                             {"Rcomp.mode", {0}},
                                             {"I Range", {galvano ? 8.0 : 12.0}},
                                             {"Bandwidth", {5}}});
        // The second test follows the amplitude: a current is checked with its unit and the I
        // Range, a voltage by itself, since these techniques have no E Range entry.
        r.Tests = {Test(&T::TestFrequency, "f", "unit f"),
                   galvano ? Test(&T::TestI, "Ia", "unit Ia", "I Range") : Test(&T::TestE, "Va (mV)"),
                   Test(&T::TestNa, "Na"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestBandwidth, "Bandwidth"),
                   Test(&T::TestIRCompMode, "Rcomp.mode")};
        r.FitRangeAndBandwidth = true;
        // Both processes of a technique use the same state, which depends on whether current or
        // potential is controlled.
        const int state = galvano ? 1 : 2;
        r.Master.Processes = {{0, state, {159, 158, 6, 8}}, {1, state, lines}};
        // The first parameter changes name with the mode and must be the one the conversion sets.
        // The two frequencies are separate parameters although they receive the same value.
        r.Master.Params = {{galvano ? "Amplitude_Current" : "Amplitude_Voltage", KSingle, false},
                           {"Wait_for_steady", KSingle, false},
                           {"Average_N_times", KInteger, false},
                           {"Rcomp_Level", KSingle, false},
                           {"Rcmp_Mode", KInteger, false},
                           {"Initial_frequency", KSingle, false},
                           {"Final_frequency", KSingle, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = {2, 3, 5};
        r.Conversion = galvano ? TConversionRoutine{"PCToKernelParams_GZIR", &PCToKernelParams_GZIR}
                               : TConversionRoutine{"PCToKernelParams_PZIR", &PCToKernelParams_PZIR};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
