#include "fileio/XmlText.h"

#include "platform/Files.h"

namespace lu::fileio {
namespace {

// Scans an XML text once, tag by tag, counting lines as it goes.
class TXmlScan {
public:
    TXmlScan(std::string_view text, int maxAttributes) : Text(text), MaxAttributes(maxAttributes) {}

    std::string Refusal() {
        while (At < Text.size()) {
            const size_t open = Text.find('<', At);
            if (open == std::string_view::npos) break;
            Skip(open + 1);
            if (Starts("!--")) {
                SkipPast("-->");
            } else if (Starts("![CDATA[")) {
                SkipPast("]]>");
            } else if (Starts("?")) {
                SkipPast("?>");
            } else if (Starts("!DOCTYPE")) {
                if (DocumentTypeDeclares())
                    return "a document type with declarations of its own (line " + std::to_string(Line) + ")";
            } else if (At < Text.size() && Text[At] != '/' && Text[At] != '!') {
                const int line = Line;
                if (StartTagAttributes() > MaxAttributes)
                    return "an element with more than " + std::to_string(MaxAttributes) +
                           " attributes (line " + std::to_string(line) + ")";
            }
        }
        return {};
    }

private:
    bool Starts(std::string_view prefix) const { return Text.substr(At, prefix.size()) == prefix; }

    // Moves to `to`, counting the line ends passed.
    void Skip(size_t to) {
        for (; At < to && At < Text.size(); ++At)
            if (Text[At] == '\n') ++Line;
    }

    void SkipPast(std::string_view end) {
        const size_t found = Text.find(end, At);
        Skip(found == std::string_view::npos ? Text.size() : found + end.size());
    }

    // Past a quoted value that starts at At.
    void SkipQuoted() {
        const char quote = Text[At];
        Skip(At + 1);
        const size_t close = Text.find(quote, At);
        Skip(close == std::string_view::npos ? Text.size() : close + 1);
    }

    // The "=" outside quoted values up to the tag's end: every attribute has one, so no parser reads more
    // attributes than this in the tag.
    int StartTagAttributes() {
        int count = 0;
        while (At < Text.size()) {
            const char c = Text[At];
            if (c == '"' || c == '\'') {
                SkipQuoted();
                continue;
            }
            Skip(At + 1);
            if (c == '>') break;
            if (c == '=' && ++count > MaxAttributes) break;
        }
        return count;
    }

    // Past the document type declaration; true when it has an internal subset ("[").
    bool DocumentTypeDeclares() {
        while (At < Text.size()) {
            const char c = Text[At];
            if (c == '"' || c == '\'') {
                SkipQuoted();
                continue;
            }
            if (c == '[') return true;
            Skip(At + 1);
            if (c == '>') break;
        }
        return false;
    }

    std::string_view Text;
    const int MaxAttributes;
    size_t At = 0;
    int Line = 1;
};

} // namespace

std::string XmlRefusal(std::string_view text, int maxAttributes) {
    return TXmlScan(text, maxAttributes).Refusal();
}

std::optional<std::string> ReadXmlFileForParser(const std::string& fileName, int64_t maxBytes,
                                                int maxAttributes, std::string& reason) {
    reason.clear();
    // Only a regular file is read: a device (/dev/zero) never ends and a named pipe waits for a writer.
    const int64_t size = platform::FileSize(fileName);
    if (size < 0) {
        reason = "cannot read the file";
        return std::nullopt;
    }
    if (size > maxBytes) {
        reason = "larger than " + std::to_string(maxBytes) + " bytes: not read";
        return std::nullopt;
    }
    // One byte past the cap at most, whatever the name has become since its size was taken.
    std::optional<std::string> text = platform::ReadFileStart(fileName, static_cast<size_t>(maxBytes) + 1);
    if (!text) {
        reason = "cannot read the file";
        return std::nullopt;
    }
    // The file may have grown since its size was taken.
    if (static_cast<int64_t>(text->size()) > maxBytes) {
        reason = "larger than " + std::to_string(maxBytes) + " bytes: not read";
        return std::nullopt;
    }
    reason = XmlRefusal(*text, maxAttributes);
    if (!reason.empty()) return std::nullopt;
    return text;
}

} // namespace lu::fileio
