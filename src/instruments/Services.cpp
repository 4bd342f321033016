/*
 * Keeps one process-wide services object, constructed on the first call.
 */
#include "instruments/Services.h"

namespace lu::instruments {

TInstrumentsServices& InstrumentsServices() {
    static TInstrumentsServices services;
    return services;
}

} // namespace lu::instruments
