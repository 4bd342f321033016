#pragma once
// Reduction of a trace's points before the chart library draws them. A chart of 800 x 600 pixels has
// 800 columns: of a million points, only those that can change the picture are handed over, and the
// picture drawn from them is the one the full points give (with the same pen and anti-aliasing).
//
//   x only grows (time)      TColumnSampler: per pixel column of the key axis, the first, lowest,
//                            highest and last point, placed in the column as the chart library places
//                            them when it samples a line of many points a pixel itself. The library
//                            draws a line of every point that way, so the picture is the same to the
//                            pixel; where the visible points are too few for it to sample, they are
//                            handed over one by one. Only the visible stretch (and the point on each
//                            side of it) is handed over: the result holds for the axis range and
//                            size it was made for.
//   x goes back and forth    TCurveReducer: a point is dropped when the line drawn without it stays
//                            within a small fraction of a pixel of it (the kept line passes that close
//                            to every dropped point and goes no further than they went), so the line
//                            lights the same pixels with the same weight to within that fraction.
//                            Outside the drawn area a run of points lying wholly beyond one side
//                            keeps its first and last point only.
//
// A null point (NaN x or y) breaks the line and is always kept (once per run of nulls).
//
// A live trace appends points: Append reduces only the new ones against the kept tail, so its cost
// does not grow with the points already reduced. Plain C++ (no Qt): the chart adapter gives the axes.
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

// The key axis of a line as the chart library computes it: its calls, so that columns fall on the
// same keys to the last bit.
class TKeyAxisPixels {
public:
    virtual ~TKeyAxisPixels() = default;
    virtual double ToPixel(double key) const = 0;
    virtual double ToKey(double pixel) const = 0;
    virtual double Lower() const = 0; // the visible range of keys
    virtual double Upper() const = 0;
    virtual bool Reversed() const = 0; // pixels run against the keys
    virtual bool Logarithmic() const = 0;
};

struct TKeyValue {
    double Key = 0, Value = 0;
    bool operator==(const TKeyValue&) const = default;
};

// The points of a line whose x only grows, as the chart library draws them. A point whose x or y is
// NaN is a null point: it takes the key of the point before it (0 for leading nulls) and a NaN value.
class TColumnSampler {
public:
    // Forgets what was sampled and samples the points [0, count) on the axis (kept by pointer: it must
    // outlive the sampler's use). `noNulls`: the caller knows that no x or y is NaN (x then never
    // decreases), so that whole columns are found by their keys and scanned several values at a time.
    void Reduce(const TKeyAxisPixels& axis, const double* x, const double* y, size_t count,
                bool noNulls = false);
    // Takes the points [Done(), count) appended since; x and y hold every point.
    void Append(const double* x, const double* y, size_t count, bool noNulls = false);
    // The points to draw with no further sampling, in key order.
    const std::vector<TKeyValue>& Points() const { return Out; }
    size_t Done() const { return Count; }

private:
    double KeyAt(size_t i) const;
    // The first point whose key is at least (above) `key`, searching [from, Count).
    size_t LowerBound(double key, size_t from) const;
    size_t UpperBound(double key, size_t from) const;
    bool WantsSampling(size_t end) const;
    void Take(size_t from, size_t to);
    // The first point of [from, to) whose key is at least `key` (keys sorted, no nulls).
    size_t ColumnEnd(double key, size_t from, size_t to) const;
    // Writes the open column's points; nextKey: the key of the point opening the next column.
    void EmitColumn(const double* nextKey);
    void CloseLastColumn();

    const TKeyAxisPixels* Axis = nullptr;
    const double* X = nullptr;
    const double* Y = nullptr;
    size_t Count = 0;
    bool NoNulls = false;
    std::vector<TKeyValue> Out;
    size_t Committed = 0; // entries of Out that later points leave as they are

    size_t Begin = 0, End = 0; // the points the library would look at
    bool EndOpen = false;      // End is Count: later points may still be visible
    bool BeginOpen = false;    // no point reaches the lower end yet: later points move Begin
    bool Sampling = false;
    // The open column of the sampling, as the library keeps it.
    double LastKey = 0; // of the last point taken (keys of null points repeat it)
    double MinValue = 0, MaxValue = 0, FirstKey = 0, FirstValue = 0, PrevKey = 0, PrevValue = 0;
    double StartKey = 0, LastEndKey = 0, Epsilon = 0;
    int ColumnPoints = 0;
};

// The points of a line whose x goes back and forth (drawn in point order).
class TCurveReducer {
public:
    // How far (in pixels) a dropped point may lie from the kept line.
    static constexpr double kTolerance = 0.1;

    // Forgets what was reduced and reduces the points [0, count) on the grid.
    void Reduce(const TPixelGrid& grid, const double* x, const double* y, size_t count);
    // Reduces the points [Done(), count) that were appended since; x and y hold every point.
    void Append(const double* x, const double* y, size_t count);

    // Indexes of the kept points, ascending.
    const std::vector<uint32_t>& Kept() const { return KeptIndexes; }
    // Entries of Kept() that the last Reduce or Append left as they were before it.
    size_t UnchangedCount() const { return Unchanged; }
    size_t Done() const { return Count; }
    const TPixelGrid& Grid() const { return GridUsed; }

private:
    void Step(uint32_t i, double x, double y);
    void KeepOnce(uint32_t i);
    void CloseSegment();
    void StartAt(uint32_t i, double px, double py);
    // Narrows the directions the kept line may leave the anchor in, so that it passes close to the
    // point at (vx, vy) from the anchor.
    void Narrow(double vx, double vy, double d2);
    bool Fits(double vx, double vy, double d2) const;

    TPixelGrid GridUsed;
    size_t Count = 0;
    size_t Unchanged = 0;
    std::vector<uint32_t> KeptIndexes;
    size_t Provisional = 0; // trailing entries of KeptIndexes that the next Append takes back
    bool LastWasNull = false;

    // The segment being drawn: from the anchor (kept) to the end (the last point, not yet kept).
    bool HaveAnchor = false, HaveEnd = false;
    uint32_t End = 0;
    double AnchorX = 0, AnchorY = 0, EndX = 0, EndY = 0;
    bool AnyDirection = true, NoDirection = false;
    double LeftX = 0, LeftY = 0, RightX = 0, RightY = 0; // bounds of the directions left (anticlockwise)
    double Reach2 = 0;                                   // squared distance of the farthest point
    // A run of points out of sight beyond one side (bits: left, right, above, below).
    int RunSide = 0;
};

} // namespace lu::graphs
