// The options file and the user settings file (the same ini file of the program folder), and the ini
// reader under them.
#include "FuzzSupport.h"
#include "foundation/OptionsFile.h"
#include "foundation/Services.h"
#include "foundation/UserSettings.h"
#include "platform/IniFile.h"

using namespace lu::foundation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lu::fuzz::Prepare();
    static TMemoryRepresentationStore store;
    static const bool ready = (FoundationServices().RepresentationStore.Bind(&store), true);
    (void)ready;
    const std::string path = lu::fuzz::WriteInput(data, size, "OndrixLuvenor.ini");
    {
        const lu::platform::TIniFile ini(path);
        for (const auto& section : ini.ReadSections())
            ini.ReadSectionValues(section);
    }
    TIniOptions options;
    options.Load(path);
    UserSettings() = TUserSettings();
    store.User.clear();
    LoadUserSettings(path);
    return 0;
}
