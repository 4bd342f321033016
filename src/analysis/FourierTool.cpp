/*
 * Turns a sampled curve into its cosine, sine and modulus parts at a list of frequencies, and
 * derives corrosion figures from the first three harmonics of a sine response. ComputeDft puts the
 * samples on a regular grid before it sums; FindHarmonics then picks three entries of its list,
 * CorrosionFromHarmonics turns them into currents and slopes, and CaspResultQuality grades the
 * outcome. The functions share no state: results pass through TDftResult and TCaspResult, and
 * refusals leave as TSpectrumError. The interval check alone talks to the user.
 */
#include "analysis/FourierTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "numerics/VrMathSpectra.h"
#include "numerics/VrMathStats.h"
#include "datafiles/DataFileWriter.h"
#include "datafiles/LeBytes.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "fileio/XLQfileIO.h"
#include "foundation/LuFormat.h"
#include "foundation/LuLOG.h"
#include "foundation/LuMessages.h"
#include "platform/MessageBoxService.h"

namespace lu::analysis {

using namespace numerics;

namespace {

constexpr int32_t kDftMinimumPoints = 10;
constexpr double kDftNyquistTolerance = 1.001;
constexpr double kDftIrregularPercent = 10;
constexpr double kDftHarmonicSpan = 10;     // the harmonic list runs to 10 fs, by tenths of fs
constexpr double kDftHarmonicMatch = 0.1;   // a frequency within a tenth of the step is the harmonic
constexpr double kDftMilliToAmpere = 0.001; // mA to A
constexpr size_t kDftTitleLength = 30;
constexpr double kCaspTruncationShare = 0.1;

std::string DftThreeDecimals(double v) {
    return foundation::FormatPrintf("%.3f", v);
}

} // namespace

std::string MakeSuffixedFileName(const std::string& name, const std::string& suffix) {
    std::string result = name;
    foundation::AddFileNameSuffix(result, suffix, true);
    std::filesystem::path p(result);
    // The comparison is exact, so ".KXP" is rewritten as ".kxp" too, and a name without an
    // extension gains one.
    if (p.extension().string() != ".kxp") p.replace_extension(".kxp");
    return p.string();
}

bool CheckRegularIntervals(const std::vector<float>& x, int32_t n, bool dropLast, bool& warned,
                           const std::string& unit, const std::string& name, bool automatic) {
    n = std::min<int32_t>(n, static_cast<int32_t>(x.size()));
    if (n < 2) return false;
    std::vector<float> d(static_cast<size_t>(n - 1));
    for (int32_t i = 0; i + 1 < n; ++i)
        d[static_cast<size_t>(i)] = x[static_cast<size_t>(i) + 1] - x[static_cast<size_t>(i)];
    double m = 0;
    double s = numerics::MeanStdDev(d, m, true);
    // A pause before the last point would inflate the deviation: intervals of nine times 1 and
    // then 6 average 1.5, 6 lies outside the band, and the nine that remain have no spread. Both m
    // and s are then those of the shortened list.
    if (dropLast && d.size() > 1 && (d.back() < m - s || d.back() > m + s))
        s = numerics::MeanStdDev(std::span<const float>(d.data(), d.size() - 1), m, true);
    // The absolute value serves a descending X, whose mean interval is negative. A mean of 0
    // counts as regular, which avoids the division.
    const double p = m == 0 ? 0 : std::fabs(s * 100 / m);
    if (warned || p <= kDftIrregularPercent || automatic) return true;
    // Set before the question is asked, so the answer does not matter to later calls: even after a
    // No they return true without asking while the flag stays set.
    warned = true;
    // The interval's average and deviation as values of the variable are written everywhere (a number and a
    // prefixed unit: "1.765 mV", not "1.765 e-3 V"); the share of the average is a plain percentage.
    const auto inUnit = [&unit](double v) {
        return unit.empty() ? foundation::FormatFixed(v, 3) : foundation::FormatValueUnit(3, "", unit, v);
    };
    const std::string text =
        "Warning : " + name + " intervals are not regular :\r\n . average = " + inUnit(m) +
        "\r\n . standard deviation = " + inUnit(s) + " = " + foundation::FormatFixed(p, 3) +
        " % of the average\r\n\r\nPerform the analysis ?";
    return foundation::MyMessageBox(text, foundation::kProductCaption,
                                    platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES;
}

// The subtraction is made in double, before the narrowing: near 1e5 neighbouring floats already
// lie about 0.008 apart. An empty list gives an empty one, since front() is reached only inside
// the loop.
std::vector<float> SinglesFromFirst(const std::vector<double>& values) {
    std::vector<float> singles;
    singles.reserve(values.size());
    for (const double v : values)
        singles.push_back(static_cast<float>(v - values.front()));
    return singles;
}

std::string MakeReciprocalTitle(const std::string& name, const std::string& unit) {
    if (name.empty()) return "1/" + unit;
    return unit.empty() ? "1/" + name : "1/" + name + "/(1/" + unit + ")";
}

// Without a name the prefix and suffix go too, so no empty "Re()" appears: "Re(", "I", ")", "mA"
// give "Re(I)/mA", and an empty name leaves "/mA".
std::string MakeWrappedTitle(const std::string& prefix, const std::string& name, const std::string& suffix,
                             const std::string& unit) {
    std::string title = name.empty() ? std::string() : prefix + name + suffix;
    if (!unit.empty()) title += "/" + unit;
    return title;
}

TDftResult ComputeDft(const std::vector<double>& x, const std::vector<double>& y, const TDftParams& params,
                      EDftPage page, const std::string& yName, const std::string& xName,
                      double sineFrequency) {
    const auto n = static_cast<int32_t>(std::min(x.size(), y.size()));
    if (n < kDftMinimumPoints) throw TSpectrumError("The number of selected points must be greater then 10");
    const std::vector<float> xf = SinglesFromFirst(std::vector<double>(x.begin(), x.begin() + n));
    const std::vector<float> yf(y.begin(), y.begin() + n);
    numerics::TDynArrayOfSingle yr;
    int32_t count = n;
    double dt = 0;
    // The count goes in as n and must come back as n, because the window and the sums below rely
    // on a grid of exactly n points spaced dt apart.
    if (!numerics::Resample(yf, xf, n, true, false, yr, count, dt) || count != n)
        throw TSpectrumError("Cannot interpolate " + yName + " at regular " + xName + " intervals");
    yr.resize(static_cast<size_t>(n));
    // The mean goes before the weighting: a constant offset multiplied by the window would spread
    // into the lowest frequencies, where a later subtraction could not remove it.
    numerics::RemoveMean(yr);
    numerics::ApplyWindow(yr, 0, static_cast<float>((n - 1) * dt), static_cast<float>(dt),
                          static_cast<uint8_t>(params.WindowType), false);
    TDftResult r;
    r.Dt = dt;
    r.Fs = 1 / dt;
    r.Nyquist = r.Fs / 2;
    double fmin = params.FreqMin, fmax = params.FreqMax;
    int32_t nf = params.NbFreq;
    // Automatic counts for the Fourier page only; the harmonic analysis goes through the checks
    // below whatever the flag says.
    if (params.Automatic && page == EDftPage::Fourier) {
        fmin = 0;
        fmax = r.Nyquist;
        // About half as many frequencies as points, and an even number: 1023 points give 510, and
        // the minimum of 10 points gives 4.
        nf = 2 * (n / 4);
    } else {
        if (nf == 0) throw TSpectrumError("The number of frequencies cannot be null");
        if (fmin < 0 || fmax < 0) throw TSpectrumError("Frequencies must be positive");
        if (fmax <= fmin) throw TSpectrumError("Freq Max must be superior to Freq Min");
        // The margin of 0.1 % lets through a limit that was rounded up: with a Nyquist frequency
        // of 500 Hz, 500.5 is still accepted.
        if (fmax > kDftNyquistTolerance * r.Nyquist) {
            if (page == EDftPage::Fourier)
                throw TSpectrumError("The maximum frequency cannot exceed " + DftThreeDecimals(r.Nyquist) +
                                     " Hz");
            if (3 * sineFrequency > r.Nyquist)
                throw TSpectrumError("Cannot perform the harmonic analysis.\r\nThe sampling frequency / 2 (" +
                                     DftThreeDecimals(r.Nyquist) +
                                     " Hz) should be greater than 3 times the sinus frequency (" +
                                     DftThreeDecimals(3 * sineFrequency) + " Hz) ");
            // Cuts the list to whole tenths of the sine frequency below Nyquist. With 50 Hz and a
            // sine of 12 Hz, m is 41, so 42 frequencies run up to 49.2 Hz; from a minimum of 0 the
            // step is 1.2 Hz and the harmonics fall on entries 10, 20 and 30. The test above keeps
            // m at 30 or more, so that the third harmonic stays in the list.
            const auto m = static_cast<int32_t>(kDftHarmonicSpan * r.Nyquist / sineFrequency);
            nf = m + 1;
            fmax = m * sineFrequency / kDftHarmonicSpan;
        }
    }
    // Catches a negative count, which the test for zero above lets through, before it sizes the
    // list.
    if (nf < 1) throw TSpectrumError("The number of frequencies cannot be null");
    // A list of one frequency holds the lowest one (its step would divide by zero).
    const double step = nf > 1 ? (fmax - fmin) / (nf - 1) : 0;
    r.FreqMin = fmin;
    r.FreqMax = fmax;
    r.NbFreq = nf;
    r.Freq.resize(static_cast<size_t>(nf));
    for (int32_t i = 0; i < nf; ++i)
        r.Freq[static_cast<size_t>(i)] = fmin + i * step;
    if (!numerics::SpectrumAt(yr, n, dt, r.Freq, r.Cos, r.Sin, r.Modulus, nf))
        throw TSpectrumError("Cannot calculate the DFT");
    return r;
}

TDftColumns PlanDftColumns(int xVar, const std::string& xName, const std::string& xUnit, int yVar,
                           const std::string& yName, const std::string& yUnit) {
    TDftColumns c;
    auto custom = [&c](const std::string& title) {
        // The id follows the number of titles so far, so ids and titles stay in step: the real
        // part is the first custom variable beside a frequency column, the second after a
        // reciprocal title.
        c.Vars.push_back(datafiles::kVarCustom01 + static_cast<int>(c.Titles.size()));
        c.Titles.push_back(title.substr(0, kDftTitleLength));
    };
    if (xVar == datafiles::kVarTime_s || xUnit == "s")
        c.Vars.push_back(datafiles::kVarFreq_Hz);
    else
        custom(MakeReciprocalTitle(xName, xUnit));
    custom(MakeWrappedTitle("Re(", yName, ")", yUnit));
    custom(MakeWrappedTitle("Im(", yName, ")", yUnit));
    if (yVar == datafiles::kVarEwe_V) {
        c.Vars.push_back(datafiles::kVarAbsEwe_V);
    } else if (yVar == datafiles::kVarI_mA) {
        c.Vars.push_back(datafiles::kVarAbsI_A);
        // Only the modulus column is in amperes; the real and imaginary parts keep the trace's
        // unit. A modulus of 2 mA becomes 0.002.
        c.ModulusFactor = kDftMilliToAmpere;
    } else {
        custom(MakeWrappedTitle("|", yName, "|", yUnit));
    }
    return c;
}

void FindHarmonics(const TDftResult& dft, double fs, double& i1, double& i2, double& i3) {
    const double h = dft.NbFreq > 1 ? (dft.FreqMax - dft.FreqMin) / (dft.NbFreq - 1) : 0;
    bool f1 = false, f2 = false, f3 = false;
    for (size_t i = 0; i < dft.Freq.size() && !(f1 && f2 && f3); ++i) {
        const double f = dft.Freq[i];
        // The comparison is strict, so a list of one frequency, whose step is 0, matches nothing
        // and ends in the error below.
        if (std::fabs(f - fs) < kDftHarmonicMatch * h) {
            i1 = 2 * dft.Sin[i];
            f1 = true;
        } else if (std::fabs(f - 2 * fs) < kDftHarmonicMatch * h) {
            // The second harmonic is read from the cosine part and the others from the sine parts,
            // because the square of a sine holds a cosine at twice its frequency and its cube a
            // sine at three times.
            i2 = 2 * dft.Cos[i];
            f2 = true;
        } else if (std::fabs(f - 3 * fs) < kDftHarmonicMatch * h) {
            i3 = 2 * dft.Sin[i];
            f3 = true;
        }
    }
    if (!(f1 && f2 && f3)) throw TSpectrumError("Do not find harmonics");
}

TCaspResult CorrosionFromHarmonics(double i1, double i2, double i3, double vaMilliVolt) {
    TCaspResult r;
    r.I1 = i1;
    r.I2 = i2;
    r.I3 = i3;
    const double va = vaMilliVolt * 0.001;
    // A cubic term adds to i1 three times what it takes from i3, so this sum leaves the linear
    // response alone.
    const double a = i1 + 3 * i3;
    r.B = -i2 * i2 - 2 * i3 * a;
    // The absolute value keeps the root real when B is negative; the figures are then still filled
    // in, and CaspResultQuality marks them by the sign of B. With i1 = 1, i2 = 0, i3 = -0.01 and
    // 10 mV, a is 0.97, B 0.0194, c about 0.482, Icorr about 0.975 and both slopes about 49.7 per
    // volt.
    const double c = 2 * std::sqrt(3 * std::fabs(r.B));
    r.Icorr = a * a / (2 * c);
    r.Ba = (c - 2 * i2) / (a * va);
    r.Bc = (c + 2 * i2) / (a * va);
    r.BetaA = std::log(10.0) / r.Ba;
    r.BetaC = std::log(10.0) / r.Bc;
    // The error grows with the square of slope times amplitude: 49.7 per volt at 0.01 V gives
    // about 2.5 %. The steeper branch decides.
    const double ea = kCaspTruncationShare * (r.Ba * va) * (r.Ba * va);
    const double ec = kCaspTruncationShare * (r.Bc * va) * (r.Bc * va);
    r.ErrorPercent = 100 * std::max(ea, ec);
    return r;
}

int CaspResultQuality(const TCaspResult& r) {
    constexpr double kCaspRedError = 50, kCaspMaroonError = 30;
    if (r.B < 0 || r.ErrorPercent >= kCaspRedError) return 2;
    return r.ErrorPercent >= kCaspMaroonError ? 1 : 0;
}

} // namespace lu::analysis
