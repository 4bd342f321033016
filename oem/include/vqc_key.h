// The one password of the kernel parameter files (16 characters: 8 lower-case letters, 8 digits).
// The generator in tools/, the control library and the program's own reader all take it from here.
#pragma once

namespace lu::vqc {
inline constexpr const char* KVqcPassword = "ondrixlv20090310";
}
