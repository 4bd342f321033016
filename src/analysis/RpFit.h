#pragma once
// The polarisation resistance around the corrosion potential: Ecorr found in the data file (the end of
// an open-circuit period, or the current's change of sign), the selection narrowed to Ecorr +/- a
// range, and Rp, Ecorr and the Stern-Geary Icorr from the straight line through it.
#include <cstdint>
#include <string>

#include "datafiles/DataModule.h"

namespace lu::analysis {

enum ERpEcorr : int { kRpEcorrFound = 0, kRpEcorrNotFound = 1, kRpEcorrReadError = 2, kRpEcorrOcvOnly = 3 };

// The 1-based column of a variable in the file, -1 when absent.
int RpColumnOf(const datafiles::TFileVarRec& header, int varId);

// Ecorr (V) of points first..last; lastOcv is the last open-circuit point (-1 when none).
int FindEcorr(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int potentialColumn,
              int currentColumn, int32_t first, int32_t last, int32_t& lastOcv, double& ecorr);

// Narrows first..last to the points that enclose Ecorr +/- range (V) on a rising sweep. False with the
// message to show (caption the product's) when refused.
bool NarrowRpRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int xVarId, int yVarId,
                   int potentialColumn, int currentColumn, double range, const std::string& fileName,
                   double& ecorr, int32_t& first, int32_t& last, std::string& message);

// Rp (Ohm), Ecorr (mV) and Icorr (µA) from the line I = slope E + offset in the displayed units: fE the
// potential unit in V, fI the current unit in mA. Icorr is valid when beta a + beta c and Rp are not 0.
struct TRpValues {
    double Rp = 0, Ecorr = 0, Icorr = 0;
    bool IcorrValid = false;
};
TRpValues RpFitValues(double slope, double offset, double fE, double fI, double betaA, double betaC);

} // namespace lu::analysis
