/*
 * Keeps the platform layer's one set of services, made on first use and shared by every caller.
 */
#include "platform/Services.h"

namespace lu::platform {

TPlatformServices& PlatformServices() {
    static TPlatformServices services;
    return services;
}

} // namespace lu::platform
