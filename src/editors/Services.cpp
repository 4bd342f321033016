/*
 * Holds the one services object of the editors, built on first use.
 */
#include "editors/Services.h"

namespace lu::editors {

TEditorsServices& EditorsServices() {
    static TEditorsServices services;
    return services;
}

} // namespace lu::editors
