// The duration control, offscreen: units, values and the "hms" editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include "editors/ui/TimeEditCombo.h"
#include "foundation/LuException.h"
#include "foundation/LuFormat.h"
#include "foundation/ui/NumEdit.h"

using lu::editors::TTimeEditCombo;

namespace {

class TimeEditCombo : public ::testing::Test {
protected:
    void SetUp() override {
        SavedSeparator = lu::foundation::DecimalSeparator();
        lu::foundation::SetDecimalSeparator('.');
    }
    void TearDown() override {
        lu::foundation::SetDecimalSeparator(SavedSeparator);
        lu::foundation::AsciiMicro = false;
    }
    // Picks the unit in the list as a user does (the activation signal, not SetTimeUnit).
    static void PickUnit(TTimeEditCombo& control, const char* text) {
        QComboBox* list = control.findChild<QComboBox*>("cmboUnit");
        const int index = list->findText(text);
        ASSERT_GE(index, 0);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    char SavedSeparator = '.';
};

TEST_F(TimeEditCombo, NewControlShowsSecondsAndZero) {
    TTimeEditCombo control;
    EXPECT_EQ(control.GetTimeUnit(), 3);
    EXPECT_EQ(control.GetValue(), 0.0);
    ASSERT_NE(control.findChild<lu::foundation::TNumEdit*>("neValue"), nullptr);
    EXPECT_EQ(control.findChild<QComboBox*>("cmboUnit")->currentText(), "sec");
    EXPECT_EQ(control.findChild<QComboBox*>("cmboUnit")->itemText(0), QString::fromUtf8("\xC2\xB5s"));
}

TEST_F(TimeEditCombo, HmsShowsAndReadsSeconds) {
    TTimeEditCombo control;
    control.SetTimeUnit(6);
    EXPECT_EQ(control.findChild<lu::foundation::TNumEdit*>("neValue"), nullptr);
    control.SetValue(3725);
    ASSERT_NE(control.MaskEdit(), nullptr);
    EXPECT_EQ(control.MaskEdit()->text(), "01:02:05");
    EXPECT_EQ(control.GetValue(), 3725.0);
    EXPECT_EQ(control.GetTimeUnit(), 6);

    // A hundred hours or more: what is shown is what is read back.
    control.SetValue(360000);
    EXPECT_EQ(control.MaskEdit()->text(), "100:00:00");
    EXPECT_EQ(control.GetValue(), 360000.0);
    control.SetValue(3725);
    EXPECT_EQ(control.MaskEdit()->text(), "01:02:05");
    // Fractions of a second are not shown: a duration given and not changed since comes back whole.
    control.SetValue(90.25);
    EXPECT_EQ(control.MaskEdit()->text(), "00:01:30");
    EXPECT_EQ(control.GetValue(), 90.25);
}

TEST_F(TimeEditCombo, TypedHmsTextIsRead) {
    TTimeEditCombo control;
    control.SetTimeUnit(6);
    control.SetValue(0.5); // shown as 00:00:00, then typed over
    control.show();
    QLineEdit* mask = control.findChild<QLineEdit*>("meHms");
    ASSERT_NE(mask, nullptr);
    mask->setFocus();
    mask->selectAll();
    QTest::keyClicks(mask, "020304");
    QTest::keyClick(mask, Qt::Key_Return);
    EXPECT_EQ(control.GetValue(), 2 * 3600 + 3 * 60 + 4.0);
}

TEST_F(TimeEditCombo, NegativeValueSelectsSeconds) {
    for (int unit : {0, 1, 4, 6}) {
        TTimeEditCombo control;
        control.SetTimeUnit(unit);
        control.SetValue(-1);
        EXPECT_EQ(control.GetTimeUnit(), 3) << unit;
        EXPECT_EQ(control.GetValue(), 0.0) << unit;
    }
}

TEST_F(TimeEditCombo, ChangingTheUnitClearsTheValue) {
    TTimeEditCombo control;
    control.SetValue(2.5);
    EXPECT_EQ(control.GetValue(), 2.5);
    PickUnit(control, "ms");
    EXPECT_EQ(control.GetTimeUnit(), 4);
    EXPECT_EQ(control.GetValue(), 0.0);
    // Shown with the unit's three decimals; not changed since, the value comes back as it was given.
    control.SetValue(12.3456);
    EXPECT_EQ(control.NumEdit()->Text(), "12.346");
    EXPECT_EQ(control.GetValue(), 12.3456);
    PickUnit(control, "days");
    control.SetValue(3);
    EXPECT_EQ(control.GetValue(), 3.0);
}

TEST_F(TimeEditCombo, UnknownUnitLeavesNoSelection) {
    TTimeEditCombo control;
    control.SetTimeUnit(9);
    EXPECT_EQ(control.GetTimeUnit(), -1);
    EXPECT_EQ(control.GetValue(), 0.0);
    ASSERT_NE(control.NumEdit(), nullptr);
    control.SetValue(5);
    EXPECT_EQ(control.GetTimeUnit(), 3);
}

TEST_F(TimeEditCombo, FarEastLanguageWritesMicroAsU) {
    lu::foundation::AsciiMicro = true;
    TTimeEditCombo control;
    EXPECT_EQ(control.findChild<QComboBox*>("cmboUnit")->itemText(0), "us");
    control.SetTimeUnit(5);
    EXPECT_EQ(control.GetTimeUnit(), 5);
}

} // namespace
