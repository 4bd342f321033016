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

// What the windows behind show, by kind.
TKeptOnScreen Kept(std::vector<TScreenRect> graphs, std::vector<TScreenRect> controls,
                   std::vector<TScreenPoint> points = {}, std::vector<TScreenRect> labels = {},
                   std::vector<TScreenPoint> otherPoints = {}) {
    TKeptOnScreen kept;
    kept.Graphs = std::move(graphs);
    kept.Controls = std::move(controls);
    kept.Points = std::move(points);
    kept.Labels = std::move(labels);
    kept.OtherPoints = std::move(otherPoints);
    return kept;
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
         Kept({{200, 100, 600, 500}}, {{200, 100, 300, 30}}, PlacementLine(220, 580, 780, 140, 50)),
         {800, 100, 300, 500}},
        // No room on its right: on its left.
        {"left",
         Kept({{500, 100, 780, 600}}, {{500, 100, 300, 30}}, PlacementLine(520, 680, 1260, 140, 50)),
         {200, 100, 300, 500}},
        // The graph fills the area: off its tool bar (the top 60 px) and off the rising line of points
        // from its lower left to its upper right, in the empty lower right part.
        {"lower right",
         Kept({{0, 0, 1280, 770}}, {{0, 0, 900, 60}, {1200, 0, 80, 60}},
              PlacementLine(40, 740, 1240, 80, 200)),
         {}},
        // Two graphs stacked (a 3D view above a curve) right of a wide tree: the space left of them holds
        // no point and no control, though the first graph shows no point itself.
        {"two graphs",
         Kept({{600, 0, 680, 380}, {600, 380, 680, 390}}, {{600, 0, 500, 60}, {600, 380, 500, 30}}, {}, {},
              PlacementLine(620, 740, 1260, 420, 100)),
         {300, 0, 300, 500}},
        // A control weighs more than any number of points: over the points, off the controls.
        {"controls first",
         Kept({{0, 0, 1280, 770}}, {{0, 0, 1280, 40}, {0, 40, 980, 730}},
              PlacementLine(1000, 100, 1270, 760, 300)),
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

// A graph as wide as the area under its tool bar, a small button at its top right (the graph panel's
// "<>") and the band of its X axis's labels, which ends short of the right edge: a window as tall as the
// area hides part of the band wherever it goes, and less of it at the right, over the button. The
// button counts whole, the labels after it: the window leaves the button free. With a second graph below
// the first, the points of the graph the window works on come before the labels and the other graph's
// points: a shorter window goes over the lower graph, off the upper graph's curve, whichever is upper.
TEST(WindowPlacement, ASmallControlAndTheActiveGraphsPointsComeBeforeTheAxisLabels) {
    const TScreenRect area{0, 0, 1280, 770};
    const TScreenRect button{1200, 100, 80, 25};
    const TKeptOnScreen kept =
        Kept({{60, 130, 1220, 640}}, {{60, 130, 300, 60}, button}, {}, {{100, 700, 1100, 30}});
    const TScreenRect tall = FrameHidingLeast(300, 760, kept, area);
    EXPECT_EQ(tall.Common(button), 0) << PlacementText(tall);
    EXPECT_EQ(tall.Common(kept.Controls[0]), 0) << PlacementText(tall);

    const TScreenRect upper{60, 130, 1220, 320}, lower{60, 450, 1220, 320};
    const std::vector<TScreenPoint> upperCurve = PlacementLine(100, 300, 1250, 300, 200);
    const std::vector<TScreenPoint> lowerCurve = PlacementLine(100, 600, 1250, 600, 200);
    for (const bool upperActive : {true, false}) {
        const TKeptOnScreen two =
            Kept({upperActive ? upper : lower, upperActive ? lower : upper}, {{60, 130, 300, 60}, button},
                 upperActive ? upperCurve : lowerCurve, {{100, 420, 1100, 30}, {100, 740, 1100, 30}},
                 upperActive ? lowerCurve : upperCurve);
        const TScreenRect placed = FrameHidingLeast(300, 400, two, area);
        for (const TScreenPoint& p : two.Points)
            EXPECT_FALSE(placed.Contains(p.X, p.Y)) << upperActive << " " << PlacementText(placed);
        EXPECT_EQ(placed.Common(button), 0) << upperActive << " " << PlacementText(placed);
    }
}

// A frame larger than the free area is cut to it; an area of nothing leaves the frame at its corner.
TEST(WindowPlacement, AFrameLargerThanTheAreaIsCutToIt) {
    const TKeptOnScreen kept = Kept({{0, 0, 400, 300}}, {});
    EXPECT_EQ(PlacementText(FrameHidingLeast(500, 900, kept, {0, 30, 1280, 740})),
              PlacementText({400, 30, 500, 740}));
    EXPECT_EQ(PlacementText(FrameHidingLeast(500, 300, kept, {10, 20, 0, 0})),
              PlacementText({10, 20, 500, 300}));
}
