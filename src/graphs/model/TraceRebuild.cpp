// The trace rebuild: which data points become trace points, which are skipped, which stay as null
// (hidden) points, where the curve breaks between loops, cycles, pads or shots, and how each value
// is converted. A file that only grew is read from the old point count on and appended to.
#include <algorithm>
#include <cmath>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DerivedVars.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/FileAccess.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuException.h"
#include "foundation/UserSettings.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/GraphOptions.h"
#include "graphs/model/PointValues.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/model/Trace.h"
#include "graphs/model/TraceFileAccess.h"
#include "graphs/model/TracesList.h"
#include "graphs/model/VariableEquivalents.h"
#include "graphs/model/VariableUnits.h"
#include "platform/Files.h"
#include "catalogue/TechniqueCodes.h"
#include "catalogue/TechniqueTables.h"
#include "foundation/LuFormat.h"

namespace lu::graphs {

namespace expcode = catalogue::expcode;

namespace {

using namespace lu::datafiles;

// The widest value a chart axis can place (beyond it the chart refuses the whole range). A point whose
// drawn value is infinite (an overflow stored in the file, or made by a unit or an axis process) or lies
// beyond this cannot be drawn: it is left out as a point without its value is, and the axes are scaled
// to the others.
constexpr double kWidestDrawnValue = 1e250;

bool Drawable(double v) {
    return std::fabs(v) <= kWidestDrawnValue; // false for NaN and infinities too
}

bool DrawableScan(const TColumnScan& scan) {
    return !scan.NaN && Drawable(scan.Lo) && Drawable(scan.Hi);
}

struct TRequest {
    uint16_t Variable = 0;
    int Column = -1;
    bool Substituted = false;
    bool Missing = false;
    bool Derived = false; // read from the file's processed companion
    bool Charge = false;  // a charge variable of a cycling file, read from its companion
    int CompanionColumn = -1;
    double Value = 0;
    double Factor = 1, Offset = 0;
};

// The charge variables the processed companion of a cycling technique's file derives ((Q-Qo), and x
// for a battery); empty for other techniques and once a build of the companion has failed.
TFileVarRec ChargeVarsOfFile(const TFileVarRec& header, const TDataFileRec& rec) {
    TFileVarRec charges;
    if (!catalogue::IsCyclingTechnique(rec.ExpCode) || rec.ProcessedFailed) return charges;
    AddTechniqueChargeVars(header, rec.ExpCode, ReadCellCharFlag(rec.FileName) != 0, charges, true);
    return charges;
}

// A variable of a cycling file is looked up among its charge variables before its equivalents: the
// charge (Q-Qo) of such a file comes from its companion, not from the dq it stores.
void ResolveVariable(const TFileVarRec& header, const TDataFileRec& rec, const TFileVarRec& charges,
                     TRequest& r) {
    int column = -1;
    if (r.Variable == 0 || GetVarIndex(header, rec, r.Variable, column)) return;
    if (HasVar(r.Variable, charges)) {
        r.Missing = true;
        r.Charge = true;
        return;
    }
    if (int equivalent = 0; FindEquivVar(r.Variable, header, equivalent)) {
        r.Variable = static_cast<uint16_t>(equivalent);
        r.Substituted = true;
        return;
    }
    for (int k = 0; k < charges.NbVar; ++k)
        if (const int charge = charges.VarIds[static_cast<size_t>(k)]; AreEquivVars(r.Variable, charge)) {
            r.Variable = static_cast<uint16_t>(charge);
            r.Substituted = true;
            r.Missing = true;
            r.Charge = true;
            return;
        }
    int p = 0;
    if ((r.Variable == kVarControl_V || r.Variable == kVarControl_mA) &&
        FindVarPosition(header, kVarControl_VmA, p) && FindVarPosition(header, kVarMode, p))
        return;
    r.Missing = true;
}

// The number of loop-start entries at or below the point, minus one, not below 0.
int32_t LoopOfPoint(const std::vector<uint32_t>& table, int32_t point) {
    const auto n = std::upper_bound(table.begin(), table.end(), static_cast<uint32_t>(std::max(point, 0))) -
                   table.begin();
    return std::max<int32_t>(static_cast<int32_t>(n) - 1, 0);
}

} // namespace

class TTraceRebuilder {
public:
    TTraceRebuilder(TTrace& trace, bool forceFull, const std::vector<float>* frequencies,
                    const std::vector<double>* slices)
        : T(trace), ForceFull(forceFull), Frequencies(frequencies), Slices(slices) {}

    bool Run();
    // The points were read anew from the first (or the series emptied), not only appended to.
    bool Whole() const { return RebuildAll || Emptied; }

private:
    enum class EFreshHeaders { Unreadable, NoPoint, Read };

    // The steps of Run, in their order.
    EFreshHeaders ReadFreshHeaders();
    bool ChoosePointsToRead();
    void AdoptFreshHeaders();
    bool ResolveAxisVariables();
    void PrepareConversions();
    void ApplyDisplayOptions();
    void SetUpFilters();
    void PrepareReading();
    bool ReadInBlocks();
    bool ReadPointByPoint();
    void ShowLiveData();

    bool ReadValue(int32_t i, TRequest& r, bool& truncated);
    void ResolveDerived(TRequest& x, TRequest& y);
    bool ReadCounter(int32_t i, int column, double bias, int32_t& value);
    void ScaleAxisForLiveData(TAxisRange& axis, bool horizontal, uint16_t variable, bool running, bool isX);

    TTrace& T;
    bool ForceFull;
    const std::vector<float>* Frequencies;
    const std::vector<double>* Slices;
    TVarPositions Positions;
    TFileVarRec CompanionHeader; // the processed companion of the file, for derived variables
    TDataFileRec Companion;

    // What the steps of one run share.
    bool Running = false;
    TFileVarRec FreshHeader; // the file's headers as they are now
    TDataFileRec Fresh;
    int32_t NewCount = 0;
    bool Grown = false;
    bool Full = false; // not a file that only grew: the series are rebuilt from nothing
    bool RebuildAll = false;
    bool Emptied = false;
    int32_t Start = 0; // the points to read
    int32_t Last = -1;
    TAxisStyle Xs, Ys, Zs;
    TRequest X, Y;
    TRequest Z;         // the depth variable of a 3D trace, or of a 2D trace showing one slice
    bool Depth = false; // Z is read
    bool FrequencySelection = false;
    TTraceFilterBase* Highlight = nullptr;
    bool HideRest = false;
    bool ImpedanceFile = false;
    bool CycleBreaks = false;
    bool FrequencyNeeded = false;
    int32_t CurrentLoop = 0;
    bool MaxTime = false;
    double MaxTimeValue = 0;
    std::vector<int32_t> Hidden; // sorted
    int32_t PreviousCycle = -1;
    bool HaveVisible = false;
    double VisibleX = 0, VisibleY = 0;
};

// Variables the file does not store but its processed companion can derive (charges, cycle numbers,
// energies ...): the companion is built or reused and those variables are read from it.
void TTraceRebuilder::ResolveDerived(TRequest& x, TRequest& y) {
    TFileVarRec wanted;
    for (TRequest* r : {&x, &y})
        if (r->Missing && (r->Charge || CanDeriveVar(r->Variable, T.FileVariables)))
            AddVarToHeader(r->Variable, wanted);
    if (wanted.NbVar == 0) return;
    if (!BuildProcessedFile(wanted, T.FileVariables, T.FileRecord, Companion, CompanionHeader) ||
        T.FileRecord.ProcessedFailed)
        return;
    for (TRequest* r : {&x, &y}) {
        int column = -1;
        if (r->Missing && FindVarInHeader(r->Variable, CompanionHeader, column)) {
            r->Missing = false;
            r->Derived = true;
            r->CompanionColumn = column;
        }
    }
}

bool TTraceRebuilder::ReadValue(int32_t i, TRequest& r, bool& truncated) {
    if (r.Derived)
        return GetPointValue(i, r.CompanionColumn, CompanionHeader, Companion, r.Value) &&
               !std::isnan(r.Value);
    TPointFlags flags;
    const bool ok = CalcPointVarValue(i, r.Variable, r.Column, flags, r.Value, T.FileRecord, T.FileVariables,
                                      0.0, Positions);
    if (flags.Truncated) truncated = true;
    return ok && !std::isnan(r.Value);
}

bool TTraceRebuilder::ReadCounter(int32_t i, int column, double bias, int32_t& value) {
    double v = 0;
    value = -1;
    if (column < 1 || !GetPointValue(i, column, T.FileVariables, T.FileRecord, v) || std::isnan(v))
        return false;
    const double r = std::nearbyint(v + bias);
    if (r < -2147483648.0 || r > 2147483647.0) return false;
    value = static_cast<int32_t>(r);
    return true;
}

bool TTraceRebuilder::Run() {
    Running = IsFileRunning(T.FileRecord.FileName);
    if (!Running) T.Point.Active = false;
    switch (ReadFreshHeaders()) {
    case EFreshHeaders::Unreadable:
        return false;
    case EFreshHeaders::NoPoint:
        if (T.FileVariables.NbPoints > 0 && !Running && !T.FileWasRecorded) ++T.FileChanges; // emptied
        Emptied = true;
        T.ClearSeries(true, true);
        return true;
    case EFreshHeaders::Read:
        break;
    }
    if (!ChoosePointsToRead()) return false;
    AdoptFreshHeaders();
    if (!ResolveAxisVariables()) return false;
    PrepareConversions();
    ApplyDisplayOptions();
    SetUpFilters();
    PrepareReading();
    T.ColourPointsFrom(T.Main.Count());                       // the points read now take the line colour
    if (!ReadInBlocks() || !ReadPointByPoint()) return false; // cancelled
    if (T.ThreeD) {
        std::erase_if(T.Slices, [](const TTraceSlice& slice) { return slice.Count() == 0; });
        T.BuildSlices();
        T.SetDepthSizes();
        return true; // no axis scaling for live data
    }
    ShowLiveData();
    return true;
}

TTraceRebuilder::EFreshHeaders TTraceRebuilder::ReadFreshHeaders() {
    int handle = -1;
    const bool headerOk = OpenDataFileHeaderCell(T.FileRecord.FileName, handle, FreshHeader, Fresh);
    CloseFileSafe(handle);
    if (!headerOk) return EFreshHeaders::Unreadable;
    Fresh.FileName = T.FileRecord.FileName;
    Fresh.UserFileName = T.FileRecord.UserFileName;
    Fresh.TemporaryHold = T.FileRecord.TemporaryHold;
    ApplyGivenSurfaceMass(Fresh);
    return FreshHeader.NbPoints == 0 ? EFreshHeaders::NoPoint : EFreshHeaders::Read;
}

// A file that only grew is read from the old point count on; any other change (or a forced rebuild)
// reads it all. False: nothing to read.
bool TTraceRebuilder::ChoosePointsToRead() {
    TTraceFileState state;
    if (!T.GetFileState(state)) return false;
    state.Variables.assign(FreshHeader.VarIds.begin(),
                           FreshHeader.VarIds.begin() + std::min<int>(FreshHeader.NbVar, kMaxFileVars));
    ReadPointBlock(Fresh, 0, std::min(FreshHeader.NbPoints, kFileStateHeadPoints), state.Head);
    // The points the last rebuild saw first and last are still there, unchanged: the same file, grown.
    const size_t seen = std::min(state.Head.size(), T.FileState.Head.size());
    bool samePoints =
        state.Variables == T.FileState.Variables &&
        std::equal(T.FileState.Head.begin(), T.FileState.Head.begin() + static_cast<std::ptrdiff_t>(seen),
                   state.Head.begin());
    if (samePoints && !T.FileState.Tail.empty()) {
        std::vector<uint8_t> again;
        const int32_t points =
            static_cast<int32_t>(T.FileState.Tail.size()) / std::max<int32_t>(1, Fresh.PointSize);
        ReadPointBlock(Fresh, T.FileState.TailFirst, points, again);
        samePoints = again == T.FileState.Tail;
    }
    state.TailFirst = std::max(0, FreshHeader.NbPoints - kFileStateHeadPoints);
    ReadPointBlock(Fresh, state.TailFirst, FreshHeader.NbPoints - state.TailFirst, state.Tail);

    const int32_t oldCount = T.FileVariables.NbPoints;
    NewCount = FreshHeader.NbPoints;
    Grown = oldCount < NewCount || T.FileState.Size < state.Size;
    const bool cellChanged = Fresh.RefElectrodeIndex != T.FileRecord.RefElectrodeIndex ||
                             Fresh.Area != T.FileRecord.Area || Fresh.AreaUnit != T.FileRecord.AreaUnit ||
                             Fresh.Mass != T.FileRecord.Mass || Fresh.MassUnit != T.FileRecord.MassUnit;
    const bool sameFile =
        NewCount >= oldCount && state.Size >= T.FileState.Size && state.Creation == T.FileState.Creation &&
        state.CreatedNs == T.FileState.CreatedNs && samePoints && state.LastWrite >= T.FileState.LastWrite &&
        Fresh.ExpCode == T.FileRecord.ExpCode && Fresh.PointSize == T.FileRecord.PointSize &&
        foundation::SameText(Fresh.FileName, T.FileRecord.FileName);
    const bool onlyGrew = (T.Main.Count() > 0 || NewCount < 1) && sameFile;
    Full = !onlyGrew;
    // A file read before whose points are no longer those read, grown: another took its place, or it was
    // written anew or cut. (A copy of the same points under the name, as a save makes, is no other data.)
    const bool samePointsGrown = NewCount >= oldCount && samePoints &&
                                 Fresh.ExpCode == T.FileRecord.ExpCode &&
                                 Fresh.PointSize == T.FileRecord.PointSize;
    // A file a channel of this program records, or recorded when it was last read, is this program's to
    // write (a stack element's file is written again as its elements are processed, up to its last pass).
    if (!samePointsGrown && !Running && !T.FileWasRecorded &&
        (T.FileState.Creation != 0 || T.FileState.Size > 0))
        ++T.FileChanges;
    T.FileWasRecorded = Running;
    RebuildAll = ForceFull || cellChanged || Full;
    T.FileState = state;
    if (!Grown && !RebuildAll) return false;

    Start = RebuildAll ? 0 : oldCount;
    Last = NewCount - 1;
    if (Last < Start) return false;
    const TTraceParams& info0 = T.Info;
    if (info0.XVar == kVarIDelta_uA || info0.YVar == kVarIDelta_uA || info0.XVar == kVarEStep_V ||
        info0.YVar == kVarEStep_V) {
        // Points come in pairs: an unfinished pair waits for its second point.
        if (Start % 2) --Start;
        if (Last % 2 == 0) {
            if (Last == 0) return false;
            --Last;
            --NewCount;
        }
    }
    FreshHeader.NbPoints = NewCount;
    return true;
}

void TTraceRebuilder::AdoptFreshHeaders() {
    T.GetAxisStyles(Xs, Ys);
    Zs = T.SliceDepth && !T.ThreeD ? T.SliceDepth->Style : T.GetDepthAxisStyle();
    if (RebuildAll)
        T.SetFile(FreshHeader, Fresh);
    else
        T.FileVariables.NbPoints = NewCount;
}

// The columns of both axis variables. A variable the file cannot give is replaced by an equivalent one
// or, failing that, both by the technique's default axes (the whole trace is read again then).
bool TTraceRebuilder::ResolveAxisVariables() {
    X.Variable = T.Info.XVar;
    Y.Variable = T.Info.YVar;
    const TFileVarRec charges = ChargeVarsOfFile(T.FileVariables, T.FileRecord);
    ResolveVariable(T.FileVariables, T.FileRecord, charges, X);
    ResolveVariable(T.FileVariables, T.FileRecord, charges, Y);
    ResolveDerived(X, Y);
    if (X.Missing || Y.Missing || X.Substituted || Y.Substituted) {
        RebuildAll = true;
        Start = 0;
        Last = T.FileVariables.NbPoints - 1;
        TTraceParams info = T.Info;
        if (X.Missing || Y.Missing) {
            uint16_t dx = 4, dy = 6;
            TechRepresentations().GetDefaultAxes(T.FileRecord.ExpCode, dx, dy);
            X = TRequest{};
            Y = TRequest{};
            X.Variable = dx;
            Y.Variable = dy;
        }
        info.XVar = X.Variable;
        info.YVar = Y.Variable;
        T.SetInfo(info);
        if (T.Host && T.Host->Traces) T.Host->Traces->SelectTrace(&T.Main);
    }
    if ((!X.Derived && !GetVarIndex(T.FileVariables, T.FileRecord, X.Variable, X.Column)) ||
        (!Y.Derived && !GetVarIndex(T.FileVariables, T.FileRecord, Y.Variable, Y.Column)))
        return false;
    // The depth: read for a 3D trace (which cannot do without it) and for a 2D trace showing a slice.
    Depth = T.SliceVar != 0 && (T.ThreeD || (Slices && !Slices->empty()));
    if (Depth) {
        Z = TRequest{};
        Z.Variable = T.SliceVar;
        ResolveVariable(T.FileVariables, T.FileRecord, charges, Z);
        if (Z.Missing || !GetVarIndex(T.FileVariables, T.FileRecord, Z.Variable, Z.Column)) {
            if (T.ThreeD) return false;
            Depth = false;
        }
    }
    if (T.ThreeD) { // always read whole
        RebuildAll = true;
        Start = 0;
        Last = T.FileVariables.NbPoints - 1;
    }
    Positions = FindVarPositions(T.FileVariables);
    // Derived values go only as far as the companion covers the file (a file being recorded keeps its
    // companion): the trace stops there and takes the rest from the companion built once it is complete.
    if (X.Derived || Y.Derived) {
        const int32_t covered = std::min(CompanionHeader.NbPoints, T.FileVariables.NbPoints);
        T.FileVariables.NbPoints = std::max(covered, 0);
        Last = std::min(Last, covered - 1);
        if (Last < Start && !RebuildAll) return false;
    }
    return true;
}

void TTraceRebuilder::PrepareConversions() {
    const TGraphUnits units = T.GetUnitSettings();
    GetVariableUnitFactor(units, X.Variable, T.FileRecord, X.Factor, X.Offset, &T.ExtDevice, &T.CustomUnits);
    GetVariableUnitFactor(units, Y.Variable, T.FileRecord, Y.Factor, Y.Offset, &T.ExtDevice, &T.CustomUnits);
    T.XConverted = X.Factor != 1 || X.Offset != 0;
    T.YConverted = Y.Factor != 1 || Y.Offset != 0;
    if (Depth)
        GetVariableUnitFactor(T.SliceDepth && !T.ThreeD ? T.SliceDepth->Units : units, Z.Variable,
                              T.FileRecord, Z.Factor, Z.Offset, &T.ExtDevice, &T.CustomUnits);
    const auto& cols = T.StandardColumns;
    FrequencySelection = T.Info.frequency > 0 && cols[scFreq] > 0;

    if (RebuildAll) {
        T.ClearSeries(Full, Full);
        T.LastShot = T.LastPad = -1;
    }
}

void TTraceRebuilder::ApplyDisplayOptions() {
    TTraceLineStyle style = T.LineStyle;
    const auto& options = foundation::UserSettings();
    if (Grown && !Full) {
        if (options.FastDiplayTraces && NewCount > options.FastDiplayPoints && !style.FastDisplay) {
            style.FastDisplay = 1;
            style.DrawLines = 1;
            style.DrawPoints = 0;
        }
        if (options.UnderSampleTrace && style.FastDisplay && NewCount > options.UnderSamplePoints &&
            !style.UnderSampling)
            style.UnderSampling = 1;
    }
    if (T.FileRecord.ExpCode == expcode::ZIR && !style.DrawPoints) {
        style.DrawPoints = 1;
        style.FastDisplay = 0;
        style.PointsStyle = 1;
    }
    if (!(style == T.LineStyle)) T.SetLineStyle(style);
}

// The loop, cycle, pad and shot filters of the file, and the one whose number is highlighted.
void TTraceRebuilder::SetUpFilters() {
    const auto& cols = T.StandardColumns;
    TTraceFilter& f = T.Filter;
    f.Clear();
    f.Loops.GetLoopFromBin(T.FileRecord.FileName);
    if (FrequencySelection) f.Loops.Active = false;
    int32_t firstCycle = 0, lastCycle = 0;
    const int32_t cycles = GetCycleRange(T.FileVariables, T.FileRecord, firstCycle, lastCycle);
    f.Cycles.Active = cycles >= 2 && cols[scCycle] > 0 && !FrequencySelection;
    if (f.Cycles.Active) {
        f.Cycles.Count = static_cast<uint32_t>(cycles);
        f.Cycles.SetRange(firstCycle, lastCycle);
    }
    if (cols[scPad] > 0) ReadNbPads(f.Pads, T.FileVariables, T.FileRecord, cols[scPad]);
    if (cols[scShot] > 0) ReadNbShots(f.Shots, T.FileVariables, T.FileRecord, cols[scShot]);
    TTraceFilterBase* byKind[] = {nullptr, &f.Loops, &f.Cycles, &f.Pads, &f.Shots};
    if (T.Info.HLightSel == 1) f.Loops.SetRange(0, static_cast<int32_t>(f.Loops.Count) - 1);
    Highlight = nullptr;
    if (T.Info.HLightSel >= 1 && T.Info.HLightSel <= 4) {
        TTraceFilterBase* h = byKind[T.Info.HLightSel];
        if (h->Active) {
            T.Info.HLightNum =
                std::clamp(T.WantedHighlight, std::min(h->Min, h->Max), std::max(h->Min, h->Max));
            Highlight = h;
        } else {
            T.Info.HLightSel = 0;
        }
    }
    if (T.Selected && T.Host) T.Host->TraceSelectionChanged(T);
}

// What the reading of the points needs: the points hidden or skipped, where the curve breaks, the
// time limit of a file on display while recorded, and room in the series.
void TTraceRebuilder::PrepareReading() {
    const auto& cols = T.StandardColumns;
    const TTraceFilter& f = T.Filter;
    const TGraphStyle graphStyle = T.GetGraphStyle();
    HideRest = graphStyle.HideOCVpts && cols[scMode] > 0;
    const int32_t expCode = T.FileRecord.ExpCode;
    ImpedanceFile = catalogue::IsImpedanceTechnique(expCode) || IsEISVar(X.Variable) || IsEISVar(Y.Variable);
    CycleBreaks = ImpedanceFile || X.Variable != kVarTime_s || T.ThreeD;
    FrequencyNeeded = FrequencySelection ||
                      (cols[scFreq] > 0 && (IsImpedanceVar(X.Variable) || IsImpedanceVar(Y.Variable))) ||
                      X.Variable == kVarFreq_Hz || Y.Variable == kVarFreq_Hz || Y.Variable == kVarRp_Ohm;
    CurrentLoop = (f.Loops.Active && Start > 0) ? LoopOfPoint(f.Loops.LoopIndexes, Start - 1) : 0;
    MaxTime = MaxTimeDisplayed().IsDefined() && MaxTimeDisplayed().HasFile(T.FileRecord.FileName);
    MaxTimeValue = MaxTime ? MaxTimeDisplayed().GetMaxTime(T.FileRecord.FileName) : 0;
    Hidden = T.HiddenPoints;
    std::sort(Hidden.begin(), Hidden.end());
    std::sort(T.MarkedPoints.begin(), T.MarkedPoints.end());

    PreviousCycle = -1;
    if (f.Cycles.Active) ReadCounter(std::max(Start - 1, 0), cols[scCycle], 0.25, PreviousCycle);
    HaveVisible = false;
    VisibleX = VisibleY = 0;
    T.LastReadCount = 0;
    TTraceSeries& m = T.Main;
    if (m.Count() == 0) { // a live refresh appends: growing geometrically, not by the exact new count
        m.X.reserve(static_cast<size_t>(Last - Start + 1));
        m.Y.reserve(static_cast<size_t>(Last - Start + 1));
        m.Null.reserve(static_cast<size_t>(Last - Start + 1));
    }
}

// A plain trace (no filter, highlight, hidden or marked point, both variables stored) reads the
// file in large blocks and decodes its two columns straight into the series; nothing is left for the
// point by point reading then. False when cancelled.
bool TTraceRebuilder::ReadInBlocks() {
    const auto& cols = T.StandardColumns;
    const TTraceFilter& f = T.Filter;
    TFieldDecoder xField, yField;
    const bool blockRead = !Depth && !MaxTime && !HideRest && !f.Cycles.Active && !f.Loops.Active &&
                           !f.Pads.Active && !f.Shots.Active && !Highlight &&
                           !(cols[scFreq] > 0 && Frequencies) && !FrequencyNeeded && Hidden.empty() &&
                           T.MarkedPoints.empty() &&
                           MakeFieldDecoder(T.FileVariables, T.FileRecord, X.Column, xField) &&
                           MakeFieldDecoder(T.FileVariables, T.FileRecord, Y.Column, yField);
    if (!blockRead) return true;
    // Blocks small enough to stay in the processor's cache between reading and decoding.
    constexpr int32_t kBlockPoints = 1 << 14;
    const std::string xFormula = Xs.ProcessExpr.Str(), yFormula = Ys.ProcessExpr.Str();
    // Work that leaves the values as they are is not done point by point.
    const bool xPlain = !T.XConverted && AxisProcessIsIdentity(Xs.ProcessID, X.Variable);
    const bool yPlain = !T.YConverted && AxisProcessIsIdentity(Ys.ProcessID, Y.Variable);
    auto convert = [](TRequest& r, const TAxisStyle& style, const std::string& formula) {
        r.Value = (r.Value + r.Offset) * r.Factor;
        return ApplyAxisProcess(r.Value, style.ProcessID, formula, r.Variable);
    };
    TTraceSeries& m = T.Main;
    std::vector<uint8_t> block;
    TPointBlockReader reader(T.FileRecord);
    for (int32_t from = Start; from <= Last;) {
        if (T.IsCancelled()) return false;
        const int32_t want = std::min(kBlockPoints, Last - from + 1);
        const int32_t got = reader.Read(from, want, block);
        if (got <= 0) { // the file ends sooner than its header says
            T.FileVariables.NbPoints = from;
            break;
        }
        const auto count = static_cast<size_t>(got);
        // Decoded straight into the series (its new room is not cleared first).
        const size_t first = m.X.size();
        m.X.resize(first + count);
        m.Y.resize(first + count);
        double* bx = m.X.data() + first;
        double* by = m.Y.data() + first;
        const datafiles::TColumnScan xScan =
            xField.DecodeColumn(block.data(), T.FileRecord.PointSize, got, bx, true);
        const datafiles::TColumnScan yScan =
            yField.DecodeColumn(block.data(), T.FileRecord.PointSize, got, by, false);
        size_t n = count;
        const bool clean = xPlain && yPlain && DrawableScan(xScan) && DrawableScan(yScan);
        if (!clean) {
            // The points left out are closed up in place.
            n = 0;
            for (size_t k = 0; k < count; ++k) {
                X.Value = bx[k];
                Y.Value = by[k];
                bool skip = std::isnan(X.Value) || std::isnan(Y.Value);
                if (!skip && !xPlain) skip = !convert(X, Xs, xFormula);
                if (!skip && !yPlain) skip = !convert(Y, Ys, yFormula);
                if (!skip) skip = !Drawable(X.Value) || !Drawable(Y.Value);
                if (skip) {
                    T.SkippedPoints.push_back(from + static_cast<int32_t>(k));
                    continue;
                }
                bx[n] = X.Value;
                by[n] = Y.Value;
                ++n;
            }
            m.X.resize(first + n);
            m.Y.resize(first + n);
        }
        m.Appended(first, clean ? &xScan : nullptr, clean ? &yScan : nullptr);
        T.LastReadCount += got;
        if (n > 0) {
            if (first > 0 && m.Null[first - 1]) { // a null point before takes the first new place
                m.X[first - 1] = m.X[first];
                m.Y[first - 1] = m.Y[first];
            }
            HaveVisible = true;
            VisibleX = m.X.back();
            VisibleY = m.Y.back();
        }
        if (got < want) { // the file ends sooner than its header says
            T.FileVariables.NbPoints = from + got;
            break;
        }
        from += got;
    }
    Start = Last + 1;
    return true;
}

// Point by point: the filters and highlight decide which points are hidden, breaks separate loops,
// cycles, pads and shots. False when cancelled.
bool TTraceRebuilder::ReadPointByPoint() {
    const auto& cols = T.StandardColumns;
    TTraceFilter& f = T.Filter;
    TTraceSeries& m = T.Main;
    if (T.ThreeD && Start == 0) {
        T.Slices.assign(1, TTraceSlice{});
        T.MainZ.clear();
    }
    for (int32_t i = Start; i <= Last; ++i) {
        if (T.IsCancelled()) return false;
        ++T.LastReadCount;
        bool truncated = false;
        if (MaxTime) {
            double t = 0;
            if (cols[scTime] > 0 && GetPointValue(i, cols[scTime], T.FileVariables, T.FileRecord, t) &&
                t > MaxTimeValue) {
                T.FileRecord.FirstCachedPoint = T.FileRecord.LastCachedPoint = -1;
                T.FileVariables.NbPoints = i; // the rest is read once it may be drawn
                break;
            }
        }
        bool hiddenPoint = false, skip = false, brk = false;
        if (HideRest) {
            uint8_t mode = 0;
            if (GetPointMode(i, cols[scMode], T.FileVariables, T.FileRecord, mode))
                hiddenPoint = (mode & 3) == 3;
        }
        int32_t loop = -1, cycle = -1, pad = -1, shot = -1;
        if (f.Cycles.Active) {
            ReadCounter(i, cols[scCycle], 0.25, cycle);
            if (CycleBreaks) brk = PreviousCycle != cycle && PreviousCycle != -1 && cycle != -1;
            PreviousCycle = cycle;
        }
        if (f.Loops.Active) {
            loop = LoopOfPoint(f.Loops.LoopIndexes, i);
            if (!brk) brk = loop != CurrentLoop;
            CurrentLoop = loop;
        }
        if (f.Pads.Active) {
            ReadCounter(i, cols[scPad], 0, pad);
            if (ImpedanceFile || T.ThreeD) brk = pad != T.LastPad && pad != -1 && T.LastPad != -1;
            T.LastPad = pad;
        }
        if (f.Shots.Active) {
            ReadCounter(i, cols[scShot], 0, shot);
            brk = shot != T.LastShot && shot != -1 && T.LastShot != -1;
            T.LastShot = shot;
        }
        if (!hiddenPoint && Highlight) {
            if (Highlight == &f.Loops)
                hiddenPoint = loop != T.Info.HLightNum;
            else {
                const int32_t number = Highlight == &f.Cycles ? cycle : Highlight == &f.Pads ? pad : shot;
                hiddenPoint = number != T.Info.HLightNum && number != -1;
            }
        }
        if (!hiddenPoint && cols[scFreq] > 0 && Frequencies) {
            float fr = 0;
            if (GetPointSingle(i, cols[scFreq], T.FileVariables, T.FileRecord, fr))
                hiddenPoint = !InSingleListPerMil(*Frequencies, fr);
        }
        skip = !ReadValue(i, X, truncated) || !ReadValue(i, Y, truncated);
        if (!skip) {
            X.Value = (X.Value + X.Offset) * X.Factor;
            Y.Value = (Y.Value + Y.Offset) * Y.Factor;
            skip = !ApplyAxisProcess(X.Value, Xs.ProcessID, Xs.ProcessExpr.Str(), X.Variable) ||
                   !ApplyAxisProcess(Y.Value, Ys.ProcessID, Ys.ProcessExpr.Str(), Y.Variable) ||
                   !Drawable(X.Value) || !Drawable(Y.Value);
        }
        if (!skip && FrequencyNeeded) {
            float fr = 0;
            if (cols[scFreq] < 1 || !GetPointSingle(i, cols[scFreq], T.FileVariables, T.FileRecord, fr) ||
                fr == 0)
                skip = true;
            else if (FrequencySelection) {
                const double lo = std::min<double>(fr, T.Info.frequency);
                skip = !(std::fabs(static_cast<double>(fr) - T.Info.frequency) <= 0.001 * lo);
            }
        }
        if (!skip && Depth) {
            // A point without its depth is left out, on a 2D trace showing a slice too.
            skip = !ReadValue(i, Z, truncated);
            Z.Value = (Z.Value + Z.Offset) * Z.Factor;
            // The depth of a 3D trace goes through the depth axis' process as X and Y go through theirs,
            // and so does that of a 2D trace showing the slice of a 3D one.
            if (!skip && (T.ThreeD || T.SliceDepth))
                skip = !ApplyAxisProcess(Z.Value, Zs.ProcessID, Zs.ProcessExpr.Str(), Z.Variable);
            if (!skip && T.ThreeD) skip = !Drawable(Z.Value); // a depth no axis can show
            // A 2D trace keeps visible the points of the slice shown (within 0.1 %, either sign).
            if (!skip && !T.ThreeD)
                hiddenPoint = hiddenPoint || std::none_of(Slices->begin(), Slices->end(), [this](double a) {
                                  return std::fabs(Z.Value - a) <= 0.001 * std::fabs(a);
                              });
        }
        if (T.ThreeD) {
            // Every point read goes to the current slice; a break starts the next one.
            if (brk && T.Slices.back().Count() > 0) T.Slices.emplace_back();
            if (!skip) T.Slices.back().Add(X.Value, Y.Value, Z.Value);
            hiddenPoint = false;
        }
        if (brk) {
            double bx = skip ? 0 : X.Value, by = skip ? 0 : Y.Value;
            if (bx == 0 && by == 0 && m.Count() > 0) {
                bx = m.X.back();
                by = m.Y.back();
            }
            const int b = m.Add(bx, by);
            if (T.ThreeD) T.MainZ.push_back(skip ? 0 : Z.Value);
            m.Null[static_cast<size_t>(b)] = 1;
            T.BreakPoints.push_back(b);
        }
        if (skip) {
            T.SkippedPoints.push_back(i);
        } else {
            const int t = m.Add(X.Value, Y.Value);
            if (T.ThreeD) T.MainZ.push_back(Z.Value);
            hiddenPoint = hiddenPoint || std::binary_search(Hidden.begin(), Hidden.end(), t);
            if (hiddenPoint) {
                m.Null[static_cast<size_t>(t)] = 1;
            } else {
                HaveVisible = true;
                VisibleX = X.Value;
                VisibleY = Y.Value;
            }
            if (!brk && t > 0 && m.Null[static_cast<size_t>(t - 1)]) {
                m.X[static_cast<size_t>(t - 1)] = X.Value;
                m.Y[static_cast<size_t>(t - 1)] = Y.Value;
            }
            if (std::binary_search(T.MarkedPoints.begin(), T.MarkedPoints.end(), t)) {
                if (hiddenPoint)
                    T.MarkedPoints.erase(std::find(T.MarkedPoints.begin(), T.MarkedPoints.end(), t));
                else
                    T.Marked.Add(X.Value, Y.Value);
            }
        }
        if (truncated) Last = std::min(Last, T.FileVariables.NbPoints - 1);
    }
    return true;
}

// The axes follow the data of a file being recorded, and its last visible point is marked.
void TTraceRebuilder::ShowLiveData() {
    if (T.Host) {
        if (Xs.AutoScale) ScaleAxisForLiveData(T.Host->Bottom, true, X.Variable, Running, true);
        if (Ys.AutoScale)
            ScaleAxisForLiveData(T.Info.Y2Axis ? T.Host->Right : T.Host->Left, false, Y.Variable, Running,
                                 false);
    }
    if (Running && HaveVisible) {
        T.Point.X = {VisibleX};
        T.Point.Y = {VisibleY};
        T.Point.Null = {0};
        T.Point.Active = true;
    }
    T.Marked.Active = T.HasSelection();
    // The two points an index range showed stay shown in place of the marked list.
    T.ShowIndexMarks();
}

void TTraceRebuilder::ScaleAxisForLiveData(TAxisRange& axis, bool horizontal, uint16_t variable, bool running,
                                           bool isX) {
    const TTraceSeries& m = T.Main;
    double dataMin = 0, dataMax = 0;
    if (!m.Extent(isX, dataMin, dataMax)) return;
    const int total = T.Host->Traces ? T.Host->Traces->PointCount() : m.Count();
    if (total == 1 && dataMin == dataMax) {
        axis.Min = axis.Max = dataMin;
        return;
    }
    const auto& options = foundation::UserSettings();
    if (axis.Min != 0 || axis.Max != 0) {
        if (variable == kVarTime_s && horizontal && !options.UnderSampleTrace && options.ScrollGraph &&
            m.Count() >= options.ScrollGraphPoints && options.ScrollGraphPoints > 0 && !axis.Logarithmic) {
            const double span = axis.Max - axis.Min;
            bool movedUp = false;
            if (dataMax >= axis.Max) {
                axis.Min += span * 0.5;
                axis.Max += span * 0.5;
                movedUp = true;
                if (axis.Max < dataMax) {
                    axis.Max = dataMax + span * 0.5;
                    axis.Min = std::max(axis.Max - span, 0.0);
                }
                T.Host->XExtended = true;
            }
            const int at = m.Count() - options.ScrollGraphPoints / 2;
            const double v = m.X[static_cast<size_t>(std::clamp(at, 0, m.Count() - 1))];
            if (v - span * 0.1 > axis.Min) {
                axis.Min = v;
                T.Host->XExtended = true;
                if (movedUp) {
                    const double d = axis.Max - span * 0.5;
                    if (d > axis.Min) axis.Max = d + (d - axis.Min) * 0.5;
                }
            }
            return;
        }
        if (T.Host->XExtended && options.ScrollGraph) return;
        const double margin = variable == kVarTime_s ? 0.5 : 0.1;
        double newMin = axis.Min, newMax = axis.Max;
        bool changed = false;
        if (dataMin <= axis.Min) {
            newMin = !running           ? dataMin
                     : axis.Logarithmic ? dataMin / 10
                                        : dataMin - margin * std::fabs(std::max(dataMax, axis.Max) - dataMin);
            changed = true;
        }
        if (dataMax >= axis.Max) {
            newMax = !running           ? dataMax
                     : axis.Logarithmic ? dataMax * 10
                                        : dataMax + margin * std::fabs(dataMax - axis.Min);
            changed = true;
        }
        if (changed) ExpandAxisRange(axis.Logarithmic, newMin, newMax);
        axis.Min = newMin;
        axis.Max = newMax;
        return;
    }
    ExpandAxisRange(axis.Logarithmic, dataMin, dataMax);
    axis.Min = dataMin;
    axis.Max = dataMax;
}

bool TTrace::Rebuild(bool forceFull, const std::vector<float>* frequencies,
                     const std::vector<double>* sliceValues) {
    if (Rebuilding || IsCancelled()) return false;
    Rebuilding = true;
    // A 2D trace showing one slice keeps showing it.
    const std::vector<double> shownSlice{SliceValue};
    if (!sliceValues && !ThreeD && SliceVar != 0) sliceValues = &shownSlice;
    if (Host) Host->TraceRebuilding(*this);
    bool whole = true;
    const bool ok = foundation::Guarded("TTrace", "Rebuild", {}, false, [&] {
        TTraceRebuilder rebuilder(*this, forceFull, frequencies, sliceValues);
        const bool done = rebuilder.Run();
        whole = rebuilder.Whole();
        return done;
    });
    Rebuilding = false;
    if (ok && Host) Host->TraceRebuilt(*this, whole);
    return ok;
}

bool TTrace::FileAsSeen() const {
    if (HasTextFile() || FileState.Head.empty() || FileRecord.PointSize <= 0) return true;
    TTraceFileState now;
    if (!GetFileState(now)) return true;
    if (now.Creation != FileState.Creation || now.CreatedNs != FileState.CreatedNs) return false;
    datafiles::TPointBlockReader reader(FileRecord);
    std::vector<uint8_t> bytes;
    reader.Read(0, static_cast<int32_t>(FileState.Head.size()) / FileRecord.PointSize, bytes);
    if (bytes != FileState.Head) return false;
    if (FileState.Tail.empty()) return true;
    reader.Read(FileState.TailFirst, static_cast<int32_t>(FileState.Tail.size()) / FileRecord.PointSize,
                bytes);
    return bytes == FileState.Tail;
}

bool TTrace::GetFileState(TTraceFileState& state) const {
    state = TTraceFileState{};
    const std::string name = HasTextFile() ? FileRecord.UserFileName : FileRecord.FileName;
    const platform::TFileStamp stamp = platform::FileStampOf(name);
    if (stamp.Inode == 0) return false; // missing or not a plain file
    state.Size = stamp.Size;
    // A file replaced by another (same name, written anew) is another file: read again whole.
    state.Creation = stamp.Inode;
    state.CreatedNs = stamp.CreatedNs;
    state.LastWrite = stamp.ModifiedNs;
    return true;
}

} // namespace lu::graphs
