/*
 * Holds a table of cells stored by column. FCols and FRows change together with the nested
 * vectors, and the bounds checks rely on that agreement.
 */
#include "editors/DataGrid.h"

#include <algorithm>

namespace lu::editors {

TDataGrid::TDataGrid(int32_t columns, int32_t rows) {
    // One count of 0 or less leaves both at 0, so Cell answers nullptr everywhere.
    if (columns <= 0 || rows <= 0) return;
    FCols = columns;
    FRows = rows;
    Cells.assign(static_cast<size_t>(columns), std::vector<TDataRect>(static_cast<size_t>(rows)));
}

void TDataGrid::FreeCells() {
    Cells.clear();
    FCols = 0;
    FRows = 0;
}

void TDataGrid::ClearSelection() {
    for (auto& column : Cells)
        for (auto& cell : column)
            cell.Selected = 0;
}

void TDataGrid::ClearSelectionRect(int32_t left, int32_t top, int32_t bottom, int32_t right) {
    if (right < left || bottom < top) return;
    // With 4 columns, left -1 and right 9 visit columns 0 to 3; in an empty grid the upper bound
    // is -1 and the loop does not run.
    for (int32_t c = std::max(left, 0); c <= std::min(right, FCols - 1); ++c)
        for (int32_t r = std::max(top, 0); r <= std::min(bottom, FRows - 1); ++r)
            Cells[static_cast<size_t>(c)][static_cast<size_t>(r)].Selected = 0;
}

void TDataGrid::Assign(const TDataGrid& source) {
    if (&source == this) return;
    FCols = source.FCols;
    FRows = source.FRows;
    Cells = source.Cells;
}

TDataRect* TDataGrid::Cell(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= FCols || row >= FRows) return nullptr;
    return &Cells[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

const TDataRect* TDataGrid::Cell(int32_t column, int32_t row) const {
    // The cast is harmless because the other overload changes nothing itself.
    return const_cast<TDataGrid*>(this)->Cell(column, row);
}

} // namespace lu::editors
