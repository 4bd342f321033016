/*
 * Hands out the installed file chooser, or a headless one that cancels, so callers need no null
 * check. The default multi-file request falls back on the single-file one.
 */
#include "platform/FileChooserService.h"

#include "platform/Services.h"

namespace lu::platform {
namespace {

// Without a window nobody can choose: every request is answered as cancelled.
class THeadlessFileChooser final : public IFileChooserService {
public:
    std::optional<std::string> ChooseOpenFile(const TOpenFileRequest&) override { return std::nullopt; }
};

THeadlessFileChooser gHeadlessChooser;

} // namespace

TOpenFilesAnswer IFileChooserService::ChooseOpenFiles(const TOpenFileRequest& request) {
    TOpenFilesAnswer answer;
    // The index asked for is returned even on cancel, when Files stays empty.
    answer.FilterIndex = request.FilterIndex;
    if (std::optional<std::string> file = ChooseOpenFile(request)) answer.Files.push_back(std::move(*file));
    return answer;
}

IFileChooserService& FileChoosers() {
    IFileChooserService* s = PlatformServices().FileChoosers.Get();
    return s ? *s : gHeadlessChooser;
}

} // namespace lu::platform
