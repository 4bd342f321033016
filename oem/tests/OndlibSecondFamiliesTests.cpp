// The techniques with limits, the zero resistance ammeter, the sinusoidal polarisations, modular pulse,
// chrono-coulometry, CV linear, the trigger and multiplexer techniques and the bipotentiostat pairs run on
// the simulated cell as an instrument runs them.
#include "OemLibraries.h"
#include "TechniqueTable.h"
#include "VqcFile.h"
#include "vqc_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lu::oem::test {
namespace {

struct TPadRow {
    int32_t TechIndex = 0;
    int32_t Process = 0;
    int32_t Pad = 0;
    double Time = 0;
    std::map<int32_t, double> Values; // by column id (counters, cycle and step numbers as integers)
};

// One loaded technique: its file and its kernel values.
struct TLoad {
    const char* File;
    std::vector<TVqcParam> Params;
};

// Per-step values of a single parameter.
void Steps(std::vector<TVqcParam>& p, const char* name, const std::vector<float>& values) {
    for (size_t k = 0; k < values.size(); ++k)
        p.push_back(SingleParam(name, values[k], static_cast<int32_t>(k)));
}
void IntSteps(std::vector<TVqcParam>& p, const char* name, const std::vector<int32_t>& values) {
    for (size_t k = 0; k < values.size(); ++k)
        p.push_back(IntParam(name, values[k], static_cast<int32_t>(k)));
}

// A limit test word: active, its logic with the next test, comparison ("<" 0, ">" 1), quantity (0 Ewe,
// 3 I, 4 Q).
int32_t Word(bool andNext, int comparison, int quantity) {
    return 1 | (andNext ? 2 : 0) | (comparison << 2) | (quantity << 5);
}

class OndlibSecondFamilies : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(L.MissingEntries, 0);
        L.SimCtl_Reset();
        ASSERT_EQ(L.SimCtl_SetClockSpeed(0.0), 0);
        TDeviceInfos info{};
        ASSERT_EQ(L.Vr_Connect("127.0.0.1", 5, &Id, &info), 0);
    }

    void Cell(const char* name, double value) {
        ASSERT_EQ(L.SimCtl_SetCellParameter("127.0.0.1", 255, name, value), 0);
    }

    void Load(uint8_t ch, const std::vector<TLoad>& sequence) {
        for (size_t k = 0; k < sequence.size(); ++k) {
            const auto& s = sequence[k];
            ASSERT_EQ(L.Vr_LoadTechnique(Id, ch, (OemFolder() + s.File).c_str(), s.Params.data(),
                                         static_cast<int32_t>(s.Params.size()), k == 0,
                                         k + 1 == sequence.size(), 0),
                      0)
                << s.File;
            Specs[ch].push_back(SpecOf(s.File));
        }
    }

    // The CV & CA pair as the program loads it: a CV on channel 1 (0 -> 0.5 -> -0.5 -> 0 V at 0.1 V/s, a
    // point every 10 mV), master of a 0.4 V hold on channel 2 recorded every 0.1 s.
    void LoadCvCaPair() {
        std::vector<TVqcParam> master;
        Steps(master, "Voltage_step", {0.0f, 0.5f, -0.5f, 0.0f, 0.0f});
        IntSteps(master, "vs_initial", {0, 0, 0, 0, 0});
        Steps(master, "Scan_Rate", {0.1f, 0.1f, 0.1f, 0.1f, 0.1f});
        master.push_back(SingleParam("Record_every_dE", 0.01f));
        master.push_back(IntParam("master", 1));
        master.push_back(IntParam("slaves", 3));
        const std::vector<TVqcParam> second = {SingleParam("Voltage_step", 0.4f),
                                               SingleParam("Duration_step", 0.0f),
                                               SingleParam("Record_every_dT", 0.1f), IntParam("master", 1)};
        Load(0, {{"cvcamaster.vqc", master}});
        Load(1, {{"cvcaslave.vqc", second}});
    }

    void Start(const std::vector<uint8_t>& channels) {
        uint8_t mask[16] = {};
        int32_t results[16];
        for (const uint8_t ch : channels)
            mask[ch] = 1;
        ASSERT_EQ(L.Vr_StartChannels(Id, mask, results, 16), 0);
        for (const uint8_t ch : channels)
            ASSERT_EQ(results[ch], 0);
    }

    static lu::vqc::TTechniqueFileSpec SpecOf(const char* file) {
        std::vector<std::string> lines;
        lu::vqc::TTechniqueFileSpec spec;
        std::string error;
        EXPECT_EQ(lu::vqc::ReadVqcFile(OemFolder() + file, lu::vqc::KVqcPassword, lines),
                  lu::vqc::EVqcStatus::Ok);
        EXPECT_TRUE(lu::vqc::ParseVqcLines(lines, spec, error)) << error;
        return spec;
    }

    int32_t State(uint8_t ch) {
        TCurrentValues cv{};
        EXPECT_EQ(L.Vr_GetCurrentValues(Id, ch, &cv), 0);
        return cv.State;
    }

    // Advances the clock by `seconds` and reads every block the channel has; with `toEnd`, until it stops.
    std::vector<TPadRow> Read(uint8_t ch, double seconds, bool toEnd = true) {
        std::vector<TPadRow> rows;
        EXPECT_EQ(L.SimCtl_AdvanceClock(seconds), 0);
        uint32_t buf[1000];
        for (int guard = 0; guard < 100000; ++guard) {
            TDataInfos info{};
            TCurrentValues cv{};
            EXPECT_EQ(L.Vr_GetData(Id, ch, buf, &info, &cv), 0);
            for (int r = 0; r < info.NbRows; ++r) {
                const auto* p =
                    Specs[ch].at(static_cast<size_t>(info.TechniqueIndex)).FindProcess(info.ProcessIndex);
                EXPECT_TRUE(p && static_cast<int32_t>(p->Columns.size()) == info.NbCols);
                if (!p) break;
                TPadRow row;
                row.TechIndex = info.TechniqueIndex;
                row.Process = info.ProcessIndex;
                row.Pad = info.MUXPad;
                const uint32_t* w = buf + r * info.NbCols;
                uint64_t lo = 0, hi = 0;
                for (int c = 0; c < info.NbCols; ++c) {
                    const int32_t id = p->Columns[static_cast<size_t>(c)];
                    if (id == 158 || id == 159 || id == 24 || id == 131 || id == 1 || id == 0) {
                        if (id == 158) lo = w[c];
                        if (id == 159) hi = w[c];
                        row.Values[id] = w[c];
                        continue;
                    }
                    row.Values[id] = lu::vqc::RawToSingle(w[c]);
                }
                row.Time = info.StartTime + static_cast<double>((hi << 32) | lo) * cv.TimeBase;
                rows.push_back(row);
            }
            if (info.NbRows == 0 && (!toEnd || (cv.State == 0 && cv.MemFilled == 0))) break;
        }
        return rows;
    }

    TOndlib& L = Ondlib();
    int32_t Id = -1;
    std::map<uint8_t, std::vector<lu::vqc::TTechniqueFileSpec>> Specs;
};

// Scans with limits leave a step where its tests hold and go on to the next one; an exit of 2 stops the
// experiment: the technique after it never runs.
TEST_F(OndlibSecondFamilies, ScansLeaveTheirStepWhereTheLimitsHold) {
    Cell("CRed", 0.0); // the background alone: I = (E - 0.1 V) / 10.1 kohm
    for (const int32_t exit : {0, 2}) {
        SCOPED_TRACE(exit);
        std::vector<TVqcParam> p;
        Steps(p, "Voltage_step", {0.0f, 1.0f, 0.0f});
        IntSteps(p, "vs_initial", {0, 0, 0});
        Steps(p, "Scan_Rate", {0.1f, 0.1f, 0.1f});
        p.push_back(SingleParam("Record_every_dE", 0.01f));
        p.push_back(IntParam("Scan_number", 2));
        // Step 1 ends when I > 40 uA (about 0.5 V) OR Ewe > 0.9 V; step 2 has no test.
        IntSteps(p, "Test1_Config", {0, Word(false, 1, 3), 0});
        Steps(p, "Test1_Value", {0.0f, 40e-6f, 0.0f});
        IntSteps(p, "Test2_Config", {0, Word(false, 1, 0), 0});
        Steps(p, "Test2_Value", {0.0f, 0.9f, 0.0f});
        IntSteps(p, "Exit_Cond", {0, exit, 0});
        std::vector<TVqcParam> ocv = {SingleParam("Rest_time_T", 1.0f), SingleParam("Record_every_dT", 0.1f)};
        Load(0, {{"vscanlimit.vqc", p}, {"ocv.vqc", ocv}});
        Start({0});
        const auto rows = Read(0, 40.0);
        Specs.clear();
        ASSERT_GT(rows.size(), 10u);
        double top = -1;
        for (const auto& r : rows)
            if (r.TechIndex == 0) top = std::max(top, r.Values.at(19));
        // The scan turned where the current passed 40 uA: 0.1 + 40e-6 * 10150 V, within a recording step.
        EXPECT_NEAR(top, 0.1 + 40e-6 * 10150, 0.012);
        const auto turn =
            std::find_if(rows.begin(), rows.end(), [&](const TPadRow& r) { return r.Values.at(19) == top; });
        EXPECT_GT(turn->Values.at(11), 39e-6);
        const bool ocvRan =
            std::any_of(rows.begin(), rows.end(), [](const TPadRow& r) { return r.TechIndex == 1; });
        if (exit == 0) {
            EXPECT_TRUE(ocvRan);
            // Back down to 0 V in step 2.
            double last = 1;
            for (const auto& r : rows)
                if (r.TechIndex == 0) last = r.Values.at(19);
            EXPECT_NEAR(last, 0.0, 1e-6);
        } else {
            EXPECT_FALSE(ocvRan);
        }
    }
}

// A step with limits whose exit is "Stop Experiment" ends the run where its tests hold: here the charge
// (code 4) passing 20 uC at 0.6 V, long before the step's 10 s.
TEST_F(OndlibSecondFamilies, AStepLimitWithStopExperimentEndsTheRun) {
    Cell("CRed", 0.0);
    std::vector<TVqcParam> p = {SingleParam("Voltage_step", 0.6f),
                                IntParam("vs_initial", 0),
                                SingleParam("Duration_step", 10.0f),
                                SingleParam("Record_every_dT", 0.01f),
                                IntParam("Test1_Config", Word(false, 1, 4)),
                                SingleParam("Test1_Value", 2e-5f),
                                IntParam("Exit_Cond", 2)};
    std::vector<TVqcParam> ocv = {SingleParam("Rest_time_T", 1.0f), SingleParam("Record_every_dT", 0.1f)};
    Load(0, {{"calimit.vqc", p}, {"ocv.vqc", ocv}});
    Start({0});
    const auto rows = Read(0, 20.0);
    ASSERT_GT(rows.size(), 5u);
    EXPECT_EQ(rows.back().TechIndex, 0);
    // 5 uC in the double layer, then about 50 uA: some 0.3 s.
    EXPECT_GT(rows.back().Time, 0.2);
    EXPECT_LT(rows.back().Time, 0.5);
}

// A step tests its limits at the instrument's own sampling, not at its recording points: "I < 55 uA" ends a
// chronoamperometry where the current crosses 55 uA (about 4.8 s on the default cell, its background
// current falling to the couple's diffusion-limited one) to within a millisecond, whether it records every
// 10 ms or every second, and records that end.
TEST_F(OndlibSecondFamilies, StepLimitsAreTestedAtEverySample) {
    constexpr double kLimit = 55e-6;
    auto run = [&](float recordDT, float duration, bool limit) {
        Cell("Rct", 10e3); // a fresh cell at rest, of the default parameters
        std::vector<TVqcParam> p = {SingleParam("Voltage_step", 0.6f),
                                    IntParam("vs_initial", 0),
                                    SingleParam("Duration_step", duration),
                                    SingleParam("Record_every_dT", recordDT),
                                    IntParam("Test1_Config", limit ? Word(false, 0, 3) : 0),
                                    SingleParam("Test1_Value", static_cast<float>(kLimit)),
                                    IntParam("Exit_Cond", 1)};
        Load(0, {{"calimit.vqc", p}});
        Start({0});
        const auto rows = Read(0, 20.0);
        Specs.clear();
        return rows;
    };
    // Where the current crosses, to a millisecond: the first point below the limit of a run without it.
    const auto free = run(0.001f, 5.0f, false);
    const auto below =
        std::find_if(free.begin(), free.end(), [&](const TPadRow& r) { return r.Values.at(8) < kLimit; });
    ASSERT_NE(below, free.end());
    const double crossing = below->Time;
    EXPECT_GT(crossing, 3.0);
    EXPECT_LT(crossing, 5.0);
    for (const float recordDT : {0.01f, 1.0f}) {
        SCOPED_TRACE(recordDT);
        const auto rows = run(recordDT, 10.0f, true);
        ASSERT_GE(rows.size(), 6u);
        // The end, where the test holds, is recorded (as a single, which may round to the limit's own).
        EXPECT_LE(rows.back().Values.at(8), static_cast<float>(kLimit));
        EXPECT_GT(rows[rows.size() - 2].Values.at(8), kLimit);
        EXPECT_NEAR(rows.back().Time, crossing, 0.0015);
    }
}

// The current scan with limits: GDYN L leaves its step when Ewe passes the limit.
TEST_F(OndlibSecondFamilies, CurrentScanLeavesItsStepWhereEwePassesTheLimit) {
    Cell("CRed", 0.0);
    std::vector<TVqcParam> p;
    Steps(p, "Current_step", {0.0f, 1e-4f});
    IntSteps(p, "vs_initial", {0, 0});
    Steps(p, "Scan_Rate", {1e-5f, 1e-5f});
    p.push_back(SingleParam("Record_every_dI", 1e-6f));
    p.push_back(IntParam("Scan_number", 1));
    IntSteps(p, "Test1_Config", {0, Word(false, 1, 0)});
    Steps(p, "Test1_Value", {0.0f, 0.5f});
    IntSteps(p, "Exit_Cond", {0, 1});
    Load(0, {{"iscanlimit.vqc", p}});
    Start({0});
    const auto rows = Read(0, 20.0);
    ASSERT_GT(rows.size(), 10u);
    // Ewe = 0.1 + I x 10.1 kohm reaches 0.5 V at about 39.6 uA: the scan ends there, well before 100 uA.
    EXPECT_GT(rows.back().Values.at(6), 0.5);
    EXPECT_NEAR(rows.back().Values.at(20), 0.4 / 10150, 2e-6);
}

// ZRA: the rest records both potentials; then the working electrode joined to the counter electrode
// carries the couple's current through the cell and the counter electrode's resistance.
TEST_F(OndlibSecondFamilies, ZeroResistanceAmmeterMeasuresTheCoupleThroughTheCell) {
    Cell("CRed", 0.0);
    std::vector<TVqcParam> p = {SingleParam("Rest_time_T", 1.0f),
                                SingleParam("Record_every_dTr", 0.5f),
                                SingleParam("Record_every_dEr", 0.1f),
                                SingleParam("Rest_time_Ti", 2.0f),
                                SingleParam("Record_every_dT", 0.1f),
                                SingleParam("Record_every_dI", 0.0f),
                                SingleParam("t_b", 0.5f),
                                SingleParam("I_max", 1e-3f)};
    Load(0, {{"zra.vqc", p}});
    Start({0});
    const auto rows = Read(0, 5.0);
    size_t rest = 0, coupled = 0;
    for (const auto& r : rows) {
        if (r.Process == 0) {
            ++rest;
            EXPECT_NEAR(r.Values.at(9), -0.5, 1e-6); // the counter electrode at rest
            continue;
        }
        ++coupled;
        EXPECT_NEAR(r.Values.at(6), r.Values.at(9), 2e-3) << r.Time; // no potential between them
    }
    EXPECT_GE(rest, 3u);
    EXPECT_GE(coupled, 20u);
    // After the double layer has charged (Ru Cdl and Rct Cdl are 1 ms and 0.1 s): the couple's current
    // (-0.5 V - 0.1 V) / (Ru + Rct + Rce), and the charge grows with it.
    const TPadRow& last = rows.back();
    EXPECT_NEAR(last.Values.at(11) / (-0.6 / 10150.0), 1.0, 0.02);
    EXPECT_NEAR(last.Time, 3.0, 1e-3);
    EXPECT_LT(last.Values.at(13), -0.6 / 10150.0 * 1.5);
}

// An ohmic drop determination measures the cell at its frequency and compensates its fraction of the
// resistance found there (the real part of Z at 100 kHz: Ru and a little of the interface).
TEST_F(OndlibSecondFamilies, OhmicDropDeterminationCompensatesItsFractionOfTheResistance) {
    Cell("CRed", 0.0);
    std::vector<TVqcParam> p = {SingleParam("Amplitude_Voltage", 0.01f),
                                SingleParam("Wait_for_steady", 0.1f),
                                IntParam("Average_N_times", 1),
                                SingleParam("Rcomp_Level", 0.85f),
                                IntParam("Rcmp_Mode", 0),
                                SingleParam("Initial_frequency", 1e5f),
                                SingleParam("Final_frequency", 1e5f)};
    Load(0, {{"pzir.vqc", p}});
    Start({0});
    const auto rows = Read(0, 1.0);
    ASSERT_EQ(std::count_if(rows.begin(), rows.end(), [](const TPadRow& r) { return r.Process == 1; }), 1);
    const std::complex<double> z = 100.0 + 1.0 / (1.0 / 1e4 + std::complex<double>(0, 2 * M_PI * 1e5 * 1e-5));
    TCurrentValues cv{};
    ASSERT_EQ(L.Vr_GetCurrentValues(Id, 0, &cv), 0);
    EXPECT_NEAR(cv.Rcomp, 0.85 * z.real(), 0.01);
}

// The sinusoidal polarisations follow a sinusoid between the two extremes of each step for its periods.
TEST_F(OndlibSecondFamilies, SinusoidalPolarisationsSwingBetweenTheirExtremes) {
    Cell("CRed", 0.0);
    struct TCase {
        const char* File;
        char Prefix;
        float Base, High, Low;
        int32_t Column; // the controlled quantity
    };
    for (const TCase& c :
         {TCase{"casp.vqc", 'E', 0.2f, 0.21f, 0.19f, 6}, TCase{"lasv.vqc", 'E', 0.0f, 1.0f, -1.0f, 6},
          TCase{"casg.vqc", 'I', 0.0f, 1.2e-5f, 0.8e-5f, 8}}) {
        SCOPED_TRACE(c.File);
        const std::string x(1, c.Prefix);
        std::vector<TVqcParam> p = {SingleParam((x + "i").c_str(), c.Base)};
        Steps(p, "Fs", {2.0f});
        Steps(p, (x + "1").c_str(), {c.High});
        Steps(p, (x + "2").c_str(), {c.Low});
        IntSteps(p, "Period_number", {3});
        Steps(p, "Record_every_dT", {0.005f});
        Load(0, {{c.File, p}});
        Start({0});
        const auto rows = Read(0, 3.0);
        Specs.clear();
        ASSERT_GT(rows.size(), 250u);
        double hi = -1e9, lo = 1e9;
        for (const auto& r : rows) {
            hi = std::max(hi, r.Values.at(c.Column));
            lo = std::min(lo, r.Values.at(c.Column));
        }
        const double span = c.High - c.Low;
        EXPECT_NEAR(hi, c.High, 0.01 * span);
        EXPECT_NEAR(lo, c.Low, 0.01 * span);
        EXPECT_NEAR(rows.back().Time, 1.5, 1e-3); // 3 periods at 2 Hz
    }

    // Against the potential at the start (the cell rests at 0.1 V): extremes 0.16 and 0.14 V.
    Cell("CRed", 0.0); // a fresh cell at rest
    std::vector<TVqcParam> p = {SingleParam("Ei", 0.05f), IntParam("Ei_vs_initial", 1)};
    Steps(p, "Fs", {2.0f});
    Steps(p, "E1", {0.06f});
    IntSteps(p, "E1_vs_initial", {1});
    Steps(p, "E2", {0.04f});
    IntSteps(p, "E2_vs_initial", {1});
    IntSteps(p, "Period_number", {1});
    Steps(p, "Record_every_dT", {0.005f});
    Load(0, {{"casp.vqc", p}});
    Start({0});
    const auto rows = Read(0, 1.0);
    ASSERT_GT(rows.size(), 50u);
    double hi = -1e9, lo = 1e9;
    for (const auto& r : rows) {
        hi = std::max(hi, r.Values.at(6));
        lo = std::min(lo, r.Values.at(6));
    }
    EXPECT_NEAR(hi, 0.16, 1e-3);
    EXPECT_NEAR(lo, 0.14, 1e-3);
}

// VASP: after its polarisation, one impedance line per amplitude at its one frequency.
TEST_F(OndlibSecondFamilies, VariableAmplitudeGivesOneLinePerAmplitude) {
    Cell("CRed", 0.0);
    std::vector<TVqcParam> p = {SingleParam("Initial_Voltage_step", 0.1f),
                                SingleParam("Duration_step", 0.5f),
                                SingleParam("Record_every_dT", 0.1f),
                                SingleParam("Amplitude_Min", 0.1f),
                                SingleParam("Amplitude_Max", 0.5f),
                                IntParam("Amplitude_number", 3),
                                SingleParam("Initial_frequency", 1000.0f),
                                SingleParam("Final_frequency", 1000.0f),
                                IntParam("Average_N_times", 2)};
    Load(0, {{"vasp.vqc", p}});
    Start({0});
    const auto rows = Read(0, 2.0);
    std::vector<const TPadRow*> lines;
    for (const auto& r : rows)
        if (r.Process == 1) lines.push_back(&r);
    ASSERT_EQ(lines.size(), 3u);
    const std::complex<double> z =
        100.0 + 1.0 / (1.0 / 1e4 + std::complex<double>(0, 2 * M_PI * 1000 * 1e-5));
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(lines[k]->Values.at(32), 1000, 1e-3);
        EXPECT_NEAR(lines[k]->Values.at(33), 0.1 + 0.2 * k, 1e-6);
        EXPECT_NEAR(lines[k]->Values.at(33) / lines[k]->Values.at(34), std::abs(z), 0.01 * std::abs(z));
    }
}

// Modular pulse: each step in its own mode; the chrono-coulometry's charge test ends its step early.
TEST_F(OndlibSecondFamilies, ModularPulseStepsInTheirModesAndTheChargeTestEndsAStep) {
    Cell("CRed", 0.0);
    std::vector<TVqcParam> p;
    IntSteps(p, "Mode_step", {0, 1, 0});
    Steps(p, "Value_step", {0.5f, 1e-5f, 0.3f});
    IntSteps(p, "vs_initial", {0, 0, 0});
    Steps(p, "Duration_step", {1.0f, 1.0f, 1.0f});
    Steps(p, "Record_every_dT", {0.1f, 0.1f, 0.1f});
    p.push_back(IntParam("Step_number", 2));
    Load(0, {{"mp.vqc", p}});
    Start({0});
    auto rows = Read(0, 4.0);
    ASSERT_GT(rows.size(), 30u);
    for (const auto& r : rows) {
        const auto step = static_cast<int32_t>(r.Values.at(131));
        EXPECT_EQ(r.Values.at(1), step == 1 ? 1 : 0) << r.Time;
        if (step == 1) {
            EXPECT_NEAR(r.Values.at(8), 1e-5, 1e-9);
        } else if (step == 2) {
            EXPECT_NEAR(r.Values.at(6), 0.3, 1e-6);
        }
    }
    EXPECT_NEAR(rows.back().Time, 3.0, 1e-3);
    Specs.clear();

    // SCC: the potential step ends where the charge passes 20 uC (4 uC in the double layer, then about
    // 0.4 s at 40 uA), then the rest at zero current.
    std::vector<TVqcParam> s;
    IntSteps(s, "Mode_step", {0, 1});
    Steps(s, "Value_step", {0.5f, 0.0f});
    Steps(s, "Duration_step", {1.0f, 0.5f});
    Steps(s, "Record_every_dT", {0.01f, 0.1f});
    s.push_back(IntParam("Test_Config", Word(false, 1, 4)));
    s.push_back(SingleParam("Test_Value", 2e-5f));
    Load(0, {{"scc.vqc", s}});
    Start({0});
    rows = Read(0, 2.0);
    double stepEnd = 0;
    for (const auto& r : rows)
        if (r.Values.at(131) == 0) stepEnd = r.Time;
    EXPECT_GT(stepEnd, 0.3);
    EXPECT_LT(stepEnd, 0.5);
    EXPECT_NEAR(rows.back().Time, stepEnd + 0.5, 1e-3);
}

// Chrono-coulometry on a clean cell (no resistance, no double layer, no background): the charge of a
// diffusion-limited potential step follows the integral of Cottrell, Q = 2nFAC sqrt(D t / pi), to 0.1 %
// from the first millisecond, recording every millisecond or every second, and a test "Q > 30 uC" ends
// the step where Q crosses 30 uC (t = (30 uC / 2nFAC sqrt(D / pi))^2).
TEST_F(OndlibSecondFamilies, ChronoCoulometryChargeFollowsTheIntegralOfCottrell) {
    const double anson = 2 * 96485.33212 * 0.0707 * 1e-6 * std::sqrt(1e-5 / M_PI); // C / sqrt(s)
    constexpr double kLimit = 30e-6;
    const double crossing = (kLimit / anson) * (kLimit / anson);
    for (const float recordDT : {0.001f, 1.0f})
        for (const bool limit : {false, true}) {
            SCOPED_TRACE(testing::Message() << recordDT << (limit ? " limit" : ""));
            Cell("Ru", 0.0);
            Cell("Cdl", 0.0);
            Cell("Rct", 1e12);
            std::vector<TVqcParam> s;
            IntSteps(s, "Mode_step", {0, 1});
            Steps(s, "Value_step", {0.6f, 0.0f});
            Steps(s, "Duration_step", {3.0f, 0.5f});
            Steps(s, "Record_every_dT", {recordDT, 0.1f});
            s.push_back(IntParam("Test_Config", limit ? Word(false, 1, 4) : 0));
            s.push_back(SingleParam("Test_Value", static_cast<float>(kLimit)));
            Load(0, {{"scc.vqc", s}});
            Start({0});
            const auto rows = Read(0, 5.0);
            Specs.clear();
            size_t checked = 0;
            double stepEnd = 0;
            for (const auto& r : rows) {
                if (r.Values.at(131) != 0) continue;
                stepEnd = r.Time;
                if (r.Time < 1e-3 - 1e-7) continue;
                EXPECT_NEAR(r.Values.at(13) / (anson * std::sqrt(r.Time)), 1.0, 1e-3) << "t=" << r.Time;
                ++checked;
            }
            EXPECT_GE(checked, limit ? 1u : 3u);
            if (limit)
                EXPECT_NEAR(stepEnd, crossing, 2e-3 * crossing);
            else
                EXPECT_NEAR(stepEnd, 3.0, 1e-3);
        }
}

// Chrono-coulometry on the blank cell (no couple: Ru 100 ohm, Cdl 10 uF, the background's Rct 10 kohm at
// Erest 0.1 V): the charge of a step to 0.6 V is the integral of the exact RC response,
// Q = ((E - Einf) t + (Einf - Erest) tau (1 - exp(-t / tau))) / Ru with tau = Cdl Ru Rct / (Ru + Rct) and
// Einf = (E Rct + Erest Ru) / (Ru + Rct), from the first point on.
TEST_F(OndlibSecondFamilies, ChronoCoulometryChargeOfTheDoubleLayerIsTheIntegralOfItsRcResponse) {
    constexpr double kRu = 100, kCdl = 10e-6, kRct = 1e4, kRest = 0.1, kStep = 0.6;
    const double tau = kCdl * kRu * kRct / (kRu + kRct);
    const double einf = (kStep * kRct + kRest * kRu) / (kRu + kRct);
    Cell("CRed", 0.0);
    std::vector<TVqcParam> s;
    IntSteps(s, "Mode_step", {0});
    Steps(s, "Value_step", {static_cast<float>(kStep)});
    Steps(s, "Duration_step", {0.01f});
    Steps(s, "Record_every_dT", {2e-4f});
    s.push_back(IntParam("Test_Config", 0));
    s.push_back(SingleParam("Test_Value", 0.0f));
    Load(0, {{"scc.vqc", s}});
    Start({0});
    const auto rows = Read(0, 1.0);
    Specs.clear();
    ASSERT_GE(rows.size(), 40u);
    for (const auto& r : rows) {
        const double q =
            ((kStep - einf) * r.Time + (einf - kRest) * tau * (1 - std::exp(-r.Time / tau))) / kRu;
        EXPECT_NEAR(r.Values.at(13) / q, 1.0, 1e-4) << "t=" << r.Time;
    }
}

// CV linear: Ei -> E1 -> E2, E1 -> E2 again for a further cycle, then Ef, recording every dE of sweep.
TEST_F(OndlibSecondFamilies, CvLinearSweepsItsFourPotentials) {
    Cell("CRed", 0.0);
    for (const char* file : {"cva.vqc", "cvau.vqc"}) {
        SCOPED_TRACE(file);
        std::vector<TVqcParam> p;
        Steps(p, "Voltage_step", {0.0f, 0.5f, -0.5f, 0.2f});
        IntSteps(p, "vs_initial", {0, 0, 0, 0});
        Steps(p, "Scan_Rate", {0.5f, 0.5f, 0.5f, 0.5f});
        p.push_back(SingleParam("Record_every_dE", 0.01f));
        p.push_back(SingleParam("Record_every_dT", 31557600.0f));
        p.push_back(IntParam("N_Cycles", 1));
        Load(0, {{file, p}});
        Start({0});
        const auto rows = Read(0, 10.0);
        Specs.clear();
        // 0.5 + 1 + 1 + 1 + 0.7 V at 0.5 V/s: 8.4 s, a point every 10 mV.
        EXPECT_NEAR(rows.back().Time, 8.4, 1e-3);
        EXPECT_NEAR(static_cast<double>(rows.size()), 421, 5);
        int turns = 0;
        for (size_t k = 2; k < rows.size(); ++k) {
            const double a = rows[k - 1].Values.at(6) - rows[k - 2].Values.at(6);
            const double b = rows[k].Values.at(6) - rows[k - 1].Values.at(6);
            if (a * b < 0) ++turns;
        }
        EXPECT_EQ(turns, 4); // at 0.5, -0.5, 0.5 and -0.5 V
        EXPECT_NEAR(rows.back().Values.at(6), 0.2, 1e-6);
    }
}

// CV linear on a series-4 instrument: the instrument samples the ramp on its time stamps (20 ms for the
// standard technique, whose recording interval is shorter here), each point with the ramp's potential at its
// own time; the ramp stays at Ef until the stamp at or after its end, the last point. The fast technique
// (its time base 20 us) follows the same rule.
TEST_F(OndlibSecondFamilies, CvLinearRecordsTheRampAtEachTimeStampAndEndsOnEf) {
    struct TCase {
        const char* File;
        double TimeBase;
        float Ef;
        int32_t EfReference; // 0 the reference electrode, 2 the open-circuit potential
    };
    constexpr double kEoc = 0.1, kRate = 1.0;
    ASSERT_EQ(L.SimCtl_DefineInstrument("VIRTUAL12", 12, 16), 0);
    TDeviceInfos info{};
    ASSERT_EQ(L.Vr_Connect("VIRTUAL12", 5, &Id, &info), 0);
    for (const TCase& c : {TCase{"cva4.vqc", 0.02, 2.5f, 0}, TCase{"cva4.vqc", 0.02, 0.0f, 2},
                           TCase{"cvau4.vqc", 2e-5, 2.5f, 0}}) {
        SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Ef));
        // A fresh cell without the couple: at rest at 0.1 V.
        ASSERT_EQ(L.SimCtl_SetCellParameter("VIRTUAL12", 255, "CRed", 0.0), 0);
        const std::vector<float> steps = {0.0f, 1.0123f, -0.4567f, c.Ef};
        std::vector<TVqcParam> p;
        Steps(p, "Voltage_step", steps);
        IntSteps(p, "vs_initial", {2, 0, 0, c.EfReference});
        Steps(p, "Scan_Rate", {1.0f, 1.0f, 1.0f, 1.0f});
        p.push_back(SingleParam("Record_every_dE", 0.0f));
        p.push_back(SingleParam("Record_every_dT", 0.001f));
        p.push_back(IntParam("N_Cycles", 0));
        Load(0, {{c.File, p}});
        Start({0});
        const auto rows = Read(0, 10.0);
        Specs.clear();
        // The ramp through its vertices, from the technique's start.
        const std::vector<double> path = {kEoc, steps[1], steps[2], c.Ef + (c.EfReference == 2 ? kEoc : 0.0)};
        std::vector<double> at = {0.0};
        for (size_t k = 1; k < path.size(); ++k)
            at.push_back(at.back() + std::fabs(path[k] - path[k - 1]) / kRate);
        auto ramp = [&](double t) {
            for (size_t k = 1; k < path.size(); ++k)
                if (t <= at[k])
                    return path[k - 1] + (path[k] - path[k - 1]) * (t - at[k - 1]) / (at[k] - at[k - 1]);
            return path.back();
        };
        ASSERT_GT(rows.size(), 100u);
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NEAR(rows[k].Values.at(6), ramp(rows[k].Time), 2e-6) << "t=" << rows[k].Time;
            // One point a time stamp while the recording interval is shorter than the time base.
            if (k > 0 && c.TimeBase > 0.001) {
                EXPECT_NEAR(rows[k].Time - rows[k - 1].Time, c.TimeBase, 1e-6) << k;
            }
        }
        EXPECT_NEAR(rows.back().Values.at(6), path.back(), 1e-6);
        EXPECT_GE(rows.back().Time, at.back() - 1e-6);
        EXPECT_LT(rows.back().Time, at.back() + c.TimeBase);
    }
}

// Trigger in waits for its level as the test control sets it; trigger out holds its level for its
// duration; trigger set leaves its level on the output.
TEST_F(OndlibSecondFamilies, TriggersWaitForAndSetTheirLevels) {
    std::vector<TVqcParam> ocv = {SingleParam("Rest_time_T", 0.5f), SingleParam("Record_every_dT", 0.1f)};
    Load(0, {{"TI.vqc", {IntParam("Trigger_Logic", 1)}},
             {"TO.vqc", {IntParam("Trigger_Logic", 1), SingleParam("Trigger_Duration", 1.0f)}},
             {"ocv.vqc", ocv},
             {"TOS.vqc", {IntParam("Trigger_Value", 1)}}});
    ASSERT_EQ(L.SimCtl_SetTriggerIn("127.0.0.1", 0, 0), 0);
    Start({0});
    int32_t out = -1;
    EXPECT_TRUE(Read(0, 5.0, false).empty()); // still waiting for a high level
    EXPECT_EQ(State(0), 1);
    ASSERT_EQ(L.SimCtl_GetTriggerOut("127.0.0.1", 0, &out), 0);
    EXPECT_EQ(out, 0);
    ASSERT_EQ(L.SimCtl_SetTriggerIn("127.0.0.1", 0, 1), 0);
    Read(0, 0.5, false);
    ASSERT_EQ(L.SimCtl_GetTriggerOut("127.0.0.1", 0, &out), 0);
    EXPECT_EQ(out, 1); // trigger out for 1 s
    Read(0, 0.7, false);
    ASSERT_EQ(L.SimCtl_GetTriggerOut("127.0.0.1", 0, &out), 0);
    EXPECT_EQ(out, 0); // back, during the OCV
    const auto rows = Read(0, 1.0);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().TechIndex, 2);
    EXPECT_EQ(State(0), 0);
    ASSERT_EQ(L.SimCtl_GetTriggerOut("127.0.0.1", 0, &out), 0);
    EXPECT_EQ(out, 1); // trigger set
    EXPECT_EQ(L.SimCtl_SetTriggerIn("127.0.0.1", 0, 2), ONDLIB_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(L.SimCtl_GetPad("10.0.0.9", 0, &out), ONDLIB_ERR_NO_INSTRUMENT);
}

// A multiplexer technique switches to the next pad of its selection each time the multiplexer loop
// brings the run back to it; the data carry the pad.
TEST_F(OndlibSecondFamilies, MultiplexerLoopVisitsEveryPadOfTheSelection) {
    std::vector<TVqcParam> mux;
    std::vector<int32_t> masks(32, 0);
    masks[0] = 1 | (1 << 4); // pads 1 and 5
    masks[1] = 1;            // pad 33
    IntSteps(mux, "Value", masks);
    std::vector<TVqcParam> ocv = {SingleParam("Rest_time_T", 0.2f), SingleParam("Record_every_dT", 0.1f)};
    Load(0, {{"mux.vqc", mux},
             {"ocv.vqc", ocv},
             {"muxloop.vqc", {IntParam("protocol_number", 0), IntParam("elec_number", 2)}}});
    Start({0});
    const auto rows = Read(0, 2.0);
    std::vector<int32_t> pads;
    for (const auto& r : rows)
        if (pads.empty() || pads.back() != r.Pad) pads.push_back(r.Pad);
    EXPECT_EQ(pads, (std::vector<int32_t>{1, 5, 33}));
    int32_t pad = 0;
    ASSERT_EQ(L.SimCtl_GetPad("127.0.0.1", 0, &pad), 0);
    EXPECT_EQ(pad, 33);
}

// A bipotentiostat pair: the second channel holds its CA potential while the master sweeps, however the
// channels are read, and ends with it.
TEST_F(OndlibSecondFamilies, TheSecondChannelOfAPairEndsWithItsMaster) {
    LoadCvCaPair();
    Start({0, 1});
    const auto a = Read(0, 30.0); // the master read to its end first
    const auto b = Read(1, 0.0);
    ASSERT_GT(a.size(), 100u);
    ASSERT_GT(b.size(), 100u);
    EXPECT_NEAR(a.back().Time, 20.0, 1e-3);
    EXPECT_NEAR(b.back().Time, 20.0, 1e-3);
    for (const auto& r : b)
        EXPECT_NEAR(r.Values.at(6), 0.4, 1e-6);
}

// A pair stopped while its channels have not been read since the clock moved: the second channel keeps
// what it recorded up to the stop, as the master does (stopping the master first does not end the second
// part where it was last read).
TEST_F(OndlibSecondFamilies, AStoppedPairsSecondChannelRecordsUpToTheStop) {
    LoadCvCaPair();
    Start({0, 1});
    ASSERT_FALSE(Read(0, 0.25, false).empty());
    ASSERT_FALSE(Read(1, 0.0, false).empty());
    ASSERT_EQ(L.SimCtl_AdvanceClock(5.0), 0);
    uint8_t mask[16] = {1, 1};
    int32_t results[16];
    ASSERT_EQ(L.Vr_StopChannels(Id, mask, results, 16), 0);
    for (const uint8_t ch : {0, 1}) {
        const auto rows = Read(ch, 0.0, false);
        ASSERT_FALSE(rows.empty()) << int{ch};
        EXPECT_NEAR(rows.back().Time, 5.25, 0.1) << int{ch};
        EXPECT_GT(rows.size(), 40u) << int{ch};
    }
}

// Two second channels that name each other as master wait for each other (as long as they are not
// stopped) without recursing without end.
TEST_F(OndlibSecondFamilies, SecondChannelsNamingEachOtherHoldUntilStopped) {
    std::vector<TVqcParam> a = {SingleParam("Voltage_step", 0.4f), SingleParam("Duration_step", 0.0f),
                                SingleParam("Record_every_dT", 0.1f), IntParam("master", 2)};
    std::vector<TVqcParam> b = a;
    b.back() = IntParam("master", 1);
    Load(0, {{"cvcaslave.vqc", a}});
    Load(1, {{"cvcaslave.vqc", b}});
    Start({0, 1});
    EXPECT_GT(Read(0, 5.0, false).size(), 40u);
    EXPECT_GT(Read(1, 0.0, false).size(), 40u);
    EXPECT_EQ(State(0), 1);
    EXPECT_EQ(State(1), 1);
    uint8_t mask[16] = {1, 1};
    int32_t results[16];
    ASSERT_EQ(L.Vr_StopChannels(Id, mask, results, 16), 0);
    EXPECT_EQ(State(0), 0);
    EXPECT_EQ(State(1), 0);
}

// The slope of a quantity between consecutive rows, from `from` on (the first row after it and before `to`).
std::vector<double> SlopesOf(const std::vector<TPadRow>& rows, int32_t column, double from, double to) {
    std::vector<double> slopes;
    for (size_t k = 1; k < rows.size(); ++k)
        if (rows[k - 1].Time > from && rows[k].Time < to && rows[k].Time > rows[k - 1].Time)
            slopes.push_back((rows[k].Values.at(column) - rows[k - 1].Values.at(column)) /
                             (rows[k].Time - rows[k - 1].Time));
    return slopes;
}

// Values changed while a technique runs hold from then on, as an instrument applies updated parameters to the
// running technique: the level of the step or segment in progress, its duration, the scan rate and the
// vertices to come, the amplitudes and the pulses; what was recorded before the update stays as it was.
TEST_F(OndlibSecondFamilies, AnUpdateHoldsForWhatTheRunningTechniqueRecordsFromThenOn) {
    struct TCase {
        const char* Name;
        const char* File;
        std::vector<TVqcParam> Params;
        double At; // channel time of the update
        std::vector<TVqcParam> Update;
        std::function<void(const std::vector<TPadRow>& before, const std::vector<TPadRow>& after)> Check;
    };
    const auto all = [](const std::vector<TPadRow>& rows, int32_t column, double value, double tolerance,
                        int32_t process = -1) {
        size_t n = 0;
        for (const auto& r : rows)
            if (process < 0 || r.Process == process) {
                EXPECT_NEAR(r.Values.at(column), value, tolerance) << "t=" << r.Time;
                ++n;
            }
        EXPECT_GT(n, 0u);
    };
    const auto slopes = [](const std::vector<double>& s, double value, size_t least) {
        EXPECT_GE(s.size(), least);
        for (const double v : s)
            EXPECT_NEAR(v, value, 0.02 * value);
    };
    std::vector<TVqcParam> cv;
    Steps(cv, "Voltage_step", {0.0f, 0.5f, -0.2f, 0.0f, 0.0f});
    IntSteps(cv, "vs_initial", {0, 0, 0, 0, 0});
    Steps(cv, "Scan_Rate", {0.1f, 0.1f, 0.1f, 0.1f, 0.1f});
    cv.push_back(SingleParam("Record_every_dE", 0.005f));
    std::vector<TVqcParam> lp = {SingleParam("Rest_time_T", 0.2f), SingleParam("Record_every_dTr", 0.1f)};
    Steps(lp, "Voltage_scan", {-0.1f, 0.4f});
    IntSteps(lp, "vs_initial_scan", {0, 0});
    Steps(lp, "Scan_Rate", {0.1f, 0.1f});
    lp.push_back(SingleParam("Record_every_dE", 0.005f));
    std::vector<TVqcParam> casp = {SingleParam("Ei", 0.2f)};
    Steps(casp, "Fs", {2.0f});
    Steps(casp, "E1", {0.21f});
    Steps(casp, "E2", {0.19f});
    IntSteps(casp, "Period_number", {10});
    Steps(casp, "Record_every_dT", {0.005f});
    std::vector<TVqcParam> mp;
    IntSteps(mp, "Mode_step", {0});
    Steps(mp, "Value_step", {0.5f});
    Steps(mp, "Duration_step", {3.0f});
    Steps(mp, "Record_every_dT", {0.1f});
    std::vector<TVqcParam> cva;
    Steps(cva, "Voltage_step", {0.0f, 0.5f, -0.5f, 0.2f});
    IntSteps(cva, "vs_initial", {0, 0, 0, 0});
    Steps(cva, "Scan_Rate", {0.1f, 0.1f, 0.1f, 0.1f});
    cva.push_back(SingleParam("Record_every_dE", 0.01f));
    cva.push_back(SingleParam("Record_every_dT", 31557600.0f));
    const std::vector<TCase> cases = {
        {"CA level",
         "ca.vqc",
         {SingleParam("Voltage_step", 0.4f), SingleParam("Duration_step", 3.0f),
          SingleParam("Record_every_dT", 0.1f)},
         1.0,
         {SingleParam("Voltage_step", 0.1f)},
         [&](const auto& before, const auto& after) {
             all(before, 6, 0.4, 1e-6);
             all(after, 6, 0.1, 1e-6);
             EXPECT_NEAR(after.back().Time, 3.0, 1e-3);
         }},
        {"CA duration",
         "ca.vqc",
         {SingleParam("Voltage_step", 0.4f), SingleParam("Duration_step", 10.0f),
          SingleParam("Record_every_dT", 0.1f)},
         1.0,
         {SingleParam("Duration_step", 2.0f)},
         [&](const auto&, const auto& after) { EXPECT_NEAR(after.back().Time, 2.0, 1e-3); }},
        {"CP current",
         "cp.vqc",
         {SingleParam("Current_step", 1e-5f), SingleParam("Duration_step", 2.0f),
          SingleParam("Record_every_dT", 0.1f)},
         0.5,
         {SingleParam("Current_step", 3e-5f)},
         [&](const auto& before, const auto& after) {
             all(before, 8, 1e-5, 1e-9);
             all(after, 8, 3e-5, 1e-9);
         }},
        {"OCV duration",
         "ocv.vqc",
         {SingleParam("Rest_time_T", 60.0f), SingleParam("Record_every_dT", 0.1f)},
         1.0,
         {SingleParam("Rest_time_T", 1.5f)},
         [&](const auto&, const auto& after) { EXPECT_NEAR(after.back().Time, 1.5, 1e-3); }},
        {"CV rate and vertex",
         "cv.vqc",
         cv,
         1.0,
         {SingleParam("Scan_Rate", 0.2f, 1), SingleParam("Voltage_step", 0.3f, 1)},
         [&](const auto&, const auto& after) {
             slopes(SlopesOf(after, 6, 1.0, 1.9), 0.2, 10); // 0.1 V to 0.3 V in 1 s
             double most = -1;
             for (const auto& r : after)
                 most = std::max(most, r.Values.at(6));
             EXPECT_NEAR(most, 0.3, 1e-6);
         }},
        {"PEIS amplitude",
         "peis.vqc",
         {SingleParam("Duration_step", 1.0f), SingleParam("Record_every_dT", 0.1f),
          SingleParam("Amplitude_Voltage", 0.01f), IntParam("Frequency_number", 3),
          SingleParam("Initial_frequency", 1000.0f), SingleParam("Final_frequency", 100.0f),
          IntParam("Average_N_times", 1)},
         0.5,
         {SingleParam("Amplitude_Voltage", 0.02f)},
         [&](const auto&, const auto& after) { all(after, 33, 0.02, 1e-7, 1); }},
        {"DPV pulse height",
         "dpv.vqc",
         {SingleParam("Ei", 0.0f), SingleParam("Ef", 0.5f), SingleParam("PH", 0.05f),
          SingleParam("PW", 0.05f), SingleParam("SH", 0.01f), SingleParam("ST", 0.2f)},
         1.0,
         {SingleParam("PH", 0.1f)},
         [&](const auto& before, const auto& after) {
             ASSERT_GE(before.size(), 8u);
             EXPECT_NEAR(before[1].Values.at(6) - before[0].Values.at(6), 0.05, 1e-6);
             ASSERT_GE(after.size(), 6u);
             const size_t last = after.size() - 2; // a period: the base, then the pulse
             EXPECT_NEAR(after[last + 1].Values.at(6) - after[last].Values.at(6), 0.1, 1e-6);
         }},
        {"LP scan rate",
         "lp.vqc",
         lp,
         2.0,
         {SingleParam("Scan_Rate", 0.2f, 1)},
         [&](const auto&, const auto& after) {
             std::vector<TPadRow> scan;
             for (const auto& r : after)
                 if (r.Process == 1) scan.push_back(r);
             slopes(SlopesOf(scan, 6, 2.05, 3.0), 0.2, 10);
         }},
        {"ZRA duration",
         "zra.vqc",
         {SingleParam("Rest_time_T", 0.5f), SingleParam("Record_every_dTr", 0.1f),
          SingleParam("Rest_time_Ti", 10.0f), SingleParam("Record_every_dT", 0.1f)},
         1.0,
         {SingleParam("Rest_time_Ti", 2.0f)},
         [&](const auto&, const auto& after) { EXPECT_NEAR(after.back().Time, 2.5, 1e-3); }},
        {"CASP extremes",
         "casp.vqc",
         casp,
         1.0,
         {SingleParam("E1", 0.25f), SingleParam("E2", 0.15f)},
         [&](const auto&, const auto& after) {
             double hi = -1e9, lo = 1e9;
             for (const auto& r : after) {
                 hi = std::max(hi, r.Values.at(6));
                 lo = std::min(lo, r.Values.at(6));
             }
             EXPECT_NEAR(hi, 0.25, 1e-3);
             EXPECT_NEAR(lo, 0.15, 1e-3);
         }},
        {"VASP amplitudes",
         "vasp.vqc",
         {SingleParam("Initial_Voltage_step", 0.1f), SingleParam("Duration_step", 1.0f),
          SingleParam("Record_every_dT", 0.1f), SingleParam("Amplitude_Min", 0.1f),
          SingleParam("Amplitude_Max", 0.5f), IntParam("Amplitude_number", 3),
          SingleParam("Initial_frequency", 1000.0f)},
         0.5,
         {SingleParam("Amplitude_Max", 0.9f)},
         [&](const auto&, const auto& after) {
             std::vector<double> lines;
             for (const auto& r : after)
                 if (r.Process == 1) lines.push_back(r.Values.at(33));
             ASSERT_EQ(lines.size(), 3u);
             EXPECT_NEAR(lines[2], 0.9, 1e-6);
         }},
        {"MP level",
         "mp.vqc",
         mp,
         1.0,
         {SingleParam("Value_step", 0.2f)},
         [&](const auto& before, const auto& after) {
             all(before, 6, 0.5, 1e-6);
             all(after, 6, 0.2, 1e-6);
         }},
        {"CV linear rate",
         "cva.vqc",
         cva,
         1.0,
         {SingleParam("Scan_Rate", 0.2f)},
         [&](const auto&, const auto& after) { slopes(SlopesOf(after, 6, 1.05, 2.0), 0.2, 10); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Cell("CRed", 0.0); // a fresh cell at rest
        Load(0, {{c.File, c.Params}});
        Start({0});
        const auto before = Read(0, c.At, false);
        ASSERT_EQ(L.Vr_UpdateParameters(Id, 0, 0, c.Update.data(), static_cast<int32_t>(c.Update.size()),
                                        (OemFolder() + c.File).c_str()),
                  0);
        const auto after = Read(0, 30.0);
        Specs.clear();
        uint8_t mask[16] = {1};
        int32_t results[16];
        ASSERT_EQ(L.Vr_StopChannels(Id, mask, results, 16), 0); // a case that runs on ends here
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        // A channel runs up to the clock in whole internal steps: it may stand a step short of it.
        for (const auto& r : before)
            EXPECT_LE(r.Time, c.At + 1e-6);
        for (const auto& r : after)
            if (r.Values.count(158)) {
                EXPECT_GT(r.Time, c.At - 0.01) << r.Process;
            }
        c.Check(before, after);
    }
}

} // namespace
} // namespace lu::oem::test
