/*
 * Fits a straight line through 1/C² against potential for each frequency trace of the analysed
 * file and lists the results in a memo. Calculate first lets CheckTraces decide whether the graph
 * can be analysed as it stands, then turns the range of the chosen points into a range of cycles
 * and applies it to the file's other traces. MemoLines is the master copy of the text: ShowMemo
 * copies it to the widget and ResultsText builds the report from it. CheckTraces fills LeftAside,
 * which Calculate inserts under the memo's heading. A change in a parameter field starts a new
 * calculation unless SettingSurface is raised.
 */
#include "simulation/ui/MottSchottkyPage.h"
#include "platform/Win1252.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/LinearRegression.h"
#include "analysis/ui/AnalysisPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/RefElectrodes.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/model/GraphRepresentation.h"
#include "graphs/model/TechRepresentations.h"
#include "platform/MessageBoxService.h"
#include "platform/ui/QtText.h"
#include "simulation/MottSchottky.h"
#include "catalogue/TechniqueTables.h"

namespace lu::simulation {

namespace {

using foundation::TNumEdit;

constexpr uint8_t kMsPointSelectionMode = 2;
constexpr double kMsDefaultDielectric = 1.0, kMsDefaultTemperature = 25.0;

TNumEdit* MsNumEdit(QWidget* parent, QFormLayout* form, const char* caption, const char* name, double value,
                    int digits) {
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->ValueReal = true;
    edit->SetValueDigits(static_cast<uint8_t>(digits));
    edit->SetMaxValue(1e9);
    edit->SetMinValue(-1e9);
    edit->SetValueNoBeep(value);
    // The captions hold ° and ² as UTF-8, so they are decoded as such; the object name is plain
    // ASCII.
    form->addRow(QString::fromUtf8(caption), edit);
    return edit;
}

// The superscript two is one Windows-1252 byte here, not UTF-8, so a text built with it must pass
// through FromWin1252 before Qt shows it. The setting is read at each call, so a change applies to
// the next text.
std::string InvC2Text() {
    return foundation::AsciiMicro.load() ? "1/C2" : "1/C\xB2";
}

class TMottSchottkyPage : public analysis::TAnalysisPage {
public:
    TMottSchottkyPage(analysis::TAnalysisSession& session, QWidget* parent)
        : TAnalysisPage(session, foundation::kToolMottSchottky, parent) {
        auto* box = new QGroupBox(" Parameters ", this);
        auto* form = new QFormLayout(box);
        neDielectricCst_MS =
            MsNumEdit(box, form, "Dielectric constant :", "neDielectricCst_MS", kMsDefaultDielectric, 3);
        neTemperature_MS =
            MsNumEdit(box, form, "Temperature (°C) :", "neTemperature_MS", kMsDefaultTemperature, 1);
        neSurfaceArea_MS = MsNumEdit(box, form, "Surface Area (cm²) :", "neSurfaceArea_MS", 0, 3);
        Layout->addWidget(box);
        MemoMottSchottky = new QPlainTextEdit(this);
        MemoMottSchottky->setObjectName("MemoMottSchottky");
        MemoMottSchottky->setReadOnly(true);
        MemoMottSchottky->setPlainText("No result ....");
        Layout->addWidget(MemoMottSchottky, 1);
        // Attached once the three fields exist and hold their defaults, so building the page
        // starts no calculation.
        for (TNumEdit* e : {neDielectricCst_MS, neTemperature_MS, neSurfaceArea_MS})
            e->OnChange = [this](TNumEdit&) {
                // With the flag raised the change comes from Calculate itself, and starting
                // another calculation would enter it a second time.
                if (!SettingSurface) analysis::AnalysisCalculate(true);
            };
    }
    bool Calculate(analysis::TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* trace,
                   bool autoCalc) override;
    std::vector<QLabel*> UnitLabels() const override { return analysis::LabelsWithUnitSigns(this); }
    analysis::TTextLines ResultsText(const std::string& date) const override {
        // Takes the parameters as the fields show them now, and the memo from MemoLines, whose
        // bytes are still Windows-1252, rather than from the widget.
        return MottSchottkyResultsText(neTemperature_MS->Text(), neDielectricCst_MS->Text(),
                                       neSurfaceArea_MS->Text(), MemoLines, date);
    }

private:
    // The traces of the graph the tool can use must all show 1/C² at a chosen frequency; else the
    // representation is applied again. False when the tool goes no further. The traces it cannot use are
    // named in LeftAside.
    bool CheckTraces(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* analysed);
    // Replaces the whole memo. The break goes before each line but the first, so no empty line is
    // left at the end; an empty entry in MemoLines shows as a blank line.
    void ShowMemo() {
        std::string text;
        for (size_t i = 0; i < MemoLines.size(); ++i)
            text += (i ? "\n" : "") + MemoLines[i];
        MemoMottSchottky->setPlainText(platform::FromWin1252(text));
    }
    // The flag is up just for the length of the call, so an OnChange fired from inside it is
    // ignored while later typing by the user still recalculates.
    void SetSurfaceQuietly(double value) {
        SettingSurface = true;
        neSurfaceArea_MS->SetValueNoBeep(value);
        SettingSurface = false;
    }

    TNumEdit *neDielectricCst_MS = nullptr, *neTemperature_MS = nullptr, *neSurfaceArea_MS = nullptr;
    QPlainTextEdit* MemoMottSchottky = nullptr;
    // Same text as the constructor puts in the widget, so a report asked for before the first
    // calculation agrees with the page.
    std::vector<std::string> MemoLines{"No result ...."};
    std::vector<std::string> LeftAside; // one line per file of the graph the tool cannot use
    bool SettingSurface = false;
};

// Why the tool cannot take a trace's file; empty when it can.
std::string MsUnusableReason(graphs::TTrace& m) {
    int column = 0;
    // Either the mean potential or the plain one will do, but 1/C² is a must. The variables are
    // looked at before the technique, so a file that fails on both counts is reported for its
    // missing variables. The column number found is not used.
    if ((!datafiles::FindVarPosition(m.FileVariables, kMsVarMeanEwe, column) &&
         !datafiles::FindVarPosition(m.FileVariables, datafiles::kVarEwe_V, column)) ||
        !datafiles::FindVarPosition(m.FileVariables, datafiles::kVarCs2_uF2, column))
        return "no " + InvC2Text() + " and Ewe values";
    if (!catalogue::IsImpedanceTechnique(m.FileRecord.ExpCode)) return "not an impedance measurement";
    return {};
}

// Whether the trace's file holds a single cycle, that is a single potential step.
bool MsOnePotentialOnly(graphs::TTrace& m) {
    int column = 0;
    int32_t first = 0, last = 0;
    // True just when the cycles could be read and the first equals the last: a range of 1 to 1
    // gives true, 1 to 21 gives false. A file without cycle numbers, with fewer than two points or
    // whose range cannot be read gives false, and the analysis goes on. The whole file is looked
    // at, not the marked points.
    return datafiles::FindVarPosition(m.FileVariables, datafiles::kVarCycleNumber, column) &&
           m.FileVariables.NbPoints > 1 &&
           datafiles::GetCycleRange(m.FileVariables, m.FileRecord, first, last) == 0 && first == last;
}

bool TMottSchottkyPage::CheckTraces(graphs::IAnalysisGraph* graph, graphs::IAnalysisTrace* analysed) {
    // The analysed trace must be one the tool can use; the others it cannot use (a fitted curve, another
    // technique's data) are left aside and named, the rest are analysed.
    graphs::TTrace& own = analysed->ModelTrace();
    // The technique is tested first, so that a reason returned by MsUnusableReason just below can
    // mean missing variables alone, which is what its message says.
    if (!catalogue::IsImpedanceTechnique(own.FileRecord.ExpCode)) {
        foundation::MsgBoxW("The file " + platform::ReadableName(own.GetFileName()) +
                                " does not contain impedance data !",
                            foundation::kProductCaption);
        return false;
    }
    if (!MsUnusableReason(own).empty()) {
        foundation::MsgBoxW("Cannot find " + InvC2Text() + " and Ewe variables into " +
                                platform::ReadableName(own.GetFileName()) + " !",
                            foundation::kProductCaption);
        return false;
    }
    // A spectrum measured at one potential (a single cycle of the file) gives no line at any frequency:
    // said before any question on the representation, whose answer would be for nothing.
    if (MsOnePotentialOnly(own)) {
        foundation::MsgBoxW(
            "Cannot perform Mott-Schottky analysis : " + platform::ReadableName(own.GetFileName()) +
                " was measured at one potential only, a line needs two at least !",
            foundation::kProductCaption);
        return false;
    }
    const int index = graphs::StandardIndexes().MottSchottky;
    const graphs::TGraphRepresentation wanted = graphs::StandardRepresentations().GetRepresentation(index);
    bool mismatch = false, noFrequency = false;
    LeftAside.clear();
    for (int i = 0; i < graph->TraceCount(); ++i) {
        graphs::TTrace& m = graph->TraceAt(i)->ModelTrace();
        const std::string reason = MsUnusableReason(m);
        if (!reason.empty()) {
            const std::string line =
                "Left aside:\t" + platform::ReadableName(m.GetFileName()) + " (" + reason + ")";
            // Several traces may come from one file, one per frequency for instance; the same line
            // is kept once.
            if (std::find(LeftAside.begin(), LeftAside.end(), line) == LeftAside.end())
                LeftAside.push_back(line);
            continue;
        }
        const graphs::TTraceParams& info = m.GetInfo();
        // The X variable may be an equivalent of the wanted one, but Y must be exactly the wanted
        // variable. Traces left aside never get here, so they cannot cause a mismatch by
        // themselves.
        if (!datafiles::AreEquivVars(info.XVar, wanted.XVar) || info.YVar != wanted.Y1Var) mismatch = true;
        // Zero stands for no frequency chosen; without one the trace is not a single 1/C² line.
        if (info.frequency == 0) noFrequency = true;
    }
    // The one way to a true result: each usable trace already shows the right axes at a frequency.
    // Graph and memo are untouched so far, and LeftAside is ready for Calculate to insert.
    if (!mismatch && !noFrequency) return true;
    // Shown before the question, so the user can see which files are concerned when answering.
    if (!LeftAside.empty()) {
        MemoLines = LeftAside;
        ShowMemo();
    }
    // When the axes are wrong and a frequency is missing too, just the question is put. Answering
    // no leaves the graph as it is.
    if (mismatch) {
        const std::string question =
            "Cannot perform Mott-Schottky analysis with the representation selected.\r\n"
            "Switch the representation to " +
            InvC2Text() + " vs. <Ewe> ?";
        if (foundation::MyMessageBox(question, foundation::kProductCaption,
                                     platform::MB_YESNO | platform::MB_ICONWARNING) != platform::IDYES)
            return false;
    } else {
        foundation::MsgBoxW("Frequency must be selected for Mott-Schottky analysis",
                            foundation::kProductCaption);
    }
    // The representation shows every trace of the graph: those the tool leaves aside cannot show it and
    // leave the graph (their files stay as they are).
    if (!LeftAside.empty()) {
        // Goes from the last trace to the first, because a removal shifts the traces after it:
        // going up, the one that follows a removed trace would be skipped.
        for (int i = graph->TraceCount() - 1; i >= 0; --i)
            if (graph->TraceAt(i) != analysed && !MsUnusableReason(graph->TraceAt(i)->ModelTrace()).empty())
                graph->RemoveTrace(graph->TraceAt(i));
        // MemoLines is still the copy of LeftAside made above, so each line names a file that has
        // just left the graph. Filling it with anything else in between would put this ending on
        // the wrong lines.
        for (std::string& line : MemoLines)
            line += ", taken off the graph";
        ShowMemo();
    }
    if (graph->ApplyStandardRepresentation(index, false, false, true))
        Session.Targets().SetMouseMode(kMsPointSelectionMode);
    // False even when the representation was applied: this run stops here, and the next Calculate
    // checks the traces afresh.
    return false;
}

bool TMottSchottkyPage::Calculate(analysis::TTeeAnalysisFrm&, graphs::IAnalysisGraph* graph,
                                  graphs::IAnalysisTrace* trace, bool autoCalc) {
    try {
        if (!graph || !trace) throw std::runtime_error("no trace selected");
        graph->ClearCursorsAndTools();
        graphs::TTrace& model = trace->ModelTrace();
        // Read on entry, because SelectRange and SelectPointsBetween further down change the
        // selections themselves.
        const bool marked = model.HasGraphSelection();
        if (!CheckTraces(graph, trace)) return false; // the traces may have been rebuilt: `trace` is gone
        datafiles::TFileVarRec& vars = model.FileVariables;
        datafiles::TDataFileRec& rec = model.FileRecord;
        // The file's own surface area is loaded for a run that is neither automatic nor made on
        // marked points. In the other cases the field keeps its value, which the user may have
        // typed; loading again would overwrite it. If the file has no cell characteristics to
        // load, the field stays as it is.
        if (!autoCalc && !marked) {
            datafiles::TCellCharacteristics cell;
            int16_t code = 0;
            using C = datafiles::TCellCharacteristics;
            if (datafiles::LoadCellCharOfFile(rec.FileName, cell, code))
                SetSurfaceQuietly(
                    SurfaceInSquareCentimetres(cell.F32(C::oSurface), cell.U8(C::oSurfaceUnit)));
        }
        graphs::TTraceValueDynArray points;
        bool contiguous = false;
        if (!model.GetAnalysisPoints(false, points, contiguous, false) || points.empty()) return false;
        // Makes the selection run from the first analysed point to the last, which also covers a
        // run started without marks.
        model.SelectRange(points.front().TraceIndex, points.back().TraceIndex);
        const double x1 = points.front().X, x2 = points.back().X;
        int32_t c1 = 0, c2 = 0;
        // Traces at other frequencies hold other data points, so indexes cannot be carried from
        // one to the next; cycles can. If the chosen points run from cycle 3 to cycle 9, the same
        // cycles are selected at each of the file's other frequencies.
        if (!MottSchottkyCycles(vars, rec, points.front().DataIndex, points.back().DataIndex, c1, c2)) {
            foundation::MsgBoxW(
                "Cannot perform Mott-Schottky analysis : no cycle defined in the selected trace !",
                foundation::kProductCaption);
            return false;
        }

        std::string xUnit, yUnit, yPerX, yTimesX;
        model.GetAxisTexts(xUnit, yUnit, yPerX, yTimesX);
        // Starts the text anew, dropping the last result: file, range with four significant
        // digits, files left aside, then a blank line before the frequency blocks.
        MemoLines = {"File:\t" + model.GetFileName(),
                     "Range:\t" + foundation::FormatSignificant(x1, 4, false) + xUnit + ", " +
                         foundation::FormatSignificant(x2, 4, false) + xUnit};
        MemoLines.insert(MemoLines.end(), LeftAside.begin(), LeftAside.end());
        MemoLines.emplace_back();
        ShowMemo();
        const std::string analysedFile = rec.FileName;
        // Read once before the loop, so that each frequency is computed with the same parameters.
        const TMottSchottkyParams params{neDielectricCst_MS->Value(), neTemperature_MS->Value(),
                                         neSurfaceArea_MS->Value()};
        // A line needs two potentials: a frequency whose points hold one only (a spectrum at a single
        // potential) gives none, and says so.
        const std::string onePotential = "the selected points are at one potential only";
        bool anyFitted = false;
        for (int i = 0; i < graph->TraceCount(); ++i) {
            graphs::IAnalysisTrace* t = graph->TraceAt(i);
            graphs::TTrace& m = t->ModelTrace();
            // A trace of another file is not analysed, and its selection is cleared so that marks
            // remain on the analysed file alone.
            if (!foundation::SameText(m.FileRecord.FileName, analysedFile)) {
                m.ClearSelection();
                continue;
            }
            // The analysed trace keeps the exact range set by SelectRange; the others are selected
            // by cycle.
            if (t != trace) m.SelectPointsBetween(c1, c2);
            graphs::TTraceValueDynArray own;
            // A trace of the file without points ends the whole run, not just its own turn; the
            // blocks already written stay in the memo.
            if (!m.GetAnalysisPoints(true, own, contiguous, false) || own.empty()) return false;
            std::vector<std::string> block;
            const bool fitted = MottSchottkyOfPoints(
                m.FileVariables, m.FileRecord, own, foundation::FrequencyToText(m.GetInfo().frequency),
                params, foundation::GetRefElectrodeShortName(m.FileRecord.RefElectrodeIndex), block);
            analysis::TRegressionResult line;
            // The drawn line comes from its own regression on the plotted points, apart from the
            // figures in block. When that regression fails, nothing is drawn and the run
            // continues.
            if (analysis::LinearRegression(own, false, false, line))
                graph->DrawFitLine(t, false, line.Slope, line.Offset, own.back().X, own.front().X, true);
            // A frequency without a line gets one memo line in place of its block, and the next
            // frequencies are still tried.
            if (!fitted) {
                MemoLines.push_back("Frequency:\t" + foundation::FrequencyToText(m.GetInfo().frequency) +
                                    "\tno line: " + onePotential);
                ShowMemo();
                continue;
            }
            anyFitted = true;
            MemoLines.insert(MemoLines.end(), block.begin(), block.end());
            ShowMemo();
        }
        // One fitted frequency is enough for success: with three frequencies and one line, the
        // memo holds one block and two "no line" entries, and no box is shown.
        if (!anyFitted) {
            foundation::MsgBoxW("Cannot perform Mott-Schottky analysis : " + onePotential +
                                    ", a line needs two at least !",
                                foundation::kProductCaption);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        foundation::MsgBoxW(std::string("Mott-Schottky error : ") + e.what() + " !",
                            foundation::kProductCaption);
        return false;
    }
}

} // namespace

// The parent given here owns the page, as for any Qt child widget.
analysis::TAnalysisPage* MakeMottSchottkyPage(analysis::TAnalysisSession& session, QWidget* parent) {
    return new TMottSchottkyPage(session, parent);
}

} // namespace lu::simulation
