#pragma once
// The graph windows behind the main window: the graph frame's window docked into the browser's graph
// panel, its live refresh, the channel window of a run, and the opening of data files for display.
// Main thread only.
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "experiments/ui/TechniqueSelectionFrame.h"

namespace lu::graphs {
class TGraphFrame;
class TTeeGraphWin;
} // namespace lu::graphs

namespace lu::experiments {

class TfMainForm;

class TGraphWindowServices final : public IGraphWindowServices {
public:
    TGraphWindowServices() = default;
    ~TGraphWindowServices() override;
    TGraphWindowServices(const TGraphWindowServices&) = delete;
    TGraphWindowServices& operator=(const TGraphWindowServices&) = delete;

    // The frame's own timer stays off: the main window's graph timer drives the refresh, so that
    // stopping that one stops every refresh.
    bool CreateGraphWindow(QWidget* host) override;
    void RefreshGraphTraces() override;
    // The files are those the experiment of the list that writes them is about to record.
    void OpenChannelGraphWin(int32_t channel, const std::vector<std::string>& files) override;
    void CloseGraphWindow() override;
    void SaveToContext(graphs::TGraphWinContext& context) override;
    void LoadFromContext(const graphs::TGraphWinContext& context) override;
    void RunStartedOrEnded() override;

    // The main window's graph window; nullptr before creation or after closing.
    graphs::TTeeGraphWin* Window() const;

private:
    QPointer<graphs::TGraphFrame> Frame;
};

// What the graph windows ask of the experiments (services bound by the start-up): whether a file is
// being recorded by a run, and the technique's standard axes (X, Y1 and the technique group, -1 for
// none) of the files of a run; and what the graph model asks of the graph windows: refresh the
// active window's tool buttons.
bool IsFileOfRun(const std::string& fileName);
void StandardAxesOfTechnique(int32_t expCode, int16_t& x, int16_t& y1, int32_t& group);
void UpdateGraphToolbar();

// One file: its window is brought forward, or it opens with its graph-style file, or in the file
// selection window. Several: the file selection window with all of them. Missing files are skipped.
void ShowDataFilesInGraphs(const std::vector<std::string>& files);

} // namespace lu::experiments
