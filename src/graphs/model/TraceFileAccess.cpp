/*
 * Finds how a data file is divided: the table of points at which its loops start, and the first
 * number, last number and count of its cycles, pads or shots. The loop table comes from the file's
 * own loop module or, failing that, from a text file in the same folder. The counter ranges share
 * one helper that reads just the first and last points. Failure comes back as false or a count of
 * 0, and no state is kept between calls.
 */
#include "graphs/model/TraceFileAccess.h"

#include <cmath>

#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"

namespace lu::graphs {

namespace {

constexpr int32_t kMaxLoopEntries = 500000000;

// The module holds a 32-bit count followed by that many 32-bit entries, so 3 entries need a length
// of at least 16 bytes. The table is touched only after all the bytes have been read.
bool ReadLoopModule(const std::string& fileName, std::vector<uint32_t>& table) {
    int handle = -1;
    int64_t pos = 0;
    datafiles::TModuleHeader header;
    bool ok = false;
    if (datafiles::FindModule(fileName, true, datafiles::kLoopShort, true, false, datafiles::fmRead, pos,
                              header, handle) &&
        header.Version == 0) {
        uint8_t countBytes[4];
        if (datafiles::ReadExact(handle, countBytes, 4)) {
            const int32_t count = datafiles::GetI32(countBytes);
            // The module's length bounds the count, so a damaged count never asks for more than is there.
            if (count > 0 && static_cast<int64_t>(count) * 4 + 4 <= header.Length) {
                std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
                if (datafiles::ReadExact(handle, bytes.data(), bytes.size())) {
                    table.resize(static_cast<size_t>(count));
                    for (int32_t i = 0; i < count; ++i)
                        table[static_cast<size_t>(i)] = datafiles::GetU32(&bytes[4 * i]);
                    ok = true;
                }
            }
        }
    }
    // Reached after a failure too, when the handle may still be -1.
    datafiles::CloseFileSafe(handle);
    return ok;
}

// A dot starts an extension only if it comes after the last slash: "a/run.x" gives
// "a/run_LOOP.txt", but "a.b/run" gives "a.b/run_LOOP.txt".
std::string LoopTextName(const std::string& fileName) {
    const auto slash = fileName.find_last_of("/\\");
    const auto dot = fileName.rfind('.');
    const std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                                 ? fileName.substr(0, dot)
                                 : fileName;
    return base + "_LOOP.txt";
}

bool ReadLoopIndexText(const std::string& name, std::vector<uint32_t>& table) {
    if (!datafiles::DataFileExists(name)) return false;
    int handle = datafiles::OpenFileShared(name, datafiles::fmRead);
    if (handle < 0) return false;
    datafiles::TTextReader reader;
    datafiles::InitTextReader(reader);
    bool ok = datafiles::ReadTextLine(handle, reader) == "XLQ EXPERIMENT LOOP INDEXES" && !reader.Error;
    while (ok && !reader.EndOfFile && static_cast<int32_t>(table.size()) < kMaxLoopEntries) {
        // An empty read at the end of the file ends the table normally; an empty line before that
        // makes stoll throw, which rejects the file.
        const std::string line = datafiles::ReadTextLine(handle, reader);
        if (reader.Error)
            ok = false;
        else if (reader.EndOfFile && line.empty())
            break;
        else {
            try {
                size_t used = 0;
                const long long v = std::stoll(line, &used);
                // Text after the number, as in "12x", rejects the file, and so does a value too
                // large for a 32-bit entry.
                if (used != line.size() || v < 0 || v > 0xFFFFFFFFll)
                    ok = false;
                else
                    table.push_back(static_cast<uint32_t>(v));
            } catch (...) {
                ok = false;
            }
        }
    }
    datafiles::CloseFileSafe(handle);
    if (!ok || table.empty()) table.clear();
    return ok && !table.empty();
}

int32_t CounterRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int id, double bias,
                     bool cycles, int32_t& first, int32_t& last) {
    first = last = 0;
    int position = 0;
    if (!datafiles::FindVarPosition(header, id, position) || header.NbPoints < 1) return 0;
    double a = 0, b = 0;
    if (!datafiles::GetPointValue(0, position, header, rec, a) ||
        !datafiles::GetPointValue(header.NbPoints - 1, position, header, rec, b))
        return 0;
    // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
    if (!(a >= 0 && b >= 0 && a <= b && b <= 4294967295.0)) return 0;
    // A bias of 0.25 lowers the rounding threshold: 2.3 becomes 2.55 and rounds to 3, where
    // without it the result would be 2.
    const double fa = std::nearbyint(a + bias), fb = std::nearbyint(b + bias);
    if (fb > 2147483647.0) return 0;
    first = static_cast<int32_t>(fa);
    last = static_cast<int32_t>(fb);
    if (first != last) return last - first + 1;
    // With equal ends a cycle counter gives 0, while a pad or shot number counts as 1 unless it is
    // 0. In both cases first and last keep the number read.
    if (cycles) return 0;
    return first == 0 ? 0 : 1;
}

} // namespace

bool GetFileLoops(const std::string& fileName, std::vector<uint32_t>& table) {
    table.clear();
    if (ReadLoopModule(fileName, table)) return true;
    // ReadLoopIndexText appends to the table, so it has to start empty.
    table.clear();
    return ReadLoopIndexText(LoopTextName(fileName), table);
}

int32_t GetCycleRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t& first,
                      int32_t& last) {
    return CounterRange(header, rec, 24, 0.25, true, first, last);
}

int32_t GetPadRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t& first,
                    int32_t& last) {
    return CounterRange(header, rec, 209, 0, false, first, last);
}

int32_t GetShotRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t& first,
                     int32_t& last) {
    return CounterRange(header, rec, 208, 0, false, first, last);
}

} // namespace lu::graphs
