#pragma once
// Subtract Files: one data file subtracted from another (file 1 - file 2) on a common grid: the points
// of file 1, those of file 2, the merged points of both, a number of points (linear or logarithmic
// spacing) or a fixed step. Time files subtract y at equal times, impedance files Re(Z) and -Im(Z) at
// equal frequencies (x rising), and CV files currents scan by scan (CvScanMatching.h). Errors are
// raised as TSubtractError with the text shown to the user (without " !").
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/CvScanMatching.h"
#include "analysis/AnalysisToolSettings.h"
#include "foundation/AnalysisSettings.h"

namespace lu::analysis {

// What the two files of a subtraction are.
enum class ESubtractKind { Time, Eis, Cv };

// What the graph tells of a file: the trace's X and Y variables, the file's experiment code, whether it
// holds frequency, Re(Z) and -Im(Z), and whether it holds Ewe, control/V and a current.
struct TSubtractFileInfo {
    int XVar = 0, YVar = 0;
    int32_t ExpCode = 0;
    bool Eis = false, Cv = false;
};

// Whether two CV files are plotted against something else than a potential (the user is asked first).
bool AsksForCvRepresentation(const TSubtractFileInfo& f1, const TSubtractFileInfo& f2);
// The kind of the pair, or the refusal in the checks' order.
ESubtractKind CheckSubtractPair(const TSubtractFileInfo& f1, const TSubtractFileInfo& f2);

// 0 empty, 3 one point or all x equal, 1 rising, 2 falling, 0 for any other order.
int XDirection(const TTrace3ValueDynArray& points);
void ReversePoints(TTrace3ValueDynArray& points);
// The points of a (x rising) inside b's x range: first (a's count when none) .. last (-1 when none).
void CommonXRange(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, int32_t& first,
                  int32_t& last);
// y and z of b at x, linear between neighbours (extrapolated beyond the ends); `hint` walks with x.
void InterpolateYZAt(const TTrace3ValueDynArray& b, int32_t& hint, double x, double& y, double& z);

void SubtractOnGridOf(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b, double factor,
                      TTrace3ValueDynArray& result);
void SubtractOnMergedGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                          TTrace3ValueDynArray& result);
void SubtractOnUniformGrid(const TTrace3ValueDynArray& a, const TTrace3ValueDynArray& b,
                           const TFileSubstractionSettings& settings, TTrace3ValueDynArray& result);

// The difference file 1 - file 2 for the settings' sampling choice. Impedance files are brought to
// rising frequencies and the result back into file 1's order; a file 1 or 2 that is not regular in x
// is refused.
void SubtractPoints(ESubtractKind kind, const TFileSubstractionSettings& settings, TTrace3ValueDynArray file1,
                    TTrace3ValueDynArray file2, TTrace3ValueDynArray& result);

// The impedance points of a file at these data indexes (frequency, Re(Z), -Im(Z) at the 1-based
// columns given).
void ReadEisPoints(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, const std::string& fileName,
                   int freqColumn, int reColumn, int imColumn, const std::vector<int32_t>& dataIndexes,
                   TTrace3ValueDynArray& points);

// Writes the result beside file 1 (replacing it): CV as control/V, Ewe/V, <I>/mA and, when
// `cycleSource` has cycle numbers, the cycle number of each point's data index there; impedance as
// frequency, Re(Z), -Im(Z), |Z| and phase; time files as the traces' X and Y variables.
bool WriteSubtractFile(const std::string& fileName, ESubtractKind kind, const TTrace3ValueDynArray& result,
                       int xVar, int yVar, const std::string& cycleSource);

} // namespace lu::analysis
