/*
 * Maps a tool number to its build switch, negated; a number without a switch counts as not
 * switched off.
 */
#include "foundation/ToolOffer.h"

#include "foundation/AnalysisSettings.h"

namespace lu::foundation {

bool TToolOffer::SwitchedOff(int tool) const {
    switch (tool) {
    case kToolSmooth:
        return !Smooth;
    case kToolQcmSim:
        return !QcmSim;
    case kToolQcmFit:
        return !QcmFit;
    case kToolCVfit:
        return !CvFit;
    default:
        return false;
    }
}

} // namespace lu::foundation
