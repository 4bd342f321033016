#pragma once
// The main window: the experiment browser at its left, the current device at its top, the browser's
// panes at its right, the menus, the Run and Stop buttons, the status bar, the start-up timer and the
// orderly close. Main thread only; every handler logs its failure under its own name.
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "foundation/SettingsSection.h"
#include "platform/PostedMessages.h"

class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace lu::foundation {
class TfDebugForm;
class TBalloonHint;
template <class View> class TPressSettledView;
} // namespace lu::foundation
namespace lu::instruments {
class TDeviceComm;
class TfCurValuesForm;
} // namespace lu::instruments

namespace lu::experiments {

class TBrowser;
class TfLuAbout;
class TOnlineCheckWindows;
class IOnlineCheckWindows;

class TfMainForm : public QMainWindow {
public:
    // splash: the about window shown while the program starts (owned by the caller until the start-up
    // timer releases it; may be null).
    // `settings`: the sections of the options file the window reads when it is built and writes when
    // closing is accepted (the program's, in writing order; not owned).
    explicit TfMainForm(TfLuAbout* splash = nullptr, foundation::TSettingsSections settings = {});
    ~TfMainForm() override;

    TBrowser* Browser() const { return FBrowser.get(); }
    platform::TWindowHandle Handle() const;
    // The update and newsletter windows of the online check (the experiments' OnlineCheckWindows
    // service).
    IOnlineCheckWindows* OnlineCheckWindows() const;
    // The receiver of the current values' messages (6033, 6034, 6036) and of overflow errors (6038).
    platform::TWindowHandle CurValuesHandle() const;
    // The error balloon over the experiment tree, and the status line.
    void ShowErrorBalloon(const std::string& text);
    // The debug window (debug mode only; null otherwise).
    foundation::TfDebugForm* DebugForm() const { return DebugWindow.get(); }
    // The live values of the shown experiment's channels.
    instruments::TfCurValuesForm* CurValuesForm() const { return CurValues; }
    // The start-up timer's work (runs once).
    void TimerSplashScreenTimer();
    bool StartupDone() const { return FStartupDone; }
    // The close request: true when the window may close.
    bool FormCloseQuery();
    // The close a desktop logout or shutdown asks for: as the user's close, but asking nothing (nobody is
    // there to answer, and the session soon ends the program by force). A run that records is left with
    // every point the instrument measured in its files.
    void CloseOnTermination();
    void UpdateTile();
    void EnableBrowser(bool advanced);
    void mnuOptionsClick();
    void mnuExperimentClick();
    // File > "Load Data File...": the chosen files' settings become the techniques of an experiment
    // without any, and the files open in the graph windows.
    void mnuLoadDataFileClick();
    // Data files shown in the graph pane of the current experiment, brought forward (an experiment and a
    // technique made for them where there is none), as File > Load Data File shows them.
    void ShowFilesInGraphPane(const std::vector<std::string>& files);
    void DisplayCursorValues(const std::string& x, const std::string& y1, const std::string& y2);
    // The three cursor panels emptied (no graph shown).
    void ClearCursorValues();
    // Whether the control library could be loaded; without it instrument actions are refused.
    bool InstrumentsAvailable() const { return LibraryLoaded; }
    void TreeViewChange();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The experiment tree takes no keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void BuildWidgets();
    // Run and Stop side by side when the experiment pane holds them so, else one above the other.
    void ArrangeRunAndStop();
    void BuildMenus();
    void HandleMessage(const platform::TPostedMessage& message);
    // The current-values panel follows the shown experiment's connection and channels.
    void FollowCurValues();
    void AdaptFormSizeToScreenRes();
    void SetSplitterPos();
    // Paints the panels among the children of the current-values and browser panes in the panes' colour.
    void SetPanelsColor();
    void StoreSplitterPos();

    std::unique_ptr<platform::TMessageReceiver> Receiver;
    instruments::TfCurValuesForm* CurValues = nullptr;
    QWidget* pnlCurValues = nullptr;
    // What the current-values panel was last given.
    const instruments::TDeviceComm* ShownComm = nullptr;
    bool ShownConnected = false;
    std::vector<int32_t> ShownChannels;
    std::unique_ptr<TBrowser> FBrowser;
    std::unique_ptr<TOnlineCheckWindows> CheckWindows;
    std::unique_ptr<foundation::TfDebugForm> DebugWindow;
    TfLuAbout* Splash = nullptr;
    // The splash shown again from the accepted close request until the window closes.
    std::unique_ptr<TfLuAbout> ClosingSplash;
    foundation::TSettingsSections SettingsSections;
    bool Closing = false;
    bool TerminationRequested = false; // the close under way is a termination's
    bool SplashTimerDone = false;
    bool FStartupDone = false;
    // The start-up check answered before start-up had ended (while the splash faded out): its windows
    // show once start-up has ended.
    bool OnlineCheckWaiting = false;
    bool LibraryLoaded = false;
    // Why the options file was not read (told once the window shows), empty when it was.
    std::string OptionsRefusal;
    bool FormShown = false;
    bool PopupFromTree = false;      // the browser's menu is opening on the tree, not from the Add button
    bool BrowserWidthChosen = false; // the experiment pane's width is the user's (stored or dragged)
    std::string LastDevErrText;
    foundation::TBalloonHint* ErrorBalloon = nullptr; // the device errors' balloon, once shown
    QTimer* TimerSplashScreen = nullptr;
    QTimer* TimerRunState = nullptr;
    // Its current node's pane is shown once the tree has handled the press that chose the node.
    foundation::TPressSettledView<QTreeWidget>* TreeView = nullptr;
    QWidget* pnlBrowser = nullptr;
    QWidget* JvPanel1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QToolBar* ToolBarExp = nullptr;
    QPushButton* sbtnRun = nullptr;
    QPushButton* sbtnStop = nullptr;
    QBoxLayout* RunRow = nullptr; // Run and Stop, side by side or one above the other
    QToolButton* btnAdd = nullptr;
    QToolButton* btnRemove = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;
    QToolButton* btnRunBatch = nullptr;
    QAction* actRunBatch = nullptr;  // the tool bar's action of btnRunBatch
    QAction* tbsBatchMode = nullptr; // the separator before it
    QLabel* lblDevice = nullptr;
    QLabel* lblRegistered = nullptr; // the registered sign after the product name
    QLabel* StatusPanels[5] = {};
    QMenu* pmnuBrowser = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuAddTechnique = nullptr;
    QAction* mnuAddExperiment = nullptr;
    QAction* mnuMoveUp = nullptr;
    QAction* mnuMoveDown = nullptr;
    QAction* mnuRemove = nullptr;
};

} // namespace lu::experiments
