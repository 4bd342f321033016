/*
 * Hands every caller the same services object, built on first use.
 */
#include "techniques/model/Services.h"

namespace lu::techniques {

TTechModelServices& TechModelServices() {
    static TTechModelServices services;
    return services;
}

} // namespace lu::techniques
