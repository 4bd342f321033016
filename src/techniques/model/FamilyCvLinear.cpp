// CV linear: a cyclic voltammetry between four potentials at one scan rate, made in two forms that share
// parameters and conversion: exp code 124 (recording by potential done by the instrument) and exp code
// 133, the fast form, which records by time and turns a potential step into the time the scan takes to
// cover it. A technique moves between the two with ChangeExpCode.
#include "techniques/model/ConversionHelpers.h"
#include "catalogue/TechniqueCodes.h"
#include "techniques/model/TechniqueRecords.h"

namespace lu::techniques {

namespace expcode = catalogue::expcode;

namespace {

inline constexpr uint8_t kUnitScanRate = 10;
// A recording interval that never comes: a year of 365.25 days, in seconds; a potential step of 1000 V.
inline constexpr double kNeverByTime = 31557600.0, kNeverByPotential = 1000.0;

} // namespace

void PCToKernelParams_CVANALOG(TTechnique& t) {
    TConvert c(t);
    static const char* const kPotentials[4] = {"Ei (V)", "E1 (V)", "E2 (V)", "Ef (V)"};
    const double rate = c.Value("dE/dt") * c.Factor(kUnitScanRate, "Unit dE/dt");
    c.Master.SetStepsNumber(4);
    for (int32_t k = 0; k < 4; ++k) {
        const std::string e = kPotentials[k];
        c.Set("Voltage_step", c.Value(e), k);
        c.Set("vs_initial", c.Int(e + " / vs. init."), k);
        c.Set("Scan_Rate", rate, k);
    }
    c.Set("Average", c.Value("Average") != 0);
    c.Set("N_Cycles", c.Int("nc cycles"));
    c.SetBandwidth();
    const TParamsHeaderIdx& h = t.HeaderIdx;
    c.Master.SetIRange(h, c.Int("I Range"));
    c.Master.SetERange(h, c.Int("E Range"), *t.Settings);
    c.Master.SetHardSettings(h, *t.Settings);
    c.Set("Record_every_dT", c.Value("Checked dt") != 0 ? c.Value("dt (s)") : kNeverByTime);
    if (c.Value("Checked dE") == 0) {
        c.Set("Record_every_dE", kNeverByPotential);
    } else if (t.FileParams->ExpCode() == expcode::UCVANALOG) {
        // A scan that does not move keeps the time rule's interval.
        if (rate != 0) c.Set("Record_every_dT", c.Value("dE (V)") / rate);
        c.Set("Record_every_dE", kNeverByPotential);
    } else {
        c.Set("Record_every_dE", c.Value("dE (V)"));
    }
    c.Master.AdaptAndSetTimeBase(h, catalogue::VarToDouble(c.Master.GetValue(c.K("Average"))) != 0);
}

void AddCvLinearRecords(std::vector<TTechniqueRecord>& records) {
    using T = TTechnique;
    for (const bool fast : {false, true}) {
        TTechniqueRecord r;
        r.TechID = fast ? 172 : 168;
        r.Name = "CVANALOG";
        r.ExpCode = fast ? 133 : 124;
        r.AutoIRangeAllowed = 1;
        r.Steps = 4;
        r.FileVars = {1, 4, 6, 11, 24};
        r.Defaults = {{"Ei (V)", {0}},     {"Ei (V) / vs. init.", {2}},
                      {"E1 (V)", {1.0}},   {"E1 (V) / vs. init.", {0}},
                      {"E2 (V)", {-1.0}},  {"E2 (V) / vs. init.", {0}},
                      {"Ef (V)", {0}},     {"Ef (V) / vs. init.", {2}},
                      {"dE/dt", {1.0}},    {"Unit dE/dt", {2}},
                      {"Checked dE", {0}}, {"dE (V)", {0.001}},
                      {"Checked dt", {1}}, {"dt (s)", {0.001}},
                      {"Average", {0}},    {"nc cycles", {0}},
                      {"I Range", {12}},   {"E Range", {0}},
                      {"Bandwidth", {5}},  {"Acq us", {fast ? 1.0 : 0.0}}};
        r.Tests = {Test(&T::TestE, "Ei (V)", "E Range"),
                   Test(&T::TestE, "E1 (V)", "E Range"),
                   Test(&T::TestE, "E2 (V)", "E Range"),
                   Test(&T::TestE, "Ef (V)", "E Range"),
                   Test(&T::TestdEdt, "dE/dt", "dE (V)", "Unit dE/dt", "Checked dE"),
                   Test(&T::TestdtIf, "dt (s)", "Checked dt"),
                   Test(&T::Testdt, "dE (V)", "dE/dt", "Unit dE/dt", "Checked dE"),
                   Test(&T::TestE, "dE (V)", "E Range"),
                   Test(&T::TestIRange, "I Range"),
                   Test(&T::TestERange, "E Range"),
                   Test(&T::TestBandwidth, "Bandwidth")};
        r.FitRangeAndBandwidth = true;
        r.Master.Processes = {{0, 2, {159, 158, 11, 6}}};
        r.Master.Params = {{"Voltage_step", KSingle, true},     {"vs_initial", KInteger, true},
                           {"Scan_Rate", KSingle, true},        {"Record_every_dE", KSingle, false},
                           {"Record_every_dT", KSingle, false}, {"Average", KBoolean, false},
                           {"N_Cycles", KInteger, false}};
        r.Master.HasHeader = true;
        r.Master.HeaderBits = kFullHeader;
        r.Conversion = {"PCToKernelParams_CVANALOG", &PCToKernelParams_CVANALOG};
        records.push_back(std::move(r));
    }
}

} // namespace lu::techniques
