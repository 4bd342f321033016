#pragma once
// The only place where a graph setup is turned into chart settings and read back: graph style, chart
// look, display units, axis styles and trace styles; automatic scaling, scrolling and equal scale of
// the X and Y1 axes. One per chart. Axis numbers: 1 X (bottom), 2 Y1 (left), 3 Y2 (right).
// Automatic-scale modes: 1 all axes, 2 X, 3 Y1, 4 Y2.
//
// Invalid parts are refused silently (false, chart unchanged). A look naming a font that is not
// installed is applied with an installed font instead, and reads back with the name it asked for.
#include <functional>
#include <QMetaObject>
#include <string>

#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/windows/AxisRules.h"

class QCustomPlot;
class QCPAxis;
class QCPAxisRect;
class QCPMarginGroup;
class QCPItemStraightLine;
class QCPTextElement;

namespace lu::graphs {

class TChartTraces;

class TGraphSetupControler {
public:
    // Keeps the chart (not owned) and starts from the default setup (the 3D default on a 3D chart).
    // Adds the title element and the two origin lines ("ctXColorLine", "ctYColorLine") to a 2D chart.
    TGraphSetupControler(QCustomPlot* chart, bool view3D = false);
    ~TGraphSetupControler();
    TGraphSetupControler(const TGraphSetupControler&) = delete;
    TGraphSetupControler& operator=(const TGraphSetupControler&) = delete;

    void SetTracesList(TChartTraces* list) { Traces = list; }
    TChartTraces* TracesList() const { return Traces; }
    QCustomPlot* Chart() const { return ChartPlot; }
    bool Is3D() const { return View3D; }
    QCPItemStraightLine* XOriginLine() const { return XOrigin; }
    QCPItemStraightLine* YOriginLine() const { return YOrigin; }
    QCPTextElement* TitleElement() const { return Title; }
    // The stored "show origin" flag of the look; the lines themselves show only while their value
    // lies inside the axis range (checked before each paint).
    bool OriginShown = false;
    // The stored "legend visible" flag of the look; the legend itself shows only once the chart
    // holds a trace, like the origin lines (an empty chart draws neither).
    bool LegendShown = true;
    void SetLegendShown(bool shown);
    // A trace is on the chart (always true for a chart without a traces list).
    bool HasTraces() const;
    void UpdateColorLines();

    // Hooks of the chart form: a full autoscale clears its zoom history; a representation sets its
    // frequency-selection flag; the placement of its graph window (false without one).
    std::function<void()> OnFullAutoScale;
    std::function<void(bool)> OnFrequencySelection;
    std::function<bool(TChartLook&)> ReadWindowPlacement;
    // Runs a rebuild of the traces, the chart's tool drawings and cursors carried along (see the chart's
    // RebuildKeepingTools); unset: the rebuild alone.
    std::function<bool(const std::function<void()>&)> RebuildKeepingTools;

    // The current graph type of the program (the default setup until graph types exist).
    void LoadCurrentStyle();
    const TGraphSetup& Current() const { return Setup; }

    void SetGraphStyle(const TGraphStyle& style);
    void GetGraphStyle(TGraphStyle& style);
    void SetEqualScale(bool on) { Setup.Style.XY1prop = on ? 1 : 0; }
    bool GetEqualScale() const { return Setup.Style.XY1prop != 0; }

    void GetChartLook(TChartLook& look);
    // A legend with a position of its own (not docked to a side), shown.
    bool LegendIsCustom() const;
    // Places a custom legend's top-left corner at the chart pixel (left, top).
    void MoveLegendTo(int left, int top);
    // A custom legend moved outside the chart is put back (see KeepInView).
    void KeepLegendInView();
    bool ApplyChartLook(const TChartLook& look);
    void SetGraphUnits(const TGraphUnits& units) { Setup.Units = units; }

    QCPAxis* AxisOfName(const std::string& name) const;
    QCPAxis* AxisOfNumber(int number) const;
    // Shows every axis (1 X, 2 Y1, 3 Y2) that a trace is drawn against: an axis with data is never hidden.
    void ShowAxesInUse();
    void GetAxisStyle(QCPAxis* axis, TAxisStyle& style);
    void ReadAxisStyle(int axisNumber, TAxisStyle& style);
    bool ApplyAxisStyle(const TAxisStyle& style);
    void SetAxisProcesses(uint8_t x, uint8_t y1, uint8_t y2);
    void GetAxisProcesses(uint8_t& x, uint8_t& y1, uint8_t& y2) const;

    // The legend texts of the traces (after what they have in common), the legend's title lines and
    // the titles of the axes whose style takes its title from the traces: the variables with their
    // units ("Ewe/V", "<I>/mA") of the selected trace, or of the first trace on that axis.
    void RefreshTraceTitles();
    QCPTextElement* LegendTitleElement() const { return LegendTitle; }
    // The plot area of a stacked Y2 axis (below the Y1 area), nullptr while the Y axes share one.
    QCPAxisRect* StackedArea() const { return StackRect; }

    void GetSetup(TGraphSetup& setup);
    void GetSetupForFile(const std::string& fileName, TGraphSetup& setup);
    void ApplySetup(TGraphSetup setup, bool keepData);
    void ApplyRepresentation(const TGraphRepresentation& representation);
    void Apply(const TGraphSetup* setup, const TGraphRepresentation* representation);
    // Removes the traces of the bound list that repeat an earlier trace's file and variables.
    void RemoveDuplicateTraces();

    // Autoscale modes: every axis, or one axis (its number + 1).
    enum EAutoScale : int { kAutoScaleAll = 1, kAutoScaleX = 2, kAutoScaleY1 = 3, kAutoScaleY2 = 4 };
    static int AutoScaleOfAxis(int axisNumber) { return axisNumber + 1; }
    void AutoScale(int mode);
    void ClearAutoScaleFlags();
    void TakeAutoScaleFlags(bool& x, bool& y1, bool& y2);
    void SetAutoScaleFlags(bool x, bool y1, bool y2);
    void SetXAutoScale(bool on) { Setup.XAxis.AutoScale = on ? 1 : 0; }
    void SetXExtended(bool on) { Setup.XAxis.AutoScroll = on ? 1 : 0; }
    bool IsXExtended() const { return Setup.XAxis.AutoScroll != 0; }
    void ScrollAxes(bool horizontal, bool vertical, bool backwards);
    void ApplyEqualScale(bool repaintFirst, bool force);

    // The screen factor of the equal scale (tests fix it; the screen's own otherwise).
    void SetScreenFactorOverride(double factor) { ScreenFactorOverride = factor; }

private:
    bool SinglePoint() const;
    void InstallTickerHooks(QCPAxis* axis);
    void SetAxisSingleValue(QCPAxis* axis, double x);
    // The extremes of the data of a 3D chart along one of its axes; false without any point.
    bool DataRange3D(const QCPAxis* axis, double& lo, double& hi) const;
    void FitAxisToSeries(QCPAxis* axis);
    void FitAxisToVisiblePoints(QCPAxis* axis);
    void ShowTitle(bool visible);
    void SetLegendTitle(const std::string& line1, const std::string& line2);
    // RefreshTraceTitles without the paint; false on a 3D chart (its axes only).
    bool RetitleTraces();
    // Stacked Y axes: Y1 in the upper part of the chart, Y2 in a plot area of its own below it,
    // sharing the X range; the X axis shows under the lower area.
    void ApplyStackedYAxes();
    void SyncStackedXAxis();
    bool IsLog(const QCPAxis* axis) const;
    double ScreenFactor() const;

    QCustomPlot* ChartPlot = nullptr;
    bool View3D = false;
    TChartTraces* Traces = nullptr;
    TGraphSetup Setup;
    QCPTextElement* Title = nullptr;
    QCPTextElement* LegendTitle = nullptr; // in the legend's first row while it has a text
    QCPAxisRect* StackRect = nullptr;
    QCPMarginGroup* StackGroup = nullptr; // keeps the two areas' sides aligned
    QMetaObject::Connection StackXLink;
    bool TitleShown = false;
    QCPItemStraightLine* XOrigin = nullptr;
    QCPItemStraightLine* YOrigin = nullptr;
    double ScreenFactorOverride = 0; // 0: from the screen
    // Fonts asked for by the look and the installed families drawn instead (title, legend, axes).
    struct TFontChoice {
        std::string Asked, Drawn;
    };
    TFontChoice TitleFont, LegendFont, AxesFont;
    int32_t LegendLeft = 0, LegendTop = 0;
    uint8_t LegendDockPosition = 1;
};

} // namespace lu::graphs
