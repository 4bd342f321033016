/*
 * Evaluates up to three packed limit tests per technique step against the cell's present state,
 * and advances the cell so that a step ends on the time stamp where a condition is met. Each
 * config word carries its flags, comparison and quantity, while its limit comes from the parameter
 * paired with it by index. StepToLimit knows nothing of these words: it takes the condition as a
 * callback and calls it again after each trial advance, so the callback must judge the current
 * state.
 */
#include "LimitTests.h"

#include <cmath>

namespace lu::oem {

namespace {

const char* const KConfigs[3] = {"Test1_Config", "Test2_Config", "Test3_Config"};
const char* const KValues[3] = {"Test1_Value", "Test2_Value", "Test3_Value"};

} // namespace

double TestedQuantity(uint32_t word, TRunContext& ctx) {
    switch (word >> 5) {
    case KQuantityEwe:
        return ctx.Cell().Ewe();
    case KQuantityI:
        return ctx.Cell().I();
    case KQuantityCharge:
        return ctx.Charge();
    default: // the analog inputs: nothing is wired to them
        return 0.0;
    }
}

bool TestHolds(uint32_t word, double limit, TRunContext& ctx) {
    const double quantity = TestedQuantity(word, ctx);
    // Signed and strict: a quantity equal to its limit meets neither comparison.
    return ((word >> 2) & 7u) == KCompareGreater ? quantity > limit : quantity < limit;
}

bool LimitReached(const TLoadedTechnique& t, size_t step, TRunContext& ctx) {
    bool any = false, result = false, andWithNext = false;
    for (int k = 0; k < 3; ++k) {
        if (!t.Has(KConfigs[k])) continue;
        const auto word = static_cast<uint32_t>(t.Int(KConfigs[k], step, 0));
        if ((word & KTestActive) == 0) continue;
        const bool holds = TestHolds(word, t.Single(KValues[k], step, 0.0), ctx);
        // Folds left to right without precedence: A or B and C gives (A or B) and C. An inactive
        // test is skipped, so the link set before it applies to the next active one.
        result = !any ? holds : andWithNext ? (result && holds) : (result || holds);
        any = true;
        andWithNext = (word & KTestAndWithNext) != 0;
    }
    return any && result;
}

bool HasLimits(const TLoadedTechnique& t, size_t step) {
    for (const char* config : KConfigs)
        if (t.Has(config) && (static_cast<uint32_t>(t.Int(config, step, 0)) & KTestActive) != 0) return true;
    return false;
}

bool StepToLimit(TRunContext& ctx, EControl control, double level, double dt, double heldSince,
                 const std::function<bool()>& met) {
    auto advance = [&](double span) {
        if (std::isfinite(heldSince))
            AdvanceHeld(ctx, control, level, span, heldSince);
        else
            ctx.AdvanceCell(control, level, span);
    };
    TRunState before = ctx.SaveState();
    advance(dt);
    if (!met()) return false;
    // It holds at hi, not at lo: bisect on the time stamps between them.
    const double margin = 1e-3 * ctx.TimeBase();
    // Throughout the search, before is the state at lo and at is the state at hi, where the
    // condition held.
    double lo = before.Time, hi = ctx.Now();
    TRunState at = ctx.SaveState();
    for (;;) {
        double mid = ctx.StampAtOrAfter(0.5 * (lo + hi));
        // Rounding up can land on hi: with stamps 4 and 5, lo 3.5 and hi 5, 4.25 becomes 5, so 4
        // is tried instead.
        if (!(mid < hi - margin)) mid = ctx.StampAtOrAfter(lo + margin);
        if (!(mid > lo + margin && mid < hi - margin)) break; // no time stamp between them
        ctx.RestoreState(before);
        advance(mid - lo);
        if (met()) {
            hi = mid;
            at = ctx.SaveState();
        } else {
            lo = mid;
            before = ctx.SaveState();
        }
    }
    // The last trial may have failed and left the run short of hi.
    ctx.RestoreState(at);
    return true;
}

ELimitExit LimitExit(const TLoadedTechnique& t, size_t step) {
    switch (t.Int("Exit_Cond", step, 0)) {
    case static_cast<int32_t>(ELimitExit::NextTechnique):
        return ELimitExit::NextTechnique;
    case static_cast<int32_t>(ELimitExit::StopExperiment):
        return ELimitExit::StopExperiment;
    default:
        return ELimitExit::NextStep;
    }
}

} // namespace lu::oem
