/*
 * Gives each technique model test a fresh program folder and a working model. SetUp fills the oem
 * folder first, then opens the log, the converters, the technique id table and the factory, and
 * TearDown closes the log again. A test then makes techniques through the factory, may hand them
 * the fake connection, and reads slots, kernel values and log lines back through the helpers. The
 * fake answers from public fields, so a test can change a reply between two calls on the same
 * technique.
 */
#pragma once
// Shared set-up of the technique model tests: a temporary program folder whose oem folder holds the
// generated kernel parameter files, the tables the create routines read, scripted message boxes, and
// a fake connection whose answers each test sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "VqcFile.h"
#include "vqc_key.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "catalogue/OwnTechniques.h"
#include "catalogue/TechniqueCatalogue.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/Technique.h"
#include "techniques/model/TechniqueFactory.h"

namespace lu::techniques::test {

class TFakeCapabilities : public ICapabilities {
public:
    bool Connected = true;
    int32_t Model = 5;
    std::vector<int32_t> Channels{1};
    int32_t Master = -1;
    std::map<int32_t, TChannelInfos> Infos;
    // For the range, bandwidth and compensation checks, 1 lets a setting pass, 0 refuses it and 2
    // refuses it because not all selected channels accept it. OcvAnswer 0 leads to a question to
    // the user instead.
    int32_t IRangeAnswer = 1, ERangeAnswer = 1, OcvAnswer = 1, BandwidthAnswer = 1, IRCompAnswer = 1;
    int32_t BoostAnswer = 0, FreqAnswer = 1;
    double FreqLow = 0.00001, FreqHigh = 1000000;
    int Updates = 0;

    bool IsConnected() const override { return Connected; }
    int32_t DeviceCode() const override { return Model; }
    std::vector<int32_t> SelectedChannels() const override { return Channels; }
    int32_t MasterChannel() const override { return Master; }
    bool GetChannelInfos(int32_t channel, TChannelInfos& infos) const override {
        const auto it = Infos.find(channel);
        if (it == Infos.end()) return false;
        infos = it->second;
        return true;
    }
    int32_t IsIRangeAllowed(int32_t, bool, int32_t) const override { return IRangeAnswer; }
    int32_t IsERangeAllowed(int32_t, const TTechnique&) const override { return ERangeAnswer; }
    int32_t IsOcvInERange(const datafiles::TERangeDef&, bool) const override { return OcvAnswer; }
    int32_t IsBandwidthAllowed(int32_t) const override { return BandwidthAnswer; }
    int32_t IsIRCompModeAllowed(int32_t) const override { return IRCompAnswer; }
    int32_t IsBoostAllowed() const override { return BoostAnswer; }
    // The bounds are written whatever the answer. A FreqAnswer of 0 or more is returned as it is;
    // a negative one makes the fake compare f with the bounds, both included.
    int32_t IsFreqAllowed(double& lo, double& hi, float f) const override {
        lo = FreqLow;
        hi = FreqHigh;
        return FreqAnswer >= 0 ? FreqAnswer : (f >= lo && f <= hi ? 1 : 0);
    }
    bool UpdateParameters(TTechnique&) override {
        ++Updates;
        return true;
    }
};

class TechModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The folder must exist before the copy, since copy_file does not create it. Only .vqc
        // files are taken from the generated folder.
        fs::create_directories(OemDir());
        for (const auto& entry : fs::directory_iterator(LU_GENERATED_OEM_DIR))
            if (entry.path().extension() == ".vqc")
                fs::copy_file(entry.path(), OemDir() + entry.path().filename().string());
        foundation::InitialiseApplicationLog();
        foundation::InitialiseCodeConverters();
        foundation::InitialiseTechIDTable();
        InitialiseTechniqueFactory();
    }
    void TearDown() override { foundation::FinaliseApplicationLog(); }

    std::string OemDir() const { return Tmp.ProgramFolder() + "oem/"; }

    // Writes an enciphered kernel parameter file into the oem folder.
    void WriteVqc(const std::string& name, const std::vector<std::string>& lines) const {
        ASSERT_TRUE(vqc::WriteVqcFile(OemDir() + name, lines, vqc::KVqcPassword));
    }
    static std::string TbLine(float tb) {
        return "tb\t" + std::to_string(static_cast<int32_t>(vqc::SingleToRaw(tb))) + ";";
    }

    // The texts of the "Error" lines of the application log.
    static std::vector<std::string> ErrorLines() {
        std::vector<std::string> lines;
        for (const auto& e : foundation::ApplicationLogEntries())
            if (e.Kind == "Error") lines.push_back(e.Text);
        return lines;
    }
    static bool LogHas(const std::string& text) {
        for (const auto& e : foundation::ApplicationLogEntries())
            if (e.Text.find(text) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<TTechnique> Make(int32_t techID, ICapabilities* comm = nullptr) const {
        return TechniqueFactory().CreateTech(techID, comm);
    }
    // The slot depends on the exp code of the file parameters, so a label must be looked up for
    // each kind of technique, and FileParams must be set.
    static int32_t Slot(const TTechnique& t, const char* entry) {
        return catalogue::TechniqueTables().OwnSlot(t.FileParams->ExpCode(), entry);
    }
    // A kernel value of the master (or second) set, as a number.
    static double KValue(const TKernelParameters& set, const std::string& name, int32_t step = 0) {
        const int32_t i = set.IndexOf(name);
        // EXPECT_GE records the failure but does not stop the test, so a missing name must return
        // here, before the index is used.
        EXPECT_GE(i, 0) << name;
        return i < 0 ? -999 : catalogue::VarToDouble(set.GetValue(i, step));
    }

    // As a member it is built before SetUp runs and destroyed only after TearDown has closed the
    // log.
    lu::test::TTempProgramFolder Tmp;
    lu::test::TScriptedMessageBoxes Boxes;
};

} // namespace lu::techniques::test
