#pragma once
// Where a window opened in front of others goes on the screen (rectangles in, a rectangle out): the
// windows only gather the geometry of what they show and move themselves to the answer.
#include <cstdint>
#include <vector>

namespace lu::platform {

// A rectangle of the screen in pixels (global coordinates), empty when either side is not positive.
struct TScreenRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool Contains(int x, int y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    bool Contains(const TScreenRect& r) const {
        return !r.Empty() && r.X >= X && r.Y >= Y && r.X + r.Width <= X + Width &&
               r.Y + r.Height <= Y + Height;
    }
    // The pixels this rectangle and `other` have in common.
    int64_t Common(const TScreenRect& other) const;
    bool operator==(const TScreenRect&) const = default;
};

struct TScreenPoint {
    int X = 0, Y = 0;
    bool operator==(const TScreenPoint&) const = default;
};

// What the windows behind show that a window placed in front should hide as little of as it can, in this
// order: the controls that work their graphs (buttons, lists, boxes: each one counts whole, the smallest
// button as much as a long list, since a control partly hidden is as hard to use), the points the graph
// the window works on draws (the data it asks the user to select), the labels of the graphs' axes (which
// read the points), the points other graphs draw, and last the areas of the graphs.
struct TKeptOnScreen {
    std::vector<TScreenRect> Graphs; // the graph worked on first
    std::vector<TScreenRect> Controls;
    std::vector<TScreenPoint> Points; // of the graph worked on
    std::vector<TScreenRect> Labels;
    std::vector<TScreenPoint> OtherPoints;
};

// Where a frame of width x height (decoration included) goes in `area` (the screen's free area) to hide
// the least of `kept`, in the order above. Every place of the area is tried, a few pixels apart and
// against its edges; among places that hide as little, one straight beside the first graph (right, left,
// below, above) comes first, then the first found row by row from the top of the area. A frame larger
// than the area is cut to it.
TScreenRect FrameHidingLeast(int width, int height, const TKeptOnScreen& kept, const TScreenRect& area);

} // namespace lu::platform
