#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>
#include <string>

using lu::platform::FrameHidingLeast;
using lu::platform::TKeptOnScreen;
using lu::platform::TScreenPoint;
using lu::platform::TScreenRect;

namespace {

std::string PlacementText(const TScreenRect& r) {
    return std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

// The points of a line from (x0, y0) to (x1, y1), `n` of them.
std::vector<TScreenPoint> PlacementLine(int x0, int y0, int x1, int y1, int n) {
    std::vector<TScreenPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({x0 + (x1 - x0) * i / (n - 1), y0 + (y1 - y0) * i / (n - 1)});
    return points;
}

} // namespace

// A 1280 x 770 free area (a 30 px panel below), the tool window 300 x 500 with its frame.
TEST(WindowPlacement, AToolWindowGoesWhereItHidesTheLeastOfTheControlsThenThePointsThenTheGraphs) {
    const TScreenRect area{0, 0, 1280, 770};
    struct TCase {
        const char* Name;
        TKeptOnScreen Kept;
        TScreenRect Placed;
    } cases[] = {
        // Room on the graph's right: straight beside it, level with its top.
        {"beside",
         {{{200, 100, 600, 500}}, {{200, 100, 300, 30}}, PlacementLine(220, 580, 780, 140, 50)},
         {800, 100, 300, 500}},
        // No room on its right: on its left.
        {"left",
         {{{500, 100, 780, 600}}, {{500, 100, 300, 30}}, PlacementLine(520, 680, 1260, 140, 50)},
         {200, 100, 300, 500}},
        // The graph fills the area: off its tool bar (the top 60 px) and off the rising line of points
        // from its lower left to its upper right, in the empty lower right part.
        {"lower right",
         {{{0, 0, 1280, 770}}, {{0, 0, 900, 60}, {1200, 0, 80, 60}}, PlacementLine(40, 740, 1240, 80, 200)},
         {}},
        // Two graphs stacked (a 3D view above a curve) right of a wide tree: the space left of them holds
        // no point and no control, though the first graph shows no point itself.
        {"two graphs",
         {{{600, 0, 680, 380}, {600, 380, 680, 390}},
          {{600, 0, 500, 60}, {600, 380, 500, 30}},
          PlacementLine(620, 740, 1260, 420, 100)},
         {300, 0, 300, 500}},
        // A control weighs more than any number of points: over the points, off the controls.
        {"controls first",
         {{{0, 0, 1280, 770}},
          {{0, 0, 1280, 40}, {0, 40, 980, 730}},
          PlacementLine(1000, 100, 1270, 760, 300)},
         {980, 40, 300, 500}},
    };
    for (const TCase& c : cases) {
        const TScreenRect placed = FrameHidingLeast(300, 500, c.Kept, area);
        if (!c.Placed.Empty()) {
            EXPECT_EQ(PlacementText(placed), PlacementText(c.Placed)) << c.Name;
            continue;
        }
        // No place is given: one that hides no control and no point.
        EXPECT_TRUE(area.Contains(placed)) << c.Name << " " << PlacementText(placed);
        for (const TScreenRect& control : c.Kept.Controls)
            EXPECT_EQ(placed.Common(control), 0) << c.Name << " " << PlacementText(placed);
        for (const TScreenPoint& p : c.Kept.Points)
            EXPECT_FALSE(placed.Contains(p.X, p.Y)) << c.Name << " " << PlacementText(placed);
    }
}

// A frame larger than the free area is cut to it; an area of nothing leaves the frame at its corner.
TEST(WindowPlacement, AFrameLargerThanTheAreaIsCutToIt) {
    const TKeptOnScreen kept{{{0, 0, 400, 300}}, {}, {}};
    EXPECT_EQ(PlacementText(FrameHidingLeast(500, 900, kept, {0, 30, 1280, 740})),
              PlacementText({400, 30, 500, 740}));
    EXPECT_EQ(PlacementText(FrameHidingLeast(500, 300, kept, {10, 20, 0, 0})),
              PlacementText({10, 20, 500, 300}));
}
