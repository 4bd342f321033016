#pragma once
// A message-box service for tests: records every box (text, caption, flags) and answers from a
// script; when the script is empty it gives the neutral answer of the box. Bound while alive (the one
// bound before comes back at its end).
//
// A box that the test did not expect fails the test: every box must either take a scripted answer,
// or be looked at by the test (Shown, Texts or Clear after it appeared), or the test says it does not
// care (AllowUnscripted). The check runs when the service goes.
#include "platform/MessageBoxService.h"

#include <deque>
#include <functional>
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
    // Boxes the test neither scripts nor looks at do not fail it.
    void AllowUnscripted() { Unchecked = false; }
    // Called with each box's text as it opens, before it is answered (what the program had done by then
    // can be read); none when empty.
    void OnShown(std::function<void(const std::string& text)> shown) { OpenHook = std::move(shown); }

    std::vector<TShownBox> Shown() const;
    std::vector<std::string> Texts() const;
    int Beeps() const;
    void Clear();

    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
    int ShowDontShowAgain(const std::string& text, const std::string& caption, platform::EDialogType type,
                          uint32_t buttons, bool& showAgain) override;
    void Beep(platform::EBeepKind kind) override;

private:
    int Take(uint32_t flags, int neutral);

    mutable std::mutex M;
    std::deque<int> Script;
    std::function<void(const std::string&)> OpenHook;
    std::vector<TShownBox> Boxes;
    std::vector<std::string> Unexpected; // boxes that took no scripted answer and were not looked at
    int BeepCount = 0;
    bool Tick = false;
    bool Unchecked = true;
    platform::IMessageBoxService* Previous = nullptr;
};

// The service of a test program while no scripted one is bound: any box fails the test.
platform::IMessageBoxService& StrictMessageBoxes();

// While alive, failures that reach the program's top-level exception handler are expected and do not
// fail the test; Count tells how many arrived.
class TExpectTopLevelFailures {
public:
    TExpectTopLevelFailures();
    ~TExpectTopLevelFailures();
    int Count() const;
};

// Binds the test program's defaults: the strict message boxes and a top-level handler that fails the
// running test. Called by the test main.
void BindStrictTestServices();

} // namespace lu::test
