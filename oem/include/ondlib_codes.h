// Names of the codes that travel in the records of the instrument control library (ondlib.h): model,
// amplifier, current and potential ranges, electrode connection, channel mode and state, firmware kind
// and the CPU that takes flash loads. Its result codes are the ONDLIB_ERR_* of ondlib.h.
//
// Header only and C++ only (ondlib.h itself stays C). The control library in oem/ and the program share
// it as they share ondlib.h: the instruments library and the kernel-file library (lu_vqc) put this
// folder on the include path of the libraries that link them; nothing links anything for it. The values
// are fixed by the instruments and stored in files: they never change.
#pragma once

#include <stdint.h>

namespace lu::ondlib {

// TDeviceInfos::DeviceCode. The program's texts of these codes are in the instrument catalogue.
namespace model {
inline constexpr int32_t XLQ = 0;
inline constexpr int32_t XLQ2 = 1;
inline constexpr int32_t Dw = 2;
inline constexpr int32_t TolmarAlias = 3; // also named "Tolmar"; the name reads back as 10
inline constexpr int32_t Hx61 = 4;
inline constexpr int32_t XLQ3 = 5;
inline constexpr int32_t Rk = 6;
inline constexpr int32_t Pn31 = 7;
inline constexpr int32_t Wd41 = 8;
inline constexpr int32_t Wd42 = 9;
inline constexpr int32_t Tolmar = 10;
inline constexpr int32_t Fq72S = 11;
inline constexpr int32_t XLQ4 = 12;
inline constexpr int32_t Tz11 = 13;
inline constexpr int32_t Tz13 = 14;
inline constexpr int32_t Fq71S = 15;
inline constexpr int32_t Tz16 = 16;
inline constexpr int32_t Yr51 = 17;
inline constexpr int32_t Pn32 = 18;
inline constexpr int32_t Yr52 = 19;
inline constexpr int32_t Rk16 = 20;
inline constexpr int32_t Tz14 = 21;
inline constexpr int32_t Dw2 = 22;
inline constexpr int32_t Tz12 = 23;
inline constexpr int32_t OptelL = 24;
inline constexpr int32_t Dw3 = 26;
inline constexpr int32_t Tz15 = 27;
inline constexpr int32_t Dw21 = 28;
inline constexpr int32_t Dw22 = 29;
inline constexpr int32_t Dw23 = 30;
inline constexpr int32_t Dw24 = 31;
inline constexpr int32_t Unknown = 255;
} // namespace model

// TChannelInfos::AmpCode: the amplifier (booster) behind a channel.
namespace amp {
inline constexpr int32_t None = 0;
inline constexpr int32_t Booster2A = 1;
inline constexpr int32_t Booster1A = 2;
inline constexpr int32_t Booster5A = 3;
inline constexpr int32_t Booster100mA40V = 6;
inline constexpr int32_t LowCurrent = 7;
inline constexpr int32_t Booster80A = 8;
inline constexpr int32_t LowCurrentSeries4 = 12; // the low-current board of the series-4 models
inline constexpr int32_t Unknown = 13;           // a board the instrument does not recognise
inline constexpr int32_t NotConnected = 15;
inline constexpr int32_t Qb10 = 17;
inline constexpr int32_t Qb11 = 18;
inline constexpr int32_t Qb12 = 19;
inline constexpr int32_t Booster1A48V = 20;
inline constexpr int32_t Booster4A10V = 21;
inline constexpr int32_t Booster10A5V = 26;
} // namespace amp

// Current range codes of a channel: TCurrentValues::IRange, TChannelInfos::MinIRange/MaxIRange and the
// kernel parameter "I_Range".
namespace irange {
inline constexpr int32_t None = -1;
inline constexpr int32_t I100pA = 0;
inline constexpr int32_t I1nA = 1;
inline constexpr int32_t I10nA = 2;
inline constexpr int32_t I100nA = 3;
inline constexpr int32_t I1uA = 4;
inline constexpr int32_t I10uA = 5;
inline constexpr int32_t I100uA = 6;
inline constexpr int32_t I1mA = 7;
inline constexpr int32_t I10mA = 8;
inline constexpr int32_t I100mA = 9;
inline constexpr int32_t I1A = 10;
inline constexpr int32_t Booster = 11;
inline constexpr int32_t Auto = 12;
inline constexpr int32_t I10pA = 13;
inline constexpr int32_t I1pA = 14;
} // namespace irange

// Potential range codes (working and counter electrode).
namespace erange {
inline constexpr int32_t E2_5V = 0; // +/-2.5 V
inline constexpr int32_t E5V = 1;
inline constexpr int32_t E10V = 2;
inline constexpr int32_t Auto = 3;
inline constexpr int32_t Custom = 4;
inline constexpr int32_t E25mV = 5;
inline constexpr int32_t E250mV = 6;
inline constexpr int32_t E15V = 7;
inline constexpr int32_t E30V = 8;
inline constexpr int32_t E50V = 9;
inline constexpr int32_t E0To5V = 10; // 0 V ; +5 V
} // namespace erange

// THardwareConf::ElectConn.
namespace elecconn {
inline constexpr int32_t Standard = 0;
inline constexpr int32_t CEToGround = 1;
inline constexpr int32_t WEToGround = 2;
inline constexpr int32_t HighVoltage = 3; // +/-48 V control
} // namespace elecconn

// THardwareConf::ChMode.
namespace chmode {
inline constexpr int32_t Grounded = 0;
inline constexpr int32_t Floating = 1;
} // namespace chmode

// TCurrentValues::State: any other value is a running channel.
namespace chstate {
inline constexpr int32_t Stopped = 0;
} // namespace chstate

// TChannelInfos::FirmwareCode.
namespace firmware {
inline constexpr int32_t Product = 1;
inline constexpr int32_t Calibration = 10;
} // namespace firmware

// TChannelInfos::BoardVersion: the channel boards of the Tz models built for the full continuous current
// (no current-limit warning), and those limited to 250 mA (every other board: 400 mA).
namespace board {
inline constexpr int32_t FullCurrent[] = {8, 9, 10, 13, 14};
inline constexpr int32_t Limit250mA[] = {0, 1, 3};
} // namespace board

// TDeviceInfos::CPU of the board that takes firmware and flash loads.
inline constexpr int32_t KCpuLoadable = 9200;

} // namespace lu::ondlib
