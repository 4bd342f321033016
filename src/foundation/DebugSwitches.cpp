#include "foundation/DebugSwitches.h"

namespace lu::foundation {

std::atomic<bool> ReloadFirmware{false};
std::atomic<bool> DisplaySelectedParameters{false};
std::atomic<bool> DisplayMessages{true};

} // namespace lu::foundation
