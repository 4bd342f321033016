/*
 * Converts between Windows-1252 and UTF-8 and makes arbitrary bytes fit to show. The display
 * functions share one test, NameCharAt, which tells whether a whole UTF-8 character starts at a
 * byte. Where it finds none, MessageTextToUtf8 reads the byte as Windows-1252, NameAsShown marks
 * it as \xHH unless it is plain ASCII, and Readable puts '?' for what does not print. ReadableName
 * and ReadableMessage shorten their text through ReadableExcerpt, while UnreadablePart only
 * reports what would not show.
 */
#include "platform/Win1252.h"

#include <algorithm>
#include <array>

namespace lu::platform {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example 0x20AC splits into 2, 0x02 and 0x2C and gives E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// The five bytes without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code points of the
// same value, so every byte has an answer and UnicodeToWin1252 gives it back.
char32_t Win1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

// Returns -1 when the code page lacks the character. 0x20AC gives 0x80, but code point 0x80 itself
// gives -1, since that byte is taken by 0x20AC.
int UnicodeToWin1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<int>(0x80 + i);
    return -1;
}

std::string Win1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text)
        AppendUtf8(out, Win1252ToUnicode(c));
    return out;
}

// C3 A9 becomes the single byte E9, and a character the code page lacks becomes '?'.
std::string Utf8ToWin1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        }
        // A lead byte whose sequence runs past the end of the text counts as not UTF-8.
        bool ok = len > 0 && i + len <= text.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out += static_cast<char>(c); // not UTF-8: keep the byte as it is
            // Only the one byte is used up; the bytes after it are tried afresh, so a whole
            // character following a stray lead byte is still found.
            ++i;
            continue;
        }
        const int b = UnicodeToWin1252(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += len;
    }
    return out;
}

// Returns the length in bytes, 2 to 4, of the UTF-8 character starting at `at`, or 0 when there is
// none. ASCII gives 0 as well, so callers must deal with single bytes themselves. C2 85 decodes to
// 0x85 and is refused; C2 A0 is the lowest accepted.
size_t NameCharAt(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    const auto c = static_cast<unsigned char>(text[at]);
    size_t len = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    }
    if (len == 0 || at + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(text[at + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates, code points past Unicode and the C1 controls are no character of a name.
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp < 0xA0) return 0;
    return len;
}

// Decides at each position, so text mixing both encodings comes out right: C3 A9 is kept, and a
// lone E9 becomes C3 A9. Windows-1252 bytes that happen to form a UTF-8 character are taken as
// that character.
std::string MessageTextToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size();) {
        if (const size_t len = NameCharAt(text, i)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            AppendUtf8(out, Win1252ToUnicode(static_cast<unsigned char>(text[i++])));
        }
    }
    return out;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Whether a byte mark "\xHH" starts at `at`.
bool MarkAt(std::string_view text, size_t at) {
    return at + 3 < text.size() && text[at] == '\\' && text[at + 1] == 'x' && HexDigit(text[at + 2]) >= 0 &&
           HexDigit(text[at + 3]) >= 0;
}

void AppendMark(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

} // namespace

std::string NameAsShown(std::string_view name) {
    std::string out;
    out.reserve(name.size() + name.size() / 4);
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (const size_t len = NameCharAt(name, i)) {
            out.append(name.substr(i, len));
            i += len;
            continue;
        }
        // A backslash that already starts something reading as a mark is marked too. The name
        // \x41, four characters long, is shown as \x5Cx41, so NameOfShown gives back those four
        // and not "A".
        if (c < 0x20 || c >= 0x7F || MarkAt(name, i))
            AppendMark(out, c);
        else
            out += static_cast<char>(c);
        ++i;
    }
    return out;
}

// Undoes NameAsShown: "\xE9" becomes the one byte 14 * 16 + 9 = 233, and whatever is no mark is
// copied. Hex digits of either case are accepted.
std::string NameOfShown(std::string_view shown) {
    std::string out;
    out.reserve(shown.size());
    for (size_t i = 0; i < shown.size();) {
        if (MarkAt(shown, i)) {
            out += static_cast<char>(HexDigit(shown[i + 2]) * 16 + HexDigit(shown[i + 3]));
            i += 4;
        } else {
            out += shown[i++];
        }
    }
    return out;
}

bool IsPrintableWin1252(unsigned char byte) {
    if (byte < 0x20 || byte == 0x7F) return false;
    return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

namespace {

// The text with every byte that does not show as a character given as '?' (a name's character kept whole).
std::string Readable(std::string_view part) {
    std::string out(part);
    for (size_t i = 0; i < out.size();) {
        if (const size_t len = NameCharAt(out, i)) {
            i += len;
            continue;
        }
        // One byte replaces one byte, so the length stays. A lone E9 prints in Windows-1252 and is
        // kept, which means the result can mix both encodings, as MessageTextToUtf8 accepts.
        if (!IsPrintableWin1252(static_cast<unsigned char>(out[i]))) out[i] = '?';
        ++i;
    }
    return out;
}

// Where a cut near `at` leaves a name's character whole: `at`, or the start of the character it falls in.
size_t CharStart(std::string_view text, size_t at) {
    // A character has at most four bytes, so one that spans `at` starts no more than three before
    // it. With C3 A9 at 4 and 5, a cut at 5 moves to 4, while a cut at 6 stays.
    for (size_t back = 1; back < 4 && back <= at; ++back)
        if (const size_t len = NameCharAt(text, at - back)) return len > back ? at - back : at;
    return at;
}

} // namespace

// Keeps the start and the end with "..." between them; maxChars counts bytes, dots included. For
// 100 bytes and a limit of 40, room is 37, the tail 12 and the head 25. With a limit of 3 or less
// only the dots remain.
std::string ReadableExcerpt(std::string_view text, size_t maxChars) {
    constexpr std::string_view kCut = "...";
    if (text.size() <= maxChars) return Readable(text);
    const size_t room = maxChars > kCut.size() ? maxChars - kCut.size() : 0;
    const size_t tail = room / 3;
    const size_t head = CharStart(text, room - tail);
    size_t from = text.size() - tail;
    // The head's cut moves back and the tail's moves forward past the split character, so neither
    // part grows and the limit holds.
    if (const size_t start = CharStart(text, from); start != from) from = start + NameCharAt(text, start);
    return Readable(text.substr(0, head)) + std::string(kCut) + Readable(text.substr(from));
}

// A name whose bytes all show is given in full or as an excerpt, with marks where NameAsShown puts
// them. Otherwise only its leading plain ASCII and its size are told: for "ab", a byte 01 and "cd"
// the start is "ab", followed by "... (5 bytes)".
std::string ReadableName(std::string_view name) {
    bool shows = true;
    for (size_t i = 0; shows && i < name.size();) {
        const size_t len = NameCharAt(name, i);
        shows = len > 0 || IsPrintableWin1252(static_cast<unsigned char>(name[i]));
        i += len > 0 ? len : 1;
    }
    if (shows) return ReadableExcerpt(NameAsShown(name));
    // Works whether char is signed or not: bytes from 0x80 up are either negative or above 0x7F.
    const auto plain = [](char c) { return c >= 0x20 && c < 0x7F; };
    const std::string_view start =
        name.substr(0, static_cast<size_t>(std::find_if_not(name.begin(), name.end(), plain) - name.begin()));
    return ReadableExcerpt(start, kNameStartChars) + "... (" + std::to_string(name.size()) + " bytes)";
}

// Shortens each line by itself and joins them with CR LF, whether they ended in LF or CR LF
// before.
std::string ReadableMessage(std::string_view text) {
    std::string out;
    size_t lines = 0;
    // With <=, the empty piece after a final line feed still counts as a line; the last line sets
    // start past the size and ends the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Tested before a line is added, so the dots appear only when there is a further line.
        if (lines == kMessageLines) {
            out += "\r\n...";
            break;
        }
        out += (lines++ ? "\r\n" : "") + ReadableExcerpt(line, kMessageLineChars);
        start = end + 1;
    }
    return out;
}

// Names the first thing that keeps the message from being shown, or returns an empty string.
// Positions count bytes, but line length counts characters, a UTF-8 one as one.
std::string UnreadablePart(std::string_view message, size_t lineChars) {
    size_t lines = 1, length = 0;
    for (size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        // Only CR LF ends a line here; a CR or LF alone is reported as byte 13 or 10.
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') {
            ++i;
            ++lines;
            length = 0;
            continue;
        }
        if (const size_t len = NameCharAt(message, i)) {
            // The loop's own step adds the last byte.
            i += len - 1;
        } else if (!IsPrintableWin1252(c)) {
            return "byte " + std::to_string(c) + " at " + std::to_string(i);
        }
        if (++length > lineChars) return "a line longer than " + std::to_string(lineChars);
    }
    if (lines > kMessageLines) return std::to_string(lines) + " lines";
    return std::string();
}

} // namespace lu::platform
