// Every technique the factory makes for a run loads with its defaults on the
// simulated instrument at 127.0.0.1 through the run path's loading routine: the instrument accepts every
// parameter name and type they send; a stack or bipotentiostat technique loads its master file on the
// master channel and its second file on the others.
#include "SimulatedInstruments.h"

#include <filesystem>
#include <map>

#include "foundation/LuTechID.h"
#include "instruments/TechniqueLoading.h"
#include "catalogue/TechniqueCatalogue.h"
#include "techniques/model/Technique.h"
#include "techniques/model/TechniqueFactory.h"

namespace lu::instruments::test {
namespace {

class TechniqueFamiliesLoad : public SimulatedInstrumentTest {
protected:
    void SetUp() override {
        SimulatedInstrumentTest::SetUp();
        foundation::InitialiseTechIDTable();
        techniques::InitialiseTechniqueFactory();
        namespace fs = std::filesystem;
        fs::create_directories(Oem());
        for (const auto& entry : fs::directory_iterator(BuildOemFolder()))
            if (entry.path().extension() == ".vqc")
                fs::copy_file(entry.path(), Oem() + entry.path().filename().string());
        ASSERT_TRUE(Comm.OpenConnection(Network("127.0.0.1"), 5));
    }
    void TearDown() override {
        Comm.CloseConnection(false);
        SimulatedInstrumentTest::TearDown();
    }
    std::string Oem() const { return Folder->ProgramFolder() + "oem/"; }

    // Made for the connection, masks written, loaded as the only technique of the sequence.
    bool Load(int32_t techID, std::vector<int32_t> channels, int32_t master) {
        Comm.Selection().SetChannels(channels, master);
        auto t = techniques::TechniqueFactory().CreateTech(techID, &Caps);
        if (!t) return false;
        std::string msg;
        EXPECT_TRUE(t->UpdateChannelsParameters(msg)) << msg;
        t->SetTechIndx(0);
        return LoadTechnique(Comm, t.get(), true, true);
    }

    // Runs the loaded channels for a moment and gives, for each channel (1-based), the technique id its
    // data carry: the id of the kernel parameter file it runs (a stack's second file has its own).
    std::map<int32_t, int32_t> DataTechIDs(const std::vector<int32_t>& channels) {
        const int32_t id = Comm.GetConnectionId();
        uint8_t mask[16] = {};
        int32_t results[16] = {};
        for (const int32_t ch : channels)
            mask[ch - 1] = 1;
        EXPECT_EQ(SimCtl().SetClockSpeed(0.0), 0);
        EXPECT_EQ(Ondlib()->Vr_StartChannels(id, mask, results, 16), 0);
        EXPECT_EQ(SimCtl().AdvanceClock(0.5), 0);
        std::map<int32_t, int32_t> out;
        for (const int32_t ch : channels) {
            uint32_t buf[1000];
            TDataInfos info{};
            TCurrentValues values{};
            EXPECT_EQ(Ondlib()->Vr_GetData(id, static_cast<uint8_t>(ch - 1), buf, &info, &values), 0);
            out[ch] = info.TechniqueID;
        }
        EXPECT_EQ(Ondlib()->Vr_StopChannels(id, mask, results, 16), 0);
        return out;
    }

    TDeviceComm Comm;
    TDeviceCommCapabilities Caps{Comm};
};

TEST_F(TechniqueFamiliesLoad, EveryTechniqueLoadsWithItsDefaults) {
    const int32_t ids[] = {104, 107, 113, 114, 109, 119, 115, 117, 127, 128, 129, 130, 131, 132, 133, 134,
                           135, 136, 137, 138, 139, 141, 142, 152, 151, 153, 154, 155, 156, 157, 158, 160,
                           500, 501, 502, 173, 159, 169, 170, 171, 167, 168, 172, 161, 163, 165};
    for (const int32_t id : ids) {
        EXPECT_TRUE(Load(id, {1}, -1)) << id << " " << ::testing::PrintToString(Boxes->Texts());
        EXPECT_TRUE(Boxes->Texts().empty()) << id;
        Boxes->Clear();
    }
}

TEST_F(TechniqueFamiliesLoad, StackLoadsItsMasterFileOnTheMasterChannelOnly) {
    // The master channel runs the master file (data of 109), the element channels the second file (108).
    ASSERT_TRUE(Load(109, {1, 2, 3}, 1)) << ::testing::PrintToString(Boxes->Texts());
    EXPECT_EQ(DataTechIDs({1, 2, 3}), (std::map<int32_t, int32_t>{{1, 109}, {2, 108}, {3, 108}}));
    // Without a master every channel runs the master file.
    ASSERT_TRUE(Load(115, {1, 2, 3}, -1)) << ::testing::PrintToString(Boxes->Texts());
    EXPECT_EQ(DataTechIDs({1, 2, 3}), (std::map<int32_t, int32_t>{{1, 115}, {2, 115}, {3, 115}}));

    // Without the second file the element channels cannot be loaded; without the master file nothing can.
    std::filesystem::rename(Oem() + "stackpeisslave.vqc", Oem() + "away.vqc");
    EXPECT_FALSE(Load(109, {1, 2, 3}, 1));
    EXPECT_TRUE(Load(109, {1, 2, 3}, -1)); // no master: every channel runs the master set and file
    std::filesystem::rename(Oem() + "away.vqc", Oem() + "stackpeisslave.vqc");
    std::filesystem::rename(Oem() + "stackpeismaster.vqc", Oem() + "away.vqc");
    EXPECT_FALSE(Load(109, {1, 2, 3}, 1));
    const std::vector<std::string> expected = {
        "Cannot load technique STACK PEIS: file " + Oem() + "stackpeisslave.vqc not found !",
        "Cannot load technique STACK PEIS: file " + Oem() + "stackpeismaster.vqc not found !",
    };
    EXPECT_EQ(Boxes->Texts(), expected);
}

TEST_F(TechniqueFamiliesLoad, BipotentiostatLoadsItsSecondFileOnTheOtherChannels) {
    for (const int32_t id : {161, 163, 165}) {
        EXPECT_TRUE(Load(id, {1, 2}, 1)) << id << " " << ::testing::PrintToString(Boxes->Texts());
        EXPECT_TRUE(Boxes->Texts().empty()) << id;
        Boxes->Clear();
    }
    std::filesystem::rename(Oem() + "cvcaslave.vqc", Oem() + "away.vqc");
    EXPECT_FALSE(Load(161, {1, 2}, 1));
    const std::vector<std::string> expected = {"Cannot load technique CV_CA: file " + Oem() +
                                               "cvcaslave.vqc not found !"};
    EXPECT_EQ(Boxes->Texts(), expected);
    Boxes->Clear();
    EXPECT_TRUE(Load(161, {1}, 1)); // the master channel alone needs only the master file
    std::filesystem::rename(Oem() + "away.vqc", Oem() + "cvcaslave.vqc");
}

TEST_F(TechniqueFamiliesLoad, CvLinearLoadsTheFileOfItsForm) {
    Comm.Selection().SetChannels({1}, -1);
    for (const auto& [id, file] : {std::pair{168, "cva.vqc"}, std::pair{172, "cvau.vqc"}}) {
        auto t = techniques::TechniqueFactory().CreateTech(id, &Caps);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->KernelParams->ParamFile(), Oem() + file);
        t->SetTechIndx(0);
        EXPECT_TRUE(LoadTechnique(Comm, t.get(), true, true)) << id;
    }
}

TEST_F(TechniqueFamiliesLoad, AnUndeclaredParameterIsRefused) {
    // The instrument checks the names against the file: the master set's parameters are not those of the
    // second file.
    Comm.Selection().SetChannels({1, 2}, 1);
    auto t = techniques::TechniqueFactory().CreateTech(109, &Caps);
    ASSERT_NE(t, nullptr);
    std::filesystem::copy_file(Oem() + "stackpeisslave.vqc", Oem() + "stackpeismaster.vqc",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(LoadTechnique(Comm, t.get(), true, true));
    ASSERT_EQ(Boxes->Texts().size(), 1u);
    EXPECT_EQ(
        Boxes->Texts()[0].rfind("Cannot load technique STACK PEIS on channel(s) :\r\n - channel 1: ", 0), 0u)
        << Boxes->Texts()[0];
}

} // namespace
} // namespace lu::instruments::test
