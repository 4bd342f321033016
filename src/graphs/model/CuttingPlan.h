#pragma once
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
};

// A point of the unit cube (each coordinate -0.5 .. 0.5; x right, y up, z into the screen) projected
// orthographically into an area of width x height pixels (y downwards): turned by the rotation about
// the vertical axis, then tilted by the elevation, the cube's unit being zoom % of the smaller side.
void Project3D(const TPoint3D& p, const TView3D& view, int width, int height, double& px, double& py);

// The 3D zoom of a chart: 50 % alone; sharing the form with the 2D chart, its height to width ratio in
// percent, rounded and kept within 40..80.
int Zoom3DFor(bool split, int width, int height);

class TCuttingPlan {
public:
    void SetTraces(TTrace* trace2D, TTrace* trace3D) {
        Trace2D = trace2D;
        Trace3D = trace3D;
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
