/*
 * Computes the numbers behind the choice of a potential window. ERangeLimits gives the bounds of a
 * model; its Span feeds CheckERangeLimits and its HalfHeight feeds ERangeBar. ERangeDyn reduces
 * the window to one amplitude, from which the control and measurement resolutions follow in
 * microvolts. The functions keep no state.
 */
#include "instruments/ERangeRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "datafiles/ExperimentSettingsRecords.h"
#include "catalogue/TechniqueCodes.h"
#include "foundation/LuFormat.h"

namespace lu::instruments {

namespace expcode = catalogue::expcode;

namespace {

// Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundHalfEven(double value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

} // namespace

TERangeLimits ERangeLimits(int32_t deviceCode, bool highVoltage) {
    TERangeLimits limits;
    const bool gen4 = datafiles::IsGen4Model(deviceCode);
    limits.Vmax = gen4 ? (highVoltage ? 50.0f : 10.0f) : 20.0f;
    limits.R = RoundHalfEven(limits.Vmax);
    limits.R2 = RoundHalfEven(limits.Vmax / 2.0);
    if (gen4) {
        limits.Span = 2.0f * limits.Vmax;
        limits.HalfHeight = limits.Vmax;
    } else {
        limits.Span = 20.0f;
        limits.HalfHeight = 20.0f;
    }
    return limits;
}

std::array<std::string, 5> ERangeScaleLabels(const TERangeLimits& limits) {
    return {std::to_string(limits.R), std::to_string(limits.R2), "0", std::to_string(-limits.R2),
            std::to_string(-limits.R)};
}

bool ERangeResolutionsApply(int32_t expCode) {
    switch (expCode) {
    case expcode::CP:
    case expcode::GDYN:
    case expcode::GEIS:
    case expcode::SGEIS:
    case expcode::STACKGDYN:
    case expcode::GZIR:
    case expcode::CPLIMIT:
    case expcode::GDYNLIMIT:
    case expcode::CPR:
        return false;
    default:
        return true;
    }
}

// Keeps the edited limit and moves the other: with a span of 20 and emin -10, raising emax to 15
// moves emin to -5. A crossed limit goes back to its previous value, or to 0.001 V from the other
// if that would cross too. The previous value gets no second span test, so the former pair must
// have respected the span.
void CheckERangeLimits(float& emin, float& emax, bool emaxChanged, float prevEmin, float prevEmax,
                       float span) {
    if (emaxChanged) {
        if (emax > emin && emax - emin > span) emin = emax - span;
        if (emax <= emin) emax = prevEmax > emin ? prevEmax : emin + 0.001f;
    } else {
        if (emin < emax && emax - emin > span) emax = emin + span;
        if (emin >= emax) emin = prevEmin < emax ? prevEmin : emax - 0.001f;
    }
}

// Pixels count downwards, so emax gives the top. For height 200, half height 10 and -5 to 5 V, the
// edges are 50 and 150 and the bar is 99 high.
TERangeBar ERangeBar(int32_t containerHeight, float emin, float emax, float halfHeight) {
    const double half = containerHeight / 2.0;
    auto position = [&](float x) {
        if (halfHeight == 0.0f) return RoundHalfEven(half);
        return RoundHalfEven(half - half * x / halfHeight);
    };
    TERangeBar bar;
    bar.Top = position(emax);
    bar.Height = std::max(1, position(emin) - bar.Top - 1);
    // A window at the very bottom of the scale would start below the container; this keeps one
    // pixel row visible.
    if (bar.Top >= containerHeight) bar.Top = containerHeight - 1;
    return bar;
}

float ERangeDyn(float emin, float emax) {
    datafiles::TERangeDef def;
    def.Emin = emin;
    def.Emax = emax;
    return def.CalcHalfSpan();
}

float ERangeMeasureRange(int32_t deviceCode, float dyn) {
    if (datafiles::IsGen4Model(deviceCode)) {
        if (dyn <= 0.05f) return 0.025f;
        if (dyn <= 0.5f) return 0.25f;
    }
    if (dyn <= 2.5f) return 2.5f;
    if (dyn <= 5.0f) return 5.0f;
    return 10.0f;
}

// A dyn of 10 gives 20 / 65535 x 1e6 = 305.18, or 1831.08 with high voltage.
double ControlResolution_uV(float dyn, bool highVoltage) {
    const double k = highVoltage ? 6.0 : 1.0;
    return k * 2.0 * dyn / 65535.0 * 1000000.0;
}

double MeasureResolution_uV(int32_t deviceCode, float dyn, bool highVoltage) {
    const double k = highVoltage ? 6.0 : 1.0;
    // Uses the range step and not dyn itself: a dyn of 3 is measured on the 5 V range, which gives
    // 152.59 without high voltage.
    return k * 2.0 * ERangeMeasureRange(deviceCode, dyn) / 65535.0 * 1000000.0;
}

std::string FormatResolution(double microVolts) {
    return foundation::FormatPrintf("%.2f", microVolts);
}

} // namespace lu::instruments
