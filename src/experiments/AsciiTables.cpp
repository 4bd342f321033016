/*
 * Rewrites the current-range names when AsciiMicro is set, dropping any exception so that window
 * creation goes on.
 */
#include "experiments/AsciiTables.h"

#include "foundation/LuFormat.h"
#include "instruments/InstrumentCatalogue.h"

namespace lu::experiments {

void AsciifyVarTables() {
    try {
        if (!foundation::AsciiMicro.load()) return;
        instruments::AsciifyCurrentRangeNames();
    } catch (...) {
    }
}

} // namespace lu::experiments
