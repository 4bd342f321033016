#pragma once
// Per-pixel reduction of a trace's points before the chart library draws them. A chart of 800 x 600
// pixels has 800 columns: of a million points, only those that can change a pixel of the picture are
// handed over, so that the line drawn through the kept points lights the pixels the full line would.
//
//   x only grows (time)      per pixel column: the first, the lowest, the highest and the last point,
//                            in their order; the points left and right of the drawn area each make
//                            one column more (they keep the line that enters the area and the extremes)
//   x goes back and forth    a point in the same cell as the point before it is dropped unless the
//                            trace leaves the cell after it (there it turns back or moves on); a cell
//                            is a quarter of a pixel (half its width, half its height) inside the
//                            drawn area, and outside it the side (left, right, above, below) where a
//                            run of points lies wholly out of sight. A line between points of one cell
//                            stays in that cell, so only the points where the trace enters and leaves
//                            a cell can change the picture
//
// A null point (NaN x or y) breaks the line: it is always kept (once per run of nulls) and closes the
// cell before it. The points with the lowest and highest x and y of the whole trace are always kept, so
// that the kept points span the same ranges as all of them.
//
// A live trace appends points: Append reduces only the new ones against the kept tail (the open
// column, the pending exit point), so its cost does not grow with the points already reduced.
// Plain C++ (no Qt): the chart adapter builds the grid from its axes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lu::graphs {

// How one axis maps a value to a device pixel, pixel = Offset + Scale * v (Scale * ln v on a
// logarithmic axis), and the pixels [Low, High] of the drawn area along it.
struct TPixelAxis {
    double Offset = 0, Scale = 0;
    bool Logarithmic = false;
    double Low = 0, High = 0;
    double ToPixel(double v) const { return Offset + Scale * (Logarithmic ? std::log(v) : v); }
    bool operator==(const TPixelAxis&) const = default;
};

struct TPixelGrid {
    TPixelAxis X, Y;
    // Pixels beyond the drawn area still treated one by one (a wide pen reaches over its edge).
    double Margin = 2;
    // A grid that can place points: finite, non-zero scales and an area of at least one pixel.
    bool IsValid() const;
    bool operator==(const TPixelGrid&) const = default;
};

class TPixelReducer {
public:
    // Forgets what was reduced and reduces the points [0, count) on the grid. xMonotonic: x never
    // goes back (nulls aside); otherwise the back-and-forth rule applies.
    void Reduce(const TPixelGrid& grid, bool xMonotonic, const double* x, const double* y, size_t count);
    // Reduces the points [Done(), count) that were appended since; x and y hold every point.
    void Append(const double* x, const double* y, size_t count);

    // Indexes of the kept points, ascending.
    const std::vector<uint32_t>& Kept() const { return KeptIndexes; }
    // Entries of Kept() that the last Reduce or Append left as they were before it.
    size_t UnchangedCount() const { return Unchanged; }
    size_t Done() const { return Count; }
    const TPixelGrid& Grid() const { return GridUsed; }
    bool XMonotonic() const { return Monotonic; }

private:
    void AppendMonotonic(const double* x, const double* y, size_t from, size_t to);
    void AppendCurve(const double* x, const double* y, size_t from, size_t to);
    void CloseColumn();
    void KeepOnce(uint32_t i);
    int64_t ColumnOf(double x) const;
    void ForceExtremes(const double* x, const double* y, size_t from, size_t to);
    bool IsForced(uint32_t i) const;

    TPixelGrid GridUsed;
    bool Monotonic = true;
    size_t Count = 0;
    size_t Unchanged = 0;
    std::vector<uint32_t> KeptIndexes;
    size_t Provisional = 0; // trailing entries of KeptIndexes that the next Append takes back
    bool LastWasNull = false;

    // The open column (x only grows).
    bool ColumnOpen = false;
    int64_t Column = 0;
    uint32_t First = 0, Lowest = 0, Highest = 0, Last = 0;
    double LowY = 0, HighY = 0;

    // The open cell (back and forth).
    struct TCell {
        int64_t A = 0, B = 0;
        bool operator==(const TCell&) const = default;
    };
    TCell CellOf(double x, double y);
    bool RunOpen = false;
    TCell RunCell;
    uint32_t RunLast = 0;
    bool RunLastKept = false;
    int64_t LoneCells = 0;

    // The points of the lowest and highest x and y so far, kept whatever the rule says.
    bool HaveExtremes = false;
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    uint32_t Forced[4] = {0, 0, 0, 0};
};

} // namespace lu::graphs
