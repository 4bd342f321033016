// Running techniques on the simulated cell through the loaded control library: the data blocks decode to
// the transients and voltammograms that electrochemistry predicts.
#include "OemLibraries.h"
#include "TechniqueTable.h"
#include "VqcFile.h"
#include "vqc_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lu::oem::test {
namespace {

constexpr double KF = 96485.33212;
constexpr double KRT_F = 8.314462618 * 298.15 / 96485.33212;

struct TRow {
    int32_t TechIndex = 0;
    int32_t TechID = 0;
    int32_t Process = 0;
    double Time = 0;
    double StartTime = 0;
    std::map<int32_t, double> Values; // by column id (raw columns as integers)
    bool EOverflow = false;           // the current values given with its block tell a potential overflow
};

// Appends the standard header parameters chosen by bits, with a time base and neutral values.
void AddHeader(std::vector<TVqcParam>& params, const std::vector<int>& bits, float tb, int32_t iRange = 12) {
    for (const auto& d : lu::vqc::HeaderParams(bits, 0)) {
        if (d.Name == "tb")
            params.push_back(SingleParam("tb", tb));
        else if (d.Name == "I_Range")
            params.push_back(IntParam("I_Range", iRange));
        else if (d.Type == lu::vqc::KParamSingle)
            params.push_back(SingleParam(d.Name.c_str(), d.Name == "dyn" ? 2.5f : 0.0f));
        else if (d.Type == lu::vqc::KParamBoolean)
            params.push_back(BoolParam(d.Name.c_str(), false));
        else
            params.push_back(IntParam(d.Name.c_str(), 0));
    }
}

std::vector<TVqcParam> CaParams(float e, float duration, float dt) {
    std::vector<TVqcParam> p = {
        SingleParam("Voltage_step", e),     IntParam("vs_initial", 0), SingleParam("Duration_step", duration),
        SingleParam("Record_every_dT", dt), IntParam("N_Cycles", 0),   SingleParam("Record_every_dI", 0.0f),
        IntParam("Step_number", 0)};
    AddHeader(p, {1, 2, 3, 4, 5}, 2e-5f);
    return p;
}

std::vector<TVqcParam> CvParams(float ei, float e1, float e2, float rate, float dE) {
    std::vector<TVqcParam> p;
    const float levels[5] = {ei, e1, e2, ei, e2};
    for (int k = 0; k < 5; ++k)
        p.push_back(SingleParam("Voltage_step", levels[k], k));
    for (int k = 0; k < 5; ++k)
        p.push_back(IntParam("vs_initial", 0, k));
    for (int k = 0; k < 5; ++k)
        p.push_back(SingleParam("Scan_Rate", rate, k));
    for (const auto& q : {SingleParam("Record_every_dE", dE), BoolParam("Average_over_dE", false),
                          SingleParam("Begin_measuring_I", 0.5f), SingleParam("End_measuring_I", 1.0f),
                          IntParam("N_Cycles", 0), IntParam("Scan_number", 2)})
        p.push_back(q);
    AddHeader(p, {1, 2, 3, 4, 5}, 2e-5f);
    return p;
}

std::vector<TVqcParam> PeisParams(float fi, float ff, int32_t count, float amplitude) {
    std::vector<TVqcParam> p = {SingleParam("Initial_Voltage_step", 0.0f),
                                IntParam("vs_initial", 2),
                                SingleParam("Duration_step", 1.0f),
                                SingleParam("Record_every_dT", 0.1f),
                                BoolParam("sweep", false),
                                SingleParam("Amplitude_Voltage", amplitude),
                                SingleParam("Wait_for_steady", 0.1f),
                                IntParam("Frequency_number", count),
                                IntParam("Average_N_times", 1),
                                BoolParam("Correction", false),
                                BoolParam("vs_final", true),
                                SingleParam("Final_Voltage_step", 0.0f),
                                IntParam("Step_number", 1),
                                SingleParam("Record_every_dI", 0.0f),
                                SingleParam("Initial_frequency", fi),
                                SingleParam("Final_frequency", ff)};
    AddHeader(p, {2, 3, 5}, 2.5e-5f);
    return p;
}

class OndlibRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(L.MissingEntries, 0);
        L.SimCtl_Reset();
        ASSERT_EQ(L.SimCtl_SetClockSpeed(0.0), 0); // stepped clock: nothing moves unless the test says so
        TDeviceInfos info{};
        ASSERT_EQ(L.Vr_Connect("127.0.0.1", 5, &Id, &info), 0);
    }

    std::string File(const char* name) { return OemFolder() + name; }

    int32_t Load(uint8_t ch, const char* file, const std::vector<TVqcParam>& p, bool first,
                 bool last = true) {
        return L.Vr_LoadTechnique(Id, ch, File(file).c_str(), p.data(), static_cast<int32_t>(p.size()), first,
                                  last, 0);
    }

    int32_t Start(uint8_t ch) {
        uint8_t mask[16] = {};
        int32_t results[16];
        mask[ch] = 1;
        EXPECT_EQ(L.Vr_StartChannels(Id, mask, results, 16), 0);
        return results[ch];
    }

    // Advances the clock past the end of the run and reads every block the channel gives.
    std::vector<TRow> RunAndRead(uint8_t ch, double seconds) {
        std::vector<TRow> rows;
        EXPECT_EQ(L.SimCtl_AdvanceClock(seconds), 0);
        uint32_t buf[1000];
        for (int guard = 0; guard < 200000; ++guard) {
            TDataInfos info{};
            TCurrentValues cv{};
            EXPECT_EQ(L.Vr_GetData(Id, ch, buf, &info, &cv), 0);
            EXPECT_GE(info.NbRows, 0);
            EXPECT_LE(info.NbRows * info.NbCols, 1000);
            if (info.NbRows > 0) {
                EXPECT_GT(cv.TimeBase, 0.0f);
                Columns[info.ProcessIndex] = ColumnsOf(info.TechniqueID, info.ProcessIndex, info.NbCols);
            }
            for (int r = 0; r < info.NbRows; ++r) {
                TRow row;
                row.TechIndex = info.TechniqueIndex;
                row.TechID = info.TechniqueID;
                row.Process = info.ProcessIndex;
                row.StartTime = info.StartTime;
                row.EOverflow = cv.EOverflow != 0;
                const uint32_t* w = buf + r * info.NbCols;
                const auto& ids = Columns[info.ProcessIndex];
                uint64_t lo = 0, hi = 0;
                for (int c = 0; c < info.NbCols; ++c) {
                    const int32_t colId = ids.at(c);
                    if (colId == 158 || colId == 159 || colId == 24 || colId == 39 || colId == 0) {
                        if (colId == 158) lo = w[c];
                        if (colId == 159) hi = w[c];
                        row.Values[colId] = w[c];
                        continue;
                    }
                    float f = 0;
                    EXPECT_EQ(L.Vr_ConvertNumericIntoSingle(w[c], &f), 0);
                    row.Values[colId] = f;
                }
                row.Time = info.StartTime + static_cast<double>((hi << 32) | lo) * cv.TimeBase;
                rows.push_back(row);
            }
            if (info.NbRows == 0 && cv.State == 0 && cv.MemFilled == 0) break;
        }
        return rows;
    }

    // The column ids of the block, from the technique's own file (what the program holds too).
    std::vector<int32_t> ColumnsOf(int32_t techId, int32_t process, int32_t cols) {
        for (const char* name :
             {"ca.vqc",   "cv.vqc",    "peis.vqc",  "cp.vqc",   "ocv.vqc", "dpv.vqc", "swv.vqc", "npv.vqc",
              "rnpv.vqc", "dnpv.vqc",  "dpa.vqc",   "evt.vqc",  "lp.vqc",  "gc.vqc",  "cpp.vqc", "pdp.vqc",
              "psp.vqc",  "vscan.vqc", "iscan.vqc", "cvau.vqc", "zra.vqc", "geis.vqc"}) {
            std::vector<std::string> lines;
            lu::vqc::TTechniqueFileSpec spec;
            std::string error;
            if (lu::vqc::ReadVqcFile(File(name), lu::vqc::KVqcPassword, lines) == lu::vqc::EVqcStatus::Ok &&
                lu::vqc::ParseVqcLines(lines, spec, error) && spec.DataTechID == techId) {
                const auto* p = spec.FindProcess(process);
                EXPECT_TRUE(p && static_cast<int32_t>(p->Columns.size()) == cols);
                return p ? p->Columns : std::vector<int32_t>();
            }
        }
        ADD_FAILURE() << "no file for technique " << techId;
        return std::vector<int32_t>(static_cast<size_t>(cols), 0);
    }

    void Cell(const char* name, double value) {
        ASSERT_EQ(L.SimCtl_SetCellParameter("127.0.0.1", 255, name, value), 0);
    }

    TOndlib& L = Ondlib();
    int32_t Id = -1;
    std::map<int32_t, std::vector<int32_t>> Columns;
};

// On a clean cell (no resistance, no background) the current of a diffusion-limited potential step follows
// Cottrell from its first point (1 %, 0.5 % from the first millisecond), whatever the recording: every
// millisecond, or every second and on each microampere of change: each point holds the current of its
// time stamp, not a mean since the step (the double layer charges in an instant without resistance).
TEST_F(OndlibRun, ChronoamperometryGivesACottrellTransient) {
    struct TCase {
        float Duration, RecordDT, RecordDI, TimeBase;
        size_t MinChecked; // points from 1 ms on
    };
    for (const TCase& c : {TCase{2.0f, 0.001f, 0.0f, 2e-5f, 2000}, TCase{20.0f, 1.0f, 1e-6f, 3e-5f, 100}}) {
        SCOPED_TRACE(c.RecordDT);
        Cell("Ru", 0.0);
        Cell("Rct", 1e12); // no background process: the couple alone
        auto p = CaParams(0.6f, c.Duration, c.RecordDT);
        for (auto& q : p) {
            if (std::string(q.Label) == "Record_every_dI") q = SingleParam("Record_every_dI", c.RecordDI);
            if (std::string(q.Label) == "tb") q = SingleParam("tb", c.TimeBase);
        }
        ASSERT_EQ(Load(0, "ca.vqc", p, true), 0);
        ASSERT_EQ(Start(0), 0);
        const auto rows = RunAndRead(0, c.Duration + 1.0);
        ASSERT_FALSE(rows.empty());
        // Cottrell: i = nFAC sqrt(D / (pi t)) for a diffusion-limited oxidation of R.
        const double expected = KF * 0.0707 * 1e-6 * std::sqrt(1e-5 / M_PI);
        size_t checked = 0;
        double previous = 1e9;
        for (const auto& r : rows) {
            EXPECT_EQ(r.TechID, 101);
            EXPECT_NEAR(r.Values.at(6), 0.6, 1e-6);
            const double i = r.Values.at(8);
            EXPECT_LT(i, previous * 1.0001) << r.Time; // decays monotonically
            previous = i;
            const bool early = r.Time < 1e-3 - 1e-7;
            EXPECT_NEAR(i * std::sqrt(r.Time) / expected, 1.0, early ? 0.01 : 0.005) << "t=" << r.Time;
            if (!early) ++checked;
        }
        EXPECT_GE(checked, c.MinChecked);
        EXPECT_NEAR(rows.back().Time, c.Duration, 1e-5);
        // The first point (a change of I fires at the first time stamp) is a time base or more after the
        // start, never at 0.
        EXPECT_GT(rows.front().Time, c.TimeBase * (1 - 1e-6));
    }
}

// A run leaves the cell where it ended (its double layer charged, the couple's layer depleted): the same CA
// again starts elsewhere, until the cell is restarted at rest; a running channel's cell is not restarted.
TEST_F(OndlibRun, ARestartedCellGivesTheSameRunAgain) {
    const auto run = [&] {
        EXPECT_EQ(Load(0, "ca.vqc", CaParams(0.6f, 1.0f, 0.1f), true), 0);
        EXPECT_EQ(Start(0), 0);
        return RunAndRead(0, 2.0);
    };
    const auto currents = [](const std::vector<TRow>& rows) {
        std::vector<double> i;
        for (const TRow& r : rows)
            i.push_back(r.Values.at(8));
        return i;
    };
    const std::vector<double> first = currents(run());
    ASSERT_EQ(first.size(), 11u);
    EXPECT_NE(currents(run()), first) << "the second run starts from the state the first left";
    ASSERT_EQ(L.SimCtl_RestartCell("127.0.0.1", 255), 0);
    EXPECT_EQ(currents(run()), first);
    ASSERT_EQ(L.SimCtl_RestartCell("127.0.0.1", 0), 0);
    EXPECT_EQ(Load(0, "ca.vqc", CaParams(0.6f, 1.0f, 0.1f), true), 0);
    EXPECT_EQ(Start(0), 0);
    EXPECT_EQ(L.SimCtl_RestartCell("127.0.0.1", 0), ONDLIB_ERR_CHANNEL_RUNNING);
    EXPECT_EQ(L.SimCtl_RestartCell("127.0.0.1", 255), 0);
    EXPECT_EQ(currents(RunAndRead(0, 2.0)), first);
    EXPECT_EQ(L.SimCtl_RestartCell("127.0.0.9", 0), ONDLIB_ERR_NO_INSTRUMENT);
    EXPECT_EQ(L.SimCtl_RestartCell("127.0.0.1", 16), ONDLIB_ERR_INVALID_ARGUMENT);
}

// Updated values hold from the instant the channel receives them, whether or not it was read since it
// started: an instrument measured the time before with the values it had then.
TEST_F(OndlibRun, AnUpdateHoldsFromTheInstantItArrivesThoughNothingWasReadBefore) {
    ASSERT_EQ(Load(0, "ca.vqc", CaParams(0.6f, 4.0f, 0.1f), true), 0);
    ASSERT_EQ(Start(0), 0);
    ASSERT_EQ(L.SimCtl_AdvanceClock(2.0), 0);
    const TVqcParam e = SingleParam("Voltage_step", 0.3f);
    ASSERT_EQ(L.Vr_UpdateParameters(Id, 0, 0, &e, 1, File("ca.vqc").c_str()), 0);
    const auto rows = RunAndRead(0, 3.0);
    ASSERT_EQ(rows.size(), 41u);
    for (const TRow& r : rows) {
        if (std::fabs(r.Time - 2.0) > 0.05) {
            EXPECT_NEAR(r.Values.at(6), r.Time < 2.0 ? 0.6 : 0.3, 1e-6) << r.Time;
        }
    }
}

// A potential step on the blank cell (no couple: Ru 100 ohm, Cdl 10 uF, the background's Rct 10 kohm,
// resting at Erest 0.1 V) gives the exact RC response from the first point, whatever the recording
// interval: i = (E - Edl) / Ru with Edl = Einf + (Erest - Einf) exp(-t / tau), tau = Cdl Ru Rct / (Ru + Rct)
// (0.990 ms) and Einf = (E Rct + Erest Ru) / (Ru + Rct).
TEST_F(OndlibRun, PotentialStepOnTheDoubleLayerFollowsTheRcResponse) {
    constexpr double kRu = 100, kCdl = 10e-6, kRct = 1e4, kRest = 0.1, kStep = 0.6;
    const double tau = kCdl * kRu * kRct / (kRu + kRct);
    const double einf = (kStep * kRct + kRest * kRu) / (kRu + kRct);
    for (const float recordDT : {1e-4f, 1e-3f}) {
        SCOPED_TRACE(recordDT);
        Cell("CRed", 0.0);
        ASSERT_EQ(Load(0, "ca.vqc", CaParams(static_cast<float>(kStep), 0.01f, recordDT), true), 0);
        ASSERT_EQ(Start(0), 0);
        const auto rows = RunAndRead(0, 1.0);
        ASSERT_GE(rows.size(), 10u);
        for (const auto& r : rows) {
            const double decay = std::exp(-r.Time / tau);
            const double i = (kStep - einf - (kRest - einf) * decay) / kRu;
            EXPECT_NEAR(r.Values.at(8) / i, 1.0, 1e-4) << "t=" << r.Time;
        }
        EXPECT_NEAR(rows.front().Time, 6e-5, 1e-9) << "the first time stamp from 50 us on";
    }
}

// A potential step on the default cell (couple, double layer, background and ohmic drop together, from
// rest) gives the same currents whatever the recording interval, as a CA and as the polarisation of an
// impedance technique: within 0.1 % of a converged solution of the same cell (cell_reference.py beside
// this file: the surface concentrations by the exact integral of semi-infinite diffusion, Butler-Volmer,
// the double layer charged through Ru, the background's Rct).
TEST_F(OndlibRun, PotentialStepOnTheDefaultCellIsTheSameAtEveryRecordingInterval) {
    struct TReferencePoint {
        double Time, At0600mV, At0250mV; // s; A for a step to 0.6 V and to 0.25 V
    };
    static const TReferencePoint kReference[] = {
        {6e-5, 4.7160546e-03, 1.4169175e-03},  {1e-3, 2.2574079e-03, 6.6823958e-04},
        {2e-3, 1.0731975e-03, 4.2232266e-04},  {4e-3, 3.7807508e-04, 2.5190888e-04},
        {6e-3, 2.4122466e-04, 1.8762000e-04},  {8e-3, 1.9992159e-04, 1.5506101e-04},
        {10e-3, 1.7962299e-04, 1.3541885e-04}, {60e-3, 9.9237118e-05, 5.8533318e-05},
    };
    struct TCase {
        const char* File;
        float Step;
    };
    for (const TCase& c : {TCase{"ca.vqc", 0.6f}, TCase{"ca.vqc", 0.25f}, TCase{"peis.vqc", 0.6f}})
        for (const float recordDT : {1e-4f, 1e-3f, 1e-2f}) {
            SCOPED_TRACE(testing::Message() << c.File << " to " << c.Step << " V every " << recordDT << " s");
            Cell("Ru", 100.0); // the default cell, from rest
            std::vector<TVqcParam> p;
            if (std::string(c.File) == "ca.vqc") {
                p = CaParams(c.Step, 0.06f, recordDT);
            } else {
                p = PeisParams(1e3f, 1e3f, 1, 0.01f);
                for (auto& q : p) {
                    const std::string label = q.Label;
                    if (label == "Initial_Voltage_step") q = SingleParam("Initial_Voltage_step", c.Step);
                    if (label == "vs_initial") q = IntParam("vs_initial", 0);
                    if (label == "Duration_step") q = SingleParam("Duration_step", 0.06f);
                    if (label == "Record_every_dT") q = SingleParam("Record_every_dT", recordDT);
                }
            }
            ASSERT_EQ(Load(0, c.File, p, true), 0);
            ASSERT_EQ(Start(0), 0);
            const auto rows = RunAndRead(0, 1.0);
            size_t compared = 0;
            for (const auto& ref : kReference) {
                const auto row = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) {
                    return r.Process == 0 && std::fabs(r.Time - ref.Time) < 1e-7;
                });
                if (row == rows.end()) continue;
                const double expected = c.Step > 0.5f ? ref.At0600mV : ref.At0250mV;
                EXPECT_NEAR(row->Values.at(8) / expected, 1.0, 1e-3) << "t=" << ref.Time;
                ++compared;
            }
            // Every time of the table on the finer grids (the polarisation's first point is at 50 us, on
            // its 25 us time base), 10 and 60 ms on the coarse one.
            EXPECT_GE(compared, recordDT > 5e-3f ? 2u : 7u);
        }
}

TEST_F(OndlibRun, CyclicVoltammetryPeaksFollowTheReversibleCouple) {
    std::vector<double> ipa;
    for (const float rate : {0.02f, 0.1f, 0.5f}) {
        Cell("Rct", 1e12); // also a fresh solution for each scan
        Cell("Ru", 1.0);   // the ohmic drop would widen the separation
        ASSERT_EQ(Load(0, "cv.vqc", CvParams(0.0f, 0.5f, 0.0f, rate, 0.001f), true), 0);
        ASSERT_EQ(Start(0), 0);
        const auto rows = RunAndRead(0, 1.2 / rate);
        ASSERT_GT(rows.size(), 900u);
        double baseline = 0, ipA = -1e9, epA = 0, ipC = 1e9, epC = 0;
        bool forward = true;
        double lastE = -1;
        for (const auto& r : rows) {
            const double e = r.Values.at(19);
            const double i = r.Values.at(11);
            if (e < lastE - 1e-7) forward = false;
            lastE = e;
            if (forward && std::fabs(e - 0.03) < 5e-4) baseline = i;
            if (forward && i > ipA) {
                ipA = i;
                epA = e;
            }
            if (!forward && i < ipC) {
                ipC = i;
                epC = e;
            }
        }
        // Peak separation of a reversible one-electron couple: about 59 mV at 25 C.
        EXPECT_NEAR((epA - epC) * 1000.0, 59.0, 3.0) << "rate " << rate;
        EXPECT_NEAR(0.5 * (epA + epC), 0.2, 0.004);
        // Randles-Sevcik: ip = 0.4463 nFAC sqrt(nFvD/RT).
        const double rs = 0.4463 * KF * 0.0707 * 1e-6 * std::sqrt(rate * 1e-5 / KRT_F);
        EXPECT_NEAR((ipA - baseline) / rs, 1.0, 0.04) << "rate " << rate;
        ipa.push_back(ipA - baseline);
    }
    // ip grows as the square root of the scan rate.
    EXPECT_NEAR(ipa[2] / ipa[0], 5.0, 0.2);
}

TEST_F(OndlibRun, ImpedanceOfTheRandlesCircuitGivesItsSemicircle) {
    Cell("CRed", 0.0); // no couple: Ru + (Rct // Cdl)
    Cell("COx", 0.0);
    ASSERT_EQ(Load(0, "peis.vqc", PeisParams(1e5f, 0.001f, 41, 0.01f), true), 0);
    ASSERT_EQ(Start(0), 0);
    const auto rows = RunAndRead(0, 20000.0);
    std::vector<std::complex<double>> z;
    std::vector<double> f;
    int polarisation = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(r.TechID, 104);
        if (r.Process == 0) {
            ++polarisation;
            continue;
        }
        const double modulus = r.Values.at(33) / r.Values.at(34);
        const double phase = r.Values.at(35);
        z.emplace_back(modulus * std::cos(phase), -modulus * std::sin(phase)); // (Re, -Im)
        f.push_back(r.Values.at(32));
    }
    EXPECT_GE(polarisation, 10);
    ASSERT_EQ(z.size(), 41u);
    EXPECT_NEAR(f.front(), 1e5, 1.0);
    EXPECT_NEAR(f.back(), 0.001, 1e-6);
    EXPECT_NEAR(z.front().real(), 100.0, 1.0);                   // Ru at high frequency
    EXPECT_NEAR(z.back().real() - z.front().real(), 1e4, 100.0); // diameter = Rct
    double top = 0;
    for (const auto& v : z)
        top = std::max(top, v.imag());
    EXPECT_NEAR(top, 5e3, 100.0); // apex at Rct/2
}

// A galvanostatic impedance on the default cell, on the range a channel starts on (2.5 V): with Ia = 1 mA the
// wave at 1 Hz would reach 6.4 V; the channel measures no more than its range holds (the level's potential
// and the wave's amplitude within 2.5 V) and tells the overflow with its current values. At 10 uA every line
// stays within the range and nothing is told. At 100 kHz both give Ru. The current values given with a data
// block tell the overflow of exactly the block's lines that the range held: those whose wave at 10 uA, scaled
// to 1 mA, reaches past the room around the level; every other line gives the impedance of the 10 uA run.
TEST_F(OndlibRun, AGalvanostaticImpedanceMeasuresWithinItsPotentialRange) {
    struct TCase {
        float Amplitude;
        bool Overflow;
    };
    std::vector<double> small; // |Z| of the lines at 10 uA
    for (const TCase c : {TCase{1e-5f, false}, TCase{1e-3f, true}}) {
        SCOPED_TRACE(c.Amplitude);
        std::vector<TVqcParam> p = {SingleParam("Initial_Current_step", 0.0f),
                                    IntParam("vs_initial", 0),
                                    SingleParam("Duration_step", 0.0f),
                                    SingleParam("Record_every_dT", 0.1f),
                                    BoolParam("sweep", false),
                                    SingleParam("Amplitude_Current", c.Amplitude),
                                    SingleParam("Wait_for_steady", 0.1f),
                                    IntParam("Frequency_number", 11),
                                    IntParam("Average_N_times", 1),
                                    BoolParam("Correction", false),
                                    BoolParam("vs_final", false),
                                    SingleParam("Final_Current_step", 0.0f),
                                    IntParam("Step_number", 0),
                                    SingleParam("Record_every_dE", 0.0f),
                                    SingleParam("Initial_frequency", 1e5f),
                                    SingleParam("Final_frequency", 1.0f)};
        AddHeader(p, {2, 3, 5}, 2.5e-5f); // no range of its own: the channel's, +-2.5 V from power-up
        ASSERT_EQ(L.SimCtl_RestartCell("127.0.0.1", 0), 0); // both runs on the same cell
        ASSERT_EQ(Load(0, "geis.vqc", p, true), 0);
        ASSERT_EQ(Start(0), 0);
        ASSERT_EQ(L.SimCtl_AdvanceClock(100.0), 0);
        TCurrentValues cv{};
        ASSERT_EQ(L.Vr_GetCurrentValues(Id, 0, &cv), 0);
        EXPECT_NEAR(cv.EweRangeMax, 2.5, 1e-6);
        const double level = std::fabs(cv.Ewe);
        EXPECT_EQ(cv.EOverflow != 0, c.Overflow);
        const auto rows = RunAndRead(0, 0.0);
        std::vector<double> ewe;
        std::vector<bool> told;
        for (const auto& r : rows)
            if (r.Process == 1) {
                ewe.push_back(r.Values.at(33));
                told.push_back(r.EOverflow);
                EXPECT_LE(r.Values.at(33), 2.5) << r.Values.at(32) << " Hz";
            }
        ASSERT_EQ(ewe.size(), 11u);
        EXPECT_NEAR(ewe.front() / c.Amplitude, 100.0, 1.0); // Ru
        const double top = *std::max_element(ewe.begin(), ewe.end());
        if (c.Overflow)
            EXPECT_NEAR(top, 2.5 - level, 5e-3); // the level moves by a few mV while it is measured
        else
            EXPECT_LT(top, 0.1);
        if (!c.Overflow) {
            for (size_t k = 0; k < ewe.size(); ++k) {
                EXPECT_FALSE(told[k]) << k;
                small.push_back(ewe[k] / c.Amplitude);
            }
            continue;
        }
        ASSERT_EQ(small.size(), ewe.size());
        size_t clipped = 0;
        for (size_t k = 0; k < ewe.size(); ++k) {
            const double wave = c.Amplitude * small[k];
            ASSERT_GT(std::fabs(wave - (2.5 - level)), 0.01) << k << ": no line at the edge of the range";
            EXPECT_EQ(told[k], wave > 2.5 - level) << k << ": " << ewe[k] << " V";
            if (!told[k]) {
                EXPECT_NEAR(ewe[k] / c.Amplitude / small[k], 1.0, 1e-5) << k;
            }
            clipped += told[k] ? 1 : 0;
        }
        EXPECT_EQ(clipped, 2u); // the two lowest frequencies
    }
}

TEST_F(OndlibRun, ImpedanceWithTheCoupleAtEquilibriumShowsAWarburgTail) {
    Cell("Rct", 1e12);
    Cell("E0", 0.1);
    Cell("CRed", 5e-7);
    Cell("COx", 5e-7);
    Cell("k0", 1e-3);
    ASSERT_EQ(Load(0, "peis.vqc", PeisParams(1e4f, 0.01f, 31, 0.005f), true), 0);
    ASSERT_EQ(Start(0), 0);
    const auto rows = RunAndRead(0, 5000.0);
    std::vector<std::complex<double>> z;
    for (const auto& r : rows)
        if (r.Process == 1) {
            const double modulus = r.Values.at(33) / r.Values.at(34);
            z.emplace_back(modulus * std::cos(r.Values.at(35)), -modulus * std::sin(r.Values.at(35)));
        }
    ASSERT_EQ(z.size(), 31u);
    // Charge-transfer resistance of the couple: RT / (F i0), i0 = F A k0 C.
    const double rct = KRT_F / (KF * 0.0707 * 1e-3 * 5e-7);
    // The low-frequency end is a 45 degree line.
    const auto d = z[30] - z[27];
    EXPECT_NEAR(d.imag() / d.real(), 1.0, 0.1);
    // Intercept of the tail near Ru + Rct - 2 sigma^2 Cdl (about Ru + Rct here).
    EXPECT_GT(z[30].real(), 100 + rct);
    // Before the tail, the charge-transfer semicircle: -Im rises to a top, falls, then rises again.
    size_t top = 0;
    while (top + 1 < z.size() && z[top + 1].imag() >= z[top].imag())
        ++top;
    size_t valley = top;
    while (valley + 1 < z.size() && z[valley + 1].imag() <= z[valley].imag())
        ++valley;
    EXPECT_GT(top, 0u);
    EXPECT_GT(valley, top);
    EXPECT_LT(valley, z.size() - 2);
    EXPECT_NEAR(z[top].imag(), 0.5 * rct, 0.25 * rct);
}

TEST_F(OndlibRun, LoopRepeatsTheTechniquesBeforeIt) {
    ASSERT_EQ(Load(0, "ca.vqc", CaParams(0.3f, 0.2f, 0.05f), true, false), 0);
    std::vector<TVqcParam> loop = {IntParam("protocol_number", 0), IntParam("loop_N_times", 2)};
    AddHeader(loop, {}, 2e-5f);
    ASSERT_EQ(Load(0, "loop.vqc", loop, false, true), 0);
    ASSERT_EQ(Start(0), 0);
    const auto rows = RunAndRead(0, 5.0);
    std::vector<double> starts;
    for (const auto& r : rows) {
        EXPECT_EQ(r.TechIndex, 0); // the loop itself records nothing
        if (starts.empty() || starts.back() != r.StartTime) starts.push_back(r.StartTime);
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[1], 0.2, 1e-6);
    EXPECT_NEAR(starts[2], 0.4, 1e-6);
    EXPECT_NEAR(rows.back().Time, 0.6, 0.01);
}

TEST_F(OndlibRun, ChronopotentiometryReachesItsTransitionTimeBySand) {
    Cell("Rct", 1e12);
    Cell("Cdl", 1e-9); // Sand's law leaves the double-layer charge out
    std::vector<TVqcParam> p = {SingleParam("Current_step", 10e-6f),
                                IntParam("vs_initial", 0),
                                SingleParam("Duration_step", 6.0f),
                                SingleParam("Record_every_dE", 0.0f),
                                SingleParam("Record_every_dT", 0.01f),
                                IntParam("N_Cycles", 0),
                                IntParam("Step_number", 0)};
    AddHeader(p, {1, 2, 3, 4, 5}, 2e-5f);
    ASSERT_EQ(Load(2, "cp.vqc", p, true), 0);
    ASSERT_EQ(Start(2), 0);
    uint32_t buf[1000];
    TDataInfos info{};
    TCurrentValues cv{};
    ASSERT_EQ(L.Vr_GetData(Id, 2, buf, &info, &cv), 0); // nothing yet: the clock has not moved
    EXPECT_EQ(info.NbRows, 0);
    EXPECT_EQ(info.TechniqueID, 0);
    EXPECT_NE(cv.State, 0);
    std::vector<TRow> rows;
    ASSERT_EQ(L.SimCtl_AdvanceClock(10.0), 0);
    for (int guard = 0; guard < 10000; ++guard) {
        ASSERT_EQ(L.Vr_GetData(Id, 2, buf, &info, &cv), 0);
        for (int r = 0; r < info.NbRows; ++r) {
            TRow row;
            const uint32_t* w = buf + r * info.NbCols; // 159, 158, 6, 8, 24
            row.Time = info.StartTime + static_cast<double>((uint64_t(w[0]) << 32) | w[1]) * cv.TimeBase;
            float e = 0, i = 0;
            ASSERT_EQ(L.Vr_ConvertNumericIntoSingle(w[2], &e), 0);
            ASSERT_EQ(L.Vr_ConvertNumericIntoSingle(w[3], &i), 0);
            row.Values[6] = e;
            row.Values[8] = i;
            rows.push_back(row);
        }
        if (info.NbRows == 0 && cv.State == 0 && cv.MemFilled == 0) break;
    }
    ASSERT_GT(rows.size(), 500u);
    // Sand: i sqrt(tau) = nFAC sqrt(pi D) / 2; the potential passes E0 (plus i Ru) at tau / 4.
    const double tau = std::pow(KF * 0.0707 * 1e-6 * std::sqrt(M_PI * 1e-5) / 2.0 / 10e-6, 2);
    double transition = 0, quarter = 0;
    for (const auto& r : rows) {
        // The imposed current until the potential meets its +/-2.5 V range, which it never passes.
        EXPECT_LE(r.Values.at(6), 2.5 + 1e-6);
        if (r.Values.at(6) < 2.5 - 1e-3) {
            EXPECT_NEAR(r.Values.at(8), 10e-6, 1e-9);
        }
        if (quarter == 0 && r.Time >= tau / 4) quarter = r.Values.at(6);
        if (transition == 0 && r.Values.at(6) > 0.5) transition = r.Time;
    }
    EXPECT_NEAR(quarter, 0.2 + 10e-6 * 100, 0.005);
    EXPECT_NEAR(transition / tau, 1.0, 0.05);
}

// A chronopotentiometry with limits ends its step when Ewe passes 0.5 V (long before its duration) and
// records the point where it ended; "Exit_Cond" 1 ends the technique there, 0 goes on to the next step.
TEST_F(OndlibRun, StepsWithLimitsEndOnTheirTests) {
    Cell("Rct", 1e12);
    Cell("Cdl", 1e-9);
    for (const int32_t exit : {1, 0}) {
        L.SimCtl_Reset();
        ASSERT_EQ(L.SimCtl_SetClockSpeed(0.0), 0);
        TDeviceInfos info{};
        ASSERT_EQ(L.Vr_Connect("127.0.0.1", 5, &Id, &info), 0);
        Cell("Rct", 1e12);
        Cell("Cdl", 1e-9);
        const int32_t eAbove = 1 + 4 * 1 + 32 * 0; // active, ">", Ewe
        std::vector<TVqcParam> p = {SingleParam("Current_step", 10e-6f),
                                    SingleParam("Current_step", -10e-6f),
                                    IntParam("vs_initial", 0),
                                    IntParam("vs_initial", 0),
                                    SingleParam("Duration_step", 30.0f),
                                    SingleParam("Duration_step", 1.0f),
                                    SingleParam("Record_every_dE", 0.0f),
                                    SingleParam("Record_every_dT", 0.01f),
                                    IntParam("N_Cycles", 0),
                                    IntParam("Step_number", 1)};
        p[1].Index = p[3].Index = p[5].Index = 1;
        for (const char* name : {"Test1_Config", "Test2_Config", "Test3_Config", "Exit_Cond"})
            for (int32_t step : {0, 1}) {
                TVqcParam q = IntParam(name, 0);
                if (std::string(name) == "Test1_Config" && step == 0) q.Value = eAbove;
                if (std::string(name) == "Exit_Cond" && step == 0) q.Value = exit;
                q.Index = step;
                p.push_back(q);
            }
        for (const char* name : {"Test1_Value", "Test2_Value", "Test3_Value"})
            for (int32_t step : {0, 1}) {
                TVqcParam q = SingleParam(name, std::string(name) == "Test1_Value" ? 0.5f : 0.0f);
                q.Index = step;
                p.push_back(q);
            }
        AddHeader(p, {1, 2, 3, 4, 5}, 2e-5f);
        ASSERT_EQ(Load(2, "cplimit.vqc", p, true), 0);
        ASSERT_EQ(Start(2), 0);
        ASSERT_EQ(L.SimCtl_AdvanceClock(60.0), 0);
        uint32_t buf[1000];
        TDataInfos data{};
        TCurrentValues cv{};
        double firstAbove = 0, lastTime = 0, lastE = 0;
        size_t rows = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            ASSERT_EQ(L.Vr_GetData(Id, 2, buf, &data, &cv), 0);
            for (int r = 0; r < data.NbRows; ++r) {
                const uint32_t* w = buf + r * data.NbCols; // 159, 158, 6, 8, 24
                float e = 0;
                ASSERT_EQ(L.Vr_ConvertNumericIntoSingle(w[2], &e), 0);
                lastTime = data.StartTime + static_cast<double>((uint64_t(w[0]) << 32) | w[1]) * cv.TimeBase;
                lastE = e;
                if (firstAbove == 0 && e > 0.5) firstAbove = lastTime;
                ++rows;
            }
            if (data.NbRows == 0 && cv.State == 0 && cv.MemFilled == 0) break;
        }
        ASSERT_GT(rows, 10u) << exit;
        ASSERT_GT(firstAbove, 0) << exit;
        EXPECT_LT(firstAbove, 10.0) << exit; // Sand's transition, long before the 30 s of the step
        if (exit == 1) {
            EXPECT_DOUBLE_EQ(lastTime, firstAbove); // the step and the technique end on the test
            EXPECT_GT(lastE, 0.5);
        } else {
            EXPECT_NEAR(lastTime, firstAbove + 1.0, 0.02); // the second step's second, then the end
            EXPECT_LT(lastE, 0.5);
        }
    }
}

TEST_F(OndlibRun, SeriesFourInstrumentsShiftTheRangeColumnAndRunTheirOwnFiles) {
    // The same impedance scan on a standard and on a series-4 instrument, whose file leaves the current
    // range out and whose channel appends it when "xctr" asks: the same lines, the range one code above.
    auto ranges = [&](const char* address, int32_t model, const char* file, int32_t xctr) {
        EXPECT_EQ(L.SimCtl_DefineInstrument(address, model, 16), 0);
        int32_t id = -1;
        TDeviceInfos info{};
        EXPECT_EQ(L.Vr_Connect(address, 5, &id, &info), 0);
        std::vector<TVqcParam> p = PeisParams(1000.0f, 100.0f, 3, 0.01f);
        for (auto& q : p)
            if (std::string(q.Label) == "xctr") q.Value = xctr;
        EXPECT_EQ(L.Vr_LoadTechnique(id, 0, File(file).c_str(), p.data(), (int32_t)p.size(), 1, 1, 0), 0);
        uint8_t mask[16] = {1};
        int32_t results[16];
        EXPECT_EQ(L.Vr_StartChannels(id, mask, results, 16), 0);
        EXPECT_EQ(results[0], 0);
        EXPECT_EQ(L.SimCtl_AdvanceClock(5.0), 0);
        uint32_t buf[1000];
        std::vector<uint32_t> out;
        for (int guard = 0; guard < 1000 && out.size() < 3; ++guard) {
            TDataInfos di{};
            TCurrentValues cv{};
            EXPECT_EQ(L.Vr_GetData(id, 0, buf, &di, &cv), 0);
            if (di.ProcessIndex == 1)
                for (int r = 0; r < di.NbRows; ++r) {
                    EXPECT_EQ(di.NbCols, 15);
                    out.push_back(buf[r * 15 + 14]);
                }
        }
        return out;
    };
    const auto standard = ranges("VIRTUAL5", 5, "peis.vqc", 0);
    const auto series4 = ranges("VIRTUAL12", 12, "peis4.vqc", 0x80);
    ASSERT_EQ(standard.size(), 3u);
    ASSERT_EQ(series4.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(series4[k], standard[k] + 1) << k;
}

TEST_F(OndlibRun, PollingThreadsAndTheMainThreadMayCallAtOnce) {
    ASSERT_EQ(L.SimCtl_SetClockSpeed(2000.0), 0);
    const auto ca = CaParams(0.4f, 2.0f, 0.01f);
    for (uint8_t ch = 0; ch < 4; ++ch)
        ASSERT_EQ(Load(ch, "ca.vqc", ca, true), 0);
    uint8_t mask[16] = {1, 1, 1, 1};
    int32_t results[16];
    ASSERT_EQ(L.Vr_StartChannels(Id, mask, results, 16), 0);
    std::atomic<int> rows{0};
    std::vector<std::thread> threads;
    for (uint8_t ch = 0; ch < 4; ++ch)
        threads.emplace_back([&, ch] {
            uint32_t buf[1000];
            for (int k = 0; k < 100000; ++k) {
                TDataInfos info{};
                TCurrentValues cv{};
                if (L.Vr_GetData(Id, ch, buf, &info, &cv) != 0) return;
                rows += info.NbRows;
                if (info.NbRows == 0 && cv.State == 0 && cv.MemFilled == 0) return;
            }
        });
    TCurrentValues cv{};
    for (int k = 0; k < 200; ++k)
        ASSERT_EQ(L.Vr_GetCurrentValues(Id, static_cast<uint8_t>(k % 4), &cv), 0);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(rows.load(), 4 * 201); // a point at the start, then one every 10 ms
}

// ---- pulse voltammetries and corrosion techniques ----

std::vector<TVqcParam> Params(std::initializer_list<std::pair<const char*, float>> singles,
                              std::initializer_list<std::pair<const char*, int32_t>> ints = {}) {
    std::vector<TVqcParam> p;
    for (const auto& [name, v] : singles)
        p.push_back(SingleParam(name, v));
    for (const auto& [name, v] : ints)
        p.push_back(IntParam(name, v));
    return p;
}

// The rest at Ei before the pulses takes the potential an update sends while it rests (the level in
// progress), as it takes its new duration.
TEST_F(OndlibRun, APulseTechniquesRestTakesItsUpdatedPotential) {
    const auto p = Params({{"Ei", 0.0f},
                           {"Rest_time_Ti", 10.0f},
                           {"Ef", 0.5f},
                           {"PH", 0.05f},
                           {"PW", 0.05f},
                           {"SH", 0.002f},
                           {"ST", 0.2f}});
    ASSERT_EQ(Load(0, "dpv.vqc", p, true), 0);
    ASSERT_EQ(Start(0), 0);
    TCurrentValues cv{};
    ASSERT_EQ(L.SimCtl_AdvanceClock(2.0), 0);
    ASSERT_EQ(L.Vr_GetCurrentValues(Id, 0, &cv), 0);
    EXPECT_NEAR(cv.Ewe, 0.0, 1e-4);
    const TVqcParam ei = SingleParam("Ei", 0.3f);
    ASSERT_EQ(L.Vr_UpdateParameters(Id, 0, 0, &ei, 1, File("dpv.vqc").c_str()), 0);
    ASSERT_EQ(L.SimCtl_AdvanceClock(2.0), 0);
    ASSERT_EQ(L.Vr_GetCurrentValues(Id, 0, &cv), 0);
    EXPECT_NEAR(cv.Ewe, 0.3, 1e-4);
}

// Each potential step records two points: the end of the hold before the pulse (at the step's base
// potential) and the end of the pulse. Their difference current peaks where the base potential is the
// couple's half-wave potential less half the pulse height (the usual differential pulse axis).
TEST_F(OndlibRun, DifferentialPulseRecordsTheBaseAndThePulseOfEachStep) {
    constexpr double kEi = -0.1, kSH = 0.002, kPH = 0.05, kST = 0.2;
    const auto p = Params({{"Ei", static_cast<float>(kEi)},
                           {"Rest_time_Ti", 1.0f},
                           {"Ef", 0.5f},
                           {"PH", static_cast<float>(kPH)},
                           {"PW", 0.05f},
                           {"SH", static_cast<float>(kSH)},
                           {"ST", static_cast<float>(kST)},
                           {"Begin_measuring_I", 0.8f},
                           {"End_measuring_I", 1.0f}});
    ASSERT_EQ(Load(0, "dpv.vqc", p, true), 0);
    ASSERT_EQ(Start(0), 0);
    const auto rows = RunAndRead(0, 100.0);
    ASSERT_EQ(rows.size(), 2 * 301u); // 301 steps from -0.1 V to 0.5 V by 2 mV
    size_t peak = 0;
    std::vector<double> delta;
    for (size_t k = 0; k < rows.size(); k += 2) {
        const TRow& base = rows[k];
        const TRow& pulse = rows[k + 1];
        EXPECT_EQ(base.Process, 0);
        const double step = kEi + kSH * static_cast<double>(k / 2);
        ASSERT_NEAR(base.Values.at(6), step, 1e-4) << k;
        ASSERT_NEAR(pulse.Values.at(6), step + kPH, 1e-4) << k;
        ASSERT_NEAR(base.Time - base.StartTime, 1.0 + kST * static_cast<double>(k / 2) + 0.15, 1e-4) << k;
        ASSERT_NEAR(pulse.Time - base.Time, 0.05, 1e-4) << k;
        delta.push_back(pulse.Values.at(11) - base.Values.at(11));
        if (delta.back() > delta[peak]) peak = delta.size() - 1;
    }
    ASSERT_GT(peak, 0u);
    ASSERT_LT(peak + 1, delta.size());
    // The vertex of the parabola through the largest difference and its neighbours.
    const double a = delta[peak - 1], b = delta[peak], c = delta[peak + 1];
    const double at = kEi + kSH * (static_cast<double>(peak) + 0.5 * (a - c) / (a - 2 * b + c));
    EXPECT_NEAR(at, 0.2 - kPH / 2, 0.003);
}

// A pulse's current is its mean over the measuring window: on the blank cell (Ru 100 ohm, Cdl 10 uF, the
// background's Rct 10 kohm, resting at 0.1 V) the first pulse, from rest at 0.1 V up 50 mV for 5 ms and
// measured over its last fifth, gives the closed form's mean of the RC response while its transient is
// half the current: i = (E - Einf) / Ru + (Einf - Erest) / Ru exp(-t / tau), tau = Cdl Ru Rct / (Ru + Rct).
TEST_F(OndlibRun, APulseRecordsTheMeanOfItsCurrentOverItsMeasuringWindow) {
    constexpr double kRu = 100, kCdl = 10e-6, kRct = 1e4, kRest = 0.1, kPH = 0.05, kPW = 0.005;
    Cell("CRed", 0.0);
    const auto p = Params({{"Ei", static_cast<float>(kRest)},
                           {"Rest_time_Ti", 0.1f},
                           {"Ef", 0.104f},
                           {"PH", static_cast<float>(kPH)},
                           {"PW", static_cast<float>(kPW)},
                           {"SH", 0.002f},
                           {"ST", 0.02f},
                           {"Begin_measuring_I", 0.8f},
                           {"End_measuring_I", 1.0f}});
    ASSERT_EQ(Load(0, "dpv.vqc", p, true), 0);
    ASSERT_EQ(Start(0), 0);
    const auto rows = RunAndRead(0, 1.0);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_NEAR(rows[0].Values.at(11), 0.0, 1e-10) << "the base at rest";
    const double e = kRest + kPH;
    const double tau = kCdl * kRu * kRct / (kRu + kRct);
    const double einf = (e * kRct + kRest * kRu) / (kRu + kRct);
    const double from = 0.8 * kPW;
    const double mean = (e - einf) / kRu + (einf - kRest) / kRu * tau / (kPW - from) *
                                               (std::exp(-from / tau) - std::exp(-kPW / tau));
    EXPECT_NEAR(rows[1].Values.at(11) / mean, 1.0, 1e-4);
}

// The other pulse techniques record two points per period too, each one at the end of its sampled hold.
TEST_F(OndlibRun, PulseTrainsGiveTwoPointsPerPeriod) {
    struct TCase {
        const char* File;
        std::vector<TVqcParam> Params;
        size_t Periods;
        double Duration;
        double First, Second; // the potentials of the first period's two points
    };
    const TCase cases[] = {
        {"swv.vqc", Params({{"Ei", -0.1f}, {"Ef", 0.1f}, {"PH", 0.025f}, {"PW", 0.05f}, {"SH", 0.01f}}), 21,
         21 * 0.1, -0.075, -0.125},
        {"npv.vqc", Params({{"Ei", -0.1f}, {"Ef", 0.1f}, {"PH", 0.01f}, {"PW", 0.025f}, {"ST", 0.1f}}), 20,
         2.0, -0.1, -0.09},
        {"rnpv.vqc", Params({{"Ei", -0.1f}, {"Ef", 0.1f}, {"PH", 0.01f}, {"PW", 0.025f}, {"ST", 0.1f}}), 20,
         2.0, -0.1, 0.1},
        {"dnpv.vqc",
         Params({{"Ei", -0.1f},
                 {"Ef", 0.1f},
                 {"PH", 0.01f},
                 {"PPW", 0.05f},
                 {"PW", 0.01f},
                 {"SH", 0.05f},
                 {"ST", 0.1f}}),
         5, 0.5, -0.1, -0.09},
        {"dpa.vqc",
         Params({{"Ei", 0.4f},
                 {"PPH", 0.05f},
                 {"PPW", 0.025f},
                 {"PH", 0.01f},
                 {"PW", 0.01f},
                 {"P", 0.1f},
                 {"Tp", 3.0f}}),
         30, 3.0 - 0.065, 0.45, 0.41},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_EQ(Load(0, c.File, c.Params, true), 0);
        ASSERT_EQ(Start(0), 0);
        const auto rows = RunAndRead(0, 10.0);
        ASSERT_EQ(rows.size(), 2 * c.Periods);
        EXPECT_NEAR(rows.back().Time - rows.back().StartTime, c.Duration, 0.01);
        EXPECT_NEAR(rows[0].Values.at(6), c.First, 1e-4);
        EXPECT_NEAR(rows[1].Values.at(6), c.Second, 1e-4);
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_TRUE(std::isfinite(rows[k].Values.at(11)));
            if (k > 0) {
                EXPECT_GT(rows[k].Time, rows[k - 1].Time) << k;
            }
        }
    }
}

// A linear polarisation records on whole multiples of its step counted from where its scan starts, however
// slow the scan (0.167 mV/s, a point every mV, is the default) and however its internal steps fall; its
// slope is the polarisation resistance.
TEST_F(OndlibRun, LinearPolarisationRecordsOnItsGridAndGivesThePolarisationResistance) {
    constexpr double kStep = 0.001;
    for (const float rate : {0.001f, 0.000167f}) {
        SCOPED_TRACE(rate);
        Cell("CRed", 0.0); // the background process alone: Rp = Ru + Rct
        Cell("COx", 0.0);
        std::vector<TVqcParam> p = Params({{"Rest_time_T", 1.0f},
                                           {"Record_every_dEr", 0.1f},
                                           {"Record_every_dTr", 0.5f},
                                           {"Record_every_dE", static_cast<float>(kStep)},
                                           {"Begin_measuring_I", 0.8f},
                                           {"End_measuring_I", 1.0f}},
                                          {{"Scan_number", 0}});
        for (int k = 0; k < 2; ++k) {
            p.push_back(SingleParam("Voltage_scan", k == 0 ? -0.025f : 0.025f, k));
            p.push_back(IntParam("vs_initial_scan", 2, k)); // against the open-circuit potential
            p.push_back(SingleParam("Scan_Rate", rate, k));
        }
        p.push_back(BoolParam("Average_over_dE", true));
        ASSERT_EQ(Load(0, "lp.vqc", p, true), 0);
        ASSERT_EQ(Start(0), 0);
        const auto rows = RunAndRead(0, 1.0 + 0.06 / rate);
        std::vector<std::pair<double, double>> scan; // (E, <I>)
        int rest = 0;
        for (const auto& r : rows) {
            EXPECT_EQ(r.TechID, 134);
            if (r.Process == 0) {
                ++rest;
                continue;
            }
            scan.emplace_back(r.Values.at(6), r.Values.at(11));
        }
        EXPECT_EQ(rest, 3); // at 0, 0.5 and 1 s
        ASSERT_EQ(scan.size(), 51u);
        for (size_t k = 0; k < scan.size(); ++k)
            EXPECT_NEAR(scan[k].first - scan.front().first, kStep * static_cast<double>(k), 1e-6) << k;
        // The first point carries the charging of the step from the open-circuit potential: the slope is
        // taken from the second point on.
        const auto& first = scan[1];
        const double rp = (scan.back().first - first.first) / (scan.back().second - first.second);
        EXPECT_NEAR(rp / 10100.0, 1.0, 0.05);
    }
}

// A generalized corrosion: a rest of 0.5 s, then a scan through 0, 0.2 and 0.1 V at 50 mV/s.
std::vector<TVqcParam> GcParams() {
    std::vector<TVqcParam> gc =
        Params({{"Rest_time_T", 0.5f}, {"Record_every_dTr", 0.5f}, {"Record_every_dE", 0.01f}});
    const float levels[3] = {0.0f, 0.2f, 0.1f};
    for (int k = 0; k < 3; ++k) {
        gc.push_back(SingleParam("Voltage_scan", levels[k], k));
        gc.push_back(IntParam("vs_initial_scan", 0, k));
        gc.push_back(SingleParam("Scan_Rate", 0.05f, k));
    }
    return gc;
}

TEST_F(OndlibRun, CorrosionTechniquesRestThenPolarise) {
    // Ecorr against time: the rest alone.
    ASSERT_EQ(Load(0, "evt.vqc", Params({{"Rest_time_T", 2.0f}, {"Record_every_dTr", 0.5f}}), true), 0);
    ASSERT_EQ(Start(0), 0);
    auto rows = RunAndRead(0, 5.0);
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& r : rows)
        EXPECT_EQ(r.Process, 0);

    // Generalized corrosion visits its three potentials.
    ASSERT_EQ(Load(0, "gc.vqc", GcParams(), true), 0);
    ASSERT_EQ(Start(0), 0);
    rows = RunAndRead(0, 20.0);
    double top = -1, last = 0;
    size_t scanRows = 0;
    for (const auto& r : rows) {
        if (r.Process != 1) continue;
        ++scanRows;
        top = std::max(top, r.Values.at(19));
        last = r.Values.at(19);
    }
    EXPECT_EQ(scanRows, 31u); // 20 + 10 steps of 10 mV and the starting point
    EXPECT_NEAR(top, 0.2, 1e-6);
    EXPECT_NEAR(last, 0.1, 1e-6);

    // Potentiostatic pitting: the hold ends t_b after the current passes the pitting current.
    ASSERT_EQ(Load(0, "psp.vqc",
                   Params({{"Rest_time_T", 0.5f},
                           {"Ei", 0.6f},
                           {"Rest_time_Ti", 100.0f},
                           {"t_b", 1.0f},
                           {"Record_every_dT", 0.1f},
                           {"I_pitting", 1e-6f}}),
                   true),
              0);
    ASSERT_EQ(Start(0), 0);
    rows = RunAndRead(0, 200.0);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().Process, 1);
    EXPECT_NEAR(rows.back().Time, 0.5 + 1.0, 0.11);
}

// The test control tells the stages a run went through, each with the instant it began, as the runner
// names them: a generalized corrosion's rest, then its scan to each of its three potentials.
TEST_F(OndlibRun, TheTestControlTellsTheStagesARunWentThrough) {
    ASSERT_EQ(Load(0, "gc.vqc", GcParams(), true), 0);
    ASSERT_EQ(Start(0), 0);
    RunAndRead(0, 20.0);
    char text[512];
    ASSERT_EQ(L.SimCtl_GetStages("127.0.0.1", 0, text, sizeof text), 0);
    // The rest, then the scan to the second potential (4 s at 50 mV/s from the first, which is the rest's
    // own), then to the third.
    std::vector<std::string> names;
    std::vector<double> times;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int index = -1;
        double time = -1;
        std::string name;
        fields >> index >> time;
        std::getline(fields >> std::ws, name);
        EXPECT_EQ(index, 0) << line;
        names.push_back(name);
        times.push_back(time);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"rest", "scan 1", "scan 2"}));
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.0, 1e-6);
    EXPECT_NEAR(times[1], 0.5, 1e-6);
    EXPECT_NEAR(times[2], 4.5, 1e-5);
    EXPECT_EQ(L.SimCtl_GetStages("127.0.0.1", 0, text, 8), ONDLIB_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(L.SimCtl_GetStages("10.0.0.9", 0, text, sizeof text), ONDLIB_ERR_NO_INSTRUMENT);
}

// A cyclic polarisation on the values a new CPP gets (a rest of 1 s, then -0.1 V -> 0.5 V -> 0 V at
// 0.167 mV/s, Ip 100 uA checked after tb = 0.1 s) on the default cell: the charging of the step from the
// rest to -0.1 V passes Ip at the scan's first point, before tb, so it does not turn the scan back; the scan
// reaches its vertex. Without "Hold EL" it comes back to 0 V at once, a point every 10 mV; with it, it
// holds the vertex for as long as the current stays below Ip, which on this cell it always does: still
// there, recording every dt, long after tb (it held tb alone, then came back).
TEST_F(OndlibRun, ACyclicPolarisationOnItsFactoryValuesReachesItsVertex) {
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "Hold EL until |I| > Ip" : "no hold");
        std::vector<TVqcParam> p = Params({{"Rest_time_T", 1.0f},
                                           {"Record_every_dEr", 0.1f},
                                           {"Record_every_dTr", 0.5f},
                                           {"t_b", 0.1f},
                                           {"Record_every_dT", 0.1f},
                                           {"Record_every_dE", 0.01f},
                                           {"Begin_measuring_I", 0.8f},
                                           {"End_measuring_I", 1.0f},
                                           {"I_pitting", 1e-4f},
                                           {"I_f", 0.0f}});
        const float levels[3] = {-0.1f, 0.5f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            p.push_back(SingleParam("Voltage_scan", levels[k], k));
            p.push_back(IntParam("vs_initial_scan", 0, k));
            p.push_back(SingleParam("Scan_Rate", 0.000167f, k));
        }
        p.push_back(BoolParam("Hold", hold));
        p.push_back(BoolParam("Average_over_dE", true));
        ASSERT_EQ(Load(0, "cpp.vqc", p, true), 0);
        ASSERT_EQ(Start(0), 0);
        constexpr double kVertex = 1.0 + 0.6 / 0.000167; // the rest, then the scan up
        const auto rows = RunAndRead(0, hold ? kVertex + 20.0 : 1.0 + 1.1 / 0.000167 + 10.0);
        std::vector<double> scan; // the control potential of each point of the polarisation
        for (const auto& r : rows)
            if (r.Process == 1) scan.push_back(r.Values.at(19));
        ASSERT_GT(scan.size(), 15u);
        EXPECT_NEAR(scan.front(), -0.1, 1e-3);
        EXPECT_NEAR(*std::max_element(scan.begin(), scan.end()), 0.5, 1e-3);
        if (hold) {
            // Every point from the vertex on holds it, one every dt, well past tb.
            size_t atVertex = 0;
            for (const auto& r : rows)
                if (r.Process == 1 && r.Time >= kVertex + 0.5) {
                    ++atVertex;
                    EXPECT_NEAR(r.Values.at(19), 0.5, 1e-3) << r.Time;
                }
            EXPECT_GE(atVertex, 150u) << "20 s held, a point every 0.1 s";
            EXPECT_GE(rows.back().Time, kVertex + 19.0);
            uint8_t mask[16] = {1};
            int32_t results[16];
            ASSERT_EQ(L.Vr_StopChannels(Id, mask, results, 16), 0);
            continue;
        }
        EXPECT_NEAR(scan.back(), 0.0, 1e-3);
        EXPECT_GE(scan.size(), 60u + 50u); // every 10 mV up and down
        EXPECT_NEAR(rows.back().Time, 1.0 + 1.1 / 0.000167, 2.0);
    }
}

// A sweep on the default cell from rest (0.1 V -> 0.35 V -> 0.1 V, the ramp from the technique's start)
// records at each time stamp the ramp's potential there and the mean of the cell's current over the
// point's measuring window (the fraction "Begin_measuring_I" to "End_measuring_I" of the time since the
// point before; with no averaging the current at the point): within 0.05 % of sweep_reference.py beside
// this file (the same cell solved by the exact integral of semi-infinite diffusion; where the current
// passes through zero, of a quarter of the sweep's largest; the first point's within 2 %). CV at two scan
// rates and three recording steps and windows, PDYN, the linear polarisation's scan and CV linear (its whole
// interval averaged). The pinned points lie every 20 mV of sweep; every point's potential is checked.
TEST_F(OndlibRun, SweepsRecordTheMeanOfTheExactCurrentOverTheirWindows) {
    struct TSweepReference {
        double Time, Current; // s, A
    };
    static const TSweepReference kEvery1mVAt1VsFrom50[] = {
        {5.99999985e-05, 3.3891771e-06}, {0.0199999995, 1.7175824e-05}, {0.039999999, 2.3741174e-05},
        {0.0599999985, 3.3920721e-05},   {0.079999998, 4.7806260e-05},  {0.0999999975, 6.3291655e-05},
        {0.119999997, 7.5971838e-05},    {0.139999996, 8.1891103e-05},  {0.159999996, 8.1164394e-05},
        {0.179999995, 7.7365815e-05},    {0.199999995, 7.3509730e-05},  {0.219999994, 7.0675123e-05},
        {0.239999994, 6.8909286e-05},    {0.259999993, 4.5828699e-05},  {0.279999993, 4.0690878e-05},
        {0.299999992, 3.5365428e-05},    {0.319999992, 2.8898058e-05},  {0.339999991, 2.0118603e-05},
        {0.359999991, 7.9407280e-06},    {0.37999999, -7.4929473e-06},  {0.39999999, -2.3571268e-05},
        {0.419999989, -3.5747916e-05},   {0.439999989, -4.0755458e-05}, {0.459999988, -3.9694578e-05},
        {0.479999988, -3.6304051e-05},   {0.499999987, -3.3169942e-05},
    };
    static const TSweepReference kEvery5mVAt1VsFrom50[] = {
        {5.99999985e-05, 3.3891771e-06}, {0.0199999995, 1.6934667e-05}, {0.039999999, 2.3335199e-05},
        {0.0599999985, 3.3320328e-05},   {0.079999998, 4.7046350e-05},  {0.0999999975, 6.2540790e-05},
        {0.119999997, 7.5473241e-05},    {0.139999996, 8.1769749e-05},  {0.159999996, 8.1305010e-05},
        {0.179999995, 7.7573484e-05},    {0.199999995, 7.3681951e-05},  {0.219999994, 7.0790679e-05},
        {0.239999994, 6.8976025e-05},    {0.259999993, 4.6105619e-05},  {0.279999993, 4.0944428e-05},
        {0.299999992, 3.5649542e-05},    {0.319999992, 2.9264354e-05},  {0.339999991, 2.0629560e-05},
        {0.359999991, 8.6345835e-06},    {0.37999999, -6.6738526e-06},  {0.39999999, -2.2817944e-05},
        {0.419999989, -3.5292868e-05},   {0.439999989, -4.0672437e-05}, {0.459999988, -3.9832099e-05},
        {0.479999988, -3.6480407e-05},   {0.499999987, -3.3304314e-05},
    };
    static const TSweepReference kEvery1mVAt1VsAtThePoint[] = {
        {5.99999985e-05, 3.9950303e-06}, {0.0199999995, 1.7237879e-05}, {0.039999999, 2.3844551e-05},
        {0.0599999985, 3.4072864e-05},   {0.079999998, 4.7997236e-05},  {0.0999999975, 6.3477970e-05},
        {0.119999997, 7.6092794e-05},    {0.139999996, 8.1917765e-05},  {0.159999996, 8.1127638e-05},
        {0.179999995, 7.7313939e-05},    {0.199999995, 7.3467243e-05},  {0.219999994, 7.0646802e-05},
        {0.239999994, 6.8893042e-05},    {0.259999993, 4.5760704e-05},  {0.279999993, 4.0627393e-05},
        {0.299999992, 3.5293831e-05},    {0.319999992, 2.8805300e-05},  {0.339999991, 1.9989054e-05},
        {0.359999991, 7.7654357e-06},    {0.37999999, -7.6982121e-06},  {0.39999999, -2.3757581e-05},
        {0.419999989, -3.5857736e-05},   {0.439999989, -4.0772876e-05}, {0.459999988, -3.9659015e-05},
        {0.479999988, -3.6260162e-05},   {0.499999987, -3.3136918e-05},
    };
    static const TSweepReference kEvery1mVAt1VsFrom80[] = {
        {5.99999985e-05, 3.7669650e-06}, {0.0199999995, 1.7212974e-05}, {0.039999999, 2.3803109e-05},
        {0.0599999985, 3.4011909e-05},   {0.079999998, 4.7920800e-05},  {0.0999999975, 6.3403515e-05},
        {0.119999997, 7.6044591e-05},    {0.139999996, 8.1907274e-05},  {0.159999996, 8.1142414e-05},
        {0.179999995, 7.7334686e-05},    {0.199999995, 7.3484210e-05},  {0.219999994, 7.0658103e-05},
        {0.239999994, 6.8899519e-05},    {0.259999993, 4.5787857e-05},  {0.279999993, 4.0652792e-05},
        {0.299999992, 3.5322498e-05},    {0.319999992, 2.8842461e-05},  {0.339999991, 2.0040961e-05},
        {0.359999991, 7.8356396e-06},    {0.37999999, -7.6160855e-06},  {0.39999999, -2.3683156e-05},
        {0.419999989, -3.5813998e-05},   {0.439999989, -4.0766067e-05}, {0.459999988, -3.9673294e-05},
        {0.479999988, -3.6277707e-05},   {0.499999987, -3.3150100e-05},
    };
    static const TSweepReference kEvery1mVAt1VsWhole[] = {
        {5.99999985e-05, 2.5566569e-06}, {0.0199999995, 1.7114466e-05}, {0.039999999, 2.3638553e-05},
        {0.0599999985, 3.3769395e-05},   {0.079999998, 4.7615670e-05},  {0.0999999975, 6.3104759e-05},
        {0.119999997, 7.5849395e-05},    {0.139999996, 8.1862982e-05},  {0.159999996, 8.1200526e-05},
        {0.179999995, 7.7417715e-05},    {0.199999995, 7.3552445e-05},  {0.219999994, 7.0703670e-05},
        {0.239999994, 6.8925705e-05},    {0.259999993, 4.5897098e-05},  {0.279999993, 4.0754321e-05},
        {0.299999992, 3.5436793e-05},    {0.319999992, 2.8990338e-05},  {0.339999991, 2.0247424e-05},
        {0.359999991, 8.1152932e-06},    {0.37999999, -7.2878634e-06},  {0.39999999, -2.3384128e-05},
        {0.419999989, -3.5636513e-05},   {0.439999989, -4.0736719e-05}, {0.459999988, -3.9729683e-05},
        {0.479999988, -3.6348026e-05},   {0.499999987, -3.3203194e-05},
    };
    static const TSweepReference kEvery1mVAt100mVsFrom50[] = {
        {5.99999985e-05, 2.9934205e-06}, {0.199999995, 4.7828088e-06}, {0.39999999, 8.3853532e-06},
        {0.599999985, 1.3296369e-05},    {0.79999998, 1.9519929e-05},  {0.999999975, 2.6023932e-05},
        {1.19999997, 3.0948628e-05},     {1.39999996, 3.3319979e-05},  {1.59999996, 3.3908539e-05},
        {1.79999995, 3.3968942e-05},     {1.99999995, 3.4191703e-05},  {2.19999994, 3.4756903e-05},
        {2.39999994, 3.5637013e-05},     {2.59999993, 3.2668701e-05},  {2.79999993, 2.9747192e-05},
        {2.99999992, 2.6735082e-05},     {3.19999992, 2.3327345e-05},  {3.39999991, 1.9106209e-05},
        {3.59999991, 1.3642331e-05},     {3.7999999, 6.9920456e-06},   {3.9999999, 3.3330807e-07},
        {4.19999989, -4.4937862e-06},    {4.39999989, -6.7651841e-06}, {4.59999988, -7.4150222e-06},
        {4.79999988, -7.6526901e-06},    {4.99999987, -8.0840079e-06},
    };
    static const TSweepReference kEvery2mVAt100mVsFrom20To80[] = {
        {5.99999985e-05, 2.4031863e-06}, {0.199999995, 4.6697583e-06}, {0.39999999, 8.2286660e-06},
        {0.599999985, 1.3086339e-05},    {0.79999998, 1.9271157e-05},  {0.999999975, 2.5796879e-05},
        {1.19999997, 3.0809544e-05},     {1.39999996, 3.3271452e-05},  {1.59999996, 3.3902465e-05},
        {1.79999995, 3.3966087e-05},     {1.99999995, 3.4177398e-05},  {2.19999994, 3.4729642e-05},
        {2.39999994, 3.5599213e-05},     {2.59999993, 3.2780575e-05},  {2.79999993, 2.9856681e-05},
        {2.99999992, 2.6852935e-05},     {3.19999992, 2.3466751e-05},  {3.39999991, 1.9284672e-05},
        {3.59999991, 1.3871717e-05},     {3.7999999, 7.2526971e-06},   {3.9999999, 5.6059182e-07},
        {4.19999989, -4.3601688e-06},    {4.39999989, -6.7177432e-06}, {4.59999988, -7.4039581e-06},
        {4.79999988, -7.6422219e-06},    {4.99999987, -8.0619295e-06},
    };
    struct TCase {
        const char* File;
        float Rate, Step, Begin, End;
        bool Average;
        const TSweepReference* Reference;
        size_t Pinned, Points;
    };
#define LU_SWEEP_REFERENCE(table) table, std::size(table)
    const TCase cases[] = {
        {"cv.vqc", 1.0f, 0.001f, 0.5f, 1.0f, true, LU_SWEEP_REFERENCE(kEvery1mVAt1VsFrom50), 501},
        {"cv.vqc", 1.0f, 0.005f, 0.5f, 1.0f, true, LU_SWEEP_REFERENCE(kEvery5mVAt1VsFrom50), 101},
        {"cv.vqc", 1.0f, 0.001f, 0.5f, 1.0f, false, LU_SWEEP_REFERENCE(kEvery1mVAt1VsAtThePoint), 501},
        {"cv.vqc", 0.1f, 0.001f, 0.5f, 1.0f, true, LU_SWEEP_REFERENCE(kEvery1mVAt100mVsFrom50), 501},
        {"cv.vqc", 0.1f, 0.002f, 0.2f, 0.8f, true, LU_SWEEP_REFERENCE(kEvery2mVAt100mVsFrom20To80), 251},
        {"vscan.vqc", 1.0f, 0.001f, 0.5f, 1.0f, true, LU_SWEEP_REFERENCE(kEvery1mVAt1VsFrom50), 501},
        {"lp.vqc", 1.0f, 0.001f, 0.8f, 1.0f, true, LU_SWEEP_REFERENCE(kEvery1mVAt1VsFrom80), 501},
        {"cvau.vqc", 1.0f, 0.001f, 0.0f, 1.0f, true, LU_SWEEP_REFERENCE(kEvery1mVAt1VsWhole), 501},
    };
#undef LU_SWEEP_REFERENCE
    const float levels[] = {0.1f, 0.35f, 0.1f};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.File << " at " << c.Rate << " V/s every " << c.Step << " V from "
                                        << c.Begin << " to " << c.End << (c.Average ? "" : ", no averaging"));
        const std::string file = c.File;
        std::vector<TVqcParam> p;
        const auto perStep = [&](const char* name, const std::vector<float>& values) {
            for (size_t k = 0; k < values.size(); ++k)
                p.push_back(SingleParam(name, values[k], static_cast<int32_t>(k)));
        };
        const auto zeros = [&](const char* name, size_t n) {
            for (size_t k = 0; k < n; ++k)
                p.push_back(IntParam(name, 0, static_cast<int32_t>(k)));
        };
        const std::vector<float> sweep(std::begin(levels), std::end(levels));
        if (file == "lp.vqc") {
            // No rest: the scan starts from the cell at rest, with the technique.
            p = Params({{"Rest_time_T", 0.0f},
                        {"Record_every_dE", c.Step},
                        {"Begin_measuring_I", c.Begin},
                        {"End_measuring_I", c.End}},
                       {{"Scan_number", 0}});
            perStep("Voltage_scan", sweep);
            zeros("vs_initial_scan", sweep.size());
            perStep("Scan_Rate", std::vector<float>(sweep.size(), c.Rate));
            p.push_back(BoolParam("Average_over_dE", c.Average));
        } else {
            std::vector<float> path = sweep;
            if (file == "cv.vqc") path = {levels[0], levels[1], levels[2], levels[0], levels[0]};
            if (file == "cvau.vqc") path.push_back(levels[2]); // Ef where the sweep ends
            perStep("Voltage_step", path);
            zeros("vs_initial", path.size());
            perStep("Scan_Rate", std::vector<float>(path.size(), c.Rate));
            p.push_back(SingleParam("Record_every_dE", c.Step));
            p.push_back(IntParam("N_Cycles", 0));
            if (file == "cvau.vqc") {
                p.push_back(SingleParam("Record_every_dT", 0.0f));
                p.push_back(BoolParam("Average", c.Average));
            } else {
                p.push_back(SingleParam("Begin_measuring_I", c.Begin));
                p.push_back(SingleParam("End_measuring_I", c.End));
                p.push_back(IntParam("Scan_number", 0));
                if (file == "cv.vqc") p.push_back(BoolParam("Average_over_dE", c.Average));
            }
            AddHeader(p, {1, 2, 3, 4, 5}, 2e-5f);
        }
        Cell("Ru", 100.0); // the default cell, at rest
        ASSERT_EQ(Load(0, c.File, p, true), 0);
        ASSERT_EQ(Start(0), 0);
        std::vector<TRow> rows = RunAndRead(0, 1.0 / c.Rate);
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const TRow& r) { return file == "lp.vqc" && r.Process != 1; }),
                   rows.end());
        EXPECT_EQ(rows.size(), c.Points);
        // The ramp from the technique's start, at the recorded time.
        const double vertex = (levels[1] - levels[0]) / c.Rate;
        for (const TRow& r : rows) {
            const double t = r.Time - r.StartTime;
            const double ramp = t <= vertex ? levels[0] + c.Rate * t : levels[1] - c.Rate * (t - vertex);
            EXPECT_NEAR(r.Values.at(6), ramp, 1e-6) << "t=" << t;
        }
        double largest = 0;
        for (size_t k = 0; k < c.Pinned; ++k)
            largest = std::max(largest, std::fabs(c.Reference[k].Current));
        size_t compared = 0;
        for (size_t k = 0; k < c.Pinned; ++k) {
            const TSweepReference& ref = c.Reference[k];
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) {
                return std::fabs(r.Time - r.StartTime - ref.Time) < 1e-7;
            });
            if (row == rows.end()) continue;
            // The first point (60 us) holds the first microseconds from rest, when the couple's transient is
            // thinner than the cell's diffusion grid resolves: 2 % there.
            const double scale = std::max(std::fabs(ref.Current), 0.25 * largest);
            EXPECT_NEAR(row->Values.at(11), ref.Current, (k == 0 ? 2e-2 : 5e-4) * scale) << "t=" << ref.Time;
            ++compared;
        }
        EXPECT_EQ(compared, c.Pinned);
    }
}

// The current scan and the ammeter's coupling (a segment runner's held level) record the mean current of
// each point's window too, against closed forms: GDYN's imposed ramp (0 -> 100 uA -> 0 at 1 mA/s, a point
// every uA, measured from 50 % of each interval: the ramp's mean there, and the ramp at the point as its
// control; on the rise, Ewe's mean there on the blank cell, Erest + Ru i + the double layer's charging
// through Rct, where Ewe at the point lies up to 1.6 mV above); ZRA joining the blank cell (Ru 100 ohm, Cdl
// 10 uF, Rct 10 kohm resting at 0.1 V) through Rce 50 ohm to the counter electrode's -0.5 V, from rest: the
// exact RC response's mean since the point before.
TEST_F(OndlibRun, ACurrentScanAndTheAmmetersCouplingRecordTheMeanCurrentOfTheirWindows) {
    Cell("CRed", 0.0); // the blank cell
    std::vector<TVqcParam> p;
    const float currents[] = {0.0f, 1e-4f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        p.push_back(SingleParam("Current_step", currents[k], k));
        p.push_back(IntParam("vs_initial", 0, k));
        p.push_back(SingleParam("Scan_Rate", 1e-3f, k));
    }
    for (const auto& q :
         {SingleParam("Record_every_dI", 1e-6f), SingleParam("Begin_measuring_E", 0.5f),
          SingleParam("End_measuring_E", 1.0f), IntParam("N_Cycles", 0), IntParam("Scan_number", 0)})
        p.push_back(q);
    AddHeader(p, {1, 2, 3, 4, 5}, 2e-5f);
    ASSERT_EQ(Load(0, "iscan.vqc", p, true), 0);
    ASSERT_EQ(Start(0), 0);
    auto rows = RunAndRead(0, 1.0);
    EXPECT_EQ(rows.size(), 201u);
    const auto ramp = [](double t) { return t <= 0.1 ? 1e-3 * t : 1e-4 - 1e-3 * (t - 0.1); };
    // The ramp's mean over [a, b]: exact for a line on each side of the vertex.
    const auto mean = [&](double a, double b) {
        const double m = std::clamp(0.1, a, b);
        return (0.5 * (ramp(a) + ramp(m)) * (m - a) + 0.5 * (ramp(m) + ramp(b)) * (b - m)) / (b - a);
    };
    constexpr double kRu = 100, kRce = 50, kCdl = 10e-6, kRct = 1e4, kRest = 0.1, kSource = -0.5;
    // Ewe = Erest + Ru i + k Rct (t - tau (1 - exp(-t / tau))) under i = k t from rest (tau = Rct Cdl); its
    // mean over [a, b].
    const auto eweMean = [&](double a, double b) {
        constexpr double k = 1e-3, tauDl = kRct * kCdl;
        const auto integral = [&](double t) {
            return kRest * t + kRu * k * t * t / 2 +
                   k * kRct * (t * t / 2 - tauDl * t - tauDl * tauDl * std::exp(-t / tauDl));
        };
        return (integral(b) - integral(a)) / (b - a);
    };
    double last = 0;
    int rising = 0;
    for (const TRow& r : rows) {
        const double t = r.Time - r.StartTime;
        EXPECT_NEAR(r.Values.at(20), ramp(t), 1e-10) << "t=" << t;
        const double expected = mean(last + 0.5 * (t - last), t);
        EXPECT_NEAR(r.Values.at(11), expected, 5e-4 * std::max(expected, 1e-5)) << "t=" << t;
        if (t > 0 && t <= 0.1 - 1e-9) {
            EXPECT_NEAR(r.Values.at(6), eweMean(last + 0.5 * (t - last), t), 5e-6) << "t=" << t;
            ++rising;
        }
        last = t;
    }
    EXPECT_EQ(rising, 101); // the first point, then every uA up to the vertex

    const double r = kRu + kRce;
    const double tau = kCdl * r * kRct / (r + kRct);
    const double einf = (kSource * kRct + kRest * r) / (r + kRct);
    // i(t) = (Esource - Edl) / R, Edl = Einf + (Erest - Einf) exp(-t / tau); its mean over [a, b].
    const auto coupled = [&](double a, double b) {
        return (kSource - einf) / r -
               (kRest - einf) / r * tau * (std::exp(-a / tau) - std::exp(-b / tau)) / (b - a);
    };
    ASSERT_EQ(Load(0, "zra.vqc",
                   Params({{"Rest_time_T", 0.0f}, {"Rest_time_Ti", 0.02f}, {"Record_every_dT", 0.001f}}),
                   true),
              0);
    ASSERT_EQ(Start(0), 0);
    rows = RunAndRead(0, 1.0);
    EXPECT_EQ(rows.size(), 21u); // the first point at 60 us, then every millisecond
    last = 0;
    for (const TRow& row : rows) {
        const double t = row.Time - row.StartTime;
        EXPECT_EQ(row.Process, 1);
        EXPECT_NEAR(row.Values.at(11) / coupled(last, t), 1.0, 5e-4) << "t=" << t;
        last = t;
    }
}

class OndlibLoad : public OndlibRun {
protected:
    void SetUp() override {
        OndlibRun::SetUp();
        Dir = std::filesystem::temp_directory_path() / ("oem-tests-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::filesystem::path Dir;
};

TEST_F(OndlibLoad, BadFilesAndParametersAreRefusedWithTheirCodes) {
    const auto ca = CaParams(0.3f, 1.0f, 0.1f);
    const auto dir = Dir.string() + "/";
    // Absent file.
    EXPECT_EQ(L.Vr_LoadTechnique(Id, 0, (dir + "none.vqc").c_str(), ca.data(), (int32_t)ca.size(), 1, 1, 0),
              ONDLIB_ERR_FILE_NOT_FOUND);
    // A file whose checksum line is one more than the true sum.
    {
        std::vector<std::string> lines = {"tb\t933741996;", "technique\t101;"};
        std::string plain = "tb\t933741996;\r\ntechnique\t101;\r\n" +
                            std::to_string(lu::vqc::LinesChecksum(lines) + 1) + "\r\n";
        std::vector<uint8_t> bytes(plain.begin(), plain.end());
        lu::vqc::CryptBytes(bytes, lu::vqc::KVqcPassword, true);
        FILE* out = std::fopen((dir + "bad.vqc").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        EXPECT_EQ(
            L.Vr_LoadTechnique(Id, 0, (dir + "bad.vqc").c_str(), ca.data(), (int32_t)ca.size(), 1, 1, 0),
            ONDLIB_ERR_CHECKSUM);
    }
    // A file enciphered with another password, and a truncated one.
    {
        ASSERT_TRUE(
            lu::vqc::WriteVqcFile(dir + "other.vqc", {"tb\t1;", "technique\t101;"}, "abcdefgh12345678"));
        EXPECT_EQ(L.Vr_LoadTechnique(Id, 0, (dir + "other.vqc").c_str(), nullptr, 0, 1, 1, 0),
                  ONDLIB_ERR_CHECKSUM);
        std::filesystem::copy_file(File("ca.vqc"), dir + "short.vqc");
        std::filesystem::resize_file(dir + "short.vqc", 37);
        EXPECT_EQ(L.Vr_LoadTechnique(Id, 0, (dir + "short.vqc").c_str(), nullptr, 0, 1, 1, 0),
                  ONDLIB_ERR_CHECKSUM);
    }
    // Unknown name, wrong type, a step on a single-valued parameter, an unterminated label.
    auto typo = ca;
    std::strcpy(typo[0].Label, "Voltage_stpe");
    auto wrongType = ca;
    wrongType[1].Type = 2;
    auto stepOnSingle = ca;
    stepOnSingle[3].Index = 1;
    auto unterminated = ca;
    std::memset(unterminated[2].Label, 'a', sizeof(unterminated[2].Label));
    for (const auto* p : {&typo, &wrongType, &stepOnSingle, &unterminated})
        EXPECT_EQ(Load(0, "ca.vqc", *p, true), ONDLIB_ERR_UNKNOWN_PARAMETER);
    EXPECT_EQ(Load(0, "ca.vqc", ca, true), 0);
    EXPECT_EQ(L.Vr_LoadTechnique(Id, 0, File("ca.vqc").c_str(), nullptr, 3, 1, 1, 0),
              ONDLIB_ERR_INVALID_ARGUMENT);
    // Channels: out of range, not plugged, no technique, already running.
    EXPECT_EQ(Load(16, "ca.vqc", ca, true), ONDLIB_ERR_INVALID_CHANNEL);
    ASSERT_EQ(L.SimCtl_SetChannelPlugged("127.0.0.1", 5, 0), 0);
    EXPECT_EQ(Load(5, "ca.vqc", ca, true), ONDLIB_ERR_NOT_PLUGGED);
    uint8_t mask[16] = {1, 1, 0, 0, 0, 1};
    int32_t results[16];
    ASSERT_EQ(L.Vr_StartChannels(Id, mask, results, 16), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], ONDLIB_ERR_NO_TECHNIQUE);
    EXPECT_EQ(results[5], ONDLIB_ERR_NOT_PLUGGED);
    EXPECT_EQ(Load(0, "ca.vqc", ca, true), ONDLIB_ERR_CHANNEL_RUNNING);
    TCurrentValues cv{};
    ASSERT_EQ(L.Vr_GetCurrentValues(Id, 0, &cv), 0);
    EXPECT_NE(cv.State, 0);
    // An update reaches the technique at its index while it runs; a wrong index is refused.
    const TVqcParam e = SingleParam("Voltage_step", 0.35f);
    EXPECT_EQ(L.Vr_UpdateParameters(Id, 0, 0, &e, 1, File("ca.vqc").c_str()), 0);
    EXPECT_EQ(L.Vr_UpdateParameters(Id, 0, 1, &e, 1, File("ca.vqc").c_str()), ONDLIB_ERR_NO_TECHNIQUE);
    ASSERT_EQ(L.Vr_StopChannels(Id, mask, results, 16), 0);
    ASSERT_EQ(L.Vr_GetCurrentValues(Id, 0, &cv), 0);
    EXPECT_EQ(cv.State, 0);
}

TEST_F(OndlibLoad, EveryGeneratedFileLoadsAndCarriesItsTimeBase) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OemFolder())) {
        if (entry.path().extension() != ".vqc") continue;
        ++files;
        std::vector<std::string> lines;
        ASSERT_EQ(lu::vqc::ReadVqcFile(entry.path().string(), lu::vqc::KVqcPassword, lines),
                  lu::vqc::EVqcStatus::Ok);
        const auto tb = lu::vqc::FindValue(lines, "tb");
        ASSERT_TRUE(tb.has_value()) << entry.path();
        float f = 0;
        EXPECT_EQ(L.Vr_ConvertNumericIntoSingle(static_cast<uint32_t>(*tb), &f), 0);
        EXPECT_GT(f, 0.0f);
        EXPECT_EQ(L.Vr_LoadTechnique(Id, 1, entry.path().c_str(), nullptr, 0, 1, 1, 0), 0) << entry.path();
    }
    EXPECT_EQ(files, 140u); // 61 technique files and 9 optical ones, each with its series-4 twin
    std::vector<std::string> lines;
    ASSERT_EQ(lu::vqc::ReadVqcFile(File("ca.vqc"), lu::vqc::KVqcPassword, lines), lu::vqc::EVqcStatus::Ok);
    EXPECT_EQ(lu::vqc::FindValue(lines, "tb"), 933741996);
    ASSERT_EQ(lu::vqc::ReadVqcFile(File("cva.vqc"), lu::vqc::KVqcPassword, lines), lu::vqc::EVqcStatus::Ok);
    EXPECT_GT(lu::vqc::RawToSingle(static_cast<uint32_t>(*lu::vqc::FindValue(lines, "tb"))), 0.01f);
}

} // namespace
} // namespace lu::oem::test
