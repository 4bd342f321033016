#pragma once
// One-line questions shown with Qt. Bind it once the QApplication exists.
#include "platform/InputQueryService.h"

namespace lu::platform {

class TQtInputQueryService final : public IInputQueryService {
public:
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
};

// The program's one instance.
TQtInputQueryService& QtInputQueries();

} // namespace lu::platform
