#pragma once
// The Fourier transform of a trace at a list of frequencies (direct sums, so any frequency may be asked),
// the harmonic analysis of a sinusoidal polarisation that builds on it, and what the spectral tools share:
// the regular-interval check, the names of their result files and the writer of files with custom titles.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/VrMathTypes.h"

namespace lu::analysis {

using namespace numerics;

// A refusal of a spectral tool; its text is shown followed by " !".
struct TSpectrumError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The name with the suffix before its extension (not twice) and the extension ".kxp".
std::string MakeSuffixedFileName(const std::string& name, const std::string& suffix);

// Whether the n values are regularly spaced enough to be analysed: a spread of the intervals above 10 % of
// their mean asks "Warning : <name> intervals are not regular : ..." (Yes/No), at most once while `warned`
// stays set and never when `automatic`. With `dropLast` a last interval outside mean +- deviation (a pause
// before the last point) is left out. False for fewer than 2 values or a No.
bool CheckRegularIntervals(const std::vector<float>& x, int32_t n, bool dropLast, bool& warned,
                           const std::string& unit, const std::string& name, bool automatic);

// The values from the first one, as 32-bit floats: times days into a run (1e5 s and more) sampled every
// 0.1 s keep their regular intervals, which 32-bit absolute times lose.
std::vector<float> SinglesFromFirst(const std::vector<double>& values);

// "1/" name "/(1/" unit ")" (only "1/" unit without a name), and prefix name suffix "/" unit.
std::string MakeReciprocalTitle(const std::string& name, const std::string& unit);
std::string MakeWrappedTitle(const std::string& prefix, const std::string& name, const std::string& suffix,
                             const std::string& unit);

// The parameters of one transform.
struct TDftParams {
    int32_t WindowType = 0;
    bool Automatic = true;
    double FreqMin = 0, FreqMax = 1000;
    int32_t NbFreq = 1024;
};
// Which list rule applies: the Fourier tool's or the harmonic analysis' (which shortens the list to the
// Nyquist frequency by tenths of the sine frequency).
enum class EDftPage { Fourier, Harmonics };
struct TDftResult {
    double Dt = 0, Fs = 0, Nyquist = 0;
    double FreqMin = 0, FreqMax = 0;
    int32_t NbFreq = 0;
    numerics::DVector Freq, Cos, Sin, Modulus;
};
// Resamples y onto a regular x grid, removes its mean, weights it, and sums at each frequency of the list.
// `sineFrequency` is the harmonic analysis' fs (its list runs to 10 fs). Raises TSpectrumError with the
// tool's texts (without the final " !").
TDftResult ComputeDft(const std::vector<double>& x, const std::vector<double>& y, const TDftParams& params,
                      EDftPage page, const std::string& yName, const std::string& xName,
                      double sineFrequency = 0);

// The columns of the "_dft" file: frequency, cosine and sine parts, modulus (ids and custom titles).
struct TDftColumns {
    std::vector<int> Vars;
    std::vector<std::string> Titles; // of the custom variables 134.. in column order
    double ModulusFactor = 1;
};
TDftColumns PlanDftColumns(int xVar, const std::string& xName, const std::string& xUnit, int yVar,
                           const std::string& yName, const std::string& yUnit);

// The harmonic analysis of a current record under a sine of amplitude va (mV) and frequency fs.
struct TCaspResult {
    double I1 = 0, I2 = 0, I3 = 0;  // mA
    double Icorr = 0;               // mA
    double Ba = 0, Bc = 0;          // 1/V
    double BetaA = 0, BetaC = 0;    // V
    double B = 0, ErrorPercent = 0; // the radicand's sign decides the colour
};
// I1, I2 and I3 from the parts at fs, 2 fs and 3 fs of the list (within a tenth of its step); raises
// "Do not find harmonics".
void FindHarmonics(const TDftResult& dft, double fs, double& i1, double& i2, double& i3);
TCaspResult CorrosionFromHarmonics(double i1, double i2, double i3, double vaMilliVolt);
// 0 normal, 1 maroon (error from 30 to 50 %), 2 red (B < 0 or error of 50 % and more).
int CaspResultQuality(const TCaspResult& r);

} // namespace lu::analysis
