/*
 * Turns lists of text lines into enciphered, checksummed files and back. Writing joins the lines,
 * appends their sum as a last line, shifts the bytes by a key sequence and stores them; reading
 * runs the same steps backwards and hands over lines only if the sum agrees. The functions share
 * no state, so what must match between the two directions is the password and the way characters
 * are summed. Values are then looked up by name in the plain lines, with singles carried as the
 * integer of their bits.
 */
#include "VqcFile.h"

#include <bit>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lu::vqc {

// The end pointer must reach the end of the text, so "12x" is refused, though `value` may already
// hold 12 by then; use it only after true.
bool ToInt(std::string_view text, int32_t& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

namespace {

// Code points of the Windows-1252 bytes 0x80..0x9F; the other bytes are their own code point.
constexpr uint16_t KWin1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is consumed as one break; otherwise "a\r\nb" would give an empty line between
            // "a" and "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        ++i;
    }
    // Keeps a last line that has no break. A text ending in a break adds no empty line, so the
    // checksum stays the last element.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

bool ParseInt64(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    // from_chars accepts a minus sign but not a plus, hence the removal; a lone "+" then fails as
    // empty.
    if (text.front() == '+') text.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

} // namespace

uint32_t TextSum(std::string_view win1252) {
    uint32_t sum = 0;
    for (const char c : win1252) {
        // The cast comes first because char may be signed, which would put bytes from 0x80 up
        // below zero. Byte 0x80 adds 0x20AC = 8364, not 128.
        const auto b = static_cast<uint8_t>(c);
        sum += (b >= 0x80 && b <= 0x9F) ? KWin1252High[b - 0x80] : b;
    }
    return sum;
}

void CryptBytes(std::vector<uint8_t>& bytes, std::string_view password, bool encipher) {
    uint32_t key = TextSum(password);
    const size_t words = bytes.size() / 2;
    // The key grows by one per word and wraps with the 16-bit cast: word 0xFFFF with key 65
    // becomes 0x0040, and subtracting 65 restores it. After the loop the key is already the one
    // for an odd last byte.
    for (size_t i = 0; i < words; ++i, ++key) {
        uint16_t w = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        w = static_cast<uint16_t>(encipher ? w + key : w - key);
        bytes[2 * i] = static_cast<uint8_t>(w & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(w >> 8);
    }
    if (bytes.size() % 2 != 0) {
        uint8_t& b = bytes.back();
        b = static_cast<uint8_t>(encipher ? b + key : b - key);
    }
}

int32_t LinesChecksum(const std::vector<std::string>& lines) {
    uint32_t sum = 0;
    for (const auto& line : lines)
        sum += TextSum(line);
    // The sum wraps modulo 2^32, and one above INT32_MAX is written as a negative number.
    return static_cast<int32_t>(sum);
}

std::string MakePlainText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    // The single line "AB" gives 65 + 66 = 131, so the text is "AB", then "131".
    text += std::to_string(LinesChecksum(lines));
    text += "\r\n";
    return text;
}

bool CheckPlainText(std::string_view plain, std::vector<std::string>& lines) {
    lines = SplitLines(plain);
    int64_t expected = 0;
    if (lines.empty() || !ParseInt64(lines.back(), expected)) {
        lines.clear();
        return false;
    }
    // The checksum line is not part of its own sum, so it goes before the sum is taken.
    lines.pop_back();
    const int32_t sum = lines.empty() ? 0 : LinesChecksum(lines);
    // The range test precedes the narrowing; without it 4294967427 (2^32 + 131) would pass for
    // 131.
    if (expected < INT32_MIN || expected > INT32_MAX || static_cast<int32_t>(expected) != sum) {
        lines.clear();
        return false;
    }
    return true;
}

EVqcStatus ReadVqcFile(const std::string& path, std::string_view password, std::vector<std::string>& lines) {
    lines.clear();
    std::error_code ec;
    // The error_code overload reports failure through `ec` instead of throwing, so a path that
    // cannot be examined also ends as NotFound.
    if (!std::filesystem::is_regular_file(path, ec)) return EVqcStatus::NotFound; // a folder reads as nothing
    std::ifstream in(path, std::ios::binary);
    if (!in) return EVqcStatus::NotFound;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return EVqcStatus::ReadError;
    CryptBytes(bytes, password, false);
    const std::string_view plain(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return CheckPlainText(plain, lines) ? EVqcStatus::Ok : EVqcStatus::ChecksumError;
}

bool WriteVqcFile(const std::string& path, const std::vector<std::string>& lines, std::string_view password) {
    const std::string plain = MakePlainText(lines);
    std::vector<uint8_t> bytes(plain.begin(), plain.end());
    CryptBytes(bytes, password, true);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<int32_t> FindValue(const std::vector<std::string>& lines, std::string_view name) {
    for (const auto& line : lines) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || std::string_view(line).substr(0, tab) != name) continue;
        const size_t semi = line.find(';', tab + 1);
        // A line without ";" yields an empty text, which fails to parse, so the search moves on to
        // later lines.
        const std::string_view text = semi == std::string::npos
                                          ? std::string_view()
                                          : std::string_view(line).substr(tab + 1, semi - tab - 1);
        int64_t value = 0;
        // Reading 64 bits lets a raw word be written signed or unsigned: 4294967295 and -1 both
        // return -1.
        if (ParseInt64(text, value))
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
    }
    return std::nullopt;
}

std::string Series4FileName(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "a.b/ca" becomes "a.b/ca4".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(fileName) + "4";
    return std::string(fileName.substr(0, dot)) + "4" + std::string(fileName.substr(dot));
}

// Copies the bits without converting the number: 1.0f gives 0x3F800000 = 1065353216, not 1.
uint32_t SingleToRaw(float value) {
    return std::bit_cast<uint32_t>(value);
}
float RawToSingle(uint32_t raw) {
    return std::bit_cast<float>(raw);
}

} // namespace lu::vqc
