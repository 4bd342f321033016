// The graph's commands by number, for the graph window's toolbar and menus, with their enabled
// state; hiding and showing points; saving the selected trace's data file under another name; the
// cycle, loop, pad and shot shown; the axis-label rule.
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include "datafiles/VarIds.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "foundation/UserSettings.h"
#include "graphs/model/Services.h"
#include "graphs/windows/ChartCommandIds.h"
#include "graphs/windows/ui/ChartHelpers.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/model/TracesList.h"
#include "graphs/windows/ui/GraphSetupControler.h"
#include "graphs/windows/ui/GraphZoom.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeePrint.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtFileChooserService.h"
#include "platform/ui/QtText.h"
#include "catalogue/TechniqueTables.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

// Extension with its dot, in capitals: "run.kxr" gives ".KXR". A dot that lies before the last
// separator belongs to a folder, so "/data.v2/run" gives an empty text. Both kinds of slash count
// as separators.
std::string UpperExt(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = name.substr(dot);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented characters can have where char is signed.
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

} // namespace

// Shows the dialog modally and returns the chosen name, or nullopt when it is cancelled. On
// acceptance it also writes the chosen filter back into the request, where the caller reads it to
// remember it for the next time.
std::optional<std::string> ExecuteSaveDataFileDialog(TSaveDataFileRequest& request) {
    // Each kind of file named once with its patterns (a description that already shows them in parentheses
    // is not given a second pair).
    const QStringList filters = platform::QtNameFilters(request.Filter);
    // The folder and the name are paths: handed over as the file system names them, not as stored texts.
    QFileDialog dialog(QApplication::activeWindow(), platform::FromWin1252(request.Title),
                       platform::DialogPath(request.InitialDir));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1, the list from 0: 2 selects filters[1]. An index out of range,
    // such as a stale stored setting, leaves the dialog's own default.
    if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    dialog.selectFile(platform::FromFileName(request.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Back to counting from 1. A filter that is not in the list gives indexOf = -1 and so 0, which
    // the range test above ignores on the next call.
    request.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return platform::DialogAnswer(dialog.selectedFiles().front(), request.FileName);
}

void TTeeGraph::ConnectCommandItems() {
    // Finds an item by its object name and connects it; a name the menu lacks is skipped silently,
    // so a renamed item simply stops working. The handler is captured by value because the
    // connection outlives this function. Exceptions end in a beep, since they must not travel
    // through Qt's event loop.
    auto on = [this](const char* name, auto handler) {
        if (QAction* a = Popup2D->findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler] {
                try {
                    (this->*handler)();
                } catch (...) {
                    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
                }
            });
    };
    on("mnuHideSelectedPts", &TTeeGraph::mnuHideSelectedPtsClick);
    on("mnuShowAllPts", &TTeeGraph::mnuShowAllPtsClick);
    on("mnuHideOCVpoints", &TTeeGraph::mnuHideOCVpointsClick);
    on("mnuSaveDataFileAs", &TTeeGraph::mnuSaveDataFileAsClick);
    on("mnuZoomBack", &TTeeGraph::mnuZoomBackClick);
    on("mnuCopyZSimpWin", &TTeeGraph::mnuCopyZSimpWinClick);
    on("mnuCopyCondecon", &TTeeGraph::mnuCopyCondeconClick);
    // The copies of the 2D and the 3D chart.
    const std::tuple<QMenu*, const char*, void (TTeeGraph::*)(bool), bool> copies[] = {
        {Popup2D, "mnuCopyGraph", &TTeeGraph::mnuCopyGraphClick, false},
        {Popup2D, "mnuCopyGraphAdv", &TTeeGraph::mnuCopyGraphAdvClick, false},
        {Popup2D, "mnuCopyData", &TTeeGraph::mnuCopyDataClick, false},
        {Popup3D, "mnuCopyGraph3D", &TTeeGraph::mnuCopyGraphClick, true},
        {Popup3D, "mnuCopyGraphAdv3D", &TTeeGraph::mnuCopyGraphAdvClick, true},
        {Popup3D, "mnuCopyData3D", &TTeeGraph::mnuCopyDataClick, true},
    };
    // Same pattern as above, for handlers that also need to know which chart was meant: one
    // handler serves both menus, and the flag says whether the copy is of the 3D chart.
    for (const auto& [menu, name, handler, in3D] : copies)
        if (QAction* a = menu->findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler = handler, in3D = in3D] {
                try {
                    (this->*handler)(in3D);
                } catch (...) {
                    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
                }
            });
    on("mnuAutoScaleXY", &TTeeGraph::mnuAutoScaleXYClick);
    on("mnuAutoScaleX", &TTeeGraph::mnuAutoScaleXClick);
    on("mnuAutoScaleY1", &TTeeGraph::mnuAutoScaleY1Click);
    on("mnuAutoScaleY2", &TTeeGraph::mnuAutoScaleY2Click);
    on("mnuDisplayChannelSettings", &TTeeGraph::mnuDisplayChannelSettingsClick);
    // The number in the item's name, 1 to 16, is also the channel given to the handler.
    for (int k = 1; k <= 16; ++k)
        if (QAction* a = Popup2D->findChild<QAction*>(QString("mnuLoadSettingsOnChannel_%1").arg(k)))
            connect(a, &QAction::triggered, this, [this, k] { mnuLoadSettingsOnChannelClick(k); });

    const std::pair<const char*, uint8_t> modes[] = {{"mnuScroll", kMouseScroll},
                                                     {"mnuSelection", kMouseSelection},
                                                     {"mnuZoomPlus", kMouseZoomIn},
                                                     {"mnuZoomMinus", kMouseZoomOut},
                                                     {"mnuCursorSnap", kMouseCursor}};
    // The mode is requested from the host and not set here; a graph without a host ignores the
    // click.
    for (auto [name, mode] : modes)
        if (QAction* a = Popup2D->findChild<QAction*>(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, mode = mode] {
                if (Host) Host->RequestMouseMode(mode);
            });

    // The analysis tools, by the analysis window's page.
    QMenu* analysis = Popup2D->findChild<QMenu*>("mnuAnalysis");
    // Everything below belongs to the submenu, so connections that do not depend on it must stand
    // above this return.
    if (!analysis) return;
    // Item name, caption and the page number handed to ShowAnalysis. The numbers are not
    // consecutive (16 is followed by 19), so the number must be written out for each entry and
    // cannot be taken from its position.
    const std::tuple<const char*, const char*, int> tools[] = {
        {"mnuLinearFit", "Linear Fit...", 0},
        {"mnuCircleFit", "Circle Fit...", 1},
        {"mnuIntegral", "Integral...", 2},
        {"mnuMinMax", "Min Max...", 3},
        {"mnuRpFit", "Rp Fit...", 4},
        {"mnuTafelFit", "Tafel Fit...", 5},
        {"mnuPeakAnalysis", "Peak Analysis...", 6},
        {"mnuWaveAnalysis", "Wave Analysis...", 7},
        {"mnuMottSchottky", "Mott-Schottky...", 8},
        {"mnuSmooth", "Smooth...", 9},
        {"mnuZfit", "Z fit...", 10},
        {"mnuZSim", "Z Sim...", 11},
        {"mnuKK", "Kramers-Kronig...", 12},
        {"mnuENA", "Electrochemical Noise Analysis...", 13},
        {"mnuFourierAnalysis", "Fourier Transform...", 14},
        {"mnuLinearInterpolation", "Linear Interpolation...", 15},
        {"mnuSubstractFiles", "Subtract Files...", 16},
        {"mnuFilter", "Filter...", 19},
        {"mnuCorrSim", "Corr. Sim...", 20},
        {"mnuRpvsSinAmplFit", "VASP Fit...", 21},
        {"mnuMultiExpSim", "Multi-exponential Sim...", 22},
        {"mnuMultiExpFit", "Multi-exponential fit...", 23},
        {"mnuHarmonicsAnalysis", "CASP Fit...", 24},
        {"mnuCVsim", "CV Sim ...", 25},
        {"mnuCVfit", "CV Fit...", 26},
    };
    for (const auto& [name, caption, tool] : tools) {
        // Unlike the items above, which are looked up, these are added here through AddItem and
        // then connected.
        QAction* a = AddItem(analysis, name, caption);
        connect(a, &QAction::triggered, this, [tool = tool] {
            // The service is fetched at the click and not while connecting, so one that is
            // installed later is still found. Without one the click does nothing.
            if (auto show = GraphModelServices().ShowAnalysis.Get()) show(tool);
        });
    }
}

// Runs a command by its number, mostly through the same handlers that the menu items use, so
// toolbar and menu behave alike. It does not ask IsFunctionEnabled; the handlers have to cope with
// a missing trace or a running fit themselves.
void TTeeGraph::FunctionExecute(uint8_t n) {
    try {
        switch (n) {
        case kChartZoomBack:
            return mnuZoomBackClick();
        case kChartAddGraph:
            return mnuAddGraphClick();
        case kChartRemoveGraph:
            return mnuRemoveGraphClick();
        case kChartShowAllPoints:
            return mnuShowAllPtsClick();
        case kChartHideSelectedPoints:
            return mnuHideSelectedPtsClick();
        case kChartCopyGraph:
            return mnuCopyGraphClick(false);
        case kChartCopyGraphAdvanced:
            return mnuCopyGraphAdvClick(false);
        case kChartCopyData:
            return mnuCopyDataClick(false);
        case kChartCopyZData:
            return mnuCopyZSimpWinClick();
        case kChartCopyEITData:
            return mnuCopyCondeconClick();
        case kChartAdvancedProperties:
            return;
        case kChartPasteComment:
            return mnuPastefromclipboardClick(false);
        case kChartGraphProperties:
            // Triggered through the menu item, so whatever is connected to that item runs; without
            // the item nothing happens.
            if (QAction* a = Popup2D->findChild<QAction*>("mnuGraphProperties")) a->trigger();
            return;
        case kChartFilesSelection:
            return mnuFilesSelectionClick();
        case kChartLoadFiles:
            return mnuLoadFilesClick();
        case kChartAddFiles:
            return mnuAddFilesClick();
        case kChartAutoScaleX:
            return mnuAutoScaleXClick();
        case kChartAutoScaleY1:
            return mnuAutoScaleY1Click();
        case kChartAutoScaleY2:
            return mnuAutoScaleY2Click();
        case kChartAutoScaleXY:
            return mnuAutoScaleXYClick();
        case kChartHideOCVPoints:
            if (QAction* a = Popup2D->findChild<QAction*>("mnuHideOCVpoints")) {
                // The handler reads the item's check mark, so the mark is flipped first.
                // setChecked does not emit triggered, hence the direct call, and the handler runs
                // just once.
                a->setChecked(!a->isChecked());
                mnuHideOCVpointsClick();
            }
            return;
        case kChartFillRepresentations:
            if (Host) Host->FillRepresentationList();
            return;
        case kChartApplyRepresentation:
            if (Host) ApplyRepresentationByName(Host->RepresentationText());
            return;
        case kChartPrint:
            return PrintGraph(this);
        case kChartLog:
            return mnuLOGClick();
        case kChartReport:
            return mnuReportClick();
        case kChartEditSurfaceMass:
            // With no trace selected the function receives nullptr.
            return EditSurfaceMassOf(Traces2D ? Traces2D->SelectedTrace() : nullptr);
        case kChartSaveDataFileAs:
            return mnuSaveDataFileAsClick();
        case kChartRemoveTrace:
            return mnuRemoveTraceClick();
        default:
            // A number without a case is reported with its value, which helps to find a toolbar
            // entry that was given a wrong number.
            foundation::ReportMessageDefault(
                "TTeeGraph.FunctionExecute() : undefined function selected : " + std::to_string(n) + " !",
                true);
        }
    } catch (...) {
        platform::MessageBoxes().Beep(platform::EBeepKind::Default);
    }
}

// Works the answer out afresh from the graph's present state, with no side effects. Numbers
// without a case answer false, and these include commands that FunctionExecute can run, such as
// printing and automatic scaling; false therefore does not mean that the command is unknown.
bool TTeeGraph::IsFunctionEnabled(uint8_t n) const {
    const TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    switch (n) {
    case kChartZoomBack:
        return Zoom2D && Zoom2D->CanZoomBack();
    case kChartAddGraph:
        // The graph must sit in its host, the window holds at most four graphs (with three another
        // may be added, with four not), and the 3D view rules it out.
        return Host && Host->GraphIndex(this) >= 0 && Host->GraphCount() < 4 && !Show3D;
    case kChartRemoveGraph:
        // Possible only while the active slot is 2 or higher, so the graphs in the slots below
        // that cannot be removed by this command.
        return Host && Host->GraphIndex(this) >= 0 && Host->ActiveGraphSlot() >= 2 && !Show3D;
    case kChartShowAllPoints:
        return t && t->ModelTrace().HasHiddenPoints();
    case kChartHideSelectedPoints:
        return t && t->ModelTrace().HasSelection();
    case kChartCopyGraph:
    case kChartCopyGraphAdvanced:
    case kChartCopyData:
    case kChartWithTraces21:
        return TraceCount() > 0;
    case kChartCopyZData: {
        if (!t) return false;
        // An impedance technique is enough by itself. Files of other techniques qualify through
        // their variables: frequency, real part and negative imaginary part must all be there.
        if (catalogue::IsImpedanceTechnique(t->FileRecord().ExpCode)) return true;
        const auto& v = t->FileVars();
        auto has = [&v](int id) {
            // Bounded by the stated number of variables and by the size of the array, so a record
            // that claims more variables than the array holds is not read past its end.
            for (int i = 0; i < v.NbVar && i < static_cast<int>(v.VarIds.size()); ++i)
                if (v.VarIds[static_cast<size_t>(i)] == id) return true;
            return false;
        };
        return has(datafiles::kVarFreq_Hz) && has(datafiles::kVarReZ_Ohm) && has(datafiles::kVarMinusImZ_Ohm);
    }
    case kChartCopyEITData: {
        if (!t) return false;
        const TStandardColumns& c = t->ModelTrace().StandardColumns;
        // A column number above 0 means that the column exists. Time and Ewe are required, and
        // either of the two current columns will do.
        return c[scTime] > 0 && c[scEwe] > 0 && (c[scI] > 0 || c[scMeanI] > 0);
    }
    case kChartHideOCVPoints:
        // Answers whether the style hides these points now, so it serves as the state of a toggle
        // rather than as permission to run the command.
        return Controler2D && Controler2D->Current().Style.HideOCVpts != 0;
    case kChartAdvancedProperties:
        return foundation::UserSettings().ShowGraphAdvanced;
    default:
        return false;
    }
}

// ---- points ------------------------------------------------------------------------------------------

void TTeeGraph::mnuHideSelectedPtsClick() {
    // Checked before anything changes, so that the points a running fit works on stay as they are.
    if (RefusedWhileFitRuns()) return;
    try {
        TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
        if (!t) return;
        t->ModelTrace().SetSelected(true);
        // The chart trace is filled again only when the model reports that points were hidden.
        if (t->ModelTrace().HideSelectedPoints()) t->ShowModelPoints();
        // Cursors and tools go before the redraw, so none is left standing on a point that has
        // just disappeared.
        ClearCursorsAndTools();
        RefreshMarks();
        ReplotChart(Chart2D);
    } catch (...) {
    }
}

void TTeeGraph::mnuShowAllPtsClick() {
    if (RefusedWhileFitRuns()) return;
    try {
        if (!Traces2D) return;
        QAction* ocv = Popup2D->findChild<QAction*>("mnuHideOCVpoints");
        // The OCV points are hidden by the graph's style and not by the trace, so showing the
        // trace's points would not bring them back. The mark is cleared first because the handler
        // takes the new state from it.
        if (ocv && ocv->isChecked()) {
            ocv->setChecked(false);
            mnuHideOCVpointsClick();
        }
        // The selected trace is fetched only now, after the refresh that the OCV handler may have
        // made. ShowModelPoints again runs only if the model reports a change.
        if (TChartTrace* t = Traces2D->SelectedTrace())
            RebuildKeepingTools([t] {
                if (t->ModelTrace().ShowAllPoints()) t->ShowModelPoints();
            });
        RefreshMarks();
        ReplotChart(Chart2D);
    } catch (...) {
    }
}

void TTeeGraph::mnuHideOCVpointsClick() {
    try {
        if (!Traces2D) return;
        // When this runs from the menu, Qt has already flipped the check mark. The style is
        // therefore read before the test for a running fit: it holds the state to which the mark
        // must return if the change is refused.
        QAction* ocv = Popup2D->findChild<QAction*>("mnuHideOCVpoints");
        TGraphStyle style;
        Controler2D->GetGraphStyle(style);
        if (RefusedWhileFitRuns()) {
            // The item shows what the graph still does.
            if (ocv) ocv->setChecked(style.HideOCVpts != 0);
            return;
        }
        // A missing item counts as not checked, so the points are shown.
        style.HideOCVpts = ocv && ocv->isChecked() ? 1 : 0;
        // The style is stored before the traces are refreshed, so that the refresh finds the new
        // setting.
        Controler2D->SetGraphStyle(style);
        RefreshTraces();
        RefreshMarks();
    } catch (...) {
    }
}

void TTeeGraph::mnuSaveDataFileAsClick() {
    if (RefusedWhileFitRuns()) return;
    TChartTrace* t = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (!t) return;
    // The copy is of the file as it is now: one replaced since it was drawn is shown (and told) first.
    GraphWinManager().FollowReplacedFiles(this);
    TTrace& m = t->ModelTrace();
    // These names are own copies: renameTraces changes the names held by the traces, while the old
    // data name is still needed to find them and the old names for the messages.
    const std::string dataName = t->FileRecord().FileName;
    const std::string textName = m.HasTextFile() ? t->FileRecord().UserFileName : std::string();
    // The text file stands for the trace when it has one, otherwise the data file. A trace with
    // run.KXR and run.KXT shows run.KXT, and the source extension is then .KXT.
    const std::string shown = textName.empty() ? dataName : textName;
    const std::string sourceExt = UpperExt(shown);
    TSaveDataFileRequest request;
    request.Title = "Save Data File As";
    request.Filter =
        "Ondrix data files (*.KXR,*.KXP,*.KXT)|*.KXR;*.KXP;*.KXT|Ondrix raw files (*.KXR)|*.KXR|"
        "Ondrix processed files (*.KXP)|*.KXP|Ondrix text files (*.KXT)|*.KXT|All files (*.*)|*.*";
    request.FilterIndex = foundation::UserSettings().SaveFilterIndex;
    // The dialog opens in the shown file's folder (a copy usually goes beside its source), else in the
    // data folder.
    const std::string shownFolder = std::filesystem::path(shown).parent_path().string();
    // parent_path drops the last separator, so it is put back: "/d/run.KXR" gives "/d/". A bare
    // file name has no folder and leads to the data folder.
    request.InitialDir = shownFolder.empty() ? foundation::DataFolder() : shownFolder + "/";
    request.FileName = std::filesystem::path(shown).filename().string();
    // The dialog is reached through a service; where none is installed, the command ends without a
    // message.
    const auto choose = GraphModelServices().SaveDataFileChooser.Get();
    if (!choose) return;
    const std::optional<std::string> chosen = choose(request);
    // Cancelling leaves the remembered folder and filter as they were, since both are stored only
    // after this point.
    if (!chosen || chosen->empty()) return;
    const std::string target = *chosen; // the full path is kept
    const std::string targetExt = UpperExt(target);
    // Folder and filter are remembered before the extension is checked, so the next dialog starts
    // from them even when this name is refused.
    foundation::SetDataFolder(std::filesystem::path(target).parent_path().string() + "/");
    foundation::UserSettings().SaveFilterIndex = static_cast<int16_t>(request.FilterIndex);
    // UpperExt has made the case irrelevant, so "copy.kxr" passes. A name without an extension is
    // refused, as is one like "copy.csv" typed under the filter for all files.
    if (targetExt != ".KXR" && targetExt != ".KXP" && targetExt != ".KXT") {
        foundation::MyMessageBox("Invalid extension selected", "Ondrix",
                                 platform::MB_OK | platform::MB_ICONERROR);
        return;
    }
    // Qt keeps override cursors on a stack, so this call needs the matching restoreOverrideCursor
    // below on every way through; no return may be placed between them.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    // Never onto the file shown, its data file or its text file: the copy would destroy the source.
    const bool ontoSource = platform::SameFileAmong(target, {shown, dataName, textName}).has_value();
    // The traces of the data file take the new names.
    auto renameTraces = [&](const std::string& newData, const std::string& newText) {
        // The traces are found by the old data name, so all that the list matches to it change
        // together, not just the selected one.
        List2D->SetFileNames(dataName, newData, newText);
    };
    // What failed, with the system's reason ("Cannot write <target>: Read-only file system").
    std::string failure;
    // On failure the reason is kept for the message at the end instead of being shown at once,
    // while the wait cursor is still up.
    const auto copy = [&](const std::string& source) {
        std::string reason;
        if (platform::CopyFileAtomically(source, target, &reason)) return true;
        failure = "Cannot write " + platform::ReadableName(target) + ": " + reason;
        return false;
    };
    if (ontoSource) {
        // Reached under another name (a link, "..", "./"), the user may not see that it is the same file.
        failure = target + " is the file the graph shows";
    } else {
        if (targetExt == ".KXR" || targetExt == ".KXP") {
            // A data target is filled from the data file even when the graph shows a text file.
            // The text name is then emptied, as the old text file does not belong to the new data
            // file.
            ok = copy(dataName);
            if (ok) renameTraces(target, "");
        } else {
            // A text target needs an export from the data file unless the source shown is a text
            // file already, which can be copied as it is.
            if (sourceExt != ".KXT") {
                const auto exportText = GraphModelServices().TextExport.Get();
                // Without an export service ok stays false and failure stays empty; the message
                // below then leaves out the line with the reason.
                ok = exportText && exportText(dataName, target, &failure);
            } else {
                ok = copy(textName);
            }
            // Only the text name changes here; the traces keep their data file, from which the
            // text was made.
            if (ok) renameTraces(dataName, target);
        }
    }
    QApplication::restoreOverrideCursor();
    if (!ok)
        foundation::ReportMessageDefault("Can not save " + shown + "\r\ninto " +
                                             platform::ReadableName(target) + " file" +
                                             (failure.empty() ? std::string() : "\r\n" + failure),
                                         true);
    // Done after a failure too; after a success the titles pick up the new names.
    Controler2D->RefreshTraceTitles();
    ReplotChart(Chart2D);
}

// ---- cycles and loops --------------------------------------------------------------------------------

void TTeeGraph::UpdateCycleLoopSelection(TChartTrace* trace) {
    // With a trace the host is told about that trace, without one it just updates its controls. A
    // graph that has no host needs neither.
    if (!Host) return;
    if (trace)
        Host->CycleLoopChanged(trace);
    else
        Host->UpdateCycleLoopControls();
}

void TTeeGraph::SelectTraceCycle(uint8_t kind, int32_t number, int32_t step,
                                 const std::vector<float>* frequencies) {
    TChartTrace* selected = Traces2D ? Traces2D->SelectedTrace() : nullptr;
    if (!selected) return;
    // Held off while cursors and points change in several steps, and switched on again before
    // titles, marks and axes are worked out from the final state. A return added in between would
    // leave it off.
    RefreshEnabled = false;
    ClearCursorsAndTools();
    List2D->SelectPoint(&selected->ModelTrace(), kind, number, step);
    // Applied after SelectPoint, so the frequencies act on the trace as the cycle selection left
    // it. Null and an empty list both mean no choice by frequency.
    if (frequencies && !frequencies->empty()) selected->ModelTrace().SelectPointsOfFrequencies(*frequencies);
    RefreshEnabled = true;
    Controler2D->RefreshTraceTitles();
    RefreshMarks();
    // The axes on automatic scale follow the points shown now (one cycle's, or the whole file's again).
    const TGraphSetup setup = Controler2D->Current();
    // The axes are rescaled before the replot, so the new points and the new ranges appear in the
    // same drawing.
    RescaleFromRecord(setup);
    ReplotChart(Chart2D);
    // Comes last, so the host reads the selection when points, titles and axes already agree.
    UpdateCycleLoopSelection(selected);
}

// ---- axis labels -------------------------------------------------------------------------------------

void TTeeGraph::mnuDisplayChannelSettingsClick() {
    // The channel's settings would be shown by a viewer that this program does not install.
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

void TTeeGraph::mnuLoadSettingsOnChannelClick(int /*channel*/) {
    // Loading a file's settings onto a channel needs hooks that this program does not install.
    platform::MessageBoxes().Beep(platform::EBeepKind::Default);
}

// Replaces a label that is negligible against the axis span by "0". On an axis from 0 to 1000 the
// limit is 1e-10 * 1000 = 1e-7, so 1e-8 becomes "0" while 0.001 stays as written.
std::string TTeeGraph::AxisLabel(const std::string& label, double min, double max, bool rightAxis) {
    std::string text = label;
    const double span = std::fabs(max - min);
    // Without a span there is nothing to compare with, so the label stays. A span that is not a
    // number fails this test as well.
    if (span > std::numeric_limits<double>::denorm_min()) {
        try {
            std::string plain;
            // Blanks and commas are taken as digit grouping: "1,250.5" is read as 1250.5. Only
            // this copy is stripped; the label shown keeps them.
            for (char c : text)
                if (c != ' ' && c != ',') plain += c;
            double v = 0;
            try {
                size_t used = 0;
                v = std::stod(plain, &used);
                // stod stops at the first character it cannot use, so "12abc" would pass as 12.
                // Text that is not a number to its end counts as 0 and is shown as "0".
                if (used != plain.size()) v = 0;
            } catch (...) {
                v = 0;
            }
            if (v == 0 || std::fabs(v) < 1e-10 * span) text = "0";
        } catch (...) {
            text = "?";
        }
    }
    // Added last, so a label that was replaced gets the blank too: " 0".
    if (rightAxis) text = " " + text;
    return text;
}

// Axis units for one pixel: a range from 0 to 10 over 500 pixels gives 0.02. On a logarithmic axis
// this is an average over the whole range and does not hold at a given place.
double TTeeGraph::AxisValuePerPixel(const QCPAxis* axis) {
    if (!axis) return 0;
    const double pixels =
        std::fabs(axis->coordToPixel(axis->range().upper) - axis->coordToPixel(axis->range().lower));
    // Covers an axis that has no length yet and a distance that is not a number. Callers must
    // expect 0 here, as for a null axis, and not divide by it.
    if (!(pixels > 0)) return 0;
    return std::fabs(axis->range().upper - axis->range().lower) / pixels;
}

} // namespace lu::graphs
