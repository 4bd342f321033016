// The pulse voltammetries: DPV, SWV, NPV, RNPV, DNPV and DPA. One step, one process, single-valued kernel
// parameters; the conversion only changes units (mV and ms to V and s, a duration with its unit to
// seconds, percentages to fractions). The instrument builds the pulse train from these values.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

// A kernel parameter of the family and the PC entry it comes from: value x factor, or value x the time
// factor of a unit entry, or (integers) the entry's value.
struct TPulseParam {
    // Must be the name of a parameter in the master kernel set; AddPulseRecords declares the set
    // from this same field, so the declaration and the conversion cannot drift apart.
    const char* Kernel;
    uint8_t Type;
    const char* Entry;
    // Applied when the type is not KInteger and TimeUnit is null; ConvertPulse ignores it in the
    // other two cases.
    double Factor = 1.0;
    // Null selects the plain Factor. When set, it names the PC entry holding the unit, and that
    // unit's factor replaces Factor.
    const char* TimeUnit = nullptr;
};

// One row of the family table. ConvertPulse walks Params to fill the kernel set, and
// AddPulseRecords turns the same row into the record's defaults, tests and parameter declarations,
// so a new pulse technique needs a row here plus its routine in kRoutines.
struct TPulseKind {
    int32_t TechID;
    const char* Name;
    uint8_t ExpCode;
    // Doubles as the list of entries the technique owns: Has() searches it to decide which tests
    // apply. Removing a default therefore also removes or changes tests.
    std::vector<TPCDefault> Defaults;
    std::vector<TPulseParam> Params;
    // Entry names handed to TestTPulse in this order: the period (ST or P) where there is one,
    // then PW, then PPW. SWV has PW alone, DNPV and DPA have all three.
    std::vector<TTestArg> TimeArgs; // TestTPulse
    // The step height SH for DPV, SWV and DNPV, the pulse height PH for NPV and RNPV, and PPH for
    // DPA.
    const char* HeightEntry;        // TestEPulse
};

// The shared parameters below are copied into the rows of PulseKinds, so a change to one reaches
// each technique that lists it.
const TPulseParam kEi{"Ei", KSingle, "Ei (V)"};
const TPulseParam kOCi{"OCi", KInteger, "Ei (V) / vs. init."};
const TPulseParam kRest{"Rest_time_Ti", KSingle, "ti", 1.0, "ti unit"};
const TPulseParam kEf{"Ef", KSingle, "Ef (V)"};
const TPulseParam kOCf{"OCf", KInteger, "Ef (V) / vs. init."};
// Millivolts to volts: the DPA default of 50 becomes 0.05.
const TPulseParam kPPH{"PPH", KSingle, "PPH (mV)", 0.001};
// Milliseconds to seconds: 25 becomes 0.025.
const TPulseParam kPPW{"PPW", KSingle, "PPW (ms)", 0.001};
const TPulseParam kPH{"PH", KSingle, "PH (mV)", 0.001};
const TPulseParam kPW{"PW", KSingle, "PW (ms)", 0.001};
const TPulseParam kSH{"SH", KSingle, "SH (mV)", 0.001};
const TPulseParam kST{"ST", KSingle, "ST (ms)", 0.001};
const TPulseParam kP{"P", KSingle, "P (ms)", 0.001};
const TPulseParam kTp{"Tp", KSingle, "tp", 1.0, "tp unit"};
const TPulseParam kBegin{"Begin_measuring_I", KSingle, "Meas I from (%)", 0.01};
const TPulseParam kEnd{"End_measuring_I", KSingle, "to (%)", 0.01};

// Initial and final potentials with their references, the rest time, then the pulse parameters and the
// closing current window, ranges and bandwidth.
std::vector<TPCDefault> Defaults(double ei, double ef, std::vector<TPCDefault> pulse) {
    std::vector<TPCDefault> d = {{"Ei (V)", {ei}}, {"Ei (V) / vs. init.", {0}},
                                 {"ti", {1.0}},    {"ti unit", {3}},
                                 {"Ef (V)", {ef}}, {"Ef (V) / vs. init.", {0}}};
    // The technique's own entries go between the potentials and the closing window, ranges and
    // bandwidth, so the entry order is the same for the five techniques built here.
    d.insert(d.end(), pulse.begin(), pulse.end());
    for (TPCDefault tail : std::initializer_list<TPCDefault>{{"Meas I from (%)", {80}},
                                                             {"to (%)", {100}},
                                                             {"I Range", {8}},
                                                             {"E Range", {0}},
                                                             {"Bandwidth", {5}}})
        d.push_back(tail);
    return d;
}

// Built once, on the first call, and kept for the rest of the program, which is why Kind() can
// hand out references into it.
const std::vector<TPulseKind>& PulseKinds() {
    static const std::vector<TPulseKind> kinds = [] {
        const std::vector<TPCDefault> npv = {{"PH (mV)", {10}}, {"PW (ms)", {25}}, {"ST (ms)", {100}}};
        // DPA does not go through Defaults(): it has no final potential, adds a second pulse, a
        // period and tp, and calls its reference entry "vs. init.".
        std::vector<TPCDefault> dpa = {
            {"Ei (V)", {0.4}},  {"vs. init.", {0}}, {"ti", {1.0}},     {"ti unit", {3}},
            {"PPH (mV)", {50}}, {"PPW (ms)", {25}}, {"PH (mV)", {10}}, {"PW (ms)", {10}},
            {"P (ms)", {100}},  {"tp", {100}},      {"tp unit", {3}},  {"Meas I from (%)", {80}},
            {"to (%)", {100}},  {"I Range", {8}},   {"E Range", {0}},  {"Bandwidth", {5}}};
        // Same kernel parameter OCi, read from DPA's differently named entry. The copy leaves kOCi
        // untouched for the other techniques.
        TPulseParam dpaOCi = kOCi;
        dpaOCi.Entry = "vs. init.";
        // The row order sets the order in which records are added. The IDs must stay contiguous
        // from 127, since AddPulseRecords computes an index from them.
        return std::vector<TPulseKind>{
            {127,
             "DPV",
             70,
             Defaults(-0.2, 0.5,
                      {{"PH (mV)", {2.5}}, {"PW (ms)", {100}}, {"SH (mV)", {5}}, {"ST (ms)", {500}}}),
             {kEi, kOCi, kRest, kEf, kOCf, kPH, kPW, kSH, kST, kBegin, kEnd},
             {"ST (ms)", "PW (ms)"},
             "SH (mV)"},
            {128,
             "SWV",
             71,
             Defaults(-0.5, 0.5, {{"PH (mV)", {25}}, {"PW (ms)", {50}}, {"SH (mV)", {10}}}),
             {kEi, kOCi, kRest, kEf, kOCf, kPH, kPW, kSH, kBegin, kEnd},
             {"PW (ms)"},
             "SH (mV)"},
            {129,
             "NPV",
             72,
             Defaults(-0.5, 0.5, npv),
             {kEi, kOCi, kRest, kEf, kOCf, kPH, kPW, kST, kBegin, kEnd},
             {"ST (ms)", "PW (ms)"},
             "PH (mV)"},
            {130,
             "RNPV",
             73,
             Defaults(-0.5, 0.5, npv),
             {kEi, kOCi, kRest, kEf, kOCf, kPH, kPW, kST, kBegin, kEnd},
             {"ST (ms)", "PW (ms)"},
             "PH (mV)"},
            {131,
             "DNPV",
             74,
             Defaults(-0.2, 0.6,
                      {{"PH (mV)", {10}},
                       {"PPW (ms)", {50}},
                       {"PW (ms)", {10}},
                       {"SH (mV)", {50}},
                       {"ST (ms)", {100}}}),
             {kEi, kOCi, kRest, kEf, kOCf, kPH, kPPW, kPW, kSH, kST, kBegin, kEnd},
             {"ST (ms)", "PW (ms)", "PPW (ms)"},
             "SH (mV)"},
            {132,
             "DPA",
             75,
             dpa,
             {kEi, dpaOCi, kRest, kPPH, kPPW, kPH, kPW, kP, kTp, kBegin, kEnd},
             {"P (ms)", "PW (ms)", "PPW (ms)"},
             "PPH (mV)"}};
    }();
    return kinds;
}

// Linear search over six rows. An ID outside the table throws instead of returning a default row.
const TPulseKind& Kind(int32_t techID) {
    for (const TPulseKind& k : PulseKinds())
        if (k.TechID == techID) return k;
    throw EModelError("no pulse technique " + std::to_string(techID));
}

// Works through the technique's parameter list, so one routine serves the whole family. For DPV
// with its defaults, PH 2.5 mV is stored as 0.0025 and ST 500 ms as 0.5.
void ConvertPulse(TTechnique& t, int32_t techID) {
    TConvert c(t);
    for (const TPulseParam& p : Kind(techID).Params) {
        // The integer case is tested first: the potential references are codes, not quantities,
        // and must not be scaled.
        if (p.Type == KInteger)
            c.Set(p.Kernel, c.Int(p.Entry));
        else if (p.TimeUnit)
            c.Set(p.Kernel, c.Value(p.Entry) * c.Factor(kUnitTime, p.TimeUnit));
        else
            c.Set(p.Kernel, p.Factor * c.Value(p.Entry));
    }
    c.SetBandwidth();
    c.CloseRanges(false);
}

// Looks the entry up among the defaults, which saves keeping separate flags for each technique.
bool Has(const TPulseKind& k, const char* entry) {
    for (const TPCDefault& d : k.Defaults)
        if (d.Entry == entry) return true;
    return false;
}

} // namespace

// A conversion routine receives just the technique, so each wrapper supplies the ID that selects
// its row.
void PCToKernelParams_DPV(TTechnique& t) {
    ConvertPulse(t, 127);
}
void PCToKernelParams_SWV(TTechnique& t) {
    ConvertPulse(t, 128);
}
void PCToKernelParams_NPV(TTechnique& t) {
    ConvertPulse(t, 129);
}
void PCToKernelParams_RNPV(TTechnique& t) {
    ConvertPulse(t, 130);
}
void PCToKernelParams_DNPV(TTechnique& t) {
    ConvertPulse(t, 131);
}
void PCToKernelParams_DPA(TTechnique& t) {
    ConvertPulse(t, 132);
}

void AddPulseRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    // In order of TechID, starting at 127; a routine in the wrong place would convert with another
    // technique's parameters.
    static const TConversionRoutine kRoutines[] = {
        {"PCToKernelParams_DPV", &PCToKernelParams_DPV},   {"PCToKernelParams_SWV", &PCToKernelParams_SWV},
        {"PCToKernelParams_NPV", &PCToKernelParams_NPV},   {"PCToKernelParams_RNPV", &PCToKernelParams_RNPV},
        {"PCToKernelParams_DNPV", &PCToKernelParams_DNPV}, {"PCToKernelParams_DPA", &PCToKernelParams_DPA}};
    for (const TPulseKind& k : PulseKinds()) {
        TTechniqueRecord r;
        r.TechID = k.TechID;
        r.Name = k.Name;
        r.ExpCode = k.ExpCode;
        r.AutoIRangeAllowed = 0;
        r.Steps = 1;
        r.FileVars = {1, 4, 6, 11, 13};
        r.Defaults = k.Defaults;
        // DPA is the one row with a "PPH (mV)" entry, so its presence tells DPA from the sweeping
        // techniques.
        const bool dpa = Has(k, "PPH (mV)");
        r.Tests.push_back(Test(&T::TestE, "Ei (V)", "E Range"));
        if (!dpa) r.Tests.push_back(Test(&T::TestE, "Ef (V)", "E Range"));
        r.Tests.push_back(Test(&T::TestDuration, "ti", "ti unit"));
        // The heights are in mV while the potentials tested above are in V, hence the extra
        // argument 1000 on the mV entries.
        if (dpa) r.Tests.push_back(Test(&T::TestE, "PPH (mV)", "E Range", TTestArg::Num(1000)));
        r.Tests.push_back(Test(&T::TestE, "PH (mV)", "E Range", TTestArg::Num(1000)));
        if (Has(k, "SH (mV)")) r.Tests.push_back(Test(&T::TestE, "SH (mV)", "E Range", TTestArg::Num(1000)));
        if (dpa) r.Tests.push_back(Test(&T::TestDuration, "tp", "tp unit"));
        r.Tests.push_back(Test(&T::TestIRange, "I Range"));
        r.Tests.push_back(Test(&T::TestERange, "E Range"));
        r.Tests.push_back(Test(&T::TestBandwidth, "Bandwidth"));
        r.Tests.push_back(Test(&T::TestIAverage, "Meas I from (%)", "to (%)"));
        // Filled by hand because the number of timing entries varies from one to three; unused
        // places keep their empty value.
        TTestDecl timing{&T::TestTPulse, {}};
        for (size_t i = 0; i < k.TimeArgs.size(); ++i)
            timing.Args[i] = k.TimeArgs[i];
        r.Tests.push_back(timing);
        r.Tests.push_back(Test(&T::TestEPulse, k.HeightEntry));
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 2, {159, 158, 6, 11, 13}}};
        // The final false declares a single value, not one per step, in agreement with Steps = 1.
        for (const TPulseParam& p : k.Params)
            r.Master.Params.push_back({p.Kernel, p.Type, false});
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        // TechID 127 gives index 0 (DPV) and 132 gives index 5 (DPA).
        r.Conversion = kRoutines[k.TechID - 127];
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
