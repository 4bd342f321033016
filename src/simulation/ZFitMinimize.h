#pragma once
// The minimisations of the Z Fit page: Randomize draws parameter sets within bounds taken from the data
// and keeps the best; Simplex and Levenberg-Marquardt refine the ticked parameters, in stages of 100
// evaluations or iterations. The minimiser writes every kept or trial set into the circuit model it is
// given; after each stage (and each kept draw) it calls the page back so that the grid, the chi-square and
// the curve follow. Parameters are fitted in coordinates that keep their sign: ln|x| for a "+" or "-"
// parameter, artanh(2a - 1) for the exponent a of a constant phase element.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "numerics/VrMathTypes.h"
#include "numerics/VrRandom.h"
#include "simulation/Circuit.h"
#include "simulation/CircuitEval.h"
#include "simulation/ZFit.h"

namespace lu::simulation {

// ---- fit coordinates ---------------------------------------------------------------------------------

inline constexpr uint8_t kFitEitherSign = 0, kFitPositive = 1, kFitNegative = 2, kFitExponent = 3;

double ToFitSpace(uint8_t type, double x);
double FromFitSpace(uint8_t type, double u);
// The standard deviation of the value from that of its coordinate u (propagated through the transform).
double FitSigmaToValue(uint8_t type, double u, double sigmaU);

// One entry per circuit parameter (ParamIndexToElement order).
struct TZFitParams {
    numerics::DVector Coords;
    numerics::I8Vector Types;
    std::vector<bool> Selected;
    int SelectedCount() const;
};
// The coordinates of the model's values: a parameter is ticked when its "sel." cell is "1"; its type is
// the exponent's for parameter 1 of a Q element, else from its "sign" cell ("+", "-", anything else).
// Cells missing at the end count as "0" and "+/-".
TZFitParams MakeZFitParams(const TCircuitModel& model, const std::vector<std::string>& selCells,
                           const std::vector<std::string>& signCells);
// Every parameter of the model takes the value of its coordinate.
void ApplyZFitParams(TCircuitModel& model, const TZFitParams& params);

// What a fit's result says when its values are not to be taken as they stand: a value below 0 of a
// parameter whose sign is free (no element has a negative resistance, capacitance, inductance, CPE, Warburg
// coefficient or time constant), a ticked value of free sign at 0, or a coordinate that ended at a limit of
// its transform (a "+" or "-" value at its floor or ceiling, an exponent at 0 or 1, a ticked value of free
// sign at the floor of the logarithm a second look held it in). Empty when there is nothing to say. Names
// are those of the parameter grid ("C2", "a3").
std::string ZFitResultWarning(const TCircuitModel& model, const TZFitParams& params);

// ---- the data of one cycle ---------------------------------------------------------------------------

struct TZFitData {
    numerics::CVector Z;           // Re + j Im of the measured points (Im = -(-Im))
    numerics::DVector Frequencies; // Hz, from the stored 32-bit values
    numerics::DVector Weights;     // Re^2 + (-Im)^2
};
TZFitData MakeZFitData(const TMeasuredImpedance& measured);

// ---- Randomize ---------------------------------------------------------------------------------------

struct TZFitBounds {
    double Rmin = 0, Rmax = 0, Cmin = 0, Cmax = 0, Lmin = 0, Lmax = 0;
};
// The ranges of R (|Re|), C (1 / (w |-Im|)) and L (|-Im| / w) over the points, widened ten times each way
// and limited. False, with the reason, for no point, a zero frequency or a zero -Im value.
bool ZFitRandomBounds(const TZFitData& data, TZFitBounds& bounds, std::string& reason);
// Log-uniform between two non-zero bounds, uniform otherwise.
double RandomInRange(numerics::TRandomGenerator& rng, double upper, double lower);
// One draw of Randomize into the model: each ticked value drawn within the bounds (R, L, C and the
// coefficient of Q from the data's, an exponent between 0 and 1, a Warburg coefficient and the time
// constants of Wd, M and G from fixed ranges), a "+" value kept positive and a "-" one negative.
void DrawZFitValues(TCircuitModel& model, const TZFitParams& params, const TZFitBounds& b,
                    numerics::TRandomGenerator& rng);

// ---- the run -----------------------------------------------------------------------------------------

inline constexpr int kZFitStageChunk = 100;
inline constexpr int kZFitMaxSimplexParams = 26;
// Randomize keeps this many of its best draws for the stage that refines them.
inline constexpr size_t kZFitKeptDraws = 8;

// Where a stage reached its limit: without settling, at its limit of evaluations (Simplex) or iterations
// (LM); or, IterationsConverged, Levenberg-Marquardt converged in the call that reached its limit of
// iterations (its last call of up to 100 may pass it), so that it looked no further for a deeper end.
enum class EZFitLimit : uint8_t { None, Evaluations, Iterations, IterationsConverged };

// A draw kept by Randomize: its chi-square and the value of every circuit parameter.
struct TZFitDraw {
    double Chi = 0;
    std::vector<double> Values;
};

// A minimum a fit reached: its chi-square and the coordinates of the values; Settled: the fit converged
// there (an end at the fit's limit of iterations may still be on its way down the same valley).
struct TZFitEnd {
    double Chi = 0;
    TZFitParams Params;
    bool Settled = true;
};

class TZFitMinimizer {
public:
    // The model receives the values being tried; it must outlive the minimiser.
    TZFitMinimizer(TCircuitModel& model, const TZFitData& data, bool weightModulus);

    // Ends the running stage at its next check (the Randomize stage at the next draw).
    bool Stop = false;
    // Set by the caller (a call back's Stop): the whole fit ends at its next check, in whatever stage or look
    // it is, and starts nothing more; the values reached so far stay. Never cleared by the minimiser.
    bool StopRequested = false;
    // Set by a failed Randomize stage: the cycle ends after it.
    bool Abort = false;
    // The chi-square state of the last stage (the sum of the fit's weight; the other is -1).
    TZFitChiSquares Sums;
    // Evaluations (Simplex) or iterations (Levenberg-Marquardt) of the running stage, draws of Randomize:
    // the count the page shows. A Levenberg-Marquardt stage's counts the fits that go on from a deeper end
    // it found, within its limit; while a look polishes a start (OnLook), the polish's own.
    int32_t Iterations = 0;
    // The standard error of each value after a Levenberg-Marquardt stage; NaN where none.
    numerics::DVector Deviations;
    // Deviations come from a Levenberg-Marquardt stage (a Simplex stage has none).
    bool HasDeviations = false;

    // The best draws of the last Randomize stage, lowest chi-square first.
    std::vector<TZFitDraw> Draws;
    // What the last Simplex or Levenberg-Marquardt stage (not a quiet one) and PolishDraws found of their
    // end, for the result's note: the stage reached its limit (EZFitLimit); another minimum lies within
    // the noise of the kept one (its description, empty when none).
    EZFitLimit AtLimit = EZFitLimit::None;
    // That stage's limit of evaluations or iterations (the note names it beside the count made, Iterations).
    int32_t Limit = 0;
    // The stage was stopped (OnChunk, OnLook or StopRequested) before it settled: never AtLimit then.
    bool Stopped = false;
    std::string OtherMinimum;
    // What the last Simplex or Levenberg-Marquardt stage (not a quiet one) found of its end against the
    // noise of the data: the chi-square over what the noise explains (ZFitNoiseRatio; 0 when not judged),
    // and the starts it was the deepest end of (1 when the stage tried no other start).
    double NoiseRatio = 0;
    int32_t Starts = 1;
    // The ticked values of that end which left every value the data can show (ZFitOutsideTheData), by
    // name; empty when none.
    std::string Outside;
    // The ticked values of that end of free sign below 0 (no physical meaning) or whose block has faded
    // from the curve (DoubtfulValues), by name; empty when none. Beyond: those of Outside and those whose
    // block has faded, which the note names as beyond what the data can show.
    std::string Doubtful;
    std::string Beyond;

    // Called for the first draw and each better one (improved) and every 100th draw.
    std::function<void(bool improved)> OnDraw;
    // Called after each stage of 100; false stops the stage.
    std::function<bool()> OnChunk;
    // Called while the fit looks elsewhere without showing what it tries (the polish of Randomize's draws,
    // of exchanged and split arcs and of other starts): before each such polish and after each run of up to
    // 100 of its iterations, so that the page can repaint and answer Stop. The model then holds a trial, not
    // the fit's values. False stops the fit (StopRequested).
    std::function<bool()> OnLook;
    // The polishes the fit has made while looking elsewhere, since it was made.
    int32_t Looks = 0;
    // The work of the fit since it was made: Randomize's draws, the Simplex's evaluations and the
    // Levenberg-Marquardt iterations of its stages and looks. It never goes back.
    int64_t Work = 0;

    // Draws sets for the ticked parameters ("+" kept positive, "-" negative, exponents in [0, 1]) and keeps
    // the best in the model. False with the reason (Abort set) when the bounds or an evaluation fail.
    bool Randomize(int32_t draws, const TZFitParams& params, numerics::TRandomGenerator& rng,
                   std::string& error);
    // The downhill simplex on the ticked parameters from their coordinates (each value first moved by 1 %),
    // until it has settled with `tolerance` (with a tolerance of 0, the iteration stop, when it has
    // settled to 1e-9) or `limit` evaluations are made. Settled: after a run of
    // 100, the relative spread of the vertex values is below the tolerance and every vertex lies within
    // that fraction of the best one (a logarithm or an exponent's coordinate within the tolerance itself);
    // the first time it settles a new simplex around the best vertex looks again, and the stage ends when
    // one settles without lowering the value by more than the tolerance. Vertices whose values agree to the
    // rounding of the sum have settled too. A vertex where the circuit cannot be evaluated counts as the
    // worst possible. AtLimit: the limit came before it settled. Settled (not stopped by OnChunk), an end
    // above what the noise explains gives way to the deepest end of other starts (DeeperFromOtherStarts),
    // shown by one more OnChunk. False (nothing done) with more than 26 circuit parameters.
    bool Simplex(TZFitParams& params, double tolerance, int32_t limit);
    // The start of the refining stage after Randomize: each kept draw is brought to the foot of its valley
    // (Levenberg-Marquardt on the logarithms of the ticked values, exponents in their own coordinate, a
    // value of 0 left as drawn); the deepest end is brought down again with the values of two of its blocks
    // exchanged (the elements of two numbers sharing two element types or more: R2, C2 and R3, C3; or two
    // arcs of other kinds, Q2/R2 and C3/R3, their resistances and time constants: ExchangedArcs), where
    // that changes the curve. The deepest of all becomes the model's values and the coordinates of params.
    // A different minimum within the noise of the deepest (chi-square above it by less than the variance
    // of one residual times the number of ticked values) is described in OtherMinimum. The end is judged
    // by the noise as a stage's (NoiseRatio, Outside, Doubtful, Beyond; Starts: the draws polished) and its
    // chi-square is in Sums. Without kept draws nothing changes.
    void PolishDraws(TZFitParams& params);
    // Levenberg-Marquardt calls of up to 100 iterations until it converges (ComplexLevMarFit's rules, the
    // relative one with tolerance > 0) or `limit` iterations are passed. Deviations: the standard errors of
    // the values. Quiet: no call back. A trial the circuit cannot evaluate is rejected; raises the circuit's
    // error text when the start values cannot be evaluated. A value of free sign that ends below 0 (no
    // physical meaning) while it started above has the fit look again with every ticked value of free sign
    // kept on its starting side of 0 (in its logarithm), from the start and, when that ends no deeper, from
    // the first end turned back to those sides; the deepest minimum is kept (what is left of the limit
    // serves the second looks). AtLimit (not quiet): the limit came before convergence (Iterations), or the
    // stage's count reached it where the end kept had converged (IterationsConverged). Not quiet, a fit
    // in the logarithms of the ticked non-zero values of free sign (each kept on its side of 0) goes first;
    // unless other starts look from its end (OtherStartsLookFrom), the values the curve no longer
    // follows start again around their start (at it, a decade below, a decade above) while that goes
    // deeper; unless it settled inside every value's side of 0, the fit in the values goes on from its
    // end, and also from the start when some value still is not followed; the deepest end is kept. Not
    // quiet and not stopped, the end is also brought down with two of its blocks exchanged (as PolishDraws
    // does): the fit goes on from the deeper of the two, and a different minimum within the noise is
    // described in OtherMinimum. An end of a fit that converged and lies above what the noise explains (or
    // with a value beyond what the data can show) looks at its exchanged blocks first; then, when it still
    // lies there or has a doubtful value, goes on from the deepest end of other starts
    // (DeeperFromOtherStarts) when that lies deeper, whose blocks are exchanged in turn.
    void LevMar(TZFitParams& params, double tolerance, int32_t limit, bool quiet);

    // The chi-square of the model's current values (the fit's weight); throws on a failed evaluation.
    double ChiSquare() const;
    // The chi-square of these values of the circuit, by the same evaluator.
    double ChiSquareOf(const TCircuitModel& model) const;
    // The number of measured points.
    size_t PointCount() const { return Data.Z.size(); }
    // The names of the ticked values of params that leave every value the data can show: an arc's time
    // constant more than a factor 100 beyond those of the measured frequencies (1 / (2 pi f)), or a value
    // beyond its type's scale (a capacitance, constant phase element or inductance above 100, any other
    // element's first value above 1e13), or a value other than 0 below 1e-300 (0 in all but name). Empty
    // when none.
    std::string OutsideTheData(const TZFitParams& params) const;

private:
    // After a stage that settled, when its end (params, at chi-square chi) lies measurably above what the
    // noise explains (ZFitNoiseRatio above ZFitMeasurablyAboveNoise), has a value beyond what the data can
    // show (OutsideTheData) or a doubtful value (DoubtfulValues: the noise cannot tell an end a fifth above
    // the deepest on a few dozen points): the minima reached from other starts, in turn the stage's start
    // and its end with each ticked value moved within a factor 10 (a value next to 0 or doubtful drawn as
    // Randomize draws it, kept above 0 when its sign is free), and a draw of Randomize, all from the
    // generator seeded with kZFitRetrySeed and brought to the foot of their valleys as PolishDraws does,
    // until one lies no longer measurably above the noise with no such value; deeper: the deepest of them
    // when it lies below chi (another minimum named within the noise of the stage's end is forgotten when
    // this one lies below that noise). Sets NoiseRatio, Outside, Doubtful, Beyond and Starts (the stage's
    // own start counted). False when none lies deeper.
    bool DeeperFromOtherStarts(const TZFitParams& start, const TZFitParams& params, double chi,
                               TZFitEnd& deeper);
    // What the noise allows a minimum above another at chi-square chi: the variance of one residual (chi
    // over the residuals left free, Re and Im of each point) times the ticked values; 0 when no residual
    // is left free.
    double NoiseMargin(double chi, int selectedCount) const;
    // Per parameter: a ticked value of params, other than an exponent or 0, that is of free sign and below
    // 0 (no element has a negative value), or that the curve does not follow (multiplied or divided by 10
    // it moves the curve nowhere by more than 1e-4 of the measured |Z|): its block
    // has faded from the curve. An end with such a value may lie on a slope towards a limit or beside the
    // circuit's deepest minimum, and looks from other starts, where such a value starts as Randomize
    // draws it.
    // faded, when given: per parameter, the values of the second kind.
    std::vector<bool> DoubtfulValues(const TZFitParams& params, std::vector<bool>* faded = nullptr) const;
    // Outside, Doubtful and Beyond of the end params; returns DoubtfulValues.
    std::vector<bool> JudgeValues(const TZFitParams& params);
    // Per parameter: the ticked values OutsideTheData names.
    std::vector<bool> OutsideFlags(const TZFitParams& params) const;
    // The grid names of the parameters marked in `which`, joined by ", ".
    std::string ParamNames(const std::vector<bool>& which) const;
    // ZFitNoiseRatio of the values of params (the last one kept: the stages ask it of one end several times).
    double NoiseRatioOf(const TZFitParams& params) const;
    mutable numerics::DVector RatioAt;
    mutable numerics::I8Vector RatioTypes;
    mutable int RatioSelected = -1;
    mutable double Ratio = 0;
    // The end params lies within the noise of the data (its ratio judged and not measurably above 1) and
    // every ticked value within what the data can show: no other start or restart can go measurably deeper.
    bool AtTheNoise(const TZFitParams& params) const;
    // The end params lies measurably above the noise of the data or has a ticked value beyond what the
    // data can show: a stage that settled there tries other starts from it (DeeperFromOtherStarts).
    bool OtherStartsLookFrom(const TZFitParams& params) const;
    // Levenberg-Marquardt in the logarithms of the ticked non-zero values (kZFitPolishIterations at most)
    // from `values` (one per parameter); end: where it settled, in the coordinates of params. False when
    // it cannot be evaluated. The state of the last stage (deviations, chi-square) is left as it was.
    bool PolishFrom(const std::vector<double>& values, const TZFitParams& params, TZFitEnd& end);
    // While finite: a PolishFrom that settles loosely above this chi-square stops there (the look at the
    // exchanged blocks of a Levenberg-Marquardt end sets it to what could still be deeper or within its
    // noise).
    double PolishCeiling = std::numeric_limits<double>::infinity();
    // While set: the end a look starts its polishes from (Home, with its chi-square HomeChi and its curve
    // HomeCurve). A polish that comes back to it (its curve that close, no deeper) stops there and gives
    // no end: it would only settle at that end again, or at the same curve with its blocks exchanged.
    const TZFitParams* Home = nullptr;
    double HomeChi = 0;
    numerics::CVector HomeCurve;
    // The last LevMarRun stopped where it came back to Home.
    bool CameHome = false;
    // Sets Home for the looks of one scope, and clears it when the scope ends.
    struct THomeLook {
        THomeLook(TZFitMinimizer& fit, const TZFitParams* home, double chi, const numerics::CVector& curve)
            : Fit(fit) {
            Fit.Home = home;
            Fit.HomeChi = chi;
            Fit.HomeCurve = curve;
        }
        ~THomeLook() { Fit.Home = nullptr; }
        THomeLook(const THomeLook&) = delete;
        THomeLook& operator=(const THomeLook&) = delete;
        TZFitMinimizer& Fit;
    };
    // Adds to ends the minima reached from the end params with the values of two of its
    // blocks exchanged, where that changes the curve. Two arcs are exchanged only when at most
    // kZFitArcReach - 1 arcs lie between their time constants: a far exchange seldom ends deeper, and every
    // pair of a long chain of arcs would cost the square of its length.
    void AddExchangedEnds(const TZFitParams& params, std::vector<TZFitEnd>& ends);
    // Asks OnLook before a polish (counted in Looks); false once the fit is to stop.
    bool LookOn();
    // Adds to ends the minima reached where an arc of `at` (the values of params) has faded beside
    // another, from the other's resistance and time constant shared between the two (each half the
    // resistance, the time constants a factor 4 apart around the other's); the other is one of the arcs
    // within kZFitArcReach of the faded one in the order of their time constants. first: the parameter index
    // of each element's first value; values: those of `at`, one per parameter.
    void AddSplitArcEnds(const TCircuitModel& at, const TZFitParams& params, const std::vector<size_t>& first,
                         const std::vector<double>& values, std::vector<TZFitEnd>& ends);
    // Into swapped (the values of `at`, one per parameter; first: each element's first parameter): the
    // blocks of numbers a and b with their resistances and time constants exchanged, each keeping its element
    // kinds and exponent. A block holds them as an arc (a resistance in parallel with a capacitance or a
    // constant phase element) or, being none, as its one diffusion element (Wd, M or G). False when either
    // holds neither, a value exchanged is not ticked, or the two time constants lie further apart than the
    // span of the measured frequencies.
    bool ExchangedArcs(const TCircuitModel& at, const TZFitParams& params, const std::vector<size_t>& first,
                       uint8_t a, uint8_t b, std::vector<double>& swapped) const;
    // The description of the deepest of ends (other than params) within the noise of params whose curve
    // differs, of those where a fit settled; empty when none.
    std::string OtherMinimumWithinTheNoise(const TZFitParams& params, double chi,
                                           const std::vector<TZFitEnd>& ends) const;
    // The end the last description of OtherMinimumWithinTheNoise named, and what it was stated against (the
    // coordinates and chi-square of the end, the text): a restatement against the same end gives the same.
    mutable TZFitEnd OtherEnd;
    mutable numerics::DVector StatedAt;
    mutable double StatedChi = 0;
    mutable std::string StatedText;
    // At the end of a stage: OtherMinimum described again against the stage's end (params), whose
    // chi-square may differ from the one it was first stated against (the Simplex after PolishDraws moves
    // on); empty when the other end no longer lies within the noise of this one.
    void RestateOtherMinimum(const TZFitParams& params);
    // What a Levenberg-Marquardt stage found of its end, given back when a look elsewhere goes no deeper
    // (its chi-square too: the stage compares it with the ends it found before).
    struct TStageState {
        TZFitChiSquares Sums;
        numerics::DVector Deviations;
        EZFitLimit AtLimit = EZFitLimit::None;
        double LastChi = 0;
        bool Converged = false;
    };
    TStageState SaveStage() const { return {Sums, Deviations, AtLimit, LastChi, Converged}; }
    void RestoreStage(const TStageState& state) {
        Sums = state.Sums;
        Deviations = state.Deviations;
        AtLimit = state.AtLimit;
        LastChi = state.LastChi;
        Converged = state.Converged;
    }
    // Levenberg-Marquardt in the values goes on from `from` with what is left of the limit: kept when it
    // ends below chi (chi then its chi-square); otherwise params and the stage's state come back. False
    // when not kept.
    bool GoOnFrom(const TZFitParams& from, TZFitParams& params, double tolerance, int32_t limit,
                  int64_t& total, double& chi);
    // LevMar but for judging its end by the noise of the data.
    void LevMarAndLook(TZFitParams& params, double tolerance, int32_t limit, bool quiet);
    // LevMar but for the look at the exchanged blocks.
    void LevMarStage(TZFitParams& params, double tolerance, int32_t limit, bool quiet, int64_t& total);
    // The fit in the values themselves of LevMar (from params, `limit` more iterations): false when the
    // caller's OnChunk stopped it.
    bool LevMarValues(TZFitParams& params, double tolerance, int64_t limit, bool quiet, int64_t& total);
    // After a fit in the logarithms (kept): the values the curve no longer follows start again from `from`,
    // the others from their end, while that goes deeper; kept becomes the deepest end. True when the curve
    // still does not follow some value there.
    bool RestartFlatValues(TZFitParams& kept, const TZFitParams& from, double tolerance, int64_t limit,
                           int64_t& total);
    // One Levenberg-Marquardt run; false when the caller's OnChunk stopped it.
    bool LevMarRun(TZFitParams& params, double tolerance, int64_t limit, bool quiet, int64_t& total);
    // A run that counts only where it ends below `ceiling` (an end deeper than the one it is looked from, or
    // within its noise): from above the ceiling it settles loosely first (kZFitLooseSettle) and is left
    // there when it settles above it or comes back to the end it left; otherwise it goes on to its minimum.
    // `limit` bounds `total` (iterations counted before it included); false when the caller stopped it.
    bool LevMarUnder(TZFitParams& params, double tolerance, double ceiling, int64_t limit, bool quiet,
                     int64_t& total);

    TCircuitModel& Model;
    const TZFitData& Data;
    bool WeightModulus;
    // The last Levenberg-Marquardt call converged (or could not move), and its chi-square (infinity when it
    // could not run).
    bool Converged = false;
    // The caller's OnChunk stopped the last Levenberg-Marquardt stage.
    bool StoppedByCaller = false;
    double LastChi = 0;
    // The compiled circuit of the Levenberg-Marquardt runs and of the curves the stages judge their ends by,
    // compiled at the first use (the circuit's shape does not change during a fit; its work space is all
    // that changes in a curve's evaluation).
    enum class EProgramState : uint8_t { Unknown, Compiled, Refused };
    mutable EProgramState ProgramState = EProgramState::Unknown;
    mutable TCircuitProgram Program;
    void CompileProgram() const;
    // The impedance of `model` (the minimiser's circuit with other values) at every measured frequency, from
    // the compiled circuit or, where it cannot answer, the tree walk; false when it cannot be evaluated.
    bool Curve(const TCircuitModel& model, numerics::CVector& z) const;
    // The compiled circuit evaluates the values of params (true too when the circuit is not compiled: the
    // tree walk then serves every evaluation alike).
    bool CompiledAnswers(const TZFitParams& params) const;
};

// How far a fit's end lies above the noise of the data: its chi-square over (2N - p) s^2, where s^2, the
// variance of one residual (Re or Im of a point in the fit's weight), is estimated from the second
// differences of the Re and of the Im residuals in the order of the points, which leave out a misfit that
// changes slowly from point to point; about 1 at the deepest minimum of a circuit that fits the data. 0
// when it cannot be judged: fewer than kZFitNoisePoints points, as many ticked values as residuals, or a
// residual at the rounding of the data (noiseless data).
inline constexpr size_t kZFitNoisePoints = 8;
double ZFitNoiseRatio(const TZFitData& data, const numerics::CVector& curve, bool weightModulus,
                      int selectedCount);
// The standard deviation of ZFitNoiseRatio at the deepest minimum of a circuit that fits N points, from
// the scatter of the noise's estimate (its second differences): 0.168 on 71 points (0.157 over 300 noise
// draws of two close time constants).
double ZFitNoiseRatioSpread(size_t points);
// The ratio above which an end lies measurably above the noise of N points: 1.5 spreads above 1 (1.25 on
// 71 points). A stage that settles there tries other starts, and the note says so when it stays there.
double ZFitMeasurablyAboveNoise(size_t points);
// The ratio above which the note says that an end lies above the noise of N points: 2.9 spreads above 1
// (1.49 on 71 points). The estimate of the noise scatters more than its spread says (0.70 to 1.55 of the
// drawn noise over 54 draws, deepest minima up to 1.46): at ZFitMeasurablyAboveNoise a deepest minimum
// would be told as lying above the noise in about one draw in seven. One arc fitted to two time constants
// lies at 1.52 and above.
double ZFitAboveNoiseToTell(size_t points);

// Why N measured points cannot be fitted with this many free parameters, or "": every point gives two
// values (its real and imaginary parts), and a fit needs more values than parameters (the chi-square per
// degree of freedom and the deviations divide by what is left). zeroOhm: the points at 0 Ohm left out of
// the N under the |Z| weight (they add nothing to the weighted sum), named with the reason.
std::string ZFitTooFewPoints(size_t points, int parameters, size_t zeroOhm = 0);

// The note of a fit's result: what the fit left out of the data (leftOut, ZFitPointsLeftOutText), then
// ZFitResultWarning, then whether the stage ended at its limit without
// settling, which values lie beyond what the data can show (Beyond: the end may lie above the deepest
// minimum), whether its end still lies above what the noise explains after the other starts, and whether
// another minimum lies within the noise. Empty when there is nothing to say.
std::string ZFitResultNote(const TCircuitModel& model, const TZFitParams& params, const TZFitMinimizer& fit,
                           const std::string& leftOut = {});

} // namespace lu::simulation
