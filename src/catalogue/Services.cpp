/*
 * Holds the single set of catalogue services, created on first use.
 */
#include "catalogue/Services.h"

namespace lu::catalogue {

TCatalogueServices& CatalogueServices() {
    static TCatalogueServices services;
    return services;
}

} // namespace lu::catalogue
