#pragma once
// The tickers of the chart axes. They give every axis the program's label rule (a label that reads as
// zero against the axis span shows "0"; the labels of the right axis start with a blank) and, where
// asked, the program's own label increment (computed from the axis length and the width of its
// labels) in place of the chart library's choice.
#include <functional>

#include <qcustomplot.h>

namespace lu::graphs {

class TChartAxisTicker : public QCPAxisTicker {
public:
    explicit TChartAxisTicker(QCPAxis* axis) : Axis(axis) {}
    // The program's increment (the bottom axis of the 2D chart); otherwise the library's.
    bool OwnIncrement = false;
    // One trace of a one-point file: the library chooses.
    std::function<bool()> SinglePoint;
    int MaxLabels = 10;
    // The room kept between labels, in percent of a label (the chart's usual 10 %): the increment
    // then takes round values (1, 2, 5 times a power of ten).
    int SeparationPercent = 10;
    // The increment of the last labelling, 0 when the library chose.
    double LastIncrement() const { return Increment; }
    // The axis length in pixels the last increment was computed for, 0 when the library chose.
    int LastLengthPx() const { return LengthPx; }
    // True when the program's increment was computed for another length than the axis has now: the
    // ticks are worked out before the chart lays itself out, so after a resize they follow the old
    // size until the chart draws again.
    bool StaleLength() const;

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    QCPAxis* Axis = nullptr;
    double Increment = 0;
    int LengthPx = 0;
};

// Draws the chart once more when a program increment was computed for an axis length the last layout
// changed, so the labels of a resized chart leave room for themselves at its new size.
void FollowAxisLengths(QCustomPlot* chart);

class TChartLogAxisTicker : public QCPAxisTickerLog {
public:
    explicit TChartLogAxisTicker(QCPAxis* axis) : Axis(axis) {}

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    QCPAxis* Axis = nullptr;
};

// Gives the axis the linear or the logarithmic ticker of the program (kept when it already has it).
void InstallChartTicker(QCPAxis* axis, bool logarithmic);
// The label rule applied to a label of the axis (nothing for a missing or hidden axis).
QString ChartAxisLabel(const QCPAxis* axis, const QString& label);

} // namespace lu::graphs
