/*
 * Subtracts one file of the active graph from another and shows the difference as a file of its
 * own. UpdateSelection fills both combos and SubtractFileList in step, so a combo index is also an
 * index into the list, and Calculate depends on that to get from a choice back to a trace.
 * Calculate then decides which kind of pair it has, stores the sampling options, reads both sets
 * of points in the form that kind needs, and subtracts, writes and displays. The sampling options
 * pass through the session settings, so the subtraction reads them there and not from the
 * controls.
 */
#include "analysis/ui/SubtractFilesPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "analysis/SubtractFiles.h"
#include "analysis/ToolSupport.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/ui/NumEdit.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "catalogue/TechniqueTables.h"
#include "platform/Win1252.h"

namespace lu::analysis {

using graphs::IAnalysisGraph;
using graphs::IAnalysisTrace;
using platform::FromFileName;
using platform::FromWin1252;
using platform::ToWin1252;

namespace {

// Longest file name shown in a combo, in characters; UpdateSelection shortens longer ones to this
// length.
constexpr int kSubComboWidth = 27;
constexpr int kSubStepDigits = 4;
// Ten million fits easily in the int32_t that StoreSettings rounds the number of points into.
constexpr double kSubMaxPoints = 10000000;

std::string SubFileOnly(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

// Gathers what the pair checks need to know about one trace: the variables plotted, the technique,
// and whether the file could be read as impedance or as cyclic voltammetry data. Eis and Cv
// describe the columns the file holds, not what is plotted at the moment.
TSubtractFileInfo SubInfoOf(IAnalysisTrace* trace) {
    const graphs::TTrace& m = trace->ModelTrace();
    TSubtractFileInfo info;
    info.XVar = m.GetInfo().XVar;
    info.YVar = m.GetInfo().YVar;
    info.ExpCode = m.FileRecord.ExpCode;
    // A standard column number above 0 means the file has that column; impedance needs frequency
    // and both parts of Z.
    info.Eis = m.StandardColumns[graphs::scFreq] > 0 && m.StandardColumns[graphs::scReZ] > 0 &&
               m.StandardColumns[graphs::scMinusImZ] > 0;
    // k only receives the position found and is not used afterwards. Cv needs Ewe, the control
    // potential and a current, where either the mean or the instantaneous current will do.
    int k = 0;
    info.Cv = datafiles::FindVarPosition(m.FileVariables, datafiles::kVarEwe_V, k) &&
              datafiles::FindVarPosition(m.FileVariables, datafiles::kVarControl_V, k) &&
              (datafiles::FindVarPosition(m.FileVariables, datafiles::kVarMeanI_mA, k) ||
               datafiles::FindVarPosition(m.FileVariables, datafiles::kVarI_mA, k));
    return info;
}

// The readers of impedance and CV data take positions in the file, so the plotted X and Y are
// dropped and only each point's DataIndex is kept, in the same order.
std::vector<int32_t> SubDataIndexes(const graphs::TTraceValueDynArray& points) {
    std::vector<int32_t> list;
    list.reserve(points.size());
    for (const graphs::TTraceValue& p : points)
        list.push_back(p.DataIndex);
    return list;
}

} // namespace

TSubtractFilesPage::TSubtractFilesPage(TAnalysisSession& session, QWidget* parent)
    : TAnalysisPage(session, foundation::kToolSubtractFiles, parent) {
    gbSel_DIFF = new QGroupBox(" Selection ", this);
    gbSel_DIFF->setObjectName("gbSel_DIFF");
    auto* sel = new QGridLayout(gbSel_DIFF);
    cmboFile1_DIFF = new QComboBox(gbSel_DIFF);
    cmboFile1_DIFF->setObjectName("cmboFile1_DIFF");
    cmboFile2_DIFF = new QComboBox(gbSel_DIFF);
    cmboFile2_DIFF->setObjectName("cmboFile2_DIFF");
    sel->addWidget(new QLabel("File 1 :", gbSel_DIFF), 0, 0);
    sel->addWidget(cmboFile1_DIFF, 0, 1);
    sel->addWidget(new QLabel("File 2 :", gbSel_DIFF), 1, 0);
    sel->addWidget(cmboFile2_DIFF, 1, 1);
    Layout->addWidget(gbSel_DIFF);

    gb_Param_DIFF = new QGroupBox("File 1 - File 2 sampling", this);
    gb_Param_DIFF->setObjectName("gb_Param_DIFF");
    auto* grid = new QGridLayout(gb_Param_DIFF);
    // The five buttons share one parent, which makes Qt treat them as mutually exclusive without a
    // button group.
    auto radio = [&](const char* name, const char* caption) {
        auto* r = new QRadioButton(caption, gb_Param_DIFF);
        r->setObjectName(name);
        return r;
    };
    rbFile1Sampling_DIFF = radio("rbFile1Sampling_DIFF", "Same as File 1");
    rbFile2Sampling_DIFF = radio("rbFile2Sampling_DIFF", "Same as File 2");
    rbFile12Sampling_DIFF = radio("rbFile12Sampling_DIFF", "Same as File 1 and File 2");
    rbNbPtsSampling_DIFF = radio("rbNbPtsSampling_DIFF", "");
    rbTimeSampling_DIFF = radio("rbTimeSampling_DIFF", "Every");
    neNbPtsSampling_DIFF = new foundation::TNumEdit(gb_Param_DIFF);
    neNbPtsSampling_DIFF->setObjectName("neNbPtsSampling_DIFF");
    // The maximum is set before the value, so the starting 100 is entered under the limit that
    // will apply to typing.
    neNbPtsSampling_DIFF->SetMaxValue(kSubMaxPoints);
    neNbPtsSampling_DIFF->SetValueNoBeep(100);
    cPtsPerDecade_DIFF = new QCheckBox("per decade", gb_Param_DIFF);
    cPtsPerDecade_DIFF->setObjectName("cPtsPerDecade_DIFF");
    cbLogSpacing_DIFF = new QComboBox(gb_Param_DIFF);
    cbLogSpacing_DIFF->setObjectName("cbLogSpacing_DIFF");
    cbLogSpacing_DIFF->addItems({"Linear", "Log"});
    neTimeSampling_DIFF = new foundation::TNumEdit(gb_Param_DIFF);
    neTimeSampling_DIFF->setObjectName("neTimeSampling_DIFF");
    // The step is a real number, unlike the number of points above.
    neTimeSampling_DIFF->ValueReal = true;
    neTimeSampling_DIFF->SetValueDigits(kSubStepDigits);
    neTimeSampling_DIFF->SetValueNoBeep(0.1);
    lXunit_Diff = new QLabel("s", gb_Param_DIFF);
    lXunit_Diff->setObjectName("lXunit_Diff");
    grid->addWidget(rbFile1Sampling_DIFF, 0, 0, 1, 4);
    grid->addWidget(rbFile2Sampling_DIFF, 1, 0, 1, 4);
    grid->addWidget(rbFile12Sampling_DIFF, 2, 0, 1, 4);
    grid->addWidget(rbNbPtsSampling_DIFF, 3, 0);
    grid->addWidget(neNbPtsSampling_DIFF, 3, 1);
    grid->addWidget(new QLabel("points", gb_Param_DIFF), 3, 2);
    grid->addWidget(cPtsPerDecade_DIFF, 3, 3);
    grid->addWidget(new QLabel("in", gb_Param_DIFF), 4, 1);
    grid->addWidget(cbLogSpacing_DIFF, 4, 2);
    grid->addWidget(new QLabel("spacing", gb_Param_DIFF), 4, 3);
    grid->addWidget(rbTimeSampling_DIFF, 5, 0);
    grid->addWidget(neTimeSampling_DIFF, 5, 1);
    grid->addWidget(lXunit_Diff, 5, 2);
    // One button is checked from the start, so StoreSettings finds a sampling mode even if
    // LoadSettings has not run.
    rbFile1Sampling_DIFF->setChecked(true);
    Layout->addWidget(gb_Param_DIFF);
    Layout->addStretch(1);
}

// Copies the controls into the session settings. With no button checked opt becomes 255, which
// matches none of the modes; LoadSettings turns such a value back into "Same as File 1".
bool TSubtractFilesPage::StoreSettings() {
    TFileSubstractionSettings& s = Session.Settings.FileSubstraction;
    s.opt = rbFile1Sampling_DIFF->isChecked()    ? kSubtractOnFile1
            : rbFile2Sampling_DIFF->isChecked()  ? kSubtractOnFile2
            : rbFile12Sampling_DIFF->isChecked() ? kSubtractOnBoth
            : rbNbPtsSampling_DIFF->isChecked()  ? kSubtractNbPoints
            : rbTimeSampling_DIFF->isChecked()   ? kSubtractEvery
                                                 : uint8_t{255};
    s.NbPts = static_cast<int32_t>(std::lround(neNbPtsSampling_DIFF->Value()));
    s.LogSpacing = cbLogSpacing_DIFF->currentIndex() == 1;
    // Points per decade has a meaning only on a logarithmic grid, so a tick left on while the
    // spacing is Linear is stored as false.
    s.PtsPerDecade = s.LogSpacing && cPtsPerDecade_DIFF->isChecked();
    s.dt = static_cast<float>(neTimeSampling_DIFF->Value());
    return true;
}

// The reverse of StoreSettings. An opt that is not one of the four modes tested here selects File
// 1's sampling, so some button ends up checked whatever the settings hold.
void TSubtractFilesPage::LoadSettings() {
    const TFileSubstractionSettings& s = Session.Settings.FileSubstraction;
    QRadioButton* r = s.opt == kSubtractOnFile2    ? rbFile2Sampling_DIFF
                      : s.opt == kSubtractOnBoth   ? rbFile12Sampling_DIFF
                      : s.opt == kSubtractNbPoints ? rbNbPtsSampling_DIFF
                      : s.opt == kSubtractEvery    ? rbTimeSampling_DIFF
                                                   : rbFile1Sampling_DIFF;
    r->setChecked(true);
    neNbPtsSampling_DIFF->SetValueNoBeep(s.NbPts);
    cbLogSpacing_DIFF->setCurrentIndex(s.LogSpacing ? 1 : 0);
    cPtsPerDecade_DIFF->setChecked(s.PtsPerDecade);
    neTimeSampling_DIFF->SetValueNoBeep(s.dt);
}

// Rebuilds the list and both combos together, then puts the earlier choices back and refreshes the
// unit beside the time step. Without an active graph, or one with no setup, the former contents
// stay as they are.
void TSubtractFilesPage::UpdateSelection() {
    IAnalysisGraph* graph = Session.Targets().ActiveGraph();
    if (!graph || !graph->Setup()) return;
    // Each entry keeps its file's path beside the name it shows, and the files chosen stay chosen by it.
    const QVariant file1 = cmboFile1_DIFF->currentData(), file2 = cmboFile2_DIFF->currentData();
    // The two current choices have to be read before this point, since clearing a combo also drops
    // the path stored with each entry.
    SubtractFileList.clear();
    cmboFile1_DIFF->clear();
    cmboFile2_DIFF->clear();
    for (int i = 0; i < graph->TraceCount(); ++i) {
        const std::string name = graph->TraceAt(i)->DataFileName();
        // Several traces may come from one file, for example two plots of the same data, and the
        // file is then listed once, at the place of its first trace.
        bool listed = false;
        for (const std::string& f : SubtractFileList)
            listed = listed || foundation::SameText(f, name);
        if (listed) continue;
        SubtractFileList.push_back(name);
        // A file's name is shown as the file system names it, its middle left out when long.
        QString item = FromFileName(SubFileOnly(name));
        if (item.size() > kSubComboWidth) {
            // With a width of 27, keep is 27 / 2 - 1 = 12, so a long name becomes 12 characters,
            // three dots and 12 characters: 27 in all. The end is kept because it carries the
            // extension.
            const qsizetype keep = kSubComboWidth / 2 - 1;
            item = item.left(keep) + QStringLiteral("...") + item.right(keep);
        }
        // The whole path is stored with the entry, as two files in different folders can show the
        // same text. It is also what findData looks up below.
        const QVariant path(QByteArray::fromStdString(name));
        cmboFile1_DIFF->addItem(item, path);
        cmboFile2_DIFF->addItem(item, path);
    }
    const int i1 = file1.isValid() ? cmboFile1_DIFF->findData(file1) : -1;
    const int i2 = file2.isValid() ? cmboFile2_DIFF->findData(file2) : -1;
    cmboFile1_DIFF->setCurrentIndex(i1 >= 0 ? i1 : 0);
    // File 2 falls back to the second entry so that the two choices differ at first. With a single
    // file it is left unselected, and Calculate then refuses with "file 2 not selected" instead of
    // subtracting a file from itself.
    cmboFile2_DIFF->setCurrentIndex(i2 >= 0 ? i2 : (cmboFile2_DIFF->count() > 1 ? 1 : -1));
    const int index = cmboFile1_DIFF->currentIndex();
    // An empty graph leaves no current index, and there is then no file to take a unit from.
    if (index < 0 || index >= static_cast<int>(SubtractFileList.size())) return;
    if (IAnalysisTrace* t = FindTraceByFileName(graph, SubtractFileList[static_cast<size_t>(index)])) {
        // The unit follows file 1. For an impedance technique it is that of the frequency,
        // whatever variable the plot has on X.
        const int x = catalogue::IsImpedanceTechnique(t->ModelTrace().FileRecord.ExpCode)
                          ? datafiles::kVarFreq_Hz
                          : t->ModelTrace().GetInfo().XVar;
        // The id is used as an index into the unit table, so it is checked against the table's
        // range; an id outside it leaves the label unchanged.
        if (x >= 1 && x <= datafiles::kMaxVarId)
            lXunit_Diff->setText(FromWin1252(datafiles::VarCatalogue().VAR_UNIT[static_cast<size_t>(x)]));
    }
}

// Locks or unlocks both boxes and the window's buttons for this tool. Calculate calls it in pairs,
// the second call coming from its restore object.
void TSubtractFilesPage::EnablePage(TTeeAnalysisFrm& window, bool enabled) {
    gbSel_DIFF->setEnabled(enabled);
    gb_Param_DIFF->setEnabled(enabled);
    window.EnableButtons(enabled, Tool());
}

namespace {

// Turns the choice in a combo into a trace and hands back the index, which Calculate needs to see
// that the two files differ. Each way of failing throws with the file's number in the text, so the
// pointer returned is never null.
IAnalysisTrace* ResolveSubtractFile(int n, IAnalysisGraph* graph, QComboBox* combo, QComboBox* combo1,
                                    const std::vector<std::string>& list, int& index) {
    const std::string number = std::to_string(n);
    index = combo->currentIndex();
    if (index < 0) throw TSubtractError("file " + number + " not selected");
    if (index >= static_cast<int>(list.size()) || index >= combo1->count())
        throw TSubtractError("invalid file " + number + " index");
    // The graph may have changed since the list was filled, so the file is looked up by name and
    // may no longer be there.
    IAnalysisTrace* t = FindTraceByFileName(graph, list[static_cast<size_t>(index)]);
    if (!t) throw TSubtractError("cannot find " + number + " trace");
    return t;
}

// The points of a trace in the representation of the pair.
TTrace3ValueDynArray SubReadPoints(ESubtractKind kind, IAnalysisTrace* trace,
                                   graphs::TTraceValueDynArray& points, int fileNumber) {
    // Time pairs use the points already in memory. Impedance and CV pairs need columns that may
    // not be plotted, so they are read from the file at the same data indexes. A failure throws
    // and reaches the user through Calculate.
    graphs::TTrace& m = trace->ModelTrace();
    TTrace3ValueDynArray out;
    if (kind == ESubtractKind::Time) {
        for (const graphs::TTraceValue& p : points)
            out.push_back({p.DataIndex, p.X, p.Y, 0});
        return out;
    }
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    if (!datafiles::OpenFileDataCache(m.FileRecord.FileName, header, rec))
        throw TSubtractError("Cannot read point 0 into " +
                             platform::ReadableName(SubFileOnly(trace->DataFileName())) + " file");
    if (kind == ESubtractKind::Eis) {
        // A true result here means that the selection spans more than one cycle, which would give
        // several impedance values for one frequency.
        int32_t cycle = -1;
        if (GetSelectionCycle(m, points, cycle))
            throw TSubtractError(fileNumber == 1 ? "Select only one cycle for file 1"
                                                 : "select only one cycle for file 2");
        ReadEisPoints(header, rec, trace->DataFileName(), m.StandardColumns[graphs::scFreq],
                      m.StandardColumns[graphs::scReZ], m.StandardColumns[graphs::scMinusImZ],
                      SubDataIndexes(points), out);
    } else {
        ReadCvPoints(header, rec, trace->DataFileName(), SubDataIndexes(points), out);
    }
    // The plotted points are no longer needed once the file has been read, so their memory is
    // released before the second file is handled. The caller must not use them after this call.
    points.clear();
    return out;
}

} // namespace

bool TSubtractFilesPage::Calculate(TTeeAnalysisFrm& window, IAnalysisGraph* graph, IAnalysisTrace* trace,
                                   bool) {
    EnablePage(window, false);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Unlocks the page and takes off the wait cursor in its destructor, so each return below and
    // each exception leaves the page usable. It is declared before the try block, and therefore
    // runs after an error has been shown.
    struct TRestore {
        TSubtractFilesPage* Page;
        TTeeAnalysisFrm& Window;
        ~TRestore() {
            Page->EnablePage(Window, true);
            QApplication::restoreOverrideCursor();
        }
    } restore{this, window};
    try {
        if (!graph) throw TSubtractError("no graph selected");
        // Both combos must have as many entries as the list, otherwise an index taken from one
        // would point to another file in the list.
        if (static_cast<int>(SubtractFileList.size()) != cmboFile1_DIFF->count() ||
            static_cast<int>(SubtractFileList.size()) != cmboFile2_DIFF->count())
            throw TSubtractError("invalid file list");
        int index1 = 0, index2 = 0;
        IAnalysisTrace* t1 =
            ResolveSubtractFile(1, graph, cmboFile1_DIFF, cmboFile1_DIFF, SubtractFileList, index1);
        IAnalysisTrace* t2 =
            ResolveSubtractFile(2, graph, cmboFile2_DIFF, cmboFile1_DIFF, SubtractFileList, index2);
        if (index1 == index2) throw TSubtractError("file 1 must be different from File 2");
        const TSubtractFileInfo f1 = SubInfoOf(t1), f2 = SubInfoOf(t2);
        // Asked before CheckSubtractPair decides the kind, so the user can cancel and change the
        // plot first.
        if (AsksForCvRepresentation(f1, f2) &&
            foundation::MyMessageBox(
                "Warning: one should select the I vs. Ewe representation to subtract CV files !"
                "\r\nContinue ?",
                "Subtract file", platform::MB_OKCANCEL | platform::MB_ICONQUESTION) != platform::IDOK)
            return false;
        const ESubtractKind kind = CheckSubtractPair(f1, f2);
        // The settings are read through s from here on, so what is on the screen has to be stored
        // first.
        StoreSettings();
        const TFileSubstractionSettings& s = Session.Settings.FileSubstraction;
        graphs::TTraceValueDynArray p1, p2;
        bool contiguous = false;
        // The selection of each trace is honoured separately; a refusal of either one ends the run
        // before anything is written.
        if (!t1->ModelTrace().GetAnalysisPoints(true, p1, contiguous, true) ||
            !t2->ModelTrace().GetAnalysisPoints(true, p2, contiguous, true))
            return false;
        ReloadOriginalData(t1->ModelTrace(), p1);
        ReloadOriginalData(t2->ModelTrace(), p2);
        if (p1.size() <= 2) throw TSubtractError("File 1 must have at least 2 points");
        if (p2.size() <= 2) throw TSubtractError("File 2 must have at least 2 points");
        const TTrace3ValueDynArray a = SubReadPoints(kind, t1, p1, 1), b = SubReadPoints(kind, t2, p2, 2);
        TTrace3ValueDynArray result;
        SubtractPoints(kind, s, a, b, result);
        const std::string name = SubtractResultFileName(t1->DataFileName(), t2->DataFileName());
        // Cycle information comes from the file whose sampling the result follows: file 2 when its
        // sampling was chosen, file 1 in all other modes.
        const std::string cycleSource =
            (s.opt == kSubtractOnFile2 ? t2 : t1)->ModelTrace().FileRecord.FileName;
        // Done before writing, because the result lies beside its sources and could carry the name
        // of one of them. Both the name as opened and the name in the file record are compared, as
        // the two can differ.
        if (RefuseResultOverSource(name, {t1->DataFileName(), t2->DataFileName(),
                                          t1->ModelTrace().FileRecord.FileName,
                                          t2->ModelTrace().FileRecord.FileName}))
            return false;
        if (!WriteSubtractFile(name, kind, result, f1.XVar, f1.YVar, cycleSource)) return false;
        Session.Results.LastResultSource = t1->DataFileName();
        Session.Results.LastResultFile = name;
        // Repeating a subtraction gives the same file name. If that file is already on the graph
        // its trace is reloaded; adding it would show it twice.
        if (FindTraceByFileName(graph, name)) {
            Session.Targets().ReloadFile(name, nullptr);
        } else {
            datafiles::TFileVarRec header;
            datafiles::TDataFileRec rec;
            if (datafiles::OpenFileData(name, header, rec)) {
                rec.Cache.clear();
                // The new trace takes over the plotted variables of the trace selected in the
                // window, or those of file 1 when there is none.
                graph->AddTrace(header, rec, (trace ? trace : t1)->ModelTrace().GetInfo(), false, true);
            }
        }
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string(e.what()) + " !", "Subtract file error");
        return false;
    }
}

} // namespace lu::analysis
