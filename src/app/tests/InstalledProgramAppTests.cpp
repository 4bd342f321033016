// The program installed by `cmake --install` into a prefix nobody may write: it records on the
// simulated instrument and starts again, reading its factory files and libraries from the prefix and
// writing its options, log and temporary files in the user's folders. The prefix stays as installed.
#include "AppFixture.h"
#include "BuildPaths.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "datafiles/DataModule.h"
#include "app/ProgramSettings.h"
#include "experiments/ui/MainForm.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFolders.h"
#include "foundation/LuLOG.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "graphs/model/GraphSetupList.h"
#include "ondlib_simctl.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "catalogue/TechniqueCodes.h"

namespace lu::app::test {
namespace {

namespace fs = std::filesystem;

// Every file below the folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> FolderSnapshot(const std::string& root) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        files[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return files;
}

// Takes the write permissions off every file and folder below the root, and gives them back when it goes.
class TReadOnlyTree {
public:
    explicit TReadOnlyTree(std::string root) : Root(std::move(root)) { Set(false); }
    ~TReadOnlyTree() { Set(true); }
    TReadOnlyTree(const TReadOnlyTree&) = delete;
    TReadOnlyTree& operator=(const TReadOnlyTree&) = delete;

private:
    void Set(bool writable) {
        constexpr fs::perms kWrite =
            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
        const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
        std::error_code ec;
        fs::permissions(Root, writable ? fs::perms::owner_write : kWrite, options, ec);
        for (fs::recursive_directory_iterator it(Root, ec), end; !ec && it != end; it.increment(ec))
            if (!it->is_symlink())
                fs::permissions(it->path(), writable ? fs::perms::owner_write : kWrite, options, ec);
    }
    std::string Root;
};

TEST_F(AppTest, InstalledReadOnlyProgramRecordsAndStartsAgain) {
    const std::string prefix = Tmp.Root() + "prefix/";
    const std::string log = Tmp.Root() + "install.log";
    const std::string command = std::string("\"") + LU_CMAKE_COMMAND + "\" --install \"" + LU_BUILD_DIR +
                                "\" --prefix \"" + prefix + "\" > \"" + log + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << Tmp.ReadFile("install.log");
    for (const char* installed :
         {"bin/OndrixLuvenor", "lib/OndrixLuvenor/oem/libOndlib.so", "lib/OndrixLuvenor/oem/libvrfind.so",
          "share/OndrixLuvenor/GraphType1.kgr_", "share/OndrixLuvenor/DefaultReport.rep",
          "share/OndrixLuvenor/Ondrix.ini", "share/OndrixLuvenor/oem/cv.vqc",
          "share/OndrixLuvenor/oem/simulated-instruments.ini", "share/OndrixLuvenor/Matrix/Plate16.mtrx"})
        EXPECT_TRUE(fs::exists(prefix + installed)) << installed;
    EXPECT_TRUE(fs::is_directory(prefix + "share/OndrixLuvenor/techniques"));

    // The installed control library is the one the program binds: its clock runs fast.
    platform::TDynamicLibrary ondlib;
    ASSERT_TRUE(ondlib.Open(prefix + "lib/OndrixLuvenor/oem/libOndlib.so"));
    const auto setClockSpeed = ondlib.Entry<decltype(&::SimCtl_SetClockSpeed)>("SimCtl_SetClockSpeed");
    const auto reset = ondlib.Entry<decltype(&::SimCtl_Reset)>("SimCtl_Reset");
    ASSERT_NE(setClockSpeed, nullptr);
    ASSERT_NE(reset, nullptr);
    ASSERT_EQ(setClockSpeed(2000.0), 0);

    TReadOnlyTree readOnly(prefix);
    const auto installed = FolderSnapshot(prefix);
    platform::SetExecutableFolderOverride(prefix + "bin/");
    ASSERT_TRUE(platform::IsInstalledLayout());

    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    EXPECT_EQ(graphs::GraphSetupList().Count(), 2) << "the factory graph styles";
    const std::string recorded = RecordCv(catalogue::techid::CV, 1, "cv.kxr");
    ASSERT_FALSE(recorded.empty()) << ::testing::PrintToString(Boxes.Texts());
    EXPECT_EQ(foundation::OptionsFilePath(), Tmp.BackupFolder() + "OndrixLuvenor.ini");
    EXPECT_EQ(foundation::ApplicationLogPath(), Tmp.BackupFolder() + "State/OndrixLuvenor.log");
    EXPECT_EQ(foundation::TempFolder(), Tmp.BackupFolder() + "Cache/temp/");
    // The CV simulation's examples file starts as the factory copy, in the user's folder.
    EXPECT_EQ(foundation::SimulationSettingsPath(), Tmp.BackupFolder() + "Ondrix.ini");
    EXPECT_TRUE(fs::exists(Tmp.BackupFolder() + "Ondrix.ini"));
    EXPECT_EQ(foundation::GetOEMLibraryDir(), prefix + "lib/OndrixLuvenor/oem/");
    EXPECT_EQ(foundation::GetOEMDir(), prefix + "share/OndrixLuvenor/oem/");
    foundation::UserSettings().OpenDlgFilterIndx = 23; // a choice of this run, kept in the options
    // The options file in the user's folder is its own backup: saving it reports success.
    EXPECT_TRUE(foundation::SaveINIoptions(nullptr, Program->Settings().Sections()).BackedUp);
    form.close();
    Program.reset();
    FinaliseSubsystems();
    Started = false;
    EXPECT_TRUE(fs::exists(Tmp.BackupFolder() + "OndrixLuvenor.ini"));
    EXPECT_TRUE(fs::exists(Tmp.BackupFolder() + "State/OndrixLuvenor.log"));
    EXPECT_TRUE(fs::is_directory(Tmp.BackupFolder() + "Cache/temp"));

    // Started again from the installation: the options written by the first run are read back, and
    // the recording opens.
    Start();
    ShowMainWindow();
    EXPECT_EQ(graphs::GraphSetupList().Count(), 2);
    EXPECT_EQ(foundation::UserSettings().OpenDlgFilterIndx, 23);
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    ASSERT_TRUE(datafiles::OpenFileDataCache(recorded, header, rec));
    EXPECT_GT(header.NbPoints, 10);
    Program.reset();
    FinaliseSubsystems();
    Started = false;

    EXPECT_TRUE(FolderSnapshot(prefix) == installed) << "the installation was written to";
    platform::SetExecutableFolderOverride(Tmp.ProgramFolder());
    reset();
}

} // namespace
} // namespace lu::app::test
