/*
 * Converts between the program's byte strings and Qt's text. Plain texts go through Windows-1252
 * one character at a time, while file names go through a shown form in which bytes that are not
 * UTF-8 stay readable. Since such a name must reach the file system with its own bytes, the line
 * edit and dialog functions hold on to the original name and return it while the shown text still
 * matches.
 */
#include "platform/ui/QtText.h"

#include "platform/Win1252.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <filesystem>
#include <system_error>

namespace lu::platform {

QString FromWin1252(const std::string& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    // Read as unsigned, or bytes from 0x80 up would become negative where char is signed.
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
        // A negative result means the unit has no Windows-1252 byte; '?' takes its place, so the
        // output has one byte for each UTF-16 unit.
        const int b = UnicodeToWin1252(ch.unicode());
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

namespace {
constexpr const char* kFileNameProperty = "luFileName";
} // namespace

QString FromFileName(std::string_view name) {
    return QString::fromStdString(NameAsShown(name));
}

std::string ToFileName(const QString& shown) {
    return NameOfShown(shown.toStdString());
}

void SetFileNameText(QLineEdit* edit, const std::string& name) {
    if (!edit) return;
    const QString shown = FromFileName(name);
    // Stored before setText, whose change signals may run code that calls FileNameOf.
    edit->setProperty(kFileNameProperty, QByteArray::fromStdString(name));
    edit->setText(shown);
}

std::string FileNameOf(const QLineEdit* edit) {
    if (!edit) return std::string();
    const QByteArray kept = edit->property(kFileNameProperty).toByteArray();
    // The kept bytes count only while the edit still shows them; once the user changes the text,
    // the name is worked out from what was typed.
    if (!kept.isNull() && FromFileName(kept.toStdString()) == edit->text()) return kept.toStdString();
    return ToFileName(edit->text());
}

QString DialogPath(const std::string& path) {
    std::string usable = path;
    while (!usable.empty() && !QByteArrayView(usable).isValidUtf8()) {
        // Drops the last component until the rest is UTF-8. The search starts before a trailing
        // slash, or it would find that slash again and never shorten the path. With a bad byte in
        // "b", "/a/b/c/" becomes "/a/b/" and then "/a/".
        const size_t slash = usable.find_last_of('/', usable.size() > 1 ? usable.size() - 2 : 0);
        usable = slash == std::string::npos ? std::string() : usable.substr(0, slash + 1);
    }
    return QString::fromUtf8(usable.data(), static_cast<qsizetype>(usable.size()));
}

std::string DialogAnswer(const QString& chosen, const std::string& given) {
    if (!given.empty() && chosen == QString::fromStdString(NameAsShown(given))) return given;
    std::string answer = QFile::encodeName(chosen).toStdString();
    // A path typed as the windows show it (a byte marked "\xE9") stands for the bytes it marks, unless the
    // path as typed is there itself (a name that holds such a text) or its folder is and the marked one's is
    // not.
    if (const std::string marked = NameOfShown(answer); marked != answer) {
        namespace fs = std::filesystem;
        // Passing an error code makes these checks answer false for a path that cannot be
        // examined, where the plain forms would throw.
        std::error_code error;
        const auto folderOf = [](const std::string& p) { return fs::path(p).parent_path(); };
        if (!fs::exists(answer, error) &&
            (fs::exists(marked, error) || !fs::is_directory(folderOf(answer), error)))
            answer = marked;
    }
    // The name shown first, answered in another folder: the name keeps its bytes.
    const size_t givenSlash = given.find_last_of('/');
    // A name without a slash is taken whole. If "/a/x" is given and "/b/" plus the shown form of
    // "x" comes back, the result is "/b/" plus the original bytes of "x".
    const std::string givenName = given.substr(givenSlash == std::string::npos ? 0 : givenSlash + 1);
    const size_t slash = answer.find_last_of('/');
    if (!givenName.empty() && slash != std::string::npos &&
        answer.substr(slash + 1) == NameAsShown(givenName))
        answer = answer.substr(0, slash + 1) + givenName;
    return answer;
}

void PlainTextLabels(QWidget* root) {
    if (!root) return;
    // findChildren covers descendants only, so a root that is itself a label is handled here.
    if (auto* label = qobject_cast<QLabel*>(root)) label->setTextFormat(Qt::PlainText);
    for (QLabel* label : root->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace lu::platform
