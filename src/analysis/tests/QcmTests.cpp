/*
 * Tests the quartz microbalance response and its fits against points simulated from known
 * parameters. QcmCoefficients turns the parameters into B to F, QcmSimulate fills in the response
 * at given frequencies, and the fits have to find the starting values again. The same response is
 * also written to a file and read back before it is fitted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "analysis/Qcm.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"

using namespace lu::analysis;

namespace {

TQcmParams QcmSimDefaults() {
    TQcmParams p;
    p.Ei = 500;
    return p;
}

lu::graphs::TTraceValueDynArray QcmPoints(const TQcmParams& p) {
    lu::graphs::TTraceValueDynArray points;
    // Dividing by 499 puts the last of the 500 points exactly on 10 MHz, in steps of about 4008
    // Hz.
    for (int i = 0; i < 500; ++i)
        points.push_back({8e6 + 2e6 * i / 499.0, 0, i, i});
    QcmSimulate(p.Ei * p.Ei, QcmCoefficients(p), nullptr, 0, points);
    return points;
}

// The tolerance is relative to the wanted value, because a coefficient can be as small as B =
// -6e-16, where a fixed tolerance would accept almost anything.
void ExpectCoefficients(const TQcmCoefficients& got, const TQcmCoefficients& want, double tolerance) {
    EXPECT_NEAR(got.B, want.B, std::fabs(want.B) * tolerance);
    EXPECT_NEAR(got.C, want.C, std::fabs(want.C) * tolerance);
    EXPECT_NEAR(got.D, want.D, std::fabs(want.D) * tolerance);
    EXPECT_NEAR(got.E, want.E, std::fabs(want.E) * tolerance);
    EXPECT_NEAR(got.F, want.F, std::fabs(want.F) * tolerance);
}

} // namespace

TEST(Qcm, SeriesResonanceAndTheHeuristicFitOfExactAndStoredResponses) {
    TQcmParams p = QcmSimDefaults();
    p.Rs = 0;
    const double resonance = 1 / (2 * M_PI * std::sqrt(p.L * p.Cs));
    EXPECT_NEAR(resonance, 9.1888e6, 100);
    // With Rs at 0 nothing is left of the response where L and Cs cancel each other, so Y has to
    // be 0 at this frequency.
    lu::graphs::TTraceValueDynArray one{{resonance, 0, 0, 0}};
    QcmSimulate(1, QcmCoefficients(p), nullptr, 0, one);
    EXPECT_NEAR(one[0].Y, 0, 1e-6);

    const TQcmParams defaults = QcmSimDefaults();
    const TQcmCoefficients want = QcmCoefficients(defaults);
    EXPECT_NEAR(want.B, -6e-16, 1e-20);
    TQcmCoefficients got;
    ASSERT_TRUE(QcmHeuristicFit(defaults.Ei * defaults.Ei, QcmPoints(defaults), got));
    ExpectCoefficients(got, want, 1e-6);

    lu::test::TTempProgramFolder folder;
    // Linear from 8 to 10 MHz in 500 points, the same frequencies as QcmPoints, so both fits are
    // held against the same coefficients.
    TFrequencyRange range;
    range.Fi = 8;
    range.FiUnit = "MHz";
    range.Ff = 10;
    range.FfUnit = "MHz";
    range.N = 500;
    range.PointsOption = kFreqFromFiToFf;
    range.Spacing = kFreqLinearSpacing;
    const std::string file = folder.Root() + "QCMsim.kxr";
    bool written = false;
    ASSERT_EQ(CalculateQcm(defaults, nullptr, range, nullptr, 0, file, true, written), "");
    ASSERT_TRUE(written);
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    ASSERT_TRUE(lu::datafiles::OpenFileData(file, header, rec));
    ASSERT_EQ(header.NbPoints, 500);
    lu::graphs::TTraceValueDynArray stored;
    for (int i = 0; i < header.NbPoints; ++i) {
        double f = 0, y = 0;
        // Columns count from 1 and points from 0: column 1 is the frequency, column 2 the
        // response.
        ASSERT_TRUE(lu::datafiles::GetPointValue(i, 1, header, rec, f));
        ASSERT_TRUE(lu::datafiles::GetPointValue(i, 2, header, rec, y));
        stored.push_back({f, y, i, i});
    }
    ASSERT_TRUE(QcmHeuristicFit(defaults.Ei * defaults.Ei, stored, got));
    // Values read back from the file are allowed a thousand times the deviation of those kept in
    // memory.
    ExpectCoefficients(got, want, 1e-3);
}

TEST(Qcm, FitMethodsRefuseWithTheirTexts) {
    const lu::graphs::TTraceValueDynArray measured = QcmPoints(QcmSimDefaults());
    struct TCase {
        int Method;
        bool AnyFree;
        size_t Points;
        const char* Refusal;
    };
    for (const TCase& c :
         {TCase{kQcmRandomize, true, 500, "Method not implemented yet"},
          TCase{kQcmSimplex, false, 500, "no variable selected"},
          TCase{kQcmNlse, true, 10001, "Cannot process normal least square equation over 10000 points"}}) {
        TQcmParams p = QcmSimDefaults();
        TQcmFitOptions options;
        options.Method = c.Method;
        if (!c.AnyFree)
            for (bool& f : options.Free)
                f = false;
        lu::graphs::TTraceValueDynArray points = measured;
        // Leaves the 500 measured points as they are and fills up to 10001 by repeating the last
        // one, one point over the limit.
        points.resize(c.Points, measured.back());
        try {
            MinimizeQcmFit(p, points, options, nullptr);
            ADD_FAILURE() << c.Refusal;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.Refusal);
        }
    }
    // The simplex moves a ticked parameter back towards the simulated value.
    TQcmParams p = QcmSimDefaults();
    p.R = 520;
    TQcmFitOptions options;
    for (bool& f : options.Free)
        f = false;
    // Entry 1 is R, the parameter set off by 20 above. With the others held, the fit can lower its
    // error by R alone.
    options.Free[1] = true;
    int shows = 0;
    MinimizeQcmFit(p, measured, options, [&](double, double, int32_t) { ++shows; });
    EXPECT_GT(shows, 0);
    EXPECT_NEAR(p.R, 500, 1);
}

// Each Simplex pass counts its evaluations from 0 up to its budget (100, 200, 300): the total shown grows by
// every pass's count, and the passes go on to the maximum.
TEST(Qcm, TheSimplexTotalAddsTheEvaluationsOfEveryPass) {
    const lu::graphs::TTraceValueDynArray measured = QcmPoints(QcmSimDefaults());
    TQcmParams p = QcmSimDefaults();
    p.R = 520;
    p.Rs = 90;
    TQcmFitOptions options;
    // A tolerance of 0 keeps a pass from ending early by convergence, so each one uses up its
    // budget.
    options.Ftol = 0;
    options.MaxEvaluations = 300;
    options.Refresh = 100;
    std::vector<int32_t> totals;
    MinimizeQcmFit(p, measured, options, [&](double, double, int32_t total) { totals.push_back(total); });
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_GE(totals[0], 100);
    // The totals reach at least 100, 300 and 600. A total that began again with every pass could
    // show 100, 200, 300 and would fail here with a step of 100. A pass may go over its budget,
    // hence the lower bounds.
    EXPECT_GE(totals[1] - totals[0], 200);
    EXPECT_GE(totals[2] - totals[1], 300);
}
