#pragma once
// The rules of the electrode grids that are not tied to a widget: the cell size of the selection
// grid in its dialog, the cell under a point, and the selection model of the selection grid. The
// selection grid tracks its own selection rectangle (the anchor cell where the button went down or
// Shift extended from, and the current cell under the mouse) and applies the mouse rules to the
// grid's cells:
//   - a press alone selects the defined cell under the mouse only; Ctrl + press toggles it; Shift +
//     press selects every defined cell between the anchor and the pressed cell; Shift + Ctrl does
//     nothing; a press outside the cells does nothing at all;
//   - a move with the button held selects every defined cell of the rectangle (alone or with Shift,
//     clearing the rest); with Ctrl the rectangle of the previous move is cleared first, so Ctrl adds
//     rectangles to a selection while the one being dragged shrinks cleanly;
//   - a release ends the drag.
#include <cstdint>
#include <optional>

namespace lu::editors {

class TDataGrid;

struct TCellSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TCellSize&) const = default;
};

// The cells of `columns` x `rows` filling a grid of width x height with lines of lineWidth: one
// extent each (lines counted twice more), the larger at most twice the smaller. None when a count is 0.
std::optional<TCellSize> GridCellSize(int32_t width, int32_t height, int32_t columns, int32_t rows,
                                      int32_t lineWidth);

struct TGridCell {
    int32_t Col = -1;
    int32_t Row = -1;
    bool operator==(const TGridCell&) const = default;
};

// The cell under (x, y) for cells of that size and lines of lineWidth, or none outside the cells.
std::optional<TGridCell> GridCellAt(int32_t x, int32_t y, TCellSize cell, int32_t lineWidth, int32_t columns,
                                    int32_t rows);

struct TGridRect {
    int32_t Left = -1, Top = -1, Right = -1, Bottom = -1;
    bool operator==(const TGridRect&) const = default;
};

struct TMouseState {
    bool Left = false;
    bool Shift = false;
    bool Ctrl = false;
};

class TGridSelectionModel {
public:
    explicit TGridSelectionModel(editors::TDataGrid& grid) : Grid(grid) {}

    // Each returns whether the grid must be redrawn.
    bool Press(std::optional<TGridCell> cell, TMouseState state);
    bool Move(std::optional<TGridCell> cell, TMouseState state);
    void Release();

    // The selection rectangle (anchor to current cell), normalised.
    TGridRect Rect() const;
    TGridCell Anchor() const { return FAnchor; }
    TGridCell Current() const { return FCurrent; }
    bool Dragging() const { return FDragging; }

private:
    void SelectDefinedIn(const TGridRect& rect);

    editors::TDataGrid& Grid;
    TGridCell FAnchor{0, 0};
    TGridCell FCurrent{0, 0};
    bool FDragging = false;
    TGridRect Previous; // -1 everywhere: none
};

} // namespace lu::editors
