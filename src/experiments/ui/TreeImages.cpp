/*
 * Paints small vector pictures for tree nodes and keeps the number of each picture on its node.
 * TreeImage turns an index into an icon by way of Draw, which prepares the canvas and hands it to
 * one of the shape helpers, with the plot curves as the fallback. The helpers share no state
 * except the painter, whose pen and brush carry over from one to the next, so each sets what it
 * needs before it draws. SetTreeImage stores the index beside the icon and TreeImageOf reads it
 * back. Nothing is cached: each request for a non-negative index paints a new pixmap.
 */
#include "experiments/ui/TreeImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTreeWidgetItem>
#include <cmath>

namespace lu::experiments {

namespace {

// Coordinates and pen widths below are in grid units with y growing downwards; the painter's scale
// maps them to pixels, so a pen of width 1 covers 2 pixels and the picture is 16 * 2 = 32 pixels
// wide.
constexpr int kGrid = 16;
constexpr int kScale = 2;

const QColor kAxisInk(0x80, 0x80, 0x80);
const QColor kCurveInk(0x1F, 0x4E, 0xB4);
const QColor kRunInk(0x2E, 0x8B, 0x3A);
const QColor kMasterInk(0xC0, 0x30, 0x30);

using P = QPointF;

// Technique images: a curve on the grey L of a plot.
void DrawAxes(QPainter& g) {
    g.setPen(QPen(kAxisInk, 1));
    g.drawPolyline(QPolygonF({P(2, 1.5), P(2, 14), P(14.5, 14)}));
}

void DrawCurve(QPainter& g, const QPolygonF& points, const QColor& ink = kCurveInk) {
    g.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(points);
}

void DrawTechnique(QPainter& g, int index) {
    DrawAxes(g);
    switch (index) {
    case treeimage::CyclicSweep: // cyclic voltammetry: a loop
        DrawCurve(g, QPolygonF({P(3, 11), P(7, 11), P(9, 10), P(11, 6), P(12, 3), P(13, 6), P(14, 8),
                                P(12, 10), P(9, 12), P(6, 13), P(3, 12), P(3, 11)}));
        break;
    case treeimage::Impedance: { // impedance: a half circle
        g.setPen(QPen(kCurveInk, 1.4));
        g.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, from three o'clock and anticlockwise, so 180 *
        // 16 is the upper half: from (13.5, 11.5) over the top at (8.5, 6.5) to (3.5, 11.5).
        g.drawArc(QRectF(3.5, 6.5, 10, 10), 0, 180 * 16);
        break;
    }
    case treeimage::Loop: // loop: an arrow going back
        DrawCurve(g, QPolygonF({P(12, 5), P(12, 10), P(5, 10), P(5, 5), P(10, 5)}));
        // The arrow head is a stroke of its own, its tip on the (10, 5) where the loop's line
        // ends.
        DrawCurve(g, QPolygonF({P(8.5, 3.5), P(10, 5), P(8.5, 6.5)}));
        break;
    case treeimage::DifferentialPulse: // differential pulses on a staircase
        DrawCurve(g, QPolygonF({P(3, 12), P(5, 12), P(5, 9), P(6, 9), P(6, 11), P(8, 11), P(8, 7), P(9, 7),
                                P(9, 9), P(11, 9), P(11, 5), P(12, 5), P(12, 7), P(14, 7)}));
        break;
    case treeimage::Step: // a step
        DrawCurve(g, QPolygonF({P(3, 11), P(7, 11), P(7, 5), P(14, 5)}));
        break;
    case treeimage::NormalPulse: // normal pulses: growing pulses from one base
        DrawCurve(g, QPolygonF({P(3, 12), P(4, 12), P(4, 10), P(5, 10), P(5, 12), P(7, 12), P(7, 7), P(8, 7),
                                P(8, 12), P(10, 12), P(10, 4), P(11, 4), P(11, 12), P(14, 12)}));
        break;
    case treeimage::Pulse: // a single pulse height
        DrawCurve(g, QPolygonF({P(3, 11), P(6, 11), P(6, 4), P(10, 4), P(10, 11), P(14, 11)}));
        break;
    case treeimage::Bipotentiostat: // two electrodes: two curves
        DrawCurve(g, QPolygonF({P(3, 12), P(6, 10), P(9, 6), P(14, 4)}));
        DrawCurve(g, QPolygonF({P(3, 6), P(7, 8), P(10, 11), P(14, 12)}), kRunInk);
        break;
    case treeimage::Sinusoidal: { // large-amplitude sine
        QPolygonF sine;
        // 23 points half a unit apart run from x = 3 to 14. The angle reaches 11 * 0.6 = 6.6, just
        // over one period, and since y points down the minus sign makes the wave rise first, to
        // about y = 3.5 near x = 5.5.
        for (int i = 0; i <= 22; ++i) {
            const double x = 3 + i * 0.5;
            sine << P(x, 8 - 4.5 * std::sin((x - 3) * 0.6));
        }
        DrawCurve(g, sine);
        break;
    }
    default: // any other technique (treeimage::Sweep): a rising curve
        DrawCurve(g, QPolygonF({P(3, 12), P(6, 11), P(8, 9), P(10, 6), P(12, 4.5), P(14, 4)}));
        break;
    }
}

void DrawFolder(QPainter& g) {
    g.setPen(QPen(QColor(0xA0, 0x80, 0x20), 1));
    g.setBrush(QColor(0xF2, 0xD0, 0x60));
    g.drawPolygon(QPolygonF({P(1.5, 4), P(6, 4), P(7.5, 5.5), P(14.5, 5.5), P(14.5, 13.5), P(1.5, 13.5)}));
}

// An instrument: a box with a front panel; `plug` draws its connection.
void DrawDevice(QPainter& g, const QColor& body, int kind) {
    g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    g.setBrush(body);
    g.drawRect(QRectF(1.5, 4.5, 10, 8));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(3, 6, 7, 3));
    g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    // The connection starts at x = 11.5, the right edge of the body. A kind that is neither
    // network nor USB, such as NoDevice, gets the bare box.
    if (kind == treeimage::DeviceNetwork) { // a cable to a network point
        g.drawLine(P(11.5, 8.5), P(14.5, 8.5));
        g.drawLine(P(14.5, 5.5), P(14.5, 11.5));
    } else if (kind == treeimage::DeviceUsb) { // a plug
        g.drawLine(P(11.5, 8.5), P(13.5, 8.5));
        g.setBrush(QColor(0x40, 0x40, 0x40));
        g.drawRect(QRectF(13.5, 7, 2, 3));
    }
}

// An experiment: a beaker with its electrolyte; running adds a green play mark.
void DrawExperiment(QPainter& g, const QColor& liquid, bool running) {
    // The liquid goes first and without an outline, so that the glass and the two upright lines
    // drawn after it stay visible on top.
    g.setPen(Qt::NoPen);
    g.setBrush(liquid);
    g.drawRect(QRectF(4, 8, 8, 5.5));
    g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(QPolygonF({P(3, 2.5), P(4, 3.5), P(4, 14), P(12, 14), P(12, 3.5), P(13, 2.5)}));
    g.drawLine(P(7, 1.5), P(7, 11));
    g.drawLine(P(9.5, 1.5), P(9.5, 11));
    // Painted last because the mark overlaps the beaker's right wall at x = 12.
    if (running) {
        g.setPen(Qt::NoPen);
        g.setBrush(kRunInk);
        g.drawPolygon(QPolygonF({P(9, 8), P(15.5, 11.5), P(9, 15)}));
    }
}

void DrawTechniqueList(QPainter& g) {
    g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(2.5, 1.5, 11, 13));
    g.setPen(QPen(kCurveInk, 1.4));
    for (double y : {4.5, 7.5, 10.5})
        g.drawLine(P(4.5, y), P(11.5, y));
}

void DrawChannel(QPainter& g, bool master) {
    g.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    g.setBrush(master ? kMasterInk : kCurveInk);
    g.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    if (master) {
        g.setBrush(Qt::white);
        g.drawEllipse(QRectF(6.5, 6.5, 3, 3));
    }
}

QPixmap Draw(int index) {
    QPixmap pixmap(kGrid * kScale, kGrid * kScale);
    // A new pixmap has undefined content; without this fill the area around the shape would show
    // garbage instead of the tree's background.
    pixmap.fill(Qt::transparent);
    QPainter g(&pixmap);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(kScale, kScale);
    switch (index) {
    case treeimage::Category:
        DrawFolder(g);
        break;
    case treeimage::DeviceNetwork:
    case treeimage::DeviceUsb:
        DrawDevice(g, QColor(0x9C, 0xB8, 0xE0), index);
        break;
    case treeimage::NoDevice:
        DrawDevice(g, QColor(0xC8, 0xC8, 0xC8), index);
        break;
    case treeimage::Experiment:
        DrawExperiment(g, QColor(0x9C, 0xC8, 0xF0), false);
        break;
    case treeimage::ExperimentRunning:
        DrawExperiment(g, QColor(0x9C, 0xC8, 0xF0), true);
        break;
    case treeimage::SingleExperiment:
        DrawExperiment(g, QColor(0xF0, 0xC8, 0x9C), false);
        break;
    case treeimage::Techniques:
        DrawTechniqueList(g);
        break;
    case treeimage::Channel:
    case treeimage::MasterChannel:
        DrawChannel(g, index == treeimage::MasterChannel);
        break;
    // Indexes without a case above, unassigned ones included, end as a technique; 20, for example,
    // comes out as the plain rising curve.
    default:
        DrawTechnique(g, index);
        break;
    }
    return pixmap;
}

} // namespace

QIcon TreeImage(int index) {
    // Needed because a negative index would otherwise fall through to the default case and show a
    // curve.
    if (index < 0) return {};
    return QIcon(Draw(index));
}

void SetTreeImage(QTreeWidgetItem* node, int index) {
    if (!node) return;
    node->setIcon(0, TreeImage(index));
    // The number cannot be recovered from the icon, so it is kept in the item's data. With None
    // the icon is cleared and -1 is stored, which reads back like a node that was never given a
    // picture.
    node->setData(0, kTreeImageRole, index);
}

int TreeImageOf(const QTreeWidgetItem* node) {
    if (!node) return treeimage::None;
    const QVariant index = node->data(0, kTreeImageRole);
    // A node without the role yields an invalid variant, whose toInt() would be 0 and pass for
    // Category.
    return index.isValid() ? index.toInt() : treeimage::None;
}

} // namespace lu::experiments
