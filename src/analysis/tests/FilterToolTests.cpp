/*
 * Exercises the filter tool from its numerical core up to its page and its result files. Synthetic
 * signals go through FilterPoints and are compared with values known in closed form, while small
 * tables pin down the progress figures, the error texts and the rounding of window sizes. The page
 * test drives the widgets and their handlers and reads the settings back. The last test runs the
 * whole path: it writes a source file, filters traces that refer to its points, writes the result
 * and reopens it. Its cases share one folder and must run in order, because the second expects the
 * result file left by the first.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <numbers>

#include "analysis/tests/NoAnalysisTargets.h"
#include "ScriptedMessageBoxes.h"
#include "analysis/AnalysisTools.h"
#include "analysis/FilterTool.h"
#include "analysis/FilterToolRun.h"
#include "analysis/ResultFiles.h"
#include "datafiles/DataFileOpen.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/VarIds.h"
#include "TempProgramFolder.h"
#include "platform/MessageBoxService.h"
#include "analysis/ui/FilterToolPage.h"

using namespace lu::analysis;
using lu::foundation::TChannelFilterSettings;

namespace {

// 1025 samples over one second of sin(2 pi 5 t) + 0.5 sin(2 pi 50 t), optionally against a second X.
TFilterInput TwoSines(bool withX) {
    TFilterInput in;
    in.HasX = withX;
    for (int i = 0; i <= 1024; ++i) {
        // Dividing by 1024 is exact in binary, so the grid is perfectly regular. 1024 of these
        // steps span exactly 1 s, which gives a transform with bins 1 Hz apart.
        const double t = i / 1024.0;
        in.Time.push_back(t);
        in.Value.push_back(std::sin(2 * std::numbers::pi * 5 * t) +
                           0.5 * std::sin(2 * std::numbers::pi * 50 * t));
        if (withX) in.X.push_back(1 + 2 * t);
        // The offset of 10 keeps a source index distinct from a position in the vectors, so code
        // that returned k instead of the stored index would fail the checks.
        in.DataIndex.push_back(10 + i);
    }
    return in;
}

TChannelFilterSettings LowPass(float cutoff) {
    TChannelFilterSettings s;
    s.method = kFilterLowPass;
    s.ApoWin = 0; // "Rectangle"
    s.Fc = cutoff;
    return s;
}

} // namespace

TEST(FilterTool, LowPassKeepsTheSlowSineAndWritesOneRecordPerFilteredValue) {
    std::vector<int32_t> stages;
    const TFilterOutput out =
        FilterPoints(TwoSines(false), LowPass(20), TStopToken(), [&](int32_t stage, int32_t) {
            // Returning true lets the filter carry on; the refusal test below returns false to
            // stop it.
            stages.push_back(stage);
            return true;
        });
    // An odd count gives a transform of one value fewer: one record per filtered value.
    ASSERT_EQ(out.Value.size(), 1024u);
    ASSERT_EQ(out.Time.size(), 1024u);
    for (size_t k = 0; k < out.Value.size(); ++k) {
        EXPECT_NEAR(out.Time[k], k / 1024.0, 1e-9);
        // The 20 Hz cutoff lies between the two sines. Both fall on whole bins, 5 and 50, so with
        // the rectangular window neither leaks into its neighbours, and the slow sine comes back
        // within 1e-5.
        EXPECT_NEAR(out.Value[k], std::sin(2 * std::numbers::pi * 5 * out.Time[k]), 1e-5) << k;
        EXPECT_EQ(out.DataIndex[k], static_cast<int32_t>(10 + k));
    }
    // The bin width is 1 / (1024 x 1/1024 s) = 1 Hz, and the Nyquist frequency is half the
    // sampling rate of 1024 Hz.
    EXPECT_NEAR(out.Df, 1.0, 1e-9);
    EXPECT_NEAR(out.Nyquist, 512.0, 1e-9);
    EXPECT_EQ(stages.front(), 1);
    EXPECT_EQ(stages.back(), 2);
}

TEST(FilterTool, ARecordDaysIntoARunIsFilteredAsAtItsStart) {
    const TFilterOutput early = FilterPoints(TwoSines(true), LowPass(20), TStopToken(), {});
    TFilterInput late = TwoSines(true);
    // At this offset a 32-bit float can only step by 1/32 s, which is 32 sample intervals, so the
    // times have to stay in double precision for the grid to survive.
    constexpr double kT0 = 3.6e5; // 100 hours
    for (double& t : late.Time)
        t += kT0;
    const TFilterOutput out = FilterPoints(late, LowPass(20), TStopToken(), {});
    ASSERT_EQ(out.Value.size(), early.Value.size());
    // The step comes from differences of large times, so it must not pick up the rounding of the
    // offset itself.
    EXPECT_NEAR(out.Dt, early.Dt, 1e-12);
    for (size_t k = 0; k < out.Value.size(); ++k) {
        EXPECT_NEAR(out.Time[k], kT0 + early.Time[k], 1e-6) << k;
        EXPECT_NEAR(out.Value[k], early.Value[k], 1e-6) << k;
        EXPECT_NEAR(out.X[k], early.X[k], 1e-6) << k;
        EXPECT_EQ(out.DataIndex[k], early.DataIndex[k]) << k;
    }
}

TEST(FilterTool, AnXOtherThanTimeIsResampledOnTheSameTimeGrid) {
    TChannelFilterSettings s;
    s.method = kFilterMovingAverage;
    s.window = 5;
    TFilterInput in = TwoSines(true);
    // An irregular time grid: the records still lie on the regular one, X interpolated there.
    in.Time[1] = 0.5 / 1024.0;
    const TFilterOutput out = FilterPoints(in, s, TStopToken(), {});
    // The moving average yields a record for each of the 1025 points; it does not lose one as the
    // transform does.
    ASSERT_EQ(out.X.size(), 1025u);
    // Steps of 64 avoid record 1, next to the moved point. Linear interpolation there gives about
    // 1 + 2.67/1024 instead of 1 + 2/1024, far outside the 1e-5 tolerance.
    for (size_t k = 0; k < out.X.size(); k += 64)
        EXPECT_NEAR(out.X[k], 1 + 2 * out.Time[k], 1e-5) << k;
    // Record 1 lies at 1/1024 s, between point 1 at 0.5/1024 and point 2 at 2/1024, so it takes
    // the index of point 1, which is 10 + 1.
    EXPECT_EQ(out.DataIndex[1], 11) << "the last analysed point not later than the record";
}

TEST(FilterTool, RefusalsNameTheirCause) {
    struct TCase {
        TChannelFilterSettings Settings;
        bool Stop;
        const char* Text;
    };
    TChannelFilterSettings invalid;
    invalid.method = 7;
    const TCase cases[] = {
        {LowPass(20), true, "Process stopped by the user"},
        {LowPass(0.5f), false, "Cannot filter data"}, // below the first bin of the transform
        {invalid, false, "Invalid filter method"},
    };
    for (const TCase& c : cases) {
        TStopToken stop;
        try {
            // For the stop case the callback both raises the token and returns false; the other
            // cases let the run continue, so their error comes from the settings alone.
            FilterPoints(TwoSines(false), c.Settings, stop, [&](int32_t, int32_t) {
                if (c.Stop) stop.RequestStop();
                return !c.Stop;
            });
            // Reached only when nothing was thrown, so a refusal that silently turns into a result
            // is reported with the text that was expected.
            ADD_FAILURE() << c.Text;
        } catch (const TFilterError& e) {
            EXPECT_STREQ(e.what(), c.Text);
        }
    }
    // A single point has no time step from which a grid could be built, so it must be refused
    // rather than filtered.
    TFilterInput one;
    one.Time = {0};
    one.Value = {1};
    one.DataIndex = {0};
    EXPECT_THROW(FilterPoints(one, LowPass(20), TStopToken(), {}), TFilterError);
}

TEST(FilterTool, ProgressRunsThroughTwoStagesForTheFrequencyFilters) {
    struct TCase {
        int Method;
        int32_t Stage, Percent;
        const char* Text;
        int Overall;
    };
    // The overall figure moves only when a stage completes: 60 % of stage 1 out of 2 still gives
    // 0, and 100 % gives 50. Out-of-range input is held at 100, as with stage 3 of 2 or 150 % of a
    // single stage. An unknown stage gets the neutral text "Step :".
    const TCase cases[] = {
        {kFilterLowPass, 1, 0, "Fourier Transform :", 0},
        {kFilterLowPass, 1, 60, "Fourier Transform :", 0},
        {kFilterLowPass, 1, 100, "Fourier Transform :", 50},
        {kFilterBandPass, 2, 30, "Inverse Fourier Transform :", 50},
        {kFilterHighPass, 2, 100, "Inverse Fourier Transform :", 100},
        {kFilterBandReject, 3, 10, "Step :", 100},
        {kFilterMovingAverage, 1, 100, "Average :", 100},
        {kFilterSavitzkyGolay, 1, 150, "Filtering data :", 100},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FilterStageText(c.Method, c.Stage), c.Text);
        EXPECT_EQ(FilterOverallPercent(c.Stage, FilterStageCount(c.Method), c.Percent), c.Overall)
            << c.Method << " " << c.Stage << " " << c.Percent;
    }
}

TEST(FilterTool, WindowSizesAreOdd) {
    bool changed = false;
    EXPECT_EQ(OddWindowSize(12, 3, 101, changed), 13);
    EXPECT_TRUE(changed);
    // The flag is still true from the previous call, so this also checks that the function clears
    // it when the size is kept.
    EXPECT_EQ(OddWindowSize(11, 3, 101, changed), 11);
    EXPECT_FALSE(changed);
    EXPECT_EQ(OddWindowSize(102, 3, 101, changed), 101);
    // Rounding 100 up would give 101, beyond the maximum, so an even maximum yields the odd size
    // just below it.
    EXPECT_EQ(OddWindowSize(100, 3, 100, changed), 99);
    // An odd size moves by two and an even one by one, so the result is odd and differs from the
    // input in both cases.
    EXPECT_EQ(LowerOddWindow(11), 9);
    EXPECT_EQ(LowerOddWindow(12), 11);
    EXPECT_EQ(HigherOddWindow(11), 13);
    EXPECT_EQ(HigherOddWindow(12), 13);
}

TEST(FilterToolPage, MethodsShowTheirParametersAndTheWindowStaysOdd) {
    lu::test::TScriptedMessageBoxes boxes;
    lu::test::TTestAnalysisSession fresh;
    TFilterToolPage page(fresh.Session, nullptr);
    // isVisible() is true only when the parents are shown too, so without this call the visibility
    // checks below would fail.
    page.show();
    page.cmboMethod_FIL->setCurrentIndex(kFilterBandPass);
    // The handler is called explicitly after each index change, so the checks do not depend on
    // which combo box signal it is connected to.
    page.cmboMethod_FILClick();
    EXPECT_EQ(page.NbFilterParam_FIL->currentWidget()->objectName(), "Freq");
    EXPECT_TRUE(page.pFcR->isVisible());
    EXPECT_TRUE(page.lFcLmin_FIL->isVisible());
    EXPECT_EQ(page.lFrequencyInfo->text(), "frequency band :");
    page.cmboMethod_FIL->setCurrentIndex(kFilterLowPass);
    page.cmboMethod_FILClick();
    EXPECT_FALSE(page.pFcR->isVisible());
    EXPECT_FALSE(page.lFcLmin_FIL->isVisible());
    EXPECT_EQ(page.lFrequencyInfo->text(), "Cutoff frequency :");
    page.cmboMethod_FIL->setCurrentIndex(kFilterSavitzkyGolay);
    page.cmboMethod_FILClick();
    EXPECT_EQ(page.NbFilterParam_FIL->currentWidget()->objectName(), "FIR");
    EXPECT_TRUE(page.pSavGol->isVisible());

    page.neWindow_FIL->setValue(12);
    // Leaving the field triggers the rounding: 12 becomes 13, and the single beep tells the user
    // that the entry was altered.
    page.neWindow_FILExit();
    EXPECT_EQ(page.neWindow_FIL->value(), 13);
    EXPECT_EQ(boxes.Beeps(), 1);
    QTest::mouseClick(page.sbWinLess_FIL, Qt::LeftButton);
    EXPECT_EQ(page.neWindow_FIL->value(), 11);
    // From 11, two clicks go through 13 to 15, the value that the settings must still carry at the
    // end of the test.
    QTest::mouseClick(page.sbWinMore_FIL, Qt::LeftButton);
    QTest::mouseClick(page.sbWinMore_FIL, Qt::LeftButton);
    EXPECT_EQ(page.neWindow_FIL->value(), 15);

    // The frequencies come back in hertz from their units.
    TChannelFilterSettings s = page.GetFilterSettings();
    s.Fc = 2500;
    s.Fc_unit = 1; // kHz
    // Savitzky-Golay is still the selected method, so this also shows that the frequency fields
    // survive the round trip while another parameter page is in front.
    page.SetFilterSettings(s);
    const TChannelFilterSettings back = page.GetFilterSettings();
    EXPECT_FLOAT_EQ(back.Fc, 2500);
    EXPECT_EQ(back.Fc_unit, 1);
    EXPECT_EQ(back.window, 15);
}

TEST(FilterTool, ATracesPointsAreReadFromItsFileAndTheResultWrittenBesideIt) {
    namespace df = lu::datafiles;
    lu::test::TTempProgramFolder folder;
    lu::test::TScriptedMessageBoxes boxes;
    // 65 points at 0.01 s: Ewe rising, the current a slow sine; cycle 1 then 2.
    std::vector<std::vector<double>> cols(4);
    lu::graphs::TTraceValueDynArray againstEwe, againstTime;
    for (int i = 0; i < 65; ++i) {
        const double t = 0.01 * i, e = 0.1 + 0.002 * i, current = std::sin(2 * std::numbers::pi * t);
        cols[0].push_back(t);
        cols[1].push_back(e);
        cols[2].push_back(current);
        // The cycle changes at point 40, so the first and last records of a result must carry
        // different cycle numbers.
        cols[3].push_back(i < 40 ? 1 : 2);
        // The last member is the index of the point in the file, through which the filter finds
        // the time that a trace against Ewe does not hold.
        againstEwe.push_back({e, current, i, i});
        againstTime.push_back({t, current, i, i});
    }
    const std::string source = folder.Root() + "cv.kxp";
    ASSERT_TRUE(WriteTitledResultFile(
        source, {df::kVarTime_s, df::kVarEwe_V, df::kVarI_mA, df::kVarCycleNumber}, {}, cols));
    df::TFileVarRec header;
    df::TDataFileRec rec;
    ASSERT_TRUE(df::OpenFileData(source, header, rec));
    TChannelFilterSettings s;
    s.method = kFilterMovingAverage;
    struct TCase {
        int XVar;
        const lu::graphs::TTraceValueDynArray* Points;
        std::vector<int> Vars;
    };
    // Against Ewe the result has a time column and an X column. Against time the two coincide, so
    // time is written once and three variables remain.
    const TCase cases[] = {
        {df::kVarEwe_V, &againstEwe, {df::kVarTime_s, df::kVarEwe_V, df::kVarI_mA, df::kVarCycleNumber}},
        {df::kVarTime_s, &againstTime, {df::kVarTime_s, df::kVarI_mA, df::kVarCycleNumber}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.XVar);
        const TFilterOutput out = FilterTracePoints(header, rec, c.XVar, *c.Points, s, TStopToken{}, {});
        ASSERT_FALSE(out.Time.empty());
        EXPECT_NEAR(out.Time.back(), 0.64, 1e-6) << "on the file's times (32-bit)";
        lu::graphs::TTraceParams info;
        info.XVar = static_cast<uint16_t>(c.XVar);
        info.YVar = df::kVarI_mA;
        // The first case has already written cv_filter.kxp, so only the second one is asked a
        // question and needs an answer queued beforehand.
        if (c.XVar == df::kVarTime_s) boxes.Answer({lu::platform::IDOK}); // "Rewrite ... ?"
        TFilterFile file;
        // This call decides on the target and fills in the file description, which the write then
        // uses and updates, so it has to come first.
        ASSERT_TRUE(MayWriteFilterResult(rec, info, file));
        WriteFilterResult(header, rec, info, out, file);
        ASSERT_EQ(file.State, EFilterFile::Written);
        EXPECT_EQ(file.Source, source);
        EXPECT_EQ(file.Name, folder.Root() + "cv_filter.kxp");
        df::TFileVarRec written;
        df::TDataFileRec writtenRec;
        ASSERT_TRUE(df::OpenFileData(file.Name, written, writtenRec));
        EXPECT_EQ(written.NbPoints, static_cast<int32_t>(out.Time.size()));
        ASSERT_EQ(written.NbVar, c.Vars.size());
        for (size_t k = 0; k < c.Vars.size(); ++k)
            EXPECT_EQ(written.VarIds[k], c.Vars[k]);
        int column = 0;
        double first = 0, last = 0;
        // The column is looked up because the cycle number sits at a different position in the two
        // results.
        ASSERT_TRUE(df::FindVarPosition(written, df::kVarCycleNumber, column));
        ASSERT_TRUE(df::GetPointValue(0, column, written, writtenRec, first));
        ASSERT_TRUE(df::GetPointValue(written.NbPoints - 1, column, written, writtenRec, last));
        EXPECT_EQ(first, 1) << "the cycle of each record's source point";
        EXPECT_EQ(last, 2);
    }
    // A point beyond the file, and a file without time.
    lu::graphs::TTraceValueDynArray beyond = againstEwe;
    // The file holds points 0 to 64, so index 65 is the first one past its end. The error quotes
    // this last member and not the 70 before it.
    beyond.push_back({0.3, 0, 70, 65});
    try {
        FilterTracePoints(header, rec, df::kVarEwe_V, beyond, s, TStopToken{}, {});
        ADD_FAILURE();
    } catch (const TFilterError& e) {
        EXPECT_STREQ(e.what(), "Cannot read point #65 time from input file");
    }
    ASSERT_TRUE(WriteTitledResultFile(source, {df::kVarEwe_V, df::kVarI_mA}, {}, {cols[1], cols[2]}));
    // The header and record still describe the four-column file, so they are loaded again after
    // the source is overwritten.
    ASSERT_TRUE(df::OpenFileData(source, header, rec));
    EXPECT_THROW(FilterTracePoints(header, rec, df::kVarEwe_V, againstEwe, s, TStopToken{}, {}),
                 TFilterError);
}
