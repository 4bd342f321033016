#pragma once
// Shared set-up of the experiment tests: a temporary program folder whose oem folder holds the
// generated kernel parameter files, the start-up tables, scripted message boxes, and (for the tests
// that run on an instrument) the build's simulated control library bound through the program's own
// binding, with its test control loaded beside it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileColumns.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "experiments/LuExperiment.h"
#include "SimulatorControl.h"

namespace lu::experiments::test {

using lu::test::FileColumn;

using lu::test::BuildOemFolder;
using lu::test::SimCtl;
using lu::test::TSimCtl;

class ExperimentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Binds the simulated library and resets the simulator (real-time clock).
    void BindSimulator();
    // An experiment connected to the simulated instrument at that address with those channels.
    std::unique_ptr<TExperiment> Connected(const std::string& address, const std::vector<int32_t>& channels,
                                           int32_t master = -1);
    static instruments::TDeviceAddress Network(const std::string& ip);
    static bool LogHas(const std::string& text);
    // The technique ids of an experiment, in order.
    static std::vector<int32_t> TechIDs(const TExperiment& e);

    lu::test::TTempProgramFolder Tmp;
    std::unique_ptr<lu::test::TScriptedMessageBoxes> Boxes;
    bool SimulatorBound = false;
};

} // namespace lu::experiments::test
