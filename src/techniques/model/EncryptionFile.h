#pragma once
// The cipher of the kernel parameter files. Enciphered form: the plain bytes as 16-bit little-endian
// words; word i is stored as (w + K + i) mod 65536, K = TextSum(password); a last odd byte b as
// (b + K + i) mod 256. The plain form ends with a checksum line: the sum of the UTF-16 code units of
// every character of every line before it (line breaks not counted).
//
// The password is one setting of the program (KVqcPassword), shared with the generator of the files
// and the control library. Failures: CryptFile and CheckFile answer false and change nothing they did
// not finish; they never throw.
#include <cstdint>
#include <string>
#include <string_view>

namespace lu::techniques {

// The password of the kernel parameter files.
const char* VqcPassword();

class TEncryptionFile {
public:
    explicit TEncryptionFile(std::string password) : Password(std::move(password)) {}

    // Deletes dest, then writes source into it enciphered (encipher true) or deciphered. The key
    // sequence runs on across the whole file. False when source cannot be read or dest written.
    bool CryptFile(const std::string& source, const std::string& dest, bool encipher) const;
    // True when the file exists, its last line is an integer equal to the checksum of the lines before
    // it; the checksum line is then removed from the file. False otherwise, the file unchanged.
    bool CheckFile(const std::string& fileName) const;
    // Sum of the UTF-16 code units of a Windows-1252 text.
    static uint32_t TextSum(std::string_view text);

private:
    std::string Password;
};

} // namespace lu::techniques
