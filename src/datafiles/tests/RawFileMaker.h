#pragma once
// Raw data files for the tests of derived variables and processed files: created with the data
// files' writer (settings module included), points given as one value per listed variable.
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/DataFileWriter.h"
#include "datafiles/DataModule.h"
#include "datafiles/FileAccess.h"
#include "datafiles/LeBytes.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"

namespace lu::datafiles::test {

inline TFileVarRec Ids(const std::vector<int>& ids) {
    TFileVarRec h;
    size_t k = 0;
    for (int id : ids)
        h.VarIds[k++] = static_cast<uint16_t>(id);
    h.NbVar = static_cast<uint8_t>(k);
    return h;
}

// One point: its bytes in the file's layout from one value per variable (flag variables by their bits).
inline std::vector<uint8_t> EncodePoint(const TFileVarRec& h, const TDataFileRec& rec,
                                        const std::vector<double>& v) {
    std::vector<uint8_t> p(static_cast<size_t>(rec.PointSize), 0);
    for (int k = 1; k <= h.NbVar && static_cast<size_t>(k) <= v.size(); ++k) {
        const int id = h.VarIds[static_cast<size_t>(k - 1)];
        uint8_t* at = p.data() + rec.VarOffsets[static_cast<size_t>(k)];
        const double x = v[static_cast<size_t>(k - 1)];
        switch (VarType(id)) {
        case kVarByte: {
            const uint8_t mask = FlagMask(id);
            if (mask == 0)
                at[0] = static_cast<uint8_t>(x);
            else
                at[0] = static_cast<uint8_t>(at[0] |
                                             ((static_cast<unsigned>(x) << std::countr_zero(mask)) & mask));
            break;
        }
        case kVarDouble:
            PutF64(at, x);
            break;
        case kVarInt16:
            PutI16(at, static_cast<int16_t>(x));
            break;
        default:
            PutF32(at, static_cast<float>(x));
            break;
        }
    }
    return p;
}

struct TRawFile {
    std::string Name;
    TFileVarRec Header;
    TDataFileRec Rec;
};

inline bool AppendPoints(TRawFile& f, const std::vector<std::vector<double>>& points) {
    std::vector<uint8_t> bytes;
    for (const auto& v : points) {
        const auto p = EncodePoint(f.Header, f.Rec, v);
        bytes.insert(bytes.end(), p.begin(), p.end());
    }
    if (bytes.empty()) return true;
    if (!AppendDataToFile(bytes.data(), static_cast<int32_t>(bytes.size()), f.Header, 0, f.Rec)) return false;
    f.Rec.ExpCode = 0;
    TFileVarRec h;
    TDataFileRec r;
    if (!OpenFileDataCache(f.Name, h, r)) return false;
    f.Header = h;
    f.Rec = std::move(r);
    return true;
}

// Creates `name` with the settings (exp code, cell characteristics) and appends the points.
inline bool MakeRawFile(const std::string& name, int expCode, const std::vector<int>& ids,
                        const std::vector<std::vector<double>>& points, TRawFile& out,
                        const TCellCharacteristics* cell = nullptr) {
    TFileSettings s;
    s.ExpCode = static_cast<int16_t>(expCode);
    InitCellCharacteristics(s.CellChar);
    if (cell) s.CellChar = *cell;
    ResetEweCtrlSettings(s.AdvParams, 0);
    ClearExtDevConfig(s.ExtDevice);
    out.Name = name;
    out.Header = Ids(ids);
    out.Rec = TDataFileRec{};
    out.Rec.FileName = name;
    int handle = -1;
    int64_t size = 0;
    std::string error;
    const bool made = CreateDataFile(out.Rec, handle, out.Header, s, false, true, size, error);
    CloseFileSafe(handle);
    if (!made) return false;
    return AppendPoints(out, points);
}

// Value of variable `id` at point i of a file opened fresh.
inline bool ValueAt(const std::string& file, int id, int32_t i, double& value) {
    TFileVarRec h;
    TDataFileRec r;
    int k = 0;
    return OpenFileDataCache(file, h, r) && FindVarPosition(h, id, k) && GetPointValue(i, k, h, r, value);
}

} // namespace lu::datafiles::test
