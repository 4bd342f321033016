/*
 * Hands out the installed message box service, looked up on each call, or a fallback that writes
 * texts to standard error as UTF-8 and answers without waiting.
 */
#include "platform/MessageBoxService.h"

#include "platform/Services.h"
#include "platform/Win1252.h"

#include <atomic>
#include <cstdio>

namespace lu::platform {
namespace {

class THeadlessMessageBoxes final : public IMessageBoxService {
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        std::fprintf(stderr, "[%s] %s\n", Win1252ToUtf8(caption).c_str(), Win1252ToUtf8(text).c_str());
        return NeutralAnswer(flags);
    }
    int ShowDontShowAgain(const std::string& text, const std::string& caption, EDialogType, uint32_t,
                          bool&) override {
        std::fprintf(stderr, "[%s] %s\n", Win1252ToUtf8(caption).c_str(), Win1252ToUtf8(text).c_str());
        // showAgain keeps the value the caller gave it.
        return IDOK;
    }
    void Beep(EBeepKind) override {}
};

THeadlessMessageBoxes gHeadlessBoxes;

} // namespace

IMessageBoxService& MessageBoxes() {
    IMessageBoxService* s = PlatformServices().MessageBoxes.Get();
    return s ? *s : gHeadlessBoxes;
}

int NeutralAnswer(uint32_t flags) {
    // The mask drops the icon bits: 0x24 (MB_YESNO with MB_ICONQUESTION) gives 4, so IDNO.
    switch (flags & 0x0F) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    // MB_OKCANCEL, MB_YESNOCANCEL and MB_RETRYCANCEL land here, as do unlisted button values.
    default:
        return IDCANCEL;
    }
}

} // namespace lu::platform
