#include "graphs/windows/PixelReducer.h"

#include <algorithm>
#include <limits>

namespace lu::graphs {

namespace {

constexpr int64_t kLeftOfArea = std::numeric_limits<int64_t>::min();
constexpr int64_t kRightOfArea = std::numeric_limits<int64_t>::max();
// Cells outside the drawn area and cells that cannot be placed sit far from every pixel number.
constexpr int64_t kOutsideCell = int64_t{1} << 62;
constexpr int64_t kLoneCell = -(int64_t{1} << 62);
// Cells of a trace going back and forth are quarter pixels: a line is drawn through the pixels whose
// centre lines it crosses, so a run of points on both sides of a centre line keeps its crossing.
constexpr double kCellsPerPixel = 2;

bool IsNull(double x, double y) {
    return std::isnan(x) || std::isnan(y);
}

bool ValidAxis(const TPixelAxis& a) {
    return std::isfinite(a.Offset) && std::isfinite(a.Scale) && a.Scale != 0 && std::isfinite(a.Low) &&
           std::isfinite(a.High) && a.High - a.Low >= 1;
}

} // namespace

bool TPixelGrid::IsValid() const {
    return ValidAxis(X) && ValidAxis(Y) && std::isfinite(Margin) && Margin >= 0;
}

void TPixelReducer::Reduce(const TPixelGrid& grid, bool xMonotonic, const double* x, const double* y,
                           size_t count) {
    *this = TPixelReducer{};
    GridUsed = grid;
    Monotonic = xMonotonic;
    Append(x, y, count);
    Unchanged = 0;
}

void TPixelReducer::Append(const double* x, const double* y, size_t count) {
    KeptIndexes.resize(KeptIndexes.size() - Provisional);
    Provisional = 0;
    Unchanged = KeptIndexes.size();
    if (count <= Count) return;
    if (Monotonic) {
        AppendMonotonic(x, y, Count, count);
        Count = count;
        if (ColumnOpen) {
            // The open column is written provisionally: the next points may still extend it.
            const size_t closed = KeptIndexes.size();
            CloseColumn();
            ColumnOpen = true;
            Provisional = KeptIndexes.size() - closed;
        }
        return;
    }
    ForceExtremes(x, y, Count, count);
    AppendCurve(x, y, Count, count);
    Count = count;
    if (RunOpen && !RunLastKept) {
        KeepOnce(RunLast);
        Provisional = 1;
    }
}

int64_t TPixelReducer::ColumnOf(double x) const {
    const double px = GridUsed.X.ToPixel(x);
    if (!(px >= GridUsed.X.Low - GridUsed.Margin)) return kLeftOfArea; // NaN too (log of x <= 0)
    if (px > GridUsed.X.High + GridUsed.Margin) return kRightOfArea;
    return static_cast<int64_t>(std::floor(px));
}

void TPixelReducer::KeepOnce(uint32_t i) {
    if (KeptIndexes.empty() || KeptIndexes.back() != i) KeptIndexes.push_back(i);
}

void TPixelReducer::CloseColumn() {
    if (!ColumnOpen) return;
    KeepOnce(First);
    KeepOnce(std::min(Lowest, Highest));
    KeepOnce(std::max(Lowest, Highest));
    KeepOnce(Last);
    ColumnOpen = false;
}

void TPixelReducer::AppendMonotonic(const double* x, const double* y, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        const uint32_t i = static_cast<uint32_t>(k);
        if (IsNull(x[k], y[k])) {
            CloseColumn();
            if (!LastWasNull) KeepOnce(i);
            LastWasNull = true;
            continue;
        }
        LastWasNull = false;
        const int64_t c = ColumnOf(x[k]);
        if (ColumnOpen && c == Column) {
            if (y[k] < LowY) LowY = y[k], Lowest = i;
            if (y[k] > HighY) HighY = y[k], Highest = i;
            Last = i;
            continue;
        }
        CloseColumn();
        ColumnOpen = true;
        Column = c;
        First = Lowest = Highest = Last = i;
        LowY = HighY = y[k];
    }
}

TPixelReducer::TCell TPixelReducer::CellOf(double x, double y) {
    const double px = GridUsed.X.ToPixel(x), py = GridUsed.Y.ToPixel(y);
    if (!std::isfinite(px) || !std::isfinite(py)) return {kLoneCell, LoneCells++};
    const double m = GridUsed.Margin;
    const TPixelAxis& ax = GridUsed.X;
    const TPixelAxis& ay = GridUsed.Y;
    const int64_t side = (px < ax.Low - m ? 1 : 0) | (px > ax.High + m ? 2 : 0) | (py < ay.Low - m ? 4 : 0) |
                         (py > ay.High + m ? 8 : 0);
    if (side) return {kOutsideCell, side};
    return {static_cast<int64_t>(std::floor(px * kCellsPerPixel)),
            static_cast<int64_t>(std::floor(py * kCellsPerPixel))};
}

void TPixelReducer::AppendCurve(const double* x, const double* y, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        const uint32_t i = static_cast<uint32_t>(k);
        if (IsNull(x[k], y[k])) {
            if (RunOpen && !RunLastKept) KeepOnce(RunLast);
            RunOpen = false;
            if (!LastWasNull) KeepOnce(i);
            LastWasNull = true;
            continue;
        }
        LastWasNull = false;
        const TCell c = CellOf(x[k], y[k]);
        if (RunOpen && c == RunCell) {
            RunLast = i;
            RunLastKept = IsForced(i);
            if (RunLastKept) KeepOnce(i);
            continue;
        }
        if (RunOpen && !RunLastKept) KeepOnce(RunLast); // where the trace left the cell
        KeepOnce(i);                                    // where it enters the next one
        RunOpen = true;
        RunCell = c;
        RunLast = i;
        RunLastKept = true;
    }
}

void TPixelReducer::ForceExtremes(const double* x, const double* y, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
        if (IsNull(x[k], y[k])) continue;
        const uint32_t i = static_cast<uint32_t>(k);
        if (!HaveExtremes) {
            HaveExtremes = true;
            MinX = MaxX = x[k];
            MinY = MaxY = y[k];
            std::fill(std::begin(Forced), std::end(Forced), i);
            continue;
        }
        if (x[k] < MinX) MinX = x[k], Forced[0] = i;
        if (x[k] > MaxX) MaxX = x[k], Forced[1] = i;
        if (y[k] < MinY) MinY = y[k], Forced[2] = i;
        if (y[k] > MaxY) MaxY = y[k], Forced[3] = i;
    }
}

bool TPixelReducer::IsForced(uint32_t i) const {
    return HaveExtremes && (Forced[0] == i || Forced[1] == i || Forced[2] == i || Forced[3] == i);
}

} // namespace lu::graphs
