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
#include "analysis/ui/FilterToolPage.h"

using namespace lu::analysis;
using lu::foundation::TChannelFilterSettings;

namespace {

// 1025 samples over one second of sin(2 pi 5 t) + 0.5 sin(2 pi 50 t), optionally against a second X.
TFilterInput TwoSines(bool withX) {
    TFilterInput in;
    in.HasX = withX;
    for (int i = 0; i <= 1024; ++i) {
        const double t = i / 1024.0;
        in.Time.push_back(t);
        in.Value.push_back(std::sin(2 * std::numbers::pi * 5 * t) +
                           0.5 * std::sin(2 * std::numbers::pi * 50 * t));
        if (withX) in.X.push_back(1 + 2 * t);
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
            stages.push_back(stage);
            return true;
        });
    // An odd count gives a transform of one value fewer: one record per filtered value.
    ASSERT_EQ(out.Value.size(), 1024u);
    ASSERT_EQ(out.Time.size(), 1024u);
    for (size_t k = 0; k < out.Value.size(); ++k) {
        EXPECT_NEAR(out.Time[k], k / 1024.0, 1e-9);
        EXPECT_NEAR(out.Value[k], std::sin(2 * std::numbers::pi * 5 * out.Time[k]), 1e-5) << k;
        EXPECT_EQ(out.DataIndex[k], static_cast<int32_t>(10 + k));
    }
    EXPECT_NEAR(out.Df, 1.0, 1e-9);
    EXPECT_NEAR(out.Nyquist, 512.0, 1e-9);
    EXPECT_EQ(stages.front(), 1);
    EXPECT_EQ(stages.back(), 2);
}

TEST(FilterTool, AnXOtherThanTimeIsResampledOnTheSameTimeGrid) {
    TChannelFilterSettings s;
    s.method = kFilterMovingAverage;
    s.window = 5;
    TFilterInput in = TwoSines(true);
    // An irregular time grid: the records still lie on the regular one, X interpolated there.
    in.Time[1] = 0.5 / 1024.0;
    const TFilterOutput out = FilterPoints(in, s, TStopToken(), {});
    ASSERT_EQ(out.X.size(), 1025u);
    for (size_t k = 0; k < out.X.size(); k += 64)
        EXPECT_NEAR(out.X[k], 1 + 2 * out.Time[k], 1e-5) << k;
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
            FilterPoints(TwoSines(false), c.Settings, stop, [&](int32_t, int32_t) {
                if (c.Stop) stop.RequestStop();
                return !c.Stop;
            });
            ADD_FAILURE() << c.Text;
        } catch (const TFilterError& e) {
            EXPECT_STREQ(e.what(), c.Text);
        }
    }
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
    EXPECT_EQ(OddWindowSize(11, 3, 101, changed), 11);
    EXPECT_FALSE(changed);
    EXPECT_EQ(OddWindowSize(102, 3, 101, changed), 101);
    EXPECT_EQ(OddWindowSize(100, 3, 100, changed), 99);
    EXPECT_EQ(LowerOddWindow(11), 9);
    EXPECT_EQ(LowerOddWindow(12), 11);
    EXPECT_EQ(HigherOddWindow(11), 13);
    EXPECT_EQ(HigherOddWindow(12), 13);
}

TEST(FilterToolPage, MethodsShowTheirParametersAndTheWindowStaysOdd) {
    lu::test::TScriptedMessageBoxes boxes;
    lu::test::TTestAnalysisSession fresh;
    TFilterToolPage page(fresh.Session, nullptr);
    page.show();
    page.cmboMethod_FIL->setCurrentIndex(kFilterBandPass);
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
    page.neWindow_FILExit();
    EXPECT_EQ(page.neWindow_FIL->value(), 13);
    EXPECT_EQ(boxes.Beeps(), 1);
    QTest::mouseClick(page.sbWinLess_FIL, Qt::LeftButton);
    EXPECT_EQ(page.neWindow_FIL->value(), 11);
    QTest::mouseClick(page.sbWinMore_FIL, Qt::LeftButton);
    QTest::mouseClick(page.sbWinMore_FIL, Qt::LeftButton);
    EXPECT_EQ(page.neWindow_FIL->value(), 15);

    // The frequencies come back in hertz from their units.
    TChannelFilterSettings s = page.GetFilterSettings();
    s.Fc = 2500;
    s.Fc_unit = 1; // kHz
    page.SetFilterSettings(s);
    const TChannelFilterSettings back = page.GetFilterSettings();
    EXPECT_FLOAT_EQ(back.Fc, 2500);
    EXPECT_EQ(back.Fc_unit, 1);
    EXPECT_EQ(back.window, 15);
}
