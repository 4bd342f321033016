// Experiments and their list, the current-limit warning, validation, run preparation, the settings
// file and the on-line completion of stack files.
#include "ExperimentFixture.h"
#include "OtherProcess.h"
#include "techniques/model/Services.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <fstream>
#include <thread>

#include "datafiles/DataFileWriter.h"
#include "datafiles/Recording.h"
#include "experiments/AsciiTables.h"
#include "experiments/CurrentLimitWarning.h"
#include "experiments/PlayList.h"
#include "experiments/RunPreparation.h"
#include "experiments/Services.h"
#include "experiments/StackProcessOnLine.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "datafiles/VarCatalogue.h"
#include "instruments/InstrumentCatalogue.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "foundation/UserSettings.h"
#include "platform/IniFile.h"
#include "platform/NamedMutex.h"
#include "techniques/model/KernelParameters.h"

namespace lu::experiments::test {
namespace {

using techniques::TTechnique;

// A technique the factory does not make (TTL, multiplexer, stack ...), with its parameter list.
std::unique_ptr<TTechnique> Bare(int32_t techID, int32_t expCode, techniques::ICapabilities* caps = nullptr) {
    auto t = std::make_unique<TTechnique>(caps, static_cast<uint8_t>(expCode));
    t->FileParams = std::make_unique<catalogue::TFileParameters>(catalogue::TechniqueTables(),
                                                                 static_cast<uint8_t>(expCode));
    t->KernelParams = std::make_unique<techniques::TKernelParameters>(techID, caps);
    t->Settings = std::make_unique<datafiles::TTechniqueSettings>(expCode);
    return t;
}

void Add(TExperiment& e, std::unique_ptr<TTechnique> t) {
    int32_t index = -1;
    ASSERT_TRUE(e.AddTechnique(std::move(t), index));
}

std::string Contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Experiments : public ExperimentTest {};

TEST_F(Experiments, ListNamesAndCounter) {
    TExperimentList list;
    std::vector<TExperiment*> items;
    for (int k = 0; k < 3; ++k) {
        auto e = std::make_unique<TExperiment>();
        items.push_back(e.get());
        list.Add(std::move(e));
    }
    EXPECT_EQ(items[0]->GetExpName(), "Experiment1");
    EXPECT_EQ(items[2]->GetExpName(), "Experiment3");
    list.Remove(items[1]);
    EXPECT_EQ(list.NameCounter(), 4);
    EXPECT_EQ(list.GetItem(5), nullptr);
    list.Remove(items[0]);
    list.Remove(items[2]);
    list.Add(std::make_unique<TExperiment>());
    EXPECT_EQ(list.GetItem(0)->GetExpName(), "Experiment1");
    EXPECT_TRUE(list.GetItem(0)->IsSameExpName("cell characteristics"));
    foundation::GetIniOptions()->Browser = false;
    EXPECT_EQ(list.GetItem(0)->GetExpName(), "Cell Characteristics");
    EXPECT_TRUE(list.IsValid()); // nothing selected
}

TEST_F(Experiments, TechniqueEdits) {
    TExperiment e;
    ASSERT_TRUE(e.AddTechnique(100));
    ASSERT_TRUE(e.AddTechnique(103));
    ASSERT_TRUE(e.AddTechnique(101));
    EXPECT_FALSE(e.AddTechnique(99999));
    EXPECT_FALSE(e.MoveTechniqueDown(2));
    EXPECT_FALSE(e.MoveTechniqueUp(0));
    EXPECT_TRUE(e.MoveTechniqueDown(0));
    EXPECT_EQ(TechIDs(e), (std::vector<int32_t>{103, 100, 101}));
    EXPECT_TRUE(e.MoveTechniqueUp(2));
    EXPECT_EQ(TechIDs(e), (std::vector<int32_t>{103, 101, 100}));
    int32_t index = -1;
    ASSERT_TRUE(e.AddTechnique(Bare(150, 68), index));
    EXPECT_EQ(index, 3);
    index = 1;
    ASSERT_TRUE(e.AddTechnique(Bare(151, 89), index));
    EXPECT_EQ(TechIDs(e), (std::vector<int32_t>{103, 151, 101, 100, 150}));
    EXPECT_FALSE(e.RemoveTechnique(5));
    EXPECT_TRUE(e.RemoveTechnique(1));
    e.RemoveTechniques();
    EXPECT_EQ(e.Techniques().Count(), 0);
    EXPECT_FALSE(e.RemoveTechnique(0));
}

TEST(CurrentLimitWarning, BoardVersionsOfTheTz11) {
    const std::string k250 = "The channel plugged into the instrument is designed to accept a maximum "
                             "continuous current of 250 mA !";
    const std::string k400 = "The channel plugged into the instrument is designed to accept a maximum "
                             "continuous current of 400 mA !";
    EXPECT_EQ(CurrentLimitWarningFor(true, true, 13, 1, true, true, 3), k250);
    EXPECT_EQ(CurrentLimitWarningFor(true, true, 13, 1, true, true, 5), k400);
    EXPECT_EQ(CurrentLimitWarningFor(true, true, 13, 1, true, true, 9), std::nullopt);
    EXPECT_EQ(CurrentLimitWarningFor(false, true, 13, 1, true, true, 3), std::nullopt);
    EXPECT_EQ(CurrentLimitWarningFor(true, true, 5, 1, true, true, 3), std::nullopt);
    EXPECT_EQ(CurrentLimitWarningFor(true, true, 14, 3, true, true, 3), std::nullopt);
}

TEST_F(Experiments, TheCurrentLimitWarningStopsOnceTheUserSaysSo) {
    BindSimulator();
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.11", 13, 2), 0); // a Tz-11
    TChannelInfos board{};
    board.BoardVersion = 3;
    ASSERT_EQ(SimCtl().SetChannelInfos("127.0.0.11", 0, &board), 0);
    foundation::UserSettings().ShowTzboardWarning = true;
    const std::string k250 = "The channel plugged into the instrument is designed to accept a maximum "
                             "continuous current of 250 mA !";
    // Without the form the warning comes in the box that can be told not to come back.
    {
        auto e = Connected("127.0.0.11", {1});
        ASSERT_EQ(Boxes->Shown().size(), 1u);
        EXPECT_EQ(Boxes->Shown()[0].Text, k250);
        EXPECT_TRUE(Boxes->Shown()[0].DontShowAgainDialog);
        EXPECT_TRUE(foundation::UserSettings().ShowTzboardWarning); // not ticked: it comes again
        e->CloseConnection();
    }
    Boxes->Clear();
    Boxes->TickDontShowAgain(true);
    {
        auto e = Connected("127.0.0.11", {1});
        EXPECT_EQ(Boxes->Texts(), std::vector<std::string>{k250});
        e->CloseConnection();
    }
    EXPECT_FALSE(foundation::UserSettings().ShowTzboardWarning);
    Boxes->Clear();
    {
        auto e = Connected("127.0.0.11", {1});
        EXPECT_TRUE(Boxes->Texts().empty());
        e->CloseConnection();
    }
    // An installed form is shown instead, with the board's text.
    foundation::UserSettings().ShowTzboardWarning = true;
    std::vector<std::string> formTexts;
    ExperimentsServices().CurrentLimitForm.Bind([&](const std::string& text) { formTexts.push_back(text); });
    {
        auto e = Connected("127.0.0.11", {1});
        e->CloseConnection();
    }
    ExperimentsServices().CurrentLimitForm.Unbind();
    EXPECT_EQ(formTexts, std::vector<std::string>{k250});
    EXPECT_TRUE(Boxes->Texts().empty());
}

TEST_F(Experiments, OnFarEastSystemsTheTablesAreWrittenWithoutMicroAndSquareSigns) {
    instruments::InitialiseInstrumentCatalogue();
    const auto hasSign = [](const std::string& t) {
        return t.find('\xB5') != std::string::npos || t.find('\xB2') != std::string::npos;
    };
    const auto count = [&](const catalogue::TTechniqueTables& tables, const datafiles::TVarCatalogue& vars) {
        int n = 0;
        for (int code = 1; code <= catalogue::kMaxExpCode; ++code)
            for (int slot = 0; slot < catalogue::NB_PARAM_MAX; ++slot)
                n += hasSign(tables.PARAM_TITLE[code][slot]);
        for (int id = 1; id <= datafiles::kMaxVarId; ++id)
            n += hasSign(vars.VAR_NAME[static_cast<size_t>(id)]) +
                 hasSign(vars.VAR_UNIT[static_cast<size_t>(id)]);
        return n;
    };
    const auto rangeSigns = [&] {
        int n = 0;
        for (int row = 1; row <= instruments::kCurrentRangeNameCount; ++row)
            n += hasSign(instruments::CurrentRangeName(row));
        return n;
    };
    EXPECT_GT(count(*catalogue::BuildTechniqueTables(false), datafiles::BuildVarCatalogue(false)), 0);
    const datafiles::TVarCatalogue ascii = datafiles::BuildVarCatalogue(true);
    EXPECT_EQ(count(*catalogue::BuildTechniqueTables(true), ascii), 0);
    EXPECT_EQ(ascii.VAR_NAME[78], "Cs-2/uF-2");
    EXPECT_EQ(ascii.VAR_UNIT[78], "uF-2");

    ASSERT_GT(rangeSigns(), 0);
    foundation::AsciiMicro = false;
    AsciifyVarTables(); // not such a system: nothing changes
    EXPECT_GT(rangeSigns(), 0);
    foundation::AsciiMicro = true;
    AsciifyVarTables();
    foundation::AsciiMicro = false;
    EXPECT_EQ(rangeSigns(), 0);
    // The start-up names again for the other tests.
    instruments::InitialiseInstrumentCatalogue();
}

TEST_F(Experiments, ValidationOfTheTechniqueSequence) {
    BindSimulator();
    auto e = Connected("127.0.0.1", {5});
    TChannelInfos mux{};
    ASSERT_TRUE(e->DeviceComm().GetChannelInfos(5, mux, false));
    mux.MUXBoard = 1;
    ASSERT_EQ(SimCtl().SetChannelInfos("127.0.0.1", 4, &mux), 0); // channel 5 has a multiplexer
    struct TCase {
        const char* Name;
        std::vector<std::pair<int32_t, int32_t>> Techniques; // (tech id, exp code); factory when code 0
        int32_t Channel;
        std::string Reason; // empty: valid
        int32_t GotoNe = 0; // of every LOOP after the first technique (1-based)
    };
    const std::vector<TCase> cases = {
        {"TO alone", {{151, 89}}, 1, ""},
        {"TI alone", {{152, 88}}, 1, "technique TTL cannot be selected alone"},
        {"TOS alone", {{153, 90}}, 1, "technique TTL cannot be selected alone"},
        {"MIR alone", {{140, 0}}, 1, "technique MIR cannot be selected alone"},
        {"LOOP first", {{150, 0}, {100, 0}}, 1, "technique #0 cannot be a LOOP"},
        {"OCV then LOOP to 0", {{100, 0}, {150, 0}}, 1, ""},
        {"nothing recorded", {{151, 89}, {152, 88}}, 1, "invalid techniques selection"},
        {"no technique", {}, 1, "no technique selected"},
        {"mux techniques without mux", {{100, 0}, {154, 94}, {160, 109}}, 1, "multiplexer not detected"},
        {"mux without techniques", {{100, 0}}, 5, "cannot find multiplexer techniques"},
        {"one MUX two MUX LOOP",
         {{100, 0}, {154, 94}, {160, 109}, {160, 109}},
         5,
         "invalid multiplexer techniques definition"},
        {"MUX without electrode", {{100, 0}, {154, 94}, {160, 109}}, 5, "no electrode selected"},
        {"stack and standard", {{100, 0}, {115, 66}}, 1, "cannot mix stack and standard techniques"},
        {"stack without master", {{115, 66}}, 1, "no master channel defined"},
        {"LOOP back to MIR", {{100, 0}, {140, 0}, {150, 0}}, 1, "cannot link LOOP technique to MIR", 2},
        {"LOOP back before MIR", {{100, 0}, {140, 0}, {150, 0}}, 1, "", 1},
        {"LOOP back to LOOP",
         {{100, 0}, {150, 0}, {101, 0}, {150, 0}},
         1,
         "cannot link LOOP techniques together",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        e->RemoveTechniques();
        e->DeviceComm().Selection().SetChannels({c.Channel}, -1);
        TChannelInfos infos{};
        e->DeviceComm().GetChannelInfos(c.Channel, infos, false);
        for (const auto& [id, code] : c.Techniques) {
            if (code == 0)
                ASSERT_TRUE(e->AddTechnique(id));
            else
                Add(*e, Bare(id, code, e->Capabilities()));
        }
        for (size_t i = 1; i < c.Techniques.size(); ++i)
            if (c.Techniques[i].first == 150)
                e->Techniques()
                    .GetItem(static_cast<int32_t>(i))
                    ->FileParams->SetValue(0, catalogue::TVariant(c.GotoNe));
        std::string reason;
        bool recording = false;
        EXPECT_EQ(e->IsExperimentValid(reason, recording), c.Reason.empty());
        EXPECT_EQ(reason, c.Reason);
    }
}

TEST_F(Experiments, StackExperimentsNeedFirmwareNine) {
    BindSimulator();
    for (const int32_t firmware : {895, 900}) {
        SCOPED_TRACE(firmware);
        TDeviceInfos infos{};
        infos.DeviceCode = 5;
        infos.NbOfChannels = 16;
        infos.CPU = 1; // a board that takes no firmware from the program
        infos.FirmwareVersion = firmware;
        ASSERT_EQ(SimCtl().SetDeviceInfos("127.0.0.1", &infos), 0);
        auto e = Connected("127.0.0.1", {1, 2}, 1);
        Add(*e, Bare(115, 66, e->Capabilities()));
        Boxes->Clear();
        const bool valid = e->IsValid();
        EXPECT_EQ(valid, firmware == 900) << ::testing::PrintToString(Boxes->Texts());
        if (!valid) {
            ASSERT_EQ(Boxes->Texts().size(), 1u);
            EXPECT_EQ(Boxes->Texts()[0].rfind("Cannot run experiment: wrong ", 0), 0u);
            EXPECT_NE(
                Boxes->Texts()[0].find(" firmware version, V8.95 found, V9.xx (or more) expected for stack"),
                std::string::npos);
        }
        e->CloseConnection();
    }
}

TEST_F(Experiments, DataFilesOfTwoChannelsAndALoop) {
    TExperiment e;
    ASSERT_TRUE(e.AddTechnique(100));
    ASSERT_TRUE(e.AddTechnique(150));
    ASSERT_TRUE(e.AddTechnique(101));
    e.DeviceComm().Selection().SetChannels({2, 5}, -1);
    e.SetDataFilePath(Tmp.Root() + "cell.kxr");
    std::string reason;
    ASSERT_TRUE(e.UpdateSaveFiles(true, reason)) << reason;
    const auto names = e.GetFilesName();
    ASSERT_EQ(names.size(), 6u);
    int named = 0;
    for (const auto& n : names)
        if (!n.empty()) {
            ++named;
            EXPECT_TRUE(std::filesystem::exists(n)) << n;
        }
    EXPECT_EQ(named, 4);
    EXPECT_EQ(names[0], Tmp.Root() + "cell_ch2_01_OCV.kxr");
    EXPECT_EQ(names[1], "");

    // Answering No to the replace question leaves everything and shows nothing more.
    Boxes->Answer({platform::IDNO});
    EXPECT_FALSE(e.UpdateSaveFiles(true, reason));
    EXPECT_EQ(reason, "");
    EXPECT_EQ(Boxes->Texts().size(), 1u);
    EXPECT_EQ(Boxes->Texts()[0].rfind("Replace existing file(s) :", 0), 0u);
}

// A second copy of the program saving over the files of a run that the first copy records is refused
// before anything is touched, with the file and the recording copy named.
TEST_F(Experiments, FilesRecordedByAnotherCopyAreNotReplaced) {
    std::string reason;
    std::vector<std::string> names;
    {
        TExperiment e; // its files made; gone, it holds them no more
        ASSERT_TRUE(e.AddTechnique(100));
        ASSERT_TRUE(e.AddTechnique(101));
        e.DeviceComm().Selection().SetChannels({1}, -1);
        e.SetDataFilePath(Tmp.Root() + "busy.kxr");
        ASSERT_TRUE(e.UpdateSaveFiles(false, reason)) << reason;
        names = e.GetFilesName();
    }
    ASSERT_EQ(names.size(), 2u);
    const std::string recorded = Contents(names[1]);
    // Another copy of the program records the second file.
    lu::test::TOtherProcess copy([file = names[1]] {
        std::string why;
        return (new datafiles::TRecordingLocks)->Take({file}, why); // kept until the process ends
    });
    ASSERT_TRUE(copy.Holding());

    TExperiment second;
    ASSERT_TRUE(second.AddTechnique(100));
    ASSERT_TRUE(second.AddTechnique(101));
    second.DeviceComm().Selection().SetChannels({1}, -1);
    second.SetDataFilePath(Tmp.Root() + "busy.kxr");
    Boxes->Clear();
    EXPECT_FALSE(second.UpdateSaveFiles(false, reason));
    EXPECT_EQ(reason, "the file " + names[1] + " is being recorded by another copy of the program (process " +
                          std::to_string(copy.Pid()) + ")");
    EXPECT_TRUE(Boxes->Texts().empty()); // not even asked to replace
    EXPECT_EQ(Contents(names[1]), recorded);
    copy.Quit();
    Boxes->Answer({platform::IDYES});
    EXPECT_TRUE(second.UpdateSaveFiles(false, reason)) << reason;
}

TEST_F(Experiments, SettingsFileKeys) {
    TExperiment e;
    ASSERT_TRUE(e.AddTechnique(100));
    ASSERT_TRUE(e.AddTechnique(150));
    ASSERT_TRUE(e.AddTechnique(101));
    auto& loop = *e.Techniques().GetItem(1)->FileParams;
    loop.SetValue(0, catalogue::TVariant(int32_t(0)));
    loop.SetValue(1, catalogue::TVariant(int32_t(3)));
    e.DeviceComm().Selection().SetChannels({1}, -1);
    e.SetDataFilePath(Tmp.Root() + "seq.kxr");
    std::string reason;
    ASSERT_TRUE(e.UpdateSaveFiles(false, reason)) << reason;
    const std::string kxs = Tmp.Root() + "seq.kxs";
    EXPECT_EQ(Contents(kxs).rfind("ONDRIX LUVENOR SETTING FILE\r\n", 0), 0u);
    const platform::TIniFile ini(kxs);
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "TECHNIQUE0", ""), e.GetFilesName()[0]);
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "TECHNIQUE2", ""), e.GetFilesName()[2]);
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "TECHNIQUE1", ""), "150");
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "PARAM10", ""), "0");
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "PARAM11", ""), "3");

    // Loading: inline techniques with their values, files with the ask flag for the first only; a
    // missing key keeps the default (logged), and the reading stops at the first missing position.
    {
        platform::TIniFile edit(kxs);
        edit.DeleteKey("TECHNIQUES", "PARAM11");
        edit.WriteString("TECHNIQUES", "PARAM10", "2");
        edit.WriteString("TECHNIQUES", "TECHNIQUE4", "orphan.kxr");
        edit.WriteString("TECHNIQUES", "UNKNOWNKEY", "x");
        ASSERT_TRUE(edit.UpdateFile());
    }
    TExperiment loaded;
    std::vector<std::string> calls;
    TPlayList::LoadPlaylist(
        loaded, kxs, [&] { calls.push_back("clear"); },
        [&](int32_t id, const std::string& file, bool ask, int32_t index) {
            calls.push_back(std::to_string(id) + (file.empty() ? "" : " file") + (ask ? " ask" : "") + " " +
                            std::to_string(index));
            loaded.AddTechnique(id >= 0 ? id : 100); // a file's technique keeps its place
        });
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "-1 file ask -1", "150 ask -1", "-1 file -1"}));
    EXPECT_TRUE(LogHas("1 key missing or unreadable, the default values are kept: PARAM11"));
}

// The settings file is replaced whole: it was deleted and then written key by key, so a writer that
// could not finish (here: the file's ini lock held elsewhere) left only its first line.
TEST_F(Experiments, SettingsFileIsReplacedWhole) {
    TExperiment e;
    ASSERT_TRUE(e.AddTechnique(100));
    ASSERT_TRUE(e.AddTechnique(150));
    ASSERT_TRUE(e.AddTechnique(101));
    e.DeviceComm().Selection().SetChannels({1}, -1);
    e.SetDataFilePath(Tmp.Root() + "whole.kxr");
    const std::string kxs = Tmp.Root() + "whole.kxs";
    Tmp.WriteFile("whole.kxs", "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\nTECHNIQUE0=old.kxr\r\n");
    std::atomic<int> stage{0};
    std::thread holder([&] {
        platform::TNamedMutex lock("ini-" + kxs);
        if (lock.Acquire(std::chrono::milliseconds(1000))) stage = 1;
        while (stage != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.Release();
    });
    while (stage == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string reason;
    Boxes->Answer({platform::IDYES});
    const bool saved = e.UpdateSaveFiles(false, reason);
    stage = 2;
    holder.join();
    ASSERT_TRUE(saved) << reason;
    const platform::TIniFile ini(kxs);
    EXPECT_EQ(Contents(kxs).rfind("ONDRIX LUVENOR SETTING FILE\r\n", 0), 0u);
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "TECHNIQUE0", ""), e.GetFilesName()[0]);
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "TECHNIQUE1", ""), "150");
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "TECHNIQUE2", ""), e.GetFilesName()[2]);
    // No scratch file stays beside it.
    for (const auto& entry : std::filesystem::directory_iterator(Tmp.Root()))
        EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
}

// The scratch file of a settings-file save killed on the way is removed by the next save beside it, once
// nobody has written it for a while; a recent one, and a name no save makes, stay.
TEST_F(Experiments, TheNextSettingsSaveRemovesTheScratchOfAKilledOne) {
    namespace fs = std::filesystem;
    TExperiment e;
    ASSERT_TRUE(e.AddTechnique(100));
    ASSERT_TRUE(e.AddTechnique(101));
    e.DeviceComm().Selection().SetChannels({1}, -1);
    e.SetDataFilePath(Tmp.Root() + "scratch.kxr");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const struct {
        const char* Name;
        bool Old, Goes;
    } files[] = {
        {".~kxsAbC123.tmp", true, true}, {".~kxsDdd444.tmp", false, false}, {".~kxs12345!.tmp", true, false}};
    for (const auto& f : files) {
        Tmp.WriteFile(f.Name, "[TECHNIQUES]\r\nTECHNIQUE0=1");
        if (f.Old) fs::last_write_time(Tmp.Root() + f.Name, old);
    }
    std::string reason;
    ASSERT_TRUE(e.UpdateSaveFiles(false, reason)) << reason;
    EXPECT_TRUE(fs::exists(Tmp.Root() + "scratch.kxs"));
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(Tmp.Root() + f.Name), !f.Goes) << f.Name;
}

// Values of a settings file pass the limits of the forms that edit them: a value out of range is
// refused with its field's name and range (the technique keeps its value), the rest still loads; a
// "goto Ne" of the smallest integer no longer overflows the validation's step back.
TEST_F(Experiments, SettingsFileValuesOutOfRangeAreRefused) {
    Tmp.WriteFile("range.kxs", "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\n"
                               "TECHNIQUE0=140\r\nPARAM00=1e308\r\nPARAM01=-5\r\nPARAM02=300\r\n"
                               "TECHNIQUE1=150\r\nPARAM10=-2147483648\r\nPARAM11=3\r\n"
                               "TECHNIQUE2=140\r\nPARAM20=12.5\r\nPARAM21=100\r\nPARAM22=1\r\n");
    TExperiment loaded;
    Boxes->Clear();
    TPlayList::LoadPlaylist(
        loaded, Tmp.Root() + "range.kxs", [] {},
        [&](int32_t id, const std::string&, bool, int32_t) { loaded.AddTechnique(id); });
    ASSERT_EQ(loaded.Techniques().Count(), 3);
    const auto value = [&](int32_t position, int32_t param) {
        return catalogue::VarToDouble(loaded.Techniques().GetItem(position)->FileParams->GetValue(param, 0));
    };
    EXPECT_EQ(value(0, 0), 0); // defaults kept
    EXPECT_EQ(value(0, 1), 85);
    EXPECT_EQ(value(0, 2), 0);
    EXPECT_EQ(value(1, 0), 1);
    EXPECT_EQ(value(1, 1), 3); // the rest of the file loads
    EXPECT_EQ(value(2, 0), 12.5);
    EXPECT_EQ(value(2, 1), 100);
    EXPECT_EQ(value(2, 2), 1);
    ASSERT_EQ(Boxes->Texts().size(), 1u);
    const std::string text = Boxes->Texts()[0];
    for (const char* part : {"range.kxs", "\"Ru (Ohm)\" = 1E308 is out of its range 0 to 100000",
                             "\"Rcomp.level (%)\" = -5 is out of its range 0 to 100",
                             "\"Rcomp.mode\" = 300 is out of its range 0 to 1",
                             "\"goto Ne\" = -2147483648 is out of its range 1 to 2000"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;

    // Whatever a loop holds, the validation steps back without overflow.
    TExperiment e;
    ASSERT_TRUE(e.AddTechnique(100));
    ASSERT_TRUE(e.AddTechnique(150));
    e.DeviceComm().Selection().SetChannels({1}, -1);
    for (int32_t gotoNe : {INT32_MIN, INT32_MAX, 0, -1}) {
        e.Techniques().GetItem(1)->FileParams->SetValue(0, catalogue::TVariant(gotoNe));
        std::string reason;
        bool recording = false;
        e.IsExperimentValid(reason, recording);
        EXPECT_NE(reason, "cannot link LOOP techniques together") << gotoNe;
    }
}

TEST_F(Experiments, SettingsFileRefusals) {
    TExperiment e;
    for (int k = 0; k < 13; ++k)
        ASSERT_TRUE(e.AddTechnique(k == 1 || k == 10 || k == 12 ? 150 : 100));
    e.DeviceComm().Selection().SetChannels({1}, -1);
    e.SetDataFilePath(Tmp.Root() + "many.kxr");
    std::string reason;
    ASSERT_TRUE(e.UpdateSaveFiles(false, reason)) << reason;

    // A parameter of three steps at position 12 takes one key per step.
    auto& params = *e.Techniques().GetItem(12)->FileParams;
    params.SetNbSteps(3);
    params.SetValue(1, 2, catalogue::TVariant(int32_t(7)));
    Boxes->Answer({platform::IDYES});
    ASSERT_TRUE(e.UpdateSaveFiles(false, reason)) << reason;
    const platform::TIniFile ini(Tmp.Root() + "many.kxs");
    EXPECT_EQ(ini.ReadString("TECHNIQUES", "PARAM1212", ""), "7");
    EXPECT_TRUE(ini.ValueExists("TECHNIQUES", "PARAM1210"));
    EXPECT_TRUE(ini.ValueExists("TECHNIQUES", "PARAM1211"));
    EXPECT_FALSE(ini.ValueExists("TECHNIQUES", "PARAM121"));

    // Two steps at position 1 give "PARAM100" and "PARAM101", the keys of position 10's parameters: the
    // shared keys are left out and said so in comments, the rest is written and the run goes on.
    e.Techniques().GetItem(1)->FileParams->SetNbSteps(2);
    e.Techniques().GetItem(1)->FileParams->SetValue(1, 1, catalogue::TVariant(int32_t(9)));
    Boxes->Answer({platform::IDYES});
    EXPECT_TRUE(e.UpdateSaveFiles(false, reason)) << reason;
    {
        const platform::TIniFile shared(Tmp.Root() + "many.kxs");
        EXPECT_FALSE(shared.ValueExists("TECHNIQUES", "PARAM100"));
        EXPECT_FALSE(shared.ValueExists("TECHNIQUES", "PARAM101"));
        EXPECT_EQ(shared.ReadString("TECHNIQUES", "PARAM111", ""), "9");
        EXPECT_EQ(shared.ReadString("TECHNIQUES", "TECHNIQUE10", ""), "150");
        const std::string text = Tmp.ReadFile("many.kxs");
        for (const char* note : {"\r\n; PARAM100 not stored: shared by parameters of the techniques at "
                                 "positions 1 and 10\r\n",
                                 "\r\n; PARAM101 not stored: shared by parameters of the techniques at "
                                 "positions 1 and 10\r\n"})
            EXPECT_NE(text.find(note), std::string::npos) << text;
    }

    // A run refused once its files are made (here the settings file cannot be written) leaves none of
    // them behind, and the files of the run before, which it was to replace, are as they were.
    const auto names = e.GetFilesName();
    std::map<std::string, std::string> before;
    for (const auto& name : names)
        if (!name.empty()) before[name] = Tmp.ReadFile(std::filesystem::path(name).filename().string());
    std::filesystem::remove(Tmp.Root() + "many.kxs");
    std::filesystem::create_directories(Tmp.Root() + "many.kxs/in-the-way");
    Boxes->Answer({platform::IDYES});
    EXPECT_FALSE(e.UpdateSaveFiles(false, reason));
    EXPECT_NE(reason.find("many.kxs"), std::string::npos) << reason;
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(Tmp.ReadFile(std::filesystem::path(name).filename().string()), bytes) << name;
    std::filesystem::remove_all(Tmp.Root() + "many.kxs");

    // Foreign settings files, raw files that cannot be read (in capitals: the letter case of the extension
    // does not matter) and missing files.
    Tmp.WriteFile("other.kxs", "ondrix setting file\r\n[TECHNIQUES]\r\nTechnique0=150\r\n");
    Tmp.WriteFile("RAW.KXR", "x");
    int added = 0;
    const auto add = [&](int32_t, const std::string&, bool, int32_t) { ++added; };
    TExperiment target;
    Boxes->Clear();
    TPlayList::LoadPlaylist(
        target, Tmp.Root() + "other.kxs", [] {}, add);
    TPlayList::LoadPlaylist(
        target, Tmp.Root() + "RAW.KXR", [] {}, add);
    TPlayList::LoadPlaylist(
        target, Tmp.Root() + "none.kxs", [] {}, add);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(Boxes->Texts(),
              (std::vector<std::string>{
                  Tmp.Root() + "other.kxs is an ONDRIX File and incompatible with ONDRIX Luvenor !",
                  "Cannot read file RAW.KXR header !", Tmp.Root() + "none.kxs file does not exist !"}));
}

// A file given the settings extension that lists no technique is refused before the experiment loses
// anything: one error box names the file and the reason.
TEST_F(Experiments, SettingsFileWithoutTechniquesIsRefused) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"notes.kxs", "time/s,Ewe/V,I/mA\r\n0.1,0.2,0.049917\r\n"},
        {"empty.kxs", ""},
        {"header.kxs", "ONDRIX LUVENOR SETTING FILE\r\n[TECHNIQUES]\r\n"},
        {"other.kxs", "ONDRIX LUVENOR SETTING FILE\r\n[OTHER]\r\nTECHNIQUE0=150\r\n"},
        {"binary.kxs", std::string("\0\xff\x01[TECHNIQUES\n\0", 16)},
    };
    for (const auto& [name, bytes] : cases) {
        Tmp.WriteFile(name, bytes);
        int cleared = 0, added = 0;
        TExperiment target;
        Boxes->Clear();
        TPlayList::LoadPlaylist(
            target, Tmp.Root() + name, [&] { ++cleared; },
            [&](int32_t, const std::string&, bool, int32_t) { ++added; });
        EXPECT_EQ(cleared, 0) << name;
        EXPECT_EQ(added, 0) << name;
        EXPECT_EQ(Boxes->Texts(),
                  std::vector<std::string>{Tmp.Root() + name +
                                           " is not an experiment settings file: it lists no technique !"})
            << name;
    }
}

TEST_F(Experiments, MultiplexerLoopsTakeTheirMultiplexer) {
    TExperiment e;
    Add(e, Bare(160, 109));
    Add(e, Bare(154, 94));
    EXPECT_FALSE(e.UpdateMUXLOOPTechnique());
    e.RemoveTechniques();
    for (int k = 0; k < 2; ++k) {
        auto mux = Bare(154, 94);
        auto loop = Bare(160, 109);
        loop->FileParams->SetNbSteps(1);
        Add(e, std::move(mux));
        Add(e, std::move(loop));
    }
    // Two electrodes selected on the second multiplexer.
    Tmp.WriteFile("m.mtrx",
                  "<fileinfo company=\"varnolith\" type=\"matrixconfigfile\"><matrice configname=\"M\" "
                  "colonne=\"2\" ligne=\"1\" nbelec=\"2\" nbwell=\"1\"><e Row=\"0\" Col=\"0\" numelec=\"1\" "
                  "numpad=\"1\" idwell=\"0\"/><e Row=\"0\" Col=\"1\" numelec=\"2\" numpad=\"2\" "
                  "idwell=\"0\"/></matrice></fileinfo>");
    e.SetMatrixConfigFile(*e.Techniques().GetItem(2), Tmp.Root() + "m.mtrx");
    e.MatrixConfigOf(*e.Techniques().GetItem(2)).GetMatrix().At(0, 0)->Selected = 1;
    e.MatrixConfigOf(*e.Techniques().GetItem(2)).GetMatrix().At(1, 0)->Selected = 1;
    EXPECT_TRUE(e.IsMUXZeroElecSelected()); // the first has none
    ASSERT_TRUE(e.UpdateMUXLOOPTechnique());
    const auto value = [&](int32_t t, int32_t p) {
        return catalogue::VarToInt64(e.Techniques().GetItem(t)->FileParams->GetValue(p, 0));
    };
    EXPECT_EQ(value(1, 0), 0);
    EXPECT_EQ(value(1, 1), 0);
    EXPECT_EQ(value(3, 0), 2);
    EXPECT_EQ(value(3, 1), 1);
}

TEST_F(Experiments, HardwareConfigurationOfAStack) {
    datafiles::TAdvancedParams adv;
    adv.SetU8(datafiles::TAdvancedParams::oConnectionSet, 1);
    adv.SetU8(datafiles::TAdvancedParams::oConnectionMode, 1); // CE to ground
    const auto& codes = foundation::ElectrodeConnectionCodes();
    const auto stack = BuildHardConfs(adv, true, {3, 1, 2}, 1);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[1].ElectConn, codes.FCodeToKCode(1));
    EXPECT_EQ(stack[0].ElectConn, codes.FCodeToKCode(0));
    EXPECT_EQ(stack[2].ElectConn, codes.FCodeToKCode(0));
    const auto plain = BuildHardConfs(adv, false, {3, 1}, -1);
    EXPECT_EQ(plain[0].ElectConn, codes.FCodeToKCode(1));
    EXPECT_EQ(plain[1].ElectConn, codes.FCodeToKCode(1));
    adv.SetU8(datafiles::TAdvancedParams::oConnectionSet, 0);
    EXPECT_EQ(BuildHardConfs(adv, false, {1}, -1)[0].ElectConn, codes.DefaultCode());

    const auto infos = BuildExperimentInfos(true, 0xA1B2C3D4u, "");
    EXPECT_EQ(infos.Bytes[0], 1);
    EXPECT_EQ(infos.Bytes[4], 0xD4);
    EXPECT_EQ(infos.Bytes[7], 0xA1);
}

TEST_F(Experiments, Generation4ModelsDropTheExtraRecordsWithoutOptions) {
    BindSimulator();
    ASSERT_EQ(SimCtl().DefineInstrument("127.0.0.2", 12, 2), 0);
    auto e = Connected("127.0.0.2", {1});
    ASSERT_TRUE(e->DeviceComm().IsConnected());
    ASSERT_TRUE(e->AddTechnique(103));
    auto* t = e->Techniques().GetItem(0);
    for (const int32_t id : {9, 16, 17, 20, 5, 13, 39}) {
        t->FileParams->AddFileVar(id);
        t->KernelParams->AddBufVar(id, 0);
    }
    e->SetDataFilePath(Tmp.Root() + "g4.kxr");
    std::string reason;
    ASSERT_TRUE(e->UpdateSaveFiles(false, reason)) << reason;
    std::vector<int32_t> buffer;
    t->GetKernelBufVar(buffer, true, 0);
    for (const int32_t id : kGen4RemovedVars) {
        EXPECT_EQ(std::count(t->FileParams->FileVars().begin(), t->FileParams->FileVars().end(), id), 0)
            << id;
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), id), 0) << id;
    }
    // With the options, their variables come back in order.
    datafiles::TRecordOptions options;
    options.SetU8(datafiles::TRecordOptions::oRecEce, 1);
    options.SetU8(datafiles::TRecordOptions::oRecIRange, 1);
    EXPECT_EQ(RecordVarIds(options, 2, 57), (std::vector<int32_t>{9, 39}));
    options.SetU8(datafiles::TRecordOptions::oRecControl, 1);
    EXPECT_EQ(RecordVarIds(options, 1, 123), (std::vector<int32_t>{9, 20, 5, 39}));
}

class StackFiles : public ExperimentTest {
protected:
    using TStackPoints = std::vector<std::vector<double>>; // a value per variable, point by point
    struct TStackFile {
        int32_t Code;
        std::vector<uint16_t> Vars;
        TStackPoints Points;
    };
    void TearDown() override {
        ExperimentsServices().StackClock.Bind(nullptr);
        ExperimentTest::TearDown();
    }
    // One master (channel 1) and one slave (channel 2) file of a stack technique, each with its exp code,
    // its variables and its points.
    void MakeFiles(const TStackFile& master, const TStackFile& slave, int32_t masterChannel = 1) {
        Exp = std::make_unique<TExperiment>();
        Add(*Exp, Bare(115, 66));
        Exp->DeviceComm().Selection().SetChannels({1, 2}, masterChannel);
        Exp->SetDataFilePath(Tmp.Root() + "stack" + std::to_string(++Pairs) + ".kxr");
        techniques::TechModelServices().InitSaveFile.Bind([&](const std::string& name, int, TTechnique&,
                                                              bool useSecond, std::string& msg, bool,
                                                              const TDeviceInfos&) {
            const TStackFile& file = useSecond ? slave : master;
            datafiles::TDataFileRec rec;
            datafiles::TFileVarRec header;
            datafiles::ClearFileRecord(header, rec);
            rec.FileName = name;
            header = Header(file.Vars);
            datafiles::TCellCharacteristics cell;
            return datafiles::CreateEmptyDataFile(rec, header, cell, file.Code, msg);
        });
        std::string reason;
        ASSERT_TRUE(Exp->UpdateSaveFiles(false, reason)) << reason;
        techniques::TechModelServices().InitSaveFile.Bind(nullptr);
        const auto& channels = Exp->SaveFiles().Channels();
        const size_t slaveEntry = masterChannel == 1 ? 1 : 0;
        Append(channels[1 - slaveEntry].Files[0].FileName, master.Vars, master.Points);
        Append(channels[slaveEntry].Files[0].FileName, slave.Vars, slave.Points);
    }
    // A scan's pair: each point (time, cycle); the slave's cycles 99 until completed.
    void Make(int32_t masterCode, const std::vector<std::pair<double, double>>& master,
              const std::vector<double>& slaveTimes, int32_t masterChannel = 1) {
        TStackFile m{masterCode, {4, 24}, {}}, s{66, {4, 24}, {}};
        for (const auto& [t, c] : master)
            m.Points.push_back({t, c});
        for (double t : slaveTimes)
            s.Points.push_back({t, 99});
        MakeFiles(m, s, masterChannel);
    }
    static datafiles::TFileVarRec Header(const std::vector<uint16_t>& ids) {
        datafiles::TFileVarRec vars;
        vars.NbVar = static_cast<uint8_t>(ids.size());
        for (size_t k = 0; k < ids.size(); ++k)
            vars.VarIds[k] = ids[k];
        return vars;
    }
    // The points appended as the recording stores them, each value in its variable's width.
    static void Append(const std::string& file, const std::vector<uint16_t>& ids,
                       const TStackPoints& points) {
        std::vector<uint8_t> bytes;
        for (const auto& point : points)
            for (size_t k = 0; k < ids.size(); ++k) {
                uint8_t b[8];
                const int width = datafiles::VarStorageWidth(ids[k]);
                if (width == 8) {
                    std::memcpy(b, &point[k], 8);
                } else {
                    const float f = static_cast<float>(point[k]);
                    std::memcpy(b, &f, 4);
                }
                bytes.insert(bytes.end(), b, b + width);
            }
        std::string reason;
        ASSERT_TRUE(datafiles::AppendDataToSaveFile(file, Header(ids), bytes.data(),
                                                    static_cast<int32_t>(bytes.size()), reason))
            << reason;
    }
    // Calls `process` (one call of the processing, its budget a few ms or none) again and again, the run
    // over, until a call reports done; the processing's clock moves a millisecond at each look, so that a
    // call stops in the middle of its search. The number of calls made.
    int ProcessInShortCalls(const std::function<bool(TStackProcessOnLine&, bool&)>& process) {
        int64_t ticks = 0;
        ExperimentsServices().StackClock.Bind([&ticks] { return ++ticks; });
        TStackProcessOnLine processing(*Exp);
        bool done = false;
        int calls = 0;
        while (!done && calls < 100) {
            EXPECT_TRUE(process(processing, done));
            ++calls;
        }
        ExperimentsServices().StackClock.Bind(nullptr);
        return calls;
    }
    std::vector<int32_t> SlaveCycles() {
        bool failed = false;
        datafiles::TKXRfile f(Exp->SaveFiles().Channels()[1].Files[0].FileName, failed);
        std::vector<int32_t> cycles;
        for (int32_t i = 0; i < f.GetNbPts(); ++i) {
            int32_t c = -1;
            f.GetCycle(i, c);
            cycles.push_back(c);
        }
        return cycles;
    }
    std::unique_ptr<TExperiment> Exp;
    int Pairs = 0; // the pairs made so far, each in files of its own
};

TEST_F(StackFiles, ScanSlavesTakeTheMastersCycles) {
    Make(66, {{1, 0}, {2, 0}, {3, 1}, {4, 1}}, {0.5, 2.5, 3.5, 5.0});
    TStackProcessOnLine processing(*Exp);
    bool done = false;
    EXPECT_TRUE(processing.ProcessStackSCAN(1000, 1, done, 0, 0));
    EXPECT_TRUE(done);
    // Before the first master point: cycle 0; after the last, the run being over: the last cycle.
    EXPECT_EQ(SlaveCycles(), (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(Exp->StackProgress(1, 0)->NextSlavePoint, 4);
}

// A call whose budget runs out in the middle of its search for the master's point leaves the slave points
// it has not reached to the next call, also once the run is over: a scan's points take the cycles of their
// own times, an impedance's the stack's current at their times and, at their frequencies, the
// impedances the stack's current gives. A call of no budget (one shared among many files) takes a step.
TEST_F(StackFiles, ACallCutShortByItsBudgetLeavesTheRestToTheNext) {
    Make(66, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}}, {1.5, 2.5, 3.5, 4.5, 5.5});
    const int scanCalls = ProcessInShortCalls(
        [](TStackProcessOnLine& p, bool& done) { return p.ProcessStackSCAN(0, 1, done, 0, 0); });
    EXPECT_EQ(SlaveCycles(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_GT(scanCalls, 2);

    // Master: time, frequency, Istack, |Istack|, Phase(I); slave: time, frequency, Istack, |Istack|, then
    // |E21|, Phase(Z21), |Z21|, Re(Z21), -Im(Z21), |E32|, Phase(Z32), |Z32|, Re(Z32), -Im(Z32).
    TStackFile master{64, {4, 32, 104, 164, 167}, {}};
    TStackFile slave{64, {4, 32, 104, 164, 105, 106, 109, 110, 111, 107, 108, 113, 114, 115}, {}};
    for (int t = 1; t <= 6; ++t)
        master.Points.push_back({double(t), 0, t * 1e-3, t * 1e-3, 0});
    master.Points.push_back({7, 1000, 0.01, 0.01, 0.5});
    master.Points.push_back({8, 100, 0.02, 0.02, 0.5});
    for (const double t : {1.5, 2.5, 3.5, 4.5, 5.5})
        slave.Points.push_back({t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    slave.Points.push_back({7, 1000, 0, 0, 1, 0.5, 0, 0, 0, 2, 0.5, 0, 0, 0});
    slave.Points.push_back({8, 100, 0, 0, 1, 0.5, 0, 0, 0, 2, 0.5, 0, 0, 0});
    MakeFiles(master, slave);
    const int eisCalls = ProcessInShortCalls(
        [](TStackProcessOnLine& p, bool& done) { return p.ProcessStackEIS(2, 1, done, 0, 0); });
    EXPECT_GT(eisCalls, 2);
    const std::string name = Exp->SaveFiles().Channels()[1].Files[0].FileName;
    const std::vector<double> istack = FileColumn(name, 104), z21 = FileColumn(name, 109),
                              z32 = FileColumn(name, 113);
    const std::vector<double> expected = {1.5e-3, 2.5e-3, 3.5e-3, 4.5e-3, 5.5e-3, 0.01, 0.02};
    ASSERT_EQ(istack.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(istack[k], expected[k], 1e-6 * expected[k]) << "point " << k;
    ASSERT_EQ(z21.size(), expected.size());
    EXPECT_NEAR(z21[5], 100, 1e-3);
    EXPECT_NEAR(z21[6], 50, 1e-3);
    EXPECT_NEAR(z32[5], 200, 1e-3);
    EXPECT_NEAR(z32[6], 100, 1e-3);
}

// After the run, an element's impedance point at a frequency the master never recorded is left as recorded,
// and the points after it still take the stack's current and impedances at their own frequencies: also when
// the search for it was cut short by the budget, or went through the whole master while the run went.
TEST_F(StackFiles, AnElementPointAtAFrequencyTheMasterLacksHoldsUpNoLaterPoint) {
    TStackFile master{64, {4, 32, 104, 164, 167}, {}};
    TStackFile slave{64, {4, 32, 104, 164, 105, 106, 109, 110, 111, 107, 108, 113, 114, 115}, {}};
    master.Points.push_back({1, 1000, 0.01, 0.01, 0.5});
    master.Points.push_back({2, 100, 0.02, 0.02, 0.5});
    master.Points.push_back({3, 10, 0.04, 0.04, 0.5});
    for (const auto& [t, f] :
         std::vector<std::pair<double, double>>{{1, 1000}, {1.5, 500}, {2, 100}, {3, 10}})
        slave.Points.push_back({t, f, 0, 0, 1, 0.5, 0, 0, 0, 2, 0.5, 0, 0, 0});
    struct TCase {
        int32_t Budget;
        bool SearchedDuringTheRun; // the run left the search for point 1 at the master's end
    };
    for (const TCase c : {TCase{1000, false}, TCase{0, false}, TCase{1000, true}}) {
        SCOPED_TRACE(testing::Message() << c.Budget << " " << c.SearchedDuringTheRun);
        MakeFiles(master, slave);
        if (c.SearchedDuringTheRun) *Exp->StackProgress(1, 0) = {1, 3, 1};
        ProcessInShortCalls(
            [&c](TStackProcessOnLine& p, bool& done) { return p.ProcessStackEIS(c.Budget, 1, done, 0, 0); });
        const std::string name = Exp->SaveFiles().Channels()[1].Files[0].FileName;
        const std::vector<double> istack = FileColumn(name, 104), z21 = FileColumn(name, 109);
        ASSERT_EQ(z21.size(), 4u);
        if (!c.SearchedDuringTheRun) {
            EXPECT_NEAR(z21[0], 100, 1e-3);
        }
        EXPECT_EQ(istack[1], 0); // as recorded
        EXPECT_EQ(z21[1], 0);
        EXPECT_NEAR(z21[2], 50, 1e-3);
        EXPECT_NEAR(z21[3], 25, 1e-3);
        EXPECT_EQ(Exp->StackProgress(1, 0)->NextSlavePoint, 4);
    }
}

TEST_F(StackFiles, AMasterOfAnotherKindIsRefused) {
    Make(64, {{1, 0}, {2, 0}}, {0.5, 1.5});
    TStackProcessOnLine processing(*Exp);
    bool done = false;
    EXPECT_FALSE(processing.ProcessStackSCAN(50, 1, done, 0, 0));
    EXPECT_TRUE(LogHas("invalid technique !"));
    EXPECT_EQ(SlaveCycles(), (std::vector<int32_t>{99, 99}));
}

TEST_F(StackFiles, OnlyTheSlaveFilesTheProcessingCompletesAreLimited) {
    for (const int32_t masterChannel : {1, 2}) {
        SCOPED_TRACE(masterChannel);
        Make(66, {{1, 0}}, {0.5}, masterChannel);
        const auto& channels = Exp->SaveFiles().Channels();
        ASSERT_EQ(channels.size(), 2u);
        const size_t slave = masterChannel == 1 ? 1 : 0;
        ASSERT_EQ(channels[1 - slave].IsMaster, 1);
        EXPECT_EQ(StackProcessedFiles(*Exp), std::vector<std::string>{channels[slave].Files[0].FileName});
        for (const auto& channel : channels)
            std::filesystem::remove(channel.Files[0].FileName);
    }
    TExperiment single;
    Add(single, Bare(100, 4));
    EXPECT_TRUE(StackProcessedFiles(single).empty());
}

TEST(StackBudget, SharedBetweenSlavesAndTechniques) {
    EXPECT_EQ(TStackProcessOnLine::PerFileBudget(200, 3, 2), 50);
    EXPECT_EQ(TStackProcessOnLine::PerFileBudget(400, 2, 1), 400);
}

} // namespace
} // namespace lu::experiments::test
