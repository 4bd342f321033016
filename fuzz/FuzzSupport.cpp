/*
 * Builds a scratch environment once per process, binds the services the readers call, and aborts
 * when a box or log text fails the readability test. Prepare fills gScratch, the prefix WriteInput
 * puts before its names, so a TInputRun or Prepare has to come first. A TInputRun brackets one
 * input: its constructor starts an empty log and its destructor checks the entries gathered since.
 * Boxes are checked the moment they are shown, log lines only when the run ends.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "datafiles/DataFileWriter.h"
#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/Services.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/CodeConverters.h"
#include "foundation/GlobalTables.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "foundation/SettingChoices.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/Services.h"
#include "platform/Win1252.h"
#include "catalogue/TechniqueCatalogue.h"
#include "catalogue/TechniqueTables.h"
#include "techniques/history/LayoutConverters.h"

namespace lu::fuzz {
namespace {

// Stops the target on a message a person cannot read, naming it.
void CheckReadable(const char* where, const std::string& message,
                   size_t lineChars = platform::kMessageLineChars) {
    // An empty result means the text is readable; otherwise it holds the reason, which is printed
    // with the excerpt.
    const std::string why = platform::UnreadablePart(message, lineChars);
    if (why.empty()) return;
    std::fprintf(stderr, "%s that cannot be read (%s): %s\n", where, why.c_str(),
                 platform::ReadableExcerpt(message, 2000).c_str());
    // abort skips the atexit handlers, so the scratch folder of a stopped run stays on disk.
    std::abort();
}

// Answers every box with its neutral button, without a word, once its text is found readable.
class TReadableBoxes final : public platform::IMessageBoxService {
public:
    int ShowMessageBox(const std::string& text, const std::string&, uint32_t flags) override {
        CheckReadable("a box", text);
        return platform::NeutralAnswer(flags);
    }
    // The bool is left as the caller set it. A box with DLG_OK among its buttons gets IDOK; one
    // without it is answered IDNO.
    int ShowDontShowAgain(const std::string& text, const std::string&, platform::EDialogType,
                          uint32_t buttons, bool&) override {
        CheckReadable("a box", text);
        return (buttons & platform::DLG_OK) ? platform::IDOK : platform::IDNO;
    }
    void Beep(platform::EBeepKind) override {}
};

// Empty until Prepare has run; ends with "/", so file names are appended directly.
std::string gScratch;

} // namespace

void Prepare() {
    // The initialiser of a function-local static runs once, even with several threads; later calls
    // only test that it is done.
    static const bool ready = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lu-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable buffer with its own
        // terminating zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) std::abort();
        // Static because the atexit handler takes no captures. It is constructed before the
        // handler is registered, so it is destroyed only after the handler has used it.
        static std::string made;
        made = std::string(name.data()) + "/";
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(made, error);
        });
        // A tab, an escape sequence, a delete and a control in the name of the folder of every file (line
        // breaks would only be refused: the settings files cannot hold them).
        gScratch = made + "in\t\x1B[7m\x7F\x01/";
        platform::CreateFolders(gScratch + "bin/");
        platform::SetExecutableFolderOverride(gScratch + "bin/");
        platform::SetUserFoldersOverride(gScratch + "config/", gScratch + "Documents/");
        // Bound by address, so it has to outlive this lambda.
        static TReadableBoxes boxes;
        platform::PlatformServices().MessageBoxes.Bind(&boxes);
        foundation::InitialiseCodeConverters();
        foundation::InitialiseGlobalTables();
        foundation::InitialiseSettingChoices();
        foundation::InitialiseTechIDTable();
        datafiles::DataFilesServices().ParamConverters.Bind(&history::FindLayoutConverter);
        return true;
    }();
    (void)ready;
}

TInputRun::TInputRun() {
    Prepare();
    const std::string log = foundation::ApplicationLogPath();
    // The old log is closed and its file deleted before the new one starts, so lines of earlier
    // inputs are not charged to this one.
    foundation::FinaliseApplicationLog();
    std::error_code error;
    if (!log.empty()) std::filesystem::remove(log, error);
    foundation::InitialiseApplicationLog();
}

// Runs on every return path of a target, early returns included. The kind and the ">" count
// towards the line's length limit too.
TInputRun::~TInputRun() {
    for (const foundation::TLogEntry& entry : foundation::ApplicationLogEntries())
        CheckReadable("a log line", entry.Kind + ">" + entry.Text, kReadableLogLineChars);
}

const std::string& ScratchFolder() {
    return gScratch;
}

std::string WriteInput(const uint8_t* data, size_t size, const std::string& name) {
    const std::string path = gScratch + name;
    if (name.find('/') != std::string::npos) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    }
    // Targets reuse the same names, so truncating keeps the tail of a longer earlier input out of
    // a shorter one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

bool WriteSampleDataFile(const std::string& path) {
    datafiles::TFileSettings settings;
    settings.ExpCode = 55;
    settings.CustomUnits = {"T/K"};
    return WriteSampleDataFile(path, settings);
}

bool WriteSampleDataFile(const std::string& path, datafiles::TFileSettings& settings) {
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
    datafiles::TDataFileRec rec;
    datafiles::TFileVarRec header;
    datafiles::ClearFileRecord(header, rec);
    // The count doubles as the next free slot, so the ids are stored in the order listed.
    for (int id : {1, 4, 6, 8})
        header.VarIds[header.NbVar++] = static_cast<uint16_t>(id);
    rec.FileName = path;
    int handle = -1;
    int64_t dataSize = 0;
    std::string error;
    const bool made = datafiles::CreateDataFile(rec, handle, header, settings, false, true, dataSize, error);
    // Closed on success and failure alike; the append below works from rec and takes no handle.
    datafiles::CloseFileSafe(handle);
    if (!made) {
        std::fprintf(stderr, "data file: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> points;
    for (int i = 0; i < 5; ++i) {
        // One packed record: a byte at 0, a double at 1, floats at 9 and 13, 17 bytes in all, in
        // the order of the header's ids. For i = 4 the byte wraps to 0 and the values are 0.4,
        // 0.04 and 4e-6.
        uint8_t p[17] = {};
        p[0] = static_cast<uint8_t>(i % 4);
        datafiles::PutF64(p + 1, 0.1 * i);
        datafiles::PutF32(p + 9, 0.01f * static_cast<float>(i));
        datafiles::PutF32(p + 13, 1e-6f * static_cast<float>(i));
        points.insert(points.end(), p, p + 17);
    }
    // All five records go in one call, 85 bytes.
    if (!datafiles::AppendDataToFile(points.data(), static_cast<int32_t>(points.size()), header, 1, rec)) {
        for (const auto& line : datafiles::TakeDataLogLines())
            std::fprintf(stderr, "data file: %s\n", line.c_str());
        return false;
    }
    return true;
}

} // namespace lu::fuzz
