#pragma once
// Values of TAdvancedParams::oConnectionMode (SettingsRecords.h): the electrode connection stored in
// the settings records. The control library's THardwareConf::ElectConn numbers the same connections
// otherwise (ondlib_codes.h); the "Electrode Connection" code converter translates between them.
#include <cstdint>

namespace lu::foundation::connmode {

inline constexpr uint8_t Standard = 0;
inline constexpr uint8_t CEToGround = 1;
inline constexpr uint8_t HighVoltage = 2;   // +/-48 V control
inline constexpr uint8_t LowVoltage14V = 3; // -3/+14 V
inline constexpr uint8_t WEToGround = 4;
inline constexpr uint8_t Unknown = 255;

} // namespace lu::foundation::connmode
