/*
 * Runs a window that shows up to kMaxGraphs graphs in two splitter rows under a two-row toolbar.
 * Graphs fill the slot array from the front without gaps; callers count slots from 1, and
 * ActiveIndex holds the slot the toolbar serves, or -1. Toolbar signals go to the active graph, or
 * to all graphs for mouse modes and for cycle selection when every graph shows the same file, and
 * UpdateToolbar brings the active graph's state back into the controls. Opening a data file first
 * saves the styles of the files on display, then reads that file's style records, matches the
 * number of graphs to them and loads one record per graph. The window manager also maps channels
 * to these windows, so the destructor has to clear those entries.
 */
#include "graphs/windows/ui/TeeGraphWin.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>

#include "datafiles/DataFileOpen.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUtils.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ChartCommandIds.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/CycleLoopManager.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/MenuImages.h"
#include "foundation/UserSettings.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::graphs {

namespace {

// Loops that redraw or reload graphs test this before each one, so a shutdown that begins midway
// stops them at the next graph.
bool Closing() {
    return foundation::AppClosing.load() || QApplication::closingDown();
}

// Both names are Windows-1252 bytes. Decoding them first lets the case-insensitive comparison fold
// accented letters too, which a plain byte comparison would treat as different.
bool SameFileName(const std::string& a, const std::string& b) {
    return QString::compare(platform::FromWin1252(a), platform::FromWin1252(b), Qt::CaseInsensitive) == 0;
}

// A path is the file system's bytes, never stored text.
bool Exists(const std::string& name) {
    return platform::FileExists(name);
}

// The axes a graph's traces are drawn on: the X variable and the Y variables of each Y axis. A view kept
// for "Back" belongs to the traces of these variables only.
struct TAxesVariables {
    uint16_t X = 0;
    std::set<uint16_t> Y1, Y2;
    void Add(const TTraceParams& p) {
        // Both sets are empty only before the first trace, and each call fills one of them, so the
        // first trace fixes X and later ones leave it alone.
        if (Y1.empty() && Y2.empty()) X = p.XVar;
        (p.Y2Axis ? Y2 : Y1).insert(p.YVar);
    }
    // The traces of `record` are drawn on axes of these variables.
    bool Draws(const TAxesVariables& record) const {
        // std::includes needs sorted ranges, which std::set provides. Axes with Y1 {2, 3} and an
        // empty Y2 draw a record with the same X and Y1 {2}, but not one that also has Y2 {3}. An
        // empty set in the record is contained in any set.
        return X == record.X && std::includes(Y1.begin(), Y1.end(), record.Y1.begin(), record.Y1.end()) &&
               std::includes(Y2.begin(), Y2.end(), record.Y2.begin(), record.Y2.end());
    }
};

// A graph without a trace list, or with an empty one, gives X 0 and two empty sets.
TAxesVariables AxesVariablesOf(const TTeeGraph& graph) {
    TAxesVariables axes;
    const TChartTraces* traces = graph.Traces();
    for (int i = 0; traces && i < traces->Count(); ++i)
        axes.Add(traces->At(i)->GetInfo());
    return axes;
}

TAxesVariables AxesVariablesOf(const TGraphSetup& record) {
    TAxesVariables axes;
    // The count comes from a stored record, so it is capped at kMaxTraces before it is used as an
    // index. Entries without variables are skipped; otherwise their numbers would enter the sets
    // and Draws would ask for variables that nobody plots.
    for (int k = 0; k < std::min(record.TraceCount, kMaxTraces); ++k)
        if (TraceInfoHasVariables(record.Traces[static_cast<size_t>(k)].Params))
            axes.Add(record.Traces[static_cast<size_t>(k)].Params);
    return axes;
}

// The distinct data files of a graph's traces, in trace order (converted text files left out).
std::vector<std::string> DataFilesOf(const TTeeGraph* graph) {
    std::vector<std::string> names;
    const TChartTraces* traces = graph ? graph->Traces() : nullptr;
    for (int i = 0; traces && i < traces->Count(); ++i) {
        const TChartTrace* t = traces->At(i);
        if (!t->FileRecord().UserFileName.empty()) continue;
        const std::string name = t->FileRecord().FileName;
        // A linear search rather than a sorted set keeps the order of the traces. Names differing
        // only in case count as one file, and the first spelling met is the one returned.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return SameFileName(n, name); }))
            names.push_back(name);
    }
    return names;
}

// The short captions of the first row's buttons (their hints keep the full names), so that the row
// fits a graph pane of a few hundred pixels.
const char* ShortCaption(const char* hint) {
    // Hints without an entry, such as "Scroll", come back unchanged. The result is a literal or
    // the argument itself, so the caller has nothing to free.
    static const std::pair<const char*, const char*> captions[] = {{"Selection", "Select"},
                                                                   {"Zoom +", "Z+"},
                                                                   {"Zoom -", "Z-"},
                                                                   {"Zoom Back", "Back"},
                                                                   {"Autoscale", "Auto"}};
    for (auto [full, caption] : captions)
        if (std::strcmp(full, hint) == 0) return caption;
    return hint;
}

// The hint serves twice: whole as the tooltip, and as the key by which ShortCaption finds the
// visible text. Changing a hint therefore means changing its entry in the caption table as well.
QToolButton* MakeButton(QToolBar* bar, const char* name, const char* hint, bool checkable) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromLatin1(hint));
    b->setText(QString::fromLatin1(ShortCaption(hint)));
    b->setCheckable(checkable);
    bar->addWidget(b);
    return b;
}

// A flat button of a panel in the second toolbar row.
QToolButton* MakeRowButton(QWidget* panel, const char* name, const char* text) {
    // Unlike MakeButton, this does not place the button; the caller has to add it to the panel's
    // layout.
    auto* b = new QToolButton(panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(text));
    b->setAutoRaise(true);
    return b;
}

// Width of the representation panel in pixels; the drop-down list shows the names whole.
constexpr int kRepresentationWidth = 131;
// Characters of the cycle/loop kind box ("Cycle", "Loop"...).
constexpr int kCycleLoopChars = 3;

} // namespace

// Order matters in here: CycleLoopManager is created after the controls it is given and before the
// signals that use it are connected, and SetMouseMode and LayoutGraphs come last because they
// touch the mode buttons, both splitters and the panels.
TTeeGraphWin::TTeeGraphWin(QWidget* parent) : QWidget(parent) {
    setObjectName("TeeGraphWin");
    setWindowTitle("Graph");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The toolbar has two rows: mouse modes, autoscale and analysis above; the representation box
    // and the "Show :" cycle/loop controls below, so neither hides behind an overflow arrow.
    ToolBarGraph = new QToolBar(this);
    ToolBarGraph->setObjectName("ToolBarGraph");
    layout->addWidget(ToolBarGraph);
    ToolBarGraphRow2 = new QToolBar(this);
    ToolBarGraphRow2->setObjectName("ToolBarGraphRow2");
    layout->addWidget(ToolBarGraphRow2);
    btnScroll = MakeButton(ToolBarGraph, "btnScroll", "Scroll", true);
    btnCursorSnap = MakeButton(ToolBarGraph, "btnCursorSnap", "Cursor", true);
    btnSelection = MakeButton(ToolBarGraph, "btnSelection", "Selection", true);
    btnZoomIn = MakeButton(ToolBarGraph, "btnZoomIn", "Zoom +", true);
    btnZoomOut = MakeButton(ToolBarGraph, "btnZoomOut", "Zoom -", true);
    btnZoomBack = MakeButton(ToolBarGraph, "btnZoomBack", "Zoom Back", false);
    ToolBarGraph->addSeparator();
    btnAutoScale = MakeButton(ToolBarGraph, "btnAutoScale", "Autoscale", false);
    popupMnuAutoScale = new QMenu(this);
    popupMnuAutoScale->setObjectName("popupMnuAutoScale");
    btnAutoScale->setMenu(popupMnuAutoScale);
    btnAutoScale->setPopupMode(QToolButton::MenuButtonPopup);
    struct TScaleItem {
        const char* Name;
        const char* Caption;
        QKeyCombination Shortcut; // none: no key
        EMenuImage Image;
    };
    // The position of a row is its autoscale mode, since mode starts at 1 and rises by one per
    // row: "Y1 Axis", the third row, runs mode 3. A row inserted in the middle would shift the
    // modes of those after it.
    const TScaleItem scaleItems[] = {
        {"mnuAutoScaleAllAxes", "All", Qt::ALT | Qt::Key_A, EMenuImage::AutoScaleAll},
        {"mnuAutoScaleXAxis", "X Axis", Qt::ALT | Qt::Key_X, EMenuImage::AutoScaleX},
        {"mnuAutoScaleY1Axis", "Y1 Axis", Qt::ALT | Qt::Key_Y, EMenuImage::AutoScaleY1},
        {"mnuAutoScaleY2Axis", "Y2 Axis", QKeyCombination(), EMenuImage::AutoScaleY2}};
    int mode = 1; // autoscale modes of the controler: 1 all, 2 X, 3 Y1, 4 Y2
    for (const TScaleItem& item : scaleItems) {
        QAction* a = popupMnuAutoScale->addAction(MenuImage(item.Image), QString::fromLatin1(item.Caption));
        a->setObjectName(QString::fromLatin1(item.Name));
        if (item.Shortcut != QKeyCombination()) {
            a->setShortcut(QKeySequence(item.Shortcut));
            // With this context the key works only while the focus is in a widget holding the
            // action or in one of its children. That is why the action is added to this window as
            // well as to the menu, and why two graph windows can both use Alt+A without an
            // ambiguous shortcut.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        // The mode is captured by value because the loop goes on counting after the connection is
        // made; a reference would dangle once the constructor returns.
        connect(a, &QAction::triggered, this, [this, a, mode] {
            if (TTeeGraph* g = GetActiveGraph()) g->Controler()->AutoScale(mode);
            SetLastScaleItem(a);
        });
        ++mode;
    }
    btnAutoScale->setIcon(MenuImage(EMenuImage::AutoScaleAll));
    // A click on the button itself repeats the last scale chosen. The menu entry is found by its
    // caption, with '&' removed since that only marks the access key, and is triggered as if
    // picked from the menu. With no remembered caption, or one that no entry has, the menu opens
    // instead.
    connect(btnAutoScale, &QToolButton::clicked, this, [this] {
        for (QAction* a : popupMnuAutoScale->actions())
            if (!LastScaleCaption.empty() &&
                a->text().remove('&').compare(platform::FromWin1252(LastScaleCaption), Qt::CaseInsensitive) ==
                    0) {
                a->trigger();
                return;
            }
        btnAutoScale->showMenu();
    });
    BuildAnalysisMenu();
    pnlRepresentation = new QWidget(this);
    pnlRepresentation->setObjectName("pnlRepresentation");
    auto* representationRow = new QHBoxLayout(pnlRepresentation);
    representationRow->setContentsMargins(0, 0, 0, 0);
    pnlRepresentation->setFixedWidth(kRepresentationWidth);
    cmboRepresentation = new QComboBox(pnlRepresentation);
    cmboRepresentation->setObjectName("cmboRepresentation");
    cmboRepresentation->setItemDelegate(new foundation::TGraphStyleItemDelegate(cmboRepresentation));
    cmboRepresentation->setToolTip("representation");
    cmboRepresentation->setMaxVisibleItems(20);
    // The box's own size hint ignores the length of its entries; the width comes from
    // FitRepresentationBox, which sizes the panel around it.
    cmboRepresentation->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmboRepresentation->setMinimumContentsLength(1);
    representationRow->addWidget(cmboRepresentation);
    cmboRepresentation->view()->setMinimumWidth(kRepresentationWidth * 2);
    FitRepresentationBox();
    ToolBarGraphRow2->addWidget(pnlRepresentation);
    // The activated signal comes from the user's picks only, even when the same entry is picked
    // again, so refilling the list from code does not apply a representation.
    connect(cmboRepresentation, &QComboBox::activated, this, [this](int) {
        if (TTeeGraph* g = GetActiveGraph()) {
            if (g->RefusedWhileFitRuns()) {
                FillRepresentationList(); // the list shows what the graph still shows
                return;
            }
            const std::string name = platform::ToWin1252(cmboRepresentation->currentText());
            // User representations are searched before the standard ones, so a user's own wins
            // when both lists have the name. The index is then a position in whichever list
            // matched, which is why that same list is passed on with it.
            int index = -1;
            if (g->ShowsRepresentation(name)) {
                // The shown one picked again: the view stays as the user left it.
            } else if (UserRepresentations().FindByName(name, index)) {
                g->ApplyRepresentation(index, UserRepresentations(), false, false, true);
            } else if (StandardRepresentations().FindByName(name, index)) {
                g->ApplyRepresentation(index, StandardRepresentations(), true, false, true);
            }
            // Hands the keyboard back to the graph; otherwise the arrow keys would go on stepping
            // through the box.
            g->setFocus();
        }
    });

    ToolBarGraphRow2->addSeparator();
    pnlCycleLoopSelection = new QWidget(this);
    pnlCycleLoopSelection->setObjectName("pnlCycleLoopSelection");
    auto* cycleRow = new QHBoxLayout(pnlCycleLoopSelection);
    cycleRow->setContentsMargins(0, 0, 0, 0);
    cycleRow->setSpacing(2);
    chkCycleLoopSelection = new QCheckBox("Show :", pnlCycleLoopSelection);
    chkCycleLoopSelection->setObjectName("chkCycleLoopSelection");
    cycleRow->addWidget(chkCycleLoopSelection);
    cmboCycleLoopSelection = new QComboBox(pnlCycleLoopSelection);
    cmboCycleLoopSelection->setObjectName("cmboCycleLoopSelection");
    cmboCycleLoopSelection->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmboCycleLoopSelection->setMinimumContentsLength(kCycleLoopChars);
    cycleRow->addWidget(cmboCycleLoopSelection);
    neCycleLoopSelection = new QSpinBox(pnlCycleLoopSelection);
    neCycleLoopSelection->setObjectName("neCycleLoopSelection");
    // Raising the box from its default 0 to 1 already emits valueChanged. The handler is connected
    // further down, after CycleLoopManager exists; connected before this line it would call
    // through a null pointer.
    neCycleLoopSelection->setRange(1, 10);
    neCycleLoopSelection->setButtonSymbols(QAbstractSpinBox::NoButtons);
    neCycleLoopSelection->setMaximumWidth(neCycleLoopSelection->fontMetrics().horizontalAdvance("0000") + 12);
    cycleRow->addWidget(neCycleLoopSelection);
    sbLess = MakeRowButton(pnlCycleLoopSelection, "sbLess", "<");
    cycleRow->addWidget(sbLess);
    sbMore = MakeRowButton(pnlCycleLoopSelection, "sbMore", ">");
    cycleRow->addWidget(sbMore);
    ToolBarGraphRow2->addWidget(pnlCycleLoopSelection);
    for (QWidget* w : std::initializer_list<QWidget*>{sbLess, sbMore, cmboCycleLoopSelection,
                                                      neCycleLoopSelection, chkCycleLoopSelection})
        w->setEnabled(false);
    // A selection comes back from the manager through this callback, and CycleLoopSelect then
    // decides which graphs receive it. The callback holds this window's pointer, which is sound
    // because the window owns the manager.
    CycleLoopManager = std::make_unique<TCycleLoopManager>(
        [this](uint8_t kind, int32_t number, int32_t step) { CycleLoopSelect(kind, number, step); });
    CycleLoopManager->DefineControls(chkCycleLoopSelection, cmboCycleLoopSelection, neCycleLoopSelection,
                                     sbLess, sbMore);
    // The clicked signal here and activated on the kind box below react to the user only. The
    // number box's valueChanged also fires when code sets the value, so code that just wants to
    // display a number has to block that box's signals.
    connect(chkCycleLoopSelection, &QCheckBox::clicked, this, [this] {
        CycleLoopManager->EnableControls(chkCycleLoopSelection->isChecked());
        CycleLoopManager->ShowSelection();
    });
    connect(cmboCycleLoopSelection, &QComboBox::activated, this, [this](int) {
        // The kind already shown picked again keeps its cycle, the view and the cursors.
        if (!CycleLoopSelectionShown()) CycleLoopManager->ShowSelection();
        if (TTeeGraph* g = GetActiveGraph()) g->setFocus();
    });
    // Every change of the number shows its cycle at once (typed, arrow keys, wheel), not only Enter.
    connect(neCycleLoopSelection, &QSpinBox::valueChanged, this,
            [this] { CycleLoopManager->ShowSelection(); });
    connect(sbMore, &QToolButton::clicked, this, [this] { CycleLoopManager->IncSelection(); });
    connect(sbLess, &QToolButton::clicked, this, [this] { CycleLoopManager->DecSelection(); });

    const std::pair<QToolButton*, uint8_t> modes[] = {{btnScroll, kMouseScroll},
                                                      {btnCursorSnap, kMouseCursor},
                                                      {btnSelection, kMouseSelection},
                                                      {btnZoomIn, kMouseZoomIn},
                                                      {btnZoomOut, kMouseZoomOut}};
    // The capture m = m copies the structured binding, which a C++17 lambda cannot capture by
    // name, so each button keeps its own mode.
    for (auto [button, m] : modes)
        connect(button, &QToolButton::clicked, this, [this, m = m] { SetMouseMode(m); });
    connect(btnZoomBack, &QToolButton::clicked, this, [this] {
        if (TTeeGraph* g = GetActiveGraph()) g->FunctionExecute(kChartZoomBack);
        UpdateToolbar();
    });

    Rows = new QSplitter(Qt::Vertical, this);
    Rows->setObjectName("Splitter1");
    Upper = new QSplitter(Qt::Horizontal, Rows);
    Upper->setObjectName("Panel2");
    Lower = new QSplitter(Qt::Horizontal, Rows);
    Lower->setObjectName("Panel3");
    for (int k = 0; k < kMaxGraphs; ++k) {
        // The window is only the first parent; addWidget below moves each panel into its splitter.
        // PanelGraph keeps plain pointers, and Qt's parent chain deletes the panels.
        auto* panel = new QWidget(this);
        panel->setObjectName(QString("PanelGraph%1").arg(k + 1));
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        PanelGraph[static_cast<size_t>(k)] = panel;
    }
    // Graph 1 upper left, 4 upper right, 2 lower left, 3 lower right.
    Upper->addWidget(PanelGraph[0]);
    Upper->addWidget(PanelGraph[3]);
    Lower->addWidget(PanelGraph[1]);
    Lower->addWidget(PanelGraph[2]);
    layout->addWidget(Rows, 1);
    SetMouseMode(Mode);
    LayoutGraphs();
}

// The window leaves the manager's tables first, so nobody can fetch it while it is being taken
// down. The graphs are deleted here rather than by QWidget's destructor, which runs after this
// class's members are gone: a zoom hook calling UpdateToolbar then would use a destroyed
// CycleLoopManager.
TTeeGraphWin::~TTeeGraphWin() {
    for (int n = 1; n <= foundation::kChannelCount; ++n)
        if (GraphWinManager().ChannelWindow(n) == this) GraphWinManager().SetChannelWindow(n, nullptr);
    GraphWinManager().Remove(this);
    for (TTeeGraph*& g : Graphs)
        if (g) {
            g->CloseQuery(false);
            delete g;
            g = nullptr;
        }
}

// ---- slots -----------------------------------------------------------------------------------------

TTeeGraph* TTeeGraphWin::GetGraph(int slot) const {
    // Slots count from 1 while the array counts from 0. Anything out of range gives nullptr, so an
    // ActiveIndex of -1 can be passed in without a test.
    return slot >= 1 && slot <= kMaxGraphs ? Graphs[static_cast<size_t>(slot - 1)] : nullptr;
}

// Without the test on graph, a null pointer would match the first empty slot and be reported as a
// real one.
int TTeeGraphWin::GraphSlot(const TTeeGraph* graph) const {
    for (int k = 0; graph && k < kMaxGraphs; ++k)
        if (Graphs[static_cast<size_t>(k)] == graph) return k + 1;
    return -1;
}

// The zero-based form of GraphSlot: slot 3 becomes 2, and an unknown graph stays -1 instead of
// turning into -2.
int TTeeGraphWin::GraphIndex(const TTeeGraph* graph) const {
    const int slot = GraphSlot(graph);
    return slot < 0 ? -1 : slot - 1;
}

// Because the slots are filled without gaps, this count is also the number of the last filled slot
// and the array index of the first free one. AddGraph and SetGraphCount rely on both.
int TTeeGraphWin::GraphCount() const {
    return static_cast<int>(std::count_if(Graphs.begin(), Graphs.end(), [](TTeeGraph* g) { return g; }));
}

// Choosing the graph that is already active returns at once, without redoing frames or toolbar, so
// callers that changed the number of graphs set ActiveIndex to -1 first. A graph is highlighted
// only when there are several. A pointer found in no slot leaves ActiveIndex at -1.
void TTeeGraphWin::SetActiveGraph(TTeeGraph* graph) {
    if (!graph || (GetGraph(ActiveIndex) == graph && ActiveIndex > 0)) return;
    ActiveIndex = -1;
    const bool several = GraphCount() > 1;
    for (int k = 1; k <= kMaxGraphs; ++k) {
        TTeeGraph* g = GetGraph(k);
        if (!g) continue;
        g->SetHighlighted(g == graph && several);
        if (g == graph) ActiveIndex = k;
    }
    UpdateToolbar();
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

// The new graph goes into the first free slot: with two graphs present, count is 2, so it takes
// Graphs[2], which is slot 3, and the lower right panel. A full window or an exception is reported
// to the user and returns nullptr, so callers have to test the result.
TTeeGraph* TTeeGraphWin::AddGraph() {
    const int count = GraphCount();
    if (count >= kMaxGraphs) {
        foundation::ReportMessageDefault("Cannot add more than " + std::to_string(kMaxGraphs) + " graphs !",
                                         true);
        return nullptr;
    }
    try {
        auto* graph = new TTeeGraph(PanelGraph[static_cast<size_t>(count)], this);
        graph->setVisible(false);
        Graphs[static_cast<size_t>(count)] = graph;
        // Lets the graph's zoom ask for a toolbar update, so that "Back" is enabled or disabled
        // along with it.
        graph->Zoom()->NotifyGraphHook = [this] { UpdateToolbar(); };
        // Repeats the current mode for all graphs, which is how the new one gets the mode the
        // toolbar already shows.
        SetMouseMode(Mode);
        LayoutGraphs();
        ResizeGraphsSoon();
        // The frame is decided by the number of graphs: re-frame even when the active one stays.
        const int before = ActiveIndex;
        ActiveIndex = -1;
        SetActiveGraph(graph);
        (void)before;
        graph->setVisible(true);
        return graph;
    } catch (...) {
        foundation::ReportMessageDefault("Cannot add a new graph !", true);
        return nullptr;
    }
}

bool TTeeGraphWin::RemoveGraph(TTeeGraph* graph) {
    return RemoveGraphAt(GraphSlot(graph));
}

void TTeeGraphWin::RemoveGraphs(const std::vector<TTeeGraph*>& graphs) {
    // Each graph is looked up again by pointer, because every removal shifts the slots behind it.
    // A pointer no longer in a slot is just not found. Removing the last graph may close the
    // window through CloseWindow.
    for (auto it = graphs.rbegin(); it != graphs.rend(); ++it)
        RemoveGraph(*it);
}

// Takes a slot number from 1; an empty or invalid slot returns false and changes nothing.
bool TTeeGraphWin::RemoveGraphAt(int slot) {
    TTeeGraph* graph = GetGraph(slot);
    if (!graph) return false;
    // An exception while closing is swallowed so that the slots below are still moved up and the
    // layout still runs.
    try {
        // Released once the events already queued for it (its own menu command among them) are done.
        graph->CloseQuery();
        graph->hide();
        // Leaves the panel at once, although the object itself lives until the event loop deletes
        // it. The panel is then free for the graph that moves into this slot.
        graph->setParent(nullptr);
        graph->deleteLater();
    } catch (...) {
    }
    // Closes the gap: removing slot 2 moves slot 3 to 2 and slot 4 to 3, after which the last slot
    // is cleared. LayoutGraphs then moves the widgets to the panels of their new slots.
    for (int k = slot; k < kMaxGraphs; ++k)
        Graphs[static_cast<size_t>(k - 1)] = Graphs[static_cast<size_t>(k)];
    Graphs[kMaxGraphs - 1] = nullptr;
    LayoutGraphs();
    ResizeGraphsSoon();
    // Reset so that SetActiveGraph cannot return early: with one graph left its highlight has to
    // go, even if it was already active. The graph in slot 1 becomes the active one.
    ActiveIndex = -1;
    if (GraphCount() > 0)
        SetActiveGraph(Graphs[0]);
    else
        CloseWindow();
    return true;
}

// New graphs are added behind the existing ones, and surplus graphs are removed from the last slot
// backwards, so those in the lower slots survive. Each loop gives up when a step fails, since the
// count would no longer change and the loop would not end. Going down to 0 ends in CloseWindow.
void TTeeGraphWin::SetGraphCount(int n) {
    n = std::clamp(n, 0, kMaxGraphs);
    while (GraphCount() < n)
        if (!AddGraph()) return;
    while (GraphCount() > n)
        if (!RemoveGraphAt(GraphCount())) return;
}

// Only the pointers change places here; LayoutGraphs then puts each graph into the panel of its
// new slot. ActiveIndex moves along so that the same graph stays active: with slot 1 active,
// swapping 1 and 3 makes it 3.
void TTeeGraphWin::SwapGraphs(int a, int b) {
    if (!GetGraph(a) || !GetGraph(b) || a == b) return;
    std::swap(Graphs[static_cast<size_t>(a - 1)], Graphs[static_cast<size_t>(b - 1)]);
    LayoutGraphs();
    if (ActiveIndex == a)
        ActiveIndex = b;
    else if (ActiveIndex == b)
        ActiveIndex = a;
}

// Brings panels and graphs into line with the slot array, so it has to run after every change of
// that array. Two graphs lie one above the other, a third divides the lower row and a fourth the
// upper one.
void TTeeGraphWin::LayoutGraphs() {
    const int n = GraphCount();
    Upper->setVisible(n > 0);
    Lower->setVisible(n > 1);
    for (int k = 0; k < kMaxGraphs; ++k) {
        QWidget* panel = PanelGraph[static_cast<size_t>(k)];
        panel->setVisible(n > k);
        TTeeGraph* g = Graphs[static_cast<size_t>(k)];
        // A graph made inside its panel is not yet in the panel's layout: it would keep its first size.
        if (g && panel->layout()->indexOf(g) < 0) {
            // This also catches graphs whose slot changed through a removal or a swap. setParent
            // hides a widget, so the graph has to be shown again once it is in the layout.
            g->setParent(panel);
            panel->layout()->addWidget(g);
            g->setVisible(true);
        }
    }
}

// Divides each direction in halves, with an odd pixel going to the first part: a height of 501
// becomes 251 and 250. It runs on every resize, so a division the user dragged returns to halves.
void TTeeGraphWin::ResizeGraphs() {
    const int height = Rows->height(), width = Rows->width();
    Rows->setSizes({height - height / 2, height / 2});
    for (QSplitter* row : {Upper, Lower})
        row->setSizes({width - width / 2, width / 2});
}

// Passing this as the context object drops the call if the window is destroyed before the event
// loop gets to it.
void TTeeGraphWin::ResizeGraphsSoon() {
    // A row or a graph just shown takes its place in the splitters once they have seen it.
    QTimer::singleShot(0, this, [this] { ResizeGraphs(); });
}

void TTeeGraphWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ResizeGraphs();
}

void TTeeGraphWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ResizeGraphs();
}

// The mode is kept in the window as well as in the graphs, so that AddGraph can give it to a graph
// made later.
void TTeeGraphWin::SetMouseMode(uint8_t mode) {
    Mode = mode;
    // These numbers have to agree with the kMouse constants that the constructor ties to the
    // buttons; otherwise a click would check another button or none.
    btnScroll->setChecked(mode == 1);
    btnCursorSnap->setChecked(mode == 5);
    btnSelection->setChecked(mode == 2);
    btnZoomIn->setChecked(mode == 3);
    btnZoomOut->setChecked(mode == 4);
    for (TTeeGraph* g : Graphs)
        if (g) g->SetMouseMode(mode);
}

// Asks the top-level window, because this widget may sit inside a larger frame and is then not a
// window of its own.
bool TTeeGraphWin::IsInActiveForm() const {
    const QWidget* top = window();
    return top && top->isActiveWindow();
}

QSize TTeeGraphWin::minimumSizeHint() const {
    QSize least = QWidget::minimumSizeHint();
    // Each bar's full width is made the minimum, so that no button drops into the overflow menu.
    // isHidden is true only for a bar hidden on its own account, so the answer is also right
    // before the window is first shown, when isVisible would still be false.
    for (const QToolBar* bar : {ToolBarGraph, ToolBarGraphRow2})
        if (bar && !bar->isHidden()) least.setWidth(std::max(least.width(), bar->sizeHint().width()));
    return least;
}

// Returns the rectangles in global screen coordinates. Besides the window's own controls it climbs
// the parents below the top-level window, taking only the direct children of each. Rectangles can
// overlap, as the line edit inside a spin box is listed as well as the box.
std::vector<QRect> TTeeGraphWin::ControlsOnScreen() const {
    // A control: what a user clicks, picks from or types into.
    const auto isControl = [](const QWidget* w) {
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
               qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w);
    };
    std::vector<QRect> controls;
    const auto add = [&](const QWidget* w) {
        if (w->isVisible() && isControl(w)) controls.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
    };
    // The window's own controls (its tool bars, the cycle box), not those inside a graph.
    for (const QWidget* w : findChildren<QWidget*>()) {
        // findChildren is recursive and also returns what lies inside the graphs, so the parents
        // of each widget are followed up to this window to see whether a graph is among them.
        bool inGraph = false;
        for (const QWidget* p = w->parentWidget(); p && p != this && !inGraph; p = p->parentWidget())
            inGraph = qobject_cast<const TTeeGraph*>(p) != nullptr;
        if (!inGraph) add(w);
    }
    // Those of the frames holding the window (the expand button of the panel that docks it), not those
    // of the panels beside it.
    for (const QWidget* frame = isWindow() ? nullptr : parentWidget(); frame && !frame->isWindow();
         frame = frame->parentWidget())
        for (const QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            add(w);
    return controls;
}

std::string TTeeGraphWin::RepresentationText() const {
    return platform::ToWin1252(cmboRepresentation->currentText());
}

// A running fit locks the controls, a selected trace fills them, and a graph without traces clears
// them with an empty filter. When there are traces but none is selected, the controls stay as they
// are.
void TTeeGraphWin::UpdateCycleLoopControls() {
    TTeeGraph* g = GetActiveGraph();
    TChartTrace* t = g && g->Traces() ? g->Traces()->SelectedTrace() : nullptr;
    if (g && g->FitRunning) {
        chkCycleLoopSelection->setEnabled(false);
        CycleLoopManager->EnableControls(false);
        return;
    }
    if (t) {
        CycleLoopManager->UpdateControls(&t->ModelTrace());
    } else if (!g || g->TraceCount() == 0) {
        // No trace (an emptied or a new graph): no cycle, loop, pad or shot to show.
        TTraceFilter none;
        CycleLoopManager->UpdateControlsFromFilter(0, 0, none);
    }
}

// Compares the kind and number set in the controls with the highlight of the selected trace. If
// the controls and the trace both say number 4 of the same kind, this is true and the kind box
// does not select again. Without a selected trace it is false.
bool TTeeGraphWin::CycleLoopSelectionShown() const {
    TTeeGraph* g = GetActiveGraph();
    const TChartTrace* t = g && g->Traces() ? g->Traces()->SelectedTrace() : nullptr;
    if (!t) return false;
    uint8_t kind = 0;
    int32_t number = 0;
    CycleLoopManager->GetSelection(kind, number);
    return t->GetInfo().HLightSel == kind && t->GetInfo().HLightNum == number;
}

void TTeeGraphWin::CycleLoopChanged(TChartTrace* trace) {
    if (trace) CycleLoopManager->UpdateControls(&trace->ModelTrace());
}

// When every graph shows the same file, all of them take the selection and so stay on the same
// cycle. With different files a cycle number means something else in each graph, so only the
// active one follows.
void TTeeGraphWin::CycleLoopSelect(uint8_t kind, int32_t number, int32_t step) {
    if (AllGraphsShowOneFile()) {
        for (TTeeGraph* g : Graphs)
            if (g) g->SelectTraceCycle(kind, number, step);
    } else if (TTeeGraph* g = GetActiveGraph()) {
        g->SelectTraceCycle(kind, number, step);
    }
    // Other points shown: the open analysis window's page follows them.
    if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();
}

void TTeeGraphWin::RedrawGraphs(bool force) {
    for (TTeeGraph* g : Graphs) {
        if (Closing()) return;
        if (g) g->UpdateEqualScale(force);
    }
}

// ClosePending lets a second call return at once, so Closed is emitted and the deletion queued a
// single time. The window leaves the manager's list before the signal, so receivers no longer find
// it there. Deletion is deferred because the call may come from a graph's own command, still on
// the stack.
void TTeeGraphWin::CloseWindow() {
    if (KeepOpenWithoutGraphs || ClosePending) return;
    ClosePending = true;
    GraphWinManager().Remove(this);
    emit Closed(this);
    deleteLater();
}

// The styles are written while the graphs are still open, since they are read from the graphs'
// traces. An exception is swallowed so that the window closes in any case.
void TTeeGraphWin::closeEvent(QCloseEvent* event) {
    try {
        SaveGraphStyles();
        for (TTeeGraph* g : Graphs)
            if (g) g->CloseQuery();
    } catch (...) {
    }
    QWidget::closeEvent(event);
}

void TTeeGraphWin::BringParentToFront() {
    if (QWidget* top = window()) {
        top->raise();
        top->activateWindow();
    }
}

// ---- files -----------------------------------------------------------------------------------------

void TTeeGraphWin::ForgetViewsBeforeLoads() {
    for (TTeeGraph* g : Graphs)
        if (g && g->Zoom()) g->Zoom()->ForgetLoad();
    // "Back" follows at once, whatever else the run's start or end redraws.
    btnZoomBack->setEnabled(GetActiveGraph() && GetActiveGraph()->Zoom() &&
                            GetActiveGraph()->Zoom()->CanZoomBack());
}

// The first match in slot order wins. When nothing is found, graph and trace are left untouched,
// so callers must test the result before using them.
bool TTeeGraphWin::FindFileGraph(const std::string& fileName, TTeeGraph*& graph, TChartTrace*& trace) const {
    for (TTeeGraph* g : Graphs)
        if (g)
            if (TChartTrace* t = g->FindFileTrace(fileName)) {
                graph = g;
                trace = t;
                return true;
            }
    return false;
}

bool TTeeGraphWin::ShowsFile(const std::string& fileName) const {
    TTeeGraph* g = nullptr;
    TChartTrace* t = nullptr;
    return FindFileGraph(fileName, g, t);
}

// Each graph must show exactly one distinct file, and the same one as the others. Names are
// lowercased first, so spellings that differ in case count once. A graph without traces yields 0
// names and makes the answer false, while a window without any graphs gives true.
bool TTeeGraphWin::AllGraphsShowOneFile() const {
    std::string first;
    for (TTeeGraph* g : Graphs) {
        if (!g) continue;
        std::set<std::string> names;
        for (int i = 0; i < g->TraceCount(); ++i)
            names.insert(
                QString(platform::FromWin1252(g->Traces()->At(i)->DataFileName())).toLower().toStdString());
        if (names.size() != 1) return false;
        if (first.empty())
            first = *names.begin();
        else if (first != *names.begin())
            return false;
    }
    return true;
}

void TTeeGraphWin::ClearFileTraces(const std::string& fileName) {
    for (TTeeGraph* g : Graphs) {
        if (!g || !g->TracesList()) continue;
        TTrace* t = nullptr;
        // A file can have several traces in one graph, so the search starts over after each
        // removal until it finds none.
        while (g->TracesList()->FindFileTrace(fileName, t))
            g->TracesList()->RemoveTrace(t);
    }
}

void TTeeGraphWin::ClearCursors() {
    for (TTeeGraph* g : Graphs)
        if (g) g->ClearCursorsAndTools();
}

// Every graph showing the file is reloaded and then autoscaled on all axes, except spare, which is
// reloaded but keeps its scales. Passing null for spare autoscales them all.
void TTeeGraphWin::ReloadFileInGraphs(const std::string& fileName, TTeeGraph* spare) {
    for (TTeeGraph* g : Graphs) {
        if (Closing()) return;
        // A graph without the file has nothing to reload and keeps its scales.
        if (!g || !g->ContainsFile(fileName)) continue;
        g->RefreshFile(fileName);
        if (g != spare) g->Controler()->AutoScale(1);
    }
}

bool TTeeGraphWin::SaveGraphStyles() {
    return WriteGraphStyles(nullptr);
}

// The failure pair holds the style file's name and the reason. An empty name means that no write
// failed, so nothing is told even if the result is false because there was no graph to save.
bool TTeeGraphWin::SaveGraphStylesOrTell() {
    std::pair<std::string, std::string> failure;
    const bool result = WriteGraphStyles(&failure);
    if (!failure.first.empty())
        foundation::TellWhenNotSaved(platform::SaveRefused(failure.second), "the graph's style",
                                     failure.first);
    return result;
}

// Writes one style file per data file shown in the first graph, with one record for each graph
// that contains that file. When failure is given, it keeps the first write that failed and later
// ones do not replace it.
bool TTeeGraphWin::WriteGraphStyles(std::pair<std::string, std::string>* failure) {
    TTeeGraph* first = GetGraph(1);
    if (!first) return false;
    bool result = false;
    for (const std::string& name : DataFilesOf(first)) {
        // A data file no longer on disk gets no style file.
        if (!Exists(name)) continue;
        TGraphWindowSetups setups;
        InitGraphWindowSetups(setups);
        size_t j = 0;
        for (TTeeGraph* g : Graphs) {
            if (!g || j >= setups.size() || !g->ContainsFile(name)) continue;
            TGraphSetup& rec = setups[j];
            g->Controler()->GetSetupForFile(name, rec);
            bool allRight = true, any = false;
            for (int i = 0; i < g->TraceCount(); ++i) {
                const TChartTrace* t = g->Traces()->At(i);
                if (t->FileRecord().FileName != name) continue;
                any = true;
                if (!t->OnY2()) allRight = false;
            }
            // In a graph with file A on the left axis and file B on the right, B's style file
            // would put all of B's traces on Y2, leaving Y1 empty when B is opened alone. The
            // record therefore moves them to Y1, and autoscales it because the recorded Y1 bounds
            // belong to A's traces.
            if (any && allRight) {
                for (TTraceStyle& s : rec.Traces)
                    s.Params.Y2Axis = 0;
                rec.Y1Axis.AutoScale = 1;
            }
            // Advances only for graphs that contain the file, so the records stay packed: a file
            // in graphs 1 and 3 fills records 0 and 1.
            ++j;
        }
        std::string why;
        result = WriteGraphStyleFile4(GraphStyleFileName(name), setups, &why);
        if (!result && failure && failure->first.empty()) *failure = {GraphStyleFileName(name), why};
    }
    return result;
}

bool TTeeGraphWin::LoadFileWithGraphStyle(const std::string& fileName) {
    // A window that showed other files takes this one's range, not the range kept with other files shown.
    bool others = false;
    // Stays false for an empty window and for one that shows only this file. In those cases the
    // views before the load are not recorded and the axes keep what the style file says.
    for (TTeeGraph* g : Graphs)
        for (int i = 0; g && i < g->TraceCount(); ++i)
            others = others || !foundation::SameText(g->Traces()->At(i)->DataFileName(), fileName);
    // What each graph showed until now, for "Back" once it has taken the file's range.
    std::array<std::optional<std::pair<TZoomEntry, TAxesVariables>>, 4> viewsBefore;
    // Taken before anything is loaded, because SetGraphCount may remove graphs and loading
    // replaces their traces. Empty graphs and 3D graphs are left out.
    for (int slot = 1; others && slot <= 4; ++slot)
        if (TTeeGraph* g = GetGraph(slot); g && g->TraceCount() > 0 && !g->Show3D && g->Zoom())
            viewsBefore[static_cast<size_t>(slot - 1)] = {g->Zoom()->View(), AxesVariablesOf(*g)};
    // Comes before the read below: if graph 1 already shows the file, its current look is saved
    // first and then read back, instead of an older style replacing it.
    SaveGraphStyles();
    const std::string styleFile = GraphStyleFileName(fileName);
    if (!Exists(fileName) || !Exists(styleFile)) return false;
    try {
        TGraphWindowSetups setups;
        if (!ReadGraphStyleFile4(styleFile, setups)) return false;
        // Holds pointers into setups, which therefore must not be changed until the loading is
        // done. Unusable records are skipped: if only records 0 and 2 have variables, they go to
        // graphs 1 and 2.
        std::vector<const TGraphSetup*> records;
        for (const TGraphSetup& s : setups)
            if (HasFirstTraceVariables(s)) records.push_back(&s);
        if (records.empty()) return false; // nothing to open: the window stays as it was
        SetGraphCount(static_cast<int>(records.size()));
        // In the loop below the load stands to the left of ||, so it runs for every graph. The
        // other way round, the first success would skip the remaining loads. One loaded graph is
        // enough to count as success.
        bool loaded = false;
        for (size_t k = 0; k < records.size(); ++k)
            if (TTeeGraph* g = GetGraph(static_cast<int>(k) + 1))
                loaded = g->LoadFileWithSetup(fileName, *records[k]) || loaded;
        // Thrown only to reach the catch below, so that this case shows the same message as any
        // other failure.
        if (!loaded) throw std::runtime_error("no graph");
        // Axes the file's style keeps at bounds of the user's own stay at them.
        for (size_t k = 0; others && k < records.size(); ++k) {
            const TGraphSetup& r = *records[k];
            // X also counts as automatic when it scrolls, while both Y axes must autoscale. One
            // axis with fixed bounds is enough to leave the whole graph's range as the file's
            // style set it.
            const bool automatic = (r.XAxis.AutoScale != 0 || r.XAxis.AutoScroll != 0) &&
                                   r.Y1Axis.AutoScale != 0 && r.Y2Axis.AutoScale != 0;
            TTeeGraph* g = GetGraph(static_cast<int>(k) + 1);
            if (!g || !automatic) continue;
            g->Controler()->AutoScale(TGraphSetupControler::kAutoScaleAll);
            // The view before is the one of a graph that drew these axes: its own slot's first, else
            // another's (the graph the file's record came from); a view of other variables would show
            // the file's traces nowhere.
            const TAxesVariables axes = AxesVariablesOf(r);
            std::optional<TZoomEntry> before;
            // Step 0 tries the graph's own slot, the later steps go through the slots from the
            // first. For k = 2 the order is 2, 0, 1, 2, 3; trying 2 again changes nothing, as it
            // did not match before. The bound on slot covers a k beyond the array.
            for (size_t s = 0; !before && s <= viewsBefore.size(); ++s) {
                const size_t slot = s == 0 ? k : s - 1;
                if (slot < viewsBefore.size() && viewsBefore[slot] && viewsBefore[slot]->second.Draws(axes))
                    before = viewsBefore[slot]->first;
            }
            // An identical view is not kept, since "Back" would then lead to the picture already
            // on screen.
            if (before && g->Zoom() && !(g->Zoom()->View() == *before))
                g->Zoom()->KeepViewBeforeLoad(*before);
        }
        // The toolbar follows the files now shown: representations, and "Show :" ready for their cycles.
        UpdateToolbar();
        if (auto refresh = GraphModelServices().UpdateAnalysisSelection.Get()) refresh();

        if (const std::string cut = datafiles::CutFileWarning(fileName); !cut.empty())
            foundation::MyMessageBox(cut, "Warning", platform::MB_OK | platform::MB_ICONWARNING);
        return true;
    } catch (...) {
        // Accepts both kinds of slash, so that the message shows the bare file name: "D:/data/run"
        // gives "run". A name without a slash is shown whole.
        const size_t slash = fileName.find_last_of("/\\");
        foundation::ReportMessageDefault(
            "Error : cannot display data file " +
                (slash == std::string::npos ? fileName : fileName.substr(slash + 1)) + " !",
            true);
        return false;
    }
}

void TTeeGraphWin::RefreshGraphTraces(std::vector<std::string>* replaced) {
    for (TTeeGraph* g : Graphs) {
        if (Closing()) return;
        if (g) g->RefreshTracesIfShown(replaced);
    }
}

// Returns the lowest channel this window is bound to, or 0 for none, which cannot be mistaken for
// a channel because they count from 1.
int TTeeGraphWin::ChannelSlotOf() const {
    if (!foundation::GlobalTablesReady()) return 0;
    for (int n = 1; n <= 16; ++n)
        if (GraphWinManager().ChannelWindow(n) == this) return n;
    return 0;
}

// Binds a window that has no channel yet to every channel with an output file on display here.
// Returns false, with nothing changed, when the tables are not ready, the window is already bound
// or no file matches.
bool TTeeGraphWin::BindToChannels() {
    if (!foundation::GlobalTablesReady() || ChannelSlotOf() > 0) return false;
    std::vector<int> bound;
    for (int n = 1; n <= 16; ++n) {
        const foundation::TDeviceRecord& d = foundation::DeviceTable(n);
        // The device's count is capped at the table's size, so the loop cannot index past its
        // entries.
        const int channels = std::min<int>(d.EntryCount, foundation::kFileEntryCount);
        for (int j = 1; j <= channels; ++j) {
            const std::string& name = foundation::ChannelFileTable(n, j).FileData.FileName;
            if (!name.empty() && ShowsFile(name)) {
                bound.push_back(n);
                // One matching file is enough; without the break a channel with several files on
                // display would be listed more than once.
                break;
            }
        }
    }
    if (bound.empty()) return false;
    for (int n : bound) {
        TTeeGraphWin* other = GraphWinManager().ChannelWindow(n);
        GraphWinManager().SetChannelWindow(n, this);
        if (other && other != this) {
            // Checked after the channel was handed over. If the other window held channels 3 and 5
            // and both pass to this one, it still has 5 after the first round and stays; after the
            // second it has none and is closed, provided its ContainerKind is 2.
            bool stillBound = false;
            for (int k = 1; k <= foundation::kChannelCount; ++k)
                if (GraphWinManager().ChannelWindow(k) == other) stillBound = true;
            if (!stillBound && other->ContainerKind == 2) other->CloseWindow();
        }
        GraphWinManager().ChannelGraphCaption(n);
    }
    return true;
}

// ---- toolbar ---------------------------------------------------------------------------------------

void TTeeGraphWin::UpdateToolbar() {
    // Without an active graph the representation box is disabled but keeps its entries, as the
    // list is refilled only for a graph.
    TTeeGraph* g = GetActiveGraph();
    UpdateCycleLoopControls();
    btnZoomBack->setEnabled(g && g->Zoom() && g->Zoom()->CanZoomBack());
    cmboRepresentation->setEnabled(g && !g->FitRunning);
    if (g) FillRepresentationList();
}

void TTeeGraphWin::FillRepresentationList() {
    TTeeGraph* g = GetActiveGraph();
    // Clearing and refilling move the current index several times; the blocker keeps these passing
    // states from anything connected to the box.
    QSignalBlocker block(cmboRepresentation);
    cmboRepresentation->clear();
    if (!g) return;
    int selected = -1;
    for (const TTeeGraph::TRepresentationChoice& c : g->RepresentationChoices()) {
        // The first choice marked current wins. The count is read before the entry is added, so it
        // is the index that entry is about to get.
        if (c.Current && selected < 0) selected = cmboRepresentation->count();
        cmboRepresentation->addItem(platform::FromWin1252(c.Name));
        // The names of user representations in blue.
        if (c.User)
            cmboRepresentation->setItemData(cmboRepresentation->count() - 1, QBrush(Qt::blue),
                                            Qt::ForegroundRole);
    }
    // Always the last entry, and the one shown when no choice is current: with three choices and
    // none current, the count is 4 and index 3 is selected.
    cmboRepresentation->addItem("Selector...");
    cmboRepresentation->setCurrentIndex(selected < 0 ? cmboRepresentation->count() - 1 : selected);
    // The box shows the name of a user representation in blue too.
    QPalette palette = QApplication::palette(cmboRepresentation);
    if (cmboRepresentation->currentData(Qt::ForegroundRole).isValid())
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            palette.setColor(role, Qt::blue);
    cmboRepresentation->setPalette(palette);
    FitRepresentationBox();
}

void TTeeGraphWin::FitRepresentationBox() {
    // Wide enough for every entry the graph's files offer ("Nyquist Impedance" whole), never narrower
    // than the toolbar's design: the box keeps its width while the user goes through its entries.
    const QFontMetrics metrics = cmboRepresentation->fontMetrics();
    int text = 0;
    for (int i = 0; i < cmboRepresentation->count(); ++i)
        text = std::max(text, metrics.horizontalAdvance(cmboRepresentation->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(cmboRepresentation);
    // The style adds what its frame and drop-down arrow need around the widest text. A result of
    // 120 pixels leaves the panel at 131, while 160 widens it to 160.
    const QSize box = cmboRepresentation->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(text, metrics.height()), cmboRepresentation);
    pnlRepresentation->setFixedWidth(std::max(kRepresentationWidth, box.width()));
}

// Only this path writes the setting. ShowLastScaleItem changes the button alone, so displaying a
// remembered scale does not store it again.
void TTeeGraphWin::SetLastScaleItem(QAction* item) {
    if (!item) return;
    ShowLastScaleItem(item);
    foundation::UserSettings().LastScaleSelected = LastScaleCaption;
}

// Nothing is redrawn when the caption already matches apart from case. The caption is kept without
// '&', the form in which the button's click handler compares it with the menu entries.
void TTeeGraphWin::ShowLastScaleItem(QAction* item) {
    if (!item) return;
    const std::string caption = platform::ToWin1252(item->text().remove('&'));
    if (QString::compare(platform::FromWin1252(caption), platform::FromWin1252(LastScaleCaption),
                         Qt::CaseInsensitive) == 0)
        return;
    LastScaleCaption = caption;
    btnAutoScale->setIcon(item->icon());
    btnAutoScale->setToolTip(item->text().remove('&'));
}

// ---- what a graph asks of its window ---------------------------------------------------------------

bool TTeeGraphWin::ShowFileSelection(TTeeGraph* graph) {
    TLegendWin& legend = GraphWinManager().Legend();
    // The legend window belongs to the manager and serves whichever graph asks, so it has to be
    // set to this graph and take over its selection each time before it is shown.
    legend.InitForGraph(graph);
    legend.LoadSelectionFromGraph();
    return GraphWinManager().ShowLegendModal(legend) == QDialog::Accepted;
}

bool TTeeGraphWin::AddFilesFromDialog(TTeeGraph* graph) {
    TLegendWin& legend = GraphWinManager().Legend();
    legend.InitForGraph(graph);
    legend.LoadSelectionFromGraph();
    // Comes after the graph's selection is loaded, so the chosen files join those already
    // selected. If this step returns false, the legend is not shown at all.
    if (!legend.AddFilesFromDialog()) return false;
    return GraphWinManager().ShowLegendModal(legend) == QDialog::Accepted;
}

void TTeeGraphWin::ShowDataFile(TTeeGraph* graph) {
    GraphWinManager().ShowDataFile(GraphWinManager().LoadPath(), "", graph);
}

bool TTeeGraphWin::IsFileRunning(const std::string& fileName) const {
    // The namespace qualifier is needed: the bare name would find this member function first, and
    // it would call itself without end.
    return graphs::IsFileRunning(fileName);
}

} // namespace lu::graphs
