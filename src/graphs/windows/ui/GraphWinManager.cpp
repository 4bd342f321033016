/*
 * Keeps the program's list of graph windows and routes work to them: it creates and finds windows,
 * passes commands to the active graph, opens data files, follows files that change on disk and
 * lays out the graphs of a measuring channel. Windows are held as QPointer, so an entry turns null
 * when its window is destroyed elsewhere, and the loops test an entry before using it. A file to
 * open goes to a window that shows it alone, else to the frame window with its graph style, else
 * to the legend dialog. The files of a run first try to take over the traces already drawn; if
 * that fails, the graphs are cleared and filled anew. Notices about replaced or unreadable files
 * are gathered during a refresh and told after it, because a message box lets other events run.
 */
#include "datafiles/OpenDataFileDialog.h"
#include "graphs/windows/ui/GraphWinManager.h"

#include <QFileDialog>
#include <QLayout>
#include <algorithm>
#include <array>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DataModule.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "graphs/model/GraphSetupList.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ChartCommandIds.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/VariableEquivalents.h"
#include "graphs/windows/TracePoints.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/TeePrint.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/LegendWin.h"
#include "platform/FileIdentity.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "catalogue/TechniqueCodes.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace expcode = catalogue::expcode;

namespace {

// A path is the file system's bytes (the letters of any script, or bytes of no script at all).
bool FileExists(const std::string& name) {
    // The qualified name matters: without it the call would find this function itself and never
    // end.
    return platform::FileExists(name);
}

// Keeps the trailing separator, so that folder + name gives a full path again: "C:\data\run.x"
// gives "C:\data\". A name without a separator gives an empty folder.
std::string FolderOf(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

} // namespace

// Built at the first call; later calls return the same object.
TTeeGraphWinManager& GraphWinManager() {
    static TTeeGraphWinManager manager;
    return manager;
}

// Kind 3 becomes a child of the graph panel, which then owns it as its Qt parent. Any other kind,
// or kind 3 while no panel is set, has no parent and is deleted by Reset() if it still stands by
// then.
TTeeGraphWin* TTeeGraphWinManager::NewGraphWin(uint8_t containerKind) {
    auto* window = new TTeeGraphWin(containerKind == 3 ? GraphPanel.data() : nullptr);
    window->ContainerKind = containerKind;
    if (containerKind == 3 && GraphPanel) {
        // A panel without a layout still gets the window as its child, but nothing sizes or places
        // it there.
        if (GraphPanel->layout()) GraphPanel->layout()->addWidget(window);
        window->setVisible(true);
    } else {
        window->setGeometry(20, 20, 750, 550);
    }
    Windows.emplace_back(window);
    return window;
}

// Null for an index out of range, and also for a valid index whose window was destroyed without
// passing through Remove().
TTeeGraphWin* TTeeGraphWinManager::GetWin(int index) const {
    return index >= 0 && index < Count() ? Windows[static_cast<size_t>(index)].data() : nullptr;
}

// Takes the window off the list without deleting it, and sweeps out the entries that have turned
// null. Indexes given to GetWin() before may mean another window afterwards.
void TTeeGraphWinManager::Remove(TTeeGraphWin* window) {
    Windows.erase(std::remove_if(Windows.begin(), Windows.end(),
                                 [window](const QPointer<TTeeGraphWin>& w) { return !w || w == window; }),
                  Windows.end());
}

// The frame window must outlive its last graph, hence the flag. Passing null only forgets the
// frame; the window set before keeps its flag.
void TTeeGraphWinManager::SetGraphFrameWin(TTeeGraphWin* window) {
    GraphFrameWin = window;
    if (window) window->KeepOpenWithoutGraphs = true;
}

TTeeGraph* TTeeGraphWinManager::GetActiveGraph() const {
    TTeeGraphWin* window = GetActiveWin();
    return window ? window->GetActiveGraph() : nullptr;
}

void TTeeGraphWinManager::ExecuteOnActiveGraph(uint8_t command) {
    if (TTeeGraph* g = GetActiveGraph()) g->FunctionExecute(command);
}

// Null when there is no active graph or when that graph has no traces list.
TChartTrace* TTeeGraphWinManager::GetActiveTrace() const {
    TTeeGraph* g = GetActiveGraph();
    return g && g->Traces() ? g->Traces()->SelectedTrace() : nullptr;
}

bool TTeeGraphWinManager::IsFitRunning() const {
    TTeeGraph* g = GetActiveGraph();
    return g && g->FitRunning;
}

void TTeeGraphWinManager::SetMouseMode(int mode) {
    // Checked while still an int: after the cast to uint8_t a mode of 256 would pass as 0. A mode
    // out of range falls back to scrolling.
    if (mode < kMouseScroll || mode > kMouseCursor) mode = kMouseScroll;
    if (TTeeGraphWin* window = GetActiveWin()) window->SetMouseMode(static_cast<uint8_t>(mode));
    UpdateActiveToolbar();
}

void TTeeGraphWinManager::RestoreToolButtons() {
    for (int i = 0; i < Count(); ++i)
        if (TTeeGraphWin* window = GetWin(i)) window->RestoreToolButtons();
}

void TTeeGraphWinManager::UpdateActiveToolbar() {
    if (TTeeGraphWin* window = GetActiveWin()) window->UpdateToolbar();
}

// The first match in order of creation wins; a later window showing the same file is not found.
TTeeGraphWin* TTeeGraphWinManager::FindFileWin(const std::string& fileName) const {
    for (const auto& w : Windows)
        if (w && w->ShowsFile(fileName)) return w.data();
    return nullptr;
}

bool TTeeGraphWinManager::ActivateFileWindow(const std::string& fileName) {
    TTeeGraphWin* w = FindFileWin(fileName);
    // A window of kind 2 is not brought to the front, and false tells the caller to open the file
    // another way. Only the first window found counts, even if a later one of another kind shows
    // the file too.
    if (!w || w->ContainerKind == 2) return false;
    w->BringParentToFront();
    w->UpdateCycleLoopControls(); // the file may have grown cycles since it was shown
    return true;
}

namespace {

// Who put another file in the place of the one shown, as far as the file says: a channel of another copy
// that records it, or an account other than this program's that owns it.
std::string ReplacedFileNotice(const std::string& path) {
    std::string who = "by another program or another copy of the program";
    const platform::TRecordingHolder holder = platform::RecordingHolderOf(path);
    // A channel of this very process is no foreign writer, so its recording does not count here
    // and the owner of the file is asked instead. The process number is named only when it is
    // known (above 0).
    if (holder.Channel >= 0 && holder.ProcessId != platform::CurrentProcessId())
        who = "by channel " + std::to_string(holder.Channel) + " of another copy of the program" +
              (holder.ProcessId > 0 ? " (process " + std::to_string(holder.ProcessId) + ")" : std::string()) +
              ", which is recording it";
    else if (const std::string account = platform::OtherOwnerOf(path); !account.empty())
        who = "by a program of " + account;
    return "The data file " + platform::ReadableName(path) + " was replaced " + who +
           ".\r\nThe graphs now show the points it holds: the points marked on it are no longer marked, and "
           "the analysis cursors and drawings on it were removed. Results computed before came from the file "
           "as it was.";
}

// Why a shown data file (as the graphs read it, `dataFile`; as the user named it, `shown`) can no longer be
// read, and what the graphs keep; empty when it reads again, is gone, or a channel of another copy of the
// program records it (caught between its writes).
std::string UnreadableFileNotice(const std::string& dataFile, const std::string& shown) {
    // A missing file and one being recorded both give an empty notice. The caller does not mark
    // such a file as told, so it is asked about again at the next refresh.
    if (!platform::SomethingStandsAt(dataFile) || platform::RecordingHolderOf(dataFile).Channel >= 0)
        return {};
    std::string why = datafiles::UnreadableDataFileReason(dataFile);
    // No reason was found, so the file is opened for real: if that works there is nothing to tell,
    // otherwise the general reason is used.
    if (why.empty()) {
        foundation::TFileVarRec vars;
        foundation::TDataFileRec file;
        if (datafiles::OpenFileData(dataFile, vars, file)) return {};
        why = "It no longer holds a data file this program reads.";
    }
    std::string text = "The data file " + platform::ReadableName(shown) + " can no longer be read.\r\n" + why;
    if (const std::string account = platform::OtherOwnerOf(dataFile); !account.empty())
        text += "\r\nWhat stands at its name was put there by a program of " + account + ".";
    return text +
           "\r\nThe graphs keep the points read from it before, as the file was then: they are not what "
           "it holds now. They follow the file again once it can be read.";
}

} // namespace

// Works in three steps: gather the unreadable files of the shown traces, forget the told ones that
// are no longer among them, then tell the rest once each. UnreadableTold carries the memory from
// one refresh to the next.
void TTeeGraphWinManager::TellUnreadableFiles() {
    std::vector<std::pair<std::string, std::string>> unreadable; // as read, as named
    for (const QPointer<TTeeGraphWin>& w : Windows)
        for (int k = 1; w && k <= 4; ++k) {
            // Graph slots are numbered 1 to 4 and may be empty, so both the graph and its traces
            // list are tested in the loop below.
            const TTeeGraph* g = w->GetGraph(k);
            for (int i = 0; g && g->Traces() && i < g->Traces()->Count(); ++i) {
                const TChartTrace* t = g->Traces()->At(i);
                const std::string& name = t->FileRecord().FileName;
                // One entry per file, however many traces show it; the name given to the user is
                // that of the first trace met.
                if (t->FileUnreadable() && std::none_of(unreadable.begin(), unreadable.end(),
                                                        [&](const auto& u) { return u.first == name; }))
                    unreadable.emplace_back(name, t->DataFileName());
            }
        }
    // A file read again (or no longer shown) is told again when it can no longer be read another time.
    std::erase_if(UnreadableTold, [&](const std::string& f) {
        return std::none_of(unreadable.begin(), unreadable.end(),
                            [&](const auto& u) { return u.first == f; });
    });
    // Runs over copied names, not over traces: a window closed while a message box is open cannot
    // pull them away.
    for (const auto& [name, user] : unreadable) {
        if (std::find(UnreadableTold.begin(), UnreadableTold.end(), name) != UnreadableTold.end()) continue;
        const std::string notice = UnreadableFileNotice(name, user);
        if (notice.empty()) continue;   // asked again at the next refresh
        UnreadableTold.push_back(name); // before the box: a refresh while it is open tells nothing again
        foundation::MyMessageBox(notice, "Warning", platform::MB_OK | platform::MB_ICONWARNING);
    }
}

void TTeeGraphWinManager::RefreshShownFiles() {
    std::vector<std::string> replaced;
    // The list is copied so that a window added or removed during a refresh cannot break the loop.
    // The copied pointers still turn null when their window goes, which the test catches.
    for (const QPointer<TTeeGraphWin>& w : std::vector<QPointer<TTeeGraphWin>>(Windows))
        if (w) w->RefreshGraphTraces(&replaced);
    TellReplacedFiles(replaced);
    TellUnreadableFiles();
}

// Refreshes this graph first and goes on to the others only when one of its files was replaced, so
// the usual case stays cheap. The notices wait until the graphs have followed, so the text "the
// graphs now show" is true when it is read.
void TTeeGraphWinManager::FollowReplacedFiles(TTeeGraph* graph) {
    if (!graph) return;
    std::vector<std::string> replaced;
    graph->RefreshTracesNow(&replaced);
    // Every other graph showing one of the files follows it too, so that the views agree.
    if (!replaced.empty())
        for (const QPointer<TTeeGraphWin>& w : std::vector<QPointer<TTeeGraphWin>>(Windows))
            for (int k = 1; w && k <= 4; ++k)
                if (TTeeGraph* g = w->GetGraph(k); g && g != graph) g->RefreshTracesNow(&replaced);
    TellReplacedFiles(replaced);
    TellUnreadableFiles();
}

// A queue with a guard against nesting. Example: the box for A is open and a refresh reports A and
// B. A is still queued and is not added again, B is added, and the inner call returns. When the
// box for A closes, the outer loop goes on with B.
void TTeeGraphWinManager::TellReplacedFiles(const std::vector<std::string>& files) {
    for (const std::string& f : files)
        if (std::none_of(ReplacedToTell.begin(), ReplacedToTell.end(),
                         [&](const std::string& t) { return foundation::SameText(t, f); }))
            ReplacedToTell.push_back(f);
    if (TellingReplaced) return; // the box open tells them once it is closed
    TellingReplaced = true;
    while (!ReplacedToTell.empty()) {
        // A copy, because a nested call may add to the queue while the box is open and so move its
        // elements.
        const std::string file = ReplacedToTell.front();
        foundation::MyMessageBox(ReplacedFileNotice(file), "Warning",
                                 platform::MB_OK | platform::MB_ICONWARNING);
        // Removed only after the box is closed: until then its presence keeps the same file from
        // being queued a second time.
        ReplacedToTell.erase(ReplacedToTell.begin());
    }
    TellingReplaced = false;
}

void TTeeGraphWinManager::ReloadFile(const std::string& fileName, TTeeGraph* spare) {
    for (const auto& w : std::vector<QPointer<TTeeGraphWin>>(Windows)) {
        // Asked before each window, so that a program being closed does not go on reading the file
        // for the remaining ones.
        if (foundation::AppClosing.load()) return;
        if (w) w->ReloadFileInGraphs(fileName, spare);
    }
}

void TTeeGraphWinManager::ClearFileTraces(const std::string& fileName) {
    for (const auto& w : Windows)
        if (w && w->ShowsFile(fileName)) w->ClearFileTraces(fileName);
}

// Clears by window, not by file: in a window that shows the file, the cursors on other files go
// too.
void TTeeGraphWinManager::ClearFileCursors(const std::string& fileName) {
    for (const auto& w : Windows)
        if (w && w->ShowsFile(fileName)) w->ClearCursors();
}

void TTeeGraphWinManager::ClearAllCursors() {
    for (const auto& w : Windows)
        if (w) w->ClearCursors();
}

// Creates the legend dialog at first use and fills in the two dialog functions where none is set,
// so a function set beforehand is kept. Callers must come through here before using
// ShowLegendModal or OpenDialog, which are empty until then and after Reset().
TLegendWin& TTeeGraphWinManager::Legend() {
    if (!LegendPtr) LegendPtr = new TLegendWin(nullptr);
    if (!ShowLegendModal) ShowLegendModal = [](TLegendWin& legend) { return legend.exec(); };
    if (!OpenDialog)
        OpenDialog = [](const std::string& folder) {
            std::vector<std::string> chosen;
            datafiles::OpenDataFileDialog(folder, chosen);
            return chosen;
        };
    return *LegendPtr;
}

// Channels count from 1 and the array from 0. Null for a number out of range as well as for a
// channel whose window is gone.
TTeeGraphWin* TTeeGraphWinManager::ChannelWindow(int n) const {
    if (n < 1 || n > foundation::kChannelCount) return nullptr;
    return ChannelWindows[static_cast<size_t>(n - 1)].data();
}

void TTeeGraphWinManager::SetChannelWindow(int n, TTeeGraphWin* window) {
    if (n < 1 || n > foundation::kChannelCount) return;
    ChannelWindows[static_cast<size_t>(n - 1)] = window;
}

// Back to the state of a fresh start. The windows are deleted one by one, because clearing the
// list of QPointers would leave them alive. The graph panel is only forgotten, as it does not
// belong to the manager.
void TTeeGraphWinManager::Reset() {
    for (const auto& w : Windows)
        if (w) delete w.data();
    Windows.clear();
    ChannelWindows.fill(nullptr);
    GraphFrameWin = nullptr;
    GraphPanel = nullptr;
    delete LegendPtr;
    LegendPtr = nullptr;
    ShowLegendModal = nullptr;
    OpenDialog = nullptr;
    // The print page's choices last as long as the program that made them.
    PrintChoices() = {};
}

// ---- file opening ----------------------------------------------------------------------------------

std::string TTeeGraphWinManager::LoadPath() const {
    return foundation::DataFolder();
}

// With the name of an existing file, opens it directly; with an empty name or a missing file, lets
// the user choose, starting from the folder. The two strings are simply joined, so the folder must
// end with its separator.
void TTeeGraphWinManager::ShowDataFile(const std::string& folder, const std::string& name, TTeeGraph* graph) {
    const std::string full = folder + name;
    // A window that shows the file alone (or records it) comes to the front; one that shows it among other
    // files takes it as any load does.
    const auto showsAlone = [this](const std::string& file) {
        TTeeGraphWin* w = FindFileWin(file);
        if (!w) return false;
        // A file being recorded counts as alone whatever else the window shows.
        if (w->IsFileRunning(file)) return true;
        // Each graph that shows the file shows it alone (a run's window shows each file in a graph of its
        // own).
        for (int slot = 1; slot <= 4; ++slot) {
            // Example: graph 1 shows A and graph 2 shows B, so A is alone; if graph 1 shows A and
            // B, it is not. A graph without the file does not matter, and an empty slot leaves
            // both flags false.
            TTeeGraph* g = w->GetGraph(slot);
            bool holds = false, others = false;
            for (int i = 0; g && i < g->TraceCount(); ++i)
                (foundation::SameText(g->Traces()->At(i)->DataFileName(), file) ? holds : others) = true;
            if (holds && others) return false;
        }
        return true;
    };
    if (!name.empty() && FileExists(full)) {
        // The order is the point: bring forward a window that shows the file alone, else load it
        // into the frame window, else offer it in the legend dialog. The short-circuit keeps later
        // ways from running once one has worked.
        if (!(showsAlone(full) && ActivateFileWindow(full)) && !OpenFileWithGraphStyle(full, true))
            OpenFileInNewGraph(full);
        return;
    }
    // Fetched before the file dialog is opened, because this call is what fills in OpenDialog.
    TLegendWin& legend = Legend();
    const std::vector<std::string> chosen = OpenDialog(folder);
    if (chosen.empty()) return;
    if (chosen.size() == 1) {
        // A single file of kind 1 or 2 may skip the legend dialog. Several files, another kind, or
        // a failed direct opening go on to the legend below.
        const int kind = datafiles::GetDataFileKind(chosen.front());
        if ((kind == 1 || kind == 2) && ((showsAlone(chosen.front()) && ActivateFileWindow(chosen.front())) ||
                                         OpenFileWithGraphStyle(chosen.front(), true)))
            return;
    }
    legend.InitForGraph(graph ? graph : GetActiveGraph());
    legend.ChosenFiles = chosen;
    legend.AddDialogFiles();
    // Files that left nothing in the legend's model bring up no dialog.
    if (legend.Model.Count() > 0) ShowLegendModal(legend);
}

// False when the file is missing, no frame window is set or the load fails; callers then try
// another way.
bool TTeeGraphWinManager::OpenFileWithGraphStyle(const std::string& fileName, bool rememberFolder) {
    if (!FileExists(fileName) || !GraphFrameWin) return false;
    const bool opened = GraphFrameWin->LoadFileWithGraphStyle(fileName);
    // Stored only after a successful load, so a file that could not be opened does not change the
    // folder that LoadPath() gives.
    if (opened && rememberFolder) foundation::SetDataFolder(FolderOf(fileName));
    return opened;
}

void TTeeGraphWinManager::OpenFileInNewGraph(const std::string& fileName) {
    if (!FileExists(fileName)) return;
    TLegendWin& legend = Legend();
    legend.InitForGraph(GetActiveGraph());
    legend.ChosenFiles = {fileName};
    legend.AddDialogFiles();
    // A cancelled dialog leaves the remembered data folder as it was.
    if (legend.Model.Count() > 0 && ShowLegendModal(legend) == QDialog::Accepted)
        foundation::SetDataFolder(FolderOf(fileName));
}

// ---- channel windows -------------------------------------------------------------------------------

void TTeeGraphWinManager::ChannelGraphCaption(int n) {
    if (!foundation::IsValidDeviceNumber(n)) return;
    try {
        // The caption depends on the groups of all 16 devices, not just on this one. The list
        // counts from 0, so the group of device n stands at n - 1.
        std::vector<uint8_t> groups;
        for (int k = 1; k <= 16; ++k)
            groups.push_back(foundation::DeviceTable(k).GroupNumber);
        const std::string caption = ChannelCaptionText(n, groups);
        TTeeGraphWin* window = ChannelWindow(n);
        // A channel without a window is no error: nothing is shown and no message appears.
        if (!window) return;
        window->BringParentToFront();
        // The caption is built as Windows-1252 bytes and must be converted for Qt, or its
        // non-ASCII letters would come out wrong.
        window->setWindowTitle(platform::FromWin1252(caption));
    } catch (...) {
        foundation::MyMessageBox("Cannot open the graphic window for channel " + std::to_string(n) + " !",
                                 "Ondrix", platform::MB_OK | platform::MB_ICONWARNING);
    }
}

namespace {

// A trace that stood on the window before a run was loaded: the graph slot (1 to 4) it is in, its
// technique group (-1 for none) and whether a new file has taken it over. The trace is not owned,
// so an entry must not be used once its trace is removed.
struct TContentEntry {
    int Slot = 0;
    TChartTrace* Trace = nullptr;
    int32_t Group = -1;
    bool Matched = false;
};

int32_t GroupOf(int16_t expCode, int x, int y) {
    int group = -1;
    // The technique decides when it is known; the pair of axes is consulted only when it is not.
    // -1 when neither leads to a group.
    if (TechRepresentations().IndexOfTechnique(expCode, group)) return group;
    if (TechRepresentations().IndexOfAxes(x, y, group)) return group;
    return -1;
}

// Ends the building of a channel window: the exception is caught in OpenChannelGraphWin, which
// shows this text in its message.
void Fail(const std::string& why) {
    throw std::runtime_error(why);
}

// The representation every file of a run maps to, when they agree: its index and list.
struct TCommonRepresentation {
    // Means something only together with List; a null List says that the files did not agree.
    int Index = -1;
    const TGraphRepresentationManager* List = nullptr;
};

// One representation for every file when they all agree: each file's technique group (as recorded,
// in techniqueGroup, for recognising a run of the same experiment), the representations of the
// experiment assigned to graphs. The number of graphs needed.
int ChooseRepresentations(TFilesToDisplay& files, std::vector<int32_t>& techniqueGroup,
                          TCommonRepresentation& shared) {
    bool same = false;
    int common = -1;
    bool commonUser = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const int16_t code = files[i].FileRecord.ExpCode;
        // A user representation goes before a standard one. The two lists are numbered separately,
        // so files agree only if both index and list match: user 3 and standard 3 are different
        // representations.
        int r = UserRepresentations().FindForTechnique(code);
        bool user = r >= 0;
        if (!user) r = StandardRepresentations().FindForTechnique(code);
        // A later file without a representation does not disturb an agreement. It is the first
        // file that starts one, so if that file has none, no common representation results.
        if (r < 0) continue;
        if (i == 0) {
            same = true;
            common = r;
            commonUser = user;
        } else if (same && (r != common || user != commonUser)) {
            same = false;
        }
    }
    // The technique group of each file as recorded, for recognising a run of the same experiment
    // (the groups below may be replaced by the common one).
    techniqueGroup.clear();
    for (const TFileToDisplayEntry& f : files)
        techniqueGroup.push_back(f.Group >= 0 ? f.Group : GroupOf(f.FileRecord.ExpCode, f.XVar, f.YVar));
    ExpRepresentations().Clear();
    for (TFileToDisplayEntry& f : files) {
        // Files that agree all use group 0, since their common representation is applied to the
        // first graph at the end of OpenChannelGraphWin. A file without a group falls back to
        // group 0 as well.
        if (same || f.Group == -1) f.Group = 0;
        ExpRepresentations().AddTechniqueGroup(f.Group);
    }
    shared = {};
    if (same) shared = {common, commonUser ? &UserRepresentations() : &StandardRepresentations()};
    if (ExpRepresentations().CountRepresentations() <= 0) Fail("no representations defined");
    // Must follow the loop that adds the groups and come before the count, which reads the
    // assignment.
    ExpRepresentations().AssignGraphs();
    const int graphsNeeded = ExpRepresentations().CountGraphs();
    if (graphsNeeded < 1) Fail("no graph defined");
    return graphsNeeded;
}

// The traces taken over in that graph all run along one X variable (compared on its low byte).
bool SameXVariable(const std::vector<TContentEntry>& content, int slot) {
    // -1 means no trace seen yet. A graph with no trace taken over therefore passes.
    int x = -1;
    for (const TContentEntry& e : content) {
        if (e.Slot != slot || !e.Matched) continue;
        // Only the low byte is compared: 0x0104 and 0x0204 both give 4 and count as the same
        // variable.
        const int low = e.Trace->GetInfo().XVar & 0xFF;
        if (x >= 0 && low != x) return false;
        x = low;
    }
    return true;
}

// Can the current graphs be kept? Each file must take over traces of the same variables and technique
// group (the same experiment run again). When so, the traces taken over stay and the rest goes.
bool ReuseCurrentGraphs(TTeeGraphWin* window, TFilesToDisplay& files,
                        const std::vector<int32_t>& techniqueGroup, int graphsNeeded) {
    // Every file has to find traces to take over; one that does not makes the whole attempt fail,
    // as does an exception. Traces may already point to new files by then, which does no harm
    // because the caller then clears and refills the graphs.
    bool reuse = true;
    std::vector<TContentEntry> content;
    try {
        window->SaveGraphStyles();
        for (int k = 1; k <= 4; ++k) {
            TTeeGraph* g = window->GetGraph(k);
            // A slot that is needed but empty is filled at once, so that the window has its full
            // number of graphs if it is kept.
            if (!g && k <= graphsNeeded) g = window->AddGraph();
            for (int i = 0; g && g->Traces() && i < g->Traces()->Count(); ++i) {
                TChartTrace* t = g->Traces()->At(i);
                const TTraceParams p = t->GetInfo();
                content.push_back({k, t, GroupOf(t->FileRecord().ExpCode, p.XVar, p.YVar), false});
            }
        }
        for (size_t fi = 0; fi < files.size(); ++fi) {
            TFileToDisplayEntry& f = files[fi];
            const int32_t group = techniqueGroup[fi];
            // Looks for one free trace of the same group whose two variables exist in the new
            // file. That trace names the old file, and the inner loop then takes over the old
            // file's fitting traces, this one included.
            for (TContentEntry& e : content) {
                if (e.Matched) continue;
                const TTraceParams p = e.Trace->GetInfo();
                int fx = 0, fy = 0;
                if (e.Group != group || !FindAvailableVarAnyKind(p.XVar, f.FileVars, f.FileRecord, fx) ||
                    !FindAvailableVarAnyKind(p.YVar, f.FileVars, f.FileRecord, fy))
                    continue;
                // A copy is needed: the inner loop gives this very trace its new file, and a
                // reference would then hold the new name and miss the old file's other traces.
                const std::string oldName = e.Trace->FileRecord().FileName;
                f.Matched = true;
                for (TContentEntry& other : content) {
                    if (other.Matched || other.Trace->FileRecord().FileName != oldName) continue;
                    const TTraceParams q = other.Trace->GetInfo();
                    int qx = 0, qy = 0;
                    if (other.Group != group ||
                        !FindAvailableVarAnyKind(q.XVar, f.FileVars, f.FileRecord, qx) ||
                        !FindAvailableVarAnyKind(q.YVar, f.FileVars, f.FileRecord, qy))
                        continue;
                    // Marked before the file is changed. A trace of the old file that does not fit
                    // stays unmarked and is removed below.
                    other.Matched = true;
                    // The trace now shows the new file; its style and the graph's zoom stay. What the tools
                    // drew on it stays only where the new points are the old ones.
                    const auto takeFile = [&] {
                        // The run's file, made by this copy (under the same name, too): nothing of it seen.
                        other.Trace->ModelTrace().FileState = TTraceFileState{};
                        // The file goes in before the rebuild, which makes the points from it.
                        other.Trace->SetFile(f.FileVars, f.FileRecord);
                        other.Trace->Rebuild();
                    };
                    if (TTeeGraph* owner = window->GetGraph(other.Slot))
                        owner->RebuildKeepingTools(takeFile);
                    else
                        takeFile();
                    f.Trace = other.Trace;
                }
                // One old file per new file. Example: the window shows A twice and B once, and C
                // and D arrive: C takes both traces of A, and D finds those taken and takes that
                // of B.
                break;
            }
            if (!f.Matched) reuse = false;
        }
        // A graph whose traces taken over run along different X variables is drawn anew.
        for (int k = 1; reuse && k <= graphsNeeded; ++k)
            if (!SameXVariable(content, k)) reuse = false;
    } catch (...) {
        reuse = false;
    }
    if (!reuse) return false;
    // From the last slot down, so that removing a graph cannot shift the number of one still to be
    // visited.
    for (int k = 4; k >= 1; --k) {
        TTeeGraph* g = window->GetGraph(k);
        if (!g) continue;
        bool any = false;
        for (const TContentEntry& e : content)
            if (e.Slot == k && e.Matched) any = true;
        if (any) {
            for (const TContentEntry& e : content)
                if (e.Slot == k && !e.Matched) {
                    TTrace* model = &e.Trace->ModelTrace();
                    g->TracesList()->RemoveTrace(model);
                }
            g->Controler()->AutoScale(TGraphSetupControler::kAutoScaleAll);
            g->Controler()->RemoveDuplicateTraces();
            g->RefreshMarks(); // the marked points of the traces removed go with them
            g->RefreshEnabled = true;
        } else if (k != 1) {
            // A graph from which nothing was taken over goes. The first is spared, so the window
            // keeps at least one graph.
            window->RemoveGraphAt(k);
        }
    }
    return true;
}

// The graphs of the representations chosen, one trace per representation a file can show.
void FillByRepresentations(TTeeGraphWin* window, const TFilesToDisplay& files, int graphsNeeded) {
    // Clears the graphs that will be used and removes the surplus, from the last down. Refreshing
    // stays off while traces are added and is switched on again at the end.
    for (int k = 4; k >= 1; --k) {
        if (k > graphsNeeded) {
            window->RemoveGraphAt(k);
        } else if (TTeeGraph* g = window->GetGraph(k)) {
            g->ClearTraces(true);
            g->RefreshEnabled = false;
        }
    }
    // Five entries, so that graph numbers 1 to 4 index it directly; entry 0 is not used.
    std::vector<bool> used(5, false);
    bool stop = false;
    for (const TFileToDisplayEntry& f : files) {
        const TTechRepresentation* group = TechRepresentations().GetItem(f.Group);
        for (size_t i = 0; group && !stop && i < group->Representations.size(); ++i) {
            const int32_t r = group->Representations[i];
            TExpRepresentationRec entry;
            // A representation of the group that was given no graph is passed over, as is one
            // whose variables the file lacks.
            if (!ExpRepresentations().FindEntry(r, entry)) continue;
            TTeeGraph* g = window->GetGraph(entry.Graph);
            if (!g || !StandardRepresentations().IsValidIndex(r)) continue;
            const TGraphRepresentation rep = StandardRepresentations().GetRepresentation(r);
            int x = 0, y = 0;
            if (!FindAvailableVarAnyKind(rep.XVar, f.FileVars, f.FileRecord, x) ||
                !FindAvailableVarAnyKind(rep.Y1Var, f.FileVars, f.FileRecord, y))
                continue;
            // The entry may ask to be shown as another representation; without one (below 0) it is
            // shown as itself.
            const int shown = entry.ShownRepresentation >= 0 ? entry.ShownRepresentation : r;
            bool nyquist = false;
            if (StandardRepresentations().IsValidIndex(shown)) {
                const TGraphRepresentation s = StandardRepresentations().GetRepresentation(shown);
                // The graph type named by the representation (the current one when none has
                // that name) gives the look; the representation then sets its processes.
                TGraphSetup type;
                GraphSetupList().GetStyle(GraphSetupList().IndexOfName(s.GraphType), type);
                g->Controler()->ApplySetup(type, true);
                g->Controler()->ApplyRepresentation(s);
                g->RepresentationIndex = shown;
                int sx = 0, sy = 0;
                // The variables of the shown representation replace the first pair only if the
                // file has both. Otherwise the trace keeps the pair already found, and never mixes
                // one of each.
                if (FindAvailableVarAnyKind(s.XVar, f.FileVars, f.FileRecord, sx) &&
                    FindAvailableVarAnyKind(s.Y1Var, f.FileVars, f.FileRecord, sy))
                    x = sx, y = sy;
                nyquist = s.Name == "Nyquist Impedance" || s.Name == "Nyquist Impedance CE" ||
                          s.Name == "Nyquist Impedance WE vs. CE";
            }
            TTraceParams p;
            p.XVar = static_cast<uint16_t>(x);
            p.YVar = static_cast<uint16_t>(y);
            // The flag of a merged representation also chooses the axis: when set, its trace is
            // drawn against Y2 in the shared graph.
            p.Y2Axis = entry.MergedFlag;
            TChartTrace* added = g->AddTrace(f.FileVars, f.FileRecord, p, true, true);
            if (!added) {
                // The first trace that cannot be added ends the filling for the remaining files
                // too; what was added before stays.
                stop = true;
                break;
            }
            g->Controler()->AutoScale(TGraphSetupControler::kAutoScaleAll);
            if (f.FileRecord.ExpCode == expcode::ZIR) {
                // Read, changed and written back, so that the other line settings of the trace are
                // kept.
                TTraceLineStyle line = added->GetLineStyle();
                line.DrawPoints = 1;
                added->SetLineStyle(line);
            }
            // The variants share the graph type of "Nyquist Impedance". It is applied after the
            // representation and so has the last word on the look. If no such type exists, at
            // least the equal scale of X and Y1 is switched on.
            if (nyquist) {
                int nyquistIndex = -1;
                StandardRepresentations().FindByName("Nyquist Impedance", nyquistIndex);
                const std::string typeName =
                    StandardRepresentations().IsValidIndex(nyquistIndex)
                        ? StandardRepresentations().GetRepresentation(nyquistIndex).GraphType
                        : std::string();
                if (const int t = GraphSetupList().IndexOfName(typeName); t >= 0) {
                    TGraphSetup type;
                    GraphSetupList().GetStyle(t, type);
                    g->Controler()->ApplySetup(type, true);
                } else {
                    g->Controler()->SetEqualScale(true);
                }
            }
            used[static_cast<size_t>(entry.Graph)] = true;
            // Scaled again, because the setup applied for a Nyquist plot may have changed the axes
            // since the first time.
            g->Controler()->AutoScale(TGraphSetupControler::kAutoScaleAll);
        }
    }
    // Gathered first and removed in one call, so that the numbers used in this loop stay valid.
    // The loop starts at 2: the first graph stays even when it is empty.
    std::vector<TTeeGraph*> unused;
    for (int k = 2; k <= 4; ++k)
        if (window->GetGraph(k) && !used[static_cast<size_t>(k)]) unused.push_back(window->GetGraph(k));
    window->RemoveGraphs(unused);
    for (int k = 1; k <= 4; ++k)
        if (TTeeGraph* g = window->GetGraph(k)) g->RefreshEnabled = true;
}

// Stack and bipotentiostat experiments: a fixed layout of up to four places, each taking the next graph
// of the window the first time a file goes there.
void FillStackLayout(TTeeGraphWin* window, const TFilesToDisplay& files) {
    for (int k = 4; k >= 2; --k)
        window->RemoveGraphAt(k);
    TTeeGraph* first = window->GetGraph(1) ? window->GetGraph(1) : window->AddGraph();
    if (!first) Fail("no graph defined");
    first->ClearTraces(true);
    std::array<TTeeGraph*, 4> places{};
    int placesUsed = 0;
    // Graphs are handed out in order of first use, not by place number: if the first file belongs
    // to place 1, that place gets graph 1. Later files of the same place join the graph it already
    // has.
    auto place = [&](int p) -> TTeeGraph* {
        if (!places[static_cast<size_t>(p)]) {
            places[static_cast<size_t>(p)] = placesUsed == 0 ? first : window->AddGraph();
            ++placesUsed;
        }
        return places[static_cast<size_t>(p)];
    };
    bool stop = false;
    for (const TFileToDisplayEntry& f : files) {
        if (stop) break;
        std::vector<std::pair<uint16_t, uint16_t>> axes;
        int p = -1;
        bool equalScale = false;
        switch (f.FileRecord.ExpCode) {
        case expcode::STACKPDYN:
        case expcode::STACKGDYN:
            // The master file and the other files of a technique go to different places: 0 and 1
            // here, 2 and 3 for the impedance techniques below.
            p = f.Master ? 0 : 1;
            // Each pair is an X and a Y variable and becomes one trace, so a file that is not the
            // master's draws two traces in its graph.
            axes = f.Master ? decltype(axes){{4, 103}} : decltype(axes){{4, 117}, {4, 118}};
            break;
        case expcode::STACKPEIS:
        case expcode::STACKGEIS:
            p = f.Master ? 2 : 3;
            axes = f.Master ? decltype(axes){{37, 38}} : decltype(axes){{110, 111}, {114, 115}};
            equalScale = true;
            break;
        case expcode::CVCA:
        case expcode::CPCA:
        case expcode::CACA:
            p = f.Master ? 0 : 1;
            axes = {{4, 6}};
            break;
        default:
            // Goes on to the next file. As the place is asked for only after the switch, a
            // technique not listed uses up no graph.
            continue;
        }
        TTeeGraph* g = place(p);
        if (!g) break;
        for (auto [x, y] : axes) {
            TTraceParams params;
            params.XVar = x;
            params.YVar = y;
            if (!g->AddTrace(f.FileVars, f.FileRecord, params, true, true)) {
                // Leaves the loop over the pairs here and, through the test at its top, the loop
                // over the files.
                stop = true;
                break;
            }
            if (equalScale) g->Controler()->SetEqualScale(true);
            g->Controler()->AutoScale(TGraphSetupControler::kAutoScaleAll);
        }
    }
    // The two swaps send the second graph to the end: a, b, c, d becomes a, c, b, d and then a, c,
    // d, b. With places first used in the order 0, 1, 2, 3, the window shows 0, 2, 3, 1. With
    // fewer places the order of use stays.
    if (placesUsed == 4) {
        window->SwapGraphs(2, 3);
        window->SwapGraphs(3, 4);
    }
}

} // namespace

bool TTeeGraphWinManager::OpenChannelGraphWin(TTeeGraphWin* window, int channel, bool /*interactive*/,
                                              TFilesToDisplay& files, bool stackOrBipotentiostat) {
    // Refused without a message; a failure further down is told to the user. Both return false.
    if (!window || channel < 1 || channel > 16 || files.empty()) return false;
    window->ForgetViewsBeforeLoads();
    try {
        for (int k = 1; k <= 4; ++k)
            if (TTeeGraph* g = window->GetGraph(k)) g->Controler()->SetXExtended(false);
        std::vector<int32_t> techniqueGroup;
        TCommonRepresentation shared;
        // Must come before the attempt to reuse: it supplies the group of each file and the number
        // of graphs that attempt compares with.
        const int graphsNeeded = ChooseRepresentations(files, techniqueGroup, shared);
        if (ReuseCurrentGraphs(window, files, techniqueGroup, graphsNeeded)) {
            // The service may not be set, so it is tested before the call.
            if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
            return true;
        }
        // Reached only when nothing could be reused. The files' old traces are taken out of every
        // window that shows them, not just this one, before they are drawn again.
        for (const TFileToDisplayEntry& f : files) {
            ClearFileTraces(f.FileRecord.FileName);
            ClearFileCursors(f.FileRecord.FileName);
        }
        if (stackOrBipotentiostat)
            FillStackLayout(window, files);
        else
            FillByRepresentations(window, files, graphsNeeded);
        // Files that all map to one representation show it in the first graph.
        TTeeGraph* first = window->GetGraph(1);
        // Not for the stack layout, which keeps its fixed axes, and only if the first graph
        // received a trace.
        if (!stackOrBipotentiostat && shared.List && first && first->TraceCount() > 0)
            first->ApplyRepresentation(shared.Index, *shared.List, false, false, false);
        // The run's files now shown: the open analysis window lists them.
        if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
        return true;
    } catch (const std::exception& e) {
        // Shows the reason given to Fail() or by a library exception. Changes already made to the
        // graphs are not undone.
        foundation::MyMessageBox("Cannot initialize the graphic window for channel " +
                                     std::to_string(channel) + " (Error: " + e.what() + ") !",
                                 "Ondrix", platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
}

} // namespace lu::graphs
