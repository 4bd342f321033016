/*
 * Asks for one line of text in a modal Qt dialog, turning the program's Windows-1252 value into Qt
 * text and back.
 */
#include "platform/ui/QtInputQueryService.h"

#include "platform/ui/QtText.h"

#include <QApplication>
#include <QInputDialog>

namespace lu::platform {

bool TQtInputQueryService::InputQuery(const std::string& caption, const std::string& prompt,
                                      std::string& value) {
    try {
        bool ok = false;
        const QString text =
            QInputDialog::getText(QApplication::activeWindow(), FromMessageText(caption),
                                  FromMessageText(prompt), QLineEdit::Normal, FromWin1252(value), &ok);
        if (!ok) return false;
        // Written only after OK, so a cancelled dialog leaves the caller's value untouched. A
        // typed character that Windows-1252 lacks arrives as '?'.
        value = ToWin1252(text);
        return true;
    } catch (...) {
        return false;
    }
}

TQtInputQueryService& QtInputQueries() {
    static TQtInputQueryService service;
    return service;
}

} // namespace lu::platform
