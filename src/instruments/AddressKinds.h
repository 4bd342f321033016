#pragma once
// Values of TDeviceAddress::Kind (LuDeviceComm.h): how the program reaches an instrument.
#include <cstdint>

namespace lu::instruments::addresskind {

inline constexpr uint8_t None = 0;
inline constexpr uint8_t TcpIp = 1;
inline constexpr uint8_t Usb = 2;
inline constexpr uint8_t Virtual = 3; // a virtual instrument ("VIRTUAL<model code>"), no hardware

} // namespace lu::instruments::addresskind
