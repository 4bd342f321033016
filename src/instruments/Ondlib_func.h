#pragma once
// The binding of the instrument control library: the file "libOndlib.so" of the OEM folder, loaded
// once when the main window is created and released at program end. Every one of its 41 entry
// points is bound by name; the binding is all or nothing. Records and prototypes are those of
// ondlib.h (channels 0..15 there).
//
// The table is written only by LoadOndlibLibrary / FreeOndlibLibrary (main thread, before the first
// connection and after the last); in between any thread may call through it.
#include <string>

#include "ondlib.h"

namespace lu::instruments {

// The entry points in binding order: the 21 the program calls, then the 20 it binds but never calls.
#define LU_ONDLIB_ENTRIES(X)                                                                                 \
    X(Vr_Connect)                                                                                            \
    X(Vr_Disconnect)                                                                                         \
    X(Vr_GetErrorMsg)                                                                                        \
    X(Vr_LoadFirmware)                                                                                       \
    X(Vr_IsChannelPlugged)                                                                                   \
    X(Vr_GetChannelInfos)                                                                                    \
    X(Vr_GetCurrentValues)                                                                                   \
    X(Vr_GetMessage)                                                                                         \
    X(Vr_LoadTechnique)                                                                                      \
    X(Vr_UpdateParameters)                                                                                   \
    X(Vr_StartChannels)                                                                                      \
    X(Vr_StopChannels)                                                                                       \
    X(Vr_StartChannel)                                                                                       \
    X(Vr_StopChannel)                                                                                        \
    X(Vr_GetData)                                                                                            \
    X(Vr_ConvertNumericIntoSingle)                                                                           \
    X(Vr_SetHardConf)                                                                                        \
    X(Vr_GetHardConf)                                                                                        \
    X(Vr_SetExperimentInfos)                                                                                 \
    X(Vr_LoadFlash)                                                                                          \
    X(Vr_GetVolumeSerialNumber)                                                                              \
    X(Vr_GetLibVersion)                                                                                      \
    X(Vr_TestConnection)                                                                                     \
    X(Vr_TestCommSpeed)                                                                                      \
    X(Vr_GetUSBdeviceinfos)                                                                                  \
    X(Vr_GetChannelsPlugged)                                                                                 \
    X(Vr_LoadTechnique_LV)                                                                                   \
    X(Vr_LoadTechnique_VEE)                                                                                  \
    X(Vr_DefineBoolParameter)                                                                                \
    X(Vr_DefineSglParameter)                                                                                 \
    X(Vr_DefineIntParameter)                                                                                 \
    X(Vr_UpdateParameters_VEE)                                                                               \
    X(Vr_GetFqData)                                                                                          \
    X(Vr_GetData_VEE)                                                                                        \
    X(Vr_GetCurrentValuesSv)                                                                                 \
    X(Vr_GetDataSv)                                                                                          \
    X(Vr_GetOptErr)                                                                                          \
    X(Vr_GetExperimentInfos)                                                                                 \
    X(Vr_SendMsg)                                                                                            \
    X(Vr_SendEcalMsg)                                                                                        \
    X(Vr_SendEcalMsgGroup)

inline constexpr int kOndlibEntryCount = 41;
inline constexpr const char* kOndlibFileName = "libOndlib.so";

struct TOndlibApi {
#define LU_ONDLIB_FIELD(name) decltype(&::name) name = nullptr;
    LU_ONDLIB_ENTRIES(LU_ONDLIB_FIELD)
#undef LU_ONDLIB_FIELD
};

// Loads <oemFolder>libOndlib.so (oemFolder ends with "/"; by default the program's OEM folder) and
// binds every entry point. A library already bound is released first. Throws foundation::EResult:
//   "Error: can not find library libOndlib.so !"                    the file cannot be loaded;
//   "Error: can not find routine <name> into library libOndlib.so !" an entry point is missing (the
//                                                                    first in binding order; nothing
//                                                                    stays bound).
void LoadOndlibLibrary(const std::string& oemFolder);
void LoadOndlibLibrary();
// Releases the library; no entry point may be called afterwards. Harmless when nothing is bound.
void FreeOndlibLibrary();

// The bound table; nullptr while no library is bound.
const TOndlibApi* Ondlib();
bool IsOndlibLoaded();

// The names of the entry points in binding order (41).
const char* const* OndlibEntryNames();

} // namespace lu::instruments
