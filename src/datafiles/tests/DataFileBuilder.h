#pragma once
// Builds modular data files byte by byte in tests, so that fixtures say what they hold and no binary
// file is shipped.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"

namespace lu::datafiles::test {

class TDataFileBuilder {
public:
    TDataFileBuilder() {
        auto h = BuildFileHeader();
        Bytes.assign(h.begin(), h.end());
    }
    // A module with its header; `length` < 0 takes the data's size.
    TDataFileBuilder& Module(const std::string& shortName, const std::vector<uint8_t>& data,
                             int32_t version = 0, int32_t length = -1) {
        auto h =
            EncodeModuleHeader(shortName, "test module",
                               length < 0 ? static_cast<int32_t>(data.size()) : length, version, "01/02/03");
        Bytes.insert(Bytes.end(), h.begin(), h.end());
        Bytes.insert(Bytes.end(), data.begin(), data.end());
        return *this;
    }
    TDataFileBuilder& Raw(const std::vector<uint8_t>& data) {
        Bytes.insert(Bytes.end(), data.begin(), data.end());
        return *this;
    }
    std::string Text() const { return std::string(Bytes.begin(), Bytes.end()); }
    std::vector<uint8_t> Bytes;
};

// A version-2 data header.
inline std::vector<uint8_t> DataHeader(int32_t points, std::initializer_list<int> ids) {
    std::vector<uint8_t> b(405, 0);
    PutI32(b.data(), points);
    b[4] = static_cast<uint8_t>(ids.size());
    size_t k = 0;
    for (int id : ids)
        PutI16(b.data() + 5 + 2 * k++, static_cast<int16_t>(id));
    return b;
}

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace lu::datafiles::test
