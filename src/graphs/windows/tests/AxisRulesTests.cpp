/*
 * Checks the arithmetic behind the charts without creating a window: axis ranges, zoom steps,
 * stacked axes, the zoom history and the rules that simplify large traces. Many of the tests run a
 * table of inputs with the results wanted from them. The history tests depend on call order
 * instead, since each Back works on what the calls before it left.
 */
#include "graphs/windows/AxisRules.h"
#include "graphs/windows/TraceDisplayRules.h"
#include "graphs/windows/ZoomHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

using namespace lu::graphs;

TEST(EqualScale, PlotOf400By200) {
    struct TCase {
        TAxisSpan X, Y;
        bool Force;
        TAxisSpan WantX, WantY;
    };
    // On 400 by 200 pixels, equal scale means an X span twice the Y span. Spans of 10 and 10 widen
    // X to 20 about its centre 5, giving -5 .. 15. With X at 40, the unforced case widens Y to 20;
    // the forced one keeps Y and narrows X to 20 about its centre, 10 .. 30.
    const TCase cases[] = {
        {{0, 10}, {0, 10}, false, {-5, 15}, {0, 10}},
        {{0, 10}, {0, 10}, true, {-5, 15}, {0, 10}},
        {{0, 40}, {0, 10}, false, {0, 40}, {-5, 15}},
        {{0, 40}, {0, 10}, true, {10, 30}, {0, 10}},
        // Equal but for the last bit of a range an earlier pass gave: nothing moves, forced or not.
        {{0, std::nextafter(20.0, 30.0)}, {0, 10}, false, {0, std::nextafter(20.0, 30.0)}, {0, 10}},
        {{-5, std::nextafter(15.0, 0.0)}, {0, 10}, true, {-5, std::nextafter(15.0, 0.0)}, {0, 10}},
    };
    for (const TCase& c : cases) {
        const TEqualScaleResult r = EqualizeAxesScale(400, 200, 1.0, c.X, c.Y, c.Force);
        EXPECT_DOUBLE_EQ(r.X.Min, c.WantX.Min);
        EXPECT_DOUBLE_EQ(r.X.Max, c.WantX.Max);
        // The width is compared exactly: EXPECT_DOUBLE_EQ tolerates a few last-bit steps and would
        // let through the tiny drift that the nextafter rows are there to catch.
        EXPECT_EQ(r.X.Max - r.X.Min, c.WantX.Max - c.WantX.Min);
        EXPECT_DOUBLE_EQ(r.Y.Min, c.WantY.Min);
        EXPECT_DOUBLE_EQ(r.Y.Max, c.WantY.Max);
    }
    // No plot size: nothing changes.
    const TEqualScaleResult none = EqualizeAxesScale(0, 200, 1.0, {0, 10}, {0, 10}, true);
    EXPECT_EQ(none.X, (TAxisSpan{0, 10}));
}

TEST(EqualScale, ScreenFactor) {
    TScreenGeometry screen{1920, 1080, 0, 0, 0};
    // Without a geometry the factor is neutral.
    EXPECT_DOUBLE_EQ(EqualScaleScreenFactor({}, -1, false), 1.0);
    EXPECT_DOUBLE_EQ(EqualScaleScreenFactor(screen, 16.0 / 9.0, false), 1.0);
    // A given ratio is divided by the pixel ratio: 1.333 / 1.778 = 0.75.
    EXPECT_DOUBLE_EQ(EqualScaleScreenFactor(screen, 4.0 / 3.0, false), (4.0 / 3.0) / (16.0 / 9.0));
    screen.WidthMm = 600;
    screen.HeightMm = 300;
    // With physical sizes the factor is pixel width over pixel height: 0.3125 mm / 0.2778 mm =
    // 1.125.
    EXPECT_DOUBLE_EQ(EqualScaleScreenFactor(screen, -1, true), (600.0 / 1920) / (300.0 / 1080));
}

TEST(AxisRules, ExpandAxisRange) {
    struct TCase {
        bool Log;
        double Min, Max, WantMin, WantMax;
    };
    // A linear range grows by 2% of its span at each end: 0 .. 10 gains 0.2. Equal ends grow by 2%
    // of the value instead, so 5 gains 0.1 and 0 stays put. A logarithmic range is divided and
    // multiplied by 1.1.
    for (const TCase& c : {TCase{false, 5, 5, 4.9, 5.1},
                           {false, 0, 0, 0, 0},
                           {false, 0, 10, -0.2, 10.2},
                           {true, 1, 100, 1 / 1.1, 110}}) {
        double lo = c.Min, hi = c.Max;
        ExpandAxisRange(c.Log, lo, hi);
        EXPECT_NEAR(lo, c.WantMin, 1e-12);
        EXPECT_NEAR(hi, c.WantMax, 1e-12);
    }
    // Equal extremes: the single point itself, else a span around the value that its ticks can read.
    EXPECT_EQ(FittedAxisRange(3, 3, false, true), (TAxisSpan{3, 3}));
    // The linear span reaches half a unit of the value's decade to each side: 3 gives 3 ± 0.5,
    // -0.25 gives -0.25 ± 0.05, and 0 is treated like a value in the units. The logarithmic one
    // reaches one decade each way, 5 / 10 .. 5 * 10.
    for (const auto& [value, log, want] : {std::tuple{3.0, false, TAxisSpan{2.5, 3.5}},
                                           {0.0, false, TAxisSpan{-0.5, 0.5}},
                                           {-0.25, false, TAxisSpan{-0.3, -0.2}},
                                           {2e-7, false, TAxisSpan{1.5e-7, 2.5e-7}},
                                           {5.0, true, TAxisSpan{0.5, 50}}}) {
        const std::optional<TAxisSpan> span = FittedAxisRange(value, value, log, false);
        ASSERT_TRUE(span) << value;
        // The tolerance follows the size of the wanted value: for 50 the relative part rules
        // (5e-11), for 1.5e-7 the fixed 1e-15 does.
        EXPECT_NEAR(span->Min, want.Min, 1e-15 + 1e-12 * std::fabs(want.Min)) << value;
        EXPECT_NEAR(span->Max, want.Max, 1e-15 + 1e-12 * std::fabs(want.Max)) << value;
    }
    // A value without a logarithm or a NaN end gives an empty optional, so callers have to test
    // the result before using it.
    EXPECT_FALSE(FittedAxisRange(-1, -1, true, false)) << "not on a logarithmic axis";
    EXPECT_FALSE(FittedAxisRange(std::numeric_limits<double>::quiet_NaN(), 1, false, false));
    // A 3D axis of one value spans a unit of the value's decade from it.
    for (const auto& [value, want] : {std::pair{0.0, TAxisSpan{0, 1}},
                                      {7.0, TAxisSpan{7, 8}},
                                      {0.25, TAxisSpan{0.25, 0.35}},
                                      {-30.0, TAxisSpan{-40, -30}}}) {
        // The span opens away from zero, so the value is the end nearer to it: 7 gives 7 .. 8, but
        // -30 gives -40 .. -30.
        const TAxisSpan span = OneValueAxisSpan(value);
        EXPECT_NEAR(span.Min, want.Min, 1e-12) << value;
        EXPECT_NEAR(span.Max, want.Max, 1e-12) << value;
    }
}

TEST(AxisRules, LogSpacingScrollAndZoom) {
    // A range across zero becomes 1 up to the second argument. Two negative ends lose their sign
    // but keep their order, so the result may run downwards. A range that is already positive
    // gives no replacement.
    EXPECT_EQ(LogSpacingRange({-5, 20}, 50), (TAxisSpan{1.0, 50}));
    EXPECT_EQ(LogSpacingRange({-5, -2}, 50), (TAxisSpan{5, 2}));
    EXPECT_FALSE(LogSpacingRange({0.1, 20}, 50));
    // One scroll step is a tenth of the span; the flag turns it towards lower values.
    EXPECT_EQ(ScrollAxisRange({0, 10}, false), (TAxisSpan{1, 11}));
    EXPECT_EQ(ScrollAxisRange({0, 10}, true), (TAxisSpan{-1, 9}));

    const TAxisSpan r{0, 100};
    // A failed ASSERT returns from this lambda only: it prevents reading an empty optional, while
    // the rows after it still run.
    auto near = [](std::optional<TAxisSpan> got, TAxisSpan want) {
        ASSERT_TRUE(got);
        EXPECT_NEAR(got->Min, want.Min, 1e-9);
        EXPECT_NEAR(got->Max, want.Max, 1e-9);
    };
    // Factor 0.9 leaves a span of 90. Centred on 2 it would be -43 .. 47, so it slides up to 0 ..
    // 90; around 98 it slides down to 10 .. 100.
    near(ZoomAxisRangeAtValue(r, 0.9, 2, true), {0, 90}); // kept inside, not centred on the point
    near(ZoomAxisRangeAtValue(r, 0.9, 98, true), {10, 100});
    near(ZoomAxisRangeAtValue(r, 0.9, 50, true), {5, 95});
    near(ZoomAxisRangeAtValue(r, 1.1, 2, false), {-5, 105}); // out: centred, whatever the point
    // The percentage's distance from 100 is taken at each end, not shared between them: 110
    // removes 10 from both ends of 0 .. 100, 90 adds 10 to both.
    EXPECT_EQ(ZoomAxisRangeByPercent(r, 110), (TAxisSpan{10, 90}));
    EXPECT_EQ(ZoomAxisRangeByPercent(r, 90), (TAxisSpan{-10, 110}));
    // A range without width cannot be zoomed and gives an empty optional.
    EXPECT_FALSE(ZoomAxisRangeAtValue({5, 5}, 0.9, 5, true));

    // A logarithmic axis of 1 .. 10^4 zooms its four decades: the same steps in powers of ten.
    const TAxisSpan decades{1, 1e4};
    // The wanted span is given in exponents: {0.4, 3.6} stands for 10^0.4 .. 10^3.6.
    auto nearLog = [](std::optional<TAxisSpan> got, TAxisSpan wantExponents) {
        ASSERT_TRUE(got);
        EXPECT_NEAR(std::log10(got->Min), wantExponents.Min, 1e-9);
        EXPECT_NEAR(std::log10(got->Max), wantExponents.Max, 1e-9);
    };
    // The exponents 0 .. 4 span 4, so 10% is 0.4 at each end and the 2% step below is 0.08.
    nearLog(ZoomAxisRangeByPercent(decades, 110, true), {0.4, 3.6});
    nearLog(ZoomAxisRangeByPercent(decades, 90, true), {-0.4, 4.4});
    nearLog(ZoomAxisRangeByPercent(decades, 98, true), {-0.08, 4.08});
    nearLog(ZoomAxisRangeAtValue(decades, 1.1, 10, false, true), {-0.2, 4.2});
    // The value 10 has exponent 1: a span of 3.6 centred there would start at -0.8, so it slides
    // to 0 .. 3.6. The value 1000 meets the upper end the same way.
    nearLog(ZoomAxisRangeAtValue(decades, 0.9, 10, true, true), {0, 3.6});
    nearLog(ZoomAxisRangeAtValue(decades, 0.9, 100, true, true), {0.2, 3.8});
    nearLog(ZoomAxisRangeAtValue(decades, 0.9, 1000, true, true), {0.4, 4});
    // Ends that are not positive cannot be decades: the span is zoomed as it stands.
    EXPECT_EQ(ZoomAxisRangeByPercent({-100, 100}, 90, true), (TAxisSpan{-120, 120}));
}

TEST(AxisRules, StackedYAxes) {
    TGraphSetup s;
    InitGraphSetup(s);
    EXPECT_FALSE(HasStackedYAxes(s));
    struct TCase {
        double Percent, Want;
    };
    // The split is kept within 5 .. 95, so neither axis vanishes, and NaN falls to the lower
    // limit. Y1 ends exactly where Y2 starts.
    for (const TCase& c : {TCase{3, 5}, {99, 95}, {40, 40}, {std::nan(""), 5}}) {
        SetStackedYAxes(s, true, c.Percent);
        EXPECT_EQ(s.Y1Axis.EndPos, c.Want);
        EXPECT_EQ(s.Y2Axis.StartPos, c.Want);
        EXPECT_TRUE(HasStackedYAxes(s));
    }
    // Switching off gives both axes the full height again and ignores the percentage passed.
    SetStackedYAxes(s, false, 50);
    EXPECT_EQ(s.Y1Axis.EndPos, 100);
    EXPECT_EQ(s.Y2Axis.StartPos, 0);
}

TEST(ZoomHistory, BackRestoresThenAutoScales) {
    TZoomHistory h;
    TZoomEntry target;
    EXPECT_EQ(h.Back(target), EZoomBackAction::None);
    const TZoomEntry first{{5, 95}, {0, 1}, {0, 1}}, second{{10, 90}, {0, 1}, {0, 1}};
    h.Push(first);
    h.Push(second);
    // The current view `second` is dropped and `first` is the target. It stays as the only entry,
    // so the next step empties the history and asks for automatic scaling.
    EXPECT_EQ(h.Back(target), EZoomBackAction::Restore);
    EXPECT_EQ(target, first);
    EXPECT_TRUE(h.CanZoomBack());
    EXPECT_EQ(h.Back(target), EZoomBackAction::AutoScaleAll);
    EXPECT_FALSE(h.CanZoomBack());
}

// After new files the history starts at the view before them: a zoom into the files' automatic view goes
// back to that view (rescaled), then to the view before, then the files' view again.
TEST(ZoomHistory, BackFromNewFilesReturnsToTheViewBefore) {
    TZoomHistory h;
    TZoomEntry target;
    const TZoomEntry before{{-5, 5}, {-5, 5}, {0, 1}}, zoomed{{0, 1}, {0, 1}, {0, 1}};
    h.StartAfter(before);
    EXPECT_TRUE(h.AtAutomaticView());
    h.Push(zoomed);
    EXPECT_FALSE(h.AtAutomaticView());
    // The entries are before, automatic, zoomed. Each step drops the last one: first the automatic
    // view is rescaled, then `before` is restored, then the history empties.
    EXPECT_EQ(h.Back(target), EZoomBackAction::Rescale);
    EXPECT_TRUE(h.AtAutomaticView());
    EXPECT_EQ(h.Back(target), EZoomBackAction::Restore);
    EXPECT_EQ(target, before);
    EXPECT_EQ(h.Back(target), EZoomBackAction::AutoScaleAll);
    EXPECT_FALSE(h.CanZoomBack());
}

// A run's files end a history that began at a load, zooms after it included; a history of zooms alone stays.
TEST(ZoomHistory, ARunEndsOnlyTheWayBackToTheViewBeforeALoad) {
    TZoomHistory h;
    const TZoomEntry before{{-5, 5}, {-5, 5}, {0, 1}}, zoomed{{0, 1}, {0, 1}, {0, 1}};
    h.StartAfter(before);
    h.Push(zoomed);
    // Clearing also resets the mark of the load, which is why the zoom pushed next survives the
    // second ForgetLoad.
    h.ForgetLoad();
    EXPECT_FALSE(h.CanZoomBack());
    h.Push(zoomed);
    h.ForgetLoad();
    EXPECT_EQ(h.Count(), 1);
}

TEST(TraceDisplay, FastDisplayOptionsAreMadeConsistent) {
    TFastDisplayOptions o;
    // A threshold of 3 is too low and is raised to 10.
    o.FastDiplayPoints = 3;
    NormalizeFastDisplayOptions(o);
    EXPECT_EQ(o.FastDiplayPoints, 10);
    EXPECT_EQ(o.UnderSamplePoints, 25000);

    TFastDisplayOptions off;
    // Fast display cannot stay off: it is switched on again, with higher thresholds instead.
    off.FastDiplayTraces = false;
    NormalizeFastDisplayOptions(off);
    EXPECT_TRUE(off.FastDiplayTraces);
    EXPECT_EQ(off.FastDiplayPoints, 25000);
    EXPECT_EQ(off.UnderSamplePoints, 250000);

    TFastDisplayOptions low;
    // An under-sampling threshold of 500 is replaced by 100000, not by the 25000 seen in the first
    // case.
    low.UnderSamplePoints = 500;
    NormalizeFastDisplayOptions(low);
    EXPECT_EQ(low.UnderSamplePoints, 100000);
}

TEST(TraceDisplay, LargeFilesAreDrawnCheaply) {
    struct TCase {
        int64_t Points;
        uint8_t Fast, Under, Lines, Marks;
    };
    const TFastDisplayOptions defaults;
    // The limits themselves still belong to the lower class: 10000 points keep their marks, 10001
    // get lines instead; 25000 are drawn in full, 25001 under-sampled. A count of -1 is treated
    // like a small file.
    for (const TCase& c : {TCase{10000, 0, 0, 0, 1},
                           {10001, 1, 0, 1, 0},
                           {25000, 1, 0, 1, 0},
                           {25001, 1, 1, 1, 0},
                           {-1, 0, 0, 0, 1}}) {
        TTraceLineStyle s;
        s.DrawPoints = 1;
        ApplyFastDisplayRules(s, c.Points, defaults);
        EXPECT_EQ(s.FastDisplay, c.Fast) << c.Points;
        EXPECT_EQ(s.UnderSampling, c.Under) << c.Points;
        EXPECT_EQ(s.DrawLines, c.Lines) << c.Points;
        EXPECT_EQ(s.DrawPoints, c.Marks) << c.Points;
    }
}

TEST(TraceDisplay, StyleOfNewTraceAndCompanionRepresentation) {
    TGraphSetup s;
    InitGraphSetup(s);
    // A distinct colour per trace slot lets the returned style tell which slot it came from.
    for (int i = 0; i < kMaxTraces; ++i)
        s.Traces[static_cast<size_t>(i)].Line.LineColor = static_cast<uint32_t>(1000 + i);
    EXPECT_EQ(LineStyleForNewTrace(s, 0).LineColor, 1000u);
    EXPECT_EQ(LineStyleForNewTrace(s, 31).LineColor, 1031u); // the 32nd trace
    // Past the 32nd trace the style is slot 0's again.
    EXPECT_EQ(LineStyleForNewTrace(s, 32).LineColor, 1000u);
    EXPECT_EQ(CompanionRepresentationName("Bode Impedance"), "Nyquist Impedance");
    EXPECT_EQ(CompanionRepresentationName("Nyquist Impedance"), "Bode Impedance");
    EXPECT_EQ(CompanionRepresentationName("Ewe + I vs. t"), "I vs. Ewe");
    // A name without a companion falls back to this representation.
    EXPECT_EQ(CompanionRepresentationName("anything"), "Ewe vs. t");
}
