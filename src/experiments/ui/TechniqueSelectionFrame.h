#pragma once
// The panes the experiment browser docks into the main window's right-hand side: the technique
// selection pane (the tree of every technique, greyed where the instrument cannot run it), the
// technique frame with the docked parameter form, the titled panels around them and the graph frame.
// Main thread only; every operation logs its failure under its own name and does nothing more.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace lu::editors {
class TTechniqueForm;
} // namespace lu::editors
namespace lu::techniques {
class TTechnique;
}
namespace lu::instruments {
class IFormDevice;
class TDeviceComm;
} // namespace lu::instruments

namespace lu::graphs {
class TGraphWinContext;
}

namespace lu::experiments {

// The least width of the experiment tree (with Run and Stop) and of the technique's parameters: a drag
// to the edge leaves a pane at it, and a pane left at it comes back at it after a restart.
constexpr int kLeastPaneWidth = 50;

class TExperiment;

// The graph windows as the main window and the browser use them; installed by the graph windows at
// start-up. Until then the graph frame holds an empty graph area and these do nothing.
class IGraphWindowServices {
public:
    virtual ~IGraphWindowServices() = default;
    // Creates the graph window docked into host; false when none could be made.
    virtual bool CreateGraphWindow(QWidget* host) = 0;
    // Refreshes the traces of the graphs flagged for refresh (the live files of a run).
    virtual void RefreshGraphTraces() = 0;
    // Re-initialises the graph window on an experiment's channel and files.
    virtual void OpenChannelGraphWin(int32_t channel, const std::vector<std::string>& files) = 0;
    virtual void CloseGraphWindow() = 0;
    // The graph window's content kept in, and rebuilt from, an experiment's window context.
    virtual void SaveToContext(graphs::TGraphWinContext&) {}
    virtual void LoadFromContext(const graphs::TGraphWinContext&) {}
    // A run started or ended: the graphs show its files, not a view kept from before a load.
    virtual void RunStartedOrEnded() {}
};
// ExperimentsServices().GraphWindows.
IGraphWindowServices* GraphWindowServices();

// The technique tree. Callback: the browser's AddTechniques (files, technique ids).
using TAddTechniquesCallback =
    std::function<bool(const std::vector<std::string>&, const std::vector<int32_t>&)>;

class TfTechniqueSelection : public QWidget {
public:
    explicit TfTechniqueSelection(TAddTechniquesCallback callback, QWidget* parent = nullptr);
    ~TfTechniqueSelection() override;

    // Binds the pane to an experiment (nullptr unbinds it) and rebuilds the tree when it changed.
    void UpdateForm(TExperiment* experiment);
    // Rebuilds the tree for the bound experiment (its instrument or channels changed).
    void UpdateForm();
    TExperiment* BoundExperiment() const { return Experiment; }
    void ClearSelection();
    void CreateTechList();
    // Double-click on the tree: the selected, allowed techniques go to the callback.
    void AddFromTechID();
    // "Selection...": the raw files chosen (each once) whose technique is allowed.
    void AddFromFiles();
    // The raw files "Selection..." offers; a dialog unless a test replaces it.
    std::function<std::vector<std::string>()> ChooseFiles;

    QTreeWidget* Tree() const { return TreeViewTechniques; }
    // The tree node of a technique id; nullptr when none.
    QTreeWidgetItem* FindTechnique(int32_t techID) const;
    static bool IsNodeEnabled(const QTreeWidgetItem* item);
    // The technique id a node of the tree adds; -1 for a category node.
    static int32_t TechIDOf(const QTreeWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The refusal of the greyed node under the pointer shown in the main window's status bar.
    void ShowRefusalTip(const QString& tip);

    TAddTechniquesCallback Callback;
    TExperiment* Experiment = nullptr;
    QString RefusalTip;
    std::vector<int32_t> SelectedIDs;
    std::vector<std::string> SelectedFiles;
    QTreeWidget* TreeViewTechniques = nullptr;
    QPushButton* btnFileSelection = nullptr;
};

// Fills a tree with a copy of the technique tree (every technique enabled), each technique carrying
// its experiment code instead of its id: the graph representations' technique list.
void TfTechniqueSelection_GetTechList(QTreeWidget* tree);

// The frame in which the selected technique's parameter form is docked.
class TTechFrame : public QWidget {
public:
    explicit TTechFrame(QWidget* parent = nullptr);
    ~TTechFrame() override;
    // Shows the technique's form for the experiment's connection (the old form reads its edits back
    // unless running).
    void DisplayTechnique(TExperiment* experiment, techniques::TTechnique* technique, bool running);
    // The run of the shown technique's experiment started or ended: the form stays as the user left it
    // (a value being typed, a list open, a box it opened) and only what the run governs follows, its
    // instrument selectors locked while running.
    void FollowRunState(bool running);
    // The form's instrument selectors refilled as a form made now fills them (an open list and the
    // selections left alone): what a run's preparation set in the technique (its potential range) and
    // found of the instrument shows.
    void RefillSelectors();
    void UpdateTechniqueComboBox();
    void ReadParameters();
    void Clear();
    void btnUpdateClick();
    editors::TTechniqueForm* Form() const { return FForm; }
    // Pixels the parameter box lacks to show the whole width of its form (0 when it fits).
    int MissingFormWidth() const;
    QPushButton* UpdateButton() const { return btnUpdate; }

private:
    // Reads the form back into its technique and gives the experiment the form's charge-limit mark.
    void ReadForm();
    // The form's instrument selectors locked while the experiment runs, open to picks otherwise.
    void LockSelectors(bool running);

    editors::TTechniqueForm* FForm = nullptr;
    techniques::TTechnique* Technique = nullptr;
    TExperiment* FExperiment = nullptr; // the experiment of the technique shown
    std::unique_ptr<instruments::IFormDevice> FormDevice;
    QTabWidget* pnltech = nullptr;
    QScrollArea* scrollboxTech = nullptr;
    QPushButton* btnUpdate = nullptr;
    QLabel* imgtech = nullptr;
    QPlainTextEdit* mmotech = nullptr;
};

// The graph frame: the graph window of the browser and the timer that redraws the live graphs.
class TGraphFrame : public QWidget {
public:
    explicit TGraphFrame(QWidget* parent = nullptr);
    void StartGraphThread();
    void StopGraphThread();
    QWidget* GraphHost() const { return pnlGraphCont; }
    QPushButton* ExpandButton() const { return sbtnExpand; }
    bool HasGraphWindow() const { return HasWindow; }

private:
    QWidget* pnlGraphCont = nullptr;
    QPushButton* sbtnExpand = nullptr;
    QTimer* GraphTimer = nullptr;
    bool HasWindow = false;
};

// The technique panel ("Parameters") beside the graph frame.
class TRightDoubleFrame : public QWidget {
public:
    explicit TRightDoubleFrame(QWidget* parent = nullptr);
    TTechFrame* TechFrame() const { return FTechFrame; }
    TGraphFrame* GraphFrame() const { return FGraphFrame; }
    QWidget* TechPanel() const { return PnlTechFrame1; }
    // Hides or shows the technique panel; shown again, it takes back its width and the graph keeps
    // the rest (never less than kMinGraphWidth while the frame is wide enough, kMinDraggedGraphWidth
    // beside a width the user chose).
    void ShowTechPanel(bool visible);
    // The user hid the panel with "<>" (the graph has the whole width) and has not shown it again.
    bool TechPanelHiddenByUser() const { return HiddenByUser; }
    // The width of the technique panel beside the graph, the graph keeping `graphMinimum`; asked for
    // before the panel has been laid out on screen, it is applied once it has.
    void SetTechPanelWidth(int width, int graphMinimum = kMinGraphWidth);
    // The width the user left the panel at (the stored splitter position): applied as SetTechPanelWidth
    // does, the graph keeping kMinDraggedGraphWidth, and from then on the user's choice, as a width
    // dragged on screen is.
    void SetUserTechPanelWidth(int width);
    // Widens the technique panel, at the graph's expense down to kMinGraphWidth, until the shown
    // parameter form fits without scrolling sideways (once the panel is laid out on screen); never over
    // a width the user chose, which a form too wide for it scrolls in.
    void FitTechPanel();
    // The width the technique panel had when last laid out on screen; 0 when it never was (nothing of
    // this session to keep).
    int ShownTechPanelWidth() const { return ShownWidth; }
    static constexpr int kMinGraphWidth = 410;
    // What the graph keeps beside a width the user dragged the panel to (the stored splitter position).
    static constexpr int kMinDraggedGraphWidth = 50;
    // Asked for that many more pixels when the graph cannot spare what a form needs (the main window
    // narrows its experiment pane).
    std::function<void(int wanted)> WidenFrame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnScreen() const { return LaidOut && PnlTechFrame1->isVisible(); }
    void ApplyPending();

    int TechWidth = 0;   // width of the technique panel when last shown, 0 before
    int ShownWidth = 0;  // width of the technique panel when last laid out on screen, 0 before
    int WantedWidth = 0; // asked for before the panel was laid out, 0: none
    int WantedGraphMinimum = kMinGraphWidth;
    bool FitPending = false;
    bool ApplyQueued = false;
    bool UserWidth = false;    // the width is the user's: no form widens it
    bool HiddenByUser = false; // hidden by "<>"
    bool LaidOut = false;      // the panel has been laid out on screen once
    QWidget* PnlTechFrame1 = nullptr;
    TTechFrame* FTechFrame = nullptr;
    TGraphFrame* FGraphFrame = nullptr;
    QSplitter* Splitter1 = nullptr;
};

// The titled host of the browser's editor panes (one shown at a time).
class TfTitleForm : public QWidget {
public:
    explicit TfTitleForm(QWidget* parent = nullptr);
    void SetTitle(const std::string& text);
    std::string Title() const;
    // Adds a pane to the scroll box (hidden).
    void AddPane(QWidget* pane);
    void BringToFront(QWidget* pane);

private:
    QLabel* lblTitle = nullptr;
    QStackedWidget* ScrollBox1 = nullptr;
};

} // namespace lu::experiments
