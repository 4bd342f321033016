/*
 * Reads and writes the remembered settings of the analysis tools, one ini section per tool. Most
 * tools are described by a table that pairs each key with the address of a settings variable and a
 * default, and the same table serves both directions. The filter and the two CV tools take their
 * own path, the latter because their keys depend on reaction steps or on a list of variable
 * length. After reading, the two impedance tools have unusable stored values replaced. A tool
 * without a section name is left alone in both directions.
 */
#include "analysis/AnalysisToolSettings.h"

#include <algorithm>

#include "foundation/IniFields.h"

namespace lu::analysis {

using foundation::ReadIniFields;
using foundation::TIniFields;
using foundation::WriteIniFields;

namespace {

// The table holds pointers into r, so r must outlive it. The prefix goes in front of each key,
// which lets a section hold more than one such record.
TIniFields CVScanFields(const std::string& p, TCVScanSettings& r) {
    return {{p + "ScanType", &r.ScanType, 0},
            {p + "vb", &r.vb, 0.1},
            {p + "Ei", &r.Ei, 0.5},
            {p + "E1", &r.E1, 0.5},
            {p + "E2", &r.E2, -0.3},
            {p + "nbal", &r.nbal, 2},
            {p + "NperBal", &r.NperBal, 100},
            {p + "AddNoise", &r.AddNoise, 0},
            {p + "INoise", &r.INoise, 1},
            {p + "INoiseUnit", &r.INoiseUnit, 2},
            {p + "EweNoise", &r.EweNoise, 0.01}};
}

// The settings that belong to the whole mechanism and not to one step; they are read and written
// after the steps.
TIniFields CVTailFields(const std::string& p, TCVMechanismSettings& r) {
    return {{p + "geometry", &r.Geometry, 0},
            {p + "Radius", &r.Radius, 1},
            {p + "T", &r.T, 25},
            {p + "Rohm", &r.Rohm, 0},
            {p + "Cdl", &r.Cdl, 0}};
}

// Builds keys such as E2.k0 for step 2 with an empty prefix. The dot keeps them apart from the
// scan keys E1 and E2, which share the CVsim section.
std::string StepKey(const std::string& prefix, int step, const char* field) {
    return prefix + "E" + std::to_string(step) + "." + field;
}

uint8_t CountElectronTransfers(const std::string& mechanism) {
    // Counts capital E only: "ECE" gives 2.
    return static_cast<uint8_t>(std::count(mechanism.begin(), mechanism.end(), 'E'));
}

// The keys of a tool in the order they are read; the fields of the global records.
TIniFields ToolFields(int tool, TAnalysisToolSettings& s) {
    // Key names need to be unique only within a tool's section, so plain names such as NbPts or
    // Icorr occur for several tools. Renaming a key loses the value stored under the old name.
    switch (tool) {
    case foundation::kToolLinearInterpolation: {
        auto& r = s.Interpolation;
        return {{"INTPL_SelNbPts", &r.SelNbPts, 1},
                {"INTPL_NbPts", &r.NbPts, 100},
                {"INTPL_Sampling", &r.Sampling, 0.1}};
    }
    case foundation::kToolTafelFit:
        return {{"ftol", &s.Tafel.ftol, 1e-20}, {"nfuncmax", &s.Tafel.nfuncmax, 1000}};
    case foundation::kToolZfit: {
        auto& r = s.Zfit;
        // The position of Zfit_StopOpt, index 5, matters: WriteAnalysisToolSettings picks that
        // entry out by number. Adding or moving entries before it means changing the index there
        // too.
        return {{"SelCycle", &r.SelCycle, 0},         {"method", &r.method, 3},
                {"RandCycle", &r.RandCycle, 0},       {"Chi2Weight", &r.Chi2Weight, 1},
                {"Zfit_Rnd_NbIt", &r.RndNbIt, 10000}, {"Zfit_StopOpt", &r.StopOpt, 1},
                {"Zfit_NbIt", &r.NbIt, 5000},         {"Zfit_ErrRel", &r.ErrRel, 0.001}};
    }
    case foundation::kToolZsim: {
        auto& r = s.Zsim;
        return {{"Zsim_fi", &r.fi, 100},
                {"Zsim_fi_unit", &r.fi_unit, 1},
                {"Zsim_ff", &r.ff, 1},
                {"Zsim_ff_unit", &r.ff_unit, 3},
                {"Zsim_NbPts", &r.NbPts, 10},
                {"Zsim_opt", &r.opt, 0},
                {"Zsim_log_spacing", &r.log_spacing, 0}};
    }
    case foundation::kToolENA: {
        auto& r = s.ENA;
        return {{"ENA_Ewe_trend_corr", &r.EweTrendCorr, 0},
                {"ENA_I_trend_corr", &r.ITrendCorr, 0},
                {"ENA_sel_cycles", &r.SelCycles, 0},
                {"ENA_method", &r.Method, 0},
                {"ENA_ApoWin", &r.ApoWin, 0},
                {"ENA_MEMorder", &r.MEMorder, 10}};
    }
    case foundation::kToolFourier: {
        auto& r = s.Fourier;
        return {{"FOUR_ApoWin", &r.ApoWin, 0},
                {"FOUR_AutoFreq", &r.AutoFreq, 1},
                {"FOUR_FreqMin", &r.FreqMin, 0},
                {"FOUR_FreqMax", &r.FreqMax, 1000},
                {"FOUR_NbFreq", &r.NbFreq, 1024}};
    }
    case foundation::kToolSubtractFiles: {
        auto& r = s.FileSubstraction;
        return {{"Diff_opt", &r.opt, 0},
                {"Diff_NbPts", &r.NbPts, 100},
                {"Diff_PtsPerDecade", &r.PtsPerDecade, 0},
                {"Diff_LogSpacing", &r.LogSpacing, 0},
                {"Diff_dt", &r.dt, 0.1}};
    }
    case foundation::kToolCorrSim: {
        auto& r = s.CorrSim;
        return {{"Ecorr", &r.Ecorr, 120},
                {"Icorr", &r.Icorr, 34},
                {"UseBeta", &r.UseBeta, 1},
                {"Ba", &r.Ba, 80},
                {"Bc", &r.Bc, 190},
                {"Output", &r.Output, 0},
                {"dE", &r.dE, 500},
                {"VaMin", &r.VaMin, 5},
                {"VaMax", &r.VaMax, 60},
                {"E0", &r.E0, 10},
                {"fs", &r.fs, 1},
                {"NbPts", &r.NbPts, 1000},
                {"AddNoise", &r.AddNoise, 1},
                {"NoiseLevel", &r.NoiseLevel, 0.1},
                {"EweNoiseLevel", &r.EweNoiseLevel, 0.1}};
    }
    case foundation::kToolRpSinAmplFit: {
        auto& r = s.RpSinAmpl;
        return {{"Icorr", &r.Icorr, 34}, {"UseBeta", &r.UseBeta, 1},     {"Ba", &r.Ba, 80},
                {"Bc", &r.Bc, 190},      {"sel_Icorr", &r.sel_Icorr, 1}, {"sel_Ba", &r.sel_Ba, 1},
                {"sel_Bc", &r.sel_Bc, 1}};
    }
    case foundation::kToolMultiExpSim: {
        auto& r = s.MultiExpSim;
        TIniFields f{{"N", &r.N, 1}, {"a", &r.a, 0.02}, {"b", &r.b, 2}};
        // All six pairs are stored whatever N is, so the values of terms not in use are kept.
        // Index 0 goes under c1 and k1.
        for (int i = 0; i < 6; ++i) {
            f.push_back({"c" + std::to_string(i + 1), &r.c[i], 1});
            f.push_back({"k" + std::to_string(i + 1), &r.k[i], 1});
        }
        // Appended after the loop so that these keys follow the numbered ones in the table.
        f.insert(f.end(), {{"x0", &r.x0, 0},
                           {"XUnit", &r.XUnit, 4},
                           {"YUnit", &r.YUnit, 6},
                           {"Xmin", &r.Xmin, 0},
                           {"Xmax", &r.Xmax, 10},
                           {"NbPts", &r.NbPts, 500},
                           {"AddNoise", &r.AddNoise, 1},
                           {"NoiseLevel", &r.NoiseLevel, 0.1}});
        return f;
    }
    case foundation::kToolMultiExpFit: {
        auto& r = s.MultiExpFit;
        TIniFields f{{"N", &r.N, 1},
                     {"sel_a", &r.sel_a, 1},
                     {"sel_b", &r.sel_b, 1},
                     {"a", &r.a, 0.02},
                     {"b", &r.b, 2}};
        // Each term has four keys, its two selection flags first and then its two values: sel_c1,
        // sel_k1, c1, k1, then the same for term 2.
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i + 1);
            f.push_back({"sel_c" + n, &r.sel_c[i], 1});
            f.push_back({"sel_k" + n, &r.sel_k[i], 1});
            f.push_back({"c" + n, &r.c[i], 1});
            f.push_back({"k" + n, &r.k[i], 1});
        }
        f.insert(f.end(), {{"x0", &r.x0, 0}, {"InitOpt", &r.InitOpt, 0}});
        return f;
    }
    case foundation::kToolHarmonics: {
        auto& r = s.Harmonics;
        return {{"AutoDetect", &r.AutoDetect, 1}, {"E0", &r.E0, 10}, {"fs", &r.fs, 1}};
    }
    case foundation::kToolPhotovoltaicFit:
        return {{"Ps", &s.Photovoltaic.Ps, 175}, {"S", &s.Photovoltaic.S, 28.5}};
    default:
        // The filter and the two CV tools do not get here, as their readers and writers return
        // earlier. For an unknown tool the table is empty.
        return {};
    }
}

} // namespace

// These names are the section headings in the stored files, so a changed text would leave earlier
// settings unread.
std::string AnalysisToolSection(int tool) {
    switch (tool) {
    case foundation::kToolLinearInterpolation:
        return "Linear Interpolation";
    case foundation::kToolTafelFit:
        return "Tafel";
    case foundation::kToolZfit:
        return "Zfit";
    case foundation::kToolZsim:
        return "Zsim";
    case foundation::kToolENA:
        return "ENA";
    case foundation::kToolFourier:
        return "Fourier Analysis";
    case foundation::kToolSubtractFiles:
        return "File Substraction";
    case foundation::kToolFilter:
        return "Filter";
    case foundation::kToolCorrSim:
        return "CorrSim";
    case foundation::kToolRpSinAmplFit:
        return "RpSinAmpl";
    case foundation::kToolMultiExpSim:
        return "Multi-exponential simulation";
    case foundation::kToolMultiExpFit:
        return "Multi-exponential fit";
    case foundation::kToolHarmonics:
        return "Harmonics Analysis";
    case foundation::kToolCVsim:
        return "CVsim";
    case foundation::kToolCVfit:
        return "CVfit";
    case foundation::kToolPhotovoltaicFit:
        return "Photovoltaic fit";
    default:
        // The empty name tells both the reader and the writer that the tool has no settings to
        // handle.
        return "";
    }
}

// Fills only the part of s that belongs to the given tool; the rest keeps its values. The tools
// with their own readers return early, so only table-driven tools reach the corrections at the
// end.
void ReadAnalysisToolSettings(int tool, const TIniFileP& ini, TAnalysisToolSettings& s) {
    const std::string section = AnalysisToolSection(tool);
    if (section.empty()) return;
    if (tool == foundation::kToolCVsim) {
        ReadCVMechanismSettings(ini, section, "", s.CVsim.Mechanism);
        ReadCVScanSettings(ini, section, "", s.CVsim.Scan);
        return;
    }
    if (tool == foundation::kToolFilter) {
        foundation::ReadFilterToolSettings(ini, section, s.Filter);
        return;
    }
    if (tool == foundation::kToolCVfit) {
        auto& r = s.CVfit;
        ReadCVMechanismSettings(ini, section, "", r.Mechanism);
        // The count comes from an editable file and sizes the list below, so it is held to 0 to
        // 255: a stored 300 gives 255 entries and -2 gives none.
        const int32_t n = std::clamp(ini.ReadInteger(section, "SelVarNb", 0), 0, 255);
        // 255 is the value of an entry that is not stored. The default of -1 used in the loop
        // becomes 255 as well when cast to uint8_t: a count of 3 with only SelVar0=4 gives 4, 255,
        // 255.
        r.SelVar.assign(static_cast<size_t>(n), 255);
        for (int32_t i = 0; i < n; ++i)
            r.SelVar[static_cast<size_t>(i)] =
                static_cast<uint8_t>(ini.ReadInteger(section, "SelVar" + std::to_string(i), -1));
        ReadIniFields(
            ini, section,
            {{"MaxIT", &r.MaxIT, 1000}, {"ftol", &r.ftol, 1e-6}, {"MaxSeconds", &r.MaxSeconds, 300}});
        return;
    }
    ReadIniFields(ini, section, ToolFields(tool, s));
    // The zero corrections compare the values as stored.
    if (tool == foundation::kToolZfit) {
        auto& r = s.Zfit;
        // A key that is present with the value 0 is not covered by the table's default, so zero
        // counts and a zero error limit are replaced here by the same numbers. A stop option above
        // 1 becomes 1.
        if (r.RndNbIt == 0) r.RndNbIt = 10000;
        if (r.StopOpt > 1) r.StopOpt = 1;
        if (r.NbIt == 0) r.NbIt = 5000;
        if (r.ErrRel == 0.0f) r.ErrRel = 0.001f;
    } else if (tool == foundation::kToolZsim) {
        auto& r = s.Zsim;
        // The unit is reset together with the frequency, because the default number is meant in
        // its own unit: 100 goes with unit 1, and 1 with unit 3. A stored unit is kept when its
        // frequency is not zero.
        if (r.fi == 0.0f) r.fi = 100, r.fi_unit = 1;
        if (r.ff == 0.0f) r.ff = 1, r.ff_unit = 3;
        if (r.NbPts == 0) r.NbPts = 10;
    }
}

void WriteAnalysisToolSettings(int tool, TIniFileP& ini, const TAnalysisToolSettings& settings) {
    const std::string section = AnalysisToolSection(tool);
    if (section.empty()) return;
    TAnalysisToolSettings s = settings; // the fields are bound by address, read and written alike
    if (tool == foundation::kToolCVsim) {
        WriteCVMechanismSettings(ini, section, "", s.CVsim.Mechanism);
        WriteCVScanSettings(ini, section, "", s.CVsim.Scan);
        return;
    }
    if (tool == foundation::kToolFilter) {
        foundation::WriteFilterToolSettings(ini, section, s.Filter);
        return;
    }
    if (tool == foundation::kToolCVfit) {
        auto& r = s.CVfit;
        WriteCVMechanismSettings(ini, section, "", r.Mechanism);
        // The reader takes only as many entries as this count says, so SelVar keys of higher
        // number left from a longer list have no effect.
        ini.WriteInteger(section, "SelVarNb", static_cast<int32_t>(r.SelVar.size()));
        for (size_t i = 0; i < r.SelVar.size(); ++i)
            ini.WriteInteger(section, "SelVar" + std::to_string(i), r.SelVar[i]);
        WriteIniFields(ini, section,
                       {{"MaxIT", &r.MaxIT, 0}, {"ftol", &r.ftol, 0}, {"MaxSeconds", &r.MaxSeconds, 0}});
        return;
    }
    TIniFields fields = ToolFields(tool, s);
    if (tool == foundation::kToolZfit) {
        // Written with the stop option last.
        const foundation::TIniField stop = fields[5];
        fields.erase(fields.begin() + 5);
        fields.push_back(stop);
    }
    WriteIniFields(ini, section, fields);
}

void ReadCVMechanismSettings(const TIniFileP& ini, const std::string& section, const std::string& prefix,
                             TCVMechanismSettings& rec) {
    // A missing mechanism is read as "E", a single electron transfer, and a longer text is cut to
    // ten characters.
    rec.Mechanism = foundation::ReadIniText(ini, section, prefix + "mechanism", "E").substr(0, 10);
    // All five steps are read whatever the mechanism says, so steps without stored keys get the
    // defaults. The order must be ascending, because each step from the second on takes a value
    // from the one before.
    for (int i = 1; i <= 5; ++i) {
        TCVStep& st = rec.Steps[static_cast<size_t>(i - 1)];
        TIniFields f{{StepKey(prefix, i, "z"), &st.z, -1},
                     {StepKey(prefix, i, "E0"), &st.E0, 0.2},
                     {StepKey(prefix, i, "k0"), &st.k0, 0.001},
                     {StepKey(prefix, i, "af"), &st.af, 0.5}};
        // Only the first step has its own starting concentrations and its own DA in the file.
        if (i == 1) {
            f.insert(f.end(), {{StepKey(prefix, i, "CA0"), &st.CA0, 0.01},
                               {StepKey(prefix, i, "CB0"), &st.CB0, 0},
                               {StepKey(prefix, i, "DA"), &st.DA, 1e-5}});
        } else {
            // The later steps start with zero concentrations, and their DA is the DB of the
            // previous step, already read in the last pass. With nothing stored, step 1 has DB
            // 5e-6 and step 2 therefore gets DA 5e-6.
            st.CA0 = 0;
            st.CB0 = 0;
            st.DA = rec.Steps[static_cast<size_t>(i - 2)].DB;
        }
        // Added after the branch because every step has this key.
        f.push_back({StepKey(prefix, i, "DB"), &st.DB, 5e-6});
        ReadIniFields(ini, section, f);
    }
    ReadIniFields(ini, section, CVTailFields(prefix, rec));
}

void WriteCVMechanismSettings(TIniFileP& ini, const std::string& section, const std::string& prefix,
                              const TCVMechanismSettings& rec) {
    // A working copy, since the field tables take addresses of variables that can be changed and
    // rec is const.
    TCVMechanismSettings copy = rec;
    ini.WriteString(section, prefix + "mechanism", copy.Mechanism.substr(0, 10));
    // Only the steps the mechanism uses are written, five at most: "ECE" writes E1 and E2. The
    // reader, by contrast, asks for all five.
    const int n = std::min<int>(CountElectronTransfers(copy.Mechanism), 5);
    for (int i = 1; i <= n; ++i) {
        TCVStep& st = copy.Steps[static_cast<size_t>(i - 1)];
        TIniFields f{{StepKey(prefix, i, "z"), &st.z, 0},
                     {StepKey(prefix, i, "E0"), &st.E0, 0},
                     {StepKey(prefix, i, "k0"), &st.k0, 0},
                     {StepKey(prefix, i, "af"), &st.af, 0}};
        // CA0, CB0 and DA are written for step 1 alone, as the reader sets them itself for the
        // later steps. A different DA in a later step would therefore not come back.
        if (i == 1)
            f.insert(f.end(), {{StepKey(prefix, i, "CA0"), &st.CA0, 0},
                               {StepKey(prefix, i, "CB0"), &st.CB0, 0},
                               {StepKey(prefix, i, "DA"), &st.DA, 0}});
        f.push_back({StepKey(prefix, i, "DB"), &st.DB, 0});
        WriteIniFields(ini, section, f);
    }
    WriteIniFields(ini, section, CVTailFields(prefix, copy));
}

void ReadCVScanSettings(const TIniFileP& ini, const std::string& section, const std::string& prefix,
                        TCVScanSettings& rec) {
    // Reading and writing the scan share one table, so a key added there is handled in both
    // directions.
    ReadIniFields(ini, section, CVScanFields(prefix, rec));
}

void WriteCVScanSettings(TIniFileP& ini, const std::string& section, const std::string& prefix,
                         const TCVScanSettings& rec) {
    // Copied for the same reason as the mechanism: the table needs addresses in a record that is
    // not const.
    TCVScanSettings copy = rec;
    WriteIniFields(ini, section, CVScanFields(prefix, copy));
}

} // namespace lu::analysis
