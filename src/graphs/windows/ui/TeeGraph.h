#pragma once
// One graph ("Graphic Display"): a 2D chart and a 3D chart with their traces, setup controlers, zoom
// histories, rubber-band selection and the two popup menus. A graph window docks up to four of them;
// the analysis tools add traces to it; the live refresh asks it to read the points its files gained.
//
// Multi-step changes switch RefreshEnabled off, so that the live refresh (a timer on the same
// thread, which runs while dialogs pump messages) never reads half-built traces.
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QPointer>
#include <QPolygonF>
#include <QWidget>

#include "foundation/GlobalTables.h"
#include "graphs/model/AnalysisTarget.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/GraphSetup.h"
#include "graphs/model/CuttingPlan.h"
#include "graphs/model/Services.h"
#include "graphs/model/Trace.h"
#include "graphs/windows/ChartCommandIds.h"
#include "graphs/windows/ChartToolRules.h"
#include "graphs/windows/TraceDisplayRules.h"

class QCustomPlot;
class QMenu;
class QAction;
class QMouseEvent;
class QCPAbstractPlottable;
class QCPItemStraightLine;
class QCPItemText;
class QCPItemLine;
class QCPAbstractItem;
class QCPPainter;
class QCPGraph;
class QCPCurve;
class QCPAxis;
class QImage;
class QToolButton;
class QEvent;

namespace lu::graphs {

class TChartTrace;

class TChartTrace;
class TChartComment;
class TCuttingPlan;
class T3DView;
class TChartTraces;
class TGraphSetupControler;
class TGraphZoom;
class TGraphSelection;
class TTeeGraph;
class TGraphAnalysisTarget;

// What a graph asks of the graph window that docks it. Every call has a neutral default so that a
// graph works alone (tests, tools that build a graph of their own).
// The most graphs a graph window holds.
constexpr int kMaxGraphs = 4;

class IGraphWindowHost {
public:
    virtual ~IGraphWindowHost() = default;
    // 1 scroll, 2 selection, 3 zoom in, 4 zoom out, 5 cursor.
    virtual uint8_t MouseMode() const { return kMouseScroll; }
    // A new graph of the window (nullptr when refused; the window reports its own refusal).
    virtual TTeeGraph* AddGraph() { return nullptr; }
    virtual bool RemoveGraph(TTeeGraph*) { return false; }
    // Position of the graph in the window, from 0; -1 when it is not there.
    virtual int GraphIndex(const TTeeGraph*) const { return -1; }
    virtual bool SaveGraphStyles() { return false; }
    // The file selection dialog, modal, bound to the graph and filled from its traces; true on OK.
    virtual bool ShowFileSelection(TTeeGraph*) { return false; }
    // The file selection dialog's open dialog adding files; true when files were added and OK closed it.
    virtual bool AddFilesFromDialog(TTeeGraph*) { return false; }
    // The open-file chain without a file name (open dialog, then the files are shown in this graph).
    virtual void ShowDataFile(TTeeGraph*) {}
    virtual void FillRepresentationList() {}
    virtual void UpdateCycleLoopControls() {}
    // Whether the file is being recorded now.
    virtual bool IsFileRunning(const std::string&) const { return false; }
    // The placement of the window for the chart look; false when it has none of its own.
    virtual bool ReadWindowPlacement(TChartLook&) const { return false; }
    virtual void SetActiveGraph(TTeeGraph*) {}
    // Whether the window's top-level form is the active window.
    virtual bool IsInActiveForm() const { return false; }
    virtual int GraphCount() const { return 0; }
    // The graph in this slot (1-based), nullptr when the slot is empty.
    virtual TTeeGraph* GetGraph(int /*slot*/) const { return nullptr; }
    virtual int ActiveGraphSlot() const { return -1; }
    virtual void CycleLoopChanged(TChartTrace*) {}
    // The window's mouse mode for all its graphs (the chart's mode items).
    virtual void RequestMouseMode(uint8_t) {}
    // The text of the window's representation box.
    virtual std::string RepresentationText() const { return {}; }
    // Where the controls of the window's graphs are on the screen (global coordinates): its tool bars'
    // buttons and lists, its other controls and those of the panels that dock it; none for a graph alone.
    virtual std::vector<QRect> ControlsOnScreen() const { return {}; }
    // The window's tool bar shown for its active graph again (a fit has begun or ended on a graph).
    virtual void UpdateToolbar() {}
};

// The "Save Data File As" dialog (bound as the graph model's save chooser by the program).
std::optional<std::string> ExecuteSaveDataFileDialog(TSaveDataFileRequest& request);

class TTeeGraph : public QWidget {
    Q_OBJECT
public:
    explicit TTeeGraph(QWidget* parent = nullptr, IGraphWindowHost* host = nullptr);
    ~TTeeGraph() override;

    IGraphWindowHost* GraphWin() const { return Host; }
    QCustomPlot* DataChart2D() const { return Chart2D; }
    QCustomPlot* DataChart3D() const { return Chart3D; }
    TGraphSetupControler* Controler() const { return Controler2D.get(); }
    TGraphSetupControler* Controler3D() const { return Controler3DPtr.get(); }
    // What draws the traces of the 2D chart, and the list that owns them.
    TChartTraces* Traces() const { return Traces2D.get(); }
    TTracesList* TracesList() const { return List2D.get(); }
    TGraphZoom* Zoom() const { return Zoom2D.get(); }
    TGraphZoom* Zoom3D() const { return Zoom3DPtr.get(); }
    TGraphSelection* Selection() const { return SelectionPtr.get(); }
    // The graph as the analysis tools see it.
    IAnalysisGraph& AnalysisTarget() const;
    // The graph's chart trace that is `trace`, nullptr when the graph does not hold it.
    TChartTrace* ChartTraceOf(const IAnalysisTrace* trace) const;
    QMenu* PopupMnu2D() const { return Popup2D; }
    QMenu* PopupMnu3D() const { return Popup3D; }

    // ---- traces ----
    // A trace of the file for the parameters' X and Y variables, or nullptr: a full graph (32
    // traces) says nothing; a file that cannot be loaded is reported (a box when interactive).
    TChartTrace* AddTrace(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                          const TTraceParams& params, bool select, bool interactive);
    bool ClearTraces(bool resetSetup);
    bool ApplyFileSelection(const TFileSelection& entries, const TGraphRepresentation& representation,
                            bool rescale);
    bool CopyTracesFrom(TTeeGraph* source);
    bool LoadFileWithSetup(const std::string& fileName, const TGraphSetup& record);
    bool LoadFilesWithSetup(const std::vector<std::string>& fileNames, const TGraphSetup& record);

    // ---- accessors ----
    int TraceCount() const;
    bool ContainsFile(const std::string& fileName) const;
    TChartTrace* FindFileTrace(const std::string& fileName) const;
    void RefreshTraces();
    // The live refresh: reads the points the files gained, unless refresh is off or the form closes.
    // A trace whose file another took the place of (or wrote anew) is read again whole: its marked points
    // go, and so do the analysis cursors and drawings on it; its file's name is added to `replaced`.
    void RefreshTracesIfShown(std::vector<std::string>* replaced = nullptr);
    // The same refresh before a command takes the traces' points (an analysis tool, a save), whether or not
    // the window is shown; nothing while a fit works on the graph or the graph closes.
    void RefreshTracesNow(std::vector<std::string>* replaced);
    void RefreshFile(const std::string& fileName);
    void UpdateEqualScale(bool force);
    void SetHighlighted(bool on);
    bool IsHighlighted() const { return Highlighted; }
    void FillActiveTraceMenu(QMenu* menu);
    // The surface and mass editor on a trace's file (WarnSurf.cpp); when OK changed a value, the
    // file's traces are rebuilt, the axes rescaled and the analysis told. Without a trace: refused.
    void EditSurfaceMassOf(TChartTrace* trace);
    // The LOG viewer of the traces' files, on the selected trace's file (SettingWin.cpp).
    void mnuLOGClick();
    // The report of the selected trace's file (ReportWin.cpp).
    void mnuReportClick();
    // Asked to close: refresh stops for good, and the event loop runs once (not while the graph is being
    // destroyed: the windows around it are half gone then).
    void CloseQuery(bool letEventsRun = true);

    // The representation shown (standard list), -1 for none. By name: a user representation of that
    // name first, then a standard one, else the file selection opens; true when one was applied or
    // the selection opened.
    int RepresentationIndex = -1;
    std::string RepresentationName() const;
    // The standard representation the graph's files show now: the one last applied while its files
    // can still show it, else the one its axes match (empty for none).
    std::string ShownRepresentationName();
    bool ApplyRepresentationByName(const std::string& name);
    // Rebuilds the graph for a representation of the list: one trace per file (frequency
    // representations: one per frequency common to every file, as the frequency choice returns; a
    // cancelled choice gives plain traces). The Y2 curves go to the right axis. "Selector..." opens
    // the file selection when allowed. False (reported with showErrors) when a file lacks a variable.
    bool ApplyRepresentation(int index, const TGraphRepresentationManager& manager, bool openSelector,
                             bool singleGraph, bool showErrors);
    // Whether every file of the graph can show the standard representation's variables (equivalent
    // variables accepted).
    bool RepresentationFits(int index) const;
    // The representations that every file of the graph can show, standard ones first, then the
    // user's; at most one is current: the first whose axes, processes and equal scale the graph
    // shows now. Marks the standard one found as RepresentationIndex when none was.
    struct TRepresentationChoice {
        std::string Name;
        bool User = false;
        bool Current = false;
    };
    std::vector<TRepresentationChoice> RepresentationChoices();
    // Whether that representation is the current choice: picked again (its box, its Plot menu entry) it
    // keeps the view as it stands (zoom, cycle shown, cursors). Never so for "Selector..." and for the
    // representations of one trace per frequency, which ask for the frequencies each time.
    bool ShowsRepresentation(const std::string& name);
    // The Plot submenu: the choices, checked when current, then "Selector..." (checked when none is).
    void FillPlotMenu(QMenu* menu);

    // ---- state ----
    bool RefreshEnabled = false;
    bool Closing = false;
    // An analysis fit works on this graph's traces (set through SetFitRunning, which the window's tool bar
    // follows).
    bool FitRunning = false;
    void SetFitRunning(bool running);
    // What would replace, remove, rename or rebuild the traces a fit works on waits for its end: the
    // routines behind the items the fit greys ask this themselves (a key, a message or another window
    // reaches them without the menu), which tells "Operation canceled while a fit is running !". True when
    // refused.
    bool RefusedWhileFitRuns() const;
    bool FrequencySelection = false;
    bool Show3D = false;
    bool FreeLastCursors = false;
    int DraggedCursor = -1;
    int CursorPointIndex = -1;

    // ---- menu commands ----
    void mnuFilesSelectionClick();
    void mnuLoadFilesClick();
    void mnuAddFilesClick();
    void mnuRemoveTraceClick();
    void mnuAddGraphClick();
    void mnuRemoveGraphClick();
    // Prepares the 2D menu as it opens (item states, Active Trace submenu).
    void PopupMnu2DPopup();
    void PopupMnu3DPopup();

    void ClearCursorsAndTools();
    // Makes the trace the selected one (a legend row, a click on its line, the Active Trace menu, an
    // analysis tool): the window's cycle/loop controls follow it and, when another trace was selected,
    // the analysis cursors and drawings of that trace go. False for a trace not in the chart.
    bool SelectChartTrace(TChartTrace* trace);
    // The user's choice of a trace (the legend, a press on the trace, the traces menu): selected as above,
    // and the open analysis window's page follows the trace chosen.
    void UserChoosesTrace(TChartTrace* trace);

    // ---- mouse, keys and zoom (ChartMouse.cpp) ----
    void SetMouseMode(uint8_t mode);
    void ApplyMouseMode(bool arrowDrag);
    // The pointing hand over a trace that shows it, the mode's cursor elsewhere.
    void ShowTraceCursor(const QPoint& p);
    uint8_t CurrentMouseMode() const;
    bool InChartRect(int x, int y) const;
    // Whether the mouse is over this graph and its top-level window is the active one; tests replace
    // the test (offscreen windows are not reliably activated).
    bool IsMouseOverGraph() const;
    std::function<bool()> MouseOverGraphTest;
    // Milliseconds of a monotonic clock (the double click's 150 ms); tests replace it.
    std::function<int64_t()> TickClock;
    bool SelectPointsInRectangle();
    // A legend with a place of its own moved outside the chart is put back.
    void KeepLegendInView();
    void RestoreXFollow();
    void mnuZoomBackClick();
    void mnuAutoScaleXYClick();
    void mnuAutoScaleXClick();
    void mnuAutoScaleY1Click();
    void mnuAutoScaleY2Click();
    QPoint DownPoint, LastPoint;
    bool LeftButtonDown = false;
    bool DblClickPending = false;
    int64_t LastClickTick = 0;
    bool InMouseMove = false;
    bool HandShown = false; // the chart shows the pointing hand of the trace under the mouse

    // ---- analysis cursors and drawings (ChartTools.cpp) ----
    void SetCursors(TChartTrace* trace, int count, bool freeLast, const std::array<TCursorPoint, 4>& points);
    bool GetCursorPositions(std::array<TCursorPoint, 4>& points) const;
    bool CursorsActive() const;
    bool FindCursorAt(int x, int y, int& index) const;
    void StartCursorDrag(int x, int y, int k);
    void MoveCursor(int x, int y, int k);
    void EndCursorDrag(int x, int y, int k);
    void SetCursorToolActive(bool active, bool snap, bool followMouse);
    bool CursorToolActive() const;
    void MoveCursorPoint(int step);
    void ShowCursorAnnotation(int x, int y, int index);
    void DrawFitLine(TChartTrace* trace, bool second, double slope, double offset, double x1, double x2,
                     bool clip);
    // The lines of both draw-line tools removed from the chart.
    void ClearFitLines();
    // As ClearFitLines without the replot; true when a line went.
    bool RemoveFitLines();
    // Runs a rebuild of the traces (other units, processes, surface or mass) and carries what the tools
    // drew and the cursors to the rebuilt values: each follows the map its trace's points took along X
    // and Y. Drawings whose trace took no such map (log|x| switched on or off, other points shown) go.
    // False when drawings went.
    bool RebuildKeepingTools(const std::function<void()>& rebuild);
    void ShowSurface(TChartTrace* trace);
    void ShowSurfaceRange(TChartTrace* trace, double slope, double offset);
    void SetCircleShape(bool show, const TCircleShape& shape);
    // What the last paint drew of the circle (nothing while it is hidden or not drawable).
    const TCirclePlan& LastCirclePlan() const { return CirclePlan; }
    // Shades between the trace and the second trace.
    void ShowSurfaceBetween(TChartTrace* trace, TChartTrace* second);
    // ---- what the analysis tools draw (AnalysisDrawing.cpp) ----
    // The two line series of analysis results (0: ResultSeries, 1: ResultSeries1), made on first use on
    // the trace's axes; hidden and emptied with the cursors and tools.
    QCPCurve* ResultSeries(int n, TChartTrace* trace);
    // Appends a point to a result series; an invisible point is drawn as nothing, a NaN y breaks the line.
    void AddResultPoint(int n, double x, double y, bool visible = true);
    // The segment between two points with the first (or second) draw-line tool.
    void DrawSegment(TChartTrace* trace, TCursorPoint a, bool second, TCursorPoint b);
    int GetPlotWidth() const;
    // Where the points of the shown traces are drawn on the screen (global coordinates): those inside the
    // plot area, every one up to `most`, else `most` of them taken evenly along each trace.
    std::vector<QPoint> DrawnPointsOnScreen(size_t most) const;
    // Where the shown axes' tick labels and titles are drawn on the screen (global coordinates): the band
    // beside the plot area each visible axis of the 2D chart takes, along the plot area.
    std::vector<QRect> AxisLabelsOnScreen() const;
    // Where the 3D view drew its slices (their points, and points along their lines) when it was last
    // painted, on the screen (global coordinates); none while it is hidden. Every one up to `most`, else
    // `most` of them taken evenly.
    std::vector<QPoint> View3DPointsOnScreen(size_t most) const;
    int GetPlotHeight() const;
    // Shades between an upper polyline and a lower one on the trace's axes (both in increasing or
    // decreasing x; nothing is shaded otherwise): a tool's own points against its baseline.
    void ShowSurfaceOf(TChartTrace* trace, const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& baseX, const std::vector<double>& baseY);
    // Gives the keyboard focus back to the graph's window when it can take it.
    void FocusParentForm();
    // A band is shown with its shading.
    bool BandShaded() const;
    // The marked points of every trace, drawn again from the traces' marked series.
    void RefreshMarks();
    // The traces' host of the 2D chart: the cursors and visible ranges of its traces go to this form,
    // which follows the list's selection.
    void BindTraceHost();
    // The list selected the trace: see SelectChartTrace.
    void TraceSelected(TChartTrace& trace, bool wasSelected);
    QCPAbstractPlottable* CursorsSeries() const { return CursorsPlot; }
    QCPItemText* CursorAnnotation() const { return Annotation; }

    // ---- command table (ChartCommands.cpp) ----
    void FunctionExecute(uint8_t n);
    bool IsFunctionEnabled(uint8_t n) const;
    void mnuHideSelectedPtsClick();
    void mnuShowAllPtsClick();
    void mnuHideOCVpointsClick();
    void mnuSaveDataFileAsClick();
    // "View Current Channel Settings" and "Load Settings On Channel" 1..16: they beep here.
    void mnuDisplayChannelSettingsClick();
    void mnuLoadSettingsOnChannelClick(int channel);
    void UpdateCycleLoopSelection(TChartTrace* trace);
    // The cycle, loop, pad or shot shown by the traces of the selected trace's file (kind 0: all). With a
    // frequency list, the selected trace's points of those frequencies are marked in what it shows.
    void SelectTraceCycle(uint8_t kind, int32_t number, int32_t step,
                          const std::vector<float>* frequencies = nullptr);
    // "0" for a label that reads as 0 against the span; a blank ahead of a Y2 label.
    static std::string AxisLabel(const std::string& label, double min, double max, bool rightAxis);
    // The axis's value range per pixel of its length; 0 without an axis or pixels.
    static double AxisValuePerPixel(const QCPAxis* axis);

    // ---- copies (ChartCopy.cpp) ----
    // The chart (2D or 3D) drawn into an image of its size.
    QImage ChartImage(bool chart3D) const;
    void mnuCopyGraphClick(bool chart3D);
    void mnuCopyGraphAdvClick(bool chart3D);
    void mnuCopyDataClick(bool chart3D);
    void mnuCopyZSimpWinClick();
    void mnuCopyCondeconClick();

    // ---- comments on the 2D chart (ChartComments.cpp) ----
    // A comment at the position (chart pixels); with showArrow its arrow's head is at `arrow`.
    TChartComment* AddComment(QPoint position, const QString& text, QPoint arrow, bool showArrow);
    TChartComment* FindCommentAt(int x, int y) const;
    TChartComment* FindCommentArrowAt(int x, int y) const;
    void SelectComment(TChartComment* c);
    void UnselectComment() { SelectComment(nullptr); }
    void DeleteSelectedComment();
    void DeleteAllComments();
    // Comments (and arrow heads) that a smaller chart left outside are moved back to its edges.
    void KeepCommentsInView();
    void StartArrowDrag(TChartComment* c);
    void MoveArrow(int x, int y);
    void EndArrowDrag();
    // The cursor's hint pinned as a comment whose arrow points at the cursor's point.
    void PinCursorValues();
    void mnuAddCommentClick();
    void mnuPastefromclipboardClick(bool fromMenu);
    void mnuDeleteCommentClick();
    void mnuDeleteAllCommentsClick();
    void mnuEditCommentClick();
    const std::vector<TChartComment*>& Comments() const { return CommentList; }
    TChartComment* SelectedComment = nullptr;
    TChartComment* ArrowComment = nullptr;
    bool DraggingArrow = false;
    // Where the 2D menu was last opened (chart pixels).
    QPoint PopupPoint;

    // ---- the 3D view and the cutting plan (ChartView3D.cpp) ----
    // "3D...": the file selection bound to the graph; OK shows the 2D/3D view.
    void mnu3DClick();
    // The 3D trace of the selection's first entry, its depth the first entry on the Y2 axis.
    void Show3DFile(const TFileSelection& entries);
    // 2D (false, 0), 3D alone (true, 0), 2D/3D (true, 1).
    void SetViewMode(bool show3D, int split);
    void Layout3D();
    void ShowCuttingPlan(bool on);
    void sbtnCuttingPlanClick();
    void sbPreviousClick();
    void sbNextClick();
    // "Edit Axis Item...": the cut label's text, font and colour (only while the cut is shown).
    void mnuEditAxisItemClick();
    TCuttingPlan* CuttingPlan() const { return CuttingPlanPtr.get(); }
    TTrace* Trace3DModel() const;
    // The 3D view shows a file of the graph: once no 2D trace shows that file any more (a trace removed
    // by any path), the graph goes back to its 2D view, as it does when its pane is shown again.
    void Leave3DWithoutItsFile();
    void Draw3DView(QCPPainter* painter);
    // Where the last drawing of the 3D view wrote its texts (tick labels, titles, the cut's label), in the
    // 3D chart's pixels: no two of them overlap.
    std::vector<QRectF> Labels3D;
    // Where it drew its slices (their points, and along their lines a point every few pixels) in its box,
    // in the 3D chart's pixels.
    std::vector<QPointF> Points3D;
    void KeepDrawnLine3D(const QPolygonF& line);
    // The box the 3D view draws: the 3D chart's axis ranges, with its equal scale.
    TViewBox3D ViewBox() const;
    int Split3D = 0;
    TView3D View3D;
    bool EqualScale3D = false;
    // The label of the cut on the depth axis ("Edit Axis Item..."): empty text, the cut value; a moved
    // cut shows its value again.
    QString CutLabelText;
    QFont CutLabelFont;
    QColor CutLabelColor;
    bool Leave3DQueued = false; // a check of the 3D view's file waits for the end of the removal

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    QAction* AddItem(QMenu* menu, const char* name, const char* caption);
    void RescaleFromRecord(const TGraphSetup& record);
    // What the graph shows, as a text: each trace's file, variables, axis and frequency, and the axes'
    // processes and equal scale.
    std::string ShownSelectionKey() const;
    // Listed: the graph's files can show the representation; current: the graph shows it now.
    bool RepresentationTest(const TGraphRepresentation& r, bool& current) const;
    // The graph type a representation names, applied with the graph's data kept.
    void ApplyGraphTypeOf(const TGraphRepresentation& r);
    // The graph after this one in its window, added when there is none; nullptr when the window holds
    // its largest number of graphs or this graph has no window.
    TTeeGraph* SecondGraphOfWindow();

    IGraphWindowHost* Host = nullptr;
    QCustomPlot* Chart2D = nullptr;
    QCustomPlot* Chart3D = nullptr;
    std::unique_ptr<TGraphSetupControler> Controler2D;
    std::unique_ptr<TGraphSetupControler> Controler3DPtr;
    std::unique_ptr<TChartTraces> Traces2D; // the hosts outlive their lists
    std::unique_ptr<TChartTraces> Traces3D;
    std::unique_ptr<TTracesList> List2D;
    std::unique_ptr<TTracesList> List3D;
    bool KeepToolsOnSelect = false; // a trace being added is chosen: the cursors and drawings stay
    std::unique_ptr<TGraphZoom> Zoom2D;
    std::unique_ptr<TGraphZoom> Zoom3DPtr;
    std::unique_ptr<TGraphSelection> SelectionPtr;
    QMenu* Popup2D = nullptr;
    QMenu* Popup3D = nullptr;
    std::unique_ptr<TGraphAnalysisTarget> AnalysisTargetPtr;
    // Mouse and tools.
    void ChartMouseDown(QMouseEvent* e);
    void ChartMouseMove(QMouseEvent* e);
    void ChartMouseUp(QMouseEvent* e);
    void ChartDoubleClick(QMouseEvent* e);
    bool ApplicationEvent(QWidget* receiver, QEvent* e);
    // Whether a wheel or key event sent to `receiver` is this graph's to act on.
    bool ReachesThisGraph(const QWidget* receiver, const QEvent* e) const;
    void CreateTools();
    void InstallEventFilters();
    QObject* AppEvents = nullptr;
    QCPAbstractPlottable* EnsureCursorsPlot();
    void EnsureBand();
    void ShowBand(TChartTrace* trace, bool between, double slope, double offset, bool withLine,
                  TChartTrace* second);
    void DrawCircle(QCPPainter* painter);
    void ConnectCommandItems();
    void ConnectCommentItems();
    void Create3DView();
    void Connect3DItems();
    void Chart3DMouse(QEvent* event);
    T3DView* View3DLayer = nullptr;
    std::unique_ptr<TCuttingPlan> CuttingPlanPtr;
    QWidget* Panel1 = nullptr;
    QToolButton *sbPrevious = nullptr, *sbNext = nullptr, *sbtnCuttingPlan = nullptr;
    QPoint Rotate3DFrom;
    bool Rotating3D = false;
    void UpdateCommentItems();
    bool CommentMouseDown(QPoint p, bool left);
    bool CommentMouseMove(QPoint p);
    bool CommentMouseUp();
    std::vector<TChartComment*> CommentList; // items of the 2D chart
    TChartComment* MovedComment = nullptr;
    bool ResizingComment = false;
    QPoint MoveGrip;
    bool LegendDrag = false;         // a custom-placed legend follows the mouse
    QPoint LegendGrip;               // where the legend was taken, from its top-left corner
    bool LegendCheckPending = false; // resized: the legend is checked at the next layout
    QPoint PressPoint;               // where the left button went down (the click test)
    bool PressInPlot = false; // the press was one of the mode's (not on the legend, a cursor or outside)
    const QEvent* LastAppEvent = nullptr;
    int LastAppEventType = 0;
    QPointer<QWidget> LastAppReceiver;
    QCPAbstractPlottable* CursorsPlot = nullptr;
    std::vector<QCPAbstractPlottable*> MarkPlots;
    std::array<QCPItemStraightLine*, 2> CursorLines{};
    QCPItemText* Annotation = nullptr;
    std::array<QCPItemText*, 4> CursorLabels{};
    void PlaceCursorLabels();
    std::array<std::vector<QCPItemLine*>, 2> FitLines;
    std::array<QCPCurve*, 2> ResultCurves{};
    void ClearResultSeries();
    QCPGraph* BandBase = nullptr;
    QCPGraph* BandTop = nullptr;
    QCPAbstractItem* Circle = nullptr;
    TCirclePlan CirclePlan;
    TCircleShape CircleShapeRec{};
    bool CircleShown = false;
    bool CursorTool = false;
    bool CursorsShownFlag = false;
    TChartTrace* CursorsTrace = nullptr;
    // The trace on whose axes the tools last drew (fit lines, segments, results, surfaces, circle).
    TChartTrace* ToolsTrace = nullptr;
    // The tools' drawings on the axes of the trace moved by the two maps.
    void MoveToolDrawings(const TChartTrace* trace, const TAxisValueMap& x, const TAxisValueMap& y);
    bool Highlighted = false;
    QWidget* Frame = nullptr; // the frame of the active graph (SetHighlighted)
    bool Popup2DOpened = false;
};

} // namespace lu::graphs
