#include "graphs/windows/ui/ChartMarkers.h"

namespace lu::graphs {

namespace {

// A triangle pointing left (or right) in the unit square around the origin: the scatter style scales it.
QPainterPath SideTriangle(bool left) {
    QPainterPath path;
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
    const QBrush brush = hollow ? QBrush() : QBrush(color);
    switch (code) {
    case 1:
        return QCPScatterStyle(QCPScatterStyle::ssCircle, pen, brush, size);
    case 2:
        return QCPScatterStyle(QCPScatterStyle::ssTriangle, pen, brush, size);
    case 3:
        return QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, pen, brush, size);
    case 4:
        return QCPScatterStyle(QCPScatterStyle::ssPlus, pen, brush, size);
    case 5:
        return QCPScatterStyle(QCPScatterStyle::ssCross, pen, brush, size);
    case 6:
        return QCPScatterStyle(QCPScatterStyle::ssStar, pen, brush, size);
    case 7:
        return QCPScatterStyle(QCPScatterStyle::ssDiamond, pen, brush, size);
    case 8:
        return QCPScatterStyle(QCPScatterStyle::ssDisc, pen, QBrush(color), std::max(2.0, size / 3));
    case 9:
        return QCPScatterStyle(QCPScatterStyle::ssNone);
    case 10:
    case 11: {
        QCPScatterStyle style(SideTriangle(code == 10), pen, brush, size);
        return style;
    }
    default:
        return QCPScatterStyle(QCPScatterStyle::ssSquare, pen, brush, size);
    }
}

} // namespace lu::graphs
