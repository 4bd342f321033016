#include "analysis/TafelFitRun.h"

#include <algorithm>
#include <cmath>

#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"

namespace lu::analysis {

void TafelDataSpan(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& first, int32_t& last) {
    first = std::min(a, b);
    last = std::max(a, b);
    for (int32_t index : {c, d}) {
        if (index >= 0 && index < first)
            first = index;
        else if (index > last)
            last = index;
    }
}

TTafelRangesFit FitTafelRanges(TTafelRangesInput& in) {
    TTafelRangesFit fit;
    for (graphs::TTraceValueDynArray* range : {&in.Range1, &in.Range2}) {
        const std::vector<bool> held =
            TafelPointsAtRangeLimit(in.Header, in.Record, in.CurrentColumn, in.RangeColumn, *range);
        size_t kept = 0;
        for (size_t i = 0; i < range->size(); ++i)
            if (!held[i]) (*range)[kept++] = (*range)[i];
        range->resize(kept);
    }
    if (in.Range1.empty() || in.Range2.empty()) return fit;
    if (!LinearRegression(in.Range1, false, false, fit.Line1)) return fit;
    fit.Lines = 1;
    if (!LinearRegression(in.Range2, false, false, fit.Line2)) return fit;
    fit.Lines = 2;
    TTafelConstruction& c = fit.Construction;
    if (!TafelConstruction(fit.Line1.Slope, fit.Line1.Offset, fit.Line2.Slope, fit.Line2.Offset, in.ReprA, c))
        return fit;
    fit.Crossed = true;
    fit.Ecorr = c.Ecorr * in.Volt * 1000;
    fit.Icorr = std::pow(10.0, c.LogIcorr) * in.MilliAmp * 1000;
    if (!std::isfinite(fit.Icorr)) return fit;
    fit.Ba = c.Ba * in.Volt;
    fit.Bc = c.Bc * in.Volt;
    TafelDataSpan(in.Range1.front().DataIndex, in.Range1.back().DataIndex, in.Range2.front().DataIndex,
                  in.Range2.back().DataIndex, fit.First, fit.Last);
    if (fit.First < fit.Last) {
        TTafelSamples samples;
        if (ReadTafelSamples(in.Header, in.Record, in.EweColumn, in.CurrentColumn, in.ModeColumn, fit.First,
                             fit.Last, samples, in.RangeColumn))
            TafelChiSquare(samples, fit.Ecorr, fit.Icorr, fit.Ba, fit.Bc, fit.ChiSquare);
    }
    fit.Done = true;
    return fit;
}

bool MinimizeTafelRange(TTafelMinimizeInput& in, TTafelQuestions& questions, TTafelMinimizeRun& run) {
    run = TTafelMinimizeRun{};
    TTafelSamples samples;
    if (!ReadTafelSamples(in.Header, in.Record, in.EweColumn, in.CurrentColumn, in.ModeColumn, in.First,
                          in.Last, samples, in.RangeColumn))
        return false;
    const uint16_t checksum = FileNameChecksum(in.FileName);
    auto ask = [](const char* text) {
        return foundation::MyMessageBox(text, foundation::kProductCaption,
                                        platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES;
    };
    if (TafelRangeTooNarrow(samples) && questions.Range.AskFor(checksum, in.First, in.Last) &&
        !ask(kTafelRangeQuestion))
        return false;
    if (TafelLooksLinear(samples) && questions.Linear.AskFor(checksum, in.First, in.Last) &&
        !ask(kTafelLinearQuestion))
        return false;
    if (!MinimizeTafelValues(samples, in.Start, in.Selection, in.Ftol, in.MaxEvaluations, run.Result,
                             run.ChiSquare, run.Evaluations))
        return false;
    const TTafelValues& r = run.Result;
    run.HasLines = TafelLinesOf(r.Ecorr, r.Icorr, r.Ba, r.Bc, in.Volt, in.MilliAmp, in.ReprA, run.Lines);
    if (!run.HasLines) return true;
    double eMin = samples.front().E, eMax = eMin;
    for (const TTafelSample& s : samples) {
        eMin = std::min(eMin, s.E);
        eMax = std::max(eMax, s.E);
    }
    run.X1 = eMin / in.Volt;
    run.X2 = eMax / in.Volt;
    if (!in.ReprA) {
        // In the current unit shown, as every sample below.
        run.X1 = std::log10(1e-300 + std::fabs(samples.front().I) / in.MilliAmp);
        run.X2 = run.X1;
        for (const TTafelSample& s : samples) {
            const double l = std::log10(std::fabs(s.I) / in.MilliAmp);
            if (std::isfinite(l)) run.X1 = std::min(run.X1, l), run.X2 = std::max(run.X2, l);
        }
    }
    const TTafelLines& lines = run.Lines;
    run.Crossed = TafelConstruction(lines.CathodicSlope, lines.CathodicOffset, lines.AnodicSlope,
                                    lines.AnodicOffset, in.ReprA, run.Construction);
    return true;
}

} // namespace lu::analysis
