#pragma once
// The graph windows as the analysis tools see them: each graph's side of the analysis target (made by
// the graph, TTeeGraph::AnalysisTarget) and the graph windows' side (the active graph and trace, cursors,
// mouse mode, reloading), which the program makes over its window manager.
#include "graphs/model/AnalysisTarget.h"

namespace lu::graphs {

class TTeeGraph;
class TTeeGraphWinManager;

// One graph as an analysis target; lives as long as its graph.
class TGraphAnalysisTarget final : public IAnalysisGraph {
public:
    explicit TGraphAnalysisTarget(TTeeGraph& graph) : Graph(graph) {}
    TTeeGraph& Chart() const { return Graph; }
    // The graph of a target of the graph windows, nullptr for none (or another kind of target).
    static TTeeGraph* GraphOf(IAnalysisGraph* target);

    int TraceCount() const override;
    IAnalysisTrace* TraceAt(int index) const override;
    int TraceIndexOf(const IAnalysisTrace* trace) const override;
    IAnalysisTrace* SelectedTrace() const override;
    void SelectTrace(IAnalysisTrace* trace) override;
    bool RemoveTrace(IAnalysisTrace* trace) override;
    IAnalysisTrace* AddTrace(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                             const TTraceParams& params, bool select, bool interactive) override;
    bool ClearTraces(bool resetSetup) override;
    bool ContainsFile(const std::string& fileName) const override;
    IAnalysisTrace* FindFileTrace(const std::string& fileName) const override;
    void RefreshTraces() override;
    void RefreshMarks() override;
    void FollowReplacedFiles() override;
    void SelectTraceCycle(uint8_t kind, int32_t number, int32_t step,
                          const std::vector<float>* frequencies) override;
    bool Closing() const override;
    void SetFitRunning(bool running) override;

    void ClearCursorsAndTools() override;
    bool GetCursorPositions(std::array<TCursorPoint, 4>& points) const override;
    void DrawFitLine(IAnalysisTrace* trace, bool second, double slope, double offset, double x1, double x2,
                     bool clip) override;
    void ClearFitLines() override;
    void DrawSegment(IAnalysisTrace* trace, TCursorPoint a, bool second, TCursorPoint b) override;
    void StartResultSeries(int n, IAnalysisTrace* trace) override;
    void AddResultPoint(int n, double x, double y, bool visible) override;
    void ShowSurfaceOf(IAnalysisTrace* trace, const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& baseX, const std::vector<double>& baseY) override;
    void SetCircleShape(bool show, const TCircleShape& shape) override;
    int GetPlotWidth() const override;
    int GetPlotHeight() const override;
    double ScreenPixelAspect() const override;
    bool TraceAxisRanges(const IAnalysisTrace* trace, TTraceAxisRanges& ranges) const override;
    void FocusParentForm() override;

    const TGraphSetup* Setup() const override;
    TGraphSetup ReadSetup() override;
    void ApplySetup(const TGraphSetup& setup) override;
    void AutoScaleAll() override;
    void TakeAutoScaleFlags(bool& x, bool& y1, bool& y2) override;
    void SetAutoScaleFlags(bool x, bool y1, bool y2) override;
    bool GetEqualScale() const override;
    void SetEqualScale(bool on) override;
    void GetAxisProcesses(uint8_t& x, uint8_t& y1, uint8_t& y2) const override;
    void SetAxisProcesses(uint8_t x, uint8_t y1, uint8_t y2) override;
    void RefreshTraceTitles() override;
    int RepresentationShown() const override;
    bool ApplyStandardRepresentation(int index, bool openSelector, bool singleGraph,
                                     bool showErrors) override;

    int WindowGraphCount() const override;
    IAnalysisGraph* WindowGraph(int slot) const override;
    int WindowSlotOf(const IAnalysisGraph* graph) const override;
    IAnalysisGraph* AddWindowGraph() override;
    bool RemoveWindowGraph(IAnalysisGraph* graph) override;
    void ActivateInWindow() override;

private:
    TTeeGraph& Graph;
};

// The graph windows of a window manager as the analysis window's targets.
class TGraphWindowsTargets final : public IAnalysisTargets {
public:
    explicit TGraphWindowsTargets(TTeeGraphWinManager& manager) : Manager(manager) {}

    IAnalysisGraph* ActiveGraph() const override;
    IAnalysisTrace* ActiveTrace() const override;
    void ClearAllCursors() override;
    void SetMouseMode(int mode) override;
    void ReloadFile(const std::string& fileName, IAnalysisGraph* spare) override;
    void ReloadFileFrom(const std::string& fileName, IAnalysisGraph* graph) override;
    void ReloadFileEverywhere(const std::string& fileName) override;
    void ShowFile(const std::string& fileName) override;

private:
    TTeeGraphWinManager& Manager;
};

} // namespace lu::graphs
