/* Test control of the simulated instruments in libOndlib.so (tests only; the program never binds these).
 *
 * An instrument is named by its address text ("127.0.0.1", "USB2", "VIRTUAL5"). Settings apply to the
 * instrument at once, also while it is connected. Every function returns 0 or a negative ONDLIB_ERR_*. */
#pragma once

#include "ondlib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets every connection, instrument and injection; re-reads simulated-instruments.ini; real-time clock. */
ONDLIB_EXPORT void SimCtl_Reset(void);

/* Declares (or redefines) the instrument at an address with a model code and a channel count (1..16);
 * every channel gets the default boards of the model. */
ONDLIB_EXPORT int32_t SimCtl_DefineInstrument(const char* address, int32_t model, int32_t channels);
/* Replaces the identity record that Vr_Connect returns (DeviceCode included). */
ONDLIB_EXPORT int32_t SimCtl_SetDeviceInfos(const char* address, const TDeviceInfos* infos);
/* Replaces one channel's record (boards, amplifier, firmware code ...); Channel is forced to ch. */
ONDLIB_EXPORT int32_t SimCtl_SetChannelInfos(const char* address, uint8_t ch, const TChannelInfos* infos);
ONDLIB_EXPORT int32_t SimCtl_SetChannelPlugged(const char* address, uint8_t ch, uint8_t plugged);
/* Cell parameter by name, for one channel or every channel (ch = 255):
 * "Ru" ohm, "Cdl" F, "Rct" ohm, "Erest" V, "E0" V, "k0" cm/s, "alpha", "n", "D" cm2/s, "Area" cm2,
 * "CRed" and "COx" mol/cm3 (bulk), "T" K, "Noise" V and A (standard deviation, 0 = none), "Rce" ohm.
 * An idle channel's cell starts again at rest from the present clock; a running one keeps its state. */
ONDLIB_EXPORT int32_t SimCtl_SetCellParameter(const char* address, uint8_t ch, const char* name,
                                              double value);
/* The cell of an idle channel (ch = 255: every idle channel) back at rest from the present clock, with its
 * parameters as they are: the next run starts from the state the first one started from. A running
 * channel's cell is left as it is (ONDLIB_ERR_CHANNEL_RUNNING when ch names it). */
ONDLIB_EXPORT int32_t SimCtl_RestartCell(const char* address, uint8_t ch);

/* The next `count` calls of the named entry point (e.g. "Vr_GetCurrentValues") return `code`. */
ONDLIB_EXPORT int32_t SimCtl_InjectError(const char* entryPoint, int32_t code, int32_t count);

/* Every later call of the named entry point answers `ms` milliseconds late (0: at once again), as an
 * instrument busy with another connection's run answers; the other calls are answered meanwhile.
 * SimCtl_LateCalls tells how many calls of it have started since its delay was set. */
ONDLIB_EXPORT int32_t SimCtl_SetAnswerDelay(const char* entryPoint, int32_t ms);
ONDLIB_EXPORT int32_t SimCtl_LateCalls(const char* entryPoint);

/* Device errors reported with current values and data until set back to 0:
 * kind 0 EOverflow, 1 IOverflow, 2 Saturation, 3 OptErr, 4 OptPos, 5 IRQSkipped (next data block only). */
ONDLIB_EXPORT int32_t SimCtl_ForceDeviceError(const char* address, uint8_t ch, int32_t kind, int32_t value);

/* Clock: factor 1 = real time (the default), > 1 faster; 0 = stepped clock that moves only by
 * SimCtl_AdvanceClock. The simulated time never goes back when the speed changes. */
ONDLIB_EXPORT int32_t SimCtl_SetClockSpeed(double factor);
ONDLIB_EXPORT int32_t SimCtl_AdvanceClock(double seconds);
ONDLIB_EXPORT double SimCtl_GetClock(void);

/* Queues a text that Vr_GetMessage returns for the channel. */
ONDLIB_EXPORT int32_t SimCtl_QueueMessage(const char* address, uint8_t ch, const char* text);

/* The trigger input of a channel: 0 low, 1 high, -1 (the default) gives a waiting Trigger In the level it
 * waits for at once. */
ONDLIB_EXPORT int32_t SimCtl_SetTriggerIn(const char* address, uint8_t ch, int32_t level);
/* The level a channel's Trigger Out / Trigger Set put on its trigger output (0 until one runs). */
ONDLIB_EXPORT int32_t SimCtl_GetTriggerOut(const char* address, uint8_t ch, int32_t* level);
/* The multiplexer pad a channel's last Multiplexer technique connected (1-based; 0 none yet). */
ONDLIB_EXPORT int32_t SimCtl_GetPad(const char* address, uint8_t ch, int32_t* pad);
/* The stages a channel's run went through since it started, one line each as it was first seen:
 * "<technique's place in the sequence>\t<channel time, s>\t<the runner's name of the stage>\n" ("rest",
 * "step 2", "scan 1", "polarisation", "frequencies", "pulses", "hold" ...; a "+" after the name: of a later
 * cycle, level or period). ONDLIB_ERR_INVALID_ARGUMENT when `size` bytes cannot hold them with the ending
 * zero. */
ONDLIB_EXPORT int32_t SimCtl_GetStages(const char* address, uint8_t ch, char* text, int32_t size);

#ifdef __cplusplus
}
#endif
