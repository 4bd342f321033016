// The point hint and the copied texts of a trace.
#include "graphs/model/TraceCopy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "datafiles/DataModule.h"
#include "datafiles/Services.h"
#include "datafiles/VarIds.h"
#include "foundation/CodeConverters.h"
#include "foundation/LuFormat.h"
#include "foundation/LuUnits.h"
#include "graphs/model/AxisProcesses.h"
#include "graphs/model/Trace.h"
#include "graphs/model/VariableUnits.h"
#include "catalogue/TechniqueTables.h"

namespace lu::graphs {

namespace {

using namespace lu::datafiles;

// Composes the texts taken from a trace: the hint of one point and three copy layouts.
// GetPointHint maps a trace point to its data point and formats the plotted values through
// FormatVariableValue, answering "?" when something cannot be read. The copies share one path:
// ExportedPoints chooses the data points, helpers read or check each one and throw TCopyFailure,
// and ComposeGuarded turns that into a false result with a message. A copy therefore comes out
// whole or not at all, apart from its line limit.
inline constexpr uint16_t kHintVarTemperatureSetPoint = 28;
inline constexpr int kHintModeGalvano = 1, kHintModePotentio = 2, kHintModeRelax = 3;
inline constexpr int kHintReduction = 0, kHintOxidation = 1;

std::string Printf(const char* format, double value) {
    // 512 characters hold even the largest double in fixed form, which has 309 digits before the
    // separator; snprintf would cut anything longer.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Printf(const char* format, int precision, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, precision, value);
    return buffer;
}

std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// 6 significant digits, blanks removed.
std::string Significant6(double value) {
    return WithoutBlanks(foundation::FormatSignificant(value, 6, false));
}

// The fixed form of p decimals, trimmed.
std::string Decimals(double value, int p) {
    return TrimDecimalZeros(Printf("%.*f", p, value));
}

// The points a copy exports: the visible ones, only the marked ones among them when any is marked.
// The values are read from the file as it is now (the read cache is emptied first).
std::vector<int32_t> ExportedPoints(TTrace& trace) {
    // With both cache bounds at -1 no point counts as cached, so the reads that follow go to the
    // file.
    trace.FileRecord.FirstCachedPoint = trace.FileRecord.LastCachedPoint = -1;
    std::vector<int32_t> visible, marked;
    trace.GetVisibleDataIndices(visible);
    trace.GetSelectedDataIndices(marked);
    // Looked up in order: a million marked points are not compared with a million visible ones.
    std::sort(marked.begin(), marked.end());
    std::vector<int32_t> both;
    // Walking the visible list keeps its order in the result, whatever order the points were
    // marked in.
    for (int32_t d : visible)
        if (std::binary_search(marked.begin(), marked.end(), d)) both.push_back(d);
    // When no marked point is visible, the visible ones are all exported, as if nothing were
    // marked.
    return both.empty() ? visible : both;
}

// Thrown by the reading helpers and caught in ComposeGuarded. It does not derive from
// std::exception, so it needs its own handler there.
struct TCopyFailure {
    std::string Text;
};

// A stored value of point k, or the failure "cannot get <what> for point k".
double ReadValue(TTrace& trace, int32_t k, int column, const char* what) {
    double v = 0;
    // Column numbers start at 1, anything lower means the file lacks the column. A stored NaN
    // counts as unreadable too, so it never reaches a copied text.
    if (column < 1 || !GetPointValue(k, column, trace.FileVariables, trace.FileRecord, v) || std::isnan(v))
        throw TCopyFailure{std::string("cannot get ") + what + " for point " + std::to_string(k)};
    return v;
}

void CheckPointIndex(const TTrace& trace, int32_t k) {
    if (k < 0 || k >= trace.FileVariables.NbPoints)
        throw TCopyFailure{"invalid point (" + std::to_string(k) + ")"};
}

// A counter column (cycle, pad, shot) of point d, rounded; false when unreadable.
bool ReadCounterValue(TTrace& trace, int32_t d, int column, double bias, long long& value) {
    double v = 0;
    if (column < 1 || !GetPointValue(d, column, trace.FileVariables, trace.FileRecord, v) ||
        !std::isfinite(v))
        return false;
    // The bias shifts the rounding limit: with 0.25, a stored 2.2 gives 2 and 2.3 already gives 3.
    // On failure value is not touched.
    value = std::llround(v + bias);
    return true;
}

std::string AxisValueText(const TTrace& trace, const TAxisStyle& style, uint16_t variable, double value) {
    // Under these processes the number is still written as its variable, with name or unit; after
    // any other process it is written bare.
    switch (style.ProcessID) {
    case kProcessNone:
    case kProcessNegate:
    case kProcessAbs:
    case kProcessLogSpacing:
        return FormatVariableValue(trace, variable, value);
    default:
        return Significant6(value);
    }
}

} // namespace

std::string TrimDecimalZeros(const std::string& text) {
    std::string s = WithoutBlanks(text);
    // A comma counts as the separator too. The zeros are taken from the very end of the text, so
    // it must be in fixed notation, with no exponent or unit after the digits.
    const size_t sep = s.find_first_of(".,");
    if (sep == std::string::npos) return s;
    size_t end = s.size();
    // The loop stops one place after the separator, which keeps one decimal: "12.000" ends as
    // "12.0".
    while (end > sep + 2 && s[end - 1] == '0')
        --end;
    s.resize(end);
    return s;
}

bool UsesSixTimeDecimals(int32_t expCode) {
    return catalogue::IsOwnTechnique(expCode);
}

std::string FormatTimeValue(bool withFraction, double seconds, int32_t expCode) {
    if (!std::isfinite(seconds)) return "?";
    const int p = UsesSixTimeDecimals(expCode) ? 6 : 4;
    const double scale = p == 6 ? 1e6 : 1e4;
    double s = seconds;
    // Rounding comes before the split so that a carry reaches the minutes: 59.99996 with 4
    // decimals becomes 60 and reads "01 mn 0 s", not "60.0 s". From 1e15 on, a double is too
    // coarse for these decimals and is left as it is.
    if (std::fabs(s) < 1e15) s = std::round(s * scale) / scale;
    // Short and negative durations are not split, and they show their decimals whatever
    // withFraction says: 5 gives "5.0 s".
    if (s < 60) return Decimals(s, p) + " s";
    const double days = std::floor(s / 86400);
    if (days > std::numeric_limits<int32_t>::max())
        return foundation::InsertDigitSeparators(Printf("%.0f", s)) + " s";
    // Each larger unit is taken off the rest in turn: 93784.5 is 1 day, 2 hours, 3 minutes and 4.5
    // seconds, written "1 d 2 h 03 mn 4.5 s".
    double rest = s - days * 86400;
    const double hours = std::floor(rest / 3600);
    rest -= hours * 3600;
    const double minutes = std::floor(rest / 60);
    const double secs = rest - minutes * 60;
    std::string text;
    if (days > 0) text += Printf("%.0f", days) + " d ";
    // Once a larger unit is written, the smaller ones follow even at 0, so exactly one day reads
    // "1 d 0 h 00 mn 0 s".
    if (hours > 0 || days > 0) text += Printf("%.0f", hours) + " h ";
    if (minutes > 0 || hours > 0 || days > 0) {
        const std::string mn = Printf("%.0f", minutes);
        text += (mn.size() < 2 ? "0" + mn : mn) + " mn ";
    }
    // The rest of a rounded value may carry a rounding error: it is rounded again to p decimals.
    const double rounded = std::round(secs * scale) / scale;
    // Whole seconds get no decimal here, as Decimals would always leave one and give "4.0".
    if (withFraction && rounded != std::floor(rounded))
        text += Decimals(rounded, p);
    else
        text += Printf("%.0f", secs);
    return text + " s";
}

std::string FormatVariableValue(const TTrace& trace, uint16_t variable, double value) {
    const TGraphUnits units = trace.GetUnitSettings();
    // Codes are stored as floating values and rounded before comparison. The -1 for NaN or
    // infinity matches no mode or direction, so those read "?".
    const long long c = std::isfinite(value) ? std::llround(value) : -1;
    switch (variable) {
    case kVarTime_s: {
        // The value arrives in the display unit when one is in use, and FormatTimeValue expects
        // seconds: 2 shown in minutes becomes 120 and reads "02 mn 0 s".
        const double k = units.Use_unit_time ? foundation::TimeUnitToSecond(units.Unit_time) : 1.0;
        return FormatTimeValue(true, value * k, trace.FileRecord.ExpCode);
    }
    case kVarMode:
        return c == kHintModeGalvano    ? "galvano mode"
               : c == kHintModePotentio ? "potentio mode"
               : c == kHintModeRelax    ? "relax mode"
                                        : "?";
    case kVarOxRed:
        return c == kHintReduction ? "reduction" : c == kHintOxidation ? "oxydation" : "?";
    case kHintVarTemperatureSetPoint:
        return Printf("%.1f ", value) + GetVariableUnitText(units, variable, false);
    case kVarIRange: {
        // Only the low byte names the range, so 257 reads as range 1.
        const int range = static_cast<int>(c & 0xFF);
        std::string name;
        if (UsesSixTimeDecimals(trace.FileRecord.ExpCode)) {
            if (const foundation::TCodeEntry* e = foundation::IRangeCodes().FindKCode(range)) name = e->Text;
        } else if (range >= 1 && range <= 64) {
            // The naming service is optional; without it the range is shown by its number.
            if (const auto& rangeName = DataFilesServices().CurrentRangeName.Get())
                name = rangeName(range);
            else
                name = std::to_string(range);
        } else {
            name = std::to_string(range);
        }
        return name + " I Range";
    }
    default:
        return Significant6(value) + " " +
               GetVariableUnitText(units, variable, true, &trace.ExtDevice, &trace.CustomUnits);
    }
}

// Builds the hint from two sources: x and y are the plotted values at the trace index, while
// counters and frequency are read from the file at the matching data index. Lines are separated by
// "\r". An invalid index, a null point, an unreadable value or an exception gives "?" alone, never
// half a hint.
std::string TTrace::GetPointHint(int32_t traceIndex) {
    try {
        if (traceIndex < 0 || traceIndex >= Main.Count() || Main.IsNull(traceIndex)) return "?";
        const int32_t d = TraceToDataIndex(traceIndex);
        if (d < 0) return "?";
        const auto& cols = StandardColumns;
        // A counter is shown only while its filter is active. Cycle, pad and shot also need their
        // column in the file; the loop comes from the filter itself.
        const bool loops = Filter.Loops.Active;
        const bool cycles = Filter.Cycles.Active && cols[scCycle] > 0;
        const bool pads = Filter.Pads.Active && cols[scPad] > 0;
        const bool shots = Filter.Shots.Active && cols[scShot] > 0;
        const int32_t loop = loops ? Filter.Loops.GetLoopNum(d) : 0;
        long long cycle = 0, pad = 0, shot = 0;
        // The cycle alone is read with a bias, so a fraction from about a quarter upwards counts
        // as the next cycle.
        if (cycles && !ReadCounterValue(*this, d, cols[scCycle], 0.25, cycle)) return "?";
        if (pads && !ReadCounterValue(*this, d, cols[scPad], 0, pad)) return "?";
        if (shots && !ReadCounterValue(*this, d, cols[scShot], 0, shot)) return "?";
        const double x = Main.X[static_cast<size_t>(traceIndex)], y = Main.Y[static_cast<size_t>(traceIndex)];
        TAxisStyle xs, ys;
        GetAxisStyles(xs, ys);
        std::string hint = "x: " + AxisValueText(*this, xs, Info.XVar, x);
        hint += "\ry: " + AxisValueText(*this, ys, Info.YVar, y);
        // The frequency is added only when neither axis already shows it.
        if (cols[scFreq] > 0 && Info.XVar != kVarFreq_Hz && Info.YVar != kVarFreq_Hz) {
            float f = 0;
            if (!GetPointSingle(d, cols[scFreq], FileVariables, FileRecord, f)) return "?";
            hint += "\r" + Significant6(f) + " Hz";
        }
        hint += "\rPoint " + std::to_string(d);
        // The loop is displayed one lower than GetLoopNum counts it: 1 reads "Loop 0".
        if (loops) hint += ", Loop " + std::to_string(loop - 1);
        if (cycles) hint += ", Cycle " + std::to_string(cycle);
        if (pads) hint += ", Pad " + std::to_string(pad);
        if (shots) hint += ", Shot " + std::to_string(shot);
        return hint;
    } catch (...) {
        return "?";
    }
}

namespace {

// Runs a copy's composition into `text`; on a failure the text stays empty and `failure` says why.
template <class TCompose> bool ComposeGuarded(std::string& text, std::string& failure, TCompose compose) {
    text.clear();
    failure.clear();
    try {
        // A composition that returns early, as when there is no point to export, still counts as a
        // success with an empty text.
        compose();
        return true;
    } catch (const TCopyFailure& e) {
        failure = e.Text;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    text.clear();
    return false;
}

} // namespace

bool ComposeDataCopy(TTrace& trace, std::string& text, std::string& failure) {
    // Writes the values as plotted, from Main and MainZ, not as stored in the file, so axis
    // processing is included.
    return ComposeGuarded(text, failure, [&] {
        const std::vector<int32_t> points = ExportedPoints(trace);
        if (points.empty()) return;
        // A 3D trace adds its depth: the title of the depth axis and each point's depth value.
        const bool depth = trace.Is3D();
        std::string out = trace.GetFileName() + "\r\n" + trace.GetAxisTitle(1) + "\t" + trace.GetAxisTitle(2);
        if (depth) out += "\t" + trace.GetAxisTitle(3);
        for (int32_t d : points) {
            // The range is checked before the index is mapped. A -1 turns into a huge k, which is
            // harmless because t < 0 is tested before k is used.
            const int32_t t = d < 0 || d >= trace.FileVariables.NbPoints ? -1 : trace.DataToTraceIndex(d);
            const auto k = static_cast<size_t>(t);
            if (t < 0 || t >= trace.Main.Count() || (depth && k >= trace.MainZ.size()))
                throw TCopyFailure{"invalid point (" + std::to_string(d) + ")"};
            // Each line begins with its line break, so the text ends without one, unlike the two
            // other copies.
            out += "\r\n" + Significant6(trace.Main.X[k]) + "\t" + Significant6(trace.Main.Y[k]);
            if (depth) out += "\t" + Significant6(trace.MainZ[k]);
        }
        // The text is handed over only after the last point, so a failure midway leaves nothing
        // behind.
        text = std::move(out);
    });
}

bool ComposeZDataCopy(TTrace& trace, std::string& text, std::string& failure) {
    return ComposeGuarded(text, failure, [&] {
        const auto& cols = trace.StandardColumns;
        // All three columns are checked once up front, so a file without them gets this message
        // and not one about a single point.
        if (cols[scFreq] < 1 || cols[scReZ] < 1 || cols[scMinusImZ] < 1)
            throw TCopyFailure{"the file does not contain impedance data"};
        const std::vector<int32_t> points = ExportedPoints(trace);
        if (points.empty()) return;
        std::string lines;
        int written = 0;
        for (int32_t k : points) {
            // The limit counts written lines, not points looked at, so points skipped for their
            // frequency use up none of it.
            if (written >= kZDataMaxLines) break;
            CheckPointIndex(trace, k);
            const double f = ReadValue(trace, k, cols[scFreq], "frequency");
            const double re = ReadValue(trace, k, cols[scReZ], "Re(Z)");
            // The column holds -Im(Z), so the sign is turned back: a stored 5 is written as -5.
            const double im = -ReadValue(trace, k, cols[scMinusImZ], "Im(Z)");
            // Points without a positive frequency are left out silently, but only after all three
            // values were read: an unreadable one still fails the whole copy.
            if (!(f > 0)) continue;
            lines += Printf("%.8g", f) + "\t" + Printf("%.8g", re) + "\t" + Printf("%.8g", im) + "\r\n";
            ++written;
        }
        // The count comes first in the text but is known only after the loop, which is why the
        // lines are gathered apart.
        text = std::to_string(written) + "\r\n" + lines;
    });
}

bool ComposeEITDataCopy(TTrace& trace, std::string& text, std::string& failure) {
    return ComposeGuarded(text, failure, [&] {
        const auto& cols = trace.StandardColumns;
        // Either current column will do, time and potential are required.
        if (cols[scTime] < 1 || cols[scEwe] < 1 || (cols[scI] < 1 && cols[scMeanI] < 1))
            throw TCopyFailure{"the file does not contain EIT data"};
        const std::vector<int32_t> points = ExportedPoints(trace);
        if (points.empty()) return;
        const char* timeFormat = UsesSixTimeDecimals(trace.FileRecord.ExpCode) ? "%.6f" : "%.4f";
        std::string out = "Potential (V)\t Current (A)\t Elapsed Time (s)\r\n";
        int written = 0;
        for (int32_t k : points) {
            if (written >= kEITDataMaxLines) break;
            CheckPointIndex(trace, k);
            const double current = cols[scI] >= 1 ? ReadValue(trace, k, cols[scI], "I")
                                                  : ReadValue(trace, k, cols[scMeanI], "<I>");
            const double ewe = ReadValue(trace, k, cols[scEwe], "Ewe");
            const double time = ReadValue(trace, k, cols[scTime], "time");
            // The header promises amperes, so the stored current is divided by 1000: 250 becomes
            // 0.25. The blank after each tab matches the header line.
            out += Printf("%.16g", ewe) + "\t " + Printf("%.16g", current / 1000) + "\t " +
                   Printf(timeFormat, time) + "\r\n";
            ++written;
        }
        text = std::move(out);
    });
}

} // namespace lu::graphs
