/*
 * The services object is built at first use, then shared by callers.
 */
#include "graphs/model/Services.h"

namespace lu::graphs {

TGraphModelServices& GraphModelServices() {
    static TGraphModelServices services;
    return services;
}

} // namespace lu::graphs
