#pragma once
// Windows-1252 <-> UTF-8. Every text that the program stores or exchanges is a std::string of
// Windows-1252 bytes; conversion happens only at the boundaries (windows, terminal, file names).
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

} // namespace lu::platform
