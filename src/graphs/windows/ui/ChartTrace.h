#pragma once
// What draws one trace of a chart: the points of a model trace (one data file for one X and Y
// variable, owned by the chart's traces list) shown as one plottable of the chart. Points are kept in file
// order; a trace whose X values never go back is drawn as a graph (sorted keys, adaptive sampling available),
// any other (a voltammogram sweeping back and forth) as a curve that keeps the order of its points. Null
// points are NaN and leave a gap.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GlobalTables.h"
#include "graphs/model/AnalysisTarget.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/Trace.h"

class QCustomPlot;
class QCPAbstractPlottable;
class QCPGraph;
class QCPAxis;

namespace lu::graphs {

class TChartReduction;
class TChartTraces;

class TChartTrace final : public IAnalysisTrace {
public:
    // The plottable is created on the chart's bottom axis and its left (or, with Y2Axis, right) axis.
    // The model trace outlives this; `host` (nullptr: none) draws every rebuild of the model itself.
    TChartTrace(QCustomPlot* chart, TTrace& model, TChartTraces* host = nullptr);
    ~TChartTrace() override; // takes its plottable off the chart
    TChartTrace(const TChartTrace&) = delete;
    TChartTrace& operator=(const TChartTrace&) = delete;

    // Binds a copy of the file's records (its read cache emptied).
    void SetFile(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file);
    void SetInfo(const TTraceParams& params) override;
    // Draws the points against the chart's current axes again (after the Y2 axis moved to or from
    // a stacked plot area).
    void RebindAxes();
    TTraceParams GetInfo() const override { return Model.GetInfo(); }
    void SetLineStyle(const TTraceLineStyle& style) override;
    TTraceLineStyle GetLineStyle() const override { return Model.GetLineStyle(); }

    // The graph model's trace behind the drawn points (index maps, marked and hidden points).
    TTrace& ModelTrace() override { return Model; }
    const TTrace& ModelTrace() const override { return Model; }
    // Draws the model's points again (after the model rebuilt itself: hidden or shown points), or
    // only those after the ones drawn.
    void ShowModelPoints(bool onlyNew = false) { TakeModelPoints(onlyNew); }

    // The legend text and axis titles of the trace among the chart's traces (the host's graph record
    // for processes and units); the legend shows the legend text.
    void RefreshTitles(const TCommonSelection& common);
    std::string LegendText() const { return Model.LegendTitle; }
    std::string AxisTitle(int axis) const { return Model.GetAxisTitle(axis); } // 1 X, 2 Y, 3 Z

    // Reads every point of the file again; false when the file cannot be opened or cannot give the
    // trace's variables. A file of no points gives an empty trace and true.
    bool Rebuild();
    // Reads only the points the file gained since the last read; false when it cannot be read.
    bool RefreshFromFile();
    // The last live refresh found the file at its name but could not read it (refused at the door, no
    // longer a data file this program reads, a channel not recording it): the trace keeps the points it
    // had, which are then no longer what the file holds. Cleared by the next refresh that reads it.
    bool FileUnreadable() const { return Unreadable; }
    // Replaces or extends the points (values as drawn, NaN for a null point).
    void SetPoints(const std::vector<double>& x, const std::vector<double>& y);
    void AppendPoints(const std::vector<double>& x, const std::vector<double>& y);

    int PointCount() const { return static_cast<int>(Xs().size()); }
    int PlottableDataCount() const;
    int FilePointCount() const { return Model.FileVariables.NbPoints; }
    const TValues& XValues() const { return Xs(); }
    const TValues& YValues() const { return Ys(); }
    // No point is null (no x or y is NaN).
    bool WithoutNullPoints() const { return Shared || OwnWithoutNulls; }
    QCPAbstractPlottable* Plottable() const { return Plot; }
    // The newest point of a file being recorded, a red circle; nullptr while the file is not recorded.
    QCPAbstractPlottable* NewestPointPlottable() const { return PointPlot; }
    // The value axis takes the trace's colour: its line, ticks, title and labels (the line colour
    // when lines are drawn, else the marker colour).
    void ColourValueAxis();
    // The trace's curve, then its newest point, are drawn after every other plottable of their layer.
    void BringToFront();
    // The mouse over the drawn points shows the pointing hand (the scroll mode: a press selects it), or
    // the chart's own cursor.
    void SetHandCursor(bool hand) { Hand = hand; }
    bool HandCursor() const { return Hand; }
    bool IsCurve() const { return Curve; }
    bool OnY2() const { return Model.GetInfo().Y2Axis != 0; }
    QCPAxis* ValueAxis() const;
    const foundation::TFileVarRec& FileVars() const { return Model.FileVariables; }
    const foundation::TDataFileRec& FileRecord() const override { return Model.FileRecord; }
    std::string DataFileName() const override; // the name the user opened
    std::string GetFileName() const;           // the same without its folder
    std::string GetCaption() const;            // the model's: the variables, "Ewe vs. time"

    // Extremes of the non-null points on X (alongX) or Y; false without any.
    bool DataRange(bool alongX, double& min, double& max) const override;
    // Extremes on one coordinate of the points whose other coordinate lies in [otherMin, otherMax].
    bool VisibleDataRange(bool alongX, double otherMin, double otherMax, double& min, double& max) const;

private:
    void MakePlottable(bool curve);
    // Takes the model's points: only the new tail when the old points are still there.
    void TakeModelPoints(bool onlyNew);
    void PushDataToPlottable();
    // The points changed wholesale, or from `from` on were appended: drawn as a graph or a curve.
    void ShowAllPoints();
    void ShowAppendedPoints(size_t from);
    // Gives the trace its own copy of the model's points it draws, to extend.
    void Unshare();
    // Whether an own x or y from `from` on is NaN.
    bool AnyNaNFrom(size_t from) const;
    const TValues& Xs() const;
    // Whether X never goes back from `from` on (Shared: over all points, counted by the model).
    bool XNeverDecreases(size_t from) const;
    const TValues& Ys() const;
    void ApplyLineStyle();
    // Shows the model's newest point (or takes it off the chart when the model shows none).
    void ShowNewestPoint();
    // Reads the model's points anew (full) or only the new ones, drawing them when no host does.
    bool RebuildModel(bool full);

    friend class TChartReduction;               // hands every point over when it stops reducing
    std::unique_ptr<TChartReduction> Reduction; // what the plottable is given of a fast undersampled line

    QCustomPlot* Chart = nullptr;
    QCPAbstractPlottable* Plot = nullptr; // owned by the chart, removed by the destructor
    QCPGraph* PointPlot = nullptr;        // likewise; made when the model first shows its newest point
    // The model's points of another colour than the line's (faded by a change of line style), drawn over
    // the curve in their colour unless the curve is drawn fast; owned by the chart.
    std::vector<QCPAbstractPlottable*> ColourPlots;
    void DrawPointColours();
    bool Hand = false;
    bool Curve = false;
    TTrace& Model;
    TChartTraces* Host = nullptr;
    int32_t FilePoints = 0; // in the file when the live refresh last read it
    bool Unreadable = false;
    // The points drawn: the model trace's arrays while they hold no null point (Shared), else a copy
    // of its own with NaN for each null point (or points given by SetPoints/AppendPoints).
    TValues X, Y;
    bool Shared = false;
    size_t Taken = 0; // model points drawn while Shared (the model may hold more until they are taken)
    bool OwnWithoutNulls = true; // X and Y hold no NaN
    struct TExtents {            // of the points counted so far, for DataRange
        size_t Counted = 0;
        bool Any = false;
        double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    };
    mutable TExtents Extents;
    bool PointsFromModel = false; // the points are the model trace's (its extents hold for them)
    std::string LegendName;       // "" until the titles were refreshed
};

} // namespace lu::graphs
