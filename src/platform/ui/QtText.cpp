#include "platform/ui/QtText.h"

#include "platform/Win1252.h"

namespace lu::platform {

QString FromWin1252(const std::string& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (unsigned char c : text)
        out.append(QChar(static_cast<char16_t>(Win1252ToUnicode(c))));
    return out;
}

std::string ToWin1252(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (const QChar ch : text) {
        const int b = UnicodeToWin1252(ch.unicode());
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

} // namespace lu::platform
