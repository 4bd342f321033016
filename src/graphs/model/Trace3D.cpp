// The 3D side of a trace: its slices, the cut series, the nearest slice, the data bounds; the cutting
// plan and the projection of the 3D chart.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "datafiles/DataModule.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnitTexts.h"
#include "graphs/model/CuttingPlan.h"
#include "graphs/model/Trace.h"
#include "catalogue/TechniqueTables.h"

namespace lu::graphs {

// Turns a trace's points into slices and cuts by depth, and works out where 3D values land on the
// screen. A cut copies the points of one exact depth into CutSeries; NearestSliceValue picks that
// depth from the untagged slices themselves, which is why an exact comparison finds points.
// TCuttingPlan drives this: Show places the cut, Move steps it to a neighbouring depth, Hide
// removes it, and a 2D trace, when there is one, follows. For the projection, ViewBox3D prepares
// the axis ranges, ViewPoint3D maps values into a cube from -0.5 to 0.5, and Project3D turns cube
// points into pixels.
bool TTrace::SetInfoForSlice(const TTraceParams& info, uint16_t zVariable) {
    if (!SetInfo(info)) return false;
    ThreeD = true;
    SliceVar = zVariable;
    return true;
}

bool TTrace::ShowSlices(uint16_t zVariable, double zValue, const TDepthConversion* depth) {
    SliceVar = zVariable;
    SliceValue = zValue;
    // The conversion is copied into the trace, so the caller's object may go away afterwards, as
    // the local one in TCuttingPlan::ShowCut does.
    SliceDepth = zVariable != 0 && depth ? std::optional<TDepthConversion>(*depth) : std::nullopt;
    if (zVariable == 0) return Rebuild(true);
    const std::vector<double> slice{zValue};
    return Rebuild(true, nullptr, &slice);
}

void TTrace::ShowCuttingPlane(bool show, double depth) {
    // The old cut is dropped first, so hiding the plane or calling this on a trace that is not 3D
    // leaves an empty series.
    CutSeries = TTraceSlice{};
    CutSeries.Title = "Cutting Plan";
    CutShown = show;
    if (!show || !ThreeD) return;
    for (const TTraceSlice& s : Slices) {
        if (s.Tagged) continue;
        for (int i = 0; i < s.Count(); ++i) {
            if (IsCancelled()) return;
            const auto k = static_cast<size_t>(i);
            // Exact equality is enough because the depth normally comes from these same Z values
            // through NearestSliceValue; a depth that lies between two slices gives an empty cut.
            if (s.Z[k] == depth) CutSeries.Add(s.X[k], s.Y[k], depth);
        }
    }
}

// Adds one tagged slice per frequency of an impedance file, next to the slices already there.
// Nothing is added when a single frequency is already selected, as there would be nothing to
// regroup.
void TTrace::BuildSlices() {
    const auto& cols = StandardColumns;
    const bool frequencySelection = Info.frequency > 0 && cols[scFreq] > 0;
    if (!ThreeD || frequencySelection || cols[scFreq] < 1 ||
        !catalogue::IsImpedanceTechnique(FileRecord.ExpCode))
        return;
    // The points read, in data order, with their frequency.
    struct TPointF {
        float F;
        double X, Y, Z;
    };
    std::vector<TPointF> points;
    points.reserve(static_cast<size_t>(Main.Count()));
    size_t nextBreak = 0;
    // Data index of the current trace point. It runs apart from t because break points exist only
    // in the trace and skipped points only in the data. Both lists must be in ascending order, as
    // each is walked once.
    int32_t d = -1;
    std::vector<int32_t> skipped = SkippedPoints;
    size_t nextSkipped = 0;
    for (int32_t t = 0; t < Main.Count() && static_cast<size_t>(t) < MainZ.size(); ++t) {
        if (IsCancelled()) return;
        if (nextBreak < BreakPoints.size() && BreakPoints[nextBreak] == t) {
            ++nextBreak;
            continue;
        }
        ++d;
        // Runs of skipped points are jumped in one go: with 2 and 3 skipped, trace points 0, 1, 2
        // stand for data points 0, 1, 4.
        while (nextSkipped < skipped.size() && skipped[nextSkipped] == d) {
            ++d;
            ++nextSkipped;
        }
        float f = 0;
        // An unreadable point is left out, but d has already moved on, so the points after it keep
        // their right index.
        if (!datafiles::GetPointSingle(d, cols[scFreq], FileVariables, FileRecord, f)) continue;
        const auto k = static_cast<size_t>(t);
        points.push_back({f, Main.X[k], Main.Y[k], MainZ[k]});
    }
    std::vector<float> frequencies;
    for (size_t i = 0; i < points.size(); ++i) {
        if (IsCancelled()) return;
        const float f = points[i].F;
        if (f == 0) continue;
        // Frequencies 100, 10, 1, 100, 10, 1 give three slices of two points each: the second 100
        // ends the outer loop, while the inner loop has already gathered the later sweeps.
        if (std::find(frequencies.begin(), frequencies.end(), f) != frequencies.end()) break; // one sweep
        frequencies.push_back(f);
        TTraceSlice slice;
        slice.Tagged = true;
        slice.Title = foundation::FrequencyToText(f) + " *";
        for (size_t v = i; v < points.size(); ++v)
            if (points[v].F == f) slice.Add(points[v].X, points[v].Y, points[v].Z);
        // A NaN frequency equals nothing, not even itself, so its slice stays empty and is dropped
        // here.
        if (slice.Count() > 0) Slices.push_back(std::move(slice));
    }
}

// Sets the depth size of every slice to 1 % of the host's right axis span: a range of 0 to 200
// gives 2. Without a host or with an infinite span the size is 0.
void TTrace::SetDepthSizes() {
    constexpr double kDepthSizeOfSpan = 0.01;
    const double span = Host ? Host->Right.Max - Host->Right.Min : 0;
    const double size = std::isfinite(span) ? std::fabs(span) * kDepthSizeOfSpan : 0;
    for (TTraceSlice& s : Slices)
        s.DepthSize = size;
}

// Looks for the slice depth closest to value: direction 1 takes only greater depths, 2 only
// smaller ones, 0 either side and value itself. With depths 1, 2, 4 and value 2, they give 4, 1
// and 2. When nothing qualifies, value is left as it was and the result is false.
bool NearestSliceValue(const TTrace& trace, double& value, uint8_t direction) {
    bool found = false;
    double best = 0, distance = std::numeric_limits<double>::infinity();
    for (const TTraceSlice& s : trace.Slices) {
        if (s.Tagged) continue;
        for (double z : s.Z) {
            if (std::isnan(z) || (direction == 1 && !(z > value)) || (direction == 2 && !(z < value)))
                continue;
            const double d = std::fabs(z - value);
            // The strict comparison keeps the first of two equally distant depths.
            if (d < distance) {
                distance = d;
                best = z;
                found = true;
            }
        }
    }
    if (found) value = best;
    return found;
}

bool GetDataBounds3D(const TTrace& trace, TPoint3D& min, TPoint3D& max, TPoint3D& centre) {
    constexpr double kBig = 1.7e308;
    // The bounds start inside out, so the first point taken replaces both. If no point is taken
    // they stay that way, and false tells the caller not to use them.
    min = {kBig, kBig, kBig};
    max = {-kBig, -kBig, -kBig};
    bool any = false;
    auto take = [&](double x, double y, double z) {
        if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return;
        min = {std::min(min.X, x), std::min(min.Y, y), std::min(min.Z, z)};
        max = {std::max(max.X, x), std::max(max.Y, y), std::max(max.Z, z)};
        any = true;
    };
    if (trace.Is3D()) {
        for (const TTraceSlice& s : trace.Slices)
            if (!s.Tagged)
                for (int i = 0; i < s.Count(); ++i)
                    take(s.X[static_cast<size_t>(i)], s.Y[static_cast<size_t>(i)],
                         s.Z[static_cast<size_t>(i)]);
    } else {
        // A 2D trace has no depth, so its points all count at Z 0.
        for (int i = 0; i < trace.Main.Count(); ++i)
            if (!trace.Main.IsNull(i))
                take(trace.Main.X[static_cast<size_t>(i)], trace.Main.Y[static_cast<size_t>(i)], 0);
    }
    centre = {(min.X + max.X) / 2, (min.Y + max.Y) / 2, (min.Z + max.Z) / 2};
    return any;
}

// ---- projection ---------------------------------------------------------------------------------------

void Project3D(const TPoint3D& p, const TView3D& view, int width, int height, double& px, double& py) {
    const double a = view.Rotation * std::numbers::pi / 180, e = view.Elevation * std::numbers::pi / 180;
    // First a turn around the vertical axis, then a tilt around the horizontal one. The remaining
    // depth is not used, so there is no perspective: far and near edges are drawn equally long.
    const double x1 = p.X * std::cos(a) + p.Z * std::sin(a);
    const double z1 = -p.X * std::sin(a) + p.Z * std::cos(a);
    const double y2 = p.Y * std::cos(e) - z1 * std::sin(e);
    const double unit = std::min(width, height) * view.Zoom / 100.0;
    px = width / 2.0 + x1 * unit;
    // Pixel rows grow downwards, hence the minus. In 400 by 300 at zoom 50 without rotation or
    // elevation, the unit is 150 pixels and the point (0.5, 0.5, 0) lands at (275, 75).
    py = height / 2.0 - y2 * unit;
}

// Finds the scale and shift that centre the projected cube in the area left by the margins, from
// the bounding box of its eight corners. Without room, or with a cube shrunk to a point, the
// default placement is returned.
TViewPlacement3D PlaceView3D(const TView3D& view, int width, int height, const TViewMargins3D& margins) {
    TViewPlacement3D place;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const double x : {-0.5, 0.5})
        for (const double y : {-0.5, 0.5})
            for (const double z : {-0.5, 0.5}) {
                double px = 0, py = 0;
                Project3D({x, y, z}, view, width, height, px, py);
                // The first corner sets all four limits; starting from 0 would stretch the box to
                // the window's corner.
                minX = first ? px : std::min(minX, px);
                maxX = first ? px : std::max(maxX, px);
                minY = first ? py : std::min(minY, py);
                maxY = first ? py : std::max(maxY, py);
                first = false;
            }
    const double roomX = width - margins.Left - margins.Right, roomY = height - margins.Top - margins.Bottom;
    if (roomX <= 0 || roomY <= 0) return place;
    double fit = std::numeric_limits<double>::infinity();
    // The tighter direction decides: a box of 400 by 300 in a room of 200 by 240 gives 0.5 and
    // 0.8, so 0.5.
    if (maxX > minX) fit = std::min(fit, roomX / (maxX - minX));
    if (maxY > minY) fit = std::min(fit, roomY / (maxY - minY));
    if (!std::isfinite(fit)) return place;
    // The projection already grows with the zoom: the fit undoes that, the user's zoom is put back.
    place.Scale = view.LayoutZoom > 0 ? fit * view.Zoom / view.LayoutZoom : fit;
    // The shift applies after scaling, as px * Scale + DX: it brings the centre of the box onto
    // the centre of the room.
    place.DX = margins.Left + roomX / 2 - (minX + maxX) / 2 * place.Scale;
    place.DY = margins.Top + roomY / 2 - (minY + maxY) / 2 * place.Scale;
    return place;
}

namespace {

// Logarithms need both bounds above 0; any other range is treated as linear. ViewUnit3D and
// ViewValue3D both ask here, so they stay inverse to each other.
bool UsableLogRange(const TAxisRange& r) {
    return r.Logarithmic && r.Min > 0 && r.Max > 0;
}

// A range with some width: a single value gets 10 % of itself (1 at 0) on each side.
TAxisRange WidenedRange3D(TAxisRange r) {
    if (!std::isfinite(r.Min) || !std::isfinite(r.Max)) return {0, 1, false, r.Inverted};
    if (r.Min > r.Max) std::swap(r.Min, r.Max);
    // The width is judged relative to the larger bound, as ViewUnit3D divides by it. A single 5
    // becomes 4.5 to 5.5, a single 0 becomes -1 to 1, which then can no longer be logarithmic.
    if (r.Max - r.Min <= std::max(std::fabs(r.Min), std::fabs(r.Max)) * 1e-9) {
        const double pad = r.Min == 0 ? 1 : std::fabs(r.Min) * 0.1;
        r.Min -= pad;
        r.Max += pad;
        if (r.Logarithmic && r.Min <= 0) r.Logarithmic = false;
    }
    return r;
}

} // namespace

TViewBox3D ViewBox3D(TAxisRange x, TAxisRange y, TAxisRange z, bool equalScale) {
    TViewBox3D box{WidenedRange3D(x), WidenedRange3D(y), WidenedRange3D(z)};
    if (equalScale && !box.X.Logarithmic && !box.Y.Logarithmic) {
        // Both axes get the larger span around their own centre: X 0 to 10 with Y 0 to 4 gives Y
        // -3 to 7, while X stays as it is.
        const double span = std::max(box.X.Max - box.X.Min, box.Y.Max - box.Y.Min);
        const double cx = (box.X.Max + box.X.Min) / 2, cy = (box.Y.Max + box.Y.Min) / 2;
        box.X = {cx - span / 2, cx + span / 2, false, box.X.Inverted};
        box.Y = {cy - span / 2, cy + span / 2, false, box.Y.Inverted};
    }
    return box;
}

// Maps a value to -0.5 at one end of the axis and 0.5 at the other, without clamping. The range
// must have some width, as ViewBox3D provides. On a logarithmic axis from 1 to 1000, the value 10
// gives 1/3 - 0.5.
double ViewUnit3D(const TAxisRange& axis, double value) {
    double unit;
    if (UsableLogRange(axis)) {
        // NaN marks a value without a logarithm; InViewCube3D and ClipToViewCube3D both answer
        // false for it.
        if (!(value > 0)) return std::numeric_limits<double>::quiet_NaN();
        unit =
            (std::log10(value) - std::log10(axis.Min)) / (std::log10(axis.Max) - std::log10(axis.Min)) - 0.5;
    } else {
        unit = (value - axis.Min) / (axis.Max - axis.Min) - 0.5;
    }
    return axis.Inverted ? -unit : unit;
}

double ViewValue3D(const TAxisRange& axis, double unit) {
    const double f = (axis.Inverted ? -unit : unit) + 0.5;
    if (UsableLogRange(axis))
        return std::pow(10.0, std::log10(axis.Min) + f * (std::log10(axis.Max) - std::log10(axis.Min)));
    return axis.Min + f * (axis.Max - axis.Min);
}

TPoint3D ViewPoint3D(const TViewBox3D& box, double x, double y, double z) {
    return {ViewUnit3D(box.X, x), ViewUnit3D(box.Y, y), ViewUnit3D(box.Z, z)};
}

bool InViewCube3D(const TPoint3D& p) {
    // The small margin keeps points on a face inside despite rounding.
    constexpr double kEdge = 0.5 + 1e-9;
    return std::fabs(p.X) <= kEdge && std::fabs(p.Y) <= kEdge && std::fabs(p.Z) <= kEdge;
}

// Shortens the segment from a to b to its part inside the cube. False means that no part lies
// inside or that a coordinate is NaN; both ends are then unchanged.
bool ClipToViewCube3D(TPoint3D& a, TPoint3D& b) {
    // Liang-Barsky: the parameter interval of a + t (b - a) inside each pair of faces.
    double t0 = 0, t1 = 1;
    const double from[] = {a.X, a.Y, a.Z}, to[] = {b.X, b.Y, b.Z};
    for (int k = 0; k < 3; ++k) {
        if (std::isnan(from[k]) || std::isnan(to[k])) return false;
        const double d = to[k] - from[k];
        for (const double face : {-0.5, 0.5}) {
            // Inside this face: (face < 0 ? p - face : face - p) >= 0.
            const double q = face < 0 ? from[k] - face : face - from[k];
            const double p = face < 0 ? -d : d;
            if (p == 0) {
                if (q < -1e-12) return false;
                continue;
            }
            const double t = q / p;
            // A negative p means the segment enters through this face, a positive one that it
            // leaves. X from -1 to 1 enters at t 0.25 and leaves at 0.75, which gives -0.5 to 0.5.
            if (p < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    // The direction is taken before either end is overwritten, since both new ends are measured
    // from the original a.
    const TPoint3D d{b.X - a.X, b.Y - a.Y, b.Z - a.Z};
    const TPoint3D start = a;
    if (t1 < 1) b = {start.X + t1 * d.X, start.Y + t1 * d.Y, start.Z + t1 * d.Z};
    if (t0 > 0) a = {start.X + t0 * d.X, start.Y + t0 * d.Y, start.Z + t0 * d.Z};
    return true;
}

// Writes the ticks + 1 axis labels with as few digits as keep neighbours apart. From 1000 to 1001
// in 4 steps, 4 digits would repeat labels, so 5 are used. At 15 digits the texts are kept even if
// some are equal.
std::vector<std::string> TickTexts3D(const TAxisRange& axis, int ticks) {
    constexpr int16_t kFewestDigits = 3, kMostDigits = 15;
    std::vector<std::string> texts(static_cast<size_t>(std::max(ticks, 0) + 1));
    for (int16_t digits = kFewestDigits; digits <= kMostDigits; ++digits) {
        for (size_t k = 0; k < texts.size(); ++k)
            texts[k] = foundation::FormatSignificant(
                ViewValue3D(axis, ticks > 0 ? double(k) / ticks - 0.5 : -0.5), digits, false);
        if (std::adjacent_find(texts.begin(), texts.end()) == texts.end()) break;
    }
    return texts;
}

int Zoom3DFor(bool split, int width, int height) {
    if (!split || width <= 0) return 50;
    // The zoom follows the shape of the window: 800 by 480 gives 60, while a tall 400 by 1000 is
    // held at 80.
    return std::clamp(static_cast<int>(std::lround(100.0 * height / width)), 40, 80);
}

// ---- cutting plan --------------------------------------------------------------------------------------

void TCuttingPlan::Show() {
    if (!Trace3D) return;
    Active = true;
    TPoint3D min, max, centre;
    GetDataBounds3D(*Trace3D, min, max, centre);
    PlaneOrigin = min.Y;
    PlaneWidthPercent = std::max(1, static_cast<int>(std::lround((max.X - min.X) / 0.01)));
    CutValue = centre.Z;
    // The middle of the depth range rarely is a slice, so the cut moves to the nearest real depth;
    // without this ShowCuttingPlane would find no points.
    NearestSliceValue(*Trace3D, CutValue, 0);
    PlanePoint = {centre.X, max.Y, CutValue};
    ShowCut();
    LabelShown = true;
}

// Brings both traces to CutValue, then tells the listener once. Trace3D must be set, which Show
// and Move check; Trace2D may be missing.
void TCuttingPlan::ShowCut() {
    if (Trace2D) {
        // The cut is a depth as the 3D trace shows it (units and process): the slice compares its own
        // depths converted the same way.
        const TTrace::TDepthConversion depth = Trace3D->GetDepthConversion();
        Trace2D->ShowSlices(Trace3D->SliceVariable(), CutValue, &depth);
    }
    Trace3D->ShowCuttingPlane(true, CutValue);
    if (TracesChanged) TracesChanged();
}

void TCuttingPlan::Move(uint8_t direction) {
    // TracesChanged runs inside ShowCut and may lead back here; the Moving flag stops such a
    // nested step.
    if (Moving || !Active || !Trace3D) return;
    Moving = true;
    // At the last slice in this direction nothing is found, CutValue stays, and the same cut is
    // shown again.
    NearestSliceValue(*Trace3D, CutValue, direction);
    PlanePoint.Z = CutValue;
    ShowCut();
    Moving = false;
}

void TCuttingPlan::Hide() {
    Active = false;
    LabelShown = false;
    // Variable 0 takes the slice restriction off the 2D trace and rebuilds it with its full data.
    if (Trace2D) Trace2D->ShowSlices(0, 0);
    if (Trace3D) Trace3D->ShowCuttingPlane(false, 0);
    if (TracesChanged) TracesChanged();
}

} // namespace lu::graphs
