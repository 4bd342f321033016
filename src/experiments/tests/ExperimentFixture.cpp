/*
 * Sets up and takes down the surroundings the experiment tests share. SetUp fills a temporary
 * program folder, puts scripted message boxes in place, runs the start-up initialisers and gives
 * the options that tests change a known value. A test that needs an instrument calls BindSimulator
 * and then Connected; the SimulatorBound flag tells TearDown whether there is a library to free.
 */
#include "ExperimentFixture.h"

#include <cstdlib>
#include <filesystem>

#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "instruments/Ondlib_func.h"
#include "platform/DynamicLibrary.h"
#include "catalogue/TechniqueCatalogue.h"
#include "techniques/model/TechniqueFactory.h"

namespace lu::experiments::test {

void ExperimentTest::SetUp() {
    namespace fs = std::filesystem;
    const std::string oem = Tmp.ProgramFolder() + "oem/";
    fs::create_directories(oem);
    fs::create_directories(Tmp.ProgramFolder() + "techniques");
    // Only the ".vqc" files are taken. copy_file throws when its target exists, so the folder must
    // be new for each test.
    for (const auto& entry : fs::directory_iterator(BuildOemFolder()))
        if (entry.path().extension() == ".vqc")
            fs::copy_file(entry.path(), oem + entry.path().filename().string());
    Boxes = std::make_unique<lu::test::TScriptedMessageBoxes>();
    foundation::InitialiseApplicationLog();
    foundation::InitialiseCodeConverters();
    foundation::InitialiseTechIDTable();
    foundation::InitialiseOptionsFile();
    techniques::InitialiseTechniqueFactory();
    foundation::GetIniOptions()->Browser = true;
    foundation::UserSettings().ShowTzboardWarning = true;
}

void ExperimentTest::TearDown() {
    if (SimulatorBound) {
        instruments::FreeOndlibLibrary();
        SimCtl().Reset();
    }
    // The shared list is emptied while the log and the scripted boxes still exist; the boxes go
    // last.
    FinaliseExperimentList();
    foundation::FinaliseApplicationLog();
    Boxes.reset();
}

void ExperimentTest::BindSimulator() {
    // A failed ASSERT leaves only this function, not the calling test. The flag is set last, so
    // TearDown then frees nothing.
    ASSERT_TRUE(SimCtl().Complete()) << BuildOemFolder();
    SimCtl().Reset();
    ASSERT_NO_THROW(instruments::LoadOndlibLibrary(BuildOemFolder()));
    SimulatorBound = true;
}

instruments::TDeviceAddress ExperimentTest::Network(const std::string& ip) {
    instruments::TDeviceAddress a;
    a.Kind = 1;
    a.IPAddress = ip;
    return a;
}

std::unique_ptr<TExperiment> ExperimentTest::Connected(const std::string& address,
                                                       const std::vector<int32_t>& channels, int32_t master) {
    auto e = std::make_unique<TExperiment>();
    // A failed connection is reported with the texts of the boxes shown, but the experiment is
    // still returned, unconnected.
    EXPECT_TRUE(e->OpenConnection(Network(address))) << ::testing::PrintToString(Boxes->Texts());
    e->DeviceComm().Selection().SetChannels(channels, master);
    for (const int32_t ch : channels) {
        TChannelInfos infos{};
        e->DeviceComm().GetChannelInfos(ch, infos, false);
    }
    return e;
}

bool ExperimentTest::LogHas(const std::string& text) {
    for (const auto& entry : foundation::ApplicationLogEntries())
        if (entry.Text.find(text) != std::string::npos) return true;
    return false;
}

std::vector<int32_t> ExperimentTest::TechIDs(const TExperiment& e) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < e.Techniques().Count(); ++i)
        ids.push_back(e.Techniques().GetItem(i)->GetTechID());
    return ids;
}

} // namespace lu::experiments::test
