// The measurements on marked points, without a graph: circle fit, integral, average and RMS, extrema,
// smoothing, peak and wave analysis, photovoltaic analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analysis/CircleFit.h"
#include "analysis/IntegralTools.h"
#include "analysis/MinMax.h"
#include "analysis/PeakAnalysis.h"
#include "analysis/PeakAnalysisRun.h"
#include "analysis/Photovoltaic.h"
#include "analysis/Smooth.h"
#include "analysis/WaveAnalysis.h"

using namespace lu;
using namespace lu::analysis;
using graphs::TTraceValueDynArray;

namespace {

// The length of x decides the number of points, so y must be at least as long. Both integer fields
// receive the position in the list.
TTraceValueDynArray MeasurePoints(const std::vector<double>& x, const std::vector<double>& y) {
    TTraceValueDynArray pts;
    for (size_t i = 0; i < x.size(); ++i)
        pts.push_back({x[i], y[i], static_cast<int32_t>(i), static_cast<int32_t>(i)});
    return pts;
}

// n points x = from + i step, y = f(x).
TTraceValueDynArray SampledPoints(double from, double step, int n, const std::function<double(double)>& f) {
    TTraceValueDynArray pts;
    for (int i = 0; i < n; ++i) {
        // Computed from the index, not by adding up steps, so rounding does not accumulate along
        // the curve. A negative step gives a decreasing sweep.
        const double x = from + i * step;
        pts.push_back({x, f(x), i, i});
    }
    return pts;
}

} // namespace

// ---- circle fit ------------------------------------------------------------------------------------

TEST(CircleFit, AlgebraicCircleOfNoisyArcIsTheLeastSquaresFitAndRefinementNeverWorsens) {
    TTraceValueDynArray pts;
    // The angles run from 0.3 to 2.77 rad, less than half a turn of a circle of radius 5 about (3,
    // -1). The noise is made of sines of the index, so each run fits the same points and fixed
    // reference values can be used.
    for (int i = 0; i < 20; ++i) {
        const double t = 0.3 + 0.13 * i;
        pts.push_back({3 + 5 * std::cos(t) + 0.05 * std::sin(7 * i),
                       -1 + 5 * std::sin(t) + 0.04 * std::cos(5 * i), i, i});
    }
    TCircleResult c;
    std::string error;
    ASSERT_TRUE(CircularRegression(pts, false, c, error)) << error;
    // circle_reference.py
    EXPECT_NEAR(c.CentreX, 3.0078147575186542, 1e-9 * 3);
    EXPECT_NEAR(c.CentreY, -1.0146303567612605, 1e-9 * 1);
    EXPECT_NEAR(c.R, 5.0144362270494875, 1e-9 * 5);
    ASSERT_TRUE(c.RmsValid);
    TCircleResult refined;
    ASSERT_TRUE(CircularRegression(pts, true, refined, error));
    // Refinement may stop at the algebraic circle, so equality is allowed; only a larger deviation
    // would be wrong.
    EXPECT_LE(refined.Rms, c.Rms);
}

TEST(CircleFit, ParallelRcArcGivesCentreDiameterInterceptsResistanceAndCapacitance) {
    // 100 ohm and 10 uF give R C = 1 ms, so the top of the arc lies at 1 / (2 pi R C) = 159.15 Hz,
    // which is one of the listed frequencies. There both parts are 50, and the circle has its
    // centre at (50, 0) and a diameter of 100.
    const double r = 100, cap = 1e-5;
    TTraceValueDynArray pts;
    std::vector<double> minusIm, freqs;
    for (double f : {10.0, 50.0, 100.0, 159.15494309189535, 300.0, 1000.0, 5000.0}) {
        const double wrc = 2 * M_PI * f * r * cap;
        // stored as 32-bit values, as the data file holds them
        const float re = static_cast<float>(r / (1 + wrc * wrc)),
                    im = static_cast<float>(r * wrc / (1 + wrc * wrc));
        pts.push_back({re, im, static_cast<int32_t>(pts.size()), static_cast<int32_t>(pts.size())});
        minusIm.push_back(im);
        freqs.push_back(static_cast<float>(f));
    }
    TCircleResult c;
    std::string error;
    ASSERT_TRUE(CircularRegression(pts, true, c, error)) << error;
    EXPECT_NEAR(c.CentreX, 50, 1e-4);
    EXPECT_NEAR(c.CentreY, 0, 1e-4);
    EXPECT_NEAR(2 * c.R, 100, 1e-4);
    const TCircleCrossing x = CircleAxisCrossing(c);
    ASSERT_TRUE(x.Crosses);
    EXPECT_NEAR(x.Low, 0, 1e-4);
    EXPECT_NEAR(x.High, 100, 1e-4);
    double capacitance = 0;
    // The diameter is passed as the resistance: with 100 ohm and 159.15 Hz at the largest
    // imaginary part, 1 / (2 pi f R) gives back 1e-5 F.
    ASSERT_TRUE(CircleCapacitance(minusIm, freqs, x.High - x.Low, capacitance));
    EXPECT_NEAR(capacitance, 1e-5, 1e-5 * 1e-5);
}

TEST(CircleFit, PointsExactlyOnACircleLeaveTheDeviationNotComputable) {
    // The fit itself succeeds on these four points of the unit circle. Success therefore does not
    // make Rms usable; RmsValid has to be read first.
    TTraceValueDynArray pts = MeasurePoints({1, 0, -1, 0}, {0, 1, 0, -1});
    TCircleResult c;
    std::string error;
    ASSERT_TRUE(CircularRegression(pts, true, c, error));
    EXPECT_FALSE(c.RmsValid);
    EXPECT_DOUBLE_EQ(c.R, 1);
}

TEST(CircleFit, PointsOnALineAndSinglePointsAreRefused) {
    TCircleResult c;
    std::string error;
    EXPECT_FALSE(CircularRegression(MeasurePoints({0, 1, 2, 3}, {0, 1, 2, 3}), false, c, error));
    EXPECT_EQ(error, "Circular regression calculus error : invalid points selection !");
    EXPECT_FALSE(CircularRegression(MeasurePoints({0}, {0}), false, c, error));
    EXPECT_EQ(error, "Circular regression calculus error : invalid points selection !");
}

TEST(CircleFit, CircleAboveTheAxisHasNoCrossingAndADepressedArcDrawsAlongItsDiameter) {
    // The centre lies 3 above the axis and the radius is only 2, so the circle never reaches it.
    // The ends of the segments then stay at 0 instead of holding stray values.
    TCircleResult above{5, 3, 2};
    const TCircleCrossing none = CircleAxisCrossing(above);
    EXPECT_FALSE(none.Crosses);
    EXPECT_EQ(none.Seg1Start.X, 0);
    EXPECT_EQ(none.Seg2End.Y, 0);
    // Half the chord is sqrt(3600 - 400) = 56.57, which puts the intercepts at -6.57 and 106.57.
    // The point opposite the low one through the centre is (2 x 50 + 6.57, 2 x -20) = (106.57,
    // -40), and the line between them is tilted by atan(-20 / 56.57), about -19.5 degrees.
    TCircleResult depressed{50, -20, 60};
    const TCircleCrossing d = CircleAxisCrossing(depressed);
    ASSERT_TRUE(d.Crosses);
    const double s = std::sqrt(60.0 * 60 - 400);
    EXPECT_DOUBLE_EQ(d.Low, 50 - s);
    EXPECT_NEAR(d.Theta, std::atan(-20 / s), 1e-12);
    // the first segment starts at the point opposite the low intercept, through the centre
    EXPECT_NEAR(d.Seg1Start.X, 50 + s, 1e-9);
    EXPECT_NEAR(d.Seg1Start.Y, -40, 1e-9);
    EXPECT_EQ(d.Seg1End.X, d.Low);
    // With the centre above the axis the diameter is not followed: the segment starts at the high
    // intercept and stays on the axis.
    TCircleResult centred{50, 10, 60};
    const TCircleCrossing up = CircleAxisCrossing(centred);
    EXPECT_EQ(up.Seg1Start.Y, 0) << "along the X axis";
    EXPECT_EQ(up.Seg1Start.X, up.High);
}

// ---- integral, average, RMS, extrema, smoothing ----------------------------------------------------

TEST(IntegralTools, TrapezoidsOfParabolaDecreasingSweepAndRefusals) {
    double v = 0;
    std::string error;
    // Trapezoids overestimate a convex curve: for x² with a step of 0.01 the excess is 0.01² / 6,
    // which the expected value includes, so the check is on the method and not on the exact
    // integral of 1/3.
    ASSERT_TRUE(TrapezoidIntegral(SampledPoints(0, 0.01, 101, [](double x) { return x * x; }), v, error));
    EXPECT_NEAR(v, 1.0 / 3 + 1.0 / (6 * 100 * 100), 1e-12);
    ASSERT_TRUE(TrapezoidIntegral(SampledPoints(1, -0.01, 101, [](double x) { return x * x; }), v, error));
    EXPECT_NEAR(v, 0.33335, 1e-9) << "a decreasing sweep gives the same positive area";
    EXPECT_FALSE(TrapezoidIntegral(MeasurePoints({1}, {1}), v, error));
    EXPECT_EQ(error, "Integral calculus error : invalid points selection !");

    double avg = 0;
    // The area of 6 is divided by a span of 2. Sweep direction must cancel out, or the mean would
    // come back as -3.
    ASSERT_TRUE(AverageOverSpan(SampledPoints(2, -0.5, 5, [](double) { return 3.0; }), avg, error));
    EXPECT_DOUBLE_EQ(avg, 3) << "the mean of y over a decreasing sweep";
    // The sweep returns to its starting x, so the span between first and last point is 0 and there
    // is nothing to divide by.
    EXPECT_FALSE(AverageOverSpan(MeasurePoints({1, 2, 1}, {1, 2, 3}), avg, error));
    EXPECT_EQ(error, "Average calculus error : division by zero !");

    double rms = 0;
    // The squares about the average add up to 1 + 0 + 1 = 2 and are divided by 1, giving sqrt(2).
    // Two points are refused in the check below.
    ASSERT_TRUE(RmsAboutAverage(MeasurePoints({0, 1, 2}, {1, 2, 3}), 2, rms));
    EXPECT_DOUBLE_EQ(rms, std::sqrt(2.0)) << "three points divide by 1";
    EXPECT_FALSE(RmsAboutAverage(MeasurePoints({0, 1}, {1, 2}), 1.5, rms));
}

TEST(MinMax, FirstMinimumAndFirstMaximumUnlessTheLastPointHoldsIt) {
    struct TCase {
        std::vector<double> y;
        size_t min, max;
    } cases[] = {
        {{2, 2, 2, 2}, 0, 3},
        {{1, 5, 0, 5}, 2, 3},
        {{1, 5, 0, 5, 2}, 2, 1},
        {{3, 1, 1, 4}, 1, 3},
    };
    // Ties are settled differently at the two ends. On a flat curve the minimum is the first point
    // but the maximum is the last; in 1, 5, 0, 5 the last point also takes the maximum, while in
    // 1, 5, 0, 5, 2 it goes back to the first 5.
    for (const TCase& c : cases) {
        std::vector<double> x(c.y.size());
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<double>(i);
        // Neither start value is a possible index here, so an output that was never written cannot
        // pass.
        size_t mn = 99, mx = 99;
        ASSERT_TRUE(FindMinMax(MeasurePoints(x, c.y), mn, mx));
        EXPECT_EQ(mn, c.min) << ::testing::PrintToString(c.y);
        EXPECT_EQ(mx, c.max) << ::testing::PrintToString(c.y);
    }
    size_t a = 0, b = 0;
    EXPECT_FALSE(FindMinMax({}, a, b));
}

TEST(Smooth, CentredMeanKeepsEndsAndLinesAndRefusesEvenWindows) {
    TTraceValueDynArray out;
    const TTraceValueDynArray line = SampledPoints(0, 1, 7, [](double x) { return 2 * x + 1; });
    // A mean over equally many points on both sides of a point returns a straight line unchanged.
    // A window of 11 on 7 points must therefore leave each value alone; a lopsided mean near the
    // ends would bend the line.
    ASSERT_TRUE(SmoothPoints(line, out, 11)) << "a window larger than the selection";
    ASSERT_EQ(out.size(), line.size());
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_DOUBLE_EQ(out[i].Y, line[i].Y);
    // With three points the inner values become (0 + 3 + 0) / 3 = 1 and (3 + 0 + 3) / 3 = 2, while
    // the end values 0 and 9 are kept as they are.
    const TTraceValueDynArray bumpy = MeasurePoints({0, 1, 2, 3, 4}, {0, 3, 0, 3, 9});
    ASSERT_TRUE(SmoothPoints(bumpy, out, 3));
    EXPECT_DOUBLE_EQ(out[0].Y, 0);
    EXPECT_DOUBLE_EQ(out[1].Y, 1);
    EXPECT_DOUBLE_EQ(out[2].Y, 2);
    EXPECT_DOUBLE_EQ(out[4].Y, 9);
    // The output still holds the previous result here, and a refusal has to empty it so that old
    // points are not taken for new ones.
    EXPECT_FALSE(SmoothPoints(bumpy, out, 10));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(SmoothPoints(bumpy, out, 1));
    // 0 and 1 are refused with a reason; 2 is offered the next odd size (3), which smooths.
    EXPECT_EQ(SmoothWindowRefusal(0),
              "a window of 0 points smooths nothing, the smooth window size must be at least 3 points");
    EXPECT_NE(SmoothWindowRefusal(1), "");
    EXPECT_EQ(SmoothWindowRefusal(2), "");
    EXPECT_EQ(
        SmoothWindowQuestion(10),
        "The smooth window size must be an odd number !\r\nSet the smooth window size to 11 and continue ? ");
}

// ---- peak analysis ---------------------------------------------------------------------------------

namespace {

// I = 1 + 0.1 Ewe + 5 exp(-(Ewe - 0.3)² / (2 x 0.02²)) mA, Ewe from 0 to 0.6 V in 1 mV steps.
TTraceValueDynArray GaussianPeak() {
    // With 601 points 1 mV apart an index is also a potential in mV. The peak stands at index 300,
    // where the raw current is 1 + 0.03 + 5 = 6.03.
    return SampledPoints(0, 0.001, 601, [](double e) {
        return 1 + 0.1 * e + 5 * std::exp(-(e - 0.3) * (e - 0.3) / (2 * 0.02 * 0.02));
    });
}

} // namespace

TEST(PeakAnalysis, ManualBaselineGivesPositionHeightWidthAndChargeOfAGaussianPeak) {
    const TTraceValueDynArray pts = GaussianPeak();
    TPeakResult r;
    std::string error;
    // At 0 and 0.6 V the Gaussian is 15 standard deviations away and adds practically nothing, so
    // a line between the end points is the true baseline 1 + 0.1 Ewe.
    ASSERT_TRUE(AnalysePeak(pts, {}, kPeakBaselineManual, {}, {}, r, error)) << error;
    EXPECT_NEAR(r.Ep, 0.3, 1e-12);
    EXPECT_NEAR(r.Yp - r.BaseY, 5, 1e-6);
    ASSERT_TRUE(r.Half.Found1 && r.Half.Found2);
    // Full width at half height of a Gaussian: 2 sqrt(2 ln 2) x 0.02 = 0.0471 V. The half
    // crossings fall between samples, hence the relative tolerance.
    const double width = 2 * std::sqrt(2 * std::log(2.0)) * 0.02;
    EXPECT_NEAR(r.Half.X2 - r.Half.X1, width, width * 1e-3);
    EXPECT_NEAR(r.Ep - r.Half.X1, width / 2, width / 2 * 1e-3);
    // Times of a sweep at 0.1 V/s, one for each point. They turn the area under the peak, 5 x 0.02
    // x sqrt(2 pi), into a charge by a division by 0.1, which gives about 2.507.
    std::vector<double> times;
    for (const auto& p : pts)
        times.push_back(p.X / 0.1);
    double qpos = 0, qneg = 0;
    PeakCharges(pts, times, r.Baseline, 1, qpos, qneg);
    const double charge = 5 * 0.02 * std::sqrt(2 * M_PI) / 0.1;
    EXPECT_NEAR(qpos, charge, charge * 1e-3);
    EXPECT_GE(qneg, -1e-9);
    PeakCharges(pts, times, r.Baseline, 0.001, qpos, qneg);
    EXPECT_NEAR(qpos, charge * 0.001, charge * 1e-6) << "µA per cm² shown as mC per cm²";
}

TEST(PeakAnalysis, RegressionAndPolynomialBaselinesFindTheSamePeak) {
    const TTraceValueDynArray pts = GaussianPeak();
    std::array<int32_t, 2> peakRange{}, baseRange{};
    std::string error;
    // The peak is 300 points from the start, so 25 % and 35 % of the way are points 75 and 105;
    // the ranges stop just short of them, at 74 and 104.
    ASSERT_TRUE(DefineCursorPosition_LinearBL(pts, peakRange, baseRange, error)) << error;
    EXPECT_EQ(baseRange[0], 0);
    EXPECT_EQ(baseRange[1], 74) << "within 25 % of the way to the peak";
    EXPECT_EQ(peakRange[0], 104) << "the last point before 35 %";
    EXPECT_EQ(peakRange[1], 600);
    // The slices repeat the ranges found above: 75 points for the baseline and the points from 104
    // on for the peak. The end index of a range is included, that of an iterator is not, hence 75.
    const TTraceValueDynArray peak(pts.begin() + 104, pts.end()), base(pts.begin(), pts.begin() + 75);
    TPeakResult r;
    ASSERT_TRUE(AnalysePeak(peak, base, kPeakBaselineRegression, {}, {}, r, error)) << error;
    EXPECT_NEAR(r.Baseline.Slope, 0.1, 1e-9);
    EXPECT_NEAR(r.Yp - r.BaseY, 5, 1e-6);
    // No baseline points are passed: the cubic is derived from the selection itself. As the true
    // baseline is straight, its linear coefficient must come out as 0.1 and its cubic one as 0.
    ASSERT_TRUE(AnalysePeak(pts, {}, kPeakBaselinePoly, {}, {}, r, error)) << error;
    EXPECT_NEAR(r.Ep, 0.3, 1e-12);
    EXPECT_NEAR(r.Yp - r.BaseY, 5, 1e-6);
    EXPECT_NEAR(r.Baseline.Coef[1], 0.1, 1e-6);
    EXPECT_NEAR(r.Baseline.Coef[3], 0, 1e-6);
}

TEST(PeakAnalysis, TheRunGivesTheValuesAndTheMarksOfEachBaseline) {
    const TTraceValueDynArray pts = GaussianPeak();
    const double width = 2 * std::sqrt(2 * std::log(2.0)) * 0.02;
    struct TCase {
        uint8_t Kind;
        bool Line;
        size_t Segments, Series0, Series1, BaselinePoints;
    };
    // The cubic's series: its values, the raised baseline (a gap, both crossings and the points between
    // them, 47 of them) and, drawn too, the points less the baseline after another gap.
    const TCase cases[] = {
        {kPeakBaselineNone, false, 1, 0, 0, 2},
        {kPeakBaselineManual, false, 4, 0, 0, 2},
        {kPeakBaselineFree, true, 3, 0, 0, 2},
        {kPeakBaselineRegression, true, 3, 0, 0, 2},
        {kPeakBaselinePoly, false, 1, 601 + 1 + 2 + 47 + 1 + 601, 601, 601},
    };
    // One loop serves the five baselines, since each must find the same peak; the table holds only
    // what differs in the drawing. The 47 points of the cubic case are those from 277 to 323 mV,
    // between half crossings at about 276.5 and 323.5 mV.
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Kind));
        TPeakRunInput in;
        in.Kind = c.Kind;
        in.Points = pts;
        if (c.Kind == kPeakBaselineRegression) {
            in.Points.assign(pts.begin() + 104, pts.end());
            in.BasePoints.assign(pts.begin(), pts.begin() + 75);
        }
        // Both ends lie on 1 + 0.1 Ewe, as 1 + 0.1 x 0.6 = 1.06. The run must put them in order,
        // which the check of X1 against 0 shows.
        in.FreeA = {0.6, 1.06}; // given right to left
        in.FreeB = {0, 1};
        in.DrawResult = true; // drawn with the cubic only
        in.XIsPotential = true;
        // Filled after the points have been cut for the regression case, so that there is one time
        // for each point.
        for (const auto& p : in.Points)
            in.Times.push_back(p.X / 0.1);
        TPeakRun run;
        std::string error;
        ASSERT_TRUE(RunPeakAnalysis(in, run, error)) << error;
        EXPECT_NEAR(run.Peak.Ep, 0.3, 1e-12);
        // Without a baseline the height is the raw value of 6.03; with one, the 1.03 below the
        // peak is taken off and 5 remains.
        if (c.Kind == kPeakBaselineNone) {
            EXPECT_NEAR(run.Height, 6.03, 1e-6) << "from 0";
        } else {
            EXPECT_NEAR(run.Height, 5, 1e-6);
            ASSERT_TRUE(run.Width && run.HalfWidth);
            EXPECT_NEAR(*run.Width, width, width * 1e-3);
            EXPECT_NEAR(*run.HalfWidth, width / 2, width / 2 * 1e-3);
            const double charge = 5 * 0.02 * std::sqrt(2 * M_PI) / 0.1;
            ASSERT_TRUE(run.ChargePos);
            EXPECT_NEAR(*run.ChargePos, charge, charge * 2e-3);
        }
        EXPECT_EQ(run.BaseLine.has_value(), c.Line);
        if (run.BaseLine) {
            EXPECT_NEAR(run.BaseLine->Slope, 0.1, 1e-9);
            EXPECT_EQ(run.BaseLine->X1, 0);
            // The regression line is drawn only over the points it was fitted to, up to 0.074 V,
            // and the free line between its two given ends.
            EXPECT_NEAR(run.BaseLine->X2, c.Kind == kPeakBaselineFree ? 0.6 : 0.074, 1e-12);
        }
        EXPECT_EQ(run.Segments.size(), c.Segments);
        EXPECT_EQ(run.Series[0].size(), c.Series0);
        EXPECT_EQ(run.Series[1].size(), c.Series1);
        EXPECT_EQ(run.SurfaceX.size(), in.Points.size());
        EXPECT_EQ(run.BaselineX.size(), c.BaselinePoints);
        EXPECT_NEAR(run.BaselineY.front(),
                    c.Kind == kPeakBaselineNone ? 0 : run.Peak.Baseline.Value(in.Points[0].X), 1e-12);
    }
    // An empty selection fails without a message, so a caller must go by the return value and not
    // by the error text.
    TPeakRunInput none;
    TPeakRun run;
    std::string error;
    EXPECT_FALSE(RunPeakAnalysis(none, run, error)) << "no points";
    EXPECT_EQ(error, "");
    // The same input is now changed step by step: first the regression lacks its baseline points,
    // then a manual baseline works without potential and times and simply leaves those results
    // unset.
    none.Points = pts;
    none.Kind = kPeakBaselineRegression;
    EXPECT_FALSE(RunPeakAnalysis(none, run, error)) << "no baseline points";
    none.XIsPotential = false;
    none.Kind = kPeakBaselineManual;
    ASSERT_TRUE(RunPeakAnalysis(none, run, error));
    EXPECT_FALSE(run.HalfWidth) << "Ep-Ep/2 of a potential only";
    EXPECT_FALSE(run.ChargePos) << "no charges without times";
}

TEST(PeakAnalysis, RefusalsAndCandidates) {
    std::string error;
    int pk = 0;
    EXPECT_FALSE(SearchPeakPosition(MeasurePoints({0, 1, 2}, {0, 5, 0}), {}, false, pk, error));
    EXPECT_EQ(error, "Invalid points selection : no peak found !");
    // two points equally far: the later one wins
    ASSERT_TRUE(SearchPeakPosition(MeasurePoints({0, 1, 2, 3, 4, 5, 6}, {0, 1, 5, 1, 5, 1, 0}), {}, false, pk,
                                   error));
    // Points 2 and 4 both reach 5, so a search that kept the first of equals would answer 2.
    EXPECT_EQ(pk, 4);
    // a positive point below a rising baseline, a negative one above it: never candidates
    TPeakBaseline rising{kPeakBaselineManual, 1, 0, {}};
    // The baseline is y = x. Point 3 is farthest from it, 0.5 against 3, but is positive and below
    // the line and so is passed over. Point 2, 0.9 above the line, beats the others at 0.2.
    ASSERT_TRUE(SearchPeakPosition(MeasurePoints({0, 1, 2, 3, 4, 5, 6}, {0.2, 1.2, 2.9, 0.5, 4.2, 5.2, 6.2}),
                                   rising, true, pk, error));
    EXPECT_EQ(pk, 2);
    // The baseline is y = x - 10. Each point lies on it except point 3, which is negative yet
    // above the line, so no candidate is left and the message names the baseline.
    TPeakBaseline low{kPeakBaselineManual, 1, -10, {}};
    EXPECT_FALSE(SearchPeakPosition(MeasurePoints({0, 1, 2, 3, 4, 5, 6}, {-10, -9, -8, -1, -6, -5, -4}), low,
                                    true, pk, error));
    EXPECT_EQ(error, "Invalid points selection : no peak found with the selected baseline !");

    TPeakResult r;
    // The first and last points share x = 1, so no slope can be calculated between them.
    EXPECT_FALSE(AnalysePeak(MeasurePoints({1, 2, 3, 2, 1}, {0, 1, 5, 1, 0}), {}, kPeakBaselineManual, {}, {},
                             r, error));
    EXPECT_EQ(error, "Peak analysis error : cannot calculate the linear baseline !");
    std::array<int32_t, 2> a{}, b{};
    // Nine points are too few to split into a baseline range and a peak range; the cubic below
    // refuses the same number.
    EXPECT_FALSE(
        DefineCursorPosition_LinearBL(SampledPoints(0, 1, 9, [](double x) { return x; }), a, b, error));
    EXPECT_EQ(error, "Not enough points selected for the analysis !");
    EXPECT_FALSE(AnalysePeak(SampledPoints(0, 1, 9, [](double x) { return x; }), {}, kPeakBaselinePoly, {},
                             {}, r, error));
    EXPECT_EQ(error, "Not enough points selected for the analysis !");
    // points 0 to 5 within 25 % of the way to the peak, point 6 beyond 35 %
    const TTraceValueDynArray gap =
        MeasurePoints({0, 1, 2, 3, 4, 5, 50, 80, 100, 110, 120, 130}, {0, 0, 0, 0, 0, 0, 1, 2, 9, 2, 1, 0});
    // The peak is at 100, so the limits are 25 and 35. No point lies between them, and the last
    // one before either limit is point 5, which leaves nothing to separate the two ranges.
    EXPECT_FALSE(DefineCursorPosition_LinearBL(gap, a, b, error));
    EXPECT_EQ(error, "Cannot perform the analysis on the points selected !");
}

TEST(PeakAnalysis, FreeBaselineStartsParallelToTheChordAndEndsMayBeSwapped) {
    const TTraceValueDynArray pts = MeasurePoints({0, 1, 2, 3, 4}, {1, 2, 8, 2, 3});
    graphs::TCursorPoint a, b;
    std::string error;
    // The chord from (0, 1) to (4, 3) has a slope of 0.5. The starting line keeps that slope and
    // passes 1.5 below the chord at x = 4.
    ASSERT_TRUE(InitialFreeBaseline(pts, a, b, error));
    EXPECT_DOUBLE_EQ(b.X, 4);
    EXPECT_DOUBLE_EQ(b.Y, 1.5);
    EXPECT_DOUBLE_EQ((b.Y - a.Y) / (b.X - a.X), 0.5);
    TPeakResult r1, r2;
    ASSERT_TRUE(AnalysePeak(pts, {}, kPeakBaselineFree, a, b, r1, error));
    // The user may drag either end past the other, so exchanging them must give the very same
    // line.
    ASSERT_TRUE(AnalysePeak(pts, {}, kPeakBaselineFree, b, a, r2, error));
    EXPECT_DOUBLE_EQ(r1.Baseline.Slope, r2.Baseline.Slope);
    EXPECT_DOUBLE_EQ(r1.Baseline.Offset, r2.Baseline.Offset);
}

TEST(PeakAnalysis, InterpolatingPolynomialThroughFourPoints) {
    std::vector<double> c;
    std::string error;
    // y = 1 - 2x + 0.5x² + 3x³
    std::vector<double> xs{-1, 0.5, 2, 3}, ys;
    for (double x : xs)
        ys.push_back(1 - 2 * x + 0.5 * x * x + 3 * x * x * x);
    // Four points fix a cubic completely, so the coefficients it was built from must come back,
    // lowest power first.
    ASSERT_TRUE(CalcInterpolatingPolynomial(xs, ys, c, error));
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[0], 1, 1e-12);
    EXPECT_NEAR(c[1], -2, 1e-12);
    EXPECT_NEAR(c[2], 0.5, 1e-12);
    EXPECT_NEAR(c[3], 3, 1e-12);
    // Two values at x = 1 cannot lie on one polynomial. Only the beginning of the message is
    // compared, so the reason after it may be reworded freely.
    EXPECT_FALSE(CalcInterpolatingPolynomial({1, 1, 2, 3}, {0, 1, 2, 3}, c, error));
    EXPECT_EQ(error.rfind("Interpolating polynomial error : ", 0), 0u);
}

// ---- wave analysis ---------------------------------------------------------------------------------

TEST(WaveAnalysis, SigmoidWaveGivesItsHalfWavePotentialAndLimitingCurrentsWhateverTheAspect) {
    const TTraceValueDynArray pts =
        SampledPoints(0, 0.001, 401, [](double e) { return -1 + 2 / (1 + std::exp(-(e - 0.2) / 0.01)); });
    std::array<int32_t, 2> r1{}, r2{};
    std::string error;
    // The sweep covers 400 steps, so 20 % and 80 % of the span are points 80 and 320. A difference
    // of one point is allowed because the limits fall right on samples.
    ASSERT_TRUE(DefineWaveRanges(pts, r1, r2, error)) << error;
    EXPECT_EQ(r1[0], 0);
    EXPECT_NEAR(r1[1], 80, 1) << "the points within 20 % of the span";
    EXPECT_NEAR(r2[0], 320, 1) << "from the last point before 80 %";
    EXPECT_EQ(r2[1], 400);
    // lines of the two plateaus (nearly flat at -1 and +1)
    const double s1 = 1e-6, o1 = -1, s2 = 1e-6, o2 = 1;
    std::vector<double> xs, ys;
    for (const auto& p : pts) {
        xs.push_back(p.X);
        ys.push_back(p.Y);
    }
    // Two quite different plot shapes: parallel plateau lines have their bisector midway, at
    // offset (-1 + 1) / 2 = 0, whatever the scale, so both must give the crossing at 0.2 V.
    for (double ratio :
         {WaveScaleRatio(0, 0.4, -1, 1, 600, 400, 1), WaveScaleRatio(0, 0.4, -1, 1, 300, 700, 1.2)}) {
        double sb = 0, ob = 0, e = 0;
        WaveBisector(s1, o1, s2, o2, ratio, sb, ob);
        EXPECT_DOUBLE_EQ(sb, s1) << "parallel lines";
        EXPECT_DOUBLE_EQ(ob, 0);
        ASSERT_TRUE(SearchHalfWavePotential(xs, ys, r1[0], r2[1], sb, ob, e, error));
        EXPECT_NEAR(e, 0.2, 1e-4);
    }
    double sb = 0, ob = 0, e1 = 0, e2 = 0;
    // a tilted wave: the bisector follows the shape of the plot
    WaveBisector(0.5, -1, 3, 0.2, WaveScaleRatio(0, 0.4, -1, 1, 600, 400, 1), sb, ob);
    // With slopes of 0.5 and 3 the angle seen between the lines depends on how many pixels a unit
    // takes on each axis. The bisector, and with it the potential found, therefore changes with
    // the plot size, and results of tilted waves are comparable only at the same size.
    ASSERT_TRUE(SearchHalfWavePotential(xs, ys, 0, 400, sb, ob, e1, error));
    WaveBisector(0.5, -1, 3, 0.2, WaveScaleRatio(0, 0.4, -1, 1, 200, 800, 1), sb, ob);
    ASSERT_TRUE(SearchHalfWavePotential(xs, ys, 0, 400, sb, ob, e2, error));
    EXPECT_NE(e1, e2) << "another plot size moves E1/2";
    // The second argument turns the sign rule around: with true a value of 1 shows the anodic side
    // and -1 the cathodic one, with false -1 shows the anodic side.
    EXPECT_TRUE(WaveAnodicShown(1, true));
    EXPECT_FALSE(WaveAnodicShown(-1, true));
    EXPECT_TRUE(WaveAnodicShown(-1, false));
    EXPECT_TRUE(WaveCathodicShown(-1, true));
    EXPECT_FALSE(WaveCathodicShown(-1, false));
}

TEST(WaveAnalysis, RefusalsAndFirstCrossingFromRangeOne) {
    std::array<int32_t, 2> r1{}, r2{};
    std::string error;
    EXPECT_FALSE(DefineWaveRanges(SampledPoints(0, 1, 9, [](double x) { return x; }), r1, r2, error));
    EXPECT_EQ(error, "Not enough points selected for the analysis !");
    // crosses y = 0 at 1.5 and at 3.5, the first met from index 0
    const std::vector<double> xs{0, 1, 2, 3, 4, 5}, ys{-1, -1, 1, 1, -1, -1};
    double e = 0;
    // A bisector with slope 0 and offset 0 is the X axis. Interpolating between (1, -1) and (2, 1)
    // gives 1.5, and the later crossing at 3.5 is not reported.
    ASSERT_TRUE(SearchHalfWavePotential(xs, ys, 0, 5, 0, 0, e, error));
    EXPECT_DOUBLE_EQ(e, 1.5);
    ASSERT_TRUE(SearchHalfWavePotential(xs, ys, 5, 2, 0, 0, e, error)) << "bounds in either order";
    EXPECT_DOUBLE_EQ(e, 1.5);
    const std::vector<double> hidden{-1, -1, NAN, 1, 1, 1};
    // The sign changes across the NAN at point 2. No two neighbouring numbers enclose the
    // crossing, so the search must refuse instead of interpolating over the gap.
    ASSERT_TRUE(SearchHalfWavePotential(xs, hidden, 0, 5, 0, 0, e, error) == false);
    EXPECT_EQ(error, "Cannot find E1/2 value on the selected points !");
}

// ---- photovoltaic analysis -------------------------------------------------------------------------

TEST(Photovoltaic, StraightCellCurveGivesItsFigures) {
    // The incident power is the product of the two arguments divided by ten: 175 x 28.5 / 10 =
    // 498.75.
    EXPECT_DOUBLE_EQ(PvIncidentPower(175, 28.5), 498.75);
    std::vector<TPvPoint> pts;
    // A straight curve from 0.5 V down to 0 V with a current of 10 - 20 E. The power is largest
    // halfway, 0.25 x 5 = 1.25, and is stored a thousand times smaller than the result shows it.
    for (int i = 0; i <= 50; ++i) {
        const double e = 0.5 - 0.01 * i, cur = 10 - 20 * e;
        pts.push_back({-1, e, cur, std::fabs(e * cur) * 0.001});
    }
    TPvResult r;
    std::string error;
    ASSERT_TRUE(PhotovoltaicAnalysis(pts, 175, 28.5, r, error)) << error;
    // The current at 0 V is 10 and vanishes at 0.5 V, so PT = 10 x 0.5 = 5 and the fill factor is
    // 1.25 / 5 = 25 %, as for any straight curve.
    EXPECT_NEAR(r.Isc, 10, 1e-12);
    EXPECT_NEAR(r.Eoc, 0.5, 1e-12);
    EXPECT_NEAR(r.PT, 5, 1e-12);
    EXPECT_NEAR(r.Pmax, 1.25, 1e-12);
    EXPECT_NEAR(r.FF, 25, 1e-9);
    EXPECT_NEAR(r.Ef, 1.25 * 100 / 498.75, 1e-12);
    EXPECT_NEAR(r.Ef, 0.2506, 1e-4);
    // No incident light is not an error: the other figures stand, and only EfValid tells that
    // there is no efficiency to show.
    ASSERT_TRUE(PhotovoltaicAnalysis(pts, 0, 28.5, r, error));
    EXPECT_FALSE(r.EfValid);
    // open-circuit points give Eoc as their mean potential; a stored power is used for Pmax
    pts[0].Mode = pts[1].Mode = kPvModeOpenCircuit;
    // 0.004 exceeds each computed product and must come out as 4. The two points marked as open
    // circuit lie at 0.5 and 0.49 V, so Eoc becomes their mean of 0.495 instead of the zero
    // crossing.
    pts[2].P = 0.004;
    ASSERT_TRUE(PhotovoltaicAnalysis(pts, 175, 28.5, r, error));
    EXPECT_NEAR(r.Eoc, 0.495, 1e-12);
    EXPECT_NEAR(r.Pmax, 4, 1e-12);
    // no point near 0 V
    std::vector<TPvPoint> far{{-1, 0.3, 1, 0.0003}, {-1, 0.1, 2, 0.0002}, {-1, 0.021, 3, 0.0001}};
    // The point nearest to 0 V is at 0.021 V, which is already too far to be read as the
    // short-circuit current.
    EXPECT_FALSE(PhotovoltaicAnalysis(far, 175, 28.5, r, error));
    EXPECT_EQ(error, "Do not find Isc");
    // Without any current PT is 0 and the fill factor would be 0 / 0. The analysis still succeeds,
    // so FFValid has to be checked before FF is used.
    std::vector<TPvPoint> zero{{-1, 0, 0, 0}, {-1, 0.01, 0, 0}};
    ASSERT_TRUE(PhotovoltaicAnalysis(zero, 175, 28.5, r, error));
    EXPECT_FALSE(r.FFValid);
}
