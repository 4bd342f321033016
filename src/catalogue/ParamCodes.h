#pragma once
// Names of the codes that describe a parameter slot of the technique tables (TechniqueTables.h) and of
// the one-byte values some kinds carry:
// - ptype:: the slot's type (PARAM_TYPE, PARAM_TYPE_FILE): how the value is stored and shown;
// - pkind:: the slot's kind (PARAM_KIND): what the value means;
// - ctrltype::, limitvar::, recordvar:: the values of the modular techniques' control type, limit
//   quantity and recording quantity (kinds 37, 47 and 51; their words are in ValueVocabulary.h).
// The codes are part of the stored parameter layouts and never change. Header only.
#include <cstdint>

namespace lu::catalogue {

namespace ptype {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t Byte = 1; // a code or a count; the kind says which
inline constexpr uint8_t Single = 2;
inline constexpr uint8_t Double = 3;         // 8 bytes in stored blocks, a single in memory
inline constexpr uint8_t Word = 4;           // unsigned 16 bits
inline constexpr uint8_t SmallInt = 5;       // signed 16 bits
inline constexpr uint8_t Integer = 6;        // signed 32 bits
inline constexpr uint8_t DoubleHMS = 7;      // duration, shown h:m:s
inline constexpr uint8_t Selection = 9;      // one byte: a choice of the technique ("Log", "Multi Sine")
inline constexpr uint8_t DoubleHM = 10;      // duration, shown h:m
inline constexpr uint8_t DoubleMS = 11;      // duration, shown m:s
inline constexpr uint8_t ControlSingle = 12; // single shown with the slot's precision
inline constexpr uint8_t FixedSingle = 13;   // single shown with the slot's precision
inline constexpr uint8_t SingleHM = 14;      // duration, shown h:m
inline constexpr uint8_t SingleMS = 15;      // duration, shown m:s
inline constexpr uint8_t ModeByte = 16;
inline constexpr uint8_t SingleHMS = 17; // duration, shown h:m:s
inline constexpr uint8_t SingleDate = 18;
inline constexpr uint8_t SingleTime = 19; // time of day
inline constexpr uint8_t CheckBox = 20;   // one byte, 0 or 1
inline constexpr uint8_t Cardinal = 21;   // unsigned 32 bits
} // namespace ptype

namespace pkind {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t Time = 1;
inline constexpr uint8_t Potential = 2;
inline constexpr uint8_t Current = 3;
inline constexpr uint8_t Charge = 4;
inline constexpr uint8_t Frequency = 5;
inline constexpr uint8_t CurrentUnit = 6;
inline constexpr uint8_t FrequencyUnit = 7;
inline constexpr uint8_t IRange = 8;
inline constexpr uint8_t Bandwidth = 9;
inline constexpr uint8_t PotentialRate = 10;
inline constexpr uint8_t CurrentRate = 11;
inline constexpr uint8_t Resistance = 13;
inline constexpr uint8_t ResistanceUnit = 14;
inline constexpr uint8_t Power = 15;
inline constexpr uint8_t PowerUnit = 16;
inline constexpr uint8_t ChargeUnit = 17;
inline constexpr uint8_t EReference = 18; // "vs." of a potential
inline constexpr uint8_t Switch = 19;
inline constexpr uint8_t IReference = 20; // "vs." of a current
inline constexpr uint8_t IAverage = 21;
inline constexpr uint8_t StepPercent = 22;
inline constexpr uint8_t Count = 23;
inline constexpr uint8_t SeqIndex = 24; // 0-based, written 1-based
inline constexpr uint8_t CompSign = 25;
inline constexpr uint8_t CurveModel = 26;
inline constexpr uint8_t CurrentRateUnit = 27;
inline constexpr uint8_t EweAverage = 28;
inline constexpr uint8_t ERangeMin = 29; // followed by its ERangeMax
inline constexpr uint8_t ERangeMax = 30;
inline constexpr uint8_t EdgeOption = 31; // rising, falling or both
inline constexpr uint8_t TriggerEdge = 32;
inline constexpr uint8_t TimeUnit = 33;
inline constexpr uint8_t OpticalFilter = 34;
inline constexpr uint8_t OpticalGain = 35;
inline constexpr uint8_t ControlType = 37;
inline constexpr uint8_t Control1Value = 38;
inline constexpr uint8_t Control2Value = 39;
inline constexpr uint8_t Control3Value = 40;
inline constexpr uint8_t Control1Unit = 41;
inline constexpr uint8_t Control2Unit = 42;
inline constexpr uint8_t Control3Unit = 43;
inline constexpr uint8_t Control1Reference = 44;
inline constexpr uint8_t Control2Reference = 45;
inline constexpr uint8_t Control3Reference = 46;
inline constexpr uint8_t LimitQuantity = 47;
inline constexpr uint8_t LimitValue = 48;
inline constexpr uint8_t LimitUnit = 49;
inline constexpr uint8_t NextAction = 50;
inline constexpr uint8_t RecordQuantity = 51;
inline constexpr uint8_t RecordValue = 52;
inline constexpr uint8_t RecordUnit = 53;
inline constexpr uint8_t PotentialRateUnit = 54;
inline constexpr uint8_t IReference2 = 55;
inline constexpr uint8_t ChargeMode = 56; // "Set I/C"
inline constexpr uint8_t ISign = 57;
} // namespace pkind

// Values of kind ControlType.
namespace ctrltype {
inline constexpr uint8_t CC = 0;
inline constexpr uint8_t CV = 1;
inline constexpr uint8_t CR = 2;
inline constexpr uint8_t CP = 3;
inline constexpr uint8_t Rest = 4;
inline constexpr uint8_t Loop = 5;
inline constexpr uint8_t CS = 6;
inline constexpr uint8_t VS = 7;
inline constexpr uint8_t PEIS = 8;
inline constexpr uint8_t GEIS = 9;
inline constexpr uint8_t TI = 10;
inline constexpr uint8_t TO = 11;
inline constexpr uint8_t CI = 12;
} // namespace ctrltype

// Values of kind LimitQuantity (the limit tests); RecordQuantity uses the first six.
namespace limitvar {
inline constexpr uint8_t Time = 0;
inline constexpr uint8_t E = 1;
inline constexpr uint8_t I = 2;
inline constexpr uint8_t Q = 3;
inline constexpr uint8_t Power = 4;
inline constexpr uint8_t Energy = 5;
inline constexpr uint8_t DEdt = 6;
inline constexpr uint8_t DIdt = 7;
inline constexpr uint8_t Temperature = 8;
inline constexpr uint8_t DTdt = 9;
} // namespace limitvar

} // namespace lu::catalogue
