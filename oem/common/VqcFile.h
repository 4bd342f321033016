// Kernel parameter files (".vqc"): the cipher, the checksum line and the reader of named values.
//
// Plain form: text lines (Windows-1252, CR LF), the last one a decimal checksum = the sum of the UTF-16
// code units of every character of every line before it (line breaks not counted), as a 32-bit integer.
// Enciphered form: the plain bytes as 16-bit little-endian words w0, w1 ...; word i is stored as
// (wi + K + i) mod 65536, K = TextSum(password); a last odd byte b as (b + K + i) mod 256.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lu::vqc {

// The whole text as a 32-bit integer (digits with an optional minus sign); false for anything else.
bool ToInt(std::string_view text, int32_t& value);

// Sum of the UTF-16 code units of a Windows-1252 text.
uint32_t TextSum(std::string_view win1252);

// Enciphers (or deciphers) the bytes in place with the key sequence of `password`.
void CryptBytes(std::vector<uint8_t>& bytes, std::string_view password, bool encipher);

// The checksum of lines as the checksum line carries it (a signed 32-bit value).
int32_t LinesChecksum(const std::vector<std::string>& lines);

// Joins the lines and their checksum line, each ended by CR LF.
std::string MakePlainText(const std::vector<std::string>& lines);

// Splits a plain text into lines (CR LF, LF or CR) and checks its last line against the checksum of the
// others. True with `lines` = the lines before the checksum; false (lines emptied) when the last line is
// not an integer or differs. A text of fewer than two lines checks against the sum 0.
bool CheckPlainText(std::string_view plain, std::vector<std::string>& lines);

enum class EVqcStatus { Ok, NotFound, ReadError, ChecksumError };

// Reads, deciphers and checks a file; `lines` receives the lines before the checksum line.
EVqcStatus ReadVqcFile(const std::string& path, std::string_view password, std::vector<std::string>& lines);

// Writes the lines with their checksum line, enciphered. False when the file cannot be written.
bool WriteVqcFile(const std::string& path, const std::vector<std::string>& lines, std::string_view password);

// The raw value of the first line "<name>\t<integer>;" (name compared exactly); the integer is read as a
// signed 64-bit number and its low 32 bits are returned. Lines whose value does not read go on.
std::optional<int32_t> FindValue(const std::vector<std::string>& lines, std::string_view name);

// "ca.vqc" -> "ca4.vqc": the file name used for the series-4 models ("4" before the last extension).
std::string Series4FileName(std::string_view fileName);

// Raw word of a single (its IEEE bits) and back.
uint32_t SingleToRaw(float value);
float RawToSingle(uint32_t raw);

} // namespace lu::vqc
