#pragma once
// The chart's marker shapes by stored marker code: 0 rectangle, 1 circle, 2 triangle, 3 down
// triangle, 4 cross, 5 diagonal cross, 6 star, 7 diamond, 8 small dot, 9 none, 10 left triangle,
// 11 right triangle (any other code: rectangle). The traces and the marker choosers draw with it.
#include <cstdint>

#include <qcustomplot.h>

namespace lu::graphs {

enum EMarkerCode : uint8_t {
    kMarkerRectangle = 0,
    kMarkerCircle = 1,
    kMarkerTriangle = 2,
    kMarkerDownTriangle = 3,
    kMarkerCross = 4,
    kMarkerDiagonalCross = 5,
    kMarkerStar = 6,
    kMarkerDiamond = 7,
    kMarkerSmallDot = 8,
    kMarkerNone = 9,
    kMarkerLeftTriangle = 10,
    kMarkerRightTriangle = 11,
};

QCPScatterStyle MarkerScatterStyle(uint8_t code, bool hollow, const QColor& color, double size);

} // namespace lu::graphs
