/*
 * Lets the user pick data files, tick X, Y1 and Y2 variables for each, choose a representation,
 * and hand the result to a graph. The choice is kept in Model, one slot per file counted from 1,
 * and the widgets are redrawn from it: RebuildFileList and SelectFile refill the representation
 * combo and then the variable rows, whose redraw ends by naming the representation that matches
 * the ticks. User ticks travel back through RowClicked, and the Updating flag keeps changes made
 * by the code from being taken for clicks. InitForGraph empties Model, so LoadSelectionFromGraph
 * or the loading of files has to come after it. OK turns Model into selection entries for the
 * graph, while every rejection deletes the temporary files.
 */
#include "graphs/windows/ui/LegendWin.h"

#include "datafiles/VarAvailability.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "datafiles/DataModule.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "platform/Folders.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/GraphStyleFiles.h"
#include "graphs/model/VariableUnits.h"
#include "graphs/model/VariableEquivalents.h"
#include "graphs/windows/TracePoints.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/SelectionDialogs.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"
#include "graphs/windows/ui/UsersRepresentationWin.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/Win1252.h"
#include "platform/ui/QtText.h"
#include "foundation/ui/LuUtilsUi.h"

namespace lu::graphs {

namespace {

// Characters of a file name in the file list.
constexpr int kFileNameWidth = 60;

// The parent widget owns the button; the layout only places it, in the order of the calls.
QPushButton* Button(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default unless told otherwise. Without this, Enter on a
    // focused button would press that button instead of the default one, OK.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

// Sets the state before the caller connects toggled, so the initial value from the settings runs
// no handler. The caller also has to add the box to a layout.
QCheckBox* Check(QWidget* parent, const char* name, const char* caption, bool on) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(on);
    return c;
}

} // namespace

// Builds the widgets from top to bottom and connects each signal once what its handler needs at
// that moment exists. The closing InitForGraph(nullptr) needs all of them, as it sets labels,
// enables buttons and redraws the rows.
TLegendWin::TLegendWin(QWidget* parent) : QDialog(parent) {
    setObjectName("LegendWin");
    setWindowTitle("File Selection");
    auto* layout = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    layout->addWidget(ListBox1);
    // The filter sees the arrow keys before the list does, so eventFilter can move between files
    // by the model's order.
    ListBox1->installEventFilter(this);
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        // List rows count from 0 and slots from 1. Row -1 means that the list has no current row,
        // for example after it was cleared.
        if (!Updating && row >= 0) SelectFile(row + 1);
    });
    auto* grid = new QGridLayout;
    Label3 = new QLabel("X", this);
    lblY1 = new QLabel("Y1", this);
    lblY2 = new QLabel("Y2", this);
    for (auto [label, name, column] :
         {std::tuple{Label3, "Label3", 1}, std::tuple{lblY1, "lblY1", 2}, std::tuple{lblY2, "lblY2", 3}}) {
        label->setObjectName(QString::fromLatin1(name));
        grid->addWidget(label, 0, column);
    }
    for (int r = 0; r < kVariableRows; ++r) {
        // Variable names such as "<I>/mA" are text, never markup.
        lUnit[static_cast<size_t>(r)] = new QLabel(this);
        lUnit[static_cast<size_t>(r)]->setTextFormat(Qt::PlainText);
        lUnit[static_cast<size_t>(r)]->setObjectName(QString("lUnit%1").arg(r + 1));
        grid->addWidget(lUnit[static_cast<size_t>(r)], r + 1, 0);
        // Pairs each column's array with the object name of its box in this row, so that one loop
        // builds the X, Y1 and Y2 boxes alike.
        const std::pair<std::array<QCheckBox*, kVariableRows>*, QString> columns[] = {
            {&cX, QString("cX%1").arg(r + 1)},
            {&cY1, QString("cY1_%1").arg(r + 1)},
            {&cY2, QString("cY2_%1").arg(r + 1)}};
        // Axis 0 is X, 1 is Y1 and 2 is Y2. RowClicked passes the same numbers on to the model, so
        // the order of the columns here must not change. Grid column 0 holds the variable's name,
        // hence axis + 1.
        for (int axis = 0; axis < 3; ++axis) {
            auto* box = new QCheckBox(this);
            box->setObjectName(columns[axis].second);
            (*columns[axis].first)[static_cast<size_t>(r)] = box;
            grid->addWidget(box, r + 1, axis + 1);
            // toggled also fires when the code calls setChecked. RowClicked ignores those calls
            // because ShowFileVariables sets Updating while it changes the boxes.
            connect(box, &QCheckBox::toggled, this, [this, axis, r](bool on) { RowClicked(axis, r, on); });
        }
    }
    UnitsScrollBar = new QScrollBar(Qt::Vertical, this);
    UnitsScrollBar->setObjectName("UnitsScrollBar");
    // The range and value are set before valueChanged is connected. A new scroll bar stands at 0,
    // so a minimum of 1 moves its value, and the handler would then reach ShowFileVariables while
    // LineProcVar does not exist yet.
    UnitsScrollBar->setRange(1, kVariableRows);
    UnitsScrollBar->setValue(1);
    UnitsScrollBar->setPageStep(2);
    grid->addWidget(UnitsScrollBar, 1, 4, kVariableRows, 1);
    connect(UnitsScrollBar, &QScrollBar::valueChanged, this, [this] { ShowFileVariables(); });
    // The line is in no layout; ShowFileVariables places it by hand above the row it belongs to.
    LineProcVar = new QFrame(this);
    LineProcVar->setObjectName("LineProcVar");
    LineProcVar->setFrameShape(QFrame::HLine);
    LineProcVar->setVisible(false);
    layout->addLayout(grid);
    const foundation::TUserSettings& settings = foundation::UserSettings();
    cHideStateByte = Check(this, "cHideStateByte", "&Hide Additional Variables", settings.HideStateByte);
    cSameUnits = Check(this, "cSameUnits", "&Same selection for all files", settings.SameFileUnits);
    ckbKeepPrevProc =
        Check(this, "ckbKeepPrevProc", "keep previous axes process", settings.SelectorKeepAxesProc);
    ckbKeepPrevZoom = Check(this, "ckbKeepPrevZoom", "keep previous zoom", settings.SelectorKeepZoom);
    for (QCheckBox* c : {cHideStateByte, cSameUnits, ckbKeepPrevProc, ckbKeepPrevZoom})
        layout->addWidget(c);
    // Model.SameUnits is what the model works with and the box mirrors it. Where the model itself
    // has changed the flag, the box is updated with its signals blocked.
    connect(cSameUnits, &QCheckBox::toggled, this, [this](bool on) { Model.SameUnits = on; });
    // Hiding variables changes the number of rows, so the scroll range has to be worked out again,
    // not only the rows redrawn.
    connect(cHideStateByte, &QCheckBox::toggled, this, [this] { UpdateVariableScroll(); });
    cbGraph = new QComboBox(this);
    cbGraph->setObjectName("cbGraph");
    cbGraph->setItemDelegate(new foundation::TGraphStyleItemDelegate(cbGraph));
    auto* representation = new QHBoxLayout;
    Label2 = new QLabel("Representation :", this);
    Label2->setObjectName("Label2");
    representation->addWidget(Label2);
    representation->addWidget(cbGraph, 1);
    bFreqList = new QPushButton("&Frequencies", this);
    bFreqList->setObjectName("bFreqList");
    bFreqList->setAutoDefault(false);
    representation->addWidget(bFreqList);
    connect(bFreqList, &QPushButton::clicked, this, [this] { bFreqListClick(); });
    bStack = new QPushButton("Stac&k", this);
    bStack->setObjectName("bStack");
    bStack->setAutoDefault(false);
    representation->addWidget(bStack);
    connect(bStack, &QPushButton::clicked, this, [this] { bStackClick(); });
    bEditUserSelection = new QPushButton("&Edit", this);
    bEditUserSelection->setObjectName("bEditUserSelection");
    bEditUserSelection->setAutoDefault(false);
    representation->addWidget(bEditUserSelection);
    layout->addLayout(representation);
    connect(bEditUserSelection, &QPushButton::clicked, this, [this] { bEditUserSelectionClick(); });
    // activated fires only when the user picks an entry, not on setCurrentIndex, so the code can
    // show a matching representation without applying it.
    connect(cbGraph, &QComboBox::activated, this,
            [this](int) { cbGraphClick(platform::ToWin1252(cbGraph->currentText())); });
    auto* buttons = new QHBoxLayout;
    bLoad = Button(this, buttons, "bLoad", "&Load");
    bAdd = Button(this, buttons, "bAdd", "&Add");
    bRemove = Button(this, buttons, "bRemove", "&Remove");
    bUndo = Button(this, buttons, "bUndo", "&Undo");
    bClear = Button(this, buttons, "bClear", "C&lear");
    bOK = Button(this, buttons, "bOK", "&OK");
    bCancel = Button(this, buttons, "bCancel", "&Cancel");
    bOK->setDefault(true);
    layout->addLayout(buttons);
    connect(bLoad, &QPushButton::clicked, this, [this] { LoadFilesFromDialog(); });
    connect(bAdd, &QPushButton::clicked, this, [this] { AddFilesFromDialog(); });
    connect(bRemove, &QPushButton::clicked, this, [this] { bRemoveClick(); });
    connect(bUndo, &QPushButton::clicked, this, [this] { bUndoClick(); });
    connect(bOK, &QPushButton::clicked, this, [this] { bOKClick(); });
    connect(bCancel, &QPushButton::clicked, this, [this] { bCancelClick(); });
    connect(bClear, &QPushButton::clicked, this, [this] {
        if (foundation::MyMessageBox("CLear File List ?", Model.Caption,
                                     platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
            return;
        // The files are deleted before InitForGraph, which empties the list of their names; the
        // other way round nothing would be left to delete.
        for (const std::string& f : Model.TempFiles)
            platform::DeleteFile(f);
        InitForGraph(nullptr);
    });
    InitForGraph(nullptr);
}

TLegendWin::~TLegendWin() = default;

// Takes over the settings each time the dialog is shown, since the same object can be shown again
// after they changed. Signals are not blocked: a changed box updates Model.SameUnits or redraws
// the variable rows through its handler.
void TLegendWin::showEvent(QShowEvent* event) {
    cSameUnits->setChecked(foundation::UserSettings().SameFileUnits);
    cHideStateByte->setChecked(foundation::UserSettings().HideStateByte);
    QDialog::showEvent(event);
}

// The two "keep" choices are stored however the dialog is closed, on cancel too. The
// same-selection and hide-variables settings are stored only by bOKClick.
void TLegendWin::hideEvent(QHideEvent* event) {
    foundation::UserSettings().SelectorKeepAxesProc = ckbKeepPrevProc->isChecked();
    foundation::UserSettings().SelectorKeepZoom = ckbKeepPrevZoom->isChecked();
    QDialog::hideEvent(event);
}

// Ties the dialog to a graph, or to none for null, and starts with an empty file list. The
// Graph... values hold what the graph uses now and the Chosen... values what the representation
// picked here asks for; bOKClick takes one set or the other. A graph without traces counts as
// showing nothing, so its values stay 0.
void TLegendWin::InitForGraph(TTeeGraph* graph) {
    GraphPtr = graph;
    ChosenEqualScale = ChosenXProcess = ChosenY1Process = ChosenY2Process = 0;
    GraphEqualScale = GraphXProcess = GraphY1Process = GraphY2Process = 0;
    Model.Mode3D = false;
    GraphShowedFiles = graph && graph->TraceCount() > 0;
    if (GraphShowedFiles) {
        const TGraphSetup& s = graph->Controler()->Current();
        GraphXProcess = s.XAxis.ProcessID;
        GraphY1Process = s.Y1Axis.ProcessID;
        GraphY2Process = s.Y2Axis.ProcessID;
        GraphEqualScale = s.Style.XY1prop;
        Model.Mode3D = graph->Show3D;
    }
    // A 3D view shows one file: Y and Z (the depth) are chosen for it, the file list stays as it is.
    const bool flat = !Model.Mode3D;
    lblY1->setText(flat ? "Y1" : " Y");
    lblY2->setText(flat ? "Y2" : " Z");
    cbGraph->setVisible(flat);
    Label2->setVisible(flat);
    for (QPushButton* b : {bLoad, bAdd, bRemove, bClear})
        b->setEnabled(flat);
    Model.Clear();
    Model.TempFiles.clear();
    Model.SameUnits = cSameUnits->isChecked();
    bUndo->setEnabled(false);
    RebuildFileList();
}

// Rebuilds the file list from the traces on the graph. A trace joins the slot that has its file
// and its X variable, otherwise it opens a new slot. For example, traces of file A with X 1 and Y
// 3, then X 1 and Y 4, share one slot, while a third trace of A with X 2 gets a second slot.
// Traces without a file name are skipped.
void TLegendWin::LoadSelectionFromGraph() {
    TTeeGraph* graph = Graph();
    if (!graph || !graph->Traces()) return;
    try {
        int current = 0;
        for (int i = 0; i < graph->Traces()->Count(); ++i) {
            const TChartTrace* t = graph->Traces()->At(i);
            if (t->FileRecord().FileName.empty()) continue;
            const TTraceParams info = t->GetInfo();
            // Slots count from 1, so 0 stands for "not found"; the loop below stops at the first
            // match because s is then no longer 0.
            int s = 0;
            for (int k = 1; k <= Model.Count() && s == 0; ++k) {
                int32_t x = 0;
                const TFileSlot& slot = Model.Slot(k);
                if (QString::compare(platform::FromWin1252(slot.File.FileName),
                                     platform::FromWin1252(t->FileRecord().FileName),
                                     Qt::CaseInsensitive) == 0 &&
                    slot.XSel.GetItem(0, x) &&
                    (x == info.XVar || datafiles::AreBothReZVars(x, info.XVar))) // Nyquist pairs share a slot
                    s = k;
            }
            if (s == 0) {
                TFileSlot slot;
                slot.Vars = t->FileVars();
                slot.File = t->FileRecord();
                datafiles::ResetReadCache(slot.File);
                slot.Path = slot.DisplayName();
                // When the model refuses another slot the remaining traces are left out, and those
                // taken so far stay in the list.
                if (!Model.AddSlot(slot)) break;
                s = Model.Count();
                if (t == graph->Traces()->SelectedTrace()) current = s;
            }
            TFileSlot& slot = Model.Slot(s);
            slot.XSel.AddUnique(info.XVar);
            (t->OnY2() ? slot.Y2Sel : slot.Y1Sel).AddUnique(info.YVar);
            // Frequency 0 means the trace is not tied to one; other values are kept once per slot,
            // although several traces may share them.
            if (info.frequency != 0 &&
                std::find(slot.FreqSel.begin(), slot.FreqSel.end(), info.frequency) == slot.FreqSel.end())
                slot.FreqSel.push_back(info.frequency);
        }
        RebuildFileList();
        if (Model.Count() > 0) SelectFile(current ? current : Model.Count());
    } catch (...) {
        foundation::MyMessageBox("Error: can not load the previous trace selection !", "Ondrix",
                                 platform::MB_OK | platform::MB_ICONWARNING);
    }
}

// Replaces the list with ChosenFiles, where AddFilesFromDialog appends to it. The list is rebuilt
// before the preselection because PreselectFromGraphStyles ends in SelectFile, which needs the
// file's row to exist.
void TLegendWin::AddDialogFiles() {
    Model.Clear();
    Model.LoadFiles(ChosenFiles);
    RebuildFileList();
    PreselectFromGraphStyles();
}

// Returns false and leaves the present list untouched when no dialog hook is set or the user chose
// nothing.
bool TLegendWin::LoadFilesFromDialog() {
    auto& manager = GraphWinManager();
    ChosenFiles = manager.OpenDialog ? manager.OpenDialog(manager.LoadPath()) : std::vector<std::string>{};
    if (ChosenFiles.empty()) return false;
    AddDialogFiles();
    // The redraw has just selected the representation that matches the preselected axes; this
    // clears it, so freshly loaded files start with no representation shown.
    cbGraph->setCurrentIndex(-1);
    return true;
}

bool TLegendWin::AddFilesFromDialog() {
    auto& manager = GraphWinManager();
    ChosenFiles = manager.OpenDialog ? manager.OpenDialog(manager.LoadPath()) : std::vector<std::string>{};
    if (ChosenFiles.empty()) return false;
    Model.LoadFiles(ChosenFiles);
    RebuildFileList();
    PreselectFromGraphStyles();
    return true;
}

// Ticks the axes for each listed file: those of its graph style file, handed over one by one to
// the callback, then the model's default axes where needed. A file that no longer exists is passed
// over and gets neither.
void TLegendWin::PreselectFromGraphStyles() {
    for (int s = 1; s <= Model.Count(); ++s) {
        const std::string name = Model.Slot(s).File.FileName;
        if (!platform::FileExists(name)) continue;
        const std::string refusal = ReadFileGraphVariables(
            name, s, [this, s](uint16_t id, int, int axis) { return Model.SelectSlotVar(id, s, axis); });
        // What stands at the style's name and cannot be read (a FIFO, a link, a file this account may not
        // read) is told: the file is then shown as one without a style.
        if (!refusal.empty())
            foundation::MyMessageBox("The graph style file " +
                                         platform::ReadableName(GraphStyleFileName(name)) +
                                         " is not read: " + refusal +
                                         ".\r\nThe data file's default axes are "
                                         "ticked instead of those of its graph style.",
                                     "Warning", platform::MB_OK | platform::MB_ICONWARNING);
        // A file without a graph style of its own is not shown with nothing ticked.
        Model.PreselectDefaultAxes(s);
    }
    // The rows were drawn before these ticks were set, so the current file is selected again to
    // show them.
    if (Model.IsUsed(Model.CurrentSlot)) SelectFile(Model.CurrentSlot);
}

// Refills the list widget from the model, then the combo and rows for the current slot. Slot s
// stands at row s - 1, so each slot must add exactly one item, in order.
void TLegendWin::RebuildFileList() {
    // Clearing the list and setting its row change the current row; without the flag each change
    // would run SelectFile in the middle of the rebuild.
    Updating = true;
    ListBox1->clear();
    for (int s = 1; s <= Model.Count(); ++s) {
        // Long names keep their drive, first folders and file name; the whole name shows as a tip.
        const std::string name = Model.Slot(s).DisplayName();
        // Paths are shown as the file system names them.
        auto* item =
            new QListWidgetItem(platform::FromFileName(datafiles::ShortenFileName(name, kFileNameWidth)));
        item->setToolTip(platform::FromFileName(name));
        ListBox1->addItem(item);
    }
    if (Model.IsUsed(Model.CurrentSlot)) ListBox1->setCurrentRow(Model.CurrentSlot - 1);
    Updating = false;
    {
        // A file listed twice stops the common selection.
        const QSignalBlocker block(cSameUnits);
        cSameUnits->setChecked(Model.SameUnits);
    }
    // The combo is filled first because the row redraw ends in ShowMatchingRepresentation, which
    // selects an entry in it. In the reverse order the refill would wipe out that choice.
    FillRepresentationCombo();
    UpdateVariableScroll();
}

// Plain arrow keys in the file list step through the files: Left and Up go back, Right and Down go
// forward. Returning true keeps the list from moving its row a second time.
bool TLegendWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ListBox1 || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    bool forward = false;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        forward = true;
        break;
    default:
        return QDialog::eventFilter(watched, event);
    }
    // Arrows pressed on the numeric keypad carry KeypadModifier and still count as plain. With
    // Shift, Ctrl or another modifier the key goes on to the default handling.
    if (key->modifiers() & ~Qt::KeypadModifier) return QDialog::eventFilter(watched, event);
    SelectFile(Model.NeighbourSlot(forward));
    return true;
}

// Makes a slot current and redraws all that depends on it; an unused slot number changes nothing.
// CurrentSlot is set first, since both refresh calls at the end read it.
void TLegendWin::SelectFile(int slot) {
    if (!Model.IsUsed(slot)) return;
    Model.CurrentSlot = slot;
    // setCurrentRow emits currentRowChanged, whose handler would call this method again.
    Updating = true;
    ListBox1->setCurrentRow(slot - 1);
    Updating = false;
    FillRepresentationCombo();
    UpdateVariableScroll();
}

// Goes back to the first variable and fits the scroll range to the current file. The signals are
// blocked, so the rows are redrawn once, by the direct call, and not again for each change of the
// bar.
void TLegendWin::UpdateVariableScroll() {
    {
        const QSignalBlocker block(UnitsScrollBar);
        UnitsScrollBar->setMinimum(1);
        UnitsScrollBar->setValue(1);
    }
    ShowFileVariables();
    int rows = 0;
    if (Model.IsUsed(Model.CurrentSlot)) {
        const TFileSlot& s = Model.Slot(Model.CurrentSlot);
        rows = FileVariableRowCount(s.Vars, s.File, cHideStateByte->isChecked());
    }
    const QSignalBlocker block(UnitsScrollBar);
    // The bar's value is the first variable shown, counted from 1, so the maximum is the start of
    // the last full page. If kVariableRows were 10, 14 variables would give 14 - 9 = 5, a page
    // from 5 to 14. When everything fits the maximum is 1 and the bar is hidden.
    UnitsScrollBar->setMaximum(rows > kVariableRows ? rows - (kVariableRows - 1) : 1);
    UnitsScrollBar->setVisible(rows > kVariableRows);
}

// Redraws the visible page of variables, their ticks and the charge line from the current slot;
// with no file all rows are hidden. RowVars remembers which variable each row shows, with 0 for an
// empty row, and RowClicked relies on it to know what was ticked.
void TLegendWin::ShowFileVariables() {
    // The boxes are unticked and ticked below, which emits toggled; without the flag RowClicked
    // would take this for the user's choice and change the model.
    Updating = true;
    RowVars.fill(0);
    TVariableRows rows;
    datafiles::TExtDevConfig extDevice{};
    datafiles::TTextIDstrDynArray customUnits;
    const bool used = Model.IsUsed(Model.CurrentSlot);
    if (used) {
        const TFileSlot& s = Model.Slot(Model.CurrentSlot);
        rows = FileVariableRows(s.Vars, s.File, cHideStateByte->isChecked(), UnitsScrollBar->value(),
                                kVariableRows);
        // The rows name the variables as the charts do, with the file's own titles.
        if (!datafiles::LoadFileExtDevice(s.File.FileName, extDevice))
            datafiles::ClearExtDevConfig(extDevice);
        // A failed read leaves an empty list here, as it leaves a cleared device configuration
        // above, so no half-read titles are used.
        if (!datafiles::LoadFileCustomUnits(s.File.FileName, customUnits)) customUnits.clear();
    }
    const std::vector<int>& vars = rows.Ids;
    for (int r = 0; r < kVariableRows; ++r) {
        const bool shown = r < static_cast<int>(vars.size());
        const int id = shown ? vars[static_cast<size_t>(r)] : 0;
        RowVars[static_cast<size_t>(r)] = id;
        QLabel* label = lUnit[static_cast<size_t>(r)];
        label->setVisible(shown);
        label->setText(shown && id <= datafiles::kMaxVarId
                           ? platform::FromWin1252(FileVarTitle(id, &extDevice, &customUnits))
                           : QString());
        bool chosen = false;
        for (auto* column : {&cX, &cY1, &cY2}) {
            QCheckBox* box = (*column)[static_cast<size_t>(r)];
            box->setVisible(shown);
            // The box may still carry the tick of another file or scroll position, so it is
            // cleared before the slot's lists are looked up.
            box->setChecked(false);
        }
        if (shown && used) {
            const TFileSlot& s = Model.Slot(Model.CurrentSlot);
            int32_t at = 0;
            const std::pair<QCheckBox*, const TIntList*> axes[] = {{cX[static_cast<size_t>(r)], &s.XSel},
                                                                   {cY1[static_cast<size_t>(r)], &s.Y1Sel},
                                                                   {cY2[static_cast<size_t>(r)], &s.Y2Sel}};
            for (const auto& [box, list] : axes)
                if (list->IndexOf(id, at)) {
                    box->setChecked(true);
                    chosen = true;
                }
        }
        // A chosen variable's title stands out.
        QFont font = label->font();
        font.setBold(chosen);
        label->setFont(font);
    }
    // The line above the first charge variable (not above the first row).
    const int chargeRow = rows.FirstChargeRow;
    LineProcVar->setVisible(chargeRow >= 2 && chargeRow <= kVariableRows);
    if (LineProcVar->isVisible()) {
        // Rows were just shown or hidden, which only schedules a new layout. Activating it now
        // makes the positions read below current.
        if (layout()) layout()->activate();
        // chargeRow counts from 1 and the arrays from 0. The line runs from the left edge of the
        // labels to the right edge of the Y2 box, 2 pixels above this row's boxes.
        const QCheckBox* box = cX[static_cast<size_t>(chargeRow - 1)];
        const QWidget* lastBox = cY2[static_cast<size_t>(chargeRow - 1)];
        LineProcVar->setGeometry(lUnit[0]->x(), box->y() - 2, lastBox->geometry().right() - lUnit[0]->x(), 1);
        LineProcVar->raise();
    }
    Updating = false;
    // Runs after each redraw, so the combo follows the ticks whichever way they changed.
    ShowMatchingRepresentation();
}

// Carries a user's tick into the model. Calls made while the code sets the boxes, without a
// current file or for an empty row do nothing.
void TLegendWin::RowClicked(int axis, int row, bool checked) {
    if (Updating || !Model.IsUsed(Model.CurrentSlot)) return;
    const int var = RowVars[static_cast<size_t>(row)];
    if (var == 0) return;
    if (checked) {
        Model.RowChecked(var, axis);
    } else if (axis != 0 && !Model.SameUnits) {
        Model.DeselectSlotVar(var, Model.CurrentSlot, axis);
    } else {
        // Taking away an X variable, or any variable while the selection is common, applies to all
        // files. With three files and SameUnits off, unticking Y1 in file 2 changes file 2 alone,
        // but unticking X there removes that variable from the X lists of files 1 to 3.
        for (int s = 1; s <= Model.Count(); ++s)
            Model.DeselectSlotVar(var, s, axis);
    }
    // The boxes are set again from the model, so they show what it accepted and any other ticks it
    // changed along the way.
    ShowFileVariables();
}

// Shows the name that fits the current slot's ticks and the graph's own axis processes, and takes
// over that representation's processes and scale. A name found in neither list leaves the
// Chosen... values as they were.
void TLegendWin::ShowMatchingRepresentation() {
    if (!Model.IsUsed(Model.CurrentSlot)) return;
    const std::string name =
        MatchingRepresentationName(Model.Slot(Model.CurrentSlot), Model.Mode3D, GraphEqualScale,
                                   GraphXProcess, GraphY1Process, GraphY2Process);
    QSignalBlocker block(cbGraph);
    int index = cbGraph->findText(platform::FromWin1252(name));
    if (index < 0) {
        // The name may be missing from the combo, which offers only representations the file can
        // draw; it is then added at the end so that it can be shown.
        cbGraph->addItem(platform::FromWin1252(name));
        index = cbGraph->count() - 1;
    }
    cbGraph->setCurrentIndex(index);
    int found = -1;
    for (const TGraphRepresentationManager* list : {&UserRepresentations(), &StandardRepresentations()})
        if (list->FindByName(name, found)) {
            const TGraphRepresentation r = list->GetRepresentation(found);
            ChosenXProcess = r.XProcess;
            ChosenY1Process = r.Y1Process;
            ChosenY2Process = r.Y2Process;
            ChosenEqualScale = r.EqualScale;
            break;
        }
}

// Offers only what the current file can draw, so it has to run on each change of file. Clearing
// the combo drops its selection, which ShowMatchingRepresentation sets again afterwards.
void TLegendWin::FillRepresentationCombo() {
    QSignalBlocker block(cbGraph);
    cbGraph->clear();
    // "Frequencies" only for a file that stores frequencies, "Stack" only for one that stores the
    // variables of stack elements (it then takes the place of "Frequencies" when that is hidden).
    bool hasFreq = false, hasStack = false;
    if (Model.IsUsed(Model.CurrentSlot)) {
        const TFileSlot& s = Model.Slot(Model.CurrentSlot);
        hasFreq = datafiles::HasVar(datafiles::kVarFreq_Hz, s.Vars);
        const std::vector<int> stored = datafiles::GetOfferedVars(s.Vars, s.File).Stored;
        hasStack =
            std::any_of(stored.begin(), stored.end(), [](int id) { return datafiles::IsStackEltVar(id); });
    }
    bFreqList->setVisible(hasFreq);
    bStack->setVisible(hasStack);
    if (Model.IsUsed(Model.CurrentSlot)) {
        const TFileSlot& s = Model.Slot(Model.CurrentSlot);
        for (const TGraphRepresentationManager* list : {&StandardRepresentations(), &UserRepresentations()})
            for (int i = 0; i < list->Count(); ++i) {
                const TGraphRepresentation r = list->GetRepresentation(i);
                if (r.Name.empty() || r.Name == "Selector...") continue;
                int found = 0;
                // A representation is left out when the file lacks its X, its Y1 or a Y2 it asks
                // for. Y2Var 0 means it has no second axis: with X and Y1 found, it is offered.
                if (!FindAvailableVarAnyKind(r.XVar, s.Vars, s.File, found) ||
                    !FindAvailableVarAnyKind(r.Y1Var, s.Vars, s.File, found) ||
                    (r.Y2Var != 0 && !FindAvailableVarAnyKind(r.Y2Var, s.Vars, s.File, found)))
                    continue;
                cbGraph->addItem(platform::FromWin1252(r.Name));
                // The names of user representations in blue.
                if (int user = -1; UserRepresentations().FindByName(r.Name, user))
                    cbGraph->setItemData(cbGraph->count() - 1, QBrush(Qt::blue), Qt::ForegroundRole);
            }
    }
    // Added with or without a file, so the combo is not left empty.
    cbGraph->addItem("Custom");
}

// Applies the representation the user picked to the ticks. "Custom" applies nothing and goes back
// to the name that matches the present ticks; a name in neither list is ignored.
void TLegendWin::cbGraphClick(const std::string& name) {
    if (QString::fromLatin1(name.c_str()).compare("Custom", Qt::CaseInsensitive) == 0) {
        ShowMatchingRepresentation();
        return;
    }
    int index = -1;
    const TGraphRepresentationManager* list = nullptr;
    if (StandardRepresentations().FindByName(name, index))
        list = &StandardRepresentations();
    else if (UserRepresentations().FindByName(name, index))
        list = &UserRepresentations();
    if (!list) return;
    const TGraphRepresentation r = list->GetRepresentation(index);
    const bool ok = Model.ApplyRepresentationToSelection(r, cSameUnits->isChecked());
    {
        QSignalBlocker block(cSameUnits);
        cSameUnits->setChecked(Model.SameUnits);
    }
    ShowFileVariables();
    // These follow ShowFileVariables on purpose: it matches the new ticks to a representation and
    // may overwrite the Chosen... values with those of another one that has the same variables.
    // What the user picked must win.
    ChosenXProcess = r.XProcess;
    ChosenY1Process = r.Y1Process;
    ChosenY2Process = r.Y2Process;
    ChosenEqualScale = r.EqualScale;
    {
        QSignalBlocker block(cbGraph);
        // The redraw may have selected another matching name, so the picked one is set again. When
        // it could not be applied fully the combo shows no entry.
        cbGraph->setCurrentIndex(ok ? cbGraph->findText(platform::FromWin1252(name)) : -1);
    }
    // The representations drawn per frequency ask for the frequencies when none are chosen yet.
    if (list == &StandardRepresentations() && (name == "|Z| vs. t" || name == "Mott-Schottky") &&
        Model.IsUsed(Model.CurrentSlot) && Model.Slot(Model.CurrentSlot).FreqSel.empty())
        bFreqListClick();
}

// Beeps when there is no current file or it stores no frequency. The dialog starts from the slot's
// present frequencies, and cancelling keeps them. Also called by cbGraphClick for representations
// drawn per frequency.
void TLegendWin::bFreqListClick() {
    if (!Model.IsUsed(Model.CurrentSlot) ||
        !datafiles::HasVar(datafiles::kVarFreq_Hz, Model.Slot(Model.CurrentSlot).Vars)) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        return;
    }
    TFileSlot& s = Model.Slot(Model.CurrentSlot);
    TSelFreqWin dialog(this);
    dialog.LoadFile(s.Vars, s.File, s.FreqSel);
    if (dialog.exec() != QDialog::Accepted) return;
    foundation::TSingleList checked;
    dialog.GetCheckedFrequencies(checked);
    s.FreqSel = checked.Items();
    // Runs after the current slot has its new frequencies, as these are the ones to pass on to the
    // other files.
    if (cSameUnits->isChecked()) Model.SpreadFrequencySelection();
}

void TLegendWin::bStackClick() {
    if (!Model.IsUsed(Model.CurrentSlot)) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        return;
    }
    const TFileSlot& s = Model.Slot(Model.CurrentSlot);
    TSelStackEltsWin dialog(this);
    dialog.Fill(s.Vars, s.XSel, s.Y1Sel, s.Y2Sel);
    // With no stack element to offer, the user hears a beep instead of getting an empty dialog.
    if (dialog.clStackElts->count() == 0) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
        return;
    }
    if (dialog.exec() != QDialog::Accepted) return;
    Model.SelectStackElements(dialog.CheckedElements());
    // Stack elements are variables with rows of their own, so unlike after a choice of frequencies
    // the ticks have to be redrawn.
    ShowFileVariables();
}

void TLegendWin::bEditUserSelectionClick() {
    std::string name = platform::ToWin1252(cbGraph->currentText());
    int index = -1;
    if (!EditGraphRepresentations(name, kRepresentationNameCapacity, index)) return;
    // The editor may have added, renamed or removed representations, so the combo is refilled
    // before the name is looked up in it.
    FillRepresentationCombo();
    {
        QSignalBlocker block(cbGraph);
        foundation::SelectComboTextOr(cbGraph, name, "Custom");
    }
    // Selecting an entry from code does not emit activated, so the choice is applied by a direct
    // call. If the name is gone, the combo stands at "Custom" and the ticks stay as they are.
    cbGraphClick(platform::ToWin1252(cbGraph->currentText()));
}

void TLegendWin::bRemoveClick() {
    if (!Model.Remove(Model.CurrentSlot)) return;
    bUndo->setEnabled(true);
    RebuildFileList();
}

// Undo works for one step: a removal enables the button, and taking it back disables it again.
void TLegendWin::bUndoClick() {
    if (!Model.Undo()) return;
    bUndo->setEnabled(false);
    RebuildFileList();
}

// Applies the selection to the dialog's graph, or to a graph in a new window when there is none.
// Each early return leaves the dialog open with Model intact, so the user can correct the choice.
void TLegendWin::bOKClick() {
    if (Model.Count() == 0) {
        foundation::MyMessageBox("No file selected", Model.Caption,
                                 platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    TFileSelection entries;
    if (!Model.BuildSelectionEntries(entries)) return;
    TTeeGraph* graph = Graph();
    // The graph may sit in a window of another kind. window is then null, no new window is opened,
    // and the selection is applied without bringing a window to the front or binding it to
    // channels.
    TTeeGraphWin* window = graph ? dynamic_cast<TTeeGraphWin*>(graph->GraphWin()) : nullptr;
    if (window) {
        window->BringParentToFront();
    } else if (!graph) {
        window = GraphWinManager().NewGraphWin(3);
        graph = window ? window->AddGraph() : nullptr;
        if (!graph) return;
        GraphPtr = graph;
    }
    foundation::UserSettings().SameFileUnits = cSameUnits->isChecked();
    foundation::UserSettings().HideStateByte = cHideStateByte->isChecked();
    // Becomes 1 as soon as one selected entry is tied to a frequency; entries that are not
    // selected do not count.
    uint8_t frequencySelection = 0;
    for (const TFileSelectionEntry& e : entries)
        if (e.Selected && e.frequency != 0) frequencySelection = 1;
    // Keeping the axis processes makes sense only if the graph showed files. For an empty graph
    // the Graph... values are all 0 and would override those of the chosen representation.
    const bool keep = ckbKeepPrevProc->isChecked() && GraphShowedFiles;
    // The record goes on without a name and without variables: the chosen files give them.
    TGraphRepresentation rep;
    MakeRepresentationRec(frequencySelection, keep ? GraphEqualScale : ChosenEqualScale,
                          keep ? GraphXProcess : ChosenXProcess, keep ? GraphY1Process : ChosenY1Process,
                          keep ? GraphY2Process : ChosenY2Process, Model.Mode3D ? 1 : 0, "", "", "", rep);
    // The last argument is the reverse of the box: with "keep previous zoom" unticked it is true.
    graph->ApplyFileSelection(entries, rep, !ckbKeepPrevZoom->isChecked());
    if (window) window->BindToChannels();
    // accept does not pass through reject, so the deletion of temporary files there does not run
    // for files the graph may now be showing.
    Model.Clear();
    accept();
}

void TLegendWin::bCancelClick() {
    reject();
}

// QDialog also calls this for Esc and for closing the window, so the clean-up stands here and not
// in bCancelClick.
void TLegendWin::reject() {
    // Cancel, Esc or the window closed: the temporary files of converted text files go.
    for (const std::string& f : Model.TempFiles)
        platform::DeleteFile(f);
    Model.Clear();
    // The names go only after the files are deleted, so a later cancel does not try to delete the
    // same paths again.
    Model.TempFiles.clear();
    QDialog::reject();
}

} // namespace lu::graphs
