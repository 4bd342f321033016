/*
 * Hands out the single shared services instance, created on first use.
 */
#include "datafiles/Services.h"

namespace lu::datafiles {

TDataFilesServices& DataFilesServices() {
    static TDataFilesServices services;
    return services;
}

} // namespace lu::datafiles
