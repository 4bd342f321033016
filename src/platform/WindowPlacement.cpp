#include "platform/WindowPlacement.h"

#include <algorithm>
#include <tuple>

namespace lu::platform {

namespace {

// One side of the frame placed in [low, low + room): the start kept, else moved back just enough.
int PlacedStart(int start, int length, int low, int room) {
    if (length >= room) return low;
    return std::clamp(start, low, low + room - length);
}

// The starts a side of `length` takes in [low, low + room), `step` apart, the last against the far end.
std::vector<int> EveryStart(int low, int length, int room, int step) {
    std::vector<int> starts;
    for (int v = low; v + length < low + room; v += step)
        starts.push_back(v);
    starts.push_back(low + std::max(0, room - length));
    return starts;
}

// The points of the area counted in any rectangle at once: sums from the area's top-left corner.
class TPointSums {
public:
    TPointSums(const std::vector<TScreenPoint>& points, const TScreenRect& area)
        : Area(area), Cols(area.Width + 1), Sums(static_cast<size_t>(area.Width + 1) * (area.Height + 1), 0) {
        for (const TScreenPoint& p : points)
            if (area.Contains(p.X, p.Y)) ++At(p.X - area.X + 1, p.Y - area.Y + 1);
        for (int y = 1; y <= area.Height; ++y)
            for (int x = 1; x <= area.Width; ++x)
                At(x, y) += At(x - 1, y) + At(x, y - 1) - At(x - 1, y - 1);
    }
    // The points inside `r` (the part of it inside the area).
    int64_t In(const TScreenRect& r) const {
        const int left = std::max(r.X, Area.X) - Area.X, top = std::max(r.Y, Area.Y) - Area.Y;
        const int right = std::min(r.X + r.Width, Area.X + Area.Width) - Area.X;
        const int bottom = std::min(r.Y + r.Height, Area.Y + Area.Height) - Area.Y;
        if (right <= left || bottom <= top) return 0;
        return Value(right, bottom) - Value(left, bottom) - Value(right, top) + Value(left, top);
    }

private:
    int64_t& At(int x, int y) { return Sums[static_cast<size_t>(y) * Cols + x]; }
    int64_t Value(int x, int y) const { return Sums[static_cast<size_t>(y) * Cols + x]; }
    TScreenRect Area;
    int Cols;
    std::vector<int64_t> Sums;
};

// What a frame hides of what is kept, in the order it counts: controls, points of the graph worked on,
// pixels of axis labels, points of the other graphs, pixels of graphs.
struct TPlacementCost {
    int64_t Controls = 0;
    int64_t Points = 0;
    int64_t Labels = 0;
    int64_t OtherPoints = 0;
    int64_t Graphs = 0;
    bool operator<(const TPlacementCost& o) const {
        return std::tie(Controls, Points, Labels, OtherPoints, Graphs) <
               std::tie(o.Controls, o.Points, o.Labels, o.OtherPoints, o.Graphs);
    }
};

} // namespace

int64_t TScreenRect::Common(const TScreenRect& other) const {
    const int64_t w = std::min(X + Width, other.X + other.Width) - std::max(X, other.X);
    const int64_t h = std::min(Y + Height, other.Y + other.Height) - std::max(Y, other.Y);
    return w > 0 && h > 0 ? w * h : 0;
}

TScreenRect FrameHidingLeast(int width, int height, const TKeptOnScreen& kept, const TScreenRect& area) {
    if (area.Empty()) return {area.X, area.Y, width, height};
    const int w = std::clamp(width, 1, area.Width), h = std::clamp(height, 1, area.Height);
    const TPointSums points(kept.Points, area), otherPoints(kept.OtherPoints, area);
    const auto cost = [&](const TScreenRect& r) {
        TPlacementCost c;
        for (const TScreenRect& control : kept.Controls)
            c.Controls += r.Common(control) > 0 ? 1 : 0;
        c.Points = points.In(r);
        for (const TScreenRect& labels : kept.Labels)
            c.Labels += r.Common(labels);
        c.OtherPoints = otherPoints.In(r);
        for (const TScreenRect& g : kept.Graphs)
            c.Graphs += r.Common(g);
        return c;
    };
    const auto inside = [&](int x, int y) {
        return TScreenRect{PlacedStart(x, w, area.X, area.Width), PlacedStart(y, h, area.Y, area.Height), w,
                           h};
    };
    std::vector<TScreenRect> candidates;
    if (!kept.Graphs.empty()) {
        const TScreenRect& g = kept.Graphs.front();
        candidates = {inside(g.X + g.Width, g.Y), inside(g.X - w, g.Y), inside(g.X, g.Y + g.Height),
                      inside(g.X, g.Y - h)};
    }
    constexpr int kStep = 8;
    for (int y : EveryStart(area.Y, h, area.Height, kStep))
        for (int x : EveryStart(area.X, w, area.Width, kStep))
            candidates.push_back({x, y, w, h});
    TScreenRect best = candidates.front();
    TPlacementCost least = cost(best);
    for (const TScreenRect& r : candidates)
        if (const TPlacementCost c = cost(r); c < least) {
            least = c;
            best = r;
        }
    return best;
}

} // namespace lu::platform
