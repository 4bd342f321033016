/*
 * Maps a tool number to the page factory bound for it, and holds the single set of analysis
 * services that the whole program shares.
 */
#include "analysis/Services.h"

#include "foundation/AnalysisSettings.h"

namespace lu::analysis {

TAnalysisPageFactory TAnalysisServices::PageFactory(int tool) const {
    using namespace foundation;
    switch (tool) {
    case kToolMottSchottky:
        return MottSchottkyPage.Get();
    case kToolZfit:
        return ZFitPage.Get();
    case kToolZsim:
        return ZSimPage.Get();
    case kToolKramersKronig:
        return KramersKronigPage.Get();
    case kToolCVsim:
        return CVSimPage.Get();
    case kToolCVfit:
        return CVFitPage.Get();
    default:
        return nullptr;
    }
}

TAnalysisServices& AnalysisServices() {
    // Built on the first call, so bindings made during start-up find it ready.
    static TAnalysisServices services;
    return services;
}

} // namespace lu::analysis
