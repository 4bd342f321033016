/*
 * Works out tick steps and label texts for the chart axes. When the plot asks a linear ticker for
 * its step, the ticker measures the labels at both range ends, computes an increment from them and
 * the axis length, and falls back to the library's step if that yields nothing. Labels of linear
 * and logarithmic tickers pass through the same rule, ChartAxisLabel. The ticker remembers the
 * length it used; FollowAxisLengths compares it after each layout and queues another drawing when
 * it no longer fits.
 */
#include "graphs/windows/ui/ChartAxisTicker.h"

#include <algorithm>
#include <cmath>

#include "graphs/windows/ChartToolRules.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

bool IsHorizontal(const QCPAxis* axis) {
    return axis->axisType() == QCPAxis::atBottom || axis->axisType() == QCPAxis::atTop;
}

// The room a label takes along the axis: its height (times its lines) when it stands across the
// axis direction, else the width of its widest line.
double LabelExtent(const QCPAxis* axis, const QString& label) {
    const QFontMetrics fm(axis->tickLabelFont());
    const QStringList lines = label.split('\n');
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    // Brings the rotation into 0 to 359 so that negative angles compare too: -90 becomes 270 and
    // counts as upright. Slanted labels, such as 45, are neither upright nor level and take the
    // width.
    const int angle = (static_cast<int>(std::lround(axis->tickLabelRotation())) % 360 + 360) % 360;
    const bool upright = angle == 90 || angle == 270;
    const bool level = angle == 0 || angle == 180;
    if ((IsHorizontal(axis) && upright) || (!IsHorizontal(axis) && level))
        return static_cast<double>(fm.height()) * static_cast<double>(lines.size());
    return widest;
}

} // namespace

// The rule works on Windows-1252 text, hence the conversion there and back.
QString ChartAxisLabel(const QCPAxis* axis, const QString& label) {
    if (!axis || !axis->visible()) return label;
    const bool right = axis->axisType() == QCPAxis::atRight;
    return platform::FromWin1252(
        TTeeGraph::AxisLabel(platform::ToWin1252(label), axis->range().lower, axis->range().upper, right));
}

namespace {

int AxisLengthPx(const QCPAxis* axis) {
    return IsHorizontal(axis) ? axis->axisRect()->width() : axis->axisRect()->height();
}

} // namespace

// The test for a positive increment comes first: where the library chose the step, the remembered
// length says nothing, and comparing it could ask for drawings without end.
bool TChartAxisTicker::StaleLength() const {
    return Increment > 0 && Axis && Axis->axisRect() && LengthPx != AxisLengthPx(Axis);
}

void FollowAxisLengths(QCustomPlot* chart) {
    if (!chart) return;
    // The chart is also the context object, so the connection ends with it and the captured
    // pointer cannot dangle.
    QObject::connect(chart, &QCustomPlot::afterLayout, chart, [chart] {
        for (QCPAxisRect* area : chart->axisRects())
            for (QCPAxis* axis : area->axes()) {
                auto ticker = axis->ticker().dynamicCast<TChartAxisTicker>();
                if (axis->visible() && ticker && ticker->StaleLength()) {
                    // The layout signal comes from within a running replot, so the next one is
                    // queued instead of called directly. One drawing renews every axis, so the
                    // search stops at the first stale ticker.
                    chart->replot(QCustomPlot::rpQueuedReplot);
                    return;
                }
            }
    });
}

double TChartAxisTicker::getTickStep(const QCPRange& range) {
    // Cleared first, so that a step chosen by the library leaves no increment of an earlier
    // drawing behind.
    Increment = 0;
    LengthPx = 0;
    if (OwnIncrement && Axis && Axis->axisRect()) {
        try {
            TAxisIncrementInput in;
            in.Logarithmic = Axis->scaleType() == QCPAxis::stLogarithmic;
            in.SinglePoint = SinglePoint && SinglePoint();
            in.Min = range.lower;
            in.Max = range.upper;
            in.MaxLabels = MaxLabels;
            in.SeparationPercent = SeparationPercent;
            const QLocale locale = Axis->parentPlot() ? Axis->parentPlot()->locale() : QLocale();
            const QChar format = Axis->numberFormat().isEmpty() ? QChar('g') : Axis->numberFormat().at(0);
            const auto extent = [&](double v) {
                return LabelExtent(Axis, getTickLabel(v, locale, format, Axis->numberPrecision()));
            };
            // The ticks are not known yet, so the labels at the two range ends stand in for them.
            // They go through getTickLabel and are therefore measured as they would be drawn, "0"
            // rule and leading blank included.
            in.LabelExtentPx = std::max(extent(range.lower), extent(range.upper));
            LengthPx = AxisLengthPx(Axis);
            in.LengthPx = LengthPx;
            Increment = ComputeAxisIncrement(in);
        } catch (...) {
            // A failure while measuring or computing must not stop the drawing; zero leads on to
            // the library's step below.
            Increment = 0;
        }
        if (Increment > 0) return Increment;
    }
    return QCPAxisTicker::getTickStep(range);
}

QString TChartAxisTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) {
    return ChartAxisLabel(Axis, QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision));
}

QString TChartLogAxisTicker::getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                                          int precision) {
    return ChartAxisLabel(Axis, QCPAxisTickerLog::getTickLabel(tick, locale, formatChar, precision));
}

void InstallChartTicker(QCPAxis* axis, bool logarithmic) {
    if (!axis) return;
    QSharedPointer<QCPAxisTicker> current = axis->ticker();
    if (logarithmic) {
        // A ticker of the right kind stays, and with it the options set on it. Changing from
        // linear to logarithmic and back creates a new linear ticker, so OwnIncrement, SinglePoint
        // and the label limits must then be set again.
        if (current.dynamicCast<TChartLogAxisTicker>()) return;
        auto ticker = QSharedPointer<TChartLogAxisTicker>::create(axis);
        ticker->setLogBase(10);
        // Eight sub-ticks cut a decade into nine equal parts: between 1 and 10 they stand at 2, 3,
        // up to 9.
        ticker->setSubTickCount(8);
        axis->setTicker(ticker);
    } else {
        if (current.dynamicCast<TChartAxisTicker>()) return;
        auto ticker = QSharedPointer<TChartAxisTicker>::create(axis);
        if (current) ticker->setTickCount(current->tickCount());
        axis->setTicker(ticker);
    }
}

} // namespace lu::graphs
