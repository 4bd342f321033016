#pragma once
// A file chooser for the app tests that cancels every open dialog.
#include <optional>
#include <string>

#include "platform/FileChooserService.h"
#include "platform/Services.h"

namespace lu::app::test {

// While it lives, the open dialogs a window opens by itself (the results window without a results file)
// answer Cancel.
class TNoFilesChosen final : public platform::IFileChooserService {
public:
    TNoFilesChosen() : Previous(platform::PlatformServices().FileChoosers.Get()) {
        platform::PlatformServices().FileChoosers.Bind(this);
    }
    ~TNoFilesChosen() override { platform::PlatformServices().FileChoosers.Bind(Previous); }
    TNoFilesChosen(const TNoFilesChosen&) = delete;
    TNoFilesChosen& operator=(const TNoFilesChosen&) = delete;
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override { return {}; }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override { return {}; }

private:
    platform::IFileChooserService* Previous;
};

} // namespace lu::app::test
