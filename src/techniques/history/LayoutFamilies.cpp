#include "techniques/history/LayoutFamilies.h"

namespace lu::history {

std::span<const TLayoutFamily* const> LayoutFamilies() {
    static const TLayoutFamily* const kFamilies[] = {
        &VoltammetryLayouts(),
        &SinusoidalLayouts(),
    };
    return kFamilies;
}

} // namespace lu::history
