/*
 * Lets the user correct a data file's surface area and mass in a modal dialog and carries the
 * values into the record, the file and the charts. The chart's command edits a copy of a trace's
 * record through a bound editor, then marks and rebuilds the traces of that file; queued requests
 * end in the same command, one file after another. The dialog must be filled before it is shown,
 * because OK writes through the record pointer remembered then. Applying values changes the record
 * first and the file second, so the record keeps them even when the file cannot take them.
 */
#include "graphs/windows/ui/WarnSurf.h"
#include "platform/Win1252.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "datafiles/DataFileOpen.h"
#include "datafiles/SettingsModule.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/ui/LuUtilsUi.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/Services.h"
#include "graphs/model/VariableUnits.h"
#include "graphs/windows/Services.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "platform/Folders.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

using C = datafiles::TCellCharacteristics;

// The smallest value a field accepts, and also its precision and starting value, so neither
// quantity can be entered as zero.
constexpr double kMinCellValue = 0.001;
constexpr double kMaxCellValue = 1e9;
constexpr size_t kWholePathShown = 50; // longer paths show the file name only
constexpr const char* kNoCellFile = "Cannot update cell characteristics : invalid file selected !";

foundation::TNumEdit* CellValueEdit(QWidget* parent, const char* name) {
    auto* edit = new foundation::TNumEdit(parent);
    edit->setObjectName(name);
    edit->ValueReal = true;
    edit->SetValueDigits(3);
    edit->SetValuePrecision(kMinCellValue);
    edit->SetMaxValue(kMaxCellValue);
    edit->SetMinValue(kMinCellValue);
    edit->SetValueNoBeep(kMinCellValue);
    edit->setMinimumWidth(110);
    return edit;
}

// The adapter lives only for this call; the entries it adds stay in the box. Their order matters,
// because a record's unit code is used directly as the row index and the chosen row is stored back
// as the code.
QComboBox* UnitCombo(QWidget* parent, const char* name, void (*fill)(foundation::IComboItems*)) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    foundation::TComboBoxAdapter items(box);
    fill(&items);
    return box;
}

// The file the user knows: the text file opened when the data come from a converted copy and it
// still exists, else the data file; empty when neither exists.
std::string ShownFileName(const foundation::TDataFileRec& file) {
    if (!file.UserFileName.empty() && platform::FileExists(file.UserFileName)) return file.UserFileName;
    if (!file.FileName.empty() && platform::FileExists(file.FileName)) return file.FileName;
    return {};
}

// Cuts after the last slash of either kind, so "data\run/a.dat" gives "a.dat"; a name without a
// slash comes back whole.
std::string WithoutFolder(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TfWarnSufMassWin::TfWarnSufMassWin(QWidget* parent) : QDialog(parent) {
    setObjectName("fWarnSufMassWin");
    setWindowTitle("Edit parameters");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("File :", this));
    mmoFileName = new QPlainTextEdit(this);
    mmoFileName->setObjectName("mmoFileName");
    mmoFileName->setReadOnly(true);
    mmoFileName->setFixedHeight(mmoFileName->fontMetrics().lineSpacing() * 3 + 10);
    layout->addWidget(mmoFileName);
    layout->addWidget(new QLabel("Parameters :", this));
    auto* grid = new QGridLayout();
    neSurfaceArea = CellValueEdit(this, "neSurfaceArea");
    cmboSurfAreaUnit = UnitCombo(this, "cmboSurfAreaUnit", &foundation::FillAreaUnits);
    neCharacteristicMass = CellValueEdit(this, "neCharacteristicMass");
    cmboCharacteristicMassUnit = UnitCombo(this, "cmboCharacteristicMassUnit", &foundation::FillMassUnits);
    grid->addWidget(new QLabel("Electrode surface area :", this), 0, 0);
    grid->addWidget(neSurfaceArea, 0, 1);
    grid->addWidget(cmboSurfAreaUnit, 0, 2);
    grid->addWidget(new QLabel("Characteristic mass :", this), 1, 0);
    grid->addWidget(neCharacteristicMass, 1, 1);
    grid->addWidget(cmboCharacteristicMassUnit, 1, 2);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    layout->addWidget(buttons);
    // OK goes through btnOKClick, which applies the values and then closes the dialog itself;
    // connecting it straight to accept would close without storing anything.
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject); // Esc acts the same
}

// Keeps the pointer, not a copy, so the record must live until the dialog has closed.
bool TfWarnSufMassWin::EditCellCharacteristics(foundation::TDataFileRec* file) {
    const std::string shown = file ? ShownFileName(*file) : std::string();
    if (shown.empty()) {
        ReportNoCellCharFile();
        return false;
    }
    Edited = file;
    // The limit counts the bytes of the stored name: a path of 50 is shown whole, one of 51 loses
    // its folder.
    mmoFileName->setPlainText(
        platform::FromFileName(shown.size() <= kWholePathShown ? shown : WithoutFolder(shown)));
    // Shown with three decimals; a field the user leaves as it is stores the file's value back unrounded.
    neSurfaceArea->ShowStoredValue(file->Area);
    neCharacteristicMass->ShowStoredValue(file->Mass);
    // A unit code without a row selects nothing, and the resulting -1 makes OK keep the stored
    // unit. With four rows, code 3 selects the last and code 4 gives -1.
    cmboSurfAreaUnit->setCurrentIndex(file->AreaUnit < cmboSurfAreaUnit->count() ? file->AreaUnit : -1);
    cmboCharacteristicMassUnit->setCurrentIndex(
        file->MassUnit < cmboCharacteristicMassUnit->count() ? file->MassUnit : -1);
    return true;
}

void TfWarnSufMassWin::btnOKClick() {
    // Without a remembered record there is nothing to apply, so OK ends as Cancel does.
    if (!Edited) {
        reject();
        return;
    }
    // The units go in as surface then mass, but the values as mass then area. Both values are
    // floats, so a swap would compile unnoticed.
    Outcome = UpdateCellCharacteristics(*Edited, cmboSurfAreaUnit->currentIndex(),
                                        cmboCharacteristicMassUnit->currentIndex(),
                                        static_cast<float>(neCharacteristicMass->StoredValue()),
                                        static_cast<float>(neSurfaceArea->StoredValue()));
    accept();
}

ECellCharWrite UpdateCellCharacteristics(foundation::TDataFileRec& file, int surfaceUnit, int massUnit,
                                         float mass, float area) {
    // The record is changed before the file is looked at, so every return below leaves the new
    // values in it.
    file.AreaSet = 1;
    file.Area = area;
    if (surfaceUnit != -1) file.AreaUnit = static_cast<uint8_t>(surfaceUnit);
    file.MassSet = 1;
    file.Mass = mass;
    if (massUnit != -1) file.MassUnit = static_cast<uint8_t>(massUnit);
    RememberGivenSurfaceMass(file);

    const std::string name = datafiles::GetFileOrigName(file); // the file system's bytes, never a shown form
    datafiles::TCellCharacteristics stored;
    int16_t expCode = 0;
    // Loading also yields the code that the later write must be given, so the file is read even
    // though both values are about to be replaced.
    if (!platform::FileExists(name) || !datafiles::LoadCellCharOfFile(name, stored, expCode))
        return ECellCharWrite::Failed;
    // Starting from the stored block preserves the characteristics that are not edited here; a
    // unit of -1 likewise leaves its stored byte alone.
    datafiles::TCellCharacteristics wanted = stored;
    wanted.SetF32(C::oSurface, area);
    wanted.SetF32(C::oCharMass, mass);
    if (surfaceUnit != -1) wanted.SetU8(C::oSurfaceUnit, static_cast<uint8_t>(surfaceUnit));
    if (massUnit != -1) wanted.SetU8(C::oMassUnit, static_cast<uint8_t>(massUnit));
    // Compared before the recording test, so a running file that already holds the values counts
    // as Unchanged and causes no message.
    if (datafiles::SameCellCharacteristics(wanted, stored)) return ECellCharWrite::Unchanged;
    if (IsFileRunning(name)) return ECellCharWrite::Running;
    return datafiles::UpdateFileCellChar(name, expCode, true, wanted) ? ECellCharWrite::Written
                                                                      : ECellCharWrite::Failed;
}

void ReportNoCellCharFile() {
    foundation::MyMessageBox(kNoCellFile, "Error", platform::MB_OK | platform::MB_ICONWARNING);
}

bool EditSurfaceMass(foundation::TDataFileRec& file) {
    // Taken before the dialog opens, because OK writes straight into the record and the answer at
    // the end needs the old values.
    const float area = file.Area, mass = file.Mass;
    const uint8_t areaUnit = file.AreaUnit, massUnit = file.MassUnit;
    TfWarnSufMassWin dialog(QApplication::activeWindow());
    if (!dialog.EditCellCharacteristics(&file)) return false;
    // A bound service replaces exec and must answer with a QDialog result code, since only
    // Accepted counts as OK.
    const auto modal = GraphWinServices().SurfaceMassModal.Get();
    const int result = modal ? modal(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    const std::string name = platform::ReadableName(datafiles::GetFileOrigName(file));
    if (dialog.WriteOutcome() == ECellCharWrite::Running)
        foundation::MyMessageBox("The file " + name +
                                     " is being recorded : it was not changed, the new values hold for "
                                     "this session only !",
                                 "Ondrix", platform::MB_OK | platform::MB_ICONWARNING);
    else if (dialog.WriteOutcome() == ECellCharWrite::Failed)
        foundation::MyMessageBox("Cannot write the cell characteristics into the file " + name +
                                     " : it was not changed, the new values hold for this session only !",
                                 "Error", platform::MB_OK | platform::MB_ICONWARNING);
    // Answers for the record, not the file: a failed write still gives true when a value differs.
    // The "set" flags are not compared, so OK with the same values gives false.
    return file.Area != area || file.Mass != mass || file.AreaUnit != areaUnit || file.MassUnit != massUnit;
}

void TTeeGraph::EditSurfaceMassOf(TChartTrace* trace) {
    if (RefusedWhileFitRuns()) return;
    if (!trace) {
        ReportNoCellCharFile();
        return;
    }
    const auto editor = GraphModelServices().SurfaceMassEditor.Get();
    if (!editor) return;
    // The model's record holds the cell values the last rebuild read from the file.
    foundation::TDataFileRec file = trace->ModelTrace().FileRecord;
    file.Cache.clear();
    // The editor works on the local copy; the traces' own records change only in the steps that
    // follow.
    const bool changed = editor(file);
    // The editor is a bound service, so the values are remembered here whether or not it did so
    // itself. A cancelled edit also gets here when a flag was already set.
    if (file.AreaSet || file.MassSet) RememberGivenSurfaceMass(file);
    // The given flags hold at once, also when the values stayed the same.
    for (int i = 0; i < Traces2D->Count(); ++i)
        if (foundation::SameText(Traces2D->At(i)->ModelTrace().FileRecord.FileName, file.FileName))
            ApplyGivenSurfaceMass(Traces2D->At(i)->ModelTrace().FileRecord);
    if (!changed) return;
    RebuildKeepingTools([&] { List2D->RebuildFile(file.FileName); });
    mnuAutoScaleXYClick();
    // The rebuild may have made the file's traces anew: `trace` is not read past this point.
    bool selected = false;
    // Looks the traces up again by file name, since a selection can only be judged on those that
    // exist after the rebuild. The analysis is recalculated only if one of them has a selection.
    for (int i = 0; i < Traces2D->Count(); ++i)
        if (foundation::SameText(Traces2D->At(i)->ModelTrace().FileRecord.FileName, file.FileName) &&
            Traces2D->At(i)->ModelTrace().HasGraphSelection())
            selected = true;
    if (selected)
        if (const auto calculate = GraphModelServices().AnalysisCalculate.Get()) calculate(false);
    if (const auto update = GraphModelServices().UpdateAnalysisSelection.Get()) update();
}

// At most one pass is pending. Calls made before it runs add nothing, as that pass takes the
// requests waiting at that time.
void QueueSurfaceMassRequests() {
    static bool queued = false;
    if (queued || !qApp) return;
    queued = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            // Cleared before an editor opens: a modal dialog runs its own event loop, and a
            // request arriving meanwhile must be able to queue another pass.
            queued = false;
            for (const std::string& name : TakeSurfaceMassRequests()) {
                TTeeGraphWin* win = GraphWinManager().FindFileWin(name);
                // Slots count from 1. The search stops at the first graph with a trace of the
                // file, so the user is asked once per file; without a window the loop does not run
                // and the request is dropped.
                for (int slot = 1; win && slot <= win->GraphCount(); ++slot) {
                    TTeeGraph* graph = win->GetGraph(slot);
                    TChartTrace* trace = graph ? graph->FindFileTrace(name) : nullptr;
                    if (!trace) continue;
                    graph->EditSurfaceMassOf(trace);
                    break;
                }
            }
        },
        Qt::QueuedConnection);
}

} // namespace lu::graphs
