#pragma once
#include <string>
#include <vector>
// The cutting plan of a 3D chart: a plane of constant depth across the 3D trace, moved slice by slice,
// whose slice a linked 2D trace shows; and the projection by which the 3D chart draws its points.
#include <cstdint>
#include <functional>

#include "graphs/model/Trace.h"

namespace lu::graphs {

// How the 3D chart looks at its data: turned about the vertical axis, tilted, and scaled.
struct TView3D {
    double Rotation = 345;  // degrees
    double Elevation = 345; // degrees
    int Zoom = 50;          // percent of the smaller side of the chart
    // The zoom the chart's layout gave (50 alone, the height/width ratio above the 2D chart): at it the
    // cube fills the room the chart leaves inside its margins; the user's zoom scales from there.
    int LayoutZoom = 50;
};

// A point of the unit cube (each coordinate -0.5 .. 0.5; x right, y up, z into the screen) projected
// orthographically into an area of width x height pixels (y downwards): turned by the rotation about
// the vertical axis, then tilted by the elevation, the cube's unit being zoom % of the smaller side.
void Project3D(const TPoint3D& p, const TView3D& view, int width, int height, double& px, double& py);

// Where the projected cube goes in a chart of width x height pixels that keeps margins (pixels) around
// it for the axes' labels and titles: a pixel (px, py) of Project3D is drawn at (px * Scale + DX,
// py * Scale + DY). At the layout's zoom the cube's eight corners fill the room inside the margins (the
// wider of its two spans touching them), centred there; another zoom scales that by zoom / layout zoom.
struct TViewPlacement3D {
    double Scale = 1, DX = 0, DY = 0;
};
struct TViewMargins3D {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TViewPlacement3D PlaceView3D(const TView3D& view, int width, int height, const TViewMargins3D& margins);

// The box the 3D chart draws: the ranges of its X, Y and depth axes as the chart's setup holds them
// (fixed or following the data). A range without width is widened around its value; with equal scale
// two linear X and Y ranges get the larger of their spans around their middles.
struct TViewBox3D {
    TAxisRange X{0, 1}, Y{0, 1}, Z{0, 1};
};
TViewBox3D ViewBox3D(TAxisRange x, TAxisRange y, TAxisRange z, bool equalScale);
// A value's place along an axis of the box: -0.5 at its minimum, 0.5 at its maximum (by the logarithm
// on a logarithmic axis; NaN for a value it cannot show), and the value at a place.
double ViewUnit3D(const TAxisRange& axis, double value);
double ViewValue3D(const TAxisRange& axis, double unit);
// A point of the data in the unit cube of the box.
TPoint3D ViewPoint3D(const TViewBox3D& box, double x, double y, double z);
// Inside the unit cube (its faces included).
bool InViewCube3D(const TPoint3D& p);
// Cuts the segment a-b (unit cube coordinates) to the part inside the cube, as a chart cuts lines at
// its axes. False when no part lies inside (or a coordinate is not a number).
bool ClipToViewCube3D(TPoint3D& a, TPoint3D& b);

// The labels of ticks + 1 evenly placed ticks along an axis of the box, from its minimum to its
// maximum: three significant digits, more where neighbouring labels would read the same (a narrow
// range far from 0), at most 15.
std::vector<std::string> TickTexts3D(const TAxisRange& axis, int ticks);

// The 3D zoom of a chart: 50 % alone; sharing the form with the 2D chart, its height to width ratio in
// percent, rounded and kept within 40..80.
int Zoom3DFor(bool split, int width, int height);

class TCuttingPlan {
public:
    void SetTraces(TTrace* trace2D, TTrace* trace3D) {
        Trace2D = trace2D;
        Trace3D = trace3D;
    }
    // A trace about to be freed is no longer the plan's to show or hide slices of.
    void Forget(const TTrace* trace) {
        if (Trace2D == trace) Trace2D = nullptr;
        if (Trace3D == trace) Trace3D = nullptr;
    }
    // Shows the plane at the slice nearest the centre of the data.
    void Show();
    // Hides it; the 2D trace shows every point again.
    void Hide();
    bool IsActive() const { return Active; }
    // One slice up (1, next) or down (2, previous); the cut stays where it is at the end.
    void Move(uint8_t direction);
    void Next() { Move(1); }
    void Previous() { Move(2); }

    double CutValue = 0;
    double PlaneOrigin = 0;    // the plane's lowest Y
    int PlaneWidthPercent = 1; // (max X - min X) / 0.01, rounded, at least 1
    TPoint3D PlanePoint;       // centre X, max Y, the cut
    bool LabelShown = false;   // the bold label on the depth axis at the cut
    // Told after the traces changed (the 2D trace shows another slice).
    std::function<void()> TracesChanged;

private:
    void ShowCut();
    TTrace* Trace2D = nullptr;
    TTrace* Trace3D = nullptr;
    bool Active = false;
    bool Moving = false;
};

} // namespace lu::graphs
