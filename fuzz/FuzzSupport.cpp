#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "datafiles/VarCatalogue.h"
#include "foundation/CodeConverters.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuTechID.h"
#include "foundation/SettingChoices.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "techniques/catalogue/TechniqueCatalogue.h"

namespace lu::fuzz {
namespace {

// Answers every box with its neutral button, without a word.
class TSilentBoxes final : public platform::IMessageBoxService {
public:
    int ShowMessageBox(const std::string&, const std::string&, uint32_t flags) override {
        return platform::NeutralAnswer(flags);
    }
    int ShowDontShowAgain(const std::string&, const std::string&, platform::EDialogType, uint32_t buttons,
                          bool&) override {
        return (buttons & platform::DLG_OK) ? platform::IDOK : platform::IDNO;
    }
    void Beep(platform::EBeepKind) override {}
};

std::string gScratch;

} // namespace

void Prepare() {
    static const bool ready = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lu-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) std::abort();
        gScratch = std::string(name.data()) + "/";
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(gScratch, error);
        });
        platform::CreateFolders(gScratch + "bin/");
        platform::SetExecutableFolderOverride(gScratch + "bin/");
        platform::SetUserFoldersOverride(gScratch + "config/", gScratch + "Documents/");
        static TSilentBoxes boxes;
        platform::SetMessageBoxService(&boxes);
        foundation::InitialiseCodeConverters();
        foundation::InitialiseGlobalTables();
        foundation::InitialiseSettingChoices();
        foundation::InitialiseTechIDTable();
        catalogue::InitialiseTechniqueCatalogue();
        datafiles::InitialiseVarCatalogue();
        return true;
    }();
    (void)ready;
}

const std::string& ScratchFolder() {
    return gScratch;
}

std::string WriteInput(const uint8_t* data, size_t size, const std::string& name) {
    const std::string path = gScratch + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace lu::fuzz
