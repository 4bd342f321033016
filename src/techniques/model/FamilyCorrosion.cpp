// The corrosion techniques: the corrosion potential against time (EVT), the polarisation scans (LP, GC,
// CPP, PDP) and the potentiostatic pitting (PSP). Each begins with a rest at open circuit (process 0);
// the scans and holds that follow are process 1, with a second header (suffix "_2") of their own.
#include "techniques/model/ConversionHelpers.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace techid = catalogue::techid;

namespace {

// Joins the lists in the order given, which becomes the order of the record's defaults, tests or
// parameters. The parts are copied, because the elements of an initializer_list are const; the
// shared lists can therefore be used again for the next record. Empty parts add nothing.
template <class V> std::vector<V> Concat(std::initializer_list<std::vector<V>> parts) {
    std::vector<V> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The scan potentials of LP, GC, CPP and PDP, in kernel step order.
std::vector<std::string> ScanPotentials(int32_t techID) {
    // The number of names returned becomes the number of kernel steps in ConvertScan, so it has to
    // agree with Steps in the technique's record: 2 for LP and PDP, 3 for GC and CPP. Each name is
    // also the stem of a second key, the one ending in " / vs. init.".
    switch (techID) {
    case techid::LP:
        return {"Ei (V)", "EL (V)"};
    case techid::GC:
        return {"Ei (V)", "EL1 (V)", "EL2 (V)"};
    case techid::CPP:
        return {"Ei (V)", "EL (V)", "Ef (V)"};
    // PDP comes through here and scans between the same two entries as LP.
    default:
        return {"Ei (V)", "EL (V)"};
    }
}

// Used by all six techniques for the opening rest. The entered time is multiplied by the factor of
// its unit entry, so the kernel parameter does not depend on the unit the user chose.
void ConvertRest(TConvert& c) {
    c.Set("Rest_time_T", c.Value("tR") * c.Factor(kUnitTime, "tR unit"));
}

// Only for techniques whose parameter list declares "t_b": CPP, PDP and PSP. The pitting current
// is set by the callers.
void SetPitting(TConvert& c) {
    c.Set("t_b", c.Value("tb") * c.Factor(kUnitTime, "tb unit"));
}

// The first header's ranges and hardware settings.
void FirstHeaderRanges(TConvert& c) {
    // Writes through HeaderIdx alone. The second header receives its settings from the later
    // CopyIndexAdv call, so this function has to run before that. EVT does not use it, as its PC
    // list has no range or bandwidth entries.
    const TParamsHeaderIdx& h = c.T.HeaderIdx;
    c.SetBandwidth();
    c.Master.SetIRange(h, c.Int("I Range"));
    c.Master.SetERange(h, c.Int("E Range"), *c.T.Settings);
    c.Master.SetHardSettings(h, *c.T.Settings);
}

// Common conversion of LP, GC, CPP and PDP. It writes the steps first, then the rest, the
// recording conditions and the measuring window, and finally the two headers. `techID` decides
// which potentials are read and which optional parameters are written; a parameter is written only
// for the techniques that declare it.
void ConvertScan(TTechnique& t, int32_t techID) {
    TConvert c(t);
    // `pitting` covers CPP and PDP, while `cpp` marks what CPP has alone: the hold, its record
    // period and the final current.
    const bool cpp = techID == techid::CPP, pitting = techID == techid::CPP || techID == techid::PDP;
    const std::vector<std::string> potentials = ScanPotentials(techID);
    const auto m = static_cast<int32_t>(potentials.size());
    // The step count is set before the indexed writes below. With GC it is 3, and steps 0, 1 and 2
    // take "Ei (V)", "EL1 (V)" and "EL2 (V)", by default -0.1, 0.5 and 0.
    c.Master.SetStepsNumber(m);
    for (int32_t k = 0; k < m; ++k)
        c.Set("Voltage_scan", c.Value(potentials[static_cast<size_t>(k)]), k);
    // The reference key is built from the potential's key: "EL1 (V)" gives "EL1 (V) / vs. init.".
    // A new potential therefore needs a default under both names.
    for (int32_t k = 0; k < m; ++k)
        c.Set("vs_initial_scan", c.Int(potentials[static_cast<size_t>(k)] + " / vs. init."), k);
    // There is a single rate entry but the parameter exists per step, so the same value is
    // repeated for each. The factor turns mV/s into V/s: the default 0.167 becomes 0.000167.
    for (int32_t k = 0; k < m; ++k)
        c.Set("Scan_Rate", 0.001 * c.Value("dE/dt (mV/s)"), k);
    ConvertRest(c);
    if (pitting) SetPitting(c);
    c.Set("Record_every_dEr", c.Value("dER (V)"));
    c.Set("Record_every_dTr", c.Value("dtR (s)"));
    // Only LP and GC declare "Scan_number", which is why the pitting scans skip it. GC stores 1
    // and LP stores 0.
    if (!pitting) c.Set("Scan_number", techID == techid::GC ? 1 : 0);
    if (cpp) {
        // The entry is a number in the PC list; any value other than zero switches the hold on.
        c.Set("Hold", c.Value("Hold EL") != 0);
        c.Set("Record_every_dT", c.Value("dt (s)"));
    }
    c.Set("Record_every_dE", c.Value("dE (V)"));
    c.Set("Average_over_dE", c.Value("Average") != 0);
    // Currents are scaled by their own unit entries, so "Ip" and "If" may be entered in different
    // units.
    if (pitting) c.Set("I_pitting", c.Value("Ip") * c.Factor(kUnitCurrent, "unit Ip"));
    if (cpp) c.Set("I_f", c.Value("If") * c.Factor(kUnitCurrent, "unit If"));
    // The window is entered in percent and stored as fractions: the defaults 80 and 100 become 0.8
    // and 1.
    c.Set("Begin_measuring_I", 0.01 * c.Value("Meas I from (%)"));
    c.Set("End_measuring_I", 0.01 * c.Value("to (%)"));
    FirstHeaderRanges(c);
    // Averaging is read back from the parameter stored above, so the time base follows what the
    // kernel will be given. The call must stay after the "Average_over_dE" write.
    c.Master.AdaptAndSetTimeBase(t.HeaderIdx,
                                 catalogue::VarToDouble(c.Master.GetValue(c.K("Average_over_dE"))) != 0);
    // The first header belongs to the rest, so its period is the rest's own "Record_every_dTr".
    c.Master.AdjustRecordPeriod(t.HeaderIdx, c.K("Record_every_dTr"));
    // No range, bandwidth or time base is set for the second header directly. The copy must come
    // after all work on the first header's settings, or the scan would miss some of them.
    c.Master.CopyIndexAdv(t.HeaderIdx2, t.HeaderIdx);
    // CPP is the only scan here with a "Record_every_dT". It is adjusted on the second header
    // after the copy, because it concerns process 1 and not the rest.
    if (cpp) c.Master.AdjustRecordPeriod(t.HeaderIdx2, c.K("Record_every_dT"));
}

} // namespace

// The rest is the whole technique, so there is one header, no step count and no averaging. No
// ranges are written either: the record has no entries for them and its header bits are only 4 and
// 5.
void PCToKernelParams_EVT(TTechnique& t) {
    TConvert c(t);
    ConvertRest(c);
    c.Set("Record_every_dEr", c.Value("dER (V)"));
    c.Set("Record_every_dTr", c.Value("dtR (s)"));
    c.Master.SetHardSettings(t.HeaderIdx, *t.Settings);
    c.Master.AdaptAndSetTimeBase(t.HeaderIdx, false);
    c.Master.AdjustRecordPeriod(t.HeaderIdx, c.K("Record_every_dTr"));
}

void PCToKernelParams_LP(TTechnique& t) {
    // The number is the TechID of the record that names this conversion. ConvertScan compares it
    // with the catalogue's codes, so the record, this call and the catalogue have to agree; the
    // three functions below follow the same rule.
    ConvertScan(t, 134);
}
void PCToKernelParams_GC(TTechnique& t) {
    ConvertScan(t, 135);
}
void PCToKernelParams_CPP(TTechnique& t) {
    ConvertScan(t, 136);
}
void PCToKernelParams_PDP(TTechnique& t) {
    ConvertScan(t, 137);
}

// One potentiostatic hold after the rest. Its potential and duration are plain parameters without
// a step index, so no step count is set here, unlike in ConvertScan. Both headers are still
// needed, one for the rest and one for the hold.
void PCToKernelParams_PSP(TTechnique& t) {
    TConvert c(t);
    ConvertRest(c);
    // A second duration beside "Rest_time_T", with its own value and unit entries, "ti" and "ti
    // unit".
    c.Set("Rest_time_Ti", c.Value("ti") * c.Factor(kUnitTime, "ti unit"));
    SetPitting(c);
    c.Set("Ei", c.Value("Ei (V)"));
    // With a single potential the reference key is just "vs. init.", without the potential's name
    // in front as in the scans.
    c.Set("OCi", c.Int("vs. init."));
    c.Set("Record_every_dEr", c.Value("dER (V)"));
    c.Set("Record_every_dTr", c.Value("dtR (s)"));
    c.Set("Record_every_dT", c.Value("dt (s)"));
    c.Set("I_pitting", c.Value("Ip") * c.Factor(kUnitCurrent, "unit Ip"));
    c.Set("Record_every_dI", c.Value("dI") * c.Factor(kUnitCurrent, "unit dI"));
    FirstHeaderRanges(c);
    // False because this technique has no averaging parameter to consult.
    c.Master.AdaptAndSetTimeBase(t.HeaderIdx, false);
    c.Master.AdjustRecordPeriod(t.HeaderIdx, c.K("Record_every_dTr"));
    c.Master.CopyIndexAdv(t.HeaderIdx2, t.HeaderIdx);
    // The two headers take different periods: the rest uses "dtR (s)" and the hold "dt (s)". The
    // order is the same as in ConvertScan, with the copy first and the second header's own period
    // after it.
    c.Master.AdjustRecordPeriod(t.HeaderIdx2, c.K("Record_every_dT"));
}

// Builds the six records from shared pieces, so that entries common to several techniques are
// declared once. A change to one of these pieces reaches each record that joins it; where a
// technique needs another value, it lists its own entries in place of the piece.
void AddCorrosionRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    const std::vector<TPCDefault> rest = {
        {"tR", {1.0}}, {"tR unit", {3}}, {"dER (V)", {0.1}}, {"dtR (s)", {0.5}}};
    // Joined by the four scans. PSP writes its own three entries, as its current range starts at 6
    // and not at 12.
    const std::vector<TPCDefault> closing = {{"I Range", {12}}, {"E Range", {0}}, {"Bandwidth", {5}}};
    const std::vector<TKernelParamDecl> restParams = {{"Rest_time_T", KSingle, false},
                                                      {"Record_every_dEr", KSingle, false},
                                                      {"Record_every_dTr", KSingle, false}};
    // The flag true marks parameters with one value per step, which ConvertScan writes with the
    // step index; those marked false are written once.
    const std::vector<TKernelParamDecl> scanParams = {
        {"Voltage_scan", KSingle, true}, {"vs_initial_scan", KInteger, true}, {"Scan_Rate", KSingle, true}};
    const std::vector<TKernelParamDecl> windowParams = {{"Record_every_dE", KSingle, false},
                                                        {"Average_over_dE", KBoolean, false},
                                                        {"Begin_measuring_I", KSingle, false},
                                                        {"End_measuring_I", KSingle, false}};
    // The element type is fixed here because the nested braces used in the calls below give the
    // compiler nothing to deduce it from.
    const auto join = Concat<TKernelParamDecl>;
    const auto withDefaults = Concat<TPCDefault>;
    const auto tests = Concat<TTestDecl>;
    // "dER (V)" is tested against "E Range", so this list suits only techniques having that entry.
    // EVT has none and declares its own version without it.
    const std::vector<TTestDecl> restTests = {Test(&T::TestDuration, "tR", "tR unit"),
                                              Test(&T::TestE, "dER (V)", "E Range"),
                                              Test(&T::Testdt, "dtR (s)")};
    const std::vector<TTestDecl> rangeTests = {Test(&T::TestIRange, "I Range"),
                                               Test(&T::TestERange, "E Range"),
                                               Test(&T::TestBandwidth, "Bandwidth")};
    // Makes one range test for each potential. The names passed should be those ScanPotentials
    // returns for the same technique, so that each converted step is tested.
    auto potentialTests = [](std::initializer_list<const char*> entries) {
        std::vector<TTestDecl> all;
        for (const char* e : entries)
            all.push_back(Test(&T::TestE, e, "E Range"));
        return all;
    };
    // Common frame of the techniques with two processes: the rest as process 0 and what follows as
    // process 1, each with a full header. Steps, defaults, tests, parameters and conversion remain
    // for the caller. PSP starts from it too and then replaces the parts that describe a scan.
    auto scanRecord = [&](int32_t techID, const char* name, uint8_t expCode) {
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        r.AutoIRangeAllowed = 1;
        r.FileVars = {1, 4, 19, 6, 11};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 3, {159, 158, 6}}, {1, 2, {159, 158, 19, 11, 6}}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Master.HasSecondHeader = true;
        r.Master.SecondHeaderBits = kFullHeader;
        return r;
    };
    const std::vector<TTestDecl> sweepTests = {Test(&T::TestdEdt, "dE/dt (mV/s)", "dE (V)"),
                                               Test(&T::TestE, "dE (V)", "E Range")};
    const std::vector<TTestDecl> average = {Test(&T::TestIAverage, "Meas I from (%)", "to (%)")};
    // The step "dE (V)" is left out because it differs between the scans: 0.001 for LP and GC,
    // 0.01 for CPP and PDP.
    const std::vector<TPCDefault> window = {
        {"dE/dt (mV/s)", {0.167}}, {"Average", {1}}, {"Meas I from (%)", {80}}, {"to (%)", {100}}};
    {
        TTechniqueRecord r;
        // Built without `scanRecord`, since that would give it a second process and a second
        // header.
        r.TechID = 133;
        r.Name = "EVT";
        r.ExpCode = 76;
        r.AutoIRangeAllowed = 0;
        r.FileVars = {1, 4, 6, 9};
        r.Defaults = rest;
        r.Tests = {Test(&T::TestDuration, "tR", "tR unit"), Test(&T::TestE, "dER (V)"),
                   Test(&T::Testdt, "dtR (s)")};
        r.Master.Processes = {{0, 3, {159, 158, 6, 9}}};
        r.Master.Params = restParams;
        r.Master.HasHeader = true;
        r.Master.HeaderBits = {4, 5};
        r.Conversion = {"PCToKernelParams_EVT", &PCToKernelParams_EVT};
        records.push_back(std::move(r));
    }
    {
        // Two steps, one for each of the two potentials converted, "Ei (V)" and "EL (V)".
        TTechniqueRecord r = scanRecord(134, "LP", 77);
        r.Steps = 2;
        r.Defaults = withDefaults({rest,
                                   {{"Ei (V)", {-0.025}},
                                    {"Ei (V) / vs. init.", {0}},
                                    {"EL (V)", {0.025}},
                                    {"EL (V) / vs. init.", {0}},
                                    {"dE (V)", {0.001}}},
                                   window,
                                   closing});
        r.Tests = tests({restTests, potentialTests({"Ei (V)", "EL (V)"}), sweepTests, rangeTests, average});
        // LP and GC have the same parameter list, with "Scan_number" between the rest and the
        // scan; they differ in the number of steps and in the value stored there.
        r.Master.Params = join({restParams, {{"Scan_number", KInteger, false}}, scanParams, windowParams});
        r.Conversion = {"PCToKernelParams_LP", &PCToKernelParams_LP};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = scanRecord(135, "GC", 78);
        r.Steps = 3;
        r.Defaults = withDefaults({rest,
                                   {{"Ei (V)", {-0.1}},
                                    {"Ei (V) / vs. init.", {0}},
                                    {"EL1 (V)", {0.5}},
                                    {"EL1 (V) / vs. init.", {0}},
                                    {"EL2 (V)", {0}},
                                    {"EL2 (V) / vs. init.", {0}},
                                    {"dE (V)", {0.001}}},
                                   window,
                                   closing});
        r.Tests = tests(
            {restTests, potentialTests({"Ei (V)", "EL1 (V)", "EL2 (V)"}), sweepTests, rangeTests, average});
        r.Master.Params = join({restParams, {{"Scan_number", KInteger, false}}, scanParams, windowParams});
        r.Conversion = {"PCToKernelParams_GC", &PCToKernelParams_GC};
        records.push_back(std::move(r));
    }
    // Used by PDP and PSP. CPP has the same four entries but other values, 100 for "Ip" and 0.1
    // for "tb", and so lists them itself.
    const std::vector<TPCDefault> pittingDefaults = {
        {"Ip", {50}}, {"unit Ip", {2}}, {"tb", {0.5}}, {"tb unit", {3}}};
    const std::vector<TTestDecl> pittingTests = {Test(&T::TestI, "Ip", "unit Ip", "I Range"),
                                                 Test(&T::TestDuration, "tb", "tb unit")};
    {
        TTechniqueRecord r = scanRecord(136, "CPP", 79);
        r.Steps = 3;
        r.Defaults = withDefaults({rest,
                                   {{"Ei (V)", {-0.1}},
                                    {"Ei (V) / vs. init.", {0}},
                                    {"EL (V)", {0.5}},
                                    {"EL (V) / vs. init.", {0}},
                                    {"Ef (V)", {0}},
                                    {"Ef (V) / vs. init.", {0}},
                                    {"Ip", {100}},
                                    {"unit Ip", {2}},
                                    {"tb", {0.1}},
                                    {"tb unit", {3}},
                                    {"Hold EL", {1}},
                                    {"If", {0}},
                                    {"unit If", {2}},
                                    {"dt (s)", {0.1}},
                                    {"dE (V)", {0.01}}},
                                   window,
                                   closing});
        r.Tests = tests({restTests,
                         potentialTests({"Ei (V)", "EL (V)", "Ef (V)"}),
                         sweepTests,
                         pittingTests,
                         {Test(&T::TestI, "If", "unit If", "I Range"), Test(&T::Testdt, "dt (s)")},
                         rangeTests,
                         average});
        // Declares each optional parameter that ConvertScan writes when `cpp` is set: "Hold",
        // "Record_every_dT" and "I_f". If one were dropped here, its write in the conversion would
        // have no parameter to go to.
        r.Master.Params = join({restParams,
                                {{"t_b", KSingle, false}, {"Hold", KBoolean, false}},
                                scanParams,
                                {{"Record_every_dT", KSingle, false}},
                                windowParams,
                                {{"I_pitting", KSingle, false}, {"I_f", KSingle, false}}});
        r.Conversion = {"PCToKernelParams_CPP", &PCToKernelParams_CPP};
        records.push_back(std::move(r));
    }
    {
        // The pitting scan without the return: compared with CPP it has no "Ef (V)", hold, final
        // current or "dt (s)", so its second header gets no period adjustment.
        TTechniqueRecord r = scanRecord(137, "PDP", 80);
        r.Steps = 2;
        r.Defaults = withDefaults({rest,
                                   {{"Ei (V)", {0}},
                                    {"Ei (V) / vs. init.", {0}},
                                    {"EL (V)", {0.5}},
                                    {"EL (V) / vs. init.", {0}},
                                    {"dE (V)", {0.01}}},
                                   pittingDefaults,
                                   window,
                                   closing});
        r.Tests = tests(
            {restTests, potentialTests({"Ei (V)", "EL (V)"}), sweepTests, pittingTests, rangeTests, average});
        r.Master.Params = join({restParams,
                                {{"t_b", KSingle, false}},
                                scanParams,
                                windowParams,
                                {{"I_pitting", KSingle, false}}});
        r.Conversion = {"PCToKernelParams_PDP", &PCToKernelParams_PDP};
        records.push_back(std::move(r));
    }
    {
        TTechniqueRecord r = scanRecord(138, "PSP", 81);
        // Overrides the value `scanRecord` set for the scans; FileVars and Processes are replaced
        // below for the same reason.
        r.AutoIRangeAllowed = 0;
        r.Steps = 1;
        r.FileVars = {1, 4, 6, 8};
        r.Defaults = withDefaults({rest,
                                   {{"Ei (V)", {0.2}}, {"vs. init.", {0}}, {"ti", {300}}, {"ti unit", {3}}},
                                   pittingDefaults,
                                   {{"dI", {1.0}},
                                    {"unit dI", {2}},
                                    {"dt (s)", {0.5}},
                                    {"I Range", {6}},
                                    {"E Range", {0}},
                                    {"Bandwidth", {5}}}});
        r.Tests = tests({restTests,
                         potentialTests({"Ei (V)"}),
                         pittingTests,
                         {Test(&T::TestDuration, "ti", "ti unit"),
                          Test(&T::TestI, "dI", "unit dI", "I Range"), Test(&T::Testdt, "dt (s)")},
                         rangeTests});
        // The hold's process drops codes 19 and 11 of the scans and takes 8 instead, in line with
        // the FileVars above. The rest's process is unchanged.
        r.Master.Processes = {{0, 3, {159, 158, 6}}, {1, 2, {159, 158, 6, 8}}};
        r.Master.Params = join({restParams,
                                {{"Ei", KSingle, false},
                                 {"OCi", KInteger, false},
                                 {"t_b", KSingle, false},
                                 {"Rest_time_Ti", KSingle, false},
                                 {"Record_every_dT", KSingle, false},
                                 {"I_pitting", KSingle, false},
                                 {"Record_every_dI", KSingle, false}}});
        r.Conversion = {"PCToKernelParams_PSP", &PCToKernelParams_PSP};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
