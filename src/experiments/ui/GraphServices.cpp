/*
 * Joins the experiments to the graph windows. One graph frame is kept inside a host widget, and
 * the member functions reach its window through Window(), doing nothing when there is no frame.
 * CreateGraphWindow has to come first; after it, traces grow only as RefreshGraphTraces is called.
 * When a channel's files are opened, the experiment that writes them supplies headers and axes,
 * these are converted to the graph side's own entries, and files the window did not take are added
 * afterwards. The free functions answer questions about files and axes, or show existing data
 * files through the shared graph window manager.
 */
#include "experiments/ui/GraphServices.h"

#include <QDialog>
#include <QLayout>
#include <QTimer>

#include "experiments/LuExperiment.h"
#include "experiments/ui/MainForm.h"
#include "foundation/LuException.h"
#include "foundation/LuUtils.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/Trace.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/windows/TracePoints.h"
#include "graphs/windows/ui/GraphFrame.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "platform/Folders.h"
#include "platform/ui/QtText.h"
#include "techniques/model/ExperimentFiles.h"

namespace lu::experiments {
namespace {

constexpr const char* kGraphServicesClass = "TGraphWindowServices";

bool Exists(const std::string& name) {
    return platform::FileExists(name); // a path is the file system's bytes, never stored text
}

// Cuts after the last separator of either kind, so the folder keeps it: "/data/run1/cell.kxr"
// gives "/data/run1/" and "cell.kxr". A bare "cell.kxr" gives an empty folder.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the order of the files. The codes are narrowed to 16 bits, and any non-zero MasterOfGroup
// counts as master.
graphs::TFilesToDisplay ForGraphWindow(const techniques::TFilesToDisplay& files) {
    graphs::TFilesToDisplay out;
    out.reserve(files.size());
    for (const techniques::TFileToDisplay& f : files) {
        graphs::TFileToDisplayEntry e;
        e.FileVars = f.Header;
        e.FileRecord = f.FileRec;
        e.XVar = static_cast<uint16_t>(f.XCode);
        e.YVar = static_cast<uint16_t>(f.Y1Code);
        e.Group = f.RepresentationGroup;
        e.Master = f.MasterOfGroup != 0;
        out.push_back(std::move(e));
    }
    return out;
}

// The id the file gives for a variable: the id itself, else a stored variable of its group (a run's
// file records the mean current where a representation names the current).
int AvailableVar(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file, int id) {
    if (graphs::IsVarAvailable(vars, file, id)) return id;
    // Bounded by both the declared count and the ids really held, so a header whose two numbers
    // disagree is not read past its end. The first equivalent in file order wins; 0 tells the
    // caller there is none.
    for (int k = 0; k < vars.NbVar && k < static_cast<int>(vars.VarIds.size()); ++k)
        if (graphs::AreEquivVars(id, vars.VarIds[static_cast<size_t>(k)]))
            return vars.VarIds[static_cast<size_t>(k)];
    return 0;
}

// A file of the run that the window did not take (its representation names an equivalent of what the
// file stores) gets its trace on the technique's axes in the first graph, so that every file of the
// run shows and grows.
void ShowMissingFiles(graphs::TTeeGraphWin& window, const graphs::TFilesToDisplay& files) {
    for (const graphs::TFileToDisplayEntry& f : files) {
        graphs::TTeeGraph* graph = nullptr;
        graphs::TChartTrace* trace = nullptr;
        // Only the answer matters here, not the graph or trace found. The check also keeps a file
        // from getting a second trace.
        if (window.FindFileGraph(f.FileRecord.FileName, graph, trace)) continue;
        graphs::TTeeGraph* first = window.GetGraph(1) ? window.GetGraph(1) : window.AddGraph();
        // Without a first graph none of the remaining files could be placed either, hence return
        // and not continue.
        if (!first) return;
        const int x = AvailableVar(f.FileVars, f.FileRecord, f.XVar);
        const int y = AvailableVar(f.FileVars, f.FileRecord, f.YVar);
        if (x <= 0 || y <= 0) continue;
        const graphs::TTechRepresentation* group = graphs::TechRepresentations().GetItem(f.Group);
        // The representation is applied only while the graph is empty: with two missing files and
        // an empty graph, the first sets the axes and the second joins them, leaving the first
        // trace's setup alone.
        if (first->TraceCount() == 0 && group && !group->Representations.empty() &&
            graphs::StandardRepresentations().IsValidIndex(group->Representations.front())) {
            const int r = group->Representations.front();
            first->Controler()->ApplyRepresentation(graphs::StandardRepresentations().GetRepresentation(r));
            first->RepresentationIndex = r;
        }
        graphs::TTraceParams p;
        p.XVar = static_cast<uint16_t>(x);
        p.YVar = static_cast<uint16_t>(y);
        if (!first->AddTrace(f.FileVars, f.FileRecord, p, true, true)) return;
        first->Controler()->AutoScale(1);
        first->RefreshEnabled = true;
    }
}

} // namespace

TGraphWindowServices::~TGraphWindowServices() {
    CloseGraphWindow();
}

// A null host is refused before the old frame is closed, so that call leaves the present window in
// place. Otherwise the old frame goes first, and there is never more than one.
bool TGraphWindowServices::CreateGraphWindow(QWidget* host) {
    return foundation::Guarded(kGraphServicesClass, "CreateGraphWindow", {}, false, [&] {
        if (!host) return false;
        CloseGraphWindow();
        Frame = new graphs::TGraphFrame(host, host);
        // The frame's own timer is stopped because RefreshGraphTraces drives the same tick by
        // hand; left running, it would refresh the traces a second time at its own pace.
        if (Frame->GraphTimer()) Frame->GraphTimer()->stop();
        return Frame->Window() != nullptr;
    });
}

void TGraphWindowServices::RefreshGraphTraces() {
    if (Frame) Frame->GraphTimerTick();
}

void TGraphWindowServices::SaveToContext(graphs::TGraphWinContext& context) {
    if (graphs::TTeeGraphWin* window = Window()) window->SaveToContext(&context);
}

void TGraphWindowServices::LoadFromContext(const graphs::TGraphWinContext& context) {
    if (graphs::TTeeGraphWin* window = Window()) window->LoadFromContext(&context);
}

graphs::TTeeGraphWin* TGraphWindowServices::Window() const {
    return Frame ? Frame->Window() : nullptr;
}

void TGraphWindowServices::RunStartedOrEnded() {
    if (graphs::TTeeGraphWin* window = Window()) window->ForgetViewsBeforeLoads();
}

void TGraphWindowServices::OpenChannelGraphWin(int32_t channel, const std::vector<std::string>& files) {
    foundation::GuardedVoid(kGraphServicesClass, "OpenChannelGraphWin", {channel}, [&] {
        graphs::TTeeGraphWin* window = Window();
        if (!window || files.empty()) return;
        // The experiment that writes these files gives their headers and standard axes.
        TExperimentList& list = ExperimentList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            TExperiment* e = list.GetItem(i);
            // The whole list must match, names and order alike: {a, b} does not match an
            // experiment that gives {b, a}. The first match settles the call, even when it has
            // nothing to display.
            if (!e || e->GetFilesName() != files) continue;
            techniques::TFilesToDisplay toDisplay;
            bool stackOrBipot = false;
            if (!e->GetFilesToDisplay(toDisplay, stackOrBipot) || toDisplay.empty()) return;
            graphs::TFilesToDisplay entries = ForGraphWindow(toDisplay);
            // Missing files are added only after the manager has opened the window, and not for a
            // stack or bipot, whose files are left as the manager laid them out.
            if (graphs::GraphWinManager().OpenChannelGraphWin(window, channel, true, entries, stackOrBipot) &&
                !stackOrBipot)
                ShowMissingFiles(*window, entries);
            return;
        }
    });
}

void TGraphWindowServices::CloseGraphWindow() {
    foundation::GuardedVoid(kGraphServicesClass, "CloseGraphWindow", {}, [&] {
        if (!Frame) return;
        graphs::TGraphFrame* frame = Frame.data();
        // Cleared before the frame is stopped and deleted, so that code reached during the
        // teardown finds no window instead of a dying one. A repeated close returns at the check
        // above.
        Frame = nullptr;
        frame->Stop();
        delete frame;
    });
}

bool IsFileOfRun(const std::string& fileName) {
    return ExperimentList().IsFileRunning(fileName, nullptr);
}

void StandardAxesOfTechnique(int32_t expCode, int16_t& x, int16_t& y1, int32_t& group) {
    // These axes stand if the lookup leaves them untouched. The group is -1 for a technique
    // without representations.
    uint16_t dx = 4, dy = 6;
    graphs::TechRepresentations().GetDefaultAxes(expCode, dx, dy);
    x = static_cast<int16_t>(dx);
    y1 = static_cast<int16_t>(dy);
    int index = -1;
    group = graphs::TechRepresentations().IndexOfTechnique(expCode, index) ? index : -1;
}

void UpdateGraphToolbar() {
    graphs::GraphWinManager().UpdateActiveToolbar();
}

void ShowDataFilesInGraphs(const std::vector<std::string>& files) {
    foundation::GuardedVoid(kGraphServicesClass, "ShowDataFilesInGraphs", {}, [&] {
        std::vector<std::string> existing;
        for (const std::string& f : files)
            if (Exists(f)) existing.push_back(f);
        if (existing.empty()) return;
        graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
        if (existing.size() == 1) {
            std::string folder, name;
            SplitPath(existing.front(), folder, name);
            manager.ShowDataFile(folder, name);
        } else {
            // The legend belongs to the manager and is reused, so it is set up for the active
            // graph first. AddDialogFiles takes no argument: ChosenFiles must be filled before it.
            graphs::TLegendWin& legend = manager.Legend();
            legend.InitForGraph(manager.GetActiveGraph());
            legend.ChosenFiles = existing;
            legend.AddDialogFiles();
            // Files that yield no entry open no empty dialog.
            if (legend.Model.Count() > 0) manager.ShowLegendModal(legend);
        }
    });
}

} // namespace lu::experiments
