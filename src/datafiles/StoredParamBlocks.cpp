/*
 * Reads and writes the parameter block of a technique and fetches single values from it.
 * ReadTechParamBlock takes the head and asks FindOldLayout whether technique, version and
 * parameter count point to an older layout. If so, ReadOldParamBlock has the block rebuilt by a
 * converter looked up through DataFilesServices; otherwise the bytes are taken as stored. The
 * technique tables give the size of a step, and the stored length must agree with it before a
 * buffer is filled.
 */
#include "datafiles/StoredParamBlocks.h"
#include "datafiles/Services.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "datafiles/DataFilesReport.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "catalogue/ParamBlocks.h"
#include "catalogue/TechniqueTables.h"

namespace lu::datafiles {

namespace {

// Describes one older layout of a technique. Bit n of VersionMask stands for version n, so a mask
// of 5 covers versions 0 and 2. CountAlt matches on the stored parameter count whatever the
// version, and a negative value switches that test off.
struct TLayoutRow {
    int Code;
    uint32_t VersionMask;
    int CountAlt;
    const char* Converter;
    int OldCount;
    int OldSweep;
    int Sweep;
    bool Fallback;
};

const TLayoutRow kLayoutRows[] = {
#include "datafiles/ParamLayoutRows.inc"
};

// The result is empty both when no lookup is bound and when the lookup doesn't know the name, so
// the caller tests it before use.
TParamConverter LookupConverter(const std::string& name) {
    const TParamConverterLookup lookup = DataFilesServices().ParamConverters.Get();
    return lookup ? lookup(name) : TParamConverter{};
}

void SetReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// Bytes left between the handle's position and the end of the file; -1 on failure.
int64_t BytesLeft(int handle) {
    const int64_t pos = FilePos(handle);
    const int64_t end = FileSeek(handle, 0, 2);
    if (pos < 0 || end < 0 || FileSeek(handle, pos, 0) != pos) return -1;
    return end - pos;
}

} // namespace

TOldLayout FindOldLayout(int expCode, uint8_t version, int32_t storedCount) {
    // The first matching row wins, so the order of the rows matters where two of them could match
    // the same block.
    for (const auto& r : kLayoutRows) {
        if (r.Code != expCode) continue;
        // The version is a byte from the file, and shifting a 32-bit value by 32 or more is
        // undefined, so larger versions never match by mask.
        const bool byVersion = version < 32 && (r.VersionMask & (1u << version)) != 0;
        if (byVersion || (r.CountAlt >= 0 && storedCount == r.CountAlt))
            return {r.Converter, r.OldCount, r.OldSweep, r.Sweep, r.Fallback};
    }
    // An empty converter name is how the caller recognises a block in the current layout.
    return {};
}

// Gives the version written for a technique code, for example 7 for code 4 and 6 for code 12. A
// code in none of the lists, such as 9, gets 0.
uint8_t ParamBlockVersion(int c) {
    auto in = [c](std::initializer_list<int> l) {
        for (int x : l)
            if (x == c) return true;
        return false;
    };
    if (in({8,  11, 13, 15, 36, 40, 41, 47, 48, 49, 51, 52, 53, 54, 56, 57, 61, 62, 63,  64,
            65, 69, 70, 71, 72, 73, 74, 75, 76, 81, 82, 84, 85, 87, 91, 92, 96, 98, 121, 122}))
        return 1;
    if (in({2, 3, 14, 28, 31, 34, 35, 37, 42, 43, 44, 55, 60, 77, 78, 79, 80})) return 2;
    if (in({7, 10, 17, 18, 20, 23, 32, 46, 50})) return 3;
    if (in({1, 5, 6, 16, 45})) return 4;
    if (in({21, 22, 33})) return 5;
    if (in({12, 19, 24, 25})) return 6;
    if (in({4, 29, 30, 119, 132})) return 7;
    return 0;
}

bool WriteTechParamBlock(int handle, TParamBlock& block, int expCode) {
    block.Reserved.fill(0);
    if (block.BufSize < 0 || static_cast<size_t>(block.BufSize) > block.pBuf.size()) return false;
    TByteWriter w;
    w.U8(ParamBlockVersion(expCode));
    // The length covers the two counts, the values and the reserved tail, but not the version byte
    // or itself. With 100 bytes of values it is 360, and the block takes 365 bytes in the file.
    w.I32(block.BufSize + 260);
    w.I16(static_cast<int16_t>(block.NbSweep));
    w.I16(static_cast<int16_t>(block.NbParam));
    if (block.BufSize > 0) w.Raw(block.pBuf.data(), static_cast<size_t>(block.BufSize));
    w.Raw(block.Reserved.data(), block.Reserved.size());
    return FileWrite(handle, w.Bytes.data(), w.Size());
}

namespace {

// The older-layout path; `fallback` tells the caller it may still read the block as current.
bool ReadOldParamBlock(const catalogue::TTechniqueTables& tables, int handle, TParamBlock& block, int expCode,
                       const TOldLayout& layout, const float* extras, int32_t storedLength, int16_t nbSweep,
                       int64_t left, bool& fallback, std::string* reason) {
    // Only a length that doesn't fit leaves this flag as the layout gave it. Once the length fits,
    // the block counts as the older layout and every later failure clears the flag, so its bytes
    // are not read as current ones.
    fallback = layout.FallsBackToCurrent;
    const int64_t oldSize = static_cast<int64_t>(nbSweep) * layout.OldSweepSize;
    // With 3 steps of 40 bytes the values take 120 bytes and the stored length has to be 380. A
    // block without steps is turned down here too.
    if (oldSize <= 0 || storedLength != oldSize + 260 || storedLength > left) {
        SetReason(reason, "stored length does not fit the older layout");
        return false;
    }
    TParamConverter convert = LookupConverter(layout.Converter);
    if (!convert) {
        fallback = false;
        SetReason(reason, "no converter " + layout.Converter + " for this older parameter layout");
        return false;
    }
    TParamBlock old;
    old.NbSweep = static_cast<uint16_t>(nbSweep);
    old.NbParam = static_cast<uint16_t>(layout.OldCount);
    old.pBuf.resize(static_cast<size_t>(oldSize));
    old.BufSize = static_cast<int32_t>(oldSize);
    if (!ReadExact(handle, old.pBuf.data(), old.pBuf.size())) {
        fallback = false;
        SetReason(reason, "short read");
        return false;
    }
    // The converted block has the current number of parameters, not the stored one; the number of
    // steps was set by the caller and stays.
    block.NbParam = tables.NB_PARAM_GRID[expCode];
    block.BufSize =
        catalogue::AllocParamBuffer(block.pBuf, expCode, nbSweep, tables.PARAM_TYPE_FILE, block.NbParam);
    // Zeroed first, so parameters that the converter doesn't set read as zero.
    if (block.BufSize > 0) std::fill(block.pBuf.begin(), block.pBuf.end(), 0);
    const int32_t sweep = catalogue::StepSize(expCode, block.NbParam, tables.PARAM_TYPE_FILE);
    if (!convert(block, old, sweep, layout.OldSweepSize, extras)) {
        // A refused conversion leaves no half-set values behind.
        std::fill(block.pBuf.begin(), block.pBuf.end(), 0);
        fallback = false;
        SetReason(reason, layout.Converter + " refused the conversion");
        return false;
    }
    return true;
}

} // namespace

bool ReadTechParamBlock(const catalogue::TTechniqueTables& tables, int handle, int expCode,
                        const float* extras, TParamBlock& block, std::string* reason) {
    SetReason(reason, {});
    block.pBuf.clear();
    block.BufSize = 0;
    uint8_t head[9];
    if (!ReadExact(handle, head, 9)) {
        SetReason(reason, "short read");
        return false;
    }
    const uint8_t version = head[0];
    const int32_t storedLength = GetI32(head + 1);
    const int16_t nbSweep = GetI16(head + 5);
    const int16_t nbParam = GetI16(head + 7);
    const int64_t start = FilePos(handle);
    const int64_t left = BytesLeft(handle) + 4; // the two counts belong to the stored length
    // A failed BytesLeft arrives here as 3, being -1 plus 4, so the last test catches it along
    // with a head cut off by the end of the file.
    if (nbSweep < 0 || nbParam < 0 || nbParam > catalogue::NB_PARAM_MAX || storedLength < 260 || left < 4) {
        SetReason(reason, "bad parameter block counts");
        return false;
    }
    block.NbSweep = static_cast<uint16_t>(nbSweep);
    block.NbParam = static_cast<uint16_t>(nbParam);
    // The code indexes the technique tables, so one outside the range skips every lookup; its
    // block is accepted only without values, at a stored length of exactly 260.
    const bool knownCode = expCode >= 1 && expCode <= catalogue::kMaxExpCode;
    const TOldLayout layout = knownCode ? FindOldLayout(expCode, version, nbParam) : TOldLayout{};
    bool current = layout.Converter.empty();
    if (!current) {
        bool fallback = false;
        if (!ReadOldParamBlock(tables, handle, block, expCode, layout, extras, storedLength, nbSweep, left,
                               fallback, reason)) {
            if (!fallback) return false;
            // Puts the block and the handle back to where they were after the head, so the same
            // bytes can be read as the current layout.
            block.pBuf.clear();
            block.BufSize = 0;
            block.NbParam = static_cast<uint16_t>(nbParam);
            if (FileSeek(handle, start, 0) != start) return false;
            current = true;
        }
    }
    if (current) {
        const int64_t size = knownCode ? static_cast<int64_t>(nbSweep) *
                                             catalogue::StepSize(expCode, nbParam, tables.PARAM_TYPE_FILE)
                                       : 0;
        if (storedLength != size + 260 || storedLength > left) {
            SetReason(reason, "stored length " + std::to_string(storedLength) + " does not fit the layout");
            return false;
        }
        if (size > 0) {
            block.BufSize =
                catalogue::AllocParamBuffer(block.pBuf, expCode, nbSweep, tables.PARAM_TYPE_FILE, nbParam);
            if (block.BufSize != size || !ReadExact(handle, block.pBuf.data(), static_cast<size_t>(size))) {
                SetReason(reason, "short read");
                return false;
            }
        }
    }
    if (!ReadExact(handle, block.Reserved.data(), block.Reserved.size())) {
        SetReason(reason, "short read");
        return false;
    }
    // The reserved bytes are read to prove that the block is whole, but their content is not kept.
    block.Reserved.fill(0);
    return true;
}

// Moves a value to smaller units in steps of 1000, raising the index up to the limit, so 0.0005 at
// index 0 becomes 0.5 at index 1. Zero and the undefined bit pattern are returned untouched.
void NormalizeValueUnit(float& value, uint8_t& index, uint8_t limit) {
    if (IsUndefinedBits32(std::bit_cast<uint32_t>(value)) || value == 0.0f) return;
    // Every step is a single: stored converted values must come out as the same bytes (a double carried
    // through the loop can take one step more, 1e-6 giving 1 at index 2 instead of 0.001 at index 1).
    float v = value;
    if (v > 0) {
        while (v < 0.001 && index < limit) {
            v *= 1000.0f;
            ++index;
        }
    } else {
        while (v > -0.001 && index < limit) {
            v *= 1000.0f;
            ++index;
        }
    }
    if (index < limit) {
        auto round3 = [](double x) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.3f", x);
            char* end = nullptr;
            double r = std::strtod(buf, &end);
            return end == buf ? 0.0 : r;
        };
        // The step's product is a single too: a double product keeps digits the stored value never
        // had (-150.3 mA would become -150300 uA).
        const float c = v * 1000.0f;
        // Compares the error of three decimals in this unit with that in the next smaller one.
        // 1.2345 would lose about 0.0005 but 1234.5 nothing, so the unit moves on by one; 1.25 has
        // no error and stays.
        const double a = round3(v);
        const double e1 = std::fabs(v - a);
        const double b = round3(c);
        const double e2 = std::fabs(v - b * 0.001);
        if (e2 < e1 && std::fabs(a - b * 0.001) > static_cast<double>(v) * 1e-7) {
            v = c;
            ++index;
        }
    }
    value = v;
}

bool GetParam(const catalogue::TTechniqueTables& tables, int expCode, int p, int s, uint8_t* out,
              const TParamBlock& block) {
    if (expCode < 1 || expCode > catalogue::kMaxExpCode || p < 0 || p >= catalogue::NB_PARAM_MAX || s < 0)
        return false;
    const auto& types = tables.PARAM_TYPE_FILE;
    // The size of the first p parameters is the offset of parameter p within its step. With an
    // offset of 12 and steps of 40 bytes, step 2 is read at 92.
    int64_t offset = catalogue::StepSize(expCode, p, types);
    if (s > 0) offset += static_cast<int64_t>(s) * catalogue::StepSize(expCode, block.NbParam, types);
    const int width = catalogue::ParamTypeSize(expCode, p, types);
    const uint8_t type = types[expCode][p];
    if (width == 0) {
        DataWarning("GetParam() : unknown parameter type (PARAM_TYPE_FILE[" + std::to_string(expCode) + "," +
                    std::to_string(p) + "] = " + std::to_string(type) + ") !");
        return false;
    }
    // BufSize and the real buffer size may differ, so the smaller one bounds the copy; a step past
    // the end returns false and leaves out unchanged.
    const int64_t limit = std::min<int64_t>(block.BufSize, static_cast<int64_t>(block.pBuf.size()));
    if (offset + width > limit) return false;
    std::copy(block.pBuf.begin() + offset, block.pBuf.begin() + offset + width, out);
    return true;
}

} // namespace lu::datafiles
