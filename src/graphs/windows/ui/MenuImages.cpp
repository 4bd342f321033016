/*
 * Draws small menu icons from a table of vector strokes instead of loading bitmaps. MenuImage
 * paints on a transparent 32 x 32 pixmap through a painter scaled by 2, so the coordinates in the
 * table are units of a 16 x 16 grid with y growing downwards. It finds the picture of the
 * requested value, draws the grey axes first if the picture wants them, then hands its strokes in
 * table order to DrawStroke, so later strokes cover earlier ones. DrawStroke takes the colour from
 * InkColour and reads a stroke's points in the way its kind demands. The table is built once and
 * is not changed afterwards; a new picture needs an enumerator and a table entry.
 */
#include "graphs/windows/ui/MenuImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <vector>

namespace lu::graphs {

namespace {

// Axis: the grey frame of a plot; Data: the measured or simulated curve; Fit: what a tool finds;
// Area: shaded surfaces and secondary curves; Blue and Black: the check marks of the representations.
enum class EInk { Axis, Data, Fit, Area, Blue, Black };
// Line: a polyline; Dashed: the same, dashed; Segments: pairs of points; Dots: a dot at each point;
// Fill: a filled polygon; Arc: Points = {centre, (rx, ry), (start, span) in degrees}; Disc: a filled
// ellipse, Points = {centre, (rx, ry)}.
enum class EStroke { Line, Dashed, Segments, Dots, Fill, Arc, Disc };

// The meaning of Points depends on Kind, and nothing checks that they match: the same three points
// are a bent line for Line, but a centre, the radii and the angles for Arc.
struct TStroke {
    EInk Ink;
    EStroke Kind;
    // Coordinates are grid units, not pixels: (3, 11) lands on pixel (6, 22) of the finished
    // pixmap.
    std::vector<QPointF> Points;
};

// One icon of the table. Image is the key MenuImage searches for; the position of an entry in the
// table carries no meaning.
struct TMenuPicture {
    EMenuImage Image;
    bool Axes; // the grey L of a plot first
    // Painted from first to last. Smooth relies on this: its noisy curve in the Area ink comes
    // first and the red smoothed line lies over it.
    std::vector<TStroke> Strokes;
};

using P = QPointF;

// The first point is repeated at the end, since drawPolyline does not close a line by itself. The
// CVfit dots are points of this loop, so a change here must be carried over to them.
const std::vector<P> kCvLoop = {P(3, 11), P(7, 11),  P(9, 10), P(11, 6), P(12, 3), P(13, 6),
                                P(14, 8), P(12, 10), P(9, 12), P(6, 13), P(3, 12), P(3, 11)};
// Since y grows downwards, the rise from 3 to 13.1 shows as a falling curve that flattens out. It
// serves as the data line of MultiExpSim and as the red fit line of MultiExpFit.
const std::vector<P> kDecay = {P(3, 3),    P(4, 6),     P(5, 8.2),   P(6, 9.8),
                               P(8, 11.6), P(10, 12.5), P(12, 12.9), P(14, 13.1)};
// The lowest point on screen is (9.5, 12). QcmFit puts its dots on five of these seven points, so
// both lists have to move together.
const std::vector<P> kDip = {P(3, 4), P(7, 4.2), P(8.5, 6), P(9.5, 12), P(10.5, 6), P(12, 4.2), P(14, 4)};
// Shared by four pictures. AveragePoints and RmsNoise lay level lines over it at fixed heights
// (7.8, and 5.5 with 10.5), which only look right while the curve swings around the middle of the
// grid.
const std::vector<P> kNoise = {P(3, 8), P(4, 6),  P(5, 9),   P(6, 7),  P(7, 10), P(8, 5),
                               P(9, 8), P(10, 7), P(11, 11), P(12, 6), P(13, 8), P(14, 7)};
// Two steep rises, at x = 4 and x = 9, each followed by a decay. DeleteShots crosses out the
// second with a red X spanning x 8 to 12 and y 3 to 9, so that peak must stay there.
const std::vector<P> kShots = {P(3, 13), P(4, 4),   P(6, 10),    P(8, 12.5),
                               P(9, 4),  P(11, 10), P(13, 12.5), P(14, 12.8)};
// A whole stroke, ink included, for the pictures that show the arc as data. Centre (8.5, 14) with
// radius 5.5 gives a half circle from x = 3 to x = 14 standing on the horizontal axis at y = 14.
// Zfit needs the same arc in the Fit ink and therefore spells it out itself.
const TStroke kNyquistArc{EInk::Data, EStroke::Arc, {P(8.5, 14), P(5.5, 5.5), P(0, 180)}};

// Returns a reference to the one table, which lives until the program ends, so callers may keep
// references into it.
const std::vector<TMenuPicture>& MenuPictures() {
    // Built at the first call, not at program start, and it copies the shared curves above at that
    // moment. A call made while another source file's globals are still being initialised could
    // come before those curves exist.
    static const std::vector<TMenuPicture> pictures = {
        {EMenuImage::Analysis,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 12), P(5, 9), P(7, 10), P(9, 6), P(11, 7), P(14, 3)}},
          {EInk::Fit, EStroke::Line, {P(3, 13), P(14, 4)}}}},
        {EMenuImage::Math,
         false,
         {{EInk::Data, EStroke::Line, {P(12, 3), P(4, 3), P(9, 8), P(4, 13), P(12, 13)}}}},
        {EMenuImage::Electrochemistry, true, {{EInk::Data, EStroke::Line, kCvLoop}}},
        {EMenuImage::Impedance,
         true,
         {{EInk::Data, EStroke::Arc, {P(6.5, 14), P(3.5, 3.5), P(0, 180)}},
          {EInk::Data, EStroke::Arc, {P(12, 14), P(2, 2), P(0, 180)}}}},
        {EMenuImage::Photovoltaic,
         false,
         {{EInk::Fit, EStroke::Disc, {P(8, 8), P(3, 3)}},
          {EInk::Fit,
           EStroke::Segments,
           {P(8, 1), P(8, 3.5), P(8, 12.5), P(8, 15), P(1, 8), P(3.5, 8), P(12.5, 8), P(15, 8), P(3, 3),
            P(4.8, 4.8), P(11.2, 11.2), P(13, 13), P(3, 13), P(4.8, 11.2), P(11.2, 4.8), P(13, 3)}}}},
        {EMenuImage::Corrosion,
         false,
         {{EInk::Fit,
           EStroke::Fill,
           {P(8, 2), P(10, 6), P(12, 9), P(11.5, 12), P(8, 14), P(4.5, 12), P(4, 9), P(6, 6)}}}},
        {EMenuImage::Kinetics, true, {{EInk::Data, EStroke::Line, kShots}}},
        {EMenuImage::MinMax,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 9), P(5, 5), P(7, 8), P(9, 12), P(11, 10), P(14, 6)}},
          {EInk::Fit, EStroke::Dots, {P(5, 5), P(9, 12)}}}},
        {EMenuImage::LinearFit,
         true,
         {{EInk::Data, EStroke::Dots, {P(4, 12), P(6, 9.5), P(8, 9), P(10, 6.5), P(12, 6), P(14, 3.5)}},
          {EInk::Fit, EStroke::Line, {P(3, 12.5), P(15, 3.5)}}}},
        {EMenuImage::CircleFit,
         true,
         {{EInk::Fit, EStroke::Arc, {P(8.5, 8), P(4.5, 4.5), P(0, 360)}},
          {EInk::Data, EStroke::Dots, {P(4, 8), P(5.3, 4.8), P(8.5, 3.5), P(11.7, 4.8), P(13, 8)}}}},
        {EMenuImage::LinearInterpolation,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 12), P(7, 6), P(11, 9), P(14, 4)}},
          {EInk::Data, EStroke::Dots, {P(3, 12), P(7, 6), P(11, 9), P(14, 4)}},
          {EInk::Fit, EStroke::Dots, {P(9, 7.5)}}}},
        {EMenuImage::SubtractFiles,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 5), P(6, 3), P(9, 5), P(12, 3), P(14, 4)}},
          {EInk::Area, EStroke::Line, {P(3, 9), P(6, 7), P(9, 9), P(12, 7), P(14, 8)}},
          {EInk::Fit, EStroke::Segments, {P(6, 12), P(11, 12)}}}},
        {EMenuImage::Integral,
         true,
         {{EInk::Area, EStroke::Fill, {P(4, 14), P(4, 9), P(7, 6), P(10, 7), P(13, 4), P(13, 14)}},
          {EInk::Data, EStroke::Line, {P(3, 10), P(4, 9), P(7, 6), P(10, 7), P(13, 4), P(14, 3.5)}}}},
        {EMenuImage::Fourier,
         true,
         {{EInk::Data,
           EStroke::Segments,
           {P(4, 14), P(4, 3), P(6, 14), P(6, 7), P(8, 14), P(8, 9), P(10, 14), P(10, 11), P(12, 14),
            P(12, 12), P(14, 14), P(14, 12.8)}}}},
        {EMenuImage::Filter,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 5), P(8, 5), P(10, 7), P(12, 12), P(14, 13.2)}},
          {EInk::Fit, EStroke::Dashed, {P(9, 2), P(9, 13)}}}},
        {EMenuImage::Smooth,
         true,
         {{EInk::Area, EStroke::Line, kNoise},
          {EInk::Fit, EStroke::Line, {P(3, 8.5), P(6, 7.8), P(9, 7.4), P(12, 7.6), P(14, 7.2)}}}},
        {EMenuImage::MultiExpSim, true, {{EInk::Data, EStroke::Line, kDecay}}},
        {EMenuImage::MultiExpFit,
         true,
         {{EInk::Fit, EStroke::Line, kDecay},
          {EInk::Data, EStroke::Dots, {P(3, 3.2), P(5, 8), P(7, 10.8), P(9, 12.2), P(12, 12.8)}}}},
        {EMenuImage::PeakAnalysis,
         true,
         {{EInk::Data,
           EStroke::Line,
           {P(3, 12), P(6, 11.5), P(7.5, 8), P(8.5, 3), P(9.5, 8), P(11, 11.5), P(14, 12)}},
          {EInk::Fit, EStroke::Line, {P(3, 12.5), P(14, 12)}},
          {EInk::Fit, EStroke::Dashed, {P(8.5, 3), P(8.5, 12.2)}}}},
        {EMenuImage::WaveAnalysis,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 12), P(6, 11.5), P(8, 8), P(10, 4.5), P(12, 4), P(14, 3.8)}},
          {EInk::Fit,
           EStroke::Segments,
           {P(3, 12.3), P(14, 11.6), P(3, 4.4), P(14, 3.6), P(6.5, 12), P(10.5, 4)}}}},
        {EMenuImage::CVsim,
         true,
         {{EInk::Data, EStroke::Line, kCvLoop}, {EInk::Fit, EStroke::Dots, {P(12, 3)}}}},
        {EMenuImage::CVfit,
         true,
         {{EInk::Fit, EStroke::Line, kCvLoop},
          {EInk::Data, EStroke::Dots, {P(3, 11), P(9, 10), P(12, 3), P(14, 8), P(9, 12), P(3, 12)}}}},
        {EMenuImage::QcmSim, true, {{EInk::Data, EStroke::Line, kDip}}},
        {EMenuImage::QcmFit,
         true,
         {{EInk::Fit, EStroke::Line, kDip},
          {EInk::Data, EStroke::Dots, {P(3, 4), P(7, 4.2), P(9.5, 12), P(12, 4.2), P(14, 4)}}}},
        {EMenuImage::Zfit,
         true,
         {{EInk::Fit, EStroke::Arc, {P(8.5, 14), P(5.5, 5.5), P(0, 180)}},
          {EInk::Data,
           EStroke::Dots,
           {P(3.5, 12.5), P(4.8, 10.3), P(6.5, 9), P(8.5, 8.5), P(10.5, 9), P(12.2, 10.3), P(13.5, 12.5)}}}},
        {EMenuImage::Zsim, true, {kNyquistArc}},
        {EMenuImage::MottSchottky,
         true,
         {{EInk::Data, EStroke::Dots, {P(9, 10.5), P(10.5, 8.2), P(12, 6), P(13.5, 3.8)}},
          {EInk::Fit, EStroke::Dashed, {P(6.5, 14.2), P(14.5, 2.5)}}}},
        {EMenuImage::KramersKronig,
         true,
         {kNyquistArc,
          {EInk::Fit, EStroke::Dots, {P(4.5, 12.5), P(6, 10.5), P(8.5, 9.5), P(11, 10.5), P(12.5, 12.5)}}}},
        {EMenuImage::PhotovoltaicAnalysis,
         true,
         {{EInk::Data, EStroke::Line, {P(2, 5), P(9, 5.3), P(11, 6.5), P(12.5, 9), P(13.5, 14)}},
          {EInk::Fit, EStroke::Dashed, {P(2, 6.4), P(11, 6.4), P(11, 14)}}}},
        {EMenuImage::TafelFit,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 3), P(6, 7), P(8, 12), P(8.5, 13), P(9, 12), P(11, 7), P(14, 3)}},
          {EInk::Fit, EStroke::Segments, {P(2.5, 2), P(9, 13.5), P(14.5, 2), P(8, 13.5)}}}},
        {EMenuImage::RpFit,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 13), P(6, 11.5), P(8, 8), P(10, 5), P(12, 3.5), P(14, 3)}},
          {EInk::Fit, EStroke::Line, {P(5.5, 12.5), P(10.5, 3.5)}}}},
        {EMenuImage::CorrSim,
         true,
         {{EInk::Data,
           EStroke::Line,
           {P(3, 3), P(5, 5.5), P(7, 9), P(8.5, 13), P(10, 9), P(12, 5.5), P(14, 3)}}}},
        {EMenuImage::VaspFit,
         true,
         {{EInk::Data, EStroke::Dots, {P(3, 12), P(5.5, 10.5), P(8, 8.3), P(10.5, 6.3), P(13, 4.8)}},
          {EInk::Fit, EStroke::Line, {P(3, 12.3), P(6, 9.9), P(9, 7.5), P(12, 5.5), P(14.5, 4.3)}}}},
        {EMenuImage::CaspFit,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 8), P(4.5, 4), P(6, 8), P(7.5, 12), P(9, 8)}},
          {EInk::Fit,
           EStroke::Segments,
           {P(11, 14), P(11, 5), P(13, 14), P(13, 10), P(15, 14), P(15, 12.5)}}}},
        {EMenuImage::NoiseAnalysis, true, {{EInk::Data, EStroke::Line, kNoise}}},
        {EMenuImage::AveragePoints,
         true,
         {{EInk::Data, EStroke::Line, kNoise}, {EInk::Fit, EStroke::Line, {P(3, 7.8), P(14, 7.8)}}}},
        {EMenuImage::RmsNoise,
         true,
         {{EInk::Data, EStroke::Line, kNoise},
          {EInk::Fit, EStroke::Dashed, {P(3, 5.5), P(14, 5.5)}},
          {EInk::Fit, EStroke::Dashed, {P(3, 10.5), P(14, 10.5)}}}},
        {EMenuImage::DeleteShots,
         true,
         {{EInk::Data, EStroke::Line, kShots},
          {EInk::Fit, EStroke::Segments, {P(8, 3), P(12, 9), P(12, 3), P(8, 9)}}}},
        {EMenuImage::AverageShots,
         true,
         {{EInk::Area, EStroke::Line, {P(3, 5), P(6, 9), P(9, 11), P(14, 12)}},
          {EInk::Area, EStroke::Line, {P(3, 9), P(6, 11), P(9, 12.5), P(14, 13)}},
          {EInk::Fit, EStroke::Line, {P(3, 7), P(6, 10), P(9, 11.8), P(14, 12.5)}}}},
        {EMenuImage::AnalysisResults,
         false,
         {{EInk::Data, EStroke::Line, {P(3, 1), P(10, 1), P(13, 4), P(13, 15), P(3, 15), P(3, 1)}},
          {EInk::Data, EStroke::Line, {P(10, 1), P(10, 4), P(13, 4)}},
          {EInk::Fit, EStroke::Segments, {P(5, 6), P(11, 6), P(5, 9), P(11, 9), P(5, 12), P(11, 12)}}}},
        // The autoscale items: a curve, and arrows along the axes that are fitted to it.
        {EMenuImage::AutoScaleAll,
         true,
         {{EInk::Data, EStroke::Line, {P(4, 11), P(7, 7), P(10, 9), P(13, 5)}},
          {EInk::Fit, EStroke::Line, {P(4, 2), P(15, 2), P(12, 0.5)}},
          {EInk::Fit, EStroke::Line, {P(15, 2), P(12, 3.5)}},
          {EInk::Fit, EStroke::Line, {P(0.5, 13), P(0.5, 2), P(0, 4)}}}},
        {EMenuImage::AutoScaleX,
         true,
         {{EInk::Data, EStroke::Line, {P(4, 11), P(7, 7), P(10, 9), P(13, 5)}},
          {EInk::Fit, EStroke::Line, {P(6, 0.5), P(3, 2.5), P(6, 4.5)}},
          {EInk::Fit, EStroke::Line, {P(12, 0.5), P(15, 2.5), P(12, 4.5)}},
          {EInk::Fit, EStroke::Segments, {P(3, 2.5), P(15, 2.5)}}}},
        {EMenuImage::AutoScaleY1,
         true,
         {{EInk::Data, EStroke::Line, {P(6, 11), P(8, 7), P(11, 9), P(14, 5)}},
          {EInk::Fit, EStroke::Line, {P(3, 4), P(4.5, 1), P(6, 4)}},
          {EInk::Fit, EStroke::Line, {P(3, 10), P(4.5, 13), P(6, 10)}},
          {EInk::Fit, EStroke::Segments, {P(4.5, 1), P(4.5, 13)}}}},
        {EMenuImage::AutoScaleY2,
         true,
         {{EInk::Data, EStroke::Line, {P(3, 11), P(5, 7), P(8, 9), P(10, 5)}},
          {EInk::Fit, EStroke::Line, {P(11, 4), P(12.5, 1), P(14, 4)}},
          {EInk::Fit, EStroke::Line, {P(11, 10), P(12.5, 13), P(14, 10)}},
          {EInk::Fit, EStroke::Segments, {P(12.5, 1), P(12.5, 13)}}}},
        {EMenuImage::CheckBlue, false, {{EInk::Blue, EStroke::Line, {P(3, 8), P(6.5, 12), P(13, 3)}}}},
        {EMenuImage::CheckBlack, false, {{EInk::Black, EStroke::Line, {P(3, 8), P(6.5, 12), P(13, 3)}}}},
    };
    return pictures;
}

// The one place where an ink becomes a colour, so changing a colour here changes it in all the
// pictures that use the ink.
QColor InkColour(EInk ink) {
    switch (ink) {
    case EInk::Axis:
        return QColor(128, 128, 128);
    case EInk::Data:
        return QColor(0, 0, 160);
    case EInk::Fit:
        return QColor(210, 0, 0);
    case EInk::Area:
        return QColor(130, 165, 230);
    case EInk::Blue:
        return QColor(Qt::blue);
    case EInk::Black:
        return QColor(Qt::black);
    }
    // Reached only by a value outside the enumerators, as each of them returns in the switch.
    return Qt::black;
}

// Sets both pen and brush at the start, so a stroke does not depend on what the previous one left
// in the painter. Sizes are in grid units; the painter's scale turns them into pixels.
void DrawStroke(QPainter& p, const TStroke& s) {
    const QColor colour = InkColour(s.Ink);
    // Pen widths are scaled with the drawing: 1.0 becomes 2 pixels, and the axes at 0.8 become 1.6
    // pixels, a little thinner than the curves.
    QPen pen(colour, s.Ink == EInk::Axis ? 0.8 : 1.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Dash lengths count in pen widths. With width 1 a dash is 2 grid units and a gap 1.5, but the
    // round caps lengthen a dash by half a width at either end, which leaves about 0.5 of the gap
    // visible.
    if (s.Kind == EStroke::Dashed) pen.setDashPattern({2.0, 1.5});
    p.setPen(pen);
    // An earlier Dots, Fill or Disc stroke leaves its brush behind, and drawPath would fill an
    // open arc with it.
    p.setBrush(Qt::NoBrush);
    const std::vector<QPointF>& pts = s.Points;
    switch (s.Kind) {
    case EStroke::Line:
    case EStroke::Dashed:
        p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
        break;
    case EStroke::Segments:
        // Takes the points two by two, without joining one pair to the next. Testing i + 1 against
        // the size skips an odd last point and also copes with an empty list, where size() - 1
        // would wrap round.
        for (size_t i = 0; i + 1 < pts.size(); i += 2)
            p.drawLine(pts[i], pts[i + 1]);
        break;
    case EStroke::Dots:
        // Without an outline the dot keeps its radius of 1.1 grid units, 2.2 pixels; a pen would
        // add half its width all round.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (const QPointF& pt : pts)
            p.drawEllipse(pt, 1.1, 1.1);
        break;
    case EStroke::Fill:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // drawPolygon joins the last point to the first, so a Fill list need not repeat its start.
        // Integral runs from (4, 14) to (13, 14) and is closed along the axis.
        p.drawPolygon(pts.data(), static_cast<int>(pts.size()));
        break;
    case EStroke::Arc:
    case EStroke::Disc: {
        // An arc or disc needs at least a centre and radii; with less, nothing is drawn.
        if (pts.size() < 2) break;
        // Qt wants the enclosing rectangle, not centre and radii. For CircleFit, centre (8.5, 8)
        // and radii 4.5 give the corner (4, 3.5) and a size of 9 x 9.
        const QRectF box(pts[0].x() - pts[1].x(), pts[0].y() - pts[1].y(), 2 * pts[1].x(), 2 * pts[1].y());
        if (s.Kind == EStroke::Disc) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(box);
        } else if (pts.size() > 2) {
            // Qt counts angles in degrees anticlockwise from three o'clock, so (0, 180) on
            // kNyquistArc starts at (14, 14), passes the top at (8.5, 8.5) and ends at (3, 14). An
            // Arc without its third point is not drawn.
            QPainterPath arc;
            // Moves to the start of the arc first; arcTo alone would add a straight line from the
            // path's origin (0, 0).
            arc.arcMoveTo(box, pts[2].x());
            arc.arcTo(box, pts[2].x(), pts[2].y());
            p.drawPath(arc);
        }
        break;
    }
    }
}

} // namespace

// Draws the icon anew at each call and keeps no cache. A value without a table entry gives a fully
// transparent icon, not an error. As with any QPixmap, the GUI application object must exist
// already.
QIcon MenuImage(EMenuImage image) {
    constexpr int kGrid = 16, kScale = 2;
    QPixmap pixmap(kGrid * kScale, kGrid * kScale);
    // A new pixmap has undefined contents, so it is cleared before the painter opens on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kScale, kScale);
    // Runs through the whole table without stopping at a match; two entries with the same Image
    // would be painted over each other.
    for (const TMenuPicture& picture : MenuPictures()) {
        if (picture.Image != image) continue;
        // The L runs from (2, 1) down to (2, 14) and right to (15, 14). It is drawn before the
        // strokes so that curves touching an axis stay visible.
        if (picture.Axes) DrawStroke(p, {EInk::Axis, EStroke::Line, {P(2, 1), P(2, 14), P(15, 14)}});
        for (const TStroke& s : picture.Strokes)
            DrawStroke(p, s);
    }
    // Painting is ended by hand because the painter's destructor would run only after the icon had
    // been made from the pixmap.
    p.end();
    return QIcon(pixmap);
}

} // namespace lu::graphs
