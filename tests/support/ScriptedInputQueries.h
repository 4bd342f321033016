#pragma once
// A one-line question service for tests: answers from a script (a text for OK, nothing for Cancel)
// and records every question (caption, prompt, the text offered). Bound while alive (the one bound
// before comes back at its end). A question the script does not answer is cancelled and fails the
// test.
#include "platform/InputQueryService.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace lu::test {

struct TAskedQuery {
    std::string Caption, Prompt, Offered;
};

class TScriptedInputQueries final : public platform::IInputQueryService {
public:
    TScriptedInputQueries();
    ~TScriptedInputQueries() override;

    // The next answer: OK with that text.
    void Type(const std::string& text) { Script.push_back(text); }
    // The next answer: Cancel.
    void Cancel() { Script.push_back(std::nullopt); }
    const std::vector<TAskedQuery>& Asked() const { return Queries; }

    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;

private:
    std::deque<std::optional<std::string>> Script;
    std::vector<TAskedQuery> Queries;
    int Unscripted = 0;
    platform::IInputQueryService* Previous = nullptr;
};

} // namespace lu::test
