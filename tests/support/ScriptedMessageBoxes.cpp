/*
 * Replaces the program's message boxes and its error dialog with versions that report to the
 * running test. The scripted service records each box, takes its answer from a queue and remembers
 * the texts that found the queue empty; its destructor turns those still remembered into test
 * failures. The strict service fails the test for any box and still returns an answer, so the
 * program can go on. Failures reaching the top-level handler are either counted or reported,
 * depending on a global count of live expectation objects.
 */
#include "ScriptedMessageBoxes.h"

#include "foundation/Services.h"
#include "platform/Services.h"
#include "platform/Win1252.h"

#include <atomic>
#include <gtest/gtest.h>

namespace lu::test {

TScriptedMessageBoxes::TScriptedMessageBoxes() {
    Previous = platform::PlatformServices().MessageBoxes.Get();
    platform::PlatformServices().MessageBoxes.Bind(this);
}

TScriptedMessageBoxes::~TScriptedMessageBoxes() {
    // The previous service comes back before the check, so it is restored on the early return too.
    platform::PlatformServices().MessageBoxes.Bind(Previous);
    if (!Unchecked) return;
    for (const std::string& text : Unexpected)
        ADD_FAILURE() << "a message box the test did not expect: \"" << platform::Win1252ToUtf8(text) << "\"";
}

void TScriptedMessageBoxes::Answer(std::initializer_list<int> answers) {
    std::lock_guard lock(M);
    Script.insert(Script.end(), answers.begin(), answers.end());
}

std::vector<TShownBox> TScriptedMessageBoxes::Shown() const {
    std::lock_guard lock(M);
    // Looking at the boxes counts as checking them, so the texts remembered so far no longer fail
    // the test. Boxes that open later without a scripted answer are remembered anew.
    const_cast<TScriptedMessageBoxes*>(this)->Unexpected.clear();
    return Boxes;
}

std::vector<std::string> TScriptedMessageBoxes::Texts() const {
    std::lock_guard lock(M);
    const_cast<TScriptedMessageBoxes*>(this)->Unexpected.clear();
    std::vector<std::string> t;
    for (const auto& b : Boxes)
        t.push_back(b.Text);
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
    Unexpected.clear();
    BeepCount = 0;
}

// The caller holds M and has already added the box, because the text is read from Boxes.back().
// With answers 6 and 7 queued, the first box gets 6, the second 7, and the third its neutral
// answer.
int TScriptedMessageBoxes::Take(uint32_t, int neutral) {
    if (Script.empty()) {
        Unexpected.push_back(Boxes.back().Text);
        return neutral;
    }
    const int a = Script.front();
    Script.pop_front();
    return a;
}

int TScriptedMessageBoxes::ShowMessageBox(const std::string& text, const std::string& caption,
                                          uint32_t flags) {
    // Called before M is locked, so the hook may itself call Answer, Shown or Clear without a
    // deadlock. The box is not yet in Boxes at that point, but an answer queued by the hook can
    // serve it.
    if (OpenHook) OpenHook(text);
    std::lock_guard lock(M);
    Boxes.push_back({text, caption, flags, false});
    return Take(flags, platform::NeutralAnswer(flags));
}

int TScriptedMessageBoxes::ShowDontShowAgain(const std::string& text, const std::string& caption,
                                             platform::EDialogType, uint32_t, bool& showAgain) {
    if (OpenHook) OpenHook(text);
    std::lock_guard lock(M);
    Boxes.push_back({text, caption, 0, true});
    // The tick means "do not show again", hence the inversion: an unticked box leaves showAgain
    // true.
    showAgain = !Tick;
    return Take(0, platform::IDOK);
}

void TScriptedMessageBoxes::Beep(platform::EBeepKind) {
    std::lock_guard lock(M);
    ++BeepCount;
}

namespace {

class TStrictMessageBoxes final : public platform::IMessageBoxService {
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        ADD_FAILURE() << "a message box no test scripted: [" << platform::Win1252ToUtf8(caption) << "] "
                      << platform::Win1252ToUtf8(text);
        return platform::NeutralAnswer(flags);
    }
    int ShowDontShowAgain(const std::string& text, const std::string& caption, platform::EDialogType,
                          uint32_t, bool&) override {
        ADD_FAILURE() << "a message box no test scripted: [" << platform::Win1252ToUtf8(caption) << "] "
                      << platform::Win1252ToUtf8(text);
        return platform::IDOK;
    }
    void Beep(platform::EBeepKind) override {}
};

std::atomic<int> gExpecting{0};
std::atomic<int> gExpectedCount{0};

void FailOnTopLevelFailure(const std::vector<std::string>& reportLines) {
    // While an expectation object lives, the report is dropped and only the count remains.
    if (gExpecting.load() > 0) {
        ++gExpectedCount;
        return;
    }
    std::string report;
    for (const std::string& line : reportLines)
        report += platform::Win1252ToUtf8(line) + "\n";
    ADD_FAILURE() << "a failure reached the program's exception handler:\n" << report;
}

} // namespace

platform::IMessageBoxService& StrictMessageBoxes() {
    static TStrictMessageBoxes strict;
    return strict;
}

TExpectTopLevelFailures::TExpectTopLevelFailures() {
    // Only the outermost object resets the count; nested ones share it. If two failures have
    // arrived when an inner object is made, its Count starts at 2.
    if (gExpecting++ == 0) gExpectedCount = 0;
}
TExpectTopLevelFailures::~TExpectTopLevelFailures() {
    --gExpecting;
}
int TExpectTopLevelFailures::Count() const {
    return gExpectedCount.load();
}

void BindStrictTestServices() {
    platform::PlatformServices().MessageBoxes.Bind(&StrictMessageBoxes());
    foundation::FoundationServices().ErrorDialog.Bind(&FailOnTopLevelFailure);
}

} // namespace lu::test
