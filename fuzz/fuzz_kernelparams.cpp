// Kernel parameter files (.vqc): deciphering, the checksum and the named values.
#include <vector>

#include "FuzzSupport.h"
#include "VqcFile.h"
#include "vqc_key.h"

using namespace lu::vqc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const lu::fuzz::TInputRun run;
    const std::string path = lu::fuzz::WriteInput(data, size, "input.vqc");
    std::vector<std::string> lines;
    if (ReadVqcFile(path, KVqcPassword, lines) == EVqcStatus::Ok)
        for (const char* name : {"tb", "Ei", "protocol_number", ""})
            FindValue(lines, name);
    // The same bytes as a deciphered text.
    std::vector<std::string> plain;
    if (CheckPlainText(std::string_view(reinterpret_cast<const char*>(data), size), plain))
        FindValue(plain, "tb");
    return 0;
}
