/*
 * Checks the Fourier and harmonic analysis on signals whose spectrum is known beforehand, then the
 * pages that drive it. Most cases sample a function into two vectors, build a frequency list and
 * either read the spectrum or compare the text of the refusal. The corrosion case carries such a
 * spectrum one step further, from harmonic amplitudes to fitted parameters. The last cases create
 * real widgets and look at which of them are enabled.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>

#include "analysis/tests/NoAnalysisTargets.h"
#include "ScriptedMessageBoxes.h"
#include "analysis/FourierTool.h"
#include "analysis/ResultFiles.h"
#include "analysis/ui/CaspFitPage.h"
#include "analysis/ui/FourierToolPage.h"
#include "datafiles/DataModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "platform/MessageBoxService.h"

using namespace lu::analysis;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// n samples x = i dt of y(x).
void Sampled(int n, double dt, double (*y)(double), std::vector<double>& xs, std::vector<double>& ys) {
    xs.clear();
    ys.clear();
    for (int i = 0; i < n; ++i) {
        xs.push_back(i * dt);
        ys.push_back(y(i * dt));
    }
}

// Automatic has to be false for the three numbers to count; a default TDftParams lets the
// computation choose the list itself.
TDftParams Manual(double fmin, double fmax, int32_t n) {
    TDftParams p;
    p.Automatic = false;
    p.FreqMin = fmin;
    p.FreqMax = fmax;
    p.NbFreq = n;
    return p;
}

// Turns the exception into its text so that a refusal can be compared in one line; an empty string
// means the input was accepted. Only TSpectrumError is caught, so another kind of exception still
// fails the test.
std::string DftRefusal(const std::vector<double>& x, const std::vector<double>& y, const TDftParams& p,
                       EDftPage page = EDftPage::Fourier, double fs = 0) {
    try {
        ComputeDft(x, y, p, page, "I", "time", fs);
    } catch (const TSpectrumError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(FourierTool, SineAtAListedFrequencyHasHalfItsAmplitude) {
    std::vector<double> x, y;
    // 1000 samples 1 ms apart span 1 s, in which 50 Hz makes 50 whole periods. The list of 101
    // frequencies from 0 to 100 Hz has a step of 1 Hz, so an index is also a frequency, and the
    // neighbours at 49 and 51 Hz are practically zero.
    Sampled(
        1000, 0.001, [](double t) { return 0.01 * std::sin(kTwoPi * 50 * t); }, x, y);
    const TDftResult r = ComputeDft(x, y, Manual(0, 100, 101), EDftPage::Fourier, "Ewe", "time");
    ASSERT_EQ(r.Freq.size(), 101u);
    EXPECT_NEAR(r.Freq[50], 50, 1e-9);
    EXPECT_NEAR(r.Modulus[50], 0.005, 1e-4 * 0.01);
    EXPECT_LT(r.Modulus[49], 1e-4 * 0.01);
    EXPECT_LT(r.Modulus[51], 1e-4 * 0.01);
    EXPECT_NEAR(r.Fs, 1000, 1e-4) << "times are 32-bit floats";
    EXPECT_NEAR(r.Nyquist, 500, 1e-4);
}

TEST(FourierTool, AutomaticListRunsFromZeroToNyquist) {
    std::vector<double> x, y;
    Sampled(
        10, 0.5, [](double t) { return std::cos(t); }, x, y);
    const TDftResult r = ComputeDft(x, y, TDftParams{}, EDftPage::Fourier, "Ewe", "time");
    // Samples 0.5 s apart mean 2 Hz, hence a Nyquist frequency of 1 Hz. Ten points give 2 x (10
    // div 4) = 4 frequencies: 0, 1/3, 2/3 and 1 Hz.
    ASSERT_EQ(r.Freq.size(), 4u) << "2 x (N div 4)";
    EXPECT_DOUBLE_EQ(r.Freq.front(), 0);
    EXPECT_NEAR(r.Freq.back(), 1.0, 1e-12);
    EXPECT_NEAR(r.Freq[1], 1.0 / 3, 1e-12);
    // One frequency holds the lowest one.
    const TDftResult one = ComputeDft(x, y, Manual(0.25, 0.5, 1), EDftPage::Fourier, "Ewe", "time");
    ASSERT_EQ(one.Freq.size(), 1u);
    EXPECT_DOUBLE_EQ(one.Freq[0], 0.25);
}

TEST(FourierTool, FrequencyListsAreCheckedInOrder) {
    std::vector<double> x, y;
    Sampled(
        100, 0.01, [](double t) { return std::sin(kTwoPi * t); }, x, y); // fN = 50 Hz
    EXPECT_EQ(DftRefusal(x, y, Manual(0, 10, 0)), "The number of frequencies cannot be null");
    EXPECT_EQ(DftRefusal(x, y, Manual(-1, 10, 5)), "Frequencies must be positive");
    EXPECT_EQ(DftRefusal(x, y, Manual(10, 10, 5)), "Freq Max must be superior to Freq Min");
    // 50.1 Hz lies 0.2 % above the Nyquist frequency and is refused, while the 50.04 Hz of the
    // next check lies 0.08 % above it and passes.
    EXPECT_EQ(DftRefusal(x, y, Manual(0, 50.1, 5)), "The maximum frequency cannot exceed 50.000 Hz");
    EXPECT_EQ(DftRefusal(x, y, Manual(0, 50.04, 5)), "") << "0.1 % above the Nyquist frequency is accepted";
    std::vector<double> few(x.begin(), x.begin() + 9), fewY(y.begin(), y.begin() + 9);
    EXPECT_EQ(DftRefusal(few, fewY, TDftParams{}), "The number of selected points must be greater then 10");
    // The harmonic analysis: below 6 fs refused, between 6 fs and 20 fs the list stops below fN.
    EXPECT_EQ(
        DftRefusal(x, y, Manual(0, 200, 101), EDftPage::Harmonics, 20),
        "Cannot perform the harmonic analysis.\r\nThe sampling frequency / 2 (50.000 Hz) should be greater "
        "than 3 times the sinus frequency (60.000 Hz) ");
    // The list asked for has a step of 120 / 100 = 1.2 Hz, which is fs / 10. The multiple 41 x 1.2
    // = 49.2 Hz still fits below 50 Hz and 42 x 1.2 = 50.4 Hz does not, so 42 values remain,
    // counting 0.
    const TDftResult h = ComputeDft(x, y, Manual(0, 120, 101), EDftPage::Harmonics, "I", "time", 12);
    EXPECT_EQ(h.NbFreq, 42) << "the multiples of fs / 10 up to 49.2 Hz";
    EXPECT_NEAR(h.FreqMax, 49.2, 1e-9);
    EXPECT_EQ(DftRefusal(x, y, Manual(0, 0, 101), EDftPage::Harmonics, 0),
              "Freq Max must be superior to Freq Min");
}

TEST(FourierTool, DftColumnsFollowTheTraceVariables) {
    struct TCase {
        int XVar;
        const char *XName, *XUnit;
        int YVar;
        const char *YName, *YUnit;
        std::vector<int> Vars;
        std::vector<std::string> Titles;
        double Factor;
    };
    // In these rows the titles belong to ids 134 to 136, in order. With time as x the list starts
    // with the untitled id 32; with Ewe as x the reciprocal takes 134 and moves the real and
    // imaginary parts to 135 and 136. The factor is 0.001 in the rows that end with id 34 and 1 in
    // the others.
    const TCase cases[] = {
        {4, "time", "s", 6, "Ewe", "V", {32, 134, 135, 33}, {"Re(Ewe)/V", "Im(Ewe)/V"}, 1},
        {4, "time", "s", 8, "I", "mA", {32, 134, 135, 34}, {"Re(I)/mA", "Im(I)/mA"}, 0.001},
        {4, "time", "s", 11, "<I>", "mA", {32, 134, 135, 136}, {"Re(<I>)/mA", "Im(<I>)/mA", "|<I>|/mA"}, 1},
        {6, "Ewe", "V", 8, "I", "mA", {134, 135, 136, 34}, {"1/Ewe/(1/V)", "Re(I)/mA", "Im(I)/mA"}, 0.001},
    };
    for (const TCase& c : cases) {
        const TDftColumns cols = PlanDftColumns(c.XVar, c.XName, c.XUnit, c.YVar, c.YName, c.YUnit);
        EXPECT_EQ(cols.Vars, c.Vars) << c.YName;
        EXPECT_EQ(cols.Titles, c.Titles) << c.YName;
        EXPECT_DOUBLE_EQ(cols.ModulusFactor, c.Factor);
    }
    EXPECT_EQ(MakeReciprocalTitle("", "V"), "1/V");
    EXPECT_EQ(MakeReciprocalTitle("x", ""), "1/x");
    // An empty name drops the bars around it too, and only the unit is left.
    EXPECT_EQ(MakeWrappedTitle("|", "", "|", "V"), "/V");
    EXPECT_EQ(MakeSuffixedFileName("/d/run.kxr", "_dft"), "/d/run_dft.kxp");
    // A name that already ends in the suffix is kept, so repeated runs do not pile up suffixes.
    EXPECT_EQ(MakeSuffixedFileName("/d/run_dft.kxp", "_dft"), "/d/run_dft.kxp");
}

TEST(FourierTool, TitledResultFilesKeepTheirTitlesAndPoints) {
    QTemporaryDir dir;
    const std::string name = dir.path().toStdString() + "/run_dft.kxp";
    const std::string longTitle(40, 'a');
    // Three columns but two titles: they go to the last two variables. The third column has only
    // two values, which limits the file to two points, and the title of 40 letters comes back cut
    // to 30.
    ASSERT_TRUE(WriteTitledResultFile(name, {32, 134, 135}, {"Re(I)/mA", longTitle},
                                      {{1, 2, 3}, {0.5, 0.25, 0.125}, {7, 8}}));
    lu::datafiles::TTextIDstrDynArray titles;
    ASSERT_TRUE(lu::datafiles::LoadFileCustomUnits(name, titles));
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], std::string(30, 'a'));
    lu::datafiles::TFileVarRec header;
    lu::datafiles::TDataFileRec rec;
    ASSERT_TRUE(lu::datafiles::OpenFileData(name, header, rec));
    EXPECT_EQ(header.NbPoints, 2) << "the shortest column";
    double v = 0;
    // Points count from 0 and columns from 1: point 1 of column 2 is the second value of the
    // second vector, 0.25.
    ASSERT_TRUE(lu::datafiles::GetPointValue(1, 2, header, rec, v));
    EXPECT_DOUBLE_EQ(v, 0.25);
    // A file that cannot be made: the caller that takes the reason gets it (and tells it itself).
    std::string failure;
    EXPECT_FALSE(
        WriteTitledResultFile(dir.path().toStdString() + "/missing/x.kxp", {32}, {}, {{1}}, &failure));
    EXPECT_EQ(failure.rfind("Cannot create ", 0), 0u) << failure;
}

TEST(FourierTool, IrregularIntervalsAreQuestionedOnce) {
    lu::test::TScriptedMessageBoxes boxes;
    // The intervals of the last list are 1, 2, 1, 3, 1. The middle list is regular apart from its
    // final step of 5, which the third argument leaves out.
    std::vector<float> regular{0, 1, 2, 3, 4, 5}, paused{0, 1, 2, 3, 4, 9}, irregular{0, 1, 3, 4, 7, 8};
    bool warned = false;
    EXPECT_TRUE(CheckRegularIntervals(regular, 6, false, warned, "s", "time", false));
    EXPECT_TRUE(CheckRegularIntervals(paused, 6, true, warned, "s", "time", false))
        << "the last pause left out";
    EXPECT_TRUE(CheckRegularIntervals(irregular, 6, false, warned, "s", "time", true)) << "automatic";
    EXPECT_TRUE(boxes.Shown().empty());
    // The answer must be queued before the call that opens the box.
    boxes.Answer({lu::platform::IDNO});
    EXPECT_FALSE(CheckRegularIntervals(irregular, 6, false, warned, "s", "time", false));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text.rfind("Warning : time intervals are not regular :\r\n . average = ", 0),
              0u);
    EXPECT_NE(boxes.Shown()[0].Text.find("% of the average\r\n\r\nPerform the analysis ?"),
              std::string::npos);
    // The flag set by the question silences later ones, and the same times now pass although the
    // answer was No. The flag has to be reset before the user can be asked again.
    EXPECT_TRUE(CheckRegularIntervals(irregular, 6, false, warned, "s", "time", false)) << "asked once";
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(CheckRegularIntervals(regular, 1, false, warned, "s", "time", false));
}

TEST(CaspFit, HarmonicsOfATafelCurrentGiveItsCorrosionParameters) {
    // Icorr 34 uA, beta a 80 mV, beta c 190 mV under a 10 mV sine at 1 Hz: 1000 points over 10 periods.
    std::vector<double> x, y;
    // Ten whole periods in 10 s keep the harmonics apart. The list has a step of 0.1 Hz, so 1, 2
    // and 3 Hz stand at indexes 10, 20 and 30.
    Sampled(
        1000, 0.01,
        [](double t) {
            const double eta = 0.010 * std::sin(kTwoPi * t);
            return 0.034 * (std::pow(10, eta / 0.080) - std::pow(10, -eta / 0.190));
        },
        x, y);
    const TDftResult r = ComputeDft(x, y, Manual(0, 10, 101), EDftPage::Harmonics, "I", "time", 1);
    double i1 = 0, i2 = 0, i3 = 0;
    FindHarmonics(r, 1, i1, i2, i3);
    const TCaspResult c = CorrosionFromHarmonics(i1, i2, i3, 10);
    EXPECT_NEAR(c.Icorr, 0.034, 0.005 * 0.034);
    EXPECT_NEAR(c.BetaA, 0.080, 0.01 * 0.080);
    EXPECT_NEAR(c.BetaC, 0.190, 0.02 * 0.190);
    EXPECT_NEAR(c.ErrorPercent, 0.83, 0.05);
    EXPECT_EQ(CaspResultQuality(c), 0);
    // Each variant changes only what it tests: a negative B gives quality 2, and a positive B with
    // an error of 35 % gives 1.
    TCaspResult red = c;
    red.B = -1;
    EXPECT_EQ(CaspResultQuality(red), 2);
    red.B = 1;
    red.ErrorPercent = 35;
    EXPECT_EQ(CaspResultQuality(red), 1);
    TDftResult none = r;
    // Five frequencies end at 0.4 Hz, below even the first harmonic, so the search has to throw.
    none.Freq.resize(5);
    EXPECT_THROW(FindHarmonics(none, 1, i1, i2, i3), TSpectrumError);
}

TEST(FourierToolPage, FrequencyEditsOnlyWithoutAuto) {
    lu::test::TTestAnalysisSession fresh;
    TFourierToolPage page(fresh.Session, nullptr);
    page.LoadSettings();
    page.cbFreqAuto_FOUR->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand here; the click() calls
    // further down run it by themselves.
    page.cbFreqAuto_FOURClick();
    page.show();
    const std::vector<QWidget*> edits{page.neFreqMin_FOUR, page.neFreqMax_FOUR, page.neNbFreq_FOUR};
    for (QWidget* w : edits)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    page.cbFreqAuto_FOUR->click();
    ASSERT_FALSE(page.cbFreqAuto_FOUR->isChecked());
    for (QWidget* w : edits)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    page.cbFreqAuto_FOUR->click();
    for (QWidget* w : edits)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST(CaspFitPage, InputEditsFollowAutoDetectAndTheCalculation) {
    lu::test::TTestAnalysisSession fresh;
    TCaspFitPage page(fresh.Session, nullptr);
    page.show();
    page.cbAutoDetect_HAR->setChecked(true);
    EXPECT_FALSE(page.neE0_HAR->isEnabled());
    EXPECT_FALSE(page.nefs_HAR->isEnabled());
    page.cbAutoDetect_HAR->click();
    EXPECT_TRUE(page.neE0_HAR->isEnabled());
    EXPECT_TRUE(page.nefs_HAR->isEnabled());
    // During a calculation nothing can be edited; afterwards the edits follow the check box again.
    page.EnableDFTControls(false);
    EXPECT_FALSE(page.cbAutoDetect_HAR->isEnabled());
    EXPECT_FALSE(page.neE0_HAR->isEnabled());
    EXPECT_FALSE(page.nefs_HAR->isEnabled());
    // The box was unchecked by the click above, so enabling the controls must give the edits back
    // as well.
    page.EnableDFTControls(true);
    EXPECT_TRUE(page.cbAutoDetect_HAR->isEnabled());
    EXPECT_TRUE(page.nefs_HAR->isEnabled());

    EXPECT_FALSE(page.img_HAR->pixmap().isNull());
    int deltas = 0, betas = 0;
    // Each comparison adds 0 or 1, which counts the labels whose whole text is the Greek letter.
    for (const QLabel* l : page.findChildren<QLabel*>()) {
        deltas += l->text() == QString(QChar(0x03B4));
        betas += l->text() == QString(QChar(0x03B2));
    }
    EXPECT_EQ(deltas, 3) << "I1, I2, I3";
    EXPECT_EQ(betas, 2) << "a, c";
}
