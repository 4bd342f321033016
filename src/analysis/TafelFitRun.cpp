/*
 * Derives Ecorr, Icorr and the two beta coefficients of a Tafel plot in two separate ways. The
 * construction drops the readings at the range limit from two marked ranges, fits a line to each,
 * crosses the lines, converts the result to mV and µA, and then rates it by a chi-square over the
 * file's points. The refinement reads the file's points, may question the user, runs the simplex
 * from given start values and rejects a beta that the points cannot support. Both work in
 * displayed units for lines and in mV and µA for results, so Volt and MilliAmp enter at each
 * crossing between the two.
 */
#include "analysis/TafelFitRun.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"

namespace lu::analysis {

// The ends of a range may come in either order. For example, a = 40, b = 10, c = 60, d = 90 gives
// 10..90, and with c = d = -1 it stays 10..40, because -1 fails the first test and does not exceed
// last.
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

// Each step fills its part of the result before the next can refuse, so an early return still
// hands over the lines found so far. The input ranges are changed: the points at the range limit
// are gone from them afterwards.
TTafelRangesFit FitTafelRanges(TTafelRangesInput& in) {
    TTafelRangesFit fit;
    for (graphs::TTraceValueDynArray* range : {&in.Range1, &in.Range2}) {
        const std::vector<bool> held =
            TafelPointsAtRangeLimit(in.Header, in.Record, in.CurrentColumn, in.RangeColumn, *range);
        size_t kept = 0;
        // Compacts in place and keeps the order of the points. The front and back read further
        // down are therefore measured points, and a dropped end does not widen the span of the
        // chi-square.
        for (size_t i = 0; i < range->size(); ++i)
            if (!held[i]) (*range)[kept++] = (*range)[i];
        range->resize(kept);
    }
    if (in.Range1.empty() || in.Range2.empty()) {
        fit.Refusal =
            "a range holds no measured point: each of its readings lies at the limit of its current "
            "range";
        return fit;
    }
    const char* noLine = "a range gives no line: it holds fewer than two points, or all at one abscissa";
    if (!LinearRegression(in.Range1, false, false, fit.Line1)) {
        fit.Refusal = noLine;
        return fit;
    }
    fit.Lines = 1;
    if (!LinearRegression(in.Range2, false, false, fit.Line2)) {
        fit.Refusal = noLine;
        return fit;
    }
    fit.Lines = 2;
    TTafelConstruction& c = fit.Construction;
    if (!TafelConstruction(fit.Line1.Slope, fit.Line1.Offset, fit.Line2.Slope, fit.Line2.Offset, in.ReprA,
                           c)) {
        fit.Refusal = "the lines of the two ranges do not cross";
        return fit;
    }
    fit.Crossed = true;
    // Written as a negated comparison so that a NaN coefficient is refused as well, which a test
    // for <= 0 would let through.
    if (!(c.Ba > 0) || !(c.Bc > 0)) {
        fit.Refusal = "the lines of the two ranges both rise or both fall: they are no cathodic and anodic "
                      "branch and give no beta c and beta a. Mark one range on each side of the corrosion "
                      "potential";
        return fit;
    }
    // The intersection is in displayed units: Volt and MilliAmp bring it to V and mA, and 1000 to
    // mV and µA. With mA displayed (MilliAmp = 1), a LogIcorr of -2 is 0.01 mA, so Icorr is 10 µA.
    fit.Ecorr = c.Ecorr * in.Volt * 1000;
    fit.Icorr = std::pow(10.0, c.LogIcorr) * in.MilliAmp * 1000;
    // Nearly parallel lines can cross so far out that the power of ten overflows to infinity.
    // Crossed stays true here, while Done stays false.
    if (!std::isfinite(fit.Icorr)) {
        fit.Refusal = "the lines of the two ranges cross beyond the currents a number can hold";
        return fit;
    }
    fit.Ba = c.Ba * in.Volt;
    fit.Bc = c.Bc * in.Volt;
    TafelDataSpan(in.Range1.front().DataIndex, in.Range1.back().DataIndex, in.Range2.front().DataIndex,
                  in.Range2.back().DataIndex, fit.First, fit.Last);
    // The chi-square is an extra: if the span is a single point, or the samples cannot be read, it
    // keeps its initial kTafelNoChiSquare and the fit still counts as done. A failed calculation
    // sets that value again, whatever was written to the field.
    if (fit.First < fit.Last) {
        TTafelSamples samples;
        if (ReadTafelSamples(in.Header, in.Record, in.EweColumn, in.CurrentColumn, in.ModeColumn, fit.First,
                             fit.Last, samples, in.RangeColumn) &&
            !TafelChiSquare(samples, fit.Ecorr, fit.Icorr, fit.Ba, fit.Bc, fit.ChiSquare))
            fit.ChiSquare = kTafelNoChiSquare;
    }
    fit.Done = true;
    return fit;
}

namespace {

// A fitted coefficient this many times the potential span of the points changes its branch by less than
// 10^(1/10) over all of them: the points hold no such branch, and the value is no measure of one.
constexpr double kTafelUndeterminedSpans = 10;

// Raises the refusal when a fitted coefficient ran beyond what the points can show.
void TafelCheckCoefficients(const TTafelSamples& samples, const TTafelSelection& sel, const TTafelValues& r) {
    double eMin = samples.front().E, eMax = eMin;
    for (const TTafelSample& s : samples) {
        eMin = std::min(eMin, s.E);
        eMax = std::max(eMax, s.E);
    }
    const double span_mV = (eMax - eMin) * 1000;
    auto check = [&](bool fitted, double beta, const char* name, const char* branch) {
        // Infinity and NaN both fail isfinite and are refused. With points spanning 50 mV, a
        // fitted beta of 500 mV still passes and one of 501 mV raises.
        if (!fitted || (std::isfinite(beta) && beta <= kTafelUndeterminedSpans * span_mV)) return;
        const std::string end =
            std::isfinite(beta)
                ? " ran to " + foundation::FormatSignificant(beta, 4, false) + " mV, beyond ten times the "
                : " grew without bound, beyond ten times the ";
        throw std::runtime_error(std::string(name) + end + foundation::FormatSignificant(span_mV, 4, false) +
                                 " mV the points span: they hold no " + branch +
                                 " Tafel branch to fit. Select points farther on that side of Ecorr");
    };
    check(sel.Bc, r.Bc, "beta c", "cathodic");
    check(sel.Ba, r.Ba, "beta a", "anodic");
}

} // namespace

// The run is reset first, so a return before the simplex leaves default values in it and nothing
// of an earlier fit. The coefficient check can raise after Result has been filled.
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
    // The order of the operands matters: AskFor is consulted just for samples that are too narrow,
    // and the box appears just when AskFor agrees. If AskFor returns false, the fit goes on
    // without a question.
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
    TafelCheckCoefficients(samples, in.Selection, r);
    run.HasLines = TafelLinesOf(r.Ecorr, r.Icorr, r.Ba, r.Bc, in.Volt, in.MilliAmp, in.ReprA, run.Lines);
    // Fitted values without lines to draw are still a successful fit, so the caller must test
    // HasLines before it uses Lines, X1, X2 or Construction.
    if (!run.HasLines) return true;
    double eMin = samples.front().E, eMax = eMin;
    for (const TTafelSample& s : samples) {
        eMin = std::min(eMin, s.E);
        eMax = std::max(eMax, s.E);
    }
    // Samples hold V, the axes the displayed unit: -0.3 V with mV displayed (Volt = 0.001) becomes
    // -300.
    run.X1 = eMin / in.Volt;
    run.X2 = eMax / in.Volt;
    if (!in.ReprA) {
        // In the current unit shown, as every sample below.
        run.X1 = std::log10(1e-300 + std::fabs(samples.front().I) / in.MilliAmp);
        run.X2 = run.X1;
        for (const TTafelSample& s : samples) {
            // With µA displayed (MilliAmp = 0.001), a sample of 0.01 mA gives log10(10) = 1. A
            // zero current gives minus infinity, which the next test passes over.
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
