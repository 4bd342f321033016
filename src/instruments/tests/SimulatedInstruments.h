#pragma once
// The control library of the build (bin/oem/libOndlib.so) bound by the program's own binding, and its
// test control loaded beside it. The simulator is process-wide: each fixture resets it.
#include "instruments/LuDeviceComm.h"
#include "instruments/Ondlib_func.h"
#include "ondlib_simctl.h"
#include "platform/DynamicLibrary.h"
#include "platform/PostedMessages.h"

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lu::instruments::test {

// The build's bin/oem folder, with a trailing "/".
std::string BuildOemFolder();

struct TSimCtl {
    decltype(&::SimCtl_Reset) Reset = nullptr;
    decltype(&::SimCtl_DefineInstrument) DefineInstrument = nullptr;
    decltype(&::SimCtl_SetDeviceInfos) SetDeviceInfos = nullptr;
    decltype(&::SimCtl_SetChannelInfos) SetChannelInfos = nullptr;
    decltype(&::SimCtl_SetChannelPlugged) SetChannelPlugged = nullptr;
    decltype(&::SimCtl_SetCellParameter) SetCellParameter = nullptr;
    decltype(&::SimCtl_InjectError) InjectError = nullptr;
    decltype(&::SimCtl_ForceDeviceError) ForceDeviceError = nullptr;
    decltype(&::SimCtl_SetClockSpeed) SetClockSpeed = nullptr;
    decltype(&::SimCtl_AdvanceClock) AdvanceClock = nullptr;
    decltype(&::SimCtl_QueueMessage) QueueMessage = nullptr;
    bool Complete() const;
};

// The test control of the loaded simulator (kept loaded for the whole test program).
TSimCtl& SimCtl();

// Binds the build's library, resets the simulator, installs scripted boxes and a receiver of the texts
// connections post; tears all of it down afterwards.
class SimulatedInstrumentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The texts posted to the main window so far (delivered now).
    std::vector<std::string> Posted();
    TDeviceAddress Virtual(int32_t model) const;
    TDeviceAddress Network(const std::string& ip) const;
    TDeviceInfos InfosOf(const std::string& address);

    std::unique_ptr<lu::test::TTempProgramFolder> Folder;
    std::unique_ptr<lu::test::TScriptedMessageBoxes> Boxes;
    std::unique_ptr<platform::TMessageReceiver> MainWindow;
    std::vector<std::string> PostedTexts;
};

} // namespace lu::instruments::test
