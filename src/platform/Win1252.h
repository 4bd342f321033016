#pragma once
// Windows-1252 <-> UTF-8. Every text that the program stores or exchanges is a std::string of
// Windows-1252 bytes; conversion happens only at the boundaries (windows, terminal, file names).
#include <cstddef>
#include <string>
#include <string_view>

namespace lu::platform {

// Converts Windows-1252 bytes to UTF-8. Bytes without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D) map
// to the C1 control of the same number, as the system's own conversion does, so nothing is lost.
std::string Win1252ToUtf8(std::string_view text);

// Converts UTF-8 to Windows-1252. A character that has no byte becomes '?'; malformed UTF-8 bytes
// are taken as Windows-1252 bytes unchanged.
std::string Utf8ToWin1252(std::string_view text);

// The Unicode code point of one Windows-1252 byte.
char32_t Win1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when it has none.
int UnicodeToWin1252(char32_t codePoint);

// A message's text is Windows-1252 bytes in which a name of the file system (a path quoted) keeps its own
// bytes, UTF-8 as the file system names it: "Cannot open /data/Donn\xC3\xA9es/cv.kxr". NameCharAt gives the
// length (2 to 4) of the UTF-8 character of a name that starts at `at` (well formed, no control), else 0; a
// byte that starts none is a Windows-1252 character. A stored text rarely holds such a pair of letters (an
// upper-case accented letter and a sign of 0x80-0xBF): it would show as the one character.
size_t NameCharAt(std::string_view text, size_t at);
// A message's text in UTF-8: each name character as it is, each other byte from Windows-1252.
std::string MessageTextToUtf8(std::string_view text);

// How a window shows a name of the file system (a path, a file's or a folder's name: the bytes the system
// gives, which need not be UTF-8), as UTF-8 text: each character of the name as it is, and each byte that
// starts none (a name copied from a disk of another code page, "caf\xE9.kxr") or is a control (C1 controls
// included) given as "\x" and its two hex digits, so that the byte shows and two names that differ by such a
// byte never look alike. A "\" that a mark's form follows shows as "\x5C", so that NameOfShown gives back
// every name's own bytes.
std::string NameAsShown(std::string_view name);
// The name that a shown (or typed) UTF-8 text stands for: its bytes, each "\x" and two hex digits taken as
// the byte it marks.
std::string NameOfShown(std::string_view shown);

// Whether the byte shows as a character: not a control (below 0x20, 0x7F) and not one of the five bytes
// without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D).
bool IsPrintableWin1252(unsigned char byte);

// How much of a text from outside (a file name, a key, a value read from a file) a message quotes.
inline constexpr size_t kExcerptChars = 120;

// What a message shows of a text from outside: every byte that does not show as a character (line
// breaks, tabs and other controls included; a name's UTF-8 character shows) given as '?', and a text longer
// than maxChars cut to its first two thirds and its last third of them with "..." between, so that both the
// start of a path and its file name stay.
std::string ReadableExcerpt(std::string_view text, size_t maxChars = kExcerptChars);

// What a message shows of a name from outside (a file's name or path, an entry that names one): the
// ReadableExcerpt of its NameAsShown (a byte that starts no UTF-8 character marked "\xE9", as the windows
// show it) while every byte shows as a character. A byte that does not (a control, a line break, a
// byte without a character) is in no name the program writes or a user types: such a name is damaged or
// hostile, and shows as its readable start (the plain ASCII characters before the first other byte, cut
// to kNameStartChars as ReadableExcerpt cuts) then "..." and its length: "/data/cv_0... (1523 bytes)".
inline constexpr size_t kNameStartChars = 80;
std::string ReadableName(std::string_view name);

// What a message box shows of a text, whatever a message quoted: its lines (apart at CR LF or LF, given
// back apart at CR LF) each a ReadableExcerpt of at most kMessageLineChars, and at most kMessageLines of
// them, then "...".
inline constexpr size_t kMessageLineChars = 300;
inline constexpr size_t kMessageLines = 40;
std::string ReadableMessage(std::string_view text);
// Whether a message can be read as it stands: empty when every character is printable, its lines (apart at
// CR LF) at most `lineChars` long and at most kMessageLines of them; else what is wrong with it.
std::string UnreadablePart(std::string_view message, size_t lineChars = kMessageLineChars);

} // namespace lu::platform
