#pragma once
// Little-endian fields inside byte buffers. Every stored record of the data files is read and written
// through these, field by field, at the offsets its format fixes; nothing copies a struct's memory.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lu::datafiles {

inline uint8_t GetU8(const uint8_t* p) {
    return p[0];
}
inline int8_t GetI8(const uint8_t* p) {
    return static_cast<int8_t>(p[0]);
}
inline uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t GetI16(const uint8_t* p) {
    return static_cast<int16_t>(GetU16(p));
}
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(GetU32(p));
}
inline uint64_t GetU64(const uint8_t* p) {
    return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}
inline float GetF32(const uint8_t* p) {
    return std::bit_cast<float>(GetU32(p));
}
inline double GetF64(const uint8_t* p) {
    return std::bit_cast<double>(GetU64(p));
}

inline void PutU8(uint8_t* p, uint8_t v) {
    p[0] = v;
}
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) {
    PutU16(p, static_cast<uint16_t>(v));
}
inline void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI32(uint8_t* p, int32_t v) {
    PutU32(p, static_cast<uint32_t>(v));
}
inline void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutF32(uint8_t* p, float v) {
    PutU32(p, std::bit_cast<uint32_t>(v));
}
inline void PutF64(uint8_t* p, double v) {
    PutU64(p, std::bit_cast<uint64_t>(v));
}

// Length-prefixed single-byte string of at most `capacity` characters occupying capacity + 1 bytes.
inline std::string GetShortString(const uint8_t* p, size_t capacity) {
    size_t n = std::min<size_t>(p[0], capacity);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
}
// Writes the text cut to `capacity`; the unused bytes of the field are zeroed.
inline void PutShortString(uint8_t* p, size_t capacity, const std::string& text) {
    size_t n = std::min(text.size(), capacity);
    std::memset(p, 0, capacity + 1);
    p[0] = static_cast<uint8_t>(n);
    std::memcpy(p + 1, text.data(), n);
}

// The undefined value: every bit set.
inline bool IsUndefinedBits32(uint32_t bits) {
    return bits == 0xFFFFFFFFu;
}
inline bool IsUndefinedBits64(uint64_t bits) {
    return bits == 0xFFFFFFFFFFFFFFFFull;
}
inline float UndefinedSingle() {
    return std::bit_cast<float>(0xFFFFFFFFu);
}
inline double UndefinedDouble() {
    return std::bit_cast<double>(0xFFFFFFFFFFFFFFFFull);
}
// A NaN by its bits (exponent all ones, mantissa not zero), never by comparing numbers.
inline bool IsNaNBits32(uint32_t bits) {
    return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
}
inline bool IsNaNBits64(uint64_t bits) {
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull) != 0;
}

// Appends fields to a growing byte buffer.
class TByteWriter {
public:
    std::vector<uint8_t> Bytes;
    void U8(uint8_t v) { Bytes.push_back(v); }
    void I16(int16_t v) {
        uint8_t b[2];
        PutI16(b, v);
        Raw(b, 2);
    }
    void I32(int32_t v) {
        uint8_t b[4];
        PutI32(b, v);
        Raw(b, 4);
    }
    void F32(float v) {
        uint8_t b[4];
        PutF32(b, v);
        Raw(b, 4);
    }
    void F64(double v) {
        uint8_t b[8];
        PutF64(b, v);
        Raw(b, 8);
    }
    void Raw(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        Bytes.insert(Bytes.end(), b, b + n);
    }
    void Text(const std::string& s) { Raw(s.data(), s.size()); }
    void Zeros(size_t n) { Bytes.insert(Bytes.end(), n, 0); }
    size_t Size() const { return Bytes.size(); }
};

} // namespace lu::datafiles
