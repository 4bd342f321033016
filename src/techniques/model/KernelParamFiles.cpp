// Kernel parameter files: the cipher and the reader of single named values ("tb" above all). A file is
// deciphered and checked in memory; nothing is written beside it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "VqcFile.h"
#include "platform/Files.h"
#include "platform/Win1252.h"
#include "foundation/LuLOG.h"
#include "foundation/LuTechID.h"
#include "techniques/model/Capabilities.h"
#include "techniques/model/EncryptionFile.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/ModelGuards.h"
#include "vqc_key.h"

namespace lu::techniques {

namespace {

// On failure the caller's bytes are left as they were; a file that reads as empty still counts as
// success.
bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    const std::optional<std::string> text = platform::ReadWholeFile(path);
    if (!text) return false;
    bytes.assign(text->begin(), text->end());
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return platform::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace

const char* VqcPassword() {
    return vqc::KVqcPassword;
}

uint32_t TEncryptionFile::TextSum(std::string_view text) {
    return vqc::TextSum(text);
}

// The source is held in memory before the write, so source and dest may be the same path. If the
// read fails, dest is not touched.
bool TEncryptionFile::CryptFile(const std::string& source, const std::string& dest, bool encipher) const {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(source, bytes)) return false;
    vqc::CryptBytes(bytes, Password, encipher);
    return WriteBytes(dest, bytes);
}

// Checks an already deciphered file, then writes the accepted lines back over it, each ended by CR
// LF: lines "a" and "b" become "a\r\nb\r\n". A failed check leaves the file unchanged.
bool TEncryptionFile::CheckFile(const std::string& fileName) const {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(fileName, bytes)) return false;
    std::vector<std::string> lines;
    if (!vqc::CheckPlainText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             lines))
        return false;
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return WriteBytes(fileName, std::vector<uint8_t>(text.begin(), text.end()));
}

// The name is derived on each call and FParamFile keeps the plain one, so the choice follows the
// device code of the moment.
std::string TKernelParameters::VqcFilePath() const {
    if (FParamFile.empty()) return {};
    return IsSeries4Model(DeviceCode()) ? foundation::CvtToXLQ4vqcFile(FParamFile) : FParamFile;
}

// False covers no path, an unreadable file, a bad checksum and an unknown name; value is written
// only when the name is found.
bool TKernelParameters::GetValueVQCFile(const std::string& name, int32_t& value) const {
    return LoggedRaise("TKernelParameters", "GetValueVQCFile", {name}, [&] {
        const std::string path = VqcFilePath();
        if (path.empty()) return false;
        std::vector<std::string> lines;
        // Starting from ReadError makes a path that is not a regular file end in the default
        // branch below and be logged.
        vqc::EVqcStatus status = vqc::EVqcStatus::ReadError;
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            // An exception from the reader becomes an ordinary read error, so the caller gets
            // false instead of a raise.
            try {
                status = vqc::ReadVqcFile(path, VqcPassword(), lines);
            } catch (const std::exception&) {
                status = vqc::EVqcStatus::ReadError;
            }
        }
        switch (status) {
        case vqc::EVqcStatus::Ok:
            break;
        case vqc::EVqcStatus::ChecksumError:
            foundation::WriteLogMessage("Error", "TKernelParameters.GetValueVQCFile Checksum failed on " +
                                                     platform::ReadableName(path));
            return false;
        default:
            foundation::WriteLogMessage("Error", "TKernelParameters.GetValueVQCFile cannot read " +
                                                     platform::ReadableName(path));
            return false;
        }
        const auto found = vqc::FindValue(lines, name);
        if (!found) return false;
        value = *found;
        return true;
    });
}

// The file stores the bit pattern of a single as an integer: with the local converter 1065353216
// (0x3F800000) gives 1.0. On failure tb_s keeps its value.
bool TKernelParameters::ReadFileTimeBase(float& tb_s) const {
    int32_t raw = 0;
    if (!GetValueVQCFile("tb", raw)) return false;
    return ConvertNumericIntoSingle(static_cast<uint32_t>(raw), tb_s) == 0;
}

} // namespace lu::techniques
