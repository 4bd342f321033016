#include "LimitTests.h"

namespace lu::oem {

namespace {

const char* const KConfigs[3] = {"Test1_Config", "Test2_Config", "Test3_Config"};
const char* const KValues[3] = {"Test1_Value", "Test2_Value", "Test3_Value"};

} // namespace

bool LimitReached(const TLoadedTechnique& t, size_t step, TRunContext& ctx) {
    bool any = false, result = false, andWithNext = false;
    for (int k = 0; k < 3; ++k) {
        if (!t.Has(KConfigs[k])) continue;
        const auto word = static_cast<uint32_t>(t.Int(KConfigs[k], step, 0));
        if ((word & 1u) == 0) continue;
        double quantity = 0;
        switch (word >> 5) {
        case 0:
            quantity = ctx.Cell().Ewe();
            break;
        case 3:
            quantity = ctx.Cell().I();
            break;
        case 4:
            quantity = ctx.Charge();
            break;
        default: // the analog inputs: nothing is wired to them
            break;
        }
        const double limit = t.Single(KValues[k], step, 0.0);
        const bool holds = ((word >> 2) & 7u) == 1 ? quantity > limit : quantity < limit;
        result = !any ? holds : andWithNext ? (result && holds) : (result || holds);
        any = true;
        andWithNext = ((word >> 1) & 1u) != 0;
    }
    return any && result;
}

ELimitExit LimitExit(const TLoadedTechnique& t, size_t step) {
    switch (t.Int("Exit_Cond", step, 0)) {
    case 1:
        return ELimitExit::NextTechnique;
    case 2:
        return ELimitExit::StopExperiment;
    default:
        return ELimitExit::NextStep;
    }
}

} // namespace lu::oem
