#pragma once
// The cell model of the electrode grids: one TDataRect per cell, indexed [column][row].
#include <cstdint>
#include <vector>

namespace lu::editors {

struct TDataRect {
    uint8_t Selected = 0;
    int32_t Number = 0; // pad number shown in the cell
    uint8_t Defined = 0;

    void Assign(const TDataRect& source) { *this = source; }
};

class TDataGrid {
public:
    TDataGrid() = default;
    // Negative counts give an empty grid.
    TDataGrid(int32_t columns, int32_t rows);

    void FreeCells();
    void ClearSelection();
    // Columns left..right and rows top..bottom, clipped to the grid; nothing when right < left or
    // bottom < top.
    void ClearSelectionRect(int32_t left, int32_t top, int32_t bottom, int32_t right);
    void Assign(const TDataGrid& source);

    int32_t NbCols() const { return FCols; }
    int32_t NbRows() const { return FRows; }
    // nullptr outside the grid.
    TDataRect* Cell(int32_t column, int32_t row);
    const TDataRect* Cell(int32_t column, int32_t row) const;

private:
    int32_t FCols = 0;
    int32_t FRows = 0;
    std::vector<std::vector<TDataRect>> Cells; // [column][row]
};

} // namespace lu::editors
