#pragma once
// What the Z Fit and Z Sim pages compute: the circuit's curve at the frequencies of the analysed
// points or of a frequency list, the chi-square of a fit against measured impedance, the rows of the
// parameter grids and the reading of their value cells, the result files ("_zfit" beside the data
// file, "Zsim.kxr" in the data folder) and the two pages' results text. The minimisers work on the
// same model: they write trial values into its elements (ParamIndexToElement) and call
// BuildCircuitPoints and ComputeZFitChiSquares. Texts are Windows-1252.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ResultsText.h"
#include "graphs/model/Trace.h"
#include "platform/Files.h"
#include "simulation/Circuit.h"

namespace lu::platform {
class TNamedMutex;
}

namespace lu::simulation {

// ---- the computed curve ----------------------------------------------------------------------------

// One point per frequency: x = Re(Z), y = -Im(Z) (Ohm), the data index of the input point. False and
// an empty result without a model, for an empty input, for lengths that differ, or when the circuit
// cannot be evaluated at a frequency (`code` then holds the circuit error).
bool BuildCircuitPoints(const TCircuitModel* model, const std::vector<float>& frequencies,
                        const graphs::TTraceValueDynArray& input, graphs::TTraceValueDynArray& circuit,
                        int& code);
// The frequency list's x values as 32-bit frequencies.
std::vector<float> FrequenciesOfList(const graphs::TTraceValueDynArray& list);

// The four impedance variables (Re, -Im, |Z|, phase) of the kind a trace shows, from its X and Y
// variables: counter electrode, Z21, Z32, WE-CE, a stack element, or the cell's (37, 38, 36, 35).
std::array<int, 4> ImpedanceVariablesOf(int xVar, int yVar);

// The data file's frequencies (variable 32) and measured impedance (Re, -Im of the trace's kind) at the
// points' data indices. False when the file has no frequency or no Re/-Im column of that kind, or a
// read fails: the error names the point ("cannot read point 8") and the column whose value is no number
// (": its Re(Z) is no number"), which a plot of other columns still holds.
struct TMeasuredImpedance {
    std::vector<float> Frequencies;
    graphs::TTraceValueDynArray Points; // x = Re(Z), y = -Im(Z), data index of the analysed point
    std::vector<double> Cycles;         // the points' cycle numbers (empty when the file has none)
};
bool ReadMeasuredImpedance(graphs::TTrace& trace, const graphs::TTraceValueDynArray& points,
                           TMeasuredImpedance& measured, std::string& error);
// What keeps a circuit from being fitted at the measured frequencies: the first point whose frequency is
// not a number above 0 ("point 5 has the frequency 0 Hz: ..."), by its data index; empty when none.
std::string ZFitFrequencyFault(const TMeasuredImpedance& measured);
// The first point whose -Im(Z) is 0 ("" when none): Randomize draws its start values from 1 / (w |-Im(Z)|)
// and |-Im(Z)| / w of every point and cannot start on it. Its data index and frequency are named.
std::string ZFitRandomizeFault(const TMeasuredImpedance& measured);

// What a fit of the analysed points leaves out, and why: the points of the analysed range that the
// trace does not hold (a frequency, Re or -Im that is no number; a frequency at or below 0 Hz; a value the
// plot's axes cannot show) and, with the |Z| weight, the points at 0 Ohm, which add nothing to the
// weighted sum. The analysed range runs from the first to the last analysed point (the whole file when
// nothing is marked), within the cycles of the analysed points.
struct TZFitPointsLeftOut {
    int NoNumber = 0, NotAboveZeroHz = 0, NotShown = 0, ZeroOhm = 0;
};
TZFitPointsLeftOut ZFitPointsLeftOut(graphs::TTrace& trace, const TMeasuredImpedance& measured,
                                     bool weightModulus);
// The clauses that say so ("2 points with no number left out; 3 points at 0 Ohm left out of the
// |Z|-weighted sum"), joined by "; "; empty when none was left out.
std::string ZFitPointsLeftOutText(const TZFitPointsLeftOut& leftOut);
// Why the trace holds no point to fit, when it holds none and nothing is marked ("the trace holds no point
// to fit (43 points with no number)"): the points of the file, or of the cycle it shows, that it does not
// hold (as ZFitPointsLeftOut tells them) and those hidden. Empty when it holds a point, when points are
// marked, or when nothing tells why.
std::string ZFitEmptyTraceReason(graphs::TTrace& trace);
// Why the measured points leave a fit nothing to fit, or "": every point at 0 Ohm (with the |Z| weight no
// point adds to the sum; with the weight 1 there is no impedance to fit).
std::string ZFitNoUsablePoint(const TMeasuredImpedance& measured, bool weightModulus);

// ---- chi-square --------------------------------------------------------------------------------------

// The two sums kept between calculations; -1 for a sum not computed.
struct TZFitChiSquares {
    double Chi2 = -1;         // weight 1
    double Chi2Weighted = -1; // weight |Z|
    int PointCount = 0;
};
inline constexpr int kChi2WeightOne = 0, kChi2WeightModulus = 1;

// Sums (zr - x(C))^2 + (zi - y(C))^2 over the points (zr, zi the measured Re and -Im), divided by
// zr^2 + zi^2 for the |Z| weight. False (sums untouched) when no flag is set, M is empty or the two
// arrays differ in length.
bool ComputeZFitChiSquares(TZFitChiSquares& sums, bool weightModulus, bool weightOne,
                           const graphs::TTraceValueDynArray& computed,
                           const graphs::TTraceValueDynArray& measured);
// The texts of the chi-square and of chi / sqrt(N) for the chosen weight: 4 significant digits, or
// "xxxx" for a sum not computed.
void ZFitChiSquareTexts(const TZFitChiSquares& sums, int weight, std::string& chi2, std::string& chiN);

// The sum of (y(A_i) - y(B_i))^2 over the shorter array (0 for an empty one); the same over two arrays
// of values.
double SumSquaredDiffY(const graphs::TTraceValueDynArray& a, const graphs::TTraceValueDynArray& b);
double SumSquaredDiff(const std::vector<double>& a, const std::vector<double>& b);

// ---- parameter grids ---------------------------------------------------------------------------------

struct TCircuitParamRow {
    std::string Label; // "###" when it cannot be written
    std::string Unit;
    double Value = 0;
    bool Exponent = false; // the exponent a of a constant phase element (kept positive)
};
// One row per parameter in the order of ParamIndexToElement.
std::vector<TCircuitParamRow> CircuitParamRows(const TCircuitModel& model);
// A grid's row count: a title row and one row per parameter, at least 12.
int ParamGridRowCount(int paramCount);
// A value cell: blanks removed, read with the locale's decimal separator (or "."). False (value left
// as it was) when the text is not a number.
bool ReadParamCell(const std::string& cell, double& value);
// The values of a grid's value column (row 1 is parameter 0) written into the model; cells that are not
// numbers keep the model's value. Nothing happens when the grid has fewer rows than the parameters.
void ReadParamValues(TCircuitModel& model, const std::vector<std::string>& valueCells);
// A value as the grids write it (4 significant digits).
std::string ParamValueText(double value);

// ---- result files ------------------------------------------------------------------------------------

// "Zsim.kxr" in the data folder: frequency, Re(Z), -Im(Z), |Z|, phase. Asks "Rewrite <file> ?" over an
// existing file unless `noRewritePrompt`. False when the data folder is missing or a write fails.
bool SaveZSimFile(const graphs::TTraceValueDynArray& frequencies, const graphs::TTraceValueDynArray& circuit,
                  bool noRewritePrompt, std::string& fileName);
// The fit result beside the data file (suffix "_zfit", overwritten without asking): the frequency, the
// four impedance variables of the trace's kind of the fitted points, then the relative deviations of
// Re, -Im and |Z| from the measured points and the phase difference. False when the name would be the
// source's own (reported) or a write fails.
// ---- cycle by cycle --------------------------------------------------------------------------------

// The files a cycle-by-cycle run writes a cycle at a time (its result and its fitted parameters): each is
// held for the run by the lock beside it, which every copy of the program takes before it writes such a
// file, so that two runs never mix their rows; and its stamp is kept once the run wrote it, so that a file
// another program changed, cut or removed meanwhile stops the run, kept as it is, rather than being
// written again without the rows of the earlier cycles.
class TZFitCycleFiles {
public:
    TZFitCycleFiles();
    ~TZFitCycleFiles();
    TZFitCycleFiles(const TZFitCycleFiles&) = delete;
    TZFitCycleFiles& operator=(const TZFitCycleFiles&) = delete;
    // Holds the lock of `file` for the run (taken once, without waiting: another run holds it for
    // minutes). False with the reason when another program holds it or it cannot be taken.
    bool Hold(const std::string& file, std::string& reason);
    // Whether this run wrote `file`, with its stamp after the run last wrote it.
    bool Written(const std::string& file, platform::TFileStamp& stamp) const;
    // The run has just written `file`.
    void Wrote(const std::string& file);

private:
    struct TFile {
        std::string Name;
        std::unique_ptr<platform::TNamedMutex> Lock;
        bool WrittenOnce = false;
        platform::TFileStamp Stamp;
    };
    std::vector<TFile> Files;
    TFile* Find(const std::string& file);
    const TFile* Find(const std::string& file) const;
};

// Cycle by cycle (`byCycle` with a source that has cycle numbers) the cycle number is added and, from
// the second cycle of a run on, the points of the earlier cycles are kept (WriteCycleResultFile, with the
// run's files when given). A file that cannot be written is told in one box.
bool SaveZFitFile(const std::string& source, const graphs::TTraceParams& info,
                  const TMeasuredImpedance& measured, const graphs::TTraceValueDynArray& circuit,
                  std::string& fileName, bool byCycle = false, int32_t curCycle = 0, int32_t firstCycle = 0,
                  TZFitCycleFiles* run = nullptr);

// The points of an existing result file that stay when cycle `curCycle` is written again: those up to the
// last point whose cycle number (column `cycleColumn`, from 1) is below it; point 0 always stays. False
// when the file cannot be read, has another variable list or no point (a new file is written then).
bool OpenResultFileForCycle(const std::string& fileName, const std::vector<int>& vars, int cycleColumn,
                            int32_t curCycle, std::vector<std::vector<double>>& kept);
// The columns written after the kept points when firstCycle < curCycle, else as a new file. With the
// run's files (`run`): the file is held for the run first, and once the run wrote it, a later cycle is
// written only over the file as the run left it (the same stamp) and read whole; otherwise nothing is
// written and the file stays as it is. False with what failed in `failure` (the file not written, or
// why it was kept).
bool WriteCycleResultFile(const std::string& fileName, const std::vector<int>& vars,
                          const std::vector<std::string>& titles, std::vector<std::vector<double>> columns,
                          int cycleColumn, int32_t curCycle, int32_t firstCycle, std::string& failure,
                          TZFitCycleFiles* run = nullptr);
// The source's name with "_zfitparam" before the extension (not twice) and ".kxp"; false when that is
// the source itself (by name, letter case aside, or the same file reached another way).
bool MakeZFitParamFileName(const std::string& source, std::string& name);
// The fitted parameters of one cycle, one point per cycle: the circuit's values (user variables 134...
// named after the parameters), the cycle, and the cycle's averages of <Ewe> and <I> when the source has
// them. "cannot process <file> file !" and false when it would be the source itself; when it cannot be
// written, the same box says why ("cannot process <file> file: <why> !"), one box for the failure.
bool SaveZFitParamFile(graphs::TTrace& source, const TCircuitModel& circuit, int32_t curCycle,
                       int32_t firstCycle, std::string& fileName, TZFitCycleFiles* run = nullptr);

// ---- notes of a fit cut short ------------------------------------------------------------------------

// Why a minimisation ended before its end: the user's Stop, a result that could not be written, or an error
// of Randomize.
enum class EZFitCutShort : uint8_t { ByTheUser, WriteFailed, RandomizeFailed };
// The note of values that are not a fit's end ("stopped by the user after 37 of 10000 draws of Randomize:
// these values are its best draw so far, not the end of the fit"); `draws` of `asked` are those Randomize
// made (not told for a failed write, which may come in any stage).
std::string ZFitCutShortNote(EZFitCutShort why, int32_t draws, int32_t asked);
// The note of a Randomize + Simplex whose Simplex could not run (more than `limit` parameters): the values
// are those Randomize ended at.
std::string ZFitSimplexSkippedNote(int limit);
// The note of values the page shows that no fit reached on these data: a circuit picked or typed, or a value
// typed in the grid, since the last fit.
std::string ZFitEnteredValuesNote();
// Two clauses of a note joined by "; " (either may be empty).
std::string ZFitJoinNotes(const std::string& first, const std::string& second);

// ---- results text ------------------------------------------------------------------------------------

struct TZFitPageTexts {
    analysis::TSelectionTexts Selection;
    std::string Circuit;
    // Grid rows that have a name: label, value, unit, deviation cell.
    struct TRow {
        std::string Name, Value, Unit, Deviation;
    };
    std::vector<TRow> Rows;
    std::string Cycles, Method, Randomize, RandomizeIterations, StopValue, StopOption, Weight;
    // What the last fit's values say of themselves (ZFitResultWarning); a line "note: " when not empty.
    std::string Note;
};
analysis::TTextLines ZFitResultsText(const TZFitPageTexts& page, const std::string& date);

struct TZSimPageTexts {
    std::string Fi, FiUnit, Ff, FfUnit, Points, PointsOption, Spacing, Circuit;
    std::vector<TZFitPageTexts::TRow> Rows;
};
analysis::TTextLines ZSimResultsText(const TZSimPageTexts& page, const std::string& date);

} // namespace lu::simulation
