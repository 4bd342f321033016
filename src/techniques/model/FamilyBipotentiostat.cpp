// The bipotentiostat techniques: a first technique on the master channel (CV for CV_CA, CP for CP_CA, CA
// for CA_CA) and a chronoamperometry on the other selected channels. One PC list holds both parts; the
// master set carries the channel masks, the second set (its own file and header) the master's mask.
// The second part's durations are seconds whatever their unit; its "Checked ..." switches are the
// forms' own and change nothing here.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/FamilyStepSweep.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

// The range, bandwidth and time-base entries of one part.
struct TPartRanges {
    // These are keys into the PC list, not values: CloseSet looks each one up through c.Int. Both
    // parts have their own keys, so in CV_CA the first part reads "I Range CV" while the second
    // reads "I Range CA".
    const char* IRange;
    const char* ERange;
    const char* Bandwidth;
};

// Finishes either parameter set once its own values are converted. `h` has to be the index table
// that belongs to `set`: HeaderIdx for the master set, HeaderIdxSlv for the second one.
// `averaging` goes to the time base. `adjust` may be true only for a set that declares
// "Record_every_dT", because that parameter is looked up by name.
void CloseSet(TConvert& c, TKernelParameters& set, const TParamsHeaderIdx& h, const TPartRanges& r,
              bool averaging, bool adjust) {
    // A negative index means that the set has no such parameter. Stopping here leaves the set
    // without any of the writes below and keeps the negative value from being used as a position
    // in SetValue.
    const int32_t bandwidth = h[TParamsHeaderIdx::Bandwidth];
    if (bandwidth < 0) throw EModelError("no kernel parameter \"Bandwidth\"");
    set.SetValue(bandwidth, 0, c.Int(r.Bandwidth));
    set.SetIRange(h, c.Int(r.IRange));
    // Settings is dereferenced here and in the next call, so the technique must have it before any
    // conversion starts.
    set.SetERange(h, c.Int(r.ERange), *c.T.Settings);
    set.SetHardSettings(h, *c.T.Settings);
    set.AdaptAndSetTimeBase(h, averaging);
    // Comes last because it works on the "Record_every_dT" the conversion has already stored, with
    // the header whose time base was just set.
    if (adjust) set.AdjustRecordPeriod(h, TConvert::K(set, "Record_every_dT"));
}

// The chronoamperometry of the other channels, in seconds; its "master" follows the master set's.
void ConvertSecondPart(TConvert& c, const THoldEntries& e, const TPartRanges& r) {
    // Every record built below asks for a second set through ESecondSet::SlaveWithComm. A
    // technique without one is refused before anything of the second part is written, though the
    // master set is complete by then.
    if (!c.T.KernelParams2) throw EModelError("no second kernel parameter set");
    TKernelParameters& second = *c.T.KernelParams2;
    // The last argument is false for the voltage holds and true for the one current hold, the
    // first part of CP_CA.
    ConvertHold(c, second, e, false);
    // The mask is read from the master set at this moment, so it must be in place there before the
    // conversion runs; a mask changed later does not reach the second set by this path.
    TConvert::Set(second, "master", c.Master.GetValue(c.K("master"), 0));
    // A hold has no averaging window, hence false; the second set declares "Record_every_dT",
    // hence true.
    CloseSet(c, second, c.T.HeaderIdxSlv, r, false, true);
}

// Gathers the PC keys of a second part in the form ConvertHold takes. The seven strings are
// positional and of one type, so two swapped arguments would still compile and read the wrong
// entries.
THoldEntries SecondEntries(const char* level, const char* reference, const char* time, const char* record,
                           const char* recordUnit, const char* period, const char* cycles) {
    THoldEntries e;
    e.Level = level;
    e.Reference = reference;
    e.Time = time;
    // No unit key is given for the second part, which is how its duration comes to be taken in
    // seconds: 0.5 under "t (s)" stays 0.5.
    e.TimeUnit.clear();
    e.Record = record;
    e.RecordUnit = recordUnit;
    e.Period = period;
    // CV_CA and CP_CA pass an empty key here. CA_CA passes "nc cycles", the one cycle entry in its
    // PC list.
    e.Cycles = cycles;
    return e;
}

} // namespace

// The scan is converted and closed in the master set first, then the hold goes to the second set.
// The second part comes last because it copies the "master" value out of the master set.
void PCToKernelParams_CVCA(TTechnique& t) {
    TConvert c(t);
    ConvertCvScan(c);
    // Taken from the converted kernel parameter and not from the PC entry "Average", so this line
    // has to follow ConvertCvScan.
    const bool averaging = catalogue::VarToDouble(c.Master.GetValue(c.K("Average_over_dE"))) != 0;
    // No record period is adjusted for the scan: its parameter list records by "Record_every_dE"
    // and has no "Record_every_dT" to look up.
    CloseSet(c, c.Master, t.HeaderIdx, {"I Range CV", "E Range CV", "Bandwidth CV"}, averaging, false);
    ConvertSecondPart(c,
                      SecondEntries("Ewe (V)", "Ewe (V) / vs. init.", "t (s)", "dI", "unit dI", "dt (s)", ""),
                      {"I Range CA", "E Range CA", "Bandwidth CA"});
}

void PCToKernelParams_CPCA(TTechnique& t) {
    TConvert c(t);
    // Starts from the usual entries of a current hold, then replaces the two keys this PC list
    // spells differently. Keys with a slash are ordinary keys and must match the Defaults of the
    // record letter for letter; the duration, for instance, stands under "vs. init. / t" and its
    // unit under "t / t unit".
    THoldEntries e = CurrentHold("vs. init. / t", "t / t unit");
    e.Reference = "unit I / vs. init.";
    e.Period = "dE (V) / dt (s)";
    ConvertHold(c, c.Master, e, true);
    CloseSet(c, c.Master, t.HeaderIdx, {"I Range CP", "E Range CP", "Bandwidth CP"}, false, true);
    // Entries of the second part that would clash with the first carry the suffix " #2", as in
    // "vs. init. / t #2"; the others are already distinct.
    ConvertSecondPart(c,
                      SecondEntries("Ewe (V)", "Ewe (V) / vs. init.", "vs. init. / t #2", "dI", "unit dI",
                                    "unit dI / dt (s)", ""),
                      {"I Range CA", "E Range CA", "Bandwidth CA"});
}

void PCToKernelParams_CACA(TTechnique& t) {
    TConvert c(t);
    // Level and Cycles are not assigned, so the first hold uses the keys THoldEntries starts with;
    // only the keys that differ in this PC list are replaced.
    THoldEntries e;
    e.Reference = "Ewe (V) / vs. init.";
    e.Time = "vs. init. / t";
    e.TimeUnit = "t / t unit";
    e.Record = "t unit / dI";
    e.RecordUnit = "dI / unit dI";
    e.Period = "unit dI / dt (s)";
    ConvertHold(c, c.Master, e, false);
    CloseSet(c, c.Master, t.HeaderIdx, {"I Range", "E Range", "Bandwidth"}, false, true);
    // The level of the second hold stands under "Checked dI Master / Ewe (V)", a potential with
    // the default 1.0. The shorter key "Checked dI Master" is a separate entry that the conversion
    // does not read.
    ConvertSecondPart(c,
                      SecondEntries("Checked dI Master / Ewe (V)", "Ewe (V) / vs. init. #2",
                                    "vs. init. / t #2", "t unit / dI #2", "dI / unit dI #2",
                                    "unit dI / dt (s) #2", "nc cycles"),
                      {"I Range Slave", "E Range Slave", "Bandwidth Slave"});
}

// Appends three records to the list, CVCA, CPCA and CACA, and leaves those already in it alone. A
// PC key appears in a record's defaults, its tests, its fitted ranges and its conversion, so a
// renamed key has to change in all of them.
void AddBipotentiostatRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    // Each master set ends with these two parameters. Their names must stay equal to
    // MasterMaskParam and AllMaskParam, set in `make`.
    const std::vector<TKernelParamDecl> masks = {{"master", KInteger, false}, {"slaves", KInteger, false}};
    // One declaration list serves the second set of all three techniques, since that part is a
    // chronoamperometry each time. It has "master", which ConvertSecondPart writes, but no
    // "slaves".
    const std::vector<TKernelParamDecl> second = {
        {"Voltage_step", KSingle, true},  {"vs_initial", KInteger, true},
        {"Duration_step", KSingle, true}, {"Record_every_dT", KSingle, false},
        {"N_Cycles", KInteger, false},    {"Record_every_dI", KSingle, false},
        {"Step_number", KInteger, false}, {"master", KInteger, false}};
    // Fills what the three techniques share; steps, file variables, defaults, tests, master
    // parameters and conversion are left to the caller. `state` belongs to the master's process
    // only: 2 for CVCA and CACA, 1 for CPCA, while the second set's process has 2 in each case.
    auto make = [&](int32_t techID, const char* name, uint8_t expCode, uint8_t autoIRange, int state) {
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        r.AutoIRangeAllowed = autoIRange;
        r.FileVars2 = {1, 4, 6, 8, 24};
        r.Master.Processes = {{0, state, {159, 158, 6, 8, 24}}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Second = ESecondSet::SlaveWithComm;
        r.MasterMaskParam = "master";
        r.AllMaskParam = "slaves";
        r.SecondSet.Processes = {{0, 2, {159, 158, 6, 8, 24}}};
        r.SecondSet.Params = second;
        r.SecondSet.HasHeader = true;
        r.SecondSet.HeaderBits = kFullHeader;
        return r;
    };
    // Takes its list by value, so the caller's braces become the copy that is extended. The masks
    // go last: the nine scan parameters of CVCA become eleven.
    auto join = [&](std::vector<TKernelParamDecl> own) {
        own.insert(own.end(), masks.begin(), masks.end());
        return own;
    };
    {
        TTechniqueRecord r = make(161, "CVCA", 120, 1, 2);
        // The per-step defaults of the hold, "Ewe (V)", its reference and "t (s)", hold five
        // values each to agree with this count.
        r.Steps = 5;
        r.FileVars = {1, 4, 19, 6, 11, 24};
        // Replaces the buffer variables `make` gave the master's process, adding codes 19 and 11,
        // which FileVars also lists. The second set keeps the common ones.
        r.Master.Processes[0].BufVars = {159, 158, 19, 11, 6, 24};
        r.Defaults = {{"Ei (V)", {0}},
                      {"Ei (V) / vs. init.", {0}},
                      {"E1 (V)", {1.0}},
                      {"E1 (V) / vs. init.", {0}},
                      {"E2 (V)", {-1.0}},
                      {"E2 (V) / vs. init.", {0}},
                      {"Ef (V)", {0}},
                      {"Ef (V) / vs. init.", {0}},
                      {"dE/dt (mV/s)", {100}},
                      {"dE (V)", {0.01}},
                      {"Average", {1}},
                      {"Meas I from (%)", {50}},
                      {"to (%)", {100}},
                      {"nc cycles", {0}},
                      {"I Range CV", {12}},
                      {"E Range CV", {0}},
                      {"Bandwidth CV", {5}},
                      {"Ewe (V)", {1, 1, 1, 1, 1}, true},
                      {"Ewe (V) / vs. init.", {0, 0, 0, 0, 0}, true},
                      {"t (s)", {0.5, 0.5, 0.5, 0.5, 0.5}, true},
                      {"dI", {50000}},
                      {"unit dI", {0}},
                      {"Checked dI", {0}},
                      {"dt (s)", {0.01}},
                      {"I Range CA", {12}},
                      {"E Range CA", {0}},
                      {"Bandwidth CA", {5}}};
        // Each value is tested against the range of the part that applies it: the scan potentials
        // against "E Range CV", the hold level against "E Range CA". "dE (V)" is tested twice,
        // once together with the scan rate and once as a potential.
        r.Tests = {Test(&T::TestE, "Ei (V)", "E Range CV"),
                   Test(&T::TestE, "E1 (V)", "E Range CV"),
                   Test(&T::TestE, "E2 (V)", "E Range CV"),
                   Test(&T::TestE, "Ef (V)", "E Range CV"),
                   Test(&T::TestdEdt, "dE/dt (mV/s)", "dE (V)"),
                   Test(&T::TestE, "dE (V)", "E Range CV"),
                   Test(&T::TestIRange, "I Range CV"),
                   Test(&T::TestERange, "E Range CV"),
                   Test(&T::TestBandwidth, "Bandwidth CV"),
                   Test(&T::TestIAverage, "Meas I from (%)", "to (%)"),
                   Test(&T::TestE, "Ewe (V)", "E Range CA"),
                   Test(&T::TestDuration, "t (s)"),
                   Test(&T::Testdt, "dt (s)"),
                   Test(&T::TestIRange, "I Range CA"),
                   Test(&T::TestERange, "E Range CA"),
                   Test(&T::TestBandwidth, "Bandwidth CA")};
        // One pair for each part, so that a current range is matched with the bandwidth of its own
        // part.
        r.FittedRanges = {{"I Range CV", "Bandwidth CV"}, {"I Range CA", "Bandwidth CA"}};
        r.Master.Params = join({{"Voltage_step", KSingle, true},
                                {"vs_initial", KInteger, true},
                                {"Scan_Rate", KSingle, true},
                                {"Record_every_dE", KSingle, false},
                                {"Average_over_dE", KBoolean, false},
                                {"Begin_measuring_I", KSingle, false},
                                {"End_measuring_I", KSingle, false},
                                {"N_Cycles", KInteger, false},
                                {"Scan_number", KInteger, false}});
        r.Conversion = {"PCToKernelParams_CVCA", &PCToKernelParams_CVCA};
        records.push_back(std::move(r));
    }
    {
        // The only one of the three whose first part controls a current, and the only one with
        // AutoIRangeAllowed at 0.
        TTechniqueRecord r = make(163, "CPCA", 121, 0, 1);
        r.Steps = 1;
        r.FileVars = {1, 4, 6, 8, 24};
        r.Defaults = {{"I", {0.5}, true},
                      {"unit I", {1}, true},
                      {"unit I / vs. init.", {0}, true},
                      {"vs. init. / t", {0.5}, true},
                      {"t / t unit", {3}, true},
                      {"dE (V)", {50000}},
                      {"dE (V) / dt (s)", {0.01}},
                      {"nc cycles", {0}},
                      {"I Range CP", {7}},
                      {"E Range CP", {0}},
                      {"Bandwidth CP", {5}},
                      {"Checked dE", {0}},
                      {"Ewe (V)", {1.0}, true},
                      {"Ewe (V) / vs. init.", {0}, true},
                      {"vs. init. / t #2", {0}, true},
                      {"t / t unit #2", {3}, true},
                      {"dI", {50000}},
                      {"unit dI", {0}},
                      {"unit dI / dt (s)", {0.01}},
                      {"I Range CA", {10}},
                      {"E Range CA", {0}},
                      {"Bandwidth CA", {5}},
                      {"Checked dI", {0}}};
        // A current needs three keys for its test, the value, its unit and its range; a potential
        // needs just the value and its range.
        r.Tests = {Test(&T::TestDuration, "vs. init. / t", "t / t unit"),
                   Test(&T::Testdt, "dE (V) / dt (s)"),
                   Test(&T::TestI, "I", "unit I", "I Range CP"),
                   Test(&T::TestIRange, "I Range CP"),
                   Test(&T::TestERange, "E Range CP"),
                   Test(&T::TestBandwidth, "Bandwidth CP"),
                   Test(&T::TestE, "Ewe (V)", "E Range CA"),
                   Test(&T::TestDuration, "vs. init. / t #2", "t / t unit #2"),
                   Test(&T::Testdt, "unit dI / dt (s)"),
                   Test(&T::TestIRange, "I Range CA"),
                   Test(&T::TestERange, "E Range CA"),
                   Test(&T::TestBandwidth, "Bandwidth CA")};
        r.FittedRanges = {{"I Range CP", "Bandwidth CP"}, {"I Range CA", "Bandwidth CA"}};
        // Has "Record_every_dT" beside "Record_every_dE", which is what allows the conversion to
        // ask CloseSet for the period adjustment.
        r.Master.Params = join({{"Current_step", KSingle, true},
                                {"vs_initial", KInteger, true},
                                {"Duration_step", KSingle, true},
                                {"Record_every_dE", KSingle, false},
                                {"Record_every_dT", KSingle, false},
                                {"N_Cycles", KInteger, false},
                                {"Step_number", KInteger, false}});
        r.Conversion = {"PCToKernelParams_CPCA", &PCToKernelParams_CPCA};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = make(165, "CACA", 122, 1, 2);
        r.Steps = 1;
        r.FileVars = {1, 4, 6, 8, 24};
        // Both parts are holds with the same kind of entries, so most keys of the second differ
        // from the first by " #2", and its ranges by "Slave".
        r.Defaults = {{"Ewe (V)", {1.0}, true},
                      {"Ewe (V) / vs. init.", {0}, true},
                      {"vs. init. / t", {0.5}, true},
                      {"t / t unit", {3}, true},
                      {"t unit / dI", {50000}},
                      {"dI / unit dI", {0}},
                      {"unit dI / dt (s)", {0.01}},
                      {"nc cycles", {0}},
                      {"I Range", {12}},
                      {"E Range", {0}},
                      {"Bandwidth", {5}},
                      {"Checked dI Master", {0}},
                      {"Checked dI Master / Ewe (V)", {1.0}, true},
                      {"Ewe (V) / vs. init. #2", {0}, true},
                      {"vs. init. / t #2", {0}, true},
                      {"t / t unit #2", {3}, true},
                      {"t unit / dI #2", {50000}},
                      {"dI / unit dI #2", {0}},
                      {"unit dI / dt (s) #2", {0.01}},
                      {"I Range Slave", {12}},
                      {"E Range Slave", {0}},
                      {"Bandwidth Slave", {5}},
                      {"Checked dI Slave", {0}}};
        r.Tests = {Test(&T::TestE, "Ewe (V)", "E Range"),
                   Test(&T::TestDuration, "vs. init. / t", "t / t unit"),
                   Test(&T::Testdt, "unit dI / dt (s)"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth"),
                   Test(&T::TestE, "Checked dI Master / Ewe (V)", "E Range Slave"),
                   Test(&T::TestDuration, "vs. init. / t #2"),
                   Test(&T::TestIRange, "I Range Slave"),
                   Test(&T::TestERange, "E Range Slave"),
                   Test(&T::TestBandwidth, "Bandwidth Slave")};
        r.FittedRanges = {{"I Range", "Bandwidth"}, {"I Range Slave", "Bandwidth Slave"}};
        // These seven parameters are those of the second set, in the same order. After `join` the
        // two sets differ only by "slaves", which the master alone has.
        r.Master.Params = join({{"Voltage_step", KSingle, true},
                                {"vs_initial", KInteger, true},
                                {"Duration_step", KSingle, true},
                                {"Record_every_dT", KSingle, false},
                                {"N_Cycles", KInteger, false},
                                {"Record_every_dI", KSingle, false},
                                {"Step_number", KInteger, false}});
        r.Conversion = {"PCToKernelParams_CACA", &PCToKernelParams_CACA};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
