// The Kramers-Kronig test and the Mott-Schottky figures, without a graph.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "analysis/ResultFiles.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarIds.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/LuFormat.h"
#include "simulation/KramersKronig.h"
#include "simulation/MottSchottky.h"

using namespace lu::simulation;

namespace {

// 100 Ohm parallel (or in series) to 10 µF at 10 points per decade from 1 MHz down to 10 mHz, stored as
// 32-bit values as the data files hold them.
std::vector<TKkPoint> ParallelRcSweep(int cycle = 0, bool series = false) {
    // The sweep has 81 points, and later checks rely on the index: point 30 is 1 kHz and point 40
    // is 100 Hz. RC is 1 ms, so at point 40 wrc is 0.628 and the parallel circuit gives about 71.7
    // and 45.1. The third field holds minus the imaginary part, hence positive values for a
    // capacitor.
    std::vector<TKkPoint> pts;
    for (int i = 0; i <= 80; ++i) {
        const double f = std::pow(10.0, 6 - i / 10.0);
        const double wrc = 2 * M_PI * f * 100 * 1e-5;
        const double re = series ? 100 : 100 / (1 + wrc * wrc),
                     im = series ? 100 / wrc : 100 * wrc / (1 + wrc * wrc);
        pts.push_back({static_cast<float>(f), static_cast<float>(re), static_cast<float>(im), cycle});
    }
    return pts;
}

} // namespace

// The expected deviations are not zero even though the data is an ideal circuit: they are the
// error of the transform itself on a finite, sampled sweep. A change to the integration or to the
// ends of the range will move these numbers.
TEST(KramersKronig, ParallelRcGivesItsKnownMeanDeviations) {
    TKkResult r;
    ASSERT_TRUE(KramersKronigTransform(ParallelRcSweep(), false, r));
    EXPECT_NEAR(r.DevRe, 4.284, 0.001);
    EXPECT_NEAR(r.DevIm, 0.938, 0.001);
    EXPECT_NEAR(r.DevMod, 0.938, 0.001);
    EXPECT_NEAR(r.DevPhase, 0.0014, 0.0005);
    // a sweep from low to high frequencies gives the same
    std::vector<TKkPoint> rising = ParallelRcSweep();
    std::reverse(rising.begin(), rising.end());
    TKkResult up;
    ASSERT_TRUE(KramersKronigTransform(rising, false, up));
    EXPECT_NEAR(up.DevRe, r.DevRe, 1e-3);
    EXPECT_NEAR(up.DevIm, r.DevIm, 1e-3);
}

TEST(KramersKronig, ZeroImaginaryPointsTwoCyclesAndAdmittance) {
    std::vector<TKkPoint> pts = ParallelRcSweep();
    // At 100 Hz the true value is about 45. A deviation relative to a measured 0 would divide by
    // zero, and one such point must not turn the mean into infinity or NaN.
    pts[40].M = 0;
    TKkResult r;
    ASSERT_TRUE(KramersKronigTransform(pts, false, r));
    EXPECT_TRUE(std::isfinite(r.DevIm));
    EXPECT_GT(r.DevIm, 0);
    EXPECT_LT(r.DevIm, 100);

    // two cycles make two segments: each is transformed alone
    std::vector<TKkPoint> two = ParallelRcSweep(1);
    for (TKkPoint p : ParallelRcSweep(2))
        two.push_back(p);
    TKkResult one, both;
    ASSERT_TRUE(KramersKronigTransform(ParallelRcSweep(1), false, one));
    ASSERT_TRUE(KramersKronigTransform(two, false, both));
    // Each cycle has 81 points, so index 81 + 30 is the 1 kHz point of the second one. If the
    // segments were joined, the first cycle would leak into this value.
    EXPECT_NEAR(both.MinusIm[81 + 30], one.MinusIm[30], 1e-9);
    // Both cycles hold the same data, so the mean over two must equal the mean over one.
    EXPECT_NEAR(both.DevIm, one.DevIm, 1e-9);

    // admittance: a series RC (whose admittance has the shape of a parallel RC impedance) transformed as
    // admittance, given back as impedance close to the data
    TKkResult y;
    const std::vector<TKkPoint> series = ParallelRcSweep(0, true);
    ASSERT_TRUE(KramersKronigTransform(series, true, y));
    EXPECT_NEAR(y.Re[40], series[40].R, 0.05 * series[40].R);
    EXPECT_NEAR(y.MinusIm[40], series[40].M, 0.05 * series[40].M);
    // A single point leaves no interval to integrate over, so the transform refuses it.
    EXPECT_FALSE(KramersKronigTransform({ParallelRcSweep()[0]}, false, y));
}

TEST(KramersKronig, ResultFileHoldsTheImpedanceWithTheDeviationsOfItsMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string source = dir.path().toStdString() + "/rc.kxr";
    // The second round writes to the same name in the same folder, so it also checks that an
    // existing result is replaced. Each mode uses the circuit that suits it: parallel for
    // impedance, series for admittance.
    for (const bool admittance : {false, true}) {
        const std::vector<TKkPoint> sweep = ParallelRcSweep(0, admittance);
        TKkResult r;
        ASSERT_TRUE(KramersKronigTransform(sweep, admittance, r));
        std::string name;
        ASSERT_TRUE(SaveKramersKronigTrace(source, {}, sweep, r, admittance, name)); // overwritten silently
        EXPECT_EQ(name, dir.path().toStdString() + "/rc_kk.kxp");
        lu::datafiles::TFileVarRec vars;
        lu::datafiles::TDataFileRec rec;
        ASSERT_TRUE(lu::datafiles::OpenFileData(name, vars, rec));
        // The first five ids are the same in both modes. The last four, for the deviations, depend
        // on the mode, so a reader can tell from the file which kind it holds.
        const std::vector<int> expected = admittance
                                              ? std::vector<int>{32, 37, 38, 36, 35, 156, 157, 155, 162}
                                              : std::vector<int>{32, 37, 38, 36, 35, 129, 130, 128, 161};
        ASSERT_EQ(static_cast<size_t>(vars.NbVar), expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(static_cast<int>(vars.VarIds[k]), expected[k]) << k;
        double re = 0, minusIm = 0, deltaRe = 0;
        // Point 40 is counted from 0, as in the result arrays.
        ASSERT_TRUE(lu::datafiles::GetPointValue(40, 2, vars, rec, re));
        ASSERT_TRUE(lu::datafiles::GetPointValue(40, 3, vars, rec, minusIm));
        ASSERT_TRUE(lu::datafiles::GetPointValue(40, 6, vars, rec, deltaRe));
        EXPECT_NEAR(re, r.Re[40], 1e-4 * std::fabs(r.Re[40]));
        EXPECT_NEAR(minusIm, sweep[40].M, 0.05 * sweep[40].M); // the impedance in both modes
        if (admittance) {                                      // the deviation of Re(Y) = R / (R² + M²)
            // The result holds impedance in both modes, so the admittance has to be rebuilt before
            // the deviation can be compared. It is a percentage of the measured value, not of the
            // transformed one.
            const double y = r.Re[40] / (r.Re[40] * r.Re[40] + r.MinusIm[40] * r.MinusIm[40]);
            const double my = sweep[40].R / (sweep[40].R * sweep[40].R + sweep[40].M * sweep[40].M);
            EXPECT_NEAR(deltaRe, (y - my) * 100 / my, 1e-3);
        } else {
            EXPECT_NEAR(deltaRe, (r.Re[40] - sweep[40].R) * 100 / sweep[40].R, 1e-3);
        }
    }
}

// The line crosses zero at 0.5 V, and the flatband potential lies one thermal voltage lower: 0.5 -
// 0.0257 = 0.4743 V. The density follows from 2 / (e * eps * eps0 * slope * A²): with eps = 10, 1
// cm² and a slope of 1.41e5 per µF², which is 1.41e17 per F², it comes to 1e14 per cm³.
TEST(MottSchottky, FlatbandPotentialAndDonorDensity) {
    EXPECT_NEAR(ThermalVoltage(25), 0.025693, 1e-6);
    // 1/C² = 1.41e5 (E - 0.5): crossing at 0.5 V
    const auto block = MottSchottkyBlock("1 kHz", 1.41e5, -0.5 * 1.41e5, 10, 25, 1, "SCE");
    ASSERT_EQ(block.size(), 4u);
    EXPECT_EQ(block[0], "Frequency:\t1 kHz");
    EXPECT_EQ(block[1], "Flatband potential:\t0.4743 V vs. SCE");
    EXPECT_EQ(block[2], "Donor density:\t" + lu::foundation::FormatSignificant(1e14, 4, false) + " cm-3");
    EXPECT_EQ(block[3], "");
    // With a surface of 0 the density cannot be computed and shows as "?".
    EXPECT_EQ(MottSchottkyBlock("1 kHz", 1.41e5, -0.5 * 1.41e5, 10, 25, 0, "")[2], "Donor density:\t?");
    // The potential does not need the dielectric constant, so it is still given when that is 0. An
    // empty reference name also drops the "vs." part.
    EXPECT_EQ(MottSchottkyBlock("1 kHz", 1.41e5, -0.5 * 1.41e5, 0, 25, 1, "")[1],
              "Flatband potential:\t0.4743 V");
}

// The trace points carry the numbers 0 to 9 as both coordinates, which would fit a quite different
// line. Getting the same block as the direct call proves that only their point index is used and
// that the values come from the file.
TEST(MottSchottky, OneFrequencyIsFittedOnTheFilesPotentialAndItsCyclesRead) {
    namespace df = lu::datafiles;
    QTemporaryDir dir;
    // 1/C² = 1.41e5 (<Ewe> - 0.5) over two cycles; the trace shows other values (its own axes).
    std::vector<std::vector<double>> cols(3);
    lu::graphs::TTraceValueDynArray points;
    for (int i = 0; i < 10; ++i) {
        const double e = 0.6 + 0.05 * i;
        // The columns must stay in the order of the variable ids passed to the writer below.
        // Points 0 to 4 belong to cycle 1 and points 5 to 9 to cycle 2.
        cols[0].push_back(e);
        cols[1].push_back(1.41e5 * (e - 0.5));
        cols[2].push_back(i < 5 ? 1 : 2);
        points.push_back({double(i), double(i), i, i});
    }
    const std::string file = dir.path().toStdString() + "/ms.kxp";
    ASSERT_TRUE(lu::analysis::WriteTitledResultFile(
        file, {kMsVarMeanEwe, df::kVarCs2_uF2, df::kVarCycleNumber}, {}, cols));
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenFileData(file, header, rec));
    std::vector<std::string> block;
    ASSERT_TRUE(MottSchottkyOfPoints(header, rec, points, "1 kHz", {10, 25, 1}, "SCE", block));
    EXPECT_EQ(block, MottSchottkyBlock("1 kHz", 1.41e5, -0.5 * 1.41e5, 10, 25, 1, "SCE"));
    // One point does not define a line, so the result is false and not an exception.
    EXPECT_FALSE(MottSchottkyOfPoints(header, rec, {points[0]}, "1 kHz", {}, "", block)) << "one point";
    // The file ends at point 9. A try block is used because the message, which names the
    // unreadable point, is checked too; ADD_FAILURE is reached only if nothing is thrown.
    try {
        MottSchottkyOfPoints(header, rec, {{0, 0, 10, 10}, points[0]}, "1 kHz", {}, "", block);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot read point 10");
    }
    int32_t c1 = 0, c2 = 0;
    // Points 3 and 7 lie on either side of the change of cycle, so the two results must differ.
    ASSERT_TRUE(MottSchottkyCycles(header, rec, 3, 7, c1, c2));
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(c2, 2);
    EXPECT_THROW(MottSchottkyCycles(header, rec, 3, 10, c1, c2), std::runtime_error);
    ASSERT_TRUE(
        lu::analysis::WriteTitledResultFile(file, {kMsVarMeanEwe, df::kVarCs2_uF2}, {}, {cols[0], cols[1]}));
    // The file was rewritten under the same name without its cycle column, so the header and
    // record must be loaded again before the next call. A missing column gives false, whereas an
    // unreadable point throws.
    ASSERT_TRUE(df::OpenFileData(file, header, rec));
    EXPECT_FALSE(MottSchottkyCycles(header, rec, 3, 7, c1, c2)) << "no cycles";
}

TEST(MottSchottky, SurfaceInSquareCentimetresAndResultsBlock) {
    constexpr uint8_t kSquareMillimetres = 3, kSquareCentimetres = 2;
    // 50 mm² is 0.5 cm²; an area already in cm² passes through unchanged.
    EXPECT_NEAR(SurfaceInSquareCentimetres(50, kSquareMillimetres), 0.5, 1e-7);
    EXPECT_NEAR(SurfaceInSquareCentimetres(50, kSquareCentimetres), 50, 1e-7);
    const auto text =
        MottSchottkyResultsText("25.0", "10.000", "0.500", {"File:\tms.kxr", ""}, "12/14/26 08:00");
    // Each result line is indented by three spaces, even an empty one, and a bare empty line
    // closes the text. The degree and square signs are single bytes, not UTF-8. The literal is
    // split after \xB0 because the C that follows is a hex digit and would be read as part of the
    // escape.
    const std::vector<std::string> expected = {"=== Mott-Schottky Analysis (12/14/26 08:00) ===",
                                               "parameters:",
                                               "   Temperature = 25.0 \xB0"
                                               "C",
                                               "   Dielectric constant = 10.000",
                                               "   Surface Area = 0.500 cm\xB2",
                                               "results:",
                                               "   File:\tms.kxr",
                                               "   ",
                                               ""};
    EXPECT_EQ(text, expected);
}
