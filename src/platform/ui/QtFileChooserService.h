#pragma once
// File choosers shown with Qt. Install it once the QApplication exists.
#include "platform/FileChooserService.h"

#include <QStringList>

namespace lu::platform {

class TQtFileChooserService final : public IFileChooserService {
public:
    std::optional<std::string> ChooseOpenFile(const TOpenFileRequest& request) override;
    // The dialog is resizable; the answer's filter is the one the user left selected.
    TOpenFilesAnswer ChooseOpenFiles(const TOpenFileRequest& request) override;
};

// The Qt name filters of a filter text "description|pattern|...": "description (patterns)", patterns
// separated by blanks, "*.*" read as every file. An odd trailing description is dropped.
QStringList QtNameFilters(const std::string& filter);

} // namespace lu::platform
