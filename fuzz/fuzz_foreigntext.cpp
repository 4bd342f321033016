// Another vendor's text data file imported into data files. The first bytes choose the layout: the
// format code (its default layout, or the manual layout of the settings for code 0), the current
// convention, and for the manual layout the separator, the title detection and the first column types;
// the rest is the text. The outputs are written beside the input and removed after each run.
#include <array>
#include <filesystem>

#include "FuzzSupport.h"
#include "foundation/UserSettings.h"
#include "textio/ForeignFormats.h"
#include "textio/ForeignImport.h"

using namespace lu;

namespace {

constexpr size_t kLayoutBytes = 8;
constexpr std::array<char, 5> kSeparators = {'\t', ',', ';', ' ', '.'};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const std::string folder = fuzz::ScratchFolder() + "foreign/";
    std::error_code error;
    std::filesystem::remove_all(folder, error);

    std::array<uint8_t, kLayoutBytes> layout{};
    const size_t head = std::min(size, kLayoutBytes);
    std::copy(data, data + head, layout.begin());
    auto& settings = foundation::UserSettings();
    settings = foundation::TUserSettings{};
    textio::TextImportHooks() = textio::TTextImportHooks{};

    // Entry 0 is the manual layout; entries 1.. the codes of the format list.
    const size_t entry = layout[0] % (textio::ForeignFormatList.size() + 1);
    const int code = entry == 0 ? 0 : textio::ForeignFormatList[entry - 1].Code;
    if (code != 0) {
        textio::ApplyImportLayout(code);
    } else {
        settings.ColumnSeparator = kSeparators[layout[1] % kSeparators.size()];
        settings.AutoDetectVariables = (layout[2] & 1) != 0;
        settings.NumberOfColumns = static_cast<uint8_t>(1 + layout[3] % textio::kMaxImportColumns);
        for (size_t c = 0; c < 4; ++c)
            settings.ColumnVariables[c] =
                static_cast<uint8_t>(layout[4 + c] % (textio::kImportColumnTypes + 4));
    }
    const bool inverted = (layout[2] & 2) != 0;
    const std::string input = fuzz::WriteInput(data + head, size - head, "foreign/input.txt");
    textio::ImportForeignText(input, std::string(), code, inverted);
    return 0;
}
