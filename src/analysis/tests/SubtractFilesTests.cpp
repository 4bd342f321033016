/*
 * Checks the subtraction of one measurement file from another on made-up curves whose difference
 * is known beforehand. Small helpers build straight lines and cyclic scans, a settings record
 * picks the grid, and SubtractPoints fills r with file 1 minus file 2, which is compared with the
 * formula. Refusals arrive as TSubtractError and are compared by their exact text, so rewording a
 * message breaks a test. The pair check works on file descriptions alone, while the last test goes
 * through result files on disk to see which points ReadCvPoints hands over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TempProgramFolder.h"
#include "analysis/ResultFiles.h"
#include "analysis/SubtractFiles.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "catalogue/TechniqueCodes.h"

using namespace lu::analysis;
namespace df = lu::datafiles;
using lu::analysis::TFileSubstractionSettings;

namespace {

// The points follow Y = slope * X + offset with both ends included, so 0 to 10 by 1 gives 11
// points.
TTrace3ValueDynArray SubLine(double from, double to, double step, double slope, double offset) {
    TTrace3ValueDynArray p;
    // Rounding protects the last point: a quotient that falls just short of a whole number would
    // lose it in a plain cast.
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i) {
        const double x = from + i * step;
        p.push_back({i, x, slope * x + offset, 0});
    }
    return p;
}

// A CV of `scans` scans between 0 and `top` V, first rising (or falling from `top`), `perScan` steps a
// scan; the current is linear in the potential within a scan and continuous at the vertices, shifted
// by `shift`.
TTrace3ValueDynArray SubCv(int scans, int perScan, double top, double shift, bool risingFirst = true) {
    // X and Y both carry the potential and Z the current, so the CV tests look at Z where the time
    // tests look at Y. A vertex is stored once, which makes scans * perScan + 1 points: 6 scans of
    // 100 steps give 601.
    TTrace3ValueDynArray p;
    // Scans after the first begin at i = 1, because their starting vertex is already there as the
    // last point of the scan before.
    for (int s = 0; s < scans; ++s)
        for (int i = s == 0 ? 0 : 1; i <= perScan; ++i) {
            const bool rising = (s % 2 == 0) == risingFirst;
            const double x = top * (rising ? i : perScan - i) / perScan;
            // s * top is the current reached by the earlier scans. With top 1 and no shift, rising
            // scan 0 ends at 0 + 1 = 1, and scan 1, falling from x = 1, continues from 1 + (1 - 1)
            // = 1.
            p.push_back({static_cast<int32_t>(p.size()), x, x, s * top + (rising ? x : top - x) + shift});
        }
    return p;
}

// An empty result means that nothing was thrown. Exceptions of another type are not caught here
// and reach the test framework.
std::string SubError(const std::function<void()>& f) {
    try {
        f();
    } catch (const TSubtractError& e) {
        return e.what();
    }
    return "";
}

TFileSubstractionSettings SubSettings(uint8_t opt, int32_t n = 100, float dt = 0.1f, bool log = false,
                                      bool perDecade = false) {
    TFileSubstractionSettings s;
    s.opt = opt;
    s.NbPts = n;
    s.dt = dt;
    s.LogSpacing = log;
    s.PtsPerDecade = perDecade;
    return s;
}

} // namespace

TEST(SubtractFiles, ThePairIsCheckedInOrder) {
    using namespace df;
    const int32_t cv = lu::catalogue::expcode::CV;
    struct TCase {
        TSubtractFileInfo F1, F2;
        const char* Error;
    };
    // In these records the third value is the technique code, the fourth is set for the impedance
    // files and the fifth for the CV files.
    const TSubtractFileInfo time{kVarTime_s, kVarEwe_V, 0, false, false};
    const TSubtractFileInfo nyquist{kVarReZ_Ohm, kVarMinusImZ_Ohm, 0, true, false};
    const TSubtractFileInfo bode{kVarFreq_Hz, kVarAbsZ_Ohm, 0, true, false};
    const TSubtractFileInfo cvFile{kVarEwe_V, kVarI_mA, cv, false, true};
    // The same variables can give different answers: frequency against modulus is told to change
    // representation when both files carry the impedance flag, but gets the X axis message when
    // file 2 lacks it. Frequency against minus the imaginary part is accepted just as the Nyquist
    // pair is.
    for (const TCase& c :
         {TCase{time, {kVarTime_s, kVarFreq_Hz, 0, false, false}, "File 1 and 2 must have the same units"},
          {{kVarI_mA, kVarEwe_V, 0, false, false},
           {kVarI_mA, kVarEwe_V, 0, false, false},
           "X axis must be time, or file must be an CV or an EIS file"},
          {bode, bode, "Turn into Nyquist representation to perform the operation"},
          {{kVarFreq_Hz, kVarAbsZ_Ohm, 0, true, false},
           {kVarFreq_Hz, kVarAbsZ_Ohm, 0, false, false},
           "X axis must be time, or file must be an CV or an EIS file"},
          {{kVarEwe_V, kVarMinusImZ_Ohm, 0, true, false},
           {kVarEwe_V, kVarMinusImZ_Ohm, 0, true, false},
           "Invalid files type (must be CV or LP...)"},
          {nyquist, nyquist, ""},
          {{kVarFreq_Hz, kVarMinusImZ_Ohm, 0, true, false},
           {kVarFreq_Hz, kVarMinusImZ_Ohm, 0, true, false},
           ""},
          {cvFile, cvFile, ""},
          {time, time, ""}})
        EXPECT_EQ(SubError([&] { CheckSubtractPair(c.F1, c.F2); }), c.Error) << c.Error;
    EXPECT_EQ(CheckSubtractPair(nyquist, nyquist), ESubtractKind::Eis);
    EXPECT_EQ(CheckSubtractPair(cvFile, cvFile), ESubtractKind::Cv);
    EXPECT_EQ(CheckSubtractPair(time, time), ESubtractKind::Time);
    // A file recorded with the CV technique but showing time on X raises the question. A CV file
    // already on potential does not, and neither does a time file with technique code 0.
    TSubtractFileInfo cvAgainstTime{kVarTime_s, kVarI_mA, cv, false, true};
    EXPECT_TRUE(AsksForCvRepresentation(cvAgainstTime, cvAgainstTime));
    EXPECT_FALSE(AsksForCvRepresentation(cvFile, cvFile));
    EXPECT_FALSE(AsksForCvRepresentation(time, time));
}

TEST(SubtractFiles, TimeFilesOnTheGridOfEitherFileOrBoth) {
    const TTrace3ValueDynArray f1 = SubLine(0, 10, 1, 2, 0); // 2 t
    TTrace3ValueDynArray f2;                                 // t, at 0.5, 2, 3.5, ... 9.5
    // The bound 9.6 lets 9.5 in and gives 7 points. Multiples of 0.5 are exact in binary, so X can
    // be compared with plain equality below.
    for (double t = 0.5; t <= 9.6; t += 1.5)
        f2.push_back({static_cast<int32_t>(f2.size()), t, t, 0});
    TTrace3ValueDynArray r;
    // File 2 covers 0.5 to 9.5 s, so file 1's points at 0 and 10 s drop out instead of being
    // extrapolated. The difference 2t - t equals the time itself.
    SubtractPoints(ESubtractKind::Time, SubSettings(kSubtractOnFile1), f1, f2, r);
    ASSERT_EQ(r.size(), 9u); // 1 .. 9 s lie inside file 2's range
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].X, 1.0 + static_cast<double>(i));
        EXPECT_DOUBLE_EQ(r[i].Y, r[i].X);
    }
    // All seven times of file 2 lie within file 1's 0 to 10 s, so none is lost. At 0.5 s file 1 is
    // interpolated to 1, and 1 - 0.5 leaves 0.5.
    SubtractPoints(ESubtractKind::Time, SubSettings(kSubtractOnFile2), f1, f2, r);
    ASSERT_EQ(r.size(), f2.size());
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].X, f2[i].X);
        EXPECT_DOUBLE_EQ(r[i].Y, r[i].X) << "file 1 - file 2 on file 2's times";
    }
    SubtractPoints(ESubtractKind::Time, SubSettings(kSubtractOnBoth), f1, f2, r);
    EXPECT_EQ(r.size(), 9u + 7u - 3u) << "2, 5 and 8 s are shared";
    // Strictly rising X proves that a time found in both files appears once in the merged grid.
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_GT(r[i].X, r[i - 1].X);

    EXPECT_EQ(
        SubError([&] { SubtractPoints(ESubtractKind::Time, SubSettings(0), SubLine(0, 1, 1, 1, 0), f2, r); }),
        "File 1 must have at least 2 points");
    EXPECT_EQ(SubError([&] {
                  SubtractPoints(ESubtractKind::Time, SubSettings(0), f1, SubLine(20, 30, 1, 1, 0), r);
              }),
              "file 1 and 2 have no common x values");
}

TEST(SubtractFiles, UniformGridsByStepCountAndDecade) {
    // The difference of the two lines is (3x + 1) - (x + 1) = 2x.
    const TTrace3ValueDynArray f1 = SubLine(0, 1, 0.01, 3, 1), f2 = SubLine(0, 1, 0.02, 1, 1);
    TTrace3ValueDynArray r;
    // 0.1f is slightly more than 0.1, so ten steps end a little past 1. The point at the end of
    // the range must still be counted, which gives 11 and not 10.
    SubtractPoints(ESubtractKind::Time, SubSettings(kSubtractEvery, 0, 0.1f), f1, f2, r);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_NEAR(r.back().Y, 2 * r.back().X, 1e-9);
    // From 0 to 1 a step of 0.7 leaves room for just 0 and 0.7.
    EXPECT_EQ(SubError([&] {
                  SubtractPoints(ESubtractKind::Time, SubSettings(kSubtractEvery, 0, 0.7f), f1, f2, r);
              }),
              "the resulting number of points would be too small, reduce the sampling interval");
    EXPECT_EQ(
        SubError([&] { SubtractPoints(ESubtractKind::Time, SubSettings(kSubtractNbPoints, 2), f1, f2, r); }),
        "the subtraction file must have at least 2 points");
    // The common range starts at x = 0, which has no logarithm.
    EXPECT_EQ(SubError([&] {
                  SubtractPoints(ESubtractKind::Time, SubSettings(kSubtractNbPoints, 10, 0, true), f1, f2, r);
              }),
              "log spacing needs a common x range above 0");

    // Impedance: 1 Hz .. 100 kHz, file 1 from high to low frequency; the result keeps its order.
    TTrace3ValueDynArray z1, z2;
    for (int i = 50; i >= 0; --i) {
        const double f = std::pow(10.0, i / 10.0);
        z1.push_back({50 - i, f, 10 + f * 1e-3, 5});
    }
    for (int i = 0; i <= 25; ++i) {
        const double f = std::pow(10.0, i / 5.0);
        z2.push_back({i, f, 10 + f * 1e-3, 2});
    }
    // Ten points per decade over the five decades from 1 Hz to 100 kHz make 5 * 10 + 1 = 51
    // points.
    SubtractPoints(ESubtractKind::Eis, SubSettings(kSubtractNbPoints, 10, 0, true, true), z1, z2, r);
    ASSERT_EQ(r.size(), 51u);
    EXPECT_NEAR(r.front().X, 1e5, 1e-6);
    EXPECT_NEAR(r.back().X, 1, 1e-12);
    for (const TTrace3Value& p : r) {
        // Y is the same straight line in f for both files, so linear interpolation between file
        // 2's wider points leaves 0. Interpolating along log f would not.
        EXPECT_NEAR(p.Y, 0, 1e-9);
        EXPECT_NEAR(p.Z, 3, 1e-12);
    }
    SubtractPoints(ESubtractKind::Eis, SubSettings(kSubtractOnFile1), z1, z2, r);
    ASSERT_EQ(r.size(), z1.size());
    EXPECT_GT(r.front().X, r.back().X);
    TTrace3ValueDynArray bumpy = z2;
    // File 2's frequencies now run 1, 1.58, 2.51, 1.58, 6.31 Hz: they turn back once, so no single
    // direction holds and interpolation has no clear interval.
    bumpy[3].X = bumpy[1].X;
    EXPECT_EQ(SubError([&] { SubtractPoints(ESubtractKind::Eis, SubSettings(0), z1, bumpy, r); }),
              "file 2 must have regular x values");
}

TEST(CvScanMatching, ScansArePairedOnEitherFilesPotentials) {
    // The curves have 601 and 481 points and the same scans, but b lies 0.001 lower, so a - b is
    // 0.001 on either grid.
    const TTrace3ValueDynArray a = SubCv(6, 100, 1, 0), b = SubCv(6, 80, 1, -0.001);
    TTrace3ValueDynArray r;
    SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractOnFile1), a, b, r);
    ASSERT_EQ(r.size(), a.size());
    for (size_t i = 0; i < r.size(); ++i) {
        // On file 1's grid the results keep the data indexes of file 1, vertices included and not
        // repeated.
        EXPECT_EQ(r[i].DataIndex, a[i].DataIndex);
        EXPECT_NEAR(r[i].Z, 0.001, 1e-9) << i;
    }
    SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractOnFile2), a, b, r);
    ASSERT_EQ(r.size(), b.size());
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_NEAR(r[i].Z, 0.001, 1e-9) << "file 1 - file 2 on file 2's potentials " << i;
    // Six pairs share five inner vertices, and on this grid those are written twice: 601 + 5 = 606
    // points. Subtracting a curve from itself must give exactly 0.
    SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractOnBoth), a, a, r);
    EXPECT_EQ(r.size(), a.size() + 5) << "each vertex starts the next pair again";
    for (const TTrace3Value& p : r)
        EXPECT_EQ(p.Z, 0);

    // A single scan gives one pair that ends at the last point.
    SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractOnFile1), SubCv(1, 50, 1, 0), SubCv(1, 40, 1, 0),
                   r);
    ASSERT_EQ(r.size(), 51u);
    EXPECT_EQ(r.back().X, 1);

    // File 2 turns 50 mV lower: file 1's rising scan is cut back to 0.95 V.
    SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractOnFile1), SubCv(2, 100, 1, 0),
                   SubCv(2, 95, 0.95, 0), r);
    // File 1 moves in steps of 0.01 V, so index 95 is its point at 0.95 V, the last one that file
    // 2 also reaches.
    EXPECT_EQ(r[95].X, 0.95);
    EXPECT_LT(r[96].X, 0.995) << "the vertex at 1 V is left out";

    // Both files cover 0 to 1 V, but file 1 rises first and file 2 falls first, so the directions
    // of their scans disagree.
    EXPECT_EQ(SubError([&] {
                  SubtractPoints(ESubtractKind::Cv, SubSettings(0), a, SubCv(2, 100, 1, 0, false), r);
              }),
              "cannot match file 1 and 2 scans");

    // File 2 turns before file 1's start potential: no pair matches, whatever the grid, and no empty
    // result is handed on to be written.
    TTrace3ValueDynArray low = SubCv(2, 50, 0.5, 0);
    // The shift moves file 2 to -1 to -0.5 V, wholly below file 1's 0 to 1 V.
    for (TTrace3Value& p : low)
        p.X -= 1;
    for (uint8_t opt :
         {kSubtractOnFile1, kSubtractOnFile2, kSubtractOnBoth, kSubtractNbPoints, kSubtractEvery})
        EXPECT_EQ(SubError([&] { SubtractPoints(ESubtractKind::Cv, SubSettings(opt), a, low, r); }),
                  "cannot match file 1 and 2 scans")
            << int(opt);
}

TEST(CvScanMatching, UniformPotentialGridOverThePairs) {
    const TTrace3ValueDynArray a = SubCv(3, 100, 1, 0), b = SubCv(3, 70, 1, 0.5);
    TTrace3ValueDynArray r;
    SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractNbPoints, 1000), a, b, r);
    // Three scans of 1 V make 3 V of travel, and 1000 points are turned into 996 steps. That is
    // 332 whole steps a scan, so the vertices fall on the grid.
    const double step = 3.0 / 996;
    EXPECT_NEAR(r[1].X - r[0].X, step, 1e-12);
    EXPECT_EQ(r.back().X, 1) << "the last pair ends on its end potential";
    int ends = 0;
    for (size_t i = 1; i < r.size(); ++i) {
        EXPECT_NEAR(r[i].Z, -0.5, 1e-9);
        // The count starts after the first point, so it sees the scan ends at 1, 0 and 1 V. A
        // vertex written twice, or missed by a rounding error, would change the 3.
        if (r[i].X == 1 || r[i].X == 0) ++ends;
    }
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(
        SubError([&] { SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractNbPoints, 5), a, b, r); }),
        "The number of points must be superior to 7");
    EXPECT_EQ(SubError([&] {
                  SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractNbPoints, 100, 0, true), a, b, r);
              }),
              "devalidate the option : Log spacing with CV files");
    // With both options set, the message about points per decade wins over the one about log
    // spacing.
    EXPECT_EQ(SubError([&] {
                  SubtractPoints(ESubtractKind::Cv, SubSettings(kSubtractNbPoints, 100, 0, true, true), a, b,
                                 r);
              }),
              "devalidate the option : 'points per decade' with CV files");
}

TEST(CvScanMatching, LeadingRestPointsBelongToNoScan) {
    lu::test::TTempProgramFolder folder;
    const std::string file = folder.Root() + "cv.kxr";
    std::vector<std::vector<double>> c(4);
    std::vector<int32_t> indexes;
    // Rows 0 to 2 are in rest mode and the other seven under potential control. The current equals
    // the row number, so a point shows which row it came from.
    for (int i = 0; i < 10; ++i) {
        c[0].push_back(i < 3 ? df::kPointModeRest : df::kPointModePotential);
        c[1].push_back(0.1 * i);
        c[2].push_back(0.1 * i);
        c[3].push_back(i);
        indexes.push_back(i);
    }
    ASSERT_TRUE(
        WriteResultFile(file, {df::kVarMode, df::kVarControl_V, df::kVarEwe_V, df::kVarI_mA}, c, false));
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenFileDataCache(file, header, rec));
    TTrace3ValueDynArray points;
    ReadCvPoints(header, rec, file, indexes, points);
    ASSERT_EQ(points.size(), 7u);
    // Data indexes still count from the start of the file, so the first point kept is 3, not 0.
    EXPECT_EQ(points.front().DataIndex, 3);
    EXPECT_EQ(points.front().Z, 3);

    const std::string noCv = folder.Root() + "t.kxr";
    ASSERT_TRUE(WriteResultFile(noCv, {df::kVarTime_s, df::kVarEwe_V}, {{0, 1}, {0, 1}}, false));
    ASSERT_TRUE(df::OpenFileDataCache(noCv, header, rec));
    // A file without the needed variables is refused, and the message gives its name without the
    // folder.
    EXPECT_EQ(SubError([&] {
                  ReadCvPoints(header, rec, noCv, {0, 1}, points);
              }),
              "Cannot find CV variables into t.kxr file");
}
