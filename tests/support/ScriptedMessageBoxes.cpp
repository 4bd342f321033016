#include "ScriptedMessageBoxes.h"

namespace lu::test {

TScriptedMessageBoxes::TScriptedMessageBoxes() { platform::SetMessageBoxService(this); }
TScriptedMessageBoxes::~TScriptedMessageBoxes() { platform::SetMessageBoxService(nullptr); }

void TScriptedMessageBoxes::Answer(std::initializer_list<int> answers) {
    std::lock_guard lock(M);
    Script.insert(Script.end(), answers.begin(), answers.end());
}

std::vector<TShownBox> TScriptedMessageBoxes::Shown() const {
    std::lock_guard lock(M);
    return Boxes;
}

std::vector<std::string> TScriptedMessageBoxes::Texts() const {
    std::lock_guard lock(M);
    std::vector<std::string> t;
    for (const auto& b : Boxes) t.push_back(b.Text);
    return t;
}

int TScriptedMessageBoxes::Beeps() const {
    std::lock_guard lock(M);
    return BeepCount;
}

void TScriptedMessageBoxes::Clear() {
    std::lock_guard lock(M);
    Boxes.clear();
    Script.clear();
    BeepCount = 0;
}

int TScriptedMessageBoxes::ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    std::lock_guard lock(M);
    Boxes.push_back({text, caption, flags, false});
    if (Script.empty()) return platform::NeutralAnswer(flags);
    const int a = Script.front();
    Script.pop_front();
    return a;
}

int TScriptedMessageBoxes::ShowDontShowAgain(const std::string& text, const std::string& caption,
                                             platform::EDialogType, uint32_t, bool& showAgain) {
    std::lock_guard lock(M);
    Boxes.push_back({text, caption, 0, true});
    showAgain = !Tick;
    if (Script.empty()) return platform::IDOK;
    const int a = Script.front();
    Script.pop_front();
    return a;
}

void TScriptedMessageBoxes::Beep(platform::EBeepKind) {
    std::lock_guard lock(M);
    ++BeepCount;
}

} // namespace lu::test
