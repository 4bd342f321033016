/*
 * Decides how a trace is drawn from its point count and the user's limits, and picks the style and
 * representation for new traces and copied graphs. The limits are read from the user settings into
 * a 64-bit copy, made consistent there and written back clamped to 32 bits.
 */
#include "graphs/windows/TraceDisplayRules.h"

#include <algorithm>
#include <limits>

#include "foundation/UserSettings.h"

namespace lu::graphs {

void NormalizeFastDisplayOptions(TFastDisplayOptions& o) {
    if (o.UnderSampleTrace && !o.FastDiplayTraces) {
        o.FastDiplayTraces = true;
        // The old limit must be copied before it is multiplied: 25000 becomes a fast-display limit
        // of 25000 and an undersampling limit of 250000.
        o.FastDiplayPoints = o.UnderSamplePoints;
        o.UnderSamplePoints = o.UnderSamplePoints * 10;
    }
    o.FastDiplayPoints = std::max<int64_t>(o.FastDiplayPoints, 10);
    // Runs after the minimum is applied: limits of 5 and 8 become 10 and 100.
    if (o.UnderSamplePoints < o.FastDiplayPoints) o.UnderSamplePoints = o.FastDiplayPoints * 10;
}

namespace {
int32_t ClampToInt32(int64_t v) {
    // The tenfold limits can outgrow the 32-bit settings: 3000000000 is stored as 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}
} // namespace

void NormalizeUserFastDisplayOptions() {
    TFastDisplayOptions o = CurrentFastDisplayOptions();
    NormalizeFastDisplayOptions(o);
    auto& s = foundation::UserSettings();
    s.FastDiplayTraces = o.FastDiplayTraces;
    s.FastDiplayPoints = ClampToInt32(o.FastDiplayPoints);
    s.UnderSampleTrace = o.UnderSampleTrace;
    s.UnderSamplePoints = ClampToInt32(o.UnderSamplePoints);
}

TFastDisplayOptions CurrentFastDisplayOptions() {
    const auto& s = foundation::UserSettings();
    return {s.FastDiplayTraces, s.FastDiplayPoints, s.UnderSampleTrace, s.UnderSamplePoints};
}

void ApplyFastDisplayRules(TTraceLineStyle& style, int64_t pointCount, const TFastDisplayOptions& o) {
    if (pointCount < 0) return;
    if (o.FastDiplayTraces && pointCount > o.FastDiplayPoints) {
        style.FastDisplay = 1;
        style.DrawLines = 1;
        style.DrawPoints = 0;
    }
    // Tests the style, not the option, so a style that was already fast is undersampled too.
    if (style.FastDisplay != 0 && o.UnderSampleTrace && pointCount > o.UnderSamplePoints)
        style.UnderSampling = 1;
}

const TTraceLineStyle& LineStyleForNewTrace(const TGraphSetup& setup, int tracesAlready) {
    const int k = (tracesAlready >= 0 && tracesAlready < kMaxTraces) ? tracesAlready : 0;
    return setup.Traces[static_cast<size_t>(k)].Line;
}

std::string CompanionRepresentationName(const std::string& source) {
    if (source == "Ewe vs. t") return "I vs. t";
    if (source == "I vs. t") return "Ewe vs. t";
    if (source == "Ewe + I vs. t") return "I vs. Ewe";
    if (source == "Nyquist Impedance") return "Bode Impedance";
    if (source == "Bode Impedance") return "Nyquist Impedance";
    return "Ewe vs. t";
}

} // namespace lu::graphs
