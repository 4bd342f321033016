/*
 * Computes new axis ranges from plain numbers, for fitting, equal scales, log spacing, scrolling
 * and zooming. Spans come in by value and go out as results, so the caller applies them; an empty
 * optional means there is no new range to set. Logarithmic zooms convert the span to decades, do
 * the linear arithmetic there and convert back. Only the stacked Y axes are written directly into
 * the graph setup.
 */
#include "graphs/windows/AxisRules.h"

#include <algorithm>
#include <cmath>

namespace lu::graphs {

std::optional<TAxisSpan> FittedAxisRange(double dataMin, double dataMax, bool logarithmic, bool singlePoint) {
    // A NaN or infinite extreme yields no range, so it never reaches the axis.
    if (!std::isfinite(dataMin) || !std::isfinite(dataMax)) return std::nullopt;
    if (dataMin != dataMax) {
        // The extremes may come in either order; they are sorted before ExpandAxisRange adjusts
        // them in place.
        double lo = std::min(dataMin, dataMax);
        double hi = std::max(dataMin, dataMax);
        ExpandAxisRange(logarithmic, lo, hi);
        return TAxisSpan{lo, hi};
    }
    if (singlePoint) return TAxisSpan{dataMin, dataMin};
    return OneValueAroundSpan(dataMin, logarithmic);
}

std::optional<TAxisSpan> OneValueAroundSpan(double value, bool logarithmic) {
    if (!std::isfinite(value)) return std::nullopt;
    if (logarithmic) {
        if (value <= 0) return std::nullopt;
        return TAxisSpan{value / 10, value * 10};
    }
    // The unit is the power of ten at or below the magnitude: for 250, log10 is about 2.4, the
    // floor 2 and the unit 100, which gives 200..300. Zero has no logarithm and takes 1.
    const double unit = value == 0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::fabs(value))));
    return TAxisSpan{value - unit / 2, value + unit / 2};
}

TAxisSpan OneValueAxisSpan(double value) {
    const double unit = value == 0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::fabs(value))));
    // The span grows away from zero, so the value stays at one end: 30 gives 30..40 and -30 gives
    // -40..-30.
    return value >= 0 ? TAxisSpan{value, value + unit} : TAxisSpan{value - unit, value};
}

TEqualScaleResult EqualizeAxesScale(int widthPx, int heightPx, double screenFactor, TAxisSpan x, TAxisSpan y,
                                    bool force) {
    TEqualScaleResult r{x, y};
    if (widthPx <= 0 || heightPx <= 0) return r;
    const double xSpan = x.Max - x.Min;
    const double ySpan = y.Max - y.Min;
    const double f = xSpan / widthPx;                 // X units per pixel
    const double h = ySpan / heightPx * screenFactor; // Y units per pixel, corrected
    if (!std::isfinite(f) || !std::isfinite(h)) return r;
    auto widenX = [&] {
        // Half the change goes to each end, so the centre stays. A negative e narrows the range,
        // which happens only with force, when X has more units per pixel than Y.
        const double e = (xSpan * h / f - xSpan) / 2;
        r.X = {x.Min - e, x.Max + e};
    };
    // Scales equal but for the last bits of a range computed by an earlier pass count as equal: applied
    // again on its own result, the equal scale changes nothing.
    if (std::fabs(f - h) <= 1e-12 * std::max(std::fabs(f), std::fabs(h))) return r;
    if (force) {
        if (f != 0) widenX();
    } else if (f > h && h != 0) {
        // X 0..8 on 400 pixels and Y 0..2 on 200 give f = 0.02 and h = 0.01. Y must span 2 * 0.02
        // / 0.01 = 4, so g is 1 and Y becomes -1..3.
        const double g = (ySpan * f / h - ySpan) / 2;
        r.Y = {y.Min - g, y.Max + g};
    } else if (f < h && f != 0) {
        widenX();
    }
    return r;
}

double EqualScaleScreenFactor(const TScreenGeometry& screen, double userScreenRatio, bool useMillimetres) {
    if (screen.WidthPx <= 0 || screen.HeightPx <= 0) return 1.0;
    const double pixelRatio = static_cast<double>(screen.WidthPx) / screen.HeightPx;
    // The millimetre method takes precedence: the user ratio is not consulted, and without a
    // physical size the factor is 1.
    if (useMillimetres) {
        if (screen.WidthMm <= 0 || screen.HeightMm <= 0) return 1.0;
        return (screen.WidthMm / screen.WidthPx) / (screen.HeightMm / screen.HeightPx);
    }
    if (userScreenRatio != -1.0 && userScreenRatio > 0) return userScreenRatio / pixelRatio;
    if (screen.AspectRatio > 0) return screen.AspectRatio / pixelRatio;
    return 1.0;
}

std::optional<TAxisSpan> LogSpacingRange(TAxisSpan current, double styleMax) {
    // Written as a negation so that a NaN minimum also leaves the range alone.
    if (!(current.Min < 0)) return std::nullopt;
    if (current.Max < 0) return TAxisSpan{std::fabs(current.Min), std::fabs(current.Max)};
    return TAxisSpan{1.0, styleMax};
}

TAxisSpan ScrollAxisRange(TAxisSpan current, bool backwards) {
    const double d = 0.1 * (current.Max - current.Min) * (backwards ? -1.0 : 1.0);
    return {current.Min + d, current.Max + d};
}

namespace {

// A logarithmic axis zooms in decades: its ends and the point are taken as powers of ten.
bool ZoomsInDecades(TAxisSpan current, bool logarithmic) {
    return logarithmic && current.Min > 0 && current.Max > 0;
}

TAxisSpan ToDecades(TAxisSpan s) {
    return {std::log10(s.Min), std::log10(s.Max)};
}

TAxisSpan FromDecades(TAxisSpan s) {
    return {std::pow(10.0, s.Min), std::pow(10.0, s.Max)};
}

} // namespace

std::optional<TAxisSpan> ZoomAxisRangeAtValue(TAxisSpan current, double factor, double value, bool zoomIn,
                                              bool logarithmic) {
    const bool decades = ZoomsInDecades(current, logarithmic);
    if (decades) {
        current = ToDecades(current);
        // A point that has no logarithm becomes NaN; the finite test below then skips the
        // recentring and the zoom keeps the old centre.
        value = value > 0 ? std::log10(value) : NAN;
    }
    const double min = current.Min, max = current.Max;
    double newMin = (max * (1 - factor) + min * (1 + factor)) / 2;
    double newMax = (max * (1 + factor) + min * (1 - factor)) / 2;
    if (zoomIn && std::isfinite(value)) {
        const double shift = value - (min + max) / 2;
        newMin += shift;
        newMax += shift;
        // A shifted range that leaves the old one is pushed back at full width. For 0..10, factor
        // 0.9 and value 9, 0.5..9.5 shifts to 4.5..13.5 and ends as 1..10.
        if (newMin < min) {
            newMin = min;
            newMax = min + factor * (max - min);
        } else if (newMax > max) {
            newMin = max - factor * (max - min);
            newMax = max;
        }
    }
    if (!(newMin < newMax)) return std::nullopt;
    return decades ? FromDecades({newMin, newMax}) : TAxisSpan{newMin, newMax};
}

TAxisSpan ZoomAxisRangeByPercent(TAxisSpan current, int percent, bool logarithmic) {
    const bool decades = ZoomsInDecades(current, logarithmic);
    if (decades) current = ToDecades(current);
    // Percent must stay below 150, where d is half the span and both ends meet at the centre.
    const double d = (current.Max - current.Min) * (percent - 100) / 100.0;
    const TAxisSpan zoomed{current.Min + d, current.Max - d};
    return decades ? FromDecades(zoomed) : zoomed;
}

bool HasStackedYAxes(const TGraphSetup& setup) {
    return setup.Y1Axis.EndPos != 100 || setup.Y2Axis.StartPos != 0;
}

void SetStackedYAxes(TGraphSetup& setup, bool on, double percent) {
    if (!on) {
        setup.Y1Axis.EndPos = 100;
        setup.Y2Axis.StartPos = 0;
        return;
    }
    // NaN compares false with both limits and would pass through them, hence the explicit test.
    // The 5..95 limits also ensure that HasStackedYAxes reports true afterwards.
    if (std::isnan(percent) || percent < 5) percent = 5;
    if (percent > 95) percent = 95;
    setup.Y1Axis.EndPos = percent;
    setup.Y2Axis.StartPos = percent;
}

} // namespace lu::graphs
