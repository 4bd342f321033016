// The trace rebuild: which data points become trace points, which are skipped, which stay as null
// (hidden) points, where the curve breaks between loops, cycles, pads or shots, and how each value
// is converted. A file that only grew is read from the old point count on and appended to.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "datafiles/DataFileOpen.h"
#include "datafiles/DerivedVars.h"
#include "datafiles/ProcessedFiles.h"
#include "datafiles/FileAccess.h"
#include "datafiles/VarCatalogue.h"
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
#include "techniques/catalogue/TechniqueCodes.h"
#include "techniques/catalogue/TechniqueTables.h"

namespace lu::graphs {

namespace expcode = catalogue::expcode;

namespace {

using namespace lu::datafiles;

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct TRequest {
    uint16_t Variable = 0;
    int Column = -1;
    bool Substituted = false;
    bool Missing = false;
    bool Derived = false; // read from the file's processed companion
    int CompanionColumn = -1;
    double Value = 0;
    double Factor = 1, Offset = 0;
};

void ResolveVariable(const TFileVarRec& header, const TDataFileRec& rec, TRequest& r) {
    int column = -1;
    if (r.Variable == 0 || GetVarIndex(header, rec, r.Variable, column)) return;
    if (int equivalent = 0; FindEquivVar(r.Variable, header, equivalent)) {
        r.Variable = static_cast<uint16_t>(equivalent);
        r.Substituted = true;
        return;
    }
    int p = 0;
    if ((r.Variable == 19 || r.Variable == 20) && FindVarPosition(header, 5, p) &&
        FindVarPosition(header, 1, p))
        return;
    r.Missing = true;
}

// The number of loop-start entries at or below the point, minus one, not below 0.
int32_t LoopOfPoint(const std::vector<uint32_t>& table, int32_t point) {
    const auto n = std::upper_bound(table.begin(), table.end(), static_cast<uint32_t>(std::max(point, 0))) -
                   table.begin();
    return std::max<int32_t>(static_cast<int32_t>(n) - 1, 0);
}

void ExpandAxisRange(const TAxisRange& axis, double& min, double& max) {
    if (axis.Logarithmic) {
        max *= 1.1;
        min /= 1.1;
        return;
    }
    const double d = max == min ? std::fabs(max) * 0.02 : std::fabs(max - min) * 0.02;
    max += d;
    min -= d;
}

} // namespace

class TTraceRebuilder {
public:
    TTraceRebuilder(TTrace& trace, bool forceFull, const std::vector<float>* frequencies,
                    const std::vector<double>* slices)
        : T(trace), ForceFull(forceFull), Frequencies(frequencies), Slices(slices) {}

    bool Run();

private:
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
};

// Variables the file does not store but its processed companion can derive (charges, cycle numbers,
// energies ...): the companion is built or reused and those variables are read from it.
void TTraceRebuilder::ResolveDerived(TRequest& x, TRequest& y) {
    TFileVarRec wanted;
    for (TRequest* r : {&x, &y})
        if (r->Missing && CanDeriveVar(r->Variable, T.FileVariables)) AddVarToHeader(r->Variable, wanted);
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
    const bool running = IsFileRunning(T.FileRecord.FileName);
    if (!running) T.Point.Active = false;

    // The file's headers as they are now.
    TFileVarRec freshHeader;
    TDataFileRec fresh;
    int handle = -1;
    const bool headerOk = OpenDataFileHeaderCell(T.FileRecord.FileName, handle, freshHeader, fresh);
    CloseFileSafe(handle);
    if (!headerOk) return false;
    fresh.FileName = T.FileRecord.FileName;
    fresh.UserFileName = T.FileRecord.UserFileName;
    if (freshHeader.NbPoints == 0) {
        T.ClearSeries(true, true);
        return true;
    }
    TTraceFileState state;
    if (!T.GetFileState(state)) return false;

    const int32_t oldCount = T.FileVariables.NbPoints;
    int32_t newCount = freshHeader.NbPoints;
    const bool grown = oldCount < newCount || T.FileState.Size < state.Size;
    const bool cellChanged = fresh.RefElectrodeIndex != T.FileRecord.RefElectrodeIndex ||
                             fresh.Area != T.FileRecord.Area || fresh.AreaUnit != T.FileRecord.AreaUnit ||
                             fresh.Mass != T.FileRecord.Mass || fresh.MassUnit != T.FileRecord.MassUnit;
    const bool onlyGrew = (T.Main.Count() > 0 || newCount < 1) && newCount >= oldCount &&
                          state.Size >= T.FileState.Size && state.Creation == T.FileState.Creation &&
                          state.LastWrite >= T.FileState.LastWrite && fresh.ExpCode == T.FileRecord.ExpCode &&
                          fresh.PointSize == T.FileRecord.PointSize &&
                          SameNoCase(fresh.FileName, T.FileRecord.FileName);
    const bool full = !onlyGrew;
    bool rebuildAll = ForceFull || cellChanged || full;
    T.FileState = state;
    if (!grown && !rebuildAll) return false;

    int32_t start = rebuildAll ? 0 : oldCount;
    int32_t last = newCount - 1;
    if (last < start) return false;
    const TTraceParams& info0 = T.Info;
    if (info0.XVar == 68 || info0.YVar == 68 || info0.XVar == 79 || info0.YVar == 79) {
        // Points come in pairs: an unfinished pair waits for its second point.
        if (start % 2) --start;
        if (last % 2 == 0) {
            if (last == 0) return false;
            --last;
            --newCount;
        }
    }
    freshHeader.NbPoints = newCount;

    TAxisStyle xs, ys;
    T.GetAxisStyles(xs, ys);
    if (rebuildAll)
        T.SetFile(freshHeader, fresh);
    else
        T.FileVariables.NbPoints = newCount;

    TRequest x, y;
    x.Variable = T.Info.XVar;
    y.Variable = T.Info.YVar;
    ResolveVariable(T.FileVariables, T.FileRecord, x);
    ResolveVariable(T.FileVariables, T.FileRecord, y);
    ResolveDerived(x, y);
    if (x.Missing || y.Missing || x.Substituted || y.Substituted) {
        rebuildAll = true;
        start = 0;
        last = T.FileVariables.NbPoints - 1;
        TTraceParams info = T.Info;
        if (x.Missing || y.Missing) {
            uint16_t dx = 4, dy = 6;
            TechRepresentations().GetDefaultAxes(T.FileRecord.ExpCode, dx, dy);
            x = TRequest{};
            y = TRequest{};
            x.Variable = dx;
            y.Variable = dy;
        }
        info.XVar = x.Variable;
        info.YVar = y.Variable;
        T.SetInfo(info);
        if (T.Host && T.Host->Traces) T.Host->Traces->SelectTrace(&T.Main);
    }
    if ((!x.Derived && !GetVarIndex(T.FileVariables, T.FileRecord, x.Variable, x.Column)) ||
        (!y.Derived && !GetVarIndex(T.FileVariables, T.FileRecord, y.Variable, y.Column)))
        return false;
    Positions = FindVarPositions(T.FileVariables);
    // Derived values go only as far as the companion covers the file (a file being recorded keeps its
    // companion): the trace stops there and takes the rest from the companion built once it is complete.
    if (x.Derived || y.Derived) {
        const int32_t covered = std::min(CompanionHeader.NbPoints, T.FileVariables.NbPoints);
        T.FileVariables.NbPoints = std::max(covered, 0);
        last = std::min(last, covered - 1);
        if (last < start && !rebuildAll) return false;
    }

    const TGraphUnits units = T.GetUnitSettings();
    GetVariableUnitFactor(units, x.Variable, T.FileRecord, x.Factor, x.Offset);
    GetVariableUnitFactor(units, y.Variable, T.FileRecord, y.Factor, y.Offset);
    T.XConverted = x.Factor != 1 || x.Offset != 0;
    T.YConverted = y.Factor != 1 || y.Offset != 0;
    const auto& cols = T.StandardColumns;
    const bool frequencySelection = T.Info.frequency > 0 && cols[scFreq] > 0;

    if (rebuildAll) {
        T.ClearSeries(full, full);
        T.LastShot = T.LastPad = -1;
    }

    // Display options.
    TTraceLineStyle style = T.LineStyle;
    const auto& options = foundation::UserSettings();
    if (grown && !full) {
        if (options.FastDiplayTraces && newCount > options.FastDiplayPoints && !style.FastDisplay) {
            style.FastDisplay = 1;
            style.DrawLines = 1;
            style.DrawPoints = 0;
        }
        if (options.UnderSampleTrace && style.FastDisplay && newCount > options.UnderSamplePoints &&
            !style.UnderSampling)
            style.UnderSampling = 1;
    }
    if (T.FileRecord.ExpCode == expcode::ZIR && !style.DrawPoints) {
        style.DrawPoints = 1;
        style.FastDisplay = 0;
        style.PointsStyle = 1;
    }
    if (!(style == T.LineStyle)) T.SetLineStyle(style);

    // Filters.
    TTraceFilter& f = T.Filter;
    f.Clear();
    f.Loops.GetLoopFromBin(T.FileRecord.FileName);
    if (frequencySelection) f.Loops.Active = false;
    int32_t firstCycle = 0, lastCycle = 0;
    const int32_t cycles = GetCycleRange(T.FileVariables, T.FileRecord, firstCycle, lastCycle);
    f.Cycles.Active = cycles >= 2 && cols[scCycle] > 0 && !frequencySelection;
    if (f.Cycles.Active) {
        f.Cycles.Count = static_cast<uint32_t>(cycles);
        f.Cycles.SetRange(firstCycle, lastCycle);
    }
    if (cols[scPad] > 0) ReadNbPads(f.Pads, T.FileVariables, T.FileRecord, cols[scPad]);
    if (cols[scShot] > 0) ReadNbShots(f.Shots, T.FileVariables, T.FileRecord, cols[scShot]);
    TTraceFilterBase* byKind[] = {nullptr, &f.Loops, &f.Cycles, &f.Pads, &f.Shots};
    if (T.Info.HLightSel == 1) f.Loops.SetRange(0, static_cast<int32_t>(f.Loops.Count) - 1);
    TTraceFilterBase* highlight = nullptr;
    if (T.Info.HLightSel >= 1 && T.Info.HLightSel <= 4) {
        TTraceFilterBase* h = byKind[T.Info.HLightSel];
        if (h->Active) {
            T.Info.HLightNum =
                std::clamp(T.Info.HLightNum, std::min(h->Min, h->Max), std::max(h->Min, h->Max));
            highlight = h;
        } else {
            T.Info.HLightSel = 0;
        }
    }
    if (T.Selected && T.Host) T.Host->TraceSelectionChanged(T);

    const TGraphStyle graphStyle = T.GetGraphStyle();
    const bool hideRest = graphStyle.HideOCVpts && cols[scMode] > 0;
    const int32_t expCode = T.FileRecord.ExpCode;
    const bool impedanceFile =
        catalogue::IsImpedanceTechnique(expCode) || IsEISVar(x.Variable) || IsEISVar(y.Variable);
    const bool cycleBreaks = impedanceFile || x.Variable != 4;
    const bool frequencyNeeded =
        frequencySelection ||
        (cols[scFreq] > 0 && (IsImpedanceVar(x.Variable) || IsImpedanceVar(y.Variable))) ||
        x.Variable == 32 || y.Variable == 32 || y.Variable == 80;
    int32_t currentLoop = (f.Loops.Active && start > 0) ? LoopOfPoint(f.Loops.LoopIndexes, start - 1) : 0;
    const bool maxTime = MaxTimeDisplayed().IsDefined() && MaxTimeDisplayed().HasFile(T.FileRecord.FileName);
    const double maxTimeValue = maxTime ? MaxTimeDisplayed().GetMaxTime(T.FileRecord.FileName) : 0;
    std::vector<int32_t> hidden = T.HiddenPoints;
    std::sort(hidden.begin(), hidden.end());
    std::sort(T.MarkedPoints.begin(), T.MarkedPoints.end());

    int32_t previousCycle = -1;
    if (f.Cycles.Active) ReadCounter(std::max(start - 1, 0), cols[scCycle], 0.25, previousCycle);
    bool haveVisible = false;
    double visibleX = 0, visibleY = 0;
    T.LastReadCount = 0;
    TTraceSeries& m = T.Main;
    if (m.Count() == 0) { // a live refresh appends: growing geometrically, not by the exact new count
        m.X.reserve(static_cast<size_t>(last - start + 1));
        m.Y.reserve(static_cast<size_t>(last - start + 1));
        m.Null.reserve(static_cast<size_t>(last - start + 1));
    }

    // A plain trace (no filter, highlight, hidden or marked point, both variables stored) reads the
    // file in large blocks and decodes its two columns straight into the series.
    TFieldDecoder xField, yField;
    const bool blockRead = !maxTime && !hideRest && !f.Cycles.Active && !f.Loops.Active && !f.Pads.Active &&
                           !f.Shots.Active && !highlight && !(cols[scFreq] > 0 && Frequencies) &&
                           !frequencyNeeded && hidden.empty() && T.MarkedPoints.empty() &&
                           MakeFieldDecoder(T.FileVariables, T.FileRecord, x.Column, xField) &&
                           MakeFieldDecoder(T.FileVariables, T.FileRecord, y.Column, yField);
    if (blockRead) {
        // Blocks small enough to stay in the processor's cache between reading and decoding.
        constexpr int32_t kBlockPoints = 1 << 14;
        const std::string xFormula = xs.ProcessExpr.Str(), yFormula = ys.ProcessExpr.Str();
        // Work that leaves the values as they are is not done point by point.
        const bool xPlain = !T.XConverted && AxisProcessIsIdentity(xs.ProcessID, x.Variable);
        const bool yPlain = !T.YConverted && AxisProcessIsIdentity(ys.ProcessID, y.Variable);
        auto convert = [](TRequest& r, const TAxisStyle& style, const std::string& formula) {
            r.Value = (r.Value + r.Offset) * r.Factor;
            return ApplyAxisProcess(r.Value, style.ProcessID, formula, r.Variable);
        };
        std::vector<uint8_t> block;
        TPointBlockReader reader(T.FileRecord);
        for (int32_t from = start; from <= last;) {
            if (T.IsCancelled()) return false;
            const int32_t want = std::min(kBlockPoints, last - from + 1);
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
            const bool clean = xPlain && yPlain && !xScan.NaN && !yScan.NaN;
            if (!clean) {
                // The points left out are closed up in place.
                n = 0;
                for (size_t k = 0; k < count; ++k) {
                    x.Value = bx[k];
                    y.Value = by[k];
                    bool skip = std::isnan(x.Value) || std::isnan(y.Value);
                    if (!skip && !xPlain) skip = !convert(x, xs, xFormula);
                    if (!skip && !yPlain) skip = !convert(y, ys, yFormula);
                    if (skip) {
                        T.SkippedPoints.push_back(from + static_cast<int32_t>(k));
                        continue;
                    }
                    bx[n] = x.Value;
                    by[n] = y.Value;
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
                haveVisible = true;
                visibleX = m.X.back();
                visibleY = m.Y.back();
            }
            if (got < want) { // the file ends sooner than its header says
                T.FileVariables.NbPoints = from + got;
                break;
            }
            from += got;
        }
        start = last + 1; // nothing left for the point by point reading below
    }

    for (int32_t i = start; i <= last; ++i) {
        if (T.IsCancelled()) return false;
        ++T.LastReadCount;
        bool truncated = false;
        if (maxTime) {
            double t = 0;
            if (cols[scTime] > 0 && GetPointValue(i, cols[scTime], T.FileVariables, T.FileRecord, t) &&
                t > maxTimeValue) {
                T.FileRecord.FirstCachedPoint = T.FileRecord.LastCachedPoint = -1;
                T.FileVariables.NbPoints = i; // the rest is read once it may be drawn
                break;
            }
        }
        bool hiddenPoint = false, skip = false, brk = false;
        if (hideRest) {
            uint8_t mode = 0;
            if (GetPointMode(i, cols[scMode], T.FileVariables, T.FileRecord, mode))
                hiddenPoint = (mode & 3) == 3;
        }
        int32_t loop = -1, cycle = -1, pad = -1, shot = -1;
        if (f.Cycles.Active) {
            ReadCounter(i, cols[scCycle], 0.25, cycle);
            if (cycleBreaks) brk = previousCycle != cycle && previousCycle != -1 && cycle != -1;
            previousCycle = cycle;
        }
        if (f.Loops.Active) {
            loop = LoopOfPoint(f.Loops.LoopIndexes, i);
            if (!brk) brk = loop != currentLoop;
            currentLoop = loop;
        }
        if (f.Pads.Active) {
            ReadCounter(i, cols[scPad], 0, pad);
            if (impedanceFile) brk = pad != T.LastPad && pad != -1 && T.LastPad != -1;
            T.LastPad = pad;
        }
        if (f.Shots.Active) {
            ReadCounter(i, cols[scShot], 0, shot);
            brk = shot != T.LastShot && shot != -1 && T.LastShot != -1;
            T.LastShot = shot;
        }
        if (!hiddenPoint && highlight) {
            if (highlight == &f.Loops)
                hiddenPoint = loop != T.Info.HLightNum;
            else {
                const int32_t number = highlight == &f.Cycles ? cycle : highlight == &f.Pads ? pad : shot;
                hiddenPoint = number != T.Info.HLightNum && number != -1;
            }
        }
        if (!hiddenPoint && cols[scFreq] > 0 && Frequencies) {
            float fr = 0;
            if (GetPointSingle(i, cols[scFreq], T.FileVariables, T.FileRecord, fr))
                hiddenPoint = !InSingleListPerMil(*Frequencies, fr);
        }
        skip = !ReadValue(i, x, truncated) || !ReadValue(i, y, truncated);
        if (!skip) {
            x.Value = (x.Value + x.Offset) * x.Factor;
            y.Value = (y.Value + y.Offset) * y.Factor;
            skip = !ApplyAxisProcess(x.Value, xs.ProcessID, xs.ProcessExpr.Str(), x.Variable) ||
                   !ApplyAxisProcess(y.Value, ys.ProcessID, ys.ProcessExpr.Str(), y.Variable);
        }
        if (!skip && frequencyNeeded) {
            float fr = 0;
            if (cols[scFreq] < 1 || !GetPointSingle(i, cols[scFreq], T.FileVariables, T.FileRecord, fr) ||
                fr == 0)
                skip = true;
            else if (frequencySelection) {
                const double lo = std::min<double>(fr, T.Info.frequency);
                skip = !(std::fabs(static_cast<double>(fr) - T.Info.frequency) <= 0.001 * lo);
            }
        }
        if (brk) {
            double bx = skip ? 0 : x.Value, by = skip ? 0 : y.Value;
            if (bx == 0 && by == 0 && m.Count() > 0) {
                bx = m.X.back();
                by = m.Y.back();
            }
            const int b = m.Add(bx, by);
            m.Null[static_cast<size_t>(b)] = 1;
            T.BreakPoints.push_back(b);
        }
        if (skip) {
            T.SkippedPoints.push_back(i);
        } else {
            const int t = m.Add(x.Value, y.Value);
            hiddenPoint = hiddenPoint || std::binary_search(hidden.begin(), hidden.end(), t);
            if (hiddenPoint) {
                m.Null[static_cast<size_t>(t)] = 1;
            } else {
                haveVisible = true;
                visibleX = x.Value;
                visibleY = y.Value;
            }
            if (!brk && t > 0 && m.Null[static_cast<size_t>(t - 1)]) {
                m.X[static_cast<size_t>(t - 1)] = x.Value;
                m.Y[static_cast<size_t>(t - 1)] = y.Value;
            }
            if (std::binary_search(T.MarkedPoints.begin(), T.MarkedPoints.end(), t)) {
                if (hiddenPoint)
                    T.MarkedPoints.erase(std::find(T.MarkedPoints.begin(), T.MarkedPoints.end(), t));
                else
                    T.Marked.Add(x.Value, y.Value);
            }
        }
        if (truncated) last = std::min(last, T.FileVariables.NbPoints - 1);
    }

    if (T.Host) {
        if (xs.AutoScale) ScaleAxisForLiveData(T.Host->Bottom, true, x.Variable, running, true);
        if (ys.AutoScale)
            ScaleAxisForLiveData(T.Info.Y2Axis ? T.Host->Right : T.Host->Left, false, y.Variable, running,
                                 false);
    }
    if (running && haveVisible) {
        T.Point.X = {visibleX};
        T.Point.Y = {visibleY};
        T.Point.Null = {0};
        T.Point.Active = true;
    }
    T.Marked.Active = T.HasSelection();
    return true;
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
        if (variable == 4 && horizontal && !options.UnderSampleTrace && options.ScrollGraph &&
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
        const double margin = variable == 4 ? 0.5 : 0.1;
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
        if (changed) ExpandAxisRange(axis, newMin, newMax);
        axis.Min = newMin;
        axis.Max = newMax;
        return;
    }
    ExpandAxisRange(axis, dataMin, dataMax);
    axis.Min = dataMin;
    axis.Max = dataMax;
}

bool TTrace::Rebuild(bool forceFull, const std::vector<float>* frequencies,
                     const std::vector<double>* sliceValues) {
    if (Rebuilding || IsCancelled()) return false;
    Rebuilding = true;
    bool ok = false;
    try {
        TTraceRebuilder rebuilder(*this, forceFull, frequencies, sliceValues);
        ok = rebuilder.Run();
    } catch (...) {
        foundation::LogException("TTrace", "Rebuild", {});
        ok = false;
    }
    Rebuilding = false;
    return ok;
}

bool TTrace::GetFileState(TTraceFileState& state) const {
    state = TTraceFileState{};
    const std::string name = HasTextFile() ? FileRecord.UserFileName : FileRecord.FileName;
    std::error_code ec;
    const auto size = std::filesystem::file_size(name, ec);
    if (ec) return false;
    const auto written = std::filesystem::last_write_time(name, ec);
    if (ec) return false;
    state.Size = static_cast<int64_t>(size);
    state.LastWrite = static_cast<int64_t>(written.time_since_epoch().count());
    return true;
}

} // namespace lu::graphs
