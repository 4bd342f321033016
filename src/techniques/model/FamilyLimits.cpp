// The step techniques with limits: CP L, GDYN L, CA L and PDYN L. They are CP, GDYN, CA and PDYN with a
// limit block on every step: three test words, three test values and an exit action, passed to the
// kernel unchanged. A test word packs active (bit 0), logic (bit 1), comparison (bits 2 to 4) and the
// quantity (bits 5 up); the forms compose it and the instrument reads it.
#include "techniques/model/ConversionHelpers.h"
#include "techniques/model/FamilyStepSweep.h"
#include "techniques/model/ModelGuards.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace {

// The limit block: the PC entries (the third test's entries carry the first test's names in the
// catalogue, so they are addressed by their own entries) and the kernel parameters they fill.
struct TLimitParam {
    // Key of the entry in the PC set. The default value and the conversion both take it from here,
    // so a spelling changed in this table changes in both places at once.
    const char* Entry;
    // Name of the kernel parameter, used to declare it in the record and to fill it in the
    // conversion.
    const char* Kernel;
    // Type given to the kernel parameter when it is declared. The conversion does not look at it:
    // integer and single rows are copied by the same call.
    uint8_t Type;
};
// One table drives the defaults, the kernel parameter declarations and the conversion, so a row
// added here reaches all three. The row order is the order in which the parameters follow those of
// the base technique. The fifth and sixth rows are where entry and kernel names differ in meaning:
// "Test2_Value / Test1_Config" fills Test3_Config and "Test1_Config / Test1_Value #2" fills
// Test3_Value.
const TLimitParam kLimitBlock[] = {{"Bandwidth / Test1_Config", "Test1_Config", KInteger},
                                   {"Test1_Config / Test1_Value", "Test1_Value", KSingle},
                                   {"Test2_Config", "Test2_Config", KInteger},
                                   {"Test2_Value", "Test2_Value", KSingle},
                                   {"Test2_Value / Test1_Config", "Test3_Config", KInteger},
                                   {"Test1_Config / Test1_Value #2", "Test3_Value", KSingle},
                                   {"Exit_Cond", "Exit_Cond", KInteger}};

// Copies whole value lists, one row of the table at a time, rather than going step by step. No
// unit factor is applied, so a test value has to be entered in the unit the kernel compares with.
void ConvertLimitBlock(TConvert& c) {
    for (const TLimitParam& p : kLimitBlock)
        c.SetValues(p.Kernel, c.Values(p.Entry));
}

// Linear search that returns the first record with this id. The result refers into the vector
// itself, so it must not be kept across a push_back, which may move the records.
const TTechniqueRecord& Base(const std::vector<TTechniqueRecord>& records, int32_t techID) {
    for (const TTechniqueRecord& r : records)
        if (r.TechID == techID) return r;
    // Throwing stops a limit technique from being built on an empty parameter list when its base
    // is absent, for example 155 when 102 has not been added yet.
    throw EModelError("no technique " + std::to_string(techID));
}

} // namespace

// The hold is converted first, from the entry names CurrentHold builds around "t" and "t unit".
// Bandwidth and the limit block follow, and CloseHold ends the conversion once the values are in
// the master set.
void PCToKernelParams_CPLIMIT(TTechnique& t) {
    TConvert c(t);
    ConvertHold(c, c.Master, CurrentHold("t", "t unit"), true);
    c.SetBandwidth();
    ConvertLimitBlock(c);
    CloseHold(c);
}

// Same sequence as the CP form, but the entry names are the defaults of THoldEntries with one
// replaced: the time unit is called "t unit" in this technique's defaults.
void PCToKernelParams_CALIMIT(TTechnique& t) {
    TConvert c(t);
    THoldEntries e;
    e.TimeUnit = "t unit";
    ConvertHold(c, c.Master, e, false);
    c.SetBandwidth();
    ConvertLimitBlock(c);
    CloseHold(c);
}

// The name of the upper percentage entry is passed in because it is spelled "to(%)" here, without
// a space. It must match the default in the GDYNLIMIT record letter for letter.
void PCToKernelParams_GDYNLIMIT(TTechnique& t) {
    TConvert c(t);
    ConvertCurrentSweep(c, "to(%)");
    ConvertLimitBlock(c);
    c.CloseRanges(false);
}

// Works like the GDYN form, with the sweep helper finding its entries without being given a name.
void PCToKernelParams_PDYNLIMIT(TTechnique& t) {
    TConvert c(t);
    ConvertPotentialSweep(c);
    ConvertLimitBlock(c);
    c.CloseRanges(false);
}

// Needs the step and sweep records (the kernel parameters before the limit block are theirs).
void AddLimitRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    // Builds one default per table row, with a zero for each step: two steps give {0.0, 0.0}. A
    // zero test word has its active bit clear, so the tests start switched off. The final true
    // marks the entry as held per step.
    auto limitDefaults = [](int32_t steps) {
        std::vector<TPCDefault> d;
        for (const TLimitParam& p : kLimitBlock)
            d.push_back({p.Entry, std::vector<double>(static_cast<size_t>(steps), 0.0), true});
        return d;
    };
    // Builds a limit record from its base: file variables and master set are copied, while
    // defaults, tests and conversion are the technique's own. The two current-controlled callers
    // pass 0 for autoIRange and the two potential-controlled ones pass 1.
    auto make = [&](int32_t techID, int32_t baseID, const char* name, uint8_t expCode, uint8_t autoIRange,
                    int32_t steps, std::vector<TPCDefault> defaults, std::vector<TTestDecl> tests,
                    TConversionRoutine conversion) {
        // This reference stays valid because the lambda does not grow the vector. The caller's
        // push_back runs after the finished record has been returned by value.
        const TTechniqueRecord& base = Base(records, baseID);
        TTechniqueRecord r;
        r.TechID = techID;
        r.Name = name;
        r.ExpCode = expCode;
        r.AutoIRangeAllowed = autoIRange;
        r.Steps = steps;
        r.FileVars = base.FileVars;
        r.Defaults = std::move(defaults);
        // The limit entries go behind the technique's own entries and the range and bandwidth
        // entries, which are already in the list.
        for (const TPCDefault& d : limitDefaults(steps))
            r.Defaults.push_back(d);
        r.Tests = std::move(tests);
        r.FitRangeAndBandwidth = true;
        // The copy brings the base's processes, header settings and parameters. It has to come
        // before the loop below, since assigning it afterwards would drop the limit parameters.
        r.Master = base.Master;
        for (const TLimitParam& p : kLimitBlock)
            r.Master.Params.push_back({p.Kernel, p.Type, true});
        r.Conversion = conversion;
        return r;
    };
    // Last entries of the two potential-controlled techniques, CALIMIT and PDYNLIMIT. The
    // current-controlled ones use the list below, which differs in its I Range.
    const std::vector<TPCDefault> closing = {{"I Range", {12}}, {"E Range", {0}}, {"Bandwidth", {5}}};
    // Both lists are taken by value, so a shared tail can be appended to several techniques
    // without being changed.
    auto with = [](std::vector<TPCDefault> d, std::vector<TPCDefault> tail) {
        d.insert(d.end(), tail.begin(), tail.end());
        return d;
    };
    const std::vector<TPCDefault> galvanoClosing = {{"I Range", {7}}, {"E Range", {0}}, {"Bandwidth", {5}}};
    // One step by default, so the per-step entries hold a single value. TestI reads the current
    // with its unit and range, while TestE checks the recording threshold "dE (V)" against the E
    // Range.
    records.push_back(make(155, 102, "CPLIMIT", 96, 0, 1,
                           with({{"I", {0.5}, true},
                                 {"unit I", {1}, true},
                                 {"vs. init.", {0}, true},
                                 {"t", {0.5}, true},
                                 {"t unit", {3}, true},
                                 {"dE (V)", {0.1}},
                                 {"dt (s)", {0.01}},
                                 {"nc cycles", {0}}},
                                galvanoClosing),
                           {Test(&T::TestDuration, "t", "t unit"), Test(&T::Testdt, "dt (s)"),
                            Test(&T::TestI, "I", "unit I", "I Range"), Test(&T::TestE, "dE (V)", "E Range"),
                            Test(&T::TestIRange, "I Range"), Test(&T::TestERange, "E Range"),
                            Test(&T::TestBandwidth, "Bandwidth")},
                           {"PCToKernelParams_CPLIMIT", &PCToKernelParams_CPLIMIT}));
    // Two steps by default: the entries marked true hold two values, and the recording and
    // averaging entries hold one for the whole technique. TestI appears twice, for the step
    // current and for the recording threshold dI, which has a unit of its own.
    records.push_back(make(156, 125, "GDYNLIMIT", 97, 0, 2,
                           with({{"I", {0, 1}, true},
                                 {"unit I", {1, 1}, true},
                                 {"vs. init.", {0, 0}, true},
                                 {"dI/dt", {0, 100}, true},
                                 {"unit dI/dt", {1, 1}, true},
                                 {"dI", {10}},
                                 {"unit dI", {2}},
                                 {"Meas E from (%)", {50}},
                                 {"to(%)", {100}},
                                 {"nc cycles", {0}}},
                                galvanoClosing),
                           {Test(&T::TestI, "I", "unit I", "I Range"),
                            Test(&T::TestdIdt, "dI/dt", "unit dI/dt", "dI", "unit dI"),
                            Test(&T::TestI, "dI", "unit dI", "I Range"), Test(&T::TestIRange, "I Range"),
                            Test(&T::TestERange, "E Range"), Test(&T::TestBandwidth, "Bandwidth"),
                            Test(&T::TestIAverage, "Meas E from (%)", "to(%)")},
                           {"PCToKernelParams_GDYNLIMIT", &PCToKernelParams_GDYNLIMIT}));
    // The roles are swapped compared with CPLIMIT: the potential is the controlled value and dI is
    // the recording threshold, so TestI is applied to "dI" and "unit dI".
    records.push_back(make(157, 101, "CALIMIT", 98, 1, 1,
                           with({{"Ewe (V)", {1.0}, true},
                                 {"vs. init.", {0}, true},
                                 {"t", {0.5}, true},
                                 {"t unit", {3}, true},
                                 {"dI", {0.1}},
                                 {"unit dI", {0}},
                                 {"dt (s)", {0.01}},
                                 {"nc cycles", {0}}},
                                closing),
                           {Test(&T::TestE, "Ewe (V)", "E Range"), Test(&T::TestDuration, "t", "t unit"),
                            Test(&T::Testdt, "dt (s)"), Test(&T::TestI, "dI", "unit dI", "I Range"),
                            Test(&T::TestIRange, "I Range"), Test(&T::TestERange, "E Range"),
                            Test(&T::TestBandwidth, "Bandwidth")},
                           {"PCToKernelParams_CALIMIT", &PCToKernelParams_CALIMIT}));
    // The percentage entry is spelled "to (%)", with a space, in both the default and the test.
    // Tests find their values by these names, so the two must stay identical.
    records.push_back(
        make(158, 124, "PDYNLIMIT", 99, 1, 2,
             with({{"Ewe (V)", {0, 1}, true},
                   {"vs. init.", {0, 0}, true},
                   {"dE/dt (mV/s)", {0, 100}, true},
                   {"dE (V)", {0.01}},
                   {"Meas I from (%)", {50}},
                   {"to (%)", {100}},
                   {"nc cycles", {0}}},
                  closing),
             {Test(&T::TestE, "Ewe (V)", "E Range"), Test(&T::TestdEdt, "dE/dt (mV/s)", "dE (V)"),
              Test(&T::TestE, "dE (V)", "E Range"), Test(&T::TestIRange, "I Range"),
              Test(&T::TestERange, "E Range"), Test(&T::TestBandwidth, "Bandwidth"),
              Test(&T::TestIAverage, "Meas I from (%)", "to (%)")},
             {"PCToKernelParams_PDYNLIMIT", &PCToKernelParams_PDYNLIMIT}));
}

} // namespace lu::techniques
