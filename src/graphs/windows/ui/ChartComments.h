#pragma once
// Comments on the 2D chart: boxes of plain text at a place of the chart (pixels), with a shadow and
// optionally an arrow whose head points at a place of the plot; and the comment editor dialog.
#include <qcustomplot.h>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

namespace lu::graphs {

// The half size of an arrow's head: a press within twice this distance of the head takes it.
inline constexpr int kCommentCalloutSize = 4;

class TChartComment : public QCPAbstractItem {
public:
    explicit TChartComment(QCustomPlot* chart);

    QString Text; // lines separated by CR, drawn as plain text
    QFont Font;
    QColor FontColor = Qt::black;
    QColor BackColor;
    int Transparency = 0; // 0..100 %
    int ShadowSize = 2;
    int Alignment = 0; // 0 left, 1 right, 2 centred
    bool AutoSize = true;
    QPoint TopLeft;     // pixels of the chart
    QSize Size{30, 30}; // used when not auto-sized
    int FramePenWidth = 1;
    bool ArrowVisible = false;
    QPoint ArrowHead{10, 10};
    int ArrowPenWidth = 1;

    // The box in chart pixels (its size follows the text when auto-sized).
    QRect Box() const;
    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;
};

// CR LF becomes CR, a tab two blanks.
QString NormalizeCommentText(const QString& text);

// The editor of a label drawn on a chart ("Edit Axis Item"): its text, font name and size, and colour;
// true, with the three changed, when it closed with OK.
bool EditChartLabel(QString& text, QFont& font, QColor& colour, QWidget* owner);

// The comment editor ("Comment") on the comment; true when it closed with OK. A failure is shown.
bool EditCommentProperties(TChartComment* comment, QWidget* owner);

} // namespace lu::graphs
