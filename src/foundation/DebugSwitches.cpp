/*
 * Keeps one set of switches, made on the first call.
 */
#include "foundation/DebugSwitches.h"

namespace lu::foundation {

TDebugSwitches& DebugSwitches() {
    static TDebugSwitches switches;
    return switches;
}

} // namespace lu::foundation
