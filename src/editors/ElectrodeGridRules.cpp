/*
 * Computes cell sizes, finds the cell under a point and turns mouse events into selection changes.
 * GridCellSize yields the size that GridCellAt needs, and the cell found there is what Press and
 * Move take. Press sets the anchor, Move stretches the rectangle from it, and Release forgets the
 * drag; the selection itself lives in the grid's cells.
 */
#include "editors/ElectrodeGridRules.h"

#include <algorithm>

#include "editors/DataGrid.h"

namespace lu::editors {

std::optional<TCellSize> GridCellSize(int32_t width, int32_t height, int32_t columns, int32_t rows,
                                      int32_t lineWidth) {
    if (columns <= 0 || rows <= 0) return std::nullopt;
    // For width 206, 4 columns and lines of 1, this is (206 - 6) / 4 = 50; any remainder of the
    // division stays unused.
    int32_t w = (width - (columns + 2) * lineWidth) / columns;
    int32_t h = (height - (rows + 2) * lineWidth) / rows;
    const int32_t smaller = std::min(w, h);
    const int32_t larger = std::max(w, h);
    // A cell of 50 x 20 is cut to 40 x 20, while 40 x 20 passes unchanged.
    if (2 * smaller < larger) {
        if (w > h) {
            w = 2 * smaller;
            h = smaller;
        } else {
            w = smaller;
            h = 2 * smaller;
        }
    }
    return TCellSize{w, h};
}

std::optional<TGridCell> GridCellAt(int32_t x, int32_t y, TCellSize cell, int32_t lineWidth, int32_t columns,
                                    int32_t rows) {
    const int32_t pitchX = cell.Width + lineWidth;
    const int32_t pitchY = cell.Height + lineWidth;
    // Negative points must be refused before dividing: -5 / 21 truncates to 0 and would hit the
    // first column.
    if (x < 0 || y < 0 || pitchX <= 0 || pitchY <= 0) return std::nullopt;
    const TGridCell at{x / pitchX, y / pitchY};
    if (at.Col >= columns || at.Row >= rows) return std::nullopt;
    return at;
}

TGridRect TGridSelectionModel::Rect() const {
    return {std::min(FAnchor.Col, FCurrent.Col), std::min(FAnchor.Row, FCurrent.Row),
            std::max(FAnchor.Col, FCurrent.Col), std::max(FAnchor.Row, FCurrent.Row)};
}

void TGridSelectionModel::SelectDefinedIn(const TGridRect& rect) {
    for (int32_t c = rect.Left; c <= rect.Right; ++c)
        for (int32_t r = rect.Top; r <= rect.Bottom; ++r)
            if (editors::TDataRect* cell = Grid.Cell(c, r); cell && cell->Defined) cell->Selected = 1;
}

bool TGridSelectionModel::Press(std::optional<TGridCell> at, TMouseState state) {
    if (!at) return false;
    if (state.Left && state.Shift && state.Ctrl) return false;
    editors::TDataRect* cell = Grid.Cell(at->Col, at->Row);
    if (state.Left && state.Shift) {
        FCurrent = *at; // the rectangle extends from the anchor
        Grid.ClearSelection();
        SelectDefinedIn(Rect());
        return true;
    }
    // Another button moves the anchor and asks for a redraw but leaves the selection alone.
    FAnchor = FCurrent = *at;
    if (!state.Left) return true;
    FDragging = true;
    if (state.Ctrl) {
        if (cell && cell->Defined) cell->Selected = cell->Selected ? 0 : 1;
    } else {
        Grid.ClearSelection();
        if (cell && cell->Defined) cell->Selected = 1;
    }
    return true;
}

bool TGridSelectionModel::Move(std::optional<TGridCell> at, TMouseState state) {
    if (!state.Left || (state.Shift && state.Ctrl)) return false;
    // Outside the cells the last current cell stands, so the rectangle keeps its size.
    if (at) FCurrent = *at;
    const TGridRect rect = Rect();
    if (state.Ctrl) {
        // Previous is -1 until the first Ctrl move of a drag, which therefore clears nothing.
        // Dragging from column 1 to 3 and back to 2 then clears column 3.
        if (FDragging && Previous.Left >= 0)
            Grid.ClearSelectionRect(Previous.Left, Previous.Top, Previous.Bottom, Previous.Right);
        SelectDefinedIn(rect);
        Previous = rect;
        return true;
    }
    Grid.ClearSelection();
    SelectDefinedIn(rect);
    return true;
}

void TGridSelectionModel::Release() {
    FDragging = false;
    // Without this reset the next Ctrl drag would clear the rectangle just finished.
    Previous = TGridRect{};
}

} // namespace lu::editors
