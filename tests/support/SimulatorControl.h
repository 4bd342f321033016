#pragma once
// The test control of the build's simulated control library (bin/oem/libOndlib.so): its own entry
// points, loaded beside the library the program binds, and kept loaded for the whole test program.
// Tests only: nothing in the program loads it.
#include <string>

#include "ondlib_simctl.h"

namespace lu::test {

// The build's bin/oem folder, with a trailing "/" (LU_BIN_DIR when CTest sets it).
std::string BuildOemFolder();

struct TSimCtl {
    decltype(&::SimCtl_Reset) Reset = nullptr;
    decltype(&::SimCtl_DefineInstrument) DefineInstrument = nullptr;
    decltype(&::SimCtl_SetDeviceInfos) SetDeviceInfos = nullptr;
    decltype(&::SimCtl_SetChannelInfos) SetChannelInfos = nullptr;
    decltype(&::SimCtl_SetChannelPlugged) SetChannelPlugged = nullptr;
    decltype(&::SimCtl_SetCellParameter) SetCellParameter = nullptr;
    decltype(&::SimCtl_RestartCell) RestartCell = nullptr;
    decltype(&::SimCtl_InjectError) InjectError = nullptr;
    decltype(&::SimCtl_SetAnswerDelay) SetAnswerDelay = nullptr;
    decltype(&::SimCtl_LateCalls) LateCalls = nullptr;
    decltype(&::SimCtl_ForceDeviceError) ForceDeviceError = nullptr;
    decltype(&::SimCtl_SetClockSpeed) SetClockSpeed = nullptr;
    decltype(&::SimCtl_AdvanceClock) AdvanceClock = nullptr;
    decltype(&::SimCtl_QueueMessage) QueueMessage = nullptr;
    decltype(&::SimCtl_GetStages) GetStages = nullptr;
    // Every entry was found.
    bool Complete() const;
};

TSimCtl& SimCtl();

} // namespace lu::test
