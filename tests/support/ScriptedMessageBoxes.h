#pragma once
// A message-box service for tests: records every box (text, caption, flags) and answers from a
// script; when the script is empty it gives the neutral answer of the box. Installed while alive.
#include "platform/MessageBoxService.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace lu::test {

struct TShownBox {
    std::string Text;
    std::string Caption;
    uint32_t Flags = 0;
    bool DontShowAgainDialog = false;
};

class TScriptedMessageBoxes final : public platform::IMessageBoxService {
public:
    TScriptedMessageBoxes();
    ~TScriptedMessageBoxes() override;

    // Queues the answers of the next boxes, in order (IDYES, IDNO ...).
    void Answer(std::initializer_list<int> answers);
    // For the "do not show again" dialog: whether the user ticks the box.
    void TickDontShowAgain(bool tick) { Tick = tick; }

    std::vector<TShownBox> Shown() const;
    std::vector<std::string> Texts() const;
    int Beeps() const;
    void Clear();

    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
    int ShowDontShowAgain(const std::string& text, const std::string& caption, platform::EDialogType type,
                          uint32_t buttons, bool& showAgain) override;
    void Beep(platform::EBeepKind kind) override;

private:
    mutable std::mutex M;
    std::deque<int> Script;
    std::vector<TShownBox> Boxes;
    int BeepCount = 0;
    bool Tick = false;
};

} // namespace lu::test
