#pragma once
// What both halves of the connection (LuDeviceComm.cpp, DeviceCommChannels.cpp) need of the bound
// control library: the library itself and the log line of a call it refused. Internal to the connection.
#include "instruments/Ondlib_func.h"

#include <cstdint>
#include <string>

namespace lu::instruments::comm {

// The bound library; without one, throws the "can not find library" failure the operation's guard logs.
const TOndlibApi& Api();

// Writes "<entry> <code>" under the kind "Error".
void LogError(const std::string& entry, int32_t code);

} // namespace lu::instruments::comm
