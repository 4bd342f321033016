/*
 * Loads the simulator library once and hands out a table of its control functions. The first call
 * of SimCtl opens the library and fills the table; later calls return the same table, even when
 * loading failed.
 */
#include "SimulatorControl.h"
#include "BuildPaths.h"

#include "platform/DynamicLibrary.h"

#include <cstdlib>

namespace lu::test {

std::string BuildOemFolder() {
    // An unset or empty variable falls back to the path fixed at build time. A value of "/b/bin"
    // gives "/b/bin/oem/".
    if (const char* bin = std::getenv("LU_BIN_DIR"); bin && *bin) return std::string(bin) + "/oem/";
    return std::string(LU_OEM_DIR) + "/";
}

// Tests check this before calling through the table, since a failed load leaves the pointers null.
// A new entry has to be added to the struct, to this test and to SimCtl.
bool TSimCtl::Complete() const {
    return Reset && DefineInstrument && SetDeviceInfos && SetChannelInfos && SetChannelPlugged &&
           SetCellParameter && RestartCell && InjectError && SetAnswerDelay && LateCalls &&
           ForceDeviceError && SetClockSpeed && AdvanceClock && QueueMessage && GetStages;
}

TSimCtl& SimCtl() {
    // Static, so that the library object outlives the initializer and the function pointers stay
    // usable.
    static platform::TDynamicLibrary library;
    static TSimCtl ctl = [] {
        TSimCtl c;
        if (!library.Open(BuildOemFolder() + "libOndlib.so")) return c;
        // The decltype takes the pointer type from the field, so it follows the declaration in the
        // header; the name in quotes is matched only at run time.
        c.Reset = library.Entry<decltype(c.Reset)>("SimCtl_Reset");
        c.DefineInstrument = library.Entry<decltype(c.DefineInstrument)>("SimCtl_DefineInstrument");
        c.SetDeviceInfos = library.Entry<decltype(c.SetDeviceInfos)>("SimCtl_SetDeviceInfos");
        c.SetChannelInfos = library.Entry<decltype(c.SetChannelInfos)>("SimCtl_SetChannelInfos");
        c.SetChannelPlugged = library.Entry<decltype(c.SetChannelPlugged)>("SimCtl_SetChannelPlugged");
        c.SetCellParameter = library.Entry<decltype(c.SetCellParameter)>("SimCtl_SetCellParameter");
        c.RestartCell = library.Entry<decltype(c.RestartCell)>("SimCtl_RestartCell");
        c.InjectError = library.Entry<decltype(c.InjectError)>("SimCtl_InjectError");
        c.SetAnswerDelay = library.Entry<decltype(c.SetAnswerDelay)>("SimCtl_SetAnswerDelay");
        c.LateCalls = library.Entry<decltype(c.LateCalls)>("SimCtl_LateCalls");
        c.ForceDeviceError = library.Entry<decltype(c.ForceDeviceError)>("SimCtl_ForceDeviceError");
        c.SetClockSpeed = library.Entry<decltype(c.SetClockSpeed)>("SimCtl_SetClockSpeed");
        c.AdvanceClock = library.Entry<decltype(c.AdvanceClock)>("SimCtl_AdvanceClock");
        c.QueueMessage = library.Entry<decltype(c.QueueMessage)>("SimCtl_QueueMessage");
        c.GetStages = library.Entry<decltype(c.GetStages)>("SimCtl_GetStages");
        return c;
    }();
    return ctl;
}

} // namespace lu::test
