/*
 * Translates a stored marker code into the scatter style that draws it, with one pen and brush
 * prepared for nearly all shapes. Left and right triangles, which QCustomPlot does not offer, are
 * built as painter paths.
 */
#include "graphs/windows/ui/ChartMarkers.h"

namespace lu::graphs {

namespace {

// A triangle pointing left (or right) in the unit square around the origin: the scatter style scales it.
QPainterPath SideTriangle(bool left) {
    QPainterPath path;
    // The base lies at the opposite sign of the tip, so one sign mirrors the whole shape: left has
    // its tip at -0.5 and its base at 0.5.
    const double tip = left ? -0.5 : 0.5;
    path.moveTo(tip, 0);
    path.lineTo(-tip, -0.5);
    path.lineTo(-tip, 0.5);
    path.closeSubpath();
    return path;
}

} // namespace

QCPScatterStyle MarkerScatterStyle(uint8_t code, bool hollow, const QColor& color, double size) {
    const QPen pen(color);
    // An empty brush leaves only the outline.
    const QBrush brush = hollow ? QBrush() : QBrush(color);
    switch (code) {
    case kMarkerCircle:
        return QCPScatterStyle(QCPScatterStyle::ssCircle, pen, brush, size);
    case kMarkerTriangle:
        return QCPScatterStyle(QCPScatterStyle::ssTriangle, pen, brush, size);
    case kMarkerDownTriangle:
        return QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, pen, brush, size);
    case kMarkerCross:
        return QCPScatterStyle(QCPScatterStyle::ssPlus, pen, brush, size);
    case kMarkerDiagonalCross:
        return QCPScatterStyle(QCPScatterStyle::ssCross, pen, brush, size);
    case kMarkerStar:
        return QCPScatterStyle(QCPScatterStyle::ssStar, pen, brush, size);
    case kMarkerDiamond:
        return QCPScatterStyle(QCPScatterStyle::ssDiamond, pen, brush, size);
    case kMarkerSmallDot:
        // Filled even when hollow is asked for, and a third of the size but at least 2: size 9
        // gives 3, size 3 gives 2.
        return QCPScatterStyle(QCPScatterStyle::ssDisc, pen, QBrush(color), std::max(2.0, size / 3));
    case kMarkerNone:
        return QCPScatterStyle(QCPScatterStyle::ssNone);
    case kMarkerLeftTriangle:
    case kMarkerRightTriangle: {
        QCPScatterStyle style(SideTriangle(code == kMarkerLeftTriangle), pen, brush, size);
        return style;
    }
    // The rectangle's own code 0 also lands here.
    default:
        return QCPScatterStyle(QCPScatterStyle::ssSquare, pen, brush, size);
    }
}

} // namespace lu::graphs
