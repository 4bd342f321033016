#include "platform/ui/QtText.h"

#include "platform/Win1252.h"

#include <QLabel>

namespace lu::platform {

QString FromWin1252(const std::string& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (unsigned char c : text)
        out.append(QChar(static_cast<char16_t>(Win1252ToUnicode(c))));
    return out;
}

QString FromMessageText(const std::string& text) {
    return QString::fromStdString(MessageTextToUtf8(text));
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

void PlainTextLabels(QWidget* root) {
    if (!root) return;
    if (auto* label = qobject_cast<QLabel*>(root)) label->setTextFormat(Qt::PlainText);
    for (QLabel* label : root->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace lu::platform
