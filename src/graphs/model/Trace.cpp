/*
 * Keeps one curve of a graph: the file it comes from, its points and their colours, the marked
 * points and the texts of its legend. SetFile copies the header and the record, locates the
 * standard columns and loads the titles of the file's own variables. The series keep their extents
 * up to date as blocks of points arrive and count later what could not be counted then.
 * BreakPoints and SkippedPoints tie the place of a point in the curve to its place in the file,
 * and both must be ascending. Changes of file, names, info or selection end in new titles, whose
 * wording depends on what the host's traces have in common.
 */
#include "graphs/model/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datafiles/FileAccess.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "foundation/LuMessages.h"
#include "foundation/LuUnitTexts.h"
#include "foundation/LuUtils.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/PointValues.h"
#include "graphs/model/TracesList.h"
#include "graphs/model/VariableUnits.h"
#include "platform/Win1252.h"

namespace lu::graphs {

namespace {

// The dot belongs to the result: "run.kxr" gives ".KXR". A dot in a folder's name is no extension,
// so "a.b/run" gives an empty text.
std::string UpperExt(const std::string& name) {
    const auto slash = name.find_last_of("/\\");
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = name.substr(dot);
    // toupper is defined only for unsigned char values, and a byte above 127 may be negative as a
    // plain char.
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

std::string NamePart(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Report(const std::string& text) {
    foundation::ReportMessageDefault(text + " !", true);
}

// Counts the marks strictly below the value: for 2, 5, 9 and the value 5 the answer is 1. The
// marks must be ascending.
int CountBelow(const std::vector<int32_t>& sorted, int32_t value) {
    return static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

// How many of the ascending, distinct marks a count from `value` passes when each mark at or below the
// running value adds one to it: the first k whose mark lies above value + k (mark[k] - k never decreases).
int32_t PassedMarks(const std::vector<int32_t>& marks, int32_t value) {
    // With marks 2, 3, 7 and the value 2, mark - k is 2, 2, 5: the first above 2 is at k = 2, so
    // two marks are passed and the value lands at 4.
    size_t low = 0, high = marks.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (static_cast<int64_t>(marks[mid]) - static_cast<int64_t>(mid) <= value)
            low = mid + 1;
        else
            high = mid;
    }
    return static_cast<int32_t>(low);
}

} // namespace

// Fills the table with column numbers counted from 1, or -1 for a variable the file does not have.
// When two columns fit the same slot, the first pass keeps the later one.
void LocateStandardVariables(const datafiles::TFileVarRec& header, TStandardColumns& t) {
    using namespace datafiles;
    t.fill(-1);
    // The cap holds the loop within kMaxFileVars even when the header states more.
    const int count = std::min<int>(header.NbVar, datafiles::kMaxFileVars);
    for (int k = 1; k <= count; ++k) {
        const int id = header.VarIds[static_cast<size_t>(k - 1)];
        const auto col = static_cast<int16_t>(k);
        // The order of the tests matters. The mean current is ruled out by its own id in the test
        // for the current, so that it reaches its own slot even if the two count as equivalent.
        if (AreEquivVars(id, kVarTime_s))
            t[scTime] = col;
        else if (AreEquivVars(id, kVarEwe_V))
            t[scEwe] = col;
        else if (id == kVarI_mA || (id != kVarMeanI_mA && AreEquivVars(id, kVarI_mA)))
            t[scI] = col;
        else if (id == kVarMeanI_mA)
            t[scMeanI] = col;
        else if (AreEquivVars(id, kVarMode))
            t[scMode] = col;
        else if (AreEquivVars(id, kVarCycleNumber))
            t[scCycle] = col;
        else if (AreEquivVars(id, kVarFreq_Hz))
            t[scFreq] = col;
        else if (AreEquivVars(id, kVarReZ_Ohm))
            t[scReZ] = col;
        else if (AreEquivVars(id, kVarMinusImZ_Ohm))
            t[scMinusImZ] = col;
        else if (AreEquivVars(id, kVarAbsZ_Ohm))
            t[scModZ] = col;
        else if (AreEquivVars(id, kVarPhaseZ_deg))
            t[scPhaseZ] = col;
        else if (id == kVarAbsEwe_V)
            t[scAbsEwe] = col;
        else if (id == kVarShotNumber)
            t[scShot] = col;
        else if (id == kVarPadNumber)
            t[scPad] = col;
        else if (id == kVarControl_VmA)
            t[scControl] = col;
        else if (id == kVarControl_V)
            t[scControlV] = col;
        else if (id == kVarControl_mA)
            t[scControlI] = col;
        else if (id == kVarDq_mAh)
            t[scDq] = col;
    }
    // A second pass, because a Zce column may stand before the Z column that takes precedence:
    // with kVarReZce_Ohm in column 3 and kVarReZ_Ohm in column 5 the slot stays at 5. Among
    // several Zce columns the first is kept, since the slot is no longer empty for the next.
    for (int k = 1; k <= count; ++k) {
        const int id = header.VarIds[static_cast<size_t>(k - 1)];
        const auto col = static_cast<int16_t>(k);
        if (t[scReZ] < 0 && AreEquivVars(id, kVarReZce_Ohm))
            t[scReZ] = col;
        else if (t[scMinusImZ] < 0 && AreEquivVars(id, kVarMinusImZce_Ohm))
            t[scMinusImZ] = col;
        else if (t[scModZ] < 0 && AreEquivVars(id, kVarAbsZce_Ohm))
            t[scModZ] = col;
        else if (t[scPhaseZ] < 0 && AreEquivVars(id, kVarPhaseZce_deg))
            t[scPhaseZ] = col;
    }
}

// Called after X and Y have both been lengthened, with the index of the first new point. The new
// points start as not null.
void TTraceSeries::Appended(size_t first, const datafiles::TColumnScan* xScan,
                            const datafiles::TColumnScan* yScan) {
    Null.resize(X.size(), 0);
    // Extents can only be carried on from the point where counting stopped. After a gap, such as a
    // block with a NaN, the points are left for Tally.
    if (first >= X.size() || Extents.Counted != first) return;
    // Counted while the values are at hand, not in a pass of its own later.
    if (xScan && yScan)
        TallyKnown(first, *xScan, *yScan);
    else
        TallyKnown(first, datafiles::ScanValues(X.data() + first, X.size() - first, true),
                   datafiles::ScanValues(Y.data() + first, Y.size() - first, false));
}

// Joins the scans of a new block to the running extents without looking at its points again. On a
// NaN it returns with Counted unchanged, which is what makes Tally go through the block later.
void TTraceSeries::TallyKnown(size_t first, const datafiles::TColumnScan& x,
                              const datafiles::TColumnScan& y) {
    TExtents& e = Extents;
    if (x.NaN || y.NaN) return; // counted one by one when asked
    if (!e.Any) {
        e.Any = true;
        e.MinX = x.Lo, e.MaxX = x.Hi, e.MinY = y.Lo, e.MaxY = y.Hi;
    } else {
        // The scan knows only the order inside the block, so the step into it is tested here: 1,
        // 2, 3 followed by 2, 4 are two rising blocks, yet 2 lies below 3 and the series does not
        // rise.
        e.Rising = e.Rising && X[first] >= e.LastX;
    }
    e.MinX = std::min(e.MinX, x.Lo);
    e.MaxX = std::max(e.MaxX, x.Hi);
    e.MinY = std::min(e.MinY, y.Lo);
    e.MaxY = std::max(e.MaxY, y.Hi);
    e.Rising = e.Rising && x.Rising;
    e.LastX = X.back();
    e.Counted = X.size();
}

// The test on the start also keeps the unsigned difference from wrapping round. Only a mark of
// exactly 1 is found.
bool TTraceSeries::AnyNull(size_t from) const {
    return from < Null.size() && std::memchr(Null.data() + from, 1, Null.size() - from) != nullptr;
}

// Brings the extents up to the last point, starting where the previous count ended, so a repeated
// call without new points costs next to nothing. A change to a point already counted goes
// unnoticed here.
const TTraceSeries::TExtents& TTraceSeries::Tally() const {
    TExtents& e = Extents;
    // Fewer points than were counted means that the series was cut or refilled, so counting starts
    // again from 0.
    if (e.Counted > X.size()) e = {};
    // Kept in locals while counting: a million points are counted in one pass over the arrays.
    const double* x = X.data();
    const double* y = Y.data();
    const uint8_t* null = Null.data();
    bool any = e.Any, rising = e.Rising;
    double minX = e.MinX, maxX = e.MaxX, minY = e.MinY, maxY = e.MaxY, lastX = e.LastX;
    const size_t n = X.size();
    for (size_t i = e.Counted; i < n; ++i) {
        // Null points take no part in the extents, and the order test compares the shown points on
        // either side of them.
        if (null[i]) continue;
        if (!any) {
            any = true;
            minX = maxX = lastX = x[i];
            minY = maxY = y[i];
            continue;
        }
        // The order of the arguments matters: min and max return the first one when the comparison
        // fails, so a NaN in x[i] does not replace a number.
        minX = std::min(minX, x[i]);
        maxX = std::max(maxX, x[i]);
        minY = std::min(minY, y[i]);
        maxY = std::max(maxY, y[i]);
        // Written as "not below" because each comparison with a NaN is false: a NaN does not end
        // the rising state.
        rising = rising && !(x[i] < lastX);
        lastX = x[i];
    }
    e = {n, any, minX, maxX, minY, maxY, rising, lastX};
    return e;
}

bool TTraceSeries::XNeverDecreases() const {
    return Tally().Rising;
}

// Without a shown point the answer is false and min and max are left as they were.
bool TTraceSeries::Extent(bool alongX, double& min, double& max) const {
    const TExtents& e = Tally();
    if (!e.Any) return false;
    min = alongX ? e.MinX : e.MinY;
    max = alongX ? e.MaxX : e.MaxY;
    return true;
}

// The tolerance is a thousandth of the listed value: 999.5 matches 1000, but 998 does not. A
// listed 0 matches only 0, and a negative value in the list matches nothing.
bool InSingleListPerMil(const std::vector<float>& list, double x) {
    return std::any_of(list.begin(), list.end(), [x](float a) { return std::fabs(x - a) <= 0.001 * a; });
}

bool InDoubleListPerMil(const std::vector<double>& list, double x) {
    return std::any_of(list.begin(), list.end(), [x](double a) { return std::fabs(x - a) <= 0.001 * a; });
}

// The host may be null; the methods then use default settings and tell nobody.
TTrace::TTrace(TTraceHost* host) : Host(host) {
    datafiles::ClearFileRecord(FileVariables, FileRecord);
    StandardColumns.fill(-1);
    Main.Active = true;
    Marked.Active = false;
    Point.Active = false;
    // Point has its one entry from the start, and neither ClearSelection nor ClearSeries removes
    // it.
    Point.Add(0, 0);
}

TTrace::~TTrace() = default;

// The name has to be compared before FileRecord is replaced. The arguments must not be this
// trace's own FileVariables and FileRecord, which are cleared before the copy is made.
void TTrace::SetFile(const datafiles::TFileVarRec& header, const datafiles::TDataFileRec& rec) {
    // Bound to another file: nothing of it was seen yet.
    if (!foundation::SameText(rec.FileName, FileRecord.FileName)) FileState = TTraceFileState{};
    datafiles::ClearFileRecord(FileVariables, FileRecord);
    FileVariables = header;
    FileRecord = rec;
    datafiles::ResetReadCache(FileRecord); // a copy gets its own read cache
    LocateStandardVariables(FileVariables, StandardColumns);
    // The variable texts are loaded before the titles are built, because the captions use
    // ExtDevice and CustomUnits.
    LoadFileVarTitles();
    RefreshTitles();
}

// Both are emptied first so that nothing of the previous file stays, and again after a failed
// load, which may have filled them in part.
void TTrace::LoadFileVarTitles() {
    datafiles::ClearExtDevConfig(ExtDevice);
    CustomUnits.clear();
    if (FileRecord.FileName.empty()) return;
    if (!datafiles::LoadFileExtDevice(FileRecord.FileName, ExtDevice))
        datafiles::ClearExtDevConfig(ExtDevice);
    if (!datafiles::LoadFileCustomUnits(FileRecord.FileName, CustomUnits)) CustomUnits.clear();
}

bool TTrace::SetFileNames(const std::string& dataName, const std::string& textName) {
    if (dataName.empty() && textName.empty()) return false;
    const std::string ext = UpperExt(dataName);
    // Refusal comes before any change. An empty data name has no extension and is refused here,
    // even when a text name is given.
    if (ext != ".KXR" && ext != ".KXP" && ext != ".TMP") return false;
    if (!textName.empty() && UpperExt(textName) != ".KXT") return false;
    // Names stay whole in memory (a cut name would name another file).
    FileRecord.FileName = dataName;
    FileRecord.UserFileName = textName;
    // The file now named is a copy of the one read (saved under another name): the next rebuild goes on
    // from the points seen instead of taking it for a file another put in the place of the one drawn.
    if (TTraceFileState now; (FileState.Creation != 0 || FileState.Size > 0) && GetFileState(now)) {
        // Copied one by one so that whatever else FileState holds about the points seen is kept. A
        // state with neither creation time nor size has seen no file and is left alone.
        FileState.Size = now.Size;
        FileState.Creation = now.Creation;
        FileState.CreatedNs = now.CreatedNs;
        FileState.LastWrite = now.LastWrite;
    }
    LoadFileVarTitles();
    RefreshTitles();
    return true;
}

// The files are asked for at each call, so the answer, and with it GetFileName and the titles, can
// change when a file appears or goes.
bool TTrace::HasTextFile() const {
    return !FileRecord.FileName.empty() && datafiles::DataFileExists(FileRecord.FileName) &&
           !FileRecord.UserFileName.empty() && datafiles::DataFileExists(FileRecord.UserFileName);
}

std::string TTrace::GetFileName() const {
    return HasTextFile() ? FileRecord.UserFileName : FileRecord.FileName;
}

bool TTrace::SetLineStyle(const TTraceLineStyle& style) {
    if (!CheckTraceLineStyle(style, false)) return false;
    // Taken before the style is replaced, since the runs are recognised by the old colour.
    const uint32_t previous = LineStyle.LineColor;
    LineStyle = style;
    if (LineStyle.PointsSize == 0) LineStyle.PointsSize = 1;
    // A curve drawn fast keeps the colours its points have; any other takes the new line colour where
    // it had the old one and shows the rest faded toward the background.
    if (!ThreeD && !LineStyle.FastDisplay) {
        // Without a host the background is taken as white.
        const uint32_t back = Host ? Host->Setup.Look.BackColor : 0xFFFFFFu;
        const uint32_t faded =
            foundation::AttenuateColor(LineStyle.LineColor, back, ColorAttenuationFactor());
        // When red gives way to blue, runs from 0 in red, 10 in grey and 20 in green turn blue,
        // faded and faded; the merge below then leaves one faded run from 10.
        for (TColourRun& run : MainColours)
            run.Colour = run.Colour == previous ? LineStyle.LineColor : faded;
        // Runs of one colour are one run.
        std::vector<TColourRun> merged;
        for (const TColourRun& run : MainColours)
            if (merged.empty() || merged.back().Colour != run.Colour) merged.push_back(run);
        MainColours = std::move(merged);
    }
    return true;
}

// A run has no end of its own: it reaches to the next run's First. The search finds the first run
// that starts after i and steps back one; a point before the first run has the line colour.
uint32_t TTrace::MainColourAt(int32_t i) const {
    const auto after =
        std::upper_bound(MainColours.begin(), MainColours.end(), i,
                         [](int32_t index, const TColourRun& run) { return index < run.First; });
    return after == MainColours.begin() ? LineStyle.LineColor : std::prev(after)->Colour;
}

// Runs that start at or after the point are dropped and an earlier one ends where the new run
// begins. No run is added when the last one already has the line colour, as it simply goes on.
void TTrace::ColourPointsFrom(int32_t first) {
    while (!MainColours.empty() && MainColours.back().First >= first)
        MainColours.pop_back();
    if (MainColours.empty() || MainColours.back().Colour != LineStyle.LineColor)
        MainColours.push_back({first, LineStyle.LineColor});
}

bool TTrace::SetInfo(const TTraceParams& info) {
    if (!CheckTraceInfo(info, false)) return false;
    TTraceParams taken = info;
    // The number asked for is kept as given, while Info may get a clamped one.
    WantedHighlight = info.HLightNum;
    // The places match HLightSel, where 0 stands for no highlight.
    const TTraceFilterBase* filters[] = {nullptr, &Filter.Loops, &Filter.Cycles, &Filter.Pads, &Filter.Shots};
    if (taken.HLightSel >= 1 && taken.HLightSel <= 4) {
        const TTraceFilterBase* f = filters[taken.HLightSel];
        // A highlight outside an active filter moves to its nearest bound: 9 becomes 5 when the
        // filter goes from 1 to 5.
        if (f->Active) taken.HLightNum = foundation::ClampInteger(taken.HLightNum, f->Min, f->Max);
    }
    Info = taken;
    RefreshTitles();
    return true;
}

// Returns the new state, not success. The titles are rebuilt after Selected is set, because the
// legend row of a selected trace can end in " #".
bool TTrace::SetSelected(bool selected) {
    Selected = selected;
    RefreshTitles();
    Marked.Active = HasSelection() || (ShowsIndexMarks() && Marked.Count() > 0);
    // Whichever trace the marks were made on, they are red only on the trace the analyses read.
    if (!ThreeD) MarkedColour = Selected ? kMarkRed : kMarkPale;
    // The host is told last, when the marks and colours of this trace already match the selection,
    // and only when the trace becomes selected.
    if (Selected && Host) Host->TraceShownSelected(*this);
    return Selected;
}

bool TTrace::IsCancelled() const {
    return Host && Host->IsClosing();
}

// Skipped points are numbered as in the file and breaks as in the curve, so the skipped ones are
// taken off first and the breaks added afterwards. With 1 and 3 skipped and a break at 2, point 5
// of the file is the fourth one shown (3), passes one break and stands at 4 in the curve.
int32_t TTrace::DataToTraceIndex(int32_t d) const {
    if (d < 0 || d >= FileVariables.NbPoints ||
        std::binary_search(SkippedPoints.begin(), SkippedPoints.end(), d)) {
        Report("Invalid data point index: " + std::to_string(d));
        return -1;
    }
    const int32_t shown = d - CountBelow(SkippedPoints, d);
    const int32_t t = shown + PassedMarks(BreakPoints, shown);
    if (Main.IsNull(t)) {
        Report("Invalid trace point index: " + std::to_string(t));
        return -1;
    }
    return t;
}

// The way back, in the reverse order: position 4 of that curve less one break is 3, which passes
// the skipped 1 and 3 and gives 5 again.
int32_t TTrace::TraceToDataIndex(int32_t t) const {
    if (Main.IsNull(t)) {
        Report("Invalid trace point index: " + std::to_string(t));
        return -1;
    }
    const int32_t read = t - CountBelow(BreakPoints, t);
    const int32_t d = read + PassedMarks(SkippedPoints, read);
    // The result is checked against the header, because the curve alone does not say where the
    // file ends.
    if (d < 0 || d >= FileVariables.NbPoints ||
        std::binary_search(SkippedPoints.begin(), SkippedPoints.end(), d)) {
        Report("Invalid data point index: " + std::to_string(d));
        return -1;
    }
    return d;
}

TGraphUnits TTrace::GetUnitSettings() const {
    return Host ? Host->Setup.Units : TGraphUnits{};
}
TGraphStyle TTrace::GetGraphStyle() const {
    return Host ? Host->Setup.Style : TGraphStyle{};
}

void TTrace::GetAxisStyles(TAxisStyle& x, TAxisStyle& y) const {
    if (!Host) {
        InitAxisStyle(x, 1);
        InitAxisStyle(y, 2);
        return;
    }
    x = Host->Setup.XAxis;
    y = Info.Y2Axis ? Host->Setup.Y2Axis : Host->Setup.Y1Axis;
}

std::string TTrace::GetRefVariableLabel(uint16_t variable) const {
    // GetVariableLabel takes the record as non-const, so this const method has to cast it.
    auto& rec = const_cast<datafiles::TDataFileRec&>(FileRecord);
    return GetVariableLabel(variable, FileRecord.RefElectrodeIndex, GetUnitSettings(), rec, &ExtDevice,
                            &CustomUnits);
}

std::string TTrace::GetSelectionText() const {
    static const char* words[] = {"", "loop ", "cycle ", "pad ", "shot "};
    if (Info.HLightSel >= 1 && Info.HLightSel <= 4 && Info.HLightNum >= 0)
        return words[Info.HLightSel] + std::to_string(Info.HLightNum);
    return {};
}

// The depth axis has no settings of its own and borrows those of the second Y axis.
TAxisStyle TTrace::GetDepthAxisStyle() const {
    TAxisStyle z;
    if (Host)
        z = Host->Setup.Y2Axis;
    else
        InitAxisStyle(z, kAxisY2);
    return z;
}

std::string TTrace::GetAxisTitle(int axis) const {
    if (axis < 1 || axis > 3) return "?";
    TAxisStyle xs, ys;
    GetAxisStyles(xs, ys);
    const TAxisStyle zs = GetDepthAxisStyle();
    static const char* const fallbacks[] = {"x-axis", "y-axis", "z-axis"};
    const TAxisStyle& style = axis == 1 ? xs : axis == 2 ? ys : zs;
    const uint16_t variable = axis == 1 ? Info.XVar : axis == 2 ? Info.YVar : SliceVar;
    const std::string fallback = fallbacks[axis - 1];
    std::string prefix, suffix;
    GetAxisProcessAffixes(style.ProcessID, style.ProcessExpr.Str(), variable, prefix, suffix);
    // The process texts surround an automatic title only; a title that was typed in is shown as it
    // is, and an empty one gives way to the fallback.
    if (style.TitleAuto) return prefix + GetRefVariableLabel(variable) + suffix;
    if (!style.Title.Empty()) return style.Title.Str();
    return fallback;
}

std::string TTrace::GetCaption() const {
    TAxisStyle xs, ys;
    GetAxisStyles(xs, ys);
    std::string xp, xsuf, yp, ysuf;
    GetAxisProcessAffixes(xs.ProcessID, xs.ProcessExpr.Str(), Info.XVar, xp, xsuf);
    GetAxisProcessAffixes(ys.ProcessID, ys.ProcessExpr.Str(), Info.YVar, yp, ysuf);
    return yp + VariableShortName(Info.YVar, &ExtDevice, &CustomUnits) + ysuf + " vs. " + xp +
           VariableShortName(Info.XVar, &ExtDevice, &CustomUnits) + xsuf;
}

void TTrace::GetAxisTexts(std::string& xUnit, std::string& yUnit, std::string& yPerX,
                          std::string& yTimesX) const {
    xUnit.clear();
    yUnit.clear();
    yPerX.clear();
    yTimesX.clear();
    TAxisStyle xs, ys;
    GetAxisStyles(xs, ys);
    const TGraphUnits units = GetUnitSettings();
    // An axis with a process gets no unit text.
    if (xs.ProcessID == kProcessNone)
        xUnit = " " + GetVariableUnitText(units, Info.XVar, true, &ExtDevice, &CustomUnits);
    if (ys.ProcessID == kProcessNone)
        yUnit = " " + GetVariableUnitText(units, Info.YVar, true, &ExtDevice, &CustomUnits);
    if (!xUnit.empty() || !yUnit.empty()) {
        auto trimmed = [](std::string s) {
            while (!s.empty() && s.front() == ' ')
                s.erase(0, 1);
            return s;
        };
        // The leading space of the Y unit stays and that of the X unit goes: " mA" and " s" give "
        // mA/s" and " mA.s".
        yPerX = yUnit + "/" + trimmed(xUnit);
        yTimesX = yUnit + "." + trimmed(xUnit);
    }
}

// Without a host or its list the defaults of TCommonSelection decide the wording. The host is told
// after the texts have changed, so that it reads the new ones.
void TTrace::RefreshTitles() {
    TCommonSelection common;
    if (Host && Host->Traces) {
        Host->Traces->CommonSelection(common.SameFile, common.SameVariables, common.AllWithFrequency,
                                      common.SameFrequency, common.SameFolder);
        common.TraceCount = Host->Traces->Count();
    }
    RefreshTitles(common);
    if (Host) Host->TraceTitlesChanged(*this);
}

// For a caller that already knows what the traces have in common; the host is not told from here.
void TTrace::RefreshTitles(const TCommonSelection& common) {
    TLegendTexts texts = LegendTextsFor(common);
    LegendTitle = std::move(texts.Row);
    LegendLine1 = std::move(texts.Line1);
    LegendLine2 = std::move(texts.Line2);
    const std::string caption = GetCaption();
    const std::string tag = caption + " (" + NamePart(GetFileName()) + ")";
    Point.Title = "Point: " + tag;
    Main.Title = "Data: " + tag;
    Marked.Title = "Selection: " + tag;
}

// What the traces share goes into the lines and what tells them apart goes into the row. For the
// same variables from different files, without frequencies and with cycle 2 highlighted, Line1 is
// the caption and the row is the file name followed by ", cycle 2".
TTrace::TLegendTexts TTrace::LegendTextsFor(const TCommonSelection& common) const {
    const std::string caption = GetCaption();
    const std::string selection = GetSelectionText();
    const std::string frequency = foundation::FrequencyToText(Info.frequency);
    // The file's name as the windows show names (platform::NameAsShown): the legend's texts are message
    // texts, Windows-1252 with the names they quote as UTF-8.
    const std::string file = platform::NameAsShown(NamePart(GetFileName()));
    const bool sameFile = common.SameFile, sameVars = common.SameVariables, allFreq = common.AllWithFrequency,
               sameFreq = common.SameFrequency;
    TLegendTexts t;
    // Tested first, since it covers one file without frequencies whether or not the variables
    // agree; the two branches after it can then rely on each trace having a frequency.
    if (sameFile && !allFreq) {
        t.Line1 = file;
        t.Row = caption + (selection.empty() ? "" : ", " + selection);
    } else if (sameFile && sameVars) {
        t.Line1 = file;
        t.Line2 = caption;
        t.Row = frequency;
    } else if (sameFile) {
        t.Line1 = file;
        t.Row = caption + ", " + frequency;
    } else if (sameVars) {
        t.Line1 = caption;
        if (allFreq && sameFreq) t.Line2 = frequency;
        t.Row = file;
        if (allFreq && !sameFreq)
            t.Row += ", " + frequency;
        else if (!allFreq && !selection.empty())
            t.Row += ", " + selection;
    } else {
        t.Row = file + " : " + caption;
        if (allFreq)
            t.Row += ", " + frequency;
        else if (!selection.empty())
            t.Row += ", " + selection;
    }
    // A single trace needs no mark to show that it is the selected one.
    if (Selected && common.TraceCount > 1) t.Row += " #";
    return t;
}

// Empties the marks, their colours and both ranges together, with -1 for no place, so that none of
// them refers to points no longer marked.
void TTrace::ClearSelection() {
    MarkedPoints.clear();
    Marked.Clear();
    Marked.Active = false;
    MarkedColours.clear();
    IndexMarks = {-1, -1};
    Range1First = Range1Last = Range2First = Range2Last = -1;
}

void TTrace::ClearSeries(bool clearHidden, bool clearSelection) {
    // With both bounds at -1 the record claims no cached points.
    FileRecord.FirstCachedPoint = -1;
    FileRecord.LastCachedPoint = -1;
    Main.Clear();
    MainColours.clear();
    // The drawn marks always go with the points they lie on, while MarkedPoints and the ranges
    // stay unless clearSelection is set.
    Marked.Clear();
    // Both lists describe the points just removed from Main; left behind, they would shift the
    // index conversions of the next ones.
    BreakPoints.clear();
    SkippedPoints.clear();
    if (clearHidden) HiddenPoints.clear();
    if (clearSelection) ClearSelection();
    Slices.clear();
    MainZ.clear();
}

} // namespace lu::graphs
