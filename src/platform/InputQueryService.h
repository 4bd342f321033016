#pragma once
// Questions that ask the user for one line of text (a name) go through this service, so that logic
// never opens a dialog itself. The Qt implementation (platform/ui) shows the real dialog; tests
// install one with scripted answers. Until a service is installed, a headless one answers as if the
// user had cancelled. Texts are Windows-1252 bytes.
#include <string>

namespace lu::platform {

class IInputQueryService {
public:
    virtual ~IInputQueryService() = default;
    // Shows the question with `value` as the text typed at first. True on OK with the text typed in
    // `value`; false on Cancel (`value` unchanged). Never throws.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
};

// The bound service (PlatformServices().InputQueries), or the headless one.
IInputQueryService& InputQueries();

} // namespace lu::platform
