#pragma once
// The Tafel analysis of a polarisation curve: the automatic choice of a cathodic and an anodic range
// around the current minimum, the intersection of their two lines, the Butler-Volmer chi-square and
// the least-squares Icorr, the simplex fit of Ecorr, beta a and beta c, the corrosion rate, and the
// file of the fitted Tafel current. Potentials in mV, currents in µA, coefficients in mV per decade
// unless said otherwise.
#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/DataModule.h"
#include "graphs/model/Trace.h"

namespace lu::analysis {

// One data point of the fitted range: Ewe (V, as its 32-bit value), the current (mA), the point's mode
// (the low two bits of the mode variable, -1 when the file has none) and whether its reading lies at the
// limit of its current range.
struct TTafelSample {
    double E = 0, I = 0;
    int Mode = -1;
    int32_t DataIndex = 0;
    bool AtRangeLimit = false;
};
using TTafelSamples = std::vector<TTafelSample>;
inline constexpr int kTafelFittedMode = 2;
inline constexpr double kTafelNoChiSquare = 1e300;

// A reading (mA) at the full scale of the current range its point recorded (an instrument code of the
// current ranges) is no measurement: the instrument held the current at the range's limit wherever the
// cell asked for more. False for a range without a full scale (automatic, booster, unknown).
bool TafelReadingAtRangeLimit(double currentMa, double rangeCode);
// For each reading (in the order of the curve), whether it belongs to a run of at least three equal |I| at
// either end of the curve that no other reading exceeds: a branch's end held at a limit (a range or a
// compliance the file does not record), whose readings are no measurement.
std::vector<bool> TafelHeldEndRuns(const std::vector<double>& currents);
// The column (1-based) of the current range each point records, 0 when the file records none or records
// it in the numbering of the older techniques.
int TafelRangeColumn(const datafiles::TFileVarRec& header, const datafiles::TDataFileRec& rec);
// For each of the points (by their data index), whether its reading lies at the limit of its current
// range, or lies in a held run at an end of the points (TafelHeldEndRuns). A point that cannot be read
// counts as a measurement.
std::vector<bool> TafelPointsAtRangeLimit(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec,
                                          int currentColumn, int rangeColumn,
                                          const graphs::TTraceValueDynArray& points);

// Reads points first..last (with the current range's column `rangeColumn`, 0 for none); false when the
// range is outside the file or a point cannot be read.
bool ReadTafelSamples(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int eweColumn,
                      int currentColumn, int modeColumn, int32_t first, int32_t last, TTafelSamples& samples,
                      int rangeColumn = 0);

// The least |Imeas| (µA) a residual of the chi-square is divided by: the reading at the first tenth of the
// nonzero |Imeas| of the points of mode 2 (all points without modes), ranked from the smallest; 0 when
// every reading is 0. A reading of a few steps of the current range's resolution near Ecorr would otherwise
// weigh thousands of times more than the rest and decide the fit alone.
double TafelCurrentFloor(const TTafelSamples& samples);
// Sum of ((Imeas - Icalc) / (max(|Imeas|, floor) + 1e-9))² over the nonzero readings of mode 2 (all
// points without modes; a reading of exactly 0 is a dropped sample and one at its range's limit no
// measurement: both left out), the floor of
// TafelCurrentFloor: above it each residual is relative to its reading. False when beta a or beta c is 0, or
// when the sum is not finite (chi-square then 1e300).
bool TafelChiSquare(const TTafelSamples& samples, double ecorr, double icorr, double ba, double bc,
                    double& chiSquare);
// The Icorr that fits the law best at these Ecorr and coefficients: the least-squares value of the
// residuals of TafelChiSquare, over the same points and with the same weights, so that the chi-square is
// lowest there. False (Icorr untouched) when a coefficient is 0, a sum is not finite or there is nothing
// to fit.
bool TafelBestIcorr(const TTafelSamples& samples, double ecorr, double ba, double bc, double& icorr);
// The Tafel current (mA) at Ewe (V): icorr 0.001 (10^(eta/ba) - 10^(-eta/bc)), eta = 1000 Ewe - Ecorr;
// 0 when a coefficient is 0 or the value is not finite.
double TafelCurrent(double ewe, double ecorr, double icorr, double ba, double bc);

// The two ranges (trace point indexes, each in order) around the smallest log|I|, on the sweep of the
// potential through it (on a cyclic scan, the smallest of the sweeps that reach 200 mV on either side of
// theirs, when one does); `minimum` is the point (index into `points`) of the smallest log|I| taken.
// `reprA` is the log|I| vs. Ewe layout (potential on X); `voltScale` turns the distances (80 mV, 200 mV,
// and the 5 mV of a turn of the sweep) into the displayed potential unit. `atRangeLimit` (one flag a
// point, or empty) marks the readings held at their current range's limit: the ranges stay within the
// points around the minimum that are measurements. False with the message to show when the points do not
// allow it (fewer than 10, or the minimum within 5 points of an end of its sweep).
bool FindTafelRanges(const graphs::TTraceValueDynArray& points, bool reprA, double voltScale, int32_t& first1,
                     int32_t& last1, int32_t& first2, int32_t& last2, std::string& message,
                     const std::vector<bool>& atRangeLimit = {}, int* minimum = nullptr);

// The graphical construction from the two regression lines (in the displayed axes): the intersection
// (x, y), Ecorr and log10 Icorr in the displayed units, and the coefficients (mV per decade of the
// displayed potential unit). False when the intersection is not finite.
struct TTafelConstruction {
    double X = 0, Y = 0, Ecorr = 0, LogIcorr = 0, Ba = 0, Bc = 0;
};
bool TafelConstruction(double slope1, double offset1, double slope2, double offset2, bool reprA,
                       TTafelConstruction& result);

// The two Tafel lines of fitted values in the displayed axes: slope and intercept of the cathodic and
// the anodic line. `voltFactor` is the displayed potential unit in V, `currentFactor` the displayed
// current unit in mA (1 each for V and mA). False when a value is not finite.
struct TTafelLines {
    double CathodicSlope = 0, CathodicOffset = 0, AnodicSlope = 0, AnodicOffset = 0;
};
bool TafelLinesOf(double ecorr, double icorr, double ba, double bc, double voltFactor, double currentFactor,
                  bool reprA, TTafelLines& lines);

// EW Icorr 1e-6 K / (d S), K 3272 for "mmpy" and 128800 for "mpy"; false when d or S is 0.
bool CorrosionRate(double eqWeight, double icorr, double density, double surface, bool mmpy, double& rate);

// The 16-bit wrapping sum of the name's character codes.
uint16_t FileNameChecksum(const std::string& fileName);
// The last (file, first, last) for which a question was asked.
struct TTafelWarningMemory {
    uint16_t Checksum = 0;
    int32_t First = -1, Last = -1;
    bool Valid = false;
    // True when the question is to be asked for this triple (which is then remembered).
    bool AskFor(uint16_t checksum, int32_t first, int32_t last);
};
// The questions of Minimize already asked, each by file and range.
struct TTafelQuestions {
    TTafelWarningMemory Range, Linear;
};
// The questions of Minimize.
inline constexpr const char* kTafelRangeQuestion =
    "The potential range should be at least of 200 mV around Ecorr to perform the Tafel fit !\r\n"
    "Selecting a lower range may not allow to fit the data.\r\nDo you want to continue anyway ?";
inline constexpr const char* kTafelLinearQuestion =
    "The trace I(E) appears to be linear within the selected zone.\r\nThe minimization may fail !\r\n"
    "Do you want to proceed anyway ?";
// Whether the range of the samples is too narrow around the potential of the smallest |I|.
bool TafelRangeTooNarrow(const TTafelSamples& samples);
// Whether I(E) looks linear (|r| > 0.9 with a quality above 90 %).
bool TafelLooksLinear(const TTafelSamples& samples);

// Minimize: the fitted values from the start values and the ticked parameters: the simplex over the
// ticked values of Ecorr, beta a and beta c (Icorr, when ticked, by TafelBestIcorr at each point; all four
// held as 32-bit floats) until its relative spread falls below ftol or it has made maxEvaluations, then
// Levenberg-Marquardt with the exact derivatives of the residuals from the simplex's end, kept when it
// lies lower, so that Minimize ends at the minimum whatever stopped its simplex. chiSquare: TafelChiSquare
// at the result. Raises std::runtime_error with the refusal ("Icorr, Ba and Bc must be non null and
// positive", "No parameters selected"); false when the least-squares Icorr fails (an end without message).
struct TTafelValues {
    float Ecorr = 0, Icorr = 0, Ba = 0, Bc = 0;
};
struct TTafelSelection {
    bool Ecorr = false, Icorr = false, Ba = false, Bc = false;
};
bool MinimizeTafelValues(const TTafelSamples& samples, const TTafelValues& start, const TTafelSelection& sel,
                         double ftol, int32_t maxEvaluations, TTafelValues& result, double& chiSquare,
                         int32_t& evaluations);

// Writes the Tafel current of points first..last of the source (time when recorded, Ewe, the current
// variable; only the points of mode 2 when the file records modes) into `fileName`, replacing it.
bool WriteTafelTraceFile(const std::string& fileName, datafiles::TFileVarRec& header,
                         datafiles::TDataFileRec& rec, int32_t first, int32_t last, double ba, double bc,
                         double icorr, double ecorr);

} // namespace lu::analysis
