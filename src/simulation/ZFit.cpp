/*
 * Carries a circuit fit from measured points to result files and texts. ReadMeasuredImpedance
 * takes frequency, Re and -Im from the data file behind the trace, BuildCircuitPoints computes the
 * circuit at a list of frequencies, and the chi-square sums and the saved columns pair measured
 * and computed points by index. Several checks return a reason as text, empty when they have
 * nothing to report. For a fit cycle by cycle, WriteCycleResultFile puts the rows of earlier
 * cycles before the new ones, and one TZFitCycleFiles passed along the run keeps each file's lock
 * and the stamp of its last write.
 */
#include "simulation/ZFit.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "datafiles/DataModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarAvailability.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuDurations.h"
#include "foundation/LuFolders.h"
#include "foundation/LuFormat.h"
#include "foundation/LuMessages.h"
#include "datafiles/DataFileOpen.h"
#include "foundation/LuLOG.h"
#include "platform/Folders.h"
#include "platform/NamedMutex.h"
#include "simulation/ZPageMessages.h"

namespace lu::simulation {

using graphs::TTraceValue;
using graphs::TTraceValueDynArray;

namespace {

// The deviation columns of a fit result (percent, degrees).
constexpr int kVarDeltaAbsZ_pct = 128, kVarDeltaReZ_pct = 129, kVarDeltaMinusImZ_pct = 130;
constexpr int kVarDeltaPhaseZ_deg = 161;
constexpr int kVarAbsZweCe_Ohm = 431;
constexpr int kVarPhaseZstack_deg = 422, kVarAbsZstack_Ohm = 423;
// Bounds the search in ImpedanceVariablesOf, which reaches element n by adding n to the id of the
// first one; the ids of each quantity must therefore be consecutive over this many elements.
constexpr int kStackElements = 30;
constexpr int kGridMinRows = 12;
// Stands for a value that was not computed. ZFitChiSquareTexts writes it and AddParamRows compares
// with it to leave out a deviation, so both must use this same text.
const char* const kZFitNotComputed = "xxxx";

bool ImpedanceVarInRange(int id, int first, int last) {
    return id >= first && id <= last;
}

// Trace points hold -Im in Y, not Im, so the sign is passed on as it is and both result files get
// their -Im column without another change of sign.
void ImpedanceOf(const TTraceValue& p, double& re, double& minusIm, double& modulus, double& phase) {
    re = p.X;
    minusIm = p.Y;
    foundation::ModulusAndPhase(re, minusIm, modulus, phase); // phase of Re + j Im, in degrees
}

} // namespace

// ---- the computed curve ------------------------------------------------------------------------------

bool BuildCircuitPoints(const TCircuitModel* model, const std::vector<float>& frequencies,
                        const TTraceValueDynArray& input, TTraceValueDynArray& circuit, int& code) {
    // All or nothing: the output is either empty or has one point per input point. The code starts
    // as kCircuitOk, so a false return with that code means the input lists were empty or of
    // different lengths, not that the circuit is at fault.
    circuit.clear();
    code = kCircuitOk;
    if (!model) {
        code = kCircuitEmpty;
        return false;
    }
    if (input.empty() || frequencies.size() != input.size()) return false;
    circuit.resize(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        numerics::Complex z;
        // One frequency that cannot be computed discards the points already made, so a caller does
        // not meet a curve shorter than its input.
        if (!CircuitImpedance(model, z, code, frequencies[i])) {
            circuit.clear();
            return false;
        }
        circuit[i].X = z.Re;
        // The sign is turned here to match the measured points, whose Y is -Im; without it every
        // difference in the imaginary part would be a sum.
        circuit[i].Y = -z.Im;
        // The indices of the input point are carried over, so the computed point still refers to
        // the same row of the data file.
        circuit[i].DataIndex = input[i].DataIndex;
        circuit[i].TraceIndex = input[i].TraceIndex;
    }
    return true;
}

// The list carries its frequencies in X; they are narrowed to float, the type BuildCircuitPoints
// and TMeasuredImpedance work with.
std::vector<float> FrequenciesOfList(const TTraceValueDynArray& list) {
    std::vector<float> f;
    f.reserve(list.size());
    for (const TTraceValue& p : list)
        f.push_back(static_cast<float>(p.X));
    return f;
}

// Chooses the impedance the plot shows and returns its ids in the fixed order Re, -Im, modulus,
// phase, on which callers rely by index. The tests run from top to bottom and the first match
// wins; axes that match none of them give the plain Z variables.
std::array<int, 4> ImpedanceVariablesOf(int xVar, int yVar) {
    using namespace datafiles;
    // One matching axis is enough, so a plot of a phase or modulus against frequency also leads to
    // the right Re and -Im columns.
    auto either = [&](auto test) { return test(xVar) || test(yVar); };
    if (either([](int v) { return ImpedanceVarInRange(v, kVarPhaseZce_deg, kVarMinusImZce_Ohm); }))
        return {kVarReZce_Ohm, kVarMinusImZce_Ohm, kVarAbsZce_Ohm, kVarPhaseZce_deg};
    if (either([](int v) {
            return v == kVarPhaseZ21_deg || ImpedanceVarInRange(v, kVarAbsZ21_Ohm, kVarMinusImZ21_Ohm);
        }))
        return {kVarReZ21_Ohm, kVarMinusImZ21_Ohm, kVarAbsZ21_Ohm, kVarPhaseZ21_deg};
    if (either([](int v) {
            return v == kVarPhaseZ32_deg || ImpedanceVarInRange(v, kVarAbsZ32_Ohm, kVarMinusImZ32_Ohm);
        }))
        return {kVarReZ32_Ohm, kVarMinusImZ32_Ohm, kVarAbsZ32_Ohm, kVarPhaseZ32_deg};
    // Stricter than the tests above: only Re on the x axis or -Im on the y axis selects the stack,
    // and the same holds for its single elements below.
    if (xVar == kVarReZstack_Ohm || yVar == kVarMinusImZstack_Ohm)
        return {kVarReZstack_Ohm, kVarMinusImZstack_Ohm, kVarAbsZstack_Ohm, kVarPhaseZstack_deg};
    if (either([](int v) { return IsZweCeVar(v); }))
        return {kVarReZweCe_Ohm, kVarMinusImZweCe_Ohm, kVarAbsZweCe_Ohm, kVarPhaseZweCe_deg};
    // All four ids move by the same n: with Re of the first element plus 2 on the x axis, the
    // result is -Im, modulus and phase of the first element plus 2 as well.
    for (int n = 0; n < kStackElements; ++n)
        if (xVar == kVarStackReZ1_Ohm + n || yVar == kVarStackMinusImZ1_Ohm + n)
            return {kVarStackReZ1_Ohm + n, kVarStackMinusImZ1_Ohm + n, kVarStackAbsZ1_Ohm + n,
                    kVarStackPhaseZ1_deg + n};
    return {kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarAbsZ_Ohm, kVarPhaseZ_deg};
}

// Reads the values from the file's columns and uses the given points only for their data indices,
// so the plot may show other quantities than Re and -Im. On failure the error is set and the
// result is empty.
bool ReadMeasuredImpedance(graphs::TTrace& trace, const TTraceValueDynArray& points,
                           TMeasuredImpedance& measured, std::string& error) {
    measured = {};
    const std::array<int, 4> vars = ImpedanceVariablesOf(trace.GetInfo().XVar, trace.GetInfo().YVar);
    int fColumn = 0, reColumn = 0, imColumn = 0;
    if (!datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarFreq_Hz, fColumn)) {
        error = "the file has no frequency";
        return false;
    }
    if (!datafiles::FindVarPosition(trace.FileVariables, vars[0], reColumn) ||
        !datafiles::FindVarPosition(trace.FileVariables, vars[1], imColumn)) {
        error = "the file has no Re(Z) and -Im(Z)";
        return false;
    }
    measured.Frequencies.reserve(points.size());
    measured.Points.reserve(points.size());
    int cycleColumn = 0;
    // The cycle column is optional: a file without it still gives a full result, with Cycles left
    // empty.
    const bool cycles =
        datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarCycleNumber, cycleColumn);
    for (const TTraceValue& p : points) {
        double cycle = 0;
        // A cycle that cannot be read is passed over without an error, so Cycles can be shorter
        // than Points; SaveZFitFile compares the two sizes before it uses them together.
        if (cycles &&
            datafiles::GetPointValue(p.DataIndex, cycleColumn, trace.FileVariables, trace.FileRecord, cycle))
            measured.Cycles.push_back(cycle);
        double f = 0;
        // The copy keeps the data and trace indices of the point; X and Y are then overwritten
        // through the pointers in the table below.
        TTraceValue m = p;
        const struct {
            int Column, Var;
            double* Value;
        } fields[] = {
            {fColumn, datafiles::kVarFreq_Hz, &f}, {reColumn, vars[0], &m.X}, {imColumn, vars[1], &m.Y}};
        for (const auto& field : fields) {
            const uint8_t* read = nullptr;
            bool outOfRange = false, truncated = false;
            if (datafiles::GetPointVarData(p.DataIndex, field.Column, trace.FileVariables, trace.FileRecord,
                                           *field.Value, &read, outOfRange, truncated))
                continue;
            // Read but not decoded: the value stored there is no number (a plot of other columns holds the
            // point).
            error = CannotReadPointText(p.DataIndex, field.Var, read != nullptr);
            // Drops the points read so far, so that a failure halfway does not pass for a shorter
            // measurement.
            measured = {};
            return false;
        }
        measured.Frequencies.push_back(static_cast<float>(f));
        measured.Points.push_back(m);
    }
    return true;
}

// Reports only the first unusable frequency, or an empty text when all are finite and above 0. The
// point is named by its data index in the file, not by its place in the list.
std::string ZFitFrequencyFault(const TMeasuredImpedance& measured) {
    for (size_t i = 0; i < measured.Frequencies.size() && i < measured.Points.size(); ++i) {
        const float f = measured.Frequencies[i];
        if (std::isfinite(f) && f > 0) continue;
        // A NaN gets words of its own instead of a formatted number; zero, negative and infinite
        // values are shown with 4 significant digits.
        const std::string shown =
            std::isnan(f) ? "no number"
                          : foundation::FormatSignificant(static_cast<double>(f), 4, false) + " Hz";
        return "point " + std::to_string(measured.Points[i].DataIndex) + " has the frequency " + shown +
               ": a circuit is fitted only at frequencies above 0";
    }
    return {};
}

// Looks for the first point whose -Im is exactly 0; a tiny value of either sign passes.
// Frequencies are assumed to run parallel to Points, and the loop ends with the shorter list.
std::string ZFitRandomizeFault(const TMeasuredImpedance& measured) {
    for (size_t i = 0; i < measured.Frequencies.size() && i < measured.Points.size(); ++i) {
        if (measured.Points[i].Y != 0) continue;
        return "point " + std::to_string(measured.Points[i].DataIndex) + " (" +
               foundation::FormatSignificant(static_cast<double>(measured.Frequencies[i]), 4, false) +
               " Hz) has -Im(Z) = 0, from which Randomize cannot draw its start values";
    }
    return {};
}

namespace {

std::string PointsText(int count) {
    return std::to_string(count) + (count == 1 ? " point" : " points");
}

// The points of data indices first to last (of the cycles low to high, when cycles) that the trace does
// not hold, by why: a frequency, Re or -Im that is no number, a frequency at or below 0 Hz, or a value the
// plot's axes cannot show. Nothing is counted when the file lacks a column.
void CountSkippedPoints(graphs::TTrace& trace, int32_t first, int32_t last, bool cycles, double lowCycle,
                        double highCycle, TZFitPointsLeftOut& out) {
    const std::array<int, 4> vars = ImpedanceVariablesOf(trace.GetInfo().XVar, trace.GetInfo().YVar);
    int fColumn = 0, reColumn = 0, imColumn = 0, cycleColumn = 0;
    // FindVarPosition also fills the column positions, and && stops at the first one missing; the
    // positions are therefore used only when all three were found.
    const bool columns = datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarFreq_Hz, fColumn) &&
                         datafiles::FindVarPosition(trace.FileVariables, vars[0], reColumn) &&
                         datafiles::FindVarPosition(trace.FileVariables, vars[1], imColumn);
    if (!columns) return;
    // Without a cycle column the cycle limits are dropped, and every skipped point between first
    // and last is counted.
    cycles =
        cycles && datafiles::FindVarPosition(trace.FileVariables, datafiles::kVarCycleNumber, cycleColumn);
    for (int32_t d : trace.SkippedPoints) {
        if (d < first || d > last) continue;
        double f = 0, re = 0, minusIm = 0, cycle = 0;
        // A point whose cycle cannot be read is not counted, because it cannot be told whether it
        // belongs to the analysed cycles.
        if (cycles &&
            (!datafiles::GetPointValue(d, cycleColumn, trace.FileVariables, trace.FileRecord, cycle) ||
             cycle < lowCycle || cycle > highCycle))
            continue;
        // A value the file's reader refuses (a float that is no number) is no number to fit either.
        const auto number = [&](int column, double& value) {
            return datafiles::GetPointValue(d, column, trace.FileVariables, trace.FileRecord, value) &&
                   std::isfinite(value);
        };
        // Each point is counted once, under the first reason that fits: with no readable Re and a
        // frequency of 0 it counts as having no number. What remains has three finite values and a
        // frequency above 0, so only the axes can have kept it out.
        if (!number(fColumn, f) || !number(reColumn, re) || !number(imColumn, minusIm))
            ++out.NoNumber;
        else if (f <= 0)
            ++out.NotAboveZeroHz;
        else
            ++out.NotShown;
    }
}

// "2 points with no number and 1 point at 0 Hz or below" (and the points hidden); empty when none.
std::string SkippedPointsText(const TZFitPointsLeftOut& leftOut, int hidden = 0) {
    std::vector<std::string> kinds;
    if (leftOut.NoNumber) kinds.push_back(PointsText(leftOut.NoNumber) + " with no number");
    if (leftOut.NotAboveZeroHz) kinds.push_back(PointsText(leftOut.NotAboveZeroHz) + " at 0 Hz or below");
    if (leftOut.NotShown) kinds.push_back(PointsText(leftOut.NotShown) + " the plot's axes cannot show");
    if (hidden) kinds.push_back(PointsText(hidden) + " hidden");
    std::string text;
    // Joins the kinds as a spoken list: one stands alone, two are joined by "and", three become
    // "A, B and C". Testing k == 0 first keeps a single kind from starting with "and".
    for (size_t k = 0; k < kinds.size(); ++k)
        text += (k == 0 ? "" : k + 1 == kinds.size() ? " and " : ", ") + kinds[k];
    return text;
}

} // namespace

TZFitPointsLeftOut ZFitPointsLeftOut(graphs::TTrace& trace, const TMeasuredImpedance& measured,
                                     bool weightModulus) {
    TZFitPointsLeftOut out;
    // Points at 0 Ohm are counted only for the |Z| weight, since ComputeZFitChiSquares leaves them
    // out of that sum alone. They are among the measured points, unlike the skipped ones counted
    // below.
    if (weightModulus)
        for (const TTraceValue& p : measured.Points)
            if (p.X == 0 && p.Y == 0) ++out.ZeroOhm;
    if (measured.Points.empty() || trace.SkippedPoints.empty()) return out;
    int32_t first = 0, last = trace.FileVariables.NbPoints - 1;
    // With a selection only the stretch between its first and last measured point counts; the data
    // indices of these two ends are taken as limits, so the points are expected in file order.
    if (trace.HasSelection()) {
        first = measured.Points.front().DataIndex;
        last = measured.Points.back().DataIndex;
    }
    // Within the cycles of the analysed points: a trace limited to a cycle skips points of the others too.
    double lowCycle = 0, highCycle = 0;
    // If the analysed points lie in cycles 2 to 3, a point skipped in cycle 1 is not reported as
    // missing from this fit.
    if (!measured.Cycles.empty()) {
        const auto [low, high] = std::minmax_element(measured.Cycles.begin(), measured.Cycles.end());
        lowCycle = *low;
        highCycle = *high;
    }
    CountSkippedPoints(trace, first, last, !measured.Cycles.empty(), lowCycle, highCycle, out);
    return out;
}

// Keeps two statements apart: skipped points are "left out" altogether, while points at 0 Ohm are
// missing only from the weighted sum. The semicolon appears only when both are present.
std::string ZFitPointsLeftOutText(const TZFitPointsLeftOut& leftOut) {
    std::string text = SkippedPointsText(leftOut);
    if (!text.empty()) text += " left out";
    if (leftOut.ZeroOhm)
        text += (text.empty() ? "" : "; ") + PointsText(leftOut.ZeroOhm) +
                " at 0 Ohm left out of the |Z|-weighted sum";
    return text;
}

// Gives a reason only when the trace has no selection and every point it holds is hidden. An empty
// text means there is a visible point, or that nothing countable explains the empty trace.
std::string ZFitEmptyTraceReason(graphs::TTrace& trace) {
    if (trace.HasSelection()) return {};
    int hidden = 0;
    for (int i = 0; i < trace.Main.Count(); ++i) {
        if (!trace.Main.IsNull(i)) return {};
        ++hidden;
    }
    // Of the whole file, or of the cycle the trace shows.
    TZFitPointsLeftOut out;
    const graphs::TTraceParams& info = trace.GetInfo();
    const bool oneCycle = info.HLightSel == graphs::kSelectionCycle;
    // For a trace showing a single cycle the lower and upper limit are the same number, so only
    // that cycle is counted; otherwise the two limits are not used.
    CountSkippedPoints(trace, 0, trace.FileVariables.NbPoints - 1, oneCycle, info.HLightNum, info.HLightNum,
                       out);
    const std::string kinds = SkippedPointsText(out, hidden);
    if (kinds.empty()) return {};
    return "the trace holds no point to fit (" + kinds + ")";
}

// An empty list gives no reason here, because this check speaks only of points that exist. One
// point with Re or -Im other than 0 is enough to pass.
std::string ZFitNoUsablePoint(const TMeasuredImpedance& measured, bool weightModulus) {
    if (measured.Points.empty()) return {};
    for (const TTraceValue& p : measured.Points)
        if (p.X != 0 || p.Y != 0) return {};
    // With the weight 1 the fit would drive the circuit to 0 Ohm everywhere and judge that end by a noise
    // the data cannot hold: there is no impedance to fit either.
    return weightModulus ? "every point lies at 0 Ohm: with the weight |Z| no point is left to fit"
                         : "every point lies at 0 Ohm: there is no impedance to fit";
}

// ---- chi-square --------------------------------------------------------------------------------------

bool ComputeZFitChiSquares(TZFitChiSquares& sums, bool weightModulus, bool weightOne,
                           const TTraceValueDynArray& computed, const TTraceValueDynArray& measured) {
    if (!weightModulus && !weightOne) return false;
    if (measured.empty() || computed.size() != measured.size()) return false;
    // Only the sums asked for are reset and filled; the other keeps its former value. After an
    // early return above, all of sums is unchanged.
    if (weightOne) sums.Chi2 = 0;
    if (weightModulus) sums.Chi2Weighted = 0;
    // Counts every measured point, those at 0 Ohm included, and serves both sums.
    sums.PointCount = static_cast<int>(measured.size());
    for (size_t i = 0; i < measured.size(); ++i) {
        const double zr = measured[i].X, zi = measured[i].Y;
        const double dr = zr - computed[i].X, di = zi - computed[i].Y;
        // Squared distance in the complex plane. Measured (3, 4) against computed (3, 3) gives d2
        // = 1; weighted by the squared modulus 25 it adds 0.04.
        const double d2 = dr * dr + di * di;
        if (weightOne) sums.Chi2 += d2;
        if (weightModulus) {
            const double m2 = zr * zr + zi * zi;
            // A measured point at 0 Ohm has no relative distance; it adds nothing to the weighted sum.
            if (m2 > 0) sums.Chi2Weighted += d2 / m2;
        }
    }
    return true;
}

void ZFitChiSquareTexts(const TZFitChiSquares& sums, int weight, std::string& chi2, std::string& chiN) {
    const double sum = weight == kChi2WeightModulus ? sums.Chi2Weighted : sums.Chi2;
    // A sum of squares cannot be below 0, so a negative value serves as the mark for "not
    // computed".
    if (sum < 0) {
        chi2 = chiN = kZFitNotComputed;
        return;
    }
    chi2 = foundation::FormatSignificant(sum, 4, false);
    // Root of the mean per point: a sum of 0.04 over 4 points gives 0.1. The test on the count
    // avoids a division by zero.
    const double n = sums.PointCount > 0 ? std::sqrt(sum / sums.PointCount) : 0;
    chiN = foundation::FormatSignificant(n, 4, false);
}

double SumSquaredDiffY(const TTraceValueDynArray& a, const TTraceValueDynArray& b) {
    double s = 0;
    // Lists of different length are compared over the shorter one, so the surplus of the longer
    // adds nothing to the sum.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        s += (a[i].Y - b[i].Y) * (a[i].Y - b[i].Y);
    return s;
}

double SumSquaredDiff(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return s;
}

// ---- parameter grids ---------------------------------------------------------------------------------

std::vector<TCircuitParamRow> CircuitParamRows(const TCircuitModel& model) {
    std::vector<TCircuitParamRow> rows;
    // The order of k is that of ParamIndexToElement, which ReadParamValues follows too. This is
    // what ties a row of the grid to its parameter, so both loops must keep the same order.
    const int count = GetCircuitParamCount(&model);
    for (int k = 0; k < count; ++k) {
        int e = 0, p = 0;
        if (!ParamIndexToElement(k, &model, e, p)) break;
        // A copy, so the element functions called below cannot alter the const model.
        TCircuitElement element = model.Elements[static_cast<size_t>(e)];
        TCircuitParamRow row;
        if (!GetElementParamName(element, p, row.Label)) row.Label = "###";
        row.Unit = GetElementParamUnit(element, p);
        row.Value = ElementParamValue(element, p);
        row.Exponent = element.Type == kElemQ && p == 1;
        rows.push_back(row);
    }
    return rows;
}

// At least kGridMinRows rows, and beyond that one more than there are parameters: 11 parameters
// still give 12 rows, 12 give 13.
int ParamGridRowCount(int paramCount) {
    return paramCount <= kGridMinRows - 1 ? kGridMinRows : paramCount + 1;
}

// Blanks are removed first, then the user's decimal separator is tried and the point after it.
// With a decimal comma, "0,5" is read by the first attempt and "0.5" is left to the second.
bool ReadParamCell(const std::string& cell, double& value) {
    const std::string text = foundation::RemoveBlanks(cell);
    return foundation::TryStrToFloat(text, foundation::DecimalSeparator(), value) ||
           foundation::TryStrToFloat(text, '.', value);
}

void ReadParamValues(TCircuitModel& model, const std::vector<std::string>& valueCells) {
    const int count = GetCircuitParamCount(&model);
    // With fewer cells than parameters nothing is read at all, so the model does not end up with a
    // mixture of new and old values. Surplus cells are ignored.
    if (model.Elements.empty() || static_cast<int>(valueCells.size()) < count) return;
    for (int k = 0; k < count; ++k) {
        int e = 0, p = 0;
        if (!ParamIndexToElement(k, &model, e, p)) return;
        // ElementParamValue gives a reference into the model, so the cell is read straight into
        // the element. A cell that holds no number does not stop the loop.
        ReadParamCell(valueCells[static_cast<size_t>(k)],
                      ElementParamValue(model.Elements[static_cast<size_t>(e)], p));
    }
}

std::string ParamValueText(double value) {
    return foundation::FormatSignificant(value, 4, false);
}

// ---- result files ------------------------------------------------------------------------------------

bool SaveZSimFile(const TTraceValueDynArray& frequencies, const TTraceValueDynArray& circuit,
                  bool noRewritePrompt, std::string& fileName) {
    // Set before any check, so the caller has the name even when the function returns false.
    fileName = analysis::SimulatedFileName(foundation::kToolZsim);
    const std::string folder = foundation::GetDataDir();
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return false;
    // Frequency i belongs to circuit point i; lists of unequal length cannot be paired and nothing
    // is written.
    if (circuit.empty() || frequencies.size() != circuit.size()) return false;
    // Column order must agree with the list of variable ids passed to WriteResultFile below.
    std::vector<std::vector<double>> columns(5);
    for (size_t i = 0; i < circuit.size(); ++i) {
        double re = 0, minusIm = 0, modulus = 0, phase = 0;
        ImpedanceOf(circuit[i], re, minusIm, modulus, phase);
        columns[0].push_back(frequencies[i].X);
        columns[1].push_back(re);
        columns[2].push_back(minusIm);
        columns[3].push_back(modulus);
        columns[4].push_back(phase);
    }
    using namespace datafiles;
    return analysis::WriteResultFile(
        fileName, {kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarAbsZ_Ohm, kVarPhaseZ_deg}, columns,
        !noRewritePrompt);
}

bool SaveZFitFile(const std::string& source, const graphs::TTraceParams& info,
                  const TMeasuredImpedance& measured, const TTraceValueDynArray& circuit,
                  std::string& fileName, bool byCycle, int32_t curCycle, int32_t firstCycle,
                  TZFitCycleFiles* run) {
    fileName.clear();
    // The computed curve, the measured points and their frequencies are combined row by row, so
    // all three must have the same length.
    if (circuit.empty() || measured.Points.size() != circuit.size() ||
        measured.Frequencies.size() != circuit.size())
        return false;
    if (!analysis::MakeResultFileName(source, foundation::kToolZfit, info, fileName, true)) return false;
    const std::array<int, 4> kind = ImpedanceVariablesOf(info.XVar, info.YVar);
    std::vector<std::vector<double>> columns(9);
    for (size_t i = 0; i < circuit.size(); ++i) {
        double re = 0, minusIm = 0, modulus = 0, phase = 0;
        double mRe = 0, mMinusIm = 0, mModulus = 0, mPhase = 0;
        ImpedanceOf(circuit[i], re, minusIm, modulus, phase);
        ImpedanceOf(measured.Points[i], mRe, mMinusIm, mModulus, mPhase);
        columns[0].push_back(measured.Frequencies[i]);
        columns[1].push_back(re);
        columns[2].push_back(minusIm);
        columns[3].push_back(modulus);
        columns[4].push_back(phase);
        // The measured value comes first and the computed one second in these three columns, which
        // are percentages; the phase column after them is a plain difference in degrees.
        columns[5].push_back(analysis::RelativeDeviation(mRe, re));
        columns[6].push_back(analysis::RelativeDeviation(mMinusIm, minusIm));
        columns[7].push_back(analysis::RelativeDeviation(mModulus, modulus));
        columns[8].push_back(phase - mPhase);
    }
    std::vector<int> vars = {datafiles::kVarFreq_Hz,
                             kind[0],
                             kind[1],
                             kind[2],
                             kind[3],
                             kVarDeltaReZ_pct,
                             kVarDeltaMinusImZ_pct,
                             kVarDeltaAbsZ_pct,
                             kVarDeltaPhaseZ_deg};
    // The cycle layout needs one cycle number per point. If a single one could not be read the
    // sizes differ, and the file is written below as an ordinary result without a cycle column.
    if (byCycle && measured.Cycles.size() == circuit.size()) {
        vars.push_back(datafiles::kVarCycleNumber);
        analysis::WarnCycleMismatch(measured.Cycles, curCycle);
        columns.push_back(measured.Cycles);
        std::string failure;
        // Column positions count from 1 and the cycle was pushed last, so its position equals the
        // size of vars: 10 here.
        if (WriteCycleResultFile(fileName, vars, {}, columns, static_cast<int>(vars.size()), curCycle,
                                 firstCycle, failure, run))
            return true;
        // As a result file that cannot be written is told (WriteResultFile): in one box.
        foundation::MsgBoxError(failure + " !");
        return false;
    }
    return analysis::WriteResultFile(fileName, vars, columns, false);
}

// ---- cycle by cycle ----------------------------------------------------------------------------------

bool OpenResultFileForCycle(const std::string& fileName, const std::vector<int>& vars, int cycleColumn,
                            int32_t curCycle, std::vector<std::vector<double>>& kept) {
    // Collects the rows of an existing file that precede curCycle. It returns false unless the
    // file holds exactly the expected variables in the same order; kept may be partly filled then
    // and must not be used.
    kept.assign(vars.size(), {});
    datafiles::TFileVarRec header;
    datafiles::TDataFileRec rec;
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec) || !datafiles::OpenFileData(fileName, header, rec))
        return false;
    if (header.NbVar != static_cast<int>(vars.size()) || header.NbPoints < 1) return false;
    for (size_t k = 0; k < vars.size(); ++k)
        if (header.VarIds[k] != vars[k]) return false;
    int32_t last = 0; // point 0 always stays
    // Searches from the end for the last row of an earlier cycle. With cycles 1, 1, 2, 2, 3 and
    // curCycle 2 it stops at index 1, so rows 0 and 1 stay and the old rows of cycles 2 and 3 are
    // dropped.
    for (int32_t i = header.NbPoints - 1; i >= 1; --i) {
        double cycle = 0;
        if (!datafiles::GetPointValue(i, cycleColumn, header, rec, cycle)) return false;
        if (std::lround(cycle) < curCycle) {
            last = i;
            break;
        }
    }
    for (int32_t i = 0; i <= last; ++i)
        for (size_t k = 0; k < vars.size(); ++k) {
            double v = 0;
            // Positions in the file count from 1, hence k + 1 for the variable at index k.
            if (!datafiles::GetPointValue(i, static_cast<int>(k) + 1, header, rec, v)) return false;
            kept[k].push_back(v);
        }
    return true;
}

TZFitCycleFiles::TZFitCycleFiles() = default;
// The locks last as long as this object, so it must outlive the last write of the run.
TZFitCycleFiles::~TZFitCycleFiles() {
    for (TFile& f : Files)
        if (f.Lock) f.Lock->Release();
}

// Names are compared as exact text, so a file must be named in the same way throughout a run.
TZFitCycleFiles::TFile* TZFitCycleFiles::Find(const std::string& file) {
    for (TFile& f : Files)
        if (f.Name == file) return &f;
    return nullptr;
}

const TZFitCycleFiles::TFile* TZFitCycleFiles::Find(const std::string& file) const {
    for (const TFile& f : Files)
        if (f.Name == file) return &f;
    return nullptr;
}

// Takes the lock of a file once per run; later calls for the same name succeed at once. On failure
// the reason is filled in and no entry is added.
bool TZFitCycleFiles::Hold(const std::string& file, std::string& reason) {
    if (Find(file)) return true;
    auto lock = std::make_unique<platform::TNamedMutex>(platform::TBesideFile{file});
    std::string why;
    // Does not wait: a lock in use elsewhere is reported immediately. BusyText fills in when
    // Acquire fails without giving a reason.
    if (!lock->Acquire(std::chrono::milliseconds(0), &why)) {
        reason = why.empty() ? lock->BusyText() : why;
        return false;
    }
    // The entry starts as not yet written, so holding a file does not claim that its rows come
    // from this run.
    Files.push_back({file, std::move(lock), false, {}});
    return true;
}

bool TZFitCycleFiles::Written(const std::string& file, platform::TFileStamp& stamp) const {
    const TFile* f = Find(file);
    // A file that is held but not yet written also gives false, and stamp is left unchanged.
    if (!f || !f->WrittenOnce) return false;
    stamp = f->Stamp;
    return true;
}

// To be called right after a successful write, since the stamp is taken from the file as it is at
// that moment. A file that is not held is ignored.
void TZFitCycleFiles::Wrote(const std::string& file) {
    if (TFile* f = Find(file)) {
        f->WrittenOnce = true;
        f->Stamp = platform::FileStampOf(file);
    }
}

bool WriteCycleResultFile(const std::string& fileName, const std::vector<int>& vars,
                          const std::vector<std::string>& titles, std::vector<std::vector<double>> columns,
                          int cycleColumn, int32_t curCycle, int32_t firstCycle, std::string& failure,
                          TZFitCycleFiles* run) {
    // Takes the columns by value, so the earlier rows can be put in front without changing the
    // caller's data. The order matters: hold the file, compare its stamp, read the old rows,
    // write, then record the new stamp.
    failure.clear();
    const std::string name = platform::ReadableName(fileName);
    const auto refuse = [&](const std::string& why) {
        failure = "Cannot write " + name + " : " + why;
        foundation::WriteLogMessage("Error", failure);
        return false;
    };
    if (run && !run->Hold(fileName, failure)) return refuse(failure);
    platform::TFileStamp written;
    const bool wroteBefore = run && run->Written(fileName, written);
    // The first cycle of a run starts the file afresh; only later cycles keep what is in front of
    // them.
    const bool extend = firstCycle < curCycle && columns.size() == vars.size();
    std::vector<std::vector<double>> kept;
    if (extend && wroteBefore) {
        // The rows this run wrote of the earlier cycles are read back from the file as the run left it:
        // changed, cut or removed by another program since, it is kept as it is and the run stops.
        const std::string asItIs = "; it was kept as it is, with the rows it holds";
        if (platform::FileStampOf(fileName) != written)
            return refuse("another program changed or removed it since this fit wrote its earlier cycles" +
                          asItIs);
        std::vector<std::vector<double>> rows;
        // The stamp is compared again after reading, because the file may have changed between the
        // first comparison and the end of the read.
        if (!OpenResultFileForCycle(fileName, vars, cycleColumn, curCycle, rows) ||
            platform::FileStampOf(fileName) != written)
            return refuse("the rows of its earlier cycles can no longer be read" + asItIs);
        for (size_t k = 0; k < columns.size(); ++k)
            columns[k].insert(columns[k].begin(), rows[k].begin(), rows[k].end());
    } else if (extend && OpenResultFileForCycle(fileName, vars, cycleColumn, curCycle, kept)) {
        for (size_t k = 0; k < columns.size(); ++k)
            columns[k].insert(columns[k].begin(), kept[k].begin(), kept[k].end());
    }
    // On failure Wrote is not reached, so the stamp remembered is still that of the last
    // successful write.
    if (!analysis::WriteTitledResultFile(fileName, vars, titles, columns, &failure)) return false;
    if (run) run->Wrote(fileName);
    return true;
}

bool MakeZFitParamFileName(const std::string& source, std::string& name) {
    name = source;
    foundation::AddFileNameSuffix(name, "_zfitparam", true, std::string::npos);
    std::filesystem::path p(name);
    // The extension is replaced whatever the source had, so a source that is itself such a file
    // may lead to its own name; the return value is false then.
    p.replace_extension(".kxp");
    name = p.generic_string();
    return !analysis::ResultReplacesSource(name, {source});
}

bool SaveZFitParamFile(graphs::TTrace& source, const TCircuitModel& circuit, int32_t curCycle,
                       int32_t firstCycle, std::string& fileName, TZFitCycleFiles* run) {
    using namespace datafiles;
    constexpr int kZFitParamVars = 19, kZFitAvgCurrent = 76, kZFitAvgEwe = 77;
    constexpr size_t kZFitTitleLength = 30;
    // The parameters of a parameter file fitted again would replace the file being fitted.
    if (!MakeZFitParamFileName(GetFileOrigName(source.FileRecord), fileName) ||
        analysis::ResultReplacesSource(fileName, {source.FileRecord.FileName})) {
        foundation::MsgBoxW("cannot process " + platform::ReadableName(fileName) + " file !",
                            foundation::kProductCaption);
        return false;
    }
    std::vector<int> vars;
    std::vector<std::string> titles;
    std::vector<std::vector<double>> columns;
    for (const TCircuitParamRow& row : CircuitParamRows(circuit)) {
        // Parameters beyond the 19th are not saved, and the cycle number then follows the last one
        // that is.
        if (static_cast<int>(vars.size()) >= kZFitParamVars) break;
        vars.push_back(kVarCustom01 + static_cast<int>(vars.size()));
        // The title is the label with its unit, as in "R1/Ohm", or the label alone when there is
        // no unit, cut to 30 characters.
        titles.push_back(
            (row.Unit.empty() ? row.Label : row.Label + "/" + row.Unit).substr(0, kZFitTitleLength));
        // The cast to float rounds the value to single precision before it is stored. Each column
        // holds one value, because a call writes one row for one cycle.
        columns.push_back({static_cast<double>(static_cast<float>(row.Value))});
    }
    vars.push_back(kVarCycleNumber);
    columns.push_back({static_cast<double>(curCycle)});
    // Taken before the averages are appended, while the cycle is still the last column: with 3
    // parameters it is 4, and it stays 4 when averages follow.
    const int cycleColumn = static_cast<int>(vars.size());
    int cyclePos = 0;
    // The averages need the cycle of each point, so a source without a cycle column gives none. A
    // quantity the source lacks adds no column.
    if (FindVarPosition(source.FileVariables, kVarCycleNumber, cyclePos))
        for (int id : {kZFitAvgEwe, kZFitAvgCurrent}) {
            int pos = 0;
            if (!FindVarPosition(source.FileVariables, id, pos)) continue;
            double sum = 0;
            int n = 0;
            for (int32_t i = 0; i < source.FileVariables.NbPoints; ++i) {
                double c = 0, v = 0;
                // The mean runs over the file's points, not those of the trace, and skips a point
                // whose cycle or value cannot be read. Cycles are rounded: 1.6 counts as cycle 2.
                if (!GetPointValue(i, cyclePos, source.FileVariables, source.FileRecord, c) ||
                    std::lround(c) != curCycle ||
                    !GetPointValue(i, pos, source.FileVariables, source.FileRecord, v))
                    continue;
                sum += v;
                ++n;
            }
            vars.push_back(id);
            // With no usable point the column holds 0, which avoids dividing by zero and keeps the
            // row complete.
            columns.push_back({n ? sum / n : 0});
        }
    std::string failure;
    if (WriteCycleResultFile(fileName, vars, titles, columns, cycleColumn, curCycle, firstCycle, failure,
                             run))
        return true;
    // The failure names the file.
    foundation::MsgBoxW(failure + " !", foundation::kProductCaption);
    return false;
}

// ---- notes of a fit cut short ------------------------------------------------------------------------

std::string ZFitCutShortNote(EZFitCutShort why, int32_t draws, int32_t asked) {
    const std::string notTheEnd = "these values are not the end of the fit";
    switch (why) {
    case EZFitCutShort::ByTheUser:
        return "stopped by the user after " + std::to_string(draws) + " of " + std::to_string(asked) +
               " draws of Randomize: these values are its best draw so far, not the end of the fit";
    case EZFitCutShort::WriteFailed:
        return "stopped where the result could not be written: " + notTheEnd;
    case EZFitCutShort::RandomizeFailed:
        // With no finished draw the counts are left out, as "after 0 of" would say nothing.
        return (draws > 0 ? "Randomize stopped on an error after " + std::to_string(draws) + " of " +
                                std::to_string(asked) + " draws: "
                          : std::string("Randomize stopped on an error before its first draw: ")) +
               notTheEnd;
    }
    // Reached only by a value outside the three cases, so that the note is not empty.
    return notTheEnd;
}

std::string ZFitSimplexSkippedNote(int limit) {
    return "the Simplex did not run (more than " + std::to_string(limit) +
           " parameters): these values are the end of Randomize, its best draws brought to the foot of "
           "their valleys";
}

std::string ZFitEnteredValuesNote() {
    return "these values were entered on the page, not fitted to these data";
}

// The separator is added only between two texts that are both present, so notes can be joined in
// turn without testing them first.
std::string ZFitJoinNotes(const std::string& first, const std::string& second) {
    return first.empty() ? second : second.empty() ? first : first + "; " + second;
}

// ---- results text ------------------------------------------------------------------------------------

namespace {

void AddParamRows(const std::vector<TZFitPageTexts::TRow>& rows, bool deviations,
                  analysis::TTextLines& list) {
    for (const auto& r : rows) {
        // A row without a name is an unused row of the page's grid and gives no line.
        if (r.Name.empty()) continue;
        std::string line = "   " + r.Name + " = " + r.Value + " " + r.Unit;
        // The deviation is appended only if asked for and computed: "R1 = 10 Ohm (dev. = 0.5)"
        // against "R1 = 10 Ohm".
        if (deviations && r.Deviation != kZFitNotComputed) line += " (dev. = " + r.Deviation + ")";
        list.push_back(line.substr(0, kMaxCircuitText));
    }
}

} // namespace

analysis::TTextLines ZFitResultsText(const TZFitPageTexts& page, const std::string& date) {
    analysis::TTextLines list;
    list.push_back(analysis::ResultsHeader("Z fit Analysis", date));
    analysis::AddSelectionLines(page.Selection, true, true, false, list);
    list.push_back("Equivalent circuit:");
    list.push_back("   " + page.Circuit);
    // Deviations are requested here, whereas ZSimResultsText turns them off because a simulation
    // has no fit to give them.
    AddParamRows(page.Rows, true, list);
    // The note stands directly under the values it qualifies and takes no line when there is none.
    if (!page.Note.empty()) list.push_back("   note: " + page.Note);
    list.push_back("Fit:");
    list.push_back("   select: " + page.Cycles + " cycle(s)");
    list.push_back("   method: " + page.Method);
    list.push_back("   randomize: " + page.Randomize);
    list.push_back("   stop Randomize on: " + page.RandomizeIterations + " iterations");
    list.push_back("   stop fit on: " + page.StopValue + " " + page.StopOption);
    list.push_back("   weight: " + page.Weight);
    // The empty last line separates this block from results that may follow it.
    list.push_back("");
    return list;
}

analysis::TTextLines ZSimResultsText(const TZSimPageTexts& page, const std::string& date) {
    analysis::TTextLines list;
    list.push_back(analysis::ResultsHeader("Z sim", date));
    list.push_back("frequencies:");
    list.push_back("   from fi = " + page.Fi + " " + page.FiUnit);
    list.push_back("   to ff = " + page.Ff + " " + page.FfUnit);
    list.push_back("   with " + page.Points + " points " + page.PointsOption);
    list.push_back("   in " + page.Spacing + " spacing");
    list.push_back("Equivalent circuit:");
    list.push_back("   " + page.Circuit);
    AddParamRows(page.Rows, false, list);
    list.push_back("");
    return list;
}

} // namespace lu::simulation
