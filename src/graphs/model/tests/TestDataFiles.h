#pragma once
// Writes small modular data files for the trace tests: a data module (version 2) holding the given
// variables, and optionally a settings module carrying the experiment code and a loop module.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/LeBytes.h"
#include "datafiles/ModularFile.h"
#include "datafiles/VarCatalogue.h"

namespace lu::graphs::test {

struct TFixtureFile {
    std::vector<int> Ids;                    // variable ids in column order (no flag variables)
    std::vector<std::vector<double>> Points; // one row per point, one value per id
    std::vector<uint32_t> Loops;             // loop table, empty for none
    int32_t DeclaredPoints = -1;             // the count written in the header; -1: the rows
    int CutBytes = 0;                        // bytes removed from the end of the points
    int16_t ExpCode = -1;                    // >= 0: a settings module carrying the experiment code

    std::vector<uint8_t> Build() const {
        using namespace lu::datafiles;
        TFileVarRec header;
        header.NbVar = static_cast<uint8_t>(Ids.size());
        for (size_t i = 0; i < Ids.size(); ++i)
            header.VarIds[i] = static_cast<uint16_t>(Ids[i]);
        int16_t pointSize = 0;
        TVarOffsets offsets{};
        CalcFromXLQheader(header, pointSize, offsets, false);
        header.NbPoints = DeclaredPoints >= 0 ? DeclaredPoints : static_cast<int32_t>(Points.size());
        std::vector<uint8_t> data;
        const auto h = header.ToBytes();
        data.insert(data.end(), h.begin(), h.end());
        for (const auto& row : Points) {
            std::vector<uint8_t> p(static_cast<size_t>(pointSize), 0);
            for (size_t k = 0; k < Ids.size(); ++k) {
                uint8_t* at = p.data() + offsets[k + 1];
                switch (VarType(Ids[k])) {
                case kVarDouble:
                    PutF64(at, row[k]);
                    break;
                case kVarInt16:
                    PutI16(at, static_cast<int16_t>(row[k]));
                    break;
                case kVarByte:
                    at[0] = static_cast<uint8_t>(row[k]);
                    break;
                default:
                    PutF32(at, static_cast<float>(row[k]));
                    break;
                }
            }
            data.insert(data.end(), p.begin(), p.end());
        }
        data.resize(data.size() - static_cast<size_t>(CutBytes));
        std::vector<uint8_t> file;
        const auto fh = BuildFileHeader();
        file.insert(file.end(), fh.begin(), fh.end());
        if (ExpCode >= 0) {
            std::vector<uint8_t> set(2);
            PutI16(set.data(), ExpCode);
            const auto sh =
                EncodeModuleHeader(kSetShort, kSetLong, static_cast<int32_t>(set.size()), 0, "01/02/03");
            file.insert(file.end(), sh.begin(), sh.end());
            file.insert(file.end(), set.begin(), set.end());
        }
        const auto mh =
            EncodeModuleHeader(kDataShort, kDataLong, static_cast<int32_t>(data.size()), 2, "01/02/03");
        file.insert(file.end(), mh.begin(), mh.end());
        file.insert(file.end(), data.begin(), data.end());
        if (!Loops.empty()) {
            std::vector<uint8_t> loop(4 + 4 * Loops.size() + 256, 0);
            PutI32(loop.data(), static_cast<int32_t>(Loops.size()));
            for (size_t i = 0; i < Loops.size(); ++i)
                PutU32(loop.data() + 4 + 4 * i, Loops[i]);
            const auto lh =
                EncodeModuleHeader(kLoopShort, kLoopLong, static_cast<int32_t>(loop.size()), 0, "01/02/03");
            file.insert(file.end(), lh.begin(), lh.end());
            file.insert(file.end(), loop.begin(), loop.end());
        }
        return file;
    }
};

} // namespace lu::graphs::test
