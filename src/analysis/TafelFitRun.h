#pragma once
// The Tafel Fit tool on ranges already marked: the construction (a regression line through each of two
// ranges in the displayed axes, their intersection, Ecorr, Icorr and the coefficients in mV and µA, the
// Butler-Volmer chi-square of the file's points between the two ranges), and the simplex refinement of
// those values over the file's points.
#include <cstdint>
#include <string>

#include "analysis/LinearRegression.h"
#include "analysis/TafelFit.h"
#include "datafiles/DataModule.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

struct TTafelRangesInput {
    graphs::TTraceValueDynArray Range1, Range2; // the marked points of each range, in the displayed axes
    bool ReprA = true;                          // log|I| vs. Ewe (else Ewe vs. log|I|)
    double Volt = 1, MilliAmp = 1;              // the displayed potential unit in V, current unit in mA
    // The file for the chi-square: its Ewe, current, mode and current range columns (< 1: none).
    datafiles::TFileVarRec Header;
    datafiles::TDataFileRec Record;
    int EweColumn = 0, CurrentColumn = 0, ModeColumn = 0, RangeColumn = 0;
};

struct TTafelRangesFit {
    // The regression lines found, in order (0, 1 or 2): shown even when the construction then fails.
    int Lines = 0;
    TRegressionResult Line1, Line2;
    bool Crossed = false; // the lines cross: Construction is set
    TTafelConstruction Construction;
    bool Done = false;                           // Icorr is finite too: the values below are set
    std::string Refusal;                         // why not (empty when Done)
    double Ecorr = 0, Icorr = 0, Ba = 0, Bc = 0; // mV, µA, mV per decade
    double ChiSquare = kTafelNoChiSquare;        // kTafelNoChiSquare when not computed
    int32_t First = 0, Last = 0;                 // the data points spanned by the two ranges
};

// The data points spanned by two ranges given by their ends' data indices (c and d may be -1: none).
void TafelDataSpan(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& first, int32_t& last);

// The construction. The readings at the limit of their current range leave the two ranges first (they
// are no measurements). Nothing is done (Done false) for an empty range, a regression that fails, an
// intersection or an Icorr that is not finite, or two lines that both rise or both fall (they give no
// beta a and beta c); Refusal says which. The chi-square stays kTafelNoChiSquare where it cannot be
// computed.
TTafelRangesFit FitTafelRanges(TTafelRangesInput& input);

// The simplex refinement of the Tafel Fit tool over the data points First..Last of a file.
struct TTafelMinimizeInput {
    int32_t First = 0, Last = 0;
    bool ReprA = true;
    double Volt = 1, MilliAmp = 1; // as in TTafelRangesInput
    datafiles::TFileVarRec Header;
    datafiles::TDataFileRec Record;
    int EweColumn = 0, CurrentColumn = 0, ModeColumn = 0, RangeColumn = 0;
    std::string FileName; // the questions are asked once per file and range
    TTafelValues Start;
    TTafelSelection Selection;
    double Ftol = 0;
    int32_t MaxEvaluations = 0;
};
struct TTafelMinimizeRun {
    TTafelValues Result;
    double ChiSquare = kTafelNoChiSquare;
    int32_t Evaluations = 0;
    // The two Tafel lines of the fitted values in the displayed axes, from X1 to X2 (the potential or the
    // log|I| span of the points), and their intersection.
    bool HasLines = false;
    TTafelLines Lines;
    double X1 = 0, X2 = 0;
    bool Crossed = false;
    TTafelConstruction Construction;
};
// The refinement. False when the points cannot be read, the user declines a question (a range too narrow
// around Ecorr, an I(E) that looks linear; each asked once per file and range) or the least-squares Icorr
// fails. Raises std::runtime_error with the refusals of MinimizeTafelValues, and when a fitted beta a or
// beta c ends beyond ten times the potential span of the points (they hold no such branch: the value
// measures nothing).
bool MinimizeTafelRange(TTafelMinimizeInput& input, TTafelQuestions& questions, TTafelMinimizeRun& run);

} // namespace lu::analysis
