// The engine against the grid arithmetic, its validation texts and the published closed forms of
// linear-sweep voltammetry (reversible, irreversible, quasi-reversible peaks, spherical steady state,
// double-layer charging). The closed-form values are pinned from the relations quoted beside each test.
#include "ScriptedMessageBoxes.h"
#include "simulation/CVSimEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace lu::simulation;

namespace {

// Example 1 of the built-in list: "E", reduction, linear scan 0.5 -> -0.3 V at 0.1 V/s, 801 points per scan.
TCVsimParam CVExampleOne() {
    TCVsimParam p;
    p.Mechanism = "E";
    for (auto& s : p.Steps)
        s = {-1, 0.2f, 0.001f, 0.5f, 0, 0, 1e-5f, 5e-6f};
    p.Steps[0].CA0 = 1e-5f;
    p.Radius = 0.1f;
    p.Temperature = 25;
    p.Rate = 0.1f;
    p.Ei = p.E1 = 0.5f;
    p.E2 = -0.3f;
    p.Scans = 2;
    p.PointsPerScan = 801;
    return p;
}

// The closed-form set-up: DA = DB = 1e-5 cm2/s, CA0 1 mmol/L.
TCVsimParam CVClosedFormCase(float k0) {
    TCVsimParam p = CVExampleOne();
    p.Steps[0].k0 = k0;
    p.Steps[0].DB = 1e-5f;
    p.Steps[0].CA0 = 1e-6f;
    return p;
}

struct TCVRunResult {
    TCVsimGrid Grid;
    TCVsimDataIn In;
    TCVsimDataOut Out;
};

TCVRunResult RunCV(TCVsimParam p, const TCVnoise& noise = {}) {
    TCVRunResult r;
    BuildCVScan(p, r.Grid, r.In);
    SimulateCV(p, r.Grid, noise, r.Out, r.In);
    return r;
}

struct TCVPeak {
    double Ip = 0; // mA, signed
    double Ep = 0; // V
    double EpHalf = 0;
};

// The extreme current of the points [from, to) (the smallest for a cathodic peak) and the potential
// where the current first reaches half of it, interpolated.
TCVPeak FindCVPeak(const TCVRunResult& r, size_t from, size_t to, bool cathodic) {
    const auto& I = r.Out.Faradaic;
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (cathodic ? I[i] < I[best] : I[i] > I[best]) best = i;
    TCVPeak peak{I[best], r.In.Ewe[best], 0};
    for (size_t i = from + 1; i <= best; ++i)
        if (std::fabs(I[i]) >= std::fabs(peak.Ip) / 2) {
            const double a = std::fabs(I[i - 1]), b = std::fabs(I[i]), half = std::fabs(peak.Ip) / 2;
            peak.EpHalf = r.In.Ewe[i - 1] + (r.In.Ewe[i] - r.In.Ewe[i - 1]) * (half - a) / (b - a);
            break;
        }
    return peak;
}

double PeakSeparationMilliVolt(const TCVRunResult& r) {
    const auto cathodic = FindCVPeak(r, 0, 801, true);
    const auto anodic = FindCVPeak(r, 800, r.Out.Faradaic.size(), false);
    return (anodic.Ep - cathodic.Ep) * 1000;
}

TEST(CVSimEngine, GridAndScanOfTheExamples) {
    TCVsimParam p = CVExampleOne();
    const TCVsimGrid grid = ComputeCVGrid(p);
    EXPECT_DOUBLE_EQ(grid.T, 8.0);
    EXPECT_NEAR(grid.dt, 0.01, 1e-9);
    EXPECT_NEAR(std::fabs(grid.dE), 0.001, 1e-9);
    EXPECT_EQ(grid.n, 1601);
    EXPECT_NEAR(grid.A, 0.031416, 1e-6);

    TCVsimGrid built;
    TCVsimDataIn in;
    BuildCVScan(p, built, in);
    EXPECT_EQ(built.n, 1600); // the run ends where the second sweep ends
    ASSERT_EQ(in.Ewe.size(), 1600u);
    EXPECT_TRUE(in.dEdt.empty());
    EXPECT_NEAR(in.Ewe[0], 0.5, 1e-6);
    EXPECT_NEAR(in.Ewe[800], -0.3, 1e-6);
    EXPECT_NEAR(in.Ewe[1599], 0.499, 1e-6);
    EXPECT_EQ(in.Cycle[1599], 1.0);
    EXPECT_LT(p.Rate, 0);

    // Vertices given upward for a reduction: the scan still starts downward from 0.4 V.
    TCVsimParam four = CVExampleOne();
    four.E1 = -0.4f;
    four.E2 = 0.4f;
    four.Ei = 0.4f;
    BuildCVScan(four, built, in);
    EXPECT_FLOAT_EQ(four.E1, 0.4f);
    EXPECT_NEAR(in.Ewe[0], 0.4, 1e-6);
    EXPECT_LT(in.Ewe[1], in.Ewe[0]);

    // Ei beyond the first vertex: the last sweep is incomplete and n keeps its grid value.
    TCVsimParam beyond = CVExampleOne();
    beyond.Ei = 0.6f;
    BuildCVScan(beyond, built, in);
    EXPECT_EQ(built.n, 1601);
    EXPECT_NEAR(in.Ewe[0], 0.6, 1e-6);
    EXPECT_NEAR(in.Ewe[100], 0.5, 1e-6);

    TCVsimParam sinus = CVExampleOne();
    sinus.ScanType = kCVScanSinusoidal;
    sinus.Rate = 0.0625f;
    const TCVsimGrid sg = ComputeCVGrid(sinus);
    EXPECT_DOUBLE_EQ(sg.T, 8.0);
    EXPECT_EQ(sg.dE, 0.0);
    BuildCVScan(sinus, built, in);
    EXPECT_NEAR(in.Ewe[0], 0.5, 1e-6);
    EXPECT_NEAR(*std::min_element(in.Ewe.begin(), in.Ewe.end()), -0.3, 1e-4);

    // Fewer than two grid points: only the zero current at point 0.
    TCVsimParam one = CVExampleOne();
    one.PointsPerScan = 1;
    const auto r = RunCV(one);
    ASSERT_EQ(r.Out.Faradaic.size(), 1u);
    EXPECT_EQ(r.Out.Faradaic[0], 0.0);
    EXPECT_NEAR(r.Out.Concentrations[0][0], 0.01, 1e-9);
}

TEST(CVSimEngine, ValidationFaultsInOrder) {
    struct TCase {
        const char* Name;
        void (*Change)(TCVsimParam&);
        const char* Text;
    };
    const TCase cases[] = {
        {"mechanism", [](TCVsimParam& p) { p.Mechanism = "EF"; }, "Mechanism EF not implemented yet !"},
        {"no oxidised form", [](TCVsimParam& p) { p.Steps[0].CA0 = 0; }, "C Ox initial cannot be null !"},
        {"no reduced form",
         [](TCVsimParam& p) {
             p.Steps[0].CA0 = 0;
             p.Steps[0].z = 1;
         },
         "C Red initial cannot be null !"},
        {"CB0 with EE",
         [](TCVsimParam& p) {
             p.Mechanism = "EE";
             p.Steps[0].CB0 = 1e-6f;
         },
         "CB initial must be nul for (EE) mechanism !"},
        {"Ei too low", [](TCVsimParam& p) { p.Ei = 0.45f; }, "Ei must be superior to 0.499 V !"},
        // The largest standard potential a single holds: the message keeps every digit and its end.
        {"Ei below the largest E0", [](TCVsimParam& p) { p.Steps[0].E0 = std::numeric_limits<float>::max(); },
         "Ei must be superior to 340282346638528859811704183484516925440.000 V !"},
        {"Ei too high",
         [](TCVsimParam& p) {
             p.Steps[0].z = 1;
             p.Ei = 0;
         },
         "Ei must be inferior to -0.099 V !"},
        {"points", [](TCVsimParam& p) { p.PointsPerScan = 50002; },
         "The total number of points cannot be greater than 100 000 !"},
        {"points overflow", [](TCVsimParam& p) { p.PointsPerScan = 2000000000; },
         "The total number of points cannot be greater than 100 000 !"},
        {"one point per scan", [](TCVsimParam& p) { p.PointsPerScan = 1; },
         "The number of points per scan must be at least 2 !"},
        {"no scan", [](TCVsimParam& p) { p.Scans = 0; }, "The number of scans must be at least 1 !"},
        {"scans and points beyond the counter",
         [](TCVsimParam& p) {
             p.Scans = -5;
             p.PointsPerScan = 2000000000;
         },
         "The number of scans must be at least 1 !"},
    };
    for (const auto& c : cases) {
        TCVsimParam p = CVExampleOne();
        c.Change(p);
        EXPECT_EQ(CVsimParamsFault(p), c.Text) << c.Name;
    }
    TCVsimParam fine = CVExampleOne();
    EXPECT_EQ(CVsimParamsFault(fine), "");
    fine.Steps[0].CB0 = 1e-6f; // the equilibrium potential is the initial one: Ei is not tested
    fine.Ei = 0;
    EXPECT_EQ(CVsimParamsFault(fine), "");

    lu::test::TScriptedMessageBoxes boxes;
    TCVsimParam bad = CVExampleOne();
    bad.Mechanism = "EF";
    EXPECT_FALSE(ValidateCVsimParams(bad));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "CV sim error");
}

TEST(CVSimEngine, ReversibleAndIrreversiblePeaksFollowTheClosedForms) {
    // Reversible: ip = 0.4463 F A C sqrt(F v D / RT) = 8.440 uA; Ep - E0 = -1.109 RT/F; Ep - Ep/2 = 2.20
    // RT/F.
    const auto rev = RunCV(CVClosedFormCase(10));
    const auto peak = FindCVPeak(rev, 0, 801, true);
    EXPECT_NEAR(-peak.Ip * 1000, 8.440, 8.440 * 0.005);
    EXPECT_NEAR((peak.Ep - 0.2) * 1000, -28.5, 1.0);
    EXPECT_NEAR((peak.EpHalf - peak.Ep) * 1000, 56.5, 1.0);
    const double separation = PeakSeparationMilliVolt(rev);
    EXPECT_GE(separation, 57.0);
    EXPECT_LE(separation, 59.0);

    // Irreversible: ip = 0.4958 F A C sqrt(af f v D) = 6.630 uA;
    // Ep = E0 - (RT / (af F)) (0.780 + ln(sqrt(D) / k0) + ln sqrt(af f v)) = -153.0 mV.
    TCVsimParam irr = CVClosedFormCase(1e-5f);
    irr.E2 = -0.6f;
    irr.PointsPerScan = 1101;
    const auto ir = RunCV(irr);
    const auto ipeak = FindCVPeak(ir, 0, 1101, true);
    EXPECT_NEAR(-ipeak.Ip * 1000, 6.630, 6.630 * 0.01);
    EXPECT_NEAR(ipeak.Ep * 1000, -153.0, 2.0);

    // Quasi-reversible, psi = k0 / sqrt(pi D f v): psi 1 gives 84 mV, psi 0.5 gives 105 mV.
    EXPECT_NEAR(PeakSeparationMilliVolt(RunCV(CVClosedFormCase(0.01106f))), 84.0, 3.0);
    EXPECT_NEAR(PeakSeparationMilliVolt(RunCV(CVClosedFormCase(0.00553f))), 105.0, 3.0);
}

TEST(CVSimEngine, SphericalElectrodeReachesTheSteadyState) {
    TCVsimParam p = CVClosedFormCase(1);
    p.Geometry = kCVGeometrySpherical;
    p.Radius = 1e-4f;
    p.Steps[0].CA0 = 1e-5f;
    p.Rate = 0.01f;
    const auto r = RunCV(p);
    const double steady = 2 * 3.14159265358979 * kCVFaraday * 1e-5 * 1e-5 * 1e-4 * 1000; // mA, 6.062 nA
    EXPECT_NEAR(-r.Out.Faradaic[800], steady, steady * 0.01);
    // A large sphere is a plane less t^2 / (2 r0) at short times; the short-time series and the closed
    // form meet at the ratio where the kernel changes from one to the other (h / r0 = 0.5).
    EXPECT_NEAR(DiffusionKernelIntegral(kCVGeometrySpherical, 10, 1e-5, 0.01),
                DiffusionKernelIntegral(kCVGeometryLinear, 10, 1e-5, 0.01) - 1e-4 / 20, 1e-10);
    const double atLimit = 0.25 * 1e-4 / 1e-5; // t where sqrt(D t) / r0 = 0.5 for r0 1e-2
    const double below = DiffusionKernelIntegral(kCVGeometrySpherical, 1e-2, 1e-5, atLimit * (1 - 1e-9));
    const double above = DiffusionKernelIntegral(kCVGeometrySpherical, 1e-2, 1e-5, atLimit * (1 + 1e-9));
    EXPECT_NEAR(below, above, 1e-7 * above);
}

TEST(CVSimEngine, DoubleLayerChargingAndOhmicDrop) {
    TCVsimParam p = CVExampleOne();
    p.Cdl = 1e-6f;
    const auto r = RunCV(p);
    ASSERT_EQ(r.Out.Total.size(), r.Out.Faradaic.size());
    EXPECT_EQ(r.Out.Total[0], 0.0);
    for (size_t i = 1; i < r.Out.Total.size(); i += 97)
        EXPECT_NEAR(r.Out.Total[i] - r.Out.Faradaic[i], 1e-6 * r.In.dEdt[i] * 1000, 1e-12) << i;

    // Rohm Cdl = 10 dt, no faradaic current: the charging current rises as 1 - exp(-t / (Rohm Cdl)).
    TCVsimParam rc = CVExampleOne();
    rc.Steps[0].k0 = 1e-12f;
    rc.Rohm = 1000;
    rc.Cdl = 100e-6f;
    const auto charged = RunCV(rc);
    const double plateau = 100e-6 * 0.1 * 1000; // mA
    for (size_t i = 1; i < 800; ++i) {
        const double expected = -plateau * (1 - std::exp(-charged.In.Time[i] / 0.1));
        ASSERT_NEAR(charged.Out.Total[i], expected, plateau * 0.005) << i;
    }
    EXPECT_NEAR(charged.Out.Concentrations[0][1], 0.01, 1e-9) << "nothing reacted at the first step";
    // Ohmic drop alone: no total current for one step.
    TCVsimParam drop = CVExampleOne();
    drop.Rohm = 100;
    EXPECT_TRUE(RunCV(drop).Out.Total.empty());
}

TEST(CVSimEngine, SuccessiveStepsConserveMatter) {
    // With equal diffusion coefficients the surface concentrations add up to CA0 at every point, whatever
    // solver the mechanism takes (two steps, three steps, three steps with ohmic drop).
    for (const char* mechanism : {"E", "EE", "EEE", "EEEEE"})
        for (float rohm : {0.0f, 30.0f}) {
            TCVsimParam p = CVExampleOne();
            p.Mechanism = mechanism;
            p.Rohm = rohm;
            p.PointsPerScan = 201;
            p.E2 = -1.3f;
            p.Ei = p.E1 = 0.6f;
            const float E0[] = {0.3f, -0.1f, -0.4f, -0.7f, -1.0f};
            for (int k = 0; k < kCVMaxSteps; ++k) {
                p.Steps[k].E0 = E0[k];
                p.Steps[k].DA = p.Steps[k].DB = 1e-5f;
            }
            const auto r = RunCV(p);
            const size_t nE = std::string(mechanism).size();
            ASSERT_EQ(r.Out.Concentrations[nE].size(), r.Out.Faradaic.size());
            double largest = 0;
            for (size_t i = 0; i < r.Out.Faradaic.size(); ++i) {
                double sum = 0;
                for (size_t s = 0; s <= nE; ++s)
                    sum += r.Out.Concentrations[s][i];
                ASSERT_NEAR(sum, 0.01, 1e-7) << mechanism << " " << rohm << " " << i;
                largest = std::max(largest, std::fabs(r.Out.Faradaic[i]));
            }
            EXPECT_GT(largest, 0.01) << mechanism; // the steps did react
            EXPECT_EQ(r.Out.Total.empty(), rohm == 0 || nE == 1) << mechanism;
        }
}

TEST(CVSimEngine, NoiseIsUniformAtTheEnteredLevel) {
    const TCVsimParam p = CVExampleOne();
    const auto quiet = RunCV(p);
    EXPECT_EQ(RunCV(p).Out.Faradaic, quiet.Out.Faradaic);

    TCVnoise noise{true, 0.002f, 0.001f, 12345u};
    const auto noisy = RunCV(p, noise);
    EXPECT_EQ(RunCV(p, noise).Out.Faradaic, noisy.Out.Faradaic);
    double lo = 0, hi = 0;
    for (size_t i = 0; i < noisy.Out.Faradaic.size(); ++i) {
        const double d = noisy.Out.Faradaic[i] - quiet.Out.Faradaic[i];
        ASSERT_LE(std::fabs(d), 0.001 + 1e-12);
        ASSERT_LE(std::fabs(noisy.In.Ewe[i] - quiet.In.Ewe[i]), 0.0005 + 1e-12);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    EXPECT_GT(hi - lo, 0.0019); // the level in mA is the full width of the current noise
    noise.Seed = 999u;
    EXPECT_NE(RunCV(p, noise).Out.Faradaic, noisy.Out.Faradaic);
}

TEST(CVSimEngine, FloatingPointFaultsAreReported) {
    TCVsimParam p = CVExampleOne();
    p.Steps[0].k0 = 0; // 1 / kf
    EXPECT_THROW(RunCV(p), TCVsimError);
    TCVsimParam flat = CVExampleOne();
    flat.E2 = flat.E1; // a sweep of no duration
    EXPECT_THROW(RunCV(flat), TCVsimError);
}

// A run tells the points done as it goes, and stops when asked, leaving no results.
TEST(CVSimEngine, RunTellsItsProgressAndStopsWhenAsked) {
    TCVsimParam p = CVExampleOne();
    TCVsimGrid grid;
    TCVsimDataIn in;
    TCVsimDataOut out;
    BuildCVScan(p, grid, in);
    std::vector<int32_t> told;
    EXPECT_TRUE(SimulateCV(p, grid, {}, out, in, [&](int32_t done, int32_t total) {
        EXPECT_EQ(total, grid.n);
        told.push_back(done);
        return true;
    }));
    EXPECT_EQ(out.Faradaic.size(), static_cast<size_t>(grid.n));
    ASSERT_GE(told.size(), 4u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LT(told.back(), grid.n);
    int calls = 0;
    EXPECT_FALSE(SimulateCV(p, grid, {}, out, in, [&](int32_t, int32_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(out.Faradaic.empty());
}

} // namespace
