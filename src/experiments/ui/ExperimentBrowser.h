#pragma once
// TBrowser: the controller of the main window's experiment tree. It turns the experiment list into a
// tree of experiments, their instrument, selected channels and techniques; shows the editor pane of
// the selected node in the main window's right-hand host; carries out every tree command (add,
// remove, move, select a device or channels, load settings, run, stop) with its refusals ("<prefix>
// <reason> !", caption "Error").
//
// Main thread only. Every operation guards its body: a failure is logged with the operation's name
// and the operation answers false or does nothing.
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphs/model/GraphContext.h"
#include "instruments/LuDeviceComm.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lu::instruments {
class TDeviceSynchroList;
class TfDeviceSelectionForm;
class TfChannelInfosForm;
class TfCellCharFrm;
class IDeviceSelectionBrowser;
} // namespace lu::instruments

namespace lu::experiments {

class TExperiment;
class TExperimentList;
class TBrowser;
class TfTechniqueSelection;
class TfTitleForm;
class TRightDoubleFrame;

// What a browser selection is (TBrowserSelection::Kind).
namespace browsernode {
inline constexpr int32_t None = 0;
inline constexpr int32_t Experiment = 1;
inline constexpr int32_t Device = 2;
inline constexpr int32_t Channel = 3;
inline constexpr int32_t Techniques = 4; // the techniques node of an experiment
inline constexpr int32_t Technique = 5;
} // namespace browsernode

struct TBrowserSelection {
    TExperiment* Experiment = nullptr;
    QTreeWidgetItem* ExpNode = nullptr;
    QTreeWidgetItem* DeviceNode = nullptr;
    QTreeWidgetItem* ChannelNode = nullptr;
    QTreeWidgetItem* TechsNode = nullptr;
    QTreeWidgetItem* TechNode = nullptr;
    int32_t Kind = browsernode::None; // browsernode::
    bool operator==(const TBrowserSelection&) const = default;
};

class TBrowser : public QObject {
public:
    TBrowser(QTreeWidget* treeView, QAbstractButton* stopButton, QAbstractButton* runButton, QWidget* host);
    ~TBrowser() override;

    // Queries.
    bool GetCurSelection(TBrowserSelection& selection, std::string& reason, size_t maxLength = 255) const;
    TExperiment* GetCurExperiment() const;
    void SetCurExperiment(int32_t index);
    bool IsFileRunning(const std::string& fileName) const;
    bool IsTreeViewEmpty() const;
    void GetMenusEnabled(bool& addTechnique, bool& moveTechnique, bool& connected, bool& remove) const;

    // Commands.
    bool AddExperiment();
    // ask: a file's cell characteristics and hardware options may be imported after a question (a
    // settings file asks for its first data file only).
    bool AddTechnique(int32_t techID, const std::string& fileName, int32_t position, bool select,
                      bool ask = true);
    bool AddTechniques(const std::vector<std::string>& files, const std::vector<int32_t>& techIDs);
    bool SelectDevice(const instruments::TDeviceAddress& address);
    bool SelectChannels(const std::vector<int32_t>& channels, int32_t master);
    bool RemoveTechnique();
    bool RemoveTechniques();
    bool RemoveDevice();
    bool MoveTechnique(int32_t direction); // 0 up, 1 down
    void LoadSettingsFromFile(const std::string& fileName);
    bool Run();
    bool RunBatch(instruments::TDeviceSynchroList& synchro);
    void Stop();
    bool AutomaticReconnect();
    void KeepFirstExperiment();
    void UpdateExpName();
    void UpdateTechSelFrm();

    // Panes and selection.
    void ReadCurSelection();
    void DisplaySelection();
    void ForceSelection(int32_t kind);
    void UpdateControls();
    void TreeViewClick();
    // Called about once a second: when an experiment started or ended its run since the last call
    // (by itself, by Stop, or on another path), the buttons and names follow (UpdateControls), and
    // the panes of the selection follow when its experiment is the one concerned (a form greyed while
    // running becomes editable again). A technique form or the cell pane stays as the user left it (a
    // value being typed, a list open, a box it opened): only what the run governs changes in it.
    void FollowRunState();
    // The panes of the selection were shown for the other state of its experiment (its run started or
    // ended since): the next FollowRunState brings them to the state of now.
    bool RunStateBehind();

    TExperimentList& Experiments() const { return *FExperiments; }
    TfTechniqueSelection* TechSelPane() const { return FTechSelPane; }
    TRightDoubleFrame* RightFrame() const { return FRightFrame; }
    TfTitleForm* TitlePane() const { return FTitlePane; }
    instruments::TfDeviceSelectionForm* DeviceSelPane() const { return FDeviceSelPane; }
    const TBrowserSelection& CurSelection() const { return FCurSelection; }
    QTreeWidget* Tree() const { return TreeView; }
    // Tells the main window that the connection of the shown experiment changed (its title).
    std::function<void()> OnConnectionChanged;
    // Set when the instruments cannot be used (the control library is missing): the reason of refusal.
    std::string NoInstrumentReason;

    // The graph window's content kept for the experiment (created on first use; nullptr for none).
    graphs::TGraphWinContext* GraphContextOf(const TExperiment* experiment);

private:
    void AddItemNONE();
    void SaveGraphContext(const TExperiment* experiment);
    void LoadGraphContext(const TExperiment* experiment);
    void Refuse(const std::string& prefix, const std::string& reason) const;
    bool CurrentStopped(const std::string& prefix, TBrowserSelection& selection);
    void ResetDeviceNode(QTreeWidgetItem* deviceNode);
    void RebuildChannelNodes(const TBrowserSelection& selection);
    QTreeWidgetItem* TechniqueNode(const TBrowserSelection& selection, int32_t index) const;
    void SelectNode(QTreeWidgetItem* node);
    // The node ForceSelection(kind) selects for the selection.
    QTreeWidgetItem* NodeOfKind(const TBrowserSelection& selection, int32_t kind) const;
    // The panes shown for the current selection brought to its experiment's running state in place
    // (the technique form and the cell pane kept); false for the panes that are laid out anew instead.
    bool FollowRunStateInPanes();
    // The panes shown for the run just started: the selected technique (the experiment's first when none
    // is) shown, its form kept when it is the one shown already.
    void ShowRunStart();

    TExperimentList* FExperiments = nullptr;
    // One graph window context per experiment, dropped with its experiment.
    std::map<const TExperiment*, graphs::TGraphWinContext> FGraphContexts;
    TBrowserSelection FCurSelection;
    QTreeWidget* TreeView = nullptr;
    QAbstractButton* RunButton = nullptr;
    QAbstractButton* StopButton = nullptr;
    QWidget* Host = nullptr;
    TfTitleForm* FTitlePane = nullptr;
    instruments::TfCellCharFrm* CellCharPane = nullptr;
    std::unique_ptr<instruments::IDeviceSelectionBrowser>
        FDeviceSelBrowser; // what the device pane asks of the tree
    instruments::TfDeviceSelectionForm* FDeviceSelPane = nullptr;
    instruments::TfChannelInfosForm* ChannelInfoPane = nullptr;
    TfTechniqueSelection* FTechSelPane = nullptr;
    TRightDoubleFrame* FRightFrame = nullptr;
    bool Drawing = true;
    bool InClick = false;
    bool ShownRunning = false;   // the running state of the experiment when its panes were shown
    bool RunStateShown = false;  // the panes are shown again for the run's start or end
    std::vector<bool> RunStates; // the experiments' running states at the last FollowRunState
    // The experiments' running states as a run starts them: a run that ends before the next follow-up is
    // still followed to its end.
    void NoteRunStates();
};

} // namespace lu::experiments
