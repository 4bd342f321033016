/*
 * Holds the one shared set of seams, built on first call.
 */
#include "graphs/windows/Services.h"

namespace lu::graphs {

TGraphWinServices& GraphWinServices() {
    static TGraphWinServices services;
    return services;
}

} // namespace lu::graphs
