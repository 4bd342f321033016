/*
 * Holds the program's single set of seams, built on first call.
 */
#include "foundation/Services.h"

namespace lu::foundation {

TFoundationServices& FoundationServices() {
    static TFoundationServices services;
    return services;
}

} // namespace lu::foundation
