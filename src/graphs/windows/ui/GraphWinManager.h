#pragma once
// The one list of open graph windows, the opening of data files for display, and the channel graph
// windows that show the files of a running experiment.
//
// The main window registers its graph panel and its own graph window (the active window); every
// file opened, every analysis result and every live refresh goes there. The open dialog and the
// modal file selection dialog are slots that tests replace, so that nothing blocks.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QPointer>

#include "foundation/GlobalTables.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::graphs {

class TLegendWin;
class TChartTrace;

// One file an experiment is about to write, for the channel graph window.
struct TFileToDisplayEntry {
    foundation::TFileVarRec FileVars;
    foundation::TDataFileRec FileRecord;
    uint16_t XVar = 4, YVar = 6; // the technique's default axes
    int32_t Group = -1;          // technique group, -1 none
    bool Matched = false;
    TChartTrace* Trace = nullptr;
    bool Master = false;
};
using TFilesToDisplay = std::vector<TFileToDisplayEntry>;

class TTeeGraphWinManager {
public:
    // A window docked into the registered graph panel for kind 3 (undocked otherwise), in the list.
    TTeeGraphWin* NewGraphWin(uint8_t containerKind);
    int Count() const { return static_cast<int>(Windows.size()); }
    TTeeGraphWin* GetWin(int index) const;
    void Remove(TTeeGraphWin* window);

    void SetGraphPanel(QWidget* panel) { GraphPanel = panel; }
    // The main window's own graph window: the active window, kept open without graphs.
    void SetGraphFrameWin(TTeeGraphWin* window);
    TTeeGraphWin* GetActiveWin() const { return GraphFrameWin.data(); }
    TTeeGraph* GetActiveGraph() const;
    TChartTrace* GetActiveTrace() const;
    // Chart command n (the chart's command table) on the active graph; nothing without one.
    void ExecuteOnActiveGraph(uint8_t command);
    bool IsFitRunning() const;
    // A mode outside 1..5 is the scroll mode (1).
    void SetMouseMode(int mode);
    void UpdateActiveToolbar();
    // Every window's analysis and autoscale buttons set to the items last chosen (the program's start).
    void RestoreToolButtons();

    TTeeGraphWin* FindFileWin(const std::string& fileName) const;
    bool ActivateFileWindow(const std::string& fileName);
    void ReloadFile(const std::string& fileName, TTeeGraph* spare);
    // As ReloadFile; the form's graph keeps its setup when the form is a graph.
    void ReloadFileFrom(const std::string& fileName, QWidget* form);
    // As ReloadFile, every graph redrawing its setup.
    void ReloadFileEverywhere(const std::string& fileName);
    // The live refresh of every graph of every window. A file that another program, copy of the program
    // or account put in the place of the one a graph drew (or wrote anew) is read again whole wherever it
    // is shown, what was marked or drawn on its old points goes, and the user is told once per file.
    void RefreshShownFiles();
    // The same for the graph's files before a command takes its traces' points (an analysis tool, a save),
    // so that it takes what the files hold and the user knows the view changed.
    void FollowReplacedFiles(TTeeGraph* graph);
    void ClearFileTraces(const std::string& fileName);
    void ClearFileCursors(const std::string& fileName);
    void ClearAllCursors();

    // ---- file opening ----
    // Without a name the chosen files go through the file selection window bound to `graph` (the active
    // graph when none is given).
    void ShowDataFile(const std::string& folder, const std::string& name, TTeeGraph* graph = nullptr);
    bool OpenFileWithGraphStyle(const std::string& fileName, bool rememberFolder);
    void OpenFileInNewGraph(const std::string& fileName);

    // The file selection dialog (created on first use) and how it is shown; the result is the
    // dialog's result (QDialog::Accepted on OK).
    TLegendWin& Legend();
    std::function<int(TLegendWin&)> ShowLegendModal;
    // The data-file open dialog: the files chosen, starting in the folder; empty when cancelled.
    std::function<std::vector<std::string>(const std::string& folder)> OpenDialog;
    // The folder of the last data file opened (the data folder, kept with the user settings).
    std::string LoadPath() const;

    // ---- channel windows ----
    // Fills the window with the files of a running experiment; false (with the channel message
    // when it got that far) when it cannot.
    bool OpenChannelGraphWin(TTeeGraphWin* window, int channel, bool interactive, TFilesToDisplay& files,
                             bool stackOrBipotentiostat);
    // Captions the window of channel slot n ("Channels 2, 3 and 5 - Graph").
    void ChannelGraphCaption(int n);
    // The window showing the files of channel n (1..16), nullptr when none (or n out of range).
    TTeeGraphWin* ChannelWindow(int n) const;
    // Nothing for n out of range.
    void SetChannelWindow(int n, TTeeGraphWin* window);

    // Forgets every window and the dialog (tests).
    void Reset();

private:
    // Tells each file once; a file found while the box of another is open is told after it.
    void TellReplacedFiles(const std::vector<std::string>& files);
    // Tells once each shown file that a graph's refresh found at its name but could not read (the traces
    // keep their points), naming why; told again only after it was read (or no longer shown) meanwhile.
    void TellUnreadableFiles();
    std::vector<std::string> UnreadableTold;
    std::vector<std::string> ReplacedToTell;
    bool TellingReplaced = false;
    std::vector<QPointer<TTeeGraphWin>> Windows;
    QPointer<QWidget> GraphPanel;
    QPointer<TTeeGraphWin> GraphFrameWin;
    std::array<QPointer<TTeeGraphWin>, foundation::kChannelCount> ChannelWindows;
    TLegendWin* LegendPtr = nullptr;
};

TTeeGraphWinManager& GraphWinManager();

} // namespace lu::graphs
