#pragma once
// Record types of the data-file unit that the technique catalogue needs: the in-memory parameter
// block of a stored technique and the 405-byte file-variable record. Header only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lu::fileio {

// A stored technique parameter block in memory. The data holds the values step by step, slot by
// slot, without padding (the layout the parameter list fixes). BufSize is the size the block
// declares; readers never trust it beyond pBuf.size().
struct TParamBlock {
    uint16_t NbSweep = 0;                // number of steps
    uint16_t NbParam = 0;                // number of parameters of one step
    std::vector<uint8_t> pBuf;           // the data; owned by the record
    int32_t BufSize = 0;                 // declared size of the data in bytes
    std::array<uint8_t, 256> Reserved{}; // kept zero
};

// Empties the whole record (counts, data, size, reserved bytes). Never fails.
inline void ClearParamRecord(TParamBlock& rec) {
    rec.NbSweep = 0;
    rec.NbParam = 0;
    rec.pBuf.clear();
    rec.pBuf.shrink_to_fit();
    rec.BufSize = 0;
    rec.Reserved.fill(0);
}

// The variable header of a data module: which variables the file records.
//
//   offset 0   int32  number of data points (little-endian)
//   offset 4   uint8  n, number of variable ids (0..200)
//   offset 5   200 x uint16 variable ids, little-endian; the first n used, the rest 0
//   size 405
struct TFileVarRec {
    static constexpr size_t kSize = 405;
    static constexpr size_t kMaxVars = 200;

    int32_t NbPoints = 0;
    uint8_t NbVar = 0;
    std::array<uint16_t, kMaxVars> VarIds{};

    std::array<uint8_t, kSize> ToBytes() const {
        std::array<uint8_t, kSize> b{};
        const auto p = static_cast<uint32_t>(NbPoints);
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<uint8_t>(p >> (8 * i));
        b[4] = NbVar;
        for (size_t k = 0; k < kMaxVars; ++k) {
            b[5 + 2 * k] = static_cast<uint8_t>(VarIds[k] & 0xFF);
            b[6 + 2 * k] = static_cast<uint8_t>(VarIds[k] >> 8);
        }
        return b;
    }

    static TFileVarRec FromBytes(const std::array<uint8_t, kSize>& b) {
        TFileVarRec r;
        uint32_t p = 0;
        for (int i = 0; i < 4; ++i)
            p |= static_cast<uint32_t>(b[i]) << (8 * i);
        r.NbPoints = static_cast<int32_t>(p);
        r.NbVar = b[4];
        for (size_t k = 0; k < kMaxVars; ++k)
            r.VarIds[k] = static_cast<uint16_t>(b[5 + 2 * k] | (b[6 + 2 * k] << 8));
        return r;
    }
};

// Sets every field of the record to zero. Never fails.
inline void ClearFileVarRecord(TFileVarRec& rec) {
    rec = TFileVarRec{};
}

} // namespace lu::fileio

// The data-file unit uses these records as its own (datafiles::TFileVarRec).
namespace lu::datafiles {
using namespace lu::fileio;
} // namespace lu::datafiles
