#pragma once
// The control library of the build (bin/oem/libOndlib.so) bound by the program's own binding, and its
// test control loaded beside it. The simulator is process-wide: each fixture resets it.
#include "instruments/LuDeviceComm.h"
#include "instruments/Ondlib_func.h"
#include "platform/DynamicLibrary.h"
#include "platform/PostedMessages.h"

#include "ScriptedMessageBoxes.h"
#include "SimulatorControl.h"
#include "TempProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lu::instruments::test {

using lu::test::BuildOemFolder;
using lu::test::SimCtl;
using lu::test::TSimCtl;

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
