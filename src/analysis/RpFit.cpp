/*
 * Finds the corrosion potential in a range of data points, trims the range around it, and turns
 * the slope and offset of a fitted line into resistance, potential and current. NarrowRpRange
 * checks the request and calls FindEcorr, which takes Ecorr from a leading open-circuit period if
 * there is one and otherwise from the first change of sign of the current. The point range is
 * passed by reference and holds the trimmed limits on success. RpFitValues reads no file: it needs
 * only the line's coefficients, the unit factors and the two beta values.
 */
#include "analysis/RpFit.h"
#include "platform/Win1252.h"

#include <algorithm>
#include <cmath>

#include "datafiles/VarIds.h"

namespace lu::analysis {

namespace {

constexpr int kRpOcvMode = 3;
// The mean starts this many points before the last open-circuit point and includes both ends, so
// up to 11 points: with lastOcv = 20 it covers points 10 to 20.
constexpr int32_t kRpOcvMeanSpan = 10;
constexpr double kRpSternGeary = 2.3;

bool RpRead(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int32_t i, int column,
            double& value) {
    return datafiles::GetPointValue(i, column, header, rec, value);
}

} // namespace

int RpColumnOf(const datafiles::TFileVarRec& header, int varId) {
    for (int k = 0; k < header.NbVar; ++k)
        if (header.VarIds[static_cast<size_t>(k)] == varId) return k + 1;
    return -1;
}

int FindEcorr(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int potentialColumn,
              int currentColumn, int32_t first, int32_t last, int32_t& lastOcv, double& ecorr) {
    lastOcv = -1;
    // These tests come before currentColumn - 1 is used as an index into VarIds, where column 0
    // would give a negative one.
    if (first < 0 || last >= header.NbPoints || last < first || potentialColumn < 1 || currentColumn < 1)
        return kRpEcorrNotFound;
    const int currentVar = header.VarIds[static_cast<size_t>(currentColumn - 1)];
    if (currentVar != datafiles::kVarI_mA && currentVar != datafiles::kVarMeanI_mA) return kRpEcorrReadError;
    const int modeColumn = RpColumnOf(header, datafiles::kVarMode);
    auto mode = [&](int32_t i, int& m) {
        double v = 0;
        if (!RpRead(header, rec, i, modeColumn, v)) return false;
        // Only the two low bits hold the mode here, so a stored 7 counts as 3 (open circuit) just
        // as a stored 3 does.
        m = static_cast<int>(v) & 3;
        return true;
    };
    int m = 0;
    // Open circuit counts only when the range starts in it; a period further on is not looked for.
    if (modeColumn > 0) {
        if (!mode(first, m)) return kRpEcorrReadError;
        if (m == kRpOcvMode) {
            int32_t i = first;
            while (m == kRpOcvMode && i < last) {
                ++i;
                if (!mode(i, m)) return kRpEcorrReadError;
            }
            if (m == kRpOcvMode) return kRpEcorrOcvOnly;
            // The loop stopped on the first point in another mode, so the period ends one point
            // earlier.
            lastOcv = i - 1;
            double sum = 0;
            int count = 0;
            for (int32_t k = std::max(lastOcv - kRpOcvMeanSpan, first); k <= lastOcv; ++k) {
                double e = 0;
                if (!RpRead(header, rec, k, potentialColumn, e)) return kRpEcorrReadError;
                sum += e;
                ++count;
            }
            ecorr = sum / count;
            return kRpEcorrFound;
        }
    }
    // Leading zero currents have no sign to compare with, so the scan starts from the first
    // nonzero one.
    int32_t i = first;
    double current = 0;
    for (; i < last; ++i) {
        if (!RpRead(header, rec, i, currentColumn, current)) return kRpEcorrReadError;
        if (current != 0) break;
    }
    if (i >= last) return kRpEcorrNotFound;
    const bool positive = current > 0;
    double previousI = current, previousE = 0;
    if (!RpRead(header, rec, i, potentialColumn, previousE)) return kRpEcorrReadError;
    for (int32_t k = i + 1; k < last; ++k) {
        double ik = 0, ek = 0;
        if (!RpRead(header, rec, k, currentColumn, ik) || !RpRead(header, rec, k, potentialColumn, ek))
            return kRpEcorrReadError;
        if (ik == 0 || (ik > 0) != positive) {
            // Linear interpolation to zero current. From -2 mA at 0.1 V to 2 mA at 0.3 V it gives
            // 0.1 - 0.2 * (-2) / 4 = 0.2 V; when ik is exactly 0 it gives ek. The divisor cannot
            // be 0, because previousI is nonzero and ik is 0 or of the other sign.
            ecorr = previousE - (ek - previousE) * previousI / (ik - previousI);
            return kRpEcorrFound;
        }
        previousI = ik;
        previousE = ek;
    }
    return kRpEcorrNotFound;
}

bool NarrowRpRange(datafiles::TFileVarRec& header, datafiles::TDataFileRec& rec, int xVarId, int yVarId,
                   int potentialColumn, int currentColumn, double range, const std::string& fileName,
                   double& ecorr, int32_t& first, int32_t& last, std::string& message) {
    message.clear();
    if (xVarId != datafiles::kVarEwe_V ||
        (yVarId != datafiles::kVarI_mA && yVarId != datafiles::kVarMeanI_mA)) {
        message = "Cannot perform operation on variables selected !";
        return false;
    }
    if (first < 0 || last >= header.NbPoints || last < first) {
        message = "Invalid points selection !";
        return false;
    }
    if (potentialColumn < 1 || currentColumn < 1) {
        message = "Cannot find E and I variables into " + platform::ReadableName(fileName) + " !";
        return false;
    }
    int32_t lastOcv = -1;
    switch (FindEcorr(header, rec, potentialColumn, currentColumn, first, last, lastOcv, ecorr)) {
    case kRpEcorrReadError:
        message = "Error in reading data file !";
        return false;
    case kRpEcorrOcvOnly:
        message = "Cannot perform Rp calculus on an OCV period !";
        return false;
    case kRpEcorrNotFound:
        message = "Cannot find Ecorr into " + platform::ReadableName(fileName) + " !";
        return false;
    default:
        break;
    }
    // The open-circuit points served to find Ecorr and must not enter the line. Without such a
    // period lastOcv is -1 and first stays.
    if (lastOcv >= first) first = lastOcv + 1;
    if (last < first) {
        message = "Invalid points selection !";
        return false;
    }
    double eFirst = 0, eLast = 0;
    if (!RpRead(header, rec, first, potentialColumn, eFirst) ||
        !RpRead(header, rec, last, potentialColumn, eLast)) {
        message = "Error in reading data file !";
        return false;
    }
    // Ecorr must lie strictly between the potentials of the two end points; one equal to either
    // end is refused.
    if ((ecorr <= eFirst && ecorr <= eLast) || (ecorr >= eFirst && ecorr >= eLast)) {
        message = "Cannot find Ecorr within the selected points !";
        return false;
    }
    const double half = std::fabs(range);
    int32_t newFirst = first, newLast = last;
    double firstE = eFirst, lastE = eLast;
    for (int32_t i = first; i <= last; ++i) {
        double e = 0;
        if (!RpRead(header, rec, i, potentialColumn, e)) {
            message = "Error in reading data file !";
            return false;
        }
        // Keeps the highest potential at or below Ecorr - half and the lowest at or above Ecorr +
        // half. With Ecorr 0.2, half 0.05 and potentials 0.10, 0.14, 0.16, 0.24, 0.26, 0.30 the
        // range becomes 0.14 to 0.26. A side without a closer point keeps its end.
        if (e <= ecorr - half && e > firstE) {
            newFirst = i;
            firstE = e;
        } else if (e >= ecorr + half && e < lastE) {
            newLast = i;
            lastE = e;
        }
    }
    first = newFirst;
    last = newLast;
    return true;
}

TRpValues RpFitValues(double slope, double offset, double fE, double fI, double betaA, double betaC) {
    TRpValues v;
    // With fE = fI = 1 and a slope of 2 mA/V, Rp is 500 Ohm. An offset of 0.1 mA then gives Ecorr
    // = -50 mV, since mA times Ohm is mV.
    v.Rp = slope != 0 ? fE * 1000.0 / slope / fI : 0;
    v.Ecorr = -offset * v.Rp * fI;
    if (betaA + betaC != 0 && v.Rp != 0) {
        // Betas in mV over Ohm give mA, and the factor 1000 gives µA: two betas of 120 with Rp =
        // 500 give about 52.2.
        v.Icorr = betaA * betaC / (kRpSternGeary * (betaA + betaC) * v.Rp) * 1000.0;
        v.IcorrValid = std::isfinite(v.Icorr);
    }
    return v;
}

} // namespace lu::analysis
