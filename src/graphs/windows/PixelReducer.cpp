#include "graphs/windows/PixelReducer.h"

#include <algorithm>
#include <limits>

#include "datafiles/ColumnScan.h"

namespace lu::graphs {

namespace {

bool IsNull(double x, double y) {
    return std::isnan(x) || std::isnan(y);
}

bool ValidAxis(const TPixelAxis& a) {
    return std::isfinite(a.Offset) && std::isfinite(a.Scale) && a.Scale != 0 && std::isfinite(a.Low) &&
           std::isfinite(a.High) && a.High - a.Low >= 1;
}

double Cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

} // namespace

bool TPixelGrid::IsValid() const {
    return ValidAxis(X) && ValidAxis(Y) && std::isfinite(Margin) && Margin >= 0;
}

// ---- x only grows ----

double TColumnSampler::KeyAt(size_t i) const {
    for (size_t k = i + 1; k-- > 0;)
        if (!IsNull(X[k], Y[k])) return X[k];
    return 0;
}

size_t TColumnSampler::LowerBound(double key, size_t from) const {
    size_t lo = from, hi = Count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (KeyAt(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

size_t TColumnSampler::UpperBound(double key, size_t from) const {
    size_t lo = from, hi = Count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (key < KeyAt(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The library samples a line only when it holds at least two points a pixel on average.
bool TColumnSampler::WantsSampling(size_t end) const {
    const double span = std::fabs(Axis->ToPixel(KeyAt(Begin)) - Axis->ToPixel(KeyAt(end - 1)));
    int most = std::numeric_limits<int>::max();
    if (2 * span + 2 < static_cast<double>(std::numeric_limits<int>::max()))
        most = static_cast<int>(2 * span + 2);
    return static_cast<int>(end - Begin) >= most;
}

void TColumnSampler::Reduce(const TKeyAxisPixels& axis, const double* x, const double* y, size_t count,
                            bool noNulls) {
    Out.clear(); // its room is kept for the next sampling
    std::vector<TKeyValue> out = std::move(Out);
    *this = TColumnSampler{};
    Out = std::move(out);
    Axis = &axis;
    X = x;
    Y = y;
    Count = count;
    NoNulls = noNulls;
    if (count == 0) return;
    // The visible points and the one on each side, as the library finds them.
    const size_t first = LowerBound(axis.Lower(), 0);
    BeginOpen = first == count;
    Begin = first > 0 ? first - 1 : 0;
    const size_t after = UpperBound(axis.Upper(), first);
    EndOpen = after == count;
    End = EndOpen ? count : after + 1;
    Sampling = WantsSampling(End);
    LastKey = Begin > 0 ? KeyAt(Begin - 1) : 0;
    Take(Begin, End);
}

void TColumnSampler::Append(const double* x, const double* y, size_t count, bool noNulls) {
    X = x;
    Y = y;
    if (!Axis || count <= Count) return;
    noNulls = noNulls && NoNulls;
    const size_t old = Count;
    Count = count;
    NoNulls = noNulls;
    if (old == 0 || BeginOpen)
        return Reduce(*Axis, x, y, count, noNulls); // the first visible point may be new
    if (!EndOpen) return; // a point past the upper end is there already: the new ones do not show
    const size_t after = UpperBound(Axis->Upper(), old);
    const bool endOpen = after == count;
    const size_t end = endOpen ? count : after + 1;
    if (WantsSampling(end) != Sampling) return Reduce(*Axis, x, y, count, noNulls);
    Out.resize(Committed);
    Take(End, end);
    End = end;
    EndOpen = endOpen;
}

void TColumnSampler::Take(size_t from, size_t to) {
    if (from >= to) return;
    if (!Sampling) {
        Out.reserve(Out.size() + (to - from));
        for (size_t k = from; k < to; ++k) {
            if (IsNull(X[k], Y[k]))
                Out.push_back({LastKey, std::numeric_limits<double>::quiet_NaN()});
            else
                Out.push_back({LastKey = X[k], Y[k]});
        }
        Committed = Out.size();
        return;
    }
    const int reversedFactor = Axis->Reversed() ? -1 : 1;
    const int reversedRound = reversedFactor == -1 ? 1 : 0;
    const bool variableEpsilon = Axis->Logarithmic();
    auto columnStart = [&](double key) {
        return Axis->ToKey(static_cast<int>(Axis->ToPixel(key) + reversedRound));
    };
    auto columnWidth = [&](double start) {
        return std::fabs(start - Axis->ToKey(Axis->ToPixel(start) + 1.0 * reversedFactor));
    };
    size_t k = from;
    if (from == Begin) { // the first point opens the first column
        const bool null = IsNull(X[k], Y[k]);
        const double key = null ? LastKey : (LastKey = X[k]);
        const double value = null ? std::numeric_limits<double>::quiet_NaN() : Y[k];
        MinValue = MaxValue = FirstValue = PrevValue = value;
        FirstKey = PrevKey = key;
        StartKey = columnStart(key);
        LastEndKey = StartKey;
        Epsilon = columnWidth(StartKey);
        ColumnPoints = 1;
        ++k;
    }
    if (NoNulls) { // sorted keys: a column's points are found by their keys, its extremes in one scan
        while (k < to) {
            const size_t end = ColumnEnd(StartKey + Epsilon, k, to);
            if (end > k) {
                double lo = 0, hi = 0;
                datafiles::MinMaxOf(Y + k, end - k, lo, hi);
                MinValue = std::min(MinValue, lo);
                MaxValue = std::max(MaxValue, hi);
                ColumnPoints += static_cast<int>(end - k);
                LastKey = PrevKey = X[end - 1];
                PrevValue = Y[end - 1];
            }
            if (end == to) break;
            const double key = LastKey = X[end], value = Y[end];
            EmitColumn(&key);
            LastEndKey = PrevKey;
            MinValue = MaxValue = FirstValue = PrevValue = value;
            FirstKey = PrevKey = key;
            StartKey = columnStart(key);
            if (variableEpsilon) Epsilon = columnWidth(StartKey);
            ColumnPoints = 1;
            k = end + 1;
        }
        return CloseLastColumn();
    }
    // The same steps as the library's, in the same order, so that the sums come out the same.
    for (; k < to; ++k) {
        const bool null = IsNull(X[k], Y[k]);
        const double key = null ? LastKey : (LastKey = X[k]);
        const double value = null ? std::numeric_limits<double>::quiet_NaN() : Y[k];
        if (key < StartKey + Epsilon) { // the same pixel column
            if (value < MinValue)
                MinValue = value;
            else if (value > MaxValue)
                MaxValue = value;
            ++ColumnPoints;
        } else {
            EmitColumn(&key);
            LastEndKey = PrevKey;
            MinValue = MaxValue = FirstValue = value;
            FirstKey = key;
            StartKey = columnStart(key);
            if (variableEpsilon) Epsilon = columnWidth(StartKey);
            ColumnPoints = 1;
        }
        PrevKey = key;
        PrevValue = value;
    }
    CloseLastColumn();
}

size_t TColumnSampler::ColumnEnd(double key, size_t from, size_t to) const {
    // Galloping: a column holds anything from one point to millions.
    size_t lo = from, step = 1;
    while (lo < to && X[lo] < key) {
        const size_t next = std::min(to, lo + step);
        if (X[next - 1] < key) {
            lo = next;
            step *= 2;
            continue;
        }
        return static_cast<size_t>(std::lower_bound(X + lo, X + next, key) - X);
    }
    return lo;
}

void TColumnSampler::EmitColumn(const double* nextKey) {
    if (ColumnPoints < 2) {
        Out.push_back({FirstKey, FirstValue});
        return;
    }
    // The first point where the column before is not next to it; the last where the next one is not.
    if (LastEndKey < StartKey - Epsilon) Out.push_back({StartKey + Epsilon * 0.2, FirstValue});
    Out.push_back({StartKey + Epsilon * 0.25, MinValue});
    Out.push_back({StartKey + Epsilon * 0.75, MaxValue});
    if (nextKey && *nextKey > StartKey + Epsilon * 2) Out.push_back({StartKey + Epsilon * 0.8, PrevValue});
}

void TColumnSampler::CloseLastColumn() {
    // Written provisionally: the next points may still fall into the column.
    Committed = Out.size();
    EmitColumn(nullptr);
}

// ---- x goes back and forth ----

void TCurveReducer::Reduce(const TPixelGrid& grid, const double* x, const double* y, size_t count) {
    *this = TCurveReducer{};
    GridUsed = grid;
    Append(x, y, count);
    Unchanged = 0;
}

void TCurveReducer::Append(const double* x, const double* y, size_t count) {
    KeptIndexes.resize(KeptIndexes.size() - Provisional);
    Provisional = 0;
    Unchanged = KeptIndexes.size();
    for (size_t k = Count; k < count; ++k)
        Step(static_cast<uint32_t>(k), x[k], y[k]);
    Count = std::max(Count, count);
    if (HaveEnd) { // the end of the open segment is kept provisionally: the next points may extend it
        const size_t before = KeptIndexes.size();
        KeepOnce(End);
        Provisional = KeptIndexes.size() - before;
    }
}

void TCurveReducer::KeepOnce(uint32_t i) {
    if (KeptIndexes.empty() || KeptIndexes.back() != i) KeptIndexes.push_back(i);
}

void TCurveReducer::CloseSegment() {
    if (HaveEnd) KeepOnce(End);
    HaveEnd = HaveAnchor = false;
    RunSide = 0;
}

void TCurveReducer::StartAt(uint32_t i, double px, double py) {
    KeepOnce(i);
    HaveAnchor = true;
    HaveEnd = false;
    AnchorX = px;
    AnchorY = py;
    AnyDirection = true;
    NoDirection = false;
    Reach2 = 0;
}

bool TCurveReducer::Fits(double vx, double vy, double d2) const {
    if (d2 < Reach2) return false; // a dropped point went farther: the line would end short of it
    if (AnyDirection) return true;
    if (NoDirection) return false;
    return Cross(RightX, RightY, vx, vy) >= 0 && Cross(vx, vy, LeftX, LeftY) >= 0;
}

void TCurveReducer::Narrow(double vx, double vy, double d2) {
    Reach2 = std::max(Reach2, d2);
    constexpr double e = kTolerance;
    if (d2 <= e * e) return; // any line from the anchor passes close enough
    // The two tangents from the anchor to the circle of radius e around the point (scaled by its
    // distance): the directions within them pass the point at most e away.
    const double c = std::sqrt(d2 - e * e);
    const double lx = vx * c - vy * e, ly = vx * e + vy * c;
    const double rx = vx * c + vy * e, ry = vy * c - vx * e;
    if (AnyDirection) {
        LeftX = lx, LeftY = ly, RightX = rx, RightY = ry;
        AnyDirection = false;
        return;
    }
    if (NoDirection) return;
    if (Cross(lx, ly, LeftX, LeftY) > 0) LeftX = lx, LeftY = ly;
    if (Cross(RightX, RightY, rx, ry) > 0) RightX = rx, RightY = ry;
    if (Cross(RightX, RightY, LeftX, LeftY) < 0) NoDirection = true;
}

void TCurveReducer::Step(uint32_t i, double x, double y) {
    if (IsNull(x, y)) {
        CloseSegment();
        if (!LastWasNull) KeepOnce(i);
        LastWasNull = true;
        return;
    }
    LastWasNull = false;
    const double px = GridUsed.X.ToPixel(x), py = GridUsed.Y.ToPixel(y);
    if (!std::isfinite(px) || !std::isfinite(py)) { // cannot be placed (a logarithmic axis): kept alone
        CloseSegment();
        KeepOnce(i);
        return;
    }
    const double m = GridUsed.Margin;
    const int side = (px < GridUsed.X.Low - m ? 1 : 0) | (px > GridUsed.X.High + m ? 2 : 0) |
                     (py < GridUsed.Y.Low - m ? 4 : 0) | (py > GridUsed.Y.High + m ? 8 : 0);
    if (side) {
        // Out of sight: a line between points beyond the same side stays out of sight.
        if (RunSide & side) {
            RunSide &= side;
            End = i;
            HaveEnd = true;
            return;
        }
        CloseSegment();
        KeepOnce(i);
        RunSide = side;
        return;
    }
    if (RunSide || !HaveAnchor) {
        CloseSegment();
        StartAt(i, px, py);
        return;
    }
    double vx = px - AnchorX, vy = py - AnchorY, d2 = vx * vx + vy * vy;
    if (!Fits(vx, vy, d2)) {
        // The line cannot reach this point from the anchor: it breaks at the point before.
        KeepOnce(End);
        StartAt(End, EndX, EndY);
        vx = px - AnchorX, vy = py - AnchorY, d2 = vx * vx + vy * vy;
    }
    Narrow(vx, vy, d2);
    End = i;
    EndX = px;
    EndY = py;
    HaveEnd = true;
}

} // namespace lu::graphs
