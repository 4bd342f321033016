/*
 * Takes the place of the bound question service while it lives, recording each question and
 * answering it from the front of a queue.
 */
#include "ScriptedInputQueries.h"

#include "platform/Services.h"
#include "platform/Win1252.h"

#include <gtest/gtest.h>

namespace lu::test {

TScriptedInputQueries::TScriptedInputQueries() {
    Previous = platform::PlatformServices().InputQueries.Get();
    platform::PlatformServices().InputQueries.Bind(this);
}

TScriptedInputQueries::~TScriptedInputQueries() {
    platform::PlatformServices().InputQueries.Bind(Previous);
    if (Unscripted > 0) ADD_FAILURE() << Unscripted << " question(s) the test did not answer";
}

bool TScriptedInputQueries::InputQuery(const std::string& caption, const std::string& prompt,
                                       std::string& value) {
    // Recorded before the answer overwrites value, so the entry keeps the text that was offered.
    Queries.push_back({caption, prompt, value});
    if (Script.empty()) {
        ++Unscripted;
        return false;
    }
    const std::optional<std::string> answer = Script.front();
    Script.pop_front();
    // An empty optional is a scripted Cancel: value stays as the caller passed it.
    if (!answer) return false;
    value = *answer;
    return true;
}

} // namespace lu::test
