/*
 * Computes each part of a spectrum from the other by a numerical integral over frequency, and
 * writes the outcome as a result file. KramersKronigTransform copies the points into working
 * arrays, inverted first in admittance mode, and handles one cycle segment at a time: imaginary
 * part, real part, deviations, then conversion back to impedance. SaveKramersKronigTrace needs the
 * same points in the same order as the transform, and the same admittance flag, because it pairs
 * measured and computed values by index.
 */
#include "simulation/KramersKronig.h"

#include <cmath>
#include <functional>

#include "analysis/AnalysisTools.h"
#include "analysis/ResultFiles.h"
#include "datafiles/VarIds.h"
#include "foundation/AnalysisSettings.h"
#include "foundation/LuDurations.h"

namespace lu::simulation {

namespace {

// Twice the trapezoidal integral of g over the frequencies of [q, e], with point k left out.
double KkTrapezoidSum(const std::vector<double>& f, const std::function<double(size_t)>& g, size_t k,
                      size_t q, size_t e) {
    // p and gp hold the last point used and its integrand. When k is the first point, the sum
    // still starts at its frequency, with height 0.
    size_t p = q;
    double gp = q == k ? 0 : g(q);
    double sum = 0;
    for (size_t i = q + 1; i <= e; ++i) {
        // Skipping k without moving p lets one trapezoid span the gap: with frequencies 1, 2, 4
        // and k at 2, its width is 3.
        if (i == k) continue;
        const double gi = g(i);
        // The half of the trapezoid rule is left out, which is why callers divide by pi where the
        // formula has 2/pi. The absolute width makes rising and falling sweeps give the same sign.
        sum += std::fabs(f[i] - f[p]) * (gp + gi);
        p = i;
        gp = gi;
    }
    return sum;
}

// The end of the segment starting at q: before the first later point of another cycle, or the last point.
size_t KkSegmentEnd(const std::vector<TKkPoint>& points, size_t q) {
    // Compares with the cycle at q, so for cycles 1, 1, 2 a start at 0 ends at 1.
    for (size_t i = q + 1; i < points.size(); ++i)
        if (points[i].Cycle != points[q].Cycle) return i - 1;
    return points.size() - 1;
}

// The deviation columns of the impedance and of the admittance (percent, degrees).
constexpr int kKkDeltaAbsZ = 128, kKkDeltaReZ = 129, kKkDeltaMinusImZ = 130, kKkDeltaPhaseZ = 161;
constexpr int kKkDeltaAbsY = 155, kKkDeltaReY = 156, kKkDeltaMinusImY = 157, kKkDeltaPhaseY = 162;

// Re and -Im of the admittance of an impedance given as Re and -Im (0 for a zero impedance).
void KkAdmittanceOf(double re, double minusIm, double& yRe, double& yMinusIm) {
    // With Z = re - j minusIm, 1/Z = (re + j minusIm)/d, hence the changed sign of the second
    // part. The inputs are copies, so a caller may pass the same variables as outputs.
    const double d = re * re + minusIm * minusIm;
    yRe = d != 0 ? re / d : 0;
    yMinusIm = d != 0 ? -minusIm / d : 0;
}

// A fraction, not a percentage; the measured value must not be 0, which the callers check first.
double KkRatio(double computed, double measured) {
    return std::fabs((computed - measured) / measured);
}

} // namespace

// The result is emptied before the size check, so a false return leaves no values of an earlier
// run.
bool KramersKronigTransform(const std::vector<TKkPoint>& points, bool admittance, TKkResult& result) {
    result = {};
    const size_t n = points.size();
    if (n < 2) return false;
    std::vector<double> f(n), r(n), m(n);
    for (size_t i = 0; i < n; ++i) {
        f[i] = points[i].F;
        r[i] = points[i].R;
        m[i] = points[i].M;
        if (admittance) {
            // d is taken before r and m are overwritten. For example R = 3 and M = 4 give d = 25,
            // r = 0.12 and m = -0.16.
            const double d = r[i] * r[i] + m[i] * m[i];
            r[i] = d != 0 ? points[i].R / d : 0;
            m[i] = d != 0 ? -points[i].M / d : 0;
        }
    }
    // The point of highest frequency, the first one among equals; its real part stands for the
    // limit at infinite frequency.
    size_t h = 0;
    for (size_t i = 1; i < n; ++i)
        if (f[i] > f[h]) h = i;
    result.Re.assign(n, 0);
    result.MinusIm.assign(n, 0);
    const bool cycles = points.front().Cycle >= 0 && points.front().Cycle != points.back().Cycle;
    double sumRe = 0, sumIm = 0, sumMod = 0, sumPhase = 0;
    int countRe = 0, countIm = 0, countMod = 0, countPhase = 0;
    size_t q = 0;
    // n is at least 2 here, so the unsigned n - 1 cannot wrap.
    while (q < n - 1) {
        const size_t e = cycles ? KkSegmentEnd(points, q) : n - 1;
        if (e > q) {
            for (size_t k = q; k <= e; ++k) {
                const auto g = [&](size_t i) {
                    // Repeated frequencies make the denominator 0; such points add nothing instead
                    // of an infinity.
                    const double den = f[i] * f[i] - f[k] * f[k];
                    if (i == k || den == 0) return 0.0;
                    const double v = (r[i] - r[k]) / den;
                    return std::isfinite(v) ? v : 0.0;
                };
                // Example with f = 1, 2 and r = 10, 4 at k = 0: g(1) = (4 - 10)/(4 - 1) = -2, the
                // sum is 1 * (0 - 2) = -2, and the result is 2/pi, about 0.64.
                const double computed = -f[k] * KkTrapezoidSum(f, g, k, q, e) / M_PI;
                result.MinusIm[k] = computed;
                if (m[k] != 0) {
                    sumIm += KkRatio(computed, m[k]);
                    ++countIm;
                }
            }
            for (size_t k = q; k <= e; ++k) {
                const auto g = [&](size_t i) {
                    const double den = f[i] * f[i] - f[k] * f[k];
                    if (i == k || den == 0) return 0.0;
                    const double v = (f[i] * m[i] - f[k] * m[k]) / den;
                    return std::isfinite(v) ? v : 0.0;
                };
                // The integral gives only the difference from the high frequency limit, so the
                // real part at h is added.
                const double computed = KkTrapezoidSum(f, g, k, q, e) / M_PI + r[h];
                result.Re[k] = computed;
                if (r[k] != 0) {
                    sumRe += KkRatio(computed, r[k]);
                    ++countRe;
                }
            }
            // Must run before the conversion below: r, m and the computed values are still of the
            // same kind here, all admittance or all impedance.
            for (size_t k = q; k <= e; ++k) {
                double modM = 0, phaseM = 0, modC = 0, phaseC = 0;
                foundation::ModulusAndPhase(r[k], m[k], modM, phaseM);
                foundation::ModulusAndPhase(result.Re[k], result.MinusIm[k], modC, phaseC);
                if (modM != 0) {
                    sumMod += KkRatio(modC, modM);
                    ++countMod;
                }
                if (phaseM != 0) {
                    sumPhase += KkRatio(phaseC, phaseM);
                    ++countPhase;
                }
            }
            // Inverting an admittance uses the same formula as inverting an impedance, including
            // the sign change.
            if (admittance)
                for (size_t k = q; k <= e; ++k) {
                    const double x = result.Re[k], y = result.MinusIm[k], d = x * x + y * y;
                    result.Re[k] = d != 0 ? x / d : 0;
                    result.MinusIm[k] = d != 0 ? -y / d : 0;
                }
        }
        // A segment of a single point is passed over, and its results keep the 0 assigned above.
        q = e + 1;
    }
    // Points with a measured value of 0 were not counted; when none was counted the deviation is
    // 0.
    const auto mean = [](double sum, int count) { return count > 0 ? sum * 100 / count : 0; };
    result.DevRe = mean(sumRe, countRe);
    result.DevIm = mean(sumIm, countIm);
    result.DevMod = mean(sumMod, countMod);
    result.DevPhase = mean(sumPhase, countPhase);
    return true;
}

bool SaveKramersKronigTrace(const std::string& source, const graphs::TTraceParams& info,
                            const std::vector<TKkPoint>& measured, const TKkResult& result, bool admittance,
                            std::string& fileName) {
    fileName.clear();
    const size_t n = measured.size();
    // Rejects a result that does not belong to these points, including the empty one left by a
    // failed transform.
    if (n == 0 || result.Re.size() != n || result.MinusIm.size() != n) return false;
    if (!analysis::MakeResultFileName(source, foundation::kToolKramersKronig, info, fileName, true))
        return false;
    std::vector<std::vector<double>> columns(9);
    for (size_t i = 0; i < n; ++i) {
        double re = result.Re[i], minusIm = result.MinusIm[i], modulus = 0, phase = 0;
        foundation::ModulusAndPhase(re, minusIm, modulus, phase);
        columns[0].push_back(measured[i].F);
        columns[1].push_back(re);
        columns[2].push_back(minusIm);
        columns[3].push_back(modulus);
        columns[4].push_back(phase);
        double mRe = measured[i].R, mMinusIm = measured[i].M;
        // Columns 1 to 4 already hold the impedance, so the variables can be reused for the
        // admittance that the deviation columns need.
        if (admittance) {
            KkAdmittanceOf(re, minusIm, re, minusIm);
            KkAdmittanceOf(mRe, mMinusIm, mRe, mMinusIm);
            foundation::ModulusAndPhase(re, minusIm, modulus, phase);
        }
        double mModulus = 0, mPhase = 0;
        foundation::ModulusAndPhase(mRe, mMinusIm, mModulus, mPhase);
        columns[5].push_back(analysis::RelativeDeviation(mRe, re));
        columns[6].push_back(analysis::RelativeDeviation(mMinusIm, minusIm));
        columns[7].push_back(analysis::RelativeDeviation(mModulus, modulus));
        // A plain difference, computed minus measured, so it stays usable for a measured phase of
        // 0.
        columns[8].push_back(phase - mPhase);
    }
    using namespace datafiles;
    // The order of the identifiers must match the order of the columns: five of the impedance,
    // then the deviations of Re, -Im, modulus and phase.
    std::vector<int> vars = {kVarFreq_Hz, kVarReZ_Ohm, kVarMinusImZ_Ohm, kVarAbsZ_Ohm, kVarPhaseZ_deg};
    if (admittance)
        vars.insert(vars.end(), {kKkDeltaReY, kKkDeltaMinusImY, kKkDeltaAbsY, kKkDeltaPhaseY});
    else
        vars.insert(vars.end(), {kKkDeltaReZ, kKkDeltaMinusImZ, kKkDeltaAbsZ, kKkDeltaPhaseZ});
    return analysis::WriteResultFile(fileName, vars, columns,
                                     !analysis::OverwritesWithoutAsking(foundation::kToolKramersKronig));
}

} // namespace lu::simulation
