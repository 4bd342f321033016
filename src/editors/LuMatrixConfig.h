#pragma once
// The multi-electrode matrix configuration: the size of an electrode array and, per electrode, its
// row, column, well, electrode number and multiplexer pad, read from a matrix configuration file
// (XML, extension ".mtrx", read only):
//
//   <fileinfo company="varnolith" type="matrixconfigfile">
//     <matrice configname=".." colonne="C" ligne="R" nbelec=".." nbwell="..">
//       <any Row="0..R-1" Col="0..C-1" numelec=".." numpad="1..1024" idwell=".."/>  (one per electrode)
//
// The selection of electrodes travels in the 32 step values of the multiplexer technique's parameter
// "Electrode": bit j of value k is set exactly when the electrode of pad 32 k + j + 1 is selected.
//
// Failures: every operation is guarded; a failure is logged (LogException, the routine's name and its
// arguments) and never passed on. A file that is not a matrix configuration changes nothing but the
// stored file name. Matrices larger than 1024 cells (the pads the parameter can address) and negative
// sizes are refused as a bad format before anything is allocated; an electrode entry outside the
// declared rows or columns is a bad entry and stops the reading.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lu::catalogue {
class TFileParameters;
}

namespace lu::editors {

class TDataGrid;

inline constexpr int32_t kMaxMatrixCells = 1024;
inline constexpr int32_t kMaxPad = 1024;

struct TElectrode {
    int32_t RowIndex = 0;
    int32_t ColIndex = 0;
    int32_t WellId = 0;
    int32_t NumPad = 0; // 1-based; 0 no electrode here
    int32_t NumElec = 0;
    uint8_t Defined = 0;
    uint8_t Selected = 0;

    void Assign(const TElectrode& source) { *this = source; }
};

// One electrode of the file, as read.
struct TElectrodeEntry {
    int32_t Row = 0, Col = 0, NumElec = 0, NumPad = 0, IdWell = 0;
};

class TElectrodesMatrix {
public:
    // Negative counts give a 0 by 0 matrix.
    TElectrodesMatrix(int32_t columns, int32_t rows);

    int32_t NbCols() const { return FCols; }
    int32_t NbRows() const { return FRows; }
    int32_t NbCells() const { return FCols * FRows; }
    // nullptr outside the matrix.
    TElectrode* At(int32_t column, int32_t row);
    const TElectrode* At(int32_t column, int32_t row) const;

    // Sets the electrodes of the entries in order; an entry outside the matrix stops the reading
    // ("Enable to read matrix configuration file : Bad format !" logged), the earlier ones stay.
    // `stopReason`: why the file's reading stopped after these entries (logged); empty when every
    // entry was read.
    void InitElectrodesMatrix(const std::vector<TElectrodeEntry>& entries,
                              const std::string& stopReason = {});
    // The last electrode of that pad in the column-then-row scan; nullptr when none.
    TElectrode* FindByNumPad(int32_t pad);
    int32_t GetNbElecSelected() const;
    // Bit c set when the electrode at [c][row] is selected (columns 0..31).
    int32_t ConvertRowMatInt32(int32_t row) const;
    void ConvertInt32RowMat(int32_t value, int32_t row);
    void ConvertElecMatrixToGrid(TDataGrid& grid) const;
    void UpdateElecMatrixFromGrid(const TDataGrid& grid);

private:
    int32_t FCols = 0;
    int32_t FRows = 0;
    std::vector<std::vector<TElectrode>> Cells; // [column][row]
};

void SortToNumPad(TElectrodesMatrix& config, TElectrodesMatrix& scratch);
void SortFromNumPad(TElectrodesMatrix& config, const TElectrodesMatrix& scratch);

class TMatrixConfig {
public:
    // Loads the file (an empty name gives the empty configuration).
    explicit TMatrixConfig(const std::string& fileName = {});

    void LoadConfig(const std::string& fileName);

    int32_t GetNbCols() const { return NbCols; }
    int32_t GetNbRows() const { return NbRows; }
    int32_t GetNbElec() const { return NbElec; }
    int32_t GetNbWell() const { return NbWell; }
    const std::string& GetFileName() const { return FileName; }
    void SetFileName(const std::string& name) { FileName = name; }
    const std::string& GetConfigName() const { return ConfigName; }
    TElectrodesMatrix& GetMatrix() { return *Matrix; }
    const TElectrodesMatrix& GetMatrix() const { return *Matrix; }

    // Selection -> the 32 "Electrode" values of the multiplexer parameters, and back.
    void UpdateToParams(catalogue::TFileParameters& params);
    void UpdateFromParams(const catalogue::TFileParameters& params);

private:
    std::string FileName;
    std::string ConfigName;
    int32_t NbCols = 0;
    int32_t NbRows = 0;
    int32_t NbElec = 0;
    int32_t NbWell = 0;
    std::unique_ptr<TElectrodesMatrix> Matrix;
};

} // namespace lu::editors
