#pragma once
// Message boxes shown with Qt. Install it once the QApplication exists.
#include "platform/MessageBoxService.h"

#include <QString>

namespace lu::platform {

class TQtMessageBoxService final : public IMessageBoxService {
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
    int ShowDontShowAgain(const std::string& text, const std::string& caption, EDialogType type,
                          uint32_t buttons, bool& showAgain) override;
    void Beep(EBeepKind kind) override;
    // What a box shows of a message's text (its caption likewise): its readable lines, the paths it quotes
    // as the file system names them.
    static QString ShownText(const std::string& text);
};

} // namespace lu::platform
